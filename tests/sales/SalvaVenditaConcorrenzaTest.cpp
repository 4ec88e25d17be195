// Two tills saving sales of the same articles at once, each a process of its
// own on one database: the table locks and the transaction keep every
// number unique and the stock and the cash exact; one prepaid card, return
// voucher or points balance spent by both at once is spent once.
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/sales/ProcessoPostazione.h"
#include "tests/support/TestProcesses.h"

#include "core/services/CarteScalari.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>

namespace bn::test {
namespace {

// The number of sales each till saves.
constexpr int kVendite = 1000;

class DueCasse : public SalvaVenditaTest {
protected:
    // Starts a till; its settings and data folder are its own.
    std::unique_ptr<QProcess> cassa(const QString& nome, QTemporaryDir& cartella, const QStringList& altro = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), cartella.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        // Nobody reads its warnings: a full pipe would stop the till inside
        // a long wait for the tables, and the other till waiting behind it.
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(QStringLiteral(BN_TILL_SIM),
                 QStringList{"--conn", tdb().connectionString(), "--computer", nome, "--data", cartella.path(),
                             "--sales", QString::number(kVendite)} +
                     altro);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    static QString fine(QProcess& p) {
        EXPECT_TRUE(waitForEnd(p, 900000)) << "the till did not end";
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return out.section(QLatin1Char('\n'), -1);
    }
};

TEST_P(DueCasse, TwoTillsKeepNumbersUniqueAndStockAndCashExact) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 99, -2)");
    QTemporaryDir a;
    QTemporaryDir b;
    auto uno = cassa(QStringLiteral("CASSA1"), a, {"--voucher", "99"});
    auto due = cassa(QStringLiteral("CASSA2"), b, {"--voucher", "99"});
    const QString esitoUno = fine(*uno);
    const QString esitoDue = fine(*due);

    // One of the two first sales spends the voucher; the other is refused.
    const int sospese = 2 * (kVendite / 10);
    const int ricevute = 2 * kVendite - sospese - 1;
    const QStringList esiti{esitoUno, esitoDue};
    EXPECT_TRUE(esiti.contains(QStringLiteral("saved %1 refused 1 cancelled 0").arg(kVendite - 1)))
        << esitoUno.toStdString() << " / " << esitoDue.toStdString();
    EXPECT_TRUE(esiti.contains(QStringLiteral("saved %1 refused 0 cancelled 0").arg(kVendite)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODBUONOPASTO=99"), 1);
    EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), QStringList{"U"});

    // Receipts numbered 1 to n without a gap or a repeat; suspended-sale ids
    // unique within their day (they start again after midnight).
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), ricevute);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT TV_NUMDOC) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), ricevute);
    EXPECT_EQ(count("SELECT MAX(TV_NUMDOC) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), ricevute);
    EXPECT_EQ(count("SELECT NUMSCO1 FROM NUMERATORI"), ricevute);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), sospese);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' "
                    "GROUP BY TV_DATDOC, TV_TAVOLO) G"),
              sospese);

    // Each receipt took one of each article and 5,50 in cash.
    EXPECT_EQ(magazzino(), (QStringList{QStringLiteral("A1|-%1").arg(ricevute), QStringLiteral("A2|-%1").arg(ricevute)}));
    EXPECT_EQ(Currency::fromVariant(scalar("SELECT SUM(CA_IMPORTO) FROM CASSA")),
              Currency::fromDecimalText(QStringLiteral("5.5")) * Currency::fromInt(ricevute));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 2 * (ricevute + sospese));
    EXPECT_EQ(blocchi(), 0);
}


// Two till processes spend the same thing at the same moment, round after
// round: a card holding 50,00 that both present for a sale of 50,00 before
// either saves, then both save; a return voucher of 2,00 both present, its
// payment type among the register totals every other round only; a
// customer's 100 points both use at once. Each round one till spends and
// the other is refused with the reason; no card goes below zero, no voucher
// pays twice, no points are used twice. BN_CREDITO_GIRI sets the rounds (20).
TEST_P(DueCasse, TwoTillsSpendingOneCardVoucherOrPointsAtOnceSpendThemOnce) {
    const int giri = qEnvironmentVariableIsSet("BN_CREDITO_GIRI") ? qEnvironmentVariableIntValue("BN_CREDITO_GIRI")
                                                                    : 20;
    art("BORSA", "Borsa", "50", 1, 1);
    // Two tills of bn_credit_till_sim, a command at a time.
    ProcessoPostazione uno(QStringLiteral(BN_CREDIT_TILL_SIM), tdb().connectionString(), QStringLiteral("CASSA1"));
    ProcessoPostazione due(QStringLiteral(BN_CREDIT_TILL_SIM), tdb().connectionString(), QStringLiteral("CASSA2"));
    // Both commands sent before either answer is read.
    const auto insieme = [&](const QString& comando) {
        uno.invia(comando);
        due.invia(comando);
        return QStringList{uno.risposta(), due.risposta()};
    };
    // One answer starting with `riuscita`, the other with `rifiutata`.
    const auto unaSola = [](const QStringList& esiti, const QString& riuscita, const QString& rifiutata) {
        return (esiti[0] == riuscita && esiti[1].startsWith(rifiutata)) ||
               (esiti[1] == riuscita && esiti[0].startsWith(rifiutata));
    };
    struct Conto {
        int salvate = 0, rifiutate = 0;
    } carte, buoni, punti;
    Currency saldoMinimo = Currency::fromInt(50);
    int puntiMinimi = 100;

    for (int g = 0; g < giri; ++g) {
        SCOPED_TRACE(g);
        // A card of its own each round.
        const QString carta = QStringLiteral("997%1").arg(g + 1, 10, 10, QLatin1Char('0'));
        ASSERT_TRUE(MovimentaCard(conn(), carta, euro("50"), "", "C", 0, ""));
        ASSERT_EQ(insieme(QStringLiteral("carta %1 BORSA").arg(carta)),
                  (QStringList{"presentata 50", "presentata 50"}));
        QStringList esiti = insieme(QStringLiteral("salva"));
        carte.salvate += static_cast<int>(esiti.count(QStringLiteral("salvata")));
        carte.rifiutate += static_cast<int>(esiti.filter(QRegularExpression(QStringLiteral("^rifiutata"))).size());
        EXPECT_TRUE(unaSola(esiti, QStringLiteral("salvata"),
                            QStringLiteral("rifiutata Credito insufficiente sulla carta n. %1: disponibili € 0,00.")
                                .arg(carta)))
            << esiti.join(QStringLiteral(" / ")).toStdString();
        const Currency saldo = Currency::fromVariant(scalar("SELECT SC_SALDO FROM SCALARE_CARTE WHERE SC_CODICE=?",
                                                            {carta}));
        saldoMinimo = std::min({saldoMinimo, saldo, LeggiResiduoCard(conn(), carta)});
        EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI WHERE SM_SC_CODICE=?", {carta}), 2);

        const int numero = 100 + g;
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
             "('NEG1', 'B', ?, -2)",
             {numero});
        exec("DELETE FROM RDC_TOTALI WHERE TOT_ID=3");
        if (g % 2 == 0)
            exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO) VALUES "
                 "(3, 'BUONO', 'T3', 0, 1)");
        ASSERT_EQ(insieme(QStringLiteral("buono %1").arg(numero)), (QStringList{"presentato 2", "presentato 2"}));
        esiti = insieme(QStringLiteral("salva"));
        buoni.salvate += static_cast<int>(esiti.count(QStringLiteral("salvata")));
        buoni.rifiutate += static_cast<int>(esiti.filter(QRegularExpression(QStringLiteral("^rifiutata"))).size());
        EXPECT_TRUE(unaSola(esiti, QStringLiteral("salvata"),
                            QStringLiteral("rifiutata Buono di reso già utilizzato n. %1").arg(numero)))
            << esiti.join(QStringLiteral(" / ")).toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_CODBUONOPASTO=?", {numero}), 1);

        exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
             "VALUES ('NEG1', 'NEG1', 'C0001', ?, ?, 100, 0)",
             {1000 + g, QDateTime(QDate(2024, 5, 1), QTime(9, 0)).addSecs(g)});
        esiti = insieme(QStringLiteral("punti 100"));
        punti.salvate += static_cast<int>(esiti.count(QStringLiteral("registrato")));
        punti.rifiutate += static_cast<int>(esiti.count(QStringLiteral("impossibile")));
        EXPECT_TRUE(unaSola(esiti, QStringLiteral("registrato"), QStringLiteral("impossibile")))
            << esiti.join(QStringLiteral(" / ")).toStdString();
        puntiMinimi = std::min(puntiMinimi, count("SELECT COALESCE(SUM(FP_PUNTI), 0) FROM FIDPUNTICLI WHERE "
                                                  "FP_CLIENTE='C0001' AND FP_USED=0"));
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(saldoMinimo, Currency());
    EXPECT_EQ(puntiMinimi, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_CARTE WHERE SC_SALDO<0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B' AND TV_STATO='U'"), giri);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), 2 * giri);
    EXPECT_EQ(blocchi(), 0);
    std::printf("%s, %d rounds: card sales stored %d, refused %d, lowest balance %s; voucher sales stored %d, "
                "refused %d; points uses recorded %d, refused %d, lowest points balance %d\n",
                isSqlite() ? "SQLite" : "PostgreSQL", giri, carte.salvate, carte.rifiutate,
                Format(saldoMinimo, gFormatoValuta).toUtf8().constData(), buoni.salvate, buoni.rifiutate,
                punti.salvate, punti.rifiutate, puntiMinimi);
}

} // namespace

BN_ON_BOTH_ENGINES(DueCasse);

} // namespace bn::test
