/*
 * Adapts the polled exchange of FASY_EKO to model 7. Commands go out through the inherited stampa,
 * and polls come back through this class's analizza, which stores number and status and lets
 * rispondi send the pending frame. With EMULATE_CF on, InviaCodiceFiscale only keeps the code, and
 * InviaTotale prints it before the payment.
 */
#include "register/drivers/fasyeko/ER400SMART.h"

#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/fasyeko/FasyEkoProtocol.h"

namespace bn {

// The base constructor that takes a model reads no settings, so the closing delay stays 0 and
// pausa returns at once.
ER400SMART::ER400SMART() : FASY_EKO(7) {
    m_emulaCF = ini("EMULATE_CF", "0") == QLatin1String("1");
    m_livelloPulizia = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "9"));
    leggiDebug();
    AvvisoRTNonSupportato();
}

void ER400SMART::analizza() {
    log(QStringLiteral("Ricevuto:"));
    dump(m_buffer);
    if (!fasyeko::completo(m_buffer)) return;
    log(QStringLiteral("Ricevuto terminatore"));
    const auto poll = fasyeko::leggiPoll(m_buffer);
    // Emptied before the answer goes out, so the next poll is again read from index 0.
    m_buffer.clear();
    // Too short to carry a message number: ignored, the wait goes on.
    if (!poll) return;
    m_numMsg = poll->numero;
    m_stato = poll->stato;
    rispondi();
}

void ER400SMART::logFrame(const QByteArray& frame) {
    log(QStringLiteral("Invio comando"));
    dump(frame);
}

int32_t ER400SMART::InviaAperturaScontrino(int32_t&) {
    return stampa(QStringLiteral("*SZi"));
}

int32_t ER400SMART::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t ER400SMART::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t ER400SMART::Display(QString&, QString&, int16_t&) {
    return rdc::Fatto;
}

int32_t ER400SMART::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                              Currency& ScontoValore, float& Sconto) {
    return stampa(
        fasyeko::comandoRiga(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto, false, gMAXTEXTLEN));
}

int32_t ER400SMART::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    return stampa(fasyeko::comandoSubtotale(ScontoValore, Sconto, false));
}

int32_t ER400SMART::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (m_emulaCF && !m_cfPendente.trimmed().isEmpty()) {
        const QString stelle = QStringLiteral("******************");
        // A line that fails here returns with the code still pending, so the next payment starts
        // the block again from the stars.
        for (QString riga : {stelle, QStringLiteral("   C.F. / P.IVA   ")})
            if (const int32_t r = InviaTesto(riga); r != rdc::Fatto) return r;
        QString codice = m_cfPendente;
        const int32_t r = InviaTesto(codice);
        // Cleared whatever the result, so a payment tried again does not print the code a second
        // time.
        m_cfPendente.clear();
        if (r != rdc::Fatto) return r;
        QString fine = stelle;
        if (const int32_t r2 = InviaTesto(fine); r2 != rdc::Fatto) return r2;
    }
    return stampa(fasyeko::comandoPagamento(Importo, TotType, TotNum));
}

int32_t ER400SMART::InviaCodiceFiscale(QString& CodiceFiscale) {
    if (m_emulaCF) {
        m_cfPendente = CodiceFiscale;
        return rdc::Fatto;
    }
    return stampa(fasyeko::comandoCodiceFiscale(CodiceFiscale));
}

int32_t ER400SMART::InviaTesto(QString& Testo) {
    // A width of 0 or less means no text lines: nothing is sent and the caller sees Fatto.
    if (gMAXTEXTLEN <= 0) return rdc::Fatto;
    return stampa(fasyeko::comandoTestoEr400(Testo, m_livelloPulizia, gMAXTEXTLEN));
}

int32_t ER400SMART::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    if (!CommObj()) return 2;
    // No ENQ: the register's own status message is awaited.
    m_inAttesa = true;
    // rispondi clears m_inAttesa when it answers a poll; with none in time the result is 2, as
    // with no port.
    return attendiInvio();
}

} // namespace bn
