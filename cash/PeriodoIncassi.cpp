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

QString giorniPeriodoIncassi(const QDateTime& inizio, const QDateTime& fine, const QDateTime& oraChiusura,
                             const QString& al) {
    const QString primo = inizio.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (!fine.isValid() || fine <= inizio) return primo;
    // The day a start names ends at its day plus the closure value, as a
    // chosen start's period does: the last day is the first whose end
    // reaches the period's end.
    QDate ultimo = inizio.date();
    const int giorniChiusura = static_cast<int>(dateToSerial(oraChiusura)) + 2;
    if (ultimo.daysTo(fine.date()) > giorniChiusura) ultimo = fine.date().addDays(-giorniChiusura);
    while (piuChiusura(ultimo, oraChiusura) < fine) ultimo = ultimo.addDays(1);
    if (ultimo <= inizio.date()) return primo;
    return primo + QLatin1Char(' ') + al + QLatin1Char(' ') + ultimo.toString(QStringLiteral("dd/MM/yyyy"));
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
