/*
 * Records prepaid card movements and works out what is left on a card. Each movement is stored as
 * a signed amount in SCALARE_MOVIMENTI and also added to SC_SALDO on the card's row, both in one
 * transaction. The two balance readers do not use SC_SALDO: they sum the movements with the same
 * query and round the sum the same way. They differ in failure handling, as one shows the error
 * and gives 0 while the other lets it reach the caller's transaction.
 */
#include "core/services/CarteScalari.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

#include <vector>

namespace bn {

namespace {

const QString kSommaMovimenti = QStringLiteral("SELECT SUM(SM_VALORE) FROM SCALARE_MOVIMENTI WHERE SM_SC_CODICE=?");

// The balance as the amounts are shown, so it never keeps decimals the
// display hides.
Currency residuoMostrato(const QVariant& somma) {
    // Formatting to text and converting back does the rounding: with a two-decimal format, a sum
    // of 12.3456 becomes 12.35. The format must therefore produce text that CCur can read back.
    return CCur(Format(Currency::fromVariant(somma), gFormatoValuta));
}

} // namespace

QString avvisoImportoRicarica(Currency importo) {
    // The comparison is strict, so an amount of exactly 0 gets the notice too.
    if (importo > Currency()) return QString();
    return Traduci(QStringLiteral("Importo della ricarica non valido: deve essere maggiore di zero"));
}

bool MovimentaCard(db::Connection& conn, const QString& codiceCard, Currency importo,
                   const QString& chiaveCliente, const QString& tipoMovimento, int32_t idVendita,
                   const QString& descrizione) {
    try {
        // Only an exact capital "C" loads the card; any other text, a lowercase "c" included,
        // takes the amount off.
        const bool carico = tipoMovimento == QLatin1String("C");
        // Taken once, so the card, the movement and the balance change all carry the same time.
        const QDateTime adesso = Clock::now();
        // Every exit before commit(), whether the early return or an exception, leaves nothing of
        // the movement stored.
        db::Transaction tx(conn);

        db::Recordset rs;
        if (!db::ApriRecordset(rs, QStringLiteral("SELECT SC_CODICE FROM SCALARE_CARTE WHERE SC_CODICE=?"),
                               conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                               services::valori({codiceCard})))
            return false;
        const bool esiste = !rs.eof();
        rs.close();
        if (!esiste) {
            // A key such as "01|245" splits into store "01" and customer "245"; a key without "|"
            // gives an empty customer.
            const QString codPV =
                chiaveCliente.isEmpty() ? QString() : chiaveCliente.section(QLatin1Char('|'), 0, 0);
            const QString cliente =
                chiaveCliente.isEmpty() ? QString() : chiaveCliente.section(QLatin1Char('|'), 1, 1);
            try {
                // The new card starts at a balance of 0 because the UPDATE further down adds this
                // first amount; storing the amount here as well would count it twice.
                conn.execute(
                    QStringLiteral("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_SALDO, "
                                   "SC_STATO, SC_UT_MOD, SC_U_MOD) VALUES (?,?,?,?,?,?,?)"),
                    services::valori({codiceCard, codPV, cliente, QVariant::fromValue(Currency()), QString(),
                                      gOperatore, adesso}));
            } catch (const db::DbError& e) {
                // Another workstation created the same card a moment ago.
                if (e.sqlState() != db::sqlstate::DuplicateKey) throw;
                conn.clearErrors();
            }
        }

        QString testo = descrizione;
        if (testo.isEmpty())
            testo = carico ? QStringLiteral("Carico carta") : QStringLiteral("Scarico carta");
        // The sign carries the direction: 10 is stored as 10 for a load and as -10 for an unload,
        // which is what lets a plain SUM give the balance.
        const Currency valore = carico ? importo : -importo;
        // SM_SALDO is written as 0 on each movement, so it holds no running balance.
        conn.execute(
            QStringLiteral("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, "
                           "SM_VENDITA, SM_DESCRIZIONE, SM_VALORE, SM_SALDO, SM_UT_MOD, SM_U_MOD) VALUES "
                           "(?,?,?,?,?,?,?,?,?,?)"),
            services::valori({gCodPV, adesso, codiceCard, tipoMovimento, idVendita, testo,
                              QVariant::fromValue(valore), QVariant::fromValue(Currency()), gOperatore,
                              adesso}));

        // A relative change made by the database: two workstations moving the
        // same card never lose each other's amount.
        conn.execute(QStringLiteral("UPDATE SCALARE_CARTE SET SC_SALDO=COALESCE(SC_SALDO,0)+?") +
                         (idVendita < 0 ? QStringLiteral(", SC_STATO='B'") : QString()) +
                         QStringLiteral(", SC_UT_MOD=?, SC_U_MOD=? WHERE SC_CODICE=?"),
                     services::valori({QVariant::fromValue(valore), gOperatore, adesso, codiceCard}));
        tx.commit();
        return true;
    } catch (const RuntimeError& e) {
        // The connection's errors are cleared before the message is shown, and the caller learns
        // of the failure only from false.
        conn.clearErrors();
        MostraErrore(e, QStringLiteral("Banconova2.frmVendita.MovimentaCard"));
        return false;
    }
}

Currency LeggiResiduoCard(db::Connection& conn, const QString& codiceCard) {
    try {
        db::Recordset rs;
        if (!db::ApriRecordset(rs, kSommaMovimenti, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic,
                               false, services::valori({codiceCard})))
            return Currency();
        // A SUM without grouping returns one row even for a card with no movements, with a null
        // value in it; the eof test covers a result with no row at all.
        const QVariant somma = rs.eof() ? QVariant() : rs.value(0);
        rs.close();
        return residuoMostrato(somma);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Banconova2.Global.LeggiResiduoCard"));
        return Currency();
    }
}

Currency ResiduoCardPerAddebito(db::Connection& conn, const QString& codiceCard) {
    // PostgreSQL does not allow FOR UPDATE on an aggregate, so the lock is a statement of its own
    // on the card's row and the sum follows it.
    std::vector<db::ServerStatement> passi;
    // In the same round trip: the sum is read once the lock is held, and so
    // sees what the holder before committed.
    if (conn.engine() == db::Engine::PostgreSQL)
        passi.emplace_back(QStringLiteral("SELECT SC_CODICE FROM SCALARE_CARTE WHERE SC_CODICE=? FOR UPDATE"),
                           QVariantList{codiceCard});
    // The sum has to stay the last statement, since its result is taken from the back of the
    // outcomes whether or not a lock came first.
    passi.emplace_back(kSommaMovimenti, QVariantList{codiceCard});
    const std::vector<db::ServerOutcome> esiti = conn.runTogether(passi);
    const QVariantList& somma = esiti.back().firstColumn;
    return residuoMostrato(somma.isEmpty() ? QVariant() : somma.front());
}

} // namespace bn
