// Discount vouchers: the cell and row checks over the table model, the
// write of a row, and the window's row moves, delete and close.
#include "masterdata/customers/BuoniSconto.h"
#include "masterdata/customers/frmBuoniSconto.h"

#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QTableView>

namespace bn::test {
namespace {

using M = clienti::ModelloBuoniSconto;

// Tests discount vouchers at three levels: single cells of the table model, whole rows checked and
// written, and the window that drives the model. setData refuses a bad cell at once and leaves its
// old value, validaRiga looks for what a row still lacks, and salvaRiga writes the row under a
// lock and clears its modified flag. The window calls on these when the user leaves a row or
// closes. The fixture supplies one article and one category of each level, and points
// gConnectionString at the test database for the window.
class BuoniScontoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        blocca = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        // These names for the two category levels appear inside the model's messages, so the
        // expected texts below depend on them.
        gNomeCatMer1 = QStringLiteral("reparto");
        gNomeCatMer2 = QStringLiteral("famiglia");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('R1', 'Bevande')");
        exec("INSERT INTO CATMER2 (CM2_CODICE, CM2_DESCRIZIONE) VALUES ('F1', 'Fresco')");
        articolo({.codice = "A1", .barcode = "8000000000017", .descrizione = "Acqua minerale"});
    }
    void TearDown() override {
        gConnectionString = m_connessione;
        ServicesTest::TearDown();
    }
    // Gives back setData's answer, which is false when the model refuses the value.
    bool imposta(M& m, int riga, int colonna, const QVariant& v) { return m.setData(m.index(riga, colonna), v); }
    std::function<bool(db::Connection&, const QString&)> blocca;
    QString m_connessione;
};

TEST_P(BuoniScontoTest, CellChecks) {
    M m(conn());
    ASSERT_TRUE(m.carica());
    m.aggiungiRiga();
    m.aggiungiRiga();
    // Row 1 holds this code just so that row 0 can be refused it as a duplicate.
    ASSERT_TRUE(imposta(m, 1, M::Codice, "9900000000001"));
    // The cases run in order on row 0 and each starts from what the one before left, so they
    // cannot be reordered. "991" stays in the cell through the five refusals after it, and the
    // category is taken once the article has been emptied. A category cell holds the code with a K
    // in front, KR1 for R1. Both date bounds may fall on the same day. A value of -5 is accepted
    // without a message but leaves the cell empty.
    const struct {
        int colonna;
        const char* valore;
        const char* messaggio; // nullptr: taken
        const char* cella;     // what the cell holds afterwards
    } casi[] = {
        {M::Codice, "9900000000000", nullptr, "9900000000000"},
        {M::Codice, "9979999999999", nullptr, "9979999999999"},
        {M::Codice, "991", nullptr, "991"},
        {M::Codice, "9899999999999", "Il barcode immesso per il buono non è valido", "991"},
        {M::Codice, "9980000000000", "Il barcode immesso per il buono non è valido", "991"},
        {M::Codice, "99", "Il barcode immesso per il buono non è valido", "991"},
        {M::Codice, "99800", "Il barcode immesso per il buono non è valido", "991"},
        {M::Codice, "9900000000001", "Questo codice buono è già presente nella lista", "991"},
        {M::Articolo, " 8000000000017 ", nullptr, "A1"},
        {M::Categoria1, "KR1", "Non è possibile selezionare reparto e un articolo o famiglia contemporaneamente.", "<null>"},
        {M::Articolo, "", nullptr, ""},
        {M::Articolo, "NOPE", "Il codice articolo immesso non esiste", ""},
        {M::Categoria1, "KR1", nullptr, "KR1"},
        {M::Articolo, "A1", "Non è possibile selezionare un articolo e reparto o famiglia contemporaneamente.", ""},
        {M::Categoria2, "KF1", "Non è possibile selezionare famiglia e un articolo o reparto contemporaneamente.", "<null>"},
        {M::Categoria1, "<null>", nullptr, "<null>"},
        {M::DaData, "31/02/2026", "Il valore immesso deve essere vuoto o una data valida", "<null>"},
        {M::AData, "10/03/2026", nullptr, "10/03/2026"},
        {M::DaData, "11/03/2026", "La data iniziale deve essere vuota o <= della data finale", "<null>"},
        {M::DaData, "10/03/2026", nullptr, "10/03/2026"},
        {M::AData, "09/03/2026", "La data finale deve essere vuota o >= della data iniziale", "10/03/2026"},
        {M::Descrizione, "   ", "La descrizione non può essere vuota", "<null>"},
        {M::Descrizione, " Promo ", nullptr, "Promo"},
        {M::Valore, "-5", nullptr, ""},
        {M::Sconto, "10", nullptr, "10"},
        {M::Valore, "5", "Non è possibile indicare sconto a valore e sconto percentuale", ""},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.valore) + " in column " + std::to_string(c.colonna));
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        // A null and an empty string are different cell contents here: an article is emptied with
        // "", a category with null.
        const QVariant v = QString::fromLatin1(c.valore) == u"<null>" ? QVariant() : QVariant(QString::fromUtf8(c.valore));
        EXPECT_EQ(imposta(m, 0, c.colonna, v), c.messaggio == nullptr);
        // cella gives the stored content; data() can give a display text instead, such as a
        // category's description.
        const QVariant dopo = m.cella(0, c.colonna);
        EXPECT_EQ(dopo.isNull() ? QStringLiteral("<null>") : dopo.toString(), QString::fromUtf8(c.cella));
    }
    EXPECT_EQ(m.cella(0, M::DesArticolo).toString(), QString()) << "cleared with the article";
    // Setting cells marks the row as modified; writing it is a separate step.
    EXPECT_TRUE(m.modificata(0));
}

TEST_P(BuoniScontoTest, RowsAreCheckedAndWritten) {
    M m(conn());
    ASSERT_TRUE(m.carica());
    const int r = m.aggiungiRiga();
    // validaRiga stops at the first thing missing: the code, then the description, then the
    // discount. Each expected message is followed by the cell that cures it.
    msgs.expect(QStringLiteral("Il barcode immesso per il buono non è valido"), mb::OK);
    EXPECT_FALSE(m.validaRiga(r)) << "a new row without a code";
    imposta(m, r, M::Codice, "9900000000017");
    msgs.expect(QStringLiteral("La descrizione non può essere vuota"), mb::OK);
    EXPECT_FALSE(m.validaRiga(r));
    imposta(m, r, M::Descrizione, "Promo acqua");
    msgs.expect(QStringLiteral("E' necessario indicare uno sconto a valore o percentuale"), mb::OK);
    EXPECT_FALSE(m.validaRiga(r));
    // The barcode is resolved to the article while the cell is set, so the row carries A1 from
    // here on.
    imposta(m, r, M::Articolo, "8000000000017");
    imposta(m, r, M::Valore, "1,50");
    // The flag is set through the check state role; imposta would use setData's default edit role.
    m.setData(m.index(r, M::Cumulabile), Qt::Checked, Qt::CheckStateRole);
    ASSERT_TRUE(m.validaRiga(r));
    gOperatore = QStringLiteral("ANNA");
    ASSERT_TRUE(m.salvaRiga(r, blocca));
    EXPECT_FALSE(m.modificata(r));
    // The new row takes its id from the write, so later saves can find the stored record.
    EXPECT_GT(m.cella(r, M::Id).toLongLong(), 0);
    // The WHERE clause also proves that the unused category and percentage were stored as NULL,
    // not as empty text or 0.
    EXPECT_EQ(rows("SELECT BS_CODICE, BS_AR_CODICE, BS_UT_MOD FROM BUONISCONTO WHERE BS_CATMER1 IS NULL AND "
                   "BS_SCONTO IS NULL AND BS_CUMULABILE <> 0"),
              QStringList{"9900000000017|A1|ANNA"}) << "a barcode typed as the article stores its code";
    EXPECT_EQ(scalar("SELECT BS_VALORE FROM BUONISCONTO").toDouble(), 1.5);

    // Another workstation stored the same code: the write is refused under
    // the lock.
    exec("INSERT INTO BUONISCONTO (BS_CODICE, BS_DESCRIZIONE, BS_SCONTO) VALUES ('9900000000024', 'Altro', 5)");
    // The model was loaded before the other row was inserted, so its own list does not contain the
    // code and the cell check accepts it. The duplicate comes to light only when salvaRiga looks
    // in the table.
    const int s = m.aggiungiRiga();
    imposta(m, s, M::Codice, "9900000000024");
    imposta(m, s, M::Descrizione, "Doppio");
    imposta(m, s, M::Sconto, "5");
    msgs.expect(QStringLiteral("Questo codice buono è già presente in archivio"), mb::OK);
    EXPECT_FALSE(m.salvaRiga(s, blocca));
    // A refused row stays modified, so the user's entry is not taken for saved.
    EXPECT_TRUE(m.modificata(s));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);

    // A category kept as it was when another cell changes.
    exec("INSERT INTO BUONISCONTO (BS_CODICE, BS_CATMER2, BS_DESCRIZIONE, BS_SCONTO) VALUES ('9900000000031', 'F1', "
         "'Fresco', 10)");
    M n(conn());
    ASSERT_TRUE(n.carica());
    int f = -1;
    // The row is looked up by its code, so the test does not depend on the order in which carica
    // reads the table.
    for (int i = 0; i < n.rowCount(); ++i)
        if (n.cella(i, M::Codice).toString() == u"9900000000031") f = i;
    ASSERT_GE(f, 0);
    // The view shows the category's description while the table keeps F1. The save below must
    // write back the code, not this text.
    EXPECT_EQ(n.data(n.index(f, M::Categoria2)).toString(), QStringLiteral("Fresco"));
    imposta(n, f, M::Descrizione, "Fresco estate");
    ASSERT_TRUE(n.validaRiga(f));
    ASSERT_TRUE(n.salvaRiga(f, blocca));
    EXPECT_EQ(rows("SELECT BS_CATMER2, BS_DESCRIZIONE FROM BUONISCONTO WHERE BS_CODICE = '9900000000031'"),
              QStringList{"F1|Fresco estate"});

    conn().close();
    // Answers whatever error boxes the closed connection brings up, without fixing their number or
    // wording.
    msgs.answerAll(mb::OK);
    imposta(n, f, M::Descrizione, "Chiusa");
    // The lock is replaced by one that always succeeds, because a real one would fail first on the
    // closed connection and the write would not be reached.
    EXPECT_FALSE(n.salvaRiga(f, [](db::Connection&, const QString&) { return true; }))
        << "a write that cannot reach the table is a failure";
    EXPECT_TRUE(n.modificata(f));
}

TEST_P(BuoniScontoTest, TheWindowWritesWhatTheUserLeaves) {
    exec("INSERT INTO BUONISCONTO (BS_CODICE, BS_DESCRIZIONE, BS_SCONTO) VALUES ('9900000000017', 'Uno', 5), "
         "('9900000000024', 'Due', 5)");
    frmBuoniSconto w;
    w.show();
    M& m = w.modello();
    ASSERT_EQ(m.rowCount(), 2);
    // Row 0 must be current before it is edited, since the write is set off by moving from it to
    // another row.
    w.iGrid->setCurrentIndex(m.index(0, M::Descrizione));
    m.setData(m.index(0, M::Descrizione), QStringLiteral("Uno bis"));
    w.iGrid->setCurrentIndex(m.index(1, M::Descrizione));
    // Read over the test's own connection, so the change has reached the table and not just the
    // model.
    EXPECT_EQ(scalar("SELECT BS_DESCRIZIONE FROM BUONISCONTO WHERE BS_CODICE = '9900000000017'").toString(),
              QStringLiteral("Uno bis")) << "leaving a row writes it";

    w.cmdAggiungi->click();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(w.iGrid->currentIndex().row(), 2);
    msgs.expect(QStringLiteral("Il barcode immesso per il buono non è valido"), mb::OK);
    // Trying to leave the new row, which has no code yet, raises the message and puts the current
    // cell back on row 2.
    w.iGrid->setCurrentIndex(m.index(0, M::Codice));
    EXPECT_EQ(w.iGrid->currentIndex().row(), 2) << "an incomplete row keeps the user on it";

    msgs.expect(QStringLiteral("Confermi eliminazione definitiva"), mb::Yes);
    w.cmdEliminaTIpoBuono->click();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(w.iGrid->currentIndex().row(), 1) << "the new last row";
    // Row 2 was the remembered row and has just been deleted; an index kept at 2 would point past
    // the two rows left.
    EXPECT_LT(w.ultimaRiga(), m.rowCount()) << "the remembered row is never past the end";
    EXPECT_EQ(count("SELECT COUNT(*) FROM BUONISCONTO"), 2) << "a row never written touches no table";

    // Row 1 is already current and the edit does not move off it, so closing is what has to write
    // the 7.
    m.setData(m.index(1, M::Sconto), QStringLiteral("7"));
    w.cmdEsci->click();
    EXPECT_EQ(scalar("SELECT BS_SCONTO FROM BUONISCONTO WHERE BS_CODICE = '9900000000024'").toDouble(), 7)
        << "closing writes the row being worked on";
}

TEST_P(BuoniScontoTest, AWindowWithoutItsConnectionStaysOpenDisabled) {
    // Set after SetUp, so the tables and the test's own connection exist and just the window fails
    // to connect. TearDown puts the global back.
    gConnectionString = QStringLiteral("Provider=QSQLITE;Data Source=/nonexistent/folder/none.db");
    msgs.answerAll(mb::OK);
    frmBuoniSconto w;
    EXPECT_FALSE(w.iGrid->isEnabled());
    EXPECT_FALSE(w.cmdAggiungi->isEnabled());
    // The close button has to stay usable, or the user could not leave the disabled window.
    EXPECT_TRUE(w.cmdEsci->isEnabled());
}

// Runs the TEST_P cases above on both database engines.
BN_ON_BOTH_ENGINES(BuoniScontoTest);

} // namespace
} // namespace bn::test
