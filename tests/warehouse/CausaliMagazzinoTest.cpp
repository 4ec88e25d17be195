// Movement reasons: what choosing one does to the load/unload page, worked
// out from the reason's row, and the reason editor's rules for deleting and
// saving, on both engines where the database answers.
#include "warehouse/CausaliMagazzino.h"

#include "components/tabulix/ScreenField.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmTable.h"
#include "core/ProgramState.h"
#include "widgets/stMultiButton.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include "tests/warehouse/RegistraArrivoFixture.h"

namespace bn::test {
namespace {

// Checks the reason rules at two levels. The plain tests give sceltaCausale and
// regoleSalvataggioCausale values built in memory, by causale() for a reason row and by campi()
// for the editor's fields, so they touch no database. The database tests store reasons of their
// own, then ask regoleEliminazioneCausale about them or type into the real editor window. The
// saving rules return notices and also rewrite a field, so both are read after the one call.
Causale causale(const char* codice, double esi, const char* cliFor, bool documento, const char* tipoDoc) {
    Causale c;
    c.trovata = true;
    c.codice = codice;
    c.esi = esi;
    c.cliFor = cliFor;
    c.documento = documento;
    c.tipoDoc = tipoDoc;
    return c;
}

// Document fields need a negative esi and documento true together: CF has esi 1 with documento
// true, SC has esi -1 with documento false, and neither shows them.
TEST(SceltaCausaleTest, TheReasonRowDecidesThePage) {
    const QString vendita = QString::fromUtf8("Le quantità sono espresse nelle unità di misura di vendita");
    const QString acquisto = QString::fromUtf8("Le quantità sono espresse nelle unità di misura di acquisto");
    struct Caso {
        const char* nome;
        Causale c;
        bool haDDT;
        QString ricerca, didascalia, importo, nota;
        bool controparte, udmAcquisto, campi, ddt;
        QString tipo;
        std::optional<int32_t> numero;
        // Without a value exactly in the cases that show document fields, and true in the others;
        // an empty optional is not the same as false here.
        std::optional<bool> nuovaRiga;
        bool trasferimento;
    };
    // The kind is compared trimmed and without regard to case, as " a " gives ALTRO, while the
    // code is not, as td misses the transfer key that TD shows. With haDDT false the type stays
    // DDT, but documentoDDT turns false and the number is not proposed.
    const std::vector<Caso> casi = {
        {"customer delivery note", causale("DC", -1, "C", true, "D"), true, "C", "cliente", "prezzo", vendita, true,
         false, true, true, "DDT", 42, std::nullopt, false},
        {"a null kind is a delivery note", causale("DX", -1, "C", true, ""), true, "C", "cliente", "prezzo", vendita,
         true, false, true, true, "DDT", 42, std::nullopt, false},
        {"no DDT entry proposes no number", causale("DX", -1, "C", true, "D"), false, "C", "cliente", "prezzo", vendita,
         true, false, true, false, "DDT", std::nullopt, std::nullopt, false},
        {"other document", causale("RF", -1, "F", true, " a "), true, "F", "fornitore", "costo", acquisto, true, true,
         true, false, "ALTRO", std::nullopt, std::nullopt, false},
        {"unload without document", causale("SC", -1, "F", false, "D"), true, "F", "fornitore", "costo", acquisto,
         true, true, false, false, "", std::nullopt, true, false},
        {"load: no document fields", causale("CF", 1, "F", true, "D"), true, "F", "fornitore", "costo", acquisto, true,
         true, false, false, "", std::nullopt, true, false},
        {"no counterpart", causale("RA", 1, "N", false, ""), true, "", "", "costo", acquisto, false, true, false, false,
         "", std::nullopt, true, false},
        {"null counterpart is either", causale("XX", 0, "", false, ""), true, "A", "cliente/fornitore", "costo",
         acquisto, true, true, false, false, "", std::nullopt, true, false},
        {"TD shows the transfer key", causale("TD", 1, "A", false, ""), true, "A", "cliente/fornitore", "costo",
         acquisto, true, true, false, false, "", std::nullopt, true, true},
        {"td in lower case does not", causale("td", 1, "A", false, ""), true, "A", "cliente/fornitore", "costo",
         acquisto, true, true, false, false, "", std::nullopt, true, false},
    };
    for (const Caso& c : casi) {
        const SceltaCausale s = sceltaCausale(c.c, c.haDDT, 42);
        EXPECT_EQ(s.ricerca, c.ricerca) << c.nome;
        EXPECT_EQ(s.didascalia, c.didascalia) << c.nome;
        EXPECT_EQ(s.etichettaImporto, c.importo) << c.nome;
        EXPECT_EQ(s.colonnaImporto, c.importo == "prezzo" ? "prezzo un." : "costo unit.") << c.nome;
        EXPECT_EQ(s.notaUnita, c.nota) << c.nome;
        EXPECT_EQ(s.controparte, c.controparte) << c.nome;
        EXPECT_EQ(s.udmAcquisto, c.udmAcquisto) << c.nome;
        EXPECT_EQ(s.campiDocumento, c.campi) << c.nome;
        EXPECT_EQ(s.documentoDDT, c.ddt) << c.nome;
        EXPECT_EQ(s.tipoDocumento, c.tipo) << c.nome;
        EXPECT_EQ(s.numeroProposto, c.numero) << c.nome;
        EXPECT_EQ(s.nuovaRiga, c.nuovaRiga) << c.nome;
        EXPECT_EQ(s.caricaTrasferimento, c.trasferimento) << c.nome;
    }
}

tabulix::ScreenFields campi(const QVariant& codice, const QVariant& documento, const QVariant& tipo,
                            const QVariant& carico, const QVariant& scarico) {
    tabulix::ScreenFields f;
    const std::pair<const char*, QVariant> valori[] = {{"CA_CODICE", codice},     {"CA_DOCUMENTO", documento},
                                                       {"CA_TIPODOC", tipo},      {"CA_MAGCARICO", carico},
                                                       {"CA_MAGSCARICO", scarico}};
    // Add hands back the new field, so its Value is set in the same statement. Each field is
    // declared as text, whatever the QVariant holds: a bool, a number, a string or null.
    for (const auto& [k, v] : valori)
        f.Add(QString::fromLatin1(k), {}, true, false, {}, {}, {}, tabulix::tipocampo::Testo, 0).Value = v;
    return f;
}

// A kind is stored in upper case, and an empty one becomes D only when documento is true. An
// unknown kind such as X draws a notice only with documento true. For a warehouse, null and an
// empty string pass, while 0 and -3 are refused.
TEST(RegoleCausaliTest, SavingChecksTheWarehousesAndTheDocumentKind) {
    const QString scarico = "Il codice magazzino di scarico deve essere vuoto o maggiore di 0";
    const QString sscarico = "Il codice magazzino di sscarico deve essere vuoto o maggiore di 0";
    const QString tipo = "Il tipo di movimento deve essere 'D' per DDT o 'A' per altro";
    struct Caso {
        QVariant documento, tipo, carico, scarico;
        QStringList avvisi;
        QVariant salvato;
    };
    const std::vector<Caso> casi = {
        {true, "d", QVariant(), 5, {}, "D"},
        {false, "a", "", QVariant(), {}, "A"},
        {true, "", QVariant(), QVariant(), {}, "D"},
        {false, "", QVariant(), QVariant(), {}, ""},
        {true, "X", QVariant(), QVariant(), {tipo}, "X"},
        {false, "X", QVariant(), QVariant(), {}, "X"},
        {true, "D", QVariant(), -3, {scarico}, "D"},
        {true, "D", 0, 0, {scarico, sscarico}, "D"},
    };
    for (const Caso& c : casi) {
        tabulix::ScreenFields f = campi("ZZ", c.documento, c.tipo, c.carico, c.scarico);
        EXPECT_EQ(regoleSalvataggioCausale(f), c.avvisi) << c.tipo.toString().toStdString();
        EXPECT_EQ(f.Item("CA_TIPODOC").Value.toString(), c.salvato.toString());
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, since GoogleTest
// does not let TEST and TEST_P share one.
class RegoleCausaliDbTest : public RegistraDocumentiTest {};

TEST_P(RegoleCausaliDbTest, SystemReasonsAndReasonsInUseStay) {
    // Z1 stores a NULL CA_SISTEMA and Z2 leaves the column out. Neither may count as a system
    // reason: Z1 ends with no refusal, Z2 only with the one for use.
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA) VALUES ('Z1', 'Libera', 1, "
         "NULL)");
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI) VALUES ('Z2', 'Usata', 1)");
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_CAUSALE) VALUES (?, 'Z2')", {kNegozio});
    const QString sistema = QString::fromUtf8("Causale non eliminabile perchè di sistema");
    // These two codes are not inserted here, so they must already be in the fixture's database as
    // system reasons.
    for (const char* codice : {"VE", "AI"})
        EXPECT_EQ(regoleEliminazioneCausale(conn(), campi(codice, {}, {}, {}, {})), QStringList{sistema}) << codice;
    EXPECT_EQ(regoleEliminazioneCausale(conn(), campi("Z2", {}, {}, {}, {})),
              QStringList{QString::fromUtf8("Causale non eliminabile perchè usata da documenti registrati")});
    EXPECT_EQ(regoleEliminazioneCausale(conn(), campi("Z1", {}, {}, {}, {})), QStringList{});
    // Joined into the SQL text, this code would make the condition true for other rows and could
    // bring a refusal. Taken as a value it matches no reason, so the list is empty.
    EXPECT_EQ(regoleEliminazioneCausale(conn(), campi("Z1' OR '1'='1", {}, {}, {}, {})), QStringList{})
        << "the code is bound";
}

// The reasons' editor through its own controls: a new reason whose
// warehouse is not above 0 is refused with the notice, and nothing is
// saved; with an empty warehouse it is saved.
TEST_P(RegoleCausaliDbTest, TheEditorRefusesANewReasonWithAWarehouseBelowOne) {
    const bool multi = gMultiMagazzino;
    gMultiMagazzino = true;
    tabulix::bnvTblMngNL editor;
    ASSERT_TRUE(editor.SetConn(&conn()));
    preparaEditorCausali(editor, conn());
    QObject::connect(&editor, &tabulix::bnvTblMngNL::finestraAperta, [&](QWidget* w) {
        // The zero timer puts the typing off until the event loop runs again. w is copied because
        // the outer parameter is gone by then, and as the timer's context it cancels the call if
        // the window is destroyed first.
        QTimer::singleShot(0, w, [&, w] {
            auto* f = dynamic_cast<tabulix::frmTable*>(w);
            ASSERT_NE(f, nullptr);
            // Finds a box by the column name in its Tag property, ignoring case, and gives null
            // when no box has it.
            const auto casella = [&](const char* colonna) -> QLineEdit* {
                for (QLineEdit* b : w->findChildren<QLineEdit*>())
                    if (b->property("Tag").toString().compare(QLatin1String(colonna), Qt::CaseInsensitive) == 0)
                        return b;
                return nullptr;
            };
            // Sends key events rather than calling setText, so the box handles them as typed
            // input. Delete removes the selected text, so an empty testo clears the box, and Tab
            // moves the focus away.
            const auto scrivi = [&](const char* colonna, const QString& testo) {
                QLineEdit* b = casella(colonna);
                ASSERT_NE(b, nullptr) << colonna;
                b->setFocus();
                b->selectAll();
                QTest::keyClick(b, Qt::Key_Delete);
                QTest::keyClicks(b, testo);
                QTest::keyClick(b, Qt::Key_Tab);
            };
            // A reason shown first, as the user does: its boxes stay for the new one.
            f->selezionaRiga(1);
            f->cmdNuovo_Click();
            EXPECT_TRUE(casella("CA_MAGSCARICO")->isVisible());
            scrivi("CA_CODICE", "Z9");
            scrivi("CA_DESCRIZIONE", "Prova");
            scrivi("CA_M_Q_ESI", "1");
            scrivi("CA_CLIFOR", "N");
            scrivi("CA_MAGSCARICO", "-3");
            msgs.expect("Il codice magazzino di scarico deve essere vuoto o maggiore di 0", 1);
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            EXPECT_EQ(count("SELECT COUNT(*) FROM CAUSALIMAGAZZINO WHERE CA_CODICE = 'Z9'"), 0);
            // The refused window is still open with the other boxes filled, so only the warehouse
            // is typed again before the second OK.
            scrivi("CA_MAGSCARICO", "");
            QTest::mouseClick(f->cmdOK, Qt::LeftButton);
            EXPECT_EQ(count("SELECT COUNT(*) FROM CAUSALIMAGAZZINO WHERE CA_CODICE = 'Z9'"), 1);
            w->close();
        });
    });
    // The handlers reach this test's locals by reference, so all of their work has to end before
    // the function does.
    editor.ShowTable(0);
    gMultiMagazzino = multi;
}

BN_ON_BOTH_ENGINES(RegoleCausaliDbTest);

} // namespace
} // namespace bn::test
