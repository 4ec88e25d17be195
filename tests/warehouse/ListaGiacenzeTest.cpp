// The stock list: filters, units and valuations on both engines, and the
// model the window shows and prints.
#include "warehouse/ListaGiacenze.h"
#include "warehouse/ModelloGiacenze.h"

#include "tests/warehouse/MagazzinoFixture.h"

#include "base/VbFormat.h"

#include <QHeaderView>
#include <QTreeView>

namespace bn::test {
namespace {

class ListaGiacenzeTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        // A skip or a fatal failure in the base SetUp() returns only from that function, so
        // without this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        // The number is the decimals a quantity shows in that unit: A7, bought in lt, reads
        // -1,500, while A1, bought in cf, reads 2.
        udm(QStringLiteral("pz"), 0);
        udm(QStringLiteral("cf"), 0);
        udm(QStringLiteral("lt"), 3);
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME) VALUES ('NEG1', 'F1', 'Molino')");
        art({.codice = "A1", .descrizione = "Pasta dell'anno", .rel = 6, .costo = 2, .udmAcq = "cf",
             .catMer1 = "C1", .fornitore = "F1"});
        // A2 to A5 are there to be left out: hidden, kit, service, and a null hidden flag, which
        // counts as hidden. Kits and services stay out even when hidden articles are asked for.
        art({.codice = "A2", .descrizione = "Bottiglia", .nascosto = 1});
        art({.codice = "A3", .descrizione = "Cesto", .hasDb = 1});
        art({.codice = "A4", .descrizione = "Consegna", .servizio = 1});
        art({.codice = "A5", .descrizione = "Caffè", .costo = 1, .nascosto = QVariant()});
        art({.codice = "A6", .descrizione = "Zucchero", .costo = 1});
        art({.codice = "A7", .descrizione = "Olio", .costo = 4, .udmAcq = "lt"});
        art({.codice = "A8", .descrizione = "Farina", .costo = 1});
        art({.codice = "A9", .descrizione = "Sale"});
        spec1("S", "Small");
        // After the code and variants come quantity, quantity on order, average cost and last load
        // cost. A1 has no average cost (0) and a last load cost of 3; A7 below has the reverse, 5
        // and 0, so each falls back to the list cost in one of the valuations.
        stock(kNegozio, "A1", "", "", 2, 1, 0, 3);
        stock(kNegozio, "A1", "", "", 7, 0, 0, 0, 1); // another warehouse
        stock(kNegozio, "A2", "", "", 5);
        stock(kNegozio, "A3", "", "", 1);
        stock(kNegozio, "A4", "", "", 1);
        stock(kNegozio, "A5", "S", "", 3);
        stock(kNegozio, "A6", "", "", 0, QVariant());
        stock(kNegozio, "A7", "", "", -1.5, 0, 5, 0);
        // Stock of another shop, which must not appear in any list of kNegozio. A9 has no stock
        // row at all and is not listed either, even without a stock condition.
        stock("NEG2", "A8", "", "", 10);
    }

    // Keeps the order of the read, so comparing the codes also checks the sorting by description.
    QStringList codici(const FiltriGiacenze& f) {
        QStringList out;
        for (const LineaGiacenza& l : leggiGiacenze(conn(), f, CostoValore::Medio, kNegozio, "#,##0.00"))
            out << l.codice;
        return out;
    }
};

TEST_P(ListaGiacenzeTest, FiltersChooseTheLines) {
    using S = FiltriGiacenze::Segno;
    struct Caso {
        const char* nome;
        FiltriGiacenze filtri;
        QStringList attesi;
    };
    // The expected codes follow the descriptions: Bottiglia, Caffè, Olio, Pasta, Zucchero. Rows
    // that name no sign keep the start state's condition, so A6 with its zero stock appears only
    // under Tutte.
    const std::vector<Caso> casi = {
        {"start state: <> 0, no hidden, no kits or services", {}, {"A7", "A1"}},
        {"no stock condition", {.segno = S::Tutte}, {"A7", "A1", "A6"}},
        {"hidden and null-hidden listed when asked", {.segno = S::Tutte, .nascosti = true},
         {"A2", "A5", "A7", "A1", "A6"}},
        {"above zero", {.segno = S::Positive, .nascosti = true}, {"A2", "A5", "A1"}},
        {"below zero", {.segno = S::Negative}, {"A7"}},
        {"description with an apostrophe", {.descrizione = "  dell'anno "}, {"A1"}},
        {"description matches without regard to case", {.descrizione = "OLI"}, {"A7"}},
        {"part of the code", {.parteCodice = "7"}, {"A7"}},
        {"first category", {.catMer1 = "C1"}, {"A1"}},
        {"supplier", {.fornitore = "NEG1|F1"}, {"A1"}},
        {"a quote in a filter is a value, not SQL", {.descrizione = "x' OR '1'='1"}, {}},
    };
    for (const Caso& c : casi) EXPECT_EQ(codici(c.filtri), c.attesi) << c.nome;
}

TEST_P(ListaGiacenzeTest, UnitsValuesAndTotal) {
    struct Caso {
        const char* nome;
        bool udmVendita;
        CostoValore costo;
        QStringList righe; // code|q.esist.|value|q.ord. for A7 and A1
        const char* totale;
    };
    // With average cost A7 is -1.5 x 5 = -7.50 and A1, at list cost, 2 x 2 = 4.00, in all -3.50.
    // In sale units A1 becomes 2 x 6 = 12 and A7 shows -2 without decimals, yet its value still
    // comes from -1.5; from -2 it would be -10.00. With last load cost, -1.5 x 4 = -6.00 and 2 x 3
    // = 6.00 cancel out.
    const std::vector<Caso> casi = {
        {"purchase unit, average cost (A1 has none: list cost)", false, CostoValore::Medio,
         {"A7|-1,500|-7,50|0,000", "A1|2|4,00|1"}, "-3,50"},
        {"sale unit multiplies by AR_UDM_REL and takes its decimals, value unchanged", true,
         CostoValore::Medio, {"A7|-2|-7,50|0", "A1|12|4,00|6"}, "-3,50"},
        {"list cost", false, CostoValore::Listino, {"A7|-1,500|-6,00|0,000", "A1|2|4,00|1"}, "-2,00"},
        {"last load cost (A7 has none: list cost)", false, CostoValore::UltimoCarico,
         {"A7|-1,500|-6,00|0,000", "A1|2|6,00|1"}, "0,00"},
    };
    for (const Caso& c : casi) {
        FiltriGiacenze f;
        f.udmVendita = c.udmVendita;
        const ElencoGiacenze e = leggiGiacenze(conn(), f, c.costo, kNegozio, "#,##0.00");
        QStringList righe;
        for (const LineaGiacenza& l : e) righe << QStringList{l.codice, l.qEsi, l.valore, l.qOrd}.join('|');
        EXPECT_EQ(righe, c.righe) << c.nome;
        EXPECT_EQ(Format(e.totale, "#,##0.00"), QString::fromUtf8(c.totale)) << c.nome;
    }
}

TEST_P(ListaGiacenzeTest, NullQuantitiesShowZeroAndAnEmptyListTotalsZero) {
    FiltriGiacenze f;
    // A6 has zero stock, so the start state's condition would leave it out. Its quantity on order
    // is null in the table.
    f.segno = FiltriGiacenze::Segno::Tutte;
    f.descrizione = "Zucchero";
    const ElencoGiacenze e = leggiGiacenze(conn(), f, CostoValore::Medio, kNegozio, "#,##0.00");
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].qOrd, "0");
    f.descrizione = "nessuno";
    EXPECT_TRUE(leggiGiacenze(conn(), f, CostoValore::Medio, kNegozio, "#,##0.00").empty());
}

// Read a page at a time, the list is the whole read: the same lines in the
// same order (descriptions without regard to case, no description first,
// one article's variants together), whatever the page's size and filters;
// the total walked in steps is the whole read's.
TEST_P(ListaGiacenzeTest, PagesMakeTheWholeListAndItsTotal) {
    // With A1 these make three codes whose descriptions differ only in case, so page breaks fall
    // between lines that sort alike. A place kept by description alone would skip or repeat lines
    // there.
    art({.codice = "B1", .descrizione = "pasta dell'anno", .costo = 3});
    art({.codice = "b0", .descrizione = "PASTA DELL'ANNO", .costo = 1});
    art({.codice = "N2", .costo = 1});
    art({.codice = "N1", .costo = 2});
    // Sets a real NULL whatever art() stored. A page that ends on a line without description must
    // still find the next one, although NULL compares with nothing in SQL.
    exec("UPDATE ARTICOLI SET AR_DESCRIZIONE=NULL WHERE AR_CODICE IN ('N1','N2')");
    spec1("M", "Medium");
    // Three rows of one article, told apart only by the variant, so a page break can also fall
    // inside an article.
    for (const char* v : {"S", "M", ""}) stock(kNegozio, "B1", v, "", 2, 1, 1.25);
    stock(kNegozio, "b0", "", "", 1);
    stock(kNegozio, "N2", "", "", 4);
    stock(kNegozio, "N1", "M", "", 1);
    stock(kNegozio, "N1", "", "", -1);
    // The variant is part of the text, otherwise a swap between two rows of B1 would go unseen.
    const auto righe = [](const ElencoGiacenze& e) {
        QStringList out;
        for (const LineaGiacenza& l : e) out << QStringList{l.codice, l.spec1, l.qEsi, l.valore, l.qOrd}.join('|');
        return out;
    };
    using S = FiltriGiacenze::Segno;
    const std::vector<FiltriGiacenze> filtri = {
        {}, {.segno = S::Tutte, .nascosti = true}, {.descrizione = "pasta"}, {.segno = S::Negative}};
    for (const FiltriGiacenze& f : filtri) {
        const ElencoGiacenze tutta = leggiGiacenze(conn(), f, CostoValore::Medio, kNegozio, "#,##0.00");
        // A page of 1 puts a break after each line; 1000 is more than the list holds, so the first
        // read already reaches its end.
        for (int perPagina : {1, 2, 3, 1000}) {
            const QString caso = QStringLiteral("segno %1, \"%2\", %3 a page")
                                     .arg(static_cast<int>(f.segno))
                                     .arg(f.descrizione)
                                     .arg(perPagina);
            // pagine keeps the place reached between calls, so each walk below starts from a new
            // one. The lines and the total build up in the same aPagine from call to call.
            PagineGiacenze pagine{.filtri = f, .codPV = kNegozio};
            ElencoGiacenze aPagine;
            int letture = 0;
            while (leggiPaginaGiacenze(conn(), pagine, aPagine, perPagina) > 0) ++letture;
            EXPECT_TRUE(pagine.completa()) << caso.toStdString();
            EXPECT_EQ(righe(aPagine), righe(tutta)) << caso.toStdString();
            EXPECT_EQ(aPagine.totale, tutta.totale) << caso.toStdString();
            // Only with one line a page does the number of reads equal the number of lines. The
            // last call, which returns 0, is not counted.
            if (perPagina == 1) {
                EXPECT_EQ(letture, static_cast<int>(tutta.size())) << caso.toStdString();
            }
            // After a page, the rest read at once; stopped, nothing is added
            // and the rest can still be read.
            PagineGiacenze resto{.filtri = f, .codPV = kNegozio};
            ElencoGiacenze unaLettura;
            leggiPaginaGiacenze(conn(), resto, unaLettura, perPagina);
            const size_t primaPagina = unaLettura.size();
            // Whether the first page was already the whole list depends on the filter and the page
            // size, so it is noted here instead of being written into the cases.
            const bool giaCompleta = resto.completa();
            // The callback refuses to go on. With lines still to read the call returns false; with
            // the list already complete there is nothing to stop and it returns true.
            EXPECT_EQ(leggiRestoGiacenze(conn(), resto, unaLettura, [](qint64, qint64) { return false; }),
                      giaCompleta)
                << caso.toStdString();
            EXPECT_EQ(resto.completa(), giaCompleta) << caso.toStdString();
            EXPECT_EQ(unaLettura.size(), primaPagina) << caso.toStdString();
            // Goes on with the same resto after the stop, so a stop that moved the place reached
            // would show as missing lines.
            ASSERT_TRUE(leggiRestoGiacenze(conn(), resto, unaLettura)) << caso.toStdString();
            EXPECT_TRUE(resto.completa());
            EXPECT_EQ(righe(unaLettura), righe(tutta)) << caso.toStdString();
            EXPECT_EQ(unaLettura.totale, tutta.totale) << caso.toStdString();
            // Walks the total alone, without a list; perPagina is here the size of a step, and the
            // call returns true when the walk is over.
            PagineGiacenze passi{.filtri = f, .codPV = kNegozio};
            Currency totale;
            // The limit of 100 turns a walk that never ends into a failed comparison instead of a
            // test that hangs.
            int giri = 0;
            while (!passoTotaleGiacenze(conn(), passi, totale, perPagina) && giri < 100) ++giri;
            EXPECT_EQ(totale, tutta.totale) << caso.toStdString();
        }
        // The server's total read aside, on a connection of its own.
        TotaleGiacenzeInParallelo aParte(conn(), {.filtri = f, .codPV = kNegozio});
        // The parallel total starts only on the server engine; on SQLite the object exists but is
        // not started, and the checks below are passed over.
        EXPECT_EQ(aParte.avviata(), !isSqlite());
        if (aParte.avviata()) {
            while (aParte.stato() == TotaleGiacenzeInParallelo::Stato::InCorso) std::this_thread::yield();
            EXPECT_EQ(aParte.stato(), TotaleGiacenzeInParallelo::Stato::Fatto);
            EXPECT_EQ(aParte.totale(), tutta.totale);
        }
    }
    // Inside a transaction of the caller's, a second connection would not
    // see its writes: the total is walked in steps.
    db::Transaction t(conn());
    // On SQLite this is false in any case; on the server it is the open transaction that prevents
    // the start. The filters stay at their start state.
    EXPECT_FALSE(TotaleGiacenzeInParallelo(conn(), {.codPV = kNegozio}).avviata());
}

// Gives the TEST_P cases above their engines. The plain TESTs below use no database and need none.
BN_ON_BOTH_ENGINES(ListaGiacenzeTest);

// The total adds each value as shown, rounded by the format, not the exact
// products.
TEST(ValoreGiacenza, TotalAddsTheRoundedValues) {
    // 1 x 0.005 shows as 0,01, and that rounded amount is also what the line carries for the
    // total. Two such lines add up to 0.02, as a reader of the printed list would reckon, not to
    // 0.01.
    RigaGiacenza r;
    r.qEsi = 1;
    r.costo = Currency::fromDouble(0.005);
    const LineaGiacenza l = lineaGiacenza(r, false, CostoValore::Listino, "#,##0.00");
    EXPECT_EQ(l.valore, "0,01");
    EXPECT_EQ(l.numValore, Currency::fromDouble(0.01));
}

TEST(ModelloGiacenze, PrintsThroughTheViewWithHiddenColumnsLeftOut) {
    ModelloGiacenze m;
    m.setIntestazioni({"codice", "descrizione", "", "", "q.esist.", "valore esist.", "q.ord."});
    LineaGiacenza l;
    l.codice = "A1";
    // Only the number is set and the quantity's text stays empty, so the "1.500" expected below is
    // made by the model, with the dot as thousands separator.
    l.numEsi = 1500;
    ElencoGiacenze e;
    e.push_back(l, 0);
    m.setRighe(std::move(e));
    QTreeView v;
    v.setModel(&m);
    v.header()->setMinimumSectionSize(0);
    // Width zero is how the window hides a column; here it is the value column, the sixth title.
    v.header()->resizeSection(5, 0);
    // The list counts rows and columns from 1, but sub-items from the second column, so a sub-item
    // number equals the model's column: sub-item 4 is "q.esist.", which is column 5, and section 5
    // hidden above is column 6.
    TreeViewList lista(v);
    EXPECT_EQ(lista.itemCount(), 1);
    EXPECT_EQ(lista.itemText(1), "A1");
    EXPECT_EQ(lista.subItemText(1, 4), "1.500");
    EXPECT_EQ(lista.columnWidthTwips(6), 0);
    EXPECT_EQ(lista.columnAlignment(5), 1);
    // A grouped quantity keeps its number with the cell.
    EXPECT_EQ(m.index(0, 4).data(Qt::UserRole).toDouble(), 1500.0);
}

} // namespace
} // namespace bn::test
