// The issuing with the program's own windows, offscreen: a refused reissue
// shows the invoice with its errors, and "fine" discards window and model.
#include "einvoice/ui/frmDatoFe.h"

#include "einvoice/ui/bnvFatturaElettronica.h"
#include "widgets/stMultiButton.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestClock.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

// Takes database, shop data and customers from the scripted fixture, but its test swaps the
// scripted windows for the real ones. It has a name of its own so that it can be run on both
// engines.
class EmissioneFinestreTest : public EmissioneTest {};

TEST_P(EmissioneFinestreTest, ARefusedReissueShowsTheInvoiceAndFineDiscardsIt) {
    // Holds the program's clock at 10 March 2024, the day after the date of the invoice below.
    bn::test::ClockGuard orologio(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    // Takes the place of the scripted windows from SetUp, so from here on the model is reached
    // through finestreFE() and not through fin.
    installaFinestreFE();
    Cliente c;
    cliente(c);
    // The amounts agree with each other: 12.20 with VAT at 22 % is 10.00 plus 2.20, and the single
    // row below also comes to 12.20.
    exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                        "TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_ALIVA0, TV_TOTAL0, TV_TOTIVA0) "
                        "VALUES (?, 5, 'F', 9, ?, 12.2, 22, 22, 12.2, 2.2)"),
         {kNegozio, QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DESCRIZIONE, RV_QUANTITA, "
                        "RV_TOTSCO, RV_CODIVA) VALUES (?, 5, 1, 'A', 'Penna', 1, 12.2, 22)"),
         {kNegozio});
    bool emetti = false;
    ASSERT_TRUE(CheckDatiFE(conn(), kNegozio, QStringLiteral("C1"), QStringLiteral("x"), emetti, 0, false));
    msgs.expect(QStringLiteral("Creato documento elettronico in "), 1);
    EmettiFatturaElettronica(conn(), 5, false);
    const QString cartella = gDataPath + QStringLiteral("DOCUMENTIELETTRONICI");
    // The starting point for the second half: one file, whose name must survive the refused
    // reissue.
    ASSERT_EQ(QDir(cartella).entryList({QStringLiteral("*.xml")}), QStringList{QStringLiteral("IT01234567890_E0001.xml")});

    // A meal voucher has no payment method: the new invoice is refused.
    exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_TOTALE, CA_IMPORTO) VALUES (?, 5, 1001, 12.2)"),
         {kNegozio});
    ASSERT_TRUE(CheckDatiFE(conn(), kNegozio, QStringLiteral("C1"), QStringLiteral("x"), emetti, 0, false));
    msgs.expect(QStringLiteral("Si desidera sostituire il file?"), 6);
    bool mostrata = false;
    QStringList pagina;
    // Set before the issuing because that call returns only when the error window is closed. The
    // timer fires once the window's own event loop runs, and does its checks from inside it.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* f = qobject_cast<frmFatturaElettronica*>(w);
            // Other top-level widgets may exist; only a visible invoice window counts, so mostrata
            // stays false if none was shown.
            if (!f || !f->isVisible())
                continue;
            mostrata = true;
            auto* schede = f->FE->findChild<QTabWidget*>(QStringLiteral("tabPagine"));
            // Records which page is in front, before anything else touches the window: it must be
            // the one with the errors.
            if (schede)
                pagina << schede->tabText(schede->currentIndex());
            QWidget* foto = f;
            foto->resize(900, 640);
            if (!qEnvironmentVariableIsEmpty("BN_FOTO_FE"))
                foto->grab().save(qEnvironmentVariable("BN_FOTO_FE"));
            // Closes the window as a user would; without this click the issuing call would not
            // come back.
            QTest::mouseClick(f->cmdFine, Qt::LeftButton);
        }
    });
    EmettiFatturaElettronica(conn(), 5, false);
    EXPECT_TRUE(mostrata);
    EXPECT_EQ(pagina, QStringList{QStringLiteral("ERRORI")});
    // The refusal leaves both traces of the first issue as they were, the file on disk and the
    // name recorded with the sale, even though replacing it had been confirmed.
    EXPECT_EQ(QDir(cartella).entryList({QStringLiteral("*.xml")}), QStringList{QStringLiteral("IT01234567890_E0001.xml")});
    EXPECT_EQ(rows(QStringLiteral("SELECT TV_NOMEFATELE FROM MOVIMENTI_TESTATE")),
              QStringList{QStringLiteral("IT01234567890_E0001")});
    // The model went with the window: the next use loads a fresh one.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmFatturaElettronica*>(w), nullptr);
    // Customer C1 has the code ABCDEFG, so an empty one here shows that no data of the refused
    // invoice is left.
    EXPECT_TRUE(finestreFE().FE().FatturaElettronicaHeader->DatiTrasmissione->CodiceDestinatario.isEmpty());
}

BN_ON_BOTH_ENGINES(EmissioneFinestreTest);

} // namespace
} // namespace bn::fe::test
