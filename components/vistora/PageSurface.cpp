/*
 * Records a document as sheets of drawing items and plays them back later on a printer or another
 * painter. The setters only change the current position, font, colour, box and border; a print or
 * draw call copies what it needs of that state into an item of the last sheet, so later changes do
 * not touch items already drawn. Measuring is left to the subclasses, in twips. The height of a
 * paragraph and its painting both go through paragraphLines, so the lines measured are the lines
 * painted.
 */
#include "components/vistora/PageSurface.h"

#include "base/VbColor.h"

#include "widgets/PrintFonts.h"

#include "base/Code128.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace bn::vistora {
namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;

QPageSize::PageSizeId pageIdOf(int32_t code) {
    switch (code) {
    case 1: return QPageSize::Letter;
    case 2: return QPageSize::Legal;
    case 3: return QPageSize::Executive;
    case 4: return QPageSize::Tabloid;
    case 5: return QPageSize::Ledger;
    case 6: return QPageSize::Statement;
    case 7: return QPageSize::FanFoldGermanLegal; // 8.5 x 13 in
    case 8: return QPageSize::A3;
    case 10: return QPageSize::A5;
    default: return QPageSize::A4;
    }
}

// The real font of a drawing step; a size below one point prints at the
// usual ten.
QFont qfontOf(const FontStyle& stile) {
    return fontStampa(stile.face.isEmpty() ? QStringLiteral("Arial") : stile.face,
                      stile.points > 0 ? stile.points : 10, stile.bold, stile.italic, stile.underline);
}

// A device of 1440 dots an inch, so that font metrics come out in twips.
const QImage& twipDevice() {
    // Built once and shared by the measuring calls. An image holds its resolution in whole dots
    // per metre, so 1440 / 0.0254 = 56692.9 is rounded to 56693.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = static_cast<int>(std::lround(kTwipsPerInch / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return device;
}

} // namespace

bool fontCode128(const QString& face) {
    return face.contains(QLatin1String("128")) && face.contains(QLatin1String("code"), Qt::CaseInsensitive);
}

double moduloCode128(const FontStyle& stile) {
    // A barcode font draws a symbol of 11 modules in about half an em.
    const double punti = stile.points > 0 ? stile.points : 10;
    // An em of 20 twips a point, halved and shared among 11 modules: 22 points give 440 twips, 220
    // for a symbol and 20 for a module.
    return punti * 20.0 * 0.5 / 11.0;
}

void SheetSurface::setPaperSize(int32_t code) { m_paperCode = code; }

// Sizes are worked out upright and swapped at the return, the custom ones too: A4 is 210 mm wide
// here, or 297 mm when the orientation is 1.
double SheetSurface::paperWidth() const {
    double w = m_customWidth, h = m_customHeight;
    if (m_paperCode != 14) {
        const QSizeF mm = QPageSize(pageIdOf(m_paperCode)).size(QPageSize::Millimeter);
        w = mm.width() * kTwipsPerMm;
        h = mm.height() * kTwipsPerMm;
    }
    return m_orientation == 1 ? h : w;
}

double SheetSurface::paperHeight() const {
    double w = m_customWidth, h = m_customHeight;
    if (m_paperCode != 14) {
        const QSizeF mm = QPageSize(pageIdOf(m_paperCode)).size(QPageSize::Millimeter);
        w = mm.width() * kTwipsPerMm;
        h = mm.height() * kTwipsPerMm;
    }
    return m_orientation == 1 ? w : h;
}

// Drops the sheets and goes back to the top-left corner; font, colour, border, box and paper keep
// their last settings.
void SheetSurface::startDocument() {
    m_sheets.clear();
    m_sheets.emplace_back();
    m_x = m_y = 0;
}

void SheetSurface::newSheet() {
    m_sheets.emplace_back();
    m_x = m_y = 0;
}

// Creates the first sheet if startDocument was not called, since back() needs one. The reference
// may become invalid when another sheet is added.
Sheet& SheetSurface::sheet() {
    if (m_sheets.empty()) m_sheets.emplace_back();
    return m_sheets.back();
}

QString SheetSurface::faceOfNumber(int32_t number) {
    static const char* const faces[] = {"Arial",         "Courier", "Courier New", "Fixedsys", "Marlett",
                                        "Modern",        "MS Sans Serif", "MS Serif", "Small Fonts",
                                        "Symbol",        "System",  "Terminal",    "Times New Roman",
                                        "Wingdings"};
    // Numbers count from 1, so 1 is Arial and 14 Wingdings. Others give an empty face, for which
    // qfontOf uses Arial.
    if (number >= 1 && number <= 14) return QString::fromLatin1(faces[number - 1]);
    return QString();
}

void SheetSurface::setFontNumber(int32_t number) {
    m_fontNumber = number;
    // Number 15 keeps the former face until selectFontName gives one; that call is ignored under
    // the other numbers, so the number must be set first.
    if (number != 15) m_font.face = faceOfNumber(number);
}

void SheetSurface::selectFontName(const QString& face) {
    if (m_fontNumber == 15) m_font.face = face;
}

void SheetSurface::printLine(const QString& text) {
    DrawItem item;
    item.kind = DrawItem::TextLine;
    item.x = m_x;
    item.y = m_y;
    item.width = widthOf(m_font, text);
    item.height = lineHeightOf(m_font);
    item.text = text;
    item.font = m_font;
    item.border = m_border;
    item.color = m_color;
    sheet().items.push_back(std::move(item));
}

// Stores the text unbroken with the box as it is now, so the box must be set or measured before.
// Painting does not clip: lines beyond the box height are still drawn.
void SheetSurface::printParagraph(const QString& text) {
    DrawItem item;
    item.kind = DrawItem::Paragraph;
    item.x = m_x;
    item.y = m_y;
    item.width = m_boxWidth;
    item.height = m_boxHeight;
    item.text = text;
    item.font = m_font;
    item.border = m_border;
    item.color = m_color;
    item.alignment = m_paragraphAlignment;
    sheet().items.push_back(std::move(item));
}

void SheetSurface::drawPicture(const QImage& picture) {
    DrawItem item;
    item.kind = DrawItem::Picture;
    item.x = m_x;
    item.y = m_y;
    item.width = m_boxWidth;
    item.height = m_boxHeight;
    item.picture = picture;
    sheet().items.push_back(std::move(item));
}

void SheetSurface::drawRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    DrawItem item;
    item.kind = DrawItem::Rect;
    item.x = left;
    item.y = top;
    item.width = width;
    item.height = height;
    sheet().items.push_back(std::move(item));
}

std::vector<QString> SheetSurface::paragraphLines(const FontStyle& font, const QString& text, double width) const {
    // Words go on a line while they fit; a word wider than the box is broken
    // at the character that no longer fits. CR LF starts a new line.
    std::vector<QString> lines;
    QString normalised = text;
    // CR LF has to go first; turning CR alone into LF before it would make two line breaks of one.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (qsizetype w = 0; w < words.size(); ++w) {
            QString word = words[w];
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (widthOf(font, candidate) <= width || (line.isEmpty() && word.isEmpty())) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines.push_back(line);
                line.clear();
            }
            // With 100 twips a character and a width of 500, "ab cdefgh" first puts ab on a line;
            // cdefgh needs 600 and is broken into cdefg and h, and h stays open for the words
            // after it.
            while (!word.isEmpty() && widthOf(font, word) > width) {
                qsizetype n = word.size() - 1;
                while (n > 1 && widthOf(font, word.left(n)) > width)
                    --n;
                // At least one character goes on a line even if it is wider than the box; taking
                // none would leave word unchanged and the loop endless.
                n = std::max<qsizetype>(n, 1);
                lines.push_back(word.left(n));
                word = word.mid(n);
            }
            line = word;
        }
        // Also pushed when empty, so blank lines keep their height and an empty text counts as one
        // line.
        lines.push_back(line);
    }
    return lines;
}

double SheetSurface::paragraphHeightOf(const FontStyle& font, const QString& text, double width) const {
    return static_cast<double>(paragraphLines(font, text, width).size()) * lineHeightOf(font);
}

// A size below one point prints at the usual ten, as on paper.
static int32_t pointsOf(const FontStyle& font) { return font.points > 0 ? font.points : 10; }

double RecordingSurface::widthOf(const FontStyle& font, const QString& text) const {
    return static_cast<double>(text.size()) * 10.0 * pointsOf(font);
}

double RecordingSurface::lineHeightOf(const FontStyle& font) const { return 23.0 * pointsOf(font); }

// Measured on the 1440-dot device and not on the target printer, so that line breaks do not depend
// on the printer's resolution.
double PrinterSurface::widthOf(const FontStyle& font, const QString& text) const {
    return QFontMetricsF(qfontOf(font), &twipDevice()).horizontalAdvance(text);
}

double PrinterSurface::lineHeightOf(const FontStyle& font) const {
    return QFontMetricsF(qfontOf(font), &twipDevice()).height();
}

void PrinterSurface::paintSheet(QPainter& painter, double dotsPerInch, int32_t index) const {
    if (index < 0 || index >= sheetCount()) return;
    // At 600 dots an inch the scale is 0.41667, so 1440 twips become 600 dots.
    const double scale = dotsPerInch / kTwipsPerInch;
    auto rectOf = [scale](const DrawItem& item) {
        return QRectF(item.x * scale, item.y * scale, item.width * scale, item.height * scale);
    };
    painter.save();
    for (const DrawItem& item : sheets()[static_cast<size_t>(index)].items) {
        switch (item.kind) {
        case DrawItem::Rect:
            painter.setPen(QPen(Qt::black, std::max(1.0, dotsPerInch / 150.0)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rectOf(item));
            break;
        case DrawItem::Picture:
            if (!item.picture.isNull()) painter.drawImage(rectOf(item), item.picture);
            break;
        case DrawItem::TextLine: {
            // A field set in a Code 128 barcode font is drawn as its bars, so
            // no such font has to be installed.
            if (fontCode128(item.font.face)) {
                // With an empty list there are no bars to draw, and the item goes on to be drawn
                // as ordinary text below.
                const QList<int> simboli = simboliFontCode128(item.text);
                if (!simboli.isEmpty()) {
                    const QString moduli = moduliCode128(simboli);
                    const double modulo = moduloCode128(item.font) * scale;
                    const double alto = lineHeightOf(item.font) * scale;
                    const QRectF box = rectOf(item);
                    double x = box.left() + 10 * modulo; // the quiet zone
                    // Equal modules in a row are painted as one rectangle, so no seam can show
                    // inside a bar: 110100 is a bar of 2, a gap of 1, a bar of 1 and a gap of 2.
                    for (qsizetype i = 0; i < moduli.size();) {
                        qsizetype j = i;
                        while (j < moduli.size() && moduli.at(j) == moduli.at(i))
                            ++j;
                        if (moduli.at(i) == u'1')
                            painter.fillRect(QRectF(x, box.top(), modulo * static_cast<double>(j - i), alto),
                                             vbColor(item.color));
                        x += modulo * static_cast<double>(j - i);
                        i = j;
                    }
                    break;
                }
            }
            const QFont font = qfontOf(item.font);
            painter.setFont(QFont(font, painter.device()));
            painter.setPen(vbColor(item.color));
            const QFontMetricsF metrics(painter.font(), painter.device());
            const QRectF box = rectOf(item);
            // drawText wants the baseline, while the item holds the top of the line, hence the
            // ascent.
            painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), item.text);
            if (item.border) {
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
            break;
        }
        case DrawItem::Paragraph: {
            const QFont font = qfontOf(item.font);
            painter.setFont(QFont(font, painter.device()));
            painter.setPen(vbColor(item.color));
            const QFontMetricsF metrics(painter.font(), painter.device());
            const QRectF box = rectOf(item);
            // The step comes from the twip metrics, as in paragraphHeightOf, so the painted lines
            // take up the height that was measured.
            const double step = lineHeightOf(item.font) * scale;
            double y = box.top();
            for (const QString& line : paragraphLines(item.font, item.text, item.width)) {
                const double w = metrics.horizontalAdvance(line);
                double x = box.left();
                if (item.alignment == 2) x = box.right() - w;
                else if (item.alignment == 1) x = box.left() + (box.width() - w) / 2;
                painter.drawText(QPointF(x, y + metrics.ascent()), line);
                y += step;
            }
            if (item.border) {
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
            break;
        }
        }
    }
    painter.restore();
}

void PrinterSurface::preparePrinter(QPrinter& printer) const {
    // paperWidth and paperHeight are already swapped in landscape, so they are swapped back here:
    // the page size is given upright and the orientation turns it.
    const double w = (orientation() == 1 ? paperHeight() : paperWidth()) / kTwipsPerMm;
    const double h = (orientation() == 1 ? paperWidth() : paperHeight()) / kTwipsPerMm;
    printer.setPageSize(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(orientation() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Item positions start at the corner of the paper, so the painter's origin must be there too
    // and not at the corner of the printable area.
    printer.setFullPage(true);
}

// The range is limited to the sheets there are; an empty range, also that of an empty document,
// returns true without touching the printer.
bool PrinterSurface::print(QPrinter& printer, int32_t first, int32_t last) const {
    first = std::max(first, 1);
    last = std::min(last, sheetCount());
    if (first > last) return true;
    preparePrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    for (int32_t s = first; s <= last; ++s) {
        // begin has already opened the first page, so a new one is asked for only between sheets.
        if (s > first) printer.newPage();
        paintSheet(painter, printer.resolution(), s - 1);
    }
    return painter.end();
}

} // namespace bn::vistora
