// The gift receipt on both engines, through the register program's exchange
// files compared byte for byte with golden files; its code; a register that
// is not ready.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/ScontrinoCortesia.h"

#include <QThread>

namespace bn::test {
namespace {

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_SALES_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}

class ScontrinoCortesiaTest : public SalvaVenditaTest {
protected:
    // A receipt of id 123: a comment, a pasta of department 2 and twelve
    // bottles of department 1, listed by department.
    void righe() {
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_QUANTITA, RV_DESCRIZIONE, "
             "RV_REPARTO) VALUES ('NEG1', 123, 100, 'A', 1, 'Pasta di semola', 2), "
             "('NEG1', 123, 200, 'C', 0, 'Auguri!', 0), ('NEG1', 123, 300, 'A', 12, 'Vino rosso', 1), "
             "('NEG1', 124, 100, 'A', 3, 'Altra vendita', 0)");
    }
    static void ini(const char* chiave, const char* valore) {
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QString::fromLatin1(chiave),
                                       QString::fromLatin1(valore), gIniFile));
    }
    // The document the register program took, once it has taken it.
    QByteArray atteso() {
        for (int i = 0; i < 100 && preso().isEmpty(); ++i) QThread::msleep(50);
        return preso();
    }
};

TEST_P(ScontrinoCortesiaTest, CodeIsTheSaleIdWithItsCheckDigit) {
    EXPECT_EQ(codiceScontrinoRegalo(123), "9990000001231");
    EXPECT_EQ(codiceScontrinoRegalo(987654321).size(), 13);
    EXPECT_TRUE(codiceScontrinoRegalo(987654321).startsWith("999987654321"));
}

TEST_P(ScontrinoCortesiaTest, DefaultTextsAndTheArticlesOnly) {
    righe();
    auto p = programma({});
    StampaScontrinoRegalo(conn(), 123);
    EXPECT_EQ(atteso(), golden("scontrino_regalo.txt"));
}

// A blank line 3 is left out, a text of its own printed, a blank title is an
// empty line.
TEST_P(ScontrinoCortesiaTest, TextsOfTheIniFile) {
    righe();
    ini("SCONTRINOREGALOTX1", "");
    ini("SCONTRINOREGALOTX2", "CAMBIO MERCE IN NEGOZIO");
    ini("SCONTRINOREGALOTX3", " ");
    auto p = programma({});
    StampaScontrinoRegalo(conn(), 123);
    EXPECT_EQ(atteso(), golden("scontrino_regalo_testi.txt"));
}

// A register still holding a document: the operator is asked, and a No sends
// nothing.
TEST_P(ScontrinoCortesiaTest, RegisterNotReadyAndTheOperatorGivesUp) {
    righe();
    modo(2);
    QFile vecchio(fileScambio(1));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("PRECEDENTE\r\n");
    vecchio.close();
    msgs.expect("scontrino ancora non emesso", mb::No);
    StampaScontrinoRegalo(conn(), 123);
    QFile f(fileScambio(1));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("PRECEDENTE\r\n"));
}

} // namespace

BN_ON_BOTH_ENGINES(ScontrinoCortesiaTest);

} // namespace bn::test
