/*
 * Drives the hand-over of receipts to a cash register program through files in a data folder, and
 * the answer that comes back the same way. Tests open a document, send numbered records and close
 * it, then compare the bytes of SCONTR1.TXT with golden files or literals. Others run a separate
 * process on the same folder and let CheckRDCSync turn its answer files into closure, receipt and
 * serial number. The open document and the last answer live in globals, and the fixture counts
 * busy window changes and scripts message box replies, so the order of steps inside a test
 * matters.
 */
#include "register/ExchangeRecords.h"
#include "register/ExchangeResults.h"
#include "register/ReceiptDispatcher.h"
#include "tests/register/RegisterFixture.h"

#include <QProcess>
#include <QTimer>

namespace bn::test {
namespace {

// A golden file that cannot be opened yields a marker text, not an empty array, so the comparison
// fails with a readable reason even where the output under test is empty too.
QByteArray golden(const QString& name) {
    QFile f(QStringLiteral(BN_REGISTER_GOLDEN "/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing golden file>");
}

// The separate register program, started as a process of its own.
class RegisterProgram {
public:
    explicit RegisterProgram(const QStringList& args) {
        m_process.start(QStringLiteral(BN_REGISTER_SIM), args);
        m_started = m_process.waitForStarted(10000);
    }
    // A test that stops early, or whose program stays silent, can leave the process running. It is
    // killed and waited for here, before the fixture's archive folder is removed.
    ~RegisterProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() const { return m_started; }
    // Waits for the program to end by itself (after its documents).
    bool ended() {
        // The state is checked first because waitForFinished also returns false for a process that
        // has already ended. A program that runs on past 20 seconds counts as failed, as does a
        // crash or a non-zero exit code.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(20000)) return false;
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    bool m_started = false;
};

class DispatcherExchangeTest : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        modo(2);
        ASSERT_TRUE(m_archive.isValid());
    }
    QString scontr() const { return dataFolder() + QStringLiteral("SCONTR1.TXT"); }
    QStringList programArgs(const QStringList& more) const {
        return QStringList{QStringLiteral("--data"), dataFolder(), QStringLiteral("--archive"),
                           m_archive.path()} +
               more;
    }
    QByteArray taken(int k = 1) const {
        return readBytes(m_archive.path() + QStringLiteral("/SCONTR1-%1.TXT").arg(k));
    }

    // The sale of the golden file scontrino_vendita.txt.
    void sendSale() {
        // Record 1 starts the document and record 0 ends it, which hands the file over with no
        // call to ChiudiScontrino. The comma in "PANE, FRESCO" matters: row fields are unquoted
        // and separated by commas, so the text must not add a field.
        const std::vector<Record> sale = {
            {1},
            {11, 0, 0, 0, {}, QStringLiteral("RSSMRA80A01H501U")},
            {7, 0, 0, 0, {}, QStringLiteral("Grazie per l'acquisto")},
            {4, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("PANE, FRESCO")},
            {15, 2, 1.5, 10, QStringLiteral("R3"), QStringLiteral("OMAGGIO RIGA PRECEDENTE")},
            {4, 0.5f, 1.8, 0, QStringLiteral("R1"), QStringLiteral("MELE")},
            {8, 0, 0, -1.5f},
            {18, 0, 0.3},
            {5, 0, 10, 0, QStringLiteral("CONTANTE")},
            {5, 0, 2.5, 0, QStringLiteral("T4")},
            {0},
        };
        // ASSERT_TRUE leaves only this helper, not the test that called it. The test goes on to
        // CheckRDCSync, and the failure names the code of the refused record.
        for (const Record& r : sale)
            ASSERT_TRUE(invia(r)) << r.codice;
    }

    QTemporaryDir m_archive;
};

TEST_F(DispatcherExchangeTest, EveryOperationCodeWritesItsRecord) {
    const std::vector<Record> records = {
        {0},
        {1, 0, 0, 0, {}, QStringLiteral("LOTT1234")},
        {2},
        {3},
        {4, 0.5f, 1.8, 10, QStringLiteral("R2"), QStringLiteral("MELE, GIALLE")},
        {5, 0, 12.5, 0, QStringLiteral("CONTANTE")},
        {6},
        {7, 0, 0, 0, {}, QStringLiteral("Grazie, \"amici\"")},
        {8, 0, 0, 1.5f},
        {9},
        {10, 0, 0, 0, {}, QStringLiteral("BAR SPORT")},
        {11, 0, 0, 0, {}, QStringLiteral(" RSSMRA80A01H501U ")},
        {12, 0, 0, 0, {}, QStringLiteral("0012345678905")},
        {13, 7, 12, 0, {}, QStringLiteral("2021-03-05")},
        {14, 7, 12, 0, {}, QStringLiteral("05/03/2021")},
        {15, 1, 2, 0, QStringLiteral("R1"), QStringLiteral("OMAGGIO RIGA PRECEDENTE")},
        {16, 0, 5.5},
        {17, 0, 5.5},
        {18, 0, 0.5},
        // The exchange file's row knows percentages only: 1,29 off 3 x 1,29.
        {kRigaConSconto, 3, 1.29, -1.29f, QStringLiteral("R1"), QStringLiteral("PASTA")},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.codice);
        int16_t n = 1;
        ASSERT_TRUE(ApriScontrino(n));
        ASSERT_TRUE(invia(r));
        // Record 0 closes the document by itself. The other codes leave it open, and nothing would
        // appear under the final name without ChiudiScontrino.
        if (r.codice != 0) {
            ASSERT_TRUE(ChiudiScontrino(n));
        }
        EXPECT_EQ(readBytes(scontr()),
                  golden(QStringLiteral("codice_%1.txt").arg(r.codice, 2, 10, QLatin1Char('0'))));
        // Must go before the next round, because ApriScontrino refuses to open while an earlier
        // document is still waiting in the folder.
        QFile::remove(scontr());
    }
}

TEST_F(DispatcherExchangeTest, DocumentsWithoutAnEndRecordAndNonFiscalPrints) {
    int16_t n = 1;
    ASSERT_TRUE(ApriScontrino(n));
    invia({9});
    invia({10, 0, 0, 0, {}, QStringLiteral("BAR SPORT")});
    invia({10, 0, 0, 0, {}, QStringLiteral("VIA ROMA 1")});
    ASSERT_TRUE(ChiudiScontrino(n));
    EXPECT_EQ(readBytes(scontr()), golden(QStringLiteral("intestazione.txt")));
    QFile::remove(scontr());

    invia({13, 7, 12, 0, {}, QStringLiteral("2021-03-05")}); // opens the hand-over itself
    ASSERT_TRUE(ChiudiScontrino(n));
    EXPECT_EQ(readBytes(scontr()), golden(QStringLiteral("annullo.txt")));
    QFile::remove(scontr());

    invia({1, -1});
    invia({7, 0, 0, 0, {}, QStringLiteral("BUONO DI RESO")});
    // The è lies outside ASCII, so buono_reso.txt also fixes the encoding in which texts are
    // written.
    invia({7, 0, 0, 0, {}, QString::fromUtf8("valido 30 giorni: è personale")});
    invia({12, 0, 0, 0, {}, QStringLiteral("0000000012345")});
    invia({0});
    EXPECT_EQ(readBytes(scontr()), golden(QStringLiteral("buono_reso.txt")));
}

TEST_F(DispatcherExchangeTest, TextsCannotAddRecords) {
    invia({1});
    // A line break inside a text would start a new record, and a line holding just "-" ends the
    // document. Here both breaks become spaces and the text stays within one D record.
    invia({7, 0, 0, 0, {}, QStringLiteral("prima\nX\n-")});
    // This field has no quotes, so commas turn into spaces along with the line break: what follows
    // PANE cannot pass for a T record. In the next record the text is cut at the break instead,
    // leaving P,RSS; the single "-" line expected below comes from record 0.
    invia({4, 1, 1, 0, QStringLiteral("R1"), QStringLiteral("PANE\nT,99,CONTANTE")});
    invia({11, 0, 0, 0, {}, QStringLiteral("RSS\r\n-")});
    invia({0});
    EXPECT_EQ(readBytes(scontr()),
              QByteArray("N,0\r\nD,\"prima X -\"\r\nR,1,1,PANE T 99 CONTANTE,R1\r\nP,RSS\r\n-\r\n"));
}

// The quoted fields have no escape: the register program takes the text up
// to the next double quote, so one inside the text becomes an apostrophe.
TEST(QuotedFieldTest, ADoubleQuoteInsideBecomesAnApostrophe) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"Grazie, \"amici\"", "\"Grazie, 'amici'\""},
        {"\"", "\"'\""},
        {"\"\"", "\"''\""},
        {"12\" pollici", "\"12' pollici\""},
        {"l'ultimo", "\"l'ultimo\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QByteArray field(c.field);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(recordScontrino(7, 0, {}, 0, {}, text), "D," + field + "\r\n");
        EXPECT_EQ(recordDisplay(text, text), "\xa7,3," + field + "," + field + "\r\n");
    }
}

TEST_F(DispatcherExchangeTest, ABarcodeThatIsNotANumberCannotBeWritten) {
    invia({1, -1});
    // A text that is no number raises an exception, unlike a refused open, which gives false. The
    // document begun by record 1 is still open at that point.
    EXPECT_THROW(invia({12, 0, 0, 0, {}, QStringLiteral("12A45")}), RuntimeError);
    AbbandonaScontrino(); // the caller drops the unfinished document
    EXPECT_FALSE(QFile::exists(scontr()));
    // Looks at the whole folder, since unfinished text could also be left behind under a working
    // name other than SCONTR1.TXT.
    EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(DispatcherExchangeTest, TheFileAppearsOnlyWhenComplete) {
    int16_t n = 1;
    ASSERT_TRUE(ApriScontrino(n));
    invia({1});
    invia({4, 1, 2, 0, QStringLiteral("R1"), QStringLiteral("PANE")});
    // The register program may look into the folder at any moment, so a half-written document must
    // not be visible under the name it reads.
    EXPECT_FALSE(QFile::exists(scontr()));
    EXPECT_EQ(gFileScontrino, 1);
    ASSERT_TRUE(ChiudiScontrino(n));
    EXPECT_TRUE(QFile::exists(scontr()));
    EXPECT_EQ(gFileScontrino, 0);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files), QStringList{QStringLiteral("SCONTR1.TXT")});
}

TEST_F(DispatcherExchangeTest, PendingFileIsCheckedFiveTimesThenRefused) {
    writeBytes(dataFolder() + QStringLiteral("scontr1.txt"), "N,0\r\n"); // found without regard to case
    int16_t n = 1;
    EXPECT_FALSE(ApriScontrino(n));
    EXPECT_EQ(mostrato, 1); // this call showed the busy window, and hid it
    EXPECT_EQ(nascosto, 1);
    // invia opens a document by itself when none is open, so it meets the same pending file and is
    // refused as well.
    EXPECT_FALSE(invia({1}));

    host->impostaOccupato(true); // already shown by the caller: left as it is
    mostrato = nascosto = 0;
    EXPECT_FALSE(ApriScontrino(n));
    EXPECT_EQ(mostrato, 0);
    EXPECT_EQ(nascosto, 0);
    EXPECT_EQ(readBytes(dataFolder() + QStringLiteral("scontr1.txt")), QByteArray("N,0\r\n"));
}

TEST_F(DispatcherExchangeTest, SecondOpenWhileOpenGivesTrueAndHidesTheBusyWindow) {
    int16_t n = 1;
    ASSERT_TRUE(ApriScontrino(n));
    // The first open may already have hidden the window, so the count starts again to catch the
    // second call alone.
    nascosto = 0;
    EXPECT_TRUE(ApriScontrino(n));
    EXPECT_EQ(nascosto, 1);
}

TEST_F(DispatcherExchangeTest, NoRegisterNumberIsRefusedWithoutTouchingTheDataFolder) {
    msgs.expect(QStringLiteral("non è stato scelto nessun numero di registratore di cassa"), mb::OK);
    int16_t n = -1;
    EXPECT_FALSE(ApriScontrino(n));
    EXPECT_EQ(msgs.shown().last().title, QStringLiteral("Registratori di cassa"));
    EXPECT_EQ(msgs.shown().last().kind, BoxKind::Library);
    EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(DispatcherExchangeTest, UnwritableDataFolderAsksAbortRetryIgnoreAndIgnoreHandsNothingOver) {
    gDataPath = dataFolder() + QStringLiteral("manca/");
    // Retry makes a second attempt, which fails in the same way and asks again; Ignore then ends
    // the call with false. The expected texts are fragments: the message itself begins with
    // "errore ", as checked below.
    msgs.expect(QStringLiteral(", modulo apertura scontrino"), mb::Retry)
        .expect(QStringLiteral(", modulo apertura scontrino"), mb::Ignore);
    int16_t n = 1;
    EXPECT_FALSE(ApriScontrino(n));
    EXPECT_EQ(gFileScontrino, 0);
    EXPECT_TRUE(msgs.shown().first().text.startsWith(QStringLiteral("errore ")));
}

TEST_F(DispatcherExchangeTest, AnswerLeftFromAnEarlierDocumentIsNotTakenForThisOne) {
    // Stands for closure 5 and receipt 99 of an earlier sale. If it survived the start of a new
    // document, CheckRDCSync could give the new sale receipt number 99.
    writeBytes(dataFolder() + QStringLiteral("lastsco1.txt"), "00050099\r\n");
    writeBytes(dataFolder() + QStringLiteral("RESULT1.res"), "R\r\nESITO: 0\r\n");
    int16_t n = 1;
    ASSERT_TRUE(ApriScontrino(n)); // a display update or a drawer command leaves them alone
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("lastsco1.txt")));
    ASSERT_TRUE(invia({1})); // a document starts
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("lastsco1.txt")));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("RESULT1.res")));
}

// --- the answer of the register program ---

TEST_F(DispatcherExchangeTest, SaleAnsweredByTheProgram) {
    RegisterProgram program(
        programArgs({QStringLiteral("--closure"), QStringLiteral("12"), QStringLiteral("--receipt"),
                     QStringLiteral("34"), QStringLiteral("--serial"), QStringLiteral("99MEX012345")}));
    ASSERT_TRUE(program.started());
    sendSale();
    EXPECT_TRUE(CheckRDCSync());
    EXPECT_EQ(gNumeroChiusura, 12);
    EXPECT_EQ(gNumeroUltimoScontrino, 34);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("99MEX012345"));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("lastsco1.txt")));
    // The program has to end first, because the archived copy is compared next and must be
    // complete by then.
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(taken(), golden(QStringLiteral("scontrino_vendita.txt")));
}

TEST_F(DispatcherExchangeTest, SynchronisedSaleAnsweredByTheProgram) {
    tavoro(QStringLiteral("RDCSYNC"), QStringLiteral("1"));
    RegisterProgram program(
        programArgs({QStringLiteral("--result"), QStringLiteral("--receipt"), QStringLiteral("7")}));
    ASSERT_TRUE(program.started());
    sendSale();
    EXPECT_TRUE(CheckRDCSync());
    EXPECT_EQ(gNumeroChiusura, 1);
    EXPECT_EQ(gNumeroUltimoScontrino, 7);
    EXPECT_EQ(gMatricolaRDC, QString()); // "--": no serial number
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("RESULT1.res")));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("lastsco1.txt")));
    // Compares the two counters without fixing their value: however often the wait shows the busy
    // window, each showing has to be undone.
    EXPECT_EQ(mostrato, nascosto);
    ASSERT_TRUE(program.ended());
}

TEST_F(DispatcherExchangeTest, ErrorOfTheProgramIsShownAndTheSaleGetsNoReceiptNumber) {
    tavoro(QStringLiteral("RDCSYNC"), QStringLiteral("1"));
    RegisterProgram program(
        programArgs({QStringLiteral("--answer"), QStringLiteral("error"), QStringLiteral("--result"),
                     QStringLiteral("--receipt"), QStringLiteral("8")}));
    ASSERT_TRUE(program.started());
    msgs.expect(QStringLiteral("Carta esaurita"), mb::OK);
    sendSale();
    EXPECT_FALSE(CheckRDCSync());
    EXPECT_EQ(gNumeroUltimoScontrino, 0); // the last-receipt file names the previous receipt
    EXPECT_EQ(gMatricolaRDC, QString());
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("lastsco1.txt")));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("RESULT1.res")));
    ASSERT_TRUE(program.ended());
}

TEST_F(DispatcherExchangeTest, SilenceIsNotAPrintedReceipt) {
    tempiScambio().attesaRisultato = 300;
    RegisterProgram program(programArgs({QStringLiteral("--answer"), QStringLiteral("silent")}));
    ASSERT_TRUE(program.started());
    // A value other than 0 makes it visible that silence leaves the closure number alone, while
    // the receipt number must read 0.
    gNumeroChiusura = 5;
    sendSale();
    EXPECT_FALSE(CheckRDCSync());
    EXPECT_EQ(gNumeroUltimoScontrino, 0);
    EXPECT_EQ(gNumeroChiusura, 5);
}

TEST_F(DispatcherExchangeTest, SynchronisedSilenceAsksAndCancelGivesUp) {
    tavoro(QStringLiteral("RDCSYNC"), QStringLiteral("1"));
    tempiScambio().attesaRisultato = 300;
    RegisterProgram program(programArgs({QStringLiteral("--answer"), QStringLiteral("silent")}));
    ASSERT_TRUE(program.started());
    // Retry starts another wait, which runs out too and asks again; Cancel then ends CheckRDCSync
    // with false.
    msgs.expect(QStringLiteral("Tillbox2 non è attivo o non risponde."), mb::Retry)
        .expect(QStringLiteral("premere 'Annulla' per interrompere"), mb::Cancel);
    sendSale();
    EXPECT_FALSE(CheckRDCSync());
    EXPECT_EQ(msgs.shown().last().title, QStringLiteral("Tavoro - Emissione scontrino"));
    EXPECT_EQ(msgs.shown().last().buttons, mb::RetryCancel);
    EXPECT_EQ(gNumeroUltimoScontrino, 0);
    EXPECT_EQ(mostrato, nascosto);
}

TEST_F(DispatcherExchangeTest, LateAnswerIsTakenAfterTheOperatorWaitsAgain) {
    tavoro(QStringLiteral("RDCSYNC"), QStringLiteral("1"));
    tempiScambio().attesaRisultato = 200;
    RegisterProgram program(
        programArgs({QStringLiteral("--result"), QStringLiteral("--delay"), QStringLiteral("1000"),
                     QStringLiteral("--receipt"), QStringLiteral("21")}));
    ASSERT_TRUE(program.started());
    int questions = 0;
    // The number of questions depends on timing, so a fixed list of replies does not fit. This
    // handler answers Retry 199 times and Cancel at the 200th question, which ends the wait even
    // if no answer arrives.
    const SystemMessageHandler previous = setSystemMessageHandler([&](const SystemMessage& m) {
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Tillbox2 non è attivo")));
        return ++questions < 200 ? mb::Retry : mb::Cancel;
    });
    sendSale();
    const bool printed = CheckRDCSync();
    // Restored before the checks, because the handler refers to the local counter and must not
    // outlive this function.
    setSystemMessageHandler(previous);
    EXPECT_TRUE(printed);
    EXPECT_GE(questions, 1);
    EXPECT_EQ(gNumeroUltimoScontrino, 21);
    ASSERT_TRUE(program.ended());
}

TEST_F(DispatcherExchangeTest, ResultFileStillBeingWrittenIsReadAgain) {
    tavoro(QStringLiteral("RDCSYNC"), QStringLiteral("1"));
    const QString res = dataFolder() + QStringLiteral("RESULT1.res");
    writeBytes(res, "RESULT\r\n");
    // The timer can fire only while events are processed, so this also requires CheckRDCSync to
    // keep handling events as it waits.
    QTimer::singleShot(100, [&] { writeBytes(res, "RESULT\r\nESITO: 0\r\n"); });
    EXPECT_TRUE(CheckRDCSync());
    EXPECT_FALSE(QFile::exists(res));

    writeBytes(res, "RESULT\r\n1234567"); // line 2 not finished yet
    // Both finished files have eight characters in their second line. "ESITO: 0" ends in 0 and
    // gives true; "12345673" ends in 3, gives false and has its third line shown as the message.
    QTimer::singleShot(100, [&] { writeBytes(res, "RESULT\r\n12345673\r\nStampante spenta\r\n"); });
    msgs.expect(QStringLiteral("Stampante spenta"), mb::OK);
    EXPECT_FALSE(CheckRDCSync());
}

TEST_F(DispatcherExchangeTest, LastReceiptFileForms) {
    // The first line holds four digits of closure and four of receipt: 00120034 gives 12 and 34.
    // The shorter 0012003 gives 0 for both, yet the serial number on the second line is still
    // read. A second line that is absent or begins with "--" means no serial number.
    const struct {
        QByteArray content;
        int receipt;
        int closure;
        const char* serial;
    } cases[] = {
        {"00120034\r\n99MEX012345\r\n", 34, 12, "99MEX012345"},
        {"00120034", 34, 12, ""},
        {"0012003\r\n99MEX\r\n", 0, 0, "99MEX"},
        {"00120034\r\n--\r\n", 34, 12, ""},
        {"00120034\r\n-- nessuna\r\n", 34, 12, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.constData());
        // None of the cases expects these values, so a global that CheckRDCSync leaves untouched
        // is noticed.
        gNumeroUltimoScontrino = -1;
        gNumeroChiusura = -1;
        gMatricolaRDC = QStringLiteral("x");
        writeBytes(dataFolder() + QStringLiteral("LASTSCO1.TXT"), c.content);
        EXPECT_TRUE(CheckRDCSync());
        EXPECT_EQ(gNumeroUltimoScontrino, c.receipt);
        EXPECT_EQ(gNumeroChiusura, c.closure);
        EXPECT_EQ(gMatricolaRDC, QString::fromLatin1(c.serial));
        EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(DispatcherExchangeTest, EmptyLastReceiptFileIsReported) {
    writeBytes(dataFolder() + QStringLiteral("lastsco1.txt"), "");
    msgs.expect(QStringLiteral("in LeggiChiusura"), mb::OK);
    EXPECT_EQ(LeggiChiusura(), 0);
    EXPECT_THROW(LeggiLastSco(), RuntimeError); // its failures reach the caller
}

TEST_F(DispatcherExchangeTest, WaitForTheProgramToTakeTheFileIsBounded) {
    int16_t n = 1;
    EXPECT_TRUE(AttendiPresaScontrino(n)); // without the marker file: no wait
    // The existence of this marker is what counts, not its content. With it in place the call
    // waits until SCONTR1.TXT has gone.
    writeBytes(dataFolder() + QStringLiteral("attendiscontrino.txt"), "");
    writeBytes(scontr(), "N,0\r\n-\r\n");
    tempiScambio().attesaRisultato = 100;
    msgs.expect(QStringLiteral("Tillbox2 non è attivo o non risponde."), mb::Cancel);
    EXPECT_FALSE(AttendiPresaScontrino(n));

    // Plays the part of the register program by removing the file. It runs inside the wait, well
    // before the raised limit, so no question is expected.
    QTimer::singleShot(50, [&] { QFile::remove(scontr()); });
    tempiScambio().attesaRisultato = 5000;
    EXPECT_TRUE(AttendiPresaScontrino(n));
}

} // namespace
} // namespace bn::test
