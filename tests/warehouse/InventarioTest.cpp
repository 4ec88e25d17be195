// The inventory count on both engines: the list and its filters, confirming
// by adding and by replacing, a new count with and without the stock, a
// fault at every step, and a terminal adding while an operator confirms.
#include "warehouse/Inventario.h"

#include "tests/warehouse/InventarioFixture.h"

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

class InventarioTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        art({.codice = "A1", .descrizione = "Acqua"});
        art({.codice = "A2", .descrizione = "Birra"});
        art({.codice = "K", .descrizione = "Cesto", .hasDb = 1});
        art({.codice = "L'1", .descrizione = "L'olio"});
        art({.codice = "C9", .descrizione = "Caffè"});
        stock(kNegozio, "A1", "", "", 10);
        stock(kNegozio, "A2", "", "", 3);
        stock(kNegozio, "K", "", "", 1);
        stock(kNegozio, "L'1", "", "", 2);
        stock(kNegozio, "A1", "", "", 5, 0, 0, 0, 1); // another warehouse
        stock("NEG2", "A2", "", "", 4);               // another store
        conta("A1", "", "", 7);
        conta("C9", "", "", 1); // counted, no stock row: not listed
    }
    void conta(const QString& codice, const QVariant& s1, const QVariant& s2, double q) {
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES (?,?,?,?)",
             {codice, s1, s2, q});
    }
    static QStringList testi(const ListaInventario& lista) {
        QStringList out;
        for (const RigaListaInventario& r : lista)
            out << QStringList{r.codice,
                               r.descrizione,
                               r.spec1,
                               r.spec2,
                               QString::number(r.risultante),
                               QString::number(r.contata)}
                       .join('|');
        return out;
    }
    ListaInventario lista(FiltroInventario f = FiltroInventario::Tutti, const QString& t = {}) {
        return leggiListaInventario(conn(), f, t);
    }
};

TEST_P(InventarioTest, TheListAndItsFilters) {
    struct Caso {
        FiltroInventario filtro;
        QString testo;
        QStringList righe;
    };
    const std::vector<Caso> casi = {
        {FiltroInventario::Tutti, "", {"A1|Acqua|||10|7", "A2|Birra|||3|0", "L'1|L'olio|||2|0"}},
        // Only counted rows have a counted code to match.
        {FiltroInventario::Codice, "a", {"A1|Acqua|||10|7"}},
        {FiltroInventario::Codice, "A2", {}},
        {FiltroInventario::Descrizione, "IR", {"A2|Birra|||3|0"}},
        {FiltroInventario::Descrizione, "l'o", {"L'1|L'olio|||2|0"}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(testi(lista(c.filtro, c.testo)), c.righe) << c.testo;
}

TEST_P(InventarioTest, OrderAndDescriptionFilterIgnoreLetterCase) {
    // Descriptions equal but for their letters' case fall to the code, then
    // to the variant; a stock row may spell its article's code otherwise.
    art({.codice = "Z2", .descrizione = "ACQUA"});
    art({.codice = "z1", .descrizione = "acqua"});
    art({.codice = "B7", .descrizione = "birra chiara"});
    art({.codice = "V", .descrizione = "Vino"});
    art({.codice = "C", .descrizione = "Caffè"});
    spec1("b", "Bianco");
    spec1("R", "Rosso");
    stock(kNegozio, "C", "", "", 9);
    stock(kNegozio, "Z2", "", "", 1);
    stock(kNegozio, "z1", "", "", 2);
    stock(kNegozio, "b7", "", "", 4);
    stock(kNegozio, "V", "R", "", 5);
    stock(kNegozio, "V", "b", "", 6);
    conta("B7", "", "", 8);
    struct Caso {
        FiltroInventario filtro;
        QString testo;
        QStringList righe;
    };
    const std::vector<Caso> casi = {
        {FiltroInventario::Tutti,
         "",
         {"A1|Acqua|||10|7", "z1|acqua|||2|0", "Z2|ACQUA|||1|0", "A2|Birra|||3|0", "b7|birra chiara|||4|8",
          "C|Caffè|||9|0", "L'1|L'olio|||2|0", "V|Vino|b||6|0", "V|Vino|R||5|0"}},
        {FiltroInventario::Descrizione, "aCQ", {"A1|Acqua|||10|7", "z1|acqua|||2|0", "Z2|ACQUA|||1|0"}},
        {FiltroInventario::Descrizione, "BIRRA", {"A2|Birra|||3|0", "b7|birra chiara|||4|8"}},
        {FiltroInventario::Descrizione, "a c", {"b7|birra chiara|||4|8"}},
        {FiltroInventario::Descrizione, "vino", {"V|Vino|b||6|0", "V|Vino|R||5|0"}},
        {FiltroInventario::Descrizione, "cesto", {}}, // an article with components
        {FiltroInventario::Descrizione, "FÈ", {"C|Caffè|||9|0"}}, // letters beyond ASCII fold too
        {FiltroInventario::Descrizione, "affè", {"C|Caffè|||9|0"}},
        {FiltroInventario::Descrizione, "cAFF", {"C|Caffè|||9|0"}},
        {FiltroInventario::Codice, "b7", {"b7|birra chiara|||4|8"}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(testi(lista(c.filtro, c.testo)), c.righe) << c.testo;
}

TEST_P(InventarioTest, RowsCarryTheirVariantsDescriptionsUnitAndCount) {
    // Variant codes and the counted code spelt in other letters than their
    // own rows still meet them; a variant without a description row and a
    // stock row without an article are the cases a join may lose or keep.
    art({.codice = "T", .descrizione = "Tshirt", .udmAcq = "cf"});
    spec1("m", "Media");
    spec2("BI", "Bianco");
    stock(kNegozio, "T", "M", "bi", 4);
    stock(kNegozio, "T", "XL", "", 1);
    stock(kNegozio, "X9", "", "", 3);
    conta("t", "M", "bi", 2);
    QStringList righe;
    for (const RigaListaInventario& r : lista())
        righe << QStringList{r.codice, r.spec1, r.spec2, r.desSpec1, r.desSpec2, r.udmAcquisto,
                             QString::number(r.contata)}
                     .join('|');
    EXPECT_EQ(righe, (QStringList{"A1|||||pz|7", "A2|||||pz|0", "L'1|||||pz|0", "T|M|bi|Media|Bianco|cf|2",
                                  "T|XL||||cf|0"}));
}

TEST_P(InventarioTest, ConfirmingAddsOrReplacesAndMovesTheKey) {
    art({.codice = "V", .descrizione = "Vino"});
    spec1("R", "Rosso");
    spec1("B", "Bianco");
    stock(kNegozio, "V", "R", "", 0);
    auto l = lista();
    // No row selected: added to the stored count, whatever the list shows.
    exec("UPDATE INVENTARIO SET IN_Q_CONT=9 WHERE IN_CODICE='A1'"); // a terminal stored 2 more meanwhile
    EsitoConferma e =
        confermaRigaInventario(conn(), l, -1, {.codice = " a1 ", .descrizione = "Acqua", .quantita = "1"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(e.riga, 0);
    e = confermaRigaInventario(conn(), l, -1, {.codice = "A1", .descrizione = "Acqua", .quantita = "2"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(l[0].contata, 12);
    // A selected row gets the typed quantity.
    e = confermaRigaInventario(conn(), l, 1, {.codice = "A2", .descrizione = "Birra", .quantita = "4"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(l[1].contata, 4);
    // An entry matching no list row is appended; decimals either way.
    e = confermaRigaInventario(conn(), l, -1, {.codice = "N", .descrizione = "Nuovo", .quantita = "2,5"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(e.riga, static_cast<int>(l.size()) - 1);
    EXPECT_EQ(l[l.size() - 1].contata, 2.5);
    // Changing the variant of a selected row moves its stored count.
    const int vino = e.riga - 1;
    ASSERT_EQ(l[static_cast<size_t>(vino)].codice, "V");
    e = confermaRigaInventario(conn(), l, vino,
                               {.codice = "V", .descrizione = "Vino", .spec1 = "R", .quantita = "3"});
    ASSERT_TRUE(e.salvata) << e.errore;
    e = confermaRigaInventario(conn(), l, vino,
                               {.codice = "V", .descrizione = "Vino", .spec1 = "B", .quantita = "5"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(l[static_cast<size_t>(vino)].spec1, "B");
    EXPECT_EQ(contati(), (QStringList{"A1|||12", "A2|||4", "C9|||1", "N|||2.5", "V|B||5"}));
}

// The list of every row read page by page is the list read whole, on
// either engine: the same rows in the same order, whatever the page's size,
// with pages ending between two descriptions alike but for their case,
// between the variants of one article (whose codes differ in case) and
// among articles without a description. A row stored after the place a
// page reached comes with a later page; one before it is not read twice.
TEST_P(InventarioTest, TheListReadByPagesIsTheWholeList) {
    art({.codice = "Z2", .descrizione = "ACQUA"});
    art({.codice = "z1", .descrizione = "acqua"});
    art({.codice = "N2", .descrizione = "x"});
    art({.codice = "n1", .descrizione = "x"});
    art({.codice = "E", .descrizione = ""});
    art({.codice = "V", .descrizione = "Vino"});
    exec("UPDATE ARTICOLI SET AR_DESCRIZIONE=NULL WHERE AR_CODICE IN ('N2', 'n1')");
    spec1("b", "Bianco");
    spec1("R", "Rosso");
    for (const char* c : {"Z2", "z1", "N2", "n1", "E"}) stock(kNegozio, c, "", "", 1);
    stock(kNegozio, "V", "R", "", 5);
    stock(kNegozio, "V", "b", "", 6);
    stock(kNegozio, "V", "b", "x", 7);
    conta("v", "B", "", 2);
    const QStringList intera = testi(lista());
    ASSERT_EQ(intera.size(), 11);
    for (const int n : {1, 2, 3, 4, 100}) {
        ListaInventario l = apriListaInventario(conn(), {}, nullptr, n);
        // One page at first.
        EXPECT_EQ(l.size(), static_cast<size_t>(std::min(n, 11))) << n;
        while (leggiPaginaInventario(conn(), l) > 0) {}
        EXPECT_TRUE(l.completa());
        EXPECT_EQ(testi(l), intera) << n;
        EXPECT_EQ(leggiPaginaInventario(conn(), l), 0u);
    }
    ListaInventario l = apriListaInventario(conn(), {}, nullptr, 2);
    ASSERT_TRUE(completaListaInventario(conn(), l));
    EXPECT_EQ(testi(l), intera);
    // Stopped by the owner, the pages read stay and the rest can follow.
    l = apriListaInventario(conn(), {}, nullptr, 2);
    EXPECT_FALSE(completaListaInventario(conn(), l, [](qint64, qint64) { return false; }));
    EXPECT_EQ(testi(l), intera.mid(0, 2));
    ASSERT_TRUE(completaListaInventario(conn(), l));
    EXPECT_EQ(testi(l), intera);

    // Stored while the list is open on its first four rows: an article
    // among them and one after, a variant of an article on the first page.
    l = apriListaInventario(conn(), {}, nullptr, 4);
    ASSERT_EQ(testi(l), intera.mid(0, 4));
    art({.codice = "a0", .descrizione = "ACQUA"});
    art({.codice = "Z9", .descrizione = "zucca"});
    stock(kNegozio, "a0", "", "", 8);
    stock(kNegozio, "Z9", "", "", 9);
    stock(kNegozio, "Z2", "R", "", 3);
    QStringList attesa = testi(lista());
    ASSERT_EQ(attesa.size(), 14);
    const qsizetype prima = attesa.indexOf("a0|ACQUA|||8|0");
    ASSERT_GE(prima, 0);
    ASSERT_LT(prima, 4);
    attesa.removeAt(prima);
    ASSERT_TRUE(completaListaInventario(conn(), l));
    EXPECT_EQ(testi(l), attesa);
}

// Confirming on a list read in part: a row already read changes in place, a
// row of a page not read yet is stored and shows its count when its page
// comes (not a second row at the end), a key with no stock row is added
// after every page, the code as last typed.
TEST_P(InventarioTest, ConfirmingOnAListReadInPart) {
    art({.codice = "V", .descrizione = "Vino"});
    stock(kNegozio, "V", "", "", 4);
    ListaInventario l = apriListaInventario(conn(), {}, nullptr, 1);
    struct Caso {
        QString codice, descrizione;
        int riga; // -1: on a page not read yet
    };
    const std::vector<Caso> casi = {
        {"a1", "Acqua", 0}, {"V", "Vino", -1}, {"L'1", "L'olio", -1}, {"NUOVO", "", 1}, {"Nuovo", "", 1}};
    for (const Caso& c : casi) {
        const EsitoConferma e =
            confermaRigaInventario(conn(), l, -1, {.codice = c.codice, .descrizione = c.descrizione, .quantita = "2"});
        ASSERT_TRUE(e.salvata) << e.errore;
        EXPECT_EQ(e.riga, c.riga) << c.codice.toStdString();
    }
    ASSERT_TRUE(completaListaInventario(conn(), l));
    EXPECT_EQ(testi(l), (QStringList{"a1|Acqua|||10|9", "A2|Birra|||3|0", "L'1|L'olio|||2|2", "V|Vino|||4|2",
                                     "Nuovo||||0|4"}));
    EXPECT_EQ(contati(), (QStringList{"A1|||9", "C9|||1", "L'1|||2", "NUOVO|||4", "V|||2"}));
}

// The stored count's variants ignore case as its unique key does: a count a
// terminal stored as "m" is the count of the stock row "M".
TEST_P(InventarioTest, ACountStoredInOtherLettersIsTheRowsCount) {
    art({.codice = "V", .descrizione = "Vino"});
    stock(kNegozio, "V", "M", "x", 4);
    conta("V", "m", "X", 2);
    auto l = lista();
    ASSERT_EQ(testi(l).back(), "V|Vino|M|x|4|2");
    EsitoConferma e =
        confermaRigaInventario(conn(), l, -1, {.codice = "V", .spec1 = "M", .spec2 = "x", .quantita = "3"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(l[l.size() - 1].contata, 5);
    e = confermaRigaInventario(conn(), l, static_cast<int>(l.size()) - 1,
                               {.codice = "V", .spec1 = "M", .spec2 = "x", .quantita = "6"});
    ASSERT_TRUE(e.salvata) << e.errore;
    EXPECT_EQ(contati(), (QStringList{"A1|||7", "C9|||1", "V|M|x|6"}));
}

TEST(QuantitaInventario, OnlyNumbersAreCounted) {
    for (const char* si : {"", " ", "3", "2,5", "2.5", "-1", "+4", "1.234,5", " 7 "})
        EXPECT_TRUE(quantitaInventarioValida(QString::fromUtf8(si))) << si;
    for (const char* no : {"abc", "1a2", "3 pz", "-", ",", "2-1", "½", "٣"})
        EXPECT_FALSE(quantitaInventarioValida(QString::fromUtf8(no))) << no;
}

TEST_P(InventarioTest, AFailedConfirmationChangesNothing) {
    {
        auto l = lista();
        const auto primaLista = testi(l);
        const EsitoConferma e = confermaRigaInventario(conn(), l, 0, {.codice = "A1", .quantita = "abc"});
        EXPECT_FALSE(e.salvata);
        EXPECT_EQ(e.errore, "Quantità non valida");
        EXPECT_EQ(testi(l), primaLista);
        EXPECT_EQ(contati(), (QStringList{"A1|||7", "C9|||1"}));
    }
    for (const char* passo : {"lettura", "scrittura", "commit"}) {
        auto l = lista();
        const auto primaLista = testi(l);
        const auto prima = contati();
        const EsitoConferma e =
            confermaRigaInventario(conn(), l, -1, {.codice = "A1", .quantita = "3"}, [&](const char* p) {
                if (QString::fromLatin1(p) == QString::fromLatin1(passo)) throw RuntimeError(5, "guasto");
            });
        EXPECT_FALSE(e.salvata) << passo;
        EXPECT_EQ(e.errore, "guasto") << passo;
        EXPECT_EQ(testi(l), primaLista) << passo;
        EXPECT_EQ(contati(), prima) << passo;
    }
    // A first count of a key refused by the database.
    guastoSu("INVENTARIO", "NEW.IN_CODICE='A2'");
    auto l = lista();
    const auto primaLista = testi(l);
    const auto prima = contati();
    EXPECT_FALSE(confermaRigaInventario(conn(), l, -1, {.codice = "A2", .quantita = "3"}).salvata);
    EXPECT_EQ(testi(l), primaLista);
    EXPECT_EQ(contati(), prima);
}

TEST_P(InventarioTest, ANewCountStartsEmptyOrFromThisStoresMainWarehouse) {
    art({.codice = "M", .descrizione = "Misto"});
    stock(kNegozio, "M", "", "", 2);
    stock(kNegozio, "M", "", "", 6, 0, 0, 0, 1);  // the same article in another warehouse adds nothing
    stock(kNegozio, "M", "", "", -4, 0, 0, 0, 2); // nor does a shortfall there take anything off
    stock(kNegozio, "M", "S", "", 1, 0, 0, 0, 3); // a variant only in warehouse 3 is not counted
    stock(kNegozio, "A3", "", "", -1);            // nothing positive to take over
    nuovoInventario(conn(), false);
    EXPECT_EQ(contati(), QStringList{});
    nuovoInventario(conn(), true);
    EXPECT_EQ(contati(), (QStringList{"A1|||10", "A2|||3", "K|||1", "L'1|||2", "M|||2"}));
}

TEST_P(InventarioTest, AFailedNewCountKeepsTheOldOne) {
    const auto prima = contati();
    for (const char* passo : {"cancellazione", "caricamento", "commit"}) {
        EXPECT_THROW(nuovoInventario(conn(), true,
                                     [&](const char* p) {
                                         if (QString::fromLatin1(p) == QString::fromLatin1(passo))
                                             throw RuntimeError(5, "guasto");
                                     }),
                     RuntimeError)
            << passo;
        EXPECT_EQ(contati(), prima) << passo;
    }
    // A row refused by the database midway.
    guastoSu("INVENTARIO", "NEW.IN_CODICE='A2'");
    EXPECT_THROW(nuovoInventario(conn(), true), RuntimeError);
    EXPECT_EQ(contati(), prima);
}

TEST_P(InventarioTest, ATerminalAndAnOperatorAddingAtOnceAreBothCounted) {
    db::Connection::setLockWaitMs(10000);
    constexpr int kVolte = 20;
    std::atomic<int> pronti{0}, errori{0};
    auto aggiunge = [&](const QString& codice) {
        try {
            auto c = tdb().connect();
            auto l = leggiListaInventario(*c, FiltroInventario::Tutti, {});
            ++pronti;
            while (pronti < 2)
                std::this_thread::yield();
            for (int i = 0; i < kVolte; ++i)
                if (!confermaRigaInventario(*c, l, -1, {.codice = codice, .quantita = "1"}).salvata) ++errori;
        } catch (...) {
            ++errori;
        }
    };
    // One adds to a counted row, both add to a key nobody stored yet.
    std::thread a([&] { aggiunge("A1"); }), b([&] { aggiunge("A1"); });
    a.join();
    b.join();
    pronti = 0;
    std::thread c([&] { aggiunge("A2"); }), d([&] { aggiunge("A2"); });
    c.join();
    d.join();
    db::Connection::setLockWaitMs(200);
    EXPECT_EQ(errori, 0);
    EXPECT_EQ(contati(), (QStringList{"A1|||47", "A2|||40", "C9|||1"}));
}

} // namespace

BN_ON_BOTH_ENGINES(InventarioTest);

} // namespace bn::test
