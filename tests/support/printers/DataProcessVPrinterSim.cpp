/*
 * Plays a printer that reads numbered "V" frames and answers each with an ACK and an "A" frame.
 * The model cuts frames from the incoming bytes, checks length, sum and sequence, applies the
 * first matching cue, runs the command and returns one or more timed writes. It logs commands,
 * printed lines and refusals, and keeps no amounts, only whether a receipt is open. One mutex
 * covers the callback and the public methods that read or change the model.
 */
#include "tests/support/printers/DataProcessVPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06;

// The check sums everything between STX and itself, modulo 100. Sequence "01" with text "10500"
// adds up to 408, so the check is "08"; the padding keeps it at two characters.
QByteArray risposta(const QByteArray& sequenza, const QByteArray& testo) {
    QByteArray corpo = sequenza + "A" + testo;
    int somma = 0;
    for (char c : corpo) somma += static_cast<unsigned char>(c);
    return QByteArray(1, kStx) + corpo + QByteArray::number(somma % 100).rightJustified(2, '0') + QByteArray(1, kEtx);
}

// Error 8 travels as the text "ERR0008" in an ordinary answer frame, with the host's sequence and
// a valid check.
QByteArray errore(const QByteArray& sequenza, int numero) {
    return risposta(sequenza, "ERR00" + QByteArray::number(numero).rightJustified(2, '0'));
}

} // namespace

class DataProcessVPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    int ack = 0;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        for (;;) {
            // Whatever precedes an STX is skipped, and ACKs among it are counted as the host's
            // acknowledgements.
            while (!m_in.isEmpty() && m_in.at(0) != kStx) {
                if (m_in.at(0) == kAck) ++ack;
                m_in.remove(0, 1);
            }
            const qsizetype etx = m_in.indexOf(kEtx);
            // With no ETX the bytes stay in m_in and the next call goes on from them.
            if (m_in.isEmpty() || etx < 0) break;
            const QByteArray f = m_in.left(etx + 1);
            m_in.remove(0, etx + 1);
            out << frame(f);
        }
        return out;
    }

private:
    QList<UscitaStampante> frame(const QByteArray& f) {
        const QByteArray seq = f.mid(1, 2);
        // The parts are STX, two of sequence, "V", four of identifier, data, two of check and ETX:
        // 11 without data, so 12 asks for at least one data character. The length is tested first
        // because at(3) needs that byte to exist.
        if (f.size() < 12 || f.at(3) != 'V') {
            rifiutati << QStringLiteral("frame: ") + QString::fromLatin1(f.toHex(' '));
            return {{0, QByteArray(1, kAck) + errore(seq, 8)}};
        }
        // Leaves out four bytes, the STX in front and check and ETX behind, so in corpo the
        // identifier starts at 3 and the data at 7.
        const QByteArray corpo = f.mid(1, f.size() - 4);
        int somma = 0;
        for (char c : corpo) somma += static_cast<unsigned char>(c);
        if (f.mid(f.size() - 3, 2) != QByteArray::number(somma % 100).rightJustified(2, '0')) {
            rifiutati << QStringLiteral("somma: ") + QString::fromLatin1(f);
            return {{0, QByteArray(1, kAck) + errore(seq, 8)}};
        }
        // After 99 comes 0. A jump is only noted in rifiutati and the command still runs; the
        // first frame, with m_sequenza at -1, may carry any number.
        const int attesa = (m_sequenza + 1) % 100;
        if (m_sequenza >= 0 && seq.toInt() != attesa)
            rifiutati << QStringLiteral("sequenza %1 dopo %2").arg(QString::fromLatin1(seq)).arg(m_sequenza);
        // Set before the cues are looked at, so a frame met with silence counts too, and sending
        // it again under the same number is noted as a jump. Frames with a bad check do not get
        // this far.
        m_sequenza = seq.toInt();
        const int id = corpo.mid(3, 4).toInt();
        const QByteArray dati = corpo.mid(7);
        comandi << QStringLiteral("%1:").arg(id) + QString::fromLatin1(dati);

        std::optional<Cue> cue;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (cues[i].comando != 0 && cues[i].comando != id) continue;
            // The cue is copied before its turn is counted, since removeAt may take it out of the
            // list. A volte of -1 is not counted and stays.
            cue = cues[i];
            if (cues[i].volte > 0 && --cues[i].volte == 0) cues.removeAt(i);
            break;
        }
        // Silenzio and Errore return before esegui, so nothing is printed, though the command is
        // already in comandi. With the other cues the printer does the work and only the answer
        // suffers.
        if (cue && cue->guasto == Guasto::Silenzio) return {};
        if (cue && cue->guasto == Guasto::Errore) return {{0, QByteArray(1, kAck) + errore(seq, cue->numero)}};
        std::optional<int> rifiuto = esegui(id, dati);
        // Two payments are answered under another identifier: 1036 as 1171 and 1044 as 1175. The
        // host has to accept these as the answer to its own command.
        const int eco = id == 1036 ? 1171 : id == 1044 ? 1175 : id;
        const QByteArray r = rifiuto ? errore(seq, *rifiuto) : risposta(seq, QByteArray::number(eco) + "0");
        const QByteArray ack(1, kAck);
        if (!cue) return {{0, ack + r}};
        switch (cue->guasto) {
        case Guasto::Tardi:
            return {{0, ack}, {cue->ritardoMs, r}};
        case Guasto::APezzi:
            // Cuts after STX and sequence, then after four more bytes. With the default ritardoMs
            // of 50 the three writes carry 0, 50 and 100.
            return {{0, ack + r.left(3)}, {cue->ritardoMs, r.mid(3, 4)}, {2 * cue->ritardoMs, r.mid(7)}};
        case Guasto::SoloAck:
            return {{0, ack}};
        default:
            return {};
        }
    }

    // What the printer does with a command; an error number when it refuses.
    std::optional<int> esegui(int id, const QByteArray& d) {
        switch (id) {
        case 1003: case 1004: case 1005: case 1010: case 1011: {
            // Description at 42 (16), quantity at 58 (7), one character not read, price at 66 (9)
            // and department in the last two make 77. Identifier 1003 has no price, hence 68, and
            // its line is printed with price 0.
            if (d.size() != (id == 1003 ? 68 : 77)) return 13;
            const QByteArray descr = d.mid(42, 16).trimmed();
            const QByteArray qta = d.mid(58, 7);
            const QByteArray prezzo = id == 1003 ? QByteArray("0") : d.mid(66, 9);
            stampato << QStringLiteral("RIGA %1 %2%3 x %4 R%5")
                            .arg(QString::fromLatin1(descr), id >= 1010 ? QStringLiteral("-") : QString())
                            .arg(qta.toInt())
                            .arg(prezzo.toInt())
                            .arg(QString::fromLatin1(d.right(2)));
            m_aperto = true;
            return std::nullopt;
        }
        case 1021: stampato << QStringLiteral("SCONTO %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1022: stampato << QStringLiteral("MAGG% %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1023: stampato << QStringLiteral("SCONTO% %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1024: stampato << QStringLiteral("SUBTOTALE SCONTO %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1025: stampato << QStringLiteral("SUBTOTALE MAGG% %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1026: stampato << QStringLiteral("SUBTOTALE SCONTO% %1").arg(d.mid(2).toInt()); return std::nullopt;
        case 1028: case 1036: case 1044: case 1045:
            // A payment needs a line registered before it, else error 11. It does not close the
            // receipt: only 1056 does, however much was paid.
            if (!m_aperto) return 11;
            stampato << QStringLiteral("PAGAMENTO %1 %2").arg(id).arg(QString::fromLatin1(d.mid(2)));
            return std::nullopt;
        case 1050: stampato << QStringLiteral("CASSETTO"); return std::nullopt;
        // Accepted with no receipt open as well; then nothing is printed.
        case 1056:
            if (m_aperto) stampato << QStringLiteral("CHIUSURA");
            m_aperto = false;
            return std::nullopt;
        case 1060: case 1061: stampato << QStringLiteral("CF ") + QString::fromLatin1(d.mid(2)); return std::nullopt;
        case 1063: stampato << QStringLiteral("APERTURA NF"); return std::nullopt;
        case 1064: stampato << QStringLiteral("TESTO NF ") + QString::fromLatin1(d.mid(3)); return std::nullopt;
        case 1065: stampato << QStringLiteral("CHIUSURA NF"); return std::nullopt;
        case 1066: stampato << QStringLiteral("TESTO ") + QString::fromLatin1(d.mid(2)); return std::nullopt;
        case 1082:
            stampato << QStringLiteral("CORTESIA %1 %2").arg(QString::fromLatin1(d.mid(2, 2)), QString::fromLatin1(d.mid(4)));
            return std::nullopt;
        case 2001: stampato << QStringLiteral("X"); return std::nullopt;
        case 2003: stampato << QStringLiteral("IVA"); return std::nullopt;
        case 3002: stampato << QStringLiteral("Z"); return std::nullopt;
        default: return 16;
        }
    }

    QByteArray m_in;
    // -1 until the first good frame.
    int m_sequenza = -1;
    bool m_aperto = false;
};

DataProcessVPrinterSim::DataProcessVPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // Captures the shared pointer by value, so the callback does not depend on this object's
    // address.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

DataProcessVPrinterSim::~DataProcessVPrinterSim() = default;

bool DataProcessVPrinterSim::pronto() const {
    return m_linea->pronto();
}

void DataProcessVPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QStringList DataProcessVPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList DataProcessVPrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList DataProcessVPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

int DataProcessVPrinterSim::ackRicevuti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ack;
}

// The sequence and the open receipt are kept: the host's next frame must still follow on from the
// last one.
void DataProcessVPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
    m_modello->ack = 0;
}

} // namespace bn::test
