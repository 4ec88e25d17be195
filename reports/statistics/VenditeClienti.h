#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace statistiche {

// The three forms of the customer sales list.
enum class FormaClienti {
    Clienti,     // one row per customer, best first, with e-mail and phone
    Dettaglio,   // one row per customer and article
    RigheCliente // every sales row of one customer
};

// At most one of the row filters is on.
enum class FiltroRighe { Nessuno, Articolo, GiftCard, CartaScalare };

struct RichiestaClienti {
    std::optional<QDate> dal, al; // a missing bound leaves the range open
    QString chiaveCliente;        // "store|code"; empty for every customer
    bool dettaglioArticoli = false;
    FiltroRighe filtro = FiltroRighe::Nessuno;
    QString articolo;             // the code, with FiltroRighe::Articolo
    bool escludiSNF = false;
    // The customer list's options of banconova.ini.
    bool soloIvaFissa = false;    // ESCLUDIIVASTANDARDSTACLI "1"
    bool soloQuestoNegozio = false; // ESCLUDIALTRIPVSTACLI "1"
    bool ancheVenduto = false;    // ESCLUDIALTRIPVSTACLIANCHEVENDUTO "1"
    QString codPV;                // this installation's store
};

// The options above as banconova.ini and the user's settings hold them now.
void leggiOpzioniClienti(RichiestaClienti& r);

// One row, by the grid's column keys.
struct RigaCliente {
    QDateTime datDoc; // DATDOC; invalid when the customer has no sale
    QString cfCodPV, cliente, ragSoc, email, cellulare;
    QString codArt, descrizione, descSpec1, descSpec2;
    double quantita = 0;
    Currency totale;
};

FormaClienti formaClienti(const RichiestaClienti& r);

// The list of the request. False when the statement failed (reported);
// `righe` is then left as it was.
bool CaricaVenditeClienti(db::Connection& conn, const RichiestaClienti& r, QList<RigaCliente>& righe);

// The grid keys a form shows besides the date, code, description, variant,
// quantity and amount columns.
QStringList colonneAggiunte(FormaClienti forma);

// The print title: the customer box's text, " dal " and the from-date, " al "
// and the to-date (each when set).
QString titoloStampaClienti(const QString& testoCliente, const std::optional<QDate>& dal,
                            const std::optional<QDate>& al);

// The sales rows sold to holders of the cards connected to one customer
// ("store|code"), oldest first, and their total. False when the statement
// failed (reported); then nothing is changed.
struct RigaCard {
    QString ragSoc;
    QDateTime datDoc;
    QString tipoDoc;
    qlonglong numDoc = 0;
    QString codArt, descSpec1, descSpec2, descrizione;
    double quantita = 0;
    Currency totale;
};
bool CaricaCardConnesse(db::Connection& conn, const QString& chiaveCliente, const std::optional<QDate>& dal,
                        const std::optional<QDate>& al, bool escludiSNF, QList<RigaCard>& righe, Currency& totale);

// The print title of the connected cards.
QString titoloStampaCard(const QString& testoCliente, const std::optional<QDate>& dal,
                         const std::optional<QDate>& al);

} // namespace statistiche
} // namespace bn
