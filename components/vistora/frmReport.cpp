/*
 * Shows laid-out sheets in a preview window and sends them to a printer or a PDF file. The window
 * that reload creates replaces the one before it, and its m_surface holds the sheets that the
 * preview, printSheets and savePdf draw from. A caller lays out into that surface, then calls
 * documentComplete and showDocument to present it, or SetPrinter and printSheets to print without
 * showing it. Between the handlers the state is carried by the texts of lbPag, lbPagNum and cbZoom
 * and by m_selectedPrinter.
 */
#include "components/vistora/frmReport.h"

#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "widgets/FieldExit.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTemporaryFile>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bn::vistora {
namespace {

// Kept in a function-local static, so the hooks exist from the first use on, whatever the order in
// which other static objects are built.
PrinterHooks& hooks() {
    static PrinterHooks h;
    return h;
}

// A prepare hook takes over the whole choice, and the name is then not set here. Without a hook,
// an empty name leaves QPrinter on the printer it chose itself.
void pointPrinterAt(QPrinter& printer, const QString& name) {
    if (hooks().prepare) {
        hooks().prepare(printer, name);
        return;
    }
    if (!name.isEmpty()) printer.setPrinterName(name);
}

std::function<QString(const QString&)>& pdfFileNameHook() {
    static std::function<QString(const QString&)> h;
    return h;
}

// A QPointer turns null by itself when the window is deleted elsewhere, so current never returns a
// dangling pointer.
QPointer<frmReport>& loaded() {
    static QPointer<frmReport> window;
    return window;
}

// Design positions are twips; the screen shows them at 15 twips a pixel.
QRect twips(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// The strip below the sheets (500 twips) and the keys in it.
constexpr int kBottomStrip = 500 / 15;
// Smaller than the strip, which is 500 / 15 = 33 pixels, so that placeBottomKeys can centre a key
// with (33 - 25) / 2 = 4 pixels above it.
constexpr int kKeyHeight = 25;
// Room left for a window manager's frame and title bar.
constexpr int kFrameWidth = 8, kFrameHeight = 32;
// The view's own margins around a sheet and its scroll bar.
constexpr int kViewMargin = 110;

// The navigation pictures: a bar and one or two triangles, pointing left or
// right.
QPixmap arrowPicture(bool right, bool toEnd) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    QPainterPath path;
    if (right) {
        path.moveTo(3, 1);
        path.lineTo(9, 6);
        path.lineTo(3, 11);
    } else {
        path.moveTo(9, 1);
        path.lineTo(3, 6);
        path.lineTo(9, 11);
    }
    path.closeSubpath();
    p.drawPath(path);
    if (toEnd) p.drawRect(right ? QRectF(9, 1, 2, 10) : QRectF(1, 1, 2, 10));
    return pixmap;
}

stMultiButton* makeButton(QWidget* parent, const char* name, const QRect& geometry) {
    auto* b = new stMultiButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setButtonType(3);
    b->setColorScheme(2);
    b->setShowFocusRect(true);
    b->setBackColor(0xD8E9EC);
    b->setForeColor(0);
    b->setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    return b;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(geometry);
    return l;
}

// Rounds to the nearest whole number, halves away from zero: a value of 79.5 becomes 80. Used for
// the zoom and for the page numbers kept as label texts.
int32_t wholeValue(const QString& text) { return static_cast<int32_t>(std::lround(Val(text))); }

} // namespace

// One name for all windows: it outlives the window that reload deletes, and SetPrinter looks for
// it in the list of the next one.
QString frmReport::PrinterDeviceName;

void setPrinterHooks(PrinterHooks h) {
    // The list functions get copies of the two hooks first; once h has been moved from, they could
    // be empty.
    impostaElencoStampanti({h.names, h.defaultName});
    hooks() = std::move(h);
}

void setPdfFileNameHook(std::function<QString(const QString&)> hook) {
    pdfFileNameHook() = std::move(hook);
}

frmReport* frmReport::current() { return loaded().data(); }

frmReport* frmReport::reload() {
    if (loaded()) {
        // The old window goes before the new one is made, and its sheets go with it. The new one
        // is registered before Form_Load runs, so current already finds it.
        loaded()->close();
        delete loaded().data();
    }
    auto* window = new frmReport();
    loaded() = window;
    window->Form_Load();
    return window;
}

frmReport::frmReport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Report"));
    // The design sizes are for a small dialog font.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The widget is still hidden, so Qt holds the resize event back until the window is shown.
    // That is why resizeEvent can use ViewPro1, which is created only after this line.
    resize(9615 / 15, 6630 / 15);

    ViewPro1 = new QPrintPreviewWidget(this);
    ViewPro1->setObjectName(QStringLiteral("ViewPro1"));
    ViewPro1->setGeometry(twips(120, 720, 9615 - 240, 6630 - 720 - 500));
    // The preview widget holds no sheets of its own; it asks for them through this signal whenever
    // it is rebuilt, and paintPreview draws them from m_surface.
    connect(ViewPro1, &QPrintPreviewWidget::paintRequested, this, &frmReport::paintPreview);

    Frame1 = new QGroupBox(QStringLiteral("visualizzazione"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twips(120, 0, 4065, 670));
    cmdFirst = makeButton(Frame1, "cmdFirst", twips(1740, 270, 315, 315));
    cmdRew = makeButton(Frame1, "cmdRew", twips(2070, 270, 315, 315));
    cmdFwd = makeButton(Frame1, "cmdFwd", twips(2400, 270, 315, 315));
    cmdLast = makeButton(Frame1, "cmdLast", twips(2730, 270, 315, 315));
    // The button places its picture while it lays out a caption; without a
    // caption the picture stays where it was placed.
    const std::array<std::pair<stMultiButton*, QPixmap>, 4> pictures = {{{cmdFirst, arrowPicture(false, true)},
                                                                         {cmdRew, arrowPicture(false, false)},
                                                                         {cmdFwd, arrowPicture(true, false)},
                                                                         {cmdLast, arrowPicture(true, true)}}};
    for (const auto& [button, picture] : pictures) {
        button->setCaption(QStringLiteral(" "));
        button->setInsidePicture(picture);
        button->setCaption(QString());
    }
    cbZoom = new QComboBox(Frame1);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(true);
    cbZoom->setGeometry(twips(3120, 300, 855, 315));
    Label3[1] = makeLabel(Frame1, "Label3_1", QStringLiteral("di"), twips(960, 300, 225, 255));
    Label3[1]->setAlignment(Qt::AlignCenter);
    lbPagNum = makeLabel(Frame1, "lbPagNum", QStringLiteral("0"), twips(1200, 300, 495, 255));
    lbPagNum->setFrameShape(QFrame::Box);
    lbPagNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2 = makeLabel(Frame1, "Label2", QStringLiteral("zoom "), twips(3120, 120, 765, 255));
    Label3[0] = makeLabel(Frame1, "Label3_0", QStringLiteral("pag."), twips(120, 300, 300, 255));
    lbPag = makeLabel(Frame1, "lbPag", QStringLiteral("0"), twips(480, 300, 495, 255));
    lbPag->setFrameShape(QFrame::Box);
    lbPag->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    opSta[0] = new QRadioButton(QStringLiteral("questa pagina"), this);
    opSta[0]->setObjectName(QStringLiteral("opSta_0"));
    opSta[0]->setGeometry(twips(4290, 240, 1335, 195));
    opSta[1] = new QRadioButton(QStringLiteral("tutte le pagine"), this);
    opSta[1]->setObjectName(QStringLiteral("opSta_1"));
    opSta[1]->setGeometry(twips(4290, 465, 1335, 195));
    // The two radio buttons share the window as parent, which makes them exclude each other;
    // printing all pages is the starting choice.
    opSta[1]->setChecked(true);
    Label4 = makeLabel(this, "Label4", QStringLiteral("tipo stampa"), twips(4290, 0, 975, 255));
    Label4->setAlignment(Qt::AlignCenter);
    cmdPrint = makeButton(this, "cmdPrint", twips(5670, 30, 1215, 645));
    cmdPrint->setCaption(QStringLiteral("stampa"));
    Label1 = makeLabel(this, "Label1", QStringLiteral("stampa su :"), twips(6990, 0, 810, 195));
    Label1->adjustSize();
    cbPrinters = new QComboBox(this);
    cbPrinters->setObjectName(QStringLiteral("cbPrinters"));
    cbPrinters->setGeometry(twips(6960, 240, 2535, 315));
    cmdPdf = makeButton(this, "cmdPdf", QRect(0, 0, 90, kKeyHeight));
    cmdPdf->setCaption(QStringLiteral("salva PDF"));
    cmdChiudi = makeButton(this, "cmdChiudi", QRect(0, 0, 90, kKeyHeight));
    cmdChiudi->setCaption(QStringLiteral("chiudi"));
    // Captions first, keys second: placeBottomKeys counts back from the right edge using the
    // widths that fitCaptions may have enlarged.
    fitCaptions();
    placeBottomKeys();

    connect(cmdFirst, &stMultiButton::Click, this, &frmReport::cmdFirst_Click);
    connect(cmdRew, &stMultiButton::Click, this, &frmReport::cmdRew_Click);
    connect(cmdFwd, &stMultiButton::Click, this, &frmReport::cmdFwd_Click);
    connect(cmdLast, &stMultiButton::Click, this, &frmReport::cmdLast_Click);
    connect(cmdPrint, &stMultiButton::Click, this, &frmReport::cmdPrint_Click);
    // The activated signal comes only from a choice made by the user. Code that sets the index or
    // the text of a combo box has to call the handler or applyZoom itself, as Form_Load and
    // SetPrinter do.
    connect(cbZoom, &QComboBox::activated, this, &frmReport::cbZoom_Click);
    connect(cbPrinters, &QComboBox::activated, this, &frmReport::cbPrinters_Click);
    connect(cmdPdf, &stMultiButton::Click, this, &frmReport::cmdPdf_Click);
    connect(cmdChiudi, &stMultiButton::Click, this, &QWidget::close);
    // Leaving the zoom field after typing applies what was typed.
    onFieldExit(cbZoom->lineEdit(), [this] { cbZoom_Click(); });
}

frmReport::~frmReport() = default;

// Fills both lists and runs before anything is laid out, so it touches neither page numbers nor
// sheets; Form_Activate sets those later.
void frmReport::Form_Load() {
    const QString systemDefault = stampantePredefinita();
    for (const QString& name : nomiStampanti()) {
        cbPrinters->addItem(name);
        if (name == systemDefault) {
            cbPrinters->setCurrentIndex(cbPrinters->count() - 1);
            cbPrinters_Click();
        }
    }
    // Offers 30 to 150 in steps of ten. The box is editable, so other values can be typed as well.
    for (int z = 30; z <= 150; z += 10)
        cbZoom->addItem(QString::number(z));
    cbZoom->setEditText(QStringLiteral("80"));
    applyZoom(80);
}

// Brings the labels in line with the view and the surface, and applies the zoom and printer again.
// It runs at each activation of the window and once more from showDocument, so it must stay
// harmless when repeated.
void frmReport::Form_Activate() {
    lbPag->setText(QString::number(sheetOnShow()));
    lbPagNum->setText(QString::number(m_surface.sheetCount()));
    applyZoom(wholeValue(cbZoom->currentText()));
    SetPrinter();
}

bool frmReport::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

void frmReport::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A minimised window keeps the sizes it had, as its own size then says nothing about the room
    // for the sheets.
    if (isMinimized()) return;
    // Keeps 8 pixels free on either side and the strip below. At the design size of 641 by 442,
    // with the view starting at y 48, this gives 625 by 361.
    ViewPro1->resize(width() - 240 / 15, height() - ViewPro1->y() - kBottomStrip);
    placeBottomKeys();
}

void frmReport::placeBottomKeys() {
    const int y = height() - kBottomStrip + (kBottomStrip - kKeyHeight) / 2;
    // Placed from the right edge inwards: in a window 641 wide with keys of 90, cmdChiudi stands
    // at 543 and cmdPdf at 445. The second position depends on the first, so the order counts.
    cmdChiudi->move(width() - 8 - cmdChiudi->width(), y);
    cmdPdf->move(cmdChiudi->x() - 8 - cmdPdf->width(), y);
}

// The faces here may be wider than the ones the design sizes were drawn for:
// a control whose caption would be cut is widened, and the controls on its
// right move along, so that every caption shows whole.
void frmReport::fitCaptions() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label3[0], Label3[1], Label2, Label4, Label1, opSta[0], opSta[1]})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    for (stMultiButton* b : {cmdPrint, cmdPdf, cmdChiudi})
        b->resize(std::max(b->width(), b->fontMetrics().horizontalAdvance(b->Caption()) + 16), b->height());
    // Columns from left to right; a column that would overlap the one before
    // it moves right.
    using Column = std::vector<QWidget*>;
    // Moves columns only to the right and returns the last right edge. If the first label, at x 8,
    // grows to 30 wide, it ends at 38; lbPag then moves from 32 to 38 and ends at 71, which pushes
    // the next label from 64 to 71. Gaps in the design absorb growth before anything moves, and
    // the widgets of one column shift together.
    auto flow = [](const std::vector<Column>& columns) {
        int right = 0;
        for (const Column& column : columns) {
            int left = INT_MAX;
            for (const QWidget* w : column)
                left = std::min(left, w->x());
            const int shift = std::max(0, right - left);
            for (QWidget* w : column) {
                w->move(w->x() + shift, w->y());
                right = std::max(right, w->x() + w->width());
            }
        }
        return right;
    };
    const int inside = flow({{Label3[0]},
                             {lbPag},
                             {Label3[1]},
                             {lbPagNum},
                             {cmdFirst},
                             {cmdRew},
                             {cmdFwd},
                             {cmdLast},
                             {Label2, cbZoom}});
    const int title = Frame1->fontMetrics().horizontalAdvance(Frame1->title()) + 24;
    // The frame has to reach its final width before the second flow, where it is the first column
    // and decides how far the controls to its right are pushed.
    Frame1->resize(std::max({Frame1->width(), inside + 8, title}), Frame1->height());
    Label4->resize(std::max(Label4->width(), std::max(opSta[0]->width(), opSta[1]->width())),
                   Label4->height());
    const int top = flow({{Frame1}, {Label4, opSta[0], opSta[1]}, {cmdPrint}, {Label1, cbPrinters}});
    const int bottom = 8 + cmdPdf->width() + 8 + cmdChiudi->width() + 8;
    // Neither the top row nor the two bottom keys may be cut, so the wider of the two sets the
    // limit. With keys of 90 pixels the bottom needs 8 + 90 + 8 + 90 + 8 = 204.
    setMinimumWidth(std::max(top + 8, bottom));
}

// A name that is not in the list, the empty one included, leaves the current selection as it is.
// The comparison is exact, including case. With no printers at all the print key is disabled,
// while saving a PDF stays possible.
void frmReport::SetPrinter() {
    for (int i = 0; i < cbPrinters->count(); ++i) {
        if (cbPrinters->itemText(i) == PrinterDeviceName) {
            cbPrinters->setCurrentIndex(i);
            cbPrinters_Click();
        }
    }
    if (cbPrinters->count() == 0) cmdPrint->setEnabled(false);
}

// To be called once the layout is finished: updatePreview makes the widget request all the sheets
// again through paintPreview. The page can be chosen only after that, when the pages exist.
void frmReport::documentComplete() {
    ViewPro1->updatePreview();
    ViewPro1->setCurrentPage(1);
}

void frmReport::showDocument(QWidget* owner) {
    // While a modal dialog is open it would block input to an ordinary window, so the preview
    // becomes modal too. Qt wants this set before the window is shown.
    if (QApplication::activeModalWidget()) setWindowModality(Qt::ApplicationModal);
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        // A sheet whole across at the zoom, as tall as the screen allows.
        const double pixels = logicalDpiX() / 1440.0 * m_zoom / 100.0;
        const QSize wanted(static_cast<int>(std::lround(m_surface.paperWidth() * pixels)) + kViewMargin + 16,
                           ViewPro1->y() + static_cast<int>(std::lround(m_surface.paperHeight() * pixels)) +
                               kViewMargin + kBottomStrip);
        const QRect place = previewGeometry(screen->availableGeometry(),
                                            owner && owner->isVisible() ? owner->frameGeometry() : QRect(),
                                            QSize(std::max(minimumWidth(), width()), height()), wanted);
        resize(place.size());
        move(place.topLeft());
    }
    show();
    raise();
    activateWindow();
    // Offscreen there is no activation: what it sets is set here as well.
    Form_Activate();
}

int32_t frmReport::sheetOnShow() const { return ViewPro1->currentPage(); }

// The navigation keys write the target page into lbPag and then call this, so the label is the one
// source of the page to show.
void frmReport::showSheet() {
    ViewPro1->setCurrentPage(wholeValue(lbPag->text()));
    ViewPro1->update();
}

void frmReport::cmdFirst_Click() {
    lbPag->setText(QStringLiteral("1"));
    showSheet();
}

void frmReport::cmdRew_Click() {
    const int32_t sheet = wholeValue(lbPag->text());
    // At the first page the number stays as it is, and showSheet merely brings the view back to
    // it. cmdFwd_Click treats the last page in the same way.
    if (sheet > 1) lbPag->setText(QString::number(sheet - 1));
    showSheet();
}

void frmReport::cmdFwd_Click() {
    const int32_t sheet = wholeValue(lbPag->text());
    if (wholeValue(lbPagNum->text()) > sheet) lbPag->setText(QString::number(sheet + 1));
    showSheet();
}

void frmReport::cmdLast_Click() {
    lbPag->setText(lbPagNum->text());
    showSheet();
}

void frmReport::cmdPrint_Click() {
    // The single page is the one the view shows at this moment, which may differ from lbPag after
    // scrolling. Page numbers are 1-based and both ends are included.
    if (opSta[1]->isChecked())
        printSheets(1, wholeValue(lbPagNum->text()));
    else
        printSheets(sheetOnShow(), sheetOnShow());
}

// Gives the size without the window frame but leaves room for it. The screen limit is applied
// last, so it wins even over the least size. On an area of 1920 by 1040 without an owner, a wanted
// 766 by 1100 becomes 766 by 1008 at x 959 - 383 = 576; y would be 519 - 520 = -1 and is clamped
// to 0.
QRect previewGeometry(const QRect& area, const QRect& owner, const QSize& least, const QSize& wanted) {
    const int w = std::min(area.width() - kFrameWidth, std::max(least.width(), wanted.width()));
    const int h = std::min(area.height() - kFrameHeight, std::max(least.height(), wanted.height()));
    const QPoint centre = owner.isValid() ? owner.center() : area.center();
    // std::clamp requires that the upper bound is not below the lower one; the inner max ensures
    // this when the window hardly fits. The + 1 is there because QRect::right is the last pixel
    // inside the area.
    const int x = std::clamp(centre.x() - w / 2, area.left(),
                             std::max(area.left(), area.right() + 1 - w - kFrameWidth));
    const int y = std::clamp(centre.y() - (h + kFrameHeight) / 2, area.top(),
                             std::max(area.top(), area.bottom() + 1 - h - kFrameHeight));
    return QRect(x, y, w, h);
}

void frmReport::cmdPdf_Click() {
    // A hook, when set, answers in place of the file dialog. In both cases an empty name means
    // that the user cancelled, and nothing is written or reported.
    QString name = pdfFileNameHook() ? pdfFileNameHook()(m_pdfName)
                                     : QFileDialog::getSaveFileName(this, QStringLiteral("salva PDF"),
                                                                    m_pdfName, QStringLiteral("PDF (*.pdf)"));
    if (name.isEmpty()) return;
    if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");
    if (!savePdf(name))
        MsgBoxSistema(QStringLiteral("Impossibile salvare il file ") + name, mb::OKOnly,
                      QStringLiteral("Report"));
}

bool frmReport::savePdf(const QString& fileName) {
    // Written under another name first, so that a failed save leaves a file
    // of that name as it was.
    QTemporaryFile part(fileName + QStringLiteral(".XXXXXX"));
    if (!part.open()) return false;
    // Opening has created the file and fixed its unique name; it is closed again because the
    // printer writes to it by that name.
    part.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    printer.setDocName(QFileInfo(fileName).completeBaseName());
    if (!m_surface.print(printer, 1, m_surface.sheetCount())) return false;
    // On POSIX systems std::rename replaces an existing file in one step, whereas QFile::rename
    // refuses when the target exists. It takes raw bytes, hence encodeName for both names.
    if (std::rename(QFile::encodeName(part.fileName()).constData(),
                    QFile::encodeName(fileName).constData()) != 0)
        return false;
    // The temporary name no longer exists after the rename, so the destructor has nothing left to
    // remove.
    part.setAutoRemove(false);
    return true;
}

void frmReport::cbZoom_Click() { applyZoom(wholeValue(cbZoom->currentText())); }

void frmReport::cbPrinters_Click() {
    // An index of -1 means that nothing is selected; the printer chosen earlier then stays in
    // m_selectedPrinter.
    if (cbPrinters->currentIndex() >= 0) m_selectedPrinter = cbPrinters->currentText();
}

void frmReport::applyZoom(int32_t percent) {
    // Remembered as a percentage because showDocument sizes the window from it; the view takes a
    // factor, so 80 becomes 0.8.
    m_zoom = percent;
    ViewPro1->setZoomMode(QPrintPreviewWidget::CustomZoom);
    ViewPro1->setZoomFactor(percent / 100.0);
}

// Builds a new QPrinter for each job, so no setting carries over from one to the next. The result
// tells whether the surface could print the sheets, and VantuPreview turns false into its printer
// error.
bool frmReport::printSheets(int32_t first, int32_t last) {
    QPrinter printer(QPrinter::HighResolution);
    pointPrinterAt(printer, m_selectedPrinter);
    return m_surface.print(printer, first, last);
}

void frmReport::paintPreview(QPrinter* printer) {
    // The page setup has to be in place before the painter starts, since the first page begins at
    // that moment.
    m_surface.preparePrinter(*printer);
    QPainter painter(printer);
    for (int32_t s = 0; s < m_surface.sheetCount(); ++s) {
        // A new page is started between sheets only; one before the first would put an empty page
        // in front. Sheets are counted from 0 here, unlike in printSheets.
        if (s > 0) printer->newPage();
        m_surface.paintSheet(painter, printer->resolution(), s);
    }
}

void frmReport::colour(int32_t buttons, int32_t textBack, int32_t textFore, int32_t textOnWindow, int32_t window,
                       int32_t windowEvid) {
    auto paint = [](QWidget* w, QPalette::ColorRole background, int32_t back, QPalette::ColorRole text,
                    int32_t fore) {
        QPalette p = w->palette();
        p.setColor(background, vbColor(back));
        p.setColor(text, vbColor(fore));
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    // Labels with a border keep the colours they have: they are pinned before
    // the window's colours would reach them.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->frameShape() == QFrame::NoFrame) continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::WindowText));
        p.setColor(QPalette::Window, p.color(QPalette::Window));
        label->setPalette(p);
    }
    paint(this, QPalette::Window, window, QPalette::WindowText, textOnWindow);
    paint(Frame1, QPalette::Window, windowEvid, QPalette::WindowText, textOnWindow);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->frameShape() != QFrame::NoFrame) continue;
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, vbColor(textOnWindow));
        label->setPalette(p);
        // Without a background of its own, a label lets the colour behind it show through, be it
        // that of the frame or of the window.
        label->setAutoFillBackground(false);
    }
    for (stMultiButton* b : findChildren<stMultiButton*>()) {
        b->setColorScheme(2);
        b->setBackColor(buttons);
        b->setForeColor(textOnWindow);
    }
    // The radio buttons lie directly on the window, outside the frame, so they take the window's
    // colour and not windowEvid.
    for (QRadioButton* o : opSta) {
        QPalette p = o->palette();
        p.setColor(QPalette::WindowText, vbColor(textOnWindow));
        p.setColor(QPalette::Window, vbColor(window));
        o->setPalette(p);
    }
    (void)textBack;
    (void)textFore;
}

} // namespace bn::vistora
