// The model's collection rules: keys without regard to case, the lenient
// field list and the strict other lists.
#include "components/vistora/ReportModel.h"

#include "components/vistora/VantuPreview.h"

#include <functional>
#include <gtest/gtest.h>

namespace bn::vistora {
namespace {

// Returns the number of the RuntimeError the step throws, or 0 if it throws nothing. Another kind
// of exception is not caught and fails the test.
int32_t errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(ReportModelTest, FieldsKeepTheFirstOfAKeyAndNeverFail) {
    Fields fields;
    const auto first = fields.Add(1, 2, -1, -1, "NOME", QVariant(), 0, 0, "Arial", 10, 0, {}, 0, "NOME");
    // The key differs only in case, so the list keeps the first field. The caller still gets an
    // object it can write to, but what it sets there never reaches the list.
    const auto second = fields.Add(5, 6, -1, -1, "nome", QVariant(), 0, 0, "Arial", 10, 0, {}, 0, "nome");
    ASSERT_TRUE(second); // returned, in no list
    EXPECT_EQ(fields.Count(), 1);
    EXPECT_EQ(fields.Item("Nome"), first);
    EXPECT_NE(fields.Item("Nome"), second);

    // Without a key: as many as wanted, found by position.
    fields.Add(0, 0, 0, 0, "", QVariant(), 0, 0, "", 0, 0);
    fields.Add(0, 0, 0, 0, "", QVariant(), 0, 0, "", 0, 0);
    EXPECT_EQ(fields.Count(), 3);
    // Positions count from 1: NOME is first and the two fields without a key are second and third.
    // Positions 0 and 4 give null and not an error.
    EXPECT_TRUE(fields.Item(3));
    EXPECT_FALSE(fields.Item(0));
    EXPECT_FALSE(fields.Item(4));
    EXPECT_FALSE(fields.Item("missing"));
    fields.Remove("missing");
    fields.Remove(9);
    EXPECT_EQ(fields.Count(), 3);
    // Removing by position also frees the key, so the lookup by name below finds nothing.
    fields.Remove(1);
    EXPECT_FALSE(fields.Item("NOME"));
    EXPECT_EQ(fields.Count(), 2);
}

TEST(ReportModelTest, AFieldAlignmentBeyondSixteenBitsStaysZeroAndTheRestIsSet) {
    Fields fields;
    // 40000 and 70000 exceed 32767, the largest signed 16-bit value. Each is left at zero without
    // an error, and the arguments after it are still stored. TextFields, by contrast, refuses the
    // same alignment.
    const auto f = fields.Add(1, 2, 3, 4, "A", QStringLiteral("v"), 40000, 5, "Courier", 12, 255, "ST", 70000, "A");
    EXPECT_EQ(f->Alignment, 0);
    EXPECT_EQ(f->SubTotalType, 0);
    EXPECT_EQ(f->Style, 5);
    EXPECT_EQ(f->Color, 255);
    EXPECT_EQ(f->Size, 12);
    EXPECT_EQ(f->SubTotalName, "ST");
    EXPECT_EQ(f->Value.toString(), "v");
    EXPECT_EQ(fields.Count(), 1);
}

// Unlike Fields, these lists throw on a taken key, a missing key or a position out of range, so
// the host learns of the mistake.
TEST(ReportModelTest, TheOtherListsRefuseWhatTheyCannotDo) {
    Lines lines;
    TextFields texts;
    Images images;
    SubTotals totals;
    // One entry in each list is enough: position 2 is then just past the end, and the counts at
    // the end must all still be 1.
    lines.Add(1, 1, 2, 2, 1, 0, 0, "L");
    texts.Add(1, 2, "t", 0, 0, "Arial", 10, 0, "T");
    images.Add(1, 1, "pic", 0, nullptr, 10, 20, "P");
    totals.Add("ST", "st");

    // The steps share the four lists, so a failed step that left something behind would show in
    // the final counts. The repeated keys differ from the first ones only in case.
    const std::vector<std::pair<const char*, std::function<void()>>> failing = {
        {"line key taken", [&] { lines.Add(1, 1, 2, 2, 1, 0, 0, "l"); }},
        {"text key taken", [&] { texts.Add(1, 2, "t", 0, 0, "Arial", 10, 0, "t"); }},
        {"image key taken", [&] { images.Add(1, 1, "x", 0, nullptr, 1, 1, "p"); }},
        {"sub-total key taken", [&] { totals.Add("ST", "ST"); }},
        {"line position 0", [&] { lines.Item(0); }},
        {"line position past the end", [&] { lines.Item(2); }},
        {"text key missing", [&] { texts.Item("nope"); }},
        {"image removal of a missing key", [&] { images.Remove("nope"); }},
        {"sub-total removal past the end", [&] { totals.Remove(5); }},
        {"text Y not a number", [&] { texts.Add(1, QStringLiteral("abc"), "t", 0, 0, "", 0, 0); }},
        {"text Y beyond 16 bits", [&] { texts.Add(1, 40000.0, "t", 0, 0, "", 0, 0); }},
        {"text alignment beyond 16 bits", [&] { texts.Add(1, 1, "t", 40000, 0, "", 0, 0); }},
    };
    for (const auto& [name, step] : failing) {
        SCOPED_TRACE(name);
        // Any error number will do here; only the one for a taken key is fixed, by the last check
        // of the test.
        EXPECT_NE(errorOf(step), 0);
    }
    // Failed adds left every list as it was.
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(texts.Count(), 1);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_EQ(totals.Count(), 1);
    EXPECT_EQ(errorOf([&] { lines.Add(1, 1, 2, 2, 1, 0, 0, "l"); }), err::DuplicateKey);
}

TEST(ReportModelTest, TextYIsRoundedHalvesToEvenAndImagesTakeHeightFirst) {
    TextFields texts;
    // 12.5 tells this rounding from the usual one, which would give 13, and 13.5 tells it from
    // cutting off the decimals, which would also give 13. The text "7" is accepted because it
    // converts to a number.
    EXPECT_EQ(texts.Add(1, 12.5, "a", 0, 0, "", 0, 0)->Y, 12);
    EXPECT_EQ(texts.Add(1, 13.5, "a", 0, 0, "", 0, 0)->Y, 14);
    EXPECT_EQ(texts.Add(1, QStringLiteral("7"), "a", 0, 0, "", 0, 0)->Y, 7);
    Images images;
    // The two sizes are 30 and then 40, and the first is the height. Swapping them would compile
    // without a warning and distort the picture.
    const auto i = images.Add(1, 2, "pic", 0, nullptr, 30, 40);
    EXPECT_FLOAT_EQ(i->Height, 30);
    EXPECT_FLOAT_EQ(i->Width, 40);
    EXPECT_EQ(images.Count(), 1);
    EXPECT_FALSE(images.find("pic")); // added without a key
}

TEST(ReportModelTest, ClearOnAnEmptyListDoesNothingAndSubTotalsStartAtZero) {
    Lines lines;
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_TRUE(lines.entries().empty());
    SubTotals totals;
    EXPECT_EQ(totals.Add("ST", "ST")->Value, 0.0);
}

// Sections are held by shared pointer: the control takes the very object it is given, and the old
// one lives on for as long as the host holds it. Body and myBody are two ways to the same object,
// before and after a replacement.
TEST(ReportModelTest, ReplacingASectionSharesItWithTheHost) {
    VantuPreview control;
    const auto oldHead = control.Head();
    oldHead->Fields()->Add(0, 0, -1, -1, "Old", QVariant(), 0, 0, "", 0, 0, {}, 0, "Old");
    auto mine = std::make_shared<Head>();
    control.setHead(mine);
    EXPECT_EQ(control.Head(), mine);
    EXPECT_TRUE(oldHead->Fields()->find("Old")); // still alive with the host
    EXPECT_EQ(control.Body(), control.myBody());
    auto body = std::make_shared<Body>();
    control.setBody(body);
    EXPECT_EQ(control.myBody(), body);
}

TEST(ReportModelTest, CopyBodyFieldsCopiesFieldsAndTextsOnly) {
    Body origin, destination;
    origin.Fields()->Add(1, 2, 3, 4, "Desc", QStringLiteral("abc"), 1, 2, "Courier", 12, 255, "ST", 1, "Desc");
    origin.TextFields()->Add(5, 6, QStringLiteral("€"), 2, 1, "Arial", 9, 7);
    origin.Lines()->Add(1, 1, 2, 2, 1, 0, 0);
    origin.LinesStartY = 10;
    // This field must be gone afterwards: the destination's fields are replaced, not added to.
    destination.Fields()->Add(0, 0, 0, 0, "Old", QVariant(), 0, 0, "", 0, 0, {}, 0, "Old");
    ReportEngine::CopyBodyFields(origin, destination);
    ASSERT_EQ(destination.Fields()->Count(), 1);
    const auto f = destination.Fields()->Item("desc");
    ASSERT_TRUE(f);
    // A separate object lets the copy take new values without changing the origin.
    EXPECT_NE(f, origin.Fields()->Item("Desc")); // a new object
    EXPECT_EQ(f->Value.toString(), "abc");
    EXPECT_FLOAT_EQ(f->EndY, 4);
    EXPECT_EQ(f->SubTotalName, "ST");
    EXPECT_EQ(f->SubTotalType, 1);
    EXPECT_EQ(f->Size, 12);
    ASSERT_EQ(destination.TextFields()->Count(), 1);
    EXPECT_EQ(destination.TextFields()->at(1)->Y, 6);
    EXPECT_EQ(destination.TextFields()->at(1)->Color, 7);
    // Lines and the body's measures stay out of the copy, so the destination keeps its own layout:
    // no lines, and a start still at 0.
    EXPECT_EQ(destination.Lines()->Count(), 0);
    EXPECT_EQ(destination.LinesStartY, 0);
}

} // namespace
} // namespace bn::vistora
