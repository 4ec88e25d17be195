// Bulk price changes: the formulas, the list and the save on both engines,
// and the window through its controls.
#include "masterdata/articles/ModificaPrezzi.h"
#include "masterdata/articles/frmModificaPrezzi.h"

#include "base/Clock.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cmath>

namespace bn::test {
namespace {

using articoli::RigaPrezzo;

// Builds a row without a code or an offer, which is all the formula and model tests need. Rows are
// selected unless told otherwise, because the formulas pass over unselected ones.
RigaPrezzo riga(double costo, double prezzo, std::optional<double> iva, bool sel = true) {
    RigaPrezzo r;
    r.costo = costo;
    r.prezzo = prezzo;
    r.aliquota = iva;
    r.selezionata = sel;
    return r;
}

TEST(FormulePrezzi, PercentualeECalcolo) {
    // -10 % on 20,00 gives 18,00; cost and price together; unselected rows untouched.
    std::vector<RigaPrezzo> righe{riga(10, 20, 22), riga(5, 8, 22, false)};
    // The third argument turns the change on for the cost and the fourth for the price. The second
    // call below passes false and true, so the cost stays at 9 while the price goes from 18 to 27,
    // counted on the value the first call left.
    articoli::applicaPercentuale(righe, -10, true, true);
    EXPECT_DOUBLE_EQ(righe[0].prezzo, 18);
    EXPECT_DOUBLE_EQ(righe[0].costo, 9);
    EXPECT_TRUE(righe[0].modificata);
    EXPECT_DOUBLE_EQ(righe[1].prezzo, 8);
    EXPECT_FALSE(righe[1].modificata);
    articoli::applicaPercentuale(righe, 50, false, true);
    EXPECT_DOUBLE_EQ(righe[0].costo, 9);
    EXPECT_DOUBLE_EQ(righe[0].prezzo, 27);

    // Markup: cost 10 plus 50 % is 15 net, and 22 % VAT makes it 18,30. Discount: price 18,30
    // without 22 % VAT is 15 net, and 50 % off leaves a cost of 7,50. The discount is taken off
    // the net price and is not the inverse of the markup, which would give 10.
    struct Caso {
        double costo, prezzo;
        std::optional<double> iva;
        double r;
        bool ricarico, sconto;
        double costoAtteso, prezzoAtteso;
    } casi[] = {
        {10, 0, 22, 50, true, false, 10, 18.30},
        {10, 0, 10, 50, true, false, 10, 16.50},
        {10, 0, std::nullopt, 50, true, false, 10, 15}, // no VAT code: rate 0
        {0, 18.30, 22, 50, false, true, 7.50, 18.30},
        {0, 18.30, std::nullopt, 50, false, true, 9.15, 18.30},
        {10, 18.30, 22, 50, true, true, 10, 18.30}, // markup wins
    };
    for (const Caso& c : casi) {
        std::vector<RigaPrezzo> v{riga(c.costo, c.prezzo, c.iva)};
        articoli::applicaCalcolo(v, c.r, c.ricarico, c.sconto);
        // The tolerance is needed because 18,30 and 1,22 have no exact binary form, so the
        // products can differ from the literals in the last bits.
        EXPECT_NEAR(v[0].costo, c.costoAtteso, 1e-9) << c.costo << " " << c.prezzo;
        EXPECT_NEAR(v[0].prezzo, c.prezzoAtteso, 1e-9) << c.costo << " " << c.prezzo;
    }
    // Neither box: nothing changes, nothing is marked.
    std::vector<RigaPrezzo> v{riga(10, 20, 22)};
    articoli::applicaCalcolo(v, 50, false, false);
    EXPECT_FALSE(v[0].modificata);
}

// The model gets the first rows at once and a function that reads the others. The function must
// run a single time: the second caricaTutto finds nothing pending, so the count stays at 1 + 2
// rows and the counter at 1.
TEST(ModelloPrezzi, IlRestoSiLeggeQuandoServe) {
    articoli::ModelloPrezzi m;
    int letture = 0;
    m.imposta({riga(1, 2, 22)}, [&] {
        ++letture;
        return std::vector<RigaPrezzo>{riga(3, 4, 22), riga(5, 6, 22)};
    });
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.canFetchMore({}));
    m.caricaTutto();
    m.caricaTutto();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(letture, 1);
    EXPECT_FALSE(m.canFetchMore({}));
    // A new list drops what was left of the old one.
    m.imposta({riga(1, 2, 22)}, [&] { return std::vector<RigaPrezzo>{riga(3, 4, 22)}; });
    // Setting a list without a function must also forget the pending one. Otherwise the next fetch
    // would append rows of the previous filter to the new list.
    m.imposta({});
    EXPECT_FALSE(m.canFetchMore({}));
}

// Three articles that differ in the columns the list has to interpret: a missing VAT code, an
// offer that is null, 0 or a real code, and a category code holding an apostrophe. The tests below
// count on these exact rows, so a new article here changes their expected lists and totals.
class ModificaPrezziTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The window is created without a connection argument, while the list and save functions
        // are handed conn(). The global string therefore has to name the test database before a
        // window is built.
        gConnectionString = tdb().connectionString();
        // Cell texts are compared as shown, for instance 18,00, so the money format is fixed to
        // two decimals.
        gFormatoValuta = QStringLiteral("#,##0.00");
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID,RP_DESCRIZIONE,RP_CODIVA) VALUES (2,'Bevande',2)"));
        exec(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE,CM1_DESCRIZIONE) VALUES ('C''1','Pasta')"));
        exec(QStringLiteral("INSERT INTO OFFERTESPECIALI (OS_CODICE,OS_DESCRIZIONE,OS_TIPO,OS_QUANTITA,"
                            "OS_QUANTITA_PAGATA,OS_SCONTO) VALUES (4,'3 per 2','Q',3,2,0)"));
        // A1 has a null offer and C3 has offer 0; both must read as "0" in the list. C3 also has
        // no VAT code, which must give an empty rate.
        aggiungi(QStringLiteral("A1"), QStringLiteral("Acqua"), 2, 2, QString(), QVariant());
        aggiungi(QStringLiteral("B2"), QStringLiteral("Biscotti"), 1, 1, QStringLiteral("C'1"), 4);
        aggiungi(QStringLiteral("C3"), QStringLiteral("Caffe"), 1, QVariant(), QString(), 0);
    }
    void TearDown() override {
        // Puts the global back before the base class takes its part down, so that later tests do
        // not inherit this test's connection string.
        gConnectionString = m_conn;
        ArticoliTest::TearDown();
    }
    // Every article starts at cost 10 and price 20, the figures the expected results are worked
    // out from. An empty category is stored as null, and the values are bound, so codes with
    // quotes need no escaping.
    void aggiungi(const QString& codice, const QString& descrizione, int reparto, const QVariant& iva,
                  const QString& cat, const QVariant& promo) {
        exec(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE,AR_REPARTO,AR_CODIVA,AR_COSTO,AR_PREZZO,"
                            "AR_UDM_ACQ,AR_UDM_VEN,AR_CATMER1,AR_CODPROMO) VALUES (?,?,?,?,10,20,'pz','pz',?,?)"),
             {codice, descrizione, reparto, iva, cat.isEmpty() ? QVariant() : QVariant(cat), promo});
    }
    // The engine refuses every change of one article.
    void rifiutaArticolo(const QString& codice) {
        // The code is pasted into the trigger's text, so it must not contain an apostrophe. On
        // SQLite, ABORT undoes the refused statement but leaves the transaction open; on
        // PostgreSQL an exception makes the whole transaction unusable unless the work is set back
        // to a savepoint. The save has to cope with both.
        if (isSqlite()) {
            exec(QStringLiteral("CREATE TRIGGER RIFIUTA_ART BEFORE UPDATE ON ARTICOLI WHEN OLD.AR_CODICE='%1' "
                                "BEGIN SELECT RAISE(ABORT,'rifiutato'); END")
                     .arg(codice));
        } else {
            // RETURN NEW lets the other articles through: a BEFORE trigger that returned null
            // would silently drop their updates as well.
            exec(QStringLiteral("CREATE OR REPLACE FUNCTION rifiuta_art() RETURNS trigger AS $$ BEGIN "
                                "IF OLD.AR_CODICE='%1' THEN RAISE EXCEPTION 'rifiutato'; END IF; RETURN NEW; "
                                "END $$ LANGUAGE plpgsql")
                     .arg(codice));
            exec(QStringLiteral("CREATE TRIGGER RIFIUTA_ART BEFORE UPDATE ON ARTICOLI FOR EACH ROW "
                                "EXECUTE FUNCTION rifiuta_art()"));
        }
    }

private:
    // The initialiser runs when the fixture is constructed, before SetUp replaces the global, so
    // it holds the value to restore.
    QString m_conn = gConnectionString;
};

TEST_P(ModificaPrezziTest, ElencoESalvataggio) {
    using articoli::FiltroPrezzi;
    // Flattens a list to code/offer pairs in the order returned, so one comparison checks the
    // filter, the order and how the offer is read.
    auto codici = [](const std::vector<RigaPrezzo>& v) {
        QStringList out;
        for (const auto& r : v) out << r.codice + QLatin1Char('/') + r.codPromo;
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::Tutti, {})), QStringLiteral("A1/0 B2/4 C3/0"));
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::Reparto, 1)), QStringLiteral("B2/4 C3/0"));
    // The key is passed as the plain text C'1. It must reach the query without breaking the
    // statement.
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::CatMer1, QStringLiteral("C'1"))),
              QStringLiteral("B2/4"));
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::CatMer2, QStringLiteral("X"))), QString());
    // A page and the rest after it.
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::Tutti, {}, 2)), QStringLiteral("A1/0 B2/4"));
    // The last two arguments are the number of rows and how many to skip. A number of 0 means no
    // limit, so skipping two of three articles leaves C3.
    EXPECT_EQ(codici(articoli::elencoPrezzi(conn(), FiltroPrezzi::Tutti, {}, 0, 2)), QStringLiteral("C3/0"));

    std::vector<RigaPrezzo> v = articoli::elencoPrezzi(conn(), FiltroPrezzi::Tutti, {});
    ASSERT_EQ(v.size(), 3u);
    // A1 takes VAT code 2, whose rate is 10. For C3 the rate is an empty optional, which the
    // markup formula counts as 0.
    EXPECT_EQ(v[0].aliquota, 10);
    EXPECT_FALSE(v[2].aliquota);
    EXPECT_DOUBLE_EQ(v[0].costo, 10);
    v[0].prezzo = 12.3456789;
    v[0].codPromo = QStringLiteral("4");
    v[0].modificata = true;
    // B2 asks to drop its offer. Since its write is refused, offer 4 must still be in the table at
    // the end.
    v[1].codPromo = QStringLiteral("0");
    v[1].modificata = true;
    v[2].prezzo = 30;
    v[2].modificata = true;
    // An article another workstation deleted meanwhile, and one whose write
    // the engine refuses.
    exec(QStringLiteral("DELETE FROM ARTICOLI WHERE AR_CODICE='C3'"));
    // Both the deletion and the trigger come after the list was read, so the save works from rows
    // that no longer match the database.
    rifiutaArticolo(QStringLiteral("B2"));
    // The result counts the refused rows. B2 is the one, and it keeps its mark so that a later
    // save tries it again; the deleted C3 is not counted and loses its mark, as there is nothing
    // left to write.
    EXPECT_EQ(articoli::salvaPrezzi(conn(), v), 1);
    EXPECT_FALSE(v[0].modificata);
    EXPECT_TRUE(v[1].modificata);
    EXPECT_FALSE(v[2].modificata);
    // A1 is stored although B2 was refused in the same save: one bad row must not undo the others.
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE, AR_PREZZO, AR_CODPROMO FROM ARTICOLI ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("A1|12.3457|4"), QStringLiteral("B2|20|4")}));
}

// The save writes what writing the marked rows one by one leaves, whatever
// the engine: decimals rounded to four places, texts with quotes and accented
// letters, a code in another case than the stored one, a code with the
// characters that delimit a list of texts, a code listed twice (its last
// values), rows not marked left alone,
// an article gone meanwhile, more rows than one statement takes.
TEST_P(ModificaPrezziTest, SalvataggioComeRigaPerRiga) {
    const QDateTime adesso(QDate(2026, 3, 2), QTime(9, 30));
    // With the clock fixed, the change time of each written row is known exactly, and the count on
    // AR_UMOD further down can tell written rows from untouched ones.
    Clock::setFixed(adesso);
    aggiungi(QStringLiteral("CÀ'5"), QStringLiteral("Caffè d'orzo"), 1, 1, QString(), QVariant());
    aggiungi(QStringLiteral("Q\",\"A\\{}"), QStringLiteral("Segni"), 1, 1, QString(), QVariant());
    {
        // One transaction spares a commit for each of the 520 inserts. With the three articles of
        // the fixture and the two above, the table holds 525.
        db::Transaction tx(conn());
        for (int i = 0; i < 520; ++i)
            aggiungi(QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Gomma"), 2, 1, QString(),
                     QVariant());
        tx.commit();
    }
    std::vector<RigaPrezzo> v = articoli::elencoPrezzi(conn(), articoli::FiltroPrezzi::Tutti, {});
    ASSERT_EQ(v.size(), 525u);
    // Finds a row whatever the case of the code, so b2 yields the row of B2. The reference points
    // into v and is valid only until v grows, which is why the loop below copies the row before
    // push_back.
    auto cerca = [&](const QString& codice) -> RigaPrezzo& {
        for (RigaPrezzo& r : v)
            if (r.codice.compare(codice, Qt::CaseInsensitive) == 0) return r;
        throw std::runtime_error("missing");
    };
    // Two values lie halfway between two four-place decimals, and the even neighbour is expected:
    // cost 0.00005 is stored as 0 and price 4.44445 as 4.4444. An empty offer is stored as 0.
    struct Caso {
        const char* codice;
        double costo, prezzo;
        const char* promo;
    } casi[] = {
        {"A1", 0.00005, 12.3456789, "4"}, {"b2", 1234.5, 0.1, "0"}, {"CÀ'5", 7.25, 9.99, ""},
        {"C3", 1, 30, "4"},               {"C3", 2, 31, "0"},     {"G0007", 3.3333333, 4.44445, "4"},
        {"Q\",\"A\\{}", 1.5, 2.5, "4"},
    };
    for (const Caso& c : casi) {
        RigaPrezzo r = cerca(QString::fromUtf8(c.codice));
        // The row carries the code as written in the case, not as stored, so b2 must still update
        // B2.
        r.codice = QString::fromUtf8(c.codice);
        r.costo = c.costo;
        r.prezzo = c.prezzo;
        r.codPromo = QString::fromLatin1(c.promo);
        r.modificata = true;
        // The changed copy goes to the end and the original stays in the list unmarked. C3 is thus
        // listed three times, twice marked, and the last values, 2 and 31, must win.
        v.push_back(r);
    }
    // Two generated rows in three marked, with a price of their own.
    auto generata = [](const QString& codice) {
        // Gives the number of a generated article, 12 for G0012, and -1 for all other rows. G0007
        // is left out because it has its own case above.
        return codice.startsWith(QLatin1Char('G')) && codice != QLatin1String("G0007") ? codice.mid(1).toInt() : -1;
    };
    for (RigaPrezzo& r : v) {
        const int n = generata(r.codice);
        if (n < 0) continue;
        // The price changes in memory for unmarked rows too. Their stored price must stay 20,
        // which shows that the mark decides what is written and not a difference in value.
        r.prezzo = 1.01 + n / 100.0;
        r.modificata = n % 3 != 0;
    }
    // Z9 was never inserted, which to the save looks the same as an article deleted in the
    // meantime.
    RigaPrezzo sparito;
    sparito.codice = QStringLiteral("Z9");
    sparito.modificata = true;
    v.push_back(sparito);

    // Z9 does not count as refused, so the result is 0. All marks must be cleared, including that
    // of the first C3 row, whose values were replaced by the later one.
    EXPECT_EQ(articoli::salvaPrezzi(conn(), v), 0);
    for (const RigaPrezzo& r : v) EXPECT_FALSE(r.modificata) << r.codice.toStdString();
    Clock::reset();
    const QStringList dopo = rows(QStringLiteral(
        "SELECT AR_CODICE, AR_COSTO, AR_PREZZO, AR_CODPROMO FROM ARTICOLI WHERE AR_CODICE NOT LIKE 'G%' "
        "ORDER BY AR_CODICE"));
    EXPECT_EQ(dopo, (QStringList{QStringLiteral("A1|0|12.3457|4"), QStringLiteral("B2|1234.5|0.1|0"),
                                 QStringLiteral("C3|2|31|0"), QString::fromUtf8("CÀ'5|7.25|9.99|0"),
                                 QStringLiteral("Q\",\"A\\{}|1.5|2.5|4")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE, AR_COSTO, AR_PREZZO FROM ARTICOLI WHERE AR_CODICE='G0007'")),
              QStringList{QStringLiteral("G0007|3.3333|4.4444")});
    // The generated rows: the marked ones with their new price and change
    // time, the others as they were.
    double somma = 0;
    int marcate = 0;
    for (int n = 0; n < 520; ++n) {
        // G0007 has been checked by itself and is left out of the SUM below as well, so it must
        // not enter the expected total.
        if (n == 7) continue;
        // Works out the expected total in the same way as the table should hold it: G0001 is
        // marked and costs 1,02, while G0003 is not and stays at 20.
        somma += n % 3 != 0 ? std::round((1.01 + n / 100.0) * 10000) / 10000 : 20;
        marcate += n % 3 != 0 ? 1 : 0;
    }
    EXPECT_NEAR(scalar(QStringLiteral("SELECT SUM(AR_PREZZO) FROM ARTICOLI WHERE AR_CODICE LIKE 'G%' AND "
                                      "AR_CODICE<>'G0007'"))
                    .toDouble(),
                somma, 1e-6);
    // The 6 are the distinct articles of the cases above: seven cases, with C3 twice. Of the
    // generated ones 345 are marked, so 351 rows must carry the fixed time.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE AR_UMOD=?"), {adesso}), marcate + 6);
    // The save only updates. Had it inserted missing articles, Z9 would make the count 526.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")), 525);
}

// On the server each saved row's new version stays on the row's own page,
// so the save writes no index entry: a department whose rows fill their
// pages, as the card and the import write them, saved for the first time.
TEST_P(ModificaPrezziTest, OgniRigaRestaNellaSuaPagina) {
    if (isSqlite()) GTEST_SKIP() << "server storage";
    {
        db::Transaction tx(conn());
        // The change time and the offer are filled from the start, so for these rows the save
        // replaces values and does not make the row longer by filling a null.
        for (int i = 0; i < 300; ++i)
            exec(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE,AR_REPARTO,AR_CODIVA,AR_COSTO,"
                                "AR_PREZZO,AR_UDM_ACQ,AR_UDM_VEN,AR_CODPROMO,AR_UMOD) VALUES (?,?,2,2,10,20,'pz',"
                                "'pz',0,?)"),
                 {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')),
                  QStringLiteral("Articolo di prova numero %1").arg(i), QDateTime(QDate(2026, 1, 5), QTime(8, 0))});
        tx.commit();
    }
    // On PostgreSQL ctid is the pair of page and position within the page. Read as a point, its
    // first coordinate is the page number; the position is left out because a new row version
    // always takes another one.
    const QString pagine = QStringLiteral("SELECT AR_CODICE, (ctid::text::point)[0] FROM ARTICOLI ORDER BY AR_CODICE");
    const QStringList prima = rows(pagine);
    std::vector<RigaPrezzo> v = articoli::elencoPrezzi(conn(), articoli::FiltroPrezzi::Reparto, 2);
    for (RigaPrezzo& r : v) {
        r.prezzo += 0.01;
        r.modificata = true;
    }
    // This has to stop the test on failure: rows that were not written would also be found on
    // their old page, and the comparison would pass for the wrong reason.
    ASSERT_EQ(articoli::salvaPrezzi(conn(), v), 0);
    const QStringList dopo = rows(pagine);
    ASSERT_EQ(dopo.size(), prima.size());
    QStringList spostate;
    // Collects each row that moved with its page before and after, so a failure shows which rows
    // and how many.
    for (qsizetype i = 0; i < prima.size(); ++i)
        if (dopo[i] != prima[i]) spostate << prima[i] + QStringLiteral(" -> ") + dopo[i];
    EXPECT_EQ(spostate, QStringList());
}

// A price raised by a percentage is the price the grid shows, the database
// keeps and the till charges: 0,39 plus 10 % is 0,43, not 0,429. Every
// heading of the grid shows whole.
TEST_P(ModificaPrezziTest, UnPrezzoCambiatoDiPercentualeSiSalvaComeSiVede) {
    // With 10 % more, the price 0,39 gives 0,429 and must be cut to the cent, while the cost 0,30
    // gives 0,33.
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_PREZZO=0.39, AR_COSTO=0.3 WHERE AR_CODICE='A1'"));
    frmModificaPrezzi f;
    for (int i = 0; i < 8; ++i)
        EXPECT_GE(f.iGrid->columnWidth(i), f.iGrid->horizontalHeader()->sectionSizeHint(i))
            << f.modello().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    f.cmdAggiornaLista->Click();
    auto& m = f.modello();
    ASSERT_EQ(m.index(0, articoli::ModelloPrezzi::Codice).data().toString(), QStringLiteral("A1"));
    m.setData(m.index(0, articoli::ModelloPrezzi::Sel), Qt::Checked, Qt::CheckStateRole);
    f.txMagSco->setText(QStringLiteral("10"));
    f.ckPrezzo->setChecked(true);
    f.ckCosto->setChecked(true);
    f.cmdApplica->Click();
    EXPECT_EQ(m.index(0, articoli::ModelloPrezzi::Prezzo).data().toString(), QStringLiteral("0,43"));
    f.cmdSalva->Click();
    // The price to the cent; a cost keeps its four decimals.
    EXPECT_EQ(rows(QStringLiteral("SELECT CAST(ROUND(AR_PREZZO * 10000) AS INTEGER), "
                                  "CAST(ROUND(AR_COSTO * 10000) AS INTEGER) FROM ARTICOLI WHERE AR_CODICE='A1'")),
              QStringList{QStringLiteral("4300|3300")});
    EXPECT_DOUBLE_EQ(articoli::prezzoAlCentesimo(0.429), 0.43);
    // As binary numbers 1.005 and 2.675 lie just below the half cent, so scaling and rounding them
    // plainly can give 1.00 and 2.67. The function has to round the decimal value as read, with
    // halves going away from zero.
    EXPECT_DOUBLE_EQ(articoli::prezzoAlCentesimo(1.005), 1.01);
    EXPECT_DOUBLE_EQ(articoli::prezzoAlCentesimo(-2.675), -2.68);
}

TEST_P(ModificaPrezziTest, FinestraAttraversoIControlli) {
    frmModificaPrezzi f;
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    // isHidden is used because the window has not been shown yet: isVisible would be false for
    // every control, whatever the window had set.
    EXPECT_TRUE(f.cbCat->isHidden());
    EXPECT_FALSE(f.cmdApplica->isEnabled());
    EXPECT_FALSE(f.cmdCalcola->isEnabled());

    // Filter by department.
    f.opTipoSel[1]->click();
    EXPECT_FALSE(f.cbCat->isHidden());
    f.cbCat->setCurrentIndex(f.cbCat->findText(QStringLiteral("Alimentari")));
    f.cmdAggiornaLista->Click();
    auto& m = f.modello();
    // Department 1 holds B2 and C3. A1 belongs to department 2 and must stay out of the list and
    // out of the save at the end.
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.index(0, articoli::ModelloPrezzi::Codice).data().toString(), QStringLiteral("B2"));
    EXPECT_EQ(m.index(0, articoli::ModelloPrezzi::Promo).data().toString(), QStringLiteral("3 per 2"));
    EXPECT_EQ(m.index(1, articoli::ModelloPrezzi::Promo).data().toString(), QStringLiteral("- nessuna promozione -"));

    // Select all and lower prices by 10 %.
    f.stMultiButton1->Click();
    f.txMagSco->setText(QStringLiteral("-10"));
    f.ckPrezzo->setChecked(true);
    // The button needs a box that says what to change: it was disabled at the start and is enabled
    // once the percentage and the price box are set.
    EXPECT_TRUE(f.cmdApplica->isEnabled());
    f.cmdApplica->Click();
    EXPECT_EQ(m.index(0, articoli::ModelloPrezzi::Prezzo).data().toString(), QStringLiteral("18,00"));
    EXPECT_TRUE(f.cmdSalva->isEnabled());

    // The markup box wins over the discount box.
    f.ckRicSco[0]->setChecked(true);
    f.ckRicSco[1]->setChecked(true);
    EXPECT_TRUE(f.ckRicSco[0]->isChecked());
    EXPECT_FALSE(f.ckRicSco[1]->isChecked());
    f.txRicSco->setText(QStringLiteral("50"));
    // Only the first row is ticked again, so the calculation must leave the second at the 18,00 of
    // the previous step.
    f.cmdDeselezionaTutto->Click();
    m.setData(m.index(0, articoli::ModelloPrezzi::Sel), Qt::Checked, Qt::CheckStateRole);
    f.cmdCalcola->Click();
    // The earlier 10 % cut applied to the price only, so the cost is still 10: 10 plus 50 % and 22
    // % VAT is 18,30, whatever the price was before.
    EXPECT_EQ(m.index(0, articoli::ModelloPrezzi::Prezzo).data().toString(), QStringLiteral("18,30"));
    EXPECT_EQ(m.index(1, articoli::ModelloPrezzi::Prezzo).data().toString(), QStringLiteral("18,00"));
    f.ckRicSco[0]->setChecked(false);
    EXPECT_FALSE(f.cmdCalcola->isEnabled());

    // The offer cell through its drop-down list.
    const QModelIndex promo = m.index(1, articoli::ModelloPrezzi::Promo);
    f.iGrid->setCurrentIndex(promo);
    f.iGrid->edit(promo);
    // The drop-down exists only while the cell is being edited, so it is looked up by object name
    // after edit() has opened it.
    auto* cb = f.iGrid->findChild<QComboBox*>(QStringLiteral("PROMO"));
    ASSERT_TRUE(cb);
    cb->setCurrentIndex(cb->findText(QStringLiteral("3 per 2")));
    f.iGrid->setCurrentIndex(m.index(1, articoli::ModelloPrezzi::Codice)); // commits the editor
    // The display role gives the offer's name and the edit role its code, which is what gets
    // saved.
    EXPECT_EQ(m.index(1, articoli::ModelloPrezzi::Promo).data(Qt::EditRole).toString(), QStringLiteral("4"));

    f.cmdSalva->Click();
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    // A1 was not in the filtered list and keeps even its null offer. C3 has the lowered price and
    // the offer chosen in the cell.
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE, AR_PREZZO, AR_CODPROMO FROM ARTICOLI ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("A1|20|<null>"), QStringLiteral("B2|18.3|4"), QStringLiteral("C3|18|4")}));

    // Closing after a change asks; No keeps the window.
    f.show();
    // An edit typed in the grid, with a decimal comma, marks the row just as the buttons do, so
    // saving is possible again.
    m.setData(m.index(0, articoli::ModelloPrezzi::Costo), QStringLiteral("11,5"), Qt::EditRole);
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    // The answers are used in order: 7 is No and leaves the window open, 6 is Yes and closes it.
    // The question must come back at the second attempt because the change is still unsaved.
    msgs.expect(QStringLiteral("Ci sono modifiche non salvate che proseguendo andranno perse. Confermi?"), 7)
        .expect(QStringLiteral("Ci sono modifiche non salvate che proseguendo andranno perse. Confermi?"), 6);
    f.cmdEsci->Click();
    EXPECT_TRUE(f.isVisible());
    f.cmdEsci->Click();
    EXPECT_FALSE(f.isVisible());
}

// Tests written with TEST_P run only once they are instantiated, here for both engines. The two
// plain TEST blocks at the top need no database and run once.
BN_ON_BOTH_ENGINES(ModificaPrezziTest);

} // namespace
} // namespace bn::test
