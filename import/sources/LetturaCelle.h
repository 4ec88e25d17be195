#pragma once

#include <QString>
#include <QVariant>

namespace bn::importa {

// How both imports read a cell, whatever the source: the one place where a
// value becomes a number, a text or a barcode to check.

// What a cell gives a number column: nothing (a Null, an empty or blank
// text), a number (a cell of numbers, or a text with one reading), or a text
// that is no number. A date or a truth value is no number either.
struct NumeroCella {
    enum class Esito { Vuota, Numero, NonNumero };
    Esito esito = Esito::Vuota;
    double valore = 0;
    bool vuota() const { return esito == Esito::Vuota; }
    bool numero() const { return esito == Esito::Numero; }
};
NumeroCella numeroCella(const QVariant& cella);

// The text of a cell: the empty text for a Null, whole numbers with all
// their digits ("8001234000226"), other numbers and dates as the Italian
// settings write them.
QString testoCella(const QVariant& cella);

// A barcode of 13 digits whose last one is not the EAN-13 check digit of the
// others. Any other text is no EAN-13 and is not judged.
bool ean13Errato(const QString& barcode);

} // namespace bn::importa
