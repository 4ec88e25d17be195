#pragma once

// Lowers this thread's right to pass over file permissions, which a test
// run by root has, for as long as it lives: a folder or a file made
// read-only refuses its writes as it would a shop's user. Nothing changes
// for a test run by an ordinary user.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bn::test {

class SenzaPrivilegi {
public:
    SenzaPrivilegi() {
        if (geteuid() != 0) return;
        if (syscall(SYS_capget, &m_header, m_prima) != 0) return;
        __user_cap_data_struct dopo[2] = {m_prima[0], m_prima[1]};
        dopo[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_attivo = syscall(SYS_capset, &m_header, dopo) == 0;
    }
    ~SenzaPrivilegi() {
        if (m_attivo) syscall(SYS_capset, &m_header, m_prima);
    }
    SenzaPrivilegi(const SenzaPrivilegi&) = delete;
    SenzaPrivilegi& operator=(const SenzaPrivilegi&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_prima[2]{};
    bool m_attivo = false;
};

} // namespace bn::test
