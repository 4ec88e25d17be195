/*
 * Simulates a fiscal printer for driver tests. PrinterLine hands received bytes to
 * Modello::ricevi, which cuts them into frames; frame checks the sum, splits the elements, records
 * the command, picks a matching cue, lets esegui change the receipt and builds the timed output. A
 * receipt opens with 1322, rows, adjustments and payments move dovuto, and 1323 closes it once
 * nothing is left due. The line's callback and the public methods share one Modello under its
 * mutex. A cue must be queued with guasta before the command it is to disturb arrives.
 */
#include "tests/support/printers/OlivettiEla16PrinterSim.h"

#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kXon = 0x11, kXoff = 0x13;

// The length goes in front as one byte offset by 32: "1322" becomes '$' (36) and the four digits,
// an empty text a single space.
QByteArray elemento(const QString& t) {
    return QByteArray(1, static_cast<char>(32 + t.size())) + t.toLatin1();
}

// The bytes are summed as unsigned, since a plain char above 127 could count as negative. The
// element of "0" gives 33 + 48 = 81, written "0051".
QByteArray somma(const QByteArray& dati) {
    unsigned s = 0;
    for (const char c : dati)
        s += static_cast<unsigned char>(c);
    return QByteArray::number(s % 65536u, 16).toUpper().rightJustified(4, '0');
}

// The reply to `codice`: its element again, then the status element.
QByteArray risposta(const QString& codice, const QString& stato) {
    const QByteArray corpo = elemento(codice) + elemento(stato);
    return QByteArray(1, kStx) + corpo + somma(corpo) + QByteArray(1, kEtx);
}

// An amount written with the decimal comma, in cents.
qint64 centesimi(QString t) {
    // "12,50" gives 1250. Text that is not a number gives 0, which command 1329 takes as paying
    // the rest.
    return qRound64(t.replace(u',', u'.').toDouble() * 100.0);
}

} // namespace

class OlivettiEla16PrinterSim::Modello {
public:
    // Guards the members of this class. ricevi holds it while frame, rifiuta and esegui run, so
    // these must not lock it again: the mutex is not recursive.
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    int scontrini = 0;
    int acks = 0;
    qint64 dovuto = 0;
    bool aperto = false;

    // Input may stop inside a frame or carry several: complete frames are answered in order, the
    // rest waits in m_in for the next call.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (;;) {
            // Bytes outside a frame are dropped so that STX stands at index 0; of these only the
            // driver's ACKs are counted.
            while (!m_in.isEmpty() && m_in.at(0) != kStx) {
                if (m_in.at(0) == kAck) ++acks;
                m_in.remove(0, 1);
            }
            const qsizetype etx = m_in.indexOf(kEtx);
            if (m_in.isEmpty() || etx < 0) break;
            const QByteArray f = m_in.left(etx + 1);
            m_in.remove(0, etx + 1);
            out << frame(f);
        }
        return out;
    }

private:
    QList<UscitaStampante> frame(const QByteArray& f) {
        // Seven bytes are the least possible: STX, one byte of payload, four sum digits and ETX. A
        // non-empty payload also guarantees takeFirst an element.
        if (f.size() < 7) return rifiuta(QStringLiteral("frame corto"));
        const QByteArray corpo = f.mid(1, f.size() - 6);
        if (f.mid(f.size() - 5, 4) != somma(corpo))
            return rifiuta(QStringLiteral("somma errata: ") + QString::fromLatin1(f));
        QStringList campi;
        for (qsizetype i = 0; i < corpo.size();) {
            const int n = static_cast<unsigned char>(corpo[i]) - 32;
            // A length byte below 32, or an element longer than what remains, refuses the whole
            // frame. A length of zero is a valid empty field.
            if (n < 0 || i + 1 + n > corpo.size())
                return rifiuta(QStringLiteral("elementi: ") + QString::fromLatin1(corpo));
            campi << QString::fromLatin1(corpo.mid(i + 1, n));
            i += 1 + n;
        }
        if (campi.size() > 6) return rifiuta(QStringLiteral("troppi campi: ") + QString::fromLatin1(corpo));
        const QString codice = campi.takeFirst();
        // Recorded before the cue is chosen, so commands met with NAK or silence on cue are listed
        // too, and the match below can compare with the last entry.
        comandi << (campi.isEmpty() ? codice : codice + u'|' + campi.join(u'|'));

        std::optional<Cue> cue;
        // The first matching cue in the queue wins. A positive volte counts down and the cue goes
        // at 0; -1 stays until azzera. The cue is copied first because removeAt destroys the
        // entry.
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (!cues[i].comando.isEmpty() && cues[i].comando != codice && cues[i].comando != comandi.last())
                continue;
            cue = cues[i];
            if (cues[i].volte > 0 && --cues[i].volte == 0) cues.removeAt(i);
            break;
        }
        // Statuses 0, 10 and 12 do not stop the command: with stato 10 on 1323 a paid receipt
        // closes and the reply says 10.
        const bool errore =
            cue && cue->guasto == Guasto::Stato && cue->stato != 0 && cue->stato != 10 && cue->stato != 12;
        const bool inascoltato = cue && (cue->guasto == Guasto::Nak || cue->guasto == Guasto::Silenzio ||
                                         cue->guasto == Guasto::XoffTenuto);
        // An error status, or a command never heard, is not carried out.
        QString stato = QStringLiteral("0");
        if (errore)
            stato = QString::number(cue->stato);
        else if (!inascoltato)
            stato = esegui(codice, campi);
        // The cue's status replaces the one from esegui, even when that was a refusal.
        if (!errore && cue && cue->guasto == Guasto::Stato) stato = QString::number(cue->stato);
        const QByteArray ack(1, kAck);
        const QByteArray r = risposta(codice, stato);
        if (!cue) return {{0, ack + r}};
        switch (cue->guasto) {
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Silenzio:
            return {};
        case Guasto::XoffTenuto: {
            QList<UscitaStampante> x;
            // The delays grow from a common start: with ritardoMs at 50 the XOFFs fall at 50, 100
            // and so on up to 10000 ms.
            for (int i = 1; i <= 200; ++i)
                x << UscitaStampante{i * cue->ritardoMs, QByteArray(1, kXoff)};
            return x;
        }
        case Guasto::Xon:
            return {{0, ack + QByteArray(1, kXon) + r}};
        case Guasto::Xoff:
            return {{0, QByteArray(1, kXoff)}, {cue->ritardoMs, ack + r}};
        case Guasto::AltroCodice:
            return {{0, ack + risposta(QStringLiteral("9999"), QStringLiteral("0")) + r}};
        case Guasto::Stato:
            return {{0, ack + r}};
        case Guasto::Diviso:
            return {{0, ack + r.left(4)}, {cue->ritardoMs, r.mid(4)}};
        case Guasto::DueFrame:
            return {{0, ack + r + risposta(codice, QStringLiteral("3"))}};
        case Guasto::ByteIniziali:
            return {{0, QByteArray("\x7fZZ") + r}};
        case Guasto::Malformato:
            // '%' (37) announces five characters but one follows before ETX, and the sum is left
            // out. The command itself has already gone through esegui.
            return {
                {0, ack + QByteArray(1, kStx) + elemento(codice) + QByteArray("%0") + QByteArray(1, kEtx)}};
        }
        return {};
    }

    // A refused frame is not listed in comandi, uses up no cue and leaves the receipt alone.
    QList<UscitaStampante> rifiuta(const QString& motivo) {
        rifiutati << motivo;
        return {{0, QByteArray(1, kNak)}};
    }

    static QString campo(const QStringList& c, int n) { return n <= c.size() ? c[n - 1] : QString(); }

    // What the printer does with a command; its status.
    QString esegui(const QString& codice, const QStringList& c) {
        const QString ok = QStringLiteral("0");
        const QString incompatibile = QStringLiteral("5");
        if (codice == QLatin1String("1322")) {
            if (aperto) return incompatibile;
            aperto = true;
            dovuto = 0;
            stampato << QStringLiteral("SCONTRINO");
        } else if (codice == QLatin1String("1325") || codice == QLatin1String("1326")) {
            // Rows need exactly five fields. 1326 books its amount with a minus: "2,50" lowers
            // dovuto by 250.
            if (!aperto || c.size() != 5) return incompatibile;
            const qint64 importo = centesimi(campo(c, 1)) * (codice == QLatin1String("1326") ? -1 : 1);
            dovuto += importo;
            stampato << QStringLiteral("%1 %2 IVA %3 (%4) %5")
                            .arg(campo(c, 2).trimmed())
                            .arg(importo)
                            .arg(campo(c, 3), campo(c, 4),
                                 codice == QLatin1String("1326") ? QStringLiteral("RESO") : QString());
            stampato.last() = stampato.last().trimmed();
        } else if (codice == QLatin1String("1327") || codice == QLatin1String("1328")) {
            if (!aperto) return incompatibile;
            const qint64 v = centesimi(campo(c, 1));
            dovuto += codice == QLatin1String("1327") ? -v : v;
            stampato << (QStringLiteral("%1 %2 %3")
                             .arg(codice == QLatin1String("1327") ? QStringLiteral("SCONTO")
                                                                  : QStringLiteral("MAGG."))
                             .arg(v)
                             .arg(campo(c, 2)))
                            .trimmed();
        } else if (codice == QLatin1String("1332")) {
            if (!aperto) return incompatibile;
            stampato << QStringLiteral("SUBTOTALE %1").arg(dovuto);
        } else if (codice == QLatin1String("1329")) {
            if (!aperto) return incompatibile;
            // No fields, or an amount of 0: the rest is paid.
            const qint64 importo =
                c.isEmpty() || centesimi(campo(c, 1)) == 0 ? dovuto : centesimi(campo(c, 1));
            const QString nome = c.size() >= 2 ? campo(c, 2) : QStringLiteral("CONTANTE");
            stampato << QStringLiteral("PAGAMENTO %1 %2").arg(nome).arg(importo);
            // Overpaying is allowed: "20,00" against 1250 leaves -750, which 1323 accepts because
            // it refuses only a positive rest.
            dovuto -= importo;
        } else if (codice == QLatin1String("1323")) {
            if (!aperto || dovuto > 0) return incompatibile;
            aperto = false;
            ++scontrini;
            stampato << QStringLiteral("CHIUSO");
        } else if (codice == QLatin1String("1333")) {
            stampato << QStringLiteral("RAPPORTO TOTALI");
        } else if (codice == QLatin1String("1334")) {
            if (aperto) return incompatibile;
            stampato << QStringLiteral("CHIUSURA FISCALE");
        } else if (codice == QLatin1String("112")) {
            stampato << campo(c, 1);
        } else if (codice == QLatin1String("115")) {
            stampato << QStringLiteral("TAGLIO");
        } else if (codice == QLatin1String("912")) {
            stampato << QStringLiteral("CASSETTO");
        } else if (codice != QLatin1String("1300")) {
            return QStringLiteral("2"); // not a command of this printer
        }
        return ok;
    }

    // Holds the unfinished frame between calls; once ricevi returns it is empty or starts with
    // STX.
    QByteArray m_in;
};

OlivettiEla16PrinterSim::OlivettiEla16PrinterSim(const QString& device)
    : m_modello(std::make_shared<Modello>()) {
    // The lambda keeps its own shared_ptr instead of this, so the model lives as long as the line
    // can call it.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

OlivettiEla16PrinterSim::~OlivettiEla16PrinterSim() = default;

bool OlivettiEla16PrinterSim::pronto() const {
    return m_linea->pronto();
}

void OlivettiEla16PrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    // Appended, so of two cues for the same command the older one is used up first.
    m_modello->cues << cue;
}

QStringList OlivettiEla16PrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList OlivettiEla16PrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList OlivettiEla16PrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

int OlivettiEla16PrinterSim::scontrini() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->scontrini;
}

int OlivettiEla16PrinterSim::acks() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->acks;
}

void OlivettiEla16PrinterSim::azzera() {
    // Clears the records and the pending cues only. aperto, dovuto, scontrini and m_in keep their
    // values, so a receipt left open still makes the next 1322 answer 5.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
    m_modello->acks = 0;
}

} // namespace bn::test
