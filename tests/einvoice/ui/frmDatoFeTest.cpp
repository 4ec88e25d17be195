// The destination and order dialog offscreen, driven through its named
// controls while it is shown modally.
#include "einvoice/ui/frmDatoFe.h"

#include "einvoice/ui/bnvFatturaElettronica.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace bn {
namespace {

template <typename T> T* trova(QWidget& w, const char* nome) {
    T* c = w.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

void clic(QWidget& w, const char* nome) { QTest::mouseClick(trova<stMultiButton>(w, nome), Qt::LeftButton); }

// Owns the invoice, the dialog and the scripted message boxes. The dialog reaches the invoice
// through a callback that returns a reference, so references a test adds after SetUp() are seen
// when the order panel is shown.
class frmDatoFeTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        dialogo = std::make_unique<frmDatoFe>([this]() -> fe::FatturaElettronicaXml& { return modello; });
    }
    // Runs the steps while the dialog is shown; each step sees it open.
    void mentreAperto(std::function<void(frmDatoFe&)> passi) {
        // The show calls block until the dialog closes, so the steps are queued beforehand and run
        // from the dialog's own event loop. The steps are copied into the timer, but whatever they
        // capture by reference must outlive the show call. With the dialog as context, the timer
        // is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialogo.get(), [this, passi] {
            ASSERT_TRUE(dialogo->isVisible());
            passi(*dialogo);
            // Whatever the steps left open is cancelled, so no test hangs.
            if (dialogo->isVisible())
                dialogo->reject();
        });
    }
    QLineEdit* testo(const char* nome) { return trova<QLineEdit>(*dialogo, nome); }

    fe::FatturaElettronicaXml modello;
    std::unique_ptr<frmDatoFe> dialogo;
    test::ScriptedMessages msgs;
};

TEST_F(frmDatoFeTest, DestinationCodeLengthAndPec) {
    // The length is checked without the outer blanks: "  UFABC1 " has nine characters but six that
    // count, so it passes, while five and eight are refused. With no code the address decides; the
    // refused ones have a blank inside or no dot after the @.
    const struct {
        const char* codice;
        const char* pec;
        const char* messaggio; // empty: accepted
    } casi[] = {
        {"ABCDE", "", "La lunghezza del codice destinazione è 6 caratteri per la PA o 7 per le aziende"},
        {"ABCDEFGH", "", "La lunghezza del codice destinazione è 6 caratteri per la PA o 7 per le aziende"},
        {"  UFABC1 ", "", ""},
        {"ABCDEFG", "", ""},
        {"", "rossi@pec.it", ""},
        {"", "mario rossi@pec.it", "La mail inserita non è valida"},
        {"", "rossi@pec", "La mail inserita non è valida"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.codice + std::string(" ") + c.pec);
        const bool rifiutato = *c.messaggio != 0;
        if (rifiutato)
            msgs.expect(QString::fromUtf8(c.messaggio), 1);
        bool apertoDopo = false;
        // All the cases share one dialog, so by the sixth case Tag already holds the "OK" of an
        // earlier acceptance. A refusal must keep that value and not clear it.
        const QString tagPrima = dialogo->Tag();
        mentreAperto([&](frmDatoFe& d) {
            EXPECT_TRUE(trova<QWidget>(d, "picDestinazione")->isVisible());
            EXPECT_FALSE(trova<QWidget>(d, "picOrdine")->isVisible());
            testo("txDestinazione")->setText(QString::fromUtf8(c.codice));
            testo("txPEC")->setText(QString::fromUtf8(c.pec));
            clic(d, "cmdConfermaDestinazione");
            // Read inside the step, because the helper closes a dialog left open and after the
            // show call it would be closed in both cases.
            apertoDopo = d.isVisible();
        });
        dialogo->ShowPecDest(QString(), QString(), QStringLiteral("Rossi Mario"), QStringLiteral("Emissione"));
        EXPECT_EQ(apertoDopo, rifiutato);
        // A refusal leaves Tag as it was.
        EXPECT_EQ(dialogo->Tag(), rifiutato ? tagPrima : QStringLiteral("OK"));
        if (!rifiutato) {
            // The text comes back as typed, outer blanks included; trimming serves only the length
            // check.
            EXPECT_EQ(dialogo->txDestinazione(), QString::fromUtf8(c.codice));
            EXPECT_EQ(dialogo->txPEC(), QString::fromUtf8(c.pec));
        }
    }
    EXPECT_EQ(trova<QLabel>(*dialogo, "lbCliente")->text(), QStringLiteral("Rossi Mario"));
    EXPECT_EQ(trova<QLabel>(*dialogo, "lbMessaggio")->text(), QStringLiteral("Emissione"));
}

TEST_F(frmDatoFeTest, OrderPanelPresetsLimitsAndMandatoryNumber) {
    auto& dg = *modello.FatturaElettronicaBody->DatiGenerali;
    dg.DatiOrdineAcquisto->Add(QStringLiteral("OA-1"), QStringLiteral("2024-01-15"), QString(), QStringLiteral("C1"),
                               QStringLiteral("CUP1"), QStringLiteral("CIG1"));
    // This reference has no date, unlike the purchase order above, so the test can tell which
    // fields come from which one.
    dg.DatiConvenzione->Add(QStringLiteral("CV-9"), QString(), QString(), QStringLiteral("CONV"),
                            QStringLiteral("CUP9"), QStringLiteral("CIG9"));
    msgs.expect(QStringLiteral("Il numero documento è un dato obbligatorio"), 1);
    mentreAperto([&](frmDatoFe& d) {
        // A fresh dialog shows the order panel alone.
        EXPECT_FALSE(trova<QWidget>(d, "picDestinazione")->isVisible());
        EXPECT_TRUE(trova<QWidget>(d, "picOrdine")->isVisible());
        EXPECT_TRUE(trova<QRadioButton>(d, "opTipoOrdine_2")->isChecked());
        EXPECT_EQ(testo("txNumeroDoc")->text(), QStringLiteral("CV-9"));
        // The date is the purchase order's while the other fields are the convention's: an empty
        // date in the later reference does not wipe the one already found.
        EXPECT_EQ(d.dpDataDocumento(), QDate(2024, 1, 15));
        EXPECT_EQ(testo("txCodiceCommessaConvenzione")->text(), QStringLiteral("CONV"));
        EXPECT_EQ(testo("txCodiceCUP")->text(), QStringLiteral("CUP9"));
        EXPECT_EQ(testo("txCodiceCIG")->text(), QStringLiteral("CIG9"));
        // A picture for a person to look at, when asked for.
        if (!qEnvironmentVariableIsEmpty("BN_FOTO_DATOFE"))
            d.grab().save(qEnvironmentVariable("BN_FOTO_DATOFE"));
        EXPECT_EQ(testo("txNumeroDoc")->maxLength(), 20);
        EXPECT_EQ(testo("txCodiceCommessaConvenzione")->maxLength(), 100);
        EXPECT_EQ(testo("txCodiceCUP")->maxLength(), 15);
        EXPECT_EQ(testo("txCodiceCIG")->maxLength(), 15);
        // Blanks alone count as no number, so the confirmation is refused with the scripted
        // message, the dialog stays open and Tag stays empty.
        testo("txNumeroDoc")->setText(QStringLiteral("   "));
        clic(d, "cmdConfermaOrdine");
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.Tag(), QString());
        testo("txNumeroDoc")->setText(QStringLiteral("N-1"));
        // Overrides the preset kind, which was 2, so the 1 read after closing is the user's
        // choice.
        trova<QRadioButton>(d, "opTipoOrdine_1")->click();
        clic(d, "cmdConfermaOrdine");
        EXPECT_FALSE(d.isVisible());
    });
    dialogo->ShowOrdine(QStringLiteral("Comune"), QStringLiteral("Fattura 7"));
    EXPECT_EQ(dialogo->Tag(), QStringLiteral("OK"));
    EXPECT_EQ(dialogo->opTipoOrdine(), 1);
    // The getters are read after the dialog has closed, as a caller would do; closing does not
    // clear the fields.
    EXPECT_EQ(dialogo->txNumeroDoc(), QStringLiteral("N-1"));
}

TEST_F(frmDatoFeTest, AnUnreadableDateOrNoReferenceOffersNoDate) {
    // The contract is the only reference, so kind 1 is preset. Its number is filled, so only the
    // date is in question.
    modello.FatturaElettronicaBody->DatiGenerali->DatiContratto->Add(QStringLiteral("K"), QStringLiteral("31/02/x"),
                                                                      QString(), QString(), QString(), QString());
    mentreAperto([&](frmDatoFe& d) {
        EXPECT_TRUE(trova<QRadioButton>(d, "opTipoOrdine_1")->isChecked());
        EXPECT_FALSE(d.dpDataDocumento().isValid());
        // A missing date does not stop the confirmation; only the number is mandatory.
        clic(d, "cmdConfermaOrdine");
    });
    dialogo->ShowOrdine(QString(), QString());
    EXPECT_EQ(dialogo->Tag(), QStringLiteral("OK"));
    EXPECT_FALSE(dialogo->dpDataDocumento().isValid());
}

TEST_F(frmDatoFeTest, CancelAndTitleBarCountAsCancelled) {
    // Each way of cancelling below starts from a Tag of "OK" left by a confirmation. Otherwise an
    // empty Tag at the end would prove nothing.
    mentreAperto([&](frmDatoFe& d) { clic(d, "cmdConfermaDestinazione"); });
    dialogo->ShowPecDest(QStringLiteral("ABCDEFG"), QString(), QString(), QString());
    ASSERT_EQ(dialogo->Tag(), QStringLiteral("OK"));
    // The shows do not reset Tag; the buttons do.
    mentreAperto([&](frmDatoFe& d) { clic(d, "cmdAnnulla"); });
    dialogo->ShowPecDest(QString(), QString(), QString(), QString());
    EXPECT_EQ(dialogo->Tag(), QString());
    // Confirms again to restore "OK" before trying the order panel's own cancel button.
    mentreAperto([&](frmDatoFe& d) { clic(d, "cmdConfermaDestinazione"); });
    dialogo->ShowPecDest(QStringLiteral("ABCDEFG"), QString(), QString(), QString());
    mentreAperto([&](frmDatoFe& d) { clic(d, "CmdAnnullaOrdine"); });
    dialogo->ShowOrdine(QString(), QString());
    EXPECT_EQ(dialogo->Tag(), QString());
    mentreAperto([&](frmDatoFe& d) {
        clic(d, "cmdConfermaDestinazione");
        EXPECT_FALSE(d.isVisible());
    });
    dialogo->ShowPecDest(QStringLiteral("ABCDEFG"), QString(), QString(), QString());
    // close() stands for the title bar. Unlike the helper's reject(), which leaves Tag alone, it
    // must clear Tag and also set chiusa().
    mentreAperto([&](frmDatoFe& d) { d.close(); });
    dialogo->ShowPecDest(QString(), QString(), QString(), QString());
    EXPECT_EQ(dialogo->Tag(), QString());
    EXPECT_TRUE(dialogo->chiusa());
}

} // namespace
} // namespace bn
