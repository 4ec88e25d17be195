// The pages of the takings window driven offscreen through their named
// controls: the cash book with its row panel, the receivables, the customer
// summary and the return vouchers.
#include "cash/PagineCassa.h"
#include "cash/RegistroCassa.h"
#include "cash/frmIncassi.h"

#include "base/Clock.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/StampeDocumenti.h"
#include "core/SettingsStore.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "shell/PrintDocument.h"
#include "shell/frmPrintBase.h"
#include "shell/frmPrintLV.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/KeyedGrid.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Parses the full "yyyy-MM-dd HH:mm:ss" form only: a text without the seconds gives an invalid
// QDateTime, not midnight, so even plain days are written with "00:00:00".
QDateTime dt(const char* t) {
    return QDateTime::fromString(QString::fromLatin1(t), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Presses print on the list-print dialog as soon as it is up, preview off.
class StampaSubito {
public:
    // Build it before the click that opens the dialog: a modal dialog holds that click until it
    // closes, so only a timer already running can reach the dialog from inside. Every 10 ms it
    // looks for a visible frmPrintLV as the active modal widget and does nothing until there is
    // one.
    StampaSubito() {
        auto* timer = new QTimer(&m_owner);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* d = qobject_cast<frmPrintLV*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            // Stopped before the buttons are pressed, so that a further tick during printing can't
            // press them a second time.
            timer->stop();
            ran = true;
            // A click toggles the box, so it is clicked only when ticked; an unconditional click
            // would turn the preview on when it was already off.
            if (d->ckAnteprima->isChecked()) d->ckAnteprima->click();
            d->cmdStampa->click();
        });
        timer->start();
    }
    // Set once the dialog has been found. A test checks it, because a print that never opened the
    // dialog would otherwise show only as a missing file.
    bool ran = false;

private:
    // Parent of the timer, which is deleted with it. The timer's lambda holds a pointer to this
    // object, so the timer must not live longer than the object does.
    QObject m_owner;
};

// Reads a PDF back as text: "-layout" keeps the columns side by side and the final "-" sends the
// result to standard output. If the tool doesn't start or finish the text is empty or partial, so
// a check that something is absent means little without one that something is present.
QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Gives each test a small cash book with a fixed clock, known payment types and one customer, and
// puts the program's global settings and hooks back afterwards. The windows read the globals, so a
// test that needs another setting changes it before it builds its frmIncassi.
class PagineCassaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function; without this
        // line the code below would go on to use a database that may not be there.
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        // TearDown unpacks this tuple with std::tie in the same order. Two of the three values are
        // bool, so swapping them on one side would still compile and would restore the wrong
        // setting.
        m_stato = {gConnectionString, gSNFConCliente, gOpAdmin};
        gConnectionString = tdb().connectionString();
        gSNFConCliente = false;
        gOpAdmin = true;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // The tests count on this moment: a new movement is dated 09/03/2026 10.00.00, and the
        // customer summary opens on the period from 1 to 9 March.
        Clock::setFixed(dt("2026-03-09 10:00:00"));
        ImpostaPalette();
        impostaPagineIncassi(nullptr);
        // The pages name the tables to lock in one string with "|" between them, while
        // BloccaTabelle takes a list. The real lock is used here, so the first test can check that
        // LOCKS is empty at the end.
        impostaBloccoTabelle([](db::Connection& c, const QString& t) {
            return db::BloccaTabelle(c, t.split(QLatin1Char('|')));
        });
        // The payment types are replaced whole, so that only ids 0 and 1 exist and a stored
        // CA_TOTALE can be checked against the name picked in the box.
        exec("DELETE FROM RDC_TOTALI");
        for (const auto& [id, nome] : QList<std::pair<int, const char*>>{{0, "CONTANTI"}, {1, "CARTA"}})
            exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (?, ?)", {id, QString::fromUtf8(nome)});
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
             "('NEG1', 'C1', 'Rossi', 'Mario', 1)");
        // A balance, a sale and a withdrawal an hour apart, which fixes their order in the list.
        // Only the sale is unpaid and has a customer, so it alone is a receivable. The running
        // total goes 100, then 100 + 20 = 120, then 120 - 30 = 90.
        const QList<std::tuple<const char*, const char*, double, bool, const char*>> righe{
            {"2026-03-05 08:00:00", "S", 100, true, ""},
            {"2026-03-05 09:00:00", "V", 20, false, "C1"},
            {"2026-03-05 10:00:00", "P", 30, true, ""}};
        // An empty customer text becomes NULL in both the store and the code column, so a row
        // either names a whole customer key or none. The payment type is 1, CARTA, for every row.
        for (const auto& [quando, tipo, importo, pagato, cliente] : righe)
            exec("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, CA_DOCUM, "
                 "CA_CF_CODPV, CA_CLIENTE, CA_SCADENZA) VALUES ('NEG1', ?, ?, 1, ?, ?, 'Scontrino', ?, ?, ?)",
                 {dt(quando), tipo, importo, pagato, *cliente ? QVariant("NEG1") : QVariant(),
                  *cliente ? QVariant(cliente) : QVariant(), dt(quando)});
        // An unpaid sale of another store, larger than the rest. If a query forgot the store, 500
        // would turn up in a list or a total, and an update or delete that forgot it would touch
        // this row.
        exec("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO) VALUES "
             "('ALTRO', ?, 'V', 0, 500, 0)",
             {dt("2026-03-05 09:30:00")});
    }
    // The lock, the customer search, the clock and the program folder are shared by the whole
    // process, so they are reset here, or the next test would run with this one's hooks.
    void TearDown() override {
        impostaBloccoTabelle({});
        impostaCercaClienteDialogo({});
        Clock::reset();
        std::tie(gConnectionString, gSNFConCliente, gOpAdmin) = m_stato;
        impostaCartellaProgramma(QString());
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }
    // Returns the column in the order shown, so comparing it with a list checks the sorting and
    // the number of rows as well as the texts.
    static QStringList colonna(const QTreeWidget* l, int c) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(c);
        return out;
    }
    // Does by hand what a click would do: moves the current item, then emits itemClicked, which
    // setCurrentItem doesn't emit. It works on a window that was never shown; tests about real
    // mouse and key input use QTest instead.
    static void clicca(QTreeWidget* l, int riga) {
        l->setCurrentItem(l->topLevelItem(riga));
        emit l->itemClicked(l->topLevelItem(riga), 0);
    }
    // The page marks a chosen option, and paid or unpaid, through the palette's Button colour, so
    // that role is read and not the window background.
    static QColor sfondo(const QWidget* w) { return w->palette().color(QPalette::Button); }

    // The folder goes when the fixture object is destroyed, which is after TearDown has stopped
    // the program from using it.
    QTemporaryDir m_programma;
    std::tuple<QString, bool, bool> m_stato;
};

TEST_P(PagineCassaTest, CashBookListEditsAndDeletesRows) {
    frmIncassi w;
    ASSERT_TRUE(w.connessa());
    w.selezionaScheda(QStringLiteral("scadenze"));
    // The balance sets the running total to 100, the unpaid sale still adds its 20, and the
    // withdrawal takes off 30. The other store's 500 isn't in it.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Progressivo), (QStringList{"100,00", "120,00", "90,00"}));
    // White marks the option in force; the last one, which lists every kind, is chosen when the
    // page opens.
    EXPECT_EQ(sfondo(w.opTipo[4]), QColor(Qt::white));
    EXPECT_NE(sfondo(w.opTipo[1]), QColor(Qt::white));
    EXPECT_EQ(w.cbCliFor->count(), 1);

    // Kind and paid options.
    w.opTipo[0]->click();
    // The first option keeps only balances. They carry no customer here, and the customer filter
    // is switched off with it.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Importo), QStringList{"100,00"});
    EXPECT_FALSE(w.cbCliFor->isEnabled());
    EXPECT_EQ(sfondo(w.opTipo[0]), QColor(Qt::white));
    EXPECT_NE(sfondo(w.opTipo[4]), QColor(Qt::white));
    // Back to every kind, then unpaid only, which leaves the sale of 20. The paid filter is lifted
    // again afterwards because the next steps count on all three rows being listed.
    w.opTipo[4]->click();
    w.opPagati[2]->click();
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Importo), QStringList{"20,00"});
    w.opPagati[0]->click();
    // The payment-type option shows the other field.
    w.opTipoSel[1]->click();
    EXPECT_TRUE(w.cbTotali->isVisibleTo(&w));
    EXPECT_FALSE(w.cbCliFor->isVisibleTo(&w));
    w.cbTotali->setCurrentIndex(0);

    // A row shown in the panel: the save waits for a change.
    clicca(w.LVScadenze, 1);
    EXPECT_TRUE(w.picDatiRiga->isVisibleTo(&w));
    EXPECT_EQ(w.cbTipoMov->currentText(), QStringLiteral("V-Vendita"));
    EXPECT_EQ(w.cbCliForRiga->currentText(), QStringLiteral("Rossi Mario"));
    EXPECT_EQ(w.cbTotaleRiga->currentText(), QStringLiteral("CARTA"));
    EXPECT_EQ(w.txImportoRiga->text(), QStringLiteral("20,00"));
    // The row's paid flag shows in three places at once: the tick, the caption and the colour, red
    // for unpaid and green for paid.
    EXPECT_FALSE(w.ckPagatoRiga->isChecked());
    EXPECT_EQ(w.ckPagatoRiga->text(), QStringLiteral("non pagato"));
    EXPECT_EQ(sfondo(w.ckPagatoRiga), QColor(255, 64, 64));
    // Filling the panel sets the same fields the operator edits, yet it must not count as a
    // change: the save key stays off until something is really edited.
    EXPECT_FALSE(w.cmdSalvaMovimento->isEnabled());
    // A picture of the page, to be looked at by a person.
    if (qEnvironmentVariableIsSet("BN_CASH_PNG")) {
        w.resize(1100, 620);
        w.grab().save(qEnvironmentVariable("BN_CASH_PNG") + "-cassa.png");
    }
    // Typed the Italian way, with a dot for thousands and a comma for decimals. The database check
    // further down expects 1234.5, so a reader that took the dot for the decimal point would be
    // caught.
    w.txImportoRiga->setText(QStringLiteral("1.234,50"));
    EXPECT_TRUE(w.cmdSalvaMovimento->isEnabled());
    w.ckPagatoRiga->click();
    EXPECT_EQ(w.ckPagatoRiga->text(), QStringLiteral("pagato"));
    EXPECT_EQ(sfondo(w.ckPagatoRiga), QColor(96, 255, 96));
    w.cmdSalvaMovimento->Click();
    EXPECT_FALSE(w.picDatiRiga->isVisibleTo(&w));
    // The whole running total is worked out again after a save, not just the edited row: 100 +
    // 1.234,50 = 1.334,50, and less 30 it is 1.304,50.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Progressivo), (QStringList{"100,00", "1.334,50", "1.304,50"}));
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Pagato), (QStringList{"si", "si", "si"}));
    EXPECT_DOUBLE_EQ(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_CODPV='NEG1' AND CA_TIPO='V'").toDouble(), 1234.5);

    // A new balance: kind and payment are asked for; choosing S sets paid.
    w.cmdNuovoMovimento->Click();
    EXPECT_FALSE(w.cmdSalvaMovimento->isEnabled());
    EXPECT_EQ(w.cbTotaleRiga->currentText(), QStringLiteral("CARTA")); // kept from the row shown before
    // The payment kept from the last row would satisfy the save, and the question about it,
    // checked below, would never come up. Clearing it lets both questions appear in turn, kind
    // first.
    w.cbTotaleRiga->setCurrentIndex(-1);
    w.txImportoRiga->setText(QStringLiteral("50"));
    // The expected message and its answer are set before the click, because the message comes up
    // while the click is still running.
    msgs.expect(QStringLiteral("Selezionare un tipo di documento"), mb::OK);
    w.cmdSalvaMovimento->Click();
    // setCurrentIndex alone doesn't emit activated, the signal of a choice made by the operator.
    // It is emitted by hand so that the page reacts to the kind and ticks paid.
    w.cbTipoMov->setCurrentIndex(0);
    emit w.cbTipoMov->activated(0);
    EXPECT_TRUE(w.ckPagatoRiga->isChecked());
    msgs.expect(QStringLiteral("Selezionare un mezzo di pagamento"), mb::OK);
    w.cmdSalvaMovimento->Click();
    w.cbTotaleRiga->setCurrentIndex(0);
    w.cmdSalvaMovimento->Click();
    // The new row comes last because it takes the fixed clock's date, 9 March, later than the
    // three of 5 March.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Movimento), (QStringList{"Saldo", "V-Vendita", "Prelievo", "S-Saldo"}));
    // A balance restarts the running total instead of adding to it: the row shows 50,00, not
    // 1.354,50.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Progressivo).last(), QStringLiteral("50,00"));
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Data).last(), QStringLiteral("09/03/2026 10.00.00"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='NEG1'"), 4);

    // A row deleted by another workstation meanwhile is reported and the list rebuilt, not saved again.
    clicca(w.LVScadenze, 2);
    // Deleted straight in the database, so the window still lists the row and its panel still
    // holds it when the save is pressed.
    exec("DELETE FROM CASSA WHERE CA_CODPV='NEG1' AND CA_TIPO='P'");
    w.txDescrizione->setText(QStringLiteral("corretto"));
    msgs.expect(QStringLiteral("non esiste più"), mb::OK);
    w.cmdSalvaMovimento->Click();
    // Three rows, not four: the save must not put the deleted movement back as a new one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='NEG1'"), 3);
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Importo), (QStringList{"100,00", "1.234,50", "50,00"}));

    // Delete: No changes nothing; Yes deletes, hides and clears the panel.
    clicca(w.LVScadenze, 0);
    msgs.expect(QStringLiteral("Confermi eliminazione?"), mb::No);
    w.cmdEliminaMovimento[0]->Click();
    EXPECT_EQ(w.LVScadenze->topLevelItemCount(), 3);
    msgs.expect(QStringLiteral("Confermi eliminazione?"), mb::Yes);
    w.cmdEliminaMovimento[0]->Click();
    // With the opening balance gone the total starts from zero: the sale alone gives 1.234,50,
    // then the later balance sets it to 50,00.
    EXPECT_EQ(colonna(w.LVScadenze, colcassa::Progressivo), (QStringList{"1.234,50", "50,00"}));
    EXPECT_FALSE(w.picDatiRiga->isVisibleTo(&w));
    EXPECT_TRUE(w.txImportoRiga->text().isEmpty());
    // Counts both stores: the sale and the new balance of NEG1, and the row of ALTRO, which the
    // next check but one looks for by name.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='ALTRO'"), 1);
}

// The row panel shows the row the list highlights, whether a click or a
// key moved the highlight: a save writes the panel into that row and no
// other.
TEST_P(PagineCassaTest, TheCashBookPanelFollowsTheHighlightedRow) {
    frmIncassi w;
    ASSERT_TRUE(w.connessa());
    // Shown at a definite size because the test sends real mouse events: the position of a row in
    // the list is only meaningful once the list has been laid out.
    w.resize(800, 560);
    w.show();
    w.selezionaScheda(QStringLiteral("scadenze"));
    ASSERT_EQ(colonna(w.LVScadenze, colcassa::Importo), (QStringList{"100,00", "20,00", "30,00"}));
    // Sends a press and release to the viewport at the middle of the row, so the list itself moves
    // the highlight and raises its signals, with nothing emitted by hand as in clicca.
    const auto clic = [&](int riga) {
        QTreeWidgetItem* item = w.LVScadenze->topLevelItem(riga);
        QTest::mouseClick(w.LVScadenze->viewport(), Qt::LeftButton, {},
                          w.LVScadenze->visualItemRect(item).center());
    };
    clic(0);
    EXPECT_EQ(w.txImportoRiga->text(), QStringLiteral("100,00"));
    // An arrow key moves the current item without an itemClicked, so a panel that listened only to
    // clicks would still show the balance of 100 here, and the save below would mix the two rows.
    QTest::keyClick(w.LVScadenze, Qt::Key_Down);
    ASSERT_EQ(w.LVScadenze->currentItem(), w.LVScadenze->topLevelItem(1));
    EXPECT_EQ(w.cbTipoMov->currentText(), QStringLiteral("V-Vendita"));
    EXPECT_EQ(w.txImportoRiga->text(), QStringLiteral("20,00"));
    EXPECT_EQ(w.cbCliForRiga->currentText(), QStringLiteral("Rossi Mario"));
    EXPECT_FALSE(w.cmdSalvaMovimento->isEnabled());
    w.txDescrizione->setText(QStringLiteral("Scontrino 4 saldato"));
    w.cmdSalvaMovimento->Click();
    // All the store's rows are compared, not just the edited one, to show that the save changed no
    // other. The cast gives the amount as a whole number, so the text doesn't depend on how each
    // engine prints decimals.
    EXPECT_EQ(rows("SELECT CA_TIPO, CA_DOCUM, CAST(CA_IMPORTO AS INTEGER) FROM CASSA WHERE CA_CODPV='NEG1' "
                   "ORDER BY CA_DATA"),
              (QStringList{"S|Scontrino|100", "V|Scontrino 4 saldato|20", "P|Scontrino|30"}));
    // Back up by key after a new movement: the row again, not the blank panel.
    clic(2);
    // The new movement blanks the panel; the second click lands on the row clicked just before,
    // and must fill the panel again even so.
    w.cmdNuovoMovimento->Click();
    EXPECT_TRUE(w.txImportoRiga->text().isEmpty());
    clic(2);
    EXPECT_EQ(w.txImportoRiga->text(), QStringLiteral("30,00"));
    QTest::keyClick(w.LVScadenze, Qt::Key_Up);
    EXPECT_EQ(w.txDescrizione->text(), QStringLiteral("Scontrino 4 saldato"));
}

// Differs from the new movement in the first test in that no row has been shown yet, so there is
// no earlier payment to keep. A box that started on its first entry would save the movement under
// a payment nobody chose.
TEST_P(PagineCassaTest, ANewMovementOnAFreshWindowAsksForThePayment) {
    frmIncassi w;
    ASSERT_TRUE(w.connessa());
    w.selezionaScheda(QStringLiteral("scadenze"));
    // Nothing is chosen for the operator before the first row is shown.
    EXPECT_EQ(w.cbTotaleRiga->currentIndex(), -1);
    EXPECT_EQ(w.cbTipoMov->currentIndex(), -1);
    w.cmdNuovoMovimento->Click();
    // The third kind, stored as "A", as the last check shows.
    w.cbTipoMov->setCurrentIndex(2);
    emit w.cbTipoMov->activated(2);
    w.txImportoRiga->setText(QStringLiteral("15"));
    msgs.expect(QStringLiteral("Selezionare un mezzo di pagamento"), mb::OK);
    w.cmdSalvaMovimento->Click();
    // A refused save writes nothing, so only the three starting rows are there, and the panel
    // stays open with what was typed, ready for the missing choice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='NEG1'"), 3);
    EXPECT_TRUE(w.picDatiRiga->isVisibleTo(&w));
    // The second payment type is CARTA, id 1, which is the CA_TOTALE the last check looks for.
    w.cbTotaleRiga->setCurrentIndex(1);
    emit w.cbTotaleRiga->activated(1);
    w.cmdSalvaMovimento->Click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV='NEG1' AND CA_TIPO='A' AND CA_TOTALE=1"), 1);
}

// A withdrawal typed into the cash book is paid as it is entered: the money
// is out of the drawer, and the takings tab's balance shows it.
TEST_P(PagineCassaTest, AWithdrawalEnteredByHandLeavesTheDrawer) {
    // Marks cash as a payment type kept in the drawer, before the window is built. The flag is
    // passed as a bound value, so each engine's driver converts the bool for its own column type.
    exec("UPDATE RDC_TOTALI SET TOT_IN_CASSA = ? WHERE TOT_ID = 0", {true});
    frmIncassi w;
    ASSERT_TRUE(w.connessa());
    w.show();
    // Goes to the takings tab each time before reading, so the figure is the one the operator
    // would see on coming back to it. The texts of the column are joined into one, to be read as a
    // number.
    const auto saldoDelCassetto = [&] {
        w.selezionaScheda(QStringLiteral("chiusure"));
        return colonna(w.LVSaldiFinali, 5).join(QString());
    };
    const QString prima = saldoDelCassetto();
    w.selezionaScheda(QStringLiteral("scadenze"));
    QTest::mouseClick(w.cmdNuovoMovimento, Qt::LeftButton);
    // One typed letter picks the kind, and that choice alone must tick paid: the test never
    // touches the paid box.
    QTest::keyClicks(w.cbTipoMov, "P");
    ASSERT_EQ(w.cbTipoMov->currentText(), QStringLiteral("P-Prelievo"));
    EXPECT_TRUE(w.ckPagatoRiga->isChecked());
    EXPECT_EQ(w.ckPagatoRiga->text(), QStringLiteral("pagato"));
    // "CO" is enough to pick CONTANTI, id 0, the type flagged as drawer money above.
    QTest::keyClicks(w.cbTotaleRiga, "CO");
    QTest::keyClicks(w.txDescrizione, "versamento in banca");
    QTest::keyClicks(w.txImportoRiga, "50");
    QTest::mouseClick(w.cmdSalvaMovimento, Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_DOCUM = 'versamento in banca' AND CA_TIPO = 'P' AND "
                    "CA_TOTALE = 0 AND CA_IMPORTO = 50 AND CA_PAGATO <> 0"),
              1);
    // Checks the difference from the balance before, not a fixed figure, so the test holds
    // whatever the starting rows add up to.
    EXPECT_EQ(LeggiNumero(saldoDelCassetto()), LeggiNumero(prima) - 50);
}

// Goes through one receivable from the click to the save. The customer search is replaced by a
// hook that answers at once with a key, store and code joined by "|", and counts its calls, so no
// dialog has to be driven.
TEST_P(PagineCassaTest, ReceivablesPanelSavesTheDescriptionToo) {
    int cercato = 0;
    impostaCercaClienteDialogo([&](QWidget*) {
        ++cercato;
        return QStringLiteral("NEG1|C1");
    });
    frmIncassi w;
    // The window opens on a page set that already has the receivables filled. Only the unpaid sale
    // of this store is listed: the other two rows are paid and the 500 belongs to ALTRO.
    EXPECT_EQ(colonna(w.LV, 0), QStringList{"Rossi Mario"});
    EXPECT_EQ(sfondo(w.opCliente[0]), QColor(Qt::white));
    clicca(w.LV, 0);
    EXPECT_TRUE(w.picDati->isVisibleTo(&w));
    EXPECT_EQ(w.txCodCli->text(), QStringLiteral("C1"));
    EXPECT_EQ(w.lbCFCodPV->text(), QStringLiteral("NEG1"));
    EXPECT_EQ(w.cbTotale->currentText(), QStringLiteral("CARTA"));
    EXPECT_FALSE(w.cmdSalvaDati->isEnabled());
    w.txDesDoc->setText(QStringLiteral("Scontrino 7 riscosso"));
    EXPECT_TRUE(w.cmdSalvaDati->isEnabled());
    w.cmdCercaCli->Click();
    EXPECT_EQ(cercato, 1);
    EXPECT_EQ(w.lbDesCli->text(), QStringLiteral("Rossi Mario"));
    w.ckPagato->click();
    EXPECT_EQ(w.ckPagato->text(), QStringLiteral("pagato"));
    w.cmdSalvaDati->Click();
    EXPECT_EQ(scalar("SELECT CA_DOCUM FROM CASSA WHERE CA_CODPV='NEG1' AND CA_TIPO='V'").toString(),
              QStringLiteral("Scontrino 7 riscosso"));
    EXPECT_EQ(w.LV->topLevelItemCount(), 0); // paid: gone from the list
    EXPECT_FALSE(w.picDati->isVisibleTo(&w));
    // The other store's sale has the same kind and is unpaid too, so an update without the store
    // in its condition would have marked it paid.
    EXPECT_EQ(scalar("SELECT CA_PAGATO FROM CASSA WHERE CA_CODPV='ALTRO'").toInt(), 0);
}

// The setting is changed before the window is built, which is when the summary is first filled.
// The receipt is dated 2 March, inside the default period, which runs from the first of the fixed
// clock's month to its day.
TEST_P(PagineCassaTest, CustomerSummaryShowsItsTotalOnTheCurrentMonth) {
    gSNFConCliente = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_COGNOME) VALUES "
         "('NEG1', 1, 'S', 0, ?, 'Rossi')",
         {dt("2026-03-02 00:00:00")});
    // Two lines worth 1.25 x 1 = 1,25 and 1.25 x 2 = 2,50, so the total must be 3,75.
    for (int i = 1; i <= 2; ++i)
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_DESCBREVE, RV_QUANTITA, RV_TOTSCO) VALUES "
             "('NEG1', 1, ?, 'Pane', 1, ?)",
             {i, 1.25 * i});
    frmIncassi w;
    EXPECT_EQ(w.dpDaDataC->date(), QDate(2026, 3, 1));
    EXPECT_EQ(w.dpADataC->date(), QDate(2026, 3, 9));
    EXPECT_EQ(colonna(w.lvRieCli, 5), (QStringList{"1,25", "2,50"}));
    EXPECT_EQ(w.Label10->text(), QStringLiteral("3,75"));
    // Moving the start to 3 March leaves out the receipt of the 2nd. The date change alone refills
    // the list, and the total must go back to zero with it rather than keep the old sum.
    w.dpDaDataC->setDate(QDate(2026, 3, 3));
    EXPECT_EQ(w.lvRieCli->topLevelItemCount(), 0);
    EXPECT_EQ(w.Label10->text(), QStringLiteral("0,00"));
}

// The voucher is stored with a negative total, -15, and the grid shows it as 15,00. The grid stays
// empty until the list is asked for, and the keys that act on a voucher stay off until a row is
// current.
TEST_P(PagineCassaTest, ReturnVouchersGridAndSetUsed) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_COGNOME, TV_NOME, "
         "TV_TOTALEDOCUMENTO) VALUES ('NEG1', 1, 'B', 12, ?, 'Rossi', 'Mario', -15)",
         {dt("2026-03-02 00:00:00")});
    frmIncassi w;
    w.selezionaScheda(QStringLiteral("buonireso"));
    auto* g = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->columnKeys(), (QStringList{"TV_ID", "numero", "data", "cliente", "importo", "U=usato"}));
    EXPECT_EQ(g->rowCount(), 0);
    EXPECT_FALSE(w.cmdImpostaUsato->isEnabled());
    EXPECT_EQ(w.dpDataBuono->text().trimmed(), QString()); // no day filter
    w.cmdAggiornaListaBuoniReso->Click();
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->cellText(1, "importo"), QStringLiteral("15,00"));
    g->setCurrentCell(0, 1);
    EXPECT_TRUE(w.cmdImpostaUsato->isEnabled());
    EXPECT_TRUE(w.cmdRistampaBuono->isEnabled());
    // The same key is pressed twice: answered No, it must leave the mark blank; answered Yes, it
    // puts "U" both in the grid and in TV_STATO.
    msgs.expect(QStringLiteral("operazione irreversibile"), mb::No);
    w.cmdImpostaUsato->Click();
    EXPECT_EQ(g->cellText(1, "U=usato"), QString());
    msgs.expect(QStringLiteral("operazione irreversibile"), mb::Yes);
    w.cmdImpostaUsato->Click();
    EXPECT_EQ(g->cellText(1, "U=usato"), QStringLiteral("U"));
    EXPECT_EQ(scalar("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=1").toString(), QStringLiteral("U"));
    if (qEnvironmentVariableIsSet("BN_CASH_PNG")) w.grab().save(qEnvironmentVariable("BN_CASH_PNG") + "-buoni.png");
}

// The voucher page through its keys: the number typed into its box (which
// takes the place of the number before), the reprint of the voucher on the
// highlighted row, and a voucher gone meanwhile, which is not shown used.
TEST_P(PagineCassaTest, ReturnVouchersByNumberReprintedAndGoneMeanwhile) {
    // stampeDocumenti() gives access to one shared set of print functions. A copy is kept and put
    // back at the end, because the replacement holds a reference to a local list and must not be
    // called after the test.
    const StampeDocumenti stampe = stampeDocumenti();
    QList<int32_t> stampati;
    stampeDocumenti().buono = [&](db::Connection&, int32_t id) { stampati << id; };
    // Ids and numbers differ on purpose, 7 with 18 and 8 with 906, so that a reprint that passed
    // the number instead of the id would show.
    for (const auto& [id, numero] : QList<std::pair<int, int>>{{7, 18}, {8, 906}})
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_TOTALEDOCUMENTO) "
             "VALUES ('NEG1', ?, 'B', ?, ?, -5)",
             {id, numero, dt("2026-03-02 00:00:00")});
    frmIncassi w;
    w.show();
    w.selezionaScheda(QStringLiteral("buonireso"));
    auto* g = qobject_cast<KeyedGrid*>(w.iGridBuoniReso);
    ASSERT_NE(g, nullptr);
    // Grid rows count from 1, so the loop runs up to and including rowCount().
    const auto numeri = [&] {
        QStringList out;
        for (int r = 1; r <= g->rowCount(); ++r) out << g->cellText(r, "numero");
        return out;
    };
    const auto cerca = [&](const char* numero) {
        // Clicked at its left edge, as a hand would, then typed; the list
        // asked for by its key, which takes the focus.
        QTest::mouseClick(w.txNBuono, Qt::LeftButton, {}, QPoint(2, w.txNBuono->height() / 2));
        QApplication::processEvents();
        QTest::keyClicks(w.txNBuono, QString::fromLatin1(numero));
        QTest::mouseClick(w.cmdAggiornaListaBuoniReso, Qt::LeftButton);
        w.cmdAggiornaListaBuoniReso->setFocus();
    };
    cerca("18");
    EXPECT_EQ(numeri(), QStringList{"18"});
    // The second search follows the first without clearing the box: 906 must replace 18, not be
    // added to it.
    cerca("906");
    EXPECT_EQ(w.txNBuono->text(), QStringLiteral("906"));
    ASSERT_EQ(numeri(), QStringList{"906"});
    g->setCurrentCell(0, 1);
    w.cmdRistampaBuono->Click();
    // The print function gets the voucher's TV_ID, 8, not the number 906 shown in the grid.
    EXPECT_EQ(stampati, QList<int32_t>{8});

    // The row is still in the grid but no longer in the database. Two messages are therefore
    // expected, in this order: the confirmation, then the report that the voucher wasn't found;
    // the mark must stay blank.
    exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_ID=8");
    msgs.expect(QStringLiteral("operazione irreversibile"), mb::Yes);
    msgs.expect(QStringLiteral("Buono non trovato"), mb::OK);
    w.cmdImpostaUsato->Click();
    EXPECT_EQ(g->cellText(1, "U=usato"), QString());
    stampeDocumenti() = stampe;
}

// Follows one invoice from choosing the customer to the link left on the receipt. Two receipts are
// ticked and one unticked again, so the test can tell the ticked documents from the listed ones.
TEST_P(PagineCassaTest, DeferredInvoiceFromTheTickedDocuments) {
    const StampeDocumenti stampe = stampeDocumenti();
    QList<int32_t> stampate;
    stampeDocumenti().fattura = [&](db::Connection&, int32_t id, bool) { stampate << id; };
    for (const auto& [id, numero, totale] : QList<std::tuple<int, int, double>>{{1, 11, 12.5}, {2, 12, 1000}})
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CAUSALE, "
             "TV_CF_CODPV, TV_CLIENTE, TV_TOTALEDOCUMENTO) VALUES ('NEG1', ?, 'S', ?, ?, 'VE', 'NEG1', 'C1', ?)",
             {id, numero, dt("2026-03-02 00:00:00"), totale});
    // Rows inserted with their own ids don't move PostgreSQL's sequence, so the invoice would be
    // given id 1, already taken. Set to 100, the sequence gives 101 next. SQLite picks its next id
    // from the rows in the table and needs no such step.
    if (!isSqlite()) exec("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 100)");
    frmIncassi w;
    w.selezionaScheda(QStringLiteral("fatdif"));
    msgs.expect(QStringLiteral("Selezionare almeno un documento"), mb::OK);
    w.cmdEmettiFattura->Click();
    QTest::keyClicks(w.cbClienti1, "Ros");
    EXPECT_EQ(w.cbClienti1->currentText(), QStringLiteral("Rossi Mario"));
    QTest::keyClick(w.cbClienti1, Qt::Key_Return);
    ASSERT_EQ(colonna(w.LVSco, 2), (QStringList{"Scontrino 11", "Scontrino 12"}));
    w.LVSco->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w.LVSco->topLevelItem(1)->setCheckState(0, Qt::Checked);
    // The total follows each tick: 12,50 + 1.000,00 = 1.012,50, and back to 1.000,00 when the
    // first receipt is unticked.
    EXPECT_EQ(w.lbTotFat->text(), QStringLiteral("1.012,50"));
    w.LVSco->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(w.lbTotFat->text(), QStringLiteral("1.000,00"));
    w.cmdEmettiFattura->Click();
    // The invoiced receipt leaves the list and the unticked one stays, with the total back to
    // zero.
    EXPECT_EQ(colonna(w.LVSco, 2), QStringList{"Scontrino 11"});
    EXPECT_EQ(w.lbTotFat->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(w.cmdEmettiFattura->isEnabled());
    // Must hold before stampate[0] is read below; the id printed there is the one written in the
    // receipt's TV_SC_ASS, which ties receipt 2 to its invoice.
    ASSERT_EQ(stampate.size(), 1);
    EXPECT_EQ(scalar("SELECT TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE TV_ID=2").toInt(), stampate[0]);
    // Emptying the name empties the list.
    w.cbClienti1->lineEdit()->selectAll();
    QTest::keyClick(w.cbClienti1, Qt::Key_Backspace);
    EXPECT_EQ(w.LVSco->topLevelItemCount(), 0);
    stampeDocumenti() = stampe;
}

// Every customer box of the window completes what is typed the same way:
// the keys stay in the box, the name is suggested with the rest selected
// (so the next key replaces it), and Return chooses it; the page lists the
// customer chosen, never one the box no longer names.
TEST_P(PagineCassaTest, TheCustomerBoxesCompleteWhatIsTypedAndReturnChooses) {
    // Bianchi and Britti share their first letter, so the letters after it must decide. The
    // trattoria has no first name, and its suggestion must not end in a stray blank.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES "
         "('NEG1', 'C2', 'Bianchi', 'Laura', 1), ('NEG1', 'C3', 'Britti', 'Anna', 1), "
         "('NEG1', 'C4', 'Trattoria Da Gino S.r.l.', '', 1)");
    // One receipt each, numbered 20 plus the id, so the receipt listed tells which customer was
    // chosen: 21 Bianchi, 22 Britti, 23 the trattoria.
    for (const auto& [id, cliente] : QList<std::pair<int, const char*>>{{1, "C2"}, {2, "C3"}, {3, "C4"}})
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_CAUSALE, "
             "TV_CF_CODPV, TV_CLIENTE, TV_TOTALEDOCUMENTO) VALUES ('NEG1', ?, 'S', ?, ?, 'VE', 'NEG1', ?, 10)",
             {id, 20 + id, dt("2026-03-02 00:00:00"), cliente});
    frmIncassi w;
    w.show();
    w.selezionaScheda(QStringLiteral("fatdif"));
    // Keyboard focus depends on an active window, and the completion and the choice on leaving a
    // box both work through focus.
    QApplication::setActiveWindow(&w);
    // Each name box goes with a second box holding the customer's key at the same choice; the key
    // box shows whether anyone has been chosen, which the text of the name box can't.
    const struct {
        QComboBox* nomi;
        QComboBox* chiavi;
    } scatole[] = {{w.cbClienti1, w.cbCodCli1}, {w.cbClienti, w.cbCodCli}, {w.cbCliente, w.cbCodCliente},
                   {w.cbCliFor, w.cbCodCliFor}, {w.cbClienteBR, w.cbCodCliBR}};
    // What is typed, the whole name suggested, the part left selected and the key after Return.
    // "bian" shows that case is ignored and that the stored spelling takes over: four letters
    // typed, so "chi Laura" is selected.
    const struct {
        const char* digitato;
        const char* suggerito;
        const char* selezionato;
        const char* chiave;
    } casi[] = {{"Brit", "Britti Anna", "ti Anna", "NEG1|C3"},
                {"Tratt", "Trattoria Da Gino S.r.l.", "oria Da Gino S.r.l.", "NEG1|C4"},
                {"bian", "Bianchi Laura", "chi Laura", "NEG1|C2"}};
    for (const auto& s : scatole) {
        SCOPED_TRACE(s.nomi->objectName().toStdString());
        // The order of the cases matters: the last one leaves each box on Bianchi, and the check
        // after the loops expects her receipt, number 21.
        for (const auto& c : casi) {
            SCOPED_TRACE(c.digitato);
            s.nomi->setFocus();
            // Cleared by keys, as an operator would, so that each case starts from an empty box
            // with no choice left over from the one before.
            s.nomi->lineEdit()->selectAll();
            QTest::keyClick(s.nomi, Qt::Key_Backspace);
            QTest::keyClicks(s.nomi, QString::fromLatin1(c.digitato));
            EXPECT_EQ(s.nomi->currentText(), QString::fromLatin1(c.suggerito));
            EXPECT_EQ(s.nomi->lineEdit()->selectedText(), QString::fromLatin1(c.selezionato));
            EXPECT_EQ(s.chiavi->currentIndex(), -1) << "a suggestion is not a choice";
            QTest::keyClick(s.nomi, Qt::Key_Return);
            EXPECT_EQ(s.chiavi->currentText(), QString::fromLatin1(c.chiave));
            EXPECT_EQ(s.nomi->currentText(), QString::fromLatin1(c.suggerito));
        }
    }
    // The deferred invoice lists the chosen customer's receipts; typing
    // another name empties the list until that one is chosen.
    EXPECT_EQ(colonna(w.LVSco, 2), QStringList{"Scontrino 21"});
    w.cbClienti1->setFocus();
    w.cbClienti1->lineEdit()->selectAll();
    QTest::keyClicks(w.cbClienti1, "Bri");
    // "Bri" already suggests Britti, but the old list must go at once: receipts of Bianchi next to
    // another name could be invoiced to the wrong customer.
    EXPECT_EQ(w.LVSco->topLevelItemCount(), 0);
    QTest::keyClick(w.cbClienti1, Qt::Key_Return);
    EXPECT_EQ(colonna(w.LVSco, 2), QStringList{"Scontrino 22"});
    // A name nobody has chooses nobody.
    QTest::keyClicks(w.cbClienti1, "zz");
    QTest::keyClick(w.cbClienti1, Qt::Key_Return);
    EXPECT_EQ(w.cbCodCli1->currentIndex(), -1);
    EXPECT_EQ(w.LVSco->topLevelItemCount(), 0);
    // Leaving the box chooses what it shows, as Return does.
    w.cbClienti1->lineEdit()->selectAll();
    QTest::keyClicks(w.cbClienti1, "Trat");
    // The focus moves as it would with the Tab key, with no Return pressed, so the choice can only
    // come from leaving the box.
    w.LVSco->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(w.cbCodCli1->currentText(), QStringLiteral("NEG1|C4"));
    EXPECT_EQ(colonna(w.LVSco, 2), QStringList{"Scontrino 23"});
}

// Covers the invoice to a meal voucher company: late reading of the suppliers, the discount taken
// off each type, the refusal without a company and the new period.
TEST_P(PagineCassaTest, MealVoucherInvoiceFromTheTickedTypes) {
    const StampeDocumenti stampe = stampeDocumenti();
    int stampate = 0;
    stampeDocumenti().fattura = [&](db::Connection&, int32_t, bool) { ++stampate; };
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR) VALUES ('NEG1', 'F1', 'Ticket', "
         "'Spa', 1)");
    exec("DELETE FROM BUONIPASTO");
    // The discounts are percentages: type 3 loses 30 and type 4 nothing.
    exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_SCONTO) VALUES (3, 'Ticket', 30), (4, 'Zeta', 0)");
    // A voucher payment is stored as 1000 plus the type's code, so 1003 is type 3. Its two
    // payments make 20, less 30% 14,00; type 4 gives 5,00; together 19,00.
    for (const auto& [totale, importo] : QList<std::pair<int, double>>{{1003, 10}, {1003, 10}, {1004, 5}})
        exec("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO) VALUES ('NEG1', ?, 'V', ?, ?)",
             {dt("2026-03-04 12:00:00"), totale, importo});
    frmIncassi w;
    // The suppliers are read when the operator first opens their list, not
    // when the window opens.
    EXPECT_EQ(w.cbCodCli2->count(), 0);
    // Added after the window was built, so it can be found in the box only if the suppliers are
    // read when the list is opened.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR) VALUES ('NEG1', 'F2', 'Zeta Srl', 1)");
    w.selezionaScheda(QStringLiteral("fattbuoni"));
    QTest::mouseClick(w.cbClienti2, Qt::LeftButton);
    w.cbClienti2->hidePopup();
    // Compared with a count from the database, since suppliers other than the two added here may
    // be in the table.
    EXPECT_EQ(w.cbCodCli2->count(), scalar("SELECT COUNT(*) FROM CLIFOR WHERE CF_ISFOR<>0").toInt());
    EXPECT_GE(w.cbCodCli2->findText(QStringLiteral("NEG1|F2")), 0);
    ASSERT_EQ(colonna(w.LVFattBuo, 3), (QStringList{"14,00", "5,00"}));
    w.LVFattBuo->topLevelItem(0)->setCheckState(0, Qt::Checked);
    w.LVFattBuo->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(w.lbTotFatBuo->text(), QStringLiteral("19,00"));
    // Clears any company the box may have taken, so that the refusal is tested with two types
    // ticked and only the company missing.
    w.cbClienti2->setCurrentIndex(-1);
    msgs.expect(QStringLiteral("Selezionare l'azienda a cui fatturare i buoni"), mb::OK);
    w.cmdEmettiFattureBuoni->Click();
    // Here the partial name set as the box's text is enough to choose the company; no Return is
    // sent.
    w.cbClienti2->setEditText(QStringLiteral("Tick"));
    EXPECT_EQ(w.cbCodCli2->currentText(), QStringLiteral("NEG1|F1"));
    w.cmdEmettiFattureBuoni->Click();
    EXPECT_EQ(stampate, 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE='FB'").toDouble(), 19);
    // A new period refills the list, unticked, and the total goes back to 0.
    w.dpDaDataCassa->setDateTime(dt("2026-03-05 00:00:00"));
    EXPECT_EQ(w.LVFattBuo->topLevelItemCount(), 0);
    EXPECT_EQ(w.lbTotFatBuo->text(), QStringLiteral("0,00"));
    stampeDocumenti() = stampe;
}

// Prints two lists to a PDF and reads the text back. The hooks report one installed printer and
// make the preview do nothing, so the test needs neither a real printer nor anyone to close a
// window.
TEST_P(PagineCassaTest, CashBookAndSummaryPrintTheirShownColumns) {
    QTemporaryDir cartella;
    setInstalledPrinterCountHook([] { return 1; });
    setPreviewHook([](PrintDocument&) {});
    // A reference to the program's own printer, not a copy: the output format and file name set
    // here are the ones the print pages will use.
    QPrinter& stampante = currentPrinter();
    stampante.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = cartella.filePath("lista.pdf");
    stampante.setOutputFileName(pdf);
    {
        frmIncassi w;
        w.selezionaScheda(QStringLiteral("scadenze"));
        // Must exist before the click, which doesn't return until the print dialog closes.
        StampaSubito stampa;
        w.cmdStampaLista->Click();
        EXPECT_TRUE(stampa.ran);
        const QString testo = testoPdf(pdf);
        for (const char* atteso : {"Stampa movimenti di cassa", "data mov.", "progressivo", "Saldo", "Prelievo",
                                   "Rossi Mario", "120,00", "90,00"})
            EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo;
        // The list has columns hidden from the operator; their headings must stay out of the
        // print. The texts found just above show that the PDF was really read.
        EXPECT_FALSE(testo.contains("CA_TIPO"));
        EXPECT_FALSE(testo.contains("cod.pagam."));
    }
    gSNFConCliente = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_COGNOME) VALUES "
         "('NEG1', 1, 'S', 0, ?, 'Rossi')",
         {dt("2026-03-02 00:00:00")});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_DESCBREVE, RV_QUANTITA, RV_TOTSCO) VALUES "
         "('NEG1', 1, 1, 'Pane casereccio', 2, 3.75)");
    // The second print goes to the same file name. With the first file removed, a print that
    // failed would give no text instead of the old one.
    QFile::remove(pdf);
    {
        frmIncassi w;
        StampaSubito stampa;
        w.cmdEsporta->Click();
        EXPECT_TRUE(stampa.ran);
        const QString testo = testoPdf(pdf);
        for (const char* atteso : {"Riepilogo clienti", "Pane casereccio", "Rossi", "3,75", "02/03/2026"})
            EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo;
    }
    frmPrintLV::scaricaIstanza();
    setInstalledPrinterCountHook({});
    setPreviewHook({});
}

// Cases written with TEST_P don't run until they are instantiated with parameters. This does it
// for the two engines, which is why a test can ask isSqlite() where they differ.
BN_ON_BOTH_ENGINES(PagineCassaTest);

} // namespace
} // namespace bn::test
