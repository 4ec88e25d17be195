/*
 * Drives the printer one command at a time: a command text is built by the macchi functions,
 * InviaComando frames and writes it, then polls the port until the answer is decided or time runs
 * out. Two flags shape what is sent: m_inizioDovuto holds the start command until it is accepted,
 * and m_nonFiscaleAperto chooses the kind of the text lines. A receipt must begin with
 * InviaAperturaScontrino, because rows and payments do not send the start command themselves.
 * Operations without a command answer rdc::NonSupportato.
 */
#include "register/drivers/macchi/MACCHI_S750.h"

#include "base/VbFormat.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/macchi/MacchiProtocol.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace bn {

namespace {
// Results for the caller, not bytes on the line; the protocol code has constants with some of the
// same names and other values.
constexpr int32_t kLf = 10, kNak = 40, kCr = 200, kRifiutato = 310;

// Both ends are included. Within them the rounded percentage fits the two digits of the command.
bool percentualeValida(float sconto) {
    return sconto <= 99 && sconto >= -99;
}
} // namespace

// Settings out of range are corrected, not refused: EOT_DELAY of 0 or less becomes 1 second,
// SBLOCCO_DELAY is at least 30, and a closure type outside 0 to 2 becomes 0, since it is written
// as one digit into the closure command.
MACCHI_S750::MACCHI_S750() : DriverComune(23, FormaQuery::ConMatricola, OrdineTotali::ContantiPrima) {
    m_eotDelay = iniNumero("EOT_DELAY", "10");
    if (m_eotDelay <= 0) m_eotDelay = 1;
    m_sbloccoDelay = std::max(30, iniNumero("SBLOCCO_DELAY", "60"));
    m_tipoChiusura = iniNumero("TIPO_CHIUSURA", "0");
    if (m_tipoChiusura < 0 || m_tipoChiusura > 2) m_tipoChiusura = 0;
    m_dettaglio = ini("PRINT_DETTAGLIO", "0") == QLatin1String("1");
    AvvisoRTNonSupportato();
}

MACCHI_S750::~MACCHI_S750() = default;

int32_t MACCHI_S750::InviaComando(const QByteArray& testo, bool attendiDati) {
    try {
        SerialControl* porta = CommObj();
        if (!porta) return rdc::Fallito;
        const QByteArray f = macchi::frame(testo, m_sequenza);
        // Moves on before the answer is known, so a command sent again after a refusal or a
        // time-out carries a new number. The start command uses up a number without showing it:
        // after "F" at 0, the next frame carries 001.
        m_sequenza = macchi::prossimaSequenza(m_sequenza);
        porta->Output(f);
        // One deadline for the whole answer; bytes that arrive do not extend it.
        const float inizio = driver::inizioAttesa();
        QByteArray buffer;
        for (;;) {
            QCoreApplication::processEvents();
            while (porta->InBufferCount() > 0)
                buffer += porta->Input();
            const macchi::Lettura l = macchi::leggi(buffer, attendiDati, m_dati);
            switch (l.esito) {
            case macchi::Esito::Fatto:
                return rdc::Fatto;
            case macchi::Esito::Lf:
                // With nothing after the LF the printer is still held up, and the wait for its
                // release starts. If bytes did follow, it is already going on, so what is left on
                // the port is thrown away to keep it out of the next answer.
                if (!l.dopoLf) return attendiSblocco();
                while (porta->InBufferCount() > 0)
                    porta->Input();
                return kLf;
            case macchi::Esito::Cr:
                return kCr;
            case macchi::Esito::Nak:
                return kNak;
            case macchi::Esito::Guasto:
                return rdc::Fallito;
            case macchi::Esito::Attesa:
                break;
            }
            // Checked after the buffer has been read, so an answer that arrived just in time still
            // counts.
            if (TimeoutScaduto(inizio, static_cast<float>(m_eotDelay))) return rdc::TimeOut;
            porta->AttendiDati(driver::quantoAttesa(20));
        }
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

// After an LF the printer goes on with any byte; nothing for SBLOCCO_DELAY
// seconds is a time-out.
int32_t MACCHI_S750::attendiSblocco() {
    SerialControl* porta = CommObj();
    const float inizio = driver::inizioAttesa();
    for (;;) {
        QCoreApplication::processEvents();
        if (porta->InBufferCount() > 0) {
            while (porta->InBufferCount() > 0)
                porta->Input();
            return kLf;
        }
        if (TimeoutScaduto(inizio, static_cast<float>(m_sbloccoDelay))) return rdc::TimeOut;
        porta->AttendiDati(driver::quantoAttesa(20));
    }
}

// Callers stop on any result but rdc::Fatto. The flag falls only on that result, so after a
// refusal, a time-out or an LF the next caller sends "F" again.
int32_t MACCHI_S750::InviaComandoIniziale() {
    if (!m_inizioDovuto) return rdc::Fatto;
    const int32_t r = InviaComando("F");
    if (r == rdc::Fatto) m_inizioDovuto = false;
    return r;
}

// Asks the printer at each call; m_matricola is replaced only after both commands succeed. The
// true argument makes InviaComando wait for the data frame, since an ACK alone brings no serial
// number.
int32_t MACCHI_S750::LeggiMatricola() {
    if (const int32_t r = InviaComandoIniziale(); r != rdc::Fatto) return r;
    if (const int32_t r = InviaComando("G", true); r != rdc::Fatto) return r;
    m_matricola = macchi::matricola(m_dati);
    return rdc::Fatto;
}

int32_t MACCHI_S750::VerificaRegistratoreConnesso() {
    return LeggiMatricola();
}

QString MACCHI_S750::GetSerialNo() {
    return LeggiMatricola() == rdc::Fatto ? m_matricola : QString();
}

// The receipt has no opening command of its own. Clearing the flag matters to InviaTesto, which
// would otherwise send its lines as part of a non-fiscal document.
int32_t MACCHI_S750::InviaAperturaScontrino(int32_t&) {
    m_nonFiscaleAperto = false;
    return InviaComandoIniziale();
}

int32_t MACCHI_S750::InviaChiusuraScontrino(int32_t&) {
    return rdc::Fatto;
}

// A detail line goes before its row and only when PRINT_DETTAGLIO is 1 and the quantity is not 1.
// The row carries the amount already multiplied: 3 at 1.50 is sent as 4.50. A return is sent as a
// positive amount under its own command, without its discounts.
int32_t MACCHI_S750::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                               Currency& ScontoValore, float& Sconto) {
    if (!percentualeValida(Sconto)) return kRifiutato;
    const bool dettaglio = Qta != 1.0f && m_dettaglio;
    const Currency importo = ArrotondaDecimali(Prezzo * static_cast<double>(std::fabs(Qta)), 2);
    if (Qta < 0) {
        if (dettaglio) {
            QString t = QStringLiteral("Reso ") + Descrizione.leftJustified(10, u' ', true) + CStr(Qta) +
                        QStringLiteral(" x ") + CStr(Prezzo);
            if (const int32_t r = InviaTesto(t); r != rdc::Fatto) return r;
        }
        return InviaComando(macchi::reso(Reparto, importo));
    }
    // A value surcharge has no command: refused before the row prints.
    if (ScontoValore < Currency()) return kRifiutato;
    if (dettaglio) {
        QString t = CStr(Qta) + QStringLiteral(" x ") + CStr(Prezzo);
        if (const int32_t r = InviaTesto(t); r != rdc::Fatto) return r;
    }
    if (const int32_t r = InviaComando(macchi::riga(Reparto, Descrizione, importo)); r != rdc::Fatto)
        return r;
    // The row has been accepted by now, so a failure below concerns the discount alone. A value
    // discount takes precedence and the percentage is then not sent.
    if (ScontoValore > Currency()) return InviaComando(macchi::scontoValore(ScontoValore));
    if (Sconto > 0 && std::trunc(Sconto) == Sconto) return InviaComando(macchi::percentuale("00", Sconto));
    if (Sconto > 0) {
        QString t = QStringLiteral("Sconto ") + CStr(Sconto) + QStringLiteral("%");
        if (const int32_t r = InviaTesto(t); r != rdc::Fatto) return r;
        // The percentage command holds whole numbers, so a fractional discount is named in a text
        // line and sent as a value. Two pieces at 10.00 with 12.5 percent give 10.00 x 0.25 =
        // 2.50, sent as "S00000250".
        return InviaComando(macchi::scontoValore(Prezzo * (static_cast<double>(Qta) * Sconto / 100.0)));
    }
    if (Sconto < 0) return InviaComando(macchi::percentuale("10", Sconto));
    return rdc::Fatto;
}

int32_t MACCHI_S750::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (!percentualeValida(Sconto)) return kRifiutato;
    int32_t r = rdc::Fatto;
    // "s01" goes out when there is no percentage, also ahead of a value discount. With a
    // percentage, its command is sent without "s01" before it.
    if (Sconto == 0) {
        r = InviaComando("s01");
        if (r != rdc::Fatto) return r;
    }
    if (ScontoValore > Currency()) return InviaComando(macchi::scontoValore(ScontoValore));
    if (ScontoValore < Currency()) return kRifiutato;
    if (Sconto > 0) return InviaComando(macchi::percentuale("01", Sconto));
    if (Sconto < 0) return InviaComando(macchi::percentuale("11", Sconto));
    return r;
}

int32_t MACCHI_S750::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    // No command comes back for a payment number outside 0 to 2, and the refusal then happens
    // without writing to the port.
    const auto c = macchi::pagamento(TotType, TotNum, Importo);
    if (!c) return kRifiutato;
    return InviaComando(*c);
}

int32_t MACCHI_S750::InviaCodiceFiscale(QString& CodiceFiscale) {
    if (const int32_t r = InviaComandoIniziale(); r != rdc::Fatto) return r;
    const int32_t r = InviaComando(macchi::codiceFiscale(CodiceFiscale));
    return r == kNak ? rdc::Fallito : r;
}

int32_t MACCHI_S750::InviaAperturaScontrinoNF(int32_t&) {
    if (const int32_t r = InviaComandoIniziale(); r != rdc::Fatto) return r;
    const int32_t r = InviaComando(macchi::nonFiscale("01"));
    // Set after the printer has accepted the opening: from then on InviaTesto sends kind "02"
    // instead of "00".
    if (r == rdc::Fatto) m_nonFiscaleAperto = true;
    return r;
}

int32_t MACCHI_S750::InviaTesto(QString& Testo) {
    if (const int32_t r = InviaComandoIniziale(); r != rdc::Fatto) return r;
    return InviaComando(macchi::nonFiscale(m_nonFiscaleAperto ? "02" : "00", Testo));
}

int32_t MACCHI_S750::InviaChiusuraScontrinoNF(int32_t&) {
    const int32_t r = InviaComando(macchi::nonFiscale("03"));
    // A refused closing leaves the flag set, so texts still go as inside the document and the
    // closing can be repeated.
    if (r == rdc::Fatto) m_nonFiscaleAperto = false;
    return r;
}

// A closure that was not answered in time is reported: the till must not
// take the day as closed when the printer may not have done it.
int32_t MACCHI_S750::InviaChiusuraFiscale() {
    if (const int32_t r = InviaComandoIniziale(); r != rdc::Fatto) return r;
    return InviaComando(macchi::chiusura(m_tipoChiusura));
}

// This method and those after it answer without sending anything, so the port and the sequence
// number stay as they were.
int32_t MACCHI_S750::InviaVarCourtesy(QString&) {
    return rdc::NonSupportato;
}

int32_t MACCHI_S750::InviaCourtesy(QStringList&) {
    return rdc::NonSupportato;
}

int32_t MACCHI_S750::InviaIntestazione(QStringList&) {
    return rdc::NonSupportato;
}

int32_t MACCHI_S750::InviaGiornaleIVA() {
    return rdc::NonSupportato;
}

int32_t MACCHI_S750::InviaRapportoTotali() {
    return rdc::NonSupportato;
}

} // namespace bn
