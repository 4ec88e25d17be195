/*
 * Builds the items that a report section holds and hands them to its lists. The Add methods create
 * an item, fill it, put it in the list under an optional key and return it, so the caller shares
 * it with the list. They differ in strictness: Fields::Add passes over numbers that do not fit and
 * repeated keys, while TextFields::Add raises an error for a bad number. A section creates its
 * lists when they are first asked for.
 */
#include "components/vistora/ReportModel.h"

#include "base/VbFormat.h"

#include <limits>

namespace bn::vistora {
namespace {

bool fits16(int32_t value) {
    return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
}

// An enumeration argument narrowed to its 16-bit property; error 6 beyond.
int16_t narrow(int32_t value) {
    if (!fits16(value)) throw RuntimeError::standard(err::Overflow);
    return static_cast<int16_t>(value);
}

// Text is read with a decimal point whatever the locale, so "12.5" is accepted and "12,5" raises
// the type mismatch, as does a null value.
int16_t wholeMillimetres(const QVariant& value) {
    bool ok = false;
    const double number = value.typeId() == QMetaType::QString ? value.toString().toDouble(&ok) : value.toDouble(&ok);
    if (!ok) throw RuntimeError::standard(err::TypeMismatch);
    return CInt(number);
}

template <typename T> const std::shared_ptr<T>& made(std::shared_ptr<T>& member) {
    if (!member) member = std::make_shared<T>();
    return member;
}

} // namespace

std::shared_ptr<Field> Fields::Add(float X, float Y, float EndX, float EndY, const QString& Name,
                                   const QVariant& Value, int32_t Alignment, int32_t Style, const QString& Font,
                                   int16_t Size, int32_t Color, const QString& SubTotalName, int32_t SubTotalType,
                                   const QString& sKey) {
    auto f = std::make_shared<Field>();
    f->X = X;
    f->Y = Y;
    f->EndX = EndX;
    f->EndY = EndY;
    f->Name = Name;
    f->Value = Value;
    // Each value that does not fit stays at zero; the others are still set.
    if (fits16(Alignment)) f->Alignment = static_cast<int16_t>(Alignment);
    if (fits16(Style)) f->Style = static_cast<int16_t>(Style);
    f->Font = Font;
    f->Size = Size;
    f->Color = Color;
    f->SubTotalName = SubTotalName;
    if (fits16(SubTotalType)) f->SubTotalType = static_cast<int16_t>(SubTotalType);
    // A field with a repeated key is still returned but is not in the list, so changing it has no
    // effect on the page. CopyBodyFields uses field names as keys and so meets this rule.
    if (sKey.isEmpty())
        append(QString(), f);
    else if (!containsKey(sKey))
        append(sKey, f);
    return f;
}

std::shared_ptr<Text> TextFields::Add(int16_t X, const QVariant& Y, const QVariant& Value, int32_t Alignment,
                                      int32_t Style, const QString& Font, int16_t Size, int32_t Color,
                                      const QString& sKey) {
    auto t = std::make_shared<Text>();
    t->X = X;
    // The conversions that can fail come before the append, so an error leaves the list as it was.
    t->Y = wholeMillimetres(Y);
    t->Value = Value;
    t->Alignment = narrow(Alignment);
    t->Style = narrow(Style);
    t->Font = Font;
    t->Size = Size;
    t->Color = Color;
    appendChecked(sKey, t);
    return t;
}

// X1 and Y1 are the opposite corner, not a width and height: sRect subtracts X and Y from them.
std::shared_ptr<Line> Lines::Add(int16_t X, int16_t Y, int16_t X1, int16_t Y1, int16_t Width, int16_t Style,
                                 int32_t Color, const QString& sKey) {
    auto l = std::make_shared<Line>();
    l->X = X;
    l->Y = Y;
    l->X1 = X1;
    l->Y1 = Y1;
    l->Width = Width;
    l->Style = Style;
    l->Color = Color;
    appendChecked(sKey, l);
    return l;
}

// Height comes before Width here, the reverse of sImage. Picture may be null; sImage then draws
// nothing.
std::shared_ptr<Image> Images::Add(int16_t X, int16_t Y, const QString& Name, int16_t Alignment,
                                   std::shared_ptr<QImage> Picture, float Height, float Width,
                                   const QString& sKey) {
    auto i = std::make_shared<Image>();
    i->X = X;
    i->Y = Y;
    i->Name = Name;
    i->Alignment = Alignment;
    i->Picture = std::move(Picture);
    i->Height = Height;
    i->Width = Width;
    appendChecked(sKey, i);
    return i;
}

// The running Value is not an argument: layOut sets it to zero at the start of a run and
// PrintBodyLine adds to it.
std::shared_ptr<SubTotal> SubTotals::Add(const QString& Name, const QString& sKey) {
    auto s = std::make_shared<SubTotal>();
    s->Name = Name;
    appendChecked(sKey, s);
    return s;
}

const std::shared_ptr<Fields>& Section::Fields() { return made(m_fields); }
const std::shared_ptr<Lines>& Section::Lines() { return made(m_lines); }
const std::shared_ptr<TextFields>& Section::TextFields() { return made(m_texts); }
const std::shared_ptr<Images>& Section::Images() { return made(m_images); }
const std::shared_ptr<SubTotals>& Body::SubTotals() { return made(m_subTotals); }

// An empty string is not null. PrintBodyLine depends on the difference to tell a blank line from
// the end of the data.
bool isNull(const QVariant& value) { return !value.isValid(); }

} // namespace bn::vistora
