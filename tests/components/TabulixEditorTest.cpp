// The single-key table editor on both engines, offscreen: the columns read
// into fields, the controls generated from them, browsing, new, save and
// delete with their SQL effect, the host's events in order with the unlock
// on every way out, and two workstations on one record.
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmListVals.h"
#include "components/tabulix/frmTable.h"

#include "base/Clock.h"
#include "base/VbColor.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/schema/ColumnTypes.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace bn::tabulix {
namespace {

using test::ScriptedMessages;

// The time of day matters: a date box shows just 31/01/2025, so comparing a column with 09:15:30
// tells whether a save left it alone or wrote back what the box shows.
const QDateTime kUmod(QDate(2025, 1, 31), QTime(9, 15, 30));
// The settable clock's day, far from the machine's.
const QDate kOggi(2031, 2, 3);

// Fixture for the tests below. A test usually opens a window with apri, picks a row or starts a
// new record, types through scrivi, presses OK or delete, and then reads the tables through conn()
// rather than through the editor. The host's side is played by the signal handlers in SetUp, which
// log into eventi and answer from the flags a test sets.
class TabulixEditor : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the connection is used. TearDown still runs afterwards; resetting
        // the empty pointers there does nothing.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Fixed before the editor exists, because the default of a date field is taken from this
        // clock when the columns are read.
        Clock::setFixed(QDateTime(kOggi, QTime(8, 0)));
        using namespace db::schema;
        const db::Engine e = conn().engine();
        // The text types come first, so that they are in place when the table's statements run.
        // createTableSql returns a list, and its statements are executed one by one.
        auto crea = [&](const TableDef& t) {
            ensureTextTypes(conn(), t.columns);
            for (const QString& sql : createTableSql(t, e))
                conn().execute(sql);
        };
        crea({"IVA", {integer("IV_CODICE"), varchar("IV_DESCRIZIONE", 40), real("IV_ALIQUOTA"), dateTime("IV_UMOD")},
              {"IV_CODICE"}, "IVA_PrimaryKey", {}});
        crea({"CATMER1", {varchar("CM1_CODICE", 5), varchar("CM1_DESCRIZIONE", 30)}, {"CM1_CODICE"},
              "CATMER1_PrimaryKey", {}});
        crea({"PROVA", {integer("P_ID"), varchar("P_TESTO", 20), money("P_PREZZO"), dateTime("P_DATA"), bit("P_FLAG"),
                        varchar("P_CAT", 5), memo("P_NOTE")},
              {"P_ID"}, "PROVA_PrimaryKey", {}});
        // The gaps in the keys are used by the tests: the highest is 22, so the next proposal is
        // 23. The list follows the description as text, which puts "Aliquota 10%" first, then 22%
        // and 4%; row 1 is therefore key 10 and not key 4.
        for (const auto& [k, d, a] : {std::tuple{4, "Aliquota 4%", 4.0}, std::tuple{10, "Aliquota 10%", 10.0},
                                      std::tuple{22, "Aliquota 22%", 22.0}})
            conn().execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_UMOD) VALUES (?,?,?,?)",
                           {k, d, a, kUmod});
        for (const auto& [k, d] : {std::pair{"A1", "Alimentari"}, std::pair{"B2", "Bevande"}, std::pair{"C3", "Casa"}})
            conn().execute("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES (?,?)", {k, d});
        // These settings live outside the editor object and would carry over from one test to the
        // next, so they are put back to their defaults before an editor is built and again in
        // TearDown.
        editorSettings() = EditorSettings{};
        editor = std::make_unique<bnvTblMngNL>();
        editor->setConnectionString(tdb().connectionString());
        // The flag is read when the signal arrives, not when it is connected, so a test can change
        // rifiutaBlocco between two saves of the same window.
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
        // The prima hook runs inside the event, while the save is waiting for the host's answer.
        // That is the moment at which a host may still change field values.
        QObject::connect(editor.get(), &bnvTblMngNL::BeforeUpdate, [this](bool& cancel) {
            eventi << "BeforeUpdate";
            cancel = vetoSalva;
            if (prima)
                prima();
        });
    }
    // The window goes before the editor that made it, then the library's connection is closed, and
    // the base class comes last because it owns the test database those objects were using.
    void TearDown() override {
        Clock::reset();
        finestra.reset();
        editor.reset();
        chiudiConnessioneLibreria();
        editorSettings() = EditorSettings{};
        DbTest::TearDown();
    }

    // Opens the editor on a table, as a host does before ShowTable.
    frmTable* apri(const char* tabella, const char* chiave, const char* lista,
                   const std::function<void(ScreenFields&)>& regola = {}) {
        editor->setTableName(tabella);
        editor->setKeyFieldName(chiave);
        editor->setListField(lista);
        editor->setDialogTitle("Tabella");
        // The order is fixed: ReadTableFields fills the field definitions, regola adjusts them,
        // and Form_Load generates the controls from the result. A rule applied after Form_Load
        // would come too late to change which control a field gets.
        EXPECT_TRUE(editor->ReadTableFields());
        if (regola)
            regola(editor->getScreenFields());
        // Assigning here destroys the window of an earlier apri, so pointers to its boxes are dead
        // after a second call. The new window is loaded but not shown; tests that need it visible
        // call show themselves.
        finestra = editor->nuovaFinestra();
        EXPECT_TRUE(finestra->Form_Load());
        return finestra.get();
    }
    // ScreenIndex counts within one kind of control, so the kind has to be chosen before the index
    // means anything: P_TESTO is Text 1 while P_ID is NumericText 1. Whatever is not a number,
    // currency or date is looked up in Text, so the function must not be asked for a check box or
    // a combo.
    QLineEdit* box(const char* colonna) {
        ScreenField& f = editor->getScreenFields().Item(colonna);
        const auto& a = f.FieldType == tipocampo::Numero   ? finestra->NumericText
                        : f.FieldType == tipocampo::Valuta ? finestra->CurrencyText
                        : f.FieldType == tipocampo::Data   ? finestra->DateText
                                                           : finestra->Text;
        return a.at(f.ScreenIndex);
    }
    // Types into a box and leaves it, as the user does.
    void scrivi(const char* colonna, const QString& testo) {
        QLineEdit* b = box(colonna);
        // setText also writes into a read-only box, but it cuts the text at the box's maxLength. A
        // test that needs a longer text has to raise that limit first.
        b->setText(testo);
        const auto& f = editor->getScreenFields().Item(colonna);
        const EditorCampi::Tipo t = f.FieldType == tipocampo::Numero   ? EditorCampi::Tipo::NumericText
                                    : f.FieldType == tipocampo::Valuta ? EditorCampi::Tipo::CurrencyText
                                    : f.FieldType == tipocampo::Data   ? EditorCampi::Tipo::DateText
                                                                       : EditorCampi::Tipo::Text;
        // The handler is called directly with kind and index, because a window that is not shown
        // gets no real focus change. This step normalises the text and checks it against the
        // field's limits.
        finestra->LostFocus(t, f.ScreenIndex);
    }
    // Translates a key into the one-based row number that selezionaRiga takes, while the grid
    // itself counts from 0: key "10" in grid row 0 gives 1. An absent key gives 0, the same number
    // CurrentRow() returns when no row is chosen.
    int rigaDi(const QString& chiave) {
        for (int r = 0; r < finestra->iGrid->rowCount(); ++r)
            if (finestra->iGrid->item(r, 0)->text() == chiave)
                return r + 1;
        return 0;
    }
    // A column name cannot be a bound parameter, so it is put into the text and must be a literal
    // from the test; the key is bound. A missing record gives a null value.
    QVariant iva(const char* colonna, int codice) {
        return conn().scalar(QStringLiteral("SELECT %1 FROM IVA WHERE IV_CODICE=?").arg(colonna), {codice});
    }

    std::unique_ptr<bnvTblMngNL> editor;
    std::unique_ptr<frmTable> finestra;
    QStringList eventi;
    bool rifiutaBlocco = false, vetoElimina = false, vetoSalva = false;
    // Called from the BeforeUpdate handler when set; left empty, it is skipped.
    std::function<void()> prima;
};

TEST_P(TabulixEditor, ReadTableFieldsDescribesTheColumnsInTheirOrder) {
    // The key name is given in lower case while the table was created with upper case, so the
    // match that sets FirstKeyNumeric must ignore case.
    editor->setTableName("PROVA");
    editor->setFirstKeyFieldName("p_id");
    ASSERT_TRUE(editor->ReadTableFields());
    ScreenFields& f = editor->getScreenFields();
    struct Case {
        const char* key;
        int32_t tipo;
        int32_t size; // -1: not looked at
    };
    // The types are written as plain numbers, so renumbering the tipocampo constants would fail
    // here. P_CAT is still a text field at this point; it becomes a combo only where a test
    // connects it to a table.
    const Case cases[] = {{"P_ID", 1, 10},   {"P_TESTO", 2, 20}, {"P_PREZZO", 6, 12}, {"P_DATA", 7, 16},
                          {"P_FLAG", 3, 1},  {"P_CAT", 2, 5},    {"P_NOTE", 2, -1}};
    ASSERT_EQ(f.Count(), 7);
    for (int i = 0; i < 7; ++i) {
        const Case& c = cases[i];
        // Item counts from 1 when given a number. The address comparison below shows that lookup
        // by name returns the very same object and not an equal one.
        ScreenField& sf = f.Item(i + 1);
        EXPECT_EQ(sf.Key.toUpper(), QLatin1String(c.key));
        EXPECT_EQ(&f.Item(QLatin1String(c.key)), &sf); // found in any case on both engines
        EXPECT_EQ(sf.Description, QString::fromLatin1(c.key).toLower());
        EXPECT_EQ(sf.FieldType, c.tipo) << c.key;
        if (c.size >= 0) {
            EXPECT_EQ(sf.FieldSize, c.size) << c.key;
        }
    }
    // The size of a memo is not pinned to a number, just required to be far above that of an
    // ordinary text column.
    EXPECT_GT(f.Item("P_NOTE").FieldSize, 1000);
    EXPECT_EQ(f.Item("P_DATA").DefaultVal.toString(), "03/02/2031");
    EXPECT_TRUE(editorSettings().FirstKeyNumeric);
    // The flag belongs to the last read: naming a text column as first key and reading again has
    // to turn it off.
    editor->setFirstKeyFieldName("P_TESTO");
    ASSERT_TRUE(editor->ReadTableFields());
    EXPECT_FALSE(editorSettings().FirstKeyNumeric);
}

TEST_P(TabulixEditor, ReadTableFieldsReportsWhatIsMissing) {
    editor->setTableName("IVA");
    ASSERT_TRUE(editor->ReadTableFields());
    // Keeps the address of the fields read successfully, to show that a read refused for a missing
    // setting does not replace them. The local hides the fixture's hook of the same name.
    ScreenFields* prima = &editor->getScreenFields();
    editor->setConnectionString("");
    editor->setTableName("");
    ScriptedMessages msgs;
    // Connection string and table name are both empty here, yet one message is expected: the
    // connection string is checked first and ends the call.
    msgs.expect("Errore: Stringa di connessione non impostata", mb::OK);
    EXPECT_FALSE(editor->ReadTableFields());
    EXPECT_EQ(&editor->getScreenFields(), prima);
    EXPECT_EQ(editor->LastErr.Number, 10001);
    editor->setConnectionString(tdb().connectionString());
    msgs.expect("Errore: Nome della tabella non impostato", mb::OK);
    EXPECT_FALSE(editor->ReadTableFields());
    editor->setTableName("NONCE");
    msgs.expect("Errore: ", mb::OK);
    EXPECT_FALSE(editor->ReadTableFields());
}

TEST_P(TabulixEditor, FieldDefinitionsBecomeControls) {
    // Added before the window is built, since the combo is filled while loading. With the three
    // rows from SetUp this makes the count of 4 checked below.
    conn().execute("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('Z9', 'Zeta')");
    struct Case {
        const char* key;
        const char* controllo; // objectName of the generated control
    };
    // The number in a control's name runs per kind, in column order: P_NOTE is the second plain
    // text box after P_TESTO and gets Text_2, although it is the seventh column.
    const Case cases[] = {{"P_ID", "NumericText_1"}, {"P_TESTO", "Text_1"}, {"P_PREZZO", "CurrencyText_1"},
                          {"P_DATA", "DateText_1"},  {"P_FLAG", "Check_1"}, {"P_CAT", "Combo_1"},
                          {"P_NOTE", "Text_2"}};
    apri("PROVA", "P_ID", "P_TESTO", [](ScreenFields& f) {
        f.Item("P_CAT").ConnectType = ctCombo;
        f.Item("P_CAT").ConnectTable = "CATMER1";
        f.Item("P_CAT").ConnectKeyFieldName = "CM1_CODICE";
        f.Item("P_CAT").ConnectDescriptionFieldName = "CM1_DESCRIZIONE";
    });
    for (const Case& c : cases) {
        QWidget* w = finestra->findChild<QWidget*>(QLatin1String(c.controllo));
        ASSERT_NE(w, nullptr) << c.controllo;
        EXPECT_EQ(w->property("Tag").toString().toUpper(), QLatin1String(c.key));
        EXPECT_FALSE(w->isVisible()) << "fields stay hidden until a record shows";
    }
    ScreenFields& f = editor->getScreenFields();
    // ReadTableFields reports this column as text; connecting it with ctCombo has turned it into a
    // combo by the time the window is loaded.
    EXPECT_EQ(f.Item("P_CAT").FieldType, tipocampo::Combo);
    EXPECT_EQ(finestra->ComboKeys.at(1)->count(), 4);
    EXPECT_EQ(finestra->KeyControlName(), "NumericText");
    EXPECT_EQ(finestra->KeyControlIndex(), 1);
    EXPECT_EQ(finestra->Text.at(1)->maxLength(), 20);
    EXPECT_EQ(finestra->Text.at(2)->width(), finestra->iGrid->width()); // a memo is no wider than the list
    // Captions are numbered from 1, so the six fields that have one give a size of 7.
    EXPECT_EQ(finestra->Label.size(), 7);                                 // no caption for the check box
    EXPECT_GT(finestra->height(), 277);                                   // grown for the second row
}

TEST_P(TabulixEditor, AKeyWithoutATextBoxFailsTheBuild) {
    // The two ways a key can end up without a box: P_ID is hidden and gets no control, while
    // P_FLAG is a bit column and gets a check box, which cannot hold a typed key.
    for (const bool nascosta : {true, false}) {
        editor->setTableName("PROVA");
        editor->setKeyFieldName(nascosta ? "P_ID" : "P_FLAG");
        editor->setListField("P_TESTO");
        ASSERT_TRUE(editor->ReadTableFields());
        if (nascosta)
            editor->getScreenFields().Item("P_ID").Visible = false;
        ScriptedMessages msgs;
        msgs.expect("Errore: 10010 - Non è stato trovato il campo chiave definito tra i campi caricati", mb::OK);
        // Built by hand instead of with apri, which expects Form_Load to succeed.
        auto w = editor->nuovaFinestra();
        EXPECT_FALSE(w->Form_Load());
        EXPECT_FALSE(w->isVisible());
    }
}

TEST_P(TabulixEditor, ChoosingARowShowsItsRecordWithTheKeyLocked) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    ASSERT_EQ(finestra->iGrid->rowCount(), 3);
    finestra->selezionaRiga(rigaDi("10"));
    EXPECT_EQ(box("IV_CODICE")->text(), "10");
    EXPECT_TRUE(box("IV_CODICE")->isReadOnly());
    EXPECT_EQ(box("IV_DESCRIZIONE")->text(), "Aliquota 10%");
    EXPECT_EQ(box("IV_ALIQUOTA")->text(), "10");
    // The stored value is 09:15:30 on that day; the box drops the time, which the save must
    // therefore not write back.
    EXPECT_EQ(box("IV_UMOD")->text(), "31/01/2025");
    // isHidden rather than isVisible: the window was never shown, so isVisible would be false even
    // for a box that has been revealed.
    EXPECT_FALSE(box("IV_DESCRIZIONE")->isHidden());
    // Filling the boxes from the record must not count as input, or OK would be enabled and
    // closing would ask about unsaved changes.
    EXPECT_FALSE(finestra->RecordChanged());
    EXPECT_FALSE(finestra->cmdOK->isEnabled());
    EXPECT_TRUE(finestra->cmdElimina->isEnabled());
    EXPECT_EQ(editor->getScreenFields().Item("IV_DESCRIZIONE").Value.toString(), "Aliquota 10%");
}

TEST_P(TabulixEditor, ANewRecordGetsTheNextKeyAndIsInserted) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    // A row is chosen first, so that the new record has something to undo: the current row must go
    // back to 0 and the key box, locked while browsing, must open again.
    finestra->selezionaRiga(1);
    finestra->cmdNuovo_Click();
    EXPECT_EQ(finestra->CurrentRow(), 0);
    // Highest key plus one: 22 + 1.
    EXPECT_EQ(box("IV_CODICE")->text(), "23");
    EXPECT_FALSE(box("IV_CODICE")->isReadOnly());
    EXPECT_FALSE(finestra->cmdOK->isEnabled());
    scrivi("IV_DESCRIZIONE", "  Aliquota 5%  ");
    scrivi("IV_ALIQUOTA", "5");
    EXPECT_TRUE(finestra->cmdOK->isEnabled());
    finestra->cmdOK_Click();
    // BeforeUpdate comes before the lock is requested, so a host that refuses the save never has a
    // table to release.
    EXPECT_EQ(eventi, (QStringList{"BeforeUpdate", "QueryLockTable IVA", "QueryUnLockTable IVA"}));
    EXPECT_EQ(iva("IV_DESCRIZIONE", 23).toString(), "Aliquota 5%");
    EXPECT_DOUBLE_EQ(iva("IV_ALIQUOTA", 23).toDouble(), 5.0);
    EXPECT_EQ(iva("IV_UMOD", 23).toDateTime().date(), kOggi); // the date field's default, from the clock
    EXPECT_EQ(finestra->iGrid->rowCount(), 4);
    // After a save the list is reloaded with the new row, but no record stays open: no row is
    // current and the boxes are hidden again.
    EXPECT_EQ(finestra->CurrentRow(), 0);
    EXPECT_FALSE(finestra->cmdOK->isEnabled());
    EXPECT_TRUE(box("IV_DESCRIZIONE")->isHidden());
}

TEST_P(TabulixEditor, TheProposedKeyStaysBelowTheLimit) {
    conn().execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE) VALUES (1000, 'Fuori')");
    struct Case {
        int limite;
        const char* proposta;
    };
    // The proposal is the highest key strictly below the limit, plus one. The keys are 4, 10, 22
    // and 1000. Limit 0 means none, so 1000 + 1 = 1001. Limit 1000 leaves 22 as the highest,
    // giving 23. Limit 4 excludes 4 itself, nothing is left, and the proposal starts at 1.
    for (const Case& c : {Case{0, "1001"}, Case{1000, "23"}, Case{4, "1"}}) {
        editor->setProposedKeyLimit(c.limite);
        apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
        finestra->cmdNuovo_Click();
        EXPECT_EQ(box("IV_CODICE")->text(), c.proposta) << c.limite;
    }
    apri("CATMER1", "CM1_CODICE", "CM1_DESCRIZIONE");
    finestra->cmdNuovo_Click();
    EXPECT_EQ(box("CM1_CODICE")->text(), ""); // a text key gets no proposal
}

TEST_P(TabulixEditor, SavingWritesOnlyWhatTheUserChanged) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->selezionaRiga(rigaDi("22"));
    // Another workstation changes the rate meanwhile.
    auto altra = tdb().connect();
    altra->execute("UPDATE IVA SET IV_ALIQUOTA=21 WHERE IV_CODICE=22");
    // Only the description is touched. The rate box still holds the 22 read earlier; if the save
    // wrote unchanged columns too, it would overwrite the 21 stored meanwhile.
    scrivi("IV_DESCRIZIONE", "Ordinaria");
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 22).toString(), "Ordinaria");
    EXPECT_DOUBLE_EQ(iva("IV_ALIQUOTA", 22).toDouble(), 21.0);
    EXPECT_EQ(iva("IV_UMOD", 22).toDateTime(), kUmod); // the time an untouched date box does not show stays
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM IVA").toInt(), 3);
}

TEST_P(TabulixEditor, TheSecondOfTwoWorkstationsOnOneRecordIsReported) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->selezionaRiga(rigaDi("4"));
    // A conflict needs both sides to change the same column: the value read for it, "Aliquota 4%",
    // is no longer the one stored when the save runs. In the previous test the other workstation
    // changed a different column and both changes were kept.
    scrivi("IV_DESCRIZIONE", "Seconda");
    // The first workstation saved the same column after this one read it.
    tdb().connect()->execute("UPDATE IVA SET IV_DESCRIZIONE='Prima' WHERE IV_CODICE=4");
    ScriptedMessages msgs;
    msgs.expect("Un'altro utente ha già modificato i dati del record. Annullare l'operazione e rileggere il record.",
                mb::OK);
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 4).toString(), "Prima");
    EXPECT_EQ(eventi.last(), "QueryUnLockTable IVA");
    EXPECT_TRUE(finestra->RecordChanged()); // the input stays for a correction
    EXPECT_EQ(box("IV_DESCRIZIONE")->text(), "Seconda");
}

TEST_P(TabulixEditor, ARecordDeletedMeanwhileIsNoCurrentRecord) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->selezionaRiga(rigaDi("4"));
    scrivi("IV_DESCRIZIONE", "Ridotta");
    conn().execute("DELETE FROM IVA WHERE IV_CODICE=4");
    ScriptedMessages msgs;
    msgs.expect("Nessun record corrente.", mb::OK);
    finestra->cmdOK_Click();
    // Two rows, not three: an edit of a vanished record must not turn into an insert.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM IVA").toInt(), 2);
}

TEST_P(TabulixEditor, TwoNewRecordsWithTheSameProposedKey) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->cmdNuovo_Click();
    ASSERT_EQ(box("IV_CODICE")->text(), "23");
    // The other workstation was given the same proposal and saved first.
    tdb().connect()->execute("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (23, 'Altra', 1)");
    // The duplicate is found at the save and not while typing, since the proposal was free when it
    // was made.
    scrivi("IV_DESCRIZIONE", "Mia");
    scrivi("IV_ALIQUOTA", "2");
    ScriptedMessages msgs;
    msgs.expect("Impossibile salvare: il codice inserito è già esistente", mb::OK);
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 23).toString(), "Altra");
    EXPECT_DOUBLE_EQ(iva("IV_ALIQUOTA", 23).toDouble(), 1.0);
    EXPECT_EQ(eventi.last(), "QueryUnLockTable IVA");
    EXPECT_EQ(box("IV_DESCRIZIONE")->text(), "Mia");
    // A corrected key then goes in.
    scrivi("IV_CODICE", "24");
    // The refused insert leaves the window in its new-record state, so the second OK inserts again
    // instead of updating record 23.
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 24).toString(), "Mia");
}

TEST_P(TabulixEditor, BrowsingAfterNewEditsTheRecordChosen) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->cmdNuovo_Click();
    // Choosing a row has to end the new-record state. Otherwise the save would try an insert, and
    // either fail on key 10 or leave a fourth row.
    finestra->selezionaRiga(rigaDi("10"));
    scrivi("IV_DESCRIZIONE", "Dieci");
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 10).toString(), "Dieci");
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM IVA").toInt(), 3);
}

// A required field left empty is named by its caption, as are the list's
// two columns.
TEST_P(TabulixEditor, TheSaveStopsAtARequiredFieldOrAtTheHost) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE", [](ScreenFields& f) {
        f.Item("IV_CODICE").Description = "codice";
        f.Item("IV_DESCRIZIONE").Description = "descrizione";
    });
    EXPECT_EQ(finestra->iGrid->horizontalHeaderItem(0)->text(), "codice");
    EXPECT_EQ(finestra->iGrid->horizontalHeaderItem(1)->text(), "descrizione");
    finestra->cmdNuovo_Click();
    {
        ScriptedMessages msgs;
        msgs.expect("E' necessario immettere un dato valido nel campo \"descrizione\"", mb::OK);
        finestra->cmdOK_Click();
        // The required fields are checked before the host is asked, so it sees no event for an
        // incomplete record.
        EXPECT_TRUE(eventi.isEmpty());
    }
    scrivi("IV_DESCRIZIONE", "Nuova");
    vetoSalva = true;
    finestra->cmdOK_Click();
    // After a veto in BeforeUpdate the save ends at once: no lock is requested, and so none is
    // released.
    EXPECT_EQ(eventi, QStringList{"BeforeUpdate"});
    vetoSalva = false;
    rifiutaBlocco = true;
    eventi.clear();
    {
        ScriptedMessages msgs;
        msgs.expect("Errore: 10100 - Salvataggio impossibile: blocco tabella non riuscito", mb::OK);
        finestra->cmdOK_Click();
    }
    // The unlock event is raised even though the host refused the lock, so a host's handler has to
    // cope with a release that follows a refusal.
    EXPECT_EQ(eventi, (QStringList{"BeforeUpdate", "QueryLockTable IVA", "QueryUnLockTable IVA"}));
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM IVA").toInt(), 3);
    EXPECT_TRUE(finestra->RecordChanged());
}

TEST_P(TabulixEditor, TheHostsValuesFromBeforeUpdateAreSaved) {
    // Hidden, so the field has no box; the value saved for it can come only from what the host
    // sets in its event.
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE", [](ScreenFields& f) { f.Item("IV_UMOD").Visible = false; });
    finestra->selezionaRiga(rigaDi("10"));
    scrivi("IV_DESCRIZIONE", "Dieci");
    const QDateTime quando(QDate(2026, 3, 1), QTime(10, 30));
    // The hook runs after the box's "Dieci" has reached the field, and the save must read the
    // values again after the event: "DIECI" has to win over the text still in the box. It captures
    // the local quando by reference, so it may run only within this test.
    prima = [&] {
        editor->getScreenFields().Item("IV_DESCRIZIONE").Value = "DIECI";
        editor->getScreenFields().Item("IV_UMOD").Value = quando;
    };
    finestra->cmdOK_Click();
    EXPECT_EQ(iva("IV_DESCRIZIONE", 10).toString(), "DIECI");
    EXPECT_EQ(iva("IV_UMOD", 10).toDateTime(), quando);
}

TEST_P(TabulixEditor, DeletingAsksLocksAndRemovesTheRow) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->selezionaRiga(rigaDi("10"));
    {
        ScriptedMessages msgs;
        // Answering No ends the deletion before any event reaches the host.
        msgs.expect("Si è certi di voler eliminare il record selezionato?", mb::No);
        finestra->cmdElimina_Click();
        EXPECT_TRUE(eventi.isEmpty());
    }
    struct Case {
        bool rifiuta, veto;
        const char* messaggio; // nullptr: none besides the question
        QStringList attesi;
        int restano;
    };
    // The order of the cases matters: the first two must leave record 10 in place for the third,
    // which removes it. When deleting, the lock is requested before BeforeDelete, the reverse of
    // the save, so a veto here is followed by an unlock.
    const Case cases[] = {
        {true, false, "Errore: 10100 - Eliminazione impossibile: non è stato possibile bloccare la tabella",
         {"QueryLockTable IVA", "QueryUnLockTable IVA"}, 3},
        {false, true, nullptr, {"QueryLockTable IVA", "BeforeDelete", "QueryUnLockTable IVA"}, 3},
        {false, false, nullptr, {"QueryLockTable IVA", "BeforeDelete", "QueryUnLockTable IVA"}, 2},
    };
    for (const Case& c : cases) {
        rifiutaBlocco = c.rifiuta;
        vetoElimina = c.veto;
        eventi.clear();
        ScriptedMessages msgs;
        msgs.expect("Si è certi di voler eliminare il record selezionato?", mb::Yes);
        if (c.messaggio)
            msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        finestra->cmdElimina_Click();
        EXPECT_EQ(eventi, c.attesi);
        EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM IVA").toInt(), c.restano);
    }
    EXPECT_TRUE(iva("IV_CODICE", 10).isNull());
    EXPECT_EQ(finestra->iGrid->rowCount(), 2);
    // With 10 gone, 22 moves up into grid row 0. It is current in the grid but its record is not
    // loaded, which is why delete is disabled and the boxes are hidden.
    EXPECT_EQ(finestra->iGrid->currentRow(), 0); // the following row becomes current
    EXPECT_FALSE(finestra->cmdElimina->isEnabled());
    EXPECT_TRUE(box("IV_DESCRIZIONE")->isHidden());
    // The row is already the grid's current one, so choosing it would change no cell; the handler
    // is called directly, with its one-based row number.
    finestra->iGrid_CurCellChange(1); // and choosing it loads it
    EXPECT_EQ(box("IV_CODICE")->text(), "22");
}

TEST_P(TabulixEditor, ATypedKeyIsAValueNeverSql) {
    apri("CATMER1", "CM1_CODICE", "CM1_DESCRIZIONE");
    finestra->cmdNuovo_Click();
    const QString chiave = QStringLiteral("x' OR '1'='1");
    // The column holds 5 characters and the box is limited to match, so the limit is lifted to let
    // the whole text through.
    box("CM1_CODICE")->setMaxLength(32767);
    scrivi("CM1_CODICE", chiave);
    ScriptedMessages msgs;
    // Whatever the editor asks or reports from here on is answered with Yes; what counts in this
    // test is the content of the table.
    msgs.answerAll(mb::Yes);
    finestra->cmdElimina_Click();
    // Put between quotes in a statement, this key would make the condition true for every row and
    // the count would be 0. As a bound value it matches no record.
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM CATMER1").toInt(), 3);
    // Nor does it widen an update: only the row of the key shown changes.
    finestra->selezionaRiga(rigaDi("B2"));
    // Choosing a row locks the key box; it is opened so that the record can be saved under a key
    // that contains quotes.
    box("CM1_CODICE")->setReadOnly(false);
    scrivi("CM1_CODICE", "B2' OR '1'='1");
    scrivi("CM1_DESCRIZIONE", "Tutte");
    finestra->cmdOK_Click();
    EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM CATMER1 WHERE CM1_DESCRIZIONE='Tutte'").toInt(), 0);
}

TEST_P(TabulixEditor, LeavingABoxNormalisesAndChecksIt) {
    apri("PROVA", "P_ID", "P_TESTO", [](ScreenFields& f) {
        f.Item("P_PREZZO").MinVal = "1";
        f.Item("P_PREZZO").Nullable = true;
    });
    finestra->cmdNuovo_Click();
    struct Case {
        const char* colonna;
        const char* digitato;
        const char* mostrato;
        const char* messaggio; // nullptr: none
    };
    // The dot groups thousands and the comma marks decimals. A number box drops the grouping, so
    // 1.234,5 becomes 1234,5; a currency box adds it, with two decimals and no leading zero, so
    // 0,5 becomes ,50. An emptied number becomes 0 unless the field is nullable. A two-digit year
    // 24 is read as 2024.
    const Case cases[] = {
        {"P_ID", "1.234,5", "1234,5", nullptr},
        {"P_ID", "-5", "-5", "Il valore immesso è inferiore al minimo consentito ('0')"},
        {"P_ID", "", "0", nullptr},
        {"P_PREZZO", "1234,5", "1.234,50", nullptr},
        {"P_PREZZO", "0,5", ",50", "Il valore immesso è inferiore al minimo consentito ('1')"},
        {"P_PREZZO", "  ", "", nullptr}, // nullable: stays empty, no limit
        {"P_DATA", "1/2/24", "01/02/2024", nullptr},
        {"P_DATA", "31/12/3000", "31/12/3000", "Il valore immesso è superiore al massimo consentito ('31/12/2999')"},
        {"P_DATA", "30/02/2024", "30/02/2024", "Il campo immesso non è una data valida"},
        {"P_TESTO", "  abc ", "abc", nullptr},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        if (c.messaggio)
            msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        scrivi(c.colonna, QString::fromUtf8(c.digitato));
        EXPECT_EQ(box(c.colonna)->text(), QString::fromUtf8(c.mostrato)) << c.colonna << " " << c.digitato;
        // A rejected entry is reported but not undone: the field takes the same text as the box,
        // so -5 stays in both until it is corrected.
        EXPECT_EQ(editor->getScreenFields().Item(c.colonna).Value.toString(), QString::fromUtf8(c.mostrato));
    }
}

TEST_P(TabulixEditor, ClosingWithUnsavedChangesAsks) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    // Needed because the test looks at isVisible, which stays false for a window that was never
    // shown.
    finestra->show();
    finestra->selezionaRiga(1);
    scrivi("IV_DESCRIZIONE", "cambiata");
    ScriptedMessages msgs;
    msgs.expect("Ci sono modifiche non salvate che uscendo andranno perse. Confermi uscita?", mb::No);
    finestra->cmdFine_Click();
    EXPECT_TRUE(finestra->isVisible());
    EXPECT_TRUE(finestra->RecordChanged());
    msgs.expect("Ci sono modifiche non salvate che uscendo andranno perse. Confermi uscita?", mb::Yes);
    finestra->cmdFine_Click();
    EXPECT_FALSE(finestra->isVisible());
    EXPECT_EQ(editorSettings().EditorConnection, nullptr); // its own connection closed
}

TEST_P(TabulixEditor, ANumberBoxTakesOnlyDigitsAndSeparators) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->cmdNuovo_Click();
    QLineEdit* b = box("IV_ALIQUOTA");
    b->clear();
    // The letters, the space and the return key are dropped, leaving 1, 2, the comma and 5.
    // Backspace must still work, and Ctrl+V must not put in text that bypasses the filter.
    QTest::keyClicks(b, "1a2 ,5x\r");
    EXPECT_EQ(b->text(), "12,5");
    QTest::keyClick(b, Qt::Key_Backspace);
    QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(b->text(), "12,");
}

TEST_P(TabulixEditor, ADefaultTheBoxCannotTakeIsReported) {
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    // Set after the window is loaded: defaults are applied when a new record starts, so the
    // failure shows up in cmdNuovo_Click and not in Form_Load.
    editor->getScreenFields().Item("IV_UMOD").DefaultVal = "mai";
    ScriptedMessages msgs;
    msgs.expect("Errore: 13 - ", mb::OK);
    finestra->cmdNuovo_Click();
    finestra->selezionaRiga(1); // still usable
    EXPECT_EQ(box("IV_CODICE")->text(), "10");
}

TEST_P(TabulixEditor, ARowLockedElsewhereCanBeRetried) {
    // The wait time is shared by connections, so the old value is kept and put back right after
    // the save. The short wait keeps the blocked attempt from holding up the test.
    const int attesa = db::Connection::lockWaitMs();
    db::Connection::setLockWaitMs(200);
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->selezionaRiga(rigaDi("4"));
    scrivi("IV_DESCRIZIONE", "Minima");
    auto altra = tdb().connect();
    // The open transaction keeps the row locked. It is committed from the message's callback, so
    // the first attempt runs into the lock and the one after Retry finds the row free.
    altra->begin();
    altra->execute("UPDATE IVA SET IV_ALIQUOTA=5 WHERE IV_CODICE=4");
    ScriptedMessages msgs;
    msgs.expect("Record bloccato da un'altro utente. Attendere e ritentare oppure annullare le modifiche ed uscire.",
                mb::Retry, [&] { altra->commit(); });
    finestra->cmdOK_Click();
    db::Connection::setLockWaitMs(attesa);
    EXPECT_EQ(iva("IV_DESCRIZIONE", 4).toString(), "Minima");
    EXPECT_DOUBLE_EQ(iva("IV_ALIQUOTA", 4).toDouble(), 5.0);
    // One set of events for two attempts: the retry repeats the write under the same table lock
    // and does not ask the host again.
    EXPECT_EQ(eventi, (QStringList{"BeforeUpdate", "QueryLockTable IVA", "QueryUnLockTable IVA"}));
}

TEST_P(TabulixEditor, AListLookupPicksTheKeyAndShowsItsDescription) {
    apri("PROVA", "P_ID", "P_TESTO", [](ScreenFields& f) {
        for (const char* k : {"P_CAT", "P_TESTO"}) {
            f.Item(k).ConnectType = ctList;
            f.Item(k).ConnectTable = "CATMER1";
            f.Item(k).ConnectKeyFieldName = "CM1_CODICE";
            f.Item(k).ConnectDescriptionFieldName = "CM1_DESCRIZIONE";
            f.Item(k).ShowSeparatedDescription = true;
        }
    });
    ScreenField& cat = editor->getScreenFields().Item("P_CAT");
    // Description labels have their own numbering, from 2 upwards in field order: P_TESTO gets 2
    // and P_CAT gets 3, although it is the sixth column. This is why two fields are connected here
    // while just P_CAT is used.
    EXPECT_EQ(editor->getScreenFields().Item("P_TESTO").DescriptionFieldIndex, 2);
    EXPECT_EQ(cat.DescriptionFieldIndex, 3);
    QLabel* descrizione = finestra->lbDesc.at(3);
    finestra->cmdNuovo_Click();
    // Queued before the double click, because DblClick does not return until the list dialog is
    // closed. The timer fires in the dialog's own event loop, picks the second entry and confirms
    // it.
    QTimer::singleShot(0, [] {
        frmListVals* d = frmListVals::corrente();
        ASSERT_NE(d, nullptr);
        d->Lista->setCurrentRow(1); // Alimentari, Bevande, Casa
        d->Command1_Click();
    });
    finestra->DblClick(EditorCampi::Tipo::Text, cat.ScreenIndex);
    EXPECT_EQ(finestra->Text.at(cat.ScreenIndex)->text(), "B2");
    EXPECT_EQ(descrizione->text(), "Bevande");
    EXPECT_EQ(cat.Value.toString(), "B2");
    // A key the table does not have empties the description and is kept.
    scrivi("P_CAT", "Q7");
    EXPECT_EQ(descrizione->text(), "");
    EXPECT_EQ(cat.Value.toString(), "Q7");
}

TEST_P(TabulixEditor, FieldsArePlacedRowByRowBelowTheList) {
    struct Case {
        bool sameRow; // for the first field
        int left;     // of the first caption (pixels: twips / 15)
    };
    // With SameRow the first field sits to the right of the list, one row higher than otherwise:
    // 128 less 500 twips, about 33 pixels, is 95. The remaining fields then move up by a row as
    // well.
    for (const Case& c : {Case{false, 4}, Case{true, 521}}) {
        apri("IVA", "IV_CODICE", "IV_DESCRIZIONE", [&](ScreenFields& f) { f.Item(1).SameRow = c.sameRow; });
        EXPECT_EQ(finestra->Label.at(1)->x(), c.left);
        // The first row is 50 twips under the list's bottom less 500, plus a row of 500.
        EXPECT_EQ(finestra->Label.at(1)->y(), c.sameRow ? 95 : 128);
        EXPECT_EQ(box("IV_CODICE")->y(), finestra->Label.at(1)->y() + finestra->Label.at(1)->height());
    }
    // Four rows: the window grows to the last row's top + 1000 twips, and only the exit button follows.
    EXPECT_EQ(finestra->Label.at(2)->y(), 128);
    // Still the window of the last case, with the first field beside the list. From the second
    // caption to the fourth are two rows of 500 twips, about 67 pixels: 128 + 67 = 195.
    EXPECT_EQ(finestra->Label.at(4)->y(), 195);
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    EXPECT_EQ(finestra->Label.at(4)->y(), 228);
    // The last caption's 228 plus 1000 twips, about 67 pixels.
    EXPECT_EQ(finestra->height(), 295);
    EXPECT_EQ(finestra->cmdFine->y(), 262 - finestra->cmdFine->height());
    EXPECT_EQ(finestra->cmdElimina->y(), 180);
}

TEST_P(TabulixEditor, ACheckAndAComboAreSavedAsTheyShow) {
    conn().execute("INSERT INTO PROVA (P_ID, P_TESTO, P_PREZZO, P_DATA, P_FLAG, P_CAT, P_NOTE) "
                   "VALUES (1, 'uno', 2.5, ?, 0, 'B2', 'nota')", {kUmod});
    apri("PROVA", "P_ID", "P_TESTO", [](ScreenFields& f) {
        f.Item("P_CAT").ConnectType = ctCombo;
        f.Item("P_CAT").ConnectTable = "CATMER1";
        f.Item("P_CAT").ConnectKeyFieldName = "CM1_CODICE";
        f.Item("P_CAT").ConnectDescriptionFieldName = "CM1_DESCRIZIONE";
        // Without this an emptied combo would count as a missing required field and the save would
        // stop.
        f.Item("P_CAT").CannotBeEmpty = false;
    });
    finestra->selezionaRiga(1);
    QComboBox* combo = finestra->Combo.at(1);
    EXPECT_EQ(combo->currentText(), "Bevande");
    EXPECT_EQ(box("P_PREZZO")->text(), "2,50");
    QTest::keyClick(combo, Qt::Key_Delete);
    EXPECT_EQ(combo->currentIndex(), -1);
    // Clearing the combo gives a null and not an empty text, and the column is checked for that
    // same null after the save.
    EXPECT_TRUE(editor->getScreenFields().Item("P_CAT").Value.isNull());
    finestra->Check.at(1)->setChecked(true);
    EXPECT_TRUE(finestra->cmdOK->isEnabled());
    finestra->cmdOK_Click();
    EXPECT_TRUE(conn().scalar("SELECT P_CAT FROM PROVA WHERE P_ID=1").isNull());
    // Compared with 0 and not with 1, leaving open which number an engine returns for a set bit.
    EXPECT_NE(conn().scalar("SELECT P_FLAG FROM PROVA WHERE P_ID=1").toInt(), 0);
    EXPECT_DOUBLE_EQ(conn().scalar("SELECT P_PREZZO FROM PROVA WHERE P_ID=1").toDouble(), 2.5);
    EXPECT_EQ(conn().scalar("SELECT P_DATA FROM PROVA WHERE P_ID=1").toDateTime(), kUmod);
}

TEST_P(TabulixEditor, ShowTableWaitsForTheWindowAndRefusesASecondOne) {
    editor->setTableName("IVA");
    editor->setKeyFieldName("IV_CODICE");
    editor->setListField("IV_DESCRIZIONE");
    editor->setWindowColor(RGB(10, 20, 30));
    ASSERT_TRUE(editor->ReadTableFields());
    // Starts as true, so the first pass fails if the timer never ran and the second ShowTable was
    // never tried.
    bool secondo = true;
    QColor sfondo;
    QObject::connect(editor.get(), &bnvTblMngNL::finestraAperta, [&](QWidget* w) {
        // ShowTable does not return while the window is open, so the checks are queued to run in
        // its event loop; closing the window at the end is what lets the call return. The window
        // is the timer's context, so the call is dropped if the window is gone.
        QTimer::singleShot(0, w, [&, w] {
            secondo = editor->ShowTable(1);
            sfondo = w->palette().color(QPalette::Window);
            w->close();
        });
    });
    for (const int mode : {0, 1}) {
        EXPECT_TRUE(editor->ShowTable(mode)) << mode;
        EXPECT_FALSE(secondo);
        EXPECT_EQ(sfondo, vbColor(RGB(10, 20, 30)));
        // If the flag stayed set after closing, the next pass of the loop would be refused as a
        // second window.
        EXPECT_FALSE(editorSettings().EditorOpen);
    }
    editor->setKeyFieldName("");
    ScriptedMessages msgs;
    msgs.expect("Errore: Nome del campo chiave primario non impostato", mb::OK);
    EXPECT_FALSE(editor->ShowTable(1));
}

TEST_P(TabulixEditor, ALentConnectionIsNeverClosed) {
    ASSERT_TRUE(editor->SetConn(&conn()));
    apri("IVA", "IV_CODICE", "IV_DESCRIZIONE");
    finestra->cmdFine_Click();
    EXPECT_TRUE(conn().isOpen());
    // The counterpart of an editor with its own connection, where closing leaves a null here: a
    // lent connection stays open and stays registered for the next window.
    EXPECT_EQ(editorSettings().EditorConnection, &conn());
    EXPECT_FALSE(editor->SetConn(nullptr));
}

// Creates the actual tests from the TEST_P patterns above, once per engine.
BN_ON_BOTH_ENGINES(TabulixEditor);

} // namespace
} // namespace bn::tabulix
