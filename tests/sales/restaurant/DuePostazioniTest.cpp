// Two waiters, each at a workstation of its own (a process with the tables
// window), ordering on two tables and on one table at once, on both
// engines: every dish confirmed is on its table once, and a save that meets
// the other workstation's change says so.
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"

#include "sales/restaurant/DocumentoTavolo.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>

namespace bn::test {
namespace {

// One workstation: the window in its own process, with its own settings and
// data folder, answering each line it is sent.
class Postazione {
public:
    Postazione(const QString& connessione, const QString& nome) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_cartella.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_processo.setProcessEnvironment(env);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(QStringLiteral(BN_WAITER_SIM), {connessione, kNegozio, nome, m_cartella.path()});
        EXPECT_TRUE(m_processo.waitForStarted(10000)) << nome;
    }
    ~Postazione() {
        m_processo.write("fine\n");
        m_processo.waitForBytesWritten(10000);
        if (!waitForEnd(m_processo, 30000)) stopProcess(m_processo);
    }
    void invia(const QString& comando) {
        m_processo.write((comando + QLatin1Char('\n')).toUtf8());
        m_processo.waitForBytesWritten(10000);
    }
    // The answer to the line sent last; empty when none came.
    QString risposta() {
        while (!m_processo.canReadLine())
            if (!m_processo.waitForReadyRead(60000)) return {};
        return QString::fromUtf8(m_processo.readLine()).trimmed();
    }
    QString chiedi(const QString& comando) {
        invia(comando);
        return risposta();
    }

private:
    QTemporaryDir m_cartella;
    QProcess m_processo;
};

class DuePostazioniTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (10, 'IVA 10%', 10), "
             "(22, 'IVA 22%', 22)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (0, 'CUCINA', 10), (1, 'BAR', 22)");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('PRI', 'Primi'), ('BEV', 'Bevande')");
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CATMER1, "
             "AR_UDM_VEN) VALUES ('CARB', 'Spaghetti alla carbonara', 'Carbonara', 9, 0, 'PRI', 'pz'), "
             "('AMAT', 'Bucatini all''amatriciana', 'Amatriciana', 8.5, 0, 'PRI', 'pz'), "
             "('ACQUA', 'Acqua naturale', 'Acqua', 1.5, 1, 'BEV', 'pz')");
        // Table 7 is open with a bottle of water.
        const qlonglong id = conn().insertReturningId(
            QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_TAVOLO, TV_LETDOC) "
                           "VALUES ('NEG1', 'V', '007', 'T')"),
            QStringLiteral("TV_ID"));
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_REPARTO, RV_CODART, RV_QUANTITA, "
             "RV_DESCBREVE, RV_DESCRIZIONE, RV_PREZZO, RV_TOTSCO, RV_CODPROMO) VALUES "
             "('NEG1', ?, 100, 'A', 1, 'ACQUA', 1, 'Acqua', 'Acqua naturale', 1.5, 1.5, 0)",
             {id});
    }

    // How many of the article the table's stored order holds.
    double quanti(int tavolo, const char* codice) {
        return scalar("SELECT COALESCE(SUM(RV_QUANTITA), 0) FROM MOVIMENTI_RIGHE INNER JOIN MOVIMENTI_TESTATE "
                      "ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_TIPODOC='V' AND TV_TAVOLO=? AND RV_CODART=?",
                      {ristorante::NumeroTavolo(tavolo), codice})
            .toDouble();
    }
};

// Each waiter at a table of its own, their saves at once, round after
// round: every dish is stored on its own table, and no one is told anything.
TEST_P(DuePostazioniTest, TwoTablesAtOnceKeepEveryDish) {
    Postazione a(tdb().connectionString(), QStringLiteral("SALA1"));
    Postazione b(tdb().connectionString(), QStringLiteral("SALA2"));
    ASSERT_EQ(a.chiedi("apri 3"), "aperto 3");
    ASSERT_EQ(b.chiedi("apri 7"), "aperto 7");
    constexpr int kGiri = 5;
    for (int giro = 0; giro < kGiri; ++giro) {
        ASSERT_EQ(a.chiedi("piatto Spaghetti alla carbonara"), "ok");
        ASSERT_EQ(b.chiedi("piatto Bucatini all'amatriciana"), "ok");
        a.invia("conferma");
        b.invia("conferma");
        EXPECT_EQ(a.risposta(), "esito salvato") << giro;
        EXPECT_EQ(b.risposta(), "esito salvato") << giro;
    }
    EXPECT_EQ(quanti(3, "CARB"), kGiri);
    EXPECT_EQ(quanti(3, "AMAT"), 0);
    EXPECT_EQ(quanti(7, "AMAT"), kGiri);
    EXPECT_EQ(quanti(7, "CARB"), 0);
    EXPECT_EQ(quanti(7, "ACQUA"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// Both waiters on one table, both confirming at once: one order is stored,
// the other waiter is told the table changed under them and nothing of
// theirs is written; opening the table again and confirming stores their
// dish as well. A free table and a table already open.
TEST_P(DuePostazioniTest, OneTableAtOnceStoresEachDishOnce) {
    const struct {
        int tavolo;
        const char* avviso;
        double acqua;
    } casi[] = {
        {6, "aperto da un'altra postazione", 0},
        {7, "modificata da un'altra postazione", 1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tavolo);
        Postazione a(tdb().connectionString(), QStringLiteral("SALA1"));
        Postazione b(tdb().connectionString(), QStringLiteral("SALA2"));
        const QString apri = QStringLiteral("apri %1").arg(c.tavolo);
        ASSERT_EQ(a.chiedi(apri), QStringLiteral("aperto %1").arg(c.tavolo));
        ASSERT_EQ(b.chiedi(apri), QStringLiteral("aperto %1").arg(c.tavolo));
        ASSERT_EQ(a.chiedi("piatto Spaghetti alla carbonara"), "ok");
        ASSERT_EQ(b.chiedi("piatto Bucatini all'amatriciana"), "ok");
        a.invia("conferma");
        b.invia("conferma");
        const QString esitoA = a.risposta();
        const QString esitoB = b.risposta();
        const bool vinceA = esitoA == QLatin1String("esito salvato");
        EXPECT_NE(vinceA, esitoB == QLatin1String("esito salvato")) << esitoA << " / " << esitoB;
        const QString perso = vinceA ? esitoB : esitoA;
        EXPECT_TRUE(perso.contains(QLatin1String(c.avviso))) << perso;
        EXPECT_EQ(quanti(c.tavolo, vinceA ? "CARB" : "AMAT"), 1);
        EXPECT_EQ(quanti(c.tavolo, vinceA ? "AMAT" : "CARB"), 0) << "nothing of the refused save";

        // The other waiter takes the table again and confirms the dish.
        Postazione& secondo = vinceA ? b : a;
        ASSERT_EQ(secondo.chiedi(apri), QStringLiteral("aperto %1").arg(c.tavolo));
        ASSERT_EQ(secondo.chiedi(vinceA ? "piatto Bucatini all'amatriciana" : "piatto Spaghetti alla carbonara"),
                  "ok");
        EXPECT_EQ(secondo.chiedi("conferma"), "esito salvato");
        EXPECT_EQ(quanti(c.tavolo, "CARB"), 1);
        EXPECT_EQ(quanti(c.tavolo, "AMAT"), 1);
        EXPECT_EQ(quanti(c.tavolo, "ACQUA"), c.acqua);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_TAVOLO=?",
                        {ristorante::NumeroTavolo(c.tavolo)}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    }
}

// A save that meets the other workstation's change leaves the waiter's
// order on screen, to be confirmed again, instead of the stored one.
TEST_P(DuePostazioniTest, RefusedSaveKeepsTheWaitersOrderOnScreen) {
    Postazione a(tdb().connectionString(), QStringLiteral("SALA1"));
    Postazione b(tdb().connectionString(), QStringLiteral("SALA2"));
    ASSERT_EQ(a.chiedi("apri 7"), "aperto 7");
    ASSERT_EQ(b.chiedi("apri 7"), "aperto 7");
    ASSERT_EQ(a.chiedi("piatto Spaghetti alla carbonara"), "ok");
    ASSERT_EQ(a.chiedi("conferma"), "esito salvato");
    ASSERT_EQ(b.chiedi("piatto Bucatini all'amatriciana"), "ok");
    EXPECT_TRUE(b.chiedi("conferma").contains("modificata da un'altra postazione"));
    const QStringList schermo = b.chiedi("schermo").split(' ');
    EXPECT_TRUE(schermo.contains("AMAT")) << "the waiter's dish is gone from the screen";
    EXPECT_TRUE(schermo.contains("CARB")) << "the order stored meanwhile is not shown";
    // Confirmed again, both dishes are on the table once.
    EXPECT_EQ(b.chiedi("conferma"), "esito salvato");
    EXPECT_EQ(quanti(7, "CARB"), 1);
    EXPECT_EQ(quanti(7, "AMAT"), 1);
}

} // namespace

BN_ON_BOTH_ENGINES(DuePostazioniTest);

} // namespace bn::test
