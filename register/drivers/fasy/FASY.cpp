/*
 * Turns the register operations into FASY command texts and carries each one through an
 * acknowledged exchange on the serial port. An operation writes a log line, takes its text from
 * the fasy functions or a literal, and hands it to InviaComando, which frames it, has
 * AttendiRisposta send it and maps the outcome to a result code. Incoming bytes reach m_ricezione
 * through OnComm, called both by the port's signal and by the waiting loops, so the two sides meet
 * in that shared state. The port must be set with setCommObj before a command is sent; without one
 * the exchange ends as a port fault, 40.
 */
#include "register/drivers/fasy/FASY.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/FileLookup.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

namespace {
const QString kSezione = QStringLiteral("FASY");

// A try's window counts whole seconds.
float adesso() {
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}

// Anything but a single Y, in either case and with blanks around it allowed, counts as no.
bool si(const QString& valore) {
    return valore.trimmed().toUpper() == QLatin1String("Y");
}
} // namespace

FASY::FASY() : DriverComune(12, FormaQuery::Semplice, OrdineTotali::CreditoPrima) {
    m_lastDisplay = si(IniRegCassa(QStringLiteral("LASTDISPLAY"), QStringLiteral("N"), kSezione));
    // The two reads of this key have different defaults: when it is missing, "N" keeps the log off
    // here and "1" gives a pause of 1 below.
    const QString debug = IniRegCassa(QStringLiteral("DEBUG"), QStringLiteral("N"), kSezione);
    m_debug = si(debug);
    if (m_debug) {
        m_log = std::make_unique<clsLogFile>();
        m_log->setFileName(cartellaProgramma() + QStringLiteral("/FASY.LOG"));
        m_log->setMaxLogLength(100000);
        m_log->setPrintTimeStamp(true);
        m_log->setActive(true);
        m_log->WriteLine(QStringLiteral("Inizio: creazione classe"), true, false);
    }
    // The same key, read as a number, is the pause after every command.
    m_pausa = static_cast<int>(
        std::lround(Val(IniRegCassa(QStringLiteral("DEBUG"), QStringLiteral("1"), kSezione))));
    if (gModoRT) AvvisoRTNonSupportato();
}

// The connected lambda holds a bare this and has no context object, so Qt would not drop it when
// the driver goes; a port that outlives the driver would call into freed memory.
FASY::~FASY() {
    QObject::disconnect(m_evento);
}

void FASY::scrivi(const QString& riga) {
    if (m_log) m_log->WriteLine(riga, false, false);
}

// The old connection goes first, so that one port at a time feeds OnComm and setting the same port
// twice does not connect it twice. A null port leaves the driver unconnected.
void FASY::setCommObj(SerialControl* port) {
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

// Runs on the port's signal and as a direct poll, so finding nothing to read is normal and leaves
// m_senzaRisposta as it was. A single byte of any kind, even SYN or BEL, already counts as a sign
// of life.
void FASY::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta || !porta->PortOpen()) return;
    const QByteArray in = porta->Input();
    if (in.isEmpty()) return;
    m_senzaRisposta = false;
    // Every message the register completes gets one ACK.
    if (const int ack = m_ricezione.ricevi(in); ack > 0) porta->Output(QByteArray(ack, fasy::kAck));
}

// Sends the frame and waits for a verdict, trying again when the register asks for it. Every try
// sends the same bytes, sequence character included. A failure thrown on the way does not leave
// this method: it becomes HwErr, with its text in m_errore.
FASY::Esito FASY::AttendiRisposta(const QByteArray& frame) {
    const int tentativi = m_chiusura ? 1 : kTentativi;
    try {
        SerialControl* porta = CommObj();
        if (!porta) throw RuntimeError(91, QStringLiteral("Variabile oggetto non impostata"));
        for (int t = 0; t < tentativi; ++t) {
            // The old answer is dropped and waiting bytes are read before sending, so that they
            // are not taken for the reply to this frame.
            m_ricezione.risposta.clear();
            QCoreApplication::processEvents();
            OnComm();
            // The clock starts before the busy wait, so that wait and the wait for the answer draw
            // on the same window: 2 seconds spent busy leave about 3 of the 5.
            const float inizio = adesso();
            // Not while the register is busy or still sending a message.
            while (m_ricezione.bel || m_ricezione.syn || m_ricezione.inMessaggio) {
                // Both flags are cleared on each turn, so the loop goes round again only if a new
                // BEL or SYN comes during the pause or a message is still open.
                m_ricezione.bel = m_ricezione.syn = false;
                AttesaRegCassa(15);
                OnComm();
                if (TimeoutScaduto(inizio, kFinestra + 1)) {
                    // A message that never ends must not hold back every later command.
                    m_ricezione.inMessaggio = false;
                    return TimeOut;
                }
            }
            // Must be reset before the frame goes out: an Accettato left by an earlier command
            // would otherwise pass for the answer to this one.
            m_ricezione.stato = fasy::Ricezione::Attesa;
            m_senzaRisposta = true;
            porta->Output(frame);
            QCoreApplication::processEvents();
            bool ripeti = false;
            while (!ripeti && !TimeoutScaduto(inizio, kFinestra)) {
                QCoreApplication::processEvents();
                OnComm();
                // No verdict is taken while a message is open, even if an ACK came just before it;
                // its closing ETX sets the state to Accettato.
                if (!m_senzaRisposta && !m_ricezione.inMessaggio) {
                    switch (m_ricezione.stato) {
                    case fasy::Ricezione::Accettato:
                        return Ok;
                    case fasy::Ricezione::Rifiutato:
                        return ProtErr;
                    case fasy::Ricezione::Ripeti:
                        ripeti = true;
                        // Goes back to the while condition, which now sees ripeti and ends this
                        // try without waiting out the window.
                        continue;
                    default:
                        break;
                    }
                }
                porta->AttendiDati(driver::quantoAttesa(20));
            }
            if (m_ricezione.inMessaggio) {
                m_ricezione.inMessaggio = false;
                return TimeOut;
            }
            // Total silence ends the exchange without using the remaining tries. A try that heard
            // just SYN or BEL still has the state Attesa and passes on to the next.
            if (m_senzaRisposta) return TimeOut;
        }
        return Retry;
    } catch (const std::exception& e) {
        // A RuntimeError carries its text as a QString; other exceptions give theirs in the local
        // 8-bit encoding.
        const auto* r = dynamic_cast<const RuntimeError*>(&e);
        m_errore = r ? r->description() : QString::fromLocal8Bit(e.what());
        return HwErr;
    }
}

// Converts to the code page before framing, so the length limit counts bytes as sent. A text that
// is too long returns 1 at once, and the sequence character does not move.
int32_t FASY::InviaComando(const QString& comando) {
    const auto frame = fasy::frame(toCp1252(comando), m_seq);
    if (!frame) {
        scrivi(QStringLiteral("Comando troppo lungo: ") + comando);
        return 1;
    }
    if (m_debug)
        for (const QString& r : fasy::dumpSeriale(QStringLiteral("inviato"), *frame))
            scrivi(r);
    const Esito esito = AttendiRisposta(*frame);
    int32_t risultato = 0;
    QString etichetta;
    switch (esito) {
    case Ok:
        etichetta = QStringLiteral("ricevuto OK");
        break;
    case ProtErr:
        etichetta = QStringLiteral("ricevuto Prot_ERR");
        risultato = 10;
        break;
    case Retry:
        etichetta = QStringLiteral("ricevuto Retry");
        risultato = 10;
        break;
    case TimeOut:
        etichetta = QStringLiteral("TimeOut");
        risultato = 60;
        break;
    case HwErr:
        etichetta = QStringLiteral("ricevuto HW_Err");
        risultato = 40;
        break;
    }
    // After a bare ACK the answer is empty, and the dump is just its heading.
    if (m_debug)
        for (const QString& r : fasy::dumpSeriale(etichetta, m_ricezione.risposta))
            scrivi(r);
    // The sequence character advances after a failed exchange too; all tries of one command share
    // a single value.
    m_seq = fasy::sequenzaSeguente(m_seq);
    AttesaRegCassa(m_pausa);
    return risultato;
}

int32_t FASY::InviaAperturaScontrino(int32_t&) {
    scrivi(QStringLiteral("Apertura scontrino"));
    return InviaComando(QStringLiteral("%S!"));
}

int32_t FASY::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                        Currency& ScontoValore, float& Sconto) {
    scrivi(QStringLiteral("Riga: qta") + CStr(Qta) + QStringLiteral(",Prezzo") + CStr(Prezzo) +
           QStringLiteral(",Reparto") + CStr(Reparto) + QStringLiteral(",Descr.'") + Descrizione +
           QStringLiteral("', Sc. v.") + CStr(ScontoValore) + QStringLiteral("/sc. % ") + CStr(Sconto));
    // An empty text means quantity zero: the row is skipped and counts as done.
    const QString c = fasy::comandoRiga(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto, gMAXTEXTLEN);
    if (c.isEmpty()) return 0;
    return InviaComando(c);
}

int32_t FASY::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    scrivi(QStringLiteral("Subtotale (sc.val ") + CStr(ScontoValore) + QStringLiteral(" / sc. % ") +
           CStr(Sconto) + QStringLiteral(")"));
    // No command exists for a surcharge on the subtotal, so a lone ScontoValore of -2 returns 10
    // without reaching the port.
    const auto c = fasy::comandoSubtotale(ScontoValore, Sconto);
    if (!c) return 10;
    return InviaComando(*c);
}

int32_t FASY::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    scrivi(QStringLiteral("Totale '") + TotType + QStringLiteral("' / '") + CStr(TotNum) +
           QStringLiteral("' => ") + CStr(Importo));
    return InviaComando(fasy::comandoTotale(Importo, TotType, TotNum));
}

int32_t FASY::InviaChiusuraScontrino(int32_t&) {
    scrivi(QStringLiteral("Chiusura scontrino"));
    // No closing command is sent: unless LASTDISPLAY is on, this wait is all the method does.
    AttesaRegCassa(100);
    if (!m_lastDisplay) return 0;
    scrivi(QStringLiteral("  richiede ultimo subtotale"));
    int32_t r = InviaComando(QStringLiteral("%S%"));
    if (r == 0) {
        // The answer holds the last subtotal in cents between its first two ":".
        const QList<QByteArray> parti = m_ricezione.risposta.split(':');
        bool ok = false;
        // Two colons are needed for a closed field. A field of 1250 is sent back as 12.5; a
        // missing or unreadable one sends nothing more, and the result stays 0.
        const double centesimi = parti.size() > 2 ? QString::fromLatin1(parti[1]).trimmed().toDouble(&ok) : 0;
        if (ok) r = InviaComando(QStringLiteral("*2;(") + CStr(centesimi / 100) + QStringLiteral(";*3;"));
    }
    m_ricezione.risposta.clear();
    return r;
}

int32_t FASY::InviaAperturaScontrinoNF(int32_t&) {
    return InviaComando(QStringLiteral("%S("));
}

int32_t FASY::InviaChiusuraScontrinoNF(int32_t&) {
    // The register toggles the non-fiscal document with one command.
    return InviaComando(QStringLiteral("%S("));
}

int32_t FASY::InviaTesto(QString& Testo) {
    scrivi(QStringLiteral("Invio testo '") + Testo + QStringLiteral("'"));
    // The text stands between "$" signs in the command, so it goes through testoCampo before being
    // cut to gMAXTEXTLEN. If nothing is left, nothing is sent and the result is 0.
    const QString t = fasy::testoCampo(Testo);
    if (t.isEmpty() || gMAXTEXTLEN <= 0) return 0;
    return InviaComando(QStringLiteral("%S$") + t.left(gMAXTEXTLEN) + QStringLiteral("$a"));
}

int32_t FASY::InviaCodiceFiscale(QString& CodiceFiscale) {
    scrivi(QStringLiteral("C.Fisc./P.IVA ") + CodiceFiscale);
    return InviaComando(QStringLiteral("%S$") + fasy::testoCampo(CodiceFiscale) + QStringLiteral("$I"));
}

int32_t FASY::InviaAperturaCassetto() {
    scrivi(QStringLiteral("Apertura cassetto"));
    return InviaComando(QStringLiteral("%S&"));
}

int32_t FASY::InviaChiusuraFiscale() {
    scrivi(QStringLiteral("Chiusura fiscale"));
    // One try only: a closure sent twice would close two days.
    m_chiusura = true;
    // With a single try, a NAK comes back as Retry, hence 10. The long wait below follows whatever
    // the result.
    const int32_t r = InviaComando(QStringLiteral("*2;+3;#S102;+1;*3"));
    // The register prints the closure for a long while; the screen stays live meanwhile.
    AttesaRegCassa(10000);
    m_chiusura = false;
    return r;
}

int32_t FASY::InviaGiornaleIVA() {
    scrivi(QStringLiteral("Giornale IVA"));
    return InviaComando(QStringLiteral("*2;+2;#S53:48:101;+1;*3;"));
}

int32_t FASY::InviaRapportoTotali() {
    scrivi(QStringLiteral("rapporto totali"));
    return InviaComando(QStringLiteral("*2;+2;#S50:48:101;+1;*3;"));
}

// Sends the same pair of commands as ClearDisplay. With fNoTest or LASTDISPLAY on, it returns 0
// without touching the port.
int32_t FASY::VerificaRegistratoreConnesso() {
    if (fNoTest || m_lastDisplay) return 0;
    scrivi(QStringLiteral("Verifica connessione"));
    const int32_t r = InviaComando(QStringLiteral("*2;+1;"));
    return r != 0 ? r : InviaComando(QStringLiteral("%S#"));
}

// The second command goes out only if the first succeeded, and the first failure is the result.
int32_t FASY::ClearDisplay() {
    scrivi(QStringLiteral("Clear Display"));
    const int32_t r = InviaComando(QStringLiteral("*2;+1;"));
    return r != 0 ? r : InviaComando(QStringLiteral("%S#"));
}

} // namespace bn
