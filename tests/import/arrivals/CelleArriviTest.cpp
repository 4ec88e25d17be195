#include "import/arrivals/CelleArrivi.h"

#include "base/RuntimeError.h"
#include "core/ProgramState.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

// Columns: 0 code, 1 description, 2 barcode, 3 bc barcode, 4 cost,
// 5 discount, 6 price, 7 quantity, 8 size, 9 VAT, 10 department.
PresetFields mappature(const QString& opBarcode = QStringLiteral("V"), const QString& valoreBarcode = "2",
                       std::optional<QString> sconto = QStringLiteral("5")) {
    PresetFields f;
    f.Add("AR_CODICE", "V", "0", {}, {});
    f.Add("AR_DESCRIZIONE", "V", "1", {}, {});
    f.Add("AR_BARCODE", opBarcode, valoreBarcode, {}, {});
    f.Add("BC_BARCODE", "V", "3", {}, {});
    f.Add("AR_COSTO", "V", "4", sconto, {});
    f.Add("AR_PREZZO", "F", "12.5x", {}, {}); // the leading number
    f.Add("QUANTITA", "V", "7", {}, {});
    f.Add("SP1_DESCRIZIONE", "V", "8", {}, {});
    f.Add("SP2_DESCRIZIONE", "F", "Rosso", {}, {});
    f.Add("AR_CODIVA", "V", "9", {}, {});
    f.Add("AR_REPARTO", "v", "10", {}, {}); // op compared exactly: a fixed value
    f.Add("AR_CATMER1", "V", "9", {}, {});
    f.Add("AR_CATMER2", "X", "", {}, {});
    return f;
}

QVariantList record(const QVariant& codice, const QVariant& descrizione = "Maglia") {
    return {codice, descrizione, QVariant(), "800", 10.0, 20.0, 30.0, QVariant(), "M", 22.0, "R1"};
}

TEST(CelleArrivi, RowOfARecord) {
    gFormatoValuta = QStringLiteral("#,##0.00");
    const std::optional<RigaArrivo> r = rigaArrivo(record("  AB'CDEFGHIJKLMNOPQRSTUVWXYZ  "), mappature());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CODICE, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"); // never cut: the run refuses it
    EXPECT_EQ(r->DESCRIZIONE, "Maglia");
    EXPECT_EQ(r->BARCODE, "800"); // the empty AR_BARCODE falls back
    EXPECT_EQ(r->COSTO, "8,00");
    EXPECT_EQ(r->PREZZO, "12,50");
    EXPECT_EQ(r->QUANTITA, QVariant(0));
    EXPECT_EQ(r->SP1, "M");
    EXPECT_EQ(r->SP2, "Rosso");
    EXPECT_EQ(r->CODIVA, "22");
    EXPECT_EQ(r->REPARTO, "10");
    EXPECT_EQ(r->CM1, "22");
    EXPECT_EQ(r->CM2, "");
}

TEST(CelleArrivi, CostPriceAndQuantityCells) {
    gFormatoValuta = QStringLiteral("#,##0.00");
    struct Caso {
        QVariant costo, sconto, quantita;
        std::optional<QString> value2;
        const char* atteso;
        QVariant quantitaAttesa;
    };
    const Caso casi[] = {
        {10.0, 20.0, 3, QStringLiteral("5"), "8,00", 3},
        {QVariant(), 20.0, "", QStringLiteral("5"), "", 0},
        {"1.234,5", QVariant(), "2", std::nullopt, "1.234,50", 2.0},
        {"abc", QVariant(), 1, std::nullopt, "abc", 1},
        // A point is a decimal point where it has one reading.
        {"3.2", QVariant(), "1,5", std::nullopt, "3,20", 1.5},
        {"3.2", "10", "2", QStringLiteral("5"), "2,88", 2.0},
        {80.0, "25", 1, QStringLiteral("5"), "60,00", 1},
        // value2 "" reads the discount from column 0, the code.
        {10.0, 0.0, 1, QStringLiteral(""), "", 1},
    };
    for (const Caso& c : casi) {
        QVariantList rec = record("A");
        rec[4] = c.costo;
        rec[5] = c.sconto;
        rec[7] = c.quantita;
        if (c.value2 && c.value2->isEmpty()) {
            rec[0] = 50; // a numeric code as discount
            const std::optional<RigaArrivo> r = rigaArrivo(rec, mappature("V", "2", c.value2));
            ASSERT_TRUE(r);
            EXPECT_EQ(r->COSTO, "5,00");
            continue;
        }
        const std::optional<RigaArrivo> r = rigaArrivo(rec, mappature("V", "2", c.value2));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->COSTO, c.atteso) << c.costo.toString().toStdString();
        EXPECT_EQ(r->QUANTITA, c.quantitaAttesa);
    }
    // A discount that is no number shows the cost as the file has it (the
    // run refuses the record).
    QVariantList rec = record("A");
    rec[5] = "venti";
    EXPECT_EQ(rigaArrivo(rec, mappature())->COSTO, "10");
}

TEST(CelleArrivi, RecordsWithoutArticleGiveNoRow) {
    EXPECT_FALSE(rigaArrivo(record("A", ""), mappature()));
    EXPECT_FALSE(rigaArrivo(record("", "Maglia"), mappature()));
    EXPECT_FALSE(rigaArrivo(record(QVariant(), "Maglia"), mappature()));
    EXPECT_FALSE(rigaArrivo(record("   ", "Maglia"), mappature()));
    EXPECT_FALSE(rigaArrivo(record(" ' ", "Maglia"), mappature()));
    EXPECT_TRUE(rigaArrivo(record(7.0, "Maglia"), mappature()));
    // A fixed AR_BARCODE wins over the column; a mapping beyond the record
    // or a missing one is an error.
    EXPECT_EQ(rigaArrivo(record("A"), mappature("F", "999"))->BARCODE, "999");
    EXPECT_THROW(rigaArrivo(record("A"), mappature("V", "40")), RuntimeError);
    PresetFields senza = mappature();
    senza.Remove("QUANTITA");
    EXPECT_THROW(rigaArrivo(record("A"), senza), RuntimeError);
}

TEST(CelleArrivi, HeadingRuleSkipsRecordsBelowIt) {
    PresetArrivi p;
    p.fields = mappature();
    struct Caso {
        int intestazione;
        QStringList attesi;
    };
    for (const Caso& c :
         {Caso{0, {"A", "B", "C"}}, Caso{1, {"A", "B", "C"}}, Caso{2, {"B", "C"}}, Caso{3, {"C"}}}) {
        p.fileHasHeading = c.intestazione;
        const std::vector<QVariantList> recs{record("A"), record("B"), record("C")};
        size_t i = 0;
        QStringList visti;
        leggiRigheArrivo([&](QVariantList& r) { return i < recs.size() ? (r = recs[i++], true) : false; }, p,
                         [&](const RigaArrivo& r) { visti << r.CODICE; });
        EXPECT_EQ(visti, c.attesi) << c.intestazione;
    }
}

} // namespace
} // namespace bn::test
