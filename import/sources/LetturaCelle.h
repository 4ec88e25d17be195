#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace bn::importa {

// How both imports read a cell, whatever the source: the one place where a
// value becomes a number, a text or a barcode to check.

// What a cell gives a number column: nothing (a Null, an empty or blank
// text), a number (a cell of numbers, or a text with one reading), a text
// that reads two ways ("1.250": 1,25 or 1250) where the file does not say
// which mark it writes its decimals with, or a text that is no number. A
// date or a truth value is no number either. `decimale` is the decimal mark
// of the cell's column or file (SegniDecimali), null when not known.
struct NumeroCella {
    enum class Esito { Vuota, Numero, Ambiguo, NonNumero };
    Esito esito = Esito::Vuota;
    double valore = 0;
    bool vuota() const { return esito == Esito::Vuota; }
    bool numero() const { return esito == Esito::Numero; }
    // Not taken: no number, or no single reading.
    bool rifiutata() const { return esito == Esito::Ambiguo || esito == Esito::NonNumero; }
};
NumeroCella numeroCella(const QVariant& cella, QChar decimale = QChar());

// Why a cell is not taken as a number, for the line that lists it: "non è
// un numero", or what makes it read two ways.
QString motivoNumero(const NumeroCella& n, const QVariant& cella);

// The decimal mark a file writes its numbers with, learnt from the text
// cells that show it beyond doubt ("12,50", "1.234,5"): the column's own
// when its numbers agree, else the file's when all its numbers agree.
class SegniDecimali {
public:
    // One cell of a column (its position in the record); cells of numbers
    // and texts without a clear mark tell nothing.
    void osserva(int colonna, const QVariant& cella);
    // The mark a cell of that column is read with; null when the column
    // and the file do not settle it.
    QChar segno(int colonna) const;

private:
    struct Visti {
        bool virgola = false;
        bool punto = false;
    };
    static QChar unico(const Visti& v);
    QHash<int, Visti> m_colonne;
    Visti m_file;
};

// The text of a cell: the empty text for a Null, whole numbers with all
// their digits ("8001234000226"), other numbers and dates as the Italian
// settings write them.
QString testoCella(const QVariant& cella);

// A barcode of 13 digits whose last one is not the EAN-13 check digit of the
// others. Any other text is no EAN-13 and is not judged.
bool ean13Errato(const QString& barcode);

} // namespace bn::importa
