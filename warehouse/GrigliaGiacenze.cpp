/*
 * Builds a stock grid as plain data, fills it and reads it back. strutturaGriglia lays out keyed
 * columns and rows, riempiGriglia turns stock rows into cell positions by looking up those keys,
 * and celleRettifica walks the positions to recover the variant pairs with their loaded and new
 * values. Positions are indexes into the structure's vectors, so the structure passed to
 * celleRettifica must be the one the fill worked on, with any column it appended.
 */
#include "warehouse/GrigliaGiacenze.h"

#include "base/VbFormat.h"
#include "core/Translation.h"

namespace bn {

namespace {

// The first match wins: of two keys that differ only in case, the later one is never found.
int trova(const auto& v, const QString& chiave) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].chiave.compare(chiave, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// Stock without a variant is looked up under "||"; codiceDaChiave makes the way back to an empty
// code.
QString chiaveOSenza(const QString& codice) {
    return codice.isEmpty() ? kSenzaVariante : codice;
}

// An empty code, never a null one: the stock rows hold empty texts.
QString codiceDaChiave(const QString& chiave) {
    return chiave == kSenzaVariante || chiave.isNull() ? QStringLiteral("") : chiave;
}

} // namespace

int StrutturaGriglia::colonna(const QString& chiave) const {
    return trova(colonne, chiave);
}

int StrutturaGriglia::riga(const QString& chiave) const {
    return trova(righe, chiave);
}

LayoutGiacenze layoutGiacenze(const QString& nomeSpec1, const QString& nomeSpec2) {
    // Without a first caption the second one is ignored.
    if (nomeSpec1.isEmpty()) return LayoutGiacenze::NessunaVariante;
    return nomeSpec2.isEmpty() ? LayoutGiacenze::UnLivello : LayoutGiacenze::DueLivelli;
}

StrutturaGriglia strutturaGriglia(LayoutGiacenze layout, const QString& nomeSpec1, const QString& nomeSpec2,
                                  const std::vector<Variante>& livello1, const std::vector<Variante>& livello2) {
    StrutturaGriglia s;
    s.layout = layout;
    switch (layout) {
    case LayoutGiacenze::NessunaVariante:
        s.colonne = {{QStringLiteral("ESI"), Traduci(QStringLiteral("giacenza")), false},
                     {QStringLiteral("ORD"), Traduci(QStringLiteral("in ordine")), false}};
        // A single row without a key; the fill addresses it directly as row 0.
        s.righe = {{QString(), QString()}};
        break;
    case LayoutGiacenze::UnLivello:
        for (const Variante& v : livello1) s.colonne.push_back({v.codice, v.descrizione, true});
        // With variants present the "||" column is left out here; riempiGriglia adds it if some
        // stock needs it.
        if (livello1.empty()) s.colonne.push_back({kSenzaVariante, QStringLiteral("senza ") + nomeSpec1, true});
        s.righe = {{QString(), QString()}};
        break;
    case LayoutGiacenze::DueLivelli:
        // Column 0 is for the row captions, so quantities start at column 1.
        s.colonne.push_back({QString(), QString(), false});
        for (const Variante& v : livello2) s.colonne.push_back({v.codice, v.descrizione, true});
        s.colonne.push_back(
            {kSenzaVariante, Traduci(QStringLiteral("senza")) + QLatin1Char(' ') + Traduci(nomeSpec2), false});
        for (const Variante& v : livello1) s.righe.push_back({v.codice, v.descrizione});
        s.righe.push_back({kSenzaVariante, Traduci(QStringLiteral("senza")) + QLatin1Char(' ') + Traduci(nomeSpec1)});
        break;
    }
    return s;
}

Riempimento riempiGriglia(StrutturaGriglia& s, const std::vector<QuantitaGiacenza>& righe, bool avvisa,
                          const QString& nomeSpec1, const QString& nomeSpec2) {
    Riempimento r;
    switch (s.layout) {
    case LayoutGiacenze::NessunaVariante:
        // Only the first stock row is used, and none gives no cells. Columns 0 and 1 follow the
        // ESI, ORD order set by strutturaGriglia.
        if (!righe.empty()) {
            r.celle.push_back({0, 0, righe.front().esistenza, righe.front().udm});
            r.celle.push_back({0, 1, righe.front().ordinato, righe.front().udm});
        }
        break;
    case LayoutGiacenze::UnLivello:
        for (const QuantitaGiacenza& q : righe) {
            int c = s.colonna(chiaveOSenza(q.spec1));
            if (c < 0 && q.spec1.isEmpty()) {
                // With columns S and M, the first stock row without a code appends "||" as column
                // 2; later ones find it by key, so it is added once.
                s.colonne.push_back({kSenzaVariante, QStringLiteral("senza ") + nomeSpec1, true});
                c = static_cast<int>(s.colonne.size()) - 1;
            }
            // The fill stops here, and the cells placed before this row stay in the result.
            if (c < 0) {
                r.errore = true;
                r.codiceSenzaColonna = q.spec1;
                return r;
            }
            r.celle.push_back({0, c, q.esistenza, q.udm});
        }
        break;
    case LayoutGiacenze::DueLivelli:
        for (const QuantitaGiacenza& q : righe) {
            const int riga = s.riga(chiaveOSenza(q.spec1));
            const int colonna = s.colonna(chiaveOSenza(q.spec2));
            // Above 0 excludes both a missing key (-1) and the caption column.
            if (riga >= 0 && colonna > 0) {
                r.celle.push_back({riga, colonna, q.esistenza, q.udm});
                continue;
            }
            // Zero stock without a cell is dropped silently; other stock gives a notice only when
            // avvisa is set.
            if (!avvisa || q.esistenza == 0) continue;
            r.avvisi << Traduci(QStringLiteral("Non è stato possibile aggiungere in griglia la seguente specifica:")) +
                            QLatin1Char(' ') + Traduci(nomeSpec1) + QStringLiteral(" '") + q.spec1 +
                            QStringLiteral("' ") + Traduci(QStringLiteral("con")) + QLatin1Char(' ') +
                            Traduci(nomeSpec2) + QStringLiteral(" '") + q.spec2 + QStringLiteral("' ") +
                            Traduci(QStringLiteral("con quantità")) + QLatin1Char(' ') + CStr(q.esistenza);
        }
        break;
    }
    return r;
}

std::vector<CellaRettifica> celleRettifica(const StrutturaGriglia& s,
                                           const std::function<double(int, int)>& caricata,
                                           const std::function<double(int, int)>& nuova) {
    std::vector<CellaRettifica> out;
    const int colonne = static_cast<int>(s.colonne.size());
    const int righe = static_cast<int>(s.righe.size());
    switch (s.layout) {
    case LayoutGiacenze::NessunaVariante: {
        // The ordered quantity is not adjustable, so ORD yields no cell.
        const int c = s.colonna(QStringLiteral("ESI"));
        out.push_back({QStringLiteral(""), QStringLiteral(""), caricata(0, c), nuova(0, c)});
        break;
    }
    case LayoutGiacenze::UnLivello:
        // Covers a "||" column added by the fill too, whose code becomes empty.
        for (int c = 0; c < colonne; ++c)
            out.push_back({codiceDaChiave(s.colonne[static_cast<size_t>(c)].chiave), QStringLiteral(""), caricata(0, c),
                           nuova(0, c)});
        break;
    case LayoutGiacenze::DueLivelli:
        // Rows S and "||" with columns R and "||" give (S,R), ("",R), (S,""), ("",""). Unchanged
        // cells are included, so the caller has to compare the two values.
        for (int c = 1; c < colonne; ++c)
            for (int r = 0; r < righe; ++r)
                out.push_back({codiceDaChiave(s.righe[static_cast<size_t>(r)].chiave),
                               codiceDaChiave(s.colonne[static_cast<size_t>(c)].chiave), caricata(r, c), nuova(r, c)});
        break;
    }
    return out;
}

} // namespace bn
