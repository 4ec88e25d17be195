#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <cstdint>

namespace bn::tastivo {

// What a control of the keyboard window does.
enum class KeyRole {
    Send,      // sends its virtual key
    Shift,     // one-shot Shift (check box in push-button style)
    ShiftLock, // Shift lock
    Fine,      // ends the program
    Handle,    // the drag handle
};

// One control of the keyboard window, at its design place in twips.
struct KeyDef {
    QString name; // objectName: "cmdKeyAlfa_16", "cmdEnter", "Picture1" ...
    int x = 0, y = 0, width = 0, height = 0;
    QString face; // the caption as shown (shifted symbol left, plain right)
    int vk = 0;   // Windows virtual-key code sent
    KeyRole role = KeyRole::Send;
    int32_t backColor = -1; // Long colour, -1 for the normal face
    bool smallBoldFont = false;
};

// The keyboard's controls, row by row.
const QList<KeyDef>& keyboardLayout();
// The control of that name, or nullptr.
const KeyDef* findKey(const QString& name);

// Keys that do not type a character.
enum class SpecialKey { None, Delete, BackSpace, Return, Left, Right };

// What a virtual key means with or without Shift on the Italian layout: a
// character, or a special key.
struct KeyMeaning {
    QChar character;
    SpecialKey special = SpecialKey::None;
    bool isValid() const { return !character.isNull() || special != SpecialKey::None; }
};
KeyMeaning meaningOf(int vk, bool shift);

// The window's top in pixels from the command line ("300" is 300 twips): the
// number at the start of the joined arguments; no value without arguments.
bool topFromCommandLine(const QStringList& arguments, double& topPixels);

} // namespace bn::tastivo
