/*
 * Checks how a preset is read from an ini file and how answers to unknown values get back into it.
 * A test writes a whole file into its own temporary folder, loads it by preset number and looks at
 * the result. The association test goes round the full circle: load, look up, ask, write, load
 * again. The file on disk is thus the state that carries an answer from one run to the next.
 */
#include "import/arrivals/PresetArrivi.h"

#include "base/RuntimeError.h"
#include "import/arrivals/AssociazioniArrivi.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {
namespace {

class PresetArriviTest : public ::testing::Test {
protected:
    // Replaces the whole file. It is opened without text translation, so the \r\n in a test reach
    // the disk as they stand. A failed open ends this helper, not the test that called it.
    void scrivi(const QByteArray& testo) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    // Raw bytes, so line ends can be compared too; a file that cannot be opened reads as empty.
    QByteArray leggi() const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Must stay above file, whose initialiser asks it for the path.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("importer.ini"));
};

TEST_F(PresetArriviTest, ListSkipsEmptyPresetsAndKeepsTheirNumbers) {
    // PRESET3 has no text and PRESET21 is left out though it has one. The gap at 2 does not end
    // the list.
    scrivi("[PRESET]\r\nPRESET1=Uno\r\nPRESET3=\r\nPRESET4=Fornitore X\r\nNAME4=FORX\r\nPRESET21=Oltre\r\n");
    const std::vector<VocePreset> v = elencoPreset(file);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].nome, "Uno");
    EXPECT_EQ(v[0].numero, 1);
    EXPECT_EQ(v[1].nome, "Fornitore X");
    EXPECT_EQ(v[1].numero, 4);
    // The argument is the number in the key, not the place in the list: Fornitore X is second but
    // is loaded as 4.
    EXPECT_EQ(caricaPreset(file, 4).sezione, "FORX");
    EXPECT_TRUE(elencoPreset(dir.filePath(QStringLiteral("manca.ini"))).empty());
}

TEST_F(PresetArriviTest, SettingsAndMappings) {
    // The parts of a FIELD are operation, name, value, second and third value. FIELD4 is missing
    // and FIELD5 is still read. A trailing comma, as in FIELD1, gives a second value that is
    // present but empty, which differs from none at all.
    scrivi(
        "[PRESET]\r\nPRESET1=A\r\nNAME1=SEZA\r\nPRESET2=B\r\n"
        "[SEZA]\r\nFILETYPE=CSV\r\nFILETABLE=Foglio1\r\nFILESEPARATOR=;\r\nFILEFILTER=Testo|*.csv\r\n"
        "FIELD1=V,AR_COSTO,4,\r\nFIELD2=V,AR_CODICE\r\nFIELD3=V,AR_CODICE,0\r\nFIELD5=F,AR_REPARTO,3,,x,y\r\n"
        "FIELD6=v,ar_codice,9\r\n");
    const PresetArrivi p = caricaPreset(file, 1);
    EXPECT_EQ(p.fileType, "CSV");
    EXPECT_EQ(p.fileTable, "Foglio1");
    EXPECT_EQ(p.fileSeparator, ";");
    EXPECT_EQ(p.fileFilter, "Testo|*.csv");
    ASSERT_EQ(p.fields.Count(), 3); // FIELD2 has two parts; FIELD6 repeats a name
    const PresetField& costo = p.fields.Item(1);
    EXPECT_EQ(costo.FieldName, "AR_COSTO");
    EXPECT_EQ(costo.FieldValue, "4");
    ASSERT_TRUE(costo.FieldValue2.has_value());
    EXPECT_EQ(*costo.FieldValue2, "");
    EXPECT_FALSE(costo.FieldValue3.has_value());
    // Names are found whatever their case, and the first entry of a name wins: 0 from FIELD3, not
    // 9 from FIELD6.
    EXPECT_EQ(p.fields.Item(QStringLiteral("ar_codice")).FieldValue, "0");
    EXPECT_FALSE(p.fields.Item(2).FieldValue2.has_value());
    EXPECT_EQ(*p.fields.Item(3).FieldValue3, "x");
    EXPECT_THROW(p.fields.Item(4), RuntimeError);

    // No NAMEn: the defaults, no mappings.
    const PresetArrivi b = caricaPreset(file, 2);
    EXPECT_EQ(b.sezione, "");
    EXPECT_EQ(b.fileType, "XLS");
    EXPECT_EQ(b.fileTable, "Sheet1$");
    EXPECT_EQ(b.fileSeparator, "");
    EXPECT_EQ(b.fileHasHeading, 0);
    EXPECT_EQ(b.fileFilter, "*.*");
    EXPECT_EQ(b.fields.Count(), 0);
}

TEST_F(PresetArriviTest, HeadingIsTheLeadingNumberRoundedToEven) {
    struct Caso {
        const char* testo;
        int atteso;
    };
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text after the number is
    // dropped, and text without a leading number, or a number too big for an int, gives 0.
    for (const Caso& c : {Caso{"2", 2}, Caso{"0", 0}, Caso{"2.5", 2}, Caso{"3.5", 4}, Caso{"1x", 1},
                          Caso{"x", 0}, Caso{"99999999999", 0}}) {
        scrivi(QByteArray("[PRESET]\r\nPRESET1=A\r\nNAME1=S\r\n[S]\r\nFILEHASHEADING=") + c.testo + "\r\n");
        EXPECT_EQ(caricaPreset(file, 1).fileHasHeading, c.atteso) << c.testo;
    }
}

TEST_F(PresetArriviTest, AssociationsAreReadAsFarAsWritten) {
    // CATMER1_3 is missing, which ends that list, so CATMER1_4 is not loaded. This is unlike the
    // FIELD entries, where a gap is stepped over.
    QByteArray t = "[PRESET]\r\nPRESET1=A\r\nNAME1=S\r\nPRESET2=B\r\nNAME2=T\r\n[S]\r\n"
                   "CATMER1_1=frutta,FR\r\nCATMER1_2=verdura,\r\nCATMER1_4=carne,CA\r\n"
                   "CATMER2_1=a,b,c\r\nCATMER2_2=A,B,X\r\nCATMER2_3=senzavirgola\r\nCATMER2_4=dopo,D\r\n";
    for (int k = 1; k <= 9; ++k)
        t += "REPARTI_" + QByteArray::number(k) + "=R" + QByteArray::number(k) + ",1\r\n";
    t += "[T]\r\nIVA_1=x,22\r\n";
    scrivi(t);
    const PresetArrivi p = caricaPreset(file, 1);
    ASSERT_EQ(p.CatMer1Associations.Count(), 2);
    EXPECT_EQ(p.CatMer1Associations.Item(2).Key, "verdura");
    EXPECT_EQ(p.CatMer1Associations.Item(2).Value, "");
    EXPECT_EQ(p.letti[0], 2);
    // Split at the last comma; a repeat (case-blind) and an entry without a
    // comma are skipped, and the reading goes on.
    ASSERT_EQ(p.CatMer2Associations.Count(), 2);
    EXPECT_EQ(p.CatMer2Associations.Item(1).Key, "a,b");
    EXPECT_EQ(p.CatMer2Associations.Item(1).Value, "c");
    EXPECT_EQ(p.CatMer2Associations.Item(2).Key, "dopo");
    // Skipped entries count as read: 4 here against 2 stored. The figure is the last number in use
    // in the file, not the size of the collection.
    EXPECT_EQ(p.letti[1], 4);
    EXPECT_EQ(p.RepartiAssociations.Count(), 9);
    EXPECT_EQ(p.IvaAssociations.Count(), 0);

    // A second preset replaces what the first loaded.
    const PresetArrivi q = caricaPreset(file, 2);
    EXPECT_EQ(q.CatMer1Associations.Count(), 0);
    EXPECT_EQ(q.IvaAssociations.Item(1).Value, "22");
}

TEST_F(PresetArriviTest, AnswersAreAskedOnceAndWrittenIntoThePresetSection) {
    const QByteArray prima = "; note\r\n[PRESET]\r\nPRESET1=A\r\nNAME1=S\r\n\r\n[S]\r\nFILETYPE=XLS\r\n"
                             "CATMER1_1=FRUTTA,FR\r\nIVA_1=22,22\r\nREPARTI_1=r1,1\r\nREPARTI_2=r2,2\r\n"
                             "REPARTI_3=r3,3\r\nREPARTI_4=r4,4\r\nREPARTI_5=r5,5\r\nREPARTI_6=r6,6\r\n"
                             "REPARTI_7=r7,7\r\nREPARTI_8=r8,8\r\n\r\n[ALTRO]\r\nK=v\r\n";
    scrivi(prima);
    PresetArrivi p = caricaPreset(file, 1);
    QStringList domande;
    // The lookup uses at(), which throws for a value not listed here, so an unexpected question
    // about "frutta" would fail the test.
    std::map<QString, QString> risposte{{"verdura", ""}, {"Reparto 9", "9"}, {"carne", "CA"}, {"a\nb", "X"}};
    AbbinaArrivi abbina(p, file, [&](TipoAssociazione, const QString& articolo, const QString& valore) {
        domande << articolo + "/" + valore;
        return std::optional<QString>(risposte.at(valore));
    });
    struct Caso {
        TipoAssociazione tipo;
        QVariant valore;
        QVariant atteso;
    };
    // Order matters: the second spelling of verdura and of Reparto 9 must find the answer just
    // given to the first. An empty answer is an answer too, remembered and returned as a null
    // code.
    const Caso casi[] = {
        {TipoAssociazione::CatMer1, "frutta", "FR"},
        {TipoAssociazione::Iva, 22, 22},
        {TipoAssociazione::CatMer1, "verdura", QVariant()},
        {TipoAssociazione::CatMer1, "VERDURA", QVariant()},
        {TipoAssociazione::Reparti, "Reparto 9", 9},
        {TipoAssociazione::Reparti, "reparto 9", 9},
        {TipoAssociazione::CatMer2, "carne", "CA"},
        {TipoAssociazione::CatMer2, "a\nb", "X"},
    };
    for (const Caso& c : casi) {
        const Abbinamento a = abbina.abbina(c.tipo, QStringLiteral("Mela"), c.valore);
        EXPECT_FALSE(a.annullato);
        EXPECT_EQ(a.codice, c.atteso) << c.valore.toString().toStdString();
    }
    EXPECT_EQ(domande, (QStringList{"Mela/verdura", "Mela/Reparto 9", "Mela/carne", "Mela/a\nb"}));
    // New entries go to the end of [S], before the blank line, and all other bytes stay. Each
    // takes the next number of its list: CATMER1_2 after one entry, REPARTI_9 after eight,
    // CATMER2_1 in an empty list. The line break in "a\nb" becomes a blank, as an entry is one
    // line.
    EXPECT_EQ(leggi(), QByteArray("; note\r\n[PRESET]\r\nPRESET1=A\r\nNAME1=S\r\n\r\n[S]\r\nFILETYPE=XLS\r\n"
                                  "CATMER1_1=FRUTTA,FR\r\nIVA_1=22,22\r\nREPARTI_1=r1,1\r\nREPARTI_2=r2,2\r\n"
                                  "REPARTI_3=r3,3\r\nREPARTI_4=r4,4\r\nREPARTI_5=r5,5\r\nREPARTI_6=r6,6\r\n"
                                  "REPARTI_7=r7,7\r\nREPARTI_8=r8,8\r\nCATMER1_2=verdura,\r\n"
                                  "REPARTI_9=Reparto 9,9\r\nCATMER2_1=carne,CA\r\nCATMER2_2=a b,X\r\n\r\n"
                                  "[ALTRO]\r\nK=v\r\n"));
    // The next run finds the ninth department without asking.
    PresetArrivi dopo = caricaPreset(file, 1);
    AbbinaArrivi ancora(dopo, file,
                        [](TipoAssociazione, const QString&, const QString&) -> std::optional<QString> {
                            ADD_FAILURE() << "asked again";
                            return std::nullopt;
                        });
    EXPECT_EQ(ancora.abbina(TipoAssociazione::Reparti, "x", "REPARTO 9").codice, 9);

    // "annulla": nothing remembered, nothing written.
    const QByteArray scritto = leggi();
    AbbinaArrivi annulla(dopo, file, [](TipoAssociazione, const QString&, const QString&) {
        return std::optional<QString>();
    });
    EXPECT_TRUE(annulla.abbina(TipoAssociazione::Iva, "x", "10").annullato);
    // The one entry is the 22 that came from the file.
    EXPECT_EQ(dopo.IvaAssociations.Count(), 1);
    EXPECT_EQ(leggi(), scritto);
}

TEST(CodiciAssociazione, DepartmentAndVatCodesAreWholeNumbers) {
    // Empty text is code 0 for VAT but null for a category, and 2.5 becomes 2.
    EXPECT_EQ(codiceAssociazione(TipoAssociazione::Iva, QStringLiteral("22")), 22);
    EXPECT_EQ(codiceAssociazione(TipoAssociazione::Iva, QStringLiteral("")), 0);
    EXPECT_EQ(codiceAssociazione(TipoAssociazione::Reparti, QStringLiteral("2.5")), 2);
    EXPECT_EQ(codiceAssociazione(TipoAssociazione::CatMer2, QStringLiteral("")), QVariant());
    EXPECT_EQ(testoAssociazione(QVariant()), "");
}

} // namespace
} // namespace bn::test
