/*
 * Turns till operations into numbered printer commands and carries each through a polled exchange
 * on the serial port. An operation fills the fields; invia frames them, scambio sends the frame
 * and gathers the reply, and esito checks that reply, keeps its fields in m_campi and maps the
 * printer's code to a result. m_totale follows the rows and adjustments of the open document and
 * is the base for a subtotal percentage, so the opening, which resets it, must come before the
 * first row. Multi-step operations stop at the first step that fails, except that the result of
 * opening the drawer is ignored.
 */
#include "register/drivers/olivetti/OLIVETTIELAGES10.h"

#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

using namespace olivetti;

namespace {
// The run-time's flag for a box that stays above every program.
constexpr int kModaleDiSistema = 4096;
// Returned when something did arrive but cannot be used: an unexpected first byte, a reply that
// does not decode, or the echo of another command. Silence ends in rdc::TimeOut instead.
constexpr int kRisultatoProtocollo = 10;
// Compared with MODELLO after trimming and upper-casing, so this text has to stay in capitals.
const QString kNettuna = QStringLiteral("NETTUNA500");
} // namespace

OLIVETTIELAGES10::OLIVETTIELAGES10() : OlivettiGesDriver(16) {
    leggiDebug();
    m_erroreSuDisplay = iniNumero("ERROR_ON_DISPLAY", "0") == 1;
    m_messaggiModali = iniNumero("SYSMODALMSG", "0") == 1;
    m_modello = ini("MODELLO", "").trimmed().toUpper();
    // Ten seconds is the floor: a TIMEOUT of 4 gives 10, while 25 stays 25. The limit on the whole
    // command in scambio is a multiple of this value.
    m_timeout = std::max(10, static_cast<int>(std::lround(Val(ini("TIMEOUT", "10")))));
    m_totaleEsteso = iniNumero("EXTENDED_TOTAL", "0") == 1;
    m_cassettoInChiusura = iniNumero("OPEN_DRW_ON_FIS_CLOSE", "0") == 1;
}

OLIVETTIELAGES10::~OLIVETTIELAGES10() = default;

// The exchange is handed over as a callable, so that a repeat after kDaReinviare goes through
// invia again, with the frame rebuilt and m_campi cleared.
int32_t OLIVETTIELAGES10::InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) {
    return conReinvio([&] { return invia(comando, numeroCampi, campi); });
}

int32_t OLIVETTIELAGES10::invia(const QString& comando, int numeroCampi, const QStringList& campi) {
    // Cleared before anything can fail: after a failed or timed-out command the caller finds empty
    // fields, not those of the previous reply.
    m_campi.fill(QString());
    try {
        const auto f = frameComando(comando, numeroCampi, campi);
        if (!f) {
            // Nothing goes out that the printer would read wrongly.
            log(QStringLiteral("Errore: comando non componibile ") + comando);
            return rdc::Fallito;
        }
        return scambio(*f, comando);
    } catch (const std::exception& e) {
        // A missing port or any other standard exception ends here as an ordinary failure, so
        // operations need only look at the result code.
        log(QStringLiteral("Errore:") + QString::fromLocal8Bit(e.what()));
        return rdc::Fallito;
    }
}

// Up to three sends, each with its own window of m_timeout seconds. Within a window the first byte
// of the buffer decides the step: control bytes are taken off one at a time, and a frame start
// stays until its ETX has come. The reply may therefore arrive in pieces, or glued to the ACK that
// precedes it.
int32_t OLIVETTIELAGES10::scambio(const QByteArray& f, const QString& comando) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    // Reads until the port has nothing left, so that a late reply to an earlier command is not
    // taken for the answer to this one.
    while (!porta->Input().isEmpty()) {
    }
    const float inizioComando = adesso();
    // Bounds the whole command, since every XOFF restarts the window of the current send. With
    // m_timeout at 10 this is 60 seconds, while three silent sends use up only about 30.
    const float limite = static_cast<float>(m_timeout * kTimeoutPerComando);
    QByteArray buffer;
    for (int tentativo = 0; tentativo <= 2;) {
        buffer.clear();
        log(QStringLiteral("Ciclo ") + Str(static_cast<double>(tentativo)));
        float inizio = adesso();
        log(QStringLiteral("Invio comando"));
        // Leaves the first byte and the last five out of the log.
        dump(f.mid(1, f.size() - 6));
        porta->Output(f);
        log(QStringLiteral("... inviato"));
        bool ritenta = false;
        while (!ritenta) {
            while (porta->InBufferCount() >= 1) {
                const QByteArray in = porta->Input();
                buffer += in;
                log(QStringLiteral("rx"));
                dump(in, true);
            }
            bool completa = false;
            if (buffer.isEmpty()) {
                // Up to half a second, over as soon as the printer speaks.
                QCoreApplication::processEvents();
                porta->AttendiDati(driver::quantoAttesa(500));
                log(QStringLiteral("... attesa risposta"));
            } else if (buffer.at(0) == ACK) {
                // Only the ACK goes. If it came alone, the buffer is empty and the next pass
                // waits; if part of a frame followed it, the next pass finds the STX in front.
                buffer.remove(0, 1);
                log(QStringLiteral("ACK find"));
                if (buffer.contains(ETX)) {
                    log(QStringLiteral("Send ACK"));
                    completa = true;
                }
            } else if (buffer.at(0) == NAK) {
                log(QStringLiteral("NAK"));
                // Ends this send without waiting for its window to run out; the frame goes out
                // again if fewer than three sends have been made.
                ritenta = true;
                continue;
            } else if (buffer.at(0) == STX) {
                log(QStringLiteral("rx STX"));
                completa = buffer.contains(ETX);
            } else if (buffer.at(0) == XOFF) {
                log(QStringLiteral("XOFF"));
                buffer.remove(0, 1);
                // The printer has asked for a pause, so the time already spent does not count
                // against this send. inizioComando is left alone, which keeps the overall limit in
                // force.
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
            if (completa) {
                // The printer gets its ACK as soon as the ETX is in, before the content is
                // examined; a reply that esito then rejects has been acknowledged all the same.
                porta->Output(QByteArray(1, ACK));
                return esito(comando, buffer);
            }
            // The rest of a reply that has begun comes soon: wait for it briefly.
            if (!buffer.isEmpty() && buffer.at(0) == STX) porta->AttendiDati(driver::quantoAttesa(20));
            if (TimeoutScaduto(inizioComando, limite)) {
                // Puts the counter past the last send, so that leaving the inner loop also ends
                // the outer one.
                tentativo = 3;
                break;
            }
            if (TimeoutScaduto(inizio, static_cast<float>(m_timeout))) ritenta = true;
        }
        ++tentativo;
    }
    log(QStringLiteral("Esauriti i tentativi a disposizione"));
    SegnalaEvento(1, QStringLiteral("Timeout della comunicazione con ECR"));
    return rdc::TimeOut;
}

int32_t OLIVETTIELAGES10::esito(const QString& comando, const QByteArray& buffer) {
    log(QStringLiteral("Esamino i dati ricevuti..:"));
    dump(buffer, true);
    const qsizetype inizio = buffer.indexOf(STX);
    // fineFrame is called even when no STX was found, hence the start raised to 0; the test on
    // inizio below then yields an invalid reply.
    const qsizetype fine = fineFrame(buffer, std::max<qsizetype>(inizio, 0));
    const Risposta r =
        inizio < 0 || fine < 0 ? Risposta{} : decodificaRisposta(buffer.mid(inizio, fine - inizio));
    if (!r.valida) {
        log(QStringLiteral("Errore di protocollo [3]"));
        SegnalaEvento(1, QStringLiteral("Ricevuto messaggio non previsto: ") + fromCp1252(buffer));
        return kRisultatoProtocollo;
    }
    // The reply repeats the number of the command it answers. A different number means the two
    // sides are out of step, and its fields must not reach the caller, so m_campi is filled only
    // after this test.
    if (r.eco != comando) {
        log(QStringLiteral("Errore di protocollo [2]"));
        SegnalaEvento(1, QStringLiteral("Ricevuta risposta fuori sequenza"));
        return kRisultatoProtocollo;
    }
    m_campi = r.campi;
    log(QStringLiteral("Esamino i campi: campo1='") + m_campi[0] + QStringLiteral("'; campo2='") +
        m_campi[1] + QStringLiteral("'; campo3='") + m_campi[2] + QStringLiteral("'; campo4='") + m_campi[3] +
        QStringLiteral("'; "));
    const Esito e = mappaEsito(m_campi[0], m_campi[3]);
    // The steps run in order: log, event, then message box. In silent mode a step that carries a
    // silent result ends the command there, before its box and before the steps that follow.
    for (const Passo& p : e.passi) {
        log(p.log);
        if (p.livelloEvento) SegnalaEvento(static_cast<int16_t>(*p.livelloEvento), p.testoEvento);
        if (p.box == Box::Nessuno) continue;
        if (f_silent && p.esitoSilenzioso) return *p.esitoSilenzioso;
        box(testoBox(p.box));
    }
    // The operator has closed the cover: the printer, which left the
    // command out, takes it now.
    if (e.reinvia && !f_silent) return kDaReinviare;
    // The test on 1099 keeps the command from calling itself without end when its own reply asks
    // for it again.
    if (e.invia1099 && !f_silent && comando != QLatin1String("1099")) {
        // The printer waits for this after the operator has seen to the
        // paper; the command is done only when it resumes.
        const std::array<QString, 4> campi = m_campi;
        // This nested exchange overwrites m_campi. The copy puts back the reply to the original
        // command, which callers such as InviaChiusuraScontrino read afterwards, while the result
        // returned is that of 1099.
        const int32_t ripresa = InviaComando(QStringLiteral("1099"), 0, {});
        m_campi = campi;
        return ripresa;
    }
    return e.risultato;
}

void OLIVETTIELAGES10::box(const QString& testo) const {
    MsgBoxSistema(testo, mb::OKOnly | (m_messaggiModali ? kModaleDiSistema : 0));
}

int32_t OLIVETTIELAGES10::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    return rdc::NonSupportato;
}

// Opens a return with type 2, where a receipt uses type 1, and only in RT mode. The running total
// and the pending m_codiceFiscale start afresh, as for a receipt.
int32_t OLIVETTIELAGES10::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    if (!gModoRT) return rdc::NonSupportato;
    m_codiceFiscale.clear();
    m_totale = Currency();
    return comando(QStringLiteral("1020"), {QStringLiteral("2"), QString(), QString()});
}

// Sends the same two fields as InviaTotale does for type C with a zero amount, but leaves
// m_codiceFiscale pending.
int32_t OLIVETTIELAGES10::InviaConferma() {
    return comando(QStringLiteral("1030"), {QStringLiteral("1"), QStringLiteral("1")});
}

// 1081 follows only if 1080 has succeeded. A drawer that fails to open does not hold up the
// closure.
int32_t OLIVETTIELAGES10::InviaChiusuraFiscale() {
    log(QStringLiteral("Chiusura fiscale >>  1"));
    if (m_cassettoInChiusura) InviaAperturaCassetto();
    if (const int32_t r = comando(QStringLiteral("1080"), {QStringLiteral("10")}); r != rdc::Fatto) return r;
    return comando(QStringLiteral("1081"));
}

int32_t OLIVETTIELAGES10::InviaGiornaleIVA() {
    return comando(QStringLiteral("1080"), {QStringLiteral("1")});
}

int32_t OLIVETTIELAGES10::InviaRapportoTotali() {
    return comando(QStringLiteral("1080"), {QStringLiteral("4")});
}

int32_t OLIVETTIELAGES10::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (!m_codiceFiscale.isEmpty()) {
        stampaCodiceFiscale();
        // Emptied so that a second payment on the same receipt does not print it again.
        m_codiceFiscale.clear();
    }
    QString numero;
    if (TotType == QLatin1String("C"))
        numero = QStringLiteral("1");
    else if (TotType == QLatin1String("A"))
        numero = QStringLiteral("2");
    else if (TotType == QLatin1String("R") || TotType == QLatin1String("B"))
        numero = QStringLiteral("4");
    else if (TotType == QLatin1String("N"))
        numero = QStringLiteral("3");
    else
        numero = m_totaleEsteso || TotNum < 5 ? QString::number(TotNum) : QStringLiteral("1");
    // A zero amount is left out altogether rather than sent as 0. For types without a letter,
    // TotNum itself is the payment number: 7 goes out as 7 with EXTENDED_TOTAL on, otherwise as 1.
    if (Importo == Currency()) return comando(QStringLiteral("1030"), {numero, QStringLiteral("1")});
    return comando(QStringLiteral("1030"), {numero, QStringLiteral("1"), QString(), importo(Importo)});
}

// Applies one adjustment at most, and a percentage in range wins over a value. A positive figure
// is a discount, a negative one a surcharge: on a base of 50.00, Sconto 10 takes 5.00 off
// m_totale, and Sconto -10 adds 5.00. The base comes by value, so the change to m_totale cannot
// disturb it even when the base is m_totale.
int32_t OLIVETTIELAGES10::variazione(Currency base, Currency ScontoValore, float Sconto, bool subtotale) {
    const bool nettuna = m_modello == kNettuna;
    QString tipo, testo, valore;
    // The NETTUNA500 takes the figure in the format of an amount and no text; other models get the
    // plain number and a description.
    auto forme = [&](Currency positivo, const QString& n) {
        valore = nettuna ? importo(positivo) : n;
        if (nettuna) testo.clear();
    };
    if (Sconto > 0 && Sconto <= 100) {
        const QString n = olivetti::numero(Sconto);
        m_totale -= ArrotondaDecimali(base * (static_cast<double>(Sconto) / 100.0), 2);
        tipo = QStringLiteral("1");
        testo = QStringLiteral("SCONTO ") + n + u'%';
        forme(Currency::fromDouble(static_cast<double>(Sconto)), n);
    } else if (Sconto > -100 && Sconto < 0) {
        const QString n = olivetti::numero(-Sconto);
        m_totale += Currency::fromDecimalText(importo(base * (static_cast<double>(-Sconto) / 100.0)));
        tipo = QStringLiteral("3");
        testo = QStringLiteral("MAGG. ") + n + u'%';
        forme(Currency::fromDouble(static_cast<double>(-Sconto)), n);
    } else if (ScontoValore > Currency()) {
        // Passing through the text of importo and back keeps m_totale in step with the amount as
        // it is written for the printer.
        const Currency v = Currency::fromDecimalText(importo(ScontoValore));
        const QString n = olivetti::numero(ScontoValore);
        m_totale -= v;
        tipo = QStringLiteral("2");
        testo = subtotale ? QStringLiteral("SCONTO ") + n : QStringLiteral("SCONTO ASS.");
        forme(ScontoValore, n);
    } else if (ScontoValore < Currency()) {
        const Currency v = Currency::fromDecimalText(importo(-ScontoValore));
        const QString n = olivetti::numero(-ScontoValore);
        m_totale += v;
        // Kept as the printer's manual for this model was read: type 1 on a row.
        tipo = subtotale ? QStringLiteral("4") : QStringLiteral("1");
        testo = subtotale ? QStringLiteral("MAGG. ") + n : QStringLiteral("MAGG. ASS.");
        forme(-ScontoValore, n);
    } else {
        return rdc::Fatto;
    }
    return comando(QStringLiteral("1025"),
                   {tipo, nettuna ? QStringLiteral("1") : QStringLiteral("0"), testo, valore});
}

// The subtotal must be accepted before its adjustment is sent, and the percentage works on
// everything summed since the opening.
int32_t OLIVETTIELAGES10::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (const int32_t r = comando(QStringLiteral("1028")); r != rdc::Fatto) return r;
    return variazione(m_totale, ScontoValore, Sconto, true);
}

int32_t OLIVETTIELAGES10::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                    Currency& ScontoValore, float& Sconto) {
    const Currency a = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    m_totale += a;
    QStringList campi(13);
    campi[0] = QStringLiteral("1");
    campi[2] = QString::number(Reparto);
    campi[4] = QStringLiteral("1");
    // QString::left returns the whole string for a negative length, so the limit is raised to 0 to
    // give an empty description instead.
    campi[5] = Descrizione.left(std::max<int>(0, gMAXTEXTLEN));
    campi[6] = importo(Prezzo);
    if (Qta > 0)
        campi[7] = olivetti::numero(Qta);
    else if (Qta < 0)
        campi[7] = olivetti::numero(-Qta);
    else
        campi[12] = QStringLiteral("1");
    const int32_t r = InviaComando(Qta < 0 ? QStringLiteral("1023") : QStringLiteral("1021"), 13, campi);
    if (r != rdc::Fatto) return r;
    return variazione(a, ScontoValore, Sconto, false);
}

int32_t OLIVETTIELAGES10::InviaAperturaScontrino(int32_t&) {
    m_codiceFiscale.clear();
    m_totale = Currency();
    return comando(QStringLiteral("1020"), {QStringLiteral("1"), QString(), QString()});
}

// Only the NETTUNA500 has work to do here: it asks with 1302, then shows the fourth field of the
// reply on the display. The text must be built before another exchange replaces m_campi.
int32_t OLIVETTIELAGES10::InviaChiusuraScontrino(int32_t&) {
    if (m_modello != kNettuna) return rdc::Fatto;
    if (const int32_t r = comando(QStringLiteral("1302"), {QStringLiteral("10"), QStringLiteral("1")});
        r != rdc::Fatto)
        return r;
    QString m1 = QStringLiteral("Totale ") + m_campi[3];
    QString m2(12, u' ');
    int16_t d = 3;
    return Display(m1, m2, d);
}

// Reports success whatever the printer answers, so a drawer fault does not stop the operation that
// called it.
int32_t OLIVETTIELAGES10::InviaAperturaCassetto() {
    comando(QStringLiteral("1029"), {QStringLiteral("1")});
    return rdc::Fatto;
}

int32_t OLIVETTIELAGES10::InviaTesto(QString& Testo) {
    // With no room for text the line is skipped and counts as done.
    if (gMAXTEXTLEN <= 0) return rdc::Fatto;
    return comando(QStringLiteral("112"),
                   {Testo.left(gMAXTEXTLEN), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")});
}

int32_t OLIVETTIELAGES10::VerificaRegistratoreConnesso() {
    // With fNoTest set, the register counts as connected without any exchange.
    if (fNoTest) return rdc::Fatto;
    return comando(QStringLiteral("1033"));
}

} // namespace bn
