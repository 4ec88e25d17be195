/*
 * Checks message boxes that wait for an answer, and notices that stay on screen while the program
 * goes on. A box blocks its caller, so a helper with a timer is set up first; it waits for the box
 * to appear, records what it shows and then answers it, after which the test compares the result
 * and the record. A notice returns at once and is examined directly through its window. Both are
 * drawn by the same message object, whose colours and picture carry over from one call to the
 * next, and several tests rely on that.
 */
#include "components/avvisora/clsMSGs.h"
#include "components/avvisora/frmMsg.h"
#include "base/SystemMessageBox.h"
#include "base/VbColor.h"
#include "widgets/Sounds.h"
#include "widgets/WindowHelpers.h"
#include "widgets/ButtonColors.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ScriptedMessages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace bn {
namespace {

// All different, so a button painted in another role's colour cannot pass.
constexpr int32_t OkYes = RGB(0, 200, 0), CancelNo = RGB(200, 0, 0), Retry = RGB(0, 0, 200),
                  Abort = RGB(200, 200, 0), Fore = RGB(10, 20, 30), Window = RGB(230, 240, 250),
                  Text = RGB(90, 0, 90);

// What a box showed, read while it waited.
struct Shown {
    QString title;
    QStringList captions; // by index 0, 1, 2; empty when hidden
    QList<int32_t> faces;
    QList<bool> visible;
    bool picture = false;
    QSize size;
    QPoint pos;
    QImage image;
    // Stays at -1 when none of the three buttons has the focus.
    int focusedIndex = -1;
    bool onTop = false;
};

// Runs `act` on the modal box as soon as it waits, after recording what it
// shows; the box must be answered by `act`.
class BoxDriver {
public:
    // Must be created before the call to MsgBox, which does not return until the box is answered.
    // The timer fires inside the box's own event loop, every 10 ms, until a modal frmMsg is found.
    explicit BoxDriver(std::function<void(frmMsg*)> act) : m_act(std::move(act)) {
        auto* timer = new QTimer(&m_owner);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* box = qobject_cast<frmMsg*>(QApplication::activeModalWidget());
            if (!box) return;
            // Stopped before anything else, because waiting for activation and the simulated
            // clicks run the event loop again and would let the timer start a second round.
            timer->stop();
            // Focus and key events need an active window, so the box is activated before it is
            // recorded.
            if (!box->isActiveWindow()) {
                box->activateWindow();
                if (!QTest::qWaitForWindowActive(box))
                    ADD_FAILURE() << "the box never became the active window";
            }
            // Recorded before the action, which normally closes the box.
            record(box);
            ran = true;
            m_act(box);
        });
        timer->start();
    }

    // Tells a test that a box really appeared, as opposed to a result that came back without one.
    bool ran = false;
    Shown shown;

private:
    // Copies the values out, so that a test can compare them after the box has closed. The colours
    // are read for hidden buttons too, whereas their captions are left empty.
    void record(frmMsg* box) {
        shown.title = box->windowTitle();
        for (size_t i = 0; i < 3; ++i) {
            stMultiButton* b = box->cmdMsg[i];
            shown.visible << !b->isHidden();
            shown.captions << (b->isHidden() ? QString() : b->Caption());
            shown.faces << b->BackColor();
            if (b->hasFocus()) shown.focusedIndex = static_cast<int>(i);
        }
        shown.picture = !box->Image1->isHidden();
        shown.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        shown.size = box->size();
        shown.pos = box->pos();
        shown.image = box->grab().toImage();
    }

    // Owns the timer, so the timer's callback, which uses this object, cannot run after the driver
    // is gone.
    QObject m_owner;
    std::function<void(frmMsg*)> m_act;
};

// Clicks a little way in from the top left corner, which lies inside the button wherever the
// button itself has been moved.
void clickButton(frmMsg* box, int index) {
    QTest::mouseClick(box->cmdMsg[static_cast<size_t>(index)], Qt::LeftButton, {}, QPoint(20, 10));
}

// A message object with a distinct colour for every role.
std::unique_ptr<clsMSGs> colouredMessages() {
    auto msg = std::make_unique<clsMSGs>();
    msg->setButtonOKYesBackColor(OkYes);
    msg->setButtonCancelNoBackColor(CancelNo);
    msg->setButtonRetryBackColor(Retry);
    msg->setButtonAbortBackColor(Abort);
    msg->setButtonsForeColor(Fore);
    msg->setWindowColor(Window);
    msg->setTextColor(Text);
    return msg;
}

// Records what is played instead of playing it.
class RecordingOutput : public WaveOutput {
public:
    // The log belongs to the test and must live for as long as this output is installed.
    explicit RecordingOutput(bool device, QStringList* log) : m_device(device), m_log(log) {}
    bool hasDevice() override { return m_device; }
    void playFile(const QString& file, bool noWait) override {
        // The suffix keeps the noWait argument in the log, so a sound that would hold up the box
        // is told from one that would not.
        m_log->append(file + (noWait ? QStringLiteral(" async") : QStringLiteral(" wait")));
    }
    void playTones(const std::vector<Tone>&) override { m_log->append(QStringLiteral("tones")); }

private:
    bool m_device;
    QStringList* m_log;
};

// The colour of a type-3 button face three rows down (clear of rim and caption).
QColor faceRow3(int32_t face) {
    // Goes through the program's own ShiftColor, first by 48 and then by -3, so one formula gives
    // the expected pixel for every role.
    return vbColor(ShiftColor(ShiftColor(face, 48, true), -3, true));
}

// The record holds no button positions, so they come from an unshown form with the design layout.
// This is right only while the box has not moved its buttons.
QColor pixelOfButton(const Shown& shown, const frmMsg& layout, int index, QPoint at) {
    return shown.image.pixelColor(layout.cmdMsg[static_cast<size_t>(index)]->pos() + at);
}

// The match is exact, so text smoothed at its edges still needs one pixel of the full colour.
bool hasPixel(const QImage& img, const QColor& color) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == color) return true;
    return false;
}

// ---------------------------------------------------------------- the boxes

struct StyleCase {
    int style;
    QStringList captions; // indexes 0, 1, 2; empty when hidden
    QList<int32_t> faces; // by index
    QList<int> results;   // by index, 0 for a hidden button
    // Only the styles with two buttons, 1, 4 and 5, answer Escape, and they give the result of
    // index 1: style 4 gives 7, its "no". Style 3 has an "annulla" and yet expects 0.
    int escape;           // 0: Escape does nothing
};

// The index is the button's place in cmdMsg, not the order of the result codes: in style 2 the
// middle button gives 5 and the right one 4. The OK box uses only the last place.
const StyleCase styleCases[] = {
    {0, {"", "", "&ok"}, {0, 0, OkYes}, {0, 0, 1}, 0},
    {1, {"&conferma", "&annulla", ""}, {OkYes, CancelNo, 0}, {1, 2, 0}, 2},
    {2, {"&termina", "&ignora", "&riprova"}, {Abort, CancelNo, Retry}, {3, 5, 4}, 0},
    {3, {"&si", "&annulla", "&no"}, {OkYes, CancelNo, CancelNo}, {6, 2, 7}, 0},
    {4, {"&si", "&no", ""}, {OkYes, CancelNo, 0}, {6, 7, 0}, 7},
    {5, {"&riprova", "&annulla", ""}, {Retry, CancelNo, 0}, {4, 2, 0}, 2},
};

TEST(Avvisora, EveryStyleShowsItsButtonsInTheirColoursAndAnswersEachOne) {
    // Never shown; it serves only to tell where the buttons stand.
    const frmMsg layout; // the design places of the buttons
    for (const StyleCase& c : styleCases) {
        SCOPED_TRACE(c.style);
        // One box is opened for each visible button, since an answer closes it. A result of 0
        // marks a hidden button and is skipped.
        for (int index = 0; index < 3; ++index) {
            if (c.results[index] == 0) continue;
            SCOPED_TRACE(index);
            auto msg = colouredMessages();
            BoxDriver driver([index](frmMsg* box) { clickButton(box, index); });
            EXPECT_EQ(msg->MsgBox(QStringLiteral("Procedere?"), c.style, QStringLiteral("Titolo")),
                      c.results[index]);
            ASSERT_TRUE(driver.ran);
            const Shown& shown = driver.shown;
            EXPECT_EQ(shown.title, QStringLiteral("Titolo"));
            EXPECT_EQ(shown.captions, c.captions);
            EXPECT_FALSE(shown.picture);
            // A point near the corner, away from text and buttons, shows the background.
            EXPECT_EQ(shown.image.pixelColor(3, 3), vbColor(Window));
            EXPECT_TRUE(hasPixel(shown.image, vbColor(Text)));
            for (int i = 0; i < 3; ++i) {
                if (!shown.visible[i]) continue;
                EXPECT_EQ(shown.faces[i], c.faces[i]) << "button " << i;
                if (c.style != 0) { // the OK button is moved to the centre
                    EXPECT_EQ(pixelOfButton(shown, layout, i, QPoint(5, 3)), faceRow3(c.faces[i]))
                        << "button " << i;
                }
            }
        }
    }
}

TEST(Avvisora, TheOkButtonIsCentred) {
    auto msg = colouredMessages();
    QPoint okPos;
    BoxDriver driver([&okPos](frmMsg* box) {
        // Read while the box is open, because the centring is done for the box and is not part of
        // the design layout.
        okPos = box->cmdMsg[2]->pos();
        clickButton(box, 2);
    });
    EXPECT_EQ(msg->MsgBox(QStringLiteral("Fatto.")), 1);
    // 158 - 40.5 = 117.5, which goes to the even 118.
    EXPECT_EQ(okPos.x(), 118); // 316 / 2 - 81 / 2, halves to even
    EXPECT_EQ(driver.shown.image.pixelColor(okPos + QPoint(5, 3)), faceRow3(OkYes));
}

TEST(Avvisora, EscapeAnswersOnlyWhereACancelButtonExists) {
    for (const StyleCase& c : styleCases) {
        SCOPED_TRACE(c.style);
        auto msg = colouredMessages();
        bool stayed = false;
        BoxDriver driver([&](frmMsg* box) {
            QTest::keyClick(box, Qt::Key_Escape);
            // A box that Escape has closed is no longer visible here.
            stayed = box->isVisible();
            // A box that ignored Escape must still be answered, or MsgBox would never return. The
            // first button is clicked, or the last one for the OK box, which has no other.
            if (stayed) clickButton(box, c.results[0] ? 0 : 2);
        });
        const int result = msg->MsgBox(QStringLiteral("Esc?"), c.style);
        if (c.escape) {
            EXPECT_FALSE(stayed);
            EXPECT_EQ(result, c.escape);
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(result, c.results[0] ? c.results[0] : c.results[2]);
        }
    }
}

TEST(Avvisora, AccessLettersPressTheirButton) {
    struct Case {
        int style;
        const char* keys;
        int result;
    };
    const Case cases[] = {
        {4, "s", 6}, {4, "n", 7}, {4, "N", 7}, {2, "t", 3}, {2, "r", 4}, {2, "i", 5},
        {3, "a", 2}, {3, "n", 7}, {1, "c", 1}, {5, "r", 4}, {0, "o", 1}, {4, "xs", 6}, // x matches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " in style " + std::to_string(c.style));
        auto msg = colouredMessages();
        // Keys go to the widget with the focus, as they would from a keyboard, and to the box
        // itself when none has it. In "xs" the x leaves the box open and the s then answers 6.
        BoxDriver driver(
            [&c](frmMsg* box) { QTest::keyClicks(box->focusWidget() ? box->focusWidget() : box, c.keys); });
        EXPECT_EQ(msg->MsgBox(QStringLiteral("Lettera?"), c.style), c.result);
    }
}

TEST(Avvisora, EnterAnswersForTheMarkedDefaultEvenWhenItIsHidden) {
    struct Case {
        int buttons;
        int result;
        int focused; // the button given the focus, -1 none of them
        bool picture;
    };
    // The number adds up the button set, the picture and the default: 260 is 4 + 256, and 292 is 4
    // + 32 + 256. Both mark the second button as default, so Enter gives 7 where a plain 4 gives
    // 6.
    const Case cases[] = {
        {4, 6, 0, false},    // Yes/No, first default
        {260, 7, -1, false}, // second default: the hidden middle button
        {292, 7, -1, true},  // and the question picture
        {0, 1, 2, false},    // OK box: the hidden left button; the focus is on OK
        {8, 1, 2, false},        {4096, 1, 2, false}, {16, 1, 2, true},
        {48, 1, 2, true},        {64, 1, 2, false}, // information gives no picture
        {5 + 512, 2, -1, false},                    // third default: the right button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        auto msg = colouredMessages();
        BoxDriver driver([](frmMsg* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(msg->MsgBox(QStringLiteral("Invio?"), c.buttons), c.result);
        // Rows with -1 leave the focus unchecked; for them the answer to Enter is what counts.
        if (c.focused >= 0) {
            EXPECT_EQ(driver.shown.focusedIndex, c.focused);
        }
        EXPECT_EQ(driver.shown.picture, c.picture);
    }
}

TEST(Avvisora, APromptAloneIsAnUntitledOkBox) {
    clsMSGs msg;
    BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
    EXPECT_EQ(msg.MsgBox(QStringLiteral("Solo testo")), 1);
    EXPECT_EQ(driver.shown.title, QString());
    EXPECT_EQ(driver.shown.captions, QStringList({"", "", "&ok"}));
    // The object keeps the decoded style and picture after the box has closed.
    EXPECT_EQ(msg.WindowType(), 0);
    EXPECT_EQ(msg.ImageType(), msgNoimage);
}

TEST(Avvisora, ADisplayTimeDoesNotCloseABox) {
    clsMSGs msg;
    bool stillOpen = false;
    BoxDriver driver([&](frmMsg* box) {
        // The wait of 50 ms is five times the display time of 0.01 seconds, so a timer working on
        // it would have closed the box by now.
        QTest::qWait(50);
        stillOpen = box->isVisible();
        clickButton(box, 0);
    });
    EXPECT_EQ(msg.MsgBox(QStringLiteral("Attendere"), 4, QString(), 0.01f), 6);
    EXPECT_TRUE(stillOpen);
    EXPECT_FLOAT_EQ(msg.AutoCloseTime(), 0.01f);
}

TEST(Avvisora, OnTopKeepsTheBoxAboveAllWindows) {
    // One object serves both rounds, so the second also shows that the flag of the first does not
    // stay on.
    clsMSGs msg;
    for (bool onTop : {true, false}) {
        SCOPED_TRACE(onTop);
        BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
        EXPECT_EQ(msg.MsgBox(QStringLiteral("Sopra"), 0, QString(), 0, onTop), 1);
        EXPECT_EQ(driver.shown.onTop, onTop);
        EXPECT_EQ(driver.shown.size, QSize(316, 158));
    }
}

TEST(WindowHelpers, TopmostNeitherMovesNorResizesNorHides) {
    // Changing the flags of a visible window makes Qt hide it, so the helper has to show it again
    // in the same place; the checks on visibility and geometry guard this.
    QWidget window;
    window.setGeometry(120, 80, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    EXPECT_EQ(SempreInPrimoPiano(&window, true), 1);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_EQ(SempreInPrimoPiano(&window, false), 0);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), before);
    // A null window is accepted and reported as not on top.
    EXPECT_EQ(SempreInPrimoPiano(nullptr, true), 0);
}

TEST(Avvisora, TheBoxIsCentredOnTheScreen) {
    clsMSGs msg;
    BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
    msg.MsgBox(QStringLiteral("Centro"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(driver.shown.pos, QPoint(screen.width() / 2 - 316 / 2, screen.height() / 2 - 158 / 2));

    msg.CenterWindow = false;
    // The position is given in units of which 15 make a pixel: 1500 / 15 = 100 and 750 / 15 = 50.
    // It counts only because centring was switched off first.
    msg.setWindowLeft(1500);
    msg.setWindowTop(750);
    BoxDriver placed([](frmMsg* box) { clickButton(box, 2); });
    msg.MsgBox(QStringLiteral("Qui"));
    EXPECT_EQ(placed.shown.pos, QPoint(100, 50));
}

// A text of repeated words whose wrapped height in the box's font, at the
// given free width, passes (or not) the space above the buttons.
QString textOfHeight(int freeWidth, bool taller, int atWiderWidth, bool tallerWhenWider) {
    // Supplies the font in which the box will draw, so the measured heights hold on a machine with
    // other fonts.
    const frmMsg box;
    const QFontMetrics fm(box.font());
    auto height = [&fm](const QString& text, int width) {
        return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).height();
    };
    // Adds one word at a time and returns the first text that meets both conditions. The limit of
    // 124 is the top of the buttons. If 999 words are not enough the text is empty, which the
    // caller must check.
    for (int words = 1; words < 1000; ++words) {
        const QString text = QStringLiteral("parola ").repeated(words).trimmed();
        const int h = height(text, freeWidth), hWider = height(text, atWiderWidth);
        // One pixel over leaves half a pixel of margin, which the box rounds
        // either way: such a text (a matter of the face's line height) is
        // no case for either side.
        if (h == 125 || hWider == 125) continue;
        if ((h > 124) == taller && (hWider > 124) == tallerWhenWider) return text;
    }
    return {};
}

TEST(Avvisora, ALongTextGrowsTheBoxOnceInWidthAndOnceInHeight) {
    // Free widths for the text: 316 - 30 - 15, then 537 - 30 - 15.
    const QString shortText = QStringLiteral("Breve");
    // Too tall for the design width but fitting once the box is wider, so only the width should
    // grow. The text after it is too tall at both widths and makes the box grow in both
    // directions.
    const QString medium = textOfHeight(271, true, 492, false);
    const QString longText = textOfHeight(271, true, 492, true);
    ASSERT_FALSE(medium.isEmpty());
    ASSERT_FALSE(longText.isEmpty());
    for (const auto& [text, wider, taller] :
         {std::tuple{shortText, false, false}, std::tuple{medium, true, false},
          std::tuple{longText, true, true}}) {
        SCOPED_TRACE(text.size());
        clsMSGs msg;
        QRect textRect;
        QPoint buttonPos;
        BoxDriver driver([&](frmMsg* box) {
            // Taken while the box is open, since the places of text and buttons belong to this box
            // alone.
            textRect = box->textRect();
            buttonPos = box->cmdMsg[0]->pos();
            clickButton(box, 0);
        });
        EXPECT_EQ(msg.MsgBox(text, 4), 6);
        const QSize size = driver.shown.size;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QPoint designPos(screen.width() / 2 - 316 / 2, screen.height() / 2 - 158 / 2);
        if (wider) {
            EXPECT_EQ(size.width(), 537);                         // 1.7 x 316
            // The box moves left by 111 and its buttons move right inside it by the same 111, so
            // they keep their place on the screen.
            EXPECT_EQ(driver.shown.pos.x(), designPos.x() - 111); // 0.35 x 316: about the same centre
            EXPECT_EQ(buttonPos.x(), 28 + 111);
        } else {
            EXPECT_EQ(size.width(), 316);
            EXPECT_EQ(buttonPos.x(), 28);
        }
        if (taller) {
            // How much the height grows depends on the font, so it is measured and then used for
            // the expected places. The buttons go down by all of it and the box goes up by half,
            // which keeps the middle where it was.
            const int grow = size.height() - 158;
            EXPECT_GT(grow, 8);
            EXPECT_EQ(buttonPos.y(), 124 + grow); // the buttons go down by the growth
            EXPECT_EQ(driver.shown.pos.y(), designPos.y() - grow / 2);
        } else {
            EXPECT_EQ(size.height(), 158);
            EXPECT_EQ(buttonPos.y(), 124);
        }
        // The text fits above the buttons.
        EXPECT_GE(textRect.top(), 0);
        EXPECT_LE(textRect.bottom(), buttonPos.y());
    }
}

// A word wider than the box (a field's path, a run of letters) breaks
// inside the box instead of running out at both its sides.
TEST(Avvisora, AWordWiderThanTheBoxStaysInsideIt) {
    // The 150 letters at the end have no space between them, so wrapping at words alone could not
    // fit them.
    const QString testo =
        QStringLiteral("Fattura non emessa: la fattura elettronica verrebbe scartata:\n"
                       "FatturaElettronicaBody.DatiBeniServizi.DatiRiepilogo.ImponibileImporto: l'imponibile "
                       "dell'aliquota 22.00 (13.39) non corrisponde alla somma delle righe di dettaglio (17.48) ") +
        QString(150, QLatin1Char('X'));
    clsMSGs msg;
    QRect textRect;
    QString mostrato;
    BoxDriver driver([&](frmMsg* box) {
        textRect = box->textRect();
        mostrato = box->shownText();
        clickButton(box, 2);
    });
    EXPECT_EQ(msg.MsgBox(testo, 0), 1);
    ASSERT_TRUE(driver.ran);
    EXPECT_GE(textRect.left(), 0);
    EXPECT_LE(textRect.right(), driver.shown.size.width());
    EXPECT_EQ(mostrato, testo); // what is shown is the message as given
}

TEST(Avvisora, AnEmptyMessageDrawsNothing) {
    clsMSGs msg;
    msg.setWindowColor(Window);
    BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
    msg.MsgBox(QString());
    EXPECT_EQ(driver.shown.size, QSize(316, 158));
    // The 120 rows above the buttons, which begin at 124. Each pixel must have the window's
    // colour, so a stray mark or a picture would be found.
    const QImage top = driver.shown.image.copy(0, 0, 316, 120);
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x)
            ASSERT_EQ(top.pixelColor(x, y), vbColor(Window)) << x << "," << y;
}

TEST(Avvisora, TheMessageSoundPlaysWithoutWaitingOnlyWithADevice) {
    QStringList played;
    for (bool device : {true, false}) {
        SCOPED_TRACE(device);
        played.clear();
        // Replaces the output for the whole program and returns the one before, which is put back
        // below before the recorder's list goes away.
        auto previous = setWaveOutput(std::make_unique<RecordingOutput>(device, &played));
        clsMSGs msg;
        msg.setMessageSoundFile(QStringLiteral("/programma/message.wav"));
        QStringList playedWhileShown;
        BoxDriver driver([&](frmMsg* box) {
            // Copied while the box waits, which proves that the sound starts before the answer and
            // not after it.
            playedWhileShown = played;
            clickButton(box, 2);
        });
        msg.MsgBox(QStringLiteral("Suono"));
        setWaveOutput(std::move(previous));
        EXPECT_EQ(playedWhileShown, device ? QStringList{"/programma/message.wav async"} : QStringList{});
    }
}

TEST(Avvisora, TheTestHookAnswersWithoutShowingAnything) {
    // While this object lives, messages are answered from its script; the text expected needs to
    // be only a part of the message.
    test::ScriptedMessages script;
    script.expect(QStringLiteral("Cancellare"), mb::No);
    clsMSGs msg;
    bool boxSeen = false;
    QTimer watcher;
    // The timer can fire only while an event loop runs, and a real box would run one, so a box
    // that opened would be noticed.
    QObject::connect(&watcher, &QTimer::timeout,
                     [&] { boxSeen = boxSeen || QApplication::activeModalWidget(); });
    watcher.start(1);
    EXPECT_EQ(msg.MsgBox(QStringLiteral("Cancellare il documento?"), 292, QStringLiteral("Domanda"), 3),
              mb::No);
    EXPECT_FALSE(boxSeen);
    ASSERT_EQ(script.shown().size(), 1);
    const SystemMessage& shown = script.shown().first();
    EXPECT_EQ(shown.buttons, 292);
    EXPECT_EQ(shown.title, QStringLiteral("Domanda"));
    EXPECT_EQ(shown.kind, BoxKind::Library);
    // The box's state work is done all the same.
    EXPECT_EQ(msg.WindowType(), 4);
    EXPECT_EQ(msg.ImageType(), msgQuestion);
    EXPECT_FLOAT_EQ(msg.AutoCloseTime(), 3);
}

TEST(Avvisora, StyleDecoding) {
    struct Case {
        int style;
        int32_t windowType;
        int16_t image;
    };
    // The style is what remains of the lowest four bits and the picture comes from the next ones:
    // 18 is 16 + 2 and 0x35 is 48 + 5. The bits for the default button drop out, so 292 gives 4,
    // and 64 has no picture of its own.
    const Case cases[] = {{0, 0, msgNoimage},      {8, 0, msgNoimage},     {16, 0, msgCritical},
                          {18, 2, msgCritical},    {48, 0, msgExlamation}, {292, 4, msgQuestion},
                          {64, 0, msgNoimage},     {4096, 0, msgNoimage},  {0x25, 5, msgQuestion},
                          {0x35, 5, msgExlamation}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        clsMSGs msg;
        msg.setWindowType(c.style);
        EXPECT_EQ(msg.WindowType(), c.windowType);
        EXPECT_EQ(msg.ImageType(), c.image);
    }
}

// ---------------------------------------------------------------- the notice

TEST(AvvisoraNotice, CancelRaisesCancelClickedAndTheNoticeStays) {
    clsMSGs msg;
    // The notice does not wait for an answer, so pressing cancel is reported by a signal, and it
    // is for the caller to act on it.
    QSignalSpy cancelled(&msg, &clsMSGs::CancelClicked);
    msg.ShowMessage(QStringLiteral("Elaborazione"), QStringLiteral("Avviso"), true);
    frmMsg* notice = msg.noticeWindow();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Avviso"));
    EXPECT_FALSE(notice->cmdMsg[2]->isHidden());
    EXPECT_TRUE(notice->cmdMsg[0]->isHidden());
    // In a notice the cancel button takes the last place, the one an OK box gives to its own
    // button.
    EXPECT_EQ(notice->cmdMsg[2]->Caption(), QStringLiteral("&annulla"));
    QTest::mouseClick(notice->cmdMsg[2], Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_TRUE(notice->isVisible());

    // Without a visible cancel button its letter still cancels.
    msg.ShowMessage(QStringLiteral("Elaborazione"), QStringLiteral("Avviso"), false);
    EXPECT_TRUE(notice->cmdMsg[2]->isHidden());
    // The same window is used again by the second ShowMessage, so the pointer taken earlier still
    // serves.
    QTest::keyClick(notice, Qt::Key_A);
    EXPECT_EQ(cancelled.count(), 2);
}

TEST(AvvisoraNotice, ProgressBarRangeValueAndIncrements) {
    clsMSGs msg;
    // The two limits keep at least 1 between them: a maximum of 0 over a minimum of 0 becomes 1,
    // and a minimum of 100 under a maximum of 100 becomes 99.
    msg.setProgressBarMax(0); // not above Min 0
    EXPECT_FLOAT_EQ(msg.ProgressBarMax(), 1);
    msg.setProgressBarMax(100);
    msg.setProgressBarMin(100); // not below Max 100
    EXPECT_FLOAT_EQ(msg.ProgressBarMin(), 99);

    // The minimum comes down first, because a maximum of 10 would not be above the 99 left by the
    // lines before.
    msg.setProgressBarMin(0);
    msg.setProgressBarMax(10);
    msg.ProgressBarValue(5);
    frmMsg* notice = msg.noticeWindow();
    // The bar itself runs from 0 to 300, so 5 out of 10 stands at 150. Values outside the range
    // stop at its ends, as the next two show.
    EXPECT_FLOAT_EQ(notice->PBValue(), 150);
    EXPECT_EQ(notice->PB->value(), 150);
    msg.ProgressBarValue(-3);
    EXPECT_FLOAT_EQ(notice->PBValue(), 0);
    msg.ProgressBarValue(50);
    EXPECT_FLOAT_EQ(notice->PBValue(), 300);

    msg.ProgressBarValue(0);
    for (int i = 0; i < 10; ++i)
        msg.IncrementProgressBar(1);
    EXPECT_FLOAT_EQ(notice->PBValue(), 300);
    // One step past the maximum leaves the bar full.
    msg.IncrementProgressBar(1);
    EXPECT_FLOAT_EQ(notice->PBValue(), 300);

    // An odd span keeps its place exactly over many steps.
    msg.setProgressBarMax(7);
    msg.ProgressBarValue(0);
    // Each step is 300 / 7 = 42.857. Adding steps rounded to 43 would pass the end at 301, and
    // steps cut to 42 would stop at 294, so the exact position must be kept apart from the whole
    // number drawn.
    for (int i = 0; i < 7; ++i)
        msg.IncrementProgressBar(1);
    EXPECT_EQ(notice->PB->value(), 300);
}

TEST(AvvisoraNotice, ProgressBarVisibility) {
    clsMSGs msg;
    msg.ShowMessage(QStringLiteral("a"));
    EXPECT_TRUE(msg.noticeWindow()->PB->isHidden());
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0, -1, -1, false, msgPBVisible);
    EXPECT_FALSE(msg.noticeWindow()->PB->isHidden());
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0, -1, -1, false, msgPBNotVisible);
    EXPECT_TRUE(msg.noticeWindow()->PB->isHidden());
    // The object's own setting prevails over the argument: the call below asks for no bar and
    // still gets one.
    msg.setProgressBarVisible(true);
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0, -1, -1, false, msgPBNotVisible);
    EXPECT_FALSE(msg.noticeWindow()->PB->isHidden());
    // With the cancel button the bar sits above it, else near the bottom.
    EXPECT_EQ(msg.noticeWindow()->PB->y(), 158 - 21 - 15);
    // The bar is still wanted by the object's setting, so it stays and only makes room for the
    // button, moving from 122 up to 95.
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), true);
    EXPECT_EQ(msg.noticeWindow()->PB->y(), 124 - 21 - 8);
    // The text is centred in the space above the bar.
    EXPECT_LE(msg.noticeWindow()->textRect().bottom(), msg.noticeWindow()->PB->y());
}

TEST(AvvisoraNotice, ColoursOfANoticeStayForLaterBoxes) {
    clsMSGs msg;
    msg.setWindowColor(Window);
    // The two -1 mean that the colours already set are kept.
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0, -1, -1);
    EXPECT_EQ(msg.WindowColor(), Window);
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0, 0xFF0000, Text);
    EXPECT_EQ(msg.WindowColor(), 0xFF0000);
    EXPECT_EQ(msg.TextColor(), Text);
    // The highest bit marks a system colour. Such a value is passed over, so the colour of the
    // call before remains.
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 0,
                    static_cast<int32_t>(0x8000000Fu));
    EXPECT_EQ(msg.WindowColor(), 0xFF0000); // system colours are ignored
    EXPECT_EQ(msg.noticeWindow()->grab().toImage().pixelColor(3, 3), vbColor(0xFF0000));

    // The box is given no colour of its own and takes the one the notice left in the object.
    BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
    msg.MsgBox(QStringLiteral("dopo"));
    EXPECT_EQ(driver.shown.image.pixelColor(3, 3), vbColor(0xFF0000));
}

TEST(AvvisoraNotice, AShorterTextLeavesNoTraceOfTheLongerOne) {
    clsMSGs msg;
    msg.setWindowColor(Window);
    msg.setTextColor(Text);
    msg.ShowMessage(QStringLiteral("record: 1 di moltissimi record da importare"));
    // The same window is drawn again with less text, so whatever the first text had covered must
    // be painted over.
    msg.ShowMessage(QStringLiteral("ok"));
    frmMsg* notice = msg.noticeWindow();
    EXPECT_EQ(notice->shownText(), QStringLiteral("ok"));
    const QImage img = notice->grab().toImage();
    const QRect text = notice->textRect();
    // Outside the new text, with two pixels to spare around it, each pixel must be background.
    // This works because the notice has neither button nor bar.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (!text.adjusted(-2, -2, 2, 2).contains(x, y)) {
                ASSERT_EQ(img.pixelColor(x, y), vbColor(Window)) << x << "," << y;
            }
}

TEST(AvvisoraNotice, ALaterNoticeShowsThePictureOfTheLastBox) {
    clsMSGs msg;
    BoxDriver driver([](frmMsg* box) { clickButton(box, 2); });
    msg.MsgBox(QStringLiteral("Attenzione"), 48);
    EXPECT_TRUE(driver.shown.picture);
    msg.ShowMessage(QStringLiteral("dopo"));
    // The notice was given no picture: it comes from the 48 of the box before, which the object
    // still holds.
    EXPECT_FALSE(msg.noticeWindow()->Image1->isHidden());

    QPixmap custom(32, 32);
    custom.fill(Qt::magenta);
    // The first picture added is the one that msgCustom1 selects.
    msg.AddCustomImage(custom);
    msg.setImageType(msgCustom1);
    msg.ShowMessage(QStringLiteral("mio"));
    EXPECT_EQ(msg.noticeWindow()->Image1->pixmap().toImage(), custom.toImage());
}

TEST(AvvisoraNotice, TheTimeLimitIsAtMostAMinuteAndItsTickCloses) {
    frmMsg notice;
    // These are variables because the form takes its arguments by reference and writes the time it
    // really uses back into seconds.
    bool cancel = false, onTop = false;
    float seconds = 90;
    notice.ShowMessage(QStringLiteral("a tempo"), cancel, seconds, onTop);
    EXPECT_FLOAT_EQ(seconds, 60);
    EXPECT_TRUE(notice.Timer1->isActive());
    EXPECT_EQ(notice.Timer1->interval(), 60000);
    // Raises the timer's signal at once, so the test need not wait a minute. A direct connection
    // means that the notice has already closed on the next line.
    QMetaObject::invokeMethod(notice.Timer1, "timeout", Qt::DirectConnection); // the tick, without waiting
    EXPECT_FALSE(notice.isVisible());
    EXPECT_TRUE(notice.shownText().isEmpty());

    // Shown again it starts afresh; 0 seconds leaves the timer as it is.
    seconds = 0;
    notice.ShowMessage(QStringLiteral("di nuovo"), cancel, seconds, onTop);
    EXPECT_TRUE(notice.isVisible());
    // The earlier tick has also stopped the timer; were it still running, the notice just reopened
    // would close by itself.
    EXPECT_FALSE(notice.Timer1->isActive());

    clsMSGs msg;
    // Through the object the request of 90 can be read back, while the timer is set to the limit
    // of 60 seconds.
    msg.ShowMessage(QStringLiteral("a"), QStringLiteral("Avviso"), false, 90);
    EXPECT_FLOAT_EQ(msg.AutoCloseTime(), 90);
    EXPECT_EQ(msg.noticeWindow()->Timer1->interval(), 60000);
}

TEST(AvvisoraNotice, TheCallersTimeReadsBackWhatTheNoticeUses) {
    const struct {
        float asked;
        // Only values above 60 change; 0 and -1 come back as they were given.
        float used;
    } cases[] = {{90, 60}, {60.5f, 60}, {60, 60}, {2, 2}, {0, 0}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        clsMSGs msg;
        QString text = QStringLiteral("a tempo"), title = QStringLiteral("Avviso");
        bool cancel = false, onTop = false;
        float seconds = c.asked;
        int32_t windowColor = -1, textColor = -1;
        int16_t bar = msgPBUndefined;
        // Every argument is a named variable, so the call can change any of them; the checks show
        // that the time is adjusted while text and window colour are not.
        msg.ShowMessage(text, title, cancel, seconds, windowColor, textColor, onTop, bar);
        EXPECT_FLOAT_EQ(seconds, c.used);
        EXPECT_FLOAT_EQ(msg.AutoCloseTime(), c.asked); // the object keeps what was asked
        EXPECT_EQ(text, QStringLiteral("a tempo"));
        EXPECT_EQ(windowColor, -1);
    }
}

TEST(AvvisoraNotice, ReleasingTheObjectClosesItsNotice) {
    auto msg = std::make_unique<clsMSGs>();
    msg->ShowMessage(QStringLiteral("Aggiornamento archivi in corso"));
    // A QPointer becomes null when its object is deleted, which tells a destroyed notice from one
    // that is merely hidden.
    QPointer<frmMsg> notice = msg->noticeWindow();
    ASSERT_TRUE(notice && notice->isVisible());
    msg.reset();
    EXPECT_TRUE(notice.isNull());
}

TEST(AvvisoraNotice, ABorderlessNoticeDrawsItsOwnFrame) {
    clsMSGs msg;
    msg.setWindowColor(Window);
    msg.setBorderLess(true);
    EXPECT_TRUE(msg.BorderLess());
    msg.ShowMessage(QStringLiteral("senza bordo"));
    const QImage img = msg.noticeWindow()->grab().toImage();
    // White on the left edge and dark grey on the right, at column 315 of 316, give a raised look;
    // light grey comes inside the edge, and by column 3 the window's colour has begun.
    EXPECT_EQ(img.pixelColor(0, 50), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(315, 50), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(img.pixelColor(1, 50), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(img.pixelColor(3, 50), vbColor(Window));
}

// ---------------------------------------------------------------- pictures

// Renders a box of every style and the notice. With BN_SHOT_DIR set they are
// saved there for a person to look at.
TEST(AvvisoraScreens, EveryStyleRenders) {
    const QString dir = qEnvironmentVariable("BN_SHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    const char* texts[6] = {"Operazione completata.",
                            "Confermare la chiusura della cassa?",
                            "Stampante non pronta.",
                            "Salvare le modifiche al documento?",
                            "Eliminare l'articolo selezionato?",
                            "Il registratore non risponde."};
    // Added to the style number, so styles 2, 3 and 4 become 18, 35 and 52 and each shows a
    // different picture.
    const int pictures[6] = {0, 0, 16, 32, 48, 0};
    for (int style = 0; style <= 5; ++style) {
        SCOPED_TRACE(style);
        auto msg = colouredMessages();
        // From here the distinct test colours give way to softer ones with black text, which are
        // easier to judge by eye.
        msg->setButtonsForeColor(0);
        msg->setButtonOKYesBackColor(RGB(160, 230, 160));
        msg->setButtonCancelNoBackColor(RGB(255, 160, 160));
        msg->setButtonRetryBackColor(RGB(160, 200, 255));
        msg->setButtonAbortBackColor(RGB(255, 220, 120));
        msg->setWindowColor(RGB(240, 240, 240));
        msg->setTextColor(0);
        // Enter answers in every style, so one driver will do for all six.
        BoxDriver driver([](frmMsg* box) { QTest::keyClick(box, Qt::Key_Return); });
        msg->MsgBox(QString::fromUtf8(texts[style]), style + pictures[style], QStringLiteral("Banconova"));
        // The image was taken while the box was open. Its checks run in any case, and only the
        // saving depends on the folder being given.
        const QImage& img = driver.shown.image;
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.pixelColor(3, 3), QColor(240, 240, 240));
        if (!dir.isEmpty()) img.save(dir + QStringLiteral("/avvisora-style-%1.png").arg(style));
    }
    clsMSGs notice;
    notice.setProgressBarVisible(true);
    notice.setWindowColor(RGB(240, 240, 240));
    // The value is set before the notice is shown and must be kept until then.
    notice.ProgressBarValue(40);
    notice.ShowMessage(QStringLiteral("Aggiornamento archivi in corso"), QStringLiteral("Avviso"), true);
    const QImage img = notice.noticeWindow()->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (!dir.isEmpty()) img.save(dir + QStringLiteral("/avvisora-notice.png"));
}

} // namespace
} // namespace bn
