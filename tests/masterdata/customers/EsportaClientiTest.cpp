// The customer list export byte for byte against its golden file, and a
// failed export that leaves the earlier file alone.
#include "masterdata/customers/EsportaClienti.h"

#include "base/SystemMessageBox.h"
#include "tests/support/ServicesFixture.h"

#include <QFile>

namespace bn::test {
namespace {

// Reads raw bytes, so line endings and encoding count in the comparison. A file that cannot be
// opened gives a marker text, which keeps a missing export apart from an empty one.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class EsportaClientiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // tested here before any row is written.
        if (IsSkipped() || HasFatalFailure()) return;
        // A default QVariant binds as SQL null. The rows mix it with empty strings, a semicolon,
        // the euro sign and both kinds of line break.
        const QVariant n;
        const QList<QVariantList> righe = {
            {"NEG1", "B1", n, "Bianchi", "Aldo", n, n, n, n, n, n, n, n, "", n, false, n},
            {"NEG1", "C1", "0400000000015", QString::fromUtf8("Città € Srl"), "Luca", "Via Roma 1", "20100", "Milano",
             "MI", "IT", "02 1", "333", "a@b.it", "01234567890", "RSSLCU80A01F205X", true,
             QString::fromUtf8("prezzo 5 €; pagato")},
            {"NEG2", "B2", "", "Bianchi", "Anna", "Via Po 2", "10100", "Torino", "TO", "IT", "011 1", n, n, "", n, n,
             "riga 1\r\nriga 2\nriga 3"},
        };
        for (const QVariantList& r : righe)
            exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_CARD, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, "
                 "CF_CITTA, CF_PROVINCIA, CF_NAZIONE, CF_TELEFONO, CF_CELLULARE, CF_EMAIL, CF_CF_PIVA, CF_CODFISC, "
                 "CF_CONSENSOPRIVACY, CF_NOTE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 r);
    }
};

TEST_P(EsportaClientiTest, WritesTheGoldenFileAndKeepsItWhenAnExportFails) {
    const QString percorso = tdb().folder() + QStringLiteral("clifor.csv");
    QFile vecchio(percorso);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("an earlier, longer export that must be replaced whole\r\n\r\n\r\n");
    vecchio.close();
    QString errore;
    ASSERT_TRUE(clienti::esportaClienti(conn(), percorso, &errore)) << errore.toStdString();
    const QByteArray atteso = leggi(QStringLiteral(BN_TEST_DATA_DIR "/clifor.csv"));
    EXPECT_EQ(leggi(percorso), atteso);

    // With the rows gone, an export that still wrote would give other bytes than atteso, so the
    // last comparison can tell an untouched file from a rewritten one.
    exec("DELETE FROM CLIFOR");
    conn().close();
    msgs.answerAll(mb::OK);
    EXPECT_FALSE(clienti::esportaClienti(conn(), percorso, &errore));
    EXPECT_EQ(leggi(percorso), atteso) << "a failed export leaves the earlier file";
}

BN_ON_BOTH_ENGINES(EsportaClientiTest);

} // namespace
} // namespace bn::test
