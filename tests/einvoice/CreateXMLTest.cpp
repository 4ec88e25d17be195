/*
 * Runs CreateXML on sample invoices and checks what it leaves behind: the file and its name, the
 * counter keys in the INI file, the rows on the error page and the error box. A test fills the
 * model with a builder from bn::fe::test, changes a field or the surroundings, and calls
 * CreateXML. The fixture hands the model two fakes, one that decides the outcome of validation and
 * one that records error rows. The counter lives in the INI file, so numbers run on across Clear
 * and across calls within a test. The Contatore tests add a fixed clock that moves with each wait
 * step.
 */
#include "einvoice/FatturaElettronicaXml.h"

#include "einvoice/TabelleFE.h"
#include "tests/einvoice/FattureDiProva.h"
#include "tests/einvoice/SupportoFE.h"

#include "core/IniFile.h"
#include "base/Clock.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"
#include "tests/support/TestClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

// Both INI helpers of the fixture use this section, so the tests read and seed the same
// LASTNUMERATORE and NUMLOCKED keys that CreateXML works on.
const QString kSezione = QStringLiteral("FATTURAELETTRONICA");

// Validation whose outcome the test sets through errore. True means that errors were found, and
// CreateXML must then stop.
class ValidazioneFinta : public ValidazioneFE {
public:
    bool CheckErrors(FatturaElettronicaXml& fattura) override {
        ++chiamate;
        // A new list on each call keeps Errors->Count() to the last call: 0 when the model passes,
        // 1 when errore is set.
        fattura.Errors = std::make_shared<DataErrors>();
        if (errore)
            fattura.Errors->Add(0, QStringLiteral("FatturaElettronicaBody.DatiGenerali.Numero"), QStringLiteral("x"));
        return errore;
    }
    bool errore = false;
    int chiamate = 0;
};

// Error page that keeps its rows as "field | description", in the order they arrive. Assigning {}
// empties it in place, so the pointer given to the model stays good.
class PaginaFinta : public PaginaErroriFE {
public:
    void aggiungiRigaErrore(const QString& campo, const QString& descrizione) override {
        righe << campo + QStringLiteral(" | ") + descrizione;
    }
    void mostraPaginaErrori() override { ++mostrata; }
    QStringList righe;
    int mostrata = 0;
};

// Fixture with a model wired to the two fakes and writing to cartella(). The folder itself is not
// made here, which lets tests check whether CreateXML makes it.
class CreateXML : public bn::test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ImpostaIniApp();
        m_fe = std::make_unique<FatturaElettronicaXml>();
        m_fe->setValidazione(&validazione);
        m_fe->setPaginaErrori(&pagina);
        m_fe->setXMLPath(cartella());
    }
    void TearDown() override {
        // The model goes before the base fixture takes its settings down, and while both fakes it
        // points to are still alive.
        m_fe.reset();
        SettingsFixture::TearDown();
    }

    FatturaElettronicaXml& fe() { return *m_fe; }
    QString cartella() const { return dataFolder() + QStringLiteral("DOCUMENTIELETTRONICI"); }
    // Gives an empty list when the folder does not exist. The order by name puts the highest
    // counter last, which the tests use to find the newest file.
    QStringList fileScritti() const {
        return QDir(cartella()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    }
    static QString ini(const char* key, const char* def = "") {
        return LeggiIniApp(QString::fromLatin1(key), QString::fromLatin1(def), kSezione);
    }
    static void scriviIni(const char* key, const char* value) {
        ScriviIniApp(QString::fromLatin1(key), QString::fromLatin1(value), kSezione);
    }
    // BN_EINVOICE_GOLDEN must expand to a string literal, as it is joined to the slash at compile
    // time.
    static QString golden(const char* nome) { return QStringLiteral(BN_EINVOICE_GOLDEN "/") + QLatin1String(nome); }

    // Compares the written file with its golden file byte for byte;
    // BN_UPDATE_GOLDEN=1 writes the golden file instead.
    void confrontaGolden(const QString& scritto, const char* nome) {
        // The name comes without its extension, as LastXMLFileName gives it.
        const QByteArray fatto = readBytes(cartella() + QLatin1Char('/') + scritto + QStringLiteral(".xml"));
        // In an update run the comparison below reads back the bytes just written, so it no longer
        // says anything about the content.
        if (qEnvironmentVariableIntValue("BN_UPDATE_GOLDEN") == 1)
            writeBytes(golden(nome), fatto);
        EXPECT_EQ(fatto, readBytes(golden(nome))) << nome;
    }

    // Declared before m_fe and so destroyed after it, since the model uses both through pointers.
    ValidazioneFinta validazione;
    PaginaFinta pagina;

private:
    std::unique_ptr<FatturaElettronicaXml> m_fe;
};

// Two invoices go through the same model. The second gets E0002 because Clear empties the model
// but leaves the counter alone.
TEST_F(CreateXML, WholeDocumentsMatchTheirGoldenFiles) {
    test::fatturaPrivato(fe());
    ASSERT_TRUE(fe().CreateXML()) << pagina.righe.join('\n').toStdString();
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0001"));
    confrontaGolden(fe().LastXMLFileName(), "privato.xml");

    fe().Clear();
    // Clear puts the folder back to the program's. Without this line the second file would land
    // elsewhere and confrontaGolden would not find it.
    fe().setXMLPath(cartella());
    test::fatturaCompleta(fe());
    ASSERT_TRUE(fe().CreateXML()) << pagina.righe.join('\n').toStdString();
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0002"));
    confrontaGolden(fe().LastXMLFileName(), "completa.xml");
    // One validation for each CreateXML call.
    EXPECT_EQ(validazione.chiamate, 2);
}

TEST_F(CreateXML, TheFileIsUtf8WithoutMarkWithCrLfLines) {
    test::fatturaPrivato(fe());
    ASSERT_TRUE(fe().CreateXML());
    const QByteArray file = readBytes(cartella() + QStringLiteral("/IT01234567890_E0001.xml"));
    // Matching from the very first byte also rules out a byte order mark. The root element is
    // indented by one space.
    EXPECT_TRUE(file.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <p:FatturaElettronica versione=\"FPR12\""));
    EXPECT_TRUE(file.endsWith("</FatturaElettronicaBody>\r\n </p:FatturaElettronica>\r\n"));
    // The accented letter must come out as a numeric reference (0xE8 is 232) and not as its two
    // UTF-8 bytes.
    EXPECT_TRUE(file.contains("Caff\xC3\xA8") == false && file.contains("Caff&#232;"));
    EXPECT_FALSE(file.contains("\n\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(file.count("\n"), file.count("\r\n"));
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0001"));
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("N"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(cartella()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The last five characters of the name are a number in 36 symbols, 0 to 9 and then A to Z, one
// above the value kept in the INI file.
TEST_F(CreateXML, TheCounterNamesEachFile) {
    struct Caso {
        const char* ultimo; // nullptr: no section
        const char* nome;
    };
    // The carry moves left as in any number: E000Z gives E0010 and EZZZZ gives F0000. ZZZZZ wraps
    // round to 00000, lower case is read as upper case, and an empty value starts at E0001 just as
    // a missing section does.
    const std::vector<Caso> casi = {
        {nullptr, "IT01234567890_E0001"}, {"E0009", "IT01234567890_E000A"}, {"E000Z", "IT01234567890_E0010"},
        {"EZZZZ", "IT01234567890_F0000"}, {"ZZZZZ", "IT01234567890_00000"}, {"e000a", "IT01234567890_E000B"},
        {"", "IT01234567890_E0001"},
    };
    test::fatturaPrivato(fe());
    for (const Caso& c : casi) {
        // Both the counter and the files must go between cases. The first and the last case expect
        // E0001, and a file left with that name would push the last one on to E0002.
        QFile::remove(gIniApp);
        QDir(cartella()).removeRecursively();
        if (c.ultimo)
            scriviIni("LASTNUMERATORE", c.ultimo);
        ASSERT_TRUE(fe().CreateXML()) << c.nome;
        EXPECT_EQ(fe().LastXMLFileName(), QString::fromLatin1(c.nome));
        EXPECT_TRUE(QFile::exists(cartella() + QLatin1Char('/') + QLatin1String(c.nome) + QStringLiteral(".xml")));
        // "IT01234567890_" is 14 characters long, so the rest is the bare counter.
        EXPECT_EQ(ini("LASTNUMERATORE"), QString::fromLatin1(c.nome).mid(14));
    }
}

TEST_F(CreateXML, TheFileNameTakesUpperCaseCodesAndRefusesOtherCharacters) {
    test::fatturaPrivato(fe());
    fe().FatturaElettronicaHeader->DatiTrasmissione->IdTrasmittente->IdPaese = "it";
    fe().FatturaElettronicaHeader->DatiTrasmissione->IdTrasmittente->IdCodice = "abc123";
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("ITABC123_E0001"));

    // A path, a space, an empty code and a letter outside ASCII. Each is refused with a single
    // row, before a name is formed from it.
    for (const char* codice : {"../x", "AB C", "", "ÀB"}) {
        // Rows and count start afresh, so the checks below speak of this code alone.
        pagina = {};
        fe().FatturaElettronicaHeader->DatiTrasmissione->IdTrasmittente->IdCodice = QString::fromUtf8(codice);
        EXPECT_FALSE(fe().CreateXML()) << codice;
        // A failed call clears the name left by the successful one before it.
        EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
        ASSERT_EQ(pagina.righe.size(), 1) << codice;
        EXPECT_TRUE(pagina.righe[0].startsWith(QStringLiteral("CREA XML | "))) << codice;
        EXPECT_EQ(pagina.mostrata, 1);
    }
    // The refusals come before a number is taken: after four of them the counter still stands
    // where the first file left it.
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0001"));
    EXPECT_EQ(fileScritti().size(), 1);
}

TEST_F(CreateXML, AModelThatFailsValidationTouchesNothing) {
    test::fatturaPrivato(fe());
    // Seeded so that a number taken by mistake would show up as E0006.
    scriviIni("LASTNUMERATORE", "E0005");
    validazione.errore = true;
    EXPECT_FALSE(fe().CreateXML());
    EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
    EXPECT_EQ(fe().Errors->Count(), 1);
    EXPECT_EQ(pagina.mostrata, 1);
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0005"));
    // Validation comes before any work on the disk, so not even the folder is made.
    EXPECT_FALSE(QFileInfo::exists(cartella()));
}

// The fake lets the model through, so the refusal comes from the check behind it. One call reports
// both faults instead of stopping at the first.
TEST_F(CreateXML, ASchemaRefusalListsTheElementAndWritesNoFile) {
    test::fatturaPrivato(fe());
    fe().FatturaElettronicaBody->DatiGenerali->DatiGeneraliDocumento->TipoDocumento = "TD99";
    fe().FatturaElettronicaHeader->CessionarioCommittente->DatiAnagrafici->Anagrafica->Denominazione =
        QStringLiteral("Łódź");
    EXPECT_FALSE(fe().CreateXML());
    EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
    // The rows follow the order of the document and not that of the assignments above: the buyer
    // is in the header, which precedes the body.
    ASSERT_EQ(pagina.righe.size(), 2) << pagina.righe.join('\n').toStdString();
    EXPECT_TRUE(pagina.righe[0].startsWith(QStringLiteral("Denominazione | ")));
    EXPECT_TRUE(pagina.righe[1].startsWith(QStringLiteral("TipoDocumento | ")));
    EXPECT_TRUE(pagina.righe[1].contains(QStringLiteral("TD99")));
    EXPECT_EQ(pagina.mostrata, 1);
    EXPECT_TRUE(fileScritti().isEmpty());
}

// Hostile values give a valid file or the gate's refusal, never a bad file.
TEST_F(CreateXML, HostileValuesGiveAValidFileOrARefusal) {
    // riempi changes a fresh fatturaPrivato invoice, scritto tells whether a file must result, and
    // contiene lists the pieces its text must hold. cosa labels the failure messages.
    struct Caso {
        const char* cosa;
        std::function<void(FatturaElettronicaXml&)> riempi;
        bool scritto;
        QStringList contiene;
    };
    // Item counts from 1, and the base invoice has a single line.
    auto riga = [](FatturaElettronicaXml& f) { return f.FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee->Item(1); };
    const std::vector<Caso> casi = {
        {"euro, quotes, dash, ellipsis, z caron, a control character",
         [&](FatturaElettronicaXml& f) {
             // Characters are replaced by plain equivalents, some of them longer: the euro sign
             // becomes EUR and the ellipsis three dots. The control character and the tab together
             // leave one space.
             riga(f)->Descrizione = QStringLiteral("Prezzo 10 € “speciale” – ž Ÿ…\x01\tfine");
         },
         true, {"<Descrizione>Prezzo 10 EUR &quot;speciale&quot; - z Y... fine</Descrizione>"}},
        {"& and < in raw fields",
         [](FatturaElettronicaXml& f) {
             f.FatturaElettronicaBody->DatiGenerali->DatiOrdineAcquisto->Add("A&B<1", "2026-01-02", "N&1<", {}, {}, {});
         },
         true, {"<IdDocumento>A&amp;B&lt;1</IdDocumento>", "<NumItem>N&amp;1&lt;</NumItem>"}},
        {"lower-case buyer and carrier codes",
         [](FatturaElettronicaXml& f) {
             auto& da = *f.FatturaElettronicaHeader->CessionarioCommittente->DatiAnagrafici;
             da.IdFiscaleIVA->IdPaese = "it";
             da.IdFiscaleIVA->IdCodice = "09876543210";
             da.CodiceFiscale = "rssmra80a01h501u";
             auto& t = *f.FatturaElettronicaBody->DatiGenerali->DatiTrasporto;
             t.CausaleTrasporto = "VENDITA";
             // A new AnagraficaVettoreType has no IdFiscaleIVA yet, so each level is made before
             // its fields are set. ANullObjectOfTheModelEndsInTheErrorBox shows what a missing one
             // leads to.
             t.DatiAnagraficiVettore = std::make_shared<AnagraficaVettoreType>();
             t.DatiAnagraficiVettore->IdFiscaleIVA = std::make_shared<IdFiscaleType>();
             t.DatiAnagraficiVettore->IdFiscaleIVA->IdPaese = "it";
             t.DatiAnagraficiVettore->IdFiscaleIVA->IdCodice = "24681012141";
             t.DatiAnagraficiVettore->CodiceFiscale = "rssmra80a01h501u";
             t.DatiAnagraficiVettore->Anagrafica = std::make_shared<AnagraficaType>();
             t.DatiAnagraficiVettore->Anagrafica->Nome = "Luca";
             t.DatiAnagraficiVettore->Anagrafica->Cognome = "Verdi";
         },
         true, {"<IdPaese>IT</IdPaese>", "<CodiceFiscale>RSSMRA80A01H501U</CodiceFiscale>"}},
        {"a weight of 12.5",
         [](FatturaElettronicaXml& f) {
             f.FatturaElettronicaBody->DatiGenerali->DatiTrasporto->CausaleTrasporto = "VENDITA";
             // Weights are written with two decimals: 12.5 gains a zero and 0.004 rounds down to
             // 0.00.
             f.FatturaElettronicaBody->DatiGenerali->DatiTrasporto->PesoLordo = 12.5f;
             f.FatturaElettronicaBody->DatiGenerali->DatiTrasporto->PesoNetto = 0.004f;
         },
         true, {"<PesoLordo>12.50</PesoLordo>", "<PesoNetto>0.00</PesoNetto>"}},
        {"minus zero and tiny negatives",
         [&](FatturaElettronicaXml& f) {
             // Negative zeros must lose their sign, and so must -0.001, which would otherwise
             // round to -0.00 at two decimals.
             riga(f)->PrezzoUnitario = -0.0;
             riga(f)->AliquotaIva = -0.0f;
             f.FatturaElettronicaBody->DatiBeniServizi->DatiRiepilogo->Item(1)->AliquotaIva = -0.001f;
         },
         true, {"<PrezzoUnitario>0.000000</PrezzoUnitario>", "<AliquotaIVA>0.00</AliquotaIVA>"}},
        {"a text the code page lacks",
         [&](FatturaElettronicaXml& f) { riga(f)->Descrizione = QStringLiteral("咖啡"); }, false, {}},
        {"a code that breaks its pattern",
         [](FatturaElettronicaXml& f) { f.FatturaElettronicaBody->DatiPagamento->Item(1)->CondizioniPagamento = "TP0&"; },
         false, {}},
    };
    for (const Caso& c : casi) {
        // Without Clear the builder would add its line, summary and payment to those of the
        // previous case.
        fe().Clear();
        fe().setXMLPath(cartella());
        pagina = {};
        test::fatturaPrivato(fe());
        c.riempi(fe());
        // Files pile up from case to case, so the check is on how many were added and not on the
        // total.
        const QStringList prima = fileScritti();
        EXPECT_EQ(fe().CreateXML(), c.scritto) << c.cosa << "\n" << pagina.righe.join('\n').toStdString();
        const QStringList dopo = fileScritti();
        EXPECT_EQ(dopo.size(), prima.size() + (c.scritto ? 1 : 0)) << c.cosa;
        if (!c.scritto) {
            EXPECT_FALSE(pagina.righe.isEmpty()) << c.cosa;
            continue;
        }
        // The counter grows with each file, so the last name in the sorted list is the one just
        // written.
        const QString testo = QString::fromUtf8(readBytes(cartella() + QLatin1Char('/') + dopo.last()));
        for (const QString& s : c.contiene)
            EXPECT_TRUE(testo.contains(s)) << c.cosa << ": " << s.toStdString();
        // Catches a signed zero anywhere in the file, also in fields the case does not list.
        EXPECT_FALSE(testo.contains(QStringLiteral("-0.0"))) << c.cosa;
    }
}

// The counter starts from nothing, so it would give E0001. Both names in use are passed over, and
// the INI file records the number really used, E0003.
TEST_F(CreateXML, AnExistingFileIsNeverOverwritten) {
    QDir().mkpath(cartella());
    writeBytes(cartella() + QStringLiteral("/IT01234567890_E0001.xml"), "altro");
    writeBytes(cartella() + QStringLiteral("/IT01234567890_E0002.xml"), "altro");
    test::fatturaPrivato(fe());
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0003"));
    EXPECT_EQ(readBytes(cartella() + QStringLiteral("/IT01234567890_E0001.xml")), QByteArray("altro"));
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0003"));
}

TEST_F(CreateXML, FolderAndFailurePaths) {
    test::fatturaPrivato(fe());
    // A missing folder whose parent exists is made.
    fe().setXMLPath(cartella() + QStringLiteral("/NUOVA"));
    // setXMLPath adds the closing slash when it is missing.
    EXPECT_EQ(fe().XMLPath(), cartella() + QStringLiteral("/NUOVA/"));
    // Makes the parent alone, leaving the last level, NUOVA, for CreateXML.
    QDir().mkpath(cartella());
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_TRUE(QFile::exists(cartella() + QStringLiteral("/NUOVA/IT01234567890_E0001.xml")));

    // Clear keeps the last name and brings the folder back to the program's.
    fe().Clear();
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0001"));
    EXPECT_EQ(fe().XMLPath(), programFolder());
    EXPECT_EQ(fe().FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee->Count(), 0);

    // A folder two levels down is not made: the error box, no name.
    test::fatturaPrivato(fe());
    fe().setXMLPath(cartella() + QStringLiteral("/A/B"));
    bn::test::ScriptedMessages box;
    // The box must be scripted before the call, because CreateXML opens it while it runs.
    box.expect(QStringLiteral("Errore 76: "), mb::OK);
    EXPECT_FALSE(fe().CreateXML());
    ASSERT_EQ(box.shown().size(), 1);
    EXPECT_TRUE(box.shown()[0].text.endsWith(QStringLiteral(") nella procedura CreateXML - AltriDatiGestionali")))
        << box.shown()[0].text.toStdString();
    EXPECT_EQ(box.shown()[0].buttons, 0);
    EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
    // The number is taken before the folder is found unusable, so E0002 is spent with no file to
    // show for it. The lock mark is released all the same.
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0002"));
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("N"));
}

// The invoices' folder and the counter's INI file are made for the user
// alone, as the data folder is; the ones the shop opened to its group stay so.
TEST_F(CreateXML, NewFolderAndCounterFileAreTheUsersAlone) {
    // Restores the process's mask on leaving the test, also when an ASSERT returns early. Under
    // 022 a plain creation would give 0755 and 0644, so the 0700 and 0600 expected below can only
    // come from modes chosen on purpose.
    struct Umask {
        mode_t prima = ::umask(022);
        ~Umask() { ::umask(prima); }
    } umask;
    // The mask 07777 keeps the set-group-ID bit next to the permissions, which the 02770 check
    // needs. If stat fails, the zeroed struct gives mode 0 and the caller's check fails too.
    const auto modo = [](const QString& path) {
        struct stat st = {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 07777;
    };
    // With the INI file gone, CreateXML has to make it itself, as it does the folder.
    QFile::remove(gIniApp);
    test::fatturaPrivato(fe());
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(modo(cartella()), 0700u);
    EXPECT_EQ(modo(gIniApp), 0600u);
    EXPECT_EQ(modo(cartella() + QStringLiteral("/IT01234567890_E0001.xml")), 0600u);

    // Open both to the group, then write again: the second run must leave the modes of what
    // already exists untouched.
    ASSERT_EQ(::chmod(QFile::encodeName(cartella()).constData(), 02770), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(gIniApp).constData(), 0660), 0);
    fe().Clear();
    fe().setXMLPath(cartella());
    test::fatturaPrivato(fe());
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(modo(cartella()), 02770u);
    EXPECT_EQ(modo(gIniApp), 0660u);
}

// The new carrier object has a null IdFiscaleIVA. CreateXML must turn that into a message that
// names the path to the object, and leave no file.
TEST_F(CreateXML, ANullObjectOfTheModelEndsInTheErrorBox) {
    test::fatturaPrivato(fe());
    fe().FatturaElettronicaBody->DatiGenerali->DatiTrasporto->CausaleTrasporto = "VENDITA";
    fe().FatturaElettronicaBody->DatiGenerali->DatiTrasporto->DatiAnagraficiVettore =
        std::make_shared<AnagraficaVettoreType>();
    bn::test::ScriptedMessages box;
    box.expect(QStringLiteral("nella procedura CreateXML - DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIVA"), mb::OK);
    EXPECT_FALSE(fe().CreateXML());
    EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
    EXPECT_TRUE(fileScritti().isEmpty());
    // The progressive taken stays spent; the counter is free again.
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0001"));
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("N"));
}

// ---- the counter under a test clock ----

class Contatore : public CreateXML {
protected:
    // The base set-up comes first because fatturaPrivato needs the model it makes. The clock is
    // fixed before inizio is read, so elapsed time is exact.
    void SetUp() override {
        CreateXML::SetUp();
        bn::Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        inizio = bn::Clock::now();
        test::fatturaPrivato(fe());
    }
    void TearDown() override {
        // The clock is shared by the whole process and would stay fixed for later tests.
        bn::Clock::reset();
        CreateXML::TearDown();
    }
    // Whole seconds; a half second left over is dropped.
    qint64 secondi() const { return inizio.msecsTo(bn::Clock::now()) / 1000; }
    // Each wait step moves the clock half a second and runs `ogniPasso`.
    void passi(std::function<void()> ogniPasso = {}) {
        // The hook is called long after passi has returned, so ogniPasso is captured by value. The
        // clock moves before ogniPasso runs, which therefore sees the new time.
        fe().contatore().passoAttesa = [this, ogniPasso] {
            ++numeroPassi;
            bn::Clock::advance(500);
            if (ogniPasso)
                ogniPasso();
        };
    }
    QDateTime inizio;
    int numeroPassi = 0;
};

TEST_F(Contatore, AMarkReleasedWithinTheWaitLetsTheFileBeWritten) {
    scriviIni("NUMLOCKED", "Y");
    // The mark is released on the sixth step, 6 x 500 ms, and the counter is taken with no further
    // step: exactly 3 seconds.
    passi([this] {
        if (secondi() >= 3)
            scriviIni("NUMLOCKED", "N");
    });
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(secondi(), 3);
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0001"));
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("N"));
}

TEST_F(Contatore, ALiveHolderIsRefusedAfterTenSeconds) {
    // The mark alone would be cleared after the wait, as the next test shows. It is the lock on
    // the file that tells of a live holder.
    scriviIni("NUMLOCKED", "Y");
    scriviIni("LASTNUMERATORE", "E0007");
    // Another workstation holds the lock file.
    const int fd = ::open(ContatoreFE::fileBlocco().toLocal8Bit().constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The zeroed start and length cover the whole file, and the zero pid is what F_OFD_SETLK
    // requires.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // An open-file-description lock belongs to this descriptor. A classic F_SETLK lock would
    // belong to the process and would not stand in the way of the same process.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    passi();
    EXPECT_FALSE(fe().CreateXML());
    ::close(fd);
    // Twenty steps of half a second.
    EXPECT_EQ(secondi(), 10);
    EXPECT_EQ(pagina.righe, QStringList{QStringLiteral("CREA XML | NUMERATORE FATTURE ELETTRONICHE BLOCCATO")});
    EXPECT_EQ(pagina.mostrata, 1);
    EXPECT_TRUE(fe().LastXMLFileName().isEmpty());
    EXPECT_EQ(ini("LASTNUMERATORE"), QStringLiteral("E0007"));
    // The mark is the holder's and must survive the refusal, just like its last number.
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("Y"));
    EXPECT_TRUE(fileScritti().isEmpty());
}

TEST_F(Contatore, AKilledHoldersMarkIsClearedAfterTheWaitAndLogged) {
    QProcess titolare;
    titolare.start(QStringLiteral("flock"), {ContatoreFE::fileBlocco(), QStringLiteral("-c"),
                                             QStringLiteral("echo preso; sleep 60")});
    // The child prints once it has the lock, so its first output is the sign to go on.
    ASSERT_TRUE(titolare.waitForReadyRead(10000));
    scriviIni("NUMLOCKED", "Y");
    titolare.kill();
    titolare.waitForFinished(10000);
    passi();
    ASSERT_TRUE(fe().CreateXML());
    // A mark left behind still costs the whole wait before it is cleared.
    EXPECT_EQ(secondi(), 10);
    EXPECT_EQ(fe().LastXMLFileName(), QStringLiteral("IT01234567890_E0001"));
    EXPECT_EQ(ini("NUMLOCKED"), QStringLiteral("N"));
    const QByteArray log = readBytes(dataFolder() + QStringLiteral("FatturaElettronica.log"));
    EXPECT_TRUE(log.contains("NUMLOCKED")) << log.toStdString();
}

TEST_F(Contatore, AFreeCounterIsTakenWithoutWaiting) {
    // An INI file the shop shares with its group: the lock file is shared alike.
    scriviIni("LASTNUMERATORE", "E0000");
    // Mode 0660, set on the INI file before CreateXML makes use of the lock file.
    QFile::setPermissions(gIniApp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::WriteGroup);
    passi();
    ASSERT_TRUE(fe().CreateXML());
    EXPECT_EQ(numeroPassi, 0);
    // Tests two bits at once: the group may write and others may not read.
    EXPECT_EQ(QFile::permissions(ContatoreFE::fileBlocco()) & (QFileDevice::WriteGroup | QFileDevice::ReadOther),
              QFileDevice::WriteGroup);
    // The lock file records who took the counter last.
    EXPECT_TRUE(readBytes(ContatoreFE::fileBlocco()).contains(QByteArray::number(QCoreApplication::applicationPid())));
}

} // namespace
} // namespace bn::fe
