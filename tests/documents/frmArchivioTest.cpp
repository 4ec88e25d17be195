// The archive window and the search dialogs offscreen through their named
// controls: the Tag protocol of every dialog, the archive's opening list,
// lookup, keys, cancellation and customer change; each window fits 800x600.
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "documents/AnnullaVendita.h"
#include "documents/frmCercaDocumenti.h"
#include "documents/frmVediVendite.h"
#include "shell/AreaRights.h"
#include "tests/documents/ArchivioFixture.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Every visible control lies inside the window, and texts fit their controls.
void entraIn800x600(QWidget& w) {
    // Capping the height at 560 leaves 40 pixels of the 600 for the window's frame, which
    // frameGeometry counts below. A window whose minimum size is larger stays larger and fails
    // there.
    w.resize(w.size().boundedTo(QSize(800, 560)));
    w.show();
    QApplication::processEvents();
    EXPECT_LE(w.frameGeometry().width(), 800) << w.objectName().toStdString();
    EXPECT_LE(w.frameGeometry().height(), 600) << w.objectName().toStdString();
    for (QWidget* c : w.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show with the window, so panels hidden at the
        // start and their children are passed over.
        if (!c->isVisibleTo(&w) || c->width() == 0) continue;
        // A control's position is relative to its parent. Mapping it to the window lets controls
        // nested in frames be checked against the same rectangle.
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(w.rect().contains(r)) << c->objectName().toStdString();
        QString testo;
        if (auto* l = qobject_cast<QLabel*>(c))
            testo = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            testo = b->text();
        else if (auto* m = qobject_cast<stMultiButton*>(c))
            testo = m->Caption();
        // Check boxes and radio buttons are checked for their place only, not for their text.
        if (!testo.isEmpty() && !qobject_cast<QCheckBox*>(c) && !qobject_cast<QRadioButton*>(c)) {
            // The text is measured as one line, so a label that wraps must still fit its width
            // unwrapped.
            EXPECT_LE(c->fontMetrics().horizontalAdvance(testo), c->width()) << c->objectName().toStdString();
        }
    }
}

// The cancellation's services with no lock to wait for and no register.
ServiziAnnullo senzaAttese() {
    // Only the lock is replaced, and it is granted at once. The register's void keeps its default,
    // so a test that wants to see or answer that call sets storno itself.
    ServiziAnnullo s;
    s.blocca = [](db::Connection&, const QString&) { return true; };
    return s;
}

// The windows take no connection argument, so SetUp points gConnectionString at the test database
// and fixes the rights and register mode that the tests start from. TearDown puts these three
// globals back for the tests that follow in the same process.
class frmArchivioTest : public ArchivioTest {
protected:
    void SetUp() override {
        ArchivioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_conn = gConnectionString;
        gConnectionString = tdb().connectionString();
        m_admin = gOpAdmin;
        gOpAdmin = true;
        m_rt = gModoRT;
        gModoRT = false;
    }
    void TearDown() override {
        gConnectionString = m_conn;
        gOpAdmin = m_admin;
        gModoRT = m_rt;
        ArchivioTest::TearDown();
    }
    // Sales 20, 21 and 22 of today, each of one row "R<id>" and a total of <id>,00.
    void treVendite() {
        for (int id : {20, 21, 22}) {
            // The id is also the total, so sale 21 shows "R21" and "21,00" and both tell which
            // sale is on display. The cast is needed because an int variable in a braced
            // initializer does not convert to double implicitly.
            testata({.id = id, .totale = static_cast<double>(id)});
            riga({.id = id, .descrizione = QStringLiteral("R%1").arg(id)});
        }
    }
    QString m_conn;
    bool m_admin = false;
    bool m_rt = false;
};

TEST_P(frmArchivioTest, TagProtocolOfEveryDialog) {
    // The list holds makers rather than dialogs, so each dialog is built fresh in its turn and
    // deleted before the next one.
    std::vector<std::function<frmCercaBase*()>> dialoghi;
    for (MembroRicerca m :
         {MembroRicerca::Arrivi, MembroRicerca::DocCM, MembroRicerca::DocTrasf, MembroRicerca::Ordini,
          MembroRicerca::OrdiniClienti, MembroRicerca::OrdiniEsterni})
        dialoghi.push_back([m] { return new frmCercaDocumento(m); });
    dialoghi.push_back([] { return new frmCercaVendite(); });
    dialoghi.push_back([] { return new frmCercaDoc(); });
    dialoghi.push_back([] { return new frmCercaOrdCli(); });
    for (const auto& crea : dialoghi) {
        std::unique_ptr<frmCercaBase> d(crea());
        SCOPED_TRACE(d->objectName().toStdString());
        // This call also shows the dialog, which the clicks below rely on.
        entraIn800x600(*d);
        // An empty list: select does nothing and the dialog stays.
        d->cmdSeleziona->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Tag(), "");
        // The caller learns the outcome from Tag, so cancelling and closing the window must both
        // leave it empty. The dialog is shown again in between because cancelling hides it.
        d->cmdAnnulla->click();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->Tag(), "");
        d->show();
        d->close();
        EXPECT_EQ(d->Tag(), "");
    }
}

TEST_P(frmArchivioTest, PickingReturnsTheIdAndHiddenColumns) {
    testata({.id = 152, .tipo = "V", .cognome = "Rossi"});
    // Sale 153 belongs to another store and must stay out of the list, which is why a single row
    // is expected below.
    testata({.codPV = kAltroNegozio, .id = 153, .tipo = "V"});
    riga({.id = 152, .riga = 1});
    frmCercaVendite s;
    s.show();
    ASSERT_EQ(s.LVVendite->topLevelItemCount(), 1);
    // Making the row current is enough to load its detail; no click is needed.
    s.LVVendite->setCurrentItem(s.LVVendite->topLevelItem(0));
    EXPECT_EQ(s.LVRighe->topLevelItemCount(), 1);
    s.cmdAnnulla->click();
    EXPECT_EQ(s.Tag(), ""); // cancelled after a row was clicked
    // The same dialog is used again after a cancel, and must then return the id.
    s.show();
    s.cmdSeleziona->click();
    EXPECT_EQ(s.Tag(), "152");

    testata({.id = 7, .tipo = "O", .numero = 3, .cognome = "Fornitore", .stato = "P"});
    frmCercaDocumento o(MembroRicerca::Ordini);
    o.show();
    ASSERT_EQ(o.LVVendite->topLevelItemCount(), 1);
    o.LVVendite->setCurrentItem(o.LVVendite->topLevelItem(0));
    // The signal is emitted directly, so the double click's handler is tested without depending on
    // where the row is drawn.
    emit o.LVVendite->itemDoubleClicked(o.LVVendite->topLevelItem(0), 0);
    EXPECT_EQ(o.Tag(), "7");
    // The hidden columns stay readable after the pick. The stored state "P" comes back as its
    // display text.
    EXPECT_EQ(o.rigaSelezionata().value(5), "Parz.ev.");

    frmDocNotaCred n;
    n.show();
    // Spaces alone count as no reference. The message has to be expected before the click, because
    // it comes up while the click is being handled.
    n.txRelativo->setText("   ");
    msgs.expect("Inserire data tipo e numero documento", 8);
    n.cmdConferma->click();
    EXPECT_TRUE(n.isVisible());
    // The box cuts 101 characters to 100, and a text of exactly the limit is accepted.
    n.txRelativo->setText(QString(101, 'x'));
    EXPECT_EQ(n.txRelativo->text().size(), 100);
    n.cmdConferma->click();
    EXPECT_EQ(n.Tag(), "OK");
    entraIn800x600(n);
}

TEST_P(frmArchivioTest, ArchiveWindowThroughItsControls) {
    articolo({.codice = "X", .descrizione = "X"});
    testata({.id = 10, .tipo = "S", .numero = 0});
    testata({.id = 11, .tipo = "F", .numero = 12, .cognome = "Rossi"});
    // This sale's fixed date keeps it out of the opening list of today's documents. It is there
    // for the gift code to find later.
    testata({.id = 1234, .tipo = "S", .numero = 3, .data = QDateTime(QDate(2026, 11, 1), QTime(0, 0))});
    riga({.id = 10, .riga = 1, .codice = "X", .quantita = 2});
    riga({.id = 10, .riga = 2, .codice = "X", .quantita = 1, .stato = "C"});
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI) VALUES ('NEG1', 'C9', "
         "'ACME', NULL, 1)");
    frmVediVendite w;
    entraIn800x600(w);
    // Today's documents, the first selected with its rows and total.
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 2);
    EXPECT_EQ(w.LVVendite->currentItem()->text(0), "10");
    EXPECT_EQ(w.LVRighe->topLevelItemCount(), 2);
    EXPECT_EQ(w.lbTotDoc->text(), "10,00");
    EXPECT_TRUE(w.cmdScontrinoRegalo->isEnabled());
    // Reprinting is off for sale 10, a receipt, and turns on further down when invoice 12 is the
    // one shown.
    EXPECT_FALSE(w.cmdRistampa->isEnabled());
    EXPECT_TRUE(w.cmdAnnullaDocumento->isEnabled());
    EXPECT_TRUE(w.cmdCambiaStato->isEnabled());
    // Row state on the ticked rows only.
    w.LVRighe->topLevelItem(1)->setCheckState(0, Qt::Checked);
    w.cmdCambiaStato->click();
    // COALESCE tells NULL from an empty text: row 1, not ticked, stays NULL and prints "-", while
    // row 2 goes from "C" to an empty text.
    EXPECT_EQ(rows("SELECT COALESCE(RV_STATO,'-') FROM MOVIMENTI_RIGHE WHERE RV_ID=10 ORDER BY RV_RIGA"),
              (QStringList{"-", ""}));
    // An invoice number selects "fatture".
    w.txNumFat->setText("12");
    EXPECT_TRUE(w.opTIpo_2->isChecked());
    w.cmdAggiorna->click();
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 1);
    EXPECT_TRUE(w.cmdRistampa->isEnabled());
    // The gift code finds sale 1234 whatever the filters; the box is emptied.
    w.txNumVen->setText("9990000012343");
    QKeyEvent invio(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key at once and does not take over the event, so the list can be read
    // on the next line and the same object sent again below.
    QApplication::sendEvent(w.txNumVen, &invio);
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 1);
    EXPECT_EQ(w.LVVendite->topLevelItem(0)->text(0), "1234");
    EXPECT_EQ(w.txNumVen->text(), "");
    // An EAN of an article: the error, the box and the list kept.
    w.txNumVen->setText("8001234567897");
    msgs.expect("txNumVen_KeyPress", 0);
    QApplication::sendEvent(w.txNumVen, &invio);
    EXPECT_EQ(w.txNumVen->text(), "8001234567897");
    EXPECT_EQ(w.LVVendite->topLevelItemCount(), 1);
    // Another customer on the sale.
    w.cmdCliente->click();
    EXPECT_TRUE(w.frCliente->isVisible());
    // findText wants the whole text, so the customer, stored with a NULL first name, must be
    // listed as plain "ACME".
    w.cbClienti->setCurrentIndex(w.cbClienti->findText("ACME"));
    w.cmdSalva->click();
    EXPECT_FALSE(w.frCliente->isVisible());
    EXPECT_EQ(w.LVVendite->topLevelItem(0)->text(5), "ACME");
    // Cancelled: the list empties.
    w.serviziAnnullo = [] {
        // The lock is granted and the void confirmed without a register, so the cancellation can
        // go on to delete the sale.
        ServiziAnnullo s;
        s.blocca = [](db::Connection&, const QString&) { return true; };
        s.storno = [](const VenditaDaAnnullare&) { return EsitoStorno{true, QString()}; };
        return s;
    };
    msgs.expect("annullare in modo irreversibile", 6);
    msgs.expect("sbarrato con la scritta", 8);
    w.cmdAnnullaDocumento->click();
    // Sales 10 and 11 are still stored, but the list held sale 1234 alone after the gift code.
    EXPECT_EQ(w.LVVendite->topLevelItemCount(), 0);
    EXPECT_EQ(w.LVRighe->topLevelItemCount(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=1234"), 0);
    // Nothing of the cancelled sale stays on show.
    EXPECT_EQ(w.lbTotDoc->text(), "0,00");
    for (stMultiButton* b :
         {w.cmdAnnullaDocumento, w.cmdCliente, w.cmdCambiaStato, w.cmdScontrinoRegalo, w.cmdRistampa})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// The detail follows the selection however it moves, and "annulla
// documento" acts on the sale shown.
TEST_P(frmArchivioTest, TheDetailFollowsTheSelectionByTheKeys) {
    treVendite();
    frmVediVendite w;
    w.show();
    QApplication::processEvents();
    w.serviziAnnullo = senzaAttese;
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 3);
    w.LVVendite->setFocus();
    const struct {
        Qt::Key tasto;
        // The list runs 20, 21, 22 and opens on 20. All three rows fit on one page, so Page Down
        // and Page Up reach the last and the first.
        const char* vendita;
    } passi[] = {{Qt::Key_End, "22"},      {Qt::Key_Up, "21"},     {Qt::Key_Home, "20"},
                 {Qt::Key_Down, "21"},     {Qt::Key_PageDown, "22"}, {Qt::Key_PageUp, "20"},
                 {Qt::Key_End, "22"}};
    for (const auto& p : passi) {
        QTest::keyClick(w.LVVendite, p.tasto);
        SCOPED_TRACE(p.vendita);
        ASSERT_EQ(w.LVVendite->currentItem()->text(0), p.vendita);
        // The tree keeps the current row and the selected row apart, so both are checked. value(0)
        // gives a null pointer on an empty selection, which fails the comparison instead of
        // crashing.
        EXPECT_EQ(w.LVVendite->selectedItems().value(0), w.LVVendite->currentItem());
        ASSERT_EQ(w.LVRighe->topLevelItemCount(), 1);
        EXPECT_EQ(w.LVRighe->topLevelItem(0)->text(0), QStringLiteral("R") + p.vendita);
        EXPECT_EQ(w.lbTotDoc->text(), QString::fromLatin1(p.vendita) + QStringLiteral(",00"));
    }
    msgs.expect("annullare in modo irreversibile", 6);
    // The last key left sale 22 on show, so 22 is the one that must go.
    w.cmdAnnullaDocumento->click();
    EXPECT_EQ(rows("SELECT TV_ID FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), (QStringList{"20", "21"}));
    // The first sale left is shown.
    EXPECT_EQ(w.LVVendite->currentItem()->text(0), "20");
    EXPECT_EQ(w.LVRighe->topLevelItem(0)->text(0), "R20");
}

// A mouse click makes a row current before it selects it: the detail, the
// total and "annulla documento" still follow the row clicked, and a row
// taken out of the selection leaves nothing on show for the keys to act on.
TEST_P(frmArchivioTest, AMouseClickShowsTheSaleTheKeysActOn) {
    treVendite();
    frmVediVendite w;
    w.show();
    QApplication::processEvents();
    w.serviziAnnullo = senzaAttese;
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 3);
    ASSERT_EQ(w.LVRighe->topLevelItem(0)->text(0), "R20");
    const auto clic = [&w](int riga, Qt::KeyboardModifiers tasti = {}) {
        QTreeWidgetItem* it = w.LVVendite->topLevelItem(riga);
        // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and
        // not to the tree itself.
        QTest::mouseClick(w.LVVendite->viewport(), Qt::LeftButton, tasti,
                          w.LVVendite->visualItemRect(it).center());
    };
    clic(2);
    ASSERT_EQ(w.LVVendite->selectedItems().value(0), w.LVVendite->topLevelItem(2));
    ASSERT_EQ(w.LVRighe->topLevelItemCount(), 1);
    EXPECT_EQ(w.LVRighe->topLevelItem(0)->text(0), "R22");
    EXPECT_EQ(w.lbTotDoc->text(), "22,00");
    clic(1);
    EXPECT_EQ(w.LVRighe->topLevelItem(0)->text(0), "R21");
    EXPECT_EQ(w.lbTotDoc->text(), "21,00");
    msgs.expect("annullare in modo irreversibile", 6);
    w.cmdAnnullaDocumento->click();
    // With sale 21 gone the list is 20, 22, so the row at index 1 below is sale 22.
    EXPECT_EQ(rows("SELECT TV_ID FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), (QStringList{"20", "22"}));
    // Ctrl and a click take the selected row out of the selection.
    clic(1);
    ASSERT_EQ(w.LVRighe->topLevelItem(0)->text(0), "R22");
    // Taking a row out of the selection does not clear the tree's current row. The detail
    // therefore has to follow the selection, or sale 22 would still be open to cancellation.
    clic(1, Qt::ControlModifier);
    ASSERT_TRUE(w.LVVendite->selectedItems().isEmpty());
    EXPECT_EQ(w.LVRighe->topLevelItemCount(), 0);
    EXPECT_EQ(w.lbTotDoc->text(), "0,00");
    EXPECT_FALSE(w.cmdAnnullaDocumento->isEnabled());
}

// The room the detail's columns leave goes to the description: one longer
// than the column's design width shows whole while the list has room.
TEST_P(frmArchivioTest, ADescriptionTakesTheRoomTheColumnsLeave) {
    testata({.id = 10});
    riga({.id = 10, .descrizione = "x"});
    frmVediVendite w;
    // The size is set before the window is shown, so the first layout already has room to spare.
    w.resize(1000, 560);
    w.show();
    QApplication::processEvents();
    QTreeWidget& l = *w.LVRighe;
    // Designed widths: the description, then the other shown columns.
    const int progetto = 3285 / 15;
    // Widths are given in twips, 15 to a pixel: the description's 3285 make 219 pixels, and the
    // other seven columns add up to 67 + 74 + 58 + 74 + 96 + 49 + 74 = 492.
    int altre = 0;
    for (int twips : {1005, 1110, 870, 1110, 1440, 735, 1110})
        altre += twips / 15;
    // The margin is what the style leaves on both sides of a cell's text. A column only as wide as
    // the text would cut it short.
    const int margine = 2 * (l.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &l) + 1);
    const int spazio = l.viewport()->width() - altre - margine;
    QString descrizione = QStringLiteral("Spaghetti di Gragnano");
    // Words are added only while the text still fits 219 pixels, so it ends just past the design
    // width whatever font the machine has.
    for (const char* parola : {" IGP", " trafilati", " al", " bronzo", " 500", " g"})
        if (l.fontMetrics().horizontalAdvance(descrizione) <= progetto) descrizione += QLatin1String(parola);
    const int larga = l.fontMetrics().horizontalAdvance(descrizione);
    // These two hold the test's own premises: the text is too long for the design width and short
    // enough for the room left.
    ASSERT_GT(larga, progetto);
    ASSERT_LE(larga, spazio) << "no room to spare at this size";
    exec("UPDATE MOVIMENTI_RIGHE SET RV_DESCRIZIONE=? WHERE RV_ID=10", {descrizione});
    w.cmdAggiorna->click();
    QApplication::processEvents();
    ASSERT_EQ(l.topLevelItemCount(), 1);
    EXPECT_GE(l.columnWidth(0), larga + margine);
    EXPECT_EQ(l.columnWidth(9), 1110 / 15); // the date keeps its width
    // The columns fill the viewport exactly, with no gap and no sideways scrolling: the
    // description takes whatever the other 492 pixels leave.
    EXPECT_EQ(l.columnWidth(0) + altre, l.viewport()->width());
    // A narrower window gives the description back no less than its design width.
    w.resize(700, 560);
    QApplication::processEvents();
    EXPECT_GE(l.columnWidth(0), progetto);
}

// Pictures of the windows in the program's colours, to look at
// (BN_SCREENSHOT_DIR names the folder; nothing is checked).
TEST_P(frmArchivioTest, Screenshots) {
    // Running on one engine is enough: the file names are fixed, so a second run would write over
    // the same pictures.
    if (!qEnvironmentVariableIsSet("BN_SCREENSHOT_DIR") || !isSqlite()) GTEST_SKIP();
    ImpostaPalette();
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_ALIVA) VALUES (1, 'Abbigliamento', 22)");
    testata({.id = 10, .tipo = "S", .numero = 41, .cognome = "Rossi", .nome = "Maria", .totale = 57.5});
    testata({.id = 11,
             .tipo = "F",
             .numero = 12,
             .cognome = "D'Amico Costruzioni s.r.l.",
             .lettera = "A",
             .totale = 1220});
    testata({.id = 12, .tipo = "N", .numero = 3, .cognome = "Bianchi", .totale = -20});
    riga({.id = 10, .riga = 1, .codice = "X", .quantita = 2, .prezzo = 19.9, .totale = 39.8});
    riga({.id = 10,
          .riga = 2,
          .codice = "Y",
          .quantita = 1,
          .prezzo = 17.7,
          .totale = 17.7,
          .stato = "C",
          .descrizione = "PANTALONE"});
    // The subtotal carries the sum of the rows above as its price, 39.8 + 17.7 = 57.5, and 0 as
    // its own total, so adding up the row totals still gives 57.5.
    riga({.id = 10,
          .riga = 3,
          .tipo = "S",
          .codice = "SUBT",
          .reparto = -1,
          .prezzo = 57.5,
          .totale = 0,
          .descrizione = "Subtotale"});
    // save() does not create the folder, so it has to exist beforehand.
    const QDir dir(qEnvironmentVariable("BN_SCREENSHOT_DIR"));
    frmVediVendite w;
    w.show();
    // Pending events are handled before each grab, so that the picture shows the finished layout.
    QApplication::processEvents();
    w.grab().save(dir.filePath("frmVediVendite.png"));
    w.cmdCliente->click();
    QApplication::processEvents();
    w.grab().save(dir.filePath("frmVediVendite_cliente.png"));
    // This sale is added after the archive's pictures are taken and so cannot appear in them.
    testata({.id = 152,
             .tipo = "V",
             .datora = QDateTime(QDate(2026, 12, 14), QTime(12, 7, 9)),
             .cognome = "Tavolo",
             .tavolo = "4"});
    riga({.id = 152, .riga = 1, .quantita = 2});
    frmCercaVendite v;
    v.show();
    v.LVVendite->setCurrentItem(v.LVVendite->topLevelItem(0));
    QApplication::processEvents();
    v.grab().save(dir.filePath("frmCercaVendite.png"));
    frmCercaDoc d;
    d.show();
    QApplication::processEvents();
    d.grab().save(dir.filePath("frmCercaDoc.png"));
    frmCercaOrdCli o;
    o.show();
    QApplication::processEvents();
    o.grab().save(dir.filePath("frmCercaOrdCli.png"));
    frmCercaDocumento a(MembroRicerca::Arrivi);
    a.show();
    QApplication::processEvents();
    a.grab().save(dir.filePath("frmCercaArrivi.png"));
    frmDocNotaCred n;
    n.show();
    QApplication::processEvents();
    n.grab().save(dir.filePath("frmDocNotaCred.png"));
}

// An invoice of a store issuing e-invoices: No to the question changes
// nothing, Yes cancels it.
TEST_P(frmArchivioTest, InvoiceCancelledOnlyAfterTheElectronicInvoiceQuestion) {
    const bool fe = gAzFEAbil;
    gAzFEAbil = true;
    testata({.id = 11, .tipo = "F", .numero = 12});
    frmVediVendite w;
    w.serviziAnnullo = senzaAttese;
    // The window is not shown in this test: its list is already filled once it is built.
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 1);
    msgs.expect("annullare in modo irreversibile", 6);
    // The first question is answered Yes and this second one No. The sale must then remain both in
    // the database and in the list.
    msgs.expect("Se il documento elettronico", 7);
    w.cmdAnnullaDocumento->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=11"), 1);
    EXPECT_EQ(w.LVVendite->topLevelItemCount(), 1);
    msgs.expect("annullare in modo irreversibile", 6);
    msgs.expect("Se il documento elettronico", 6);
    w.cmdAnnullaDocumento->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=11"), 0);
    EXPECT_EQ(w.LVVendite->topLevelItemCount(), 0);
    gAzFEAbil = fe;
}

// On an RT register too a return voucher cancelled is paper to withdraw;
// a refund paid back against a receipt issued none: the register voids it.
TEST_P(frmArchivioTest, AVoucherCancelledOnAnRTRegisterIsToBeWithdrawn) {
    gModoRT = true;
    gNumeroRDC = 1;
    exec("UPDATE NUMERATORI SET NUMSCO1=99");
    testata({.id = 12, .tipo = "B", .numero = 12});
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CHIUSURA=NULL WHERE TV_ID=12"); // never on the register
    testata({.id = 13, .tipo = "B", .numero = 4});
    // The reference to document 2 is what sets this refund apart from sale 12, which has the same
    // type.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=2 WHERE TV_ID=13");
    riga({.id = 13, .codice = "X", .quantita = -1});
    // Declared before the window because the service below keeps a reference to it, so it has to
    // outlive the window.
    QStringList storni;
    frmVediVendite w;
    w.serviziAnnullo = [&storni] {
        ServiziAnnullo s;
        s.blocca = [](db::Connection&, const QString&) { return true; };
        s.storno = [&storni](const VenditaDaAnnullare& v) {
            // The document number is noted, not the sale id, so cancelling sale 13 shows up as "4"
            // below.
            storni << QString::number(v.numDoc);
            return EsitoStorno{true, QString()};
        };
        return s;
    };
    ASSERT_EQ(w.LVVendite->topLevelItemCount(), 2);
    ASSERT_EQ(w.LVVendite->currentItem()->text(0), "12");
    msgs.expect("annullare in modo irreversibile", 6);
    msgs.expect("Il buono emesso non potrà più essere utilizzato. Ritirarlo quindi e distruggerlo", 8);
    w.cmdAnnullaDocumento->click();
    // The voucher was not on the register, so its cancellation asks for the paper back and sends
    // no void.
    EXPECT_TRUE(storni.isEmpty());
    ASSERT_EQ(w.LVVendite->currentItem()->text(0), "13");
    // Only the confirmation is expected here: the refund sends its void to the register and no
    // voucher has to be withdrawn.
    msgs.expect("annullare in modo irreversibile", 6);
    w.cmdAnnullaDocumento->click();
    EXPECT_EQ(storni, QStringList{"4"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
}

TEST_P(frmArchivioTest, CancelKeyIsForAdministratorsAndSupervisors) {
    // Both rights are taken away before the window is built. The sale listed is one whose cancel
    // key an administrator finds enabled.
    gOpAdmin = false;
    const bool sup = gOpSupervisor;
    gOpSupervisor = false;
    testata({.id = 10, .tipo = "S"});
    frmVediVendite w;
    EXPECT_FALSE(w.cmdAnnullaDocumento->isEnabled());
    // TearDown restores gOpAdmin but not gOpSupervisor, so the test puts that one back itself.
    gOpSupervisor = sup;
}

BN_ON_BOTH_ENGINES(frmArchivioTest);

} // namespace
} // namespace bn::test
