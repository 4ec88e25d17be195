/*
 * Keeps one process-wide pointer to the register host and sends driver errors to whatever front
 * that host holds when the error occurs. The pointer does not own the host; a host being destroyed
 * clears it only if it is still the installed one. RegisterHostSemplice does own its front and can
 * replace it.
 */
#include "register/RegisterHost.h"

#include "register/RegCassa.h"

namespace bn {

namespace {
RegisterHost*& currentHost() {
    static RegisterHost* host = nullptr;
    return host;
}
} // namespace

RegisterHost::~RegisterHost() {
    if (currentHost() == this) currentHost() = nullptr;
}

RegisterHost* registerHost() {
    return currentHost();
}

RegisterHost* impostaRegisterHost(RegisterHost* host) {
    RegisterHost* previous = currentHost();
    currentHost() = host;
    // The drivers' error events reach the front the host holds at the time.
    impostaErroreRegCassa([](int32_t& Numero, QString& Descrizione) {
        if (RegisterHost* h = registerHost()) {
            if (RegCassa* reg = h->reg()) reg->GeneraErrore(Numero, Descrizione);
        }
    });
    return previous;
}

RegisterHostSemplice::RegisterHostSemplice(SerialControl* comm1)
    : m_comm1(comm1), m_reg(std::make_unique<RegCassa>(comm1)) {}

RegisterHostSemplice::~RegisterHostSemplice() = default;

// The new front is wired before it takes over, so if the wiring throws, the old one stays in
// place. On success the old front is destroyed, and pointers or references to it must not be used
// again.
RegCassa& RegisterHostSemplice::nuovoReg() {
    auto fresh = std::make_unique<RegCassa>(m_comm1);
    if (m_collega) m_collega(*fresh);
    m_reg = std::move(fresh);
    return *m_reg;
}

void RegisterHostSemplice::impostaCollegamento(std::function<void(RegCassa&)> collega) {
    m_collega = std::move(collega);
    if (m_collega) m_collega(*m_reg);
}

} // namespace bn
