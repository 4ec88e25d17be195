/*
 * Turns sale, report and setup calls into a group, a command number and fixed-width data, and
 * sends them to a fiscal printer through InviaComando. That method frames the command, waits on
 * m_statoLink and translates the answer into an rdc result or a bare number such as 20, 30 or 310.
 * Received bytes come in through the port's signal, which works on the same m_bufferRx and
 * m_statoLink, so setCommObj must attach a port before the first command. After a successful
 * command m_bufferRx holds the extracted answer, which GetSerialNo reads.
 */
#include "register/drivers/epson/DATAPROCESS_100.h"

#include "register/drivers/custom/CustomLink.h"
#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "core/SplitCSV.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"

#include <cmath>
#include <limits>

namespace bn {

using custom::ACK;
using custom::ETX;
using custom::NAK;
using custom::importo9;
using custom::senzaControlli;
using custom::tagliaPad;
using custom::zeri;

namespace {
// Upper bound on the reads that empty the port before a command, so a line that keeps delivering
// cannot hold the till in that loop.
constexpr int kLettureSvuotamento = 1000;

// Percentage as hundredths: 12.5 gives "1250". Rounding matters because 19.9 held as a float is
// slightly below 19.9; truncating would give 1989 instead of 1990.
QString centesimi4(float percento) {
    return zeri(std::llround(static_cast<double>(percento) * 100.0), 4);
}
} // namespace

DATAPROCESS_100::DATAPROCESS_100() : DriverComune(20, FormaQuery::ConMatricola, OrdineTotali::ContantiPrima) {
    const SezioneIni ini{sezione()};
    leggiDebug();
    ini.numero("CLEAN_CHARS_LEVEL", "3", m_imp.cleanLevel);
    ini.numero("TIMOUT", "10", m_imp.timout);
    if (m_imp.timout <= 0) m_imp.timout = 1;
    ini.numero("MAXRETRY", "3", m_imp.maxretry);
    if (m_imp.maxretry <= 0) m_imp.maxretry = 1;
    ini.numero("DELAYRS232", "1", m_imp.delayrs232);
    if (m_imp.delayrs232 <= 0) m_imp.delayrs232 = 1;
    ini.numero("INTERMSGDELAY", "10", m_imp.intermsgdelay);
    // Unlike the settings above, 0 is accepted here as no pause between messages; a negative value
    // becomes 1.
    if (m_imp.intermsgdelay < 0) m_imp.intermsgdelay = 1;
    if (gModoRT) AvvisoRTNonSupportato();
}

// The connected lambda captures this and has no context object, so Qt would keep calling it on a
// destroyed driver if the connection were not dropped here.
DATAPROCESS_100::~DATAPROCESS_100() {
    QObject::disconnect(m_evento);
}

// The old connection goes first: otherwise the previous port would still feed this driver's
// buffer, or the same port set twice would deliver each event twice. A null port leaves the driver
// unconnected.
void DATAPROCESS_100::setCommObj(SerialControl* port) {
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void DATAPROCESS_100::OnComm() {
    custom::riceviDati(CommObj(), m_bufferRx, m_statoLink);
}

// Throws when no port is set. InviaComando catches that and returns rdc::Fallito, but a direct
// caller of this public method gets the exception.
bool DATAPROCESS_100::WaitRegistratore() {
    SerialControl* p = CommObj();
    if (!p) throw RuntimeError::standard(err::ObjectNotSet);
    return custom::attendiEsito(*p, m_statoLink, m_imp.timout);
}

// Runs one full exchange: pause, drain, send, wait, acknowledge, decode. m_statoLink is 1 once the
// frame is sent, 2 after a timeout, 5 while the rest of the answer is awaited and 6 when it is
// complete. Exceptions end here as rdc::Fallito with the text in gUltimoErroreRDC.
int32_t DATAPROCESS_100::InviaComando(const QString& gruppo, const QString& comando, const QString& dati) {
    try {
        AttesaRegCassa(m_imp.intermsgdelay);
        const QByteArray frame = custom::frame(gruppo, comando, dati);
        SerialControl* p = CommObj();
        if (!p) throw RuntimeError::standard(err::ObjectNotSet);
        // Leftovers of an earlier exchange are read and thrown away, otherwise a late answer could
        // be taken for the answer to this command.
        for (int i = 0; i < kLettureSvuotamento && p->InBufferCount() != 0; ++i)
            m_bufferRx += p->Input();
        m_bufferRx.clear();
        // The bound is inclusive, so maxretry counts the repeats after the first send: 3 allows
        // four sends of the same frame.
        for (int n = 0; n <= m_imp.maxretry; ++n) {
            m_statoLink = 1;
            log(QStringLiteral("invio..."));
            if (gLog) DumpCaratteri(frame, *gLog, false);
            p->Output(frame);
            if (WaitRegistratore()) break;
        }
        if (m_statoLink == 2) return rdc::TimeOut;
        if (m_statoLink != 3) {
            log(QStringLiteral("status scorretto"));
            gUltimoErroreRDC = QStringLiteral("status scorretto");
            return rdc::Fallito;
        }
        // The answer may already have arrived together with the acknowledgement. Waiting again
        // would then end in a timeout, so state 5 is entered just when no ETX is in the buffer
        // yet.
        if (m_bufferRx.contains(ETX)) {
            m_statoLink = 6;
        } else {
            m_statoLink = 5;
            for (int i = 0; i <= m_imp.maxretry; ++i) {
                if (WaitRegistratore()) break;
            }
            if (m_statoLink == 2) return rdc::TimeOut;
            if (m_statoLink == 5) return rdc::Fallito;
            if (m_statoLink != 6) {
                const QString testo = QStringLiteral("Errore su stato interno [01]: contattare assistenza.");
                gUltimoErroreRDC = testo;
                if (gLog) gLog->WriteLine(testo, false, false);
                return rdc::Fallito;
            }
        }
        log(QStringLiteral("Ok"));
        if (gLog) DumpCaratteri(m_bufferRx, *gLog, false);
        const std::optional<QByteArray> risposta = custom::estraiRisposta(m_bufferRx);
        // Sent before the extraction result is checked, so the printer gets its acknowledgement
        // even when the answer turns out unusable.
        p->Output(QByteArray(1, ACK));
        if (!risposta) {
            if (gLog) gLog->WriteLine(QStringLiteral("Puliscimessaggio ERRORE: risposta senza STX"), false, false);
            m_bufferRx.clear();
            return 10;
        }
        m_bufferRx = *risposta;
        const std::optional<QString> codice = custom::codiceErrore(m_bufferRx);
        if (!codice) return rdc::Fatto;
        if (*codice == QLatin1String("01") || *codice == QLatin1String("02")) {
            gUltimoErroreRDC = QStringLiteral("mancanza carta");
            return 30;
        }
        if (*codice == QLatin1String("10")) return 20;
        if (*codice == QLatin1String("12")) return 310;
        gUltimoErroreRDC = QStringLiteral("Errore ") + *codice;
        return rdc::Fallito;
    } catch (const std::exception& e) {
        const QString descrizione = QString::fromUtf8(e.what());
        if (gLog) gLog->WriteLine(QStringLiteral("InviaComando ERRORE: ") + descrizione, false, false);
        gUltimoErroreRDC = QStringLiteral("Errore interno: ") + descrizione + QStringLiteral(". Contattare assistenza");
        return rdc::Fallito;
    }
}

int32_t DATAPROCESS_100::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    return rdc::NonSupportato;
}

int32_t DATAPROCESS_100::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    return rdc::NonSupportato;
}

// Rows are numbered from "01" and sent one by one, up to the first failure; rows sent before it
// are not taken back. An empty list succeeds without a command.
int32_t DATAPROCESS_100::InviaCourtesy(QStringList& Righe) {
    if (Righe.size() > 5) return 310;
    for (int i = 0; i < Righe.size(); ++i) {
        const int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("067"),
                                       zeri(i + 1, 2) + tagliaPad(senzaControlli(Righe[i]), 24));
        if (gLog) gLog->WriteLine(QStringLiteral("Line Courtesy ") + QString::number(i + 1), false, false);
        if (r != rdc::Fatto) return r;
    }
    return rdc::Fatto;
}

int32_t DATAPROCESS_100::InviaIntestazione(QStringList&) {
    return rdc::NonSupportato;
}

int32_t DATAPROCESS_100::InviaChiusuraFiscale() {
    return InviaComando(QStringLiteral("3"), QStringLiteral("001"));
}

int32_t DATAPROCESS_100::InviaGiornaleIVA() {
    return rdc::NonSupportato;
}

// The tests run in order, so TotNum 2 counts as "A" even if TotType says "R". "A" needs an amount
// and is refused with 20 at zero; "R" and "N" are the reverse, accepted at zero and refused with
// an amount. Whatever matches no test goes out as 036 with the amount, or as 028 without one.
int32_t DATAPROCESS_100::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    const QString uno = QStringLiteral("1");
    if (!Importo.isZero()) {
        if (TotType == QLatin1String("A") || TotNum == 2) return InviaComando(uno, QStringLiteral("044"), importo9(Importo));
        if (TotType == QLatin1String("R") || TotType == QLatin1String("N") || TotNum == 3 || TotNum == 4) return 20;
        if (TotNum == 9) return InviaComando(uno, QStringLiteral("046"), importo9(Importo));
        return InviaComando(uno, QStringLiteral("036"), importo9(Importo));
    }
    if (TotType == QLatin1String("A") || TotNum == 2) return 20;
    if (TotType == QLatin1String("R") || TotNum == 3) return InviaComando(uno, QStringLiteral("045"), QStringLiteral("01"));
    if (TotType == QLatin1String("N") || TotNum == 4) return InviaComando(uno, QStringLiteral("068"));
    if (TotNum == 9) return InviaComando(uno, QStringLiteral("046"), QStringLiteral("000000000"));
    return InviaComando(uno, QStringLiteral("028"));
}

// The subtotal command must succeed before an adjustment is sent. A discount by value takes
// precedence over the percentage, whose sign picks 026 for a discount or 025 for a surcharge.
int32_t DATAPROCESS_100::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    const QString uno = QStringLiteral("1");
    const int32_t r = InviaComando(uno, QStringLiteral("051"));
    if (r != rdc::Fatto) return r;
    if (ScontoValore > Currency()) return InviaComando(uno, QStringLiteral("024"), importo9(ScontoValore));
    if (ScontoValore < Currency()) return rdc::NonSupportato;
    if (Sconto > 0 && Sconto <= 100) return InviaComando(uno, QStringLiteral("026"), centesimi4(Sconto));
    if (Sconto < 0) return InviaComando(uno, QStringLiteral("025"), centesimi4(-Sconto));
    return rdc::Fatto;
}

int32_t DATAPROCESS_100::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                   Currency& ScontoValore, float& Sconto) {
    // A surcharge by value has no command: refused before the row is printed,
    // so the printer never holds a row the till counts as failed.
    if (ScontoValore < Currency()) return rdc::NonSupportato;
    const QString uno = QStringLiteral("1");
    const double q = static_cast<double>(Qta);
    // Sign and fraction together choose the command: 2 gives 004, 1.5 gives 005 because its floor
    // is 1, and zero counts as a whole positive quantity.
    const bool intera = q == std::floor(q);
    QString comando;
    if (q >= 0)
        comando = intera ? QStringLiteral("004") : QStringLiteral("005");
    else
        comando = intera ? QStringLiteral("010") : QStringLiteral("011");
    const int32_t r = InviaComando(uno, comando,
                                   tagliaPad(senzaControlli(Descrizione), 16) + zeri(std::llround(q * 1000.0), 7) +
                                       importo9(Prezzo) + zeri(Reparto, 2));
    if (r != rdc::Fatto) return r;
    // The discount is a second command after the row, so its failure is returned although the
    // printer has already accepted the row.
    if (ScontoValore > Currency()) return InviaComando(uno, QStringLiteral("021"), importo9(ScontoValore));
    if (Sconto > 0 && Sconto <= 100) return InviaComando(uno, QStringLiteral("023"), centesimi4(Sconto));
    if (Sconto < 0) return InviaComando(uno, QStringLiteral("022"), centesimi4(-Sconto));
    return rdc::Fatto;
}

int32_t DATAPROCESS_100::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t DATAPROCESS_100::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t DATAPROCESS_100::InviaAperturaCassetto() {
    return InviaComando(QStringLiteral("1"), QStringLiteral("050"));
}

// The length picks the command: an 11-digit partita IVA goes out as 058, a 16-character codice
// fiscale as 059.
int32_t DATAPROCESS_100::InviaCodiceFiscale(QString& CodiceFiscale) {
    const QString codice = senzaControlli(CodiceFiscale);
    if (codice.size() > 12) return InviaComando(QStringLiteral("1"), QStringLiteral("059"), tagliaPad(codice, 16));
    return InviaComando(QStringLiteral("1"), QStringLiteral("058"), tagliaPad(codice, 11));
}

int32_t DATAPROCESS_100::InviaRapportoTotali() {
    return InviaComando(QStringLiteral("2"), QStringLiteral("002"), QStringLiteral("00"));
}

int32_t DATAPROCESS_100::VerificaRegistratoreConnesso() {
    return InviaComando(QStringLiteral("3"), QStringLiteral("213"));
}

QString DATAPROCESS_100::GetSerialNo() {
    try {
        if (InviaComando(QStringLiteral("3"), QStringLiteral("213")) != rdc::Fatto) return QString();
        return custom::campo(m_bufferRx, 5, 6);
    } catch (const std::exception&) {
        return QString();
    }
}

// Programs VAT rates and departments from text rows. Row 0 is skipped, "T" rows are passed over,
// and other rows must start with "R". A bad row stops the run with 310, leaving the rows before it
// programmed.
int32_t DATAPROCESS_100::ImpostaReparti(QStringList& Righe) {
    try {
        for (int i = 1; i < Righe.size(); ++i) {
            const QString& riga = Righe[i];
            const QString tipo = riga.left(1).toUpper();
            if (tipo == QLatin1String("T")) continue;
            if (tipo != QLatin1String("R")) return 310;
            const int reparto = static_cast<int>(Val(riga.mid(1, 3)));
            const QStringList campi = SplitCSV(riga.mid(3));
            if (campi.size() < 3) return 310;
            const int indice = static_cast<int>(Val(campi[2]));
            if (indice < 1 || indice > 4) return 310;
            Aliquota& a = m_aliquote[static_cast<size_t>(indice)];
            // A slot holds one rate for the driver's lifetime, so a row giving slot 1 a rate of 10
            // after 22 was set is refused. The array has five entries so that indices 1 to 4 work
            // unshifted.
            if (a.impostata && Val(a.aliquota) != Val(campi[1])) return 310;
            if (!a.impostata) {
                a.aliquota = campi[1];
                // The rate goes first because the department command below refers to it by index.
                // Slot 1 at 22 percent is sent as "01" and "2200".
                const int32_t r = InviaComando(QStringLiteral("4"), QStringLiteral("006"),
                                               zeri(indice, 2) + zeri(std::llround(Val(campi[1]) * 100.0), 4));
                if (r != rdc::Fatto) return r;
                // Marked after the printer accepted it, so a failed rate is sent again on the next
                // call.
                a.impostata = true;
            }
            const int32_t r = InviaComando(QStringLiteral("4"), QStringLiteral("002"),
                                           zeri(reparto, 2) + tagliaPad(senzaControlli(campi[0]), 16) +
                                               QStringLiteral("0000000000") + zeri(indice, 2) +
                                               QStringLiteral("999999999"));
            if (r != rdc::Fatto) return r;
        }
        return rdc::Fatto;
    } catch (const std::exception& e) {
        if (gLog) gLog->WriteLine(QStringLiteral("Set reparti: ") + QString::fromUtf8(e.what()), false, false);
        return rdc::Fallito;
    }
}

// Type 1 takes no range, type 2 takes dates and type 3 takes numbers: 7 to 12 becomes "00070012".
int32_t DATAPROCESS_100::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                                    int32_t& EndNum) {
    int32_t r = rdc::NonSupportato;
    if (Tipo == 1)
        r = InviaComando(QStringLiteral("3"), QStringLiteral("011"));
    else if (Tipo == 2)
        r = InviaComando(QStringLiteral("3"), QStringLiteral("009"),
                         StartData.toString(QStringLiteral("ddMMyy")) + EndData.toString(QStringLiteral("ddMMyy")));
    else if (Tipo == 3)
        r = InviaComando(QStringLiteral("3"), QStringLiteral("008"), zeri(StartNum, 4) + zeri(EndNum, 4));
    else
        return rdc::NonSupportato;
    if (r == rdc::Fatto) MsgBoxSistema(QStringLiteral("Attendere il termine della stampa prima id proseguire"), mb::OKOnly);
    return r;
}

int32_t DATAPROCESS_100::RistampaScontrino(QDateTime&, int16_t&) {
    return rdc::NonSupportato;
}

int32_t DATAPROCESS_100::InviaBarcodeEx(QString&, int16_t&, bool&, QString&) {
    return rdc::NonSupportato;
}

} // namespace bn
