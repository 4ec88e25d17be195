/*
 * Tests the on-screen keyboard without a real screen or sound device, first its key table and then
 * its window. The table tests ask what a virtual key types, where the keys lie and how a top is
 * read from the command line. The window tests build frmKeyboard around two recorders: a click
 * ends up as text in the list of sent keys and as tones in the log of sounds, and the tests
 * compare both. The last one asks the platform for an injector and expects it to decline.
 */
#include "components/stilora/autoStyle.h"
#include "base/VbColor.h"
#include "widgets/Sounds.h"
#include "tools/tastivo/KeyInjector.h"
#include "tools/tastivo/KeyTable.h"
#include "tools/tastivo/frmKeyboard.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace bn::tastivo {
namespace {

// ---------------------------------------------------------------- the table

TEST(TastivoKeys, WhatEachKeyTypes) {
    struct Case {
        int vk;
        bool shift;
        const char* typed;
    };
    // The characters are those of an Italian layout: 49 gives 1 and, shifted, an exclamation mark;
    // 186 gives è and é. Code 103, on the numeric pad, stays 7 even with Shift.
    const Case cases[] = {
        {65, false, "a"},  {65, true, "A"},    {90, true, "Z"},  {49, false, "1"}, {49, true, "!"},
        {50, true, "\""},  {51, true, "£"},    {54, true, "&"},  {55, true, "/"},  {57, true, ")"},
        {48, true, "="},   {220, false, "\\"}, {220, true, "|"}, {219, true, "?"}, {221, false, "ì"},
        {221, true, "^"},  {186, false, "è"},  {186, true, "é"}, {187, true, "*"}, {192, false, "ò"},
        {222, false, "à"}, {191, false, "ù"},  {188, true, ";"}, {190, true, ":"}, {189, true, "_"},
        {226, true, ">"},  {32, false, " "},   {103, true, "7"}, {96, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vk) + (c.shift ? " shifted" : ""));
        const KeyMeaning m = meaningOf(c.vk, c.shift);
        EXPECT_EQ(QString(m.character), QString::fromUtf8(c.typed));
        EXPECT_EQ(m.special, SpecialKey::None);
    }
    EXPECT_EQ(meaningOf(46, false).special, SpecialKey::Delete);
    EXPECT_EQ(meaningOf(8, true).special, SpecialKey::BackSpace);
    EXPECT_EQ(meaningOf(13, false).special, SpecialKey::Return);
    EXPECT_EQ(meaningOf(37, false).special, SpecialKey::Left);
    EXPECT_EQ(meaningOf(39, false).special, SpecialKey::Right);
    EXPECT_FALSE(meaningOf(0, false).isValid());
}

TEST(TastivoKeys, TheLayoutHasEveryKeyOnceWithoutOverlaps) {
    const QList<KeyDef>& keys = keyboardLayout();
    QSet<QString> names;
    QSet<int> letters;
    for (const KeyDef& k : keys) {
        EXPECT_FALSE(names.contains(k.name)) << k.name.toStdString();
        names.insert(k.name);
        // Other keys share this name prefix, such as number 29 with ù, so only codes from A to Z
        // are checked. Their index is the distance from A: Q is 81, and 81 - 65 = 16, hence
        // cmdKeyAlfa_16.
        if (k.name.startsWith(QLatin1String("cmdKeyAlfa_")) && k.vk >= 'A' && k.vk <= 'Z') {
            letters.insert(k.vk);
            EXPECT_EQ(k.face, QString(QChar(k.vk)));
            EXPECT_EQ(k.name, QStringLiteral("cmdKeyAlfa_%1").arg(k.vk - 'A'));
        }
        const QRect r(k.x, k.y, k.width, k.height);
        // Positions are in twips, 15 to a pixel: 12000 x 3495 is the design size of 800 x 233
        // pixels.
        EXPECT_TRUE(QRect(0, 0, 12000, 3495).contains(r)) << k.name.toStdString();
        // Compares the key with the others, skipping itself by address. Keys that only touch at an
        // edge do not overlap.
        for (const KeyDef& other : keys)
            if (&other != &k) {
                EXPECT_FALSE(r.intersects(QRect(other.x, other.y, other.width, other.height)))
                    << k.name.toStdString() << " and " << other.name.toStdString();
            }
    }
    EXPECT_EQ(letters.size(), 26);
    const KeyDef* enter = findKey(QStringLiteral("cmdEnter"));
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(QRect(enter->x, enter->y, enter->width, enter->height), QRect(8760, 1440, 795, 1935));
    EXPECT_EQ(findKey(QStringLiteral("cmdKeyAlfa_16"))->x, 120); // Q starts row 2
    EXPECT_EQ(findKey(QStringLiteral("cmdKeyPoints_4"))->width, 6435);
    // The ampersand is doubled because a button takes a single one as the mark of a shortcut
    // letter.
    EXPECT_EQ(findKey(QStringLiteral("cmdKeyAlfaN_5"))->face, QStringLiteral("&&   6"));
}

TEST(TastivoKeys, CommandLine) {
    double top = -1;
    EXPECT_FALSE(topFromCommandLine({}, top));
    EXPECT_TRUE(topFromCommandLine({QStringLiteral("300")}, top));
    EXPECT_DOUBLE_EQ(top, 20);
    // The number at the start counts and the rest is ignored: 1500 / 15 = 100. Text without a
    // number is still taken as a top, of 0, while an empty command line gives none.
    EXPECT_TRUE(topFromCommandLine({QStringLiteral("1500abc")}, top));
    EXPECT_DOUBLE_EQ(top, 100);
    EXPECT_TRUE(topFromCommandLine({QStringLiteral("abc")}, top));
    EXPECT_DOUBLE_EQ(top, 0);
}

// ---------------------------------------------------------------- the window

// Records the keys sent.
class RecordingInjector : public KeyInjector {
public:
    explicit RecordingInjector(QStringList* log) : m_log(log) {}
    bool available() const override { return true; }
    QString reason() const override { return {}; }
    void sendVirtualKey(int vk, bool shift) override {
        m_log->append(QStringLiteral("%1%2").arg(vk).arg(shift ? QStringLiteral(" shift") : QString()));
    }

private:
    QStringList* m_log;
};

// Records each sound as one entry holding its whole series of tones, so the size of the log counts
// sounds and not tones.
class RecordingTones : public WaveOutput {
public:
    explicit RecordingTones(QList<std::vector<Tone>>* log) : m_log(log) {}
    bool hasDevice() override { return true; }
    void playFile(const QString&, bool) override {}
    void playTones(const std::vector<Tone>& tones) override { m_log->append(tones); }

private:
    QList<std::vector<Tone>>* m_log;
};

// Gives each test a new keyboard whose keys and sounds go to sent and tones. The recorders only
// point to these lists, which are declared before the keyboard and so outlive it.
class KeyboardTest : public testing::Test {
protected:
    void SetUp() override {
        // The wave output is shared by the program, so the one in use is kept here and put back by
        // TearDown.
        previousOutput = setWaveOutput(std::make_unique<RecordingTones>(&tones));
        keyboard = std::make_unique<frmKeyboard>(std::make_unique<RecordingInjector>(&sent));
    }
    void TearDown() override {
        // The keyboard goes first, so that nothing it does while closing can reach the restored
        // output.
        keyboard.reset();
        setWaveOutput(std::move(previousOutput));
    }
    void press(const QString& name) {
        QPushButton* b = keyboard->key(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }

    QStringList sent;
    QList<std::vector<Tone>> tones;
    std::unique_ptr<WaveOutput> previousOutput;
    std::unique_ptr<frmKeyboard> keyboard;
};

// Shift serves the next key and releases itself, while Shift Lock holds until pressed again. So A
// is sent plain, then shifted, B plain, 7 shifted, C and D shifted under the lock, and the space
// bar plain once it is off.
TEST_F(KeyboardTest, ShiftLastsOneKeyAndShiftLockStays) {
    press(QStringLiteral("cmdKeyAlfa_0"));
    press(QStringLiteral("ckShift"));
    EXPECT_EQ(keyboard->ckShift->palette().color(QPalette::Button), vbColor(0x008080FF));
    press(QStringLiteral("cmdKeyAlfa_0"));
    EXPECT_FALSE(keyboard->ckShift->isChecked());
    EXPECT_EQ(keyboard->ckShift->palette().color(QPalette::Button),
              vbColor(static_cast<int32_t>(0x8000000Fu)));
    press(QStringLiteral("cmdKeyAlfa_1"));
    press(QStringLiteral("ckShift"));
    press(QStringLiteral("cmdKeyAlfaN_6")); // 7 with Shift: the slash
    press(QStringLiteral("ckShiftLock"));
    press(QStringLiteral("cmdKeyAlfa_2"));
    press(QStringLiteral("cmdKeyAlfa_3"));
    EXPECT_TRUE(keyboard->ckShiftLock->isChecked());
    press(QStringLiteral("ckShiftLock"));
    press(QStringLiteral("cmdKeyPoints_4"));
    EXPECT_EQ(sent, QStringList({"65", "65 shift", "66", "55 shift", "67 shift", "68 shift", "32"}));
    EXPECT_EQ(meaningOf(55, true).character, QChar('/'));
}

TEST_F(KeyboardTest, TheKeyArraysHoldTheirKeys) {
    for (QPushButton* b : keyboard->cmdKeyAlfa)
        if (b) {
            EXPECT_TRUE(b->objectName().startsWith(QLatin1String("cmdKeyAlfa_")));
        }
    EXPECT_EQ(keyboard->cmdKeyAlfa[16]->text(), QStringLiteral("Q"));
    EXPECT_EQ(keyboard->cmdKeyAlfa[29], keyboard->key(QStringLiteral("cmdKeyAlfa_29")));
    EXPECT_EQ(keyboard->cmdKeyPoints[4]->text(), QStringLiteral("spazio"));
    EXPECT_EQ(keyboard->cmdKeyNum[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(keyboard->cmdKeyAlfaN[12]->objectName(), QStringLiteral("cmdKeyAlfaN_12"));
    EXPECT_EQ(keyboard->cmdEnter->text(), QStringLiteral("invio"));
    EXPECT_EQ(keyboard->cmdBack->text(), QStringLiteral("<--"));
    int letters = 0;
    for (int i = 0; i < 26; ++i)
        letters += keyboard->cmdKeyAlfa[static_cast<size_t>(i)] != nullptr;
    EXPECT_EQ(letters, 26);
}

TEST_F(KeyboardTest, EveryKeySendsItsVirtualKey) {
    for (const KeyDef& def : keyboardLayout()) {
        if (def.role != KeyRole::Send) continue;
        SCOPED_TRACE(def.name.toStdString());
        // Emptied for each key, so that a press sending two codes or none is noticed.
        sent.clear();
        press(def.name);
        EXPECT_EQ(sent, QStringList({QString::number(def.vk)}));
    }
}

TEST_F(KeyboardTest, KeysClickAndTheEndKeyEndsWithItsTone) {
    press(QStringLiteral("cmdBack"));
    ASSERT_EQ(tones.size(), 1);
    ASSERT_EQ(tones[0].size(), 5u);
    EXPECT_EQ(tones[0][1].hertz, 5000);
    EXPECT_EQ(tones[0][1].milliseconds, 1);
    bool ended = false;
    QObject::connect(keyboard.get(), &frmKeyboard::Fine, [&] { ended = true; });
    keyboard->cmdFine->click();
    EXPECT_TRUE(ended);
    // Just one entry more: the end key plays its own tone in place of the usual click.
    ASSERT_EQ(tones.size(), 2);
    ASSERT_EQ(tones[1].size(), 1u);
    EXPECT_EQ(tones[1][0].hertz, 200);
    EXPECT_EQ(tones[1][0].milliseconds, 150);
}

TEST_F(KeyboardTest, StartsAtTheBottomAcrossTheScreenOrAtTheGivenTop) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Without a top the window takes the width of the screen and sits on its lower edge. The
    // height follows the design's 233 to 800: a screen 1024 wide gives 298.24, rounded to 298.
    keyboard->start(std::nullopt);
    EXPECT_EQ(keyboard->x(), 0);
    EXPECT_EQ(keyboard->width(), screen.width());
    EXPECT_EQ(keyboard->height(), static_cast<int>(std::lround(233.0 * screen.width() / 800)));
    EXPECT_EQ(keyboard->y() + keyboard->height(), screen.height());
    EXPECT_TRUE(keyboard->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Keys sent go to the window with the focus, so the keyboard must not take it when clicked.
    EXPECT_TRUE(keyboard->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(keyboard->autoStyle1->isHidden());

    frmKeyboard placed(std::make_unique<RecordingInjector>(&sent));
    placed.start(20.0); // "300" on the command line
    EXPECT_EQ(placed.y(), 20);
}

TEST_F(KeyboardTest, KeysGrowWithTheWindow) {
    keyboard->show();
    // Twice the design size of 800 x 233, hence the factor 2 below: the enter key, at 8760 twips
    // or 584 pixels, moves to 1168.
    keyboard->resize(1600, 466);
    const KeyDef* enter = findKey(QStringLiteral("cmdEnter"));
    EXPECT_EQ(keyboard->key(QStringLiteral("cmdEnter"))->geometry(),
              QRect(enter->x / 15 * 2, enter->y / 15 * 2, enter->width / 15 * 2, enter->height / 15 * 2));
}

TEST_F(KeyboardTest, TheHandleDragsTheKeyboardUpAndDown) {
    keyboard->show();
    keyboard->move(0, 300);
    QLabel* handle = keyboard->Picture1;
    auto send = [handle](QEvent::Type type, QPointF global, Qt::MouseButtons buttons) {
        // The position in the handle is worked out anew for each event, because the handle moves
        // with the window it drags.
        QMouseEvent e(type, handle->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    // The press at height 320 sets the start. Moving to 270 is 50 up, from 300 to 250; moving to
    // 290 leaves it 30 up, at 270. With no button held the move to 100 changes nothing.
    send(QEvent::MouseButtonPress, QPointF(700, 320), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(720, 270), Qt::LeftButton);
    EXPECT_EQ(keyboard->pos(), QPoint(0, 250)); // only up and down
    send(QEvent::MouseMove, QPointF(720, 290), Qt::LeftButton);
    EXPECT_EQ(keyboard->pos(), QPoint(0, 270));
    send(QEvent::MouseMove, QPointF(720, 100), Qt::NoButton);
    EXPECT_EQ(keyboard->pos(), QPoint(0, 270));
}

TEST(TastivoInjector, WithoutX11ItSaysWhy) {
    // The tests run on the offscreen platform.
    auto injector = createPlatformInjector();
    // There is an injector even where no keys can be sent; its reason names the platform.
    EXPECT_FALSE(injector->available());
    EXPECT_TRUE(injector->reason().contains(QStringLiteral("offscreen")));
    injector->sendVirtualKey(65, false); // does nothing, and does not fail
}

} // namespace
} // namespace bn::tastivo
