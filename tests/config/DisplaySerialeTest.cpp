/*
 * Checks the bytes sent to the serial customer display and the panels that edit the serial
 * settings. Both sides meet in the settings store: a panel writes a section, and the display
 * functions read their port from SERDISPLAY. The port is a number, which the PorteSeriali section
 * turns into a device, so number 5 can lead to one end of a pseudo-terminal pair while the test
 * reads the other.
 */
#include "config/DisplaySeriale.h"

#include "config/frmDisplay.h"
#include "core/SettingsStore.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SettingsFixture.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSerialPort>

namespace bn::test {
namespace {

const QString kApp = QStringLiteral("Banconova");

class DisplaySerialeTest : public SettingsFixture {
protected:
    void imposta(const char* sezione, const char* chiave, const QString& valore) {
        SaveSetting(kApp, QString::fromLatin1(sezione), QString::fromLatin1(chiave), valore);
    }
    // The keys of a section the store holds, among the serial ones.
    QStringList chiavi(const QString& sezione) {
        // The marker tells a key that is absent from one saved empty, as the port is when none was
        // chosen.
        QStringList out;
        for (const char* k : {"port", "Speed", "Parity", "Bit", "Stop", "Delay"})
            if (GetSetting(kApp, sezione, QString::fromLatin1(k), QStringLiteral("<none>")) != u"<none>")
                out << QString::fromLatin1(k);
        return out;
    }
    // Waits until the expected number of bytes has come or nothing arrives for three seconds. The
    // last short wait collects surplus bytes, so a command that sends too much fails the
    // comparison.
    static QByteArray leggi(QSerialPort& p, int quanti) {
        QByteArray r;
        while (r.size() < quanti && p.waitForReadyRead(3000))
            r += p.readAll();
        p.waitForReadyRead(100);
        return r + p.readAll();
    }
};

TEST_F(DisplaySerialeTest, TheDisplayReceivesExactlyItsCommandsAndLines) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    imposta("PorteSeriali", "COM5", pty.end(0));
    QSerialPort display(pty.end(1));
    ASSERT_TRUE(display.open(QIODevice::ReadOnly));

    // The order matters: two failures come first, so the success on port 5 shows that a failed
    // attempt leaves nothing behind that blocks the next.
    imposta("SERDISPLAY", "port", QString()); // an empty port answers false
    EXPECT_FALSE(InitDisplay());
    imposta("SERDISPLAY", "port", "9"); // no such device
    EXPECT_FALSE(DisplayEscPos("A", "B"));
    imposta("SERDISPLAY", "port", "5"); // after a failed port the next call works
    ASSERT_TRUE(InitDisplay());
    EXPECT_EQ(leggi(display, 2), QByteArray("\x1b\x40", 2));
    ASSERT_TRUE(DisplayEscPos("PROVA PROVA PROVA", "TEST TEST TEST"));
    const QByteArray atteso = QByteArray("\x0c\x1f\x24\x01\x01"
                                         "PROVA PROVA PROVA"
                                         "\x1f\x24\x01\x02"
                                         "TEST TEST TEST");
    // Five command bytes, 17 characters, four command bytes and 14 characters make 40, the number
    // the read below waits for.
    EXPECT_EQ(atteso.size(), 40);
    EXPECT_EQ(leggi(display, 40), atteso);
}

TEST_F(DisplaySerialeTest, ThePanelsReadDefaultsAndWriteOnlyTheirSection) {
    {
        frmDisplay d;
        EXPECT_EQ(d.Display->cbPorta->currentIndex(), -1);
        EXPECT_EQ(d.Display->cbVelocita->currentText(), "9600");
        EXPECT_EQ(d.Display->cbParita->currentText(), "n");
        EXPECT_EQ(d.Display->cbBit->currentText(), "8");
        EXPECT_EQ(d.Display->cbStop->currentText(), "1");
        // The buttons' signal is raised directly. Cancel must leave the section without a single
        // key, so defaults that were only shown are not stored.
        emit d.Display->cmdAnnulla->Click();
        EXPECT_TRUE(chiavi("SERDISPLAY").isEmpty());
        emit d.Display->cmdSalva->Click();
        EXPECT_EQ(GetSetting(kApp, "SERDISPLAY", "port", "x"), ""); // no port chosen
        EXPECT_EQ(GetSetting(kApp, "SERDISPLAY", "Speed", "x"), "9600");
    }
    imposta("ESP-X", "Parity", "O");
    // The speed is read as a number, so "19200.0" selects 19200. The parity is matched as text, so
    // a capital O selects nothing.
    imposta("ESP-X", "Speed", "19200.0");
    {
        frmConfiguraESCPOS e("X");
        EXPECT_EQ(e.pannello->cbParita->currentIndex(), -1) << "O is not o";
        EXPECT_EQ(e.pannello->cbVelocita->currentText(), "19200");
        EXPECT_EQ(e.txDelay->text(), "40"); // what the printing uses without the key
        e.txDelay->setText("1a2");
        emit e.cmdAnnulla->Click();
    }
    // Only the two keys set above are there: cancelling dropped the edited delay.
    EXPECT_EQ(chiavi("ESP-X").size(), 2);
    {
        frmConfiguraESCPOS e("X");
        e.txDelay->setText("1a2");
        e.pannello->cbParita->setCurrentIndex(2);
        emit e.cmdSalva->Click();
    }
    // Characters that are not digits are dropped on saving, so "1a2" becomes 12.
    EXPECT_EQ(GetSetting(kApp, "ESP-X", "Delay", ""), "12");
    EXPECT_EQ(GetSetting(kApp, "ESP-X", "Parity", ""), "o");
    EXPECT_TRUE(chiavi("ESP-LABELS").isEmpty());
    {
        frmConfiguraESCPOS e("Y");
        emit e.cmdSalva->Click();
    }
    EXPECT_EQ(GetSetting(kApp, "ESP-Y", "Delay", ""), "40"); // opening and saving changes nothing
}

} // namespace
} // namespace bn::test
