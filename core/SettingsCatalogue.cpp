/*
 * Carries catalogue entries to their stores and turns setting texts into values. A UserKey goes
 * through the per-user settings store and an IniKey through the INI functions, so callers use the
 * same read and write for both. Reading yields text; the caller then picks the rule that suits the
 * setting. The cfg functions build entries whose section or key depends on a printer, name or
 * number.
 */
#include "core/SettingsCatalogue.h"

#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/SettingsStore.h"
#include "base/VbFormat.h"

#include <array>

namespace bn {

// Worked out at each call from the current program folder; with the flag set, k.def is ignored.
QString defaultOf(const UserKey& k) {
    return k.defaultIsProgramFolder ? cartellaProgramma() + QLatin1Char('/') : k.def;
}

QString read(const UserKey& k) {
    return GetSetting(k.app, k.section, k.key, defaultOf(k));
}

bool write(const UserKey& k, const QString& value) {
    return SaveSetting(k.app, k.section, k.key, value);
}

QString read(const IniKey& k) {
    return LeggiIni(k.key, k.def, k.section);
}

void write(const IniKey& k, const QString& value) {
    ScriviIni(k.key, value, k.section);
}

double numericValue(const QString& text) {
    return Val(text);
}

bool ruleNonzero(const QString& text) {
    return numericValue(text) != 0;
}

// Compares the text itself, so "1.0" or " 1" fails here though ruleValue1 accepts both.
bool ruleText1(const QString& text) {
    return text == QStringLiteral("1");
}

bool ruleValue1(const QString& text) {
    return numericValue(text) == 1;
}

// Halves go to the even neighbour: "2.5" gives 2 and "3.5" gives 4.
int32_t ruleWhole(const QString& text) {
    return CLng(numericValue(text));
}

Currency ruleAmount(const QString& text) {
    return Currency::fromDouble(numericValue(text));
}

QDateTime ruleDateTime(const QString& text) {
    return CDate(text);
}

namespace cfg {
namespace {

// The printer name becomes part of the section: LABELS is kept under ESP-LABELS.
UserKey espKey(const QString& printer, const char* key, const char* def) {
    return {kAppBanconova, QStringLiteral("ESP-") + printer, QString::fromUtf8(key), QString::fromUtf8(def)};
}

} // namespace

namespace ESP {
UserKey port(const QString& printer) {
    return espKey(printer, "port", "0");
}
UserKey Speed(const QString& printer) {
    return espKey(printer, "Speed", "9600");
}
UserKey Parity(const QString& printer) {
    return espKey(printer, "Parity", "n");
}
UserKey Bit(const QString& printer) {
    return espKey(printer, "Bit", "8");
}
UserKey Stop(const QString& printer) {
    return espKey(printer, "Stop", "1");
}
UserKey Delay_Printing(const QString& printer) {
    return espKey(printer, "Delay", "40");
}
// Same stored key as Delay_Printing; the two differ only while nothing is saved.
UserKey Delay_Setup(const QString& printer) {
    return espKey(printer, "Delay", "0");
}
} // namespace ESP

namespace DEMO {
// The counter whose default is "1" is caught here in whatever case it is written, so a lookup by
// name and the constant agree.
UserKey key(const QString& name) {
    if (QString::compare(name, QStringLiteral("NUMEROCHIUSURA"), Qt::CaseInsensitive) == 0)
        return NUMEROCHIUSURA;
    return {kAppBanconova, QStringLiteral("DEMO"), name, QStringLiteral("0")};
}
UserKey TOTALE(int n) {
    return key(QStringLiteral("TOTALE%1").arg(n));
}
UserKey REPARTO(int n) {
    return key(QStringLiteral("REPARTO%1").arg(n));
}
} // namespace DEMO

namespace CONFIG {
IniKey SCONTRINOREGALOTX(int n) {
    static const std::array<const char*, 5> lines = {
        ">   I L   T U O    R E G A L O   <", "SE VUOI SOSTITUIRE IL TUO REGALO",
        "CON PRODOTTI DI VALORE EQUIVALENTE", "VIENI DA NOI CON QUESTO SCONTRINO ", " ENTRO 15 GIORNI."};
    // Only the default text is clamped, the key keeps n: 7 gives the fifth line under
    // SCONTRINOREGALOTX7.
    const int i = n < 1 ? 0 : (n > 5 ? 4 : n - 1);
    return {QStringLiteral("CONFIG"), QStringLiteral("SCONTRINOREGALOTX%1").arg(n),
            QString::fromUtf8(lines[static_cast<size_t>(i)])};
}
IniKey SCONTRINOREGALOTX_Probe(int n) {
    return {QStringLiteral("CONFIG"), QStringLiteral("SCONTRINOREGALOTX%1").arg(n), QStringLiteral("A")};
}
} // namespace CONFIG

namespace MONOPOLI {
IniKey REP(int n) {
    return {QStringLiteral("MONOPOLI"), QStringLiteral("REP%1").arg(n), QStringLiteral("0")};
}
} // namespace MONOPOLI

} // namespace cfg
} // namespace bn
