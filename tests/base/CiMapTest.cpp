/*
 * Exercises a map whose string keys match without regard to case while keeping their insertion
 * order and first spelling. Failing calls are run through a helper that turns the thrown error
 * into its number, and the order is read back from the entries. After removals and replacements
 * the lookups are repeated, since positions have moved by then.
 */
#include "base/CiMap.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace bn {
namespace {

// Gives 0 when nothing is thrown, so an expected error that never comes fails the comparison.
// Other exception types pass through.
template <typename F> int errorNumberOf(F&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

QStringList keysOf(const CiMap<int>& m) {
    QStringList keys;
    for (const auto& [k, v] : m.entries())
        keys << k;
    return keys;
}

TEST(CiMap, KeysCompareWithoutCase) {
    CiMap<int> m;
    m.add("Roma", 1);
    // An accented letter shows that case folding reaches beyond ASCII.
    m.add(QString::fromUtf8("Città"), 2);
    EXPECT_EQ(m.item("ROMA"), 1);
    EXPECT_EQ(m.item(QString::fromUtf8("CITTÀ")), 2);
    EXPECT_TRUE(m.contains("roma"));
    EXPECT_EQ(m.value("rOmA"), 1);
    EXPECT_EQ(m.value("Milano"), std::nullopt);
    // item() gives a reference, so assigning through it changes the stored entry.
    m.item("roma") = 10;
    EXPECT_EQ(m.item("Roma"), 10);
}

TEST(CiMap, RepeatedKeyAndMissingKeyRaiseErrors) {
    CiMap<int> m;
    m.add("Roma", 1);
    EXPECT_EQ(errorNumberOf([&] { m.add("ROMA", 2); }), err::DuplicateKey);
    EXPECT_EQ(m.item("Roma"), 1);
    EXPECT_EQ(m.count(), 1);
    EXPECT_EQ(errorNumberOf([&] { (void)m.item("Milano"); }), err::InvalidCall);
    const CiMap<int>& cm = m;
    EXPECT_EQ(errorNumberOf([&] { (void)cm.item("Milano"); }), err::InvalidCall);
}

TEST(CiMap, KeepsInsertionOrderThroughChanges) {
    CiMap<int> m;
    for (const char* k : {"c", "A", "b", "D"})
        m.add(k, 0);
    EXPECT_TRUE(m.remove("a"));
    EXPECT_FALSE(m.remove("a"));
    EXPECT_FALSE(m.set("B", 5)); // replaces in place, keeps the first spelling
    EXPECT_TRUE(m.set("e", 6));
    m.add("A", 7);
    // Removing "A" leaves c, b, D; "e" goes to the end, and "A" added again comes after it rather
    // than in its old place.
    EXPECT_EQ(keysOf(m), (QStringList{"c", "b", "D", "e", "A"}));
    // lookups still land on the right entries after the shift
    EXPECT_EQ(m.item("B"), 5);
    EXPECT_EQ(m.item("d"), 0);
    EXPECT_EQ(m.item("E"), 6);
    EXPECT_EQ(m.item("a"), 7);
    m.clear();
    EXPECT_TRUE(m.isEmpty());
    EXPECT_FALSE(m.contains("c"));
}

} // namespace
} // namespace bn
