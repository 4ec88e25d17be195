/*
 * Plays the scale's side of the serial line. ricevi logs what arrives and starts one timer per
 * 'W'; rispondi then writes the answer whole or in two bursts and counts it after the last one. It
 * all hangs on signals and timers, so nothing is answered unless an event loop runs.
 */
#include "tests/sales/BilanciaSimulata.h"

#include <QTimer>

namespace bn::test {

BilanciaSimulata::BilanciaSimulata(const QString& dispositivo) : m_porta(dispositivo) {
    if (!m_porta.open(QIODevice::ReadWrite)) return;
    m_porta.setBaudRate(9600);
    connect(&m_porta, &QSerialPort::readyRead, this, &BilanciaSimulata::ricevi);
}

QByteArray BilanciaSimulata::trama(char stato, const QByteArray& peso) {
    QByteArray corpo(1, stato);
    corpo += peso;
    unsigned char somma = 0;
    for (char c : corpo)
        somma ^= static_cast<unsigned char>(c);
    // For 'S' and "01234" the XOR is 0x67, giving "67"; a value below 0x10 gets a leading zero.
    return '\x02' + corpo + QByteArray::number(somma, 16).rightJustified(2, '0').toUpper() + '\x03';
}

void BilanciaSimulata::ricevi() {
    const QByteArray nuovi = m_porta.readAll();
    m_ricevuti += nuovi;
    for (char c : nuovi) {
        if (c != 'W' || m_risposta.isEmpty()) continue;
        // The answer is copied now, so a later setRisposta does not change one already due.
        QTimer::singleShot(m_ritardoMs, this, [this, r = m_risposta] { rispondi(r); });
    }
}

void BilanciaSimulata::rispondi(QByteArray risposta) {
    if (m_primi < 0 || m_primi >= risposta.size()) {
        scrivi(risposta);
        ++m_inviate;
        return;
    }
    scrivi(risposta.left(m_primi));
    if (m_pausaMs >= 0)
        QTimer::singleShot(m_pausaMs, this, [this, resto = risposta.mid(m_primi)] {
            scrivi(resto);
            ++m_inviate;
        });
}

void BilanciaSimulata::scrivi(const QByteArray& bytes) {
    m_porta.write(bytes);
    m_porta.flush();
}

} // namespace bn::test
