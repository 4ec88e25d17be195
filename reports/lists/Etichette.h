#pragma once

// The label list's rows and what both label prints make of them: the number
// of copies, the order of the page labels, the checks that keep a barcode no
// reader scans off the labels, and the ESC/POS label module (reading,
// filling, bytes).

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace bn::etichette {

// One row of the label list, every cell as text.
struct RigaEtichetta {
    QString codice;
    QString descrizione;
    QString spec1;
    QString spec2;
    QString quantita; // as typed: its leading number, "." the decimal point
    QString prezzo;   // printed as it stands
    QString codSpec1;
    QString codSpec2;
    QString barcode;
};

// Labels a row gets on the page printer: its quantity less one, rounded
// halves to even, plus one, and never fewer than one ("0" 1, "1.5" 1, "2.5" 3,
// "2,5" 2, "" 1).
int CopiePagina(const QString& quantita);
// Labels a row gets on the label printer: its quantity rounded halves to even;
// zero or less none ("0" 0, "1.5" 2, "2.5" 2).
int CopieESCPOS(const QString& quantita);

// The page labels in print order: the row of each label and whether it is the
// last (the report's NoMoreLines). Empty for an empty list.
struct EtichettaPagina {
    int riga; // from 0
    bool ultima;
};
std::vector<EtichettaPagina> SequenzaPagina(const std::vector<RigaEtichetta>& righe);
// The same, one label at a time, as the report asks for its body lines.
class ContatorePagina {
public:
    // The next label; call it only while the last one has not been given.
    EtichettaPagina prossima(const std::vector<RigaEtichetta>& righe);

private:
    int m_riga = 0;
    int m_ancora = 0;
};

// The body fields of one page label, in the order they are filled; PREZZO is
// left out when the price is not printed.
std::vector<std::pair<QString, QString>> CampiPagina(const RigaEtichetta& riga, bool noPrezzo);

// The notice for the first row whose barcode holds a character the barcode
// font cannot draw as Code 128 set B (outside 32 to 126), naming the row; no
// value when every row can be printed.
std::optional<QString> BarcodeNonStampabile(const std::vector<RigaEtichetta>& righe);

// A label module: the bytes written in hexadecimal and the placeholder texts
// between them, kept apart so that only placeholders written as text are ever
// filled.
struct Segmento {
    bool testo; // a placeholder text (or what filled it), else bytes
    QString dati;      // when testo
    QByteArray byte;   // otherwise
};
using Modulo = std::vector<Segmento>;

enum class EsitoModulo { Letto, Mancante, CaratteriNonAmmessi };
struct ModuloLetto {
    EsitoModulo esito = EsitoModulo::Letto;
    Modulo modulo;
};
// Reads the module text (Windows-1252, line ends never content): hex digit
// pairs outside brackets, blanks ignored, "[...]" copied as text, a pending
// digit at the end dropped, an unclosed "[" running to the end; any other
// character outside brackets refuses the module.
ModuloLetto LeggiModulo(const QByteArray& testo);
ModuloLetto LeggiModuloESCPOS(const QString& percorso);

// Replaces every "[nome]" in the text parts, the name matched without regard
// to case; the value is text and may itself be filled by a later variable.
void SostituisciVariabile(Modulo& m, const QString& nome, const QString& valore);

// The module filled for a row, in the variables' fixed order; the count bytes
// of [NUMCHARUPC] and [NUMCHARUPC+2] (upper case only) are single bytes. A
// barcode whose count does not fit a byte throws RuntimeError.
Modulo RiempiModulo(const Modulo& modulo, const RigaEtichetta& riga, bool noPrezzo);
// The bytes to send: text in Windows-1252, bytes as they are.
QByteArray ByteModulo(const Modulo& m);

} // namespace bn::etichette
