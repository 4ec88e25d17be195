/*
 * Runs the whole import of a delivery against a real database and compares the tables, the
 * progress lines and the result with what is expected. A list of Riga stands for the file: it is
 * read once for its decimal marks and once more to be imported, with scripted answers for VAT
 * codes and categories. The tests run on both engines. Within a test the database, the answers and
 * the progress lines carry over from one run to the next, so cases either clear them or build on
 * them.
 */
#include "import/arrivals/ScritturaArrivi.h"

#include "tests/import/arrivals/ArriviFixture.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

class ScritturaArriviTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone; without this
        // check the insert below would run with no database ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // The code 77 differs from the rate 22, so a test can tell whether the code was stored or
        // the rate was used.
        exec("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (77,'ventidue',22)");
        abbina.risposte = {{"22%", QVariant(77)}, {"frutta", QVariant("FR")}};
        preset.fields = campiArrivo(true, true);
    }
    // The run as the window makes it: the file read once for its decimal
    // marks, then imported.
    bool esegui(const std::vector<Riga>& righe) {
        // Each pass gets a reader of its own that starts at the first record. The marks must be
        // known before the import begins, because a later record can settle how an earlier one is
        // read.
        const importa::SegniDecimali segni = segniArrivi(lettoreDi(righe), preset);
        esito = importaArrivi(conn(), preset, lettoreDi(righe), abbina, [&](const QString& l) { lista << l; }, {},
                              &segni);
        return esito.completa;
    }
    PresetArrivi preset;
    AbbinaScritto abbina;
    // Grows over all runs of a test until it is cleared, while esito is replaced by each run.
    QStringList lista;
    EsitoArrivi esito;
};

TEST_P(ScritturaArriviTest, VariantsAndArticlesOfConsecutiveRecords) {
    struct Caso {
        const char* nome;
        std::vector<Riga> righe;
        QStringList lista;
        QStringList varianti;
        QStringList legami;
    };
    // Consecutive records of one article give a single article line, and a repeated size adds
    // nothing. When A1 comes back after B2 it is a new group and is reported as an update. In the
    // last case the lone quote is stripped from the code, which leaves blanks, so all four records
    // are refused and the run still completes.
    const Caso casi[] = {
        {"A1/S, A1/M, A1/S",
         {{"A1", "Maglia", "S"}, {"A1", "Maglia", "M"}, {"A1", "Maglia", "S"}},
         {"Inserimento articolo: A1", "---> Inserimento spec1: S", "---> Inserimento spec1: M"},
         {"01|S", "02|M"},
         {"A1|01", "A1|02"}},
        {"A1, B2, A1",
         {{"A1", "Maglia", "S"}, {"B2", "Gonna", "S"}, {"A1", "Maglia", "S"}},
         {"Inserimento articolo: A1", "---> Inserimento spec1: S", "Inserimento articolo: B2",
          "Aggiornamento articolo: A1"},
         {"01|S"},
         {"A1|01", "B2|01"}},
        {"blank code, empty description, code of blanks",
         {{" ' ", "X", "S"}, {"   ", "X", "S"}, {"C3", "", "S"}, {QVariant(), "X", "S"}},
         {},
         {},
         {}},
    };
    for (const Caso& c : casi) {
        // With the tables empty the new size ids start at 01 again, which the expected rows of
        // each case rely on.
        exec("DELETE FROM ARTSPEC1");
        exec("DELETE FROM SPEC1");
        exec("DELETE FROM ARTICOLI");
        lista.clear();
        EXPECT_TRUE(esegui(c.righe)) << c.nome;
        EXPECT_EQ(lista, c.lista) << c.nome;
        EXPECT_EQ(rows("SELECT SP1_ID, SP1_DESCRIZIONE FROM SPEC1 ORDER BY SP1_ID"), c.varianti) << c.nome;
        EXPECT_EQ(rows("SELECT AS1_CODART, AS1_SPEC1 FROM ARTSPEC1 ORDER BY AS1_CODART, AS1_SPEC1"), c.legami)
            << c.nome;
    }
    // The last case ran on empty tables, so a refused record leaves no article behind.
    EXPECT_EQ(rows("SELECT AR_CODICE FROM ARTICOLI"), QStringList());
}

TEST_P(ScritturaArriviTest, ColumnsOfTheArticle) {
    articolo({.codice = "OLD", .prezzo = 5.0});
    struct Caso {
        const char* nome;
        bool conIva;
        Riga riga;
        double prezzo;
        QVariant costo;
    };
    // The cases run in order on one database, and those of OLD build on each other: the first sets
    // its cost to 80, the two refused ones must leave 80 and 5 alone, the last changes the cost to
    // 3.2. With a VAT code the net price becomes gross, 10 * 1.22 = 12.2; without one it is stored
    // as it is. The half cent of 0.125 goes down to 0.12, and the empty discount of N3 leaves its
    // cost null.
    const Caso casi[] = {
        {"net 10 at 22 %", true, {"N1", "Maglia"}, 12.2, 60.0},
        {"net without VAT code", false, {"N2", "Maglia"}, 10.0, 60.0},
        {"0.125 to the even cent",
         false,
         {"N3", "Maglia", "", "", "", 80.0, QVariant(), 0.125},
         0.12,
         QVariant()},
        {"blank net keeps the price", true, {"OLD", "Maglia", "", "", "", 80.0, 0.0, ""}, 5.0, 80.0},
        // A figure that is no number keeps the whole record out.
        {"unreadable net", true, {"OLD", "Maglia", "", "", "", "1.000,5", 0.0, "dieci"}, 5.0, 80.0},
        {"cost of no reading", true, {"OLD", "Maglia", "", "", "", "1.000.0", 0.0, "1"}, 5.0, 80.0},
        {"cost with a point", true, {"OLD", "Maglia", "", "", "", "3.2", 0.0, ""}, 5.0, 3.2},
    };
    for (const Caso& c : casi) {
        preset.fields = campiArrivo(c.conIva, true);
        EXPECT_TRUE(esegui({c.riga})) << c.nome;
        const QString codice = c.riga.codice.toString();
        EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE=?", {codice}).toDouble(),
                         c.prezzo)
            << c.nome;
        const QVariant costo = scalar("SELECT AR_COSTO FROM ARTICOLI WHERE AR_CODICE=?", {codice});
        // Compared apart from the figure, since a null cost also converts to 0.
        EXPECT_EQ(costo.isNull(), c.costo.isNull()) << c.nome;
        EXPECT_DOUBLE_EQ(costo.toDouble(), c.costo.toDouble()) << c.nome;
    }
    // The article gets the answered codes 77 and FR, not the texts 22% and frutta from the file.
    EXPECT_EQ(
        rows("SELECT AR_CODIVA, AR_CATMER1, AR_UDM_VEN, AR_DESBREVE FROM ARTICOLI WHERE AR_CODICE='N1'"),
        QStringList{"77|FR|pz|Maglia"});
    EXPECT_EQ(abbina.chieste.first(), "Maglia/22%");
}

// A barcode the shop has is never moved: the row goes to the barcode's own
// article and variant, or, for another article's, is not taken. A size is
// made only where nothing stored is named by the file's text, by
// description or by id ("M" is the shop's "Medium" of id M).
TEST_P(ScritturaArriviTest, ABarcodeTheShopHasNamesItsOwnArticleAndVariant) {
    // The names given here appear in the closing message, as in "Nuovi valori di taglia".
    gNomeSpec1 = QStringLiteral("taglia");
    gNomeSpec2 = QStringLiteral("colore");
    // Ids and descriptions differ on purpose, so that a match by one cannot pass for a match by
    // the other.
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('S','Small'),('M','Medium'),('L','Large')");
    exec("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES ('BI','Bianco'),('NE','Nero')");
    articolo({.codice = "TSHIRT", .descrizione = "T-shirt"});
    // This barcode belongs to the article itself and has no row in BARCODE, so the check for
    // barcodes already taken has to cover both places.
    articolo({.codice = "PENTOLA", .barcode = "8001234000158", .descrizione = "Pentola"});
    exec("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('TSHIRT','S'),('TSHIRT','M'),('TSHIRT','L')");
    exec("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES ('TSHIRT','BI'),('TSHIRT','NE')");
    barcode("8001234000226", "TSHIRT", "M", "BI", 1);
    barcode("8001234000219", "TSHIRT", "S", "BI", 6);
    // In turn: size found by id; unknown size U overruled by the barcode's own variant; a plain
    // match; a new size; size found by description; a barcode of PENTOLA, refused; a wrong check
    // digit. For the last, 800123400026 gives 16 + 3 * 10 = 46, so the digit would be 4 and not 0,
    // yet the record is taken.
    EXPECT_TRUE(esegui({{"TSHIRT", "T-shirt", "M", "BI", "8001234000226"},
                        {"TSHIRT", "T-shirt", "U", "BI", "8001234000226"},
                        {"TSHIRT", "T-shirt", "S", "BI", "8001234000219"},
                        {"TSHIRT", "T-shirt", "XL", "BI", "8001234000233"},
                        {"TSHIRT", "T-shirt", "Medium", "NE", "8001234000257"},
                        {"TSHIRT", "T-shirt", "M", "BI", "8001234000158"},
                        {"TSHIRT", "T-shirt", "L", "NE", "8001234000260"}}));
    // XL is the one size added. U is not, because its record went to Medium before a size was
    // needed.
    EXPECT_EQ(rows("SELECT SP1_ID, SP1_DESCRIZIONE FROM SPEC1 ORDER BY SP1_DESCRIZIONE").join(';'),
              "L|Large;M|Medium;S|Small;0T|XL");
    // Barcodes the shop had keep their quantity, 6 for the Small one, and new ones get 1.
    EXPECT_EQ(rows("SELECT BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA FROM BARCODE ORDER BY "
                   "BC_BARCODE")
                  .join(';'),
              "8001234000219|TSHIRT|S|BI|6;8001234000226|TSHIRT|M|BI|1;8001234000233|TSHIRT|0T|BI|1;"
              "8001234000257|TSHIRT|M|NE|1;8001234000260|TSHIRT|L|NE|1");
    EXPECT_EQ(rows("SELECT AS1_SPEC1 FROM ARTSPEC1 WHERE AS1_CODART='TSHIRT' ORDER BY AS1_SPEC1").join(';'),
              "0T;L;M;S");
    // The redirected record and the one with the wrong check digit both count as taken; a notice
    // alone does not refuse a record.
    EXPECT_EQ(esito.presi, 6);
    EXPECT_EQ(esito.nonPresi, 1);
    EXPECT_EQ(esito.nuoveSpec1, QStringList{"XL"});
    EXPECT_TRUE(esito.nuoveSpec2.isEmpty());
    // The arrival's rows name the stored variants, by which it finds their ids.
    QStringList righe;
    for (const RigaArrivo& r : esito.righe)
        righe << r.CODICE + "/" + r.SP1 + "/" + r.SP2;
    EXPECT_EQ(righe.join(';'), "TSHIRT/Medium/Bianco;TSHIRT/Medium/Bianco;TSHIRT/Small/Bianco;TSHIRT/XL/Bianco;"
                               "TSHIRT/Medium/Nero;TSHIRT/Large/Nero");
    // Row numbers count the file's records from 1. There is no line for colours, since none was
    // added.
    EXPECT_EQ(messaggioFineArrivi(esito),
              "Importazione di 6 record terminata. 1 record non importati.\n"
              "Nuovi valori di taglia: XL\n"
              "riga 2: BC_BARCODE \"8001234000226\" è di TSHIRT Medium / Bianco: la riga va a quella variante\n"
              "riga 6 non importata: BC_BARCODE \"8001234000158\" già dell'articolo PENTOLA\n"
              "riga 7: BC_BARCODE \"8001234000260\" con cifra di controllo EAN-13 errata");
}

TEST_P(ScritturaArriviTest, StopsWithoutWriting) {
    // One mapping short of the 22 the run needs, so it stops with a message before it writes.
    preset.fields = campiArrivo(true, true, 21);
    msgs.expect("in frmImportaArrivi.cmdAvvia", 1);
    EXPECT_FALSE(esegui({{"A1"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 0);

    // "annulla" in an association: what was stored stays; the record being
    // written is not.
    preset.fields = campiArrivo(true, true);
    // An answer without a value stands for a cancelled question. It is reached in the second
    // record, after A1 is complete.
    abbina.risposte["verdura"] = std::nullopt;
    EXPECT_FALSE(
        esegui({{"A1", "Maglia", "S"}, {"B2", "Gonna", "M", "", "", 1.0, 0.0, 1.0, "22%", "verdura"}}));
    EXPECT_EQ(rows("SELECT AR_CODICE FROM ARTICOLI"), QStringList{"A1"});
    EXPECT_EQ(rows("SELECT SP1_DESCRIZIONE FROM SPEC1"), QStringList{"S"});
    // No line for B2 or its size M: progress lines are given for what was stored, not for what was
    // tried.
    EXPECT_EQ(lista, (QStringList{"Inserimento articolo: A1", "---> Inserimento spec1: S"}));

    // A cost, a discount or a quantity that is no number keeps its record
    // out, named by its line; nothing of it is written, the rest goes on.
    exec("DELETE FROM ARTICOLI");
    lista.clear();
    // C3 and D5 are good and surround the refused ones, which shows that the run goes on. The last
    // code has 26 characters and is refused, not shortened.
    EXPECT_TRUE(esegui({{"C3", "Maglia", "S", "", "900"},
                        {"D4", "Gonna", "XL", "", "901", "abc"},
                        {"D4", "Gonna", "XL", "", "902", 10.0, "12.5.3"},
                        {"D5", "Gonna", "M", "", "903", "3.2"},
                        {"CODICEMOLTOLUNGOOLTREVENTI", "Gonna", "M", "", "904"}}));
    // Costs are compared as whole cents, so both engines give the same text. D5 is 3.2 less the 25
    // % discount a Riga has by default, which makes 2.40.
    EXPECT_EQ(rows("SELECT AR_CODICE, CAST(ROUND(AR_COSTO * 100) AS INTEGER) FROM ARTICOLI ORDER BY AR_CODICE")
                  .join(';'),
              "C3|6000;D5|240");
    EXPECT_EQ(rows("SELECT BC_BARCODE FROM BARCODE ORDER BY BC_BARCODE").join(';'), "900;903");
    // XL occurs in refused records alone, so a size must not be made before its record has passed
    // the checks.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SPEC1 WHERE SP1_DESCRIZIONE='XL'"), 0);
    // An unreadable discount is reported under AR_COSTO, the mapping it is part of.
    EXPECT_EQ(esito.segnalazioni.join('\n'),
              "riga 2 non importata: AR_COSTO \"abc\" non è un numero\n"
              "riga 3 non importata: AR_COSTO \"12.5.3\" non è un numero\n"
              "riga 5 non importata: AR_CODICE \"CODICEMOLTOLUNGOOLTREVENTI\" più lungo di 20 caratteri");

    // A cost that reads two ways (1,25 or 1250) is read as the file's other
    // costs are written; where nothing in the file says, it is not taken.
    exec("DELETE FROM ARTICOLI");
    EXPECT_TRUE(esegui({{"E7", "Gonna", "M", "", "907", "1.250", 0.0}}));
    EXPECT_EQ(esito.segnalazioni.join('\n'), "riga 1 non importata: AR_COSTO \"1.250\" ambiguo: il file non dice se "
                                             "il punto separa i decimali o le migliaia");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 0);
    // The comma in 2,50 marks decimals for the whole file, so the point in 1.250 separates
    // thousands and the cost is 1250. The deciding record comes after the doubtful one.
    EXPECT_TRUE(esegui({{"E7", "Gonna", "M", "", "907", "1.250", 0.0}, {"E8", "Gonna", "M", "", "908", "2,50", 0.0}}));
    EXPECT_EQ(rows("SELECT AR_CODICE, CAST(ROUND(AR_COSTO * 100) AS INTEGER) FROM ARTICOLI ORDER BY AR_CODICE")
                  .join(';'),
              "E7|125000;E8|250")
        << esito.segnalazioni.join('\n');
}

// A small delivery against a shop that already has some of its articles,
// sizes and barcodes: the database afterwards, row by row, the same whether
// the VAT code is answered by the association or fixed in the preset.
TEST_P(ScritturaArriviTest, WhatADeliveryLeavesInTheDatabase) {
    // The quote is dropped from the code N'È1 but kept in the description. The first record of NÈ1
    // sets its columns: 12,345 less 10 % is 11.1105, and 10,5 * 1.22 is 12.81. The default figures
    // of its second record do not replace them. N2's first record is refused, so there the second
    // one counts.
    const std::vector<Riga> file = {
        {"OLD", "Vecchio", "M", "", "800", "3,5", "", "7,25"}, // another article's barcode: not taken
        {"N'È1", "L'Ò maglia", "S", "Blu", "801", "12,345", "10", "10,5"},
        {"N'È1", "L'Ò maglia", "XL", "Blu", "802"},
        {"   ", "Nessun codice", "S", "", "899"}, // refused: no code
        {"C3", "", "XXL", "", "898"},            // refused: no description
        {"N2", "Gonna", "M", "", "805", "", "", "1,1"}, // another article's barcode: not taken
        {"N2", "Gonna", "M", "", "806"},
        {"OLD", "Vecchio", "S", "", ""},
    };
    struct Atteso {
        const char* sql;
        QStringList righe;
    };
    // Amounts are scaled by 10000 to show four decimals as whole numbers. ALTRO and its barcode
    // 800 must come out untouched, with the quantity still 6. XXL gets no id, as its record is
    // refused. Articles written by the import have AR_UMOD set, and ALTRO is left out of that
    // check.
    const Atteso attesi[] = {
        {"SELECT AR_CODICE, AR_DESCRIZIONE, CAST(ROUND(AR_COSTO*10000) AS INTEGER), "
         "CAST(ROUND(AR_PREZZO*10000) AS INTEGER), AR_CODIVA, AR_CATMER1, AR_UDM_VEN FROM ARTICOLI "
         "ORDER BY AR_CODICE",
         {"ALTRO|Articolo|<null>|<null>|<null>|<null>|pz", "N2|Gonna|600000|122000|77|FR|pz",
          "NÈ1|L'Ò maglia|111105|128100|77|FR|pz", "OLD|Vecchio|600000|122000|77|FR|pz"}},
        {"SELECT COUNT(*) FROM ARTICOLI WHERE AR_UMOD IS NULL AND AR_CODICE<>'ALTRO'", {"0"}},
        {"SELECT SP1_ID, SP1_DESCRIZIONE FROM SPEC1 ORDER BY SP1_ID", {"01|M", "02|S", "03|XL"}},
        {"SELECT SP2_ID, SP2_DESCRIZIONE FROM SPEC2 ORDER BY SP2_ID", {"01|Blu"}},
        {"SELECT AS1_CODART, AS1_SPEC1 FROM ARTSPEC1 ORDER BY AS1_CODART, AS1_SPEC1",
         {"N2|01", "NÈ1|02", "NÈ1|03", "OLD|01", "OLD|02"}},
        {"SELECT AS2_CODART, AS2_SPEC2 FROM ARTSPEC2 ORDER BY AS2_CODART, AS2_SPEC2", {"NÈ1|01"}},
        {"SELECT BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA FROM BARCODE ORDER BY BC_BARCODE",
         {"800|ALTRO|||6", "801|NÈ1|02|01|1", "802|NÈ1|03|01|1", "805|OLD|01||1", "806|N2|01||1"}},
    };
    // Sizes already stored give no line, even where the article is newly linked to them, as N2 is
    // to M and OLD to S.
    const QStringList righe = {"Inserimento articolo: NÈ1",
                               "---> Inserimento spec1: S",     "---> Inserimento spec2: Blu",
                               "---> Inserimento barcode: 801", "---> Inserimento spec1: XL",
                               "---> Inserimento barcode: 802", "Inserimento articolo: N2",
                               "---> Inserimento barcode: 806", "Aggiornamento articolo: OLD"};
    for (const bool ivaFissa : {false, true}) {
        // Both rounds must start from the same shop, or the second would find the articles and
        // barcodes of the first.
        for (const char* t : {"ARTSPEC1", "ARTSPEC2", "SPEC1", "SPEC2", "BARCODE", "ARTICOLI"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        articolo({.codice = "OLD", .costo = 3.0, .prezzo = 5.0, .codIva = 77});
        articolo({.codice = "ALTRO"});
        exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('01','M')");
        exec("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('OLD','01')");
        barcode("800", "ALTRO", "", "", 6);
        barcode("805", "OLD", "01", "", 1);
        // The fixed code takes the place of the answered one among the first 22.
        preset.fields = campiArrivo(!ivaFissa, true, ivaFissa ? 21 : 22);
        if (ivaFissa) preset.fields.Add("AR_CODIVA", "F", "77", {}, {});
        lista.clear();
        EXPECT_TRUE(esegui(file)) << ivaFissa;
        for (const Atteso& a : attesi)
            EXPECT_EQ(rows(QString::fromUtf8(a.sql)), a.righe) << a.sql << " fixed VAT " << ivaFissa;
        EXPECT_EQ(lista, righe) << ivaFissa;
        // Refused records keep their place in the count, so the numbers match the file.
        EXPECT_EQ(esito.segnalazioni.join('\n'), "riga 1 non importata: BC_BARCODE \"800\" già dell'articolo ALTRO\n"
                                                  "riga 4 non importata: AR_CODICE vuoto\n"
                                                  "riga 5 non importata: AR_DESCRIZIONE vuota\n"
                                                  "riga 6 non importata: BC_BARCODE \"805\" già dell'articolo OLD")
            << ivaFissa;
    }
}

// A size link the database refuses ends the run with the record it belongs
// to: the records stored before it in the same commit stay.
TEST_P(ScritturaArriviTest, ARefusedLinkTakesOnlyItsRecord) {
    // The trigger makes one particular insert fail inside the database, after the import's own
    // checks have passed. SQLite takes the statement within the trigger; PostgreSQL needs a
    // function for it.
    if (isSqlite()) {
        exec("CREATE TRIGGER GUASTO BEFORE INSERT ON ARTSPEC1 WHEN NEW.AS1_CODART='BAD' "
             "BEGIN SELECT RAISE(ABORT, 'guasto'); END");
    } else {
        exec("CREATE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
             "LANGUAGE plpgsql");
        exec("CREATE TRIGGER GUASTO BEFORE INSERT ON ARTSPEC1 FOR EACH ROW WHEN (NEW.AS1_CODART='BAD') "
             "EXECUTE FUNCTION GUASTO()");
    }
    msgs.expect("in frmImportaArrivi.cmdAvvia", 1);
    // BAD comes last, so A1 and A2 are already written when the link is refused. They must survive
    // although the run returns false.
    EXPECT_FALSE(esegui({{"A1", "Maglia", "S"}, {"A2", "Maglia", "S"}, {"BAD", "Maglia", "S"}}));
    EXPECT_EQ(rows("SELECT AR_CODICE FROM ARTICOLI ORDER BY AR_CODICE"), (QStringList{"A1", "A2"}));
    EXPECT_EQ(rows("SELECT AS1_CODART FROM ARTSPEC1 ORDER BY AS1_CODART"), (QStringList{"A1", "A2"}));
    EXPECT_EQ(lista, (QStringList{"Inserimento articolo: A1", "---> Inserimento spec1: S",
                                  "Inserimento articolo: A2"}));
}

// The article's own write goes with its record's links and barcode: refused,
// it takes them and the size the record added with it, and nothing else.
TEST_P(ScritturaArriviTest, ARefusedArticleTakesOnlyItsRecord) {
    // Made once, ahead of the loop: each round drops its trigger but the function stays.
    if (!isSqlite())
        exec("CREATE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
             "LANGUAGE plpgsql");
    // An article the shop has is updated and a new one is inserted. Both ways of writing have to
    // undo the same things when refused.
    for (const char* evento : {"UPDATE", "INSERT"}) {
        SCOPED_TRACE(evento);
        for (const char* t : {"ARTSPEC1", "SPEC1", "BARCODE", "ARTICOLI"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        const bool esiste = QLatin1String(evento) == QLatin1String("UPDATE");
        if (esiste) articolo({.codice = "BAD"});
        if (isSqlite())
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON ARTICOLI WHEN NEW.AR_CODICE='BAD' "
                                "BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                     .arg(QLatin1String(evento)));
        else
            exec(QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON ARTICOLI FOR EACH ROW WHEN "
                                "(NEW.AR_CODICE='BAD') EXECUTE FUNCTION GUASTO()")
                     .arg(QLatin1String(evento)));
        lista.clear();
        msgs.expect("in frmImportaArrivi.cmdAvvia", 1);
        EXPECT_FALSE(esegui({{"A1", "Maglia", "S", "", "801"}, {"BAD", "Gonna", "M", "", "802"}}));
        // In the UPDATE round BAD still has the description it was set up with, not the Gonna of
        // the file.
        EXPECT_EQ(rows("SELECT AR_CODICE, AR_DESCRIZIONE FROM ARTICOLI ORDER BY AR_CODICE"),
                  esiste ? QStringList({"A1|Maglia", "BAD|Articolo"}) : QStringList({"A1|Maglia"}));
        // Size M and barcode 802 came with the refused record and go with it; what A1 brought
        // stays.
        EXPECT_EQ(rows("SELECT SP1_DESCRIZIONE FROM SPEC1"), QStringList{"S"});
        EXPECT_EQ(rows("SELECT AS1_CODART FROM ARTSPEC1"), QStringList{"A1"});
        EXPECT_EQ(rows("SELECT BC_BARCODE FROM BARCODE"), QStringList{"801"});
        EXPECT_EQ(lista, (QStringList{"Inserimento articolo: A1", "---> Inserimento spec1: S",
                                      "---> Inserimento barcode: 801"}));
        // The next round creates a trigger of the same name, so this one must go first. PostgreSQL
        // wants the table named as well.
        exec(isSqlite() ? "DROP TRIGGER GUASTO" : "DROP TRIGGER GUASTO ON ARTICOLI");
    }
}

// The tests above are parameterised and run through this line, once for each engine; isSqlite()
// tells them which one they are on.
BN_ON_BOTH_ENGINES(ScritturaArriviTest);

} // namespace
} // namespace bn::test
