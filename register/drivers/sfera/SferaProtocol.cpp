/*
 * Builds the bytes the register understands: frames with their check, numbers as key codes,
 * payment keys and fixed-width print lines. The functions keep no state; number text goes through
 * testoNumero and then tastiNumero, and the result is the data handed to frame.
 */
#include "register/drivers/sfera/SferaProtocol.h"

#include "base/Cp1252.h"
#include "register/drivers/common/TestoDriver.h"

#include <QList>
#include <cmath>

namespace bn::sfera {

namespace {
constexpr char kStx = 0x02, kEtx = 0x03;
const QByteArray kSuffisso("0000000000000001A");

// "0.5" becomes ".5" and "-0.5" becomes "-.5", while "0" and "10.5" stay as they are.
QString senzaZeroIniziale(QString t) {
    if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
    return t;
}
} // namespace

std::optional<QByteArray> frame(const QByteArray& lettere, const QByteArray& dati) {
    // The length must fit one byte, so letters and data together may take 220 bytes at most.
    const qsizetype n = 35 + lettere.size() + dati.size();
    if (n > 255) return std::nullopt;
    QByteArray f;
    f += kStx;
    f += static_cast<char>(n);
    f += lettere;
    f += dati;
    f += kEtx;
    char check = 0;
    // Runs after ETX is added and before the check itself: the request "|" gives 02 24 7C 03 and
    // the check 59.
    for (const char c : f) check = static_cast<char>(check ^ c);
    f += check;
    return f;
}

QString testoNumero(Currency valore) {
    return senzaZeroIniziale(valore.toDecimalText());
}

QString testoNumero(float valore) {
    // Seven significant digits hide the float's rounding noise: 0.1f gives ".1".
    return senzaZeroIniziale(QString::number(static_cast<double>(valore), 'g', 7));
}

// A sign is dropped without notice, so callers pass a magnitude and choose a key for the
// direction.
QByteArray tastiNumero(const QString& testo) {
    QByteArray out;
    for (const QChar c : testo) {
        if (c >= u'0' && c <= u'9')
            out += static_cast<char>(c.unicode() - u'0');
        else if (c == u'.' || c == u',')
            out += tasto::Separatore;
    }
    return out;
}

char tastoPagamento(const QString& tipo, int numero) {
    // A known kind wins over the number; the number decides only for other kinds.
    if (tipo == QLatin1String("C")) return tasto::Contanti;
    if (tipo == QLatin1String("A")) return tasto::Assegni;
    if (tipo == QLatin1String("R")) return tasto::Carte;
    if (tipo == QLatin1String("B")) return tasto::Bancomat;
    if (tipo == QLatin1String("N")) return tasto::Credito;
    switch (numero) {
    case 2: return tasto::Assegni;
    case 3: return tasto::Carte;
    case 4: return tasto::Bancomat;
    case 5: return tasto::Credito;
    case 6: return static_cast<char>(126);
    case 7: return static_cast<char>(127);
    case 8: return static_cast<char>(128);
    case 9: return static_cast<char>(129);
    default: return tasto::Contanti;
    }
}

QByteArray rigaTesto(const QString& testo, int larghezza) {
    // Cutting to width - 1 leaves room for a NUL even after a full text: with width 10, "PANE"
    // gets six.
    const QByteArray t = toCp1252(driver::senzaDelimitatori(testo, {}).left(std::max(0, larghezza - 1)));
    return t + QByteArray(std::max<qsizetype>(0, larghezza - t.size()), '\0') + kSuffisso;
}

QList<QByteArray> righeCodiceFiscale(const QString& codice) {
    const QString c = driver::senzaDelimitatori(codice, {});
    const auto riga = [](const QString& t) { return toCp1252(t.left(22)) + QByteArray(8, '\0') + kSuffisso; };
    const QString stelle(22, u'*');
    const int n = static_cast<int>(c.size());
    // Centres the code in 20 columns between the asterisks; b takes the odd space. For 11
    // characters 4.5 rounds to the even 4, so a = 4 and b = 5; for 16 both are 2.
    const int a = std::max(0, static_cast<int>(std::nearbyint((20.0 - n) / 2.0)));
    const int b = std::max(0, 20 - a - n);
    const QString centro = QStringLiteral("*") + QString(a, u' ') + c + QString(b, u' ') + QStringLiteral("*");
    return {riga(stelle),
            riga(n > 13 ? QStringLiteral("*   C.Fisc. Cliente  *") : QStringLiteral("*   P. IVA cliente   *")),
            riga(centro), riga(stelle)};
}

} // namespace bn::sfera
