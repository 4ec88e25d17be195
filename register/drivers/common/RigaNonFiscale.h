#pragma once

#include "base/Currency.h"

#include <QList>
#include <QPair>
#include <QString>

namespace bn::driver {

// A text, blanks and an amount making a line of `larghezza` characters; a
// text too long for the line gives way to the amount.
QString rigaImporto(const QString& testo, const QString& importo, int larghezza);

// Whole units of a value that already is a number of cents (halves away
// from zero), in nine digits, without a sign.
QString cifre9(Currency centesimi);

// A sale row printed as text in a non-fiscal document: the quantity line,
// the adjustment lines (discounts negative, surcharges positive) and the
// row's amount before them.
struct RigaNonFiscale {
    QString quantita; // "n. 2 X 1,50"
    QList<QPair<QString, Currency>> aggiustamenti;
    Currency importo;
    // The adjustment line, 21 characters.
    static QString rigaAggiustamento(const QPair<QString, Currency>& a);
    // The description line, 32 characters, with the amount after the last adjustment.
    QString rigaDescrizione(const QString& descrizione, Currency ultimo) const;
};
RigaNonFiscale rigaNonFiscale(float Qta, Currency Prezzo, Currency ScontoValore, float Sconto);

// The state of a non-fiscal document printed as text lines.
struct DocumentoNonFiscale {
    bool aperto = false;         // a non-fiscal document is open
    bool totaleStampato = false; // its TOTALE line is printed
    Currency totale;             // what is still due
    Currency resto;              // the change
};

} // namespace bn::driver
