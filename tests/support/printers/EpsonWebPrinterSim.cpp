/*
 * Plays a fiscal printer's HTTP service for tests: bytes from the line pile up in a buffer until a
 * whole POST is there, then the envelope is stripped and the command inside is run and answered.
 * Modello keeps the buffer, cues and records behind one mutex. Its ricevi hands the command to
 * rispondi, which lets queued cues spoil the outcome, and esegui turns the XML elements into
 * printed lines. The public class forwards to that shared model, so a test queues its cues before
 * the request and reads the records after it.
 */
#include "tests/support/printers/EpsonWebPrinterSim.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <atomic>

namespace bn::test {

namespace {
// Compared byte for byte, so header order, case and the two spaces at the end count.
// Content-Length must be the last header, since what stands between this text and the blank line
// is read as one number.
const QByteArray kTesta = "POST /cgi-bin/fpmate.cgi?devid=local_printer&timeout=10000 HTTP/1.1\r\n"
                          "Content-Type: text/xml; charset=utf-8\r\n"
                          "Content-Length:  ";
const QString kAperturaBusta =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                   "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">\r\n"
                   "<soapenv:Body>\r\n");
const QString kChiusuraBusta = QStringLiteral("\r\n</soapenv:Body>\r\n</soapenv:Envelope>\r\n");
} // namespace

class EpsonWebPrinterSim::Modello {
public:
    mutable QMutex mutex;
    QList<Cue> cues;
    QString rt = QStringLiteral("01M02");
    int larghezza = 32;
    QStringList comandi, stampato, rifiutati;
    QList<QByteArray> richieste;
    std::atomic<int> connessioni{0};
    // scontrino goes up before it is written, so the first receipt answers with 35 and 7; the
    // first Z report prints CHIUSURA 36.
    int ricevute = 0, chiusura = 35, scontrino = 6;

    // Drops what an earlier connection left half sent, which would otherwise run into the next
    // request.
    void nuovaConnessione() {
        QMutexLocker lock(&mutex);
        ++connessioni;
        m_in.clear();
    }

    // Holds the mutex for the whole exchange, so the private methods run locked and must not lock
    // it again: QMutex is not recursive by default. An empty list sends nothing, either because
    // the request is still incomplete or because a Silenzio cue took it.
    QList<UscitaStampante> ricevi(const QByteArray& bytes) {
        QMutexLocker lock(&mutex);
        m_in += bytes;
        // Compares as many bytes as have arrived, up to the whole head, so one split over several
        // reads passes: after "POST /c" seven bytes are checked. A mismatch empties the buffer and
        // gives a 400 at once.
        if (!m_in.startsWith(kTesta.left(std::min(m_in.size(), kTesta.size())))) {
            rifiutati << QStringLiteral("richiesta: ") + QString::fromUtf8(m_in.left(80));
            m_in.clear();
            return {{0, "HTTP/1.1 400 Bad Request\r\n\r\n"}};
        }
        const qsizetype fineTesta = m_in.indexOf("\r\n\r\n");
        if (fineTesta < 0) return {};
        const QByteArray lunghezza = m_in.mid(kTesta.size(), fineTesta - kTesta.size());
        bool ok = false;
        const int n = lunghezza.toInt(&ok);
        if (!ok) {
            rifiutati << QStringLiteral("Content-Length");
            m_in.clear();
            return {{0, "HTTP/1.1 400 Bad Request\r\n\r\n"}};
        }
        // Four bytes for the blank line, n for the body and two for a CR LF after it that
        // Content-Length leaves out. With fineTesta 150 and n 400 the request is 556 bytes, and
        // nothing is answered until all have come.
        const qsizetype totale = fineTesta + 4 + n + 2;
        if (m_in.size() < totale) return {};
        const QByteArray richiesta = m_in.left(totale);
        m_in.remove(0, totale);
        // Recorded before the envelope check, so richieste also holds requests that never reach
        // comandi.
        richieste << richiesta;
        const QByteArray corpo = richiesta.mid(fineTesta + 4, n);
        if (!richiesta.endsWith("\r\n")) rifiutati << QStringLiteral("CR LF finale");
        const QString testo = QString::fromUtf8(corpo);
        if (!testo.startsWith(kAperturaBusta) || !testo.endsWith(kChiusuraBusta)) {
            rifiutati << QStringLiteral("busta");
            return {{0, risposta(false, {})}};
        }
        const QString comando =
            testo.mid(kAperturaBusta.size(), testo.size() - kAperturaBusta.size() - kChiusuraBusta.size());
        comandi << comando;
        return rispondi(comando);
    }

private:
    // Takes the first cue of kind g that has turns left and whose text occurs in the command, and
    // uses up one turn. A cue with volte 2 serves twice, then stays in the list at 0 and is
    // skipped. The pointer leads to m_cue, which the next successful call overwrites, so read it
    // before calling again.
    const Cue* prendi(const QString& comando, Guasto g) {
        for (Cue& c : cues) {
            if (c.volte == 0 || c.guasto != g) continue;
            if (!c.comando.isEmpty() && !comando.contains(c.comando)) continue;
            if (c.volte > 0) --c.volte;
            m_cue = c;
            return &m_cue;
        }
        return nullptr;
    }

    QByteArray risposta(bool successo, const QString& dentro,
                        const QString& prefisso = QStringLiteral("soapenv:"), bool attaccato = false) {
        // The namespace name is the prefix without its colon, so "s:" declares xmlns:s. dentro
        // goes in unescaped and must already be well-formed XML.
        const QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<") + prefisso +
                             QStringLiteral("Envelope xmlns:") + prefisso.left(prefisso.size() - 1) +
                             QStringLiteral("=\"http://schemas.xmlsoap.org/soap/envelope/\"><") + prefisso +
                             QStringLiteral("Body>") + (attaccato ? QString() : QStringLiteral("\r\n")) +
                             QStringLiteral("<response success=\"") +
                             (successo ? QStringLiteral("true") : QStringLiteral("false")) +
                             QStringLiteral("\" code=\"\" status=\"2\"><addInfo>") + dentro +
                             QStringLiteral("</addInfo></response>\r\n</") + prefisso +
                             QStringLiteral("Body></") + prefisso + QStringLiteral("Envelope>");
        // Content-Length counts bytes, so the size is taken after the UTF-8 conversion.
        const QByteArray b = body.toUtf8();
        return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
               QByteArray::number(b.size()) + "\r\n\r\n" + b;
    }

    // The order decides what the printer has done when the client sees trouble. Silenzio and the
    // two 404 cues return before esegui, so nothing is printed; with Lenta and Parziale an
    // accepted document is already printed and just the reply suffers.
    QList<UscitaStampante> rispondi(const QString& comando) {
        if (prendi(comando, Guasto::Silenzio)) return {};
        if (prendi(comando, Guasto::NonTrovato))
            return {{0, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"}};
        if (prendi(comando, Guasto::NonTrovatoBody))
            return {{0, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"}};
        QString dentro;
        // A refused document is not printed.
        const bool successo = !prendi(comando, Guasto::Insuccesso) && esegui(comando, dentro);
        const bool s = prendi(comando, Guasto::PrefissoS) != nullptr;
        const bool attaccato = prendi(comando, Guasto::BodyAttaccato) != nullptr;
        const QByteArray r =
            risposta(successo, dentro, s ? QStringLiteral("s:") : QStringLiteral("soapenv:"), attaccato);
        if (const Cue* c = prendi(comando, Guasto::Lenta)) return {{c->ritardoMs, r}};
        // The header still announces the full length, so the client is left waiting for the second
        // half.
        if (prendi(comando, Guasto::Parziale)) return {{0, r.left(r.size() / 2)}};
        return {{0, r}};
    }

    bool rifiuta(const QString& motivo) {
        rifiutati << motivo;
        return false;
    }

    // Carries out a command; false when the printer refuses it.
    bool esegui(const QString& comando, QString& dentro) {
        // The added root lets a command made of several sibling elements parse as one document.
        QXmlStreamReader xml(QStringLiteral("<r>") + comando + QStringLiteral("</r>"));
        // Lines wait here and reach stampato once the whole command is accepted, so a refusal
        // halfway prints no part of the document.
        QStringList righe;
        bool fiscale = false, fine = false;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const QString nome = xml.name().toString();
            const auto a = xml.attributes();
            if (nome == QLatin1String("printerFiscalReceipt")) fiscale = true;
            if (nome == QLatin1String("endFiscalReceipt") || nome == QLatin1String("endNonFiscal"))
                fine = true;
            if (nome == QLatin1String("directIO")) {
                const QString cmd = a.value(QStringLiteral("command")).toString();
                const QString dati = a.value(QStringLiteral("data")).toString();
                if (!dati.startsWith(QLatin1String("01"))) return rifiuta(QStringLiteral("operatore ") + cmd);
                if (cmd == QLatin1String("1138"))
                    dentro = QStringLiteral("<responseData>") + rt +
                             QStringLiteral("000000000000000000</responseData>");
                else if (cmd == QLatin1String("3217"))
                    dentro = QStringLiteral("<responseData>0112345678AB</responseData>");
                else if (cmd == QLatin1String("1080") || cmd == QLatin1String("1081")) {
                    // The tail has a fixed width, 7 + 9 + 2 digits and a final 1, so the greedy
                    // first group is left with the description. At width 32 the data is 2 + 32 +
                    // 19 = 53 characters: ACQUA padded to 32, then 0001000, 000000150, 01 and 1,
                    // prints "ACQUA 0001000 000000150".
                    static const QRegularExpression campi(
                        QStringLiteral("^01(.*)([0-9]{7})([0-9]{9})([0-9]{2})1$"));
                    const auto m = campi.match(dati);
                    if (!m.hasMatch() || m.captured(1).size() != larghezza)
                        return rifiuta(QStringLiteral("riga ") + dati);
                    righe << m.captured(1).trimmed() + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') +
                                 m.captured(3);
                } else if (cmd == QLatin1String("1083") || cmd == QLatin1String("1090") ||
                           cmd == QLatin1String("1084")) {
                    righe << cmd + QLatin1Char(' ') + dati.mid(2).trimmed();
                } else if (cmd == QLatin1String("1066")) {
                    // The text must fill the row exactly, 34 characters of data at width 32, so
                    // unpadded text is refused.
                    if (dati.size() != 2 + larghezza) return rifiuta(QStringLiteral("testo ") + dati);
                    righe << dati.mid(2).trimmed();
                } else {
                    righe << cmd + QLatin1Char(' ') + dati.mid(2);
                }
            } else if (nome == QLatin1String("printRecTotal")) {
                righe << QStringLiteral("TOTALE ") + a.value(QStringLiteral("description")).toString() +
                             QLatin1Char(' ') + a.value(QStringLiteral("amount")).toString();
            } else if (nome == QLatin1String("printRecRefund")) {
                righe << QStringLiteral("RESO ") + a.value(QStringLiteral("description")).toString();
            } else if (nome == QLatin1String("printNormal")) {
                righe << a.value(QStringLiteral("data")).toString();
            } else if (nome == QLatin1String("printRecMessage")) {
                righe << a.value(QStringLiteral("message")).toString();
            } else if (nome == QLatin1String("printBarCode")) {
                righe << QStringLiteral("BARCODE ") + a.value(QStringLiteral("codeType")).toString() +
                             QLatin1Char(' ') + a.value(QStringLiteral("code")).toString();
            } else if (nome == QLatin1String("printZReport")) {
                righe << QStringLiteral("CHIUSURA ") + QString::number(++chiusura);
            }
        }
        // A parse error ends the loop just as the end of the document does, so the two are told
        // apart here, before anything is printed.
        if (xml.hasError()) return rifiuta(QStringLiteral("XML: ") + xml.errorString());
        stampato << righe;
        // Needs both the receipt element and an end element. The numbers replace whatever a
        // directIO had put in dentro.
        if (fiscale && fine) {
            ++ricevute;
            ++scontrino;
            dentro = QStringLiteral("<zRepNumber>") + QString::number(chiusura) +
                     QStringLiteral("</zRepNumber><fiscalReceiptNumber>") + QString::number(scontrino) +
                     QStringLiteral("</fiscalReceiptNumber>");
        }
        return true;
    }

    QByteArray m_in;
    Cue m_cue{Guasto::Silenzio, {}, 0, 0};
};

// The callbacks hold their own shared pointer instead of this, so the model lives as long as the
// line can call it. m_linea is declared after m_modello and is therefore destroyed first.
EpsonWebPrinterSim::EpsonWebPrinterSim() : m_modello(std::make_shared<Modello>()) {
    auto modello = m_modello;
    m_linea = std::make_unique<PrinterLine>(
        QString(), [modello](const QByteArray& b) { return modello->ricevi(b); },
        [modello] { modello->nuovaConnessione(); });
}

EpsonWebPrinterSim::~EpsonWebPrinterSim() = default;

bool EpsonWebPrinterSim::pronto() const {
    return m_linea->pronto();
}
quint16 EpsonWebPrinterSim::porta() const {
    return m_linea->porta();
}

void EpsonWebPrinterSim::guasta(const Cue& cue) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->cues << cue;
}
void EpsonWebPrinterSim::impostaRT(const QString& dati) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->rt = dati;
}
void EpsonWebPrinterSim::impostaLarghezza(int colonne) {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->larghezza = colonne;
}
QStringList EpsonWebPrinterSim::comandi() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->comandi;
}
QStringList EpsonWebPrinterSim::stampato() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->stampato;
}
QStringList EpsonWebPrinterSim::rifiutati() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->rifiutati;
}
QList<QByteArray> EpsonWebPrinterSim::richieste() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->richieste;
}
// The counter is atomic, so it is read without the mutex.
int EpsonWebPrinterSim::connessioni() const {
    return m_modello->connessioni.load();
}
int EpsonWebPrinterSim::ricevute() const {
    QMutexLocker lock(&m_modello->mutex);
    return m_modello->ricevute;
}
// Receipt and connection counts, document numbers, rt and larghezza carry over, so a test that
// counts receipts from here must compare with the earlier value.
void EpsonWebPrinterSim::azzera() {
    QMutexLocker lock(&m_modello->mutex);
    m_modello->comandi.clear();
    m_modello->stampato.clear();
    m_modello->rifiutati.clear();
    m_modello->richieste.clear();
    m_modello->cues.clear();
}

} // namespace bn::test
