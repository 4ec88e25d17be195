// The *.mod grammar: keywords, sections, argument forms, the "ERR" token and
// the reader's two messages.
#include "components/vistora/DefinitionReader.h"

#include "tests/components/vistora/VistoraFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <functional>

namespace bn::vistora {
namespace {

using test::VistoraFixture;

// One row of the grammar table. The test body reads lines as a definition, compares the error
// number, then runs check on the engine. check may be null where the error is the whole result.
struct ReaderCase {
    const char* name;
    QStringList lines;
    std::function<void(ReportEngine&)> check;
    QStringList messages = {};
    int32_t error = 0; // the run-time error the read ends with
};

// Both texts are copied into the rows when readerCases() first builds its table, so they have to
// stand above it.
const QString kRighe = QString::fromUtf8(kRigheOutsideBodyMessage);
const QString kSection = QString::fromUtf8(kUnknownSectionMessage);

// Positions in the collections start at 1, so headField(e, 1) is the first field read.
std::shared_ptr<Field> headField(ReportEngine& e, int i) { return e.head()->Fields()->at(i); }

// The table is built at the first call and kept. Its size sets the range of test parameters and
// its rows are fetched by index, so a new row becomes a test without other changes, but one put in
// the middle shifts the numbers in the later tests' names.
const std::vector<ReaderCase>& readerCases() {
    static const std::vector<ReaderCase> cases = {
        {"lower-case CAMPO adds a field without a box to the head",
         {"campo, 10.5, 20, NOME"},
         [](ReportEngine& e) {
             // An ASSERT inside a check leaves only the lambda; the test body still goes on to the
             // message boxes.
             ASSERT_EQ(e.head()->Fields()->Count(), 1);
             // The line says NOME and the lookup nome: field names are matched without regard to
             // case.
             const auto f = e.head()->Fields()->find("nome");
             ASSERT_TRUE(f);
             EXPECT_FLOAT_EQ(f->X, 10.5f);
             EXPECT_FLOAT_EQ(f->Y, 20);
             // CAMPO has no arguments for the end of the field, so both ends become -1, which page
             // drawing takes as a single line without wrapping.
             EXPECT_EQ(f->EndX, -1);
             EXPECT_EQ(f->EndY, -1);
             EXPECT_FALSE(f->Value.isValid());
             EXPECT_EQ(f->Alignment, 0);
             EXPECT_EQ(f->Style, 0);
             EXPECT_EQ(f->Color, 0);
             // The line names no font, so the field gets the defaults that the test body puts into
             // the engine before the read.
             EXPECT_EQ(f->Font, "Arial");
             EXPECT_EQ(f->Size, 10);
         }},
        {"TESTO rounds its position to even and reads a word as alignment 0",
         {"TESTO, 12.5, 30, Totale, euro", "TESTO, 13.5, 2.5, ERR, 2, 1, 255"},
         [](ReportEngine& e) {
             const auto& t = *e.head()->TextFields();
             ASSERT_EQ(t.Count(), 2);
             // Halves go to the even neighbour: 12.5 gives 12 here, while 13.5 gives 14 and 2.5
             // gives 2 in the second line.
             EXPECT_EQ(t.at(1)->X, 12);
             EXPECT_EQ(t.at(1)->Y, 30);
             EXPECT_EQ(t.at(1)->Value.toString(), "Totale");
             // The fourth argument is "euro", which has no leading number; it reads as 0 instead
             // of failing the line.
             EXPECT_EQ(t.at(1)->Alignment, 0);
             EXPECT_EQ(t.at(2)->X, 14);
             EXPECT_EQ(t.at(2)->Y, 2);
             EXPECT_EQ(t.at(2)->Value.toString(), ""); // ERR reads as the empty token
             EXPECT_EQ(t.at(2)->Alignment, 2);
             EXPECT_EQ(t.at(2)->Style, 1);
             EXPECT_EQ(t.at(2)->Color, 255);
         }},
        {"RIGHE is refused under -BODY",
         {"-BODY", "RIGHE, 30, 200, 5", "CAMPO, 1, 1, A"},
         [](ReportEngine& e) {
             // -BODY selects the same section as -CORPO, but does not open it for RIGHE. The
             // refusal leaves these three values at 0, and the read goes on to the CAMPO line.
             EXPECT_EQ(e.body()->LinesStartY, 0);
             EXPECT_EQ(e.body()->LinesEndY, 0);
             EXPECT_EQ(e.body()->LineHeight, 0);
             EXPECT_EQ(e.body()->Fields()->Count(), 1); // the section did change
         },
         {kRighe}},
        {"RIGHE is refused in the head",
         {"RIGHE, 30, 200, 5"},
         [](ReportEngine& e) { EXPECT_EQ(e.body()->LinesEndY, 0); },
         {kRighe}},
        {"RIGHE under -CORPO sets the body area",
         {"-corpo", "RIGHE, 30, 200, 5"},
         [](ReportEngine& e) {
             EXPECT_EQ(e.body()->LinesStartY, 30);
             EXPECT_EQ(e.body()->LinesEndY, 200);
             EXPECT_EQ(e.body()->LineHeight, 5);
         }},
        {"an end above the start becomes 100",
         {"-CORPO", "RIGHE, 30, 20, 5"},
         [](ReportEngine& e) {
             EXPECT_EQ(e.body()->LinesStartY, 30);
             // 20 lies above the start of 30, so the end alone is replaced; the start and the line
             // height stay as written.
             EXPECT_EQ(e.body()->LinesEndY, 100);
             EXPECT_EQ(e.body()->LineHeight, 5);
         }},
        {"LINEA and FINCA add lines to the current section",
         {"LINEA, 0, 50, 200, 50, 1, 0, 0", "-PIEDE", "finca, 1, 2, 3, 4, 5, 6, &HFF"},
         [](ReportEngine& e) {
             // No section line has come yet, so LINEA goes to the head, the section in which a
             // read starts.
             ASSERT_EQ(e.head()->Lines()->Count(), 1);
             const auto& h = *e.head()->Lines()->at(1);
             EXPECT_EQ(h.X, 0);
             EXPECT_EQ(h.Y, 50);
             EXPECT_EQ(h.X1, 200);
             EXPECT_EQ(h.Y1, 50);
             EXPECT_EQ(h.Width, 1);
             // finca follows -PIEDE and so lands in the tail. Its arguments fill X, Y, X1, Y1,
             // Width, Style and Color in that order; &HFF is 15 * 16 + 15 = 255.
             ASSERT_EQ(e.tail()->Lines()->Count(), 1);
             const auto& t = *e.tail()->Lines()->at(1);
             EXPECT_EQ(t.X1, 3);
             EXPECT_EQ(t.Width, 5);
             EXPECT_EQ(t.Style, 6);
             EXPECT_EQ(t.Color, 255);
         }},
        {"a tail FIELD keeps its box and loses its sub-total",
         {"-PIEDE", "FIELD, 1, 2, 30, 10, Tot, 1, 2, 255, ST, 1"},
         [](ReportEngine& e) {
             // FIELD has the two ends before the name, so the name is its fifth argument, where
             // CAMPO has it third.
             const auto f = e.tail()->Fields()->find("TOT");
             ASSERT_TRUE(f);
             EXPECT_FLOAT_EQ(f->EndX, 30);
             EXPECT_FLOAT_EQ(f->EndY, 10);
             EXPECT_EQ(f->Alignment, 1);
             EXPECT_EQ(f->Style, 2);
             EXPECT_EQ(f->Color, 255);
             // ST and 1 are written on the line, yet the tail keeps neither. The next row gives
             // the same arguments under -CORPO, where they are kept.
             EXPECT_EQ(f->SubTotalName, "");
             EXPECT_EQ(f->SubTotalType, 0);
         }},
        {"a body FIELD and CAMPO keep their sub-totals; colours in hexadecimal",
         {"-CORPO", "FIELD, 1, 2, 30, 10, Tot, 1, 2, &HFF0000, ST, 1", "CAMPO, 5, 0, Imp, 1, 0, 16711680, ST2, 3"},
         [](ReportEngine& e) {
             const auto f = e.body()->Fields()->find("Tot");
             ASSERT_TRUE(f);
             // &HFF0000 is 255 * 65536 = 16711680, the same colour that the CAMPO line writes in
             // decimal.
             EXPECT_EQ(f->Color, 16711680);
             EXPECT_EQ(f->SubTotalName, "ST");
             EXPECT_EQ(f->SubTotalType, 1);
             const auto c = e.body()->Fields()->find("imp");
             ASSERT_TRUE(c);
             EXPECT_EQ(c->Color, 16711680);
             EXPECT_EQ(c->SubTotalName, "ST2");
             EXPECT_EQ(c->SubTotalType, 3);
         }},
        {"FONT applies to the later items of any section; without arguments it is ERR of size 0",
         {"FONT, Courier New, 12.5", "TESTO, 1, 1, a", "-CORPO", "CAMPO, 1, 1, B", "FONT", "-PIEDE",
          "CAMPO, 1, 1, C"},
         [](ReportEngine& e) {
             EXPECT_EQ(e.head()->TextFields()->at(1)->Font, "Courier New");
             // 12.5 becomes the whole size 12, again by taking the half to the even side.
             EXPECT_EQ(e.head()->TextFields()->at(1)->Size, 12);
             EXPECT_EQ(e.body()->Fields()->at(1)->Font, "Courier New");
             // The bare FONT finds no tokens: the missing name stays as the word ERR and the
             // missing size becomes 0. MOD and COPIESPERPAGE without values fail the read instead.
             EXPECT_EQ(e.tail()->Fields()->at(1)->Font, "ERR");
             EXPECT_EQ(e.tail()->Fields()->at(1)->Size, 0);
         }},
        {"PAPERSIZE words, an unknown one giving A4",
         {"PAPERSIZE, a3"},
         [](ReportEngine& e) { EXPECT_EQ(e.PaperSize, 8); }},
        {"PAPERSIZE B5 gives A4", {"PAPERSIZE, B5"}, [](ReportEngine& e) { EXPECT_EQ(e.PaperSize, 9); }},
        {"PAPERSIZE custom takes the sheet's size",
         {"papersize, custom, 100, 150.5"},
         [](ReportEngine& e) {
             EXPECT_EQ(e.PaperSize, 14);
             EXPECT_FLOAT_EQ(e.CustomPaperWidth, 100);
             // The sheet's size keeps its fraction, unlike the position of a TESTO.
             EXPECT_FLOAT_EQ(e.CustomPaperHeight, 150.5f);
         }},
        {"ORIENTATION landscape", {"ORIENTATION, landscape"}, [](ReportEngine& e) { EXPECT_EQ(e.Orientation, 1); }},
        {"an unknown orientation leaves it as it was",
         {"ORIENTATION, LANDSCAPE", "ORIENTATION, SIDEWAYS"},
         [](ReportEngine& e) { EXPECT_EQ(e.Orientation, 1); }},
        {"a line of minus signs is a section change refused; a semicolon line is ignored",
         {"--- commento", "; commento", "CAMPO, 1, 1, A"},
         [](ReportEngine& e) { EXPECT_EQ(e.head()->Fields()->Count(), 1); },
         {kSection}},
        {"SHOWPREVIEW", {"showpreview"}, [](ReportEngine& e) { EXPECT_TRUE(e.ShowPreview); }},
        {"MOD lines add module origins in file order",
         {"MOD, 0, 0", "MOD, 10, 148"},
         [](ReportEngine& e) {
             // ModuleOffsets counts from 0, unlike the element collections, so the second MOD line
             // is entry 1.
             EXPECT_EQ(e.ModuleCount, 2);
             EXPECT_FLOAT_EQ(e.ModuleOffsets[1][0], 10);
             EXPECT_FLOAT_EQ(e.ModuleOffsets[1][1], 148);
         }},
        {"MOD without values fails", {"MOD"}, nullptr, {}, err::TypeMismatch},
        {"COPIESPERPAGE", {"COPIESPERPAGE, 2"}, [](ReportEngine& e) { EXPECT_EQ(e.CopiesPerPage, 2); }},
        {"COPIESPERPAGE without a value fails", {"COPIESPERPAGE"}, nullptr, {}, err::TypeMismatch},
        {"LOGO takes its name as written",
         {"LOGO, 10, 5, Logo.PNG, 40, 20.5"},
         [](ReportEngine& e) {
             EXPECT_EQ(e.LogoName, "Logo.PNG");
             EXPECT_EQ(e.LogoX, 10);
             EXPECT_EQ(e.LogoY, 5);
             EXPECT_EQ(e.LogoWidth, 40);
             EXPECT_EQ(e.LogoHeight, 20);
         }},
        {"LOGO without a name is ERR", {"LOGO, 10, 5"}, [](ReportEngine& e) { EXPECT_EQ(e.LogoName, "ERR"); }},
        {"LOGOFILE takes the control's logo file",
         {"LOGOFILE, 1, 2, ignored, 3, 4"},
         [](ReportEngine& e) {
             // The name comes from engine.LogoFile, set by the test body. The word on the line is
             // not used but still holds its place, so 3 and 4 are the width and the height.
             EXPECT_EQ(e.LogoName, "negozio.bmp");
             EXPECT_EQ(e.LogoHeight, 4);
         }},
        {"two fields named alike leave the first",
         {"-CORPO", "CAMPO, 1, 1, Totale", "CAMPO, 9, 9, TOTALE"},
         [](ReportEngine& e) {
             // The names differ only in case, so the second field is a duplicate. It is dropped
             // without an error and X stays 1, not 9; two images of one name fail the read
             // instead.
             ASSERT_EQ(e.body()->Fields()->Count(), 1);
             EXPECT_FLOAT_EQ(e.body()->Fields()->at(1)->X, 1);
         }},
        {"fields without a name are all added; a field alignment beyond 16 bits is 0",
         {"CAMPO, 1, 1, , 40000, 3", "CAMPO, 2, 2"},
         [](ReportEngine& e) {
             ASSERT_EQ(e.head()->Fields()->Count(), 2);
             // 40000 is more than the 32767 that a signed 16-bit number holds. For a field's
             // alignment that gives 0 and the line is read on, so the style after it is still 3;
             // for a TESTO position it ends the read.
             EXPECT_EQ(headField(e, 1)->Alignment, 0);
             EXPECT_EQ(headField(e, 1)->Style, 3);
         }},
        {"a text position beyond 16 bits fails the read, keeping what came before",
         {"CAMPO, 1, 1, A", "TESTO, 40000, 10, X", "CAMPO, 1, 1, B"},
         [](ReportEngine& e) { EXPECT_EQ(e.head()->Fields()->Count(), 1); },
         {},
         err::Overflow},
        {"IMAGE takes height before width and its name as key",
         {"-PIEDEULTIMAPAGINA", "IMAGE, 1, 2, firma, 30, 40, 1"},
         [](ReportEngine& e) {
             const auto i = e.lastTail()->Images()->find("FIRMA");
             ASSERT_TRUE(i);
             EXPECT_FLOAT_EQ(i->Height, 30);
             EXPECT_FLOAT_EQ(i->Width, 40);
             EXPECT_EQ(i->Alignment, 1);
             // The line gives only a name: Picture is still empty after the read.
             EXPECT_FALSE(i->Picture);
         }},
        {"two images of one name in a section fail",
         {"IMAGE, 1, 2, firma, 30, 40", "IMAGE, 1, 2, Firma, 30, 40"},
         nullptr,
         {},
         err::DuplicateKey},
        {"LINE adds nothing",
         {"LINE, 0, 50, 200, 50, 1"},
         [](ReportEngine& e) { EXPECT_EQ(e.head()->Lines()->Count(), 0); }},
        {"tokens keep inner spaces and quotes",
         {"  TESTO ,1,1,  \"Totale  fattura\"  "},
         [](ReportEngine& e) { EXPECT_EQ(e.head()->TextFields()->at(1)->Value.toString(), "\"Totale  fattura\""); }},
        {"numbers read their leading part; &O is octal",
         {"TESTO, 12abc, &O17, x", "CAMPO, 1 2, -3E1, y"},
         [](ReportEngine& e) {
             // A number ends at the first character that cannot belong to it, so 12abc is 12. In
             // the second argument &O17 is 1 * 8 + 7 = 15.
             EXPECT_EQ(e.head()->TextFields()->at(1)->X, 12);
             EXPECT_EQ(e.head()->TextFields()->at(1)->Y, 15);
             // A blank inside a number is skipped, so "1 2" is 12. The exponent counts too: -3E1
             // is -30.
             EXPECT_FLOAT_EQ(headField(e, 1)->X, 12);
             EXPECT_FLOAT_EQ(headField(e, 1)->Y, -30);
         }},
    };
    return cases;
}

// The parameter is a row's index and not the row, so a failure is identified by the row's name in
// the trace.
class DefinitionReaderTest : public VistoraFixture, public ::testing::WithParamInterface<size_t> {};

// The boxes are scripted before the read because they come up during it. The error is caught so
// that the engine can be checked after a failed read as well.
TEST_P(DefinitionReaderTest, ReadsTheLine) {
    const ReaderCase& c = readerCases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Rows without a FONT line expect this font and the LOGOFILE row expects this file name, so
    // they must be set before the read.
    engine.DefaultFontName = QStringLiteral("Arial");
    engine.DefaultFontSize = 10;
    engine.LogoFile = QStringLiteral("negozio.bmp");
    bn::test::ScriptedMessages boxes;
    for (const QString& m : c.messages)
        boxes.expect(m, mb::OK);
    // 0 stands for a read that ends without an exception, which is also the default of
    // ReaderCase::error.
    int32_t error = 0;
    try {
        read(c.lines);
    } catch (const RuntimeError& e) {
        error = e.number();
    }
    EXPECT_EQ(error, c.error);
    // This runs after a failed read too; the overflow row needs it to see the one field kept from
    // before the bad line.
    if (c.check) c.check(engine);
    for (const SystemMessage& shown : boxes.shown())
        EXPECT_EQ(shown.buttons, mb::OKOnly);
}

// Range leaves out its end value, so the parameters are exactly the valid indexes of the table.
INSTANTIATE_TEST_SUITE_P(Grammar, DefinitionReaderTest, ::testing::Range<size_t>(0, readerCases().size()));

TEST_F(VistoraFixture, EverySectionNameSendsElementsToItsSection) {
    // Pairs a section line with the getter of the section it must select. The getter is called
    // after the read, so it gives the section as the read left it.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<Section>(ReportEngine&)>>> names = {
        {"-TESTA", [](ReportEngine& e) { return e.head(); }},
        {"-head", [](ReportEngine& e) { return e.head(); }},
        {"-CORPO", [](ReportEngine& e) { return e.body(); }},
        {"-Body", [](ReportEngine& e) { return e.body(); }},
        {"-PIEDE", [](ReportEngine& e) { return e.tail(); }},
        {"-TAIL", [](ReportEngine& e) { return e.tail(); }},
        {"-PIEDEULTIMAPAGINA", [](ReportEngine& e) { return e.lastTail(); }},
        {"-LASTTAIL, ignored", [](ReportEngine& e) { return e.lastTail(); }},
    };
    for (const auto& [line, section] : names) {
        SCOPED_TRACE(line);
        // First stands before the section line and must go to the head; the elements behind that
        // line must go to the named section.
        read({"CAMPO, 1, 1, First", QString::fromLatin1(line), "CAMPO, 1, 1, Second", "TESTO, 1, 1, t",
              "LINEA, 1, 1, 2, 2", "IMAGE, 1, 1, pic"});
        const auto s = section(engine);
        // Looked up by name and not counted, because under -TESTA and -head the head holds both
        // First and Second.
        EXPECT_TRUE(s->Fields()->find("Second"));
        // Neighbouring rows lead to the same section, so a count of 1 also shows that the
        // collections were emptied before the new lines were added.
        EXPECT_EQ(s->TextFields()->Count(), 1);
        EXPECT_EQ(s->Lines()->Count(), 1);
        EXPECT_EQ(s->Images()->Count(), 1);
        EXPECT_TRUE(engine.head()->Fields()->find("First"));
    }
}

TEST_F(VistoraFixture, LineEndsAndTheCodePage) {
    // CR LF and a lone CR end a line; text is Windows-1252.
    const QByteArray text = toCp1252(QStringLiteral("TESTO, 1, 1, Quantità €"));
    for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\r")}) {
        engine.File = writeFile(QStringLiteral("ends.mod"), text + end + "CAMPO, 1, 1, A" + end);
        engine.ReadDefinitionFile();
        ASSERT_EQ(engine.head()->TextFields()->Count(), 1);
        // In Windows-1252 the two characters outside ASCII are single bytes, E0 and 80. Read as
        // Latin-1, the second would become a control character instead of the euro sign.
        EXPECT_EQ(engine.head()->TextFields()->at(1)->Value.toString(), QStringLiteral("Quantità €"));
        EXPECT_EQ(engine.head()->Fields()->Count(), 1);
    }
    // A lone LF is an ordinary character: the whole file is one TESTO line.
    engine.File = writeFile(QStringLiteral("ends.mod"), text + "\nCAMPO, 1, 1, A\n");
    engine.ReadDefinitionFile();
    ASSERT_EQ(engine.head()->TextFields()->Count(), 1);
    // The text token runs to the next comma, so it takes in the LF and the word CAMPO. What
    // follows counts as further arguments of TESTO, which is why no field is added.
    EXPECT_EQ(engine.head()->TextFields()->at(1)->Value.toString(), QStringLiteral("Quantità €\nCAMPO"));
    EXPECT_EQ(engine.head()->Fields()->Count(), 0);
}

TEST_F(VistoraFixture, ADamagedDefinitionFailsTheReadNamingFileAndLine) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;       // 0: the file is whole
        int fields = 1; // of the head, when whole
    };
    const QByteArray head = "MOD, 0, 0\r\n-TESTA\r\nCAMPO, 10, 10, Titolo\r\n";
    // The rows draw the border between a cut and a whole last line: "CAMPO, 10, 2" has no name yet
    // and is damaged, "CAMPO, 10, 20, Totale" is complete. A comma or an open quote at the end
    // counts as a cut. The LF row has two CAMPO words but one field, because a lone LF ends no
    // line.
    const std::vector<Case> cases = {
        {"cut inside a line", head + "CAMPO, 10, 2", 4},
        {"cut inside the keyword", head + "CA", 4},
        {"cut inside a section name", head + "-CORP", 4},
        {"cut right after a comma", head + "CAMPO, 10, 20, Totale,", 4},
        {"cut inside a quoted text", head + "TESTO, 10, 20, \"Totale fat", 4},
        {"cut before the size of a custom sheet", head + "PAPERSIZE, CUSTOM, 100", 4},
        {"cut between CR and LF", head + "CAMPO, 1, 1, A\r", 0, 2},
        // A last line without its end is whole when it stops where a line may.
        {"a field as the last line", head + "CAMPO, 10, 20, Totale", 0, 2},
        {"a whole field line as the last line", head + "CAMPO, 10, 20, Totale, 1, 0, 255", 0, 2},
        {"a quoted text as the last line", head + "TESTO, 10, 20, \"Totale\"", 0},
        {"a section as the last line", head + "-PIEDE", 0},
        {"a line as the last line", head + "LINEA, 0, 50, 200, 50, 1, 0, 0", 0},
        {"a word of no meaning as the last line", head + ";fine", 0},
        {"a last line of blanks", head + "   ", 0},
        {"zeros where the rest was", head + QByteArray(12, '\0'), 4},
        {"a control character inside a line", "MOD, 0, 0\r\nCAMPO, 1\x01, 1, A\r\n", 2},
        {"LF line ends, whole", "CAMPO, 1, 1, A\nCAMPO, 2, 2, B\n", 0},
        {"an old editor's end-of-file mark", head + "\x1A", 0},
        {"the mark after a last line without its end", head + "CAMPO, 1, 1, B\x1A", 0, 2},
        {"empty", "", 0, 0},
        {"tabs are text", "TESTO, 1, 1, a\tb\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.File = writeFile(QStringLiteral("danneggiato.mod"), c.bytes);
        if (c.line == 0) {
            EXPECT_NO_THROW(engine.ReadDefinitionFile());
            EXPECT_EQ(engine.head()->Fields()->Count(), c.fields);
            continue;
        }
        try {
            engine.ReadDefinitionFile();
            ADD_FAILURE() << "a damaged definition was read";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), kDamagedDefinition);
            EXPECT_TRUE(e.description().contains(QStringLiteral("danneggiato.mod"))) << e.what();
            // The message counts lines from 1, as the column line of the table does.
            EXPECT_TRUE(e.description().contains(QStringLiteral("riga %1").arg(c.line))) << e.what();
        }
        // Nothing of a damaged file is taken into the model.
        EXPECT_EQ(engine.head()->Fields()->Count(), 0);
    }
}

TEST_F(VistoraFixture, HundredModulesReadAndTheHundredAndFirstFails) {
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("MOD, %1, 0").arg(i);
    read(lines);
    EXPECT_EQ(engine.ModuleCount, 100);
    // The list now holds 101 MOD lines. A read starts again with no modules, so the hundred from
    // the read before do not count towards the limit.
    lines << QStringLiteral("MOD, 1, 1");
    engine.File = writeDefinition(lines);
    try {
        engine.ReadDefinitionFile();
        ADD_FAILURE() << "a 101st module was read";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::SubscriptOutOfRange);
    }
}

TEST_F(VistoraFixture, AReadEmptiesTheModelAndResetsOnlyItsOwnSettings) {
    read({"SHOWPREVIEW", "ORIENTATION, LANDSCAPE", "MOD, 0, 0", "COPIESPERPAGE, 2", "LOGO, 1, 1, a.png, 1, 1",
          "CAMPO, 1, 1, A", "-CORPO", "RIGHE, 10, 50, 5", "CAMPO, 1, 1, B", "-PIEDE", "TESTO, 1, 1, t"});
    // Added to the engine directly and not by a line, to show that a read leaves the sub-totals
    // alone.
    engine.body()->SubTotals()->Add(QStringLiteral("ST"), QStringLiteral("ST"));
    read({});
    EXPECT_EQ(engine.head()->Fields()->Count(), 0);
    EXPECT_EQ(engine.body()->Fields()->Count(), 0);
    EXPECT_EQ(engine.tail()->TextFields()->Count(), 0);
    EXPECT_EQ(engine.ModuleCount, 0);
    // The reset value is one copy, not 0.
    EXPECT_EQ(engine.CopiesPerPage, 1);
    // What no line set stays as it was.
    EXPECT_TRUE(engine.ShowPreview);
    EXPECT_EQ(engine.Orientation, 1);
    EXPECT_EQ(engine.LogoName, "a.png");
    // The body's fields are gone but its area stays: a read empties the element collections and
    // leaves this value of the section as it was.
    EXPECT_EQ(engine.body()->LinesEndY, 50);
    EXPECT_EQ(engine.body()->SubTotals()->Count(), 1);
}

TEST_F(VistoraFixture, AnEmptyFileNameReadsNothingAndAMissingFileFails) {
    // A field that comes from no file, so it would be missed if the model were emptied.
    engine.head()->Fields()->Add(1, 1, -1, -1, "Host", QVariant(), 0, 0, "Arial", 10, 0, {}, 0, "Host");
    engine.CopiesPerPage = 3;
    engine.File.clear();
    engine.ReadDefinitionFile();
    EXPECT_EQ(engine.head()->Fields()->Count(), 1);
    // The copies are reset even without a file name, whereas the collections are emptied only when
    // there is one.
    EXPECT_EQ(engine.CopiesPerPage, 1);

    engine.File = dataPath() + QStringLiteral("missing.mod");
    try {
        engine.ReadDefinitionFile();
        ADD_FAILURE() << "a missing definition was read";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::FileNotFound);
    }
    EXPECT_EQ(engine.head()->Fields()->Count(), 0); // emptied before the open failed
}

TEST_F(VistoraFixture, TheDefinitionIsFoundWithoutRegardToCase) {
    writeDefinition({"CAMPO, 1, 1, A"}, QStringLiteral("FattSco.mod"));
    // On a file system that tells case apart, a plain open of this spelling would not find
    // FattSco.mod.
    engine.File = dataPath() + QStringLiteral("fattsco.MOD");
    engine.ReadDefinitionFile();
    EXPECT_EQ(engine.head()->Fields()->Count(), 1);
}

// NextToken takes one token and its comma off the front of the string passed to it, so repeated
// calls walk along the line.
TEST(NextTokenTest, TakesTokensOffTheLine) {
    struct Case {
        QString line;
        QStringList tokens; // then every further call gives ERR
    };
    // An empty place between two commas is an empty token, but a comma at the very end adds none:
    // "a," gives "a" and then ERR. Blanks around a token are taken off, a tab is not, so "x ,\ty"
    // keeps the tab in its second token.
    const std::vector<Case> cases = {
        {"a, b ,c", {"a", "b", "c"}},
        {"", {}},
        {"  only  ", {"only"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}},
        {"x ,\ty", {"x", "\ty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        QString rest = c.line;
        for (const QString& t : c.tokens)
            EXPECT_EQ(NextToken(rest), t);
        // ERR marks a missing argument and so differs from the empty token of "a,,b". It is this
        // word that a LOGO line without a name stores.
        EXPECT_EQ(NextToken(rest), "ERR");
        EXPECT_EQ(rest, "");
    }
}

} // namespace
} // namespace bn::vistora
