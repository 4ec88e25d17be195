/*
 * Drives an Epson fiscal printer by polling its serial port. The sale, report and query methods
 * build fixed-width data and pass it to InviaComando, which numbers and sends the frame, waits in
 * WaitRegistratore and lets esito translate the printer's error code. m_imp.modello decides which
 * command set is used, and m_nf.aperto diverts rows, subtotals, payments and text to a non-fiscal
 * document whose total is kept here in m_nf. Customer display messages use the same link, so each
 * one replaces m_bufferRx and m_statoLink, and an answer must be read before the next command or
 * display message.
 */
#include "register/drivers/epson/clsEpsonFP.h"

#include "register/drivers/custom/CustomLink.h"
#include "register/drivers/custom/CustomProtocol.h"
#include "register/drivers/common/RigaNonFiscale.h"
#include "register/drivers/epson/EpsonProtocol.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace bn {

using custom::ACK;
using custom::ETX;
using custom::NAK;
using custom::STX;
using custom::importo9;
using custom::senzaControlli;
using custom::tagliaPad;
using custom::zeri;

namespace {

// Limits the reads that empty the port before a command, so a line that keeps delivering cannot
// block the till there.
constexpr int kLettureSvuotamento = 1000;

} // namespace

clsEpsonFP::clsEpsonFP() : DriverComune(25, FormaQuery::ConMatricola, OrdineTotali::ContantiPrima) {
    leggi();
    if (gModoRT) AvvisoRTNonSupportato();
}

clsEpsonFP::~clsEpsonFP() = default;

// Loads the settings and pulls unusable ones back into range: timeout, retries and RS232 delay are
// at least 1, while the pause between messages may be 0.
void clsEpsonFP::leggi() {
    const SezioneIni ini{sezione()};
    leggiDebug();
    m_imp.displayOn = ini.testo("DISPLAYON", "0") == QLatin1String("1");
    ini.numero("CLEAN_CHARS_LEVEL", "3", m_imp.cleanLevel);
    ini.numero("APRI_CASSETTO", "0", m_imp.apriCassetto);
    ini.numero("TIMOUT", "10", m_imp.timout);
    if (m_imp.timout < 1) m_imp.timout = 1;
    ini.numero("MAXRETRY", "3", m_imp.maxretry);
    if (m_imp.maxretry < 1) m_imp.maxretry = 1;
    ini.numero("DELAYRS232", "1", m_imp.delayrs232);
    if (m_imp.delayrs232 < 1) m_imp.delayrs232 = 1;
    ini.numero("INTERMSGDELAY", "10", m_imp.intermsgdelay);
    if (m_imp.intermsgdelay < 0) m_imp.intermsgdelay = 1;
    int16_t larghezza = gMAXTEXTLEN;
    ini.numero("MAXTEXTLEN", "25", larghezza);
    // The width is a global shared beyond this object. A value outside 10 to 32 is replaced by 25
    // rather than clamped, so 40 gives 25 and not 32.
    gMAXTEXTLEN = (larghezza > 32 || larghezza < 10) ? 25 : larghezza;
    m_imp.modello = ini.testo("MODEL", "FP90");
}

// Text passes through senzaControlli before the printer-specific cleaning, because the frame is
// delimited by STX and ETX and such a byte inside the text would break it.
QString clsEpsonFP::testoPulito(QString testo) const {
    testo = senzaControlli(testo);
    return PulisciTestoStampante(testo, m_imp.cleanLevel, false);
}

// Selects the models that take commands 085 and 086, adjust a subtotal by value with 083 and print
// a date range with 103. FP260 is not among them and follows the older branches.
bool clsEpsonFP::fp90o9x() const {
    return m_imp.modello == QLatin1String("FP90") || m_imp.modello == QLatin1String("FP9X");
}

// --- the link ---

bool clsEpsonFP::WaitRegistratore() {
    // Polls the port until the link state settles. True means that sending again is pointless, not
    // that the command worked: states 3 and 6 return true, but so does a timeout with state 2.
    // False comes from state 4 alone and makes InviaComando resend. Callers must therefore check
    // m_statoLink afterwards.
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    const double inizio = Clock::secondsSinceMidnight();
    for (;;) {
        if (porta->InBufferCount() > 0) {
            // Bytes are appended, so an answer split over several reads is judged each time on
            // everything received so far.
            m_bufferRx += porta->Input();
            log(QStringLiteral("ricevuto..."));
            if (gLog) DumpCaratteri(m_bufferRx, *gLog, false);
            custom::esitoRicezione(m_bufferRx, m_statoLink, *porta);
            if (m_statoLink == 3 || m_statoLink == 6) return true;
            if (m_statoLink == 4) return false;
        }
        // Elapsed either way, so a clock set back counts too.
        if (std::fabs(Clock::secondsSinceMidnight() - inizio) > m_imp.timout) {
            m_statoLink = 2;
            return true;
        }
        // Pauses between polls through the port instead of spinning at full speed until the
        // timeout.
        porta->AttendiDati(10);
    }
}

// Carries out one exchange and returns its result. With attendiRisposta false, an acknowledgement
// alone is enough and the answer is not waited for; the next command's drain discards it if it
// comes later. Exceptions, including the one for a missing port, are turned into rdc::Fallito with
// the text in gUltimoErroreRDC.
int32_t clsEpsonFP::InviaComando(const QString& gruppo, const QString& comando, const QString& dati,
                                 bool attendiRisposta) {
    try {
        AttesaRegCassa(m_imp.intermsgdelay);
        // The number has two digits in the frame and runs from 1 to 99: after 98 comes 99, then
        // (99 + 1) % 100 gives 0, which is replaced by 1. It advances once per command, so
        // repeated sends carry the same number.
        m_progressivo = static_cast<int16_t>((m_progressivo + 1) % 100);
        if (m_progressivo == 0) m_progressivo = 1;
        const QByteArray frame = epson::frame(m_progressivo, gruppo, comando, dati);

        SerialControl* porta = CommObj();
        if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
        // What is still waiting belongs to an earlier exchange and is dropped, otherwise it would
        // be read as this command's answer.
        for (int i = 0; i < kLettureSvuotamento && porta->InBufferCount() != 0; ++i)
            porta->Input();
        m_bufferRx.clear();

        // Up to maxretry + 1 sends, so 3 allows four. Just state 4 leads to another send; a
        // timeout ends the loop at once because WaitRegistratore returns true for it.
        for (int tentativo = 0; tentativo <= m_imp.maxretry; ++tentativo) {
            m_statoLink = 1;
            log(QStringLiteral("invio..."));
            if (gLog) DumpCaratteri(frame, *gLog, false);
            porta->Output(frame);
            if (WaitRegistratore()) break;
        }
        if (m_statoLink == 2) return rdc::TimeOut;
        if (m_statoLink == 3) {
            if (!attendiRisposta) {
                log(QStringLiteral("Ok"));
                return rdc::Fatto;
            }
            // The acknowledgement and the answer may come in one read or separately. If ETX is not
            // there yet, the wait goes on in state 5.
            if (!m_bufferRx.contains(ETX)) {
                m_statoLink = 5;
                // These passes just listen. The frame is not sent again, since the printer has
                // already accepted the command and could carry it out twice.
                for (int i = 0; i <= m_imp.maxretry; ++i) {
                    if (WaitRegistratore()) break;
                }
                if (m_statoLink == 2) {
                    log(QStringLiteral("Timeout"));
                    return rdc::TimeOut;
                }
                if (m_statoLink == 5) {
                    log(QStringLiteral("WaitETX"));
                    return rdc::Fallito;
                }
                if (m_statoLink != 6) {
                    const QString testo = QStringLiteral("Errore su stato interno [01]: contattare assistenza.");
                    gUltimoErroreRDC = testo;
                    log(testo);
                    if (gLog) gLog->WriteLine(QStringLiteral("InviaComando ERRORE: ") + testo, false, false);
                    return rdc::Fallito;
                }
            }
            // Both routes meet here: the answer was already in the buffer, or the extra wait
            // completed it.
            m_statoLink = 6;
        }
        // State 6 can also come straight from the first wait, in which case the answer is decoded
        // even if the caller did not ask for one.
        if (m_statoLink == 6) {
            log(QStringLiteral("Rx"));
            if (gLog) DumpCaratteri(m_bufferRx, *gLog, false);
            const std::optional<QByteArray> risposta = custom::estraiRisposta(m_bufferRx);
            // Acknowledged before its content is checked, so the printer is not left waiting when
            // the answer proves invalid.
            porta->Output(QByteArray(1, ACK));
            if (!risposta) {
                m_bufferRx.clear();
                gUltimoErroreRDC = QStringLiteral("Risposta non valida");
                return 10;
            }
            // From here on the buffer holds just the extracted answer, which esito and GetSerialNo
            // read by position.
            m_bufferRx = *risposta;
            return esito();
        }
        // Reached when the printer still refused the frame after the last send, with state 4.
        log(QStringLiteral("status scorretto:") + QString::number(m_statoLink));
        gUltimoErroreRDC = QStringLiteral("status scorretto");
        return rdc::Fallito;
    } catch (const std::exception& e) {
        const QString descrizione = QString::fromUtf8(e.what());
        if (gLog) gLog->WriteLine(QStringLiteral("InviaComando ERRORE: ") + descrizione, false, false);
        gUltimoErroreRDC = QStringLiteral("Errore interno: ") + descrizione + QStringLiteral(". Contattare assistenza");
        return rdc::Fallito;
    }
}

// Turns the error code in m_bufferRx into the result the caller sees and leaves a readable text in
// gUltimoErroreRDC. No code means success. A code missing from the table gives rdc::Fallito, and
// the whole answer is dumped to the log for diagnosis.
int32_t clsEpsonFP::esito() {
    const std::optional<QString> codice = custom::codiceErrore(m_bufferRx);
    if (!codice) return rdc::Fatto;
    // One table row: the printer's code, the operator's text and the result. Different codes may
    // share a result, as "13" and "19" both give 310.
    struct Voce {
        const char* codice;
        const char* testo;
        int32_t risultato;
    };
    // Paper to check is reported: a receipt the printer could not print is
    // not done.
    static const Voce voci[] = {{"01", "Verificare carta", 30},    {"02", "Verificare carta", 30},
                                {"03", "Stampante Off-line", 1},   {"09", "Data non valida", 1},
                                {"10", "Data non valida", 1},      {"11", "Errore di sequenza", 20},
                                {"13", "Valore errato", 310},      {"14", "Macchina non ancora immatricolata", 300},
                                {"19", "Scritte non valide", 310}};
    for (const Voce& v : voci) {
        if (*codice == QLatin1String(v.codice)) {
            gUltimoErroreRDC = QString::fromLatin1(v.testo);
            // Codes 09 and 10 still set the error text and return their result, but leave no log
            // line here.
            if (*codice != QLatin1String("09") && *codice != QLatin1String("10")) log(gUltimoErroreRDC);
            return v.risultato;
        }
    }
    gUltimoErroreRDC = QStringLiteral("Errore ") + custom::campo(m_bufferRx, 10, 2);
    log(gUltimoErroreRDC);
    if (gLog) DumpCaratteri(m_bufferRx, *gLog, false);
    log(QStringLiteral("===="));
    return rdc::Fallito;
}

// With the display switched off this succeeds without any traffic, so callers need not test the
// setting. Both lines are always sent, each 20 wide, so a shorter text also wipes what was shown
// before. Most callers ignore the result, since a display fault must not fail a sale.
int32_t clsEpsonFP::ScriviDisplay(const QString& riga1, const QString& riga2) {
    if (!m_imp.displayOn) return rdc::Fatto;
    return InviaComando(QStringLiteral("1"), QStringLiteral("062"),
                        QStringLiteral("012") + tagliaPad(senzaControlli(riga1), 20) +
                            tagliaPad(senzaControlli(riga2), 20) + QStringLiteral("01"));
}

// --- members ---

int32_t clsEpsonFP::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    return rdc::NonSupportato;
}

int32_t clsEpsonFP::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    return rdc::NonSupportato;
}

int32_t clsEpsonFP::Display(QString& M1, QString& M2, int16_t&) {
    return ScriviDisplay(M1, M2);
}

int32_t clsEpsonFP::InviaVarCourtesy(QString& Riga) {
    return InviaComando(QStringLiteral("1"), QStringLiteral("058"),
                        QStringLiteral("01") + tagliaPad(senzaControlli(Riga), 40));
}

// Reports success without printing, so a caller that sends courtesy lines can carry on;
// InviaVarCourtesy is the method that sends one.
int32_t clsEpsonFP::InviaCourtesy(QStringList&) {
    return rdc::Fatto;
}

int32_t clsEpsonFP::InviaIntestazione(QStringList&) {
    return rdc::NonSupportato;
}

int32_t clsEpsonFP::ClearDisplay() {
    return ScriviDisplay(QString(), QString());
}

int32_t clsEpsonFP::InviaConferma() {
    return rdc::Fatto;
}

int32_t clsEpsonFP::PaperEndResume() {
    // This call must not return, because no return value follows it.
    nonOfferta("PaperEndResume");
}

int32_t clsEpsonFP::InviaChiusuraFiscale() {
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("in corso..."));
    const int32_t r = InviaComando(QStringLiteral("3"), QStringLiteral("002"), QStringLiteral("01"));
    // On failure the display keeps the "in corso..." message; "terminata" appears just after the
    // printer confirmed the closure.
    if (r != rdc::Fatto) return r;
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("terminata"));
    return rdc::Fatto;
}

int32_t clsEpsonFP::InviaGiornaleIVA() {
    ScriviDisplay(QStringLiteral("Stampa rapporti IVA"), QStringLiteral("in corso..."));
    // The result is kept before the next display message, so that message's own outcome cannot
    // replace it.
    const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("003"), QStringLiteral("0100"));
    ScriviDisplay(QStringLiteral("Stampa rapporti IVA"), QStringLiteral("terminata"));
    return r;
}

int32_t clsEpsonFP::InviaRapportoTotali() {
    ScriviDisplay(QStringLiteral("Stampa rapporto reparti"), QStringLiteral("in corso..."));
    // The same command as in InviaGiornaleIVA; the data alone tells the two reports apart, "00"
    // here and "0100" there.
    const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("003"), QStringLiteral("00"));
    ScriviDisplay(QStringLiteral("Stampa rapporto reparti"), QStringLiteral("terminata"));
    return r;
}

// On a non-fiscal document the payment is worked out here and printed as text. On a fiscal receipt
// it becomes a tender command, and a zero Importo first asks the printer for its subtotal.
int32_t clsEpsonFP::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (m_nf.aperto) {
        // The total is printed once, before the first payment; further payments on the same
        // document find the flag set.
        if (!m_nf.totaleStampato) {
            // A named variable is needed because InviaTesto takes a non-const reference and
            // rewrites the text it is given.
            QString riga = driver::rigaImporto(QStringLiteral("TOTALE"), Format(m_nf.totale, QStringLiteral("#,##0.00")), 32);
            InviaTesto(riga);
            QString vuota;
            InviaTesto(vuota);
            m_nf.totaleStampato = true;
        }
        const Currency pagato = custom::pagaNonFiscale(Importo, m_nf.totale, m_nf.resto);
        static const std::pair<const char*, const char*> etichette[] = {
            {"C", "CONTANTE"}, {"A", "ASSEGNI"}, {"R", "CARTE.CRED."}, {"B", "BANCOMAT"}, {"N", "CREDITO"}};
        // The number gives a provisional label that a known letter then overrides: type "A" with
        // number 2 starts as "TOTALE 2" and ends as "ASSEGNI".
        QString etichetta = TotNum != 0 ? QStringLiteral("TOTALE ") + QString::number(TotNum) : QStringLiteral("CONTANTE");
        for (const auto& [codice, nome] : etichette) {
            if (TotType == QLatin1String(codice)) etichetta = QString::fromLatin1(nome);
        }
        QString riga = driver::rigaImporto(etichetta, Format(pagato, QStringLiteral("#,###0.00")), 32);
        InviaTesto(riga);
        return rdc::Fatto;
    }
    int32_t r = rdc::Fatto;
    // Nothing named: the printer is asked for the subtotal and pays the rest.
    if (Importo.isZero()) r = InviaComando(QStringLiteral("1"), QStringLiteral("051"), QStringLiteral("01"));
    QString comando;
    QString dati;
    // The order decides when letter and number disagree: number 1, or a number above 5, is sent as
    // 036 even with type "R". Number 5 without a known letter falls through to the refusal.
    if (TotType == QLatin1String("C") || TotType == QLatin1String("B") || TotNum == 1 || TotNum > 5) {
        comando = QStringLiteral("036");
        dati = QStringLiteral("01");
    } else if (TotType == QLatin1String("A") || TotNum == 2) {
        comando = QStringLiteral("044");
        dati = QStringLiteral("01");
    } else if (TotType == QLatin1String("R") || TotNum == 3) {
        // "R" and "N" share command 045 and differ in the last digits of the data.
        comando = QStringLiteral("045");
        dati = QStringLiteral("0102");
    } else if (TotType == QLatin1String("N") || TotNum == 4) {
        comando = QStringLiteral("045");
        dati = QStringLiteral("0101");
    } else {
        // A payment the printer has no tender for is refused, not dropped:
        // the receipt would stay unpaid while the sale counted it paid.
        gUltimoErroreRDC = QStringLiteral("Pagamento non previsto dal registratore");
        return 310;
    }
    r = InviaComando(QStringLiteral("1"), comando, dati + importo9(Importo));
    return r;
}

// On a fiscal receipt a percentage takes precedence over a discount by value. FP90 and FP9X get
// the subtotal command 086 when no value is given, whereas the other models get 051 in every case,
// before any adjustment.
int32_t clsEpsonFP::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (m_nf.aperto) {
        QString riga = driver::rigaImporto(QStringLiteral("Subtotale"), Format(m_nf.totale, QStringLiteral("#,##0.00")), 20);
        InviaTesto(riga);
        return rdc::Fatto;
    }
    const bool nuovi = fp90o9x();
    int32_t r = rdc::Fatto;
    if (!nuovi) {
        r = InviaComando(QStringLiteral("1"), QStringLiteral("051"), QStringLiteral("01"));
        if (r != rdc::Fatto) return r;
    } else if (ScontoValore.isZero()) {
        r = InviaComando(QStringLiteral("1"), QStringLiteral("086"), QStringLiteral("01000"));
        if (r != rdc::Fatto) return r;
    }
    if (Sconto >= 100 || Sconto <= -100) return 310;
    // The sign selects the command and the size is sent in hundredths: 12.5 goes out as 026 with
    // "011250", and -12.5 as 025 with the same data.
    if (Sconto > 0)
        return InviaComando(QStringLiteral("1"), QStringLiteral("026"),
                            QStringLiteral("01") + zeri(std::llround(Sconto * 100.0), 4));
    if (Sconto < 0)
        return InviaComando(QStringLiteral("1"), QStringLiteral("025"),
                            QStringLiteral("01") + zeri(std::llround(-Sconto * 100.0), 4));
    if (!nuovi) {
        if (ScontoValore > Currency())
            return InviaComando(QStringLiteral("1"), QStringLiteral("024"), QStringLiteral("01") + importo9(ScontoValore));
        // A surcharge by value exists as 073 on the FP260; the other models of this branch refuse
        // it.
        if (ScontoValore < Currency()) {
            if (m_imp.modello != QLatin1String("FP260")) return rdc::NonSupportato;
            return InviaComando(QStringLiteral("1"), QStringLiteral("073"), QStringLiteral("01") + importo9(-ScontoValore));
        }
        return rdc::Fatto;
    }
    // Discount and surcharge share command 083. The amount is sent positive in both cases, so the
    // final digits, "1011" or "6011", carry the direction.
    if (ScontoValore > Currency())
        return InviaComando(QStringLiteral("1"), QStringLiteral("083"),
                            QStringLiteral("01") +
                                tagliaPad(QStringLiteral("Sconto ") + Format(ScontoValore, QStringLiteral("#0.00")), 25) +
                                importo9(ScontoValore) + QStringLiteral("1011"));
    if (ScontoValore < Currency())
        return InviaComando(QStringLiteral("1"), QStringLiteral("083"),
                            QStringLiteral("01") +
                                tagliaPad(QStringLiteral("Magg. ") + Format(-ScontoValore, QStringLiteral("#0.00")), 25) +
                                importo9(-ScontoValore) + QStringLiteral("6011"));
    return r;
}

// Prints a row as plain text, with the quantity first, then the adjustments, then the description.
// The amounts are added to m_nf.totale here, because InviaTotale and InviaSubtotale print the
// document's total from that field.
int32_t clsEpsonFP::rigaNonFiscale(float Qta, Currency Prezzo, const QString& descrizione, Currency ScontoValore,
                                   float Sconto) {
    const driver::RigaNonFiscale nf = driver::rigaNonFiscale(Qta, Prezzo, ScontoValore, Sconto);
    m_nf.totale += nf.importo;
    QString prima = nf.quantita;
    if (InviaTesto(prima) != rdc::Fatto) return rdc::Fatto;
    Currency a;
    for (const auto& agg : nf.aggiustamenti) {
        QString riga = driver::RigaNonFiscale::rigaAggiustamento(agg);
        InviaTesto(riga);
        // The adjustment is added as it stands, so its sign decides whether the total falls or
        // rises.
        m_nf.totale += agg.second;
        a = agg.second;
    }
    QString riga = nf.rigaDescrizione(descrizione, a);
    InviaTesto(riga);
    return rdc::Fatto;
}

// Sends the row, then any adjustment as a second command, and finally updates the display.
// Descrizione is cleaned in place, so the caller's string changes.
int32_t clsEpsonFP::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                              Currency& ScontoValore, float& Sconto) {
    Descrizione = testoPulito(Descrizione);
    if (m_nf.aperto) return rigaNonFiscale(Qta, Prezzo, Descrizione, ScontoValore, Sconto);
    const QString& m = m_imp.modello;
    if (m != QLatin1String("FP90") && m != QLatin1String("FP260") && m != QLatin1String("FP9X")) return rdc::Fatto;
    const int larghezza = m == QLatin1String("FP90") ? 32 : 25;
    const QString testo = tagliaPad(Descrizione.left(gMAXTEXTLEN), larghezza);
    // Ten positions of the display line are left for the amount: a width of 25 keeps 15 characters
    // of the description, a width of 10 keeps none.
    const int spazio = std::max(0, gMAXTEXTLEN - 10);
    const QString riga1 =
        tagliaPad(testo.left(spazio), spazio) + CStr(ArrotondaDecimali(Prezzo * std::fabs(static_cast<double>(Qta)), 2));
    QString riga2 = testo;
    // The quantity is sent in thousandths without its sign, so 1.5 and -1.5 both give "0001500";
    // the command carries the direction, 080 for a sale and 081 otherwise.
    const int64_t quantita = std::llround(std::fabs(static_cast<double>(Qta)) * 1000.0);
    int32_t r = InviaComando(QStringLiteral("1"), Qta > 0 ? QStringLiteral("080") : QStringLiteral("081"),
                             QStringLiteral("01") + testo + zeri(quantita, 7) + importo9(Prezzo) + zeri(Reparto, 2) +
                                 QStringLiteral("1"));
    if (r == rdc::Fatto) {
        QString aggiustamento;
        QString importo;
        QString tipo;
        // A percentage wins over a discount by value. The printer wants an amount, so the
        // percentage is converted: 10.00 x 2 x 15 is 300, which is 3.00 in cents.
        if (Sconto > 0) {
            aggiustamento = QStringLiteral("Sconto ") + Str(Sconto) + QStringLiteral("%");
            // Price x quantity x percent is the discount in cents; a return
            // row's is negative and travels as its size.
            importo = driver::cifre9(ArrotondaDecimali(Prezzo * static_cast<double>(Qta * Sconto), 2));
            tipo = QStringLiteral("0011");
        } else if (Sconto < 0) {
            aggiustamento = QStringLiteral("Magg. ") + Str(-Sconto) + QStringLiteral("%");
            importo = driver::cifre9(ArrotondaDecimali(Prezzo * static_cast<double>(Qta * -Sconto), 2));
            tipo = QStringLiteral("5011");
        } else if (ScontoValore > Currency()) {
            aggiustamento = QStringLiteral("Sconto") + Str(ScontoValore.toDouble());
            importo = importo9(ScontoValore);
            tipo = QStringLiteral("0011");
        }
        // An empty tipo means there is nothing to adjust. The row is already accepted at this
        // point, so a failure here concerns the adjustment alone, yet it becomes the result of the
        // whole call.
        if (!tipo.isEmpty()) {
            r = InviaComando(QStringLiteral("1"), QStringLiteral("083"),
                             QStringLiteral("01") + tagliaPad(aggiustamento, larghezza) + importo + tipo);
            riga2 = aggiustamento;
        }
    }
    ScriviDisplay(riga1, riga2);
    return r;
}

int32_t clsEpsonFP::InviaAperturaScontrino(int32_t&) {
    // Ends the non-fiscal mode. Without this, rows, text and payments of the new receipt would
    // still be handled as non-fiscal text.
    m_nf.aperto = false;
    ScriviDisplay(QString(), QString());
    int32_t r = rdc::Fatto;
    if (fp90o9x()) r = InviaComando(QStringLiteral("1"), QStringLiteral("085"), QStringLiteral("01"));
    // Setting 2 opens the drawer at the start of a receipt and setting 1 at its end, each time
    // after the step before it succeeded.
    if (r == rdc::Fatto && m_imp.apriCassetto == 2) InviaAperturaCassetto();
    return r;
}

int32_t clsEpsonFP::InviaChiusuraScontrino(int32_t&) {
    int32_t r = rdc::Fatto;
    if (m_imp.modello == QLatin1String("FP90"))
        r = InviaComando(QStringLiteral("1"), QStringLiteral("087"), QStringLiteral("01"));
    if (r == rdc::Fatto && m_imp.apriCassetto == 1) InviaAperturaCassetto();
    return r;
}

int32_t clsEpsonFP::InviaAperturaScontrinoNF(int32_t&) {
    // The state of the previous document is cleared first, since its total and change would
    // otherwise be printed on this one.
    m_nf.totaleStampato = false;
    m_nf.totale = Currency();
    m_nf.resto = Currency();
    int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("063"), QStringLiteral("01"));
    if (r == rdc::Fatto) {
        m_nf.aperto = true;
        r = InviaComando(QString(), QStringLiteral("049"), QStringLiteral("01"));
    }
    m_nf.aperto = true;
    return r;
}

int32_t clsEpsonFP::InviaChiusuraScontrinoNF(int32_t&) {
    // The change must be printed before the closing command, while text still belongs to the open
    // document. It is then zeroed, so a second close does not print it again.
    if (m_nf.resto > Currency()) {
        QString riga = driver::rigaImporto(QStringLiteral("RESTO"), Format(m_nf.resto, QStringLiteral("#,##0.00")), 32);
        InviaTesto(riga);
    }
    m_nf.resto = Currency();
    return InviaComando(QStringLiteral("1"), QStringLiteral("065"), QStringLiteral("01"));
}

// Always succeeds for the caller: a drawer that does not open must not fail the sale that
// triggered it.
int32_t clsEpsonFP::InviaAperturaCassetto() {
    ScriviDisplay(QStringLiteral("Apertura cassetto"), QString());
    InviaComando(QStringLiteral("1"), QStringLiteral("050"), QStringLiteral("01"));
    return rdc::Fatto;
}

int32_t clsEpsonFP::InviaCodiceFiscale(QString& CodiceFiscale) {
    // Trimming comes before the length test, so an 11-digit code padded with spaces to 16 is still
    // sent as 060 and not as 061.
    const QString codice = senzaControlli(CodiceFiscale).trimmed().left(16);
    return InviaComando(QStringLiteral("1"), codice.size() < 13 ? QStringLiteral("060") : QStringLiteral("061"),
                        QStringLiteral("01") + codice);
}

// Cleans the caller's string in place and skips blank text, which counts as done. A non-fiscal
// document takes 40 characters, a fiscal receipt 32. Trimming removes leading spaces too, so a
// line cannot be indented by padding.
int32_t clsEpsonFP::InviaTesto(QString& Testo) {
    Testo = testoPulito(Testo);
    if (Testo.trimmed().isEmpty()) return rdc::Fatto;
    ScriviDisplay(Testo, QString());
    if (m_nf.aperto)
        return InviaComando(QStringLiteral("1"), QStringLiteral("064"), QStringLiteral("011") + Testo.left(40).trimmed());
    return InviaComando(QStringLiteral("1"), QStringLiteral("066"), QStringLiteral("01") + Testo.left(32).trimmed());
}

int32_t clsEpsonFP::VerificaRegistratoreConnesso() {
    // With fNoTest set the printer counts as connected without being asked.
    if (fNoTest) return rdc::Fatto;
    return InviaComando(QStringLiteral("1"), QStringLiteral("074"), QStringLiteral("01"));
}

// Reads the number from the answer that InviaComando left in m_bufferRx. Any failure, exceptions
// included, gives an empty string.
QString clsEpsonFP::GetSerialNo() {
    try {
        if (InviaComando(QStringLiteral("3"), QStringLiteral("217"), QStringLiteral("01")) != rdc::Fatto) return QString();
        return custom::campo(m_bufferRx, 11, 6);
    } catch (const std::exception&) {
        return QString();
    }
}

int32_t clsEpsonFP::ImpostaReparti(QStringList&) {
    return rdc::NonSupportato;
}

// A type outside 0 to 6 is a wrong value, 310; a type within the range but not handled is
// rdc::NonSupportato. Type 2 prints a date range. Type 4 prints a number range of one day,
// StartData, and ignores EndData: 7 to 12 on 5 March 2024 gives "0105032400070012".
int32_t clsEpsonFP::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                               int32_t& EndNum) {
    if (Tipo < 0 || Tipo > 6) return 310;
    const QString dal = StartData.toString(QStringLiteral("ddMMyy"));
    const QString al = EndData.toString(QStringLiteral("ddMMyy"));
    if (Tipo == 2) {
        if (fp90o9x())
            return InviaComando(QStringLiteral("3"), QStringLiteral("103"), QStringLiteral("0100") + dal + al + QStringLiteral("0"));
        return InviaComando(QStringLiteral("3"), QStringLiteral("099"), QStringLiteral("01") + dal + al);
    }
    if (Tipo == 4)
        return InviaComando(QStringLiteral("3"), QStringLiteral("098"),
                            QStringLiteral("01") + dal + zeri(StartNum, 4) + zeri(EndNum, 4));
    return rdc::NonSupportato;
}

int32_t clsEpsonFP::RistampaScontrino(QDateTime&, int16_t&) {
    return rdc::NonSupportato;
}

// The type name must match the table exactly, and its digit is sent ahead of at most 99 characters
// of the code. The height and plain-text arguments have no effect here.
int32_t clsEpsonFP::InviaBarcodeEx(QString& BarcodeType, int16_t&, bool&, QString& Barcode) {
    static const std::pair<const char*, const char*> tipi[] = {{"EAN13", "2"}, {"EAN8", "3"}, {"CODE25", "5"},
                                                              {"CODE39", "4"}, {"UPCA", "0"}, {"UPCE", "1"}};
    for (const auto& [tipo, cifra] : tipi) {
        if (BarcodeType == QLatin1String(tipo))
            return InviaComando(QStringLiteral("1"), QStringLiteral("071"),
                                QString::fromLatin1(cifra) + senzaControlli(Barcode).left(99));
    }
    return rdc::NonSupportato;
}

} // namespace bn
