#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace bn {

// Many texts in one buffer: a list of a million rows keeps its codes and
// descriptions without a string on the heap for each. A text is found again
// by what aggiungi gave back.
class TestiCompatti {
public:
    struct Rif {
        uint32_t inizio = 0;
        uint32_t lunghezza = 0;
    };

    Rif aggiungi(QStringView t) {
        Rif r{static_cast<uint32_t>(m_testi.size()), static_cast<uint32_t>(t.size())};
        m_testi.insert(m_testi.end(), t.utf16(), t.utf16() + t.size());
        return r;
    }
    QStringView vista(Rif r) const { return {m_testi.data() + r.inizio, static_cast<qsizetype>(r.lunghezza)}; }
    QString testo(Rif r) const { return vista(r).toString(); }
    void riserva(size_t caratteri) { m_testi.reserve(caratteri); }
    void svuota() {
        m_testi.clear();
        m_testi.shrink_to_fit();
    }

private:
    std::vector<char16_t> m_testi;
};

// The few texts many rows share (variants, units), each kept once and named
// by its number; 0 is the empty text.
class VociCondivise {
public:
    uint32_t numero(const QString& t) {
        if (t.isEmpty()) return 0;
        const auto it = m_indice.constFind(t);
        if (it != m_indice.constEnd()) return it.value();
        const auto n = static_cast<uint32_t>(m_voci.size());
        m_voci << t;
        m_indice.insert(t, n);
        return n;
    }
    const QString& testo(uint32_t n) const { return m_voci[n]; }
    void svuota() {
        m_voci = QStringList{QString()};
        m_indice.clear();
    }

private:
    QStringList m_voci{QString()};
    QHash<QString, uint32_t> m_indice;
};

} // namespace bn
