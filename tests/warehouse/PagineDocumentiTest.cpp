// The arrival and load/unload pages offscreen through their named controls:
// the strip with its discounts, confirm, pick and delete, the totals, the
// register key as the unsaved-data flag, and both registrations end to end.
#include "warehouse/frmMagazzino.h"

#include "core/ComboHelpers.h"
#include "core/ProgramState.h"
#include "core/services/RicercaAnagrafiche.h"
#include "shell/AreaRights.h"
#include "tests/support/TestClock.h"
#include "tests/warehouse/RegistraArrivoFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

class PagineDocumentiTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = "#,##0.00";
        m_admin = gOpAdmin;
        gOpAdmin = true;
        art({.codice = "A", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        art({.codice = "B", .descrizione = "Gonna", .costo = 8, .codIva = 2});
        exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_M_Q_EST, CA_M_Q_SCA, "
             "CA_M_Q_VIS, CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, CA_TIPODOC, CA_MAGCARICO, CA_MAGSCARICO) "
             "VALUES ('DC', 'Vendita con DDT', -1, 0, 0, 0, 0, 'C', 1, 'D', 0, 0)");
        exec("DELETE FROM NUMERATORI");
        exec("INSERT INTO NUMERATORI (NUMDDT) VALUES (41)");
        f = std::make_unique<frmMagazzino>();
        f->show();
    }
    void TearDown() override {
        f.reset();
        frmMagazzino::setStampaDDT({});
        gConnectionString = m_connessione;
        gOpAdmin = m_admin;
        RegistraDocumentiTest::TearDown();
    }
    void invio(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    // A row typed into the arrival strip, confirmed from the discount box.
    void rigaArrivo(const char* codice, const char* q, const char* costo, const char* sconti) {
        f->txCodArt[0]->setText(codice);
        invio(f->txCodArt[0]);
        f->txQuantità[0]->setText(q);
        f->txPrezzo[0]->setText(costo);
        f->txSconti->setText(sconti);
        invio(f->txSconti);
    }
    void intestazioneArrivo() {
        CercaAnagrafica(conn(), *f->cbFornitore[0], *f->cbCodFor[0], "F", "");
        f->cbFornitore[0]->setCurrentIndex(0);
        f->cbCodFor[0]->setCurrentIndex(0);
        f->cbTipoDoc->setCurrentIndex(0);
        f->txNumDoc->setText("123");
        f->dpDataDoc->setDate(QDate(2024, 5, 2));
    }
    static QStringList testi(const QTreeWidget* l) {
        QStringList out;
        for (int r = 0; r < l->topLevelItemCount(); ++r) {
            QStringList c;
            for (int i = 0; i < 8; ++i) c << l->topLevelItem(r)->text(i);
            out << c.join('|');
        }
        return out;
    }

    std::unique_ptr<frmMagazzino> f;
    QString m_connessione;
    bool m_admin = false;
};

TEST_P(PagineDocumentiTest, TheArrivalStripConfirmsWithDiscountsAndKeepsTheTotals) {
    EXPECT_FALSE(f->cmdRegistraArrivo->isEnabled());
    rigaArrivo("A", "4", "100", "10+5");
    rigaArrivo("B", "2,5", "10", "");
    EXPECT_EQ(testi(f->LVArrivi), (QStringList{"A|Maglia|||4|85,50||", "B|Gonna|||2,5|10,00||"}));
    EXPECT_EQ(f->lbTotArr->text(), "367,00");
    EXPECT_EQ(f->lbTotQua->text(), "6,5");
    EXPECT_EQ(f->stato().mIvaCodice[0], 1);
    EXPECT_EQ(f->stato().mIvaCodice[1], 2);
    EXPECT_EQ(f->stato().mIvaImponibile[1], Currency::fromInt(25));
    EXPECT_TRUE(f->cmdRegistraArrivo->isEnabled());

    // Picked back, the net cost comes with an empty discount box; confirmed
    // unchanged it is not discounted again, and replaces its row in place.
    f->LVArrivi->setCurrentItem(f->LVArrivi->topLevelItem(0));
    f->LVArrivi_ItemClick();
    EXPECT_EQ(f->txPrezzo[0]->text(), "85,50");
    EXPECT_EQ(f->txSconti->text(), "");
    EXPECT_FALSE(f->cmdConfermaRiga->isEnabled());
    EXPECT_TRUE(f->cmdEliminaRiga->isEnabled());
    invio(f->txSconti);
    EXPECT_EQ(testi(f->LVArrivi), (QStringList{"A|Maglia|||4|85,50||", "B|Gonna|||2,5|10,00||"}));

    // A wrong expression is refused with its notice and adds nothing.
    msgs.expect("L'espressione 'x' non è corretta nel campo sconti", 0);
    rigaArrivo("A", "1", "1", "10+x");
    EXPECT_EQ(f->txSconti->text(), "10+x");
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 2);

    // Deleting every row brings the totals back to zero; the flag stays.
    for (int i = 0; i < 2; ++i) {
        f->LVArrivi->setCurrentItem(f->LVArrivi->topLevelItem(0));
        f->LVArrivi_ItemClick();
        f->cmdEliminaRiga->click();
    }
    EXPECT_EQ(f->lbTotArr->text(), "0,00");
    EXPECT_EQ(f->stato().mIvaCodice[0], 0);
    EXPECT_TRUE(f->cmdRegistraArrivo->isEnabled());
}

TEST_P(PagineDocumentiTest, ANewArrivalAsksOnlyWhileTheRegisterKeyIsOn) {
    rigaArrivo("A", "1", "1", "");
    msgs.expect("Ci sono dati non salvati che proseguendo saranno persi. Confermi?", 7);
    f->cmdNuovoArrivo->click();
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 1);
    msgs.expect("Ci sono dati non salvati", 6);
    f->cmdNuovoArrivo->click();
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 0);
    EXPECT_EQ(f->lbNArrivo->text(), "0");
    EXPECT_TRUE(f->lbModifica->isHidden());
    f->cmdRegistraArrivo->setEnabled(false);
    f->cmdNuovoArrivo->click(); // no question now
}

TEST_P(PagineDocumentiTest, TheArrivalRegistersFromThePageAndClearsIt) {
    msgs.expect("Indicare il fornitore", 0);
    rigaArrivo("A", "4", "2,5", "");
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(documenti(), 0);
    intestazioneArrivo();
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(rows("SELECT TV_CAUSALE, TV_NUMDOC, TV_CLIENTE, TV_TOTMERCE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?",
                   {kNegozio}),
              QStringList{"AQ|123|F1|10"});
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 4);
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 0);
    EXPECT_FALSE(f->cmdRegistraArrivo->isEnabled());
    EXPECT_EQ(f->txNumDoc->text(), "");
    EXPECT_EQ(f->cbTipoDoc->currentIndex(), -1);
    EXPECT_EQ(locks(), 0);
}

TEST_P(PagineDocumentiTest, ACustomerDeliveryNoteRegistersFromThePageAndPrintsAfter) {
    int64_t stampato = 0;
    frmMagazzino::setStampaDDT([&](db::Connection&, int64_t id) {
        EXPECT_EQ(locks(), 0) << "printed while the tables were locked";
        stampato = id;
    });
    // The reason chooses the customers, the delivery note and proposes its
    // number without taking it.
    ASSERT_TRUE(SelezionaCombo(*f->cbTipoMovimento, "DC"));
    f->cbTipoMovimento_Click();
    EXPECT_EQ(f->Label3[7]->text(), "cliente");
    EXPECT_EQ(f->cbTipoDocMov->currentText(), "DDT");
    EXPECT_EQ(f->txNumDocMov->text(), "42");
    EXPECT_EQ(count("SELECT NUMDDT FROM NUMERATORI"), 41);
    EXPECT_TRUE(f->stato().mDocumentoDDT);
    EXPECT_FALSE(f->stato().mUdmAcquisto);
    ASSERT_EQ(f->cbCliFor->count(), 1);
    EXPECT_EQ(f->cbCliFor->itemText(0), "BIANCHI ANNA");
    EXPECT_FALSE(f->cmdNuovaRigaMov->isEnabled());
    // The new-row key follows the number while a counterpart is chosen.
    f->cbCliFor->setCurrentIndex(0);
    f->cbCodCliFor->setCurrentIndex(0);
    f->cbCodCliFor_Click();
    EXPECT_TRUE(f->cmdNuovaRigaMov->isEnabled());
    for (auto [numero, abilitato] : {std::pair{"0", false}, {"abc", false}, {"12", true}}) {
        f->txNumDocMov->setText(numero);
        EXPECT_EQ(f->cmdNuovaRigaMov->isEnabled(), abilitato) << numero;
    }
    f->txNumDocMov->setText("40");
    f->txCodArt[1]->setText("A");
    invio(f->txCodArt[1]);
    f->txQuantità[1]->setText("2");
    f->txPrezzo[1]->setText("12,20");
    invio(f->txPrezzo[1]);
    EXPECT_EQ(testi(f->LVDocumenti), QStringList{"A|Maglia|||2|12,20||"});
    // A customer's prices hold their VAT: the taxable part, the VAT, the total.
    EXPECT_EQ(f->lbTotDoc->text(), "20,00");
    EXPECT_EQ(f->lbIvaMov->text(), "4,40");
    EXPECT_EQ(f->lbTotaleMov->text(), "24,40");
    EXPECT_TRUE(f->cmdRegistraMovimento->isEnabled());
    f->cmdRegistraMovimento->click();
    EXPECT_EQ(rows("SELECT TV_ID, TV_CAUSALE, TV_NUMDOC, TV_CLIENTE, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                   "WHERE TV_CODPV=?",
                   {kNegozio}),
              QStringList{QString::number(stampato) + "|DC|42|C1|24.4"});
    EXPECT_EQ(count("SELECT NUMDDT FROM NUMERATORI"), 42);
    EXPECT_EQ(f->LVDocumenti->topLevelItemCount(), 0);
    EXPECT_EQ(f->cbTipoMovimento->currentIndex(), -1);
    EXPECT_FALSE(f->cmdRegistraMovimento->isEnabled());
    EXPECT_EQ(f->lbNMov->text(), "0");
}

// A delivery note's row whose quantity or price is no number is refused with
// a notice, never stored as a row of 0; the arrival's strip likewise.
TEST_P(PagineDocumentiTest, ARowWhoseQuantityIsNoNumberIsRefused) {
    ASSERT_TRUE(SelezionaCombo(*f->cbTipoMovimento, "DC"));
    f->cbTipoMovimento_Click();
    f->cbCliFor->setCurrentIndex(0);
    f->cbCodCliFor->setCurrentIndex(0);
    f->cbCodCliFor_Click();
    const struct {
        const char* quantita;
        const char* prezzo;
        const char* avviso;
    } rifiutate[] = {{"abc", "12,20", "Quantità non valida"},
                     {"", "12,20", "Quantità non valida"},
                     {"12.5.3", "12,20", "Quantità non valida"},
                     {"2", "12x", " non valido"}};
    for (const auto& r : rifiutate) {
        f->txCodArt[1]->setText("A");
        invio(f->txCodArt[1]);
        f->txQuantità[1]->setText(QString::fromUtf8(r.quantita));
        f->txPrezzo[1]->setText(QString::fromUtf8(r.prezzo));
        msgs.expect(QString::fromUtf8(r.avviso), 0);
        invio(f->txPrezzo[1]);
        EXPECT_EQ(f->LVDocumenti->topLevelItemCount(), 0) << r.quantita << " " << r.prezzo;
    }
    f->txQuantità[1]->setText("2,5");
    f->txPrezzo[1]->setText("12,20");
    invio(f->txPrezzo[1]);
    EXPECT_EQ(testi(f->LVDocumenti), QStringList{"A|Maglia|||2,5|12,20||"});
    // A mark before three digits is a decimal one in a box, as the row reads it.
    f->txCodArt[1]->setText("A");
    invio(f->txCodArt[1]);
    f->txQuantità[1]->setText("1,250");
    f->txPrezzo[1]->setText("12,500");
    invio(f->txPrezzo[1]);
    ASSERT_EQ(f->LVDocumenti->topLevelItemCount(), 2) << msgs.texts().join('\n').toStdString();
    EXPECT_DOUBLE_EQ(f->LVDocumenti->topLevelItem(1)->data(4, Qt::UserRole).toDouble(), 1.25);
    msgs.expect("Quantità non valida", 0);
    rigaArrivo("A", "abc", "100", "");
    // The arrival's column is its cost, and the notice says so.
    msgs.expect("Costo non valido", 0);
    rigaArrivo("A", "2", "12x", "");
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 0);
}

// Costs are net: the VAT goes on top of them, on the page and in the
// document, to the cent, and taxable amount, VAT and total add up. An
// arrival of 30 at 10% and 18 at 22%; a return to the supplier of 5 x 0,55
// at 10%, whose delivery note prints from the stored figures.
TEST_P(PagineDocumentiTest, TheVatOfCostsGoesOnTopOnThePageAndInTheDocument) {
    rigaArrivo("B", "3", "10", "");
    rigaArrivo("A", "2", "9", "");
    EXPECT_EQ(f->lbTotArr->text(), "48,00");
    EXPECT_EQ(f->lbIvaArr->text(), "6,96");
    EXPECT_EQ(f->lbTotaleArr->text(), "54,96");
    intestazioneArrivo();
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(rows("SELECT TV_TOTMERCE, TV_TOTAL0, TV_TOTIVA0, TV_TOTAL1, TV_TOTIVA1, TV_TOTALEDOCUMENTO FROM "
                   "MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_CAUSALE='AQ'",
                   {kNegozio}),
              QStringList{"48|30|3|18|3.96|54.96"});

    // The delivered reason "Reso a fornitore".
    int64_t stampato = 0;
    frmMagazzino::setStampaDDT([&](db::Connection&, int64_t id) { stampato = id; });
    ASSERT_TRUE(SelezionaCombo(*f->cbTipoMovimento, "RF"));
    f->cbTipoMovimento_Click();
    f->cbCliFor->setCurrentIndex(0);
    f->cbCodCliFor->setCurrentIndex(0);
    f->cbCodCliFor_Click();
    f->cmdNuovaRigaMov->click();
    f->txCodArt[1]->setText("B");
    invio(f->txCodArt[1]);
    f->txQuantità[1]->setText("5");
    f->txPrezzo[1]->setText("0,55");
    invio(f->txPrezzo[1]);
    EXPECT_EQ(f->lbTotDoc->text(), "2,75");
    EXPECT_EQ(f->lbIvaMov->text(), "0,28");
    EXPECT_EQ(f->lbTotaleMov->text(), "3,03");
    f->cmdRegistraMovimento->click();
    ASSERT_GT(stampato, 0);
    EXPECT_EQ(rows("SELECT TV_TOTMERCE, TV_TOTAL0, TV_TOTIVA0, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE "
                   "TV_CODPV=? AND TV_ID=?",
                   {kNegozio, qlonglong(stampato)}),
              QStringList{"2.75|2.75|0.28|3.03"});
}

TEST_P(PagineDocumentiTest, ANinthVatCodeIsRefusedAtConfirmAndAtRegistration) {
    for (int n = 3; n <= 9; ++n) {
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (?, ?, ?)",
             {n, QStringLiteral("Iva %1").arg(n), n});
        art({.codice = QStringLiteral("V%1").arg(n), .descrizione = "Voce", .costo = 1, .codIva = n});
    }
    for (const char* c : {"A", "B", "V3", "V4", "V5", "V6", "V7", "V8"}) rigaArrivo(c, "1", "1", "");
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 8);
    msgs.expect("Il documento non può avere più di otto codici IVA", 0);
    rigaArrivo("V9", "1", "1", "");
    EXPECT_EQ(f->LVArrivi->topLevelItemCount(), 8);
    // A ninth code brought by a loader is refused when registering.
    new QTreeWidgetItem(f->LVArrivi, QStringList{"V9", "Voce", "", "", "1", "1,00", "", ""});
    intestazioneArrivo();
    msgs.expect("Il documento non può avere più di otto codici IVA", 0);
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(documenti(), 0);
}

// The supplier typed into the arrival is completed in place, chosen with its
// code and registered with it; the date box shows the Italian form of the
// settable clock's day.
TEST_P(PagineDocumentiTest, ATypedSupplierIsCompletedChosenAndRegistered) {
    // A day that is not the machine's.
    ClockGuard orologio(QDateTime(QDate(2031, 2, 3), QTime(10, 0)));
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
         "(?, 'F7', 'Fornitore', 'Uno', 1, 0), (?, 'F0', 'ALFA SRL', '', 1, 0)",
         {kNegozio, kNegozio});
    f = std::make_unique<frmMagazzino>();
    f->show();
    f->cmdNuovoArrivo_Click();
    EXPECT_EQ(f->dpDataDoc->text(), "03/02/2031");
    QComboBox* fornitore = f->cbFornitore[0];
    fornitore->setFocus();
    QTest::keyClicks(fornitore->lineEdit(), "Forn");
    EXPECT_EQ(fornitore->currentText(), "Fornitore Uno");
    EXPECT_EQ(fornitore->lineEdit()->selectedText(), "itore Uno") << "typing on replaces the completion";
    EXPECT_EQ(f->cbCodFor[0]->currentText(), kNegozio + "|F7");
    QTest::keyClicks(fornitore->lineEdit(), "it");
    EXPECT_EQ(fornitore->currentText(), "Fornitore Uno");
    EXPECT_EQ(fornitore->lineEdit()->selectedText(), "ore Uno");

    rigaArrivo("A", "2", "10", "");
    f->cbTipoDoc->setCurrentIndex(0);
    f->txNumDoc->setText("77");
    f->cmdRegistraArrivo->click();
    EXPECT_EQ(rows("SELECT TV_CLIENTE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}), QStringList{"F7"});
    EXPECT_EQ(scalar("SELECT TV_DATDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}).toDateTime().date(),
              QDate(2031, 2, 3));
    // The arrival after: no supplier, every supplier offered again.
    EXPECT_EQ(fornitore->currentText(), "");
    EXPECT_EQ(f->cbCodFor[0]->currentIndex(), -1);
    EXPECT_EQ(fornitore->count(), 3);
}

BN_ON_BOTH_ENGINES(PagineDocumentiTest);

} // namespace
} // namespace bn::test
