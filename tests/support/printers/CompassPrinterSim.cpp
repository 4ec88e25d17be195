/*
 * Cuts framed commands out of a byte stream, checks and logs each one, and builds the bytes to
 * send back with the delay before them. PrinterLine hands incoming bytes to Modello::ricevi, which
 * passes each whole frame to comando, where a queued Cue can bend the answer. One mutex covers the
 * queue and both logs, since the line's callback and the test's own calls share them.
 */
#include "tests/support/printers/CompassPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {
constexpr char kEsc = 27, kEnq = 5, kDle = 16, kAck = 6;

// Only the first two bytes of the command go back as its code: "*l0" is answered under "*l".
QByteArray risposta(const QByteArray& codice, char stato) {
    return QByteArray(1, kEsc) + "P#Z" + codice.left(2) + stato + "00" + kEsc + "\\";
}

QString leggibile(const QByteArray& testo) {
    QString out;
    for (const char c : testo) {
        if (c == 9)
            out += u'~';
        else if (c == 10)
            out += u'^';
        else if (static_cast<unsigned char>(c) == 254)
            out += u'|';
        else
            out += QChar::fromLatin1(c);
    }
    return out;
}
} // namespace

class CompassPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, rifiutati;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        // One call may bring several frames or a piece of one. Whole frames are taken off, along
        // with any bytes ahead of them, and an unfinished tail waits in m_in for the next call.
        for (;;) {
            const qsizetype inizio = m_in.indexOf(QByteArray(1, kEsc) + 'P');
            if (inizio < 0) break;
            const qsizetype fine = m_in.indexOf(QByteArray(1, kEsc) + '\\', inizio + 2);
            if (fine < 0) break;
            const QByteArray corpo = m_in.mid(inizio + 2, fine - inizio - 2);
            m_in.remove(0, fine + 2);
            out << comando(corpo);
        }
        return out;
    }

private:
    QList<UscitaStampante> comando(const QByteArray& corpo) {
        const QByteArray testo = corpo.left(corpo.size() - 2);
        // The XOR starts from 255, so a lone ENQ gives 255 ^ 5 = 250 and its check is "FA". A
        // mismatch returns before the cues are looked at and uses none up.
        unsigned char x = 255;
        for (const char c : testo)
            x ^= static_cast<unsigned char>(c);
        if (corpo.right(2) != QByteArray::number(x, 16).rightJustified(2, '0').toUpper()) {
            rifiutati << QStringLiteral("check: ") + leggibile(corpo);
            return {{0, risposta(testo, '9')}};
        }
        comandi << leggibile(testo);
        std::optional<Cue> cue;
        if (!cues.isEmpty()) {
            // Copied first, because the front cue may be removed here while its fields are still
            // needed below. A count of -1 is not lowered, so that cue stays in front until azzera.
            cue = cues.front();
            if (cues.front().volte > 0 && --cues.front().volte == 0) cues.removeFirst();
        }
        const bool test = testo == QByteArray(1, kEnq) || testo == QByteArray(1, kDle);
        const QByteArray r = test ? QByteArray(1, kAck) : risposta(testo, '0');
        if (!cue) return {{0, r}};
        switch (cue->guasto) {
        case Guasto::Silenzio:
            return {};
        case Guasto::Stato:
            return {{0, risposta(testo, cue->stato)}};
        case Guasto::FuoriSequenza:
            return {{0, risposta("*z", '0')}};
        case Guasto::Estraneo:
            return {{0, QByteArray("?P#Z") + testo.left(2) + "0\\"}};
        case Guasto::APezzi:
            // The first piece ends after one byte of the command code. The plain answer to ENQ or
            // DLE is a single byte, so its second piece is empty.
            return {{0, r.left(5)}, {cue->ritardoMs, r.mid(5)}};
        }
        return {};
    }

    QByteArray m_in;
};

CompassPrinterSim::CompassPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback holds its own share of the model rather than this, so the model lives as long
    // as the callback does.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

CompassPrinterSim::~CompassPrinterSim() = default;

bool CompassPrinterSim::pronto() const {
    return m_linea->pronto();
}

void CompassPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QStringList CompassPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList CompassPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

void CompassPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
