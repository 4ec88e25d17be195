/*
 * Plays a fiscal printer reached either over a serial line, with ENQ, framing and check digits, or
 * over the network, where each arrival is taken as one command. In both cases ricevi passes the
 * command text to rispostaA, which applies the cues, lets esegui change the open document and the
 * counters, and has confeziona build the reply. Tests set cues and departments and read the logs
 * under the mutex that ricevi holds throughout, so the private helpers must not lock it.
 */
#include "tests/support/printers/MicrelecPrinterSim.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <atomic>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEnq = 0x05, kAck = 0x06, kNak = 0x15, kCan = 0x18;

// Two decimal digits: the byte sum modulo 256, then modulo 100. For the plain reply "00/00/00/"
// the sum is 429, which leaves 173 and then "73"; taking modulo 100 straight away would give 29.
QByteArray controllo(const QByteArray& s) {
    unsigned somma = 0;
    for (char c : s)
        somma = (somma + static_cast<unsigned char>(c)) % 256;
    return QByteArray::number(somma % 100).rightJustified(2, '0');
}

// The pattern is anchored, so the whole field must fit: "1.505" does not pass for an amount with
// two decimals.
bool corrisponde(const QString& testo, const char* schema) {
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(schema)))
        .match(testo)
        .hasMatch();
}

// Cents of "12.50" or "12,5".
qint64 centesimi(QString t) {
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Rounding matters, as a product such as 1.15 * 100 falls just below 115 in a double and would
    // be cut to 114.
    return qRound64(t.toDouble() * 100.0);
}

} // namespace

class MicrelecPrinterSim::Modello {
public:
    explicit Modello(bool seriale) : m_seriale(seriale) {
        // Department to VAT index, the position from 1 in the list of aliquota: department 3 has
        // index 2, the rate "10".
        indici = {{1, 4}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}};
    }

    mutable QMutex mutex;
    QList<Cue> cues;
    QMap<int, int> indici;
    bool rt = true;
    QStringList comandi, stampato, rifiutati;
    int ricevute = 0, chiusura = 120, ultimoScontrino = 36;
    // Atomic because the line's connection callback raises it, and connessioni reads it, without
    // the mutex.
    std::atomic<int> connessioni{0};

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        if (!m_seriale) {
            // One packet per arrival on the loopback.
            out << rispostaA(QString::fromLatin1(bytes));
            return out;
        }
        m_in += bytes;
        while (!m_in.isEmpty()) {
            const char c = m_in.at(0);
            if (c == kCan || c == kAck || c == kNak) {
                m_in.remove(0, 1);
                continue;
            }
            if (c == kEnq) {
                m_in.remove(0, 1);
                // No command text is known yet, so a cue that names a command does not fit here. A
                // Silenzio without one is spent on the ENQ itself; one with a command waits for
                // rispostaA.
                const Cue* cue = prendi(m_prossimo, {Guasto::Silenzio, Guasto::NakEnq});
                if (cue && cue->guasto == Guasto::Silenzio) continue;
                out << UscitaStampante{0, QByteArray(1, cue ? kNak : kAck)};
                // An accepted ENQ allows one frame, a refused one none.
                m_attesoFrame = !cue;
                continue;
            }
            if (c != kStx) {
                m_in.remove(0, 1);
                continue;
            }
            const qsizetype fine = m_in.indexOf(kEtx);
            if (fine < 0) break;
            const QByteArray f = m_in.left(fine + 1);
            m_in.remove(0, fine + 1);
            if (!m_attesoFrame) {
                // Logged but not answered, so the driver gets no reply to a frame it did not
                // announce.
                rifiutati << QStringLiteral("frame senza ENQ");
                continue;
            }
            // Cleared before the check, so a frame refused with NAK needs a new ENQ before it is
            // sent again.
            m_attesoFrame = false;
            // The check digits cover the text between the STX and themselves.
            const QByteArray corpo = f.mid(1, f.size() - 4);
            if (f.mid(f.size() - 3, 2) != controllo(corpo)) {
                rifiutati << QStringLiteral("controllo ") + QString::fromLatin1(corpo);
                out << UscitaStampante{0, QByteArray(1, kNak)};
                continue;
            }
            const QString comando = QString::fromLatin1(corpo);
            // These cues act before rispostaA, so the command is neither carried out nor logged.
            if (const Cue* cue = prendi(comando, {Guasto::NakFrame, Guasto::CarattereStrano})) {
                out << UscitaStampante{0, QByteArray(1, cue->guasto == Guasto::NakFrame ? kNak : 'X')};
                continue;
            }
            // On the serial line the ACK travels in the same write as the reply, so a slow reply
            // delays its ACK too. A muted command returns no entry and gets no ACK either.
            for (UscitaStampante u : rispostaA(comando)) {
                u.bytes.prepend(kAck);
                out << u;
            }
        }
        m_prossimo.clear();
        return out;
    }

    // The next command is not known at the ENQ: ENQ cues match any command.
    QString m_prossimo;

private:
    // Finds the first cue of one of the given kinds that still has turns left and fits the
    // command, and uses up one turn. Cues of other kinds are passed over, so order counts just
    // among those asked for together. Spent cues stay in the list with volte 0; -1 does not run
    // out. The pointer leads to m_cue, which the next successful call overwrites, so it must be
    // used before that.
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

    // Builds error code, two-digit device status, "00" and the fields, each closed by "/", then
    // check digits and ETX. The STX goes in front on the serial line alone and is not part of the
    // sum.
    QByteArray confeziona(const QString& errore, int device, const QStringList& campi) {
        QByteArray corpo =
            errore.toLatin1() + '/' + QByteArray::number(device).rightJustified(2, '0') + "/00/";
        if (!campi.isEmpty()) corpo += campi.join(QLatin1Char('/')).toLatin1() + '/';
        QByteArray r;
        if (m_seriale) r += kStx;
        r += corpo + controllo(corpo) + kEtx;
        return r;
    }

    QList<UscitaStampante> rispostaA(const QString& comando) {
        if (const Cue* cue = prendi(comando, {Guasto::Silenzio})) {
            (void)cue;
            // The mark sets it apart in comandi from commands that were carried out.
            comandi << QStringLiteral("(muto) ") + comando;
            return {};
        }
        // Busy and error cues answer before esegui runs, so the command leaves no trace in the
        // logs and the document does not change.
        if (const Cue* cue = prendi(comando, {Guasto::Occupato, Guasto::OccupatoE})) {
            return {
                {0, confeziona(cue->guasto == Guasto::Occupato ? QStringLiteral("1A") : QStringLiteral("0E"),
                               0, {})}};
        }
        if (prendi(comando, {Guasto::Errore})) return {{0, confeziona(QStringLiteral("05"), 0, {})}};
        QString errore = QStringLiteral("00");
        // Out of paper it prints nothing and says so in the device status.
        const bool senzaCarta = prendi(comando, {Guasto::Carta}) != nullptr;
        // Must run before the reply is built, since it sets errore as well as the fields. Without
        // paper it is skipped and errore stays "00".
        const QStringList campi = senzaCarta ? QStringList{} : esegui(comando, errore);
        int device = 0;
        if (senzaCarta)
            device = 4;
        else if (prendi(comando, {Guasto::DeviceOccupato}))
            device = 1;
        const QByteArray r = confeziona(errore, device, campi);
        // From here on the command has been carried out; a late or halved reply does not undo it,
        // so a driver that repeats it prints twice.
        if (const Cue* cue = prendi(comando, {Guasto::Lenta})) return {{cue->ritardoMs, r}};
        if (prendi(comando, {Guasto::Parziale})) return {{0, r.left(r.size() / 2)}};
        return {{0, r}};
    }

    void rifiuta(const QString& comando, const QString& motivo, QString& errore) {
        rifiutati << motivo + QStringLiteral(": ") + comando;
        errore = QStringLiteral("03");
    }

    // The rate a sale line must state for its department. A department without an index, such as
    // 11 at the start, gives "0".
    QString aliquota(int reparto) const {
        static const char* aliquote[] = {"22", "10", "5", "4", "0", "0"};
        const int k = indici.value(reparto, 0);
        return k >= 1 && k <= 6 ? QString::fromLatin1(aliquote[k - 1]) : QStringLiteral("0");
    }

    // The first line opens the document: totals start from zero and the heading depends on whether
    // a refund was announced. Later lines just add to the total, in cents.
    void riga(const QString& descrizione, qint64 importo) {
        if (!m_aperto) {
            m_aperto = true;
            m_totale = m_pagato = 0;
            stampato << (m_reso ? QStringLiteral("RESO") : QStringLiteral("SCONTRINO"));
        }
        m_totale += importo;
        stampato << descrizione + QLatin1Char(' ') +
                        QString::number(static_cast<double>(importo) / 100.0, 'f', 2);
    }

    QStringList esegui(const QString& comando, QString& errore) {
        for (const QChar c : comando)
            if (c.unicode() < 0x20) {
                rifiuta(comando, QStringLiteral("carattere di controllo"), errore);
                return {};
            }
        // The closing "/" yields an empty last field, so the sizes tested below are one more than
        // the fields sent.
        const QStringList f = comando.split(QLatin1Char('/'));
        // The RT query is the one command sent without its closing "/".
        if (!comando.endsWith(QLatin1Char('/')) && comando != QLatin1String(",/10")) {
            rifiuta(comando, QStringLiteral("campo non chiuso"), errore);
            return {};
        }
        // Logged before its fields are checked: a command refused for a bad field stands in both
        // comandi and rifiutati.
        comandi << comando;
        const QString cmd = f.value(0);
        if (cmd == QLatin1String("a"))
            return {QStringLiteral("12345678"), QStringLiteral("0"), QStringLiteral("XY")};
        if (cmd == QLatin1String(",")) return {rt ? QStringLiteral("1") : QStringLiteral("0")};
        if (cmd == QLatin1String("?")) return {};
        if (cmd == QLatin1String("e"))
            return {QStringLiteral("22.00"), QStringLiteral("10.00"), QStringLiteral("5.00"),
                    QStringLiteral("4.00"), QStringLiteral("0.00")};
        if (cmd == QLatin1String("d")) {
            const int r = f.value(1).toInt();
            return {QString::number(r), QString::number(indici.value(r, 0))};
        }
        if (cmd == QLatin1String("9"))
            return {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                    QStringLiteral("0"), QStringLiteral("0"), QString::number(ultimoScontrino)};
        if (cmd == QLatin1String("i"))
            return {QStringLiteral("0"), QStringLiteral("0"), QString::number(chiusura)};
        if (cmd == QLatin1String("3")) {
            // 3/kind/description//qty/price/dept/vat/; a deposit has "1" for its quantity
            const bool acconto = f.value(1) == QLatin1String("B");
            const int reparto = f.value(6).toInt();
            const QString prezzo = f.value(5);
            // Besides the shape of each field, the stated rate must match the department:
            // department 3 passes with "10" and is refused with "22".
            if (f.size() != 9 || reparto < 1 || reparto > 11 || !corrisponde(prezzo, "-?[0-9]+\\.[0-9]{2}") ||
                !corrisponde(f.value(4), acconto ? "1" : "[0-9]+\\.[0-9]{3}") ||
                f.value(7) != aliquota(reparto)) {
                rifiuta(comando, QStringLiteral("riga"), errore);
                return {};
            }
            const QString tipo = f.value(1);
            qint64 importo = centesimi(prezzo);
            // Price times quantity, rounded to the cent: 2.000 at 1.50 gives 300. The quantity of
            // a deposit is left out.
            if (!acconto) importo = qRound64(static_cast<double>(importo) * f.value(4).toDouble());
            // These kinds take away from the total, so their sign is turned.
            if (tipo == QLatin1String("G") || tipo == QLatin1String("M") || tipo == QLatin1String("B") ||
                tipo == QLatin1String("R"))
                importo = -importo;
            riga(acconto ? QStringLiteral("STORNO ACCONTO") : f.value(2), importo);
            return {};
        }
        if (cmd == QLatin1String("4")) {
            if (f.size() != 8 || !corrisponde(f.value(1), "[0-9]+\\.[0-9]{2}") || !m_aperto) {
                rifiuta(comando, QStringLiteral("sconto"), errore);
                return {};
            }
            const bool valore = f.value(6) == QLatin1String("1");
            qint64 s = centesimi(f.value(1));
            // Anything but "1" in the sixth field makes it a percentage of the total so far:
            // "10.00" on 1000 cents takes off 100.
            if (!valore) s = qRound64(static_cast<double>(m_totale) * f.value(1).toDouble() / 100.0);
            m_totale -= s;
            stampato << QStringLiteral("SCONTO -") + QString::number(static_cast<double>(s) / 100.0, 'f', 2);
            return {};
        }
        // Must come before the general payment, whose checks would refuse the empty fields of this
        // command. It closes the refund without moving the receipt number on.
        if (cmd == QLatin1String("5") && m_reso && comando == QLatin1String("5/1/0////")) {
            stampato << QStringLiteral("RESO CHIUSO");
            m_aperto = m_reso = false;
            ++ricevute;
            return {};
        }
        if (cmd == QLatin1String("5")) {
            const int tot = f.value(1).toInt();
            if (tot < 1 || tot > 10 || !corrisponde(f.value(2), "[0-9]+(,[0-9]+)?") ||
                f.value(4) != QLatin1String("1.000000") || !m_aperto) {
                rifiuta(comando, QStringLiteral("pagamento"), errore);
                return {};
            }
            const qint64 importo = centesimi(f.value(2));
            stampato << QStringLiteral("PAGAMENTO ") + QString::number(tot) + QLatin1Char(' ') + f.value(2);
            // An amount of zero pays what is left, and in a refund any amount settles the whole
            // total. On 1250 cents, "10" pays 1000 and a following "0" the other 250.
            m_pagato += m_reso ? m_totale : (importo == 0 ? m_totale - m_pagato : importo);
            // Paying the total or more closes the document; from the starting number 36 the first
            // one is logged as "CHIUSO 37". A further payment is refused until a new line opens a
            // document.
            if (m_pagato >= m_totale) {
                m_aperto = false;
                m_reso = false;
                ++ricevute;
                ++ultimoScontrino;
                stampato << QStringLiteral("CHIUSO ") + QString::number(ultimoScontrino);
            }
            return {};
        }
        if (cmd == QLatin1String("-")) {
            // Over the network the printer takes the refund of its own
            // document only with its serial number after the reference.
            if (!m_seriale && f.value(4) != QLatin1String("12MXY345678")) {
                rifiuta(comando, QStringLiteral("reso senza matricola"), errore);
                return {};
            }
            // Holds until the document is closed, so the next line opens with "RESO".
            m_reso = true;
            return {};
        }
        // Stands before the list of known commands, which accepts the other "x" forms without any
        // effect. Receipt numbers start over, so the next document closes as 1.
        if (cmd == QLatin1String("x") && f.value(1) == QLatin1String("7")) {
            stampato << QStringLiteral("CHIUSURA ") + QString::number(++chiusura);
            ultimoScontrino = 0;
            return {};
        }
        if (cmd == QLatin1String("7")) {
            if (f.size() != 5)
                rifiuta(comando, QStringLiteral("testo"), errore);
            else
                stampato << QStringLiteral("TESTO ") + f.value(3);
            return {};
        }
        static const QStringList noti = {QStringLiteral("I"), QStringLiteral("j"), QStringLiteral("q"),
                                         QStringLiteral("x"), QStringLiteral("m"), QStringLiteral("+"),
                                         QStringLiteral("@"), QStringLiteral("[")};
        if (!noti.contains(cmd)) {
            // An unknown command is taken out of comandi again. The code "02" must be set after
            // rifiuta, which writes "03".
            comandi.removeLast();
            rifiuta(comando, QStringLiteral("sconosciuto"), errore);
            errore = QStringLiteral("02");
        }
        return {};
    }

    bool m_seriale;
    QByteArray m_in;
    bool m_attesoFrame = false;
    bool m_aperto = false, m_reso = false;
    qint64 m_totale = 0, m_pagato = 0;
    Cue m_cue{Guasto::Silenzio, {}, 0, 0};
};

// A device name selects the serial protocol, an empty one the network; this is fixed for the life
// of the Modello.
MicrelecPrinterSim::MicrelecPrinterSim(const QString& device)
    : m_modello(std::make_shared<Modello>(!device.isEmpty())) {
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(
        device, [modello](const QByteArray& b) { return modello->ricevi(b); },
        [modello] { ++modello->connessioni; });
}

MicrelecPrinterSim::~MicrelecPrinterSim() = default;

bool MicrelecPrinterSim::pronto() const {
    return m_linea->pronto();
}
quint16 MicrelecPrinterSim::porta() const {
    return m_linea->porta();
}

void MicrelecPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

void MicrelecPrinterSim::impostaReparto(int reparto, int indice) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->indici[reparto] = indice;
}

void MicrelecPrinterSim::impostaRT(bool rt) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->rt = rt;
}

QStringList MicrelecPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}
QStringList MicrelecPrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}
QStringList MicrelecPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}
int MicrelecPrinterSim::ricevute() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ricevute;
}
int MicrelecPrinterSim::chiusura() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->chiusura;
}
int MicrelecPrinterSim::connessioni() const {
    return m_modello->connessioni.load();
}
// Clears the logs and the cues alone. Counters, departments and a document still open carry over,
// so a test that goes on after it starts from that state.
void MicrelecPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
