// Shows a refused invoice in the invoice control and saves a picture of each
// of its five pages into the folder given (run under a real or virtual X
// display to look at the pages).
#include "einvoice/ui/bnvFatturaElettronica.h"

#include "einvoice/TabelleFE.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace bn;

// Fills the invoice model by hand, has it refused by its own validation, then brings the control
// up to date and photographs its pages one by one. The model must be complete before CreateXML,
// and the control is refreshed after it so that the errors are there to be shown.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString cartella = QString::fromLocal8Bit(argv[1]);
    // Deleted with its contents at the end. It is declared before the control, so it is destroyed
    // after it.
    QTemporaryDir dati;
    gDataPath = dati.path() + QLatin1Char('/');
    fe::InstallaTabelleFE(gDataPath);
    ImpostaIniApp();
    bnvFatturaElettronica fe;
    // Comes before the references below are taken, as they point into the model and would not
    // follow another Clear.
    fe.Clear();
    auto& f = fe.fattura();
    // Reads amounts from decimal text, so that cents such as 133.96 do not pass through a binary
    // fraction.
    auto Eur = [](const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); };
    auto& dt = *f.FatturaElettronicaHeader->DatiTrasmissione;
    dt.IdTrasmittente->IdPaese = "IT";
    dt.IdTrasmittente->IdCodice = "01234567890";
    dt.ProgressivoInvio = "00001";
    dt.FormatoTrasmissione = "FPR12";
    dt.CodiceDestinatario = "ABC1234";
    dt.PECDestinatario = "beta@pec.example.it";
    auto& cp = *f.FatturaElettronicaHeader->CedentePrestatore;
    cp.DatiAnagrafici->IdFiscaleIVA->IdPaese = "IT";
    cp.DatiAnagrafici->IdFiscaleIVA->IdCodice = "01234567890";
    cp.DatiAnagrafici->Anagrafica->Denominazione = "Bottega Rossi & Figli S.r.l.";
    cp.DatiAnagrafici->AlboProfessionale = "Albo dei periti";
    cp.DatiAnagrafici->DataIscrizioneAlbo = "2015-03-12";
    cp.DatiAnagrafici->RegimeFiscale = "RF01";
    *cp.Sede = {"Via Garibaldi 12", {}, "40121", "Bologna", "BO", "IT"};
    cp.IscrizioneRea->CapitaleSociale = Eur("10000");
    cp.IscrizioneRea->SocioUnico = "SU";
    auto& cc = *f.FatturaElettronicaHeader->CessionarioCommittente;
    cc.DatiAnagrafici->Anagrafica->Cognome = "Bianchi";
    cc.DatiAnagrafici->Anagrafica->Nome = "Anna";
    cc.DatiAnagrafici->CodiceFiscale = "BNCNNA80A41H501X";
    *cc.Sede = {"Via Roma 1", {}, "0010", "Roma", "RM", "IT"};
    auto& d = *f.FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento;
    d.TipoDocumento = "TD01";
    d.Divisa = "EUR";
    // The dots are not the yyyy-MM-dd form that XML dates have; this invoice is meant to be
    // refused, so that the error page has something to show.
    d.Data = "2026.12.13";
    d.Numero = "125/A";
    d.Causale = "Vendita al banco";
    // The lines come to 100 + 22 = 122; less 10 % that is 109.80, and with 22 % VAT 133.956,
    // rounded to 133.96.
    d.ImportoTotaleDocumento = Eur("133.96");
    d.ScontoMaggiorazione->Add("SC", 10, Currency());
    auto& b = *f.FatturaElettronicaBody;
    b.DatiBeniServizi->DettaglioLinee->Add(1, {}, nullptr, QStringLiteral("Caffè in grani 1 kg"), 1, "PZ", {}, {},
                                           100, nullptr, Eur("100"), 22, {}, {}, {}, nullptr);
    b.DatiBeniServizi->DettaglioLinee->Add(2, {}, nullptr, QStringLiteral("Tazzine"), 2, "PZ", {}, {}, 11,
                                           nullptr, Eur("22"), 22, {}, {}, {}, nullptr);
    b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, {}, {}, Eur("122"), Eur("26.84"), "I", {});
    b.DatiGenerali->DatiOrdineAcquisto->Add("4501", "2026-11-30", {}, {}, {}, "Z1234567");
    b.DatiGenerali->DatiDDT->Add("15", "2026-12-10");
    // The two instalments, 70 and 63.96, add up to the document total.
    auto rate = std::make_shared<fe::DettaglioPagamento>();
    rate->Add("MP05", "2027-01-31", Eur("70"), "IT60X0542811101000000123456", {}, {}, {});
    rate->Add("MP01", {}, Eur("63.96"), {}, {}, {}, {});
    b.DatiPagamento->Add("TP01", rate);
    fe.fattura().setXMLPath(gDataPath);
    // Success is the unexpected case here. It is only reported, and the pictures are taken all the
    // same.
    if (fe.CreateXML())
        std::fprintf(stderr, "the invoice was not refused\n");
    fe.UpdateInterface();
    fe.resize(1000, 720);
    fe.show();
    // Creates missing parent folders too and accepts an existing one; saving a picture does not
    // create folders.
    QDir().mkpath(cartella);
    for (int pagina = 0; pagina < fe.tabPagine->count(); ++pagina) {
        fe.tabPagine->setCurrentIndex(pagina);
        // Runs the event loop for a while, so the page just selected is laid out and painted
        // before it is grabbed.
        QTest::qWait(200);
        // Tabs count from 0 and files from 1, so the first page becomes pagina1.png; the suffix
        // also selects the image format.
        fe.grab().save(cartella + QStringLiteral("/pagina%1.png").arg(pagina + 1));
    }
    return 0;
}
