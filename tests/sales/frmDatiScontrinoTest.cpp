// The receipt of a return on an RT register: the dialog through its own
// boxes and keys, and the return key of the sales screen opened from the
// main window, with the dialog the program's start-up installs.
#include "sales/frmDatiScontrino.h"
#include "sales/frmVendita.h"

#include "app/StartupServices.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/DateSerial.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/frmMain.h"
#include "shell/frmOccupato.h"
#include "widgets/stMultiButton.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace bn::test {
namespace {

// A date chosen on the picker.
void scegliData(QDateEdit* d, const char* data) {
    d->setDate(QDate::fromString(QString::fromLatin1(data), QStringLiteral("dd/MM/yyyy")));
}

// Typed over what the box holds.
void scrivi(QLineEdit* e, const char* testo) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, QString::fromLatin1(testo));
}

class frmDatiScontrinoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_rt = gModoRT;
        gFormatoValuta = QStringLiteral("#,##0.00");
    }
    void TearDown() override {
        if (m_principale) {
            gMessaggioInCorso.clear(); // a sale left on the screen is dropped with it
            m_principale.reset();
            for (const DescrizioneArea& a : descrizioniAree()) registraArea(a.chiave, {});
            setBusyWindowHook({});
            gOpAdmin = false;
            impostaCartellaProgramma(QString());
            gConnectionString = m_connessione;
        }
        gModoRT = m_rt;
        ServicesTest::TearDown();
    }

    // The sales screen as the main window opens it, on an RT register.
    frmVendita* apriVendite() {
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        impostaCartellaProgramma(m_programma.path());
        CreaOggettiGlobali();
        InstallaFinestraOccupato();
        gOpAdmin = true;
        registraAreeDelProgramma();
        m_principale = std::make_unique<frmMain>(std::make_unique<FakeSerialControl>());
        m_principale->setAzioneChiusura([] {});
        m_principale->tasto(QStringLiteral("vendite"))->trigger();
        auto* w = qobject_cast<frmVendita*>(m_principale->areaAperta());
        gModoRT = true;
        return w;
    }

    // What the cashier does in the receipt dialog once it is up; the dialog
    // seen.
    QPointer<frmDatiScontrino> visto;
    void nelDialogo(std::function<void(frmDatiScontrino&)> azione) {
        QTimer::singleShot(0, [this, azione] {
            visto = qobject_cast<frmDatiScontrino*>(QApplication::activeModalWidget());
            if (!visto) return ADD_FAILURE() << "no receipt dialog";
            azione(*visto);
        });
    }

private:
    bool m_rt = false;
    QString m_connessione;
    QTemporaryDir m_programma;
    std::unique_ptr<frmMain> m_principale;
};

// Each refusal keeps the dialog open with what was typed; a good reference
// is confirmed by the key or by Enter in a box; a cancel or the window's
// close answers none.
TEST_P(frmDatiScontrinoTest, TheDialogRefusesABadReferenceAndAnswersAGoodOne) {
    frmDatiScontrino d;
    d.show();
    EXPECT_EQ(d.dpDataSco->date(), Clock::today());
    const struct {
        const char* nome;
        const char* data;
        const char* numero;
        const char* chiusura;
        const char* rifiuto;
    } rifiuti[] = {
        {"before 1 July 2019", "30/06/2019", "12", "7", "precedenti il 1/7/2019"},
        {"no receipt number", "10/05/2024", "", "7", "Numero scontrino non valido"},
        {"receipt 0", "10/05/2024", "0", "7", "Numero scontrino non valido"},
        {"receipt 10000", "10/05/2024", "10000", "7", "Numero scontrino non valido"},
        {"receipt with decimals", "10/05/2024", "12,5", "7", "Numero scontrino non valido"},
        {"no closure", "10/05/2024", "12", "", "Numero chiusura non valida"},
        {"closure 10000", "10/05/2024", "12", "10000", "Numero chiusura non valida"},
        {"closure in letters", "10/05/2024", "12", "sette", "Numero chiusura non valida"},
    };
    for (const auto& r : rifiuti) {
        SCOPED_TRACE(r.nome);
        scegliData(d.dpDataSco, r.data);
        scrivi(d.txNumSco, r.numero);
        scrivi(d.txNumChiusura, r.chiusura);
        msgs.expect(QString::fromUtf8(r.rifiuto), mb::OK);
        d.cmdConferma->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Tag().isEmpty());
        EXPECT_FALSE(d.riferimento());
    }
    EXPECT_EQ(d.txNumChiusura->text(), "sette") << "what was typed stays";

    scegliData(d.dpDataSco, "01/07/2019");
    scrivi(d.txNumSco, "9999");
    scrivi(d.txNumChiusura, "1");
    d.cmdConferma->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Tag(), "OK");
    ASSERT_TRUE(d.riferimento());
    EXPECT_EQ(d.riferimento()->data, QDate(2019, 7, 1));
    EXPECT_EQ(d.riferimento()->numero, 9999);
    EXPECT_EQ(d.riferimento()->chiusura, 1);

    d.show();
    EXPECT_TRUE(d.Tag().isEmpty()) << "each showing asks afresh";
    QTest::keyClick(d.txNumChiusura, Qt::Key_Return);
    EXPECT_EQ(d.Tag(), "OK");
    EXPECT_FALSE(d.isVisible());

    // Shown again, the last reference is selected: what is typed takes its
    // place. A closure after the register's current one is refused.
    const int32_t chiusura = gNumeroChiusura;
    gNumeroChiusura = 1;
    d.show();
    QTest::keyClicks(d.txNumSco, QStringLiteral("3"));
    d.txNumChiusura->setFocus();
    QTest::keyClicks(d.txNumChiusura, QStringLiteral("3"));
    EXPECT_EQ(d.txNumSco->text(), "3");
    EXPECT_EQ(d.txNumChiusura->text(), "3");
    msgs.expect(QStringLiteral("il registratore non ha ancora raggiunto la chiusura 3"), mb::OK);
    d.cmdConferma->click();
    EXPECT_TRUE(d.isVisible());
    scrivi(d.txNumChiusura, "2");
    d.cmdConferma->click();
    EXPECT_EQ(d.riferimento()->chiusura, 2);
    gNumeroChiusura = chiusura;

    d.show();
    d.cmdAnnulla->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Tag().isEmpty());
    EXPECT_FALSE(d.riferimento());
    d.show();
    d.close();
    EXPECT_FALSE(d.riferimento());
}

// The return key on an RT register, on the screen the main window opens:
// the dialog comes up; cancelling it leaves the return mode off; a receipt
// found turns the return on with its reference; the next return finds the
// dialog with what was typed before.
TEST_P(frmDatiScontrinoTest, TheReturnKeyTakesTheReceiptThroughTheDialog) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC) VALUES "
         "('NEG1', 'S', 12, 7, ?), ('ALTRO', 'S', 13, 7, ?)",
         {QDateTime(QDate(2024, 5, 10), QTime(9, 15)), QDateTime(QDate(2024, 5, 10), QTime(9, 15))});
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1'").toInt();
    frmVendita* w = apriVendite();
    ASSERT_NE(w, nullptr);

    const auto modi = [&] {
        return std::array<int32_t, 3>{w->cmdReso->BackColor(), w->cmdMerceResa->BackColor(),
                                      w->cmdStorno->BackColor()};
    };

    w->cmdStorno->click();
    nelDialogo([](frmDatiScontrino& d) {
        scegliData(d.dpDataSco, "10/05/2024");
        scrivi(d.txNumSco, "12");
        scrivi(d.txNumChiusura, "7");
        d.cmdAnnulla->click();
    });
    w->cmdReso->click();
    ASSERT_TRUE(visto);
    EXPECT_FALSE(visto->isVisible());
    EXPECT_FALSE(w->vendita().modo(ModoVendita::Reso)) << "a cancelled dialog leaves the return off";
    EXPECT_EQ(w->vendita().rScontrino, 0);
    EXPECT_EQ(w->cmdStorno->BackColor(), 255) << "the void mode stays";

    // Another store's receipt is not this store's: not found, answered No.
    nelDialogo([](frmDatiScontrino& d) {
        scrivi(d.txNumSco, "13");
        d.cmdConferma->click();
    });
    msgs.expect(QStringLiteral("Scontrino non trovato"), mb::No);
    w->cmdReso->click();
    EXPECT_FALSE(w->vendita().modo(ModoVendita::Reso));

    nelDialogo([](frmDatiScontrino& d) {
        EXPECT_EQ(d.dpDataSco->date(), QDate(2024, 5, 10)) << "the values typed stay for the next return";
        EXPECT_EQ(d.txNumChiusura->text(), "7");
        scrivi(d.txNumSco, "12");
        QTest::keyClick(d.txNumSco, Qt::Key_Return);
    });
    w->cmdReso->click();
    EXPECT_TRUE(w->vendita().modo(ModoVendita::Reso));
    EXPECT_EQ(modi(), (std::array<int32_t, 3>{255, 255, gColButtons}));
    EXPECT_EQ(w->vendita().rScontrino, 12);
    EXPECT_EQ(w->vendita().rChiusura, 7);
    EXPECT_EQ(w->vendita().rData, dateToSerialDay(QDate(2024, 5, 10)));
    EXPECT_EQ(w->vendita().mIDScontrinoReso, id);

    // The key again on the empty sale: the return ends without a dialog.
    w->cmdReso->click();
    EXPECT_FALSE(w->vendita().modo(ModoVendita::Reso));
}

// The articles of a return typed by code: against a receipt found, only
// those the receipt holds; against a receipt the cashier confirms was issued
// by hand, which is not stored, none: nothing tells what it sold, so only
// amounts on department keys go back.
TEST_P(frmDatiScontrinoTest, AReturnAgainstAReceiptIssuedByHandTakesOnlyDepartmentKeys) {
    exec("DELETE FROM RDC_REPARTI");
    exec("DELETE FROM IVA");
    exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
         "(0, 'ALIMENTARI', 1, 22, 1)");
    exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CODIVA, "
         "AR_UDM_VEN) VALUES ('A1', 'Pasta di semola', 'Pasta', 2, 0, 1, 'pz'), "
         "('A2', 'Vino rosso', 'Vino', 3.5, 0, 1, 'pz')");
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC) VALUES "
         "('NEG1', 'S', 12, 7, ?)",
         {QDateTime(QDate(2024, 5, 10), QTime(9, 15))});
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt();
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO, "
         "RV_REPARTO) VALUES ('NEG1', ?, 1, 'A', 'A1', 1, 2, 0)",
         {id});
    frmVendita* w = apriVendite();
    ASSERT_NE(w, nullptr);
    const auto digita = [w](const char* codice) {
        QTest::keyClicks(w->txInput, QString::fromLatin1(codice));
        QTest::keyClick(w->txInput, Qt::Key_Return);
    };
    const auto righe = [w] {
        QStringList out;
        for (int i = 0; i < w->LV->topLevelItemCount(); ++i)
            out << w->LV->topLevelItem(i)->text(0) + QLatin1Char('|') + w->LV->topLevelItem(i)->text(4);
        return out;
    };
    const QString rifiuto =
        QStringLiteral("Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento");

    // The receipt found: only its article.
    nelDialogo([](frmDatiScontrino& d) {
        scegliData(d.dpDataSco, "10/05/2024");
        scrivi(d.txNumSco, "12");
        scrivi(d.txNumChiusura, "7");
        d.cmdConferma->click();
    });
    w->cmdReso->click();
    ASSERT_TRUE(w->vendita().modo(ModoVendita::Reso));
    EXPECT_EQ(w->vendita().mIDScontrinoReso, id);
    msgs.expect(rifiuto, mb::OK);
    digita("A2");
    digita("A1");
    EXPECT_EQ(righe(), QStringList{"A1|-1"});
    msgs.expect(QStringLiteral("Azzerare la vendita?"), mb::Yes);
    w->cmdAzzera->click();
    ASSERT_EQ(w->LV->topLevelItemCount(), 0);
    EXPECT_FALSE(w->vendita().modo(ModoVendita::Reso));

    // A receipt not stored, confirmed as issued by hand: no article, an
    // amount on a department key.
    nelDialogo([](frmDatiScontrino& d) {
        scrivi(d.txNumSco, "99");
        scrivi(d.txNumChiusura, "3");
        d.cmdConferma->click();
    });
    msgs.expect(QStringLiteral("Scontrino non trovato"), mb::Yes);
    w->cmdReso->click();
    ASSERT_TRUE(w->vendita().modo(ModoVendita::Reso));
    EXPECT_EQ(w->vendita().mIDScontrinoReso, 0);
    EXPECT_EQ(w->vendita().rScontrino, 99);
    msgs.expect(rifiuto + QStringLiteral(": A2"), mb::OK);
    digita("A2");
    msgs.expect(rifiuto + QStringLiteral(": A1"), mb::OK);
    digita("A1");
    EXPECT_EQ(righe(), QStringList{});
    QTest::keyClicks(w->txInput, QStringLiteral("5"));
    w->stRep[0]->click();
    EXPECT_EQ(righe(), QStringList{"|-1"});
    EXPECT_EQ(w->lbTotale->text(), "-5,00");
    EXPECT_TRUE(w->vendita().modo(ModoVendita::Reso)) << "the return stays on for the whole document";
}

BN_ON_BOTH_ENGINES(frmDatiScontrinoTest);

} // namespace
} // namespace bn::test
