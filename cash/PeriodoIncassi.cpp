#include "cash/PeriodoIncassi.h"

#include "base/DateSerial.h"
#include "base/RuntimeError.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"

namespace bn {

namespace {

QDateTime piuChiusura(const QDate& giorno, const QDateTime& oraChiusura) {
    return serialToDate(dateToSerialDay(giorno) + dateToSerial(oraChiusura));
}

} // namespace

QDateTime inizioPeriodoIncassi(const QDateTime& adesso, const QDateTime& oraChiusura) {
    QDateTime inizio = piuChiusura(adesso.date().addDays(-1), oraChiusura);
    // Before the closure hour the running business day began the day before:
    // a start after now would show an empty period that ends before it begins.
    if (const qint64 avanti = adesso.secsTo(inizio); avanti > 0) inizio = inizio.addDays(-((avanti + 86399) / 86400));
    return inizio;
}

QDateTime finePeriodoIncassi(const QDateTime& inizio, const QDateTime& oraChiusura) {
    return piuChiusura(inizio.date(), oraChiusura);
}

bool rileggiOraChiusura() {
    const QString cartella = cartellaProgramma();
    if (!fileEsiste(cartella, cfg::marker::orachiusura)) return false;
    QString riga;
    if (!leggiPrimaRiga(trovaFile(cartella, cfg::marker::orachiusura), riga)) return false;
    try {
        const QDateTime valore = ruleDateTime(riga.trimmed());
        if (!valore.isValid()) return false;
        gOraChiusura = valore;
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

} // namespace bn
