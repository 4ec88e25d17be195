#include "core/services/Iva.h"

#include "base/DecimalNumber.h"
#include "base/RuntimeError.h"
#include "db/DbAccess.h"

namespace bn {
namespace {

using Wide = __int128;

// Decimals of a rate that are kept exactly; a rate is written with far fewer.
constexpr int kDecimaliAliquota = 6;

QVariant colonnaIva(db::Connection& conn, const QString& colonna, int32_t codice) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT %1 FROM IVA WHERE IV_CODICE=?").arg(colonna), conn,
                           db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {codice}))
        return QVariant();
    if (rs.eof()) return QVariant();
    return rs.value(0);
}

[[noreturn]] void overflow() {
    throw RuntimeError::standard(err::Overflow);
}

// a / b rounded to the nearest whole number, exact halves to the even one
// (b > 0).
Wide dividiArrotondando(Wide a, Wide b) {
    Wide q = a / b;
    Wide r = a % b;
    if (r < 0) {
        r += b;
        --q;
    }
    const Wide doppio = 2 * r;
    if (doppio > b || (doppio == b && (q % 2 != 0))) ++q;
    return q;
}

Currency inValuta(Wide ticks) {
    if (ticks > INT64_MAX || ticks < INT64_MIN) overflow();
    return Currency::fromTicks(static_cast<int64_t>(ticks));
}

} // namespace

QString DescrizioneIva(db::Connection& conn, int32_t codice) {
    return colonnaIva(conn, QStringLiteral("IV_DESCRIZIONE"), codice).toString();
}

double AliquotaIva(db::Connection& conn, int32_t codice) {
    const QVariant v = colonnaIva(conn, QStringLiteral("IV_ALIQUOTA"), codice);
    return v.isNull() ? 0.0 : v.toDouble();
}

QString NaturaIva(db::Connection& conn, int32_t codice) {
    return colonnaIva(conn, QStringLiteral("IV_NATURA"), codice).toString();
}

Currency ScorporaIva(Currency lordo, double aliquota, bool altaPrecisione) {
    Currency passo = altaPrecisione ? Currency::fromTicks(1) : Currency::fromTicks(100);
    int16_t modo = 0;
    // F = 1 + P / 100 as the fraction fNum / fDen.
    const std::optional<int64_t> p = DecimalNumber::shortest(aliquota).toScaledInteger(
        kDecimaliAliquota, DecimalNumber::Rounding::HalfEven);
    if (!p) overflow();
    Wide fDen = 100;
    for (int i = 0; i < kDecimaliAliquota; ++i)
        fDen *= 10;
    const Wide fNum = fDen + *p;
    if (fNum == 0) throw RuntimeError::standard(err::DivisionByZero);
    // The sign goes on the numerator so the divisor stays positive.
    const Wide segno = fNum < 0 ? -1 : 1;

    Currency netto = inValuta(dividiArrotondando(Wide(lordo.ticks()) * fDen * segno, fNum * segno));
    netto = ArrotondaPasso(netto, modo, passo);
    Currency riprova = inValuta(dividiArrotondando(Wide(netto.ticks()) * fNum, fDen));
    riprova = ArrotondaPasso(riprova, modo, passo);
    if (lordo - riprova >= Currency()) return netto;
    return netto - passo;
}

} // namespace bn
