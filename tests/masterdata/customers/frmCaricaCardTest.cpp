// The till's top-up check with a stand-in sales screen, and the
// replacement card dialog.
#include "masterdata/customers/frmCaricaCard.h"
#include "masterdata/customers/frmSpostaCard.h"

#include "base/SystemMessageBox.h"
#include "core/ProgramState.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <QCoreApplication>
#include <QFocusEvent>

namespace bn::test {
namespace {

// Takes the place of the sales screen behind VenditaRicarica. It keeps the customer code and the
// top-up row the dialog hands over, so a test can read them after CheckCard returns. A customer
// counts as chosen once cliente is not empty, so a fresh instance starts with none.
class VenditaFinta : public VenditaRicarica {
public:
    bool clienteScelto() const override { return !cliente.isEmpty(); }
    void scegliCliente(const QString& codice) override { cliente = codice; }
    void compilaRigaRicarica(const RigaRicarica& r) override { riga = r; }
    QString cliente;
    RigaRicarica riga;
};

// Shown at its own size, a dialog's keys can be touched.
void tastiDaToccare(QWidget& d, std::initializer_list<const stMultiButton*> tasti) {
    d.show();
    // The sizes are read only after the dialog has been shown and fitted to its contents; before
    // that the layout may not have placed the keys.
    d.adjustSize();
    for (const stMultiButton* b : tasti) {
        EXPECT_GE(b->height(), 24) << b->objectName().toStdString();
        // geometry() is in the coordinates of the key's parent, so this comparison holds for keys
        // placed directly on the dialog.
        EXPECT_TRUE(d.rect().contains(b->geometry())) << b->objectName().toStdString();
    }
}

// The show functions and the card prefix are static or global, so each test's changes would leak
// into the next one. SetUp keeps the values it finds and TearDown puts them back.
class frmCaricaCardTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base SetUp only ends that function, so it has to be
        // checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        m_mostra = frmCaricaCard::mostra;
        m_sposta = frmSpostaCard::mostra;
        m_prefisso = gPrefissoCardScalare;
        gPrefissoCardScalare = QStringLiteral("997");
        gFormatoValuta = QStringLiteral("#,##0.00");
        exec("DELETE FROM RDC_REPARTI");
        // CARTE has id 3 but ends up at index 1 of the combo box, so a mix-up between list
        // position and department id shows in the results.
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (3, 'CARTE', 9), (0, 'ALIMENTARI', 2)");
        // One card for each path: owned by C1, blocked (B), closed (C), and usable without an
        // owner.
        exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_STATO) VALUES "
             "('9970000000011', 'NEG1', 'C1', ''), ('9970000000028', '', '', 'B'), ('9970000000035', '', '', 'C'), "
             "('9970000000042', '', '', '')");
        // The only movement of the first card, 25, is the balance of 25,00 expected on the dialog.
        exec("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, SM_SALDO) "
             "VALUES ('NEG1', '2026-03-01 10:00:00', '9970000000011', 'C', 25, 0)");
    }
    void TearDown() override {
        frmCaricaCard::mostra = m_mostra;
        frmSpostaCard::mostra = m_sposta;
        gPrefissoCardScalare = m_prefisso;
        ServicesTest::TearDown();
    }
    std::function<void(frmCaricaCard&)> m_mostra;
    std::function<void(frmSpostaCard&)> m_sposta;
    QString m_prefisso;
};

TEST_P(frmCaricaCardTest, CheckCardByTheCardsState) {
    VenditaFinta vendita;
    frmCaricaCard dlg(vendita);
    dlg.Conn = &conn();
    int mostrato = 0;
    // Runs inside CheckCard in place of showing the dialog to a cashier. It stays installed for
    // the calls further down, so those also choose CARTE and confirm 50.
    frmCaricaCard::mostra = [&](frmCaricaCard& d) {
        ++mostrato;
        tastiDaToccare(d, {d.cmdConferma, d.cmdAnnulla});
        EXPECT_EQ(d.cbReparti->currentText(), QStringLiteral("ALIMENTARI"));
        d.cbReparti->setCurrentIndex(1); // CARTE, id 3
        d.txCarica->setText(QStringLiteral("50"));
        d.cmdConferma->click();
    };
    // CheckCard gives 1 when the top-up was confirmed, and 0 when the card was refused or the
    // dialog cancelled.
    EXPECT_EQ(dlg.CheckCard("9970000000011"), 1);
    EXPECT_EQ(dlg.lbSaldo->text(), QStringLiteral("25,00"));
    EXPECT_EQ(vendita.cliente, QStringLiteral("C1")) << "the card's owner goes on the sale";
    EXPECT_EQ(vendita.riga.descrizione, QStringLiteral("Caricata Card"));
    EXPECT_EQ(vendita.riga.prezzo, QStringLiteral("50,00"));
    EXPECT_EQ(vendita.riga.reparto, 3);
    EXPECT_EQ(vendita.riga.codiceIva, 9) << "the VAT code of department id 3, not of the third entry";

    VenditaFinta senza;
    frmCaricaCard gift(senza);
    gift.Conn = &conn();
    // This card has no owner, so no customer reaches the sale and the row is described as a gift
    // card instead of a loaded one.
    EXPECT_EQ(gift.CheckCard("9970000000042"), 1);
    EXPECT_EQ(senza.riga.descrizione, QStringLiteral("Gift Card"));

    // This code is not among the inserted cards. It is not refused: after the notice the dialog
    // opens with a balance of zero.
    msgs.expect(QStringLiteral("Nuova carta. Caricarla per attivarla."), mb::OK);
    EXPECT_EQ(gift.CheckCard("9970000000059"), 1);
    EXPECT_EQ(gift.lbSaldo->text(), QStringLiteral("0,00"));

    msgs.expect(QStringLiteral("La card risulta bloccata"), mb::OK).expect(QStringLiteral("La card è stata chiusa"), mb::OK);
    EXPECT_EQ(gift.CheckCard("9970000000028"), 0);
    EXPECT_EQ(gift.CheckCard("9970000000035"), 0);
    // The owned, the ownerless and the new card opened the dialog; the blocked and the closed one
    // were turned away before it.
    EXPECT_EQ(mostrato, 3);

    exec("DELETE FROM RDC_REPARTI");
    // With no department to select, confirming only gives the notice and the dialog goes on, so
    // the cancel is what ends it with 0.
    frmCaricaCard::mostra = [&](frmCaricaCard& d) {
        msgs.expect(QStringLiteral("Selezionare un reparto"), mb::OK);
        d.cmdConferma->click();
        d.cmdAnnulla->click();
    };
    EXPECT_EQ(gift.CheckCard("9970000000042"), 0) << "no top-up without a department";
}

// Only money taken is loaded: an amount of 0 or less, or none, is refused
// with the dialog still open, and the amount typed next is the top-up.
TEST_P(frmCaricaCardTest, ATopUpIsAboveZero) {
    VenditaFinta vendita;
    frmCaricaCard dlg(vendita);
    dlg.Conn = &conn();
    frmCaricaCard::mostra = [&](frmCaricaCard& d) {
        // 0,001 is above zero as typed, but at two decimals it is 0,00, so it is refused like the
        // others.
        for (const char* importo : {"-20", "", "0", "0,001"}) {
            SCOPED_TRACE(importo);
            d.txCarica->setText(QString::fromLatin1(importo));
            msgs.expect(QStringLiteral("Importo della ricarica non valido: deve essere maggiore di zero"),
                        mb::OK);
            d.cmdConferma->click();
            // The row is still as it was constructed, which shows that the refused confirm passed
            // nothing to the sale.
            EXPECT_TRUE(vendita.riga.codice.isEmpty());
        }
        d.txCarica->setText(QStringLiteral("20"));
        d.cmdConferma->click();
    };
    EXPECT_EQ(dlg.CheckCard("9970000000042"), 1);
    EXPECT_EQ(vendita.riga.prezzo, QStringLiteral("20,00"));
}

TEST_P(frmCaricaCardTest, ReplacementCodeIsChecked) {
    frmSpostaCard dlg;
    // The first three codes break one rule each: 12 digits, 14 digits, and 13 digits with prefix
    // 998 instead of 997. Then come a blocked card, a usable card, and a code not in the table,
    // with spaces around it.
    const struct {
        const char* codice;
        const char* messaggio;
        bool confermato;
    } casi[] = {
        {"997000000001", "Il codice inserito non è un codice card valido", false},
        {"99700000000111", "Il codice inserito non è un codice card valido", false},
        {"9980000000011", "Il codice inserito non è un codice card valido", false},
        {"9970000000028", "corrisponde ad una card bloccata", false},
        {"9970000000011", nullptr, true},
        {" 9970000000066 ", nullptr, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        frmSpostaCard::mostra = [&](frmSpostaCard& d) {
            tastiDaToccare(d, {d.cmdConferma, d.cmdAnnulla});
            EXPECT_EQ(d.lbImporto->text(), QStringLiteral("12,50"));
            d.txCard->setText(QString::fromLatin1(c.codice));
            if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
            d.cmdConferma->click();
        };
        // The same dialog serves all the cases, so each SetForm must give the result of its own
        // run and not that of an earlier one. After a refusal the hook returns without cancelling,
        // and the result is still false.
        EXPECT_EQ(dlg.SetForm(conn(), Currency::fromDecimalText("12.5")), c.confermato);
    }
    // The box keeps the last code without its spaces, ready for the caller to read.
    EXPECT_EQ(dlg.txCard->text(), QStringLiteral("9970000000066"));
}

TEST_P(frmCaricaCardTest, LeavingTheReplacementCodeChecksIt) {
    frmSpostaCard dlg;
    const struct {
        const char* codice;
        const char* messaggio;
    } casi[] = {
        {"997000000001", "Il codice inserito non è un codice card valido"},
        {"9970000000028", "corrisponde ad una card bloccata"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice);
        frmSpostaCard::mostra = [&](frmSpostaCard& d) {
            d.txCard->setText(QString::fromLatin1(c.codice));
            // A notice or another window taking the focus checks nothing.
            QFocusEvent perUnAvviso(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            // sendEvent delivers the event at once and moves no real focus, so the outcome does
            // not depend on the window system.
            QCoreApplication::sendEvent(d.txCard, &perUnAvviso);
            EXPECT_EQ(d.txCard->text(), QString::fromLatin1(c.codice));
            // The notice is announced only now, so one raised by the earlier event would have come
            // unexpected.
            msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
            QFocusEvent uscita(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(d.txCard, &uscita);
            // A refused code is removed from the box, whereas the event with the window reason
            // left it in place.
            EXPECT_TRUE(d.txCard->text().isEmpty());
            d.cmdAnnulla->click();
        };
        EXPECT_FALSE(dlg.SetForm(conn(), Currency::fromDecimalText("12.5")));
    }
}

BN_ON_BOTH_ENGINES(frmCaricaCardTest);

} // namespace
} // namespace bn::test
