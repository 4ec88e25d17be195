/*
 * Checks that two workstations saving articles at the same moment share out barcodes and automatic
 * codes without duplicates. The parent test prepares the variant tables and an INI file, then
 * starts this same program twice, passing the database, the folder and a workstation name through
 * the environment. Each child runs only the disabled test, which saves one article with variants
 * and one with an automatic code. Once both have ended, the parent looks at the tables, the INI
 * counter and the remaining locks. The two sides share nothing but the database and that folder,
 * so whatever a child needs has to be in its environment.
 */
#include "masterdata/articles/SchedaArticolo.h"

#include "db/TableLocks.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "tests/support/TestProcesses.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace bn::test {
namespace {

// Two workstations are two processes here: a workstation's table locks
// belong to its computer name, which is one per process.
const char* const kPostazione = "BN_ARTICOLI_POSTAZIONE";

// One workstation: saves an article with 25 × 20 variant pairs, generating
// their in-store barcodes, and a new article with an automatic code. Run
// only as a child of the test below, which names it in the environment.
TEST(ArticoliPostazione, DISABLED_Salva) {
    // Without the marker the test skips itself, so asking the program for disabled tests by hand
    // does not write to any database.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QString::fromLatin1(kPostazione))) GTEST_SKIP();
    const QString nome = env.value(QString::fromLatin1(kPostazione));
    // Both children run on one computer and would otherwise have the same name, and so be the same
    // owner of the table locks. It is set before the connection opens.
    db::setComputerNameOverride(nome);
    gDataPath = env.value(QStringLiteral("BN_ARTICOLI_CARTELLA"));
    // The file name is appended as it is, so the folder has to end with a separator.
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    // The child does not pass through the fixture, so it provides the message object itself.
    if (!gMsg) gMsg = new clsMSGs();
    ScriptedMessages msgs;
    db::Connection conn;
    conn.open(env.value(QStringLiteral("BN_ARTICOLI_DATABASE")));
    articoli::SchedaArticolo s(conn);
    articoli::DatiArticolo d;
    // The name keeps the two codes apart, as in MAGLIACASSA1 and MAGLIACASSA2; only the barcodes
    // and the automatic codes are contended.
    d.codice = QStringLiteral("MAGLIA") + nome;
    d.descrizione = QStringLiteral("Maglia");
    d.reparto = 1;
    d.codIva = 1;
    d.udmAcq = d.udmVen = QStringLiteral("pz");
    d.listaSpec1Vuota = d.listaSpec2Vuota = false;
    for (int i = 1; i <= 25; ++i) d.spec1 << QStringLiteral("T%1").arg(i);
    for (int i = 1; i <= 20; ++i) d.spec2 << QStringLiteral("C%1").arg(i);
    articoli::OpzioniSalvataggio o;
    o.generaBarcode = true;
    ASSERT_TRUE(s.salva(d, o).salvato);
    articoli::DatiArticolo automatico = d;
    // An empty code asks for an automatic one, and the expected results show it built on the F01
    // of the supplier key. The variants are dropped and the default options used, so this save
    // adds nothing to the 500 barcodes of the first.
    automatico.codice.clear();
    automatico.chiaveFornitore = QStringLiteral("NEG1|F01");
    automatico.spec1.clear();
    automatico.spec2.clear();
    ASSERT_TRUE(s.salva(automatico, {}).salvato);
    db::setComputerNameOverride(QString());
}

class ConcorrenzaArticoliTest : public ArticoliTest {};

TEST_P(ConcorrenzaArticoliTest, DuePostazioniInsieme) {
    for (int i = 1; i <= 25; ++i)
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,'t')"), {QStringLiteral("T%1").arg(i)});
    for (int i = 1; i <= 20; ++i)
        exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES (?,'c')"), {QStringLiteral("C%1").arg(i)});
    // The shared INI file, with other sections that must stay as they are.
    const QByteArray prima = "[CONFIG]\r\nDISPLAYREFRESH=0\r\n\r\n[BARCODE]\r\nPREFISSO=299\r\nLASTPROGRESSIVO=0\r\n"
                             "\r\n[ALTRO]\r\nCHIAVE=valore con spazi\r\n";
    {
        // The block closes the file, and so flushes it, before the children start reading it.
        QFile f(gIniFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(prima);
    }
    // Both processes are started before either is waited for; waiting inside the first loop would
    // run them one after the other.
    std::unique_ptr<QProcess> postazioni[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPostazione), QStringLiteral("CASSA%1").arg(i + 1));
        env.insert(QStringLiteral("BN_ARTICOLI_CARTELLA"), gDataPath);
        env.insert(QStringLiteral("BN_ARTICOLI_DATABASE"), tdb().connectionString());
        postazioni[i] = std::make_unique<QProcess>();
        postazioni[i]->setProcessEnvironment(env);
        postazioni[i]->setProcessChannelMode(QProcess::MergedChannels);
        postazioni[i]->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=ArticoliPostazione.DISABLED_Salva")});
    }
    for (auto& p : postazioni) {
        // Up to four minutes for each process.
        ASSERT_TRUE(waitForEnd(*p, 240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    // Two articles with 25 × 20 = 500 pairs each. A number given out twice would bring the
    // distinct count below 1000.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT BC_BARCODE) FROM BARCODE")), 1000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BARCODE WHERE BC_BARCODE LIKE '299%'")), 1000);
    // One automatic code per workstation, consecutive and without repetition.
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE FROM ARTICOLI WHERE AR_CODICE LIKE 'F01%' ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("F0100001"), QStringLiteral("F0100002")}));
    QFile f(gIniFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray atteso = prima;
    // The counter started at 0 and moved once per barcode. The comparison is byte by byte, so line
    // ends and the other sections are covered too.
    atteso.replace("LASTPROGRESSIVO=0", "LASTPROGRESSIVO=1000");
    EXPECT_EQ(f.readAll(), atteso);
    // Neither workstation may leave a table lock behind.
    EXPECT_EQ(blocchi(), 0);
}

BN_ON_BOTH_ENGINES(ConcorrenzaArticoliTest);

} // namespace
} // namespace bn::test
