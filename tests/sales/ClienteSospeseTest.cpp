// The customer strip and the suspended sales on the sales screen, offscreen
// and on both engines: choosing the customer by typing, by the search
// dialog and by a prepaid card's owner, with the rows priced again and the
// points shown; suspending a sale and taking it back under a claim that a
// second till cannot take and a stopped till does not keep for good.
#include "sales/CaricaDocumenti.h"
#include "sales/ClienteSullaVendita.h"
#include "sales/TavoloCorrente.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"

#include "base/Clock.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/services/CarteScalari.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/TableLocks.h"
#include "shell/FinestreClienti.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTableWidget>
#include <iostream>
#include <thread>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

QStringList celle(const QTreeWidget* l, int riga) {
    QStringList out;
    const QTreeWidgetItem* it = l->topLevelItem(riga);
    for (int c = 0; it && c < l->columnCount(); ++c) out << it->text(c);
    return out;
}

class ClienteSospeseTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gMessaggioInCorso.clear();
        gPrefissoFidelity = "040";
        gPrefissoCardScalare = "997";
        m_clienti = finestreClienti();
        m_documenti = finestreDocumentiVendita();
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (2, 'Iva 10', 10)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 2, 10, 4)");
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('CAFFE', 10, 4)");
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CODIVA, "
             "AR_UDM_VEN) VALUES ('CAFFE', 'Caffe', 'Caffe', 10, 0, 2, 'pz'), ('OLIO', 'Olio', 'Olio', 5, 0, 2, 'pz')");
        cliente("NEG1", "C1", "Rossi", "Anna", 10, "");
        cliente("NEG1", "C2", "Bianchi", "Nicolò", 0, "040000000001");
        // Another store's customer with the same name: the key decides.
        cliente("NEG2", "C2", "Bianchi", "Nicolò", 50, "");
        exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
             "VALUES ('NEG1','NEG1','C2',1,?,30,0), ('NEG1','NEG1','C2',2,?,12,0), ('NEG1','NEG1','C2',3,?,100,1)",
             {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 2), QTime()),
              QDateTime(QDate(2024, 5, 3), QTime())});
    }
    void TearDown() override {
        finestra.reset();
        finestreClienti() = m_clienti;
        finestreDocumentiVendita() = m_documenti;
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        ServicesTest::TearDown();
    }

    void cliente(const char* pv, const char* codice, const char* cognome, const char* nome, double sconto,
                 const char* card) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_SCONTO, CF_CARD) "
             "VALUES (?,?,?,?,1,?,?)",
             {pv, codice, cognome, nome, sconto, card});
    }

    frmVendita& apri() {
        finestra = std::make_unique<frmVendita>();
        finestra->resize(800, 544);
        finestra->show();
        return *finestra;
    }
    void scansiona(frmVendita& w, const char* codice) {
        QTest::keyClicks(w.txInput, codice);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    // The rows as "code|quantity|price|discount|total" of LV.
    QStringList righe(const frmVendita& w) const {
        QStringList out;
        for (int i = 0; i < w.LV->topLevelItemCount(); ++i) {
            const QStringList c = celle(w.LV, i);
            out << QStringList{c[0], c[4], c[5], c[6], c[7]}.join('|');
        }
        return out;
    }
    int sospese() { return static_cast<int>(scalar("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toInt()); }

    // A suspended sale stored as the save stores one: a row of a card
    // holder's price (list 10, sold 9 with 4 points), a comment, and a row
    // of `olio` pieces of OLIO at 5.
    int32_t sospesa(const char* pvCliente, const char* cliente, double olio = 1, const char* tavolo = "7") {
        const int32_t id = 900 + m_sospese++;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_DATDOC, "
             "TV_DATORA, TV_CF_CODPV, TV_CLIENTE, TV_TAVOLO) VALUES ('NEG1',?,'V',-1,-1,?,?,?,?,?)",
             {id, QDateTime(QDate(2024, 5, 15), QTime()), QDateTime(QDate(2024, 5, 15), QTime(10, 0)),
              pvCliente ? QVariant(pvCliente) : QVariant(), cliente ? QVariant(cliente) : QVariant(), tavolo});
        const char* riga = "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, "
                           "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_REPARTO, "
                           "RV_CODIVA, RV_CODPROMO, RV_PUNTIRIGA, RV_PREZZOLIS) VALUES ('NEG1',?,?,?,' ',?,?,?,?,?,?,?,?,?,0,?,?)";
        exec(riga, {id, 100, "A", "CAFFE", "Caffe", "Caffe", 1, QVariant::fromValue(euro("9")), 0,
                    QVariant::fromValue(euro("9")), 0, 2, 4, QVariant::fromValue(euro("10"))});
        exec(riga, {id, 200, "C", "*COMMENTO*", "senza glutine", "senza glutine", 0, QVariant::fromValue(euro("0")), 0,
                    QVariant::fromValue(euro("0")), QVariant(), QVariant(), 0, QVariant::fromValue(euro("0"))});
        exec(riga, {id, 300, "A", "OLIO", "Olio", "Olio", olio, QVariant::fromValue(euro("5")), 0,
                    QVariant::fromValue(euro("5") * olio), 0, 2, 0, QVariant::fromValue(euro("5"))});
        return id;
    }
    static Currency euro(const char* t) { return Currency::fromDecimalText(QString::fromLatin1(t)); }

    // The archive's dialog, as a fake choosing `id`.
    void scegliSospesa(int32_t id) {
        finestreDocumentiVendita().cercaVenditeSospese = [id](db::Connection&) { return QString::number(id); };
    }

    std::unique_ptr<frmVendita> finestra;

private:
    QString m_connessione;
    FinestreClienti m_clienti;
    FinestreDocumentiVendita m_documenti;
    int32_t m_sospese = 0;
};

// Choosing and changing the customer through the strip's controls: the
// rows are priced for each customer, and the card holder's points show.
TEST_P(ClienteSospeseTest, TheCustomerStripPricesTheRowsForEachCustomer) {
    frmVendita& w = apri();
    scansiona(w, "CAFFE");
    scansiona(w, "OLIO");
    ASSERT_EQ(righe(w), (QStringList{"CAFFE|1|10,00|0|10,00", "OLIO|1|5,00|0|5,00"}));
    const struct {
        const char* nome;
        std::function<void()> scegli;
        QStringList righe;
        const char* puntiCliente;
        const char* puntiVendita;
    } casi[] = {
        {"typed name, customer without card",
         [&] {
             QTest::keyClicks(w.cbCliente, "ross");
             QTest::keyClick(w.cbCliente, Qt::Key_Return);
         },
         {"CAFFE|1|10,00|-10|9,00", "OLIO|1|5,00|-10|4,50"}, "0", "0"},
        {"card read at the input: loyalty price and points, the unused balance",
         [&] { scansiona(w, "040000000001"); },
         {"CAFFE|1|9,00|0|9,00", "OLIO|1|5,00|0|5,00"}, "42", "4"},
        {"back to the plain customer: prices of the card stay, its discount is larger",
         [&] {
             w.cbCliente->setEditText(QString());
             QTest::keyClicks(w.cbCliente, "Rossi");
             QTest::keyClick(w.cbCliente, Qt::Key_Return);
         },
         // the emptied box put list prices back first
         {"CAFFE|1|10,00|-10|9,00", "OLIO|1|5,00|-10|4,50"}, "0", "0"},
        {"the search dialog's store and code, not the name",
         [&] { w.cmdCercaCli->click(); },
         {"CAFFE|1|10,00|-50|5,00", "OLIO|1|5,00|-50|2,50"}, "0", "0"},
        {"no customer: list prices", [&] { w.cbCliente->setEditText(QString()); },
         {"CAFFE|1|10,00|0|10,00", "OLIO|1|5,00|0|5,00"}, "0", "0"},
    };
    QStringList dialogo;
    finestreClienti().cercaCliente = [&](bool solo) {
        dialogo << (solo ? "clienti" : "tutti");
        return QStringLiteral("neg2|C2");
    };
    for (const auto& c : casi) {
        c.scegli();
        EXPECT_EQ(righe(w), c.righe) << c.nome;
        EXPECT_EQ(w.lbPuntiCli->text(), c.puntiCliente) << c.nome;
        EXPECT_EQ(w.lbPuntiVen->text(), c.puntiVendita) << c.nome;
    }
    EXPECT_EQ(dialogo, QStringList{"clienti"});
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
}

TEST_P(ClienteSospeseTest, EnterInTheCustomerBoxMovesOnOnlyOnceAChoiceIsMade) {
    frmVendita& w = apri();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.cbCliente->setFocus();
    QTest::keyClicks(w.cbCliente, "zzz");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_TRUE(w.cbCliente->hasFocus());
    EXPECT_TRUE(w.mFocusCliente);
    w.cbCliente->setEditText(QString());
    QTest::keyClicks(w.cbCliente, "Ros");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_TRUE(w.txInput->hasFocus());
    EXPECT_FALSE(w.mFocusCliente);
}

// What the cashier types stays in the customer box: the name is completed
// as a suggestion, the next key replaces the completion, and Return chooses
// the customer and goes on to the code box. A customer with a card, whose
// choice moves on by itself, is not chosen half-way through the name.
TEST_P(ClienteSospeseTest, TheBoxKeepsWhatIsTypedAndReturnChooses) {
    cliente("NEG1", "C3", "Trattoria Da Gino S.r.l.", "", 0, "");
    frmVendita& w = apri();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.cbCliente->setFocus();
    w.cbCliente->setEditText(QString());
    QTest::keyClicks(w.cbCliente, "Bianchi");
    EXPECT_TRUE(w.cbCliente->hasFocus());
    EXPECT_TRUE(w.txInput->text().isEmpty()) << w.txInput->text().toStdString();
    EXPECT_EQ(w.cbCliente->currentText(), QString::fromUtf8("Bianchi Nicolò"));
    EXPECT_EQ(w.cbCliente->lineEdit()->selectedText(), QString::fromUtf8(" Nicolò"));
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C2");
    EXPECT_EQ(w.lbPuntiCli->text(), "42");
    EXPECT_TRUE(w.txInput->hasFocus());
    // The next article typed goes on the sale.
    QTest::keyClicks(w.txInput, "CAFFE");
    QTest::keyClick(w.txInput, Qt::Key_Return);
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ").toStdString();

    // A key typed over the completion replaces it; a name nobody has
    // leaves the sale without a customer.
    w.cbCliente->setFocus();
    w.cbCliente->lineEdit()->selectAll();
    QTest::keyClicks(w.cbCliente, "Tratt");
    EXPECT_EQ(w.cbCliente->currentText(), "Trattoria Da Gino S.r.l.");
    EXPECT_EQ(w.cbCliente->lineEdit()->selectedText(), "oria Da Gino S.r.l.");
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1) << "typing ends the choice made before";
    EXPECT_FALSE(w.vendita().cliente().scelto);
    QTest::keyClicks(w.cbCliente, "x");
    EXPECT_EQ(w.cbCliente->currentText(), "Trattx");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    EXPECT_TRUE(w.cbCliente->hasFocus());
}

TEST_P(ClienteSospeseTest, APrepaidCardsOwnerBecomesTheCustomerAndAGiftCardChangesNothing) {
    exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_SALDO) VALUES "
         "('9970000000011', 'NEG1', 'C1', 0), ('9970000000028', '', '', 0)");
    EXPECT_EQ(titolareCarta(conn(), "9970000000011"), "NEG1|C1");
    EXPECT_EQ(titolareCarta(conn(), "9970000000028"), "");
    EXPECT_EQ(titolareCarta(conn(), "9970000000099"), "");
    const ClienteVendita c = leggiClienteVendita(conn(), "NEG1|C2");
    EXPECT_TRUE(c.scelto && c.conCard);
    EXPECT_EQ(c.punti, 42);
    EXPECT_EQ(c.esigibilitaIva, "I");
    EXPECT_FALSE(leggiClienteVendita(conn(), "NEG1|NONE").scelto);
    EXPECT_FALSE(leggiClienteVendita(conn(), "").scelto);
}

// Taking back restores rows, totals and customer; the restored rows keep
// their list price and points, so a change of customer prices them right.
TEST_P(ClienteSospeseTest, TakingBackRestoresRowsCustomerAndListPrices) {
    const int32_t id = sospesa("NEG1", "C2");
    frmVendita& w = apri();
    scegliSospesa(id);
    w.cmdCaricaSospese->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
    EXPECT_EQ(righe(w), (QStringList{"CAFFE|1|9,00|0|9,00", "*COMMENTO*||||", "OLIO|1|5,00|0|5,00"}));
    EXPECT_EQ(celle(w.LV, 1)[1], "senza glutine");
    EXPECT_EQ(w.cbCliente->currentText(), "Bianchi Nicolò");
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C2");
    EXPECT_EQ(w.lbPuntiCli->text(), "42");
    EXPECT_EQ(w.lbPuntiVen->text(), "4");
    EXPECT_EQ(w.lbTotale->text(), "14,00");
    EXPECT_EQ(w.vendita().mTavolo, "7");
    EXPECT_EQ(w.vendita().mIDSospesa, id);
    // Still stored, claimed: a crash now loses nothing.
    EXPECT_EQ(scalar("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {id}).toString(), "R");
    // The customer was read alone; the others come when the cashier opens
    // the list, the sale's customer still chosen by its key among namesakes.
    EXPECT_EQ(w.cbCliente->count(), 1);
    QTest::mouseClick(w.cbCliente, Qt::LeftButton);
    w.cbCliente->hidePopup();
    EXPECT_EQ(w.cbCodCli->count(), 3);
    EXPECT_EQ(w.cbCliente->currentText(), "Bianchi Nicolò");
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C2");
    EXPECT_EQ(w.cbCodCli->currentIndex(), w.cbCliente->currentIndex());
    EXPECT_EQ(w.lbPuntiCli->text(), "42");

    // Without the customer, the list price comes back, not 0.
    w.cbCliente->setEditText(QString());
    EXPECT_EQ(righe(w)[0], "CAFFE|1|10,00|0|10,00");

    // Taking back with a sale in progress: the notice, no dialog.
    finestreDocumentiVendita().cercaVenditeSospese = [](db::Connection&) -> QString {
        ADD_FAILURE() << "dialog opened";
        return {};
    };
    msgs.expect("Vendita in corso, terminarla o sospenderla prima di ricercare vendite sospese", 1);
    w.cmdCaricaSospese->click();

    // Clearing the screen ends it: the stored sale goes.
    msgs.expect("Azzerare la vendita?", 6);
    w.cmdAzzera->click();
    EXPECT_EQ(sospese(), 0);
    EXPECT_EQ(w.vendita().mIDSospesa, 0);
}

// A card row is stored under its card kind, the card number last in the
// description: taken back, the row carries the number again, so that the
// final save books the card (a top-up or a payment) instead of an article
// named after the kind.
TEST_P(ClienteSospeseTest, CardRowsComeBackWithTheirCardNumber) {
    const int32_t id = sospesa("NEG1", "C2");
    const char* riga = "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_DESCBREVE, "
                       "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_REPARTO, RV_CODIVA, "
                       "RV_CODPROMO, RV_PUNTIRIGA, RV_PREZZOLIS) VALUES ('NEG1',?,?,'A',' ',?,?,?,?,?,0,?,0,2,0,0,0)";
    exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_RIGA>100", {id});
    exec(riga, {id, 200, "CARDSCALARE", "CARICOCARD SCALARE", "CARICOCARD SCALARE n. 9970000000012", 1,
                QVariant::fromValue(euro("50")), QVariant::fromValue(euro("50"))});
    exec(riga, {id, 300, "GIFTCARD", "Pagamento con GIFTCARD", "Pagamento con GIFTCARD n. 9970000000029", -1,
                QVariant::fromValue(euro("5")), QVariant::fromValue(euro("-5"))});
    // A row of that name that is not a card row keeps its code.
    exec(riga, {id, 400, "GIFTCARD", "Buono regalo", "Buono regalo", 1, QVariant::fromValue(euro("1")),
                QVariant::fromValue(euro("1"))});
    // A payment with a gift card as the save stores it: a subtotal-kind row.
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_DESCBREVE, "
         "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_REPARTO, RV_CODIVA, RV_CODPROMO, "
         "RV_PUNTIRIGA, RV_PREZZOLIS) VALUES ('NEG1',?,500,'S',' ','GIFTCARD','Pagamento con GIFTCARD',"
         "'Pagamento con GIFTCARD n. 9970000000036',0,0,-3,0,-1,-1,0,0,0)",
         {id});
    frmVendita& w = apri();
    scegliSospesa(id);
    w.cmdCaricaSospese->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
    EXPECT_EQ(righe(w), (QStringList{"CAFFE|1|9,00|0|9,00", "9970000000012|1|50,00|0|50,00",
                                     "9970000000029|-1|5,00|0|-5,00", "GIFTCARD|1|1,00|0|1,00",
                                     "9970000000036|||-3,00|"}));
    EXPECT_EQ(celle(w.LV, 1)[1], "CARICOCARD SCALARE n. 9970000000012");
    // The card paid 3 of the 55: the goods keep their amount.
    EXPECT_EQ(w.vendita().riga(5).tipo, TipoRiga::PagamentoCarta);
    EXPECT_EQ(w.vendita().totaliReparto()[0], euro("55"));
    EXPECT_EQ(w.vendita().daPagare(), euro("52"));
}

TEST_P(ClienteSospeseTest, ANegativeSuspendedSaleComesBackInReturnMode) {
    const struct {
        double olio;
        bool reso;
    } casi[] = {{1, false}, {-3, true}};
    for (const auto& c : casi) {
        const int32_t id = sospesa(nullptr, nullptr, c.olio);
        frmVendita& w = apri();
        scegliSospesa(id);
        w.cmdCaricaSospese->click();
        EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
        EXPECT_EQ(w.vendita().modo(ModoVendita::Reso), c.reso) << c.olio;
        EXPECT_EQ(w.cmdReso->BackColor() == 255, c.reso) << c.olio;
        EXPECT_EQ(w.cmdMerceResa->BackColor(), 16384) << "the returned-goods key is the return key's own";
    }
}

// The claim: a second till is told the sale is in use, and by which
// computer; a claim not renewed expires; a till's own claim left by a copy
// that stopped (its reservation given up at the start) is taken at once; a
// sale already gone is said to be missing.
TEST_P(ClienteSospeseTest, AClaimedSaleIsInUseUntilItsClaimExpires) {
    const int32_t id = sospesa("NEG1", "C1");
    const QDateTime t0(QDate(2024, 5, 15), QTime(10, 0));
    const auto cassa = [](const char* nome) { db::setComputerNameOverride(QString::fromLatin1(nome)); };
    const auto ripristina = qScopeGuard([] { db::setComputerNameOverride(QString()); });
    QString chi;
    cassa("CASSA1");
    EXPECT_EQ(sospese::prendi(conn(), id, t0), sospese::Presa::Presa);
    cassa("CASSA2");
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(60), nullptr, &chi), sospese::Presa::InUso);
    EXPECT_EQ(chi, "CASSA1");
    // Renewed, it lasts from the renewal.
    cassa("CASSA1");
    EXPECT_TRUE(sospese::rinnova(conn(), id, t0.addSecs(240)));
    cassa("CASSA2");
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(400)), sospese::Presa::InUso);
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(240 + sospese::kScadenzaPresaSecondi + 1)),
              sospese::Presa::Presa);
    EXPECT_EQ(rows("SELECT COMPUTER FROM LOCKS"), QStringList{"CASSA2"}) << "one reservation, the holder's";
    sospese::lascia(conn(), id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(700)), sospese::Presa::Presa);
    EXPECT_EQ(sospese::prendi(conn(), 12345, t0), sospese::Presa::Assente);

    // CASSA2 stops with the sale on its screen and starts again: its start
    // gives its reservations up, and the claim is free to any till at once.
    cassa("CASSA2");
    db::SbloccaComputer(conn());
    cassa("CASSA1");
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(760)), sospese::Presa::Presa);
    cassa("CASSA2");
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(770), nullptr, &chi), sospese::Presa::InUso);
    db::SbloccaComputer(conn()); // CASSA1 is running: the restart of CASSA2 changes nothing
    EXPECT_EQ(sospese::prendi(conn(), id, t0.addSecs(780)), sospese::Presa::InUso);

    // On the screen: the notice names the till, nothing loaded.
    cassa("CASSA1");
    ASSERT_EQ(sospese::prendi(conn(), id), sospese::Presa::Presa);
    cassa("CASSA2");
    frmVendita& w = apri();
    scegliSospesa(id);
    msgs.expect("Vendita sospesa in uso su un'altra cassa (CASSA1)", 1);
    w.cmdCaricaSospese->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(sospese(), 1);
}

// Two processes take back the same sale at once: exactly one gets it. Then
// the winner is killed holding it: while its reservation is there the sale
// is in use; a till that finds the winner gone takes it at once, without
// waiting for the claim to run out.
TEST_P(ClienteSospeseTest, TwoTillsTakingTheSameSaleBackAtOnce) {
    const int32_t id = sospesa("NEG1", "C1");
    const QString cassa = QStringLiteral(BN_CLAIM_SIM);
    std::vector<std::unique_ptr<QProcess>> casse;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(cassa, {tdb().connectionString(), gCodPV, QString::number(id), QStringLiteral("CASSA%1").arg(i + 1)});
        ASSERT_TRUE(p->waitForStarted(10000));
        casse.push_back(std::move(p));
    }
    // Both wait on their start line, then claim together.
    for (auto& p : casse) {
        ASSERT_TRUE(p->waitForReadyRead(20000));
        EXPECT_EQ(p->readLine().trimmed(), "pronta");
    }
    for (auto& p : casse) p->write("via\n");
    QStringList esiti;
    for (auto& p : casse) {
        ASSERT_TRUE(p->waitForReadyRead(20000) || p->canReadLine());
        esiti << QString::fromLatin1(p->readLine().trimmed());
    }
    QStringList ordinati = esiti;
    ordinati.sort();
    EXPECT_EQ(ordinati, (QStringList{"in uso", "presa"}));
    const QString vincitrice = QStringLiteral("CASSA%1").arg(esiti.indexOf(QStringLiteral("presa")) + 1);
    QString chi;
    EXPECT_EQ(sospese::prendi(conn(), id, Clock::now(), nullptr, &chi), sospese::Presa::InUso);
    EXPECT_EQ(chi, vincitrice);
    // The till holding it stops without a word.
    for (auto& p : casse) {
        p->kill();
        p->waitForFinished(5000);
    }
    EXPECT_EQ(sospese::prendi(conn(), id), sospese::Presa::InUso) << "its reservation is still there";
    if (conn().engine() == db::Engine::PostgreSQL)
        while (count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND application_name=?",
                     {db::NomeApplicazione(vincitrice)}) > 0)
            std::this_thread::yield();
    db::setRimozioneBlocchiAbbandonati(true);
    const auto spenta = qScopeGuard([] { db::setRimozioneBlocchiAbbandonati(false); });
    EXPECT_EQ(sospese::prendi(conn(), id), sospese::Presa::Presa) << "its till is gone";
    EXPECT_EQ(rows("SELECT COMPUTER FROM LOCKS"), QStringList{db::NomeComputer()});
}

// The packages frame through its controls: what is left of each package
// (a package used up in fractions is not listed), the history newest first,
// and the use of a ticked package with its compensating row.
TEST_P(ClienteSospeseTest, ThePackagesFrameListsUsesAndShowsTheHistory) {
    const char* mov = "INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
                      "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1','C1',?,?,'S',?,?,?,'MARIO')";
    auto giorno = [](int g, int ora = 0) { return QDateTime(QDate(2024, 5, g), QTime(ora, 0)); };
    exec(mov, {"CAFFE", 10, 1, giorno(1), giorno(1, 9)});
    exec(mov, {"CAFFE", -1, 2, giorno(2), giorno(2, 9)});
    exec(mov, {"CAFFE", -1, 3, giorno(3), giorno(3, 9)});
    exec(mov, {"CAFFE", -1, 4, giorno(4), giorno(4, 9)});
    exec(mov, {"OLIO", 0.1, 5, giorno(5), giorno(5, 9)});
    exec(mov, {"OLIO", 0.2, 6, giorno(6), giorno(6, 9)});
    exec(mov, {"OLIO", -0.3, 7, giorno(7), giorno(7, 9)});
    // Another customer's package is not this one's.
    exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
         "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1','C2','OLIO',4,'S',8,?,?,'MARIO')",
         {giorno(8), giorno(8, 9)});

    frmVendita& w = apri();
    // Without a customer the key does nothing.
    w.cmdVediPacchetti->click();
    EXPECT_TRUE(w.frPacchetti->isHidden());

    QTest::keyClicks(w.cbCliente, "Rossi");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    w.cmdVediPacchetti->click();
    ASSERT_TRUE(w.frPacchetti->isVisible());
    auto griglia = [&] {
        QStringList out;
        for (int r = 0; r < w.iGridPacchetti->rowCount(); ++r) {
            QStringList c;
            for (int k = 1; k < w.iGridPacchetti->columnCount(); ++k)
                c << (w.iGridPacchetti->item(r, k) ? w.iGridPacchetti->item(r, k)->text() : QString());
            out << c.join('|');
        }
        return out;
    };
    EXPECT_EQ(griglia(), QStringList{"CAFFE|Caffe|7|01/05/2024"});

    w.opPacchetti[1]->click();
    const QStringList storia = griglia();
    ASSERT_EQ(storia.size(), 7);
    EXPECT_EQ(storia.first(), "S|7|07/05/2024|OLIO|Olio|-0,3|MARIO");
    EXPECT_EQ(storia.last(), "S|1|01/05/2024|CAFFE|Caffe|10|MARIO");
    // The use key does nothing on the history and the frame stays.
    w.cmdScarica->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_TRUE(w.frPacchetti->isVisible());

    w.opPacchetti[0]->click();
    ASSERT_EQ(w.iGridPacchetti->rowCount(), 1);
    w.iGridPacchetti->item(0, 0)->setCheckState(Qt::Checked);
    if (const QByteArray dove = qgetenv("BN_SCREENSHOTS"); !dove.isEmpty()) {
        QPixmap foto(w.size());
        foto.fill(Qt::white);
        w.render(&foto);
        foto.save(QString::fromLocal8Bit(dove) + QStringLiteral("/frmVendita-pacchetti.png"));
    }
    w.cmdScarica->click();
    EXPECT_TRUE(w.frPacchetti->isHidden());
    EXPECT_EQ(righe(w), (QStringList{"CAFFE|1|10,00|-10|9,00", "CAFFE|-1|10,00|-10|-9,00"}));
    EXPECT_EQ(celle(w.LV, 1)[1], "pagato con documento precedente");
    EXPECT_EQ(celle(w.lvSco, 0)[11], "1");
    EXPECT_EQ(celle(w.lvSco, 1)[11], "1");
    EXPECT_EQ(w.lbTotale->text(), "0,00");
    // Rows keyed after the frame closed are plain sales again.
    scansiona(w, "OLIO");
    EXPECT_EQ(w.LV->topLevelItemCount(), 3);

    // The mode key switches the package-sale mode.
    w.cmdPacchetti->click();
    EXPECT_EQ(w.cmdPacchetti->BackColor(), 255);
    w.cmdPacchetti->click();
    EXPECT_NE(w.cmdPacchetti->BackColor(), 255);
}

// A customer order loads with its customer and rows, the department and
// short text of the article as it is now; a table's bill replaces the sale
// on the screen and keeps the table document's id for the after-save.
TEST_P(ClienteSospeseTest, OrdersAndTablesLoadIntoTheSale) {
    const int32_t ordine = sospesa("NEG1", "C1");
    exec("UPDATE MOVIMENTI_TESTATE SET TV_TIPODOC='C', TV_TAVOLO=NULL WHERE TV_ID=?", {ordine});
    exec("UPDATE MOVIMENTI_RIGHE SET RV_REPARTO=5, RV_DESCBREVE='vecchio' WHERE RV_ID=? AND RV_CODART='OLIO'",
         {ordine});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCBREVE, RV_DESCRIZIONE, "
         "RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_REPARTO) VALUES ('NEG1',?,400,'A','GONE','Tolto',"
         "'Articolo tolto',-1,?,0,?,0)",
         {ordine, QVariant::fromValue(euro("20")), QVariant::fromValue(euro("-20"))});
    frmVendita& w = apri();
    finestreDocumentiVendita().cercaOrdiniClienti = [ordine](db::Connection&) { return QString::number(ordine); };
    w.cmdCaricaOrdine->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
    EXPECT_EQ(w.vendita().mIDOrdine, ordine);
    EXPECT_EQ(w.vendita().mTavolo, "0");
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C1");
    ASSERT_EQ(w.lvSco->topLevelItemCount(), 4);
    EXPECT_EQ(celle(w.lvSco, 2).mid(0, 8),
              (QStringList{"0", "OLIO", "1", "Olio", "5,00", "0", "5,00", "ALIMENTARI"}))
        << "the stored price, department and short text from the article";
    EXPECT_EQ(celle(w.lvSco, 3).mid(0, 8), (QStringList{"-1", "GONE", "-1", "", "20,00", "0", "-20,00", ""}));
    // Loaded rows keep the order untouched, and a negative total is no return.
    EXPECT_FALSE(w.vendita().modo(ModoVendita::Reso));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {ordine}).toInt(), 4);

    // A table's bill: the sale on the screen gives way without a question.
    // The invoice and non-fiscal modes end; the kitchen-ticket, return and
    // package modes and the lottery code stay as they were.
    const int32_t tavolo = sospesa(nullptr, nullptr, 2, "12");
    exec("UPDATE MOVIMENTI_TESTATE SET TV_LETDOC='T' WHERE TV_CODPV='NEG1' AND TV_ID=?", {tavolo});
    for (ModoVendita m : {ModoVendita::Fattura, ModoVendita::NonFiscale, ModoVendita::Comanda, ModoVendita::Reso,
                          ModoVendita::Pacchetti})
        w.vendita().setModo(m, true);
    w.vendita().mCodiceLotteria = "ABCD1234";
    w.vendita().mCodiceFiscale = "RSSMRA80A01H501U";
    w.CaricaTavolo(tavolo);
    for (auto [m, acceso] : {std::pair{ModoVendita::Fattura, false}, std::pair{ModoVendita::NonFiscale, false},
                             std::pair{ModoVendita::Comanda, true}, std::pair{ModoVendita::Reso, true},
                             std::pair{ModoVendita::Pacchetti, true}}) {
        EXPECT_EQ(w.vendita().modo(m), acceso) << static_cast<int>(m);
        EXPECT_EQ(w.vendita().coloreTasto(m) == 255, acceso) << static_cast<int>(m);
    }
    EXPECT_EQ(w.cmdComanda->BackColor(), 255);
    EXPECT_EQ(w.vendita().mCodiceLotteria, "ABCD1234");
    EXPECT_TRUE(w.vendita().mCodiceFiscale.isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.vendita().mIDOrdine, 0);
    EXPECT_EQ(w.vendita().mIDTavolo, tavolo);
    EXPECT_EQ(frmKeys.IdDocumento, tavolo) << "the after-save frees this document";
    EXPECT_EQ(w.vendita().mTavolo, "12");
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    EXPECT_EQ(w.cbCliente->currentText(), "Selezionare cliente o digitare parte iniziale");
    EXPECT_EQ(righe(w), (QStringList{"CAFFE|1|9,00|0|9,00", "*COMMENTO*||||", "OLIO|2|5,00|0|10,00"}));
    EXPECT_EQ(w.lbTotale->text(), "19,00");
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
    // Loading it again gives the same screen.
    w.CaricaTavolo(tavolo);
    EXPECT_EQ(w.LV->topLevelItemCount(), 3);
}

// An order is fulfilled as far as the sale sold its articles: a fresh order
// of CAFFE 1 and OLIO 2 for each case.
TEST_P(ClienteSospeseTest, AnOrderIsFulfilledAsFarAsItWasSold) {
    auto riga = [](const char* codice, double q) {
        RigaVendita r;
        r.codice = codice;
        r.quantita = q;
        return r;
    };
    const struct {
        const char* nome;
        std::vector<RigaVendita> venduto;
        const char* stato;
    } casi[] = {
        {"everything", {riga("CAFFE", 1), riga("OLIO", 1.5), riga("olio", 0.5)}, "E"},
        {"more than ordered", {riga("CAFFE", 3), riga("OLIO", 2)}, "E"},
        {"part of one article", {riga("CAFFE", 1), riga("OLIO", 1)}, "P"},
        {"one article only", {riga("CAFFE", 1)}, "P"},
        {"nothing of the order", {riga("ALTRO", 4)}, ""},
    };
    for (const auto& c : casi) {
        const int32_t ordine = sospesa("NEG1", "C1", 2);
        exec("UPDATE MOVIMENTI_TESTATE SET TV_TIPODOC='C' WHERE TV_ID=?", {ordine});
        EXPECT_EQ(EvadiOrdineCliente(conn(), ordine, c.venduto, Clock::now()), c.stato) << c.nome;
        EXPECT_EQ(rows("SELECT COALESCE(TV_STATO,'') FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {ordine}),
                  QStringList{c.stato})
            << c.nome;
    }
}

// "carica ordine" brings what the order still owes: a row a sale took is
// left out, and an order a sale fulfilled is refused, so that nothing is
// paid twice.
TEST_P(ClienteSospeseTest, AnOrderLoadsWhatItStillOwes) {
    const int32_t ordine = sospesa("NEG1", "C1", 2);
    exec("UPDATE MOVIMENTI_TESTATE SET TV_TIPODOC='C', TV_TAVOLO=NULL WHERE TV_ID=?", {ordine});
    ASSERT_EQ(EvadiOrdineCliente(conn(), ordine, {[] {
                                     RigaVendita r;
                                     r.codice = "OLIO";
                                     r.quantita = 0.5;
                                     return r;
                                 }()},
                                 Clock::now()),
              "P");
    frmVendita& w = apri();
    finestreDocumentiVendita().cercaOrdiniClienti = [ordine](db::Connection&) { return QString::number(ordine); };
    w.cmdCaricaOrdine->click();
    ASSERT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
    EXPECT_EQ(w.vendita().mIDOrdine, ordine);
    EXPECT_EQ(righe(w), (QStringList{"CAFFE|1|9,00|0|9,00", "*COMMENTO*||||", "OLIO|1,5|5,00|0|7,50"}));

    msgs.expect("Azzerare la vendita?", 6);
    w.cmdAzzera->click();
    exec("UPDATE MOVIMENTI_RIGHE SET RV_STATO='E' WHERE RV_ID=?", {ordine});
    exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='E' WHERE TV_ID=?", {ordine});
    msgs.expect("L'ordine risulta totalmente evaso", 1);
    w.cmdCaricaOrdine->click();
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    EXPECT_EQ(w.vendita().mIDOrdine, 0);
}

// Names with accented letters are found whatever their case, on both
// engines: the search compares capitals made by Unicode's rules.
TEST_P(ClienteSospeseTest, AccentedNamesAreFoundWhateverTheirCase) {
    const struct {
        const char* digitato;
        int trovati;
    } casi[] = {{"BIANCHI NICOLÒ", 2}, {"bianchi nicolò", 2}, {"Bianchi Nicolo", 0}, {"rOSSI", 1}};
    for (const auto& c : casi)
        EXPECT_EQ(TrovaAnagrafiche(conn(), "C", QString::fromUtf8(c.digitato)).size(), c.trovati) << c.digitato;
    EXPECT_EQ(scalar("SELECT " + conn().upperText("?"), {QString::fromUtf8("àèìòùç")}).toString(),
              QString::fromUtf8("ÀÈÌÒÙÇ"));
    EXPECT_TRUE(scalar("SELECT " + conn().upperText("NULL")).isNull());

    frmVendita& w = apri();
    QTest::keyClicks(w.cbCliente->lineEdit(), QString::fromUtf8("BIANCHI NICOLÒ"));
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C2");
}

// Suspending a sale made from a customer order asks first: No keeps the
// sale and its order on the screen and stores nothing.
TEST_P(ClienteSospeseTest, SuspendingASaleOfAnOrderAsksFirst) {
    frmVendita& w = apri();
    scansiona(w, "CAFFE");
    w.vendita().mIDOrdine = 5;
    msgs.expect("Sospendendo una vendita associata ad un ordine si perde l'associazione con l'ordine che non sarà "
                "pertanto evaso. Proseguo ugualmente?",
                mb::No);
    w.cmdSospendi->click();
    EXPECT_EQ(w.vendita().mIDOrdine, 5);
    EXPECT_EQ(w.LV->topLevelItemCount(), 1);
    EXPECT_EQ(sospese(), 0);
}

// Payments taken are not lost without a word. The suspend key refuses a sale
// that holds some (a suspended sale stores none, so it would come back with
// nothing paid). A change of customer, which prices the
// rows again and drops the payment lines, tells the cashier what it dropped:
// a name typed, the box emptied, a prepaid card's holder.
TEST_P(ClienteSospeseTest, PaymentsTakenAreNotLostWithoutAWord) {
    exec("DELETE FROM RDC_TOTALI");
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI'), (2, 'BANCOMAT')");
    exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_SALDO) VALUES "
         "('9970000000011', 'NEG1', 'C1', 0)");
    ASSERT_TRUE(MovimentaCard(conn(), "9970000000011", euro("3"), "NEG1|C1", "C", 0, ""));
    frmVendita& w = apri();
    scansiona(w, "CAFFE");
    scansiona(w, "OLIO");
    auto paga = [&] {
        QTest::keyClicks(w.txInput, "5");
        w.stTot[2]->click();
        ASSERT_EQ(w.lbPagato->text(), "5,00");
    };
    paga();
    ASSERT_EQ(w.lbDaPagare->text(), "10,00");

    msgs.expect("Impossibile sospendere la vendita: sono già stati registrati pagamenti per € 5,00. Completare il "
                "pagamento oppure annullare la vendita.",
                mb::OK);
    w.cmdSospendi->click();
    EXPECT_EQ(sospese(), 0);
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.lbPagato->text(), "5,00");

    const QString avviso = QStringLiteral(
        "Cliente cambiato e prezzi ricalcolati: i pagamenti già registrati sono stati annullati (€ 5,00).");
    msgs.expect(avviso, mb::OK);
    QTest::keyClicks(w.cbCliente, "ross");
    QTest::keyClick(w.cbCliente, Qt::Key_Return);
    EXPECT_EQ(w.lbPagato->text(), "0,00");
    EXPECT_EQ(w.lbDaPagare->text(), "13,50");
    paga();
    msgs.expect(avviso, mb::OK);
    w.cbCliente->setEditText(QString());
    EXPECT_EQ(w.lbPagato->text(), "0,00");
    EXPECT_EQ(w.lbDaPagare->text(), "15,00");
    paga();
    msgs.expect(avviso, mb::OK);
    scansiona(w, "9970000000011");
    EXPECT_EQ(w.cbCodCli->currentText(), "NEG1|C1");
    EXPECT_EQ(w.lbPagato->text(), "0,00");
    EXPECT_EQ(w.lbDaPagare->text(), "10,50") << "the card paid 3 of 13,50";

    // Nothing paid: the sale is suspended, and no word about payments.
    w.cbCliente->setEditText(QString());
    w.cmdSospendi->click();
    EXPECT_EQ(sospese(), 1);
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);
}

} // namespace

BN_ON_BOTH_ENGINES(ClienteSospeseTest);

} // namespace bn::test
