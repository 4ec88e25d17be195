#pragma once

#include "base/RuntimeError.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace bn::vistora {

// The in-memory layout of one report: a head, a body of repeated lines, a
// tail and a last-page tail, each holding positioned fields, texts, lines and
// pictures. Positions are millimetres from the top-left corner of the module
// the report is placed in. A field's value is a QVariant whose invalid
// (default) state is the null value, distinct from an empty text.

enum bnvRepAlignment : int32_t { bnvRepLeft = 0, bnvrepright = 1, bnvrepcenter = 2 };
enum bnvFontStyle : int32_t {
    bnvNormal = 0,
    bnvBold = 1,
    bnvItalic = 2,
    bnvBoldItalic = 3,
    bnvUnderlined = 4,
    bnvBoldUnderlined = 5,
    bnvItalicUnderlined = 6,
    bnvBoldItalicUnderlined = 7,
    bnvBorder = 8,
    bnvBorderBold = 9
};
enum bnvTotalTypes : int32_t { bnvNone = 0, bnvSum = 1, bnvAverage = 2, bnvCount = 3 };

struct Field {
    float X = 0, Y = 0, EndX = 0, EndY = 0;
    QString Name;
    QVariant Value;
    int16_t Style = 0;
    int16_t Alignment = 0;
    int32_t Color = 0;
    QString Font;
    int16_t Size = 0;
    QString SubTotalName;
    int16_t SubTotalType = 0;
};

struct Text {
    int16_t X = 0, Y = 0;
    QVariant Value;
    int16_t Style = 0;
    int16_t Alignment = 0;
    int32_t Color = 0;
    QString Font;
    int16_t Size = 0;
};

struct Line {
    int16_t X = 0, Y = 0;
    int16_t Style = 0;
    int32_t Color = 0;
    int16_t Width = 0;
    int16_t X1 = 0, Y1 = 0;
};

struct Image {
    int16_t X = 0, Y = 0;
    QString Name;
    int16_t Alignment = 0;
    std::shared_ptr<QImage> Picture;
    float Height = 0, Width = 0;
};

struct SubTotal {
    QString Name;
    double Value = 0;
};

// Items in insertion order, each optionally under a key that is unique in the
// list and compared without regard to case. Positions are 1-based.
template <typename T> class ItemList {
public:
    struct Entry {
        QString key;
        std::shared_ptr<T> item;
    };

    int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }
    // The item under the key, or nothing.
    std::shared_ptr<T> find(const QString& key) const {
        const auto pos = indexOf(key);
        return pos < 0 ? nullptr : m_entries[static_cast<size_t>(pos)].item;
    }
    // The item at the 1-based position, or nothing.
    std::shared_ptr<T> at(int32_t position) const {
        if (position < 1 || position > Count()) return nullptr;
        return m_entries[static_cast<size_t>(position - 1)].item;
    }
    bool containsKey(const QString& key) const { return indexOf(key) >= 0; }
    void append(const QString& key, std::shared_ptr<T> item) { m_entries.push_back({key, std::move(item)}); }
    bool removeKey(const QString& key) {
        const auto pos = indexOf(key);
        if (pos < 0) return false;
        m_entries.erase(m_entries.begin() + pos);
        return true;
    }
    bool removeAt(int32_t position) {
        if (position < 1 || position > Count()) return false;
        m_entries.erase(m_entries.begin() + (position - 1));
        return true;
    }
    void Clear() { m_entries.clear(); }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::ptrdiff_t indexOf(const QString& key) const {
        if (key.isEmpty()) return -1;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!m_entries[i].key.isEmpty() && QString::compare(m_entries[i].key, key, Qt::CaseInsensitive) == 0)
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    std::vector<Entry> m_entries;
};

// A list that refuses what it cannot do: a repeated key (error 457), a key or
// position it lacks (error 5 and 9).
template <typename T> class StrictList : public ItemList<T> {
public:
    std::shared_ptr<T> Item(int32_t position) const {
        auto item = this->at(position);
        if (!item) throw RuntimeError::standard(err::SubscriptOutOfRange);
        return item;
    }
    std::shared_ptr<T> Item(const QString& key) const {
        auto item = this->find(key);
        if (!item) throw RuntimeError::standard(err::InvalidCall);
        return item;
    }
    void Remove(int32_t position) {
        if (!this->removeAt(position)) throw RuntimeError::standard(err::SubscriptOutOfRange);
    }
    void Remove(const QString& key) {
        if (!this->removeKey(key)) throw RuntimeError::standard(err::InvalidCall);
    }

protected:
    void appendChecked(const QString& key, std::shared_ptr<T> item) {
        if (!key.isEmpty() && this->containsKey(key)) throw RuntimeError::standard(err::DuplicateKey);
        this->append(key, std::move(item));
    }
};

// Fields never fail: a repeated key adds nothing (the field is still
// returned), a missing key or position gives nothing.
class Fields : public ItemList<Field> {
public:
    std::shared_ptr<Field> Add(float X, float Y, float EndX, float EndY, const QString& Name,
                               const QVariant& Value, int32_t Alignment, int32_t Style, const QString& Font,
                               int16_t Size, int32_t Color, const QString& SubTotalName = QString(),
                               int32_t SubTotalType = bnvNone, const QString& sKey = QString());
    std::shared_ptr<Field> Item(int32_t position) const { return at(position); }
    std::shared_ptr<Field> Item(const QString& key) const { return find(key); }
    void Remove(int32_t position) { removeAt(position); }
    void Remove(const QString& key) { removeKey(key); }
};

class TextFields : public StrictList<Text> {
public:
    // Y is rounded to a whole millimetre, halves to the even neighbour; a Y
    // that is no number (error 13) or too large (error 6) adds nothing.
    std::shared_ptr<Text> Add(int16_t X, const QVariant& Y, const QVariant& Value, int32_t Alignment,
                              int32_t Style, const QString& Font, int16_t Size, int32_t Color,
                              const QString& sKey = QString());
};

class Lines : public StrictList<Line> {
public:
    std::shared_ptr<Line> Add(int16_t X, int16_t Y, int16_t X1, int16_t Y1, int16_t Width, int16_t Style,
                              int32_t Color, const QString& sKey = QString());
};

class Images : public StrictList<Image> {
public:
    // Height comes before Width.
    std::shared_ptr<Image> Add(int16_t X, int16_t Y, const QString& Name, int16_t Alignment,
                               std::shared_ptr<QImage> Picture, float Height, float Width,
                               const QString& sKey = QString());
};

class SubTotals : public StrictList<SubTotal> {
public:
    std::shared_ptr<SubTotal> Add(const QString& Name, const QString& sKey = QString());
};

// A head or a tail.
class Section {
public:
    virtual ~Section() = default;
    // Collections are made on first use; a host may put others in their place.
    const std::shared_ptr<vistora::Fields>& Fields();
    void setFields(std::shared_ptr<vistora::Fields> fields) { m_fields = std::move(fields); }
    const std::shared_ptr<vistora::Lines>& Lines();
    const std::shared_ptr<vistora::TextFields>& TextFields();
    const std::shared_ptr<vistora::Images>& Images();
    void setImages(std::shared_ptr<vistora::Images> images) { m_images = std::move(images); }

private:
    std::shared_ptr<vistora::Fields> m_fields;
    std::shared_ptr<vistora::Lines> m_lines;
    std::shared_ptr<vistora::TextFields> m_texts;
    std::shared_ptr<vistora::Images> m_images;
};

using Head = Section;
using Tail = Section;

// The body adds the area its lines are printed in and the running totals.
class Body : public Section {
public:
    int16_t LinesStartY = 0;
    int16_t LinesEndY = 0;
    int16_t LineHeight = 0;
    const std::shared_ptr<vistora::SubTotals>& SubTotals();

private:
    std::shared_ptr<vistora::SubTotals> m_subTotals;
};

// The field's value as the drawing reads it: a text, or null.
bool isNull(const QVariant& value);

} // namespace bn::vistora
