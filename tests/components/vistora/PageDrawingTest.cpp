// Page drawing on the recording surface. Its font is simple: at 10 points a
// character is 100 twips wide and a line 230 twips high, so the line step is
// 4 mm (253 twips / 57).
#include "tests/components/vistora/VistoraFixture.h"

#include "base/Clock.h"

#include <QImage>

#include <cmath>

namespace bn::vistora {
namespace {

// The exact factor for expected positions, about 56.7. The line step divides by 57 instead, so the
// two must not be exchanged.
constexpr double k = TwipsPerMm;

// Puts the engine on a recording surface, so that a test can compare what was drawn, item by item,
// in twips.
class PageDrawingTest : public test::VistoraFixture {
protected:
    void SetUp() override {
        engine.setSurface(&surface);
        surface.setPaperSize(9);
        // Tests call this again between cases to get an empty sheet, so that item counts and
        // indexes start from 0.
        surface.startDocument();
    }
    // Looks up the last sheet at each call, so after startDocument() or newSheet() it gives the
    // items of the new sheet.
    const std::vector<DrawItem>& items() const { return surface.sheets().back().items; }
    // Draws one field at 10 points and gives the height used.
    float field(QVariant value, float x, float y, float endX, float endY, int32_t alignment = 0,
                int16_t style = 0, const QString& font = QStringLiteral("Arial"), bool body = false) {
        // sField takes the value by reference and leaves in it what was not printed, so it works
        // on a member that the test can look at afterwards.
        m_rest = value;
        const float h = engine.sField(m_rest, x, y, endX, endY, alignment, font, 10, style, 0, 0, body);
        // sField has overwritten endY with the lower end of what it drew; the parameter is a copy,
        // so the result is saved here.
        m_endY = endY;
        return h;
    }
    QVariant m_rest;
    float m_endY = 0;
};

TEST_F(PageDrawingTest, ASingleLineIsPlacedByItsAlignment) {
    struct Case {
        int32_t alignment;
        double left; // twips
    };
    const double x = 100 * k;
    // ABCD is 4 * 100 = 400 twips wide. Alignment 1 ends the text at x, 2 centres it on x, and the
    // unknown value 5 is treated like 0, which starts it at x.
    for (const Case& c : {Case{0, x}, Case{1, x - 400}, Case{2, x - 200}, Case{5, x}}) {
        SCOPED_TRACE(c.alignment);
        surface.startDocument();
        const float h = field(QStringLiteral("ABCD"), 100, 20, -1, -1, c.alignment);
        ASSERT_EQ(items().size(), 1u);
        EXPECT_NEAR(items()[0].x, c.left, 0.01);
        EXPECT_NEAR(items()[0].y, 20 * k, 0.01);
        EXPECT_FLOAT_EQ(h, 4); // one line step
        EXPECT_EQ(m_rest.toString(), "");
    }
}

TEST_F(PageDrawingTest, TheLineStepIsTheSampleHeightAndATenthInWholeMillimetres) {
    // Sample heights of 23 twips a point; 57 twips make a step millimetre.
    struct Case {
        int16_t points;
        float step;
    };
    // The step is cut, not rounded: 20 points give 460 * 1.1 = 506 twips, and 506 / 57 = 8.9
    // becomes 8. At 2 points 50.6 / 57 falls below one millimetre and the step is 0.
    for (const Case& c : {Case{10, 4}, Case{20, 8}, Case{5, 2}, Case{2, 0}}) {
        SCOPED_TRACE(c.points);
        m_rest = QStringLiteral("x");
        // Set anew in each round, because sField writes the lower end of the text into it.
        float endY = -1;
        EXPECT_FLOAT_EQ(engine.sField(m_rest, 10, 10, -1, endY, 0, "Arial", c.points, 0, 0, 0, false), c.step);
    }
}

TEST_F(PageDrawingTest, FontsByNumberOrByNameAndTheStyleBits) {
    struct Case {
        QString font;
        int16_t style;
        QString face;
        bool bold, italic, underline, border;
    };
    // The style is a sum of bits: 1 bold, 2 italic, 4 underline, 8 border. So 9 is bold with a
    // border, and 16 sets none of them. A known face is found in any case and given its proper
    // spelling; the empty name stays empty.
    const std::vector<Case> cases = {
        {"times new roman", 0, "Times New Roman", false, false, false, false},
        {"Arial Black", 1, "Arial Black", true, false, false, false},
        {"", 2, "", false, true, false, false},
        {"COURIER", 4, "Courier", false, false, true, false},
        {"Arial", 9, "Arial", true, false, false, true},
        {"Arial", 16, "Arial", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.toStdString() + " " + std::to_string(c.style));
        surface.startDocument();
        field(QStringLiteral("x"), 0, 0, -1, -1, 0, c.style, c.font);
        const DrawItem& item = items().at(0);
        EXPECT_EQ(item.font.face, c.face);
        EXPECT_EQ(item.font.bold, c.bold);
        EXPECT_EQ(item.font.italic, c.italic);
        EXPECT_EQ(item.font.underline, c.underline);
        EXPECT_EQ(item.border, c.border);
        // Bold, italic and underline are off again afterwards.
        EXPECT_FALSE(surface.font().bold || surface.font().italic || surface.font().underline);
    }
}

TEST_F(PageDrawingTest, TheForegroundColourIsRestored) {
    // A colour other than the one passed to sField, so that a colour left behind by the drawing
    // would show.
    surface.setForeColor(0x123456);
    m_rest = QStringLiteral("x");
    float endY = -1;
    engine.sField(m_rest, 0, 0, -1, endY, 0, "Arial", 10, 0, 255, 0, false);
    EXPECT_EQ(items().at(0).color, 255);
    EXPECT_EQ(surface.foreColor(), 0x123456);
}

TEST_F(PageDrawingTest, TheLayoutModeFollowsEndXAndEndY) {
    const QString longText = QStringLiteral("alpha beta gamma delta");
    struct Case {
        const char* name;
        float endX, endY;
        QStringList lines;
        DrawItem::Kind kind;
    };
    // Y is 10 in all rows. From 10 to 30 there are 20 mm or 1134 twips, room for 11 characters;
    // "alpha beta " is exactly 11 with its blank, so the text breaks there. An EndY of 40 lies
    // below Y and turns the same width into one paragraph.
    const std::vector<Case> cases = {
        {"single line, however wide", -1, -1, {longText}, DrawItem::TextLine},
        {"wrapped at EndX when EndY is 0", 30, 0, {"alpha beta ", "gamma delta"}, DrawItem::TextLine},
        {"wrapped at EndX when EndY is above Y", 30, 5, {"alpha beta ", "gamma delta"}, DrawItem::TextLine},
        {"a box when EndY is below Y", 30, 40, {longText}, DrawItem::Paragraph},
        {"wrapped at the paper's edge when EndX is 0", 0, 0, {longText}, DrawItem::TextLine},
        {"wrapped at the paper's edge when EndX is -2", -2, 0, {longText}, DrawItem::TextLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface.startDocument();
        field(longText, 10, 10, c.endX, c.endY);
        EXPECT_EQ(test::textsOn(surface.sheets().back()), c.lines);
        EXPECT_EQ(items().at(0).kind, c.kind);
    }
}

TEST_F(PageDrawingTest, WrappedLinesStepDownAndTheirHeightIsReturned) {
    const float h = field(QStringLiteral("alpha beta gamma delta"), 10, 10, 30, 0);
    ASSERT_EQ(items().size(), 2u);
    EXPECT_NEAR(items()[0].y, 10 * k, 0.01);
    EXPECT_NEAR(items()[1].y, 14 * k, 0.01);
    // Two lines of 4 mm make 8, and the lower end is 10 + 8 = 18.
    EXPECT_FLOAT_EQ(h, 8);
    EXPECT_FLOAT_EQ(m_endY, 18);
    // Only text wraps: a number prints nothing in this mode and stays.
    surface.startDocument();
    field(42, 10, 10, 30, 0);
    EXPECT_TRUE(items().empty());
    // The number is left whole, where printed text would have left an empty rest.
    EXPECT_EQ(m_rest.toInt(), 42);
}

TEST_F(PageDrawingTest, WrappedLinesAreAlignedInsideTheirArea) {
    // The area is 20 mm (1134 twips); "abc" is 300 twips wide.
    struct Case {
        int32_t alignment;
        double left;
    };
    // The area is rounded to whole twips before the text is placed in it: 1134 - 300 leaves 834
    // for the right alignment and 417 for the centre.
    const double x = 10 * k, area = std::round(20 * k);
    for (const Case& c : {Case{0, x}, Case{1, x + area - 300}, Case{2, x + (area - 300) / 2}}) {
        SCOPED_TRACE(c.alignment);
        surface.startDocument();
        field(QStringLiteral("abc"), 10, 0, 30, 0, c.alignment);
        EXPECT_NEAR(items().at(0).x, c.left, 0.01);
    }
}

TEST_F(PageDrawingTest, ABoxTextIsShortenedWithDotsUntilItFits) {
    // A box 10 mm wide holds five characters a line; 5 mm high, one line.
    struct Case {
        const char* name;
        QString value;
        float endY;
        QString printed;
    };
    // Letters are given up until the text and its three dots fit: of ten letters AB remains, five
    // characters with the dots. Where not even one line fits, the dots alone are printed. Dots
    // already at the end are not doubled, and blanks are left as they are.
    const std::vector<Case> cases = {
        {"a word that fits", "ABCDE", 5, "ABCDE"},
        {"a ten-letter word", "ABCDEFGHIJ", 5, "AB..."},
        {"a box lower than one line", "ABCDEFGHIJ", 1, "..."},
        {"only blanks", "            ", 1, "            "},
        {"a text that ends with dots", "ABCDEFG...", 5, "AB..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface.startDocument();
        const float h = field(c.value, 0, 0, 10, c.endY);
        ASSERT_EQ(items().size(), 1u);
        EXPECT_EQ(items()[0].text, c.printed);
        // The height is that of the box, whatever was printed in it; Y is 0, so it equals EndY.
        EXPECT_FLOAT_EQ(h, c.endY);
        // The letters cut off are not handed back as a rest, so a box never continues on another
        // page.
        EXPECT_EQ(m_rest.toString(), "");
    }
}

TEST_F(PageDrawingTest, EstraiRigaBreaksAtBlanksAndCarriageReturns) {
    // line is what the call returns and rest is what it leaves in the text. The blank at a break
    // stays with the line, and a word without one is cut at the last character that fits. A CR LF
    // behind the line stays in the rest, while those in front of a text are dropped.
    struct Case {
        QString text;
        float width; // mm
        QString line, rest;
    };
    // 100 twips a character: 4 characters need 7.06 mm.
    const std::vector<Case> cases = {
        {"abc def", 7.1f, "abc ", "def"},
        {"abc def", 0, "", "abc def"},
        {"  abc  ", 0, "", "abc"},
        {"abcdefgh", 7.1f, "abcd", "efgh"},
        {"ab\r\ncd", 50, "ab", "\r\ncd"},
        {"\r\n\r\nab\r\n\r\n", 50, "ab", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString testo = c.text;
        EXPECT_EQ(engine.EstraiRiga(testo, 10, 10 + c.width), c.line);
        EXPECT_EQ(testo, c.rest);
    }
    QString testo = QStringLiteral("abc");
    try {
        // An end left of the start is an error, whereas a width of 0 only gives an empty line and
        // leaves the text.
        engine.EstraiRiga(testo, 10, 5);
        ADD_FAILURE() << "a negative width was accepted";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
    }
}

TEST_F(PageDrawingTest, AFieldNarrowerThanOneCharacterEnds) {
    // The head: the text is dropped instead of looping for ever.
    field(QStringLiteral("abc"), 10, 10, 10.5f, 0);
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(m_rest.toString(), "");
    // A bare CR LF that the paper-edge wrap cannot take off either.
    surface.startDocument();
    field(QStringLiteral("\r\n"), 10, 10, 0, 0);
    EXPECT_EQ(m_rest.toString(), "");
    // The body: the line is not cut, so no page is carried over.
    auto& body = *engine.body();
    body.LinesStartY = 10;
    body.LinesEndY = 100;
    body.LineHeight = 5;
    body.Fields()->Add(10, 0, 10.5f, 0, "Narrow", QStringLiteral("abc"), 0, 0, "Arial", 10, 0, {}, 0, "Narrow");
    float y = 10;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    // A line that is cut reports 2, as a later test shows; here that would offer the same text
    // again on the next page.
    EXPECT_EQ(result, 0);
}

TEST_F(PageDrawingTest, SpecialFieldsAreFilledInEveryMode) {
    // The time is fixed so that the date and time fields print known texts.
    Clock::setFixed(QDateTime(QDate(2026, 3, 7), QTime(9, 5)));
    auto& head = *engine.head();
    auto add = [&head](const QString& name, float endX) {
        // The key is the name with EndX behind it. Keys are compared without regard to case, so
        // #PAGE and #page would otherwise be one key and the second field would be lost.
        head.Fields()->Add(10, 10, endX, 0, name, QStringLiteral("host"), 0, 0, "Arial", 10, 0, {}, 0,
                           name + QString::number(endX));
    };
    add("#PAGE", -1);
    add("#page", 50);
    add("#Date", -1);
    add("#TIME", 60);
    // This is the second sheet of the document, hence the page number 2 below.
    surface.newSheet();
    engine.PrintSection(head);
    // The wrapped "#page" holds a number, which prints only in the two other modes.
    EXPECT_EQ(test::textsOn(surface.sheets().back()), (QStringList{"2", "07/03/2026", "09:05"}));
    // The fixed time is shared state and would otherwise reach the tests that run later. The
    // checks above are EXPECTs, so a failure there does not skip this line.
    Clock::reset();

    // In the body the names are ordinary.
    auto& body = *engine.body();
    body.LinesEndY = 100;
    body.Fields()->Add(10, 0, -1, -1, "#DATE", QStringLiteral("mine"), 0, 0, "Arial", 10, 0, {}, 0, "#DATE");
    surface.startDocument();
    float y = 10;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    EXPECT_EQ(test::textsOn(surface.sheets().back()), QStringList{"mine"});
}

TEST_F(PageDrawingTest, SectionsDrawLinesTextsFieldsAndImagesInEveryCopyBand) {
    engine.CopiesPerPage = 2;
    // Half of a 297 mm sheet, so the second copy starts at 148.5 mm.
    engine.CopyBandHeight = 148.5f;
    auto& tail = *engine.tail();
    tail.Lines()->Add(10, 20, 110, 20, 1, 0, 0);
    tail.TextFields()->Add(10, 30, QStringLiteral("Totale"), 0, 0, "Arial", 10, 0);
    // EndY is below Y, which makes this a box. In the second band Y becomes 178.5, so EndY must
    // move along; left at 40 it would lie above Y and the text would be wrapped instead.
    tail.Fields()->Add(50, 30, 80, 40, "Box", QStringLiteral("\r\n12,00"), 0, 0, "Arial", 10, 0, {}, 0, "Box");
    auto picture = std::make_shared<QImage>(4, 4, QImage::Format_RGB32);
    // The height comes before the width here too: 10 and then 20.
    tail.Images()->Add(1, 2, "firma", 0, picture, 10, 20, "firma");
    engine.PrintSection(tail);
    const auto& drawn = items();
    // Four elements in two bands. Within a band the order is line, text, field, image, and the
    // indexes below depend on it.
    ASSERT_EQ(drawn.size(), 8u);
    for (int band = 0; band < 2; ++band) {
        SCOPED_TRACE(band);
        const double b = band * 148.5;
        const DrawItem& rule = drawn[static_cast<size_t>(band * 4)];
        EXPECT_EQ(rule.kind, DrawItem::Rect);
        EXPECT_EQ(rule.y, std::lround((20 + b) * k));
        EXPECT_EQ(rule.height, 0);
        EXPECT_EQ(rule.width, std::lround(100 * k));
        EXPECT_EQ(drawn[static_cast<size_t>(band * 4 + 1)].text, "Totale");
        const DrawItem& box = drawn[static_cast<size_t>(band * 4 + 2)];
        EXPECT_EQ(box.kind, DrawItem::Paragraph); // still a box in the lower copy
        EXPECT_EQ(box.text, "12,00");
        EXPECT_NEAR(box.y, (30 + b) * k, 0.1);
        const DrawItem& image = drawn[static_cast<size_t>(band * 4 + 3)];
        EXPECT_EQ(image.kind, DrawItem::Picture);
        EXPECT_NEAR(image.width, 20 * k, 0.01);
        EXPECT_NEAR(image.height, 10 * k, 0.01);
    }
    // The leading CR LF left the stored value itself.
    EXPECT_EQ(tail.Fields()->find("Box")->Value.toString(), "12,00");
}

TEST_F(PageDrawingTest, ElementsArePlacedAtTheModuleOrigin) {
    engine.ModuleCount = 2;
    // The second module starts at 10, 148. Its origin is added to the element's own place: 5 + 10
    // = 15 across and 6 + 148 = 154 down.
    engine.ModuleOffsets[1] = {10, 148};
    engine.ModuleIndex = 1;
    field(QStringLiteral("x"), 5, 6, -1, -1);
    EXPECT_NEAR(items().at(0).x, 15 * k, 0.01);
    EXPECT_NEAR(items().at(0).y, 154 * k, 0.01);
    // 154 and one line step of 4.
    EXPECT_FLOAT_EQ(m_endY, 158); // page-absolute
    engine.sRect(1, 2, 3, 4, 1, 0, 0);
    EXPECT_EQ(items().back().x, std::lround(11 * k));
    EXPECT_EQ(items().back().y, std::lround(150 * k));
}

// Gives the body an area from 30 to 50 mm with lines of 5 mm, the numbers on which the results
// below rest.
class BodyLineTest : public PageDrawingTest {
protected:
    void SetUp() override {
        PageDrawingTest::SetUp();
        auto& body = *engine.body();
        body.LinesStartY = 30;
        body.LinesEndY = 50;
        body.LineHeight = 5;
    }
    // EndY is 0, so an endX of -1 gives a single line and a larger one wraps the text. The name
    // also serves as the key. PrintBodyLine puts new objects in place of the fields, so the
    // reference must not be used after it.
    Field& addField(const QString& name, float x, float endX, const QVariant& value, const QString& total = {}) {
        return *engine.body()->Fields()->Add(x, 0, endX, 0, name, value, 0, 0, "Arial", 10, 0, total, 0, name);
    }
};

TEST_F(BodyLineTest, TheResultTellsWhetherTheAreaIsFull) {
    // The line is 5 mm; full when BodyY + 0.5, rounded halves to even, reaches 45.
    struct Case {
        float start;
        int16_t result;
    };
    addField("A", 10, -1, QStringLiteral("x"));
    // 45 is the end of 50 less one line of 5. From 39 the line ends at 44, and 44.5 rounds to 44:
    // not full. From 39.4 it ends at 44.4, and 44.9 rounds to 45: full.
    for (const Case& c : {Case{30, 0}, Case{39, 0}, Case{39.4f, 1}, Case{40, 1}}) {
        SCOPED_TRACE(c.start);
        // Printing leaves the field with an empty value, so each round needs its text back.
        engine.body()->Fields()->at(1)->Value = QStringLiteral("x");
        float y = c.start;
        // A value that PrintBodyLine does not give in these cases, so a result left unset would be
        // noticed.
        int16_t result = -9;
        engine.PrintBodyLine(y, result);
        EXPECT_EQ(result, c.result);
        // The text is only 4 mm high; LineHeight is the least that a line takes.
        EXPECT_FLOAT_EQ(y, c.start + 5);
    }
}

TEST_F(BodyLineTest, TheTallestFieldSetsTheLineHeightAndTextsDoNot) {
    addField("Desc", 10, 30, QStringLiteral("alpha beta gamma delta"));
    addField("Qty", 40, -1, QStringLiteral("3"));
    // At 40 points the step would be 17 mm, so y would show it if texts counted towards the
    // height.
    engine.body()->TextFields()->Add(60, 0, QStringLiteral("\r\ntesto\r\n"), 0, 0, "Arial", 40, 0);
    float y = 30;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    EXPECT_FLOAT_EQ(y, 38); // two wrapped lines of 4 mm
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(test::textsOn(surface.sheets().back()).contains("testo"));
    // The body's fields are new objects holding what was left: nothing.
    EXPECT_EQ(engine.body()->Fields()->find("Desc")->Value.toString(), "");
}

TEST_F(BodyLineTest, AFieldPastTheBodyEndIsCutAndKeepsItsRest) {
    // 11 characters fit on a line, so "one two " breaks before "three", while "three four " just
    // fits.
    addField("Desc", 10, 30, QStringLiteral("one two three four five six seven eight nine ten"));
    float y = 40;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    // 2 means that a field was cut and its rest waits in the body for the next call.
    EXPECT_EQ(result, 2);
    // Lines start at 40, 44, 48 (48 is not below the limit of 50), then 52 stops.
    EXPECT_EQ(test::textsOn(surface.sheets().back()), (QStringList{"one two ", "three four ", "five six "}));
    EXPECT_EQ(engine.body()->Fields()->find("Desc")->Value.toString(), "seven eight nine ten");
}

TEST_F(BodyLineTest, NullFieldsDrawNothingAfterTheSubTotalsAreAdded) {
    // The name has to be known even though the field is null, because an unknown sub-total is an
    // error.
    engine.body()->SubTotals()->Add("ST", "ST");
    addField("A", 10, -1, QVariant(), "ST");
    engine.body()->Lines()->Add(0, 0, 100, 0, 1, 0, 0);
    float y = 33;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    // -1 means that there was nothing to print: y does not move, and the body's rule is not drawn
    // either.
    EXPECT_EQ(result, -1);
    EXPECT_FLOAT_EQ(y, 33);
    EXPECT_TRUE(items().empty());
    // A body without fields is the same.
    engine.body()->Fields()->Clear();
    engine.PrintBodyLine(y, result);
    EXPECT_EQ(result, -1);
}

TEST_F(BodyLineTest, SubTotalsAddTheNumbersOfTheirFields) {
    engine.body()->SubTotals()->Add("Imponibile", "Imponibile");
    addField("A", 10, -1, QStringLiteral("1.234,56"), "imponibile");
    addField("B", 40, -1, QStringLiteral("EUR 10,00"), "IMPONIBILE");
    addField("C", 70, -1, QStringLiteral("5"));
    float y = 30;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    // 1234.56 and 10 make the sum; the names match without regard to case. C names no sub-total,
    // so its 5 is left out.
    EXPECT_DOUBLE_EQ(engine.body()->SubTotals()->Item("Imponibile")->Value, 1244.56);
}

TEST_F(BodyLineTest, AnUnknownSubTotalIsAnError) {
    addField("A", 10, -1, QStringLiteral("1"), "Missing");
    float y = 30;
    int16_t result = 0;
    try {
        engine.PrintBodyLine(y, result);
        ADD_FAILURE() << "an unknown sub-total was accepted";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::InvalidCall);
        EXPECT_TRUE(e.description().contains("Missing"));
    }
}

TEST_F(BodyLineTest, EveryCopyBandDrawsTheSameLine) {
    engine.CopiesPerPage = 2;
    engine.CopyBandHeight = 148.5f;
    addField("Desc", 10, 30, QStringLiteral("alpha beta gamma"));
    float y = 30;
    int16_t result = 0;
    engine.PrintBodyLine(y, result);
    const auto texts = test::textsOn(surface.sheets().back());
    // Both bands start from the full text; the rest left by the first must not become the value
    // for the second.
    EXPECT_EQ(texts, (QStringList{"alpha beta ", "gamma", "alpha beta ", "gamma"}));
    // Items 0 and 2 are the first wrapped line of the upper and of the lower copy.
    EXPECT_NEAR(items()[2].y - items()[0].y, 148.5 * k, 0.1);
    // y moves on once by the two lines of 4 mm, not once for each copy.
    EXPECT_FLOAT_EQ(y, 38);
}

TEST(ValNumTest, ReadsCommaDecimals) {
    // Dots are passed over and the comma is the decimal sign; a second comma ends the number, so
    // "1,2,3" is 1.2. Words in front are skipped, and a minus behind the digits has no effect.
    // Without digits the value is 0.
    const std::vector<std::pair<QString, double>> cases = {
        {"1.234,56", 1234.56}, {"-12,50", -12.5}, {"12,50-", 12.5}, {"EUR 10,00", 10},
        {"1,2,3", 1.2},        {"abc", 0},        {"", 0},          {"€ 7", 7},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_DOUBLE_EQ(ReportEngine::ValNum(text), value);
    }
}

TEST_F(PageDrawingTest, TheLogoIsTakenFromTheDataFolderOnly) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.path() + QStringLiteral("/Logo.png")));
    QTemporaryDir outside;
    // This picture does exist, so an empty sheet below comes from its place outside the data
    // folder and not from a missing file.
    ASSERT_TRUE(picture.save(outside.path() + QStringLiteral("/secret.png")));
    engine.DataPath = dataPath();
    struct Case {
        QString name;
        bool drawn;
    };
    // A relative path that climbs out of the data folder to the other picture; the table also
    // tries the absolute one.
    const QString escape = QDir(dir.path()).relativeFilePath(outside.path() + "/secret.png");
    // Case does not matter and a leading backslash is accepted. A name that is refused or not
    // found draws nothing and raises no error.
    const std::vector<Case> cases = {
        {"logo.PNG", true},  {"Logo.png", true},          {"\\Logo.png", true},
        {"missing.png", false}, {escape, false}, {outside.path() + "/secret.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        surface.startDocument();
        engine.sLogo(c.name, 1, 2, 30, 20);
        EXPECT_EQ(items().size(), c.drawn ? 1u : 0u);
    }
}

} // namespace
} // namespace bn::vistora
