// After a stored sale: the electronic invoice, the customer display, the
// prints of the document kind, the restaurant table and the reset.
#include "sales/DopoSalvataggio.h"
#include "sales/Comande.h"

#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"
#include "sales/salva/StatoSalvataggio.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/DbAccess.h"

#include <exception>

namespace bn {

namespace {

QString importo(Currency c) { return Format(c, gFormatoValuta); }

void nonDisponibile(const QString& cosa) {
    services::messaggio(cosa + QLatin1Char(' ') + Traduci(QStringLiteral("non ancora disponibile")), 8);
}

// Runs one step after the save; a failure is shown and the next step runs.
template <typename F> void passo(const QString& luogo, F&& f) {
    // Only these two kinds of exception are caught. RuntimeError comes first so that MostraErrore
    // gets the error object itself and not just its text.
    try {
        f();
    } catch (const RuntimeError& e) {
        MostraErrore(e, luogo);
    } catch (const std::exception& e) {
        MostraErrore(0, QString::fromLocal8Bit(e.what()), luogo);
    }
}

// An invoice of a shop that issues electronic invoices, whose customer
// receives none: the cashier is told that no file was made.
void avvisoSenzaFatturaElettronica(db::Connection& conn, int32_t id) {
    const QVariant fatele = conn.scalar(
        QStringLiteral("SELECT CF_FATELE FROM MOVIMENTI_TESTATE INNER JOIN CLIFOR ON CLIFOR.CF_CODPV="
                       "MOVIMENTI_TESTATE.TV_CF_CODPV AND CLIFOR.CF_CODICE=MOVIMENTI_TESTATE.TV_CLIENTE "
                       "WHERE TV_CODPV=? AND TV_ID=?"),
        {gCodPV, id});
    // Only a valid value that reads as 0 brings the message. The inner join finds no row for an
    // invoice whose customer is not in CLIFOR.
    if (fatele.isValid() && Nz(fatele).toInt() == 0)
        services::messaggio(
            Traduci(QStringLiteral("Documento elettronico non emesso: il cliente non riceve fatture elettroniche")), 8);
}

void scontriniComanda(Vendita& v, int32_t id) {
    // Either the setting or the sale's Comanda mode is enough. The mode is read from the sale, so
    // this must run before the sale is reset.
    if (Val(read(cfg::Global::ScontriniComanda)) <= 0 && !v.modo(ModoVendita::Comanda)) return;
    if (serviziDopoSalvataggio().scontriniComanda)
        serviziDopoSalvataggio().scontriniComanda(v.connessione(), id);
    else
        comande::stampaScontriniComanda(v.connessione(), id);
}

void stampaFattura(db::Connection& conn, int32_t id) {
    StampeDocumenti& s = stampeDocumenti();
    // The settings alone choose the way: with a fiscal receipt port configured, the ordinary
    // invoice print is not used, even as a fallback.
    if (gRicevutaFiscale && gPortaRicevutaFiscale > 0) {
        if (s.fatturaFiscale) s.fatturaFiscale(conn, id, static_cast<int16_t>(gPortaRicevutaFiscale), 2, true);
    } else if (s.fattura) {
        s.fattura(conn, id, read(cfg::RDC::FatturaSuRegistratore) == QLatin1String("1"));
    }
}

void stampaRicevutaFiscale(Vendita& v, int32_t id) {
    StampeDocumenti& s = stampeDocumenti();
    if (!s.ricevuta) return;
    // This print and the copy below are independent: with both settings on, one sale prints twice.
    // NonFiscale mode changes the port and the document kind of the first only.
    if (gRicevutaFiscale && gPortaRicevutaFiscale > 0) {
        const bool nonFiscale = v.modo(ModoVendita::NonFiscale);
        s.ricevuta(v.connessione(), id,
                   static_cast<int16_t>(nonFiscale ? gPortaRicevutaNonFiscale : gPortaRicevutaFiscale),
                   nonFiscale ? 1 : 2, true);
    }
    if (gCopiaNonFiscale && gPortaRicevutaNonFiscale > 0)
        s.ricevuta(v.connessione(), id, static_cast<int16_t>(gPortaRicevutaNonFiscale), 1, true);
}

void stampe(Vendita& v, const QString& tipoDoc, int32_t id) {
    db::Connection& conn = v.connessione();
    const QString luogo = Traduci(QStringLiteral("salvataggio vendita"));
    if (tipoDoc == QLatin1String("B")) {
        // On an RT register a refund is a receipt the register printed. Any
        // other return document is a voucher the customer must bring back:
        // the difference of an exchange, or a return made in non-fiscal
        // mode, which reaches the register not at all.
        if (!rimborsoRT(v, tipoDoc) && stampeDocumenti().buono)
            passo(luogo, [&] { stampeDocumenti().buono(conn, id); });
    } else if (tipoDoc == QLatin1String("R")) {
        passo(luogo, [&] { stampaRicevutaFiscale(v, id); });
    } else if (tipoDoc == QLatin1String("S")) {
        // Kept for the gift receipt key, which prints the sale with this id. It is set outside the
        // step, so a failed ticket does not lose it.
        if (read(cfg::CONFIG::SCONTRINOREGALO) == QLatin1String("1")) v.mIDScontrinoRegalo = id;
        passo(luogo, [&] { scontriniComanda(v, id); });
    } else if (tipoDoc == QLatin1String("F")) {
        passo(QStringLiteral("in StampaFattura - frmVendita"), [&] { stampaFattura(conn, id); });
        passo(luogo, [&] { scontriniComanda(v, id); });
    } else if (tipoDoc == QLatin1String("N")) {
        if (stampeDocumenti().notaCredito)
            passo(luogo, [&] {
                stampeDocumenti().notaCredito(conn, id, read(cfg::RDC::FatturaSuRegistratore) == QLatin1String("1"));
            });
    }
}

} // namespace

// One shared set of replaceable functions. An entry left empty is tested before use, and the
// caller then takes its own way or skips the step.
ServiziDopoSalvataggio& serviziDopoSalvataggio() {
    static ServiziDopoSalvataggio s;
    return s;
}

QString rigaPagatoResto(const QString& pagato, const QString& resto) {
    const QString p = QStringLiteral("P:") + pagato;
    const QString r = QStringLiteral("R:") + resto;
    // The line is 20 characters wide and needs at least one blank between the parts. "P:10,00" and
    // "R:5,50" take 7 and 6, so 7 blanks fill it; parts that together reach 20 give an empty line.
    if (p.size() + r.size() >= 20) return QString();
    return p + QString(20 - p.size() - r.size(), QLatin1Char(' ')) + r;
}

QString rigaDisplayArticolo(const QString& descrizione, const QString& totale) {
    const QString t = totale.trimmed();
    // The total gets at least 8 places and the description what is left after one blank: "12,50"
    // leaves 11, a total of 10 characters leaves 9.
    const int spazioTotale = std::max<int>(8, static_cast<int>(t.size()));
    // The width must not go below 0, because left() with a negative count gives back the whole
    // description.
    const int spazioDescrizione = std::max(0, 20 - 1 - spazioTotale);
    return descrizione.left(spazioDescrizione).leftJustified(spazioDescrizione, QLatin1Char(' ')) +
           QLatin1Char(' ') + t.rightJustified(spazioTotale, QLatin1Char(' '));
}

void RilasciaTavolo() {
    // Nothing to do outside restaurant mode, or when neither a table nor a bill is held.
    if (!gRistorazione || (frmKeys.CurTable < 0 && frmKeys.Conto.id <= 0)) return;
    // The table number and the added dishes are copied before the state is cleared, since the
    // message below still needs them. The message comes last, when the till has already let go of
    // the table.
    const int32_t tavolo = frmKeys.Conto.tavolo;
    const QStringList aggiunte = frmKeys.Aggiunte;
    // The table is settled: a later sale is not this table's.
    frmKeys.CurTable = -1;
    frmKeys.IdDocumento = 0;
    frmKeys.Conto = {};
    frmKeys.Aggiunte.clear();
    if (!aggiunte.isEmpty())
        services::messaggio(Traduci(QStringLiteral("Sul tavolo %1 restano da pagare i piatti aggiunti dopo il conto:"))
                                    .arg(tavolo) +
                                QLatin1Char('\n') + aggiunte.join(QLatin1Char('\n')),
                            8);
}

// Resets the sale but carries over what the next one goes on with: Storno mode, the referenced
// return receipt and, off RT registers, the returned-goods mode. These are read before azzera()
// and put back after it, so that its reset cannot lose them.
void AzzeraDopoSalvataggio(Vendita& v) {
    const bool storno = v.modo(ModoVendita::Storno);
    const bool merceResa = v.modo(ModoVendita::MerceResa);
    const int32_t resoRif = v.mIDScontrinoReso;
    v.azzera();
    v.mIDSospesa = 0;
    v.mPresaSospesa = QDateTime();
    v.impostaCliente(ClienteVendita{});
    v.setModo(ModoVendita::Storno, storno);
    // On an RT register a return is saved against its receipt and the
    // return mode ends with it: the returned-goods key, which shows that
    // mode, goes off with it.
    v.setModo(ModoVendita::MerceResa, merceResa && !gModoRT);
    v.mIDScontrinoReso = resoRif;
    gMessaggioInCorso.clear();
}

// The order matters: the invoice, the display and the prints read the sale's totals, payment and
// modes, so the reset comes after them and the screen is cleared last. Each outside step runs
// through `passo`, so a failed print does not keep the table from being released or the sale from
// being reset.
void DopoSalvataggio(Vendita& v, const QString& tipoDoc, const VenditaSalvata& salvata,
                     SchermoDopoSalvataggio& schermo) {
    const int32_t id = salvata.idVendita;
    db::Connection& conn = v.connessione();
    const QString luogo = Traduci(QStringLiteral("salvataggio vendita"));
    // For an invoice or credit note of a shop with electronic invoicing, exactly one of this block
    // and the next runs, depending on whether the save marked the document as electronic.
    if ((tipoDoc == QLatin1String("F") || tipoDoc == QLatin1String("N")) && gAzFEAbil &&
        salvata.fatturaElettronica) {
        passo(luogo, [&] {
            if (serviziDopoSalvataggio().fatturaElettronica)
                serviziDopoSalvataggio().fatturaElettronica(conn, id, false);
            else
                nonDisponibile(Traduci(QStringLiteral("Emissione della fattura elettronica")));
        });
    }
    if ((tipoDoc == QLatin1String("F") || tipoDoc == QLatin1String("N")) && gAzFEAbil &&
        !salvata.fatturaElettronica)
        passo(luogo, [&] { avvisoSenzaFatturaElettronica(conn, id); });
    // The total, the paid amount and the change are taken from the sale as it stands; after the
    // reset they would no longer be this customer's.
    if (gDisplaySeriale && serviziDopoSalvataggio().displaySeriale) {
        passo(luogo, [&] {
            serviziDopoSalvataggio().displaySeriale(
                Traduci(QStringLiteral("TOTALE :")) + QLatin1Char(' ') + importo(v.totale()),
                rigaPagatoResto(importo(v.pagato()), importo(v.resto())));
        });
    }
    stampe(v, tipoDoc, id);
    passo(luogo, [&] { RilasciaTavolo(); });
    AzzeraDopoSalvataggio(v);
    schermo.azzeraSchermo();
}

} // namespace bn
