/*
 * Checks the widget that displays an electronic invoice, and the running total worked out from the
 * invoice's amounts. The fixture installs the code tables and then builds the widget; tests that
 * need an invoice fill the model in place through fattura() and call UpdateInterface(), then read
 * the controls back by object name. Grids are compared as lines of text joined by bars, so column
 * order, number formats and empty cells all count. The last test needs no widget and gives
 * righeTotaliFE() a callback that collects the rows. The clock is fixed where a date control can
 * fall back to today.
 */
#include "einvoice/ui/bnvFatturaElettronica.h"

#include "einvoice/TabelleFE.h"
#include "einvoice/TotaliFE.h"

#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"
#include "base/Clock.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace bn {
namespace {

Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

// The lookup matches both the class T and the exact object name, so the odd spellings used below
// must stay equal to the names set in the widget. A failure prints the name that was not found.
template <typename T> T* trova(QWidget& w, const char* nome) {
    T* c = w.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

// Turns a grid into one string per row, with cells in column order. Rows count from 1 here. An
// empty cell still leaves its bar, so a totals row without DATO reads "Imponibile righe
// documento||122,00".
QStringList righe(KeyedGrid* g) {
    QStringList r;
    for (int i = 1; i <= g->rowCount(); ++i) {
        QStringList celle;
        for (const QString& k : g->columnKeys())
            celle << g->cellText(i, k);
        r << celle.join(QLatin1Char('|'));
    }
    return r;
}

class Viewer : public bn::test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The tables must be in place before the widget is built, because its combo boxes already
        // hold the table entries when the constructor returns.
        fe::InstallaTabelleFE(dataFolder());
        fe = std::make_unique<bnvFatturaElettronica>();
        fe->resize(900, 700);
    }
    void TearDown() override {
        // The widget goes before the base fixture takes the settings down, and the clock is
        // released so that a date fixed by one test does not reach the next.
        fe.reset();
        Clock::reset();
        SettingsFixture::TearDown();
    }
    KeyedGrid* griglia(const char* nome) { return trova<KeyedGrid>(*fe, nome); }
    std::unique_ptr<bnvFatturaElettronica> fe;
};

// One expected column. Within a grid the entries must stand in display order, because the test
// also compares the collected keys with columnKeys().
struct Colonna {
    const char* griglia;
    const char* chiave;
    const char* intestazione;
    int larghezza;
    // Compared with the header's flags only. The cells' alignment is separate: VALORE has 0 here
    // and still has its cells on the right.
    int allineamento;
    bool destra;
    const char* formato;
};

TEST_F(Viewer, SetUpGivesTheColumnsListsAndErrorPage) {
    const Colonna colonne[] = {
        {"iGridTotali", "DESCRIZIONE", "descrizione", 327, 0, false, ""},
        {"iGridTotali", "DATO", "", 114, 0, false, ""},
        {"iGridTotali", "VALORE", "importo", 114, 0, true, "#0.00"},
        {"iGridOrdini", "DESCRIZIONE", "descrizione", 327, 0, false, ""},
        {"iGridOrdini", "NUMERO", "numero", 114, 0, true, ""},
        {"iGridOrdini", "DATA", "data", 114, 0, false, "dd/mm/yyyy"},
        {"iGridDDT", "NUMERO", "numero", 154, 2, true, ""},
        {"iGridDDT", "DATA", "data", 154, 0, false, "dd/mm/yyyy"},
        {"iGridDDT", "NUMEROLINEA", "righe fattura", 154, 2, true, ""},
        {"iGridPagamenti", "CONDIZIONI", "condizioni", 114, 0, false, ""},
        {"iGridPagamenti", "MODALITA", "modalità", 247, 0, false, ""},
        {"iGridPagamenti", "SCADENZA", "scadenza", 90, 1, false, "dd/mm/yyyy"},
        {"iGridPagamenti", "IMPORTO", "importo", 104, 2, true, "#0.00"},
        {"iGridErrs", "CAMPO", "campo", 400, 32800, false, ""},
        {"iGridErrs", "DESCRIZIONE", "descrizione", 400, 32800, false, ""},
    };
    // The first pass checks the widget as constructed, the second as Clear() leaves it, against
    // the same expectations.
    for (int giro = 0; giro < 2; ++giro) {
        std::map<std::string, QStringList> chiavi;
        for (const Colonna& c : colonne) {
            KeyedGrid* g = griglia(c.griglia);
            const QString k = QString::fromLatin1(c.chiave);
            chiavi[c.griglia] << k;
            EXPECT_EQ(g->headerText(k), QString::fromUtf8(c.intestazione)) << c.griglia << c.chiave;
            EXPECT_EQ(g->columnWidth(g->columnOf(k)), c.larghezza) << c.griglia << c.chiave;
            EXPECT_EQ(g->headerFlags(k), c.allineamento) << c.griglia << c.chiave;
            EXPECT_EQ(g->columnCellsRight(k), c.destra) << c.griglia << c.chiave;
            EXPECT_EQ(g->columnFormat(k), QString::fromLatin1(c.formato)) << c.griglia << c.chiave;
            // In the second pass this also proves that Clear() dropped the row appended to
            // iGridErrs at the end of the first.
            EXPECT_EQ(g->rowCount(), 0);
            EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        for (const auto& [nome, k] : chiavi)
            EXPECT_EQ(griglia(nome.c_str())->columnKeys(), k) << nome;
        for (const auto& [nome, lista] : {std::pair{"cbRegimeFiscale", fe::colRegimeFiscale},
                                          std::pair{"cbTipoDocumento", fe::colTipoDocumento}}) {
            auto* cb = trova<QComboBox>(*fe, nome);
            ASSERT_EQ(cb->count(), lista->Count()) << nome;
            int i = 0;
            // Each entry is the description, 100 spaces and then the code, so the code can be read
            // back from the end of the text. The index i walks the combo box in step with the
            // table, which is why the counts are asserted first.
            for (const auto& e : *lista)
                EXPECT_EQ(cb->itemText(i++), e->Description + QString(100, QLatin1Char(' ')) + e->Key);
            EXPECT_EQ(cb->currentIndex(), -1) << nome;
        }
        EXPECT_EQ(trova<QTabWidget>(*fe, "tabPagine")->tabText(trova<QTabWidget>(*fe, "tabPagine")->currentIndex()),
                  QStringLiteral("ERRORI"));
        // A second set-up leaves the same columns and empties what the first held.
        griglia("iGridErrs")->appendRow();
        // Selects an entry so that the -1 expected in the next pass has something to undo.
        trova<QComboBox>(*fe, "cbTipoDocumento")->setCurrentIndex(1);
        const auto vecchio = fe->FatturaElettronicaHeader();
        fe->Clear();
        // Clear() must put a different header in place, so a header obtained earlier no longer
        // belongs to the widget's invoice.
        EXPECT_NE(fe->FatturaElettronicaHeader(), vecchio);
    }
    const QString tipo = trova<QComboBox>(*fe, "cbTipoDocumento")->itemText(0);
    EXPECT_TRUE(tipo.endsWith(QString(100, QLatin1Char(' ')) + QStringLiteral("TD01")));
    // The last five characters are " TD01", and trimming leaves the four-character code.
    EXPECT_EQ(tipo.right(5).trimmed(), QStringLiteral("TD01"));
    EXPECT_EQ(trova<QTabWidget>(*fe, "tabPagine")->count(), 5);
    EXPECT_FALSE(trova<stMultiButton>(*fe, "cmdAggiungiOrdine")->isEnabled());
    EXPECT_FALSE(trova<stMultiButton>(*fe, "cmdEliminaOrdine")->isEnabled());
    EXPECT_TRUE(trova<stMultiButton>(*fe, "CmdEliminaDDT")->isEnabled());
    EXPECT_TRUE(trova<QGroupBox>(*fe, "frFisica")->isHidden());
    EXPECT_TRUE(trova<QGroupBox>(*fe, "frAlbo")->isHidden());
    EXPECT_TRUE(trova<QLineEdit>(*fe, "txIIndirizzo") != nullptr);
    EXPECT_TRUE(trova<QGroupBox>(*fe, "frGiuruduca") != nullptr);
    EXPECT_EQ(trova<QLineEdit>(*fe, "txCodEORI")->maxLength(), 17);
    EXPECT_TRUE(trova<QLineEdit>(*fe, "txCognome")->isReadOnly());
    EXPECT_FALSE(trova<QLineEdit>(*fe, "txPartitaIVA")->isEnabled());
    EXPECT_EQ(trova<QLabel>(*fe, "lbNazioneCommittente")->text(), QStringLiteral("IT"));
}

TEST_F(Viewer, TheOptionPairsSwitchTheirPanels) {
    // isVisible() is true only when all the ancestors are shown too, so this test needs the window
    // on screen.
    fe->show();
    struct Coppia {
        const char* persona;
        const char* giuridica;
        const char* fisica;
        const char* pannello;
    };
    for (const Coppia& c : {Coppia{"frGiuruduca", "opPersona_0", "opPersona_1", "frFisica"},
                            Coppia{"frPersonaGiuridicaCli", "opPersonaCli_0", "opPersonaCli_1", "frPersonaFisicaCli"}}) {
        // A group box on a tab that is not current counts as invisible, so the page holding the
        // pair is brought forward first. The comparison is on the text of the name, not on the
        // pointers.
        fe->tabPagine->setCurrentIndex(QLatin1String(c.persona) == QLatin1String("frGiuruduca") ? 0 : 1);
        QTest::mouseClick(trova<QRadioButton>(*fe, c.fisica), Qt::LeftButton);
        EXPECT_TRUE(trova<QGroupBox>(*fe, c.pannello)->isVisible()) << c.pannello;
        // Choosing the natural person reveals the extra panel but must not hide the frame that
        // holds the option buttons themselves.
        EXPECT_TRUE(trova<QGroupBox>(*fe, c.persona)->isVisible()) << c.persona;
        QTest::mouseClick(trova<QRadioButton>(*fe, c.giuridica), Qt::LeftButton);
        EXPECT_FALSE(trova<QGroupBox>(*fe, c.pannello)->isVisible()) << c.pannello;
    }
}

// An invoice that shows every part of the pages.
void riempi(fe::FatturaElettronicaXml& f) {
    auto& cp = *f.FatturaElettronicaHeader->CedentePrestatore;
    cp.DatiAnagrafici->IdFiscaleIVA->IdPaese = "IT";
    cp.DatiAnagrafici->IdFiscaleIVA->IdCodice = "01234567890";
    // A surname without a Denominazione makes the seller a person; the buyer below has only a
    // Denominazione and is shown as a company.
    cp.DatiAnagrafici->Anagrafica->Cognome = "Rossi";
    cp.DatiAnagrafici->Anagrafica->Nome = "Mario";
    cp.DatiAnagrafici->AlboProfessionale = "Albo dei periti";
    cp.DatiAnagrafici->DataIscrizioneAlbo = "2015-03-12";
    cp.DatiAnagrafici->RegimeFiscale = "RF01";
    cp.IscrizioneRea->CapitaleSociale = eur("10000.5");
    // The code is in lower case on purpose for the check: ckSocioUnico is still expected to be
    // ticked.
    cp.IscrizioneRea->SocioUnico = "su";
    cp.IscrizioneRea->StatoLiquidazione = "LN";
    *cp.Sede = {"Via Garibaldi 12", {}, "40121", "Bologna", "BO", "IT"};
    auto& cc = *f.FatturaElettronicaHeader->CessionarioCommittente;
    cc.DatiAnagrafici->Anagrafica->Denominazione = "Beta S.n.c.";
    *cc.Sede = {"Via Roma 1", {}, "00100", "Roma", "RM", "IT"};
    cc.DatiAnagrafici->CodiceFiscale = "09876543210";
    f.FatturaElettronicaHeader->DatiTrasmissione->CodiceDestinatario = "0000000";
    f.FatturaElettronicaHeader->DatiTrasmissione->PECDestinatario = "beta@pec.it";
    auto& b = *f.FatturaElettronicaBody;
    auto& d = *b.DatiGenerali->DatiGeneraliDocumento;
    d.TipoDocumento = "TD01";
    d.Data = "2019-05-03";
    d.Numero = "125/A";
    d.Causale = "Vendita";
    d.ImportoTotaleDocumento = eur("148.84");
    // The two ways of giving an adjustment: a percentage with a zero amount, shown as "10%", and a
    // zero percentage with an amount, shown as "valore".
    d.ScontoMaggiorazione->Add("SC", 10, Currency());
    d.ScontoMaggiorazione->Add("MG", 0, eur("5"));
    auto& linee = *b.DatiBeniServizi->DettaglioLinee;
    linee.Add(1, {}, nullptr, "Uno", 1, {}, {}, {}, 100, nullptr, eur("100"), 22, {}, {}, {}, nullptr);
    linee.Add(2, {}, nullptr, "Due", 1, {}, {}, {}, 22, nullptr, eur("22"), 22, {}, {}, {}, nullptr);
    b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, {}, {}, eur("122"), eur("26.84"), "I", {});
    // N4 has a text in the tables and shows as "esenti", while N9 has none and shows as the bare
    // code. Both carry a taxable amount but no tax, so their rows must read 0,00 and not 10,00 or
    // 1,00.
    b.DatiBeniServizi->DatiRiepilogo->Add(0, "N4", {}, {}, eur("10"), Currency(), {}, "Art. 10");
    b.DatiBeniServizi->DatiRiepilogo->Add(0, "N9", {}, {}, eur("1"), Currency(), {}, "Art. 99");
    b.DatiGenerali->DatiOrdineAcquisto->Add("4501", "2019-04-30", {}, {}, {}, "CIG1");
    b.DatiGenerali->DatiContratto->Add("C-7", {}, {}, "Comm. 3", "CUP9", {});
    b.DatiGenerali->DatiDDT->Add("15", "2019-05-02");
    // Both instalments belong to one payment entry, so its condition is repeated on each grid row.
    // The second has no due date, which leaves that cell empty.
    auto rate = std::make_shared<fe::DettaglioPagamento>();
    rate->Add("MP05", "2019-06-30", eur("70"), {}, {}, {}, {});
    rate->Add("MP01", {}, eur("78.84"), {}, {}, {}, {});
    b.DatiPagamento->Add("TP01", rate);
}

TEST_F(Viewer, UpdateInterfaceShowsTheModel) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    riempi(fe->fattura());
    fe->UpdateInterface();
    auto testo = [&](const char* nome) { return trova<QLineEdit>(*fe, nome)->text(); };
    // The seller: a person, with a register entry.
    EXPECT_TRUE(trova<QRadioButton>(*fe, "opPersona_1")->isChecked());
    // The window is not shown in this test, so isVisible() would be false for the panel in any
    // case. isHidden() tells whether the panel itself was switched on.
    EXPECT_FALSE(trova<QGroupBox>(*fe, "frFisica")->isHidden());
    EXPECT_EQ(testo("txCognome"), QStringLiteral("Rossi"));
    EXPECT_TRUE(trova<QCheckBox>(*fe, "ckAlboProfessionale")->isChecked());
    EXPECT_FALSE(trova<QGroupBox>(*fe, "frAlbo")->isHidden());
    EXPECT_TRUE(fe->dpDataIscrizioneAlbo->isChecked());
    // The date differs from the fixed clock's, so it can only have come from the model.
    EXPECT_EQ(fe->dpDataIscrizioneAlbo->date(), QDate(2015, 3, 12));
    EXPECT_TRUE(trova<QComboBox>(*fe, "cbRegimeFiscale")->currentText().endsWith(QStringLiteral(" RF01")));
    // The capital keeps just the decimals it has: 10000.5 gives "10000,5", and a round 10000 gives
    // "10000" in the next test.
    EXPECT_EQ(testo("txCapitaleSociale"), QStringLiteral("10000,5"));
    EXPECT_TRUE(trova<QCheckBox>(*fe, "ckSocioUnico")->isChecked());
    EXPECT_FALSE(trova<QCheckBox>(*fe, "ckLiquidazione")->isChecked());
    EXPECT_EQ(testo("txIIndirizzo"), QStringLiteral("Via Garibaldi 12"));
    // The buyer: a company.
    EXPECT_TRUE(trova<QRadioButton>(*fe, "opPersonaCli_0")->isChecked());
    EXPECT_TRUE(trova<QGroupBox>(*fe, "frPersonaFisicaCli")->isHidden());
    EXPECT_EQ(testo("txPEC"), QStringLiteral("beta@pec.it"));
    EXPECT_EQ(testo("txCodiceFiscaleCli"), QStringLiteral("09876543210"));
    // The document.
    EXPECT_TRUE(trova<QComboBox>(*fe, "cbTipoDocumento")->currentText().endsWith(QStringLiteral(" TD01")));
    EXPECT_EQ(testo("txDataDocumento"), QStringLiteral("03/05/2019"));
    EXPECT_EQ(testo("txNumDoc"), QStringLiteral("125/A"));
    // The VALORE column shows the tax for the IVA rows. The discount is taken on 122 + 26.84 =
    // 148.84, and 10% of that is 14.884, shown as -14,88.
    EXPECT_EQ(righe(griglia("iGridTotali")), (QStringList{
                                                  QStringLiteral("Imponibile righe documento||122,00"),
                                                  QStringLiteral("IVA 22%||26,84"),
                                                  QStringLiteral("Art. 10|esenti|0,00"),
                                                  QStringLiteral("Art. 99|N9|0,00"),
                                                  QStringLiteral("Sconto|10%|-14,88"),
                                                  QStringLiteral("Maggiorazione|valore|5,00"),
                                              }));
    // This is the amount set in ImportoTotaleDocumento. The grid's rows add up to 138.96, because
    // the discount and the surcharge come after the 148.84.
    EXPECT_EQ(trova<QLabel>(*fe, "lbTotaleDocumento")->text(), QStringLiteral("148,84"));
    EXPECT_EQ(trova<QLabel>(*fe, "lbArrotondamento")->text(), QStringLiteral("0,00"));
    EXPECT_EQ(trova<QLabel>(*fe, "lbCausale")->text(), QStringLiteral("Vendita"));
    // The description names the kind of reference and then only the fields that are filled, each
    // followed by a space, hence the blank before the bar. The contract has no date, so its row
    // ends with an empty cell.
    EXPECT_EQ(righe(griglia("iGridOrdini")), (QStringList{
                                                  QStringLiteral("ordine di acquisto CIG: CIG1 |4501|30/04/2019"),
                                                  QStringLiteral("contratto Commessa/conv.: Comm. 3 CUP: CUP9|C-7|"),
                                              }));
    EXPECT_EQ(righe(griglia("iGridDDT")), QStringList{QStringLiteral("15|02/05/2019|")});
    EXPECT_EQ(righe(griglia("iGridPagamenti")), (QStringList{
                                                     QStringLiteral("Pagamento a rate|bonifico|30/06/2019|70,00"),
                                                     QStringLiteral("Pagamento a rate|contanti||78,84"),
                                                 }));
    EXPECT_EQ(trova<QLabel>(*fe, "lbTotalePagamento")->text(), QStringLiteral("0"));
    EXPECT_EQ(trova<QLabel>(*fe, "lbDifferenzaPagamento")->text(), QStringLiteral("0"));
}

TEST_F(Viewer, UpdateInterfaceWithoutRegisterOrKnownCodes) {
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    auto& f = fe->fattura();
    f.FatturaElettronicaHeader->CedentePrestatore->DatiAnagrafici->Anagrafica->Denominazione = "Alfa S.r.l.";
    f.FatturaElettronicaHeader->CedentePrestatore->DatiAnagrafici->RegimeFiscale = "RF99";
    f.FatturaElettronicaHeader->CedentePrestatore->IscrizioneRea->CapitaleSociale = eur("10000");
    f.FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento->Data = "";
    fe->UpdateInterface();
    EXPECT_TRUE(trova<QRadioButton>(*fe, "opPersona_0")->isChecked());
    EXPECT_FALSE(trova<QCheckBox>(*fe, "ckAlboProfessionale")->isChecked());
    EXPECT_TRUE(trova<QGroupBox>(*fe, "frAlbo")->isHidden());
    EXPECT_FALSE(fe->dpDataIscrizioneAlbo->isChecked());
    // Without a registration date the picker is unticked and stands on the current day, which the
    // fixed clock makes predictable.
    EXPECT_EQ(fe->dpDataIscrizioneAlbo->date(), QDate(2026, 12, 13));
    // A code missing from the table selects nothing, so no other regime is shown in its place.
    EXPECT_EQ(trova<QComboBox>(*fe, "cbRegimeFiscale")->currentIndex(), -1);
    EXPECT_EQ(trova<QLineEdit>(*fe, "txCapitaleSociale")->text(), QStringLiteral("10000"));
    EXPECT_TRUE(trova<QLineEdit>(*fe, "txDataDocumento")->text().isEmpty());
    // The taxable row appears even for an invoice without lines, with a zero amount.
    EXPECT_EQ(righe(griglia("iGridTotali")), QStringList{QStringLiteral("Imponibile righe documento||0,00")});
}

TEST_F(Viewer, AnErrorInTheDiscountsIsBoxedWithItsMarker) {
    auto& d = *fe->fattura().FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento;
    // The tax is ten ticks below the largest value, so it fits by itself and the running amount
    // fails only when the 5.00 surcharge is added.
    fe->fattura().FatturaElettronicaBody->DatiBeniServizi->DatiRiepilogo->Add(
        22, {}, {}, {}, {}, Currency::fromTicks(INT64_MAX - 10), "I", {});
    d.ScontoMaggiorazione->Add("MG", 0, eur("5"));
    // This entry is there only to prove where the update stops: its grid must still be empty after
    // the error.
    fe->fattura().FatturaElettronicaBody->DatiGenerali->DatiDDT->Add("15", "2019-05-02");
    bn::test::ScriptedMessages box;
    // The text after the procedure name is the marker of the section in progress, so the box says
    // which part of the update failed.
    box.expect(QStringLiteral(") nella procedura UpdateInterface - sconto"), mb::OK);
    fe->UpdateInterface();
    EXPECT_TRUE(box.texts().value(0).startsWith(QStringLiteral("Errore 6: ")));
    // The surcharge row is shown; adding it to the running amount overflows.
    EXPECT_EQ(griglia("iGridTotali")->rowCount(), 3);
    EXPECT_EQ(griglia("iGridDDT")->rowCount(), 0);
}

// The running amount: each percentage works on what the rows before it reached.
TEST(RunningAmount, PercentagesApplyToTheAmountReachedBeforeThem) {
    // No fixture prepares the tables for this test, so it loads them itself before the rows have
    // to name TC22 as INPS.
    fe::CaricaTabelleFE();
    fe::FatturaElettronicaBody b;
    auto& d = *b.DatiGenerali->DatiGeneraliDocumento;
    b.DatiBeniServizi->DettaglioLinee->Add(1, {}, nullptr, "x", 1, {}, {}, {}, 100, nullptr, eur("100"), 22, {}, {},
                                           {}, nullptr);
    d.DatiBollo->ImportoBollo = eur("2");
    d.DatiBollo->BolloVirtuale = "SI";
    d.DatiRitenuta->ImportoRitenuta = eur("20");
    d.DatiRitenuta->AliquotaRitenuta = 20;
    d.DatiCassaPrevidenziale->Add("TC22", 4, eur("4"), eur("100"), 22, {}, {}, {});
    // A fund entry with a zero amount gives no row, so INPS appears once in the result.
    d.DatiCassaPrevidenziale->Add("TC22", 4, Currency(), eur("100"), 22, {}, {}, {});
    b.DatiBeniServizi->DatiRiepilogo->Add(22, {}, {}, {}, eur("100"), eur("22.84"), "I", {});
    d.ScontoMaggiorazione->Add("SC", 10, Currency());
    // Applied after the first discount. 5.5 is exact in binary, so the float gives a clean "5,5%".
    d.ScontoMaggiorazione->Add("SC", 5.5f, Currency());
    QString segnaposto;
    QStringList righe;
    const Currency finale = fe::righeTotaliFE(b, segnaposto, [&](const fe::RigaTotaleFE& r) {
        righe << r.descrizione + QLatin1Char('|') + r.dato + QLatin1Char('|') + fe::testoImportoFE(r.valore);
    });
    // The rows before the discounts add up to 100 + 2 + 20 + 4 + 22.84 = 148.84. The first
    // discount takes 14.88 and leaves 133.96; 5.5% of that is 7.3678, rounded to 7.37.
    EXPECT_EQ(righe, (QStringList{
                         QStringLiteral("Imponibile righe documento||100,00"),
                         QStringLiteral("Bollo|virtuale|2,00"),
                         QStringLiteral("Ritenuta d'acconto|20%|20,00"),
                         QStringLiteral("INPS|4%|4,00"),
                         QStringLiteral("IVA 22%||22,84"),
                         QStringLiteral("Sconto|10%|-14,88"),  // of 148.84
                         QStringLiteral("Sconto|5,5%|-7,37"),  // of 133.96
                     }));
    // 133.96 - 7.37. Taking both percentages from 148.84 would give a different result.
    EXPECT_EQ(finale, eur("126.59"));
    // The marker keeps the name of the last section worked on, which is what an error message can
    // quote.
    EXPECT_EQ(segnaposto, QStringLiteral("sconto"));
}

} // namespace
} // namespace bn
