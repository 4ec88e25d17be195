/*
 * Plays a cash register driven by key codes inside DLE-framed messages. The model removes the
 * framing, checks the XOR byte, lets a cue spoil the reply, and otherwise runs the message: "T"
 * returns the serial given at construction, and "A" presses keys that build lines, discounts and
 * payments. Amounts are kept in cents. The receipt opens with its first line and closes when
 * payments reach the total. One mutex guards the model between the line's callback and the public
 * methods.
 */
#include "tests/support/printers/DitronRegisterSim.h"

#include <QMutexLocker>
#include <cmath>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kAck = 0x06, kBel = 0x07, kDle = 0x10, kNak = 0x15,
               kEsc = 0x1B;

// A reply frame as the register sends it.
QByteArray frameRisposta(int sequenza, const QByteArray& dati) {
    QByteArray f("\x10\x02", 2);
    // The check is the XOR of sequence, ETX and data. The three zero bytes would not change it,
    // and doubled DLEs count once. Sequence 0x20 with data "S" and two zeros gives 0x23, then
    // 0x70.
    unsigned char x = static_cast<unsigned char>(sequenza) ^ kEtx;
    // A DLE in the content is sent twice, so that a reader cannot take it for the start of DLE
    // ETX.
    if (sequenza == kDle) f.append(kDle);
    f.append(static_cast<char>(sequenza)).append(3, '\0');
    for (const char c : dati) {
        if (c == kDle) f.append(kDle);
        f.append(c);
        x ^= static_cast<unsigned char>(c);
    }
    f.append(kDle).append(kEtx).append(static_cast<char>(x));
    return f;
}

// The sign is written apart from the digits because -5 / 100 is 0 and would lose it: -5 gives
// "-0,05" and -1205 gives "-12,05".
QString euro(qint64 cent) {
    return QStringLiteral("%1%2,%3")
        .arg(cent < 0 ? QStringLiteral("-") : QString())
        .arg(std::llabs(cent) / 100)
        .arg(std::llabs(cent) % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

class DitronRegisterSim::Modello {
public:
    explicit Modello(QByteArray matricola) : m_matricola(std::move(matricola)) {}

    mutable QMutex mutex;
    QList<Cue> cues;
    QList<QByteArray> comandi;
    QStringList stampato, scartati;
    qint64 totale = 0, pagato = 0;
    int ricevute = 0, ack = 0;
    bool aperto = false;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (;;) {
            while (!m_in.isEmpty() && m_in[0] == kAck) {
                ++ack;
                m_in.remove(0, 1);
            }
            const qsizetype inizio = m_in.indexOf(QByteArray("\x10\x02", 2));
            if (inizio < 0) {
                m_in.clear();
                break;
            }
            m_in.remove(0, inizio);
            // Un-stuff up to DLE ETX; the check byte must have come too.
            QByteArray corpo;
            qsizetype i = 2;
            bool fine = false;
            // Stops one byte short of the end, since a DLE means nothing until the byte after it
            // is known.
            for (; i + 1 < m_in.size(); ++i) {
                if (m_in[i] == kDle) {
                    if (m_in[i + 1] == kEtx) {
                        fine = true;
                        break;
                    }
                    if (m_in[i + 1] == kDle)
                        ++i;
                    else {
                        scartati << QStringLiteral("DLE solo");
                        break;
                    }
                }
                corpo.append(m_in[i]);
            }
            // i stands on the closing DLE, so the check byte is at i + 2. If it has not arrived,
            // the bytes stay in m_in and the frame is read again from its start next time.
            if (!fine || i + 2 >= m_in.size()) break;
            const unsigned char check = static_cast<unsigned char>(m_in[i + 2]);
            m_in.remove(0, i + 3);
            // Same sum as in frameRisposta: sequence, data and ETX. Bytes 1 to 3 are left out
            // here, so they are compared with zero separately.
            unsigned char x = kEtx;
            for (int k = 0; k < corpo.size(); ++k)
                if (k == 0 || k > 3) x ^= static_cast<unsigned char>(corpo[k]);
            // Five bytes are the least: sequence, three zeros and one of data. A refused frame is
            // already out of m_in, so after the BEL the loop goes on to the next one.
            if (x != check || corpo.size() < 5 || corpo.mid(1, 3) != QByteArray(3, '\0')) {
                scartati << QStringLiteral("controllo ") + QString::fromLatin1(corpo.toHex(' '));
                out << UscitaStampante{0, QByteArray(1, kBel)};
                continue;
            }
            out << risposta(static_cast<unsigned char>(corpo[0]), corpo.mid(4));
        }
        return out;
    }

private:
    // A cue is looked for first, by the beginning and the end of the text, an empty pattern
    // matching anything. A message that meets a cue is neither recorded in comandi nor run,
    // whatever the reply says.
    QList<UscitaStampante> risposta(int sequenza, const QByteArray& testo) {
        for (qsizetype k = 0; k < cues.size(); ++k) {
            Cue& c = cues[k];
            if (!c.comando.isEmpty() && !testo.startsWith(c.comando)) continue;
            if (!c.finale.isEmpty() && !testo.endsWith(c.finale)) continue;
            if (c.volte > 0 && --c.volte == 0) cues.removeAt(k);
            // The length is given because the text holds zero bytes, where a plain literal would
            // end.
            const QByteArray stato = frameRisposta(sequenza, QByteArray("S\0\0", 3));
            switch (c.guasto) {
            case Guasto::Silenzio:
                return {};
            case Guasto::Nak:
                return {{0, QByteArray(1, kNak)}};
            case Guasto::NakPoiStato:
                return {{0, QByteArray(1, kNak) + stato}};
            case Guasto::Bel:
                return {{0, QByteArray(1, kBel)}};
            case Guasto::Esc:
                return {{0, QByteArray(1, kEsc)}};
            case Guasto::EscPoiStato:
                return {{0, QByteArray(1, kEsc) + stato}};
            case Guasto::AckSolo:
                return {{0, QByteArray(1, kAck)}};
            case Guasto::StatoErrore:
                return {{0, frameRisposta(sequenza, QByteArray("S\x08\x05", 3))}};
            case Guasto::StatoCritico:
                return {{0, frameRisposta(sequenza, QByteArray("S\x04\x07", 3))}};
            case Guasto::RispostaE:
                return {{0, frameRisposta(sequenza, QByteArray("E") + char(c.codice))}};
            case Guasto::SequenzaDle:
                // Ignores the host's sequence and answers with 0x10, the DLE value, so the reply
                // carries a doubled byte in its header.
                return {{0, frameRisposta(0x10, QByteArray("S\x08\x05", 3))}};
            }
        }
        comandi << testo;
        if (testo == QByteArray("T")) return {{0, frameRisposta(sequenza, QByteArray("T") + m_matricola)}};
        if (testo.startsWith('A')) premi(testo.mid(1));
        return {{0, frameRisposta(sequenza, QByteArray("S\0\0", 3))}};
    }

    static QString testoDi(const QByteArray& b) { return QString::fromLatin1(b); }

    qint64 numeroCent(int decimali) const {
        QString t = m_numero;
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return std::llround(t.toDouble() * std::pow(10.0, decimali));
    }

    // The first line of a receipt clears the totals, not the payment that closes the one before,
    // so a closed receipt can still be read. The line is remembered for a percentage that may
    // follow.
    void registraRiga(qint64 cent, const QString& testo) {
        if (!aperto) {
            aperto = true;
            totale = pagato = 0;
        }
        totale += cent;
        m_ultimaRiga = cent;
        stampato << testo;
    }

    // The keys of one command, as the cashier would press them.
    void premi(const QByteArray& k) {
        // Reading past the end yields 0, so a short command can be examined without a length test
        // at each step.
        const auto u = [&](qsizetype i) { return i < k.size() ? static_cast<unsigned char>(k[i]) : 0u; };
        if (k.startsWith(QByteArray("\x01\x23\x13", 3)) || k.startsWith(QByteArray("\x02\x23\x13", 3))) {
            // Byte 3 is the length of the text, which starts at 4.
            const QByteArray t = k.mid(4, u(3));
            stampato << (k[0] == 1 ? QStringLiteral("DESCRIZIONE ") : QStringLiteral("CF ")) + testoDi(t);
            return;
        }
        if (k.startsWith('\x13')) {
            // Here the length in byte 1 also counts the two bytes before the text: 7 means five
            // characters.
            stampato << QStringLiteral("TESTO ") + testoDi(k.mid(4, u(1) - 2));
            return;
        }
        if (k.startsWith('\x11')) {
            stampato << QStringLiteral("CHIUSURA ") + QString::fromLatin1(k.toHex(' '));
            // From here until a lone 0x0F the payment keys belong to the report and pay nothing.
            m_report = true;
            return;
        }
        if (k.startsWith('\x10')) {
            stampato << QStringLiteral("RAPPORTO ") + QString::fromLatin1(k.toHex(' '));
            m_report = true;
            return;
        }
        if (k == QByteArray("\x25")) {
            stampato << QStringLiteral("CASSETTO");
            return;
        }
        if (k == QByteArray("\x0F")) {
            m_report = false;
            return;
        }
        m_numero.clear();
        // Thousandths of a piece: one piece unless the command gives a quantity.
        qint64 qta = 1000;
        bool negativo = false, subtotale = false;
        for (qsizetype i = 0; i < k.size(); ++i) {
            const unsigned char c = u(i);
            if (c >= 1 && c <= 9)
                m_numero += QChar('0' + c);
            else if (c == 0x0A)
                m_numero += QLatin1Char('0');
            else if (c == 0x0D)
                m_numero += QLatin1Char(',');
            else if (c == 0x1C)
                negativo = true;
            else if (c == 0x1B) {
                // The number typed so far was a quantity; the digits after it start the price.
                qta = numeroCent(3);
                m_numero.clear();
            } else if (c >= 0x4A) {
                // Keys 2, 0x1B, 1, 0x0D, 5, 0x0A, 0x4B give quantity 2000, price 150 and 300
                // cents, printed as "REPARTO 1 2 x 1,50 = 3,00".
                const qint64 prezzo = m_numero.isEmpty() ? 0 : numeroCent(2);
                const qint64 cent =
                    std::llround(static_cast<double>(prezzo) * static_cast<double>(qta) / 1000.0) *
                    (negativo ? -1 : 1);
                registraRiga(cent, QStringLiteral("REPARTO %1 %2 x %3 = %4")
                                       .arg(c - 0x4A)
                                       .arg(static_cast<double>(qta) / 1000.0 * (negativo ? -1 : 1))
                                       .arg(euro(prezzo), euro(cent)));
                m_numero.clear();
            } else if (c == 0x45) {
                // Holds for this command only: a percentage key later in it works on the total
                // instead of the last line.
                subtotale = true;
                stampato << QStringLiteral("SUBTOTALE ") + euro(totale);
            } else if (c == 0x1F || c == 0x20) {
                // Hundredths of a percent are kept: "10" becomes 1000, then 10.0. On a base of
                // 1250 cents the change is 125.
                const double perc = m_numero.isEmpty() ? 0 : numeroCent(2) / 100.0;
                const qint64 base = subtotale ? totale : m_ultimaRiga;
                const qint64 delta = std::llround(static_cast<double>(base) * perc / 100.0);
                totale += c == 0x1F ? -delta : delta;
                stampato << QStringLiteral("%1 %2% %3")
                                .arg(c == 0x1F ? "SCONTO" : "MAGGIORAZIONE")
                                .arg(perc)
                                .arg(euro(delta));
                m_numero.clear();
            } else if (c == 0x21 || c == 0x22) {
                const qint64 v = numeroCent(2);
                totale += c == 0x21 ? -v : v;
                stampato << QStringLiteral("%1 %2").arg(c == 0x21 ? "SCONTO" : "MAGGIORAZIONE", euro(v));
                m_numero.clear();
            } else if (c == 0x31 || c == 0x32 || c == 0x33 || c == 0x34 || c == 0x36) {
                // The number is dropped too, so that it does not run into the next key's.
                if (m_report) {
                    m_numero.clear();
                    continue;
                }
                // With no amount typed the payment covers the rest: 1250 due and 1000 paid make
                // 250. A typed amount is added whole, so pagato may end above totale.
                const qint64 v = m_numero.isEmpty() ? totale - pagato : numeroCent(2);
                pagato += v;
                stampato << QStringLiteral("PAGAMENTO %1 %2").arg(QChar(c)).arg(euro(v));
                // Testing aperto keeps a payment made after closing from counting the receipt
                // twice.
                if (aperto && pagato >= totale) {
                    aperto = false;
                    ++ricevute;
                    stampato << QStringLiteral("TOTALE ") + euro(totale);
                }
                m_numero.clear();
            }
        }
    }

    QByteArray m_matricola;
    QByteArray m_in;
    QString m_numero;
    qint64 m_ultimaRiga = 0;
    bool m_report = false;
};

DitronRegisterSim::DitronRegisterSim(const QString& device, const QByteArray& matricola)
    : m_modello(std::make_shared<Modello>(matricola)) {
    // The callback shares ownership of the model and so needs nothing from this object.
    auto m = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [m](const QByteArray& b) { return m->ricevi(b); });
}

DitronRegisterSim::~DitronRegisterSim() = default;

bool DitronRegisterSim::pronto() const {
    return m_linea->pronto();
}

void DitronRegisterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QList<QByteArray> DitronRegisterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList DitronRegisterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList DitronRegisterSim::scartati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->scartati;
}

// Still gives the last receipt's total after it closes, until a new line is registered.
qint64 DitronRegisterSim::totaleCentesimi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->totale;
}

qint64 DitronRegisterSim::pagatoCentesimi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->pagato;
}

int DitronRegisterSim::ricevute() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ricevute;
}

int DitronRegisterSim::ackRicevuti() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ack;
}

// Totals, the receipt count, an open receipt and the report state are left alone; a test that
// needs them at zero has to build a new simulator.
void DitronRegisterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->scartati.clear();
    m_modello->ack = 0;
    m_modello->cues.clear();
}

} // namespace bn::test
