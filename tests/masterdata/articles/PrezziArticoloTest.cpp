/*
 * Checks the price arithmetic for a single article without a database: the percentage shown for a
 * cost and price, the price worked out from a percentage, the cost worked out backwards, and the
 * ratio proposed between buying and selling units. The percentage is either a markup on the cost
 * or a margin on the net price. Where no result is possible the functions return an empty value or
 * the text n.c.
 */
#include "masterdata/articles/PrezziArticolo.h"

#include <gtest/gtest.h>

namespace bn::articoli {
namespace {

// rapporto is the number of selling units in one buying unit, and margine picks margin instead of
// markup.
struct CasoPercentuale {
    double costo, prezzo, rapporto, aliquota;
    bool margine;
    const char* atteso;
};

TEST(PrezziArticolo, PercentualeMostrata) {
    // Price 14,64 without 22 % VAT is 12,00, a gain of 2: over the cost of 10 that is 20 %, over
    // the net price 16,67 %.
    const CasoPercentuale casi[] = {
        {10, 14.64, 1, 22, false, "20,00"},   // net 12,00
        {10, 14.64, 1, 22, true, "16,67"},
        {10, 18.30, 1, 22, false, "50,00"},
        {5, 0.01, 1000, 0, false, "100,00"},  // kg bought, g sold
        {0, 14.64, 1, 22, false, "n.c."},
        {-1, 14.64, 1, 22, false, "n.c."},
        {10, 0, 1, 22, true, "n.c."},
        {10, 0.004, 1, 22, true, "n.c."},     // net rounds to 0,00
        {10, 10.5, 1, 0, false, "5,00"},
        {10, 10.05, 1, 0, false, ",50"},      // "#.00" has no leading zero
        {10, 1e18, 1, 22, false, "n.c."},     // a price no amount holds, as typed
    };
    for (const CasoPercentuale& c : casi)
        EXPECT_EQ(testoPercentuale(c.costo, c.prezzo, c.rapporto, c.aliquota, c.margine).toStdString(), c.atteso)
            << c.costo << " " << c.prezzo << " margine " << c.margine;
}

TEST(PrezziArticolo, PrezzoDaCostoEPercentuale) {
    EXPECT_EQ(prezzoDaPercentuale(10, 1, 50, 22, false), Currency::fromDecimalText(QStringLiteral("18.30")));
    // With a margin the cost is divided: 12 / (1 - 0,20) = 15.
    EXPECT_EQ(prezzoDaPercentuale(12, 1, 20, 0, true), Currency::fromDecimalText(QStringLiteral("15")));
    EXPECT_EQ(prezzoDaPercentuale(5, 1000, 100, 0, false), Currency::fromDecimalText(QStringLiteral("0.01")));
    // A margin of 100 % or more, or a ratio of 0, leaves the price alone.
    EXPECT_FALSE(prezzoDaPercentuale(10, 1, 100, 22, true));
    EXPECT_FALSE(prezzoDaPercentuale(10, 1, 120, 22, true));
    EXPECT_FALSE(prezzoDaPercentuale(10, 0, 20, 22, false));
    EXPECT_FALSE(prezzoDaPercentuale(1e17, 1, 20, 22, false)); // beyond an amount
}

TEST(PrezziArticolo, CostoDaPrezzoConPercentualeFissa) {
    EXPECT_EQ(costoDaPrezzo(18.30, 1, 50, 22, false), Currency::fromDecimalText(QStringLiteral("10")));
    EXPECT_EQ(costoDaPrezzo(15, 1, 20, 0, true), Currency::fromDecimalText(QStringLiteral("12")));
    // A markup of -100 % would mean dividing by zero.
    EXPECT_FALSE(costoDaPrezzo(10, 1, -100, 22, false));
    EXPECT_FALSE(costoDaPrezzo(1e18, 1, 20, 22, false));
}

TEST(PrezziArticolo, RapportoPropostoDalleUnita) {
    struct Caso {
        const char* acq;
        const char* ven;
        const char* atteso; // nullptr: unchanged
    };
    // Unit names are matched with their case, so Q to kg gives nothing, yet equal names give 1
    // even when unknown. Not every convertible pair is covered: g to kg gives nothing.
    const Caso casi[] = {
        {"kg", "g", "1000"}, {"q", "kg", "100"},  {"hg", "q", "0,001"}, {"kg", "q", "0,01"},
        {"mc", "l", "1000"}, {"pz", "pz", "1"},   {"Q", "kg", nullptr}, {"g", "kg", nullptr},
        {"pz", "kg", nullptr}, {"KG", "KG", "1"},
    };
    for (const Caso& c : casi) {
        const auto r = rapportoProposto(QString::fromLatin1(c.acq), QString::fromLatin1(c.ven));
        if (c.atteso)
            EXPECT_EQ(r.value_or(QStringLiteral("?")).toStdString(), c.atteso) << c.acq << "/" << c.ven;
        else
            EXPECT_FALSE(r) << c.acq << "/" << c.ven;
    }
}

} // namespace
} // namespace bn::articoli
