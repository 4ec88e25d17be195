/*
 * Turns numbers, dates and variants into text as the run-time's Format, CStr and Str do under the
 * Italian settings. Format expands a named pattern, then sends an empty one to CStr, one with date
 * letters and no digit placeholder to the date side, and the rest to formatDecimal. Numbers travel
 * as decimal digits through a parsed section, dates through a list of tokens; walkPattern reads
 * quotes and escapes for both. Parsed patterns stay in small per-thread caches and are handed out
 * as shared pointers, because one call may look up a second pattern while still using the first.
 */
#include "base/VbFormat.h"
#include "base/FormatoMostrato.h"

#include <cmath>

#include "base/DateSerial.h"
#include "base/DecimalNumber.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

namespace bn {
namespace {

// The Italian regional settings.
constexpr QChar DecimalSep = u',';
constexpr QChar GroupSep = u'.';
constexpr QChar DateSep = u'/';
constexpr QChar TimeSep = u':';

// Monday comes first because QDate::dayOfWeek() counts from Monday = 1 and the lookups subtract
// one.
const std::array<QString, 7> dayNames = {
    QStringLiteral("lunedì"), QStringLiteral("martedì"), QStringLiteral("mercoledì"), QStringLiteral("giovedì"),
    QStringLiteral("venerdì"), QStringLiteral("sabato"),  QStringLiteral("domenica")};
const std::array<QString, 7> dayShortNames = {QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mer"),
                                              QStringLiteral("gio"), QStringLiteral("ven"), QStringLiteral("sab"),
                                              QStringLiteral("dom")};
const std::array<QString, 12> monthNames = {
    QStringLiteral("gennaio"), QStringLiteral("febbraio"), QStringLiteral("marzo"),     QStringLiteral("aprile"),
    QStringLiteral("maggio"),  QStringLiteral("giugno"),   QStringLiteral("luglio"),    QStringLiteral("agosto"),
    QStringLiteral("settembre"), QStringLiteral("ottobre"), QStringLiteral("novembre"), QStringLiteral("dicembre")};
const std::array<QString, 12> monthShortNames = {
    QStringLiteral("gen"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
    QStringLiteral("mag"), QStringLiteral("giu"), QStringLiteral("lug"), QStringLiteral("ago"),
    QStringLiteral("set"), QStringLiteral("ott"), QStringLiteral("nov"), QStringLiteral("dic")};

const QString ShortDatePattern = QStringLiteral("dd/mm/yyyy");
const QString LongDatePattern = QStringLiteral("dddd d mmmm yyyy");
const QString LongTimePattern = QStringLiteral("hh:nn:ss");

// Named formats of the run-time, as they read under the Italian settings.
QString namedPattern(const QString& pattern) {
    // An empty expansion means no pattern at all, which the callers send to CStr. No expansion is
    // itself a name, so a pattern already expanded can pass through here again unchanged.
    static const std::array<std::pair<const char*, const char*>, 11> names = {{
        {"Currency", "€ #,##0.00;-€ #,##0.00"},
        {"Fixed", "0.00"},
        {"Standard", "#,##0.00"},
        {"Percent", "0.00%"},
        {"Long Date", "dddd d mmmm yyyy"},
        {"Medium Date", "dd-mmm-yy"},
        {"Short Date", "dd/mm/yyyy"},
        {"Long Time", "hh:nn:ss"},
        {"Medium Time", "hh:nn AM/PM"},
        {"Short Time", "hh:nn"},
        {"General Number", ""},
    }};
    for (const auto& [name, expansion] : names) {
        if (pattern.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(expansion);
    }
    if (pattern.compare(QLatin1String("General Date"), Qt::CaseInsensitive) == 0)
        return QString();
    return pattern;
}

// Splits a pattern at the ";" that are not quoted or escaped.
QStringList splitSections(const QString& pattern) {
    // There is always at least one section, empty for an empty pattern, so the first can be read
    // without a check. Quotes and backslashes stay in the text for walkPattern to interpret later.
    QStringList sections(1);
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\' && !quoted && i + 1 < pattern.size()) {
            sections.last() += c;
            sections.last() += pattern.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted)
            sections.append(QString());
        else
            sections.last() += c;
    }
    return sections;
}

// Calls onLiteral(text) for quoted and escaped text and onChar(index) for
// every other character; onChar returns the index of the last character it
// took, so that a token may span several.
template <typename Literal, typename Other>
void walkPattern(const QString& pattern, Literal onLiteral, Other onChar) {
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            // A backslash at the very end has nothing to escape and is dropped.
            if (i + 1 < pattern.size())
                onLiteral(QString(pattern.at(++i)));
        } else if (c == u'"') {
            // An unclosed quote takes the rest of the pattern, and the walk ends there.
            const qsizetype end = pattern.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            onLiteral(pattern.mid(i + 1, stop - i - 1));
            i = stop;
        } else {
            // The index returned must not be below i, or the walk would go over the same
            // characters again.
            i = onChar(i);
        }
    }
}

bool hasDigitPlaceholder(const QString& pattern) {
    bool found = false;
    walkPattern(pattern, [](const QString&) {}, [&](qsizetype i) {
        found = found || pattern.at(i) == u'0' || pattern.at(i) == u'#';
        return i;
    });
    return found;
}

bool hasDateToken(const QString& pattern) {
    bool found = false;
    walkPattern(pattern, [](const QString&) {}, [&](qsizetype i) {
        // Letters in a number pattern match as well, such as the m in "0 m". That is why the
        // callers also ask hasDigitPlaceholder, and a digit placeholder outweighs any letter.
        found = found || QStringLiteral("dmyhnswqc").contains(pattern.at(i).toLower());
        return i;
    });
    return found;
}

// ---- numbers ------------------------------------------------------------

// A section of a number pattern, read into its placeholders and literals.
struct NumberPattern {
    enum class Kind { IntDigit, FracDigit, Point, Literal };
    struct Token {
        Kind kind;
        QChar placeholder; // '0' or '#'
        QString text;      // literal text
    };
    std::vector<Token> tokens;
    int intDigits = 0;
    int fracDigits = 0;
    bool hasPoint = false;
    bool grouping = false;
    // Each of these divides the value by 1000.
    int thousandsScale = 0; // commas right of the last whole-part digit
    // The number of % signs outside quotes and escapes; each multiplies the value by 100.
    int percent = 0;
};

NumberPattern parseNumberPattern(const QString& section) {
    NumberPattern np;
    // What a comma means depends on what follows, so commas wait here. A later whole-part digit
    // turns them into grouping, the point or the end of the section into scaling: "#,##0.00"
    // groups, "#,##0," groups and divides by 1000, "0,,.0" divides by a million.
    int pendingCommas = 0;
    auto literal = [&](const QString& text) { np.tokens.push_back({NumberPattern::Kind::Literal, {}, text}); };
    walkPattern(section, literal, [&](qsizetype i) {
        const QChar c = section.at(i);
        if (c == u'0' || c == u'#') {
            if (np.hasPoint) {
                np.tokens.push_back({NumberPattern::Kind::FracDigit, c, {}});
                ++np.fracDigits;
            } else {
                // A comma between whole-part digits asks for grouping.
                np.grouping = np.grouping || pendingCommas > 0;
                pendingCommas = 0;
                np.tokens.push_back({NumberPattern::Kind::IntDigit, c, {}});
                ++np.intDigits;
            }
        } else if (c == u'.' && !np.hasPoint) {
            np.hasPoint = true;
            np.thousandsScale += pendingCommas;
            pendingCommas = 0;
            np.tokens.push_back({NumberPattern::Kind::Point, {}, {}});
        } else if (c == u',') {
            // Only a comma after a whole-part digit means anything.
            if (!np.hasPoint && np.intDigits > 0)
                ++pendingCommas;
        } else {
            // A % is counted and also written out. A second point ends up here too and becomes
            // plain text.
            np.percent += c == u'%' ? 1 : 0;
            literal(QString(c));
        }
        return i;
    });
    np.thousandsScale += pendingCommas;
    return np;
}

// Writes the magnitude, already scaled and rounded, through the pattern.
QString renderNumber(const NumberPattern& np, const DecimalNumber& magnitude) {
    std::string whole = magnitude.integerDigits();
    // The leftmost "0" placeholder sets the least number of whole digits: "000" shows 7 as "007".
    // With "#" alone nothing is padded, so 0.5 under "#.0" gives ",5".
    int zeroWidth = 0;
    int index = 0;
    for (const auto& t : np.tokens) {
        if (t.kind != NumberPattern::Kind::IntDigit)
            continue;
        if (t.placeholder == u'0')
            zeroWidth = std::max(zeroWidth, np.intDigits - index);
        ++index;
    }
    if (static_cast<int>(whole.size()) < zeroWidth)
        whole.insert(0, static_cast<size_t>(zeroWidth) - whole.size(), '0');
    const int width = static_cast<int>(whole.size());
    // The FracDigit case below indexes this text by placeholder, so it needs one digit for each of
    // them.
    const std::string fraction = magnitude.fractionDigits(np.fracDigits);

    QString out;
    // Digit at position p from the right of the whole part, with its grouping point.
    auto emitWhole = [&](int from, int to) {
        // Writes nothing when from is below to, which is how the placeholders left of a short
        // number stay silent.
        for (int p = from; p >= to; --p) {
            out += QChar::fromLatin1(whole[static_cast<size_t>(width - 1 - p)]);
            if (np.grouping && p > 0 && p % 3 == 0)
                out += GroupSep;
        }
    };
    int intIndex = 0;
    int fracIndex = 0;
    for (const auto& t : np.tokens) {
        switch (t.kind) {
        case NumberPattern::Kind::IntDigit: {
            // p is the placeholder's position from the right. For 1234567 under "#,##0" the first
            // placeholder has p = 3 and writes positions 6 to 3, "1.234.", and the other three
            // write "567".
            const int p = np.intDigits - 1 - intIndex;
            // The first placeholder takes every digit the pattern has no room for.
            emitWhole(intIndex == 0 ? width - 1 : std::min(p, width - 1), p);
            ++intIndex;
            break;
        }
        case NumberPattern::Kind::Point:
            // With no whole-part placeholder the whole digits still have to appear: 12.5 under
            // ".00" gives "12,50".
            if (np.intDigits == 0)
                emitWhole(width - 1, 0);
            out += DecimalSep;
            break;
        case NumberPattern::Kind::FracDigit: {
            // A "#" stays silent only when its digit and all those after it are zero: under
            // "0.0##" 1.25 gives "1,25", while 1.205 keeps its middle zero. The separator is
            // already written by then, so 3 under "0.##" gives "3,".
            const bool restZero = fraction.find_first_not_of('0', static_cast<size_t>(fracIndex)) == std::string::npos;
            if (t.placeholder == u'0' || !restZero)
                out += QChar::fromLatin1(fraction[static_cast<size_t>(fracIndex)]);
            ++fracIndex;
            break;
        }
        case NumberPattern::Kind::Literal: out += t.text; break;
        }
    }
    return out;
}

// The general form: the digits in full, or with an exponent below 0.0001 or
// from the power of ten that the precision no longer reaches.
QString generalNumber(const DecimalNumber& d, QChar decimalSep, int precision) {
    if (d.isZero())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    // point counts the digits before the decimal point: 1234.5 is "12345" with point 4, hence
    // exponent 3. 0.0001 has exponent -4 and is still written in full, while 0.00001 gives
    // "1E-05".
    const int exponent = d.point - 1;
    const auto digits = QString::fromStdString(d.digits);
    if (exponent < -4 || exponent >= precision) {
        out += digits.at(0);
        if (digits.size() > 1)
            out += decimalSep + digits.mid(1);
        out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        return out + QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QLatin1Char('0'));
    }
    const std::string whole = d.integerDigits();
    out += whole.empty() ? QStringLiteral("0") : QString::fromStdString(whole);
    // The digits left after the whole part: five digits with point 4 leave one. A negative point
    // adds leading zeros, so 0.0001, one digit with point -3, needs four places.
    const int fractionLength = static_cast<int>(d.digits.size()) - d.point;
    if (fractionLength > 0)
        out += decimalSep + QString::fromStdString(d.fractionDigits(fractionLength));
    return out;
}

// The run-time shows a double with 15 significant digits, a Single with 7.
constexpr int DoubleDigits = 15;
constexpr int SingleDigits = 7;
// Enough to show any Currency without an exponent: 64-bit ticks of 0.0001 have at most 15 whole
// digits, and the smallest step has exponent -4, which generalNumber writes in full.
constexpr int CurrencyDigits = 19;
DecimalNumber decimalOf(double value) { return DecimalNumber::significant(value, DoubleDigits); }
// The digits come from the float itself; 0.1f widened to a double would show as 0.100000001490116.
DecimalNumber decimalOf(float value) { return DecimalNumber::significant(value, SingleDigits); }

QString strOf(const DecimalNumber& value, int precision) {
    // Str writes no zero before the point: " .5", "-.25".
    QString text = generalNumber(value, u'.', precision);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    // The leading space holds the place of the minus sign.
    return text.startsWith(u'-') ? text : u' ' + text;
}


// What a pattern says, worked out once per pattern and thread: the till
// formats every amount it shows and stores with the same few patterns.
struct PatternFacts {
    QString named;                      // the pattern a name stands for
    bool dateOnly = false;              // a date pattern with no digit placeholder
    // The sections and numbers belong to the text that was looked up, not to its expansion. For a
    // name such as "Standard" they are of no use, and the callers look up again under named.
    QStringList sections;               // of the pattern as given
    std::vector<NumberPattern> numbers; // one for each section
};

// A caller must hold the returned pointer as long as it uses a reference into the facts, because a
// further lookup may clear the cache. The cache belongs to the thread, so it needs no lock.
std::shared_ptr<const PatternFacts> factsOf(const QString& pattern) {
    thread_local QHash<QString, std::shared_ptr<const PatternFacts>> cache;
    if (auto found = cache.value(pattern)) return found;
    auto f = std::make_shared<PatternFacts>();
    f->named = namedPattern(pattern);
    f->dateOnly = !f->named.isEmpty() && !hasDigitPlaceholder(f->named) && hasDateToken(f->named);
    f->sections = splitSections(pattern);
    // An empty section gets an entry too, which keeps numbers and sections on the same index.
    for (const QString& section : f->sections)
        f->numbers.push_back(section.isEmpty() ? NumberPattern{} : parseNumberPattern(section));
    if (cache.size() >= 64) cache.clear(); // a handful in use; never grown without end
    cache.insert(pattern, f);
    return f;
}

QString formatDecimal(const DecimalNumber& value, const QString& pattern) {
    const auto facts = factsOf(pattern);
    const QStringList& sections = facts->sections;
    const bool negative = value.negative && !value.isZero();
    qsizetype scelta = 0;
    bool minus = negative;
    // -5 under "0.00;(0.00)" gives "(5,00)". An empty second section falls back to the first with
    // a minus in front, so "0.00;" gives "-5,00".
    if (negative && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        scelta = 1;
        minus = false; // the negative section writes its own sign, if any
    } else if (value.isZero() && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        scelta = 2;
    }
    // Just the first section can be empty at this point, since the other two are chosen only when
    // they have text.
    if (sections.at(scelta).isEmpty())
        return generalNumber(value, DecimalSep, DoubleDigits);
    const NumberPattern& np = facts->numbers.at(static_cast<size_t>(scelta));
    DecimalNumber magnitude = value;
    magnitude.negative = false;
    // Moving the point scales without loss: 0.256 under "0.00%" moves two places to 25.6 and gives
    // "25,60%", and 1234567 under "#,##0," moves three places back to 1234.567 and gives "1.235".
    if (!magnitude.isZero())
        magnitude.point += 2 * np.percent - 3 * np.thousandsScale;
    // Rounding has to follow the scaling, because the decimals shown are those of the scaled
    // value. Halves go away from zero, unlike in CLng: 2.5 under "0" gives "3". The decimal digits
    // are what is rounded, so a double 1.005 under "0.00" gives "1,01", although its binary value
    // lies slightly lower.
    magnitude = magnitude.rounded(np.fracDigits, DecimalNumber::Rounding::HalfAwayFromZero);
    return (minus ? QStringLiteral("-") : QString()) + renderNumber(np, magnitude);
}

// ---- dates --------------------------------------------------------------

struct DateToken {
    QString code;    // "d", "dd", "mmm", "h", "ampm" ...; empty for a literal
    QString literal; // the literal text, or for "ampm" the morning/afternoon texts
};

// Length of the AM/PM or A/P marker at i, 0 when there is none.
qsizetype ampmLength(const QString& pattern, qsizetype i) {
    for (const QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("a/p")}) {
        // mid() clips at the end of the pattern, so a marker cut short there simply does not
        // match.
        if (QStringView(pattern).mid(i, marker.size()).compare(marker, Qt::CaseInsensitive) == 0)
            return marker.size();
    }
    return 0;
}

std::vector<DateToken> tokenizeDate(const QString& pattern) {
    std::vector<DateToken> tokens;
    auto literal = [&](const QString& text) { tokens.push_back({QString(), text}); };
    walkPattern(pattern, literal, [&](qsizetype i) {
        const QChar c = pattern.at(i).toLower();
        // Tested before the letter runs, or the m in "AM/PM" would be taken for a month.
        if (const qsizetype len = ampmLength(pattern, i)) {
            const QString marker = pattern.mid(i, len);
            tokens.push_back({QStringLiteral("ampm"), marker});
            return i + len - 1;
        }
        // A run longer than its longest token is split and the rest is read as a new token:
        // "mmmmm" gives "mmmm" and "m", "yyy" gives "yy" and "y".
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        qsizetype take = 1;
        if (c == u'd')
            take = std::min<qsizetype>(run, 6);
        else if (c == u'm')
            take = std::min<qsizetype>(run, 4);
        else if (c == u'y')
            take = run >= 4 ? 4 : (run >= 2 ? 2 : 1);
        else if (c == u'h' || c == u'n' || c == u's' || c == u'w')
            take = std::min<qsizetype>(run, 2);
        else if (c == u't' && run >= 5)
            take = 5;
        // Fewer than five t in a row are not a token and go out as plain text.
        if (QStringLiteral("dmyhnswq").contains(c) || (c == u't' && take == 5) || c == u'c') {
            tokens.push_back({QString(take, c), {}});
            return i + take - 1;
        }
        if (c == u'/')
            literal(QString(DateSep));
        else if (c == u':')
            literal(QString(TimeSep));
        else
            literal(QString(pattern.at(i)));
        return i;
    });
    return tokens;
}

// "m" and "mm" mean minutes right after an hour or right before seconds.
void resolveMinutes(std::vector<DateToken>& tokens) {
    // Literals are skipped on both sides. In "dd/mm/yyyy hh:mm" the first mm stands between dd and
    // yyyy and stays a month, while the second follows hh and becomes nn. The pointers stay good
    // because codes change in place and the vector does not grow.
    const QString* previous = nullptr;
    for (size_t i = 0; i < tokens.size(); ++i) {
        DateToken& t = tokens[i];
        if (t.code.isEmpty())
            continue;
        if (t.code == u"m" || t.code == u"mm") {
            const QString* next = nullptr;
            for (size_t j = i + 1; j < tokens.size() && !next; ++j)
                next = tokens[j].code.isEmpty() ? nullptr : &tokens[j].code;
            const bool afterHour = previous && previous->startsWith(u'h');
            const bool beforeSecond = next && next->startsWith(u's');
            if (afterHour || beforeSecond)
                t.code = t.code.size() == 1 ? QStringLiteral("n") : QStringLiteral("nn");
        }
        previous = &t.code;
    }
}

QString twoDigits(int v) {
    // Values that need more than two digits keep them all.
    if (v < 0 || v > 99)
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    const QChar c[2] = {QChar(u'0' + v / 10), QChar(u'0' + v % 10)};
    return QString(c, 2);
}

// Weekday counted from Sunday = 1, as the run-time's default first day.
int vbWeekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

QString formatDateTime(const QDateTime& value, const QString& pattern);

// The date must be valid: dayOfWeek() and month() are 0 for an invalid one and would index before
// the start of the name tables. Format returns early for such a date, and CStr puts day zero in
// its place.
QString dateTokenText(const DateToken& t, const QDateTime& v, bool twelveHour) {
    const QDate d = v.date();
    const QTime tm = v.time();
    const QString& c = t.code;
    // On the twelve-hour clock midnight and noon both read 12, and 13 reads 1.
    const int hour = twelveHour ? (tm.hour() % 12 == 0 ? 12 : tm.hour() % 12) : tm.hour();
    if (c == u"d") return QString::number(d.day());
    if (c == u"dd") return twoDigits(d.day());
    if (c == u"ddd") return dayShortNames[static_cast<size_t>(d.dayOfWeek() - 1)];
    if (c == u"dddd") return dayNames[static_cast<size_t>(d.dayOfWeek() - 1)];
    // This token, "dddddd", "ttttt" and "c" go back through formatDateTime with patterns that
    // contain none of the four, so the nesting ends after one step.
    if (c == u"ddddd") return formatDateTime(v, ShortDatePattern);
    if (c == u"dddddd") return formatDateTime(v, LongDatePattern);
    if (c == u"m") return QString::number(d.month());
    if (c == u"mm") return twoDigits(d.month());
    if (c == u"mmm") return monthShortNames[static_cast<size_t>(d.month() - 1)];
    if (c == u"mmmm") return monthNames[static_cast<size_t>(d.month() - 1)];
    if (c == u"y") return QString::number(d.dayOfYear());
    if (c == u"yy") return twoDigits(d.year() % 100);
    if (c == u"yyyy") return QString::number(d.year());
    if (c == u"h") return QString::number(hour);
    if (c == u"hh") return twoDigits(hour);
    if (c == u"n") return QString::number(tm.minute());
    if (c == u"nn") return twoDigits(tm.minute());
    if (c == u"s") return QString::number(tm.second());
    if (c == u"ss") return twoDigits(tm.second());
    if (c == u"w") return QString::number(vbWeekday(d));
    if (c == u"ww") {
        // Weeks begin on Sunday, and week 1 is the one holding 1 January, however short. In 2024
        // that day was a Monday, so jan1 is 2: Saturday the 6th gives (5 + 1) / 7 + 1 = 1 and
        // Sunday the 7th gives (6 + 1) / 7 + 1 = 2.
        const int jan1 = vbWeekday(QDate(d.year(), 1, 1));
        return QString::number((d.dayOfYear() - 1 + jan1 - 1) / 7 + 1);
    }
    // May gives 4 / 3 + 1 = 2, the second quarter.
    if (c == u"q") return QString::number((d.month() - 1) / 3 + 1);
    if (c == u"ttttt") return formatDateTime(v, LongTimePattern);
    if (c == u"c") return CStr(v);
    if (c == u"ampm") {
        // The halves are cut from the pattern's own text, so "am/pm" writes lower case and "A/P" a
        // single letter.
        const QStringList halves = t.literal.split(u'/');
        return halves.at(tm.hour() < 12 ? 0 : 1);
    }
    return t.literal;
}

struct DatePattern {
    QString pattern;
    std::vector<DateToken> tokens;
    bool twelveHour = false;
};

// A pattern taken apart once: a list shows thousands of dates in the few
// patterns of the locale and the screens. Shared, because a named part of a
// pattern is formatted with another pattern while the first is in use.
std::shared_ptr<const DatePattern> datePattern(const QString& pattern) {
    thread_local std::vector<std::shared_ptr<const DatePattern>> known;
    for (const auto& k : known)
        if (k->pattern == pattern)
            return k;
    auto p = std::make_shared<DatePattern>();
    p->pattern = pattern;
    p->tokens = tokenizeDate(pattern);
    resolveMinutes(p->tokens);
    // One marker anywhere switches all the hours of the pattern, including those before it, so
    // this is settled before any token is written.
    for (const auto& t : p->tokens)
        p->twelveHour = p->twelveHour || t.code == u"ampm";
    // The oldest pattern goes first; a caller still formatting with it keeps it alive through its
    // own pointer.
    if (known.size() >= 16)
        known.erase(known.begin());
    known.push_back(p);
    return p;
}

QString formatDateTime(const QDateTime& value, const QString& pattern) {
    const std::shared_ptr<const DatePattern> p = datePattern(pattern);
    QString out;
    for (const auto& t : p->tokens)
        out += t.code.isEmpty() ? t.literal : dateTokenText(t, value, p->twelveHour);
    return out;
}

// Dates carry whole seconds, as the run-time's do. The clock's fraction is
// cut, not rounded: 23:59:59.6 is still that day and that minute on a receipt.
QDateTime toWholeSeconds(const QDateTime& value) {
    const int ms = value.time().msec();
    return ms == 0 ? value : value.addMSecs(-ms);
}

} // namespace

QString Format(double value, const QString& pattern) {
    const auto facts = factsOf(pattern);
    // A reference into facts, which therefore has to live until the calls below return. The
    // expansion is passed on instead of the name, because formatDecimal takes its sections from
    // the text it is given.
    const QString& p = facts->named;
    if (p.isEmpty())
        return CStr(value);
    if (facts->dateOnly)
        return Format(serialToDate(value), p);
    return formatDecimal(decimalOf(value), p);
}

QString Format(float value, const QString& pattern) {
    const auto facts = factsOf(pattern);
    const QString& p = facts->named;
    if (p.isEmpty())
        return CStr(value);
    if (facts->dateOnly)
        return Format(static_cast<double>(value), p);
    return formatDecimal(decimalOf(value), p);
}

QString Format(Currency value, const QString& pattern) {
    const auto facts = factsOf(pattern);
    const QString& p = facts->named;
    if (p.isEmpty())
        return CStr(value);
    if (facts->dateOnly)
        return Format(value.toDouble(), p);
    // The ticks enter as a whole number with exponent -4, so all four decimals are exact and no
    // double is involved.
    return formatDecimal(DecimalNumber::fromInteger(value.ticks(), -4), p);
}

// Gives as an amount what Format would show as text, working on the ticks alone and rounding
// halves away from zero as formatDecimal does. It returns nothing when the shown text is not
// simply the amount rounded through the first section, and the caller has to deal with that case.
std::optional<Currency> ComeMostrato(Currency value, const QString& pattern) {
    const auto given = factsOf(pattern);
    if (given->named.isEmpty() || given->dateOnly) return std::nullopt;
    const auto facts = factsOf(given->named);
    const QStringList& sections = facts->sections;
    const int64_t ticks = value.ticks();
    // A section for negatives or for zero may have other decimals than the first, which is the one
    // read below.
    if (ticks < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) return std::nullopt;
    if (ticks == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) return std::nullopt;
    if (sections.isEmpty() || sections.at(0).isEmpty()) return std::nullopt;
    const NumberPattern& np = facts->numbers.at(0);
    // A percentage or a value in thousands shows a different quantity from the amount itself.
    if (np.percent != 0 || np.thousandsScale != 0) return std::nullopt;
    // A Currency has four decimals, so there is nothing to round away.
    if (np.fracDigits >= 4) return value;
    // unit becomes the number of ticks in the last decimal shown: 100 for two decimals, 10000 for
    // none.
    int64_t unit = 1;
    for (int i = np.fracDigits; i < 4; ++i) unit *= 10;
    // Division cuts toward zero and the remainder takes the sign of ticks, hence the two signs
    // below. With two decimals 12350 ticks give 123 and 50; 2 * 50 reaches 100, so the result is
    // 124 * 100, or 1.24. -12350 gives -1.24 in the same way.
    const int64_t resto = ticks % unit;
    int64_t quoto = ticks / unit;
    if (2 * (resto < 0 ? -resto : resto) >= unit) quoto += ticks < 0 ? -1 : 1;
    return Currency::fromTicks(quoto * unit);
}

QString Format(int64_t value, const QString& pattern) {
    const auto facts = factsOf(pattern);
    const QString& p = facts->named;
    if (p.isEmpty())
        return CStr(value);
    if (facts->dateOnly)
        return Format(static_cast<double>(value), p);
    return formatDecimal(DecimalNumber::fromInteger(value), p);
}

QString Format(const QDateTime& value, const QString& pattern) {
    if (!value.isValid())
        return QString();
    const QString p = namedPattern(pattern);
    if (p.isEmpty())
        return CStr(value);
    // For a pattern that is not empty this is the exact opposite of dateOnly. The two tests must
    // stay so, or this overload and the one for double would hand the value back and forth without
    // end.
    if (hasDigitPlaceholder(p) || !hasDateToken(p))
        return Format(dateToSerial(value), p);
    return formatDateTime(toWholeSeconds(value), p);
}

QString Format(const QVariant& value, const QString& pattern) {
    if (!value.isValid() || value.isNull())
        return QString();
    // Currency is a type of the program's own, with no constant type number to use as a case label
    // below.
    if (value.metaType() == QMetaType::fromType<Currency>())
        return Format(value.value<Currency>(), pattern);
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: return Format(value.toDateTime(), pattern);
    case QMetaType::QDate: return Format(value.toDate(), pattern);
    // A bare time is placed on day zero, the same day that parseDate gives to a text holding just
    // a time.
    case QMetaType::QTime: return Format(QDateTime(QDate(1899, 12, 30), value.toTime()), pattern);
    case QMetaType::Float: return Format(value.toFloat(), pattern);
    case QMetaType::Double:
    // The upper half of the unsigned range does not fit an int64_t.
    case QMetaType::ULongLong: return Format(value.toDouble(), pattern);
    // True counts as -1 in the run-time, so it shows as "-1" under "0".
    case QMetaType::Bool: return Format(int64_t{value.toBool() ? -1 : 0}, pattern);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong: return Format(static_cast<int64_t>(value.toLongLong()), pattern);
    default: break;
    }
    // Text is tried as a number first, so a numeric text under a date pattern is taken as a date
    // serial. A text that is neither a number nor a date wanted by the pattern comes back
    // unchanged.
    const QString text = value.toString();
    if (IsNumeric(text))
        return Format(CDbl(text), pattern);
    const QString p = namedPattern(pattern);
    if (!hasDigitPlaceholder(p) && hasDateToken(p) && IsDate(text))
        return Format(CDate(text), p);
    return text;
}

QString CStr(double value) {
    // A whole number below 10^15 has all its digits among the 15 shown: its
    // integer text, without working out the digits (the till converts its
    // quantities, departments and codes this way at every save).
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return value == 0 ? QStringLiteral("0") : QString::number(static_cast<qint64>(value));
    // Taking 15 digits hides binary noise, so 0.1 + 0.2 reads "0,3". From 10^15 up generalNumber
    // changes to the exponent form, as in "1E+15".
    return generalNumber(decimalOf(value), DecimalSep, DoubleDigits);
}
// With seven digits the exponent form begins at 10^7, which reads "1E+07".
QString CStr(float value) { return generalNumber(decimalOf(value), DecimalSep, SingleDigits); }

QString CStr(Currency value) {
    return generalNumber(DecimalNumber::fromInteger(value.ticks(), -4), DecimalSep, CurrencyDigits);
}

QString CStr(int64_t value) { return QString::number(value); }

QString CStr(const QDateTime& value) {
    // An invalid date counts as day zero at midnight and reads "00:00:00", where Format gives an
    // empty text. The fraction is cut before the midnight test, so a time less than a second past
    // midnight counts as no time.
    const QDateTime v = toWholeSeconds(value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    const bool noTime = v.time() == QTime(0, 0);
    // Day zero stands for a time without a date and shows the time alone. Any other day shows its
    // date, followed by the time unless that is midnight.
    if (dateToSerialDay(v.date()) == 0)
        return formatDateTime(v, LongTimePattern);
    return formatDateTime(v, noTime ? ShortDatePattern : ShortDatePattern + u' ' + LongTimePattern);
}

QString Str(double value) { return strOf(decimalOf(value), DoubleDigits); }
QString Str(float value) { return strOf(decimalOf(value), SingleDigits); }

} // namespace bn
