/*
 * Runs SchedaArticolo against a real database and checks what it leaves behind: table rows, the
 * messages raised, the field that gets the focus and the lock count. Cards start from the
 * fixture's scheda(), are changed field by field and go through salva, carica or elimina, after
 * which plain SQL reads the tables back. Messages are queued with msgs.expect before the call that
 * raises them, in the order they should appear. Where a write is refused by a trigger, the tests
 * compare the rows with those from before the call, so a save or delete has to be all or nothing.
 */
#include "masterdata/articles/SchedaArticolo.h"

#include "tests/masterdata/articles/ArticoliFixture.h"

#include <functional>

namespace bn::test {
namespace {

using articoli::CampoScheda;
using articoli::ComponenteKit;
using articoli::DatiArticolo;
using articoli::EsitoLettura;
using articoli::OpzioniSalvataggio;
using articoli::SchedaArticolo;

// Adds nothing to the fixture; the separate type gives these tests their own suite name, which the
// macro at the end of the file instantiates.
class SchedaArticoloTest : public ArticoliTest {};

TEST_P(SchedaArticoloTest, UnNuovoArticoloVieneScrittoRigaPerRiga) {
    exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV,CF_CODICE,CF_COGNOME,CF_ISFOR) VALUES ('NEG1','F01','Rossi',1)"));
    articolo({QStringLiteral("C1"), {}, QStringLiteral("Componente uno")});
    articolo({QStringLiteral("C2"), {}, QStringLiteral("Componente due")});
    SchedaArticolo s(conn());
    // The stray blanks and lower case are deliberate: the save trims the ends and upper-cases, but
    // keeps the inner blank, so this becomes "ART 1". The barcode on the next line gets the same
    // treatment and is stored as "ABC123".
    DatiArticolo d = scheda(QStringLiteral("  art 1 "));
    d.barcode = QStringLiteral(" abc123 ");
    // One key carries two columns. The save splits it at the bar into AR_CF_CODPV "NEG1" and
    // AR_FORNITORE "F01", and carica joins them again.
    d.chiaveFornitore = QStringLiteral("NEG1|F01");
    d.catmer1 = QStringLiteral("C01");
    d.udmAcq = QStringLiteral("kg");
    d.udmVen = QStringLiteral("g");
    d.udmRel = 1000;
    d.nascosto = true;
    d.codPromo = 3;
    // With this flag false, the spec1 list decides which rows the article has; with it true, a
    // save leaves the stored rows alone.
    d.listaSpec1Vuota = false;
    d.spec1 = {QStringLiteral("S"), QStringLiteral("M")};
    d.listaSpec2Vuota = false;
    d.spec2 = {QStringLiteral("ROSSO")};
    // The list holds C1 twice: one row, quantities summed, the kit's total kept.
    d.componenti = {{QStringLiteral("C1"), {}, 2, 1.5}, {QStringLiteral("C2"), {}, 1, 3}, {QStringLiteral("C1"), {}, 1, 3}};
    // salva takes the card by reference and writes the cleaned values back, which is why d.codice
    // is checked below as well as the table.
    const auto esito = s.salva(d, {});
    ASSERT_TRUE(esito.salvato);
    EXPECT_EQ(d.codice, QStringLiteral("ART 1"));
    EXPECT_EQ(d.desBreve, QStringLiteral("Pasta di semola di grano duro"));
    // AR_CATMER2 was not chosen on this card and has to be stored as NULL, which rows() prints as
    // <null>, not as an empty text.
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_BARCODE,AR_DESBREVE,AR_CF_CODPV,AR_FORNITORE,AR_CATMER1,AR_CATMER2,"
                                  "AR_REPARTO,AR_CODIVA,AR_UDM_ACQ,AR_UDM_VEN,AR_CODPROMO FROM ARTICOLI "
                                  "WHERE AR_CODICE='ART 1'")),
              QStringList{QStringLiteral("ABC123|Pasta di semola di grano duro|NEG1|F01|C01|<null>|1|1|kg|g|3")});
    // Flags and amounts are compared inside SQL, so the result does not depend on how either
    // engine's driver prints booleans and decimals.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI WHERE AR_CODICE='ART 1' AND AR_NASCOSTO<>0 AND "
                                   "AR_ISSERVICE=0 AND AR_UDM_REL=1000 AND AR_COSTO=10 AND AR_PREZZO=14.64")),
              1);
    // The card lists S before M; the ORDER BY fixes the order, so the check does not rely on
    // insertion order.
    EXPECT_EQ(rows(QStringLiteral("SELECT AS1_SPEC1 FROM ARTSPEC1 WHERE AS1_CODART='ART 1' ORDER BY AS1_SPEC1")),
              (QStringList{QStringLiteral("M"), QStringLiteral("S")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT AS2_SPEC2 FROM ARTSPEC2 WHERE AS2_CODART='ART 1'")),
              QStringList{QStringLiteral("ROSSO")});
    // Three list entries become two rows, because C1 appears twice.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DB WHERE DB_CODICE='ART 1'")), 2);
    // 2 × 1,50 + 1 × 3,00 = 6,00 over 3 pieces.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DB WHERE DB_CODICE='ART 1' AND DB_COMPONENTE='C1' AND "
                                   "DB_QUANTITA=3 AND DB_PREZZO=2")),
              1);
    EXPECT_EQ(blocchi(), 0);

    // Reading into a fresh card shows that the values come from the tables and are not left over
    // from d.
    DatiArticolo letto;
    ASSERT_EQ(s.carica(QStringLiteral("ART 1"), letto), EsitoLettura::Letto);
    EXPECT_EQ(letto.chiaveFornitore, QStringLiteral("NEG1|F01"));
    EXPECT_EQ(letto.costo, d.costo);
    EXPECT_EQ(letto.prezzo, d.prezzo);
    EXPECT_EQ(letto.udmRel, 1000);
    EXPECT_TRUE(letto.nascosto);
    // An ASSERT, because the next check indexes both entries and would run past the end of a
    // shorter list.
    ASSERT_EQ(letto.componenti.size(), 2);
    // The kit list was saved without these texts, so they can only come from the component
    // articles' own records. Joining them also checks that C1 comes before C2.
    EXPECT_EQ(letto.componenti[0].descrizione + letto.componenti[1].descrizione,
              QStringLiteral("Componente unoComponente due"));
}

// Tests the merge on its own, without a save. A holds 2 × 1.5 + 2 × 0.5 = 4 over 4 pieces, so its
// merged price is 1; with B's 1 × 3 the kit total stays 7.
TEST_P(SchedaArticoloTest, LaSommaDelKitRestaUguale) {
    const QList<ComponenteKit> uniti = SchedaArticolo::componentiUniti(
        {{QStringLiteral("A"), {}, 2, 1.5}, {QStringLiteral("B"), {}, 1, 3}, {QStringLiteral("A"), {}, 2, 0.5}});
    ASSERT_EQ(uniti.size(), 2);
    // The merged A keeps the place of its first appearance, ahead of B.
    EXPECT_EQ(uniti[0].quantita, 4);
    EXPECT_DOUBLE_EQ(uniti[0].prezzo * uniti[0].quantita + uniti[1].prezzo * uniti[1].quantita, 7.0);
}

// Automatic codes are an optional prefix taken from the supplier key plus five digits, and the
// number used is the first free one.
TEST_P(SchedaArticoloTest, CodiciAutomatici) {
    SchedaArticolo s(conn());
    EXPECT_EQ(s.codiceAutomatico({}), QStringLiteral("00001"));
    articolo({QStringLiteral("00001")});
    articolo({QStringLiteral("00003")});
    // With 00001 and 00003 taken, the gap at 00002 is filled; counting on from the highest code
    // would give 00004.
    EXPECT_EQ(s.codiceAutomatico({}), QStringLiteral("00002"));
    // The supplier part is cut to its first eight characters, so ABCDEFGHIJK gives ABCDEFGH, and
    // numbering starts at 00001 for each prefix.
    EXPECT_EQ(s.codiceAutomatico(QStringLiteral("NEG1|ABCDEFGHIJK")), QStringLiteral("ABCDEFGH00001"));

    // A card saved without a code gets one during the save, and the caller finds it in d.codice
    // afterwards.
    DatiArticolo d = scheda();
    ASSERT_TRUE(s.salva(d, {}).salvato);
    EXPECT_EQ(d.codice, QStringLiteral("00002"));

    // Every number of the prefix taken: six digits are never tried.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<99999) "
                        "INSERT INTO ARTICOLI (AR_CODICE,AR_DESCRIZIONE) SELECT 'P' || SUBSTR(CAST(100000+i AS "
                        "VARCHAR(6)),2,5), 'x' FROM n"));
    EXPECT_FALSE(s.codiceAutomatico(QStringLiteral("NEG1|P")));
    // Queued after the direct call above, so the message is expected from salva, which reports
    // that no code is left.
    msgs.expect(QStringLiteral("Impostazione automatica codice impossibile: massimo codice raggiunto"), mb::OK);
    DatiArticolo pieno = scheda();
    pieno.chiaveFornitore = QStringLiteral("NEG1|P");
    // The refused save sends the user to the code field and leaves the code empty, with no
    // half-built value in the card.
    EXPECT_EQ(s.salva(pieno, {}).focus, CampoScheda::Codice);
    EXPECT_TRUE(pieno.codice.isEmpty());
}

// Pins the order of the checks as well as their texts. Each of the first nine cases also breaks
// the rule tested by the following case, so the expected message appears only if its own check
// runs first. For example, the second case lacks both department and VAT, and the department has
// to be reported. The last two cases break one rule each.
TEST_P(SchedaArticoloTest, IControlliNellOrdine) {
    struct Caso {
        // Changes a valid card and its options just enough to trigger the case's message.
        std::function<void(DatiArticolo&, OpzioniSalvataggio&)> cambia;
        const char* messaggio;
        CampoScheda focus;
    };
    // The existing article that the last two cases collide with, by barcode 8001 and by code. They
    // pass " 8001 " and "altro", so the comparison has to be made on the cleaned values.
    articolo({QStringLiteral("ALTRO"), QStringLiteral("8001")});
    const Caso casi[] = {
        {[](DatiArticolo& d, OpzioniSalvataggio& o) { o.bloccoCatena = true; d.reparto.reset(); },
         "Funzione non abilitata localmente", CampoScheda::Nessuno},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.reparto.reset(); d.codIva.reset(); },
         "Il reparto deve essere indicato", CampoScheda::Reparto},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.codIva.reset(); d.descrizione = QStringLiteral("  "); },
         "Il tipo di IVA deve essere indicato", CampoScheda::Iva},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.descrizione = QStringLiteral("  "); d.udmAcq.clear(); },
         "La descrizione è un campo necessario", CampoScheda::Descrizione},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.udmAcq.clear(); d.udmVen.clear(); },
         "E' necessario indicare l'unità di misura di acquisto", CampoScheda::UdmAcquisto},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.udmVen.clear(); d.udmRel = 0; },
         "E' necessario indicare l'unità di misura di vendita", CampoScheda::UdmVendita},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.udmRel = -1; d.hasDB = true; },
         "Il rapporto tra unità misura di vendita e di acquisto deve essere maggiore di zero", CampoScheda::Rapporto},
        {[](DatiArticolo& d, OpzioniSalvataggio& o) { d.hasDB = true; o.pannelloKitAperto = true; },
         "E' stato indicato che l'articolo ha componenti ma non sono stati indicati componenti", CampoScheda::Kit},
        {[](DatiArticolo& d, OpzioniSalvataggio& o) { o.pannelloKitAperto = true; d.barcode = QStringLiteral("8001"); },
         "Confermare i dati dei componenti prima di salvare l'articolo", CampoScheda::PannelloKit},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.barcode = QStringLiteral(" 8001 "); },
         "Il barcode inserito corrisponde già ad un altro articolo", CampoScheda::Barcode},
        {[](DatiArticolo& d, OpzioniSalvataggio&) { d.codice = QStringLiteral("altro"); },
         "Il codice articolo è già utilizzato per l'articolo 'Articolo'", CampoScheda::Codice},
    };
    SchedaArticolo s(conn());
    for (const Caso& c : casi) {
        // A new card and new options each time, so that one case's damage does not carry over into
        // the next.
        DatiArticolo d = scheda(QStringLiteral("NUOVO"));
        OpzioniSalvataggio o;
        c.cambia(d, o);
        // The texts hold accented letters as UTF-8 bytes; fromLatin1 would garble them and the
        // expectation would not match.
        msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        const auto esito = s.salva(d, o);
        EXPECT_FALSE(esito.salvato) << c.messaggio;
        EXPECT_EQ(esito.focus, c.focus) << c.messaggio;
    }
    // The one row is ALTRO: none of the refused saves wrote an article, and the lock count is back
    // to zero.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")), 1);
    EXPECT_EQ(blocchi(), 0);
}

// Follows one article through a first save, a refused second save as new, and an accepted save as
// a loaded card.
TEST_P(SchedaArticoloTest, UnArticoloCaricatoTieneIlSuoBarcodeEDUnaListaVuotaNonToccaLeVarianti) {
    SchedaArticolo s(conn());
    DatiArticolo d = scheda(QStringLiteral("A1"));
    d.barcode = QStringLiteral("8001");
    d.listaSpec1Vuota = false;
    d.spec1 = {QStringLiteral("S")};
    d.listaSpec2Vuota = false;
    d.spec2 = {QStringLiteral("BLU")};
    ASSERT_TRUE(s.salva(d, {}).salvato);
    // Saved again as a new card: its own code is taken now.
    msgs.expect(QStringLiteral("Il barcode inserito corrisponde già"), mb::OK);
    // Both the code and the barcode now exist, and the barcode is reported because that check
    // comes before the one on the code.
    EXPECT_FALSE(s.salva(d, {}).salvato);

    OpzioniSalvataggio caricato;
    // Marks the card as loaded from the table, so finding its own code and barcode there no longer
    // blocks the save.
    caricato.nuovo = false;
    d.listaSpec1Vuota = true; // the value table is empty now: rows stay
    d.spec1.clear();
    d.spec2.clear(); // every value unticked: rows go
    d.descrizione = QStringLiteral("Cambiata");
    ASSERT_TRUE(s.salva(d, caricato).salvato);
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_DESCRIZIONE FROM ARTICOLI")), QStringList{QStringLiteral("Cambiata")});
    // Both lists were empty at the save, and the flags make the difference: ARTSPEC1 keeps its S
    // because listaSpec1Vuota was true, while ARTSPEC2 lost BLU because listaSpec2Vuota was still
    // false.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTSPEC1")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTSPEC2")), 0);
}

// Makes the save fail at six different writes in turn and checks that the article, its variants,
// its kit and its barcodes stay as they were.
TEST_P(SchedaArticoloTest, UnaScritturaRifiutataNonLasciaNullaAMeta) {
    struct Caso {
        const char* tabella;
        const char* evento;
    };
    // Each pair names the table and the kind of statement to refuse. DB appears twice because
    // replacing a kit both deletes old rows and inserts new ones.
    const Caso casi[] = {{"ARTICOLI", "UPDATE"}, {"ARTSPEC1", "DELETE"}, {"ARTSPEC2", "INSERT"},
                         {"DB", "DELETE"},       {"DB", "INSERT"},       {"BARCODE", "INSERT"}};
    articolo({QStringLiteral("C1")});
    SchedaArticolo s(conn());
    DatiArticolo d = scheda(QStringLiteral("KIT"));
    d.listaSpec1Vuota = false;
    d.spec1 = {QStringLiteral("S")};
    d.listaSpec2Vuota = false;
    d.spec2 = {QStringLiteral("BLU")};
    d.componenti = {{QStringLiteral("C1"), {}, 1, 2}};
    ASSERT_TRUE(s.salva(d, {}).salvato);
    // The row as the first, successful save left it. AR_UMOD is included so that a failed save
    // which changed just that column would show up too.
    const QString prima = rows(QStringLiteral("SELECT AR_DESCRIZIONE,AR_UMOD FROM ARTICOLI WHERE AR_CODICE='KIT'"))
                              .join(QLatin1Char(';'));
    OpzioniSalvataggio o;
    o.nuovo = false;
    // Needed for the last case: without barcode generation the save would have no reason to insert
    // into BARCODE, and the refusal would not be reached.
    o.generaBarcode = true;
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.tabella) + " " + c.evento);
        rifiuta(QString::fromLatin1(c.tabella), QString::fromLatin1(c.evento));
        // Works on a copy because salva may write into the card it is given; d stays as stored for
        // the next round.
        DatiArticolo cambiata = d;
        cambiata.descrizione = QStringLiteral("Cambiata");
        cambiata.spec2 = {QStringLiteral("ROSSO")};
        cambiata.componenti = {{QStringLiteral("C1"), {}, 5, 1}};
        msgs.expect(QStringLiteral("Salvataggio articolo"), mb::OK);
        EXPECT_FALSE(s.salva(cambiata, o).salvato);
        EXPECT_EQ(rows(QStringLiteral("SELECT AR_DESCRIZIONE,AR_UMOD FROM ARTICOLI WHERE AR_CODICE='KIT'"))
                      .join(QLatin1Char(';')),
                  prima);
        EXPECT_EQ(rows(QStringLiteral("SELECT AS1_SPEC1 FROM ARTSPEC1")), QStringList{QStringLiteral("S")});
        EXPECT_EQ(rows(QStringLiteral("SELECT AS2_SPEC2 FROM ARTSPEC2")), QStringList{QStringLiteral("BLU")});
        // The stored kit has quantity 1 and the refused one 5, so this finds the old row and would
        // miss a replaced one.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DB WHERE DB_QUANTITA=1")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BARCODE")), 0);
        // The lock has to be released on the failure path too, or the next save would have to wait
        // for it.
        EXPECT_EQ(blocchi(), 0);
        // Removes the trigger so that the next case meets one refusal at a time. SQLite drops a
        // trigger by name alone, while the other engine also needs the table after ON.
        exec(QStringLiteral("DROP TRIGGER RIFIUTA_%1_%2%3")
                 .arg(QString::fromLatin1(c.tabella), QString::fromLatin1(c.evento),
                      isSqlite() ? QString() : QStringLiteral(" ON ") + QString::fromLatin1(c.tabella)));
    }
}

// Covers the three ways a delete can end without effect (article already moved, write refused,
// user says no) and then the one that succeeds.
TEST_P(SchedaArticoloTest, Eliminazione) {
    SchedaArticolo s(conn());
    articolo({QStringLiteral("MOSSO")});
    // A stock row with quantity 0 in another shop is enough to block the delete: the row's
    // existence counts, not the amount.
    exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV,MG_NUMMAG,MG_CODART,MG_SPECIF1,MG_SPECIF2,MG_Q_ESI) "
                        "VALUES ('ALTRO',3,'MOSSO','','',0)"));
    // The confirmation comes first, and the refusal follows once the user has said yes.
    msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::Yes);
    msgs.expect(QStringLiteral("L'articolo risulta già movimentato"), mb::OK);
    EXPECT_FALSE(s.elimina(QStringLiteral("MOSSO")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")), 1);

    // The apostrophe would break any statement that pasted the code into its text, so it tests
    // each delete's handling of the value.
    articolo({QStringLiteral("L'UNO")});
    articolo({QStringLiteral("KIT")});
    const QVariantList codice{QStringLiteral("L'UNO")};
    exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES (?,'S')"), codice);
    exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES (?,'BLU')"), codice);
    exec(QStringLiteral("INSERT INTO PREZZIPROMO (PP_ARTICOLO,PP_PREZZO) VALUES (?,1)"), codice);
    barcode(QStringLiteral("2990000000019"), QStringLiteral("L'UNO"), QStringLiteral("S"), QString(), 1);
    // L'UNO is a kit here and a component of KIT in the next row; deleting it has to remove the
    // first row and keep the second.
    exec(QStringLiteral("INSERT INTO DB (DB_CODICE,DB_COMPONENTE,DB_QUANTITA) VALUES (?,'X',1)"), codice);
    exec(QStringLiteral("INSERT INTO DB (DB_CODICE,DB_COMPONENTE,DB_QUANTITA) VALUES ('KIT',?,1)"), codice);
    exec(QStringLiteral("INSERT INTO TASTIRAPIDI (TR_ID,TR_CODICE) VALUES (1,?)"), codice);

    // A refusal at any of the seven deletes leaves every row in place.
    const char* const tabelle[] = {"ARTICOLI", "ARTSPEC1", "ARTSPEC2", "PREZZIPROMO", "BARCODE", "DB", "TASTIRAPIDI"};
    auto righe = [&] {
        return count(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")) +
               count(QStringLiteral("SELECT COUNT(*) FROM ARTSPEC1")) +
               count(QStringLiteral("SELECT COUNT(*) FROM ARTSPEC2")) +
               count(QStringLiteral("SELECT COUNT(*) FROM PREZZIPROMO")) +
               count(QStringLiteral("SELECT COUNT(*) FROM BARCODE")) + count(QStringLiteral("SELECT COUNT(*) FROM DB")) +
               count(QStringLiteral("SELECT COUNT(*) FROM TASTIRAPIDI"));
    };
    // Ten rows at this point: three articles, two kit rows and one in each of the other five
    // tables.
    const int tutte = righe();
    for (const char* t : tabelle) {
        SCOPED_TRACE(t);
        // The trigger refuses one table per round. Any deletes done before it have to be undone
        // for the total to stay at ten.
        rifiuta(QString::fromLatin1(t), QStringLiteral("DELETE"));
        msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::Yes);
        msgs.expect(QStringLiteral("Eliminazione articolo"), mb::OK);
        EXPECT_FALSE(s.elimina(QStringLiteral("L'UNO")));
        EXPECT_EQ(righe(), tutte);
        EXPECT_EQ(blocchi(), 0);
        exec(QStringLiteral("DROP TRIGGER RIFIUTA_%1_DELETE%2")
                 .arg(QString::fromLatin1(t), isSqlite() ? QString() : QStringLiteral(" ON ") + QString::fromLatin1(t)));
    }

    // Answering No ends the call with no further message queued, and the article is still there
    // for the delete below.
    msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::No);
    EXPECT_FALSE(s.elimina(QStringLiteral("L'UNO")));
    msgs.expect(QStringLiteral("Confermi eliminazione articolo"), mb::Yes);
    // The blanks around the code are trimmed before the search, as they are in a save.
    EXPECT_TRUE(s.elimina(QStringLiteral(" L'UNO ")));
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE FROM ARTICOLI ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("KIT"), QStringLiteral("MOSSO")}));
    // The article as another kit's component stays there.
    EXPECT_EQ(rows(QStringLiteral("SELECT DB_CODICE FROM DB")), QStringList{QStringLiteral("KIT")});
    // Two articles and KIT's one component row remain, so seven of the ten rows went.
    EXPECT_EQ(righe(), 3);
    EXPECT_EQ(blocchi(), 0);
}

// Loads an article whose code and description both hold an apostrophe, together with its
// promotional price.
TEST_P(SchedaArticoloTest, CaricamentoDiUnArticoloConApostrofo) {
    Articolo a{QStringLiteral("L'ARTICOLO"), QStringLiteral("800"), QStringLiteral("Olio d'oliva")};
    a.rapporto = 0;
    articolo(a);
    // No WHERE is needed, as the table holds just this article.
    exec(QStringLiteral("UPDATE ARTICOLI SET AR_UDM_ACQ='KG', AR_REPARTO=1, AR_CODIVA=2"));
    exec(QStringLiteral("INSERT INTO PREZZIPROMO (PP_ARTICOLO,PP_DATAINIZIO,PP_DATAFINE,PP_PREZZO) "
                        "VALUES (?,'2026-12-01 00:00:00','2026-12-31 00:00:00',3.5)"),
         {a.codice});
    SchedaArticolo s(conn());
    DatiArticolo d;
    ASSERT_EQ(s.carica(a.codice, d), EsitoLettura::Letto);
    EXPECT_EQ(d.codice, a.codice);
    EXPECT_EQ(d.descrizione, QStringLiteral("Olio d'oliva"));
    EXPECT_EQ(d.udmAcq, QStringLiteral("KG"));
    EXPECT_EQ(d.udmRel, 1); // a stored 0 shows as 1
    EXPECT_EQ(d.codIva, 2);
    ASSERT_EQ(d.promo.size(), 1);
    // Compared as Currency built from decimal text, so no binary rounding enters the check.
    EXPECT_EQ(d.promo[0].prezzo, Currency::fromDecimalText(QStringLiteral("3.5")));
    EXPECT_EQ(d.promo[0].fine.date(), QDate(2026, 12, 31));
    // An unknown code does not count as read: carica reports Interrotto, and callers have to test
    // the result before using the card.
    EXPECT_EQ(s.carica(QStringLiteral("NESSUNO"), d), EsitoLettura::Interrotto);
}

// Supplies the engine parameter; without it the TEST_P bodies above would have nothing to run
// with.
BN_ON_BOTH_ENGINES(SchedaArticoloTest);

} // namespace
} // namespace bn::test
