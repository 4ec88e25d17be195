/*
 * Lays stock lines out as positioned texts, then paints the finished pages in a separate step.
 * impagina feeds the lines one by one to an Impaginatore, which remembers the current heights, the
 * column slots and the previous article and variant. The order of the lines therefore decides the
 * layout: those of one article, and within it of one first-level variant, must arrive together.
 * stampaGriglia only turns the millimetres into device units.
 */
#include "warehouse/StampaGriglia.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace bn {

namespace {

class Impaginatore {
public:
    Impaginatore(const TaglieArticolo& taglie, const QString& nomeSpec1) : m_taglie(taglie), m_nomeSpec1(nomeSpec1) {
        m_pagine.emplace_back();
    }

    // The height is checked after the line is written, so the line that passes kFinePagina still
    // stands on the old page. The new page's heading waits for the next line, because it depends
    // on whether that line continues the article.
    void riga(const LineaGiacenza& l) {
        if (m_nuovaPagina) testataPagina(l);
        corpo(l);
        if (m_yRiga > kFinePagina) {
            m_pagine.emplace_back();
            m_nuovaPagina = true;
        }
    }
    std::vector<PaginaGriglia> pagine() && { return std::move(m_pagine); }

private:
    void testo(float x, float y, const QString& t, bool grassetto = false, int allineamento = 0) {
        m_pagine.back().push_back({x, y, t, grassetto, allineamento, m_punti});
    }
    // Integer division: slots 0 to 30 give 0 mm, slot 31 gives 3 mm. Labels and quantities both
    // use it, so they wrap alike.
    float yBanda(int slot) const { return static_cast<float>(slot / kSlotTaglie) * 3.0f; }
    void etichetta(int slot, const QString& t) { testo(m_pos[slot], m_yTestata + yBanda(slot), t, true); }
    void quantita(int slot, const QString& t, int allineamento) {
        testo(m_pos[slot], m_yRiga + yBanda(slot), t, false, allineamento);
    }

    // Moves m_yTestata from the column titles down 5 mm to the article's own line, where the size
    // labels go too, so labels must be written after this call. It leaves the text size at 6.
    void intestazioneArticolo(const LineaGiacenza& l) {
        testo(5, m_yTestata, QStringLiteral("codice"));
        testo(25, m_yTestata, QStringLiteral("descrizione/") + m_nomeSpec1);
        testo(5, m_yTestata + 1, QString(132, QLatin1Char('_')));
        m_yTestata += 5;
        m_punti = 6;
        testo(5, m_yTestata, l.codice, true);
        testo(25, m_yTestata, l.descrizione, true);
    }

    void testataPagina(const LineaGiacenza& l) {
        m_nuovaPagina = false;
        m_punti = 14;
        testo(5, 5, QStringLiteral("STAMPA GIACENZE DI MAGAZZINO"));
        testo(5, 6, QString(28, QLatin1Char('_')));
        m_yTestata = 15;
        m_punti = 7;
        if (l.codice == m_codicePrec) {
            intestazioneArticolo(l);
            for (int s = 0; s <= std::min(15, m_ultimo); ++s)
                if (!m_etichette[s].isEmpty()) etichetta(s, m_etichette[s]);
            m_yRiga = m_yTestata + 4;
        } else {
            // corpo adds these 6 mm back, so a new article's titles at the top of a page stand at
            // 15.
            m_yRiga = m_yTestata - 6;
        }
    }

    int trovaSlot(const QString& taglia) const {
        for (int s = 0; s <= m_ultimo && s < static_cast<int>(m_etichette.size()); ++s)
            if (m_etichette[s] == taglia) return s;
        return -1;
    }

    // Appends a column for a label the article's list lacks. The label can still go up into the
    // heading of the current page because texts are only collected here, not painted.
    int aggiungiSlot(const QString& taglia, float passo) {
        const int s = m_ultimo + 1;
        // Past the slots of one band the columns start again on the next.
        const float x = s % kSlotTaglie == 0 ? 100.0f : m_pos[s - 1] + passo;
        m_pos.push_back(x);
        m_etichette.push_back(taglia);
        m_ultimo = s;
        etichetta(s, taglia);
        return s;
    }

    void corpo(const LineaGiacenza& l) {
        if (l.codice != m_codicePrec) {
            // With the last row at 24, the titles go to 30, the article's line to 35 and its first
            // row to 39.
            m_yTestata = m_yRiga + 6;
            m_punti = 6;
            intestazioneArticolo(l);
            m_codicePrec = l.codice;
            m_etichette.clear();
            m_pos.clear();
            m_ultimo = 0;
            int slotRiga = 0;
            const std::optional<QStringList> taglie = m_taglie(l.codice);
            const QStringList elenco = taglie.value_or(QStringList());
            for (qsizetype i = 0; i < elenco.size(); ++i) {
                const int s = static_cast<int>(i);
                m_pos.push_back(s == 0 ? 100.0f : s % kSlotTaglie == 0 ? 100.0f : m_pos[s - 1] + 7);
                m_etichette.push_back(elenco[i].trimmed());
                if (l.spec2.trimmed() == m_etichette.back()) slotRiga = s;
            }
            // An unreadable list and an empty one both end here: one blank column, printed as
            // "(no)", which later lines with a blank second-level variant match.
            if (m_etichette.isEmpty()) {
                m_etichette.push_back(QString());
                m_pos.push_back(100);
            }
            m_ultimo = static_cast<int>(m_etichette.size()) - 1;
            for (int s = 0; s <= m_ultimo; ++s)
                etichetta(s, m_etichette[s].isEmpty() ? QStringLiteral("(no)") : m_etichette[s]);
            m_yRiga = m_yTestata + 4;
            testo(25, m_yRiga, l.spec1);
            quantita(slotRiga, l.qEsi, 0);
            m_varPrec = l.spec1;
            return;
        }
        if (l.spec1 != m_varPrec) {
            int s = trovaSlot(l.spec2.trimmed());
            if (s < 0) s = aggiungiSlot(l.spec2, 7);
            m_yRiga += 4;
            testo(25, m_yRiga, l.spec1);
            m_varPrec = l.spec1;
            quantita(s, l.qEsi, 2);
            return;
        }
        int s = trovaSlot(l.spec2.trimmed());
        if (s < 0) s = aggiungiSlot(l.spec2, 10);
        quantita(s, l.qEsi, 2);
    }

    const TaglieArticolo& m_taglie;
    QString m_nomeSpec1;
    std::vector<PaginaGriglia> m_pagine;
    QStringList m_etichette;
    std::vector<float> m_pos;
    int m_ultimo = 0;
    QString m_codicePrec;
    QString m_varPrec;
    float m_yTestata = 15;
    float m_yRiga = 0;
    float m_punti = 6;
    bool m_nuovaPagina = true;
};

} // namespace

namespace {

// Needs only empty() and iteration from the list type. riga opens a new page as soon as one is
// full, so a last line past the limit leaves an empty page, dropped here.
template <typename Righe>
std::vector<PaginaGriglia> impagina(const Righe& righe, const TaglieArticolo& taglie, const QString& nomeSpec1) {
    if (righe.empty()) return {};
    Impaginatore imp(taglie, nomeSpec1);
    for (const LineaGiacenza& l : righe) imp.riga(l);
    std::vector<PaginaGriglia> pagine = std::move(imp).pagine();
    if (!pagine.empty() && pagine.back().empty()) pagine.pop_back();
    return pagine;
}

} // namespace

std::vector<PaginaGriglia> impaginaGriglia(const std::vector<LineaGiacenza>& righe, const TaglieArticolo& taglie,
                                           const QString& nomeSpec1) {
    return impagina(righe, taglie, nomeSpec1);
}

std::vector<PaginaGriglia> impaginaGriglia(const ElencoGiacenze& righe, const TaglieArticolo& taglie,
                                           const QString& nomeSpec1) {
    return impagina(righe, taglie, nomeSpec1);
}

bool stampaGriglia(QPrinter& printer, const std::vector<PaginaGriglia>& pagine, QString& errore) {
    QPainter p;
    if (!p.begin(&printer)) {
        errore = QStringLiteral("Stampante non disponibile");
        return false;
    }
    // Millimetres from the paper's corner, whatever the printer's margins.
    const QRectF carta = printer.paperRect(QPrinter::DevicePixel);
    const QRectF pagina = printer.pageRect(QPrinter::DevicePixel);
    const double perMm = printer.resolution() / 25.4;
    for (size_t n = 0; n < pagine.size(); ++n) {
        if (n > 0 && !printer.newPage()) {
            errore = QStringLiteral("Errore di stampa");
            p.end();
            return false;
        }
        for (const TestoGriglia& t : pagine[n]) {
            QFont f(QStringLiteral("Arial"));
            f.setPointSizeF(t.punti);
            f.setBold(t.grassetto);
            p.setFont(f);
            const QFontMetricsF m(f, &printer);
            // The painter's origin is the corner of the printable area, so the margin is taken
            // off: with a 5 mm left margin, x = 25 is drawn 20 mm from that origin.
            double x = t.x * perMm - (pagina.left() - carta.left());
            const double larghezzaMm = m.horizontalAdvance(t.testo) / perMm;
            if (t.allineamento == 1) x -= larghezzaMm / 113.4 * perMm;
            // A text 5.67 mm wide moves left by 0.1 mm here, and by half that for alignment 1.
            if (t.allineamento == 2) x -= larghezzaMm / 56.7 * perMm;
            // drawText takes the baseline, so adding the ascent makes t.y the top of the text.
            const double y = t.y * perMm - (pagina.top() - carta.top()) + m.ascent();
            p.drawText(QPointF(x, y), t.testo);
        }
    }
    if (!p.end()) {
        errore = QStringLiteral("Errore di stampa");
        return false;
    }
    return true;
}

} // namespace bn
