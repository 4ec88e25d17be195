/*
 * Plays a fiscal printer on a serial line: it cuts the incoming bytes into frames, checks them,
 * carries out the commands on a small model of the open document and returns the reply bytes.
 * PrinterLine hands the bytes to ricevi(), which passes each complete frame to frame(); that
 * applies the cues and calls esegui() for the command itself. Rows gather in m_corrente and reach
 * stampato when the document is closed or cancelled. A single mutex in the model covers both this
 * path and the calls a test makes.
 */
#include "tests/support/printers/EpsonPrinterSim.h"

#include <QMutexLocker>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;

// True for exactly n ASCII digits, so callers can convert the field without checking for a failed
// conversion.
bool cifre(const QByteArray& s, int n) {
    if (s.size() != n) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Pads to at least n digits and drops the sign: 600 with n = 9 gives "000000600". A longer number
// is not cut.
QByteArray zeri(qint64 v, int n) {
    QByteArray s = QByteArray::number(v < 0 ? -v : v);
    if (s.size() < n) s.prepend(QByteArray(n - s.size(), '0'));
    return s;
}

QString euro(qint64 c) {
    return QString::number(static_cast<double>(c) / 100.0, 'f', 2);
}

} // namespace

// The printer's state and behaviour. Its mutex is taken by ricevi() and by the outer class, not by
// the other methods, which expect it to be held already.
class EpsonPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    bool fineCarta = false;
    QStringList comandi, stampato;
    QList<QByteArray> frames;
    QByteArray handshake;
    int ricevute = 0;

    // Takes bytes in pieces of whatever size and returns one entry per complete frame. Bytes of an
    // unfinished frame stay in m_in for the next call.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        while (!m_in.isEmpty()) {
            const char c = m_in.at(0);
            // An ACK or NAK between frames is the driver's answer to a reply, so it is recorded
            // and gets no response.
            if (c == kAck || c == kNak) {
                handshake += c;
                m_in.remove(0, 1);
                continue;
            }
            // Anything else outside a frame is dropped until an STX turns up.
            if (c != kStx) {
                m_in.remove(0, 1);
                continue;
            }
            const int fine = m_in.indexOf(kEtx);
            // No ETX yet: the STX stays at the front, so the next call resumes with the same
            // frame.
            if (fine < 0) break;
            const QByteArray f = m_in.left(fine + 1);
            m_in.remove(0, fine + 1);
            // Recorded with its STX and ETX, before the check, so refused frames are listed too.
            frames << f;
            out << frame(f.mid(1, f.size() - 2));
        }
        return out;
    }

    // Prints the rows gathered so far and then the cancellation. The receipt count does not move,
    // and without an open document nothing happens.
    void annullaDaTastiera() {
        if (m_doc == Doc::Nessuno) return;
        stampato << m_corrente << QStringLiteral("ANNULLATO");
        m_corrente.clear();
        m_doc = Doc::Nessuno;
    }

private:
    enum class Doc { Nessuno, Fiscale, NonFiscale };
    QByteArray m_in;
    Doc m_doc = Doc::Nessuno;
    qint64 m_totale = 0, m_pagato = 0;
    QStringList m_corrente;

    // Finds the first live cue of one of the given kinds for this command and counts one use of
    // it. The pointer leads into `cues`, so it holds only while the lock is kept and the list is
    // unchanged.
    const Cue* cerca(const QString& cmd, std::initializer_list<Guasto> tipi) {
        for (Cue& c : cues) {
            // A spent cue stays in the list with `volte` 0 and is passed over; a negative `volte`
            // is not counted down.
            if (c.volte == 0 || (!c.comando.isEmpty() && c.comando != cmd)) continue;
            if (std::find(tipi.begin(), tipi.end(), c.guasto) == tipi.end()) continue;
            // With `dopo` 2, two matching commands go by and the third is hit. The search goes on,
            // so a later cue can still answer this command.
            if (c.dopo > 0) {
                --c.dopo;
                continue;
            }
            if (c.volte > 0) --c.volte;
            return &c;
        }
        return nullptr;
    }

    // Order matters here: silence and NAK cues act before the command runs, a printer error
    // replaces it, and the lone ACK and the altered replies come after it has taken effect.
    UscitaStampante frame(const QByteArray& corpo) {
        // counter, "E", command (four characters, or "049"), data, two check digits
        bool valido = corpo.size() >= 8 && cifre(corpo.left(2), 2) && corpo.at(2) == 'E' && cifre(corpo.right(2), 2);
        if (valido) {
            // The check is the byte sum of all but the last two characters, modulo 100. "01E1087"
            // adds up to 374, so the valid body is "01E108774".
            int somma = 0;
            for (char c : corpo.left(corpo.size() - 2))
                somma += static_cast<unsigned char>(c);
            valido = somma % 100 == corpo.right(2).toInt();
        }
        if (!valido) {
            comandi << QStringLiteral("NAK ") + QString::fromLatin1(corpo);
            return {0, QByteArray(1, kNak)};
        }
        const QByteArray contatore = corpo.left(2);
        const int lung = corpo.mid(3, 3) == "049" ? 3 : 4;
        const QByteArray cmd = corpo.mid(3, lung);
        // What is left after counter (2), "E" (1), command and check digits (2), hence 5 + lung
        // characters fewer than the body.
        const QByteArray dati = corpo.mid(3 + lung, corpo.size() - 5 - lung);
        const QString c = QString::fromLatin1(cmd);
        if (const Cue* q = cerca(c, {Guasto::Silenzio, Guasto::NakAlFrame})) {
            comandi << (q->guasto == Guasto::Silenzio ? QStringLiteral("SILENZIO ") : QStringLiteral("NAK ")) + c;
            if (q->guasto == Guasto::Silenzio) return {};
            return {0, QByteArray(1, kNak)};
        }
        comandi << c + QLatin1Char(' ') + QString::fromLatin1(dati);
        QByteArray errore;
        if (const Cue* q = cerca(c, {Guasto::ErroreStampante})) errore = q->codice.toLatin1();
        QByteArray risposta;
        // esegui() reports a refusal through `errore`; when that is set, the returned data is not
        // used.
        if (errore.isEmpty()) risposta = esegui(c, dati, errore);
        // The driver's counter is sent back. An error carries its code twice: a refusal with 11
        // reads "ERR1111" after the "E".
        QByteArray corpoRisposta = contatore + "E" + (errore.isEmpty() ? cmd + risposta : "ERR" + errore + errore);
        int somma = 0;
        for (char ch : corpoRisposta)
            somma += static_cast<unsigned char>(ch);
        QByteArray r = kStx + corpoRisposta + zeri(somma % 100, 2) + kEtx;
        // The command has already been carried out, so a driver that sends it again after the lost
        // reply would, for instance, sell an item twice.
        if (cerca(c, {Guasto::SoloAck})) return {0, QByteArray(1, kAck)};
        int ritardo = 0;
        if (const Cue* q = cerca(c, {Guasto::RispostaSenzaStx, Guasto::RispostaLenta})) {
            // The ACK is added later, so here the first byte of `r` is still the STX.
            if (q->guasto == Guasto::RispostaSenzaStx) r.remove(0, 1);
            else ritardo = q->ritardoMs;
        }
        return {ritardo, kAck + r};
    }

    // Out of paper sets error 01. Callers ask before touching totals or rows, so a refused command
    // leaves the document as it was.
    bool stampa(QByteArray& errore) {
        if (fineCarta) errore = "01";
        return !fineCarta;
    }

    // Carries out one command on the model. An empty result with `errore` untouched means success
    // without data; `valore` refuses malformed data with 13 and `sequenza` a command out of order
    // with 11.
    QByteArray esegui(const QString& c, const QByteArray& d, QByteArray& errore) {
        auto valore = [&] { errore = "13"; return QByteArray(); };
        auto sequenza = [&] { errore = "11"; return QByteArray(); };
        if (c == QLatin1String("1074")) return QByteArray(18, '0') + "2";
        if (c == QLatin1String("3217")) return "00" "987654";
        if (c == QLatin1String("1062") || c == QLatin1String("1058")) return {};
        if (c == QLatin1String("1085")) {
            if (d != "01") return valore();
            if (m_doc != Doc::Nessuno) return sequenza();
            m_doc = Doc::Fiscale;
            // Totals restart here, not at closing, so nothing left from an earlier document
            // carries over.
            m_totale = m_pagato = 0;
            m_corrente.clear();
            return {};
        }
        if (c == QLatin1String("1080") || c == QLatin1String("1081")) {
            // "01", text, quantity x 1000 (7), price in cents (9), department (2), "1"
            if (m_doc != Doc::Fiscale) return sequenza();
            // 21 is the length with an empty text: "01" plus the 19 characters of the fixed tail.
            if (d.size() < 21 || !d.startsWith("01") || !d.endsWith("1")) return valore();
            const QByteArray coda = d.right(19);
            if (!cifre(coda.left(7), 7) || !cifre(coda.mid(7, 9), 9) || !cifre(coda.mid(16, 2), 2)) return valore();
            if (!stampa(errore)) return {};
            // Quantity is in thousandths, so 0001500 at 000000250 is 1500 * 250 / 1000 = 375
            // cents. Integer division drops any fraction of a cent.
            const qint64 importo = coda.left(7).toLongLong() * coda.mid(7, 9).toLongLong() / 1000;
            m_totale += c == QLatin1String("1080") ? importo : -importo;
            m_corrente << QString::fromLatin1(d.mid(2, d.size() - 21)).trimmed() + (c == QLatin1String("1081") ? QStringLiteral(" -") : QStringLiteral(" ")) + euro(importo);
            return {};
        }
        if (c == QLatin1String("1083")) {
            if (m_doc != Doc::Fiscale) return sequenza();
            // The data is read from its end because the text varies in length: four characters of
            // type, nine digits of amount before them, then text back to the leading "01".
            const QByteArray tipo = d.right(4);
            const QByteArray importo = d.mid(d.size() - 13, 9);
            if (!d.startsWith("01") || !cifre(importo, 9) || !QList<QByteArray>{"0011", "1011", "5011", "6011"}.contains(tipo))
                return valore();
            const qint64 v = importo.toLongLong();
            // Types 0011 and 1011 lower the total; the other two accepted, 5011 and 6011, raise
            // it.
            const bool sconto = tipo == "0011" || tipo == "1011";
            m_totale += sconto ? -v : v;
            m_corrente << QString::fromLatin1(d.mid(2, d.size() - 15)).trimmed() + (sconto ? QStringLiteral(" -") : QStringLiteral(" ")) + euro(v);
            return {};
        }
        if (c == QLatin1String("1086") || c == QLatin1String("1051")) {
            if (m_doc != Doc::Fiscale) return sequenza();
            m_corrente << QStringLiteral("SUBTOTALE ") + euro(m_totale);
            // The row shows the full total but the reply carries what is still due: 1000 cents
            // with 400 paid answers "000000600".
            return zeri(m_totale - m_pagato, 9);
        }
        if (c == QLatin1String("1026") || c == QLatin1String("1025")) {
            if (m_doc != Doc::Fiscale) return sequenza();
            if (!d.startsWith("01") || !cifre(d.mid(2), 4)) return valore();
            // The rate is in hundredths of a percent and adding 5000 rounds halves up: 10% (1000)
            // of 999 cents is (999000 + 5000) / 10000 = 100.
            const qint64 v = (m_totale * d.mid(2).toLongLong() + 5000) / 10000;
            m_totale += c == QLatin1String("1026") ? -v : v;
            m_corrente << QStringLiteral("%1 %2%3").arg(c == QLatin1String("1026") ? QStringLiteral("SCONTO") : QStringLiteral("MAGGIORAZIONE"), c == QLatin1String("1026") ? QStringLiteral("-") : QString(), euro(v));
            return {};
        }
        if (c == QLatin1String("1024") || c == QLatin1String("1073")) {
            if (!d.startsWith("01") || !cifre(d.mid(2), 9)) return valore();
            const qint64 v = d.mid(2).toLongLong();
            // Changes the total without adding a row to the receipt.
            m_totale += c == QLatin1String("1024") ? -v : v;
            return {};
        }
        if (c == QLatin1String("1036") || c == QLatin1String("1044") || c == QLatin1String("1045")) {
            if (m_doc != Doc::Fiscale) return sequenza();
            const QByteArray importo = d.right(9);
            if (!cifre(importo, 9) || !d.startsWith("01")) return valore();
            qint64 v = importo.toLongLong();
            // With 1000 due and 400 paid, a zero amount pays 600; once everything is paid it adds
            // 0.
            if (v == 0) v = std::max<qint64>(0, m_totale - m_pagato); // nothing named: the rest
            m_pagato += v;
            m_corrente << QStringLiteral("PAGAMENTO %1 %2").arg(c, euro(v));
            return {};
        }
        if (c == QLatin1String("1087")) {
            // The receipt closes only when payments cover the total. Paying more is accepted, and
            // a total of zero needs no payment.
            if (m_doc != Doc::Fiscale || m_pagato < m_totale) return sequenza();
            ++ricevute;
            m_corrente << QStringLiteral("TOTALE %1").arg(euro(m_totale));
            stampato << m_corrente;
            m_corrente.clear();
            m_doc = Doc::Nessuno;
            return {};
        }
        if (c == QLatin1String("1066") || c == QLatin1String("1060") || c == QLatin1String("1061")) {
            if (!d.startsWith("01")) return valore();
            if (!stampa(errore)) return {};
            // Accepted in any document state, but opening a document clears m_corrente, so rows
            // sent before that are lost.
            m_corrente << QString::fromLatin1(d.mid(2));
            return {};
        }
        if (c == QLatin1String("1050")) return {};
        if (c == QLatin1String("1063")) {
            if (m_doc != Doc::Nessuno) return sequenza();
            m_doc = Doc::NonFiscale;
            m_corrente.clear();
            return {};
        }
        // Has no effect beyond the check that a non-fiscal document is open.
        if (c == QLatin1String("049")) return m_doc == Doc::NonFiscale ? QByteArray() : sequenza();
        if (c == QLatin1String("1064")) {
            if (m_doc != Doc::NonFiscale) return sequenza();
            // The "011" prefix and the limit of 43 leave at most 40 characters of text.
            if (!d.startsWith("011") || d.size() > 43) return valore();
            if (!stampa(errore)) return {};
            m_corrente << QString::fromLatin1(d.mid(3));
            return {};
        }
        if (c == QLatin1String("1065")) {
            if (m_doc != Doc::NonFiscale) return sequenza();
            // The rows are printed with a closing mark, and `ricevute` stays as it is because it
            // counts fiscal receipts only.
            stampato << m_corrente << QStringLiteral("FINE DOCUMENTO");
            m_corrente.clear();
            m_doc = Doc::Nessuno;
            return {};
        }
        if (c == QLatin1String("3002")) {
            if (m_doc != Doc::Nessuno) return sequenza();
            stampato << QStringLiteral("CHIUSURA FISCALE");
            return {};
        }
        if (c == QLatin1String("2003")) {
            // Any data other than "0100" gives the department report.
            stampato << (d == "0100" ? QStringLiteral("RAPPORTO IVA") : QStringLiteral("RAPPORTO REPARTI"));
            return {};
        }
        if (c == QLatin1String("3103") || c == QLatin1String("3099") || c == QLatin1String("3098")) {
            stampato << QStringLiteral("GIORNALE ") + c;
            return {};
        }
        if (c == QLatin1String("1071")) {
            // Goes straight to stampato, so inside an open document it comes before that
            // document's rows, which are added at closing.
            stampato << QStringLiteral("BARCODE ") + QString::fromLatin1(d);
            return {};
        }
        // A command not handled above is refused with 99.
        errore = "99";
        return {};
    }
};

EpsonPrinterSim::EpsonPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The handler holds its own shared_ptr, so the model lives as long as the line may call it.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

EpsonPrinterSim::~EpsonPrinterSim() = default;

bool EpsonPrinterSim::pronto() const { return m_linea->pronto(); }

// Declares a local lock that lasts until the function returns, so a returned copy is complete
// before the mutex is released.
#define BN_SIM_LOCK QMutexLocker lock(&m_modello->mutex)
void EpsonPrinterSim::guasta(const Cue& cue) { BN_SIM_LOCK; m_modello->cues << cue; }
void EpsonPrinterSim::setFineCarta(bool on) { BN_SIM_LOCK; m_modello->fineCarta = on; }
QStringList EpsonPrinterSim::comandi() const { BN_SIM_LOCK; return m_modello->comandi; }
QList<QByteArray> EpsonPrinterSim::frame() const { BN_SIM_LOCK; return m_modello->frames; }
QStringList EpsonPrinterSim::stampato() const { BN_SIM_LOCK; return m_modello->stampato; }
QByteArray EpsonPrinterSim::handshake() const { BN_SIM_LOCK; return m_modello->handshake; }
int EpsonPrinterSim::ricevute() const { BN_SIM_LOCK; return m_modello->ricevute; }
void EpsonPrinterSim::annullaDaTastiera() { BN_SIM_LOCK; m_modello->annullaDaTastiera(); }
// Clears the record and the cues only: the receipt count, the paper state and an open document
// remain.
void EpsonPrinterSim::azzera() {
    BN_SIM_LOCK;
    m_modello->comandi.clear();
    m_modello->frames.clear();
    m_modello->stampato.clear();
    m_modello->handshake.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
