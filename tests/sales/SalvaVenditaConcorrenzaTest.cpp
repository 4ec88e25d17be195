// Two tills saving sales of the same articles at once, each a process of its
// own on one database: the table locks and the transaction keep every
// number unique and the stock and the cash exact.
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/support/TestProcesses.h"

#include <QProcessEnvironment>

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

} // namespace

BN_ON_BOTH_ENGINES(DueCasse);

} // namespace bn::test
