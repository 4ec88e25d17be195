#pragma once

#include "base/CiMap.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace bn::tabulix {

// How a field's value is picked from a lookup table.
enum SConnectType : int32_t { ctNone = 0, ctList = 1, ctCombo = 2 };

// Kinds of field (FieldType): the library's own codes, not database types.
namespace tipocampo {
inline constexpr int32_t Numero = 1, Testo = 2, SiNo = 3, Combo = 4, Valuta = 6, Data = 7;
}

// One column of the edited table as the editor windows show and check it.
// Every member is a plain stored value; the windows and the host read and
// write them directly.
struct ScreenField {
    QString Key;
    QString Description;
    bool Visible = true;
    bool SameRow = false;
    QVariant MinVal;
    QVariant MaxVal;
    QVariant DefaultVal;
    int32_t FieldType = tipocampo::Testo;
    int32_t FieldSize = 0;
    QString ScreenName;
    int16_t ScreenIndex = 0;
    SConnectType ConnectType = ctNone;
    QString ConnectTable;
    QString ConnectKeyFieldName;
    QString ConnectDescriptionFieldName;
    bool ShowSeparatedDescription = false;
    bool Enabled = true;
    bool Nullable = false;
    QString ConnectTableFilter;
    int16_t DescriptionFieldIndex = 0;
    bool CannotBeEmpty = true;
    QVariant Value;
};

// The ordered field descriptions of the edited table, keyed by column name
// without regard to case (PostgreSQL reports names in lower case, hosts
// write them in upper case). Positions count from 1.
class ScreenFields {
public:
    using Ptr = std::shared_ptr<ScreenField>;

    // Item by position (from 1): error 9 outside 1..Count.
    ScreenField& Item(int position) const;
    // Item by key: error 5 when no entry has it.
    ScreenField& Item(const QString& key) const;
    ScreenField& operator()(int position) const { return Item(position); }
    ScreenField& operator()(const QString& key) const { return Item(key); }
    int32_t Count() const { return m_fields.count(); }
    void Remove(int position);
    void Remove(const QString& key);
    bool contains(const QString& key) const { return m_fields.contains(key); }
    // The field of a column, or nullptr.
    ScreenField* find(const QString& key) const;

    // Appends a field with the library's defaults; error 457 for a key that
    // is there already.
    ScreenField& Add(const QString& key, const QString& description, bool visible, bool sameRow,
                     const QVariant& minVal, const QVariant& maxVal, const QVariant& defaultVal,
                     int32_t fieldType, int32_t fieldSize);

    // The fields in order, for range-for.
    std::vector<ScreenField*> items() const;

private:
    CiMap<Ptr> m_fields;
};

} // namespace bn::tabulix
