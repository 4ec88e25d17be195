/*
 * Builds the byte strings sent to the COMPASS printer and judges its answers, without touching the
 * port itself. comandoRiga and comandoChiusura assemble a command text from numbers and cleaned
 * descriptions; frame then wraps the finished text with its check. Payments are summed in
 * Pagamenti as they come and leave together in the closing command.
 */
#include "register/drivers/compass/CompassProtocol.h"

#include "base/Cp1252.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::compass {

QByteArray frame(const QByteArray& testo) {
    // For "*q" the check runs FF xor 2A = D5, then D5 xor 71 = A4, so "A4" follows the text; a
    // value below 16 gets a leading zero.
    unsigned char x = 255;
    for (const char c : testo)
        x ^= static_cast<unsigned char>(c);
    return QByteArray(1, kEsc) + 'P' + testo + QByteArray::number(x, 16).rightJustified(2, '0').toUpper() +
           kEsc + '\\';
}

bool fineRisposta(const QByteArray& pezzo, int modo) {
    if (modo == PrimoByte) return true;
    return pezzo.endsWith('\\');
}

int esitoRisposta(const QByteArray& risposta, const QByteArray& comando) {
    if (!risposta.startsWith(QByteArray(1, kEsc) + "P#Z")) return 10;
    if (risposta.mid(4, 2) != comando.left(2)) return 10;
    // An answer cut short before position 6 yields an empty status and counts as 1.
    return risposta.mid(6, 1) == "0" ? 0 : 1;
}

QByteArray centesimi(Currency valore) {
    const Currency v = ArrotondaDecimali(valore, 2);
    return QByteArray::number(std::llround(v.toDouble() * 100.0));
}

QByteArray intero(float valore) {
    return QByteArray::number(std::lround(valore));
}

QString senzaSegni(const QString& testo) {
    return driver::senzaDelimitatori(testo, u"\u00fe");
}

QByteArray descrizione(const QString& testo, int lunghezza) {
    // Conversion comes before the cut, so the length counts bytes; a text that already fills it
    // loses the LF.
    return (toCp1252(senzaSegni(testo)) + kLf).left(lunghezza);
}

QByteArray comandoRiga(float qta, Currency prezzo, int16_t reparto, const QString& descr,
                       Currency scontoValore, float sconto) {
    QByteArray c("*l");
    c += qta < 0 ? '2' : '0';
    c += kSeparatore;
    c += '1';
    c += kSeparatore;
    c += QByteArray::number(reparto) + kTab;
    c += descrizione(descr, 16);
    c += centesimi(prezzo) + kTab;
    // A quantity of 1 is left out; others go in thousandths without sign, so -1.5 sends "1500" and
    // the '2' above carries the minus.
    if (qta != 1.0f) c += intero(std::fabs(qta) * 1000.0f) + kTab;
    // An amount wins over a percentage, which goes in hundredths: 10 percent is "1000".
    if (scontoValore > Currency())
        c += QByteArray("101") + kSeparatore + centesimi(scontoValore) + kTab;
    else if (scontoValore < Currency())
        c += QByteArray("103") + kSeparatore + centesimi(-scontoValore) + kTab;
    else if (sconto > 0)
        c += QByteArray("102") + kSeparatore + intero(sconto * 100.0f) + kTab;
    else if (sconto < 0)
        c += QByteArray("104") + kSeparatore + intero(-sconto * 100.0f) + kTab;
    return c;
}

void Pagamenti::aggiungi(Currency importo, const QString& tipo, int16_t numero) {
    Currency* totale = &contanti;
    if (tipo == QLatin1String("A") || (tipo.isEmpty() && numero == 2))
        totale = &assegni;
    else if (tipo == QLatin1String("R") || (tipo.isEmpty() && numero == 3))
        totale = &carte;
    else if (tipo == QLatin1String("B") || (tipo.isEmpty() && numero == 4))
        totale = &bancomat;
    else if (tipo == QLatin1String("N") || (tipo.isEmpty() && numero == 5))
        totale = &credito;
    *totale += importo;
}

QByteArray comandoChiusura(const Pagamenti& p) {
    return "*e" + centesimi(p.contanti) + kTab + '0' + kSeparatore + '0' + kTab + centesimi(p.assegni) +
           kTab + centesimi(p.carte) + kTab + centesimi(p.bancomat) + kTab + centesimi(p.credito) + kTab;
}

} // namespace bn::compass
