/*
 * Signs and filters cash rows by their kind letter, both for values in memory and as SQL text, so
 * the two forms must change together.
 */
#include "core/services/MovimentiCassa.h"

#include "core/SettingsCatalogue.h"

namespace bn {

int segnoMovimentoCassa(const QString& tipo) {
    // Any kind not listed, an empty one included, gives 1.
    return tipo == QLatin1String("A") || tipo == QLatin1String("P") || tipo == QLatin1String("B") ? -1 : 1;
}

bool movimentoDiIncasso(const QString& tipo) {
    return tipo == QLatin1String("V") || tipo == QLatin1String("N") || tipo == QLatin1String("B");
}

QString condizioneIncassoSql(bool server) {
    return server ? QStringLiteral("CA_TIPO::text IN ('V','v','N','n','B','b')")
                  : QStringLiteral("CA_TIPO IN ('V','N','B')");
}

QString importoIncassoSql(bool server) {
    // A refund of 20 adds -20; a credit note stored as -5 needs no branch and adds -5.
    return server ? QStringLiteral("CASE WHEN CA_TIPO::text IN ('B','b') THEN -CA_IMPORTO ELSE CA_IMPORTO END")
                  : QStringLiteral("CASE WHEN CA_TIPO='B' THEN -CA_IMPORTO ELSE CA_IMPORTO END");
}

int64_t tipoPagamentoBuoniIncassi() {
    return static_cast<int64_t>(numericValue(read(cfg::Config::TOTALEBUONI)));
}

} // namespace bn
