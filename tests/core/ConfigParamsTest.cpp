/*
 * Checks a list of parameters found by text, whatever its case, or by position counted from 1.
 * Looking up an unknown name adds an empty entry, so a lookup can change the list, while a
 * position out of range or an unknown text that reads as a number gives null.
 */
#include "core/ConfigParams.h"

#include "base/RuntimeError.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

TEST(ConfigParamsTest, AskingForANewNameAddsItEmptyOnceWhateverItsCase) {
    ConfigParams params;
    ConfigParam* p = params.Item(QStringLiteral("Prova"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Key, "Prova");
    EXPECT_EQ(p->Value(), "");
    EXPECT_EQ(params.Count(), 1);
    p->setValue("1");
    // Comparing pointers proves that the same entry is returned, not a second one with an equal
    // value.
    EXPECT_EQ(params.Item(QStringLiteral("prova")), p);
    EXPECT_EQ(params.Item(QStringLiteral("PROVA"))->Value(), "1");
    EXPECT_EQ(params.Count(), 1);
}

TEST(ConfigParamsTest, PositionsAndNumericTextsNeverAdd) {
    ConfigParams params;
    params.Add("a", "1", "A");
    ConfigParam& second = params.Add("b", "2", "");
    params.Add("c", "3", "C");
    EXPECT_EQ(params.Item(5), nullptr);
    EXPECT_EQ(params.Item(0), nullptr);
    EXPECT_EQ(params.Item(QStringLiteral("12")), nullptr);
    EXPECT_EQ(params.Item(QStringLiteral("1,5")), nullptr);
    EXPECT_EQ(params.Count(), 3);
    EXPECT_EQ(params.Item(2), &second); // by position, whatever its key
    EXPECT_EQ(params.Item(2.0)->Value(), "2");

    // A key that reads as a number is still found by its text.
    params.Add("n", "x", "12");
    EXPECT_EQ(params.Item(QStringLiteral("12"))->Value(), "x");
}

TEST(ConfigParamsTest, RepeatedKeysAndMissingRemovalsRaise) {
    ConfigParams params;
    params.Add("RT", "1", "RT");
    try {
        params.Add("rt", "0", "rt");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::DuplicateKey);
    }
    params.Add("free", "x", ""); // without a key: only by position or a walk
    params.Add("again", "y", "");
    // The count is RT, free and again: the refused duplicate left nothing behind.
    EXPECT_EQ(params.Count(), 3);
    EXPECT_THROW(params.Remove(QStringLiteral("missing")), RuntimeError);
    EXPECT_THROW(params.Remove(9), RuntimeError);

    params.Remove(QStringLiteral("rt"));
    QStringList walked;
    // Key holds the first argument of Add, so entries added without a lookup text still show a
    // name.
    for (const ConfigParam& p : params)
        walked << p.Key + "=" + p.Value();
    EXPECT_EQ(walked, (QStringList{"free=x", "again=y"}));
    // Removal closes the gap: "free" leaves position 1 and "again" moves into it.
    params.Remove(1);
    EXPECT_EQ(params.Item(1)->Key, "again");
    // The removed key can be used again.
    params.Add("RT", "2", "RT");
    EXPECT_EQ(params.Item(QStringLiteral("rt"))->Value(), "2");
}

} // namespace
} // namespace bn::test
