/*
 * Pins down how SplitCSV and JSONDecode treat ordinary, odd and malformed text, largely through
 * tables whose failure messages quote the input. For JSON, Load fills a tree of JSONRecord objects
 * under root(), and GetVal then finds a record by its dotted path. Errors arrive as exceptions,
 * checked by number and, for malformed JSON, by exact message and position. Both parsers also
 * raise err::Overflow on over-long input.
 */
#include "core/JSONDecode.h"
#include "core/SplitCSV.h"
#include "tests/core/helpers/HelpersTestSupport.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Quotes are undone only in part. A field of just two quotes comes back as those two quotes, not
// as an empty text, so it differs from the empty field after a final comma. Blanks outside the
// quotes go, but a tab stays.
TEST(SplitCSVTest, FieldsOfTheExamples) {
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"", {""}},
        {"a,b,", {"a", "b", ""}},
        {"1, \"due, tre\" ,4", {"1", "due, tre", "4"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"a,\"\",b", {"a", "\"\"", "b"}},
        {"\"\"\"x\"", {"\"\"\"x\""}},  // a quoted field beginning with a quote stays as it is
        {"  x  ,y", {"x", "y"}},       // blanks trimmed
        {"\tx", {"\tx"}},              // only blanks
        {"a\"\"b,c", {"a\"\"b", "c"}}, // unquoted: doubled quotes kept
        {"\"a,b", {"\"a,b"}},          // an open quote keeps the commas in one field
        {"1,\"REPARTO 1\",22,\"\"", {"1", "REPARTO 1", "22", "\"\""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCSV(QString::fromUtf8(c.line)), c.fields) << c.line;
}

TEST(SplitCSVTest, AnOverLongLineOverflows) {
    // 32767 is the largest signed 16-bit value: a line of that length passes, and one more
    // character overflows.
    EXPECT_NO_THROW(SplitCSV(QString(32767, QLatin1Char('x'))));
    try {
        SplitCSV(QString(32768, QLatin1Char('x')));
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

// The error a text raises: its number and description.
std::pair<int32_t, QString> loadError(const char* text) {
    // A fresh decoder for each text keeps the cases independent. The text needs a named variable
    // because Load trims it in place. A text that loads without error returns number 0, which
    // shows up as a mismatch in a table that expects errors.
    JSONDecode json;
    QString s = QString::fromUtf8(text);
    try {
        json.Load(s);
    } catch (const RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {0, QString()};
}

TEST(JSONDecodeTest, ReadsNestedObjectsAndFindsByPath) {
    JSONDecode json;
    QString text = QStringLiteral("  {\"a\":\"1\", \"b\": {\"c\":\"x\"}, \"d\":2}  ");
    json.Load(text);
    EXPECT_EQ(text, "{\"a\":\"1\", \"b\": {\"c\":\"x\"}, \"d\":2}"); // trimmed in place

    const auto& root = *json.root();
    ASSERT_EQ(root.ValObj.count(), 3);
    EXPECT_EQ(root.ValObj.entries()[0].first, "a");
    EXPECT_EQ(root.ValObj.item("a")->Valore, "1");
    // A record holding an object has an empty Valore; its members are in ValObj.
    EXPECT_EQ(root.ValObj.item("b")->Valore, "");
    EXPECT_EQ(root.ValObj.item("b")->ValObj.count(), 1);
    EXPECT_EQ(root.ValObj.item("d")->Valore, "2");
    EXPECT_FALSE(root.ValoreNullo);

    std::shared_ptr<JSONRecord> found;
    ASSERT_TRUE(json.GetVal("b.c", found));
    EXPECT_EQ(found->Nome, "c");
    EXPECT_EQ(found->Valore, "x");
    std::shared_ptr<JSONRecord> upper;
    // The path ignores case and yields the same shared record, not a copy.
    ASSERT_TRUE(json.GetVal("B.C", upper));
    EXPECT_EQ(upper, found);
    std::shared_ptr<JSONRecord> kept = found;
    EXPECT_FALSE(json.GetVal("b.e", kept));
    EXPECT_EQ(kept, found); // left as it was
    std::shared_ptr<JSONRecord> rootRecord;
    // An empty path is not a failure: it finds the root.
    ASSERT_TRUE(json.GetVal("", rootRecord));
    EXPECT_EQ(rootRecord, json.root());
}

TEST(JSONDecodeTest, ValuesAsWritten) {
    JSONDecode json;
    QString text = QStringLiteral("{\"n\" : -1.5e3,\"t\":true\n,\"s\":\"a\\b\", \"blank name\":\"\"}");
    json.Load(text);
    const auto& root = *json.root();
    // Numbers and words stay as the characters written, with no conversion, so the sign and
    // exponent survive unchanged.
    EXPECT_EQ(root.ValObj.item("n")->Valore, "-1.5e3");
    EXPECT_EQ(root.ValObj.item("t")->Valore, "true");
    EXPECT_EQ(root.ValObj.item("s")->Valore, "a\\b"); // no escapes
    EXPECT_EQ(root.ValObj.item("blank name")->Valore, "");

    // A bare value at the end of a text without closing brace is not added.
    QString cut = QStringLiteral("{\"a\":\"1\",\"b\":2");
    // Load raises no error here, so the count is the one sign of the loss: a is in the tree, b is
    // not.
    json.Load(cut);
    EXPECT_EQ(json.root()->ValObj.count(), 1);
}

TEST(JSONDecodeTest, EmptyObjectsMarkTheRecord) {
    JSONDecode json;
    QString text = QStringLiteral("{}");
    json.Load(text);
    EXPECT_TRUE(json.root()->ValoreNullo);
    EXPECT_EQ(json.root()->ValObj.count(), 0);

    QString nested = QStringLiteral("{\"a\":{ },\"b\":\"1\",}");
    json.Load(nested);
    EXPECT_TRUE(json.root()->ValObj.item("a")->ValoreNullo);
    // ValoreNullo therefore does not prove that a record is empty: the root has it set while still
    // holding a.
    EXPECT_TRUE(json.root()->ValoreNullo); // the comma before the brace

    QString again = QStringLiteral("{\"a\":\"1\"}");
    // Loading again with the same decoder drops the earlier records and the mark along with them.
    json.Load(again);
    EXPECT_FALSE(json.root()->ValoreNullo);
    EXPECT_EQ(json.root()->ValObj.count(), 1);
}

TEST(JSONDecodeTest, MalformedTexts) {
    // Positions count from 1 in the text. In {"a" 1} the brace is 1, the quoted name takes 2 to 4,
    // the blank is 5, so the stray 1 is reported at 6.
    const auto ch = [](const char* c, int pos) {
        return QStringLiteral("JSON Malformato: carattere '%1' fuori sequenza alla posizione %2")
            .arg(QString::fromUtf8(c))
            .arg(pos);
    };
    // Names differing only in case clash as duplicates, in line with the lookup that ignores case.
    // An array fails at the character after its first comma, because that comma ends the bare
    // value and a quoted name must follow.
    const struct {
        const char* text;
        int32_t number;
        QString description;
    } cases[] = {
        {"[1,2]", -999, "Errore oggetto JSON: non inizia per '{'"},
        {"", -999, "Errore oggetto JSON: non inizia per '{'"},
        {"{\"a\" 1}", -999, ch("1", 6)},
        {"{\"a\":\"1\",\"a\":\"2\"}", err::DuplicateKey,
         RuntimeError::standardDescription(err::DuplicateKey)},
        {"{\"A\":\"1\",\"a\":\"2\"}", err::DuplicateKey,
         RuntimeError::standardDescription(err::DuplicateKey)},
        {"{\"a\":\"x\\\"y\"}", -999, ch("y", 10)}, // the escaped quote ends the string
        {"{\"a\":[1,2]}", -999, ch("2", 9)},       // an array is a bare value "[1"
        {"{{", -999, "JSON Malformato: '{' fuori sequenza alla posizione 2"},
        {"{:", -999, "JSON Malformato: ':' fuori sequenza alla posizione 2"},
        {"{\\", -999, "JSON Malformato: escape fuori sequenza alla posizione 2"},
        {"{\"a\\", -999, "JSON Malformato: escape fuori sequenza alla posizione 4"},
        {"{\"a}", -999, "JSON Malformato: '}' fuori sequenza alla posizione 4"},
        {"{\"a\tb\":1}", -999,
         "JSON Malformato: carattere di controllo (NL, CR o TAB) fuori sequenza alla posizione 4"},
        {"{\"a.b\":1}", -999, ch(".", 4)},
        {"{\"a\":}", -999, "JSON Malformato: '}' fuori sequenza alla posizione 6"},
        {"{\"a\":,", -999, ch(",", 6)},
        {"{\"a\":1;}", -999, ch(";", 7)},
        {"{\"a\":\"1\" x}", -999, ch("x", 10)},
        {"{x}", -999, ch("x", 2)},
    };
    for (const auto& c : cases) {
        const auto [number, description] = loadError(c.text);
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(description, c.description) << c.text;
    }
}

TEST(JSONDecodeTest, TheTreeKeepsWhatWasReadBeforeAnError) {
    JSONDecode json;
    QString text = QStringLiteral("{\"a\":\"1\",\"b\":{\"c\":\"2\"},\"d\" 3}");
    try {
        json.Load(text);
        FAIL();
    } catch (const JSONError& e) {
        EXPECT_EQ(e.source(), "JSONParse");
    }
    // d is missing because its colon never came: a name enters the tree together with its value,
    // not before. The finished a and b remain searchable.
    EXPECT_EQ(json.root()->ValObj.count(), 2);
    std::shared_ptr<JSONRecord> c;
    EXPECT_TRUE(json.GetVal("b.c", c));
}

TEST(JSONDecodeTest, AnOverLongTextOverflows) {
    JSONDecode json;
    // 6 characters before the value, 32770 in it and 2 after make 32778. The value alone also
    // exceeds 32767, so the test does not tell which of the two lengths overflows.
    QString text = QStringLiteral("{\"a\":\"") + QString(32770, QLatin1Char('x')) + QStringLiteral("\"}");
    try {
        json.Load(text);
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

} // namespace
} // namespace bn::test
