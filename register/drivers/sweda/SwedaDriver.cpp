/*
 * Drives four Sweda register classes with one body of code, steered by a row of the profilo table
 * and by the settings read at creation. Operations build text commands, which comando sends with a
 * closing CR and then waits on; outcome 0 means done and anything else usually ends the operation
 * there. attendiEsito also answers an error line with a Clear. Two pieces of state span a receipt:
 * m_codiceFiscale holds a tax code until the total, and m_subtotaleInviato tells whether a
 * subtotal was accepted since the last row.
 */
#include "register/drivers/sweda/SwedaDriver.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/ModelTable.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/sweda/SwedaProtocol.h"

#include <cmath>

namespace bn {

using namespace sweda;

namespace {
constexpr int kPollMs = 20;
constexpr int kAttesa5000 = 30; // SWEDA5000 waits a fixed time for an answer

// Late in the day a float of seconds moves in steps of about 0.008, so the conversion may round up
// past the clock. Stepping one value down keeps the start from lying in the future.
float inizioAttesa() {
    const double adesso = Clock::secondsSinceMidnight();
    float inizio = static_cast<float>(adesso);
    if (static_cast<double>(inizio) > adesso) inizio = std::nextafter(inizio, 0.0f);
    return inizio;
}

QString ora() {
    return Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// One guarded read: a key that is no number or does not fit leaves the field.
bool flagNonZero(const SezioneIni& s, const char* key, const char* def) {
    int16_t n = 0;
    s.numero(key, def, n);
    return n != 0;
}
} // namespace

// The enum value is the index, so the rows must keep the order of the enum. The table is static:
// the reference returned stays valid for the whole run.
const SwedaDriver::Profilo& SwedaDriver::profilo(Classe classe) {
    using C = Classe;
    // clang-format off
    static const Profilo tabella[] = {
        // classe    model clear   meno    numeri primoSub tasti erroreRiga 1car  pausaClear pause  hold   GE   chiusura   giornale  data
        {C::Master,  24, "KXCL", "KX- ", "KX", "KXST", "KX", "E",  false, true,  true,  true,  "1", "K0021T1", "K001T1", "KX"},
        {C::Sweda,   2,  "KRCL", "KR- ", "KR", "KRST", "KR", "DE", false, true,  true,  true,  "0", "K0021T1", "K001T1", "KX"},
        {C::S204,    21, "KXCL", "KX- ", "KX", "KXST", "K",  "DE", false, true,  true,  false, "0", "KZ0T1",   "KZ1T1",  "KZ"},
        {C::S5000,   11, "KRCL", "KX- ", "KX", "KXST", "KX", "DE", true,  false, false, false, "0", "KZ021T1", "KX01T1", "KX"},
    };
    // clang-format on
    return tabella[static_cast<int>(classe)];
}

// The base class is built before m_profilo exists, so it asks profilo for the model number itself.
// Which settings are read depends on the class; those not read keep the defaults of m_imp.
SwedaDriver::SwedaDriver(Classe classe)
    : DriverComune(profilo(classe).modello, FormaQuery::Semplice, OrdineTotali::ContantiPrima),
      m_profilo(profilo(classe)), m_creato(Clock::now()) {
    const SezioneIni s{sezione()};
    switch (classe) {
    case Classe::Master:
    case Classe::Sweda:
    case Classe::S204:
        s.numero("INTER_PKT_DELAY", "0", m_imp.ritardoPacchetto);
        // This one value has two units: pausa takes it as hundredths of a second, while the wait
        // at a fiscal closure takes it as seconds.
        s.numero("INTER_MSG_DELAY", "0", m_imp.ritardoMessaggio);
        s.numero("EOT_DELAY", "30", m_imp.attesaRisposta);
        leggiDebug();
        m_imp.maiuscolo = flagNonZero(s, "TO_UPPER", "0");
        s.numero("CLEAN_CHARS_LEVEL", "0", m_imp.livelloPulizia);
        m_imp.geMode = flagNonZero(s, "GE_MODE", m_profilo.geModeDefault);
        // Sweda204 needs no FC_MODE, because InviaCodiceFiscale sends its code at once.
        if (classe != Classe::S204) s.numero("FC_MODE", "0", m_imp.fcMode);
        if (classe == Classe::Master) {
            m_imp.modoSconto = flagNonZero(s, "MODO_SCONTO", "1");
            int16_t modo = 1;
            s.numero("FREETEXTMODE", "1", modo);
            // Values other than 2 fall back to mode 1.
            m_imp.testoLibero = modo == 2 ? 2 : 1;
            m_imp.spaziSottolineati = flagNonZero(s, "SPACE2UNDERCORE", "0");
        }
        if (classe == Classe::Sweda) {
            int16_t n = 0;
            s.numero("DISABLE_DUAL_SBTL", "0", n);
            // Only 1 turns this on; the flags read through flagNonZero accept other non-zero
            // numbers too.
            m_imp.subtotaleSingolo = n == 1;
        }
        break;
    case Classe::S5000:
        // Read without a guard: a value that does not fit fails the creation.
        m_imp.attesaRisposta = kAttesa5000;
        // Here the text must be exactly "1"; a value such as "2" leaves GE mode off.
        m_imp.geMode = ini("GE_MODE", "0") == QLatin1String("1");
        leggiDebug();
        m_imp.fcMode = static_cast<int16_t>(numeroIni(ini("FC_MODE", "0")));
        break;
    }
    if (classe == Classe::S204 && gDebugRegCassa) {
        log(QStringLiteral("--> Attivazione classe Sweda204 <---"));
        log(QStringLiteral("    Inter_pkt_delay:") + QString::number(m_imp.ritardoPacchetto));
        log(QStringLiteral("    Inter_msg_delay:") + QString::number(m_imp.ritardoMessaggio));
        log(QStringLiteral("       RitardoSWEDA:") + QString::number(m_imp.attesaRisposta));
        log(QStringLiteral("  clean_chars_level:") + QString::number(m_imp.livelloPulizia));
        log(QStringLiteral("          f_GE_mode:") +
            (m_imp.geMode ? QStringLiteral("si") : QStringLiteral("no")));
    }
    if (gModoRT) AvvisoRTNonSupportato();
}

// The port is the main window's, lent: it stays open for the next driver.
SwedaDriver::~SwedaDriver() {
    if (m_profilo.classe == Classe::S204) log(QStringLiteral("--> chiusura classe <--"));
}

SWEDA_MASTER::SWEDA_MASTER() : SwedaDriver(Classe::Master) {}
SWEDA::SWEDA() : SwedaDriver(Classe::Sweda) {}
Sweda204::Sweda204() : SwedaDriver(Classe::S204) {}
SWEDA5000::SWEDA5000() : SwedaDriver(Classe::S5000) {}

int32_t SWEDA::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    nonOfferta("AnnullaDocumento");
}

int32_t SWEDA::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    nonOfferta("InviaAperturaPraticaReso");
}

// The numbers must agree with the model column in profilo, which each driver passes to its base
// class.
void RegistraDriverSweda() {
    RegistraDriver(2, [] { return std::unique_ptr<Base>(std::make_unique<SWEDA>()); });
    RegistraDriver(11, [] { return std::unique_ptr<Base>(std::make_unique<SWEDA5000>()); });
    RegistraDriver(21, [] { return std::unique_ptr<Base>(std::make_unique<Sweda204>()); });
    RegistraDriver(24, [] { return std::unique_ptr<Base>(std::make_unique<SWEDA_MASTER>()); });
}

void SwedaDriver::setCommObj(SerialControl* port) {
    Base::setCommObj(port);
    if (port) port->setRThreshold(1);
}

// --- the line ---

void SwedaDriver::nota(const QString& riga) const {
    // SWEDA5000 leaves these lines out of the log; calls that use log directly write for it too.
    if (m_profilo.classe != Classe::S5000) log(riga);
}

void SwedaDriver::pausa(int centesimi) {
    // SWEDA5000 has conPause off, so its calls to pausa return at once, as do those with a delay
    // of 0.
    if (m_profilo.conPause && centesimi > 0) AttesaRegCassa(centesimi);
}

// Throws without a port, and since scrivi starts here, every command sent without a port ends in
// that error.
void SwedaDriver::scartaIngresso() {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    while (porta->InBufferCount() > 0)
        porta->Input();
}

void SwedaDriver::scrivi(const QString& riga) {
    // What came after the last answer was complete answers no command.
    scartaIngresso();
    CommObj()->Output(toCp1252(riga) + CR);
}

// One command, one answer: the next command may go only after this returns, since scrivi throws
// away whatever is still unread.
int32_t SwedaDriver::comando(const QString& riga) {
    scrivi(riga);
    return attendiEsito();
}

// Collects bytes until a piece ends with CR or the time is up, then has leggiRisposta judge the
// whole text. Without a closing CR the result is kSilenzio, even if some bytes came. It sends
// nothing itself unless the answer is an error line, so it can also be called alone to listen for
// a further answer, as chiusura204 does.
int32_t SwedaDriver::attendiEsito() {
    const bool traccia = m_profilo.classe != Classe::S5000;
    SerialControl* porta = CommObj();
    m_ricevuto.clear();
    bool rigaCompleta = false;
    const float inizio = inizioAttesa();
    if (traccia) log(QStringLiteral("WaitEot...") + ora());
    for (;;) {
        porta->AttendiDati(driver::quantoAttesa(kPollMs));
        while (porta->InBufferCount() > 0) {
            const QByteArray pezzo = porta->Input();
            if (m_profilo.classe == Classe::S204) dump(pezzo, false);
            m_ricevuto += pezzo;
            // The mark stays set if more bytes follow; the loop first empties the port and then
            // stops.
            if (pezzo.endsWith(CR)) rigaCompleta = true;
        }
        if (rigaCompleta || TimeoutScaduto(inizio, m_imp.attesaRisposta)) break;
    }
    if (traccia) log(QStringLiteral("Response...") + ora());
    if (!rigaCompleta) {
        if (traccia) log(QStringLiteral(" - Errore di connessione"));
        return kSilenzio;
    }
    if (traccia) {
        log(QStringLiteral("      Stringa completa:"));
        dump(m_ricevuto, false);
    }
    const Lettura l = leggiRisposta(m_ricevuto, m_profilo.erroreRiga, m_profilo.codiceUnCarattere);
    // The Clear goes through comando and so comes back into this method, overwriting m_ricevuto.
    // The outcome of the first answer is already in l and is what the caller gets, whatever the
    // Clear brings.
    if (l.erroreRiga) {
        if (m_profilo.pausaPrimaDelClear) pausa(m_imp.ritardoMessaggio);
        // One Clear per error line: an error answering the Clear itself ends here.
        if (!m_nelClear) inviaClear();
        return l.esito;
    }
    // The hold applies to a done answer during InviaChiusuraFiscale, and only for SWEDA_MASTER and
    // SWEDA. With a delay of 5 and an answer after 2 seconds, about 3 more are waited.
    if (l.esito != 0 || !m_ascoltoChiusura || !m_profilo.attesaDopoChiusura) return l.esito;
    // During the closure a done answer is handed back only once INTER_MSG_DELAY
    // seconds have passed since its wait began.
    while (!TimeoutScaduto(inizio, m_imp.ritardoMessaggio))
        AttesaRegCassa(1);
    return 0;
}

// m_nelClear is set while the command runs, so that attendiEsito does not send a second Clear when
// this one is answered by an error line.
int32_t SwedaDriver::inviaClear() {
    nota(QStringLiteral(" - Clear"));
    m_nelClear = true;
    int32_t esito = 0;
    try {
        // A failed answer of whatever kind becomes kSilenzio; callers can't tell a refusal from
        // silence here.
        esito = comando(QString::fromLatin1(m_profilo.clear)) == 0 ? 0 : kSilenzio;
    } catch (const RuntimeError&) {
        // A RuntimeError, such as the one for a missing port, becomes kErrore and does not reach
        // the caller.
        pausa(m_imp.ritardoMessaggio);
        esito = kErrore;
    }
    m_nelClear = false;
    return esito;
}

// The minus is a command of its own and must come right before the number or row it applies to;
// callers then send the magnitude.
int32_t SwedaDriver::inviaMeno() {
    nota(QStringLiteral(" - Invio meno"));
    const int32_t esito = comando(QString::fromLatin1(m_profilo.meno));
    pausa(m_imp.ritardoPacchetto);
    return esito;
}

// Types a number followed by a key. With prefix KX, the text "2.5" and the key "* " go as "KX2. "
// and then "KX5* "; a text without a point goes in one command. With conPunto, "3" and two
// decimals become "3.00", sent as "KX3. " and "KX00" plus the key.
int32_t SwedaDriver::inviaNumero(float valore, const char* tasto, int decimali, bool conPunto) {
    QString testo = testoNumero(valore);
    // The register reads a value typed without its point as cents: a whole
    // amount gets its point and zero decimals.
    if (conPunto && !testo.contains(QLatin1Char('.'))) testo += QLatin1Char('.') + QString(decimali, u'0');
    const QString prefisso = QString::fromLatin1(m_profilo.numeri);
    log(QStringLiteral(" - Invio numero '") + testo + QStringLiteral("'"));
    const qsizetype punto = testo.indexOf(QLatin1Char('.'));
    if (punto < 0) {
        const int32_t esito = comando(prefisso + testo + QLatin1String(tasto));
        pausa(m_imp.ritardoPacchetto);
        return esito;
    }
    int32_t esito = comando(prefisso + testo.left(punto) + QStringLiteral(". "));
    pausa(m_imp.ritardoPacchetto);
    // The decimals carry the closing key, so after a refused whole part nothing more is sent.
    if (esito != 0) return esito;
    // Extra decimals are cut, not rounded: with three allowed, "2.3456" sends 345.
    esito = comando(prefisso + testo.mid(punto + 1, decimali) + QLatin1String(tasto));
    pausa(m_imp.ritardoPacchetto);
    return esito;
}

// The same split for a number that is already text, with the fixed prefix KX, no pauses and no
// limit on decimals. ".5" is first made "0.5", so the whole part is not empty.
int32_t SwedaDriver::inviaNumeroTesto(QString testo, const char* tasto) {
    testo = testo.trimmed();
    if (testo.startsWith(QLatin1Char('.'))) testo.prepend(QLatin1Char('0'));
    const qsizetype punto = testo.indexOf(QLatin1Char('.'));
    if (punto < 0) return comando(QStringLiteral("KX") + testo + QLatin1String(tasto));
    const int32_t esito = comando(QStringLiteral("KX") + testo.left(punto) + QStringLiteral(". "));
    if (esito != 0) return esito;
    return comando(QStringLiteral("KX") + testo.mid(punto + 1) + QLatin1String(tasto));
}

int32_t SwedaDriver::inviaTasto(const QString& tasti) {
    QString prefisso = QString::fromLatin1(m_profilo.tasti);
    // Sweda204 has the bare prefix K and adds the current mode: T1 goes as "KXT1" in mode X and
    // "KZT1" in mode Z.
    if (m_profilo.classe == Classe::S204) prefisso += m_modo;
    return comando(prefisso + tasti);
}

// Returns true when it had to open the port. The caller keeps that and passes it to
// chiudiSeAperta, so a port found open is left open.
bool SwedaDriver::apriSeChiusa() {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    if (porta->PortOpen()) return false;
    porta->setPortOpen(true);
    return true;
}

void SwedaDriver::chiudiSeAperta(bool eraChiusa) {
    if (eraChiusa && CommObj()->PortOpen()) CommObj()->setPortOpen(false);
}

// Records the mode before the register answers, so m_modo changes even if the command is refused.
// X and R send the same command; a mode other than X, R and Z sends nothing and returns 0.
int32_t SwedaDriver::impostaModo(const QString& modo) {
    m_modo = modo;
    int32_t esito = 0;
    if (modo == QLatin1String("X") || modo == QLatin1String("R"))
        esito = comando(QStringLiteral("KX80ST"));
    else if (modo == QLatin1String("Z"))
        esito = comando(QStringLiteral("KX83ST"));
    pausa(m_imp.ritardoMessaggio);
    return esito;
}

// --- the operations ---

int32_t SwedaDriver::InviaAperturaScontrino(int32_t&) {
    switch (m_profilo.classe) {
    case Classe::S204: {
        scartaIngresso();
        const int32_t esito = impostaModo(QStringLiteral("X"));
        pausa(m_imp.ritardoMessaggio);
        return esito;
    }
    case Classe::S5000:
        return inviaClear();
    case Classe::Sweda:
        // A code kept for a receipt that never reached its total must not print on the new one.
        m_codiceFiscale.clear();
        [[fallthrough]];
    case Classe::Master:
        break;
    }
    const int32_t esito = inviaClear();
    pausa(m_imp.ritardoMessaggio);
    return esito;
}

int32_t SwedaDriver::ClearDisplay() {
    return inviaClear();
}

// Sends a row as a chain of commands: minus for a return, quantity, price with department and
// text, then the discount. The first refusal ends the chain, and what was already accepted stays
// in the register. A non-zero Sconto wins over ScontoValore.
int32_t SwedaDriver::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                               Currency& ScontoValore, float& Sconto) {
    if (m_profilo.classe == Classe::S5000)
        return inviaRigaCinquemila(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto);
    const QString prezzo = formattaImporto(Prezzo);
    // Cut to the limit after testoComando, so the limit counts the characters really sent; a limit
    // of zero or less leaves the row without text.
    const QString descrizione = testoComando(Descrizione, m_imp.livelloPulizia, m_imp.maiuscolo)
                                    .left(std::max<int>(0, gMAXTEXTLEN))
                                    .trimmed();
    const QString reparto = QStringLiteral("R") + QString::number(Reparto);
    int32_t esito = 0;
    if (Qta < 0 && (esito = inviaMeno()) != 0) return esito;
    // A quantity of 1 is left out. For -1 the minus goes first and then an explicit 1, because the
    // test looks at the signed value.
    if (Qta != 1.0f && (esito = inviaNumero(std::fabs(Qta), "* ", 3)) != 0) return esito;
    const QString riga = QString::fromLatin1(m_profilo.numeri) + prezzo + reparto + descrizione;
    log(QStringLiteral(" - Invio riga vendita...") + ora());
    nota(QStringLiteral("          '") + riga + QStringLiteral("'"));
    if ((esito = comando(riga)) != 0) return esito;
    pausa(m_imp.ritardoMessaggio);
    if (Sconto != 0) {
        // Positive means discount and needs the minus; a negative Sconto is a surcharge and goes
        // as a plain percentage.
        if (Sconto > 0 && (esito = inviaMeno()) != 0) return esito;
        esito = inviaNumero(std::fabs(Sconto), "% ", 2);
        pausa(m_imp.ritardoMessaggio);
    } else if (!ScontoValore.isZero()) {
        if (ScontoValore > Currency() && (esito = inviaMeno()) != 0) return esito;
        // The amount must carry its point, so 3 goes with two zero decimals and is not taken as
        // cents.
        esito = inviaNumero(static_cast<float>(std::fabs(ScontoValore.toDouble())), "GE", 2, true);
        pausa(m_imp.ritardoMessaggio);
    }
    // The row makes an earlier subtotal out of date; InviaTotale looks at this flag when it has a
    // kept tax code to send.
    m_subtotaleInviato = false;
    return esito;
}

// SWEDA5000 sends discounts as amounts, with the percentage only as a printed note. ScontoValore
// is a reference and is overwritten when Sconto is given, so the caller sees the amount used.
int32_t SwedaDriver::inviaRigaCinquemila(float Qta, Currency Prezzo, int16_t Reparto,
                                         const QString& Descrizione, Currency& ScontoValore, float Sconto) {
    // The sign is left to inviaMeno; the quantity is rounded to three decimals.
    const QString quantita =
        ArrotondaDecimali(Currency::fromDouble(std::fabs(static_cast<double>(Qta))), 3).toDecimalText();
    int32_t esito = 0;
    if (Qta < 0 && (esito = inviaMeno()) != 0) return esito;
    if (Qta != 1.0f && (esito = inviaNumeroTesto(quantita, "* ")) != 0) return esito;
    QString riga =
        QStringLiteral("KX") + formattaImporto(Prezzo) + QStringLiteral("R") + QString::number(Reparto);
    if (!Descrizione.isEmpty() && gMAXTEXTLEN > 0)
        riga += QStringLiteral(" ") + driver::senzaDelimitatori(Descrizione, {}).left(gMAXTEXTLEN);
    if ((esito = comando(riga)) != 0) return esito;
    // Price 10, quantity 2 and 10 percent give 2.00. The sign of Qta counts as well: a return of 2
    // gives -2.00, which goes without a minus.
    if (Sconto != 0) {
        // The discount is worked out here and handed back to the caller.
        ScontoValore = ArrotondaDecimali(Currency::fromDouble(Prezzo.toDouble() * static_cast<double>(Qta) *
                                                              static_cast<double>(Sconto) / 100.0),
                                         2);
    }
    if (!ScontoValore.isZero()) {
        if (ScontoValore > Currency() && (esito = inviaMeno()) != 0) return esito;
        const Currency assoluto = ScontoValore < Currency() ? -ScontoValore : ScontoValore;
        if ((esito = inviaNumeroTesto(formattaImporto(assoluto), "GE")) != 0) return esito;
    }
    esito = 0;
    // The note prints after the amount was accepted, and its outcome becomes that of the row.
    if (Sconto != 0) {
        QString testo = Sconto > 0 ? QStringLiteral("(sconto ") + Format(Sconto, QStringLiteral("#0.0####")) +
                                         QStringLiteral("%)")
                                   : QStringLiteral("(magg. ") + Format(-Sconto, QStringLiteral("#0.0####")) +
                                         QStringLiteral("%)");
        esito = InviaTesto(testo);
    }
    m_subtotaleInviato = false;
    return esito;
}

// Here the amount wins over the percentage, the reverse of InviaRiga. Zero for both gives a plain
// subtotal, which is how InviaTotale uses it.
int32_t SwedaDriver::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (m_profilo.classe == Classe::S5000) return inviaSubtotaleCinquemila(ScontoValore, Sconto);
    nota(QStringLiteral(" - Invio subtotale"));
    int32_t esito = comando(QString::fromLatin1(m_profilo.primoSubtotale));
    if (esito != 0) return esito;
    // Set as soon as the subtotal is accepted, even if the discount after it is then refused.
    m_subtotaleInviato = true;
    pausa(m_imp.ritardoMessaggio);
    if (!ScontoValore.isZero()) {
        if (ScontoValore > Currency() && (esito = inviaMeno()) != 0) return esito;
        const double assoluto = std::fabs(ScontoValore.toDouble());
        // With MODO_SCONTO on, SWEDA_MASTER gets whole cents and no point: 1.50 goes as 150. The
        // small addition guards the floor against double noise, as 0.29 * 100 comes out just under
        // 29.
        const bool centesimi = m_profilo.classe == Classe::Master && m_imp.modoSconto;
        const float valore = centesimi ? static_cast<float>(std::floor(assoluto * 100.0 + 1e-9))
                                       : static_cast<float>(assoluto);
        // The discount's own outcome is reported: a refused discount is not a done subtotal.
        return inviaNumero(valore, "GE", 2, !centesimi);
    }
    if (Sconto == 0) return 0;
    // A percentage is followed by a second subtotal, whereas an amount is not.
    if (Sconto > 0 && (esito = inviaMeno()) != 0) return esito;
    esito = inviaNumero(std::fabs(Sconto), "% ", 2);
    pausa(m_imp.ritardoMessaggio);
    // With DISABLE_DUAL_SBTL at 1, SWEDA stops after the percentage and returns its outcome.
    if (m_profilo.classe == Classe::Sweda && m_imp.subtotaleSingolo) return esito;
    if (esito != 0) return esito;
    nota(QStringLiteral(" - Invio subtotale"));
    esito = comando(QStringLiteral("KXST"));
    pausa(m_imp.ritardoMessaggio);
    return esito;
}

// The SWEDA5000 form: the percentage comes before the amount, and only the percentage is followed
// by a second subtotal.
int32_t SwedaDriver::inviaSubtotaleCinquemila(Currency ScontoValore, float Sconto) {
    int32_t esito = comando(QStringLiteral("KXST"));
    if (esito != 0) return esito;
    m_subtotaleInviato = true;
    if (Sconto != 0) {
        // Only whole percentages are sent: 12.7 goes as 12.
        const int percentuale = static_cast<int>(std::fabs(std::floor(Sconto)));
        if (Sconto > 0 && (esito = inviaMeno()) != 0) return esito;
        if ((esito = inviaNumeroTesto(QString::number(percentuale), "% ")) != 0) return esito;
        return comando(QStringLiteral("KXST"));
    }
    if (!ScontoValore.isZero()) {
        if (ScontoValore > Currency() && (esito = inviaMeno()) != 0) return esito;
        const Currency assoluto = ScontoValore < Currency() ? -ScontoValore : ScontoValore;
        return inviaNumeroTesto(formattaImporto(assoluto), "GE");
    }
    return 0;
}

int32_t SwedaDriver::rigaCodiceFiscale(const QString& codice) {
    if (m_imp.geMode) log(QStringLiteral(" - GE_MODE"));
    // GE mode chooses between two commands for the same code, KXCF and KXFC.
    const QString riga = (m_imp.geMode ? QStringLiteral("KXCF") : QStringLiteral("KXFC")) + codice;
    log(QStringLiteral(" - Codice fiscale: ") + riga);
    return comando(riga);
}

// Either sends the code now or keeps it for InviaTotale, which sends it before the payment.
// SWEDA5000 always keeps it, Sweda204 always sends it, and the other two keep it only when FC_MODE
// is 1. For a kept code, 0 means stored; a refusal by the register shows up only in the result of
// InviaTotale.
int32_t SwedaDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    const QString codice = driver::senzaDelimitatori(CodiceFiscale, {});
    switch (m_profilo.classe) {
    case Classe::S5000:
        m_codiceFiscale = codice;
        return 0;
    case Classe::S204: {
        const int32_t esito = rigaCodiceFiscale(codice);
        pausa(m_imp.ritardoMessaggio);
        return esito;
    }
    case Classe::Sweda:
        if (m_imp.fcMode == 1) {
            m_codiceFiscale = codice;
            return 0;
        }
        break;
    case Classe::Master:
        if (m_imp.fcMode == 1) {
            m_codiceFiscale = codice;
            pausa(m_imp.ritardoMessaggio);
            return 0;
        }
        break;
    }
    const int32_t esito = rigaCodiceFiscale(codice);
    pausa(m_imp.ritardoMessaggio);
    // SWEDA_MASTER waits INTER_MSG_DELAY twice after the code.
    if (m_profilo.classe == Classe::Master) pausa(m_imp.ritardoMessaggio);
    return esito;
}

// Sends a kept tax code, if there is one, and then the payment. A refused subtotal or code ends
// the method before the payment, so the receipt is still unpaid.
int32_t SwedaDriver::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    int32_t esito = 0;
    Currency zero;
    float nessuno = 0;
    if (!m_codiceFiscale.isEmpty()) {
        // SWEDA_MASTER always closes the rows with a subtotal first; the others
        // only when none was sent since the last row.
        const bool subtotale =
            m_imp.fcMode == 1 && (m_profilo.classe == Classe::Master || !m_subtotaleInviato);
        // SWEDA5000 sends its kept code whatever FC_MODE says; there FC_MODE only decides whether
        // a subtotal may come first.
        const bool invia = m_profilo.classe == Classe::S5000 || m_imp.fcMode == 1;
        if (invia) {
            if (subtotale && (esito = InviaSubtotale(zero, nessuno)) != 0) return esito;
            pausa(m_imp.ritardoMessaggio);
            // Cleared before sending, so a refused code is not tried again by the next total.
            const QString codice = m_codiceFiscale;
            m_codiceFiscale.clear();
            if ((esito = rigaCodiceFiscale(codice)) != 0) return esito;
            pausa(m_imp.ritardoMessaggio);
        }
    }
    // A zero amount is left out and the payment key goes alone after KX.
    const QString riga = QStringLiteral("KX") + (Importo.isZero() ? QString() : formattaImporto(Importo)) +
                         tastoPagamento(TotType, TotNum);
    nota(QStringLiteral(" - Invio totale") + ora());
    nota(QStringLiteral("          '") + riga + QStringLiteral("'"));
    esito = comando(riga);
    pausa(m_imp.ritardoMessaggio);
    // The register asks for the payment again: one subtotal, then the same line once more. The
    // second outcome is final, so this cannot loop.
    if (esito == kRipetiPagamento) {
        InviaSubtotale(zero, nessuno);
        nota(QStringLiteral("          Ripeto invio totale"));
        esito = comando(riga);
        pausa(m_imp.ritardoMessaggio);
    }
    return esito;
}

int32_t SwedaDriver::InviaTesto(QString& Testo) {
    // An empty text or no room for one is done without a command.
    if (Testo.isEmpty() || gMAXTEXTLEN <= 0) return 0;
    if (m_profilo.classe == Classe::S5000)
        return comando(QStringLiteral("KXSE") + driver::senzaDelimitatori(Testo, {}).left(gMAXTEXTLEN));
    log(QStringLiteral(" - Invio testo libero"));
    // The limit applies to the text alone; the command letters added below come on top of it.
    const QString testo = testoComando(Testo, m_imp.livelloPulizia, m_imp.maiuscolo).left(gMAXTEXTLEN);
    QString riga;
    // Only SWEDA_MASTER in text mode 1 puts the text between KX and AC; the other cases use KXSE.
    if (m_profilo.classe == Classe::Master && m_imp.testoLibero == 1)
        riga = QStringLiteral("KX") + testo + QStringLiteral("AC");
    else
        riga = QStringLiteral("KXSE") + testo;
    // Replaced in the finished line, whose command letters contain no spaces, so only the text
    // changes.
    if (m_profilo.classe == Classe::Master && m_imp.spaziSottolineati)
        riga.replace(QLatin1Char(' '), QLatin1Char('_'));
    dump(toCp1252(riga), false);
    const int32_t esito = comando(riga);
    pausa(m_imp.ritardoMessaggio);
    return esito;
}

// Sends the closure, and if the register asks for the date, gives today's as ddMMyy and sends the
// closure again. A refused date ends the exchange with its outcome. The port is opened for this if
// it was closed, and then closed again.
int32_t SwedaDriver::InviaChiusuraFiscale() {
    if (m_profilo.classe == Classe::S204) return chiusura204();
    const bool eraChiusa = apriSeChiusa();
    const QString chiusura = QString::fromLatin1(m_profilo.chiusura);
    const QString data = QString::fromLatin1(m_profilo.prefissoData) +
                         Clock::today().toString(QStringLiteral("ddMMyy")) + QStringLiteral("ST");
    nota(QStringLiteral(" - Invio chiusura fiscale"));
    // Makes attendiEsito hold back done answers, so the steps that follow do not start too early;
    // it covers the date and the repeated closure as well.
    m_ascoltoChiusura = true;
    int32_t esito = comando(chiusura);
    if (esito == kRichiestaData) {
        pausa(m_imp.ritardoMessaggio);
        nota(QStringLiteral("          '") + data + QStringLiteral("'"));
        esito = comando(data);
        nota(QStringLiteral(" - Ripeto richiesta chiusura..."));
        if (esito == 0) {
            pausa(m_imp.ritardoMessaggio);
            esito = comando(chiusura);
        }
    }
    // The hold belongs to this closure only.
    m_ascoltoChiusura = false;
    pausa(m_imp.ritardoMessaggio);
    chiudiSeAperta(eraChiusa);
    return esito;
}

// Sweda204 closes in mode Z, so the mode changes first. After the command the method listens once
// more without sending: a date request may come as a second answer, and if none does, this takes
// the full EOT_DELAY. That extra wait does not alter esito; only a date request leads to new
// commands.
int32_t SwedaDriver::chiusura204() {
    const bool eraChiusa = apriSeChiusa();
    log(QStringLiteral("Invio chiusura fiscale"));
    int32_t esito = impostaModo(QStringLiteral("Z"));
    AttesaRegCassa(100);
    if (esito == 0) esito = comando(QStringLiteral("KZ0T1"));
    // The register may go on asking for the date.
    if (attendiEsito() == kRichiestaData) {
        pausa(m_imp.ritardoMessaggio);
        esito = comando(QStringLiteral("KZ") + Clock::today().toString(QStringLiteral("ddMMyy")) +
                        QStringLiteral("ST"));
        log(QStringLiteral("Ripeto richiesta chiusura..."));
        if (esito == 0) {
            pausa(m_imp.ritardoMessaggio);
            esito = comando(QStringLiteral("KZ0T1"));
        }
    }
    AttesaRegCassa(10);
    // Back to mode X only after a successful closure; on failure m_modo stays Z and the earlier
    // outcome is returned.
    if (esito == 0) esito = impostaModo(QStringLiteral("X"));
    pausa(m_imp.ritardoMessaggio);
    chiudiSeAperta(eraChiusa);
    return esito;
}

// Sweda204 must be in mode Z for this report and stays there afterwards; opening a receipt or
// asking for the totals report sets X again.
int32_t SwedaDriver::InviaGiornaleIVA() {
    const bool eraChiusa = apriSeChiusa();
    int32_t esito = 0;
    if (m_profilo.classe == Classe::S204) {
        log(QStringLiteral("Giornale IVa"));
        esito = impostaModo(QStringLiteral("Z"));
        AttesaRegCassa(100);
        if (esito == 0) esito = comando(QString::fromLatin1(m_profilo.giornale));
    } else {
        log(QStringLiteral(" - Giornale IVa"));
        esito = comando(QString::fromLatin1(m_profilo.giornale));
    }
    pausa(m_imp.ritardoMessaggio);
    chiudiSeAperta(eraChiusa);
    return esito;
}

// The three branches send 0 and T1 in their own way: Sweda204 after changing to mode X, SWEDA5000
// without a pause at the end, the others with the class's number prefix.
int32_t SwedaDriver::InviaRapportoTotali() {
    int32_t esito = 0;
    switch (m_profilo.classe) {
    case Classe::S204:
        log(QStringLiteral("Rapporto totali"));
        esito = impostaModo(QStringLiteral("X"));
        AttesaRegCassa(100);
        if (esito == 0) esito = comando(QStringLiteral("KX0T1"));
        break;
    case Classe::S5000:
        return inviaNumeroTesto(QStringLiteral("0"), "T1");
    default:
        log(QStringLiteral(" - Rapporto totali"));
        esito = inviaNumero(0, "T1", 0);
        break;
    }
    pausa(m_imp.ritardoMessaggio);
    return esito;
}

int32_t SwedaDriver::InviaConferma() {
    // SWEDA5000 has nothing to confirm and reports done.
    if (m_profilo.classe == Classe::S5000) return 0;
    return inviaTasto(QStringLiteral("T1"));
}

int32_t SwedaDriver::InviaAperturaCassetto() {
    nota(QStringLiteral(" - Apertura cassetto"));
    // Uses scrivi, not comando: no answer is awaited and 0 only says the command was written. An
    // answer that arrives before the next command is thrown away by it.
    scrivi(QStringLiteral("KXAC"));
    pausa(m_imp.ritardoMessaggio);
    return 0;
}

// No non-fiscal receipts on these registers.
int32_t SwedaDriver::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t SwedaDriver::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

// Tests the line with a Clear and returns its outcome. With fNoTest the tests end at some point,
// and later calls return 0 without touching the port.
int32_t SwedaDriver::VerificaRegistratoreConnesso() {
    if (fNoTest && m_testEseguito) return 0;
    if (m_profilo.classe == Classe::S204) scartaIngresso();
    const int32_t esito = inviaClear();
    // Calls in the first 10 seconds after creation do not count: a test at 4 seconds is repeated
    // on the next call, while one at 12 seconds is the last, whatever its outcome.
    if (fNoTest && m_creato.msecsTo(Clock::now()) > 10000) m_testEseguito = true;
    return esito;
}

} // namespace bn
