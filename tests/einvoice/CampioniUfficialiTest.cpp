/*
 * Rebuilds three official sample invoices in the model and compares what the writer makes of them
 * with the sample files. A table holds the data in which the samples differ, and riempi adds the
 * common data and then runs the sample's own function. One test writes the file, reads it and the
 * sample back as lists of leaf elements and compares them pair by pair. The other two skip the
 * writing and pass the model in memory to the exchange system's checks, where one sample is
 * expected to fail the sum rule.
 */
#include "einvoice/FatturaElettronicaXml.h"

#include "einvoice/ControlloFE.h"
#include "tests/einvoice/FattureDiProva.h"

#include "tests/einvoice/SupportoFE.h"

#include "core/IniFile.h"
#include "tests/support/SettingsFixture.h"

#include <QMap>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

// The path leaves out the root and starts with a slash, so two documents whose root tags carry
// different prefixes can still be compared.
struct Foglia {
    QString percorso;
    QString testo;
};

// The leaf elements of a document in order, each with its path below the
// root element, and the root's version attribute.
std::vector<Foglia> foglie(const QByteArray& xml, QString* versione) {
    std::vector<Foglia> out;
    QXmlStreamReader r(xml);
    // An element whose end tag has not come yet. figli tells at that point whether it was a leaf.
    struct Aperto {
        QString nome, testo;
        bool figli = false;
    };
    // The chain of open elements, the root at the bottom; the path of a leaf is read off it.
    std::vector<Aperto> pila;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            // An empty stack means that this is the root, the one element whose attributes matter
            // here.
            if (pila.empty() && versione)
                *versione = r.attributes().value(QStringLiteral("versione")).toString();
            // The parent is marked before the child is pushed, while it is still on top of the
            // stack.
            if (!pila.empty())
                pila.back().figli = true;
            pila.push_back({r.name().toString(), {}, false});
        } else if (r.isCharacters() && !pila.empty()) {
            // Text is appended because the reader may deliver it in several pieces. Parents
            // collect the line breaks and indentation between their children as well, but that
            // text is dropped with them.
            pila.back().testo += r.text();
        } else if (r.isEndElement()) {
            if (!pila.back().figli) {
                QString percorso;
                // Starts at 1 to skip the root.
                for (size_t i = 1; i < pila.size(); ++i)
                    percorso += QLatin1Char('/') + pila[i].nome;
                out.push_back({percorso, pila.back().testo});
            }
            // Taken off only now, since the path above needs the element itself as its last part.
            pila.pop_back();
        }
    }
    // Malformed XML also ends the loop. The leaves read up to then are still returned, but the
    // test is marked as failed with the reader's message.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return out;
}

// Numbers may differ in their count of decimals: "5.00" and "5.000000" are equal. Both texts must
// contain a point, so codes stay text: "00145" does not equal "145", nor does "1" equal "1.00".
bool stessoValore(const QString& a, const QString& b) {
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    return okA && okB && a.contains(QLatin1Char('.')) && b.contains(QLatin1Char('.')) && x == y;
}

Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

// What the three official samples hold, as the shop's issuing code would
// put it in the model.
struct Campione {
    const char* file;
    const char* formato;
    const char* destinatario;
    const char* pec;
    const char* cedente;
    const char* regime;
    const char* cessionario;
    const char* data;
    // The part that belongs to one sample alone: orders, lines, summary, payment. It gets the body
    // after the common fields have been set.
    std::function<void(FatturaElettronicaBody&)> resto;
};

// Parties, addresses and document number are the same in the three samples and stand here as
// constants. The model comes in fresh, because the collections are added to and not cleared.
void riempi(FatturaElettronicaXml& fe, const Campione& c) {
    auto& dt = *fe.FatturaElettronicaHeader->DatiTrasmissione;
    dt.IdTrasmittente->IdPaese = "IT";
    dt.IdTrasmittente->IdCodice = "01234567890";
    dt.ProgressivoInvio = "00001";
    dt.FormatoTrasmissione = c.formato;
    dt.CodiceDestinatario = c.destinatario;
    dt.PECDestinatario = c.pec;
    auto& cp = *fe.FatturaElettronicaHeader->CedentePrestatore;
    cp.DatiAnagrafici->IdFiscaleIVA->IdPaese = "IT";
    cp.DatiAnagrafici->IdFiscaleIVA->IdCodice = "01234567890";
    cp.DatiAnagrafici->Anagrafica->Denominazione = c.cedente;
    cp.DatiAnagrafici->RegimeFiscale = c.regime;
    *cp.Sede = {"VIALE ROMA 543", {}, "07100", "SASSARI", "SS", "IT"};
    auto& cc = *fe.FatturaElettronicaHeader->CessionarioCommittente;
    cc.DatiAnagrafici->CodiceFiscale = "09876543210";
    cc.DatiAnagrafici->Anagrafica->Denominazione = c.cessionario;
    *cc.Sede = {"VIA TORINO 38-B", {}, "00145", "ROMA", "RM", "IT"};
    auto& dg = *fe.FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento;
    dg.TipoDocumento = "TD01";
    dg.Divisa = "EUR";
    dg.Data = c.data;
    dg.Numero = "123";
    dg.Causale = "LA FATTURA FA RIFERIMENTO AD UNA OPERAZIONE AAAA BBBBBBBBBBBBBBBBBB CCC DDDDDDDDDDDDDDD E "
                 "FFFFFFFFFFFFFFFFFFFF GGGGGGGGGG HHHHHHH II LLLLLLLLLLLLLLLLL MMM NNNNN OO PPPPPPPPPPP QQQQ RRRR "
                 "SSSSSSSSSSSSSS";
    // The text goes on in the second Causale field, since one field is cut at 200 characters.
    dg.Causale2 = "SEGUE DESCRIZIONE CAUSALE NEL CASO IN CUI NON SIANO STATI SUFFICIENTI 200 CARATTERI AAAAAAAAAAA "
                  "BBBBBBBBBBBBBBBBB";
    auto& g = *fe.FatturaElettronicaBody->DatiGenerali;
    // The carrier and delivery time the samples carry; without a transport
    // reason the writer leaves them out.
    auto& t = *g.DatiTrasporto;
    t.DatiAnagraficiVettore = std::make_shared<AnagraficaVettoreType>();
    t.DatiAnagraficiVettore->IdFiscaleIVA = std::make_shared<IdFiscaleType>(IdFiscaleType{"IT", "24681012141"});
    t.DatiAnagraficiVettore->Anagrafica = std::make_shared<AnagraficaType>();
    t.DatiAnagraficiVettore->Anagrafica->Denominazione = "Trasporto spa";
    // Comes last, so a sample can add to the transport object prepared above or change what was
    // set.
    c.resto(*fe.FatturaElettronicaBody);
}

void ordine(DatiGeneraliType& g, const char* cup = "", const char* cig = "") {
    g.DatiOrdineAcquisto->Add("66685", {}, "1", {}, cup, cig)->RiferimentoNumeroLinea->Add(1);
}

// The rate is fixed at 22. The total is passed as text and not worked out from quantity and price,
// so the caller has to keep the two in step.
void riga(DatiBeniServiziType& b, int n, const char* descrizione, float quantita, double prezzo, const char* totale) {
    b.DettaglioLinee->Add(n, {}, nullptr, descrizione, quantita, {}, {}, {}, prezzo, nullptr, eur(totale), 22, {}, {},
                          {}, nullptr);
}

// One payment condition with a single detail; the list is created here and handed to the body.
void pagamento(FatturaElettronicaBody& b, const char* scadenza, const char* importo) {
    auto d = std::make_shared<DettaglioPagamento>();
    d->Add("MP01", scadenza, eur(importo), {}, {}, {}, {});
    b.DatiPagamento->Add("TP01", d);
}

// Built on the first call and kept until the program ends. Code that holds a reference to an
// entry, such as the functions made in the exchange test, can rely on that.
const std::vector<Campione>& campioni() {
    static const std::vector<Campione> c = {
        {"IT01234567890_FPR01.xml", "FPR12", "ABC1234", "", "SOCIETA' ALPHA SRL", "RF19", "DITTA BETA", "2014-12-18",
         [](FatturaElettronicaBody& b) {
             ordine(*b.DatiGenerali);
             b.DatiGenerali->DatiContratto->Add("123", "2012-09-01", "5", {}, "123abc", "456def")
                 ->RiferimentoNumeroLinea->Add(1);
             b.DatiGenerali->DatiTrasporto->DataOraConsegna = "2012-10-22T16:46:12";
             riga(*b.DatiBeniServizi, 1, "DESCRIZIONE DELLA FORNITURA", 5, 1, "5");
             // 22 % of 5 is 1.10, and the payment below is their sum, 6.10.
             b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, Currency(), Currency(), eur("5"), eur("1.1"), "I", {});
             pagamento(b, "2015-01-30", "6.1");
         }},
        {"IT01234567890_FPR02.xml", "FPR12", "0000000", "betagamma@pec.it", "SOCIETA' ALPHA SRL", "RF01",
         "BETA GAMMA", "2014-12-18",
         [](FatturaElettronicaBody& b) {
             ordine(*b.DatiGenerali);
             b.DatiGenerali->DatiTrasporto->DataOraConsegna = "2012-10-22T16:46:12";
             riga(*b.DatiBeniServizi, 1,
                  "LA DESCRIZIONE DELLA FORNITURA PUO' SUPERARE I CENTO CARATTERI CHE RAPPRESENTAVANO IL PRECEDENTE "
                  "LIMITE DIMENSIONALE. TALE LIMITE NELLA NUOVA VERSIONE E' STATO PORTATO A MILLE CARATTERI",
                  5, 1, "5");
             riga(*b.DatiBeniServizi, 2, "FORNITURE VARIE PER UFFICIO", 10, 2, "20");
             // The summary says 27 although the lines come to 5 + 20 = 25. The figure has to stay:
             // the sample file is compared with it, and the exchange test expects the error it
             // causes. The payment of 32.95 is 27 + 5.95.
             b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, Currency(), Currency(), eur("27"), eur("5.95"), "D", {});
             pagamento(b, "2015-01-30", "32.95");
         }},
        {"IT01234567890_FPA01.xml", "FPA12", "AAAAAA", "", "ALPHA SRL", "RF19", "AMMINISTRAZIONE BETA", "2017-01-18",
         [](FatturaElettronicaBody& b) {
             auto& g = *b.DatiGenerali;
             ordine(g, "123abc", "456def");
             g.DatiContratto->Add("123", "2016-09-01", "5", {}, "123abc", "456def")->RiferimentoNumeroLinea->Add(1);
             g.DatiConvenzione->Add("456", {}, "5", {}, "123abc", "456def")->RiferimentoNumeroLinea->Add(1);
             // In the model although the writer passes over receipts; the comparison takes these
             // leaves out of the sample.
             g.DatiRicezione->Add(1, "789", {}, "5", {}, "123abc", "456def");
             g.DatiTrasporto->DataOraConsegna = "2017-01-10T16:46:12";
             riga(*b.DatiBeniServizi, 1, "DESCRIZIONE DELLA FORNITURA", 5, 1, "5");
             b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, Currency(), Currency(), eur("5"), eur("1.1"), "I", {});
             pagamento(b, "2017-02-18", "6.1");
         }},
    };
    return c;
}

class CampioniUfficiali : public bn::test::SettingsFixture {};

// Each official sample, filled into the model and written, matches the
// sample element by element (numbers by value), except what the writer
// leaves out by design: transport data without a transport reason, and the
// receipt references.
TEST_F(CampioniUfficiali, EachSampleIsWrittenBackElementByElement) {
    ImpostaIniApp();
    for (const Campione& c : campioni()) {
        FatturaElettronicaXml fe;
        fe.setXMLPath(dataFolder());
        riempi(fe, c);
        // An ASSERT, because without a written file there is nothing to read back.
        ASSERT_TRUE(fe.CreateXML()) << c.file;
        QString versioneScritta, versioneCampione;
        const auto scritte = foglie(readBytes(dataFolder() + fe.LastXMLFileName() + QStringLiteral(".xml")),
                                    &versioneScritta);
        std::vector<Foglia> attese;
        // The list returned here lives as long as the loop, so its entries can be moved out.
        for (Foglia& f : foglie(readBytes(QStringLiteral(BN_FATTURAPA_SAMPLES "/") + QLatin1String(c.file)),
                                &versioneCampione)) {
            // The slashes on both sides limit the match to leaves inside these groups.
            if (!f.percorso.contains(QStringLiteral("/DatiTrasporto/")) &&
                !f.percorso.contains(QStringLiteral("/DatiRicezione/")))
                attese.push_back(std::move(f));
        }
        EXPECT_EQ(versioneScritta, versioneCampione) << c.file;
        // Stops here if the counts differ, since the loop below uses one index for both lists.
        ASSERT_EQ(scritte.size(), attese.size()) << c.file;
        // Pairs go by position, so elements in another order fail too, even with the right values.
        for (size_t i = 0; i < attese.size(); ++i) {
            EXPECT_EQ(scritte[i].percorso, attese[i].percorso) << c.file;
            EXPECT_TRUE(stessoValore(scritte[i].testo, attese[i].testo))
                << c.file << " " << attese[i].percorso.toStdString() << ": " << scritte[i].testo.toStdString()
                << " / " << attese[i].testo.toStdString();
        }
    }
}

// What the exchange system refuses beyond the field checks refuses none of
// the official samples' data nor the golden documents (the field checks
// themselves may: a seller without a company register entry, say), but the
// one sample whose summary is 2 euros off its lines, which the exchange's
// sum rule refuses.
TEST_F(CampioniUfficiali, TheExchangeChecksRefuseNoSampleNorGoldenDocument) {
    // A model without an entry here gets an empty list from value(), which means no error is
    // expected. The description is compared to the letter, amounts included.
    const QMap<QString, QStringList> attesi{
        {QStringLiteral("IT01234567890_FPR02.xml"),
         {QStringLiteral("FatturaElettronicaBody.DatiRiepilogo.ImponibileImporto | l'imponibile dell'aliquota "
                         "22.00 (27.00) non corrisponde alla somma delle righe di dettaglio (25.00)")}}};
    std::vector<std::pair<QString, std::function<void(FatturaElettronicaXml&)>>> modelli;
    // Capturing by reference is sound because the entries belong to the static table and outlive
    // these functions.
    for (const Campione& c : campioni())
        modelli.emplace_back(QString::fromLatin1(c.file), [&c](FatturaElettronicaXml& fe) { riempi(fe, c); });
    modelli.emplace_back(QStringLiteral("privato.xml"), test::fatturaPrivato);
    modelli.emplace_back(QStringLiteral("completa.xml"), test::fatturaCompleta);
    for (const auto& [nome, riempiModello] : modelli) {
        FatturaElettronicaXml fe;
        // CreateXML is not called: the checks read the model and need no file.
        riempiModello(fe);
        ControlloFE controllo;
        controllaSistemaInterscambio(controllo, *fe.FatturaElettronicaHeader, *fe.FatturaElettronicaBody);
        QStringList errori;
        for (const auto& e : *controllo.errori())
            errori << e->Field + QStringLiteral(" | ") + e->Description;
        // The whole list is compared, so an additional error fails the test as much as a missing
        // one.
        EXPECT_EQ(errori, attesi.value(nome)) << nome.toStdString() << "\n" << errori.join(QLatin1Char('\n')).toStdString();
    }
}

// A pension fund's contribution is taxed with the lines of its rate: the
// sample's summary, 2 euros above its lines, agrees with them once a fund
// of 2 euros at 22 % is on the document.
TEST_F(CampioniUfficiali, AFundsContributionCountsWithTheLinesOfItsRate) {
    // Returns just the fields in error, with or without the fund, so that both runs start from a
    // new model and differ in nothing else.
    const auto errori = [](bool conCassa) {
        FatturaElettronicaXml fe;
        for (const Campione& c : campioni())
            if (QLatin1String(c.file) == QLatin1String("IT01234567890_FPR02.xml")) riempi(fe, c);
        // Ticks are ten-thousandths: 20000 is 2 euros and 250000 is 25, and 8 % of 25 is 2. The
        // lines' 25 plus the fund's 2 give the 27 of the summary, both at 22 %.
        if (conCassa)
            fe.FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento->DatiCassaPrevidenziale->Add(
                "TC22", 8, Currency::fromTicks(20000), Currency::fromTicks(250000), 22, {}, {}, {});
        ControlloFE controllo;
        controllaSistemaInterscambio(controllo, *fe.FatturaElettronicaHeader, *fe.FatturaElettronicaBody);
        QStringList testi;
        for (const auto& e : *controllo.errori())
            testi << e->Field;
        return testi;
    };
    // The run without the fund shows that the error is there to begin with; otherwise the empty
    // list of the next check would prove little.
    EXPECT_EQ(errori(false), QStringList{"FatturaElettronicaBody.DatiRiepilogo.ImponibileImporto"});
    EXPECT_EQ(errori(true), QStringList{});
}

} // namespace
} // namespace bn::fe
