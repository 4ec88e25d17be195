#include "core/Ean13.h"

#include "tests/core/helpers/HelpersTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>
#include <memory>
#include <zint.h>

namespace bn::test {
namespace {

// An independent encoder: zint computes the check digit of 12 digits and
// refuses 13 digits whose check digit is wrong.
struct Zint {
    int error = 0;
    QString text;
};

Zint zintEncode(const QString& digits) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_EANX;
    const QByteArray data = digits.toLatin1();
    Zint out;
    out.error = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                static_cast<int>(data.size()));
    out.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    return out;
}

// The full EAN-13 zint makes of 12 digits.
QString zintComplete(const QString& twelve) {
    const Zint z = zintEncode(twelve);
    EXPECT_LT(z.error, ZINT_ERROR) << twelve.toStdString();
    return z.text;
}

bool zintAccepts(const QString& thirteen) {
    return zintEncode(thirteen).error < ZINT_ERROR;
}

const char* const kTwelveDigits[] = {"400638133393", "212345112345", "000000000000", "978020137962",
                                     "800123456789", "590123412345", "999999999999", "211111100100"};

TEST(Ean13Test, CheckDigitsAgreeWithAnIndependentEncoder) {
    for (const char* twelve : kTwelveDigits) {
        QString code = QString::fromLatin1(twelve);
        const QString full = zintComplete(code);
        EXPECT_EQ(CalcolaCheckEan13(code), full.right(1)) << twelve;
        QString toComplete = QString::fromLatin1(twelve);
        EXPECT_EQ(CompletaEan13(toComplete), full) << twelve;
        QString toVerify = full;
        EXPECT_TRUE(VerificaEan13(toVerify)) << twelve;
        clsEAN13 ean;
        EXPECT_EQ(ean.CalculateCheck(QString::fromLatin1(twelve)), full.right(1)) << twelve;
        EXPECT_TRUE(ean.Validate(full)) << twelve;
        // Every other last digit is refused here and by the encoder.
        for (char d = '0'; d <= '9'; ++d) {
            const QString other = full.left(12) + QLatin1Char(d);
            if (other == full) continue;
            QString v = other;
            EXPECT_FALSE(VerificaEan13(v)) << other.toStdString();
            EXPECT_FALSE(zintAccepts(other)) << other.toStdString();
        }
    }
}

TEST(Ean13Test, ModuleFunctionsOnTheEdgeCases) {
    QString code = QStringLiteral("400638133393");
    EXPECT_EQ(CalcolaCheckEan13(code), "1");
    code = QStringLiteral(" 4006381333939 "); // any 13th character
    EXPECT_EQ(CalcolaCheckEan13(code), "1");
    EXPECT_EQ(code, "400638133393"); // trimmed and cut to 12
    code = QStringLiteral("40063813339");
    EXPECT_EQ(CalcolaCheckEan13(code), "");
    code = QStringLiteral("12345678901A");
    EXPECT_EQ(CalcolaCheckEan13(code), "");
    code = QStringLiteral("40063813339312");
    EXPECT_EQ(CalcolaCheckEan13(code), "");

    code = QStringLiteral(" 400638133393");
    EXPECT_EQ(CompletaEan13(code), "4006381333931");
    EXPECT_EQ(code, "400638133393");
    code = QStringLiteral("40063813339");
    EXPECT_EQ(CompletaEan13(code), "40063813339");
    code = QStringLiteral("4006381333A3");
    EXPECT_EQ(CompletaEan13(code), "4006381333A3");

    for (const char* c : {"4006381333931", " 4006381333931 "}) {
        code = QString::fromLatin1(c);
        EXPECT_TRUE(VerificaEan13(code)) << c;
    }
    for (const char* c : {"4006381333932", "400638133393", "", "400638133393A", "40063813339311"}) {
        code = QString::fromLatin1(c);
        EXPECT_FALSE(VerificaEan13(code)) << c;
    }
}

// The check shows the wait pointer only while it works, and leaves alone a
// pointer its caller had set (the busy window's).
TEST(Ean13Test, VerifyPutsBackThePointerItFound) {
    QString code = QStringLiteral("4006381333931");
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    VerificaEan13(code);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    code = QStringLiteral("123");
    VerificaEan13(code);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(Ean13Test, DecodesInStorePriceBarcodes) {
    ASSERT_EQ(zintComplete(QStringLiteral("212345112345")), "2123451123451");
    clsEAN13 ean;
    EXPECT_TRUE(ean.Decode(QStringLiteral("2123451123451")));
    EXPECT_TRUE(ean.fValidCode());
    EXPECT_EQ(ean.StoreFunction(), "1");
    EXPECT_EQ(ean.ProductCode(), "23451");
    EXPECT_EQ(ean.Price(), Currency::fromDecimalText(QStringLiteral("123.45")));
    EXPECT_EQ(ean.LastErr(), "");

    // A weight multiplier: the five digits are grams at 1/1000.
    ean.setPriceMultiplier(Currency::fromDecimalText(QStringLiteral("0.001")));
    EXPECT_TRUE(ean.Decode(QStringLiteral("2123451123451")));
    EXPECT_EQ(ean.Price(), Currency::fromDecimalText(QStringLiteral("12.345")));

    // Not beginning with 2: the whole code is the product.
    const QString plain = zintComplete(QStringLiteral("800123456789"));
    ean.Reset();
    EXPECT_TRUE(ean.Decode(plain));
    EXPECT_EQ(ean.ProductCode(), plain);
    EXPECT_EQ(ean.StoreFunction(), " ");
    EXPECT_EQ(ean.Price(), Currency());

    // Without the check digit test, 12 digits beginning with 2 carry a price.
    ean.Reset();
    ean.setNoCheckDigitTest(true);
    EXPECT_TRUE(ean.Decode(QStringLiteral("212345112345")));
    EXPECT_EQ(ean.ProductCode(), "23451");
    EXPECT_EQ(ean.Price(), Currency::fromDecimalText(QStringLiteral("123.45")));

    // An 11-digit code (a UPC-A) gets a leading 0: its own last digit is
    // the check digit of the EAN-13 with two leading zeros.
    ean.Reset(); // keeps NoCheckDigitTest
    EXPECT_TRUE(ean.NoCheckDigitTest());
    ean.setNoCheckDigitTest(false);
    const QString upc = zintComplete(QStringLiteral("001234567890")).mid(2);
    ASSERT_EQ(upc.size(), 11);
    EXPECT_TRUE(ean.Decode(upc));
    EXPECT_EQ(ean.ProductCode(), QLatin1Char('0') + upc);
    EXPECT_FALSE(ean.Decode(upc.left(10) + QLatin1Char(upc.at(10) == QLatin1Char('9') ? '0' : '9')));
}

TEST(Ean13Test, DecodeRefusals) {
    clsEAN13 ean;
    EXPECT_FALSE(ean.Decode(QStringLiteral("2123451123")));
    EXPECT_EQ(ean.LastErr(), "NOT VALID CODE");
    EXPECT_FALSE(ean.fValidCode());

    EXPECT_FALSE(ean.Decode(QStringLiteral("2123451123452"))); // wrong check digit
    EXPECT_EQ(ean.LastErr(), "NOT VALID CODE");
    EXPECT_FALSE(ean.fValidCode());

    // A 12-digit code is read as having lost its leading 0.
    EXPECT_FALSE(ean.Decode(QStringLiteral("212345112345")));
    const QString withZero = zintComplete(QStringLiteral("021234511234"));
    EXPECT_TRUE(ean.Decode(withZero.mid(1)));
    EXPECT_EQ(ean.Code(), withZero);
    EXPECT_EQ(ean.ProductCode(), withZero);

    // Price digits that are not a number: the error text, the code kept valid.
    ean.Reset();
    ean.setNoCheckDigitTest(true);
    EXPECT_FALSE(ean.Decode(QStringLiteral("2123451ABCDE")));
    EXPECT_NE(ean.LastErr(), "");
    EXPECT_TRUE(ean.fValidCode());
}

TEST(Ean13Test, ClassMembers) {
    clsEAN13 ean;
    EXPECT_EQ(ean.PriceMultiplier(), Currency::fromDecimalText(QStringLiteral("0.01")));
    EXPECT_EQ(ean.StoreFunction(), " ");
    EXPECT_FALSE(ean.fValidCode());
    EXPECT_FALSE(ean.NoCheckDigitTest());

    // A letter counts 0 in the class's own check, where the module refuses it.
    EXPECT_EQ(ean.CalculateCheck(QStringLiteral("12345678901A")), "4");
    QString same = QStringLiteral("12345678901A");
    EXPECT_EQ(CalcolaCheckEan13(same), "");
    EXPECT_EQ(ean.CalculateCheck(QStringLiteral("40063813339")), zintComplete("040063813339").right(1));
    EXPECT_EQ(ean.CalculateCheck(QStringLiteral("4006381333931")), "?");

    // An empty or blank code argument works on the current code.
    ean.setCode(QStringLiteral("4006381333931"));
    EXPECT_TRUE(ean.Validate(QStringLiteral("   ")));
    EXPECT_EQ(ean.CalculateCheck(), "?");
    EXPECT_TRUE(ean.Decode());
    EXPECT_TRUE(ean.fValidCode());
    ean.setCode(QStringLiteral("4006381333931")); // writing the code clears the mark
    EXPECT_FALSE(ean.fValidCode());

    ean.setNoCheckDigitTest(true);
    EXPECT_TRUE(ean.Validate(QStringLiteral("123")));
    ean.Reset();
    EXPECT_EQ(ean.Code(), "");
    EXPECT_EQ(ean.ProductCode(), "");
}

} // namespace
} // namespace bn::test
