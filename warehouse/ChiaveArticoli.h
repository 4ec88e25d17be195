#pragma once

#include <QString>
#include <QVariantList>

namespace bn {

// A list of stock rows in the order description, code, variants (letter
// case ignored, as the columns compare) is read a page at a time by walking
// the articles' description index from the last row read on, with no sort
// of the whole list. Articles without a description come first, as NULL
// sorts there, in a part of their own: a NULL compares with nothing.
constexpr int kPartiChiaveArticoli = 2;

struct CondizioneChiave {
    QString sql;
    QVariantList valori;
};

// The rows of part `fase` after the key `dopo` (description, code, the two
// variants; empty: the whole part). The first comparison lets the walk of
// the index start at the key; the second places the row exactly.
inline CondizioneChiave dopoLaChiaveArticoli(int fase, const QVariantList& dopo) {
    if (fase == 0) {
        if (dopo.isEmpty()) return {QStringLiteral("AR_DESCRIZIONE IS NULL"), {}};
        return {QStringLiteral("AR_DESCRIZIONE IS NULL AND AR_CODICE>=? AND (AR_CODICE, MG_SPECIF1, MG_SPECIF2)>(?,?,?)"),
                {dopo[1], dopo[1], dopo[2], dopo[3]}};
    }
    if (dopo.isEmpty()) return {QStringLiteral("AR_DESCRIZIONE IS NOT NULL"), {}};
    return {QStringLiteral("AR_DESCRIZIONE IS NOT NULL AND (AR_DESCRIZIONE, AR_CODICE)>=(?,?) AND "
                           "(AR_DESCRIZIONE, AR_CODICE, MG_SPECIF1, MG_SPECIF2)>(?,?,?,?)"),
            {dopo[0], dopo[1], dopo[0], dopo[1], dopo[2], dopo[3]}};
}

// The order a page is read in, for part `fase`.
inline QString ordineChiaveArticoli(int fase) {
    return (fase == 0 ? QString() : QStringLiteral("AR_DESCRIZIONE, ")) +
           QStringLiteral("AR_CODICE, MG_SPECIF1, MG_SPECIF2");
}

} // namespace bn
