/*
 * Carries commands to the printer over a serial port and reads back the replies. An exchange runs
 * in fixed order: ENQ, the printer's ACK, the frame, a second ACK, the reply, and a closing ACK
 * from this side. Retries for silence, refusals, busy answers and reported errors all happen
 * inside that exchange, which leaves the decoded status in the members inherited from
 * MicrelecDriver. The document methods only assemble a command or pass their arguments to the
 * shared void and refund code.
 */
#include "register/drivers/micrelec/clsMicrelec_Edipos_2_0.h"

#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/TestoDriver.h"

namespace bn {

using namespace micrelec;

namespace {
// Seconds the printer has to answer the ENQ, the frame and the reply.
constexpr float kAttesaRisposta = 10.0f;
constexpr int kPollMs = 20;

// A slash inside a value would read as a field separator and shift the fields after it, so caller
// text passes through here before it joins a command.
QString campoSicuro(const QString& t) {
    return driver::senzaDelimitatori(t, u"/");
}
} // namespace

clsMicrelec_Edipos_2_0::clsMicrelec_Edipos_2_0() : MicrelecDriver(26) {
    leggiImpostazioni();
}

clsMicrelec_Edipos_2_0::~clsMicrelec_Edipos_2_0() = default;

int32_t clsMicrelec_Edipos_2_0::SendComando(const QString& comando, bool attendiRisposta) {
    try {
        return scambio(comando, attendiRisposta);
    } catch (const std::exception& e) {
        // A port that fails under the driver (closed, unplugged) is a failed command.
        log(QStringLiteral("Errore porta: ") + QString::fromLocal8Bit(e.what()));
        return rdc::Fallito;
    }
}

int32_t clsMicrelec_Edipos_2_0::scambio(const QString& comando, bool attendiRisposta) {
    log(QStringLiteral("Inizio invio comando"));
    log(QStringLiteral("Pacchetto di comando:") + comando);
    // Clears the status of the previous command, so that an exchange ending without a reply does
    // not leave old flags behind.
    azzeraStato();
    // Built once: every retry sends the same bytes.
    const QByteArray f = frame(comando);
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    QByteArray rx;
    log(QStringLiteral("Pulizia ser. ECR"));
    porta->Output(QByteArray(1, CAN));
    log(QStringLiteral("Pulizia seriale pgm"));
    // Leftover bytes have to go before the first ENQ, or one of them would be taken for its
    // answer.
    while (porta->InBufferCount() > 0)
        porta->Input();

    // Only a timeout or a silent paper stop assigns this again. A NAK or an error reply leaves it
    // as it stands, so attempts that all end that way return TimeOut.
    int32_t esito = rdc::TimeOut;
    // Declared outside the attempts, so busy answers add up over the whole command.
    int occupato = 0;
    // The first try is number 0: a maxRetry of 3 allows four attempts. A break out of the inner
    // loop uses one up, while continue repeats it.
    for (int tentativo = 0; tentativo <= m_imp.maxRetry; ++tentativo) {
        for (;;) { // a busy answer starts the attempt again without counting it
            rx.clear();
            log(QStringLiteral("Invio ENQ"));
            porta->Output(QByteArray(1, ENQ));
            m_timeoutPronto = 10;
            float inizio = driver::inizioAttesa();
            for (;;) {
                if (porta->AttendiDati(driver::quantoAttesa(kPollMs))) {
                    rx += porta->Input();
                    break;
                }
                if (TimeoutScaduto(inizio, kAttesaRisposta)) break;
            }
            if (rx.isEmpty()) {
                log(QStringLiteral("Timeout"));
                esito = rdc::TimeOut;
                break;
            }
            if (rx.at(0) == NAK) {
                log(QStringLiteral("Ricevuto NAK"));
                break;
            }
            if (rx.at(0) != ACK) break;
            log(QStringLiteral("Ricevuto ACK"));
            // Drops the ACK to the ENQ, so that the buffer now holds only the answer to the frame.
            rx.clear();

            log(QStringLiteral("Invio pacchetto"));
            dump(f);
            porta->Output(f);
            // This start time also serves the reply loop further down: the second ACK and the full
            // reply share one limit of ten seconds.
            inizio = driver::inizioAttesa();
            for (;;) {
                if (driver::attendiPortaSenzaEventi(*porta, driver::quantoAttesa(kPollMs))) {
                    const QByteArray in = porta->Input();
                    log(QStringLiteral("Attesa ack - Ricevuto ") + fromCp1252(in));
                    rx += in;
                    break;
                }
                if (TimeoutScaduto(inizio, kAttesaRisposta)) break;
            }
            // The whole reply can arrive in one read together with its ACK. Removing the first
            // byte puts STX at index 0, where decodifica expects it.
            if (rx.contains(ETX)) {
                rx.remove(0, 1);
            } else {
                log(QStringLiteral("no ETX, cerco ACK"));
                if (rx.isEmpty()) {
                    log(QStringLiteral("Timeout"));
                    esito = rdc::TimeOut;
                    break;
                }
                if (rx.at(0) == NAK) {
                    rx.clear();
                    log(QStringLiteral("Ricevuto NAK"));
                    break;
                }
                // Any other first byte ends the command at once, without using the remaining
                // attempts.
                if (rx.at(0) != ACK) {
                    log(QStringLiteral("ricevuto carattere non previsto"));
                    dump(rx);
                    return rdc::Fallito;
                }
                log(QStringLiteral("ACK 2: ") + fromCp1252(rx));
                rx.remove(0, 1);
                // Without a wanted reply the exchange goes on with what is there, possibly
                // nothing; an empty buffer decodes to error 0 and both states 0.
                if (attendiRisposta) {
                    log(QStringLiteral("In WaitReply"));
                    while (!rx.contains(ETX) && rx.size() <= kLunghezzaMassima) {
                        if (TimeoutScaduto(inizio, kAttesaRisposta)) break;
                        if (porta->AttendiDati(driver::quantoAttesa(kPollMs))) {
                            const QByteArray in = porta->Input();
                            log(QStringLiteral("Ricevuto: ") + fromCp1252(in));
                            rx += in;
                        }
                    }
                    // Reached by the time limit or by more than kLunghezzaMassima bytes without
                    // ETX; both count as a timeout and lead to the next attempt.
                    if (!rx.contains(ETX)) {
                        log(QStringLiteral("Timeout"));
                        esito = rdc::TimeOut;
                        break;
                    }
                }
            }
            // decodifica counts the tail back from the end, so bytes after ETX would shift the cut
            // and spoil the last field.
            if (const qsizetype fine = rx.indexOf(ETX); fine >= 0) rx.truncate(fine + 1);

            log(QStringLiteral("Invia ACK"));
            porta->Output(QByteArray(1, ACK));
            log(QStringLiteral("Status: ") + fromCp1252(rx));
            dump(rx);
            const Risposta r = decodifica(rx, true);
            if (r.erroreOccupato()) {
                // Bounded: a printer that stays busy ends the command as not ready.
                if (++occupato > kRitentiOccupato) return rdc::NonPronto;
                // Empties the port before the new ENQ, for the same reason as at the start of the
                // exchange.
                while (porta->InBufferCount() > 0)
                    porta->Input();
                AttesaRegCassa(100);
                log(QStringLiteral("Retry su BUSY"));
                continue;
            }
            if (rx.size() > 13) log(QStringLiteral("LEN: ") + QString::number(rx.size()));
            applica(r);
            // A busy flag beside a reply that is not a busy error does not repeat the command; it
            // only delays the return and is then cleared.
            if (m_occupato) {
                AttesaRegCassa(100);
                m_occupato = false;
            }
            if (m_carta) {
                // With no message shown, the paper problem is retried like an error, and a later
                // timeout replaces the 30.
                if (f_silent) {
                    esito = kFineCarta;
                    break;
                }
                // The operator is told; the command was not carried out, so
                // the sale stops here instead of going on as printed.
                MsgBoxSistema(QStringLiteral("Verificare carta"), mb::OKOnly);
                return kFineCarta;
            }
            // m_errore stays set after the last attempt, so the caller can tell a reported error
            // from plain silence although the return value may be the same.
            if (m_errore) {
                log(QStringLiteral("In ERROR"));
                AttesaRegCassa(m_imp.delayOnBusy);
                break;
            }
            return rdc::Fatto;
        }
    }
    return esito;
}

// The amount is not used; the lottery code goes on by pointer, as the shared code takes it as
// optional.
int32_t clsMicrelec_Edipos_2_0::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                 Currency&, QString& LocMatricola, QString& CodiceLotteria) {
    return annullo(DataSco, NumSco, NumChiusura, LocMatricola, &CodiceLotteria);
}

int32_t clsMicrelec_Edipos_2_0::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco,
                                                         int16_t& NumChiusura, QString& LocMatricola,
                                                         QString& CodiceLotteria) {
    return apreReso(DataSco, NumSco, NumChiusura, LocMatricola, &CodiceLotteria);
}

// The lottery field keeps its place even when empty: code "ABC" and value "X" give
// "+/1/ddMMyyyy///ABC/X/", no code gives "+/1/ddMMyyyy////X/". Outside RT mode nothing is sent.
QVariant clsMicrelec_Edipos_2_0::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore,
                                                          QString& CodiceLotteria) {
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    return QVariant(SendComando(QStringLiteral("+/1/") + data(DataSco) + QStringLiteral("///") +
                                    campoSicuro(CodiceLotteria) + QLatin1Char('/') + campoSicuro(Valore) +
                                    QLatin1Char('/'),
                                true));
}

QVariant clsMicrelec_Edipos_2_0::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                                  QString& CodiceLotteria) {
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    QString comando = QStringLiteral("-/") + data(DataSco) + QStringLiteral("////");
    const QString lotteria = campoSicuro(CodiceLotteria);
    // Unlike in the void, a blank code is left out together with its slash: "-/ddMMyyyy////X/"
    // against "-/ddMMyyyy////ABC/X/". The value therefore moves one field to the left.
    if (!lotteria.trimmed().isEmpty()) comando += lotteria + QLatin1Char('/');
    comando += campoSicuro(Valore) + QLatin1Char('/');
    return QVariant(SendComando(comando, true));
}

} // namespace bn
