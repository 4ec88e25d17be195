#pragma once

#include "base/RuntimeError.h"

#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace bn::fe {

// A position (from 1) or a key, as the lists of the invoice are addressed.
using IndiceChiave = std::variant<int, QString>;

// The ordered list behind every collection of the invoice model: elements
// shared by reference, each optionally under a key that compares without
// regard to case and occurs once. Failures are the run-time's collection
// errors: 5 for a missing key, 9 for a position out of range, 457 for a
// repeated key.
template <typename T> class Collezione {
public:
    using Elemento = std::shared_ptr<T>;

private:
    struct Voce {
        QString chiave;
        Elemento elemento;
    };

public:

    virtual ~Collezione() = default;

    int Count() const { return static_cast<int>(m_elementi.size()); }

    const Elemento& Item(int posizione) const { return m_elementi[indiceDi(posizione)].elemento; }
    const Elemento& Item(const QString& chiave) const { return m_elementi[indiceDi(chiave)].elemento; }
    const Elemento& Item(const char* chiave) const { return Item(QString::fromUtf8(chiave)); }
    const Elemento& Item(const IndiceChiave& ik) const {
        return std::holds_alternative<int>(ik) ? Item(std::get<int>(ik)) : Item(std::get<QString>(ik));
    }

    void Remove(int posizione) { togli(indiceDi(posizione)); }
    void Remove(const QString& chiave) { togli(indiceDi(chiave)); }
    void Remove(const char* chiave) { Remove(QString::fromUtf8(chiave)); }

    // Walks the elements in the order they were added.
    class const_iterator {
    public:
        explicit const_iterator(typename std::vector<Voce>::const_iterator it) : m_it(it) {}
        const Elemento& operator*() const { return m_it->elemento; }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }

    private:
        typename std::vector<Voce>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_elementi.begin()); }
    const_iterator end() const { return const_iterator(m_elementi.end()); }

protected:
    // Appends the element, under the key when it is not empty; returns it.
    const Elemento& aggiungi(Elemento elemento, const QString& chiave = QString()) {
        if (!chiave.isEmpty()) {
            if (m_indice.count(chiave))
                throw RuntimeError::standard(err::DuplicateKey);
            m_indice.emplace(chiave, m_elementi.size());
        }
        m_elementi.push_back(Voce{chiave, std::move(elemento)});
        return m_elementi.back().elemento;
    }

private:
    struct SenzaMaiuscole {
        bool operator()(const QString& a, const QString& b) const {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };

    size_t indiceDi(int posizione) const {
        if (posizione < 1 || posizione > Count())
            throw RuntimeError::standard(err::SubscriptOutOfRange);
        return static_cast<size_t>(posizione - 1);
    }
    size_t indiceDi(const QString& chiave) const {
        const auto it = m_indice.find(chiave);
        if (it == m_indice.end())
            throw RuntimeError::standard(err::InvalidCall);
        return it->second;
    }
    void togli(size_t indice) {
        if (!m_elementi[indice].chiave.isEmpty())
            m_indice.erase(m_elementi[indice].chiave);
        m_elementi.erase(m_elementi.begin() + static_cast<std::ptrdiff_t>(indice));
        for (auto& [k, pos] : m_indice) {
            if (pos > indice)
                --pos;
        }
    }

    std::vector<Voce> m_elementi;
    std::map<QString, size_t, SenzaMaiuscole> m_indice;
};

} // namespace bn::fe
