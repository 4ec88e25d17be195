/*
 * Lays a report out on a PageSurface: layOut prepares the sheet, then page by page draws head,
 * body lines and a tail, asking the host through ReportEvents for values just before they are
 * drawn. PrintSection and PrintBodyLine turn the model's items into calls of sRect, sImage and
 * sField, which add the current module's origin and convert millimetres to twips. Body text that
 * runs past the body's end comes back from sField as a rest, which PrintBodyLine stores in the
 * body and layOut prints on the next page before asking for a new line. Drawing needs m_surface
 * set first, by layOut or setSurface.
 */
#include "components/vistora/ReportEngine.h"

#include "components/vistora/PageSurface.h"

#include "base/Clock.h"
#include "base/PathLookup.h"
#include "base/VbFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace bn::vistora {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// A value taken as text, numbers in the Italian way.
QString textOf(const QVariant& v) {
    if (!v.isValid()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: return CStr(v.toDouble());
    case QMetaType::Float: return CStr(v.toFloat());
    default: return v.toString();
    }
}

// Takes off spaces only. QString::trimmed() would also remove line breaks, and EstraiRiga's rest
// may begin with one that still matters.
QString trimSpaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString withoutTrailingCrLf(QString text) {
    while (text.endsWith(kCrLf))
        text.chop(2);
    return text;
}

QString withoutLeadingCrLf(QString text) {
    while (text.startsWith(kCrLf))
        text.remove(0, 2);
    return text;
}

// The number is the place in the list counted from 1: "Arial" gives 1, "Wingdings" 14. A face not
// listed gives 15, which tells sField to select the font by its name, so the order of the list
// must not change.
int32_t fontNumberOf(const QString& face) {
    static const QStringList faces = {"ARIAL",       "COURIER",  "COURIER NEW",    "FIXEDSYS",    "MARLETT",
                                      "MODERN",      "MS SANS SERIF", "MS SERIF",  "SMALL FONTS", "SYMBOL",
                                      "SYSTEM",      "TERMINAL", "TIMES NEW ROMAN", "WINGDINGS"};
    const qsizetype i = faces.indexOf(face.toUpper());
    return i < 0 ? 15 : static_cast<int32_t>(i) + 1;
}

} // namespace

ReportEngine::ReportEngine() = default;

const std::shared_ptr<Head>& ReportEngine::head() {
    if (!m_head) m_head = std::make_shared<Head>();
    return m_head;
}
const std::shared_ptr<Body>& ReportEngine::body() {
    if (!m_body) m_body = std::make_shared<Body>();
    return m_body;
}
const std::shared_ptr<Tail>& ReportEngine::tail() {
    if (!m_tail) m_tail = std::make_shared<Tail>();
    return m_tail;
}
// Merely reading this makes hasLastTail() true, and layOut then closes the document with this
// section in place of the ordinary tail.
const std::shared_ptr<Tail>& ReportEngine::lastTail() {
    if (!m_lastTail) m_lastTail = std::make_shared<Tail>();
    return m_lastTail;
}

// Without any module origin every page is one module at the sheet's corner.
float ReportEngine::originX() const {
    // ModuleIndex must be a valid slot here. layOut keeps it below ModuleCount while it draws, so
    // ModuleCount may not exceed kModuleSlots.
    return ModuleCount > 0 ? ModuleOffsets[static_cast<size_t>(ModuleIndex)][0] : 0.0f;
}
float ReportEngine::originY() const {
    return ModuleCount > 0 ? ModuleOffsets[static_cast<size_t>(ModuleIndex)][1] : 0.0f;
}

// Takes the text up to the first line break and shortens it until it fits. With room for "one two
// " only, "one two three" returns "one two " and leaves "three" in Testo. If the line ended at a
// break, Testo still begins with that break, and the next call skips it.
QString ReportEngine::EstraiRiga(QString& Testo, float X, float EndX) const {
    QString work = withoutTrailingCrLf(Testo);
    qsizetype dropped = 0;
    while (work.startsWith(QLatin1Char('\r'))) {
        // Two characters go at a time because a break is taken to be CR and LF together. Several
        // breaks in a row are all skipped, so blank lines inside a text take no space on the page.
        work.remove(0, 2);
        dropped += 2;
    }
    const qsizetype cr = work.indexOf(QLatin1Char('\r'));
    QString candidate = cr < 0 ? work : work.left(cr);
    const double room = static_cast<double>(EndX) - static_cast<double>(X);
    while (m_surface->textWidth(candidate) / static_cast<double>(TwipsPerMm) > room) {
        // With nothing left to shorten and still no room, as when EndX lies left of X, the loop
        // could not end, so an error is raised.
        if (candidate.isEmpty()) throw RuntimeError::standard(err::InvalidCall);
        // Spaces at the end are trimmed before the search. Otherwise the space kept by the last
        // cut would be found again, the candidate would stay as it is and the loop would never
        // end. A single word without spaces loses one character at a time instead.
        const qsizetype space = trimSpaces(candidate).lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            candidate.chop(1);
        else
            candidate.truncate(space + 1);
    }
    // Cut from the original Testo, not from work, so the breaks skipped at the start must be
    // counted in as well.
    Testo = trimSpaces(Testo.mid(dropped + candidate.size()));
    return candidate;
}

// Copies fields and texts only; lines, images, sub-totals and the body's measures stay as they are
// in the destination.
void ReportEngine::CopyBodyFields(Body& Origin, Body& Destination) {
    // The origin's lists are read before the destination's are emptied, so
    // copying a body onto itself keeps its items.
    const auto fields = Origin.Fields()->entries();
    const auto texts = Origin.TextFields()->entries();
    auto& df = *Destination.Fields();
    df.Clear();
    for (const auto& e : fields) {
        const Field& f = *e.item;
        // The name is passed again as the key, so field names must be unique within a body:
        // Fields::Add leaves out a second field with a key already in the list.
        df.Add(f.X, f.Y, f.EndX, f.EndY, f.Name, f.Value, f.Alignment, f.Style, f.Font, f.Size, f.Color,
               f.SubTotalName, f.SubTotalType, f.Name);
    }
    auto& dt = *Destination.TextFields();
    dt.Clear();
    for (const auto& e : texts) {
        const Text& t = *e.item;
        dt.Add(t.X, QVariant(t.Y), t.Value, t.Alignment, t.Style, t.Font, t.Size, t.Color);
    }
}

void ReportEngine::setFieldValue(const QString& Valore, const QString& Campo, Section* Coll) {
    if (!Coll) throw RuntimeError::standard(err::ObjectNotSet);
    const auto field = Coll->Fields()->find(Campo);
    if (!field) throw RuntimeError::standard(err::ObjectNotSet);
    field->Value = Valore;
}

void ReportEngine::sRect(float StartX, float StartY, float EndX, float EndY, int16_t, int16_t, int32_t) {
    const double k = TwipsPerMm;
    // The origin shifts the position but not the size, which is the plain difference of the two
    // corners.
    m_surface->drawRect(CLng((originX() + StartX) * k), CLng((originY() + StartY) * k), CLng((EndX - StartX) * k),
                        CLng((EndY - StartY) * k));
}

void ReportEngine::sImage(const QImage* sPicture, float StartX, float StartY, float Width, float Height, int32_t) {
    const double k = TwipsPerMm;
    // Position and box are set on the surface even when there is no picture to draw.
    m_surface->setCurrentX((originX() + StartX) * k);
    m_surface->setCurrentY((originY() + StartY) * k);
    m_surface->setBoxWidth(Width * k);
    m_surface->setBoxHeight(Height * k);
    if (sPicture && !sPicture->isNull()) m_surface->drawPicture(*sPicture);
}

QString ReportEngine::logoPath(const QString& Filename) const {
    QString name = Filename;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    if (name.isEmpty()) return QString();
    const QDir folder(DataPath.isEmpty() ? QStringLiteral(".") : DataPath);
    // Cleaning resolves ".." before the comparison below: with a data folder /data, the name
    // "..\x.png" becomes /x.png and is refused.
    const QString base = QDir::cleanPath(folder.absolutePath());
    const QString full = QDir::cleanPath(folder.absoluteFilePath(name));
    // The slash added to base matters: without it a neighbouring folder such as /data2 would pass
    // as being inside /data.
    if (!full.startsWith(base + QLatin1Char('/'))) return QString();
    const QString found = trovaPercorso(full);
    // A link inside the folder may still point out of it.
    const QString real = QFileInfo(found).canonicalFilePath();
    const QString realBase = QFileInfo(base).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. The path is then returned as
    // found, and loading it in sLogo gives no picture.
    if (!real.isEmpty() && !realBase.isEmpty() && !real.startsWith(realBase + QLatin1Char('/'))) return QString();
    return found;
}

void ReportEngine::sLogo(const QString& Filename, float StartX, float StartY, float Width, float Height) {
    const QString path = logoPath(Filename);
    QImage picture;
    // A refused name or a failed load leaves the image null, which sImage does not draw, so a
    // missing logo does not stop the report.
    if (!path.isEmpty()) picture.load(path);
    sImage(&picture, StartX, StartY, Width, Height, 0);
}

// Points are dropped as thousands separators and the comma becomes the decimal point: "1.234,50"
// is read as 1234.5. Reading stops at the first character out of place, so "12-3" gives 12, and
// text without digits gives 0.
double ReportEngine::ValNum(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            kept.append(c);
        else if (c == QLatin1Char(','))
            kept.append(QLatin1Char('.'));
    }
    qsizetype i = 0;
    QString number;
    if (i < kept.size() && kept[i] == QLatin1Char('-')) number.append(kept[i++]);
    while (i < kept.size() && kept[i].isDigit())
        number.append(kept[i++]);
    if (i < kept.size() && kept[i] == QLatin1Char('.')) {
        number.append(kept[i++]);
        while (i < kept.size() && kept[i].isDigit())
            number.append(kept[i++]);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

// EndX and EndY choose the mode. EndX > 0 with Y above EndY fills a fixed box; EndX > 0 otherwise
// wraps at EndX; EndX of -1 prints one unwrapped line; other values wrap at the paper's right
// edge. On return Value holds what was not printed, so a caller that needs the original must pass
// a copy.
float ReportEngine::sField(QVariant& Value, float X, float Y, float EndX, float& EndY, int32_t Alignment,
                           const QString& Font, int16_t Size, int16_t Style, int32_t Color, float BandOffset,
                           bool LimitToBody) {
    PageSurface& s = *m_surface;
    const double k = TwipsPerMm;
    // A null becomes an empty string so that the isText tests here and in the callers hold for it.
    if (isNull(Value)) Value = QString();

    s.setCurrentY((originY() + Y) * k);
    m_currentY = static_cast<float>(s.currentY() / k);

    const int32_t number = fontNumberOf(Font);
    s.setFontNumber(number);
    if (number == 15) s.selectFontName(Font);
    s.setFontSize(Size);
    const int32_t savedColor = s.foreColor();
    s.setForeColor(Color);
    if (Style & 1) s.setBold(true);
    if (Style & 2) s.setItalic(true);
    if (Style & 4) s.setUnderline(true);
    if (Style & 8) {
        s.setBorder(true);
        s.setBorderSetting(20);
    } else {
        s.setBorder(false);
    }

    // The line step: the sample height and a tenth, in whole millimetres.
    const int32_t step = CLng(s.sampleHeight() * 1.1) / 57;
    auto advance = [&] {
        m_currentY = static_cast<float>(s.currentY() / k);
        s.setCurrentY((m_currentY + static_cast<float>(step)) * k);
        m_currentY += static_cast<float>(step);
    };

    float used = 0;
    if (EndX > 0 && Y < EndY) {
        // One paragraph in the box, shortened with "..." until it fits.
        s.setBoxWidth((EndX - X) * k);
        const double available = (EndY - Y) * k;
        QString text = textOf(Value);
        for (;;) {
            s.measureInBox(text);
            const double needed = s.boxHeight();
            // Ends at the latest when only the dots are left, so a box too low for a single line
            // still gets "...".
            if (trimSpaces(text).isEmpty() || needed < available || text == QLatin1String("...")) break;
            // The first cut turns "Bolzano" into "Bolzan..."; later ones remove the character just
            // before the dots, giving "Bolza...".
            if (text.endsWith(QLatin1String("...")))
                text.remove(text.size() - 4, 1);
            else
                text = text.left(text.size() - 1) + QStringLiteral("...");
        }
        s.setCurrentX((originX() + X) * k);
        s.setParagraphAlignment(Alignment == bnvrepright ? 2 : Alignment == bnvrepcenter ? 1 : 0);
        m_currentY = static_cast<float>(s.currentY() / k);
        s.printParagraph(text);
        // Text cut off in a box is given up, not carried to the next page, and the full box height
        // counts as used even for a short text.
        Value = QString();
        used = EndY - Y;
    } else if (EndX > 0 || EndX != -1) {
        // Lines wrapped to EndX, or to the paper's right edge.
        const bool toEndX = EndX > 0;
        const double area = toEndX ? CLng((EndX - X) * k) : CLng(s.paperWidth() - X * k);
        const float right = toEndX ? EndX : static_cast<float>(s.paperWidth() / k);
        // In sheet millimetres like m_currentY, hence the module origin and the copy band:
        // LinesEndY 250 in a module starting at 10 gives 260.
        const float limit = originY() + static_cast<float>(body()->LinesEndY) + BandOffset;
        // The limit is tested before each line, so a line starting exactly on it is still printed.
        // What remains stays in Value for the next page. A number never enters the loop and prints
        // nothing.
        while (isText(Value) && !Value.toString().isEmpty() && (!LimitToBody || m_currentY <= limit)) {
            QString text = Value.toString();
            if (toEndX && text.startsWith(kCrLf)) text.remove(0, 2);
            QString rest = text;
            const QString line = EstraiRiga(rest, X, right);
            if (line.isEmpty() && rest == trimSpaces(text)) {
                // Not one character fits: the text is dropped rather than
                // carried from page to page for ever.
                Value = QString();
                break;
            }
            const double w = s.textWidth(line);
            double x = (originX() + X) * k;
            // Alignment works inside the wrap area: with an area of 2835 twips and a line of 1000,
            // right alignment shifts by 1835 and centring by 917.5.
            if (Alignment == bnvrepright) x += area - w;
            else if (Alignment == bnvrepcenter) x += (area - w) / 2;
            s.setCurrentX(x);
            s.printLine(line);
            advance();
            Value = rest;
        }
        EndY = m_currentY;
        used = EndY - Y - originY();
    } else {
        const QString text = textOf(Value);
        const double w = s.textWidth(text);
        double x = (originX() + X) * k;
        // Without an area, X itself is the anchor: right-aligned text ends at X and centred text
        // has its middle there.
        if (Alignment == bnvrepright) x -= w;
        else if (Alignment == bnvrepcenter) x -= w / 2;
        s.setCurrentX(x);
        s.printLine(text);
        advance();
        Value = QString();
        EndY = m_currentY;
        used = EndY - Y - originY();
    }

    s.setForeColor(savedColor);
    // The styles above are only ever switched on, so they must be cleared here or the next text
    // would inherit them. The border needs no reset because each call sets it either way.
    s.setBold(false);
    s.setItalic(false);
    s.setUnderline(false);
    return used;
}

// Draws the whole section once per copy band, each shifted down by CopyBandHeight. Nothing is
// limited to the body area, and text left over is not carried on.
void ReportEngine::PrintSection(Section& section) {
    for (int j = 0; j < copyBands(); ++j) {
        const float b = static_cast<float>(j) * CopyBandHeight;
        for (const auto& e : section.Lines()->entries()) {
            const Line& l = *e.item;
            sRect(l.X, l.Y + b, l.X1, l.Y1 + b, l.Width, l.Style, l.Color);
        }
        for (const auto& e : section.TextFields()->entries()) {
            const Text& t = *e.item;
            // A copy, because sField empties the value it prints and the section is needed again
            // for the next band and page.
            QVariant v = t.Value;
            float endY = -1;
            sField(v, t.X, t.Y + b, -1, endY, t.Alignment, t.Font, t.Size, t.Style, t.Color, b, false);
        }
        // Read once per band, so that date and time in one band come from the same moment.
        const QDateTime now = Clock::now();
        for (const auto& e : section.Fields()->entries()) {
            Field& f = *e.item;
            const QString name = f.Name.toUpper();
            // The page number stays a number: a wrapped field prints only text.
            if (name == QLatin1String("#PAGE")) f.Value = m_surface->currentSheet();
            else if (name == QLatin1String("#DATE")) f.Value = now.date().toString(QStringLiteral("dd/MM/yyyy"));
            else if (name == QLatin1String("#TIME")) f.Value = now.time().toString(QStringLiteral("HH:mm"));
        }
        for (const auto& e : section.Fields()->entries()) {
            Field& f = *e.item;
            if (isText(f.Value) && f.Value.toString().startsWith(kCrLf)) f.Value = f.Value.toString().mid(2);
            QVariant v = f.Value;
            // Y and EndY move by the same band offset, so sField chooses the same mode in every
            // copy.
            float endY = f.EndY + b;
            sField(v, f.X, f.Y + b, f.EndX, endY, f.Alignment, f.Font, f.Size, f.Style, f.Color, b, false);
        }
        for (const auto& e : section.Images()->entries()) {
            const Image& i = *e.item;
            sImage(i.Picture.get(), i.X, i.Y + b, i.Width, i.Height, i.Alignment);
        }
    }
}

// Adds the line to its sub-totals, draws it in each copy band from a working copy, then writes the
// unprinted rest back to the body. BodyY moves down by the tallest field, but at least by
// LineHeight.
void ReportEngine::PrintBodyLine(float& BodyY, int16_t& Result) {
    Body& body = *this->body();
    for (const auto& e : body.Fields()->entries()) {
        const Field& f = *e.item;
        if (f.SubTotalName.isEmpty()) continue;
        const auto total = body.SubTotals()->find(f.SubTotalName);
        if (!total)
            throw RuntimeError(err::InvalidCall, RuntimeError::standardDescription(err::InvalidCall)
                                                     + QStringLiteral(" (sub-totale \"%1\" non definito)")
                                                           .arg(f.SubTotalName));
        // Fields already printed were emptied, and ValNum reads them as 0, so they are not counted
        // again when the rest of a cut line is drawn.
        total->Value += ValNum(textOf(f.Value));
    }

    float H = body.LineHeight;
    bool cut = false;
    Body work;
    for (int j = 0; j < copyBands(); ++j) {
        const float b = static_cast<float>(j) * CopyBandHeight;
        const float t = BodyY + b;
        const auto& entries = body.Fields()->entries();
        // Null means no value at all; an empty string still counts as a line. A body without
        // fields also ends here, with nothing drawn and BodyY unchanged.
        if (std::all_of(entries.begin(), entries.end(), [](const auto& e) { return isNull(e.item->Value); })) {
            Result = -1;
            return;
        }
        for (const auto& e : body.Lines()->entries()) {
            const Line& l = *e.item;
            sRect(l.X, l.Y + t, l.X1, l.Y1 + t, l.Width, l.Style, l.Color);
        }
        // Copied afresh for each band so that all copies print the same text, not the rest left by
        // the band before.
        CopyBodyFields(body, work);
        for (const auto& e : work.TextFields()->entries()) {
            const Text& tx = *e.item;
            QVariant v = tx.Value;
            if (isText(v)) v = withoutLeadingCrLf(withoutTrailingCrLf(v.toString()));
            float endY = -1;
            sField(v, tx.X, tx.Y + t, -1, endY, tx.Alignment, tx.Font, tx.Size, tx.Style, tx.Color, b, false);
        }
        H = body.LineHeight;
        for (const auto& e : work.Fields()->entries()) {
            Field& f = *e.item;
            QVariant v = f.Value;
            if (isText(v)) v = withoutLeadingCrLf(withoutTrailingCrLf(v.toString()));
            const QVariant before = v;
            // Zero or less means no fixed height. It is left unshifted so that it stays above the
            // field's top and sField wraps the text instead of filling a box.
            float endY = f.EndY > 0 ? f.EndY + t : f.EndY;
            const float h =
                sField(v, f.X, f.Y + t, f.EndX, endY, f.Alignment, f.Font, f.Size, f.Style, f.Color, b, true);
            if (isText(v) && !v.toString().isEmpty()) {
                // At the top of a fresh body area a field that still prints
                // nothing never will: it is dropped, not carried on.
                if (m_drawingPending && v == before)
                    v = QString();
                else
                    cut = true;
            }
            f.Value = v;
            H = std::max(H, h);
        }
        for (const auto& e : body.Images()->entries()) {
            const Image& i = *e.item;
            sImage(i.Picture.get(), i.X, i.Y + t, i.Width, i.Height, i.Alignment);
        }
    }
    // The body now holds only what was not printed; layOut relies on this when it draws the line
    // again on the next page.
    CopyBodyFields(work, body);
    BodyY += H;
    if (cut)
        Result = 2;
    else if (CLng(BodyY + 0.5f) >= body.LinesEndY - body.LineHeight)
        Result = 1;
    else
        Result = 0;
}

void ReportEngine::layOut(PageSurface& surface, ReportEvents& events) {
    m_surface = &surface;
    const double k = TwipsPerMm;
    surface.setPaperSize(PaperSize);
    if (PaperSize == 14) {
        surface.setPaperWidth(CustomPaperWidth * k);
        surface.setPaperHeight(CustomPaperHeight * k);
    }
    surface.setOrientation(Orientation);
    surface.startDocument();
    // Read after size and orientation are set, so that it follows the sheet in use. 16838 twips
    // are about 297 mm, so two copies get bands of 148.5 mm. PrintSection, the logo and
    // PrintBodyLine depend on it.
    CopyBandHeight = CopiesPerPage > 1
                         ? static_cast<float>(CLng(surface.paperHeight()) * 25.4 / 1440.0 / CopiesPerPage)
                         : 0.0f;
    for (const auto& e : body()->SubTotals()->entries())
        e.item->Value = 0;

    // The members themselves are passed, so the handler can replace them, and it may receive null
    // where no section was made yet.
    events.BeforePrintStart(m_head, m_tail);

    ModuleIndex = 0;
    bool pending = false;
    bool noMoreLines = false;
    const int modules = ModuleCount > 0 ? ModuleCount : 1;
    for (;;) {
        // One pass draws one module. The document ends only when the host has no more lines and no
        // cut text is waiting.
        if (noMoreLines && !pending) break;
        events.BeforePrintHeader(*head());
        if (!LogoName.isEmpty()) {
            for (int j = 0; j < copyBands(); ++j)
                sLogo(LogoName, LogoX, LogoY + CopyBandHeight * static_cast<float>(j), LogoWidth, LogoHeight);
        }
        PrintSection(*head());

        float bodyY = body()->LinesStartY;
        if (!pending) noMoreLines = false;
        bool full = false;
        // The second condition lets the rest of the last line be printed after the host has
        // already reported the end.
        while ((!noMoreLines && !full) || (pending && noMoreLines)) {
            // Skipped while a rest is waiting, since new values would overwrite it. The line is
            // drawn even when the handler reports the end in this call, so it can deliver the last
            // line together with that answer.
            if (!pending) events.BeforePrintBodyLine(*body(), noMoreLines);
            m_drawingPending = pending;
            int16_t result = 0;
            PrintBodyLine(bodyY, result);
            m_drawingPending = false;
            if (result == 0) {
                if (pending) {
                    // Leaves 1 mm between the end of a carried-over text and the next line.
                    bodyY += 1;
                    pending = false;
                }
            } else if (result == 1) {
                full = true;
                pending = false;
            } else if (result == 2) {
                full = true;
                pending = true;
                break;
            } else {
                noMoreLines = true;
                pending = false;
            }
            if (full) break;
        }

        // Tests the member instead of calling lastTail(), which would create an empty section and
        // suppress the ordinary tail.
        if (noMoreLines && !pending && m_lastTail) {
            events.BeforePrintLastTail(*m_lastTail);
            PrintSection(*m_lastTail);
        } else {
            events.BeforePrintTail(*tail());
            PrintSection(*tail());
        }

        if (full) {
            ++ModuleIndex;
            // With two modules, the first full page moves to the second origin on the same sheet
            // and the next one opens a new sheet. Nothing is opened when the document ends here,
            // which avoids an empty last sheet.
            if (ModuleIndex == modules && (!noMoreLines || pending)) {
                surface.newSheet();
                ModuleIndex = 0;
            }
        }
    }
    surface.endDocument();
}

} // namespace bn::vistora
