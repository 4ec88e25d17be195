/*
 * Plays a cash register that numbers its frames. The line hands incoming bytes to ricevi, which
 * cuts out frames from STX to ETX; frame checks each one, follows the sequence, applies the front
 * cue and calls esegui, which turns the command into a line of stampato or refuses it. The answers
 * go back with their delays. Tests queue cues and read the logs through accessors that take the
 * same mutex ricevi holds, so nothing called from ricevi may lock it again.
 */
#include "tests/support/printers/MacchiPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kLf = 0x0a, kCr = 0x0d, kNak = 0x15;

// Turns a digit string in cents into an amount: "00000360" gives 3.60, and the padding keeps 305
// at 3.05. Text that is no number comes back with a "?" in front, so it shows in the log.
QString euro(const QByteArray& cifre) {
    bool ok = false;
    const qint64 c = cifre.toLongLong(&ok);
    if (!ok) return QStringLiteral("?") + QString::fromLatin1(cifre);
    return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

class MacchiPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    bool avviato = false;
    // Empty until the first numbered frame, which may therefore carry any number.
    std::optional<int> ultimaSequenza;
    bool dopoAvvio = false;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        QList<UscitaStampante> out;
        for (;;) {
            const qsizetype stx = m_in.indexOf(kStx);
            // Without an STX no frame can have begun, so the bytes are dropped without a log
            // entry, as are those in front of an STX.
            if (stx < 0) {
                m_in.clear();
                break;
            }
            m_in.remove(0, stx);
            const qsizetype etx = m_in.indexOf(kEtx);
            // The frame is still incomplete: it stays in m_in, from its STX on, until more bytes
            // arrive.
            if (etx < 0) break;
            const QByteArray f = m_in.left(etx + 1);
            m_in.remove(0, etx + 1);
            out << frame(f);
        }
        return out;
    }

private:
    QList<UscitaStampante> frame(const QByteArray& f) {
        // STX, two check digits and ETX already take four bytes; the cuts from the end below rely
        // on that.
        if (f.size() < 4) {
            rifiutati << QStringLiteral("corto: ") + QString::fromLatin1(f.toHex(' '));
            return {{0, QByteArray(1, kNak)}};
        }
        // The check covers the STX too. For the start frame it is 0x02 xor 0x46 ("F"), so the
        // digits must be "44"; hex letters must be capitals.
        const QByteArray corpo = f.left(f.size() - 3);
        unsigned char x = 0;
        for (const char c : corpo)
            x ^= static_cast<unsigned char>(c);
        if (f.mid(f.size() - 3, 2) != QByteArray::number(x, 16).rightJustified(2, '0').toUpper()) {
            rifiutati << QStringLiteral("check: ") + QString::fromLatin1(f.toHex(' '));
            return {{0, QByteArray(1, kNak)}};
        }
        QByteArray testo = corpo.mid(1);
        // The start frame carries no sequence number of its own, but the next numbered frame has
        // to skip one.
        if (testo == "F") {
            avviato = true;
            dopoAvvio = true;
        } else {
            bool ok = false;
            const int n = testo.left(3).toInt(&ok);
            if (!ok) {
                rifiutati << QStringLiteral("sequenza: ") + QString::fromLatin1(testo);
                return {{0, QByteArray(1, kNak)}};
            }
            if (ultimaSequenza) {
                // Numbers wrap after 999: 999 is followed by 0, and with a start frame in between
                // 998 is followed by 0. A wrong number is logged, yet the frame is still carried
                // out.
                const int attesa = (*ultimaSequenza + (dopoAvvio ? 2 : 1)) % 1000;
                if (n != attesa) rifiutati << QStringLiteral("sequenza %1 invece di %2").arg(n).arg(attesa);
            }
            // The number read becomes the new base, so one gap is logged once. It counts even if a
            // cue then refuses the frame, while a frame with a bad check returned earlier and
            // leaves the base alone.
            ultimaSequenza = n;
            dopoAvvio = false;
            testo.remove(0, 3);
            if (!avviato) rifiutati << QStringLiteral("senza avvio: ") + QString::fromLatin1(testo);
        }
        comandi << QString::fromLatin1(testo);

        std::optional<Cue> cue;
        // Just the front cue is looked at: one waiting for another command holds back those behind
        // it. An empty comando fits any text.
        if (!cues.isEmpty() && testo.startsWith(cues.front().comando)) {
            cue = cues.front();
            if (cues.front().volte > 0 && --cues.front().volte == 0) cues.removeFirst();
        }
        const bool eseguito = !cue || (cue->guasto != Guasto::Silenzio && cue->guasto != Guasto::Nak &&
                                       cue->guasto != Guasto::Cr && cue->guasto != Guasto::Sconosciuto);
        // A command esegui refuses gets NAK whatever the cue says; the cue has been used up by
        // then.
        if (eseguito && !esegui(testo)) return {{0, QByteArray(1, kNak)}};
        QByteArray dati;
        // "G" is the one command with data to send: STX, "S750A IM0750000", ETX. For the others
        // dati stays empty, so DatiDopo has an effect on "G" alone.
        if (testo == "G") dati = QByteArray(1, kStx) + "S750A " + kMatricola + "000" + kEtx;
        const QByteArray ack(1, kAck);
        if (!cue) return {{0, ack + dati}};
        switch (cue->guasto) {
        case Guasto::Silenzio:
            return {};
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Cr:
            return {{0, QByteArray(1, kCr)}};
        case Guasto::LfPoiByte:
            return {{0, QByteArray(1, kLf)}, {cue->ritardoMs, QByteArray(1, '\x11')}};
        case Guasto::LfSolo:
            return {{0, QByteArray(1, kLf)}};
        case Guasto::Sconosciuto:
            return {{0, QByteArray(1, '\x7f')}};
        case Guasto::SoloAck:
            return {{0, ack}};
        case Guasto::DatiCorti:
            return {{0, ack + QByteArray(1, kStx) + "ab" + kEtx}};
        case Guasto::DatiDopo:
            return {{0, ack}, {cue->ritardoMs, dati}};
        }
        return {};
    }

    // Logs the reason and returns false, so that esegui can refuse in one statement and frame
    // answers NAK.
    bool rifiuta(const QByteArray& testo, const char* motivo) {
        rifiutati << QString::fromLatin1(motivo) + QStringLiteral(": ") + QString::fromLatin1(testo);
        return false;
    }

    static QString campo(const QByteArray& t) { return QString::fromLatin1(t).trimmed(); }

    // Prints what the command says; false for a command it does not know.
    bool esegui(const QByteArray& t) {
        if (t == "F" || t == "G") return true;
        const auto cifre = [](const QByteArray& s) {
            return !s.isEmpty() &&
                   std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        switch (t.at(0)) {
        case 'R':
            // 26 characters: "R", 2 digits of department, 12 of description, 3 spaces, 8 digits of
            // cents. "R04ACQUA          00000360" prints "VENDITA 04 ACQUA 3.60".
            if (t.size() != 26 || !cifre(t.mid(1, 2)) || t.mid(15, 3) != "   " || !cifre(t.mid(18)))
                return rifiuta(t, "riga");
            // All places are filled in one call, so a description that itself holds "%1" is not
            // expanded.
            stampato << QStringLiteral("VENDITA %1 %2 %3")
                            .arg(campo(t.mid(1, 2)), campo(t.mid(3, 12)), euro(t.mid(18)));
            return true;
        case 'r':
            if (t.size() != 11 || !cifre(t.mid(1))) return rifiuta(t, "reso");
            stampato << QStringLiteral("RESO %1 %2").arg(campo(t.mid(1, 2)), euro(t.mid(3)));
            return true;
        case 'S':
            if (t.size() != 9 || !cifre(t.mid(1))) return rifiuta(t, "sconto");
            stampato << QStringLiteral("SCONTO ") + euro(t.mid(1));
            return true;
        case 'I':
            if (t.size() < 5) return rifiuta(t, "percentuale");
            stampato << QStringLiteral("PERC %1 %2").arg(campo(t.mid(1, 2)), campo(t.mid(3)));
            return true;
        case 's':
            if (t != "s01") return rifiuta(t, "subtotale");
            stampato << QStringLiteral("SUBTOTALE");
            return true;
        case 'T':
            // 11 characters, with payment kind 00 or 01 and 8 digits of cents: "T0000001250"
            // prints "PAGAMENTO 00 12.50".
            if (t.size() != 11 || (t.mid(1, 2) != "00" && t.mid(1, 2) != "01") || !cifre(t.mid(3)))
                return rifiuta(t, "pagamento");
            stampato << QStringLiteral("PAGAMENTO %1 %2").arg(campo(t.mid(1, 2)), euro(t.mid(3)));
            return true;
        case 'f':
            if (t.size() != 17) return rifiuta(t, "codice fiscale");
            stampato << QStringLiteral("CF ") + campo(t.mid(1));
            return true;
        case 'p': {
            // 28 characters: "p", a two-digit kind, 24 of text and a closing "0". Kinds 01 and 03
            // open and close the document, and their text is not logged.
            if (t.size() != 28 || !t.endsWith('0')) return rifiuta(t, "non fiscale");
            const QByteArray tipo = t.mid(1, 2);
            const QString testo = campo(t.mid(3, 24));
            if (tipo == "00")
                stampato << QStringLiteral("TESTO ") + testo;
            else if (tipo == "01")
                stampato << QStringLiteral("APERTURA NF");
            else if (tipo == "02")
                stampato << QStringLiteral("TESTO NF ") + testo;
            else if (tipo == "03")
                stampato << QStringLiteral("CHIUSURA NF");
            else
                return rifiuta(t, "non fiscale");
            return true;
        }
        case 'C':
            if (t.size() != 7 || t.mid(2) != "00000" || t.at(1) < '0' || t.at(1) > '2')
                return rifiuta(t, "chiusura");
            stampato << QStringLiteral("CHIUSURA Z ") + QLatin1Char(t.at(1));
            return true;
        default:
            return rifiuta(t, "comando");
        }
    }

    QByteArray m_in;
};

MacchiPrinterSim::MacchiPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback keeps a share of the Modello rather than a pointer to this object, so the state
    // lasts as long as the line can call it.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

MacchiPrinterSim::~MacchiPrinterSim() = default;

bool MacchiPrinterSim::pronto() const {
    return m_linea->pronto();
}

void MacchiPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QStringList MacchiPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList MacchiPrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList MacchiPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

// The start flag and the last sequence number survive, so the next frame must still follow on from
// those before the reset.
void MacchiPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
