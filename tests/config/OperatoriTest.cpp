/*
 * Checks the rules for operator accounts on two levels: by calling the save, delete and login
 * functions directly, and by working the frmUtenti window through its controls. Saving and
 * deleting return an outcome with a message, so a refusal is an ordinary result and not an
 * exception. The right to change operators is an argument in the direct calls but comes from the
 * global gOpAdmin for the window, which is why the fixture sets and restores it. Questions the
 * window asks are answered by expectations queued on msgs beforehand.
 */
#include "config/Operatori.h"

#include "config/frmUtenti.h"
#include "shell/AreaRights.h"
#include "shell/OperatorLogin.h"
#include "shell/PasswordHash.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QHeaderView>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Leaves exactly one operator in the table, the administrator "capo", who is also the one logged
// in, so tests can rely on exact counts.
class OperatoriTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The hashing cost and the administrator flag are global and outlive a test, so their
        // former values are kept for TearDown.
        m_cost = passwordhash::defaultCost();
        passwordhash::setDefaultCost(10);
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gConnectionString = tdb().connectionString();
        // Operators created with the database would upset the row counts and the rule about the
        // last administrator.
        exec("DELETE FROM OPERATORI");
        // Upper case on purpose, while the row says "capo": user names are matched without regard
        // to letter case.
        gOperatore = QStringLiteral("CAPO");
        operatore("capo", true, false, false);
    }
    void TearDown() override {
        passwordhash::setDefaultCost(m_cost);
        gOpAdmin = m_admin;
        ServicesTest::TearDown();
    }
    // Writes the row directly, past the rules of salvaOperatore, so a test can create states that
    // saving would not produce, such as two roles at once. The default password is plain text and
    // easy to recognise afterwards.
    void operatore(const QString& nome, bool admin, bool sup, bool inter,
                   const QVariant& pw = QStringLiteral("x")) {
        exec("INSERT INTO OPERATORI (OP_USERNAME, OP_PASSWORD, OP_DESCRIZIONE, OP_ADMIN, OP_SUPERVISOR, "
             "OP_INTERMEDIATE) VALUES (?, ?, 'desc', ?, ?, ?)",
             {nome, pw, admin, sup, inter});
    }
    QString flags(const QString& nome) {
        const QStringList r =
            rows("SELECT CASE WHEN OP_ADMIN<>0 THEN 1 ELSE 0 END, CASE WHEN OP_SUPERVISOR<>0 "
                 "THEN 1 ELSE 0 END, CASE WHEN OP_INTERMEDIATE<>0 THEN 1 ELSE 0 END FROM "
                 "OPERATORI WHERE OP_USERNAME=?",
                 {nome});
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }
    // Looks a control up by object name and type. A non-fatal check is used because the fatal kind
    // cannot stand in a function that returns a value.
    template <typename T> static T* trova(QWidget& f, const char* nome) {
        T* w = f.findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // Emits the signal itself, which works even on a disabled button, so whether a button is
    // enabled has to be checked separately.
    static void clicca(QWidget& f, const char* nome) { emit trova<stMultiButton>(f, nome)->Click(); }

    int m_cost = 0;
    bool m_admin = false;
};

TEST_P(OperatoriTest, SavingFollowsTheRulesOfNamesRolesAndPasswords) {
    operatore("mario", true, true, false); // admin and supervisor at once
    operatore("ADMIN", false, false, false);
    // The message is matched as a part of the text. An empty one is contained in any text, so the
    // successful cases check just the outcome.
    struct Caso {
        const char* cosa;
        Operatore op;
        QString password;
        bool nuovo;
        EsitoOperatore esito;
        const char* messaggio;
    };
    // The cases run in order on one table, and a refused one must leave no row behind. The name
    // "abcdefghijk" has 11 characters, one over the limit, and a password of two blanks counts as
    // missing.
    const Caso casi[] = {
        {"blank name",
         {"   ", "", RuoloOperatore::Utente},
         "pw",
         true,
         EsitoOperatore::NomeMancante,
         "Il nome utente è necessario"},
        {"duplicate",
         {"capo", "", RuoloOperatore::Utente},
         "pw",
         true,
         EsitoOperatore::Duplicato,
         "Esiste già un operatore con questo nome utente"},
        {"duplicate in another case",
         {"CAPO", "", RuoloOperatore::Utente},
         "pw",
         true,
         EsitoOperatore::Duplicato,
         "Esiste già un operatore con questo nome utente"},
        {"new without password",
         {"nuovo", "", RuoloOperatore::Utente},
         "  ",
         true,
         EsitoOperatore::PasswordMancante,
         "Inserire la password"},
        {"too long",
         {"abcdefghijk", "", RuoloOperatore::Utente},
         "pw",
         true,
         EsitoOperatore::NomeNonValido,
         "10 caratteri"},
        {"deleted meanwhile",
         {"sparito", "", RuoloOperatore::Utente},
         "",
         false,
         EsitoOperatore::Scomparso,
         "L'utente è stato eliminato da un altro operatore"},
        {"trimmed name",
         {"  anna  ", " cassa ", RuoloOperatore::Superutente},
         "Segreta",
         true,
         EsitoOperatore::Fatto,
         ""},
        {"admin+supervisor saved as admin",
         {"mario", "desc", RuoloOperatore::Amministratore},
         "",
         false,
         EsitoOperatore::Fatto,
         ""},
    };
    for (const Caso& c : casi) {
        // The last argument says that the caller is an administrator. With false the save is
        // refused as NonAutorizzato.
        const RisultatoOperatore r = salvaOperatore(conn(), c.op, c.password, c.nuovo, true);
        EXPECT_EQ(r.esito, c.esito) << c.cosa;
        EXPECT_TRUE(r.messaggio.contains(QString::fromUtf8(c.messaggio))) << c.cosa << ": " << r.messaggio;
    }
    EXPECT_EQ(rows("SELECT OP_USERNAME, OP_DESCRIZIONE FROM OPERATORI WHERE OP_USERNAME='anna'"),
              QStringList{"anna|cassa"});
    // Superutente is stored in the third flag, OP_INTERMEDIATE.
    EXPECT_EQ(flags("anna"), "0|0|1");
    // He started as "1|1|0": saving one role clears the other flags.
    EXPECT_EQ(flags("mario"), "1|0|0");
    // capo, mario, ADMIN and anna. The refused cases added nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM OPERATORI"), 4);
    // mario kept his password: the box was empty.
    EXPECT_EQ(scalar("SELECT OP_PASSWORD FROM OPERATORI WHERE OP_USERNAME='mario'").toString(), "x");
    // The loaded role is the highest flag set.
    for (const Operatore& o : leggiOperatori(conn())) {
        if (o.userName == u"mario") {
            EXPECT_EQ(o.ruolo, RuoloOperatore::Amministratore);
        }
    }
}

TEST_P(OperatoriTest, ANewOperatorLogsInWithThePasswordInAnotherLetterCase) {
    ASSERT_TRUE(
        salvaOperatore(conn(), {"luca", "", RuoloOperatore::Supervisore}, "Pane123", true, true).ok());
    const QString stored = scalar("SELECT OP_PASSWORD FROM OPERATORI WHERE OP_USERNAME='luca'").toString();
    EXPECT_TRUE(passwordhash::isHashed(stored)) << stored;
    // Compared without letter case, so the password would also be found if it had been stored in
    // plain text after folding its case.
    EXPECT_FALSE(stored.contains("Pane123", Qt::CaseInsensitive));
    // The letter case of a password does not matter at login, but its characters do: "pane12"
    // lacks the final 3 and is refused below.
    const OperatoreVerificato v = verificaOperatore(conn(), "luca", "pANE123");
    EXPECT_TRUE(v.trovato);
    EXPECT_TRUE(v.supervisor);
    EXPECT_FALSE(verificaOperatore(conn(), "luca", "pane12").trovato);
}

TEST_P(OperatoriTest, TheLastAdministratorStaysAndNobodyDeletesHimself) {
    operatore("bruno", false, false, false);
    // Saves an existing operator as a plain user. The empty password leaves the stored one alone,
    // so the role is the point of the change.
    const auto demote = [&](const char* nome) {
        return salvaOperatore(conn(), {nome, "", RuoloOperatore::Utente}, "", false, true).esito;
    };
    EXPECT_EQ(demote("capo"), EsitoOperatore::UltimoAmministratore);
    // The acting operator is bruno, so the refusal cannot come from the rule against deleting
    // oneself.
    EXPECT_EQ(eliminaOperatore(conn(), "capo", true, "BRUNO").esito, EsitoOperatore::UltimoAmministratore);
    // capo is both the last administrator and the one acting. The outcome shows that the rule
    // about oneself is reported first, and that "Capo" and "CAPO" count as one name.
    EXPECT_EQ(eliminaOperatore(conn(), "Capo", true, "CAPO").esito, EsitoOperatore::SeStesso);
    EXPECT_EQ(eliminaOperatore(conn(), "bruno", false, "CAPO").esito, EsitoOperatore::NonAutorizzato);
    EXPECT_EQ(salvaOperatore(conn(), {"x", "", RuoloOperatore::Utente}, "p", true, false).esito,
              EsitoOperatore::NonAutorizzato);
    // No such row exists in this test, so the protection goes by the name and comes before any
    // report of a missing operator.
    EXPECT_EQ(eliminaOperatore(conn(), "admin", true, "CAPO").esito, EsitoOperatore::Protetto);
    EXPECT_EQ(flags("capo"), "1|0|0");
    // With a second administrator the first may go.
    ASSERT_EQ(salvaOperatore(conn(), {"bruno", "", RuoloOperatore::Amministratore}, "", false, true).esito,
              EsitoOperatore::Fatto);
    EXPECT_EQ(eliminaOperatore(conn(), "capo", true, "BRUNO").esito, EsitoOperatore::Fatto);
    EXPECT_EQ(flags("capo"), "<none>");
    // With capo gone, bruno has become the last administrator and the same rule now holds for him.
    EXPECT_EQ(demote("bruno"), EsitoOperatore::UltimoAmministratore);
}

TEST_P(OperatoriTest, TwoWorkstationsCreatingOneNameStoreOneRow) {
    // A second connection plays the other workstation. The saves follow one another, so the second
    // has to find the row already stored through the first.
    auto altra = tdb().connect();
    EXPECT_TRUE(salvaOperatore(*altra, {"gino", "", RuoloOperatore::Utente}, "a", true, true).ok());
    const RisultatoOperatore r =
        salvaOperatore(conn(), {"gino", "", RuoloOperatore::Utente}, "b", true, true);
    EXPECT_EQ(r.esito, EsitoOperatore::Duplicato);
    EXPECT_EQ(r.messaggio, QString::fromUtf8("Esiste già un operatore con questo nome utente"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM OPERATORI WHERE OP_USERNAME='gino'"), 1);
}

TEST_P(OperatoriTest, TheWindowThroughItsNamedControls) {
    operatore("mario", true, true, false);
    operatore("admin", false, false, false);
    frmUtenti f;
    auto* lv = trova<QTreeWidget>(f, "LV");
    auto* aggiorna = trova<stMultiButton>(f, "cmdAggiorna");
    auto* elimina = trova<stMultiButton>(f, "cmdElimina");
    auto* utente = trova<QLineEdit>(f, "txUtente");
    auto* password = trova<QLineEdit>(f, "txPassword");
    // The list is in order of name, and the indexes used below rely on it: 0 is admin, 1 is capo,
    // 2 is mario.
    ASSERT_EQ(lv->topLevelItemCount(), 3);
    // every heading of the list whole in its column
    const QFontMetrics fm(lv->header()->font());
    // Compares each column with the pixel width of its heading in the header's own font, so the
    // check follows the font in use.
    for (int c = 0; c < lv->columnCount(); ++c)
        EXPECT_GE(lv->columnWidth(c), fm.horizontalAdvance(lv->headerItem()->text(c))) << c;
    // opens on a new operator
    EXPECT_FALSE(aggiorna->isEnabled());
    EXPECT_FALSE(elimina->isEnabled());
    EXPECT_TRUE(utente->isEnabled());
    EXPECT_EQ(lv->currentItem(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lv->topLevelItem(i)->text(1).isEmpty()) << "no password shown";

    // admin (lower case): loaded, not deletable
    f.LV_Click(lv->topLevelItem(0));
    // The name box is locked for a loaded operator, since the name is what identifies the row when
    // saving.
    EXPECT_EQ(utente->text(), "admin");
    EXPECT_FALSE(utente->isEnabled());
    EXPECT_FALSE(elimina->isEnabled());
    EXPECT_FALSE(aggiorna->isEnabled());
    // mario: admin + supervisor loads as administrator
    f.LV_Click(lv->topLevelItem(2));
    EXPECT_TRUE(trova<QAbstractButton>(f, "opTipo_3")->isChecked());
    EXPECT_TRUE(elimina->isEnabled());
    // The box stays empty although a password is stored. Saving it empty keeps the old one, so
    // nothing needs to be shown.
    EXPECT_TRUE(password->text().isEmpty());

    // an edit, then No to the unsaved question on another row keeps it
    trova<QLineEdit>(f, "txDescrizione")->setText("cambiata");
    EXPECT_TRUE(aggiorna->isEnabled());
    // Queued before the click, because the question is asked while LV_Click is running.
    msgs.expect("modifiche non salvate", 7);
    f.LV_Click(lv->topLevelItem(1));
    EXPECT_EQ(utente->text(), "mario");
    // The click was on capo, but after No the selection must be back on mario, or the list and the
    // boxes would show different operators.
    EXPECT_EQ(lv->currentItem(), lv->topLevelItem(2));
    EXPECT_EQ(trova<QLineEdit>(f, "txDescrizione")->text(), "cambiata");
    // and No on closing keeps the window open
    f.show();
    msgs.expect("modifiche non salvate", 7);
    clicca(f, "cmdEsci");
    EXPECT_TRUE(f.isVisible());

    // saved: the row shows it, the key goes off
    clicca(f, "cmdAggiorna");
    // Update is enabled only while there is something unsaved.
    EXPECT_FALSE(aggiorna->isEnabled());
    EXPECT_EQ(lv->topLevelItem(2)->text(2), "cambiata");
    EXPECT_EQ(lv->topLevelItem(2)->text(3), "si");
    // He was stored as administrator and supervisor. The window loaded the higher role, so saving
    // a new description also drops the second flag.
    EXPECT_EQ(flags("mario"), "1|0|0");

    // a new operator is appended at the end and selected
    clicca(f, "cmdNuovo");
    utente->setText("zeta");
    password->setText("pw");
    // Unlike clicca, this calls the button's own click(), which really checks the option and does
    // nothing on a disabled button.
    emit trova<QAbstractButton>(f, "opTipo_1")->click();
    clicca(f, "cmdAggiorna");
    ASSERT_EQ(lv->topLevelItemCount(), 4);
    EXPECT_EQ(lv->topLevelItem(3)->text(0), "zeta");
    EXPECT_EQ(lv->topLevelItem(3)->text(5), "si");
    EXPECT_EQ(lv->currentItem(), lv->topLevelItem(3));
    EXPECT_FALSE(utente->isEnabled());
    EXPECT_TRUE(password->text().isEmpty());

    // a refused save is reported and stays marked changed
    clicca(f, "cmdNuovo");
    utente->setText("capo");
    password->setText("pw");
    msgs.expect("Esiste già un operatore", 1);
    clicca(f, "cmdAggiorna");
    EXPECT_TRUE(aggiorna->isEnabled());

    // deleting after Yes
    msgs.expect("modifiche non salvate", 6);
    // The refused new operator is still unsaved, so moving to zeta asks first. Yes gives the entry
    // up and loads zeta, ready to be deleted.
    f.LV_Click(lv->topLevelItem(3));
    msgs.expect("eliminazione definitiva", 6);
    clicca(f, "cmdElimina");
    EXPECT_EQ(lv->topLevelItemCount(), 3);
    EXPECT_EQ(flags("zeta"), "<none>");
    f.close();
}

TEST_P(OperatoriTest, TheWindowRefusesAnOperatorWhoIsNotAdministrator) {
    // Set before the window is built, because the refusal is shown during construction and the
    // controls are disabled from the start.
    gOpAdmin = false;
    msgs.expect("Funzione non abilitata", 1);
    frmUtenti f;
    EXPECT_FALSE(trova<QLineEdit>(f, "txUtente")->isEnabled());
    EXPECT_FALSE(trova<stMultiButton>(f, "cmdNuovo")->isEnabled());
}

BN_ON_BOTH_ENGINES(OperatoriTest);

} // namespace
} // namespace bn::test
