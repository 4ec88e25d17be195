/*
 * Turns the bytes of a report definition into the sections, elements and page settings of a
 * ReportEngine. ReadDefinitionFile empties the four sections, loads the file, has findDamage check
 * the bytes as a whole, and only then splits them into lines and carries them out from top to
 * bottom. NextToken eats a line from the left, so the order of its calls is the order of the
 * arguments. The section and the font named last stay in force for the elements that follow, so
 * the order of lines matters.
 */
#include "components/vistora/DefinitionReader.h"

#include "components/vistora/ReportEngine.h"

#include "base/Cp1252.h"
#include "base/PathLookup.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"

#include <QDir>
#include <QFile>

#include <QHash>

#include <algorithm>
#include <array>

namespace bn::vistora {
namespace {

// Definitions are a few kilobytes; anything far larger is no definition.
constexpr qint64 kMaxDefinitionBytes = 16 * 1024 * 1024;

// Only the plain space is removed: a tab stays part of the token, so a keyword written after a tab
// is not recognised.
QString trimSpaces(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Unlike lenient below, wholeMm and colour let the error of a number too large for their type
// through, which ends the reading at that line.
int16_t wholeMm(const QString& token) { return CInt(Val(token)); }
float fractional(const QString& token) { return static_cast<float>(Val(token)); }
int32_t colour(const QString& token) { return CLng(Val(token)); }
// Alignment, style and total type of a field: what does not fit is 0.
int32_t lenient(const QString& token) {
    try {
        return CLng(Val(token));
    } catch (const RuntimeError&) {
        return 0;
    }
}

// Compares with upper-case names, so the caller converts the word first. A word not in the table,
// also the ERR of a missing argument, gives 9, the code of A4.
int16_t paperCode(const QString& word) {
    static const std::array<std::pair<const char*, int16_t>, 11> codes = {{{"LETTER", 1},
                                                                           {"LEGAL", 2},
                                                                           {"EXECUTIVE", 3},
                                                                           {"TABLOID", 4},
                                                                           {"LEDGER", 5},
                                                                           {"STATEMENT", 6},
                                                                           {"FOLIO", 7},
                                                                           {"A3", 8},
                                                                           {"A4", 9},
                                                                           {"A5", 10},
                                                                           {"CUSTOM", 14}}};
    for (const auto& [name, code] : codes) {
        if (word == QLatin1String(name)) return code;
    }
    return 9;
}

bool isSectionName(const QString& keyword) {
    static const QStringList names = {"-TESTA", "-HEAD",  "-CORPO",           "-BODY",
                                      "-PIEDE", "-TAIL", "-PIEDEULTIMAPAGINA", "-LASTTAIL"};
    return names.contains(keyword);
}

// A keyword listed here has its arguments gathered by one shared step of ReadDefinitionFile; a new
// one also needs its own branch there and its count in argumentsNeeded.
bool isElementKeyword(const QString& keyword) {
    static const QStringList names = {"CAMPO", "FIELD", "TESTO", "FINCA", "LINEA", "LINE", "IMAGE"};
    return names.contains(keyword);
}

// The arguments a line cannot do without: the position, and the name or the
// size where its keyword has one. Those after them may be left out.
int argumentsNeeded(const QString& keyword, const QString& firstArgument) {
    // The counts leave out the keyword itself. FIELD needs five, x, y, width, height and name,
    // while CAMPO has no size and needs three.
    static const QHash<QString, int> needed = {
        {"SHOWPREVIEW", 0}, {"MOD", 2},   {"ORIENTATION", 1}, {"PAPERSIZE", 1}, {"COPIESPERPAGE", 1},
        {"LOGO", 5},        {"LOGOFILE", 5}, {"RIGHE", 3},     {"FONT", 2},      {"CAMPO", 3},
        {"FIELD", 5},       {"TESTO", 3}, {"FINCA", 4},       {"LINEA", 4},     {"LINE", 0},
        {"IMAGE", 5}};
    if (keyword == QLatin1String("PAPERSIZE") && firstArgument.toUpper() == QLatin1String("CUSTOM")) return 3;
    return needed.value(keyword, isSectionName(keyword) ? 0 : -1);
}

// Whether the last line of a file, written without its line end, stops
// where a copy was cut: inside its keyword, before an argument it needs,
// right after a comma, or inside a quoted text.
bool lineCutShort(const QString& line) {
    // A file written with LF line ends ends its last line too.
    if (line.endsWith(QLatin1Char('\n'))) return false;
    // Quotes come in pairs, so an odd count means the closing one is lost, as in TESTO,10,20,"Tot.
    // The token count further down would find that line complete.
    if (line.count(QLatin1Char('"')) % 2 != 0) return true;
    const QString text = trimSpaces(line);
    if (text.isEmpty()) return false;
    if (text.endsWith(QLatin1Char(','))) return true;
    const QStringList tokens = text.split(QLatin1Char(','));
    const QString keyword = trimSpaces(tokens.first()).toUpper();
    const int needed = argumentsNeeded(keyword, tokens.size() > 1 ? trimSpaces(tokens.at(1)) : QString());
    if (needed < 0) {
        // A word of no meaning is ignored, unless it is the start of one.
        if (keyword.isEmpty() || tokens.size() > 1) return false;
        // ORIENT is the start of ORIENTATION and counts as cut; XYZ starts none of these words and
        // is let through. A complete -PIEDE does not get here, though it also begins
        // -PIEDEULTIMAPAGINA, because argumentsNeeded gives it 0.
        static const QStringList words = {"SHOWPREVIEW", "MOD",    "ORIENTATION", "PAPERSIZE",
                                          "COPIESPERPAGE", "LOGO", "LOGOFILE",    "RIGHE",
                                          "FONT",          "CAMPO", "FIELD",      "TESTO",
                                          "FINCA",         "LINEA", "IMAGE",      "-TESTA",
                                          "-HEAD",         "-CORPO", "-BODY",     "-PIEDE",
                                          "-TAIL",         "-PIEDEULTIMAPAGINA", "-LASTTAIL"};
        return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(keyword); });
    }
    // CAMPO,10,20 has two arguments where three are needed and is cut; CAMPO,10,20,Nome is whole.
    return tokens.size() - 1 < needed;
}

void tell(const char* message) { MsgBoxSistema(QString::fromUtf8(message), mb::OKOnly, QStringLiteral("Report")); }

} // namespace

// An argument left empty between two commas comes back as an empty string, and only an empty rest
// gives ERR: A,,B yields A, an empty string, B and then ERR.
QString NextToken(QString& rest) {
    if (rest.isEmpty()) return QStringLiteral("ERR");
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) {
        const QString token = trimSpaces(rest);
        rest.clear();
        return token;
    }
    const QString token = trimSpaces(rest.left(comma));
    rest = trimSpaces(rest.mid(comma + 1));
    return token;
}

QStringList definitionLines(const QByteArray& bytes) {
    QStringList lines;
    const QString text = fromCp1252(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\r')) continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.mid(start));
    return lines;
}

DefinitionDamage findDamage(const QByteArray& bytes) {
    int line = 1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            // A line end at the very end of the file opens no line, so a file of three ended lines
            // stops at 3, as definitionLines counts them.
            if (i + 1 < bytes.size()) ++line;
            continue;
        }
        // Text holds no control characters but the tab and the line feed
        // (and an old editor's end-of-file mark as the very last byte): a
        // run of zeros is where a copy or a disk gave up.
        const bool lastEof = c == 0x1A && i + 1 == bytes.size();
        if (c < 0x20 && c != '\t' && c != '\n' && !lastEof) return {line, DefinitionDamage::NotText};
    }
    // Many definitions end their last line without CR LF; a last line is cut
    // only where no line stops.
    QByteArray last = bytes.endsWith('\x1A') ? bytes.chopped(1) : bytes;
    // Without a CR the whole file is the last line. Otherwise the text after the last line end is
    // kept; it is empty when the file ends with CR LF, and an empty line is not cut.
    const qsizetype cr = last.lastIndexOf('\r');
    if (cr >= 0) last = last.mid(last.size() > cr + 1 && last.at(cr + 1) == '\n' ? cr + 2 : cr + 1);
    if (lineCutShort(fromCp1252(last))) return {line, DefinitionDamage::Cut};
    return {};
}

// With an empty File only the two counters are reset and the sections stay as they were. Otherwise
// the sections are cleared before the file is opened, so a missing, oversized or damaged file
// leaves them empty. Orientation, PaperSize and ShowPreview keep their value unless the file sets
// them.
void ReportEngine::ReadDefinitionFile() {
    ModuleCount = 0;
    CopiesPerPage = 1;
    if (File.isEmpty()) return;

    for (Section* s : {static_cast<Section*>(head().get()), static_cast<Section*>(body().get()),
                       static_cast<Section*>(tail().get()), static_cast<Section*>(lastTail().get())}) {
        s->Fields()->Clear();
        s->Lines()->Clear();
        s->TextFields()->Clear();
        s->Images()->Clear();
    }

    QFile file(trovaPercorso(File));
    if (!file.open(QIODevice::ReadOnly)) throw RuntimeError::standard(err::FileNotFound);
    if (file.size() > kMaxDefinitionBytes) throw RuntimeError::standard(err::InvalidCall);
    const QByteArray bytes = file.readAll();
    file.close();
    if (const DefinitionDamage damage = findDamage(bytes); damage.line > 0) {
        const char* what = damage.kind == DefinitionDamage::Cut ? "la riga si interrompe a metà"
                                                                : "contiene caratteri che non sono testo";
        throw RuntimeError(kDamagedDefinition,
                           QStringLiteral("il modello di stampa %1 è danneggiato alla riga %2: %3")
                               .arg(QDir::toNativeSeparators(File))
                               .arg(damage.line)
                               .arg(QString::fromUtf8(what)));
    }
    const QStringList lines = definitionLines(bytes);

    // Fields and texts read before the first FONT line take these defaults; a FONT line replaces
    // both for what follows, across section changes too.
    QString fontName = DefaultFontName;
    int16_t fontSize = DefaultFontSize;
    QString current; // no section yet: the head takes the items

    // Taken by value because NextToken eats the string. An empty line yields the keyword ERR,
    // which matches no branch.
    for (QString rest : lines) {
        const QString keyword = NextToken(rest).toUpper();
        if (keyword == QLatin1String("SHOWPREVIEW")) {
            ShowPreview = true;
        } else if (keyword == QLatin1String("MOD")) {
            // ModuleCount is also the index of the next free slot, so the test must come before
            // the write.
            if (ModuleCount >= kModuleSlots) throw RuntimeError::standard(err::SubscriptOutOfRange);
            // Module origins are written in the user's number format.
            const float x = static_cast<float>(CDbl(NextToken(rest)));
            const float y = static_cast<float>(CDbl(NextToken(rest)));
            ModuleOffsets[static_cast<size_t>(ModuleCount)] = {x, y};
            ++ModuleCount;
        } else if (keyword == QLatin1String("ORIENTATION")) {
            const QString word = NextToken(rest).toUpper();
            if (word == QLatin1String("PORTRAIT")) Orientation = 0;
            else if (word == QLatin1String("LANDSCAPE")) Orientation = 1;
        } else if (keyword == QLatin1String("PAPERSIZE")) {
            PaperSize = paperCode(NextToken(rest).toUpper());
            if (PaperSize == 14) {
                CustomPaperWidth = fractional(NextToken(rest));
                CustomPaperHeight = fractional(NextToken(rest));
            }
        } else if (keyword == QLatin1String("COPIESPERPAGE")) {
            CopiesPerPage = CInt(NextToken(rest));
        } else if (keyword == QLatin1String("LOGO") || keyword == QLatin1String("LOGOFILE")) {
            // The arguments are read in separate statements to keep their order, and stored only
            // after the conversions, so a number that fails leaves the former logo untouched.
            const int16_t x = wholeMm(NextToken(rest));
            const int16_t y = wholeMm(NextToken(rest));
            const QString name = NextToken(rest);
            const int16_t w = wholeMm(NextToken(rest));
            const int16_t h = wholeMm(NextToken(rest));
            // LOGOFILE takes its name from the engine's LogoFile; its third argument is still
            // read, to reach the size behind it.
            LogoName = keyword == QLatin1String("LOGO") ? name : LogoFile;
            LogoX = x;
            LogoY = y;
            LogoWidth = w;
            LogoHeight = h;
        } else if (keyword == QLatin1String("RIGHE")) {
            // current holds the section word itself, so RIGHE passes under -CORPO only; elsewhere
            // the line is reported and its arguments are dropped.
            if (current != QLatin1String("-CORPO")) {
                tell(kRigheOutsideBodyMessage);
                continue;
            }
            Body& b = *body();
            b.LinesStartY = wholeMm(NextToken(rest));
            b.LinesEndY = wholeMm(NextToken(rest));
            b.LineHeight = wholeMm(NextToken(rest));
            // An end that is not below the start is replaced: RIGHE,80,60,5 keeps the start at 80
            // and puts the end at 100.
            if (b.LinesEndY <= b.LinesStartY) b.LinesEndY = 100;
        } else if (keyword == QLatin1String("FONT")) {
            fontName = NextToken(rest);
            fontSize = wholeMm(NextToken(rest));
        } else if (isElementKeyword(keyword)) {
            // Arguments a line leaves out become empty strings instead of ERR, which would
            // otherwise end up as a field's name or a printed text. FIELD reaches furthest, to
            // a[9].
            std::array<QString, 11> a;
            for (QString& token : a) {
                token = NextToken(rest);
                if (token == QLatin1String("ERR")) token.clear();
            }
            Section* target = head().get();
            bool inBody = false;
            if (current == QLatin1String("-PIEDE") || current == QLatin1String("-TAIL")) {
                target = tail().get();
            } else if (current == QLatin1String("-PIEDEULTIMAPAGINA") || current == QLatin1String("-LASTTAIL")) {
                target = lastTail().get();
            } else if (current == QLatin1String("-CORPO") || current == QLatin1String("-BODY")) {
                target = body().get();
                inBody = true;
            }
            // CAMPO has no size and passes -1 for width and height. Its last two arguments, a[6]
            // and a[7], count only in the body.
            if (keyword == QLatin1String("CAMPO")) {
                target->Fields()->Add(fractional(a[0]), fractional(a[1]), -1, -1, a[2], QVariant(), lenient(a[3]),
                                      lenient(a[4]), fontName, fontSize, colour(a[5]),
                                      inBody ? a[6] : QString(), inBody ? lenient(a[7]) : 0, a[2]);
            } else if (keyword == QLatin1String("FIELD")) {
                // Width and height follow the position, so the rest sits two places further than
                // in CAMPO: the name in a[4], the colour in a[7].
                target->Fields()->Add(fractional(a[0]), fractional(a[1]), fractional(a[2]), fractional(a[3]), a[4],
                                      QVariant(), lenient(a[5]), lenient(a[6]), fontName, fontSize,
                                      colour(a[7]), inBody ? a[8] : QString(), inBody ? lenient(a[9]) : 0,
                                      a[4]);
            } else if (keyword == QLatin1String("TESTO")) {
                // The first position is rounded to a whole number, the second keeps its fraction:
                // TESTO,12.4,30.5 is placed at 12 and 30.5.
                target->TextFields()->Add(wholeMm(a[0]), Val(a[1]), a[2], wholeMm(a[3]), wholeMm(a[4]), fontName,
                                          fontSize, colour(a[5]));
            } else if (keyword == QLatin1String("FINCA") || keyword == QLatin1String("LINEA")) {
                target->Lines()->Add(wholeMm(a[0]), wholeMm(a[1]), wholeMm(a[2]), wholeMm(a[3]), wholeMm(a[4]),
                                     wholeMm(a[5]), colour(a[6]));
            } else if (keyword == QLatin1String("IMAGE")) {
                target->Images()->Add(wholeMm(a[0]), wholeMm(a[1]), a[2], wholeMm(a[5]), nullptr,
                                      fractional(a[3]), fractional(a[4]), a[2]);
            }
            // "LINE" is read like the others and adds nothing.
        } else if (isSectionName(keyword)) {
            current = keyword;
        } else if (keyword.startsWith(QLatin1Char('-'))) {
            // current is kept, so the elements after the unknown name still go to the section
            // before it. Unknown words without a hyphen are passed over silently.
            tell(kUnknownSectionMessage);
        }
    }
}

} // namespace bn::vistora
