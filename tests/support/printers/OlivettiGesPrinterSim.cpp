/*
 * Simulates another family of fiscal printers for driver tests. PrinterLine passes received bytes
 * to Modello::ricevi, which cuts them into frames; frame checks and records the command, takes the
 * first matching cue, has esegui update the receipt unless the cue prevents it, and builds the
 * timed output. Two command sets share one receipt state: 1020 with 1030, which closes by itself
 * once nothing is due, and 1322 with a separate closing 1323. The callback and the public methods
 * reach the same Modello under its mutex.
 */
#include "tests/support/printers/OlivettiGesPrinterSim.h"

#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kXon = 0x11, kXoff = 0x13;

// The fields of a payload, the command code first; none when an element
// runs past the end.
std::optional<QStringList> elementi(const QByteArray& p) {
    // An empty payload gives an empty list, not nullopt; frame refuses both.
    QStringList out;
    qsizetype i = 0;
    while (i < p.size()) {
        const int n = static_cast<unsigned char>(p[i]) - 32;
        if (n < 0 || i + 1 + n > p.size()) return std::nullopt;
        out << QString::fromLatin1(p.mid(i + 1, n));
        i += 1 + n;
    }
    return out;
}

QByteArray elemento(const QString& t) {
    return QByteArray(1, static_cast<char>(32 + t.size())) + t.toLatin1();
}

// An empty field still takes its length byte, a space, so later fields keep their position. Echo
// "1020" with the field "0" sums to 231 + 81 = 312, sent as "0138".
QByteArray risposta(const QString& eco, const QStringList& campi) {
    QByteArray p = elemento(eco);
    for (const QString& c : campi)
        p += elemento(c);
    int somma = 0;
    for (char c : p)
        somma += static_cast<unsigned char>(c);
    return QByteArray(1, kStx) + p + QByteArray::number(somma, 16).toUpper().rightJustified(4, '0') +
           QByteArray(1, kEtx);
}

qint64 centesimi(const QString& t) {
    return qRound64(t.toDouble() * 100.0);
}

} // namespace

class OlivettiGesPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, stampato, rifiutati;
    int scontrini = 0;
    qint64 dovuto = 0; // cents still due on the open receipt
    bool aperto = false;

    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (;;) {
            while (!m_in.isEmpty() && m_in.at(0) != kStx)
                m_in.remove(0, 1); // the driver's ACK of our reply
            // Without an ETX the started frame waits in m_in for the next call; several frames in
            // one read are answered in order.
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
        // Six bytes make a frame with no payload; it passes here and, if its sum is right, is
        // refused below for lack of a command code.
        if (f.size() < 6) return rifiuta(QStringLiteral("frame corto"));
        const QByteArray p = f.mid(1, f.size() - 6);
        int somma = 0;
        for (char c : p)
            somma += static_cast<unsigned char>(c);
        if (f.mid(f.size() - 5, 4) != QByteArray::number(somma, 16).toUpper().rightJustified(4, '0'))
            return rifiuta(QStringLiteral("somma errata: ") + QString::fromLatin1(f));
        const auto campi = elementi(p);
        if (!campi || campi->isEmpty()) return rifiuta(QStringLiteral("elementi: ") + QString::fromLatin1(p));
        const QString codice = campi->front();
        const QStringList resto = campi->mid(1);
        // Noted before any cue applies, so commands met with NAK or silence on cue appear as well.
        comandi << (resto.isEmpty() ? codice : codice + u'|' + resto.join(u'|'));

        std::optional<Cue> cue;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            // Cues match on the code alone, not on the fields. The first match wins and leaves the
            // queue when volte reaches 0; -1 stays until azzera.
            if (!cues[i].comando.isEmpty() && cues[i].comando != codice) continue;
            cue = cues[i];
            if (cues[i].volte > 0 && --cues[i].volte == 0) cues.removeAt(i);
            break;
        }
        // A refused or unheard command is not carried out; a garbled reply
        // still follows a command that was.
        const bool rifiutato = cue && (cue->guasto == Guasto::Nak || cue->guasto == Guasto::Silenzio ||
                                       cue->guasto == Guasto::XoffTenuto || cue->guasto == Guasto::Stato);
        // A Stato cue skips esegui whatever campo1 holds, so even a reply of "0" leaves the
        // receipt as it was.
        const QStringList r = rifiutato ? QStringList{} : esegui(codice, resto);
        QString eco = codice;
        const QByteArray ack(1, kAck);
        if (!cue) return {{0, ack + risposta(eco, r)}};
        switch (cue->guasto) {
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Silenzio:
            return {};
        case Guasto::XoffTenuto: {
            QList<UscitaStampante> x;
            for (int i = 1; i <= 200; ++i)
                x << UscitaStampante{i * cue->ritardoMs, QByteArray(1, kXoff)};
            return x;
        }
        case Guasto::Xon:
            return {{0, ack + QByteArray(1, kXon) + risposta(eco, r)}};
        case Guasto::Xoff:
            return {{0, QByteArray(1, kXoff)}, {cue->ritardoMs, ack + risposta(eco, r)}};
        case Guasto::EcoSbagliata:
            // Only the echo differs: the command was carried out and the fields are its own.
            return {{0, ack + risposta(QStringLiteral("1099"), r)}};
        case Guasto::Stato:
            // The two empty strings hold places 2 and 3, so that campo4 arrives as field 4.
            return {{0, ack + risposta(eco, {cue->campo1, QString(), QString(), cue->campo4})}};
        case Guasto::Diviso: {
            const QByteArray t = risposta(eco, r);
            // Four bytes are STX, the length and two characters of the echo, so the first write
            // ends inside an element.
            return {{0, ack + t.left(4)}, {cue->ritardoMs, t.mid(4)}};
        }
        case Guasto::DueFrame:
            return {{0, ack + risposta(eco, r) + risposta(QStringLiteral("9999"), {QStringLiteral("0")})}};
        case Guasto::ByteIniziali:
            return {{0, QByteArray("\x7f") + risposta(eco, r)}};
        case Guasto::AckSolo:
            return {{0, ack}, {cue->ritardoMs, risposta(eco, r)}};
        case Guasto::Malformato:
            // '%' announces five characters where one stands before the four sum digits, and the
            // sum is a fixed "0000".
            return {{0, ack + QByteArray(1, kStx) + elemento(eco) + QByteArray("%0") + "0000" +
                            QByteArray(1, kEtx)}};
        }
        return {};
    }

    QList<UscitaStampante> rifiuta(const QString& motivo) {
        rifiutati << motivo;
        return {{0, QByteArray(1, kNak)}};
    }

    // n counts from 1; a field beyond the last one sent reads as empty, so callers need no size
    // check for optional fields.
    QString campo(const QStringList& c, int n) const { return n <= c.size() ? c[n - 1] : QString(); }

    // What the printer does with a command; the reply fields.
    QStringList esegui(const QString& codice, const QStringList& c) {
        if (codice == QLatin1String("1020")) {
            // aperto is not looked at: a second 1020 restarts the sum at 0. Field 1 changes the
            // heading only, not the sign of later rows.
            aperto = true;
            dovuto = 0;
            stampato << (campo(c, 1) == QLatin1String("2") ? QStringLiteral("RESO")
                                                           : QStringLiteral("SCONTRINO"));
        } else if (codice == QLatin1String("1021") || codice == QLatin1String("1023")) {
            // Unit price times quantity, which is 1 when field 8 is empty: "1.50" and "3" give
            // 450, or -450 for 1023.
            const qint64 prezzo = centesimi(campo(c, 7));
            const double qta = campo(c, 8).isEmpty() ? 1.0 : campo(c, 8).toDouble();
            const qint64 riga =
                qRound64(static_cast<double>(prezzo) * qta) * (codice == QLatin1String("1023") ? -1 : 1);
            // A row with "1" in field 13 is printed with its amount but adds nothing to dovuto.
            dovuto += campo(c, 13) == QLatin1String("1") ? 0 : riga;
            stampato << QStringLiteral("%1 R%2 %3").arg(campo(c, 6), campo(c, 3)).arg(riga);
        } else if (codice == QLatin1String("1025")) {
            stampato << QStringLiteral("VAR %1 %2 %3").arg(campo(c, 1), campo(c, 3), campo(c, 4));
        } else if (codice == QLatin1String("1030")) {
            const qint64 importo = campo(c, 4).isEmpty() ? dovuto : centesimi(campo(c, 4));
            stampato << QStringLiteral("PAG %1 %2").arg(campo(c, 1)).arg(importo);
            dovuto -= importo;
            // The payment itself closes: 500 paid on 450 leaves -50 and the receipt is counted.
            // With no receipt open, the payment is printed and nothing closes.
            if (aperto && dovuto <= 0) {
                aperto = false;
                ++scontrini;
                stampato << QStringLiteral("CHIUSO");
            }
        } else if (codice == QLatin1String("1322")) { // ELA 2.0 from here
            aperto = true;
            dovuto = 0;
            stampato << QStringLiteral("SCONTRINO");
        } else if (codice == QLatin1String("1341") || codice == QLatin1String("1342")) {
            const qint64 riga = centesimi(campo(c, 1)) * (codice == QLatin1String("1342") ? -1 : 1);
            dovuto += riga;
            stampato
                << QStringLiteral("%1 R%2 %3 (%4)").arg(campo(c, 2), campo(c, 4)).arg(riga).arg(campo(c, 5));
        } else if (codice == QLatin1String("1327") || codice == QLatin1String("1328")) {
            const qint64 v = centesimi(campo(c, 1));
            dovuto += codice == QLatin1String("1327") ? -v : v;
            stampato << QStringLiteral("VAR %1 %2").arg(v).arg(campo(c, 2));
        } else if (codice == QLatin1String("1329") || codice == QLatin1String("1330")) {
            // An empty amount counts as 0 here, where 1030 takes it as the whole rest, and closing
            // is left to 1323.
            const qint64 importo = centesimi(campo(c, 1));
            dovuto -= importo;
            stampato << QStringLiteral("PAG %1 %2").arg(campo(c, 2)).arg(importo);
        } else if (codice == QLatin1String("1323")) {
            // Checked before any change, so on an open receipt the driver can pay the rest after a
            // "31" and send 1323 again.
            if (!aperto || dovuto > 0) return {QStringLiteral("31")}; // not paid in full
            aperto = false;
            ++scontrini;
            stampato << QStringLiteral("CHIUSO");
        } else if (codice == QLatin1String("912")) {
            stampato << QStringLiteral("CASSETTO");
        } else if (codice == QLatin1String("112")) {
            stampato << campo(c, 1);
        } else if (codice == QLatin1String("1302")) {
            if (campo(c, 1) == QLatin1String("1"))
                return {QStringLiteral("0"), QString(), QStringLiteral("99MEY012345")};
            // The amount due goes back in field 4 with a decimal point, 450 as "4.50".
            return {QStringLiteral("0"), QString(), QString(),
                    QString::number(static_cast<double>(dovuto) / 100.0, 'f', 2)};
        } else if (codice == QLatin1String("1029")) {
            stampato << QStringLiteral("CASSETTO");
        } else if (codice == QLatin1String("1080")) {
            stampato << QStringLiteral("RAPPORTO ") + campo(c, 1);
        } else if (codice == QLatin1String("1081")) {
            stampato << QStringLiteral("CHIUSURA");
        }
        // Codes without a branch above end here too: they print nothing and are answered "0".
        return {QStringLiteral("0")};
    }

    QByteArray m_in;
};

OlivettiGesPrinterSim::OlivettiGesPrinterSim(const QString& device) : m_modello(std::make_shared<Modello>()) {
    // The callback owns a share of the model, so it does not depend on the address or lifetime of
    // this object.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

OlivettiGesPrinterSim::~OlivettiGesPrinterSim() = default;

bool OlivettiGesPrinterSim::pronto() const {
    return m_linea->pronto();
}

void OlivettiGesPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

QStringList OlivettiGesPrinterSim::comandi() const {
    // The list is copied under the lock, so the caller's one stays as it is while further commands
    // come in.
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}

QStringList OlivettiGesPrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}

QStringList OlivettiGesPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}

int OlivettiGesPrinterSim::scontrini() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->scontrini;
}

void OlivettiGesPrinterSim::azzera() {
    // scontrini, aperto, dovuto and a half-read frame are kept, so a count read after azzera still
    // includes the earlier receipts.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
