#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <vector>

namespace bn {

namespace db {
class Connection;
enum class Engine;
}

// The queries of the document search dialogs, without widgets. Each list
// is one row per document: the id first (the row's text), then the
// columns the openers read by position. Typed values are bound; a
// database failure is raised.

enum class MembroRicerca { Arrivi, DocCM, DocTrasf, Ordini, OrdiniClienti, OrdiniEsterni };

struct FiltriRicerca {
    bool evasi = false; // the state filter's check box ticked
    QDate daData{};     // arrivals only
    QDate aData{};
};

struct QueryRicerca {
    QString sql;
    QVariantList params;
};

QueryRicerca queryRicerca(MembroRicerca m, const FiltriRicerca& f, const QString& codPV);
std::vector<QStringList> cercaDocumenti(db::Connection& conn, MembroRicerca m, const FiltriRicerca& f);

// "Evaso", "Parz.ev." or empty.
QString testoStatoOrdine(const QString& stato);

// Held sales (kind V) of this store, oldest first: id, "dd/mm/yyyy hh.nn.ss",
// customer, table number.
std::vector<QStringList> venditeSospese(db::Connection& conn);
// The rows of a held sale: description, two variants, quantity, price,
// discount, total, department; comment and subtotal rows (negative
// department) keep only description, variants and price.
std::vector<QStringList> righeSospesa(db::Connection& conn, int32_t id);

// Customer orders and quotations by criteria, newest first: id, number,
// date, customer, goods total, state.
struct FiltriOrdiniClienti {
    QString tipoDoc = QStringLiteral("P"); // P quotation, C order
    bool evasi = false;
    QString numero{};      // its leading number; 0 or none: no criterion
    QString cliente{};     // a fragment of "surname name"
    QString codArticolo{}; // beats the description
    QString desArticolo{};
};
QueryRicerca queryOrdiniClienti(const FiltriOrdiniClienti& f, const QString& codPV, db::Engine engine);
std::vector<QStringList> cercaOrdiniClienti(db::Connection& conn, const FiltriOrdiniClienti& f);

// Delivery notes of this store created in the range (both days whole):
// id, number, date, customer, total, state.
std::vector<QStringList> cercaDDT(db::Connection& conn, const QDate& daData, const QDate& aData);

inline const QString kTabelleAnnulloDDT =
    QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|NUMERATORI");

enum class EsitoAnnulloDDT {
    Rinunciato,      // locks not obtained
    Annullato,       // not a numbered delivery note: no counter, no notice
    UltimoAnnullato, // the counter was set back
    NonUltimo,       // later notes exist: the number is lost
    Errore,          // nothing changed
};
struct RisultatoAnnulloDDT {
    EsitoAnnulloDDT esito = EsitoAnnulloDDT::Errore;
    QString messaggio;
};

// Reverses the note's stock movements, deletes it and, when it was the
// last delivery note, gives its number back; one transaction inside the
// four tables' locks, which are released on every path.
RisultatoAnnulloDDT annullaDDT(db::Connection& conn, int32_t id,
                               const std::function<bool(db::Connection&, const QString&)>& blocca);
// The notice after a cancellation, empty for none.
QString avvisoAnnulloDDT(EsitoAnnulloDDT e);

// A LIKE pattern matching the text literally anywhere ('!' escapes).
QString modelloLike(const QString& testo);

} // namespace bn
