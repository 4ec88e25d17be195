/*
 * Asks for the name and password of the first administrator when no operator is registered yet.
 * AssicuraPrimoAmministratore is the entry: it queries the database and opens the modal dialog
 * only when no operator is found. The dialog checks the input and hands it to
 * creaPrimoAmministratore over the same connection, then closes as accepted or stays open for
 * another try. The name travels back through the dialog's nomeCreato, and an empty one means that
 * this dialog did not create the administrator.
 */
#include "shell/frmPrimoAmministratore.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/RuntimeError.h"
#include "shell/OperatorLogin.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace bn {
namespace {

constexpr int32_t kBianco = 16777215;
const QString kLuogo = QStringLiteral("Procedura cmdOK_Click di Form frmPrimoAmministratore");

QLineEdit* casella(QWidget* parent, const QString& name, QRect geometry, bool password) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(geometry);
    t->setFont(shellFont(QStringLiteral("Arial"), 12));
    if (password) t->setEchoMode(QLineEdit::Password);
    return t;
}

} // namespace

frmPrimoAmministratore::frmPrimoAmministratore(db::Connection& conn, QWidget* parent)
    : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmPrimoAmministratore"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setWindowTitle(Traduci(QStringLiteral("Primo amministratore")));
    setFixedSize(twipsToPixels(4200), twipsToPixels(4020));

    lblMessaggio = new QLabel(this);
    lblMessaggio->setObjectName(QStringLiteral("lblMessaggio"));
    lblMessaggio->setGeometry(twipsRect(90, 60, 4020, 780));
    lblMessaggio->setWordWrap(true);
    lblMessaggio->setFont(shellFont(QStringLiteral("Arial"), 10));
    lblMessaggio->setText(Traduci(QStringLiteral(
        "Nessun operatore registrato. Inserire nome utente e password del primo amministratore")));

    const char* testi[3] = {"nome utente", "password", "ripeti password"};
    // Labels and boxes share a step of 840 twips: the labels start at 900, 1740 and 2580, and the
    // boxes below at 1140, 1980 and 2820, each 240 under its label. A change to the step or the
    // first offset must be made in both places.
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblLabels_%1").arg(i));
        l->setGeometry(twipsRect(90, 900 + i * 840, 3000, 270));
        l->setText(Traduci(QString::fromUtf8(testi[i])));
        lblLabels[static_cast<size_t>(i)] = l;
    }
    txtUserName = casella(this, QStringLiteral("txtUserName"), twipsRect(90, 1140, 4020, 360), false);
    txtUserName->setMaxLength(10);
    txtPassword[0] = casella(this, QStringLiteral("txtPassword_0"), twipsRect(90, 1980, 4020, 360), true);
    txtPassword[1] = casella(this, QStringLiteral("txtPassword_1"), twipsRect(90, 2820, 4020, 360), true);

    cmdOK = new stMultiButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(60, 3360, 2010, 495));
    impostaBottone(*cmdOK, 7, 2, shellFont(QStringLiteral("Arial"), 12), gColOK, kBianco);
    cmdOK->setCaption(Traduci(QStringLiteral("conferma")));
    // Enter confirms, as in the login that follows (and the on-screen
    // keyboard's "invio" sends Enter).
    cmdOK->setDefault(true);
    cmdCancel = new stMultiButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(twipsRect(2130, 3360, 2010, 495));
    impostaBottone(*cmdCancel, 7, 2, shellFont(QStringLiteral("Arial"), 12), gColCancel, kBianco);
    cmdCancel->setCaption(Traduci(QStringLiteral("annulla")));

    connect(cmdOK, &stMultiButton::Click, this, &frmPrimoAmministratore::cmdOK_Click);
    // Rejecting makes exec return something other than Accepted, so AssicuraPrimoAmministratore
    // returns false.
    connect(cmdCancel, &stMultiButton::Click, this, &QDialog::reject);
    ImpostaStileForm(*this);
    // Centred on the screen, as the login that follows it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The checks run in the order of the boxes and stop at the first problem, which is shown before
// the focus moves to the box concerned. Nothing is written until all three have passed.
void frmPrimoAmministratore::cmdOK_Click() {
    // Blanks around the name are dropped before the check and the saving, while the password is
    // checked and saved exactly as typed.
    const QString nome = txtUserName->text().trimmed();
    const QString problema = problemaNomeUtente(nome);
    if (!problema.isEmpty()) {
        avviso(Traduci(problema));
        txtUserName->setFocus();
        return;
    }
    if (const QString problemaPwd = problemaPassword(txtPassword[0]->text()); !problemaPwd.isEmpty()) {
        avviso(Traduci(problemaPwd));
        txtPassword[0]->setFocus();
        return;
    }
    if (txtPassword[1]->text() != txtPassword[0]->text()) {
        avviso(QStringLiteral("La nuova password e la sua ripetizione non sono uguali"));
        txtPassword[1]->setFocus();
        return;
    }
    try {
        if (creaPrimoAmministratore(m_conn, nome, txtPassword[0]->text()) ==
            EsitoPrimoAmministratore::Creato) {
            m_nome = nome;
        } else {
            // Another workstation got there first. The dialog is still accepted, since an
            // administrator now exists, but with an empty name.
            m_nome.clear();
            avviso(Traduci(
                QStringLiteral("Un altro posto di lavoro ha già registrato il primo amministratore")));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo);
        // The dialog stays open with its boxes filled, so the owner can confirm again or cancel.
        return;
    }
    txtPassword[0]->clear();
    txtPassword[1]->clear();
    accept();
}

// Returns true when operators exist already or the dialog was accepted, false when it was
// cancelled or the query failed. `nomeCreato` may be null; otherwise it is emptied first, so an
// old value never survives and it is filled only after an accepted dialog.
bool AssicuraPrimoAmministratore(db::Connection& conn, QWidget* parent, QString* nomeCreato) {
    if (nomeCreato) nomeCreato->clear();
    try {
        if (operatoriPresenti(conn)) return true;
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura AssicuraPrimoAmministratore"));
        // With the query failed it is unknown whether operators exist, so the dialog is not
        // offered.
        return false;
    }
    frmPrimoAmministratore dlg(conn, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    if (nomeCreato) *nomeCreato = dlg.nomeCreato();
    return true;
}

} // namespace bn
