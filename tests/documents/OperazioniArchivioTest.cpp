// The archive's reprint by kind and settings against fake prints, the gift
// receipt's exchange file against golden files, the customer change and
// the row state, on both engines.
#include "documents/OperazioniArchivio.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/StampeDocumenti.h"
#include "register/ReceiptDispatcher.h"
#include "tests/documents/ArchivioFixture.h"

#include <QFile>

namespace bn::test {
namespace {

// The second argument is the output just produced, used only for writing. The file is read back
// afterwards, so a writing run compares the output with itself. Empty output is not written, so a
// print that gave nothing cannot replace a good file.
QByteArray golden(const QString& nome, const QByteArray& atteso = {}) {
    // BN_WRITE_GOLDEN writes a new file, to be read through before committing.
    if (qEnvironmentVariableIsSet("BN_WRITE_GOLDEN") && !atteso.isEmpty()) {
        QFile g(QStringLiteral(BN_DOCUMENTS_GOLDEN "/") + nome);
        if (g.open(QIODevice::WriteOnly | QIODevice::Truncate)) g.write(atteso);
    }
    QFile f(QStringLiteral(BN_DOCUMENTS_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<golden file missing: ") + nome.toUtf8() + ">";
}

// Prints and electronic issue are replaced by functions that add a line to fatte, so a test can
// check which ones ran, with which values and in which order.
class OperazioniArchivioTest : public ArchivioTest {
protected:
    void SetUp() override {
        ArchivioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gNumeroRDC = 1;
        // The pause is shared by the whole process, so the old value is kept for TearDown.
        m_pausa = tempiScambio().pausaApertura;
        tempiScambio().pausaApertura = 10;
        // One test leaves an exchange file that nobody takes away, so the waiting has to run out;
        // short times keep that test quick.
        attesaRegistratoreRegaloMs() = 200;
        stampe.fattura = [this](db::Connection&, int32_t id, bool reg) {
            fatte << QStringLiteral("fattura %1 %2").arg(id).arg(reg);
        };
        stampe.fatturaFiscale = [this](db::Connection&, int32_t id, int16_t porta, int32_t copie,
                                       bool taglia) {
            fatte << QStringLiteral("fatturaFiscale %1 %2 %3 %4").arg(id).arg(porta).arg(copie).arg(taglia);
        };
        stampe.ricevuta = [this](db::Connection&, int32_t id, int16_t porta, int32_t copie, bool taglia) {
            fatte << QStringLiteral("ricevuta %1 %2 %3 %4").arg(id).arg(porta).arg(copie).arg(taglia);
        };
        stampe.notaCredito = [this](db::Connection&, int32_t id, bool reg) {
            fatte << QStringLiteral("nota %1 %2").arg(id).arg(reg);
        };
        stampe.buono = [this](db::Connection&, int32_t id) { fatte << QStringLiteral("buono %1").arg(id); };
        fe.check = [this](db::Connection&, const QString& pv, const QString& cliente, const QString& titolo,
                          bool& el, int32_t id) {
            fatte << QStringLiteral("check %1|%2|%3|%4").arg(pv, cliente, titolo).arg(id);
            // Setting el and returning true lets the reprint go on to emetti, so both steps can be
            // seen in fatte.
            el = true;
            return true;
        };
        fe.emetti = [this](db::Connection&, int32_t id, bool conferma) {
            fatte << QStringLiteral("emetti %1 %2").arg(id).arg(conferma);
            return true;
        };
    }
    void TearDown() override {
        tempiScambio().pausaApertura = m_pausa;
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("0"));
        // A file left behind would look to the next test like a receipt the register has not taken
        // yet.
        QFile::remove(fileScambio(1));
        ArchivioTest::TearDown();
    }
    QByteArray scambio() {
        QFile f(fileScambio(1));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    StampeDocumenti stampe;
    EmissioneFE fe;
    QStringList fatte;
    int m_pausa = 0;
};

TEST_P(OperazioniArchivioTest, ReprintByKindAndSettings) {
    testata({.id = 7, .tipo = "F", .numero = 12, .cliente = "C1"});
    // The store of the customer is needed for the "NEG1|C1" that check is expected to receive.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_CF_CODPV='NEG1'");
    // In the braces of imp, the first flag is handed on to the print ("fattura 7 1" against "nota
    // 7 0"), the second asks for the fiscal printer and the third is its port; the fourth and
    // fifth are the non-fiscal copy and its port. A fiscal invoice with port 4 gives
    // "fatturaFiscale 7 4 2 1": id, port, two copies, cut. With port 0 the ordinary print is used.
    struct Caso {
        const char* nome;
        const char* tipo;
        ImpostazioniRistampa imp;
        bool risposta;
        QStringList attese;
    } casi[] = {
        {"invoice on a fiscal printer port",
         "F",
         {false, true, 4},
         false,
         {"fatturaFiscale 7 4 2 1", "check NEG1|C1|Fattura 12|7", "emetti 7 1"}},
        {"invoice, fiscal printer without a port",
         "F",
         {true, true, 0},
         false,
         {"fattura 7 1", "check NEG1|C1|Fattura 12|7", "emetti 7 1"}},
        {"credit note",
         "N",
         {false},
         false,
         {"nota 7 0", "check NEG1|C1|Nota di credito 12|7", "emetti 7 1"}},
        {"return voucher", "B", {}, false, {"buono 7"}},
        {"receipt: nothing", "S", {false, true, 4, true, 3}, false, {}},
        {"tax receipt, both ports, no copy", "R", {false, false, 4, false, 3}, false, {"ricevuta 7 4 2 1"}},
        {"tax receipt, both ports, asked: fiscal",
         "R",
         {false, false, 4, true, 3},
         true,
         {"ricevuta 7 4 2 1"}},
        {"tax receipt, both ports, asked: copy",
         "R",
         {false, false, 4, true, 3},
         false,
         {"ricevuta 7 3 1 1"}},
        {"tax receipt, copy printer only", "R", {false, false, 0, true, 3}, false, {"ricevuta 7 3 1 1"}},
        {"tax receipt, no printer", "R", {false, false, 0, false, 3}, false, {}},
    };
    for (const Caso& c : casi) {
        fatte.clear();
        int domande = 0;
        // The callback stands for the question to the user: true sends the tax receipt to the
        // fiscal port 4 in two copies, false to the copy port 3 in one.
        ristampaDocumento(
            conn(), 7, c.tipo, c.imp, stampe,
            [&] {
                ++domande;
                return c.risposta;
            },
            fe);
        // The list comparison also checks the order: for invoices and credit notes the print comes
        // first, then check, then emetti. The other kinds never reach the electronic steps.
        EXPECT_EQ(fatte, c.attese) << c.nome;
        // The question must come exactly once, and just for a tax receipt with the copy enabled
        // and both ports set; in the other cases there is no choice to make.
        EXPECT_EQ(domande, c.imp.copiaNonFiscale && c.imp.portaNonFiscale > 0 && c.imp.portaFiscale > 0 &&
                                   QString(c.tipo) == "R"
                               ? 1
                               : 0)
            << c.nome;
    }
}

TEST_P(OperazioniArchivioTest, GiftReceiptRecordsAsExchangeFiles) {
    SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("2"));
    const std::vector<RigaRegalo> righe{{"1", "MAGLIA"}, {"12", "MAGLIA"}, {"1,5", "MAGLIA"}, {"", "MAGLIA"}};
    EXPECT_EQ(stampaScontrinoRegalo(1234, righe).esito, EsitoRegalo::Stampato);
    EXPECT_EQ(scambio(), golden("archivio_regalo.txt", scambio()));
    // The second print would otherwise find the first file still waiting and ask about it instead
    // of printing.
    QFile::remove(fileScambio(1));
    // Text 1 present but empty prints an empty line; text 3 present but
    // blank is left out, text 4 absent keeps its default.
    ini("CONFIG", "SCONTRINOREGALOTX1", "");
    ini("CONFIG", "SCONTRINOREGALOTX3", "  ");
    EXPECT_EQ(stampaScontrinoRegalo(1234, {}).esito, EsitoRegalo::Stampato);
    EXPECT_EQ(scambio(), golden("archivio_regalo_testi.txt", scambio()));
}

TEST_P(OperazioniArchivioTest, GiftReceiptRecordsInOrder) {
    const auto r =
        recordScontrinoRegalo(1234, {{"1", "MAGLIA"}, {"12", "MAGLIA"}, {"1,5", "MAGLIA"}, {"", "MAGLIA"}});
    QStringList testi;
    for (const RecordRegalo& x : r)
        testi << QString::number(x.operazione) + QLatin1Char(' ') + x.testo;
    // The quantity fills three characters, aligned left: "1" gets two spaces, "12" one, "1,5"
    // none, and an empty one becomes three spaces. The first four records come before the items
    // and are skipped.
    EXPECT_EQ(testi.mid(4, 4),
              (QStringList{"7 1  X MAGLIA", "7 12 X MAGLIA", "7 1,5X MAGLIA", "7    X MAGLIA"}));
    // The barcode is an EAN-13: 999, the id padded to nine digits as 000001234, and the check
    // digit 3. The weighted sum of the twelve digits is 67, and 3 brings it to 70. The id
    // 1000000000 used below has ten digits and does not fit.
    EXPECT_TRUE(testi.contains("12 9990000012343"));
    EXPECT_TRUE(testi.contains("7 rif.: 1234"));
    EXPECT_EQ(r.front().quantita, -1);
    // An id without a gift code prints no barcode.
    for (const RecordRegalo& x : recordScontrinoRegalo(1000000000, {}))
        EXPECT_NE(x.operazione, 12);
}

TEST_P(OperazioniArchivioTest, RegisterUnavailableAndNoSendsNothing) {
    SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("2"));
    QFile vecchio(fileScambio(1));
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    vecchio.write("PRECEDENTE\r\n");
    // Closing flushes the text to disk before the print looks at the file.
    vecchio.close();
    // Has to be set up before the print, which asks during the call; the reply 7 makes it give up.
    msgs.expect("scontrino ancora non emesso", 7);
    EXPECT_EQ(stampaScontrinoRegalo(1234, {{"1", "MAGLIA"}}).esito, EsitoRegalo::Rinunciato);
    // The waiting receipt must survive unchanged, since the register may still take it.
    EXPECT_EQ(scambio(), QByteArray("PRECEDENTE\r\n"));
}

TEST_P(OperazioniArchivioTest, CustomerChangeAndRowState) {
    const QString cf =
        "INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, "
        "CF_PROVINCIA, CF_NAZIONE, CF_CF_PIVA, CF_CODFISC) VALUES (?,?,?,?,?,?,?,?,?,?,?)";
    exec(cf, {kNegozio, "C1", "ACME", QVariant(), "Via Po 1", "10100", "Torino", "TO", "IT", "01234567890",
              "RSSMRA"});
    // The tax number is made of blanks, so the change is expected to fall back on CF_CODFISC. C1
    // has both and keeps its tax number.
    exec(cf, {kAltroNegozio, "C2", "Rossi", "Mario", "", "", "", "", "", "   ", "RSSMRA80A01L219X"});
    testata({.id = 5, .tipo = "F", .cognome = "Vecchio"});
    // On SQLite the other store's sale gets id 6; on the other engine it shares id 5, where only
    // TV_CODPV tells the two sales apart.
    testata({.codPV = kAltroNegozio, .id = isSqlite() ? 6 : 5, .tipo = "F", .cognome = "Vecchio"});
    cassa(kNegozio, 5, 1);
    struct Caso {
        const char* pv;
        const char* codice;
        std::optional<QString> nome;
        const char* riga;
    } casi[] = {
        {"NEG1", "C1", "ACME", "NEG1|C1|ACME||Via Po 1|10100|Torino|TO|IT|01234567890"},
        {"ALTRO", "C2", "Rossi Mario", "ALTRO|C2|Rossi|Mario||||||RSSMRA80A01L219X"},
        {"NEG1", "NONCE", std::nullopt, "ALTRO|C2|Rossi|Mario||||||RSSMRA80A01L219X"},
    };
    // The cases build on each other: the unknown customer in the third returns nothing and must
    // leave the row as the second case wrote it.
    for (const Caso& c : casi) {
        EXPECT_EQ(cambiaCliente(conn(), 5, c.pv, c.codice), c.nome) << c.codice;
        EXPECT_EQ(
            rows("SELECT TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, COALESCE(TV_NOME,''), TV_INDIRIZZO, TV_CAP, "
                 "TV_CITTA, TV_PROVINCIA, TV_NAZIONE, TV_CF_PIVA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                 "TV_ID=5",
                 {kNegozio}),
            QStringList{c.riga});
    }
    // The sale of the other store must keep its old name, even where it has the same id.
    EXPECT_EQ(rows("SELECT TV_COGNOME FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kAltroNegozio}),
              QStringList{"Vecchio"});
    // On SQLite id 6 does exist, but it belongs to the other store and so does not count.
    EXPECT_EQ(cambiaCliente(conn(), 6, "NEG1", "C1"), std::nullopt); // no such sale

    struct Stato {
        const char* prima;
        const char* dopo;
    } stati[] = {{"C", ""}, {" C ", ""}, {"", "C"}, {"E", "C"}, {"P", "C"}};
    // The state works as a switch: C, even with spaces around it, becomes empty, while empty, E
    // and P become C.
    for (const Stato& s : stati)
        EXPECT_EQ(nuovoStatoRiga(s.prima), s.dopo) << s.prima;
    riga({.id = 5, .riga = 1, .stato = "C"});
    // Same sale id and row number in the other store, so an update that ignores the store code
    // would change this row too.
    riga({.codPV = kAltroNegozio, .id = 5, .riga = 1, .stato = "C"});
    scriviStatoRiga(conn(), kNegozio, 5, 1, nuovoStatoRiga("C"));
    // RV_UMOD is tested just for being filled, since its value is not fixed by the test; it must
    // stay NULL on the row that was not touched.
    EXPECT_EQ(rows("SELECT RV_CODPV, RV_STATO, CASE WHEN RV_UMOD IS NULL THEN 'no' ELSE 'si' END FROM "
                   "MOVIMENTI_RIGHE ORDER BY RV_CODPV"),
              (QStringList{"ALTRO|C|no", "NEG1||si"}));
}

BN_ON_BOTH_ENGINES(OperazioniArchivioTest);

} // namespace
} // namespace bn::test
