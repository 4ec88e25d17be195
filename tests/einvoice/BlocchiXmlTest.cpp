/*
 * Checks the XML block writers one at a time, on a header and body that hold just what a case puts
 * in them. A table entry fills the model, an adapter calls one writer on a new TestoXml, and the
 * text comes back as lines to compare, together with the marker the writer left. The blocks are
 * pieces of one document: some close a tag that an earlier block opened, so their expected lines
 * need not balance. The last test builds the whole document instead, with one object set to null,
 * and looks at the error number and at the marker. Leading blanks in the expected lines are part
 * of the check.
 */
#include "einvoice/DocumentoXml.h"

#include "tests/einvoice/SupportoFE.h"

#include <gtest/gtest.h>

#include <functional>

namespace bn::fe {
namespace {

using test::righe;
using Riempi = std::function<void(FatturaElettronicaHeader&, FatturaElettronicaBody&)>;
using Blocco = void (*)(TestoXml&, const FatturaElettronicaHeader&, const FatturaElettronicaBody&);

// An empty check is a check not made: verifica passes over an empty attese or segnaposto, and an
// empty contiene or manca gives its loop nothing to do. The last three fields have defaults, so a
// case can end after the lines it expects. Because an empty attese means "not compared", a case
// that wants no output at all has to say so through manca with "<".
struct Caso {
    const char* cosa;
    Riempi riempi;
    QStringList attese;       // the block's lines; empty with `contiene`
    QStringList contiene = {}; // lines that must be there, in this order
    QStringList manca = {};    // tags that must not be there
    QString segnaposto = {};   // the marker left, when given
};

// Header and body are built anew on each call, so nothing a case sets can reach the next one. The
// marker is read after the block has run and is therefore the last one the writer set. Callers
// that don't need it can leave the pointer null.
QStringList scrivi(Blocco blocco, const Riempi& riempi, QString* segnaposto = nullptr) {
    FatturaElettronicaHeader h;
    FatturaElettronicaBody b;
    riempi(h, b);
    TestoXml t;
    blocco(t, h, b);
    if (segnaposto)
        *segnaposto = t.segnaposto();
    return righe(t.testo());
}

// Runs the whole table through one writer. The checks are EXPECT and not ASSERT, so a failing case
// is reported with its cosa text and the remaining cases still run.
void verifica(Blocco blocco, const std::vector<Caso>& casi) {
    for (const Caso& c : casi) {
        QString segnaposto;
        const QStringList r = scrivi(blocco, c.riempi, &segnaposto);
        // The exact comparison also catches lines that should not be there, which contiene alone
        // would let through.
        if (!c.attese.isEmpty()) {
            EXPECT_EQ(r, c.attese) << c.cosa;
        }
        // Start of the next search. It moves just past each line found, so the lines must come in
        // the order listed, and a line listed twice must be present twice. Other lines may stand
        // in between.
        qsizetype da = 0;
        for (const QString& riga : c.contiene) {
            // The list search compares whole lines, blanks included. That is how an IdPaese
            // indented by five blanks (the transmitter's) is told from one indented by six (the
            // seller's).
            const qsizetype i = r.indexOf(riga, da);
            EXPECT_GE(i, 0) << c.cosa << ": " << riga.toStdString() << "\n" << r.join('\n').toStdString();
            // A missing line leaves the start where it was, so the lines after it are still looked
            // for and one gap does not bring down the rest.
            if (i >= 0)
                da = i + 1;
        }
        // Unlike contiene this looks for a piece of text anywhere in the output. A bare name
        // matches opening and closing tags and longer names that contain it, and "<" matches any
        // tag, so it stands for "nothing written".
        for (const QString& tag : c.manca)
            EXPECT_FALSE(r.join('\n').contains(tag)) << c.cosa << ": " << tag.toStdString();
        if (!c.segnaposto.isEmpty()) {
            EXPECT_EQ(segnaposto, c.segnaposto) << c.cosa;
        }
    }
}

// These adapters give the writers the one signature of Blocco, so that a plain function pointer
// can go to verifica. The part of the model that a writer does not take stays an unnamed
// parameter.
void seller(TestoXml& t, const FatturaElettronicaHeader& h, const FatturaElettronicaBody&) { scriviTrasmissioneCedente(t, h); }
void buyer(TestoXml& t, const FatturaElettronicaHeader& h, const FatturaElettronicaBody&) { scriviCessionario(t, h); }
// From here on the adapters pass the body; the two above pass the header.
void generali(TestoXml& t, const FatturaElettronicaHeader&, const FatturaElettronicaBody& b) { scriviDatiGeneraliDocumento(t, b); }
void riferimenti(TestoXml& t, const FatturaElettronicaHeader&, const FatturaElettronicaBody& b) { scriviRiferimenti(t, b); }
void trasporto(TestoXml& t, const FatturaElettronicaHeader&, const FatturaElettronicaBody& b) { scriviTrasporto(t, b); }
void linee(TestoXml& t, const FatturaElettronicaHeader&, const FatturaElettronicaBody& b) { scriviBeniServiziPagamenti(t, b); }

TEST(BlocchiXml, TransmissionAndSeller) {
    // 79 letters and one "&" make exactly 80 characters, but 84 once "&" has become "&amp;". The
    // name comes out whole only if its length is counted before escaping; a cut at 80 made
    // afterwards would end in the middle of the entity.
    const QString nome80 = QString(79, QLatin1Char('a')) + QLatin1Char('&');
    // In the first case the optional groups (IdFiscaleIVA, IscrizioneREA, Contatti) are absent
    // while required tags appear empty. The marker still ends on Contatti: it moves on when the
    // writer reaches a section, even if that section writes nothing.
    verifica(&seller, {
        {"an empty header: required lines with empty values",
         [](auto&, auto&) {},
         {"   <DatiTrasmissione>", "    <IdTrasmittente>", "     <IdPaese></IdPaese>", "     <IdCodice></IdCodice>",
          "    </IdTrasmittente>", "    <ProgressivoInvio></ProgressivoInvio>",
          "    <FormatoTrasmissione></FormatoTrasmissione>", "   </DatiTrasmissione>", "   <CedentePrestatore>",
          "    <DatiAnagrafici>", "     <Anagrafica>", "     </Anagrafica>", "     <RegimeFiscale></RegimeFiscale>",
          "    </DatiAnagrafici>", "    <Sede>", "     <Indirizzo></Indirizzo>", "     <CAP></CAP>",
          "     <Comune></Comune>", "    </Sede>", "   </CedentePrestatore>"},
         {}, {}, "CedentePrestatore.Contatti"},
        {"codes upper case, the seller's IdCodice kept",
         [](FatturaElettronicaHeader& h, auto&) {
             // The transmitter's country and code are both raised to upper case, so "it" and
             // "abc123" come out as IT and ABC123. The seller's own pair below is treated
             // differently.
             h.DatiTrasmissione->IdTrasmittente->IdPaese = "it";
             h.DatiTrasmissione->IdTrasmittente->IdCodice = "abc123";
             h.DatiTrasmissione->CodiceDestinatario = "abc1234";
             auto& da = *h.CedentePrestatore->DatiAnagrafici;
             da.IdFiscaleIVA->IdPaese = "it";
             // The final "x" is what makes the case tell something: a code of digits alone would
             // look the same whether or not the writer changed its case.
             da.IdFiscaleIVA->IdCodice = "01234567890x";
             da.CodiceFiscale = "rssmra80a01h501u";
             da.ProvinciaAlbo = "mi";
             h.CedentePrestatore->Sede->Provincia = "mi";
             h.CedentePrestatore->Sede->Nazione = "it";
             // The number is set because the REA group is left out without it, and then the "rm"
             // of the next line would have nowhere to show.
             h.CedentePrestatore->IscrizioneRea->NumeroREA = "123";
             h.CedentePrestatore->IscrizioneRea->Ufficio = "rm";
         },
         {},
         {"     <IdPaese>IT</IdPaese>", "     <IdCodice>ABC123</IdCodice>",
          "    <CodiceDestinatario>ABC1234</CodiceDestinatario>", "      <IdPaese>IT</IdPaese>",
          "      <IdCodice>01234567890x</IdCodice>", "     <CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>",
          "     <ProvinciaAlbo>MI</ProvinciaAlbo>", "     <Provincia>MI</Provincia>", "     <Nazione>IT</Nazione>",
          "     <Ufficio>RM</Ufficio>"}},
        {"names in order, an 80-character name with & whole",
         [nome80](FatturaElettronicaHeader& h, auto&) {
             // Filled in an order other than the expected one, to show that the writer fixes the
             // sequence: Nome, Cognome, Denominazione.
             auto& a = *h.CedentePrestatore->DatiAnagrafici->Anagrafica;
             a.Cognome = "Rossi";
             a.Nome = "Mario";
             a.Denominazione = nome80;
         },
         {},
         {"     <Anagrafica>", "      <Nome>Mario</Nome>", "      <Cognome>Rossi</Cognome>",
          "      <Denominazione>" + nome80.left(79) + "&amp;</Denominazione>", "     </Anagrafica>"}},
        {"REA left out without its number",
         [](FatturaElettronicaHeader& h, auto&) {
             // Everything but NumeroREA is filled in. The number alone decides whether the group
             // is written, so office, capital and shareholder state go with it.
             auto& r = *h.CedentePrestatore->IscrizioneRea;
             r.Ufficio = "RM";
             r.CapitaleSociale = Currency::fromInt(10000);
             r.SocioUnico = "SU";
         },
         {}, {}, {"IscrizioneREA", "SocioUnico"}},
        {"REA: capital, sole shareholder, liquidation",
         [](FatturaElettronicaHeader& h, auto&) {
             auto& r = *h.CedentePrestatore->IscrizioneRea;
             r.Ufficio = "RM";
             r.NumeroREA = "123456";
             // A whole amount is written with two decimals and a point, so 10000 becomes 10000.00.
             r.CapitaleSociale = Currency::fromInt(10000);
             r.SocioUnico = "SU";
             // The value is not copied. "XX" comes out as LS, and the next case, which leaves the
             // field empty, gets LN: the writer looks at whether something is there.
             r.StatoLiquidazione = "XX";
         },
         {},
         {"    <IscrizioneREA>", "     <Ufficio>RM</Ufficio>", "     <NumeroREA>123456</NumeroREA>",
          "     <CapitaleSociale>10000.00</CapitaleSociale>", "     <SocioUnico>SU</SocioUnico>",
          "     <StatoLiquidazione>LS</StatoLiquidazione>", "    </IscrizioneREA>"}},
        {"REA: several shareholders and no liquidation state",
         [](FatturaElettronicaHeader& h, auto&) {
             auto& r = *h.CedentePrestatore->IscrizioneRea;
             r.NumeroREA = "1";
             // "SM" yields no SocioUnico tag, whereas "SU" in the case above is written. The
             // capital, left at zero here, is dropped too.
             r.SocioUnico = "SM";
         },
         {}, {"     <NumeroREA>1</NumeroREA>", "     <StatoLiquidazione>LN</StatoLiquidazione>"},
         {"SocioUnico", "CapitaleSociale"}},
        {"contacts: e-mail alone; no transmitter contacts ever",
         [](FatturaElettronicaHeader& h, auto&) {
             // One filled contact is enough to open the group, and the empty ones get no tag.
             h.CedentePrestatore->Contatti->Email = "a@b.it";
             // The number goes to the transmitter's contacts, not the seller's. Finding "Telefono"
             // anywhere would therefore mean that the writer had taken up a group it leaves out.
             h.DatiTrasmissione->ContattiTrasmittente->Telefono = "06123";
         },
         {}, {"    <Contatti>", "     <Email>a@b.it</Email>", "    </Contatti>"},
         {"Telefono", "ContattiTrasmittente"}},
    });
}

TEST(BlocchiXml, Buyer) {
    // This block also closes FatturaElettronicaHeader, which is the eleventh line. An empty buyer
    // gets no CAP line, while an empty seller does. The marker stays on DatiAnagrafici although
    // the address is written after it, because Sede sets no marker of its own.
    verifica(&buyer, {
        {"an empty buyer gives eleven lines",
         [](auto&, auto&) {},
         {"   <CessionarioCommittente>", "    <DatiAnagrafici>", "     <Anagrafica>", "     </Anagrafica>",
          "    </DatiAnagrafici>", "    <Sede>", "     <Indirizzo></Indirizzo>", "     <Comune></Comune>",
          "    </Sede>", "   </CessionarioCommittente>", "  </FatturaElettronicaHeader>"},
         {}, {}, "CessionarioCommittente.DatiAnagrafici"},
        {"a private buyer: tax code right after DatiAnagrafici",
         [](FatturaElettronicaHeader& h, auto&) {
             auto& da = *h.CessionarioCommittente->DatiAnagrafici;
             // A country without a code is not enough for IdFiscaleIVA: the group is left out
             // whole, and the tax code then follows the opening tag of DatiAnagrafici.
             da.IdFiscaleIVA->IdPaese = "IT";
             da.CodiceFiscale = "RSSMRA80A01H501U";
             da.Anagrafica->Nome = "Mario";
             da.Anagrafica->Cognome = "Rossi";
         },
         {}, {"    <DatiAnagrafici>", "     <CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>"}, {"IdFiscaleIVA"}},
        {"lower-case codes written upper case; Provincia and Nazione too",
         [](FatturaElettronicaHeader& h, auto&) {
             // The buyer's VAT code here is digits only, so the effect of upper case shows in the
             // country, the tax code, the province and the nation.
             auto& da = *h.CessionarioCommittente->DatiAnagrafici;
             da.IdFiscaleIVA->IdPaese = "it";
             da.IdFiscaleIVA->IdCodice = "01234567890";
             da.CodiceFiscale = "rssmra80a01h501u";
             h.CessionarioCommittente->Sede->Provincia = "mi";
             h.CessionarioCommittente->Sede->Nazione = "it";
         },
         {},
         {"      <IdPaese>IT</IdPaese>", "      <IdCodice>01234567890</IdCodice>",
          "     <CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>", "     <Provincia>MI</Provincia>",
          "     <Nazione>IT</Nazione>"}},
        {"names clean, Titolo clean, CodEORI, NumeroCivico and CAP unchanged",
         [](FatturaElettronicaHeader& h, auto&) {
             // Denominazione and Titolo carry characters that XML reserves and must come out as
             // entities. The house number with its slash and the postcode with its leading zeros
             // must pass through as text.
             auto& a = *h.CessionarioCommittente->DatiAnagrafici->Anagrafica;
             a.Denominazione = "Alfa & Beta";
             a.Titolo = "a<b";
             a.CodEORI = "IT123456789012";
             h.CessionarioCommittente->Sede->NumeroCivico = "12/B";
             h.CessionarioCommittente->Sede->CAP = "00100";
         },
         {},
         {"      <Denominazione>Alfa &amp; Beta</Denominazione>", "      <Titolo>a&lt;b</Titolo>",
          "      <CodEORI>IT123456789012</CodEORI>", "     <NumeroCivico>12/B</NumeroCivico>", "     <CAP>00100</CAP>"}},
        {"the buyer never writes the seller-only data",
         [](FatturaElettronicaHeader& h, auto&) {
             // The buyer's record has these fields as well, so the model accepts the values. It is
             // the buyer's writer that passes over them, and SoggettoEmittente on the header
             // likewise.
             h.CessionarioCommittente->DatiAnagrafici->RegimeFiscale = "RF01";
             h.CessionarioCommittente->DatiAnagrafici->AlboProfessionale = "x";
             h.SoggettoEmittente = "CC";
         },
         {}, {"   </CessionarioCommittente>", "  </FatturaElettronicaHeader>"},
         {"RegimeFiscale", "AlboProfessionale", "SoggettoEmittente"}},
    });
}

TEST(BlocchiXml, GeneralDocumentData) {
    // This block opens FatturaElettronicaBody and DatiGenerali and leaves both open, because
    // references and transport data follow inside DatiGenerali. The first case sets the currency
    // to "USD" and still expects EUR, which shows that the field is not read for the output.
    verifica(&generali, {
        {"an empty document: eight lines, the currency fixed",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiGeneraliDocumento->Divisa = "USD"; },
         {"  <FatturaElettronicaBody>", "   <DatiGenerali>", "    <DatiGeneraliDocumento>",
          "     <TipoDocumento></TipoDocumento>", "     <Divisa>EUR</Divisa>", "     <Data></Data>",
          "     <Numero></Numero>", "    </DatiGeneraliDocumento>"},
         {}, {}, "DatiGeneraliDocumento.ScontoMaggiorazione"},
        {"date raw, number clean",
         [](auto&, FatturaElettronicaBody& b) {
             // The date holds nothing to escape and comes out as given; the "&" in the number
             // becomes an entity.
             b.DatiGenerali->DatiGeneraliDocumento->Data = "2019-07-01";
             b.DatiGenerali->DatiGeneraliDocumento->Numero = "A&B";
         },
         {}, {"     <Data>2019-07-01</Data>", "     <Numero>A&amp;B</Numero>"}},
        {"a negative withholding writes the group",
         [](auto&, FatturaElettronicaBody& b) {
             auto& r = *b.DatiGenerali->DatiGeneraliDocumento->DatiRitenuta;
             // The group depends on the amount being other than zero, not on its being above zero.
             // With -10 a test for "greater than zero" would lose the whole group.
             r.ImportoRitenuta = Currency::fromInt(-10);
             // Rates get two decimals like amounts, so 20 is written as 20.00.
             r.AliquotaRitenuta = 20;
             r.TipoRitenuta = "RT01";
             r.CausalePagamento = "A";
         },
         {},
         {"     <DatiRitenuta>", "      <TipoRitenuta>RT01</TipoRitenuta>",
          "      <ImportoRitenuta>-10.00</ImportoRitenuta>", "      <AliquotaRitenuta>20.00</AliquotaRitenuta>",
          "      <CausalePagamento>A</CausalePagamento>", "     </DatiRitenuta>"}},
        {"a zero withholding and stamp write nothing",
         [](auto&, FatturaElettronicaBody& b) {
             // A rate without an amount does not open the withholding group, and BolloVirtuale
             // without an amount does not open the stamp group: in both the amount decides.
             b.DatiGenerali->DatiGeneraliDocumento->DatiRitenuta->AliquotaRitenuta = 20;
             b.DatiGenerali->DatiGeneraliDocumento->DatiBollo->BolloVirtuale = "SI";
         },
         {}, {}, {"DatiRitenuta", "DatiBollo"}},
        {"stamp duty: fixed BolloVirtuale",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiGeneraliDocumento->DatiBollo->ImportoBollo = Currency::fromInt(2); },
         {}, {"     <DatiBollo>", "      <BolloVirtuale>SI</BolloVirtuale>", "      <ImportoBollo>2.00</ImportoBollo>", "     </DatiBollo>"}},
        {"pension funds: six lines at the least, Ritenuta always SI",
         [](auto&, FatturaElettronicaBody& b) {
             // Each fund added becomes a DatiCassaPrevidenziale group of its own, in the order of
             // the calls.
             auto& c = *b.DatiGenerali->DatiGeneraliDocumento->DatiCassaPrevidenziale;
             // Zeros are not all treated alike. The taxable amount of zero is not among the lines
             // expected for this fund, while the VAT rate of zero is written as 0.00.
             c.Add("TC22", 4, Currency::fromInt(4), Currency(), 0, {}, {}, {});
             // "NO" goes into the field that is written as Ritenuta, and SI comes out: the tag
             // does not repeat the model's value.
             c.Add("TC01", 4, Currency::fromInt(4), Currency::fromInt(100), 22, "NO", "N4", "R&A");
         },
         {},
         {"     <DatiCassaPrevidenziale>", "      <TipoCassa>TC22</TipoCassa>", "      <AlCassa>4.00</AlCassa>",
          "      <ImportoContributoCassa>4.00</ImportoContributoCassa>", "      <AliquotaIVA>0.00</AliquotaIVA>",
          "     </DatiCassaPrevidenziale>", "     <DatiCassaPrevidenziale>", "      <TipoCassa>TC01</TipoCassa>",
          "      <ImponibileCassa>100.00</ImponibileCassa>", "      <AliquotaIVA>22.00</AliquotaIVA>",
          "      <Ritenuta>SI</Ritenuta>", "      <Natura>N4</Natura>",
          "      <RiferimentoAmministrazione>R&amp;A</RiferimentoAmministrazione>"}},
        {"discounts: percentage before amount, zeros left out",
         [](auto&, FatturaElettronicaBody& b) {
             auto& sm = *b.DatiGenerali->DatiGeneraliDocumento->ScontoMaggiorazione;
             // With both a percentage and an amount given, both are written, the percentage first.
             sm.Add("SC", 10, Currency::fromInt(5));
             // Neither percentage nor amount is filled in, yet the entry keeps its group with Tipo
             // alone. The entry itself opens the group, not its values.
             sm.Add("MG", 0, Currency());
         },
         {},
         {"     <ScontoMaggiorazione>", "      <Tipo>SC</Tipo>", "      <Percentuale>10.00</Percentuale>",
          "      <Importo>5.00</Importo>", "     </ScontoMaggiorazione>", "     <ScontoMaggiorazione>",
          "      <Tipo>MG</Tipo>", "     </ScontoMaggiorazione>"}},
        {"total, rounding, three reasons cut to 200, Art73",
         [](auto&, FatturaElettronicaBody& b) {
             auto& d = *b.DatiGenerali->DatiGeneraliDocumento;
             // Read from decimal text with a point; the single decimal is filled up to two,
             // 122.50.
             d.ImportoTotaleDocumento = Currency::fromDecimalText("122.5");
             d.Arrotondamento = Currency::fromDecimalText("-0.01");
             // 250 characters go in and 200 are expected back. Text beyond the limit is dropped,
             // not carried over into the next Causale.
             d.Causale2 = QString(250, QLatin1Char('c'));
             // 199 letters and "&" are exactly 200 characters. The "&" must survive and be escaped
             // after the cut: cutting the escaped text at 200 would leave a bare "&" at the end,
             // which is not valid XML.
             d.Causale3 = QString(199, QLatin1Char('x')) + "&";
             // As with Ritenuta, "NO" gives SI: a filled field produces the fixed value.
             d.Art73 = "NO";
         },
         {},
         {"     <ImportoTotaleDocumento>122.50</ImportoTotaleDocumento>", "     <Arrotondamento>-0.01</Arrotondamento>",
          "     <Causale>" + QString(200, QLatin1Char('c')) + "</Causale>",
          "     <Causale>" + QString(199, QLatin1Char('x')) + "&amp;</Causale>", "     <Art73>SI</Art73>",
          "    </DatiGeneraliDocumento>"}},
    });
}

TEST(BlocchiXml, ReferencesAndDeliveryNotes) {
    // The first case looks for "<" to prove that no tag is written, and the marker still ends on
    // DatiDDT, the last of the collections.
    verifica(&riferimenti, {
        {"empty collections write nothing", [](auto&, auto&) {}, {}, {}, {"<"}, "DatiGenerali.DatiDDT"},
        {"an order with only its id: three lines",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiOrdineAcquisto->Add("A&B<1", {}, {}, {}, {}, {}); },
         {"    <DatiOrdineAcquisto>", "     <IdDocumento>A&amp;B&lt;1</IdDocumento>", "    </DatiOrdineAcquisto>"}},
        {"line references first; blanks kept",
         [](auto&, FatturaElettronicaBody& b) {
             // Add returns the new entry, and the line numbers go into it afterwards. In the
             // output they come before IdDocumento, whatever the order of filling. The three
             // blanks count as a value and are written, and the two lower-case codes stay as they
             // are, unlike the tax codes of the parties.
             auto o = b.DatiGenerali->DatiOrdineAcquisto->Add("66685", "2016-09-01", "   ", "C", "123abc", "456def");
             o->RiferimentoNumeroLinea->Add(3);
             o->RiferimentoNumeroLinea->Add(12);
             // The second order checks that the groups are closed and opened again one by one and
             // that nothing of the first order carries over.
             b.DatiGenerali->DatiOrdineAcquisto->Add("2", {}, {}, {}, {}, {});
         },
         {"    <DatiOrdineAcquisto>", "     <RiferimentoNumeroLinea>3</RiferimentoNumeroLinea>",
          "     <RiferimentoNumeroLinea>12</RiferimentoNumeroLinea>", "     <IdDocumento>66685</IdDocumento>",
          "     <Data>2016-09-01</Data>", "     <NumItem>   </NumItem>",
          "     <CodiceCommessaConvenzione>C</CodiceCommessaConvenzione>", "     <CodiceCUP>123abc</CodiceCUP>",
          "     <CodiceCIG>456def</CodiceCIG>", "    </DatiOrdineAcquisto>", "    <DatiOrdineAcquisto>",
          "     <IdDocumento>2</IdDocumento>", "    </DatiOrdineAcquisto>"}},
        {"contracts keep their codes, linked invoices do not; receipts and SAL never written",
         [](auto&, FatturaElettronicaBody& b) {
             // A contract's CodiceCIG is written. The linked invoice below gets one too, but
             // attese has no line for it, and as the comparison is exact an extra line would fail
             // the case.
             b.DatiGenerali->DatiContratto->Add("C1", {}, {}, {}, {}, "CIG1");
             b.DatiGenerali->DatiConvenzione->Add("V1", {}, {}, {}, {}, {});
             b.DatiGenerali->DatiFattureCollegate->Add(0, "F1", {}, {}, {}, {}, "CIG2");
             // Receipts and SAL entries are filled so that their absence from the output means
             // something.
             b.DatiGenerali->DatiRicezione->Add(0, "R1", {}, {}, {}, {}, {});
             b.DatiGenerali->DatiSAL->Add(1);
         },
         {"    <DatiContratto>", "     <IdDocumento>C1</IdDocumento>", "     <CodiceCIG>CIG1</CodiceCIG>",
          "    </DatiContratto>", "    <DatiConvenzione>", "     <IdDocumento>V1</IdDocumento>",
          "    </DatiConvenzione>", "    <DatiFattureCollegate>", "     <IdDocumento>F1</IdDocumento>",
          "    </DatiFattureCollegate>"}},
        {"a delivery note: number, date, then line references",
         [](auto&, FatturaElettronicaBody& b) {
             b.DatiGenerali->DatiDDT->Add("15", "2019-07-01");
             // For delivery notes the line reference comes after number and date, the reverse of
             // the orders, where it comes first. The first note has no reference and gets no tag
             // for it.
             b.DatiGenerali->DatiDDT->Add("16", "2019-07-02")->RiferimentoNumeroLinea->Add(3);
         },
         {"    <DatiDDT>", "     <NumeroDDT>15</NumeroDDT>", "     <DataDDT>2019-07-01</DataDDT>", "    </DatiDDT>",
          "    <DatiDDT>", "     <NumeroDDT>16</NumeroDDT>", "     <DataDDT>2019-07-02</DataDDT>",
          "     <RiferimentoNumeroLinea>3</RiferimentoNumeroLinea>", "    </DatiDDT>"}},
    });
}

TEST(BlocchiXml, TransportData) {
    // CausaleTrasporto is the switch for this whole block: the first case fills other fields
    // without it and expects no tag at all. The marker is set before that decision, so it reads
    // DatiGenerali.DatiTrasporto even then.
    verifica(&trasporto, {
        {"no reason: nothing, whatever else is filled",
         [](auto&, FatturaElettronicaBody& b) {
             auto& t = *b.DatiGenerali->DatiTrasporto;
             t.NumeroColli = 3;
             t.IndirizzoResa = std::make_shared<IndirizzoType>();
             // This carrier has none of the objects that the later cases give it. That does no
             // harm while the reason is empty, because the writer does not get as far as the
             // carrier.
             t.DatiAnagraficiVettore = std::make_shared<AnagraficaVettoreType>();
         },
         {}, {}, {"<"}, "DatiGenerali.DatiTrasporto"},
        {"only the reason: three lines",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiTrasporto->CausaleTrasporto = "VENDITA"; },
         {"    <DatiTrasporto>", "     <CausaleTrasporto>VENDITA</CausaleTrasporto>", "    </DatiTrasporto>"},
         {}, {}, "DatiTrasporto.IndirizzoResa"},
        {"escaping of clean and raw; parcels; weights with a point and two decimals",
         [](auto&, FatturaElettronicaBody& b) {
             auto& t = *b.DatiGenerali->DatiTrasporto;
             t.CausaleTrasporto = "A&B";
             t.TipoResa = "A&B";
             t.NumeroColli = 12;
             // 12.5 is exact in binary, so the expected 12.50 does not hang on how a float is
             // rounded.
             t.PesoLordo = 12.5f;
             // A net weight below zero is left out. Here the test is "greater than zero", unlike
             // the withholding amount, where a negative value is written.
             t.PesoNetto = -1;
         },
         {"    <DatiTrasporto>", "     <CausaleTrasporto>A&amp;B</CausaleTrasporto>",
          "     <NumeroColli>12</NumeroColli>", "     <PesoLordo>12.50</PesoLordo>", "     <TipoResa>A&amp;B</TipoResa>",
          "    </DatiTrasporto>"}},
        {"a carrier with VAT id and company name; lower-case codes upper case",
         [](auto&, FatturaElettronicaBody& b) {
             auto& t = *b.DatiGenerali->DatiTrasporto;
             t.CausaleTrasporto = "VENDITA";
             auto v = std::make_shared<AnagraficaVettoreType>();
             // A new carrier needs its VAT and name objects assigned before their fields can be
             // filled.
             v->IdFiscaleIVA = std::make_shared<IdFiscaleType>();
             v->IdFiscaleIVA->IdPaese = "it";
             v->IdFiscaleIVA->IdCodice = "01234567890";
             v->CodiceFiscale = "01234567890";
             v->Anagrafica = std::make_shared<AnagraficaType>();
             v->Anagrafica->Denominazione = "TRASPORTI SRL";
             // The licence number has no line in attese, and since that comparison is exact, the
             // case also proves that the number is left out.
             v->NumeroLicenzaGuida = "X";
             t.DatiAnagraficiVettore = v;
         },
         {"    <DatiTrasporto>", "     <DatiAnagraficiVettore>", "      <IdFiscaleIVA>", "       <IdPaese>IT</IdPaese>",
          "       <IdCodice>01234567890</IdCodice>", "      </IdFiscaleIVA>",
          "      <CodiceFiscale>01234567890</CodiceFiscale>", "      <Anagrafica>",
          "       <Denominazione>TRASPORTI SRL</Denominazione>", "      </Anagrafica>", "     </DatiAnagraficiVettore>",
          "     <CausaleTrasporto>VENDITA</CausaleTrasporto>", "    </DatiTrasporto>"}},
        {"a carrier with a first name only has no Anagrafica",
         [](auto&, FatturaElettronicaBody& b) {
             auto& t = *b.DatiGenerali->DatiTrasporto;
             t.CausaleTrasporto = "V";
             auto v = std::make_shared<AnagraficaVettoreType>();
             v->IdFiscaleIVA = std::make_shared<IdFiscaleType>();
             // The country alone does not open IdFiscaleIVA, just as with the buyer.
             v->IdFiscaleIVA->IdPaese = "IT";
             v->Anagrafica = std::make_shared<AnagraficaType>();
             // For a carrier the company name decides whether Anagrafica is written, so a first
             // name alone is lost. The carrier's own group still appears, with nothing between its
             // tags.
             v->Anagrafica->Nome = "Mario";
             t.DatiAnagraficiVettore = v;
         },
         {"    <DatiTrasporto>", "     <DatiAnagraficiVettore>", "     </DatiAnagraficiVettore>",
          "     <CausaleTrasporto>V</CausaleTrasporto>", "    </DatiTrasporto>"}},
        {"a delivery address: required lines even when empty",
         [](auto&, FatturaElettronicaBody& b) {
             auto& t = *b.DatiGenerali->DatiTrasporto;
             t.CausaleTrasporto = "V";
             // An address object that exists but is empty still gives Indirizzo, CAP and Comune.
             // In the cases that assign no address the group is missing altogether.
             t.IndirizzoResa = std::make_shared<IndirizzoType>();
             t.DataOraConsegna = "2019-07-01T10:00:00";
         },
         {"    <DatiTrasporto>", "     <CausaleTrasporto>V</CausaleTrasporto>", "     <IndirizzoResa>",
          "      <Indirizzo></Indirizzo>", "      <CAP></CAP>", "      <Comune></Comune>", "     </IndirizzoResa>",
          "     <DataOraConsegna>2019-07-01T10:00:00</DataOraConsegna>", "    </DatiTrasporto>"}},
    });
}

TEST(BlocchiXml, LinesSummariesAndPayments) {
    // The block starts by closing the DatiGenerali that the general data opened, so it belongs
    // after references and transport data. It leaves FatturaElettronicaBody open.
    verifica(&linee, {
        {"no lines, summaries or payments",
         [](auto&, auto&) {},
         {"   </DatiGenerali>", "   <DatiBeniServizi>", "   </DatiBeniServizi>"}},
        {"a line with its fixed decimals",
         [](auto&, FatturaElettronicaBody& b) {
             // The bytes C3 A8 are "è" in UTF-8, character 232, and come out as the numeric entity
             // &#232;. The blank after them also ends the hex escape, which would run on over any
             // following hex digit.
             b.DatiBeniServizi->DettaglioLinee->Add(1, {}, nullptr, "Caff\xC3\xA8 & latte", 1.5f, "PZ", {}, {}, 12.5,
                                                  nullptr, Currency::fromDecimalText("12.5"), 22, "x", "N4", {}, nullptr);
         },
         {"   </DatiGenerali>", "   <DatiBeniServizi>", "    <DettaglioLinee>", "     <NumeroLinea>1</NumeroLinea>",
          "     <Descrizione>Caff&#232; &amp; latte</Descrizione>", "     <Quantita>1.500</Quantita>",
          "     <UnitaMisura>PZ</UnitaMisura>", "     <PrezzoUnitario>12.500000</PrezzoUnitario>",
          "     <PrezzoTotale>12.5000</PrezzoTotale>", "     <AliquotaIVA>22.00</AliquotaIVA>",
          "     <Ritenuta>SI</Ritenuta>", "     <Natura>N4</Natura>", "    </DettaglioLinee>", "   </DatiBeniServizi>"},
         {}, {}, "AltriDatiGestionali"},
        {"zero or negative quantity left out; codes, discounts and other data",
         [](auto&, FatturaElettronicaBody& b) {
             auto codici = std::make_shared<CodiceArticolo>();
             // An article code without a type still writes CodiceTipo, empty, ahead of its value.
             codici->Add({}, "8001");
             auto sconti = std::make_shared<ScontoMaggiorazioneDettaglio>();
             // Minus five is written as -5.00, while the zero of the next entry gives no tag: the
             // percentage is left out when it is zero, not when it is negative.
             sconti->Add("SC", -5, Currency());
             sconti->Add("MG", 0, Currency());
             auto altri = std::make_shared<AltriDatiGestionaliType>();
             altri->TipoDato = "T";
             // The reference number follows the same rule, so -1.5 is written with two decimals.
             altri->RiferimentoNumero = -1.5f;
             altri->RiferimentoData = "2019-01-01";
             // The quantity of -2 must give no tag, so here a negative value does count as absent.
             // The zero price, total and rate are required lines and appear as 0.000000, 0.0000
             // and 0.00.
             b.DatiBeniServizi->DettaglioLinee->Add(3, "SC", codici, {}, -2, {}, {}, {}, 0, sconti, Currency(), 0, {},
                                                  {}, "R", altri);
         },
         {},
         {"     <NumeroLinea>3</NumeroLinea>", "     <TipoCessionePrestazione>SC</TipoCessionePrestazione>",
          "     <CodiceArticolo>", "      <CodiceTipo></CodiceTipo>", "      <CodiceValore>8001</CodiceValore>",
          "     </CodiceArticolo>", "     <Descrizione></Descrizione>", "     <PrezzoUnitario>0.000000</PrezzoUnitario>",
          "     <ScontoMaggiorazione>", "      <Tipo>SC</Tipo>", "      <Percentuale>-5.00</Percentuale>",
          "     </ScontoMaggiorazione>", "     <ScontoMaggiorazione>", "      <Tipo>MG</Tipo>",
          "     </ScontoMaggiorazione>", "     <PrezzoTotale>0.0000</PrezzoTotale>", "     <AliquotaIVA>0.00</AliquotaIVA>",
          "     <RiferimentoAmministrazione>R</RiferimentoAmministrazione>", "     <AltriDatiGestionali>",
          "      <TipoDato>T</TipoDato>", "      <RiferimentoNumero>-1.50</RiferimentoNumero>",
          "      <RiferimentoData>2019-01-01</RiferimentoData>", "     </AltriDatiGestionali>"},
         {"Quantita"}},
        {"other data without TipoDato write nothing",
         [](auto&, FatturaElettronicaBody& b) {
             auto altri = std::make_shared<AltriDatiGestionaliType>();
             // Text without TipoDato: the type decides whether the group is written, so the text
             // is dropped with it.
             altri->RiferimentoTesto = "x";
             b.DatiBeniServizi->DettaglioLinee->Add(1, {}, nullptr, "a", 0, {}, {}, {}, 0, nullptr, Currency(), 0, {},
                                                  {}, {}, altri);
         },
         {}, {}, {"AltriDatiGestionali", "RiferimentoTesto"}},
        {"summaries and two payments with two details each",
         [](auto&, FatturaElettronicaBody& b) {
             // A zero tax is still written, as 0.00, because Imposta is a required line. The empty
             // second argument must not leave a Natura tag.
             b.DatiBeniServizi->DatiRiepilogo->Add(0, {}, Currency(), Currency(), Currency::fromInt(10), Currency(), {},
                                                 "Art. 10");
             for (const char* cond : {"TP01", "TP02"}) {
                 // A new list for each condition. With one list for both rounds, the second
                 // payment would hold four details instead of two.
                 auto d = std::make_shared<DettaglioPagamento>();
                 // 0.285 lies halfway between two cents and is expected as 0.29. Both cutting and
                 // rounding to the even cent would give 0.28, so this amount pins down the
                 // rounding.
                 d->Add("MP05", "2019-08-01", Currency::fromDecimalText("0.285"), "IT60X0542811101000000123456", {}, {}, {});
                 // Bank codes in place of an IBAN; the leading zero of 05428 survives because the
                 // codes are text.
                 d->Add("MP01", {}, Currency::fromInt(1), {}, "05428", "11101", "C1");
                 b.DatiPagamento->Add(cond, d);
             }
         },
         {},
         {"    <DatiRiepilogo>", "     <AliquotaIVA>0.00</AliquotaIVA>",
          "     <ImponibileImporto>10.00</ImponibileImporto>", "     <Imposta>0.00</Imposta>",
          "     <RiferimentoNormativo>Art. 10</RiferimentoNormativo>", "    </DatiRiepilogo>", "   </DatiBeniServizi>",
          "   <DatiPagamento>", "    <CondizioniPagamento>TP01</CondizioniPagamento>", "    <DettaglioPagamento>",
          "     <ModalitaPagamento>MP05</ModalitaPagamento>", "     <DataScadenzaPagamento>2019-08-01</DataScadenzaPagamento>",
          "     <ImportoPagamento>0.29</ImportoPagamento>", "     <IBAN>IT60X0542811101000000123456</IBAN>",
          "    </DettaglioPagamento>", "    <DettaglioPagamento>", "     <ModalitaPagamento>MP01</ModalitaPagamento>",
          "     <ImportoPagamento>1.00</ImportoPagamento>", "     <ABI>05428</ABI>", "     <CAB>11101</CAB>",
          "     <CodicePagamento>C1</CodicePagamento>", "    </DettaglioPagamento>", "   </DatiPagamento>",
          "   <DatiPagamento>", "    <CondizioniPagamento>TP02</CondizioniPagamento>"},
         {"<Natura>"}},
    });
}

// A null object where the writer reads through it fails with the run-time's
// "object not set", the marker naming the section.
TEST(BlocchiXml, ANullObjectFailsWithTheMarkerOfItsSection) {
    // A table of its own, because here the outcome is an error number and a marker, not lines.
    struct Nullo {
        const char* cosa;
        Riempi riempi;
        QString segnaposto;
    };
    // The marker names the last section begun before the failure, which is not always the null
    // object itself. For the buyer's address it is DatiAnagrafici, since the address sets none.
    const std::vector<Nullo> casi = {
        {"carrier without Anagrafica",
         [](auto&, FatturaElettronicaBody& b) {
             // Without a reason the transport block writes nothing and does not look at the
             // carrier, so no error would come.
             b.DatiGenerali->DatiTrasporto->CausaleTrasporto = "V";
             b.DatiGenerali->DatiTrasporto->DatiAnagraficiVettore = std::make_shared<AnagraficaVettoreType>();
             // The VAT object is supplied so that the writer gets past it and fails on the missing
             // Anagrafica. The marker expected is still that of IdFiscaleIVA, the last one set.
             b.DatiGenerali->DatiTrasporto->DatiAnagraficiVettore->IdFiscaleIVA = std::make_shared<IdFiscaleType>();
         },
         "DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIVA"},
        {"a line without other data",
         [](auto&, FatturaElettronicaBody& b) {
             // Passing nullptr to Add is not enough: the earlier case with fixed decimals does
             // just that and is written without an error. The null has to be put on the entry that
             // Add returns.
             b.DatiBeniServizi->DettaglioLinee->Add(1, {}, nullptr, "a", 0, {}, {}, {}, 0, nullptr, Currency(), 0, {},
                                                  {}, {}, nullptr)
                 ->AltriDatiGestionali = nullptr;
         },
         "AltriDatiGestionali"},
        {"seller's REA record",
         [](FatturaElettronicaHeader& h, auto&) { h.CedentePrestatore->IscrizioneRea = nullptr; },
         "CedentePrestatore.IscrizioneRea"},
        {"buyer's address",
         [](FatturaElettronicaHeader& h, auto&) { h.CessionarioCommittente->Sede = nullptr; },
         "CessionarioCommittente.DatiAnagrafici"},
        {"stamp duty",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiGeneraliDocumento->DatiBollo = nullptr; },
         "DatiGeneraliDocumento.DatiBollo"},
        {"transport object",
         [](auto&, FatturaElettronicaBody& b) { b.DatiGenerali->DatiTrasporto = nullptr; },
         "DatiGenerali.DatiTrasporto"},
    };
    for (const Nullo& c : casi) {
        FatturaElettronicaHeader h;
        FatturaElettronicaBody b;
        c.riempi(h, b);
        // Declared outside the try block, so that the marker can still be read after the exception
        // has left the writer.
        TestoXml t;
        // Stays 0 if nothing is thrown, so a document that is built without an error fails the
        // check for 91.
        int numero = 0;
        try {
            // Builds the whole document, not one block. The sections ahead of the null object must
            // therefore get through with nearly empty data, and the marker shows how far the
            // writer came.
            costruisciDocumento(t, h, b);
        } catch (const RuntimeError& e) {
            numero = e.number();
        }
        EXPECT_EQ(numero, 91) << c.cosa;
        EXPECT_EQ(t.segnaposto(), c.segnaposto) << c.cosa;
    }
}

} // namespace
} // namespace bn::fe
