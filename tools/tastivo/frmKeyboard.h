#pragma once

#include "tools/tastivo/KeyInjector.h"
#include "tools/tastivo/KeyTable.h"

#include <QMap>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace bn {
class autoStyle;
}

namespace bn::tastivo {

// The on-screen keyboard: a borderless window on top of all others, as wide
// as the screen, that never takes the keyboard focus, so that every key it
// sends reaches the window the user was typing in.
class frmKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit frmKeyboard(std::unique_ptr<KeyInjector> injector, QWidget* parent = nullptr);
    ~frmKeyboard() override;

    // Shows the keyboard at the left edge, as wide as the screen, with its top
    // at topPixels, or on the bottom edge of the screen without one.
    void start(std::optional<double> topPixels);
    void SetTopMostWindow(bool topmost);

    // A control by its name ("cmdKeyAlfa_0", "ckShift", ...).
    QPushButton* key(const QString& name) const { return m_keys.value(name); }
    // The key arrays, by index (objectName "cmdKeyAlfa_16" ...); the letters
    // are cmdKeyAlfa[0..25], the accented and punctuation keys above them.
    std::array<QPushButton*, 31> cmdKeyAlfa{};
    std::array<QPushButton*, 13> cmdKeyAlfaN{};
    std::array<QPushButton*, 10> cmdKeyNum{};
    std::array<QPushButton*, 8> cmdKeyPoints{};
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdEnter = nullptr;
    QPushButton* ckShift = nullptr;
    QPushButton* ckShiftLock = nullptr;
    QPushButton* cmdFine = nullptr;
    QLabel* Picture1 = nullptr;
    QFrame* Shape1 = nullptr;
    autoStyle* autoStyle1 = nullptr;

    // The keyboard's design size in pixels.
    static QSize designSize() { return {800, 233}; }

signals:
    // The end key was pressed: the program ends.
    void Fine();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInArray(const QString& name, QPushButton* b);
    void keyClicked(const KeyDef& def);
    void SendVirtualKey(int vk);
    void shiftBoxClicked(QPushButton* box);
    void cmdFine_Click();
    static void BeepClick();
    static void BeepQuit();

    std::unique_ptr<KeyInjector> m_injector;
    QMap<QString, QPushButton*> m_keys;
    double m_dragY = 0;
};

} // namespace bn::tastivo
