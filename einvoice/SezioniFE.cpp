// The sections of the e-invoice validation, each a table of rows run in order.
#include "einvoice/ControlloFE.h"

#include "einvoice/RigheControllo.h"
#include "einvoice/TabelleFE.h"

namespace bn::fe {

using namespace righe;

namespace {

using H = FatturaElettronicaHeader;
using RH = R<H>;

// Walks from the header to a part of the model by way of rif, so a null part raises the
// object-not-set error as soon as a row asks for it. The result is a reference into the model, not
// a copy, which is what lets a date row rewrite the stored text.
DatiTrasmissioneType& dt(H& h) { return rif(h.DatiTrasmissione); }
CedentePrestatoreType& cp(H& h) { return rif(h.CedentePrestatore); }
DatiAnagraficiType& daC(H& h) { return rif(cp(h).DatiAnagrafici); }
// Three parts are crossed here: CedentePrestatore, DatiAnagrafici, then Anagrafica. The first null
// one throws, and the remaining rows of the table do not run.
AnagraficaType& anC(H& h) { return rif(daC(h).Anagrafica); }
CessionarioCommittenteType& cc(H& h) { return rif(h.CessionarioCommittente); }
DatiAnagraficiType& daB(H& h) { return rif(cc(h).DatiAnagrafici); }
// Buyer's counterpart of anC. The shared name rules take an AnagraficaType, so the two accessors
// let one set of rules serve both parties.
AnagraficaType& anB(H& h) { return rif(daB(h).Anagrafica); }

// Checks for the transmission data and the seller, in one table because both hang from the header.
// A prefix row holds until the next prefix row, so moving a check across one changes the path it
// is reported under. A field may be optional while its container is not: a null
// ContattiTrasmittente, IscrizioneRea or Contatti throws even when its fields are not required.
// Denominazione is cut to 80 characters before its check, so a longer seller name does not exceed
// the upper bound.
const std::vector<Riga<H>>& tabellaCedente() {
    // Built once, on the first call, and shared by later runs. That works because a row keeps
    // function pointers and the address of a code list's global pointer, never data of one
    // invoice. The lambdas must therefore capture nothing, or they would not convert to the row's
    // plain function pointers.
    static const std::vector<Riga<H>> t{
        RH::p("FatturaElettronicaHeader.DatiTrasmissione.IdTrasmittente."),
        RH::r("IdPaese", [](H& h) { return rif(dt(h).IdTrasmittente).IdPaese != QLatin1String("IT"); },
              "Il valore del paese del trasmittente deve essere IT"),
        RH::c("IdCodice", [](H& h) -> ValoreFE { return rif(dt(h).IdTrasmittente).IdCodice; }, true, 11, 16, A),
        RH::p("FatturaElettronicaHeader.DatiTrasmissione."),
        RH::r("FormatoTrasmissione",
              [](H& h) {
                  // A rule describes the fault, not the good case: returning true is what adds the
                  // message.
                  const QString& f = dt(h).FormatoTrasmissione;
                  // Exact, case-sensitive comparison, so "fpa12" and an empty text are reported
                  // just like an unknown format.
                  return f != QLatin1String("FPA12") && f != QLatin1String("FPR12");
              },
              "valore non valido"),
        RH::r("ProgressivoInvio",
              [](H& h) {
                  // The length is taken from the text as stored, without trimming, so blanks count
                  // too.
                  const qsizetype n = dt(h).ProgressivoInvio.size();
                  // Lengths 1 to 10 pass. An empty text (0) or one of 11 characters is reported,
                  // under the bare name ProgressivoInvio because the row turns the prefix off; the
                  // run is still flagged.
                  return n < 1 || n > 10;
              },
              "valore non valido", false),
        RH::c("CodiceDestinatario", [](H& h) -> ValoreFE { return dt(h).CodiceDestinatario; }, true, 6, 7, A),
        RH::p("FatturaElettronicaHeader.DatiTrasmissione.ContattiTrasmittente"),
        RH::c("Telefono", [](H& h) -> ValoreFE { return rif(dt(h).ContattiTrasmittente).Telefono; }, false, 5, 12, A),
        RH::c("Email", [](H& h) -> ValoreFE { return rif(dt(h).ContattiTrasmittente).Email; }, false, 7, 256, A),
        RH::p("FatturaElettronicaHeader.DatiTrasmissione."),
        RH::c("PecDestinatario", [](H& h) -> ValoreFE { return dt(h).PECDestinatario; }, false, 7, 256, A),
        RH::r("CodiceDestinatario",
              [](H& h) {
                  // The threshold matches the minimum of 7 in the PecDestinatario row above. An
                  // address of 6 characters does not trigger the rule, whatever the code is; one
                  // of 7 with code "ABC1234" does, and with "0000000" it does not. An empty
                  // address leaves the code free.
                  return dt(h).PECDestinatario.size() > 6 && dt(h).CodiceDestinatario != QLatin1String("0000000");
              },
              "Se è indicata la PEC del destinatario il CodiceDestinatario deve essere 0000000", false),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici.IdFiscaleIva"),
        RH::r("IdPaese", [](H& h) { return rif(daC(h).IdFiscaleIVA).IdPaese != QLatin1String("IT"); },
              "Il valore del paese del cedente/prestatore deve essere IT"),
        RH::c("IdCodice", [](H& h) -> ValoreFE { return rif(daC(h).IdFiscaleIVA).IdCodice; }, true, 11, 16, A),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici."),
        RH::c("CodiceFiscale", [](H& h) -> ValoreFE { return daC(h).CodiceFiscale; }, false, 11, 16, A),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici.Anagrafica."),
        RH::c("Denominazione", [](H& h) -> ValoreFE { return anC(h).Denominazione.testo().left(80); }, false, 1, 80,
              A),
        RH::c("Cognome", [](H& h) -> ValoreFE { return anC(h).Cognome.testo(); }, false, 1, 60, A),
        RH::c("Nome", [](H& h) -> ValoreFE { return anC(h).Nome.testo(); }, false, 1, 60, A),
        RH::c("Titolo", [](H& h) -> ValoreFE { return anC(h).Titolo; }, false, 2, 10, A),
        RH::c("CodEORI", [](H& h) -> ValoreFE { return anC(h).CodEORI; }, false, 13, 17, A),
        RH::r("Cognome", [](H& h) { return mancaNome(anC(h)); }, kMancaNome, false, false),
        RH::r("Denominazione", [](H& h) { return nomeEDenominazione(anC(h)); }, kNomeEDenominazione, false, false),
        RH::r("Cognome", [](H& h) { return soloCognomeONome(anC(h)); }, kSoloCognomeONome, false, false),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici."),
        RH::c("AlboProfessionale", [](H& h) -> ValoreFE { return daC(h).AlboProfessionale; }, false, 1, 60, A),
        RH::c("ProvinciaAlbo", [](H& h) -> ValoreFE { return daC(h).ProvinciaAlbo; }, false, 2, 2,
              lista(colProvince)),
        RH::c("NumeroIscrizioneAlbo", [](H& h) -> ValoreFE { return daC(h).NumeroIscrizioneAlbo; }, false, 1, 60, A),
        RH::d("DataIscrizioneAlbo", [](H& h) -> QString& { return daC(h).DataIscrizioneAlbo; }, false, 1, 60, A),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Sede."),
        RH::c("Indirizzo", [](H& h) -> ValoreFE { return rif(cp(h).Sede).Indirizzo; }, true, 1, 60, A),
        RH::c("NumeroCivico", [](H& h) -> ValoreFE { return rif(cp(h).Sede).NumeroCivico; }, false, 1, 8, A),
        RH::c("Cap", [](H& h) -> ValoreFE { return rif(cp(h).Sede).CAP; }, true, 5, 5, A),
        RH::c("Comune", [](H& h) -> ValoreFE { return rif(cp(h).Sede).Comune; }, true, 1, 60, A),
        RH::c("Provincia", [](H& h) -> ValoreFE { return rif(cp(h).Sede).Provincia; }, false, 2, 2, A),
        RH::c("Nazione", [](H& h) -> ValoreFE { return rif(cp(h).Sede).Nazione; }, true, 2, 2, lista(colPaesi)),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.IscrizioneREA."),
        RH::c("Ufficio", [](H& h) -> ValoreFE { return rif(cp(h).IscrizioneRea).Ufficio; }, true, 2, 2,
              lista(colProvince)),
        RH::c("NumeroREA", [](H& h) -> ValoreFE { return rif(cp(h).IscrizioneRea).NumeroREA; }, true, 1, 20, A),
        RH::c("CapitaleSociale", [](H& h) -> ValoreFE { return rif(cp(h).IscrizioneRea).CapitaleSociale; }, false,
              4, 15, N),
        RH::c("SocioUnico", [](H& h) -> ValoreFE { return rif(cp(h).IscrizioneRea).SocioUnico; }, false, 2, 2,
              lista(colSocioUnico)),
        RH::c("StatoLiquidazione", [](H& h) -> ValoreFE { return rif(cp(h).IscrizioneRea).StatoLiquidazione; },
              false, 2, 2, lista(colStatoLiquidazione)),
        RH::p("FatturaElettronicaHeader.CedentePrestatore.Contatti."),
        RH::c("Telefono", [](H& h) -> ValoreFE { return rif(cp(h).Contatti).Telefono; }, false, 5, 12, A),
        RH::c("Email", [](H& h) -> ValoreFE { return rif(cp(h).Contatti).Email; }, false, 7, 256, A),
        RH::p("FatturaElettronicaHeader.CedentePrestatore."),
        RH::c("RiferimentoAmministrazione", [](H& h) -> ValoreFE { return cp(h).RiferimentoAmministrazione; }, false,
              1, 20, A),
    };
    // A reference to the static table, valid until the program ends, so callers can run it without
    // copying the rows.
    return t;
}

// Buyer's table, close to the seller's but looser. The country is optional and not compared with
// IT, IdCodice may be 2 to 28 long, CodiceFiscale starts at 1 and Cap is not required.
// Denominazione goes to the check uncut, so here a name over 80 characters is seen at its real
// length. IdFiscaleIVA and Sede must still exist as objects, even where their fields are optional.
const std::vector<Riga<H>>& tabellaCessionario() {
    // The three name rules add their message under the bare element name and do not call segnala
    // themselves, unlike the field checks around them.
    static const std::vector<Riga<H>> t{
        RH::p("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.IdFiscaleIva"),
        RH::c("IdPaese", [](H& h) -> ValoreFE { return rif(daB(h).IdFiscaleIVA).IdPaese; }, false, 2, 2, A),
        RH::c("IdCodice", [](H& h) -> ValoreFE { return rif(daB(h).IdFiscaleIVA).IdCodice; }, false, 2, 28, A),
        RH::p("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici."),
        RH::c("CodiceFiscale", [](H& h) -> ValoreFE { return daB(h).CodiceFiscale; }, false, 1, 16, A),
        RH::p("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.Anagrafica."),
        RH::c("Denominazione", [](H& h) -> ValoreFE { return anB(h).Denominazione.testo(); }, false, 1, 80, A),
        RH::c("Cognome", [](H& h) -> ValoreFE { return anB(h).Cognome.testo(); }, false, 1, 60, A),
        RH::c("Nome", [](H& h) -> ValoreFE { return anB(h).Nome.testo(); }, false, 1, 60, A),
        RH::c("Titolo", [](H& h) -> ValoreFE { return anB(h).Titolo; }, false, 2, 10, A),
        RH::c("CodEORI", [](H& h) -> ValoreFE { return anB(h).CodEORI; }, false, 13, 17, A),
        RH::r("Cognome", [](H& h) { return mancaNome(anB(h)); }, kMancaNome, false, false),
        RH::r("Denominazione", [](H& h) { return nomeEDenominazione(anB(h)); }, kNomeEDenominazione, false, false),
        RH::r("Cognome", [](H& h) { return soloCognomeONome(anB(h)); }, kSoloCognomeONome, false, false),
        RH::p("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici."),
        RH::c("AlboProfessionale", [](H& h) -> ValoreFE { return daB(h).AlboProfessionale; }, false, 1, 60, A),
        RH::c("ProvinciaAlbo", [](H& h) -> ValoreFE { return daB(h).ProvinciaAlbo; }, false, 2, 2,
              lista(colProvince)),
        RH::c("NumeroIscrizioneAlbo", [](H& h) -> ValoreFE { return daB(h).NumeroIscrizioneAlbo; }, false, 1, 60, A),
        RH::d("DataIscrizioneAlbo", [](H& h) -> QString& { return daB(h).DataIscrizioneAlbo; }, false, 1, 60, A),
        RH::p("FatturaElettronicaHeader.CessionarioCommittente.Sede."),
        RH::c("Indirizzo", [](H& h) -> ValoreFE { return rif(cc(h).Sede).Indirizzo; }, true, 1, 60, A),
        RH::c("NumeroCivico", [](H& h) -> ValoreFE { return rif(cc(h).Sede).NumeroCivico; }, false, 1, 8, A),
        RH::c("Cap", [](H& h) -> ValoreFE { return rif(cc(h).Sede).CAP; }, false, 5, 5, A),
        RH::c("Comune", [](H& h) -> ValoreFE { return rif(cc(h).Sede).Comune; }, true, 1, 60, A),
        RH::c("Provincia", [](H& h) -> ValoreFE { return rif(cc(h).Sede).Provincia; }, false, 2, 2, A),
        RH::c("Nazione", [](H& h) -> ValoreFE { return rif(cc(h).Sede).Nazione; }, true, 2, 2, lista(colPaesi)),
    };
    return t;
}

// ---- general document data ----

using DG = DatiGeneraliDocumentoType;
using RG = R<DG>;
using CP = DatiCassaPrevidenzialeType;
using RC = R<CP>;
using SM = ScontoMaggiorazioneType;
using RS = R<SM>;

// First part of the document data, run before the optional blocks. The Divisa rule accepts the
// exact text "EUR" and nothing else, so an empty currency is reported as well.
const std::vector<Riga<DG>>& tabellaDocumento() {
    // Date rows return QString& on purpose: esegui changes the text in place before checking it,
    // so the invoice itself keeps the rewritten form afterwards. A row returning a copy could not
    // do that.
    static const std::vector<Riga<DG>> t{
        RG::p("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento."),
        RG::c("TipoDocumento", [](DG& d) -> ValoreFE { return d.TipoDocumento; }, true, 4, 4,
              lista(colTipoDocumento)),
        RG::r("Divisa", [](DG& d) { return d.Divisa != QLatin1String("EUR"); }, "La divisa deve esser EUR"),
        RG::d("Data", [](DG& d) -> QString& { return d.Data; }, true, 10, 10, D),
        RG::c("Numero", [](DG& d) -> ValoreFE { return d.Numero; }, true, 1, 20, N),
    };
    return t;
}

// Run by controllaDatiGeneraliDocumento when the withheld amount is not zero, which is why its
// four fields can be marked as required. The rows take the whole document object and reach
// DatiRitenuta through rif each time.
const std::vector<Riga<DG>>& tabellaRitenuta() {
    // The opening prefix row replaces the shorter path that the caller has set, so these fields
    // are reported under the full one.
    static const std::vector<Riga<DG>> t{
        RG::p("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.DatiRitenuta."),
        RG::c("TipoRitenuta", [](DG& d) -> ValoreFE { return rif(d.DatiRitenuta).TipoRitenuta; }, true, 4, 4,
              lista(colTipoRitenuta)),
        RG::c("ImportoRitenuta", [](DG& d) -> ValoreFE { return rif(d.DatiRitenuta).ImportoRitenuta; }, true, 4, 15,
              N),
        RG::c("AliquotaRitenuta", [](DG& d) -> ValoreFE { return rif(d.DatiRitenuta).AliquotaRitenuta; }, true, 4, 6,
              N),
        RG::c("CausalePagamento", [](DG& d) -> ValoreFE { return rif(d.DatiRitenuta).CausalePagamento; }, true, 1, 2,
              lista(colCausalePagamento)),
    };
    return t;
}

// Checks of one pension fund entry up to Ritenuta. There is no prefix row, so the names are
// appended to the path that the caller sets before its loop. The entry's checks are split over
// three tables because Natura, in the middle, depends on the rate.
const std::vector<Riga<CP>>& tabellaCassa() {
    static const std::vector<Riga<CP>> t{
        RC::c("TipoCassa", [](CP& c) -> ValoreFE { return c.TipoCassa; }, true, 4, 4, lista(colTipoCassa)),
        RC::c("AlCassa", [](CP& c) -> ValoreFE { return c.AlCassa; }, true, 4, 6, N),
        RC::c("ImportoContributoCassa", [](CP& c) -> ValoreFE { return c.ImportoContributoCassa; }, true, 4, 15, N),
        RC::c("ImponibileCassa", [](CP& c) -> ValoreFE { return c.ImponibileCassa; }, false, 4, 15, N),
        RC::c("AliquotaIva", [](CP& c) -> ValoreFE { return c.AliquotaIva; }, true, 4, 6, N),
        RC::c("Ritenuta", [](CP& c) -> ValoreFE { return c.Ritenuta; }, false, 2, 2, SI),
    };
    return t;
}
// Kept apart so that Natura can be required when the VAT rate is zero and left alone otherwise; a
// row has no condition of its own for skipping a field check.
const std::vector<Riga<CP>>& tabellaCassaNatura() {
    static const std::vector<Riga<CP>> t{
        RC::c("Natura", [](CP& c) -> ValoreFE { return c.Natura; }, true, 4, 4, lista(colNatura)),
    };
    return t;
}
// The last check of a fund entry, in its own table so that it still comes after Natura when that
// one runs, and runs alike when it does not.
const std::vector<Riga<CP>>& tabellaCassaRiferimento() {
    static const std::vector<Riga<CP>> t{
        RC::c("RiferimentoAmministrazione", [](CP& c) -> ValoreFE { return c.RiferimentoAmministrazione; }, false,
              1, 20, N),
    };
    return t;
}

// Discounts and surcharges on the whole document; the caller supplies the prefix. The final rule
// fires when both values are exactly zero: amount 0 with percentage 10 passes it, amount 5 with
// percentage 0 passes it, 0 and 0 adds the message and flags the run.
const std::vector<Riga<SM>>& tabellaSconto() {
    static const std::vector<Riga<SM>> t{
        RS::c("Tipo", [](SM& s) -> ValoreFE { return s.Tipo; }, true, 2, 2, lista(colTipoScontoMaggiorazione)),
        RS::c("Importo", [](SM& s) -> ValoreFE { return s.Importo; }, true, 4, 15, N),
        RS::c("Percentuale", [](SM& s) -> ValoreFE { return s.Percentuale; }, true, 4, 6, N),
        RS::r("Importo", [](SM& s) { return s.Importo == Currency() && s.Percentuale == 0.0f; },
              "I campi percentuale ed importo non possono essere entrambi a 0"),
    };
    return t;
}

// Closes the document data. It has to set its prefix again, since the blocks run before it leave
// another path in the shared ControlloFE object.
const std::vector<Riga<DG>>& tabellaTotali() {
    static const std::vector<Riga<DG>> t{
        RG::p("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento."),
        RG::c("ImportoTotaleDocumento", [](DG& d) -> ValoreFE { return d.ImportoTotaleDocumento; }, false, 4, 15, N),
        RG::c("Arrotondamento", [](DG& d) -> ValoreFE { return d.Arrotondamento; }, false, 4, 15, N),
        RG::c("Causale", [](DG& d) -> ValoreFE { return d.Causale; }, false, 1, 200, A),
        RG::c("Art73", [](DG& d) -> ValoreFE { return d.Art73; }, false, 2, 2, SI),
    };
    return t;
}

// ---- related documents ----

using OA = DatiOrdineAcquistoType;
using RO = R<OA>;
using RN = RiferimentoNumeroLineaType;

// The checks of one related-document element after its line references.
const std::vector<Riga<OA>>& tabellaRiferimento() {
    // The names start with a dot because the caller's paths end without one:
    // "DatiGenerali.DatiContratto" and ".IdDocumento" give
    // "DatiGenerali.DatiContratto.IdDocumento". Adding a dot to either side alone would double it.
    static const std::vector<Riga<OA>> t{
        RO::c(".IdDocumento", [](OA& o) -> ValoreFE { return o.IdDocumento; }, true, 1, 20, A),
        RO::d(".Data", [](OA& o) -> QString& { return o.Data; }, false, 10, 10, D),
        RO::c(".NumItem", [](OA& o) -> ValoreFE { return o.NumItem; }, false, 1, 20, A),
        RO::c(".CodiceCommessaConvenzione", [](OA& o) -> ValoreFE { return o.CodiceCommessaConvenzione; }, false, 1,
              100, A),
        RO::c(".CodiceCUP", [](OA& o) -> ValoreFE { return o.CodiceCUP; }, false, 1, 15, A),
        RO::c(".CodiceCIG", [](OA& o) -> ValoreFE { return o.CodiceCIG; }, false, 1, 15, A),
    };
    return t;
}

// A line reference: after a dotted path (related documents) or run straight
// on from it (delivery notes).
const std::vector<Riga<RN>>& tabellaLinea(bool punto) {
    // The element name is fixed inside a row, so the two spellings need two tables; the field, its
    // bounds 1 to 4 and its kind are the same in both and should be changed together.
    static const std::vector<Riga<RN>> conPunto{
        R<RN>::c(".RiferimentoNumeroLinea", [](RN& r) -> ValoreFE { return r.NumeroLinea; }, false, 1, 4, N)};
    // Here the name is joined to the current prefix as it stands, with no separator added.
    static const std::vector<Riga<RN>> senzaPunto{
        R<RN>::c("RiferimentoNumeroLinea", [](RN& r) -> ValoreFE { return r.NumeroLinea; }, false, 1, 4, N)};
    // Both tables are static, so either branch gives a reference that outlives the call.
    return punto ? conPunto : senzaPunto;
}

// Checks the line references of one document or delivery note under the prefix already in force,
// and leaves that prefix as it was, so the caller can go on with its own rows. An empty collection
// adds nothing; a null entry throws through rif.
void lineeRiferite(ControlloFE& c, const RiferimentoNumeroLinea& linee, bool punto) {
    // The table is chosen once, since the spelling depends on the caller and not on the single
    // reference.
    const auto& t = tabellaLinea(punto);
    for (const auto& l : linee)
        esegui(c, t, rif(l));
}

using DD = DatiDDTType;
using RD = R<DD>;

// Number and date of one delivery note, both required. The table has no prefix row and relies on
// the path set in controllaDocumentiCollegati, where the note's line references follow it under
// that same path.
const std::vector<Riga<DD>>& tabellaDDT() {
    static const std::vector<Riga<DD>> t{
        RD::c("NumeroDDT", [](DD& d) -> ValoreFE { return d.NumeroDDT; }, true, 1, 20, A),
        RD::d("DataDDT", [](DD& d) -> QString& { return d.DataDDT; }, true, 10, 10, D),
    };
    return t;
}

using SA = DatiSALType;
// A single row, for one progress entry. The caller's prefix ends with a dot, so the name has none
// and the path becomes "FatturaElettronicaBody.DatiGenerali.DatiSAL.RiferimentoFase".
const std::vector<Riga<SA>>& tabellaSAL() {
    static const std::vector<Riga<SA>> t{
        R<SA>::c("RiferimentoFase",
                 [](SA& s) -> ValoreFE { return s.RiferimentoFase; }, true, 1, 3, N),
    };
    return t;
}

// ---- transport ----

using AV = AnagraficaVettoreType;
using RV = R<AV>;
using TR = DatiTrasportoType;
using RT = R<TR>;
using IN = IndirizzoType;
using RI = R<IN>;

// Works on the carrier object directly, so the caller must first make sure there is one. Inside
// it, IdFiscaleIVA and Anagrafica are still read through rif and throw when null. Country and code
// are required here, but the country is not tied to IT as it is for the seller. The name rules are
// those used for the two parties, with the same bare element names and no flag of their own.
const std::vector<Riga<AV>>& tabellaVettore() {
    // Four different paths are set along the way, so whatever runs next has to set its own prefix
    // again.
    static const std::vector<Riga<AV>> t{
        RV::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIva"),
        RV::c("IdPaese", [](AV& v) -> ValoreFE { return rif(v.IdFiscaleIVA).IdPaese; }, true, 2, 2, A),
        RV::c("IdCodice", [](AV& v) -> ValoreFE { return rif(v.IdFiscaleIVA).IdCodice; }, true, 11, 16, A),
        RV::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore"),
        RV::c("CodiceFiscale", [](AV& v) -> ValoreFE { return v.CodiceFiscale; }, false, 11, 16, A),
        RV::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.Anagrafica."),
        RV::c("Denominazione", [](AV& v) -> ValoreFE { return rif(v.Anagrafica).Denominazione.testo(); }, false, 1,
              80, A),
        RV::c("Cognome", [](AV& v) -> ValoreFE { return rif(v.Anagrafica).Cognome.testo(); }, false, 1, 60, A),
        RV::c("Nome", [](AV& v) -> ValoreFE { return rif(v.Anagrafica).Nome.testo(); }, false, 1, 60, A),
        RV::c("Titolo", [](AV& v) -> ValoreFE { return rif(v.Anagrafica).Titolo; }, false, 2, 10, A),
        RV::c("CodEORI", [](AV& v) -> ValoreFE { return rif(v.Anagrafica).CodEORI; }, false, 13, 17, A),
        RV::r("Cognome", [](AV& v) { return mancaNome(rif(v.Anagrafica)); }, kMancaNome, false, false),
        RV::r("Denominazione", [](AV& v) { return nomeEDenominazione(rif(v.Anagrafica)); }, kNomeEDenominazione,
              false, false),
        RV::r("Cognome", [](AV& v) { return soloCognomeONome(rif(v.Anagrafica)); }, kSoloCognomeONome, false, false),
        RV::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore."),
        RV::c("NumeroLicenzaGuida", [](AV& v) -> ValoreFE { return v.NumeroLicenzaGuida; }, false, 1, 20, A),
    };
    return t;
}

// The transport's own fields, run when a transport reason is given. It restores the transport
// prefix first, because the carrier's table may have just left a longer one.
const std::vector<Riga<TR>>& tabellaTrasporto() {
    // DataOraRitiro shows why date rows rewrite the text: a time stored as "2024-01-15T10.30.00"
    // becomes "2024-01-15T10:30:00" before the check, still 19 characters long, which is the exact
    // length the row asks for.
    static const std::vector<Riga<TR>> t{
        RT::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto"),
        RT::c("MezzoTrasporto", [](TR& t) -> ValoreFE { return t.MezzoTrasporto; }, false, 1, 80, A),
        RT::c("CausaleTrasporto", [](TR& t) -> ValoreFE { return t.CausaleTrasporto; }, false, 1, 100, A),
        RT::c("NumeroColli", [](TR& t) -> ValoreFE { return t.NumeroColli; }, false, 1, 4, N),
        RT::c("Descrizione", [](TR& t) -> ValoreFE { return t.Descrizione; }, false, 1, 100, A),
        RT::c("UnitaMisuraPeso", [](TR& t) -> ValoreFE { return t.UnitaMisuraPeso; }, false, 1, 10, A),
        RT::c("PesoLordo", [](TR& t) -> ValoreFE { return t.PesoLordo; }, false, 4, 7, N),
        RT::c("PesoNetto", [](TR& t) -> ValoreFE { return t.PesoNetto; }, false, 4, 7, N),
        RT::d("DataOraRitiro", [](TR& t) -> QString& { return t.DataOraRitiro; }, false, 19, 19, D),
        RT::d("DataInizioTrasporto", [](TR& t) -> QString& { return t.DataInizioTrasporto; }, false, 10, 10, D),
        RT::c("TipoResa", [](TR& t) -> ValoreFE { return t.TipoResa; }, false, 3, 3, lista(colTipoResa)),
    };
    return t;
}

// The delivery address, with the same bounds as the seller's Sede, Cap being required here too. It
// has no prefix row, so controllaTrasporto must set the path just before running it.
const std::vector<Riga<IN>>& tabellaResa() {
    static const std::vector<Riga<IN>> t{
        RI::c("Indirizzo", [](IN& i) -> ValoreFE { return i.Indirizzo; }, true, 1, 60, A),
        RI::c("NumeroCivico", [](IN& i) -> ValoreFE { return i.NumeroCivico; }, false, 1, 8, A),
        RI::c("Cap", [](IN& i) -> ValoreFE { return i.CAP; }, true, 5, 5, A),
        RI::c("Comune", [](IN& i) -> ValoreFE { return i.Comune; }, true, 1, 60, A),
        RI::c("Provincia", [](IN& i) -> ValoreFE { return i.Provincia; }, false, 2, 2, A),
        RI::c("Nazione", [](IN& i) -> ValoreFE { return i.Nazione; }, true, 2, 2, lista(colPaesi)),
    };
    return t;
}

// One row kept out of tabellaTrasporto because it runs even when no transport reason is given. It
// sets the prefix itself, since the path left before it depends on which blocks have run.
const std::vector<Riga<TR>>& tabellaConsegna() {
    static const std::vector<Riga<TR>> t{
        RT::p("FatturaElettronicaBody.DatiGenerali.DatiTrasporto"),
        RT::d("DataOraConsegna", [](TR& t) -> QString& { return t.DataOraConsegna; }, false, 19, 19, D),
    };
    return t;
}

// ---- lines, summaries, payments ----

using DL = DettaglioLineeType;
using RL = R<DL>;
using CA = CodiceArticoloType;
using AG = AltriDatiGestionaliType;
using RA = R<AG>;

// An invoice line is checked in three parts, start, body and end, so that its article codes and
// its discounts, which are collections, can be run in between and messages keep the order of the
// line.
const std::vector<Riga<DL>>& tabellaLineaInizio() {
    // The prefix set here is also the one that the article codes run under afterwards.
    static const std::vector<Riga<DL>> t{
        RL::p("FatturaElettronicaBody.DatiBeniServizi.DettaglioLinee."),
        RL::c("NumeroLinea", [](DL& l) -> ValoreFE { return l.NumeroLinea; }, true, 1, 4, N),
        RL::c("TipoCessionePrestazione", [](DL& l) -> ValoreFE { return l.TipoCessionePrestazione; }, false, 2, 2,
              lista(colTipoCessionePrestazione)),
    };
    return t;
}

// Each name carries its own "CodiceArticolo." part, because the table runs under the line's prefix
// left by tabellaLineaInizio and does not change it. The same table can thus be run for several
// codes in a row.
const std::vector<Riga<CA>>& tabellaCodiceArticolo() {
    static const std::vector<Riga<CA>> t{
        R<CA>::c("CodiceArticolo.CodiceTipo", [](CA& a) -> ValoreFE { return a.CodiceTipo; }, true, 1, 35, A),
        R<CA>::c("CodiceArticolo.CodiceValore", [](CA& a) -> ValoreFE { return a.CodiceValore; }, true, 1, 35, A),
    };
    return t;
}

// Middle part of a line, from the description to the unit price. The last row checks nothing: it
// sets the path for the discounts that controllaLineeRiepilogoPagamenti runs straight after, so it
// must stay at the end.
const std::vector<Riga<DL>>& tabellaLineaCorpo() {
    static const std::vector<Riga<DL>> t{
        RL::p("FatturaElettronicaBody.DettaglioLinee."),
        RL::c("Descrizione", [](DL& l) -> ValoreFE { return l.Descrizione; }, true, 1, 1000, A),
        RL::c("Quantita", [](DL& l) -> ValoreFE { return l.Quantita; }, true, 4, 21, N),
        RL::c("UnitaMisura", [](DL& l) -> ValoreFE { return l.UnitaMisura; }, false, 1, 10, A),
        RL::d("DataInizioPeriodo", [](DL& l) -> QString& { return l.DataInizioPeriodo; }, false, 10, 10, D),
        RL::d("DataFinePeriodo", [](DL& l) -> QString& { return l.DataFinePeriodo; }, false, 10, 10, D),
        RL::c("PrezzoUnitario", [](DL& l) -> ValoreFE { return l.PrezzoUnitario; }, true, 4, 21, N),
        RL::p("FatturaElettronicaBody.DettaglioLinee.ScontoMaggiorazioneDettaglio."),
    };
    return t;
}

// Same checks as tabellaSconto, except that the amount may reach 21 instead of 15. A change to the
// shared rule, both values not zero together, has to be made in both tables.
const std::vector<Riga<SM>>& tabellaScontoLinea() {
    static const std::vector<Riga<SM>> t{
        RS::c("Tipo", [](SM& s) -> ValoreFE { return s.Tipo; }, true, 2, 2, lista(colTipoScontoMaggiorazione)),
        RS::c("Importo", [](SM& s) -> ValoreFE { return s.Importo; }, true, 4, 21, N),
        RS::c("Percentuale", [](SM& s) -> ValoreFE { return s.Percentuale; }, true, 4, 6, N),
        RS::r("Importo", [](SM& s) { return s.Importo == Currency() && s.Percentuale == 0.0f; },
              "I campi percentuale ed importo non possono essere entrambi a 0"),
    };
    return t;
}

// Last part of a line. The first row leaves the discount path, whether or not there were
// discounts, and the last one prepares the path for tabellaAltriDati. Natura is optional here and
// is not made to depend on the rate, unlike in the pension fund checks.
const std::vector<Riga<DL>>& tabellaLineaFine() {
    static const std::vector<Riga<DL>> t{
        RL::p("FatturaElettronicaBody.DettaglioLinee."),
        RL::c("PrezzoTotale", [](DL& l) -> ValoreFE { return l.PrezzoTotale; }, true, 4, 21, N),
        RL::c("AliquotaIva", [](DL& l) -> ValoreFE { return l.AliquotaIva; }, true, 4, 6, N),
        RL::c("Ritenuta", [](DL& l) -> ValoreFE { return l.Ritenuta; }, false, 2, 2, SI),
        RL::c("Natura", [](DL& l) -> ValoreFE { return l.Natura; }, false, 2, 2, lista(colNatura)),
        RL::c("RiferimentoAmministrazione", [](DL& l) -> ValoreFE { return l.RiferimentoAmministrazione; }, false, 1,
              20, A),
        RL::p("FatturaElettronicaBody.DettaglioLinee.AltriDatiGestionali"),
    };
    return t;
}

// Extra management data of a line, run when TipoDato is not empty. The other three fields are
// optional, and the names are appended to the path set by the last row of tabellaLineaFine.
const std::vector<Riga<AG>>& tabellaAltriDati() {
    static const std::vector<Riga<AG>> t{
        RA::c("TipoDato", [](AG& a) -> ValoreFE { return a.TipoDato; }, true, 1, 10, A),
        RA::c("RiferimentoTesto", [](AG& a) -> ValoreFE { return a.RiferimentoTesto; }, false, 1, 60, A),
        RA::c("RiferimentoNumero", [](AG& a) -> ValoreFE { return a.RiferimentoNumero; }, false, 4, 21, N),
        RA::d("RiferimentoData", [](AG& a) -> QString& { return a.RiferimentoData; }, false, 10, 10, D),
    };
    return t;
}

using RP = DatiRiepilogoType;
// One VAT summary entry. It has no prefix row, so the path set once before the caller's loop
// serves for all the entries.
const std::vector<Riga<RP>>& tabellaRiepilogo() {
    static const std::vector<Riga<RP>> t{
        R<RP>::c("AliquotaIva", [](RP& r) -> ValoreFE { return r.AliquotaIva; }, true, 4, 6, N),
        R<RP>::c("Natura", [](RP& r) -> ValoreFE { return r.Natura; }, false, 2, 2, lista(colNatura)),
        R<RP>::c("SpeseAccessorie", [](RP& r) -> ValoreFE { return r.SpeseAccessorie; }, false, 4, 15, N),
        R<RP>::c("Arrotondamento", [](RP& r) -> ValoreFE { return r.Arrotondamento; }, false, 4, 21, N),
        R<RP>::c("ImponibileImporto", [](RP& r) -> ValoreFE { return r.ImponibileImporto; }, true, 4, 15, N),
        R<RP>::c("Imposta", [](RP& r) -> ValoreFE { return r.Imposta; }, true, 4, 15, N),
        R<RP>::c("EsigibilitaIva", [](RP& r) -> ValoreFE { return r.EsigibilitaIva; }, false, 1, 1,
                 lista(colEsigibilitaIVA)),
        R<RP>::c("RiferimentoNormativo", [](RP& r) -> ValoreFE { return r.RiferimentoNormativo; }, false, 1, 100, A),
    };
    return t;
}

using PA = DatiPagamentoType;
using DP = DettaglioPagamentoType;
using RDP = R<DP>;
// Checks the terms of one payment block, then sets the path for its instalments. It must therefore
// run before tabellaDettaglioPagamento, and again for each block, because the instalments of the
// previous one leave the longer path in force.
const std::vector<Riga<PA>>& tabellaPagamento() {
    static const std::vector<Riga<PA>> t{
        R<PA>::p("FatturaElettronicaBody.DatiPagamento."),
        R<PA>::c("CondizioniPagamento", [](PA& p) -> ValoreFE { return p.CondizioniPagamento; }, true, 4, 4,
                 lista(colCondizioniPagamento)),
        R<PA>::p("FatturaElettronicaBody.DatiPagamento.DettaglioPagamento."),
    };
    return t;
}
// One instalment, under the path left by tabellaPagamento. ModalitaPagamento and ImportoPagamento
// are required; the date and the bank details are optional, with ABI and CAB fixed at 5.
const std::vector<Riga<DP>>& tabellaDettaglioPagamento() {
    static const std::vector<Riga<DP>> t{
        RDP::c("ModalitaPagamento", [](DP& d) -> ValoreFE { return d.ModalitaPagamento; }, true, 4, 4,
               lista(colModalitaPagamento)),
        RDP::d("DataScadenzaPagamento", [](DP& d) -> QString& { return d.DataScadenzaPagamento; }, false, 10, 10, D),
        RDP::c("ImportoPagamento", [](DP& d) -> ValoreFE { return d.ImportoPagamento; }, true, 4, 15, N),
        RDP::c("IBAN", [](DP& d) -> ValoreFE { return d.IBAN; }, false, 15, 34, A),
        RDP::c("ABI", [](DP& d) -> ValoreFE { return d.ABI; }, false, 5, 5, N),
        RDP::c("CAB", [](DP& d) -> ValoreFE { return d.CAB; }, false, 5, 5, N),
        RDP::c("CodicePagamento", [](DP& d) -> ValoreFE { return d.CodicePagamento; }, false, 1, 60, A),
    };
    return t;
}

} // namespace

// The header is not const because the date row may rewrite its text. A null part throws out of the
// run, so the rows after it are not checked.
void controllaTrasmissioneCedente(ControlloFE& c, FatturaElettronicaHeader& h) { esegui(c, tabellaCedente(), h); }

// Independent of the seller's section: its table opens with a prefix row, so it does not matter
// which path was in force before.
void controllaCessionario(ControlloFE& c, FatturaElettronicaHeader& h) { esegui(c, tabellaCessionario(), h); }

// Runs the document data in order: identification, withholding, stamp duty, pension funds,
// discounts, totals. An amount of zero is how a missing withholding or stamp duty is recognised,
// not a null object.
void controllaDatiGeneraliDocumento(ControlloFE& c, FatturaElettronicaBody& b) {
    // Both containers must exist; a null one throws before any check of this section has run.
    DatiGeneraliDocumentoType& d = rif(rif(b.DatiGenerali).DatiGeneraliDocumento);
    esegui(c, tabellaDocumento(), d);
    c.setPrefisso(QStringLiteral("DatiGeneraliDocumento.DatiRitenuta"));
    // With an amount of 0 the whole withholding block is skipped, its type and rate included.
    // DatiRitenuta itself must be there even then, since the amount is read through rif.
    if (rif(d.DatiRitenuta).ImportoRitenuta != Currency())
        esegui(c, tabellaRitenuta(), d);
    c.setPrefisso(QStringLiteral("DatiGeneraliDocumento.DatiBollo"));
    // Same convention as for the withholding: 0 means no stamp duty and no check, while any other
    // amount is checked.
    if (rif(d.DatiBollo).ImportoBollo != Currency()) {
        c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.DatiBollo."));
        // A single field check written out by hand, equal to what esegui does for a Campo row:
        // join prefix and name, check, and flag the run on a false result.
        if (!c.CheckValue(c.prefisso() + QStringLiteral("ImportoBollo"), rif(d.DatiBollo).ImportoBollo, true, 4, 15,
                          QStringLiteral("N")))
            c.segnala();
    }
    // The fund tables have no prefix row, so this path stays in force for the whole loop.
    c.setPrefisso(QStringLiteral("DatiGeneraliDocumento.DatiCassaPrevidenziale"));
    // The collection must exist but may be empty, in which case nothing is checked or reported.
    for (const auto& e : rif(d.DatiCassaPrevidenziale)) {
        DatiCassaPrevidenzialeType& cassa = rif(e);
        esegui(c, tabellaCassa(), cassa);
        // An exact comparison with zero. An entry at 0 must state its Natura; one at 22 goes
        // straight to the administrative reference, and a Natura given there is not looked at.
        if (cassa.AliquotaIva == 0.0f)
            esegui(c, tabellaCassaNatura(), cassa);
        esegui(c, tabellaCassaRiferimento(), cassa);
    }
    // Needed because tabellaSconto sets no path of its own; without it the discounts would be
    // reported under the pension funds.
    c.setPrefisso(QStringLiteral("DatiGeneraliDocumento.ScontoMaggiorazione"));
    for (const auto& e : *d.ScontoMaggiorazione)
        esegui(c, tabellaSconto(), rif(e));
    // Runs in any case, whichever of the optional blocks were present.
    esegui(c, tabellaTotali(), d);
}

// Five kinds of related document share one element type and so one pair of tables; the path alone
// tells them apart in the messages. Progress entries and delivery notes follow with tables of
// their own.
void controllaDocumentiCollegati(ControlloFE& c, FatturaElettronicaBody& b) {
    DatiGeneraliType& g = rif(b.DatiGenerali);
    // Holds a reference to a collection, so nothing is copied and the date rows rewrite the
    // invoice's own entries. It must not outlive the model, which holds here because the array is
    // local.
    struct Blocco {
        const Collezione<DatiOrdineAcquistoType>& lista;
        const char* percorso;
    };
    // The order of the array is the order in which messages come out. To check a further
    // collection of this type, add a row with its path, without a final dot.
    const Blocco blocchi[] = {
        {*g.DatiOrdineAcquisto, "DatiGenerali.DatiOrdineAcquisto"},
        {*g.DatiContratto, "DatiGenerali.DatiContratto"},
        {*g.DatiConvenzione, "DatiGenerali.DatiConvenzione"},
        {*g.DatiRicezione, "DatiGenerali.DatiRicezione"},
        {*g.DatiFattureCollegate, "FatturaElettronicaBody.DatiGenerali.DatiFattureCollegate"},
    };
    for (const Blocco& blocco : blocchi) {
        // Once per collection is enough, since neither lineeRiferite nor tabellaRiferimento
        // changes the prefix.
        c.setPrefisso(QString::fromLatin1(blocco.percorso));
        for (const auto& e : blocco.lista) {
            DatiOrdineAcquistoType& o = rif(e);
            // Line references come before the document's own fields. The true picks the spelling
            // with a leading dot, to match paths that end without one.
            lineeRiferite(c, *o.RiferimentoNumeroLinea, true);
            esegui(c, tabellaRiferimento(), o);
        }
    }
    // This path ends with a dot, unlike those in the array, because the name in tabellaSAL does
    // not begin with one.
    c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiSAL."));
    for (const auto& e : *g.DatiSAL)
        esegui(c, tabellaSAL(), rif(e));
    c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiDDT"));
    for (const auto& e : *g.DatiDDT) {
        DatiDDTType& d = rif(e);
        // For delivery notes the order is reversed: number and date first, then the lines they
        // refer to.
        esegui(c, tabellaDDT(), d);
        lineeRiferite(c, *d.RiferimentoNumeroLinea, false);
    }
}

// Transport data is optional, and the reason for transport decides whether it counts as present.
// Only the delivery date is checked regardless of it.
void controllaTrasporto(ControlloFE& c, FatturaElettronicaBody& b) {
    DatiTrasportoType& t = rif(rif(b.DatiGenerali).DatiTrasporto);
    c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto"));
    // With an empty reason, the carrier, the transport fields and the delivery address are
    // skipped, even if some of them are filled in.
    if (!t.CausaleTrasporto.isEmpty()) {
        // A missing carrier is accepted, so the pointer is tested here rather than passed through
        // rif, which would throw.
        if (t.DatiAnagraficiVettore)
            esegui(c, tabellaVettore(), *t.DatiAnagraficiVettore);
        esegui(c, tabellaTrasporto(), t);
        // Has to come after tabellaTrasporto, which sets the shorter transport path, and before
        // tabellaResa, which sets none.
        c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.IndirizzoResa"));
        if (t.IndirizzoResa)
            esegui(c, tabellaResa(), *t.IndirizzoResa);
    }
    // Outside the condition on purpose of order as well: it comes last and sets its own path,
    // whatever ran before.
    esegui(c, tabellaConsegna(), t);
}

// Checks lines, then VAT summaries, then payments. At least one line and one summary are demanded,
// while an invoice with no payment block passes without a message.
void controllaLineeRiepilogoPagamenti(ControlloFE& c, FatturaElettronicaBody& b) {
    DatiBeniServiziType& bs = rif(b.DatiBeniServizi);
    c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiBeniServizi.DettaglioLinee"));
    // With no lines the message is reported on the path itself, since there is no field to name.
    // It is added without calling segnala here.
    if (bs.DettaglioLinee->Count() == 0) {
        c.aggiungi(c.prefisso(), QStringLiteral("Deve esserci almeno una riga di dettaglio"));
    } else {
        for (const auto& e : *bs.DettaglioLinee) {
            DettaglioLineeType& l = rif(e);
            // From here to the end of the loop the order is binding: each of the three line tables
            // leaves the prefix that the collection or block after it is reported under.
            esegui(c, tabellaLineaInizio(), l);
            for (const auto& a : *l.CodiceArticolo)
                esegui(c, tabellaCodiceArticolo(), rif(a));
            // Must follow the article codes, because it moves to another path at once, and come
            // just before the discounts, whose path it sets last.
            esegui(c, tabellaLineaCorpo(), l);
            for (const auto& s : *l.ScontoMaggiorazioneDettaglio)
                esegui(c, tabellaScontoLinea(), rif(s));
            esegui(c, tabellaLineaFine(), l);
            // The object must exist for each line, even when it holds no data; a null one throws
            // and ends the section.
            AltriDatiGestionaliType& altri = rif(l.AltriDatiGestionali);
            // An empty TipoDato means that the line has no extra data. Without this test, the
            // required TipoDato row would be run on lines that have none.
            if (!altri.TipoDato.isEmpty())
                esegui(c, tabellaAltriDati(), altri);
        }
    }
    // Set before the count is tested, because both branches use it: as the reported path when
    // there are no summaries, and as the prefix for tabellaRiepilogo otherwise.
    c.setPrefisso(QStringLiteral("FatturaElettronicaBody.DatiRiepilogo."));
    if (bs.DatiRiepilogo->Count() == 0) {
        c.aggiungi(c.prefisso(), QStringLiteral("Deve esserci almeno una riga di dati riepilogo"));
    } else {
        for (const auto& e : *bs.DatiRiepilogo)
            esegui(c, tabellaRiepilogo(), rif(e));
    }
    // No prefix is needed before this loop, since tabellaPagamento opens with its own.
    for (const auto& e : *b.DatiPagamento) {
        DatiPagamentoType& p = rif(e);
        esegui(c, tabellaPagamento(), p);
        // A block without instalments is not reported; just its payment terms are checked.
        for (const auto& d : *p.DettaglioPagamento)
            esegui(c, tabellaDettaglioPagamento(), rif(d));
    }
}

} // namespace bn::fe
