/*
 * Carries out the register operations with text commands whose fields are separated by "/", sent
 * through SendComando. The answer is kept as status flags and fields by applica, and campo reads
 * the fields until the next command replaces them. Most operations first call AttendiPronto, which
 * itself sends a command. VerificaRegistratoreConnesso loads the department table that rows need,
 * and the openings refresh the serial number that voids and refunds compare with. m_reso changes
 * how rows, payments and the closing behave between a refund's opening and the next document.
 */
#include "register/drivers/micrelec/MicrelecDriver.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/common/TestoDriver.h"

#include <cmath>

namespace bn {

using namespace micrelec;

namespace {
// Stands in while no serial number has been read. A real one does not match it, so annullo and
// apreReso then take any serial number they are given as another printer's.
const QString kSenzaMatricola = QStringLiteral("-----------");
constexpr QStringView kBarra = u"/";

// User texts lose "/" and control characters before they enter a command.
QString campoSicuro(const QString& t) {
    return driver::senzaDelimitatori(t, kBarra);
}
} // namespace

MicrelecDriver::MicrelecDriver(int16_t modello) : DriverComune(modello, FormaQuery::ConMatricola) {
    // "-1" in the first department means that the table has not been read yet;
    // VerificaRegistratoreConnesso looks for it.
    m_reparti[0].indice = QStringLiteral("-1");
    m_matricola = kSenzaMatricola;
}

MicrelecDriver::~MicrelecDriver() = default;

// MAXRETRY is raised to at least 1. The text length goes into the global gMAXTEXTLEN, not into
// m_imp, and the wait for a ready printer starts out equal to TIMEOUT.
void MicrelecDriver::leggiImpostazioni() {
    m_imp.maxRetry = static_cast<int16_t>(std::max(1, iniNumero("MAXRETRY", "3")));
    m_imp.timeout = static_cast<int16_t>(iniNumero("TIMEOUT", "5"));
    m_imp.cleanLevel = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "2"));
    gMAXTEXTLEN = static_cast<int16_t>(iniNumero("MAXTEXTLEN", "20"));
    leggiDebug();
    m_imp.delayOnBusy = static_cast<int16_t>(iniNumero("DELAY_ON_BUSY", "5"));
    m_imp.mappaSingola = ini("ABBINATOTNOMINALI", "");
    m_imp.mappaDoppia = ini("ABBINATOTNOMINALIXML7", "");
    m_timeoutPronto = m_imp.timeout;
}

// Dropping the fields along with the flags makes campo return empty strings, so values of an
// earlier answer cannot be taken for new ones.
void MicrelecDriver::azzeraStato() {
    m_occupato = m_errore = m_carta = m_fiscale = false;
    m_statoDevice = m_statoFiscale = 0;
    m_campi.reset();
}

// Replaces flags and fields together, so they describe the same answer. The error code itself is
// only logged; the rest of the driver sees just whether there was one.
void MicrelecDriver::applica(const Risposta& r) {
    log(QStringLiteral("Error: ") + QString::number(r.errore));
    log(QStringLiteral("DeviceStatus: ") + QString::number(r.statoDevice));
    log(QStringLiteral("FiscalStatus: ") + QString::number(r.statoFiscale));
    m_errore = r.errore != 0;
    m_statoDevice = r.statoDevice;
    m_statoFiscale = r.statoFiscale;
    m_campi = r.campi;
    log(QStringLiteral("Busy?: ") + (r.occupato() ? QStringLiteral("1") : QStringLiteral("0")));
    log(QStringLiteral("Fiscal?: ") + (r.fiscale() ? QStringLiteral("1") : QStringLiteral("0")));
    m_occupato = r.occupato();
    m_carta = r.carta();
    m_fiscale = r.fiscale();
}

// A missing answer, a negative index and a field beyond the last one give an empty string, so
// callers may ask for a field without checking the count.
QString MicrelecDriver::campo(int i) const {
    if (!m_campi || i < 0 || i >= m_campi->size()) return QString();
    return m_campi->at(i);
}

// Returns 0 when ready, otherwise the last state as bits: 1 busy, 2 error, 4 paper, so busy and
// paper together give 5. The printer is asked at least once, even with a wait of 0. The "a/"
// command replaces the stored fields: anything needed from an earlier answer must be copied before
// this call.
int16_t MicrelecDriver::AttendiPronto() {
    const float inizio = driver::inizioAttesa();
    int16_t stato = 0;
    do {
        SendComando(QStringLiteral("a/"), true);
        stato = static_cast<int16_t>((m_occupato ? 1 : 0) | (m_errore ? 2 : 0) | (m_carta ? 4 : 0));
        if (stato == 0) return 0;
    } while (!TimeoutScaduto(inizio, m_timeoutPronto));
    return stato;
}

// Departments count from 1 and the table from 0. A number outside 1 to 11 gives a rate of zero
// here; repartoValido is what refuses it.
Currency MicrelecDriver::aliquotaReparto(int reparto) const {
    if (reparto < 1 || reparto > 11) return Currency();
    return m_reparti[static_cast<size_t>(reparto - 1)].aliquota;
}

int32_t MicrelecDriver::repartoValido(int reparto) const {
    if (reparto < 1 || reparto > 11) return 310;
    return m_reparti[static_cast<size_t>(reparto - 1)].valido ? rdc::Fatto : 310;
}

// --- receipt ---

int32_t MicrelecDriver::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    QString nessuno;
    // The empty lottery code keeps the long form from sending its "I/" command.
    return InviaAperturaScontrino(NumeroScontrino, nessuno);
}

// Sends no command to open the receipt: it readies the driver's state and the printer. IsRT is
// called for the serial number it stores, and its answer is not used. Clearing m_reso and the tax
// code keeps those of the previous document out of this one. A lottery code is sent only in RT
// mode, and the result is then that of its command.
int32_t MicrelecDriver::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    try {
        IsRT();
        m_reso = false;
        m_codiceFiscale.clear();
        log(QStringLiteral("apertura scontrino"));
        const int16_t pronto = AttendiPronto();
        const QString codice = campoSicuro(CodiceLotteria).trimmed();
        if (!codice.isEmpty() && gModoRT)
            return SendComando(QStringLiteral("I/") + driver::pad(codice, 8) + QStringLiteral("/0/"), true);
        return pronto != 0 ? rdc::NonPronto : rdc::Fatto;
    } catch (const std::exception& e) {
        MsgBoxSistema(QStringLiteral("Errore ") + QString::fromLocal8Bit(e.what()) +
                          QStringLiteral(" su apertura scontrino"),
                      mb::OKOnly);
        return 310;
    }
}

int32_t MicrelecDriver::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                  Currency& ScontoValore, float& Sconto) {
    // Tested before anything is sent, so a row on a department that cannot be used costs no
    // exchange with the printer.
    if (const int32_t r = repartoValido(Reparto); r != rdc::Fatto) return r;
    if (AttendiPronto() != 0) return rdc::NonPronto;
    // Remembered for the special rows, which reuse this amount and department. It is the price
    // times the signed quantity before any discount: 2 at 3.00 leaves 6.00.
    m_ultimoImporto = Prezzo * static_cast<double>(Qta);
    m_ultimoReparto = Reparto;
    QString descrizione = campoSicuro(Descrizione).left(std::max<int>(0, gMAXTEXTLEN));
    descrizione = PulisciTestoStampante(descrizione, m_imp.cleanLevel, false);
    QString tipo;
    // The sign of the quantity is carried by the row type, as the quantity field is sent without
    // it: "R" for a negative one, otherwise "N" within a refund and "S" elsewhere.
    if (Qta >= 0)
        tipo = (m_reso ? QStringLiteral("3/N/") : QStringLiteral("3/S/"));
    else
        tipo = QStringLiteral("3/R/");
    const QString comando = tipo + descrizione + QStringLiteral("//") +
                            quantita(std::fabs(static_cast<double>(Qta))) + QLatin1Char('/') +
                            importo(Prezzo) + QLatin1Char('/') + QString::number(Reparto) + QLatin1Char('/') +
                            aliquota(aliquotaReparto(Reparto)) + QLatin1Char('/');
    if (const int32_t r = SendComando(comando, true); r != rdc::Fatto) return r;
    return inviaSconto(ScontoValore, Sconto, false);
}

// A value discount wins over a percentage. Surcharges of both kinds are not supported, a
// percentage above 100 gives 310, exactly 100 is accepted, and zero for both sends nothing.
// InviaRiga calls this once its row is accepted, so an error from here concerns the discount
// alone.
int32_t MicrelecDriver::inviaSconto(Currency ScontoValore, float Sconto, bool subtotale) {
    QString comando;
    if (ScontoValore > Currency()) {
        // Of the three digits at the end, the second is 1 for a discount on the subtotal and 0 for
        // one on the row; the third is 1 for a value and 0 for a percentage.
        comando = QStringLiteral("4/") + importo(ScontoValore) + QStringLiteral("/Sconto ") +
                  importoTesto(ScontoValore) +
                  (subtotale ? QStringLiteral("//0/1/1/") : QStringLiteral("//0/0/1/"));
    } else if (ScontoValore < Currency()) {
        return rdc::NonSupportato;
    } else if (Sconto > 100.0f) {
        return 310;
    } else if (Sconto > 0.0f) {
        comando = QStringLiteral("4/") + importo(Currency::fromDouble(static_cast<double>(Sconto))) +
                  (subtotale ? QStringLiteral("/Sconto //0/1/0/") : QStringLiteral("/Sconto //0/0/0/"));
    } else if (Sconto == 0.0f) {
        return rdc::Fatto;
    } else {
        return rdc::NonSupportato;
    }
    if (AttendiPronto() != 0) return rdc::NonPronto;
    return SendComando(comando, true);
}

// There is no subtotal command: without a discount this only checks that the printer is ready.
int32_t MicrelecDriver::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    return inviaSconto(ScontoValore, Sconto, true);
}

// Only stored. InviaTotale sends it ahead of the first payment, so it must arrive before that and
// after the opening, which clears it.
int32_t MicrelecDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_codiceFiscale = campoSicuro(CodiceFiscale);
    return rdc::Fatto;
}

int32_t MicrelecDriver::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    // The length picks the label: 13 characters or more go as "C.F. ", 9 to 12 as "P.IVA ", and
    // shorter ones are not sent. A code of 16 is therefore a "C.F. " and one of 11 a "P.IVA ".
    if (m_codiceFiscale.size() >= 9) {
        const QString etichetta =
            m_codiceFiscale.size() >= 13 ? QStringLiteral("C.F. ") : QStringLiteral("P.IVA ");
        const int32_t r =
            SendComando(QStringLiteral("7/1/5/") + etichetta + m_codiceFiscale + QLatin1Char('/'), true);
        // Cleared before the result is looked at, so a second payment on the same receipt does not
        // print the code again.
        m_codiceFiscale.clear();
        if (r != rdc::Fatto) return r;
    }
    // A refund takes no payment command; InviaChiusuraScontrino sends the one that ends it. The
    // tax code above is still printed.
    if (m_reso) return rdc::Fatto;
    bool tr = false;
    const QString tot = micrelec::totalizzatore(TotType, TotNum, m_imp.mappaSingola, m_imp.mappaDoppia, tr);
    // A payment the printer has no totalizer for is refused here, not sent empty.
    if (tot.isEmpty()) return rdc::Fallito;
    QString comando = QStringLiteral("5/") + tot + QLatin1Char('/') + importoPagamento(Importo) +
                      QStringLiteral("//1.000000//");
    if (tr && TotNum > 0) comando += QStringLiteral("//") + QString::number(TotNum);
    return SendComando(comando, true);
}

// Goes through InviaTotale as a payment of type "SP", so the same rules apply, the pending tax
// code included. The local variables are there because InviaTotale takes its arguments by
// reference.
int32_t MicrelecDriver::ScontoPagare(Currency& Importo) {
    QString sp = QStringLiteral("SP");
    int16_t zero = 0;
    return InviaTotale(Importo, sp, zero);
}

// The caller supplies the start of the command up to the quantity; amount, department and rate are
// added here. The department is that of the last InviaRiga, so a row must come first.
int32_t MicrelecDriver::rigaSpeciale(const QString& testa, Currency importoRiga) {
    if (const int32_t r = repartoValido(m_ultimoReparto); r != rdc::Fatto) return r;
    return SendComando(testa + importo(importoRiga) + QLatin1Char('/') + QString::number(m_ultimoReparto) +
                           QLatin1Char('/') + aliquota(aliquotaReparto(m_ultimoReparto)) + QLatin1Char('/'),
                       true);
}

int32_t MicrelecDriver::InviaRigaOmaggio() {
    // The gift is one piece at the whole amount of the last row: after 2 at 3.00 it is sent as 1
    // at 6.00. It has to follow its own row, since the next InviaRiga overwrites the amount.
    return rigaSpeciale(QStringLiteral("3/G/OMAGGIO//") + quantita(1.0) + QLatin1Char('/'), m_ultimoImporto);
}

int32_t MicrelecDriver::BuonoMonouso(Currency& Importo) {
    return rigaSpeciale(QStringLiteral("3/M/BUONO MONOUSO//") + quantita(1.0) + QLatin1Char('/'), Importo);
}

int32_t MicrelecDriver::StornoAcconto(Currency& Importo) {
    return rigaSpeciale(QStringLiteral("3/B///1/"), Importo);
}

// An ordinary receipt gets no closing command here, only the reading of its number, and a failure
// of that reading does not change the result. A refund is ended by a payment of 0.
int32_t MicrelecDriver::InviaChiusuraScontrino(int32_t&) {
    if (m_reso) {
        const int32_t r = SendComando(QStringLiteral("5/1/0////"), true);
        if (r != rdc::Fatto) {
            // The printer refused to close the refund: the caller must know.
            log(QStringLiteral("Chiusura reso rifiutata: ") + QString::number(r));
            return r;
        }
    }
    LeggiUltimoScontrino();
    return rdc::Fatto;
}

// Builds closure and receipt number as two four-digit halves. With receipt 37 and last closure 120
// the result is "01210037", because the receipt belongs to the day that the next closure will end.
// Whatever could not be read stays zero: "00000037" without the closure, "00000000" without the
// receipt.
void MicrelecDriver::LeggiUltimoScontrino() {
    if (gRTAbilitato <= 0) return;
    if (SendComando(QStringLiteral("9/"), true) != rdc::Fatto) {
        ImpostaUltimoScontrino(QStringLiteral("00000000"), m_matricola);
        return;
    }
    // Taken out before "i/" is sent, whose answer replaces these fields.
    const int scontrino = CInt(Val(campo(5)));
    const QString numScontrino = QString::number(scontrino).rightJustified(4, QLatin1Char('0'));
    if (SendComando(QStringLiteral("i/"), true) != rdc::Fatto) {
        ImpostaUltimoScontrino(QStringLiteral("0000") + numScontrino, m_matricola);
        log(QStringLiteral("Errore richiedendo numero ultima chiusura"));
        return;
    }
    const int chiusura = CLng(Val(campo(2))) + 1;
    ImpostaUltimoScontrino(QString::number(chiusura).rightJustified(4, QLatin1Char('0')) + numScontrino,
                           m_matricola);
}

int32_t MicrelecDriver::VerificaRegistratoreConnesso() {
    if (const int32_t r = SendComando(QStringLiteral("?/"), true); r != rdc::Fatto) return r;
    // The table is read once; later calls stop here after the "?/" check.
    if (m_reparti[0].indice != QLatin1String("-1")) return rdc::Fatto;
    log(QStringLiteral("Ask IVA"));
    if (const int32_t r = SendComando(QStringLiteral("e/"), true); r != rdc::Fatto) return r;
    // Copied now because each command in the loop below replaces the fields. Five rates are read
    // and the sixth entry stays zero, so a department with rate index 6 gets a rate of 0.
    std::array<Currency, 6> aliquote{};
    for (int i = 0; i < 5; ++i)
        aliquote[static_cast<size_t>(i)] = Currency::fromDouble(Val(campo(i)));
    // Runs downwards so that department 1, which holds the "-1" mark, is filled last. If the loop
    // is broken off at department 4, the mark is still there and the next call reads the whole
    // table again.
    for (int reparto = 10; reparto >= 1; --reparto) {
        if (AttendiPronto() != 0) return rdc::NonPronto;
        if (const int32_t r =
                SendComando(QStringLiteral("d/") + QString::number(reparto) + QLatin1Char('/'), true);
            r != rdc::Fatto)
            return r;
        Reparto& rep = m_reparti[static_cast<size_t>(reparto - 1)];
        const double k = Val(campo(1));
        if (k > 0) {
            const int indice = CInt(k);
            rep.indice = QString::number(indice);
            // Indexes count from 1, so index 2 takes aliquote[1]. An index above 6 has no rate:
            // the department is marked not valid and its rows are refused with 310.
            rep.valido = indice <= 6;
            rep.aliquota = rep.valido ? aliquote[static_cast<size_t>(indice - 1)] : Currency();
        } else {
            MsgBoxSistema(QStringLiteral("Dipartimento ") + QString::number(reparto) +
                              QStringLiteral(" non inizializzato nel campo IVA"),
                          mb::OKOnly);
            rep.aliquota = Currency();
            rep.indice = QStringLiteral("0");
            // A department without a rate index is reported to the user but stays usable, with a
            // rate of zero.
            rep.valido = true;
        }
    }
    return rdc::Fatto;
}

// --- documents and service operations ---

int32_t MicrelecDriver::annullo(const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura,
                                const QString& LocMatricola, const QString* CodiceLotteria) {
    if (!gModoRT) return rdc::NonSupportato;
    const QString matricola = campoSicuro(LocMatricola);
    const QString riferimento = QStringLiteral("+/1/") + data(DataSco) + QLatin1Char('/') +
                                numero(NumChiusura) + QLatin1Char('/') + numero(NumSco) + QLatin1Char('/');
    // An empty serial number or this printer's own takes the short command below. For another
    // printer's document the result is 80 where soloDocumentiPropri() holds.
    if (!matricola.isEmpty() && matricola != m_matricola) {
        if (soloDocumentiPropri()) return 80;
        const QString lotteria = CodiceLotteria ? campoSicuro(*CodiceLotteria) : QString();
        // The lottery field is written even when empty, so that the serial number after it keeps
        // its place.
        return SendComando(riferimento + lotteria + QLatin1Char('/') + matricola + QLatin1Char('/'), true);
    }
    return SendComando(riferimento, true);
}

int32_t MicrelecDriver::apreReso(const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura,
                                 const QString& LocMatricola, const QString* CodiceLotteria) {
    if (!gModoRT) return rdc::NonSupportato;
    const QString matricola = campoSicuro(LocMatricola);
    const QString riferimento = QStringLiteral("-/") + data(DataSco) + QLatin1Char('/') +
                                numero(NumChiusura) + QLatin1Char('/') + numero(NumSco) + QLatin1Char('/');
    if (!matricola.isEmpty() && matricola != m_matricola) {
        if (soloDocumentiPropri()) return 80;
        QString comando = riferimento + matricola + QLatin1Char('/');
        if (CodiceLotteria) {
            const QString lotteria = campoSicuro(*CodiceLotteria);
            // Here the lottery code comes after the serial number, so a blank one can simply be
            // left off.
            if (!lotteria.trimmed().isEmpty()) comando += lotteria + QLatin1Char('/');
        }
        return SendComando(comando, true);
    }
    const int32_t r = SendComando(
        matricolaNelResoProprio() ? riferimento + m_matricola + QLatin1Char('/') : riferimento, true);
    // From here rows go as "3/N/", InviaTotale sends no payment and InviaChiusuraScontrino sends
    // the closing command. Both document openings clear the flag, so they must not be called after
    // this one for the same refund.
    m_reso = true;
    return r;
}

int32_t MicrelecDriver::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                         QString& LocMatricola) {
    return annullo(DataSco, NumSco, NumChiusura, LocMatricola, nullptr);
}

int32_t MicrelecDriver::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                 QString& LocMatricola) {
    return apreReso(DataSco, NumSco, NumChiusura, LocMatricola, nullptr);
}

// No command opens the document on the printer; the texts follow directly and "m/" in
// InviaChiusuraScontrinoNF ends it.
int32_t MicrelecDriver::InviaAperturaScontrinoNF(int32_t&) {
    IsRT();
    if (AttendiPronto() != 0) return rdc::NonPronto;
    m_reso = false;
    return rdc::Fatto;
}

int32_t MicrelecDriver::InviaChiusuraScontrinoNF(int32_t&) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    return SendComando(QStringLiteral("m/"), true);
}

int32_t MicrelecDriver::InviaTesto(QString& Testo) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    const QString testo = campoSicuro(Testo);
    // A blank line is reported as done without being sent.
    if (testo.trimmed().isEmpty()) return rdc::Fatto;
    return SendComando(
        QStringLiteral("7/1/1/") + testo.left(std::max<int>(0, gMAXTEXTLEN)) + QLatin1Char('/'), true);
}

int32_t MicrelecDriver::InviaVarCourtesy(QString& Riga) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    const QString t = campoSicuro(Riga);
    // The text is spread over three fields of 32 characters and anything beyond 96 is dropped. One
    // of 40 characters fills the first field, puts 8 in the second and leaves the third empty.
    return SendComando(QStringLiteral("j/") + t.mid(0, 32) + QLatin1Char('/') + t.mid(32, 32) +
                           QLatin1Char('/') + t.mid(64, 32) + QStringLiteral("/0/"),
                       true);
}

int32_t MicrelecDriver::InviaCourtesy(QStringList&) {
    return rdc::NonSupportato;
}

int32_t MicrelecDriver::InviaIntestazione(QStringList&) {
    return rdc::NonSupportato;
}

int32_t MicrelecDriver::Display(QString& M1, QString& M2, int16_t&) {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    int32_t r = SendComando(QStringLiteral("7/0/1/") + campoSicuro(M1).left(20) + QLatin1Char('/'), true);
    const QString riga2 = campoSicuro(M2);
    // The second display line is sent only if the first was accepted and there is something to
    // show.
    if (r == rdc::Fatto && !riga2.trimmed().isEmpty())
        r = SendComando(QStringLiteral("7/0/2/") + riga2.left(20) + QLatin1Char('/'), true);
    return r;
}

int32_t MicrelecDriver::InviaAperturaCassetto() {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    return SendComando(QStringLiteral("q/1/"), true);
}

int32_t MicrelecDriver::InviaRapportoTotali() {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    return SendComando(QStringLiteral("x/4/1/10/"), true);
}

int32_t MicrelecDriver::InviaChiusuraFiscale() {
    if (AttendiPronto() != 0) return rdc::NonPronto;
    const int32_t r = SendComando(QStringLiteral("x/7/0/0/"), true);
    // Reads back the number of the closure for the caller's information. It is passed on as it is,
    // 121 as "0121", without the plus one that LeggiUltimoScontrino needs for an open day. The
    // method's result stays that of the closure command.
    if (gModoRT && (gRTAbilitato & 1) != 0) {
        if (SendComando(QStringLiteral("i/"), true) != rdc::Fatto)
            log(QStringLiteral("Errore richiedendo numero ultima chiusura"));
        else
            SegnalaTesto(QString::number(CLng(Val(campo(2)))).rightJustified(4, QLatin1Char('0')));
    }
    return r;
}

int32_t MicrelecDriver::InviaGiornaleIVA() {
    return rdc::NonSupportato;
}

int32_t MicrelecDriver::RistampaScontrino(QDateTime&, int16_t& NumSco) {
    const QString n = QString::number(NumSco);
    // The command takes a range of receipts; the same number at both ends asks for one.
    return SendComando(QStringLiteral("@/1/1//") + n + QLatin1Char('/') + n + QStringLiteral("///1/"), true);
}

int32_t MicrelecDriver::InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                                       QString& Barcode) {
    // These replacements change the caller's string. They come before senzaDelimitatori, which
    // would otherwise drop the "/" and the line ends instead of translating them. The CR LF pair
    // goes first: it becomes two backslashes, while a CR on its own becomes one.
    Barcode.replace(QLatin1Char('/'), QLatin1Char('~'));
    Barcode.replace(QStringLiteral("\r\n"), QStringLiteral("\\\\"));
    Barcode.replace(QLatin1Char('\r'), QLatin1Char('\\'));
    const QString codice = driver::senzaDelimitatori(Barcode, kBarra);
    if (BarcodeType == QLatin1String("QR"))
        return SendComando(QStringLiteral("[/24/0/0/99/") + QString::number(codice.size()) +
                               QLatin1Char('/') + codice + QLatin1Char('/'),
                           true);
    struct Tipo {
        const char* nome;
        const char* codice;
        int inizio, lunghezza; // -1: the whole code with its length
    };
    // For the fixed-length types only the part from inizio for lunghezza characters is sent. An
    // EAN13 code goes out as its first 12 digits, without the check digit.
    static const Tipo tipi[] = {{"EAN13", "67", 0, 12},
                                {"EAN8", "68", 0, 7},
                                {"UPCA", "65", 1, 11},
                                {"CODE39", "69", 0, -1},
                                {"CODE128", "73", 0, -1}};
    for (const Tipo& t : tipi) {
        if (BarcodeType != QLatin1String(t.nome)) continue;
        // The height is limited to 40 to 200 in the caller's variable too: 20 becomes 40 and 300
        // becomes 200.
        BarcodeHeigth = std::clamp<int16_t>(BarcodeHeigth, 40, 200);
        const QString testo = BarcodeInChiaro ? QStringLiteral("2") : QStringLiteral("0");
        QString corpo = QStringLiteral("[/") + QString::number(BarcodeHeigth) + QStringLiteral("/2/") +
                        testo + QLatin1Char('/') + QLatin1String(t.codice) + QLatin1Char('/');
        if (t.lunghezza < 0)
            corpo += QString::number(codice.size()) + QLatin1Char('/') + codice + QLatin1Char('/');
        else
            corpo += QString::number(t.lunghezza) + QLatin1Char('/') + codice.mid(t.inizio, t.lunghezza) +
                     QLatin1Char('/');
        return SendComando(corpo, true);
    }
    // A type that is not in the table prints nothing and still counts as done.
    return rdc::Fatto;
}

// Asks for the status and joins two of its fields around an "M": field 0 "AB1234" and field 2 "7"
// give "ABM71234". An error flag or fewer than three fields gives an empty string.
QString MicrelecDriver::GetSerialNo() {
    SendComando(QStringLiteral("a/"), true);
    if (m_errore || !m_campi || m_campi->size() < 3) return QString();
    const QString f0 = m_campi->at(0);
    return f0.left(2) + QLatin1Char('M') + m_campi->at(2) + f0.mid(2);
}

bool MicrelecDriver::IsRT() {
    if (SendComando(QStringLiteral(",/10"), true) != rdc::Fatto) return false;
    // Worked out before GetSerialNo, whose own command replaces the fields.
    const bool rt = campo(0) == QLatin1String("1");
    const QString m = GetSerialNo();
    // Refreshed at each successful call, falling back to the dashes when no serial number comes
    // back. If the "," command fails, the method has already returned and the previous one is
    // kept.
    m_matricola = m.isEmpty() ? kSenzaMatricola : m;
    return rt;
}

} // namespace bn
