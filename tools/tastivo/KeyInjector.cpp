/*
 * Turns a virtual key code into XTest key events for whatever window has the focus.
 * createPlatformInjector() chooses between a working injector and one that only carries a reason.
 * The working one asks meaningOf() for the character or special key, looks for it in the current
 * keyboard map, and borrows an unused key code when the map has no direct way to type it. It owns
 * its display connection, and gives the borrowed codes back before closing it.
 */
#include "tools/tastivo/KeyInjector.h"

#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef None // Xlib's macro would hide SpecialKey::None

#include <array>

namespace bn::tastivo {
namespace {

// Lets callers hold and use an injector without a null check: sending does nothing, and reason()
// returns the text given at construction.
class Unavailable : public KeyInjector {
public:
    explicit Unavailable(QString why) : m_reason(std::move(why)) {}
    bool available() const override { return false; }
    QString reason() const override { return m_reason; }
    void sendVirtualKey(int, bool) override {}

private:
    QString m_reason;
};

// XTest on the display the program runs on. A character missing from the
// current keyboard map is put on a free key code for the time of its use.
class XTestInjector : public KeyInjector {
public:
    // Takes ownership of the connection, which the destructor closes. The key code range read here
    // bounds the search in freeKeycode().
    explicit XTestInjector(Display* display) : m_display(display) {
        XDisplayKeycodes(m_display, &m_minCode, &m_maxCode);
    }
    ~XTestInjector() override {
        // The keyboard map belongs to the X server and outlives this connection, so borrowed codes
        // must be emptied here or they would keep their symbols after the program ends.
        for (const Scratch& s : m_scratch) {
            if (s.code == 0) continue;
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(m_display, s.code, 2, none, 1);
        }
        XCloseDisplay(m_display);
    }

    bool available() const override { return true; }
    QString reason() const override { return {}; }

    void sendVirtualKey(int vk, bool shift) override {
        const KeyMeaning meaning = meaningOf(vk, shift);
        if (!meaning.isValid()) return;
        KeySym sym = NoSymbol;
        bool holdShift = shift;
        KeyCode code = 0;
        if (meaning.special != SpecialKey::None) {
            sym = specialSym(meaning.special);
            // Special keys keep the caller's Shift, so Shift with an arrow arrives as that
            // combination.
            code = XKeysymToKeycode(m_display, sym);
        } else {
            const char16_t c = meaning.character.unicode();
            // Latin-1 characters are their own keysym (è is 0xE8); others are the code point with
            // 0x01000000 added, so U+20AC would become 0x010020AC.
            sym = c < 0x100 ? KeySym(c) : KeySym(0x01000000u | c);
            code = XKeysymToKeycode(m_display, sym);
            // Shift follows the map in use, not the argument. "/" is Shift+7 in meaningOf(), but
            // on a map where it has a plain key Shift must not be held, or another character would
            // come out.
            if (code != 0 && XkbKeycodeToKeysym(m_display, code, 0, 0) == sym)
                holdShift = false;
            else if (code != 0 && XkbKeycodeToKeysym(m_display, code, 0, 1) == sym)
                holdShift = true;
            else
                code = 0; // on another level or missing: use a key of our own
            if (code == 0) {
                code = scratchFor(sym);
                holdShift = false;
            }
        }
        if (code == 0) return;
        const KeyCode shiftCode = XKeysymToKeycode(m_display, XK_Shift_L);
        // Shift goes down before the key and up after it; otherwise the key would be read without
        // it or Shift would stay pressed.
        if (holdShift && shiftCode) XTestFakeKeyEvent(m_display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (holdShift && shiftCode) XTestFakeKeyEvent(m_display, shiftCode, False, CurrentTime);
        // Nothing else pushes out this connection's buffer, so without the flush the events could
        // wait there until a later call.
        XFlush(m_display);
    }

private:
    // One borrowed key code and the symbol now on it; code 0 means the slot has none yet.
    struct Scratch {
        KeyCode code = 0;
        KeySym sym = NoSymbol;
    };

    static KeySym specialSym(SpecialKey key) {
        switch (key) {
        case SpecialKey::Delete:
            return XK_Delete;
        case SpecialKey::BackSpace:
            return XK_BackSpace;
        case SpecialKey::Return:
            return XK_Return;
        case SpecialKey::Left:
            return XK_Left;
        case SpecialKey::Right:
            return XK_Right;
        case SpecialKey::None:
            break;
        }
        return NoSymbol;
    }

    // A key code without symbols, given this one. The mapping stays until the
    // code is needed for another symbol, so that the receiving program reads
    // the event with the map it was sent with.
    KeyCode scratchFor(KeySym sym) {
        for (const Scratch& s : m_scratch)
            if (s.code != 0 && s.sym == sym) return s.code;
        Scratch& slot = m_scratch[m_next];
        // The slots are reused in turn: with four of them, a fifth different symbol replaces the
        // first. A slot keeps its key code and only changes symbol.
        m_next = (m_next + 1) % m_scratch.size();
        if (slot.code == 0) slot.code = freeKeycode();
        if (slot.code == 0) return 0;
        // The same symbol on both levels, so a Shift held on the real keyboard does not change the
        // character.
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(m_display, slot.code, 2, syms, 1);
        XSync(m_display, False);
        slot.sym = sym;
        return slot.code;
    }

    // Searches from the highest code down for one with no symbol on any level, and returns 0 when
    // there is none. The map is a flat array: with m_minCode 8 and perCode 7, the symbols of code
    // 10 start at entry 14.
    KeyCode freeKeycode() {
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(m_minCode),
                                          m_maxCode - m_minCode + 1, &perCode);
        if (!map) return 0;
        KeyCode found = 0;
        for (int code = m_maxCode; code >= m_minCode && found == 0; --code) {
            bool used = false;
            for (int i = 0; i < perCode; ++i)
                used = used || map[(code - m_minCode) * perCode + i] != NoSymbol;
            bool taken = false;
            for (const Scratch& s : m_scratch)
                taken = taken || s.code == code;
            if (!used && !taken) found = static_cast<KeyCode>(code);
        }
        XFree(map);
        return found;
    }

    Display* m_display;
    int m_minCode = 8;
    int m_maxCode = 255;
    std::array<Scratch, 4> m_scratch{};
    size_t m_next = 0;
};

} // namespace

std::unique_ptr<KeyInjector> createPlatformInjector() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb"))
        return std::make_unique<Unavailable>(
            QStringLiteral("la piattaforma grafica \"%1\" non permette di inviare tasti ad altri programmi")
                .arg(platform));
    // A connection of our own: the key events do not wait behind the window's drawing.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::make_unique<Unavailable>(QStringLiteral("impossibile aprire il display X"));
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        return std::make_unique<Unavailable>(QStringLiteral("il server X non offre l'estensione XTest"));
    }
    // From here the injector owns the display; the failed XTest check above has to close it
    // itself.
    return std::make_unique<XTestInjector>(display);
}

} // namespace bn::tastivo
