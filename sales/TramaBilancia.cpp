/*
 * Finds and decodes a scale's frame in the bytes received so far. No state is kept between calls,
 * so each needs the whole buffer; the frame's checks run before its weight is read.
 */
#include "sales/TramaBilancia.h"

namespace bn {

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';

int cifraEsadecimale(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

TramaBilancia malformata() {
    return {StatoTrama::Malformata, StatoPeso::Stabile, 0};
}

// `t` holds exactly one frame, STX first.
TramaBilancia esamina(const char* t) {
    if (t[9] != kEtx) return malformata();
    const int alto = cifraEsadecimale(t[7]);
    const int basso = cifraEsadecimale(t[8]);
    if (alto < 0 || basso < 0) return malformata();
    unsigned char somma = 0;
    for (int i = 1; i <= 6; ++i)
        somma ^= static_cast<unsigned char>(t[i]);
    // Example: "S00250" gives 0x64, so the frame carries "64" and the weight read below is 250
    // grams.
    if (somma != alto * 16 + basso) return malformata();

    TramaBilancia trama;
    trama.stato = StatoTrama::Completa;
    switch (t[1]) {
    case 'S':
        trama.peso = StatoPeso::Stabile;
        break;
    case 'M':
        trama.peso = StatoPeso::InMovimento;
        break;
    // Returns before the digit loop, which would refuse the dashes sent instead of a weight.
    case 'O':
        trama.peso = StatoPeso::FuoriPortata;
        return trama;
    case 'U':
        trama.peso = StatoPeso::SottoZero;
        return trama;
    default:
        return malformata();
    }
    for (int i = 2; i <= 6; ++i) {
        if (t[i] < '0' || t[i] > '9') return malformata();
        trama.grammi = trama.grammi * 10 + (t[i] - '0');
    }
    return trama;
}

} // namespace

TramaBilancia LeggiTramaBilancia(const QByteArray& ricevuti) {
    // Noise counts too: 65 bytes are refused before a frame is looked for.
    if (ricevuti.size() > kMaxRispostaBilancia) return malformata();
    const qsizetype inizio = ricevuti.indexOf(kStx);
    // The default value means Incompleta. After three noise bytes, 13 must have arrived.
    if (inizio < 0 || ricevuti.size() - inizio < kLunghezzaTramaBilancia) return {};
    return esamina(ricevuti.constData() + inizio);
}

} // namespace bn
