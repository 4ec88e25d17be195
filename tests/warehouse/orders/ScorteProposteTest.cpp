// Minimum stocks, the order proposal, the archive import and the list of
// ordered articles on both engines, from the cases of their rules.
#include "base/Clock.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "tests/support/TestClock.h"
#include "tests/warehouse/orders/OrdiniFixture.h"
#include "warehouse/orders/ImportaOrdine.h"
#include "warehouse/orders/ListaImpegni.h"
#include "warehouse/orders/PropostaOrdine.h"
#include "warehouse/orders/ScorteMinime.h"

#include <limits>
#include <tuple>

namespace bn::test {
namespace {

using ordini::RegolaProposta;

class ScorteMinimeTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // M3 has three colours and two sizes; four pairs have stock rows here.
        art({.codice = "M3", .descrizione = "Camicia dell'uomo", .catMer1 = "CAT1"});
        for (auto [id, des] : {std::pair{"R", "rosso"}, std::pair{"B", "blu"}, std::pair{"V", "verde"}}) {
            spec1(id, des);
            artSpec1("M3", id);
        }
        for (auto [id, des] : {std::pair{"S", "small"}, std::pair{"L", "large"}}) {
            spec2(id, des);
            artSpec2("M3", id);
        }
        stock(kNegozio, "M3", "R", "S", 1);
        stock(kNegozio, "M3", "R", "L", 1);
        stock(kNegozio, "M3", "B", "S", 1);
        stock(kNegozio, "M3", "V", "L", 1, 0, 0, 0, 2); // warehouse 2
        stock(kNegozio, "A1", "", "", 4);
        stock("NEG2", "B2", "", "", 1);
        altriPrima = altri();
    }
    QStringList linee(const ordini::FiltroScorte& f = {}) {
        QStringList out;
        for (const auto& r : ordini::leggiScorte(conn(), f))
            out << QStringList{r.codice, r.desSp1, r.desSp2, QString::number(r.magazzino), r.scorta}.join(
                '|');
        return out;
    }
};

TEST_P(ScorteMinimeTest, ListsEveryPairWithAStockRowOfThisStore) {
    EXPECT_EQ(linee(), (QStringList{"A1|||0|0,00", "M3|blu|small|0|0,00", "M3|rosso|large|0|0,00",
                                    "M3|rosso|small|0|0,00", "M3|verde|large|2|0,00"}));
    EXPECT_EQ(linee({.cat1 = "CAT1"}).size(), 4);
    EXPECT_EQ(linee({.cat1 = "CAT9"}).size(), 0);
    // The fragment is a bound pattern: an apostrophe is just a character.
    EXPECT_EQ(linee({.descrizione = "dell'uomo"}).size(), 4);
    EXPECT_EQ(linee({.descrizione = "Maglia"}), QStringList{"A1|||0|0,00"});
}

TEST_P(ScorteMinimeTest, PagesJoinUpToTheWholeList) {
    // A second colour named "blu" and a second warehouse: ties that both
    // engines must settle alike.
    spec1("N", "blu");
    artSpec1("M3", "N");
    stock(kNegozio, "M3", "N", "S", 1);
    stock(kNegozio, "M3", "N", "S", 1, 0, 0, 0, 2);
    stock(kNegozio, "M3", "B", "S", 1, 0, 0, 0, 2);
    auto chiavi = [](const std::vector<ordini::RigaScorta>& righe) {
        QStringList out;
        for (const auto& r : righe)
            out << QStringList{r.codice, r.sp1, r.sp2, QString::number(r.magazzino)}.join('|');
        return out;
    };
    const QStringList intera = chiavi(ordini::leggiScorte(conn(), {}));
    ASSERT_EQ(intera.size(), 8);
    EXPECT_EQ(intera.mid(1, 4), (QStringList{"M3|B|S|0", "M3|B|S|2", "M3|N|S|0", "M3|N|S|2"}));
    // An article without a stock row here in the middle, and one at the end.
    art({.codice = "B0", .descrizione = "Senza scorta"});
    art({.codice = "Z9", .descrizione = "Senza scorta"});
    EXPECT_EQ(chiavi(ordini::leggiScorte(conn(), {})), intera);
    for (int n = 1; n <= intera.size() + 1; ++n) {
        const ordini::PaginaScorte p = ordini::primaPaginaScorte(conn(), {}, n);
        const QStringList prima = chiavi(p.righe);
        // Whole articles, at least n rows unless the list ends.
        EXPECT_EQ(prima, intera.mid(0, prima.size())) << n;
        EXPECT_GE(prima.size(), std::min<qsizetype>(n, intera.size())) << n;
        EXPECT_TRUE(prima.size() == intera.size() ||
                    intera[prima.size()].section('|', 0, 0) != prima.back().section('|', 0, 0))
            << n;
        // The rest starts where the page stopped; no rest, the page is all.
        const QStringList resto =
            p.dopo.isEmpty() ? QStringList() : chiavi(ordini::leggiScorte(conn(), {}, p.dopo));
        EXPECT_EQ(prima + resto, intera) << n;
    }
    // The grid holds the first page, then the rest once asked, once.
    ordini::ModelloScorte m;
    int letture = 0;
    const ordini::PaginaScorte p = ordini::primaPaginaScorte(conn(), {}, 1);
    m.imposta(p.righe, [&] {
        ++letture;
        return ordini::leggiScorte(conn(), {}, p.dopo);
    });
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.canFetchMore({}));
    m.fetchMore({});
    EXPECT_FALSE(m.canFetchMore({}));
    m.caricaTutto();
    EXPECT_EQ(letture, 1);
    EXPECT_EQ(chiavi(m.righe()), intera);
}

TEST_P(ScorteMinimeTest, TheEditCheckAndTheSaveRowByRow) {
    struct Caso {
        const char* testo;
        bool accettato;
        const char* mostrato;
    };
    for (const Caso& c : {Caso{"-1", false, ""}, Caso{"2,5", true, "2,50"}, Caso{"2.5", true, "2,50"},
                          Caso{"abc", true, "0,00"}, Caso{"0", true, "0,00"}}) {
        QString v;
        EXPECT_EQ(ordini::controllaScorta(c.testo, v), c.accettato) << c.testo;
        if (c.accettato) {
            EXPECT_EQ(v, c.mostrato) << c.testo;
        }
    }
    ordini::ModelloScorte m;
    m.imposta(ordini::leggiScorte(conn(), {}));
    int segnali = 0;
    QObject::connect(&m, &ordini::ModelloScorte::scortaModificata, [&] { ++segnali; });
    msgs.expect("Il valore immesso deve essere positivo o zero", 1);
    EXPECT_FALSE(m.setData(m.index(1, 6), "-1", Qt::EditRole));
    EXPECT_FALSE(m.setData(m.index(1, 1), "x", Qt::EditRole));
    EXPECT_FALSE(m.flags(m.index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.setData(m.index(1, 6), "2,5", Qt::EditRole));
    EXPECT_TRUE(m.setData(m.index(4, 6), "7", Qt::EditRole));
    EXPECT_EQ(segnali, 2);
    EXPECT_EQ(m.data(m.index(1, 6), Qt::DisplayRole).toString(), "2,50");
    EXPECT_EQ(m.data(m.index(1, 6), Qt::UserRole).toString(), "*");
    EXPECT_EQ(ordini::salvaScorte(conn(), m.righe()), QString());
    EXPECT_EQ(rows("SELECT MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_SC_MIN FROM MAGAZZINO WHERE MG_CODPV=? AND "
                   "MG_SC_MIN<>0 ORDER BY MG_SPECIF1",
                   {kNegozio}),
              (QStringList{"B|S|0|2.5", "V|L|2|7"}));
    EXPECT_FALSE(m.righe()[1].modificata);
    // The stock row removed meanwhile comes back with that warehouse.
    exec("DELETE FROM MAGAZZINO WHERE MG_CODPV=? AND MG_SPECIF1='V'", {kNegozio});
    m.righe()[4].modificata = true;
    EXPECT_EQ(ordini::salvaScorte(conn(), m.righe()), QString());
    EXPECT_EQ(rows("SELECT MG_NUMMAG, MG_SC_MIN, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? AND MG_SPECIF1='V'",
                   {kNegozio}),
              QStringList{"2|7|0"});
}

class PropostaOrdineTest : public OrdiniTest {
protected:
    void SetUp() override {
        OrdiniTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        udm("pz", 0);
        Clock::setFixed(QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
    }
    QStringList proposta(const ordini::ParametriProposta& p) {
        QStringList out;
        for (const auto& r : ordini::proponiOrdine(conn(), p))
            out << QStringList{r.codice, r.descrizione, r.desSpec1, r.quantita, r.importo, r.spec1}.join('|');
        return out;
    }
    void vendita(const QString& codPV, const QDate& data, const QString& art, double q) {
        const int64_t id = conn().insertReturningId("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, "
                                                    "TV_CAUSALE, TV_DATDOC) VALUES (?, 'V', 'VE', ?)",
                                                    "TV_ID", {codPV, QDateTime(data, QTime())});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
             "RV_DESCRIZIONE, "
             "RV_QUANTITA, RV_TIPO) VALUES (?,?,1,?,'','',?,?,'A')",
             {codPV, qlonglong(id), art, art + " venduto", q});
    }
    ClockGuard orologio;
};

TEST_P(PropostaOrdineTest, TheMinimumStockRuleRefillsInPurchaseUnits) {
    stock(kNegozio, "A1", "", "", 4);
    stock(kNegozio, "B2", "", "", 4);
    art({.codice = "N0", .descrizione = "Senza costo"});
    exec("UPDATE ARTICOLI SET AR_COSTO=NULL WHERE AR_CODICE='N0'");
    stock(kNegozio, "N0", "", "", 0);
    exec("UPDATE MAGAZZINO SET MG_SC_MIN=10, MG_Q_IMP=2 WHERE MG_CODPV=? AND MG_CODART IN ('A1','B2')",
         {kNegozio});
    exec("UPDATE MAGAZZINO SET MG_SC_MIN=1 WHERE MG_CODPV=? AND MG_CODART='N0'", {kNegozio});
    ordini::ParametriProposta p;
    p.aumento = "10";
    // 10 - 4 + 2 = 8, plus 10 % = 8.8, a unit without decimals: "9"; B2's
    // dozen plays no part; another store's minimum of 50 is left out.
    EXPECT_EQ(proposta(p),
              (QStringList{"A1|Maglia||9|2,00|", "B2|Calze||9|1,50|", "N0|Senza costo||1|0,00|"}));
    // Thousands grouped by the unit's format; a unit not in UDM gets two
    // decimals, ungrouped.
    art({.codice = "G1", .descrizione = "Grande", .costo = 1});
    art({.codice = "K1", .descrizione = "Sfuso", .costo = 1, .udmAcq = "xx"});
    stock(kNegozio, "G1", "", "", 0);
    stock(kNegozio, "K1", "", "", 0);
    exec("UPDATE MAGAZZINO SET MG_SC_MIN=1500 WHERE MG_CODPV=? AND MG_CODART IN ('G1','K1')", {kNegozio});
    p.aumento = "0";
    EXPECT_EQ(proposta(p).mid(2, 2), (QStringList{"G1|Grande||1.500|1,00|", "K1|Sfuso||1500,00|1,00|"}));
    p.aumento = "10";
    exec("DELETE FROM MAGAZZINO WHERE MG_CODART IN ('G1','K1')");
    p.chiaveFornitore = kNegozio + "|F1";
    EXPECT_EQ(proposta(p), QStringList{});
    exec("UPDATE ARTICOLI SET AR_CF_CODPV=?, AR_FORNITORE='F1' WHERE AR_CODICE='B2'", {kNegozio});
    EXPECT_EQ(proposta(p), QStringList{"B2|Calze||9|1,50|"});
}

TEST_P(PropostaOrdineTest, TheSalesRuleCountsEveryStoreOverTheDays) {
    vendita(kNegozio, QDate(2024, 5, 10), "B2", 20);
    vendita("NEG2", QDate(2024, 5, 4), "B2", 12);
    vendita(kNegozio, QDate(2024, 5, 3), "B2", 100); // eight days back: outside 7
    vendita(kNegozio, QDate(2024, 5, 9), "A1", 3);
    vendita(kNegozio, QDate(2024, 5, 9), "A1", -3); // a return: nothing left
    altriPrima = altri();
    ordini::ParametriProposta p;
    p.regola = RegolaProposta::Venduto;
    // 32 sold by the dozen: 2.67, shown "3".
    EXPECT_EQ(proposta(p), QStringList{"B2|B2 venduto||3|1,50|"});
    p.giorni = "0";
    EXPECT_EQ(proposta(p), QStringList{});
    p.giorni = "abc";
    EXPECT_EQ(proposta(p), QStringList{});
    p.giorni = "8.9";
    EXPECT_EQ(proposta(p), QStringList{"B2|B2 venduto||11|1,50|"});
    EXPECT_EQ(ordini::giorniProposta(" 12 gg"), 12);
}

// A supplier's sales come with the groups whose returns cancel them: made a
// few rows to a thread, the slices close up over the rows left out.
TEST_P(PropostaOrdineTest, TheSalesRuleOnThreadsLeavesOutTheReturnedInOrder) {
    for (const char* codice : {"C1", "C2", "C3", "C4", "C5", "C6"})
        art({.codice = codice, .descrizione = codice, .costo = 1});
    exec("UPDATE ARTICOLI SET AR_CF_CODPV=?, AR_FORNITORE='F1'", {kNegozio});
    const QDate ieri(2024, 5, 9);
    for (const auto& [codice, q] : std::vector<std::pair<QString, double>>{{"A1", 3},
                                                                          {"B2", 24},
                                                                          {"C1", 5},
                                                                          {"C1", -5},
                                                                          {"C2", 4},
                                                                          {"C3", -2},
                                                                          {"C4", 1},
                                                                          {"C5", 2},
                                                                          {"C5", -3},
                                                                          {"C6", 7}})
        vendita(kNegozio, ieri, codice, q);
    altriPrima = altri();
    ordini::ParametriProposta p;
    p.regola = RegolaProposta::Venduto;
    p.chiaveFornitore = kNegozio + "|F1";
    const int righePerFilo = ordini::gRighePerFiloProposta;
    for (const int perFilo : {righePerFilo, 1, 3}) {
        SCOPED_TRACE(perFilo);
        ordini::gRighePerFiloProposta = perFilo;
        EXPECT_EQ(proposta(p), (QStringList{"A1|A1 venduto||3|2,00|", "B2|B2 venduto||2|1,50|",
                                            "C2|C2 venduto||4|1,00|", "C4|C4 venduto||1|1,00|",
                                            "C6|C6 venduto||7|1,00|"}));
    }
    ordini::gRighePerFiloProposta = righePerFilo;
}

// The whole shop's sales, summed by article, variants and description: every
// kind of row and document that counts or not, in the result's order.
TEST_P(PropostaOrdineTest, TheWholeShopSalesRuleGroupsAndOrdersEveryRow) {
    udm("kg", 3);
    art({.codice = "Y1", .descrizione = "Sfuso", .costo = 1234.5, .udmAcq = "kg"});
    // A1's quantity and cost in another unit: each unit keeps its own format.
    art({.codice = "K1", .descrizione = "Farina", .costo = 2, .udmAcq = "kg"});
    spec1("R", "rosso");
    spec2("L", "large");
    int id = 100;
    auto riga = [&](const QString& codPV, const char* causale, int giorniFa, const QString& art,
                    const QString& s1, const QString& s2, const QString& descrizione, double q,
                    const char* tipo = "A") {
        ++id;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC) VALUES "
             "(?, ?, 'V', ?, ?)",
             {codPV, id, causale, QDateTime(QDate(2024, 5, 10).addDays(-giorniFa), QTime())});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
             "RV_DESCRIZIONE, RV_QUANTITA, RV_TIPO) VALUES (?,?,1,?,?,?,?,?,?)",
             {codPV, id, art, s1, s2, descrizione, q, tipo});
    };
    riga(kNegozio, "VE", 1, "A1", "", "", "Maglia", 3);
    riga("NEG2", "VE", 0, "A1", "", "", "Maglia", 2);
    riga(kNegozio, "VE", 2, "A1", "", "", "Maglia blu", 1);  // another description: a row of its own
    riga(kNegozio, "VE", 2, "A1", "R", "L", "Maglia", 4);    // a variant pair
    riga(kNegozio, "XA", 1, "A1", "", "", "Maglia", 50);     // not a sale
    riga(kNegozio, "VE", 8, "A1", "", "", "Maglia", 60);     // before the days
    riga(kNegozio, "VE", 1, "B2", "", "", "Calze", 20, "M"); // monopoly rows count
    riga("NEG2", "VE", 3, "B2", "", "", "Calze", 12);
    riga(kNegozio, "VE", 1, "B2", "", "", "Calze", 70, "C"); // a comment row does not
    riga(kNegozio, "VE", 1, "R1", "", "", "Reso", 2);
    riga(kNegozio, "VE", 1, "R1", "", "", "Reso", -2); // returned: nothing left
    riga(kNegozio, "VE", 1, "N1", "", "", "Solo reso", -1);
    riga(kNegozio, "VE", 1, "Y1", "", "", "Sfuso", 1234.5);
    riga(kNegozio, "VE", 1, "K1", "", "", "Farina", 6);
    riga(kNegozio, "VE", 1, "ZZ", "", "", "Sparito", 2); // no longer in the catalogue
    riga(kNegozio, "VE", 1, "", "", "", "Senza codice", 5);
    // The same article, variants, description and kind of row in other
    // letter case join their groups, shown as first spelled.
    riga(kNegozio, "VE", 1, "a1", "", "", "maglia", 1);
    riga(kNegozio, "VE", 2, "a1", "r", "l", "maglia", 1);
    riga(kNegozio, "VE", 1, "B2", "", "", "Calze", 16, "m");
    // A row whose store is spelled in another case belongs to its document.
    riga(kNegozio, "VE", 1, "B2", "", "", "Calze", 12);
    exec("UPDATE MOVIMENTI_RIGHE SET RV_CODPV=? WHERE RV_ID=?", {kNegozio.toLower(), id});
    // Groups spelled only in another case than their article and variant
    // find them; the order folds to lower case, so "_" comes before letters.
    riga(kNegozio, "VE", 1, "y1", "", "", "sfuso sacco", 2);
    riga(kNegozio, "VE", 1, "b2", "r", "", "calze", 24);
    riga(kNegozio, "VE", 1, "_Q", "", "", "Trattino", 1);
    altriPrima = altri();
    // The server's rows made on the caller's thread, then a few to a thread:
    // the slices must join up in order, each with its units' formats.
    const int righePerFilo = ordini::gRighePerFiloProposta;
    for (const int perFilo : {righePerFilo, 1, 3}) {
        SCOPED_TRACE(perFilo);
        ordini::gRighePerFiloProposta = perFilo;
        ordini::ParametriProposta p;
        p.regola = RegolaProposta::Venduto;
        auto righe = [&] {
            QStringList out;
            for (const auto& r : ordini::proponiOrdine(conn(), p))
                out << QStringList{r.codice,   r.descrizione, r.desSpec1, r.desSpec2,
                                   r.quantita, r.importo,     r.spec1,    r.spec2}
                           .join('|');
            return out;
        };
        EXPECT_EQ(righe(), (QStringList{"_Q|Trattino|||1,00|0,00||", "A1|Maglia|||6|2,00||",
                                        "A1|Maglia blu|||1|2,00||", "A1|Maglia|rosso|large|5|2,00|R|L",
                                        "B2|Calze|||5|1,50||", "b2|calze|rosso||2|1,50|r|",
                                        "K1|Farina|||6,000|2,00||", "Y1|Sfuso|||1.234,500|1.234,50||",
                                        "y1|sfuso sacco|||2,000|1.234,50||", "ZZ|Sparito|||2,00|0,00||"}));
        p.aumento = "20";
        p.giorni = "2";
        EXPECT_EQ(righe(), (QStringList{"_Q|Trattino|||1,20|0,00||", "A1|Maglia|||7|2,00||",
                                        "B2|Calze|||5|1,50||", "b2|calze|rosso||2|1,50|r|",
                                        "K1|Farina|||7,200|2,00||", "Y1|Sfuso|||1.481,400|1.234,50||",
                                        "y1|sfuso sacco|||2,400|1.234,50||", "ZZ|Sparito|||2,40|0,00||"}));
    }
    ordini::gRighePerFiloProposta = righePerFilo;
}

// A sold row counts by its own store and document number: a row of another
// store that sells too, between two rows of the same document, is not the
// document's.
TEST_P(PropostaOrdineTest, TheWholeShopSalesRuleMatchesEachRowToItsOwnDocument) {
    for (const auto& [codPV, id] : std::vector<std::pair<QString, int>>{{kNegozio, 7}, {"NEG2", 8}})
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC) VALUES "
             "(?, ?, 'V', 'VE', ?)",
             {codPV, id, QDateTime(QDate(2024, 5, 9), QTime())});
    for (const auto& [codPV, q] :
         std::vector<std::pair<QString, int>>{{kNegozio, 3}, {"NEG2", 50}, {kNegozio, 1}})
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
             "RV_DESCRIZIONE, RV_QUANTITA, RV_TIPO) VALUES (?, 7, ?, 'A1', '', '', 'Maglia', ?, 'A')",
             {codPV, q, q});
    altriPrima = altri();
    ordini::ParametriProposta p;
    p.regola = RegolaProposta::Venduto;
    EXPECT_EQ(proposta(p), QStringList{"A1|Maglia||4|2,00|"});
}

// A whole shop's sales for the cases of the grouping: groups spelled in
// several cases, accented codes, variants with and without captions,
// articles in two units and ratios or none, articles spelled only in another
// case than their sales, and groups that returns cancel.
class PropostaNegozioTest : public PropostaOrdineTest {
protected:
    void SetUp() override {
        PropostaOrdineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        udm("kg", 3);
        spec1("R", "rosso");
        spec2("L", "large");
        for (int a = 0; a < 12; ++a)
            art({.codice = QStringLiteral("P%1").arg(a, 2, 10, QLatin1Char('0')),
                 .descrizione = QStringLiteral("Articolo %1").arg(a),
                 .rel = a % 4 == 3 ? 6.0 : 1.0,
                 .costo = 1 + a * 0.25,
                 .udmAcq = a % 3 == 0 ? "kg" : "pz"});
        art({.codice = QString::fromUtf8("Caffè"), .descrizione = "Caffè", .rel = 2, .costo = 7.5, .udmAcq = "kg"});
        art({.codice = "Zq1", .descrizione = "Zucchero", .rel = 4, .costo = 0.8});
        for (int a = 0; a < 14; ++a) { // P12 and P13 are not in the catalogue
            const QString codice = QStringLiteral("P%1").arg(a, 2, 10, QLatin1Char('0'));
            riga(codice, "", "", "Venduto", 1 + a);
            riga(codice.toLower(), "", "", "venduto", 2);     // the same group in another case
            riga(codice, "R", "L", "Venduto", 3);             // a variant pair with captions
            riga(codice.toLower(), "r", "", "VENDUTO", 0.5);  // a variant spelled in lower case
            riga(codice, "X", "", "Venduto", a % 2 ? 4 : -4); // a variant without caption, sold or returned
            riga(codice, "", "", QStringLiteral("Reso %1").arg(a), 5);
            if (a % 3 != 1) riga(codice, "", "", QStringLiteral("reso %1").arg(a), -5); // the return cancels it
        }
        riga(QString::fromUtf8("CAFFÈ"), "", "", "Caffè", 3);
        riga(QString::fromUtf8("caffè"), "R", "", "Caffè", 1);
        riga("ZQ1", "", "", "Zucchero", 8); // only in another case than the article's
        riga("zq1", "", "", "Zucchero", 4);
        altriPrima = altri();
        p.regola = RegolaProposta::Venduto;
        p.aumento = "10";
    }
    void riga(const QString& codice, const QString& s1, const QString& s2, const QString& descrizione, double q) {
        ++id;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC) VALUES "
             "(?, ?, 'V', 'VE', ?)",
             {kNegozio, id, QDateTime(QDate(2024, 5, 9), QTime())});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
             "RV_DESCRIZIONE, RV_QUANTITA, RV_TIPO) VALUES (?,?,1,?,?,?,?,?,'A')",
             {kNegozio, id, codice, s1, s2, descrizione, q});
    }
    // Every field of the proposal's rows, made `perFilo` rows to a thread,
    // with the articles read apart on the server or joined in its statement.
    QStringList righe(int perFilo, bool aParte = true) {
        const int prima = ordini::gRighePerFiloProposta;
        ordini::gRighePerFiloProposta = perFilo;
        ordini::gArticoliAParteProposta = aParte;
        QStringList out;
        for (const auto& r : ordini::proponiOrdine(conn(), p))
            out << QStringList{r.codice,   r.descrizione, r.desSpec1, r.desSpec2,
                               r.quantita, r.importo,     r.spec1,    r.spec2}
                       .join('|');
        ordini::gRighePerFiloProposta = prima;
        ordini::gArticoliAParteProposta = true;
        return out;
    }
    static void stesseRighe(const QStringList& attese, const QStringList& righe) {
        ASSERT_EQ(righe.size(), attese.size());
        for (qsizetype i = 0; i < attese.size(); ++i)
            EXPECT_EQ(righe[i], attese[i]) << "row " << i;
    }
    void TearDown() override {
        ordini::gConnessioneArticoliProposta.clear();
        ordini::gDopoFotografiaProposta = nullptr;
        ordini::gPuntoMetaProposta.clear();
        PropostaOrdineTest::TearDown();
    }

    ordini::ParametriProposta p;
    int id = 500;
};

// The whole shop's rows made on several threads, each a slice of the groups
// in order, and the sold rows handed to the grouping a few at a time, are
// the rows made on one from one batch; on the server, the groups joined to
// the articles read apart are the groups of the statement that joins them.
TEST_P(PropostaNegozioTest, TheWholeShopRowsOnThreadsAreTheRowsOnOne) {
    const QStringList suUno = righe(std::numeric_limits<int>::max(), false);
    // 14 articles: the plain group, the pair, the lower-case variant, the
    // sold half of the uncaptioned ones, and the returns' groups left on
    // P01, P04, ...; then the coffee's two groups and the sugar's one.
    ASSERT_EQ(suUno.size(), 14 * 3 + 7 + 5 + 3);
    EXPECT_TRUE(suUno.contains("P00|Venduto|||3,300|1,00||"));
    EXPECT_TRUE(suUno.contains("p00|VENDUTO|rosso||0,550|1,00|r|"));
    EXPECT_TRUE(suUno.contains("P01|Reso 1|||6|1,25||"));
    EXPECT_TRUE(suUno.contains("P03|Venduto|||1,100|1,75||")); // 6 sold by six
    EXPECT_FALSE(suUno.contains("P00|Reso 0|||6|1,00||"));
    EXPECT_TRUE(suUno.contains("P13|Venduto|||17,60|0,00||"));
    EXPECT_TRUE(suUno.contains("ZQ1|Zucchero|||3|0,80||")); // 12 sold by four
    for (const bool aParte : {false, true})
        for (const int perFilo : {std::numeric_limits<int>::max(), 1, 2, 7, 25}) {
            SCOPED_TRACE(testing::Message() << "apart " << aParte << ", per thread " << perFilo);
            stesseRighe(suUno, righe(perFilo, aParte));
        }
}

// The server's grouping in two halves at a folded code, the second on a
// connection of its own: before every group, at a group's code (its rows
// spelled in both cases all fall after it), between two groups, and after
// every group, the halves together are the whole, in order.
TEST_P(PropostaNegozioTest, TheWholeShopGroupedInTwoHalvesIsTheWhole) {
    const QStringList intera = righe(std::numeric_limits<int>::max(), false);
    for (const QString& punto : {QStringLiteral(" "), QStringLiteral("caffè"), QStringLiteral("p05"),
                                 QStringLiteral("p055"), QStringLiteral("zq1"), QStringLiteral("zz")}) {
        SCOPED_TRACE(punto.toStdString());
        ordini::gPuntoMetaProposta = punto;
        for (const int perFilo : {std::numeric_limits<int>::max(), 2, 7})
            stesseRighe(intera, righe(perFilo));
    }
}

// The second connection refused, or a snapshot it cannot take (another
// database's): the statement that joins the articles gives the same rows,
// whether the grouping would run whole or in halves.
TEST_P(PropostaNegozioTest, TheWholeShopRowsWithoutTheSecondConnectionAreTheSame) {
    const QStringList attese = righe(2, false);
    db::ConnectionString altroDatabase(tdb().connectionString());
    altroDatabase.set(QStringLiteral("Initial Catalog"), QStringLiteral("postgres"));
    for (const QString& punto : {QString(), QStringLiteral("p05")})
        for (const QString& stringa : {QStringLiteral("Provider=Nessuno"), altroDatabase.toString()}) {
            SCOPED_TRACE(stringa.toStdString() + " at " + punto.toStdString());
            ordini::gPuntoMetaProposta = punto;
            ordini::gConnessioneArticoliProposta = stringa;
            stesseRighe(attese, righe(2));
            stesseRighe(attese, righe(std::numeric_limits<int>::max()));
            if (!isSqlite()) {
                EXPECT_TRUE(conn().errors().isEmpty());
            }
        }
}

// A sale and a new cost committed by another workstation once the snapshot
// is taken: neither the grouping, whole or its second half (from "p00"), nor
// the articles' read sees them.
TEST_P(PropostaNegozioTest, TheWholeShopReadsSeeOneSnapshot) {
    if (isSqlite()) GTEST_SKIP() << "the file engine reads in one transaction of its own";
    const std::vector<std::tuple<QString, int, const char*, const char*>> giri{
        {QString(), 99, "P00|Venduto|||113,300|1,00||", "P01|Reso 1|||5,500|99,00||"},
        {QStringLiteral("p00"), 98, "P00|Venduto|||223,300|1,00||", "P01|Reso 1|||5,500|98,00||"}};
    int documento = 9000;
    for (const auto& [punto, costo, venduto, reso] : giri) {
        SCOPED_TRACE(punto.toStdString());
        ordini::gPuntoMetaProposta = punto;
        const QStringList prima = righe(2);
        int chiamate = 0;
        ordini::gDopoFotografiaProposta = [&, costo = costo] {
            ++chiamate;
            ++documento;
            auto altra = tdb().connect();
            db::Transaction t(*altra);
            altra->execute("UPDATE ARTICOLI SET AR_COSTO=?, AR_UDM_ACQ='kg', AR_UDM_REL=1 WHERE AR_CODICE='P01'",
                           {costo});
            altra->execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC) "
                           "VALUES (?, ?, 'V', 'VE', ?)",
                           {kNegozio, documento, QDateTime(QDate(2024, 5, 9), QTime())});
            altra->execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, "
                           "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_TIPO) VALUES (?, ?, 1, 'P00', '', '', "
                           "'Venduto', 100, 'A')",
                           {kNegozio, documento});
            t.commit();
        };
        stesseRighe(prima, righe(2));
        ASSERT_EQ(chiamate, 1);
        ordini::gDopoFotografiaProposta = nullptr;
        const QStringList dopo = righe(2);
        EXPECT_TRUE(dopo.contains(venduto));
        EXPECT_TRUE(dopo.contains(reso));
    }
}

// A supplier's sales reach their articles as the engine compares codes: the
// server folds every letter, accented ones too, the file engine the ASCII
// ones; the server the same through the index of the folded codes and
// without it.
TEST_P(PropostaOrdineTest, TheSalesRuleOfASupplierMatchesCodesAsTheEngineComparesThem) {
    art({.codice = QString::fromUtf8("Caffè"), .descrizione = "Caffè", .costo = 1});
    art({.codice = QString::fromUtf8("caffé"), .descrizione = "Caffé", .costo = 1});
    exec("UPDATE ARTICOLI SET AR_CF_CODPV=?, AR_FORNITORE='F1'", {kNegozio});
    for (const auto& [codice, q] :
         std::vector<std::pair<const char*, double>>{{"Caffè", 1}, {"CAFFÈ", 2}, {"caffé", 4}, {"CAFFÉ", 8}})
        vendita(kNegozio, QDate(2024, 5, 9), QString::fromUtf8(codice), q);
    ordini::ParametriProposta p;
    p.regola = RegolaProposta::Venduto;
    p.chiaveFornitore = kNegozio + "|F1";
    // Each article's code as folded, and its quantity.
    const QStringList attese = isSqlite() ? QStringList{"caffè|1", "caffé|4"} : QStringList{"caffè|3", "caffé|12"};
    auto lette = [&] {
        QStringList out;
        for (const auto& r : ordini::proponiOrdine(conn(), p)) out << r.codice.toLower() + "|" + r.quantita;
        out.sort();
        return out;
    };
    EXPECT_EQ(lette(), attese);
    if (isSqlite()) return;
    exec("DROP INDEX MOVIMENTI_RIGHE_RV_CODART_LOWER");
    EXPECT_EQ(lette(), attese) << "no index";
}

TEST_P(PropostaOrdineTest, TheArithmeticOfAQuantity) {
    struct Caso {
        RegolaProposta regola;
        double qua, rel;
        const char* aumento;
        float atteso;
    };
    for (const Caso& c : {Caso{RegolaProposta::ScorteMinime, 20, 0, "10", 22.0f},
                          Caso{RegolaProposta::ScorteMinime, 8, 12, "10", 8.8f},
                          Caso{RegolaProposta::Venduto, 32, 12, "0", 32.0f / 12.0f},
                          Caso{RegolaProposta::Venduto, 24, 0, "-50", 12.0f},
                          Caso{RegolaProposta::Venduto, 10, 0, "2,5", 10.25f}})
        EXPECT_FLOAT_EQ(ordini::quantitaProposta(c.regola, c.qua, c.rel, c.aumento), c.atteso);
}

class ImportaOrdineTest : public OrdiniTest {
protected:
    // An archive file of the system's schema with one order of this store.
    void SetUp() override {
        OrdiniTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(archivio.problem().isEmpty());
        auto c = archivio.connect();
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        ASSERT_TRUE(db::schema::prepareDatabase(*c, ctx).ok);
        c->execute(
            "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC, TV_COGNOME, "
            "TV_NOME, TV_STATO) VALUES (?, 5, 'O', 'OR', ?, 'ROSSI', 'SPA', 'E')",
            {kNegozio, QDateTime(QDate(2024, 3, 1), QTime())});
        c->execute("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('R', 'rosso archivio')");
        c->execute("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('A1', 'R')");
        int n = 0;
        for (auto [art, s1, q, costo] : {std::tuple{"A1", "R", 4.0, 9.5}, std::tuple{"ZZ", "", 1.0, 1.0},
                                         std::tuple{"B2", "", 2.5, 1.0}})
            c->execute(
                "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_TIPO, RV_STATO) VALUES "
                "(?,5,?,?,?,'',?,?,?,'A','E')",
                {kNegozio, ++n, art, s1, QString(art) + " archivio", q, costo});
        c->close();
        lettura.open(ordini::stringaArchivio(archivio.folder() + "banconova.db"));
    }
    TestDatabase archivio{Engine::SQLite};
    db::Connection lettura;
};

TEST_P(ImportaOrdineTest, KnownRowsComeOpenWithTheArchiveTextsAndUnknownOnesAreReported) {
    QStringList avvisi;
    const auto o = ordini::leggiOrdineEsterno(lettura, conn(), 5, [&](const QString& a) { avvisi << a; });
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->data, QDate(2024, 3, 1));
    EXPECT_EQ(o->nomeFornitore, "ROSSI SPA");
    ASSERT_EQ(o->righe.size(), 2u);
    EXPECT_EQ(o->righe[0].descrizione, "A1 archivio");
    EXPECT_EQ(o->righe[0].desSpec1, "rosso archivio");
    EXPECT_EQ(o->righe[0].importo, "9,50");
    EXPECT_EQ(o->righe[1].quantita, "2,5");
    EXPECT_FALSE(o->righe[0].evasa);
    EXPECT_EQ(avvisi, QStringList{"L'articolo 'ZZ' non esiste localmente, la riga non verrà caricata"});
    // All unknown: one notice each, no rows.
    exec("DELETE FROM ARTICOLI");
    avvisi.clear();
    const auto vuoto = ordini::leggiOrdineEsterno(lettura, conn(), 5, [&](const QString& a) { avvisi << a; });
    ASSERT_TRUE(vuoto.has_value());
    EXPECT_TRUE(vuoto->righe.empty());
    EXPECT_EQ(avvisi.size(), 3);
    // Not in the archive; and the archive is never written.
    EXPECT_FALSE(ordini::leggiOrdineEsterno(lettura, conn(), 6, {}).has_value());
    EXPECT_THROW(lettura.execute("DELETE FROM MOVIMENTI_RIGHE"), RuntimeError);
}

// An archive row named by a code that is a barcode here is ordered under its
// article: saving the imported order puts the quantity on order on the
// article's stock row.
TEST_P(ImportaOrdineTest, RowsNamedByALocalBarcodeComeUnderTheirArticle) {
    barcodeProva("A1");
    struct Caso {
        const char* caso;
        const char* codice;
        const char* spec1;
        double quantita;
        const char* riga; // code|variant ids|variant descriptions|quantity, none when left out
    };
    const std::vector<Caso> casi = {
        {"own code", "A1", "", 1, "A1|||||1"},
        {"barcode of the article", "800100", "", 2, "A1|||||2"},
        {"barcode of a variant", "800200", "", 4, "A1|ROSSO||rosso||4"},
        {"barcode of a variant on a row with its own", "800200", "R", 8, "A1|R||||8"},
        {"code of no article", "ZZ", "", 16, nullptr},
    };
    {
        auto c = archivio.connect();
        c->execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_DATDOC) "
                   "VALUES (?, 7, 'O', 'OR', ?)",
                   {kNegozio, QDateTime(QDate(2024, 3, 1), QTime())});
        int n = 0;
        for (const Caso& x : casi)
            c->execute(
                "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_TIPO) VALUES (?,7,?,?,?,'','riga',?,1,'A')",
                {kNegozio, ++n, x.codice, x.spec1, x.quantita});
        c->close();
    }
    const auto o = ordini::leggiOrdineEsterno(lettura, conn(), 7, {});
    ASSERT_TRUE(o.has_value());
    size_t n = 0;
    for (const Caso& x : casi) {
        if (!x.riga) continue;
        ASSERT_LT(n, o->righe.size()) << x.caso;
        const ordini::RigaOrdine& r = o->righe[n++];
        EXPECT_EQ(QStringList({r.codice, r.spec1, r.spec2, r.desSpec1, r.desSpec2, r.quantita}).join('|'),
                  QString(x.riga))
            << x.caso;
    }
    EXPECT_EQ(o->righe.size(), n);

    ASSERT_EQ(ordini::salvaOrdine(conn(), ordine(ordini::TipoOrdine::Fornitore, o->righe)).esito,
              ordini::EsitoOrdine::Fatto);
    EXPECT_EQ(rows("SELECT MG_CODART, MG_SPECIF1, MG_Q_ORD FROM MAGAZZINO WHERE MG_CODPV=? "
                   "ORDER BY MG_CODART, MG_SPECIF1",
                   {kNegozio}),
              (QStringList{"A1||3", "A1|R|8", "A1|ROSSO|4"}));
}

class ListaImpegniTest : public OrdiniTest {};

TEST_P(ListaImpegniTest, OpenCustomerOrdersOfEveryStoreWithAndWithoutVariantCaptions) {
    spec1("R", "rosso");
    auto o = ordine(ordini::TipoOrdine::Cliente, {riga("A1", "2", "1"), riga("A1", "3", "1")});
    o.righe[0].spec1 = "R";
    ASSERT_EQ(ordini::salvaOrdine(conn(), o).esito, ordini::EsitoOrdine::Fatto);
    const auto chiuso =
        ordini::salvaOrdine(conn(), ordine(ordini::TipoOrdine::Cliente, {riga("A1", "9", "1")}));
    exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='E' WHERE TV_ID=?", {qlonglong(chiuso.id)});
    auto l = ordini::leggiListaImpegni(conn());
    EXPECT_EQ(l.intestazioni, (QStringList{"codice", "descrizione", "quantità"}));
    // Another store's open order counts too.
    EXPECT_EQ(l.righe, (QList<QStringList>{{"A1", "", "10"}, {"A1", "A1 desc", "5"}}));
    gNomeSpec1 = "colore";
    gNomeSpec2 = "taglia";
    l = ordini::leggiListaImpegni(conn());
    EXPECT_EQ(l.intestazioni, (QStringList{"codice", "descrizione", "colore", "taglia", "quantità"}));
    EXPECT_EQ(l.righe, (QList<QStringList>{{"A1", "", "", "", "10"},
                                           {"A1", "A1 desc", "", "", "3"},
                                           {"A1", "A1 desc", "rosso", "", "2"}}));
}

BN_ON_BOTH_ENGINES(ScorteMinimeTest);
BN_ON_BOTH_ENGINES(PropostaOrdineTest);
BN_ON_BOTH_ENGINES(PropostaNegozioTest);
BN_ON_BOTH_ENGINES(ImportaOrdineTest);
BN_ON_BOTH_ENGINES(ListaImpegniTest);

} // namespace
} // namespace bn::test
