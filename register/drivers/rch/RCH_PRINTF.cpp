/*
 * Drives a serial receipt printer with short text commands, each framed, sent and answered before
 * the next one starts. InviaComando is the single way to the line: it waits for the ACK, then for
 * a whole reply frame, and leaves the decoded text in m_ultimaRisposta, which the next successful
 * command overwrites. A sale row is not sent when it is given: InviaRiga holds it in
 * m_rigaPendente, and later calls such as a subtotal, a payment or the closing send it first
 * through InviaRigaPendente, so that a gift can still replace it. Barcodes wait in a queue until
 * the document closes. Reports and programming switch the printer with a "C" command, do their
 * work and switch it back.
 */
#include "register/drivers/rch/RCH_PRINTF.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/rch/RchProtocol.h"

#include <QFile>
#include <array>
#include <cmath>
#include <utility>

namespace bn {

using namespace rch;

namespace {
const QString kSenzaMatricola = QStringLiteral("-----------");
constexpr int kPollMs = 20;
const QString kComando = QStringLiteral("=");
const QString kLettura = QStringLiteral("<");
const QString kVirgolette = QStringLiteral("\"");

// The start of a time window, rounded down. Late in the day a float moves in steps of 1/128
// second, so 80000.005 would become 80000.0078, later than the clock itself; the step towards zero
// gives 80000.0 and keeps the start from lying in the future.
float adesso() {
    const double ora = Clock::secondsSinceMidnight();
    float inizio = static_cast<float>(ora);
    if (static_cast<double>(inizio) > ora) inizio = std::nextafter(inizio, 0.0f);
    return inizio;
}

// Codes, serial numbers and barcodes go between "(" and ")" as they are,
// only without the delimiters and control characters.
QString campo(const QString& t) {
    return driver::senzaDelimitatori(t, kDelimitatori);
}

// Back to zero on every way out of a command, so that a command that ran
// out of time does not fail the next one.
struct StatoAZero {
    // A reference, so that the destructor clears the driver's own m_stato and not a copy.
    int32_t& stato;
    ~StatoAZero() { stato = 0; }
};
} // namespace

RCH_PRINTF::RCH_PRINTF() : RCH_PRINTF(34) {
    leggiImpostazioni(sezione(), "20", "20");
}

// Leaves the settings unread: a class that starts from this constructor has to call
// leggiImpostazioni itself. The dashes in m_matricola mean that no serial number has been read
// yet, and VerificaRegistratoreConnesso looks for them.
RCH_PRINTF::RCH_PRINTF(int16_t modello) : DriverComune(modello, FormaQuery::ConMatricola) {
    m_matricola = kSenzaMatricola;
}

RCH_PRINTF::~RCH_PRINTF() = default;


// Pairs of payment name and total number, parted by "|". Names may share a number: CARTE and
// BANCOMAT both have 4, NONPAGATO and CM both have 2. SP is the type that ScontoPagare passes.
const QString RCH_PRINTF::kMappaTotali =
    QStringLiteral("CONTANTE:1|ASSEGNI:3|CARTE:4|BANCOMAT:4|NONPAGATO:2|CM:2|CS:6|CF:7|SN:8|TR:5|SP:9");

// The caller gives the defaults for the timeout and the text width as text, since they differ by
// model. Values out of range are corrected and not refused: a delay below 2 becomes 2, an
// EXTEND_TOTAL above 9 becomes 9.
void RCH_PRINTF::leggiImpostazioni(const QString& sezioneTempi, const char* timeOut, const char* larghezza,
                                   const QString& mappa) {
    m_stato = 0;
    m_imp.interPktDelay = static_cast<int16_t>(std::max(2, iniNumero("INTER_PKT_DELAY", "2")));
    m_imp.interMsgDelay = static_cast<int16_t>(std::max(2, iniNumero("INTER_MSG_DELAY", "2")));
    leggiDebug();
    m_imp.cleanLevel = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "9"));
    m_imp.toUpper = iniNumero("TO_UPPER", "1") != 0;
    // the network model takes these two from the serial model's section
    auto numero = [&sezioneTempi](const char* key, const char* def) {
        // When reading or converting the value throws, the default is used, so a bad entry does
        // not stop the driver from being built.
        try {
            return numeroIni(IniRegCassa(QString::fromLatin1(key), QString::fromLatin1(def), sezioneTempi));
        } catch (const std::exception&) {
            return numeroIni(QString::fromLatin1(def));
        }
    };
    m_imp.timeOut = static_cast<int16_t>(numero("TIME_OUT", timeOut));
    const int32_t testo = numero("MAXTEXTLEN", larghezza);
    // Only a negative width falls back to 20. A width of 0 is kept, and PreparaTesto then cuts
    // each text down to nothing.
    gMAXTEXTLEN = static_cast<int16_t>(testo < 0 ? 20 : testo);
    m_imp.extendTotal = static_cast<int16_t>(std::min(9, iniNumero("EXTEND_TOTAL", "9")));
    m_matricola = kSenzaMatricola;
    // The section name doubles as the model number here; toInt gives 0 for a name that is not a
    // number.
    MappaTotalizzatori(static_cast<int16_t>(sezione().toInt()), mappa);
}

// --- the line ---

void RCH_PRINTF::scrivi(const QByteArray& byte) {
    // A missing port is reported by throwing, not by a result code. Methods that must go on
    // regardless, such as the closing of a receipt, catch it.
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    porta->Output(byte);
}

QByteArray RCH_PRINTF::leggi() {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    return porta->Input();
}

// Waits for data for about ms. With eventi the port's own wait is used, during which window events
// can run; without it nothing else of the program gets a turn.
void RCH_PRINTF::attendi(int ms, bool eventi) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    if (eventi) porta->AttendiDati(driver::quantoAttesa(ms));
    else driver::attendiPortaSenzaEventi(*porta, driver::quantoAttesa(ms));
}

QByteArray RCH_PRINTF::inquadra(const QString& dati, int sequenza) const {
    return frame(dati, sequenza);
}

// Sends one command and returns its result. prefisso goes directly before comando, so "=" and "C1"
// travel as "=C1". The answer is stored in m_ultimaRisposta only when the result is Fatto; after a
// refusal or a timeout the text of an earlier command is still there, so callers must check the
// result before they read it.
int32_t RCH_PRINTF::InviaComando(const QString& prefisso, const QString& comando) {
    if (const int32_t linea = preparaLinea(); linea != rdc::Fatto) return linea;
    // The sequence runs from 0 to 9 and then starts again at 0, so that it stays a single digit in
    // the frame. A resend after a NAK repeats the stored packet and therefore the same digit.
    m_sequenza = static_cast<int16_t>((m_sequenza + 1) % 10);
    if (m_stato != 0) {
        // a window event started a command inside the wait of another one
        log(QStringLiteral("Stato errato : ") + QString::number(m_stato));
        m_stato = 0;
        return rdc::Fallito;
    }
    // Made only after the check above, so it covers each return below and also an exception from
    // the port.
    const StatoAZero azzera{m_stato};
    m_ultimoPacchetto = inquadra(prefisso + comando, m_sequenza);
    log(QStringLiteral("Comando:"));
    dump(m_ultimoPacchetto);
    // m_stato is 0 when idle, 3 while the first answer is awaited, 4 while the rest of the frame
    // is awaited and 6 once a whole frame has been acknowledged.
    m_stato = 3;

    log(QStringLiteral(" clean ") + nomeLinea());
    // Empties the line before sending. A late answer to an earlier command that ran out of time
    // would otherwise be taken as the answer to this one.
    for (QByteArray pezzo = leggi(); !pezzo.isEmpty(); pezzo = leggi())
        dump(pezzo, true);
    log(QStringLiteral(" end clean"));

    m_tentativi = 0;
    // Taken once, before the first send: resends after a NAK share this window and do not get a
    // new one.
    float inizio = adesso();
    for (;;) {
        log(QStringLiteral(" invio comando"));
        m_inBuffer.clear();
        scrivi(m_ultimoPacchetto);
        for (;;) {
            // Read before the time is checked, so bytes that have already arrived count even when
            // the window has just run out.
            m_inBuffer += leggi();
            if (!m_inBuffer.isEmpty()) break;
            if (TimeoutScaduto(inizio, m_imp.timeOut)) {
                log(QStringLiteral("Timeout 01"));
                return rdc::TimeOut;
            }
            // Where the model lets events through here, a handler may call InviaComando again; the
            // check on m_stato at its start is there for that case.
            attendi(kPollMs, eventiPrimaRisposta());
        }
        log(QStringLiteral("Ricevuto:"));
        dump(m_inBuffer, true);
        const char primo = m_inBuffer.at(0);
        // Only the ACK is taken off. What came with it may already be the start of the reply and
        // stays in the buffer for attendiFine.
        if (primo == ACK) {
            m_inBuffer.remove(0, 1);
            break;
        }
        if (primo == NAK) {
            log(QStringLiteral("NAK"));
            // m_tentativi counts the NAKs already answered with a resend, so a packet goes out at
            // most kReinvii + 1 times. With kReinvii at 2, for example, the third NAK ends the
            // command.
            if (m_tentativi >= kReinvii) {
                ++m_tentativi;
                log(QStringLiteral("Uscita su retry"));
                return rdc::Fallito;
            }
            ++m_tentativi;
            if (const double pausa = pausaDopoNak(); pausa > 0) AttesaRegCassa(pausa);
            continue;
        }
        // The buffer is kept whole in this case, because the frame in it is still to be decoded.
        // Any other first byte without an STX behind it ends the command without a resend.
        if (m_inBuffer.contains(STX)) break; // a reply without its ACK
        log(QStringLiteral(" Err 1"));
        return rdc::Fallito;
    }

    // One pass for each reply frame. It runs again only when the printer announces a further frame
    // or when the operator chooses to retry after the paper prompt.
    for (;;) {
        // a further frame or the one after a paper prompt has the same window
        if (!attendiFine(inizio)) {
            log(QStringLiteral("TIMEOUT"));
            return rdc::TimeOut;
        }
        log(QStringLiteral("Analisi risposta: InBuffer"));
        dump(m_inBuffer, true);
        const Risposta r = decodifica(m_inBuffer);
        log(QStringLiteral("Analisi risposta: sTemp"));
        dump(r.dati, true);
        switch (r.esito) {
        case Esito::Fatto:
            m_ultimaRisposta = fromCp1252(r.dati);
            log(QStringLiteral("Uscita InviaComando"));
            return rdc::Fatto;
        case Esito::Dato:
            m_ultimaRisposta = fromCp1252(r.dati);
            log(QStringLiteral("Riporta ") + m_ultimaRisposta);
            log(QStringLiteral("Uscita InviaComando"));
            return rdc::Fatto;
        case Esito::Seguito:
            log(QStringLiteral("Attende seguito messaggio"));
            // what came after this frame's end belongs to the next frame
            m_inBuffer.remove(0, m_inBuffer.indexOf(ETX) + 1);
            log(QStringLiteral("Fine do"));
            continue;
        // The reason letter selects the result code and the log text. Only 'P' asks the operator,
        // and with f_silent set even that one returns at once without a message box.
        case Esito::Rifiutato: {
            const Rifiuto f = rifiuto(r.motivo);
            log(QString::fromLatin1(f.log));
            if (r.motivo != 'P' || f_silent) return f.risultato;
            // Retry does not send the command again: the buffer is emptied and the loop waits for
            // a new reply to the command already sent.
            if (MsgBoxSistema(QStringLiteral("Controllare carta!"), mb::RetryCancel + mb::Exclamation) ==
                mb::Retry) {
                m_inBuffer.clear();
                log(QStringLiteral("Fine do"));
                continue;
            }
            log(QStringLiteral("Fine carta (Display)"));
            return f.risultato;
        }
        }
    }
}

// Waits for a frame end in m_inBuffer and acknowledges it; false means that the time ran out. When
// finestraPerAttesa is true the wait starts a window of its own and hands the new start back
// through inizio; otherwise it uses up what is left of the caller's window.
bool RCH_PRINTF::attendiFine(float& inizio) {
    m_stato = 4;
    // More than a test: each time it finds an ETX it also sends an ACK and moves m_stato to 6.
    auto completa = [this] {
        if (!m_inBuffer.contains(ETX)) return false;
        scrivi(QByteArray(1, ACK));
        log(QStringLiteral("inviato ACK"));
        m_stato = 6;
        return true;
    };
    if (finestraPerAttesa()) {
        inizio = adesso();
        while (!completa() && !TimeoutScaduto(inizio, m_imp.timeOut)) {
            attendi(kPollMs, false);
            m_inBuffer += leggi();
        }
        // looked at once more after the window: a complete frame gets a second ACK
        completa();
        return m_stato == 6;
    }
    // Completeness is tested before time, so a reply that is already whole is accepted even if the
    // window has passed. The first pass reads nothing, because the reply may have arrived together
    // with the ACK.
    for (;;) {
        if (completa()) return true;
        if (TimeoutScaduto(inizio, m_imp.timeOut)) return false;
        attendi(kPollMs, false);
        m_inBuffer += leggi();
    }
}

// A mode for which comandoChiave gives no command counts as done, and nothing is sent.
int32_t RCH_PRINTF::ImpostaChiave(const QString& modo) {
    const std::optional<QString> comando = comandoChiave(modo);
    return comando ? InviaComando(kComando, *comando) : rdc::Fatto;
}

// Cleans a text and then cuts it to the width, in this order, so that the width is measured on the
// text that is really sent. Without the cleaning, a ")" in a description would close the "(...)"
// field of the command too early.
QString RCH_PRINTF::PreparaTesto(const QString& testo) const {
    // the printer takes a bracket inside a text as a break between words
    const QString t =
        driver::testoSicuro(testo, m_imp.cleanLevel, kDelimitatori, QLatin1Char(' '), m_imp.toUpper);
    // a width of 0 leaves nothing to print
    return gMAXTEXTLEN >= 0 ? t.left(gMAXTEXTLEN) : t;
}

// --- the receipt ---

int32_t RCH_PRINTF::InviaRigaPendente() {
    // The row is copied and cleared before it is sent, so a row that the printer refuses is not
    // sent again by the next method that calls here. Its discount follows only when the row was
    // accepted, since it applies to the row just before it.
    if (m_rigaPendente.isEmpty()) return rdc::Fatto;
    const QString riga = m_rigaPendente;
    m_rigaPendente.clear();
    const int32_t esito = InviaComando(kComando, riga);
    if (esito != rdc::Fatto) return esito;
    return InviaSconto(m_scontoValorePendente, m_scontoPendente);
}

int32_t RCH_PRINTF::InviaSconto(Currency ScontoValore, float Sconto) {
    if (Sconto > 0) return InviaComando(kComando, QStringLiteral("%/*") + percentuale(Sconto));
    if (Sconto < 0) return InviaComando(kComando, QStringLiteral("%+/*") + percentuale(-Sconto));
    if (ScontoValore > Currency()) return InviaComando(kComando, QStringLiteral("V/*") + importo(ScontoValore));
    if (ScontoValore < Currency())
        return InviaComando(kComando, QStringLiteral("V+/*") + importo(Currency() - ScontoValore));
    return rdc::Fatto;
}

int32_t RCH_PRINTF::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                              Currency& ScontoValore, float& Sconto) {
    m_subtotaleDaInviare = true;
    // the previous row goes out now: when the printer did not take it, the sale stops here
    int32_t esito = InviaRigaPendente();
    if (esito != rdc::Fatto) return esito;
    // The "r" goes out after the previous row and ahead of the row it belongs to, which is still
    // only held.
    if (Qta < 0) {
        esito = InviaComando(kComando, QStringLiteral("r"));
        if (esito != rdc::Fatto) return esito;
    }
    const QString testo = PreparaTesto(Descrizione);
    m_rigaPendente = QLatin1Char('R') + QString::number(Reparto) + QStringLiteral("/$") + importo(Prezzo);
    if (Qta != 1.0f) m_rigaPendente += QStringLiteral("/*") + quantita(Qta);
    if (!testo.isEmpty()) m_rigaPendente += QStringLiteral("/(") + testo + QLatin1Char(')');
    m_scontoValorePendente = ScontoValore;
    m_scontoPendente = Sconto;
    // Kept for InviaRigaOmaggio and rigaSpeciale, which repeat the row as a single amount: 2 at
    // 3.50 is remembered as 7.00. A zero or negative quantity leaves the earlier values in place.
    if (Qta > 0) {
        m_importoUltimaRiga = Prezzo * static_cast<double>(Qta);
        m_repartoUltimaRiga = Reparto;
        m_descrizioneUltimaRiga = testo;
    }
    return esito;
}

// The discount goes after "S" and so applies to the subtotal and not to the last row. The flag is
// cleared first, so a payment that follows does not ask for a second subtotal.
int32_t RCH_PRINTF::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    m_subtotaleDaInviare = false;
    const int32_t esito = InviaComando(kComando, QStringLiteral("S"));
    if (esito != rdc::Fatto) return esito;
    return InviaSconto(ScontoValore, Sconto);
}

int32_t RCH_PRINTF::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    // The first payment after new rows sends the subtotal itself if the caller has not. Further
    // payments on the same receipt find the flag cleared and send only their total.
    if (m_subtotaleDaInviare) {
        Currency nessuno;
        float zero = 0;
        InviaSubtotale(nessuno, zero);
        m_subtotaleDaInviare = false;
    }
    Currency somma = Importo;
    // After a refund opened on this printer's own receipt, the first payment goes without an
    // amount. The mark works once, and a second payment carries its amount again.
    if (m_resoSenzaImporto) {
        somma = Currency();
        m_resoSenzaImporto = false;
    }
    const int16_t n = numeroTotale(TotType, TotNum, m_imp.extendTotal, gTotalizzatori, codiceBuoni());
    QString comando = QLatin1Char('T') + QString::number(n);
    // An amount of zero or less is left out, which gives a bare "T1", for example. For vouchers
    // TotNum is their count: 3 of them add "/&3".
    if (somma > Currency()) comando += QStringLiteral("/$") + importo(somma);
    if (TotType == codiceBuoni() && TotNum > 0) comando += QStringLiteral("/&") + QString::number(TotNum);
    return InviaComando(kComando, comando);
}

// Works only because InviaRiga holds the last row back: that row has not reached the printer and
// is dropped here. Its discount is dropped with it, as InviaRigaPendente sends a discount only
// along with a held row.
int32_t RCH_PRINTF::InviaRigaOmaggio() {
    m_rigaPendente.clear(); // the gift takes the place of the row just given
    return InviaComando(kComando, QLatin1Char('R') + QString::number(m_repartoUltimaRiga) + QStringLiteral("/$") +
                                      importo(m_importoUltimaRiga) + QStringLiteral("/&1/(") + testoOmaggio() +
                                      QLatin1Char(')'));
}

// Unlike the gift, this first sends the held row and then adds another one with the same
// department and amount, marked by coda. Both values come from the memory of InviaRiga, so a row
// with a positive quantity must have come before.
int32_t RCH_PRINTF::rigaSpeciale(const QString& coda) {
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    return InviaComando(kComando, QLatin1Char('R') + QString::number(m_repartoUltimaRiga) + QStringLiteral("/$") +
                                      importo(m_importoUltimaRiga) + coda);
}

int32_t RCH_PRINTF::BuonoMonouso(Currency&) {
    return rigaSpeciale(QStringLiteral("&3/(USO BUONO)"));
}

int32_t RCH_PRINTF::StornoAcconto(Currency&) {
    return rigaSpeciale(QStringLiteral("&2/(ACCONTO)"));
}

int32_t RCH_PRINTF::ScontoPagare(Currency& Importo) {
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    // Type and number need variables of their own because InviaTotale takes them by reference.
    QString sp = QStringLiteral("SP");
    int16_t zero = 0;
    return InviaTotale(Importo, sp, zero);
}

int32_t RCH_PRINTF::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    QString nessuno;
    return InviaAperturaScontrino(NumeroScontrino, nessuno);
}

// Drops barcodes left from a document that was never closed; they would otherwise print on this
// receipt. The lottery code is sent only when one is given and gRTAbilitato is above zero,
// otherwise the method reports Fatto.
int32_t RCH_PRINTF::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    m_codiciABarre.clear();
    if (chiaveAllApertura()) {
        InviaComando(kComando, QStringLiteral("C1"));
        InviaComando(QStringLiteral(">"), QStringLiteral("C933/$1"));
    }
    if (CodiceLotteria.trimmed().isEmpty() || gRTAbilitato <= 0) return rdc::Fatto;
    return InviaComando(kComando,
                        kVirgolette + QStringLiteral("/?L/$1/(") + codiceLotteria(CodiceLotteria) + QLatin1Char(')'));
}

// Each barcode has its own try, so an exception on one is logged and neither the others nor the
// closing are lost. The queue is not emptied here; the opening of the next document does that.
void RCH_PRINTF::inviaBarcodeInCoda() {
    QString tipo;
    for (const CodiceABarre& b : std::as_const(m_codiciABarre)) {
        try {
            // an unknown kind keeps the kind of the barcode before it
            if (const std::optional<QString> t = tipoBarcode(b.Tipo)) tipo = *t;
            InviaComando(kComando, kVirgolette + QStringLiteral("/$") + tipo + QStringLiteral("/(") +
                                       campo(b.Codice) + QLatin1Char(')'));
        } catch (const std::exception& e) {
            log(QStringLiteral("Errore barcode: ") + QString::fromLocal8Bit(e.what()));
        }
    }
}

int32_t RCH_PRINTF::InviaChiusuraScontrino(int32_t&) {
    // Holds the result of the "c" command and nothing else. An exception before "c" leaves
    // Fallito, while one after it, when the reference is read, keeps the result of the closing.
    int32_t esito = rdc::Fallito;
    try {
        // a row still held goes out before the closing: it is part of the receipt
        if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
        inviaBarcodeInCoda();
        esito = InviaComando(kComando, QStringLiteral("c"));
        // This value stays when RT is off or when either of the two readings below fails.
        QString riferimentoFiscale = QStringLiteral("00000000");
        if (gRTAbilitato > 0 && InviaComando(kLettura, QStringLiteral("</?7")) == rdc::Fatto) {
            // Taken out before the next reading, which replaces m_ultimaRisposta.
            const int32_t chiusura = chiusuraInCorso(m_ultimaRisposta);
            if (InviaComando(kLettura, QStringLiteral("</?s")) == rdc::Fatto)
                riferimentoFiscale = riferimento(chiusura, numeroScontrino(m_ultimaRisposta));
        }
        ImpostaUltimoScontrino(riferimentoFiscale, m_matricola);
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore chiusura: ") + QString::fromLocal8Bit(e.what()));
    }
    return esito;
}

// The same "o" opens and closes a non-fiscal document, so the two calls have to come in pairs.
int32_t RCH_PRINTF::InviaAperturaScontrinoNF(int32_t&) {
    m_codiciABarre.clear();
    return InviaComando(kComando, QStringLiteral("o"));
}

int32_t RCH_PRINTF::InviaChiusuraScontrinoNF(int32_t&) {
    int32_t esito = rdc::Fallito;
    try {
        // Before the closing "o", so that the barcodes still belong to the document.
        inviaBarcodeInCoda();
        esito = InviaComando(kComando, QStringLiteral("o"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore chiusura: ") + QString::fromLocal8Bit(e.what()));
    }
    return esito;
}

int32_t RCH_PRINTF::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_codiceFiscale = CodiceFiscale;
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    return InviaComando(kComando, kVirgolette + QStringLiteral("/?C/(") + campo(CodiceFiscale) + QLatin1Char(')'));
}

// A text with nothing left after cleaning is skipped and counts as done.
int32_t RCH_PRINTF::InviaTesto(QString& Testo) {
    if (const int32_t riga = InviaRigaPendente(); riga != rdc::Fatto) return riga;
    const QString testo = PreparaTesto(Testo);
    if (testo.isEmpty()) return rdc::Fatto;
    return InviaComando(kComando, kVirgolette + QStringLiteral("/(") + testo + QLatin1Char(')'));
}

int32_t RCH_PRINTF::InviaBarcode(QString& Barcode) {
    QString tipo = QStringLiteral("EAN13");
    int16_t altezza = 10;
    bool inChiaro = true;
    return InviaBarcodeEx(tipo, altezza, inChiaro, Barcode);
}

// Only queues the barcode, after the held row has gone out. Fatto here does not mean that it was
// printed: the closing sends it.
int32_t RCH_PRINTF::InviaBarcodeEx(QString& BarcodeType, int16_t&, bool&, QString& Barcode) {
    int32_t riga = rdc::Fatto;
    try {
        riga = InviaRigaPendente();
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore barcode: ") + QString::fromLocal8Bit(e.what()));
    }
    if (riga != rdc::Fatto) return riga;
    m_codiciABarre.append({BarcodeType, Barcode});
    return rdc::Fatto;
}

// The same command that InviaTotale builds for total 1 without an amount.
int32_t RCH_PRINTF::InviaConferma() {
    return InviaComando(kComando, QStringLiteral("T1"));
}

int32_t RCH_PRINTF::InviaAperturaCassetto() {
    return InviaComando(kComando, QStringLiteral("C86"));
}

// --- reports, programming, device queries ---

int32_t RCH_PRINTF::InviaRapportoTotali() {
    // "C10" goes out only if "C2" was accepted. "C1" follows in either case, so that a failed
    // report does not leave the printer switched over; its own result does not change the one
    // returned.
    int32_t esito = InviaComando(kComando, QStringLiteral("C2"));
    if (esito == rdc::Fatto) esito = InviaComando(kComando, QStringLiteral("C10"));
    InviaComando(kComando, QStringLiteral("C1"));
    return esito;
}

int32_t RCH_PRINTF::InviaGiornaleIVA() {
    // the key stays in the X position
    const int32_t esito = InviaComando(kComando, QStringLiteral("C2"));
    if (esito != rdc::Fatto) return esito;
    return InviaComando(kComando, QStringLiteral("C10"));
}

QString RCH_PRINTF::fileUltimaChiusura() {
    return gDataPath + gLastChiusura + QStringLiteral("LASTCHIUSURA") + QString::number(gChiusuraDaFare) +
           QStringLiteral(".TXT");
}

// The result of the closing comes first: a failed reading of "</?7" is reported only when the
// closing itself succeeded.
int32_t RCH_PRINTF::InviaChiusuraFiscale() {
    int32_t esito = InviaComando(kComando, QStringLiteral("C3"));
    if (esito == rdc::Fatto) esito = InviaComando(kComando, QStringLiteral("C10"));
    InviaComando(kComando, QStringLiteral("C1"));
    if (!gModoRT) return esito;
    const int32_t lettura = InviaComando(kLettura, QStringLiteral("</?7"));
    if (lettura != rdc::Fatto) return esito != rdc::Fatto ? esito : lettura;
    QString errore;
    // Stores characters 3 to 6 of the answer: "xx0123yy" would give "0123". A failed write is only
    // logged, because the closing has already taken place in the printer.
    if (!writeWholeFile(fileUltimaChiusura(), toCp1252(m_ultimaRisposta.mid(2, 4)) + "\r\n", FileAccess::Default,
                        &errore))
        log(errore);
    return esito;
}

// The period is chosen by the two dates alone. The result is that of the print command, and "C1"
// goes out afterwards whatever it was.
int32_t RCH_PRINTF::StampaDGFE(int32_t&, QDateTime& StartData, QDateTime& EndData, int32_t&, int32_t&) {
    InviaComando(kComando, QStringLiteral("C3"));
    const int32_t esito = InviaComando(kComando, QStringLiteral("C451/$1/&") + data(StartData.date()) +
                                                     QStringLiteral("/[") + data(EndData.date()));
    InviaComando(kComando, QStringLiteral("C1"));
    return esito;
}

int32_t RCH_PRINTF::RistampaScontrino(QDateTime&, int16_t&) {
    InviaComando(kComando, QStringLiteral("C3"));
    const int32_t esito = InviaComando(kComando, QStringLiteral("C453/$1"));
    InviaComando(kComando, QStringLiteral("C1"));
    return esito;
}

// Programs up to righe numbered lines, counted from 1, between the modes "P" and "R". With vuote
// the missing lines are sent empty, which overwrites old text: one courtesy line given still sends
// two. Without it the loop stops after the last line given. Mode "R" is set again even when "P"
// was refused.
int32_t RCH_PRINTF::programma(const QString& testa, const QStringList& Righe, int righe, bool vuote) {
    int32_t esito = ImpostaChiave(QStringLiteral("P"));
    if (esito == rdc::Fatto) {
        for (int i = 0; i < righe; ++i) {
            if (i >= Righe.size() && !vuote) break;
            const QString testo = i < Righe.size() ? PreparaTesto(Righe.at(i)) : QString();
            esito = InviaComando(QStringLiteral(">"), testa + QString::number(i + 1) + QStringLiteral("/(") + testo +
                                                          QLatin1Char(')'));
        }
    }
    ImpostaChiave(QStringLiteral("R"));
    return esito;
}

int32_t RCH_PRINTF::InviaCourtesy(QStringList& Righe) {
    return programma(QStringLiteral(">/?t/$"), Righe, 2, true);
}

int32_t RCH_PRINTF::InviaIntestazione(QStringList& Righe) {
    // every line given, up to the printer's six
    return programma(QStringLiteral(">/?H/$"), Righe, 6, false);
}

namespace {
// A name in a programming command: exactly 12 characters.
QString nomeFisso(const QString& nome) {
    return driver::pad(campo(nome).trimmed(), 12);
}
} // namespace

int32_t RCH_PRINTF::ImpostaReparti(QStringList& Righe) {
    int32_t esito = InviaComando(kComando, QStringLiteral("C4"));
    std::array<QString, 7> aliquote;
    QStringList reparti;
    bool errore = false;
    if (esito == rdc::Fatto) {
        for (const QString& riga : std::as_const(Righe)) {
            const qsizetype uguale = riga.indexOf(QLatin1Char('='));
            const QString chiave = (uguale < 0 ? riga : riga.left(uguale)).trimmed();
            const QString valore = uguale < 0 ? QString() : riga.mid(uguale + 1);
            const QString lettera = chiave.left(1).toUpper();
            const int n = static_cast<int>(Val(chiave.mid(1)));
            // An empty line, or a T or R key without "=", ends the reading, and the collected
            // rates and departments are not sent.
            if (riga.isEmpty() || ((lettera == QLatin1String("T") || lettera == QLatin1String("R")) && uguale < 0)) {
                errore = true;
                break;
            }
            if (lettera == QLatin1String("T")) {
                if (n < 1 || n > 3) {
                    esito = rdc::Fallito;
                    break;
                }
                // The ending ",C" is a mark and not part of the name: it selects the other set of
                // flags and is cut off before the name is padded.
                const bool contante = valore.endsWith(QLatin1String(",C"));
                esito = InviaComando(QStringLiteral(">"), QLatin1Char('T') + QString::number(n) +
                                                              (contante ? QStringLiteral("/?A/$0/&0/[1/(")
                                                                        : QStringLiteral("/?A/$1/&1/[0/(")) +
                                                              nomeFisso(contante ? valore.chopped(2) : valore) +
                                                              QLatin1Char(')'));
                if (esito != rdc::Fatto) break;
            } else if (lettera == QLatin1String("R")) {
                if (n < 1 || n > 10) {
                    esito = rdc::Fallito;
                    break;
                }
                const QStringList parti = valore.split(QLatin1Char(','));
                // Exactly three parts, so a comma inside a department name is refused as well.
                if (parti.size() != 3) {
                    esito = 5;
                    break;
                }
                // An empty rate leaves the rate of that code as it is in the printer. When several
                // departments share a code, the last rate given wins.
                if (!parti.at(1).isEmpty()) {
                    const int codice = static_cast<int>(Val(parti.at(2)));
                    if (codice < 0 || codice > 6) {
                        errore = true;
                        break;
                    }
                    // The rate goes out in hundredths, so 5.5 becomes "550"; rounding removes the
                    // small error that the multiplication can leave.
                    aliquote[static_cast<size_t>(codice)] = QString::number(qRound(Val(parti.at(1)) * 100.0));
                }
                reparti << QLatin1Char('R') + QString::number(n) + QStringLiteral("/?A/*") + parti.at(2) +
                               QStringLiteral("/(") + nomeFisso(parti.at(0)) + QStringLiteral(")/&9999999/[0/]0");
            } else {
                esito = rdc::NonSupportato;
            }
        }
        if (errore) esito = rdc::Fallito;
        // The loop conditions include esito, so the first refused command stops the rates and the
        // departments that follow.
        for (size_t codice = 0; esito == rdc::Fatto && codice < aliquote.size(); ++codice)
            if (!aliquote[codice].isEmpty())
                esito = InviaComando(QStringLiteral(">"), QStringLiteral(">/?V/$") + QString::number(codice) +
                                                              QStringLiteral("/*") + aliquote[codice]);
        for (qsizetype i = 0; esito == rdc::Fatto && i < reparti.size(); ++i)
            esito = InviaComando(QStringLiteral(">"), reparti.at(i));
    }
    // the printer goes back to registering whatever happened
    InviaComando(kComando, QStringLiteral("C1"));
    return esito;
}

// Reorders the answer into the serial number: characters 6 and 7, the first one in upper case,
// characters 3 and 4, then the rest from the eighth. "a-bc-de123456" would become "deAbc123456". A
// refused reading returns an empty text and keeps the number known before.
QString RCH_PRINTF::GetSerialNo() {
    try {
        if (InviaComando(kLettura, QStringLiteral("</?m")) != rdc::Fatto) return QString();
        const QString& r = m_ultimaRisposta;
        m_matricola = r.mid(5, 2) + r.left(1).toUpper() + r.mid(2, 2) + r.mid(7);
        return m_matricola;
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore matricola: ") + QString::fromLocal8Bit(e.what()));
        // Back to the dashes, so that VerificaRegistratoreConnesso tries the reading again.
        m_matricola = kSenzaMatricola;
        return QString();
    }
}

// The answer to "K" decides the result. The serial number is read along the way only while it is
// still unknown, and failing to get it does not change the result.
int32_t RCH_PRINTF::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    const int32_t esito = InviaComando(kComando, QStringLiteral("K"));
    if (m_matricola.startsWith(QLatin1String("--"))) GetSerialNo();
    return esito;
}

int32_t RCH_PRINTF::ClearDisplay() {
    return InviaComando(kComando, QStringLiteral("K"));
}

// Looks at the third character of the answer. False also stands for a refused command or an error
// on the line, not just for a printer that answers something else.
bool RCH_PRINTF::IsRT() {
    try {
        if (InviaComando(kLettura, QStringLiteral("</?i/*3")) != rdc::Fatto) return false;
        log(QStringLiteral("ISRT: ") + m_ultimaRisposta);
        return m_ultimaRisposta.mid(2, 1) == QLatin1String("1");
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore RT: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// --- voids and refunds ---

namespace {
// For closing 12 and receipt 34 this gives the date followed by "/[12/]34", with no leading zeros.
QString riferimentoDocumento(const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura) {
    return data(DataSco.date()) + QStringLiteral("/[") + QString::number(NumChiusura) + QStringLiteral("/]") +
           QString::number(NumSco);
}
} // namespace

// The front calls the short forms when there is no lottery code.
int32_t RCH_PRINTF::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                                     QString& LocMatricola) {
    QString nessuna;
    return AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola, nessuna);
}

int32_t RCH_PRINTF::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                             QString& LocMatricola) {
    QString nessuna;
    return InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola, nessuna);
}

// A receipt of this printer gives AnnulloFatto on success, one of another printer plain Fatto, so
// callers can tell them apart. The choice rests on m_matricola: while it still holds the dashes, a
// real serial number counts as that of another printer.
int32_t RCH_PRINTF::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                     QString& LocMatricola, QString&) {
    if (!gModoRT) return rdc::NonSupportato;
    const QString doc = riferimentoDocumento(DataSco, NumSco, NumChiusura);
    if (LocMatricola.isEmpty() || LocMatricola == m_matricola) {
        const int32_t esito = InviaComando(kComando, QStringLiteral("k/&") + doc);
        return esito == rdc::Fatto ? rdc::AnnulloFatto : esito;
    }
    // For another printer "/!0" goes between the date and the closing number, and the serial
    // number is added at the end.
    const QString altra = data(DataSco.date()) + QStringLiteral("/!0/[") + QString::number(NumChiusura) +
                          QStringLiteral("/]") + QString::number(NumSco);
    return InviaComando(kComando, QStringLiteral("k/&") + altra + QStringLiteral("/(") + campo(LocMatricola) +
                                      QLatin1Char(')'));
}

int32_t RCH_PRINTF::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                             QString& LocMatricola, QString&) {
    if (!gModoRT) return rdc::NonSupportato;
    const QString comando = QStringLiteral("r/&") + riferimentoDocumento(DataSco, NumSco, NumChiusura);
    if (LocMatricola.isEmpty() || LocMatricola == m_matricola) {
        const int32_t esito = InviaComando(kComando, comando);
        // Tells the next InviaTotale to leave out the amount. A refund on another printer's
        // receipt does not set it, so its payment carries the amount.
        m_resoSenzaImporto = true;
        return esito;
    }
    return InviaComando(kComando, comando + QStringLiteral("/(") + campo(LocMatricola) + QLatin1Char(')'));
}

// Adds the payment kind to the command, upper or lower case alike: "vr" adds "/!2". When the
// printer refuses, the caller's own code is returned and gAnnulloInCorso stays as it was.
int32_t RCH_PRINTF::annulloSpeciale(const QString& comando, const QString& Valore, int32_t rifiutato) {
    static const struct {
        const char* valore;
        const char* tipo;
    } tipi[] = {{"POS", "/!1"}, {"VR", "/!2"}, {"ND", "/!3"}};
    const QString v = Valore.toUpper();
    for (const auto& t : tipi) {
        if (v != QLatin1String(t.valore)) continue;
        if (InviaComando(kComando, comando + QString::fromLatin1(t.tipo)) != rdc::Fatto) return rifiutato;
        break;
    }
    gAnnulloInCorso = true;
    return rdc::Fatto;
}

QVariant RCH_PRINTF::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    return QVariant(annulloSpeciale(QStringLiteral("k/&") + data(DataSco.date()), Valore, 80));
}

// Same path as the special void, with "r" in place of "k"; both return 80 when the printer
// refuses.
QVariant RCH_PRINTF::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    return QVariant(annulloSpeciale(QStringLiteral("r/&") + data(DataSco.date()), Valore, 80));
}

} // namespace bn
