/*
 * Runs the archiving of old shop documents against a small known shop and checks where the
 * documents end up and what the stock comes to. The fixture fills the database, storicizza() is
 * called with a Parametri, and dumps or stock sums taken before and after, from the main database
 * and from the history file, are compared. Tests step into a run through the passo callback, to
 * break it at a chosen step or to write as a second till in the middle. That till exists by
 * changing the process's computer name, so code that borrows the name must put CASSA1 back before
 * the run goes on. Where recorded results are compared, they rest on the starting documents, so
 * the two change together.
 */
#include "tools/archivora/Storicizza.h"
#include "tools/archivora/frmStoricizza.h"

#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbColor.h"
#include "core/StoreRecord.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "widgets/stMultiButton.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include "db/ConnectionString.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace bn::archivora {
namespace {

using test::ScriptedMessages;

using Giacenze = std::map<QString, double>; // "article/variant1/variant2" -> stock

// Gives each test a fresh program folder and the same operators, reasons, articles and documents.
// The static helpers take a connection, so they can read the main database and a history file
// alike.
class ArchivoraTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        // GTEST_SKIP and fatal assertions leave only the function they are in, so a skip or
        // failure in the base SetUp has to be looked for here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(m_program.isValid());
        // Keeps the retries on a held table short; TearDown puts 5 back, since the setting
        // outlives the test.
        db::setLockRetryPause(0.01);
        // Table locks are told apart by computer name, so this is the name under which the run
        // holds its own.
        db::setComputerNameOverride("CASSA1");
        // Only the first operator has OP_ADMIN. The second is used to see the run refused for lack
        // of the right.
        conn().execute("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE) "
                       "VALUES ('MARIO', 'SEGRETA', 1, 0, 0), ('ANNA', 'FIORE', 0, 1, 1)");
        // The two inventory reasons are removed and written again so that their multipliers are
        // known: -1 takes the quantity off the stock, 1 adds it.
        conn().execute("DELETE FROM CAUSALIMAGAZZINO WHERE CA_CODICE IN ('AI', 'CI')");
        conn().execute("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA) VALUES "
                       "('AI', 'Azzeramento per inventario', -1, 1), ('CI', 'Carico da inventario', 1, 1)");
        // The price 2.5 and the unit PZ set here are what the rows of the inventory documents are
        // later expected to carry.
        for (const char* a : {"A1", "A2", "A3"})
            conn().execute("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
                           "AR_CODIVA, AR_UDM_VEN) VALUES (?, ?, ?, 2.5, 1, 22, 'PZ')",
                           {a, QString("Articolo ") + a, a});
        documentiDiPartenza();
        // Deleted only after the documents are in, so that a row remains whose article no longer
        // exists. The stock queries join ARTICOLI and so leave its 4 pieces out.
        conn().execute("DELETE FROM ARTICOLI WHERE AR_CODICE = 'A3'");
        gOperatore = "MARIO";
        gCodPV = "01";
    }
    // Google Test calls this even when SetUp skipped or failed, so it must not rely on anything
    // set after the early return there.
    void TearDown() override {
        db::setLockRetryPause(5);
        db::setComputerNameOverride(QString());
        gOperatore.clear();
        test::ShellDbTest::TearDown();
    }

    // One row to be written by doc(): article, its two variants (empty when it has none) and a
    // quantity without sign, as the reason's multiplier decides the direction.
    struct Riga {
        QString art, s1, s2;
        int qta;
    };
    // Before 2025 store 01 comes to A1 10 - 2 = 8, A2/S/R 5 - 1 = 4 and A2/M/B 3, as VE takes off
    // and AQ adds. The sale of 2025 brings A1 to 7. Five of the six documents fall before
    // 2025-01-01, a number the slice tests count on.
    void documentiDiPartenza() {
        doc("01", "2024-06-01 10:00:00", "VE", {{"A1", "", "", 2}, {"A2", "S", "R", 1}});
        // The last second before the archiving day, which must still move.
        doc("01", "2024-12-31 23:59:59", "AQ", {{"A1", "", "", 10}, {"A2", "S", "R", 5}, {"A2", "M", "B", 3}});
        // The first instant of the archiving day, which must stay: the day itself is excluded.
        doc("01", "2025-01-01 00:00:00", "VE", {{"A1", "", "", 1}});
        doc("02", "2024-05-01 09:00:00", "AQ", {{"A1", "", "", 7}});   // another store
        doc("01", "2024-07-01 09:00:00", "ZZ", {{"A1", "", "", 100}}); // a reason nobody knows
        doc("01", "2024-08-01 09:00:00", "AQ", {{"A3", "", "", 4}});   // its article is deleted
    }
    // What another till does to sell on the database file: its save's write
    // transaction, given up for the lock window while another computer
    // holds the document tables. True when the sale went through.
    static bool vendeAltraCassa(db::Connection& c) {
        // From here until the name is put back, this process counts as the other computer when
        // locks are checked.
        db::setComputerNameOverride("CASSA2");
        bool fatta = false;
        try {
            db::Transaction t(c);
            // When the tables are held, the block ends with no insert and no commit, and the
            // result stays false.
            if (!db::BloccataDaAltri(c, {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE"})) {
                // The date lies after the archiving day of the test that uses this, so the sale
                // has to stay in the main database. The operator CASSA2 is the mark by which
                // senzaVendite() finds it again.
                const int64_t id = c.insertReturningId(
                    "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_CAUSALE, TV_OPERATORE) "
                    "VALUES ('01', '2026-03-02 09:00:00', 'S', 'VE', 'CASSA2')",
                    "TV_ID", {});
                c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA) "
                          "VALUES ('01', ?, 100, 'A1', 1)",
                          {QVariant::fromValue<qlonglong>(id)});
                t.commit();
                fatta = true;
            }
        } catch (const RuntimeError&) {
            c.clearErrors();
        }
        // Needed on the refused path as well: the call comes from inside a run, which would
        // otherwise go on under the other till's name.
        db::setComputerNameOverride("CASSA1");
        return fatta;
    }
    // A dump without the other till's sales, and how many there were.
    static QStringList senzaVendite(const QStringList& righe, int* vendite) {
        QStringList out;
        // Holds from one header to the next, so the indented rows after a skipped header are
        // dropped with it.
        bool salta = false;
        for (const QString& r : righe) {
            if (!r.startsWith("  ")) {
                // The closing bar makes the whole value match, so an operator such as CASSA20
                // would not be taken for this till. It also means the column must not be the last
                // of the header.
                salta = r.contains("TV_OPERATORE=CASSA2|");
                // Adds to the caller's number without clearing it, so the caller starts it at 0.
                if (salta) ++*vendite;
            }
            if (!salta) out << r;
        }
        return out;
    }
    // Each document (its header and rows) as one text, sorted.
    static QStringList perDocumento(const QStringList& righe) {
        QStringList out;
        for (const QString& r : righe) {
            // Lines starting with two spaces are the rows as risultato() writes them; they are
            // joined to the header before them.
            if (r.startsWith("  ") && !out.isEmpty())
                out.last() += "\n" + r;
            else
                out << r;
        }
        // Sorting takes away the order in which two dumps were put together, so documents split
        // between two databases can be compared with those of one.
        out.sort();
        return out;
    }
    // Writes a document of type D with its rows numbered 100, 200, 300 and so on, and returns the
    // new id, which with the store links the rows to the header.
    int64_t doc(const QString& pv, const QString& when, const QString& reason, const std::vector<Riga>& righe) {
        const int64_t id = conn().insertReturningId(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_CAUSALE) VALUES (?, ?, 'D', ?)",
            "TV_ID", {pv, when, reason});
        int n = 0;
        for (const Riga& r : righe)
            conn().execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                           "RV_QUANTITA) VALUES (?, ?, ?, ?, ?, ?, ?)",
                           {pv, QVariant::fromValue<qlonglong>(id), 100 * ++n, r.art, r.s1, r.s2, r.qta});
        return id;
    }

    // A document of a kind and state, as the tills and the back office write them.
    int64_t docTipo(const QString& when, const QString& tipo, const QVariant& stato, const std::vector<Riga>& righe,
                    const QString& reason = "VE") {
        // Created through doc() as type D, then given its real type and state, so both kinds of
        // test document get their rows in the same way.
        const int64_t id = doc("01", when, reason, righe);
        conn().execute("UPDATE MOVIMENTI_TESTATE SET TV_TIPODOC = ?, TV_STATO = ? WHERE TV_ID = ?",
                       {tipo, stato, QVariant::fromValue<qlonglong>(id)});
        return id;
    }
    // The stock the shop's reports read: from the last inventory load on
    // (its resets left out), or every document when there is none; held
    // sales and tables left out when asked, as they move no goods until paid.
    static Giacenze giacenzeDaInventario(db::Connection& c, bool senzaSospese = false) {
        // MAX over no rows gives NULL, which is how a database that has no inventory load yet is
        // recognised below.
        const QVariant carico = c.scalar("SELECT MAX(TV_DATORA) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE = 'CI' "
                                         "AND TV_CODPV = '01'");
        Giacenze g;
        db::Recordset rs;
        // The load's time is bound twice: if NULL, the first test lets every document in;
        // otherwise those from that time on count, without the resets. A load of 8 at midnight and
        // a sale of 1 at the same midnight give 7, which is why the comparison is >= and not >.
        // The last parameter, when 1, drops the documents of type V.
        rs.open("SELECT r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2, SUM(r.RV_QUANTITA * c.CA_M_Q_ESI) "
                "FROM MOVIMENTI_TESTATE t JOIN MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
                "JOIN CAUSALIMAGAZZINO c ON c.CA_CODICE = t.TV_CAUSALE JOIN ARTICOLI a ON a.AR_CODICE = r.RV_CODART "
                "WHERE r.RV_CODPV = '01' AND (? IS NULL OR (t.TV_CAUSALE <> 'AI' AND t.TV_DATORA >= ?)) "
                "AND (? = 0 OR t.TV_TIPODOC <> 'V') GROUP BY r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2",
                c, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {carico, carico, senzaSospese ? 1 : 0});
        // Lines that come to zero are left out, so a map where a line adds up to nothing equals
        // one where the line is absent.
        for (; !rs.eof(); rs.moveNext())
            if (rs.value(3).toDouble() != 0)
                g[rs.value(0).toString() + "/" + rs.value(1).toString() + "/" + rs.value(2).toString()] =
                    rs.value(3).toDouble();
        return g;
    }

    // The stock a shop sees: Σ quantity × multiplier of its documents, by line.
    static Giacenze giacenze(db::Connection& c, const QString& pv = "01") {
        Giacenze g;
        db::Recordset rs;
        // The inner joins decide what counts: a row whose reason is not in CAUSALIMAGAZZINO (the
        // 100 pieces of ZZ) or whose article is gone (A3) adds nothing. Inventory documents are
        // summed like the others, so reset and load must balance what was moved away.
        rs.open("SELECT r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2, SUM(r.RV_QUANTITA * c.CA_M_Q_ESI) "
                "FROM MOVIMENTI_TESTATE t JOIN MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
                "JOIN CAUSALIMAGAZZINO c ON c.CA_CODICE = t.TV_CAUSALE JOIN ARTICOLI a ON a.AR_CODICE = r.RV_CODART "
                "WHERE r.RV_CODPV = ? GROUP BY r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2",
                c, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {pv});
        for (; !rs.eof(); rs.moveNext())
            g[rs.value(0).toString() + "/" + rs.value(1).toString() + "/" + rs.value(2).toString()] =
                rs.value(3).toDouble();
        return g;
    }
    // Every document and row, as one text: "unchanged" means equal to this.
    static QString documenti(db::Connection& c) {
        QStringList out;
        db::Recordset rs;
        // The left join keeps a header that has lost its rows, which then shows with empty row
        // columns.
        rs.open("SELECT t.TV_CODPV, t.TV_DATORA, t.TV_CAUSALE, r.RV_RIGA, r.RV_CODART, r.RV_QUANTITA "
                "FROM MOVIMENTI_TESTATE t LEFT JOIN MOVIMENTI_RIGHE r ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
                "ORDER BY t.TV_DATORA, t.TV_CODPV, r.RV_RIGA",
                c, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext()) {
            QStringList f;
            for (int i = 0; i < 6; ++i) f << rs.value(i).toString();
            out << f.join("|");
        }
        // The count at the end shows rows left without a header, which the query above cannot see.
        return out.join("\n") + "\nrighe:" + c.scalar("SELECT COUNT(*) FROM MOVIMENTI_RIGHE").toString();
    }
    // Every document of a database with all its columns but the ids: the
    // headers in order of store, time and reason, each followed by its rows.
    static QStringList risultato(db::Connection& c) {
        QStringList out;
        db::Recordset t;
        // With the ids left out, the order has to come from the contents. The two inventory
        // documents share store and time, so the reason is what keeps them in a fixed order.
        t.open("SELECT * FROM MOVIMENTI_TESTATE ORDER BY TV_CODPV, TV_DATORA, TV_CAUSALE", c,
               db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        // Writes a record as NAME=value pairs joined by bars, without the one column named in
        // salta. Ids can differ between runs that are otherwise equal, for instance when a test
        // writes the starting documents again.
        const auto riga = [](const db::Recordset& rs, const QString& salta) {
            QStringList f;
            for (int i = 0; i < rs.fieldCount(); ++i)
                if (rs.fieldName(i).compare(salta, Qt::CaseInsensitive) != 0)
                    f << rs.fieldName(i) + "=" + rs.value(i).toString();
            return f.join("|");
        };
        for (; !t.eof(); t.moveNext()) {
            out << riga(t, "TV_ID");
            db::Recordset r;
            r.open("SELECT * FROM MOVIMENTI_RIGHE WHERE RV_CODPV = ? AND RV_ID = ? ORDER BY RV_RIGA", c,
                   db::cursortype::ForwardOnly, db::locktype::ReadOnly, {t.value("TV_CODPV"), t.value("TV_ID")});
            // The two leading spaces tell rows from headers; senzaVendite() and perDocumento()
            // depend on them.
            for (; !r.eof(); r.moveNext()) out << "  " + riga(r, "RV_ID");
        }
        return out;
    }
    static QStringList attesi(const QString& nome) {
        QFile f(QStringLiteral(BN_ARCHIVORA_ATTESI) + "/" + nome);
        // A missing file gives one line with its name, so the comparison fails and says which file
        // was not found.
        if (!f.open(QIODevice::ReadOnly)) return {"manca " + nome};
        // Empty parts are skipped, so a line break at the end of the recorded file does not count
        // as one more line.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The run most tests share: store 01, the administrator, and the day 2025-01-01 with the name
    // the window proposes for that day. Tests change single fields of the returned copy.
    Parametri parametri(const QString& nome = "STORICO_AL_2025_01_01", QDate giorno = QDate(2025, 1, 1)) {
        Parametri p;
        p.connectionString = tdb().connectionString();
        p.cartellaStorici = storici();
        p.nome = nome;
        p.giorno = giorno;
        p.codPV = "01";
        p.operatore = "MARIO";
        return p;
    }
    QString storici() const { return m_program.filePath("STORICI"); }
    // Gives an empty list also when the folder does not exist, so "no file left behind" can be
    // checked before any run has created it.
    QStringList fileStorici() const { return QDir(storici()).entryList(QDir::Files); }
    // Opens a history file through a connection of its own, which the caller owns; the tests let
    // go of it before a later run works on the same folder.
    std::unique_ptr<db::Connection> apri(const QString& file) {
        auto c = std::make_unique<db::Connection>();
        c->open(db::sqliteConnectionString(file));
        return c;
    }

    // Stands for the program's folder, with the histories in STORICI beneath it; it is deleted
    // with the fixture, so no test finds the files of another.
    QTemporaryDir m_program;
};

TEST_P(ArchivoraTest, DocumentsMoveAroundTheDayAndTheStockStays) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    // Taken before the run, with A1 at 7, A2/M/B at 3 and A2/S/R at 4.
    const Giacenze prima = giacenze(conn());
    ScriptedMessages none;
    ASSERT_EQ(storicizza(parametri()), Esito::Fatto);

    // The history holds what came before the day, of every store; the main
    // database the day's own documents and the two inventory documents.
    auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
    struct Caso {
        const char* quando;
        const char* pv;
        bool nelloStorico;
    };
    for (const Caso& c : {Caso{"2024-06-01 10:00:00", "01", true}, Caso{"2024-12-31 23:59:59", "01", true},
                          Caso{"2025-01-01 00:00:00", "01", false}, Caso{"2024-05-01 09:00:00", "02", true},
                          Caso{"2024-07-01 09:00:00", "01", true}, Caso{"2024-08-01 09:00:00", "01", true}}) {
        SCOPED_TRACE(c.quando);
        // The inventory documents carry the same store and time as the sale at midnight, so they
        // have to be left out for that sale to count as one.
        const QString q = "SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_DATORA = ? AND TV_CODPV = ? "
                          "AND TV_CAUSALE NOT IN ('AI', 'CI')";
        EXPECT_EQ(storico->scalar(q, {c.quando, c.pv}).toInt(), c.nelloStorico ? 1 : 0);
        EXPECT_EQ(conn().scalar(q, {c.quando, c.pv}).toInt(), c.nelloStorico ? 0 : 1);
    }
    // The five moved documents have 2 + 3 + 1 + 1 + 1 rows, those of the other store, the unknown
    // reason and the deleted article included.
    EXPECT_EQ(storico->scalar("SELECT COUNT(*) FROM MOVIMENTI_RIGHE").toInt(), 8);
    // The sale at midnight of the day, the reset and the load.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MOVIMENTI_TESTATE").toInt(), 3);

    // Both inventory documents list the same lines in one order, 100, 200 ...
    const QString righe = "SELECT r.RV_RIGA, r.RV_CODART, r.RV_SPECIF1, r.RV_SPECIF2, r.RV_QUANTITA, r.RV_PREZZO, "
                          "r.RV_UDM, t.TV_ID, t.TV_DATORA, t.TV_OPERATORE FROM MOVIMENTI_RIGHE r JOIN "
                          "MOVIMENTI_TESTATE t ON r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID "
                          "WHERE t.TV_CAUSALE = ? ORDER BY r.RV_RIGA";
    struct Attesa {
        int riga;
        const char* art;
        const char* s1;
        const char* s2;
        double carico;
    };
    // The stock of store 01 at the start of the day: A1 is 10 - 2, A2/S/R is 5 - 1. The 7 pieces
    // of store 02, the 100 of the unknown reason and the deleted article do not enter. The order
    // is by article, then by variant.
    const Attesa attese[] = {{100, "A1", "", "", 8}, {200, "A2", "M", "B", 3}, {300, "A2", "S", "R", 4}};
    for (const char* causale : {"AI", "CI"}) {
        SCOPED_TRACE(causale);
        db::Recordset rs;
        rs.open(righe, conn(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, {causale});
        for (const Attesa& a : attese) {
            ASSERT_FALSE(rs.eof());
            EXPECT_EQ(rs.value(0).toInt(), a.riga);
            EXPECT_EQ(rs.value(1).toString(), a.art);
            EXPECT_EQ(rs.value(2).toString(), a.s1);
            EXPECT_EQ(rs.value(3).toString(), a.s2);
            // The reset lists the same lines at 0, because no earlier document remained to be
            // taken off. A1 then comes to 0 + 8 - 1 = 7, as before the run.
            EXPECT_DOUBLE_EQ(rs.value(4).toDouble(), QString(causale) == "CI" ? a.carico : 0.0);
            EXPECT_DOUBLE_EQ(rs.value(5).toDouble(), 2.5);
            EXPECT_EQ(rs.value(6).toString(), "PZ");
            EXPECT_NE(rs.value(7).toLongLong(), 0);
            // Both are dated at the very start of the day, so a reading from the load on also
            // takes in the day's first sale.
            EXPECT_EQ(rs.value(8).toDateTime(), QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
            EXPECT_EQ(rs.value(9).toString(), "SYSTEM");
            rs.moveNext();
        }
        // No line beyond the expected three.
        EXPECT_TRUE(rs.eof());
    }
    // A row with id 0 would belong to no header, and the joins above would not show it.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID = 0").toInt(), 0);
    EXPECT_EQ(giacenze(conn()), prima);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS").toInt(), 0); // given back
}

TEST_P(ArchivoraTest, TheResultIsTheRecordedOne) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    test::ClockGuard clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    ScriptedMessages none;
    ASSERT_EQ(storicizza(parametri()), Esito::Fatto);
    auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
    EXPECT_EQ(risultato(*storico), attesi("storico.txt"));
    EXPECT_EQ(risultato(conn()), attesi("principale.txt"));
}

TEST_P(ArchivoraTest, ASecondRunStartsFromTheFirstRunsLoad) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    ScriptedMessages none;
    ASSERT_EQ(storicizza(parametri()), Esito::Fatto);
    doc("01", "2025-03-01 12:00:00", "VE", {{"A1", "", "", 2}, {"A2", "M", "B", 1}});
    doc("01", "2025-04-01 12:00:00", "AQ", {{"A2", "S", "R", 6}});
    const Giacenze prima = giacenze(conn());
    ASSERT_EQ(storicizza(parametri("secondo", QDate(2025, 6, 1))), Esito::Fatto);
    EXPECT_EQ(giacenze(conn()), prima);
    // From the first load: A1 is 8 - 1 - 2 = 5, A2/M/B is 3 - 1 = 2 and A2/S/R is 4 + 6 = 10. If
    // the second run overlooked that load, A1 would come out 8 short.
    EXPECT_EQ(prima, (Giacenze{{"A1//", 5}, {"A2/M/B", 2}, {"A2/S/R", 10}}));
    auto storico = apri(storici() + "/secondo");
    // The first load is dated 2025-01-01, so for the second run it is an earlier document like the
    // others and moves into the new history.
    EXPECT_EQ(storico->scalar("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE = 'CI'").toInt(), 1);
}

TEST_P(ArchivoraTest, RefusedNamesAndAnswersChangeNothing) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    QDir().mkpath(storici());
    // An empty file is enough for the name to count as taken.
    QFile(storici() + "/preso").open(QIODevice::WriteOnly);
    const QString prima = documenti(conn());
    struct Caso {
        QString nome;
        const char* messaggio;
    };
    for (const Caso& c : {Caso{"", "Indicare il nome"}, Caso{"../fuori", "Non è possibile indicare un percorso"},
                          Caso{"a\\b", "Non è possibile indicare un percorso"},
                          Caso{"..", "Non è possibile indicare un percorso"},
                          Caso{"riga\nnuova", "Non è possibile indicare un percorso"},
                          Caso{"preso", "Il database storico con il nome selezionato esiste già"}}) {
        SCOPED_TRACE(c.nome.toStdString());
        ScriptedMessages msgs;
        msgs.expect(c.messaggio, 1);
        EXPECT_EQ(storicizza(parametri(c.nome)), Esito::Rifiutato);
        EXPECT_EQ(documenti(conn()), prima);
        // The file already there must be the only one, so a refused run leaves no half-made
        // history either.
        EXPECT_EQ(fileStorici(), QStringList{"preso"});
    }
    // The right taken away after the login.
    ScriptedMessages msgs;
    msgs.expect(testoAreaNonAbilitata(), 1);
    Parametri p = parametri();
    // gOperatore still names the administrator, so the refusal shows that the right is checked for
    // the operator in the parameters.
    p.operatore = "ANNA";
    EXPECT_EQ(storicizza(p), Esito::Rifiutato);
    EXPECT_EQ(documenti(conn()), prima);
    EXPECT_EQ(fileStorici(), QStringList{"preso"});
}

TEST_P(ArchivoraTest, AnInterruptedRunLeavesEachDocumentOnceAndARunAgainFinishesIt) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    test::ClockGuard clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    const QStringList prima = risultato(conn());
    const QString incompleto = "STORICO_AL_2025_01_01.incompleto";
    // A step to fail at. "origine" comes once per slice: the first time nothing has left the main
    // database, the second time the first slice has already gone.
    struct Caso {
        const char* dove;
        int volta;          // the how-many-th time the step comes
        bool documentiMossi; // documents had left the main database
    };
    for (const Caso& c : {Caso{"copia", 1, false}, Caso{"storico", 1, false}, Caso{"origine", 1, false},
                          Caso{"origine", 2, true}, Caso{"azzeramento", 1, true},
                          Caso{"carico", 1, true}, Caso{"trigger", 1, false}}) {
        SCOPED_TRACE(std::string(c.dove) + " " + std::to_string(c.volta));
        // Each case starts from the same documents. They are written anew, but the dump in prima
        // still fits because risultato() leaves the ids out.
        conn().execute("DELETE FROM MOVIMENTI_RIGHE");
        conn().execute("DELETE FROM MOVIMENTI_TESTATE");
        documentiDiPartenza();
        // The case before ended with a finished history of this name, which would make the run
        // refuse.
        QDir(storici()).removeRecursively();
        Parametri p = parametri();
        // The five earlier documents go as 2, 2 and 1, so a failure can fall between slices.
        p.documentiPerFetta = 2;
        int volte = 0;
        if (QString(c.dove) == "trigger") {
            // The copy carries it: the history refuses the first rows.
            conn().execute("CREATE TRIGGER rifiuta BEFORE INSERT ON MOVIMENTI_RIGHE WHEN NEW.RV_QUANTITA > 0 "
                           "BEGIN SELECT RAISE(ABORT, 'riga rifiutata'); END");
        } else {
            p.passo = [&](const QString& s) {
                // The count rises only for the chosen step, since && stops at a different name.
                // The exception leaves through the run itself, as a real disk error would.
                if (s == c.dove && ++volte == c.volta) throw RuntimeError(61, "Disco pieno");
            };
        }
        {
            ScriptedMessages msgs;
            msgs.expect("Storicizza.frmStoricizza.cmdStoricizza_Click", 1);
            // Fallito means nothing has changed and the run can be forgotten; Incompleto means
            // documents have moved and the same run has to be finished.
            EXPECT_EQ(storicizza(p), c.documentiMossi ? Esito::Incompleto : Esito::Fallito);
        }
        // Removed before the dumps and the second run, which would otherwise be refused in the
        // same way.
        if (QString(c.dove) == "trigger") conn().execute("DROP TRIGGER rifiuta");
        // The locks must be given back on the failing paths too, or the tills would stay shut out.
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS").toInt(), 0);
        if (!c.documentiMossi) {
            EXPECT_EQ(risultato(conn()), prima);
            // With no document moved, the partial file is taken away as well.
            EXPECT_TRUE(fileStorici().isEmpty()) << fileStorici().join(",").toStdString();
        } else {
            // Every document is wholly in one of the two, none in both.
            ASSERT_EQ(fileStorici(), QStringList{incompleto});
            auto parziale = apri(storici() + "/" + incompleto);
            EXPECT_EQ(perDocumento(risultato(conn()) + risultato(*parziale)), perDocumento(prima));
            // Closes the partial history before the next runs work on that file.
            parziale.reset();
            // Finishing asks for the day it began with.
            ScriptedMessages msgs;
            msgs.expect("La storicizzazione interrotta con questo nome era fino al 01/01/2025", 1);
            // A different day would leave one history made up to two dates, so the run is refused
            // and the partial file stays as it is.
            EXPECT_EQ(storicizza(parametri("STORICO_AL_2025_01_01", QDate(2025, 2, 1))), Esito::Rifiutato);
        }
        // Run again, it ends as an uninterrupted run does.
        ScriptedMessages none;
        p.passo = nullptr;
        ASSERT_EQ(storicizza(p), Esito::Fatto);
        EXPECT_EQ(fileStorici(), QStringList{"STORICO_AL_2025_01_01"});
        auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
        EXPECT_EQ(risultato(*storico), attesi("storico.txt"));
        EXPECT_EQ(risultato(conn()), attesi("principale.txt"));
        // The table STORICIZZAZIONE must not remain in a finished history.
        EXPECT_EQ(storico->scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'STORICIZZAZIONE'").toInt(), 0);
    }
}

TEST_P(ArchivoraTest, TheTillsSellWhileTheRunGoesOn) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    test::ClockGuard clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    auto cassa2 = tdb().connect();
    Parametri p = parametri();
    p.documentiPerFetta = 2;
    std::map<QString, int> vendute;
    QStringList rifiutate;
    // Before the copy, before the history is filled, and between slices.
    p.passo = [&](const QString& s) {
        // Other steps are left alone; these are the points where the document tables must be free
        // for the tills.
        if (s != "copia" && s != "storico" && s != "fetta") return;
        if (vendeAltraCassa(*cassa2))
            ++vendute[s];
        else
            rifiutate << s;
    };
    ScriptedMessages none;
    ASSERT_EQ(storicizza(p), Esito::Fatto);
    EXPECT_TRUE(rifiutate.isEmpty()) << rifiutate.join(",").toStdString();
    EXPECT_EQ(vendute["copia"], 1);
    EXPECT_EQ(vendute["storico"], 1);
    // Five documents in slices of two need three slices, so there are at least two gaps between
    // them.
    EXPECT_GE(vendute["fetta"], 2);

    // The same history and main database as without them, and the sales
    // stay in the main database.
    auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
    EXPECT_EQ(risultato(*storico), attesi("storico.txt"));
    int vendite = 0;
    EXPECT_EQ(senzaVendite(risultato(conn()), &vendite), attesi("principale.txt"));
    // Every sale that went through is found exactly once, none lost and none counted twice.
    EXPECT_EQ(vendite, vendute["copia"] + vendute["storico"] + vendute["fetta"]);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM LOCKS").toInt(), 0);
}

TEST_P(ArchivoraTest, ADocumentBeforeTheDayWrittenDuringTheRunMovesToo) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    Giacenze attese = giacenze(conn());
    // AQ adds to the stock, so the delivery written during the run brings A1 from 7 to 13.
    attese["A1//"] += 6;
    auto cassa2 = tdb().connect();
    Parametri p = parametri();
    p.documentiPerFetta = 2;
    int fette = 0;
    // After the first slice has gone, a delivery of last year is recorded.
    p.passo = [&](const QString& s) {
        // The count rises at every slice, but only the first one writes the delivery.
        if (s != "fetta" || ++fette != 1) return;
        db::setComputerNameOverride("CASSA2");
        db::Transaction t(*cassa2);
        const int64_t id = cassa2->insertReturningId(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_CAUSALE) "
            "VALUES ('01', '2024-11-15 08:00:00', 'D', 'AQ')",
            "TV_ID", {});
        cassa2->execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA) "
                        "VALUES ('01', ?, 100, 'A1', 6)",
                        {QVariant::fromValue<qlonglong>(id)});
        t.commit();
        // Put back before returning, as the run goes on under this name.
        db::setComputerNameOverride("CASSA1");
    };
    ScriptedMessages none;
    ASSERT_EQ(storicizza(p), Esito::Fatto);
    // The late delivery makes six documents, which are three slices of two. It was picked up by
    // the slices still to come, though it was not there when the run began.
    ASSERT_EQ(fette, 3);
    auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
    const QString q = "SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_DATORA = '2024-11-15 08:00:00'";
    EXPECT_EQ(storico->scalar(q).toInt(), 1);
    EXPECT_EQ(conn().scalar(q).toInt(), 0);
    EXPECT_EQ(giacenze(conn()), attese);
}

TEST_P(ArchivoraTest, TablesAnotherWorkstationKeepsStopTheRun) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    auto other = tdb().connect();
    db::setComputerNameOverride("CASSA2");
    // One of the two document tables is enough to stop the run. The lock is taken under the other
    // name, and the name is changed back only afterwards, so it counts as another computer's.
    ASSERT_TRUE(db::BloccaTabella(*other, "MOVIMENTI_TESTATE"));
    db::setComputerNameOverride("CASSA1");
    const QString prima = documenti(conn());
    Parametri p = parametri("altro");
    // Gives up at once instead of waiting for the lock to be released.
    p.attesaBlocchiMs = 0;
    ScriptedMessages msgs;
    msgs.expect("Le tabelle dei documenti sono in uso", 1);
    EXPECT_EQ(storicizza(p), Esito::Rifiutato);
    EXPECT_EQ(documenti(conn()), prima);
    EXPECT_TRUE(fileStorici().isEmpty()) << fileStorici().join(",").toStdString();
}

TEST_P(ArchivoraTest, OnTheServerItSaysSoAndChangesNothing) {
    if (isSqlite()) GTEST_SKIP() << "the server case";
    const QString prima = documenti(conn());
    ScriptedMessages msgs;
    msgs.expect("su un server", 1);
    EXPECT_EQ(storicizza(parametri()), Esito::NonDisponibile);
    EXPECT_EQ(documenti(conn()), prima);
    EXPECT_FALSE(QDir(storici()).exists());
}

TEST_P(ArchivoraTest, TheWindowDrivenByItsControls) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    // A stand-in for the compaction program.
    QFile stand(m_program.filePath("compattore"));
    ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    stand.close();
    stand.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    frmStoricizza w(m_program.path());
    QStringList started;
    // Takes the place of starting the program: it notes the command line and answers that the
    // start succeeded.
    w.setAvvio([&](const QString& prog, const QStringList& args) {
        started << prog + " " + args.join(" ");
        return true;
    });
    QSignalSpy fine(&w, &frmStoricizza::Fine);
    w.show();
    EXPECT_EQ(w.dpAData->date(), QDate(QDate::currentDate().year(), 1, 1));
    w.txFileName->setText("scritto a mano");
    w.dpAData->setDate(QDate(2025, 1, 1));
    // A change of date writes the proposed name over the one typed by hand.
    EXPECT_EQ(w.txFileName->text(), "STORICO_AL_2025_01_01");

    // Colours: transparent white labels, a white text box, the buttons by
    // their roles, the date picker and status bar left as they are.
    for (QLabel* l : {w.Label1, w.Label4, w.Label}) {
        EXPECT_FALSE(l->autoFillBackground());
        EXPECT_EQ(l->palette().color(QPalette::WindowText), vbColor(16777215));
    }
    EXPECT_EQ(w.txFileName->palette().color(QPalette::Base), vbColor(16777215));
    EXPECT_EQ(w.txFileName->palette().color(QPalette::Text), vbColor(0));
    EXPECT_EQ(w.cmdStoricizza->BackColor(), 11437402);
    EXPECT_EQ(w.cmdEsci->BackColor(), 37008);
    EXPECT_NE(w.dpAData->calendarWidget()->palette().color(QPalette::Base), vbColor(10518611));

    // A name with a folder is refused when the box is left.
    {
        ScriptedMessages msgs;
        msgs.expect("Non è possibile indicare un percorso", 1);
        // Focus moves only within an active window, and it is the text box losing focus that sets
        // off the check.
        QApplication::setActiveWindow(&w);
        w.txFileName->setFocus();
        w.txFileName->setText("a/b");
        w.dpAData->setFocus();
        QCoreApplication::processEvents();
        // Puts a valid name back, so that the refused one does not reach the run below.
        w.txFileName->setText("STORICO_AL_2025_01_01");
    }
    // No changes nothing, not even the status text.
    const QString prima = documenti(conn());
    {
        ScriptedMessages msgs;
        msgs.expect("Confermi passaggio in storico di tutti i dati fino al 01/01/2025 escluso?", mb::No);
        w.cmdStoricizza->click();
        EXPECT_EQ(documenti(conn()), prima);
        EXPECT_TRUE(w.SB->currentMessage().isEmpty());
        EXPECT_FALSE(QDir(storici()).exists());
    }
    ScriptedMessages msgs;
    msgs.expect("Confermi passaggio in storico", mb::Yes);
    msgs.expect("Operazione effettuata", 1);
    w.cmdStoricizza->click();
    EXPECT_EQ(fileStorici(), QStringList{"STORICO_AL_2025_01_01"});
    // After a successful run the compaction program is started once, with /A.
    EXPECT_EQ(started, QStringList{m_program.filePath("compattore") + " /A"});
    // The successful run also ends the window, without the exit button.
    EXPECT_EQ(fine.count(), 1);
}

TEST_P(ArchivoraTest, TheExitKeyEndsAtOnce) {
    ScriptedMessages none;
    frmStoricizza w(m_program.path());
    QSignalSpy fine(&w, &frmStoricizza::Fine);
    w.show();
    w.cmdEsci->click();
    EXPECT_EQ(fine.count(), 1);
    EXPECT_FALSE(QDir(storici()).exists());
}

// A day after today is refused, by the run and by the window's picker:
// today's receipts and takings stay in the main database.
TEST_P(ArchivoraTest, ADayAfterTodayIsRefused) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    test::ClockGuard clock(QDateTime(QDate(2025, 12, 17), QTime(21, 0)));
    // A sale of the fixed clock's own day, which a run up to tomorrow would carry off.
    doc("01", "2025-12-17 12:30:00", "VE", {{"A1", "", "", 1}});
    const QString prima = documenti(conn());
    {
        ScriptedMessages msgs;
        msgs.expect("Il giorno scelto è successivo a oggi", 1);
        EXPECT_EQ(storicizza(parametri("domani", QDate(2025, 12, 18))), Esito::Rifiutato);
        EXPECT_EQ(documenti(conn()), prima);
        EXPECT_FALSE(QDir(storici()).exists());
    }
    ScriptedMessages none;
    frmStoricizza w(m_program.path());
    w.show();
    w.dpAData->setFocus();
    w.dpAData->setDate(QDate(2025, 12, 18));
    // The picker brings tomorrow back to today by itself, so the window cannot ask for a day the
    // run would refuse.
    EXPECT_EQ(w.dpAData->date(), QDate(2025, 12, 17));
    // Today itself moves what came before it.
    ASSERT_EQ(storicizza(parametri("oggi", QDate(2025, 12, 17))), Esito::Fatto);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_DATORA = '2025-12-17 12:30:00'").toInt(),
              1);
}

// Held sales and tables, orders not fulfilled and unused return vouchers
// stay whatever their day, and so does the rest of the takings of a day
// that keeps a voucher; the stock the reports read stays as it was, also
// when a later run moves them once they are closed.
TEST_P(ArchivoraTest, OpenDocumentsAndTheirDaysTakingsStay) {
    if (!isSqlite()) GTEST_SKIP() << "archiving works on the database file";
    test::ClockGuard clock(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    // A document written before the day and whether it has to stay. The times are all different,
    // so quando alone finds it in either database.
    struct Caso {
        const char* quando;
        const char* tipo;
        QVariant stato;
        const char* causale;
        bool resta;
    };
    const Caso casi[] = {
        {"2024-09-02 20:00:00", "V", QVariant(), "VE", true},      // a table still open
        {"2024-09-03 10:00:00", "V", "R", "VE", true},             // a held sale being recalled
        {"2024-09-04 10:00:00", "C", QVariant(), "OR", true},      // a customer order not fulfilled
        {"2024-09-05 10:00:00", "O", "P", "OR", true},             // a supplier order half received
        {"2024-09-06 10:00:00", "O", "E", "OR", false},            // a fulfilled order
        {"2024-09-07 10:00:00", "B", QVariant(), "VE", true},      // an unused return voucher
        {"2024-09-07 11:00:00", "S", QVariant(), "VE", true},      // a receipt of that voucher's day
        {"2024-09-07 12:00:00", "F", QVariant(), "VE", true},      // an invoice of that day
        {"2024-09-07 13:00:00", "D", QVariant(), "AQ", false},     // that day's arrival is no takings
        {"2024-09-08 10:00:00", "S", QVariant(), "VE", false},     // the next day's receipt
        {"2024-09-09 10:00:00", "B", "U", "VE", false},            // a voucher already used
    };
    for (const Caso& c : casi) {
        // Vouchers bring goods back, so their quantities are negative: -1 and -2 against 1 and 2
        // for the others.
        const int q = QString(c.tipo) == "B" ? -1 : 1;
        docTipo(c.quando, c.tipo, c.stato, {{"A1", "", "", q}, {"A2", "S", "R", 2 * q}}, c.causale);
    }
    // Held sales are left out here because they have moved no goods yet. After the run they lie
    // before the load, so the same reading needs no such filter.
    const Giacenze prima = giacenzeDaInventario(conn(), true);
    ScriptedMessages none;
    ASSERT_EQ(storicizza(parametri()), Esito::Fatto);
    auto storico = apri(storici() + "/STORICO_AL_2025_01_01");
    const QString q = "SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_DATORA = ?";
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.quando) + " " + c.tipo);
        EXPECT_EQ(conn().scalar(q, {c.quando}).toInt(), c.resta ? 1 : 0);
        EXPECT_EQ(storico->scalar(q, {c.quando}).toInt(), c.resta ? 0 : 1);
        // A document stays with its rows.
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MOVIMENTI_RIGHE r JOIN MOVIMENTI_TESTATE t ON "
                                "r.RV_CODPV = t.TV_CODPV AND r.RV_ID = t.TV_ID WHERE t.TV_DATORA = ?",
                                {c.quando})
                      .toInt(),
                  c.resta ? 2 : 0);
    }
    EXPECT_EQ(giacenzeDaInventario(conn()), prima);
    storico.reset();

    // Closed later, they move with a later run; the stock still holds.
    conn().execute("UPDATE MOVIMENTI_TESTATE SET TV_STATO = 'U' WHERE TV_TIPODOC = 'B'");
    conn().execute("UPDATE MOVIMENTI_TESTATE SET TV_STATO = 'E' WHERE TV_TIPODOC IN ('O', 'C')");
    conn().execute("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID IN (SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE "
                   "TV_TIPODOC = 'V')");
    conn().execute("DELETE FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC = 'V'"); // paid, as the till does
    doc("01", "2025-03-01 12:00:00", "VE", {{"A1", "", "", 1}});
    const Giacenze poi = giacenzeDaInventario(conn());
    ASSERT_EQ(storicizza(parametri("secondo", QDate(2025, 6, 1))), Esito::Fatto);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_DATORA < '2025-06-01' AND "
                            "TV_CAUSALE NOT IN ('AI', 'CI')")
                  .toInt(),
              0);
    EXPECT_EQ(giacenzeDaInventario(conn()), poi);
}

BN_ON_BOTH_ENGINES(ArchivoraTest);

} // namespace
} // namespace bn::archivora
