/*
 * Keeps the settings of message windows in one State object and copies them into frmMsg windows
 * when something is to be shown. ShowMessage fills a single notice window, which noticeWindow
 * creates at first use and which lives as long as the object. MsgBox builds a new window on the
 * stack, runs it modally and returns the code of the pressed button. Colours and picture are read
 * at the moment of showing, so they must be set before the call. Both paths share State: the style
 * given to MsgBox also changes the picture a later ShowMessage takes.
 */
#include "components/avvisora/clsMSGs.h"

#include "components/avvisora/frmMsg.h"
#include "base/SystemMessageBox.h"
#include "widgets/Sounds.h"
#include "widgets/stMultiButton.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <cmath>

namespace bn {
namespace {

// The top bit is set, so as an int32_t this is negative: isPlainColor rejects it, and passing it
// to ShowMessage leaves the current window colour unchanged.
constexpr int32_t SystemButtonFace = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t ButtonDefaultFace = 0x00F0F0F0;

// Plays the message sound when the computer has a wave device; no repeat
// filter and no beep in its place.
void SuonaWav(const QString& file, bool noWait) {
    if (file.isEmpty() || !HaDispositivoWave()) return;
    playWaveFile(file, noWait);
}

// A plain RGB colour, not a system-colour reference or the -1 that means "keep".
bool isPlainColor(int32_t color) {
    return color >= 0 && color < 0x1000000;
}

} // namespace

struct clsMSGs::State {
    std::unique_ptr<frmMsg> mFrm; // the notice window, loaded at first use
    QIcon formIcon;
    bool borderLess = false;
    QString messageSoundFile;
    float progressBarMax = 100;
    float progressBarMin = 0;
    int16_t imageType = msgNoimage;
    bool progressBarVisible = false;
    int32_t windowColor = SystemButtonFace;
    int32_t textColor = 0;
    int32_t buttonOKYesBackColor = ButtonDefaultFace;
    int32_t buttonCancelNoBackColor = ButtonDefaultFace;
    int32_t buttonRetryBackColor = ButtonDefaultFace;
    int32_t buttonAbortBackColor = ButtonDefaultFace;
    int32_t buttonsForeColor = 0;
    float windowLeft = 0;
    float windowTop = 0;
    float autoCloseTime = 0;
    int32_t windowType = 0;
    int16_t defaultButton = 0; // 0 first, 1 second, 2 third
    QString message;
};

clsMSGs::clsMSGs(QObject* parent) : QObject(parent), d(std::make_unique<State>()) {}

clsMSGs::~clsMSGs() = default; // the notice window goes with the object

// An object that is used for nothing but MsgBox does not build this window. The icon and border
// stored so far are applied at creation; later changes arrive through their setters. State keeps
// ownership of the returned pointer.
frmMsg* clsMSGs::noticeWindow() const {
    if (!d->mFrm) {
        d->mFrm = std::make_unique<frmMsg>();
        d->mFrm->setObjectName(QStringLiteral("frmMsgNotice"));
        d->mFrm->setWindowIcon(d->formIcon);
        d->mFrm->setBorderLess(d->borderLess);
        connect(d->mFrm.get(), &frmMsg::CancelClick, this, &clsMSGs::CancelClicked);
    }
    return d->mFrm.get();
}

QIcon clsMSGs::FormIcon() const {
    return d->formIcon;
}
void clsMSGs::setFormIcon(const QIcon& icon) {
    d->formIcon = icon;
    // Builds the notice if it does not exist yet. MsgBox takes the icon from State instead.
    noticeWindow()->setWindowIcon(icon);
}

bool clsMSGs::BorderLess() const {
    return d->borderLess;
}
void clsMSGs::setBorderLess(bool value) {
    d->borderLess = value;
    noticeWindow()->setBorderLess(value);
}

QString clsMSGs::MessageSoundFile() const {
    return d->messageSoundFile;
}
void clsMSGs::setMessageSoundFile(const QString& file) {
    d->messageSoundFile = file;
}

// The span Max - Min always stays positive.
float clsMSGs::ProgressBarMax() const {
    return d->progressBarMax;
}
void clsMSGs::setProgressBarMax(float value) {
    // A value at or below Min becomes Min + 1, so the order of the two setters matters. To go from
    // 0..100 to 200..300 set Max first: a Min of 200 against a Max of 100 would be stored as 99.
    d->progressBarMax = value > d->progressBarMin ? value : d->progressBarMin + 1;
}
float clsMSGs::ProgressBarMin() const {
    return d->progressBarMin;
}
void clsMSGs::setProgressBarMin(float value) {
    // To move the range down, set Min first: from 200..300 to 0..100, a Max of 100 given first
    // would be stored as 201.
    d->progressBarMin = value < d->progressBarMax ? value : d->progressBarMax - 1;
}

void clsMSGs::ShowMessage(ByRef<QString> Message, ByRef<QString> MsgTitle, ByRef<bool> ShowCancel,
                          ByRef<float> mDisplaySeconds, ByRef<int32_t> mWindowColor,
                          ByRef<int32_t> mTextColor, ByRef<bool> OnTop, ByRef<int16_t> mShowProgressBar) {
    frmMsg* frm = noticeWindow();
    const int16_t bar = mShowProgressBar;
    // msgPBUndefined is 1, so an argument of 1 means "use the stored setting", not "show".
    const bool barVisible = bar == msgPBUndefined ? d->progressBarVisible : bar != 0;
    frm->PB->setVisible(barVisible);
    // An accepted colour is stored, so it also applies to later notices and to MsgBox boxes.
    if (isPlainColor(mWindowColor)) d->windowColor = mWindowColor;
    if (isPlainColor(mTextColor)) d->textColor = mTextColor;
    d->autoCloseTime = mDisplaySeconds;

    frm->ButtonsForeColor = d->buttonsForeColor;
    frm->ButtonOKYesBackColor = d->buttonOKYesBackColor;
    frm->ButtonCancelNoBackColor = d->buttonCancelNoBackColor;
    frm->ButtonRetryBackColor = d->buttonRetryBackColor;
    frm->ButtonAbortBackColor = d->buttonAbortBackColor;
    frm->WindowBackColor = d->windowColor;
    frm->TextColor = d->textColor;

    if (d->progressBarVisible) frm->PB->show();
    // Must come before frm->ShowMessage, which leaves room for the picture when it measures the
    // text.
    frm->showPicture(d->imageType);
    frm->setWindowTitle(MsgTitle);
    if (CenterWindow) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        frm->move(screen.width() / 2 - frm->width() / 2, screen.height() / 2 - frm->height() / 2);
    } else {
        // Positions are stored in twips and the window moves in pixels, 15 twips to the pixel:
        // 1500 becomes 100, and a fraction is cut off.
        frm->move(static_cast<int>(d->windowLeft / 15), static_cast<int>(d->windowTop / 15));
    }
    // The window caps the time and writes it back to the caller's variable.
    frm->ShowMessage(Message, ShowCancel, mDisplaySeconds, OnTop);
}

int clsMSGs::MsgBox(const QString& Prompt, int Buttons, const QString& Title, float mDisplaySeconds,
                    bool OnTop) {
    if (mDisplaySeconds > 0) d->autoCloseTime = mDisplaySeconds;
    // Overwrites the stored picture, default button and type, so a picture set through
    // setImageType does not survive this call. The default argument 8 gives 8 & 7 = 0, a single OK
    // button without picture.
    setWindowType(Buttons);
    // The hook is asked after State has been updated but before a window or sound is started, so a
    // hooked call does not wait for a button.
    if (const SystemMessageHandler& hook = libraryBoxTestHook())
        return hook(SystemMessage{Prompt, Buttons, Title, BoxKind::Library});

    frmMsg box;
    box.setWindowIcon(d->formIcon);
    box.PB->hide();
    box.WindowBackColor = d->windowColor;
    box.TextColor = d->textColor;
    box.ButtonOKYesBackColor = d->buttonOKYesBackColor;
    box.ButtonCancelNoBackColor = d->buttonCancelNoBackColor;
    box.ButtonRetryBackColor = d->buttonRetryBackColor;
    box.ButtonAbortBackColor = d->buttonAbortBackColor;
    box.ButtonsForeColor = d->buttonsForeColor;
    // A box shows only the built-in pictures.
    box.showPicture(d->imageType <= msgQuestion ? d->imageType : 0);
    box.setWindowTitle(Title);
    if (CenterWindow) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        box.move(screen.width() / 2 - box.width() / 2, screen.height() / 2 - box.height() / 2);
    } else {
        box.move(static_cast<int>(d->windowLeft / 15), static_cast<int>(d->windowTop / 15));
    }
    // Turns the position from left to right into a cmdMsg index, because the middle button is
    // number 2 in the array. With three buttons, style bit 0x100 gives defaultButton 1 and so
    // cmdMsg[2], the middle one.
    const int defaultIndex[3] = {0, 2, 1};
    box.cmdMsg[static_cast<size_t>(defaultIndex[d->defaultButton])]->setDefault(true);
    // Has to start before Message, which does not return until the box is answered.
    SuonaWav(d->messageSoundFile, true);
    float seconds = mDisplaySeconds;
    bool onTop = OnTop;
    return box.Message(Prompt, d->windowType, seconds, onTop);
}

float clsMSGs::WindowTop() const {
    return d->windowTop;
}
void clsMSGs::setWindowTop(float twips) {
    d->windowTop = twips;
}
float clsMSGs::WindowLeft() const {
    return d->windowLeft;
}
void clsMSGs::setWindowLeft(float twips) {
    d->windowLeft = twips;
}
int16_t clsMSGs::ImageType() const {
    return d->imageType;
}
void clsMSGs::setImageType(int16_t type) {
    d->imageType = type;
}
int32_t clsMSGs::ButtonsForeColor() const {
    return d->buttonsForeColor;
}
void clsMSGs::setButtonsForeColor(int32_t color) {
    // Read at the next ShowMessage or MsgBox; a notice already on screen keeps its colour until
    // then.
    d->buttonsForeColor = color;
}
int32_t clsMSGs::ButtonAbortBackColor() const {
    return d->buttonAbortBackColor;
}
void clsMSGs::setButtonAbortBackColor(int32_t color) {
    d->buttonAbortBackColor = color;
}
int32_t clsMSGs::ButtonRetryBackColor() const {
    return d->buttonRetryBackColor;
}
void clsMSGs::setButtonRetryBackColor(int32_t color) {
    d->buttonRetryBackColor = color;
}
int32_t clsMSGs::ButtonCancelNoBackColor() const {
    return d->buttonCancelNoBackColor;
}
void clsMSGs::setButtonCancelNoBackColor(int32_t color) {
    d->buttonCancelNoBackColor = color;
}
int32_t clsMSGs::ButtonOKYesBackColor() const {
    return d->buttonOKYesBackColor;
}
void clsMSGs::setButtonOKYesBackColor(int32_t color) {
    d->buttonOKYesBackColor = color;
}
int32_t clsMSGs::TextColor() const {
    return d->textColor;
}
void clsMSGs::setTextColor(int32_t color) {
    // Stored without the isPlainColor test that ShowMessage applies, so a negative system-colour
    // value can be set here.
    d->textColor = color;
}
int32_t clsMSGs::WindowColor() const {
    return d->windowColor;
}
void clsMSGs::setWindowColor(int32_t color) {
    d->windowColor = color;
}
bool clsMSGs::ProgressBarVisible() const {
    return d->progressBarVisible;
}
void clsMSGs::setProgressBarVisible(bool value) {
    d->progressBarVisible = value;
}

// Positions count from zero; the minimum enters only through the span.
void clsMSGs::ProgressBarValue(float mValue) {
    frmMsg* frm = noticeWindow();
    // Scales to the bar's 0 to 300. With Min 50 and Max 150 the span is 100, so a value of 50
    // gives 150, half the bar.
    const float target = mValue * 300.0f / (d->progressBarMax - d->progressBarMin);
    // Limited here because setPBValue clamps just the drawn bar and keeps the number it is given,
    // which IncrementProgressBar reads back.
    if (target < 0)
        frm->setPBValue(0);
    else if (target <= 300)
        frm->setPBValue(target);
    else
        frm->setPBValue(300);
}

void clsMSGs::IncrementProgressBar(float Value) {
    frmMsg* frm = noticeWindow();
    // Converts the bar's position back to the caller's units before adding: with a span of 100,
    // position 150 is 50, and a step of 1 makes 51. PBValue is unrounded, so steps smaller than
    // one bar unit still add up.
    const float next = frm->PBValue() * (d->progressBarMax - d->progressBarMin) / 300.0f + Value;
    if (next > d->progressBarMax)
        frm->setPBValue(300);
    else
        ProgressBarValue(next);
}

QString clsMSGs::Message() const {
    return d->message;
}
void clsMSGs::setMessage(const QString& text) {
    d->message = text;
}
float clsMSGs::AutoCloseTime() const {
    return d->autoCloseTime;
}
void clsMSGs::setAutoCloseTime(float seconds) {
    d->autoCloseTime = seconds;
}
int32_t clsMSGs::WindowType() const {
    return d->windowType;
}

void clsMSGs::setWindowType(int32_t style) {
    // The style is a sum of independent bit groups. For example 292 (0x124) splits into 0x100,
    // second button as default, 0x20, the question picture, and 4, yes and no.
    const int32_t defaultBits = style & 0x300;
    d->defaultButton = defaultBits == 0x100 ? 1 : defaultBits == 0x200 ? 2 : 0;
    switch (style & 0x30) {
    case 16:
        d->imageType = msgCritical;
        break;
    case 48:
        d->imageType = msgExlamation;
        break;
    case 32:
        d->imageType = msgQuestion;
        break;
    default:
        d->imageType = msgNoimage;
        break;
    }
    // Leaves 0 to 7; frmMsg::Message treats 6 and 7 as 0.
    d->windowType = style & 7;
}

void clsMSGs::AddCustomImage(QPixmap& mPic) {
    // The list already holds four standard pictures, so the first one added gets number 5,
    // msgCustom1. It belongs to the notice's own list, not to the windows MsgBox builds.
    noticeWindow()->ImageList1.append(mPic);
}

} // namespace bn
