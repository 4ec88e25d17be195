/*
 * Checks the serial parameter strings and the saving of service printers, through the window and
 * through salvaStampanteServizio. The string test needs no database, while the others run on a
 * test database for each engine. The fixture replaces the window's lists of ports and printers and
 * its lock function, so results do not depend on the machine. Each save takes a table lock, and
 * the tests read LOCKS afterwards to see that none remains.
 */
#include "config/frmStampantiRistorazione.h"
#include "db/TableLocks.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/stMultiButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace bn::test {
namespace {

// The table names arrive in one string, separated by bars. There is a single attempt, whose result
// goes straight back to the caller.
bool bloccaSubito(db::Connection& c, const QString& elenco) {
    return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
}

TEST(ParametriSeriali, AcceptedAndRefusedStrings) {
    struct Caso {
        const char* parametri;
        const char* messaggio; // a piece of it; empty when accepted
    };
    // Letters pass in either case and blanks around a part are allowed, but they count towards the
    // length: "9600 ,e , 7 ,2" has 14 characters and passes, while "9600 , e , 7 , 2" has 16 and
    // is too long although each part is valid.
    const Caso casi[] = {
        {"9600,n,8,1", ""},
        {"19200,N,8,1.5", ""},
        {"9600 ,e , 7 ,2", ""},
        {"14400,m,4,1", ""},
        {"256000,S,5,2", ""},
        {"", "Indicare parametri di collegamento seriale"},
        {"   ", "Indicare parametri di collegamento seriale"},
        {"9600,n,8", "Parametri di collegamento seriale errati"},
        {"9600,n,8,1,5", "Parametri di collegamento seriale errati"},
        {"9601,n,8,1", "velocità collegamento seriale errata"},
        {"9600,x,8,1", "parità errata"},
        {"9600,n,9,1", "numero di bit errato"},
        {"9600,n,8,3", "numero di bit di stop errato"},
        {"9600 , e , 7 , 2", "Parametri di collegamento seriale troppo lunghi"},
    };
    for (const Caso& c : casi) {
        const QString p = problemaParametriSeriali(QString::fromUtf8(c.parametri));
        if (*c.messaggio == 0)
            EXPECT_TRUE(p.isEmpty()) << c.parametri << ": " << p.toStdString();
        else
            EXPECT_TRUE(p.startsWith(QString::fromUtf8(c.messaggio)))
                << c.parametri << ": " << p.toStdString();
    }
}

class StampantiServizioTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The base may have skipped or failed, and then there may be no test database to ask for a
        // connection string.
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
        // COM20 lies above the window's limit of COM16, so only COM3 should be offered.
        frmStampantiRistorazione::portiDisponibili() = [] { return QStringList{"COM3", "COM20"}; };
        frmStampantiRistorazione::stampantiInstallate() = [] { return QStringList{"Cucina", "Bar"}; };
        // The lock function is shared by all windows, so the previous one is kept here and put
        // back in TearDown.
        m_blocco = frmStampantiRistorazione::blocco();
        frmStampantiRistorazione::blocco() = bloccaSubito;
    }
    void TearDown() override {
        frmStampantiRistorazione::blocco() = m_blocco;
        // Otherwise later tests would run under the workstation name set by the last one.
        db::setComputerNameOverride(QString());
        ServicesTest::TearDown();
    }
    template <typename T> static T* trova(QWidget& f, const char* nome) {
        T* w = f.findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    std::function<bool(db::Connection&, const QString&)> m_blocco;
};

TEST_P(StampantiServizioTest, AQueueAndASerialPortAreStoredAndNoLockStays) {
    frmStampantiRistorazione f;
    // opens on a new serial printer: the ports up to COM16, the first chosen
    EXPECT_EQ(f.cbStampante->count(), 1);
    EXPECT_EQ(f.cbStampante->currentText(), "COM 3");
    EXPECT_EQ(f.txComPars->text(), "19200,n,8,1");
    // Nothing has been entered yet, so there is nothing to confirm.
    EXPECT_FALSE(f.cmdConferma->isEnabled());
    f.txDescrizione->setText("Cucina calda");
    f.txComPars->setText("9600 ,e , 7 ,2");
    ASSERT_TRUE(f.cmdConferma_Click());
    EXPECT_EQ(f.lbID->text(), "1");

    f.cmdNuovo_Click();
    f.txDescrizione->setText("Bar");
    // The type comes before the index, because it decides what the list holds: index 1 is "Bar"
    // only among the installed printers.
    emit f.opTipo[0]->click();
    f.cbStampante->setCurrentIndex(1);
    f.txComPars->setText("19200,n,8,1");
    ASSERT_TRUE(f.cmdConferma_Click());
    // A serial printer stores its port and no driver, a Windows one its queue name and no port.
    // The parameters are kept as typed, blanks included.
    EXPECT_EQ(rows("SELECT PR_CODICE, PR_DESCRIZIONE, PR_TYPE, PR_COMPORT, PR_COM_DRIVER, PR_COM_PARMS FROM "
                   "PRINTERS ORDER BY PR_CODICE"),
              (QStringList{"1|Cucina calda|S|3|<null>|9600 ,e , 7 ,2", "2|Bar|W|<null>|Bar|19200,n,8,1"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    EXPECT_EQ(f.LV->topLevelItemCount(), 2);

    // a stored printer changes in place
    f.LV_Click(f.LV->topLevelItem(0));
    EXPECT_EQ(f.cbStampante->currentText(), "COM 3");
    f.txDescrizione->setText("Cucina fredda");
    ASSERT_TRUE(f.cmdConferma_Click());
    EXPECT_EQ(scalar("SELECT PR_DESCRIZIONE FROM PRINTERS WHERE PR_CODICE=1").toString(), "Cucina fredda");
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRINTERS"), 2);

    // a refused string writes nothing
    f.cmdNuovo_Click();
    f.txDescrizione->setText("Pizzeria");
    f.txComPars->setText("9600,n,8");
    // Announced before the click, since the message appears while cmdConferma_Click() runs.
    msgs.expect("Parametri di collegamento seriale errati", 1);
    EXPECT_FALSE(f.cmdConferma_Click());
    // Still enabled, so the string can be corrected and confirmed again.
    EXPECT_TRUE(f.cmdConferma->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRINTERS"), 2);
}

TEST_P(StampantiServizioTest, TwoWorkstationsSaveInTurnWithoutWaitingForEachOther) {
    auto altra = tdb().connect();
    // Code 0 means a printer not stored yet. The save writes the new code into the struct, so
    // saving the first one again changes its row and the count stays at 2.
    StampanteServizio a{0, "Cucina", false, "", 3, "9600,n,8,1"};
    StampanteServizio b{0, "Bar", true, "Bar", 0, "19200,n,8,1"};
    // The name is switched before each save so that the two connections act as different
    // workstations. A lock left by one would make the other's single attempt fail.
    db::setComputerNameOverride("CASSA1");
    ASSERT_TRUE(salvaStampanteServizio(conn(), a, bloccaSubito));
    db::setComputerNameOverride("CASSA2");
    ASSERT_TRUE(salvaStampanteServizio(*altra, b, bloccaSubito));
    db::setComputerNameOverride("CASSA1");
    a.descrizione = "Cucina 2";
    ASSERT_TRUE(salvaStampanteServizio(conn(), a, bloccaSubito));
    EXPECT_NE(a.codice, b.codice);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PRINTERS"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters, here
// the engines.
BN_ON_BOTH_ENGINES(StampantiServizioTest);

} // namespace
} // namespace bn::test
