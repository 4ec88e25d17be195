#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace bn {

// One named text parameter.
class ConfigParam {
public:
    QString Key;

    const QString& Value() const { return m_value; }
    void setValue(const QString& value) { m_value = value; }

private:
    QString m_value;
};

// An ordered collection of named text parameters (the program-wide one is
// gConfigParams), each optionally filed under a key that compares without
// regard to case. Asking Item for a name that is not there adds it with an
// empty value, so an absent switch reads as empty.
class ConfigParams {
public:
    ConfigParams();
    ~ConfigParams();
    ConfigParams(const ConfigParams&) = delete;
    ConfigParams& operator=(const ConfigParams&) = delete;

    // Adds a parameter, filed under sKey when it is not empty; a key that is
    // already there raises run-time error 457.
    ConfigParam& Add(const QString& Key, const QString& Value, const QString& sKey);
    // By key (text) or 1-based position (number). A missing position, or a
    // missing key that reads as a number, gives nullptr; any other missing
    // key is added with an empty value. Never raises.
    ConfigParam* Item(const QVariant& vntIndexKey);
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // By key or position; a missing one raises run-time error 5 (key) or 9
    // (position).
    void Remove(const QVariant& vntIndexKey);

    // The parameters in order, for a for-each walk.
    class const_iterator {
    public:
        explicit const_iterator(std::vector<std::unique_ptr<ConfigParam>>::const_iterator it) : m_it(it) {}
        const ConfigParam& operator*() const { return **m_it; }
        const ConfigParam* operator->() const { return m_it->get(); }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_it == o.m_it; }

    private:
        std::vector<std::unique_ptr<ConfigParam>>::const_iterator m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

private:
    struct CaseBlindLess {
        bool operator()(const QString& a, const QString& b) const {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        }
    };
    static bool isNumber(const QVariant& v);

    std::vector<std::unique_ptr<ConfigParam>> m_items;
    std::map<QString, ConfigParam*, CaseBlindLess> m_keys;
};

} // namespace bn
