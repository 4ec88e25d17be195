#pragma once

#include <QDialog>
#include <QLine>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class QLabel;
class QProgressBar;
class QTimer;

namespace bn {

class stMultiButton;

// The one window of the message-box library. A modal box (Message) is a new
// window for every message; the non-modal notice (ShowMessage) is one window
// refilled by every call. The window draws the message itself, word-wrapped
// and centred in the free area, above up to three buttons.
class frmMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmMsg(QWidget* parent = nullptr);
    ~frmMsg() override;

    // Written by the caller before the window is shown (Long colours).
    int32_t msgStyle = 0; // 0..5 a box, 7 the notice
    int32_t ButtonsForeColor = 0;
    int32_t ButtonOKYesBackColor = 0x00F0F0F0;
    int32_t ButtonCancelNoBackColor = 0x00F0F0F0;
    int32_t ButtonRetryBackColor = 0x00F0F0F0;
    int32_t ButtonAbortBackColor = 0x00F0F0F0;
    int32_t WindowBackColor = 0x00F0F0F0;
    int32_t TextColor = 0;

    // Controls. The buttons are left to right cmdMsg[0], cmdMsg[2], cmdMsg[1].
    QLabel* Image1 = nullptr;
    QProgressBar* PB = nullptr; // its own scale, 0 to 300
    QTimer* Timer1 = nullptr;
    std::array<stMultiButton*, 3> cmdMsg{};
    // Pictures 1 critical, 2 exclamation, 3 information, 4 question, then the added ones.
    QList<QPixmap> ImageList1;

    // The modal box: shows Msg with the buttons of Style and returns the code
    // of the pressed button (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
    // 6 Yes, 7 No). A box has no time limit.
    int16_t Message(const QString& Msg, int32_t Style, float& msgSecondsWait, bool& OnTop);
    // The notice: shows or refreshes it and returns at once; it closes itself
    // after msgSecondsWait (at most 60, written back) when that is above 0.
    void ShowMessage(const QString& Msg, bool& ShowCancelButton, float& msgSecondsWait, bool& OnTop);
    // Closes the notice and forgets what it showed (the timer's tick).
    void Unload();

    // Picture number n of ImageList1 (1-based); below 1 hides the picture.
    void showPicture(int n);
    // The progress bar's value in its own scale (kept exact, shown rounded).
    float PBValue() const { return m_pbValue; }
    void setPBValue(float value);
    bool BorderLess() const;
    void setBorderLess(bool borderLess);

    // What the window shows now: the text and its rectangle, the code so far.
    const QString& shownText() const { return m_text; }
    QRect textRect() const { return m_textRect; }
    int16_t resultCode() const { return m_result; }
    // The window's inner size at design time.
    static QSize designSize() { return {316, 158}; }

signals:
    void CancelClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void cmdMsg_Click(int index);
    void Form_KeyPress(const QString& typed);
    void Form_Activate();
    void setupButtons(int32_t style);
    void applyWindowColor();
    QRect measureText(const QString& text) const;
    // The text as it is drawn: a word too wide for the box may break.
    QString textAsDrawn(const QString& text) const;
    void placeOnTop(bool onTop);
    // Without a border the window draws its own frame of eight lines.
    void DrawFrame();
    void RemoveX();

    struct FrameLine {
        QLine line;
        int32_t color;
    };
    std::array<FrameLine, 8> mLine{};
    // The lines of the raised edge of a box of the given inner size.
    static std::array<FrameLine, 8> edgeLines(int W, int H);
    bool m_frameShown = false;

    QString m_text;
    QRect m_textRect;
    int16_t m_result = 0;
    float m_pbValue = 0;
};

} // namespace bn
