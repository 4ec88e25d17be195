/*
 * Turns a value from the source into the program's own code. The preset's list is asked first; an
 * unknown value goes to the user, whose answer joins the list and the preset's section of the ini
 * file. Giving up changes neither.
 */
#include "import/arrivals/AssociazioniArrivi.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"

namespace bn {

namespace {

// A written value stays on its line.
QString suUnaRiga(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Val takes the leading number, so "12 kg" gives 12 and plain text 0. A number too large for CLng
// raises, and gives 0 as well.
int32_t intero(const QString& testo) {
    try {
        return CLng(Val(testo));
    } catch (const RuntimeError&) {
        return 0;
    }
}

} // namespace

QString testoAssociazione(const QVariant& valore) {
    return NzStr(valore, QString());
}

QVariant codiceAssociazione(TipoAssociazione tipo, const QString& valore) {
    if (tipo == TipoAssociazione::CatMer1 || tipo == TipoAssociazione::CatMer2)
        return valore.isEmpty() ? QVariant() : QVariant(valore);
    return intero(valore);
}

Abbinamento AbbinaArrivi::abbina(TipoAssociazione tipo, const QString& articolo, const QVariant& valore) {
    const QString chiave = testoAssociazione(valore);
    CatMerAssociations& lista = m_preset.associazioni(tipo);
    if (const CatMerAssociation* a = lista.find(chiave)) return {false, codiceAssociazione(tipo, a->Value)};
    if (primaDiChiedere) primaDiChiedere();
    const std::optional<QString> risposta = m_chiedi(tipo, articolo, chiave);
    if (!risposta) return {true, {}};
    const QString codice = risposta->trimmed();
    lista.Add(chiave, codice);
    int& numero = m_preset.letti[static_cast<size_t>(tipo)];
    // The new entry needs an unused number. Count() already includes it, hence the - 1: with letti
    // at 5 and Count() at 4, max(5, 3) + 1 gives 6.
    numero = std::max(numero, lista.Count() - 1) + 1;
    writeProfileString(m_preset.sezione, prefissoAssociazione(tipo) + QString::number(numero),
                       suUnaRiga(chiave) + QLatin1Char(',') + suUnaRiga(codice), m_fileIni);
    return {false, codiceAssociazione(tipo, codice)};
}

} // namespace bn
