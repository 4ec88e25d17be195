/*
 * Checks the register settings code and the small helpers beside it: storing and reading the
 * register choice, filling the totalizer slots, cleaning printer text, rounding, timeouts and
 * receipt references. The settings tests share program-wide variables such as gModelloRDC and
 * gPortIPRDC, so they first give them values that differ from the expected ones and then call the
 * reader. Stored input comes from two places, the settings written through cfg::ECR keys and the
 * sections of TILLBOX2.INI. The text, rounding and timeout tests need no register, so they run as
 * tables of rows without the fixture.
 */
#include "register/RegisterConfig.h"

#include "core/SettingsCatalogue.h"
#include "base/VbFormat.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/TestClock.h"

namespace bn::test {
namespace {

class RegisterConfigTest : public RegisterFixture {};

// Each preset differs from its default, so a variable that the read skipped would keep its old
// value and fail the check. An empty store still counts as a successful read and returns true.
TEST_F(RegisterConfigTest, MissingConfigurationGivesTheDefaults) {
    gModelloRDC = 7;
    gPortaRDC = 3;
    gLogRDC = false;
    gNoTestRDC = true;
    gConnessoRDC = true;
    gIPRDC = QStringLiteral("10.0.0.1");
    gPortIPRDC = 1;
    gRitardoRigaRDC = 9;
    EXPECT_TRUE(LeggiConfigRegCassa());
    EXPECT_EQ(gModelloRDC, 0);
    EXPECT_EQ(gPortaRDC, 0);
    EXPECT_TRUE(gLogRDC);
    EXPECT_FALSE(gNoTestRDC);
    EXPECT_FALSE(gConnessoRDC);
    EXPECT_EQ(gIPRDC, QString());
    EXPECT_EQ(gPortIPRDC, 9100);
    EXPECT_EQ(gTimeoutRDC, 5);
    EXPECT_EQ(gRitardoRigaRDC, 0);
}

// Checks the stored text as well as the round trip, because a reader and a writer that changed
// together would still agree with each other while settings already stored became unreadable.
TEST_F(RegisterConfigTest, SavedChoiceReadsBackAndKeepsTheStoredForms) {
    gModelloRDC = 25;
    gPortaRDC = 3;
    gLogRDC = false;
    gNoTestRDC = true;
    gConnessoRDC = true;
    gIPRDC = QStringLiteral("192.168.1.50");
    gPortIPRDC = 9101;
    ASSERT_TRUE(SalvaConfigRegCassa());
    // The leading blank is the place of the sign, as in Visual Basic's Str: 25 is stored as " 25".
    EXPECT_EQ(read(cfg::ECR::MODEL), QStringLiteral(" 25"));
    EXPECT_EQ(read(cfg::ECR::LOG), QStringLiteral("N"));
    EXPECT_EQ(read(cfg::ECR::NOTEST), QStringLiteral("Y"));

    // The variables are overwritten before the read, so the values checked below can come from
    // nowhere but the store.
    gModelloRDC = 0;
    gPortaRDC = 0;
    gLogRDC = true;
    gNoTestRDC = false;
    gConnessoRDC = false;
    gIPRDC.clear();
    gPortIPRDC = 0;
    LeggiConfigRegCassa();
    EXPECT_EQ(gModelloRDC, 25);
    EXPECT_EQ(gPortaRDC, 3);
    EXPECT_FALSE(gLogRDC);
    EXPECT_TRUE(gNoTestRDC);
    EXPECT_TRUE(gConnessoRDC);
    EXPECT_EQ(gIPRDC, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(gPortIPRDC, 9101);
}

// One bad value must not stop the reads after it. A failed conversion and a non-numeric text end
// differently: 99999 does not fit 16 bits and leaves the model at 8, while "abc" reads as 0 and
// replaces the 4.
TEST_F(RegisterConfigTest, EachReadStandsAlone) {
    write(cfg::ECR::MODEL, QStringLiteral("99999")); // beyond 16 bits: this read fails
    write(cfg::ECR::COMPORT, QStringLiteral("abc")); // not a number: 0
    write(cfg::ECR::LOG, QStringLiteral("y"));       // only "Y" is true
    tillbox(QStringLiteral("CONFIG"), QStringLiteral("ROW_DELAY"), QStringLiteral("12"));
    // A negative timeout is not taken over; the value falls back to 5, the same as when the key is
    // missing.
    tillbox(QStringLiteral("CONFIG"), QStringLiteral("TIMEOUT"), QStringLiteral("-3"));
    gModelloRDC = 8;
    gPortaRDC = 4;
    LeggiConfigRegCassa();
    EXPECT_EQ(gModelloRDC, 8);
    EXPECT_EQ(gPortaRDC, 0);
    EXPECT_FALSE(gLogRDC);
    EXPECT_EQ(gRitardoRigaRDC, 12);
    EXPECT_EQ(gTimeoutRDC, 5);
}

TEST_F(RegisterConfigTest, TheNetworkPortHoldsEveryTcpPort) {
    // The rows sit on both sides of the limits 1 and 65535. 40000 is there because it does not fit
    // a signed 16-bit number, and 99999999999 because it does not fit 32 bits either.
    const struct {
        const char* stored;
        int32_t expected; // 9100, the value before the read, when refused
        bool refused;
    } cases[] = {
        {"1", 1, false},         {" 9101", 9101, false}, {" 40000", 40000, false},
        {"65535", 65535, false}, {"65536", 9100, true},  {"0", 9100, true},
        {"-1", 9100, true},      {"abc", 9100, true},    {"99999999999", 9100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        write(cfg::ECR::PORT, QString::fromLatin1(c.stored));
        // Set again for each row, so a refused value shows as 9100 and not as the port accepted in
        // the row before.
        gPortIPRDC = 9100;
        const qsizetype shown = msgs.shown().size();
        // The expected box is queued before the call that shows it. The read returns true even for
        // a refused port, so the box and the unchanged variable are the signs of refusal.
        if (c.refused) msgs.expect(QStringLiteral("porta TCP del registratore non valida"), mb::OK);
        EXPECT_TRUE(LeggiConfigRegCassa());
        EXPECT_EQ(gPortIPRDC, c.expected);
        EXPECT_EQ(msgs.shown().size() - shown, c.refused ? 1 : 0);
    }

    // The order matters: 65535 is saved last, and the loop after this one expects to find it still
    // in the store.
    for (const int32_t port : {40000, 65535}) {
        gPortIPRDC = port;
        ASSERT_TRUE(SalvaConfigRegCassa());
        EXPECT_EQ(read(cfg::ECR::PORT), QLatin1Char(' ') + QString::number(port));
        gPortIPRDC = 0;
        LeggiConfigRegCassa();
        EXPECT_EQ(gPortIPRDC, port);
    }

    // Out of range nothing is saved: the stored choice stays whole.
    for (const int32_t port : {0, 65536, -5}) {
        // A new model goes along with the bad port. If the model were written before the port is
        // checked, " 30" would turn up in the store and half of the choice would be saved.
        gModelloRDC = 30;
        gPortIPRDC = port;
        const qsizetype shown = msgs.shown().size();
        msgs.expect(QStringLiteral("porta TCP del registratore non valida: ") + QString::number(port),
                    mb::OK);
        EXPECT_FALSE(SalvaConfigRegCassa());
        EXPECT_EQ(msgs.shown().size() - shown, 1);
        EXPECT_EQ(read(cfg::ECR::PORT), QStringLiteral(" 65535"));
        EXPECT_NE(read(cfg::ECR::MODEL), QStringLiteral(" 30"));
    }
}

TEST_F(RegisterConfigTest, TotalizerMapFillsTheSlotsByName) {
    // Filling with 7 tells a cleared slot from an untouched one: slots 5 to 9 are not named in the
    // map and must become 0, while slot 10 must still hold 7.
    gTotalizzatori.fill(7);
    MappaTotalizzatori(22, QStringLiteral("CONTANTE:1|ASSEGNI:3|CARTE:4|BANCOMAT:4|NONPAGATO:2"));
    const std::array<int16_t, 10> expected = {1, 3, 4, 2, 4, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(gTotalizzatori[i], expected[i]) << i;
    EXPECT_EQ(gTotalizzatori[10], 7); // the eleventh slot is neither cleared nor filled

    // A second map replaces the first. CONTANTE has no number here, so its slot goes from 1 back
    // to 0 and does not keep the earlier value; "CS:x" also ends as 0, and of the two CM entries
    // the later one, 6, stays.
    MappaTotalizzatori(22, QStringLiteral(" tk :9|SP:8|CONTANTE|BOH:3|CS:x|CM:5|CM:6"));
    EXPECT_EQ(gTotalizzatori[totalizzatore::TK], 8); // SP shares the slot; the last one wins
    EXPECT_EQ(gTotalizzatori[totalizzatore::Contante], 0);
    EXPECT_EQ(gTotalizzatori[totalizzatore::CS], 0);
    EXPECT_EQ(gTotalizzatori[totalizzatore::CM], 6);
}

// An empty map text makes the function look in the INI section named after the model, here "25",
// and use the built-in numbers when that has no entry. A map found there replaces the defaults as
// a whole: with just BANCOMAT:6 given, CONTANTE drops from 1 to 0.
TEST_F(RegisterConfigTest, TotalizerMapComesFromTheModelSectionOrTheDefault) {
    MappaTotalizzatori(25, QString());
    const std::array<int16_t, 10> defaults = {1, 2, 3, 5, 4, 5, 6, 7, 8, 9};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(gTotalizzatori[i], defaults[i]) << i;
    tillbox(QStringLiteral("25"), QStringLiteral("TOTALIZZATORI"), QStringLiteral("BANCOMAT:6"));
    MappaTotalizzatori(25, QString());
    EXPECT_EQ(gTotalizzatori[totalizzatore::Bancomat], 6);
    EXPECT_EQ(gTotalizzatori[totalizzatore::Contante], 0);
}

// A replaced character leaves one blank in its place, so columns keep their width: at level 1 the
// euro sign between two blanks gives three blanks. Level 2 also blanks the comma, quotes, angle
// brackets, percent sign and apostrophe. Levels 8 and 9 differ in the separators, which 8 keeps
// and 9 turns into blanks.
TEST(PulisciTestoStampanteTest, CleansByLevel) {
    const struct {
        const char* text;
        int16_t mode;
        bool upper;
        const char* expected;
    } cases[] = {
        {" città più bella! ", 3, false, "citt  piu bella!"},
        {" città più bella! ", 0, false, "città più bella!"},
        {"perché è così", 1, false, "perché è così"},
        {"perché è così", 2, true, "PERCHÉ È COSÌ"},
        {"perché è così", 4, false, "perche e cosi"},
        {"a;b:c-d_e+f*g)h(i=j/k", 8, false, "a;b:c-d_e+f*g)h(i=j/k"},
        {"a;b:c-d_e+f*g)h(i=j/k", 9, false, "a b c d e f g h i j k"},
        {"1,50 € \"x\" <y> 100% l'a", 1, false, "1,50   \"x\" <y> 100% l'a"},
        {"1,50 € \"x\" <y> 100% l'a", 2, false, "1 50    x   y  100  l a"},
        {"  ", 3, false, ""},
        {"ÀÈ caffè", 3, true, "CAFFE"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, because the call changes its argument.
        QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PulisciTestoStampante(text, c.mode, c.upper), QString::fromUtf8(c.expected))
            << c.text << " " << c.mode;
        EXPECT_EQ(text, QString::fromUtf8(c.text).trimmed()); // the argument itself is trimmed
    }
}

// The halves separate this rule from rounding to even, which would give 2 for 2.5 and 0.12 for
// 0.125. Negative values mirror the positive ones, so -2.5 gives -3.
TEST(ArrotondaDecimaliTest, RoundsHalvesAwayFromZero) {
    const struct {
        double value;
        int16_t decimals;
        double expected;
    } cases[] = {{2.345, 2, 2.35},   {2.5, 0, 3},         {-2.5, 0, -3},    {-2.345, 2, -2.35},
                 {1.2344, 3, 1.234}, {1.2345, 4, 1.2345}, {0.125, 2, 0.13}, {7, 1, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ArrotondaDecimali(Currency::fromDouble(c.value), c.decimals),
                  Currency::fromDouble(c.expected))
            << c.value << " " << c.decimals;
}

// The start is given in seconds of the day, which begin again at 0 at midnight. A start of 86395
// for 10 seconds ends at 86405, that is 5 seconds into the next day: a clock at 5 has not run out,
// a clock at 6 has.
TEST(TimeoutScadutoTest, CountsAcrossMidnight) {
    // Clock readings as seconds from the midnight between day and day + 1:
    // negative before it, positive after it.
    const QDate day(2024, 3, 4);
    const auto at = [&](double fromMidnight) {
        return QDateTime(day.addDays(1), QTime(0, 0)).addMSecs(static_cast<qint64>(fromMidnight * 1000));
    };
    const struct {
        float start;
        float seconds;
        double clock;
        bool expired;
    } cases[] = {
        // Ends after midnight: 5 seconds before it, for 10 seconds.
        {86395, 10, -5, false}, // the very moment it starts
        {86395, 10, -1, false},
        {86395, 10, 0, false},
        {86395, 10, 4, false},
        {86395, 10, 5, false}, // its last moment
        {86395, 10, 6, true},
        // Ends exactly at midnight.
        {86390, 10, -10, false},
        {86390, 10, -1, false},
        {86390, 10, 0, false},
        {86390, 10, 1, true},
        // Ends before midnight: midnight passing means it has run out.
        {86380, 10, -20, false},
        {86380, 10, -10, false},
        {86380, 10, -9, true},
        {86380, 10, 1, true},
        // Starts just after midnight: a clock still before it has not run out.
        {2, 10, 2, false},
        {2, 10, 12, false},
        {2, 10, 12.5, true},
        // Midday.
        {43200, 10, 43211 - 86400.0, true},
        {43200, 12, 43211 - 86400.0, false},
    };
    for (const auto& c : cases) {
        // The guard lives for one pass of the loop, so each row sets its own clock reading.
        ClockGuard clock(at(c.clock));
        EXPECT_EQ(TimeoutScaduto(c.start, c.seconds), c.expired)
            << "start " << c.start << " for " << c.seconds << " at " << c.clock;
    }
}

// The closure number comes from the first four digits and the receipt number from the last four:
// "01230045" gives 123 and 45. A hyphen between the two groups is accepted.
TEST_F(RegisterConfigTest, LastReceiptNumbersComeFromTheReference) {
    ImpostaUltimoScontrino(QStringLiteral("01230045"), QStringLiteral("99MEX012345"));
    EXPECT_EQ(gNumeroChiusura, 123);
    EXPECT_EQ(gNumeroUltimoScontrino, 45);
    EXPECT_EQ(gMatricolaRDC, QStringLiteral("99MEX012345"));
    ImpostaUltimoScontrino(QStringLiteral("0012-0034"), QString());
    EXPECT_EQ(gNumeroChiusura, 12);
    EXPECT_EQ(gNumeroUltimoScontrino, 34);
}

TEST_F(RegisterConfigTest, IniValuesAreCutAndMissingOnesDefault) {
    EXPECT_EQ(IniRegCassa(QStringLiteral("SETTING"), QStringLiteral("9600,N,8,1"), QStringLiteral("25")),
              QStringLiteral("9600,N,8,1"));
    // Three hundred characters come back as 254. The lookup asks for "setting" in lower case with
    // an empty default, so it also shows that the case of the key does not matter.
    tillbox(QStringLiteral("25"), QStringLiteral("SETTING"), QString(300, u'9'));
    EXPECT_EQ(IniRegCassa(QStringLiteral("setting"), QString(), QStringLiteral("25")).size(), 254);
}

TEST_F(RegisterConfigTest, ManualClosureNoticeIsShown) {
    msgs.expect(QStringLiteral("Effettuare manualmente la chiusura fiscale sul registratore"), mb::OK);
    AvvisoChiusuraManuale();
}

} // namespace
} // namespace bn::test
