/*
 * Keeps parameters in order of insertion, reached by key or by position from 1. m_items owns them,
 * while m_keys holds plain pointers to the same objects, so a parameter must leave both. A lookup
 * can change the collection: Item adds an empty parameter for an unknown key that is not numeric.
 */
#include "core/ConfigParams.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"

#include <algorithm>
#include <cmath>

namespace bn {

ConfigParams::ConfigParams() = default;
ConfigParams::~ConfigParams() = default;

ConfigParam& ConfigParams::Add(const QString& Key, const QString& Value, const QString& sKey) {
    // Tested before anything is stored, so a duplicate leaves the collection as it was. An empty
    // sKey is not registered, and its parameter is reached by position only.
    if (!sKey.isEmpty() && m_keys.count(sKey)) throw RuntimeError::standard(err::DuplicateKey);
    auto p = std::make_unique<ConfigParam>();
    p->Key = Key;
    p->setValue(Value);
    ConfigParam& ref = *p;
    m_items.push_back(std::move(p));
    if (!sKey.isEmpty()) m_keys.emplace(sKey, &ref);
    return ref;
}

bool ConfigParams::isNumber(const QVariant& v) {
    const auto type = v.metaType().id();
    if (type == QMetaType::QString) return IsNumeric(v.toString());
    return v.canConvert<double>() && type != QMetaType::QByteArray;
}

ConfigParam* ConfigParams::Item(const QVariant& vntIndexKey) {
    if (vntIndexKey.metaType().id() == QMetaType::QString) {
        const QString key = vntIndexKey.toString();
        const auto it = m_keys.find(key);
        if (it != m_keys.end()) return it->second;
        // Numeric text is not taken as a position: "3" gives null unless it is a key.
        if (isNumber(vntIndexKey)) return nullptr;
        return &Add(key, QString(), key);
    }
    if (!isNumber(vntIndexKey)) return nullptr;
    // Halves round to the even number in the default mode: 2.5 gives 2, 3.5 gives 4.
    const double pos = std::nearbyint(vntIndexKey.toDouble());
    if (pos < 1 || pos > static_cast<double>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(pos) - 1].get();
}

void ConfigParams::Remove(const QVariant& vntIndexKey) {
    ConfigParam* target = nullptr;
    if (vntIndexKey.metaType().id() == QMetaType::QString) {
        const auto it = m_keys.find(vntIndexKey.toString());
        if (it == m_keys.end()) throw RuntimeError::standard(err::InvalidCall);
        target = it->second;
    } else {
        const double pos = std::nearbyint(vntIndexKey.toDouble());
        if (pos < 1 || pos > static_cast<double>(m_items.size()))
            throw RuntimeError::standard(err::SubscriptOutOfRange);
        target = m_items[static_cast<size_t>(pos) - 1].get();
    }
    // Keys go first, while the object still exists; afterwards they would point to freed memory.
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->second == target)
            it = m_keys.erase(it);
        else
            ++it;
    }
    m_items.erase(
        std::find_if(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == target; }));
}

} // namespace bn
