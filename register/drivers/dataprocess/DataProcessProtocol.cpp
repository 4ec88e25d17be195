/*
 * Builds the printer's frames and data fields and maps quantities, payments and error numbers to
 * the protocol's codes. The functions hold no state: the driver picks an identifier with
 * comandoRiga() or pagamento(), fills the data with recordRiga() or centesimi(), and passes both
 * to frame() with the sequence number it keeps itself. Field widths are minimums, so range checks
 * are left to the caller.
 */
#include "register/drivers/dataprocess/DataProcessProtocol.h"

#include "base/Cp1252.h"

#include <cmath>

namespace bn::dataprocess {

namespace {
constexpr char kStx = 0x02, kEtx = 0x03;

// Pads with zeros but never cuts, and a minus sign would take up a place: -5 in three places gives
// "0-5".
QByteArray cifre(int64_t valore, int n) {
    return QByteArray::number(static_cast<qlonglong>(valore)).rightJustified(n, '0');
}
} // namespace

// Command 1050 with data "01" and sequence 1 gives the body "01V105001", whose characters add up
// to 478, so "78" follows it before the ETX.
QByteArray frame(int progressivo, int identificatore, const QByteArray& dati) {
    QByteArray corpo = cifre(progressivo % 100, 2) + "V" + cifre(identificatore / 1000 % 10, 1) +
                       cifre(identificatore % 1000, 3) + dati;
    int somma = 0;
    // The cast matters where char is signed: accented letters in code page 1252 would otherwise
    // count as negative.
    for (const char c : corpo) somma += static_cast<unsigned char>(c);
    return QByteArray(1, kStx) + corpo + cifre(somma % 100, 2) + QByteArray(1, kEtx);
}

int prossimoProgressivo(int progressivo) {
    return progressivo + 1 > 99 ? 0 : progressivo + 1;
}

// Quantities of 2, 0.5, -1 and -0.5 give 1004, 1005, 1010 and 1011.
int comandoRiga(float qta) {
    if (qta == 0) return 1003;
    const bool intera = static_cast<double>(qta) == std::nearbyint(static_cast<double>(qta));
    if (qta > 0) return intera ? 1004 : 1005;
    return intera ? 1010 : 1011;
}

QByteArray centesimi(Currency valore, int n) {
    // Rounding is needed because the double product can fall just short: 1.15 * 100 is slightly
    // below 115, and cutting it would lose a cent.
    return cifre(std::llround(valore.toDouble() * 100.0), n);
}

QByteArray recordRiga(float qta, Currency prezzo, int16_t reparto, const QString& descrizione, int larghezza) {
    QByteArray r = "01" + QByteArray(40, ' ');
    // The field is 16 characters wide whatever the text limit; a smaller limit only blanks its
    // tail. A negative limit is raised to 0, because left() would return the whole text for it.
    r += toCp1252(descrizione.left(std::max(0, larghezza)).leftJustified(16, u' ', true));
    // The sign is left to the command. A quantity of 1.5 at 2.00 in department 3 ends the record
    // with "0001500", "1", "000000200" and "03".
    const int64_t millesimi = qta == 0 ? 1000 : std::llround(std::fabs(static_cast<double>(qta)) * 1000.0);
    r += cifre(millesimi, 7);
    r += "1";
    if (qta != 0) r += centesimi(prezzo);
    r += cifre(reparto, 2).right(2);
    return r;
}

// The letter decides first; the number counts only when the letter is not one of the five tested.
// In mode 2 cash goes out as 1028 with no amount, and only in mode 1 does it set saldoSeZero.
Pagamento pagamento(const QString& tipo, int numero, int modo) {
    using C = Pagamento::Campo;
    const Pagamento contanti = modo == 2 ? Pagamento{1028, C::Nessuno, 0, modo == 1}
                                         : Pagamento{1036, C::Importo, 0, modo == 1};
    if (tipo == QLatin1String("C")) return contanti;
    if (tipo == QLatin1String("A")) return {1044, C::Importo, 0, true};
    if (tipo == QLatin1String("R")) return {1045, C::Indice, 1, false};
    if (tipo == QLatin1String("B")) return {1045, C::Indice, 2, false};
    if (tipo == QLatin1String("N")) return {1045, C::Indice, 0, false};
    switch (numero) {
    case 1: return contanti;
    case 2: return {1044, C::Importo, 0, false};
    case 3: return {1045, C::Indice, 1, false};
    case 4: return {1045, C::Indice, 2, false};
    case 5: return {1045, C::Indice, 0, false};
    default:
        if (numero >= 10) return {1036, C::Importo, 0, false};
        // Numbers 6 to 9 become indexes 4 to 7. Numbers below 1 give a negative index, which
        // InviaTotale() refuses.
        return {1045, C::Indice, numero - 2, false};
    }
}

QString messaggioErrore(int numero) {
    // The empty first entry lets the error number index the table directly; a new message also
    // needs the upper bound below raised.
    static const char* const messaggi[] = {nullptr,
                                           "Fine carta giornale",
                                           "Fine carta scontrino",
                                           "Connettore giornale",
                                           "Connettore scontrino",
                                           "Temperatura giornale",
                                           "Temperatura scontrino",
                                           "Errore SLIP printer",
                                           "Tasto o comando errato",
                                           "Errore data/ora",
                                           "Errore data/ora",
                                           "Sequenza errata",
                                           "Dati inesistenti",
                                           "Valore errato",
                                           "Progressivo matricola",
                                           "Già esistente",
                                           "Non previsto",
                                           "Sequenza errata",
                                           "Non possibile",
                                           "Scritta invalida",
                                           "Supera valore",
                                           "Supera limite",
                                           "Non programmato",
                                           "Chiudi scontrino",
                                           "Chiudi pagamento",
                                           "Manca operatore",
                                           "Cassa inferiore",
                                           "Oltre programmazione",
                                           "PC non connesso",
                                           "Manca modulo SLIP printer",
                                           "Checksum errato codice fiscale",
                                           "Dati inesistenti PC"};
    if (numero >= 1 && numero <= 31) return QString::fromUtf8(messaggi[numero]);
    return QStringLiteral("Errore sconosciuto inviato da registratore");
}

} // namespace bn::dataprocess
