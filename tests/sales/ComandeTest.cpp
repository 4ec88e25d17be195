// Kitchen tickets on both engines: one per department from the stored rows
// of a saved sale and the instant one of the rows on the screen, as the
// register program receives them (compared with the golden exchange
// files) and as the in-process register takes them; a ticket the register
// refuses is reported and not counted.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/Comande.h"

#include <QElapsedTimer>
#include <QTest>

namespace bn::test {
namespace {

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_SALES_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}

class Comande : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        impostazione("CONFIG", "RITARDOSCONTRINIREPARTO", "0");
    }
    // The k-th document the register program took, once it has taken it.
    QByteArray ticket(int k) {
        QElapsedTimer t;
        t.start();
        QByteArray b = preso(k);
        while (b.isEmpty() && t.elapsed() < 30000) {
            QTest::qWait(50);
            b = preso(k);
        }
        return b;
    }
    // A saved sale 77 with articles of departments 2, 0, 2, a comment and a
    // monopoly row, which no ticket lists.
    void venditaSalvata() {
        const char* riga = "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCBREVE, "
                           "RV_QUANTITA, RV_REPARTO) VALUES ('NEG1', 77, ?, ?, ?, ?, ?, ?)";
        exec(riga, {100, "A", "V1", "Vino rosso", 2, 2});
        exec(riga, {200, "A", "P1", "Pasta", 1.5, 0});
        exec(riga, {300, "C", "*COMMENTO*", "ben cotta", 0, QVariant()});
        exec(riga, {400, "A", "V2", QVariant(), 1, 2});
        exec(riga, {500, "M", "T1", "Sigarette", 1, 1});
        // Another sale's row is not this one's.
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCBREVE, RV_QUANTITA, "
             "RV_REPARTO) VALUES ('NEG1', 78, 100, 'A', 'X', 'Altro', 1, 0)");
    }
};

TEST_P(Comande, OneTicketPerDepartmentReachesTheRegisterProgram) {
    auto p = programma({"--documents", "2"});
    venditaSalvata();
    EXPECT_EQ(comande::stampaScontriniComanda(conn(), 77), 2);
    EXPECT_EQ(ticket(1), golden("comanda_reparto_0.txt"));
    EXPECT_EQ(ticket(2), golden("comanda_reparto_2.txt"));
    EXPECT_TRUE(preso(3).isEmpty());
    // A sale without article rows prints nothing.
    EXPECT_EQ(comande::stampaScontriniComanda(conn(), 79), 0);
}

TEST_P(Comande, TheInstantTicketListsTheRowsOnTheScreen) {
    auto p = programma({});
    digita("A1");
    vendita->stSubt_Click();
    digita("A2");
    EXPECT_TRUE(comande::stampaComandaIstantanea(vendita->righe(), QString()));
    EXPECT_EQ(ticket(1), golden("comanda_istantanea.txt"));
}

TEST_P(Comande, InProcessTheTicketsAreNonFiscalDocumentsAndARefusalIsNotCounted) {
    venditaSalvata();
    DEMO& d = demo();
    EXPECT_EQ(comande::stampaScontriniComanda(conn(), 77), 2);
    EXPECT_EQ(d.RicevuteTesto().join('\n').count("---- N.Rif. 77----"), 2) << d.RicevuteTesto().join('\n').toStdString();

    // The register refuses the text lines: the refusal is told once, the
    // ticket is not counted and no further ticket is tried.
    FakeDriver::Config rifiuta;
    rifiuta.risposte.insert(QStringLiteral("InviaTesto"), 14);
    FakeDriver& f = finto(rifiuta);
    msgs.expect(QStringLiteral("Il registratore di cassa ha rifiutato l'operazione (14)"), mb::OK);
    EXPECT_EQ(comande::stampaScontriniComanda(conn(), 77), 0);
    EXPECT_EQ(f.chiamate.filter(QStringLiteral("InviaTesto")).size(), 1) << f.chiamate.join('\n').toStdString();
}

} // namespace

BN_ON_BOTH_ENGINES(Comande);

} // namespace bn::test
