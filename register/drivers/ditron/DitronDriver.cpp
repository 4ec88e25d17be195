/*
 * Drives the four Ditron models through one class whose variant selects settings, key layout and
 * link protocol. An operation builds its key text with the ditron functions and hands it to
 * comando(), which numbers and frames it, then runs one of two exchanges: scambioPolling for
 * Casio, scambioEventi with ricevi for the rest. The result code travels back up to the caller.
 * The running total starts at InviaAperturaScontrino, is changed by rows and subtotals, and is
 * read by InviaTotale, so a receipt must be opened before its rows.
 */
#include "register/drivers/ditron/DitronDriver.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/ModelTable.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/ditron/DitronLink.h"

#include <QDateTime>
#include <cmath>

namespace bn {

using namespace ditron;

namespace {
// Passed to driver::quantoAttesa for each wait for data; the timeout is checked between one wait
// and the next.
constexpr int kPollMs = 20;
constexpr int kInvii = 4; // sends of a frame the polled register refuses with NAK

// Only exactly 1 switches a setting on; 2 or -1 leaves it off.
bool flag(double n) {
    return n == 1;
}

// The register has more than 10 whole seconds to answer: the wait counts
// from the whole second it began in, so it lasts 10 to 11 seconds.
bool attesaScaduta(float inizio) {
    return TimeoutScaduto(std::floor(inizio), DitronDriver::kAttesaRisposta + 1.0f);
}
} // namespace

DitronDriver::DitronDriver(int16_t modello, Variante variante)
    : DriverComune(modello, FormaQuery::ConMatricola, OrdineTotali::ContantiPrima), m_variante(variante) {
    // A variant reads only its own keys, and the other fields keep the defaults of Impostazioni.
    // modoRed therefore stays true on models that do not have it, and InviaRiga has to check the
    // variant as well.
    switch (variante) {
    case Variante::Ditron:
        m_imp.livelloChiusura = iniIntero("ZREPORTLEVEL", "0");
        leggiDebug();
        m_imp.ritardo = std::max<int16_t>(0, iniIntero("COMMANDDELAY", "0"));
        m_imp.ackAnnidatoDisabilitato = flag(iniValore("DISABLENESTEDACK", "0"));
        m_imp.usaEnq = flag(iniValore("USEENQ", "1"));
        m_imp.ignoraErrori = flag(iniValore("IGNOREERR", "0"));
        break;
    case Variante::Eco:
    case Variante::D2014:
        m_imp.modoRed = flag(iniValore("REDMODE", "1"));
        m_imp.livelloChiusura = iniIntero("ZREPORTLEVEL", "0");
        m_imp.livelloPulizia = iniIntero("CLEAN_CHARS_LEVEL", "0");
        m_imp.ritardo = iniIntero("INTER_MSG_DELAY", "0");
        // Unlike the settings read through flag(), any value other than 0 counts as on.
        m_imp.maiuscolo = iniValore("TO_UPPER", "0") != 0;
        leggiDebug();
        break;
    case Variante::Casio:
        m_imp.livelloLettura = iniIntero("XREPORTLEVEL", "3");
        m_imp.livelloChiusura = iniIntero("ZREPORTLEVEL", "3");
        break;
    }
    if (gModoRT) AvvisoRTNonSupportato();
}

DitronDriver::~DitronDriver() = default;

DITRON::DITRON() : DitronDriver(1, Variante::Ditron) {}
DITRON_ECO::DITRON_ECO() : DitronDriver(10, Variante::Eco) {}
DITRON_2014::DITRON_2014() : DitronDriver(29, Variante::D2014) {}
DITRON_CASIO::DITRON_CASIO() : DitronDriver(17, Variante::Casio) {}

void RegistraDriverDitron() {
    // The number given here must match the one the class passes to its constructor.
    RegistraDriver(1, [] { return std::unique_ptr<Base>(std::make_unique<DITRON>()); });
    RegistraDriver(10, [] { return std::unique_ptr<Base>(std::make_unique<DITRON_ECO>()); });
    RegistraDriver(17, [] { return std::unique_ptr<Base>(std::make_unique<DITRON_CASIO>()); });
    RegistraDriver(29, [] { return std::unique_ptr<Base>(std::make_unique<DITRON_2014>()); });
}

Classe DitronDriver::classe() const {
    switch (m_variante) {
    case Variante::Ditron:
        return Classe::Ditron;
    case Variante::Casio:
        return Classe::Casio;
    // Eco and D2014 share one key layout; where they differ, as in ricevi, the code tests
    // m_variante instead.
    default:
        return Classe::Eco;
    }
}

// Reports a problem to the front under number 10 whatever the cause, so only the text tells the
// cases apart. It does not set the result of the command; the callers do that themselves.
void DitronDriver::errore(const QString& testo) {
    int32_t numero = 10;
    QString t = testo;
    GeneraErroreRegCassa(numero, t);
}

void DitronDriver::pausa() {
    // A delay of 50 is half a second. The test also covers a negative INTER_MSG_DELAY, which the
    // constructor does not clip as it does COMMANDDELAY.
    if (m_imp.ritardo > 0) AttesaRegCassa(m_imp.ritardo);
}

QString DitronDriver::testoStampa(QString& testo) const {
    QString t = testo;
    if (m_variante == Variante::Eco || m_variante == Variante::D2014) {
        // Cleans the caller's variable in place; the removal of control characters and the cut
        // below affect only the returned text.
        PulisciTestoStampante(testo, m_imp.livelloPulizia, m_imp.maiuscolo);
        t = testo;
    }
    t = senzaControlli(t);
    // A width of 0 or less means no cut here, while InviaTesto takes it as a reason to send
    // nothing.
    return gMAXTEXTLEN > 0 ? t.left(gMAXTEXTLEN) : t;
}

// --- the link ---

int32_t DitronDriver::comando(const QByteArray& testo) {
    // The number advances for each command, whether or not the previous one was answered. Frames
    // sent again by scambioPolling keep theirs, because the frame is built only once.
    m_sequenza = prossimaSequenza(m_sequenza);
    m_ultimoFrame = creaFrame(m_sequenza, testo);
    if (gDebugRegCassa && !casio()) {
        log(QStringLiteral("Out"));
        dump(m_ultimoFrame);
    }
    const int32_t esito = casio() ? scambioPolling(m_ultimoFrame) : scambioEventi(m_ultimoFrame);
    // After a timeout there is no pause here; InviaTesto adds it for the Ditron variant.
    if (!casio() && esito != rdc::TimeOut) pausa();
    return esito;
}

int32_t DitronDriver::scambioEventi(const QByteArray& frame) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    // What came while no command waited is handled now, so it answers nobody.
    int32_t esito = rdc::Fatto;
    ricevi(esito);
    // Late replies handled just above may have set a failure, which must not count against the new
    // command.
    esito = rdc::Fatto;
    porta->Output(frame);
    const float inizio = driver::inizioAttesa();
    for (;;) {
        porta->AttendiDati(driver::quantoAttesa(kPollMs));
        // Only a reply frame ends the wait. A lone ACK, NAK, BEL or ESC is handled inside ricevi
        // and the loop goes on until a frame arrives or time runs out.
        if (ricevi(esito)) return esito;
        if (attesaScaduta(inizio)) {
            if (gDebugRegCassa && m_variante == Variante::Ditron) log(QStringLiteral("Timeout"));
            return rdc::TimeOut;
        }
    }
}

bool DitronDriver::ricevi(int32_t& esito) {
    SerialControl* porta = CommObj();
    const bool ditron = m_variante == Variante::Ditron;
    while (porta->InBufferCount() > 0)
        m_buffer += porta->Input();
    if (m_buffer.isEmpty()) return false;
    if (gDebugRegCassa) {
        log(Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
            (ditron ? QStringLiteral(" - Rx (loop di analisi)") : QStringLiteral(" - Rx")));
        dump(m_buffer, true);
    }
    const auto ack = [&] {
        if (ditron) log(QStringLiteral("out ACK"));
        porta->Output(QByteArray(1, ACK));
    };
    bool risposta = false;
    for (const Evento& e : analizza(m_buffer, ditron)) {
        switch (e.tipo) {
        case Evento::Ack:
            // A bare ACK is answered with an ACK on Eco, and on Ditron unless DISABLENESTEDACK is
            // set; D2014 and Casio stay silent.
            if ((ditron && !m_imp.ackAnnidatoDisabilitato) || m_variante == Variante::Eco) ack();
            break;
        case Evento::Nak:
            log(QStringLiteral("NAK"));
            errore(QStringLiteral("Il registratore ha ritornato NAK"));
            break;
        case Evento::Bel:
            log(QStringLiteral("ERROR"));
            // IGNOREERR holds back only the error event; the log line above is written in any
            // case.
            if (!(ditron && m_imp.ignoraErrori))
                errore(QStringLiteral(
                    "Il registratore ha restituito un errore di ricezione dati. Questo potrebbe "
                    "essere causato da errori nei dati o da problemi di collegamento"));
            break;
        case Evento::Esc:
            log(QStringLiteral("SKIP"));
            errore(
                QStringLiteral("Il registratore ha restituito una segnalazione di SKIP. Questo significa che "
                               "è occupato o ha problemi di collegamento"));
            break;
        case Evento::Pacchetto: {
            if (ditron) {
                log(QStringLiteral("Pacchetto ricevuto"));
                dump(e.pacchetto, true);
            }
            const Risposta r = leggiRisposta(e.pacchetto);
            if (r.tipo == 'S' && r.errore()) {
                log((r.erroreCritico() ? QStringLiteral("Critical Error ") : QStringLiteral("Error ")) +
                    QString::number(r.numero));
                errore(testoErroreStato(r));
                // The result is only ever lowered to Fallito in this loop, so a good reply later
                // in the same batch does not hide an earlier failure.
                esito = rdc::Fallito;
            } else if (r.tipo == 'E') {
                if (ditron && r.stato == 3 && !f_silent)
                    MsgBoxSistema(QStringLiteral("Verificare ECR: emulazione tastier disattivata"),
                                  mb::OKOnly);
                if (ditron) log(QStringLiteral("ricevuto messaggio E: ") + testoRispostaE(r.stato));
                // The register refused the command: no error event, but the
                // command is not reported as done.
                esito = rdc::Fallito;
            } else if (r.tipo == 'T') {
                // GetSerialNo picks the serial number up from this field once its command has
                // returned.
                m_matricola = fromCp1252(r.matricola());
            } else if (r.tipo != 'S') {
                log(QStringLiteral("Status non supportato"));
                dump(e.pacchetto, true);
            }
            // Each frame is acknowledged and counts as the reply, even when it carries an error or
            // an unknown type.
            ack();
            risposta = true;
            break;
        }
        }
    }
    return risposta;
}

void DitronDriver::setCommObj(SerialControl* port) {
    DriverComune::setCommObj(port);
    // Only Eco and D2014 log the port settings; a null port is accepted and logged as such.
    if (m_variante != Variante::Eco && m_variante != Variante::D2014) return;
    log(QStringLiteral("Setting seriale:"));
    if (!port) {
        log(QStringLiteral("CommObj=Nothing"));
        return;
    }
    log(QStringLiteral("Port:") + QString::number(port->CommPort()));
    log(QStringLiteral("Setting:") + port->Settings());
}

int32_t DitronDriver::scambioPolling(const QByteArray& frame) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    // Each round sends the same frame with a fresh timeout. Only a NAK standing alone in the
    // buffer leads to another round.
    for (int invio = 1; invio <= kInvii; ++invio) {
        // Leftovers of an earlier exchange are thrown away, so they cannot be taken for the answer
        // to this frame.
        while (porta->InBufferCount() > 0)
            porta->Input();
        m_buffer.clear();
        int32_t codice = 0;
        porta->Output(frame);
        const float inizio = driver::inizioAttesa();
        bool reinvia = false;
        while (!reinvia) {
            if (porta->AttendiDati(driver::quantoAttesa(kPollMs))) m_buffer += porta->Input();
            while (!m_buffer.isEmpty()) {
                const char c = m_buffer[0];
                const bool altri = m_buffer.size() > 1;
                if (c == ACK || c == NAK || c == BEL || c == ESC) {
                    // Remembers the last control byte seen, because a good status frame that
                    // follows returns this code: ACK and then a clean 'S' gives 0, NAK and then
                    // the same 'S' gives 10.
                    codice = c == ACK ? 0 : c == NAK ? 10 : c == BEL ? 40 : rdc::TimeOut;
                    // With more bytes behind it the control byte is removed and parsing goes on. A
                    // lone ACK or ESC stays in the buffer and is looked at again on the next pass,
                    // when the frame may have arrived.
                    if (altri) {
                        m_buffer.remove(0, 1);
                        continue;
                    }
                    if (c == NAK) {
                        m_buffer.clear();
                        AttesaRegCassa(10);
                        reinvia = true;
                    } else if (c == BEL) {
                        m_buffer.clear();
                        return 40;
                    } else if (c == ESC) {
                        // The register is given 1.5 seconds before the next look; the overall
                        // timeout keeps running meanwhile.
                        AttesaRegCassa(150);
                    }
                    break;
                }
                const QList<Evento> ev = analizza(m_buffer, false, true);
                // No complete frame yet: leave the buffer as it is and wait for more bytes.
                if (ev.isEmpty()) break;
                AttesaRegCassa(10);
                porta->Output(QByteArray(1, ACK));
                // Only the first frame decides the result: 'S' gives the remembered code or a
                // failure, 'E' gives 40, any other type 10.
                const Risposta r = leggiRisposta(ev.front().pacchetto);
                if (r.tipo == 'S') {
                    if (r.errore()) {
                        errore(testoErroreStato(r));
                        return rdc::Fallito;
                    }
                    return codice;
                }
                if (r.tipo == 'E') return 40;
                return 10;
            }
            if (!reinvia && attesaScaduta(inizio)) return rdc::TimeOut;
        }
    }
    // Reached only when the register has refused all four sends with NAK.
    return 10;
}

// --- the register operations ---

int32_t DitronDriver::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                Currency& ScontoValore, float& Sconto) {
    // Stops a bad department before anything is sent. It is also what makes the unchecked *riga
    // below valid, since comandoRiga returns none only for this range.
    if (Reparto < 0 || Reparto > 181) return kNonValido;
    const OpzioniRiga opzioni{classe(), m_variante != Variante::Ditron && m_variante != Variante::Casio &&
                                            m_imp.modoRed};
    if (classe() == Classe::Eco) {
        QString stampa = testoStampa(Descrizione);
        std::optional<QByteArray> descrizione;
        if (opzioni.modoRed) {
            descrizione = comandoDescrizione(stampa);
            if (!descrizione) return kNonValido;
            // In REDMODE the description goes first, and if it fails the row is not sent and the
            // total stays unchanged.
            if (const int32_t e = comando(*descrizione); e != rdc::Fatto) return e;
        }
        // The total takes in the row while the command is being built, before the register has
        // answered.
        const auto riga = comandoRiga(Qta, Prezzo, Reparto, ScontoValore, Sconto, opzioni, m_totale);
        if (const int32_t e = comando(*riga); e != rdc::Fatto) return e;
        // Without REDMODE the description follows the row as free text, and its result does not
        // change that of the row.
        if (!opzioni.modoRed) InviaTesto(stampa);
        return rdc::Fatto;
    }
    const auto riga = comandoRiga(Qta, Prezzo, Reparto, ScontoValore, Sconto, opzioni, m_totale);
    const int32_t esito = comando(*riga);
    // Casio gets the description even when the row failed, Ditron only after a row that went
    // through; the caller receives the result of the row either way.
    if (casio() || esito == rdc::Fatto) InviaTesto(Descrizione);
    return esito;
}

int32_t DitronDriver::InviaAperturaScontrino(int32_t&) {
    // Nothing is sent to open a receipt. Clearing the total here keeps the previous receipt out of
    // a cheque payment with no amount.
    m_totale = Currency();
    return rdc::Fatto;
}

int32_t DitronDriver::InviaChiusuraScontrino(int32_t&) {
    return rdc::Fatto;
}

int32_t DitronDriver::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t DitronDriver::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t DitronDriver::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    const char tasto = tastoPagamento(TotType, TotNum);
    // The total is also written back to the caller's amount. With 12.50 running, a cheque of zero
    // is keyed 01 02 0D 05 0A 33.
    if (pagamentoAssegno(TotType, TotNum) && Importo == Currency()) Importo = m_totale;
    return comando(comandoPagamento(Importo, tasto));
}

int32_t DitronDriver::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // The subtotal changes m_totale too, so a later cheque without an amount pays the discounted
    // figure.
    return comando(comandoSubtotale(ScontoValore, Sconto, m_totale));
}

int32_t DitronDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    const auto c = comandoCodiceFiscale(CodiceFiscale);
    return c ? comando(*c) : kNonValido;
}

int32_t DitronDriver::InviaTesto(QString& Testo) {
    // DITRON keeps its command delay after every text, sent or not and
    // answered or not: the next command must not follow it sooner.
    const bool pausaSempre = m_variante == Variante::Ditron;
    // Casio sends even an empty text; the other variants skip it and report success.
    if (gMAXTEXTLEN <= 0 || (!casio() && Testo.isEmpty())) {
        if (pausaSempre) pausa();
        return rdc::Fatto;
    }
    // The caller's variable receives the text as it will be printed, cleaned and cut.
    Testo = testoStampa(Testo);
    const auto c = comandoTesto(Testo);
    if (!c) return kNonValido;
    const int32_t esito = comando(*c);
    // An answered command has had its pause inside comando().
    if (pausaSempre && esito == rdc::TimeOut) pausa();
    return esito;
}

int32_t DitronDriver::InviaChiusuraFiscale() {
    const auto z = comandoChiusura(classe(), m_imp.livelloChiusura);
    // A ZREPORTLEVEL outside the table fails before any key is sent.
    if (!z) return rdc::Fallito;
    const int32_t esito = comando(*z);
    // Casio gives up when the closure fails. The other variants still send the payment key and the
    // final command, then report the first failure of the two.
    if (casio() && esito != rdc::Fatto) return esito;
    // A zero amount leaves just "A" and the key 0x31.
    const int32_t pagamento = comando(comandoPagamento(Currency(), 0x31));
    comando(comandoA());
    if (casio()) return pagamento;
    return esito != rdc::Fatto ? esito : pagamento;
}

int32_t DitronDriver::InviaGiornaleIVA() {
    const auto g = comandoGiornale(classe(), m_imp.livelloLettura);
    // Happens only on Casio with XREPORTLEVEL -1: there is nothing to print, which counts as done.
    if (!g) return rdc::Fatto;
    const int32_t esito = comando(*g);
    // Sent even when the journal failed; its own result is ignored.
    comando(comandoA());
    return esito;
}

int32_t DitronDriver::InviaRapportoTotali() {
    const int32_t esito = comando(comandoRapportoTotali());
    comando(comandoA());
    return esito;
}

int32_t DitronDriver::InviaAperturaCassetto() {
    return comando(comandoCassetto());
}

int32_t DitronDriver::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    if (casio()) return comando(QByteArray("S"));
    const bool enq = m_variante != Variante::Ditron || m_imp.usaEnq;
    const int32_t esito = comando(enq ? QByteArray(1, ENQ) : QByteArray("S"));
    // Any answer proves that the register is there, so an error reply still counts as connected
    // and only silence does not. Casio, above, returns its raw code instead.
    return esito == rdc::TimeOut ? rdc::TimeOut : rdc::Fatto;
}

QString DitronDriver::GetSerialNo() {
    if (casio()) return {};
    try {
        // ricevi fills m_matricola only from a 'T' reply, so after any other answer the field
        // keeps its former value.
        return comando(QByteArray("T")) == rdc::TimeOut ? QString() : m_matricola;
    } catch (const std::exception& e) {
        // Covers the exception scambioEventi throws when no port is set: the caller gets an empty
        // serial number instead.
        log(QStringLiteral("Errore ") + QString::fromLocal8Bit(e.what()) +
            QStringLiteral(" richiedendo la matricola"));
        return {};
    }
}

} // namespace bn
