/*
 * Turns the invoice model, header and body, into the text of a FatturaPA XML file.
 * costruisciDocumento drives it: it writes the prolog and root tag, then calls the section writers
 * one after another on the same TestoXml, in the sequence the schema fixes for the elements. The
 * sections lean on each other, since some tags are opened in one function and closed in a later
 * one, so neither their order nor their number can change freely. Parts of the model are reached
 * mostly through rif, which throws on a null pointer and leaves the text written so far in place.
 */
#include "einvoice/DocumentoXml.h"

#include "einvoice/FormatoXml.h"

namespace bn::fe {

namespace {

using L = QLatin1String;

// A part of the model the writer reads through; null is the run-time's
// "object variable not set".
template <typename T> const T& rif(const std::shared_ptr<T>& p) {
    // Throwing here stops the writing at the first part the model lacks; the exception passes up
    // through the section writers, which don't catch it.
    if (!p)
        throw RuntimeError::standard(err::ObjectNotSet);
    return *p;
}
// Lets the same rif call read parts held in a SuLettura; there is no null test at this point, the
// reference is whatever its operator* gives.
template <typename C> const C& rif(const SuLettura<C>& p) { return *p; }

// The caller picks the decimals by field: 2 for amounts, rates and weights, 3 for quantities, 4
// for line totals, 6 for unit prices.
QString numero(double v, int decimali) { return FormatDenaro(v, decimali); }
QString numero(Currency v, int decimali) { return FormatDenaro(v.toDouble(), decimali); }

// The blocks that every party has (seller, buyer, carrier), each written at
// the depth of its opening tag.
void scriviIdFiscale(TestoXml& out, int profondita, const IdFiscaleType& idf) {
    // The code decides for the whole block: a country without a code writes nothing, and the party
    // is then identified by CodiceFiscale, if it has one.
    if (idf.IdCodice.isEmpty())
        return;
    out.apri(profondita, L("IdFiscaleIVA"));
    // Upper case: the schema's patterns want capitals.
    out.valore(profondita + 1, L("IdPaese"), valoreUpper(idf.IdPaese));
    out.valore(profondita + 1, L("IdCodice"), valoreRaw(idf.IdCodice));
    out.chiudi(profondita, L("IdFiscaleIVA"));
}

// An empty code writes no tag, so callers can pass the field without testing it.
void scriviCodiceFiscale(TestoXml& out, int profondita, const QString& codice) {
    if (!codice.isEmpty())
        out.valore(profondita, L("CodiceFiscale"), valoreUpper(codice));
}

// How a party's name block differs: the seller's company name is cut to the
// schema's 80 characters and its title written without entities.
struct FormaAnagrafica {
    // QString::left returns the whole string for a negative length, which is what makes -1 mean no
    // cut.
    qsizetype maxDenominazione = -1; // -1: whole
    // A function pointer, so that a caller can name another formatter. The struct is filled by
    // position, as in FormaAnagrafica{80, valoreRaw}, so the order of the two fields matters.
    QString (*titolo)(const QString&) = valoreClean;
};

// Each name field is written when filled, with no choice made between them. The format takes
// either a company name or a name and surname, so the model must already hold just one of the two
// forms.
void scriviAnagrafica(TestoXml& out, int profondita, const AnagraficaType& an, FormaAnagrafica forma = {}) {
    const int campo = profondita + 1;
    out.apri(profondita, L("Anagrafica"));
    if (!an.Nome.isEmpty())
        out.valore(campo, L("Nome"), valoreClean(an.Nome));
    if (!an.Cognome.isEmpty())
        out.valore(campo, L("Cognome"), valoreClean(an.Cognome));
    if (!an.Denominazione.isEmpty()) {
        // The cut comes before valoreClean, so the limit counts characters of the name itself and
        // can't split anything valoreClean puts in their place. With a limit of 80, a name of 95
        // characters keeps its first 80.
        const QString denominazione = an.Denominazione.testo().left(forma.maxDenominazione);
        out.valore(campo, L("Denominazione"), valoreClean(denominazione));
    }
    if (!an.Titolo.isEmpty())
        out.valore(campo, L("Titolo"), forma.titolo(an.Titolo));
    if (!an.CodEORI.isEmpty())
        out.valore(campo, L("CodEORI"), valoreRaw(an.CodEORI));
    out.chiudi(profondita, L("Anagrafica"));
}

// A discount or surcharge, of the document or of a line.
void scriviSconto(TestoXml& out, const ScontoMaggiorazioneType& s) {
    // The fixed depths suit both uses, because DatiGeneraliDocumento and DettaglioLinee are both
    // opened at depth 4.
    out.apri(5, L("ScontoMaggiorazione"));
    out.valore(6, L("Tipo"), valoreRaw(s.Tipo));
    // Zero means not given, for the percentage and the amount alike, and the two are tested apart.
    // A 10 percent discount with a zero amount writes Tipo and Percentuale only.
    if (s.Percentuale != 0)
        out.valore(6, L("Percentuale"), numero(s.Percentuale, 2));
    if (!s.Importo.isZero())
        out.valore(6, L("Importo"), numero(s.Importo, 2));
    out.chiudi(5, L("ScontoMaggiorazione"));
}

// An address under its own tag; the buyer's postcode only when it has one.
void scriviIndirizzo(TestoXml& out, int profondita, QLatin1String tag, const IndirizzoType& sede,
                     bool capSempre = true) {
    // Fields sit one level inside the tag: a Sede at 4 has its fields at 5, an IndirizzoResa at 5
    // has them at 6.
    const int campo = profondita + 1;
    out.apri(profondita, tag);
    out.valore(campo, L("Indirizzo"), valoreClean(sede.Indirizzo));
    if (!sede.NumeroCivico.isEmpty())
        out.valore(campo, L("NumeroCivico"), valoreRaw(sede.NumeroCivico));
    // With capSempre an empty postcode still gives an empty CAP tag, as for the seller's seat and
    // the delivery address.
    if (capSempre || !sede.CAP.isEmpty())
        out.valore(campo, L("CAP"), valoreRaw(sede.CAP));
    out.valore(campo, L("Comune"), valoreClean(sede.Comune));
    // Upper case, as the schema's patterns want.
    if (!sede.Provincia.isEmpty())
        out.valore(campo, L("Provincia"), valoreUpper(sede.Provincia));
    if (!sede.Nazione.isEmpty())
        out.valore(campo, L("Nazione"), valoreUpper(sede.Nazione));
    out.chiudi(profondita, tag);
}

} // namespace

// One space for each level; at depth 0 the loop doesn't run and the line starts at the margin.
void TestoXml::rientro(int profondita) {
    for (int i = 0; i < profondita; ++i)
        m_testo += QLatin1Char(' ');
}

// Appends the text exactly as given, tags included, so it is meant for fixed markup. Values from
// the model go through valore instead.
void TestoXml::linea(int profondita, QLatin1String testo) {
    rientro(profondita);
    m_testo += testo;
    m_testo += QLatin1String("\r\n");
}

// Only text is appended: no list of open tags is kept, so each apri needs its chiudi with the same
// tag and depth, even when that chiudi is in another function.
void TestoXml::apri(int profondita, QLatin1String tag) {
    rientro(profondita);
    m_testo += QLatin1Char('<');
    m_testo += tag;
    m_testo += QLatin1String(">\r\n");
}

void TestoXml::chiudi(int profondita, QLatin1String tag) {
    rientro(profondita);
    m_testo += QLatin1String("</");
    m_testo += tag;
    m_testo += QLatin1String(">\r\n");
}

// The value goes in as it comes, so the caller must already have passed it through valoreRaw,
// valoreClean, valoreUpper or a number format. An empty value still writes both tags, which is why
// optional fields are tested before the call.
void TestoXml::valore(int profondita, QLatin1String tag, const QString& valore) {
    rientro(profondita);
    m_testo += QLatin1Char('<');
    m_testo += tag;
    m_testo += QLatin1Char('>');
    m_testo += valore;
    m_testo += QLatin1String("</");
    m_testo += tag;
    m_testo += QLatin1String(">\r\n");
}

// Expects FatturaElettronicaHeader to be open already and leaves it open, for scriviCessionario to
// add the buyer and close it.
void scriviTrasmissioneCedente(TestoXml& out, const FatturaElettronicaHeader& header) {
    const DatiTrasmissioneType& dt = rif(header.DatiTrasmissione);
    const IdTrasmittenteType& idt = rif(dt.IdTrasmittente);
    out.apri(3, L("DatiTrasmissione"));
    out.apri(4, L("IdTrasmittente"));
    out.valore(5, L("IdPaese"), valoreUpper(idt.IdPaese));
    out.valore(5, L("IdCodice"), valoreUpper(idt.IdCodice));
    out.chiudi(4, L("IdTrasmittente"));
    out.valore(4, L("ProgressivoInvio"), valoreRaw(dt.ProgressivoInvio));
    // The same field gives the versione attribute of the root tag in costruisciDocumento, so the
    // two agree.
    out.valore(4, L("FormatoTrasmissione"), valoreRaw(dt.FormatoTrasmissione));
    // Code and certified mail address are tested apart: both, either or neither can be written.
    if (!dt.CodiceDestinatario.isEmpty())
        out.valore(4, L("CodiceDestinatario"), valoreUpper(dt.CodiceDestinatario));
    if (!dt.PECDestinatario.isEmpty())
        out.valore(4, L("PECDestinatario"), valoreRaw(dt.PECDestinatario));
    out.chiudi(3, L("DatiTrasmissione"));

    const CedentePrestatoreType& cp = rif(header.CedentePrestatore);
    out.apri(3, L("CedentePrestatore"));
    out.apri(4, L("DatiAnagrafici"));
    out.segna(L("cedenteprestatore_idfiscaleiva"));
    const DatiAnagraficiType& da = rif(cp.DatiAnagrafici);
    scriviIdFiscale(out, 5, rif(da.IdFiscaleIVA));
    scriviCodiceFiscale(out, 5, da.CodiceFiscale);
    // The seller alone passes a form of its own; buyer and carrier take the default, with the name
    // whole.
    scriviAnagrafica(out, 5, rif(da.Anagrafica), FormaAnagrafica{80, valoreRaw});
    if (!da.AlboProfessionale.isEmpty())
        out.valore(5, L("AlboProfessionale"), valoreClean(da.AlboProfessionale));
    if (!da.ProvinciaAlbo.isEmpty())
        out.valore(5, L("ProvinciaAlbo"), valoreUpper(da.ProvinciaAlbo));
    if (!da.NumeroIscrizioneAlbo.isEmpty())
        out.valore(5, L("NumeroIscrizioneAlbo"), valoreRaw(da.NumeroIscrizioneAlbo));
    if (!da.DataIscrizioneAlbo.isEmpty())
        out.valore(5, L("DataIscrizioneAlbo"), valoreRaw(da.DataIscrizioneAlbo));
    // Written even when empty. The buyer's data have the same type, but scriviCessionario writes
    // neither this nor the professional register fields.
    out.valore(5, L("RegimeFiscale"), valoreRaw(da.RegimeFiscale));
    out.chiudi(4, L("DatiAnagrafici"));
    scriviIndirizzo(out, 4, L("Sede"), rif(cp.Sede));
    out.segna(L("CedentePrestatore.IscrizioneRea"));

    // The object must exist even for a seller without a registration: an empty NumeroREA leaves
    // the block out, a null pointer throws. Contatti, DatiRitenuta and DatiBollo follow the same
    // pattern, each with its own test.
    const IscrizioneREAType& rea = rif(cp.IscrizioneRea);
    if (!rea.NumeroREA.isEmpty()) {
        out.apri(4, L("IscrizioneREA"));
        out.valore(5, L("Ufficio"), valoreUpper(rea.Ufficio));
        out.valore(5, L("NumeroREA"), valoreRaw(rea.NumeroREA));
        // Only a capital above zero is written.
        if (rea.CapitaleSociale > Currency())
            out.valore(5, L("CapitaleSociale"), numero(rea.CapitaleSociale, 2));
        // Empty and SM both write nothing; any other text becomes SU.
        if (!rea.SocioUnico.isEmpty() && rea.SocioUnico != L("SM"))
            out.linea(5, L("<SocioUnico>SU</SocioUnico>"));
        // Unlike SocioUnico this tag is written whenever the block is: empty or LN gives LN, any
        // other text gives LS.
        const bool liquidazione = !rea.StatoLiquidazione.isEmpty() && rea.StatoLiquidazione != L("LN");
        out.linea(5, liquidazione ? L("<StatoLiquidazione>LS</StatoLiquidazione>")
                                  : L("<StatoLiquidazione>LN</StatoLiquidazione>"));
        out.chiudi(4, L("IscrizioneREA"));
    }
    out.segna(L("CedentePrestatore.Contatti"));

    const ContattiType& con = rif(cp.Contatti);
    // The outer test avoids an empty Contatti block; one of the two fields is enough to open it.
    if (!con.Telefono.isEmpty() || !con.Email.isEmpty()) {
        out.apri(4, L("Contatti"));
        if (!con.Telefono.isEmpty())
            out.valore(5, L("Telefono"), valoreRaw(con.Telefono));
        if (!con.Email.isEmpty())
            out.valore(5, L("Email"), valoreRaw(con.Email));
        out.chiudi(4, L("Contatti"));
    }
    if (!cp.RiferimentoAmministrazione.isEmpty())
        out.valore(4, L("RiferimentoAmministrazione"), valoreClean(cp.RiferimentoAmministrazione));
    out.chiudi(3, L("CedentePrestatore"));
}

void scriviCessionario(TestoXml& out, const FatturaElettronicaHeader& header) {
    out.apri(3, L("CessionarioCommittente"));
    out.segna(L("CessionarioCommittente.DatiAnagrafici"));
    const CessionarioCommittenteType& cc = rif(header.CessionarioCommittente);
    const DatiAnagraficiType& da = rif(cc.DatiAnagrafici);
    out.apri(4, L("DatiAnagrafici"));
    // VAT number and tax code are independent here: a buyer with both gets both, and one with
    // neither is not stopped at this point.
    scriviIdFiscale(out, 5, rif(da.IdFiscaleIVA));
    scriviCodiceFiscale(out, 5, da.CodiceFiscale);
    scriviAnagrafica(out, 5, rif(da.Anagrafica));
    out.chiudi(4, L("DatiAnagrafici"));
    scriviIndirizzo(out, 4, L("Sede"), rif(cc.Sede), false);
    out.chiudi(3, L("CessionarioCommittente"));
    // Closes the tag opened by costruisciDocumento, so nothing belonging to the header can be
    // written after this call.
    out.chiudi(2, L("FatturaElettronicaHeader"));
}

// Opens two tags it doesn't close: DatiGenerali stays open for the references and the transport
// and is closed by scriviBeniServiziPagamenti, the body by costruisciDocumento.
void scriviDatiGeneraliDocumento(TestoXml& out, const FatturaElettronicaBody& body) {
    out.apri(2, L("FatturaElettronicaBody"));
    out.apri(3, L("DatiGenerali"));
    out.apri(4, L("DatiGeneraliDocumento"));
    const DatiGeneraliDocumentoType& dg = rif(rif(body.DatiGenerali).DatiGeneraliDocumento);
    out.valore(5, L("TipoDocumento"), valoreRaw(dg.TipoDocumento));
    // Fixed text: no currency is read from the model here.
    out.linea(5, L("<Divisa>EUR</Divisa>"));
    out.valore(5, L("Data"), valoreRaw(dg.Data));
    out.valore(5, L("Numero"), valoreClean(dg.Numero));

    out.segna(L("DatiGeneraliDocumento.DatiRitenuta"));
    const DatiRitenutaType& rit = rif(dg.DatiRitenuta);
    // The amount alone decides: with a zero amount the block is left out even if type, rate or
    // reason are filled.
    if (!rit.ImportoRitenuta.isZero()) {
        out.apri(5, L("DatiRitenuta"));
        out.valore(6, L("TipoRitenuta"), valoreRaw(rit.TipoRitenuta));
        out.valore(6, L("ImportoRitenuta"), numero(rit.ImportoRitenuta, 2));
        out.valore(6, L("AliquotaRitenuta"), numero(rit.AliquotaRitenuta, 2));
        out.valore(6, L("CausalePagamento"), valoreRaw(rit.CausalePagamento));
        out.chiudi(5, L("DatiRitenuta"));
    }

    out.segna(L("DatiGeneraliDocumento.DatiBollo"));
    const DatiBolloType& bollo = rif(dg.DatiBollo);
    if (!bollo.ImportoBollo.isZero()) {
        out.apri(5, L("DatiBollo"));
        out.linea(6, L("<BolloVirtuale>SI</BolloVirtuale>"));
        out.valore(6, L("ImportoBollo"), numero(bollo.ImportoBollo, 2));
        out.chiudi(5, L("DatiBollo"));
    }

    out.segna(L("DatiGeneraliDocumento.DatiCassaPrevidenziale"));
    // One block for each fund, none for an empty list. The list itself and each of its elements
    // must not be null.
    for (const auto& cassa : rif(dg.DatiCassaPrevidenziale)) {
        const DatiCassaPrevidenzialeType& c = rif(cassa);
        out.apri(5, L("DatiCassaPrevidenziale"));
        out.valore(6, L("TipoCassa"), valoreRaw(c.TipoCassa));
        out.valore(6, L("AlCassa"), numero(c.AlCassa, 2));
        out.valore(6, L("ImportoContributoCassa"), numero(c.ImportoContributoCassa, 2));
        // Rate, contribution and VAT rate are written even at zero, while the taxable amount is
        // left out when zero.
        if (!c.ImponibileCassa.isZero())
            out.valore(6, L("ImponibileCassa"), numero(c.ImponibileCassa, 2));
        out.valore(6, L("AliquotaIVA"), numero(c.AliquotaIva, 2));
        // Any text at all counts as yes, here, in the invoice lines and for Art73; only an empty
        // field leaves the tag out.
        if (!c.Ritenuta.isEmpty())
            out.linea(6, L("<Ritenuta>SI</Ritenuta>"));
        if (!c.Natura.isEmpty())
            out.valore(6, L("Natura"), valoreRaw(c.Natura));
        if (!c.RiferimentoAmministrazione.isEmpty())
            out.valore(6, L("RiferimentoAmministrazione"), valoreClean(c.RiferimentoAmministrazione));
        out.chiudi(5, L("DatiCassaPrevidenziale"));
    }

    out.segna(L("DatiGeneraliDocumento.ScontoMaggiorazione"));
    for (const auto& sconto : rif(dg.ScontoMaggiorazione))
        scriviSconto(out, rif(sconto));
    // The test is for zero, not for a positive value, so a negative total is written too. The same
    // holds for the rounding.
    if (!dg.ImportoTotaleDocumento.isZero())
        out.valore(5, L("ImportoTotaleDocumento"), numero(dg.ImportoTotaleDocumento, 2));
    if (!dg.Arrotondamento.isZero())
        out.valore(5, L("Arrotondamento"), numero(dg.Arrotondamento, 2));
    // Each filled field becomes a Causale tag of its own, cut to 200 characters before
    // valoreClean. Nothing runs over into the next field, so a longer text has to be divided among
    // the three when the model is filled.
    for (const QString* causale : {&dg.Causale, &dg.Causale2, &dg.Causale3}) {
        if (!causale->isEmpty())
            out.valore(5, L("Causale"), valoreClean(causale->left(200)));
    }
    if (!dg.Art73.isEmpty())
        out.linea(5, L("<Art73>SI</Art73>"));
    out.chiudi(4, L("DatiGeneraliDocumento"));
}

namespace {

// One tag for each line number. An empty list writes none, which in the format means that the
// reference is to the whole document.
void scriviLinee(TestoXml& out, const RiferimentoNumeroLinea& linee) {
    for (const auto& l : linee)
        out.valore(5, L("RiferimentoNumeroLinea"), QString::number(rif(l).NumeroLinea));
}

// A template so that lists of different types can share it, as long as their elements can be read
// as DatiOrdineAcquistoType.
template <typename Lista>
void scriviRiferimento(TestoXml& out, const Lista& lista, QLatin1String tag, bool conCodici) {
    for (const auto& elemento : lista) {
        const DatiOrdineAcquistoType& r = rif(elemento);
        out.apri(4, tag);
        scriviLinee(out, rif(r.RiferimentoNumeroLinea));
        out.valore(5, L("IdDocumento"), valoreClean(r.IdDocumento));
        if (!r.Data.isEmpty())
            out.valore(5, L("Data"), valoreRaw(r.Data));
        if (!r.NumItem.isEmpty())
            out.valore(5, L("NumItem"), valoreRaw(r.NumItem));
        // Orders, contracts and agreements pass true; linked invoices pass false, and their codes
        // are then not written even when filled.
        if (conCodici) {
            if (!r.CodiceCommessaConvenzione.isEmpty())
                out.valore(5, L("CodiceCommessaConvenzione"), valoreClean(r.CodiceCommessaConvenzione));
            if (!r.CodiceCUP.isEmpty())
                out.valore(5, L("CodiceCUP"), valoreClean(r.CodiceCUP));
            if (!r.CodiceCIG.isEmpty())
                out.valore(5, L("CodiceCIG"), valoreClean(r.CodiceCIG));
        }
        out.chiudi(4, tag);
    }
}

} // namespace

// Works inside the DatiGenerali left open by scriviDatiGeneraliDocumento. The kinds follow the
// schema's sequence, so a new one has to go in at its own place, not at the end.
void scriviRiferimenti(TestoXml& out, const FatturaElettronicaBody& body) {
    const DatiGeneraliType& g = rif(body.DatiGenerali);
    out.segna(L("DatiGenerali.DatiOrdineAcquisto"));
    scriviRiferimento(out, rif(g.DatiOrdineAcquisto), L("DatiOrdineAcquisto"), true);
    out.segna(L("DatiGenerali.DatiContratto"));
    scriviRiferimento(out, rif(g.DatiContratto), L("DatiContratto"), true);
    out.segna(L("DatiGenerali.DatiConvenzione"));
    scriviRiferimento(out, rif(g.DatiConvenzione), L("DatiConvenzione"), true);
    out.segna(L("DatiGenerali.DatiFattureCollegate"));
    scriviRiferimento(out, rif(g.DatiFattureCollegate), L("DatiFattureCollegate"), false);
    out.segna(L("DatiGenerali.DatiDDT"));
    // Delivery notes have a loop of their own because their line numbers come after number and
    // date, while in the other references they come first. Number and date are written without a
    // test.
    for (const auto& elemento : rif(g.DatiDDT)) {
        const DatiDDTType& d = rif(elemento);
        out.apri(4, L("DatiDDT"));
        out.valore(5, L("NumeroDDT"), valoreRaw(d.NumeroDDT));
        out.valore(5, L("DataDDT"), valoreRaw(d.DataDDT));
        scriviLinee(out, rif(d.RiferimentoNumeroLinea));
        out.chiudi(4, L("DatiDDT"));
    }
}

void scriviTrasporto(TestoXml& out, const FatturaElettronicaBody& body) {
    out.segna(L("DatiGenerali.DatiTrasporto"));
    const DatiTrasportoType& t = rif(rif(body.DatiGenerali).DatiTrasporto);
    // The reason for transport decides for the whole block: without it carrier, weights, packages
    // and delivery address are all left out, even when filled.
    if (t.CausaleTrasporto.isEmpty())
        return;
    out.apri(4, L("DatiTrasporto"));
    out.segna(L("DatiTrasporto.DatiAnagraficiVettore"));
    // The carrier may be null, and so may the delivery address below, so they are tested instead
    // of going through rif. Once there is a carrier, its IdFiscaleIVA and Anagrafica must exist,
    // even if empty.
    if (t.DatiAnagraficiVettore) {
        const AnagraficaVettoreType& v = *t.DatiAnagraficiVettore;
        out.apri(5, L("DatiAnagraficiVettore"));
        out.segna(L("DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIVA"));
        const IdFiscaleType& idf = rif(v.IdFiscaleIVA);
        const AnagraficaType& an = rif(v.Anagrafica);
        scriviIdFiscale(out, 6, idf);
        scriviCodiceFiscale(out, 6, v.CodiceFiscale);
        // A first name alone doesn't open the block: it takes a company name or a surname.
        if (!an.Denominazione.isEmpty() || !an.Cognome.isEmpty())
            scriviAnagrafica(out, 6, an);
        out.chiudi(5, L("DatiAnagraficiVettore"));
    }
    if (!t.MezzoTrasporto.isEmpty())
        out.valore(5, L("MezzoTrasporto"), valoreClean(t.MezzoTrasporto));
    out.valore(5, L("CausaleTrasporto"), valoreClean(t.CausaleTrasporto));
    if (t.NumeroColli > 0)
        out.valore(5, L("NumeroColli"), QString::number(t.NumeroColli));
    if (!t.Descrizione.isEmpty())
        out.valore(5, L("Descrizione"), valoreClean(t.Descrizione));
    if (!t.UnitaMisuraPeso.isEmpty())
        out.valore(5, L("UnitaMisuraPeso"), valoreRaw(t.UnitaMisuraPeso));
    // The schema wants a point and at most two decimals.
    if (t.PesoLordo > 0)
        out.valore(5, L("PesoLordo"), numero(t.PesoLordo, 2));
    if (t.PesoNetto > 0)
        out.valore(5, L("PesoNetto"), numero(t.PesoNetto, 2));
    if (!t.DataOraRitiro.isEmpty())
        out.valore(5, L("DataOraRitiro"), valoreRaw(t.DataOraRitiro));
    if (!t.DataInizioTrasporto.isEmpty())
        out.valore(5, L("DataInizioTrasporto"), valoreRaw(t.DataInizioTrasporto));
    if (!t.TipoResa.isEmpty())
        out.valore(5, L("TipoResa"), valoreRaw(t.TipoResa));
    out.segna(L("DatiTrasporto.IndirizzoResa"));
    if (t.IndirizzoResa)
        scriviIndirizzo(out, 5, L("IndirizzoResa"), *t.IndirizzoResa);
    if (!t.DataOraConsegna.isEmpty())
        out.valore(5, L("DataOraConsegna"), valoreRaw(t.DataOraConsegna));
    out.chiudi(4, L("DatiTrasporto"));
}

void scriviBeniServiziPagamenti(TestoXml& out, const FatturaElettronicaBody& body) {
    // Closes the tag opened by scriviDatiGeneraliDocumento. References and transport belong inside
    // it, so both must have been written before this call.
    out.chiudi(3, L("DatiGenerali"));
    const DatiBeniServiziType& bs = rif(body.DatiBeniServizi);
    out.apri(3, L("DatiBeniServizi"));
    for (const auto& elemento : rif(bs.DettaglioLinee)) {
        const DettaglioLineeType& r = rif(elemento);
        out.apri(4, L("DettaglioLinee"));
        // The number comes from the model and isn't counted here; RiferimentoNumeroLinea in the
        // references points to these numbers, so the two must be assigned together.
        out.valore(5, L("NumeroLinea"), QString::number(r.NumeroLinea));
        if (!r.TipoCessionePrestazione.isEmpty())
            out.valore(5, L("TipoCessionePrestazione"), valoreRaw(r.TipoCessionePrestazione));
        out.segna(L("CodiceArticolo"));
        for (const auto& codice : rif(r.CodiceArticolo)) {
            const CodiceArticoloType& c = rif(codice);
            out.apri(5, L("CodiceArticolo"));
            out.valore(6, L("CodiceTipo"), valoreClean(c.CodiceTipo));
            out.valore(6, L("CodiceValore"), valoreClean(c.CodiceValore));
            out.chiudi(5, L("CodiceArticolo"));
        }
        out.valore(5, L("Descrizione"), valoreClean(r.Descrizione));
        // A quantity of zero or less writes no tag, while unit price and total are still written.
        if (r.Quantita > 0)
            out.valore(5, L("Quantita"), numero(r.Quantita, 3));
        if (!r.UnitaMisura.isEmpty())
            out.valore(5, L("UnitaMisura"), valoreRaw(r.UnitaMisura));
        if (!r.DataInizioPeriodo.isEmpty())
            out.valore(5, L("DataInizioPeriodo"), valoreRaw(r.DataInizioPeriodo));
        if (!r.DataFinePeriodo.isEmpty())
            out.valore(5, L("DataFinePeriodo"), valoreRaw(r.DataFinePeriodo));
        // Price and total are both taken from the model and never recalculated here, each with its
        // own decimals. Three pieces at 0.123456 make 0.370368, which as a total with four
        // decimals is 0.3704.
        out.valore(5, L("PrezzoUnitario"), numero(r.PrezzoUnitario, 6));
        out.segna(L("ScontoMaggiorazioneDettaglio"));
        // Line discounts stand between unit price and total, as the schema's sequence wants.
        for (const auto& sconto : rif(r.ScontoMaggiorazioneDettaglio))
            scriviSconto(out, rif(sconto));
        out.valore(5, L("PrezzoTotale"), numero(r.PrezzoTotale, 4));
        out.valore(5, L("AliquotaIVA"), numero(r.AliquotaIva, 2));
        if (!r.Ritenuta.isEmpty())
            out.linea(5, L("<Ritenuta>SI</Ritenuta>"));
        if (!r.Natura.isEmpty())
            out.valore(5, L("Natura"), valoreRaw(r.Natura));
        if (!r.RiferimentoAmministrazione.isEmpty())
            out.valore(5, L("RiferimentoAmministrazione"), valoreClean(r.RiferimentoAmministrazione));
        out.segna(L("AltriDatiGestionali"));
        // One block at most for each line, and TipoDato decides whether it is written; the object
        // must exist even when it isn't used.
        const AltriDatiGestionaliType& a = rif(r.AltriDatiGestionali);
        if (!a.TipoDato.isEmpty()) {
            out.apri(5, L("AltriDatiGestionali"));
            out.valore(6, L("TipoDato"), valoreClean(a.TipoDato));
            if (!a.RiferimentoTesto.isEmpty())
                out.valore(6, L("RiferimentoTesto"), valoreClean(a.RiferimentoTesto));
            // Zero means not given; a negative number is written.
            if (a.RiferimentoNumero != 0)
                out.valore(6, L("RiferimentoNumero"), numero(a.RiferimentoNumero, 2));
            if (!a.RiferimentoData.isEmpty())
                out.valore(6, L("RiferimentoData"), valoreRaw(a.RiferimentoData));
            out.chiudi(5, L("AltriDatiGestionali"));
        }
        out.chiudi(4, L("DettaglioLinee"));
    }
    // One block for each summary row of the model; nothing is added up from the lines here. Rate,
    // taxable amount and tax are written even at zero: an exempt row of 100 gives rate 0, its
    // Natura, 100 and tax 0.
    for (const auto& elemento : rif(bs.DatiRiepilogo)) {
        const DatiRiepilogoType& r = rif(elemento);
        out.apri(4, L("DatiRiepilogo"));
        out.valore(5, L("AliquotaIVA"), numero(r.AliquotaIva, 2));
        if (!r.Natura.isEmpty())
            out.valore(5, L("Natura"), valoreRaw(r.Natura));
        if (!r.SpeseAccessorie.isZero())
            out.valore(5, L("SpeseAccessorie"), numero(r.SpeseAccessorie, 2));
        if (!r.Arrotondamento.isZero())
            out.valore(5, L("Arrotondamento"), numero(r.Arrotondamento, 2));
        out.valore(5, L("ImponibileImporto"), numero(r.ImponibileImporto, 2));
        out.valore(5, L("Imposta"), numero(r.Imposta, 2));
        if (!r.EsigibilitaIva.isEmpty())
            out.valore(5, L("EsigibilitaIVA"), valoreRaw(r.EsigibilitaIva));
        if (!r.RiferimentoNormativo.isEmpty())
            out.valore(5, L("RiferimentoNormativo"), valoreClean(r.RiferimentoNormativo));
        out.chiudi(4, L("DatiRiepilogo"));
    }
    out.chiudi(3, L("DatiBeniServizi"));
    // Payments stand beside DatiBeniServizi, not inside it, so that tag must be closed first. With
    // an empty list the body ends without a payment block.
    for (const auto& elemento : rif(body.DatiPagamento)) {
        const DatiPagamentoType& p = rif(elemento);
        out.apri(3, L("DatiPagamento"));
        out.valore(4, L("CondizioniPagamento"), valoreRaw(p.CondizioniPagamento));
        // Payment mode and amount are written for each instalment without a test; due date, bank
        // details and payment code only when filled.
        for (const auto& dettaglio : rif(p.DettaglioPagamento)) {
            const DettaglioPagamentoType& d = rif(dettaglio);
            out.apri(4, L("DettaglioPagamento"));
            out.valore(5, L("ModalitaPagamento"), valoreRaw(d.ModalitaPagamento));
            if (!d.DataScadenzaPagamento.isEmpty())
                out.valore(5, L("DataScadenzaPagamento"), valoreRaw(d.DataScadenzaPagamento));
            out.valore(5, L("ImportoPagamento"), numero(d.ImportoPagamento, 2));
            if (!d.IBAN.isEmpty())
                out.valore(5, L("IBAN"), valoreRaw(d.IBAN));
            if (!d.ABI.isEmpty())
                out.valore(5, L("ABI"), valoreRaw(d.ABI));
            if (!d.CAB.isEmpty())
                out.valore(5, L("CAB"), valoreRaw(d.CAB));
            if (!d.CodicePagamento.isEmpty())
                out.valore(5, L("CodicePagamento"), valoreRaw(d.CodicePagamento));
            out.chiudi(4, L("DettaglioPagamento"));
        }
        out.chiudi(3, L("DatiPagamento"));
    }
}

// Appends to out without emptying it and returns nothing. A missing part of the model ends it with
// rif's exception, so the text is complete only after a normal return.
void costruisciDocumento(TestoXml& out, const FatturaElettronicaHeader& header, const FatturaElettronicaBody& body) {
    // XML allows the declaration only at the very start of the text, so out must be empty on entry
    // and the depth must be 0.
    out.linea(0, L("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Appended directly because the value falls inside the root tag, which stays open over the
    // next lines. Quotes in it become entities, since a bare one would end the attribute.
    out.testo() += QLatin1String(" <p:FatturaElettronica versione=\"") +
                   valoreRaw(rif(header.DatiTrasmissione).FormatoTrasmissione)
                       .replace(QLatin1Char('"'), QLatin1String("&quot;")) +
                   QLatin1String("\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"\r\n");
    out.linea(0, L("xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\""));
    out.linea(0, L("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    // Pairs the namespace with the schema's file name, so the namespace must be the same as in
    // xmlns:p. The closing bracket of the root tag is at the end of this text.
    out.linea(0, L("xsi:schemaLocation=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2 "
                   "fatturaordinaria_v1.2.xsd\" >"));
    // From here the calls depend on what is left open: scriviCessionario closes this header, and
    // scriviDatiGeneraliDocumento opens the body closed below.
    out.apri(2, L("FatturaElettronicaHeader"));
    scriviTrasmissioneCedente(out, header);
    scriviCessionario(out, header);
    scriviDatiGeneraliDocumento(out, body);
    scriviRiferimenti(out, body);
    scriviTrasporto(out, body);
    scriviBeniServiziPagamenti(out, body);
    out.chiudi(2, L("FatturaElettronicaBody"));
    // Depth 1 matches the single space written by hand before the root's opening tag.
    out.chiudi(1, L("p:FatturaElettronica"));
}

} // namespace bn::fe
