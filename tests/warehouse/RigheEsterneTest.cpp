// Rows handed to the arrival and load/unload lists by the size and colour
// grid, the arrivals import and the handheld terminals, the windows answered
// by the test.
#include "warehouse/RigheEsterne.h"

#include "core/ProgramState.h"
#include "tests/warehouse/RegistraArrivoFixture.h"
#include "warehouse/frmMagazzino.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Each variant string fills two places of the row, so in these rows the variant's text and its key
// are the same.
RigaDocumento riga(const char* codice, const char* s1, const char* s2, const char* q) {
    return {codice, "d", s1, s2, q, "1,00", s1, s2};
}
// Flattens each row to code/variant/variant=quantity, so one list comparison checks order as well
// as content.
QStringList chiavi(const std::vector<RigaDocumento>& righe) {
    QStringList out;
    for (const RigaDocumento& r : righe) out << r.codice + "/" + r.spec1 + "/" + r.spec2 + "=" + r.quantita;
    return out;
}

TEST(AssortimentoTest, TheGridReplacesThePairsItShowsAndAppendsItsCells) {
    const std::vector<RigaDocumento> lista = {riga("t1", "S", "R", "1"), riga("T1", "S", "", "4"),
                                              riga("X", "S", "R", "9"), riga("T1", "S", "R", "2"),
                                              riga("T1", "L", "R", "7")};
    // The code is matched without regard to case or outer blanks. Of the four T1 rows, the two S/R
    // rows share one cell and S with an empty second variant gets none, which leaves S/R and L/R.
    const auto celle = celleAssortimento(lista, " t1 ");
    EXPECT_EQ(celle.size(), 2u);
    EXPECT_EQ(celle.at({"S", "R"}), "2") << "a later row overwrites an earlier one";

    RispostaAssortimento g;
    g.confermato = true;
    g.articolo = "t1";
    // The pairs shown are S and M crossed with R and B. Both S/R rows of the article go, while L/R
    // and S with no colour lie outside the grid and stay, as does article X.
    g.chiaviRighe = {"S", "M"};
    g.chiaviColonne = {"R", "B"};
    g.descrizione = "Maglia";
    g.costo = "4,00";
    // Only the cell with a quantity becomes a row: S/R is appended with 1500, M/B at 0 adds
    // nothing.
    g.celle = {{"S", "Small", "R", "Rosso", 1500}, {"M", "Medium", "B", "Blu", 0}};
    EXPECT_EQ(chiavi(applicaAssortimento(lista, g)),
              (QStringList{"T1/S/=4", "X/S/R=9", "T1/L/R=7", "T1/S/R=1500"}));
    g.confermato = false;
    EXPECT_EQ(chiavi(applicaAssortimento(lista, g)), chiavi(lista)) << "a cancelled grid changes nothing";
}

class RigheEsterneTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested again here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = "#,##0.00";
        art({.codice = "A", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        spec1("01", "Small");
        // The apostrophe checks that a lookup by description copes with a quote in the value.
        spec1("02", "L'estate");
        spec2("R", "Rosso");
        // The grid keys are offered with a second variant level.
        gNomeSpec1 = "taglia";
        gNomeSpec2 = "colore";
        f = std::make_unique<frmMagazzino>();
        f->show();
    }
    void TearDown() override {
        f.reset();
        // These windows are static and the tests' lambdas capture locals by reference, so they
        // must be cleared before a later test can call them.
        frmMagazzino::setFinestraAssortimento({});
        frmMagazzino::setFinestraImporta({});
        frmMagazzino::setFinestraTerminale({});
        gConnectionString = m_connessione;
        RegistraDocumentiTest::TearDown();
    }
    std::unique_ptr<frmMagazzino> f;
    QString m_connessione;
};

TEST_P(RigheEsterneTest, ImportedRowsFindTheirVariantsByDescription) {
    EXPECT_EQ(codiceVariante(conn(), 1, "L'estate"), "02");
    EXPECT_EQ(codiceVariante(conn(), 2, "Rosso"), "R");
    EXPECT_EQ(codiceVariante(conn(), 1, "Nessuna"), "");
    EXPECT_EQ(codiceVariante(conn(), 1, ""), "");

    std::optional<std::vector<RigaImportata>> esito;
    // Captured by reference: assigning esito later changes what the window answers. While it is
    // empty, the import counts as cancelled.
    frmMagazzino::setFinestraImporta([&](db::Connection&) { return esito; });
    new QTreeWidgetItem(f->LVArrivi, QStringList{"OLD", "", "", "", "1", "1", "", ""});
    // 7 answers No and 6 answers Yes. After No the old row must still be there.
    msgs.expect("L'importazione sostituirà gli articoli presenti in lista. Proseguo?", 7);
    f->cmdImportaArrivo->click();
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 1);
    msgs.expect("L'importazione sostituirà", 6);
    f->cmdImportaArrivo->click(); // cancelled import
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 1);
    EXPECT_FALSE(f->cmdRegistraArrivo->isEnabled());

    // The two rows take the place of OLD and total 3 x 2.5 + 1 x 2 = 9.50.
    esito = std::vector<RigaImportata>{{"A", "Maglia", "L'estate", "Rosso", 3, 2.5}, {"A", "Maglia", "", "", 1, 2}};
    msgs.expect("L'importazione sostituirà", 6);
    f->cmdImportaArrivo->click();
    ASSERT_EQ(f->LVArrivi->topLevelItemCount(), 2);
    EXPECT_EQ(f->LVArrivi->topLevelItem(0)->text(6), "02");
    EXPECT_EQ(f->LVArrivi->topLevelItem(0)->text(7), "R");
    EXPECT_EQ(f->LVArrivi->topLevelItem(1)->text(6), "");
    EXPECT_EQ(f->lbTotArr->text(), "9,50");
    EXPECT_TRUE(f->cmdRegistraArrivo->isEnabled());
}

TEST_P(RigheEsterneTest, TerminalListsAppendOrReplaceByKind) {
    std::vector<QString> chiamate;
    frmMagazzino::setFinestraTerminale([&](db::Connection&, const QString& tipo) {
        chiamate.push_back(tipo);
        return std::optional<std::vector<RigaDocumento>>{{{"A", "Maglia", "", "", "2", "2,00", "", ""}}};
    });
    struct Caso {
        const char* tipo;
        int righe;
    };
    // The cases share one form, so their order matters: PN appends (1, then 2 rows) and ANDROID
    // replaces them with 1. Lowercase android and XX open no window, and the count stays at 1.
    for (const Caso& c : {Caso{"PN", 1}, Caso{"PN", 2}, Caso{"ANDROID", 1}, Caso{"android", 1}, Caso{"XX", 1}}) {
        ini("TERMINALE", "TERMINALE", c.tipo);
        f->lbNArrivo->setText("9");
        // The question comes only once there are unsaved rows, so the first pass expects none.
        if (f->cmdRegistraArrivo->isEnabled()) msgs.expect("Ci sono dati non salvati", 6);
        f->cmdListaDaPN->click();
        EXPECT_EQ(f->LVArrivi->topLevelItemCount(), c.righe) << c.tipo;
        EXPECT_EQ(f->lbNArrivo->text(), "0") << c.tipo;
        EXPECT_TRUE(f->cmdRegistraArrivo->isEnabled()) << c.tipo;
    }
    EXPECT_EQ(chiamate, (std::vector<QString>{"PN", "PN", "ANDROID"}));
    // No at the question changes nothing, not even the number.
    f->lbNArrivo->setText("9");
    // The type is still XX, for which the loop saw the number go to 0, so the 9 kept here is due
    // to the No.
    msgs.expect("Ci sono dati non salvati", 7);
    f->cmdListaDaPN->click();
    EXPECT_EQ(f->lbNArrivo->text(), "9");
}

TEST_P(RigheEsterneTest, TheGridKeyPrefillsFromTheStripAndFillsTheList) {
    RichiestaAssortimento vista;
    frmMagazzino::setFinestraAssortimento([&](db::Connection&, const RichiestaAssortimento& r) {
        vista = r;
        RispostaAssortimento g;
        g.confermato = true;
        g.articolo = r.articolo;
        g.chiaviRighe = {"01"};
        g.chiaviColonne = {"R"};
        g.descrizione = "Maglia";
        g.costo = "2,00";
        g.celle = {{"01", "Small", "R", "Rosso", 1500}};
        return g;
    });
    new QTreeWidgetItem(f->LVArrivi, QStringList{"A", "Maglia", "Small", "Rosso", "3", "2,00", "01", "R"});
    f->cmdNuovaRiga->click();
    f->txCodArt[0]->setText("a");
    f->cmdAssortimento->click();
    EXPECT_EQ(vista.articolo, "A");
    // The quantities offered to the grid are looked up by the variant keys in the last two
    // columns, not by the descriptions Small and Rosso.
    EXPECT_EQ(vista.quantita.at({"01", "R"}), "3");
    ASSERT_EQ(f->LVArrivi->topLevelItemCount(), 1);
    // The answered cell replaces the listed row of 3. The quantity is written without grouping,
    // while the total, 1500 x 2.00, follows the currency format.
    EXPECT_EQ(f->LVArrivi->topLevelItem(0)->text(4), "1500");
    EXPECT_EQ(f->lbTotArr->text(), "3.000,00");
    EXPECT_TRUE(f->cmdRegistraArrivo->isEnabled());
    EXPECT_EQ(f->txCodArt[0]->text(), "") << "a new row is open";
}

// The TEST_P cases run through this line; AssortimentoTest is a plain TEST that needs no database.
BN_ON_BOTH_ENGINES(RigheEsterneTest);

} // namespace
} // namespace bn::test
