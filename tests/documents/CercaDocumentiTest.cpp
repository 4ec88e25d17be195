// The search dialogs' queries on both engines, and the cancellation of a
// delivery note.
#include "documents/CercaDocumenti.h"

#include "db/TableLocks.h"
#include "tests/documents/ArchivioFixture.h"
#include "tests/support/ScritturaConcorrente.h"

namespace bn::test {
namespace {

// Fills the archive with documents and rows through the fixture's testata and riga, runs the
// search functions on the shared connection and compares the ids or the display texts they return.
// Most searches are checked through ids and cerca, which reduce a result to one column; a few
// whole rows are compared to fix dates, amounts and state labels. The derived fixture further down
// reuses the same archive to cancel delivery notes, then looks at what is left in headers, rows,
// stock, counter and locks. Documents of another store are added in several tests to prove that
// they stay out of the way.
class CercaDocumentiTest : public ArchivioTest {
protected:
    // Reduces a result to one column, by default the first, which holds the document id. value()
    // gives an empty string when a row is too short, so a missing column fails the comparison
    // instead of stopping the run.
    QStringList ids(const std::vector<QStringList>& righe, int colonna = 0) {
        QStringList out;
        for (const QStringList& r : righe)
            out << r.value(colonna);
        return out;
    }
    // The dates default to invalid ones, for the searches tested without a period.
    QStringList cerca(MembroRicerca m, bool evasi, QDate da = {}, QDate a = {}) {
        return ids(cercaDocumenti(conn(), m, {evasi, da, a}));
    }
};

TEST_P(CercaDocumentiTest, OrderStatesAsATable) {
    // States P, E, blank, NULL and ' ' of supplier (O) and customer (C) orders.
    const QVariant stati[] = {"P", "E", "", QVariant(), " "};
    // Supplier orders take ids 1 to 5 and customer orders 6 to 10, in the order of stati. Braced
    // initialisers are evaluated left to right, so numero is read after id++ and is one higher:
    // document 1 has number 2, as the row check below expects.
    int id = 1;
    for (const char* tipo : {"O", "C"})
        for (const QVariant& s : stati)
            testata(
                {.id = id++, .tipo = tipo, .numero = id, .cognome = "Rossi", .stato = s, .totMerce = 100});
    // An order of another store, which must appear in none of the lists below.
    testata({.codPV = kAltroNegozio, .id = 50, .tipo = "O"});
    // The flag adds the fulfilled orders, state E: ids 2 and 7 appear only with it. Blank, NULL
    // and a space all count as open. OrdiniEsterni without the flag leaves out state P as well, so
    // id 1 is missing there.
    struct Caso {
        MembroRicerca m;
        bool evasi;
        QStringList attesi;
    } casi[] = {
        {MembroRicerca::Ordini, false, {"1", "3", "4", "5"}},
        {MembroRicerca::Ordini, true, {"1", "2", "3", "4", "5"}},
        // A customer order sold in part still owes the rest.
        {MembroRicerca::OrdiniClienti, false, {"6", "8", "9", "10"}},
        {MembroRicerca::OrdiniClienti, true, {"6", "7", "8", "9", "10"}},
        {MembroRicerca::OrdiniEsterni, false, {"3", "4", "5"}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(cerca(c.m, c.evasi), c.attesi) << static_cast<int>(c.m) << c.evasi;
    // Fixes the display columns: id, number, date, name, amount and state, where P reads
    // "Parz.ev.", E reads "Evaso" and an empty state stays empty.
    const auto righe = cercaDocumenti(conn(), MembroRicerca::Ordini, {true, {}, {}});
    EXPECT_EQ(righe[0], (QStringList{"1", "2", "14/12/2026", "Rossi", "100,00", "Parz.ev."}));
    EXPECT_EQ(righe[1][5], "Evaso");
    EXPECT_EQ(righe[2][5], "");
}

TEST_P(CercaDocumentiTest, ArrivalsByCreationDayWithoutState) {
    const QDate d(2026, 12, 10);
    const QDateTime inizio(d, QTime(0, 0));
    // Exactly midnight, the first instant of the day, must be included. With the next two
    // documents it marks both ends of the period: 23:59 is still in, the following midnight is
    // out.
    testata({.id = 1, .tipo = "A", .datora = inizio, .causale = "AQ", .cognome = "Forn", .nome = "Uno"});
    testata({.id = 2, .tipo = "A", .datora = inizio.addSecs(86340), .causale = "AQ"}); // 23:59
    testata({.id = 3, .tipo = "A", .datora = inizio.addDays(1), .causale = "AQ"});     // next midnight
    // State C drops out of the list, while a space or an empty string, in the next two, counts as
    // no state.
    testata({.id = 4, .tipo = "A", .datora = inizio.addSecs(3600), .causale = "AQ", .stato = "C"});
    testata({.id = 5, .tipo = "A", .datora = inizio.addSecs(3600), .causale = "AQ", .stato = " "});
    testata({.id = 6, .tipo = "A", .datora = inizio.addSecs(3600), .causale = "AQ", .stato = ""});
    EXPECT_EQ(cerca(MembroRicerca::Arrivi, false, d, d), (QStringList{"1", "2", "5", "6"}));
    // A period that ends before it begins gives an empty list, not an error.
    EXPECT_EQ(cerca(MembroRicerca::Arrivi, false, d.addDays(1), d), QStringList{});
    // The date is shown without its time, and surname and first name are joined in one column.
    const auto r = cercaDocumenti(conn(), MembroRicerca::Arrivi, {false, d, d});
    EXPECT_EQ(r[0].mid(0, 3), (QStringList{"1", "10/12/2026", "Forn Uno"}));
}

TEST_P(CercaDocumentiTest, TransferDocumentsOncePerDocument) {
    const QString ins =
        "INSERT INTO TRANSFER_TESTATE (TT_CODFOR, TT_ID, TT_TIPOMOV, TT_TIPODOC, TT_NUMDOC, TT_DATDOC, "
        "TT_STATO, TT_U_MOD) VALUES (?,?,?,?,?,?,?,?)";
    const QDateTime d(QDate(2026, 12, 1), QTime(0, 0));
    // The number is stored with spaces around it and must come back as "12".
    exec(ins, {"NEG2", 1, "VE", "D", " 12 ", d, QVariant(), d});
    exec(ins, {"NEG2", 2, "TP", "T", "13", d, QVariant(), d});
    // State C keeps this transfer out of the plain list; it appears only when closed documents are
    // asked for.
    exec(ins, {"NEG3", 3, "TP", "T", "14", d, "C", d});
    // The sending store is a supplier in two stores, named differently.
    const QString cf = "INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME) VALUES (?,?,?,?)";
    // The same code is a supplier in two stores. A join on the code alone would list document 1
    // twice; it must appear once, with the name used in this store.
    exec(cf, {kNegozio, "NEG2", "Negozio", "Due"});
    exec(cf, {kAltroNegozio, "NEG2", "Altro nome", QVariant()});
    EXPECT_EQ(cercaDocumenti(conn(), MembroRicerca::DocCM, {}),
              (std::vector<QStringList>{{"1", "D", "01/12/2026", "12", "NEG2", "Negozio Due", ""}}));
    EXPECT_EQ(cerca(MembroRicerca::DocTrasf, false), QStringList{"2"});
    // Document 3 must still be listed although no supplier matches NEG3: its name stays empty and
    // the row is not dropped.
    const auto tutti = cercaDocumenti(conn(), MembroRicerca::DocTrasf, {true, {}, {}});
    ASSERT_EQ(tutti.size(), 2u);
    EXPECT_EQ(tutti[1], (QStringList{"3", "T", "01/12/2026", "14", "NEG3", "", "C"})); // no supplier record
}

TEST_P(CercaDocumentiTest, SuspendedSalesOfThisStoreWithTheirRows) {
    // A table number alone does not exclude a sale: this one has table 4 and is listed, while
    // document 155 below is left out for its letter T.
    testata({.id = 152,
             .tipo = "V",
             .datora = QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)),
             .cognome = "Rossi",
             .tavolo = "4"});
    testata({.id = 153, .tipo = "V"});
    testata({.codPV = kAltroNegozio, .id = 154, .tipo = "V"});
    // A restaurant table's open document is not a held sale.
    testata({.id = 155, .tipo = "V", .lettera = "T", .tavolo = "7"});
    // Two pieces at 10,00 less a discount of 1 make 19.
    riga({.id = 152, .riga = 1, .quantita = 2, .sconto = 1, .totale = 19});
    // A note under the article: its quantity, discount and total must come back blank, not as
    // zeros, while the price shows 0,00.
    riga({.id = 152, .riga = 2, .tipo = "C", .reparto = -1, .prezzo = 0, .descrizione = "senza ghiaccio"});
    // Has the same document id in another store, so a query by id alone would show it among this
    // sale's rows.
    riga({.codPV = kAltroNegozio, .id = 152, .riga = 1, .descrizione = "ALTRO"});
    // The time is written with dots, and sale 153, which has no name or table, gives empty
    // strings.
    EXPECT_EQ(venditeSospese(conn()), (std::vector<QStringList>{{"152", "05/03/2021 14.07.09", "Rossi", "4"},
                                                                {"153", "14/12/2026 09.30.00", "", ""}}));
    EXPECT_EQ(righeSospesa(conn(), 152),
              (std::vector<QStringList>{{"MAGLIA", "", "", "2", "10,00", "1", "19,00", ""},
                                        {"senza ghiaccio", "", "", "", "0,00", "", "", ""}}));
}

TEST_P(CercaDocumentiTest, CustomerOrdersByCriteria) {
    // A quotation whose state is E: the first case must find it all the same, since the state does
    // not filter quotations.
    testata({.id = 1, .tipo = "P", .numero = 12, .cognome = "Rossi", .nome = "Anna", .stato = "E"});
    testata({.id = 2, .tipo = "C", .numero = 12, .cognome = "Rossi", .nome = "Anna"});
    // The same customer and number as order 2, but in state P: it appears only when every order is
    // asked for.
    testata({.id = 3, .tipo = "C", .numero = 12, .cognome = "Rossi", .nome = "Anna", .stato = "P"});
    testata({.id = 4, .tipo = "C", .numero = 13, .cognome = "O'Neil", .nome = "Jo"});
    testata({.id = 5, .tipo = "C", .numero = 14, .cognome = "Bianchi"}); // no first name
    // Three rows with the same article in one order: the searches by code and by description must
    // still return order 2 once.
    for (int r = 1; r <= 3; ++r)
        riga({.id = 2, .riga = r, .codice = "ART1", .descrizione = "Vite 50%"});
    riga({.id = 4, .riga = 1, .codice = "ART2", .descrizione = "Vite 5"});
    struct Caso {
        const char* nome;
        // Filled by position: document type, whether to include every state, number, customer,
        // article code, description. Values left out are no criterion.
        FiltriOrdiniClienti f;
        QStringList attesi;
    } casi[] = {
        {"quotations whatever the state", {"P"}, {"1"}},
        {"open orders, newest first", {"C"}, {"5", "4", "2"}},
        {"every order", {"C", true}, {"5", "4", "3", "2"}},
        {"12abc reads 12", {"C", true, "12abc"}, {"3", "2"}},
        {"0 is no criterion", {"C", false, "0"}, {"5", "4", "2"}},
        {"apostrophe", {"C", false, "", "o'neil"}, {"4"}},
        {"null first name never matches", {"C", false, "", "Bianchi"}, {}},
        {"code beats description", {"C", false, "", "", "ART1", "Vite 5"}, {"2"}},
        {"description literally", {"C", false, "", "", "", "50%"}, {"2"}},
        {"all combined", {"C", false, "12", "Anna", "ART1"}, {"2"}},
    };
    // The comparison covers the order too: the highest id comes first.
    for (const Caso& c : casi)
        EXPECT_EQ(ids(cercaOrdiniClienti(conn(), c.f)), c.attesi) << c.nome;
}

// An order is found by an article code as the engine compares codes: the
// server folds every letter, accented ones too, the file engine the ASCII
// ones. The server finds the same orders with the index of the folded codes
// and without it.
TEST_P(CercaDocumentiTest, CustomerOrdersByAnArticleCodeAsTheEngineComparesIt) {
    // Four codes that differ only in case or accent, one for each of the orders 10 to 13.
    const char* codici[] = {"Caffè", "CAFFÈ", "caffé", "Caffe"};
    for (int i = 0; i < 4; ++i) {
        testata({.id = 10 + i, .tipo = "C", .numero = 10 + i, .cognome = "Rossi"});
        riga({.id = 10 + i, .riga = 1, .codice = QString::fromUtf8(codici[i]), .descrizione = "Caffè"});
    }
    struct Caso {
        const char* codice;
        // Expected ids for each engine. For "CAFFÉ" the server folds É to é and finds order 12,
        // while the file engine leaves É as it is and finds nothing. An accent is never dropped:
        // "caffe" finds order 13 alone. "Caff" finds none, because the whole code has to match.
        QStringList file, server;
    };
    const Caso casi[] = {
        {"caffè", {"10"}, {"11", "10"}},
        {"CAFFÈ", {"11"}, {"11", "10"}},
        {"CAFFÉ", {}, {"12"}},
        {"caffe", {"13"}, {"13"}},
        {"Caff", {}, {}},
        {"Tè", {}, {}}, // no row at all
    };
    // Runs the whole table once; the label tells which access path was in use when a case fails.
    auto prova = [&](const char* come) {
        for (const Caso& c : casi) {
            const FiltriOrdiniClienti f{"C", false, "", "", QString::fromUtf8(c.codice)};
            EXPECT_EQ(ids(cercaOrdiniClienti(conn(), f)), isSqlite() ? c.file : c.server) << come << " " << c.codice;
        }
    };
    if (isSqlite()) {
        prova("file engine");
        return;
    }
    // On a table of four rows the planner would read it whole. This setting makes it prefer the
    // index, so that the index is really exercised.
    conn().execute("SET enable_seqscan = off");
    prova("folded index");
    // Without the index the search must find the same orders. The setting above only discourages a
    // full read, so PostgreSQL can still do one when nothing else is left.
    conn().execute("DROP INDEX MOVIMENTI_RIGHE_RV_CODART_LOWER");
    prova("no index");
}

// On the server the search stays prepared on the connection: the plan it
// settled on after a few searches, made for an average code, read every row
// of a popular article to find its orders. Each search is planned for its
// own code, finds the same orders, and leaves the connection's settings as
// they were.
TEST_P(CercaDocumentiTest, EachCodesOrderSearchIsPlannedForThatCodeOnTheServer) {
    if (isSqlite()) GTEST_SKIP() << "the file engine plans each statement once, for any values";
    testata({.id = 1, .tipo = "C", .numero = 1, .cognome = "Rossi"});
    testata({.id = 2, .tipo = "C", .numero = 2, .cognome = "Rossi"});
    // Two orders hold the same code in different case, so the search for "Art1" must find both.
    riga({.id = 1, .riga = 1, .codice = "ART1", .descrizione = "Vite"});
    riga({.id = 2, .riga = 1, .codice = "art1", .descrizione = "Vite"});
    riga({.id = 2, .riga = 2, .codice = "ART2", .descrizione = "Dado"});
    // A code shared by two orders, one that does not exist and one found in a single order.
    const std::pair<const char*, QStringList> codici[] = {{"Art1", {"2", "1"}}, {"X9", {}}, {"ART2", {"2"}}};
    // Three rounds of three codes make nine searches. By default PostgreSQL plans the first five
    // runs of a prepared statement for their values and only then considers a generic plan, so
    // fewer runs could not show the difference.
    for (int giro = 0; giro < 3; ++giro)
        for (const auto& [codice, attesi] : codici)
            EXPECT_EQ(ids(cercaOrdiniClienti(conn(), {"C", true, "", "", QString::fromUtf8(codice)})), attesi)
                << codice;
    const QString ricerca = "statement ILIKE '%SELECT DISTINCT%' AND statement ILIKE '%RV_CODART%'";
    // With no matching statement the sum is NULL and becomes -1, which fails the check. A search
    // that was never prepared therefore cannot pass as one without generic plans.
    EXPECT_EQ(count("SELECT COALESCE(SUM(generic_plans), -1) FROM pg_prepared_statements WHERE " + ricerca),
              0);
    // 3 rounds x 3 codes = 9, so each search was planned for its own code.
    EXPECT_EQ(count("SELECT COALESCE(SUM(custom_plans), 0) FROM pg_prepared_statements WHERE " + ricerca), 9);
    EXPECT_EQ(scalar("SHOW plan_cache_mode").toString(), "auto") << "the connection's own setting is back";
    EXPECT_EQ(scalar("SHOW jit").toString(), "on") << "the connection's own setting is back";
}

TEST_P(CercaDocumentiTest, DeliveryNotesListedFromTheFirstMidnight) {
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_TIPODOC) VALUES "
         "('VX','ddt',-1,'D')");
    const QDateTime d(QDate(2026, 12, 1), QTime(0, 0));
    testata({.id = 1, .tipo = "D", .datora = d, .causale = "VX"});
    // 86399 seconds after midnight is 23:59:59, still the same day; the next document is at the
    // following midnight and must stay out.
    testata({.id = 2, .tipo = "D", .datora = d.addSecs(86399), .causale = "VX"});
    testata({.id = 3, .tipo = "D", .datora = d.addDays(1), .causale = "VX"});
    EXPECT_EQ(ids(cercaDDT(conn(), d.date(), d.date())), (QStringList{"1", "2"}));
}

// Adds what a cancellation needs: an article, two stock reasons, the note counter and short
// helpers to write a note and cancel it. VD lowers ESI and raises VIS, SC lowers ESI only, and
// cancelling a note applies the opposite.
class AnnullaDDTTest : public CercaDocumentiTest {
protected:
    void SetUp() override {
        CercaDocumentiTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts below would run on a database that may not be ready.
        if (IsSkipped() || HasFatalFailure()) return;
        articolo({.codice = "X", .descrizione = "X"});
        const QString c = "INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_M_Q_VIS, "
                          "CA_TIPODOC) VALUES (?,?,?,?,?)";
        exec(c, {"VD", "vendita ddt", -1, 1, "D"});
        exec(c, {"SC", "scarico", -1, 0, "S"});
        exec("UPDATE NUMERATORI SET NUMDDT=8");
    }
    // The caller supplies the locking step. It receives the table names in one string separated by
    // "|" and returns whether the locks were obtained; here they are really taken.
    RisultatoAnnulloDDT annulla(int32_t id) {
        return annullaDDT(conn(), id, [](db::Connection& c, const QString& elenco) {
            return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
        });
    }
    // Writes a note with an article row of 2 pieces and a subtotal row of type S with 5. The
    // second repeats the article code, so a cancellation that ignored the row type would move 7
    // pieces instead of 2.
    void nota(const QString& pv, int32_t id, int numero, const char* causale, QDateTime data = {}) {
        if (!data.isValid()) data = QDateTime(QDate(2026, 12, 10), QTime(0, 0));
        testata({.codPV = pv, .id = id, .tipo = "D", .numero = numero, .data = data, .causale = causale});
        riga({.codPV = pv, .id = id, .riga = 1, .codice = "X", .quantita = 2});
        riga({.codPV = pv, .id = id, .riga = 2, .tipo = "S", .codice = "X", .quantita = 5});
    }
};

TEST_P(AnnullaDDTTest, CancellationsAsATable) {
    // prepara writes the notes of the case, id is the one to cancel, and the rest is what must be
    // found afterwards. The stock table is emptied before each case, so esi and vis are the effect
    // of the cancellation alone.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        int32_t id;
        EsitoAnnulloDDT esito;
        int numddt;
        double esi, vis;
    } casi[] = {
        // ESI -1 gives +2, VIS +1 gives -2; the subtotal row moves nothing.
        {"the last note sets the counter back", [&] { nota(kNegozio, 1, 8, "VD"); }, 1,
         EsitoAnnulloDDT::UltimoAnnullato, 7, 2, -2},
        {"a later note keeps the counter",
         [&] {
             nota(kNegozio, 2, 6, "VD");
             nota(kAltroNegozio, 3, 7, "VD");
         },
         2, EsitoAnnulloDDT::NonUltimo, 8, 2, -2},
        {"a greater number dated earlier is not later",
         [&] {
             nota(kNegozio, 4, 6, "VD");
             nota(kNegozio, 5, 30, "VD", QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
         },
         4, EsitoAnnulloDDT::UltimoAnnullato, 5, 2, -2},
        {"another reason", [&] { nota(kNegozio, 6, 8, "SC"); }, 6, EsitoAnnulloDDT::Annullato, 8, 2, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Stock, documents and counter are reset for each case, since the previous one changed
        // them all.
        exec("DELETE FROM MAGAZZINO");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("UPDATE NUMERATORI SET NUMDDT=8");
        c.prepara();
        // Another store's note of the same id stays (SQLite keeps ids unique
        // across stores: there only its rows share the id).
        nota(kAltroNegozio, c.id + 100, 1, "SC");
        if (!isSqlite()) exec("UPDATE MOVIMENTI_TESTATE SET TV_ID=? WHERE TV_ID=?", {c.id, c.id + 100});
        // The note is written under a free id and renumbered afterwards. Its rows take the
        // cancelled note's id on both engines, so a deletion that forgot the store would take them
        // too.
        exec("UPDATE MOVIMENTI_RIGHE SET RV_ID=? WHERE RV_ID=?", {c.id, c.id + 100});
        const RisultatoAnnulloDDT r = annulla(c.id);
        EXPECT_EQ(r.esito, c.esito) << r.messaggio;
        EXPECT_EQ(scalar("SELECT NUMDDT FROM NUMERATORI").toInt(), c.numddt);
        EXPECT_EQ(esistenza("X"), c.esi);
        EXPECT_EQ(esistenza("X", "", "", "MG_Q_VIS"), c.vis);
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?", {kNegozio, c.id}),
            0);
        // Both rows of the other store's note must survive.
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?", {kAltroNegozio, c.id}),
            2);
        // No table may stay locked after the cancellation; only the entry in the program's own
        // name is left out of the count.
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA<>?", {db::NomeEseguibile()}), 0);
    }
    // Only the case that moves the counter back gives the operator a notice; a plain cancellation
    // gives an empty text.
    EXPECT_EQ(avvisoAnnulloDDT(EsitoAnnulloDDT::UltimoAnnullato),
              "E' stato eliminato l'ultimo DDT. Il numeratore è stato ripristinato.");
    EXPECT_EQ(avvisoAnnulloDDT(EsitoAnnulloDDT::Annullato), "");
}

// Another workstation adds a row to the note while it is cancelled: the
// cancellation takes that row too, with its stock, and leaves no row
// without its header.
TEST_P(AnnullaDDTTest, ARowAddedMeanwhileGoesWithTheNote) {
    nota(kNegozio, 1, 8, "VD");
    // Declared outside because the cancellation runs inside a callback, and its outcome is checked
    // after both connections have finished.
    RisultatoAnnulloDDT r;
    // The first callback adds a row on a second connection and leaves it unconfirmed; the second
    // cancels the note in the meantime, on the connection it is handed.
    mentreUnAltraScrive(
        tdb(), conn(),
        [&](db::Connection& altra) { EXPECT_TRUE(aggiungeRigaSenzaConfermare(altra, kNegozio, 1, "X")); },
        [&](db::Connection& c) {
            r = annullaDDT(c, 1, [](db::Connection& l, const QString& elenco) {
                return db::BloccaTabelle(l, elenco.split(QLatin1Char('|')));
            });
        });
    EXPECT_EQ(r.esito, EsitoAnnulloDDT::UltimoAnnullato) << r.messaggio;
    EXPECT_EQ(righeSenzaTestata(conn()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 0);
    // 2 pieces from the note's own row and 1 from the added one. A result of 2 would mean that the
    // added row was deleted without giving back its stock.
    EXPECT_EQ(esistenza("X"), 3);
}

TEST_P(AnnullaDDTTest, UnreadableRowsOrARefusedLockLeaveTheNote) {
    nota(kNegozio, 1, 8, "VD");
    // With the column renamed the reasons cannot be read as expected, so the cancellation has to
    // stop with an error before it changes anything.
    exec("ALTER TABLE CAUSALIMAGAZZINO RENAME COLUMN CA_M_Q_VIS TO CA_M_Q_VISX");
    EXPECT_EQ(annulla(1).esito, EsitoAnnulloDDT::Errore);
    // Put back before the second attempt, so that the refused lock is the only reason left for it
    // to stop.
    exec("ALTER TABLE CAUSALIMAGAZZINO RENAME COLUMN CA_M_Q_VISX TO CA_M_Q_VIS");
    EXPECT_EQ(annullaDDT(conn(), 1, [](db::Connection&, const QString&) { return false; }).esito,
              EsitoAnnulloDDT::Rinunciato);
    // After both attempts nothing may have moved: the note's two rows are there, no stock was
    // written, the counter is still 8 and no lock is left behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID=1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO"), 0);
    EXPECT_EQ(scalar("SELECT NUMDDT FROM NUMERATORI").toInt(), 8);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA<>?", {db::NomeEseguibile()}), 0);
}

BN_ON_BOTH_ENGINES(CercaDocumentiTest);
// Each fixture needs its own line. The tests belong to the name they were declared with, so those
// of the base class are not run again for the derived one.
BN_ON_BOTH_ENGINES(AnnullaDDTTest);

} // namespace
} // namespace bn::test
