// The two-key table editor on both engines, offscreen: the two lists,
// new records under the chosen first key, saving and deleting with the host's
// events in order, keys of any length read back whole, typed keys bound, and
// two workstations on one record.
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmTable2.h"

#include "base/Clock.h"
#include "db/Connection.h"
#include "db/schema/ColumnTypes.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "widgets/stMultiButton.h"

#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace bn::tabulix {
namespace {

using test::ScriptedMessages;

// Works real two-key windows over tables built in SetUp: an entry of the first list fixes the
// first key, an entry of the second list picks the record, and the boxes edit it. The order of
// calls is fixed: name tables and columns on the editor, read the fields with ReadTableFields,
// make the window, then build it with Form_Load. The handlers connected in SetUp write each event
// to eventi and can refuse a lock or a deletion through two flags, so the tests can compare the
// exact sequence. What reached the tables is read back on the fixture's own connection.
const QString kLunga = QStringLiteral("CATEGORIA-CON-UN-CODICE-LUNGO"); // more than 20 characters

class TabulixTwoKey : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or failure in the base SetUp returns only from there; going on would use a
        // database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        using namespace db::schema;
        auto crea = [&](const TableDef& t) {
            // Has to come before the statements below, whose columns may rely on the types it
            // provides.
            ensureTextTypes(conn(), t.columns);
            for (const QString& sql : createTableSql(t, conn().engine()))
                conn().execute(sql);
        };
        // Between them the tables cover the key combinations: SOTTO has a text first key and a
        // number second, TAGLIE the reverse, and TARIFFE two numbers plus a date.
        crea({"CAT", {varchar("CA_COD", 40), varchar("CA_DES", 30)}, {"CA_COD"}, "CAT_PrimaryKey", {}});
        crea({"SOTTO", {varchar("SC_CAT", 40), integer("SC_COD"), varchar("SC_DES", 30)}, {"SC_CAT", "SC_COD"},
              "SOTTO_PrimaryKey", {}});
        crea({"TAGLIE", {integer("TG_GRUPPO"), varchar("TG_COD", 10), varchar("TG_DES", 30)}, {"TG_GRUPPO", "TG_COD"},
              "TAGLIE_PrimaryKey", {}});
        crea({"GRUPPI", {integer("GR_ID"), varchar("GR_DES", 30)}, {"GR_ID"}, "GRUPPI_PrimaryKey", {}});
        crea({"TARIFFE", {integer("TF_GRUPPO"), integer("TF_COD"), varchar("TF_DES", 30), dateTime("TF_UMOD")},
              {"TF_GRUPPO", "TF_COD"}, "TARIFFE_PrimaryKey", {}});
        for (const auto& [k, d] : {std::pair{QStringLiteral("A"), "Abbigliamento"}, std::pair{kLunga, "Lunga"},
                                   std::pair{QStringLiteral("Z"), "Zaini"}})
            conn().execute("INSERT INTO CAT VALUES (?,?)", {k, d});
        // Category A has codes 1 and 41 with a gap between them and Z has none, which settles the
        // proposals for new records: 42 and 1.
        for (const auto& [c, n, d] : {std::tuple{QStringLiteral("A"), 1, "Camicie"},
                                      std::tuple{QStringLiteral("A"), 41, "Pantaloni"},
                                      std::tuple{kLunga, 7, "Sette"}})
            conn().execute("INSERT INTO SOTTO VALUES (?,?,?)", {c, n, d});
        conn().execute("INSERT INTO GRUPPI VALUES (1, 'Taglie adulto')");
        conn().execute("INSERT INTO TAGLIE VALUES (1, 'M', 'Media'), (1, 'L', 'Grande')");
        // Cleared before the editor is made, because a new editor resets table names and formats
        // but keeps other settings, such as colours.
        editorSettings() = EditorSettings{};
        editor = std::make_unique<bnvTblMngNL>();
        editor->setConnectionString(tdb().connectionString());
        // Both arguments are references: what the handler writes to cancel is the host's answer,
        // read by the editor once the signal returns.
        QObject::connect(editor.get(), &bnvTblMngNL::QueryLockTable, [this](QString& t, bool& cancel) {
            eventi << "QueryLockTable " + t;
            cancel = rifiutaBlocco;
        });
        QObject::connect(editor.get(), &bnvTblMngNL::QueryUnLockTable,
                         [this](QString& t) { eventi << "QueryUnLockTable " + t; });
        QObject::connect(editor.get(), &bnvTblMngNL::BeforeDelete, [this](bool& cancel) {
            eventi << "BeforeDelete";
            cancel = vetoElimina;
        });
        QObject::connect(editor.get(), &bnvTblMngNL::BeforeUpdate, [this](bool&) { eventi << "BeforeUpdate"; });
    }
    // Taken down from the inside out: the window, the editor that made it, the library's own
    // connection, and last the database under them all.
    void TearDown() override {
        Clock::reset();
        finestra.reset();
        editor.reset();
        chiudiConnessioneLibreria();
        editorSettings() = EditorSettings{};
        DbTest::TearDown();
    }
    frmTable2* apriSotto() {
        editor->setFirstTableName("CAT");
        editor->setKeyForFirstListRecord("CA_COD");
        editor->setFirstListField("CA_DES");
        editor->setTableName("SOTTO");
        editor->setKeyFieldName("SC_COD");
        editor->setFirstKeyFieldName("SC_CAT");
        editor->setListField("SC_DES");
        editor->setDialogTitle("Sottocategorie");
        // Creates the field descriptions from the columns of the table named above, so the names
        // have to be set first.
        EXPECT_TRUE(editor->ReadTableFields());
        finestra = editor->nuovaFinestra2();
        EXPECT_TRUE(finestra->Form_Load());
        return finestra.get();
    }
    // A table under the groups; regola may change its fields before the build.
    frmTable2* apriSottoGruppi(const char* tabella, const char* chiave, const char* prima, const char* lista,
                               const std::function<void(ScreenFields&)>& regola = {}) {
        editor->setFirstTableName("GRUPPI");
        editor->setKeyForFirstListRecord("GR_ID");
        editor->setFirstListField("GR_DES");
        editor->setTableName(tabella);
        editor->setKeyFieldName(chiave);
        editor->setFirstKeyFieldName(prima);
        editor->setListField(lista);
        EXPECT_TRUE(editor->ReadTableFields());
        // The only moment for changes: the fields do not exist before ReadTableFields, and
        // Form_Load builds the boxes from them.
        if (regola)
            regola(editor->getScreenFields());
        finestra = editor->nuovaFinestra2();
        EXPECT_TRUE(finestra->Form_Load());
        return finestra.get();
    }
    frmTable2* apriTaglie() { return apriSottoGruppi("TAGLIE", "TG_COD", "TG_GRUPPO", "TG_DES"); }
    // Finds an entry by its text, so tests do not depend on the order of the list. Gives the first
    // match, or -1 when there is none.
    static int riga(QListWidget* l, const QString& testo) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->text() == testo)
                return i;
        return -1;
    }
    void scegli(QListWidget* l, const QString& testo) { finestra->scegli(l, riga(l, testo)); }
    // Number boxes and text boxes are two collections with their own indexes, so ScreenIndex means
    // something only together with the field's type.
    QLineEdit* box(const char* colonna) {
        ScreenField& f = editor->getScreenFields().Item(colonna);
        return f.FieldType == tipocampo::Numero ? finestra->NumericText.at(f.ScreenIndex)
                                                : finestra->Text.at(f.ScreenIndex);
    }
    // Setting the text from code moves no focus, so the handler for leaving the box is called by
    // hand, with the collection and index the box belongs to.
    void scrivi(const char* colonna, const QString& testo) {
        box(colonna)->setText(testo);
        ScreenField& f = editor->getScreenFields().Item(colonna);
        finestra->LostFocus(f.FieldType == tipocampo::Numero ? EditorCampi::Tipo::NumericText
                                                             : EditorCampi::Tipo::Text,
                            f.ScreenIndex);
    }
    QString des(const QString& cat, int cod) {
        return conn().scalar("SELECT SC_DES FROM SOTTO WHERE SC_CAT=? AND SC_COD=?", {cat, cod}).toString();
    }

    std::unique_ptr<bnvTblMngNL> editor;
    std::unique_ptr<frmTable2> finestra;
    QStringList eventi;
    bool rifiutaBlocco = false, vetoElimina = false;
};

TEST_P(TabulixTwoKey, TheListsLeadToTheRecordWithBothKeysLocked) {
    apriSotto();
    ASSERT_EQ(finestra->List1->count(), 3);
    EXPECT_EQ(finestra->List1->item(0)->text(), "Abbigliamento");
    EXPECT_TRUE(box("SC_CAT")->isHidden());
    scegli(finestra->List1, "Lunga");
    // The key has 29 characters; one cut to 20 would match no row of SOTTO and leave the second
    // list empty.
    EXPECT_EQ(finestra->CurrentFirstKey().toString(), kLunga); // whole, however long
    ASSERT_EQ(finestra->List2->count(), 1);
    scegli(finestra->List2, "Sette");
    EXPECT_EQ(box("SC_COD")->text(), "7");
    EXPECT_EQ(box("SC_CAT")->text(), kLunga);
    EXPECT_TRUE(box("SC_COD")->isReadOnly());
    EXPECT_TRUE(box("SC_CAT")->isReadOnly());
    EXPECT_FALSE(box("SC_CAT")->isEnabled());
    EXPECT_TRUE(finestra->cmdElimina->isEnabled());
    // The record has been shown but not changed, so there is nothing to save yet.
    EXPECT_FALSE(finestra->cmdOK->isEnabled());
    scrivi("SC_DES", "Sette nuovo");
    finestra->cmdOK_Click();
    EXPECT_EQ(des(kLunga, 7), "Sette nuovo");
    // When saving, the host is asked before the table is locked; when deleting, the lock comes
    // first and BeforeDelete is raised under it.
    EXPECT_EQ(eventi, (QStringList{"BeforeUpdate", "QueryLockTable SOTTO", "QueryUnLockTable SOTTO"}));
    // After a save the window is back at its start: no records listed, and no new record until a
    // first key is chosen again.
    EXPECT_EQ(finestra->List2->count(), 0);
    EXPECT_FALSE(finestra->cmdNuovo->isEnabled());
}

TEST_P(TabulixTwoKey, ANewRecordGoesUnderTheChosenFirstKey) {
    apriSotto();
    {
        ScriptedMessages msgs;
        msgs.expect("Selezionare una riga nella prima lista", mb::OK);
        // Calls the handler directly, so its own check for a chosen row is exercised whatever the
        // state of the button.
        finestra->cmdNuovo_Click();
        EXPECT_FALSE(finestra->NewRecord());
    }
    struct Case {
        const char* categoria;
        QString chiave;
        const char* proposta;
    };
    // The proposal is the highest code under that first key plus one: 41 gives 42, not the 3 that
    // counting rows would give, and an empty category starts at 1.
    for (const Case& c : {Case{"Abbigliamento", "A", "42"}, Case{"Zaini", "Z", "1"}}) {
        scegli(finestra->List1, c.categoria);
        finestra->cmdNuovo_Click();
        EXPECT_EQ(box("SC_COD")->text(), c.proposta);
        EXPECT_EQ(box("SC_CAT")->text(), c.chiave);
        scrivi("SC_DES", QStringLiteral("Nuova ") + c.proposta);
        finestra->cmdOK_Click();
        EXPECT_EQ(des(c.chiave, QString(c.proposta).toInt()), QStringLiteral("Nuova ") + c.proposta);
    }
    // Three rows from SetUp and one new row for each of the two categories.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM SOTTO").toInt(), 5);
}

TEST_P(TabulixTwoKey, BrowsingAfterNewEditsTheRowShown) {
    apriSotto();
    scegli(finestra->List1, "Abbigliamento");
    finestra->cmdNuovo_Click();
    scegli(finestra->List2, "Camicie");
    // Picking an existing row drops the new record that was begun. Were the flag still set, saving
    // would try an insert in place of the update, which the row count below would show.
    EXPECT_FALSE(finestra->NewRecord());
    scrivi("SC_DES", "Camicie e bluse");
    finestra->cmdOK_Click();
    EXPECT_EQ(des("A", 1), "Camicie e bluse");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM SOTTO").toInt(), 3);
}

TEST_P(TabulixTwoKey, TwoWorkstationsAndTwoNewRecordsWithOneKey) {
    apriSotto();
    scegli(finestra->List1, "Abbigliamento");
    scegli(finestra->List2, "Pantaloni");
    scrivi("SC_DES", "Qui");
    // Written on a second connection after the row was read here and edited, so the stored record
    // no longer matches what this window started from.
    tdb().connect()->execute("UPDATE SOTTO SET SC_DES='Altrove' WHERE SC_CAT='A' AND SC_COD=41");
    {
        ScriptedMessages msgs;
        msgs.expect("Un'altro utente ha già modificato i dati del record.", mb::OK);
        finestra->cmdOK_Click();
    }
    EXPECT_EQ(des("A", 41), "Altrove");
    // The unlock event follows a failed save too; a host that locks in one event and unlocks in
    // the other is not left holding the lock.
    EXPECT_EQ(eventi.last(), "QueryUnLockTable SOTTO");
    rifiutaBlocco = true;
    eventi.clear();
    {
        ScriptedMessages msgs;
        msgs.expect("Errore: 10100 - Blocco tabella non riuscito", mb::OK);
        finestra->cmdOK_Click();
    }
    // The unlock is raised even when the host refused the lock, so a host's handler must cope with
    // an unlock that had no lock before it.
    EXPECT_EQ(eventi, (QStringList{"BeforeUpdate", "QueryLockTable SOTTO", "QueryUnLockTable SOTTO"}));
    rifiutaBlocco = false;

    scegli(finestra->List1, "Zaini");
    // Code 1 is proposed at this moment. The other connection takes it before the save, so the
    // duplicate is found only when writing.
    finestra->cmdNuovo_Click();
    tdb().connect()->execute("INSERT INTO SOTTO VALUES ('Z', 1, 'Prima')");
    scrivi("SC_DES", "Seconda");
    {
        ScriptedMessages msgs;
        msgs.expect("Impossibile salvare: il codice inserito è già esistente", mb::OK);
        finestra->cmdOK_Click();
    }
    EXPECT_EQ(des("Z", 1), "Prima");
    EXPECT_TRUE(finestra->NewRecord()); // kept for a correction
}

TEST_P(TabulixTwoKey, DeletingRaisesTheEventsAndBindsTheKeys) {
    apriTaglie();
    scegli(finestra->List1, "Taglie adulto");
    ASSERT_EQ(finestra->List2->count(), 2);
    scegli(finestra->List2, "Media");
    struct Case {
        bool rifiuta, veto;
        const char* messaggio;
        QStringList attesi;
        int restano;
    };
    // The cases share one selected record, so their order matters: the refused lock and the veto
    // leave both rows in place, and only the last case deletes. A refused lock stops before
    // BeforeDelete; a veto ends without a message to the user.
    const Case cases[] = {
        {true, false, "Errore: 10100 - Eliminazione impossibile: non è stato possibile bloccare la tabella",
         {"QueryLockTable TAGLIE", "QueryUnLockTable TAGLIE"}, 2},
        {false, true, nullptr, {"QueryLockTable TAGLIE", "BeforeDelete", "QueryUnLockTable TAGLIE"}, 2},
        {false, false, nullptr, {"QueryLockTable TAGLIE", "BeforeDelete", "QueryUnLockTable TAGLIE"}, 1},
    };
    for (const Case& c : cases) {
        rifiutaBlocco = c.rifiuta;
        vetoElimina = c.veto;
        eventi.clear();
        ScriptedMessages msgs;
        // The user is asked first: the question is answered before the lock is tried, so it is
        // expected in all three cases.
        msgs.expect("Si è certi di voler eliminare il record selezionato?", mb::Yes);
        if (c.messaggio)
            msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        finestra->cmdElimina_Click();
        EXPECT_EQ(eventi, c.attesi);
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM TAGLIE").toInt(), c.restano);
    }
    EXPECT_EQ(conn().scalar("SELECT TG_COD FROM TAGLIE").toString(), "L");
    EXPECT_EQ(finestra->List2->count(), 0);
    // A typed second key is a value: it deletes nothing.
    scegli(finestra->List1, "Taglie adulto");
    finestra->cmdNuovo_Click();
    scrivi("TG_COD", "x' OR '1'='1");
    ScriptedMessages msgs;
    // Answers whatever is asked, since only the number of rows left matters here.
    msgs.answerAll(mb::Yes);
    finestra->cmdElimina_Click();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM TAGLIE").toInt(), 1);
}

TEST_P(TabulixTwoKey, ANewRecordStartsInTheFirstBoxTheUserCanEdit) {
    struct Case {
        const char* tabella;
        const char* prima;   // the entry of the first list
        const char* colonna; // the box that takes the focus
    };
    // A text first key fills the first text box, disabled: the focus goes on
    // to the proposed second key. A number first key leaves the first text
    // box to the second key.
    for (const Case& c : {Case{"SOTTO", "Abbigliamento", "SC_COD"}, Case{"TAGLIE", "Taglie adulto", "TG_COD"}}) {
        if (QLatin1String(c.tabella) == QLatin1String("SOTTO"))
            apriSotto();
        else
            apriTaglie();
        // Shown first so that its boxes can take the focus.
        finestra->show();
        scegli(finestra->List1, c.prima);
        // Puts the focus on a known widget, so that finding it in a box afterwards is the work of
        // cmdNuovo_Click.
        finestra->List1->setFocus();
        finestra->cmdNuovo_Click();
        EXPECT_EQ(finestra->focusWidget(), box(c.colonna)) << c.tabella;
        EXPECT_TRUE(box(c.colonna)->isEnabled()) << c.tabella;
        // The next pass sets up the same editor for another table, so the window built on the
        // first one goes before that.
        finestra.reset();
    }
}

TEST_P(TabulixTwoKey, ADisabledDateBoxIsSavedWithTheClocksTime) {
    const QDateTime adesso(QDate(2031, 2, 3), QTime(10, 20, 30));
    Clock::setFixed(adesso);
    apriSottoGruppi("TARIFFE", "TF_COD", "TF_GRUPPO", "TF_DES",
                    [](ScreenFields& f) { f.Item("TF_UMOD").Enabled = false; });
    scegli(finestra->List1, "Taglie adulto");
    finestra->cmdNuovo_Click();
    scrivi("TF_DES", "Estate");
    finestra->cmdOK_Click();
    // Group 1 comes from the chosen entry and code 1 is the proposal for an empty table; both are
    // needed to find the row.
    EXPECT_EQ(conn().scalar("SELECT TF_UMOD FROM TARIFFE WHERE TF_GRUPPO=1 AND TF_COD=1").toDateTime(), adesso);
}

TEST_P(TabulixTwoKey, AHiddenKeyFailsTheBuild) {
    editor->setFirstTableName("GRUPPI");
    editor->setKeyForFirstListRecord("GR_ID");
    editor->setFirstListField("GR_DES");
    editor->setTableName("TAGLIE");
    editor->setKeyFieldName("TG_COD");
    editor->setFirstKeyFieldName("TG_GRUPPO");
    editor->setListField("TG_DES");
    ASSERT_TRUE(editor->ReadTableFields());
    // Found out by ReadTableFields from the column itself: TG_GRUPPO is an integer.
    EXPECT_TRUE(editorSettings().FirstKeyNumeric);
    // A hidden field gets no box, so the build finds no key among the loaded ones and stops with a
    // message.
    editor->getScreenFields().Item("TG_COD").Visible = false;
    ScriptedMessages msgs;
    msgs.expect("Errore: 10010 - Non è stato trovato il campo chiave definito tra i campi caricati", mb::OK);
    auto w = editor->nuovaFinestra2();
    EXPECT_FALSE(w->Form_Load());
    // With the second key's name missing, ShowTable returns false after its message and does not
    // wait on a window.
    editor->setFirstKeyFieldName("");
    msgs.expect("Errore: Nome del campo chiave secondario non impostato", mb::OK);
    EXPECT_FALSE(editor->ShowTable(1));
}

BN_ON_BOTH_ENGINES(TabulixTwoKey);

} // namespace
} // namespace bn::tabulix
