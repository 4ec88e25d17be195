// The customer card and the search dialog offscreen, through their named
// controls, on both engines.
#include "masterdata/customers/frmClienti.h"
#include "masterdata/customers/frmCercaCli.h"
#include "masterdata/customers/frmCardList.h"

#include "core/ProgramState.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "masterdata/customers/ElenchiAnagrafiche.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/RicercaClienti.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"
#include "tests/masterdata/CaselleColonna.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QTimer>
#include <QFile>
#include <QFontMetrics>
#include <QPrinter>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

namespace bn::test {
namespace {

// Opens the customer card on the test database with fixed countries, provinces, VAT codes and
// printers. All of these, like the static hooks of frmClienti, are shared by the whole program, so
// SetUp saves what it replaces and TearDown restores it.
class frmClientiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        m_elenchi = clienti::elenchiAnagrafiche();
        m_cerca = frmClienti::cercaAnagrafica;
        m_stampante = frmClienti::stampante;
        m_carte = frmClienti::mostraCarteConnesse;
        m_admin = gOpAdmin;
        // The form is built without a connection argument, so the global string must point at the
        // test database before any window opens.
        gConnectionString = tdb().connectionString();
        gMessaggioInCorso.clear();
        impostaElencoStampanti({[] { return QStringList{QStringLiteral("Evolis Zenius")}; }, {}});
        // Italy is deliberately not first: index 0 is FRANCIA, so finding ITALIA selected on a new
        // card proves a real default.
        clienti::elenchiAnagrafiche().paesi = [] {
            return QList<clienti::Paese>{{"FR", "FRANCIA"}, {"IT", "ITALIA"}, {"SM", "SAN MARINO"}};
        };
        // MI is the only province accepted, so tests that save a card type it, and the rows made
        // by cliente() carry it.
        clienti::elenchiAnagrafiche().provinciaValida = [](const QString& p) { return p == u"MI"; };
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (4, 'Iva 4', 4), (22, 'Iva 22', 22)");
    }
    void TearDown() override {
        // The form goes first, while the hooks and the connection it may still use are in place.
        w.reset();
        impostaElencoStampanti({});
        setAnteprimaHook({});
        gConnectionString = m_connessione;
        clienti::elenchiAnagrafiche() = m_elenchi;
        frmClienti::cercaAnagrafica = m_cerca;
        frmClienti::stampante = m_stampante;
        frmClienti::mostraCarteConnesse = m_carte;
        gOpAdmin = m_admin;
        gMessaggioInCorso.clear();
        ServicesTest::TearDown();
    }
    // A second call builds the new form before the old one is destroyed. References from an
    // earlier call are dangling after that.
    frmClienti& apri() {
        w = std::make_unique<frmClienti>();
        w->show();
        return *w;
    }
    // Inserts a customer directly in the table, without the form's checks. A record is identified
    // by store and code together, so the same code may be used for two stores. The fixed VAT code
    // 22 and the discount 7.5 are what the loading test expects to see on screen.
    void cliente(const char* codPV, const char* codice, const char* cognome, const char* nazione = "IT",
                 bool taxFree = false) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NAZIONE, CF_TAXFREE, CF_ISCLI, CF_PROVINCIA, "
             "CF_IVAFISSA, CF_SCONTO) VALUES (?,?,?,?,?,?,'MI',22,7.5)",
             {codPV, codice, cognome, nazione, taxFree, true});
    }

    std::unique_ptr<frmClienti> w;
    // From here on, the values found by SetUp, kept for TearDown.
    QString m_connessione;
    clienti::ElenchiAnagrafiche m_elenchi;
    std::function<QString()> m_cerca;
    std::function<std::unique_ptr<QPrinter>()> m_stampante;
    std::function<void(frmCardList&)> m_carte;
    bool m_admin = false;
};

TEST_P(frmClientiTest, ANewCustomerGoesBackToTheSaleWithItsAutomaticCode) {
    // Set before the form opens: the card clears the message while it is in use and must bring
    // back this same text on exit.
    gMessaggioInCorso = QStringLiteral("Vendita in corso");
    frmClienti& f = apri();
    EXPECT_EQ(gMessaggioInCorso, QString()) << "a new card clears the message";
    // The form was not opened through the sales protocol here, so the test shows the exit key
    // itself.
    f.cmdEsci->setVisible(true);
    EXPECT_TRUE(f.txCodice->isEnabled());
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_EQ(f.cbNazione->currentText(), QStringLiteral("ITALIA IT"));
    // The first entry means no fixed VAT code; the saved row below holds 0 for it.
    EXPECT_EQ(f.cbIvaFissa->itemText(0), QStringLiteral("- IVA STANDARD -          "));
    QTest::keyClicks(f.txCognome, "Rossi");
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    EXPECT_EQ(gMessaggioInCorso, QStringLiteral("Inserimento/modifica cliente in corso"));
    QTest::keyClicks(f.txProvincia, "mi");
    f.ckCli->click();
    f.cmdSalva->click();
    // An empty code is filled in on saving: the first four letters of the surname and a four-digit
    // number, Ross and 0000, which together use the 8 characters the code may have.
    EXPECT_EQ(f.txCodice->text(), QStringLiteral("Ross0000"));
    EXPECT_EQ(f.txProvincia->text(), QStringLiteral("MI"));
    EXPECT_FALSE(f.txCodice->isEnabled());
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_FALSE(f.cmdElimina->isEnabled()) << "a record just created is loaded again before deleting";
    // The CASE turns any non-zero flag into 1, so one expected text serves both engines.
    EXPECT_EQ(rows("SELECT CF_CODPV, CF_CODICE, CASE WHEN CF_ISCLI <> 0 THEN 1 ELSE 0 END, CF_IVAFISSA FROM CLIFOR"),
              QStringList{"NEG1|Ross0000|1|0"});
    f.cmdEsci->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(gMessaggioInCorso, QStringLiteral("Vendita in corso"));
}

// The sales screen's new-customer key through the installed protocol: the
// card is shown, the cashier saves a new customer with an empty code and
// goes back, and the sale gets the automatic code.
TEST_P(frmClientiTest, TheSaleGetsTheNewAutomaticCode) {
    clienti::installaFinestreVendita();
    bool visto = false;
    // nuovoCliente() returns only after the card is closed, so the cashier's steps are queued
    // beforehand and run from the event loop while the card is on screen.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<frmClienti*>(w);
            // topLevelWidgets() also lists hidden windows and those of other types.
            if (!f || !f->isVisible()) continue;
            visto = true;
            EXPECT_TRUE(f->cmdEsci->isVisible());
            f->txCognome->setText(QStringLiteral("Neri"));
            f->txProvincia->setText(QStringLiteral("MI"));
            f->ckCli->click();
            f->cmdSalva->click();
            f->cmdEsci->click();
        }
    });
    EXPECT_EQ(finestreClienti().nuovoCliente(), QStringLiteral("Neri0000"));
    // Without this, a timer that fired without finding the card would go unnoticed as the cause of
    // a wrong code.
    EXPECT_TRUE(visto);
    // Removes the installed windows, which would otherwise stay in place for later tests.
    finestreClienti() = {};
}

TEST_P(frmClientiTest, DeleteIsRefusedByThisCustomersCashRowOnly) {
    // Both stores have a customer C1 and only the one of NEG1 has a cash movement, so a check on
    // the code alone would also block the deletion of Bianchi.
    cliente("NEG1", "C1", "Rossi");
    cliente("NEG2", "C1", "Bianchi");
    exec("INSERT INTO CASSA (CA_CODPV, CA_CF_CODPV, CA_CLIENTE, CA_TIPO) VALUES ('NEG1', 'NEG1', 'C1', 'V')");
    frmClienti& f = apri();
    // The key is the store and the code joined by a bar.
    f.ReadCliFor(QStringLiteral("NEG1|C1"));
    ASSERT_EQ(f.txCognome->text(), QStringLiteral("Rossi"));
    // The question comes first and the refusal follows the Yes, so both are announced before the
    // click.
    msgs.expect(QStringLiteral("Confermi l'eliminazione"), mb::Yes)
        .expect(QStringLiteral("esistono movimenti di cassa a suo nome"), mb::OK);
    f.cmdElimina->click();
    EXPECT_EQ(f.txCognome->text(), QStringLiteral("Rossi"));

    f.ReadCliFor(QStringLiteral("NEG2|C1"));
    EXPECT_EQ(f.txCodPV->text(), QStringLiteral("NEG2"));
    // A No must leave both rows in the table; the count below checks it before the deletion is
    // confirmed.
    msgs.expect(QStringLiteral("Confermi l'eliminazione"), mb::No);
    f.cmdElimina->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIFOR"), 2);
    msgs.expect(QStringLiteral("Confermi l'eliminazione"), mb::Yes);
    f.cmdElimina->click();
    EXPECT_EQ(rows("SELECT CF_CODPV FROM CLIFOR"), QStringList{"NEG1"});
    // After a deletion the form is an empty new card again, with the code box open for typing.
    EXPECT_EQ(f.txCognome->text(), QString());
    EXPECT_TRUE(f.txCodice->isEnabled());
}

TEST_P(frmClientiTest, LoadingFillsTheCardAndLeavesItUnchanged) {
    // Tax-free together with Italy is a pair the form refuses when the box is clicked, but a
    // stored record must be shown as it is.
    cliente("NEG1", "T1", "Tourist", "IT", true);
    // Each value has its own control: A ticks the third sex key, S the split box, and SM selects
    // the country of fiscal residence.
    exec("UPDATE CLIFOR SET CF_SESSO = 'A', CF_DATNAS = ?, CF_ESIGIVA = 'S', CF_RESFISC = 'SM'",
         {QDateTime(QDate(1970, 5, 1), QTime(0, 0))});
    frmClienti& f = apri();
    f.ReadCliFor(QStringLiteral("NEG1|T1"));
    EXPECT_TRUE(f.ckTaxFree->isChecked()) << "a stored tax-free flag is shown whatever the nation";
    EXPECT_TRUE(f.ckSesso[2]->isChecked());
    EXPECT_FALSE(f.ckSesso[0]->isChecked() || f.ckSesso[1]->isChecked());
    EXPECT_EQ(f.dpDatNas->date(), QDate(1970, 5, 1));
    EXPECT_EQ(f.txSconto->text(), QStringLiteral("7,50"));
    // The entries end with the VAT code in a column of ten characters, so the last ten, trimmed,
    // give 22.
    EXPECT_EQ(f.cbIvaFissa->currentText().right(10).trimmed(), QStringLiteral("22"));
    EXPECT_EQ(f.cbResFisc->currentText(), QStringLiteral("SAN MARINO SM"));
    EXPECT_TRUE(f.ckSplit->isChecked());
    // Filling the controls changes them just as typing does, yet a record only loaded must not
    // count as modified: Save stays off and the message below stays empty.
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(f.cmdElimina->isEnabled());
    EXPECT_TRUE(f.cmdCardList->isEnabled());
    EXPECT_EQ(gMessaggioInCorso, QString());
    // Saves a picture only when the variable names a folder; nothing is checked on it.
    if (const QByteArray dove = qgetenv("BN_SCREENSHOTS"); !dove.isEmpty()) {
        f.resize(1024, 700);
        f.grab().save(QString::fromLocal8Bit(dove) + QStringLiteral("/frmClienti.png"));
    }

    // A key without a record gives a notice and leaves the form as a new card, which is why the
    // code box is enabled again.
    msgs.expect(QStringLiteral("Cliente non trovato"), mb::OK);
    f.ReadCliFor(QStringLiteral("NEG1|NONE"));
    EXPECT_TRUE(f.txCodice->isEnabled());
}

TEST_P(frmClientiTest, ChangesMarkTheCardAsTheKindOfControlSays) {
    frmClienti& f = apri();
    // Every action here turns Save on. Text and tick boxes also set the message of a change in
    // progress, while the sex keys and the birth date do not.
    const struct {
        const char* caso;
        std::function<void()> azione;
        bool conMessaggio;
    } casi[] = {
        {"surname typed", [&] { QTest::keyClicks(f.txCognome, "x"); }, true},
        {"notes typed", [&] { f.txNote->setPlainText("n"); }, true},
        {"customer ticked", [&] { f.ckCli->click(); }, true},
        {"only enabled articles ticked", [&] { f.ckSoloSuArtAbi->click(); }, true},
        {"sex key", [&] { f.ckSesso[1]->click(); }, false},
        {"birth date", [&] { f.dpDatNas->setDate(QDate(2000, 1, 1)); }, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // Starting a new card turns Save off and empties the message, so what is seen after the
        // action comes from that action and not from the case before.
        f.cmdNuovo->click();
        ASSERT_FALSE(f.cmdSalva->isEnabled());
        c.azione();
        EXPECT_TRUE(f.cmdSalva->isEnabled());
        EXPECT_EQ(gMessaggioInCorso.isEmpty(), !c.conMessaggio);
    }
    // The sex keys exclude each other but are not radio buttons: choosing the third clears the
    // first, and clicking the third again leaves none chosen.
    f.cmdNuovo->click();
    f.ckSesso[0]->click();
    f.ckSesso[2]->click();
    EXPECT_FALSE(f.ckSesso[0]->isChecked());
    EXPECT_TRUE(f.ckSesso[2]->isChecked());
    f.ckSesso[2]->click();
    EXPECT_FALSE(f.ckSesso[0]->isChecked() || f.ckSesso[1]->isChecked() || f.ckSesso[2]->isChecked());
}

TEST_P(frmClientiTest, FieldChecksOnLeavingAndTaxFree) {
    frmClienti& f = apri();
    // A destination code passes with 6 or 7 characters, or empty. AB-CD becomes AB CD, five
    // characters, and is refused but stays in the box. A discount that is not a number becomes
    // 0,00 without a notice, and 12.5 is accepted with a point and shown with a comma.
    const struct {
        QLineEdit* box;
        const char* testo;
        const char* avviso; // nullptr: none
        const char* dopo;   // the box's text afterwards
    } casi[] = {
        // The box keeps the code as cleaned, the text the save stores.
        {f.txCodDest, "AB-CD", "Il codice destinazione deve esser di 6 caratteri", "AB CD"},
        {f.txCodDest, " ABCDEF ", nullptr, "ABCDEF"},
        {f.txCodDest, "ABC1234", nullptr, "ABC1234"},
        {f.txCodDest, "", nullptr, ""},
        {f.txPec, "a@b.it", "Pec Inserita non valida", "a@b.it"},
        {f.txPec, " lia@pec.it ", nullptr, "lia@pec.it"},
        {f.txSconto, "abc", nullptr, "0,00"},
        {f.txSconto, "12.5", nullptr, "12,50"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        c.box->setText(QString::fromUtf8(c.testo));
        if (c.avviso) msgs.expect(QString::fromUtf8(c.avviso), mb::OK);
        // The handlers are called directly, so the check does not depend on the offscreen window
        // really having the focus.
        if (c.box == f.txCodDest) f.txCodDest_LostFocus();
        if (c.box == f.txPec) f.txPec_LostFocus();
        if (c.box == f.txSconto) f.txSconto_LostFocus();
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.dopo));
    }

    ASSERT_TRUE(f.ckTaxFree->isVisible());
    ASSERT_TRUE(f.ckTaxFree->isEnabled());
    // The nation is still the default, Italy, so the click is refused and the tick taken back.
    // With FRANCIA selected the same click holds.
    msgs.expect(QStringLiteral("Specificare la nazione prima di selezionare TAX FREE"), mb::OK);
    f.ckTaxFree->click();
    EXPECT_FALSE(f.ckTaxFree->isChecked());
    f.cbNazione->setCurrentIndex(0); // FRANCIA
    f.ckTaxFree->click();
    EXPECT_TRUE(f.ckTaxFree->isChecked());
}

TEST_P(frmClientiTest, BoxesRefuseWhatTheirColumnCannotHold) {
    frmClienti& f = apri();
    // Surname, kind and province are valid from the start, so a refused save can only come from
    // the box being tried.
    f.txCognome->setText(QStringLiteral("Rossi"));
    f.ckCli->setChecked(true);
    f.txProvincia->setText(QStringLiteral("MI"));
    const QString lunga(300, QLatin1Char('x'));
    // The texts exceed their limit by exactly one character: 51 for 50, 9 for 8, 16 for 15, 256
    // for 255, 8 for 7. The discount has a letter O in place of a zero.
    provaRifiuti(
        msgs,
        {
            {f.txCognome, lunga.left(51), "Il campo \"cognome (o ragione sociale)\" accetta al massimo 50 caratteri"},
            {f.txCodice, lunga.left(9), "Il campo \"codice cliente/fornitore\" accetta al massimo 8 caratteri"},
            {f.txCard, lunga.left(16), "Il campo \"codice carta fedeltà\" accetta al massimo 15 caratteri"},
            {f.txPec, lunga.left(256), "Il campo \"PEC\" accetta al massimo 255 caratteri"},
            {f.txCodDest, QStringLiteral("ABCDEFGH"), "Il campo \"codice destinaz.\" accetta al massimo 7 caratteri"},
            {f.txSconto, QStringLiteral("1O"), "Il campo \"sconto\" accetta soltanto un numero"},
        },
        [&] { f.cmdSalva_Click(); }, [&] { return count("SELECT COUNT(*) FROM CLIFOR"); });
    // 17 characters as typed but 15 once trimmed, so the code fits: the length that counts is that
    // of the text to be stored.
    f.txCard->setText(QStringLiteral(" ") + lunga.left(15) + QStringLiteral(" "));
    f.cmdSalva_Click();
    // A single row also shows that none of the refused saves had written one.
    EXPECT_EQ(rows("SELECT CF_CARD FROM CLIFOR"), QStringList{lunga.left(15)});
}

// The search dialog shows its three keys whole on an 800-pixel screen, and a
// surname typed and Return searches, as the search key does.
TEST_P(frmClientiTest, SearchDialogShowsItsKeysAndSearchesOnReturn) {
    cliente("NEG1", "C1", "Rossi");
    cliente("NEG2", "C2", "Rossini");
    cliente("NEG1", "F1", "Verdi");
    frmCercaCli dlg;
    dlg.resize(780, 540);
    dlg.show();
    // Lets the layout place the keys before their positions are measured.
    QApplication::processEvents();
    for (stMultiButton* b : {dlg.cmdAggiornaLista, dlg.cmdSeleziona, dlg.cmdAnnulla}) {
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
        // The longest caption is measured in the key's own font, so the check follows the font of
        // the machine.
        EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(QStringLiteral("annulla")))
            << b->objectName().toStdString();
        // The key's corner is mapped to the dialog, so the check also holds for a key inside a
        // nested container.
        EXPECT_TRUE(dlg.rect().contains(QRect(b->mapTo(&dlg, QPoint(0, 0)), b->size())))
            << b->objectName().toStdString();
    }
    ASSERT_EQ(dlg.modello().rowCount(), 3);
    dlg.txCognome->setFocus();
    // Typed in lower case, the text finds both Rossi and Rossini; only Verdi drops out of the
    // three rows.
    QTest::keyClicks(dlg.txCognome, QStringLiteral("rossi"));
    QTest::keyClick(dlg.txCognome, Qt::Key_Return);
    EXPECT_EQ(dlg.modello().rowCount(), 2);
    EXPECT_TRUE(dlg.isVisible()) << "Return searches, it does not close the dialog";
}

// The sales screen asks for customers only once the dialog is made: the list
// it opens with holds no supplier. A later opening keeps the list as it was
// left until the user searches.
TEST_P(frmClientiTest, SearchDialogOpensWithTheRecordsTheCallerAsked) {
    cliente("NEG1", "C1", "Rossi");
    cliente("NEG2", "C2", "Rossini");
    cliente("NEG1", "F1", "Verdi");
    exec("UPDATE CLIFOR SET CF_ISCLI = 0, CF_ISFOR = 1 WHERE CF_CODICE = 'F1'");
    const struct {
        bool soloClienti;
        int righe;
    } casi[] = {{true, 2}, {false, 3}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.soloClienti);
        frmCercaCli dlg;
        // Set after the constructor and before show(), as a caller does it, so the first list has
        // to be read late enough to take it into account.
        dlg.SoloCli = c.soloClienti;
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.modello().rowCount(), c.righe);
        dlg.cmdAnnulla->click();
        // The choice is reversed between the two openings. An unchanged row count then proves that
        // reopening did not read the list again.
        dlg.SoloCli = !c.soloClienti;
        dlg.show();
        QApplication::processEvents();
        EXPECT_EQ(dlg.modello().rowCount(), c.righe) << "reopened: the list as it was left";
        dlg.cmdAggiornaLista->click();
        // The two lists have 2 and 3 rows, so 5 minus one gives the other: 3 after 2, 2 after 3.
        EXPECT_EQ(dlg.modello().rowCount(), 5 - c.righe) << "the search takes the new choice";
    }
}

TEST_P(frmClientiTest, SearchDialogChoosesARecordForTheCard) {
    cliente("NEG1", "C1", "Rossi");
    cliente("NEG2", "C2", "Rossini");
    cliente("NEG1", "F1", "Verdi");
    exec("UPDATE CLIFOR SET CF_ISCLI = 0 WHERE CF_CODICE = 'F1'");
    frmCercaCli dlg;
    EXPECT_EQ(dlg.modello().rowCount(), 3) << "the dialog opens with every record";
    dlg.SoloCli = true;
    // The spaces around the text are ignored, and ross matches the two surnames that begin with
    // it.
    dlg.txCognome->setText(QStringLiteral(" ross "));
    dlg.cmdAggiornaLista->click();
    ASSERT_EQ(dlg.modello().rowCount(), 2);
    // Searching selects no row, so choosing at this point gives only the notice and Tag() stays
    // empty.
    msgs.expect(QStringLiteral("Selezionare una riga"), mb::OK);
    dlg.cmdSeleziona->click();
    EXPECT_EQ(dlg.Tag(), QString());
    // Rows count from 0, so this is the second one, Rossini of store NEG2.
    dlg.LV->selectRow(1);
    dlg.cmdSeleziona->click();
    EXPECT_EQ(dlg.Tag(), QStringLiteral("NEG2|C2"));
    dlg.cmdAnnulla->click();
    EXPECT_EQ(dlg.Tag(), QString()) << "a cancel forgets the earlier choice";

    frmClienti& f = apri();
    // Replaces the search dialog with its answer, in the same form as Tag(); the card then loads
    // that record.
    frmClienti::cercaAnagrafica = [] { return QStringLiteral("NEG2|C2"); };
    f.cmdCerca->click();
    EXPECT_EQ(f.txCognome->text(), QStringLiteral("Rossini"));
    EXPECT_EQ(f.txCodPV->text(), QStringLiteral("NEG2"));
}

TEST_P(frmClientiTest, CardCodeProposedAndTheCardPrinted) {
    exec("DELETE FROM NEGOZI");
    // Another store is inserted ahead of this one, so printing simply the first row would put the
    // wrong company on the card.
    exec("INSERT INTO NEGOZI (CODPV, RAGIONESOCIALE, Indirizzo, CAP, CITTA, Telefono, FAX, SITOWEB, Email) VALUES "
         "('NEG0', 'Altra Sede', '', '', '', '', '', '', ''), ('NEG1', 'Bottega Srl', 'Via Roma 1', '20100', "
         "'Milano', '02 123', '02 456', 'bottega.it', 'info@bottega.it')");
    ini("DATICARD", "RIGA3", "Grazie della fedeltà");
    frmClienti& f = apri();
    f.cmdCreaCardId->click();
    // A valid EAN-13 code: the digits 4 and 1 stand in places of weight 3, 12 + 3 = 15, and the
    // check digit that brings it to 20 is 5.
    EXPECT_EQ(f.txCard->text(), QStringLiteral("0400000000015"));
    EXPECT_TRUE(f.cmdSalva->isEnabled());
    f.txCognome->setText(QStringLiteral("Rossi"));
    f.txNome->setText(QStringLiteral("Mario"));

    // The customer box is not ticked yet, so the card is refused before a printer is asked for.
    msgs.expect(QStringLiteral("Si può stampare la card soltanto per i clienti"), mb::OK);
    f.cmdPrintCard->click();

    const QString pdf = tdb().folder() + QStringLiteral("card.pdf");
    // The path is captured by value because the hook is static and outlives this test's local
    // variables.
    frmClienti::stampante = [pdf] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(pdf);
        p->setPageSize(QPageSize(QSizeF(54, 85.6), QPageSize::Millimeter));
        return p;
    };
    f.ckCli->click();
    // Nothing has been saved in this test, so the card is printed from what the boxes show.
    f.cmdPrintCard->click();
    QProcess testo;
    // The final dash sends the text to standard output, where it is read back once the process has
    // ended.
    testo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(testo));
    const QString stampato = QString::fromUtf8(testo.readAllStandardOutput());
    for (const char* atteso : {"Mario Rossi", "Tessera n.", "0400000000015",
                               "Bottega Srl - Via Roma 1 - 20100 Milano", "Tel: 02 123 - Fax 02 456",
                               "Grazie della fedeltà"})
        EXPECT_TRUE(stampato.contains(QString::fromUtf8(atteso))) << atteso << "\n" << stampato.toStdString();
    EXPECT_FALSE(stampato.contains(QStringLiteral("Altra Sede"))) << "the company lines are this store's";
    if (const QByteArray dove = qgetenv("BN_CARD_PNG"); !dove.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"),
                                                        QStringLiteral("200"), pdf, QString::fromLocal8Bit(dove)});

    // The folder does not exist, so the printer cannot open its output and the user must get a
    // notice instead of a silent failure.
    frmClienti::stampante = [] {
        auto p = std::make_unique<QPrinter>();
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(QStringLiteral("/nonexistent-folder/card.pdf"));
        return p;
    };
    msgs.expect(QStringLiteral("non è disponibile"), mb::OK);
    f.cmdPrintCard->click();

    // Without a printer installed the card is shown, and saved as a PDF.
    impostaElencoStampanti({[] { return QStringList(); }, {}});
    QStringList titoli;
    const QString salvata = tdb().folder() + QStringLiteral("card-salvata.pdf");
    // The preview receives a title and a function that draws on whatever printer it is given.
    // Drawing to a file lets the content be compared with the printed card.
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>& disegna) {
        titoli << titolo;
        QPrinter file(QPrinter::HighResolution);
        file.setOutputFormat(QPrinter::PdfFormat);
        file.setOutputFileName(salvata);
        disegna(file);
    });
    // The printer hook still points at the folder that does not exist. No notice is expected, so
    // this path must not go through it.
    f.cmdPrintCard->click();
    EXPECT_EQ(titoli, QStringList{QStringLiteral("Card 0400000000015")});
    testo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), salvata, QStringLiteral("-")});
    ASSERT_TRUE(waitForEnd(testo));
    const QString mostrata = QString::fromUtf8(testo.readAllStandardOutput());
    EXPECT_TRUE(mostrata.contains(QStringLiteral("Mario Rossi"))) << mostrata.toStdString();
    EXPECT_TRUE(mostrata.contains(QStringLiteral("0400000000015")));
}

TEST_P(frmClientiTest, ConnectedCardsOfTheCustomerOnScreen) {
    cliente("NEG2", "C1", "Bianchi");
    // The second card belongs to customer C1 of the other store: it must not appear in this list,
    // and being already connected it cannot be added.
    exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG2', 'C1', 'OLD1'), ('NEG1', 'C1', 'X')");
    frmClienti& f = apri();
    // Cards are connected to a stored record, so the key stays off until one is loaded.
    EXPECT_FALSE(f.cmdCardList->isEnabled());
    f.ReadCliFor(QStringLiteral("NEG2|C1"));
    ASSERT_TRUE(f.cmdCardList->isEnabled());
    // Takes the place of the card window while cmdCardList is handled, so the checks inside run
    // before the click returns.
    frmClienti::mostraCarteConnesse = [this](frmCardList& d) {
        EXPECT_EQ(d.lbNum->text(), QStringLiteral("n. 1 card"));
        EXPECT_FALSE(d.cmdElimina->isEnabled());
        d.txCard->setText(QStringLiteral(" 0400000000015 "));
        d.cmdAggiungi->click();
        d.txCard->setText(QStringLiteral("X"));
        msgs.expect(QStringLiteral("già stato connesso ad un cliente"), mb::OK);
        d.cmdAggiungi->click();
        d.txDaCard->setText(QStringLiteral("0400000000022"));
        d.txACard->setText(QStringLiteral("0400000000040")); // not an EAN-13 code
        // Two notices come from one click: the end code is refused first, and the range is then
        // reported as incomplete.
        msgs.expect(QStringLiteral("sono accettati solo codici EAN13 validi"), mb::OK)
            .expect(QStringLiteral("Devono essere inseriti sia il codice iniziale che il codice finale"), mb::OK);
        d.cmdInserisciMultiple->click();
        d.txACard->setText(QStringLiteral("0400000000039"));
        // The last digit is the check digit, so the range counts the numbers before it: from 2
        // (check digit 2) to 3 (check digit 9) there are 2 cards.
        msgs.expect(QStringLiteral("Saranno inserite 2 card. Confermi?"), mb::Yes);
        d.cmdInserisciMultiple->click();
        QStringList elenco;
        for (int i = 0; i < d.lstCards->count(); ++i)
            elenco << d.lstCards->item(i)->text();
        // The list shows the added code with its spaces as typed, while the query after the click
        // finds it stored without them. X was refused and is in neither.
        EXPECT_EQ(elenco, (QStringList{"OLD1", " 0400000000015 ", "0400000000022", "0400000000039"}));
        EXPECT_EQ(d.lbNum->text(), QStringLiteral("n. 1 card")) << "the count read on opening";
    };
    f.cmdCardList->click();
    frmClienti::mostraCarteConnesse = {};
    EXPECT_EQ(rows("SELECT CRA_CARD FROM CARDASSOC WHERE CRA_CODPV = 'NEG2' ORDER BY CRA_CARD"),
              (QStringList{"0400000000015", "0400000000022", "0400000000039", "OLD1"}));
}

TEST_P(frmClientiTest, ExportIsForAdministrators) {
    gOpAdmin = false;
    EXPECT_FALSE(apri().cmdEsporta->isEnabled());
    gOpAdmin = true;
    // The flag is changed before a new form is opened, so the right is tested on a card built with
    // it.
    frmClienti& f = apri();
    ASSERT_TRUE(f.cmdEsporta->isEnabled());
    // The notice names the full path, so it is put together from the same data folder in which the
    // file is then looked for.
    msgs.expect(QStringLiteral("Esportazione in '") + gDataPath + QStringLiteral("clifor.csv' conclusa"), mb::OK);
    f.cmdEsporta->click();
    EXPECT_TRUE(QFile::exists(gDataPath + QStringLiteral("clifor.csv")));
}

BN_ON_BOTH_ENGINES(frmClientiTest);

} // namespace
} // namespace bn::test
