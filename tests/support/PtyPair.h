#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bn::test {

// A pair of connected pseudo-terminals made by socat: bytes written to one
// end come out of the other, as on a serial cable between two devices. Tests
// skip when socat is missing (ready() is false).
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ready() const { return m_ends.size() == 2; }
    // The device path of end 0 or 1.
    QString end(int i) const { return m_ends.value(i); }

private:
    QProcess m_process;
    QStringList m_ends;
};

} // namespace bn::test
