// The meal-voucher invoice: the totals of the period by voucher type, the
// invoice at a fixed 10 % VAT with its rows and cash row, a fault at each
// write; on both engines, another store's vouchers staying out.
#include "cash/FatturaBuoniPasto.h"
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "core/StampeDocumenti.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

// These tests seed voucher cash rows on the edges of the period, then call AggiornaBuoniPasto for
// the totals and EmettiFatturaBuoniPasto for the invoice. Rows of the first call are passed to the
// second with their one-based list position, and the result is read back from the tables. The
// fixture swaps the print hook, the table lock hook, the clock and the operator's right, all of
// them global, and TearDown puts them back. The dt helper turns the text timestamps used
// throughout into date-times.
QDateTime dt(const char* t) {
    return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class FatturaBuoniPastoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it is tested here
        // before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // The fixed day gives the invoice its date and the receivable its due date: thirty days
        // after 9 March 10:00 is 8 April 10:00.
        Clock::setFixed(dt("2026-03-09 10:00:00"));
        m_stampe = stampeDocumenti();
        // Printing is replaced by a list of the ids sent to it. The lambda holds this fixture's
        // pointer, so it must not outlive the test.
        stampeDocumenti().fattura = [this](db::Connection&, int32_t id, bool) { stampate << id; };
        // The table names arrive as one text joined by '|' and are split before BloccaTabelle gets
        // them.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR) VALUES "
             "('NEG1', 'F1', 'Ticket', 'Spa', 1)");
        exec("DELETE FROM BUONIPASTO");
        // The three types cover a commission of 30, a missing one and a zero one. The blanks
        // around Ticket show that the list sorts on the stored text but shows it trimmed.
        exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_SCONTO) VALUES (3, ' Ticket ', 30), "
             "(4, 'Edenred', NULL), (5, 'Zeta', 0)");
        // A voucher's CA_TOTALE is 1000 plus its BP_CODICE, so 1003 is type 3. The 1003 rows sit
        // on the first instant of the period, inside it, on its last second and one second past
        // it. 1099 matches no type, 2003 lies outside the thousand, and ALTRO is another store:
        // none of these may be counted.
        for (const auto& [pv, quando, totale, importo] : QList<std::tuple<const char*, const char*, int, double>>{
                 {"NEG1", "2026-03-01 00:00:00", 1003, 10}, {"NEG1", "2026-03-05 12:00:00", 1003, 10},
                 {"NEG1", "2026-03-09 23:59:59", 1003, 10}, {"NEG1", "2026-03-10 00:00:00", 1003, 10},
                 {"NEG1", "2026-03-02 00:00:00", 1004, 20}, {"NEG1", "2026-03-02 00:00:00", 1005, 100},
                 {"NEG1", "2026-03-02 00:00:00", 1099, 7},  {"NEG1", "2026-03-02 00:00:00", 2003, 7},
                 {"ALTRO", "2026-03-02 00:00:00", 1003, 50}})
            exec("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO) VALUES (?,?,'V',?,?)",
                 {pv, dt(quando), totale, importo});
    }
    void TearDown() override {
        stampeDocumenti() = m_stampe;
        impostaBloccoTabelle({});
        gOpAdmin = m_admin;
        Clock::reset();
        ServicesTest::TearDown();
    }
    // The end is a date while the start is a date-time: the row of 23:59:59 on 9 March still
    // counts. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
    // value.
    QList<QStringList> lista() {
        QList<QStringList> righe;
        EXPECT_TRUE(AggiornaBuoniPasto(conn(), kNegozio, dt("2026-03-01 00:00:00"), QDate(2026, 3, 9), righe));
        return righe;
    }

    bool m_admin = false;
    StampeDocumenti m_stampe;
    QList<int32_t> stampate;
};

TEST_P(FatturaBuoniPastoTest, TotalsOfThePeriodByVoucherType) {
    // Three of 10,00 at 30 % give 21,00; a type without commission counts at 0 %;
    // the order is the stored description's, leading blank included.
    EXPECT_EQ(lista(), (QList<QStringList>{{"1003", "Ticket", "3", "21,00"},
                                           {"1004", "Edenred", "1", "20,00"},
                                           {"1005", "Zeta", "1", "100,00"}}));
    QList<QStringList> righe;
    // Starting one second after the voucher of 12:00:00 leaves it out, so one voucher of 10,00
    // remains, worth 7,00 after 30 %.
    ASSERT_TRUE(AggiornaBuoniPasto(conn(), kNegozio, dt("2026-03-05 12:00:01"), QDate(2026, 3, 9), righe));
    EXPECT_EQ(righe, (QList<QStringList>{{"1003", "Ticket", "1", "7,00"}}));
    // A start later than the end gives an empty list and no error. The list still holds the row of
    // the call before, so this also shows that it is cleared.
    ASSERT_TRUE(AggiornaBuoniPasto(conn(), kNegozio, dt("2026-03-09 00:00:00"), QDate(2026, 3, 1), righe));
    EXPECT_TRUE(righe.isEmpty());
}

TEST_P(FatturaBuoniPastoTest, TheInvoiceOfTheTickedTypes) {
    const QList<QStringList> l = lista();
    // Positions 1 and 3 are ticked and 2 is skipped. The position times 100 becomes the row
    // number, hence rows 100 and 300 below with a gap between them.
    RisultatoFattura r = EmettiFatturaBuoniPasto(conn(), kNegozio, "NEG1|F1", {{1, l[0]}, {3, l[2]}});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    const QVariantList id{static_cast<qlonglong>(r.id)};
    // The total is 21 + 100 = 121 with VAT included. One VAT slot is filled, and the second stays
    // null.
    EXPECT_EQ(rows("SELECT TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_LETDOC, TV_CAUSALE, TV_DESCAU, TV_CF_CODPV, "
                   "TV_CLIENTE, TV_COGNOME, TV_NOME, TV_OPERATORE, TV_CODIVA0, TV_DESIVA0, "
                   "CAST(TV_ALIVA0 AS INTEGER), CAST(TV_TOTAL0 AS INTEGER), TV_CODIVA1 FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                   id),
              QStringList{"NEG1|F|1|-1||FB|Fattura Buoni Pasto|NEG1|F1|Ticket|Spa|MARIO|10|Iva 10%|10|121|<null>"});
    // The price is the net amount divided by the quantity: 21 / 3 = 7 for Ticket, not the face
    // value of 10.
    EXPECT_EQ(rows("SELECT RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_DESCBREVE, CAST(RV_QUANTITA AS INTEGER), "
                   "CAST(RV_PREZZO AS INTEGER), CAST(RV_TOTSCO AS INTEGER), RV_REPARTO, RV_CODIVA FROM MOVIMENTI_RIGHE "
                   "WHERE RV_ID=? ORDER BY RV_RIGA",
                   id),
              (QStringList{"100|A| |1003|Ticket|3|7|21|-1|10", "300|A| |1005|Zeta|1|100|100|-1|10"}));
    // Without payment type 5 the due date and the paid mark stay empty.
    EXPECT_EQ(rows("SELECT CA_CODPV, CA_TOTALE, CA_TIPO, CA_DOCUM, CAST(CA_IMPORTO AS INTEGER), CA_SCADENZA, "
                   "CA_PAGATO FROM CASSA WHERE CA_ID_VEN=?",
                   id),
              QStringList{"NEG1|5|V|Fattura (buoni pasto) 1|121|<null>|<null>"});
    EXPECT_EQ(stampate, QList<int32_t>{static_cast<int32_t>(r.id)});

    // With payment type 5: due in its days, paid as it says; the same vouchers can be invoiced again.
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_GIORNI, TOT_PAGATO) VALUES (5, 'BONIFICO', 30, 0)");
    // The result is reused for a second invoice, whose number 2 follows the first in the same
    // series.
    r = EmettiFatturaBuoniPasto(conn(), kNegozio, "NEG1|F1", {{2, l[1]}});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio;
    EXPECT_EQ(r.numero, 2);
    EXPECT_EQ(dateTime("SELECT CA_SCADENZA FROM CASSA WHERE CA_ID_VEN=?", {static_cast<qlonglong>(r.id)}),
              dt("2026-04-08 10:00:00"));
    EXPECT_EQ(rows("SELECT CAST(RV_QUANTITA AS INTEGER), RV_PREZZO, RV_COSTO, RV_TOTSCO FROM MOVIMENTI_RIGHE "
                   "WHERE RV_ID=?",
                   {static_cast<qlonglong>(r.id)})
                  .size(),
              1);
    // Edenred has no commission, so its one voucher keeps the full price of 20.
    EXPECT_DOUBLE_EQ(scalar("SELECT RV_PREZZO FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {static_cast<qlonglong>(r.id)})
                         .toDouble(),
                     20);
    EXPECT_EQ(lista().size(), 3); // nothing marks the vouchers invoiced
}

TEST_P(FatturaBuoniPastoTest, VatAtTenPercentOfTheTotal) {
    // VAT is taken out of a total that includes it: 110 * 10 / 110 = 10 and 100 * 10 / 110 =
    // 9.0909. The narrow tolerance below would catch a value rounded to cents, 9.09.
    const struct {
        const char* importo;
        double iva;
    } casi[] = {{"110,00", 10}, {"100,00", 9.0909}};
    for (const auto& c : casi) {
        // The row is written by hand in the list's own format, so the amount is read back from its
        // text with the decimal comma.
        const RisultatoFattura r =
            EmettiFatturaBuoniPasto(conn(), kNegozio, "NEG1|F1", {{1, {"1003", "Ticket", "1", c.importo}}});
        ASSERT_EQ(r.esito, EsitoFattura::Emessa);
        EXPECT_NEAR(scalar("SELECT TV_TOTIVA0 FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {static_cast<qlonglong>(r.id)})
                        .toDouble(),
                    c.iva, 0.00005)
            << c.importo;
    }
}

TEST_P(FatturaBuoniPastoTest, AFaultAtEachWriteLeavesNothing) {
    // The rows are read before any trigger exists, and the same ones serve each round.
    const QList<QStringList> l = lista();
    msgs.answerAll(mb::OK);
    // Each round makes one table refuse the write, so whatever was written to the others must be
    // rolled back too.
    for (const char* tabella : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "NUMERATORI"}) {
        // The counter is changed by an UPDATE, where the other three tables receive new rows.
        const QString evento = QString::fromLatin1(tabella) == "NUMERATORI" ? "UPDATE" : "INSERT";
        if (isSqlite()) {
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                     .arg(evento, tabella));
        } else {
            // PostgreSQL triggers need a function. It is left in place between rounds, which is
            // why it is created with OR REPLACE.
            exec("CREATE OR REPLACE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
                 "LANGUAGE plpgsql");
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION GUASTO()")
                     .arg(evento, tabella));
        }
        const RisultatoFattura r = EmettiFatturaBuoniPasto(conn(), kNegozio, "NEG1|F1", {{1, l[0]}, {2, l[1]}});
        EXPECT_EQ(r.esito, EsitoFattura::Errore) << tabella;
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0) << tabella;
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 0) << tabella;
        // The vouchers from SetUp stay in CASSA, so the check counts just the invoice's own type
        // 5.
        EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_TOTALE=5"), 0) << tabella;
        EXPECT_EQ(count("SELECT COALESCE(MAX(NUMFAT), 0) FROM NUMERATORI"), 0) << tabella;
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0) << tabella;
        // The next round reuses the trigger's name, so it is dropped here. PostgreSQL wants the
        // table named as well, SQLite does not. The checks above are EXPECTs, so a failed one does
        // not skip this step.
        exec(isSqlite() ? QStringLiteral("DROP TRIGGER GUASTO") : QStringLiteral("DROP TRIGGER GUASTO ON ") + tabella);
    }
    // Printing belongs after a successful issue: no failed round may have reached it.
    EXPECT_TRUE(stampate.isEmpty());
}

BN_ON_BOTH_ENGINES(FatturaBuoniPastoTest);

} // namespace
} // namespace bn::test
