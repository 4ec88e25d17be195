/*
 * Frames printf commands, decodes the printer's replies and writes amounts, quantities, dates and
 * codes in the forms a command carries. Outgoing text goes through frame or frameOnda into
 * componi, which adds length, sequence digit and check. Incoming bytes go through decodifica, and
 * the reason character it extracts can be turned into a driver result by rifiuto. The functions
 * keep no state between calls; numeroTotale is the one that changes its caller's data, the slot
 * table.
 */
#include "register/drivers/rch/RchProtocol.h"

#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn::rch {

QByteArray controllo(const QByteArray& byte) {
    unsigned x = 0;
    for (const char c : byte)
        x ^= static_cast<unsigned char>(c);
    // The padding keeps a leading zero, so a result of 0x0A is written "0A" and the check stays
    // two digits wide.
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

namespace {
QByteArray componi(const QByteArray& corpo, int sequenza) {
    QByteArray f;
    f.reserve(corpo.size() + 10);
    // The length counts bytes after the CP1252 conversion, not QString characters: a 5-byte body
    // gives "005".
    f.append(STX).append("01").append(QByteArray::number(corpo.size()).rightJustified(3, '0'));
    f.append('N').append(corpo).append(static_cast<char>('0' + sequenza % 10));
    // The check covers everything appended so far, from STX through the sequence digit, so it must
    // be computed last and before ETX is added.
    f.append(controllo(f)).append(ETX);
    return f;
}
} // namespace

QByteArray frame(const QString& dati, int sequenza) {
    return componi(toCp1252(dati), sequenza);
}

QByteArray frameOnda(const QString& dati, int sequenza) {
    return componi(toCp1252(dati) + ' ', sequenza);
}

Risposta decodifica(const QByteArray& buffer) {
    Risposta r;
    const qsizetype stx = buffer.indexOf(STX);
    // Without an STX the result is empty data with Esito::Dato, so the outcome alone does not tell
    // this from a read-out answer.
    if (stx < 0) return r;
    // Counting from STX at 0, the length sits at 3 to 5 and the data starts at 7. The max matters
    // because mid takes a length of -1 as "to the end".
    const int lunghezza = static_cast<int>(Val(QString::fromLatin1(buffer.mid(stx + 3, 3))));
    r.dati = buffer.mid(stx + 7, std::max(lunghezza, 0));
    if (r.dati.startsWith('O')) {
        // The ninth data character decides: "0" closes the reply, and any other value, or a reply
        // too short to have one, means a further frame.
        r.esito = r.dati.mid(8, 1) == "0" ? Esito::Fatto : Esito::Seguito;
    } else if (r.dati.startsWith('E')) {
        r.esito = Esito::Rifiutato;
        // A lone "E" leaves the reason 0, which rifiuto turns into its default, "Errore 004".
        r.motivo = r.dati.size() > 1 ? r.dati.at(1) : 0;
    }
    return r;
}

Rifiuto rifiuto(char motivo) {
    switch (motivo) {
    case 'N':
        return {1, "Errore 001"};
    case 'G':
        return {1, "Errore 002"};
    case 'S':
        return {1, "Errore 003"};
    case 'P':
        return {30, "Fine carta"};
    default:
        return {1, "Errore 004"};
    }
}

QString importo(Currency c) {
    // ticks are ten-thousandths: hundredths rounded as CLng does, halves to even
    const int64_t t = c.ticks();
    // Division truncates toward zero and the remainder keeps the sign, hence the two mirrored
    // tests. 12.345 has q 1234 and r 50, and stays 1234 because it is even; 12.355 has q 1235 and
    // becomes 1236.
    int64_t q = t / 100;
    const int64_t r = t % 100;
    if (r > 50 || (r == 50 && (q % 2) != 0)) ++q;
    else if (r < -50 || (r == -50 && (q % 2) != 0)) --q;
    return QString::number(q);
}

QString quantita(float q) {
    // Seven significant digits hide the float's binary error, so 0.1 comes out as 0.1 before its
    // leading zero is dropped.
    QString t = QString::number(static_cast<double>(q), 'g', 7);
    if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
    return t;
}

QString percentuale(float p) {
    return QString::number(static_cast<double>(p), 'f', 2);
}

QString data(const QDate& d) {
    return d.toString(QStringLiteral("ddMMyy"));
}

QString codiceLotteria(const QString& codice) {
    // Cleaning and trimming come before padding; the other way round, removed characters would
    // leave the code shorter than 8.
    return driver::pad(driver::senzaDelimitatori(codice, kDelimitatori).trimmed(), 8);
}

std::optional<QString> comandoChiave(const QString& modo) {
    static const struct {
        const char* modo;
        const char* comando;
    } tabella[] = {{"R", "C1"}, {"REG", "C1"}, {"X", "C2"}, {"Z", "C3"},   {"P", "C4"},
                   {"S", "C5"}, {"SET", "C5"}, {"L", "C0"}, {"LOCK", "C0"}};
    for (const auto& t : tabella)
        if (modo == QLatin1String(t.modo)) return QString::fromLatin1(t.comando);
    return std::nullopt;
}

int16_t numeroTotale(const QString& tipo, int16_t numero, int16_t extendTotal, std::array<int16_t, 11>& slot,
                     QStringView buoni) {
    namespace t = totalizzatore;
    // This fallback leaves the slot untouched, while nominato below writes the NonPagato value
    // into it. Once that copy is non-zero, a later change of NonPagato no longer reaches the named
    // slot.
    auto oppure = [&slot](int i, int16_t altro) { return slot[i] > 0 ? slot[i] : altro; };
    auto nominato = [&slot](int i) {
        if (slot[i] == 0) slot[i] = slot[t::NonPagato];
        return slot[i];
    };
    if (tipo == QLatin1String("C")) return oppure(t::Contante, 1);
    if (tipo == QLatin1String("N")) return oppure(t::NonPagato, 2);
    if (tipo == QLatin1String("B")) return oppure(t::Bancomat, 3);
    // Below 5 totals, cheques and cards without a slot of their own share total 3 with Bancomat.
    if (tipo == QLatin1String("A")) return oppure(t::Assegni, extendTotal < 5 ? 3 : 4);
    if (tipo == QLatin1String("R")) return oppure(t::Carte, extendTotal < 5 ? 3 : 5);
    if (tipo == QLatin1String("CM")) return nominato(t::CM);
    if (tipo == QLatin1String("CS")) return nominato(t::CS);
    if (tipo == QLatin1String("CF")) return nominato(t::CF);
    if (tipo == QLatin1String("SN")) return nominato(t::SN);
    if (tipo == buoni) return nominato(t::TK);
    if (tipo == QLatin1String("SP")) return nominato(10);
    if (numero == 1 || numero == 2) return numero;
    if (extendTotal < 5) return 3;
    // Numbers above the printer's highest total are brought down to it: with extendTotal 9, 7
    // stays 7 and 12 becomes 9.
    return numero <= extendTotal ? numero : extendTotal;
}

int16_t numeroTotaleOnda(const QString& tipo, int16_t numero, int16_t extendTotal,
                         const std::array<int16_t, 11>& slot) {
    namespace t = totalizzatore;
    // The table is const here, so a slot at 0 is replaced for this call only.
    auto oppure = [&slot](int i, int16_t altro) { return slot[i] > 0 ? slot[i] : altro; };
    if (tipo == QLatin1String("C")) return oppure(t::Contante, 1);
    if (tipo == QLatin1String("N")) return oppure(t::NonPagato, 2);
    if (tipo == QLatin1String("B")) return oppure(t::Bancomat, 3);
    if (tipo == QLatin1String("A")) return oppure(t::Assegni, extendTotal < 5 ? 3 : 4);
    if (tipo == QLatin1String("R")) return oppure(t::Carte, extendTotal < 5 ? 3 : 5);
    if (numero == 1 || numero == 2) return numero;
    if (extendTotal < 5) return 3;
    return numero <= extendTotal ? numero : extendTotal;
}

std::optional<QString> tipoBarcode(const QString& tipo) {
    static const struct {
        const char* tipo;
        const char* codice;
    } tabella[] = {{"EAN13", "2"}, {"EAN8", "3"}, {"CODE128", "8"}, {"CODE39", "4"}, {"QR", "11"}};
    for (const auto& t : tabella)
        if (tipo == QLatin1String(t.tipo)) return QString::fromLatin1(t.codice);
    return std::nullopt;
}

QString riferimento(int32_t chiusura, int32_t scontrino) {
    return QString::number(chiusura).rightJustified(4, QLatin1Char('0')) +
           QString::number(scontrino).rightJustified(4, QLatin1Char('0'));
}

int32_t chiusuraInCorso(const QString& risposta) {
    return static_cast<int32_t>(Val(risposta.mid(1))) + 1;
}

int32_t numeroScontrino(const QString& risposta) {
    return static_cast<int32_t>(Val(risposta.right(4)));
}

} // namespace bn::rch
