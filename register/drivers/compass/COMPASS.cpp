/*
 * Drives a receipt printer over a serial port by sending framed commands and waiting for each
 * answer. InviaComando is the single path out: it clears the answer state, sends, then loops while
 * OnComm collects bytes, until the answer is complete or time runs out. A receipt is opened, may
 * be given a tax code, takes its rows and payments, and is closed. The tax code and the payments
 * are held in memory until a later command carries them, and opening a receipt resets both.
 */
#include "register/drivers/compass/COMPASS.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "core/ProgramState.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

namespace {
using namespace compass;

// The wait counts whole seconds of the clock.
float adesso() {
    // Whole seconds of a day, up to 86399, fit a float exactly, so the start is not rounded
    // upward.
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}
} // namespace

COMPASS::COMPASS()
    : DriverComune(13, FormaQuery::Semplice, OrdineTotali::ContantiPrima), m_creazione(Clock::now()) {
    if (gModoRT) AvvisoRTNonSupportato();
}

COMPASS::~COMPASS() {
    // The handler captures this object, so it must be gone before the object is, as the port may
    // live longer.
    QObject::disconnect(m_evento);
}

void COMPASS::setCommObj(SerialControl* port) {
    // The old connection goes first; otherwise setting the same port twice would run the handler
    // twice.
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void COMPASS::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta || !porta->PortOpen()) return;
    QByteArray pezzo;
    // Drains the port in one go. InviaComando also calls this directly, so an empty read is normal
    // and leaves the state alone.
    while (porta->InBufferCount() > 0)
        pezzo += porta->Input();
    if (pezzo.isEmpty()) return;
    m_risposta += pezzo;
    if (fineRisposta(pezzo, m_modo)) m_completa = true;
}

int32_t COMPASS::InviaComando(const QByteArray& testo, int modo) {
    SerialControl* porta = CommObj();
    if (!porta) return 60;
    // Bytes left from an earlier command must not complete this one, so the state is reset before
    // anything is sent.
    m_risposta.clear();
    m_completa = false;
    m_modo = modo;
    const float inizio = adesso();
    const QByteArray f = frame(testo);
    log(QStringLiteral("Inizio invio dati..."));
    dump(f, false);
    try {
        porta->Output(f);
        while (!m_completa) {
            // Events let the port's signal arrive; the direct OnComm call then takes in bytes for
            // which no signal came.
            QCoreApplication::processEvents();
            OnComm();
            // Completion is tested before the time-out, so an answer that arrives at the last
            // moment still counts.
            if (m_completa || TimeoutScaduto(inizio, kAttesa)) break;
            porta->AttendiDati(driver::quantoAttesa(20));
        }
    } catch (const std::exception&) {
        return 60; // a port that fails answers as a silent printer
    }
    if (!m_completa) return 60;
    // In the other modes a complete answer is enough and its content is not examined.
    if (modo != Controllata) return 0;
    const int esito = esitoRisposta(m_risposta, testo);
    if (esito == 0) return 0;
    // The prefix is tested first because the error character at index 6 means something only in a
    // well-formed answer.
    if (!m_risposta.startsWith(QByteArray(1, kEsc) + "P#Z"))
        log(QStringLiteral("Ricevuta stringa non corretta da ECR"));
    else if (esito == 10)
        log(QStringLiteral("Ricevuto risposta a comando fuori sequenza"));
    else
        log(QStringLiteral("Ricevuto da ECR codice di errore ") + QString::fromLatin1(m_risposta.mid(6, 1)));
    dump(m_risposta, false);
    return esito;
}

int32_t COMPASS::InviaAperturaScontrino(int32_t&) {
    // Nothing of the previous receipt may carry over: an old tax code or payment would end up in
    // this one.
    m_codiceFiscale.clear();
    m_codiceInviato = false;
    m_pagamenti = {};
    return InviaComando(QByteArray("*i1111") + kLf, Controllata);
}

int32_t COMPASS::InviaCodiceFiscale(QString& CodiceFiscale) {
    // TAB, LF and 254 would split the field.
    m_codiceFiscale = senzaSegni(CodiceFiscale);
    return 0;
}

int32_t COMPASS::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                           Currency& ScontoValore, float& Sconto) {
    // Sent once per receipt, even without a code. After a failure the flag stays false and the
    // next row tries again.
    if (!m_codiceInviato) {
        const QByteArray t =
            m_codiceFiscale.isEmpty() ? QByteArray("*t") : "*t" + toCp1252(m_codiceFiscale) + kLf;
        if (const int32_t r = InviaComando(t, Controllata); r != 0) return r;
        m_codiceInviato = true;
    }
    const int32_t r =
        InviaComando(comandoRiga(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto), Controllata);
    // The outcome of this follow-up is ignored, so the caller gets the error of the row itself.
    if (r != 0) InviaComando("*x", Controllata);
    return r;
}

int32_t COMPASS::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // The command goes out even when a discount was passed; the refusal comes afterwards.
    const int32_t r = InviaComando("*u", SoloFine);
    // The printer takes no discount on the subtotal.
    if (!ScontoValore.isZero() || Sconto != 0) return 10;
    return r;
}

int32_t COMPASS::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    // Nothing is sent yet: payments add up here and travel together in the closing command.
    m_pagamenti.aggiungi(Importo, TotType, TotNum);
    return 0;
}

int32_t COMPASS::InviaChiusuraScontrino(int32_t&) {
    const int32_t r = InviaComando(comandoChiusura(m_pagamenti), Controllata);
    if (r != 0) InviaComando("*x", Controllata);
    // Sent whether or not the closing succeeded, while the closing's own result is what the caller
    // receives.
    InviaComando("*q", Controllata);
    return r;
}

int32_t COMPASS::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t COMPASS::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t COMPASS::rapporto(const QByteArray& comando) {
    int32_t r = InviaComando(QByteArray("*i0000") + kLf, Controllata);
    // The report is requested only if the opening succeeded, but the final "*q" follows in either
    // case and its result is dropped.
    if (r == 0) r = InviaComando(comando, Controllata);
    InviaComando("*q", Controllata);
    return r;
}

int32_t COMPASS::InviaChiusuraFiscale() {
    return rapporto(QByteArray("#z0") + kSeparatore);
}

int32_t COMPASS::InviaGiornaleIVA() {
    return rapporto(QByteArray("#z2") + kSeparatore);
}

int32_t COMPASS::InviaRapportoTotali() {
    return rapporto(QByteArray("#a1") + kSeparatore + '1' + kSeparatore);
}

int32_t COMPASS::InviaAperturaCassetto() {
    // The result is ignored, so a silent printer does not make the drawer call fail.
    InviaComando("*w", Controllata);
    return 0;
}

int32_t COMPASS::VerificaRegistratoreConnesso() {
    if (!fNoTest) return InviaComando(QByteArray(1, kEnq), PrimoByte);
    if (m_testLeggero) return 0;
    const int32_t r = InviaComando(QByteArray(1, kDle), PrimoByte);
    // After more than ten seconds of the driver's life, later checks return 0 without using the
    // port. A check at 11 s still reports its real result and sets the flag. The absolute value
    // covers a clock set back.
    if (std::llabs(m_creazione.secsTo(Clock::now())) > 10) m_testLeggero = true;
    return r;
}

} // namespace bn
