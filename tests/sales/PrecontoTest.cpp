// The pre-bill of a table as the register receives it, on both engines: the
// register program's exchange file and the simulated register's receipt,
// each against its golden file; a register that does not answer, retried
// and then given up; no register at all.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/restaurant/Preconto.h"

#include <QElapsedTimer>
#include <QTest>

namespace bn::test {
namespace {

using namespace bn::ristorante;

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_SALES_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}

RigaOrdine riga(const char* reparto, const char* q, const char* descr, const char* prezzo, const char* sm = "0") {
    RigaOrdine r;
    r.col[0] = QString::fromUtf8(reparto);
    r.col[1] = QStringLiteral("X");
    r.col[2] = QString::fromUtf8(q);
    r.col[3] = QString::fromUtf8(descr);
    r.col[4] = QString::fromUtf8(prezzo);
    r.col[5] = QString::fromUtf8(sm);
    return r;
}

// Table 12: two courses, a discounted dish.
std::vector<RigaOrdine> tavolo12() {
    RigaOrdine p1, p2;
    p1.col[0] = p2.col[0] = QStringLiteral("-1");
    p1.col[3] = QStringLiteral("PORTATA 1");
    p2.col[3] = QStringLiteral("PORTATA 2");
    return {p1, riga("0", "2", "Carbonara", "9,00"), riga("1", "1", "Acqua", "1,50"), p2,
            riga("0", "1", "Tiramisu", "5,00", "-10")};
}

class Preconto : public SalvaVenditaTest {
protected:
    QByteArray preso1() {
        QElapsedTimer t;
        t.start();
        QByteArray b = preso(1);
        while (b.isEmpty() && t.elapsed() < 5000) {
            QTest::qWait(50);
            b = preso(1);
        }
        return b;
    }
};

TEST_P(Preconto, TheRegisterProgramTakesTheExchangeFile) {
    auto p = programma({});
    EXPECT_EQ(StampaPreconto(12, tavolo12()), EsitoPreconto::Inviato);
    EXPECT_EQ(preso1(), golden("preconto_tavolo_12.txt"));
}

TEST_P(Preconto, TheSimulatedRegisterPrintsIt) {
    DEMO& d = demo();
    EXPECT_EQ(StampaPreconto(12, tavolo12()), EsitoPreconto::Inviato);
    EXPECT_EQ(d.RicevuteTesto().join('\n').toUtf8() + '\n', golden("preconto_tavolo_12_demo.txt"));
}

// A register that does not answer: asked again after a 5-second wait, Yes
// waits once more, No says the receipt is to be issued by hand. With no
// register, nothing is asked and nothing printed.
TEST_P(Preconto, UnreachableRegisterRetriedThenGivenUp) {
    FakeDriver::Config muto;
    muto.risposte.insert(QStringLiteral("VerificaRegistratoreConnesso"), 1);
    FakeDriver& f = finto(muto);
    msgs.expect(QStringLiteral("la connessione con il registratore di cassa non funziona"), mb::Yes);
    msgs.expect(QStringLiteral("la connessione con il registratore di cassa non funziona"), mb::No);
    msgs.expect(QStringLiteral("Lo scontrino fiscale per questa vendita dovrà essere emesso manualmente"), mb::OK);
    const QDateTime inizio = Clock::now();
    EXPECT_EQ(StampaPreconto(12, tavolo12()), EsitoPreconto::Manuale);
    EXPECT_GE(inizio.msecsTo(Clock::now()), 10000) << "two full waits";
    EXPECT_GT(f.chiamate.filter(QStringLiteral("VerificaRegistratoreConnesso")).size(), 4);

    modo(0);
    f.chiamate.clear();
    EXPECT_EQ(StampaPreconto(12, tavolo12()), EsitoPreconto::Inviato);
    EXPECT_TRUE(f.chiamate.isEmpty()) << f.chiamate.join('\n').toStdString();
}

} // namespace

BN_ON_BOTH_ENGINES(Preconto);

} // namespace bn::test
