// The window of the fiscal-journal prints, offscreen: each request reaches
// the register front as its exchange record or its driver call.
#include "documents/frmStampaMemoriaFiscale.h"

#include "base/Clock.h"
#include "widgets/stMultiButton.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/TestClock.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

namespace bn::test {
namespace {

class MemoriaFiscaleTest : public RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
    }
    // The exchange file handed over, taken away as the register program would.
    QByteArray preso() {
        const QString file = dataFolder() + QStringLiteral("SCONTR1.TXT");
        const QByteArray b = readBytes(file);
        // Without the removal, a request that sends nothing would seem to have sent the record of
        // the case before it.
        QFile::remove(file);
        return b;
    }
    // Fixes today as 13 December 2026, the date the window is expected to propose.
    ClockGuard clock{QDateTime(QDate(2026, 12, 13), QTime(9, 30))};
};

TEST_F(MemoriaFiscaleTest, TheWindowOpensOnTheDateRangeOfToday) {
    frmStampaMemoriaFiscale w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Stampe del registro fiscale");
    EXPECT_EQ(w.tipo(), frmStampaMemoriaFiscale::DaDataAData);
    EXPECT_TRUE(w.ckTipo[1]->isChecked());
    EXPECT_EQ(w.dpDaData->date(), QDate(2026, 12, 13));
    EXPECT_EQ(w.dpAData->date(), QDate(2026, 12, 13));
    EXPECT_EQ(w.txDaChiusura->text(), "1");
    EXPECT_EQ(w.txAChiusura->text(), "1");
    EXPECT_TRUE(w.cmdStampaChiusure->isVisible());
    EXPECT_TRUE(w.picDate->isVisible());
    EXPECT_FALSE(w.picNumeri->isVisible());
    // The whole journal needs no range, so both range panels and the closures button disappear.
    w.ckTipo[0]->click();
    EXPECT_FALSE(w.cmdStampaChiusure->isVisible());
    EXPECT_FALSE(w.picDate->isVisible() || w.picNumeri->isVisible());
    // A second click on the chosen kind must not clear it, since one kind has to stay selected.
    w.ckTipo[0]->click();
    EXPECT_TRUE(w.ckTipo[0]->isChecked());
}

TEST_F(MemoriaFiscaleTest, TheRangesStayInOrder) {
    frmStampaMemoriaFiscale w;
    // The bound changed last wins and pulls the other along. Both dates start on the 13th, so a
    // start on the 20th moves the end to the 20th, and an end on the 1st then moves the start back
    // to the 1st.
    w.dpDaData->setDate(QDate(2026, 12, 20));
    EXPECT_EQ(w.dpAData->date(), QDate(2026, 12, 20));
    w.dpAData->setDate(QDate(2026, 12, 1));
    EXPECT_EQ(w.dpDaData->date(), QDate(2026, 12, 1));
    w.txAChiusura->setText(QStringLiteral("3"));
    w.txDaChiusura->setText(QStringLiteral("7"));
    EXPECT_EQ(w.txAChiusura->text(), "7");
    // Lowering the start to 5 keeps the range 5 to 7 in order; the end set to 2 then crosses it
    // and takes the start down to 2.
    w.txDaChiusura->setText(QStringLiteral("5"));
    w.txAChiusura->setText(QStringLiteral("2"));
    EXPECT_EQ(w.txDaChiusura->text(), "2");
}

TEST_F(MemoriaFiscaleTest, EachRequestGivesItsExchangeRecords) {
    modo(2);
    struct Caso {
        const char* nome;
        frmStampaMemoriaFiscale::Tipo tipo;
        int pulsante; // 0 full detail, 1 closures only, 2 stop
        QByteArray atteso;
    };
    // As the cases show, the number after "@," depends on button and kind: 6 for full detail by
    // dates, 5 for full detail by closures, 2 for closures only with either range, 0 for stop,
    // which carries no range.
    const std::vector<Caso> casi = {
        // No request means the whole journal: "totale" sends nothing at all.
        {"dettaglio con totale", frmStampaMemoriaFiscale::Totale, 0, ""},
        {"chiusure con totale", frmStampaMemoriaFiscale::Totale, 1, ""},
        {"interrompi con totale", frmStampaMemoriaFiscale::Totale, 2, "@,0\r\n-\r\n"},
        {"dettaglio per date", frmStampaMemoriaFiscale::DaDataAData, 0, "@,6,2026-12-01,2026-12-13\r\n-\r\n"},
        {"chiusure per date", frmStampaMemoriaFiscale::DaDataAData, 1, "@,2,2026-12-01,2026-12-13\r\n-\r\n"},
        {"dettaglio per chiusure", frmStampaMemoriaFiscale::DaChiusuraAChiusura, 0, "@,5, 4, 12\r\n-\r\n"},
        {"chiusure per numeri", frmStampaMemoriaFiscale::DaChiusuraAChiusura, 1, "@,2, 4, 12\r\n-\r\n"},
        {"interrompi", frmStampaMemoriaFiscale::DaChiusuraAChiusura, 2, "@,0\r\n-\r\n"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        frmStampaMemoriaFiscale w;
        w.show();
        // The upper bounds go in first, so no entry crosses the other and the ranges stay as
        // typed.
        w.dpAData->setDate(QDate(2026, 12, 13));
        w.dpDaData->setDate(QDate(2026, 12, 1));
        w.txAChiusura->setText(QStringLiteral("12"));
        w.txDaChiusura->setText(QStringLiteral("4"));
        // The enum value serves as the index into ckTipo, so the order of the two must agree.
        w.ckTipo[static_cast<size_t>(c.tipo)]->click();
        stMultiButton* b[] = {w.cmdStampaTotale, w.cmdStampaChiusure, w.cmdInterrompiStampa};
        b[c.pulsante]->click();
        EXPECT_EQ(preso(), c.atteso);
    }
}

TEST_F(MemoriaFiscaleTest, TheInProcessRegisterGetsTheRangesItself) {
    modo(1);
    // The factory is registered under number 1 before the register is set to model 1, so that
    // driver() below can hand out the fake.
    RegistraDriver(1, [] { return std::make_unique<FakeDriver>(); });
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    auto* d = dynamic_cast<FakeDriver*>(reg().driver());
    // Fatal, because d is dereferenced at the end of the test.
    ASSERT_NE(d, nullptr);
    frmStampaMemoriaFiscale w;
    w.show();
    w.ckTipo[2]->click();
    w.txAChiusura->setText(QStringLiteral("12"));
    // The fraction is dropped and not rounded: the driver call below gets 4, not 5.
    w.txDaChiusura->setText(QStringLiteral("4,6"));
    w.cmdStampaChiusure->click();
    w.ckTipo[1]->click();
    w.cmdStampaTotale->click();
    // The range that does not apply is still passed, as zeros: 1899-12-30 for dates, 0 for closure
    // numbers. The filter leaves out other calls the fake has noted.
    EXPECT_EQ(d->chiamate.filter(QStringLiteral("StampaDGFE")),
              (QStringList{QStringLiteral("StampaDGFE(2, 1899-12-30, 1899-12-30, 4, 12)"),
                           QStringLiteral("StampaDGFE(6, 2026-12-13, 2026-12-13, 0, 0)")}));
}

} // namespace
} // namespace bn::test
