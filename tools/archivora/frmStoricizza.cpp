/*
 * Builds the dialog that asks for a day and a history file name, then runs storicizza() with them
 * and shows its steps in the status bar. Changing the day rewrites the proposed name, and leaving
 * the name field checks it at once. The start button gathers the fields and the global connection,
 * store and operator into a Parametri; only a run that ends in Esito::Fatto goes on to the
 * compaction program and closes the window. The exit button, the window's own close and a finished
 * run all meet in termina(), which emits Fine once.
 */
#include "tools/archivora/frmStoricizza.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/SystemMessageBox.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "shell/ShellWidgets.h"
#include "tools/archivora/Storicizza.h"
#include "tools/common/AdattaFinestra.h"
#include "tools/common/ColoriFinestra.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFont>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>

namespace bn::archivora {
namespace {

QLabel* etichetta(QWidget* parent, const char* name, const QString& text, const QRect& place, Qt::Alignment a) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    l->setAlignment(a);
    // Only centred texts wrap: Label1 may break over several lines, while the right-aligned
    // captions stay on one and are fitted by their width.
    l->setWordWrap(a & Qt::AlignHCenter);
    return l;
}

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

frmStoricizza::frmStoricizza(QString cartellaProgramma, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_cartellaProgramma(std::move(cartellaProgramma)),
      m_avvio([](const QString& programma, const QStringList& argomenti) {
          return QProcess::startDetached(programma, argomenti);
      }) {
    setObjectName(QStringLiteral("frmStoricizza"));
    setWindowTitle(QStringLiteral("Storicizzazione Banconova"));
    setFixedSize(twipsToPixels(4305 - 60), twipsToPixels(2040 + 285));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    Label1 = etichetta(this, "Label1",
                       QStringLiteral("ATTENZIONE! QUESTA PROCEDURA SPOSTA DATI DAL DATABASE PRINCIPALE DI BANCONOVA "
                                      "AD UN FILE STORICO"),
                       twipsRect(90, 90, 4125, 645), Qt::AlignHCenter | Qt::AlignTop);
    Label4 = etichetta(this, "Label4", QStringLiteral("storicizza fino al"), twipsRect(120, 795, 1275, 285),
                       Qt::AlignRight | Qt::AlignVCenter);
    dpAData = new QDateEdit(this);
    dpAData->setObjectName(QStringLiteral("dpAData"));
    dpAData->setCalendarPopup(true);
    dpAData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dpAData->setGeometry(twipsRect(1500, 780, 1275, 315));
    Label = etichetta(this, "Label", QStringLiteral("nome del file"), twipsRect(120, 1140, 1275, 285),
                      Qt::AlignRight | Qt::AlignVCenter);
    txFileName = new QLineEdit(this);
    txFileName->setObjectName(QStringLiteral("txFileName"));
    txFileName->setGeometry(twipsRect(1500, 1140, 2655, 285));
    onFieldExit(txFileName, [this] { txFileName_LostFocus(); });
    cmdStoricizza =
        bottone(this, "cmdStoricizza", QStringLiteral("avvia storicizzazione"), twipsRect(60, 1500, 2415, 435));
    cmdEsci = bottone(this, "cmdEsci", QStringLiteral("esci senza fare niente"), twipsRect(2550, 1500, 1695, 435));
    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    // A plain QWidget does not place a status bar by itself, so it is laid along the bottom edge
    // by hand. height() and width() are read here, which is why the fixed size is set earlier.
    SB->setGeometry(0, height() - twipsToPixels(285), width(), twipsToPixels(285));

    connect(dpAData, &QDateEdit::dateChanged, this, &frmStoricizza::dpAData_Change);
    connect(cmdStoricizza, &stMultiButton::Click, this, &frmStoricizza::cmdStoricizza_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmStoricizza::termina);

    // A day after today cannot be chosen: its documents are still being made.
    dpAData->setMaximumDate(Clock::today());
    dpAData->setDate(QDate(Clock::today().year(), 1, 1));
    // setDate() emits dateChanged only when the date differs from the one held; the direct call
    // fills in the proposed name in either case.
    dpAData_Change();
    manutenzione::AvvioFinestra(*this);
    // Comes last because it measures captions, fonts and positions as they are at the call: a
    // control added or a text changed after it would not be fitted.
    manutenzione::AdattaAiTesti(*this);
}

void frmStoricizza::dpAData_Change() {
    // Replaces whatever was typed: 1 January 2024 gives STORICO_AL_2024_01_01. A name of one's
    // own, such as that of a stopped run to be finished, must therefore be entered after the day.
    txFileName->setText(QStringLiteral("STORICO_AL_") + dpAData->date().toString(QStringLiteral("yyyy_MM_dd")));
}

void frmStoricizza::txFileName_LostFocus() {
    const QString nome = txFileName->text();
    // The form is judged first, so that only a plain file name reaches filePath(); one with
    // separators could point to another folder.
    QString problema = problemaNome(nome);
    if (problema.isEmpty() && QFileInfo::exists(QDir(m_cartellaProgramma).filePath(nome)))
        problema = QStringLiteral("il file ") + nome + QStringLiteral(" esiste già. Scegliere un nome diverso");
    if (problema.isEmpty()) return;
    MsgBoxSistema(problema, mb::OKOnly);
    txFileName->setFocus();
}

void frmStoricizza::cmdStoricizza_Click() {
    const QString d = dpAData->date().toString(QStringLiteral("dd/MM/yyyy"));
    // "escluso" because the chosen day itself stays: with 01/01/2024 the last documents to move
    // are those of 31/12/2023.
    if (gMsg->MsgBox(QStringLiteral("Confermi passaggio in storico di tutti i dati fino al ") + d +
                         QStringLiteral(" escluso?"),
                     260, QString(), 0, false) == mb::No)
        return;
    Parametri p;
    p.connectionString = gConnectionString;
    p.cartellaStorici = QDir(m_cartellaProgramma).filePath(QStringLiteral("STORICI"));
    p.nome = txFileName->text();
    p.giorno = dpAData->date();
    p.codPV = gCodPV;
    p.operatore = gOperatore;
    p.stato = [this](const QString& s) {
        SB->showMessage(s);
        // storicizza() is called on the GUI thread, so an ordinary update would wait for the event
        // loop; repaint() draws the step's text at once.
        SB->repaint();
    };
    // The other outcomes have already been explained by storicizza() itself. The window stays open
    // with its fields as they were, so after Incompleto the same name and day can be started
    // again.
    if (storicizza(p) != Esito::Fatto) return;
    const QDir cartella(m_cartellaProgramma);
    // Compaction is an extra: without an executable of that name, or with an empty m_avvio, the
    // operation still counts as done. The default start is detached, so the compaction goes on
    // after this program quits.
    if (QFileInfo(cartella.filePath(QStringLiteral("compattore"))).isExecutable() && m_avvio)
        m_avvio(cartella.filePath(QStringLiteral("compattore")), {QStringLiteral("/A")});
    SB->clearMessage();
    gMsg->MsgBox(QStringLiteral("Operazione effettuata"), 8, QString(), 0, false);
    termina();
}

void frmStoricizza::termina() {
    // A later close of the hidden window comes here again through closeEvent(); the flag keeps
    // Fine from being emitted twice.
    if (m_finito) return;
    m_finito = true;
    hide();
    emit Fine();
}

void frmStoricizza::closeEvent(QCloseEvent* event) {
    event->accept();
    termina();
}

} // namespace bn::archivora
