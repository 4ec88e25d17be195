/*
 * Tests operator login, password change, failure throttling and the creation of the first
 * administrator. Window tests press real buttons and then read three places: the window's Tag, the
 * global operator state and the OPERATORI row. The throttle tests drive LoginThrottle directly,
 * with its file in a temporary folder. The global operator state, the default hash cost and the
 * shared throttle outlive a single test, so the login fixture sets them before the body and cleans
 * up afterwards. Expected message boxes are announced before the click that raises them.
 */
#include "base/Globals.h"
#include "shell/AreaRights.h"
#include "shell/OperatorLogin.h"
#include "shell/PasswordHash.h"
#include "widgets/stMultiButton.h"
#include "shell/frmLogin.h"
#include "shell/frmPrimoAmministratore.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestClock.h"

#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace bn {
namespace {

using test::ScriptedMessages;

// The login button gives this one answer to an unknown name, a wrong password and an operator
// without a password, so it does not reveal which it was. The password change uses the text below.
const QString kWrong = "Password non valida, riprovare";
const QString kWrongPair = "Nome utente o password errati";

// Fixture with four operators covering the kinds of row a login can meet: clear text with and
// without rights, hashed, and no password at all.
class LoginTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so this one has to
        // stop by itself before it uses the connection.
        if (IsSkipped() || HasFatalFailure()) return;
        m_cost = passwordhash::defaultCost();
        // A low cost keeps the many hashes quick: 10 means 2^10 = 1024 iterations each. The old
        // value is read first because the setting is shared by the whole process.
        passwordhash::setDefaultCost(10);
        // Tests share one throttle and reuse the same names, so failures left from an earlier test
        // could lock MARIO out here.
        loginThrottle().azzera();
        gOperatore.clear();
        gOpAdmin = gOpSupervisor = gOpIntermediate = false;
        // An older version's rows keep their passwords in clear text.
        addOperator("MARIO", "SEGRETA", 1, 0, 0);
        addOperator("D'Angelo", "PWD", 0, 0, 0);
        addOperator("anna", passwordhash::hash("Fiore"), 0, 1, 0);
        // A null variant of string type, which is not the same as an empty password text.
        addOperator("NOPWD", QVariant(QMetaType::fromType<QString>()), 1, 0, 0);
    }
    void TearDown() override {
        passwordhash::setDefaultCost(m_cost);
        loginThrottle().azzera();
        gOperatore.clear();
        test::ShellDbTest::TearDown();
    }
    // The values are bound, so D'Angelo needs no escaping.
    void addOperator(const QString& user, const QVariant& password, int admin, int sup, int inter) {
        conn().execute(
            "INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_ADMIN, OP_SUPERVISOR, OP_INTERMEDIATE) "
            "VALUES (?,?,?,?,?)",
            {user, password, admin != 0, sup != 0, inter != 0});
    }
    QString stored(const QString& user) {
        // The name goes into the comparison as given, so callers use the letter case of the
        // inserted row.
        return conn().scalar("SELECT OP_PASSWORD FROM OPERATORI WHERE OP_USERNAME=?", {user}).toString();
    }
    // A shown login window with the two boxes filled.
    std::unique_ptr<frmLogin> login(const QString& user, const QString& password) {
        // Nothing is pressed yet: the caller owns the window and clicks the button it wants to
        // test.
        auto w = std::make_unique<frmLogin>();
        EXPECT_TRUE(w->connessioneAperta());
        w->show();
        w->txtUserName->setText(user);
        w->txtPassword->setText(password);
        return w;
    }

    int m_cost = 0;
};

TEST_P(LoginTest, AClearTextRowLogsInAndIsHashedOnTheWay) {
    ScriptedMessages none;
    auto w = login("mario", "segreta");
    EXPECT_TRUE(w->Tag().isEmpty()); // emptied when shown
    w->cmdOK->click();
    EXPECT_EQ(w->Tag(), "True");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(gOperatore, "MARIO");
    EXPECT_TRUE(gOpAdmin);
    EXPECT_FALSE(gOpSupervisor);
    EXPECT_FALSE(gOpIntermediate);
    // The click has replaced the clear text by a hash. It verifies against SEGRETA although
    // segreta was typed, because letter case does not count.
    const QString now = stored("MARIO");
    EXPECT_TRUE(passwordhash::isHashed(now));
    EXPECT_TRUE(passwordhash::verify("SEGRETA", now));

    // The hashed row logs in the same way, whatever the letter case.
    gOperatore.clear();
    auto again = login("Mario", "SeGrEtA");
    again->cmdOK->click();
    EXPECT_EQ(again->Tag(), "True");
    EXPECT_EQ(gOperatore, "MARIO");
    // A row that is already hashed is not written again: the text is identical to the one after
    // the first login.
    EXPECT_EQ(stored("MARIO"), now);
}

TEST_P(LoginTest, NamesWithQuotesAndOperatorsWithoutRights) {
    ScriptedMessages none;
    auto w = login("d'angelo", "pwd");
    w->cmdOK->click();
    EXPECT_EQ(w->Tag(), "True");
    // The global name is the upper-case form, neither what was typed nor the D'Angelo of the row.
    EXPECT_EQ(gOperatore, "D'ANGELO");
    EXPECT_FALSE(gOpAdmin || gOpSupervisor || gOpIntermediate);
    // With all three rights off, one area is still open and the other is closed.
    EXPECT_TRUE(areaConsentita("vendite"));
    EXPECT_FALSE(areaConsentita("incassi"));

    // No reset in between: this login must replace the operator and rights left by the previous
    // one.
    auto anna = login("ANNA", "fiore");
    anna->cmdOK->click();
    EXPECT_EQ(gOperatore, "ANNA");
    EXPECT_TRUE(gOpSupervisor);
}

TEST_P(LoginTest, AWrongAnswerKeepsTheWindowAndThePreviousOperator) {
    // A non-empty starting name shows that a failed login neither sets nor clears the current
    // operator.
    gOperatore = "PRIMA";
    const struct {
        const char* user;
        const char* password;
    } cases[] = {
        {"MARIO", "sbagliata"},
        {"NESSUNO", "SEGRETA"},
        {"X' OR '1'='1", "' OR '1'='1"}, // values are bound, never part of the statement
        {"NOPWD", ""},                   // an operator without a password never logs in
    };
    for (const auto& c : cases) {
        loginThrottle().azzera();
        ScriptedMessages boxes;
        boxes.expect(kWrong, 1);
        auto w = login(c.user, c.password);
        w->cmdOK->click();
        EXPECT_EQ(boxes.shown().value(0).title, "Login");
        EXPECT_TRUE(w->Tag().isEmpty()) << c.user;
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(gOperatore, "PRIMA");
        // The failed password is focused and fully selected, so typing again replaces it. In the
        // NOPWD case both texts are empty.
        EXPECT_EQ(w->focusWidget(), w->txtPassword);
        EXPECT_EQ(w->txtPassword->selectedText(), w->txtPassword->text());
    }
    EXPECT_EQ(stored("MARIO"), "SEGRETA"); // nothing converted
}

TEST_P(LoginTest, RepeatedFailuresLockTheLoginOutForAGrowingTime) {
    // The test sets the time and moves it with Clock::advance, so the waits pass without real
    // delay and the seconds in the messages are exact.
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    ScriptedMessages boxes;
    auto w = login("MARIO", "no");
    // One failure more than the free ones starts the first wait, of 5 seconds. The lock-out is
    // announced only on the next click; this last failure still shows the ordinary message.
    for (int i = 0; i < LoginThrottle::kTentativiLiberi + 1; ++i) {
        boxes.expect(kWrong, 1);
        w->cmdOK->click();
    }
    // Locked out: even the right password is not looked at.
    w->txtPassword->setText("SEGRETA");
    boxes.expect("Troppi tentativi non validi: riprovare tra 5 secondi", 1);
    w->cmdOK->click();
    EXPECT_TRUE(w->Tag().isEmpty());
    // A successful check would have hashed the row, so the remaining clear text shows that the
    // password was not checked.
    EXPECT_EQ(stored("MARIO"), "SEGRETA");

    // Exactly 5 seconds later a try is accepted again. It fails, and as the fifth failure it
    // doubles the wait to 10 seconds.
    Clock::advance(5000);
    w->txtPassword->setText("no");
    boxes.expect(kWrong, 1);
    w->cmdOK->click();
    boxes.expect("riprovare tra 10 secondi", 1);
    // A click during the lock-out is refused without being counted. Had it counted as a sixth
    // failure, the wait would be 20 seconds and the login 10 seconds later would be refused.
    w->cmdOK->click();
    Clock::advance(10000);
    w->txtPassword->setText("SEGRETA");
    w->cmdOK->click();
    EXPECT_EQ(w->Tag(), "True");
    // The successful login wipes the count, so a later slip starts again with the free tries.
    EXPECT_EQ(loginThrottle().errori("MARIO"), 0);
}

TEST(LoginThrottle, WaitsDoubleUpToTheLimitAndAClockSetBackCannotStretchThem) {
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    LoginThrottle t;
    QList<int64_t> waits;
    for (int i = 0; i < 12; ++i) {
        t.registraErrore("MARIO");
        waits << t.secondiDiAttesa("MARIO");
    }
    // Three failures are free, the fourth costs 5 seconds and each further one doubles that: the
    // ninth gives 160, and the tenth would give 320 but stops at the limit of 300.
    EXPECT_EQ(waits, (QList<int64_t>{0, 0, 0, 5, 10, 20, 40, 80, 160, 300, 300, 300}));
    // With the clock an hour back, the end of the wait lies 3600 + 300 = 3900 seconds ahead. The
    // answer is still capped at 300.
    Clock::advance(-3600 * 1000);
    EXPECT_EQ(t.secondiDiAttesa("MARIO"), 300);
    t.registraSuccesso("MARIO");
    EXPECT_EQ(t.secondiDiAttesa("MARIO"), 0);
}

// A restart of the program is a new throttle on the same file.
TEST(LoginThrottle, CountsOutliveARestartNameByNameWithoutRegardToCase) {
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("login-failures");
    {
        LoginThrottle before(file);
        // Four spellings add up to four failures of one name, just enough for the first wait.
        for (const char* typed : {"mario", "Mario", "MARIO", "mArIo"})
            before.registraErrore(typed);
        before.registraErrore("anna");
    }
    LoginThrottle after(file);
    // Letter case is ignored but spaces are not: "ANNA " with a trailing space is another name and
    // has no failures. The wait of 5 shows that the time of the failure is kept in the file as
    // well as the count.
    const struct {
        const char* name;
        int errors;
        int64_t wait;
    } cases[] = {{"MARIO", 4, 5}, {"mario", 4, 5}, {"Anna", 1, 0}, {"ANNA ", 0, 0}, {"NESSUNO", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(after.errori(c.name), c.errors) << c.name;
        EXPECT_EQ(after.secondiDiAttesa(c.name), c.wait) << c.name;
    }
    // Kept for the user alone, with nothing left beside it.
    struct stat st {};
    // Without this assertion a missing file would leave st all zero and give a misleading failure
    // on the mode below.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too, so a leftover with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"login-failures"});

    // A right answer clears its own name only, for the next start too.
    after.registraSuccesso("Mario");
    // The previous throttle is still alive when this one reads the file, so the success must have
    // been written at once and not on destruction.
    LoginThrottle again(file);
    EXPECT_EQ(again.errori("MARIO"), 0);
    EXPECT_EQ(again.errori("ANNA"), 1);
}

TEST(LoginThrottle, AFloodOfNewNamesDoesNotWashOutANameUnderAttack) {
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("login-failures");
    // Room for three names only, while MARIO and six others fail in this test.
    LoginThrottle t(file, 3);
    for (int i = 0; i < 5; ++i)
        t.registraErrore("MARIO");
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        // Each name fails a second later than the one before, which gives equal counts different
        // ages.
        Clock::advance(1000);
        t.registraErrore(name);
    }
    // The name just counted stays even when it has the fewest errors.
    t.registraErrore("d");
    t.registraErrore("e");
    Clock::advance(1000);
    t.registraErrore("f");
    // Reading the file again shows that the reduced list is also what was saved. MARIO stays
    // through its 5 failures, f stays as the latest name although it has only 1, and d makes room
    // for it.
    LoginThrottle restarted(file, 3);
    const struct {
        const char* name;
        int errors;
    } cases[] = {{"MARIO", 5}, {"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 2}, {"f", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(restarted.errori(c.name), c.errors) << c.name;
}

TEST(LoginThrottle, ADamagedOrUnwritableFileDoesNotStopTheCounting) {
    QTemporaryDir dir;
    const QString file = dir.filePath("login-failures");
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Each line is bad in its own way: no fields, a negative count, letters for numbers, bytes
    // that are not UTF-8. Two of them name MARIO, yet the count stays 0, so a bad line is dropped
    // whole.
    damaged.write("garbage\n-3 0 0 MARIO\nx y z MARIO\n\xff\xfe\n");
    // Closing flushes the buffered bytes, which the throttle must find when it reads the file.
    damaged.close();
    LoginThrottle t(file);
    EXPECT_EQ(t.errori("MARIO"), 0);
    t.registraErrore("MARIO");
    // A second throttle reads the count back, so the first failure has replaced the damaged
    // content with something readable.
    EXPECT_EQ(LoginThrottle(file).errori("MARIO"), 1);

    // Where nothing can be written the counts live on in memory.
    LoginThrottle nowhere(dir.filePath("missing/folder/") + QString(300, 'x'));
    for (int i = 0; i < 4; ++i)
        nowhere.registraErrore("MARIO");
    EXPECT_EQ(nowhere.errori("MARIO"), 4);
    // The clock is not held in this test, so only a wait above zero is asked for and not exactly
    // 5.
    EXPECT_GT(nowhere.secondiDiAttesa("MARIO"), 0);
}

TEST_P(LoginTest, TheUserNameBoxSkipsToThePasswordOnItsSeparatorKeys) {
    ScriptedMessages none;
    auto w = login("", "");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->txtUserName->setFocus();
    // The separator moves the focus and is swallowed: the box keeps "ab". The four keys tried here
    // are the characters refused in a new user name, which could not be typed in this box.
    QTest::keyClicks(w->txtUserName, "ab|");
    EXPECT_EQ(w->txtUserName->text(), "ab");
    EXPECT_EQ(w->focusWidget(), w->txtPassword);
    for (const char* key : {"~", "/", "\\"}) {
        w->txtUserName->setFocus();
        QTest::keyClicks(w->txtUserName, key);
        EXPECT_EQ(w->focusWidget(), w->txtPassword) << key;
    }
    EXPECT_EQ(w->txtUserName->text(), "ab");
    // The swallowed key does not turn up in the password box either.
    EXPECT_TRUE(w->txtPassword->text().isEmpty());
}

TEST_P(LoginTest, ChangingOnesOwnPasswordLogsInWithTheNewOne) {
    ScriptedMessages boxes;
    auto w = login("mario", "segreta");
    EXPECT_FALSE(w->txNuovaPassword[0]->isVisible());
    // The name and password already typed are checked by this click, and only a right pair opens
    // the change layout.
    w->cmdCambiaPassword->click();
    ASSERT_TRUE(w->layoutCambioPassword());
    EXPECT_TRUE(w->txNuovaPassword[0]->isVisible());
    EXPECT_TRUE(w->lblLabels[3]->isVisible());
    // The layout moves the confirm button below the added boxes.
    EXPECT_GT(w->cmdOK->y(), w->txNuovaPassword[1]->y());

    w->txNuovaPassword[0]->setText("Nuova1");
    w->txNuovaPassword[1]->setText("Nuova2");
    boxes.expect("La nuova password e la sua ripetizione non sono uguali", 1);
    w->cmdOK->click();
    // The unequal repetition leaves the old password in force and the layout open for another try.
    EXPECT_TRUE(passwordhash::verify("SEGRETA", stored("MARIO")));

    w->txNuovaPassword[1]->setText("Nuova1");
    w->cmdOK->click();
    EXPECT_EQ(w->Tag(), "True"); // logged in at once with the new password
    EXPECT_FALSE(w->layoutCambioPassword());
    // After the change the new password is put in the ordinary password box, and the login runs
    // with it.
    EXPECT_EQ(w->txtPassword->text(), "Nuova1");
    EXPECT_TRUE(passwordhash::isHashed(stored("MARIO")));
    // Asks the check directly, past the window: the new password counts in any letter case and the
    // old one no longer does.
    EXPECT_TRUE(verificaOperatore(conn(), "MARIO", "nuova1").trovato);
    EXPECT_FALSE(verificaOperatore(conn(), "MARIO", "SEGRETA").trovato);
}

TEST_P(LoginTest, NobodyChangesAnotherOperatorsPassword) {
    // The exact stored text is kept, so even a new hash of the same password would be noticed.
    const QString annas = stored("anna");
    ScriptedMessages boxes;
    // Someone else's name with a wrong password does not open the change.
    auto w = login("anna", "segreta");
    boxes.expect(kWrongPair, 1);
    w->cmdCambiaPassword->click();
    EXPECT_FALSE(w->layoutCambioPassword());

    // Opened with one's own name and password, then another name typed in.
    w->txtUserName->setText("mario");
    w->cmdCambiaPassword->click();
    ASSERT_TRUE(w->layoutCambioPassword());
    // The password box still holds mario's password. Confirming checks the pair again with the
    // name now in the box, so the earlier check does not carry over to anna.
    w->txtUserName->setText("anna");
    w->txNuovaPassword[0]->setText("presa");
    w->txNuovaPassword[1]->setText("presa");
    boxes.expect(kWrongPair, 1);
    w->cmdOK->click();
    EXPECT_EQ(stored("anna"), annas);
    EXPECT_TRUE(passwordhash::verify("SEGRETA", stored("MARIO")));
    EXPECT_TRUE(w->Tag().isEmpty());

    // Directly, too: the old password must be the operator's own.
    EXPECT_EQ(cambiaPassword(conn(), "anna", "SEGRETA", "presa"), EsitoCambioPassword::CoppiaErrata);
    // The quote and dashes would end the string and comment out the rest if pasted into the SQL.
    // As a bound value they are just a name that does not exist.
    EXPECT_EQ(cambiaPassword(conn(), "anna'--", "x", "presa"), EsitoCambioPassword::CoppiaErrata);
    EXPECT_EQ(stored("anna"), annas);
}

TEST_P(LoginTest, CancelLeavesTheChangeLayoutFirstThenTheWindow) {
    ScriptedMessages none;
    auto w = login("MARIO", "SEGRETA");
    w->cmdCambiaPassword->click();
    ASSERT_TRUE(w->layoutCambioPassword());
    w->cmdCancel->click();
    EXPECT_FALSE(w->layoutCambioPassword());
    EXPECT_FALSE(w->txNuovaPassword[0]->isVisible());
    EXPECT_TRUE(w->isVisible());
    // The first cancel only closed the change layout; this one, in the ordinary layout, closes the
    // window. The empty Tag tells it apart from a login.
    w->cmdCancel->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->Tag().isEmpty());
    EXPECT_TRUE(gOperatore.isEmpty());
}

TEST_P(LoginTest, TheWindowsTextsAndLook) {
    ScriptedMessages none;
    auto w = login("", "");
    EXPECT_EQ(w->windowTitle(), "Verifica operatore");
    EXPECT_EQ(w->lblLabels[0]->text(), "nome utente");
    EXPECT_EQ(w->lblLabels[2]->text(), "nuova password");
    EXPECT_EQ(w->cmdCambiaPassword->Caption(), "cambia password");
    EXPECT_EQ(w->cmdOK->Caption(), "conferma");
    EXPECT_EQ(w->cmdCancel->Caption(), "annulla");
    EXPECT_EQ(w->txtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->txNuovaPassword[1]->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->txtUserName->geometry(), QRect(6, 16, 199, 24));
    EXPECT_EQ(w->cmdOK->ButtonType(), 7);
    // The form styling colours the keys by their names.
    EXPECT_EQ(w->cmdOK->BackColor(), 32768);
    EXPECT_EQ(w->cmdCancel->BackColor(), 37008);
    EXPECT_EQ(w->cmdCambiaPassword->BackColor(), 11437402);
    // Boxes of an array carry their index in the object name, which is how lookups by name reach
    // them.
    EXPECT_EQ(w->findChild<QLineEdit*>("txNuovaPassword_1"), w->txNuovaPassword[1]);
}

// The program started again keeps the lock-out of the name that was
// guessed at; other operators log in meanwhile.
TEST_P(LoginTest, TheLockOutOutlivesARestartAndHoldsOnlyItsName) {
    test::ClockGuard clock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    {
        ScriptedMessages boxes;
        auto w = login("mario", "no");
        for (int i = 0; i < LoginThrottle::kTentativiLiberi + 1; ++i) {
            boxes.expect(kWrong, 1);
            w->cmdOK->click();
        }
    }
    // Assigning a throttle freshly built on the file drops the counts in memory, so whatever is
    // left came from disk.
    loginThrottle() = LoginThrottle(fileTentativiLogin()); // what a new process starts with
    ScriptedMessages boxes;
    auto w = login("MARIO", "SEGRETA");
    boxes.expect("Troppi tentativi non validi: riprovare tra 5 secondi", 1);
    w->cmdOK->click();
    EXPECT_TRUE(w->Tag().isEmpty());

    // MARIO's wait is still running, yet anna gets in: failures are held by name and not for the
    // whole workstation.
    auto anna = login("anna", "fiore");
    anna->cmdOK->click();
    EXPECT_EQ(anna->Tag(), "True");
}

// Every check does the same hashing work, whatever the user name, so the
// time it takes does not tell which names exist.
TEST_P(LoginTest, EveryCheckDoesTheSameHashingWork) {
    // The cost is an exponent: with the fixture's 10, one check has to run 1 << 10 = 1024
    // iterations.
    const uint64_t one = uint64_t(1) << passwordhash::defaultCost();
    const struct {
        const char* user;
        const char* password;
    } cases[] = {
        {"anna", "sbagliata"},  // a hashed password, wrong
        {"anna", "fiore"},      // a hashed password, right
        {"NESSUNO", "fiore"},   // no such operator
        {"NOPWD", ""},          // an operator without a password
        {"MARIO", "sbagliata"}, // a password kept in clear text, wrong
    };
    for (const auto& c : cases) {
        // The counter is a running total, so only the difference around a call tells its work.
        const uint64_t before = passwordhash::iterationsRun();
        verificaOperatore(conn(), c.user, c.password);
        EXPECT_EQ(passwordhash::iterationsRun() - before, one) << c.user << " " << c.password;
        const uint64_t beforeChange = passwordhash::iterationsRun();
        // The added x makes every password wrong, even the right one ("fiore" becomes "fiorex"),
        // so the change is refused for the pair in all cases.
        EXPECT_EQ(cambiaPassword(conn(), c.user, c.password + QString("x"), "nuova"),
                  EsitoCambioPassword::CoppiaErrata);
        EXPECT_EQ(passwordhash::iterationsRun() - beforeChange, one) << c.user;
    }
}

// No operator, whatever his rights, gets an empty password.
TEST_P(LoginTest, AnEmptyNewPasswordIsRefusedForEveryOperator) {
    const struct {
        const char* user;
        const char* password;
    } operators[] = {{"MARIO", "SEGRETA"}, {"anna", "Fiore"}, {"D'Angelo", "PWD"}};
    for (const auto& op : operators) {
        ScriptedMessages boxes;
        auto w = login(op.user, op.password);
        w->cmdCambiaPassword->click();
        ASSERT_TRUE(w->layoutCambioPassword()) << op.user;
        // The first new box stays empty. With "x" as the repetition the two also differ, and the
        // expected message shows that emptiness is checked before equality.
        for (const char* repeat : {"", "x"}) {
            w->txNuovaPassword[1]->setText(repeat);
            boxes.expect("Inserire la password", 1);
            w->cmdOK->click();
            EXPECT_TRUE(w->layoutCambioPassword());
            EXPECT_EQ(w->focusWidget(), w->txNuovaPassword[0]);
        }
        EXPECT_TRUE(w->Tag().isEmpty());
        // The same rule holds below the window: the old password is right here, and the empty new
        // one is still refused.
        EXPECT_EQ(cambiaPassword(conn(), op.user, op.password, ""), EsitoCambioPassword::PasswordNonValida);
        EXPECT_TRUE(passwordhash::verify(op.password, stored(op.user))) << op.user;
        // The name and password were right, so a refused new password does not count as a failed
        // login.
        EXPECT_EQ(loginThrottle().errori(op.user), 0);
    }
}

// Enter confirms in both layouts, from whichever box holds the focus.
TEST_P(LoginTest, EnterConfirms) {
    ScriptedMessages boxes;
    auto w = login("mario", "sbagliata");
    EXPECT_TRUE(w->cmdOK->Default());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    boxes.expect(kWrong, 1);
    QTest::keyClick(w->txtPassword, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());

    w->txtPassword->setText("segreta");
    w->cmdCambiaPassword->click();
    ASSERT_TRUE(w->layoutCambioPassword());
    w->txNuovaPassword[0]->setText("Nuova1");
    w->txNuovaPassword[1]->setText("Nuova1");
    w->txNuovaPassword[1]->setFocus();
    // The Enter key of the numeric pad has its own key code in Qt, separate from the Return tried
    // above, and must confirm too.
    QTest::keyClick(w->txNuovaPassword[1], Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w->Tag(), "True");
    EXPECT_TRUE(passwordhash::verify("NUOVA1", stored("MARIO")));
}

// Parameterised tests run only when instantiated; this line does so for the whole fixture.
BN_ON_BOTH_ENGINES(LoginTest);

// A new database: no operator yet.
class FirstAdministratorTest : public test::ShellDbTest {
protected:
    void SetUp() override {
        test::ShellDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_cost = passwordhash::defaultCost();
        passwordhash::setDefaultCost(10);
        // The first administrator is asked for only while the table is empty, so any rows already
        // there must go.
        conn().execute("DELETE FROM OPERATORI");
    }
    void TearDown() override {
        passwordhash::setDefaultCost(m_cost);
        test::ShellDbTest::TearDown();
    }
    int m_cost = 0;
};

TEST_P(FirstAdministratorTest, IsAskedForAndThenLogsIn) {
    ScriptedMessages boxes;
    auto w = std::make_unique<frmLogin>();
    // The dialog is modal and PrimoAvvio does not return while it is open, so the driver is set up
    // beforehand and works on the dialog from inside that call.
    test::ModalDriver<frmPrimoAmministratore> driver([&](frmPrimoAmministratore* d) {
        EXPECT_EQ(d->windowTitle(), "Primo amministratore");
        const struct {
            const char* user;
            const char* p1;
            const char* p2;
            const char* message;
        } refused[] = {
            {"", "a", "a", "Inserire il nome utente"},
            {"ca/po", "a", "a", "Il nome utente non può contenere i caratteri | ~ / \\"},
            {"capo", "", "", "Inserire la password"},
            {"capo", "a", "b", "La nuova password e la sua ripetizione non sono uguali"},
        };
        // A refusal leaves the dialog open, so each case is typed into the same one. The name is
        // checked first, then an empty password, then the repetition.
        for (const auto& r : refused) {
            d->txtUserName->setText(QString::fromUtf8(r.user));
            d->txtPassword[0]->setText(r.p1);
            d->txtPassword[1]->setText(r.p2);
            boxes.expect(QString::fromUtf8(r.message), 1);
            d->cmdOK->click();
            EXPECT_TRUE(d->isVisible());
        }
        // The spaces around the name are cut off but its letter case is kept: login box and table
        // both get "Capo".
        d->txtUserName->setText(" Capo ");
        d->txtPassword[0]->setText("Inizio");
        d->txtPassword[1]->setText("Inizio");
        // Enter confirms here too, as in the login that follows.
        EXPECT_TRUE(d->cmdOK->Default());
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d->txtPassword[1], Qt::Key_Return);
    });
    ASSERT_TRUE(w->PrimoAvvio());
    // Without this, a PrimoAvvio that returned true without showing the dialog would be noticed
    // only later.
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(w->txtUserName->text(), "Capo");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM OPERATORI").toInt(), 1);
    const QString pwd =
        conn().scalar("SELECT OP_PASSWORD FROM OPERATORI WHERE OP_USERNAME='Capo'").toString();
    EXPECT_TRUE(passwordhash::isHashed(pwd));

    w->show();
    w->txtPassword->setText("inizio");
    w->cmdOK->click();
    EXPECT_EQ(w->Tag(), "True");
    EXPECT_EQ(gOperatore, "CAPO");
    EXPECT_TRUE(gOpAdmin);
    EXPECT_FALSE(gOpSupervisor);

    // With operators present nothing is asked.
    EXPECT_TRUE(AssicuraPrimoAmministratore(conn()));
}

TEST_P(FirstAdministratorTest, CancellingLeavesTheTableEmpty) {
    ScriptedMessages none;
    test::ModalDriver<frmPrimoAmministratore> driver(
        [](frmPrimoAmministratore* d) { d->cmdCancel->click(); });
    // False tells the caller that there is still no operator who could log in.
    EXPECT_FALSE(AssicuraPrimoAmministratore(conn()));
    EXPECT_TRUE(driver.ran);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM OPERATORI").toInt(), 0);
}

TEST_P(FirstAdministratorTest, OnlyTheFirstOfTwoWorkstationsAddsOne) {
    auto other = tdb().connect();
    EXPECT_EQ(creaPrimoAmministratore(*other, "PRIMO", "a"), EsitoPrimoAmministratore::Creato);
    // The second name is different, so it is the presence of an operator that refuses it and not a
    // clash of names.
    EXPECT_EQ(creaPrimoAmministratore(conn(), "SECONDO", "b"), EsitoPrimoAmministratore::GiaPresente);
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM OPERATORI").toInt(), 1);
    EXPECT_TRUE(verificaOperatore(conn(), "primo", "A").admin);
}

TEST(FirstAdministrator, UserNameRules) {
    // An empty problem means the name is accepted. Ten characters pass and eleven do not; a name
    // of spaces alone counts as missing.
    const struct {
        const char* name;
        const char* problem;
    } cases[] = {
        {"capo", ""},
        {"  capo  ", ""},
        {"1234567890", ""},
        {"", "Inserire il nome utente"},
        {"   ", "Inserire il nome utente"},
        {"12345678901", "Il nome utente può contenere al massimo 10 caratteri"},
        {"a|b", "Il nome utente non può contenere i caratteri | ~ / \\"},
        {"a~b", "Il nome utente non può contenere i caratteri | ~ / \\"},
        {"a\\b", "Il nome utente non può contenere i caratteri | ~ / \\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(problemaNomeUtente(QString::fromUtf8(c.name)), QString::fromUtf8(c.problem)) << c.name;
}

BN_ON_BOTH_ENGINES(FirstAdministratorTest);

} // namespace
} // namespace bn
