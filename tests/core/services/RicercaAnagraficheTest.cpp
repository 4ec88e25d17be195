// Customer and supplier search: the matches by each field and kind, the
// record read, and search as you type on a pair of drop-down lists.
#include "core/services/RicercaAnagrafiche.h"

#include "base/SystemMessageBox.h"
#include "db/DbAccess.h"
#include "tests/support/ServicesFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>

namespace bn::test {
namespace {

class RicercaAnagraficheTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const char* righe[][7] = {
            // store, code, card, surname, first name, customer, supplier
            {"NEG1", "C1", "2000000000011", "Rossi", "Mario", "1", "0"},
            {"NEG1", "C2", "2000000000028", "Rossini", "Anna", "1", "0"},
            {"NEG2", "C3", nullptr, "Bianchi", nullptr, "1", "1"},
            {"NEG1", "F1", nullptr, "Verdi Forniture", "", "0", "1"},
            {"NEG1", "F2", nullptr, "Verdura Srl", nullptr, "0", "1"},
            {"NEG1", "C4", nullptr, nullptr, "Solonome", "1", "0"},
            {"NEG1", "C5", "2000000000035", "D'Amico", "Lia", "1", "0"},
            {"NEG1", "C6", nullptr, "amato", "rita", "1", "0"}, // sorts by letter, not by case
        };
        for (const auto& r : righe)
            exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_CARD, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) "
                 "VALUES "
                 "(?,?,?,?,?,?,?)",
                 {r[0], r[1], r[2] ? QVariant(r[2]) : QVariant(), r[3] ? QVariant(r[3]) : QVariant(),
                  r[4] ? QVariant(r[4]) : QVariant(), QString(r[5]).toInt(), QString(r[6]).toInt()});
        exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG1', 'C2', 'X1'), ('NEG1', "
             "'C2', "
             "'X2'), ('NEG2', 'C3', 'X3')");
    }

    QStringList trova(const QString& tipo, const QString& filtro) {
        QStringList out;
        bool ok = false;
        for (const VoceAnagrafica& v : TrovaAnagrafiche(conn(), tipo, filtro, &ok))
            out << v.nome + " = " + v.chiave;
        EXPECT_TRUE(ok);
        return out;
    }
};

TEST_P(RicercaAnagraficheTest, FindsByEachFieldAndKind) {
    const struct {
        const char* tipo;
        const char* filtro;
        QStringList attesi;
    } casi[] = {
        {"C",
         "",
         {"Solonome = NEG1|C4", "amato rita = NEG1|C6", "Bianchi = NEG2|C3", "D'Amico Lia = NEG1|C5",
          "Rossi Mario = NEG1|C1", "Rossini Anna = NEG1|C2"}},
        {"C", "ross", {"Rossi Mario = NEG1|C1", "Rossini Anna = NEG1|C2"}}, // surname prefix, any case
        {"C", "Rossi M", {"Rossi Mario = NEG1|C1"}},                        // surname, blank, first name
        {"C", "Bianchi", {"Bianchi = NEG2|C3"}},                            // no first name
        {"C", "Solonome", {}},                                              // no surname: not by name
        {"C", "C4", {"Solonome = NEG1|C4"}},                                // ... but by code
        {"C", "2000000000028", {"Rossini Anna = NEG1|C2"}},                 // whole card number
        {"C", "200000000002", {}},                                          // part of a card: no
        {"C", "D'A", {"D'Amico Lia = NEG1|C5"}},                            // a quote is just a character
        {"C", "Verdi", {}},                                                 // a supplier
        {"F", "", {"Bianchi = NEG2|C3", "Verdi Forniture = NEG1|F1", "Verdura Srl = NEG1|F2"}},
        {"F", "verd", {"Verdi Forniture = NEG1|F1", "Verdura Srl = NEG1|F2"}},
        {"S", "", {"Bianchi = NEG2|C3", "Rossini Anna = NEG1|C2"}}, // once each, two cards or one
        {"S", "Rossi", {"Rossini Anna = NEG1|C2"}},
        {"A", "V", {"Verdi Forniture = NEG1|F1", "Verdura Srl = NEG1|F2"}},
        {"Z", "Bi", {"Bianchi = NEG2|C3"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.tipo) + " '" + c.filtro + "'");
        EXPECT_EQ(trova(c.tipo, c.filtro), c.attesi);
    }
}

// Namesakes, whatever their case, come by store and then code, in the
// whole list and in a filtered one, on both engines.
TEST_P(RicercaAnagraficheTest, NamesakesComeByStoreAndCode) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_ISFOR) VALUES "
         "('NEG2', 'C7', 'Neri', 'Paolo', 1, 1), ('NEG1', 'C9', 'NERI', 'paolo', 1, 1), "
         "('NEG1', 'C10', 'neri', 'Paolo', 1, 1), ('NEG1', 'C8', 'Neri', 'PAOLO', 1, 1)");
    const QStringList attesi = {"neri Paolo = NEG1|C10", "Neri PAOLO = NEG1|C8", "NERI paolo = NEG1|C9",
                                "Neri Paolo = NEG2|C7"};
    for (const char* tipo : {"C", "F", "A"}) {
        for (const char* filtro : {"", "neri"}) {
            SCOPED_TRACE(std::string(tipo) + " '" + filtro + "'");
            QStringList omonimi;
            for (const QString& v : trova(tipo, filtro))
                if (v.startsWith("neri", Qt::CaseInsensitive)) omonimi << v;
            EXPECT_EQ(omonimi, attesi);
        }
    }
}

TEST_P(RicercaAnagraficheTest, LeggiClienteReadsOneRecordByStoreAndCode) {
    db::Recordset rs;
    ASSERT_TRUE(LeggiCliente(conn(), rs, "C1", "NEG1", false));
    EXPECT_EQ(rs.text("CF_COGNOME"), "Rossi");
    EXPECT_FALSE(LeggiCliente(conn(), rs, "C1", "NEG2", true));
    msgs.expect("Codice anagrafica inesistente", mb::OK);
    EXPECT_FALSE(LeggiCliente(conn(), rs, "C1' OR '1'='1", "NEG1", false));
    EXPECT_EQ(msgs.shown().back().buttons, 8);
}

// A window's pair of lists: an editable name list whose typing runs the
// search, and the hidden key list.
struct Coppia {
    QWidget finestra;
    QComboBox* nomi = new QComboBox(&finestra);
    QComboBox* chiavi = new QComboBox(&finestra);
    QStringList scelti; // keys read at each choice, as the window does
    Coppia() {
        nomi->setEditable(true);
        nomi->setInsertPolicy(QComboBox::NoInsert);
        nomi->setCompleter(nullptr);
        chiavi->hide();
        QObject::connect(nomi, &QComboBox::currentIndexChanged, nomi, [this](int i) {
            if (i >= 0) scelti << chiavi->itemText(i);
        });
        finestra.show();
    }
    void collega(db::Connection& conn, void (*ricerca)(db::Connection&, QComboBox&, QComboBox&)) {
        QObject::connect(nomi, &QComboBox::editTextChanged, nomi,
                         [&conn, ricerca, this] { ricerca(conn, *nomi, *chiavi); });
    }
    QString selezione() const { return nomi->lineEdit()->selectedText(); }
};

// The till fills its lists again after every sale: each refill shows the
// customers as they are now, a rename that keeps the count included, and
// leaves nothing chosen.
TEST_P(RicercaAnagraficheTest, RefillingTheListsShowsWhatChangedSinceTheLastSearch) {
    Coppia c;
    const auto voci = [&] {
        QStringList out;
        for (int i = 0; i < c.nomi->count(); ++i)
            out << c.nomi->itemText(i) + " = " + c.chiavi->itemText(i);
        return out;
    };
    const QStringList prima = {"Solonome = NEG1|C4",    "amato rita = NEG1|C6",  "Bianchi = NEG2|C3",
                               "D'Amico Lia = NEG1|C5", "Rossi Mario = NEG1|C1", "Rossini Anna = NEG1|C2"};
    CercaAnagrafica(conn(), *c.nomi, *c.chiavi, "C", "");
    EXPECT_EQ(voci(), prima);
    c.nomi->setCurrentIndex(4);
    c.chiavi->setCurrentIndex(4);
    c.scelti.clear();
    CercaAnagrafica(conn(), *c.nomi, *c.chiavi, "C", "");
    EXPECT_EQ(voci(), prima);
    EXPECT_EQ(c.nomi->currentIndex(), -1);
    EXPECT_EQ(c.chiavi->currentIndex(), -1);
    EXPECT_EQ(c.nomi->currentText(), "");
    exec("UPDATE CLIFOR SET CF_COGNOME='Ferri', CF_NOME='Ugo' WHERE CF_CODICE='C1'");
    CercaAnagrafica(conn(), *c.nomi, *c.chiavi, "C", "");
    EXPECT_EQ(voci(),
              QStringList({"Solonome = NEG1|C4", "amato rita = NEG1|C6", "Bianchi = NEG2|C3",
                           "D'Amico Lia = NEG1|C5", "Ferri Ugo = NEG1|C1", "Rossini Anna = NEG1|C2"}));
    exec("UPDATE CLIFOR SET CF_CODPV='NEG2' WHERE CF_CODICE='C5'");
    CercaAnagrafica(conn(), *c.nomi, *c.chiavi, "C", "");
    EXPECT_EQ(c.chiavi->itemText(3), "NEG2|C5") << "a changed key with the same name";
    EXPECT_TRUE(c.scelti.isEmpty()) << "a refill chooses nothing";
}

TEST_P(RicercaAnagraficheTest, TypingIntoACustomerListCompletesTheName) {
    Coppia c;
    c.collega(conn(), CercaClienteCombo);
    QTest::keyClicks(c.nomi->lineEdit(), "Ross");
    EXPECT_EQ(c.nomi->count(), 2);
    EXPECT_EQ(c.nomi->currentIndex(), 0);
    EXPECT_EQ(c.nomi->currentText(), "Rossi Mario");
    EXPECT_EQ(c.selezione(), "i Mario") << "the next keystroke replaces the completed part";
    EXPECT_EQ(c.scelti.last(), "NEG1|C1");

    QTest::keyClicks(c.nomi->lineEdit(), "in");
    EXPECT_EQ(c.nomi->count(), 1);
    EXPECT_EQ(c.nomi->currentText(), "Rossini Anna");
    EXPECT_EQ(c.selezione(), "i Anna");
    EXPECT_EQ(c.scelti.last(), "NEG1|C2");

    // Nothing matches: the lists are empty and the typed text stays.
    c.nomi->setEditText("Zzz");
    EXPECT_EQ(c.nomi->count(), 0);
    EXPECT_EQ(c.chiavi->count(), 0);
    EXPECT_EQ(c.nomi->currentText(), "Zzz");
    EXPECT_EQ(c.nomi->lineEdit()->cursorPosition(), 3);
    EXPECT_FALSE(c.nomi->lineEdit()->hasSelectedText());

    // An empty text lists everybody and chooses nobody.
    c.nomi->setEditText("");
    EXPECT_EQ(c.nomi->count(), 6);
    EXPECT_EQ(c.nomi->currentIndex(), -1);
}

TEST_P(RicercaAnagraficheTest, EmptyingASupplierListChoosesTheFirstSupplier) {
    Coppia c;
    c.collega(conn(), CercaFornitoreCombo);
    QTest::keyClicks(c.nomi->lineEdit(), "Verdu");
    EXPECT_EQ(c.nomi->count(), 1);
    EXPECT_EQ(c.nomi->currentText(), "Verdura Srl");
    c.nomi->setEditText("");
    EXPECT_EQ(c.nomi->count(), 3);
    EXPECT_EQ(c.nomi->currentIndex(), 0);
    EXPECT_EQ(c.scelti.last(), "NEG2|C3");
    EXPECT_EQ(chiaveScelta(*c.chiavi), "") << "the window syncs the key list, the search does not";
}

TEST_P(RicercaAnagraficheTest, TypingOnAfterTheOnlySupplierReplacesTheCompletion) {
    Coppia c;
    c.collega(conn(), CercaFornitoreCombo);
    c.nomi->setFocus();
    QTest::keyClicks(c.nomi->lineEdit(), "Verdu");
    ASSERT_EQ(c.nomi->count(), 1);
    EXPECT_EQ(c.nomi->currentText(), "Verdura Srl");
    EXPECT_EQ(c.selezione(), "ra Srl");
    QTest::keyClicks(c.nomi->lineEdit(), "r");
    EXPECT_EQ(c.nomi->currentText(), "Verdura Srl") << "not typed after the whole name";
    EXPECT_EQ(c.selezione(), "a Srl");
}

// A window's pair wired as the windows do: only what the operator types
// searches; every choice, the window's too, brings its key.
TEST_P(RicercaAnagraficheTest, OnlyTheOperatorsTypingSearchesAndEveryChoiceBringsItsKey) {
    QWidget finestra;
    auto* nomi = new QComboBox(&finestra);
    auto* chiavi = new QComboBox(&finestra);
    nomi->setEditable(true);
    int ricerche = 0, scelte = 0;
    collegaAnagrafiche(
        *nomi, *chiavi,
        [&] {
            ++ricerche;
            CercaFornitoreCombo(conn(), *nomi, *chiavi);
        },
        [&] { ++scelte; });
    finestra.show();
    EXPECT_EQ(nomi->completer(), nullptr) << "the search completes, not the list";
    CercaAnagrafica(conn(), *nomi, *chiavi, "F", "");
    ASSERT_EQ(nomi->count(), 3);

    // The window chooses the last supplier and writes a name: no search, the
    // whole list stays and the key follows the choice.
    nomi->setCurrentIndex(2);
    EXPECT_EQ(chiaveScelta(*chiavi), "NEG1|F2");
    nomi->setEditText("Verdi Forniture");
    scegliAnagrafica(*nomi, *chiavi, 1);
    EXPECT_EQ(ricerche, 0);
    EXPECT_EQ(nomi->count(), 3);
    EXPECT_EQ(chiaveScelta(*chiavi), "NEG1|F1");
    EXPECT_EQ(scelte, 2);

    // The operator types: the list narrows and its first match is chosen
    // with its key.
    nomi->lineEdit()->clear();
    QTest::keyClicks(nomi->lineEdit(), "Verdu");
    EXPECT_GT(ricerche, 0);
    EXPECT_EQ(nomi->count(), 1);
    EXPECT_EQ(chiaveScelta(*chiavi), "NEG1|F2");
    // Choosing the shown entry again from the list still brings its key.
    chiavi->setCurrentIndex(-1);
    nomi->activated(0);
    EXPECT_EQ(chiaveScelta(*chiavi), "NEG1|F2");
}

TEST_P(RicercaAnagraficheTest, TheGeneralListCountsTypedCharactersTrimmed) {
    Coppia c;
    c.collega(conn(), CercaAnagraficaCombo);
    c.nomi->setEditText("  Verd");
    EXPECT_EQ(c.nomi->count(), 0) << "the filter is not trimmed";
    c.nomi->setEditText("Verdi ");
    EXPECT_EQ(c.nomi->currentText(), "Verdi Forniture");
    EXPECT_EQ(c.selezione(), " Forniture");
}

// A list readied at a window's opening reads its entries at the
// operator's first look through it: a customer added after the opening is
// in them, what the box shows stays, and a leading entry stays first.
TEST_P(RicercaAnagraficheTest, AListReadiedAtOpeningIsReadWhenTheOperatorFirstBrowsesIt) {
    const VoceAnagrafica tutti{"- tutti -", ""};
    const struct {
        const char* come;
        bool modificabile;
        const VoceAnagrafica* prima;
        std::function<void(QComboBox&)> guarda;
    } casi[] = {
        {"a click on the box", true, nullptr, [](QComboBox& n) { QTest::mouseClick(&n, Qt::LeftButton); }},
        {"the down arrow", true, nullptr, [](QComboBox& n) { QTest::keyClick(&n, Qt::Key_Down); }},
        {"F4", true, &tutti, [](QComboBox& n) { QTest::keyClick(&n, Qt::Key_F4); }},
        {"page down", false, &tutti, [](QComboBox& n) { QTest::keyClick(&n, Qt::Key_PageDown); }},
        {"a letter on a list that searches itself", false, nullptr,
         [](QComboBox& n) { QTest::keyClick(&n, Qt::Key_R); }},
        {"the code that looks through it", true, nullptr, [](QComboBox& n) { completaAnagrafiche(n); }},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.come);
        exec("DELETE FROM CLIFOR WHERE CF_CODICE='F9'");
        Coppia c;
        c.nomi->setEditable(caso.modificabile);
        collegaAnagrafiche(*c.nomi, *c.chiavi, [] {});
        AnagraficheAlBisogno(conn(), *c.nomi, *c.chiavi, "F", caso.prima);
        EXPECT_EQ(c.nomi->count(), caso.prima ? 1 : 0);
        EXPECT_EQ(c.nomi->currentIndex(), -1);
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISCLI, CF_ISFOR) VALUES "
             "('NEG1', 'F9', 'Aaron Legnami', 0, 1)");
        if (caso.modificabile) c.nomi->setEditText("scrivere qui");
        c.nomi->setFocus();
        caso.guarda(*c.nomi);
        c.nomi->hidePopup();
        QStringList voci;
        for (int i = 0; i < c.nomi->count(); ++i)
            voci << c.nomi->itemText(i) + " = " + c.chiavi->itemText(i);
        QStringList attese = {"Aaron Legnami = NEG1|F9", "Bianchi = NEG2|C3", "Verdi Forniture = NEG1|F1",
                              "Verdura Srl = NEG1|F2"};
        if (caso.prima) attese.prepend("- tutti - = ");
        EXPECT_EQ(voci, attese);
        // The keys that move through the list choose as they always did;
        // the key list follows.
        const int scelta = c.nomi->currentIndex();
        EXPECT_EQ(c.chiavi->currentIndex(), scelta);
        if (caso.modificabile && scelta < 0) {
            EXPECT_EQ(c.nomi->currentText(), "scrivere qui");
        }
    }
}

// Typing searches the database as before; a search, or a list the window
// fills itself, ends the wait and stays as it is when the operator browses.
TEST_P(RicercaAnagraficheTest, ASearchOrAFillBeforeTheFirstLookEndsTheWait) {
    Coppia c;
    collegaAnagrafiche(*c.nomi, *c.chiavi, [&] { CercaFornitoreCombo(conn(), *c.nomi, *c.chiavi); });
    AnagraficheAlBisogno(conn(), *c.nomi, *c.chiavi, "F");
    c.nomi->setFocus();
    QTest::keyClicks(c.nomi, "Verdu");
    EXPECT_EQ(c.nomi->count(), 1);
    EXPECT_EQ(c.nomi->currentText(), "Verdura Srl");
    EXPECT_EQ(chiaveScelta(*c.chiavi), "NEG1|F2") << "the supplier typed lands in the field with its key";
    QTest::keyClick(c.nomi, Qt::Key_Down);
    c.nomi->hidePopup();
    EXPECT_EQ(c.nomi->count(), 1) << "the search's matches are not replaced by the whole list";

    Coppia d;
    AnagraficheAlBisogno(conn(), *d.nomi, *d.chiavi, "F");
    d.nomi->addItem("Scelto dalla finestra");
    d.chiavi->addItem("NEG1|X");
    completaAnagrafiche(*d.nomi);
    EXPECT_EQ(d.nomi->count(), 1);
    EXPECT_EQ(d.chiavi->itemText(0), "NEG1|X");
}

// A document's party is read alone by its key and chosen, with one choice
// event; the whole list comes at the first look, the same party still
// chosen among its namesakes and no second choice raised. A key of no party
// leaves the lists waiting empty.
TEST_P(RicercaAnagraficheTest, APartyChosenByItsKeyIsReadAloneAndStaysChosenInTheWholeList) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
         "('NEG2', 'C1', 'Rossi', 'Mario', 1)");
    const struct {
        const char* chiave;
        bool trovata;
        const char* nome;
        int dopo; // its place once the whole list is read
    } casi[] = {
        {"NEG2|C1", true, "Rossi Mario", 5},
        {"NEG1|C1", true, "Rossi Mario", 4},
        {"neg1|c2", true, "Rossini Anna", 6}, // the key as the document wrote it, any case
        {"NEG1|ZZ", false, "", -1},
        {"C1", false, "", -1},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.chiave);
        Coppia c;
        collegaAnagrafiche(*c.nomi, *c.chiavi, [] {});
        EXPECT_EQ(AnagraficaSceltaAlBisogno(conn(), *c.nomi, *c.chiavi, "C", caso.chiave), caso.trovata);
        EXPECT_EQ(c.nomi->count(), caso.trovata ? 1 : 0);
        EXPECT_EQ(c.nomi->currentText(), caso.nome);
        const QStringList scelti = c.scelti;
        EXPECT_EQ(scelti.size(), caso.trovata ? 1 : 0);
        QTest::mouseClick(c.nomi, Qt::LeftButton);
        c.nomi->hidePopup();
        EXPECT_EQ(c.nomi->count(), 7);
        EXPECT_EQ(c.nomi->currentIndex(), caso.dopo);
        EXPECT_EQ(c.chiavi->currentIndex(), caso.dopo);
        EXPECT_EQ(c.nomi->currentText(), caso.nome);
        EXPECT_EQ(c.scelti, scelti) << "reading the list chooses nothing again";
    }
}

// A shop with no customers yet: the list opens empty, or with its leading
// entry alone, and nothing fails.
TEST_P(RicercaAnagraficheTest, AListReadiedOnAShopWithNoCustomersOpensEmpty) {
    exec("DELETE FROM CARDASSOC");
    exec("DELETE FROM CLIFOR");
    const VoceAnagrafica tutti{"- tutti -", ""};
    for (const VoceAnagrafica* prima : {static_cast<const VoceAnagrafica*>(nullptr), &tutti}) {
        Coppia c;
        AnagraficheAlBisogno(conn(), *c.nomi, *c.chiavi, "C", prima);
        QTest::mouseClick(c.nomi, Qt::LeftButton);
        c.nomi->hidePopup();
        EXPECT_EQ(c.nomi->count(), prima ? 1 : 0);
        EXPECT_EQ(c.chiavi->count(), prima ? 1 : 0);
        EXPECT_EQ(c.nomi->currentIndex(), -1);
    }
    EXPECT_TRUE(msgs.shown().isEmpty());
}

} // namespace

BN_ON_BOTH_ENGINES(RicercaAnagraficheTest);

} // namespace bn::test
