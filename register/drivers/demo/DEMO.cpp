/*
 * Simulates a cash register: calls are recorded, shown as receipt lines in a window and booked in
 * the day totals that totali_demo keeps. An opening goes through apri(), which clears the
 * receipt's state; rows, subtotals and payments then move m_totale, m_pagato and the pending
 * contributions in m_apporti. InviaChiusuraScontrino() hands those contributions over in one step,
 * so a receipt left open changes nothing in the day. In a refund m_reso turns the amounts
 * negative, while m_pagato stays positive.
 */
#include "register/drivers/demo/DEMO.h"

#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"

namespace bn {

namespace {

// Seven significant digits hide the noise of widening a float: 0.1 is recorded as 0.1 and not as
// 0.1000000015.
QString a(float v) {
    return QString::number(static_cast<double>(v), 'g', 7);
}
QString a(Currency v) {
    return v.toDecimalText();
}
// Also takes the int16_t arguments, which promote to int rather than convert to float or bool.
QString a(int32_t v) {
    return QString::number(v);
}
QString a(bool v) {
    return v ? QStringLiteral("True") : QStringLiteral("False");
}
QString a(const QStringList& v) {
    return u'[' + v.join(u'|') + u']';
}
// An invalid date gives an empty text, and a time of exactly midnight is taken as a date without a
// time.
QString a(const QDateTime& v) {
    if (!v.isValid()) return {};
    return v.time() == QTime(0, 0) ? v.toString(QStringLiteral("yyyy-MM-dd"))
                                   : v.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString euro(Currency v) {
    return Format(v, QStringLiteral("#,##0.00"));
}
QString data(const QDateTime& v) {
    return Format(v, QStringLiteral("dd/mm/yyyy"));
}

// The match is exact, including case; a code that is not in the table falls back to the number, as
// in "TOTALE 5".
QString descrizionePagamento(const QString& tipo, int16_t numero) {
    static const std::pair<const char*, const char*> nomi[] = {{"C", "CONTANTI"},
                                                               {"R", "CARTA DI CREDITO"},
                                                               {"B", "BANCOMAT"},
                                                               {"N", "CREDITO"},
                                                               {"A", "ASSEGNI"},
                                                               {"P", "BUONI PASTO"},
                                                               {"S", "CARTA PREPAGATA"},
                                                               {"CM", "NON PAGATO BENI"},
                                                               {"CS", "NON PAGATO SERVIZI"},
                                                               {"CF", "NON PAGATO FATTURA"},
                                                               {"SN", "NON PAGATO SSN"},
                                                               {"TR", "TICKET"}};
    for (const auto& [code, name] : nomi) {
        if (tipo == QLatin1String(code)) return QString::fromLatin1(name);
    }
    return QStringLiteral("TOTALE %1").arg(numero);
}

} // namespace

// Gives the call as it would be written, for example "Display(A, B, 1)".
QString DEMO::Ricevuta::testo() const {
    return operazione + u'(' + argomenti.join(QStringLiteral(", ")) + u')';
}

// Sets two globals that outlive this object. DEBUG must be exactly the text "1", whereas
// IN_RT_MODE is compared as a number.
DEMO::DEMO() {
    gDebugRegCassa =
        IniRegCassa(QStringLiteral("DEBUG"), QStringLiteral("0"), QStringLiteral("0")) == QLatin1String("1");
    gModoRT =
        Val(IniRegCassa(QStringLiteral("IN_RT_MODE"), QStringLiteral("1"), QStringLiteral("CONFIG"))) == 1;
    MsgBoxSistema(gModoRT ? QStringLiteral("Registratore simulato in modalità RT")
                          : QStringLiteral("Registratore simulato in modalità MF"),
                  mb::OKOnly);
}

DEMO::~DEMO() = default;

QStringList DEMO::RicevuteTesto() const {
    QStringList out;
    for (const Ricevuta& r : m_ricevute)
        out << r.testo();
    return out;
}

// Callers run this first, so a call that is refused later is still in the list, with its arguments
// as they were on entry. Entries keep the order of the calls.
void DEMO::ricevi(const QString& operazione, const QStringList& argomenti) {
    m_ricevute.append({operazione, argomenti});
    if (gLog) ScriviLog(operazione + u' ' + argomenti.join(QStringLiteral(" | ")), *gLog);
}

void DEMO::stampa(const QString& riga, bool grassetto) {
    frmScontrinoDemo::istanza().StampaRiga(riga, grassetto);
}

// A non-fiscal document (a pre-bill, a copy) is not in the day totals. The
// open receipt's amounts reach the day only when it closes: a receipt that
// never closed leaves the day as it was.
void DEMO::conta(int16_t reparto, Currency importo) {
    if (!m_fiscale) return;
    m_apporti[totali_demo::chiaveReparto(reparto)] += importo;
}

// Same rule as for departments, keyed by payment. Amounts carry their sign: change and refunds
// come in negative and lower the entry.
void DEMO::conta(const QString& tipo, int16_t numero, Currency importo) {
    if (!m_fiscale) return;
    m_apporti[totali_demo::chiavePagamento(tipo, numero)] += importo;
}

// Asks totali_demo to void the receipt and prints the reason when it cannot. Success is printed by
// the callers, whose wording differs. A receipt of a day already closed counts as done.
int32_t DEMO::annulla(int16_t numero, int16_t chiusura) {
    switch (totali_demo::annullaScontrino(numero, chiusura)) {
    case totali_demo::EsitoAnnullo::Annullato:
    case totali_demo::EsitoAnnullo::GiornoChiuso:
        return rdc::Fatto;
    case totali_demo::EsitoAnnullo::GiaAnnullato:
        stampa(QStringLiteral("SCONTRINO %1 GIA' ANNULLATO").arg(numero), true);
        return rdc::Fallito;
    case totali_demo::EsitoAnnullo::NonRegistrato:
        stampa(QStringLiteral("ANNULLO SCONTRINO %1 NON ESEGUITO: MEMORIA NON SCRIVIBILE").arg(numero), true);
        return rdc::Fallito;
    case totali_demo::EsitoAnnullo::Sconosciuto:
        break;
    }
    stampa(QStringLiteral("SCONTRINO %1 CHIUSURA %2 NON TROVATO").arg(numero).arg(chiusura), true);
    return rdc::Fallito;
}

// Starts every kind of document from a clean state, discarding the contributions of one that was
// never closed. A number of 0 leaves the choice to InviaChiusuraScontrino(). As m_reso is cleared
// here, a refund has to set it after this call.
void DEMO::apri(bool fiscale, int32_t numero, const QString& lotteria) {
    m_fiscale = fiscale;
    m_numeroAperto = numero;
    m_totale = Currency();
    m_pagato = Currency();
    m_reso = false;
    m_righe.clear();
    m_apporti.clear();
    frmScontrinoDemo& w = frmScontrinoDemo::istanza();
    w.show();
    stampa(QString(32, u'='));
    for (const QString& r : totali_demo::intestazione())
        stampa(r);
    stampa(fiscale ? QStringLiteral("SCONTRINO FISCALE") : QStringLiteral("DOCUMENTO NON FISCALE"), true);
    if (!lotteria.isEmpty()) stampa(QStringLiteral("CODICE LOTTERIA ") + lotteria);
}

// Only the receipt and closure numbers select what is voided; the amount and LocMatricola are just
// recorded, and the date appears on the slip.
int32_t DEMO::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                               QString& LocMatricola) {
    ricevi(QStringLiteral("AnnullaDocumento"),
           {a(DataSco), a(NumSco), a(NumChiusura), a(Importo), LocMatricola});
    frmScontrinoDemo::istanza().show();
    const int32_t esito = annulla(NumSco, NumChiusura);
    if (esito == rdc::Fatto)
        stampa(QStringLiteral("ANNULLO SCONTRINO %1 CHIUSURA %2 DEL %3")
                   .arg(NumSco)
                   .arg(NumChiusura)
                   .arg(data(DataSco)),
               true);
    return esito;
}

// Voids in the same way as the form without a lottery code, which here is only recorded and
// printed.
int32_t DEMO::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                               QString& LocMatricola, QString& CodiceLotteria) {
    ricevi(QStringLiteral("AnnullaDocumento"),
           {a(DataSco), a(NumSco), a(NumChiusura), a(Importo), LocMatricola, CodiceLotteria});
    frmScontrinoDemo::istanza().show();
    const int32_t esito = annulla(NumSco, NumChiusura);
    if (esito == rdc::Fatto)
        stampa(QStringLiteral("ANNULLO SCONTRINO %1 CHIUSURA %2 DEL %3 LOTTERIA %4")
                   .arg(NumSco)
                   .arg(NumChiusura)
                   .arg(data(DataSco), CodiceLotteria),
               true);
    return esito;
}

int32_t DEMO::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                       QString& LocMatricola) {
    ricevi(QStringLiteral("InviaAperturaPraticaReso"), {a(DataSco), a(NumSco), a(NumChiusura), LocMatricola});
    apri(true, 0, QString());
    // Must follow apri(), which resets it. From here on rows are booked negative, and payments
    // count as money handed back.
    m_reso = true;
    stampa(QStringLiteral("RESO SU SCONTRINO %1 CHIUSURA %2 DEL %3")
               .arg(NumSco)
               .arg(NumChiusura)
               .arg(data(DataSco)),
           true);
    return rdc::Fatto;
}

int32_t DEMO::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                       QString& LocMatricola, QString& CodiceLotteria) {
    ricevi(QStringLiteral("InviaAperturaPraticaReso"),
           {a(DataSco), a(NumSco), a(NumChiusura), LocMatricola, CodiceLotteria});
    // The lottery code is printed by apri() under the heading; the rest matches the form without
    // one.
    apri(true, 0, CodiceLotteria);
    m_reso = true;
    stampa(QStringLiteral("RESO SU SCONTRINO %1 CHIUSURA %2 DEL %3")
               .arg(NumSco)
               .arg(NumChiusura)
               .arg(data(DataSco)),
           true);
    return rdc::Fatto;
}

int32_t DEMO::Display(QString& M1, QString& M2, int16_t& D) {
    ricevi(QStringLiteral("Display"), {M1, M2, a(D)});
    stampa(QStringLiteral("DISPLAY: ") + M1 + QStringLiteral(" / ") + M2);
    return rdc::Fatto;
}

int32_t DEMO::InviaVarCourtesy(QString& Riga) {
    ricevi(QStringLiteral("InviaVarCourtesy"), {Riga});
    stampa(QStringLiteral("DISPLAY: ") + Riga);
    return rdc::Fatto;
}

int32_t DEMO::InviaCourtesy(QStringList& Righe) {
    ricevi(QStringLiteral("InviaCourtesy"), {a(Righe)});
    for (const QString& r : Righe)
        stampa(QStringLiteral("CORTESIA: ") + r);
    return rdc::Fatto;
}

int32_t DEMO::InviaIntestazione(QStringList& Righe) {
    ricevi(QStringLiteral("InviaIntestazione"), {a(Righe)});
    // Saved before it is printed, so the window does not show a heading that the memory refused.
    if (!totali_demo::salvaIntestazione(Righe)) return rdc::Fallito;
    stampa(QStringLiteral("INTESTAZIONE"), true);
    for (const QString& r : Righe)
        stampa(r);
    return rdc::Fatto;
}

int32_t DEMO::InviaConferma() {
    ricevi(QStringLiteral("InviaConferma"), {});
    return rdc::Fatto;
}

int32_t DEMO::PaperEndResume() {
    ricevi(QStringLiteral("PaperEndResume"), {});
    return rdc::Fatto;
}

int32_t DEMO::InviaChiusuraFiscale() {
    ricevi(QStringLiteral("InviaChiusuraFiscale"), {});
    frmScontrinoDemo::istanza().show();
    // A closure the memory cannot take is not made: the day stays open.
    const QStringList rapporto = totali_demo::righeRapporto();
    // Read, like the report lines, before the closure is made, so the slip carries the number and
    // totals of the day being closed whatever the call below changes.
    const int32_t chiusura = totali_demo::numeroChiusura();
    if (!totali_demo::chiusuraFiscale()) {
        stampa(QStringLiteral("CHIUSURA FISCALE NON ESEGUITA: MEMORIA NON SCRIVIBILE"), true);
        return rdc::Fallito;
    }
    stampa(QStringLiteral("CHIUSURA FISCALE N. %1").arg(chiusura), true);
    for (const QString& r : rapporto)
        stampa(r);
    return rdc::Fatto;
}

int32_t DEMO::InviaGiornaleIVA() {
    ricevi(QStringLiteral("InviaGiornaleIVA"), {});
    stampa(QStringLiteral("GIORNALE IVA"), true);
    // Covers departments 0 to 19 and skips those with a zero total.
    for (int r = 0; r < 20; ++r) {
        if (const Currency v = totali_demo::reparto(r); !v.isZero())
            stampa(QStringLiteral("REPARTO %1  ").arg(r, 2) + euro(v));
    }
    return rdc::Fatto;
}

// Books a payment under its type and number. An amount above what is due is booked in full here;
// the change is taken off at closing. The caller's Importo is not altered, even when the amount is
// worked out here.
int32_t DEMO::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    ricevi(QStringLiteral("InviaTotale"), {a(Importo), TotType, a(TotNum)});
    // An amount of 0 or less pays whatever is still due, as a register does.
    Currency pagato = Importo;
    if (!(Importo > Currency())) {
        // A refund's total is negative, so it is turned round first: with m_totale at -20.00 and
        // 5.00 already paid back, 15.00 is due. A receipt already overpaid would give a negative
        // amount, which becomes 0.
        pagato = (m_reso ? -m_totale : m_totale) - m_pagato;
        if (pagato < Currency()) pagato = Currency();
    }
    // Stays positive in sales and refunds alike; only the amount booked in the day carries the
    // refund's sign.
    m_pagato += pagato;
    // A refund pays the money back: it leaves the day's takings.
    const Currency movimento = m_reso ? -pagato : pagato;
    conta(TotType, TotNum, movimento);
    stampa(descrizionePagamento(TotType, TotNum) + QStringLiteral("  ") + euro(movimento));
    return rdc::Fatto;
}

// Changes the total and spreads the change over the rows' departments. On 50.00, 10 percent gives
// -5.00 and a total of 45.00. On a refund of -50.00 the same percentage gives +5.00 by itself,
// while a fixed amount has to have its sign turned.
int32_t DEMO::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    ricevi(QStringLiteral("InviaSubtotale"), {a(ScontoValore), a(Sconto)});
    // Above 0 a discount, below 0 a surcharge, as the drivers take them.
    const Currency variazione = -(m_reso ? -ScontoValore : ScontoValore) -
                                ArrotondaDecimali(m_totale * (static_cast<double>(Sconto) / 100.0), 2);
    m_totale += variazione;
    // It lowers the departments of the rows before it.
    const std::vector<Currency> quote = totali_demo::ripartisci(m_righe, variazione);
    // Share i belongs to row i, so the two lists must keep the same order. The rows keep their own
    // amounts; only the day's contributions move.
    for (size_t i = 0; i < quote.size(); ++i)
        conta(m_righe[i].first, quote[i]);
    if (!ScontoValore.isZero()) stampa(QStringLiteral("SCONTO  ") + euro(-ScontoValore));
    stampa(QStringLiteral("SUBTOTALE  ") + euro(m_totale));
    return rdc::Fatto;
}

// Adds the row to the total, to its department and to the list that later subtotals are spread
// over. A refund turns the sign: a row worth 6.00 is booked as -6.00.
int32_t DEMO::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                        Currency& ScontoValore, float& Sconto) {
    ricevi(QStringLiteral("InviaRiga"),
           {a(Qta), a(Prezzo), a(Reparto), Descrizione, a(ScontoValore), a(Sconto)});
    // The percentage comes with the drivers' sign: above 0 a discount, below
    // 0 a surcharge. The row is taken to the cent as the till takes it, so
    // that the receipt's total is the stored sale's.
    Currency importo = totali_demo::importoRiga(Qta, Prezzo, ScontoValore, Sconto);
    // A refund's rows are goods coming back: they leave the day's takings.
    if (m_reso) importo = -importo;
    m_totale += importo;
    // Kept with the department so that InviaRigaOmaggio() can take this row off again.
    m_ultimaRiga = importo;
    m_ultimoReparto = Reparto;
    m_righe.push_back({Reparto, importo});
    conta(Reparto, importo);
    // A negative quantity is labelled as a reversal.
    stampa(Qta < 0 ? QStringLiteral("STORNO ") + Descrizione : Descrizione);
    stampa(
        QStringLiteral("   %1 x %2  R%3  %4").arg(CStr(Qta), euro(Prezzo)).arg(Reparto).arg(euro(importo)));
    if (Sconto > 0) stampa(QStringLiteral("   SCONTO %1%").arg(CStr(Sconto)));
    // The sign is turned for printing: -5 shows as a surcharge of 5%.
    if (Sconto < 0) stampa(QStringLiteral("   MAGGIORAZIONE %1%").arg(CStr(-Sconto)));
    return rdc::Fatto;
}

// A number above 0 is kept for the closing; with 0 the receipt gets its number there.
int32_t DEMO::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    ricevi(QStringLiteral("InviaAperturaScontrino"), {a(NumeroScontrino)});
    apri(true, NumeroScontrino, QString());
    return rdc::Fatto;
}

int32_t DEMO::InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) {
    ricevi(QStringLiteral("InviaAperturaScontrino"), {a(NumeroScontrino), CodiceLotteria});
    apri(true, NumeroScontrino, CodiceLotteria);
    return rdc::Fatto;
}

// Numbers the receipt, takes the change out of the cash and hands the contributions to the day's
// memory. The state is cleared only once that has succeeded, so a refused closing can be tried
// again. The number used is not written back to the parameter.
int32_t DEMO::InviaChiusuraScontrino(int32_t& NumeroScontrino) {
    ricevi(QStringLiteral("InviaChiusuraScontrino"), {a(NumeroScontrino)});
    // The numbers go on from the day's last receipt, across the program's
    // starts, until the closure.
    const int32_t aperto = NumeroScontrino > 0 ? NumeroScontrino : m_numeroAperto;
    // The number given here wins over the one given at opening. If both are 0 and the last receipt
    // was 41, this one becomes 42.
    const int32_t numero = aperto > 0 ? aperto : totali_demo::ultimoScontrino() + 1;
    const int32_t chiusura = totali_demo::numeroChiusura();
    // The change leaves the drawer in cash: the day's cash total counts what
    // stayed, not what was tendered.
    Currency resto;
    // With a total of 7.50 and 10.00 paid, resto is 2.50 and the cash entry drops by that much,
    // leaving 7.50 if the payment was cash. Refunds and negative totals give no change.
    if (!m_reso && m_totale >= Currency() && m_pagato > m_totale) {
        resto = m_pagato - m_totale;
        conta(QStringLiteral("C"), 0, -resto);
    }
    // The receipt is in the day whole, with its number, or the register
    // refuses to close it.
    if (!totali_demo::registraScontrino(numero, chiusura, m_fiscale ? m_apporti : totali_demo::Apporti{},
                                        m_fiscale)) {
        // Puts the change back, because a second attempt works it out again and would otherwise
        // take it from the cash twice.
        if (!resto.isZero()) m_apporti[totali_demo::chiavePagamento(QStringLiteral("C"), 0)] += resto;
        stampa(QStringLiteral("SCONTRINO NON CHIUSO: MEMORIA DEL REGISTRATORE NON SCRIVIBILE"), true);
        return rdc::Fallito;
    }
    stampa(QStringLiteral("TOTALE  ") + euro(m_totale), true);
    if (!resto.isZero()) stampa(QStringLiteral("RESTO  ") + euro(resto));
    // m_totale and m_righe are left for apri() to clear.
    m_apporti.clear();
    m_pagato = Currency();
    m_reso = false;
    stampa(Format(Clock::now(), QStringLiteral("dd/mm/yyyy hh:nn")) +
           QStringLiteral("  SCONTRINO N. %1").arg(numero));
    // Closure and receipt numbers are joined as four digits each: closure 12 and receipt 42 give
    // "00120042".
    ImpostaUltimoScontrino(Format(chiusura, QStringLiteral("0000")) + Format(numero, QStringLiteral("0000")),
                           GetSerialNo());
    // Without this, a closing that follows with no new opening would reuse the number.
    m_numeroAperto = 0;
    return rdc::Fatto;
}

// Reads from the stored day and not from the open receipt, so a document still open is not
// reported. The structure is reset first, so no old value survives in a field that is not filled
// here. This query is not added to the recorded calls.
int32_t DEMO::LeggiUltimoDocumento(UltimoDocumento& Documento) {
    Documento = UltimoDocumento{};
    Documento.chiusura = totali_demo::numeroChiusura();
    Documento.numero = totali_demo::ultimoScontrino();
    Documento.matricola = GetSerialNo();
    return rdc::Fatto;
}

// Rows and payments still move the totals shown in the window, but conta() ignores them while
// m_fiscale is false.
int32_t DEMO::InviaAperturaScontrinoNF(int32_t& NumeroScontrino) {
    ricevi(QStringLiteral("InviaAperturaScontrinoNF"), {a(NumeroScontrino)});
    apri(false, NumeroScontrino, QString());
    return rdc::Fatto;
}

// Uses up no receipt number and writes nothing to the day's memory.
int32_t DEMO::InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) {
    ricevi(QStringLiteral("InviaChiusuraScontrinoNF"), {a(NumeroScontrino)});
    stampa(QStringLiteral("FINE DOCUMENTO NON FISCALE"), true);
    m_fiscale = true; // the register is back in its fiscal state
    return rdc::Fatto;
}

int32_t DEMO::InviaAperturaCassetto() {
    ricevi(QStringLiteral("InviaAperturaCassetto"), {});
    stampa(QStringLiteral("APERTURA CASSETTO"));
    return rdc::Fatto;
}

int32_t DEMO::InviaCodiceFiscale(QString& CodiceFiscale) {
    ricevi(QStringLiteral("InviaCodiceFiscale"), {CodiceFiscale});
    stampa(QStringLiteral("C.F. ") + CodiceFiscale);
    return rdc::Fatto;
}

int32_t DEMO::InviaTesto(QString& Testo) {
    ricevi(QStringLiteral("InviaTesto"), {Testo});
    stampa(Testo);
    return rdc::Fatto;
}

// Prints the same lines as the fiscal closure but leaves the day open.
int32_t DEMO::InviaRapportoTotali() {
    ricevi(QStringLiteral("InviaRapportoTotali"), {});
    stampa(QStringLiteral("RAPPORTO TOTALI"), true);
    for (const QString& r : totali_demo::righeRapporto())
        stampa(r);
    return rdc::Fatto;
}

int32_t DEMO::VerificaRegistratoreConnesso() {
    ricevi(QStringLiteral("VerificaRegistratoreConnesso"), {});
    return rdc::Fatto;
}

int32_t DEMO::ClearDisplay() {
    ricevi(QStringLiteral("ClearDisplay"), {});
    return rdc::Fatto;
}

// The lines are shown but not stored, and the day totals do not depend on them.
int32_t DEMO::ImpostaReparti(QStringList& Righe) {
    ricevi(QStringLiteral("ImpostaReparti"), {a(Righe)});
    stampa(QStringLiteral("PROGRAMMAZIONE REPARTI"), true);
    for (const QString& r : Righe)
        stampa(r);
    return rdc::Fatto;
}

// Only the type reaches the window; the dates and numbers of the range are kept in the recorded
// call.
int32_t DEMO::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                         int32_t& EndNum) {
    ricevi(QStringLiteral("StampaDGFE"), {a(Tipo), a(StartData), a(EndData), a(StartNum), a(EndNum)});
    stampa(QStringLiteral("MEMORIA FISCALE TIPO %1").arg(Tipo), true);
    return rdc::Fatto;
}

// A number of 0 stands for the last receipt. Only the title line is printed, not the receipt's
// rows.
int32_t DEMO::RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) {
    ricevi(QStringLiteral("RistampaScontrino"), {a(DataSco), a(NumSco)});
    stampa(
        QStringLiteral("RISTAMPA SCONTRINO N. %1").arg(NumSco == 0 ? totali_demo::ultimoScontrino() : NumSco),
        true);
    return rdc::Fatto;
}

int32_t DEMO::InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                             QString& Barcode) {
    ricevi(QStringLiteral("InviaBarcodeEx"), {BarcodeType, a(BarcodeHeigth), a(BarcodeInChiaro), Barcode});
    stampa(QStringLiteral("BARCODE ") + BarcodeType + QStringLiteral(" ") + Barcode);
    return rdc::Fatto;
}

// Prints the slip without calling annulla(), so the day totals stay as they are.
QVariant DEMO::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) {
    ricevi(QStringLiteral("AnnullaDocumentoSpeciale"), {a(DataSco), Valore, CodiceLotteria});
    stampa(QStringLiteral("ANNULLO DOCUMENTO ") + Valore + QStringLiteral(" DEL ") + data(DataSco), true);
    return QVariant(rdc::Fatto);
}

QVariant DEMO::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                QString& CodiceLotteria) {
    ricevi(QStringLiteral("InviaAperturaPraticaResoSpeciale"), {a(DataSco), Valore, CodiceLotteria});
    apri(true, 0, CodiceLotteria);
    // Set after apri() for the same reason as in InviaAperturaPraticaReso().
    m_reso = true;
    stampa(QStringLiteral("RESO SU DOCUMENTO ") + Valore + QStringLiteral(" DEL ") + data(DataSco), true);
    return QVariant(rdc::Fatto);
}

// Makes the last row free by taking it off the total, its department and its entry in m_righe, so
// that a later subtotal finds that row at zero. For a row of 4.00 all three drop by 4.00.
int32_t DEMO::InviaRigaOmaggio() {
    ricevi(QStringLiteral("InviaRigaOmaggio"), {});
    m_totale -= m_ultimaRiga;
    conta(m_ultimoReparto, -m_ultimaRiga);
    if (!m_righe.empty()) m_righe.back().second -= m_ultimaRiga;
    stampa(QStringLiteral("OMAGGIO  ") + euro(-m_ultimaRiga));
    // A second call in a row then takes off nothing more.
    m_ultimaRiga = Currency();
    return rdc::Fatto;
}

// Lowers only what is due: departments and payments keep their amounts, so the day still shows the
// full value of the goods.
int32_t DEMO::ScontoPagare(Currency& Importo) {
    ricevi(QStringLiteral("ScontoPagare"), {a(Importo)});
    m_totale -= Importo;
    stampa(QStringLiteral("SCONTO A PAGARE  ") + euro(-Importo));
    return rdc::Fatto;
}

int32_t DEMO::StornoAcconto(Currency& Importo) {
    ricevi(QStringLiteral("StornoAcconto"), {a(Importo)});
    stampa(QStringLiteral("STORNO ACCONTO  ") + euro(-Importo));
    return rdc::Fatto;
}

// On a receipt of 25.00, a voucher of 10.00 leaves 15.00, which a payment of 0 then books, while
// the departments keep 25.00.
int32_t DEMO::BuonoMonouso(Currency& Importo) {
    ricevi(QStringLiteral("BuonoMonouso"), {a(Importo)});
    // The voucher was paid when it was sold: it comes off what is due, and
    // no payment that follows counts it again.
    m_totale -= Importo;
    stampa(QStringLiteral("BUONO MONOUSO  ") + euro(-Importo));
    return rdc::Fatto;
}

} // namespace bn
