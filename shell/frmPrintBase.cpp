/*
 * Builds the print dialog and runs its print command, leaving it to the subclass to say where
 * fields, rows and cells come from. A subclass fills the list between iniziaElenco and
 * chiudiElenco; the user then ticks and reorders the entries. cmdStampa_Click turns the ticked
 * entries into a PrintJob, asks campo, righe and cella for the data, and sends the composed pages
 * to the preview or the printer, so the source must stay attached until that call returns. Cancel,
 * Escape and the window's close button all end in cmdAnnulla_Click, which also unloads the dialog.
 */
#include "shell/frmPrintBase.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "shell/PrintDialogRules.h"
#include "shell/PrintDocument.h"
#include "shell/frmOccupato.h"
#include "shell/ShellWidgets.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace bn {
namespace {

// The grid variant reads the key back through Qt::UserRole directly, so this value must not be
// changed here alone.
constexpr int kKeyRole = Qt::UserRole;

// A function-local static, handed out by reference so that the setter and Prw_Exporting share one
// hook; while it is empty the system's file dialog is used.
std::function<QString(const QString&, const QString&)>& saveFileHook() {
    static std::function<QString(const QString&, const QString&)> hook;
    return hook;
}

QLabel* etichetta(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(twipsToPixels(left), twipsToPixels(top));
    l->adjustSize();
    return l;
}

// Margins start at 7 and take at most two characters; normalizzaMargine adjusts the text when
// editing ends.
QLineEdit* margine(QWidget* parent, const char* name, int left) {
    auto* t = new QLineEdit(QStringLiteral("7"), parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setGeometry(twipsRect(left, 570, 375, 285));
    t->setAlignment(Qt::AlignCenter);
    t->setMaxLength(2);
    return t;
}

stMultiButton* bottone(QWidget* parent, const char* name, QRect geometry, const QFont& font, int32_t colour) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    impostaBottone(*b, 7, 2, font, colour, gColTextOnWindow, true);
    return b;
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
}

QSize ToggleSwitch::sizeHint() const {
    return QSize(145, 43);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor face = isChecked() ? QColor(255, 0, 0) : vbColor(gColButtons);
    const QColor text = isChecked() ? QColor(0, 0, 0) : vbColor(gColTextOnWindow);
    p.fillRect(rect(), face);
    // Raised while cleared, pressed in while ticked.
    p.setPen(isChecked() ? face.darker(170) : face.lighter(150));
    // Top and left edges take one shade, bottom and right the other; swapping the shades between
    // the states gives the raised or sunken look.
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(isChecked() ? face.lighter(150) : face.darker(170));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, this->text());
    if (hasFocus()) p.drawRect(rect().adjusted(3, 3, -4, -4));
}

frmPrintBase::frmPrintBase(QWidget* parent, double controlFontSize, bool listLayout) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(twipsToPixels(5235), twipsToPixels(3870));
    setFont(shellFont(QStringLiteral("Arial"), 12));
    const QFont controls = shellFont(QStringLiteral("Arial"), controlFontSize);

    Label1 = etichetta(this, "Label1", 60, 0, QStringLiteral("campi da stampare"));
    Label1->setFont(controls);
    lsFields = new QListWidget(this);
    lsFields->setObjectName(QStringLiteral("lsFields"));
    lsFields->setGeometry(twipsRect(30, 270, 2865, 3090));

    QFont arrows = shellFont(QStringLiteral("Arial"), 11.25, true);
    // Only the arrows, the printer button and the cancel button are placed differently in the two
    // layouts.
    if (listLayout) {
        cmdUp = bottone(this, "cmdUp", twipsRect(240, 3420, 1185, 375), arrows, gColButtons);
        cmdDown = bottone(this, "cmdDown", twipsRect(1560, 3420, 1185, 375), arrows, gColButtons);
    } else {
        cmdUp = bottone(this, "cmdUp", twipsRect(60, 3420, 1365, 375), arrows, gColButtons);
        cmdDown = bottone(this, "cmdDown", twipsRect(1500, 3420, 1365, 375), arrows, gColButtons);
    }
    cmdUp->setCaption(QStringLiteral("\u2191"));
    cmdDown->setCaption(QStringLiteral("\u2193"));

    Label2 = etichetta(this, "Label2", 2970, 300, QStringLiteral("marg.orizz."));
    txMargHor = margine(this, "txMargHor", 2970);
    Label4[0] = etichetta(this, "Label4_0", 3390, 600, QStringLiteral("mm"));
    Label3 = etichetta(this, "Label3", 4140, 300, QStringLiteral("marg.vert."));
    txMargVert = margine(this, "txMargVert", 4140);
    Label4[1] = etichetta(this, "Label4_1", 4560, 600, QStringLiteral("mm"));
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label4[0]), static_cast<QWidget*>(Label4[1]),
                       static_cast<QWidget*>(txMargHor), static_cast<QWidget*>(txMargVert)})
        w->setFont(controls);

    cmdImpostaStampante =
        bottone(this, "cmdImpostaStampante",
                listLayout ? twipsRect(2970, 930, 2175, 495) : twipsRect(3000, 900, 2175, 495), controls,
                gColButtons);
    ckAnteprima = new ToggleSwitch(this);
    ckAnteprima->setObjectName(QStringLiteral("ckAnteprima"));
    ckAnteprima->setGeometry(twipsRect(2970, 1440, 2175, 645));
    ckAnteprima->setFont(controls);
    // Ticked before toggled is connected, so no slot runs here; the constructor calls
    // ckAnteprima_Click itself further down.
    ckAnteprima->setChecked(true);
    cmdStampa = bottone(this, "cmdStampa", twipsRect(2970, 2130, 2175, 1095), controls, gColButtons);
    cmdAnnulla = bottone(this, "cmdAnnulla",
                         listLayout ? twipsRect(2970, 3240, 2175, 555) : twipsRect(3000, 3240, 2175, 555),
                         controls, gColCancel);

    // Loading: captions, style, the preview switch's colours.
    setWindowTitle(Traduci(QStringLiteral("Stampa lista")));
    Label1->setText(Traduci(QStringLiteral("campi da stampare")));
    Label2->setText(Traduci(QStringLiteral("marg.orizz.")));
    Label3->setText(Traduci(QStringLiteral("marg.vert.")));
    // The labels were sized for the Italian text, and a translation may be longer or shorter.
    for (QLabel* l : {Label1, Label2, Label3})
        l->adjustSize();
    cmdImpostaStampante->setCaption(Traduci(QStringLiteral("imposta stampante")));
    ckAnteprima->setText(Traduci(QStringLiteral("mostra anteprima prima della stampa")));
    cmdStampa->setCaption(Traduci(QStringLiteral("stampa")));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    ImpostaStileForm(*this);
    ckAnteprima_Click();

    connect(lsFields, &QListWidget::currentRowChanged, this, &frmPrintBase::lsFields_Click);
    connect(cmdUp, &stMultiButton::Click, this, [this] { sposta(-1); });
    connect(cmdDown, &stMultiButton::Click, this, [this] { sposta(1); });
    connect(txMargHor, &QLineEdit::editingFinished, this,
            [this] { txMargHor->setText(normalizzaMargine(txMargHor->text())); });
    connect(txMargVert, &QLineEdit::editingFinished, this,
            [this] { txMargVert->setText(normalizzaMargine(txMargVert->text())); });
    connect(cmdImpostaStampante, &stMultiButton::Click, this, &frmPrintBase::cmdImpostaStampante_Click);
    connect(ckAnteprima, &ToggleSwitch::toggled, this, &frmPrintBase::ckAnteprima_Click);
    connect(cmdStampa, &stMultiButton::Click, this, &frmPrintBase::cmdStampa_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmPrintBase::cmdAnnulla_Click);

    // The top left corner goes half the dialog's size up and left of the screen's centre; without
    // a screen the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmPrintBase::~frmPrintBase() = default;

// Passing an empty function brings the system's dialog back.
void frmPrintBase::setSaveFileNameHook(std::function<QString(const QString&, const QString&)> hook) {
    saveFileHook() = std::move(hook);
}

// Escape arrives here. cmdAnnulla_Click ends the dialog with done() and not with reject(), so
// there is no recursion.
void frmPrintBase::reject() {
    cmdAnnulla_Click();
}

// cmdAnnulla_Click already hides and ends the dialog, so the event itself is refused and Qt's own
// closing does not run as well.
void frmPrintBase::closeEvent(QCloseEvent* event) {
    event->ignore();
    cmdAnnulla_Click();
}

// scarica must put the deletion off, as both variants do with deleteLater, because done() still
// runs on this object afterwards.
void frmPrintBase::cmdAnnulla_Click() {
    scarica();
    done(QDialog::Rejected);
}

void frmPrintBase::iniziaElenco(const QString& title) {
    m_titolo = title;
    lsFields->clear();
    MostraOccupato();
}

// The new item appends itself to lsFields, which owns it, so the order of the calls is the initial
// order of the printed columns.
void frmPrintBase::aggiungiCampo(const QString& text, const QString& key) {
    auto* item = new QListWidgetItem(text, lsFields);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    item->setData(kKeyRole, key);
}

void frmPrintBase::chiudiElenco() {
    // The list would make its first entry current when it takes the focus.
    cmdStampa->setFocus();
    lsFields->setCurrentRow(-1);
    // Called by hand because currentRowChanged is not emitted when the row was already -1.
    lsFields_Click();
    NascondiOccupato();
}

// With three entries, row 0 enables only the down arrow (0 < 2), row 2 only the up arrow, and row
// -1, no current entry, neither.
void frmPrintBase::lsFields_Click() {
    const int row = lsFields->currentRow();
    cmdUp->setEnabled(row > 0);
    cmdDown->setEnabled(row >= 0 && row < lsFields->count() - 1);
}

// Swaps text, tick and key between two neighbouring items instead of moving an item, then makes
// the other row current, so that repeated clicks carry the same field along. The three must travel
// together, since campo finds the column by the text or the key of the entry.
void frmPrintBase::sposta(int verso) {
    const int da = lsFields->currentRow();
    const int a = da + verso;
    // Nothing is selected, or the entry is already at the end in that direction.
    if (da < 0 || a < 0 || a >= lsFields->count()) return;
    QListWidgetItem* x = lsFields->item(da);
    QListWidgetItem* y = lsFields->item(a);
    const QString testo = x->text();
    const Qt::CheckState spunta = x->checkState();
    const QVariant chiave = x->data(kKeyRole);
    x->setText(y->text());
    x->setCheckState(y->checkState());
    x->setData(kKeyRole, y->data(kKeyRole));
    y->setText(testo);
    y->setCheckState(spunta);
    y->setData(kKeyRole, chiave);
    lsFields->setCurrentRow(a);
    lsFields_Click();
}

void frmPrintBase::ckAnteprima_Click() {
    ckAnteprima->update();
}

// The dialog works on the shared currentPrinter() itself, so the choice outlives this window, and
// the grid variant's paginaVerticale takes its page from there. A hook, when set, replaces the
// dialog.
void frmPrintBase::cmdImpostaStampante_Click() {
    QPrinter& printer = currentPrinter();
    if (printerSetupHook()) {
        printerSetupHook()(printer);
        return;
    }
    QPrintDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Impostazione stampante"));
    dlg.exec();
}

// Answers the Exporting signal of Prw by setting its ExportFileName. A cancelled file dialog
// returns an empty string, so the question is asked again; a hook must likewise return a name in
// the end, or the loop does not finish.
void frmPrintBase::Prw_Exporting(int32_t& format) {
    const QString titolo = QStringLiteral("Esportazione file");
    const QString estensione = estensioneEsportazione(format);
    QString nome;
    // There is no way out of the export but a file name.
    while (nome.isEmpty()) {
        if (saveFileHook())
            nome = saveFileHook()(titolo, estensione);
        else
            nome = QFileDialog::getSaveFileName(this, titolo, QString(),
                                                QStringLiteral("*") + estensione + QStringLiteral(";;*.*"));
    }
    Prw->ExportFileName = nomeEsportazione(nome, format);
}

void frmPrintBase::cmdStampa_Click() {
    // Without a printer the pages go to the preview, from which they can be
    // saved as a PDF file.
    const bool anteprima = ckAnteprima->isChecked() || !stampanteDisponibile();
    PrintJob job;
    job.margH = margineCm(txMargHor->text());
    job.margV = margineCm(txMargVert->text());
    MostraOccupato();
    // A RuntimeError raised before hide(), for example by campo for a column it cannot find,
    // leaves the dialog open with its list and margins as they were.
    try {
        Prw = new PrintDocument(this);
        connect(Prw, &PrintDocument::Exporting, this, &frmPrintBase::Prw_Exporting);
        job.title = m_titolo;
        job.today = Clock::today();
        paginaVerticale(job.pageWidth, job.pageHeight);
        // Maps the position of a printed field to its source column, since unticked entries leave
        // gaps. With entries for columns 1, 2 and 3 and the second unticked, colonne is {1, 3},
        // and a cell asked for field 1 comes from column 3.
        QList<int> colonne;
        for (int i = 0; i < lsFields->count(); ++i) {
            if (lsFields->item(i)->checkState() != Qt::Checked) continue;
            int colonna = 0;
            job.fields << campo(i, colonna);
            colonne << colonna;
        }
        job.rows = righe();
        // colonne is captured by value because it ends with the try block, while job lives on
        // until the method returns.
        job.cell = [this, colonne](int riga, int f) { return cella(riga, colonne[f]); };
        const PrintLayoutChoice layout = preparaDocumento(*Prw, job);
        // Hiding ends a running exec(), but that returns only once this handler has finished, so
        // the grid or list is still attached while the pages are composed.
        hide();
        componiPagine(*Prw, job, layout);
        if (anteprima) {
            NascondiOccupato();
            // The document is deleted below, so this call must not return before the preview is
            // finished with it.
            Prw->ShowPreview();
        } else {
            // Page by page, with the progress and the key to stop it.
            LavoroLungo lavoro;
            // A false result after the user stopped the job is not an error; only a failure
            // without cancellation is reported.
            if (!Prw->PrintDoc(lavoro.avanzamento()) && !lavoro.annullato())
                throw RuntimeError(482, QStringLiteral("Errore della stampante"));
        }
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        MostraErrore(e, luogoErrore());
    }
    // Reached after success and after a reported error alike; Prw goes back to nullptr, its value
    // between prints.
    delete Prw;
    Prw = nullptr;
    NascondiOccupato();
}

} // namespace bn
