/*
 * Checks the register commands given apart from the sale lines: drawer, fiscal closure, reprint,
 * fiscal memory and customer display. The mode set with modo() decides the route: 2 writes the
 * command to the exchange file SCONTR1.TXT, 1 calls the driver held by the front, and 0 has no
 * register to send to. Tests in mode 2 compare the exact bytes of the file and must take it away
 * before the next command, because a file still waiting blocks it. Tests in mode 1 look at the
 * calls the driver received, or at how its refusals and errors are reported.
 */
#include "register/RegisterCommands.h"

#include "core/SettingsCatalogue.h"
#include "register/drivers/demo/DEMO.h"
#include "tests/register/RegisterFixture.h"

namespace bn::test {
namespace {

class RegisterCommandsTest : public RegisterFixture {
protected:
    QString scontr() const { return dataFolder() + QStringLiteral("SCONTR1.TXT"); }
    // The exchange file a command handed over, taken away as the register program would.
    QByteArray prendi() {
        const QByteArray bytes = readBytes(scontr());
        QFile::remove(scontr());
        return bytes;
    }
    // Sets up the simulated register with a receipt opened on it. The record is emptied last, so
    // it shows neither the connection test of the set-up nor the opening, only the commands of the
    // test.
    DEMO& demo() {
        msgs.expect(QStringLiteral("modalità RT"), mb::OK);
        reg().setModelloRegistratore(0);
        auto* d = dynamic_cast<DEMO*>(reg().driver());
        int16_t n = 1;
        ApriScontrino(n);
        d->AzzeraRicevute();
        return *d;
    }
    // Declares the question that ChiusuraFiscale() asks before it does anything, so it has to be
    // called ahead of each closure in a mode that asks.
    void confermaChiusura(int answer = mb::Yes) {
        msgs.expect(QStringLiteral("confermi chiusura fiscale per la cassa n. 1 ?"), answer);
    }
    QDateTime gennaio(int day) const { return QDateTime(QDate(2024, 1, day), QTime(0, 0)); }
};

// Each command is followed by prendi(), which both checks the content and clears the way for the
// next command.
TEST_F(RegisterCommandsTest, CommandsInExchangeFiles) {
    modo(2);
    int16_t n = 1;
    EXPECT_TRUE(ApriCassetto(n));
    EXPECT_EQ(prendi(), QByteArray("X\r\n"));

    // With this setting at 1 the closure is preceded by an "A" line; with 0 only the "C" line is
    // written.
    write(cfg::ReportIVA::CONFIG, QStringLiteral("1"));
    confermaChiusura();
    EXPECT_TRUE(ChiusuraFiscale(n));
    EXPECT_EQ(msgs.shown().last().buttons, 292);
    EXPECT_EQ(msgs.shown().last().title, QStringLiteral("chiusure"));
    EXPECT_EQ(prendi(), QByteArray("A\r\nC\r\n"));

    write(cfg::ReportIVA::CONFIG, QStringLiteral("0"));
    confermaChiusura();
    EXPECT_TRUE(ChiusuraFiscale(n));
    EXPECT_EQ(prendi(), QByteArray("C\r\n"));

    EXPECT_TRUE(RistampaUltimoScontrino());
    EXPECT_EQ(prendi(), QByteArray("2\r\n"));

    QDateTime from = gennaio(1), to = gennaio(31), zero = dataZero();
    int32_t none = 0, first = 3, last = 7;
    // Only the limits that are given get written: request 6 has dates and no numbers, request 5
    // below has numbers and zero dates, and request 0 has neither and becomes just "@,0".
    EXPECT_TRUE(RichiediMemoriaFiscale(6, from, to, none, none));
    EXPECT_EQ(prendi(), QByteArray("@,6,2024-01-01,2024-01-31\r\n-\r\n"));
    EXPECT_TRUE(RichiediMemoriaFiscale(5, zero, zero, first, last));
    EXPECT_EQ(prendi(), QByteArray("@,5, 3, 7\r\n-\r\n")); // the closure numbers reach the program
    EXPECT_TRUE(RichiediMemoriaFiscale(0, zero, zero, none, none));
    EXPECT_EQ(prendi(), QByteArray("@,0\r\n-\r\n"));

    EXPECT_TRUE(DisplayTotale(QString::fromUtf8("Caffè però"), QStringLiteral("1,20")));
    // Accented small letters arrive plain, the amount is aligned right in a line of 20 characters,
    // and the leading sign is written as a single byte.
    EXPECT_EQ(prendi(), QByteArray("\xa7,3,\"Caffe pero\",\"TOTALE          1,20\"\r\n"));
}

// With a document open, the command is added to its file instead of starting a new one, and the
// file is then closed and ready to be collected.
TEST_F(RegisterCommandsTest, CommandWhileADocumentIsOpenGoesIntoItAndClosesIt) {
    modo(2);
    int16_t n = 1;
    invia({1});
    // The fields change places on the way: the description PANE is sent last but written before
    // R1.
    invia({4, 1, 2, 0, QStringLiteral("R1"), QStringLiteral("PANE")});
    EXPECT_TRUE(ApriCassetto(n));
    EXPECT_EQ(prendi(), QByteArray("N,0\r\nR,1,2,PANE,R1\r\nX\r\n"));
    // Zero means that no exchange file is open any longer.
    EXPECT_EQ(gFileScontrino, 0);
}

TEST_F(RegisterCommandsTest, PendingExchangeFileBlocksTheCommands) {
    modo(2);
    // Plays the part of a command that the register program has not yet collected.
    writeBytes(scontr(), "X\r\n");
    int16_t n = 1;
    EXPECT_FALSE(ApriCassetto(n));
    EXPECT_FALSE(RistampaUltimoScontrino());
    EXPECT_FALSE(DisplayTotale(QStringLiteral("PANE"), QStringLiteral("1,00")));
    // The fiscal memory request explains its refusal with a message, while the three commands
    // above just return false.
    msgs.expect(QStringLiteral("Modulo registratore di cassa impegnato"), mb::OK);
    QDateTime d = gennaio(1);
    int32_t none = 0;
    EXPECT_FALSE(RichiediMemoriaFiscale(6, d, d, none, none));
    // The question comes before the file is checked, so the operator confirms first and then sees
    // the error.
    confermaChiusura();
    msgs.expect(QStringLiteral("errore nella chiusura di cassa"), mb::OK);
    EXPECT_FALSE(ChiusuraFiscale(n));
    // The waiting command must be neither overwritten nor extended.
    EXPECT_EQ(readBytes(scontr()), QByteArray("X\r\n"));
}

// The same commands in mode 1, each ending up as a driver call. The list also fixes the order: the
// VAT report goes before the closure, and the reprint passes the zero date and number 0.
TEST_F(RegisterCommandsTest, CommandsOnTheSimulatedRegister) {
    modo(1);
    DEMO& d = demo();
    int16_t n = 1;
    EXPECT_TRUE(ApriCassetto(n));
    write(cfg::ReportIVA::CONFIG, QStringLiteral("1"));
    confermaChiusura();
    EXPECT_TRUE(ChiusuraFiscale(n));
    EXPECT_TRUE(RistampaUltimoScontrino());
    QDateTime from = gennaio(1), to = gennaio(31);
    int32_t none = 0;
    EXPECT_TRUE(RichiediMemoriaFiscale(6, from, to, none, none));
    EXPECT_TRUE(DisplayTotale(QString::fromUtf8("Caffè"), QStringLiteral("1,20")));
    EXPECT_EQ(d.RicevuteTesto(),
              (QStringList{QStringLiteral("InviaAperturaCassetto()"), QStringLiteral("InviaGiornaleIVA()"),
                           QStringLiteral("InviaChiusuraFiscale()"),
                           QStringLiteral("RistampaScontrino(1899-12-30, 0)"),
                           QStringLiteral("StampaDGFE(6, 2024-01-01, 2024-01-31, 0, 0)"),
                           QStringLiteral("Display(Caffe, TOTALE          1,20, 3)")}));
    // In this mode nothing may be written to the exchange folder.
    EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(RegisterCommandsTest, ClosureRefusedByTheRegisterIsNotDone) {
    modo(1);
    FakeDriver::Config config;
    // Any answer but 0 would do for a refusal; here 1 must make the closure return false and show
    // the error message.
    config.risposte[QStringLiteral("InviaChiusuraFiscale")] = 1;
    RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    int16_t n = 1;
    confermaChiusura();
    msgs.expect(QStringLiteral("errore nella chiusura di cassa"), mb::OK);
    EXPECT_FALSE(ChiusuraFiscale(n));
}

// Two ways for a command to fail: an exception from the driver is shown with the name of the
// procedure, while an answer of 300 just makes the reprint return false, with no message declared.
TEST_F(RegisterCommandsTest, DriverFailureOfACommandIsShownAndNotDone) {
    modo(1);
    FakeDriver::Config config;
    config.guasti << QStringLiteral("InviaAperturaCassetto");
    config.risposte[QStringLiteral("RistampaScontrino")] = 300;
    RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
    reg().setComPort(3);
    reg().setModelloRegistratore(1);
    int16_t n = 1;
    msgs.expect(QStringLiteral("Errore 1234: guasto nel driver, in Procedura ApriCassetto"), mb::OK);
    EXPECT_FALSE(ApriCassetto(n));
    EXPECT_FALSE(RistampaUltimoScontrino());
}

TEST_F(RegisterCommandsTest, ClosureAnsweredNoOrWithoutARegister) {
    modo(2);
    int16_t n = 1;
    confermaChiusura(mb::No);
    EXPECT_FALSE(ChiusuraFiscale(n));
    // Answering No must leave no file behind.
    EXPECT_TRUE(QDir(dataFolder()).entryList(QDir::Files).isEmpty());

    modo(0);
    confermaChiusura();
    msgs.expect(QStringLiteral("effettuare la chiusura manuale del registratore di cassa"), mb::OK);
    // Counts as done although nothing is sent, because the operator is told to make the closure by
    // hand. The other commands return false in this mode.
    EXPECT_TRUE(ChiusuraFiscale(n));
    EXPECT_FALSE(ApriCassetto(n));
    EXPECT_FALSE(RistampaUltimoScontrino());
    EXPECT_FALSE(DisplayTotale(QStringLiteral("x"), QStringLiteral("1")));
}

// Only values above zero enable the register among those tried: an empty value, a negative one and
// text that is no number all count as disabled.
TEST_F(RegisterCommandsTest, RegisterIsEnabledUnlessTheModeIsZero) {
    const struct {
        const char* stato;
        bool enabled;
    } cases[] = {{"0", false}, {"1", true}, {"2", true}, {"", false}, {"-1", false}, {"abc", false}};
    for (const auto& c : cases) {
        write(cfg::RDC::Stato, QString::fromLatin1(c.stato));
        EXPECT_EQ(RegistratoreAbilitato(1), c.enabled) << c.stato;
    }
}

TEST_F(RegisterCommandsTest, DisplayLines) {
    // Capitals keep their accents; only the small letters are replaced.
    EXPECT_EQ(testoDisplay(QString::fromUtf8("àèéìòù ÀÈ")), QString::fromUtf8("aeeiou ÀÈ"));
    EXPECT_EQ(rigaTotaleDisplay(QStringLiteral("1,20")), QStringLiteral("TOTALE          1,20"));
    // An amount that is too long loses its beginning: of 17 characters the last 13 remain, which
    // with "TOTALE" and a space make 20.
    EXPECT_EQ(rigaTotaleDisplay(QStringLiteral("12.345.678,90 EUR")), QStringLiteral("TOTALE 45.678,90 EUR"));
}

// No message is declared for the first call, which has to stay silent outside RT mode.
TEST_F(RegisterCommandsTest, RtWarningOnlyInRtMode) {
    gModoRT = false;
    AvvisoRTNonSupportato();
    EXPECT_TRUE(msgs.shown().isEmpty());
    gModoRT = true;
    msgs.expect(QStringLiteral("NON è supportata la modalità RT (Registratore Telematico)"), mb::OK);
    AvvisoRTNonSupportato();
}

} // namespace
} // namespace bn::test
