// The kit panel's row rules: the checks and texts of a confirmed row, and the
// component lookup by code or barcode on both engines.
#include "masterdata/articles/ComponentiKit.h"

#include "base/SystemMessageBox.h"
#include "tests/masterdata/articles/ArticoliFixture.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

using articoli::CampoKit;

TEST(ComponentiKit, ConfermaControllaEScriveLaRigaAllItaliana) {
    // A comma is the decimal sign and a point before it groups thousands, so "1.000,25" becomes
    // 1000,25; a point alone is decimal, so "0.5" becomes 0,5. Quantities are written back without
    // grouping, prices with grouping and four decimals: "1234.5" gives 1.234,5000. For the limits,
    // a price with 13 digits before the comma passes and one with 15 is refused, and the long code
    // has 22 characters against 20 allowed.
    const struct {
        const char* codice;
        const char* quantita;
        const char* prezzo;
        const char* avviso; // nullptr: accepted
        CampoKit focus;
        const char* quantitaScritta;
        const char* prezzoScritto;
    } casi[] = {
        {"C1", "0,5", "1234.5", nullptr, CampoKit::Nessuno, "0,5", "1.234,5000"},
        {" C1 ", "0.5", "1,50", nullptr, CampoKit::Nessuno, "0,5", "1,5000"},
        {"C1", "2", "0", nullptr, CampoKit::Nessuno, "2", "0,0000"}, // a zero price passes
        {"C1", "1.000,25", "", nullptr, CampoKit::Nessuno, "1000,25", "0,0000"},
        {"  ", "1", "1", "Il codice articolo è obbligatorio", CampoKit::Codice, "", ""},
        {"C1", "0", "1", "La quantità non può essere inferiore a zero", CampoKit::Quantita, "", ""},
        {"C1", "-1", "1", "La quantità non può essere inferiore a zero", CampoKit::Quantita, "", ""},
        {"C1", "", "1", "La quantità non può essere inferiore a zero", CampoKit::Quantita, "", ""},
        {"C1", "1", "-0,01", "Il prezzo del componente non può essere inferiore a zero", CampoKit::Prezzo, "",
         ""},
        // Values the columns cannot hold, named with their limit.
        {"C1", "due", "1", "Il campo \"quantità componente\" accetta soltanto un numero", CampoKit::Quantita,
         "", ""},
        {"C1", "1", "abc", "Il campo \"prezzo componente\" accetta soltanto un numero", CampoKit::Prezzo, "",
         ""},
        {"C1", "1", "9999999999999,99", nullptr, CampoKit::Nessuno, "1", "9.999.999.999.999,9900"},
        {"C1", "1", "100000000000000",
         "Il campo \"prezzo componente\" accetta al massimo 14 cifre prima della virgola", CampoKit::Prezzo,
         "", ""},
        {"C123456789012345678901", "1", "1", "Il campo \"componente\" accetta al massimo 20 caratteri",
         CampoKit::Codice, "", ""},
    };
    for (const auto& c : casi) {
        // Names the row in the output of a failed check, as the expectations below are shared by
        // the whole table.
        SCOPED_TRACE(std::string(c.codice) + " / " + c.quantita + " / " + c.prezzo);
        const auto e =
            articoli::confermaComponente(QString::fromUtf8(c.codice), QStringLiteral("Uno"),
                                         QString::fromUtf8(c.quantita), QString::fromUtf8(c.prezzo));
        // An accepted row has no notice. A null QString compares equal to an empty one, so either
        // form passes.
        EXPECT_EQ(e.avviso, c.avviso ? QString::fromUtf8(c.avviso) : QString());
        EXPECT_EQ(e.focus, c.focus);
        // A refused row is judged by its notice and focus only, which is why its last two columns
        // are left empty in the table.
        if (c.avviso) continue;
        // The accepted rows are written as C1 even where the input was " C1 ", so the spaces must
        // be gone.
        EXPECT_EQ(e.riga.codice, QStringLiteral("C1"));
        EXPECT_EQ(e.riga.descrizione, QStringLiteral("Uno"));
        EXPECT_EQ(e.riga.quantita, QString::fromUtf8(c.quantitaScritta));
        EXPECT_EQ(e.riga.prezzo, QString::fromUtf8(c.prezzoScritto));
    }
}

// Adds nothing to the base fixture; it gives the lookup tests a database, which the test above
// does without.
class ComponentiKitTest : public ArticoliTest {};

TEST_P(ComponentiKitTest, UnBarcodeDiventaIlCodiceConLaSuaConfezione) {
    Articolo a{QStringLiteral("C1"), QStringLiteral("8001"), QStringLiteral("Uno")};
    a.prezzo = 1234.5;
    articolo(a);
    // A second barcode for the same article, worth six pieces. The article's own barcode, 8001,
    // carries no quantity and counts as one.
    barcode(QStringLiteral("8006"), QStringLiteral("C1"), QString(), QString(), 6);
    const struct {
        const char* testo;
        const char* quantita;
    } casi[] = {{" C1 ", "1"}, {"8001", "1"}, {"8006", "6"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        const auto trovato = articoli::cercaComponente(conn(), QString::fromLatin1(c.testo), false);
        EXPECT_TRUE(trovato.trovato);
        EXPECT_EQ(trovato.codice, QStringLiteral("C1"));
        EXPECT_EQ(trovato.descrizione, QStringLiteral("Uno"));
        EXPECT_EQ(trovato.quantita, QString::fromLatin1(c.quantita));
        // The price stays that of the single piece: for 8006 the quantity becomes 6 but the price
        // is not multiplied.
        EXPECT_EQ(trovato.prezzo, QStringLiteral("1.234,5000"));
    }
    // Scripted before the call, because the lookup itself shows the notice.
    msgs.expect(QStringLiteral("Codice o barcode inesistenti"), mb::OK);
    const auto nessuno = articoli::cercaComponente(conn(), QStringLiteral("XX"), false);
    EXPECT_FALSE(nessuno.trovato);
    // A failed lookup leaves no text behind, not even the code that was typed.
    EXPECT_TRUE(nessuno.codice.isEmpty() && nessuno.descrizione.isEmpty() && nessuno.quantita.isEmpty() &&
                nessuno.prezzo.isEmpty());
}

// Runs the lookup on each engine; the plain TEST above is not part of this.
BN_ON_BOTH_ENGINES(ComponentiKitTest);

} // namespace
} // namespace bn::test
