#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// One CLIFOR row as the customer card edits it. Texts are kept as typed;
// the save trims what it stores.
struct DatiCliente {
    QString codPV;
    QString codice;
    QString card;
    QString cognome;
    QString nome;
    QString indirizzo;
    QString cap;
    QString citta;
    QString provincia;
    QString nazione = QStringLiteral("IT");
    QString telefono;
    QString fax;
    QString cellulare;
    QString email;
    QString partitaIva;
    QString codiceFiscale;
    QString note;
    bool cliente = false;
    bool fornitore = false;
    bool privacy = false;
    std::optional<QDate> dataNascita;
    QString sesso; // "M", "F", "A" or empty for none
    double sconto = 0;
    bool taxFree = false;
    int ivaFissa = 0;
    bool soloArtAbi = false;
    QString codDestinatario;
    bool abilitaFE = false;
    QString residenzaFiscale = QStringLiteral("IT");
    QString pec;
    bool split = false;
};

// The control a refused save puts the focus on.
enum class Campo { Nessuno, Codice, Card, Cognome, Sconto, Provincia };

struct EsitoSalvataggio {
    bool salvato = false;
    Campo campo = Campo::Nessuno;
};

// What the save needs from outside: the province list, the question asked
// when the record is neither customer nor supplier, and the table-lock wait
// (true when the tables are held; the save releases them itself).
struct ContestoSalvataggio {
    std::function<bool(const QString&)> provinciaValida;
    std::function<bool()> confermaSenzaTipo;
    std::function<bool(db::Connection&, const QString&)> bloccaTabelle;
};

// The row of a store and code; nullopt when there is none or the read
// failed (then *letto is false, and the failure has been reported).
std::optional<DatiCliente> leggiCliente(db::Connection& conn, const QString& codPV, const QString& codice,
                                        bool* letto = nullptr);

// The surname as typed without its apostrophes, then its first four
// characters ("D'Angelo" gives "DAng").
QString prefissoCodice(const QString& cognome);

// The e-invoice destination code as it is kept: blanks around removed, then
// only letters, digits and "." (accents dropped, anything else a blank, the
// result trimmed).
QString codiceDestinatarioPulito(const QString& testo);
// The notice refusing a cleaned destination code of 1 to 5 characters (6 for
// a public administration, 7 for a private party; empty passes); empty when
// it is accepted.
QString rifiutoCodiceDestinatario(const QString& pulito);

// The first free automatic code of the surname in the store; empty when the
// four-digit counter is used up. *letto becomes false on a failed read.
QString codiceAutomatico(db::Connection& conn, const QString& codPV, const QString& cognome,
                         bool* letto = nullptr);

// Checks and writes the card. `nuovo` tells a new record from an existing
// one. On success the stored values are written back into d (trimmed
// texts, the code given); a refusal shows its notice and leaves the row as
// it was. The card code and the free code are checked again under the
// CLIFOR lock, in the transaction that writes the row.
EsitoSalvataggio salvaCliente(db::Connection& conn, DatiCliente& d, bool nuovo, const ContestoSalvataggio& ctx);

// Deletes the record unless a cash row of the same store names it; under
// the CLIFOR lock. True when the row is gone. Refusals and failures are
// shown.
bool eliminaCliente(db::Connection& conn, const QString& codPV, const QString& codice,
                    const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle);

} // namespace clienti
} // namespace bn
