#include "shell/frmLocked.h"

#include "core/FormStyle.h"
#include "core/Translation.h"
#include "widgets/WindowHelpers.h"
#include "base/SystemMessageBox.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "shell/ShellWidgets.h"
#include "shell/TableLockWait.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <memory>

namespace bn {
namespace {

QPointer<frmLocked> g_attivo;

} // namespace

frmLocked::frmLocked(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLocked"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(4680), twipsToPixels(1590));
    setWindowIcon(QApplication::windowIcon());

    Msg = new QLabel(this);
    Msg->setObjectName(QStringLiteral("Msg"));
    Msg->setGeometry(twipsRect(240, 180, 4215, 795));
    Msg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Msg->setWordWrap(true);
    Msg->setFont(shellFont(QStringLiteral("MS Sans Serif"), 12));

    Command1 = new stMultiButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(1410, 1080, 1905, 435));
    impostaBottone(*Command1, 7, 2, shellFont(QStringLiteral("Arial"), 9.75), 14215660, 0);
    connect(Command1, &stMultiButton::Click, this, &frmLocked::Command1_Click);

    setWindowTitle(Traduci(QStringLiteral("Archivi impegnati")));
    Msg->setText(Traduci(QStringLiteral("Attesa disponibilità degli archivi.")));
    Command1->setCaption(Traduci(QStringLiteral("annulla operazione")));
    ImpostaStileForm(*this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmLocked::~frmLocked() = default;

void frmLocked::mostraDetentori(const QStringList& computer) {
    QString testo = Traduci(QStringLiteral("Attesa disponibilità degli archivi."));
    if (!computer.isEmpty())
        testo += QLatin1Char('\n') + Traduci(QStringLiteral("In uso da")) + QStringLiteral(": ") +
                 computer.join(QStringLiteral(", "));
    Msg->setText(testo);
}

frmLocked* frmLocked::attivo() {
    return g_attivo.data();
}

void frmLocked::Command1_Click() {
    m_tag = QStringLiteral("ANNULLATO");
    Annullato = true;
    QCoreApplication::processEvents();
}

void frmLocked::closeEvent(QCloseEvent* event) {
    // Closing the window gives up waiting, as the key does.
    event->ignore();
    Command1_Click();
}

namespace {
float g_pausaTentativi = 0.8f;
}

void frmLocked::setPausaTentativi(float secondi) { g_pausaTentativi = secondi; }
float frmLocked::pausaTentativi() { return g_pausaTentativi; }

bool frmLocked::LockTables(db::Connection& conn, const QString& ElencoTabelle) {
    QString modulo;
    return LockTables(conn, ElencoTabelle, modulo);
}

namespace {

// The tables could not be taken for a reason other than a holder (a full
// disk, ...): the user frees what stands in the way and tries again, or
// gives up. True for another attempt.
bool riprovaDopoErrore(const QString& errore) {
    return MsgBoxSistema(errore + QStringLiteral("\n\n") +
                             QStringLiteral("Riprova: tentare di nuovo. Annulla: rinunciare all'operazione."),
                         mb::RetryCancel + mb::Exclamation) == mb::Retry;
}

} // namespace

bool frmLocked::LockTables(db::Connection& conn, const QString& ElencoTabelle, QString& Modulo) {
    TableLockWait attesa(conn, ElencoTabelle);
    if (Modulo.isEmpty()) Modulo = db::NomeEseguibile();
    // Free tables are taken at once: the window shows only when there is
    // something to wait for, not as a flash at every save.
    for (;;) {
        if (attesa.tentativo()) return true;
        if (attesa.errore().isEmpty()) break;
        if (!riprovaDopoErrore(attesa.errore())) {
            attesa.rilascia();
            return false;
        }
    }

    auto dlg = std::make_unique<frmLocked>();
    // Before the first events run: a give-up pressed then counts.
    dlg->Annullato = false;
    QPointer<frmLocked> precedente = g_attivo;
    g_attivo = dlg.get();
    dlg->mostraDetentori(attesa.detentori());
    dlg->show();
    SempreInPrimoPiano(dlg.get(), true);
    QCoreApplication::processEvents();

    bool risultato = false;

    while (true) {
        SempreInPrimoPiano(dlg.get(), true);
        db::Attendi(g_pausaTentativi);
        if (dlg->Annullato) break;
        if (attesa.tentativo()) {
            risultato = true;
            break;
        }
        // Whatever stands in the way now is no holder: waiting would never end.
        if (!attesa.errore().isEmpty()) {
            dlg->hide();
            if (!riprovaDopoErrore(attesa.errore())) break;
            dlg->show();
            continue;
        }
        dlg->mostraDetentori(attesa.detentori());
    }
    if (!risultato) attesa.rilascia();

    dlg.reset();
    g_attivo = precedente;
    return risultato;
}

} // namespace bn
