/*
 * Builds the texts that go into Sweda command lines and turns the bytes that come back into
 * outcome codes. The functions keep no state of their own. What carries over between calls is the
 * caller's receive buffer, which leggiRisposta shortens line by line while leaving an unfinished
 * line in place.
 */
#include "register/drivers/sweda/SwedaProtocol.h"

#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <QLocale>

namespace bn::sweda {

QString formattaImporto(Currency importo) {
    const Currency c = ArrotondaDecimali(importo, 2);
    const int64_t centesimi = c.ticks() / 100;
    // The sign is set aside because a / 100 would lose it on small amounts: -0.05 is -5 cents,
    // which gives "0" and "05", then "-005".
    const int64_t a = centesimi < 0 ? -centesimi : centesimi;
    const QString t = QString::number(a / 100) + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return centesimi < 0 ? QStringLiteral("-") + t : t;
}

QString testoNumero(float valore) {
    QString t = QLocale::c().toString(static_cast<double>(valore), 'g', 7);
    t.remove(QLatin1Char(' '));
    if (t.startsWith(QLatin1Char('.'))) t.prepend(QLatin1Char('0'));
    return t;
}

QString tastoPagamento(const QString& tipo, int16_t numero) {
    if (tipo == QLatin1String("C")) return QStringLiteral("T1");
    if (tipo == QLatin1String("A")) return QStringLiteral("T2");
    if (tipo == QLatin1String("R")) return QStringLiteral("T3");
    if (tipo == QLatin1String("B")) return QStringLiteral("T4");
    if (tipo == QLatin1String("N")) return QStringLiteral("T8");
    if (numero >= 1 && numero <= 8) return QStringLiteral("T") + QString::number(numero);
    return QStringLiteral("T8");
}

Lettura leggiRisposta(QByteArray& ricevuto, const QByteArray& prefissoErrore, bool codiceUnCarattere) {
    for (;;) {
        const qsizetype fine = ricevuto.indexOf(CR);
        // No complete line yet: the bytes stay for the next call, and the result equals that of an
        // answer ended by EOT.
        if (fine < 0) return {};
        const QByteArray riga = ricevuto.left(fine);
        ricevuto.remove(0, fine + 1);
        if (riga.startsWith(EOT)) {
            ricevuto.clear();
            return {};
        }
        // An attention or error line ends the call at once, so lines behind it remain in the
        // buffer for the next one.
        if (riga.startsWith('A'))
            return {riga.mid(1).toUpper() == "EDATA" ? kRichiestaData : kAttenzione, false};
        if (riga.startsWith(prefissoErrore)) {
            QByteArray codice = riga.mid(prefissoErrore.size());
            if (codiceUnCarattere) codice = codice.left(1);
            codice = codice.toUpper();
            const int32_t esito = codice == "6"   ? kErrore6
                                  : codice == "3" ? kRipetiPagamento
                                  : codice == "2" ? kErrore2
                                                  : kErrore;
            return {esito, true};
        }
    }
}

QString testoComando(const QString& testo, int16_t livello, bool maiuscolo) {
    return driver::testoSicuro(testo, livello, {}, maiuscolo);
}

} // namespace bn::sweda
