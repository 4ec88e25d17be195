#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace bn::vistora {

// What the page drawing draws on: a document of sheets, positions and sizes
// in twips from the top-left corner of the sheet being drawn. Printing a line
// or a paragraph leaves the print position where it was: the drawing moves it
// itself by its own line step.
class PageSurface {
public:
    virtual ~PageSurface() = default;

    // Paper codes: 1 Letter, 2 Legal, 3 Executive, 4 Tabloid, 5 Ledger,
    // 6 Statement, 7 Folio, 8 A3, 9 A4, 10 A5, 14 the custom width and height.
    virtual void setPaperSize(int32_t code) = 0;
    virtual void setPaperWidth(double twips) = 0;
    virtual void setPaperHeight(double twips) = 0;
    // The sheet as it lies: width and height swap in landscape.
    virtual double paperWidth() const = 0;
    virtual double paperHeight() const = 0;
    // 0 portrait, 1 landscape.
    virtual void setOrientation(int32_t orientation) = 0;

    // An empty document, drawing on its first sheet.
    virtual void startDocument() = 0;
    virtual void newSheet() = 0;
    virtual void endDocument() = 0;
    // The sheet being drawn (from 1), and how many there are.
    virtual int32_t currentSheet() const = 0;
    virtual int32_t sheetCount() const = 0;

    virtual void setCurrentX(double twips) = 0;
    virtual void setCurrentY(double twips) = 0;
    virtual double currentY() const = 0;

    // Fonts 1 to 14 are the usual Windows faces by number; 15 takes the face
    // chosen by name afterwards.
    virtual void setFontNumber(int32_t number) = 0;
    virtual void selectFontName(const QString& face) = 0;
    virtual void setFontSize(int32_t points) = 0;
    virtual void setBold(bool on) = 0;
    virtual void setItalic(bool on) = 0;
    virtual void setUnderline(bool on) = 0;
    virtual void setBorder(bool on) = 0;
    virtual void setBorderSetting(int32_t setting) = 0;
    virtual int32_t foreColor() const = 0;
    virtual void setForeColor(int32_t bgr) = 0;

    // Height of the sample text "A" and the width of a text in the current
    // font.
    virtual double sampleHeight() const = 0;
    virtual double textWidth(const QString& text) const = 0;
    virtual void printLine(const QString& text) = 0;

    // The paragraph box at the print position.
    virtual void setBoxWidth(double twips) = 0;
    virtual void setBoxHeight(double twips) = 0;
    virtual double boxHeight() const = 0;
    // Sets the box height to what the text needs at the box width.
    virtual void measureInBox(const QString& text) = 0;
    // 0 left, 1 centre, 2 right.
    virtual void setParagraphAlignment(int32_t alignment) = 0;
    virtual void printParagraph(const QString& text) = 0;
    virtual void drawPicture(const QImage& picture) = 0;
    virtual void drawRect(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
};

// The font a drawing step asked for.
struct FontStyle {
    QString face;
    int32_t points = 10;
    bool bold = false, italic = false, underline = false;
};

// One thing drawn on a sheet.
struct DrawItem {
    enum Kind { TextLine, Paragraph, Rect, Picture };
    Kind kind = TextLine;
    double x = 0, y = 0, width = 0, height = 0;
    QString text;
    FontStyle font;
    bool border = false;
    int32_t color = 0;
    int32_t alignment = 0;
    QImage picture;
};

struct Sheet {
    std::vector<DrawItem> items;
};

// A surface that keeps what is drawn, sheet by sheet; the measuring is left
// to the two kinds below.
class SheetSurface : public PageSurface {
public:
    void setPaperSize(int32_t code) override;
    void setPaperWidth(double twips) override { m_customWidth = twips; }
    void setPaperHeight(double twips) override { m_customHeight = twips; }
    double paperWidth() const override;
    double paperHeight() const override;
    void setOrientation(int32_t orientation) override { m_orientation = orientation; }

    void startDocument() override;
    void newSheet() override;
    void endDocument() override {}
    int32_t currentSheet() const override { return static_cast<int32_t>(m_sheets.size()); }
    int32_t sheetCount() const override { return static_cast<int32_t>(m_sheets.size()); }

    void setCurrentX(double twips) override { m_x = twips; }
    void setCurrentY(double twips) override { m_y = twips; }
    double currentY() const override { return m_y; }

    void setFontNumber(int32_t number) override;
    void selectFontName(const QString& face) override;
    void setFontSize(int32_t points) override { m_font.points = points; }
    void setBold(bool on) override { m_font.bold = on; }
    void setItalic(bool on) override { m_font.italic = on; }
    void setUnderline(bool on) override { m_font.underline = on; }
    void setBorder(bool on) override { m_border = on; }
    void setBorderSetting(int32_t) override {}
    int32_t foreColor() const override { return m_color; }
    void setForeColor(int32_t bgr) override { m_color = bgr; }

    double sampleHeight() const override { return lineHeightOf(m_font); }
    double textWidth(const QString& text) const override { return widthOf(m_font, text); }
    void printLine(const QString& text) override;

    void setBoxWidth(double twips) override { m_boxWidth = twips; }
    void setBoxHeight(double twips) override { m_boxHeight = twips; }
    double boxHeight() const override { return m_boxHeight; }
    void measureInBox(const QString& text) override { m_boxHeight = paragraphHeightOf(m_font, text, m_boxWidth); }
    void setParagraphAlignment(int32_t alignment) override { m_paragraphAlignment = alignment; }
    void printParagraph(const QString& text) override;
    void drawPicture(const QImage& picture) override;
    void drawRect(int32_t left, int32_t top, int32_t width, int32_t height) override;

    int32_t paperCode() const { return m_paperCode; }
    int32_t orientation() const { return m_orientation; }
    const std::vector<Sheet>& sheets() const { return m_sheets; }
    const FontStyle& font() const { return m_font; }
    bool border() const { return m_border; }
    // The face a font number stands for.
    static QString faceOfNumber(int32_t number);

    // The lines of a paragraph broken to the width, as the paragraph is
    // printed.
    std::vector<QString> paragraphLines(const FontStyle& font, const QString& text, double width) const;

protected:
    virtual double widthOf(const FontStyle& font, const QString& text) const = 0;
    virtual double lineHeightOf(const FontStyle& font) const = 0;
    double paragraphHeightOf(const FontStyle& font, const QString& text, double width) const;

private:
    Sheet& sheet();

    int32_t m_paperCode = 9;
    double m_customWidth = 0, m_customHeight = 0;
    int32_t m_orientation = 0;
    std::vector<Sheet> m_sheets;
    double m_x = 0, m_y = 0;
    FontStyle m_font;
    int32_t m_fontNumber = 1;
    bool m_border = false;
    int32_t m_color = 0;
    double m_boxWidth = 0, m_boxHeight = 0;
    int32_t m_paragraphAlignment = 0;
};

// The surface of the tests and the benchmark: a fixed font of simple metrics
// (every character half a point-size wide, a line 1.15 point-sizes high, in
// twips: 10 and 23 twips a point), so that layouts can be checked by hand.
class RecordingSurface : public SheetSurface {
protected:
    double widthOf(const FontStyle& font, const QString& text) const override;
    double lineHeightOf(const FontStyle& font) const override;
};

// The surface that measures with the real fonts and paints its sheets on a
// printer (or a PDF file, or the preview).
class PrinterSurface : public SheetSurface {
public:
    // Paints sheet `index` (from 0) on a painter of the given resolution.
    void paintSheet(QPainter& painter, double dotsPerInch, int32_t index) const;
    // Prints sheets first to last (from 1) on the printer; false when it
    // cannot start.
    bool print(QPrinter& printer, int32_t first, int32_t last) const;
    // Gives the printer this document's paper and orientation.
    void preparePrinter(QPrinter& printer) const;

protected:
    double widthOf(const FontStyle& font, const QString& text) const override;
    double lineHeightOf(const FontStyle& font) const override;
};

// Whether a font face names a Code 128 barcode font ("Code 128", "code128",
// "Barcode Code128 ..."): its fields are drawn as bars from the symbol layout.
bool fontCode128(const QString& face);
// The width of one module, in twips, of a barcode drawn in that font's size.
double moduloCode128(const FontStyle& stile);

} // namespace bn::vistora
