// Takings by period on both engines: the bounds of the range at midnight,
// every store, returns, weeks across New Year and weekdays from Monday.
#include "reports/statistics/IncassiPeriodo.h"

#include "cash/AggiornaChiusure.h"
#include "base/VbFormat.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using statistiche::Periodo;

class IncassiPeriodoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        cassa("NEG1", "V", {2026, 3, 5}, {10, 15}, 10);
        cassa("NEG2", "V", {2026, 3, 5}, {23, 59}, 5); // another store counts too
        cassa("NEG1", "V", {2026, 3, 6}, {0, 0}, 7);
        cassa("NEG1", "A", {2026, 3, 5}, {12, 0}, 100); // not a sale
        cassa("NEG1", "V", {2026, 3, 2}, {9, 0}, -2.5); // a return
        cassa("NEG1", "V", {2025, 12, 31}, {18, 0}, 1);
        cassa("NEG1", "V", {2026, 1, 1}, {9, 0}, 2);
        cassa("NEG1", "V", {2026, 1, 4}, {9, 0}, 4); // a Sunday
        cassa("NEG1", "V", {2026, 1, 5}, {9, 0}, 8); // the Monday after
        cassa("NEG1", "v", {2026, 4, 7}, {11, 0}, 3); // the kind in lower case is a sale as well
        cassa("NEG1", "a", {2026, 4, 7}, {12, 0}, 50);
    }

    void cassa(const char* negozio, const char* tipo, QDate giorno, QTime ora, double importo, int totale = 0) {
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_DATA, CA_IMPORTO, CA_TOTALE, CA_PAGATO) VALUES "
                            "(?,?,?,?,?,1)"),
             {QString::fromLatin1(negozio), QString::fromLatin1(tipo), QDateTime(giorno, ora), importo, totale});
    }

    QStringList righe(Periodo p, QDate da, QDate a) {
        QList<statistiche::RigaIncasso> r;
        EXPECT_TRUE(statistiche::CaricaIncassiPeriodo(conn(), da, a, p, r));
        QStringList out;
        for (const auto& x : r) out << x.periodo + QLatin1Char('|') + Format(x.importo, QStringLiteral("#,##0.00"));
        return out;
    }
};

TEST_P(IncassiPeriodoTest, SumsTheSalesOfEachPeriod) {
    struct Caso {
        const char* nome;
        Periodo periodo;
        QDate da, a;
        QStringList attese;
    };
    const QList<Caso> casi = {
        {"month, the last day's 23:59 in, the next midnight out", Periodo::Mese, {2026, 3, 3}, {2026, 3, 5},
         {"2026/03|15,00"}},
        {"a return is summed with the sales", Periodo::Mese, {2026, 3, 2}, {2026, 3, 5}, {"2026/03|12,50"}},
        {"day", Periodo::Giorno, {2026, 3, 3}, {2026, 3, 6}, {"2026/03/05|15,00", "2026/03/06|7,00"}},
        {"hour", Periodo::FasciaOraria, {2026, 3, 3}, {2026, 3, 6}, {"00|7,00", "10|10,00", "23|5,00"}},
        {"weekdays from Monday", Periodo::GiornoSettimana, {2026, 3, 2}, {2026, 3, 6},
         {"lunedì|-2,50", "giovedì|15,00", "venerdì|7,00"}},
        {"weekdays over weeks, both Mondays in one", Periodo::GiornoSettimana, {2026, 1, 1}, {2026, 3, 2},
         {"lunedì|5,50", "giovedì|2,00", "domenica|4,00"}},
        {"weeks across New Year, Sunday closing the first", Periodo::Settimana, {2025, 12, 31}, {2026, 1, 5},
         {"2025/53|1,00", "2026/01|6,00", "2026/02|8,00"}},
        {"the kind in either case", Periodo::Mese, {2026, 4, 1}, {2026, 4, 30}, {"2026/04|3,00"}},
        {"a range without sales", Periodo::Mese, {2026, 2, 1}, {2026, 2, 28}, {}},
        {"from after to", Periodo::Giorno, {2026, 3, 6}, {2026, 3, 5}, {}},
    };
    for (const Caso& c : casi) EXPECT_EQ(righe(c.periodo, c.da, c.a), c.attese) << c.nome;
}

// The takings of a day are the takings window's for that day: the sales,
// change given back, less a refund paid back in cash and a credit note,
// without what a return voucher paid (value the customer held already,
// payment type 3 by default).
TEST_P(IncassiPeriodoTest, ADaysTakingsAreTheTakingsWindows) {
    const QDate giorno(2026, 5, 4);
    cassa("NEG1", "V", giorno, {9, 0}, 20);
    cassa("NEG1", "V", giorno, {9, 0}, -2.1, 9999);  // change
    cassa("NEG1", "V", giorno, {10, 0}, 8, 3);        // a return voucher taken as payment
    cassa("NEG1", "V", giorno, {10, 30}, 6, 1003);    // a meal voucher
    cassa("NEG1", "B", giorno, {11, 0}, 7.9);         // a refund, paid back in cash
    cassa("NEG1", "N", giorno, {12, 0}, -5);          // a credit note, paid back
    cassa("NEG1", "V", giorno, {13, 0}, 12.48, 5);    // owed on credit
    AggiornaChiusure finestra;
    ASSERT_TRUE(finestra.esegui(conn(), QDateTime(giorno, QTime(0, 0)), QDateTime(giorno.addDays(1), QTime(0, 0)),
                                AggiornaChiusure::Tutti));
    EXPECT_EQ(finestra.IncassoPeriodo, Currency::fromDouble(23.48));
    EXPECT_EQ(righe(Periodo::Giorno, giorno, giorno),
              QStringList{"2026/05/04|" + Format(finestra.IncassoPeriodo, QStringLiteral("#,##0.00"))});
    EXPECT_EQ(righe(Periodo::FasciaOraria, giorno, giorno),
              (QStringList{"09|17,90", "10|6,00", "11|-7,90", "12|-5,00", "13|12,48"}));
}

TEST(NomeGiornoSettimana, ItalianNamesFromMonday) {
    EXPECT_EQ(statistiche::nomeGiornoSettimana(1), QStringLiteral("lunedì"));
    EXPECT_EQ(statistiche::nomeGiornoSettimana(4), QStringLiteral("giovedì"));
    EXPECT_EQ(statistiche::nomeGiornoSettimana(7), QStringLiteral("domenica"));
}

BN_ON_BOTH_ENGINES(IncassiPeriodoTest);

} // namespace
} // namespace bn::test
