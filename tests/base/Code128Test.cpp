// The Code 128 font strings of both code sets, byte by byte, and their bars
// against zint, an encoder written by others.

#include "base/Code128.h"

#include <gtest/gtest.h>

#include <zint.h>

#include <memory>

namespace bn {
namespace {

// Gives the bars as a string of 1 (dark) and 0 (light). zint packs a row eight modules to a byte,
// lowest bit first, so module 10 is bit 2 of byte 1. Results below ZINT_ERROR are only warnings
// and are accepted.
QString moduliZint(const QString& testo, int simbologia) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
    s->symbology = simbologia;
    const QByteArray dati = testo.toLatin1();
    EXPECT_LT(ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dati.constData()),
                              static_cast<int>(dati.size())),
              ZINT_ERROR)
        << testo.toStdString();
    QString out;
    for (int x = 0; x < s->width; ++x)
        out += (s->encoded_data[0][x >> 3] >> (x & 7)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

QString esadecimale(const QString& font) {
    QStringList out;
    for (const QChar c : font)
        out << QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

// Values up to 94 are drawn as value + 32 and those from 95 as value + 100, but 0 becomes C2
// instead of a blank. For "ABC" the check is 104 + 33 x 1 + 34 x 2 + 35 x 3 = 310, modulo 103 = 1,
// hence 21. For "XGZ" the sum is 412, which leaves 0.
TEST(Code128, SetBFontStringsAndBars) {
    const struct {
        const char* dati;
        const char* resta; // the caller's text afterwards
        const char* font;
    } casi[] = {
        {"ABC", "ABC", "CC 41 42 43 21 CE 20"},
        {"A B", "A B", "CC 41 C2 42 41 CE 20"},
        {"  AB  ", "AB", "CC 41 42 CA CE 20"},
        {"", "", "CC 21 CE 20"},
        {"XGZ", "XGZ", "CC 58 47 5A C2 CE 20"}, // check 0
        {"XCZ", "XCZ", "CC 58 43 5A C3 CE 20"}, // check 95
        {"ABC_02_R1", "ABC_02_R1", nullptr},
        {"8001234567897", "8001234567897", nullptr},
    };
    for (const auto& c : casi) {
        // Code128b trims its argument in place, so the comparisons after the call work on the
        // trimmed text. A null font skips the byte check and leaves only the symbols and bars to
        // compare.
        QString dati = QString::fromLatin1(c.dati);
        const QString font = Code128b(dati);
        EXPECT_EQ(dati, QString::fromLatin1(c.resta)) << c.dati;
        if (c.font) {
            EXPECT_EQ(esadecimale(font), QString::fromLatin1(c.font)) << c.dati;
        }
        const QList<int> simboli = simboliFontCode128(font);
        EXPECT_EQ(simboli, simboliCode128b(dati)) << c.dati;
        if (!dati.isEmpty()) { // zint refuses empty data
            EXPECT_EQ(moduliCode128(simboli), moduliZint(dati, BARCODE_CODE128B)) << c.dati;
        }
    }
    // Start B, check 1, Stop, as the published table draws them.
    EXPECT_EQ(moduliCode128(simboliFontCode128(QString(QChar(204)) + QChar(33) + QChar(206) + QChar(32))),
              QStringLiteral("11010010000" "11001101100" "1100011101011"));
}

// Set C packs two digits into a symbol: other characters are dropped and an odd count gets a
// leading 0. For "012345" the check is 105 + 1 x 1 + 23 x 2 + 45 x 3 = 287, modulo 103 = 81. Type
// 0 gives the font string, 1 the digits with the check, 2 a blank and the check, 3 nothing.
TEST(Code128, SetCFontStringsReturnTypesAndBars) {
    const struct {
        const char* dati;
        int tipo;
        const char* resta;
        const char* atteso; // hex of the font string for type 0, else the text
    } casi[] = {
        {"12345", 0, "012345", "CD 21 37 4D 71 CE 20"},
        {"12345", 1, "012345", "01234581"},
        {"12345", 2, "012345", " 81"},
        {"12345", 3, "012345", ""},
        {"AB12C3", 1, "0123", "012349"}, // 105 + 1 + 23 * 2 = 152, check 49
        {" 9900 ", 0, "9900", nullptr},
    };
    for (const auto& c : casi) {
        QString dati = QString::fromLatin1(c.dati);
        const QString r = Code128c(dati, c.tipo);
        EXPECT_EQ(dati, QString::fromLatin1(c.resta)) << c.dati << " " << c.tipo;
        if (c.tipo == 0) {
            if (c.atteso) {
                EXPECT_EQ(esadecimale(r), QString::fromLatin1(c.atteso)) << c.dati;
            }
            // zint chooses the code set itself here, and for an even run of digits like these it
            // picks set C, so the bars can be compared.
            EXPECT_EQ(moduliCode128(simboliFontCode128(r)), moduliZint(dati, BARCODE_CODE128)) << c.dati;
        } else {
            EXPECT_EQ(r, QString::fromLatin1(c.atteso)) << c.dati << " " << c.tipo;
        }
    }
}

// One unknown character between a valid start and stop empties the whole result; no partial list
// comes back.
TEST(Code128, AFontStringWithForeignCharactersDecodesToNothing) {
    EXPECT_TRUE(simboliFontCode128(QString(QChar(204)) + QChar(0xE0) + QChar(206)).isEmpty());
}

} // namespace
} // namespace bn
