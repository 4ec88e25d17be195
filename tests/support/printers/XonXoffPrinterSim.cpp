/*
 * Records what it is sent byte by byte and returns the bytes its cues ask for. The public methods
 * and the PrinterLine callback, if there is one, work on one Modello, whose mutex guards the cues
 * and the record. The size of tutti doubles as the byte counter, so clearing it in azzera also
 * restarts the count.
 */
#include "tests/support/printers/XonXoffPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>

namespace bn::test {

class XonXoffPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QList<QByteArray> righe;
    QByteArray tutti;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        for (const char c : bytes) {
            tutti += c;
            m_riga += c;
            if (m_riga.endsWith("\r\n")) {
                righe << m_riga.chopped(2);
                m_riga.clear();
            }
            // Tested after each byte, so dopoByte 5 matches in the middle of a chunk of 8. A cue
            // for a byte already past never fires: the count only grows until azzera, which drops
            // the cues.
            for (qsizetype i = 0; i < cues.size();) {
                if (cues[i].dopoByte == tutti.size()) {
                    out << UscitaStampante{cues[i].ritardoMs, cues[i].invio};
                    cues.removeAt(i);
                } else {
                    ++i;
                }
            }
        }
        return out;
    }
    void azzera() {
        QMutexLocker lock(&mutex);
        cues.clear();
        righe.clear();
        tutti.clear();
        m_riga.clear();
    }

private:
    QByteArray m_riga;
};

XonXoffPrinterSim::XonXoffPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

XonXoffPrinterSim::XonXoffPrinterSim() : m_modello(std::make_shared<Modello>()) {}

XonXoffPrinterSim::~XonXoffPrinterSim() = default;

bool XonXoffPrinterSim::pronto() const {
    // Without a line there is nothing to wait for.
    return !m_linea || m_linea->pronto();
}

QList<UscitaStampante> XonXoffPrinterSim::ricevi(const QByteArray& bytes) {
    return m_modello->ricevi(bytes);
}

void XonXoffPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QList<QByteArray> XonXoffPrinterSim::righe() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->righe;
}

QByteArray XonXoffPrinterSim::ricevuti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->tutti;
}

void XonXoffPrinterSim::azzera() {
    // The model's azzera takes the mutex itself; locking here as well would deadlock.
    m_modello->azzera();
}

} // namespace bn::test
