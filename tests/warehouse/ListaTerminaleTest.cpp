// The handheld's lists without the link: the article-list statements, the
// lines of lista.txt and their reception, and the received list into the
// count on both engines.
#include "warehouse/terminals/ListaTerminale.h"

#include "tests/warehouse/InventarioFixture.h"

#include <QDir>
#include <QFile>

namespace bn::test {
namespace {

TEST(ListaTerminale, TextsForTheTerminalsSql) {
    const std::vector<std::pair<QString, QString>> casi = {
        {"L'ORIGINALE", "L''ORIGINALE"},
        {"A\r\nB", "A  B"},
        {QString("A\tB") + QChar(1) + "C", "ABC"},
        {"più", "più"},
    };
    for (const auto& [dentro, fuori] : casi)
        EXPECT_EQ(testoSqlTerminale(dentro), fuori) << dentro;
}

TEST(ListaTerminale, TheStatementForTwoArticlesByteForByte) {
    const QStringList s = statementiListaTerminale(
        {{"A1", QVariant(), "L'ORIGINALE", 1.5}, {"B2", "8001", QString(45, 'x') + "\nZ", QVariant()}});
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0],
              "INSERT INTO 'lista' SELECT 'A1' AS 'codice', '' as 'subcode1', '' AS 'subcode2', 'A1' AS "
              "'barcode', 'L''ORIGINALE' AS 'descrizione', 0 as 'qta', 1.5 AS 'price', 1.5 AS 'real_price' "
              "UNION SELECT 'B2', '','','8001', '" +
                  QString(40, 'x') + "',0,0,0 ");
}

TEST(ListaTerminale, ArticlesGoFiftyToAStatement) {
    struct Caso {
        int articoli;
        std::vector<int> unioni;
    };
    const std::vector<Caso> casi = {
        {120, {49, 49, 19}},
        {50, {49}},
        {51, {49, 0}},
        {0, {}},
    };
    for (const Caso& c : casi) {
        std::vector<ArticoloTerminale> a;
        for (int i = 0; i < c.articoli; ++i)
            a.push_back({QString("C%1").arg(i), QVariant(), QVariant(), 1});
        const QStringList s = statementiListaTerminale(a);
        std::vector<int> unioni;
        for (const QString& t : s)
            unioni.push_back(static_cast<int>(t.count("UNION SELECT")));
        EXPECT_EQ(unioni, c.unioni) << c.articoli;
    }
    // An article without a code is skipped but takes its place in the block.
    std::vector<ArticoloTerminale> a(6, {"X", QVariant(), QVariant(), 0});
    a[2].codice = QVariant();
    const QStringList s = statementiListaTerminale(a, 3);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].count("UNION SELECT"), 1);
    EXPECT_EQ(s[1].count("UNION SELECT"), 2);
}

TEST(ListaTerminale, CountedRowsBecomeLinesOfTwentyColumnsAndBack) {
    QString riga;
    ASSERT_TRUE(rigaListaTxt("\"ABC123\";2.5;1.2", riga));
    EXPECT_EQ(riga, "ABC123" + QString(14, ' ') + "2.5");
    ASSERT_TRUE(rigaListaTxt("\"X9\";12;0.5", riga));
    EXPECT_EQ(riga, "X9" + QString(18, ' ') + "12");
    ASSERT_TRUE(rigaListaTxt("\"" + QString(25, 'L') + "\";\"3\"", riga));
    EXPECT_EQ(riga, QString(20, 'L') + "3");
    EXPECT_FALSE(rigaListaTxt("\"X9\"", riga));
}

class RicezioneListaTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString lista() const { return dir.filePath("lista.txt"); }
    QByteArray contenuto() const {
        QFile f(lista());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessuno>");
    }
    void scrivi(const QByteArray& b) {
        QFile f(lista());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};

TEST_F(RicezioneListaTest, OnlyACompleteReceptionReplacesTheList) {
    scrivi("VECCHIO             1\r\n");
    {
        RicezioneLista r(lista());
        ASSERT_TRUE(r.inizia());
        // The old list stays while the rows arrive.
        ASSERT_TRUE(r.aggiungi("ABC123" + QString(14, ' ') + "2.5"));
        ASSERT_TRUE(r.aggiungi("X9" + QString(18, ' ') + "12"));
        EXPECT_EQ(contenuto(), "VECCHIO             1\r\n");
        ASSERT_TRUE(r.concludi());
    }
    EXPECT_EQ(contenuto(), "ABC123              2.5\r\nX9                  12\r\n");
    std::vector<RigaContata> righe;
    ASSERT_TRUE(leggiListaTxt(lista(), righe));
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].codice, "X9");
    EXPECT_EQ(righe[1].quantita, "12");

    // Broken off midway (CAN, ERR, a closed window): the list received
    // before stays, to be taken again, and nothing else is left.
    for (int modo = 0; modo < 2; ++modo) {
        RicezioneLista r(lista());
        ASSERT_TRUE(r.inizia());
        ASSERT_TRUE(r.aggiungi("A"));
        if (modo == 0) r.annulla();
    }
    EXPECT_EQ(contenuto(), "ABC123              2.5\r\nX9                  12\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.txt"});
}

TEST_F(RicezioneListaTest, BlankLinesAreSkipped) {
    scrivi("A1                  2,5\r\n\r\n   \r\nB                   3\r\n");
    std::vector<RigaContata> righe;
    ASSERT_TRUE(leggiListaTxt(lista(), righe));
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].codice, "A1");
    EXPECT_EQ(righe[0].quantita, "2,5");
    EXPECT_EQ(righe[1].codice, "B");
}

class CaricaListaTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('A1','R','',1)");
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('A1','B','',2)");
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('C','','',4)");
    }
};

TEST_P(CaricaListaTest, AddingGoesOntoTheFirstRowOfACode) {
    caricaListaInInventario(conn(), {{"A1", "2,5"}, {"N", "1.5"}, {"N", "2"}, {"A1", "1"}}, false);
    EXPECT_EQ(contati(), (QStringList{"A1|B||5.5", "A1|R||1", "C|||4", "N|||3.5"}));
}

TEST_P(CaricaListaTest, ReplacingKeepsOnlyTheListAndTheLastLineOfACode) {
    caricaListaInInventario(conn(), {{"A1", "2,5"}, {"N", "1.5"}, {"N", "2"}}, true);
    EXPECT_EQ(contati(), (QStringList{"A1|||2.5", "N|||2"}));
}

TEST_P(CaricaListaTest, AFailureLeavesTheCountAsItWas) {
    guastoSu("INVENTARIO", "NEW.IN_CODICE='Z'");
    const QStringList prima = contati();
    for (bool sostituisci : {false, true}) {
        EXPECT_THROW(caricaListaInInventario(conn(), {{"A1", "3"}, {"Z", "1"}}, sostituisci), RuntimeError);
        EXPECT_EQ(contati(), prima) << sostituisci;
    }
}

// A list read on a terminal names articles by code, by their barcode or by
// a variant's barcode, or holds codes of no article.
class CodiciListaTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gFormatoValuta = "#,##0.00";
        art({.codice = "V", .descrizione = "Giacca", .costo = 2.5});
        barcodeProva("V");
    }
    struct Caso {
        const char* caso;
        const char* letto;
        const char* quantita;
        // The arrival's row: code|description|variant descriptions|quantity|
        // cost|variant ids; none when the line is skipped.
        const char* riga;
    };
    static inline const std::vector<Caso> kCasi = {
        {"own code", "V", "1", "V|Giacca|||1|2,50||"},
        {"own code in another case", "v", "1", "V|Giacca|||1|2,50||"},
        {"barcode of the article", "800100", "2", "V|Giacca|||2|2,50||"},
        {"barcode of a variant", "800200", "4", "V|Giacca|rosso||4|2,50|ROSSO|"},
        {"code of no article", "ZZ", "16", nullptr},
    };
    static std::vector<RigaContata> lista() {
        std::vector<RigaContata> l;
        for (const Caso& c : kCasi) l.push_back({c.letto, c.quantita});
        return l;
    }
};

TEST_P(CodiciListaTest, ArrivalRowsNameTheArticleWithTheVariantsOfItsBarcode) {
    const std::vector<RigaDocumento> righe = righeArrivoDaLista(conn(), lista(), 0);
    size_t n = 0;
    for (const Caso& c : kCasi) {
        if (!c.riga) continue;
        ASSERT_LT(n, righe.size()) << c.caso;
        const RigaDocumento& r = righe[n++];
        EXPECT_EQ(QStringList({r.codice, r.descrizione, r.desSpec1, r.desSpec2, r.quantita, r.importo,
                               r.spec1, r.spec2})
                      .join('|'),
                  QString(c.riga))
            << c.caso;
    }
    EXPECT_EQ(righe.size(), n);
}

TEST_P(CodiciListaTest, TheCountOfABarcodeGoesUnderItsArticle) {
    // W has no variants: by code and by its barcode on one row. V has: its
    // variant's barcode on that variant's row, while its code or its own
    // barcode, which name no variant, are not taken and come back as read.
    art({.codice = "W", .descrizione = "Guanti"});
    exec("UPDATE ARTICOLI SET AR_BARCODE='800300' WHERE AR_CODICE='W'");
    std::vector<RigaContata> l = lista();
    l.push_back({"W", "1"});
    l.push_back({"800300", "2"});
    auto nonPrese = [](const std::vector<RigaContata>& r) {
        QStringList out;
        for (const RigaContata& c : r) out << c.codice + "|" + c.quantita;
        return out;
    };
    const QStringList senzaVariante{"V|1", "v|1", "800100|2"};
    EXPECT_EQ(nonPrese(caricaListaInInventario(conn(), l, false)), senzaVariante);
    EXPECT_EQ(contati(), (QStringList{"V|ROSSO||4", "W|||3", "ZZ|||16"}));
    EXPECT_EQ(nonPrese(caricaListaInInventario(conn(), l, false)), senzaVariante);
    EXPECT_EQ(contati(), (QStringList{"V|ROSSO||8", "W|||6", "ZZ|||32"}));
    // Replacing: a code read twice (W and w are one code) keeps the quantity
    // of its last line, and the codes that reach one row add up: 5 + 3.
    l.push_back({"800300", "3"});
    l.push_back({"w", "5"});
    EXPECT_EQ(nonPrese(caricaListaInInventario(conn(), l, true)), senzaVariante);
    EXPECT_EQ(contati(), (QStringList{"V|ROSSO||4", "W|||8", "ZZ|||16"}));
}

} // namespace

BN_ON_BOTH_ENGINES(CaricaListaTest);
BN_ON_BOTH_ENGINES(CodiciListaTest);

} // namespace bn::test
