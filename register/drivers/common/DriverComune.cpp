/*
 * Gives the printer drivers their shared ground: typed reads of one settings section, the payment
 * code list, default Query answers and guarded log calls. The constructor fixes the section, the
 * Query shape and the cash order, and later calls read them without changing them. The typed
 * readers all go through ini, so they look in the same section. The debug switch and the log are
 * program-wide, not kept per driver.
 */
#include "register/drivers/common/DriverComune.h"

#include "base/VbFormat.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"

namespace bn {

DriverComune::DriverComune(int16_t modello, FormaQuery forma, OrdineTotali ordine)
    : m_sezione(QString::number(modello)), m_forma(forma), m_ordine(ordine) {}

DriverComune::~DriverComune() = default;

QStringList DriverComune::codiciTotali(OrdineTotali ordine) {
    // Both lists are built once and handed out as shared copies. They differ solely in whether "C"
    // or "N" comes fourth.
    static const QStringList contantiPrima = {
        QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("R"),  QStringLiteral("C"),
        QStringLiteral("N"),  QStringLiteral("CM"), QStringLiteral("CS"), QStringLiteral("CF"),
        QStringLiteral("SN"), QStringLiteral("TR"), QStringLiteral("1"),  QStringLiteral("2"),
        QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
        QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9")};
    if (ordine == OrdineTotali::ContantiPrima) return contantiPrima;
    static const QStringList codici = {
        QStringLiteral("A"),  QStringLiteral("B"),  QStringLiteral("R"),  QStringLiteral("N"),
        QStringLiteral("C"),  QStringLiteral("CM"), QStringLiteral("CS"), QStringLiteral("CF"),
        QStringLiteral("SN"), QStringLiteral("TR"), QStringLiteral("1"),  QStringLiteral("2"),
        QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
        QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9")};
    return codici;
}

QVariant DriverComune::GetOrdineTotali() {
    QVariantList out;
    // The position in the list carries the order, so the codes are copied one by one without
    // sorting.
    for (const QString& c : codiciTotali(m_ordine))
        out << c;
    return out;
}

QString DriverComune::Query(QString& Comando) {
    if (Comando == QLatin1String("MAT")) {
        // An empty serial number falls through to the error answer, so the caller is not handed an
        // empty string.
        if (m_forma == FormaQuery::ConMatricola) {
            const QString m = GetSerialNo();
            if (!m.isEmpty()) return m;
        }
        return QStringLiteral("MAT: ERR ERR NOT_SUPPORTED");
    }
    if (Comando == QLatin1String("LASTSCO"))
        return QStringLiteral("NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED");
    return Comando + QStringLiteral(": ERR NOT_SUPPORTED");
}

QString DriverComune::ini(const char* key, const char* def) const {
    return IniRegCassa(QString::fromLatin1(key), QString::fromLatin1(def), m_sezione);
}

int32_t DriverComune::iniNumero(const char* key, const char* def) const {
    try {
        return numeroIni(ini(key, def));
    } catch (const std::exception&) {
        // The default is parsed outside the try: a default that cannot be read still throws to the
        // caller, while a bad setting does not.
        return numeroIni(QString::fromLatin1(def));
    }
}

double DriverComune::iniValore(const char* key, const char* def) const {
    return Val(ini(key, def));
}

int16_t DriverComune::iniIntero(const char* key, const char* def) const {
    return CInt(iniValore(key, def));
}

void DriverComune::leggiDebug() const {
    gDebugRegCassa = ini("DEBUG", "0") == QLatin1String("1");
}

void DriverComune::log(const QString& riga) {
    // Without a log the line is dropped silently, so drivers can call this at any time.
    if (gLog) ScriviLog(riga, *gLog);
}

void DriverComune::dump(const QByteArray& dati, bool ricevuti) {
    if (gLog) DumpCaratteri(dati, *gLog, ricevuti);
}

} // namespace bn
