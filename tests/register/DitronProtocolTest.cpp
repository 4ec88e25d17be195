/*
 * Pins down, byte for byte, what is exchanged with a cash register that is operated by key codes.
 * One half builds key commands for rows, texts, payments, subtotals and reports; the other wraps
 * such a command in a numbered frame with a check byte and takes replies apart. On the way back,
 * analizza cuts events and packets out of the receive buffer, leggiRisposta decodes a packet, and
 * testoErroreStato words its error. The tests are tables of input and expected bytes and need no
 * device. Row and subtotal builders also report an amount through a reference, which must agree
 * with the keys sent.
 */
#include "register/drivers/ditron/DitronComandi.h"
#include "register/drivers/ditron/DitronLink.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

using namespace bn::ditron;

// Lets the tables write bytes as spaced pairs. An empty string gives an empty array, which the
// report table relies on for commands that do not exist.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

Currency eur(double v) {
    return Currency::fromDouble(v);
}

// The check byte is the XOR of the sequence number, the text and the closing 03. For sequence 1
// and "S" that is 01 ^ 53 ^ 03 = 51. The 10 bytes that frame or double something are left out of
// it.
TEST(DitronLink, Frames) {
    const struct {
        int sequenza;
        QByteArray testo;
        QByteArray atteso;
    } casi[] = {
        {1, "S", hex("10 02 01 00 00 00 53 10 03 51")},
        {16, hex("41 0F"), hex("10 02 10 10 00 00 00 41 0F 10 03 5D")}, // extra DLE before the sequence
        {0, hex("41 10"),
         hex("10 02 00 00 00 00 41 10 10 10 03 52")}, // DLE of the text doubled, counted once
        {1, hex("05"), hex("10 02 01 00 00 00 05 10 03 07")},
        {2, "T", hex("10 02 02 00 00 00 54 10 03 55")},
        {5, hex("41 13 08 03 00") + "TOTALE" + hex("38"),
         hex("10 02 05 00 00 00 41 13 08 03 00") + "TOTALE" + hex("38 10 03 60")},
        {3, hex("41 01 02 0D 05 0A 31"), hex("10 02 03 00 00 00 41 01 02 0D 05 0A 31 10 03 71")},
        {1, hex("43"), hex("10 02 01 00 00 00 43 10 03 41")},
        {0x13, hex("00"), hex("10 02 13 00 00 00 00 10 03 10")}, // a check byte of 0x10 is not doubled
    };
    for (const auto& c : casi)
        EXPECT_EQ(creaFrame(c.sequenza, c.testo).toHex(' '), c.atteso.toHex(' ')) << c.sequenza;

    // A sixteen-character code has the length byte 0x10, the same value as DLE, so the frame must
    // double it. The code itself therefore begins at offset 12, not 11.
    const QByteArray cf = *comandoCodiceFiscale(QStringLiteral("RSSMRA80A01H501U"));
    const QByteArray f = creaFrame(4, cf);
    EXPECT_EQ(f.left(12).toHex(' '),
              hex("10 02 04 00 00 00 41 02 23 13 10 10").toHex(' ')); // length 16 doubled
    EXPECT_EQ(f.mid(12, 16), QByteArray("RSSMRA80A01H501U"));

    // The number counts through a whole byte and wraps from 255 to 0. Value 16 is not skipped,
    // although it equals DLE; creaFrame doubles it instead.
    EXPECT_EQ(prossimaSequenza(0), 1);
    EXPECT_EQ(prossimaSequenza(15), 16);
    EXPECT_EQ(prossimaSequenza(255), 0);
}

// Packets arrive here as analizza delivers them, without the closing 10 03 and check byte but with
// DLE still doubled, so 10 10 in the number position reads as 16. States 4 and 12, which share bit
// 0x04, give the critical wording, and 8 alone the ordinary one.
TEST(DitronLink, Replies) {
    const struct {
        QByteArray pacchetto;
        int sequenza;
        char tipo;
        // Taken from the two bytes after the type, whatever the type is. In a 'T' reply they are
        // the first characters of the serial number, 'D' and 'T', which matricola() still returns
        // in full.
        int stato, numero;
        QByteArray matricola;
        QString errore;
    } casi[] = {
        {hex("10 02 01 00 00 00 53 00 00"), 1, 'S', 0, 0, {}, {}},
        {hex("10 02 01 00 00 00 53 08 05"), 1, 'S', 8, 5, {}, QStringLiteral("Errore registratore n. 5")},
        {hex("10 02 01 00 00 00 53 0C 07"),
         1,
         'S',
         12,
         7,
         {},
         QStringLiteral("Errore critico registratore n. 7")},
        {hex("10 02 01 00 00 00 53 04 10 10"),
         1,
         'S',
         4,
         16,
         {},
         QStringLiteral("Errore critico registratore n. 16")},
        {hex("10 02 10 10 00 00 00 53 08 05"), 16, 'S', 8, 5, {}, QStringLiteral("Errore registratore n. 5")},
        {hex("10 02 02 00 00 00 54") + "DT12345678", 2, 'T', 'D', 'T', "DT12345678", {}},
        {hex("10 02 02 00 00 00 54") + "DT123", 2, 'T', 'D', 'T', "DT123", {}},
        {hex("10 02 02 00 00 00 45 03"), 2, 'E', 3, 0, {}, {}},
        {hex("10 02 02 00 00"), 2, 0, 0, 0, {}, {}}, // cut short: no type
    };
    for (const auto& c : casi) {
        const Risposta r = leggiRisposta(c.pacchetto);
        EXPECT_EQ(r.sequenza, c.sequenza) << c.pacchetto.toHex(' ').toStdString();
        EXPECT_EQ(r.tipo, c.tipo) << c.pacchetto.toHex(' ').toStdString();
        EXPECT_EQ(r.stato, c.stato) << c.pacchetto.toHex(' ').toStdString();
        EXPECT_EQ(r.numero, c.numero) << c.pacchetto.toHex(' ').toStdString();
        EXPECT_EQ(r.matricola(), c.matricola) << c.pacchetto.toHex(' ').toStdString();
        EXPECT_EQ(testoErroreStato(r), c.errore) << c.pacchetto.toHex(' ').toStdString();
    }
    EXPECT_EQ(testoRispostaE(3), QStringLiteral("em. tastiera disabilitata"));
    EXPECT_EQ(testoRispostaE(0),
              QStringLiteral("data-error generico (comando sconosciuto o errato sintatticamente"));
    // A code without a text gives an empty string, not an error.
    EXPECT_EQ(testoRispostaE(9), QString());
}

// analizza removes what it has dealt with from the buffer, and resto is what must stay for the
// next read. An unfinished frame is kept, while stray bytes in front of it are dropped: AA BB 10
// 02 01 leaves the part from 10 02 on.
TEST(DitronLink, ReceiveBuffer) {
    using E = Evento;
    const QByteArray stato = hex("10 02 01 00 00 00 53 00 00 10 03 50");
    const struct {
        QByteArray buffer;
        bool minimoSei, tieni;
        QList<E::Tipo> eventi;
        QByteArray pacchetto, resto;
    } casi[] = {
        {hex("06"), true, false, {E::Ack}, {}, {}},
        {hex("15") + stato, true, false, {E::Nak, E::Pacchetto}, stato.left(9), {}},
        {hex("07 1B"), false, false, {E::Bel, E::Esc}, {}, {}},
        {stato + hex("06 06"), false, false, {E::Pacchetto}, stato.left(9), {}}, // the rest is dropped
        {hex("10 02 01 00"), true, false, {}, {}, hex("10 02 01 00")},           // awaits more
        {hex("AA BB 10 02 01 00 00 00 53"), true, false, {}, {}, hex("10 02 01 00 00 00 53")},
        {hex("AA BB CC DD EE FF 11"), true, false, {}, {}, {}},
        {hex("AA BB CC"), false, true, {}, {}, hex("AA BB CC")},
        // A doubled DLE followed by 0x03 inside the data does not end the frame.
        {hex("10 02 01 00 00 00 54 41 10 10 03 42 10 03 00"),
         false,
         false,
         {E::Pacchetto},
         hex("10 02 01 00 00 00 54 41 10 10 03 42"),
         {}},
    };
    for (const auto& c : casi) {
        QByteArray b = c.buffer;
        const QList<Evento> ev = analizza(b, c.minimoSei, c.tieni);
        QList<E::Tipo> tipi;
        QByteArray pacchetto;
        for (const Evento& e : ev) {
            tipi << e.tipo;
            if (e.tipo == E::Pacchetto) pacchetto = e.pacchetto;
        }
        EXPECT_EQ(tipi, c.eventi) << c.buffer.toHex(' ').toStdString();
        EXPECT_EQ(pacchetto.toHex(' '), c.pacchetto.toHex(' ')) << c.buffer.toHex(' ').toStdString();
        EXPECT_EQ(b.toHex(' '), c.resto.toHex(' ')) << c.buffer.toHex(' ').toStdString();
    }
    // In 41 10 10 03 42 the doubled DLE is data, so the 03 after it must not be read as the end.
    // Decoding halves the pair and gives 41 10 03 42.
    QByteArray b = hex("10 02 01 00 00 00 54 41 10 10 03 42 10 03 00");
    EXPECT_EQ(leggiRisposta(analizza(b, false).value(0).pacchetto).dati, hex("41 10 03 42"));
}

// A row is quantity, 1B, price, department key, then the discount. For 2 x 1.50 in department 3
// that is 02, 1B, 01 0D 05 0A, 4D. A negative quantity puts 1C in front and keeps the digits
// unsigned; a fractional one is keyed with three decimals, so 1.5 becomes 01 0D 05 0A 0A. Keys 1F
// and 20 follow a percentage off or on, 21 and 22 an amount off or on.
TEST(DitronCommands, Rows) {
    const OpzioniRiga ditron{Classe::Ditron, false}, ecoRed{Classe::Eco, true}, eco{Classe::Eco, false},
        casio{Classe::Casio, false};
    const struct {
        float qta;
        double prezzo;
        // The department key is 0x4A plus the number: 1 gives 4B, 3 gives 4D and 181 gives FF, the
        // last value that fits in a byte. This is why 182 is refused below.
        int reparto;
        double valore;
        float sconto;
        OpzioniRiga o;
        const char* atteso;
        double totale;
    } casi[] = {
        {2, 1.50, 3, 0, 0, ditron, "41 02 1B 01 0D 05 0A 4D", 3.00},
        {1, 1.50, 3, 0, 0, ditron, "41 01 1B 01 0D 05 0A 4D", 1.50},
        {1, 1.50, 3, 0, 0, ecoRed, "41 01 0D 05 0A 4D", 1.50},
        {1, 1.50, 3, 0, 0, eco, "41 01 1B 01 0D 05 0A 4D", 1.50},
        {-1, 10.00, 1, 0, 10, ditron, "41 1C 01 1B 01 0A 0D 0A 0A 4B 01 0A 0D 0A 0A 1F", -9.00},
        {1.5f, 2.00, 1, 0, 0, casio, "41 01 0D 05 0A 0A 1B 02 0D 0A 0A 4B", 3.00},
        {0.25f, 4.00, 1, 0, 0, ditron, "41 0A 0D 02 05 0A 1B 04 0D 0A 0A 4B", 1.00},
        {-2, 1.50, 3, 0, 0, ditron, "41 1C 02 1B 01 0D 05 0A 4D", -3.00},
        {1, 5.00, 1, 0, 100, ditron, "41 01 1B 05 0D 0A 0A 4B 01 0A 0A 0D 0A 0A 1F", 0},
        {1, 5.00, 1, 0, 100, ecoRed, "41 05 0D 0A 0A 4B 01 0A 0A 0D 0A 0A 1F", 0},
        {1, 5.00, 1, 0, 100, eco, "41 01 1B 05 0D 0A 0A 4B", 5.00},
        {1, 5.00, 1, 0, 150, ditron, "41 01 1B 05 0D 0A 0A 4B", 5.00},
        {1, 5.00, 1, 0, -150, ditron, "41 01 1B 05 0D 0A 0A 4B 01 05 0A 20", 12.50},
        {1, 5.00, 1, 0, -150, eco, "41 01 1B 05 0D 0A 0A 4B", 5.00},
        {1, 10.00, 1, 0, -0.3f, ditron, "41 01 1B 01 0A 0D 0A 0A 4B 20", 10.03},
        {1, 10.00, 1, 0, -0.3f, ecoRed, "41 01 0A 0D 0A 0A 4B 20", 10.03},
        {1, 5.00, 1, 0.50, 0, ditron, "41 01 1B 05 0D 0A 0A 4B 0A 0D 05 0A 21", 4.50},
        {1, 5.00, 1, -0.50, 0, ditron, "41 01 1B 05 0D 0A 0A 4B 0A 0D 05 0A 22", 5.50},
        {1, 0.90, 181, 0, 0, ditron, "41 01 1B 0A 0D 09 0A FF", 0.90},
        {0, 5.00, 2, 0.50, 0, ditron, "41 4C 0A 0D 05 0A 21", -0.50},
        {3, 0.33, 1, 0, 10, ditron, "41 03 1B 0A 0D 03 03 4B 01 0A 0D 0A 0A 1F", 0.89},
    };
    for (const auto& c : casi) {
        Currency totale;
        const auto r = comandoRiga(c.qta, eur(c.prezzo), c.reparto, eur(c.valore), c.sconto, c.o, totale);
        ASSERT_TRUE(r.has_value()) << c.atteso;
        EXPECT_EQ(r->toHex(' '), hex(c.atteso).toHex(' ')) << c.atteso;
        EXPECT_EQ(totale, eur(c.totale)) << c.atteso;
    }
    // A refused department gives no command and must leave the caller's total as it was, here 7.
    for (const int reparto : {-1, 182, 300}) {
        Currency totale = eur(7);
        EXPECT_FALSE(comandoRiga(1, eur(1), reparto, {}, 0, ditron, totale).has_value()) << reparto;
        EXPECT_EQ(totale, eur(7)) << reparto;
    }
}

TEST(DitronCommands, Texts) {
    EXPECT_EQ(comandoDescrizione(QStringLiteral("PANE"))->toHex(' '),
              hex("41 01 23 13 04 50 41 4E 45 91").toHex(' '));
    EXPECT_EQ(comandoDescrizione(QString())->toHex(' '), hex("41 01 23 13 00 91").toHex(' '));
    EXPECT_EQ(*comandoTesto(QStringLiteral("TOTALE")), hex("41 13 08 03 00") + "TOTALE" + hex("38"));
    EXPECT_EQ(*comandoTesto(QString()), hex("41 13 02 03 00 38"));
    // Control characters are dropped before the length is taken. Two characters remain, and the
    // length byte of this command counts the two bytes 03 00 as well, hence 04.
    EXPECT_EQ(*comandoTesto(QStringLiteral("A\x01\nB\x7f")), hex("41 13 04 03 00") + "AB" + hex("38"));
    EXPECT_EQ(*comandoCodiceFiscale(QStringLiteral("RSSMRA80A01H501U")),
              hex("41 02 23 13 10") + "RSSMRA80A01H501U" + hex("91"));
    EXPECT_EQ(*comandoCodiceFiscale(QStringLiteral("01234567890\x10")),
              hex("41 02 23 13 0B") + "01234567890" + hex("91"));
    // The length has to fit in one byte. With its two extra bytes a text may have 253 characters,
    // 253 + 2 = 255, while a description may use all 255.
    EXPECT_TRUE(comandoTesto(QString(253, QLatin1Char('x'))).has_value());
    EXPECT_FALSE(comandoTesto(QString(254, QLatin1Char('x'))).has_value());
    EXPECT_TRUE(comandoDescrizione(QString(255, QLatin1Char('x'))).has_value());
    EXPECT_FALSE(comandoDescrizione(QString(256, QLatin1Char('x'))).has_value());
    EXPECT_FALSE(comandoCodiceFiscale(QString(256, QLatin1Char('x'))).has_value());
}

// A total number from 1 to 5 overrides the payment type: "A" with 2 gives key 32 and is no cheque,
// "C" with 3 gives 33 and is one. Other numbers, such as -1 or 7, leave the choice to the type,
// and a type not known, including lower case "a", falls back to key 31.
TEST(DitronCommands, Payments) {
    const struct {
        const char* tipo;
        int totNum;
        char tasto;
        bool assegno;
    } casi[] = {
        {"C", 0, 0x31, false},  {"A", 0, 0x33, true},   {"R", 0, 0x36, false}, {"B", 0, 0x36, false},
        {"N", 0, 0x32, false},  {"TR", 0, 0x31, false}, {"P", 0, 0x31, false}, {"S", 0, 0x31, false},
        {"CM", 0, 0x31, false}, {"", 0, 0x31, false},   {"a", 0, 0x31, false}, {"C", 1, 0x31, false},
        {"C", 2, 0x32, false},  {"C", 3, 0x33, true},   {"C", 4, 0x34, false}, {"C", 5, 0x36, false},
        {"C", 7, 0x31, false},  {"A", 2, 0x32, false},  {"A", -1, 0x33, true},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(tastoPagamento(QString::fromLatin1(c.tipo), c.totNum), c.tasto) << c.tipo << c.totNum;
        EXPECT_EQ(pagamentoAssegno(QString::fromLatin1(c.tipo), c.totNum), c.assegno) << c.tipo << c.totNum;
    }
    EXPECT_EQ(comandoPagamento(eur(12.50), 0x31).toHex(' '), hex("41 01 02 0D 05 0A 31").toHex(' '));
    // For zero or a negative amount only the payment key is sent, without digits.
    EXPECT_EQ(comandoPagamento(eur(0), 0x33).toHex(' '), hex("41 33").toHex(' '));
    EXPECT_EQ(comandoPagamento(eur(-4), 0x31).toHex(' '), hex("41 31").toHex(' '));
    EXPECT_EQ(comandoPagamento(eur(1234.05), 0x36).toHex(' '), hex("41 01 02 03 04 0D 0A 05 36").toHex(' '));
    EXPECT_EQ(ordineTotali().join(QLatin1Char(' ')),
              QStringLiteral("A B R C N CM CS CF SN TR 1 2 3 4 5 6 7 8 9"));
}

// Unlike in a row, the percentage is keyed as a whole number, and the total follows the rounded
// value: 12.5 becomes 13, so 100 goes to 87. A percentage comes before an amount: 50 less 10 % is
// 45, less 5.00 is 40. At 100 or -100 percent only the subtotal key is sent and the total stays.
TEST(DitronCommands, Subtotals) {
    const struct {
        double valore;
        float sconto;
        double totale;
        const char* atteso;
        double dopo;
    } casi[] = {
        {0, 0, 45, "41 45", 45},
        {0, 10, 45, "41 45 01 0A 1F", 40.50},
        {0, 12.5f, 100, "41 45 01 03 1F", 87}, // the register applies the 13 % it is keyed
        {0, 100, 45, "41 45", 45},
        {0, -100, 45, "41 45", 45},
        {0, 0.3f, 45, "41 45", 45}, // rounds to no percentage at all
        {5, 10, 50, "41 45 01 0A 1F 05 0D 0A 0A 21", 40},
        {-2.5, 0, 10, "41 45 02 0D 05 0A 22", 12.50},
        {0, -10, 50, "41 45 01 0A 20", 55},
        {0, 10, 33.35, "41 45 01 0A 1F", 30.01}, // 3.335 rounds away from zero
    };
    for (const auto& c : casi) {
        Currency totale = eur(c.totale);
        EXPECT_EQ(comandoSubtotale(eur(c.valore), c.sconto, totale).toHex(' '), hex(c.atteso).toHex(' '))
            << c.valore << " " << c.sconto;
        EXPECT_EQ(totale, eur(c.dopo)) << c.valore << " " << c.sconto;
    }
}

// The same level means different keys in each class, and the classes differ in which levels exist.
// Level 3 sends no closure for Classe::Ditron but does for Eco and Casio, and Casio at -1 has a
// closure but no journal.
TEST(DitronCommands, ReportsAndDrawer) {
    const struct {
        Classe classe;
        int livello;
        const char* chiusura; // nullptr: nothing sent
        const char* giornale;
    } casi[] = {
        {Classe::Ditron, 0, "41 11 45 45 31", "41 10 45 45 31"},
        {Classe::Ditron, 1, "41 11 31 31", "41 10 45 45 31"},
        {Classe::Ditron, 2, "41 11 31", "41 10 45 45 31"},
        {Classe::Ditron, 3, nullptr, "41 10 45 45 31"},
        {Classe::Ditron, -1, nullptr, "41 10 45 45 31"},
        {Classe::Eco, 3, "41 11 45 45 31 31", "41 10 45 45 31"},
        {Classe::Eco, 4, nullptr, "41 10 45 45 31"},
        {Classe::Casio, 1, "41 11 31", "41 10 31"},
        {Classe::Casio, 2, "41 11 45 31", "41 10 45 31"},
        {Classe::Casio, 3, "41 11 45 45 31", "41 10 45 45 31"},
        {Classe::Casio, 0, "41 11 45 45 31", "41 10 45 45 31"},
        {Classe::Casio, -1, "41 11 45 45 31", nullptr},
    };
    for (const auto& c : casi) {
        const auto z = comandoChiusura(c.classe, c.livello);
        const auto g = comandoGiornale(c.classe, c.livello);
        // Tested apart from the bytes, because value_or below turns an absent command into the
        // same empty array as an empty one.
        EXPECT_EQ(z.has_value(), c.chiusura != nullptr) << int(c.classe) << c.livello;
        EXPECT_EQ(g.has_value(), c.giornale != nullptr) << int(c.classe) << c.livello;
        EXPECT_EQ(z.value_or(QByteArray()).toHex(' '), hex(c.chiusura ? c.chiusura : "").toHex(' '))
            << int(c.classe) << c.livello;
        EXPECT_EQ(g.value_or(QByteArray()).toHex(' '), hex(c.giornale ? c.giornale : "").toHex(' '))
            << int(c.classe) << c.livello;
    }
    EXPECT_EQ(comandoRapportoTotali().toHex(' '), hex("41 10 45 45 45 31").toHex(' '));
    EXPECT_EQ(comandoCassetto().toHex(' '), hex("41 25").toHex(' '));
    EXPECT_EQ(comandoA().toHex(' '), hex("41 0F").toHex(' '));
}

// Comma and point both become 0D, the digit 0 becomes 0A, and a minus sign yields no key, so a
// sign has to be expressed by other keys of the command.
TEST(DitronCommands, DigitKeys) {
    EXPECT_EQ(cifreInTasti(QStringLiteral("12,50")).toHex(' '), hex("01 02 0D 05 0A").toHex(' '));
    EXPECT_EQ(cifreInTasti(QStringLiteral("12.50")).toHex(' '), hex("01 02 0D 05 0A").toHex(' '));
    EXPECT_EQ(cifreInTasti(QStringLiteral("-9")).toHex(' '), hex("0A 09").toHex(' '));
    EXPECT_EQ(cifreInTasti(QString()), QByteArray());
}

} // namespace
} // namespace bn::test
