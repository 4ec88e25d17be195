/*
 * Provides shared services: the error box, number reading, Null replacement, the busy state, the
 * locking of a window's controls and the end of the program. Numbers are read in two ways:
 * LeggiNumero picks out what it can use and skips the rest, while leggiNumeroScritto,
 * numeroDaTesto and segnoDecimaleDi rely on scomponi, which accepts or refuses the text as a
 * whole. The busy window, the window refresh and the program end go through hooks that other code
 * installs, each with a fallback while none is set.
 */
#include "core/CommonHelpers.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <optional>

namespace bn {
namespace {

// Dynamic property that BloccaForm puts on the controls it disables and SbloccaForm looks for. The
// mark lives on the widget itself, so no list has to be kept between the two calls.
constexpr const char* kLockMark = "bnBloccaForm";

// The hook is a static inside the function, so it exists from the first call, whatever the order
// in which other global objects are built. The setter and the users share it through the
// reference.
BusyWindowHook& busyHook() {
    static BusyWindowHook hook;
    return hook;
}

std::function<void(QWidget&)>& refreshHook() {
    static std::function<void(QWidget&)> hook;
    return hook;
}

std::function<void(int)>& endHook() {
    static std::function<void(int)> hook;
    return hook;
}

// True while the wait pointer set here is on Qt's override stack. It keeps set and restore paired:
// a second MostraOccupato adds no pointer that a single NascondiOccupato would leave behind.
bool& busyCursorSet() {
    static bool set = false;
    return set;
}

// False without an application object or with a plain QCoreApplication, where there is no pointer
// to change.
bool hasGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The controls of a window: its child widgets at any depth, except those
// that are windows of their own (popups, dialogs it owns).
template <typename F> void forEachControl(QWidget& parent, const F& f) {
    for (QObject* child : parent.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Passing over a window also passes over everything inside it, since the recursion below
        // is not reached.
        if (!w || w->isWindow()) continue;
        f(*w);
        forEachControl(*w, f);
    }
}

} // namespace

void MostraErrore(int32_t number, const QString& description, const QString& place) {
    if (number == 0) return;
    // The callers here report from their own catch blocks, so an exception leaving this function
    // would replace the error being reported.
    try {
        const QString text = Traduci(QStringLiteral("Errore")) + QLatin1Char(' ') + QString::number(number) +
                             QStringLiteral(": ") + description + QStringLiteral(", in ") + place;
        if (gMsg)
            gMsg->MsgBox(text, 0, QString(), 0, true);
        else
            MsgBoxSistema(text, mb::OKOnly); // before the message boxes exist the plain box still tells
    } catch (...) {
    }
}

void MostraErrore(const RuntimeError& error, const QString& place) {
    MostraErrore(error.number(), error.description(), place);
}

namespace {

// The digits, the separator and the sign that LeggiNumero keeps, gathered
// from the right into `buf`; nullopt when they do not fit, and the long way
// reads them.
std::optional<double> numeroBreve(const QString& text) {
    char buf[32];
    // `da` is the index of the first used character. The scan runs from right to left and the
    // buffer fills from its end, so the number stands in reading order without being reversed.
    qsizetype da = sizeof buf;
    bool negativo = false;
    bool separatore = false;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        // A sign ends the scan wherever it stands, and what lies to its left is ignored: "12-34"
        // gives -34.
        if (c == u'-' || c == u'+') {
            negativo = c == u'-';
            break;
        }
        const bool cifra = c >= u'0' && c <= u'9';
        // Once a separator is kept, further ones are skipped like any other character: in
        // "1.234,56" the comma becomes the point and the "." is dropped.
        if (!cifra && (separatore || (c != u',' && c != u'.'))) continue;
        if (da == 0) return std::nullopt;
        separatore = separatore || !cifra;
        buf[--da] = cifra ? static_cast<char>(c) : '.';
    }
    const char* inizio = buf + da;
    const char* fine = buf + sizeof buf;
    // True when the buffer is empty or holds only a point. Without digits from_chars would fail,
    // so the answer 0 is given here.
    if (std::none_of(inizio, fine, [](char c) { return c != '.'; })) return 0.0;
    double valore = 0;
    // from_chars takes no notice of the locale and expects a point, which is why either separator
    // was stored as ".".
    const auto letto = std::from_chars(inizio, fine, valore);
    if (letto.ec != std::errc() || letto.ptr != fine) return std::nullopt;
    return negativo ? -valore : valore;
}

} // namespace

double LeggiNumero(const QString& text) {
    // Most texts are a few digits: read without building strings.
    if (const std::optional<double> breve = numeroBreve(text)) return *breve;
    // The same rules as numeroBreve for texts that do not fit its buffer. The two must stay in
    // step, or a number would read differently depending on its length.
    QString clean;
    bool separatorTaken = false;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            clean.prepend(c);
            break;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            clean.prepend(c);
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separatorTaken) {
            clean.prepend(QLatin1Char('.'));
            separatorTaken = true;
        }
    }
    return Val(clean);
}

namespace {

// Digit groups of a number written with thousands: the first of one to
// three digits, each further one of exactly three.
bool gruppiDiTre(const QStringList& gruppi) {
    // Looks only at lengths; soloCifre checks the characters later. "1.234.567" gives 1, 3, 3 and
    // passes, while "1234.567,8" fails on its first group of four.
    for (qsizetype i = 0; i < gruppi.size(); ++i) {
        const qsizetype n = gruppi[i].size();
        if (i == 0 ? (n < 1 || n > 3) : n != 3) return false;
    }
    return true;
}

// Also true for an empty text, so scomponi asks separately that there are digits on at least one
// side.
bool soloCifre(const QString& t) {
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The text without a euro sign or "EUR" at its start or end.
QString senzaValuta(QString t) {
    for (const QString& v : {QStringLiteral("\u20AC"), QStringLiteral("EUR")}) {
        if (t.startsWith(v, Qt::CaseInsensitive)) t = t.mid(v.size()).trimmed();
        if (t.endsWith(v, Qt::CaseInsensitive)) t = t.left(t.size() - v.size()).trimmed();
    }
    return t;
}

} // namespace

namespace {

// A written number taken apart: its sign, and its digits either side of the
// decimal mark once the thousands marks are gone.
struct NumeroScomposto {
    bool valido = false;
    bool negativo = false;
    QString intera, decimali;
    QChar decimale;     // the mark read as decimal, when there is one
    bool ambiguo = false; // one mark before exactly three digits
};

// `valido` is set only at the very end, so each earlier return is a refusal. `decimale` may
// already be filled in by then, so callers must look at `valido` first.
NumeroScomposto scomponi(const QString& text) {
    NumeroScomposto n;
    QString t = senzaValuta(text.trimmed());
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        n.negativo = t.startsWith(QLatin1Char('-'));
        // The currency is removed before and after the sign is taken, so "EUR -5" and "-EUR 5"
        // both give -5.
        t = senzaValuta(t.mid(1).trimmed());
    }
    if (t.isEmpty()) return n;
    for (const QChar c : t)
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char(','))
            return n;
    // Only digits and marks are left here, so the two counts are enough to choose the case.
    const qsizetype punti = t.count(QLatin1Char('.'));
    const qsizetype virgole = t.count(QLatin1Char(','));
    QString intera = t;
    QString decimali;
    QChar gruppi;
    if (punti > 0 && virgole > 0) {
        // The last mark is the decimal one, and stands once; the other groups.
        const qsizetype ultimo = std::max(t.lastIndexOf(QLatin1Char('.')), t.lastIndexOf(QLatin1Char(',')));
        // In "1.234,50" the comma comes last and stands once, so "." groups: the whole part is
        // "1.234" and the decimals "50".
        n.decimale = t[ultimo];
        if (t.count(n.decimale) != 1) return n;
        gruppi = n.decimale == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        intera = t.left(ultimo);
        decimali = t.mid(ultimo + 1);
    } else if (punti + virgole == 1) {
        // indexOf gives -1 for the mark that is missing, so the larger value is the position of
        // the one present.
        const qsizetype p = std::max(t.indexOf(QLatin1Char('.')), t.indexOf(QLatin1Char(',')));
        n.decimale = t[p];
        intera = t.left(p);
        decimali = t.mid(p + 1);
        // "1.250" is 1,25 or 1250: a group of thousands looks just so.
        n.ambiguo = decimali.size() == 3 && intera.size() >= 1 && intera.size() <= 3 &&
                    intera.front() != QLatin1Char('0') && soloCifre(intera) && soloCifre(decimali);
    } else if (punti + virgole > 1) {
        // A repeated mark cannot be decimal, so it groups. The other one is recorded as decimal
        // though it does not appear, which lets segnoDecimaleDi answer for "1.234.567".
        gruppi = punti > 0 ? QLatin1Char('.') : QLatin1Char(',');
        n.decimale = punti > 0 ? QLatin1Char(',') : QLatin1Char('.');
    }
    if (!gruppi.isNull()) {
        // The groups are checked before they are joined, because the joined digits no longer show
        // where the marks stood: "1.23,4" is refused for its group of two.
        const QStringList g = intera.split(gruppi);
        if (!gruppiDiTre(g)) return n;
        intera = g.join(QString());
    }
    // One side may be empty, as in ".5" or "5,", but not both, so a lone mark is refused.
    if (!soloCifre(intera) || !soloCifre(decimali) || (intera.isEmpty() && decimali.isEmpty())) return n;
    n.intera = intera;
    n.decimali = decimali;
    n.valido = true;
    return n;
}

std::optional<double> valoreDi(const QString& intera, const QString& decimali, bool negativo) {
    bool ok = false;
    QString testo = intera.isEmpty() ? QStringLiteral("0") : intera;
    testo += QLatin1Char('.');
    testo += decimali.isEmpty() ? QStringLiteral("0") : decimali;
    const double v = testo.toDouble(&ok);
    if (!ok) return std::nullopt;
    return negativo ? -v : v;
}

} // namespace

LetturaNumero leggiNumeroScritto(const QString& text, QChar decimale) {
    LetturaNumero r;
    const NumeroScomposto n = scomponi(text);
    if (!n.valido) return r;
    QString intera = n.intera;
    QString decimali = n.decimali;
    // For "1.250" a `decimale` of "," moves the digits into the whole part and gives 1250; with
    // "." they stay decimals and give 1.25. When the text is left Ambiguo, `valore` stays 0, so
    // `esito` must be looked at first.
    if (n.ambiguo) {
        if (decimale != QLatin1Char('.') && decimale != QLatin1Char(',')) {
            r.esito = LetturaNumero::Esito::Ambiguo;
            return r;
        }
        // The file writes its decimals with the other mark: this one groups.
        if (decimale != n.decimale) {
            intera += decimali;
            decimali.clear();
        }
    }
    const std::optional<double> v = valoreDi(intera, decimali, n.negativo);
    if (!v) return r;
    r.esito = LetturaNumero::Esito::Numero;
    r.valore = *v;
    return r;
}

std::optional<double> numeroDaTesto(const QString& text, QChar decimale) {
    const LetturaNumero n = leggiNumeroScritto(text, decimale);
    if (!n.numero()) return std::nullopt;
    return n.valore;
}

QChar segnoDecimaleDi(const QString& text) {
    const NumeroScomposto n = scomponi(text);
    return n.valido && !n.ambiguo ? n.decimale : QChar();
}

QVariant Nz(const QVariant& value) {
    return value.isNull() ? QVariant::fromValue(static_cast<int16_t>(0)) : value;
}

QVariant NzDefault(const QVariant& value, const QVariant& def) {
    return value.isNull() ? def : value;
}

QString NzStr(const QVariant& value, const QString& def) {
    if (value.isNull()) return def;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Vero") : QStringLiteral("Falso");
    case QMetaType::Double:
    case QMetaType::Float:
        return CStr(value.toDouble());
    case QMetaType::QDateTime:
        return CStr(value.toDateTime());
    case QMetaType::QDate:
        // A plain date is given midnight so that it can go through the same CStr as a date with
        // time.
        return CStr(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toString();
    default:
        break;
    }
    // Currency is not a built-in Qt type: its id is assigned at run time and cannot be a case
    // label, so it is compared after the switch.
    if (value.metaType() == QMetaType::fromType<Currency>()) return CStr(value.value<Currency>());
    return value.toString();
}

void MostraOccupato() {
    try {
        // An exception from the hook is dropped, so the pointer still changes when the window
        // cannot be shown.
        if (busyHook().show) busyHook().show();
    } catch (...) {
    }
    if (hasGui() && !busyCursorSet()) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        busyCursorSet() = true;
    }
}

void NascondiOccupato() {
    // The pointer is restored before the hook runs, so an exception from the hook cannot leave the
    // wait pointer on.
    if (hasGui() && busyCursorSet()) {
        QApplication::restoreOverrideCursor();
        busyCursorSet() = false;
    }
    if (busyHook().hide) busyHook().hide();
}

void setBusyWindowHook(BusyWindowHook hook) {
    busyHook() = std::move(hook);
}

void BloccaForm(QWidget& window) {
    try {
        // Parents are visited before their children. Disabling a parent makes Qt disable its
        // children too, so these are found disabled and get no mark; they come back when the
        // parent is enabled. A second BloccaForm finds nothing enabled and adds no marks, so one
        // SbloccaForm undoes both.
        forEachControl(window, [](QWidget& w) {
            // Only what is enabled now is ours to enable again later.
            if (!w.testAttribute(Qt::WA_Disabled)) {
                w.setProperty(kLockMark, true);
                w.setEnabled(false);
            }
        });
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura BloccaForm di Modulo Global"));
    }
}

void SbloccaForm(QWidget& window, bool refresh) {
    try {
        forEachControl(window, [](QWidget& w) {
            if (w.property(kLockMark).toBool()) {
                // Setting an invalid QVariant removes a dynamic property, so the next lock starts
                // without old marks.
                w.setProperty(kLockMark, QVariant());
                w.setEnabled(true);
            }
        });
        // An installed hook runs for either reason. Without one, `refresh` alone does nothing: the
        // repaint needs gDisplayRefresh.
        if (refresh || gDisplayRefresh) {
            if (refreshHook())
                refreshHook()(window);
            else if (gDisplayRefresh)
                window.update();
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Procedura BloccaForm di Modulo Global"));
    }
}

void setRefreshFormHook(std::function<void(QWidget&)> hook) {
    refreshHook() = std::move(hook);
}

void TerminaProgramma(int code) {
    // With a hook installed the function returns once the hook does, so code after a call to it
    // can still run.
    if (endHook()) {
        endHook()(code);
        return;
    }
    // std::exit does not unwind the stack: destructors of local objects in the calling functions
    // do not run.
    std::exit(code);
}

void setTerminaProgrammaHook(std::function<void(int)> hook) {
    endHook() = std::move(hook);
}

} // namespace bn
