#pragma once

#include <QFont>
#include <QLineF>
#include <QObject>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "base/Avanzamento.h"

class QDialog;
class QHBoxLayout;
class QPainter;
class QPageLayout;
class QPrinter;

namespace bn {

// The print-preview component of the grid and list prints: a document of
// pages whose text boxes and rules are placed in centimetres from the top
// left corner of the page. It shows its pages in a preview (from which they
// can be printed or exported) or prints them on the current printer.
//
// Alignment codes of a text box: 2 right, 4 left, 0 centred. A right- or
// left-aligned text longer than its box is cut off at the box's edges; a
// centred one runs past them.
class PrintDocument : public QObject {
    Q_OBJECT
public:
    struct Item {
        bool isLine = false;
        QString text;
        QRectF box; // text boxes
        QLineF line;
        QFont font;
        int32_t align = 0;
    };
    struct Page {
        float width = 0;
        float height = 0;
        QFont font;
        std::vector<Item> items;
    };

    explicit PrintDocument(QObject* parent = nullptr);
    ~PrintDocument() override;

    QString DocName() const { return m_docName; }
    void setDocName(const QString& name) { m_docName = name; }
    // 0 portrait, -1 landscape.
    int32_t Orientation() const { return m_orientation; }
    void setOrientation(int32_t orientation) { m_orientation = orientation; }
    // Only centimetres (code 7) are known; lengths are always centimetres.
    int32_t Unit() const { return m_unit; }
    void setUnit(int32_t unit) { m_unit = unit; }
    float PageWidth() const { return m_pageWidth; }
    void setPageWidth(float cm) { m_pageWidth = cm; }
    float PageHeight() const { return m_pageHeight; }
    void setPageHeight(float cm) { m_pageHeight = cm; }

    // Pages made as they are wanted instead of all at once: `quante` pages,
    // page `pagina` (from 0) made by `fai` on an empty document of these
    // settings. A document of thirty thousand pages then holds only the few
    // in use, in its preview, its print and its export alike.
    using FaiPagina = std::function<void(int pagina, PrintDocument& su)>;
    void impostaPagine(int quante, FaiPagina fai);

    // A new last page of the current page size; it becomes the current page.
    void NewPage();
    // The font of the texts that follow on the current page.
    void setDocumentFont(const QString& name, float size, bool bold);
    // The index of the current (last) page; -1 before the first.
    int CurrentPage() const { return static_cast<int>(m_pages.size()) - 1; }
    float pageWidthOf(int page) const;
    void setPageFont(int page, const QString& name, float size, bool bold);
    void TextBox(int page, const QString& text, float left, float top, float width, float height,
                 int32_t align);
    void Line(int page, float x1, float y1, float x2, float y2);

    int pageCount() const { return m_fai ? m_pagineDaFare : static_cast<int>(m_pages.size()); }
    // A made page stays valid while fewer than sixteen other pages are asked.
    const Page& page(int index) const;

    // Shows the pages in a modal preview on the current printer; returns when
    // it is closed. While it is open, Exporting may be raised.
    void ShowPreview();
    // Prints every page on the current printer. False when the printer could
    // not be started, or `avanzamento` (told of each page) stopped the print:
    // the printer's job is then abandoned.
    bool PrintDoc(const Avanzamento& avanzamento = {});
    bool printOn(QPrinter& printer, const Avanzamento& avanzamento = {});

    // Raised when the user asks the preview for an export; the handler sets
    // ExportFileName (an empty name exports nothing). Formats: 3 delimited
    // text (";"), 4 HTML, any other plain text with tabs.
    QString ExportFileName;
    bool esporta(int32_t format);

    // The texts of a page by rows (boxes at the same height) left to right.
    QList<QStringList> righe(int page) const;

signals:
    void Exporting(int32_t& format);

public:
    // Draws a page on a device at its resolution.
    void paintPage(QPainter& painter, const Page& page, double pixelsPerCm) const;

private:
    Page& at(int page);

    QString m_docName;
    int32_t m_orientation = 0;
    int32_t m_unit = 7;
    float m_pageWidth = 21.0f;
    float m_pageHeight = 29.7f;
    std::vector<Page> m_pages;
    int m_pagineDaFare = 0;
    FaiPagina m_fai;
    mutable std::map<int, Page> m_fatte; // the pages made last
    mutable std::vector<int> m_usate;    // their order of use, last at the end
};

// The printer the prints use: the system's default until the printer set-up
// chooses another. Tests point it at a PDF file.
QPrinter& currentPrinter();

// The modal preview of the pages `disegna` paints on the printer it is
// handed, sized to the screen and centred over the window in use. Its print
// key prints on `printer`; below the pages, its "salva PDF" key saves them as
// a PDF file, which is how they leave a machine without a printer, and
// "chiudi" closes it. `altro` adds keys of the caller's to that row.
void AnteprimaStampa(QPrinter& printer, const QString& titolo, const std::function<void(QPrinter&)>& disegna,
                     const std::function<void(QHBoxLayout&, QDialog&)>& altro = {});
// The preview of a document of many pages: one page drawn at a time, as it
// is turned to, so that thirty thousand pages open at once and hold nothing
// but the page in view. Its keys: the pages (first, back, forth, last and
// the number), "stampa" (the printer dialog, then every page, page by page,
// with the progress and "annulla" of the busy window), "salva PDF" the same
// to a file, the caller's keys (`altro`) and "chiudi". Tests take its place
// through the same hook as the preview above, painting every page.
void AnteprimaPagine(QPrinter& printer, const QString& titolo, int pagine,
                     const std::function<void(QPainter&, int pagina, double pixelPerCm)>& disegnaPagina,
                     const std::function<void(QHBoxLayout&, QDialog&)>& altro = {});
// The pages to a PDF file, page by page, with the busy window's progress and
// "annulla"; false when stopped or the file could not be written (it is
// then removed).
bool salvaPdfPagine(const QString& nome, const QPageLayout& layout, bool pienaPagina, const QString& titolo,
                    int pagine, const std::function<void(QPainter&, int pagina, double pixelPerCm)>& disegnaPagina);

// Tests take the preview's place: they get the title and the painting.
void setAnteprimaHook(std::function<void(const QString& titolo, const std::function<void(QPrinter&)>& disegna)> hook);

// Tests replace what cannot run unattended: the modal preview and the
// printer set-up dialog (answer true for OK). The installed printers are the
// machine's list of widgets/Stampanti.
void setPreviewHook(std::function<void(PrintDocument&)> hook);
// For tests that need only a number of printers: the machine's list becomes
// that many printers; an empty hook gives the system's list back.
void setInstalledPrinterCountHook(std::function<int()> hook);
void setPrinterSetupHook(std::function<bool(QPrinter&)> hook);
const std::function<bool(QPrinter&)>& printerSetupHook();

} // namespace bn
