/*
 * Plays the terminal's side of the serial dialogue in the test's own thread. Bytes that arrive are
 * gathered in m_buffer and leggi() sorts them by m_stato: plain lines, then the data of a file,
 * then its sum line, and back to lines. The sending methods go through scrivi(), and attendi()
 * keeps events and the port running, so that leggi() is called while a test waits.
 */
#include "tests/support/PalmoScanSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <functional>

namespace bn::test {

namespace {

// The cast keeps bytes above 127 positive where char is signed: 0xE8 adds 232, not -24.
int64_t somma(const QByteArray& b) {
    int64_t s = 0;
    for (const char c : b)
        s += static_cast<unsigned char>(c);
    return s;
}

} // namespace

PalmoScanSim::PalmoScanSim(const QString& device) : m_porta(std::make_unique<QSerialPort>(device)) {
    if (m_porta->open(QIODevice::ReadWrite))
        QObject::connect(m_porta.get(), &QSerialPort::readyRead, [this] { leggi(); });
}

PalmoScanSim::~PalmoScanSim() = default;

bool PalmoScanSim::aperta() const {
    return m_porta->isOpen();
}

void PalmoScanSim::scrivi(const QByteArray& byte) {
    m_porta->write(byte);
    m_porta->flush();
}

void PalmoScanSim::riga(const QByteArray& testo) {
    scrivi(testo + "\r\n");
}

void PalmoScanSim::saluta(const QString& programma, const QString& versione, int kb, int velocita) {
    riga(QStringLiteral("PALMOSCAN,%1,%2,%3,%4").arg(programma, versione).arg(kb).arg(velocita).toLatin1());
}

void PalmoScanSim::carica(const QByteArray& dati, const QByteArray& sommaTerminale) {
    // The search for the answer starts at the present end of m_linee, so an OK from an earlier
    // upload does not count.
    const qsizetype prima = m_linee.size();
    riga("INVENTARIO");
    attendi([&] { return m_linee.indexOf("OK\r\n", prima) >= 0; });
    m_caricando = true; // the workstation's next number is its sum, not a file
    scrivi(dati + '\x1a');
    if (sommaTerminale == "*")
        riga(QByteArray::number(somma(dati) + 26));
    else if (!sommaTerminale.isEmpty())
        riga(sommaTerminale);
}

bool PalmoScanSim::attendi(const std::function<bool()>& condizione, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condizione()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_porta->waitForReadyRead(5);
    }
    return true;
}

void PalmoScanSim::leggi() {
    m_buffer += m_porta->readAll();
    for (;;) {
        if (m_stato == Stato::Dati) {
            // Takes no more than the file still lacks: with 10 bytes expected, 6 held and 9 in the
            // buffer, 4 are taken and 5 stay for the sum line.
            const qsizetype n = std::min(m_attesi - m_dati.size(), m_buffer.size());
            m_dati += m_buffer.left(n);
            m_buffer.remove(0, n);
            if (m_dati.size() < m_attesi) return;
            m_stato = Stato::Somma;
        }
        const qsizetype fine = m_buffer.indexOf("\r\n");
        if (fine < 0) return;
        const QByteArray linea = m_buffer.left(fine);
        m_buffer.remove(0, fine + 2);
        if (m_stato == Stato::Somma) {
            m_file << m_dati;
            m_somme << linea;
            m_stato = Stato::Linee;
            riga(m_rispondi == "*" ? QByteArray::number(somma(m_dati)) : m_rispondi);
            // A sum set by rispondiSomma() serves for one file, then the terminal's own sum is
            // back.
            m_rispondi = "*";
            continue;
        }
        m_linee += linea + "\r\n";
        bool numero = false;
        const qsizetype n = linea.toLongLong(&numero);
        // A length line starts a file; "OK,..." and the others are answers.
        if (numero && !linea.isEmpty() && m_caricando) {
            m_caricando = false;
        } else if (numero && !linea.isEmpty()) {
            m_attesi = n;
            m_dati.clear();
            m_stato = Stato::Dati;
        }
    }
}

} // namespace bn::test
