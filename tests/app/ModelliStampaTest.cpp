// The report definitions the program ships reach the data folder at
// start-up, one for every print that reads one, and a shop's own stay.
#include "core/ModelliStampa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

QByteArray contenuto(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ModelliStampaTest, EveryPrintFindsItsDefinitionAndAShopsOwnIsKept) {
    // The print, and the definition it reads from the data folder as the
    // source tree holds it.
    const struct {
        const char* stampa;
        const char* modulo;
        const char* sorgente;
    } casi[] = {
        {"fattura", "fattsco.mod", "documents/modelli/fattsco.mod"},
        {"nota di credito", "notacredito.mod", "documents/modelli/notacredito.mod"},
        {"documento di trasporto", "DDT.mod", "documents/modelli/DDT.mod"},
        {"buono di reso", "buonoreso.mod", "documents/modelli/buonoreso.mod"},
        {"lista incassi", "incassi.mod", "cash/data/incassi.mod"},
        {"ordine a fornitore", "ordine.mod", "warehouse/orders/modelli/ordine.mod"},
        {"ordine cliente", "ordcli.mod", "warehouse/orders/modelli/ordcli.mod"},
        {"etichette su stampante standard", "barcode.mod", "reports/lists/modelli/barcode.mod"},
        {"stampante di etichette", "label.esp", "reports/lists/modelli/label.esp"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cartella = dir.path() + QLatin1Char('/');
    {
        QFile propria(cartella + QStringLiteral("FATTSCO.MOD"));
        ASSERT_TRUE(propria.open(QIODevice::WriteOnly));
        propria.write("MOD, 0, 0\r\n");
    }
    EXPECT_TRUE(InstallaModelliStampa(cartella));
    const QStringList presenti = QDir(cartella).entryList(QDir::Files);
    for (const auto& c : casi) {
        const QString modulo = QString::fromLatin1(c.modulo);
        const QByteArray spedito = contenuto(QStringLiteral(BN_SOURCE_DIR "/") + QLatin1String(c.sorgente));
        ASSERT_FALSE(spedito.isEmpty()) << c.sorgente;
        if (modulo == QLatin1String("fattsco.mod")) {
            // The shop's own, in another letter case, is neither replaced
            // nor doubled.
            EXPECT_FALSE(presenti.contains(modulo)) << c.stampa;
            EXPECT_EQ(contenuto(cartella + QStringLiteral("FATTSCO.MOD")), "MOD, 0, 0\r\n");
            continue;
        }
        EXPECT_TRUE(presenti.contains(modulo)) << c.stampa << ": " << c.modulo << " missing";
        EXPECT_EQ(contenuto(cartella + modulo), spedito) << c.stampa;
        EXPECT_EQ(QFile::permissions(cartella + modulo) & (QFileDevice::ReadOther | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << c.stampa;
    }
    EXPECT_FALSE(InstallaModelliStampa(cartella)); // nothing left to copy
}

} // namespace
} // namespace bn::test
