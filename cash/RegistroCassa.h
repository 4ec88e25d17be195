#pragma once

#include "base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The cash book of a store: its rows listed with a running balance, and the
// rows written and deleted by hand under the cash table's lock.

// The filters of the list.
struct FiltroRegistroCassa {
    QDate dal{};
    QDate al{};            // included to its last second
    int tipo = 4;          // 0 S, 1 V, 2 A, 3 P, 4 every kind
    int pagati = 0;        // 0 every row, 1 paid, 2 not paid
    QString chiaveCliFor{}; // "store|code" of a counterpart; empty for none
    int totale = -1;       // a payment type; -1 for every one
    bool ignoraSNF = false; // leaves out the sales without fiscal document
};

// The columns of a line of the list.
namespace colcassa {
inline constexpr int Id = 0, Data = 1, Movimento = 2, Descrizione = 3, Cliente = 4, Pagamento = 5, Scadenza = 6,
                     Importo = 7, Pagato = 8, Progressivo = 9, CodCliente = 10, CodPagamento = 11, CfCodPV = 12,
                     Tipo = 13, Colonne = 14;
}

// A date read back from either engine (a date-time, or its text on the
// embedded one); invalid for Null.
QDateTime dataCassa(const QVariant& v);

// The kind word of a row's kind ("Saldo", "Vendita", "Acquisto", "Prelievo",
// "Reso", "Nota di credito"; empty for the others).
QString parolaTipoCassa(const QString& tipo);

// The lines of the store's cash book under the filters, in time order, with
// the running balance. False when the query failed (it was reported) and the
// lines are then left as they were.
bool CaricaRegistroCassa(db::Connection& conn, const QString& codPV, const FiltroRegistroCassa& filtro,
                         QList<QStringList>& righe);

// Recomputes the running balance of every line from its kind (its CA_TIPO
// cell, else the first letter of its "movim." cell) and the shown amount: S
// sets it, the other kinds move it as the takings count them (V and N add, A,
// P and B subtract), anything else leaves it.
void CalcolaProgressivo(QList<QStringList>& righe);

// One movement as the row panel holds it.
struct MovimentoCassa {
    int64_t id = 0; // 0 for a new movement
    QString tipo;   // S, V, A, P (or B, N kept from an edited row)
    int32_t totale = 0;
    QString cfCodPV;
    QString cliente;
    QString descrizione;
    QString importo; // as typed; read with LeggiNumero
    QDate scadenza;
    bool pagato = false;
};

// Rifiutato: the operation would record what cannot be, and errore says why.
enum class EsitoCassa { Fatto, NonAbilitato, NonBloccato, Scomparso, Rifiutato, Errore };

struct RisultatoCassa {
    EsitoCassa esito = EsitoCassa::Errore;
    int64_t id = 0;
    QDateTime data;      // CA_DATA as stored
    Currency importo;    // CA_IMPORTO as stored
    int64_t righe = 0;   // rows deleted
    int32_t numeroErrore = 0;
    QString errore;
};

// How the lock of a table list is taken; the window asks through the lock
// wait dialog, tests and benches may take it directly.
using BloccoTabelle = std::function<bool(db::Connection& conn, const QString& tabelle)>;
void impostaBloccoTabelle(BloccoTabelle blocco);
bool bloccaTabelle(db::Connection& conn, const QString& tabelle);

// Releases this workstation's table locks when an operation ends, however it
// ends; with `occupato` it also hides the busy window shown meanwhile.
class SbloccoTabelle {
public:
    explicit SbloccoTabelle(db::Connection& conn, bool occupato = false) : m_conn(conn), m_occupato(occupato) {}
    ~SbloccoTabelle();
    SbloccoTabelle(const SbloccoTabelle&) = delete;
    SbloccoTabelle& operator=(const SbloccoTabelle&) = delete;

private:
    db::Connection& m_conn;
    bool m_occupato;
};

// Saves a movement of the store in one transaction inside the "CASSA" lock,
// released on every path. A new movement takes now as its date; an edited
// one keeps its date and its links to a sale. An edited movement no longer
// found gives Scomparso and writes nothing.
RisultatoCassa SalvaMovimentoCassa(db::Connection& conn, const QString& codPV, const MovimentoCassa& m);

// Deletes a movement of the store in the same way; righe tells whether it
// was still there.
RisultatoCassa EliminaMovimentoCassa(db::Connection& conn, const QString& codPV, int64_t id);

} // namespace bn
