/*
 * Holds pages of texts and lines measured in centimetres and brings them to a printer, a preview
 * window, a PDF or an export file. Pages are either stored one after the other by NewPage, TextBox
 * and Line, or made on demand by the function given to impostaPagine; page() hides the difference
 * from its callers. Paper, screen and PDF share paintPage, which takes only a scale in pixels per
 * centimetre. The printer's layout is set from the first page before painting and put back
 * afterwards, because currentPrinter is shared by the whole process. Hooks can stand in for the
 * windows.
 */
#include "shell/PrintDocument.h"

#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "widgets/PrintFonts.h"
#include "widgets/Stampanti.h"

#include "core/CommonHelpers.h"
#include "shell/frmOccupato.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLabel>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace bn {
namespace {

// Each hook lives in a function-local static, built at its first use, so it can be set before
// anything else here has run. An empty function means the real window is shown.
std::function<void(PrintDocument&)>& previewHook() {
    static std::function<void(PrintDocument&)> hook;
    return hook;
}
std::function<void(const QString&, const std::function<void(QPrinter&)>&)>& anteprimaHook() {
    static std::function<void(const QString&, const std::function<void(QPrinter&)>&)> hook;
    return hook;
}
// The hook's answer stands for the user's: false means the print was given up.
std::function<bool(QPrinter&)>& setupHook() {
    static std::function<bool(QPrinter&)> hook;
    return hook;
}

// Sizes are compared in centimetres, so this allows half a millimetre of difference for rounding
// in the page layout.
bool near(double a, double b) {
    return std::abs(a - b) < 0.05;
}

// Code 2 is right and 4 is left; any other code, 0 included, is centred. All are centred
// vertically.
Qt::Alignment allineamento(int32_t code) {
    switch (code) {
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 4:
        return Qt::AlignLeft | Qt::AlignVCenter;
    default:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
}

// Sets the printer up for pages of the given size (cm) and answers whether
// the pages start at the printable area's corner (true) or at the paper's.
bool preparaStampante(QPrinter& printer, float width, float height) {
    QPageLayout standard = printer.pageLayout();
    // Standard mode leaves the margins out of paintRect; in full-page mode the whole sheet would
    // come back and the comparison below would test the wrong size.
    standard.setMode(QPageLayout::StandardMode);
    const QRectF printable = standard.paintRect(QPageLayout::Millimeter);
    if (near(printable.width() / 10, width) && near(printable.height() / 10, height)) {
        printer.setPageLayout(standard);
        printer.setFullPage(false);
        return true;
    }
    // QPageSize wants the upright sheet, so the short side goes first and the turning is left to
    // the orientation. A page of 29.7 by 21 becomes A4 in landscape, not a custom size.
    const bool orizzontale = width > height;
    const bool a4 = near(std::min(width, height), 21.0) && near(std::max(width, height), 29.7);
    const QPageSize size =
        a4 ? QPageSize(QPageSize::A4)
           : QPageSize(QSizeF(std::min(width, height) * 10.0, std::max(width, height) * 10.0),
                       QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, orizzontale ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // With no margins and the full page on, the painter's origin is the corner of the paper, so
    // the page's coordinates count from there.
    printer.setFullPage(true);
    return false;
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    // Inner quotes are doubled before the outer ones are added, or the outer ones would be doubled
    // too: a;"b" becomes "a;""b""".
    QString t = text;
    t.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString htmlEscape(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

PrintDocument::PrintDocument(QObject* parent) : QObject(parent) {}

PrintDocument::~PrintDocument() = default;

// Drops the stored pages as well as the made ones, so a document is in one mode at a time. An
// empty fai gives no pages and leaves the document ready for NewPage again.
void PrintDocument::impostaPagine(int quante, FaiPagina fai) {
    m_pages.clear();
    m_fatte.clear();
    m_usate.clear();
    // fai must be tested before the next line moves it away.
    m_pagineDaFare = fai ? std::max(0, quante) : 0;
    m_fai = std::move(fai);
}

const PrintDocument::Page& PrintDocument::page(int index) const {
    if (!m_fai) return m_pages.at(static_cast<size_t>(index));
    if (index < 0 || index >= m_pagineDaFare)
        throw RuntimeError(9, QStringLiteral("Indice non compreso nell'intervallo"));
    // m_usate lists the made pages from the least to the most recently asked for; taking the index
    // out and adding it at the end moves it to the newest place without a duplicate.
    m_usate.erase(std::remove(m_usate.begin(), m_usate.end(), index), m_usate.end());
    m_usate.push_back(index);
    auto trovata = m_fatte.find(index);
    if (trovata == m_fatte.end()) {
        // The page is drawn on a scratch document with this one's settings, and only its first
        // page is kept. A maker that adds no page gives a blank one of the current size.
        PrintDocument su;
        su.setDocName(m_docName);
        su.setOrientation(m_orientation);
        su.setUnit(m_unit);
        su.setPageWidth(m_pageWidth);
        su.setPageHeight(m_pageHeight);
        // If the maker throws, the index is already in m_usate with no page behind it; this does
        // no harm, as erasing a missing key later does nothing and the next request makes the page
        // again.
        m_fai(index, su);
        Page p = su.m_pages.empty() ? Page{m_pageWidth, m_pageHeight, fontStampa(QStringLiteral("Arial"), 10), {}}
                                    : std::move(su.m_pages.front());
        trovata = m_fatte.emplace(index, std::move(p)).first;
    }
    // Only the pages in use stay made.
    while (m_usate.size() > 16) {
        // The index just asked for is at the back, so it is not the one dropped here and trovata
        // stays usable. m_fatte must therefore be a container whose erase leaves iterators to
        // other elements alone. A caller should not hold the returned reference while asking for
        // many other pages.
        m_fatte.erase(m_usate.front());
        m_usate.erase(m_usate.begin());
    }
    return trovata->second;
}

// The size and the font are fixed here, so a later change of the document's page size does not
// touch pages already added.
void PrintDocument::NewPage() {
    Page p;
    p.width = m_pageWidth;
    p.height = m_pageHeight;
    p.font = fontStampa(QStringLiteral("Arial"), 10);
    m_pages.push_back(std::move(p));
}

// Looks only among the stored pages. On a document whose pages are made on demand there are none,
// so the drawing calls raise error 9; the maker draws on the document it is given instead.
PrintDocument::Page& PrintDocument::at(int page) {
    if (page < 0 || page >= static_cast<int>(m_pages.size()))
        throw RuntimeError(9, QStringLiteral("Indice non compreso nell'intervallo"));
    return m_pages[static_cast<size_t>(page)];
}

void PrintDocument::setDocumentFont(const QString& name, float size, bool bold) {
    setPageFont(CurrentPage(), name, size, bold);
}

// For pages made on demand this makes the page if needed and counts as a use of it.
float PrintDocument::pageWidthOf(int page) const {
    if (page < 0 || page >= pageCount())
        throw RuntimeError(9, QStringLiteral("Indice non compreso nell'intervallo"));
    return this->page(page).width;
}

// Changes only the texts added from now on, since each text keeps its own copy of the font.
void PrintDocument::setPageFont(int page, const QString& name, float size, bool bold) {
    at(page).font = fontStampa(name, size, bold);
}

void PrintDocument::TextBox(int page, const QString& text, float left, float top, float width, float height,
                            int32_t align) {
    Page& p = at(page);
    Item item;
    item.text = text;
    item.box = QRectF(left, top, width, height);
    item.font = p.font;
    item.align = align;
    p.items.push_back(std::move(item));
}

// Lines go in the same list as the texts, so items are painted in the order they were added and
// later ones lie on top.
void PrintDocument::Line(int page, float x1, float y1, float x2, float y2) {
    Item item;
    item.isLine = true;
    item.line = QLineF(x1, y1, x2, y2);
    at(page).items.push_back(std::move(item));
}

void PrintDocument::paintPage(QPainter& painter, const Page& page, double pixelsPerCm) const {
    const double k = pixelsPerCm;
    painter.save();
    QPen linea(Qt::black);
    // Lines are 0.3 mm thick at any resolution: at 1200 dots per inch k is about 472, which gives
    // some 14 pixels.
    linea.setWidthF(0.03 * k);
    // The font is set when it changes, and a text is cut only when it does
    // not fit its box: on a page of three hundred boxes, saving the painter
    // and clipping each one made most of a PDF page's time and size.
    bool primo = true;
    QFont corrente;
    std::optional<QFontMetricsF> misura;
    for (const Item& item : page.items) {
        if (item.isLine) {
            painter.setPen(linea);
            painter.drawLine(
                QLineF(item.line.x1() * k, item.line.y1() * k, item.line.x2() * k, item.line.y2() * k));
            continue;
        }
        // Font sizes are points, which the printer keeps at their size.
        const QRectF box(item.box.left() * k, item.box.top() * k, item.box.width() * k, item.box.height() * k);
        // primo forces the first font to be set even if it equals the default-built corrente;
        // without it misura could still be empty when the width is measured below.
        if (primo || !(item.font == corrente)) {
            painter.setFont(item.font);
            corrente = item.font;
            // Measured for the painter's own device, so that text widths come out in the same
            // pixels as the box.
            misura.emplace(painter.font(), painter.device());
            primo = false;
        }
        painter.setPen(Qt::black);
        // Qt is told not to clip because the cutting is done below, only for the texts that need
        // it.
        const int flags = static_cast<int>(allineamento(item.align)) | Qt::TextSingleLine | Qt::TextDontClip;
        // The table's boxes cut their text at their edges; the centred
        // texts of the page head may run past theirs.
        const bool taglia = item.align != 0 && misura->horizontalAdvance(item.text) > box.width();
        if (taglia) {
            // Saved after the font was set, so the restore that lifts the clip brings back the
            // same font and corrente still tells the truth.
            painter.save();
            painter.setClipRect(box);
        }
        painter.drawText(box, flags, item.text);
        if (taglia) painter.restore();
    }
    painter.restore();
}

bool PrintDocument::printOn(QPrinter& printer, const Avanzamento& avanzamento) {
    const int pagine = pageCount();
    // An empty document counts as printed: neither the printer nor the progress callback is
    // touched.
    if (pagine == 0) return true;
    const QPageLayout salvato = printer.pageLayout();
    const bool pienaSalvata = printer.fullPage();
    printer.setDocName(m_docName);
    // The first page decides the paper for the whole job, and this must come before the painter
    // begins so that page one already has it.
    preparaStampante(printer, page(0).width, page(0).height);
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        // The resolution is in dots per inch: 600 gives about 236 pixels per centimetre.
        const double pixelsPerCm = printer.resolution() / 2.54;
        // Page by page: each is made, printed and let go.
        PassiAvanzamento passi(avanzamento, pagine, 1);
        for (int i = 0; i < pagine; ++i) {
            // A false answer means the user stopped the work, so the job is aborted and the result
            // is false.
            if (!passi.passo()) {
                printer.abort();
                ok = false;
                break;
            }
            // begin has opened the first sheet already; asking for a new one before page 0 would
            // print a blank sheet first.
            if (i > 0 && !printer.newPage()) {
                ok = false;
                break;
            }
            paintPage(painter, page(i), pixelsPerCm);
        }
        // The job is closed before the printer's layout is put back.
        if (painter.isActive()) painter.end();
    }
    printer.setPageLayout(salvato);
    printer.setFullPage(pienaSalvata);
    return ok;
}

bool PrintDocument::PrintDoc(const Avanzamento& avanzamento) {
    return printOn(currentPrinter(), avanzamento);
}

void PrintDocument::ShowPreview() {
    if (previewHook()) {
        previewHook()(*this);
        return;
    }
    QPrinter& printer = currentPrinter();
    const QPageLayout salvato = printer.pageLayout();
    const bool pienaSalvata = printer.fullPage();
    // Must come before the window opens, as AnteprimaPagine takes the size of the sheet from the
    // printer's layout. An empty document is skipped because page(0) would raise an error.
    if (pageCount() > 0) preparaStampante(printer, page(0).width, page(0).height);
    // Pages are fetched when they are painted, so pages made on demand are made only as the reader
    // turns to them. Capturing this is enough, because the preview is modal and ends before this
    // method returns.
    const auto disegna = [this](QPainter& painter, int pagina, double pixelsPerCm) {
        paintPage(painter, page(pagina), pixelsPerCm);
    };
    AnteprimaPagine(printer, m_docName, pageCount(), disegna, [this](QHBoxLayout& riga, QDialog& dlg) {
        auto* menu = new QMenu(&dlg);
        const struct {
            const char* text;
            int32_t format;
        } formati[] = {{"testo delimitato (csv)", 3}, {"pagina web (htm)", 4}, {"testo (txt)", 1}};
        for (const auto& f : formati) {
            // Copied so that the action captures the number itself and not the loop variable,
            // which is gone when the menu is used.
            const int32_t format = f.format;
            menu->addAction(QString::fromUtf8(f.text), &dlg, [this, format] { esporta(format); });
        }
        auto* button = new QToolButton(&dlg);
        button->setObjectName(QStringLiteral("esporta"));
        button->setText(QStringLiteral("esporta"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        riga.addWidget(button);
    });
    // Put back only after the window has closed, since printing and saving from inside it use the
    // prepared layout.
    printer.setPageLayout(salvato);
    printer.setFullPage(pienaSalvata);
}

namespace {

// A page across and as much of it down as the screen holds.
void collocaAnteprima(QDialog& dlg, QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    dlg.resize(std::min(area.width() - 8, 860), area.height() - 40);
    const QPoint centro = owner ? owner->frameGeometry().center() : area.center();
    // The window is centred on its owner but kept on the screen: with the left edge at 0, a width
    // of 860 and the owner's centre at 200, 200 - 430 = -230 becomes 0. The inner max keeps the
    // upper limit from falling below the lower one, which std::clamp does not allow.
    dlg.move(std::clamp(centro.x() - dlg.width() / 2, area.left(), std::max(area.left(), area.right() - dlg.width())),
             area.top());
}

} // namespace

// The preview for callers that draw a whole document on a QPrinter in one go, built on Qt's own
// dialog; AnteprimaPagine is the one that draws a page at a time.
void AnteprimaStampa(QPrinter& printer, const QString& titolo, const std::function<void(QPrinter&)>& disegna,
                     const std::function<void(QHBoxLayout&, QDialog&)>& altro) {
    if (anteprimaHook()) {
        anteprimaHook()(titolo, disegna);
        return;
    }
    // An open modal window comes first, so that the preview opens over it and not behind it.
    QWidget* owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QPrintPreviewDialog dlg(&printer, owner);
    dlg.setWindowTitle(titolo);
    // disegna runs again at each request of the dialog, so it must be repeatable. Holding it by
    // reference works because exec keeps this function's frame alive.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&disegna](QPrinter* p) { disegna(*p); });
    // The keys of the preview's own, in a row below the pages: the tool bar
    // is full already on a small screen.
    auto* riga = new QHBoxLayout;
    riga->addStretch();
    if (altro) altro(*riga, dlg);
    auto* pdf = new QPushButton(QStringLiteral("salva PDF"), &dlg);
    pdf->setObjectName(QStringLiteral("salvaPdf"));
    // Keeps the Enter key from pressing the button.
    pdf->setAutoDefault(false);
    QObject::connect(pdf, &QPushButton::clicked, &dlg, [&dlg, &printer, &titolo, &disegna] {
        const QString nome = QFileDialog::getSaveFileName(
            &dlg, QStringLiteral("salva PDF"), QDir::home().filePath(titolo + QStringLiteral(".pdf")),
            QStringLiteral("PDF (*.pdf)"));
        if (nome.isEmpty()) return;
        // The PDF gets a printer of its own, so the output format and file name of the real one
        // stay as they are. Layout and full-page flag are copied to give the same pages.
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(nome.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
                                   ? nome
                                   : nome + QStringLiteral(".pdf"));
        file.setPageLayout(printer.pageLayout());
        file.setFullPage(printer.fullPage());
        file.setDocName(titolo);
        disegna(file);
    });
    riga->addWidget(pdf);
    auto* chiudi = new QPushButton(QStringLiteral("chiudi"), &dlg);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setAutoDefault(false);
    QObject::connect(chiudi, &QPushButton::clicked, &dlg, &QDialog::reject);
    riga->addWidget(chiudi);
    // addLayout hands the row over to the dialog's layout. Without a box layout nobody would own
    // the row, so it is deleted; its buttons still belong to the dialog.
    if (auto* colonna = qobject_cast<QBoxLayout*>(dlg.layout())) colonna->addLayout(riga);
    else delete riga;
    collocaAnteprima(dlg, owner);
    dlg.exec();
}

namespace {

// One page of the preview, drawn as it is shown: at the screen's own size
// (fonts in points at its resolution) scaled to the width of the view.
class PaginaAnteprima : public QWidget {
public:
    PaginaAnteprima(const std::function<void(QPainter&, int, double)>& disegna, QSizeF cm, QWidget* parent)
        : QWidget(parent), m_disegna(disegna), m_cm(cm) {
        setObjectName(QStringLiteral("pagina"));
        // Promises Qt that each paint covers the whole widget, which the white fill at the start
        // of paintEvent must go on doing.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void mostra(int pagina) {
        m_pagina = pagina;
        update();
    }
    int pagina() const { return m_pagina; }
    // As wide as `larghezza`, as tall as the page is then.
    void adatta(int larghezza) {
        const int w = std::max(100, larghezza);
        // The height keeps the paper's proportions: an A4 sheet 800 pixels wide becomes 800 * 29.7
        // / 21 = 1131 high. The lower limit of 1 cm avoids a division by zero for an empty layout.
        setFixedSize(w, static_cast<int>(w * m_cm.height() / std::max(1.0, m_cm.width())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Until mostra is called the sheet stays white.
        if (m_pagina < 0) return;
        const double pixelPerCm = logicalDpiX() / 2.54;
        // At 96 dots per inch a 21 cm page is about 794 pixels wide, so a sheet of 1000 pixels is
        // scaled by 1.26. Scaling the painter enlarges the fonts, which are in points, together
        // with the positions.
        const double scala = width() / (m_cm.width() * pixelPerCm);
        p.scale(scala, scala);
        // Qt does not support exceptions passing through its event handling, so the error has to
        // be caught inside the paint event.
        try {
            m_disegna(p, m_pagina, pixelPerCm);
        } catch (const RuntimeError& e) {
            // A page that cannot be made says why on the sheet itself.
            p.resetTransform();
            p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QStringLiteral("Errore %1: %2").arg(e.number()).arg(e.description()));
        }
    }

private:
    std::function<void(QPainter&, int, double)> m_disegna;
    QSizeF m_cm;
    int m_pagina = -1;
};

// Every page on `printer`, one at a time, with the busy window's progress.
bool stampaPagine(QPrinter& printer, int pagine, const std::function<void(QPainter&, int, double)>& disegna) {
    LavoroLungo lavoro;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const double pixelPerCm = printer.resolution() / 2.54;
    for (int i = 0; i < pagine; ++i) {
        if (!lavoro.passo(i, pagine)) {
            printer.abort();
            return false;
        }
        if (i > 0 && !printer.newPage()) return false;
        disegna(painter, i, pixelPerCm);
    }
    painter.end();
    return true;
}

} // namespace

// Writes the pages to a PDF with the layout of the preview's printer. False or an error leaves no
// file under that name, and one that was there before is lost too.
bool salvaPdfPagine(const QString& nome, const QPageLayout& layout, bool pienaPagina, const QString& titolo,
                    int pagine, const std::function<void(QPainter&, int pagina, double pixelPerCm)>& disegnaPagina) {
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(nome);
    file.setPageLayout(layout);
    file.setFullPage(pienaPagina);
    file.setDocName(titolo);
    bool ok = false;
    try {
        ok = stampaPagine(file, pagine, disegnaPagina);
    } catch (const RuntimeError&) {
        // By now the painter inside stampaPagine has been destroyed, which ends the writing, so
        // the half-written file can be removed before the error goes on.
        QFile::remove(nome);
        throw;
    }
    // A file stopped half-way is no document.
    if (!ok) QFile::remove(nome);
    return ok;
}

void AnteprimaPagine(QPrinter& printer, const QString& titolo, int pagine,
                     const std::function<void(QPainter&, int pagina, double pixelPerCm)>& disegnaPagina,
                     const std::function<void(QHBoxLayout&, QDialog&)>& altro) {
    if (anteprimaHook()) {
        // The hook receives a function that draws the whole document on a printer of its choice,
        // so it can run the page drawing without any window.
        anteprimaHook()(titolo, [&](QPrinter& p) {
            QPainter painter(&p);
            const double pixelPerCm = p.resolution() / 2.54;
            for (int i = 0; i < pagine; ++i) {
                if (i > 0) p.newPage();
                disegnaPagina(painter, i, pixelPerCm);
            }
        });
        return;
    }
    QWidget* owner =
        QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("anteprima"));
    dlg.setWindowTitle(titolo);
    dlg.setProperty("pagine", pagine);
    // Points to centimetres over the whole sheet, margins included: 595 by 842 points give about
    // 21 by 29.7.
    const QSizeF cm = printer.pageLayout().fullRectPoints().size() / 72.0 * 2.54;
    auto* colonna = new QVBoxLayout(&dlg);
    auto* scorri = new QScrollArea(&dlg);
    scorri->setObjectName(QStringLiteral("foglio"));
    scorri->setAlignment(Qt::AlignHCenter);
    scorri->setBackgroundRole(QPalette::Dark);
    auto* foglio = new PaginaAnteprima(disegnaPagina, cm, scorri);
    scorri->setWidget(foglio);
    colonna->addWidget(scorri, 1);

    // The pages, as a reader turns them.
    auto* sfoglia = new QHBoxLayout;
    auto chiave = [&dlg](const QString& nome, const QString& testo) {
        auto* b = new QPushButton(testo, &dlg);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* prima = chiave(QStringLiteral("prima"), QStringLiteral("|<"));
    QPushButton* indietro = chiave(QStringLiteral("indietro"), QStringLiteral("<"));
    auto* numero = new QSpinBox(&dlg);
    numero->setObjectName(QStringLiteral("numeroPagina"));
    // With no pages the box is held at 0, and vai does nothing.
    numero->setRange(pagine > 0 ? 1 : 0, std::max(pagine, 0));
    // Reports a typed number only once it is complete, so typing 12 does not turn to page 1 on the
    // way.
    numero->setKeyboardTracking(false);
    auto* di = new QLabel(QStringLiteral("di %1").arg(pagine), &dlg);
    QPushButton* avanti = chiave(QStringLiteral("avanti"), QStringLiteral(">"));
    QPushButton* ultima = chiave(QStringLiteral("ultima"), QStringLiteral(">|"));
    sfoglia->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{prima, indietro, numero, di, avanti, ultima}) sfoglia->addWidget(w);
    sfoglia->addStretch();
    colonna->addLayout(sfoglia);
    // The buttons, keys and number box all turn pages through here. Setting the number fires
    // valueChanged, which calls vai again; by then the number already matches, so it goes no
    // deeper. The number counts from 1, the sheet from 0.
    const auto vai = [=](int n) {
        if (pagine <= 0) return;
        n = std::clamp(n, 1, pagine);
        if (numero->value() != n) numero->setValue(n);
        foglio->mostra(n - 1);
        scorri->verticalScrollBar()->setValue(0);
    };
    QObject::connect(numero, &QSpinBox::valueChanged, &dlg, [=](int n) { vai(n); });
    QObject::connect(prima, &QPushButton::clicked, &dlg, [=] { vai(1); });
    QObject::connect(indietro, &QPushButton::clicked, &dlg, [=] { vai(numero->value() - 1); });
    QObject::connect(avanti, &QPushButton::clicked, &dlg, [=] { vai(numero->value() + 1); });
    QObject::connect(ultima, &QPushButton::clicked, &dlg, [=] { vai(pagine); });
    // The Page Up and Page Down keys belong to the window as a whole, so they turn the page
    // instead of scrolling the sheet.
    auto* suPagina = new QShortcut(QKeySequence(Qt::Key_PageUp), &dlg);
    QObject::connect(suPagina, &QShortcut::activated, &dlg, [=] { vai(numero->value() - 1); });
    auto* giuPagina = new QShortcut(QKeySequence(Qt::Key_PageDown), &dlg);
    QObject::connect(giuPagina, &QShortcut::activated, &dlg, [=] { vai(numero->value() + 1); });

    auto* riga = new QHBoxLayout;
    QPushButton* stampa = chiave(QStringLiteral("stampa"), QStringLiteral("stampa"));
    riga->addWidget(stampa);
    riga->addStretch();
    if (altro) altro(*riga, dlg);
    QPushButton* pdf = chiave(QStringLiteral("salvaPdf"), QStringLiteral("salva PDF"));
    riga->addWidget(pdf);
    QPushButton* chiudi = chiave(QStringLiteral("chiudi"), QStringLiteral("chiudi"));
    riga->addWidget(chiudi);
    colonna->addLayout(riga);
    QObject::connect(chiudi, &QPushButton::clicked, &dlg, &QDialog::reject);
    // Capturing by reference holds because the window runs modally inside this function.
    QObject::connect(stampa, &QPushButton::clicked, &dlg, [&] {
        // A hook, when set, answers in place of the print dialog. Giving up leaves the preview
        // open.
        if (printerSetupHook() ? !printerSetupHook()(printer) : QPrintDialog(&printer, &dlg).exec() != QDialog::Accepted)
            return;
        try {
            // The window closes only after a complete print; a stopped one leaves it open for
            // another try.
            if (stampaPagine(printer, pagine, disegnaPagina)) dlg.accept();
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("anteprima di stampa"));
        }
    });
    QObject::connect(pdf, &QPushButton::clicked, &dlg, [&] {
        const QString nome = QFileDialog::getSaveFileName(
            &dlg, QStringLiteral("salva PDF"), QDir::home().filePath(titolo + QStringLiteral(".pdf")),
            QStringLiteral("PDF (*.pdf)"));
        if (nome.isEmpty()) return;
        try {
            salvaPdfPagine(nome.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? nome
                                                                                     : nome + QStringLiteral(".pdf"),
                           printer.pageLayout(), printer.fullPage(), titolo, pagine, disegnaPagina);
        } catch (const RuntimeError& e) {
            MostraErrore(e, QStringLiteral("anteprima di stampa"));
        }
    });
    collocaAnteprima(dlg, owner);
    // The sheet follows the width of the view.
    class Larghezza : public QObject {
    public:
        Larghezza(QScrollArea* s, PaginaAnteprima* f) : QObject(s), m_s(s), m_f(f) {}
        bool eventFilter(QObject*, QEvent* e) override {
            // Some 16 pixels are left free beside the sheet. The filter answers false so that the
            // viewport still handles the resize itself.
            if (e->type() == QEvent::Resize) m_f->adatta(m_s->viewport()->width() - 16);
            return false;
        }

    private:
        QScrollArea* m_s;
        PaginaAnteprima* m_f;
    };
    // Watches the viewport and not the window, because a scroll bar coming or going also changes
    // the width left for the sheet. The filter is a child of the scroll area, which deletes it.
    scorri->viewport()->installEventFilter(new Larghezza(scorri, foglio));
    foglio->adatta(scorri->viewport()->width() - 16);
    // The number box already stands at 1, so no signal would show the first page; this call does.
    vai(1);
    dlg.exec();
}

void setAnteprimaHook(std::function<void(const QString&, const std::function<void(QPrinter&)>&)> hook) {
    anteprimaHook() = std::move(hook);
}

// Rebuilds table rows from positions: texts with the same top form a row, ordered by their left
// edge, and the maps give rows from top to bottom. Positions are rounded to a thousandth of a
// centimetre, so a float 1.2 gives 1200 whatever its last digits. Of two texts at the same place
// the later one stays; lines are left out.
QList<QStringList> PrintDocument::righe(int page) const {
    std::map<long, std::map<long, QString>> perRiga;
    for (const Item& item : this->page(page).items) {
        if (item.isLine) continue;
        perRiga[std::lround(item.box.top() * 1000)][std::lround(item.box.left() * 1000)] = item.text;
    }
    QList<QStringList> out;
    for (const auto& [top, celle] : perRiga) {
        QStringList riga;
        for (const auto& [left, text] : celle)
            riga << text;
        out << riga;
    }
    return out;
}

bool PrintDocument::esporta(int32_t format) {
    // Cleared first, so that a name from an earlier export is not used again. A slot on Exporting
    // must fill it in before emit returns; if it stays empty, nothing is written and the answer is
    // false.
    ExportFileName.clear();
    emit Exporting(format);
    if (ExportFileName.isEmpty()) return false;
    QString text;
    if (format == 4)
        text += QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=windows-1252\"><title>") +
                htmlEscape(m_docName) + QStringLiteral("</title></head><body>\r\n");
    // The pages follow each other without a mark in the csv and text forms; in the web form each
    // page is a table of its own.
    for (int p = 0; p < pageCount(); ++p) {
        if (format == 4) text += QStringLiteral("<table border=\"1\">\r\n");
        for (const QStringList& riga : righe(p)) {
            if (format == 3) {
                QStringList campi;
                for (const QString& c : riga)
                    campi << csvField(c);
                text += campi.join(QLatin1Char(';'));
            } else if (format == 4) {
                text += QStringLiteral("<tr>");
                for (const QString& c : riga)
                    text += QStringLiteral("<td>") + htmlEscape(c) + QStringLiteral("</td>");
                text += QStringLiteral("</tr>");
            } else {
                text += riga.join(QLatin1Char('\t'));
            }
            text += QStringLiteral("\r\n");
        }
        if (format == 4) text += QStringLiteral("</table>\r\n");
    }
    if (format == 4) text += QStringLiteral("</body></html>\r\n");
    // The encoding must match the charset declared in the web page's header above.
    return writeWholeFile(ExportFileName, toCp1252(text));
}

// Made at the first call, which has to come after the application object exists, and then kept.
// Callers share it, so a layout changed through the reference stays until someone puts it back.
QPrinter& currentPrinter() {
    static std::unique_ptr<QPrinter> printer;
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

void setInstalledPrinterCountHook(std::function<int()> hook) {
    if (!hook) {
        impostaElencoStampanti({});
        return;
    }
    // Turns a count into a list of names: a hook that answers 2 gives "Stampante 1" and "Stampante
    // 2". The hook is copied into the function and asked anew whenever the list is wanted, so its
    // answer may change.
    impostaElencoStampanti({[hook] {
                                QStringList nomi;
                                for (int i = 1; i <= hook(); ++i)
                                    nomi << QStringLiteral("Stampante %1").arg(i);
                                return nomi;
                            },
                            {}});
}

void setPreviewHook(std::function<void(PrintDocument&)> hook) {
    previewHook() = std::move(hook);
}

void setPrinterSetupHook(std::function<bool(QPrinter&)> hook) {
    setupHook() = std::move(hook);
}

const std::function<bool(QPrinter&)>& printerSetupHook() {
    return setupHook();
}

} // namespace bn
