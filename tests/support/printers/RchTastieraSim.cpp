/*
 * Simulates a cash register driven by key codes over a serial-style protocol. Bytes from the line
 * collect in one buffer, are cut into commands, polls, ACKs and parameter frames, and produce
 * timed replies. A command takes effect in stages: the frame is acknowledged, a poll brings the
 * status, the ACK of that status records the command, and then a parameter frame is accepted and
 * carried out as a row or as typed keys. Queued cues are consulted along the way and replace the
 * normal reply. Protocol state, receipt state and the recorded lists live in one object shared
 * with the line's callback and guarded by its mutex.
 */
#include "tests/support/printers/RchTastieraSim.h"

#include <QMutex>
#include <QMutexLocker>

namespace bn::test {

namespace {

constexpr char kSoh = 0x01, kStx = 0x02, kEtx = 0x03, kEot = 0x04, kEnq = 0x05, kAck = 0x06, kNak = 0x15,
               kEm = 0x19;

// The keys of a layout, as the register reads them.
struct Tasti {
    int decimale, per, negativo, subtotale, percentualePiu, percentualeMeno;
    int importoPiuRiga, importoMenoRiga, importoPiuTotale, importoMenoTotale;
    int cassetto, rapporto, colonna10;
    // The texts on the grid share codes with other keys: in both layouts apertura[1] and the first
    // two closing codes equal `per`, and the last closing code equals `cassetto`. The text branch
    // in tasti() must therefore consume them itself, or they would multiply or open the drawer.
    int apertura[2];
    int chiusura[3];
};
const Tasti kMizar{1046, 1053, 1032, 1035,         1015,
                   1016, 1018, 1019, 1018,         1019,
                   1059, 1058, 1044, {1063, 1053}, {1053, 1053, 1059}};
// Here the amount keys swap roles after a subtotal: 1024 lowers a row but raises the total, and
// 1021 does the reverse. On the other layout 1018 and 1019 keep their direction.
const Tasti kG2000{1053, 1060, 1037, 1040,         1018,
                   1019, 1024, 1021, 1021,         1024,
                   1066, 1065, 1051, {1079, 1060}, {1060, 1060, 1066}};

// Covers STX through ETX, both included. For command "100" that is 02 70 31 30 30 03, which gives
// 0x40.
char xorDa(const QByteArray& daStx) {
    unsigned x = 0;
    for (char c : daStx)
        x ^= static_cast<unsigned char>(c);
    return static_cast<char>(x);
}

// Ten bytes with the letter at index 6. The last byte is a fixed 'y', not computed from the
// others.
QByteArray frameStato(char lettera, const QByteArray& inizio = "01") {
    return QByteArray(1, kSoh) + inizio + "x0" + kStx + lettera + kEm + kEtx + "y";
}

// 1234 gives "12.34". QString::number ignores the locale, so the separator is a point on every
// machine.
QString euro(qint64 centesimi) {
    return QString::number(static_cast<double>(centesimi) / 100.0, 'f', 2);
}

} // namespace

// The public fields are read and changed by the outer class under `mutex`; the private methods run
// inside ricevi(), which already holds it. They must not lock again, since a QMutex is not
// recursive and would deadlock.
class RchTastieraSim::Modello {
public:
    // Model 4 types whole cents whatever autoDecimal says; any other number gets the kMizar
    // layout.
    Modello(int modello, bool autoDecimal)
        : m_tasti(modello == 4 ? kG2000 : kMizar), m_centesimi(modello == 4 || autoDecimal) {}

    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    // `chiusura` is raised before it is printed, so the first closure reads "CHIUSURA 123".
    int frameComando = 0, poll = 0, ricevute = 0, chiusura = 122;
    bool bloccata = false;

    // Input may come in pieces or several frames at once. An incomplete frame stays in m_in and
    // the loop breaks until more bytes arrive; each other branch removes at least one byte, so the
    // loop ends.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        while (!m_in.isEmpty()) {
            const char primo = m_in.at(0);
            if (primo == kEot) {
                // A lone EOT is ambiguous: it may close an exchange or begin a poll or command,
                // and the next byte decides.
                if (m_in.size() < 2) break;
                if (m_in.at(1) != '0') { // our EOT closing a parameter exchange
                    m_in.remove(0, 1);
                    continue;
                }
                if (m_in.size() < 4) break;
                // A poll is four bytes, EOT '0' x ENQ, while a command has STX in the fourth place
                // and runs to ten. The byte at index 2 is not checked.
                if (m_in.at(3) == kEnq) {
                    m_in.remove(0, 4);
                    out << pollArrivato();
                    continue;
                }
                if (m_in.size() < 10) break;
                const QByteArray f = m_in.left(10);
                m_in.remove(0, 10);
                out << comandoArrivato(f);
                continue;
            }
            if (primo == kAck) {
                m_in.remove(0, 1);
                // An ACK counts when a status frame is outstanding; at other times it is dropped
                // without a reply.
                if (m_statoInviato) out << statoAccettato();
                continue;
            }
            if (primo == kSoh) {
                // The frame ends one byte after EM ETX, with its check byte, hence the wait for
                // fine + 3 bytes.
                const qsizetype fine = m_in.indexOf(QByteArray(1, kEm) + kEtx);
                if (fine < 0 || m_in.size() < fine + 3) break;
                const QByteArray f = m_in.left(fine + 3);
                m_in.remove(0, fine + 3);
                out << parametriArrivati(f);
                continue;
            }
            // An unexpected byte is noted and dropped by itself, so reading picks up again at the
            // next EOT, ACK or SOH.
            rifiutati << QStringLiteral("byte ") + QString::number(static_cast<unsigned char>(primo), 16);
            m_in.remove(0, 1);
        }
        return out;
    }

private:
    // Takes the first cue of the given kinds whose command matches exactly, and uses up one of its
    // turns; a negative `volte` never runs out. The result points to m_cue, a copy that the next
    // successful call overwrites, so use it before asking again.
    const Cue* prendi(std::initializer_list<Guasto> tipi) {
        for (Cue& c : cues) {
            if (c.volte == 0) continue;
            if (std::find(tipi.begin(), tipi.end(), c.guasto) == tipi.end()) continue;
            if (!c.comando.isEmpty() && c.comando != m_comando) continue;
            if (c.volte > 0) --c.volte;
            m_cue = c;
            return &m_cue;
        }
        return nullptr;
    }

    QList<UscitaStampante> comandoArrivato(const QByteArray& f) {
        ++frameComando;
        // Layout: EOT '0' x STX 'p', three digits, ETX, check. The check covers indexes 3 to 8. A
        // bad frame leaves m_comando as it was.
        if (f.at(3) != kStx || f.at(4) != 'p' || f.at(8) != kEtx || f.at(9) != xorDa(f.mid(3, 6))) {
            rifiutati << QStringLiteral("frame ") + QString::fromLatin1(f.toHex());
            return {{0, QByteArray(1, kNak)}};
        }
        // Set before the first prendi(), which compares cues with it; polls and parameter frames
        // are then matched against this same command.
        m_comando = QString::fromLatin1(f.mid(5, 3));
        // A new command drops the wait for the parameters of the one before.
        m_parametriAttesi = false;
        if (prendi({Guasto::Nak})) return {{0, QByteArray(1, kNak)}};
        if (prendi({Guasto::Silenzio})) return {};
        if (m_comando == QLatin1String("000")) {
            // the status request is answered with the status itself
            m_statoInviato = true;
            m_lettera = 'A';
            if (prendi({Guasto::Intestazione})) return {{0, frameStato('A', "02")}};
            return {{0, frameStato('A')}};
        }
        return {{0, QByteArray(1, kAck)}};
    }

    QList<UscitaStampante> pollArrivato() {
        ++poll;
        // These three replies leave m_statoInviato untouched, so they do not by themselves make a
        // following ACK count.
        if (prendi({Guasto::NakPoll})) return {{0, QByteArray(1, kNak)}};
        if (prendi({Guasto::PollMuto})) return {};
        if (prendi({Guasto::Lungo})) return {{0, frameStato('A').repeated(4)}};
        m_lettera = 'A';
        // The else chain uses up one cue per poll: with several queued, busy goes first and the
        // others wait for later polls.
        if (prendi({Guasto::Occupato}))
            m_lettera = 'C';
        else if (prendi({Guasto::Attesa}))
            m_lettera = 'H';
        else if (prendi({Guasto::LetteraIgnota}))
            m_lettera = 'X';
        const QByteArray stato =
            prendi({Guasto::Intestazione}) ? frameStato(m_lettera, "02") : frameStato(m_lettera);
        m_statoInviato = true;
        if (prendi({Guasto::Parziale})) {
            // Half a frame is not a status to accept, so an ACK after it gets no EOT.
            m_statoInviato = false;
            return {{0, stato.left(5)}};
        }
        // Four bytes go at once and the other six after the cue's delay. m_statoInviato is already
        // set, so the ACK of the joined frame works as usual.
        if (const Cue* c = prendi({Guasto::Tardi})) return {{0, stato.left(4)}, {c->ritardoMs, stato.mid(4)}};
        return {{0, stato}};
    }

    QList<UscitaStampante> statoAccettato() {
        m_statoInviato = false;
        // Comes before the command is recorded, so with this cue the command is not taken and its
        // parameters will be refused as having no command.
        if (prendi({Guasto::SenzaEot})) return {};
        // The status request ends here and never appears in `comandi`.
        if (m_comando == QLatin1String("000")) return {{0, QByteArray(1, kEot)}};
        // With 'C' or 'X' the driver still gets its EOT, but the command is neither recorded nor
        // carried out.
        if (m_lettera == 'A' || m_lettera == 'H') {
            // the command is taken; its parameters, if any, follow
            m_parametriAttesi = true;
            comandi << m_comando;
            if (m_comando == QLatin1String("001")) bloccata = true;
            if (m_comando == QLatin1String("002")) bloccata = false;
        }
        return {{0, QByteArray(1, kEot)}};
    }

    QList<UscitaStampante> parametriArrivati(const QByteArray& f) {
        const qsizetype stx = f.indexOf(kStx);
        // With SOH and "0100" in front, STX must sit at index 5. The check runs from STX through
        // ETX.
        if (!f.startsWith(QByteArray(1, kSoh) + "0100") || stx != 5 ||
            f.at(f.size() - 1) != xorDa(f.mid(stx, f.size() - 1 - stx))) {
            rifiutati << QStringLiteral("parametri ") + QString::fromLatin1(f.toHex());
            return {{0, QByteArray(1, kNak)}};
        }
        // A refused or unanswered frame leaves m_parametriAttesi set, so the driver can send the
        // same parameters again and have them carried out.
        if (prendi({Guasto::RifiutoParametri})) return {{0, QByteArray(1, kNak)}};
        if (prendi({Guasto::ParametriMuti})) return {};
        // Strips the six bytes up to STX and the three at the end: EM, ETX and the check.
        const QByteArray p = f.mid(stx + 1, f.size() - stx - 4);
        // The list can be empty although parameters are awaited, when azzera() runs in between;
        // last() needs an element. Such a frame is acknowledged but has no effect on the receipt.
        if (!m_parametriAttesi || comandi.isEmpty()) {
            rifiutati << QStringLiteral("parametri senza comando");
            return {{0, QByteArray(1, kAck)}};
        }
        m_parametriAttesi = false;
        comandi.last() += QLatin1Char(' ') + QString::fromLatin1(p);
        if (m_comando == QLatin1String("110"))
            riga(p);
        else if (m_comando == QLatin1String("100"))
            tasti(QString::fromLatin1(p));
        return {{0, QByteArray(1, kAck)}};
    }

    // --- the register ---

    void apri() {
        // Called for each sale; the totals restart just when no receipt is open.
        if (m_aperto) return;
        m_aperto = true;
        m_totale = m_pagato = 0;
        stampato << QStringLiteral("SCONTRINO");
    }

    // With whole cents "250" is 2.50; otherwise it is 250.00, and "2.5" is 2.50. The rounding
    // matters because 4.35 * 100 falls just short of 435 in a double.
    qint64 importo() const {
        if (m_centesimi || !m_cifre.contains(QLatin1Char('.'))) {
            const qint64 n = m_cifre.toLongLong();
            return m_centesimi ? n : n * 100;
        }
        return qRound64(m_cifre.toDouble() * 100.0);
    }

    void vendita(const QString& testo, qint64 prezzo) {
        apri();
        qint64 v = qRound64(static_cast<double>(prezzo) * m_quantita);
        if (m_negativo) v = -v;
        m_totale += v;
        // Kept as the base for a percentage on the row. rettifica() does not change it, so two
        // percentages in a row both start from the sale's own amount.
        m_ultimo = v;
        // A sale after a subtotal brings the adjustment keys back to acting on the row.
        m_dopoSubtotale = false;
        stampato << testo + QLatin1Char(' ') + euro(v);
        // Quantity and sign hold for one sale, then return to their defaults.
        m_quantita = 1;
        m_negativo = false;
    }

    void riga(const QByteArray& p) {
        // "r", description on 20, price in cents, a blank, the department
        const qsizetype spazio = p.lastIndexOf(' ');
        // The price starts at index 21 and needs at least one digit, so the blank after it cannot
        // stand before 22. Blanks inside the description lie earlier and do not pass for it.
        if (!p.startsWith('r') || p.size() < 24 || spazio < 22) {
            rifiutati << QStringLiteral("riga ") + QString::fromLatin1(p);
            return;
        }
        const QString testo = QString::fromLatin1(p.mid(1, 20)).trimmed();
        // Always cents, whatever m_centesimi says, as this price does not pass through importo().
        const qint64 prezzo = p.mid(21, spazio - 21).toLongLong();
        vendita(testo.isEmpty() ? QStringLiteral("REPARTO ") + QString::fromLatin1(p.mid(spazio + 1)) : testo,
                prezzo);
    }

    void rettifica(qint64 v, bool sconto) {
        if (!m_aperto) {
            rifiutati << QStringLiteral("rettifica senza scontrino");
            return;
        }
        if (sconto) v = -v;
        m_totale += v;
        stampato << (sconto ? QStringLiteral("SCONTO ") : QStringLiteral("MAGGIORAZIONE ")) + euro(v);
    }

    void tasti(const QString& p) {
        const Tasti& t = m_tasti;
        const QString r = QString::number(t.rapporto);
        // The report sequences are compared whole before the codes are read singly, because the
        // loop below has no branch for `rapporto` and would refuse it.
        if (p == QStringLiteral("u1203") + r + QStringLiteral("120110011201") + r) {
            stampato << QStringLiteral("CHIUSURA ") + QString::number(++chiusura);
            return;
        }
        if (p == QStringLiteral("u1202") + r + QStringLiteral("1201120010011201") + r) {
            stampato << QStringLiteral("GIORNALE IVA");
            return;
        }
        if (p == QStringLiteral("u1202") + r + QStringLiteral("120110011201") + r) {
            stampato << QStringLiteral("LETTURA X");
            return;
        }
        if (!p.startsWith(QLatin1Char('u')) || (p.size() - 1) % 4 != 0) {
            rifiutati << QStringLiteral("tasti ") + p;
            return;
        }
        QList<int> codici;
        for (qsizetype i = 1; i < p.size(); i += 4)
            codici << p.mid(i, 4).toInt();
        // Digits do not carry over from one sequence to the next, but quantity, sign, subtotal
        // state and the open receipt do.
        m_cifre.clear();
        QString testo;
        for (qsizetype i = 0; i < codici.size(); ++i) {
            const int c = codici.at(i);
            if (c >= 1200 && c <= 1209) {
                m_cifre += QChar(u'0' + (c - 1200));
            } else if (c == t.apertura[0] && i + 1 < codici.size() && codici.at(i + 1) == t.apertura[1]) {
                // Skips both opening codes, then reads pairs of row and column on a grid 11 wide
                // that starts at the blank. 'A' is 65 = 32 + 3 * 11 + 0, typed 1203 1200; '*' is
                // 42, row 0 with the colonna10 key.
                i += 2;
                for (; i + 1 < codici.size(); i += 2) {
                    if (codici.at(i) == t.chiusura[0]) break;
                    const int riga = codici.at(i) - 1200;
                    const int colonna = codici.at(i + 1) == t.colonna10 ? 10 : codici.at(i + 1) - 1200;
                    testo += QChar(32 + riga * 11 + colonna);
                }
                // A text cut short also ends here, since the loop then leaves i + 2 past the end.
                // Keys typed before it have already taken effect.
                if (i + 2 >= codici.size() || codici.at(i + 1) != t.chiusura[1] ||
                    codici.at(i + 2) != t.chiusura[2]) {
                    rifiutati << QStringLiteral("testo ") + p;
                    return;
                }
                // Leaves i on the last closing code; the outer loop steps past it.
                i += 2;
            } else if (c == t.decimale) {
                m_cifre += QLatin1Char('.');
            } else if (c == t.per) {
                // The digits so far become the quantity, and clearing them makes room for the
                // price: 3, `per`, 150 in cents, then a department sells 4.50.
                m_quantita = m_cifre.toDouble();
                m_cifre.clear();
            } else if (c == t.negativo) {
                m_negativo = true;
            } else if (c >= 1100 && c <= 1199) {
                // The department is the code less 1100, and a text typed before it replaces
                // "REPARTO n".
                vendita(testo.isEmpty() ? QStringLiteral("REPARTO ") + QString::number(c - 1100) : testo,
                        importo());
                testo.clear();
                m_cifre.clear();
            } else if (c == t.percentualePiu || c == t.percentualeMeno) {
                // After a subtotal the percentage is taken on the whole total, otherwise on the
                // last sale: 10 on 4.50 gives 0.45. The percentualePiu key is the one that lowers
                // the total.
                const qint64 base = m_dopoSubtotale ? m_totale : m_ultimo;
                rettifica(qRound64(static_cast<double>(base) * m_cifre.toDouble() / 100.0),
                          c == t.percentualePiu);
                m_cifre.clear();
            } else if (!m_dopoSubtotale && (c == t.importoPiuRiga || c == t.importoMenoRiga)) {
                rettifica(importo(), c == t.importoPiuRiga);
                m_cifre.clear();
            } else if (m_dopoSubtotale && (c == t.importoPiuTotale || c == t.importoMenoTotale)) {
                rettifica(importo(), c == t.importoPiuTotale);
                m_cifre.clear();
            } else if (c == t.subtotale) {
                if (!m_aperto) {
                    rifiutati << QStringLiteral("subtotale senza scontrino");
                    continue;
                }
                m_dopoSubtotale = true;
                stampato << QStringLiteral("SUBTOTALE ") + euro(m_totale);
            } else if (c >= 1001 && c <= 1009) {
                if (!m_aperto) {
                    rifiutati << QStringLiteral("pagamento senza scontrino");
                    continue;
                }
                const qint64 dovuto = m_totale - m_pagato;
                // Without digits the payment covers what is still due, after earlier part
                // payments.
                const qint64 v = m_cifre.isEmpty() ? dovuto : importo();
                m_cifre.clear();
                m_pagato += v;
                stampato << QStringLiteral("PAGAMENTO ") + QString::number(c - 1000) + QLatin1Char(' ') +
                                euro(v);
                // Part payments leave the receipt open. With 4.50 due and 5.00 paid it prints
                // "RESTO 0.50", then the total, and closes.
                if (m_pagato >= m_totale) {
                    if (m_pagato > m_totale) stampato << QStringLiteral("RESTO ") + euro(m_pagato - m_totale);
                    stampato << QStringLiteral("TOTALE ") + euro(m_totale);
                    m_aperto = false;
                    ++ricevute;
                }
            } else if (c == t.cassetto) {
                stampato << QStringLiteral("CASSETTO");
            } else {
                rifiutati << QStringLiteral("tasto ") + QString::number(c);
            }
        }
        // a text on its own is a line of the receipt
        if (!testo.isEmpty()) stampato << testo;
    }

    const Tasti& m_tasti;
    bool m_centesimi;
    // Bytes not yet consumed, kept between calls to ricevi().
    QByteArray m_in;
    Cue m_cue{};
    QString m_comando;
    char m_lettera = 'A';
    bool m_statoInviato = false, m_parametriAttesi = false;
    QString m_cifre;
    double m_quantita = 1;
    bool m_negativo = false, m_aperto = false, m_dopoSubtotale = false;
    qint64 m_totale = 0, m_pagato = 0, m_ultimo = 0;
};

RchTastieraSim::RchTastieraSim(const QString& device, int modello, bool autoDecimal)
    : m_modello(std::make_shared<Modello>(modello, autoDecimal)) {
    // The callback holds its own reference to the model, not `this`, so the model lives as long as
    // the line keeps the callback.
    auto m = m_modello;
    m_linea = std::make_unique<PrinterLine>(device, [m](const QByteArray& b) { return m->ricevi(b); });
}

RchTastieraSim::~RchTastieraSim() = default;

bool RchTastieraSim::pronto() const {
    return m_linea->pronto();
}

void RchTastieraSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    // Cues are tried in the order they were added, so an earlier one of the same kind is used up
    // first.
    m_modello->cues << cue;
}

// The value is copied while the lock is held, so a caller's list does not change as more bytes
// arrive.
#define RCH_TASTI_GET(tipo, nome, campo)                                                                     \
    tipo RchTastieraSim::nome() const {                                                                      \
        QMutexLocker lock(&m_modello->mutex);                                                                \
        return m_modello->campo;                                                                             \
    }
RCH_TASTI_GET(QStringList, comandi, comandi)
RCH_TASTI_GET(QStringList, stampato, stampato)
RCH_TASTI_GET(QStringList, rifiutati, rifiutati)
RCH_TASTI_GET(int, frameComando, frameComando)
RCH_TASTI_GET(int, poll, poll)
RCH_TASTI_GET(int, ricevute, ricevute)
RCH_TASTI_GET(int, chiusura, chiusura)
RCH_TASTI_GET(bool, tastieraBloccata, bloccata)
#undef RCH_TASTI_GET

void RchTastieraSim::azzera() {
    // Clears the records and cues but keeps the receipt and closure counts, the keyboard lock, an
    // open receipt and the state of the exchange.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
    m_modello->frameComando = 0;
    m_modello->poll = 0;
}

} // namespace bn::test
