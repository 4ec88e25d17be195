/*
 * Covers the lookup tables of the electronic invoice: lists with fixed content, and the country
 * and province lists read from CSV files in the data folder. CaricaTabelleFE makes the global
 * lists afresh, so a test writes its files first, calls it afterwards, and calls it again after
 * each change. InstallaTabelleFE puts the shipped CSV files into the folder, and a load follows to
 * see their content.
 */
#include "einvoice/TabelleFE.h"

#include "tests/support/SettingsFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

// A file that cannot be opened gives an empty text, so a missing golden file shows up as a failed
// comparison. BN_EINVOICE_GOLDEN must be a string literal, as it is joined to the slash at compile
// time.
QString golden(const char* nome) {
    QFile f(QStringLiteral(BN_EINVOICE_GOLDEN "/") + QString::fromLatin1(nome));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString dump(const StringEnumCollection& lista) {
    QString out;
    for (const auto& e : lista)
        out += e->Key + QLatin1Char('\t') + e->Description + QLatin1Char('\n');
    return out;
}

class TabelleFE : public test::SettingsFixture {
protected:
    // Writes the bytes as given, so text outside ASCII must already be in Windows-1252, such as
    // \xEC for ì.
    void scrivi(const char* nome, const QByteArray& cp1252) { writeBytes(dataFolder() + QLatin1String(nome), cp1252); }
};

TEST_F(TabelleFE, FixedListsAreTheExchangeSystemsTextsByteForByte) {
    CaricaTabelleFE();
    QString tutte;
    for (const ListaFE& l : listeFE()) {
        // These two come from files in the data folder and would tie the golden text to them.
        if (*l.lista == colPaesi || *l.lista == colProvince)
            continue;
        tutte += QLatin1Char('[') + QLatin1String(l.nome) + QStringLiteral("] ") +
                 QString::number((*l.lista)->Count()) + QLatin1Char('\n') + dump(**l.lista);
    }
    EXPECT_EQ(tutte, golden("liste.txt"));
    EXPECT_EQ(colTipoDocumento->Item(QStringLiteral("td01"))->Description, QStringLiteral("Fattura"));
}

TEST_F(TabelleFE, EveryRunBuildsNewListsAndReadsTheFilesAgain) {
    scrivi("paesi.csv", "Italia,IT\r\n");
    CaricaTabelleFE();
    // Holds the first run's list. The second run has to make another one and not refill this one,
    // or it would change under those who hold it.
    const auto prima = colTipoDocumento;
    scrivi("paesi.csv", "Italia,IT\r\nFrancia,FR\r\n");
    CaricaTabelleFE();
    EXPECT_NE(colTipoDocumento, prima);
    EXPECT_EQ(prima->Count(), 17);
    EXPECT_EQ(colTipoDocumento->Count(), 17);
    EXPECT_EQ(colPaesi->Count(), 2);
}

TEST_F(TabelleFE, MissingFilesLeaveTheirListsEmptyOnTheirOwn) {
    CaricaTabelleFE();
    EXPECT_EQ(colPaesi->Count(), 0);
    EXPECT_EQ(colProvince->Count(), 0);
    scrivi("province.csv", "RM,Roma\r\n");
    CaricaTabelleFE();
    EXPECT_EQ(colPaesi->Count(), 0);
    EXPECT_EQ(colProvince->Item(QStringLiteral("RM"))->Description, QStringLiteral("Roma"));
}

// The field stream of the two files, on small Windows-1252 files.
TEST_F(TabelleFE, ListFilesAreReadAsAStreamOfFieldPairs) {
    struct Caso {
        const char* cosa;
        QByteArray file;
        bool keyFirst;
        QString atteso; // "key=description;" in list order
    };
    // Line ends separate fields as commas do, and fields are paired in reading order: the lines
    // "RM", "MI,Milano" and "TO,Torino" give RM=MI, Milano=TO and Torino with no partner. One
    // short line thus shifts the pairs after it. keyFirst says which field of a pair is the key.
    const std::vector<Caso> casi = {
        {"country: name then code", "Italia,IT\r\n", false, "IT=Italia;"},
        {"province: code then name", "RM,Roma\r\n", true, "RM=Roma;"},
        {"quotes keep a comma, lose the quotes", "\"Bolivia, Stato\",BO\r\n", false, "BO=Bolivia, Stato;"},
        {"blanks around values dropped", " RM, Roma \r\n", true, "RM=Roma;"},
        {"Windows-1252 text", "Forl\xEC-Cesena,FC\n", false, QStringLiteral("FC=Forlì-Cesena;")},
        {"a header line is an entry", "Codice,Nome\r\nRM,Roma\r\n", true, "Codice=Nome;RM=Roma;"},
        {"a repeated key keeps the first", "Italia,IT\r\nitaly,it\r\n", false, "IT=Italia;"},
        {"LF, CR and blank lines", "RM,Roma\n\nMI,Milano\rTO,Torino", true, "RM=Roma;MI=Milano;TO=Torino;"},
        {"a short line shifts the pairing", "RM\r\nMI,Milano\r\nTO,Torino\r\n", true,
         "RM=MI;Milano=TO;Torino=;"},
        {"a record may span a line end", "RM,\r\nRoma\r\n", true, "RM=;Roma=;"},
    };
    for (const Caso& c : casi) {
        scrivi("lista.csv", c.file);
        StringEnumCollection lista;
        ASSERT_TRUE(leggiListaCsv(dataFolder() + QStringLiteral("lista.csv"), lista, c.keyFirst)) << c.cosa;
        QString letto;
        for (const auto& e : lista)
            letto += e->Key + QLatin1Char('=') + e->Description + QLatin1Char(';');
        EXPECT_EQ(letto, c.atteso) << c.cosa;
    }
    StringEnumCollection nessuna;
    EXPECT_FALSE(leggiListaCsv(dataFolder() + QStringLiteral("manca.csv"), nessuna, true));
}

TEST_F(TabelleFE, ShippedFilesAreCopiedOnlyWhenMissing) {
    // Plays the part of a file already in use: installing must not replace it, while the missing
    // country file is copied.
    scrivi("province.csv", "RM,Roma\r\n");
    InstallaTabelleFE(dataFolder());
    EXPECT_EQ(readBytes(dataFolder() + QStringLiteral("province.csv")), QByteArray("RM,Roma\r\n"));
    CaricaTabelleFE();
    EXPECT_EQ(colProvince->Count(), 1);
    ASSERT_GT(colPaesi->Count(), 240);
    EXPECT_EQ(colPaesi->Item(QStringLiteral("IT"))->Description, QStringLiteral("Italia"));
    // The name holds a comma, so this also shows that a quoted field of the shipped file is read
    // whole; a split there would shift the pairs after it.
    EXPECT_EQ(colPaesi->Item(QStringLiteral("BO"))->Description, QStringLiteral("Bolivia, Stato Plurinazionale della"));

    QFile::remove(dataFolder() + QStringLiteral("province.csv"));
    InstallaTabelleFE(dataFolder());
    CaricaTabelleFE();
    EXPECT_EQ(colProvince->Count(), 107);
    EXPECT_EQ(colProvince->Item(QStringLiteral("AO"))->Description, QStringLiteral("Aosta"));
    EXPECT_EQ(colProvince->Item(QStringLiteral("fc"))->Description, QStringLiteral("Forlì-Cesena"));
    EXPECT_EQ(colProvince->Item(QStringLiteral("SU"))->Description, QStringLiteral("Sud Sardegna"));
}

} // namespace
} // namespace bn::fe
