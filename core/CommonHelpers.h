#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>

class QWidget;

namespace bn {

class RuntimeError;

// The common error box: Traduci("Errore"), the number, ": ", the
// description, ", in " and the place, through gMsg (OK only, no title, on
// top). An error number of 0 shows nothing; failures of its own are ignored.
void MostraErrore(int32_t number, const QString& description, const QString& place);
void MostraErrore(const RuntimeError& error, const QString& place);

// A number typed with "," or "." as decimal separator: the rightmost of them
// is the decimal point, the others are dropped; a "-" or "+" gives the sign
// and ends the scan (from the right); anything else is skipped. No digits
// gives 0. "1.234,56" and "1,234.56" give 1234.56; "1.234" gives 1.234.
double LeggiNumero(const QString& text);

// A number written in a cell of a file or typed in a box, read only where it
// has one reading: a mark standing once is the decimal one, either mark
// ("3.2", "3,2", "1234.5", "0.125"); thousands are grouped by threes with
// the other mark ("1.234,50", "1,234.50") or by a mark repeated alone
// ("1.234.567"); a sign may lead and a euro sign or "EUR" may stand at
// either end, blanks around them. A mark standing once before exactly three
// digits, after one to three that do not start with 0 ("1.250", "12,500"),
// reads either way: `decimale` ('.' or ',') settles it, as the rest of the
// file writes its decimals; without it the text is Ambiguo. NonNumero for
// an empty text and for any other ("12.5.3", "abc", "1.23,4", "12a").
struct LetturaNumero {
    enum class Esito { Numero, Ambiguo, NonNumero };
    Esito esito = Esito::NonNumero;
    double valore = 0;
    bool numero() const { return esito == Esito::Numero; }
};
LetturaNumero leggiNumeroScritto(const QString& text, QChar decimale = QChar());
// The same, nullopt for a text that is no number or reads two ways.
std::optional<double> numeroDaTesto(const QString& text, QChar decimale = QChar());
// The decimal mark a written number shows beyond doubt ("12,50" a comma,
// "1.234,5" a comma, "1.234.567" a comma, "0.125" a point); a null
// character for a number without marks, one that reads two ways, and any
// text that is no number.
QChar segnoDecimaleDi(const QString& text);

// Database Null (a null QVariant) to a value. Nz gives the 16-bit integer 0;
// NzStr converts any other value to text as the run-time does under the
// Italian settings (decimal comma, dd/mm/yyyy).
QVariant Nz(const QVariant& value);
QVariant NzDefault(const QVariant& value, const QVariant& def);
QString NzStr(const QVariant& value, const QString& def);

// The busy window and the wait pointer around a long operation. There is no
// nesting: one NascondiOccupato ends the busy state. The window belongs to
// the shell, which installs it here; until then only the pointer changes.
void MostraOccupato();
void NascondiOccupato();
struct BusyWindowHook {
    std::function<void()> show;
    std::function<void()> hide;
};
void setBusyWindowHook(BusyWindowHook hook);

// Disables every enabled control of the window (its child widgets at any
// depth, windows of their own excepted) and marks it; SbloccaForm enables
// again exactly the marked ones, so a control that was disabled on purpose
// stays disabled, and clears the marks. SbloccaForm then refreshes the window
// when asked or while gDisplayRefresh is on.
void BloccaForm(QWidget& window);
void SbloccaForm(QWidget& window, bool refresh);
// The window refresh SbloccaForm asks for (RinfrescaForm of the shared
// services installs itself here); by default the window is repainted while
// gDisplayRefresh is on.
void setRefreshFormHook(std::function<void(QWidget&)> hook);

// Ends the program at once (a missing store record, an unusable start-up):
// by default the process exits with the given code; tests install a hook.
void TerminaProgramma(int code = 1);
void setTerminaProgrammaHook(std::function<void(int)> hook);

} // namespace bn
