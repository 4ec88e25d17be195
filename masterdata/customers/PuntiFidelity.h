#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

namespace clienti {

// One open row of a customer's points ledger as the points tab lists it.
struct RigaPunti {
    QDate data;        // invalid when the document is gone
    QString tipoDoc;   // "Scontrino", "Fattura" ... or "saldo pr./aggiunta"
    QString numDoc;    // empty unless above 0
    QString importo;   // in the currency format, empty unless above 0
    double punti = 0;
};

struct SaldoPunti {
    QList<RigaPunti> righe;
    int32_t saldo = 0;
};

// The open rows of the customer (store code and code) by date, and their
// balance: the rows added one by one, the running sum rounded to a whole
// number (halves to even) after each. nullopt when the read failed.
std::optional<SaldoPunti> leggiPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente);

// The balance as a sale reads it: the sum of the customer's open rows,
// rounded to whole points. nullopt when the read failed (reported).
std::optional<int32_t> saldoPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente);

// A quantity as the points tab reads it: every "." dropped (the display's
// thousands separator), then the number its leading characters form, blanks
// skipped. "1.500" is 1500, "2,5" is 2, "x" is 0.
int32_t leggiQuantitaPunti(const QString& testo);

// The id of a row made by hand, from the lowest id m of the rows it could
// meet (none: 0): a use takes m - 1 when m <= 0, else 0; an addition takes
// m - 1 when that is below 0, else -1.
int32_t idUsoPunti(int32_t minimo);
int32_t idAggiuntaPunti(int32_t minimo);

enum class EsitoPunti { Registrato, Impossibile, NonAutorizzato, Annullato, Errore };

// Records points spent: under the FIDPUNTICLI lock that a sale takes, in
// one transaction, the open rows are marked consumed and read back by the
// same statement; when their balance covers `usati` (above 0) one open row
// holds the remainder, otherwise the marks are rolled back and "Utilizzo
// punti impossibile" is shown.
EsitoPunti usaPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t usati,
                    const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle);

// Adds points by hand (administrators and supervisors only): one open row.
EsitoPunti aggiungiPunti(db::Connection& conn, const QString& codPVCliente, const QString& cliente, int32_t punti,
                         bool autorizzato, const std::function<bool(db::Connection&, const QString&)>& bloccaTabelle);

} // namespace clienti
} // namespace bn
