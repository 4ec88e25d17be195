// The variant-grid print: its layout read as (x, y, text, bold, alignment)
// before anything is painted, then painted to PDF and read back.
#include "warehouse/StampaGriglia.h"

#include <QPageSize>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bn {
namespace {

LineaGiacenza linea(const QString& codice, const QString& var1, const QString& var2, const QString& q) {
    LineaGiacenza l;
    l.codice = codice;
    l.descrizione = "Maglia " + codice;
    l.spec1 = var1;
    l.spec2 = var2;
    l.qEsi = q;
    return l;
}

const TaglieArticolo kTaglie = [](const QString& codice) -> std::optional<QStringList> {
    if (codice == "NOQ") return std::nullopt;
    if (codice == "NOT") return QStringList{};
    return QStringList{"S ", "M", "L"};
};

// Where a text was put: "x,y" with one decimal, or empty when missing.
QString dove(const PaginaGriglia& p, const QString& testo, int n = 0) {
    for (const TestoGriglia& t : p)
        if (t.testo == testo && n-- == 0) return QString("%1,%2").arg(t.x, 0, 'f', 1).arg(t.y, 0, 'f', 1);
    return {};
}

TEST(StampaGriglia, SizeColumnsAndVariantLines) {
    const std::vector<LineaGiacenza> righe = {
        linea("A1", "Rosso", "M", "2"),    // first line of the block, at the size M
        linea("A1", "Rosso", "L", "3"),    // same colour: same grid line
        linea("A1", "Blu", "XL", "4"),     // a new line and an unknown size: 7 mm further
        linea("A1", "Blu", "XXL", "5"),    // continuing with an unknown size: 10 mm further
        linea("B2", "Verde", "", "6"),     // an article without sizes
    };
    const std::vector<PaginaGriglia> pagine = impaginaGriglia(righe, [](const QString& c) -> std::optional<QStringList> {
        return c == "A1" ? std::optional<QStringList>(QStringList{"S ", "M", "L"}) : std::optional<QStringList>(QStringList{});
    }, "colore");
    ASSERT_EQ(pagine.size(), 1u);
    const PaginaGriglia& p = pagine[0];
    EXPECT_EQ(dove(p, "STAMPA GIACENZE DI MAGAZZINO"), "5.0,5.0");
    // The block starts at 15: heading, underline, then the code line 5 mm lower.
    EXPECT_EQ(dove(p, "descrizione/colore"), "25.0,15.0");
    EXPECT_EQ(dove(p, "A1"), "5.0,20.0");
    EXPECT_EQ(dove(p, "S"), "100.0,20.0");
    EXPECT_EQ(dove(p, "M"), "107.0,20.0");
    EXPECT_EQ(dove(p, "L"), "114.0,20.0");
    EXPECT_EQ(dove(p, "XL"), "121.0,20.0");
    EXPECT_EQ(dove(p, "XXL"), "131.0,20.0");
    EXPECT_EQ(dove(p, "Rosso"), "25.0,24.0");
    EXPECT_EQ(dove(p, "2"), "107.0,24.0");
    EXPECT_EQ(dove(p, "3"), "114.0,24.0");
    EXPECT_EQ(dove(p, "Blu"), "25.0,28.0");
    EXPECT_EQ(dove(p, "4"), "121.0,28.0");
    EXPECT_EQ(dove(p, "5"), "131.0,28.0");
    EXPECT_EQ(dove(p, "(no)"), "100.0,39.0");
    EXPECT_EQ(dove(p, "6"), "100.0,43.0");
    for (const TestoGriglia& t : p) {
        if (t.testo == "2") {
            EXPECT_EQ(t.allineamento, 0);
        }
        if (t.testo == "3") {
            EXPECT_EQ(t.allineamento, 2);
        }
        if (t.testo == "A1" || t.testo == "M") {
            EXPECT_TRUE(t.grassetto);
        }
    }
    // An unreadable size list prints the single "(no)" too.
    EXPECT_EQ(dove(impaginaGriglia({linea("NOQ", "x", "M", "1")}, kTaglie, "c")[0], "(no)"), "100.0,20.0");
    EXPECT_TRUE(impaginaGriglia(std::vector<LineaGiacenza>{}, kTaglie, "c").empty());
}

TEST(StampaGriglia, ThePageBreaksAfter270AndTheArticleHeadingRepeats) {
    std::vector<LineaGiacenza> righe;
    for (int i = 0; i < 70; ++i) righe.push_back(linea("A1", QString("V%1").arg(i), "M", QString::number(1000 + i)));
    const std::vector<PaginaGriglia> pagine = impaginaGriglia(righe, kTaglie, "colore");
    ASSERT_EQ(pagine.size(), 2u);
    // Lines 4 mm apart from 24: the one at 272 is the last of the page.
    EXPECT_EQ(dove(pagine[0], "V62"), "25.0,272.0");
    EXPECT_EQ(dove(pagine[0], "V63"), "");
    EXPECT_EQ(dove(pagine[1], "STAMPA GIACENZE DI MAGAZZINO"), "5.0,5.0");
    EXPECT_EQ(dove(pagine[1], "A1"), "5.0,20.0");
    EXPECT_EQ(dove(pagine[1], "M"), "107.0,20.0");
    EXPECT_EQ(dove(pagine[1], "V63"), "25.0,28.0");
}

TEST(StampaGriglia, MoreThan31SizesWrapOntoABandBelow) {
    QStringList taglie;
    for (int i = 0; i < 33; ++i) taglie << QString("T%1").arg(i);
    const std::vector<PaginaGriglia> pagine = impaginaGriglia(
        {linea("A1", "Rosso", "T32", "9")}, [&](const QString&) { return std::optional<QStringList>(taglie); }, "c");
    EXPECT_EQ(dove(pagine[0], "T30"), "310.0,20.0");
    EXPECT_EQ(dove(pagine[0], "T31"), "100.0,23.0");
    EXPECT_EQ(dove(pagine[0], "9"), "107.0,27.0");
}

QString comando(const QString& programma, const QStringList& argomenti) {
    QProcess p;
    p.start(programma, argomenti);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(StampaGriglia, PaintsOnAPdfInMillimetres) {
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath("griglia.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    std::vector<LineaGiacenza> righe;
    for (int i = 0; i < 70; ++i) righe.push_back(linea("A1", QString("V%1").arg(i), "L", QString::number(i)));
    QString errore;
    ASSERT_TRUE(stampaGriglia(printer, impaginaGriglia(righe, kTaglie, "colore"), errore)) << errore.toStdString();
    EXPECT_TRUE(comando("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2")));
    const QString testo = comando("pdftotext", {"-layout", pdf, "-"}).simplified();
    EXPECT_TRUE(testo.contains("STAMPA GIACENZE DI MAGAZZINO"));
    EXPECT_TRUE(testo.contains("Maglia A1"));
    EXPECT_TRUE(testo.contains("V69"));
    // The size labels stand 7 mm apart at 100 mm: their x in points.
    const QString bbox = comando("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    for (const auto& [etichetta, mm] : std::vector<std::pair<QString, double>>{{"S", 100}, {"M", 107}, {"L", 114}}) {
        const QRegularExpression re("xMin=\"([0-9.]+)\"[^>]*>" + etichetta + "</word>");
        const QRegularExpressionMatch m = re.match(bbox);
        ASSERT_TRUE(m.hasMatch()) << etichetta.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble() / 72.0 * 25.4, mm, 1.0) << etichetta.toStdString();
    }
    if (qEnvironmentVariableIsSet("BN_KEEP_PDF")) QFile::copy(pdf, qEnvironmentVariable("BN_KEEP_PDF"));
}

} // namespace
} // namespace bn
