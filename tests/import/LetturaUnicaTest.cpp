// One table of records, written as every kind of file a supplier sends (a
// ";" file, a fixed-width file, an .xls and an .xlsx sheet, an Access table),
// goes through the one reading of the article import: a number is read
// whatever its decimal mark where it has one reading and refused by line
// where it has none; a code longer than its column, a department or VAT code
// the shop lacks and a repeated code are refused by line, the rest taken; the
// closing report names the lines.

#include "import/articles/ImportazioneArticoli.h"
#include "import/sources/Origine.h"

#include "tests/support/ServicesFixture.h"
#include "tests/support/TestProcesses.h"

#include <QFile>
#include <QProcess>

#include <xlsxwriter.h>

namespace bn::test {
namespace {

using namespace bn::importa;

// The fields stand in the order of kTitoli, as UTF-8 text, and an empty text means an empty cell.
// prezzoNumero comes last and has a default so that a row may leave it out; A4 alone sets it.
struct Riga {
    const char* codice;
    const char* barcode;
    const char* reparto;
    const char* iva;
    const char* descrizione;
    const char* prezzo;
    const char* costo;
    bool prezzoNumero = false; // a cell of numbers in a sheet, text elsewhere
};

// The position in this list is the column number used below: cella(), kLarghezze, destinazioni and
// the test for column 5 (PREZZO) in the two sheet writers rely on it. A column moved here must
// move in all of them.
const char* const kTitoli[] = {"CODICE", "BARCODE", "REPARTO", "IVA", "DESCRIZIONE", "PREZZO", "COSTO"};

// The file's lines from 2 on (line 1 holds the names).
const Riga kRighe[] = {
    {"A1", "8001234000226", "1", "10", "Pasta", "3.2", "1,5"},
    {"A2", "8000000000019", "3", "22", "Vino", "3,2", ""},
    {"A3", "8000000000026", "1", "", "Riso", "1.234,50", ""},
    {"A4", "8000000000033", "1", "10", "Sale", "1234.5", "", true},
    {"A5", "8000000000040", "1", "10", "Olio", "12.5.3", ""},
    {"A6", "8000000000057", "1", "10", "Aceto", "abc", ""},
    {"CODICEMOLTOLUNGOOLTREVENTI", "8000000000064", "1", "10", "Lungo", "1,00", ""},
    {"CODICEMOLTOLUNGOOLTREVENTX", "8000000000071", "1", "10", "Lungo bis", "1,00", ""},
    {"A7", "8000000000088", "99", "10", "Ghiaccio", "1,00", ""},
    {"A8", "8000000000095", "1", "77", "Sapone", "1,00", ""},
    {"A1", "8000000000101", "1", "10", "Pasta bis", "9,00", "9"},
    {"A9", "8000000000118", "1", "10", "Caffè", "", ""},
    {"A10", "8000000000120", "1", "10", "Tè", "2,00", ""},
    {"ESISTE", "", "", "", "nuova", "", "2,5"},
};

const QStringList kSegnalazioni = {
    "riga 6 non importata: AR_PREZZO \"12.5.3\" non è un numero",
    "riga 7 non importata: AR_PREZZO \"abc\" non è un numero",
    "riga 8 non importata: AR_CODICE \"CODICEMOLTOLUNGOOLTREVENTI\" più lungo di 20 caratteri",
    "riga 9 non importata: AR_CODICE \"CODICEMOLTOLUNGOOLTREVENTX\" più lungo di 20 caratteri",
    "riga 10 non importata: AR_REPARTO \"99\" inesistente",
    "riga 11 non importata: AR_CODIVA \"77\" inesistente",
    "riga 12 non importata: AR_CODICE \"A1\" già alla riga 2, valgono i dati della riga 2",
    "riga 13: articolo nuovo \"A9\" senza AR_PREZZO",
    "riga 14: AR_BARCODE \"8000000000120\" con cifra di controllo EAN-13 errata",
};

// Code, barcode, department, VAT, description, price and cost in cents. A3
// takes its department's VAT code; ESISTE keeps its price.
const QStringList kArticoli = {
    "A1|8001234000226|1|10|Pasta|320|150",           "A10|8000000000120|1|10|Tè|200|<null>",
    "A2|8000000000019|3|22|Vino|320|<null>",         "A3|8000000000026|1|10|Riso|123450|<null>",
    "A4|8000000000033|1|10|Sale|123450|<null>",      "A9|8000000000118|1|10|Caffè|<null>|<null>",
    "ESISTE|8000000000200|3|22|nuova|500|250",
};

// c must lie between 0 and 6, as it is not checked. The literals hold accented letters (Caffè, Tè)
// as UTF-8, hence fromUtf8.
QString cella(const Riga& r, int c) {
    const char* v[] = {r.codice, r.barcode, r.reparto, r.iva, r.descrizione, r.prezzo, r.costo};
    return QString::fromUtf8(v[c]);
}

// A test resets the shop with negozio(), has one of the writers turn kRighe into a file, runs the
// import and compares what articoli() reads back from the database.
class LetturaUnicaTest : public ServicesTest {
protected:
    // Must run before each import: the sources of one test share the database, and the articles
    // left by the previous source would otherwise no longer be new to the next one.
    void negozio() {
        exec("DELETE FROM ARTICOLI");
        exec("DELETE FROM MAGAZZINO");
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        // Codes 10 and 22 exist and 77 does not, which is what gets A8 refused. In the same way
        // departments 1 and 3 exist and 99 does not, for A7. Department 1 carries VAT code 10, the
        // one A3 ends up with.
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (10, 'IVA 10%', 10), (22, 'IVA 22%', 22)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (1, 'ALIMENTARI', 10), "
             "(3, 'BEVANDE', 22)");
        // The starting values differ from those in the file, so the result shows what was written:
        // the description turns from "vecchia" to "nuova" and the cost from 1.0 to 2.5, while the
        // price of 5.0 and the barcode stay because their cells are empty.
        articolo({.codice = "ESISTE", .barcode = "8000000000200", .descrizione = "vecchia", .costo = 1.0,
                  .prezzo = 5.0, .codIva = 22});
        exec("UPDATE ARTICOLI SET AR_REPARTO = 3 WHERE AR_CODICE = 'ESISTE'");
        // The average cost starts at 1, so that a forced 2.5 can be told from a row left alone.
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_C_MED) VALUES "
             "(?, 0, 'ESISTE', '', '', 1)",
             {kNegozio});
    }

    // Nothing is put between the folder and the name, so any separator has to come from folder()
    // itself.
    QString percorso(const char* nome) { return tdb().folder() + QString::fromLatin1(nome); }

    // Truncate matters because listino.csv is written twice in one test, by the separated source
    // and again by xls(). The file is closed when f goes out of scope, so a caller can hand the
    // path on at once.
    QString scriviTesto(const char* nome, const QByteArray& dati) {
        QFile f(percorso(nome));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(dati);
        return f.fileName();
    }

    // Values are joined without quoting, so no text in kRighe may contain a ";". The same holds
    // for xls(), whose script splits these lines again.
    QString separato() {
        QStringList righe{QStringList(std::begin(kTitoli), std::end(kTitoli)).join(';')};
        for (const Riga& r : kRighe) {
            QStringList c;
            for (int i = 0; i < 7; ++i)
                c << cella(r, i);
            righe << c.join(';');
        }
        return scriviTesto("listino.csv", (righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    static constexpr int kLarghezze[] = {30, 15, 4, 4, 20, 12, 8};
    // Positions count from 1 and each field begins where the last one ends: 1, 31, 46, 50, 54, 74,
    // 86. The file writer pads to the same widths, so the two cannot drift apart.
    static std::vector<CampoFisso> campiFissi() {
        std::vector<CampoFisso> campi;
        int inizio = 1;
        for (int i = 0; i < 7; ++i) {
            campi.push_back({inizio, kLarghezze[i], QString::fromLatin1(kTitoli[i])});
            inizio += kLarghezze[i];
        }
        return campi;
    }
    QString fisso() {
        // leftJustified pads but does not cut. The name REPARTO, 7 characters in a field of 4,
        // therefore pushes the rest of the heading to the right; this does no harm, as column
        // names come from the layout and not from that line.
        auto riga = [](const QStringList& c) {
            QString l;
            for (int i = 0; i < 7; ++i)
                l += c[i].leftJustified(kLarghezze[i], QLatin1Char(' '));
            return l;
        };
        QStringList righe{riga(QStringList(std::begin(kTitoli), std::end(kTitoli)))};
        for (const Riga& r : kRighe) {
            QStringList c;
            for (int i = 0; i < 7; ++i)
                c << cella(r, i);
            righe << riga(c);
        }
        return scriviTesto("listino.txt", (righe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

    QString xlsx() {
        const QString p = percorso("listino.xlsx");
        lxw_workbook* wb = workbook_new(p.toUtf8().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Foglio1");
        for (int c = 0; c < 7; ++c)
            worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), kTitoli[c], nullptr);
        lxw_row_t n = 1;
        for (const Riga& r : kRighe) {
            for (int c = 0; c < 7; ++c) {
                const QString v = cella(r, c);
                if (v.isEmpty())
                    continue; // an empty cell is no cell
                if (c == 5 && r.prezzoNumero)
                    worksheet_write_number(ws, n, static_cast<lxw_col_t>(c), v.toDouble(), nullptr);
                else
                    worksheet_write_string(ws, n, static_cast<lxw_col_t>(c), v.toUtf8().constData(), nullptr);
            }
            ++n;
        }
        // libxlsxwriter writes the file here and frees the workbook, so the path is of no use
        // before this call.
        workbook_close(wb);
        return p;
    }

    // Written by xlwt through the system's interpreter, from the ";" file.
    QString xls() {
        const QString p = percorso("listino.xls");
        const QString script = QStringLiteral(R"(
import sys, xlwt
wb = xlwt.Workbook(encoding='utf-8')
s = wb.add_sheet('Foglio1')
numeri = set(int(x) for x in sys.argv[3].split(',') if x)
for r, riga in enumerate(open(sys.argv[1], encoding='utf-8').read().splitlines()):
    for c, v in enumerate(riga.split(';')):
        if v == '':
            continue
        s.write(r, c, float(v) if (c == 5 and r in numeri) else v)
wb.save(sys.argv[2])
)");
        // The script counts the heading as row 0, hence i + 1: A4 has index 3 and is row 4. The
        // list may be empty, which the script's "if x" allows for.
        QStringList numeri;
        for (size_t i = 0; i < std::size(kRighe); ++i)
            if (kRighe[i].prezzoNumero)
                numeri << QString::number(i + 1);
        QProcess py;
        // With -c, sys.argv[0] is "-c" itself, so the script finds the ";" file at 1, the workbook
        // to write at 2 and the number rows at 3.
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, separato(), p, numeri.join(',')});
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitForEnd(py, 30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        return p;
    }

    EsitoImportazione esegui(GenereSorgente genere, TabellaOrigine& t) {
        ImpostazioniImportazione imp;
        imp.genere = genere;
        imp.codPV = kNegozio;
        imp.campi = campiFissi();
        // Column c of the file feeds slot destinazioni[c] of origini. The last two are crossed:
        // PREZZO (5) goes to slot 14 and COSTO (6) to slot 13. Columns are numbered from 1 in
        // origineDaLista, hence c + 1.
        const int destinazioni[] = {0, 1, 2, 3, 4, 14, 13};
        for (int c = 0; c < 7; ++c)
            imp.origini[static_cast<size_t>(destinazioni[c])] =
                origineDaLista(c + 1, QString::fromLatin1(kTitoli[c]));
        ImportazioneArticoli run(conn(), imp);
        return run.esegui(t);
    }

    // Amounts are compared as whole cents, so 3.2 gives 320 with no rounding noise. The codes sort
    // as text, which is why A10 comes before A2 in kArticoli.
    QStringList articoli() {
        return rows("SELECT AR_CODICE, AR_BARCODE, AR_REPARTO, AR_CODIVA, AR_DESCRIZIONE, "
                    "CAST(ROUND(AR_PREZZO * 100) AS INTEGER), CAST(ROUND(AR_COSTO * 100) AS INTEGER) "
                    "FROM ARTICOLI ORDER BY AR_CODICE");
    }
};

TEST_P(LetturaUnicaTest, EverySourceReadsTheSameTableAlike) {
    struct Sorgente {
        const char* nome;
        GenereSorgente genere;
        // A function and not an open source, so that each file is written and opened only when the
        // loop reaches it.
        std::function<std::unique_ptr<Origine>()> apri;
        QString tabella;
    };
    FormatoTesto perSeparato;
    perSeparato.separatore = QLatin1Char(';');
    perSeparato.intestazioni = true;
    FormatoTesto perFisso;
    perFisso.fisso = true;
    perFisso.intestazioni = true;
    perFisso.campi = campiFissi();
    const Sorgente sorgenti[] = {
        {"separated", GenereSorgente::Separato,
         [&] { return apriOrigine(separato(), TipoFile::Testo, perSeparato); }, QString()},
        {"fixed width", GenereSorgente::Fisso, [&] { return apriOrigine(fisso(), TipoFile::Testo, perFisso); },
         QString()},
        {"xls", GenereSorgente::Tabella, [&] { return apriOrigine(xls(), TipoFile::Excel); },
         QStringLiteral("Foglio1$")},
        {"xlsx", GenereSorgente::Tabella, [&] { return apriOrigine(xlsx(), TipoFile::Excel); },
         QStringLiteral("Foglio1$")},
    };
    for (const Sorgente& s : sorgenti) {
        SCOPED_TRACE(s.nome);
        negozio();
        std::unique_ptr<Origine> o = s.apri();
        ASSERT_TRUE(o);
        std::unique_ptr<TabellaOrigine> t = o->apri(s.tabella);
        ASSERT_TRUE(t) << o->errore().toStdString();
        const EsitoImportazione e = esegui(s.genere, *t);
        ASSERT_FALSE(e.errore) << e.descrizione.toStdString();
        EXPECT_EQ(e.record, 7);
        EXPECT_EQ(e.nonPresi, 7);
        EXPECT_EQ(e.segnalazioni.join('\n').toStdString(), kSegnalazioni.join('\n').toStdString());
        EXPECT_EQ(articoli().join('\n').toStdString(), kArticoli.join('\n').toStdString());
        // The cost in the cell is forced as the article's average cost, but
        // by a fixed-width file.
        EXPECT_DOUBLE_EQ(scalar("SELECT MG_C_MED FROM MAGAZZINO WHERE MG_CODART = 'ESISTE'").toDouble(),
                         s.genere == GenereSorgente::Fisso ? 1.0 : 2.5);
        // Only the first line of the message is compared, the one with the two counts.
        EXPECT_EQ(messaggioFineImportazione(e).section('\n', 0, 0).toStdString(),
                  "Importazione di 7 record terminata. 7 record non importati.");
    }
}

// An Access table goes the same way: its typed numbers are numbers, and a
// text too long for the code is refused by its record's number.
TEST_P(LetturaUnicaTest, AnAccessTableIsReadAlike) {
    const QString mdb = percorso("date.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BN_IMPORT_TEST_DATA "/DateTestDatabase.mdb"), mdb));
    negozio();
    auto o = apriOrigine(mdb, TipoFile::Access);
    ASSERT_TRUE(o);
    auto t = o->apri(QStringLiteral("DateTest"));
    ASSERT_TRUE(t);
    ImpostazioniImportazione imp;
    imp.genere = GenereSorgente::Tabella;
    imp.codPV = kNegozio;
    // IDCol feeds both the barcode (slot 1) and the price (slot 14), so the two hold the same
    // number in the rows expected below.
    imp.origini[0] = origineDaLista(6, QStringLiteral("ShortTextCol"));
    imp.origini[1] = origineDaLista(1, QStringLiteral("IDCol"));
    imp.origini[4] = origineDaLista(5, QStringLiteral("LongTextCol"));
    imp.origini[14] = origineDaLista(1, QStringLiteral("IDCol"));
    ImportazioneArticoli run(conn(), imp);
    const EsitoImportazione e = run.esegui(*t);
    ASSERT_FALSE(e.errore) << e.descrizione.toStdString();
    EXPECT_EQ(e.record, 5);
    // A table has no heading line, so its records count from 1 and this is the fifth. The \r\n in
    // the text is four ordinary characters, not a line break, which makes it 30 characters long.
    // Notes other than refusals are filtered out.
    EXPECT_EQ(e.segnalazioni.filter("non importata").join('\n').toStdString(),
              "riga 5 non importata: AR_CODICE \"Escaped new line \\r\\n in field\" più lungo di 20 caratteri");
    // ESISTE is left out because negozio() put it there. Number 5 is missing, being the refused
    // record.
    EXPECT_EQ(rows("SELECT AR_CODICE, AR_BARCODE, CAST(AR_PREZZO AS INTEGER) FROM ARTICOLI WHERE AR_CODICE <> "
                   "'ESISTE' ORDER BY AR_BARCODE")
                  .join(';')
                  .toStdString(),
              "Hello|1|1;Year 1999|2|2;Pre-1900 years|3|3;Pre-1000 years|4|4;No new line|6|6");
}

// A TEST_P runs only once it is given parameters, so both tests above depend on this line.
BN_ON_BOTH_ENGINES(LetturaUnicaTest);

} // namespace
} // namespace bn::test
