/*
 * Turns register calls into numbered serial commands and waits for the printer's answer to them.
 * The public methods check and clean their arguments, keep the amount still due, and hand an
 * identifier and a data field to comando(), which has InviaComando() frame and send them and
 * RiceviRisposta() poll for the result. The receive buffer and the expected identifier pass
 * between those two, so they must run in that order. InviaAperturaScontrino() resets the receipt's
 * state and belongs before the first row.
 */
#include "register/drivers/dataprocess/DATAPROCESS.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/dataprocess/DataProcessProtocol.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

namespace {
constexpr char kStx = 0x02, kEtx = 0x03, kAck = 0x06;
// Inside a text these would read as the start or end of a frame, so the text is cleaned of them
// before sending.
const QStringView kDelimitatori = u"\x02\x03";

float secondoIntero() {
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}

// Pads but does not cut: 7 gives "07", while 100 would give three digits, so callers keep n within
// 0 to 99.
QByteArray due(int n) {
    return QByteArray::number(n).rightJustified(2, '0');
}

// Percentages in hundredths, four digits: 10 % is "1000".
QByteArray percentuale(float p) {
    // The sign is dropped because the command identifier already tells a discount from a
    // surcharge: -12.5 gives "1250".
    return QByteArray::number(std::llround(std::fabs(static_cast<double>(p)) * 100.0)).rightJustified(4, '0');
}
} // namespace

DATAPROCESS::DATAPROCESS() : DriverComune(5, FormaQuery::Semplice) {
    leggiDebug();
    m_disabilitaTesto = ini("DISABLETEXT", "0") == QLatin1String("1");
    m_modo = iniNumero("MODE", "0");
    // A value of 0 or less makes RiceviRisposta() give up before its first read.
    m_timeout = iniNumero("TIMEOUT", "10");
    m_disabilitaAck = std::max(0, iniNumero("DISABLEACK", "0"));
    log(QStringLiteral("Configurazioni:"));
    log(QStringLiteral("DisableText=%1").arg(m_disabilitaTesto ? 1 : 0));
    log(QStringLiteral("Mode=%1").arg(m_modo));
    log(QStringLiteral("TimeOut=%1").arg(m_timeout));
    log(QStringLiteral("DisableAck=%1").arg(m_disabilitaAck));
    m_pulizia = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "9"));
    m_testoCortesia = ini("TEXT2VARCOURTESY", "0").trimmed() == QLatin1String("1");
    AvvisoRTNonSupportato();
}

DATAPROCESS::~DATAPROCESS() = default;

// Only A, C, B, R and N are known by letter to dataprocess::pagamento(); the other codes are
// resolved there through the payment number.
QVariant DATAPROCESS::GetOrdineTotali() {
    return QStringList{QStringLiteral("A"),  QStringLiteral("C"),  QStringLiteral("B"),  QStringLiteral("R"),
                       QStringLiteral("N"),  QStringLiteral("CM"), QStringLiteral("CS"), QStringLiteral("CF"),
                       QStringLiteral("SN"), QStringLiteral("TR"), QStringLiteral("1"),  QStringLiteral("2"),
                       QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("6"),
                       QStringLiteral("7"),  QStringLiteral("8"),  QStringLiteral("9")};
}

QString DATAPROCESS::pulisci(const QString& testo) const {
    return driver::testoSicuro(testo, m_pulizia, kDelimitatori, true);
}

// The sequence number moves on even when the transmission then fails, so a repeated command goes
// out under a new number.
void DATAPROCESS::InviaComando(int identificatore, const QByteArray& dati) {
    log(QStringLiteral("      inizio invio dati"));
    m_progressivo = dataprocess::prossimoProgressivo(m_progressivo);
    const QByteArray f = dataprocess::frame(m_progressivo, identificatore, dati);
    // RiceviRisposta() needs this to recognise 3002, which ends with a bare ACK.
    m_comandoAtteso = identificatore;
    dump(f);
    try {
        SerialControl* porta = CommObj();
        if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
        // Discards late bytes of an earlier exchange, which would otherwise be taken as the answer
        // to this command. The loop also ends on an empty read, so a count that stays above zero
        // cannot hold it.
        while (porta->InBufferCount() > 0 && !porta->Input().isEmpty()) {
        }
        m_buffer.clear();
        porta->Output(f);
    } catch (const std::exception&) {
        int32_t n = 2;
        QString t = QStringLiteral("Errore nella trasmissione del comando");
        GeneraErroreRegCassa(n, t);
    }
}

int32_t DATAPROCESS::RiceviRisposta() {
    SerialControl* porta = CommObj();
    // In this mode nothing is read: the driver waits, sends an ACK unasked and reports success
    // whatever the printer answered. A setting of 15 passes 1.5 to AttesaRegCassa().
    if (m_disabilitaAck > 0) {
        AttesaRegCassa(m_disabilitaAck / 10.0);
        try {
            if (porta) porta->Output(QByteArray(1, kAck));
        } catch (const std::exception&) {
        }
        log(QStringLiteral("Ritardo..."));
        return rdc::Fatto;
    }
    log(QStringLiteral("in..."));
    // Taken once, so the limit covers the whole wait and arriving bytes do not extend it.
    const float inizio = secondoIntero();
    try {
        for (;;) {
            if (m_timeout <= 0 || TimeoutScaduto(inizio, static_cast<float>(m_timeout))) {
                log(QStringLiteral("timeout"));
                return rdc::TimeOut;
            }
            // Keeps the program's event loop running during the wait; handlers can therefore run
            // while a command is still pending.
            QCoreApplication::processEvents();
            const QByteArray letti = porta ? porta->Input() : QByteArray();
            if (letti.isEmpty()) {
                if (porta) porta->AttendiDati(driver::quantoAttesa(20));
                continue;
            }
            m_buffer += letti;
            dump(m_buffer, true);
            // The answer may arrive in pieces: look at what is there until it is whole.
            for (;;) {
                if (m_buffer.startsWith(kAck)) {
                    m_buffer.remove(0, 1);
                    if (m_comandoAtteso == 3002) return rdc::Fatto; // the closure answers with its ACK
                    continue;
                }
                // Bytes ahead of an STX are noise and are dropped up to it; without an STX the
                // whole buffer goes. The loop then looks again, since an ACK and a frame may
                // arrive together.
                if (!m_buffer.isEmpty() && !m_buffer.startsWith(kStx)) {
                    const qsizetype stx = m_buffer.indexOf(kStx);
                    if (stx < 0) {
                        log(QStringLiteral("ERR--> arrivati dati NON previsti!!!"));
                        m_buffer.clear();
                    } else {
                        m_buffer.remove(0, stx);
                    }
                    continue;
                }
                break;
            }
            const qsizetype etx = m_buffer.indexOf(kEtx);
            if (m_buffer.startsWith(kStx) && etx >= 0) {
                const QByteArray risposta = m_buffer.left(etx + 1);
                m_buffer.remove(0, etx + 1);
                // Sent before the content is looked at, so an error answer is acknowledged too.
                // The port cannot be null here, because bytes were just read from it.
                porta->Output(QByteArray(1, kAck));
                // Counting the STX as 0, "ERR" stands at positions 4 to 6 and the error number at
                // 9 and 10. A number that does not parse becomes 0 and gets the unknown error
                // message.
                if (risposta.mid(4, 3) == "ERR") {
                    const int numero = risposta.mid(9, 2).toInt();
                    log(QStringLiteral("Errore ") + dataprocess::messaggioErrore(numero));
                    return rdc::Fallito;
                }
                return rdc::Fatto;
            }
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore:") + QString::fromLocal8Bit(e.what()));
        return rdc::Fallito;
    }
}

int32_t DATAPROCESS::comando(int identificatore, const QByteArray& dati) {
    InviaComando(identificatore, dati);
    return RiceviRisposta();
}

bool DATAPROCESS::fiscaleInNonFiscale() {
    if (!m_nonFiscale) return false;
    log(QStringLiteral("Richiesto comando fiscale all'interno di uno scontrino non fiscale"));
    return true;
}

// Sends the row and then, if there is one, its discount or surcharge as a second command. The
// price limit comes from nine digits of hundredths (9999999.99), the quantity limit from seven
// digits of thousandths (9999.999). The department has no upper limit, since the record keeps its
// last two digits.
int32_t DATAPROCESS::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                               Currency& ScontoValore, float& Sconto) {
    if (fiscaleInNonFiscale()) return 10;
    log(QStringLiteral("  Invia Riga: qta=%1; prezzo=%2; reparto=%3; descr=%4; Sc. valore=%5; sconto %6")
            .arg(CStr(Qta), CStr(Prezzo))
            .arg(Reparto)
            .arg(Descrizione, CStr(ScontoValore), CStr(Sconto)));
    // The record's fields hold no sign and no more digits than their width.
    if (Prezzo < Currency() || Reparto < 0 || Prezzo >= Currency::fromInt(10000000) ||
        std::fabs(static_cast<double>(Qta)) >= 10000.0)
        return 310;
    // Changes the caller's string as well, as the parameter is a reference.
    Descrizione = pulisci(Descrizione);
    const int id = dataprocess::comandoRiga(Qta);
    const Currency importo = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    m_totaleDaPagare += importo;
    if (const int32_t r = comando(id, dataprocess::recordRiga(Qta, Prezzo, Reparto, Descrizione, gMAXTEXTLEN));
        r != rdc::Fatto)
        return r;
    // A percentage wins over an amount. On a row of 20.00, 10 gives d = 2.00 and command 1023; -10
    // gives d = -2.00, so the subtraction raises the amount due, and command 1022.
    if ((Sconto > 0 && Sconto < 100) || (Sconto < 0 && Sconto > -100)) {
        const Currency d = ArrotondaDecimali(importo * (static_cast<double>(Sconto) / 100.0), 2);
        m_totaleDaPagare -= d;
        return comando(Sconto > 0 ? 1023 : 1022, "01" + percentuale(Sconto));
    }
    if (ScontoValore > Currency()) {
        m_totaleDaPagare -= ScontoValore;
        return comando(1021, "01" + dataprocess::centesimi(ScontoValore));
    }
    return rdc::Fatto;
}

// Without a discount or surcharge nothing is sent and the result is still Fatto. A percentage is
// worked out on what is still due at this moment, so the order of subtotals and payments matters.
int32_t DATAPROCESS::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (fiscaleInNonFiscale()) return 10;
    log(QStringLiteral("  Invia Subtotale: sc. valore=%1; Sc. %=%2").arg(CStr(ScontoValore), CStr(Sconto)));
    if ((Sconto > 0 && Sconto < 100) || (Sconto < 0 && Sconto > -100)) {
        const Currency d = ArrotondaDecimali(m_totaleDaPagare * (static_cast<double>(Sconto) / 100.0), 2);
        m_totaleDaPagare -= d;
        return comando(Sconto > 0 ? 1026 : 1025, "01" + percentuale(Sconto));
    }
    if (ScontoValore > Currency()) {
        m_totaleDaPagare -= ScontoValore;
        return comando(1024, "01" + dataprocess::centesimi(ScontoValore));
    }
    if (ScontoValore < Currency()) {
        // The protocol has no surcharge by amount: say so rather than print a
        // receipt whose total differs from the sale.
        log(QStringLiteral("  ERR--> Maggiorazione assoluta NON gestita"));
        return rdc::NonSupportato;
    }
    return rdc::Fatto;
}

int32_t DATAPROCESS::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (fiscaleInNonFiscale()) return 10;
    log(QStringLiteral("  Invia Totale"));
    const dataprocess::Pagamento p = dataprocess::pagamento(TotType, TotNum, m_modo);
    // The index goes out in two digits and the amount in nine, so values outside those widths are
    // refused before anything is sent. A payment number of 0 gives index -2 and ends here.
    if (p.campo == dataprocess::Pagamento::Campo::Indice && (p.indice < 0 || p.indice > 99)) return 310;
    if (Importo < Currency() || Importo >= Currency::fromInt(10000000)) return 310;
    // Writes the amount back to the caller. With 12.50 due and type "A", an Importo of 0 becomes
    // 12.50, the data is "01000001250" and nothing remains due.
    if (p.saldoSeZero && Importo.isZero()) Importo = m_totaleDaPagare;
    Currency importo;
    if (Importo > Currency()) {
        importo = Importo;
        m_totaleDaPagare -= Importo;
    } else {
        // Payments without saldoSeZero also settle the rest on 0, but the caller's Importo stays
        // 0.
        importo = m_totaleDaPagare;
        m_totaleDaPagare = Currency();
    }
    QByteArray dati = "01";
    if (p.campo == dataprocess::Pagamento::Campo::Importo) dati += dataprocess::centesimi(importo);
    if (p.campo == dataprocess::Pagamento::Campo::Indice) dati += due(p.indice);
    return comando(p.comando, dati);
}

int32_t DATAPROCESS::InviaTesto(QString& Testo) {
    if (m_disabilitaTesto) {
        log(QStringLiteral("    DISATTIVATO invia testo:") + Testo);
        return rdc::Fatto;
    }
    Testo = pulisci(Testo);
    log(QStringLiteral("    invia testo:") + Testo);
    // The non-fiscal line is cut or padded to exactly 37 characters. This test comes before the
    // courtesy option, because InviaVarCourtesy() refuses to work inside a non-fiscal receipt.
    if (m_nonFiscale) return comando(1064, "011" + toCp1252(Testo.leftJustified(37, u' ', true)));
    if (m_testoCortesia) return InviaVarCourtesy(Testo);
    return comando(1066, "01" + toCp1252(Testo));
}

// Lines are numbered from 1, restarting with each InviaAperturaScontrino(); the third line's data
// starts with "0103". The number advances even if the printer refuses the line, and lines after
// the thirtieth are dropped but reported as done.
int32_t DATAPROCESS::InviaVarCourtesy(QString& Riga) {
    if (fiscaleInNonFiscale()) return 10;
    if (m_rigaCortesia > 30) return rdc::Fatto;
    // An ETX inside the line would end the frame early.
    const int32_t r = comando(1082, "01" + due(m_rigaCortesia) + toCp1252(driver::senzaDelimitatori(Riga, kDelimitatori)));
    ++m_rigaCortesia;
    return r;
}

int32_t DATAPROCESS::InviaCodiceFiscale(QString& CodiceFiscale) {
    log(QStringLiteral("  Invia codice fiscale:") + CodiceFiscale);
    m_nonFiscale = false;
    const QString codice = driver::senzaDelimitatori(CodiceFiscale.trimmed(), kDelimitatori);
    // An Italian personal tax code has 16 characters and a VAT number 11, each with its own
    // command. Trimming comes first so that blanks do not sway the choice; 12 to 15 characters are
    // cut to 11.
    if (codice.size() >= 16) return comando(1061, "01" + toCp1252(codice.left(16)));
    return comando(1060, "01" + toCp1252(codice.left(11)));
}

// Sends nothing to the printer; it only clears what the previous receipt left in the driver.
int32_t DATAPROCESS::InviaAperturaScontrino(int32_t&) {
    log(QStringLiteral("  Invia apertura scontrino"));
    m_nonFiscale = false;
    m_totaleDaPagare = Currency();
    m_rigaCortesia = 1;
    return rdc::Fatto;
}

int32_t DATAPROCESS::InviaChiusuraScontrino(int32_t&) {
    log(QStringLiteral("  Invia chiusura scontrino"));
    return comando(1056, "01");
}

// Does not use comando(), so that the flag is set before the wait, during which other events may
// run. It stays set even if the answer is an error or a timeout.
int32_t DATAPROCESS::InviaAperturaScontrinoNF(int32_t&) {
    log(QStringLiteral("Richiesto comando InviaAperturaScontrinoNF "));
    InviaComando(1063, "01");
    m_nonFiscale = true;
    return RiceviRisposta();
}

// Leaves m_nonFiscale set; the next fiscal opening, tax code or report clears it.
int32_t DATAPROCESS::InviaChiusuraScontrinoNF(int32_t&) {
    log(QStringLiteral("Richiesto comando InviaChiusuraScontrinoNF"));
    return comando(1065, "01");
}

int32_t DATAPROCESS::InviaAperturaCassetto() {
    log(QStringLiteral("  Invia apertura cassetto"));
    return comando(1050, "01");
}

int32_t DATAPROCESS::InviaRapportoTotali() {
    log(QStringLiteral("  Invia rapporto totali"));
    m_nonFiscale = false;
    return comando(2001, "01");
}

int32_t DATAPROCESS::InviaGiornaleIVA() {
    log(QStringLiteral("  Invia stampa giornale IVA"));
    m_nonFiscale = false;
    return comando(2003, "0100");
}

// RiceviRisposta() tests for this same 3002, so the two numbers must change together.
int32_t DATAPROCESS::InviaChiusuraFiscale() {
    log(QStringLiteral("  Invia chiusura fiscale"));
    m_nonFiscale = false;
    return comando(3002, "01");
}

// Probes with the same 1056 that closes a receipt; with fNoTest set, nothing is sent.
int32_t DATAPROCESS::VerificaRegistratoreConnesso() {
    log(QStringLiteral("  Invia verifica connessione"));
    if (fNoTest) return rdc::Fatto;
    return comando(1056, "01");
}

// This and the next few calls report success without sending, so a caller that checks the result
// carries on.
int32_t DATAPROCESS::Display(QString&, QString&, int16_t&) {
    log(QStringLiteral("Richiesto comando Display non supportato"));
    return rdc::Fatto;
}
int32_t DATAPROCESS::InviaCourtesy(QStringList&) {
    log(QStringLiteral("Richiesto comando InviaCourtesy non supportato"));
    return rdc::Fatto;
}
int32_t DATAPROCESS::InviaIntestazione(QStringList&) {
    log(QStringLiteral("Richiesto comando InviaIntestazione non supportato"));
    return rdc::Fatto;
}
int32_t DATAPROCESS::InviaConferma() {
    log(QStringLiteral("Richiesto comando InviaConferma non supportato"));
    return rdc::Fatto;
}
int32_t DATAPROCESS::PaperEndResume() {
    log(QStringLiteral("Richiesto comando PaperEndResume non supportato"));
    return rdc::Fatto;
}
int32_t DATAPROCESS::ClearDisplay() {
    log(QStringLiteral("Richiesto comando ClearDisplay non supportato"));
    return rdc::Fatto;
}
// Unlike the calls above, this one and StampaDGFE() tell the caller that nothing was done.
int32_t DATAPROCESS::ImpostaReparti(QStringList&) {
    log(QStringLiteral("Richiesto comando ImpostaReparti non supportato"));
    return rdc::NonSupportato;
}
int32_t DATAPROCESS::StampaDGFE(int32_t&, QDateTime&, QDateTime&, int32_t&, int32_t&) {
    log(QStringLiteral("Richiesto comando StampaDGFE non supportato"));
    return rdc::NonSupportato;
}

} // namespace bn
