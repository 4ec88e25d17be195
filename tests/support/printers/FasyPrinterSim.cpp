/*
 * Plays a cash register for the driver tests. Bytes arriving on the PrinterLine go to ricevi,
 * which cuts them into frames, has each one checked and carried out, and returns the bytes to send
 * back with their delays. Tests steer it through a queue of cues and read back what it logged.
 * Both sides share the Modello under its mutex; ricevi holds that mutex for its whole pass, so the
 * helper it calls must not lock again.
 */
#include "tests/support/printers/FasyPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {
constexpr char kEot = 0x04, kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kCan = 0x18, kSyn = 0x16;
} // namespace

class FasyPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, eseguiti, rifiutati;
    QList<int> sequenze;
    int ack = 0;
    int subtotale = 1250;

    // Input may arrive split anywhere: what does not yet make a whole frame stays in m_in for the
    // next call.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        for (;;) {
            // Between frames an ACK is counted and other bytes are logged; both are dropped, so
            // that m_in starts at an EOT.
            while (!m_in.isEmpty() && m_in.at(0) != kEot) {
                if (m_in.at(0) == kAck)
                    ++ack;
                else
                    rifiutati << QStringLiteral("byte %1").arg(static_cast<unsigned char>(m_in.at(0)));
                m_in.remove(0, 1);
            }
            if (m_in.size() < 2) break;
            // The length byte is 40 + the whole frame.
            const int lunghezza = static_cast<unsigned char>(m_in.at(1)) - 40;
            // Seven bytes are a frame without text; "%S%" makes ten, sent as 50. On a shorter
            // length just the EOT goes, so the scan resumes at the byte after it.
            if (lunghezza < 7) {
                rifiutati << QStringLiteral("lunghezza %1").arg(lunghezza);
                m_in.remove(0, 1);
                out << UscitaStampante{0, QByteArray(1, kNak)};
                continue;
            }
            if (m_in.size() < lunghezza) break;
            const QByteArray f = m_in.left(lunghezza);
            m_in.remove(0, lunghezza);
            out << frame(f);
        }
        return out;
    }

private:
    QList<UscitaStampante> frame(const QByteArray& f) {
        // The XOR runs from the EOT up to the STX, leaving out the check byte and the ETX.
        unsigned char x = 0;
        for (qsizetype i = 0; i + 2 < f.size(); ++i)
            x ^= static_cast<unsigned char>(f[i]);
        const int seq = static_cast<unsigned char>(f.at(2));
        // The check lies between 40 and 167, more than a signed char holds, hence the unsigned
        // compare.
        if (f.at(3) != '!' || f.at(f.size() - 3) != kStx || f.back() != kEtx ||
            static_cast<unsigned char>(f.at(f.size() - 2)) != 40 + (x & 0x7f) || seq < 32 || seq > 127) {
            rifiutati << QStringLiteral("frame: ") + QString::fromLatin1(f.toHex(' '));
            return {{0, QByteArray(1, kNak)}};
        }
        const QString comando = QString::fromLatin1(f.mid(4, f.size() - 7));
        comandi << comando;
        sequenze << seq;
        std::optional<Cue> cue;
        // The front cue is copied first, since removeFirst would take it away. One with volte -1
        // stays in front until azzera and holds back those queued behind it.
        if (!cues.isEmpty()) {
            cue = cues.front();
            if (cues.front().volte > 0 && --cues.front().volte == 0) cues.removeFirst();
        }
        // With the starting subtotal of 1250 this is EOT, "ST:1250:00", ETX.
        const QByteArray messaggio =
            QByteArray(1, kEot) + "ST:" + QByteArray::number(subtotale) + ":00" + QByteArray(1, kEtx);
        const bool eseguito = !cue || cue->guasto == Guasto::Messaggio || cue->guasto == Guasto::APezzi ||
                              cue->guasto == Guasto::Tardi || cue->guasto == Guasto::Incompleto;
        if (eseguito) eseguiti << comando;
        QByteArray risposta = comando == QLatin1String("%S%") ? messaggio : QByteArray(1, kAck);
        if (!cue) return {{0, risposta}};
        switch (cue->guasto) {
        case Guasto::Silenzio:
            return {};
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Can:
            return {{0, QByteArray(1, kCan)}};
        case Guasto::Occupato:
            return {{0, QByteArray(1, kSyn)}};
        case Guasto::Estraneo:
            return {{0, QByteArray("?")}};
        case Guasto::Messaggio:
            return {{0, messaggio}};
        case Guasto::APezzi:
            // The first four bytes are EOT and "ST:", so the cut falls just before the amount.
            return {{0, messaggio.left(4)}, {cue->ritardoMs, messaggio.mid(4)}};
        case Guasto::Tardi:
            return {{cue->ritardoMs, risposta}};
        case Guasto::Incompleto:
            return {{0, messaggio.left(4)}};
        }
        return {};
    }

    QByteArray m_in;
};

FasyPrinterSim::FasyPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback holds its own share of the Modello, so the state lives as long as the line can
    // call it.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

FasyPrinterSim::~FasyPrinterSim() = default;

bool FasyPrinterSim::pronto() const {
    return m_linea->pronto();
}

void FasyPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

void FasyPrinterSim::impostaSubtotale(int centesimi) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->subtotale = centesimi;
}

QStringList FasyPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList FasyPrinterSim::eseguiti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->eseguiti;
}

QList<int> FasyPrinterSim::sequenze() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->sequenze;
}

QStringList FasyPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

int FasyPrinterSim::ackRicevuti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ack;
}

// The subtotal and a half-read frame in m_in are kept.
void FasyPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->eseguiti.clear();
    m_modello->rifiutati.clear();
    m_modello->sequenze.clear();
    m_modello->cues.clear();
    m_modello->ack = 0;
}

} // namespace bn::test
