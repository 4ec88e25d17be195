#pragma once

#include "tools/tastivo/KeyTable.h"

#include <QString>
#include <memory>

namespace bn::tastivo {

// Puts key events into the system's input, where the window that has the
// keyboard focus receives them.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;
    // False where this system gives no way to inject keys; reason() says why.
    virtual bool available() const = 0;
    virtual QString reason() const = 0;
    // Types the key of vk as the Italian layout has it, with Shift held when
    // shift is true (a character comes out as meaningOf(vk, shift) gives it).
    virtual void sendVirtualKey(int vk, bool shift) = 0;
};

// The injector of the running platform: XTest on X11, otherwise one that
// injects nothing and says why.
std::unique_ptr<KeyInjector> createPlatformInjector();

} // namespace bn::tastivo
