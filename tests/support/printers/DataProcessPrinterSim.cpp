/*
 * Plays the printer's end of a framed serial protocol for tests. Bytes from the line go to the
 * model, which gathers them, cuts out frames, checks each one, runs its command on a small receipt
 * total and returns the bytes to send back. Cues queued by the test replace or spoil single
 * replies. The line's callback and the public methods share the model under one mutex; the private
 * methods rely on their caller holding it.
 */
#include "tests/support/printers/DataProcessPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;

// True only for exactly n ASCII digits: a sign, a blank or a missing character fails, so the
// number conversions that follow a check see digits alone.
bool cifre(const QByteArray& s, int n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

class DataProcessPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato;
    QByteArray handshake;

    // A frame may come in pieces, or several at once, so m_in lives across calls and the loop
    // takes out whatever is complete. ACK and NAK between frames go to handshake; other bytes
    // before an STX are dropped.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        while (!m_in.isEmpty()) {
            const char c = m_in.at(0);
            if (c == kAck || c == kNak) {
                handshake += c;
                m_in.remove(0, 1);
                continue;
            }
            if (c != kStx) {
                m_in.remove(0, 1);
                continue;
            }
            const int fine = m_in.indexOf(kEtx);
            // No ETX yet: the frame stays in m_in, STX included, until a later call completes it.
            if (fine < 0) break;
            const QByteArray corpo = m_in.mid(1, fine - 1);
            m_in.remove(0, fine + 1);
            out << frame(corpo);
        }
        return out;
    }

    // Takes no lock: the public method of the same name already holds the mutex, and locking a
    // QMutex twice in one thread deadlocks.
    void annullaDaTastiera() {
        if (!m_aperto) return;
        stampato << QStringLiteral("ANNULLATO");
        m_aperto = false;
        m_totale = m_pagato = 0;
    }

private:
    QByteArray m_in;
    bool m_aperto = false;
    qint64 m_totale = 0, m_pagato = 0;

    // Finds the first cue of the given kinds for this command and uses up one of its turns. With
    // dopo 2 and volte 1, two matching frames pass, the third meets the cue, and later ones skip
    // it. A negative volte is not counted down, so that cue stays in force.
    const Cue* cerca(const QString& cmd, std::initializer_list<Guasto> tipi) {
        for (Cue& c : cues) {
            if (c.volte == 0 || (!c.comando.isEmpty() && c.comando != cmd)) continue;
            if (std::find(tipi.begin(), tipi.end(), c.guasto) == tipi.end()) continue;
            if (c.dopo > 0) {
                --c.dopo;
                continue;
            }
            if (c.volte > 0) --c.volte;
            return &c;
        }
        return nullptr;
    }

    // The check is the byte sum modulo 100 in two digits, STX and ETX left out: an empty reply
    // "000" sums to 144 and ends in "44".
    static QByteArray incornicia(const QByteArray& corpo) {
        int somma = 0;
        for (char c : corpo)
            somma += static_cast<unsigned char>(c);
        const QByteArray cc = QByteArray::number(somma % 100).rightJustified(2, '0');
        return kStx + corpo + cc + kEtx;
    }

    UscitaStampante frame(const QByteArray& corpo) {
        // Nine characters are the least: "000", four of command and two of check. The data between
        // them may be empty.
        bool valido = corpo.size() >= 9 && corpo.startsWith("000") && cifre(corpo.right(2), 2) && cifre(corpo.mid(3, 4), 4);
        if (valido) {
            int somma = 0;
            for (char c : corpo.left(corpo.size() - 2))
                somma += static_cast<unsigned char>(c);
            valido = somma % 100 == corpo.right(2).toInt();
        }
        if (!valido) {
            comandi << QStringLiteral("NAK ") + QString::fromLatin1(corpo);
            return {0, QByteArray(1, kNak)};
        }
        const QString cmd = QString::fromLatin1(corpo.mid(3, 4));
        const QByteArray d = corpo.mid(7, corpo.size() - 9);
        // These cues are settled before the command is recorded as taken or run, so totals and
        // print-out stay as they were.
        if (const Cue* q = cerca(cmd, {Guasto::Silenzio, Guasto::NakAlFrame})) {
            comandi << (q->guasto == Guasto::Silenzio ? QStringLiteral("SILENZIO ") : QStringLiteral("NAK ")) + cmd;
            if (q->guasto == Guasto::Silenzio) return {};
            return {0, QByteArray(1, kNak)};
        }
        comandi << cmd + QLatin1Char(' ') + QString::fromLatin1(d);
        QByteArray errore;
        // The cue needs a codice: with an empty one errore stays empty and the command runs as
        // usual.
        if (const Cue* q = cerca(cmd, {Guasto::ErroreStampante})) errore = q->codice.toLatin1();
        QByteArray dati;
        if (errore.isEmpty()) dati = esegui(cmd, d, errore);
        QByteArray r = incornicia("000" + (errore.isEmpty() ? dati : "ERR" + errore));
        // Looked up only once the command has run: the ACK still goes out in front, and the host
        // misses just the STX of the reply.
        if (cerca(cmd, {Guasto::RispostaSenzaStx})) r.remove(0, 1);
        return {0, kAck + r};
    }

    // Returns the reply's data, or sets errore, which frame then sends after "ERR" in place of the
    // data.
    QByteArray esegui(const QString& c, const QByteArray& d, QByteArray& errore) {
        auto valore = [&] { errore = "12"; return QByteArray(); };
        if (c == QLatin1String("3213")) return "DP0042";
        if (c == QLatin1String("1004") || c == QLatin1String("1005") || c == QLatin1String("1010") ||
            c == QLatin1String("1011")) {
            // description (16), quantity x 1000 (7, a sign in front for returns), price (9), department (2)
            const bool reso = c == QLatin1String("1010") || c == QLatin1String("1011");
            QByteArray resto = d.mid(16);
            if (reso) {
                if (!resto.startsWith('-')) return valore();
                resto.remove(0, 1);
            }
            if (d.size() < 16 || !cifre(resto.left(7), 7) || !cifre(resto.mid(7, 9), 9) || !cifre(resto.mid(16), 2))
                return valore();
            m_aperto = true;
            // Thousandths of a piece times price: quantity 0001500 at 000000200 gives 300000 /
            // 1000 = 300. The division drops any remainder.
            const qint64 importo = resto.left(7).toLongLong() * resto.mid(7, 9).toLongLong() / 1000;
            m_totale += reso ? -importo : importo;
            stampato << QString::fromLatin1(d.left(16)).trimmed() + QLatin1Char(' ') + QString::number(reso ? -importo : importo);
            return {};
        }
        if (c == QLatin1String("1021") || c == QLatin1String("1024")) {
            if (!cifre(d, 9)) return valore();
            m_totale -= d.toLongLong();
            return {};
        }
        if (c == QLatin1String("1022") || c == QLatin1String("1023") || c == QLatin1String("1025") ||
            c == QLatin1String("1026")) {
            if ((!cifre(d, 4) && !cifre(d, 5)) || d.toInt() > 10000) return valore();
            return {};
        }
        if (c == QLatin1String("1051")) return QByteArray::number(m_totale - m_pagato).rightJustified(9, '0');
        if (c == QLatin1String("1036") || c == QLatin1String("1044") || c == QLatin1String("1046")) {
            if (!m_aperto) { errore = "10"; return {}; }
            if (!cifre(d, 9)) return valore();
            qint64 v = d.toLongLong();
            // A zero amount pays what is left: with 1250 due and 1000 paid, v becomes 250 and the
            // receipt closes. Paying too much closes it as well.
            if (v == 0) v = m_totale - m_pagato;
            m_pagato += v;
            if (m_pagato >= m_totale) chiudi();
            return {};
        }
        // These payments carry no amount that is read: they settle the whole receipt at once.
        if (c == QLatin1String("1028") || c == QLatin1String("1045") || c == QLatin1String("1068")) {
            if (!m_aperto) { errore = "10"; return {}; }
            m_pagato = m_totale;
            chiudi();
            return {};
        }
        if (c == QLatin1String("1067")) return cifre(d.left(2), 2) && d.size() == 26 ? QByteArray() : valore();
        if (c == QLatin1String("1058")) return d.size() == 11 ? QByteArray() : valore();
        if (c == QLatin1String("1059")) return d.size() == 16 ? QByteArray() : valore();
        if (c == QLatin1String("4006")) return cifre(d, 6) ? QByteArray() : valore();
        if (c == QLatin1String("4002")) return d.size() == 39 ? QByteArray() : valore();
        if (c == QLatin1String("1050") || c == QLatin1String("2002") || c == QLatin1String("3001") ||
            c == QLatin1String("3008") || c == QLatin1String("3009") || c == QLatin1String("3011"))
            return {};
        errore = "99";
        return {};
    }

    // The total is printed before it is cleared, and the next receipt starts from zero.
    void chiudi() {
        stampato << QStringLiteral("TOTALE %1").arg(m_totale);
        m_aperto = false;
        m_totale = m_pagato = 0;
    }
};

DataProcessPrinterSim::DataProcessPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback holds its own share of the model instead of `this`, so the model lives as long
    // as the callback does.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

DataProcessPrinterSim::~DataProcessPrinterSim() = default;

bool DataProcessPrinterSim::pronto() const { return m_linea->pronto(); }

// Declares a guard that lasts to the end of the function; a returned list is copied before the
// mutex is released.
#define BN_SIM_LOCK QMutexLocker lock(&m_modello->mutex)
void DataProcessPrinterSim::guasta(const Cue& cue) { BN_SIM_LOCK; m_modello->cues << cue; }
QStringList DataProcessPrinterSim::comandi() const { BN_SIM_LOCK; return m_modello->comandi; }
QStringList DataProcessPrinterSim::stampato() const { BN_SIM_LOCK; return m_modello->stampato; }
QByteArray DataProcessPrinterSim::handshake() const { BN_SIM_LOCK; return m_modello->handshake; }
void DataProcessPrinterSim::annullaDaTastiera() { BN_SIM_LOCK; m_modello->annullaDaTastiera(); }
// Clears records and cues only. An open receipt, its total and a half-received frame carry on.
void DataProcessPrinterSim::azzera() {
    BN_SIM_LOCK;
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->handshake.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
