#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

// The number at the start of a text, after any blanks: an optional sign,
// digits and "." as the decimal point; 0 when the text starts otherwise.
double numeroAllInizio(const QString& testo);

// The key filter of the number and rate boxes: digits, ".", "%", "'",
// backspace, tab and Enter pass.
bool carattereNumeroAmmesso(QChar c);

// A typed VAT rate above 99 is refused: the text cut to its first two
// characters, or nothing when the rate is fine.
std::optional<QString> aliquotaTagliata(const QString& testo);

// One department row of the page (0 to 7).
struct RigaReparto {
    QString descrizione;
    QString repRDC = QStringLiteral("0");
    QString aliquota = QStringLiteral("0");
    std::optional<int> codIva;
    bool monopolio = false;
    bool inUso() const;
};

// The 18 entries of a register total list (positions 9 to 17 translated).
QStringList vociTotali();
// The code stored for the entry at a position: its text without blanks,
// "T" and the digit for "TOTALE 1" to "TOTALE 9".
QString codiceTotale(int posizione);
// The position a stored code selects; -1 for none.
int posizioneTotale(const QString& codice);

// One payment row of the page (0 to 5).
struct RigaTotale {
    QString descrizione;
    int totale = -1; // the position chosen in the register total list
    bool inCassa = false;
    bool pagato = false;
    QString giorni = QStringLiteral("0");
    QString mezzoFE; // four-character code of the e-invoice payment means
    bool inUso() const;
};
// The text the due-days box takes when it is left: the absolute value of
// its leading number.
QString giorniNormalizzati(const QString& testo);

struct PaginaRepartiTotali {
    std::array<RigaReparto, 8> reparti;
    std::array<RigaTotale, 6> totali;
    int totaleBuoni = 5; // the meal-voucher row's position, -1 for none
};

// A check that ends the save (or, for the payment means, only warns).
struct ProblemaRiga {
    QString pagina;    // tab key: "reparti" or "totali"
    QString controllo; // objectName of the control to focus, as "txRepRDC_3"
    QString avviso;    // translated notice
    bool blocca = true;
};
// The department checks, then the payment checks, in order: the warnings
// met before the first stopping problem, then that problem.
QList<ProblemaRiga> controllaRepartiTotali(const PaginaRepartiTotali& p);

// Loads the departments and the payment totals of the page (the meal
// voucher total from its setting); false when a table could not be read.
bool leggiRepartiTotali(db::Connection& conn, PaginaRepartiTotali& p);

// Writes the departments and the payment totals in one transaction (rows
// not in use deleted), then the meal-voucher setting and the monopoly
// keys. Throws on failure, with no row changed.
void salvaRepartiTotali(db::Connection& conn, const PaginaRepartiTotali& p);

} // namespace bn
