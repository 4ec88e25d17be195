/*
 * Keeps the field descriptions in one map of shared pointers and answers from it by position or by
 * key. Callers get references or plain pointers to the stored objects, not copies, so a change
 * made through one is seen by all who read that field, and a kept pointer is good only while
 * something still owns the field.
 */
#include "components/tabulix/ScreenField.h"

#include "base/RuntimeError.h"

namespace bn::tabulix {

ScreenField& ScreenFields::Item(int position) const {
    if (position < 1 || position > Count())
        throw RuntimeError::standard(err::SubscriptOutOfRange);
    return *m_fields.entries()[static_cast<size_t>(position - 1)].second;
}

ScreenField& ScreenFields::Item(const QString& key) const { return *m_fields.item(key); }

ScreenField* ScreenFields::find(const QString& key) const {
    const auto v = m_fields.value(key);
    return v ? v->get() : nullptr;
}

void ScreenFields::Remove(int position) {
    if (position < 1 || position > Count())
        throw RuntimeError::standard(err::SubscriptOutOfRange);
    // The map removes by key, so the position is first turned into the key found there; position 1
    // is entries()[0].
    m_fields.remove(m_fields.entries()[static_cast<size_t>(position - 1)].first);
}

void ScreenFields::Remove(const QString& key) {
    if (!m_fields.remove(key))
        throw RuntimeError::standard(err::InvalidCall);
}

ScreenField& ScreenFields::Add(const QString& key, const QString& description, bool visible, bool sameRow,
                               const QVariant& minVal, const QVariant& maxVal, const QVariant& defaultVal,
                               int32_t fieldType, int32_t fieldSize) {
    auto f = std::make_shared<ScreenField>();
    f->Key = key;
    f->Description = description;
    f->Visible = visible;
    f->SameRow = sameRow;
    f->MinVal = minVal;
    f->MaxVal = maxVal;
    f->DefaultVal = defaultVal;
    f->FieldType = fieldType;
    f->FieldSize = fieldSize;
    // Taken before the move, because f is empty afterwards. Only the pointer moves, not the field,
    // so the reference still holds once the map owns it.
    ScreenField& ref = *f;
    m_fields.add(key, std::move(f));
    return ref;
}

std::vector<ScreenField*> ScreenFields::items() const {
    std::vector<ScreenField*> out;
    out.reserve(m_fields.entries().size());
    for (const auto& e : m_fields.entries())
        out.push_back(e.second.get());
    return out;
}

} // namespace bn::tabulix
