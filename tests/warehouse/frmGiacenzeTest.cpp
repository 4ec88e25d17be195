// The stock-by-store window: its grid layouts and fill as plain functions,
// then the window offscreen on both engines with its tabs, the missing
// variant notice, and edits saved by an administrator and refused to others.
#include "warehouse/frmGiacenze.h"

#include "app/StartupServices.h"
#include "core/StoreRecord.h"
#include "shell/AreaRights.h"
#include "widgets/stMultiButton.h"
#include "tests/support/GuidaSelettore.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/SelettoreArticoli.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>

namespace bn::test {
namespace {

// Flattens a layout into one list: columns as "key:heading", a "/" mark, then rows as
// "key:caption". A single comparison then covers texts, order and the split between columns and
// rows.
QStringList chiavi(const StrutturaGriglia& s) {
    QStringList out;
    for (const ColonnaGriglia& c : s.colonne) out << c.chiave + ":" + c.intestazione;
    out << "/";
    for (const RigaGriglia& r : s.righe) out << r.chiave + ":" + r.didascalia;
    return out;
}

// Each filled cell becomes "row,column=value", in the order the fill produced it, so the expected
// lists also fix that order.
QStringList celle(const Riempimento& r) {
    QStringList out;
    for (const CellaPiena& c : r.celle) out << QString("%1,%2=%3").arg(c.riga).arg(c.colonna).arg(c.valore);
    return out;
}

TEST(GrigliaGiacenze, LayoutsAndWhereTheStockGoes) {
    const std::vector<Variante> taglie = {{"S", "Small"}, {"M", "Medium"}};
    const std::vector<Variante> colori = {{"R", "Rosso"}};
    struct Caso {
        const char* nome;
        const char *spec1, *spec2;
        std::vector<Variante> l1, l2;
        std::vector<QuantitaGiacenza> q;
        QStringList struttura, celle;
        bool errore = false;
        int avvisi = 0;
    };
    // Without variants only the first quantity is used, and the 9 and 9 of the second are ignored.
    // With two levels column 0 holds the row captions, so R is column 1 and "||" column 2: M
    // without a colour lands in "1,2=2". S/G has no column and its 5 pieces bring one notice; S/B
    // has none either, but its quantity of 0 stays silent.
    const std::vector<Caso> casi = {
        {"no variants: first row only, on hand and on order", "", "", {}, {},
         {{"", "", 3, 1, "pz"}, {"S", "", 9, 9, "pz"}},
         {"ESI:giacenza", "ORD:in ordine", "/", ":"}, {"0,0=3", "0,1=1"}},
        {"one level", "taglia", "", taglie, {}, {{"M", "", 2, 0, "pz"}},
         {"S:Small", "M:Medium", "/", ":"}, {"0,1=2"}},
        {"one level without values", "taglia", "", {}, {}, {{"", "", 4, 0, "pz"}},
         {"||:senza taglia", "/", ":"}, {"0,0=4"}},
        {"one level: stock without a code gets a || column", "taglia", "", taglie, {},
         {{"", "", 4, 0, "pz"}, {"S", "", 1, 0, "pz"}},
         {"S:Small", "M:Medium", "||:senza taglia", "/", ":"}, {"0,2=4", "0,0=1"}},
        {"one level: a code without a column ends the fill", "taglia", "", taglie, {},
         {{"S", "", 1, 0, "pz"}, {"X", "", 1, 0, "pz"}}, {"S:Small", "M:Medium", "/", ":"}, {"0,0=1"}, true},
        {"two levels with the || lines", "taglia", "colore", taglie, colori,
         {{"", "", 1, 0, "pz"}, {"M", "", 2, 0, "pz"}, {"S", "R", 3, 0, "pz"}, {"S", "G", 5, 0, "pz"},
          {"S", "B", 0, 0, "pz"}},
         {":", "R:Rosso", "||:senza colore", "/", "S:Small", "M:Medium", "||:senza taglia"},
         {"2,2=1", "1,2=2", "0,1=3"}, false, 1},
    };
    for (const Caso& c : casi) {
        // The structure is not const because the fill may extend it: with one level, the "||"
        // column appears only when stock without a code turns up. That is why the layout is
        // compared after the fill.
        StrutturaGriglia s = strutturaGriglia(layoutGiacenze(c.spec1, c.spec2), c.spec1, c.spec2, c.l1, c.l2);
        const Riempimento r = riempiGriglia(s, c.q, true, c.spec1, c.spec2);
        EXPECT_EQ(chiavi(s), c.struttura) << c.nome;
        EXPECT_EQ(celle(r), c.celle) << c.nome;
        EXPECT_EQ(r.errore, c.errore) << c.nome;
        EXPECT_EQ(r.avvisi.size(), c.avvisi) << c.nome;
    }
    StrutturaGriglia s = strutturaGriglia(LayoutGiacenze::DueLivelli, "taglia", "colore", taglie, colori);
    const Riempimento r = riempiGriglia(s, {{"S", "G", 5, 0, "pz"}}, true, "taglia", "colore");
    EXPECT_EQ(r.avvisi.value(0), "Non è stato possibile aggiungere in griglia la seguente specifica: taglia 'S' con "
                                 "colore 'G' con quantità 5");
    // The third argument switches the notices: the same unplaced 5 pieces are reported with true
    // and passed over with false.
    EXPECT_TRUE(riempiGriglia(s, {{"S", "G", 5, 0, "pz"}}, false, "taglia", "colore").avvisi.isEmpty());
}

TEST(GrigliaGiacenze, TheCellsASaveComparesCarryTheirVariantPairs) {
    // Writes each compared cell as "first/second=difference", so a pair attached to the wrong cell
    // shows up in the text.
    auto pari = [](const std::vector<CellaRettifica>& v) {
        QStringList out;
        for (const CellaRettifica& c : v) out << c.spec1 + "/" + c.spec2 + "=" + QString::number(c.nuova - c.caricata);
        return out;
    };
    // Every new value is one above the loaded value of the same cell. A comparison that read the
    // two from different cells would give a difference other than 1.
    auto nuova = [](int r, int c) { return r * 10.0 + c + 1; };
    auto caricata = [](int r, int c) { return r * 10.0 + c; };
    // One value per level gives four cells, because each level also has its "||" line. These go
    // into the pairs as empty codes, and the cells come column by column: S/R, then /R, S/ and /.
    const StrutturaGriglia due =
        strutturaGriglia(LayoutGiacenze::DueLivelli, "t", "c", {{"S", ""}}, {{"R", ""}});
    EXPECT_EQ(pari(celleRettifica(due, caricata, nuova)), (QStringList{"S/R=1", "/R=1", "S/=1", "/=1"}));
    // No fill has run on this layout, so there is no "||" column and only the two listed variants
    // are compared.
    const StrutturaGriglia uno = strutturaGriglia(LayoutGiacenze::UnLivello, "t", "", {{"S", ""}, {"M", ""}}, {});
    EXPECT_EQ(pari(celleRettifica(uno, caricata, nuova)), (QStringList{"S/=1", "M/=1"}));
    // This grid has two columns, on hand and on order, but just one pair comes back: the quantity
    // on order is not something a save adjusts.
    const StrutturaGriglia nessuna = strutturaGriglia(LayoutGiacenze::NessunaVariante, "", "", {}, {});
    EXPECT_EQ(pari(celleRettifica(nessuna, caricata, nuova)), (QStringList{"/=1"}));
}

// Four stores share one article with two sizes and one colour, and each store's stock differs so
// that a mix-up between tabs is visible. The window is built by apri or by the test itself, after
// the settings it should read are in place.
class frmGiacenzeTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        // The base fixture may skip or fail its own set-up, and returning from it does not stop
        // this one. Going on would run statements against a database that may not be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        // Only the fixture's own shop is kept before the three others are added, so the number and
        // order of the tabs are known.
        exec("DELETE FROM NEGOZI WHERE CODPV<>?", {kNegozio});
        exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE) VALUES ('NEG2', 'Due'), ('NEG3', 'Tre'), ('NEG4', 'Quattro')");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
        udm("pz", 0);
        art({.codice = "T1", .descrizione = "Maglia", .costo = 10});
        spec1("S", "Small");
        spec1("M", "Medium");
        spec2("R", "Rosso");
        artSpec1("T1", "S");
        artSpec1("T1", "M");
        artSpec2("T1", "R");
        // 1234 is large enough to show the thousands separator. With the 3 of NEG2 and the -1 of
        // NEG3 the total is 1236; NEG4 has no stock row at all.
        stock(kNegozio, "T1", "S", "R", 1234);
        // Stock with neither variant is what fills the "||" row and column of the grid.
        stock(kNegozio, "T1", "", "", 2);
        stock("NEG2", "T1", "S", "R", 3);
        stock("NEG3", "T1", "S", "R", -1);
        gNomeSpec1 = "taglia";
        gNomeSpec2 = "colore";
    }
    void TearDown() override {
        // The window was loaded over the base fixture's connection, so it is destroyed before the
        // base tears its own things down.
        finestra.reset();
        gOpAdmin = m_admin;
        MagazzinoTest::TearDown();
    }
    // A second call replaces and destroys the previous window, so a reference from an earlier call
    // must not be used after it.
    frmGiacenze& apri() {
        finestra = std::make_unique<frmGiacenze>();
        finestra->carica(conn(), "T1", 0);
        finestra->show();
        return *finestra;
    }
    static QStringList schede(const frmGiacenze& f) {
        QStringList out;
        for (int i = 0; i < f.TSPV->count(); ++i) out << f.TSPV->tabData(i).toString() + ":" + f.TSPV->tabText(i);
        return out;
    }
    static QString testo(const frmGiacenze& f, int r, int c) { return f.iGrid->item(r, c)->text(); }
    // The tab is changed in code and the window's click handler is then called directly. After a
    // refusal the handler must put the old index back itself.
    void scegli(frmGiacenze& f, int scheda) { f.TSPV->setCurrentIndex(scheda), f.TSPV_Click(); }
    // Setting the text in code raises the table's change signal as an edit would, but it does not
    // look at the editable flag. Whether a cell can be edited is therefore checked through its
    // flags.
    void scrivi(frmGiacenze& f, int r, int c, const QString& t) { f.iGrid->item(r, c)->setText(t); }

    std::unique_ptr<frmGiacenze> finestra;
    bool m_admin = false;
};

TEST_P(frmGiacenzeTest, TabsComeFromTheStoresAndTheSettings) {
    struct Caso {
        const char *codpv, *totali, *neg3;
        bool soloGiacenti;
        QStringList schede;
    };
    // GIACENZECODPV "1" leaves only the own shop, and the totals setting adds TOT at the end. An
    // empty caption for NEG3 takes its tab away, while a store that isn't listed is shown under
    // its code. The stock-only tick drops NEG3 with -1 and NEG4 with nothing.
    const std::vector<Caso> casi = {
        {"0", "0", nullptr, false, {"NEG1:LOCALE", "NEG2:NEG2", "NEG3:NEG3", "NEG4:NEG4"}},
        {"0", "1", "Terzo", false, {"NEG1:LOCALE", "NEG2:NEG2", "NEG3:Terzo", "NEG4:NEG4", "TOT:TOTALE"}},
        {"0", "0", "", false, {"NEG1:LOCALE", "NEG2:NEG2", "NEG4:NEG4"}},
        {"0", "1", nullptr, true, {"NEG1:LOCALE", "NEG2:NEG2", "TOT:TOTALE"}},
        {"1", "0", nullptr, false, {"NEG1:LOCALE"}},
        {"1", "1", nullptr, false, {"NEG1:LOCALE", "TOT:TOTALE"}},
    };
    for (const Caso& c : casi) {
        ini("CONFIG", "GIACENZECODPV", c.codpv);
        ini("CONFIG", "MOSTRAGIACENZETOTALI", c.totali);
        // NEG2 and NEG4 are never listed in [PUNTIVENDITA].
        ini("PUNTIVENDITA", "NEG3", c.neg3 ? c.neg3 : "NEG3");
        // The window is built here rather than by apri because the tick has to be set before
        // carica, which makes the tabs.
        finestra = std::make_unique<frmGiacenze>();
        finestra->ckSoloGiacenti->setChecked(c.soloGiacenti);
        finestra->carica(conn(), "T1", 0);
        EXPECT_EQ(schede(*finestra), c.schede) << c.codpv << c.totali << (c.neg3 ? c.neg3 : "-") << c.soloGiacenti;
    }
}

TEST_P(frmGiacenzeTest, TwoLevelGridPerStoreAndTheTotal) {
    ini("CONFIG", "MOSTRAGIACENZETOTALI", "1");
    frmGiacenze& f = apri();
    EXPECT_EQ(f.windowTitle(), "Disponibilità articolo");
    EXPECT_EQ(f.lbDesArt->text(), "T1 :\r\nMaglia");
    ASSERT_EQ(f.iGrid->columnCount(), 3);
    ASSERT_EQ(f.iGrid->rowCount(), 3);
    // Rows and columns in variant code order: Medium, Small, then "||".
    EXPECT_EQ(testo(f, 1, 0), "Small");
    EXPECT_EQ(testo(f, 1, 1), "1.234");
    EXPECT_EQ(testo(f, 2, 2), "2");  // no variant of either level
    EXPECT_EQ(testo(f, 0, 1), "0");
    EXPECT_EQ(f.iGrid->horizontalHeaderItem(2)->text(), "senza colore");
    // TOTALE is the last tab, and its cell adds the stores: 1234 + 3 - 1 = 1236.
    scegli(f, f.TSPV->count() - 1);
    EXPECT_EQ(testo(f, 1, 1), "1.236");
    // Tab 2 is NEG3, whose negative stock is shown as it is rather than as 0.
    scegli(f, 2);
    EXPECT_EQ(testo(f, 1, 1), "-1");
}

// The article over the grid can be read with the program's colours, whose
// label text is white: the label's own ground is white.
TEST_P(frmGiacenzeTest, TheArticleCanBeReadOnItsWhiteLabel) {
    // The colour is a program-wide value, so it is made white only while the window is built and
    // put back at once, before a failing check could leave it changed.
    const int32_t testo = gColTextOnWindow;
    gColTextOnWindow = 16777215;
    frmGiacenze& f = apri();
    gColTextOnWindow = testo;
    // The label is drawn to an image and its dark pixels are counted, leaving out a two-pixel
    // border so that a frame can't pass for text. White text on the white ground would count 0.
    const QImage etichetta = f.lbDesArt->grab().toImage();
    int scuri = 0;
    for (int y = 2; y < etichetta.height() - 2; ++y)
        for (int x = 2; x < etichetta.width() - 2; ++x)
            scuri += qGray(etichetta.pixel(x, y)) < 128;
    EXPECT_GT(scuri, 0);
}

TEST_P(frmGiacenzeTest, StockOfAVariantNoLongerAssignedIsReported) {
    // X is a size that T1 was never given, so this stock has no row to go to.
    stock(kNegozio, "T1", "X", "R", 5);
    for (const char* silenzio : {"0", "1"}) {
        ini("CONFIG", "NOMESSAGESPECGIACENZE", silenzio);
        // The notice comes while the window loads, so it has to be expected before apri. With the
        // setting at "1" nothing is expected, and the final count of one message covers both
        // rounds.
        if (*silenzio == '0') msgs.expect("Non è stato possibile aggiungere in griglia la seguente specifica: taglia 'X' "
                                          "con colore 'R' con quantità 5",
                                          0);
        apri();
    }
    EXPECT_EQ(msgs.shown().size(), 1);
}

TEST_P(frmGiacenzeTest, AnAdministratorsEditsBecomeAdjustments) {
    frmGiacenze& f = apri();
    EXPECT_TRUE(f.cmdSalva->isHidden());
    // The two edits go in opposite directions on purpose: +1,5 is posted under RA and the fall
    // from 2 to -1 under RD, each in a movement of its own.
    scrivi(f, 0, 1, "1,5");   // Medium/Rosso from 0: +1,5
    scrivi(f, 2, 2, "-1");    // no variant: from 2 to -1
    EXPECT_EQ(testo(f, 0, 1), "1,5");
    EXPECT_FALSE(f.cmdSalva->isHidden());
    // The grouped 1.234 is left alone: no change.
    f.cmdSalva_Click();
    EXPECT_TRUE(f.cmdSalva->isHidden());
    EXPECT_EQ(rows("SELECT TV_CAUSALE FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), (QStringList{"RA", "RD"}));
    EXPECT_EQ(rows("SELECT RV_SPECIF1 || '/' || RV_SPECIF2 FROM MOVIMENTI_RIGHE ORDER BY RV_ID, RV_RIGA"),
              (QStringList{"M/R", "/"}));
    // The typed 1,5 reads "2" after the save because the unit was set up with 0 decimals; the
    // display is rounded.
    EXPECT_EQ(testo(f, 0, 1), "2"); // reloaded from the database, in the unit's format
    EXPECT_EQ(testo(f, 2, 2), "-1");
    EXPECT_EQ(testo(f, 1, 1), "1.234");
    // The stock lock taken for the save must be gone afterwards, or the next one to need it would
    // find it held.
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA='MAGAZZINO'"), 0);
}

// Two conditions are needed for editing: an administrator, and the tab of the own shop. The same
// cell loses its editable flag when the administrator moves to NEG2.
TEST_P(frmGiacenzeTest, OthersAndOtherStoresEditNothing) {
    gOpAdmin = false;
    frmGiacenze& f = apri();
    EXPECT_FALSE(f.iGrid->item(1, 1)->flags() & Qt::ItemIsEditable);
    gOpAdmin = true;
    frmGiacenze& g = apri();
    EXPECT_TRUE(g.iGrid->item(1, 1)->flags() & Qt::ItemIsEditable);
    scegli(g, 1);
    EXPECT_FALSE(g.iGrid->item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST_P(frmGiacenzeTest, UnsavedEditsAskBeforeTheyAreLost) {
    frmGiacenze& f = apri();
    scrivi(f, 1, 1, "7");
    // The answer 7 is No: the tab goes back to the first store and the typed 7 is still in its
    // cell. The answer 6 further down is Yes, which drops the edit and lets the tab change.
    msgs.expect("Ci sono modifiche non salvate. Confermi annullamento modifiche?", 7);
    scegli(f, 1);
    EXPECT_EQ(f.TSPV->currentIndex(), 0);
    EXPECT_EQ(testo(f, 1, 1), "7");
    msgs.expect("Ci sono modifiche non salvate", 6);
    scegli(f, 1);
    EXPECT_TRUE(f.cmdSalva->isHidden());
    EXPECT_EQ(f.TSPV->currentIndex(), 1);
}

TEST_P(frmGiacenzeTest, OneLevelAndNoVariantLayoutsAdjustTheEditedCell) {
    // With no name for the second level the grid becomes a single row, and there is no caption
    // column: M is column 0, S column 1 and "||" column 2.
    gNomeSpec2.clear();
    frmGiacenze& f = apri();
    // Columns M, S and the added "||" for the stock without a code.
    ASSERT_EQ(f.iGrid->columnCount(), 3);
    EXPECT_EQ(testo(f, 0, 2), "2");
    scrivi(f, 0, 2, "3");
    f.cmdSalva_Click();
    EXPECT_EQ(rows("SELECT RV_SPECIF1 || '/' || RV_SPECIF2 FROM MOVIMENTI_RIGHE"), (QStringList{"/"}));
    gNomeSpec1.clear();
    frmGiacenze& g = apri();
    // Without variants column 1 is the quantity on order, which can't be edited; only the quantity
    // on hand in column 0 can.
    EXPECT_FALSE(g.iGrid->item(0, 1)->flags() & Qt::ItemIsEditable);
    // 1240 is more than all the shop holds of T1, 1234 plus the 3 just saved, so this save also
    // counts as a rise and gives a second RA.
    scrivi(g, 0, 0, "1240");
    g.cmdSalva_Click();
    EXPECT_EQ(rows("SELECT TV_CAUSALE FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), (QStringList{"RA", "RA"}));
}

// The picker's "mostra disponibilità" as start-up installs it: the window
// over the picker with the selected article of every store, gone once
// closed; the picker stays up for a choice.
TEST_P(frmGiacenzeTest, ThePickersStockKeyOpensTheWindow) {
    const QString connessione = gConnectionString;
    gConnectionString = tdb().connectionString();
    registraAreeDelProgramma();
    QStringList visto;
    // scegliArticolo does not return until the picker closes, so everything done in it has to be
    // arranged beforehand.
    quandoSelettore([&visto](frmCercaArticoli& p) {
        // If the search does not end on T1 the picker is cancelled, which lets scegliArticolo
        // return and the checks fail instead of leaving the test waiting.
        if (!cercaNelSelettore(p, "magl", "T1")) return QTest::mouseClick(p.cmdAnnulla, Qt::LeftButton);
        // The inner step is set up before the click that opens the stock window, for the same
        // reason as the outer one. The expected order of visto shows that the click returns only
        // once that window has been closed.
        quandoAperta<frmGiacenze>([&visto](frmGiacenze& g) {
            visto << g.lbDesArt->text() << QString::number(g.TSPV->count()) << g.iGrid->item(1, 1)->text();
            QTest::mouseClick(g.cmdEsci, Qt::LeftButton);
        });
        QTest::mouseClick(p.cmdDisponibilita, Qt::LeftButton);
        visto << (p.isVisible() ? "picker up" : "picker gone");
        QTest::mouseClick(p.cmdSeleziona, Qt::LeftButton);
    });
    EXPECT_EQ(scegliArticolo(conn(), nullptr), "T1");
    EXPECT_EQ(visto, (QStringList{"T1 :\r\nMaglia", "4", "1.234", "picker up"}));
    // The list of top-level widgets includes hidden ones, so this asks that the stock window be
    // destroyed and not merely closed.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<frmGiacenze*>(w), nullptr);
    frmCercaArticoli::scarta();
    gConnectionString = connessione;
}

// TEST_P bodies run only for the parameters a suite is instantiated with; here these are the two
// database engines.
BN_ON_BOTH_ENGINES(frmGiacenzeTest);

} // namespace
} // namespace bn::test
