// The sales archive's list, lookup, rows and key rules on both engines.
#include "documents/ArchivioVendite.h"

#include "tests/documents/ArchivioFixture.h"

namespace bn::test {
namespace {

// A gift barcode is 999, the id padded to nine digits and a check digit, so 999 000001234 3 gives
// 1234. Other text is read as a leading number, rounded half to even: 12.5 goes down to 12 and
// 13.5 goes up to 14.
TEST(ArchivioLookup, IdsFromTypedTextAndGiftBarcodes) {
    struct Caso {
        const char* testo;
        // Empty when the number does not fit in 32 bits, as with 999000001234; text with no number
        // in it gives 0 instead.
        std::optional<int32_t> id;
    } casi[] = {
        {"9990000012343", 1234}, // the gift barcode of sale 1234
        {"9990000012349", 1234}, // a wrong check digit is read the same
        {"1234", 1234},
        {" 12.5", 12}, // half to even
        {"13.5abc", 14},
        {"abc", 0},
        {"999000001234", std::nullopt},  // twelve digits: a whole number
        {"8001234567897", std::nullopt}, // an article's EAN beyond a 32-bit id
    };
    for (const Caso& c : casi)
        EXPECT_EQ(idDaRicerca(QString::fromLatin1(c.testo)), c.id) << c.testo;
}

TEST(ArchivioLookup, GiftBarcodeAndKeyRules) {
    EXPECT_EQ(barcodeRegalo(1234), "9990000012343");
    // The largest id that fits the nine digits; left(12) drops the check digit. One more needs ten
    // digits and gives an empty code.
    EXPECT_EQ(barcodeRegalo(999999999).left(12), "999999999999");
    EXPECT_EQ(barcodeRegalo(1000000000), "");
    EXPECT_TRUE(numeroFatturaSceglieFatture("12"));
    EXPECT_FALSE(numeroFatturaSceglieFatture("0"));
    EXPECT_FALSE(numeroFatturaSceglieFatture("ab"));
    const QDate oggi(2026, 12, 14);
    struct Caso {
        const char* tipo;
        const char* data;
        // Reprinting is expected for F, N, R and B but not for S; the gift key needs an S dated
        // today, so yesterday's has neither.
        bool ristampa, regalo;
    } casi[] = {{"S", "14/12/2026", false, true}, {"S", "13/12/2026", false, false},
                {"F", "14/12/2026", true, false}, {"N", "14/12/2026", true, false},
                {"R", "14/12/2026", true, false}, {"B", "14/12/2026", true, false}};
    for (const Caso& c : casi) {
        const TastiSelezione t = tastiSelezione(c.tipo, c.data, oggi);
        EXPECT_EQ(t.ristampa, c.ristampa) << c.tipo << c.data;
        EXPECT_EQ(t.regalo, c.regalo) << c.tipo << c.data;
        EXPECT_TRUE(t.cliente);
    }
    // The article column gives up room to the variant columns that have a heading: 1000 for the
    // first (3285 to 2285) and 850 more for the second (1435).
    EXPECT_EQ(larghezzeRighe("", "").articolo, 3285);
    EXPECT_EQ(larghezzeRighe("colore", "").articolo, 2285);
    EXPECT_EQ(larghezzeRighe("colore", "taglia").articolo, 1435);
}

class ArchivioVenditeTest : public ArchivioTest {
protected:
    // Each document is there to be let in or kept out by one rule: 34 by its kind, 35 by its
    // causal, 36 by its store, 1234 by its age. Changing a date, name or number here changes the
    // expected lists below.
    void SetUp() override {
        ArchivioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const QDateTime oggi(QDate(2026, 12, 14), QTime(0, 0));
        // Inserted first but dated 00:01, so it must be listed after 10 and 33, which are dated
        // midnight; this shows that the order follows the document date and not the insertion or
        // the id.
        testata({.id = 20,
                 .tipo = "F",
                 .numero = 12,
                 .data = oggi.addSecs(60),
                 .cognome = "D'Amico",
                 .nome = "Anna",
                 .cliente = "C1",
                 .lettera = "A",
                 .totale = 122});
        testata({.id = 10, .tipo = "S", .numero = 0, .data = oggi, .totale = 5});
        testata({.id = 30,
                 .tipo = "N",
                 .numero = 3,
                 .data = oggi.addSecs(23 * 3600 + 59 * 60),
                 .cognome = "Sconto 50%",
                 .nome = "",
                 .cliente = "C3"});
        testata({.id = 31, .tipo = "R", .numero = 4, .data = oggi.addDays(1)});
        // "Sconto 5000" would also match "50%" if the percent sign worked as a wildcard; the
        // search that tries it starts from yesterday so that this document is within its dates.
        testata({.id = 32,
                 .tipo = "B",
                 .numero = 5,
                 .data = oggi.addDays(-1),
                 .cognome = "Sconto 5000",
                 .nome = "",
                 .cliente = "C4"});
        // Shares number 12 with document 20, so a search by invoice number has to return both.
        testata({.id = 33, .tipo = "F", .numero = 12, .data = oggi, .causale = "FD", .cognome = "Rossi"});
        testata({.id = 34, .tipo = "V", .numero = 0, .data = oggi});
        testata({.id = 35, .tipo = "S", .numero = 1, .data = oggi, .causale = "AQ"});
        testata({.codPV = kAltroNegozio, .id = 36, .tipo = "S", .numero = 1, .data = oggi});
        testata({.id = 1234, .tipo = "S", .numero = 9, .data = oggi.addDays(-40)});
    }
    // Keeps the order of the list, so comparing the result checks the sorting as well as the
    // filter.
    QStringList ids(const FiltriArchivio& f) {
        QStringList out;
        for (const QStringList& r : leggiVendite(conn(), f))
            out << r[colvendita::Id];
        return out;
    }
};

TEST_P(ArchivioVenditeTest, FiltersAsTablesOfCases) {
    const QDate oggi(2026, 12, 14);
    struct Caso {
        const char* nome;
        // Filled by position: first day, last day, kinds, customer text, invoice number. Both days
        // are included whole, and the customer text is matched against name and code after
        // trimming.
        FiltriArchivio f;
        QStringList attesi;
    } casi[] = {
        // Today's documents of the store, five kinds, three causals, oldest first.
        {"opening", {oggi, oggi}, {"10", "33", "20", "30"}},
        {"one day: 23:59 in, next midnight out", {oggi.addDays(1), oggi.addDays(1)}, {"31"}},
        {"receipts leave out R and B", {oggi.addDays(-1), oggi.addDays(1), TipiArchivio::Scontrini}, {"10"}},
        {"invoices leave out N", {oggi, oggi, TipiArchivio::Fatture}, {"33", "20"}},
        {"invoice number", {oggi, oggi, TipiArchivio::Fatture, "", "12abc"}, {"33", "20"}},
        {"number ignored with all kinds",
         {oggi, oggi, TipiArchivio::Tutti, "", "99"},
         {"10", "33", "20", "30"}},
        {"invoice number none", {oggi, oggi, TipiArchivio::Fatture, "", "99"}, {}},
        {"apostrophe", {oggi, oggi, TipiArchivio::Tutti, " D'Amico "}, {"20"}},
        {"code", {oggi, oggi, TipiArchivio::Tutti, "C1"}, {"20"}},
        {"percent matched literally", {oggi.addDays(-1), oggi, TipiArchivio::Tutti, "50%"}, {"30"}},
        {"case-blind", {oggi, oggi, TipiArchivio::Tutti, "d'amico"}, {"20"}},
        {"underscore matched literally", {oggi.addDays(-1), oggi, TipiArchivio::Tutti, "Sconto_5"}, {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ids(c.f), c.attesi) << c.nome;
}

TEST_P(ArchivioVenditeTest, ColumnsOfAListedSaleAndLookupById) {
    const std::vector<QStringList> r = leggiVendite(conn(), {QDate(2026, 12, 14), QDate(2026, 12, 14)});
    // Stops the test here, as the lines below index into the list.
    ASSERT_EQ(r.size(), 4u);
    // Sale 10: its number 0 is shown blank, like the missing letter and customer.
    EXPECT_EQ(r[0], (QStringList{"10", "S", "", "", "14/12/2026", "", "14/12/2026 09:30", "5,00", "VE",
                                 "MARIO", "7"}));
    // Third in date order, document 20; the surname comes before the name.
    EXPECT_EQ(r[2][colvendita::Cliente], "D'Amico Anna");
    EXPECT_EQ(r[2][colvendita::Numero], "12");
    EXPECT_EQ(r[2][colvendita::Lettera], "A");
    // Found by its gift code whatever the filters, with the same columns.
    const std::vector<QStringList> g = leggiVenditaPerId(conn(), *idDaRicerca("9990000012343"));
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0][colvendita::Chiusura], "7");
    EXPECT_TRUE(leggiVenditaPerId(conn(), 36).empty()); // another store's
}

TEST_P(ArchivioVenditeTest, DetailRowsSubtotalsAndKits) {
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_ALIVA) VALUES (1, 'Abbigliamento', 22)");
    // The same rows go under a VE and an FD document, so differences in the output come from the
    // causal passed to righeVendita.
    for (int id : {10, 33}) {
        riga({.id = id,
              .riga = 1,
              .codice = "X",
              .quantita = 2,
              .prezzo = 10,
              .sconto = 10,
              .totale = 18,
              .stato = "C"});
        // A subtotal row: the price holds the running 18, the discount is -3 and the stored total
        // is 0.
        riga({.id = id,
              .riga = 2,
              .tipo = "S",
              .codice = "SUBT",
              .reparto = -1,
              .prezzo = 18,
              .sconto = -3,
              .totale = 0,
              .descrizione = "Subtotale"});
        riga({.id = id, .riga = 3, .codice = "KIT", .quantita = 3, .db = "P", .descrizione = "KIT"});
        // The component of the kit on row 3, marked F where the kit is marked P.
        riga({.id = id, .riga = 301, .codice = "Y", .quantita = 3, .db = "F", .descrizione = "Y"});
    }
    const auto ve = righeVendita(conn(), 10, "VE");
    ASSERT_EQ(ve.size(), 3u); // the component left out
    // The department name comes from the record inserted above, and the last three columns are the
    // row's key: store, id and row number.
    EXPECT_EQ(ve[0], (QStringList{"MAGLIA", "", "", "2", "10,00", "10%", "18,00", "Abbigliamento", "C", "",
                                  kNegozio, "10", "1"}));
    // Under VE the discount of a subtotal is an amount, and the total is worked out as 18 - 3 = 15
    // in place of the stored 0. The quantity is blank, and so is the department, as -1 has no
    // record.
    EXPECT_EQ(ve[1].mid(3, 5), (QStringList{"", "18,00", "-3,00", "15,00", ""}));
    EXPECT_EQ(ve[2][0], "KIT");
    const auto fd = righeVendita(conn(), 33, "FD");
    // Under FD the same row is shown like an ordinary one: quantity 1, the discount as a
    // percentage and the stored total of 0.
    EXPECT_EQ(fd[1].mid(3, 4), (QStringList{"1", "18,00", "-3%", "0,00"}));
}

// TEST_P cases run only once their suite is instantiated; the plain TEST cases above use no
// database and do not depend on this.
BN_ON_BOTH_ENGINES(ArchivioVenditeTest);

} // namespace
} // namespace bn::test
