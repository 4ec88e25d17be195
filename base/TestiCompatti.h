#pragma once

#include <QString>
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

} // namespace bn
