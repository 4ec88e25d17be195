/*
 * Runs article imports against a test database and checks the counters, the reports and the rows
 * they leave in ARTICOLI. A test seeds articles, fills an ImpostazioniImportazione whose origini
 * slots say which source column feeds which article field, passes it with a table to
 * ImportazioneArticoli, then reads the database back. The table comes from rows in memory, from
 * text written to the test's folder, or from an Access file. A table is read forward once, so
 * another pass needs a fresh one. The clock stands still during a test, which lets time stamps be
 * compared for equality.
 */
#include "import/articles/ImportazioneArticoli.h"
#include "import/articles/RegoleImportazione.h"
#include "import/sources/Origine.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "tests/support/ServicesFixture.h"

#include <QFile>

namespace bn::test {
namespace {

using namespace bn::importa;

// A table or sheet held in memory, read through the source interface.
class TabellaProva final : public TabellaOrigine {
public:
    TabellaProva(QStringList colonne, std::vector<QVariantList> righe)
        : colonne_(std::move(colonne)), righe_(std::move(righe)) {}
    const QStringList& colonne() const override { return colonne_; }
    // Hands out a copy of the next row and moves on. Nothing rewinds pos_, so a second run over
    // the same rows needs a new TabellaProva.
    bool prossima(QVariantList& riga) override {
        if (pos_ >= righe_.size())
            return false;
        riga = righe_[pos_++];
        return true;
    }
    // No read error is ever reported, so a false from prossima() here means only that the rows
    // have ended.
    QString errore() const override { return {}; }

private:
    QStringList colonne_;
    std::vector<QVariantList> righe_;
    size_t pos_ = 0;
};

// Columns count from 1, and 0 stands for a field that takes nothing from the source. Rows held in
// memory are given the column's name as well, while text files go by position alone.
OrigineCampo campo(int indice, const QString& nome = QString()) {
    return origineDaLista(indice, nome);
}
// Position -1 marks the text as a value of its own instead of a column. Whether it is accepted
// depends on the field and on the other key, as the key origin cases show.
OrigineCampo fisso(const QString& testo) { return origineDaLista(-1, testo); }

class ImportazioneArticoliTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base SetUp() ends only that function, so it has to be
        // looked at here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // AR_UMOD is compared with Clock::now() for equality, which works only while the time does
        // not move.
        Clock::setFixed(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    }
    void TearDown() override {
        // GoogleTest calls TearDown() even after SetUp() returned early, so this also runs when no
        // time was fixed.
        Clock::reset();
        ServicesTest::TearDown();
    }

    // Sets only the kind of source and the shop. Tests assign the origini slots they need: 0 code,
    // 1 barcode, 2 department, 3 VAT, 4 description, 6 supplier, 7 first category, 9 service flag,
    // 13 cost, 14 price.
    ImpostazioniImportazione impostazioni(GenereSorgente g) {
        ImpostazioniImportazione imp;
        imp.genere = g;
        imp.codPV = kNegozio;
        return imp;
    }

    // Builds a new ImportazioneArticoli for each call, so nothing passes from one run to the next
    // except through the database. Tests that call esamina() or set recordLotto build their own
    // object instead.
    EsitoImportazione esegui(const ImpostazioniImportazione& imp, TabellaOrigine& t) {
        ImportazioneArticoli run(conn(), imp);
        return run.esegui(t);
    }

    // Writes the bytes as they are, then opens them through the real text reader. Each call
    // truncates the same file and replaces origine_, so finish with the table of an earlier call
    // before making another.
    std::unique_ptr<TabellaOrigine> testo(const QByteArray& dati, const FormatoTesto& f) {
        const QString p = tdb().folder() + QStringLiteral("listino.txt");
        QFile file(p);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(dati);
        file.close();
        origine_ = apriOrigine(p, TipoFile::Testo, f);
        return origine_->apri(QString());
    }

    QString campoArticolo(const QString& codice, const QString& colonna) {
        const QStringList r = rows(QStringLiteral("SELECT ") + colonna + QStringLiteral(" FROM ARTICOLI WHERE AR_CODICE = ?"),
                                   {codice});
        return r.isEmpty() ? QStringLiteral("<none>") : r[0];
    }

    // Kept in the fixture so that the source outlives testo() while the test reads the table that
    // came from it.
    std::unique_ptr<Origine> origine_;
};

// The outcome of a table's record by its two key origins, row by row.
TEST_P(ImportazioneArticoliTest, OutcomeOfATableRecordByItsKeyOrigins) {
    // ESISTE can be reached by code or by barcode, D'ORO by code only. The remaining codes in the
    // cases are unknown at first.
    articolo({.codice = "ESISTE", .barcode = "8000000000001", .descrizione = "vecchia"});
    articolo({.codice = "D'ORO", .descrizione = "vecchia"});
    const QStringList col = {"COD", "BAR", "DES"};
    struct Caso {
        const char* nome;
        OrigineCampo codice;
        OrigineCampo barcode;
        // The cells follow col: code, barcode, description. Origins count from 1, so campo(3,
        // "DES") reads riga[2].
        QVariantList riga;
        const char* codiceAtteso; // where the row lands, or null for none
        int creati, aggiornati, saltati;
    } casi[] = {
        {"code empty, barcode ignored", campo(1, "COD"), campo(0), {"", "1", "x"}, nullptr, 0, 0, 1},
        {"code found, barcode ignored", campo(1, "COD"), campo(0), {"ESISTE", QVariant(), "nuova"}, "ESISTE", 0, 1, 0},
        // Keys are bound: an apostrophe is a character like any other.
        {"code with an apostrophe", campo(1, "COD"), campo(0), {" D'ORO ", QVariant(), "oro"}, "D'ORO", 0, 1, 0},
        {"code unknown, barcode ignored", campo(1, "COD"), campo(0), {"NUOVO", "1", "x"}, nullptr, 0, 0, 1},
        {"code empty, barcode column", campo(1, "COD"), campo(2, "BAR"), {"  ", "1", "x"}, nullptr, 0, 0, 1},
        {"code unknown, barcode Null", campo(1, "COD"), campo(2, "BAR"), {"NUOVO", QVariant(), "x"}, nullptr, 0, 0,
         1},
        {"code unknown, barcode given", campo(1, "COD"), campo(2, "BAR"), {"NUOVO", "123", "x"}, "NUOVO", 1, 0, 0},
        {"by barcode, found", fisso("vuoto/ignora"), campo(2, "BAR"), {"zzz", "8000000000001", "per barcode"},
         "ESISTE", 0, 1, 0},
        {"by barcode, unknown and Null", campo(0), campo(2, "BAR"), {"zzz", QVariant(), "x"}, nullptr, 0, 0, 1},
        {"by barcode, unknown, fixed code", fisso("FISSO"), campo(2, "BAR"), {"zzz", "555", "nuovo"}, "FISSO", 1, 0,
         0},
        // The hint is "ignore", never a fixed code.
        {"hint on the barcode", campo(1, "COD"), fisso(kSuggerimentoFisso), {"NUOVO2", "1", "x"}, nullptr, 0, 0, 1},
    };
    // A fixed barcode beside a code column names a field the source lacks.
    {
        // The row's code exists and would be found, so the stop comes from the barcode origin
        // alone. The opposite pairing, a fixed code beside a barcode column, is a valid way to
        // create an article, as the FISSO case shows.
        ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
        imp.origini[0] = campo(1, "COD");
        imp.origini[1] = fisso("8001");
        TabellaProva t(col, {{"ESISTE", "1", "x"}});
        const EsitoImportazione e = esegui(imp, t);
        EXPECT_TRUE(e.errore);
        EXPECT_EQ(e.numeroErrore, 3265);
    }
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Removes what the previous case created, so that its code is unknown again. The two
        // seeded articles stay with the description last written to them, so a case that updates
        // one needs a text of its own or the check proves nothing.
        exec("DELETE FROM ARTICOLI WHERE AR_CODICE NOT IN ('ESISTE', 'D''ORO')");
        ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
        imp.origini[0] = c.codice;
        imp.origini[1] = c.barcode;
        imp.origini[4] = campo(3, "DES");
        TabellaProva t(col, {c.riga});
        const EsitoImportazione e = esegui(imp, t);
        EXPECT_FALSE(e.errore) << e.descrizione;
        // record counts the rows taken, not the rows read: a skipped row leaves it at 0.
        EXPECT_EQ(e.record, c.creati + c.aggiornati);
        EXPECT_EQ(e.creati, c.creati);
        EXPECT_EQ(e.aggiornati, c.aggiornati);
        EXPECT_EQ(e.saltati, c.saltati);
        // A record not taken is counted and named by its line.
        EXPECT_EQ(e.nonPresi, c.saltati);
        EXPECT_EQ(e.segnalazioni.filter("riga 1 non importata: ").size(), c.saltati);
        if (c.codiceAtteso) {
            EXPECT_EQ(campoArticolo(c.codiceAtteso, "AR_DESCRIZIONE"), c.riga[2].toString());
        }
    }
}

TEST_P(ImportazioneArticoliTest, ValueRulesOfATableRecord) {
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('C1', 'uno')");
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (3, 'TRE')");
    exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (22, 'IVA 22%', 22)");
    // Starting values differ from what the record brings, so a kept field can be told from a
    // written one: the cost must stay 2.5, the price must leave 1.0, and the category must lose
    // C1.
    articolo({.codice = "A", .costo = 2.5, .catmer1 = "C1", .prezzo = 1.0});
    // This store's warehouse 0 only gets the forced cost.
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
         "(?, 0, 'A', '', '', 1), (?, 1, 'A', '', '', 1), ('ALTRO', 0, 'A', '', '', 1)",
         {kNegozio, kNegozio});
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
    const QStringList col = {"COD", "DES", "FOR", "CAT", "SERV", "COSTO", "PREZZO", "REP", "IVA"};
    imp.origini[0] = campo(1, "COD");
    imp.origini[1] = campo(0);
    imp.origini[4] = campo(2, "DES");
    imp.origini[6] = campo(3, "FOR");
    imp.origini[7] = campo(4, "CAT");
    imp.origini[9] = campo(5, "SERV");
    imp.origini[13] = campo(6, "COSTO");
    imp.origini[14] = campo(7, "PREZZO");
    imp.origini[2] = campo(8, "REP");
    imp.origini[3] = campo(9, "IVA");
    // "forn" and "cat" are listed but never confirmed with a shop code, so they translate to an
    // empty code. R9 is confirmed as 3. The VAT translation holds no values, so its cell is used
    // as the shop's own code.
    imp.trascodifiche[Trascodifica::Fornitori].aggiungiValori({"forn"});
    imp.trascodifiche[Trascodifica::Cat1].aggiungiValori({"cat"});
    imp.trascodifiche[Trascodifica::Reparti].aggiungiValori({"R9"});
    imp.trascodifiche[Trascodifica::Reparti].conferma({"R9"}, {"3"});
    const QString lunga = QString(150, QLatin1Char('d'));
    // The cells follow col. The cost is Null, the price "1.234,56" has a point for thousands and a
    // comma for decimals, and the VAT is the number 22.0, which must arrive as the code "22".
    TabellaProva t(col, {{"A", lunga, "forn", "cat", "NO", QVariant(), "1.234,56", "R9", 22.0}});
    const EsitoImportazione e = esegui(imp, t);
    ASSERT_FALSE(e.errore) << e.descrizione;
    EXPECT_EQ(campoArticolo("A", "AR_DESCRIZIONE").size(), 100); // cut, never refused
    EXPECT_EQ(campoArticolo("A", "AR_FORNITORE"), "");            // an empty code is the empty text
    EXPECT_EQ(campoArticolo("A", "AR_CATMER1"), "<null>");        // an empty category code is Null
    EXPECT_EQ(campoArticolo("A", "AR_ISSERVICE"), "0");           // "NO" reads False
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = 'A'").toDouble(), 1234.56);
    // An empty cost cell keeps the article's cost and forces no average cost.
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_COSTO FROM ARTICOLI WHERE AR_CODICE = 'A'").toDouble(), 2.5);
    EXPECT_EQ(campoArticolo("A", "AR_REPARTO"), "3");  // through its translation
    EXPECT_EQ(campoArticolo("A", "AR_CODIVA"), "22");  // as the shop's code, without a translation
    EXPECT_EQ(campoArticolo("A", "AR_CF_CODPV"), kNegozio);
    // All three warehouse rows began at 1, so any forced cost would show here.
    EXPECT_EQ(rows("SELECT MG_CODPV, MG_NUMMAG, MG_C_MED FROM MAGAZZINO ORDER BY MG_CODPV, MG_NUMMAG").join(';'),
              QStringLiteral("ALTRO|0|1;NEG1|0|1;NEG1|1|1"));
    // A cost in the cell is forced on this store's warehouse 0 alone.
    TabellaProva t2(col, {{"A", "d", "forn", "cat", "NO", "3,2", QVariant(), QVariant(), QVariant()}});
    ASSERT_FALSE(esegui(imp, t2).errore);
    // "3,2" is stored as 3.2 for NEG1, warehouse 0. Warehouse 1 of the same shop and warehouse 0
    // of the other one keep their 1.
    EXPECT_EQ(rows("SELECT MG_CODPV, MG_NUMMAG, MG_C_MED FROM MAGAZZINO ORDER BY MG_CODPV, MG_NUMMAG").join(';'),
              QStringLiteral("ALTRO|0|1;NEG1|0|3.2;NEG1|1|1"));
    // The second record has a Null price, which leaves the price stored by the first run.
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = 'A'").toDouble(), 1234.56);
}

TEST_P(ImportazioneArticoliTest, AMissingColumnStopsTheRunAndKeepsEarlierRecords) {
    articolo({.codice = "A"});
    articolo({.codice = "B"});
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
    imp.origini[0] = campo(1, "COD");
    imp.origini[4] = campo(2, "DES");
    TabellaProva t({"COD", "DES"}, {{"A", "prima"}, {"B", "seconda"}});
    ImpostazioniImportazione rotta = imp;
    // The table has two columns, so neither the position 3 nor the name NONCE can be found in it.
    rotta.origini[5] = campo(3, "NONCE");
    // The first run writes A, then the second stops at its first record.
    TabellaProva t1({"COD", "DES"}, {{"A", "prima"}});
    EXPECT_FALSE(esegui(imp, t1).errore);
    const EsitoImportazione e = esegui(rotta, t);
    EXPECT_TRUE(e.errore);
    EXPECT_EQ(e.numeroErrore, 3265);
    EXPECT_EQ(campoArticolo("A", "AR_DESCRIZIONE"), "prima");
    // "Articolo" is the text B was seeded with, so the stopped run wrote nothing to it.
    EXPECT_EQ(campoArticolo("B", "AR_DESCRIZIONE"), "Articolo");
}

TEST_P(ImportazioneArticoliTest, ARefusedRecordInABatchRollsBackAloneForATable) {
    articolo({.codice = "A", .barcode = "1"});
    articolo({.codice = "B", .barcode = "3"});
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
    // With the code ignored, the barcode alone finds the article. Barcodes 1 and 3 belong to A and
    // B, and 2 belongs to nobody, so that row tries to create an article.
    imp.origini[0] = campo(0);
    imp.origini[1] = campo(1, "BAR");
    imp.origini[4] = campo(2, "DES");
    imp.origini[13] = campo(3, "COSTO");
    // The middle record starts an article without a code: refused by the
    // database, reported by its line, its cost never forced; the others land.
    TabellaProva t({"BAR", "DES", "COSTO"}, {{"1", "uno", 5}, {"2", "senza codice", 7}, {"3", "ancora", 6}});
    const EsitoImportazione e = esegui(imp, t);
    EXPECT_FALSE(e.errore) << e.descrizione;
    EXPECT_EQ(e.record, 2);
    EXPECT_EQ(e.aggiornati, 2);
    // A row the database refuses counts under rifiutati, whereas a row whose key leads to no
    // article counts under saltati.
    EXPECT_EQ(e.rifiutati, 1);
    ASSERT_EQ(e.segnalazioni.size(), 1);
    EXPECT_TRUE(e.segnalazioni[0].startsWith("riga 2 non importata: ")) << e.segnalazioni[0].toStdString();
    EXPECT_EQ(campoArticolo("A", "AR_DESCRIZIONE"), "uno");
    EXPECT_EQ(campoArticolo("B", "AR_DESCRIZIONE"), "ancora");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 2);
}

TEST_P(ImportazioneArticoliTest, SeparatedTextRun) {
    articolo({.codice = "A1", .descrizione = "vecchia"});
    articolo({.codice = "B2", .descrizione = "vecchia"});
    FormatoTesto f;
    f.separatore = QLatin1Char(';');
    f.intestazioni = true;
    // A quoted key is unquoted for the lookup; empty lines are skipped; the
    // last line repeats a code created above, and is not taken.
    QByteArray dati = "COD;DES;PREZZO;SERV\r\n\"A1\";\"  Caff\xe8 \";12,50;no\r\n\r\nB2;  due ;1.000,00;S\r\n"
                      "C3;tre;3;N\r\nC3;tre bis;4;\r\n";
    // Sixteen more new codes, N0 to N15, each on a line of its own.
    for (int i = 0; i < 16; ++i)
        dati += QByteArray("N") + QByteArray::number(i) + ";nuovo;1;0\r\n";
    auto t = testo(dati, f);
    ASSERT_TRUE(t);
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Separato);
    // Text fields are named by position only, even when the file has a line of names.
    imp.origini[0] = campo(1);
    imp.origini[4] = campo(2);
    imp.origini[14] = campo(3);
    imp.origini[9] = campo(4);
    const EsitoImportazione e = esegui(imp, *t);
    ASSERT_FALSE(e.errore) << e.descrizione;
    // A1, B2, the first C3 and the sixteen N codes make 19. Two of them existed, so 17 are
    // created, and the repeated C3 is in neither count.
    EXPECT_EQ(e.record, 19);
    EXPECT_EQ(e.aggiornati, 2);
    EXPECT_EQ(e.creati, 17);
    // Line numbers are those of the file, counting the names and the empty line: names 1, A1 2,
    // empty 3, B2 4, C3 5, its repeat 6.
    EXPECT_EQ(e.segnalazioni.filter("non importata").join('\n'),
              "riga 6 non importata: AR_CODICE \"C3\" già alla riga 5, valgono i dati della riga 5");
    // Blanks inside quotes belong to the text and are kept, while the unquoted "  due " of B2 is
    // trimmed. The byte E8 is read as è.
    EXPECT_EQ(campoArticolo("A1", "AR_DESCRIZIONE"), QStringLiteral("  Caffè "));
    EXPECT_EQ(campoArticolo("B2", "AR_DESCRIZIONE"), "due");
    EXPECT_EQ(campoArticolo("A1", "AR_ISSERVICE"), "0");
    EXPECT_EQ(campoArticolo("C3", "AR_DESCRIZIONE"), "tre");
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = 'B2'").toDouble(), 1000.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 19);
    // A separated file stamps nothing.
    EXPECT_EQ(campoArticolo("A1", "AR_CF_CODPV"), campoArticolo("B2", "AR_CF_CODPV"));
    // The fixed width run checks the opposite: there AR_UMOD equals the clock.
    EXPECT_NE(dateTime("SELECT AR_UMOD FROM ARTICOLI WHERE AR_CODICE = 'C3'"), Clock::now());
}

// A figure whose one mark stands before three digits ("1.250") is read as
// the file writes its other figures: the column's own decimal mark, else
// the file's; where nothing in the file says, the line is not taken and is
// listed. A price list of whole prices from 1.000 EUR is never stored a
// thousand times cheaper.
TEST_P(ImportazioneArticoliTest, AFigureThatReadsTwoWaysFollowsTheFilesDecimalMark) {
    FormatoTesto f;
    f.separatore = QLatin1Char(';');
    f.intestazioni = true;
    // In the first case "12,50" and "1.234,56" can only have a decimal comma, so "1.250" is 1250.
    // In the third the price column has only doubtful figures, and "0,80" in the cost column
    // settles them. In the fourth the prices have "3,5" and the costs "1.5"; the price column goes
    // by its own mark, so "1,250" is 1.25. In the last, A is left out and B is still taken, since
    // "3" has no mark to doubt.
    const struct {
        const char* nome;
        const char* righe; // code;price;cost after the names
        QStringList prezzi; // code|price of the articles taken
        QString segnalazione;
    } casi[] = {
        {"decimal comma in the column", "A;1.250;\r\nB;12,50;\r\nC;1.234,56;\r\n",
         {"A|1250", "B|12.5", "C|1234.56"}, {}},
        {"decimal point in the column", "A;1.250;\r\nB;12.50;\r\nC;1,234.56;\r\n",
         {"A|1.25", "B|12.5", "C|1234.56"}, {}},
        {"the comma of the cost column", "A;1.250;0,80\r\nB;2.000;1,5\r\n", {"A|1250", "B|2000"}, {}},
        {"the column's own mark first", "A;1,250;1.5\r\nB;3,5;2.25\r\n", {"A|1.25", "B|3.5"}, {}},
        {"nothing says", "A;1.250;\r\nB;3;\r\n", {"B|3"},
         "riga 2 non importata: AR_PREZZO \"1.250\" ambiguo: il file non dice se il punto separa i decimali o le "
         "migliaia"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM ARTICOLI");
        const QByteArray dati = QByteArray("COD;PREZZO;COSTO\r\n") + c.righe;
        ImpostazioniImportazione imp = impostazioni(GenereSorgente::Separato);
        imp.origini[0] = campo(1);
        // The code serves as the description too, so the rows need no further column.
        imp.origini[4] = campo(1);
        imp.origini[14] = campo(2);
        imp.origini[13] = campo(3);
        // One object does both steps, because what esamina() learns about the decimal marks has to
        // reach esegui().
        ImportazioneArticoli run(conn(), imp);
        // Reading uses the table up, so the file is opened again for the run. This temporary table
        // ends with the statement, before the next testo() call replaces its source.
        run.esamina(*testo(dati, f));
        auto t = testo(dati, f);
        const EsitoImportazione e = run.esegui(*t);
        ASSERT_FALSE(e.errore) << e.descrizione;
        QStringList prezzi;
        // Prices go through a double and back to text, so that 1250 compares equal however many
        // decimals an engine prints.
        for (const QString& r : rows("SELECT AR_CODICE, AR_PREZZO FROM ARTICOLI ORDER BY AR_CODICE"))
            prezzi << r.section('|', 0, 0) + '|' + QString::number(r.section('|', 1).toDouble());
        EXPECT_EQ(prezzi, c.prezzi);
        // Where no report is expected, the filtered list is empty and joins to an empty text,
        // which equals the default QString.
        EXPECT_EQ(e.segnalazioni.filter("non importata").join('\n'), c.segnalazione);
    }
}

// Records go in batches; whatever their size, each record sees what the ones
// before it stored: a key repeated, in any letter case, is not taken again.
TEST_P(ImportazioneArticoliTest, BatchSizesGiveTheSameArticles) {
    FormatoTesto f;
    f.separatore = QLatin1Char(';');
    const QByteArray dati = "A1;uno;1\r\nb2;due;2\r\nB2;bis;3\r\nC3;tre;4\r\nN1;n;5\r\nC3;ter;6\r\nc3;quater;7\r\n";
    // The sizes place the repeats differently. With 2, b2 ends one batch and B2 opens the next;
    // with 3, both are in the first batch, as are the two C3 in the second, and c3 comes alone in
    // the third. With 1 every line is its own batch, and with 200 all seven go together.
    for (const int lotto : {1, 2, 3, 200}) {
        SCOPED_TRACE(lotto);
        exec("DELETE FROM ARTICOLI");
        articolo({.codice = "A1", .descrizione = "vecchia"});
        auto t = testo(dati, f);
        ImpostazioniImportazione imp = impostazioni(GenereSorgente::Separato);
        imp.origini[0] = campo(1);
        imp.origini[4] = campo(2);
        imp.origini[14] = campo(3);
        ImportazioneArticoli run(conn(), imp);
        // Has to be set before esegui(), which reads the file in batches of this many records.
        run.recordLotto = lotto;
        const EsitoImportazione e = run.esegui(*t);
        ASSERT_FALSE(e.errore) << e.descrizione;
        // Of seven lines, A1 is updated, b2, C3 and N1 are created, and B2, the second C3 and c3
        // are refused as repeats.
        EXPECT_EQ(e.record, 4);
        EXPECT_EQ(e.creati, 3);
        EXPECT_EQ(e.aggiornati, 1);
        EXPECT_EQ(e.rifiutati, 3);
        // UPPER keeps the check apart from the letter case in which a code was stored. Prices 2
        // and 4 show that the first line of a repeated code wins.
        EXPECT_EQ(rows("SELECT UPPER(AR_CODICE), AR_DESCRIZIONE, AR_PREZZO FROM ARTICOLI ORDER BY 1"),
                  (QStringList{"A1|uno|1", "B2|due|2", "C3|tre|4", "N1|n|5"}));
    }
}

TEST_P(ImportazioneArticoliTest, SeparatedTextStopsAtALineWithTooFewFields) {
    FormatoTesto f;
    f.separatore = QLatin1Char(';');
    // The second line has two fields while the price asks for the third.
    auto t = testo("A;uno;1\r\nB;due\r\nC;tre;3\r\n", f);
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Separato);
    imp.origini[0] = campo(1);
    imp.origini[4] = campo(2);
    imp.origini[14] = campo(3);
    const EsitoImportazione e = esegui(imp, *t);
    EXPECT_TRUE(e.errore);
    EXPECT_EQ(e.numeroErrore, 10001);
    EXPECT_EQ(e.descrizione, "Numero campi di riga incompatibile con campo indicato");
    // The short line ends the run instead of being passed over: A stays stored, and C, although
    // complete, is not reached.
    EXPECT_EQ(e.record, 1);
    EXPECT_EQ(rows("SELECT AR_CODICE FROM ARTICOLI ORDER BY AR_CODICE"), QStringList{"A"});
}

TEST_P(ImportazioneArticoliTest, FixedWidthRun) {
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('C1', 'uno')");
    FormatoTesto f;
    f.fisso = true;
    // Each field gives its start, counted from 1, its width and its name. They follow without
    // gaps: 1+5=6, 6+10=16, 16+8=24, and the last ends at 27.
    f.campi = {{1, 5, "COD"}, {6, 10, "DES"}, {16, 8, "PREZZO"}, {24, 4, "CAT"}};
    // The first line fills all 27 positions. The second has a blank code and stops before the
    // category, the third is empty, and the fourth has only two of the category's four characters,
    // which must still be read.
    const QByteArray dati = "00012PENNA BLU 001250   ca \r\n"
                            "     SENZA COD.00000100\r\n"
                            "\r\n"
                            "00013MATITA    1.250,00CA\r\n";
    auto t = testo(dati, f);
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Fisso);
    // The settings need the same layout as the reader, as the origins below refer to these fields
    // by position.
    imp.campi = f.campi;
    imp.origini[0] = campo(1);
    imp.origini[4] = campo(2);
    imp.origini[14] = campo(3);
    imp.origini[7] = campo(4);
    // Translations hold values as the dialog collects them: trimmed, upper case.
    imp.trascodifiche[Trascodifica::Cat1].aggiungiValori({"CA"});
    // The file has " ca " and "CA"; trimmed and in upper case both match this one entry and become
    // C1.
    imp.trascodifiche[Trascodifica::Cat1].conferma({"CA"}, {"C1"});
    const EsitoImportazione e = esegui(imp, *t);
    ASSERT_FALSE(e.errore) << e.descrizione;
    // The empty line counts neither as taken nor as skipped.
    EXPECT_EQ(e.record, 2);
    EXPECT_EQ(e.saltati, 1); // the blank code makes no article
    // The blanks that fill out a field are no part of its text.
    EXPECT_EQ(campoArticolo("00012", "AR_DESCRIZIONE"), QStringLiteral("PENNA BLU"));
    // "001250" has no decimal mark, so its last two digits are the decimals: 12.50. "1.250,00" in
    // the other line has its marks and is read as written, 1250.
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = '00012'").toDouble(), 12.50);
    EXPECT_DOUBLE_EQ(scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE = '00013'").toDouble(), 1250.00);
    EXPECT_EQ(campoArticolo("00012", "AR_CATMER1"), "C1");
    EXPECT_EQ(campoArticolo("00013", "AR_CATMER1"), "C1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 2);
    EXPECT_EQ(dateTime("SELECT AR_UMOD FROM ARTICOLI WHERE AR_CODICE = '00013'"), Clock::now());
}

// Whole runs through the real readers of an Access table and an .xls sheet.
TEST_P(ImportazioneArticoliTest, WholeRunsFromAnAccessTableAndASheet) {
    // The import works on a copy in the test's folder, so the shared data file is not touched.
    const QString mdb = tdb().folder() + QStringLiteral("date.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_IMPORT_TEST_DATA "/DateTestDatabase.mdb"), mdb));
    articolo({.codice = "1", .descrizione = "vecchia"});
    articolo({.codice = "5", .descrizione = "vecchia"});
    // Declared before the table, so it is destroyed after it.
    auto o = apriOrigine(mdb, TipoFile::Access);
    ASSERT_TRUE(o);
    auto t = o->apri(QStringLiteral("DateTest"));
    ASSERT_TRUE(t);
    ImpostazioniImportazione imp = impostazioni(GenereSorgente::Tabella);
    imp.origini[0] = campo(1, "IDCol");
    imp.origini[4] = campo(6, "ShortTextCol");
    const EsitoImportazione e = esegui(imp, *t);
    ASSERT_FALSE(e.errore) << e.descrizione;
    // Only the codes the catalogue has are updated; the others are named by
    // their record's number.
    EXPECT_EQ(e.record, 2);
    EXPECT_EQ(e.aggiornati, 2);
    // Together with the two updated this makes six records. No barcode is mapped, so an unknown
    // code is skipped and creates nothing.
    EXPECT_EQ(e.saltati, 4);
    // Record 1 has a code in the catalogue, so the first report is about record 2.
    EXPECT_EQ(e.segnalazioni.value(0), "riga 2 non importata: AR_CODICE \"2\" non in archivio");
    EXPECT_EQ(campoArticolo("1", "AR_DESCRIZIONE"), "Hello");
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICOLI"), 2);
}

TEST_P(ImportazioneArticoliTest, StartChecks) {
    struct Caso {
        const char* percorso;
        // Type 0 asks for a table and type 1 for a sheet; type 2 passes with neither.
        int tipo;
        bool tabella, foglio;
        OrigineCampo codice, barcode;
        // The control the message refers to, or -1 when the import may start. Each failing case
        // breaks a single rule, and fixed texts for both keys do not count as an association,
        // while a barcode column alone is enough.
        int controllo;
        const char* messaggio;
    } casi[] = {
        {"  ", 0, true, true, campo(1), campo(0), 0, "Indicare il file da cui si vuole effettuare l'importazione"},
        {"x.mdb", 0, false, true, campo(1), campo(0), 1,
         "Selezionare la tabella da cui si vuole effettuare l'importazione"},
        {"x.xls", 1, true, false, campo(1), campo(0), 2,
         "Selezionare il foglio da cui si vuole effettuare l'importazione"},
        {"x.txt", 2, false, false, fisso("A"), fisso("B"), 3, "Almeno il campo codice o barcode devono essere associati"},
        {"x.txt", 2, false, false, campo(0), campo(2), -1, ""},
    };
    for (const Caso& c : casi) {
        // Preset to -1, so the valid case holds whether or not the check writes to it.
        int controllo = -1;
        EXPECT_EQ(controlloAvvio(c.percorso, c.tipo, c.tabella, c.foglio, c.codice, c.barcode, controllo),
                  QString::fromUtf8(c.messaggio));
        EXPECT_EQ(controllo, c.controllo);
    }
}

// TEST_P only defines the tests; they run for the parameters the suite is instantiated with, so a
// new TEST_P above needs no further registration.
BN_ON_BOTH_ENGINES(ImportazioneArticoliTest);

} // namespace
} // namespace bn::test
