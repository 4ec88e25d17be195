// The loyalty rule of a sale, as the till and the rules window both apply it.
#include "core/services/Fidelity.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

Currency euro(const char* testo) { return Currency::fromDecimalText(QString::fromLatin1(testo)); }

// A row's points are the whole part of quantity x points per unit, towards
// zero: a returned row takes back what the sold row gave, never a point more.
TEST(Fidelity, RowPointsAreWholePartsTowardsZero) {
    const struct {
        double quantita;
        double punti;
        int64_t attesi;
    } casi[] = {
        {2.5, 3, 7},     {-2.5, 3, -7},      {2.3, 100, 230}, {-2.3, 100, -230},
        {0.999, 1, 0},   {-0.999, 1, 0},     {1, 0, 0},       {1.5, -2, -3},
    };
    for (const auto& c : casi)
        EXPECT_EQ(clienti::puntiRiga(c.quantita, c.punti), c.attesi) << c.quantita << " x " << c.punti;
}

TEST(Fidelity, SalePointsAddWholeStepsOfTheGeneralRule) {
    const struct {
        const char* nome;
        clienti::RegolaGenerale regola;
        const char* totale;
        int64_t attesi;
    } casi[] = {
        {"5 whole steps of 10.00", {true, 1, euro("10")}, "57.50", 8},
        {"less than a step", {true, 1, euro("10")}, "9.99", 3},
        {"a returned sale takes its steps back", {true, 1, euro("10")}, "-57.50", -2},
        {"two points a step", {true, 2, euro("10")}, "20", 7},
        {"no step", {true, 2, Currency()}, "57.50", 3},
        {"switched off", {false, 1, euro("10")}, "57.50", 3},
    };
    for (const auto& c : casi) EXPECT_EQ(clienti::puntiVendita(3, euro(c.totale), c.regola), c.attesi) << c.nome;
    EXPECT_EQ(clienti::scontoFidelity(5, 12.5, 10), 12.5);
}

} // namespace
} // namespace bn::test
