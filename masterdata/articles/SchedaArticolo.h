#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace bn {
namespace db {
class Connection;
}

namespace articoli {

// One row of the kit list: a component article, how many of it and its
// share of the kit's price.
struct ComponenteKit {
    QString codice;
    QString descrizione;
    double quantita = 0;
    double prezzo = 0;
};

// One promotional price of the article.
struct PrezzoPromo {
    int64_t id = 0;
    QDateTime inizio;
    QDateTime fine;
    Currency prezzo;
};

// What the article card shows and stores: one ARTICOLI row with its
// variants, kit components and promotional prices.
struct DatiArticolo {
    QString codice;
    QString barcode;
    QString descrizione;
    QString desBreve;
    // The supplier as CF_CODPV + "|" + CF_CODICE; empty for none.
    QString chiaveFornitore;
    std::optional<int32_t> reparto;
    std::optional<int32_t> codIva;
    QString catmer1;
    QString catmer2;
    Currency costo;
    Currency prezzo;
    QString udmAcq;
    QString udmVen;
    double udmRel = 1;
    bool isService = false;
    bool nascosto = false;
    bool bloccato = false;
    bool abiIvaRid = false;
    bool hasDB = false;
    int32_t codPromo = 0;
    // The ticked variant values of each level. A level whose list shows no
    // value at all (the value table is empty) leaves the stored rows alone.
    QStringList spec1;
    QStringList spec2;
    bool listaSpec1Vuota = true;
    bool listaSpec2Vuota = true;
    QList<ComponenteKit> componenti;
    QList<PrezzoPromo> promo;
};

// The control a refused save puts the focus in.
enum class CampoScheda {
    Nessuno,
    Reparto,
    Iva,
    Descrizione,
    UdmAcquisto,
    UdmVendita,
    Rapporto,
    Kit,
    PannelloKit,
    Codice,
    Barcode,
};

struct OpzioniSalvataggio {
    bool nuovo = true;              // new-article mode: the code box is enabled
    bool bloccoCatena = false;      // a chain client whose "agg.bloccato" is not ticked
    bool pannelloKitAperto = false; // the component panel still open
    bool generaBarcode = false;     // "genera barcode" ticked
};

struct EsitoSalvataggio {
    bool salvato = false;
    CampoScheda focus = CampoScheda::Nessuno;
};

// How a load ended.
enum class EsitoLettura {
    Letto,
    // The article, a variant level or the components could not be read (or
    // the article is gone); the data holds what was read up to there.
    Interrotto,
};

// The article card's storage, on the card's own connection: load, save,
// delete and the automatic code. Messages go through gMsg as the card shows
// them; every value is bound.
class SchedaArticolo {
public:
    explicit SchedaArticolo(db::Connection& conn) : m_conn(conn) {}

    // Fills `dati` with the stored article (code as stored).
    EsitoLettura carica(const QString& codice, DatiArticolo& dati);

    // Checks the card, gives an empty code the automatic one, then writes
    // the ARTICOLI row, the variant and component rows and, when asked, the
    // in-store barcodes in one transaction inside the table locks. `dati`
    // gets the code and barcode as stored (upper-cased, trimmed) and the
    // short description when it was empty. Any failure writes nothing.
    EsitoSalvataggio salva(DatiArticolo& dati, const OpzioniSalvataggio& opzioni);

    // Asks, refuses an article with stock rows, and deletes the article and
    // every row hanging on it in one transaction inside the table locks.
    bool elimina(const QString& codice);

    // The first free code of the prefix (the supplier code's first eight
    // characters) followed by 00001 to 99999; empty when all are taken.
    // Throws DbError when the database cannot be read.
    std::optional<QString> codiceAutomatico(const QString& chiaveFornitore);

    // The kit list as stored: one row per component, quantities summed and
    // the price such that price × quantity still adds up to the kit's.
    static QList<ComponenteKit> componentiUniti(const QList<ComponenteKit>& righe);

private:
    void scrivi(DatiArticolo& d, bool generaBarcode, bool esiste);

    db::Connection& m_conn;
};

} // namespace articoli
} // namespace bn
