// The cash book of a store: the list with its filters and running balance,
// the rows saved and deleted by hand under the cash table's lock, the
// receivables, the customer summary and the return vouchers; on both
// engines, each fixture with another store's rows that stay out and untouched.
#include "cash/AggiornaChiusure.h"
#include "cash/ListeIncassi.h"
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/SettingsCatalogue.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/KeyedGrid.h"

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

// A text that doesn't match the pattern gives an invalid QDateTime rather than an error, so
// literals must carry the seconds too.
QDateTime dt(const char* t) {
    return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Each test starts from two payment types, three counterparts, a fixed clock and an administrator.
// Store NEG1 is the one under test, and ALTRO holds the rows that must neither show nor change.
class RegistroCassaTest : public ServicesTest {
protected:
    // The base class goes first because the inserts below need its connection. If it skipped or
    // failed fatally, the method returns before touching the database or the globals.
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // With the clock fixed, a row saved through the code under test is dated exactly
        // 09/03/2026 10:00:00, and the tests compare that value to the second.
        Clock::setFixed(dt("2026-03-09 10:00:00"));
        // The cash code asks for its lock through this hook, passing the table names joined by
        // '|'. Splitting them hands a list to the real table lock, so the tests can check both a
        // refused lock and a released one.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
        // Emptied first so that only types 0 and 1 have a description here. The list test relies
        // on this when it uses types 1003 and 9999, which have no row in this table.
        exec("DELETE FROM RDC_TOTALI");
        for (const auto& [id, nome] : QList<std::pair<int, const char*>>{{0, "CONTANTI"}, {1, "CARTA"}})
            exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (?, ?)", {id, QString::fromUtf8(nome)});
        // Code C1 exists in both stores under different names, so a lookup by code alone could
        // show Verdi for a NEG1 row. The customer and supplier flags follow from the first letter
        // of the code.
        for (const auto& [pv, cod, cognome, nome] :
             QList<std::tuple<const char*, const char*, const char*, const char*>>{
                 {"NEG1", "C1", "Rossi", "Mario"}, {"NEG1", "F1", "Molino", ""}, {"ALTRO", "C1", "Verdi", "Anna"}})
            exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) "
                 "VALUES (?,?,?,?,?,?)",
                 {pv, cod, cognome, nome, QString::fromLatin1(cod).startsWith('C'),
                  QString::fromLatin1(cod).startsWith('F')});
    }
    // The lock hook, the operator flag and the clock are process-wide, so they are put back before
    // the base class tears down; otherwise the next test would inherit them.
    void TearDown() override {
        impostaBloccoTabelle({});
        gOpAdmin = m_admin;
        Clock::reset();
        ServicesTest::TearDown();
    }
    // Inserts the row directly, without the lock, the rights check or the parsing of the save
    // functions, so a test can prepare rows those functions would not write, and rows of another
    // store. An empty customer leaves both counterpart codes Null; otherwise the counterpart
    // belongs to the same store as the row. The due date equals the movement's date. Returns the
    // new CA_ID.
    int64_t cassa(const char* pv, const char* quando, const char* tipo, double importo, int totale = 0,
                  const QVariant& docum = QStringLiteral("Scontrino"), bool pagato = true,
                  const char* cliente = "") {
        return conn().insertReturningId(
            "INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_IMPORTO, CA_TOTALE, CA_DOCUM, CA_PAGATO, "
            "CA_CF_CODPV, CA_CLIENTE, CA_SCADENZA) VALUES (?,?,?,?,?,?,?,?,?,?)",
            "CA_ID",
            {pv, dt(quando), tipo, importo, totale, docum, pagato, *cliente ? QVariant(pv) : QVariant(),
             *cliente ? QVariant(cliente) : QVariant(), dt(quando)});
    }
    // value() gives an empty string when a row is too short, so a missing column shows up as a
    // failed comparison instead of an out-of-range access.
    static QStringList colonna(const QList<QStringList>& righe, int c) {
        QStringList out;
        for (const QStringList& r : righe) out << r.value(c);
        return out;
    }
    // Zero after a call means the call gave its table lock back, whatever its outcome was.
    int locks() { return count("SELECT COUNT(*) FROM LOCKS"); }

    bool m_admin = false;
};

// ---------------------------------------------------------------- the list

TEST_P(RegistroCassaTest, TheListFiltersAndRunsItsBalance) {
    // The first four rows are an hour apart, so their order by time is certain. The next two sit
    // on either side of midnight: 23:59:59 still belongs to 3 March, while 00:00:00 must drop out
    // of a range ending that day. The last belongs to another store but has the same customer code
    // and falls between two of the others.
    cassa("NEG1", "2026-03-02 08:00:00", "S", 100);
    cassa("NEG1", "2026-03-02 09:00:00", "V", 20, 1, "Scontrino 1", true, "C1");
    cassa("NEG1", "2026-03-02 10:00:00", "P", 30, 0, "Prelievo", false);
    cassa("NEG1", "2026-03-02 11:00:00", "B", 10, 0, "Reso merce 4"); // paid back in cash
    cassa("NEG1", "2026-03-03 23:59:59", "V", 5, 1003, "Scarico n.f. 4");
    cassa("NEG1", "2026-03-04 00:00:00", "V", 7, 9999, QVariant());
    cassa("ALTRO", "2026-03-02 09:30:00", "V", 1000, 0, "Scontrino 9", true, "C1");
    // The filter's values go by position: first day, last day, kind (4 takes all), paid state (2
    // takes the unpaid), counterpart as store|code, payment type (-1 takes all) and the IgnoraSNF
    // switch. The balance covers just the filtered rows, starting from zero: with all kinds 100 +
    // 20 - 30 - 10 + 5 = 85, while the withdrawals alone give -30.
    const struct {
        const char* nome;
        FiltroRegistroCassa filtro;
        QStringList importi;
        QStringList progressivi;
    } casi[] = {
        {"all kinds", {QDate(2026, 3, 2), QDate(2026, 3, 3)}, {"100,00", "20,00", "30,00", "10,00", "5,00"},
         {"100,00", "120,00", "90,00", "80,00", "85,00"}},
        {"sales", {QDate(2026, 3, 2), QDate(2026, 3, 3), 1}, {"20,00", "5,00"}, {"20,00", "25,00"}},
        {"withdrawals", {QDate(2026, 3, 2), QDate(2026, 3, 3), 3}, {"30,00"}, {"-30,00"}},
        {"balances", {QDate(2026, 3, 2), QDate(2026, 3, 3), 0}, {"100,00"}, {"100,00"}},
        {"unpaid", {QDate(2026, 3, 2), QDate(2026, 3, 3), 4, 2}, {"30,00"}, {"-30,00"}},
        {"counterpart", {QDate(2026, 3, 2), QDate(2026, 3, 9), 4, 0, "NEG1|C1"}, {"20,00"}, {"20,00"}},
        {"payment type", {QDate(2026, 3, 2), QDate(2026, 3, 9), 4, 0, "", 1}, {"20,00"}, {"20,00"}},
        {"one day to its last second", {QDate(2026, 3, 3), QDate(2026, 3, 3)}, {"5,00"}, {"5,00"}},
        // Without the sales without fiscal document the Null description goes too.
        {"IgnoraSNF", {QDate(2026, 3, 2), QDate(2026, 3, 9), 4, 0, "", -1, true},
         {"100,00", "20,00", "30,00", "10,00"}, {"100,00", "120,00", "90,00", "80,00"}},
        {"start after end", {QDate(2026, 3, 4), QDate(2026, 3, 2)}, {}, {}},
    };
    // The list is new for each case, so rows of an earlier case cannot make a later one pass.
    for (const auto& c : casi) {
        QList<QStringList> righe;
        ASSERT_TRUE(CaricaRegistroCassa(conn(), kNegozio, c.filtro, righe)) << c.nome;
        EXPECT_EQ(colonna(righe, colcassa::Importo), c.importi) << c.nome;
        EXPECT_EQ(colonna(righe, colcassa::Progressivo), c.progressivi) << c.nome;
    }
    QList<QStringList> righe;
    // Ending on 4 March brings in the midnight row with the Null description, which makes six.
    ASSERT_TRUE(CaricaRegistroCassa(conn(), kNegozio, {QDate(2026, 3, 2), QDate(2026, 3, 4)}, righe));
    ASSERT_EQ(righe.size(), 6);
    // The slice starts at column 1 and leaves out column 0. The balance on this second row is the
    // opening 100 plus the sale of 20.
    EXPECT_EQ(righe[1].mid(1, 9), (QStringList{"02/03/2026 09.00.00", "Vendita", "Scontrino 1", "Rossi Mario",
                                               "CARTA", "02/03/2026", "20,00", "si", "120,00"}));
    // The columns from 10 on hold the raw values behind the shown texts: customer code, payment
    // type, store and the kind's letter.
    EXPECT_EQ(righe[1].mid(10), (QStringList{"C1", "1", "NEG1", "V"}));
    EXPECT_EQ(colonna(righe, colcassa::Movimento),
              (QStringList{"Saldo", "Vendita", "Prelievo", "Reso", "Vendita", "Vendita"}));
    // Type 1003 has no row in RDC_TOTALI, so this name cannot come from the descriptions the
    // fixture inserted.
    EXPECT_EQ(righe[4][colcassa::Pagamento], QStringLiteral("BUONO PASTO"));
    EXPECT_EQ(righe[5][colcassa::Pagamento], QString()); // change given: no payment type
    EXPECT_EQ(righe[5][colcassa::Descrizione], QString());

    // A failed query leaves the lines as they were.
    exec("ALTER TABLE CASSA RENAME TO CASSA_VIA");
    // Whatever message the failed load brings up is answered with OK, so the test does not stop at
    // it.
    msgs.answerAll(mb::OK);
    EXPECT_FALSE(CaricaRegistroCassa(conn(), kNegozio, {QDate(2026, 3, 2), QDate(2026, 3, 4)}, righe));
    // Still the six lines of the earlier successful load: the caller's list may be replaced only
    // once the query has worked.
    EXPECT_EQ(righe.size(), 6);
}

// Every row that moved money moves the balance, as the takings count it: a
// refund paid back in cash (held above zero) and a credit note paid back
// (held below zero) both take it down; the list and its recomputation after
// an edit agree.
TEST_P(RegistroCassaTest, RefundsAndCreditNotesTakeTheBalanceDown) {
    // The kind decides the direction, not the stored sign: 120 - 7.15 = 112.85, then the credit
    // note held as -7.9 gives 112.85 - 7.90 = 104.95, and the purchase 104.95 - 5 = 99.95. Adding
    // the stored amounts as they stand would get the refund wrong, and subtracting them would get
    // the credit note wrong.
    cassa("NEG1", "2026-03-02 08:00:00", "S", 100);
    cassa("NEG1", "2026-03-02 09:00:00", "V", 20, 0, "Scontrino 1");
    cassa("NEG1", "2026-03-02 10:00:00", "B", 7.15, 0, "Reso merce 7");
    cassa("NEG1", "2026-03-02 11:00:00", "N", -7.9, 0, "Nota di credito 7");
    cassa("NEG1", "2026-03-02 12:00:00", "A", 5, 0, "Fattura acq.");
    QList<QStringList> righe;
    ASSERT_TRUE(CaricaRegistroCassa(conn(), kNegozio, {QDate(2026, 3, 2), QDate(2026, 3, 2)}, righe));
    EXPECT_EQ(colonna(righe, colcassa::Movimento),
              (QStringList{"Saldo", "Vendita", "Reso", "Nota di credito", "Acquisto"}));
    const QStringList progressivi{"100,00", "120,00", "112,85", "104,95", "99,95"};
    EXPECT_EQ(colonna(righe, colcassa::Progressivo), progressivi);
    // The column is blanked first, so equal values afterwards prove that they were computed again
    // from kind and amount and not just left in place.
    for (QStringList& r : righe) r[colcassa::Progressivo].clear();
    CalcolaProgressivo(righe);
    EXPECT_EQ(colonna(righe, colcassa::Progressivo), progressivi);
}

// A plain test without the fixture, since no database is needed; it therefore saves, sets and
// restores the currency format itself.
TEST(CalcolaProgressivo, ReadsTheShownKindAndAmount) {
    const QString formato = gFormatoValuta;
    gFormatoValuta = QStringLiteral("#,##0.00");
    QList<QStringList> righe;
    // The kind comes as a bare name or with a letter in front, in either case. A balance row
    // restarts the total: after 10,00 it becomes 1.234,50, not 1.244,50. The sale adds 0,50, the
    // row without a kind leaves 1.235,00 alone despite its 99,00, the purchase takes off 35 and
    // the withdrawal 100.
    for (const auto& [tipo, importo] : QList<std::pair<const char*, const char*>>{
             {"Vendita", "10,00"}, {"S-Saldo", "1.234,50"}, {"V-Vendita", "0,50"}, {"", "99,00"},
             {"Acquisto", "35,00"}, {"p-Prelievo", "100,00"}}) {
        // The row has all its columns, but just the kind and the amount are filled, so the result
        // cannot depend on the others.
        QStringList r(colcassa::Colonne);
        r[colcassa::Movimento] = QString::fromUtf8(tipo);
        r[colcassa::Importo] = QString::fromUtf8(importo);
        righe << r;
    }
    CalcolaProgressivo(righe);
    QStringList progressivi;
    for (const QStringList& r : righe) progressivi << r[colcassa::Progressivo];
    EXPECT_EQ(progressivi, (QStringList{"10,00", "1.234,50", "1.235,00", "1.235,00", "1.200,00", "1.100,00"}));
    gFormatoValuta = formato;
}

// ---------------------------------------------------------------- row editing

TEST_P(RegistroCassaTest, SavesInsertAndUpdateTheStoresRowsOnly) {
    const int64_t vendita = cassa("NEG1", "2026-03-02 09:00:00", "V", 20, 1, "Scontrino 1", false, "C1");
    // Two links that the edit form does not carry. The update further down must leave them at 77
    // and 3.
    exec("UPDATE CASSA SET CA_ID_VEN=77, CA_CODBUONOPASTO=3 WHERE CA_ID=?", {static_cast<qlonglong>(vendita)});
    const int64_t altro = cassa("ALTRO", "2026-03-02 09:30:00", "V", 1000, 0, "Scontrino 9");
    // A full copy of the other store's rows, compared again at the end after all the saves and
    // deletes.
    const QStringList altroPrima = rows("SELECT * FROM CASSA WHERE CA_CODPV='ALTRO'");

    // A new withdrawal, typed with grouping and a decimal comma.
    MovimentoCassa nuovo;
    // The id stays unset, and that makes the save insert a new row instead of updating one.
    nuovo.tipo = "P";
    nuovo.totale = 0;
    nuovo.descrizione = "  Versamento banca ";
    nuovo.importo = "1.234,50";
    nuovo.scadenza = QDate(2026, 3, 9);
    RisultatoCassa r = SalvaMovimentoCassa(conn(), kNegozio, nuovo);
    ASSERT_EQ(r.esito, EsitoCassa::Fatto) << r.errore;
    // The row receives a fresh id, higher than that of the last row inserted, and the result
    // returns it with the date given by the clock.
    EXPECT_GT(r.id, altro);
    EXPECT_EQ(r.data, dt("2026-03-09 10:00:00"));
    // The spaces around the description are gone. The counterpart codes are stored as empty
    // strings: rows() writes Null as <null>, as the last field shows, and these two come out
    // blank.
    EXPECT_EQ(rows("SELECT CA_CODPV, CA_TIPO, CA_DOCUM, CA_CF_CODPV, CA_CLIENTE, CA_PAGATO, CA_ID_VEN FROM CASSA "
                   "WHERE CA_ID=?",
                   {static_cast<qlonglong>(r.id)}),
              QStringList{"NEG1|P|Versamento banca|||0|<null>"});
    // Read as a number, which checks that "1.234,50" was taken as 1234.5, with the point as
    // grouping and the comma as the decimal sign.
    EXPECT_DOUBLE_EQ(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(r.id)}).toDouble(),
                     1234.5);
    EXPECT_EQ(dateTime("SELECT CA_DATA FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(r.id)}),
              dt("2026-03-09 10:00:00"));
    EXPECT_EQ(locks(), 0);

    // A sale's row keeps its date and links; an empty amount is 0.
    MovimentoCassa m;
    // A filled id turns the same call into an update of that row.
    m.id = vendita;
    m.tipo = "V";
    m.totale = 0;
    m.cfCodPV = "NEG1";
    m.cliente = "C1";
    m.importo = "";
    m.scadenza = QDate(2026, 4, 1);
    m.pagato = true;
    r = SalvaMovimentoCassa(conn(), kNegozio, m);
    ASSERT_EQ(r.esito, EsitoCassa::Fatto) << r.errore;
    // The result carries the date already stored on the row, not the clock's time, which a new row
    // would get.
    EXPECT_EQ(r.data, dt("2026-03-02 09:00:00"));
    // The CASE reduces the paid flag to 0 or 1, so one expected text serves both engines.
    EXPECT_EQ(rows("SELECT CA_ID_VEN, CA_CODBUONOPASTO, CASE WHEN CA_PAGATO<>0 THEN 1 ELSE 0 END, CA_TOTALE FROM "
                   "CASSA WHERE CA_ID=?",
                   {static_cast<qlonglong>(vendita)}),
              QStringList{"77|3|1|0"});
    EXPECT_DOUBLE_EQ(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(vendita)}).toDouble(), 0);
    EXPECT_EQ(dateTime("SELECT CA_DATA FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(vendita)}),
              dt("2026-03-02 09:00:00"));
    // The time of the edit goes into its own column, while CA_DATA above keeps the day the
    // movement belongs to.
    EXPECT_EQ(dateTime("SELECT CA_U_MOD FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(vendita)}),
              dt("2026-03-09 10:00:00"));

    // Another store's row, and a row deleted meanwhile, are not found: nothing is written or added.
    const int prima = count("SELECT COUNT(*) FROM CASSA");
    // One id exists but belongs to ALTRO, the other does not exist. Both give the same outcome,
    // and the unchanged count shows that a failed update does not fall back to an insert. The lock
    // must be free on this path too.
    for (int64_t id : {altro, int64_t{999999}}) {
        m.id = id;
        r = SalvaMovimentoCassa(conn(), kNegozio, m);
        EXPECT_EQ(r.esito, EsitoCassa::Scomparso) << id;
        EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), prima);
        EXPECT_EQ(locks(), 0);
    }

    // Deletes: another store's row stays; this store's row goes.
    r = EliminaMovimentoCassa(conn(), kNegozio, altro);
    // Unlike a save, a delete that finds no row still counts as done; the number of rows in the
    // result is what tells the two cases apart.
    EXPECT_EQ(r.esito, EsitoCassa::Fatto);
    EXPECT_EQ(r.righe, 0);
    r = EliminaMovimentoCassa(conn(), kNegozio, vendita);
    EXPECT_EQ(r.righe, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(vendita)}), 0);
    EXPECT_EQ(rows("SELECT * FROM CASSA WHERE CA_CODPV='ALTRO'"), altroPrima);
    EXPECT_EQ(locks(), 0);
}

TEST_P(RegistroCassaTest, RefusalsAndFaultsWriteNothingAndReleaseTheLock) {
    const int64_t id = cassa("NEG1", "2026-03-02 09:00:00", "V", 20);
    // The kind and amount set below differ from this row's, so a write that slipped through would
    // show in the comparison with this copy.
    const QStringList prima = rows("SELECT * FROM CASSA");
    MovimentoCassa m;
    m.id = id;
    m.tipo = "A";
    m.importo = "5";

    // Another workstation holds the cash table.
    exec(QStringLiteral("INSERT INTO LOCKS (COMPUTER, %1, TABELLA) VALUES ('ALTRO-PC', 'x', 'CASSA')")
             .arg(conn().quoteName("USER")));
    // The lock row names another computer, so both calls must give up before writing. It is
    // removed by hand afterwards, or the cases below would end in NonBloccato as well.
    EXPECT_EQ(SalvaMovimentoCassa(conn(), kNegozio, m).esito, EsitoCassa::NonBloccato);
    EXPECT_EQ(EliminaMovimentoCassa(conn(), kNegozio, id).esito, EsitoCassa::NonBloccato);
    exec("DELETE FROM LOCKS");

    // An operator without the takings right.
    gOpAdmin = false;
    // The right is checked in the save and delete functions themselves, so a caller that forgets
    // to check it still cannot write.
    EXPECT_EQ(SalvaMovimentoCassa(conn(), kNegozio, m).esito, EsitoCassa::NonAbilitato);
    EXPECT_EQ(EliminaMovimentoCassa(conn(), kNegozio, id).esito, EsitoCassa::NonAbilitato);
    gOpAdmin = true;
    EXPECT_EQ(rows("SELECT * FROM CASSA"), prima);

    // The database refuses each write.
    for (const char* evento : {"UPDATE", "INSERT", "DELETE"}) {
        // A trigger makes the database itself refuse the write, after the lock has been taken.
        // SQLite can raise the error inside the trigger, while PostgreSQL needs a function for it.
        if (isSqlite()) {
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON CASSA BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                     .arg(QString::fromLatin1(evento)));
        } else {
            // OR REPLACE matters because the loop comes here three times and dropping the trigger
            // leaves the function behind.
            exec("CREATE OR REPLACE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
                 "LANGUAGE plpgsql");
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON CASSA FOR EACH ROW EXECUTE FUNCTION GUASTO()")
                     .arg(QString::fromLatin1(evento)));
        }
        // Id 0 sends the save down its insert path; the existing id sends it down the update path.
        m.id = QString::fromLatin1(evento) == "INSERT" ? 0 : id;
        const RisultatoCassa r = QString::fromLatin1(evento) == "DELETE" ? EliminaMovimentoCassa(conn(), kNegozio, id)
                                                                         : SalvaMovimentoCassa(conn(), kNegozio, m);
        EXPECT_EQ(r.esito, EsitoCassa::Errore) << evento;
        // The database's own text must reach the caller, not merely the fact that something
        // failed.
        EXPECT_TRUE(r.errore.contains("guasto")) << r.errore;
        EXPECT_EQ(locks(), 0) << evento;
        EXPECT_EQ(rows("SELECT * FROM CASSA"), prima) << evento;
        // Dropped on each round so that just one kind of write is refused at a time. PostgreSQL
        // wants the table named, SQLite does not.
        exec(isSqlite() ? QStringLiteral("DROP TRIGGER GUASTO") : QStringLiteral("DROP TRIGGER GUASTO ON CASSA"));
    }
}

TEST_P(RegistroCassaTest, TwoWorkstationsSavingAtOnceLoseNoRow) {
    // With both threads writing to one table, a save may have to wait for the other's transaction.
    // The long wait keeps that from being counted as an error; the short value is set again after
    // the threads end.
    db::Connection::setLockWaitMs(10000);
    constexpr int kRighe = 15;
    // Both threads change these counters, so they must be atomic.
    std::atomic<int> pronte{0};
    std::atomic<int> errori{0};
    // The in-process workstations share a computer name, so each takes the
    // cash table through the database's own transaction only.
    impostaBloccoTabelle([](db::Connection&, const QString&) { return true; });
    auto postazione = [&](int n) {
        // An exception leaving a std::thread function would end the whole program, so it is
        // counted as an error and checked after the join.
        try {
            // Each thread opens its own connection, as two workstations would, and counts itself
            // ready only then. Both start saving once the count is 2, so their writes overlap.
            auto c = tdb().connect();
            ++pronte;
            while (pronte < 2) std::this_thread::yield();
            for (int i = 0; i < kRighe; ++i) {
                MovimentoCassa m;
                m.tipo = "V";
                // The description is unique per thread and round, such as P1-0 or P2-14, so a lost
                // or overwritten row can be noticed.
                m.descrizione = QStringLiteral("P%1-%2").arg(n).arg(i);
                m.importo = "1,00";
                if (SalvaMovimentoCassa(*c, kNegozio, m).esito != EsitoCassa::Fatto) ++errori;
            }
        } catch (...) {
            ++errori;
        }
    };
    std::thread a(postazione, 1), b(postazione, 2);
    a.join();
    b.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(errori, 0);
    // Thirty different ids and thirty different descriptions: no id was handed out twice and no
    // save replaced another's row.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT CA_ID) FROM CASSA"), 2 * kRighe);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT CA_DOCUM) FROM CASSA"), 2 * kRighe);
}

// ---------------------------------------------------------------- receivables

TEST_P(RegistroCassaTest, ReceivablesListAndSaveTheStoresUnpaidSales) {
    const int64_t rossi = cassa("NEG1", "2026-03-02 09:00:00", "V", 1234.5, 1, "Fattura 3", false, "C1");
    // A receivable without a due date must still be listed, with that column empty.
    exec("UPDATE CASSA SET CA_SCADENZA=NULL WHERE CA_ID=?", {static_cast<qlonglong>(rossi)});
    cassa("NEG1", "2026-03-03 09:00:00", "V", 8, 7, "Scontrino 2", false);        // no customer, no payment type
    cassa("NEG1", "2026-03-03 10:00:00", "V", 9, 0, "Scontrino 3", true, "C1");   // paid
    cassa("NEG1", "2026-03-03 11:00:00", "A", 9, 0, "Fattura acq.", false, "F1"); // a purchase
    cassa("ALTRO", "2026-03-02 09:30:00", "V", 1000, 0, "Scontrino 9", false, "C1");
    QList<QStringList> righe;
    ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, false, QString(), righe));
    ASSERT_EQ(righe.size(), 2);
    // Without a customer the key column is still built as store|code and comes out as a bare "|".
    // Type 7 has no description, so the payment column is empty.
    EXPECT_EQ(righe[0].mid(0, 8), (QStringList{"", "03/03/2026", "Scontrino 2", "8,00", "", "03/03/2026", "no", "|"}));
    EXPECT_EQ(righe[1].mid(0, 8),
              (QStringList{"Rossi Mario", "02/03/2026", "Fattura 3", "1.234,50", "CARTA", "", "no", "NEG1|C1"}));
    // Column 8 holds the row's id, which a save needs to find the row again.
    EXPECT_EQ(righe[1][8], QString::number(rossi));
    // One customer: store and code both compared; no customer chosen matches the rows without one.
    ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, true, "NEG1|C1", righe));
    // One row and not three: each load replaces the list it is given.
    EXPECT_EQ(righe.size(), 1);
    ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, true, "ALTRO|C1", righe));
    EXPECT_EQ(righe.size(), 0);
    // No customer chosen: only rows stored with both codes empty (not Null) would match.
    ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, true, "", righe));
    EXPECT_EQ(righe.size(), 0);

    // Who owes it, when and why are written on the row itself; it is still owed.
    Credito c;
    // Paid stays false, so this is a plain edit of the row and not a collection. The spaces around
    // the customer code must be trimmed, or the code would no longer match the customer.
    c.id = rossi;
    c.totale = 1;
    c.cfCodPV = "NEG1";
    c.cliente = " C1 ";
    c.documento = "Fattura 3 da sollecitare";
    c.importo = "1.234,50";
    c.scadenza = QDate(2026, 3, 9);
    c.pagato = false;
    ASSERT_EQ(SalvaCredito(conn(), kNegozio, c).esito, EsitoCassa::Fatto);
    EXPECT_EQ(rows("SELECT CA_DOCUM, CA_CLIENTE, CA_TOTALE, CASE WHEN CA_PAGATO<>0 THEN 1 ELSE 0 END FROM CASSA "
                   "WHERE CA_ID=?",
                   {static_cast<qlonglong>(rossi)}),
              QStringList{"Fattura 3 da sollecitare|C1|1|0"});
    EXPECT_DOUBLE_EQ(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(rossi)}).toDouble(),
                     1234.5);
    ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, false, QString(), righe));
    // The edited row is still owed, so it stays in the list, now with the due date it lacked
    // before.
    EXPECT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[1][5], QStringLiteral("09/03/2026"));
    // A row gone, or another store's, is reported; without the right nothing is written.
    c.id = 999999;
    EXPECT_EQ(SalvaCredito(conn(), kNegozio, c).esito, EsitoCassa::Scomparso);
    gOpAdmin = false;
    c.id = rossi;
    c.documento = "cambiato";
    EXPECT_EQ(SalvaCredito(conn(), kNegozio, c).esito, EsitoCassa::NonAbilitato);
    EXPECT_EQ(scalar("SELECT CA_DOCUM FROM CASSA WHERE CA_ID=?", {static_cast<qlonglong>(rossi)}).toString(),
              QStringLiteral("Fattura 3 da sollecitare"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='ALTRO' AND CA_PAGATO=0"), 1);
}

// A credit collected is a movement of the day it is collected: the day of
// the sale keeps the takings its closure printed (cash 60,31, credit 12,48),
// and the day of the collection shows the money coming into the drawer with
// the credit going, its takings unchanged. A part collected leaves the rest
// owed; more than is owed is refused.
TEST_P(RegistroCassaTest, ACollectionIsAMovementOfTheDayItHappens) {
    // The cash type counts for the drawer and the credit type does not. That is why the expected
    // texts show an amount after the slash for CONTANTI and nothing there for CREDITO.
    exec("UPDATE RDC_TOTALI SET TOT_IN_CASSA=1 WHERE TOT_ID=0");
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA, TOT_GIORNI, TOT_PAGATO) VALUES "
         "(5, 'CREDITO', 0, 30, 0)");
    // Runs the real closure for one day, from midnight to the next midnight, and flattens it to
    // text: name=amount/drawer for each payment type, then the day's takings and the cash balance.
    // The balance carries over from earlier days: on 9 March it still includes the 60,31 of 2
    // March.
    const auto takings = [this](const char* giorno) {
        const QDateTime dal = dt(giorno);
        AggiornaChiusure a;
        EXPECT_TRUE(a.esegui(conn(), dal, dal.addDays(1), AggiornaChiusure::Tutti));
        QStringList out;
        for (const QStringList& t : a.LVTotali) out << t[1] + "=" + t[3] + "/" + t[4];
        out << "incasso " + Format(a.IncassoPeriodo, gFormatoValuta)
            << "cassa " + Format(a.SaldoCassa, gFormatoValuta);
        return out;
    };
    // Collecting writes two opposite amounts, so the day's takings stay at 0,00. Paid whole in
    // cash, the drawer goes from 60,31 to 60,31 + 12,48 = 72,79; with five euros it reaches 65,31
    // and 12,48 - 5,00 = 7,48 stays owed. By card the drawer does not move. The refused case
    // leaves no payment lines on that day at all.
    const struct {
        const char* nome;
        int totale;
        const char* importo;
        EsitoCassa esito;
        QStringList oggi;       // the takings of the day of the collection
        QStringList daPagare;   // the amounts still owed afterwards
    } casi[] = {
        {"collected whole in cash", 0, "12,48", EsitoCassa::Fatto,
         {"CONTANTI=12,48/12,48", "CREDITO=-12,48/", "incasso 0,00", "cassa 72,79"}, {}},
        {"five euros of it in cash", 0, "5,00", EsitoCassa::Fatto,
         {"CONTANTI=5,00/5,00", "CREDITO=-5,00/", "incasso 0,00", "cassa 65,31"}, {"7,48"}},
        {"by card, paid", 1, "12,48", EsitoCassa::Fatto,
         {"CARTA=12,48/", "CREDITO=-12,48/", "incasso 0,00", "cassa 60,31"}, {}},
        {"more than is owed", 0, "20,00", EsitoCassa::Rifiutato, {"incasso 0,00", "cassa 60,31"}, {"12,48"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each case needs the same two rows, one cash sale and one unpaid credit, since the cash
        // balance adds up whatever earlier days hold.
        exec("DELETE FROM CASSA");
        cassa("NEG1", "2026-03-02 09:00:00", "V", 60.31, 0, "Scontrino 1");
        const int64_t credito = cassa("NEG1", "2026-03-02 10:00:00", "V", 12.48, 5, "Scontrino 3", false, "C1");
        // Taken before the collection and checked against fixed figures; the same list must come
        // out again afterwards.
        const QStringList giornoVendita = takings("2026-03-02 00:00:00");
        ASSERT_EQ(giornoVendita, (QStringList{"CONTANTI=60,31/60,31", "CREDITO=12,48/", "incasso 72,79",
                                              "cassa 60,31"}));
        Credito incasso;
        incasso.id = credito;
        incasso.totale = c.totale;
        incasso.cfCodPV = "NEG1";
        incasso.cliente = "C1";
        incasso.documento = "Scontrino 3";
        incasso.importo = c.importo;
        incasso.scadenza = QDate(2026, 4, 1);
        incasso.pagato = true;
        EXPECT_EQ(SalvaCredito(conn(), kNegozio, incasso).esito, c.esito);
        // If the collection rewrote the sale's own row as cash, this day would show 72,79 in
        // CONTANTI and no longer agree with its printed closure.
        EXPECT_EQ(takings("2026-03-02 00:00:00"), giornoVendita);
        EXPECT_EQ(takings("2026-03-09 00:00:00"), c.oggi);
        QList<QStringList> righe;
        ASSERT_TRUE(CaricaCrediti(conn(), kNegozio, false, QString(), righe));
        EXPECT_EQ(colonna(righe, 3), c.daPagare);
    }
    // Collected meanwhile at another workstation: nothing is written twice.
    exec("DELETE FROM CASSA");
    const int64_t credito = cassa("NEG1", "2026-03-02 10:00:00", "V", 12.48, 5, "Scontrino 3", false, "C1");
    Credito incasso{credito, 0, "NEG1", "C1", "Scontrino 3", "12,48", QDate(2026, 4, 1), true};
    EXPECT_EQ(SalvaCredito(conn(), kNegozio, incasso).esito, EsitoCassa::Fatto);
    // The credit is no longer owed, so the repeated collection finds nothing to collect.
    EXPECT_EQ(SalvaCredito(conn(), kNegozio, incasso).esito, EsitoCassa::Scomparso);
    // The sale's row plus the two movements of the first collection; the second attempt added
    // none.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 3);
}

// ---------------------------------------------------------------- customer summary

TEST_P(RegistroCassaTest, CustomerSummaryListsReceiptsWithoutFiscalNumberAndTheirTotal) {
    // Writes one document with its lines, numbered from 1. An empty customer leaves both codes
    // Null, and the quantity is 1.5 throughout, which the list must show as "1,5".
    auto documento = [&](const char* pv, int id, const char* tipo, int numero, const char* quando, const char* cliente,
                         const char* cognome, QList<std::pair<const char*, double>> righe) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CF_CODPV, "
             "TV_CLIENTE, TV_COGNOME, TV_NOME) VALUES (?,?,?,?,?,?,?,?,?)",
             {pv, id, tipo, numero, dt(quando), *cliente ? QVariant(pv) : QVariant(),
              *cliente ? QVariant(cliente) : QVariant(), cognome, QVariant()});
        int riga = 1;
        for (const auto& [descrizione, importo] : righe)
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DESCBREVE, RV_QUANTITA, "
                 "RV_TOTSCO) VALUES (?,?,?,'A',?,?,?)",
                 {pv, id, riga++, descrizione, 1.5, importo});
    };
    // Documents 1 and 2 qualify for the first period. The others each fail on one point: 3 has a
    // fiscal number, 4 is another document type, 5 is dated after the period, and 11 belongs to
    // the other store.
    documento("NEG1", 1, "S", 0, "2026-03-02 00:00:00", "C1", "Rossi", {{"Pane", 2.5}, {"Latte", 1.25}});
    documento("NEG1", 2, "S", 0, "2026-03-05 00:00:00", "", "", {{"Acqua", 0.5}});
    documento("NEG1", 3, "S", 12, "2026-03-03 00:00:00", "C1", "Rossi", {{"Fiscale", 9}});
    documento("NEG1", 4, "F", 0, "2026-03-03 00:00:00", "C1", "Rossi", {{"Fattura", 9}});
    documento("NEG1", 5, "S", 0, "2026-03-06 00:00:00", "C1", "Rossi", {{"Dopo", 9}});
    documento("ALTRO", 11, "S", 0, "2026-03-02 00:00:00", "C1", "Verdi", {{"Altro", 100}});
    QList<QStringList> righe;
    Currency totale;
    ASSERT_TRUE(CaricaRiepilogoClienti(conn(), kNegozio, QDate(2026, 3, 2), QDate(2026, 3, 5), "", righe, totale));
    // One row per document line, with the document's id, name and date repeated. The total is 0.50
    // + 2.50 + 1.25 = 4.25.
    EXPECT_EQ(righe, (QList<QStringList>{{"2", "", "05/03/2026", "1,5", "Acqua", "0,50"},
                                         {"1", "Rossi", "02/03/2026", "1,5", "Pane", "2,50"},
                                         {"1", "Rossi", "02/03/2026", "1,5", "Latte", "1,25"}}));
    EXPECT_EQ(totale, Currency::fromDouble(4.25));
    ASSERT_TRUE(CaricaRiepilogoClienti(conn(), kNegozio, QDate(2026, 3, 2), QDate(2026, 3, 9), "NEG1|C1", righe,
                                       totale));
    // The longer period lets in document 5, and the customer filter leaves out the nameless one:
    // 2.50 + 1.25 + 9 = 12.75.
    EXPECT_EQ(colonna(righe, 4), (QStringList{"Pane", "Latte", "Dopo"}));
    EXPECT_EQ(totale, Currency::fromDouble(12.75));
    ASSERT_TRUE(CaricaRiepilogoClienti(conn(), kNegozio, QDate(2026, 3, 5), QDate(2026, 3, 2), "", righe, totale));
    // An empty period counts as success and must clear both the list and the total left over from
    // the call before.
    EXPECT_TRUE(righe.isEmpty());
    EXPECT_EQ(totale, Currency());
}

// ---------------------------------------------------------------- return vouchers

TEST_P(RegistroCassaTest, ReturnVouchersFilterAndAreSetUsed) {
    // Writes a voucher header with no lines. The totals go in negative, as money given back, while
    // the list shows them positive: -15 appears as 15,00.
    auto buono = [&](const char* pv, int id, int numero, const char* quando, const char* cliente, const QVariant& nome,
                     double totale, const QVariant& stato) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CF_CODPV, "
             "TV_CLIENTE, TV_COGNOME, TV_NOME, TV_TOTALEDOCUMENTO, TV_STATO) VALUES (?,?,'B',?,?,?,?,?,?,?,?)",
             {pv, id, numero, dt(quando), pv, cliente, "Rossi", nome, totale, stato});
    };
    buono("NEG1", 1, 12, "2026-03-03 00:00:00", "C1", "Mario", -15, QVariant());
    buono("NEG1", 2, 3, "2026-03-02 00:00:00", "C2", QVariant(), -7.5, "U");
    // Status X is neither empty nor U, and the voucher must still count as unused.
    buono("NEG1", 3, 4, "2026-03-02 00:00:00", "C2", "Anna", -2, "X");
    buono("ALTRO", 14, 12, "2026-03-03 00:00:00", "C1", "Mario", -99, QVariant());
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC) VALUES ('NEG1', 5, 'S', 12)");
    // A refund paid back in cash on an RT register, referring to its receipt: no voucher.
    buono("NEG1", 6, 13, "2026-03-03 00:00:00", "C1", "Mario", -4, QVariant());
    // Apart from this reference to a receipt, document 6 looks like an ordinary unused voucher, so
    // the reference alone must keep it out of each list below.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=12 WHERE TV_ID=6");
    KeyedGrid griglia;
    // Loads the one shared grid each time and reads it back by column key, with rows counted from
    // 1. Since the grid is reused, a load that failed to clear the earlier rows would show here.
    auto lista = [&](const FiltroBuoniReso& f, bool vuota = false) {
        db::Recordset rs;
        EXPECT_TRUE(ApriBuoniReso(conn(), kNegozio, f, vuota, rs));
        CaricaGrigliaBuoniReso(griglia, rs);
        QStringList out;
        for (int r = 1; r <= griglia.rowCount(); ++r)
            out << QStringList{griglia.cellText(r, "TV_ID"), griglia.cellText(r, "numero"), griglia.cellText(r, "data"),
                               griglia.cellText(r, "cliente"), griglia.cellText(r, "importo"),
                               griglia.cellText(r, "U=usato")}
                       .join('|');
        return out;
    };
    EXPECT_EQ(lista({}, true), QStringList());
    // The columns are set up even when the list is opened empty.
    EXPECT_EQ(griglia.columnKeys(), (QStringList{"TV_ID", "numero", "data", "cliente", "importo", "U=usato"}));
    // The id column is hidden from the operator, but its value can still be read by key.
    EXPECT_TRUE(griglia.isColumnHidden(0));
    // The filter's values are the counterpart, the number as typed, the day and whether used
    // vouchers are included. "12abc" filters on 12, while "abc" has no number in front and filters
    // nothing. Voucher 2 shows no name because its first name is Null, although its surname is
    // filled.
    const struct {
        const char* nome;
        FiltroBuoniReso filtro;
        QStringList attesi;
    } casi[] = {
        {"unused, oldest first", {}, {"3|4|02/03/2026|Rossi Anna|2,00|X", "1|12|03/03/2026|Rossi Mario|15,00|"}},
        {"used too", {"", "", {}, true},
         {"2|3|02/03/2026||7,50|U", "3|4|02/03/2026|Rossi Anna|2,00|X", "1|12|03/03/2026|Rossi Mario|15,00|"}},
        {"number with letters", {"", "12abc", {}, false}, {"1|12|03/03/2026|Rossi Mario|15,00|"}},
        {"letters only", {"", "abc", {}, false}, {"3|4|02/03/2026|Rossi Anna|2,00|X", "1|12|03/03/2026|Rossi Mario|15,00|"}},
        {"customer", {"NEG1|C2", "", {}, true}, {"2|3|02/03/2026||7,50|U", "3|4|02/03/2026|Rossi Anna|2,00|X"}},
        {"day", {"", "", QDate(2026, 3, 3), true}, {"1|12|03/03/2026|Rossi Mario|15,00|"}},
    };
    for (const auto& c : casi) EXPECT_EQ(lista(c.filtro), c.attesi) << c.nome;
    // Leading spaces are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(numeroInizioTesto("  42 bis"), 42);

    EXPECT_EQ(ImpostaBuonoUsato(conn(), kNegozio, 1).esito, EsitoCassa::Fatto);
    EXPECT_EQ(ImpostaBuonoUsato(conn(), kNegozio, 1).esito, EsitoCassa::Fatto); // again: the same update
    EXPECT_EQ(ImpostaBuonoUsato(conn(), kNegozio, 14).esito, EsitoCassa::Scomparso); // another store's
    EXPECT_EQ(ImpostaBuonoUsato(conn(), kNegozio, 5).esito, EsitoCassa::Scomparso); // not a voucher
    // Only voucher 1 has changed. Status X is kept, and the other store's voucher and the receipt
    // are still Null in spite of the calls made with their ids.
    EXPECT_EQ(rows("SELECT TV_CODPV, TV_ID, TV_STATO FROM MOVIMENTI_TESTATE ORDER BY TV_CODPV, TV_ID"),
              (QStringList{"ALTRO|14|<null>", "NEG1|1|U", "NEG1|2|U", "NEG1|3|X", "NEG1|5|<null>", "NEG1|6|<null>"}));
}

// Parameterised tests do not run until they are instantiated; this runs the whole fixture on each
// engine, while the plain CalcolaProgressivo test is not part of it.
BN_ON_BOTH_ENGINES(RegistroCassaTest);

} // namespace
} // namespace bn::test
