/*
 * Checks the helpers that read numbers from text, replace null variants, report errors and lock a
 * window's controls. Tables of texts with their expected readings drive the number tests, which
 * set a reader that yields a double for whatever it is given against stricter ones that refuse a
 * text with two readings. The box tests use a fixture that creates the global objects first. The
 * hooks for the busy window and the form refresh outlive the call that sets them and capture
 * locals of the test, so a test that installs one must clear it before it ends.
 */
#include "core/CommonHelpers.h"

#include "core/ProgramState.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/ScriptedMessages.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace bn::test {
namespace {

// The mark furthest right is the decimal one and earlier marks are dropped, so "1.234,56" gives
// 1234.56 while "1.234", with a single mark, gives 1.234. Letters and blanks are skipped. A minus
// discards what was read before it: "12-5" gives -5 and "3,5-" gives 0. Text without digits gives
// 0, so a caller cannot tell it from a typed zero.
TEST(CommonHelpersTest, LeggiNumeroTakesTheRightmostSeparatorAsDecimalPoint) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {{"1.234,56", 1234.56},
                 {"1,234.56", 1234.56},
                 {"12,5", 12.5},
                 {"-3,5", -3.5},
                 {"3,5-", 0},
                 {"12-5", -5},
                 {"", 0},
                 {"abc", 0},
                 {"1..5", 1.5},
                 {"1.234", 1.234},
                 {"€ 3,50", 3.5},
                 {"+7", 7},
                 {"-", 0},
                 {".", 0},
                 {"1 000 000", 1000000},
                 {"0,0001", 0.0001},
                 {"EUR1.2.3,4", 123.4},
                 {"abc12def", 12},
                 {"5,", 5},
                 {",5", 0.5},
                 {"-0,25", -0.25},
                 // Longer than a short buffer: the same reading.
                 {"123456789012345678901234567890123456789,5", 123456789012345678901234567890123456789.5},
                 {"0,1234567890123456789012345678901234567", 0.1234567890123456789012345678901234567}};
    // The table holds UTF-8 bytes because of the euro sign, hence the explicit conversion.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(LeggiNumero(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// A number is read only where it has one reading, whatever its decimal mark;
// a mark standing once is the decimal one, as LeggiNumero reads it, unless
// three digits follow it, as a group of thousands would.
TEST(CommonHelpersTest, NumeroDaTestoReadsANumberOnlyWhereItHasOneReading) {
    // An empty optional marks a text that must be refused. "1.234" could be 1.234 or 1234, so it
    // is refused; "0.125" and "1234.567" are accepted because a thousands group follows neither a
    // lone zero nor four digits. In "1.234.567" the repeated dot can only separate groups, whereas
    // "12.5.3" has groups of the wrong length.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {{"3.2", 3.2},
                 {"3,2", 3.2},
                 {"1.234,50", 1234.5},
                 {"1,234.50", 1234.5},
                 {"1234.5", 1234.5},
                 {"0.125", 0.125},
                 {"1234.567", 1234.567},
                 {"1.2345", 1.2345},
                 {"1.234", std::nullopt},
                 {"12,500", std::nullopt},
                 {"-999.999", std::nullopt},
                 {"0,125", 0.125},
                 {"1234,567", 1234.567},
                 {"1.234.567", 1234567},
                 {"1,234,567", 1234567},
                 {"1.234.567,5", 1234567.5},
                 {" -3,50 ", -3.5},
                 {"+7", 7},
                 {"€ 3,50", 3.5},
                 {"12,50 €", 12.5},
                 {"EUR 1.000,00", 1000},
                 {"- € 2", -2},
                 {",5", 0.5},
                 {"5,", 5},
                 {"0", 0},
                 {"", std::nullopt},
                 {"  ", std::nullopt},
                 {"12.5.3", std::nullopt},
                 {"abc", std::nullopt},
                 {"12a", std::nullopt},
                 {"1.23,4", std::nullopt},
                 {"1,2,3.5", std::nullopt},
                 {"1.234,5,6", std::nullopt},
                 {"1..5", std::nullopt},
                 {"3,5-", std::nullopt},
                 {"1 000", std::nullopt},
                 {"-", std::nullopt},
                 {".", std::nullopt},
                 {"1e5", std::nullopt},
                 {"€", std::nullopt}};
    for (const auto& c : cases) {
        const std::optional<double> letto = numeroDaTesto(QString::fromUtf8(c.text));
        EXPECT_EQ(letto.has_value(), c.expected.has_value()) << c.text;
        // Both sides are tested before they are dereferenced, so a wrong refusal is reported by
        // the check above instead of reading an empty optional.
        if (letto && c.expected) {
            EXPECT_DOUBLE_EQ(*letto, *c.expected) << c.text;
        }
    }
}

// A mark before exactly three digits is read as the file writes its
// decimals; the marks a number shows beyond doubt tell how it does.
TEST(CommonHelpersTest, AMarkBeforeThreeDigitsFollowsTheFilesDecimalMark) {
    using E = LetturaNumero::Esito;
    const struct {
        const char* text;
        // Zero means that the decimal mark is not known; it is passed on as a null QChar.
        char decimale;
        E esito;
        // Stays 0 when the text is ambiguous or no number, and is compared in those rows too.
        double valore;
    } cases[] = {{"1.250", ',', E::Numero, 1250},  {"1.250", '.', E::Numero, 1.25},
                 {"1,250", ',', E::Numero, 1.25},  {"1,250", '.', E::Numero, 1250},
                 {"1.250", 0, E::Ambiguo, 0},      {"1,250", 0, E::Ambiguo, 0},
                 {"€ -12.500", ',', E::Numero, -12500},
                 {"1.234,56", '.', E::Numero, 1234.56}, {"1,234.56", ',', E::Numero, 1234.56},
                 {"1.250.000", '.', E::Numero, 1250000}, {"0.125", ',', E::Numero, 0.125},
                 {"abc", ',', E::NonNumero, 0}};
    // The given mark settles only ambiguous texts: "1.250" is 1250 with a decimal comma and 1.25
    // with a decimal point, but "1.234,56" stays 1234.56 even when the point is given.
    for (const auto& c : cases) {
        const LetturaNumero n = leggiNumeroScritto(QString::fromUtf8(c.text), c.decimale ? QChar(c.decimale) : QChar());
        EXPECT_EQ(n.esito, c.esito) << c.text << " " << c.decimale;
        EXPECT_DOUBLE_EQ(n.valore, c.valore) << c.text << " " << c.decimale;
    }
    // A text can prove the mark it does not contain: the two dots of "1.234.567" must separate
    // groups, so its decimal mark is the comma. "1.250" and "1250" prove nothing and give a null
    // QChar.
    const struct {
        const char* text;
        char segno;
    } segni[] = {{"12,50", ','},   {"3.2", '.'},     {"1.234,5", ','}, {"1,234.5", '.'}, {"1.234.567", ','},
                 {"1,234,567", '.'}, {"0.125", '.'}, {"1.250", 0},     {"12,500", 0},    {"1250", 0},
                 {"abc", 0},       {"12.5.3", 0}};
    for (const auto& c : segni)
        EXPECT_EQ(segnoDecimaleDi(QString::fromUtf8(c.text)), c.segno ? QChar(c.segno) : QChar()) << c.text;
}

TEST(CommonHelpersTest, NullBecomesAValue) {
    EXPECT_EQ(Nz(QVariant()).toInt(), 0);
    // The type is checked as well, because toInt() on a null variant would give 0 even if Nz
    // changed nothing.
    EXPECT_EQ(Nz(QVariant()).metaType().id(), QMetaType::Short);
    EXPECT_EQ(Nz(QVariant(QString())).metaType().id(), QMetaType::QString); // an empty text is no Null
    EXPECT_EQ(Nz(QVariant(5.5)), QVariant(5.5));
    EXPECT_EQ(NzDefault(QVariant(), QVariant("x")), QVariant("x"));
    // Zero is a value, not a null, so the default must not replace it.
    EXPECT_EQ(NzDefault(QVariant(0), QVariant("x")), QVariant(0));
    EXPECT_EQ(NzStr(QVariant(), "pz"), "pz");
    EXPECT_EQ(NzStr(QVariant(5), "pz"), "5");
    // Text uses the Italian forms: a decimal comma here, day first in dates and "Vero" for true
    // below.
    EXPECT_EQ(NzStr(QVariant(2.5), ""), "2,5");
    EXPECT_EQ(NzStr(QVariant(QString("")), "pz"), "");
    // Ten thousand ticks make one unit, so 12500 ticks print as 1,25.
    EXPECT_EQ(NzStr(QVariant::fromValue(Currency::fromTicks(12500)), ""), "1,25");
    // A time of midnight is left out of the text.
    EXPECT_EQ(NzStr(QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))), ""), "31/01/2024");
    EXPECT_EQ(NzStr(QVariant(true), ""), "Vero");
}

class CommonHelpersBoxTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        CreaOggettiGlobali();
    }
};

TEST_F(CommonHelpersBoxTest, TheErrorBoxTellsNumberDescriptionAndPlace) {
    ScriptedMessages boxes;
    // Error number 0 means no error, so no box may appear.
    MostraErrore(0, "nothing", "anywhere");
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The answer must be queued before the call that opens the box. Only part of the text is
    // matched here; the whole text is compared further down.
    boxes.expect("Errore 13", 1);
    MostraErrore(RuntimeError::standard(err::TypeMismatch), "Procedura BloccaForm di Modulo Global");
    // An ASSERT, since the next line indexes the first box.
    ASSERT_EQ(boxes.shown().size(), 1);
    const SystemMessage& box = boxes.shown()[0];
    EXPECT_EQ(box.text, "Errore 13: Tipo non corrispondente, in Procedura BloccaForm di Modulo Global");
    EXPECT_EQ(box.kind, BoxKind::Library);
    EXPECT_EQ(box.buttons, 0);
    EXPECT_EQ(box.title, "");
}

// Qt keeps override cursors on a stack, so two plain pushes would need two pops. One
// NascondiOccupato() must bring the normal cursor back however often MostraOccupato() ran, and a
// further one must do no harm.
TEST_F(CommonHelpersBoxTest, BusyStateHasNoNesting) {
    int shown = 0, hidden = 0;
    setBusyWindowHook({[&] { ++shown; }, [&] { ++hidden; }});
    MostraOccupato();
    MostraOccupato();
    EXPECT_EQ(shown, 2); // showing again only brings the window forward
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    NascondiOccupato();
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    NascondiOccupato();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A failing busy window does not stop the operation it brackets.
    setBusyWindowHook({[] { throw RuntimeError::standard(err::ObjectNotSet); }, {}});
    EXPECT_NO_THROW(MostraOccupato());
    NascondiOccupato();
    // Removes the throwing hook so that later tests do not run into it.
    setBusyWindowHook({});
}

TEST_F(CommonHelpersBoxTest, UnlockingEnablesOnlyWhatLockingDisabled) {
    QWidget window;
    // The window owns its child widgets, so none of them is deleted by hand.
    auto* save = new QPushButton("Salva", &window);
    auto* deleteKey = new QPushButton("Elimina", &window);
    auto* frame = new QGroupBox("Cliente", &window);
    auto* name = new QLineEdit(frame);
    auto* code = new QLineEdit(frame);
    auto* caption = new QLabel("Totale", &window);
    deleteKey->setEnabled(false); // off on purpose
    code->setEnabled(false);      // off on purpose, inside a frame

    BloccaForm(window);
    // Frames and labels are locked too, not just the input controls.
    for (QWidget* w : std::initializer_list<QWidget*>{save, deleteKey, frame, name, code, caption})
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();

    SbloccaForm(window, false);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(name->isEnabled());
    EXPECT_TRUE(caption->isEnabled());
    EXPECT_FALSE(deleteKey->isEnabled());
    // Enabling a frame in Qt also enables its children, except those disabled explicitly, as this
    // one was before the lock.
    EXPECT_FALSE(code->isEnabled());

    // A control disabled after an earlier lock stays off at the next unlock.
    save->setEnabled(false);
    // No lock precedes this unlock. If the list of controls disabled by the first lock were still
    // in use, save would be enabled again.
    SbloccaForm(window, false);
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(CommonHelpersBoxTest, UnlockingRefreshesWhenAskedOrWhileDisplayRefreshIsOn) {
    QWidget window;
    // Set explicitly, since the flag is global and would otherwise decide the first count.
    gDisplayRefresh = false;
    int refreshed = 0;
    setRefreshFormHook([&](QWidget& w) {
        EXPECT_EQ(&w, &window);
        ++refreshed;
    });
    SbloccaForm(window, false);
    EXPECT_EQ(refreshed, 0);
    SbloccaForm(window, true);
    EXPECT_EQ(refreshed, 1);
    gDisplayRefresh = true;
    // The flag alone is enough to refresh, even though the argument says no.
    SbloccaForm(window, false);
    gDisplayRefresh = false;
    EXPECT_EQ(refreshed, 2);
    // The hook refers to locals of this test and must not outlive them.
    setRefreshFormHook({});
}

} // namespace
} // namespace bn::test
