#pragma once

#include "base/Currency.h"
#include "warehouse/TotaliDocumento.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

namespace bn {

namespace db {
class Connection;
}

// What the registrations of the warehouse window share: the header and row
// writing of a stock document of this store (gCodPV).

// The counterpart's copied columns, read before the locks.
struct AnagraficaDocumento {
    QString codPV;
    QString codice;
    std::optional<QVariantList> dati; // TV_COGNOME .. TV_CF_PIVA, when the record was found
};
// Splits "store code|code" and reads the record (not silent: a missing one
// shows its notice).
AnagraficaDocumento leggiAnagrafica(db::Connection& conn, const QString& chiave);

struct TestataDocumento {
    QDateTime adesso;
    QVariant tipoDoc;
    int64_t numDoc = 0;
    QDate dataDoc;
    QString causale;
    QString desCausale;
    AnagraficaDocumento anagrafica;
    Currency totMerce;
    Currency totaleDocumento;
    TotaliDocumento totali;
};

// Writes the header as a new row (id 0) or over the row of this store with
// that id; gives the document id.
int64_t scriviTestata(db::Connection& conn, const TestataDocumento& t, int64_t id);

struct RigaScritta {
    QString codice;
    QString spec1;
    QString spec2;
    QString descrizione;
    double quantita = 0;
    Currency costo;
    Currency prezzo;
    Currency totale;
};

// What a row takes of its article as the article lookup finds it: the list
// price, the VAT code and the sale unit (0, 0 and "pz" when nothing is found).
struct ArticoloRiga {
    Currency prezzo;
    int codIva = 0;
    QString udm = QStringLiteral("pz");
};
// The articles of a document's rows read once: the codes that are article
// codes as they stand in one statement (a part of them each), the others
// (barcodes, codes with variants) through the lookup, once a code.
class ArticoliRighe {
public:
    ArticoliRighe(db::Connection& conn, const QStringList& codici);
    ArticoloRiga operator[](const QString& codice) const { return m_perCodice.value(codice); }

private:
    QHash<QString, ArticoloRiga> m_perCodice; // by the code as the row holds it
};
// Rows that name their article otherwise than by its code (a barcode, a
// variant's barcode, a code carrying its variants), as files, terminals, the
// grid and other archives bring them, take the article's code and, when they
// name no variant, the variants the barcode names with their descriptions:
// the row, its stock and the order it closes then read as a typed row.
// Article codes as they stand and codes of no article stay as they are.
void codiciArticolo(db::Connection& conn, const std::vector<RigaDocumento*>& righe);
template <typename Riga>
    requires std::derived_from<Riga, RigaDocumento>
void codiciArticolo(db::Connection& conn, std::vector<Riga>& righe) {
    std::vector<RigaDocumento*> p;
    p.reserve(righe.size());
    for (Riga& r : righe) p.push_back(&r);
    codiciArticolo(conn, p);
}
// The rows numbered from 1, with their articles read beforehand, a few
// dozen a statement.
void scriviRighe(db::Connection& conn, int64_t id, const std::vector<std::pair<RigaScritta, ArticoloRiga>>& righe,
                 const QDateTime& adesso);

// A transfer or order id as the list carries it: an integer, or -1.
int64_t idIntero(const QString& testo);

// A document number is read by its leading number. The notice for a typed
// number that does not begin with one above 0 says what is accepted, and
// proposes the first number it holds.
QString numeroNonAccettato(const QString& numero);

} // namespace bn
