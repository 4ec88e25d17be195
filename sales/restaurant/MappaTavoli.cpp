/*
 * Reads the open-table documents and turns them into the keys of the table map, 32 tables to a
 * page. LeggiPagina starts from a page of free keys and lays each document found over its key,
 * with TastoDocumento choosing colour and caption from the state. SegniPagine tells which of the
 * nine pages hold a document. Both select tables by text ranges, which rely on the zero-padded
 * form of NumeroTavolo.
 */
#include "sales/restaurant/MappaTavoli.h"

#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "sales/restaurant/DocumentoTavolo.h"

namespace bn::ristorante {

namespace {

const QString kLimiti =
    QStringLiteral("TV_CODPV=? AND TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO BETWEEN ? AND ?");

// The values follow the order of the placeholders in kLimiti. Pages count from 0, so page 1 runs
// from "033" to "064".
QVariantList limiti(int32_t pagina) {
    return {gCodPV, NumeroTavolo(pagina * kTavoliPerPagina + 1),
            NumeroTavolo(pagina * kTavoliPerPagina + 32)};
}

// The leading whole number of a text, as Val reads it.
int64_t valore(const QString& testo) {
    // "007" gives 7; a text with no leading digit gives 0, which LeggiPagina skips.
    const QString t = testo.trimmed();
    int fine = 0;
    while (fine < t.size() && t[fine].isDigit())
        ++fine;
    return t.left(fine).toLongLong();
}

} // namespace

QString CaptionPagina(int32_t pagina) {
    return QString::number(pagina * kTavoliPerPagina + 1) + QLatin1Char('-') +
           QString::number(pagina * kTavoliPerPagina + 32);
}

PaginaTavoli LeggiPagina(db::Connection& conn, int32_t pagina) {
    PaginaTavoli tasti;
    for (int32_t i = 0; i < kTavoliPerPagina; ++i)
        tasti[i].caption = QString::number(pagina * kTavoliPerPagina + i + 1);
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_ID, TV_TAVOLO, TV_STATO FROM MOVIMENTI_TESTATE WHERE ") + kLimiti +
                QStringLiteral(" ORDER BY TV_TAVOLO"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, limiti(pagina));
    for (; !rs.eof(); rs.moveNext()) {
        const int64_t numero = valore(rs.text(QStringLiteral("TV_TAVOLO")));
        // A number below 1 has no key; the rest fall on key (n - 1) mod 32.
        if (numero < 1) continue;
        // Table 40 falls on index 7, the key that page 1 captioned "40".
        TastoTavolo& t = tasti[static_cast<size_t>((numero - 1) % kTavoliPerPagina)];
        // Only the first word of the caption is kept: if two documents name the same table, the
        // sign added for the first is dropped and the later row wins.
        t = TastoDocumento(t.caption.section(QLatin1Char(' '), 0, 0), rs.text(QStringLiteral("TV_ID")),
                           rs.text(QStringLiteral("TV_STATO")));
    }
    return tasti;
}

// An empty id gives a free key with the default colour. "P", "C" and "O" share one colour and
// differ by the caption's suffix; any other state shows as open.
TastoTavolo TastoDocumento(const QString& numero, const QString& id, const QString& stato) {
    TastoTavolo t;
    t.tag = id;
    t.caption = numero;
    if (id.isEmpty()) return t;
    if (stato == QLatin1String("P")) {
        t.foreColor = kColorePreconto;
    } else if (stato == QLatin1String("C")) {
        t.foreColor = kColorePreconto;
        t.caption = numero + QStringLiteral(" €");
    } else if (stato == QLatin1String("O")) {
        t.foreColor = kColorePreconto;
        t.caption = numero + QStringLiteral(" >>>");
    } else {
        t.foreColor = kColoreAperto;
    }
    return t;
}

std::array<bool, 9> SegniPagine(db::Connection& conn) {
    std::array<bool, 9> segni{};
    // One read for the nine pages, each page by its own text range.
    QString casi;
    // Values bind by position: the eighteen range bounds of the CASE come first, then the store
    // and the overall range up to table 288.
    QVariantList valori;
    for (int32_t p = 0; p < 9; ++p) {
        casi += QStringLiteral(" WHEN TV_TAVOLO BETWEEN ? AND ? THEN %1").arg(p);
        const QVariantList l = limiti(p);
        valori << l[1] << l[2];
    }
    valori << gCodPV << NumeroTavolo(1) << NumeroTavolo(9 * kTavoliPerPagina);
    // A RuntimeError is swallowed and the marks set so far are returned, so an unmarked page may
    // also be one that could not be read.
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT DISTINCT CASE") + casi +
                    QStringLiteral(" ELSE -1 END AS PAGINA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                   "TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO BETWEEN ? AND ?"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
        for (; !rs.eof(); rs.moveNext()) {
            const int p = rs.value(0).toInt();
            // The -1 of the ELSE branch, a text within the overall range but in no page, is left
            // out here.
            if (p >= 0 && p < 9) segni[static_cast<size_t>(p)] = true;
        }
    } catch (const RuntimeError&) {
    }
    return segni;
}

} // namespace bn::ristorante
