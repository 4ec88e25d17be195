/*
 * Plays the register's end of the conversation: bytes that reach the line go to Modello::ricevi,
 * which cuts them into frames, and frame() checks each one, looks for a cue, has esegui() carry
 * the command out and builds the timed answer. A receipt is opened by 1020, filled by 1021, 1023
 * and 1025 and closed by the 1030 that brings the amount due to zero; a return needs an accepted
 * 1069 first. The model is shared between the test's object and the closure that runs in the
 * line's thread. Its mutex is taken at the outer edge, in ricevi and in the public methods that
 * touch the model, so the methods inside assume it is held.
 */
#include "tests/support/printers/OlivettiRtPrinterSim.h"

#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace bn::test {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kNak = 0x15, kXon = 0x11, kXoff = 0x13;

// The fields of a command text, the code first; none when a field runs
// past the end.
std::optional<QStringList> campiTesto(const QByteArray& t) {
    // Each field is one length character, 32 plus the length, then that many bytes: in "$1033!0"
    // the '$' is 36, so four bytes follow, and '!' is 33, so one does.
    QStringList out;
    qsizetype i = 0;
    while (i < t.size()) {
        // Read as unsigned, so that a byte of 0x80 or more gives a large length instead of a
        // negative one.
        const int n = static_cast<unsigned char>(t[i]) - 32;
        // A field may end exactly at the end of the text; one byte further and the whole text is
        // refused, the fields already read included.
        if (n < 0 || i + 1 + n > t.size()) return std::nullopt;
        out << QString::fromLatin1(t.mid(i + 1, n));
        i += 1 + n;
    }
    // An empty text gives an empty list and not nullopt, which is why frame() tests for both.
    return out;
}

// The inverse of one step of campiTesto: "0" becomes "!0", and an empty text a single space. The
// length has to fit in one byte with the 32 added, so at most 223 characters.
QByteArray campo(const QString& t) {
    return QByteArray(1, static_cast<char>(32 + t.size())) + t.toLatin1();
}

// Sum of the bytes as upper-case hex, padded to four digits: "!0" is 0x21 + 0x30 = 0x51, so
// "0051".
QByteArray somma(const QByteArray& t) {
    int s = 0;
    for (char c : t)
        s += static_cast<unsigned char>(c);
    return QByteArray::number(s, 16).toUpper().rightJustified(4, '0');
}

// Amounts are kept as whole cents from here on. The rounding matters: 1.15 * 100 falls just below
// 115 in floating point and a plain cast would give 114. An empty or unreadable field counts as 0.
qint64 centesimi(const QString& t) {
    return qRound64(t.toDouble() * 100.0);
}

// Cents back to text with two decimals: 1234 gives "12.34", -250 gives "-2.50".
QString euro(qint64 c) {
    return QString::number(static_cast<double>(c) / 100.0, 'f', 2);
}

// 42 gives "0042"; a number of more than four digits is left whole.
QString quattro(int n) {
    return QString::number(n).rightJustified(4, u'0');
}

// `chiusura` is the closure the document falls in, one more than the last closure made when it was
// printed. `annullato` is set by 1062 and keeps a document from being voided twice.
struct Documento {
    int chiusura = 0, numero = 0;
    QDate data;
    bool annullato = false;
};

} // namespace

// The register's state and its protocol. The public fields are what the outer class reads and
// sets, under `mutex`.
class OlivettiRtPrinterSim::Modello {
public:
    explicit Modello(bool rete) : rete(rete) {}

    // Network mode: frames carry no check, in either direction.
    const bool rete;
    // Not recursive: nothing called from ricevi, chiudiDaTastiera or annullaDaTastiera may lock it
    // again.
    mutable QMutex mutex;
    QList<Cue> cues;
    QStringList comandi, testi, stampato, rifiutati, display;
    QString matricola = QStringLiteral("72MEY004242");
    bool rt = true;
    // Both hold the last number used. The first receipt from this state is therefore document 17
    // of closure 42.
    int scontrini = 0, chiusura = 41, documento = 16;
    QDate oggi = QDate::currentDate();
    // Grows with every document closed by payment. Neither a closure nor azzera empties it, so
    // older documents can still be voided or returned.
    QList<Documento> documenti;

    // Takes whatever one read delivered, which may be part of a frame or several. Complete frames
    // are answered in order of arrival, and an unfinished one stays in m_in for the next call.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        QList<UscitaStampante> out;
        m_in += bytes;
        for (;;) {
            while (!m_in.isEmpty() && m_in.at(0) != kStx)
                m_in.remove(0, 1); // the driver's ACK of an answer
            const qsizetype etx = m_in.indexOf(kEtx);
            // Without an ETX the frame is still arriving, so its bytes are kept and not refused.
            if (m_in.isEmpty() || etx < 0) break;
            const QByteArray f = m_in.left(etx + 1);
            m_in.remove(0, etx + 1);
            out << frame(f);
        }
        return out;
    }

private:
    // STX, text, check (serial only), ETX.
    QByteArray risposta(const QString& eco, const QStringList& campi, bool sommaErrata = false) const {
        // The echo of the command is simply the first field. For "1033" with the single field "0"
        // the text is "$1033!0", and on the serial line the check after it is "013C".
        QByteArray t = campo(eco);
        for (const QString& c : campi)
            t += campo(c);
        return cornice(t, sommaErrata);
    }
    // Takes a text that is already encoded, so that the cues with malformed fields can pass theirs
    // and still get a matching check.
    QByteArray cornice(const QByteArray& t, bool sommaErrata = false) const {
        QByteArray f(1, kStx);
        f += t;
        if (!rete) f += sommaErrata ? QByteArray("FFFF") : somma(t);
        return f + QByteArray(1, kEtx);
    }

    // Checks run from the outside in: size, check, fields. A frame that fails one is refused
    // before it is logged as a command or uses up a cue.
    QList<UscitaStampante> frame(const QByteArray& f) {
        // Bytes after the text: the ETX, with four check characters before it on the serial line.
        const int coda = rete ? 1 : 5;
        // STX, at least one byte of text and the tail: 3 bytes on the network, 7 on the serial
        // line.
        if (f.size() < 2 + coda) return rifiuta(QStringLiteral("frame corto"));
        const QByteArray t = f.mid(1, f.size() - 1 - coda);
        // The comparison is exact, so a check in lower-case hex is refused too.
        if (!rete && f.mid(f.size() - 5, 4) != somma(t))
            return rifiuta(QStringLiteral("somma errata: ") + QString::fromLatin1(f));
        const auto campi = campiTesto(t);
        if (!campi || campi->isEmpty()) return rifiuta(QStringLiteral("campi: ") + QString::fromLatin1(t));
        const QString codice = campi->front();
        const QStringList c = campi->mid(1);
        // Logged before any cue is looked at, so a command that gets a NAK or silence on cue still
        // shows up in `comandi`.
        comandi << (c.isEmpty() ? codice : codice + u'|' + c.join(u'|'));
        testi << QString::fromLatin1(t);

        // The first cue that fits wins, in the order they were added. It is copied because
        // removing a used-up cue would leave a reference dangling. A count that is not above zero
        // is never used up.
        std::optional<Cue> cue;
        for (qsizetype i = 0; i < cues.size(); ++i) {
            if (!cues[i].comando.isEmpty() && cues[i].comando != codice) continue;
            cue = cues[i];
            if (cues[i].volte > 0 && --cues[i].volte == 0) cues.removeAt(i);
            break;
        }
        // A refused or unheard command is not carried out.
        const bool fermo = cue && (cue->guasto == Guasto::Nak || cue->guasto == Guasto::Silenzio ||
                                   cue->guasto == Guasto::XoffTenuto || cue->guasto == Guasto::Stato);
        // The command takes effect here, before the answer is shaped. A delay in the cases below
        // holds back only bytes: the state and the paper have already changed.
        QStringList r = fermo ? QStringList{} : esegui(codice, c);
        const QByteArray ack(1, kAck);
        if (!cue) return {{0, ack + risposta(codice, r)}};
        switch (cue->guasto) {
        case Guasto::Nak:
            return {{0, QByteArray(1, kNak)}};
        case Guasto::Silenzio:
            return {};
        case Guasto::XoffTenuto: {
            QList<UscitaStampante> x;
            // A long but finite run, each XOFF with its own delay: at the default 50 ms the last
            // one goes after 25 seconds.
            for (int i = 1; i <= 500; ++i)
                x << UscitaStampante{i * cue->ritardoMs, QByteArray(1, kXoff)};
            return x;
        }
        case Guasto::Xon:
            return {{0, ack + QByteArray(1, kXon) + risposta(codice, r)}};
        case Guasto::Xoff:
            // PrinterLine sends a leading ACK at once even when the piece is delayed, so the
            // driver sees XOFF, then ACK, and the answer after ritardoMs.
            return {{0, QByteArray(1, kXoff)}, {cue->ritardoMs, ack + risposta(codice, r)}};
        case Guasto::Lenta:
            // No ACK in front, otherwise it would go out at once; this way the line is quiet until
            // the delay is over.
            return {{cue->ritardoMs, risposta(codice, r)}};
        case Guasto::AckSolo:
            return {{0, ack}, {cue->ritardoMs, risposta(codice, r)}};
        case Guasto::Diviso: {
            const QByteArray a = risposta(codice, r);
            // Four bytes of the answer are STX, the length character and two digits of the code,
            // so for a four-digit code the cut falls inside the echo.
            return {{0, ack + a.left(4)}, {cue->ritardoMs, a.mid(4)}};
        }
        case Guasto::EcoSbagliata:
            return {{0, ack + risposta(QStringLiteral("1099"), r)}};
        case Guasto::ByteIniziali:
            // The stray byte takes the place of the ACK, which is not sent.
            return {{0, QByteArray("\x7f") + risposta(codice, r)}};
        case Guasto::CampoLungo:
            // '%' is 37 and announces five bytes, but the text has only one left. The check is
            // computed on this text, so only the length is wrong.
            return {{0, ack + cornice(campo(codice) + QByteArray("%0"))}};
        case Guasto::LunghezzaBassa:
            // 16 - 32 makes the length negative. The "0" is a separate literal because a hex
            // escape swallows the hex digits that follow it.
            return {{0, ack + cornice(campo(codice) + QByteArray("\x10") + "0")}};
        case Guasto::SommaErrata:
            // Makes a difference only on the serial line; on the network there is no check to
            // spoil and the answer is the normal one.
            return {{0, ack + risposta(codice, r, true)}};
        case Guasto::Stato:
            return {{0, ack + risposta(codice, {cue->campo1, QString(), QString(), cue->campo4})}};
        case Guasto::Dopo:
            // Padded so that field 4 exists: the single "0" of most commands becomes campo1,
            // empty, empty, campo4. Fields 2 and 3 keep what the command answered.
            while (r.size() < 4)
                r << QString();
            r[0] = cue->campo1;
            r[3] = cue->campo4;
            return {{0, ack + risposta(codice, r)}};
        case Guasto::CampiExtra:
            return {{0, ack + risposta(codice, r + QStringList{QStringLiteral("X"), QStringLiteral("Y")})}};
        }
        return {};
    }

    // For frames that cannot be read. A readable command that is not allowed gets ACK and a frame
    // with status "3" instead.
    QList<UscitaStampante> rifiuta(const QString& motivo) {
        rifiutati << motivo;
        return {{0, QByteArray(1, kNak)}};
    }

    // Fields count from 1, after the code. Trailing fields the driver left out read as empty, so
    // callers need no size checks; n must be at least 1.
    static QString p(const QStringList& c, int n) { return n <= c.size() ? c[n - 1] : QString(); }

    // `rif` is closure and document, four digits each: "00420017" is document 17 of closure 42.
    // The date must match as well, as ddMMyyyy. The pointer is into `documenti` and must not be
    // kept across a change of the list.
    Documento* trova(const QString& rif, const QString& data) {
        if (rif.size() != 8) return nullptr;
        for (Documento& d : documenti)
            if (quattro(d.chiusura) + quattro(d.numero) == rif &&
                d.data.toString(QStringLiteral("ddMMyyyy")) == data)
                return &d;
        return nullptr;
    }

    // What the register does with a command; the answer fields.
    QStringList esegui(const QString& codice, const QStringList& c) {
        // Field 1 of an answer is the status: "0" for done, "3" for refused.
        const QStringList fatto = {QStringLiteral("0")};
        const QStringList errore = {QStringLiteral("3")};
        if (codice == QLatin1String("1033") || codice == QLatin1String("1099")) return fatto;
        if (codice == QLatin1String("1302")) {
            // The place of the value depends on the question: the serial number comes in field 3,
            // the counters in field 4, the closure padded to four digits and the document not.
            if (p(c, 1) == QLatin1String("1")) return {QStringLiteral("0"), QString(), matricola};
            if (p(c, 2) == QLatin1String("40"))
                return {QStringLiteral("0"), QString(), QString(), quattro(chiusura)};
            if (p(c, 2) == QLatin1String("30"))
                return {QStringLiteral("0"), QString(), QString(), QString::number(documento)};
            return errore;
        }
        if (codice == QLatin1String("1064")) return {QStringLiteral("0"), QStringLiteral("1")};
        if (codice == QLatin1String("5300"))
            return {QStringLiteral("0"), QString(), rt ? QStringLiteral("4") : QStringLiteral("3")};
        if (codice == QLatin1String("1020")) {
            // Refused before anything is touched, so the attempt leaves the receipt state as it
            // was.
            if (p(c, 1) == QLatin1String("2") && !m_resoAutorizzato) return errore;
            m_aperto = true;
            m_reso = p(c, 1) == QLatin1String("2");
            // Amounts and the subtotal mark start afresh, or a discount could be computed on a
            // line of the receipt before.
            m_dovuto = m_ultimaRiga = 0;
            m_subtotale = false;
            stampato << (m_reso ? QStringLiteral("RESO") : QStringLiteral("SCONTRINO"));
            return fatto;
        }
        if (codice == QLatin1String("1021") || codice == QLatin1String("1023")) {
            if (!m_aperto) return errore;
            // Quantity: field 8 if given; otherwise 0 when field 13 is "1", which prints the line
            // at 0.00; otherwise 1.
            const double qta = !p(c, 8).isEmpty()               ? p(c, 8).toDouble()
                               : p(c, 13) == QLatin1String("1") ? 0.0
                                                                : 1.0;
            // Rounded per line: "0.99" by "0.333" is 32.967 cents, so 33. 1023 gives the same
            // amount with a minus sign.
            const qint64 riga = qRound64(static_cast<double>(centesimi(p(c, 7))) * qta) *
                                (codice == QLatin1String("1023") ? -1 : 1);
            m_dovuto += riga;
            m_ultimaRiga = riga;
            // From here a percentage applies to this line again, not to the subtotal.
            m_subtotale = false;
            stampato << QStringLiteral("%1 R%2 %3").arg(p(c, 6), p(c, 3), euro(riga));
            return fatto;
        }
        if (codice == QLatin1String("1025")) {
            if (!m_aperto) return errore;
            // Types 1 and 3 are percentages, the others amounts. Types up to 2 lower what is due,
            // higher ones raise it.
            const int tipo = p(c, 1).toInt();
            qint64 v = centesimi(p(c, 4));
            if (tipo == 1 || tipo == 3) {
                // A percentage is taken on the whole amount due after a subtotal, or when field 2
                // is "1", and otherwise on the last line: 10 on a line of 1000 cents gives 100.
                // The last line is not updated, so a second percentage starts from 1000 again.
                const qint64 base = m_subtotale || p(c, 2) == QLatin1String("1") ? m_dovuto : m_ultimaRiga;
                v = qRound64(static_cast<double>(base) * p(c, 4).toDouble() / 100.0);
            }
            m_dovuto += tipo <= 2 ? -v : v;
            stampato << QStringLiteral("VAR %1 %2").arg(p(c, 3), euro(tipo <= 2 ? -v : v));
            return fatto;
        }
        if (codice == QLatin1String("1028")) {
            if (!m_aperto) return errore;
            // Stays set until the next sale line or the next receipt; a variation does not clear
            // it.
            m_subtotale = true;
            stampato << QStringLiteral("SUBTOTALE ") + euro(m_dovuto);
            return fatto;
        }
        if (codice == QLatin1String("1030")) {
            if (!m_aperto) return errore;
            // No amount means the whole rest.
            const qint64 importo = p(c, 4).isEmpty() ? m_dovuto : centesimi(p(c, 4));
            stampato << QStringLiteral("PAGAMENTO %1 %2").arg(p(c, 1), euro(importo));
            m_dovuto -= importo;
            // A part payment leaves the receipt open: 400 on 1000 leaves 600 due. Paying more than
            // is due closes it as well.
            if (m_dovuto <= 0) {
                m_aperto = false;
                // One authorisation serves one document: the next return needs a new 1069.
                m_resoAutorizzato = false;
                ++documento;
                ++scontrini;
                // The open closure has no number of its own until 1081 makes it, hence the + 1.
                // `documento` has to be raised first, as it is the number this document takes.
                documenti << Documento{chiusura + 1, documento, oggi};
                stampato << QStringLiteral("%1 N. %2-%3")
                                .arg(m_reso ? QStringLiteral("RESO") : QStringLiteral("SCONTRINO"),
                                     quattro(chiusura + 1), quattro(documento));
            }
            return fatto;
        }
        if (codice == QLatin1String("1032")) {
            if (!m_aperto) return errore;
            if (!p(c, 1).isEmpty()) stampato << QStringLiteral("CF ") + p(c, 1);
            // The brackets make blanks at either end of the code visible to a test.
            if (!p(c, 3).isEmpty()) stampato << QStringLiteral("LOTTERIA [") + p(c, 3) + u']';
            return fatto;
        }
        if (codice == QLatin1String("112")) {
            // Free text is printed whether a receipt is open or not.
            stampato << p(c, 1);
            return fatto;
        }
        if (codice == QLatin1String("1320") || codice == QLatin1String("1321")) {
            stampato << (codice == QLatin1String("1320") ? QStringLiteral("NON FISCALE")
                                                         : QStringLiteral("FINE NON FISCALE"));
            return fatto;
        }
        if (codice == QLatin1String("1029")) {
            stampato << QStringLiteral("CASSETTO");
            return fatto;
        }
        if (codice == QLatin1String("122")) {
            stampato << QStringLiteral("BARCODE %1 %2").arg(p(c, 1), p(c, 2));
            return fatto;
        }
        if (codice == QLatin1String("1080")) {
            const QString k = p(c, 1);
            stampato << (k == QLatin1String("10")  ? QStringLiteral("LETTURA GIORNALIERA")
                         : k == QLatin1String("1") ? QStringLiteral("GIORNALE IVA")
                         : k == QLatin1String("4") ? QStringLiteral("RAPPORTO TOTALI")
                                                   : QStringLiteral("RAPPORTO ") + k);
            return fatto;
        }
        if (codice == QLatin1String("1081")) {
            // The closure just made takes the next number and numbering restarts: after 41 this is
            // 42, and the next receipt is document 1 of closure 43.
            ++chiusura;
            documento = 0;
            stampato << QStringLiteral("CHIUSURA ") + quattro(chiusura);
            return fatto;
        }
        if (codice == QLatin1String("1385")) {
            stampato << QStringLiteral("STOP GIORNALE");
            return fatto;
        }
        if (codice == QLatin1String("1380")) {
            // Field 2 "1" together with field 4 "9" asks for the reprint of one kind of document;
            // other combinations print a range of the journal.
            if (p(c, 2) == QLatin1String("1") && p(c, 4) == QLatin1String("9"))
                stampato << QStringLiteral("RISTAMPA %1 %2-%3").arg(p(c, 1), p(c, 6), p(c, 7));
            else
                stampato << QStringLiteral("GIORNALE %1-%2 %3-%4").arg(p(c, 1), p(c, 3), p(c, 6), p(c, 7));
            return fatto;
        }
        if (codice == QLatin1String("1335")) {
            stampato << QStringLiteral("GIORNALE DETTAGLIO %1-%2").arg(p(c, 1), p(c, 2));
            return fatto;
        }
        if (codice == QLatin1String("312") || codice == QLatin1String("212")) {
            // Goes to the display log, not to the paper, with the code kept so that the two
            // commands can be told apart.
            display << QStringLiteral("%1/%2 %3").arg(codice, p(c, 1), p(c, 2));
            return fatto;
        }
        if (codice == QLatin1String("1062")) {
            Documento* d = trova(p(c, 4), p(c, 5));
            // An unknown document and one already voided are treated alike.
            const bool ok = d && !d->annullato;
            // With "4" the command only asks: "0" in field 2 if the document can be voided, "2" if
            // not, and nothing changes. The status stays "0" in both cases.
            if (p(c, 1) == QLatin1String("4"))
                return {QStringLiteral("0"), ok ? QStringLiteral("0") : QStringLiteral("2")};
            if (!ok) return errore;
            d->annullato = true;
            stampato << QStringLiteral("ANNULLO ") + p(c, 4);
            return fatto;
        }
        if (codice == QLatin1String("1069")) {
            // A document of another register is taken on its serial number.
            const bool altro = !p(c, 6).isEmpty() && p(c, 6) != matricola;
            const bool ok = altro || trova(p(c, 2), p(c, 3));
            // The same kind of question as in 1062, for a return.
            if (p(c, 1) == QLatin1String("4"))
                return {QStringLiteral("0"), ok ? QStringLiteral("0") : QStringLiteral("2")};
            if (!ok) return errore;
            // Lets the next 1020 of type "2" through, and holds until a document is closed.
            m_resoAutorizzato = true;
            stampato << QStringLiteral("RESO SU %1 %2").arg(p(c, 2), p(c, 6));
            return fatto;
        }
        // A code not handled above is refused in the answer, not with a NAK.
        return errore;
    }

public:
    // Goes through the same 1030 as the driver, with an empty amount for the whole rest, so the
    // counters and `documenti` move as usual. It bypasses frame() and so does not appear in
    // `comandi`.
    void chiudiDaTastiera() {
        if (!m_aperto) return;
        esegui(QStringLiteral("1030"), {QStringLiteral("1"), QString(), QString(), QString()});
    }
    // Leaves the counters and a return's authorisation alone, so the return can be started again
    // without another 1069.
    void annullaDaTastiera() {
        if (!m_aperto) return;
        m_aperto = false;
        stampato << QStringLiteral("ANNULLATO");
    }

private:
    // Bytes received that do not yet make a whole frame.
    QByteArray m_in;
    bool m_aperto = false, m_reso = false, m_resoAutorizzato = false, m_subtotale = false;
    // In cents: what is still to pay, and the last sale line as the base for percentages.
    qint64 m_dovuto = 0, m_ultimaRiga = 0;
};

OlivettiRtPrinterSim::OlivettiRtPrinterSim(const QString& device)
    : m_modello(std::make_shared<Modello>(device.isEmpty())) {
    // The closure holds its own share of the model and not `this`, so the line's thread can use it
    // for as long as the line exists.
    auto modello = m_modello;
    m_linea =
        std::make_unique<PrinterLine>(device, [modello](const QByteArray& b) { return modello->ricevi(b); });
}

// Members go in reverse order: the line first, which stops its thread, and then the simulator's
// hold on the model.
OlivettiRtPrinterSim::~OlivettiRtPrinterSim() = default;

bool OlivettiRtPrinterSim::pronto() const {
    return m_linea->pronto();
}

quint16 OlivettiRtPrinterSim::porta() const {
    return m_linea->porta();
}

// Cues queue up: a second one for the same command waits until the first is used up.
void OlivettiRtPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}

// Each getter returns a copy made while the lock is held, so a test can look at it while the
// line's thread goes on adding.
#define BN_LETTURA(tipo, nome, membro)                                                                       \
    tipo OlivettiRtPrinterSim::nome() const {                                                                \
        QMutexLocker lock(&m_modello->mutex);                                                                \
        return m_modello->membro;                                                                            \
    }
BN_LETTURA(QStringList, comandi, comandi)
BN_LETTURA(QStringList, testi, testi)
BN_LETTURA(QStringList, stampato, stampato)
BN_LETTURA(QStringList, rifiutati, rifiutati)
BN_LETTURA(QStringList, display, display)
BN_LETTURA(int, scontrini, scontrini)
BN_LETTURA(int, chiusura, chiusura)
BN_LETTURA(int, documento, documento)
BN_LETTURA(QString, matricola, matricola)
#undef BN_LETTURA

void OlivettiRtPrinterSim::setRt(bool rt) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->rt = rt;
}

void OlivettiRtPrinterSim::setContatori(int chiusura, int documento) {
    // The next document takes `documento` + 1 in closure `chiusura` + 1; those already listed keep
    // their numbers.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->chiusura = chiusura;
    m_modello->documento = documento;
}

void OlivettiRtPrinterSim::setOggi(const QDate& oggi) {
    // Stamped on documents closed from now on, and a later void or return has to quote that date.
    QMutexLocker lock(&m_modello->mutex);
    m_modello->oggi = oggi;
}

void OlivettiRtPrinterSim::cadiConnessione() {
    // Deliberately without the mutex: this call waits for the line's thread, which may itself be
    // waiting for the mutex in ricevi.
    m_linea->chiudiConnessione();
}

void OlivettiRtPrinterSim::chiudiDaTastiera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->chiudiDaTastiera();
}

void OlivettiRtPrinterSim::annullaDaTastiera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->annullaDaTastiera();
}

// The counters, the documents printed and a receipt still open survive this; it does not bring the
// register back to its starting state.
void OlivettiRtPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->testi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->display.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
