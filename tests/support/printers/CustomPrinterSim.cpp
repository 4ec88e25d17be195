/*
 * Plays a receipt printer in memory: it parses STX/ETX frames, keeps the open document, its
 * totals, the numbering and the journal, and records what was received and printed. Bytes from
 * PrinterLine enter Modello::ricevi, which hands each framed body to frame; that checks it, lets
 * esegui act on it and wraps the reply, while cerca and rovina apply queued cues on the way. The
 * lines of a document gather in m_corrente and reach stampato when it ends. ricevi and the outer
 * methods that reach the model take its mutex; the other Modello methods expect it held already.
 */
#include "tests/support/printers/CustomPrinterSim.h"

#include <QMutexLocker>
#include <QSet>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15;

// An empty string is refused even when no length is asked for, so a numeric field that is absent
// does not pass as digits.
bool cifre(const QByteArray& s, int n = -1) {
    if (s.isEmpty() || (n >= 0 && s.size() != n)) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The sign takes one of the n places: zeri(5, 2) is "05" and zeri(-250, 10) is "-000000250". A
// positive value with more than n digits is not cut.
QByteArray zeri(qint64 v, int n) {
    QByteArray s = QByteArray::number(v < 0 ? -v : v);
    if (s.size() < n) s.prepend(QByteArray(n - s.size(), '0'));
    return v < 0 ? "-" + s.right(n - 1) : s;
}

QString euro(qint64 centesimi) {
    return QString::number(static_cast<double>(centesimi) / 100.0, 'f', 2);
}

} // namespace

// --- the printer itself ---

class CustomPrinterSim::Modello {
public:
    using Uscita = UscitaStampante;

    mutable QMutex mutex;
    QList<Cue> cues;
    bool fineCarta = false, rt = true;
    int occupato = 0;
    QByteArray matricola = "STMTE12345";
    QStringList comandi, stampato;
    QByteArray handshake;
    // numero starts again from 0 at each fiscal closure while ricevute keeps counting. chiusura is
    // the last closure made, so receipts printed now belong to chiusura + 1.
    int ricevute = 0, numero = 0, chiusura = 0, cassetto = 0, connessioni = 0;
    QString dataOra, display;

    // Takes bytes from the host; what the printer sends back, in order.
    QList<Uscita> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<Uscita> out;
        while (!m_in.isEmpty()) {
            const char c = m_in.at(0);
            // A whole frame is taken off the buffer in one go, so these two bytes are seen here
            // only between frames, never inside one.
            if (c == kAck || c == kNak) {
                handshake += c;
                m_in.remove(0, 1);
                // A refused answer is sent again, as the printer holds it.
                if (c == kNak && !m_ultima.isEmpty()) out << rovina(m_ultima, m_ultimoComando, true);
                continue;
            }
            if (c != kStx) {
                m_in.remove(0, 1);
                continue;
            }
            const int fine = m_in.indexOf(kEtx);
            if (fine < 0) {
                // An unfinished frame waits for the next call. The limit keeps a stream that never
                // brings an ETX from growing the buffer without end.
                if (m_in.size() > 8192) m_in.clear();
                break;
            }
            const QByteArray corpo = m_in.mid(1, fine - 1);
            m_in.remove(0, fine + 1);
            out << frame(corpo);
        }
        return out;
    }

    // Commands are logged as "3 101 data", so "3101" is turned into the prefix "3 101 " and the
    // data after it is returned. Entries logged with "NAK " or "SILENZIO " in front do not match
    // and are left out.
    QStringList datiDi(const QString& gc) const {
        QStringList r;
        const QString prefisso = gc.left(1) + QLatin1Char(' ') + gc.mid(1) + QLatin1Char(' ');
        for (const QString& c : comandi)
            if (c.startsWith(prefisso)) r << c.mid(prefisso.size());
        return r;
    }

private:
    enum class Documento { Nessuno, Vendita, Annullo, Reso, NonFiscale };

    QByteArray m_in;
    QByteArray m_ultima; // the last answer frame, whole
    // Kept beside m_ultima so that a repeat after NAK is matched against the cues of the command
    // it answers.
    QString m_ultimoComando;
    Documento m_doc = Documento::Nessuno;
    // Amounts in cents. m_ultimaRiga is the amount of the last kind '1' line of command 3101,
    // which 3001 can take off again as a gift.
    qint64 m_totale = 0, m_pagato = 0, m_ultimaRiga = 0;
    QStringList m_corrente;
    QList<QStringList> m_giornale;           // one entry per receipt number (1-based)
    QSet<QPair<int, int>> m_emessi;          // (closure, number) of receipts issued
    bool m_verificato = false;               // a void was checked and not yet run: busy showing it

    // Returns the first cue, in queue order, that has uses left, fits the command (an empty
    // comando fits any) and is of a wanted kind. With dopo = 2 the first two matching calls only
    // count it down and the third gets it; meanwhile a later cue may serve the call. A negative
    // volte never runs out, and a spent cue stays in the list but is skipped. The pointer is into
    // cues, so it holds only while the list is unchanged.
    const Cue* cerca(const QString& gc, std::initializer_list<Guasto> tipi, bool consuma) {
        for (Cue& c : cues) {
            if (c.volte == 0) continue;
            if (!c.comando.isEmpty() && c.comando != gc) continue;
            if (std::find(tipi.begin(), tipi.end(), c.guasto) == tipi.end()) continue;
            if (c.dopo > 0) {
                if (consuma) --c.dopo;
                continue;
            }
            if (consuma && c.volte > 0) --c.volte;
            return &c;
        }
        return nullptr;
    }

    // The check is the byte sum modulo 100. For the body "000100900" the bytes add up to 442, so
    // "42" follows it.
    static QByteArray incornicia(const QByteArray& corpo) {
        int somma = 0;
        for (char c : corpo)
            somma += static_cast<unsigned char>(c);
        return kStx + corpo + zeri(somma % 100, 2) + kEtx;
    }

    // The answer frame with the misbehaviour asked for this command.
    Uscita rovina(const QByteArray& risposta, const QString& gc, bool ripetizione) {
        const Cue* c = cerca(gc,
                             {Guasto::RispostaLenta, Guasto::ChecksumErrato, Guasto::RispostaParziale,
                              Guasto::RispostaSenzaStx, Guasto::RispostaSenzaEtx},
                             true);
        // A repeat after NAK goes out without delay, though the match still counts against the
        // slow cue's uses.
        if (!c || (ripetizione && c->guasto == Guasto::RispostaLenta)) return {0, risposta};
        switch (c->guasto) {
        case Guasto::RispostaLenta: return {c->ritardoMs, risposta};
        case Guasto::ChecksumErrato: {
            QByteArray r = risposta;
            // Moves the last check digit on by one, with '9' going to '0', so the check still
            // reads as two digits but cannot match: "42" becomes "43".
            r[r.size() - 2] = r.at(r.size() - 2) == '9' ? '0' : static_cast<char>(r.at(r.size() - 2) + 1);
            return {0, r};
        }
        case Guasto::RispostaParziale: return {0, risposta.left(risposta.size() / 2)};
        case Guasto::RispostaSenzaStx: return {0, risposta.mid(1)};
        case Guasto::RispostaSenzaEtx: return {0, risposta.mid(1, risposta.size() - 2)};
        default: return {0, risposta};
        }
    }

    Uscita frame(const QByteArray& corpo) {
        // Check digits over everything but themselves; the fixed "000" first.
        bool valido = corpo.size() >= 9 && corpo.startsWith("000") && cifre(corpo.right(2), 2);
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
        // The body is "000", one group character, three command characters, the data and two check
        // digits. That makes 9 bytes with no data, hence the minimum above and the size - 9 here.
        const QByteArray g = corpo.mid(3, 1), cmd = corpo.mid(4, 3);
        const QByteArray dati = corpo.mid(7, corpo.size() - 9);
        const QString gc = QString::fromLatin1(g + cmd);
        // Looked up before the command is run, so a silenced or refused command leaves receipt,
        // totals and counters as they were and the host can send it again.
        if (const Cue* c = cerca(gc, {Guasto::Silenzio, Guasto::NakAlFrame}, true)) {
            comandi << (c->guasto == Guasto::Silenzio ? QStringLiteral("SILENZIO ") : QStringLiteral("NAK ")) +
                           QString::fromLatin1(g + ' ' + cmd + ' ' + dati);
            if (c->guasto == Guasto::Silenzio) return {};
            return {0, QByteArray(1, kNak)};
        }
        comandi << QString::fromLatin1(g + ' ' + cmd + ' ') + QString::fromLatin1(dati);
        if (gc == QLatin1String("7008")) { // the drawer: acknowledged, no answer
            ++cassetto;
            return {0, QByteArray(1, kAck)};
        }
        QByteArray errore;
        // An error code from a cue takes the place of running the command: esegui is called only
        // while errore is empty.
        if (const Cue* c = cerca(gc, {Guasto::ErroreStampante}, true))
            errore = c->codice.toLatin1();
        QByteArray risposta;
        if (errore.isEmpty()) {
            bool ok = true;
            risposta = esegui(gc, dati, ok, errore);
        }
        // For 1510 the character after "000" carries the RT flag instead of echoing the group. On
        // an error, "ERR" and the code replace group, command and data.
        QByteArray r = errore.isEmpty() ? "000" + (gc == QLatin1String("1510") ? QByteArray(rt ? "1" : "0") : g) +
                                              cmd + risposta
                                        : "000ERR" + errore;
        m_ultima = incornicia(r);
        m_ultimoComando = gc;
        // Tested after the command has run and its answer is stored: the host sees just the ACK,
        // yet a NAK from it still brings the answer.
        if (cerca(gc, {Guasto::SoloAck}, true)) return {0, QByteArray(1, kAck)};
        Uscita u = rovina(m_ultima, gc, false);
        // Put in front after rovina, so a cut or headless answer still begins with a whole ACK. A
        // slow answer holds its ACK back as well.
        u.bytes.prepend(kAck);
        return u;
    }

    // A text field is '1', a two-digit length and exactly that many bytes: "105Latte" gives
    // "Latte". A length that disagrees with the rest is refused.
    static bool campoTesto(const QByteArray& d, QString& testo) {
        if (d.size() < 3 || d.at(0) != '1' || !cifre(d.mid(1, 2), 2)) return false;
        if (d.mid(3).size() != d.mid(1, 2).toInt()) return false;
        testo = QString::fromLatin1(d.mid(3));
        return true;
    }

    // Callers ask this before they open a sale or add a line, so a command refused for lack of
    // paper changes nothing and can be repeated.
    bool stampa(QByteArray& errore) {
        if (fineCarta) errore = "08";
        return !fineCarta;
    }

    // Does nothing while any document is open, so item lines sent during a void or a return join
    // that document and its totals.
    void apriVendita() {
        if (m_doc != Documento::Nessuno) return;
        m_doc = Documento::Vendita;
        m_totale = m_pagato = 0;
        m_corrente.clear();
    }

    // Gives the open document its number, prints it and files it in the journal. Voids and returns
    // use up a number too, but only a sale gets the TOTALE line, 22 + 10 = 32 columns wide.
    void chiudi() {
        if (m_doc == Documento::Vendita) {
            QString importo = QString::number(static_cast<double>(m_totale) / 100.0, 'f', 2).replace(u'.', u',');
            // From 1000.00 up a thousands dot goes in six places from the end: 123456 cents is
            // "1234,56" and becomes "1.234,56".
            if (m_totale >= 100000) importo.insert(importo.size() - 6, u'.');
            m_corrente << QStringLiteral("TOTALE").leftJustified(22) + importo.rightJustified(10);
        }
        ++numero;
        ++ricevute;
        m_corrente << QStringLiteral("SCONTRINO N. %1").arg(numero);
        stampato << m_corrente;
        // Keeps receipt n at index n - 1, which 8006 and 8004 rely on when they count lines.
        while (m_giornale.size() < numero)
            m_giornale << QStringList();
        m_giornale[numero - 1] = m_corrente;
        // Filed under the closure still to come: with chiusura at 4, receipt 12 is stored as (5,
        // 12), and 7101 has to name it that way.
        m_emessi.insert({chiusura + 1, numero});
        m_corrente.clear();
        m_doc = Documento::Nessuno;
    }

public:
    // Whatever is still due is booked as cash before closing. The floor of 0 keeps an overpaid
    // receipt from getting a negative payment.
    void chiudiDaTastiera() {
        if (m_doc != Documento::Vendita) return;
        const qint64 resto = std::max<qint64>(0, m_totale - m_pagato);
        m_pagato += resto;
        m_corrente << QStringLiteral("PAGAMENTO 01 CONTANTI %1").arg(euro(resto));
        chiudi();
    }

    // The lines so far are printed, but no number is used and nothing enters the journal, so the
    // next receipt takes the number this one would have had.
    void annullaDaTastiera() {
        if (m_doc == Documento::Nessuno) return;
        m_corrente << QStringLiteral("ANNULLATO");
        stampato << m_corrente;
        m_corrente.clear();
        m_doc = Documento::Nessuno;
    }

private:
    // Runs one command and returns the data for its answer. Setting errore turns the answer into
    // an ERR frame and the returned data is then ignored. Here "03" marks data of the wrong form,
    // "20" a command that does not fit the open document, "08" no paper, "09" a sale not fully
    // paid and "01" a command not handled.
    QByteArray esegui(const QString& gc, const QByteArray& d, bool&, QByteArray& errore) {
        const QByteArray statoCarta = fineCarta ? "01" : "00";
        QString testo;
        auto valore = [&] { errore = "03"; return QByteArray(); };
        if (gc == QLatin1String("1009")) return statoCarta;
        if (gc == QLatin1String("1008")) return matricola;
        if (gc == QLatin1String("1510")) return {};
        if (gc == QLatin1String("1011")) {
            // A sale receipt still open: not ready for a new document.
            if (m_doc == Documento::Vendita) return "02";
            // The busy count runs down only once 7101 has checked a void. With occupato at 2, two
            // queries answer "01" and the third gives the paper state.
            if (occupato > 0 && m_verificato) {
                --occupato;
                return "01";
            }
            return statoCarta;
        }
        // Sixty digits in all: the running total stands at offset 36 and the receipt number at
        // offset 56, with zeros in the other places.
        if (gc == QLatin1String("1003"))
            return QByteArray(36, '0') + zeri(m_totale, 10) + QByteArray(10, '0') + zeri(numero, 4);
        if (gc == QLatin1String("1104")) return zeri(chiusura, 4);
        if (gc == QLatin1String("1004")) return zeri(numero, 4);
        if (gc == QLatin1String("2001")) {
            if (!cifre(d, 10)) return valore();
            dataOra = QString::fromLatin1(d);
            return "0";
        }
        if (gc == QLatin1String("7007")) {
            if (d.size() != 40) return valore();
            display = QString::fromLatin1(d);
            return {};
        }
        if (gc == QLatin1String("3019")) {
            if (d.size() != 8 && d.size() != 10) return valore();
            apriVendita();
            m_corrente << QStringLiteral("LOTTERIA ") + QString::fromLatin1(d.right(8));
            return {};
        }
        if (gc == QLatin1String("3002") || gc == QLatin1String("3010") || gc == QLatin1String("3012")) {
            if (!campoTesto(d, testo)) return valore();
            if (!stampa(errore)) return {};
            apriVendita();
            m_corrente << testo;
            return {};
        }
        if (gc == QLatin1String("3101")) {
            // kind, department, length, text, nine-digit amount
            if (d.size() < 5 || !cifre(d.mid(1, 2), 2) || !cifre(d.mid(3, 2), 2)) return valore();
            // The amount must be exactly nine digits after the text, which also catches a wrong
            // text length. "10105Latte000000150" is kind 1, department 01, "Latte", 1.50.
            const int ll = d.mid(3, 2).toInt();
            const QByteArray importo = d.mid(5 + ll);
            if (!cifre(importo, 9) || !QByteArray("1923").contains(d.at(0))) return valore();
            if (!stampa(errore)) return {};
            apriVendita();
            const qint64 c = importo.toLongLong();
            const QString t = QString::fromLatin1(d.mid(5, ll));
            // Kinds 1 and 2 raise the total and 9 and 3 lower it. Only kind 1 is remembered in
            // m_ultimaRiga, so a gift refers to the last such line.
            switch (d.at(0)) {
            case '1': m_totale += c; m_ultimaRiga = c; m_corrente << t + QLatin1Char(' ') + euro(c); break;
            case '9': m_totale -= c; m_corrente << t + QStringLiteral(" -") + euro(c); break;
            case '3': m_totale -= c; m_corrente << t + QStringLiteral(" -") + euro(c); break;
            case '2': m_totale += c; m_corrente << t + QLatin1Char(' ') + euro(c); break;
            }
            return {};
        }
        if (gc == QLatin1String("3003")) {
            if (!d.isEmpty()) return valore();
            m_corrente << QStringLiteral("SUBTOTALE ") + euro(m_totale);
            return {};
        }
        if (gc == QLatin1String("3001")) {
            // The G and F forms are tried first, because the general form below accepts only '2'
            // or '3' as its first character.
            if (d == "G00000000000") {
                m_totale -= m_ultimaRiga;
                m_corrente << QStringLiteral("OMAGGIO -") + euro(m_ultimaRiga);
                return {};
            }
            if (d.startsWith("F00")) {
                if (!cifre(d.mid(3), 9)) return valore();
                m_totale -= d.mid(3).toLongLong();
                m_corrente << QStringLiteral("BUONO -") + euro(d.mid(3).toLongLong());
                return {};
            }
            if (d.size() < 3 || !QByteArray("23").contains(d.at(0)) || !cifre(d.mid(1, 2), 2)) return valore();
            const int ll = d.mid(1, 2).toInt();
            if (!cifre(d.mid(3 + ll), 9)) return valore();
            const qint64 c = d.mid(3 + ll).toLongLong();
            // '2' raises the total and '3' lowers it: "305Extra000000050" takes 0.50 off and
            // prints "Extra -0.50".
            m_totale += d.at(0) == '2' ? c : -c;
            m_corrente << QString::fromLatin1(d.mid(3, ll)) + (d.at(0) == '2' ? QStringLiteral(" ") : QStringLiteral(" -")) + euro(c);
            return {};
        }
        if (gc == QLatin1String("3007")) {
            if (m_doc == Documento::Nessuno || d.size() < 6 || !cifre(d.left(4), 4)) {
                errore = "20";
                return {};
            }
            const QByteArray resto = d.mid(4);
            QByteArray importo;
            QString nome;
            // The short form is "0100" and nine digits, 13 bytes. It cannot be taken for a
            // one-letter name, which would make 2 + 1 + 9 = 12.
            if (resto.size() == 13 && resto.startsWith("0100")) {
                importo = resto.mid(4);
            } else {
                if (!cifre(resto.left(2), 2)) return valore();
                const int ll = resto.left(2).toInt();
                nome = QString::fromLatin1(resto.mid(2, ll));
                importo = resto.mid(2 + ll);
            }
            if (!cifre(importo, 9)) return valore();
            qint64 c = importo.toLongLong();
            const int quante = d.mid(2, 2).toInt();
            // Data starting "0103" with an amount of 000000500 pays 3 x 5.00 = 15.00. A zero
            // amount stays zero here and is replaced by the amount due on the next line.
            if (quante > 1) c *= quante; // the value of one voucher, so many of them
            if (c == 0) c = std::max<qint64>(0, m_totale - m_pagato); // nothing named: the amount due
            m_pagato += c;
            m_corrente << QStringLiteral("PAGAMENTO %1 %2%3").arg(QString::fromLatin1(d.left(2)), nome.isEmpty() ? QString() : nome + QLatin1Char(' '), euro(c));
            // Answers what is still due, negative when too much was paid: a total of 10.00 with
            // 15.00 paid gives "-000000500".
            return zeri(m_totale - m_pagato, 10);
        }
        if (gc == QLatin1String("3004") || gc == QLatin1String("3005") || gc == QLatin1String("3006")) {
            // the printer without RT: name length, name, nine-digit amount
            if (m_doc == Documento::Nessuno) { errore = "20"; return {}; }
            if (!cifre(d.left(2), 2)) return valore();
            const int ll = d.left(2).toInt();
            const QByteArray importo = d.mid(2 + ll);
            if (!cifre(importo, 9)) return valore();
            // Unlike 3007 there is no quantity field, so the amount is taken once; zero again
            // means the amount due.
            qint64 c = importo.toLongLong();
            if (c == 0) c = std::max<qint64>(0, m_totale - m_pagato);
            m_pagato += c;
            m_corrente << QStringLiteral("PAGAMENTO %1 %2").arg(QString::fromLatin1(d.mid(2, ll)), euro(c));
            return zeri(m_totale - m_pagato, 10);
        }
        if (gc == QLatin1String("3011")) {
            if (m_doc == Documento::Nessuno) { errore = "20"; return {}; }
            // Only a sale has to be paid in full. This command just checks and changes nothing;
            // the document is numbered and printed by 3015.
            if (m_doc == Documento::Vendita && m_pagato < m_totale) { errore = "09"; return {}; }
            return {};
        }
        if (gc == QLatin1String("3015")) {
            if (m_doc == Documento::Nessuno || m_doc == Documento::NonFiscale) { errore = "20"; return {}; }
            chiudi();
            return {};
        }
        if (gc == QLatin1String("3021")) {
            // The length is at offset 4 and the code text follows it. With no document open the
            // barcode is printed at once, otherwise it waits with the other lines of the document.
            if (d.size() < 6 || !cifre(d.mid(4, 2), 2) || d.mid(6).size() != d.mid(4, 2).toInt()) return valore();
            (m_doc == Documento::Nessuno ? stampato : m_corrente) << QStringLiteral("BARCODE ") + QString::fromLatin1(d.mid(6));
            return {};
        }
        if (gc == QLatin1String("4001")) {
            if (d != "1") return valore();
            m_doc = Documento::NonFiscale;
            m_corrente.clear();
            return {};
        }
        if (gc == QLatin1String("4002")) return {};
        if (gc == QLatin1String("4003")) {
            if (m_doc != Documento::NonFiscale) { errore = "20"; return {}; }
            if (!campoTesto(d, testo)) return valore();
            if (!stampa(errore)) return {};
            m_corrente << testo;
            return {};
        }
        // Ends a non-fiscal document by printing its lines directly instead of going through
        // chiudi, so it takes no receipt number and leaves no journal entry.
        if (gc == QLatin1String("4004")) {
            if (m_doc != Documento::NonFiscale) { errore = "20"; return {}; }
            m_corrente << QStringLiteral("FINE DOCUMENTO");
            stampato << m_corrente;
            m_corrente.clear();
            m_doc = Documento::Nessuno;
            return {};
        }
        if (gc == QLatin1String("6302")) {
            // At least one digit must come before the first "132", and exactly 32 bytes after it.
            // The data is only checked, not kept.
            const int i = d.indexOf("132");
            if (i < 1 || !cifre(d.left(i)) || d.mid(i + 3).size() != 32) return valore();
            return {};
        }
        if (gc == QLatin1String("6301")) return cifre(d) ? QByteArray() : valore();
        if (gc == QLatin1String("7101")) {
            // kind, closure, number, date, step, serial field
            if (d.size() < 15 || !QByteArray("AR").contains(d.at(0)) || !cifre(d.mid(1, 14), 14)) return valore();
            // Closure and number must name a receipt in m_emessi. An unknown one is answered "0"
            // and leaves the open document and m_verificato untouched.
            const bool noto = m_emessi.contains({d.mid(1, 4).toInt(), d.mid(5, 4).toInt()});
            const QByteArray passo = d.mid(15, 1);
            if (d.size() > 16) {
                const QByteArray m = d.mid(16);
                if (!cifre(m.left(2), 2) || m.mid(2).size() != m.left(2).toInt()) return valore();
            }
            if (!noto) return "0";
            // A void with any step but "1", or with no step at all, is only a check and arms the
            // busy answers of 1011. Step "1" clears that again and opens the void below.
            m_verificato = d.at(0) == 'A' && passo != "1";
            // A void opens its document at step "1", a return at step "8". Other steps still
            // answer "1" for a known receipt but open nothing.
            if ((d.at(0) == 'A' && passo == "1") || (d.at(0) == 'R' && passo == "8")) {
                m_doc = d.at(0) == 'A' ? Documento::Annullo : Documento::Reso;
                m_totale = m_pagato = 0;
                m_corrente = QStringList{d.at(0) == 'A' ? QStringLiteral("ANNULLO") : QStringLiteral("RESO")};
            }
            return "1";
        }
        if (gc == QLatin1String("7114")) {
            if (d.size() < 3 || !cifre(d.mid(1, 2), 2)) return valore();
            const int ll = d.mid(1, 2).toInt();
            if (!cifre(d.mid(3 + ll), 6)) return valore();
            // Opens the void or return without looking the receipt up in m_emessi, unlike 7101.
            // Any first character but 'A' makes it a return.
            m_doc = d.at(0) == 'A' ? Documento::Annullo : Documento::Reso;
            m_corrente = QStringList{d.at(0) == 'A' ? QStringLiteral("ANNULLO") : QStringLiteral("RESO")};
            return {};
        }
        if (gc == QLatin1String("2102")) return {};
        if (gc == QLatin1String("2002")) {
            if (m_doc != Documento::Nessuno) { errore = "20"; return {}; }
            // Numbering and journal start afresh, but m_emessi is kept, so receipts from before
            // the closure can still be voided or returned.
            ++chiusura;
            numero = 0;
            m_giornale.clear();
            stampato << QStringLiteral("CHIUSURA FISCALE N. %1").arg(chiusura);
            return {};
        }
        if (gc == QLatin1String("2103")) { stampato << QStringLiteral("RAPPORTO IVA"); return {}; }
        if (gc == QLatin1String("2003")) { stampato << QStringLiteral("RAPPORTO REPARTI"); return {}; }
        // Group 5 as a whole and these three commands just leave a printed line with their data.
        // 8006 and 8004 answer with journal contents and are handled apart below.
        if (gc.startsWith(QLatin1Char('5')) || gc == QLatin1String("8001") || gc == QLatin1String("8002") ||
            gc == QLatin1String("8003")) {
            stampato << QStringLiteral("GIORNALE ") + gc + QLatin1Char(' ') + QString::fromLatin1(d);
            return {};
        }
        if (gc == QLatin1String("8006")) {
            // journal lines of receipts from..to, numbered from 1 over the day
            if (!cifre(d, 12)) return valore();
            // With receipts of 4, 5 and 6 lines, asking for 2 to 3 gives prima = 1 + 4 = 5 and
            // dopo = 5 + 5 + 6 = 16, the first line after the range. Receipts beyond the journal
            // add nothing.
            const int da = d.mid(4, 4).toInt(), a = d.mid(8, 4).toInt();
            int prima = 1;
            for (int i = 1; i < da && i <= m_giornale.size(); ++i)
                prima += static_cast<int>(m_giornale[i - 1].size());
            int dopo = prima;
            for (int i = da; i <= a && i <= m_giornale.size(); ++i)
                dopo += static_cast<int>(m_giornale[i - 1].size());
            return zeri(prima, 9) + zeri(dopo, 9);
        }
        if (gc == QLatin1String("8004")) {
            if (!cifre(d, 9)) return valore();
            int n = d.toInt();
            for (const QStringList& s : m_giornale) {
                if (n <= s.size()) return s[n - 1].leftJustified(32, u' ').left(32).toLatin1() + ' ';
                n -= static_cast<int>(s.size());
            }
            errore = "03";
            return {};
        }
        errore = "01";
        return {};
    }
};

CustomPrinterSim::CustomPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // Both callbacks hold a share of the model, so it lives as long as they do. The second one
    // takes the lock itself to count a connection.
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(
        device, [modello](const QByteArray& bytes) { return modello->ricevi(bytes); },
        [modello] {
            QMutexLocker lock(&modello->mutex);
            ++modello->connessioni;
        });
}

CustomPrinterSim::~CustomPrinterSim() = default;

bool CustomPrinterSim::pronto() const { return m_linea->pronto(); }
quint16 CustomPrinterSim::porta() const { return m_linea->porta(); }
void CustomPrinterSim::chiudiConnessione() { m_linea->chiudiConnessione(); }

// Holds the mutex to the end of the method, so a returned list or string is copied before it is
// released. QMutex is not recursive by default, so a Modello method called under this must not
// lock again, as ricevi does.
#define BN_SIM_LOCK QMutexLocker lock(&m_modello->mutex)

void CustomPrinterSim::guasta(const Cue& cue) { BN_SIM_LOCK; m_modello->cues << cue; }
void CustomPrinterSim::setFineCarta(bool on) { BN_SIM_LOCK; m_modello->fineCarta = on; }
void CustomPrinterSim::setOccupato(int volte) { BN_SIM_LOCK; m_modello->occupato = volte; }
void CustomPrinterSim::setRt(bool rt) { BN_SIM_LOCK; m_modello->rt = rt; }
void CustomPrinterSim::setMatricola(const QString& m) { BN_SIM_LOCK; m_modello->matricola = m.toLatin1(); }
// Receipts printed after this are filed under c + 1, and the next closure gets that number.
void CustomPrinterSim::setUltimaChiusura(int c) { BN_SIM_LOCK; m_modello->chiusura = c; }
QStringList CustomPrinterSim::comandi() const { BN_SIM_LOCK; return m_modello->comandi; }
QStringList CustomPrinterSim::dati(const QString& gc) const { BN_SIM_LOCK; return m_modello->datiDi(gc); }
QStringList CustomPrinterSim::stampato() const { BN_SIM_LOCK; return m_modello->stampato; }
QByteArray CustomPrinterSim::handshake() const { BN_SIM_LOCK; return m_modello->handshake; }
int CustomPrinterSim::ricevute() const { BN_SIM_LOCK; return m_modello->ricevute; }
int CustomPrinterSim::numeroScontrino() const { BN_SIM_LOCK; return m_modello->numero; }
int CustomPrinterSim::cassetto() const { BN_SIM_LOCK; return m_modello->cassetto; }
QString CustomPrinterSim::dataOra() const { BN_SIM_LOCK; return m_modello->dataOra; }
QString CustomPrinterSim::display() const { BN_SIM_LOCK; return m_modello->display; }
int CustomPrinterSim::connessioni() const { BN_SIM_LOCK; return m_modello->connessioni; }
void CustomPrinterSim::annullaDaTastiera() { BN_SIM_LOCK; m_modello->annullaDaTastiera(); }
void CustomPrinterSim::chiudiDaTastiera() { BN_SIM_LOCK; m_modello->chiudiDaTastiera(); }
// Clears the logs and the pending cues only. The open document, numbering, journal, paper state
// and counters carry on.
void CustomPrinterSim::azzera() {
    BN_SIM_LOCK;
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->handshake.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
