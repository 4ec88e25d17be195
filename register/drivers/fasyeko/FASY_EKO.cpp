/*
 * Drives a register that is served only when it polls. invia stores the text in m_comando, writes
 * ENQ and waits in attendiInvio, which keeps calling OnComm until analizza finds a complete poll
 * and rispondi answers it with the stored command. stampa then calls esitoComando, which sends
 * empty frames until a status message settles the outcome. The waiting caller and the receive side
 * meet in m_comando, m_inAttesa, m_esitoAtteso and m_esito, so the order in which these are set
 * matters. A port must be lent through setCommObj first.
 */
#include "register/drivers/fasyeko/FASY_EKO.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "core/LogHelpers.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/fasyeko/FasyEkoProtocol.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

namespace {
// The poll's time-out counts whole seconds.
float adesso() {
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}
} // namespace

FASY_EKO::FASY_EKO() : FASY_EKO(14) {
    m_scontiDecimali = iniNumero("SCONTI_DECIMALI", "0") == 1;
    leggiDebug();
    // PROTOCOLLO names an unframed variant that lending the port always
    // switched off: the framed protocol is the only one.
    m_ritardoChiusura = static_cast<int16_t>(iniNumero("FISC_CLOSE_DELAY", "0"));
    log(QStringLiteral("init class FASY_EKO"));
    AvvisoRTNonSupportato();
}

FASY_EKO::FASY_EKO(int16_t modello)
    : DriverComune(modello, FormaQuery::Semplice, OrdineTotali::CreditoPrima) {}

FASY_EKO::~FASY_EKO() {
    // The connected lambda holds this, so a port that outlives the driver would otherwise call
    // into a destroyed object.
    QObject::disconnect(m_evento);
}

void FASY_EKO::setCommObj(SerialControl* port) {
    // The old connection goes first: a port lent twice would otherwise call OnComm twice per
    // signal, and a null port must leave none behind.
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (!port) return;
    port->setRThreshold(1);
    m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void FASY_EKO::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta) return;
    if (gDebugRegCassa && !m_settingScritto) {
        log(QStringLiteral("setting:") + porta->Settings());
        m_settingScritto = true;
    }
    const QByteArray in = porta->Input();
    // Both the signal and the wait loop come here; a call that brings no new bytes must not parse
    // the buffer again.
    if (in.isEmpty()) return;
    m_buffer += in;
    analizza();
}

void FASY_EKO::analizza() {
    dump(m_buffer);
    // Each such byte left in front would shift the fixed positions from which leggiPoll takes
    // number and status.
    while (!m_buffer.isEmpty() && (m_buffer.front() == fasyeko::kSyn || m_buffer.front() == fasyeko::kBel)) {
        log(QStringLiteral("SYN / BEL rx"));
        m_buffer.remove(0, 1);
    }
    if (!fasyeko::completo(m_buffer)) return;
    const auto poll = fasyeko::leggiPoll(m_buffer);
    if (!poll) {
        // Too short to carry a message number: not a poll.
        m_buffer.clear();
        return;
    }
    m_numMsg = poll->numero;
    m_stato = poll->stato;
    log(QStringLiteral("IN : ") + fromCp1252(m_buffer) + QStringLiteral(" Message number: ") +
        QString::number(static_cast<unsigned char>(m_numMsg)));
    dump(m_buffer);
    m_buffer.clear();
    rispondi();
}

void FASY_EKO::rispondi() {
    // The first status message after a command's frame tells its outcome;
    // one that still carries the number that frame answered says the
    // register never took the frame.
    if (m_esitoAtteso) {
        // If the command answered message 5, a poll numbered 6 with "R" stores "R", while another
        // poll numbered 5 stores kNonPreso. This must run before m_numeroComando is overwritten
        // below.
        m_esito = m_numMsg != m_numeroComando ? m_stato : kNonPreso;
        m_esitoAtteso = false;
    }
    const auto f = fasyeko::frame(m_comando, m_numMsg);
    // An empty text always fits the length byte, so the fallback can be dereferenced without a
    // test.
    const QByteArray frame = f ? *f : *fasyeko::frame({}, m_numMsg);
    logFrame(frame);
    if (SerialControl* porta = CommObj()) porta->Output(frame);
    // Only a real command arms the outcome. An empty frame must not, or it would reset the m_esito
    // just stored before esitoComando reads it.
    if (!m_comando.isEmpty()) {
        m_esitoAtteso = true;
        m_numeroComando = m_numMsg;
        m_esito.reset();
    }
    // The text goes out once: the next poll gets an empty frame unless invia has stored a new
    // command.
    m_comando.clear();
    m_inAttesa = false;
}

void FASY_EKO::logFrame(const QByteArray& frame) {
    log(QStringLiteral("OUT:") + fromCp1252(frame));
}

int32_t FASY_EKO::invia(const QString& comando, bool enq) {
    // Measured after the conversion, because the length byte counts bytes on the line.
    const QByteArray testo = toCp1252(comando);
    // Refused before anything goes out: no length byte can carry it.
    if (testo.size() > fasyeko::kTestoMassimo) return rdc::Fallito;
    SerialControl* porta = CommObj();
    if (!porta) return rdc::Fallito;
    // Text and flag are set before ENQ goes out, so a poll that comes at once finds the command
    // waiting.
    m_comando = testo;
    m_inAttesa = true;
    if (!comando.isEmpty()) log(comando);
    if (enq) porta->Output(QByteArray(1, fasyeko::kEnq));
    return attendiInvio();
}

// Needs a non-empty command, since an empty frame arms no outcome for esitoComando to wait for. A
// result of 2 comes from an exchange that got no poll.
int32_t FASY_EKO::stampa(const QString& comando) {
    if (const int32_t r = invia(comando); r != rdc::Fatto) return r;
    return esitoComando();
}

// On a normal first pass m_esito is empty, so an empty frame is exchanged; the poll it answers
// fills m_esito through rispondi, and the second pass decides on it.
int32_t FASY_EKO::esitoComando() {
    const float inizio = adesso();
    for (;;) {
        if (!m_esito) {
            if (!m_esitoAtteso) return rdc::Fallito;
            // An empty frame asks for the next status message.
            if (const int32_t r = invia(QString()); r != rdc::Fatto) {
                // The command is given up, so a later poll must not be stored as its outcome.
                m_esitoAtteso = false;
                return r;
            }
            continue;
        }
        const char stato = *m_esito;
        m_esito.reset();
        switch (stato) {
        case 'R':
            return rdc::Fatto;
        case 'E':
            log(QStringLiteral("Comando rifiutato dal registratore"));
            return rdc::Fallito;
        case 'P':
            log(QStringLiteral("Carta esaurita"));
            return rdc::Fallito;
        case kNonPreso:
            log(QStringLiteral("Comando non preso dal registratore"));
            return rdc::Fallito;
        default:
            // Busy: the outcome is still to come.
            if (TimeoutScaduto(inizio, kAttesaPronto)) return rdc::Fallito;
            // Armed again against the message just answered: the next one must carry a new number,
            // or it counts as kNonPreso.
            m_esitoAtteso = true;
            m_numeroComando = m_numMsg;
        }
    }
}

int32_t FASY_EKO::attendiInvio() {
    const float inizio = adesso();
    SerialControl* porta = CommObj();
    for (;;) {
        // Lets the port's signal arrive during the wait; other event handlers of the program can
        // run inside this call too.
        QCoreApplication::processEvents();
        OnComm();
        // Tested after the read and before the time-out, so a poll that arrives at the last moment
        // still counts.
        if (!m_inAttesa) return rdc::Fatto;
        if (TimeoutScaduto(inizio, kAttesaPoll)) {
            // The till gives up on this command: a later poll must not carry it out.
            m_comando.clear();
            m_inAttesa = false;
            return 2;
        }
        if (porta) porta->AttendiDati(driver::quantoAttesa(20));
    }
}

// analizza renews m_stato with each poll. The limit is tested only between exchanges, and each of
// these can itself wait up to kAttesaPoll.
int32_t FASY_EKO::attendiPronto(int32_t risultato) {
    const float inizio = adesso();
    while (m_stato != 'R') {
        if (TimeoutScaduto(inizio, kAttesaPronto)) return rdc::Fallito;
        if (const int32_t r = invia(QStringLiteral("*SZi")); r != rdc::Fatto) return r;
        risultato = rdc::Fatto;
    }
    return risultato;
}

void FASY_EKO::pausa(int centesimi) {
    if (centesimi > 0) AttesaRegCassa(centesimi);
}

int32_t FASY_EKO::rapporto(const char* comando, int ritardo) {
    // The result of this exchange is not looked at; the one of the report command goes on to
    // attendiPronto.
    invia(QStringLiteral("*SZj"));
    pausa(ritardo);
    const int32_t r = invia(QString::fromLatin1(comando));
    pausa(ritardo);
    return attendiPronto(r);
}

int32_t FASY_EKO::InviaAperturaScontrino(int32_t&) {
    // A code left from a receipt that never reached its payment must not print on this one, so the
    // code has to be given after the opening.
    m_cfPendente.clear();
    return stampa(QStringLiteral("*SKn"));
}

int32_t FASY_EKO::InviaChiusuraScontrino(int32_t&) {
    return rdc::Fatto;
}

int32_t FASY_EKO::InviaAperturaScontrinoNF(int32_t&) {
    m_cfPendente.clear();
    return stampa(QStringLiteral("*SKm"));
}

int32_t FASY_EKO::InviaChiusuraScontrinoNF(int32_t&) {
    m_cfPendente.clear();
    return stampa(QStringLiteral("*SKm"));
}

int32_t FASY_EKO::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                            Currency& ScontoValore, float& Sconto) {
    return stampa(
        fasyeko::comandoRiga(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto, m_scontiDecimali, 15));
}

int32_t FASY_EKO::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    return stampa(fasyeko::comandoSubtotale(ScontoValore, Sconto, m_scontiDecimali));
}

int32_t FASY_EKO::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (!m_cfPendente.isEmpty()) {
        const QStringList righe = {QStringLiteral("******************"), QStringLiteral("   C.F. / P.IVA   "),
                                   m_cfPendente, QStringLiteral("******************")};
        // Cleared before printing, from a list that has its own copy: after a failed line the next
        // call sends the payment alone.
        m_cfPendente.clear();
        for (QString riga : righe) {
            if (const int32_t r = InviaTesto(riga); r != rdc::Fatto) return r;
        }
    }
    return stampa(fasyeko::comandoPagamento(Importo, TotType, TotNum));
}

int32_t FASY_EKO::InviaTesto(QString& Testo) {
    if (Testo.isEmpty() || gMAXTEXTLEN <= 0) return rdc::Fatto;
    return stampa(fasyeko::comandoTesto(Testo, gMAXTEXTLEN));
}

int32_t FASY_EKO::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_cfPendente = fasyeko::codiceCentrato(CodiceFiscale, gMAXTEXTLEN);
    return rdc::Fatto;
}

int32_t FASY_EKO::Display(QString& M1, QString&, int16_t&) {
    // The result is dropped: the caller sees Fatto even when the exchange fails.
    invia(fasyeko::comandoDisplay(M1));
    return rdc::Fatto;
}

int32_t FASY_EKO::InviaChiusuraFiscale() {
    // The closing command is sent only once this one has gone out; a failure here ends the
    // closure.
    if (const int32_t r = invia(QStringLiteral("*SZk")); r != rdc::Fatto) return r;
    pausa(m_ritardoChiusura);
    if (const int32_t r = invia(QStringLiteral("*SK")); r != rdc::Fatto) return r;
    pausa(m_ritardoChiusura);
    return attendiPronto(rdc::Fatto);
}

int32_t FASY_EKO::InviaGiornaleIVA() {
    return rapporto("*S20Q", m_ritardoChiusura);
}

int32_t FASY_EKO::InviaRapportoTotali() {
    return rapporto("*S90Q", 0);
}

int32_t FASY_EKO::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    SerialControl* porta = CommObj();
    if (!porta) return 2;
    m_inAttesa = true;
    log(QStringLiteral("Test connessione"));
    porta->Output(QByteArray(1, fasyeko::kEnq));
    // One answered poll proves the connection. m_comando is empty between exchanges, so the answer
    // carries no command.
    return attendiInvio();
}

} // namespace bn
