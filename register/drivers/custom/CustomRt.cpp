/*
 * Turns the till's operations, from receipts and payments to voids, closures and reprints, into
 * numbered printer commands. InviaComando frames a command, hands it to the model's scambio and
 * translates error answers into result codes. The answer stays in m_bufferRx only until the next
 * exchange, so its fields must be read before anything else is sent, a display text included. A
 * receipt runs from an opening through rows and payments to its closing; m_nf.aperto sends rows,
 * texts and payments down the non-fiscal path, while m_praticaResoAperta and gAnnulloInCorso mark
 * a refund or void and change how payments and closing behave.
 */
#include "register/drivers/custom/CustomRt.h"

#include "register/drivers/custom/CustomProtocol.h"
#include "register/drivers/common/DriverComune.h"
#include "register/drivers/common/RigaNonFiscale.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace bn {

using namespace custom;

namespace {

// Stands for a serial number not yet known. InviaAperturaScontrino recognises it by its leading
// dashes and asks the printer; LeggiUltimoDocumento leaves the serial number out while it is still
// there.
const QString kTrattini = QStringLiteral("-----------");

QString ddmmyy(const QDateTime& d) {
    return d.toString(QStringLiteral("ddMMyy"));
}

QString numero2(int64_t n) {
    return zeri(n, 2);
}

} // namespace

CustomRt::CustomRt(int16_t modello, OrdineTotali ordine)
    : DriverComune(modello, FormaQuery::ConMatricola, ordine), m_matricola(kTrattini) {}

CustomRt::~CustomRt() = default;

// Loads the model's section, with `rete` choosing between the network and the serial set of keys.
// Values out of range are corrected in two ways: times and retries are raised to 1, while
// GENERAZIONE and RESO_ANNULLO_MODE go back to their defaults. So TIMOUT=0 becomes 1, but
// GENERAZIONE=7 becomes 2.
void CustomRt::leggiImpostazioni(bool rete) {
    const SezioneIni ini{sezione()};
    auto almenoUno = [](int16_t& campo) {
        if (campo < 1) campo = 1;
    };
    if (rete) {
        try {
            m_imp.maxReadIdleMs = numeroIni(ini.testo("MAXREADIDLEMS", "5000"));
        } catch (const RuntimeError&) {
        }
    }
    leggiDebug();
    m_imp.displayOn = ini.testo("DISPLAYON", "0") == QLatin1String("1");
    ini.numero("CLEAN_CHARS_LEVEL", "3", m_imp.cleanLevel);
    ini.numero("APRI_CASSETTO", "0", m_imp.apriCassetto);
    ini.numero("TIMOUT", "5", m_imp.timout);
    almenoUno(m_imp.timout);
    ini.numero("MAXRETRY", "3", m_imp.maxretry);
    almenoUno(m_imp.maxretry);
    if (!rete) {
        ini.numero("DELAYRS232", "1", m_imp.delayrs232);
        almenoUno(m_imp.delayrs232);
    }
    ini.numero("INTERMSGDELAY", "1", m_imp.intermsgdelay);
    almenoUno(m_imp.intermsgdelay);
    ini.numero("DELAY_TEST", "50", m_imp.delayTest);
    if (m_imp.delayTest < 0) m_imp.delayTest = 0;
    // This variable serves several keys in turn and is set to 0 before each read, so that the
    // value of one key cannot pass to the next.
    int16_t n = 0;
    ini.numero("FISCLOSE_EXTEND", "1", n);
    m_imp.fiscloseExtend = n == 1;
    try {
        const double secondi = Val(ini.testo("DELAY_FISCLOSE", "5"));
        // Seconds are kept as hundredths in 16 bits: "5" becomes 500. A value such as 400 seconds
        // would be 40000, which does not fit, so the previous setting stays.
        const double centesimi = std::round(secondi * 100.0);
        if (centesimi >= std::numeric_limits<int16_t>::min() && centesimi <= std::numeric_limits<int16_t>::max())
            m_imp.delayFisclose = static_cast<int16_t>(centesimi);
    } catch (const RuntimeError&) {
    }
    ini.numero("GENERAZIONE", "2", m_imp.generazione);
    if (m_imp.generazione < 1 || m_imp.generazione > 4) m_imp.generazione = 2;
    if (rete) {
        n = 0;
        ini.numero("RESYNC", "0", n);
        m_imp.resync = n != 0;
    } else {
        m_imp.prefixedPayments = ini.testo("PREFIXED_PAYMENTS", "0") == QLatin1String("1");
    }
    n = 0;
    ini.numero("PAYMENTS_ON_REFUND", "1", n);
    // The two kinds of link read this key differently: a value of 2 turns it on for the network
    // and off for the serial line.
    m_imp.paymentsOnRefund = rete ? n != 0 : n == 1;
    n = 0;
    ini.numero("PREVIEW_IN_ANNULLASCO", "0", n);
    m_imp.previewInAnnullasco = n != 0;
    ini.numero("RESO_ANNULLO_MODE", "1", m_imp.resoAnnulloMode);
    if (m_imp.resoAnnulloMode < 0 || m_imp.resoAnnulloMode > 1) m_imp.resoAnnulloMode = 1;
    n = 0;
    ini.numero("NO_TENDER_ON_REFUND", "1", n);
    m_imp.noTenderOnRefund = n != 0;
    if (rete) {
        n = 0;
        ini.numero("DESCR_TOTALI", "1", n);
        m_imp.descrTotali = n == 1;
    }
}

// Converting to float may round the time up, and late in the day neighbouring floats are 1/128 of
// a second apart. Stepping down by one float keeps the start from lying after the clock reading it
// came from.
float CustomRt::inizioAttesa() {
    const double adesso = Clock::secondsSinceMidnight();
    float inizio = static_cast<float>(adesso);
    if (static_cast<double>(inizio) > adesso) inizio = std::nextafter(inizio, 0.0f);
    return inizio;
}

QString CustomRt::risposta(int posizione, int lunghezza) const {
    return campo(m_bufferRx, posizione, lunghezza);
}

// --- exchange and answer rules ---

int32_t CustomRt::InviaComando(const QString& gruppo, const QString& comando, const QString& dati,
                               bool attendiRisposta) {
    // The last argument says this is a first sending, which leaves room for one repetition after
    // the clock has been set.
    return valuta(gruppo, comando, dati, attendiRisposta, false);
}

// Sends one command and judges the outcome in two stages: first the result of the exchange, then
// the error code inside the answer. An exception from the exchange ends here as a plain failure
// with its text in gUltimoErroreRDC.
int32_t CustomRt::valuta(const QString& gruppo, const QString& comando, const QString& dati,
                         bool attendiRisposta, bool ripetuto) {
    int32_t r = rdc::Fallito;
    try {
        r = scambio(frame(gruppo, comando, dati), attendiRisposta);
    } catch (const std::exception& e) {
        const QString descrizione = QString::fromUtf8(e.what());
        if (gLog) gLog->WriteLine(QStringLiteral("InviaComando ERRORE: ") + descrizione, false, false);
        gUltimoErroreRDC = QStringLiteral("Errore interno: ") + descrizione + QStringLiteral(". Contattare assistenza");
        return rdc::Fallito;
    }
    // Without a requested answer the buffer holds nothing to judge, so the result of the exchange
    // is final.
    if (r != rdc::Fatto || !attendiRisposta) return r;
    const std::optional<QString> errore = codiceErrore(m_bufferRx);
    if (!errore) return rdc::Fatto;
    if (*errore == QLatin1String("03")) {
        gUltimoErroreRDC = QStringLiteral("Valore non valido");
        return codiceValoreNonValido();
    }
    if (*errore == QLatin1String("54")) return 70;
    // Two guards keep this from looping: `ripetuto` allows a single resend, and m_inDataOra stops
    // the clock command from trying to set the clock because of its own error 57. In both cases a
    // further 57 falls through to the general failure below.
    if (*errore == QLatin1String("57") && !ripetuto && !m_inDataOra) {
        // The printer refused the command until its clock is set: set it,
        // then the command is sent again, so that what is reported done was
        // done.
        const int32_t d = ImpostaDataOra();
        if (d != rdc::Fatto) return d;
        return valuta(gruppo, comando, dati, attendiRisposta, true);
    }
    gUltimoErroreRDC = QStringLiteral("Errore ") + *errore;
    return rdc::Fallito;
}

int32_t CustomRt::InviaComandoAtteso(const QString& gruppo, const QString& comando, const QString& dati,
                                     const QString& atteso, int32_t codiceErrore) {
    // Code 2 means that nothing was sent.
    if (!collegamentoPronto()) return 2;
    const int32_t r = InviaComando(gruppo, comando, dati, true);
    if (r != rdc::Fatto) return r;
    // In an answer the STX takes position 1, "000" positions 2 to 4, the group 5 and the command 6
    // to 8, so the data starts at 9. The comparison covers just as many characters as the expected
    // text has.
    return risposta(9, static_cast<int>(atteso.size())) == atteso ? rdc::Fatto : codiceErrore;
}

// A result of 200 means that the printer did answer, but with a status other than "00".
// AnnullaDocumento relies on this to tell a busy printer, worth polling again, from a failed link.
int32_t CustomRt::VerificaStato() {
    return InviaComandoAtteso(QStringLiteral("1"), QStringLiteral("011"), QString(), QStringLiteral("00"), 200);
}

// Runs inside valuta, between a refused command and its resend. It goes through InviaComando
// itself, so it raises m_inDataOra for the duration and puts the caller's answer back in the
// buffer at the end.
int32_t CustomRt::ImpostaDataOra() {
    const QByteArray salvato = m_bufferRx;
    m_inDataOra = true;
    const QString adesso = Clock::now().toString(QStringLiteral("ddMMyyHHmm"));
    int32_t r = rdc::Fallito;
    // The printer may ask for the same setting again; it is asked a bounded
    // number of times.
    for (int volta = 0; volta < kTentativiDataOra; ++volta) {
        r = InviaComando(QStringLiteral("2"), QStringLiteral("001"), adesso, true);
        if (r != rdc::Fatto) break;
        // Positions 5 to 9 repeat the group and command, "2001", followed by one result digit: 0
        // is done, 1 and 2 lead to another attempt, and anything else ends the loop as a failure.
        const QString stato = risposta(5, 5);
        if (stato == QLatin1String("20010")) break;
        r = rdc::Fallito;
        if (stato != QLatin1String("20011") && stato != QLatin1String("20012")) break;
    }
    if (r != rdc::Fatto) gUltimoErroreRDC = QStringLiteral("Errore 57");
    m_inDataOra = false;
    m_bufferRx = salvato;
    return r;
}

// Sends both rows as one field of 40 characters, 20 for each. With the display turned off it
// reports success without sending. When it does send, its answer replaces the one in m_bufferRx.
int32_t CustomRt::ScriviDisplay(const QString& riga1, const QString& riga2) {
    if (!m_imp.displayOn) return rdc::Fatto;
    return InviaComando(QStringLiteral("7"), QStringLiteral("007"),
                        tagliaPad(senzaControlli(riga1), 20) + tagliaPad(senzaControlli(riga2), 20), true);
}

void CustomRt::AvvisoBlocco() {
    MsgBoxSistema(QStringLiteral("Registratore probabilmente in blocco.\r\n"
                                 "1 - Chiudere Tillbox2\r\n"
                                 "2 - Spengere e riaccendere il registratore di cassa\r\n"
                                 "3 - Emettere manualmente uno scontrino (anche di un solo centesimno) "
                                 "direttamente sul registratore di cassa\r\n"
                                 "4 - Riavviare Tillbox2"),
                  mb::OKOnly);
}

// Puts together the identity of the last receipt from two queries. The printer reports the
// closures already made, and the current receipt belongs to the next one: 41 closures and receipt
// "0007" give "00420007". A part that cannot be read stays "0000".
void CustomRt::LeggiUltimoScontrino() {
    if (!gModoRT || gRTAbilitato <= 0) return;
    QString scontrino = QStringLiteral("0000");
    if (InviaComando(QStringLiteral("1"), QStringLiteral("003"), QString(), true) == rdc::Fatto)
        scontrino = risposta(65, 4);
    QString chiusura = QStringLiteral("0000");
    if (InviaComando(QStringLiteral("1"), QStringLiteral("104"), QString(), true) == rdc::Fatto)
        chiusura = Format(static_cast<int64_t>(Val(risposta(9, 4))) + 1, QStringLiteral("0000"));
    ImpostaUltimoScontrino(chiusura + scontrino, m_matricola);
}

QString CustomRt::testoPulito(QString testo) const {
    testo = senzaControlli(testo);
    return PulisciTestoStampante(testo, m_imp.cleanLevel, false);
}

// --- connection, identity, display ---

bool CustomRt::IsRT() {
    int16_t noRt = 0;
    try {
        noRt = static_cast<int16_t>(numeroIni(IniRegCassa(QStringLiteral("NO_RT"), QStringLiteral("0"), sezione())));
    } catch (const RuntimeError&) {
    }
    // Tested before the remembered gModoRT, so the setting also wins over a printer recognised
    // earlier.
    if (noRt == 1) {
        gModoRT = false;
        return false;
    }
    if (gModoRT) return true;
    if (InviaComando(QStringLiteral("1"), QStringLiteral("510"), QString(), true) != rdc::Fatto) return false;
    const bool rt = risposta(5, 1) == QLatin1String("1");
    gModoRT = true;
    const QString matricola = GetSerialNo();
    m_matricola = matricola.isEmpty() ? kTrattini : matricola;
    return rt;
}

// Writes Rt only when the command succeeds, so the caller must give it a starting value or look at
// the result first.
int32_t CustomRt::RispostaRT(bool& Rt) {
    const int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("510"), QString(), true);
    if (r == rdc::Fatto) Rt = risposta(5, 1) == QLatin1String("1");
    return r;
}

// IsRT is called for what it leaves behind, gModoRT and the serial number, and not for its result.
// That is why it comes before the fNoTest exit. A result of 30 means that the printer answered
// with a status other than "00".
int32_t CustomRt::VerificaRegistratoreConnesso() {
    IsRT();
    if (fNoTest) return rdc::Fatto;
    const int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("009"), QString(), true);
    if (r != rdc::Fatto) return r;
    return risposta(9, 2) == QLatin1String("00") ? rdc::Fatto : 30;
}

// Gives an empty text for any failure, exceptions included, so callers test for emptiness.
QString CustomRt::GetSerialNo() {
    try {
        if (InviaComando(QStringLiteral("1"), QStringLiteral("008"), QString(), true) != rdc::Fatto) return QString();
        return risposta(9, 10);
    } catch (const std::exception&) {
        return QString();
    }
}

int32_t CustomRt::Display(QString& M1, QString& M2, int16_t&) {
    return ScriviDisplay(M1, M2);
}

int32_t CustomRt::ClearDisplay() {
    return ScriviDisplay(QString(), QString());
}

// The separator goes in front of each line, so splitting the text later gives an empty first
// piece. InviaChiusuraScontrino therefore starts from the second piece.
int32_t CustomRt::InviaVarCourtesy(QString& Riga) {
    m_testoCortesia += QStringLiteral("\r\n") + Riga;
    return rdc::Fatto;
}

int32_t CustomRt::InviaCourtesy(QStringList&) {
    return rdc::Fatto;
}

int32_t CustomRt::InviaConferma() {
    return rdc::Fatto;
}

int32_t CustomRt::PaperEndResume() {
    nonOfferta("PaperEndResume");
}

int32_t CustomRt::ImpostaReparti(QStringList&) {
    return rdc::NonSupportato;
}

// --- receipt opening, closing and texts ---

QString CustomRt::datiLotteria(const QString& codice) const {
    return tagliaPad(codice, 8);
}

// Opens with an empty lottery code, which makes the other overload leave out the lottery command.
int32_t CustomRt::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    QString nessuno;
    return InviaAperturaScontrino(NumeroScontrino, nessuno);
}

// Clears what the previous document left before asking the printer for its status. The customer's
// code and the courtesy text are among it, so InviaCodiceFiscale and InviaVarCourtesy must come
// after the opening or their data is lost.
int32_t CustomRt::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    m_testoCortesia.clear();
    m_praticaResoAperta = false;
    if (m_matricola.startsWith(QStringLiteral("-----"))) m_matricola = GetSerialNo();
    // InviaChiusuraScontrinoNF leaves this flag set, so it is here that rows and payments return
    // to the fiscal path.
    m_nf.aperto = false;
    m_codiceFiscaleCliente.clear();
    ScriviDisplay(QString(), QString());
    int32_t r = VerificaStato();
    // The drawer opens here with setting 2; setting 1 opens it after the closing. The model
    // decides whether it comes before or after the lottery code, and a failed lottery command
    // prevents the later opening.
    if (r == rdc::Fatto && m_imp.apriCassetto == 2 && cassettoPrimaDellaLotteria()) InviaAperturaCassetto();
    const QString lotteria = senzaControlli(CodiceLotteria).trimmed();
    if (!lotteria.isEmpty() && r == rdc::Fatto && gModoRT)
        r = InviaComando(QStringLiteral("3"), QStringLiteral("019"), datiLotteria(lotteria), true);
    if (r == rdc::Fatto && m_imp.apriCassetto == 2 && !cassettoPrimaDellaLotteria()) InviaAperturaCassetto();
    return r;
}

// Prints the customer's code in a frame of asterisks 20 characters wide: two on each side and 16
// for the code. Codes shorter than 13 characters, such as an 11-digit VAT number, get the VAT
// label, and longer ones the tax code label. The first refused row stops the rest.
int32_t CustomRt::stampaCodiceCliente() {
    if (m_codiceFiscaleCliente.isEmpty()) return rdc::Fatto;
    const QString codice = senzaControlli(m_codiceFiscaleCliente).trimmed();
    const QString righe[] = {
        QString(20, u'*'),
        codice.size() < 13 ? QStringLiteral("*  P. IVA cliente  *") : QStringLiteral("*  Codice fiscale  *"),
        QStringLiteral("* ") + tagliaPad(codice, 16) + QStringLiteral(" *"),
        QString(20, u'*'),
    };
    int32_t r = rdc::Fatto;
    for (const QString& riga : righe) {
        // "132" is a text field header, 1 followed by the length 32, so the row must be padded to
        // exactly 32 characters.
        r = InviaComando(QStringLiteral("3"), QStringLiteral("010"),
                         QStringLiteral("132") + tagliaPad(riga, 32), true);
        if (r != rdc::Fatto) break;
    }
    return r;
}

// Closes the receipt in a fixed order: customer code, an optional zero payment for refunds and
// voids, command 011, the courtesy lines, then command 015. A timeout in the steps before 011 does
// not stop the closing, while any other failure ends it there.
int32_t CustomRt::InviaChiusuraScontrino(int32_t&) {
    int32_t a = stampaCodiceCliente();
    if (a != rdc::Fatto && a != rdc::TimeOut) {
        if (avvisoBloccoAttivo()) AvvisoBlocco();
        return a;
    }
    // Forgotten only once past the failure exit above, so a closing tried again after a refusal
    // still prints the code.
    m_codiceFiscaleCliente.clear();
    AttesaRegCassa(m_imp.intermsgdelay);
    if (m_praticaResoAperta || gAnnulloInCorso) {
        m_praticaResoAperta = false;
        gAnnulloInCorso = false;
        // With the defaults, both keys at 1, no payment is sent. Setting NO_TENDER_ON_REFUND to 0
        // sends a cash payment of zero before the receipt is closed.
        if (m_imp.paymentsOnRefund && !m_imp.noTenderOnRefund) {
            Currency zero;
            QString contanti = QStringLiteral("C");
            int16_t numero = 0;
            a = InviaTotale(zero, contanti, numero);
        }
    }
    if (a != rdc::Fatto && a != rdc::TimeOut) {
        if (avvisoBloccoAttivo()) AvvisoBlocco();
        return a;
    }
    a = InviaComando(QStringLiteral("3"), QStringLiteral("011"), QString(), true);
    if (a == rdc::Fatto) {
        if (!m_testoCortesia.isEmpty()) {
            const QStringList parti = m_testoCortesia.split(QStringLiteral("\r\n"));
            // The results of these lines are ignored on purpose of the flow: the receipt is still
            // completed by command 015 below when a courtesy line is refused.
            for (int i = 1; i < parti.size(); ++i) {
                const QString riga = testoPulito(parti[i]).left(32).trimmed();
                InviaComando(QStringLiteral("3"), QStringLiteral("012"), campoTesto(riga), true);
                AttesaRegCassa(m_imp.intermsgdelay);
            }
            m_testoCortesia.clear();
        }
        a = InviaComando(QStringLiteral("3"), QStringLiteral("015"), QString(), true);
    }
    AttesaRegCassa(m_imp.intermsgdelay);
    // Runs whether or not the closing succeeded. Its queries replace the buffer but not `a`, which
    // still holds the result of the closing.
    LeggiUltimoScontrino();
    AttesaRegCassa(m_imp.intermsgdelay);
    if (a == rdc::Fatto) {
        if (m_imp.apriCassetto == 1) a = InviaAperturaCassetto();
        return a;
    }
    if (avvisoBloccoAttivo()) AvvisoBlocco();
    return a;
}

int32_t CustomRt::InviaAperturaScontrinoNF(int32_t&) {
    m_testoCortesia.clear();
    m_praticaResoAperta = false;
    // The total, the change and this flag belong to a single document: rows add to the total,
    // payments take from it, and the flag makes the first payment print the total line.
    m_nf.totaleStampato = false;
    m_nf.totale = Currency();
    m_nf.resto = Currency();
    m_codiceFiscaleCliente.clear();
    int32_t r = InviaComando(QStringLiteral("4"), QStringLiteral("001"), QStringLiteral("1"), true);
    if (r == rdc::Fatto) {
        m_nf.aperto = true;
        r = InviaComando(QStringLiteral("4"), QStringLiteral("002"), QString(), true);
    }
    m_nf.aperto = true;
    return r;
}

int32_t CustomRt::InviaChiusuraScontrinoNF(int32_t&) {
    // The change is printed here, just before the document ends, and only when the payments
    // exceeded the total.
    if (m_nf.resto > Currency()) {
        QString riga = driver::rigaImporto(QStringLiteral("RESTO"), Format(m_nf.resto, QStringLiteral("#,##0.00")), 32);
        InviaTesto(riga);
    }
    m_nf.resto = Currency();
    return InviaComando(QStringLiteral("4"), QStringLiteral("004"), QString(), true);
}

// Reports success whatever the printer does, and waits only for the acknowledgement, not for an
// answer. A drawer that does not open therefore never turns a closed receipt into a failed one.
int32_t CustomRt::InviaAperturaCassetto() {
    ScriviDisplay(QStringLiteral("Apertura cassetto"), QString());
    InviaComando(QStringLiteral("7"), QStringLiteral("008"), QStringLiteral("1"), false);
    return rdc::Fatto;
}

// The caller's text is replaced by its cleaned form. A non-fiscal document takes up to 99
// characters with their blanks; on a fiscal receipt the line is cut to 32 and trimmed.
int32_t CustomRt::InviaTesto(QString& Testo) {
    Testo = testoPulito(Testo);
    ScriviDisplay(Testo, QString());
    if (m_nf.aperto)
        return InviaComando(QStringLiteral("4"), QStringLiteral("003"), campoTesto(Testo), true);
    return InviaComando(QStringLiteral("3"), QStringLiteral("002"), campoTesto(Testo.left(32).trimmed()), true);
}

int32_t CustomRt::InviaIntestazione(QStringList& Righe) {
    ScriviDisplay(QStringLiteral("Impostaz. intestaz."), QStringLiteral("ECR in corso..."));
    for (int i = 0; i < Righe.size(); ++i) {
        // Row 1 goes out as "1132" and 32 characters: the row number, the field type and the
        // length. The number is not padded, so it takes one digit for rows 1 to 9. Command 301
        // then sends how many rows there are.
        const int32_t r = InviaComando(QStringLiteral("6"), QStringLiteral("302"),
                                       QString::number(i + 1) + QStringLiteral("132") +
                                           tagliaPad(senzaControlli(Righe[i]), 32),
                                       true);
        if (r != rdc::Fatto) return r;
    }
    const int32_t r = InviaComando(QStringLiteral("6"), QStringLiteral("301"), QString::number(Righe.size()), true);
    ScriviDisplay(QStringLiteral("Impostaz. intestaz."), QStringLiteral("ECR terminata"));
    return r;
}

// --- rows, subtotal, payments ---

int32_t CustomRt::rigaNonFiscale(float Qta, Currency Prezzo, const QString& descrizione, Currency ScontoValore,
                                 float Sconto) {
    const driver::RigaNonFiscale nf = driver::rigaNonFiscale(Qta, Prezzo, ScontoValore, Sconto);
    // The row counts in the document's total only once all its lines are
    // printed; the first line the printer refuses ends the row with its answer.
    QString prima = nf.quantita;
    int32_t r = InviaTesto(prima);
    Currency aggiustamenti;
    Currency a;
    for (const auto& agg : nf.aggiustamenti) {
        if (r != rdc::Fatto) break;
        QString riga = driver::RigaNonFiscale::rigaAggiustamento(agg);
        r = InviaTesto(riga);
        aggiustamenti += agg.second;
        // Keeps the last adjustment for the description line, while `aggiustamenti` adds them all
        // up for the total.
        a = agg.second;
    }
    if (r != rdc::Fatto) return r;
    QString riga = nf.rigaDescrizione(descrizione, a);
    r = InviaTesto(riga);
    if (r == rdc::Fatto) m_nf.totale += nf.importo + aggiustamenti;
    return r;
}

// Takes the data from position 9 and leaves out the last three bytes, the check digits among them.
// An answer of 50 bytes gives 39 characters, positions 9 to 47. The lower bound of 0 matters for
// short answers, because a negative length would mean everything up to the end.
QString CustomRt::rigaGiornale() const {
    return risposta(9, std::max(0, static_cast<int>(m_bufferRx.size()) - 11));
}

// A fiscal row takes up to three commands: a text line with quantity and price, the sale ("1") or
// return ("9") itself, and a discount ("3") or surcharge ("2"). Each is sent only if the one
// before it succeeded. The caller's description is replaced by its cleaned form.
int32_t CustomRt::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                            Currency& ScontoValore, float& Sconto) {
    Descrizione = testoPulito(Descrizione);
    if (m_nf.aperto) return rigaNonFiscale(Qta, Prezzo, Descrizione, ScontoValore, Sconto);

    const QString d = Descrizione.left(22);
    const QString reparto = numero2(Reparto);
    const Currency h = ArrotondaDecimali(Prezzo * std::fabs(static_cast<double>(Qta)), 2);
    const QString riga1 = tagliaPad(d, 12) + CStr(h);
    QString riga2;
    int32_t r = rdc::Fatto;
    if (Qta > 0) {
        // A single piece needs no quantity line. For 3 pieces at 2.50 the printer first gets the
        // text "3 x 2.50", then a sale whose amount field is "000000750".
        if (Qta != 1.0f) {
            const QString q = CStr(Qta) + QStringLiteral(" x ") + Format(Prezzo, QStringLiteral("0.00"));
            riga2 = tagliaPad(q, 20);
            r = InviaComando(QStringLiteral("3"), QStringLiteral("002"), QStringLiteral("122") + tagliaPad(q, 22), true);
        }
        if (r == rdc::Fatto)
            r = InviaComando(QStringLiteral("3"), QStringLiteral("101"),
                             QStringLiteral("1") + reparto + QStringLiteral("22") + tagliaPad(d, 22) +
                                 importo9(Prezzo * static_cast<double>(Qta)),
                             true);
    } else {
        const QString prezzo = Format(Prezzo, QStringLiteral("0.00"));
        // The display shows the quantity without its sign, while the line sent to the printer
        // below keeps it.
        riga2 = tagliaPad(QStringLiteral("Reso: ") + CStr(std::fabs(Qta)) + QStringLiteral(" x ") + prezzo, 20);
        r = InviaComando(QStringLiteral("3"), QStringLiteral("002"),
                         QStringLiteral("122") +
                             tagliaPad(QStringLiteral("Reso: ") + CStr(Qta) + QStringLiteral(" x ") + prezzo, 22),
                         true);
        if (r == rdc::Fatto)
            r = InviaComando(QStringLiteral("3"), QStringLiteral("101"),
                             QStringLiteral("9") + reparto + QStringLiteral("22") + tagliaPad(d, 22) +
                                 importo9(Prezzo * static_cast<double>(-Qta)),
                             true);
    }
    if (r == rdc::Fatto) {
        QString testo;
        QString tipo;
        QString importo;
        // A percentage takes precedence over a fixed amount: when both are given, only the
        // percentage is sent. For 10.00 x 2 at 15 percent the product is 300, already the cents of
        // a 3.00 discount.
        if (Sconto > 0) {
            testo = (QStringLiteral("Sconto ") + Str(Sconto) + QStringLiteral("%")).trimmed();
            tipo = QStringLiteral("3");
            // Prezzo x Qta x Sconto is the adjustment in cents; on a return
            // row it is negative and travels as its size.
            importo = driver::cifre9(ArrotondaDecimali(Prezzo * static_cast<double>(Qta * Sconto), 2));
        } else if (Sconto < 0) {
            testo = (QStringLiteral("Magg. ") + Str(-Sconto) + QStringLiteral("%")).trimmed();
            tipo = QStringLiteral("2");
            importo = driver::cifre9(ArrotondaDecimali(Prezzo * static_cast<double>(Qta * -Sconto), 2));
        } else if (ScontoValore > Currency()) {
            testo = QStringLiteral("Sconto") + Str(ScontoValore.toDouble());
            tipo = QStringLiteral("3");
            importo = importo9(ScontoValore);
        } else if (ScontoValore < Currency()) {
            testo = QStringLiteral("Magg.") + Str((-ScontoValore).toDouble());
            tipo = QStringLiteral("2");
            importo = importo9(-ScontoValore);
        }
        if (!tipo.isEmpty()) {
            // The text varies in length, so its size in two digits goes ahead of it and tells the
            // printer where the amount begins.
            r = InviaComando(QStringLiteral("3"), QStringLiteral("101"),
                             tipo + reparto + numero2(testo.size()) + testo + importo, true);
            riga2 = testo;
        }
    }
    // The display is updated even after a refusal. Its result is dropped, so `r` still tells how
    // the row went.
    ScriviDisplay(riga1, riga2);
    if (r != rdc::Fatto && avvisoBloccoAttivo()) AvvisoBlocco();
    return r;
}

int32_t CustomRt::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // A non-fiscal document prints its own running total between two blank lines. The discount
    // arguments play no part here.
    if (m_nf.aperto) {
        QString vuota = QStringLiteral(" ");
        int32_t r = InviaTesto(vuota);
        if (r != rdc::Fatto) return r;
        QString riga = driver::rigaImporto(QStringLiteral("Subtotale"), Format(m_nf.totale, QStringLiteral("#,##0.00")), 20);
        r = InviaTesto(riga);
        if (r != rdc::Fatto) return r;
        vuota = QStringLiteral(" ");
        return InviaTesto(vuota);
    }
    int32_t r = InviaComando(QStringLiteral("3"), QStringLiteral("003"), QString(), true);
    QString testo;
    QString tipo;
    Currency importo;
    if (r == rdc::Fatto && Sconto != 0) {
        r = InviaComando(QStringLiteral("1"), QStringLiteral("003"), QString(), true);
        if (r == rdc::Fatto) {
            // The percentage is worked out on the subtotal the printer itself reports, ten digits
            // in cents: "0000004000" is 40.00, and 10 percent of it is 4.00. A subtotal of zero,
            // or one that cannot be read, leads to no adjustment.
            const double s = Val(risposta(45, 10)) / 100.0;
            if (s > 0) {
                const Currency g = Currency::fromDouble(s * static_cast<double>(Sconto) / 100.0);
                if (Sconto > 0) {
                    testo = QStringLiteral("Sconto ") + Format(Sconto, QStringLiteral("#0.00")) + QStringLiteral("%");
                    tipo = QStringLiteral("3");
                    importo = g;
                } else {
                    testo = QStringLiteral("Magg. ") + Format(-Sconto, QStringLiteral("#0.00")) + QStringLiteral("%");
                    tipo = QStringLiteral("2");
                    // A surcharge comes as a negative percentage, which makes the computed amount
                    // negative; the command wants its size, with the direction told by the type.
                    importo = -g;
                }
            }
        }
    } else if (r == rdc::Fatto && ScontoValore > Currency()) {
        testo = QStringLiteral("Sconto ") + Format(ScontoValore, QStringLiteral("#0.00"));
        tipo = QStringLiteral("3");
        importo = ScontoValore;
    } else if (r == rdc::Fatto && ScontoValore < Currency()) {
        testo = QStringLiteral("Magg. ") + Format(-ScontoValore, QStringLiteral("#0.00"));
        tipo = QStringLiteral("2");
        importo = -ScontoValore;
    }
    if (!tipo.isEmpty())
        r = InviaComando(QStringLiteral("3"), QStringLiteral("001"),
                         tipo + numero2(testo.size()) + testo + importo9(importo), true);
    ScriviDisplay(QStringLiteral("Subtotale"), testo);
    if (r != rdc::Fatto && avvisoBloccoAttivo()) AvvisoBlocco();
    return r;
}

// Builds payment number, ticket count, a fixed "0100" and the amount. Cash of 12.50 without
// tickets gives "01", "00", "0100" and "000001250". The payment's name is not used in this form.
QString CustomRt::datiPagamento(int16_t numero, int16_t quante, Currency importo, const char*) const {
    return numero2(numero) + numero2(quante) + QStringLiteral("0100") + importo9(importo);
}

int16_t CustomRt::quantiTicket(int16_t) const {
    return 5;
}

int32_t CustomRt::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    // During a refund or void, payments are reported as done without being sent, unless the
    // settings ask for them. With the default settings they are left out.
    if ((m_praticaResoAperta || gAnnulloInCorso) && !(m_imp.paymentsOnRefund && !m_imp.noTenderOnRefund))
        return rdc::Fatto;
    const std::optional<Pagamento> voce = pagamento(TotType);
    if (m_nf.aperto) {
        QString etichetta;
        if (voce && voce->nomeNF)
            etichetta = QString::fromLatin1(voce->nomeNF);
        else
            etichetta = TotNum != 0 ? QStringLiteral("TOTALE ") + QString::number(TotNum) : QStringLiteral("CONTANTE");
        return pagamentoNonFiscale(Importo, etichetta);
    }
    // Saved before the table's number overwrites TotNum, because the ticket count is taken from
    // the value the caller passed. The caller sees the new TotNum afterwards.
    const int16_t ricevuto = TotNum;
    if (voce) TotNum = voce->numero;
    int16_t quante = 0;
    if (TotType == QLatin1String("TR")) {
        quante = quantiTicket(ricevuto);
        // Models that want the value of one ticket get the amount divided: 20.00 over 5 tickets
        // becomes 4.00. The caller's Importo changes with it.
        if (quante > 1 && ticketPerValore()) Importo = Currency::fromDouble(Importo.toDouble() / quante);
    }
    const int32_t r = InviaComando(QStringLiteral("3"), QStringLiteral("007"),
                                   datiPagamento(TotNum, quante, Importo, voce ? voce->nome : ""), true);
    if (r != rdc::Fatto) {
        if (avvisoBloccoAttivo()) AvvisoBlocco();
        return r;
    }
    const QString riga1 = QString(20, u' ') + Format(Importo, QStringLiteral("#0.00"));
    // Must be read before ScriviDisplay replaces the answer. Above zero it is what remains to be
    // paid, otherwise its size is the change: 5.00 shows as due, -5.00 as change.
    const double resto = Val(risposta(9, 10)) / 100.0;
    QString riga2;
    if (resto > 0)
        riga2 = driver::rigaImporto(QStringLiteral("da pagare: "), Format(resto, QStringLiteral("#0.00")), 20);
    else
        riga2 = driver::rigaImporto(QStringLiteral("RESTO: "), Format(-resto, QStringLiteral("#0.00")), 20);
    ScriviDisplay(riga1.right(20), riga2);
    return r;
}

// Prints the total once, ahead of the first payment. The flag is set only after both lines went
// through, so a refusal makes the next payment print them again.
int32_t CustomRt::pagamentoNonFiscale(Currency Importo, const QString& etichetta) {
    if (!m_nf.totaleStampato) {
        QString riga =
            driver::rigaImporto(QStringLiteral("TOTALE"), Format(m_nf.totale, QStringLiteral("#,##0.00")), 32);
        QString vuota;
        int32_t r = InviaTesto(riga);
        if (r == rdc::Fatto) r = InviaTesto(vuota);
        if (r != rdc::Fatto) return r;
        m_nf.totaleStampato = true;
    }
    // From the first payment on, m_nf.totale is what is still owed. On a total of 30.00 a payment
    // of 20.00 leaves 10.00, and a following payment of zero settles that 10.00.
    const Currency pagato = custom::pagaNonFiscale(Importo, m_nf.totale, m_nf.resto);
    QString riga = driver::rigaImporto(etichetta, Format(pagato, QStringLiteral("#,###0.00")), 32);
    return InviaTesto(riga);
}

int32_t CustomRt::ScontoPagare(Currency& Importo) {
    QString tipo = QStringLiteral("SP");
    int16_t numero = 0;
    return InviaTotale(Importo, tipo, numero);
}

int32_t CustomRt::InviaRigaOmaggio() {
    return InviaComando(QStringLiteral("3"), QStringLiteral("001"), QStringLiteral("G00000000000"), true);
}

// The data has the layout of a subtotal adjustment: a type letter, the text length, here "00" for
// no text, and nine digits of amount.
int32_t CustomRt::BuonoMonouso(Currency& Importo) {
    return InviaComando(QStringLiteral("3"), QStringLiteral("001"), QStringLiteral("F00") + importo9(Importo), true);
}

int32_t CustomRt::StornoAcconto(Currency& Importo) {
    return BuonoMonouso(Importo);
}

// Only stores the code; it is printed by InviaChiusuraScontrino. No check is made here, so success
// says nothing about the code or the printer.
int32_t CustomRt::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_codiceFiscaleCliente = CodiceFiscale;
    return rdc::Fatto;
}

// --- voids, refunds, closures, reports ---

QString CustomRt::campoMatricola(const QString& LocMatricola) const {
    const QString m = senzaControlli(LocMatricola).left(99);
    // A serial number of 11 characters goes out as "11" and the number. Without one, mode 1 still
    // sends a length of "00", while mode 0 leaves the field out altogether.
    if (!m.isEmpty()) return numero2(m.size()) + m;
    return m_imp.resoAnnulloMode == 1 ? QStringLiteral("00") : QString();
}

// Voids an earlier receipt in two commands: one asks the printer about the document, the other
// carries out the void. Between them the operator may be asked to confirm and the printer is
// polled until ready. Refusal by either the printer or the operator gives 80.
int32_t CustomRt::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                   QString& LocMatricola) {
    if (!gModoRT) return rdc::NonSupportato;
    m_nf.aperto = false;
    m_codiceFiscaleCliente.clear();
    m_testoCortesia.clear();
    ScriviDisplay(QString(), QString());
    int32_t r = VerificaStato();
    if (r != rdc::Fatto) return r;
    // Closure 42 and receipt 7 give "A00420007" followed by the six digits of the date. Both
    // commands must name the document in the same way, so they share this text.
    const QString base = QStringLiteral("A") + zeri(NumChiusura, 4) + zeri(NumSco, 4) + ddmmyy(DataSco);
    const QString matricola = campoMatricola(LocMatricola);
    // The digit after the date sets the action: 0 asks with the preview and 8 without it, while
    // the 1 sent further down performs the void.
    r = InviaComando(QStringLiteral("7"), QStringLiteral("101"),
                     base + (m_imp.previewInAnnullasco ? QStringLiteral("0") : QStringLiteral("8")) + matricola, true);
    if (r != rdc::Fatto) return r;
    if (risposta(9, 1) != QLatin1String("1")) return 80;
    if (m_imp.previewInAnnullasco &&
        MsgBoxSistema(QStringLiteral("Verificare lo scontrino: se è corretto premere 'Si' per effettuare "
                                     "l'annullamento, premere 'No' in caso contrario"),
                      mb::YesNo) == mb::No)
        return 80;
    AttesaRegCassa(150);
    // The printer is polled until it is ready; a printer that stays busy,
    // or a link that fails, ends the wait.
    const float inizio = inizioAttesa();
    for (;;) {
        // Events keep running during the wait, so other code of the program can be entered before
        // this method returns.
        QCoreApplication::processEvents();
        r = VerificaStato();
        if (r == rdc::Fatto) break;
        // Only 200, a printer that answers but is not ready, is worth another round. Other results
        // go straight back to the caller.
        if (r != 200 || TimeoutScaduto(inizio, kAttesaStatoMassima)) return r;
    }
    r = InviaComando(QStringLiteral("7"), QStringLiteral("101"), base + QStringLiteral("1") + matricola, true);
    if (r != rdc::Fatto) return r;
    // Raised only after the printer accepted the void. InviaTotale and InviaChiusuraScontrino act
    // on it, and the closing lowers it again.
    gAnnulloInCorso = true;
    // This is also a success: 1000 tells the caller that the voided receipt was issued by this
    // same printer. A caller that accepts only rdc::Fatto would take it for a failure.
    if (!LocMatricola.isEmpty() && LocMatricola == m_matricola) return 1000;
    return rdc::Fatto;
}

int32_t CustomRt::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           QString& LocMatricola) {
    m_testoCortesia.clear();
    if (!gModoRT) return rdc::NonSupportato;
    m_praticaResoAperta = true;
    m_nf.aperto = false;
    m_codiceFiscaleCliente.clear();
    ScriviDisplay(QString(), QString());
    int32_t r = VerificaStato();
    if (r != rdc::Fatto) return r;
    const QString base = QStringLiteral("R") + zeri(NumChiusura, 4) + zeri(NumSco, 4) + ddmmyy(DataSco);
    const QString matricola = campoMatricola(LocMatricola);
    // The refund is asked for with 0 and, once the answer has "1" at position 9, opened with 8.
    // The digits do not mean the same as in AnnullaDocumento, where 8 is the question and 1 the
    // action.
    r = InviaComando(QStringLiteral("7"), QStringLiteral("101"), base + QStringLiteral("0") + matricola, true);
    if (r != rdc::Fatto) return r;
    if (risposta(9, 1) != QLatin1String("1")) return 80;
    return InviaComando(QStringLiteral("7"), QStringLiteral("101"), base + QStringLiteral("8") + matricola, true);
}

// Handles documents known by a free reference instead of closure and receipt numbers. Type 'A'
// starts a void and any other type a refund; the matching flag is raised only after the printer
// accepted. A failed command gives 80 in place of its own result code, though gUltimoErroreRDC may
// hold the detail.
int32_t CustomRt::documentoSpeciale(QChar tipo, const QDateTime& DataSco, const QString& Valore) {
    if (!gModoRT) return rdc::NonSupportato;
    const bool annullo = tipo == u'A';
    m_nf.aperto = false;
    if (annullo) {
        m_codiceFiscaleCliente.clear();
        m_testoCortesia.clear();
    }
    ScriviDisplay(QString(), QString());
    const int32_t r = VerificaStato();
    if (r != rdc::Fatto) return r;
    const QString riferimento = senzaControlli(Valore).left(99);
    // The reference "AB12" travels as the type letter, "04", "AB12" and the date.
    if (InviaComando(QStringLiteral("7"), QStringLiteral("114"),
                     QString(tipo) + numero2(riferimento.size()) + riferimento + ddmmyy(DataSco), true) != rdc::Fatto)
        return 80;
    if (annullo)
        gAnnulloInCorso = true;
    else
        m_praticaResoAperta = true;
    return rdc::Fatto;
}

int32_t CustomRt::InviaChiusuraFiscale() {
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("in corso..."));
    if (m_imp.fiscloseExtend) {
        const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("102"), QString(), true);
        // Models that wait before the closing give up at once when command 102 fails; the others
        // still let the delay pass before returning the failure. In neither case is the closing
        // command sent.
        if (r != rdc::Fatto && attesaPrimaDellaChiusura()) return r;
        AttesaRegCassa(m_imp.delayFisclose);
        if (r != rdc::Fatto) return r;
    } else if (attesaPrimaDellaChiusura()) {
        AttesaRegCassa(m_imp.delayFisclose);
    }
    const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("002"), QString(), true);
    // Only a plain failure leads to the status query. A timeout or another code is returned as it
    // is, without a further exchange on the link.
    if (r != rdc::Fatto) {
        // A Z refused with a document open says so, for the operator to close it.
        if (r == rdc::Fallito && VerificaStato() == rdc::NonPronto) return rdc::NonPronto;
        return r;
    }
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("terminata"));
    return rdc::Fatto;
}

int32_t CustomRt::InviaGiornaleIVA() {
    ScriviDisplay(QStringLiteral("Stampa rapporti IVA"), QStringLiteral("in corso..."));
    const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("103"), QString(), true);
    AttesaRegCassa(m_imp.delayFisclose);
    ScriviDisplay(QStringLiteral("Stampa rapporti IVA"), QStringLiteral("terminata"));
    // This is the result of the report itself; the display texts sent around it have no influence
    // on it.
    return r;
}

int32_t CustomRt::InviaRapportoTotali() {
    ScriviDisplay(QStringLiteral("Stampa rapporto reparti"), QStringLiteral("in corso..."));
    const int32_t r = InviaComando(QStringLiteral("2"), QStringLiteral("003"), QString(), true);
    ScriviDisplay(QStringLiteral("Stampa rapporto reparti"), QStringLiteral("terminata"));
    return r;
}

int32_t CustomRt::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                             int32_t& EndNum) {
    QString gruppo;
    QString comando;
    QString dati;
    // Each type picks its command and the fields that go with it, dates as six digits and numbers
    // as at least four. For type 4 with numbers 3 to 12 the data is the date, "0003", "0012" and
    // "0". An unknown type gives 310 and sends nothing.
    switch (Tipo) {
    case 0: gruppo = QStringLiteral("5"); comando = QStringLiteral("005"); break;
    case 1: gruppo = QStringLiteral("5"); comando = QStringLiteral("004"); break;
    case 2:
        gruppo = QStringLiteral("8"); comando = QStringLiteral("001");
        dati = ddmmyy(StartData) + ddmmyy(EndData) + QStringLiteral("0");
        break;
    case 3:
        gruppo = QStringLiteral("8"); comando = QStringLiteral("003");
        dati = zeri(StartNum, 4) + zeri(EndNum, 4) + QStringLiteral("0000");
        break;
    case 4:
        gruppo = QStringLiteral("8"); comando = QStringLiteral("002");
        dati = ddmmyy(StartData) + zeri(StartNum, 4) + zeri(EndNum, 4) + QStringLiteral("0");
        break;
    case 5:
        gruppo = QStringLiteral("5"); comando = QStringLiteral("001");
        dati = zeri(StartNum, 4) + zeri(EndNum, 4);
        break;
    case 6:
        gruppo = QStringLiteral("5"); comando = QStringLiteral("002");
        dati = ddmmyy(StartData) + ddmmyy(EndData);
        break;
    default: return 310;
    }
    const int32_t r = InviaComando(gruppo, comando, dati, true);
    if (r == rdc::Fatto) MsgBoxSistema(QStringLiteral("Attendere il termine della stampa prima di proseguire."), mb::OKOnly);
    return r;
}

// Reprints the last receipt. Generation 3 has a command of its own for this; for the others the
// rows are read back from the journal and printed as a non-fiscal document.
int32_t CustomRt::RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) {
    try {
        QStringList righe{QStringLiteral("COPIA SCONTRINO")};
        // Only the last receipt can be asked for, by giving no date and number 0. An invalid date
        // and the zero day of VB dates both count as no date.
        const bool dataZero = !DataSco.isValid() || DataSco.date() == QDate(1899, 12, 30);
        if (!(dataZero && NumSco == 0)) return rdc::NonSupportato;
        if (m_imp.generazione == 3) return InviaComando(QStringLiteral("1"), QStringLiteral("017"), QString(), true);
        // A failed read of the last receipt or of its journal range prints
        // nothing, and the caller hears why.
        int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("004"), QString(), true);
        if (r != rdc::Fatto) return r;
        const int64_t n = static_cast<int64_t>(Val(risposta(9, 4)));
        // With no receipt to copy there is nothing to print, which counts as success.
        if (n <= 0) return rdc::Fatto;
        r = InviaComando(QStringLiteral("8"), QStringLiteral("006"),
                         QStringLiteral("0000") + zeri(n, 4) + zeri(n, 4), true);
        if (r != rdc::Fatto) return r;
        const double primaD = Val(risposta(9, 9));
        // The second value is one past the last row: an answer of 120 and 135 means rows 120 to
        // 134.
        const double ultimaD = Val(risposta(18, 9)) - 1;
        // Checked while still floating point, because converting a value outside the range of int
        // is undefined.
        if (primaD > 32767 || ultimaD > 32767 || primaD < -32768 || ultimaD < -32768) return rdc::Fallito;
        const int prima = static_cast<int>(primaD);
        const int ultima = static_cast<int>(ultimaD);
        for (int riga = prima; riga <= ultima; ++riga) {
            // A row that cannot be read is left out, and the copy goes on with the next one.
            if (InviaComando(QStringLiteral("8"), QStringLiteral("004"), zeri(riga, 9), true) == rdc::Fatto)
                righe << rigaGiornale();
        }
        int32_t zero = 0;
        if (InviaAperturaScontrinoNF(zero) != rdc::Fatto) return rdc::Fallito;
        int32_t esito = rdc::Fatto; // the first line refused, told after the rest went
        for (QString& riga : righe) {
            const int32_t e = InviaTesto(riga);
            if (e == rdc::Fatto) continue;
            if (esito == rdc::Fatto) esito = e;
            InviaChiusuraScontrinoNF(zero);
        }
        InviaChiusuraScontrinoNF(zero);
        return esito;
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

// Gives the number and total of the last receipt. False means that the number could not be read;
// true does not promise a total, since the "ERR NO_DATA" marker stays in place when no total row
// is found.
bool CustomRt::ultimoScontrino(int64_t& numero, QString& totale) {
    totale = QStringLiteral("ERR NO_DATA");
    if (m_imp.generazione == 3) {
        // Here one answer holds both values, and it must stay in the buffer because Query reads
        // the number from it again.
        if (InviaComando(QStringLiteral("1"), QStringLiteral("017"), QString(), true) != rdc::Fatto) return false;
        numero = static_cast<int64_t>(Val(risposta(19, 4)));
        totale = risposta(23, 9);
        return true;
    }
    if (InviaComando(QStringLiteral("1"), QStringLiteral("004"), QString(), true) != rdc::Fatto) return false;
    const QString testo = risposta(9, 4);
    numero = static_cast<int64_t>(Val(testo));
    if (numero <= 0) return true;
    if (InviaComando(QStringLiteral("8"), QStringLiteral("006"), QStringLiteral("0000") + testo + testo, true) ==
        rdc::Fatto) {
        const double prima = Val(risposta(9, 9));
        const double ultima = Val(risposta(18, 9)) - 1;
        // Journal line numbers beyond the printer's range are no range.
        if (prima >= -32768 && ultima <= 32767) {
            for (int riga = static_cast<int>(prima); riga <= static_cast<int>(ultima); ++riga) {
                if (InviaComando(QStringLiteral("8"), QStringLiteral("004"), zeri(riga, 9), true) != rdc::Fatto)
                    continue;
                // The rows are searched in order for the first whose text begins with "TOTALE", in
                // capitals or not.
                if (risposta(9, 6).toUpper() == QLatin1String("TOTALE")) {
                    // Turns the printed Italian format into a plain decimal: the dots between
                    // thousands go first, then the comma becomes the point, so "1.234,50" ends as
                    // "1234.50". In the reverse order the decimal point would be lost.
                    totale = risposta(31, 10).remove(u'.').replace(u',', u'.');
                    break;
                }
            }
        }
    }
    return true;
}

QString CustomRt::Query(QString& Comando) {
    const QString nessunDato = QStringLiteral("NUM: ERR NO_DATA\r\nTOT: ERR NO_DATA");
    if (Comando != QLatin1String("LASTSCO")) return DriverComune::Query(Comando);
    int64_t numero = 0;
    QString totale;
    if (!ultimoScontrino(numero, totale)) return nessunDato;
    // Taken straight from the answer, so the leading zeros remain. No command may be sent between
    // ultimoScontrino and this line.
    if (m_imp.generazione == 3)
        return QStringLiteral("NUM: ") + risposta(19, 4) + QStringLiteral("\r\nTOT: ") + totale;
    if (numero <= 0) return nessunDato;
    return QStringLiteral("NUM: ") + QString::number(numero) + QStringLiteral("\r\nTOT: ") + totale;
}

// Documento is written only after both queries have succeeded, so on failure the caller's data is
// unchanged.
int32_t CustomRt::LeggiUltimoDocumento(UltimoDocumento& Documento) {
    if (InviaComando(QStringLiteral("1"), QStringLiteral("104"), QString(), true) != rdc::Fatto) return rdc::Fallito;
    const QString chiusure = risposta(9, 4).trimmed();
    bool letto = false;
    // A strict conversion: text that is not a whole number is rejected here, where Val would
    // quietly give a number. With 41 closures made, the document belongs to closure 42.
    const int32_t fatte = chiusure.toInt(&letto);
    if (!letto || fatte < 0) return rdc::Fallito;
    int64_t numero = 0;
    QString totale;
    if (!ultimoScontrino(numero, totale) || numero < 0) return rdc::Fallito;
    Documento = UltimoDocumento{};
    Documento.chiusura = fatte + 1;
    Documento.numero = static_cast<int32_t>(numero);
    // "4.78"; an answer that is no amount with its cents leaves the total untold.
    static const QRegularExpression importo(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    const QString t = totale.trimmed();
    // The "ERR NO_DATA" marker does not match the pattern, so a missing total is left unset and is
    // not mistaken for zero.
    if (numero > 0 && importo.match(t).hasMatch()) Documento.totale = Currency::fromDecimalText(t);
    if (m_matricola != kTrattini) Documento.matricola = m_matricola;
    return rdc::Fatto;
}

int32_t CustomRt::InviaBarcode(QString& Barcode) {
    const QString codice = senzaControlli(Barcode).left(99);
    return InviaComando(QStringLiteral("3"), QStringLiteral("021"),
                        QStringLiteral("1000") + numero2(codice.size()) + codice, true);
}

// Sends four leading digits, the length and the code. An EAN8 "12345670" of height 5 with readable
// text gives "2250", "08" and the code itself. A type outside the table is refused before anything
// is sent, and the names must match exactly.
int32_t CustomRt::InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                                 QString& Barcode) {
    static const std::pair<const char*, const char*> simbologie[] = {
        {"EAN13", "1"}, {"EAN8", "2"}, {"CODE39", "3"}, {"CODE25", "5"}, {"QR", "6"}};
    QString cifra;
    for (const auto& [tipo, c] : simbologie) {
        if (BarcodeType == QLatin1String(tipo)) cifra = QString::fromLatin1(c);
    }
    if (cifra.isEmpty()) return rdc::NonSupportato;
    // The height has a single digit in the command, so it is held between 1 and 9. The caller's
    // variable takes the corrected value.
    if (BarcodeHeigth < 1) BarcodeHeigth = 1;
    if (BarcodeHeigth > 9) BarcodeHeigth = 9;
    const QString codice = senzaControlli(Barcode).left(99);
    return InviaComando(QStringLiteral("3"), QStringLiteral("021"),
                        cifra + (BarcodeInChiaro ? QStringLiteral("2") : QStringLiteral("0")) +
                            QString::number(BarcodeHeigth) + QStringLiteral("0") + numero2(codice.size()) + codice,
                        true);
}

} // namespace bn
