/*
 * Turns register operations into key codes or printed lines and sends them over the serial port,
 * one framed command at a time. Whatever goes to the register passes through InviaComando, which
 * builds the frame, sends it and repeats it while the answer is bad or absent. Bytes come in
 * through OnComm, called both by the port's signal and by analizza, and pile up in m_ricevuti;
 * analizza consumes them and names an outcome. Operations made of several commands stop at the
 * first one not done. m_primaRiga carries the opening of a receipt over to its first row.
 */
#include "register/drivers/sfera/SFERA.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/FileLookup.h"
#include "core/LogFile.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/sfera/SferaProtocol.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

namespace {
constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06, kBel = 0x07, kNak = 0x15, kEsc = 0x1b;

// The answer's time-out counts whole seconds.
float adesso() {
    // Rounding down puts the start up to a second before the real one: 100.9 counts from 100.
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}


QString numero(Currency v) {
    return CStr(v);
}
} // namespace

SFERA::SFERA() : DriverComune(8, FormaQuery::ConMatricola, OrdineTotali::CreditoPrima), m_log(new clsLogFile) {
    m_log->setFileName(cartellaProgramma() + QStringLiteral("/SFERA.LOG"));
    m_log->setMaxLogLength(10000);
    m_log->setPrintTimeStamp(true);
    m_log->setActive(true);
    m_log->WriteLine(QStringLiteral("ATTIVAZIONE REGCASSA"), true, false);
    AvvisoRTNonSupportato();
}

SFERA::~SFERA() {
    // The connection has no receiver object, so it would outlive the driver and call OnComm on a
    // destroyed object while the port lives on.
    QObject::disconnect(m_evento);
    m_log->WriteLine(QStringLiteral("CHIUSURA REGCASSA"), false, false);
}

void SFERA::scrivi(const QString& riga) {
    m_log->WriteLine(riga, false, false);
}

void SFERA::dump(const QByteArray& dati, bool ricevuti) {
    QString hex;
    // The cast to unsigned keeps bytes from 0x80 up positive, so each prints as two hex digits.
    for (const char c : dati) hex += QStringLiteral("%1 ").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
    scrivi((ricevuti ? QStringLiteral("<-- ") : QStringLiteral("--> ")) + hex.trimmed());
}

void SFERA::setCommObj(SerialControl* port) {
    // The old link goes first: OnComm reads the current port, so a signal from the previous one
    // must no longer reach it.
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void SFERA::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta) return;
    const QByteArray in = porta->Input();
    if (in.isEmpty()) return;
    scrivi(QStringLiteral("Ricevuto:"));
    dump(in, true);
    m_ricevuti += in;
}

// Consumes the buffer byte by byte. A one-byte answer counts only as the last byte received; with
// more behind it, parsing goes on to the later bytes. Example with attendiDati: 06 02 41 42 03 xx
// skips the ACK, starts at STX, collects "AB", acknowledges at ETX and returns Fine. Nessuno means
// no complete answer yet; m_dati keeps what was collected, so a frame may arrive over several
// calls.
SFERA::Esito SFERA::analizza(bool attendiDati) {
    OnComm();
    while (!m_ricevuti.isEmpty()) {
        const char c = m_ricevuti.at(0);
        m_ricevuti.remove(0, 1);
        const bool ultimo = m_ricevuti.isEmpty();
        switch (c) {
        case kAck:
            // The serial number follows its acknowledgement in a frame.
            if (ultimo && !attendiDati) return Esito::Ack;
            break;
        case kNak:
            scrivi(QStringLiteral("Errore 0: Ricevuto da ECR NAK"));
            if (ultimo) return Esito::Nak;
            break;
        case kBel:
            scrivi(QStringLiteral("Errore 0: Ricevuto da ECR ERRORE"));
            // The register's error byte is acknowledged too, even when other bytes follow it.
            CommObj()->Output(QByteArray(1, kAck));
            if (ultimo) return Esito::Errore;
            break;
        case kEsc:
            if (ultimo) return Esito::Occupato;
            break;
        case kStx:
            m_dati.clear();
            break;
        case kEtx:
            CommObj()->Output(QByteArray(1, kAck));
            // More than the check byte is left, so another answer follows: drop the check byte and
            // parse on. Otherwise the frame closes the input and is the result.
            if (m_ricevuti.size() > 1) {
                m_ricevuti.remove(0, 1); // its check byte
                break;
            }
            m_ricevuti.clear();
            return Esito::Fine;
        default:
            m_dati += c;
        }
    }
    return Esito::Nessuno;
}

// Polls until analizza names an outcome or kAttesaRisposta runs out; Nessuno therefore means a
// time-out. Pending events run on each turn, which also lets the port's signal deliver bytes.
SFERA::Esito SFERA::attendiFine(bool attendiDati) {
    const float inizio = adesso();
    for (;;) {
        QCoreApplication::processEvents();
        if (const Esito e = analizza(attendiDati); e != Esito::Nessuno) return e;
        if (TimeoutScaduto(inizio, kAttesaRisposta)) {
            scrivi(QStringLiteral("Errore 1: Timeout attendendo risposta"));
            scrivi(QStringLiteral("TimeOut"));
            return Esito::Nessuno;
        }
        CommObj()->AttendiDati(driver::quantoAttesa(20));
    }
}

// Builds the frame once and sends the same bytes on each try. The result is that of the last try,
// so a NAK followed by two silences returns 2. A frame too long, a missing port or an exception
// while sending ends at once with Fallito, without further tries.
int32_t SFERA::InviaComando(const QByteArray& lettere, const QByteArray& dati, int attesa) {
    const auto f = sfera::frame(lettere, dati);
    if (!f) return rdc::Fallito;
    SerialControl* porta = CommObj();
    if (!porta) return rdc::Fallito;
    // The serial number request is not done at the ACK: its data frame must arrive as well.
    const bool matricola = lettere == "|";
    // Leftovers of an earlier command must not pass for the answer to this one.
    m_ricevuti.clear();
    int32_t risultato = rdc::Fallito;
    // A busy answer takes two tries off the count: busy at 3 goes on at 1, so a register that
    // stays busy gets two sends instead of three.
    for (int tentativi = kTentativi; tentativi > 0; --tentativi) {
        scrivi(QStringLiteral("invio riga NumRetry = %1").arg(tentativi));
        dump(*f, false);
        try {
            porta->Output(*f);
            porta->setRTSEnable(true);
        } catch (const std::exception& e) {
            scrivi(QStringLiteral("Errore 2: Errore nella trasmissione del comando"));
            scrivi(QStringLiteral("ERRORE HW:") + QString::fromLocal8Bit(e.what()));
            return rdc::Fallito;
        }
        if (attesa > 0) {
            // Reports print while the driver waits: the whole pause is
            // waited, whatever arrives in it. Only an acknowledgement makes
            // the report done; without one the frame goes again.
            const float inizio = driver::inizioAttesa();
            bool ack = false, risposta = false;
            while (!TimeoutScaduto(inizio, static_cast<float>(attesa))) {
                QCoreApplication::processEvents();
                const Esito e = analizza(false);
                ack = ack || e == Esito::Ack;
                risposta = risposta || e != Esito::Nessuno;
                AttesaRegCassa(5);
            }
            scrivi(QStringLiteral("Ciclo di attesa"));
            if (ack) return rdc::Fatto;
            // A refusal (NAK, error, busy) is a failure; nothing at all is no answer.
            risultato = risposta ? rdc::Fallito : 2;
            continue;
        }
        m_dati.clear();
        const Esito e = attendiFine(matricola);
        switch (e) {
        case Esito::Ack:
        case Esito::Fine:
            scrivi(QStringLiteral("Scontrino inviato"));
            // The serial number is the first 10 characters of the frame's data.
            if (matricola) m_matricola = QString::fromLatin1(m_dati.left(10));
            return rdc::Fatto;
        case Esito::Nak:
        case Esito::Errore:
            risultato = rdc::Fallito;
            break;
        case Esito::Occupato:
            // The register is busy: a second's pause costs one more try.
            AttesaRegCassa(100);
            --tentativi;
            risultato = rdc::Fallito;
            break;
        case Esito::Nessuno:
            scrivi(QStringLiteral("Errore di connessione?"));
            risultato = 2;
            break;
        }
    }
    return risultato;
}

int32_t SFERA::InviaAperturaScontrino(int32_t&) {
    // Nothing is sent; the flag tells InviaRiga that a return now needs a row before it.
    m_primaRiga = true;
    return rdc::Fatto;
}

int32_t SFERA::InviaChiusuraScontrino(int32_t&) {
    return rdc::Fatto;
}

int32_t SFERA::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t SFERA::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t SFERA::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                         Currency& ScontoValore, float& Sconto) {
    scrivi(QStringLiteral("Comando: InviaRiga Q=%1; Prezzo=%2; Rep=%3; Descr=%4; Sc.val.=%5; Sc.=%6")
               .arg(CStr(Qta), numero(Prezzo))
               .arg(Reparto)
               .arg(Descrizione, numero(ScontoValore), CStr(Sconto)));
    // The highest department is 181, since 74 + 181 = 255.
    if (Reparto < 0 || sfera::tasto::Reparto0 + Reparto > 255) return 310; // no key beyond the byte
    // A percentage strictly between -100 and 100, zero excluded, wins over ScontoValore, which is
    // then ignored.
    const bool percentuale = (Sconto > 0 && Sconto < 100) || (Sconto < 0 && Sconto > -100);
    // A value surcharge has no key: refused before the row prints.
    if (!percentuale && ScontoValore < Currency()) return 10;
    if (SerialControl* porta = CommObj()) porta->setRTSEnable(true);
    const char reparto = static_cast<char>(sfera::tasto::Reparto0 + Reparto);
    // Keys of a row: quantity, Per, price, department. For 2 pieces at 1.50 on department 1 they
    // are 02 0D 01 0C 05 4B.
    const QByteArray prezzo = sfera::tastiNumero(sfera::testoNumero(ArrotondaDecimali(Prezzo, 2)));
    int32_t r;
    if (Qta >= 0) {
        const Currency q = ArrotondaDecimali(Currency::fromDouble(Qta), 4);
        r = tasti(sfera::tastiNumero(sfera::testoNumero(q)) + sfera::tasto::Per + prezzo + reparto);
    } else {
        // The explicit length 2 is needed because the first key is a zero byte, which would
        // otherwise end the text.
        if (m_primaRiga) {
            // A receipt cannot start with a return: a row of 0 on department 1 first.
            r = tasti(QByteArray("\x00\x4b", 2));
            if (r != rdc::Fatto) return r;
        }
        const Currency q = ArrotondaDecimali(Currency::fromDouble(-Qta), 4);
        r = tasti(QByteArray(1, sfera::tasto::Reso) + sfera::tastiNumero(sfera::testoNumero(q)) + sfera::tasto::Per +
                  prezzo + reparto);
    }
    if (r != rdc::Fatto) return r;
    // Cleared only after the register has accepted a row; until then a return still gets the zero
    // row before it.
    m_primaRiga = false;
    // The discount goes after the row it applies to, as a command of its own: 10 percent is 01 00
    // 21. Negative percentages are sent as a positive number with the surcharge key, since
    // tastiNumero drops the sign.
    if (Sconto > 0 && Sconto < 100)
        r = tasti(sfera::tastiNumero(sfera::testoNumero(ArrotondaDecimali(Currency::fromDouble(Sconto), 2))) +
                  sfera::tasto::ScontoPerc);
    else if (Sconto < 0 && Sconto > -100)
        r = tasti(sfera::tastiNumero(sfera::testoNumero(ArrotondaDecimali(Currency::fromDouble(-Sconto), 2))) +
                  sfera::tasto::MaggiorazionePerc);
    else if (ScontoValore > Currency())
        r = tasti(sfera::tastiNumero(sfera::testoNumero(ArrotondaDecimali(ScontoValore, 2))) +
                  sfera::tasto::ScontoValore);
    // The description prints last, and only when row and discount were both accepted.
    if (r == rdc::Fatto && !Descrizione.isEmpty() && gMAXTEXTLEN > 0) return InviaTesto(Descrizione);
    return r;
}

int32_t SFERA::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    const bool percentuale = (Sconto > 0 && Sconto < 100) || (Sconto < 0 && Sconto > -100);
    // Refused before the subtotal key, so a value surcharge leaves the receipt untouched.
    if (!percentuale && ScontoValore < Currency()) return 10;
    if (const int32_t r = tasti(QByteArray(1, sfera::tasto::Subtotale)); r != rdc::Fatto) return r;
    // The percentage goes unrounded here, with up to seven significant digits: 12.5 becomes 01 02
    // 0C 05.
    if (Sconto > 0 && Sconto < 100)
        return tasti(sfera::tastiNumero(sfera::testoNumero(Sconto)) + sfera::tasto::ScontoPerc);
    if (Sconto < 0 && Sconto > -100)
        return tasti(sfera::tastiNumero(sfera::testoNumero(-Sconto)) + sfera::tasto::MaggiorazionePerc);
    if (ScontoValore > Currency())
        return tasti(sfera::tastiNumero(sfera::testoNumero(ArrotondaDecimali(ScontoValore, 2))) +
                     sfera::tasto::ScontoValore);
    return rdc::Fatto;
}

int32_t SFERA::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    QByteArray k;
    // Without a positive amount the payment key goes alone; 20 in cash is 02 00 1A.
    if (Importo > Currency()) k = sfera::tastiNumero(sfera::testoNumero(Importo));
    return tasti(k + sfera::tastoPagamento(TotType, TotNum));
}

int32_t SFERA::InviaTesto(QString& Testo) {
    scrivi(QStringLiteral("Comando: Invia Testo (") + Testo + QStringLiteral(")"));
    // No text or no room for one counts as done and sends nothing.
    if (Testo.isEmpty() || gMAXTEXTLEN <= 0) return rdc::Fatto;
    return InviaComando("!P", sfera::rigaTesto(Testo, gMAXTEXTLEN), 0);
}

// Prints the box line by line and stops at the first line refused; the lines before it stay
// printed.
int32_t SFERA::InviaCodiceFiscale(QString& CodiceFiscale) {
    for (const QByteArray& riga : sfera::righeCodiceFiscale(CodiceFiscale)) {
        if (const int32_t r = InviaComando("!P", riga, 0); r != rdc::Fatto) return r;
    }
    return rdc::Fatto;
}

int32_t SFERA::InviaAperturaCassetto() {
    return tasti(QByteArray(1, sfera::tasto::Cassetto));
}

int32_t SFERA::InviaChiusuraFiscale() {
    // Waits a whole second after each send, so three unanswered tries take at least three seconds
    // and return 2. The length is explicit, as for the other reports.
    return InviaComando("K", QByteArray("\x03\x0e\x1d\x1a\x1a\x01\x0e", 7), 1);
}

int32_t SFERA::InviaRapportoTotali() {
    return InviaComando("K", QByteArray("\x02\x0e\x1d\x1d\x1a\x01\x0e", 7), 2);
}

int32_t SFERA::InviaGiornaleIVA() {
    // With a wait of 0 this report follows the ordinary path and is done at the first ACK, not
    // after a fixed pause.
    return InviaComando("K", QByteArray("\x02\x0e\x1d\x1d\x1d\x1d\x1d\x1a\x01\x0e", 10), 0);
}

QString SFERA::GetSerialNo() {
    // Emptied first, so a failed request cannot give back an earlier number.
    m_matricola.clear();
    if (InviaComando("|", QByteArray(), 0) != rdc::Fatto) return {};
    return m_matricola;
}

} // namespace bn
