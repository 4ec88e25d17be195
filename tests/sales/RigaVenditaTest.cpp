// Row totals to the cent and the cells each kind of row shows in both lists.
#include "sales/RigaVendita.h"

#include "core/ProgramState.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace bn::test
