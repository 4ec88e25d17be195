#include "base/Currency.h"

#include "base/DecimalNumber.h"
#include "base/RuntimeError.h"

#include <cmath>

namespace bn {
namespace {

constexpr int Decimals = 4;
constexpr int64_t TicksPerUnit = 10000;
using Rounding = DecimalNumber::Rounding;

[[noreturn]] void overflow() { throw RuntimeError::standard(err::Overflow); }

Currency fromDecimal(const DecimalNumber& d) {
    const auto ticks = d.toScaledInteger(Decimals, Rounding::HalfEven);
    if (!ticks)
        overflow();
    return Currency::fromTicks(*ticks);
}

unsigned __int128 magnitude(int64_t v) {
    return v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
}

} // namespace

Currency Currency::fromDouble(double value) {
    // Most amounts are a double of at most four decimals: when the whole
    // number of ten-thousandths nearest to it gives the very same double,
    // that number is what its shortest text reads as (below 1e11 two such
    // numbers are never as near as two neighbouring doubles).
    if (std::abs(value) < 1e11) {
        const double ticks = std::nearbyint(value * 10000.0);
        if (ticks / 10000.0 == value)
            return fromTicks(static_cast<int64_t>(ticks));
    }
    if (!std::isfinite(value))
        overflow();
    return fromDecimal(DecimalNumber::shortest(value));
}

Currency Currency::fromInt(int64_t units) {
    int64_t ticks = 0;
    if (__builtin_mul_overflow(units, TicksPerUnit, &ticks))
        overflow();
    return fromTicks(ticks);
}

Currency Currency::fromDecimalText(const QString& text) {
    const auto d = DecimalNumber::parse(text.trimmed().toStdString());
    if (!d)
        throw RuntimeError::standard(err::TypeMismatch);
    return fromDecimal(*d);
}

Currency Currency::fromVariant(const QVariant& value) {
    if (value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return fromDouble(value.toDouble());
    case QMetaType::Bool: return fromInt(value.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return fromInt(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(INT64_MAX))
            overflow();
        return fromInt(static_cast<int64_t>(u));
    }
    default: break;
    }
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>();
    return fromDecimalText(value.toString());
}

QString Currency::toDecimalText() const {
    // Whole units, then the ten-thousandths without their trailing zeros,
    // in plain integer arithmetic: every amount a save sends goes through here.
    if (m_ticks == 0)
        return QStringLiteral("0");
    const uint64_t a = m_ticks < 0 ? 0 - static_cast<uint64_t>(m_ticks) : static_cast<uint64_t>(m_ticks);
    QString text = QString::number(static_cast<qulonglong>(a / 10000));
    if (m_ticks < 0)
        text.prepend(QLatin1Char('-'));
    uint64_t fraction = a % 10000;
    if (fraction != 0) {
        char digits[5] = {'.', '0', '0', '0', '0'};
        for (int i = 4; i >= 1; --i, fraction /= 10)
            digits[i] = static_cast<char>('0' + fraction % 10);
        int n = 5;
        while (digits[n - 1] == '0')
            --n;
        text += QLatin1StringView(digits, n);
    }
    return text;
}

Currency Currency::operator-() const {
    if (m_ticks == INT64_MIN)
        overflow();
    return fromTicks(-m_ticks);
}

Currency Currency::operator+(Currency o) const {
    int64_t sum = 0;
    if (__builtin_add_overflow(m_ticks, o.m_ticks, &sum))
        overflow();
    return fromTicks(sum);
}

Currency Currency::operator-(Currency o) const {
    int64_t diff = 0;
    if (__builtin_sub_overflow(m_ticks, o.m_ticks, &diff))
        overflow();
    return fromTicks(diff);
}

Currency Currency::operator*(Currency o) const {
    // Ticks times ticks carries eight decimals; the 128-bit product is exact.
    const bool neg = (m_ticks < 0) != (o.m_ticks < 0);
    return fromDecimal(DecimalNumber::scaled(neg, magnitude(m_ticks) * magnitude(o.m_ticks), -2 * Decimals));
}

Currency Currency::operator*(double factor) const {
    if (!std::isfinite(factor))
        overflow();
    // The factor is taken at its decimal value (0.15, not the binary
    // 0.1499999...), so a rate typed by a person multiplies as written.
    const DecimalNumber f = DecimalNumber::shortest(factor);
    if (f.isZero() || m_ticks == 0)
        return {};
    unsigned __int128 fm = 0;
    for (char c : f.digits)
        fm = fm * 10 + static_cast<unsigned>(c - '0');
    const int exponent = f.point - static_cast<int>(f.digits.size()) - Decimals;
    const bool neg = (m_ticks < 0) != f.negative;
    return fromDecimal(DecimalNumber::scaled(neg, magnitude(m_ticks) * fm, exponent));
}

double Currency::operator/(Currency o) const {
    if (o.m_ticks == 0)
        throw RuntimeError::standard(err::DivisionByZero);
    return static_cast<double>(m_ticks) / static_cast<double>(o.m_ticks);
}

} // namespace bn
