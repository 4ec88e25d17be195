/*
 * Builds the window of the compaction tool and drives its run. A start, by button or automatic,
 * wires the window's captions, event processing and message boxes into an Interazione, then calls
 * the backup pass if its box is ticked and the compaction pass after it. The passes run on the
 * window's own thread, so the window reacts only when they yield through cedi(). Two flags
 * coordinate this: m_inCorso marks a run under way and m_fine a request to end, which the run
 * notices at its next yield.
 */
#include "tools/compattore/frmCompact.h"

#include "base/SystemMessageBox.h"
#include "core/SettingsStore.h"
#include "tools/common/AdattaFinestra.h"
#include "widgets/FieldExit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QFrame>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace bn::compattore {
namespace {

// Takes 15 twips to the pixel; adding 7 rounds to the nearest pixel. 4275 gives 285, and 100 gives
// 107 / 15 = 7.
constexpr int px(int twips) {
    return (twips + 7) / 15;
}
QRect posto(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}
void sfondo(QWidget* w, const QColor& colore) {
    // Both roles are set because the helper serves frames and labels as well as buttons. Without
    // auto-fill a label or check box would let its parent show through.
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, colore);
    pal.setColor(QPalette::Button, colore);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
QLabel* etichetta(QWidget* parent, const char* name, const QString& text, const QRect& place, bool bordo) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    if (bordo) l->setFrameShape(QFrame::Panel), l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

// The window flags ask for a title bar without a close button, so the form's own way out is
// cmdAnnulla.
frmCompact::frmCompact(const Opzioni& opzioni, QString database, QString cartellaProgramma, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_opzioni(opzioni),
      m_database(std::move(database)),
      m_cartellaProgramma(std::move(cartellaProgramma)) {
    setObjectName(QStringLiteral("frmCompact"));
    setFixedSize(px(4275), px(2610));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    sfondo(this, QColor(224, 224, 224));
    const QColor banda(144, 192, 192);
    const QColor riquadro(239, 239, 255);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(posto(0, 0, 4275, 1035));
    sfondo(Shape1, banda);
    ckCopy = new QCheckBox(QStringLiteral("copia prima della pulizia (conserva          copie)"), this);
    ckCopy->setObjectName(QStringLiteral("ckCopy"));
    // The caption ends before the help button beside it.
    ckCopy->setGeometry(posto(60, 120, 3780, 195));
    sfondo(ckCopy, banda);
    txCopie = new QLineEdit(this);
    txCopie->setObjectName(QStringLiteral("txCopie"));
    txCopie->setGeometry(posto(2820, 90, 255, 255));
    txCopie->setAlignment(Qt::AlignCenter);
    // One character limits a count typed here to 9; larger counts come only from the command line
    // in automatic mode.
    txCopie->setMaxLength(1);
    Label1 = etichetta(this, "Label1", QStringLiteral("su:"), posto(330, 420, 255, 195), false);
    lbDestBackup = etichetta(this, "lbDestBackup", QString(), posto(600, 420, 3585, 225), true);
    lbDestBackup->setAutoFillBackground(true);
    ckConvert = new QCheckBox(QStringLiteral("converti il formato di database alla versione 4.0"), this);
    ckConvert->setObjectName(QStringLiteral("ckConvert"));
    ckConvert->setGeometry(posto(60, 720, 4155, 195));
    sfondo(ckConvert, banda);
    cmdHelp = new QPushButton(QStringLiteral("?"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setGeometry(posto(3900, 60, 285, 285));
    sfondo(cmdHelp, QColor(144, 144, 255));

    Shape2 = new QFrame(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(posto(0, 1080, 4275, 915));
    sfondo(Shape2, banda);
    Label2 = etichetta(this, "Label2", QStringLiteral("operazione in corso"), posto(120, 1140, 4020, 195), false);
    Label2->setAlignment(Qt::AlignCenter);
    lbAction = etichetta(this, "lbAction", QString(), posto(120, 1380, 4035, 255), true);
    lbFileName = etichetta(this, "lbFileName", QString(), posto(120, 1620, 4035, 255), true);
    for (QLabel* l : {lbAction, lbFileName}) {
        l->setAlignment(Qt::AlignCenter);
        sfondo(l, riquadro);
    }
    Image1 = etichetta(this, "Image1", QStringLiteral("Banconova"), posto(0, 2010, 1140, 585), false);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse events are caught in eventFilter.
    Image1->installEventFilter(this);

    cmdStart = new QPushButton(QStringLiteral("inizia"), this);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdStart->setGeometry(posto(1320, 2160, 1395, 375));
    cmdStart->setDefault(true);
    cmdAnnulla = new QPushButton(QStringLiteral("esci"), this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setGeometry(posto(2820, 2160, 1395, 375));
    cmdAnnulla->setShortcut(Qt::Key_Escape);
    for (QPushButton* b : {cmdStart, cmdAnnulla}) sfondo(b, QColor(160, 160, 160));

    // The bands are siblings of the controls drawn over them, not their parents, so they must be
    // put at the bottom of the stack.
    Shape1->lower();
    Shape2->lower();
    setTabOrder(ckCopy, ckConvert);
    setTabOrder(ckConvert, cmdAnnulla);
    setTabOrder(cmdAnnulla, cmdStart);
    setTabOrder(cmdStart, txCopie);
    setTabOrder(txCopie, cmdHelp);

    connect(cmdStart, &QPushButton::clicked, this, &frmCompact::cmdStart_Click);
    connect(cmdAnnulla, &QPushButton::clicked, this, &frmCompact::cmdAnnulla_Click);
    connect(cmdHelp, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QDir(m_cartellaProgramma).filePath(QStringLiteral("COMPATTOREDB.HTM"))));
    });
    // textEdited reports only typing by the user, so the setText calls in start() and
    // txCopie_Change do not trigger the slot again.
    connect(txCopie, &QLineEdit::textEdited, this, &frmCompact::txCopie_Change);
    txCopie->installEventFilter(this);
    // Keeps the count for the next start, where start() reads it back unless the run is automatic.
    onFieldExit(txCopie, [this] {
        SaveSetting(kAppCompattore, QStringLiteral("Config"), QStringLiteral("Copies"), txCopie->text());
    });

    if (m_opzioni.copia) ckCopy->setChecked(true);
    if (m_opzioni.converti) ckConvert->setChecked(true);
    setWindowTitle(QStringLiteral(" Compressione e pulizia database  ver. 1.1.2"));

    // Sized by its captions, not by the folder it shows.
    manutenzione::AdattaAiTesti(*this);
    lbDestBackup->setText(m_opzioni.destBackup);
    // The box stands in the gap of the check box's text, wherever this
    // system's font puts it.
    {
        const int prima = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, ckCopy) +
                          style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, ckCopy) +
                          ckCopy->fontMetrics().horizontalAdvance(QStringLiteral("copia prima della pulizia (conserva "));
        // The caption's gap is ten blanks: one is already measured in `prima`, these are the other
        // nine. With `prima` 199, a gap of 30 and a box 17 wide, the box starts 199 + 13 / 2 = 205
        // pixels from the check box.
        const int vuoto = ckCopy->fontMetrics().horizontalAdvance(QString(9, QLatin1Char(' ')));
        txCopie->move(ckCopy->x() + prima + (vuoto - txCopie->width()) / 2, txCopie->y());
    }
}

void frmCompact::start() {
    show();
    if (m_opzioni.automatico) {
        txCopie->setText(QString::number(m_opzioni.numCopie));
        txCopie->setEnabled(false);
        // The whole run takes place inside this call, so start() returns in automatic mode only
        // after the work is over and the window hidden.
        cmdStart_Click();
        termina();
        return;
    }
    txCopie->setText(GetSetting(kAppCompattore, QStringLiteral("Config"), QStringLiteral("Copies"), QStringLiteral("1")));
}

void frmCompact::mostra(const QString& azione, const QString& file) {
    lbAction->setText(azione);
    lbFileName->setText(file);
    // A run does not return to the event loop between yields, so the captions are painted at once;
    // otherwise a long step would still show the previous one.
    lbAction->repaint();
    lbFileName->repaint();
}

bool frmCompact::cedi() {
    // Clicks on cmdAnnulla are delivered here during a run and set m_fine, which the next line
    // reports to the pass.
    QCoreApplication::processEvents();
    return !m_fine;
}

void frmCompact::cmdStart_Click() {
    // Events are processed during a run, so this guard keeps a second run from starting inside the
    // first.
    if (m_inCorso || m_fine) return;
    m_inCorso = true;
    cmdStart->setEnabled(false);
    cmdAnnulla->setText(QStringLiteral("interrompi"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The automatic count bypasses the text box, which would cut 12 down to 1.
    const int16_t copie = m_opzioni.automatico ? m_opzioni.numCopie : numeroCopie(txCopie->text());

    Interazione io;
    io.mostra = [this](const QString& a, const QString& f) { mostra(a, f); };
    io.cedi = [this] { return cedi(); };
    io.chiedi = [](const QString& testo, int bottoni) {
        // Override cursors form a stack: the arrow covers the wait cursor while the question is
        // open, and the restore below brings the wait cursor back.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int r = MsgBoxSistema(testo, bottoni, QString());
        QApplication::restoreOverrideCursor();
        return r;
    };
    // Has to run once on each way out of the run, to match the cursor set above and to let
    // cmdAnnulla end the program directly again.
    const auto fineCorsa = [this] {
        QApplication::restoreOverrideCursor();
        m_inCorso = false;
    };
    if (ckCopy->isChecked()) {
        const Esito e = passoBackup(m_database, m_opzioni.destBackup, copie, io);
        if (e == Esito::Interrotto) return fineCorsa(), termina();
        // cmdStart stays disabled, and with m_inCorso cleared a click on cmdAnnulla ends the
        // program at once.
        if (e == Esito::Fermato) return fineCorsa(); // the running look stays
    }
    // Any other result, a file passed over included, shows the closing caption.
    if (passoCompattazione(m_database, m_opzioni.automatico, io) == Esito::Interrotto) return fineCorsa(), termina();
    mostra(kPuliziaTerminata, QString());
    fineCorsa();
    cmdStart->setEnabled(true);
    cmdAnnulla->setText(QStringLiteral("esci"));
}

void frmCompact::cmdAnnulla_Click() {
    // Set before the test, so that a run under way finds the request at its next yield.
    m_fine = true;
    // During a run the end comes at the run's next yield.
    if (!m_inCorso) termina();
}

// Hides the window and leaves the actual ending to whoever listens to Fine(). With m_fine set,
// cmdStart_Click refuses any further run.
void frmCompact::termina() {
    m_fine = true;
    hide();
    emit Fine();
}

void frmCompact::txCopie_Change() {
    // Replaces what was typed by the number it reads as: a letter or an emptied box becomes "0".
    // Text that already matches is left alone, which keeps the cursor where it is.
    const QString testo = QString::number(numeroCopie(txCopie->text()));
    if (txCopie->text() != testo) txCopie->setText(testo);
}

bool frmCompact::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txCopie && event->type() == QEvent::FocusIn) {
        // Queued because a focus gained by a click is followed by the mouse press, which would
        // clear a selection made right now.
        QMetaObject::invokeMethod(txCopie, &QLineEdit::selectAll, Qt::QueuedConnection);
    } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(QDir(m_cartellaProgramma).filePath(QStringLiteral("COMPATTOREDB.HTM"))));
    }
    // The filter only observes; the events still go on to the watched widgets.
    return QWidget::eventFilter(watched, event);
}

} // namespace bn::compattore
