#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace bn::test {

// A simulated ZuriList terminal on a loopback TCP port, in the test's own
// thread (its events run inside the link control's waits). It speaks the
// link frames byte for byte: it answers GET "PGM" and "VER", runs the SQL
// statements it receives on a `lista` table in an in-memory SQLite database,
// answers a selection (SEL, FLD) with its rows as RIG frames, each awaiting
// the workstation's ACK, then EOT; it sends commands (RXLISTA, TXLISTA ...)
// when asked. Misbehaviour is asked for before the exchange that should meet it.
class ZuriListSim {
public:
    // A frame the workstation sent.
    struct Received {
        QByteArray token;   // "VaNtUCMD" ...
        QString payload;
        QByteArray bytes;   // the whole frame as it came
    };

    ZuriListSim();
    ~ZuriListSim();
    ZuriListSim(const ZuriListSim&) = delete;
    ZuriListSim& operator=(const ZuriListSim&) = delete;

    quint16 port() const;
    int connections() const;
    bool connected() const;

    void setProgram(const QString& name, const QString& version);
    // Rows of a selection sent together in one RIG frame (1 by default).
    void setRowsPerFrame(int rows);
    // Runs SQL on the terminal's database directly (fills `lista`).
    bool exec(const QString& sql);
    // Number of rows of `lista` (-1 on failure).
    int countRows(const QString& where = QString()) const;

    // Misbehaviour, for the next frame that awaits an answer (during a
    // selection, an ACK awaits the next RIG).
    void silenceNext(int frames = 1);
    void errNext(const QString& text);
    void canNext();
    void dropOnNext();
    // The answer to the next frame (or the next RIG or EOT) is written in
    // pieces of these sizes, each in a later turn of the event loop; the rest
    // goes in the last piece.
    void splitNext(QList<int> sizes);
    // During a selection, after this many RIG frames comes CAN (or ERR with
    // a text) in place of the next one.
    void cancelSelectionAfter(int rigFrames);
    void errSelectionAfter(int rigFrames, const QString& text);

    // Unprompted: bytes written as they are (several frames, a bad length,
    // an unknown token ...), a frame, a command.
    void sendRaw(const QByteArray& bytes);
    void sendFrame(const char* token, const QString& payload = QString());
    void sendCommand(const QString& command);
    void disconnectClient();

    // What the workstation sent, in order.
    const QList<Received>& received() const;
    QStringList receivedText() const; // "CMD RXLISTA", "ACK", "DLY" ...
    QList<Received> receivedOf(const char* token) const;
    void clearReceived();
    // Whether received() keeps the frames (long runs may do without).
    void setKeepReceived(bool keep);
    // Called after each frame received, before it is answered.
    void setOnReceived(std::function<void(const Received&)> hook);

    // The frame the simulator builds for a token and payload.
    static QByteArray frame(const char* token, const QString& payload = QString());

    class Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace bn::test
