#include "base/Cp1252.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(Cp1252, EncodesTheCharactersBeyondLatin1) {
    const QString text = QString::fromUtf8("€ Š œ é ü");
    const QByteArray bytes("\x80 \x8A \x9C \xE9 \xFC");
    EXPECT_EQ(toCp1252(text), bytes);
    EXPECT_EQ(fromCp1252(bytes), text);
    EXPECT_TRUE(fitsCp1252(text));
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    const struct {
        const char* utf8;
        const char* bytes;
    } cases[] = {
        {"a\u0100b", "a?b"},           // Latin Extended-A, not in the code page
        {"x\U0001F600y", "x?y"},       // one character outside the BMP, one mark
        {"\u20AC\u2019\u0394", "\x80\x92?"},
        {"\x1A", "\x1A"},               // a real SUB stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(toCp1252(text), QByteArray(c.bytes));
        EXPECT_EQ(fitsCp1252(text), QByteArray(c.bytes).count('?') == 0);
    }
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
    // the five bytes the code page leaves undefined read as C1 controls
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x9F), QChar(0x0178));
}

} // namespace
} // namespace bn
