#pragma once

#include "register/drivers/common/SegnalazioniDriver.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace bn {

class RegCassa;
class SerialControl;

// What the register layer needs of the main window: its register front
// (frmMain.reg), its serial-port control (frmMain.Comm1) and whether the
// busy window is showing. The main window installs itself as the host; tools
// and tests install a RegisterHostSemplice.
class RegisterHost {
public:
    virtual ~RegisterHost();
    // The current front; nullptr before the main window created it.
    virtual RegCassa* reg() = 0;
    // Replaces the front by a new one, wired like the old one (its error
    // event handled), and returns it. Its properties keep their defaults.
    virtual RegCassa& nuovoReg() = 0;
    virtual SerialControl* comm1() = 0;
    virtual bool occupatoVisibile() const = 0;
};

// The host in use (nullptr when none is installed).
RegisterHost* registerHost();
// Installs the host; returns the previous one.
RegisterHost* impostaRegisterHost(RegisterHost* host);

// A host of its own: one front on the given port control, no busy window.
class RegisterHostSemplice : public RegisterHost {
public:
    explicit RegisterHostSemplice(SerialControl* comm1);
    ~RegisterHostSemplice() override;
    RegCassa* reg() override { return m_reg.get(); }
    RegCassa& nuovoReg() override;
    SerialControl* comm1() override { return m_comm1; }
    bool occupatoVisibile() const override { return m_occupato; }
    // Tests tell the host what the busy window shows.
    void impostaOccupato(bool visibile) { m_occupato = visibile; }
    // Wires the current front and every new one (its error event, say).
    void impostaCollegamento(std::function<void(RegCassa&)> collega);

private:
    std::function<void(RegCassa&)> m_collega;
    SerialControl* m_comm1;
    std::unique_ptr<RegCassa> m_reg;
    bool m_occupato = false;
};


} // namespace bn
