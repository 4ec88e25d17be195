/*
 * Checks the functions that build and read the printer's frames, with no printer or port: framing
 * and check digits, cutting answers out of received bytes, amounts, text fields and payment codes.
 * The expected values are written out by hand, so a change in the wire format shows up here before
 * the driver tests.
 */
#include "register/drivers/custom/CustomProtocol.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

using namespace custom;

// Adds only the start and end bytes. The check digits are part of the text given, so the expected
// frames do not depend on checksum().
QByteArray fr(const char* corpo) {
    return QByteArray(1, STX) + corpo + QByteArray(1, ETX);
}

TEST(CustomProtocolTest, FramesCarryTheSumOfTheirBodyModuloHundred) {
    struct Case {
        const char *gruppo, *comando, *dati;
        QByteArray atteso;
    } cases[] = {
        {"1", "009", "", fr("000100946")},  // body 0001009 adds up to 346
        {"7", "008", "1", fr("0007008100")}, // 400: check "00", not "0"
        {"3", "101", "10322ACQUA                 000000250", {}},
    };
    for (const Case& c : cases) {
        const QByteArray f = frame(QString::fromLatin1(c.gruppo), QString::fromLatin1(c.comando),
                                   QString::fromLatin1(c.dati));
        if (!c.atteso.isEmpty()) {
            EXPECT_EQ(f, c.atteso) << c.comando;
        }
        // The 4 bytes left out are the start, two check digits and the end. The first frame has 1
        // + 7 + 2 + 1 = 11 bytes, so its body is 7 long. The row frame has no expected bytes and
        // is checked by this alone.
        const QByteArray corpo = f.mid(1, f.size() - 4);
        EXPECT_EQ(f.mid(f.size() - 3, 2).toInt(), checksum(corpo)) << c.comando;
    }
    // Texts travel in the Windows code page: one byte per character.
    const QByteArray euro = frame(QStringLiteral("3"), QStringLiteral("002"), QStringLiteral("101€"));
    // Start, 7 bytes of header, 4 of data, 2 check digits, end. The euro sign is the last data
    // byte, at index 1 + 7 + 3 = 11; in UTF-8 it would take three bytes and belie the announced
    // length of 01.
    EXPECT_EQ(euro.size(), 1 + 7 + 4 + 2 + 1);
    EXPECT_EQ(static_cast<unsigned char>(euro.at(11)), 0x80);
}

TEST(CustomProtocolTest, AnswersAreCutFromTheirStartToTheirEnd) {
    // The start byte is kept and the end byte dropped, so positions in an answer count from the
    // start byte.
    EXPECT_EQ(estraiRisposta(QByteArray(1, ACK) + fr("0001009000046")), QByteArray(1, STX) + "0001009000046");
    EXPECT_EQ(estraiRisposta("xx" + fr("000ERR0312")), QByteArray(1, STX) + "000ERR0312");
    EXPECT_FALSE(estraiRisposta("0001009000046" + QByteArray(1, ETX)));        // no start
    EXPECT_FALSE(estraiRisposta(QByteArray(1, STX) + "0001009000046"));       // no end yet
    EXPECT_FALSE(estraiRisposta(QByteArray(1, ETX) + QByteArray(1, STX) + "0")); // end before start only

    const QByteArray errore = QByteArray(1, STX) + "000ERR5712";
    EXPECT_EQ(codiceErrore(errore), QStringLiteral("57"));
    EXPECT_FALSE(codiceErrore(QByteArray(1, STX) + "000100900"));
    EXPECT_FALSE(codiceErrore(QByteArray(1, STX) + "000"));
    // Positions are counted from 1: the start byte is 1, 000 fills 2 to 4, ERR 5 to 7, and the
    // code begins at 8. Reading past the end gives an empty text.
    EXPECT_EQ(campo(errore, 8, 2), QStringLiteral("57"));
    EXPECT_EQ(campo(errore, 40, 2), QString());
}

// A cent is 100 ticks, so 25000 ticks are 250 cents. Halves round away from zero, and nine digits
// are a minimum: a larger amount keeps all its digits.
TEST(CustomProtocolTest, AmountsAreWholeCentsInNineDigitsAtLeast) {
    struct Case {
        int64_t ticks;
        const char* atteso;
    } cases[] = {
        {25000, "000000250"},
        {50, "000000001"},    // half a cent goes up
        {49, "000000000"},
        {-25000, "000000250"}, // no sign inside the field
        {-50, "000000001"},
        {1234567890000, "12345678900"},
        {0, "000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importo9(Currency::fromTicks(c.ticks)), QString::fromLatin1(c.atteso)) << c.ticks;
}

TEST(CustomProtocolTest, TextsAreFittedToTheirFields) {
    EXPECT_EQ(tagliaPad(QStringLiteral("ACQUA"), 8), QStringLiteral("ACQUA   "));
    EXPECT_EQ(tagliaPad(QStringLiteral("ACQUA MINERALE"), 5), QStringLiteral("ACQUA"));
    EXPECT_EQ(campoTesto(QStringLiteral("GRAZIE")), QStringLiteral("106GRAZIE"));
    EXPECT_EQ(campoTesto(QString()), QStringLiteral("100"));
    // Two digits cannot announce more than 99 characters.
    EXPECT_EQ(campoTesto(QString(120, u'x')), QStringLiteral("199") + QString(99, u'x'));
    // Each control character becomes one blank, so the length does not change. The literal is
    // split because B and C are hex digits and would be read as part of the escapes.
    EXPECT_EQ(senzaControlli(QStringLiteral("A\x02" "B\x03" "C\r\n\x7f")), QStringLiteral("A B C   "));
    EXPECT_EQ(zeri(7, 2), QStringLiteral("07"));
    EXPECT_EQ(zeri(123, 2), QStringLiteral("123"));
}

TEST(CustomProtocolTest, PaymentCodesAreComparedExactly) {
    struct Case {
        const char* tipo;
        int numero;
        const char* nome;
    } cases[] = {{"C", 1, "CONTANTE"},   {"A", 2, "ASSEGNO"},          {"R", 3, "CARTA CREDITO"},
                 {"B", 8, "BANCOMAT"},   {"N", 7, "CREDITO MERCI"},    {"CM", 7, "CREDITO MERCI"},
                 {"CS", 50, "CREDITO SERVIZI"}, {"CF", 51, "SEGUE FATTURA"}, {"SN", 52, "CREDITO SSN"},
                 {"TR", 5, "TICKET RESTAURANT"}, {"SP", 53, "SCONTO A PAGARE"}};
    for (const Case& c : cases) {
        const auto p = pagamento(QString::fromLatin1(c.tipo));
        ASSERT_TRUE(p) << c.tipo;
        EXPECT_EQ(p->numero, c.numero) << c.tipo;
        EXPECT_STREQ(p->nome, c.nome);
    }
    // Case and trailing blanks count: c is not C, and TR with a blank is not TR.
    for (const char* altro : {"c", "", "1", "X", "TR "})
        EXPECT_FALSE(pagamento(QString::fromLatin1(altro))) << altro;
}

} // namespace
} // namespace bn::test
