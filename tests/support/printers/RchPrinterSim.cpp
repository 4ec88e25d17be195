/*
 * Plays a cash register that takes text commands in numbered frames. Modello::ricevi cuts the
 * bytes into frames, frameArrivato checks each one and applies the cues, and esegui matches the
 * command against patterns and updates the key position, the open receipt and the paper. Some
 * answers are held in m_dopoAck until the driver acknowledges the frame before them. A flag
 * selects a second dialect, with a space after each command, bare readings and receipts that close
 * by themselves when paid. The line's thread and the test share the model under its mutex, which
 * the inner methods assume is held.
 */
#include "tests/support/printers/RchPrinterSim.h"

#include <utility>

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;

// XOR of all the bytes as two upper-case hex digits: 0x02 and 0x30 give "32".
QByteArray xorHex(const QByteArray& s) {
    unsigned x = 0;
    for (char c : s)
        x ^= static_cast<unsigned char>(c);
    return QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
}

// The length counts the data alone, in three digits: "O00000000" has nine bytes, so the frame
// starts with "01009N". The check covers everything before it, from STX to the sequence character.
QByteArray frameRisposta(const QByteArray& dati, char sequenza) {
    QByteArray f;
    f += kStx;
    f += "01" + QByteArray::number(dati.size()).rightJustified(3, '0') + 'N' + dati + sequenza;
    f += xorHex(f) + kEtx;
    return f;
}

// The pattern has to cover the whole text, so a command with something left over at the end does
// not match.
QRegularExpressionMatch confronta(const QString& testo, const char* schema) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(schema))).match(testo);
}

QString euro(qint64 centesimi) {
    return QString::number(static_cast<double>(centesimi) / 100.0, 'f', 2);
}

const QByteArray kFatto = "O00000000";

} // namespace

// Register state, receipt and protocol in one; the outer class reads the public fields under
// `mutex`.
class RchPrinterSim::Modello {
public:
    explicit Modello(bool onda) : m_onda(onda) {}
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    QList<int> sequenze;
    // `frame` counts the refused frames as well, `ricevute` the receipts closed. `chiusura` and
    // `ultimoScontrino` are the last numbers used.
    int frame = 0, ricevute = 0, chiusura = 122, ultimoScontrino = 44;

    // Unfinished frames wait in m_in for the next read. The ACK is looked for only in front of an
    // STX, and before the frame behind it is handled, since that frame may put a new answer in
    // m_dopoAck. The exchange empties it, so a repeated ACK sends nothing twice.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (;;) {
            const qsizetype stx = m_in.indexOf(kStx);
            // The driver's ACK of a frame lets out the frame that follows it.
            if ((stx < 0 ? m_in : m_in.left(stx)).contains(kAck) && !m_dopoAck.isEmpty())
                out << UscitaStampante{0, std::exchange(m_dopoAck, {})};
            if (stx < 0) {
                m_in.clear(); // ACKs of the driver, once or twice
                break;
            }
            m_in.remove(0, stx);
            const qsizetype etx = m_in.indexOf(kEtx);
            if (etx < 0) break;
            const QByteArray f = m_in.left(etx + 1);
            m_in.remove(0, etx + 1);
            out << frameArrivato(f);
        }
        return out;
    }

private:
    // Finds the first cue of one of the given kinds whose text begins the command; an empty text
    // fits any command. A used-up cue stays in the list with count 0 and is skipped, and a
    // negative count never runs out. The result points to m_cue, so it holds only until the next
    // successful call.
    const Cue* prendi(const QString& comando, std::initializer_list<Guasto> tipi) {
        for (Cue& c : cues) {
            if (c.volte == 0) continue;
            if (std::find(tipi.begin(), tipi.end(), c.guasto) == tipi.end()) continue;
            if (!c.comando.isEmpty() && !comando.startsWith(c.comando)) continue;
            if (c.volte > 0) --c.volte;
            m_cue = c;
            return &m_cue;
        }
        return nullptr;
    }

    // Cues are asked for in a fixed order along the way, not in the order they were added. A kind
    // that is not reached, because an earlier one already returned, keeps its count.
    QList<UscitaStampante> frameArrivato(const QByteArray& f) {
        ++frame;
        // STX "01" length "N" data sequence check(2) ETX
        const qsizetype n = f.indexOf('N');
        bool ok = false;
        // STX and "01" fill the first three places, so an 'N' before the fifth leaves no room for
        // a length.
        const int lunghezza = n > 3 ? f.mid(3, n - 3).toInt(&ok) : -1;
        // After the 'N' come the data, one sequence character, two of check and the ETX. For "=K"
        // the length is 002 and the 'N' stands at index 6: 6 + 1 + 2 + 4 = 13 bytes.
        if (!ok || f.mid(1, 2) != "01" || f.size() != n + 1 + lunghezza + 4) {
            rifiutati << QStringLiteral("frame ") + QString::fromLatin1(f.toHex());
            return {{0, QByteArray(1, kNak)}};
        }
        const QByteArray corpo = f.left(f.size() - 3);
        if (f.mid(f.size() - 3, 2) != xorHex(corpo)) {
            rifiutati << QStringLiteral("controllo ") + QString::fromLatin1(f.toHex());
            return {{0, QByteArray(1, kNak)}};
        }
        // Sent back in the answer, so the driver can tell which frame is being answered.
        const char sequenza = f.at(f.size() - 4);
        sequenze << (sequenza - '0');
        QString comando = QString::fromLatin1(f.mid(n + 1, lunghezza));
        // In this dialect the space is part of the data and is counted in the length; it is
        // removed here so that esegui sees the same commands in both.
        if (m_onda) {
            if (!comando.endsWith(QLatin1Char(' '))) {
                rifiutati << QStringLiteral("senza spazio ") + QString::fromLatin1(f.toHex());
                return {{0, QByteArray(1, kNak)}};
            }
            comando.chop(1);
        }
        // Neither NAK nor silence carries the command out. Only the silent one leaves a trace in
        // `comandi`, marked so that it does not look like a command done.
        if (prendi(comando, {Guasto::Nak})) return {{0, QByteArray(1, kNak)}};
        if (prendi(comando, {Guasto::Silenzio})) {
            comandi << QStringLiteral("(muto) ") + comando;
            return {};
        }
        QByteArray dati;
        // The error replaces the execution, so the register's state does not change.
        if (const Cue* cue = prendi(comando, {Guasto::Rifiuto}))
            dati = QByteArray("E") + cue->motivo;
        else
            dati = esegui(comando);
        const QByteArray r = frameRisposta(dati, sequenza);
        const QByteArray ack(1, kAck);
        // The frame that follows another goes once the driver has taken the
        // first (its ACK), as from a printer that sends one frame at a time.
        if (prendi(comando, {Guasto::Seguito})) {
            // The real answer is the second frame; the first one only says "O00000001".
            m_dopoAck = r;
            return {{0, ack + frameRisposta("O00000001", sequenza)}};
        }
        if (prendi(comando, {Guasto::SenzaAck})) return {{0, r}};
        // out of paper: once paper is in, the command is carried out
        if (dati == "EP") {
            // The command is carried out right here, and only its answer waits for the driver's
            // ACK. A test therefore sees the receipt change before the second frame is sent.
            m_dopoAck = frameRisposta(esegui(comando), sequenza);
            return {{0, ack + r}};
        }
        // The second half is never sent, though the command has been carried out.
        if (prendi(comando, {Guasto::Parziale})) return {{0, ack + r.left(r.size() / 2)}};
        // PrinterLine sends the leading ACK at once; only the frame waits for ritardoMs.
        if (const Cue* cue = prendi(comando, {Guasto::Lenta})) return {{cue->ritardoMs, ack + r}};
        return {{0, ack + r}};
    }

    // An error inside a normal answer, with ACK and check, for a frame that was sound but whose
    // command is not accepted. The letter after the "E" tells the kind.
    QByteArray rifiuta(const QString& comando, const QString& motivo, char codice = 'S') {
        rifiutati << motivo + QStringLiteral(": ") + comando;
        return QByteArray("E") + codice;
    }

    // The totals are left as they are; apri clears them for the next receipt.
    void chiudi() {
        m_aperto = m_reso = false;
        ++ricevute;
        ++ultimoScontrino;
        stampato << QStringLiteral("TOTALE ") + euro(m_totale);
    }

    // Called by whatever can begin a receipt, and does nothing when one is open. m_reso must be
    // set before the call, as it decides the heading.
    void apri() {
        if (m_aperto) return;
        m_aperto = true;
        m_totale = m_pagato = 0;
        stampato << (m_reso ? QStringLiteral("RESO") : QStringLiteral("SCONTRINO"));
    }

    // Returns the data of the answer. The checks on the raw text come first, then the readings,
    // then the commands that work in any key position, and last those that need position 1.
    QByteArray esegui(const QString& comando) {
        if (comando.isEmpty()) return rifiuta(comando, QStringLiteral("vuoto"), 'N');
        for (const QChar c : comando)
            if (c.unicode() < 0x20) return rifiuta(comando, QStringLiteral("carattere di controllo"));
        // a text field holds no delimiter of its own
        if (const qsizetype a = comando.indexOf(QLatin1String("/(")); a >= 0) {
            // The text runs from the first "/(" to the last ")", so a parenthesis inside it is
            // caught: "/(A(B))" gives "A(B)" and is refused. With no ")" at all b is -1 and the
            // command is refused too.
            const qsizetype b = comando.lastIndexOf(QLatin1Char(')'));
            const QString testo = b > a ? comando.mid(a + 2, b - a - 2) : QString();
            if (b < a || testo.contains(QLatin1Char('(')) || testo.contains(QLatin1Char(')')))
                return rifiuta(comando, QStringLiteral("testo"));
        }
        // Commands refused above are not logged. Those refused below stay in the log, except the
        // unknown ones, which are taken out again at the end.
        comandi << comando;
        const QChar prefisso = comando.at(0);
        const QString c = comando.mid(1);
        if (prefisso == QLatin1Char('<') && m_onda) {
            // This dialect reports the closure now open, without a prefix; the other reports the
            // last one made. With `chiusura` at 122 the answers are "0123" and "700122".
            if (c == QLatin1String("</?7")) return QByteArray::number(chiusura + 1).rightJustified(4, '0');
            if (c == QLatin1String("</?m")) return "12MAB345678";
            if (c == QLatin1String("</?s")) return QByteArray::number(ultimoScontrino).rightJustified(4, '0');
        }
        // Also reached by the other dialect for a reading it did not answer above.
        if (prefisso == QLatin1Char('<')) {
            if (c == QLatin1String("</?7")) return "7" + QByteArray::number(chiusura).rightJustified(5, '0');
            if (c == QLatin1String("</?m")) return "m?ABx12345678"; // serial 12MAB345678
            if (c == QLatin1String("</?i/*3")) return "i/1";
            if (c == QLatin1String("</?s")) return "s" + QByteArray::number(ultimoScontrino).rightJustified(4, '0');
            return rifiuta(comando, QStringLiteral("lettura"));
        }
        // Accepted without any effect.
        if (prefisso == QLatin1Char('>')) return kFatto;
        if (prefisso != QLatin1Char('=')) return rifiuta(comando, QStringLiteral("prefisso"), 'N');

        if (auto m = confronta(c, "C([0-5])"); m.hasMatch()) {
            // The key position persists between commands and decides what is allowed: 1 for sales,
            // 2 for the X reading, 3 for closures and the journal.
            m_chiave = m.captured(1).toInt();
            return kFatto;
        }
        if (c == QLatin1String("C86") || c == QLatin1String("K")) return kFatto;
        // The same command is a reading or a closure depending on the key; only the closure raises
        // the counter.
        if (c == QLatin1String("C10")) {
            if (m_chiave == 2) {
                stampato << QStringLiteral("LETTURA X");
            } else if (m_chiave == 3) {
                ++chiusura;
                stampato << QStringLiteral("CHIUSURA ") + QString::number(chiusura);
            } else {
                return rifiuta(comando, QStringLiteral("chiave"), 'G');
            }
            return kFatto;
        }
        // Two commands in one pattern: the range with its two dates, or the reprint, recognised by
        // the empty first capture.
        if (auto m = confronta(c, R"(C451/\$1/&(\d{6})/\[(\d{6})|C453/\$1)"); m.hasMatch()) {
            if (m_chiave != 3) return rifiuta(comando, QStringLiteral("chiave"), 'G');
            stampato << (m.captured(1).isEmpty() ? QStringLiteral("RISTAMPA")
                                                 : QStringLiteral("DGFE ") + m.captured(1) + QLatin1Char('-') +
                                                       m.captured(2));
            return kFatto;
        }
        if (c == QLatin1String("o")) {
            // One command both opens and ends the non-fiscal part, so the state has to be
            // remembered.
            m_nonFiscale = !m_nonFiscale;
            stampato << (m_nonFiscale ? QStringLiteral("NON FISCALE") : QStringLiteral("FINE NON FISCALE"));
            return kFatto;
        }
        if (m_chiave != 1) return rifiuta(comando, QStringLiteral("chiave"), 'G');
        // Department, price in cents, then optionally the quantity, a one-digit modifier and a
        // text. The first line opens the receipt.
        if (auto m = confronta(c, R"(R(\d+)/\$(-?\d+)(?:/\*(-?[0-9]*\.?[0-9]+))?(?:/?&(\d))?(?:/\((.*)\))?)");
            m.hasMatch()) {
            apri();
            const double q = m.captured(3).isEmpty() ? 1.0 : m.captured(3).toDouble();
            qint64 importo = qRound64(m.captured(2).toLongLong() * q);
            QString testo = m.captured(5).isEmpty() ? QStringLiteral("REPARTO ") + m.captured(1) : m.captured(5);
            if (m.captured(4) == QLatin1String("1")) testo = QStringLiteral("OMAGGIO ") + testo;
            // A return is forced to be negative whatever signs came in, so a negative quantity
            // after "r" does not turn positive again. The mark from "r" serves one line only.
            if (m_resoRiga || q < 0) {
                importo = -std::abs(importo);
                m_resoRiga = false;
            }
            // A modifier other than 1 reverses the sign, after the return has been applied.
            // Modifier 1 is a gift: the line is printed at 0.00 and adds nothing.
            if (!m.captured(4).isEmpty() && m.captured(4) != QLatin1String("1")) importo = -importo;
            if (m.captured(4) == QLatin1String("1")) importo = 0;
            m_totale += importo;
            m_ultimo = importo;
            stampato << testo + QLatin1Char(' ') + euro(importo);
            return kFatto;
        }
        if (c == QLatin1String("r")) {
            // Nothing is printed yet; the mark waits for the next department line.
            m_resoRiga = true;
            return kFatto;
        }
        if (auto m = confronta(c, R"((%|%\+|V|V\+)/\*([0-9.]+))"); m.hasMatch()) {
            if (!m_aperto) return rifiuta(comando, QStringLiteral("nessuno scontrino"), 'G');
            const QString tipo = m.captured(1);
            const bool maggiorazione = tipo.endsWith(QLatin1Char('+'));
            // V carries cents. The percentage is taken on m_ultimo, the last line or the subtotal:
            // 10 on 750 is 75, subtracted unless the command has a "+". m_ultimo stays the same,
            // so a second percentage has the same base.
            qint64 v = tipo.startsWith(QLatin1Char('V'))
                           ? m.captured(2).toLongLong()
                           : qRound64(static_cast<double>(m_ultimo) * m.captured(2).toDouble() / 100.0);
            if (!maggiorazione) v = -v;
            m_totale += v;
            stampato << (maggiorazione ? QStringLiteral("MAGGIORAZIONE ") : QStringLiteral("SCONTO ")) + euro(v);
            return kFatto;
        }
        if (c == QLatin1String("S")) {
            if (!m_aperto) return rifiuta(comando, QStringLiteral("nessuno scontrino"), 'G');
            // Makes the total the base of the percentages that follow, until the next line.
            m_ultimo = m_totale;
            stampato << QStringLiteral("SUBTOTALE ") + euro(m_totale);
            return kFatto;
        }
        if (auto m = confronta(c, R"(T(\d+)(?:/\$(\d+))?(?:/&(\d+))?)"); m.hasMatch()) {
            if (!m_aperto) return rifiuta(comando, QStringLiteral("nessuno scontrino"), 'G');
            // Without an amount the payment covers what is left after the earlier ones.
            const qint64 importo = m.captured(2).isEmpty() ? m_totale - m_pagato : m.captured(2).toLongLong();
            m_pagato += importo;
            stampato << QStringLiteral("PAGAMENTO ") + m.captured(1) + QLatin1Char(' ') + euro(importo);
            // The other dialect stays open even when fully paid, until "c".
            if (m_onda && m_pagato >= m_totale) chiudi(); // no closing command on this model
            return kFatto;
        }
        if (c == QLatin1String("c")) {
            if (!m_aperto) return rifiuta(comando, QStringLiteral("nessuno scontrino"), 'G');
            // what is still due is taken as cash
            if (m_pagato < m_totale) stampato << QStringLiteral("CONTANTE ") + euro(m_totale - m_pagato);
            chiudi();
            return kFatto;
        }
        if (auto m = confronta(c, R"("/\?L/\$1/\((.*)\))"); m.hasMatch()) {
            // Checked before apri, so a refused code does not open a receipt. The eight characters
            // include padding blanks, which are not printed.
            if (m.captured(1).size() != 8) return rifiuta(comando, QStringLiteral("lotteria"));
            apri();
            stampato << QStringLiteral("LOTTERIA ") + m.captured(1).trimmed();
            return kFatto;
        }
        if (auto m = confronta(c, R"("/\?C/\((.*)\))"); m.hasMatch()) {
            // The code can come before the first line, so it may be what opens the receipt.
            apri();
            stampato << QStringLiteral("C.F. ") + m.captured(1);
            return kFatto;
        }
        // Only the listed types match; another number ends up as an unknown command.
        if (auto m = confronta(c, R"("/\$(2|3|4|8|11)/\((.*)\))"); m.hasMatch()) {
            stampato << QStringLiteral("BARCODE ") + m.captured(1) + QLatin1Char(' ') + m.captured(2);
            return kFatto;
        }
        // Plain text opens no receipt, unlike the lottery and tax code lines.
        if (auto m = confronta(c, R"("/\((.*)\))"); m.hasMatch()) {
            stampato << m.captured(1);
            return kFatto;
        }
        if (auto m = confronta(c, R"(([kr])/&(\d{6})(?:/!([0-3]))?(?:/\[(\d+)/\](\d+))?(?:/\((.*)\))?)");
            m.hasMatch()) {
            // A void only leaves its line on the paper: no counter moves and the document is not
            // looked up.
            if (m.captured(1) == QLatin1String("k")) {
                stampato << QStringLiteral("ANNULLO ") + m.captured(2);
                return kFatto;
            }
            // Before apri, which then prints the return heading; chiudi clears it.
            m_reso = true;
            apri();
            return kFatto;
        }
        // The last entry is this very command, since nothing is logged in between.
        comandi.removeLast();
        return rifiuta(comando, QStringLiteral("sconosciuto"));
    }

    bool m_onda;
    QByteArray m_in;
    QByteArray m_dopoAck; // the frame that goes at the driver's next ACK
    // Copy of the cue last taken, which the pointer from prendi refers to.
    Cue m_cue{};
    // Starts in the sales position, so a driver that never sends a key command can still sell.
    int m_chiave = 1;
    bool m_aperto = false, m_reso = false, m_resoRiga = false, m_nonFiscale = false;
    // In cents: the receipt's total, what has been paid, and the base for percentages.
    qint64 m_totale = 0, m_pagato = 0, m_ultimo = 0;
};

RchPrinterSim::RchPrinterSim(const QString& device, bool onda) : m_modello(std::make_shared<Modello>(onda)) {
    // The closure keeps the model alive by itself, so the line's thread does not depend on the
    // simulator object.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

RchPrinterSim::~RchPrinterSim() = default;

bool RchPrinterSim::pronto() const {
    return m_linea->pronto();
}
quint16 RchPrinterSim::porta() const {
    return m_linea->porta();
}

void RchPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

// Each getter copies its field under the lock and has the same name as the field.
#define RCH_SIM_GET(tipo, nome)                                                                              \
    tipo RchPrinterSim::nome() const {                                                                       \
        QMutexLocker lock(&m_modello->mutex);                                                                \
        return m_modello->nome;                                                                              \
    }
RCH_SIM_GET(QStringList, comandi)
RCH_SIM_GET(QStringList, stampato)
RCH_SIM_GET(QStringList, rifiutati)
RCH_SIM_GET(QList<int>, sequenze)
RCH_SIM_GET(int, frame)
RCH_SIM_GET(int, ricevute)
RCH_SIM_GET(int, chiusura)
RCH_SIM_GET(int, ultimoScontrino)
#undef RCH_SIM_GET

void RchPrinterSim::azzera() {
    // The closure and receipt counters, the key position, an open receipt and an answer waiting in
    // m_dopoAck are all kept.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->sequenze.clear();
    m_modello->cues.clear();
    m_modello->frame = 0;
}

} // namespace bn::test
