/*
 * Drives the register by turning operations into key sequences or row records and passing them
 * through InviaComando, which runs the framed exchange. Incoming bytes collect in m_ricevuto
 * through OnComm, and attendi waits on that buffer until a condition holds or the answer window
 * closes. m_stato is 0 when idle and otherwise marks the running phase; since waiting lets events
 * in, a nested request can reset it to 0 and the outer one has to notice. Between operations,
 * m_subtotaleRichiesto, m_codiceFiscale and m_scontrinoAperto carry what payment, busy test and
 * keyboard unlocking depend on.
 */
#include "register/drivers/rch/RCH_MIZAR.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <cstdlib>

namespace bn {

using namespace rch::tasti;

namespace {
constexpr int kPollMs = 10;
const QByteArray kTasti = "100";
const QByteArray kRiga = "110";
} // namespace

// The settings are read only in this constructor: a model built through the protected one keeps
// the false defaults of Impostazioni.
RCH_MIZAR::RCH_MIZAR() : RCH_MIZAR(18, tastieraMizar(), true) {
    m_imp.autoDecimal = ini("AUTODECIMAL", "0") == QLatin1String("1");
    m_imp.testEcrBusy = ini("TEST_ECR_BUSY", "0") == QLatin1String("1");
    m_imp.lockEcrKbd = ini("LOCK_ECR_KBD", "0") == QLatin1String("1");
    leggiDebug();
    AvvisoRTNonSupportato();
}

// The keyboard is kept by reference, so it must outlive the driver. The verify and poll frames do
// not vary between exchanges and are built once here.
RCH_MIZAR::RCH_MIZAR(int16_t modello, const Tastiera& tastiera, bool conLog)
    : DriverComune(modello, FormaQuery::Semplice), m_tastiera(tastiera), m_conLog(conLog) {
    m_frameVerifica = frameComando("000");
    m_framePoll = framePoll();
}

// The connected lambda holds this, so the connection has to go before the object does; the port
// may live on.
RCH_MIZAR::~RCH_MIZAR() {
    QObject::disconnect(m_evento);
}

// The old port is disconnected first, otherwise its events would still feed this driver's buffer.
// A null port just leaves the driver unconnected.
void RCH_MIZAR::setCommObj(SerialControl* port) {
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

// --- the link ---

void RCH_MIZAR::traccia(const QString& riga) const {
    if (m_conLog) log(riga);
}

void RCH_MIZAR::tracciaDump(const QByteArray& dati, bool ricevuti) const {
    if (m_conLog) dump(dati, ricevuti);
}

// Empties the port into m_ricevuto, appending because a frame can arrive in pieces. It runs both
// from the port's signal and from attendi, so finding nothing to read is normal.
void RCH_MIZAR::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta) return;
    QByteArray arrivati;
    for (QByteArray in = porta->Input(); !in.isEmpty(); in = porta->Input())
        arrivati += in;
    if (arrivati.isEmpty()) return;
    m_ricevuto += arrivati;
    if (!m_conLog) return;
    m_logRicevuto += arrivati;
    traccia(QStringLiteral("Ricevuto:"));
    tracciaDump(m_logRicevuto, true);
    traccia(QStringLiteral("Pulito:"));
    tracciaDump(pulito(m_logRicevuto), true);
    m_logRicevuto.clear();
}

void RCH_MIZAR::invia(const QByteArray& byte) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    porta->Output(byte);
}

// Drops what the port still holds, so that a late answer to an earlier exchange is not read as the
// answer to the next frame. It leaves m_ricevuto alone; callers clear that themselves.
void RCH_MIZAR::scartaIngresso() {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    while (!porta->Input().isEmpty()) {
    }
}

void RCH_MIZAR::notaOra() {
    m_inizioAttesa = Clock::now().toSecsSinceEpoch();
}

// Compares whole seconds, so the real wait varies: started at 10.9 it counts from 10 and ends at
// 12.0, after 1.1 seconds, while a start at 10.0 gets the full 2. The absolute difference also
// ends the wait when the clock is set back. In the fast rhythm each call moves the clock on
// itself.
bool RCH_MIZAR::scaduta() const {
    if (const auto& rapido = driver::ritmoRapido()) Clock::advance(rapido->passoMs);
    return std::llabs(Clock::now().toSecsSinceEpoch() - m_inizioAttesa) >= kAttesaSecondi;
}

// Writes the cleaned bytes back into the buffer, so the sizes and comparisons in the exchange
// apply to cleaned data and later pieces are appended to it.
const QByteArray& RCH_MIZAR::ricevutoPulito() {
    m_ricevuto = pulito(m_ricevuto);
    return m_ricevuto;
}

// Tests the condition before the deadline, so an answer already in the buffer wins even when time
// is up. On return m_ricevuto is as the condition last saw it, which is why callers compare it
// directly afterwards.
template <class F> bool RCH_MIZAR::attendi(F pronto) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    for (;;) {
        if (pronto()) return true;
        if (scaduta()) return false;
        porta->AttendiDati(driver::quantoAttesa(kPollMs));
        OnComm(); // also when the port raises no receive events
    }
}

// Common way out of an exchange: m_stato must return to 0, or the next command would be refused as
// a second one.
int32_t RCH_MIZAR::esci(int32_t esito, const QString& riga) {
    traccia(riga);
    m_stato = 0;
    return esito;
}

// Runs phases 3 (command), 5 (poll), 7 (status acknowledged) and 9 (parameters), with m_stato
// holding the current one. Command and poll are each tried up to three times; the parameter frame
// is sent once. A busy status restarts from the command frame.
int32_t RCH_MIZAR::InviaComando(const QByteArray& comando, const QByteArray& parametri) {
    if (m_stato != 0) return esci(rdc::Fallito, QStringLiteral("SendCom-Errore stato: 0"));
    m_tentativiOccupato = 0;
    m_frameComando = frameComando(comando);
    m_frameParametri = parametri.isEmpty() ? QByteArray() : frameParametri(parametri);
    traccia(QStringLiteral("SendCom-comando: "));
    tracciaDump(m_frameComando);
    if (!m_frameParametri.isEmpty()) {
        traccia(QStringLiteral("SendCom-params: "));
        tracciaDump(m_frameParametri);
    }
    // a second request while this one waits resets m_stato: what follows then ends it otherwise
    auto interrotto = [this] { return m_stato == 0; };
    for (;;) {
        // the command frame until acknowledged
        m_stato = 3;
        m_tentativi = 0;
        m_ricevuto.clear();
        traccia(QStringLiteral("SendCom-cleanser "));
        scartaIngresso();
        for (;;) {
            m_ricevuto.clear();
            traccia(QStringLiteral("SendCom-out "));
            invia(m_frameComando);
            ++m_tentativi;
            notaOra();
            attendi([this] { return !ricevutoPulito().isEmpty(); });
            if (m_ricevuto == QByteArray(1, ACK)) break;
            // Only silence or a lone NAK leads to another try; any other answer ends the command
            // at once.
            if (!m_ricevuto.isEmpty() && m_ricevuto != QByteArray(1, NAK))
                return esci(rdc::Fallito, QStringLiteral("SendCom-ErrGeneric "));
            if (interrotto()) return esci(10, QStringLiteral("SendCom-ErrProtocol "));
            if (m_tentativi >= 3) return esci(rdc::TimeOut, QStringLiteral("SendCom-ErrTimeOut "));
            AttesaRegCassa(kPausaBreve);
        }

        // polls until the status frame comes
        m_stato = 5;
        m_tentativi = 0;
        AttesaRegCassa(kPausaBreve);
        for (;;) {
            notaOra();
            ++m_tentativi;
            m_ricevuto.clear();
            traccia(QStringLiteral("SendCom-SendEnq "));
            invia(m_framePoll);
            // Nine bytes or fewer are taken as a status frame still arriving, unless they begin
            // with NAK, which ends the wait early.
            const bool arrivato = attendi([this] {
                const QByteArray& r = ricevutoPulito();
                return r.size() > 9 || r.startsWith(NAK);
            });
            if (arrivato && m_ricevuto.size() > 9) {
                if (m_ricevuto.size() > 30) return esci(rdc::TimeOut, QStringLiteral("SendCom-ErrTimeOut "));
                AttesaRegCassa(kPausaBreve);
                m_statoEcr = ricevutoPulito().left(10);
                // Emptied before our ACK goes out, because the next wait accepts the first byte it
                // finds and would take leftovers of the status frame for the EOT.
                m_ricevuto.clear();
                notaOra();
                m_stato = 7;
                invia(QByteArray(1, ACK));
                break;
            }
            // a refused poll counts like a silent one
            if (m_tentativi >= 3)
                return esci(interrotto() ? rdc::TimeOut : 10, QStringLiteral("SendCom-ErrProtocol "));
            if (arrivato) AttesaRegCassa(kPausaLunga);
        }
        traccia(QStringLiteral("SendCom-StatoECR "));
        tracciaDump(m_statoEcr, true);

        // the register's EOT after our ACK
        const bool eot = attendi([this] { return !ricevutoPulito().isEmpty(); });
        if (eot && m_ricevuto != QByteArray(1, EOT)) return esci(10, QStringLiteral("SendCom-ErrProtocol "));
        if (!eot && !interrotto()) return esci(rdc::TimeOut, QStringLiteral("SendCom-ErrTimeOut "));
        if (eot) {
            if (!m_statoEcr.startsWith(QByteArray(1, SOH) + "01"))
                return esci(rdc::Fallito, QStringLiteral("SendCom-ErrGeneric"));
            // The seventh byte decides: A goes on, H goes on unless the model counts it as busy, C
            // repeats the command, anything else is a protocol error.
            const char lettera = m_statoEcr.at(6);
            if (lettera == 'H' && occupatoSeH())
                return esci(rdc::NonPronto, QStringLiteral("SendCom-ECRBusy"));
            if (lettera == 'C') {
                // The counter is tested before it is raised: the first six C answers find 0 to 5
                // and repeat the command, the seventh finds 6 and gives up. It is reset per call,
                // not per repetition.
                if (m_tentativiOccupato > 5) return esci(esitoOccupato(), QStringLiteral("SendCom-ECRBusy2"));
                ++m_tentativiOccupato;
                notaOra();
                AttesaRegCassa(kPausaLunga);
                continue; // the whole command again
            }
            if (lettera != 'A' && lettera != 'H') return esci(10, QStringLiteral("SendCom-ErrProtocol"));
        }
        break;
    }

    // Without parameters the command ends after the status exchange, which is what lets
    // InviaAperturaScontrino use a bare row command as a probe.
    if (m_frameParametri.isEmpty()) return esci(rdc::Fatto, QStringLiteral("SendCom-Exit"));
    // nothing may come between the status exchange and the parameters
    AttesaRegCassa(kPausaBreve, 1);
    m_stato = 9;
    notaOra();
    m_ricevuto.clear();
    traccia(QStringLiteral("SendPar-StartSend"));
    invia(m_frameParametri);
    if (!attendi([this] { return !ricevutoPulito().isEmpty(); }))
        return esci(interrotto() ? rdc::Fallito : rdc::TimeOut, QStringLiteral("SendCom-ErrTimeOut"));
    // No second try here: a NAK to the parameters fails the command just as an unexpected byte
    // does.
    if (m_ricevuto != QByteArray(1, ACK)) return esci(rdc::Fallito, QStringLiteral("SendCom-ErrGeneric"));
    m_ricevuto.clear();
    notaOra();
    traccia(QStringLiteral("SendCom-SendEot"));
    invia(QByteArray(1, EOT));
    AttesaRegCassa(kPausaLunga);
    return esci(rdc::Fatto, QStringLiteral("SendCom-Exit"));
}

// Sends the "000" frame up to three times and expects the status frame straight away, without the
// separate ACK and poll of InviaComando. When another exchange is running it resets m_stato and
// fails, which also interrupts that exchange. With fNoTest set it reports success without touching
// the port.
int32_t RCH_MIZAR::VerificaRegistratoreConnesso() {
    if (fNoTest) {
        m_stato = 0;
        return rdc::Fatto;
    }
    if (m_stato != 0) {
        m_stato = 0;
        return rdc::Fallito;
    }
    m_tentativiOccupato = 0;
    m_stato = 2;
    m_tentativi = 0;
    scartaIngresso();
    m_ricevuto.clear();
    m_logRicevuto.clear();
    for (;;) {
        notaOra();
        ++m_tentativi;
        invia(m_frameVerifica);
        bool avvisato = false;
        // Bytes that do not start with SOH are logged once per attempt, however often the
        // condition is evaluated, and the wait goes on until ten bytes are there.
        const bool arrivato = attendi([this, &avvisato] {
            const QByteArray& r = ricevutoPulito();
            if (!r.isEmpty() && !avvisato && !r.startsWith(SOH)) {
                traccia(QStringLiteral("VRC1"));
                tracciaDump(r, true);
                avvisato = true;
            }
            return r.size() > 9;
        });
        if (arrivato) {
            if (!frameStato(m_ricevuto.left(10))) {
                traccia(QStringLiteral("VRC2"));
                tracciaDump(m_ricevuto, true);
                m_stato = 0;
                return rdc::Fallito;
            }
            AttesaRegCassa(kPausaBreve);
            m_ricevuto.clear();
            AttesaRegCassa(kPausaBreve);
            // Cleared again after the pause, so that the tail of the status frame cannot be
            // mistaken for the answer to our ACK.
            m_ricevuto.clear();
            invia(QByteArray(1, ACK));
            m_stato = 17;
            break;
        }
        if (m_stato == 0) {
            traccia(QStringLiteral("VRC4-status 0"));
            return 10;
        }
        if (m_tentativi >= 3) return esci(rdc::TimeOut, QStringLiteral("VRC3-to"));
        AttesaRegCassa(kPausaBreve);
    }
    // Gives the EOT up to three answer windows without sending anything again; the first byte that
    // is not a lone EOT ends the check with 10.
    for (int i = 0; i < 3; ++i) {
        notaOra();
        if (!attendi([this] { return !ricevutoPulito().isEmpty(); })) continue;
        if (m_ricevuto == QByteArray(1, EOT)) {
            m_stato = 0;
            return rdc::Fatto;
        }
        traccia(QStringLiteral("VRC5"));
        tracciaDump(m_logRicevuto, true);
        tracciaDump(m_ricevuto, true);
        m_stato = 0;
        return 10;
    }
    return esci(rdc::TimeOut, QStringLiteral("VRC6-to"));
}

// --- the operations ---

QString RCH_MIZAR::rettifica(Currency valore, float percento, bool riga) const {
    return rettificaInTasti(valore, percento, riga, m_tastiera, m_imp.autoDecimal);
}

namespace {
// Puts the leading "u" before sequences composed here. The keyboard's ready-made ones, such as the
// drawer or the fiscal closing, are sent as they stand.
QByteArray tasti(const QString& sequenza) {
    return "u" + sequenza.toLatin1();
}
QString codice(int32_t esito) {
    return QString::number(esito);
}
} // namespace

// A sale takes up to three commands: quantity keys, row record, adjustment keys. If the quantity
// is refused, the row is not sent. A negative row is typed as one key sequence instead, so it
// succeeds or fails as a whole.
int32_t RCH_MIZAR::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                             Currency& ScontoValore, float& Sconto) {
    m_subtotaleRichiesto = true;
    traccia(QStringLiteral("Com-sendrow"));
    const QString per = QString::number(m_tastiera.per);
    const QString aggiusta = rettifica(ScontoValore, Sconto, true);
    int32_t esito = rdc::Fatto;
    if (Qta >= 0) {
        // Quantities 1 and 0 send no quantity keys; 3 sends the keys for 3 followed by the
        // multiply key.
        if (Qta > 0 && Qta != 1.0f) {
            esito = InviaComando(kTasti, tasti(quantitaInTasti(Qta, m_tastiera) + per));
            if (esito != rdc::Fatto) {
                traccia(QStringLiteral("Com-result1") + codice(esito));
                return esito;
            }
        }
        esito = InviaComando(kRiga, rigaVendita(Descrizione, Prezzo, Reparto));
        if (esito != rdc::Fatto) traccia(QStringLiteral("Com-result2") + codice(esito));
        if (!aggiusta.isEmpty()) {
            // a refused row stays the answer even when its adjustment goes through
            const int32_t r = InviaComando(kTasti, tasti(aggiusta));
            if (esito == rdc::Fatto) esito = r;
        }
    } else {
        QString s;
        if (!Descrizione.isEmpty() && gMAXTEXTLEN > 0)
            s += testoInTasti(Descrizione.left(gMAXTEXTLEN), m_tastiera);
        // The sign is carried by the negativo key, so the quantity is typed as a positive number.
        // The department has at least two digits: 3 gives "1103".
        s += quantitaInTasti(-Qta, m_tastiera) + per + importoInTasti(Prezzo, m_tastiera, m_imp.autoDecimal) +
             QString::number(m_tastiera.negativo) + QStringLiteral("11") +
             QString::number(Reparto).rightJustified(2, QLatin1Char('0')) + aggiusta;
        esito = InviaComando(kTasti, tasti(s));
    }
    traccia(QStringLiteral("Com-result3") + codice(esito));
    return esito;
}

// Clears the request for a subtotal, then sets it again if an adjustment is keyed along with this
// one.
int32_t RCH_MIZAR::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    m_subtotaleRichiesto = false;
    traccia(QStringLiteral("Com-SubTotal"));
    const QString aggiusta = rettifica(ScontoValore, Sconto, false);
    // after an adjusted subtotal the payment keys a plain one first
    if (!aggiusta.isEmpty()) m_subtotaleRichiesto = true;
    const int32_t esito = InviaComando(kTasti, QByteArray(m_tastiera.subtotale) + aggiusta.toLatin1());
    traccia(QStringLiteral("Com-result") + codice(esito));
    return esito;
}

// Keys the subtotal if one is due, prints a pending tax code, then types amount and payment key.
// The payment is not keyed if the step before it failed.
int32_t RCH_MIZAR::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    traccia(QStringLiteral("Com-Total"));
    int32_t esito = rdc::Fatto;
    if (m_subtotaleRichiesto) {
        Currency nessuno;
        float zero = 0;
        esito = InviaSubtotale(nessuno, zero);
        m_subtotaleRichiesto = false;
    }
    if (!m_codiceFiscale.isEmpty()) {
        const QString stelle(16, QLatin1Char('*'));
        QStringList righe = {stelle,
                             m_codiceFiscale.size() < 15 ? QStringLiteral("* Partita IVA  *")
                                                         : QStringLiteral("* Cod. fiscale *"),
                             m_codiceFiscale, stelle};
        for (QString& r : righe) {
            esito = InviaTesto(r);
            if (esito != rdc::Fatto) break;
        }
        // Dropped even when a line failed, so a further payment on the same receipt does not print
        // the code again.
        m_codiceFiscale.clear();
    }
    if (esito == rdc::Fatto) {
        QString s;
        // A zero amount is left out and the payment key goes alone.
        if (!Importo.isZero()) s = importoInTasti(Importo, m_tastiera, m_imp.autoDecimal);
        s += QString::number(tastoPagamento(TotType, TotNum));
        esito = InviaComando(kTasti, tasti(s));
    }
    traccia(QStringLiteral("Com-result") + codice(esito));
    return esito;
}

// Sends nothing to open the receipt: it only resets the state and, if so configured, probes the
// register and locks its keyboard. A code left from an abandoned receipt is dropped here.
int32_t RCH_MIZAR::InviaAperturaScontrino(int32_t&) {
    traccia(QStringLiteral("Com-startsco"));
    m_codiceFiscale.clear();
    // Must be false before the probe, because occupatoSeH treats H as busy only while no receipt
    // is marked open.
    m_scontrinoAperto = false;
    if (m_imp.testEcrBusy) {
        // the probe: a row command without a row
        if (const int32_t esito = InviaComando(kRiga); esito != rdc::Fatto) {
            traccia(QStringLiteral("Com-result1 ") + codice(esito));
            return esito;
        }
    }
    if (m_imp.lockEcrKbd) {
        traccia(QStringLiteral("Com-lockkbd"));
        if (const int32_t esito = InviaComando("001"); esito != rdc::Fatto) {
            traccia(QStringLiteral("Com-result2 ") + codice(esito));
            return esito;
        }
    }
    // Set only after probe and lock succeeded; from here on H no longer stops the rows, and the
    // closing knows there is a lock to undo.
    m_scontrinoAperto = m_tieneAperto;
    return rdc::Fatto;
}

// Only the unlocking is sent, and only if the opening went through. The receipt stays marked open
// until after that command, so an H status does not block it, and is marked closed whatever the
// result.
int32_t RCH_MIZAR::InviaChiusuraScontrino(int32_t&) {
    traccia(QStringLiteral("Com-closesco"));
    int32_t esito = rdc::Fatto;
    if (m_imp.lockEcrKbd && m_scontrinoAperto) {
        traccia(QStringLiteral("Com-unlockkbd"));
        esito = InviaComando("002");
    }
    traccia(QStringLiteral("Com-result") + codice(esito));
    m_scontrinoAperto = false;
    return esito;
}

int32_t RCH_MIZAR::InviaAperturaScontrinoNF(int32_t&) {
    traccia(QStringLiteral("Com-openScoNF: err"));
    return rdc::NonSupportato;
}

int32_t RCH_MIZAR::InviaChiusuraScontrinoNF(int32_t&) {
    traccia(QStringLiteral("Com-closescoNF: err"));
    return rdc::NonSupportato;
}

int32_t RCH_MIZAR::InviaCodiceFiscale(QString& CodiceFiscale) {
    // printed before the first payment
    m_codiceFiscale = CodiceFiscale;
    return rdc::Fatto;
}

int32_t RCH_MIZAR::InviaTesto(QString& Testo) {
    traccia(QStringLiteral("Com-sendtext"));
    return InviaComando(kTasti, tasti(testoInTasti(Testo, m_tastiera)));
}

int32_t RCH_MIZAR::InviaAperturaCassetto() {
    traccia(QStringLiteral("Com-opencash"));
    return InviaComando(kTasti, m_tastiera.cassetto);
}

int32_t RCH_MIZAR::InviaChiusuraFiscale() {
    traccia(QStringLiteral("Com-FiscClose"));
    return InviaComando(kTasti, m_tastiera.chiusuraFiscale);
}

int32_t RCH_MIZAR::InviaGiornaleIVA() {
    traccia(QStringLiteral("Com-AliIva"));
    return InviaComando(kTasti, m_tastiera.giornaleIva);
}

int32_t RCH_MIZAR::InviaRapportoTotali() {
    traccia(QStringLiteral("Com-tottot"));
    return InviaComando(kTasti, m_tastiera.rapportoTotali);
}

int32_t RCH_MIZAR::PaperEndResume() {
    traccia(QStringLiteral("Com-PaperEndResume"));
    return rdc::Fatto;
}

int32_t RCH_MIZAR::ClearDisplay() {
    traccia(QStringLiteral("Com-Cls"));
    return rdc::Fatto;
}

} // namespace bn
