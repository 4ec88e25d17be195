/*
 * Builds a fixed-size window with a warning and two buttons, and turns every way of leaving it
 * into a single Fine signal. The clearing button runs azzeraBlocchi() with the global connection
 * string and operator, so both must be set before the click. Its outcome decides whether the
 * window stays up for another try.
 */
#include "tools/lockclear/frmSblocca.h"

#include "base/Globals.h"
#include "core/ProgramState.h"
#include "shell/ShellWidgets.h"
#include "tools/common/AdattaFinestra.h"
#include "tools/common/ColoriFinestra.h"
#include "tools/lockclear/Sblocco.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>

namespace bn::lockclear {
namespace {

stMultiButton* bottone(QWidget* parent, const char* name, const QString& caption, const QRect& place) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setButtonType(3);
    b->setCaption(caption);
    b->setShowFocusRect(true);
    b->setColorScheme(1);
    b->setGeometry(place);
    return b;
}

} // namespace

frmSblocca::frmSblocca(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSblocca"));
    setWindowTitle(QStringLiteral("Sblocco Banconova"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    Label1->setText(QStringLiteral("QUESTA PROCEDURA ELIMINA I BLOCCHI DI RECORD SULL'ARCHIVIO BANCONOVA. "
                                   "VERIFICARE CHE TUTTE LE POSTAZIONI BANCONOVA DEVERSE DA QUELLA BLOCCATA "
                                   "SIANO FUORI DAL PROGRAMMA"));
    Label1->setGeometry(twipsRect(120, 90, 4125, 1065));

    cmdAzzera = bottone(this, "cmdAzzera", QStringLiteral("SBLOCCA"), twipsRect(60, 1260, 2475, 435));
    stMultiButton1 = bottone(this, "stMultiButton1", QStringLiteral("esci senza fare niente"),
                             twipsRect(2550, 1260, 1695, 435));
    // The width is the right edge of the second button (2550 + 1695 = 4245, the same as 4305 -
    // 60), and the height leaves 30 twips below the buttons.
    setFixedSize(twipsToPixels(4305 - 60), twipsToPixels(1260 + 435 + 30));

    connect(cmdAzzera, &stMultiButton::Click, this, &frmSblocca::cmdAzzera_Click);
    connect(stMultiButton1, &stMultiButton::Click, this, &frmSblocca::termina);

    manutenzione::AvvioFinestra(*this);
    manutenzione::AdattaAiTesti(*this);
}

void frmSblocca::cmdAzzera_Click() {
    const EsitoSblocco esito = azzeraBlocchi(gConnectionString, gOperatore);
    // A database that did not open, or an operator refused, leaves the
    // window up; a failed deletion has been reported and ends the program.
    if (esito == EsitoSblocco::Fatto || esito == EsitoSblocco::Fallito) termina();
}

void frmSblocca::termina() {
    // The close box can still reach this after a button has ended the window, so the flag keeps
    // Fine to one emission. It is set before hide() and the signal, so that a nested call also
    // stops here.
    if (m_finito) return;
    m_finito = true;
    hide();
    emit Fine();
}

void frmSblocca::closeEvent(QCloseEvent* event) {
    // Closing is never refused; it takes the same way out as the exit button.
    event->accept();
    termina();
}

} // namespace bn::lockclear
