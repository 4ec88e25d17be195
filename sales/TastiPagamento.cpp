// The payment keys of the sales screen: the checks of every press, the
// amount of a press, the ordinary payment, the meal vouchers with their
// excess, the return voucher and the zero-total receipt.
#include "sales/TastiPagamento.h"

#include "sales/LimitiVendita.h"
#include "sales/ResiScontrino.h"
#include "sales/Vendita.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ImportiDigitati.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "register/RegisterCommands.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <QFile>

namespace bn {

namespace {

constexpr int kTastoBuonoPasto = 6;
constexpr int32_t kTipoBuonoPasto = 1000;

VerificaNumeroBuono& verificaBuono() {
    static VerificaNumeroBuono v;
    return v;
}

void suono(const char* file) { Suona(cartellaProgramma() + QLatin1Char('/') + QLatin1String(file), true); }

void avviso(const QString& testo) { services::messaggio(testo, 8); }

QString importoTesto(Currency c) { return Format(c, gFormatoValuta); }

int32_t iniIntero(const char* chiave, const char* predefinito) {
    return static_cast<int32_t>(
        Val(LeggiIni(QString::fromLatin1(chiave), QString::fromLatin1(predefinito), QStringLiteral("CONFIG"))));
}

// The payment type is a credit: not taken (TOT_PAGATO 0) and due days later
// (TOT_GIORNI), as the save books it. A type not taken but due at once is
// the shop's own way of booking what it took.
bool aCredito(db::Connection& conn, int tipo) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT TOT_PAGATO, TOT_GIORNI FROM RDC_TOTALI WHERE TOT_ID=?"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly, true, {tipo}) ||
        rs.eof())
        return false;
    return !rs.flag(QStringLiteral("TOT_PAGATO")) && rs.integer(QStringLiteral("TOT_GIORNI")) > 0;
}

} // namespace

void setVerificaNumeroBuono(VerificaNumeroBuono verifica) { verificaBuono() = std::move(verifica); }

QString tipoDocumentoPagato(const Vendita& vendita) {
    if (vendita.modo(ModoVendita::Fattura)) return QStringLiteral("F");
    return gRicevutaFiscale ? QStringLiteral("R") : QStringLiteral("S");
}

void TastiPagamento::stTot_Click(int Index) {
    Vendita& v = m_vendita;
    suono("Key.wav");
    // A sale loaded from a stored document is checked whole before it is paid:
    // its receipt could not be printed.
    if (const QString limite = controllaVendita(v.righe(), v.totale()); !limite.isEmpty()) {
        avviso(limite);
        return;
    }
    const bool nonFiscale = v.modo(ModoVendita::NonFiscale);
    const bool cliente = v.cliente().scelto;
    if (nonFiscale && gSNFConCliente && !cliente) {
        avviso(Traduci(QStringLiteral("Occorre indicare il cliente")));
        return;
    }
    if (!QFile::exists(gDataPath + cfg::marker::NOREDDITOMETRO) && !nonFiscale && !cliente &&
        v.totale() >= Currency::fromInt(3600)) {
        avviso(QStringLiteral("Ai sensi Legge 30 luglio 2010 n.122 (importo >= 3600 €) occorre indicare il cliente"));
        return;
    }
    if (v.numeroRighe() == 0) {
        if (read(cfg::CONFIG::RISTAMPASCONTRINO_PaymentKeys) == QLatin1String("1")) RistampaUltimoScontrino();
        return;
    }
    if (v.modo(ModoVendita::Fattura) && !cliente) {
        avviso(Traduci(QStringLiteral("Per una fattura è obbligatorio selezionare un cliente")));
        return;
    }
    if (v.totale() < Currency() && v.resoDiFattura()) {
        avviso(avvisoResoDiFattura());
        suono("Errore.wav");
        return;
    }
    if (v.totale() < Currency()) {
        // Money goes back by a return voucher or a credit note, never by a payment.
        const auto tasto = [](const char* didascalia) {
            return QStringLiteral(" \"") + Traduci(QString::fromUtf8(didascalia)) + QLatin1Char('"');
        };
        QString testo =
            Traduci(QStringLiteral("Il totale della vendita è negativo e non si può incassare: usare il tasto")) +
            tasto(gModoRT ? "scontrino di reso" : "EMISSIONE BUONO RESO");
        if (v.notaCreditoVisibile())
            testo += QLatin1Char(' ') + Traduci(QStringLiteral("o il tasto")) + tasto("NOTA DI CREDITO");
        avviso(testo);
        suono("Errore.wav");
        return;
    }
    if (Index == kTastoBuonoPasto) {
        buonoPasto();
        return;
    }
    if (!m_aZero && Index == iniIntero("TOTALESCONTRINOAZERO", "-1")) {
        scontrinoAZero();
        return;
    }
    // A payment on credit leaves the sale owed: only a customer can owe it.
    if (!cliente && aCredito(v.connessione(), Index)) {
        avviso(Traduci(QStringLiteral("Per un pagamento a credito occorre indicare il cliente")));
        return;
    }
    Currency valore;
    if (!importo(false, valore)) {
        if (gDebug) services::messaggio(QStringLiteral("Errore su totale"), 0);
        suono("Errore.wav");
        return;
    }
    v.input.clear();
    if (Index == tipoPagamentoBuonoReso()) {
        buonoReso(Index, valore);
        return;
    }
    registra(valore, Index, 0);
}

// The amount typed, or what is still due when nothing was typed. False when
// neither can be taken.
bool TastiPagamento::importo(bool continuaSenza, Currency& valore) {
    Vendita& v = m_vendita;
    const double digitato = LeggiNumero(v.input);
    if (digitato > 0) {
        const bool centesimi = ImportoInCentesimi(v.input);
        if (const QString limite = controllaImporto(ImportoDigitato(v.input)); !limite.isEmpty()) {
            avviso(limite);
            return false;
        }
        // Payments are in cents, as the department and amount keys take
        // their amounts: 7,899 pays 7,90, never 7,899 and a cent's tenth.
        valore = alCentesimo(Currency::fromDouble(ImportoDigitato(v.input)));
        if (centesimi) v.input = importoTesto(valore);
        // Less than half a cent typed is no amount.
        if (valore.isZero()) {
            valore = Currency();
            return continuaSenza;
        }
        return true;
    }
    if (v.numeroRighe() > 0 && v.totale() >= Currency() && digitato == 0) {
        valore = v.daPagare();
        return true;
    }
    valore = Currency();
    return continuaSenza;
}

// One payment line; once the total is reached the sale is saved.
bool TastiPagamento::registra(Currency valore, int32_t tipo, int32_t rif) {
    return registra(valore, tipo, rif, m_vendita.statoPagamenti());
}

bool TastiPagamento::registra(Currency valore, int32_t tipo, int32_t rif, const Vendita::StatoPagamenti& prima) {
    Vendita& v = m_vendita;
    v.aggiungiPagamento(valore, tipo, rif, QString());
    if (v.pagato() < v.totale()) return true;
    const std::vector<Currency> importi = v.mPagImporti;
    const std::vector<int32_t> tipi = v.mPagTipi;
    if (m_schermo.salva(tipoDocumentoPagato(v))) return true;
    // A refused save took nothing: what the key added comes off, so the sale
    // is paid once, by the key the cashier presses next. A save that took a
    // line off itself (a return voucher spent meanwhile) has told the cashier
    // what is left to pay, and the lines it kept stand.
    if (v.mPagImporti == importi && v.mPagTipi == tipi) v.ripristinaPagamenti(prima);
    return false;
}

// A meal voucher worth more than is due. False: the voucher is not taken.
bool TastiPagamento::eccedenza(Currency valore) {
    Vendita& v = m_vendita;
    if (gFaiCompensazioneBuono) {
        // The excess becomes a row and a change coupon: the register gives no
        // change on a meal voucher.
        v.mImportoCouponResto = valore - v.daPagare();
        const Currency coupon = v.mImportoCouponResto;
        v.editor = EditorRiga{};
        v.editor.descrizione = Traduci(QStringLiteral("Varie"));
        v.editor.desBreve = v.editor.descrizione;
        v.editor.prezzo = importoTesto(coupon);
        v.editor.prezzoListino = v.editor.prezzo;
        v.editor.reparto = gReparto10;
        // The excess is what the voucher pays beyond the goods, never goods
        // given back: a return or void mode waiting for the next article
        // stays for it.
        const bool reso = v.modo(ModoVendita::Reso);
        const bool merceResa = v.modo(ModoVendita::MerceResa);
        const bool storno = v.modo(ModoVendita::Storno);
        v.setModo(ModoVendita::Reso, false);
        v.setModo(ModoVendita::Storno, false);
        // The excess was reckoned on what was still due after the lines
        // taken so far: the new row clears them, and they are taken again,
        // so the voucher pays the rest exactly and nothing is paid twice.
        const std::vector<Currency> importi = v.mPagImporti;
        const std::vector<int32_t> tipi = v.mPagTipi;
        const std::vector<int32_t> rif = v.mPagRif;
        const std::vector<QString> descrizioni = v.mPagDescrizioni;
        const bool presa = v.UpdateRow(-1);
        v.setModo(ModoVendita::Reso, reso);
        v.setModo(ModoVendita::MerceResa, merceResa);
        v.setModo(ModoVendita::Storno, storno);
        if (!presa) return false;
        v.editor = EditorRiga{};
        for (size_t i = 1; i < importi.size(); ++i) v.aggiungiPagamento(importi[i], tipi[i], rif[i], descrizioni[i]);
        // The coupon stays with the sale.
        v.mImportoCouponResto = coupon;
        return true;
    }
    return services::messaggio(
               Traduci(QStringLiteral("L'importo del buono è superiore all'importo che rimane da pagare e secondo la "
                                      "vigente legge non potrà essere fatto il resto. Confermi ugualmente?")),
               4) == 6;
}

void TastiPagamento::buonoPasto() {
    Vendita& v = m_vendita;
    if (m_schermo.tipiBuonoDefiniti()) {
        m_schermo.mostraTipiBuono(true);
        return;
    }
    if (gXML7) {
        avviso(QStringLiteral("Occorre indicare i tipi di buono pasto"));
        return;
    }
    Currency valore;
    if (!importo(false, valore)) {
        suono("Errore.wav");
        return;
    }
    v.input.clear();
    const Vendita::StatoPagamenti prima = v.statoPagamenti();
    if (valore > v.daPagare() && !eccedenza(valore)) return;
    registra(valore, kTipoBuonoPasto, 0, prima);
}

void TastiPagamento::cmdBuonoPasto_Click(int32_t codice, Currency valore) {
    Vendita& v = m_vendita;
    suono("Key.wav");
    const Vendita::StatoPagamenti prima = v.statoPagamenti();
    if (valore > v.daPagare() && !eccedenza(valore)) {
        m_schermo.mostraTipiBuono(false);
        return;
    }
    // Hidden before the save, which resets the screen.
    m_schermo.mostraTipiBuono(false);
    // A voucher whose save was refused (an electronic invoice has no way to
    // be paid by meal vouchers) pays nothing: its line, and the excess row
    // it made, come off, and another key pays instead of meeting the same
    // refusal again.
    registra(valore, kTipoBuonoPasto + codice, 0, prima);
}

void TastiPagamento::buonoReso(int Index, Currency valore) {
    Vendita& v = m_vendita;
    int32_t numero = 0;
    if (verificaBuono()) {
        numero = verificaBuono()(v.connessione(), valore);
    } else {
        avviso(Traduci(QStringLiteral("Verifica dei buoni di reso non ancora disponibile")));
    }
    if (numero < 1) {
        suono("Errore.wav");
        return;
    }
    // The stored voucher is still unused until this sale is saved: taken
    // twice here, the save would refuse the whole sale.
    if (v.buonoNellaVendita(numero)) {
        avviso(QStringLiteral("Buono già utilizzato"));
        suono("Errore.wav");
        return;
    }
    if (valore < v.daPagare()) {
        registra(valore, Index, numero);
        return;
    }
    // A voucher worth what is due, or more, enters the sale as a returned row.
    v.editor = EditorRiga{};
    v.editor.descrizione = Traduci(QStringLiteral("Uso buono €")) + QLatin1Char(' ') + importoTesto(valore);
    v.editor.desBreve = v.editor.descrizione;
    v.editor.prezzo = importoTesto(valore);
    v.editor.prezzoListino = QString::number(numero);
    v.editor.reparto = 0;
    v.setModo(ModoVendita::Reso, true);
    const Vendita::PagamentiPrima prima = v.pagamentiPrima();
    if (!v.UpdateRow(-1)) return;
    v.avvisaPagamentiAnnullati(prima, QStringLiteral("Buono di reso inserito come riga della vendita"));
    v.editor = EditorRiga{};
    // As a scanned voucher: the difference is a new voucher, and a voucher
    // worth just what was due pays the sale.
    if (v.emettiBuonoVisibile())
        cmdEmettiBuono_Click();
    else if (v.totale().isZero())
        m_schermo.salva(tipoDocumentoPagato(v));
}

void TastiPagamento::scontrinoAZero() {
    Vendita& v = m_vendita;
    Currency valore;
    // Only an amount beyond what the register carries is refused here.
    if (!importo(true, valore)) return;
    v.stSubt_Click();
    // No thousands separator: the amount key reads the text back.
    v.input = Format(valore, QStringLiteral("0.00"));
    // A discount the subtotal cannot take ends the key: nothing is paid.
    if (!v.cmdKeyNum_Click(14)) {
        v.input.clear();
        return;
    }
    v.input = LeggiIni(QStringLiteral("DESCRIZIONETOTALESCONTRINOAZERO"), QStringLiteral("PREPAGATO"),
                       QStringLiteral("CONFIG"));
    v.cmdDes_Click();
    v.input.clear();
    // Key 0 pays what remains, even when key 0 is itself the zero-total key.
    m_aZero = true;
    stTot_Click(0);
    m_aZero = false;
}

void TastiPagamento::cmdEmettiBuono_Click() {
    if (m_vendita.numeroRighe() > 0) m_schermo.salva(QStringLiteral("B"));
}

} // namespace bn
