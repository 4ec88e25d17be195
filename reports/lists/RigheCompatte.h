#pragma once

// Rows of texts and numbers held in two large blocks instead of a list of
// values each: a report of a million rows takes a fraction of the memory and
// no allocation a row. A value becomes a QVariant only when it is read.

#include "base/PagineGrandi.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bn {

class RigheCompatte {
public:
    // `tipi` holds a letter a column: 't' a text, 'n' a number.
    RigheCompatte() = default;
    explicit RigheCompatte(std::string tipi) : m_tipi(std::move(tipi)) {}

    int colonne() const { return static_cast<int>(m_tipi.size()); }
    int righe() const { return m_tipi.empty() ? 0 : static_cast<int>(m_valori.size() / m_tipi.size()); }
    bool vuota() const { return m_valori.empty(); }
    // Room for `righe` rows and their texts' `byteTesti` bytes, so that the
    // blocks are not copied again and again as they grow.
    void riserva(size_t righe, size_t byteTesti = 0) {
        m_valori.reserve(righe * m_tipi.size());
        m_testi.reserve(byteTesti);
    }

    // The next value of the row being filled, in column order; the column's
    // type decides which of the two is meant.
    void testo(std::string_view utf8) {
        Valore v;
        v.testo = {static_cast<uint32_t>(m_testi.size()), static_cast<uint32_t>(utf8.size())};
        m_testi.append(utf8);
        m_valori.push_back(v);
    }
    void numero(double x) {
        Valore v;
        v.numero = x;
        m_valori.push_back(v);
    }

    // Null past the row's columns.
    QVariant valore(int riga, int colonna) const {
        if (colonna < 0 || colonna >= colonne() || riga < 0 || riga >= righe())
            return {};
        const Valore& v = m_valori[static_cast<size_t>(riga) * m_tipi.size() + static_cast<size_t>(colonna)];
        if (m_tipi[static_cast<size_t>(colonna)] == 'n')
            return v.numero;
        return QString::fromUtf8(m_testi.data() + v.testo.inizio, static_cast<qsizetype>(v.testo.lunghezza));
    }

    void clear() {
        m_valori = {};
        m_testi = {};
    }

private:
    union Valore {
        double numero;
        struct {
            uint32_t inizio;
            uint32_t lunghezza;
        } testo;
    };
    std::string m_tipi;
    std::vector<Valore, PagineGrandi<Valore>> m_valori;
    // every text's UTF-8, one after the other
    std::basic_string<char, std::char_traits<char>, PagineGrandi<char>> m_testi;
};

} // namespace bn
