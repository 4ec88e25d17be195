#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace bn::test {

// A serial scale on the far end of a pseudo-terminal pair. Every request
// byte 'W' it receives is answered with the bytes it is told to answer, on
// cue late, in two bursts, or not at all; it runs on the test's own event
// loop, so it answers while the scale layer waits.
class BilanciaSimulata : public QObject {
public:
    explicit BilanciaSimulata(const QString& dispositivo);

    bool aperta() const { return m_porta.isOpen(); }

    // A whole answer frame: STX, the status, the five weight characters, the
    // checksum (XOR of status and weight as two upper-case hex digits), ETX.
    static QByteArray trama(char stato, const QByteArray& peso);

    // What each request is answered with; empty: the scale stays silent.
    void setRisposta(const QByteArray& risposta) { m_risposta = risposta; }
    // How long the scale takes before the first byte.
    void setRitardo(int ms) { m_ritardoMs = ms; }
    // The first `primi` bytes go at once, the rest after `pausaMs` (never
    // when `pausaMs` is negative).
    void setPezzi(int primi, int pausaMs) {
        m_primi = primi;
        m_pausaMs = pausaMs;
    }

    // Every byte the scale has received.
    QByteArray ricevuti() const { return m_ricevuti; }
    // How many answers it has finished sending.
    int inviate() const { return m_inviate; }

private:
    void ricevi();
    void rispondi(QByteArray risposta);
    void scrivi(const QByteArray& bytes);

    QSerialPort m_porta;
    QByteArray m_ricevuti;
    QByteArray m_risposta;
    int m_ritardoMs = 0;
    int m_primi = -1;
    int m_pausaMs = 0;
    int m_inviate = 0;
};

} // namespace bn::test
