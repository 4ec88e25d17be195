#include "config/Periodiche.h"

#include "base/RuntimeError.h"
#include "core/DatabaseBackup.h"
#include "db/TableLocks.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/ServicesFixture.h"

#include <QDir>

namespace bn::test {
namespace {

const QDateTime kGiorno(QDate(2026, 3, 2), QTime(0, 0));

// The locks are taken at once: nobody else holds them here.
bool bloccaSubito(db::Connection& c, const QString& elenco) {
    return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
}

class PeriodicheTest : public ServicesTest {
protected:
    void documento(db::Connection& c, int id, const char* tipo, int numero,
                   const QDateTime& giorno = kGiorno) {
        c.execute(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_DATORA) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {kNegozio, id, QString::fromLatin1(tipo), numero, giorno, giorno.addSecs(3600)});
    }
    void riga(db::Connection& c, int id, int n) {
        c.execute(
            "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART) VALUES (?, ?, ?, 'PANE')",
            {kNegozio, id, n});
    }
    void cassa(db::Connection& c, int id, const QVariant& ven, double importo, const char* docum) {
        c.execute("INSERT INTO CASSA (CA_CODPV, CA_ID, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_DOCUM, "
                  "CA_PAGATO, "
                  "CA_ID_VEN) VALUES (?, ?, ?, 'E', 1, ?, ?, 1, ?)",
                  {kNegozio, id, kGiorno.addSecs(7200), importo, QString::fromLatin1(docum), ven});
    }

    // A non-fiscal receipt (number 0) of register 1, of one row.
    void scontrino(db::Connection& c, int id, const char* ora, double totale, const char* articolo) {
        const QDateTime quando(kGiorno.date(), QTime::fromString(QString::fromLatin1(ora), QStringLiteral("hh:mm")));
        c.execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_NUMRDC, TV_DATDOC, "
                  "TV_DATORA, TV_TOTALEDOCUMENTO) VALUES (?, ?, 'S', 0, 1, ?, ?, ?)",
                  {kNegozio, id, kGiorno, quando, totale});
        c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA, RV_TOTSCO) "
                  "VALUES (?, ?, 1, ?, 1, ?)",
                  {kNegozio, id, QString::fromLatin1(articolo), totale});
    }

    // A progressive backup made by the daily clean-up of a till's database
    // holding documents 10 to 13 and their cash rows.
    QString backup() {
        TestDatabase sorgente(Engine::SQLite);
        auto c = sorgente.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        const db::UpgradeResult u = db::schema::prepareDatabase(*c, ctx);
        EXPECT_TRUE(u.ok) << u.errorText;
        documento(*c, 10, "S", 7);
        documento(*c, 11, "V", -1); // two suspended sales of one number and day
        documento(*c, 12, "V", -1);
        documento(*c, 13, "F", 3);
        riga(*c, 10, 1);
        riga(*c, 10, 2);
        riga(*c, 11, 1);
        riga(*c, 13, 1);
        cassa(*c, 5, 10, 12.5, "S7");
        cassa(*c, 6, 0, 3.25, "A");
        cassa(*c, 7, QVariant(), 4.75, "B");
        cassa(*c, 8, 13, 100.1, "F3");
        const QString cartella = tdb().folder() + QStringLiteral("prg");
        QDir().mkpath(cartella);
        EXPECT_TRUE(PuliziaProgressiva(cartella, *c));
        const QStringList f = QDir(cartella).entryList({QStringLiteral("ProgressivoBanconova*.prg")});
        EXPECT_EQ(f.size(), 1);
        return f.isEmpty() ? QString() : cartella + QLatin1Char('/') + f.first();
    }

    RisultatoPeriodica ricarica(const QString& file, const std::function<void()>& passo = {}) {
        return ricaricaBackup(conn(), file, true, bloccaSubito, passo);
    }
    int locks() { return count("SELECT COUNT(*) FROM LOCKS"); }
};

TEST_P(PeriodicheTest, TheYearlyResetClearsSixCountersUnderTheirLock) {
    exec("UPDATE NUMERATORI SET NUMFAT=5, NUMNOTCRE=6, NUMDDT=7, NUMRICFIS=8, NUMFATDIF=9, NUMFATTF=10, "
         "NUMBUONORESO=11, NUMORDFOR=12, NUMORDCLI=13, NUMFATTPA=14, NUMSCO1=15");
    const QString sql =
        "SELECT NUMFAT, NUMNOTCRE, NUMDDT, NUMRICFIS, NUMFATDIF, NUMFATTF, NUMBUONORESO, NUMORDFOR, "
        "NUMORDCLI, NUMFATTPA, NUMSCO1 FROM NUMERATORI";
    const QStringList prima = rows(sql);
    EXPECT_EQ(azzeraNumeratori(conn(), false, bloccaSubito).esito, EsitoPeriodica::NonAutorizzato);
    EXPECT_EQ(azzeraNumeratori(conn(), true, [](db::Connection&, const QString&) { return false; }).esito,
              EsitoPeriodica::Rinunciato);
    EXPECT_EQ(rows(sql), prima);
    QString bloccate;
    ASSERT_TRUE(azzeraNumeratori(conn(), true, [&](db::Connection& c, const QString& e) {
                    bloccate = e;
                    return bloccaSubito(c, e);
                }).ok());
    EXPECT_EQ(bloccate, "NUMERATORI");
    EXPECT_EQ(rows(sql), QStringList{"0|0|0|0|0|0|11|12|13|14|15"});
    EXPECT_EQ(locks(), 0);
}

TEST_P(PeriodicheTest, AReloadShiftsTheBackupAboveTheLiveDocumentsAndKeepsTheLinks) {
    const QString file = backup();
    ASSERT_FALSE(file.isEmpty());
    documento(conn(), 500, "S", 99, kGiorno.addDays(30));
    documento(conn(), 400, "F", 3); // document 13, still here
    // a column a later upgrade added: the backup lacks it
    exec("ALTER TABLE MOVIMENTI_TESTATE ADD COLUMN TV_NUOVA INTEGER DEFAULT 7");

    const RisultatoPeriodica r = ricarica(file);
    ASSERT_TRUE(r.ok()) << r.messaggio;
    EXPECT_EQ(r.documenti, 3); // 10, 11 and 12, two held sales of one number; 13 is present
    EXPECT_EQ(rows("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_NUOVA FROM MOVIMENTI_TESTATE ORDER BY TV_ID"),
              (QStringList{"400|F|3|7", "500|S|99|7", "510|S|7|7", "511|V|-1|7", "512|V|-1|7"}));
    EXPECT_EQ(rows("SELECT RV_ID, RV_RIGA FROM MOVIMENTI_RIGHE ORDER BY RV_ID, RV_RIGA"),
              (QStringList{"510|1", "510|2", "511|1"}));
    // cash: shifted by the live maximum (0: the live table is empty), linked
    // to the document as added or found, 0 and Null kept.
    EXPECT_EQ(rows("SELECT CA_ID, CA_ID_VEN, CA_DOCUM FROM CASSA ORDER BY CA_ID"),
              (QStringList{"5|510|S7", "6|0|A", "7|<null>|B", "8|400|F3"}));
    EXPECT_EQ(locks(), 0);

    // again: nothing new
    const RisultatoPeriodica di = ricarica(file);
    ASSERT_TRUE(di.ok()) << di.messaggio;
    EXPECT_EQ(di.documenti + di.righe + di.cassa, 0);
    EXPECT_EQ(di.documentiPresenti, 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 4);

    // a new sale afterwards gets a fresh id
    const int64_t nuovo = conn().insertReturningId(
        "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC) VALUES (?, 'S', 100)", "TV_ID",
        {kNegozio});
    EXPECT_GT(nuovo, 512);
    const int64_t nuovaCassa = conn().insertReturningId(
        "INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_IMPORTO) VALUES (?, 'E', 1)", "CA_ID", {kNegozio});
    EXPECT_GT(nuovaCassa, 8);
}

// Receipt 1 of register 1 and receipt 1 of register 2 are two documents;
// whatever names a reloaded document by its old id follows it (a cash row
// the live database kept, points, a card movement, the voucher made against
// it); a payment of a sale that is in neither database is not taken; the
// notice counts it all.
TEST_P(PeriodicheTest, TwoRegistersReceiptsAreTwoDocumentsAndWhatNamesThemFollows) {
    TestDatabase sorgente(Engine::SQLite);
    QString file;
    {
        auto c = sorgente.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        ASSERT_TRUE(db::schema::prepareDatabase(*c, ctx).ok);
        documento(*c, 10, "S", 1);
        documento(*c, 11, "S", 1);
        documento(*c, 12, "B", 4);
        c->execute("UPDATE MOVIMENTI_TESTATE SET TV_NUMRDC = TV_ID - 9 WHERE TV_ID IN (10, 11)");
        c->execute("UPDATE MOVIMENTI_TESTATE SET TV_RIFID = 11 WHERE TV_ID = 12");
        riga(*c, 10, 1);
        riga(*c, 11, 1);
        riga(*c, 77, 1); // of no document
        cassa(*c, 5, 10, 9.5, "Scontrino 1");
        cassa(*c, 6, 11, 10.9, "Scontrino 1");
        cassa(*c, 9, 99, 3, "Scontrino 3"); // its sale is nowhere
        const QString cartella = tdb().folder() + QStringLiteral("prg");
        QDir().mkpath(cartella);
        ASSERT_TRUE(PuliziaProgressiva(cartella, *c));
        file = cartella + QLatin1Char('/') +
               QDir(cartella).entryList({QStringLiteral("ProgressivoBanconova*.prg")}).value(0);
    }
    // The live database lost the documents but kept what named them.
    documento(conn(), 500, "S", 8, kGiorno.addDays(30));
    cassa(conn(), 1, 10, 9.5, "Scontrino 1");
    exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CLIENTE, FP_DOC_ID, FP_PUNTI) VALUES (?, 'C1', 10, 9), "
         "(?, 'C1', 11, 10), (?, 'C2', 510, 4)",
         {kNegozio, kNegozio, kNegozio});
    exec("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, SM_VENDITA, SM_VALORE, "
         "SM_SALDO) VALUES (?, ?, '9970000000017', 'U', 11, -10.9, 0)",
         {kNegozio, kGiorno});

    const RisultatoPeriodica r = ricarica(file);
    ASSERT_TRUE(r.ok()) << r.messaggio;
    EXPECT_EQ(rows("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_NUMRDC, TV_RIFID FROM MOVIMENTI_TESTATE ORDER BY TV_ID"),
              (QStringList{"500|S|8|<null>|<null>", "510|S|1|1|<null>", "511|S|1|2|<null>", "512|B|4|<null>|511"}));
    EXPECT_EQ(rows("SELECT RV_ID FROM MOVIMENTI_RIGHE ORDER BY RV_ID"), (QStringList{"510", "511"}));
    EXPECT_EQ(rows("SELECT CA_ID, CA_ID_VEN FROM CASSA ORDER BY CA_ID"), (QStringList{"1|510", "6|511"}));
    // Points of another sale that happen to name a new id keep theirs.
    EXPECT_EQ(rows("SELECT FP_CLIENTE, FP_DOC_ID FROM FIDPUNTICLI ORDER BY FP_CLIENTE, FP_DOC_ID"),
              (QStringList{"C1|510", "C1|511", "C2|510"}));
    EXPECT_EQ(rows("SELECT SM_VENDITA FROM SCALARE_MOVIMENTI"), QStringList{"511"});
    EXPECT_EQ(r.documenti, 3);
    EXPECT_EQ(r.documentiPresenti, 0);
    EXPECT_EQ(r.righe, 2);
    EXPECT_EQ(r.righeSenzaDocumento, 1);
    EXPECT_EQ(r.cassa, 1);
    EXPECT_EQ(r.cassaPresente, 1);
    EXPECT_EQ(r.cassaSenzaDocumento, 1);
    const QString notizia = testoRicarica(r);
    for (const char* parte : {"Importazione conclusa", "documenti: 3 caricati, 0 già presenti",
                              "righe dei documenti: 2 caricate, 0 già presenti, 1 non caricate",
                              "movimenti di cassa: 1 caricati, 1 già presenti, 1 non caricati"})
        EXPECT_TRUE(notizia.contains(QString::fromUtf8(parte))) << notizia << " / " << parte;

    // Again: all there, nothing moves.
    const RisultatoPeriodica di = ricarica(file);
    ASSERT_TRUE(di.ok()) << di.messaggio;
    EXPECT_EQ(di.documenti + di.righe + di.cassa + di.collegamenti, 0);
    EXPECT_EQ(di.documentiPresenti, 3);
    EXPECT_EQ(rows("SELECT FP_CLIENTE, FP_DOC_ID FROM FIDPUNTICLI ORDER BY FP_CLIENTE, FP_DOC_ID"),
              (QStringList{"C1|510", "C1|511", "C2|510"}));
}

// Non-fiscal receipts have no number of their own (0): each is told from
// the others of its day and register by its time, total and rows, and two
// that agree in everything are still two. Each keeps its own row and cash
// row; a live receipt that agrees with one of them stands for that one only.
TEST_P(PeriodicheTest, ReceiptsWithoutANumberAreNeverMergedIntoOne) {
    TestDatabase sorgente(Engine::SQLite);
    QString file;
    {
        auto c = sorgente.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        ASSERT_TRUE(db::schema::prepareDatabase(*c, ctx).ok);
        scontrino(*c, 20, "10:00", 5, "PANE");
        scontrino(*c, 21, "10:05", 7, "VINO");
        scontrino(*c, 22, "11:00", 3, "ACQUA"); // two alike in everything
        scontrino(*c, 23, "11:00", 3, "ACQUA");
        scontrino(*c, 24, "12:00", 5, "RISO");
        cassa(*c, 30, 20, 5, "Scontrino n.f.");
        cassa(*c, 31, 21, 7, "Scontrino n.f.");
        cassa(*c, 32, 22, 3, "Scontrino n.f.");
        cassa(*c, 33, 23, 3, "Scontrino n.f.");
        cassa(*c, 34, 24, 5, "Scontrino n.f.");
        const QString cartella = tdb().folder() + QStringLiteral("prg");
        QDir().mkpath(cartella);
        ASSERT_TRUE(PuliziaProgressiva(cartella, *c));
        file = cartella + QLatin1Char('/') +
               QDir(cartella).entryList({QStringLiteral("ProgressivoBanconova*.prg")}).value(0);
    }
    // The live database kept receipt 21, and holds another of 20's time and
    // total with other rows.
    scontrino(conn(), 2, "10:05", 7, "VINO");
    scontrino(conn(), 3, "10:00", 5, "SALE");

    const RisultatoPeriodica r = ricarica(file);
    ASSERT_TRUE(r.ok()) << r.messaggio;
    EXPECT_EQ(r.documenti, 4);
    EXPECT_EQ(r.documentiPresenti, 1);
    // The backup's ids lie above the live ones: they are kept.
    EXPECT_EQ(rows("SELECT TV_ID, RV_CODART FROM MOVIMENTI_TESTATE JOIN MOVIMENTI_RIGHE ON RV_CODPV = TV_CODPV "
                   "AND RV_ID = TV_ID ORDER BY TV_ID"),
              (QStringList{"2|VINO", "3|SALE", "20|PANE", "22|ACQUA", "23|ACQUA", "24|RISO"}));
    // Each payment with its own receipt: 21's with the one the live kept.
    EXPECT_EQ(rows("SELECT CA_ID, CA_ID_VEN FROM CASSA ORDER BY CA_ID"),
              (QStringList{"30|20", "31|2", "32|22", "33|23", "34|24"}));

    const RisultatoPeriodica di = ricarica(file);
    ASSERT_TRUE(di.ok()) << di.messaggio;
    EXPECT_EQ(di.documenti + di.righe + di.cassa, 0);
    EXPECT_EQ(di.documentiPresenti, 5);
    EXPECT_EQ(di.cassaPresente, 5);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 6);
}

// A payment of a sale is there already only as a payment of that same sale:
// the backup's payment of a receipt the live database lacks is loaded with
// it, even when it comes first and the live one of a receipt the live kept
// has its amount, and that receipt keeps its one payment.
TEST_P(PeriodicheTest, ASalesPaymentIsFoundOnlyWithItsOwnSale) {
    TestDatabase sorgente(Engine::SQLite);
    QString file;
    {
        auto c = sorgente.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        ASSERT_TRUE(db::schema::prepareDatabase(*c, ctx).ok);
        scontrino(*c, 20, "10:00", 5, "PANE");
        scontrino(*c, 24, "12:00", 5, "RISO");
        cassa(*c, 29, 24, 5, "Scontrino n.f.");
        cassa(*c, 30, 20, 5, "Scontrino n.f.");
        const QString cartella = tdb().folder() + QStringLiteral("prg");
        QDir().mkpath(cartella);
        ASSERT_TRUE(PuliziaProgressiva(cartella, *c));
        file = cartella + QLatin1Char('/') +
               QDir(cartella).entryList({QStringLiteral("ProgressivoBanconova*.prg")}).value(0);
    }
    // The live database kept receipt 20 (as 3) and its payment.
    scontrino(conn(), 3, "10:00", 5, "PANE");
    cassa(conn(), 1, 3, 5, "Scontrino n.f.");

    const RisultatoPeriodica r = ricarica(file);
    ASSERT_TRUE(r.ok()) << r.messaggio;
    EXPECT_EQ(r.documenti, 1);
    EXPECT_EQ(r.cassa, 1);
    EXPECT_EQ(r.cassaPresente, 1);
    EXPECT_EQ(rows("SELECT CA_ID_VEN, COUNT(*) FROM CASSA GROUP BY CA_ID_VEN ORDER BY CA_ID_VEN"),
              (QStringList{"3|1", "24|1"}));

    const RisultatoPeriodica di = ricarica(file);
    ASSERT_TRUE(di.ok()) << di.messaggio;
    EXPECT_EQ(di.documenti + di.cassa, 0);
    EXPECT_EQ(di.cassaPresente, 2);
}

TEST_P(PeriodicheTest, BackupIdsAboveTheLiveOnesAreKept) {
    const QString file = backup();
    ASSERT_FALSE(file.isEmpty());
    for (bool vuota : {true, false}) {
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM CASSA");
        // The server's identities start again too: ids they handed out
        // count as taken.
        if (!isSqlite()) {
            exec("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 1, false)");
            exec("SELECT setval(pg_get_serial_sequence('cassa', 'ca_id'), 1, false)");
        }
        if (!vuota) documento(conn(), 3, "S", 1);
        const RisultatoPeriodica r = ricarica(file);
        ASSERT_TRUE(r.ok()) << r.messaggio;
        EXPECT_EQ(rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_ID>3 ORDER BY TV_ID"),
                  (QStringList{"10", "11", "12", "13"}))
            << vuota;
        EXPECT_EQ(rows("SELECT CA_ID, CA_ID_VEN FROM CASSA WHERE CA_ID=8"), QStringList{"8|13"});
    }
}

TEST_P(PeriodicheTest, AFailureMidMergeLeavesNothingAndIsReported) {
    const QString file = backup();
    ASSERT_FALSE(file.isEmpty());
    int passi = 0;
    const RisultatoPeriodica r = ricarica(file, [&] {
        if (++passi == 2) throw RuntimeError(5, QStringLiteral("interrotta"));
    });
    EXPECT_EQ(r.esito, EsitoPeriodica::Errore);
    EXPECT_TRUE(r.messaggio.contains("interrotta")) << r.messaggio;
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 0);
    EXPECT_EQ(locks(), 0);

    for (const QString& cattivo : {tdb().folder() + "manca.prg", tdb().folder() + "finto.prg"}) {
        if (cattivo.endsWith("finto.prg")) {
            QFile f(cattivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("non un database");
        }
        const RisultatoPeriodica e = ricarica(cattivo);
        EXPECT_EQ(e.esito, EsitoPeriodica::Errore) << cattivo;
        EXPECT_FALSE(e.messaggio.isEmpty());
    }
    EXPECT_EQ(ricaricaBackup(conn(), file, false, bloccaSubito).esito, EsitoPeriodica::NonAutorizzato);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
}

TEST_P(PeriodicheTest, ASaleDuringTheReloadWaitsAndTakesAnIdOfItsOwn) {
    const QString file = backup();
    ASSERT_FALSE(file.isEmpty());
    documento(conn(), 500, "S", 99, kGiorno.addDays(30));
    const int attesa = db::Connection::lockWaitMs();
    db::Connection::setLockWaitMs(300);
    auto cassa2 = tdb().connect();
    db::Connection::setLockWaitMs(attesa);
    bool rifiutata = false;
    const RisultatoPeriodica r = ricarica(file, [&] {
        if (rifiutata) return;
        try {
            cassa2->insertReturningId(
                "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC) VALUES (?, 'S', 200)",
                "TV_ID", {kNegozio});
        } catch (const db::DbError&) {
            rifiutata = true;
        }
    });
    ASSERT_TRUE(r.ok()) << r.messaggio;
    EXPECT_TRUE(rifiutata) << "the sale did not wait for the reload";
    const int64_t id = cassa2->insertReturningId(
        "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC) VALUES (?, 'S', 200)", "TV_ID",
        {kNegozio});
    EXPECT_GT(id, 513);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 6); // 500, the four reloaded, the sale
}

BN_ON_BOTH_ENGINES(PeriodicheTest);

} // namespace
} // namespace bn::test
