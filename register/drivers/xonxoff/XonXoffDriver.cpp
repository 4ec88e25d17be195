/*
 * Drives three kinds of register, Rt, Sarema and Kube, over a serial line with XON/XOFF flow
 * control. Each operation builds one or more text commands and passes them to OutSarema, which
 * sends them byte by byte and lets attendiXon hold the line while the register reports itself
 * busy. The constructor loads the settings that decide waits, pauses and command variants. A
 * customer's tax code is only held when given and goes out with the payment, so it must arrive
 * after the receipt is opened and before InviaTotale. The RT mode, the text width and the payment
 * totals are globals, not members.
 */
#include "register/drivers/xonxoff/XonXoffDriver.h"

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
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/xonxoff/XonXoffProtocol.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace bn {

using namespace xonxoff;

namespace {
constexpr int kPollMs = 10;
// The pause after the reports is counted in 16 bits of hundredths.
constexpr int kMassimaPausaCentesimi = 32767;

// Whole seconds since midnight, so the value falls back to 0 at midnight; attendiXon makes up for
// that.
int secondoCorrente() {
    return static_cast<int>(std::floor(Clock::secondsSinceMidnight()));
}

// Only adds the delimiters and does not look for Q inside the text, so callers prepare free text
// first with traVirgolette, testoSicuro or pulisciDescrizione.
QString q(const QString& testo) {
    return QLatin1Char(Q) + testo + QLatin1Char(Q);
}
} // namespace

XonXoffDriver::XonXoffDriver(Classe classe)
    : DriverComune(classe == Classe::Rt       ? 33
                   : classe == Classe::Sarema ? 3
                                              : 19,
                   FormaQuery::Semplice, OrdineTotali::ContantiPrima),
      m_classe(classe) {
    const SezioneIni s{sezione()};
    // Only the number 1 turns a flag on; 2 or -1 counts as off.
    const auto flag = [&s](const char* key, const char* def) {
        int16_t n = 0;
        s.numero(key, def, n);
        return n == 1;
    };
    if (classe == Classe::Kube) {
        leggiDebug();
        m_imp.nascondiQta1 = s.testo("DISABLE_SINGLE_QTA", "0") == QLatin1String("1");
        m_imp.scartaTimeout = s.testo("DISCARD_TO", "0") == QLatin1String("1");
        s.numero("TIMOUT", "10", m_imp.attesaXon);
        // A limit of 0 still waits until the clock shows a new second, because attendiXon gives up
        // only when more than the limit has passed.
        m_imp.attesaXon = std::max<int16_t>(0, m_imp.attesaXon);
        m_imp.pausaRiga = 0;
        m_imp.pausaChiusure = 0;
    } else {
        s.numero("SAREMA_DELAY", "10", m_imp.attesaXon);
        // Anything below 10 becomes a wait of 1 second: 9 gives 1, while 10 stays 10.
        if (m_imp.attesaXon < 10) m_imp.attesaXon = 1;
        s.numero("INTERPKT_DELAY", "10", m_imp.pausaRiga);
        m_imp.pausaRiga = std::max<int16_t>(0, m_imp.pausaRiga);
        leggiDebug();
        s.numero("DELAY_CHIUSURE", "10", m_imp.pausaChiusure);
    }
    if (classe == Classe::Rt) {
        int16_t larghezza = 20;
        s.numero("MAXTEXTLEN", "20", larghezza);
        // The width goes into a global, which InviaRiga reads for Kube as well as for Rt.
        gMAXTEXTLEN = larghezza;
        m_imp.nascondiQta1 = flag("HIDEQTY1", "0");
        MappaTotalizzatori(33, QStringLiteral("CONTANTE:1|ASSEGNI:2|CARTE:3|BANCOMAT:3|NONPAGATO:0"));
        s.numero("NOTPAIDALLOWVALUE", "0", m_imp.nonPagatoValore);
        m_imp.totaliOltre9 = flag("TENDERNOLIMIT", "0");
        m_imp.usa39F = flag("USE_39F", "1");
        s.numero("CLEAN_CHARS_LEVEL", "0", m_imp.livelloPulizia);
        m_imp.multiTicket = flag("MULTI_TICKET", "1");
        m_imp.usa12M = flag("USE_12M", "0");
        m_imp.barcodeSarema = s.testo("BARCODE_TYPE", "CUSTOM") == QLatin1String("SAREMA");
        m_imp.matricola = s.testo("MATRICOLART", "-----------");
    } else if (gModoRT) {
        // The warning does not stop construction: a Sarema or Kube driver is still created while
        // RT mode is on.
        AvvisoRTNonSupportato();
    }
}

XonXoffDriver::~XonXoffDriver() = default;

XON_XOFF_RT::XON_XOFF_RT() : XonXoffDriver(Classe::Rt) {}
SAREMA::SAREMA() : XonXoffDriver(Classe::Sarema) {}
clsKube::clsKube() : XonXoffDriver(Classe::Kube) {}

void RegistraDriverXonXoff() {
    RegistraDriver(3, [] { return std::unique_ptr<Base>(std::make_unique<SAREMA>()); });
    RegistraDriver(19, [] { return std::unique_ptr<Base>(std::make_unique<clsKube>()); });
    RegistraDriver(33, [] { return std::unique_ptr<Base>(std::make_unique<XON_XOFF_RT>()); });
}

// --- the line ---

void XonXoffDriver::leggiFlusso() {
    // There is no null check here because OutSarema throws without a port before it gets to
    // attendiXon and this read.
    SerialControl* porta = CommObj();
    while (porta->InBufferCount() > 0) {
        const QByteArray in = porta->Input();
        if (m_classe != Classe::Kube) dump(in, false);
        // The previous state goes in with the new bytes, since a chunk may hold no flow-control
        // byte at all. Reading until the buffer is empty leaves m_occupata at the latest state
        // known.
        m_occupata = occupataDopo(in, m_occupata, m_classe == Classe::Kube);
        // Kube logs what it received only for each byte that is no flow control.
        if (m_classe == Classe::Kube)
            for (const char c : in)
                if (c != DC1 && c != VT && c != DC3 && c != CR) dump(in, false);
    }
}

// Returns 0 as soon as the register is not busy, so a free line costs one read and no wait.
// Otherwise it polls until the limit in seconds has passed.
int32_t XonXoffDriver::attendiXon(int secondi) {
    SerialControl* porta = CommObj();
    const int inizio = secondoCorrente();
    // One pass of the window's events after every byte, as the line is slow anyway.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    for (;;) {
        leggiFlusso();
        if (!m_occupata) return 0;
        // Under a fast rhythm each pass moves the Clock forward by its step, so the time limit is
        // still reached.
        if (const auto& r = driver::ritmoRapido()) Clock::advance(r->passoMs);
        int adesso = secondoCorrente();
        if (adesso < inizio) adesso += 86400; // past midnight
        // With a start at 86395 and a limit of 10, a reading of 3 becomes 86403 and the wait goes
        // on; a reading of 6 becomes 86406, beyond 86405, and ends it.
        if (inizio + secondi < adesso) {
            // Dropping the busy state lets the next byte go out without another full wait, unless
            // the register reports busy again. Only Kube tells the caller about the timeout; for
            // the other two, sending simply carries on.
            m_occupata = false;
            return m_classe == Classe::Kube ? rdc::TimeOut : 0;
        }
        porta->AttendiDati(driver::quantoAttesa(kPollMs));
    }
}

// Sends one command with CR and LF added and returns 0 or TimeOut. TimeOut can come only from Kube
// with DISCARD_TO off, so the callers' checks for a nonzero result matter for that class alone.
// Without a port it throws.
int32_t XonXoffDriver::OutSarema(const QString& T) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    const QByteArray riga = toCp1252(T) + CR + LF;
    if (m_classe != Classe::Kube) log(QStringLiteral("Out->"));
    dump(riga, false);
    for (const char c : riga) {
        // One byte at a time, so a busy signal can stop the line at any point: "K" goes out as
        // three bytes with a wait after each. When TimeOut is returned, the rest of the line is
        // not sent.
        porta->Output(QByteArray(1, c));
        if (attendiXon(m_imp.attesaXon) == rdc::TimeOut && !m_imp.scartaTimeout) return rdc::TimeOut;
    }
    if (m_imp.pausaRiga > 0) AttesaRegCassa(m_imp.pausaRiga);
    return 0;
}

int32_t XonXoffDriver::pausaReport() {
    // The setting is in seconds and the pause in hundredths: 10 gives 1000, while 328 would give
    // 32800 and is cut to 32767. A zero or negative setting means no pause.
    const int centesimi = std::min(m_imp.pausaChiusure * 100, kMassimaPausaCentesimi);
    if (m_classe != Classe::Kube && centesimi > 0) AttesaRegCassa(centesimi);
    return 0;
}

// --- the operations ---

int32_t XonXoffDriver::Display(QString& M1, QString& M2, int16_t&) {
    // Classes without this display command report success and send nothing. The results of the two
    // writes can be ignored because for Rt OutSarema either returns 0 or throws.
    if (m_classe != Classe::Rt) return 0;
    if (!M1.isEmpty()) OutSarema(q(traVirgolette(M1)) + QStringLiteral("1%"));
    if (!M2.isEmpty()) OutSarema(q(traVirgolette(M2)) + QStringLiteral("2%"));
    return 0;
}

int32_t XonXoffDriver::InviaCourtesy(QStringList& Righe) {
    if (m_classe != Classe::Rt) return 0;
    for (const QString& r : Righe) {
        // The cut to 20 comes after testoSicuro, so characters it drops do not use up the width.
        const QString t = driver::testoSicuro(r, m_imp.livelloPulizia, u"\"").left(20);
        if (const int32_t esito = OutSarema(q(t) + QStringLiteral("@40F")); esito != 0) return esito;
    }
    return 0;
}

int32_t XonXoffDriver::InviaIntestazione(QStringList&) {
    return m_classe == Classe::Kube ? rdc::NonSupportato : 0;
}

int32_t XonXoffDriver::InviaAperturaScontrino(int32_t&) {
    // Forgets a code left from a receipt that never reached its payment, which would otherwise be
    // printed on this one.
    m_codiceFiscale.clear();
    return OutSarema(QStringLiteral("K"));
}

int32_t XonXoffDriver::InviaChiusuraScontrino(int32_t&) {
    // Nothing is sent here. The number is recorded as zeros and the serial as the MATRICOLART
    // setting, since neither is asked of the printer.
    if (m_classe == Classe::Rt) ImpostaUltimoScontrino(QStringLiteral("00000000"), m_imp.matricola);
    return 0;
}

int32_t XonXoffDriver::InviaAperturaScontrinoNF(int32_t&) {
    if (m_classe == Classe::Kube) m_codiceFiscale.clear();
    return OutSarema(QStringLiteral("j"));
}

int32_t XonXoffDriver::InviaChiusuraScontrinoNF(int32_t&) {
    return OutSarema(QStringLiteral("J"));
}

int32_t XonXoffDriver::InviaAperturaCassetto() {
    return OutSarema(QStringLiteral("a"));
}

// Sends the same "K" as the opening of a receipt but leaves the held tax code alone.
int32_t XonXoffDriver::ClearDisplay() {
    return OutSarema(QStringLiteral("K"));
}

int32_t XonXoffDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    // Nothing goes out yet: InviaTotale sends the code, and a second call before then replaces the
    // first code.
    m_codiceFiscale = CodiceFiscale;
    return 0;
}

int32_t XonXoffDriver::InviaTesto(QString& Testo) {
    return OutSarema(q(pulisciDescrizione(Testo, 20)) + QStringLiteral("@"));
}

int32_t XonXoffDriver::InviaChiusuraFiscale() {
    const int32_t esito = OutSarema(QStringLiteral("z1Fc"));
    if (esito != 0) return esito;
    return pausaReport();
}

int32_t XonXoffDriver::InviaGiornaleIVA() {
    // Kube gets the "x" form whatever REPORT_IVA_Z says. The setting is looked up for each report
    // instead of being kept in m_imp.
    const bool conAzzeramento = m_classe != Classe::Kube && ini("REPORT_IVA_Z", "0") == QLatin1String("1");
    const int32_t esito = OutSarema(conAzzeramento ? QStringLiteral("z2Fc") : QStringLiteral("x2Fc"));
    if (esito != 0) return esito;
    return pausaReport();
}

int32_t XonXoffDriver::InviaRapportoTotali() {
    const int32_t esito = OutSarema(QStringLiteral("x3Fc"));
    if (esito != 0) return esito;
    return pausaReport();
}

// Builds the whole sale as one line, so price and discounts travel together. Quantity 2 in
// department 1 with a positive value discount gives the quoted description, the quantity, "*", the
// price, "H1R", the discount and "H3M".
int32_t XonXoffDriver::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                 Currency& ScontoValore, float& Sconto) {
    const QString prezzo = importo(Prezzo);
    const QString descrizione =
        pulisciDescrizione(Descrizione, m_classe == Classe::Sarema ? 10 : static_cast<int>(gMAXTEXTLEN));
    QString riga;
    if (Qta < 0) {
        // Refused before anything is sent, so the open receipt is unchanged.
        if (m_classe == Classe::Rt && gModoRT) return kRifiutato;
        riga = QStringLiteral("9M");
    }
    // Kube leaves out an empty description; the other classes send the empty delimiters.
    if (m_classe != Classe::Kube || !descrizione.isEmpty()) riga += q(descrizione);
    if (!(Qta == 1.0f && m_imp.nascondiQta1)) riga += quantita(Qta) + QLatin1Char('*');
    riga += prezzo + QLatin1Char('H') + QString::number(Reparto) + QLatin1Char('R');
    // The sign of a discount picks its key: "3M" or "1M" when positive, "7M" or "5M" when
    // negative. A value and a percentage can both be present, the value first.
    if (!ScontoValore.isZero())
        riga += importo(ScontoValore) +
                (ScontoValore > Currency() ? QStringLiteral("H3M") : QStringLiteral("H7M"));
    if (Sconto != 0)
        riga += percentuale(Sconto) + (Sconto > 0 ? QStringLiteral("*1M") : QStringLiteral("*5M"));
    return OutSarema(riga);
}

int32_t XonXoffDriver::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // With both discounts at zero the line is a bare "=". A positive percentage alone adds its
    // figure and "*2M", a negative one its figure and "*6M".
    QString riga = QStringLiteral("=");
    if (!ScontoValore.isZero())
        riga += importo(ScontoValore) +
                (ScontoValore > Currency() ? QStringLiteral("H4M") : QStringLiteral("H8M"));
    if (Sconto != 0)
        riga += percentuale(Sconto) + (Sconto > 0 ? QStringLiteral("*2M") : QStringLiteral("*6M"));
    return OutSarema(riga);
}

int32_t XonXoffDriver::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    // The customer's tax code first.
    const QString codice = traVirgolette(m_codiceFiscale);
    if (m_classe == Classe::Rt && m_imp.usa39F) {
        // Sent before every payment, also when empty; kept for the next one.
        OutSarema(q(codice) + QStringLiteral("@39F"));
    } else if (!m_codiceFiscale.isEmpty()) {
        for (const QString& r : bloccoCodiceFiscale(codice))
            if (const int32_t esito = OutSarema(q(r) + QStringLiteral("@")); esito != 0) return esito;
        // Reached only when all the lines went out. If Kube times out in the middle, the code
        // stays held and a repeated payment sends the block again from its start.
        m_codiceFiscale.clear();
    }

    QString pagamento;
    QString biglietti;
    if (m_classe == Classe::Rt) {
        // Gives the configured total's key, or the fallback when the number is unusable: 3 gives
        // "3T", 0 gives the fallback, and 12 gives "12T" only with TENDERNOLIMIT on.
        const auto perTotalizzatore = [this](int elemento, const char* ripiego) {
            const int n = gTotalizzatori[static_cast<size_t>(elemento)];
            if ((n >= 1 && n <= 9) || (n >= 10 && m_imp.totaliOltre9))
                return QString::number(n) + QLatin1Char('T');
            return QString::fromLatin1(ripiego);
        };
        if (TotType == QLatin1String("C"))
            pagamento = perTotalizzatore(totalizzatore::Contante, "1T");
        else if (TotType == QLatin1String("A"))
            pagamento = perTotalizzatore(totalizzatore::Assegni, "2T");
        else if (TotType == QLatin1String("R"))
            pagamento = perTotalizzatore(totalizzatore::Carte, "3T");
        else if (TotType == QLatin1String("B"))
            pagamento = perTotalizzatore(totalizzatore::Bancomat, "3T");
        else if (TotType == QLatin1String("N")) {
            // Importo is a reference, so the caller's amount becomes zero too. The zero makes the
            // last step send the key without an amount.
            if (m_imp.nonPagatoValore == 0) Importo = Currency();
            pagamento = perTotalizzatore(totalizzatore::NonPagato, m_imp.usa12M ? "12M" : "7T");
        } else if (TotType == QLatin1String("CM"))
            pagamento = QStringLiteral("7T");
        else if (TotType == QLatin1String("CF"))
            pagamento = QStringLiteral("51T");
        else if (TotType == QLatin1String("CS"))
            pagamento = QStringLiteral("50T");
        else if (TotType == QLatin1String("SR"))
            pagamento = QStringLiteral("52T");
        else if (TotType == QLatin1String("TR")) {
            pagamento = QStringLiteral("5T");
            if (TotNum > 1) {
                if (!m_imp.multiTicket) return kRifiutato;
                // From here Importo is the value of one ticket, in the caller's variable as well.
                // A total of 30 with 6 tickets becomes 5, and the line is " 6*", the amount for 5,
                // "H" and "5T".
                Importo = Currency::fromDouble(Importo.toDouble() / TotNum);
                biglietti = QLatin1Char(' ') + QString::number(TotNum);
            }
        } else
            pagamento = TotNum >= 1 && TotNum <= 9 ? QString::number(TotNum) + QLatin1Char('T')
                                                   : QStringLiteral("10T");
    } else {
        // Sarema and Kube use fixed keys and ignore the configured totals. Debit cards take "5T"
        // here, and a payment on credit always goes without an amount.
        if (TotType == QLatin1String("C"))
            pagamento = QStringLiteral("1T");
        else if (TotType == QLatin1String("A"))
            pagamento = QStringLiteral("2T");
        else if (TotType == QLatin1String("R"))
            pagamento = QStringLiteral("3T");
        else if (TotType == QLatin1String("B"))
            pagamento = QStringLiteral("5T");
        else if (TotType == QLatin1String("N")) {
            Importo = Currency();
            pagamento = QStringLiteral("12M");
        } else
            pagamento = TotNum >= 1 && TotNum <= 9 ? QString::number(TotNum) + QLatin1Char('T')
                                                   : QStringLiteral("10T");
    }
    // A zero or negative amount is left out and the key goes alone.
    if (Importo <= Currency()) return OutSarema(pagamento);
    return OutSarema((biglietti.isEmpty() ? QString() : biglietti + QLatin1Char('*')) + importo(Importo) +
                     QLatin1Char('H') + pagamento);
}

// --- XON_XOFF_RT's own operations ---

int32_t XON_XOFF_RT::InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) {
    const int32_t esito = XonXoffDriver::InviaAperturaScontrino(NumeroScontrino);
    // The lottery code follows the opening "K" and is skipped when the opening failed or the code
    // is empty.
    if (esito != 0 || CodiceLotteria.isEmpty()) return esito;
    return OutSarema(q(traVirgolette(CodiceLotteria)) + QStringLiteral("@37F"));
}

// Both forms of refund opening end here, the shorter one with an empty lottery code. Outside RT
// mode it returns before the question, so the operator is not asked about a refund that will not
// be sent.
int32_t XON_XOFF_RT::reso(const QDateTime& data, int16_t numSco, int16_t numChiusura,
                          const QString& matricola, const QString& lotteria) {
    if (!gModoRT) return rdc::NonSupportato;
    // Asked first: a declined refund leaves nothing open on the printer.
    if (MsgBoxSistema(QStringLiteral("Reso consentito?"), mb::YesNo) != mb::Yes) return kRifiutato;
    const QString rif = riferimentoDocumento(data.date(), numSco, numChiusura, traVirgolette(matricola),
                                             traVirgolette(lotteria));
    return OutSarema(q(rif) + QStringLiteral("104M"));
}

int32_t XON_XOFF_RT::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                              QString& LocMatricola) {
    return reso(DataSco, NumSco, NumChiusura, LocMatricola, QString());
}

int32_t XON_XOFF_RT::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                              QString& LocMatricola, QString& CodiceLotteria) {
    return reso(DataSco, NumSco, NumChiusura, LocMatricola, CodiceLotteria);
}

int32_t XON_XOFF_RT::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                      Currency& Importo, QString& LocMatricola) {
    // The longer form takes the code by non-const reference, which cannot bind to a temporary,
    // hence the named empty text.
    QString nessuno;
    return AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola, nessuno);
}

int32_t XON_XOFF_RT::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                      QString& LocMatricola, QString& CodiceLotteria) {
    // Unlike a refund, a cancellation asks the operator nothing, and the amount passed in is not
    // used.
    if (!gModoRT) return rdc::NonSupportato;
    const QString rif = riferimentoDocumento(DataSco.date(), NumSco, NumChiusura, traVirgolette(LocMatricola),
                                             traVirgolette(CodiceLotteria));
    return OutSarema(q(rif) + QStringLiteral("105M"));
}

// A document referred to by its date and value: "107M" cancels it, "106M" opens its refund.
QVariant XON_XOFF_RT::perDataEValore(const QDateTime& data, const QString& valore, const char* comando) {
    // The outcome is wrapped as an int32_t inside the QVariant, so callers must read it back as a
    // number. No RT mode check is made on this path.
    return QVariant::fromValue<int32_t>(
        OutSarema(q(data.toString(QStringLiteral("dd-MM-yy")) + QLatin1Char('/') + traVirgolette(valore)) +
                  QLatin1String(comando)));
}

QVariant XON_XOFF_RT::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    return perDataEValore(DataSco, Valore, "107M");
}

QVariant XON_XOFF_RT::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore, QString&) {
    return perDataEValore(DataSco, Valore, "106M");
}

int32_t XON_XOFF_RT::InviaRigaOmaggio() {
    // Outside RT mode this returns kRifiutato, where refunds and cancellations return
    // NonSupportato.
    if (!gModoRT) return kRifiutato;
    return OutSarema(QStringLiteral("17M"));
}

int32_t XON_XOFF_RT::ScontoPagare(Currency& Importo) {
    return OutSarema(importo(Importo) + QStringLiteral("H53T"));
}

int32_t XON_XOFF_RT::StornoAcconto(Currency& Importo) {
    return OutSarema(importo(Importo) + QStringLiteral("H16M"));
}

int32_t XON_XOFF_RT::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                                int32_t& EndNum) {
    if (Tipo == 5)
        return OutSarema(q(QString::number(StartNum) + QString::number(EndNum)) + QStringLiteral("3w"));
    // Each date takes six digits, so the pair is always twelve digits and needs no separator.
    if (Tipo == 6)
        return OutSarema(
            q(StartData.toString(QStringLiteral("ddMMyy")) + EndData.toString(QStringLiteral("ddMMyy"))) +
            QStringLiteral("2w"));
    return kRifiutato;
}

int32_t XON_XOFF_RT::InviaBarcodeEx(QString& BarcodeType, int16_t&, bool&, QString& Barcode) {
    // BARCODE_TYPE decides which set of codes is used. An empty result means the type has no code
    // there, and nothing is sent.
    const QString codice = codiceBarcode(BarcodeType, m_imp.barcodeSarema);
    if (codice.isEmpty()) return rdc::NonSupportato;
    return OutSarema(q(traVirgolette(Barcode)) + codice);
}

// More than a query: it reads IN_RT_MODE again and overwrites the global gModoRT, which sales with
// negative quantities, refunds, cancellations and gift lines check. Only the value 1 turns the
// mode on.
bool XON_XOFF_RT::IsRT() {
    int16_t n = 0;
    SezioneIni{sezione()}.numero("IN_RT_MODE", "0", n);
    gModoRT = n == 1;
    return gModoRT;
}

int32_t SAREMA::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    // No value is returned after this call, so nonOfferta must never come back.
    nonOfferta("AnnullaDocumento");
}

int32_t SAREMA::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    nonOfferta("InviaAperturaPraticaReso");
}

} // namespace bn
