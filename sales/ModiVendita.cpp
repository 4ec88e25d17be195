// The mode keys of the sales screen: invoice, non-fiscal, return, and the
// credit note, which is no mode but a save of its own.
#include "sales/ModiVendita.h"

#include "sales/ResiScontrino.h"
#include "sales/Vendita.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "base/DateSerial.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"

namespace bn {

namespace {

void tasto() { Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true); }

void nonDisponibile(const char* cosa) { finestraNonDisponibile(Traduci(QString::fromUtf8(cosa))); }

void resoAcceso(Vendita& v) {
    v.impostaReso(true);
    v.setModo(ModoVendita::Storno, false);
}

} // namespace

void finestraNonDisponibile(const QString& cosa) {
    services::messaggio(cosa + QLatin1Char(' ') + Traduci(QStringLiteral("non ancora disponibile")), 8);
}

DialoghiVendita& dialoghiVendita() {
    static DialoghiVendita d;
    return d;
}

void cmdFattura_Click(Vendita& v) {
    tasto();
    if (v.modo(ModoVendita::Fattura)) {
        v.setModo(ModoVendita::Fattura, false);
        v.impostaReso(false);
        v.setModo(ModoVendita::NonFiscale, false);
        return;
    }
    // The gift department's rows are entered negative and do not block, nor
    // does a return voucher used. A returned or voided row of any other
    // department blocks, the first one too: the electronic invoice refuses it.
    const int omaggio = static_cast<int>(Val(read(cfg::CONFIG::REPARTOOMAGGIO))) - 1;
    for (const RigaVendita& r : v.righe()) {
        if (r.articolo() && r.quantita < 0 && r.reparto >= 0 && r.reparto != omaggio &&
            !rigaBuonoUsato(r.desBreve, r.quantita)) {
            services::messaggio(QStringLiteral("Non è possibile emettere una fattura contenente resi"), 8);
            return;
        }
    }
    // The returned-goods key keeps its colour.
    v.setModo(ModoVendita::Reso, false);
    v.setModo(ModoVendita::NonFiscale, false);
    v.setModo(ModoVendita::Fattura, true);
}

void cmdVNF_Click(Vendita& v) {
    tasto();
    if (v.modo(ModoVendita::NonFiscale)) {
        v.setModo(ModoVendita::NonFiscale, false);
        return;
    }
    v.setModo(ModoVendita::Fattura, false);
    v.setModo(ModoVendita::NonFiscale, true);
}

void cmdReso_Click(Vendita& v) {
    tasto();
    const bool righe = v.numeroRighe() > 0;
    const bool fattura = v.modo(ModoVendita::Fattura);
    if (v.modo(ModoVendita::Reso)) {
        if (righe && (fattura || gModoRT)) {
            services::messaggio(avvisoResiEAcquisti(), 8);
            return;
        }
        v.impostaReso(false);
        return;
    }
    if (righe && gModoRT) {
        services::messaggio(avvisoResiEAcquisti(), 8);
        return;
    }
    if (fattura || !gModoRT) {
        resoAcceso(v);
        return;
    }
    // An RT register takes a return only with the receipt it refers to: a
    // cancelled dialog leaves the mode off.
    v.mIDScontrinoReso = 0;
    std::optional<RiferimentoScontrino> rif;
    if (dialoghiVendita().datiScontrino)
        rif = dialoghiVendita().datiScontrino();
    else
        nonDisponibile("Dati dello scontrino");
    if (!rif) return;
    // Each register numbers its own receipts: the receipt is this register's,
    // by its serial number where the register reported one, else by the
    // till's register number. A receipt stored before either was kept is
    // taken only when this register has none of that number.
    QVariantList valori{gCodPV, QDateTime(rif->data, QTime(0, 0)), QDateTime(rif->data.addDays(1), QTime(0, 0)),
                        rif->numero, rif->numero, rif->chiusura};
    QString registro;
    if (!gMatricolaRDC.isEmpty()) {
        registro = QStringLiteral("(TV_MATRICOLA=? OR (COALESCE(TV_MATRICOLA,'')='' AND (TV_NUMRDC=? OR "
                                  "TV_NUMRDC IS NULL)))");
        valori << gMatricolaRDC << static_cast<int>(gNumeroRDC);
    } else {
        registro = QStringLiteral("(TV_NUMRDC=? OR (TV_NUMRDC IS NULL AND COALESCE(TV_MATRICOLA,'')=''))");
        valori << static_cast<int>(gNumeroRDC);
    }
    // The receipt the register printed for an invoice is the invoice's own
    // (TV_SC_ASS): goods sold on it are returned against the invoice.
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT TV_ID, TV_CF_CODPV, TV_CLIENTE FROM MOVIMENTI_TESTATE WHERE "
                                          "TV_CODPV=? AND TV_DATDOC>=? AND TV_DATDOC<? AND ((TV_TIPODOC='S' AND "
                                          "TV_NUMDOC=?) OR (TV_TIPODOC='F' AND TV_SC_ASS=?)) AND TV_CHIUSURA=? AND ") +
                               registro + QStringLiteral(" ORDER BY CASE WHEN TV_NUMRDC IS NULL THEN 1 ELSE 0 END"),
                           v.connessione(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return;
    int32_t id = 0;
    QString cliente;
    if (rs.eof()) {
        // No is the answer Enter gives: a receipt that is not there is
        // taken only when the cashier says so.
        if (services::messaggio(QStringLiteral("Scontrino non trovato. Si conferma che lo scontrino potrebbe "
                                               "essere stato emesso manualmente?"),
                                260) != 6)
            return;
    } else {
        id = static_cast<int32_t>(rs.integer("TV_ID"));
        if (!rs.text("TV_CLIENTE").trimmed().isEmpty())
            cliente = rs.text("TV_CF_CODPV") + QLatin1Char('|') + rs.text("TV_CLIENTE");
    }
    rs.close();
    v.rScontrino = rif->numero;
    v.rChiusura = rif->chiusura;
    v.rData = dateToSerialDay(rif->data);
    v.mIDScontrinoReso = id;
    resoAcceso(v);
    // Invoiced goods go back by a credit note to the invoice's customer.
    if (v.resoDiFattura()) v.scegliCliente(cliente);
}

bool cmdNotaCred_Click(Vendita& v, const std::function<bool(const QString& riferimento)>& salva) {
    std::optional<QString> riferimento;
    if (dialoghiVendita().documentoNotaCredito)
        riferimento = dialoghiVendita().documentoNotaCredito();
    else
        nonDisponibile("Documento di riferimento della nota di credito");
    if (!riferimento) return false;
    // The save books a credit note's lines negated: the line carries the
    // amount paid back, so the cash row shows it as money going out.
    const Currency totale = v.totale();
    const std::vector<Currency> importi = v.mPagImporti;
    const std::vector<int32_t> tipi = v.mPagTipi;
    const std::vector<int32_t> rif = v.mPagRif;
    const std::vector<QString> descrizioni = v.mPagDescrizioni;
    const Currency pagato = v.pagato();
    const Currency resto = v.resto();
    v.aggiungiPagamento(-totale, static_cast<int32_t>(Val(LeggiIni(QStringLiteral("TOTALENOTECREDITO"),
                                                                    QStringLiteral("0"), QStringLiteral("CONFIG")))),
                        0, QString());
    v.impostaPagato(totale, Currency());
    if (!salva(*riferimento)) {
        // Nothing was paid back: the line goes, as the sale stood before.
        v.mPagImporti = importi;
        v.mPagTipi = tipi;
        v.mPagRif = rif;
        v.mPagDescrizioni = descrizioni;
        v.impostaPagato(pagato, resto);
    }
    return true;
}

} // namespace bn
