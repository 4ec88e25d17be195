#pragma once

#include <QString>
#include <QVariantList>

#include <cstddef>

namespace bn {

// A list of stock rows in the order description, code, variants (letter
// case ignored, as the columns compare) is read a page at a time by walking
// the articles' description index from the last row read on, with no sort
// of the whole list. Articles without a description make a part of their
// own, as a NULL compares with nothing: first on the embedded engine, where
// NULL sorts first, last on the server, where it sorts last.
// On the server the key is compared as the case-blind type the columns and
// the index have (a plain text would compare letter case and skip rows),
// and the order names the columns themselves, so that the index gives it.
constexpr int kPartiChiaveArticoli = 2;

struct CondizioneChiave {
    QString sql;
    QVariantList valori;
};

// Whether part `fase` holds the articles without a description.
inline bool parteSenzaDescrizione(int fase, bool server) {
    return server ? fase == 1 : fase == 0;
}

// The rows of part `fase` after the key `dopo` (description, code, the two
// variants; empty: the whole part). The first comparison lets the walk of
// the index start at the key; the second places the row exactly.
inline CondizioneChiave dopoLaChiaveArticoli(int fase, const QVariantList& dopo, bool server = false) {
    const QString p = server ? QStringLiteral("CAST(? AS citext)") : QStringLiteral("?");
    if (parteSenzaDescrizione(fase, server)) {
        if (dopo.isEmpty()) return {QStringLiteral("AR_DESCRIZIONE IS NULL"), {}};
        return {
            QStringLiteral(
                "AR_DESCRIZIONE IS NULL AND AR_CODICE>=%1 AND (AR_CODICE, MG_SPECIF1, MG_SPECIF2)>(%1,%1,%1)")
                .arg(p),
            {dopo[1], dopo[1], dopo[2], dopo[3]}};
    }
    if (dopo.isEmpty()) return {QStringLiteral("AR_DESCRIZIONE IS NOT NULL"), {}};
    return {QStringLiteral("AR_DESCRIZIONE IS NOT NULL AND (AR_DESCRIZIONE, AR_CODICE)>=(%1,%1) AND "
                           "(AR_DESCRIZIONE, AR_CODICE, MG_SPECIF1, MG_SPECIF2)>(%1,%1,%1,%1)")
                .arg(p),
            {dopo[0], dopo[1], dopo[0], dopo[1], dopo[2], dopo[3]}};
}

// The rows of every page not read yet: the rest of part `fase` after the
// key and the whole part after it.
inline CondizioneChiave restoChiaveArticoli(int fase, const QVariantList& dopo, bool server) {
    CondizioneChiave resto = dopoLaChiaveArticoli(fase, dopo, server);
    if (fase == 0)
        resto.sql = QStringLiteral("(%1) OR %2").arg(resto.sql, dopoLaChiaveArticoli(1, {}, server).sql);
    return resto;
}

// The order a page is read in, for part `fase`. On the server the part
// without a description is ordered as the index holds it too.
inline QString ordineChiaveArticoli(int fase, bool server = false) {
    return (parteSenzaDescrizione(fase, server) && !server ? QString() : QStringLiteral("AR_DESCRIZIONE, ")) +
           QStringLiteral("AR_CODICE, MG_SPECIF1, MG_SPECIF2");
}

// After a page of `lette` rows of the `chieste` asked for, part `fase`
// goes on after `ultima` (the last row's key), or, when the page came
// short, the next part starts from its beginning (-1 past the last part).
inline void dopoLaPaginaArticoli(int& fase, QVariantList& dopo, size_t lette, size_t chieste,
                                 const QVariantList& ultima) {
    if (lette < chieste) {
        fase = fase + 1 < kPartiChiaveArticoli ? fase + 1 : -1;
        dopo.clear();
    } else {
        dopo = ultima;
    }
}

// A key's text as bound: an empty text, never a NULL (which would compare
// with nothing and end the walk early).
inline QVariant testoChiaveArticoli(const QString& t) {
    return t.isNull() ? QVariant(QStringLiteral("")) : QVariant(t);
}

} // namespace bn
