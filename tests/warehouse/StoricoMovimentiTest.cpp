// The movement history: units and values by reason kind as plain functions,
// then the query on both engines with its period bounds, filters and totals.
#include "warehouse/StoricoMovimenti.h"

#include "base/VbFormat.h"
#include "tests/warehouse/MagazzinoFixture.h"

namespace bn::test {
namespace {

TEST(ValoriMovimento, UnitsAndValuesByReasonKind) {
    const Currency costo = Currency::fromInt(6), prezzo = Currency::fromInt(2);
    struct Caso {
        const char* nome;
        const char* tipo;
        bool vendita;
        double q, r;
        float quantita;
        double valoreCosto, valorePrezzo;
    };
    const std::vector<Caso> casi = {
        {"sale of 3 pieces, purchase unit", "C", false, 3, 6, 0.5f, 3, 6},
        {"sale of 3 pieces, sale unit", "C", true, 3, 6, 3, 3, 6},
        {"arrival of 2 boxes, purchase unit", "F", false, 2, 6, 2, 12, 24},
        {"arrival of 2 boxes, sale unit", "F", true, 2, 6, 12, 12, 24},
        {"no ratio: no conversion", "C", false, 3, 0, 3, 18, 6},
        {"no ratio, other kind", "", true, 2, 0, 2, 12, 4},
    };
    for (const Caso& c : casi) {
        const ValoriMovimento v = valoriMovimento(c.tipo, c.vendita, c.q, c.r, costo, prezzo);
        EXPECT_FLOAT_EQ(v.quantita, c.quantita) << c.nome;
        EXPECT_EQ(v.costo, Currency::fromDouble(c.valoreCosto)) << c.nome;
        EXPECT_EQ(v.prezzo, Currency::fromDouble(c.valorePrezzo)) << c.nome;
    }
}

TEST(ValoriMovimento, PaddingNeverCutsALongerText) {
    EXPECT_EQ(allineaDestra("-3", 6), "    -3");
    EXPECT_EQ(allineaDestra("-1234,5", 6), "-1234,5");
    EXPECT_EQ(allineaDestra("1.234.567,00", 10), "1.234.567,00");
}

class StoricoMovimentiTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_CLIFOR) VALUES "
             "('V1', 'Vendita prova', -1, 'C'), ('A1', 'Arrivo prova', 1, 'F'), ('O1', 'Ordine prova', 0, 'F')");
        art({.codice = "T1", .descrizione = "Acqua", .rel = 6});
        art({.codice = "K1", .descrizione = "Cesto", .hasDb = 1});
        // A sale of 3 pieces and an arrival of 2 boxes of six.
        doc(kNegozio, 1, "V1", "D", 12, QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)), "T1", 3, 6, 2);
        doc("NEG2", 5, "A1", "F", 7, QDateTime(QDate(2026, 3, 9), QTime(8, 0)), "T1", 2, 6, 2);
        doc(kNegozio, 2, "A1", "A", 8, QDateTime(QDate(2026, 3, 11), QTime(0, 0)), "T1", 1, 6, 2);
        doc(kNegozio, 3, "O1", "D", 9, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "T1", 5, 6, 2);
        doc(kNegozio, 4, "A1", "D", 0, QDateTime(QDate(2026, 3, 10), QTime(10, 0)), "K1", 1, 1, 1);
    }
    void doc(const QString& pv, int id, const QString& causale, const QString& tipo, int numero, const QDateTime& quando,
             const QString& art, double q, double costo, double prezzo) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_CAUSALE, TV_TIPODOC, TV_NUMDOC, TV_DATORA, TV_DATDOC, "
             "TV_COGNOME, TV_NOME) VALUES (?,?,?,?,?,?,?,'Rossi','Anna')",
             {pv, id, causale, tipo, numero, quando, QDateTime(quando.date(), QTime(0, 0))});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, "
             "RV_PREZZO, RV_SPECIF1, RV_SPECIF2) VALUES (?,?,1,?,?,?,?,?,'','')",
             {pv, id, art, art, q, costo, prezzo});
    }
    FiltriMovimenti periodo(QDate da = QDate(2026, 3, 9), QDate a = QDate(2026, 3, 10)) {
        FiltriMovimenti f;
        f.daData = da;
        f.aData = a;
        return f;
    }
    QStringList quantita(const FiltriMovimenti& f) {
        QStringList out;
        for (const LineaMovimento& l : leggiMovimenti(conn(), f, "#,##0.00").righe)
            out << l.colonne[5] + "|" + l.colonne[9];
        return out;
    }
};

TEST_P(StoricoMovimentiTest, PeriodUnitsAndTotalsAcrossStores) {
    FiltriMovimenti f = periodo();
    ElencoMovimenti e = leggiMovimenti(conn(), f, "#,##0.00");
    // Oldest first, every store, the order (multiplier 0) and the kit left out.
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[0].colonne, (QStringList{"T1", "T1", "", "", "09/03/2026 08:00:00", "Arrivo prova", "F", "7",
                                               "09/03/2026", "     2", "     12,00", "     24,00", "Rossi Anna"}));
    EXPECT_EQ(e.righe[1].colonne[9], "  -0,5");
    EXPECT_EQ(e.righe[1].colonne[10], "      3,00");
    EXPECT_FLOAT_EQ(e.totali.qCaricata, 2);
    EXPECT_FLOAT_EQ(e.totali.qScaricata, 0.5f);
    f.udmVendita = true;
    e = leggiMovimenti(conn(), f, "#,##0.00");
    EXPECT_EQ(e.righe[0].colonne[9], "    12");
    EXPECT_EQ(e.righe[1].colonne[9], "    -3");
    EXPECT_EQ(e.righe[1].colonne[10], "      3,00");
    EXPECT_EQ(e.totali.prezzoScaricato, Currency::fromInt(6));
    f.nascondiComposti = false;
    EXPECT_EQ(leggiMovimenti(conn(), f, "#,##0.00").righe.size(), 3u);
}

// Each line shows what it did to the stock, an inventory's reset included
// (its rows hold the stock it took away, negative, under a reason whose
// multiplier is -1), and loaded less unloaded is the change of the stock.
TEST_P(StoricoMovimentiTest, SignsAndTotalsAreTheChangeOfTheStock) {
    art({.codice = "T2", .descrizione = "Pasta"});
    const auto il = [](int g, int ore) { return QDateTime(QDate(2026, 4, g), QTime(ore, 0)); };
    doc(kNegozio, 10, "A1", "F", 1, il(1, 9), "T2", 100, 1, 2);
    doc(kNegozio, 11, "V1", "S", 2, il(2, 9), "T2", 30, 1, 2);
    doc(kNegozio, 12, "AI", "I", 0, il(3, 9), "T2", -70, 1, 2);
    doc(kNegozio, 13, "CI", "I", 0, il(3, 9), "T2", 72, 1, 2);
    doc(kNegozio, 14, "A1", "F", 3, il(4, 9), "T2", 150, 1, 2);
    doc(kNegozio, 15, "V1", "S", 4, il(5, 9), "T2", 34, 1, 2);
    doc(kNegozio, 16, "V1", "S", 5, il(5, 10), "T2", -4, 1, 2); // a return in a sale
    FiltriMovimenti f = periodo(QDate(2026, 4, 1), QDate(2026, 4, 30));
    f.perArticolo = true;
    f.articolo = QStringLiteral("T2");
    const ElencoMovimenti e = leggiMovimenti(conn(), f, "#,##0.00");
    QStringList segni;
    for (const LineaMovimento& l : e.righe)
        segni << l.colonne[9].trimmed();
    EXPECT_EQ(segni.join(';'), "100;-30;-70;72;150;-34;4");
    EXPECT_FLOAT_EQ(e.totali.qCaricata, 326);
    EXPECT_FLOAT_EQ(e.totali.qScaricata, 134);
    EXPECT_FLOAT_EQ(e.totali.qCaricata - e.totali.qScaricata, 192); // 0 to 192
    EXPECT_EQ(e.totali.costoCaricato - e.totali.costoScaricato, Currency::fromInt(192));
    EXPECT_EQ(e.totali.prezzoCaricato - e.totali.prezzoScaricato, Currency::fromInt(384));
}

TEST_P(StoricoMovimentiTest, PeriodBoundsAndFilters) {
    struct Caso {
        const char* nome;
        FiltriMovimenti f;
        QStringList righe;
    };
    auto con = [this](auto cambia) {
        FiltriMovimenti f = periodo();
        cambia(f);
        return f;
    };
    const std::vector<Caso> casi = {
        {"23:59:59 of the last day in, 00:00 of the next out", periodo(QDate(2026, 3, 10), QDate(2026, 3, 10)),
         {"Vendita prova|  -0,5"}},
        {"from after to: nothing", periodo(QDate(2026, 3, 11), QDate(2026, 3, 10)), {}},
        {"article box ticked and empty", con([](FiltriMovimenti& f) { f.perArticolo = true; }), {}},
        {"reason", con([](FiltriMovimenti& f) { f.perCausale = true, f.causale = "A1"; }), {"Arrivo prova|     2"}},
        {"document number read from its leading digits",
         con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = " ", f.numDoc = "12ab"; }),
         {"Vendita prova|  -0,5"}},
        {"letters only read as 0", con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = " ", f.numDoc = "ab"; }),
         {}},
        {"typed kind is bound", con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = "F' OR 'x'='x"; }), {}},
        {"kind", con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = "F"; }), {"Arrivo prova|     2"}},
        {"document box ticked with nothing set", con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = " "; }),
         {"Arrivo prova|     2", "Vendita prova|  -0,5"}},
        {"document date", con([](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = " ", f.dataDoc = QDate(2026, 3, 9); }),
         {"Arrivo prova|     2"}},
    };
    for (const Caso& c : casi) EXPECT_EQ(quantita(c.f), c.righe) << c.nome;
}

// One article's history is read from its own rows; the period's search
// reads the documents in time order. Both must give the same lines in the
// same order, ties of the same moment included.
TEST_P(StoricoMovimentiTest, OneArticleGivesThePeriodSearchLinesOfThatArticle) {
    spec1("R", "Rosso");
    // Three documents of one moment in two stores, the last with two rows
    // of the article, one of them red.
    const QDateTime insieme(QDate(2026, 3, 9), QTime(12, 0));
    doc(kNegozio, 20, "V1", "D", 20, insieme, "T1", 4, 6, 2);
    doc("NEG2", 21, "A1", "F", 21, insieme, "K1", 7, 1, 1);
    doc(kNegozio, 22, "V1", "D", 22, insieme, "T1", 5, 6, 2);
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, "
         "RV_PREZZO, RV_SPECIF1, RV_SPECIF2) VALUES (?,22,2,'T1','T1 rosso',1,6,2,'R','')",
         {kNegozio});
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CF_CODPV=?, TV_CLIENTE='C1' WHERE TV_ID IN (20, 22)", {kNegozio});
    auto con = [this](const QString& articolo, auto cambia) {
        FiltriMovimenti f = periodo();
        f.articolo = articolo;
        cambia(f);
        return f;
    };
    const std::vector<std::pair<const char*, FiltriMovimenti>> casi = {
        {"article", con("T1", [](FiltriMovimenti&) {})},
        {"sale unit", con("T1", [](FiltriMovimenti& f) { f.udmVendita = true; })},
        {"variant", con("T1", [](FiltriMovimenti& f) { f.spec1 = "R"; })},
        {"reason", con("T1", [](FiltriMovimenti& f) { f.perCausale = true, f.causale = "V1"; })},
        {"customer", con("T1", [](FiltriMovimenti& f) { f.cliFor = kNegozio + "|C1"; })},
        {"document", con("T1", [](FiltriMovimenti& f) { f.perDocumento = true, f.tipoDoc = "D", f.numDoc = "22"; })},
        {"kit shown", con("K1", [](FiltriMovimenti& f) { f.nascondiComposti = false; })},
        {"kit hidden", con("K1", [](FiltriMovimenti&) {})},
        {"article with no rows", con("ZZ", [](FiltriMovimenti&) {})},
    };
    for (const auto& [nome, filtri] : casi) {
        FiltriMovimenti f = filtri;
        std::vector<QStringList> attese;
        TotaliMovimenti t;
        for (const LineaMovimento& l : leggiMovimenti(conn(), f, "#,##0.00").righe)
            if (l.colonne[0] == f.articolo) attese.push_back(l.colonne);
        f.perArticolo = true;
        const ElencoMovimenti e = leggiMovimenti(conn(), f, "#,##0.00");
        std::vector<QStringList> lette;
        for (const LineaMovimento& l : e.righe) lette.push_back(l.colonne);
        EXPECT_EQ(lette, attese) << nome;
    }
    // The ties come by document, then by row.
    FiltriMovimenti f = con("T1", [](FiltriMovimenti& x) { x.perArticolo = true; });
    QStringList ordine;
    for (const LineaMovimento& l : leggiMovimenti(conn(), f, "#,##0.00").righe) ordine << l.colonne[7] + "/" + l.colonne[1];
    EXPECT_EQ(ordine, (QStringList{"7/T1", "20/T1", "22/T1", "22/T1 rosso", "12/T1"}));
}

// An article's history finds the rows whose code the engine takes for the
// one asked: the server folds every letter, accented ones too, the file
// engine the ASCII ones. The server reads them, and each row's document,
// through the indexes of the folded codes, and finds the same rows where
// those indexes are missing. A document's rows may spell its store in
// another case.
TEST_P(StoricoMovimentiTest, OneArticleFindsItsCodeAsTheEngineComparesCodes) {
    const QDateTime quando(QDate(2026, 3, 9), QTime(12, 0));
    int id = 30;
    for (const char* codice : {"Caffè", "CAFFÈ", "caffé", "Caffe", "Caffè1"}) {
        doc(kNegozio, id, "V1", "D", id, quando, QString::fromUtf8(codice), 1, 1, 1);
        ++id;
    }
    doc("NegB", 40, "V1", "D", 40, quando.addSecs(60), QString::fromUtf8("CAFFÈ"), 1, 1, 1);
    exec("UPDATE MOVIMENTI_RIGHE SET RV_CODPV='NEGB' WHERE RV_CODPV='NegB'");
    struct Caso {
        const char* chiesto;
        QStringList file, server;
    };
    const std::vector<Caso> casi = {
        {"caffè", {"Caffè"}, {"Caffè", "CAFFÈ", "CAFFÈ"}},
        {"CAFFÈ", {"CAFFÈ", "CAFFÈ"}, {"Caffè", "CAFFÈ", "CAFFÈ"}},
        {"CAFFÉ", {}, {"caffé"}},
        {"CAFFE", {"Caffe"}, {"Caffe"}},
        {"Caff", {}, {}},
    };
    auto filtri = [this](const char* chiesto) {
        FiltriMovimenti f = periodo();
        f.perArticolo = true;
        f.articolo = QString::fromUtf8(chiesto);
        return f;
    };
    auto prova = [&](const char* come) {
        for (const Caso& c : casi) {
            QStringList letti;
            for (const LineaMovimento& l : leggiMovimenti(conn(), filtri(c.chiesto), "#,##0.00").righe)
                letti << l.colonne[0];
            EXPECT_EQ(letti, isSqlite() ? c.file : c.server) << come << " " << c.chiesto;
        }
    };
    if (isSqlite()) {
        prova("file engine");
        return;
    }
    exec("SET enable_seqscan = off");
    const QueryMovimenti q = queryMovimenti(filtri("caffè"), conn().engine(), true);
    const QString piano = rows("EXPLAIN " + q.sql, q.params).join('\n');
    EXPECT_TRUE(piano.contains("movimenti_righe_rv_codart_lower")) << piano.toStdString();
    EXPECT_TRUE(piano.contains("movimenti_testate_documento_lower")) << piano.toStdString();
    prova("folded indexes");
    exec("DROP INDEX MOVIMENTI_TESTATE_DOCUMENTO_LOWER");
    prova("documents by their key");
    exec("DROP INDEX MOVIMENTI_RIGHE_RV_CODART_LOWER");
    prova("no index");
}

// On the server the history statement stays prepared on the connection: the
// plan it settles on after a few runs, made for an average article, took an
// article of thousands of lines row by row through every small table it
// joins. Each read is planned for its own article, finds the same lines, and
// leaves the connection's settings as they were.
TEST_P(StoricoMovimentiTest, EachArticlesHistoryIsPlannedForThatArticleOnTheServer) {
    if (isSqlite()) GTEST_SKIP() << "the file engine plans each statement once, for any values";
    FiltriMovimenti f = periodo(QDate(2026, 3, 1), QDate(2026, 3, 31));
    f.perArticolo = true;
    // In the article's purchase units: its ratio comes from its own row.
    const std::vector<std::pair<QString, QStringList>> articoli = {
        {"T1", {"Arrivo prova|     2", "Vendita prova|  -0,5", "Arrivo prova|     1"}},
        {"X9", {}},
        {"t1", {"Arrivo prova|     2", "Vendita prova|  -0,5", "Arrivo prova|     1"}}};
    for (int giro = 0; giro < 3; ++giro)
        for (const auto& [codice, righe] : articoli) {
            f.articolo = codice;
            EXPECT_EQ(quantita(f), righe) << codice;
        }
    const QString storico = "statement ILIKE '%CROSS JOIN LATERAL%' AND statement ILIKE '%CAUSALIMAGAZZINO%'";
    EXPECT_EQ(count("SELECT COALESCE(SUM(generic_plans), -1) FROM pg_prepared_statements WHERE " + storico), 0);
    EXPECT_EQ(count("SELECT COALESCE(SUM(custom_plans), 0) FROM pg_prepared_statements WHERE " + storico), 9);
    EXPECT_EQ(scalar("SHOW plan_cache_mode").toString(), "auto") << "the connection's own setting is back";
    EXPECT_EQ(scalar("SHOW jit").toString(), "on") << "the connection's own setting is back";
}

BN_ON_BOTH_ENGINES(StoricoMovimentiTest);

} // namespace
} // namespace bn::test
