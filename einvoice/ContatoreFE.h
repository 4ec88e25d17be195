#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace bn::fe {

// The file counter that every workstation sharing the data folder shares:
// section FATTURAELETTRONICA of the application INI file, LASTNUMERATORE the
// last progressive given (E0000 when missing) and NUMLOCKED "Y" while a
// workstation takes one. The test of NUMLOCKED and the writing of "Y" run
// under a lock on a file beside the INI file, which records its holder, so
// two workstations never get the same progressive.
class ContatoreFE {
public:
    ContatoreFE();

    // How long a taken counter is waited for, on the program's clock.
    static constexpr qint64 kAttesaMs = 10000;

    // One step of the wait: keeps the screen alive (window events, a short
    // pause). Tests replace it to move their clock instead.
    std::function<void()> passoAttesa;

    // The next progressive, stored as the last one given; nothing when the
    // counter stays taken by a live holder for the whole wait. A mark left
    // by a holder that is gone is cleared after the wait and logged.
    // Raises a run-time error when the INI or lock file cannot be used.
    std::optional<QString> prendi();

    // The lock file of the current application INI file.
    static QString fileBlocco();
};

} // namespace bn::fe
