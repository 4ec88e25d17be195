/*
 * Pins the text forms that values take on their way into the invoice file: escaped characters,
 * amounts with a fixed number of decimals, the five-character counter and the Latin-only text the
 * schema takes. Each test is a table of input and expected output, and no row depends on an
 * earlier one.
 */
#include "einvoice/FormatoXml.h"

#include "base/Currency.h"

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

TEST(FormatoXml, CleanForXMLEscapesForTheFile) {
    // Input is not taken as already escaped: "&amp;" comes out as "&amp;amp;", so a text must pass
    // through once only. The entity number of ž is 158, its Windows-1252 code, not its Unicode
    // number 382.
    const std::vector<std::pair<QString, QString>> casi = {
        {"A & B", "A &amp; B"},
        {QStringLiteral("l’acqua"), "l&apos;acqua"},
        {"l'acqua", "l&apos;acqua"},
        {QStringLiteral("Caffè"), "Caff&#232;"},
        {"a > b < c", "a &gt; b &lt; c"},
        {"\"x\"", "&quot;x&quot;"},
        {"&amp;", "&amp;amp;"},
        {QStringLiteral("\u00A0\u00B0\u00FF"), "&#160;&#176;&#255;"},
        // Codes up to 156 and characters outside the code page stay.
        {QStringLiteral("œ ł"), QStringLiteral("œ ł")},
        {QStringLiteral("ž"), "&#158;"},
        {QStringLiteral("Ÿ"), QStringLiteral("Ÿ")},
        {"", ""},
    };
    for (const auto& [in, out] : casi)
        EXPECT_EQ(CleanForXML(in), out) << in.toStdString();
}

TEST(FormatoXml, FormatDenaroRoundsInDecimalHalfAwayFromZero) {
    struct Caso {
        double valore;
        int decimali;
        const char* atteso;
    };
    // The double nearest 0.285 lies just under it, so rounding the binary value would give 0.28. A
    // negative amount that rounds to nothing loses its sign: -0.004 gives 0.00.
    const std::vector<Caso> casi = {
        {Currency::fromDecimalText("0.285").toDouble(), 2, "0.29"},
        {1234.5, 2, "1234.50"},
        {-3, 2, "-3.00"},
        {0.5, 4, "0.5000"},
        {0, 2, "0.00"},
        {-0.5, 2, "-0.50"},
        {-0.004, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {1.0005, 3, "1.001"},
        {-1.0005, 3, "-1.001"},
        {12.5, 6, "12.500000"},
        {1234567.891, 2, "1234567.89"},
        {0.1 + 0.2, 2, "0.30"},
        {static_cast<double>(12.345f), 2, "12.35"},
        {99999999.995, 2, "100000000.00"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FormatDenaro(c.valore, c.decimali), QString::fromLatin1(c.atteso)) << c.valore << " " << c.decimali;
}

TEST(FormatoXml, IncrementaProgressivoCountsInThirtySixSymbols) {
    // The carry runs from the right and the length stays: in "E0-9Z" the Z turns to 0 and carries,
    // 9 becomes A and the stray "-" counts as 0, giving "E00A0". After ZZZZZ the count starts
    // over.
    const std::vector<std::pair<const char*, const char*>> casi = {
        {"E0000", "E0001"}, {"E0009", "E000A"}, {"E000Z", "E0010"}, {"EZZZZ", "F0000"},
        {"ZZZZZ", "00000"}, {"e000a", "E000B"}, {"E00Y9", "E00YA"}, {"E0-9Z", "E00A0"}, {"", ""},
    };
    for (const auto& [in, out] : casi)
        EXPECT_EQ(IncrementaProgressivo(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

// Values become text the schema's Latin types admit, and raw values are
// escaped only where XML needs it.
TEST(FormatoXml, ValueFormsMapWhatTheSchemaRefuses) {
    struct Caso {
        QString in;
        QString raw, upper, clean;
    };
    // ÿ ends as Y in the upper form because its capital Ÿ lies outside Latin-1. The literal before
    // "d" is split there, or the d would be read as part of the hex escape.
    const std::vector<Caso> casi = {
        {QStringLiteral("10 €"), "10 EUR", "10 EUR", "10 EUR"},
        {QStringLiteral("“Rossi” – l’oste…"), "\"Rossi\" - l'oste...", "\"ROSSI\" - L'OSTE...",
         "&quot;Rossi&quot; - l&apos;oste..."},
        {QStringLiteral("žŸ—"), "zY-", "ZY-", "zY-"},
        {QStringLiteral("a\tb\r\nc\x01" "d"), "a b  cd", "A B  CD", "a b  cd"},
        {"A&B<1>", "A&amp;B&lt;1&gt;", "A&amp;B&lt;1&gt;", "A&amp;B&lt;1&gt;"},
        {QStringLiteral("it è"), QStringLiteral("it è"), QStringLiteral("IT È"), "it &#232;"},
        {QStringLiteral("ÿ"), QStringLiteral("ÿ"), "Y", "&#255;"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(valoreRaw(c.in), c.raw) << c.in.toStdString();
        EXPECT_EQ(valoreUpper(c.in), c.upper) << c.in.toStdString();
        EXPECT_EQ(valoreClean(c.in), c.clean) << c.in.toStdString();
    }
}

} // namespace
} // namespace bn::fe
