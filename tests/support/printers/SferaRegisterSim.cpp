/*
 * Plays the cash register's side of the serial line. Bytes from PrinterLine go to Modello::ricevi,
 * which gathers them in m_in, cuts out frames and hands them to frame; frame checks them, applies
 * a waiting cue and lets esegui press the keys. Answers go back as a list of bytes with delays.
 * The callback and the public methods share one Modello, whose mutex guards the records, the cues
 * and the input buffer.
 */
#include "tests/support/printers/SferaRegisterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kBel = 0x07, kNak = 0x15, kEsc = 0x1b;
const QByteArray kSuffisso("0000000000000001A");

// Wraps an answer in STX and ETX and adds the XOR of all of it, STX and ETX included. Unlike the
// frames ricevi reads, it has no length byte. For SF12345678 the check byte comes to 0x1c.
QByteArray cornice(const QByteArray& dati) {
    QByteArray f = QByteArray(1, kStx) + dati + QByteArray(1, kEtx);
    char x = 0;
    for (char c : f) x = static_cast<char>(x ^ c);
    return f + x;
}

} // namespace

class SferaRegisterSim::Modello {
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
            while (!m_in.isEmpty() && m_in.at(0) != kStx) {
                if (m_in.at(0) == kAck) ++ack;
                m_in.remove(0, 1);
            }
            if (m_in.size() < 2) break;
            // The length byte is the frame's full size plus 31: the command | makes STX, length,
            // |, ETX and check, 5 bytes, so its length byte is 36. The cast keeps values above 127
            // positive.
            const int lunghezza = static_cast<unsigned char>(m_in.at(1)) - 31; // the whole frame
            if (lunghezza < 4) {
                rifiutati << QStringLiteral("lunghezza %1").arg(lunghezza);
                // Only the STX goes, so the scan restarts right behind it and can still find a
                // frame there.
                m_in.remove(0, 1);
                out << UscitaStampante{0, QByteArray(1, kNak)};
                continue;
            }
            // An unfinished frame stays in m_in until a later call brings the rest.
            if (m_in.size() < lunghezza) break;
            const QByteArray f = m_in.left(lunghezza);
            m_in.remove(0, lunghezza);
            out << frame(f);
        }
        return out;
    }

private:
    // Runs, like esegui, with the mutex already held by ricevi; QMutex is not recursive, so taking
    // it again here would deadlock.
    QList<UscitaStampante> frame(const QByteArray& f) {
        char x = 0;
        for (qsizetype i = 0; i + 1 < f.size(); ++i) x = static_cast<char>(x ^ f[i]);
        if (f.at(f.size() - 2) != kEtx || x != f.back()) {
            rifiutati << QStringLiteral("frame: ") + QString::fromLatin1(f.toHex(' '));
            return {{0, QByteArray(1, kNak)}};
        }
        const QByteArray corpo = f.mid(2, f.size() - 4);
        std::optional<Cue> cue;
        if (!cues.isEmpty()) {
            // Copied before its count goes down, as the last use removes it from the list. A cue
            // is spent even when the command turns out to be unknown, but not by a frame with a
            // bad check. A volte of -1 is not counted down.
            cue = cues.front();
            if (cues.front().volte > 0 && --cues.front().volte == 0) cues.removeFirst();
        }
        QByteArray risposta(1, kAck);
        if (corpo.startsWith('K')) {
            QStringList k;
            for (char c : corpo.mid(1)) k << QString::number(static_cast<unsigned char>(c));
            comandi << QStringLiteral("K ") + k.join(u' ');
        } else if (corpo.startsWith("!P")) {
            comandi << QStringLiteral("!P ") + QString::fromLatin1(corpo.mid(2).split('\0').front());
        } else if (corpo == "|") {
            comandi << QStringLiteral("|");
            risposta += cornice(kMatricola);
        } else {
            rifiutati << QStringLiteral("comando: ") + QString::fromLatin1(corpo);
            return {{0, QByteArray(1, kNak)}};
        }
        // The command is already in comandi; its keys are pressed only when the answer is an ACK,
        // be it prompt, late or split.
        const bool eseguito = !cue || cue->guasto == Guasto::Tardi || cue->guasto == Guasto::APezzi;
        if (eseguito) esegui(corpo);
        if (!cue) return {{0, risposta}};
        switch (cue->guasto) {
        case Guasto::Silenzio:
            return {};
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Errore:
            return {{0, QByteArray(1, kBel)}};
        case Guasto::Occupato:
            return {{0, QByteArray(1, kEsc)}};
        case Guasto::Tardi:
            return {{cue->ritardoMs, risposta}};
        case Guasto::APezzi:
            // The serial number answer is 14 bytes and splits into 3 and 11; a bare ACK is one
            // byte, so its second write is empty.
            return {{0, risposta.left(3)}, {cue->ritardoMs, risposta.mid(3)}};
        }
        return {};
    }

    void esegui(const QByteArray& corpo) {
        if (corpo.startsWith("!P")) {
            const QByteArray dati = corpo.mid(2);
            if (!dati.endsWith(kSuffisso)) rifiutati << QStringLiteral("riga senza suffisso");
            stampato << QStringLiteral("TESTO ") + QString::fromLatin1(dati.split('\0').front());
            return;
        }
        if (corpo == "|") return;
        const QByteArray tasti = corpo.mid(1);
        // These whole key runs are compared before the loop, which would otherwise record their
        // bytes one by one as digits, subtotals and payments.
        static const QByteArray z("\x03\x0e\x1d\x1a\x1a\x01\x0e", 7), x("\x02\x0e\x1d\x1d\x1a\x01\x0e", 7),
            iva("\x02\x0e\x1d\x1d\x1d\x1d\x1d\x1a\x01\x0e", 10);
        if (tasti == z) return void(stampato << QStringLiteral("CHIUSURA Z"));
        if (tasti == x) return void(stampato << QStringLiteral("RAPPORTO X"));
        if (tasti == iva) return void(stampato << QStringLiteral("GIORNALE IVA"));
        // Typing is local to one frame: what the last key leaves unused is lost. In 2 13 1 12 5
        // 77, key 13 moves the 2 to quantita, numero then becomes 1.5, and 77 is department 77 -
        // 74 = 3, which gives REP 3 2 x 1.5.
        QString numero, quantita;
        bool reso = false;
        for (const char c : tasti) {
            const int t = static_cast<unsigned char>(c);
            if (t <= 9) {
                numero += QChar(u'0' + t);
            } else if (t == 12) {
                numero += u'.';
            } else if (t == 13) {
                quantita = numero;
                numero.clear();
            } else if (t == 31) {
                reso = true;
            } else if (t == 33 || t == 34 || t == 35) {
                stampato << (t == 33 ? QStringLiteral("SCONTO% ") : t == 34 ? QStringLiteral("MAGG% ")
                                                                           : QStringLiteral("SCONTO ")) +
                                numero;
                numero.clear();
            } else if (t == 29) {
                stampato << QStringLiteral("SUBTOTALE");
            } else if (t == 37) {
                stampato << QStringLiteral("CASSETTO");
            } else if (t == 24 || t == 26 || t == 51 || t == 54 || (t >= 125 && t <= 129)) {
                // 125 to 129 are payments and must be caught here, before the branch that takes
                // the other keys from 74 up as departments.
                stampato << QStringLiteral("PAGAMENTO %1 %2").arg(t).arg(numero.isEmpty() ? QStringLiteral("saldo")
                                                                                          : numero);
                numero.clear();
            } else if (t >= 74) {
                stampato << QStringLiteral("REP %1 %2%3 x %4")
                                .arg(t - 74)
                                .arg(reso ? QStringLiteral("-") : QString())
                                .arg(quantita.isEmpty() ? QStringLiteral("1") : quantita)
                                .arg(numero);
                numero.clear();
                quantita.clear();
                reso = false;
            } else {
                rifiutati << QStringLiteral("tasto %1").arg(t);
            }
        }
    }

    QByteArray m_in;
};

SferaRegisterSim::SferaRegisterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback holds its own shared_ptr, so the model lives as long as the callback does.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

SferaRegisterSim::~SferaRegisterSim() = default;

bool SferaRegisterSim::pronto() const {
    return m_linea->pronto();
}

void SferaRegisterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QStringList SferaRegisterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList SferaRegisterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList SferaRegisterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

int SferaRegisterSim::ackRicevuti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ack;
}

void SferaRegisterSim::azzera() {
    // An unfinished frame in m_in is kept, so its remaining bytes still complete it.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
    m_modello->ack = 0;
}

} // namespace bn::test
