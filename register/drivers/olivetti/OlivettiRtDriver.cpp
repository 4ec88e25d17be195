/*
 * Turns receipt, report and journal operations into numbered field commands and reads the outcome
 * from the fields the register sends back. A command runs from InviaComando through invia, which
 * opens the link and builds the frame, to scambio, which sends and waits, and to esito, which
 * fills m_campi and maps the status. The next command blanks m_campi, so an answer field must be
 * used or copied before anything else is sent. Between operations the state lives in m_totale, the
 * base of a subtotal adjustment, and in the flags for an open non-fiscal document or return, which
 * change what rows and payments send.
 */
#include "register/drivers/olivetti/OlivettiRtDriver.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

using namespace olivetti;

// Raised once "1320" is accepted and lowered by InviaChiusuraScontrinoNF. While it is up,
// InviaRiga and InviaTotale print text, and InviaSubtotale sends nothing.
bool gNonFiscaleInCorso = false;

namespace {
// The run-time's flag for a box that stays above every program.
constexpr int kModaleDiSistema = 4096;
// Ends a command at once, with no further attempt: unexpected bytes, an answer that breaks its
// frame, or an echo of another command.
constexpr int kRisultatoProtocollo = 10;
// What AnnullaDocumento returns when the void went through, so its callers must not test for
// rdc::Fatto alone.
constexpr int32_t kAnnullato = 1000;
// The register answered, but its second field was not "0" for the document to be voided or
// returned.
constexpr int32_t kRiferimentoRifiutato = 80;
const QString kNettuna = QStringLiteral("NETTUNA500");

// Fields are read by position, so an unused one still has to be present, as an empty string.
QString vuoto() {
    return QString();
}
} // namespace

OlivettiRtDriver::OlivettiRtDriver(int16_t modello, bool rete) : OlivettiGesDriver(modello), m_rete(rete) {}

OlivettiRtDriver::~OlivettiRtDriver() = default;

// Reading the settings again also forgets a serial number already read, because m_matricola goes
// back to its dashes.
void OlivettiRtDriver::leggiImpostazioni() {
    leggiDebug();
    m_erroreSuDisplay = iniNumero("ERROR_ON_DISPLAY", "0") == 1;
    m_messaggiModali = iniNumero("SYSMODALMSG", "0") == 1;
    // Trimmed and upper-cased because InviaSubtotale compares it with kNettuna exactly.
    m_modello = ini("MODELLO", "").trimmed().toUpper();
    const int t = static_cast<int>(std::lround(Val(ini("TIMEOUT", "5"))));
    m_timeout = m_rete ? t : std::max(10, t);
    m_cassettoInChiusura = iniNumero("OPEN_DRW_ON_FIS_CLOSE", "0") == 1;
    m_modoChiusura = rt::modoChiusura(ini("FISCCLOSEMODE", "READTHENCLOSE"), m_rete);
    // The register may take minutes over a Z closure; it is awaited, never
    // sent again while it may still be closing.
    m_limiteChiusura = std::max(m_timeout, static_cast<int>(iniNumero("FISCCLOSE_TIMEOUT", "300")));
    // The dashes stand for "serial number not known"; IsRT sets the same text, and
    // LeggiUltimoDocumento compares with it before handing the number out. The three must stay
    // identical.
    m_matricola = QStringLiteral("-----------");
}

QString OlivettiRtDriver::testoFuoriSequenza() const {
    return QStringLiteral("Errore di protocollo [2]");
}

bool OlivettiRtDriver::matricolaNelReso(const QString& LocMatricola) const {
    return !LocMatricola.isEmpty();
}

// --- the engine ---

int32_t OlivettiRtDriver::InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) {
    // Opening the link and composing the frame are inside the callable, so a repeat goes through
    // both again. The repeat is asked for by esito with kDaReinviare.
    return conReinvio([&] { return invia(comando, numeroCampi, campi); });
}

int32_t OlivettiRtDriver::invia(const QString& comando, int numeroCampi, const QStringList& campi) {
    try {
        // When the link does not open, the fields of the previous answer are still in m_campi;
        // callers therefore look at the result before the fields.
        if (const int32_t r = apri(); r != rdc::Fatto) return r;
        // Blanked before sending, so that a command which times out or gets a broken answer leaves
        // empty fields and not those of the command before.
        m_campi.fill(QString());
        const auto f = frame(comando, numeroCampi, campi);
        if (!f) {
            // Nothing goes out that the register would read wrongly.
            log(QStringLiteral("Errore:comando non componibile ") + comando);
            return rdc::Fallito;
        }
        // Only the Z closure gets the single-send treatment, and it is recognised by its code;
        // chiusuraZ must keep sending this same text.
        return scambio(*f, comando, comando == QLatin1String("1081"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore:") + QString::fromLocal8Bit(e.what()));
        return rdc::Fallito;
    }
}

// Sends the frame up to three times and collects bytes until an ETX completes the answer. Two
// clocks run: `attesa` for one send, `limite` for the whole command. With a time-out of 10
// seconds, three silent attempts end after about 30, and the limit of 60 matters only when XOFF
// keeps restarting the first clock. For the closure both are m_limiteChiusura.
int32_t OlivettiRtDriver::scambio(const QByteArray& f, const QString& comando, bool unInvio) {
    // Done once, before the first send and not between attempts: a late answer to the first send
    // still serves the second, since both carry the same command.
    svuota();
    const float inizioComando = adesso();
    const float attesa = static_cast<float>(unInvio ? m_limiteChiusura : m_timeout);
    const float limite =
        static_cast<float>(unInvio ? m_limiteChiusura : kTimeoutPerComando * std::max(m_timeout, 1));
    // The command without its leading STX and its tail, for the log: a 20-byte frame with a tail
    // of 5 leaves 14 bytes.
    const QByteArray testoComando = f.mid(1, f.size() - coda() - 1);
    QByteArray buffer;
    for (int tentativo = 0; tentativo <= 2; ++tentativo) {
        buffer.clear();
        log(QStringLiteral("Ciclo ") + Str(static_cast<double>(tentativo)));
        float inizio = adesso();
        log(QStringLiteral("Invio comando"));
        dump(testoComando);
        scrivi(f);
        log(QStringLiteral("... inviato"));
        bool finito = false;
        while (!finito) {
            const QByteArray in = ricevi();
            if (!in.isEmpty() || m_rete) {
                buffer += in;
                log(QStringLiteral("rx"));
                dump(in, true);
            }
            if (buffer.isEmpty()) {
                pausa();
                log(QStringLiteral("... attesa risposta"));
            } else if (buffer.at(0) == ACK) {
                // The acknowledgement may arrive alone or together with the answer. Once it is
                // removed, an answer still incomplete starts at STX and is handled by that branch
                // on a later pass.
                buffer.remove(0, 1);
                log(QStringLiteral("ACK find"));
                if (buffer.contains(ETX)) {
                    log(QStringLiteral("Send ACK"));
                    scrivi(QByteArray(1, ACK));
                    return esito(comando, buffer);
                }
            } else if (buffer.at(0) == NAK) {
                log(QStringLiteral("NAK"));
                // Leaves only the waiting loop, so the next attempt sends the frame again. This
                // holds for the closure too: a NAK is a refusal, not a silence in which the
                // register may still be closing.
                break;
            } else if (buffer.at(0) == STX) {
                log(QStringLiteral("rx STX"));
                if (buffer.contains(ETX)) {
                    // Acknowledged before the answer is examined, because esito may stop on a
                    // message box or send "1099", and the register should not wait for that.
                    scrivi(QByteArray(1, ACK));
                    return esito(comando, buffer);
                }
                attendiSeguito();
            } else if (buffer.at(0) == XOFF) {
                log(QStringLiteral("XOFF"));
                buffer.remove(0, 1);
                // A busy register gets the full wait again, but inizioComando stays as it was, so
                // repeated XOFFs cannot hold the command past `limite`.
                inizio = adesso();
            } else if (buffer.at(0) == XON) {
                log(QStringLiteral("XON"));
                buffer.remove(0, 1);
            } else {
                log(QStringLiteral("Ricevuti caratteri non previsti [1]"));
                dump(buffer, true);
                SegnalaEvento(1, QStringLiteral("Ricevuto messaggio non previsto: ") + fromCp1252(buffer));
                return kRisultatoProtocollo;
            }
            if (TimeoutScaduto(inizioComando, limite)) {
                // Past the loop's last value, so leaving the inner loop also ends the outer one.
                tentativo = 3;
                break;
            }
            if (TimeoutScaduto(inizio, attesa)) {
                // A closure the register may still be making is not sent again.
                if (unInvio) tentativo = 3;
                finito = true;
            }
        }
    }
    // Reached after three refusals as well as after silence; both are reported as a time-out, and
    // the link is given up through perdi.
    log(QStringLiteral("Esauriti i tentativi a disposizione"));
    SegnalaEvento(1, QStringLiteral("Timeout della comunicazione con ECR"));
    perdi();
    return rdc::TimeOut;
}

// Checks the answer in steps, frame first and then echo, and fills m_campi only when both hold.
// The status is then mapped to log lines, events, boxes and a result, which may lead to a repeat
// or to a follow-up command.
int32_t OlivettiRtDriver::esito(const QString& comando, const QByteArray& buffer) {
    log(QStringLiteral("Esamino i dati ricevuti..:"));
    dump(buffer, true);
    const qsizetype stx = buffer.indexOf(STX);
    // Anything before STX is dropped; with no STX at all an empty buffer goes in, which comes back
    // as not valid.
    const rt::Answer a = rt::leggiRisposta(stx < 0 ? QByteArray() : buffer.mid(stx), coda());
    if (!a.risposta.valida) {
        log(QStringLiteral("Errore di protocollo [3]"));
        SegnalaEvento(1, QStringLiteral("Ricevuto messaggio non previsto: ") + fromCp1252(buffer));
        return kRisultatoProtocollo;
    }
    if (a.sommaErrata)
        log(QStringLiteral("Somma di controllo errata: ricevuta ") + QString::fromLatin1(a.sommaRicevuta) +
            QStringLiteral(", calcolata ") + QString::fromLatin1(a.sommaCalcolata));
    // The register repeats the command code in its answer. Another code means the answer belongs
    // to a different command, so its fields must not reach the caller.
    if (a.risposta.eco != comando) {
        log(testoFuoriSequenza());
        SegnalaEvento(1, QStringLiteral("Ricevuta risposta fuori sequenza"));
        return kRisultatoProtocollo;
    }
    m_campi = a.risposta.campi;
    log(QStringLiteral("Esamino i campi: campo1='") + m_campi[0] + QStringLiteral("'; campo2='") +
        m_campi[1] + QStringLiteral("'; campo3='") + m_campi[2] + QStringLiteral("'; campo4='") + m_campi[3] +
        QStringLiteral("'; "));
    // "41" is a done of these registers.
    const Esito e =
        mappaEsito(m_campi[0] == QLatin1String("41") ? QStringLiteral("0") : m_campi[0], m_campi[3]);
    for (const Passo& p : e.passi) {
        log(p.log);
        if (p.livelloEvento) SegnalaEvento(static_cast<int16_t>(*p.livelloEvento), p.testoEvento);
        if (p.box == Box::Nessuno) continue;
        // In silent mode a step with a result of its own ends the command here, before its box and
        // before the steps after it.
        if (f_silent && p.esitoSilenzioso) return *p.esitoSilenzioso;
        box(testoBox(p.box));
    }
    // The operator has closed the cover: the register, which left the
    // command out, takes it now.
    if (e.reinvia && !f_silent) return kDaReinviare;
    // The register waits for this once the operator has seen to the paper;
    // its answer is what the caller reads then, and the command is done
    // only when the register resumes.
    if (e.invia1099 && !f_silent && comando != QLatin1String("1099"))
        return InviaComando(QStringLiteral("1099"), 0, {});
    // A failed command may leave the link in doubt, so the subclass is told to open it afresh; for
    // a link that does not override perdi this does nothing.
    if (e.risultato == rdc::Fallito) perdi();
    return e.risultato;
}

void OlivettiRtDriver::box(const QString& testo) const {
    MsgBoxSistema(testo, mb::OKOnly | (m_messaggiModali ? kModaleDiSistema : 0));
}

// --- status and identity ---

int32_t OlivettiRtDriver::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    return InviaComando(QStringLiteral("1033"), 0, {});
}

// Empty when the register does not answer. Whether the number is also kept in m_matricola is up to
// the subclass, so callers should use the returned value, as IsRT does.
QString OlivettiRtDriver::GetSerialNo() {
    if (InviaComando(QStringLiteral("1302"), 1, {QStringLiteral("1")}) != rdc::Fatto) return QString();
    if (serialeSalvaMatricola()) m_matricola = m_campi[2];
    return m_campi[2];
}

int32_t OlivettiRtDriver::ClearDisplay() {
    return rdc::Fatto;
}

bool OlivettiRtDriver::IsRT() {
    if (InviaComando(QStringLiteral("1064"), 0, {}) != rdc::Fatto || m_campi[1] != QLatin1String("1"))
        return false;
    if (InviaComando(QStringLiteral("5300"), 1, {QStringLiteral("1")}) != rdc::Fatto) return false;
    // Worked out before GetSerialNo, whose own command overwrites m_campi. The serial number is
    // then stored even when the state is not 4.
    const bool rt = m_campi[2] == QLatin1String("4");
    const QString m = GetSerialNo();
    m_matricola = m.isEmpty() ? QStringLiteral("-----------") : m;
    return rt;
}

int32_t OlivettiRtDriver::RispostaRT(bool& Rt) {
    // Asked first so that an unreachable register comes back as an error and not as "not an RT". A
    // failure later, inside IsRT, does give Rt false with rdc::Fatto.
    if (const int32_t r = InviaComando(QStringLiteral("1033"), 0, {}); r != rdc::Fatto) return r;
    Rt = IsRT();
    return rdc::Fatto;
}

// Reads two counters with two commands, copying the first value out before the second command
// blanks it. A failed read leaves its optional empty.
void OlivettiRtDriver::LeggiUltimoScontrino() {
    if (gRTAbilitato <= 0) return;
    std::optional<QString> chiusure, documenti;
    if (InviaComando(QStringLiteral("1302"), 2, {QStringLiteral("10"), QStringLiteral("40")}) == rdc::Fatto)
        chiusure = m_campi[3];
    if (InviaComando(QStringLiteral("1302"), 2, {QStringLiteral("10"), QStringLiteral("30")}) == rdc::Fatto)
        documenti = m_campi[3];
    // A counter that is no number gives the empty reference: the receipt
    // has printed, so the sale goes on.
    ImpostaUltimoScontrino(rt::riferimentoUltimo(chiusure, documenti), m_matricola);
}

int32_t OlivettiRtDriver::LeggiUltimoDocumento(UltimoDocumento& Documento) {
    std::optional<QString> chiusure, documenti;
    if (InviaComando(QStringLiteral("1302"), 2, {QStringLiteral("10"), QStringLiteral("40")}) == rdc::Fatto)
        chiusure = m_campi[3];
    if (InviaComando(QStringLiteral("1302"), 2, {QStringLiteral("10"), QStringLiteral("30")}) == rdc::Fatto)
        documenti = m_campi[3];
    // The closure of the day's documents in front, the number in the last four.
    const QString riferimento = rt::riferimentoUltimo(chiusure, documenti);
    if (riferimento == QLatin1String("00000000")) return rdc::Fallito;
    Documento = UltimoDocumento{};
    // The reference is split from the right because the closure may grow past four digits:
    // "00120034" is closure 12, document 34, and "123450034" is closure 12345, document 34.
    Documento.chiusura = riferimento.left(riferimento.size() - 4).toInt();
    Documento.numero = riferimento.right(4).toInt();
    // The register tells no total of its last document.
    if (m_matricola != QLatin1String("-----------")) Documento.matricola = m_matricola;
    return rdc::Fatto;
}

// --- the receipt ---

int32_t OlivettiRtDriver::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    QString nessuno;
    // The empty code makes the other overload stop after "1020", without sending "1032".
    return InviaAperturaScontrino(NumeroScontrino, nessuno);
}

int32_t OlivettiRtDriver::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    // A new receipt starts from zero; otherwise a subtotal adjustment would be worked out on the
    // rows of the one before.
    m_totale = Currency();
    const int32_t r =
        InviaComando(QStringLiteral("1020"), campiApertura(), {QStringLiteral("1"), vuoto(), vuoto()});
    const QString lotteria = rt::codiceLotteria(CodiceLotteria);
    // The lottery code can only follow an accepted opening and goes out in RT mode alone. When
    // "1032" then fails, the caller gets that error although the receipt is already open.
    if (r != rdc::Fatto || !gModoRT || lotteria.isEmpty()) return r;
    return InviaComando(QStringLiteral("1032"), 3, {vuoto(), vuoto(), lotteria});
}

int32_t OlivettiRtDriver::testo(const QString& riga) {
    // InviaTesto takes a modifiable reference, so a constant line needs a local copy.
    QString t = riga;
    return InviaTesto(t);
}

int32_t OlivettiRtDriver::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                    Currency& ScontoValore, float& Sconto) {
    // Rounded to cents for each row before it is added, so the running total is a sum of rounded
    // rows: 3 at 1.25 adds 3.75, and -2 at 1.50 takes off 3.00.
    const Currency importoRiga = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    m_totale += importoRiga;
    int32_t r = rdc::Fatto;
    if (gNonFiscaleInCorso) {
        testo(rt::rigaTesto(Qta, Prezzo, Descrizione, gMAXTEXTLEN));
    } else {
        QStringList campi(13);
        campi[0] = QStringLiteral("1");
        campi[2] = QString::number(Reparto);
        campi[4] = QStringLiteral("1");
        // The lower bound of 0 matters because QString::left returns the whole string for a
        // negative length.
        campi[5] = Descrizione.left(std::max<int>(0, gMAXTEXTLEN));
        campi[6] = importo(Prezzo);
        // The sign travels in the command code, not in the quantity: -2 goes out as "1023" with
        // quantity 2. A quantity of zero leaves the quantity field empty and sets the last field
        // instead.
        if (Qta > 0)
            campi[7] = numero(Qta);
        else if (Qta < 0)
            campi[7] = numero(-Qta);
        else
            campi[12] = QStringLiteral("1");
        r = InviaComando(Qta < 0 ? QStringLiteral("1023") : QStringLiteral("1021"), 13, campi);
        if (r != rdc::Fatto) return r;
    }
    const auto v = rt::variazioneRiga(importoRiga, ScontoValore, Sconto);
    if (!v) return r;
    // The delta carries its own sign: a row of 10.00 with a delta of -1.00 leaves 9.00 in the
    // total. The adjustment follows the row as a second command, so a failure here comes after the
    // row was accepted.
    m_totale += v->delta;
    if (gNonFiscaleInCorso) return testo(v->riga);
    return InviaComando(QStringLiteral("1025"), 4, v->campi);
}

int32_t OlivettiRtDriver::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (gNonFiscaleInCorso) return rdc::Fatto;
    // The subtotal goes out even when no adjustment applies; the adjustment, taken on the total of
    // the rows so far, must come after it.
    if (const int32_t r = InviaComando(QStringLiteral("1028"), 0, {}); r != rdc::Fatto) return r;
    const auto v = rt::variazioneSubtotale(m_totale, ScontoValore, Sconto, m_modello == kNettuna);
    if (!v) return rdc::Fatto;
    m_totale += v->delta;
    return InviaComando(QStringLiteral("1025"), 4, v->campi);
}

int32_t OlivettiRtDriver::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    const QString codice = rt::codicePagamento(TotType, TotNum, gModoRT);
    if (gNonFiscaleInCorso)
        return testo(Importo != Currency() ? QStringLiteral("PAGAMENTO: ") + rt::importoLocale(Importo)
                                           : QStringLiteral("FINE DOCUMENTO"));
    // The amount is sent only for an ordinary payment. With a zero amount or during a return just
    // the code and a "1" go out, and once accepted the return is over; a failed command keeps the
    // flag, so a new try takes the same path.
    if (Importo != Currency() && !gResoInCorso)
        return InviaComando(QStringLiteral("1030"), 4,
                            {codice, QStringLiteral("1"), vuoto(), importo(Importo)});
    const int32_t r = InviaComando(QStringLiteral("1030"), 2, {codice, QStringLiteral("1")});
    if (r == rdc::Fatto) gResoInCorso = false;
    return r;
}

// Sends no closing command of its own: it drops the return and void flags and records the
// reference of the last document. The result is rdc::Fatto even if the counters could not be read.
int32_t OlivettiRtDriver::InviaChiusuraScontrino(int32_t&) {
    gResoInCorso = false;
    gAnnulloInCorso = false;
    LeggiUltimoScontrino();
    return rdc::Fatto;
}

int32_t OlivettiRtDriver::InviaConferma() {
    return InviaComando(QStringLiteral("1030"), 2, {QStringLiteral("1"), QStringLiteral("1")});
}

int32_t OlivettiRtDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    return InviaComando(QStringLiteral("1032"), 1, {CodiceFiscale});
}

int32_t OlivettiRtDriver::InviaTesto(QString& Testo) {
    // Guards the cut below: a negative length would pass the whole text, and a zero one would
    // print an empty line.
    if (gMAXTEXTLEN <= 0) return rdc::Fatto;
    return InviaComando(
        QStringLiteral("112"), 4,
        {Testo.left(gMAXTEXTLEN), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")});
}

// --- non-fiscal documents, drawer, barcodes ---

int32_t OlivettiRtDriver::InviaAperturaScontrinoNF(int32_t&) {
    const int32_t r = InviaComando(QStringLiteral("1320"), 1, {QStringLiteral("2")});
    // Rows print as text only inside a document the register opened.
    if (r == rdc::Fatto) gNonFiscaleInCorso = true;
    return r;
}

int32_t OlivettiRtDriver::InviaChiusuraScontrinoNF(int32_t&) {
    const int32_t r = InviaComando(QStringLiteral("1321"), 0, {});
    // Lowered whatever the register answered, so that the rows of the next sale go out as sale
    // rows and not as text.
    gNonFiscaleInCorso = false;
    return r;
}

int32_t OlivettiRtDriver::InviaAperturaCassetto() {
    return InviaComando(QStringLiteral("1029"), 1, {QStringLiteral("1")});
}

int32_t OlivettiRtDriver::InviaBarcodeEx(QString& BarcodeType, int16_t&, bool&, QString& Barcode) {
    const auto codice = rt::codiceBarcode(BarcodeType);
    // A type with no code is turned down before anything is sent.
    if (!codice) return rdc::NonSupportato;
    return InviaComando(QStringLiteral("122"), 3, {*codice, Barcode, QStringLiteral("1")});
}

// --- voids and returns ---

int32_t OlivettiRtDriver::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           Currency&, QString&) {
    // The same reference goes out twice in "1062", first with type "4" and then with "1". The
    // second is sent only if the first answer has "0" in its second field, which is read before
    // the next command blanks it.
    if (!gModoRT) return rdc::NonSupportato;
    const QString rif = rt::riferimentoDocumento(NumChiusura, NumSco);
    const QString giorno = data(DataSco);
    auto passo = [&](const char* tipo) {
        return InviaComando(QStringLiteral("1062"), 5,
                            {QString::fromLatin1(tipo), QStringLiteral("1"), vuoto(), rif, giorno});
    };
    if (const int32_t r = passo("4"); r != rdc::Fatto) return r;
    if (m_campi[1] != QLatin1String("0")) {
        log(QStringLiteral("Errore annullamento: comando 1062 restituisce ") + m_campi[1]);
        return kRiferimentoRifiutato;
    }
    if (const int32_t r = passo("1"); r != rdc::Fatto) return r;
    return kAnnullato;
}

int32_t OlivettiRtDriver::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                   QString& LocMatricola) {
    // Works in two steps like AnnullaDocumento, here with "1069", and then opens the return
    // document with "1020". The return flag is raised only when all three commands succeed, and
    // InviaTotale relies on it to leave the amount out.
    if (!gModoRT) return rdc::NonSupportato;
    m_totale = Currency();
    const bool conMatricola = matricolaNelReso(LocMatricola);
    const QString rif = rt::riferimentoDocumento(NumChiusura, NumSco);
    const QString giorno = data(DataSco);
    auto passo = [&](const char* tipo) {
        QStringList campi = {QString::fromLatin1(tipo), rif, giorno, vuoto(), QStringLiteral("1")};
        // The serial number is a sixth field, and the count sent follows the list: five fields
        // without it, six with it.
        if (conMatricola) campi << LocMatricola;
        return InviaComando(QStringLiteral("1069"), static_cast<int>(campi.size()), campi);
    };
    if (const int32_t r = passo("4"); r != rdc::Fatto) return r;
    if (m_campi[1] != QLatin1String("0")) {
        log(QStringLiteral("Errore reso: comando 1069 restituisce ") + m_campi[1]);
        return kRiferimentoRifiutato;
    }
    if (const int32_t r = passo("1"); r != rdc::Fatto) return r;
    const int32_t r = InviaComando(QStringLiteral("1020"), 1, {QStringLiteral("2")});
    if (r == rdc::Fatto) gResoInCorso = true;
    return r;
}

// --- closures, reports, journal ---

int32_t OlivettiRtDriver::InviaChiusuraFiscale() {
    log(QStringLiteral("Chiusura fiscale >>  1"));
    // The result is not looked at, so a drawer that does not open does not hold up the closure.
    if (m_cassettoInChiusura) InviaAperturaCassetto();
    switch (m_modoChiusura) {
    case rt::Nessuna:
        AvvisoChiusuraManuale();
        return rdc::Fatto;
    case rt::LeggiEChiudi:
        // If the report fails, the closure is not attempted and its error is returned.
        if (const int32_t r = InviaComando(QStringLiteral("1080"), 1, {QStringLiteral("10")});
            r != rdc::Fatto)
            return r;
        pausaPrimaDellaChiusura();
        return chiusuraZ();
    case rt::Solo1080:
        return InviaComando(QStringLiteral("1080"), 1, {QStringLiteral("10")});
    case rt::Altra:
        break;
    }
    return chiusuraZ();
}

int32_t OlivettiRtDriver::chiusuraZ() {
    return InviaComando(QStringLiteral("1081"), 0, {});
}

int32_t OlivettiRtDriver::InviaGiornaleIVA() {
    return InviaComando(QStringLiteral("1080"), 1, {QStringLiteral("1")});
}

int32_t OlivettiRtDriver::InviaRapportoTotali() {
    return InviaComando(QStringLiteral("1080"), 1, {QStringLiteral("4")});
}

int32_t OlivettiRtDriver::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData,
                                     int32_t& StartNum, int32_t& EndNum) {
    const StampaGiornale g = stampaGiornale(Tipo, StartData, EndData, StartNum, EndNum);
    // No command means the request was settled without the register, and the result to hand back
    // is already known.
    if (!g.comando) return g.risultato;
    QStringList campi = g.comando->campi;
    // The closures by date end with the two empty number fields.
    if (Tipo == 2) campi << vuoto() << vuoto();
    const int32_t r = InviaComando(g.comando->codice, static_cast<int>(campi.size()), campi);
    // Shown only once the register has accepted the command.
    if (r == rdc::Fatto) MsgBoxSistema(attesaStampaGiornale());
    return r;
}

int32_t OlivettiRtDriver::RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) {
    // No date together with number 0 asks for the latest document: today's date and the register's
    // document counter are filled in, and the caller sees both through the references. If the
    // counter cannot be read, number 1 is used.
    if (rt::dataVuota(DataSco) && NumSco == 0) {
        DataSco = Clock::now();
        if (InviaComando(QStringLiteral("1302"), 2, {QStringLiteral("10"), QStringLiteral("30")}) ==
            rdc::Fatto) {
            // A counter past a 16-bit number names no receipt to reprint.
            const double n = Val(m_campi[3]);
            // Checked before the conversion to 16 bits: a counter of 40000 ends here with
            // rdc::Fallito, and nothing is reprinted.
            if (n < -32768 || n > 32767) return rdc::Fallito;
            NumSco = CInt(n);
        } else {
            NumSco = 1;
        }
    }
    return InviaComando(QStringLiteral("1380"), 8, rt::campiRistampa(DataSco, NumSco));
}

} // namespace bn
