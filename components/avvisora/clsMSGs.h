#pragma once

#include "base/ByRef.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <memory>

namespace bn {

class frmMsg;

// Pictures of a box or notice.
enum msgImageTypes : int16_t {
    msgNoimage = 0,
    msgCritical = 1,
    msgExlamation = 2,
    msgInformation = 3,
    msgQuestion = 4,
    msgCustom1 = 5, // the pictures added by AddCustomImage, in order, up to msgCustom10 = 14
};

// Whether ShowMessage shows the progress bar.
enum msgPBVisible : int16_t { msgPBVisible = -1, msgPBNotVisible = 0, msgPBUndefined = 1 };

// The message-box library's one public class: modal boxes with coloured
// owner-drawn buttons, Italian captions, a picture by kind and a sound
// (MsgBox), and a non-modal notice with optional cancel button, progress bar
// and time limit (ShowMessage). Colours are the run-time's Long colours.
// Tests answer MsgBox through libraryBoxTestHook() (base/SystemMessageBox.h).
class clsMSGs : public QObject {
    Q_OBJECT
public:
    explicit clsMSGs(QObject* parent = nullptr);
    ~clsMSGs() override; // closes the notice

    bool CenterWindow = true;

    QIcon FormIcon() const;
    void setFormIcon(const QIcon& icon);
    bool BorderLess() const;
    void setBorderLess(bool value);
    QString MessageSoundFile() const;
    void setMessageSoundFile(const QString& file);
    float ProgressBarMax() const;
    void setProgressBarMax(float value);
    float ProgressBarMin() const;
    void setProgressBarMin(float value);

    // Every argument is passed by reference: a caller's variable given as
    // mDisplaySeconds reads back the time the notice really uses (at most 60).
    void ShowMessage(ByRef<QString> Message, ByRef<QString> MsgTitle = QStringLiteral("Avviso"),
                     ByRef<bool> ShowCancel = false, ByRef<float> mDisplaySeconds = 0.0f,
                     ByRef<int32_t> mWindowColor = -1, ByRef<int32_t> mTextColor = -1,
                     ByRef<bool> OnTop = false, ByRef<int16_t> mShowProgressBar = msgPBUndefined);
    // Result codes: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
    int MsgBox(const QString& Prompt, int Buttons = 8, const QString& Title = QString(), float mDisplaySeconds = 0,
               bool OnTop = false);

    float WindowTop() const;
    void setWindowTop(float twips);
    float WindowLeft() const;
    void setWindowLeft(float twips);
    int16_t ImageType() const;
    void setImageType(int16_t type);
    int32_t ButtonsForeColor() const;
    void setButtonsForeColor(int32_t color);
    int32_t ButtonAbortBackColor() const;
    void setButtonAbortBackColor(int32_t color);
    int32_t ButtonRetryBackColor() const;
    void setButtonRetryBackColor(int32_t color);
    int32_t ButtonCancelNoBackColor() const;
    void setButtonCancelNoBackColor(int32_t color);
    int32_t ButtonOKYesBackColor() const;
    void setButtonOKYesBackColor(int32_t color);
    int32_t TextColor() const;
    void setTextColor(int32_t color);
    int32_t WindowColor() const;
    void setWindowColor(int32_t color);
    bool ProgressBarVisible() const;
    void setProgressBarVisible(bool value);
    void IncrementProgressBar(float Value = 1);
    void ProgressBarValue(float mValue);
    QString Message() const;
    void setMessage(const QString& text);
    float AutoCloseTime() const;
    void setAutoCloseTime(float seconds);
    int32_t WindowType() const;
    void setWindowType(int32_t style);
    void AddCustomImage(QPixmap& mPic);

    // The notice window, for tests and hosts that need to look at it.
    frmMsg* noticeWindow() const;

signals:
    void CancelClicked();

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace bn
