#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>

namespace bn::test {

// What a simulated printer sends back for some bytes: after `ritardoMs`, the
// bytes (a leading ACK goes at once, the rest late).
struct UscitaStampante {
    int ritardoMs = 0;
    QByteArray bytes;
};

// The far end of a printer's line, in a thread of its own so that it answers
// while the driver under test waits: a pseudo-terminal device, or, with an
// empty device, a TCP port of 127.0.0.1. Every arrival is handed to the
// protocol, whose answers are written back.
class PrinterLine {
public:
    using Protocollo = std::function<QList<UscitaStampante>(const QByteArray&)>;

    PrinterLine(const QString& device, Protocollo protocollo, std::function<void()> connessione = {});
    ~PrinterLine();
    PrinterLine(const PrinterLine&) = delete;
    PrinterLine& operator=(const PrinterLine&) = delete;

    bool pronto() const;
    quint16 porta() const;
    // Drops the TCP connection, as a printer switched off would.
    void chiudiConnessione();
    // Bytes the printer sends of its own accord, after `ritardoMs`.
    void invia(const QByteArray& bytes, int ritardoMs = 0);
    // Bytes the printer has taken in and answered, and bytes it has sent;
    // the answer to some bytes is counted before them.
    qint64 ricevuti() const;
    qint64 scritti() const;
    // Answers due later (after their `ritardoMs`) and not yet sent.
    int differiti() const;

private:
    class Lato;
    QThread m_thread;
    Lato* m_lato = nullptr;
};

} // namespace bn::test
