/*
 * Asks an operator for a name and password in a modal window, and lets the same window change the
 * password. The confirm key goes by m_cambio: it either logs in, or saves a new password and then
 * logs in with it. Before a name and password are checked, the throttle is asked whether the typed
 * name must wait; wrong answers are reported to it, and so is a login that succeeds. The outcome
 * leaves through impostaOperatore, the tag and the dialog's result code. The database work goes
 * through m_db, whether the window opened that connection or was given it.
 */
#include "shell/frmLogin.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "db/DbAccess.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"
#include "shell/frmPrimoAmministratore.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>

namespace bn {
namespace {

constexpr int32_t kColore = 11437402; // the button colour of the scheme
constexpr int32_t kBianco = 16777215;
constexpr int kLarghezza = 3225;      // inner width, twips
constexpr int kAltezzaNormale = 2445; // inner heights of the two layouts
constexpr int kAltezzaCambio = 3775;

// SalvaNuovaPassword reports its errors under kLuogoOK too, because it runs from the same key as
// Login.
const QString kLuogoOK = QStringLiteral("Procedura cmdOK_Click di Form frmLogin");
const QString kLuogoCambia = QStringLiteral("Procedura cmdCambiaPassword_Click di Form frmLogin");

// The box belongs to its Qt parent, which deletes it; the pointers kept in the form do not own
// anything.
QLineEdit* casella(QWidget* parent, const char* name, QRect geometry, bool password) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(geometry);
    t->setFont(shellFont(QStringLiteral("Arial"), 12));
    if (password) t->setEchoMode(QLineEdit::Password);
    return t;
}

stMultiButton* bottone(QWidget* parent, const char* name, QRect geometry) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    impostaBottone(*b, 7, 2, shellFont(QStringLiteral("Arial"), 12), kColore, kBianco);
    return b;
}

} // namespace

// Only the address of the connection is kept, so the caller's connection must outlive the window.
frmLogin::frmLogin(db::Connection& connessione, QWidget* parent) : frmLogin(parent, &connessione) {}

frmLogin::frmLogin(QWidget* parent) : frmLogin(parent, nullptr) {}

frmLogin::frmLogin(QWidget* parent, db::Connection* altra) : QDialog(parent) {
    // With no connection passed in, m_db keeps its default, the address of m_conn, and Form_Load
    // takes that as the sign to open it.
    if (altra) m_db = altra;
    setObjectName(QStringLiteral("frmLogin"));
    // No close button is asked for in the title bar, so the operator leaves with the keys of the
    // form or with Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    const struct {
        int left, top, width, height;
    } etichette[4] = {
        {90, 0, 1080, 270}, {90, 630, 1080, 270}, {120, 1770, 2985, 270}, {90, 2400, 2985, 270}};
    for (size_t i = 0; i < lblLabels.size(); ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        const auto& g = etichette[i];
        l->setGeometry(twipsRect(g.left, g.top, g.width, g.height));
        l->setFont(shellFont(QStringLiteral("MS Sans Serif"), 8));
        lblLabels[i] = l;
    }
    txtUserName = casella(this, "txtUserName", twipsRect(90, 240, 2985, 360), false);
    txtPassword = casella(this, "txtPassword", twipsRect(90, 870, 2985, 360), true);
    cmdCambiaPassword = bottone(this, "cmdCambiaPassword", twipsRect(60, 1260, 3045, 495));
    txNuovaPassword[0] = casella(this, "txNuovaPassword_0", twipsRect(90, 2010, 2985, 390), true);
    txNuovaPassword[1] = casella(this, "txNuovaPassword_1", twipsRect(90, 2640, 2985, 390), true);
    // These tops are those of the normal layout, where the keys cover the place of the third
    // label; applicaLayout moves them down before that label is shown.
    cmdOK = bottone(this, "cmdOK", twipsRect(60, 1800, 1695, 495));
    cmdCancel = bottone(this, "cmdCancel", twipsRect(1800, 1800, 1305, 495));
    // Enter confirms, as in the other dialogs (and the on-screen keyboard's
    // "invio" sends Enter).
    cmdOK->setDefault(true);

    txtUserName->installEventFilter(this);
    connect(cmdOK, &stMultiButton::Click, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &stMultiButton::Click, this, &frmLogin::cmdCancel_Click);
    connect(cmdCambiaPassword, &stMultiButton::Click, this, &frmLogin::cmdCambiaPassword_Click);

    // Comes last because it writes to the labels and keys made above and moves them through
    // applicaLayout.
    Form_Load();
}

frmLogin::~frmLogin() {
    m_conn.close();
}

void frmLogin::Form_Load() {
    // When the connection does not open, the method stops here and the captions and the layout
    // stay unset. A caller can find this out with connessioneAperta().
    if (m_db == &m_conn && !db::ApriConnessione(m_conn, gConnectionString)) return;
    if (!m_db->isOpen()) return;
    setWindowTitle(Traduci(QStringLiteral("Verifica operatore")));
    lblLabels[0]->setText(Traduci(QStringLiteral("nome utente")));
    lblLabels[1]->setText(Traduci(QStringLiteral("password")));
    lblLabels[2]->setText(Traduci(QStringLiteral("nuova password")));
    lblLabels[3]->setText(Traduci(QStringLiteral("ripeti nuova password")));
    cmdCambiaPassword->setCaption(Traduci(QStringLiteral("cambia password")));
    cmdOK->setCaption(Traduci(QStringLiteral("conferma")));
    cmdCancel->setCaption(Traduci(QStringLiteral("annulla")));
    applicaLayout(false);
    // This text lasts only until the window is shown: showEvent empties the tag, so that a
    // non-empty one afterwards means a login.
    m_tag = QStringLiteral("False");
    // The file is a switch by its mere presence; its content is not read here. The keyboard is
    // started detached, so it does not end with this window.
    if (fileEsiste(cartellaProgramma(), QStringLiteral("keyboard.txt")))
        QProcess::startDetached(trovaFile(cartellaProgramma(), QStringLiteral("tastivo")), {});
    ImpostaStileForm(*this);
}

bool frmLogin::PrimoAvvio() {
    QString nome;
    if (!AssicuraPrimoAmministratore(*m_db, this, &nome)) return false;
    // The box changes only when a name came back; otherwise what is in it stays.
    if (!nome.isEmpty()) txtUserName->setText(nome);
    return true;
}

// Switches the look and the meaning of the keys together: m_cambio is what cmdOK_Click and
// cmdCancel_Click go by, so it must not be changed without the rest.
void frmLogin::applicaLayout(bool cambio) {
    m_cambio = cambio;
    for (QWidget* w : {static_cast<QWidget*>(lblLabels[2]), static_cast<QWidget*>(lblLabels[3]),
                       static_cast<QWidget*>(txNuovaPassword[0]), static_cast<QWidget*>(txNuovaPassword[1])})
        w->setVisible(cambio);
    // In the change layout the second new box ends at 2640 + 390 = 3030 twips, so the keys start
    // at 3120 and end at 3615, within the height of 3775. In the normal one they end at 1800 + 495
    // = 2295, within 2445.
    const int top = twipsToPixels(cambio ? 3120 : 1800);
    cmdOK->move(cmdOK->x(), top);
    cmdCancel->move(cmdCancel->x(), top);
    setFixedSize(twipsToPixels(kLarghezza), twipsToPixels(cambio ? kAltezzaCambio : kAltezzaNormale));
    update();
}

void frmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every showing starts a new attempt from the user name.
    m_tag.clear();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    txtUserName->setFocus();
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtUserName && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Any of these four characters ends the user name and moves on to the password. Returning
        // true swallows the key, so the character does not get into either box.
        if (text == u"|" || text == u"~" || text == u"/" || text == u"\\") {
            txtPassword->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::reject() {
    // Escape does what the cancel key does.
    cmdCancel_Click();
}

bool frmLogin::tentativoConsentito() {
    const int64_t secondi = loginThrottle().secondiDiAttesa(txtUserName->text());
    // Zero or less means no wait. An answer of 12 shows the message with 12 in place of %1 and
    // refuses the attempt before the password is looked at.
    if (secondi <= 0) return true;
    avviso(Traduci(QStringLiteral("Troppi tentativi non validi: riprovare tra %1 secondi")).arg(secondi),
           QStringLiteral("Login"));
    return false;
}

void frmLogin::cmdOK_Click() {
    if (m_cambio)
        SalvaNuovaPassword();
    else
        Login();
}

void frmLogin::Login() {
    if (!tentativoConsentito()) return;
    try {
        const OperatoreVerificato op = verificaOperatore(*m_db, txtUserName->text(), txtPassword->text());
        if (!op.trovato) {
            loginThrottle().registraErrore(txtUserName->text());
            avviso(Traduci(QStringLiteral("Password non valida, riprovare")), QStringLiteral("Login"));
            // The wrong password is left selected, so the next key typed replaces it.
            txtPassword->setFocus();
            txtPassword->selectAll();
            return;
        }
        loginThrottle().registraSuccesso(txtUserName->text());
        // The operator and the tag are set before done() ends the modal run, so the caller finds
        // both in place.
        impostaOperatore(op);
        m_tag = QStringLiteral("True");
        done(QDialog::Accepted);
    } catch (const RuntimeError& e) {
        // An error raised by the check is not a wrong password: the throttle is not told of one,
        // and the window stays up for another try.
        MostraErrore(e, kLuogoOK);
    }
}

// Checks the present name and password before the boxes for the new one appear. Nothing is written
// here; the change is made by SalvaNuovaPassword when the operator confirms.
void frmLogin::cmdCambiaPassword_Click() {
    if (!tentativoConsentito()) return;
    try {
        const OperatoreVerificato op = verificaOperatore(*m_db, txtUserName->text(), txtPassword->text());
        if (!op.trovato) {
            loginThrottle().registraErrore(txtUserName->text());
            avviso(QStringLiteral("Nome utente o password errati"));
            return;
        }
        applicaLayout(true);
        txNuovaPassword[0]->setFocus();
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoCambia);
    }
}

void frmLogin::SalvaNuovaPassword() {
    // Refused as the first administrator's password is.
    if (const QString problema = problemaPassword(txNuovaPassword[0]->text()); !problema.isEmpty()) {
        avviso(Traduci(problema));
        txNuovaPassword[0]->setFocus();
        return;
    }
    if (txNuovaPassword[1]->text() != txNuovaPassword[0]->text()) {
        avviso(QStringLiteral("La nuova password e la sua ripetizione non sono uguali"));
        return;
    }
    // Asked only after the checks on the new password, which need no database: a weak or mistyped
    // new password is not counted as a wrong login.
    if (!tentativoConsentito()) return;
    const QString nuova = txNuovaPassword[0]->text();
    try {
        // The user name and the old password are those in the boxes now,
        // checked again as the new password is written.
        if (cambiaPassword(*m_db, txtUserName->text(), txtPassword->text(), nuova) !=
            EsitoCambioPassword::Cambiata) {
            loginThrottle().registraErrore(txtUserName->text());
            avviso(QStringLiteral("Nome utente o password errati"));
            return;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogoOK);
        return;
    }
    // Login reads the password from this box, so the new one must be in it before the call below;
    // the old one would now be refused.
    txtPassword->setText(nuova);
    txNuovaPassword[0]->clear();
    txNuovaPassword[1]->clear();
    // Back to the normal layout before Login, so that if the login does not go through, the
    // confirm key tries it again instead of changing the password once more.
    applicaLayout(false);
    Login();
}

// Steps back one level at a time: from the change layout it returns to the login, and only from
// there does it close the window.
void frmLogin::cmdCancel_Click() {
    if (m_cambio) {
        applicaLayout(false);
        return;
    }
    m_tag.clear();
    // done() and not reject(), which is overridden to call this method and would recurse without
    // end.
    done(QDialog::Rejected);
}

} // namespace bn
