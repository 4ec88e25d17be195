#pragma once

#include "base/RuntimeError.h"

#include <QString>

#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace bn {

// A keyed collection whose text keys compare without regard to case, kept in
// insertion order, as the run-time's Collection. add() refuses a key that is
// already there (run-time error 457); item() of a missing key raises error 5.
template <typename T> class CiMap {
public:
    // Adds the value under the key; raises error 457 when the key is taken.
    void add(const QString& key, T value) {
        if (find(key))
            throw RuntimeError::standard(err::DuplicateKey);
        append(key, std::move(value));
    }
    // Adds or replaces; returns true when the key was new.
    bool set(const QString& key, T value) {
        if (const auto pos = find(key)) {
            m_entries[*pos].second = std::move(value);
            return false;
        }
        append(key, std::move(value));
        return true;
    }
    // Whether the key is present.
    bool contains(const QString& key) const { return find(key).has_value(); }
    // The value of the key; raises error 5 when missing.
    const T& item(const QString& key) const { return m_entries[positionOf(key)].second; }
    T& item(const QString& key) { return m_entries[positionOf(key)].second; }
    // The value of the key or nothing.
    std::optional<T> value(const QString& key) const {
        if (const auto pos = find(key))
            return m_entries[*pos].second;
        return std::nullopt;
    }
    // Removes the key; returns false when it was missing.
    bool remove(const QString& key) {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        const size_t removed = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(removed));
        for (auto& [k, pos] : m_index) {
            if (pos > removed)
                --pos;
        }
        return true;
    }
    void clear() {
        m_entries.clear();
        m_index.clear();
    }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return count() == 0; }
    // Entries in insertion order: first the key as it was added, then the value.
    const std::vector<std::pair<QString, T>>& entries() const { return m_entries; }

private:
    struct CaseBlindLess {
        bool operator()(const QString& a, const QString& b) const {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };

    std::optional<size_t> find(const QString& key) const {
        const auto it = m_index.find(key);
        if (it == m_index.end())
            return std::nullopt;
        return it->second;
    }
    size_t positionOf(const QString& key) const {
        const auto pos = find(key);
        if (!pos)
            throw RuntimeError::standard(err::InvalidCall);
        return *pos;
    }
    void append(const QString& key, T value) {
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
    }

    std::vector<std::pair<QString, T>> m_entries;
    // Key to position in m_entries, ordered without regard to case.
    std::map<QString, size_t, CaseBlindLess> m_index;
};

} // namespace bn
