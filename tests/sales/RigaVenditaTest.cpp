// Row totals to the cent and the cells each kind of row shows in both lists.
#include "sales/RigaVendita.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "base/VbFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace bn::test {
namespace {

Currency euro(const char* testo) { return Currency::fromDecimalText(QString::fromLatin1(testo)); }

TEST(RigaVendita, RowTotalIsQuantityTimesPriceTimesPercentageToTheCent) {
    struct Caso {
        double quantita;
        const char* prezzo;
        double sconto;
        const char* totale;
    } casi[] = {
        {1, "2", 0, "2"},
        {3, "1.99", -10, "5.37"},   // 5.373
        {1, "0.05", -50, "0.03"},   // 0.025: halves away from zero
        {-1, "0.05", -50, "-0.03"}, // a returned row mirrors a sold one
        {0.335, "10", 0, "3.35"},
        {2, "1.15", 10, "2.53"},    // 1.1 is not exact in binary
        {1, "-4.10", 0, "-4.1"},    // a gift row
    };
    for (const Caso& c : casi)
        EXPECT_EQ(totaleRiga(c.quantita, euro(c.prezzo), c.sconto), euro(c.totale))
            << c.quantita << " x " << c.prezzo << " " << c.sconto << "%";
}

TEST(RigaVendita, EachKindRendersTheCellsOfBothLists) {
    const QString formato = gFormatoValuta;
    gFormatoValuta = QStringLiteral("#,##0.00");

    RigaVendita art;
    art.codice = "A1";
    art.descrizione = "Pasta di semola";
    art.desBreve = "Pasta";
    art.spec1Testo = "Taglia M";
    art.spec1 = "M";
    art.quantita = 2.5;
    art.prezzo = euro("1234.5");
    art.sconto = -10;
    art.totale = totaleRiga(2.5, art.prezzo, -10);
    art.reparto = 3;
    art.nomeReparto = "ALIMENTARI";
    art.codIva = 22;
    art.codPromo = 4;
    art.puntiUnita = 2;
    art.prezzoListino = euro("1300");
    art.servizio = true;

    RigaVendita comp = art;
    comp.tipo = TipoRiga::Compensazione;
    comp.quantita = -2.5;
    comp.totale = -art.totale;
    comp.pacchetto = true;

    RigaVendita sub;
    sub.tipo = TipoRiga::Subtotale;
    sub.descrizione = sub.desBreve = "SUBTOTALE";
    sub.prezzo = euro("10");

    RigaVendita off;
    off.tipo = TipoRiga::Offerta;
    off.descrizione = "SUBTOTALE";
    off.desBreve = "3x2 SUBTOTALE";
    off.importoSconto = euro("-1.5");
    off.codPromo = 7;

    RigaVendita carta;
    carta.tipo = TipoRiga::PagamentoCarta;
    carta.codice = "9970000000012";
    carta.descrizione = carta.desBreve = "SUBTOTALE";
    carta.prezzo = euro("8");
    carta.importoSconto = euro("-8");

    RigaVendita com;
    com.tipo = TipoRiga::Commento;
    com.descrizione = com.desBreve = kUsoCarta;

    RigaVendita buono;
    buono.descrizione = buono.desBreve = "Uso buono € 5,00";
    buono.quantita = -1;
    buono.prezzo = euro("5");
    buono.totale = euro("-5");
    buono.reparto = 0;
    buono.numeroBuono = "17";

    struct Caso {
        const char* nome;
        const RigaVendita& riga;
        QStringList lv;
        QStringList sco;
    } casi[] = {
        {"article", art,
         {"A1", "Pasta di semola", "Taglia M", "", "2,5", "1.234,50", "-10", "2.777,63", "ALIMENTARI", "M", "", "22"},
         {"3", "A1", "2,5", "Pasta", "1.234,50", "-10", "2.777,63", "ALIMENTARI", "4", "2", "1.300,00", "0", "1"}},
        {"compensating", comp,
         {"A1", "Pasta di semola", "Taglia M", "", "-2,5", "1.234,50", "-10", "-2.777,63", "ALIMENTARI", "M", "",
          "22"},
         {"3", "A1", "-2,5", "Pasta", "1.234,50", "-10", "-2.777,63", "ALIMENTARI", "4", "2", "1.300,00", "1",
          "0"}},
        {"subtotal", sub,
         {"", "SUBTOTALE", "", "", "", "10,00", "", "", "", "-1", "-1", ""},
         {"-1", "", "", "SUBTOTALE", "10,00", "", "", "", "0", "", "", "0", "0"}},
        {"offer", off,
         {"", "SUBTOTALE", "", "", "", "0", "-1,50", "", "", "-1", "-1", ""},
         {"-1", "", "", "3x2 SUBTOTALE", "0", "-1,50", "", "", "7", "", "", "0", "0"}},
        {"card payment", carta,
         {"9970000000012", "SUBTOTALE", "", "", "", "", "-8,00", "", "", "-1", "-1", ""},
         {"-1", "9970000000012", "", "SUBTOTALE", "", "-8,00", "", "", "0", "", "", "0", "0"}},
        {"comment", com,
         {"*COMMENTO*", "USO CARTA A SCALARE", "", "", "", "", "", "", "", "", "", ""},
         {"-1", "", "", "USO CARTA A SCALARE", "", "", "", "", "0", "", "", "0", "0"}},
        {"return voucher", buono,
         {"", "Uso buono € 5,00", "", "", "-1", "5,00", "0", "-5,00", "", "", "", "0"},
         {"0", "", "-1", "Uso buono € 5,00", "5,00", "0", "-5,00", "", "0", "0", "17", "0", "0"}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(celleLV(c.riga), c.lv) << c.nome;
        EXPECT_EQ(celleSco(c.riga), c.sco) << c.nome;
    }
    gFormatoValuta = formato;
}

// The same double, bit for bit (the sign of a zero too).
::testing::AssertionResult stessoDouble(const char* nome, double letto, double atteso) {
    if (std::bit_cast<uint64_t>(letto) == std::bit_cast<uint64_t>(atteso)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nome << ": " << std::hexfloat << letto << " instead of " << atteso;
}

// The save reads each row's numbers as the cells' texts give them back: the
// shortcut must give the very double the text gives, for every kind of row,
// amount, quantity and amount pattern (those it has no shortcut for too).
TEST(RigaVendita, CellReadingIsWhatTheCellTextsReadBack) {
    const QString formato = gFormatoValuta;
    const char* importi[] = {"0",      "1",       "1.5",      "2.25",     "0.005",   "0.015",     "2.675",
                             "-0.005", "-0.0049", "0.0049",   "-2.675",   "1.2345",  "-1234.5678", "0.0001",
                             "999.995", "-0.0001", "1234567.89", "90071992547409.9", "-90071992547409.95",
                             "922337203685477.5807", "-922337203685477.5807", "100000000000000"};
    const double quantita[] = {0,    -0.0, 1,     -1,   2.5,        0.335,  0.1 + 0.2, 1e-5,
                               1e15, -1e15, 1e16, 1e21, 123456.789, -7.125, 1.0 / 3, 999999999999999};
    const char* formati[] = {"#,##0.00", "0.00", "#,##0.000", "0.0000", "0.0", "#,##0", "0", "€ #,##0.00",
                             "#,##0.00;(#,##0.00)", "0.00%", "#,##0.00 ", "#.##0,00", "0.00000", ""};
    const QString descrizione = QStringLiteral("L'olio \"extra\" è più buono");

    std::vector<RigaVendita> righe;
    for (TipoRiga tipo : {TipoRiga::Articolo, TipoRiga::Omaggio, TipoRiga::Compensazione, TipoRiga::Commento,
                          TipoRiga::Subtotale, TipoRiga::Offerta, TipoRiga::PagamentoCarta}) {
        for (size_t i = 0; i < std::size(importi); ++i) {
            RigaVendita r;
            r.tipo = tipo;
            r.codice = i % 3 ? QStringLiteral("B00017") : QStringLiteral("cod'è");
            r.descrizione = descrizione;
            r.desBreve = i % 2 ? descrizione : QString();
            r.spec1 = i % 2 ? QStringLiteral("M") : QString();
            r.spec2 = QStringLiteral("Rossò");
            r.quantita = quantita[i % std::size(quantita)];
            r.sconto = quantita[(i + 5) % std::size(quantita)];
            r.prezzo = euro(importi[i]);
            r.totale = euro(importi[(i + 3) % std::size(importi)]);
            r.importoSconto = i % 4 ? euro(importi[(i + 7) % std::size(importi)]) : Currency();
            r.prezzoListino = euro(importi[(i + 11) % std::size(importi)]);
            r.reparto = static_cast<int>(i % 9) - 1;
            r.codIva = static_cast<int32_t>(i * 11) - 30;
            r.codPromo = static_cast<int32_t>(i % 5) - 2;
            r.puntiUnita = static_cast<int32_t>(i * 1000003) - 7;
            r.numeroBuono = i % 5 == 1 ? QStringLiteral("17") : QString();
            r.pacchetto = i % 2 == 0;
            righe.push_back(r);
        }
    }
    for (const char* f : formati) {
        gFormatoValuta = QString::fromUtf8(f);
        for (const RigaVendita& r : righe) {
            const QStringList lv = celleLV(r);
            const QStringList sco = celleSco(r);
            const LetturaCelle l = letturaCelle(r);
            SCOPED_TRACE(::testing::Message() << "pattern \"" << f << "\", row kind " << static_cast<int>(r.tipo)
                                              << ", price " << r.prezzo.toDouble() << ", quantity " << r.quantita);
            EXPECT_EQ(l.codice, lv[0]);
            EXPECT_EQ(l.descrizione, lv[1]);
            EXPECT_EQ(l.spec1, lv[9]);
            EXPECT_EQ(l.spec2, lv[10]);
            EXPECT_EQ(l.desBreve, sco[3]);
            EXPECT_TRUE(stessoDouble("quantity", l.quantita, LeggiNumero(lv[4])));
            EXPECT_TRUE(stessoDouble("price", l.prezzo, LeggiNumero(lv[5])));
            EXPECT_TRUE(stessoDouble("discount", l.sconto, LeggiNumero(lv[6])));
            EXPECT_TRUE(stessoDouble("total", l.totale, LeggiNumero(lv[7])));
            EXPECT_TRUE(stessoDouble("VAT code", l.codIva, Val(lv[11])));
            EXPECT_TRUE(stessoDouble("department", l.reparto, Val(sco[0])));
            EXPECT_TRUE(stessoDouble("offer group", l.codPromo, Val(sco[8])));
            EXPECT_TRUE(stessoDouble("points", l.punti, Val(sco[9])));
            EXPECT_TRUE(stessoDouble("list price", l.listino, LeggiNumero(sco[10])));
            EXPECT_EQ(l.pacchetto, sco[11] == QLatin1String("1"));
        }
    }
    // Every amount around the rounding steps, and around the largest whole
    // number a double holds exactly, for the patterns with a shortcut.
    std::vector<int64_t> ticks;
    for (int64_t t = -30000; t <= 30000; ++t) ticks.push_back(t);
    for (int64_t base : {int64_t{9007199254740992} * 100, int64_t{9007199254740992} * 10,
                         int64_t{9007199254740992}, std::numeric_limits<int64_t>::max() - 100})
        for (int64_t d = -60; d <= 60; ++d) {
            ticks.push_back(base + d);
            ticks.push_back(-(base + d));
        }
    for (const char* f : {"#,##0.00", "0.000", "0.0", "#,##0.0000"}) {
        gFormatoValuta = QString::fromLatin1(f);
        RigaVendita r;
        for (int64_t t : ticks) {
            r.prezzo = Currency::fromTicks(t);
            const LetturaCelle l = letturaCelle(r);
            ASSERT_TRUE(stessoDouble("price", l.prezzo, LeggiNumero(celleLV(r)[5]))) << f << " " << t;
        }
    }
    gFormatoValuta = formato;
}

} // namespace
} // namespace bn::test
