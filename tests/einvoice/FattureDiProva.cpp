/*
 * Builds the sample invoices that the tests hand to CreateXML. A common header goes in first, then
 * each builder adds its buyer, document data, lines, VAT summary and payments. Lists are filled
 * with Add, which appends, so the model must be new or just cleared. The objects that a new model
 * already holds are used directly, while the carrier, the delivery address and the details of a
 * line are made here and attached. Golden files depend on these values, so a change here changes
 * the expected XML too.
 */
#include "tests/einvoice/FattureDiProva.h"

namespace bn::fe::test {

namespace {

// Takes text so that an amount such as 12.2 does not pass through a double, which cannot hold it
// exactly.
Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

// Sender and seller, common to the builders. The sender's country and code open the file name,
// which is why the tests expect IT01234567890_ before the counter. The ampersand in the seller's
// name makes each invoice exercise escaping.
void intestazione(FatturaElettronicaXml& fe, const char* formato) {
    auto& dt = *fe.FatturaElettronicaHeader->DatiTrasmissione;
    dt.IdTrasmittente->IdPaese = "IT";
    dt.IdTrasmittente->IdCodice = "01234567890";
    dt.ProgressivoInvio = "00001";
    dt.FormatoTrasmissione = formato;
    dt.CodiceDestinatario = "0000000";
    auto& cp = *fe.FatturaElettronicaHeader->CedentePrestatore;
    cp.DatiAnagrafici->IdFiscaleIVA->IdPaese = "IT";
    cp.DatiAnagrafici->IdFiscaleIVA->IdCodice = "01234567890";
    cp.DatiAnagrafici->Anagrafica->Denominazione = "Bottega Rossi & Figli S.r.l.";
    cp.DatiAnagrafici->RegimeFiscale = "RF01";
    cp.Sede->Indirizzo = "Via Garibaldi 12";
    cp.Sede->CAP = "40121";
    cp.Sede->Comune = "Bologna";
    cp.Sede->Provincia = "BO";
    cp.Sede->Nazione = "IT";
}

} // namespace

// The smallest invoice used here: a private buyer known by CodiceFiscale, with no VAT number. The
// amounts agree with each other: one piece at 10, 22% VAT of 2.2, total 12.2, settled by a single
// payment.
void fatturaPrivato(FatturaElettronicaXml& fe) {
    intestazione(fe, "FPR12");
    auto& cc = *fe.FatturaElettronicaHeader->CessionarioCommittente;
    cc.DatiAnagrafici->CodiceFiscale = "RSSMRA80A01H501U";
    cc.DatiAnagrafici->Anagrafica->Nome = "Mario";
    cc.DatiAnagrafici->Anagrafica->Cognome = "Rossi";
    cc.Sede->Indirizzo = "Via Roma 1";
    cc.Sede->CAP = "00100";
    cc.Sede->Comune = "Roma";
    cc.Sede->Provincia = "RM";
    cc.Sede->Nazione = "IT";
    auto& dg = *fe.FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento;
    dg.TipoDocumento = "TD01";
    dg.Divisa = "EUR";
    dg.Data = "2026-12-13";
    dg.Numero = "125/A";
    dg.ImportoTotaleDocumento = eur("12.2");
    // The accented letter matters, since a test looks for its numeric reference in the file. The
    // null pointers stand for article codes, discounts and additional data, which this line lacks.
    fe.FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee->Add(
        1, {}, nullptr, QStringLiteral("Caffè in grani 1 kg"), 1, "PZ", {}, {}, 10, nullptr, eur("10"), 22, {}, {},
        {}, nullptr);
    fe.FatturaElettronicaBody->DatiBeniServizi->DatiRiepilogo->Add(22, {}, Currency(), Currency(), eur("10"),
                                                                   eur("2.2"), "I", {});
    auto dettagli = std::make_shared<DettaglioPagamento>();
    dettagli->Add("MP01", {}, eur("12.2"), {}, {}, {}, {});
    fe.FatturaElettronicaBody->DatiPagamento->Add("TP02", dettagli);
}

// Fills the optional blocks as well, so that one golden file covers them. Several codes are in
// lower case and some texts hold curly quotes, dashes or an ampersand; the golden file fixes how
// these come out.
void fatturaCompleta(FatturaElettronicaXml& fe) {
    intestazione(fe, "FPR12");
    auto& h = *fe.FatturaElettronicaHeader;
    // Replaces the seven zeros set by intestazione.
    h.DatiTrasmissione->CodiceDestinatario = "abc1234";
    h.DatiTrasmissione->PECDestinatario = "fatture@pec.example.it";
    auto& cp = *h.CedentePrestatore;
    cp.DatiAnagrafici->CodiceFiscale = "01234567890";
    cp.DatiAnagrafici->AlboProfessionale = "Albo dei periti";
    cp.DatiAnagrafici->ProvinciaAlbo = "bo";
    cp.DatiAnagrafici->NumeroIscrizioneAlbo = "1234";
    cp.DatiAnagrafici->DataIscrizioneAlbo = "2001-02-03";
    cp.Sede->NumeroCivico = "12/B";
    cp.IscrizioneRea->Ufficio = "bo";
    cp.IscrizioneRea->NumeroREA = "123456";
    cp.IscrizioneRea->CapitaleSociale = eur("10000");
    cp.IscrizioneRea->SocioUnico = "SU";
    cp.IscrizioneRea->StatoLiquidazione = "LN";
    cp.Contatti->Telefono = "051123456";
    cp.Contatti->Email = "info@example.it";
    cp.RiferimentoAmministrazione = "Amm. 7";
    auto& cc = *h.CessionarioCommittente;
    cc.DatiAnagrafici->IdFiscaleIVA->IdPaese = "it";
    cc.DatiAnagrafici->IdFiscaleIVA->IdCodice = "09876543210";
    cc.DatiAnagrafici->CodiceFiscale = "09876543210";
    cc.DatiAnagrafici->Anagrafica->Denominazione = "Ditta Beta “Gamma” s.n.c.";
    cc.Sede->Indirizzo = "Via Torino 38-B";
    cc.Sede->NumeroCivico = "38";
    cc.Sede->CAP = "00145";
    cc.Sede->Comune = "Roma";
    cc.Sede->Provincia = "rm";
    cc.Sede->Nazione = "it";

    auto& body = *fe.FatturaElettronicaBody;
    auto& dg = *body.DatiGenerali->DatiGeneraliDocumento;
    dg.TipoDocumento = "TD01";
    dg.Divisa = "EUR";
    dg.Data = "2026-12-13";
    dg.Numero = "FT-2026/0042";
    dg.DatiRitenuta->TipoRitenuta = "RT02";
    // 20% of a base of 100, the same base as the fund contribution below, where 4% gives 4.
    dg.DatiRitenuta->ImportoRitenuta = eur("20");
    dg.DatiRitenuta->AliquotaRitenuta = 20;
    dg.DatiRitenuta->CausalePagamento = "A";
    dg.DatiBollo->ImportoBollo = eur("2");
    dg.DatiCassaPrevidenziale->Add("TC22", 4, eur("4"), eur("100"), 22, "SI", {}, "Cassa & C.");
    dg.ScontoMaggiorazione->Add("SC", 10, eur("5"));
    // Equal to the two payments at the end, 1000 + 234.5.
    dg.ImportoTotaleDocumento = eur("1234.5");
    dg.Arrotondamento = eur("-0.01");
    dg.Causale = QStringLiteral("Vendita di merce – consegna a domicilio…");
    dg.Causale2 = "Seconda causale";
    dg.Art73 = "SI";

    auto& g = *body.DatiGenerali;
    // Add returns the new entry, through which its line references are filled. They point to the
    // numbers given to the lines further down.
    auto ordine = g.DatiOrdineAcquisto->Add("66685", "2026-11-30", "1", "Commessa 1", "123abc", "456def");
    ordine->RiferimentoNumeroLinea->Add(1);
    g.DatiContratto->Add("C-12", "2026-01-01", {}, {}, {}, {});
    g.DatiConvenzione->Add("V-3", {}, {}, {}, {}, {});
    g.DatiFattureCollegate->Add(0, "FT-2026/0040", "2026-12-01", {}, {}, {}, "ignorato");
    g.DatiRicezione->Add(0, "R-1", {}, {}, {}, {}, {});
    auto ddt = g.DatiDDT->Add("15", "2026-12-10");
    ddt->RiferimentoNumeroLinea->Add(1);
    ddt->RiferimentoNumeroLinea->Add(2);

    auto& t = *g.DatiTrasporto;
    // A new carrier object has null parts, so IdFiscaleIVA and Anagrafica are made before their
    // fields are set.
    auto vettore = std::make_shared<AnagraficaVettoreType>();
    vettore->IdFiscaleIVA = std::make_shared<IdFiscaleType>();
    vettore->IdFiscaleIVA->IdPaese = "IT";
    vettore->IdFiscaleIVA->IdCodice = "24681012141";
    vettore->CodiceFiscale = "24681012141";
    vettore->Anagrafica = std::make_shared<AnagraficaType>();
    vettore->Anagrafica->Denominazione = "Trasporti S.p.A.";
    t.DatiAnagraficiVettore = vettore;
    t.MezzoTrasporto = "Furgone";
    t.CausaleTrasporto = "VENDITA";
    t.NumeroColli = 3;
    t.Descrizione = "Scatole";
    t.UnitaMisuraPeso = "kg";
    // Both weights are exact in binary, so writing them with two decimals involves no rounding.
    t.PesoLordo = 12.5f;
    t.PesoNetto = 11.25f;
    t.DataOraRitiro = "2026-12-10T09:00:00";
    t.DataInizioTrasporto = "2026-12-10";
    t.TipoResa = "EXW";
    t.IndirizzoResa = std::make_shared<IndirizzoType>();
    t.IndirizzoResa->Indirizzo = "Via Emilia 3";
    t.IndirizzoResa->CAP = "40100";
    t.IndirizzoResa->Comune = "Bologna";
    t.IndirizzoResa->Provincia = "bo";
    t.IndirizzoResa->Nazione = "IT";
    t.DataOraConsegna = "2026-12-11T16:46:12";

    auto codici = std::make_shared<CodiceArticolo>();
    codici->Add("EAN", "8001234567890");
    auto sconti = std::make_shared<ScontoMaggiorazioneDettaglio>();
    sconti->Add("SC", 5, Currency());
    auto altri = std::make_shared<AltriDatiGestionaliType>();
    altri->TipoDato = "LOTTO";
    altri->RiferimentoTesto = "L-42";
    altri->RiferimentoNumero = 42;
    altri->RiferimentoData = "2026-12-01";
    auto& righe = *body.DatiBeniServizi->DettaglioLinee;
    // 2 x 12.5 is 25, less the 5% discount gives the total of 23.75.
    righe.Add(1, {}, codici, QStringLiteral("Caffè in grani – 1 kg"), 2, "PZ", {}, {}, 12.5, sconti, eur("23.75"),
              22, {}, {}, {}, altri);
    // A charge with no quantity or unit, whose total is its price. Its zero rate goes with the
    // nature N3.1, the same pair as in the second summary row.
    righe.Add(2, "AC", nullptr, "Spese di trasporto", 0, {}, "2026-12-01", "2026-12-31", 10, nullptr, eur("10"), 0,
              "SI", "N3.1", "Rif. 2", nullptr);
    auto& riepilogo = *body.DatiBeniServizi->DatiRiepilogo;
    riepilogo.Add(22, {}, Currency(), Currency(), eur("27.75"), eur("6.11"), "I", {});
    // The line, its charges and the rounding: 10 + 1 + 0,01.
    riepilogo.Add(0, "N3.1", eur("1"), eur("0.01"), eur("11.01"), Currency(), {}, "Art. 8 DPR 633/72");
    auto dettagli = std::make_shared<DettaglioPagamento>();
    dettagli->Add("MP05", "2027-01-31", eur("1000"), "IT60X0542811101000000123456", "05428", "11101", "PAG-1");
    dettagli->Add("MP01", {}, eur("234.5"), {}, {}, {}, {});
    body.DatiPagamento->Add("TP01", dettagli);
}

// An invoice with as many lines as asked for, numbered from 1; zero or less gives an empty list.
// Each line is 6 x 1.25 = 7.5. The summary, total and payment remain those of fatturaPrivato and
// do not grow with the lines.
void fatturaConRighe(FatturaElettronicaXml& fe, int righe) {
    fatturaPrivato(fe);
    auto linee = std::make_shared<DettaglioLinee>();
    for (int i = 1; i <= righe; ++i)
        linee->Add(i, {}, nullptr, QStringLiteral("Articolo numero %1 – confezione da 6").arg(i), 6, "PZ", {}, {},
                   1.25, nullptr, Currency::fromDecimalText(QStringLiteral("7.5")), 22, {}, {}, {}, nullptr);
    // Replacing the list, instead of adding to it, drops the line that fatturaPrivato put in and
    // avoids a second line number 1.
    fe.FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee = linee;
}

} // namespace bn::fe::test
