/*
 * Runs the fiscal closure of a till from the operator's click to the database and checks it from
 * outside. A test prepares documents, settings and a register, lists in order the message boxes it
 * expects with their answers, then calls chiudi(). After that it compares the returned Esito, the
 * commands the register received, the closure number and receipt counter, and the rows left in
 * LOCKS. The boxes must be listed before the closure starts, because it blocks until it is over.
 * Globals, driver table and name overrides outlive a test, so the fixture sets them before and
 * puts them back after.
 */
#include "cash/ChiusuraCassa.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "db/TableLocks.h"
#include "register/ModelTable.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "shell/frmLocked.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace bn::test {
namespace {

using Esito = ChiusuraCassa::Esito;

// 28 characters, the same width as the title and as every line rigaReparto() returns, so the
// printed document lines up.
const QString kRegola(28, QLatin1Char('-'));
const QString kTitolo = QStringLiteral("---- GESTIONE MONOPOLIO ----");

// One workstation (PC1) of a shop with two stores on one database, its
// register driven in-process by a driver that records what reaches it, or
// through exchange files.
class ChiusuraCassaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A return in the base SetUp() leaves that function alone, so the skip or failure has to
        // be tested again here before anything uses the database.
        if (IsSkipped() || HasFatalFailure()) return;
        // Settings left by an earlier run would steer this one, for example the register mode or
        // the backup, so the folder goes before anything is written.
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_program.isValid());
        impostaCartellaProgramma(m_program.path());
        CreaOggettiGlobali();
        gLog->setActive(false);
        gLog->setFileName(QString());
        gConnectionString = tdb().connectionString();
        // The till number picks the counter column, here NUMSCO1, and appears in the confirmation
        // question.
        gNumeroRDC = 1;
        // Differs on purpose from the 5 stored for the store below: a recorded 17 shows that the
        // closure wrote this number.
        gNumeroChiusura = 17;
        gMonopoli = false;
        gFormatoValuta = QStringLiteral("#,##0.00");
        AbbandonaScontrino();
        tempiScambio() = TempiScambio{10, 3000, 500};
        // The host keeps working with the fake port by pointer, and the global register host
        // points to this object in turn; TearDown() undoes the two links in reverse.
        host = std::make_unique<RegisterHostSemplice>(&porta);
        impostaRegisterHost(host.get());
        db::setExecutableNameOverride(QStringLiteral("banconova"));
        // Fixes the name this workstation has in the lock table, so a row of PC2 belongs to
        // somebody else on whatever machine the tests run.
        db::setComputerNameOverride(QStringLiteral("PC1"));

        exec(QStringLiteral("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, N_CHIUSURA) VALUES (?, 'Bottega', 5)"),
             {kNegozio});
        // The second store has its own number, 9, which must still be there after each closure of
        // the first.
        exec(QStringLiteral("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, N_CHIUSURA) VALUES ('NEG2', 'Altro', 9)"));
        // Two different non-zero counters: the closure of till 1 must bring 42 to 0 and leave the
        // 7 of till 2.
        exec(QStringLiteral("UPDATE NUMERATORI SET NUMSCO1=42, NUMSCO2=7"));
    }
    // Google Test calls this even when SetUp() left early, so each step must also work with
    // nothing prepared; host is then null, which reset() accepts.
    void TearDown() override {
        AbbandonaScontrino();
        // The global pointer is cleared before the host is destroyed, so it does not point to a
        // dead object in between.
        impostaRegisterHost(nullptr);
        host.reset();
        // The factory put in by driver() sits in a table shared by the whole process; without this
        // the next test would get the fake as well.
        for (const VoceModello& m : TabellaModelli())
            RegistraDriver(m.numero, {});
        tempiScambio() = TempiScambio{};
        db::setComputerNameOverride(QString());
        db::setExecutableNameOverride(QString());
        gMonopoli = false;
        gConnectionString.clear();
        impostaCartellaProgramma(QString());
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }

    // The tests use three values: 0 for no register, 1 for a driver in this process, 2 for
    // exchange files.
    static void modo(int m) { write(cfg::RDC::Stato, QString::number(m)); }

    // Mode 1 on a driver that records its calls and answers as configured.
    FakeDriver& driver(FakeDriver::Config config = {}) {
        modo(1);
        // The factory must be registered before the model is chosen and driver() is asked for, or
        // the cast below finds another class and gives null. It captures config by value because
        // it outlives this call.
        RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
        reg().setComPort(3);
        reg().setModelloRegistratore(1);
        return *dynamic_cast<FakeDriver*>(reg().driver());
    }
    RegCassa& reg() { return *host->reg(); }
    // What the register was asked, its connection checks left out.
    static QStringList ricevute(const FakeDriver& d) {
        QStringList out;
        // Compares the start of the entry, since a recorded call carries its arguments in
        // brackets, as in InviaTesto(...).
        for (const QString& c : d.chiamate)
            if (!c.startsWith(QStringLiteral("VerificaRegistratoreConnesso"))) out << c;
        return out;
    }

    void reparto(int id, const QString& descrizione) {
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (?, ?)"), {id, descrizione});
    }
    // A document of one row.
    void riga(const QString& negozio, int id, const QString& quando, const QString& tipo, double totale,
              const QVariant& rep, const QString& tipoDoc = QStringLiteral("S")) {
        // The header holds the time and the document type, the row holds what is summed. The two
        // are tied by store and id, so each call needs an id not yet used for that store.
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC) "
                            "VALUES (?, ?, ?, ?)"),
             {negozio, id, QDateTime::fromString(quando, QStringLiteral("yyyy-MM-dd hh:mm:ss")), tipoDoc});
        // An empty QVariant as department is stored as NULL, which is how a sale without a
        // department is made.
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_TOTSCO, "
                            "RV_REPARTO) VALUES (?, ?, 1, ?, ?, ?)"),
             {negozio, id, tipo, totale, rep});
    }
    // The period runs 24 hours from 07:00 to 07:00, across midnight. Its start belongs to it and
    // its end does not.
    QDateTime dal() const { return QDateTime(QDate(2026, 3, 9), QTime(7, 0)); }
    QDateTime al() const { return QDateTime(QDate(2026, 3, 10), QTime(7, 0)); }

    Esito chiudi() {
        // A new object for each call, as for each click; what one closure leaves for the next is
        // in the database, the settings and the globals.
        ChiusuraCassa c(conn(), &finestra);
        // Short waits, so that a register that does not answer brings up its question after a
        // fraction of a second.
        c.attesaRegistratoreMs = 300;
        c.pausaTentativo = 0.05f;
        return c.esegui(dal(), al());
    }
    // Puts what a closure may change into one string, such as "NEG1|5 NEG2|9 NUMSCO 42/7". The
    // order by store keeps it comparable on both engines.
    QString stato() {
        return rows(QStringLiteral("SELECT CODPV, N_CHIUSURA FROM NEGOZI ORDER BY CODPV")).join(QLatin1Char(' ')) +
               QStringLiteral(" NUMSCO %1/%2")
                   .arg(scalar(QStringLiteral("SELECT NUMSCO1 FROM NUMERATORI")).toInt())
                   .arg(scalar(QStringLiteral("SELECT NUMSCO2 FROM NUMERATORI")).toInt());
    }
    // Counts the locks of every computer, so 0 also means that no other workstation is still
    // holding one.
    int locks() { return count(QStringLiteral("SELECT COUNT(*) FROM LOCKS")); }
    void conferma(int risposta = mb::Yes) {
        msgs.expect(QStringLiteral("confermi chiusura fiscale per la cassa n. 1 ?"), risposta);
    }

    // From the start values, a recorded closure turns 5 into 17 and 42 into 0; the 9 and the 7
    // stay. The other string is the state as SetUp() left it.
    const QString registrata = QStringLiteral("NEG1|17 NEG2|9 NUMSCO 0/7");
    const QString invariata = QStringLiteral("NEG1|5 NEG2|9 NUMSCO 42/7");

    QTemporaryDir m_program;
    // Declared before host, which uses it: members are destroyed in reverse order, so the port is
    // still there when the host goes.
    FakeSerialControl porta;
    std::unique_ptr<RegisterHostSemplice> host;
    QWidget finestra;
};

// A line is 19 characters of description, padded or cut, and the last 9 of the amount,
// right-aligned. "VALORI BOLLATI E MARCHE" keeps "VALORI BOLLATI E MA", and "123.456,78", ten
// characters long, keeps "23.456,78".
TEST(ChiusuraCassaLines, DepartmentLinesAreCutAndAligned) {
    const struct {
        const char* descrizione;
        const char* totale;
        const char* riga;
    } casi[] = {
        {"TABACCHI", "19,75", "TABACCHI               19,75"},
        {"VALORI BOLLATI E MARCHE", "1.234,50", "VALORI BOLLATI E MA 1.234,50"},
        {"SENZA REPARTO", "123.456,78", "SENZA REPARTO      23.456,78"},
        {"", "0,00", "                        0,00"},
    };
    for (const auto& c : casi) {
        const QString riga = ChiusuraCassa::rigaReparto(QString::fromUtf8(c.descrizione), QString::fromUtf8(c.totale));
        EXPECT_EQ(riga, QString::fromUtf8(c.riga));
        EXPECT_EQ(riga.size(), 28);
    }
}

// Department 1 adds up to 12.50 + 7.00 + 0.25 + 0.10 + 0.20 = 20.05. The 50 of another row type,
// the 1000 at the end of the period and the 500 of the other store must stay out.
TEST_P(ChiusuraCassaTest, MonopolyTotalsOfThisStoreThenZThenTheNumbersAreRecorded) {
    gMonopoli = true;
    reparto(1, QStringLiteral("TABACCHI"));
    reparto(2, QStringLiteral("VALORI BOLLATI E MARCHE DA BOLLO"));
    riga(kNegozio, 1, QStringLiteral("2026-03-09 07:00:00"), QStringLiteral("M"), 12.5, 1); // at the start: in
    // Every kind of document counts: an invoice and a suspended sale.
    riga(kNegozio, 2, QStringLiteral("2026-03-09 18:30:00"), QStringLiteral("M"), 7.0, 1, QStringLiteral("F"));
    riga(kNegozio, 10, QStringLiteral("2026-03-09 18:40:00"), QStringLiteral("M"), 0.25, 1, QStringLiteral("V"));
    riga(kNegozio, 3, QStringLiteral("2026-03-09 19:00:00"), QStringLiteral("M"), 123456.78, 2);
    // Without a department the amount goes on a line of its own, SENZA REPARTO, after the named
    // ones.
    riga(kNegozio, 4, QStringLiteral("2026-03-09 19:10:00"), QStringLiteral("M"), 3, QVariant());
    riga(kNegozio, 5, QStringLiteral("2026-03-09 19:20:00"), QStringLiteral("A"), 50, 1);    // not monopoly
    riga(kNegozio, 6, QStringLiteral("2026-03-10 07:00:00"), QStringLiteral("M"), 1000, 1);  // at the end: out
    riga(QStringLiteral("NEG2"), 7, QStringLiteral("2026-03-09 12:00:00"), QStringLiteral("M"), 500, 1);
    // A tenth of a cent in binary fractions on the embedded engine.
    riga(kNegozio, 8, QStringLiteral("2026-03-09 20:00:00"), QStringLiteral("M"), 0.1, 1);
    riga(kNegozio, 9, QStringLiteral("2026-03-09 20:00:01"), QStringLiteral("M"), 0.2, 1);
    FakeDriver& d = driver();
    conferma();
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);

    EXPECT_EQ(chiudi(), Esito::Registrata);

    const auto testo = [](const QString& t) { return QStringLiteral("InviaTesto(%1)").arg(t); };
    // The order matters as much as the content: the non-fiscal document is opened, written and
    // closed before the Z is asked for.
    EXPECT_EQ(ricevute(d), (QStringList{QStringLiteral("InviaAperturaScontrinoNF(0)"), testo(kRegola),
                                        testo(kTitolo), testo(kRegola),
                                        testo(QStringLiteral("TABACCHI               20,05")),
                                        testo(QStringLiteral("VALORI BOLLATI E MA23.456,78")),
                                        testo(QStringLiteral("SENZA REPARTO           3,00")), testo(kRegola),
                                        QStringLiteral("InviaChiusuraScontrinoNF(0)"),
                                        QStringLiteral("InviaChiusuraFiscale()")}));
    EXPECT_EQ(stato(), registrata);
    EXPECT_EQ(locks(), 0);
    EXPECT_TRUE(finestra.isEnabled());
}

// Each row is a whole closure with its own settings and answers. A conferma of -1 means that the
// question must not appear, and a rispostaZ other than 0 is a refusal by the register.
TEST_P(ChiusuraCassaTest, OutcomesOfTheRegisterClosure) {
    struct Caso {
        const char* nome;
        int modo;
        bool monopoli;
        const char* nonChiudere;
        const char* reportIva;
        int conferma;
        int32_t rispostaZ;
        QStringList chiamate;
        QStringList messaggi; // after the confirmation
        Esito esito;
        bool registrata;
    };
    // With the monopoly report on and nothing sold, the document is still printed: title between
    // two rules, then the closing rule with no department line before it.
    const QStringList vuoto{kRegola, kTitolo, kRegola, kRegola};
    QStringList documentoVuoto{QStringLiteral("InviaAperturaScontrinoNF(0)")};
    for (const QString& r : vuoto)
        documentoVuoto << QStringLiteral("InviaTesto(%1)").arg(r);
    documentoVuoto << QStringLiteral("InviaChiusuraScontrinoNF(0)");
    const QString z = QStringLiteral("InviaChiusuraFiscale()");
    const QString fatto = QStringLiteral("Chiusura fiscale effettuata");
    // Two rows need care. With NONCHIUDERERDC the monopoly document goes out, but there is no
    // question, no Z and nothing recorded. Without a register nothing is sent, the operator is
    // told to close by hand, and the numbers are recorded all the same.
    const Caso casi[] = {
        {"plain Z", 1, false, "0", "0", mb::Yes, 0, {z}, {fatto}, Esito::Registrata, true},
        {"VAT journal first", 1, false, "0", "1", mb::Yes, 0, {QStringLiteral("InviaGiornaleIVA()"), z}, {fatto},
         Esito::Registrata, true},
        {"no monopoly rows", 1, true, "0", "0", mb::Yes, 0, documentoVuoto + QStringList{z}, {fatto},
         Esito::Registrata, true},
        {"confirmation refused", 1, false, "0", "0", mb::No, 0, {}, {}, Esito::ChiusuraNonEseguita, false},
        {"Z refused", 1, false, "0", "0", mb::Yes, 1, {z}, {QStringLiteral("errore nella chiusura di cassa")},
         Esito::ChiusuraNonEseguita, false},
        {"NONCHIUDERERDC", 1, true, "1", "0", -1, 0, documentoVuoto, {fatto}, Esito::Saltata, false},
        {"no register", 0, false, "0", "0", mb::Yes, 0, {},
         {QStringLiteral("effettuare la chiusura manuale del registratore di cassa"), fatto}, Esito::Registrata,
         true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The rows share one database, so both values are put back each time. A counter left at 0
        // by the row before would also bring up the question about a day without receipts.
        exec(QStringLiteral("UPDATE NEGOZI SET N_CHIUSURA=5 WHERE CODPV=?"), {kNegozio});
        exec(QStringLiteral("UPDATE NUMERATORI SET NUMSCO1=42"));
        gMonopoli = c.monopoli;
        ini(QStringLiteral("CONFIG"), QStringLiteral("NONCHIUDERERDC"), QString::fromUtf8(c.nonChiudere));
        write(cfg::ReportIVA::CONFIG, QString::fromUtf8(c.reportIva));
        FakeDriver::Config config;
        config.risposte[QStringLiteral("InviaChiusuraFiscale")] = c.rispostaZ;
        FakeDriver& d = driver(config);
        // Has to come after driver(), which sets mode 1 itself.
        modo(c.modo);
        // A script for each row, so the boxes expected by one row do not run into those of the
        // next.
        ScriptedMessages script;
        if (c.conferma >= 0) script.expect(QStringLiteral("confermi chiusura fiscale per la cassa n. 1 ?"), c.conferma);
        for (const QString& m : c.messaggi)
            script.expect(m, mb::OK);

        EXPECT_EQ(chiudi(), c.esito);
        EXPECT_EQ(ricevute(d), c.chiamate);
        EXPECT_EQ(stato(), c.registrata ? registrata : invariata);
        EXPECT_EQ(locks(), 0);
    }
}

// A register that cannot tell its day: this till's receipt counter, back
// to 0 at every closure, says no receipt was issued since. The Z is asked
// first, nothing sent on No; made, it is the one after the number recorded.
// Without a register there is nothing to ask.
TEST_P(ChiusuraCassaTest, ADayWithoutReceiptsIsAskedFirst) {
    const QString domanda = QStringLiteral("Nessuno scontrino è stato emesso dall'ultima chiusura fiscale");
    // The stored number now equals gNumeroChiusura, 17. Writing 17 again would look like no
    // change, so the closure made below must show 18.
    exec(QStringLiteral("UPDATE NEGOZI SET N_CHIUSURA=17 WHERE CODPV=?"), {kNegozio});
    exec(QStringLiteral("UPDATE NUMERATORI SET NUMSCO1=0"));
    FakeDriver& d = driver();
    msgs.expect(domanda, mb::No);
    EXPECT_EQ(chiudi(), Esito::ChiusuraNonEseguita);
    EXPECT_EQ(ricevute(d), QStringList{});
    EXPECT_EQ(stato(), QStringLiteral("NEG1|17 NEG2|9 NUMSCO 0/7"));
    EXPECT_EQ(locks(), 0);

    // The same day is tried again with Yes: the question about the receipts comes first, the usual
    // confirmation second.
    msgs.expect(domanda, mb::Yes);
    conferma();
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
    EXPECT_EQ(chiudi(), Esito::Registrata);
    EXPECT_EQ(ricevute(d), QStringList{QStringLiteral("InviaChiusuraFiscale()")});
    EXPECT_EQ(stato(), QStringLiteral("NEG1|18 NEG2|9 NUMSCO 0/7"));

    // The counter is 0 again after the closure just made, yet in this mode the question about
    // receipts is not expected.
    modo(0);
    conferma();
    msgs.expect(QStringLiteral("effettuare la chiusura manuale"), mb::OK);
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
    EXPECT_EQ(chiudi(), Esito::Registrata);
}

// The connection check answers 1 throughout. Yes to the first question starts another round of
// waiting, No to the second ends the closure.
TEST_P(ChiusuraCassaTest, RegisterThatStaysUnavailableAsksAndStopsOnNo) {
    gMonopoli = true;
    FakeDriver::Config config;
    config.risposte[QStringLiteral("VerificaRegistratoreConnesso")] = 1;
    FakeDriver& d = driver(config);
    const QString domanda = QStringLiteral("la connessione con il registratore di cassa non funziona");
    msgs.expect(domanda, mb::Yes).expect(domanda, mb::No);

    EXPECT_EQ(chiudi(), Esito::RegistratoreAssente);
    // Nothing went out, not even the opening of the monopoly document, although that report is on.
    EXPECT_EQ(ricevute(d), QStringList());
    EXPECT_EQ(msgs.shown().size(), 2);
    // The mask keeps the three lowest bits, which hold the set of buttons, so an icon or other
    // flag above them does not disturb the comparison.
    EXPECT_EQ(msgs.shown().first().buttons & 7, mb::YesNo);
    EXPECT_EQ(stato(), invariata);
    EXPECT_EQ(locks(), 0);
}

// By the time the database fails the register has already made its Z, which cannot be taken back.
// So the result differs from a closure not made, and the operator is told the number, 17, that was
// not recorded.
TEST_P(ChiusuraCassaTest, FailedBookkeepingIsToldAndLoggedNeverReportedDone) {
    // A till numbered beyond the receipt counters: the second update fails.
    gNumeroRDC = 21;
    FakeDriver& d = driver();
    msgs.expect(QStringLiteral("confermi chiusura fiscale per la cassa n. 21 ?"), mb::Yes);
    msgs.expect(QStringLiteral("Il registratore ha effettuato la chiusura fiscale, ma il numero di chiusura 17"),
                mb::OK);

    EXPECT_EQ(chiudi(), Esito::NonRegistrata);
    EXPECT_EQ(ricevute(d), QStringList{QStringLiteral("InviaChiusuraFiscale()")});
    EXPECT_FALSE(msgs.texts().join(QLatin1Char('\n')).contains(QStringLiteral("Chiusura fiscale effettuata")));
    // One transaction: the closure number is not half-recorded either.
    EXPECT_EQ(stato(), invariata);
    EXPECT_EQ(locks(), 0);
    // The log keeps a trace of the missing record after the box has been dismissed.
    QFile log(gDataPath + QStringLiteral("ChiusureFiscali.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("non sono stati registrati"));
}

// The backup comes before the confirmation, so a No to going on without it stops everything before
// the register is asked for a Z. On SQLite one refused and one good closure follow each other on
// the same data.
TEST_P(ChiusuraCassaTest, BackupOnTheClosure) {
    write(cfg::Config::BackupSuChiusure, QStringLiteral("1"));
    QTemporaryDir copie;
    driver();
    if (isSqlite()) {
        // A folder that does not exist inside an existing temporary one, so the path is wrong on
        // every machine.
        write(cfg::Config::PercorsoBackup, copie.path() + QStringLiteral("/mancante/"));
        msgs.expect(QStringLiteral("Percorso del backup non trovato"), mb::OK);
        msgs.expect(QStringLiteral("Backup non effettuato. Proseguo ugualmente?"), mb::No);
        EXPECT_EQ(chiudi(), Esito::BackupRifiutato);
        EXPECT_EQ(stato(), invariata); // the connection is open again
        EXPECT_EQ(locks(), 0);

        write(cfg::Config::PercorsoBackup, copie.path());
        msgs.expect(QStringLiteral("Backup effettuato su"), mb::OK);
        conferma();
        msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
        EXPECT_EQ(chiudi(), Esito::Registrata);
        EXPECT_EQ(QDir(copie.path()).entryList({QStringLiteral("BackupBanconova*")}, QDir::Files).size(), 1);
    } else {
        // The server's data is no file to copy: the question follows.
        write(cfg::Config::PercorsoBackup, copie.path());
        msgs.expect(QStringLiteral("Backup non disponibile"), mb::OK);
        msgs.expect(QStringLiteral("Backup non effettuato. Proseguo ugualmente?"), mb::Yes);
        conferma();
        msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);
        EXPECT_EQ(chiudi(), Esito::Registrata);
    }
    EXPECT_EQ(stato(), registrata);
    EXPECT_EQ(locks(), 0);
}

TEST_P(ChiusuraCassaTest, TheWindowIsDisabledAndASecondClickDoesNothing) {
    FakeDriver& d = driver();
    // Both variables start with the opposite of what is expected, so the checks below also fail if
    // the box never ran its callback.
    bool abilitata = true;
    Esito seconda = Esito::Registrata;
    // The confirmation box runs events: a second click arrives meanwhile.
    msgs.expect(QStringLiteral("confermi chiusura fiscale per la cassa n. 1 ?"), mb::Yes, [&] {
        abilitata = finestra.isEnabled();
        // A different object on the same window, as a second click would create: that a closure is
        // in progress must therefore be known outside the object running it.
        ChiusuraCassa altra(conn(), &finestra);
        seconda = altra.esegui(dal(), al());
    });
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);

    EXPECT_EQ(chiudi(), Esito::Registrata);
    EXPECT_FALSE(abilitata);
    EXPECT_EQ(seconda, Esito::GiaInCorso);
    EXPECT_EQ(ricevute(d), QStringList{QStringLiteral("InviaChiusuraFiscale()")});
    EXPECT_TRUE(finestra.isEnabled());
    EXPECT_EQ(stato(), registrata);
}

TEST_P(ChiusuraCassaTest, ASecondWorkstationWaitsForTheLocksThenCloses) {
    // A connection of its own plays the other workstation, so its lock is written and removed
    // independently of the closure's connection.
    auto altro = tdb().connect();
    altro->execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', 'MOVIMENTI_RIGHE')"));
    bool attesa = false;
    // Fires only if the closure runs the event loop while it waits. At 400 ms it notes whether the
    // waiting window is up, then removes the lock that holds the closure back. It captures locals
    // by reference, so it has to fire before the test ends.
    QTimer::singleShot(400, [&] {
        attesa = frmLocked::attivo() != nullptr;
        altro->execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER='PC2'"));
    });
    FakeDriver& d = driver();
    conferma();
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);

    EXPECT_EQ(chiudi(), Esito::Registrata);
    EXPECT_TRUE(attesa);
    EXPECT_EQ(ricevute(d), QStringList{QStringLiteral("InviaChiusuraFiscale()")});
    EXPECT_EQ(stato(), registrata);
    EXPECT_EQ(locks(), 0);
}

TEST_P(ChiusuraCassaTest, ThroughExchangeFilesWithTheRegisterProgram) {
    modo(2);
    gMonopoli = true;
    reparto(1, QStringLiteral("TABACCHI"));
    riga(kNegozio, 1, QStringLiteral("2026-03-09 09:00:00"), QStringLiteral("M"), 20.05, 1);
    // A document the register program has not taken yet: the operator is
    // asked, and the program starts taking files before the answer.
    {
        // The inner block destroys the QFile, which writes and closes it, before the closure looks
        // at the folder.
        QFile pendente(gDataPath + QStringLiteral("SCONTR1.TXT"));
        ASSERT_TRUE(pendente.open(QIODevice::WriteOnly));
        pendente.write("X\r\n");
    }
    tempiScambio().pausaApertura = 200;
    QTemporaryDir archivio;
    QProcess programma;
    // The register program starts inside the box and Yes is given once the old file is gone, so
    // the closure then finds the way free for its own document.
    msgs.expect(QStringLiteral("presente uno scontrino ancora non emesso"), mb::Yes, [&] {
        // Three documents and the program ends: the one already waiting, the monopoly document and
        // the Z.
        programma.start(QStringLiteral(BN_REGISTER_SIM),
                        {QStringLiteral("--data"), gDataPath, QStringLiteral("--archive"), archivio.path(),
                         QStringLiteral("--documents"), QStringLiteral("3")});
        ASSERT_TRUE(programma.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(gDataPath + QStringLiteral("SCONTR1.TXT")); },
                                    10000));
    });
    conferma();
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);

    EXPECT_EQ(chiudi(), Esito::Registrata);
    ASSERT_TRUE(waitForEnd(programma, 20000));
    // Returns the k-th file the program took, or an empty array if there is none, so a missing
    // document shows up as a failed comparison.
    const auto preso = [&](int k) {
        QFile f(archivio.path() + QStringLiteral("/SCONTR1-%1.TXT").arg(k));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray regola = "D,\"" + QByteArray(28, '-') + "\"\r\n";
    // "N,-1" opens the non-fiscal document, each D line carries one text in quotes and "-" closes
    // it. The Z is a separate file with a lone C.
    EXPECT_EQ(preso(2), "N,-1\r\n" + regola + "D,\"---- GESTIONE MONOPOLIO ----\"\r\n" + regola +
                            "D,\"TABACCHI               20,05\"\r\n" + regola + "-\r\n");
    EXPECT_EQ(preso(3), QByteArray("C\r\n"));
    EXPECT_EQ(stato(), registrata);
    EXPECT_EQ(locks(), 0);
}

TEST_P(ChiusuraCassaTest, OnTheSimulatedRegister) {
    modo(1);
    // Expected before the model is chosen, because selecting the simulated register is what brings
    // up this box.
    msgs.expect(QStringLiteral("modalità RT"), mb::OK);
    reg().setModelloRegistratore(0);
    auto* demo = dynamic_cast<DEMO*>(reg().driver());
    ASSERT_NE(demo, nullptr);
    // Drops what the driver received while being set up, so the list below starts with the
    // closure.
    demo->AzzeraRicevute();
    gMonopoli = true;
    reparto(1, QStringLiteral("TABACCHI"));
    // Formatted as 12.345.678,90; the last nine characters, 45.678,90, are what the line shows.
    riga(kNegozio, 1, QStringLiteral("2026-03-09 09:00:00"), QStringLiteral("M"), 12345678.9, 1); // wider than 9
    // Its day: three receipts of closure 17, the Z booked under that number.
    write(cfg::DEMO::NUMEROCHIUSURA, QStringLiteral("17"));
    write(cfg::DEMO::key(QStringLiteral("NUMEROSCONTRINO")), QStringLiteral("3"));
    // The global says 5 and the simulated register 17. The 17 in the final state shows that the
    // register's own number is the one recorded.
    gNumeroChiusura = 5;
    conferma();
    msgs.expect(QStringLiteral("Chiusura fiscale effettuata"), mb::OK);

    EXPECT_EQ(chiudi(), Esito::Registrata);
    QStringList ricevute;
    for (const QString& r : demo->RicevuteTesto())
        if (!r.startsWith(QStringLiteral("VerificaRegistratoreConnesso"))) ricevute << r;
    const auto testo = [](const QString& t) { return QStringLiteral("InviaTesto(%1)").arg(t); };
    EXPECT_EQ(ricevute, (QStringList{QStringLiteral("InviaAperturaScontrinoNF(0)"), testo(kRegola), testo(kTitolo),
                                     testo(kRegola), testo(QStringLiteral("TABACCHI           45.678,90")),
                                     testo(kRegola), QStringLiteral("InviaChiusuraScontrinoNF(0)"),
                                     QStringLiteral("InviaChiusuraFiscale()")}));
    EXPECT_EQ(stato(), registrata);
    EXPECT_EQ(locks(), 0);
}

// Runs each TEST_P above once on each database engine; without it they would have no parameter and
// would not run. The plain TEST on the line layout needs no database and runs once.
BN_ON_BOTH_ENGINES(ChiusuraCassaTest);

} // namespace
} // namespace bn::test
