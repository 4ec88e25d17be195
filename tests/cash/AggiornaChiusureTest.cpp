/*
 * Runs AggiornaChiusure over one business day stored in database tables and compares its result
 * lists, cell by cell, as Italian text. A test inserts payment rows in CASSA and, where needed,
 * documents with their rows, then calls calcola, which runs esegui and returns the object with its
 * lists and totals. Payments reach their document through CA_ID_VEN. Settings and the global
 * currency format shape the result, so SetUp starts from a known state, and rows and settings must
 * be written before calcola. The macro at the end runs the tests on both engines.
 */
#include "cash/AggiornaChiusure.h"

#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "tests/support/ServicesFixture.h"

#include <QDir>

namespace bn::test {

// The bar between cells keeps empty ones visible: a, nothing, b prints as [a||b].
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}

namespace {

using Righe = AggiornaChiusure::Righe;

// One payment row of CASSA. The defaults describe a paid cash sale in the tested store, so a case
// names only what differs. Designated initialisers must follow the order of the fields, so moving
// a field breaks the cases that use it.
struct Cassa {
    QString data;
    QString tipo = QStringLiteral("V");
    int totale = 0;
    double importo = 0;
    bool pagato = true;
    QString docum = QStringLiteral("Scontrino 1");
    QString cliente{};
    // The TV_ID of the document paid, or null for a row without one, whose document total then
    // stays blank.
    QVariant idVen{};
    // Used by balance rows (kind S); left empty, it is stored as NULL.
    QString scadenza{};
    QString negozio = kNegozio;
};

// The takings of NEG1 for the business day 9 March 2026, 07:00 to 07:00,
// with rows of another store (NEG2) in every fixture.
class AggiornaChiusureTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // The base may skip or fail the test, but its return does not end this override, so it has
        // to be asked before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Tests write settings into this folder, and a value left from an earlier run would change
        // the figures. TearDown removes it again.
        QDir(settingsFolder()).removeRecursively();
        gFormatoValuta = QStringLiteral("#,##0.00");
        // The table is emptied so that exactly the five types below exist. Tests rely on the gaps:
        // 77 and 1003 have no row here. The last argument says whether the type goes into the
        // drawer.
        exec(QStringLiteral("DELETE FROM RDC_TOTALI"));
        tipo(0, "CONTANTI", true);
        tipo(1, "CARTA", false);
        tipo(3, "BUONI", true);
        tipo(9999, "RESTO", true);
        tipo(9990, "CARTA PREPAGATA", false);
    }
    void TearDown() override {
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }
    void tipo(int id, const char* descrizione, bool inCassa) {
        exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_IN_CASSA) VALUES (?, ?, ?)"),
             {id, QString::fromUtf8(descrizione), inCassa});
    }
    // A date of ten characters is given midnight, so "2026-03-08" becomes 2026-03-08 00:00.
    // Balance rows depend on this, since one with a time of day adds nothing to the opening
    // balance.
    static QDateTime quando(const QString& t) {
        return QDateTime::fromString(t.size() == 10 ? t + QStringLiteral(" 00:00") : t,
                                     QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    void cassa(const Cassa& c) {
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, "
                            "CA_DOCUM, CA_CLIENTE, CA_ID_VEN, CA_SCADENZA) VALUES (?,?,?,?,?,?,?,?,?,?)"),
             {c.negozio, quando(c.data), c.tipo, c.totale, c.importo, c.pagato, c.docum, c.cliente, c.idVen,
              c.scadenza.isEmpty() ? QVariant() : QVariant(quando(c.scadenza))});
    }
    // One VAT slot of a document header; totale includes iva, as in 12.2 with 2.2 of VAT at 22 %.
    struct Slot {
        int codice;
        const char* descrizione;
        double totale;
        double iva;
    };
    // Inserts a document header. A numero of 0 stands for a document saved without a fiscal
    // number.
    void documento(int id, const QString& tipoDoc, double totale, const QString& datora = QStringLiteral("2026-03-09 10:00"),
                   const QString& cliente = QString(), int numero = 1, const QList<Slot>& slot = {},
                   const QString& negozio = kNegozio) {
        QString colonne = QStringLiteral("TV_CODPV, TV_ID, TV_TIPODOC, TV_TOTALEDOCUMENTO, TV_DATORA, TV_CLIENTE, "
                                         "TV_NUMDOC, TV_CAUSALE");
        QString segni = QStringLiteral("?,?,?,?,?,?,?,'VE'");
        // The values follow the order of the first seven columns. TV_CAUSALE is last and written
        // as a literal, so it has no value here.
        QVariantList valori{negozio, id, tipoDoc, totale, quando(datora), cliente, numero};
        for (int i = 0; i < slot.size(); ++i) {
            // The position in the list becomes the number in the column names, from 0, and arg
            // replaces all four %1 at once. Columns, placeholders and values must grow together,
            // or the later values would land in the wrong columns.
            colonne += QStringLiteral(", TV_CODIVA%1, TV_DESIVA%1, TV_TOTAL%1, TV_TOTIVA%1").arg(i);
            segni += QStringLiteral(",?,?,?,?");
            valori << slot[i].codice << QString::fromUtf8(slot[i].descrizione) << slot[i].totale << slot[i].iva;
        }
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)").arg(colonne, segni), valori);
    }
    // Inserts one document row: tipo A is an article, M monopoly goods and D a description.
    // Without reparto the department is stored as NULL.
    void rigaDoc(int id, int n, const QString& tipo, double totsco, const QVariant& reparto = QVariant(),
                 const QString& negozio = kNegozio) {
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_TOTSCO, RV_REPARTO) "
                            "VALUES (?,?,?,?,?,?)"),
             {negozio, id, n, tipo, totsco, reparto});
    }

    // Runs the calculation from 07:00 on 9 March to 07:00 on 10 March. The start belongs to the
    // period and the end does not: tests place rows at both instants. A failed run is recorded,
    // but the object is still returned, so the checks after it also report.
    AggiornaChiusure calcola(int opzione = AggiornaChiusure::Tutti) {
        AggiornaChiusure a;
        EXPECT_TRUE(a.esegui(conn(), quando(QStringLiteral("2026-03-09 07:00")),
                             quando(QStringLiteral("2026-03-10 07:00")), opzione));
        return a;
    }
};

TEST_P(AggiornaChiusureTest, OpeningBalance) {
    // Both rows go into every case. If the store were ignored in sales or in balances, the result
    // would be off by 1000 or take the 5000 as its starting point.
    const Cassa altroNegozio{.data = "2026-03-08 10:00", .importo = 1000, .negozio = "NEG2"};
    const Cassa saldoAltroNegozio{.data = "2026-03-08", .tipo = "S", .importo = 5000, .scadenza = "2026-03-08",
                                  .negozio = "NEG2"};
    // The opening balance is the sum of the latest balance rows plus the paid drawer sales after
    // that day, less the P, A and B rows. With rows of 200 and 50 on 7 March and a sale of 40 on
    // the 8th it is 290, and the older 999 is ignored. Sales count up to the start day, not the
    // start hour: the 7 taken at 06:00 on 9 March stays out.
    const struct Caso {
        const char* nome;
        QList<Cassa> righe;
        const char* ignoraSNF;
        const char* saldo;
        // The exact balance in ten-thousandths, where the shown one hides it.
        int64_t esatto = -1;
    } casi[] = {
        {"nothing", {}, "0", "0,00"},
        {"no balance row: in-drawer paid sales less outgoings before the start day",
         {{.data = "2026-03-05 10:00", .importo = 100},
          {.data = "2026-03-05 11:00", .importo = 50, .pagato = false},
          {.data = "2026-03-05 12:00", .totale = 1, .importo = 30},
          {.data = "2026-03-05 13:00", .totale = 77, .importo = 30},
          {.data = "2026-03-06 10:00", .tipo = "P", .importo = 20},
          {.data = "2026-03-06 11:00", .tipo = "A", .totale = 1, .importo = 5},
          {.data = "2026-03-09 06:00", .importo = 7}},
         "0", "80,00"},
        {"two balance rows of the latest balance day, then the sales after it",
         {{.data = "2026-03-06 10:00", .importo = 100},
          {.data = "2026-03-07", .tipo = "S", .importo = 200, .scadenza = "2026-03-07"},
          {.data = "2026-03-07", .tipo = "S", .importo = 50, .scadenza = "2026-03-07"},
          {.data = "2026-03-05", .tipo = "S", .importo = 999, .scadenza = "2026-03-05"},
          {.data = "2026-03-08 10:00", .importo = 40}},
         "0", "290,00"},
        {"a balance row on the start day counts",
         {{.data = "2026-03-08 10:00", .importo = 40},
          {.data = "2026-03-09", .tipo = "S", .importo = 300, .scadenza = "2026-03-09"}},
         "0", "300,00"},
        {"a balance row with a time of day adds nothing",
         {{.data = "2026-03-07 12:00", .tipo = "S", .importo = 200, .scadenza = "2026-03-07 12:00"},
          {.data = "2026-03-07 10:00", .importo = 15},
          {.data = "2026-03-08 10:00", .importo = 40}},
         "0", "40,00"},
        {"non-fiscal unloads counted",
         {{.data = "2026-03-08 10:00", .importo = 70, .docum = "Scarico n.f. 3"}, {.data = "2026-03-08 11:00", .importo = 10}},
         "0", "80,00"},
        {"non-fiscal unloads left out with IgnoraSNF",
         {{.data = "2026-03-08 10:00", .importo = 70, .docum = "Scarico n.f. 3"}, {.data = "2026-03-08 11:00", .importo = 10}},
         "1", "10,00"},
        {"each amount rounded to four decimals before summing, halves away from zero",
         {{.data = "2026-03-05 10:00", .importo = 0.00005},
          {.data = "2026-03-05 11:00", .importo = 0.00005},
          {.data = "2026-03-05 12:00", .importo = 0.00005},
          {.data = "2026-03-05 13:00", .importo = 0.1 + 0.2},
          {.data = "2026-03-06 10:00", .tipo = "P", .importo = 0.00005},
          {.data = "2026-03-06 11:00", .tipo = "B", .importo = -0.00005},
          {.data = "2026-03-06 12:00", .importo = 1234.5678 * 3}},
         "0", "3.704,00", 37040037},
        {"store code and kinds compared without regard to case",
         {{.data = "2026-03-05 10:00", .tipo = "v", .importo = 100, .negozio = "neg1"},
          {.data = "2026-03-05 11:00", .tipo = "V", .importo = 10},
          {.data = "2026-03-06 10:00", .tipo = "p", .importo = 20},
          {.data = "2026-03-06 11:00", .tipo = "a", .importo = 5, .negozio = "Neg1"},
          {.data = "2026-03-06 12:00", .tipo = "b", .importo = 1},
          {.data = "2026-03-06 13:00", .tipo = "v", .importo = 900, .negozio = "neg2"}},
         "0", "84,00"},
        {"a balance row due after the start day is not the latest balance",
         {{.data = "2026-03-08", .tipo = "S", .importo = 500, .scadenza = "2026-03-10"},
          {.data = "2026-03-08 10:00", .importo = 40}},
         "0", "40,00"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Cases share one database, so the rows of the previous one must go first. The setting is
        // written for each case too, since it would otherwise carry over.
        exec(QStringLiteral("DELETE FROM CASSA"));
        write(cfg::Global::IgnoraSNF, QString::fromUtf8(c.ignoraSNF));
        cassa(altroNegozio);
        cassa(saldoAltroNegozio);
        for (const Cassa& r : c.righe)
            cassa(r);
        const AggiornaChiusure a = calcola();
        EXPECT_EQ(a.LVSaldiIniziali, (Righe{{" ", "", "Saldo iniziale", "", c.saldo}}));
        // The shown balance has two decimals, so the rounding case also checks ticks: three sales
        // of 0,0001, then 0,3000 and 3703,7034, make 3704,0037. The P row takes off 0,0001 and the
        // negative B row gives it back. The default -1 means that only the text is checked.
        if (c.esatto >= 0) {
            EXPECT_EQ(a.SaldoCassa.ticks(), c.esatto);
        }
        // No row falls inside the period, so nothing is listed and the final balance equals the
        // opening one.
        EXPECT_EQ(a.LVIncassi, Righe());
        EXPECT_EQ(a.LVSaldiFinali, (Righe{{"", "", "Saldo finale", "0,00", "0,00", c.saldo}}));
        EXPECT_EQ(a.LVCli, (Righe{{"Vendite senza indicazione cliente", "0,00"},
                                  {"Vendite con indicazione cliente", "0,00"}}));
    }
}

TEST_P(AggiornaChiusureTest, MovementsAndTheirTotals) {
    // These four are linked through idVen and give the totals in the fourth cell of the list. Rows
    // without a link, such as those of Scontrino 16, leave that cell blank.
    documento(1, "S", 12.5);
    documento(2, "B", -10);
    documento(3, "S", 30);
    documento(4, "S", 5);
    // The first row stands exactly at the start and is counted; the last stands exactly at the end
    // and is not. Three rows share 15:00 to fix their order, which stays that of insertion.
    const QList<Cassa> righe{
        {.data = "2026-03-09 07:00", .importo = 12.5, .docum = "Scontrino 15", .idVen = 1},
        {.data = "2026-03-09 09:00", .tipo = "P", .importo = 50, .docum = "banca"},
        {.data = "2026-03-09 10:00", .importo = 20, .docum = "Scontrino 16", .cliente = "C1"},
        {.data = "2026-03-09 10:00", .totale = 9999, .importo = -7.5, .docum = "Scontrino 16", .cliente = "C1"},
        {.data = "2026-03-09 11:00", .tipo = "B", .importo = -10, .docum = "Reso 3", .idVen = 2},
        {.data = "2026-03-09 12:00", .totale = 3, .importo = 8, .docum = "Scontrino 17"},
        {.data = "2026-03-09 12:00", .importo = 999, .negozio = "NEG2"},
        {.data = "2026-03-09 13:00", .totale = 1, .importo = 1234.5, .docum = "Fattura 4"},
        {.data = "2026-03-09 13:30", .totale = 1, .importo = 100, .docum = "fattura 5"},
        {.data = "2026-03-09 14:00", .totale = 1003, .importo = 6, .docum = "Scontrino 18"},
        {.data = "2026-03-09 15:00", .importo = 10, .docum = "Scontrino 20", .idVen = 3},
        {.data = "2026-03-09 15:00", .totale = 1, .importo = 5, .docum = "Scontrino 21", .idVen = 4},
        {.data = "2026-03-09 15:00", .totale = 3, .importo = 20, .docum = "Scontrino 20", .idVen = 3},
        {.data = "2026-03-09 16:00", .importo = 4, .pagato = false, .docum = "Scontrino 19"},
        {.data = "2026-03-09 17:00", .importo = 3, .docum = "Scarico n.f. 7"},
        {.data = "2026-03-10 07:00", .importo = 500, .docum = "Scontrino 22"},
    };
    for (const Cassa& r : righe)
        cassa(r);

    AggiornaChiusure a = calcola();
    // After the document total come the amount in the takings and the amount in the drawer. Cards
    // fill only the first, vouchers of type 3 only the second, and an unpaid sale does not reach
    // the drawer. A B row changes sign, so -10 shows as 10,00. The total 30,00 appears twice
    // because Scontrino 21 stands between the two lines of Scontrino 20.
    EXPECT_EQ(a.LVIncassi, (Righe{
                               {"Vendita", "CONTANTI", "Scontrino 15", "12,50", "12,50", "12,50"},
                               {"Prelievo", "CONTANTI", "banca", "", "-50,00", "-50,00"},
                               {"Vendita", "CONTANTI", "Scontrino 16", "", "20,00", "20,00"},
                               {"Vendita", "RESTO", "Scontrino 16", "", "-7,50", "-7,50"},
                               {"Reso", "CONTANTI", "Reso 3", "-10,00", "10,00", "10,00"},
                               {"Vendita", "BUONI", "Scontrino 17", "", "", "8,00"},
                               {"Vendita", "CARTA", "Fattura 4", "", "1.234,50", ""},
                               {"Vendita", "CARTA", "fattura 5", "", "100,00", ""},
                               {"Vendita", "", "Scontrino 18", "", "6,00", ""},
                               {"Vendita", "CONTANTI", "Scontrino 20", "30,00", "10,00", "10,00"},
                               {"Vendita", "CARTA", "Scontrino 21", "5,00", "5,00", ""},
                               {"Vendita", "BUONI", "Scontrino 20", "30,00", "", "20,00"},
                               {"Vendita", "CONTANTI", "Scontrino 19", "", "4,00", ""},
                               {"Vendita", "CONTANTI", "Scarico n.f. 7", "", "3,00", "3,00"},
                           }));
    // Change of type 9999 is folded into type 0: 12,50 - 50 + 20 - 7,50 + 10 + 10 + 4 + 3 = 2. The
    // drawer cell is 4 lower, because the unpaid sale is missing there. Type 1003 has no row in
    // RDC_TOTALI and gets no line.
    EXPECT_EQ(a.LVTotali, (Righe{{"", "CONTANTI", "", "2,00", "-2,00", "0"},
                                 {"", "BUONI", "", "28,00", "28,00", "3"},
                                 {"", "CARTA", "", "1.339,50", "", "1"}}));
    // Payments are grouped by the first three letters of their document text in any case, so
    // "fattura 5" joins FAT; letters without a known name, like BAN, serve as the name too. SCO
    // adds 12,50 + 20 - 7,50 + 8 + 10 + 5 + 20 + 4 = 72, without the 6 of type 1003.
    EXPECT_EQ(a.LVTipiDoc, (Righe{{"SCO", "Scontrini", "", "72,00", "63,00", ""},
                                  {"BAN", "BAN", "", "-50,00", "-50,00", ""},
                                  {"RES", "Resi merce", "", "10,00", "10,00", ""},
                                  {"FAT", "Fatture", "", "1.334,50", "", ""},
                                  {"SCA", "Scarichi n.f.", "", "3,00", "3,00", ""}}));
    // Only the two rows of Scontrino 16 name a customer: 20 less 7,50 of change makes 12,50.
    EXPECT_EQ(a.LVCli, (Righe{{"Vendite senza indicazione cliente", "1.363,00"},
                              {"Vendite con indicazione cliente", "12,50"}}));
    // The three amounts are the document total, the takings and the drawer. The document total
    // stays at zero without a monopoly filter. The drawer starts from 0 and holds 12,50 - 50 + 20
    // - 7,50 + 10 + 8 + 10 + 20 + 3 = 26, vouchers included.
    EXPECT_EQ(a.LVSaldiFinali, (Righe{{"", "", "Saldo finale", "0,00", "1.347,50", "26,00"}}));
    EXPECT_EQ(a.SaldoCassa, Currency::fromDouble(26));
    EXPECT_EQ(a.IncassoPeriodo, Currency::fromDouble(1347.5));

    // Non-fiscal unloads left out; the meal vouchers' own type counted in the takings.
    write(cfg::Global::IgnoraSNF, QStringLiteral("1"));
    // The type named by this setting is the one kept out of the takings. Moving it to 1003 fills
    // the takings cell of type 3 and blanks that of Scontrino 18.
    write(cfg::Config::TOTALEBUONI, QStringLiteral("1003"));
    a = calcola();
    // One line fewer than before, the unload of 3,00; its SCA group goes with it, which leaves FAT
    // last.
    EXPECT_EQ(a.LVIncassi.size(), 13);
    EXPECT_EQ(a.LVTipiDoc.last().first(), QStringLiteral("FAT"));
    EXPECT_EQ(a.LVIncassi[5], (QStringList{"Vendita", "BUONI", "Scontrino 17", "", "8,00", "8,00"}));
    EXPECT_EQ(a.LVIncassi[8], (QStringList{"Vendita", "", "Scontrino 18", "", "", ""}));
}

TEST_P(AggiornaChiusureTest, ChangeBeforeAnyCashLineJoinsTheLineOfType0) {
    // Change comes before any cash sale here, so the line of type 0 has to be opened by a row of
    // type 9999, under the name CONTANTI and not RESTO.
    cassa({.data = "2026-03-09 08:00", .totale = 9999, .importo = -2.5});
    cassa({.data = "2026-03-09 09:00", .totale = 9990, .importo = 15});
    cassa({.data = "2026-03-09 10:00", .totale = 9999, .importo = -1});
    cassa({.data = "2026-03-09 11:00", .importo = 20});
    const AggiornaChiusure a = calcola();
    // The cash line adds -2,50 - 1 + 20 = 16,50 and stands first because its first row came first.
    // Type 9990 keeps its own line: only 9999 is change.
    EXPECT_EQ(a.LVTotali, (Righe{{"", "CONTANTI", "", "16,50", "16,50", "0"},
                                 {"", "CARTA PREPAGATA", "", "15,00", "", "9990"}}));
    EXPECT_EQ(a.SaldoCassa, Currency::fromDouble(16.5));
}

TEST_P(AggiornaChiusureTest, MonopolyFilters) {
    // Articles 10 and monopoly goods 5, paid 15 in cash.
    documento(10, "S", 15, "2026-03-09 07:00");
    rigaDoc(10, 1, "A", 10);
    rigaDoc(10, 2, "M", 5);
    cassa({.data = "2026-03-09 07:00", .importo = 15, .docum = "Scontrino 30", .idVen = 10});
    // Paid in two ways, a customer on the document.
    documento(11, "S", 15, "2026-03-09 09:00", "C1");
    rigaDoc(11, 1, "A", 10);
    rigaDoc(11, 2, "M", 5);
    cassa({.data = "2026-03-09 09:00", .totale = 1, .importo = 5, .docum = "Scontrino 31", .idVen = 11});
    cassa({.data = "2026-03-09 09:00", .importo = 10, .docum = "Scontrino 31", .idVen = 11});
    // Monopoly goods only, no payment row.
    documento(12, "S", 8, "2026-03-09 10:00");
    rigaDoc(12, 1, "M", 8);
    // Articles only, no payment row; one created exactly at the end.
    documento(13, "S", 9, "2026-03-09 11:00");
    // Document 13 has no payment row and appears in neither filtered list.
    rigaDoc(13, 1, "A", 9);
    documento(14, "S", 9, "2026-03-10 07:00");
    rigaDoc(14, 1, "A", 9);
    // The payment lies inside the period, but its document was created at the end of it. With a
    // filter the document's own time decides, so this row is not listed.
    cassa({.data = "2026-03-09 12:00", .importo = 9, .docum = "Scontrino 33", .idVen = 14});
    // A credit note with negative payment rows and no kept total.
    documento(15, "N", -4, "2026-03-09 12:00");
    rigaDoc(15, 1, "A", -4);
    cassa({.data = "2026-03-09 12:00", .importo = -4, .docum = "Nota 2", .idVen = 15});
    // Another store's payment row naming document 10.
    cassa({.data = "2026-03-09 07:00", .importo = 100, .docum = "Scontrino 30", .idVen = 10, .negozio = "NEG2"});

    AggiornaChiusure a = calcola(AggiornaChiusure::EscludiMonopoli);
    // The fourth cell holds only the article part of each document, while payments stay whole: 10
    // of articles against 15 paid. Lines of one document follow the payment type, so cash comes
    // before the card row stored earlier, and the total is written once. The credit note shows no
    // document total.
    EXPECT_EQ(a.LVIncassi, (Righe{{"Vendita", "CONTANTI", "Scontrino 30", "10,00", "15,00", "15,00"},
                                  {"Vendita", "CONTANTI", "Scontrino 31", "10,00", "10,00", "10,00"},
                                  {"Vendita", "CARTA", "Scontrino 31", "", "5,00", ""},
                                  {"Vendita", "CONTANTI", "Nota 2", "", "-4,00", "-4,00"}}));
    // The article parts of documents 10 and 11 only, 10 + 10; the credit note adds nothing here,
    // though its -4 does lower takings and drawer.
    EXPECT_EQ(a.TotaleDocumenti, Currency::fromDouble(20));
    EXPECT_EQ(a.LVSaldiFinali, (Righe{{"", "", "Saldo finale", "20,00", "26,00", "21,00"}}));
    EXPECT_EQ(a.LVCli, (Righe{{"Vendite senza indicazione cliente", "11,00"},
                              {"Vendite con indicazione cliente", "15,00"}}));

    a = calcola(AggiornaChiusure::SoloMonopoli);
    // Document 12 has no payment, yet it is listed for its 8 of monopoly goods with takings of
    // 0,00. The credit note holds only articles and drops out.
    EXPECT_EQ(a.LVIncassi, (Righe{{"Vendita", "CONTANTI", "Scontrino 30", "5,00", "15,00", "15,00"},
                                  {"Vendita", "CONTANTI", "Scontrino 31", "5,00", "10,00", "10,00"},
                                  {"Vendita", "CARTA", "Scontrino 31", "", "5,00", ""},
                                  {"Vendita", "CONTANTI", "", "8,00", "0,00", ""}}));
    // 5 + 5 + 8 of monopoly goods, while the takings of 30 are the full payments of documents 10
    // and 11.
    EXPECT_EQ(a.TotaleDocumenti, Currency::fromDouble(18));
    EXPECT_EQ(a.IncassoPeriodo, Currency::fromDouble(30));
}

TEST_P(AggiornaChiusureTest, VatSummaryInBothModes) {
    // Documents 1 and 2 name the 22 % rate differently, which shows that slots are joined by their
    // code and not by their text.
    documento(1, "S", 22, "2026-03-09 08:00", {}, 1, {{22, "IVA 22%", 12.2, 2.2}, {4, "IVA 4%", 10.4, 0.4}});
    documento(2, "F", 0, "2026-03-09 09:00", {}, 2, {{22, "Aliquota 22", 24.4, 4.4}});
    // A return and a credit note hold their slots below zero: they net.
    documento(3, "B", 0, "2026-03-09 10:00", {}, 3, {{4, "IVA 4%", -5.2, -0.2}, {10, "IVA 10%", 0, 0}});
    documento(4, "N", 0, "2026-03-09 11:00", {}, 4, {{22, "IVA 22%", -1.22, -0.22}});
    documento(5, "S", 0, "2026-03-09 12:00", {}, 0, {{22, "IVA 22%", 100, 18}});   // no fiscal number
    documento(6, "S", 0, "2026-03-10 07:00", {}, 6, {{22, "IVA 22%", 100, 18}});   // at the end
    documento(7, "S", 0, "2026-03-09 12:00", {}, 7, {{22, "IVA 22%", 100, 18}}, QStringLiteral("NEG2"));

    AggiornaChiusure a = calcola();
    // Code 22 nets 12,20 + 24,40 - 1,22 = 35,38 and code 4 nets 10,40 - 5,20 = 5,20. The 10 % slot
    // holds nothing and gets no line.
    EXPECT_EQ(a.LVAli, (Righe{{"22", "IVA 22%", "", "35,38", "6,38", ""}, {"4", "IVA 4%", "", "5,20", "0,20", ""}}));

    // With this setting the summary splits receipts, marked S, from other documents, marked F.
    // Code 22 then divides into 12,20 from the receipt and 24,40 - 1,22 = 23,18 from the invoice
    // and the credit note.
    write(cfg::RDC::FatturaSenzaScontrino, QStringLiteral("1"));
    a = calcola();
    // Return vouchers with the receipts, credit notes with the other documents.
    EXPECT_EQ(a.LVAli, (Righe{{"S4", "Corrispettivi IVA 4%", "", "5,20", "0,20", ""},
                              {"F22", "Documenti Aliquota 22", "", "23,18", "4,18", ""},
                              {"S22", "Corrispettivi IVA 22%", "", "12,20", "2,20", ""}}));
}

// The VAT summary and the departments count the same sales: a return, and
// a receipt whose void took a department back to nothing, net in both.
TEST_P(AggiornaChiusureTest, TheVatSummaryAgreesWithTheDepartmentsOnceReturnsNet) {
    // The rows and VAT slots below are matched on purpose: department 1 sells at 22 % and
    // department 2 at 4 %, so the two summaries can be compared line by line.
    exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (1, 'CASALINGHI'), (2, 'PANE')"));
    documento(1, "S", 22.6, "2026-03-09 08:00", {}, 1, {{22, "IVA 22%", 12.2, 2.2}, {4, "IVA 4%", 10.4, 0.4}});
    rigaDoc(1, 1, "A", 12.2, 1);
    rigaDoc(1, 2, "A", 10.4, 2);
    documento(2, "B", -5.2, "2026-03-09 09:00", {}, 2, {{4, "IVA 4%", -5.2, -0.2}});
    rigaDoc(2, 1, "A", -5.2, 2);
    documento(3, "S", 3.12, "2026-03-09 10:00", {}, 3, {{4, "IVA 4%", 3.12, 0.12}});
    // Sold and voided in the same receipt: the rows cancel out, and the header above has no 22 %
    // slot for them.
    rigaDoc(3, 1, "A", 12.2, 1);
    rigaDoc(3, 2, "A", -12.2, 1);
    rigaDoc(3, 3, "A", 3.12, 2);

    const AggiornaChiusure a = calcola();
    // PANE makes 10,40 - 5,20 + 3,12 = 8,32, the same figure as the 4 % line of the VAT summary.
    EXPECT_EQ(a.LVRep, (Righe{{"CASALINGHI", "12,20"}, {"PANE", "8,32"}}));
    EXPECT_EQ(a.LVAli, (Righe{{"22", "IVA 22%", "", "12,20", "2,20", ""}, {"4", "IVA 4%", "", "8,32", "0,32", ""}}));
}

// A credit note paid back in cash counts in every part of the takings, as a
// refund does: its payment by type and by document, the drawer, the takings,
// its department and its VAT; and the next day opens with the drawer it
// left.
TEST_P(AggiornaChiusureTest, ACreditNoteCountsInEveryPartOfTheTakings) {
    exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (1, 'BEVANDE')"));
    documento(1, "S", 20, "2026-03-09 08:00", {}, 1, {{22, "IVA 22%", 20, 3.61}});
    rigaDoc(1, 1, "A", 20, 1);
    cassa({.data = "2026-03-09 08:00", .importo = 20, .docum = "Scontrino 1", .idVen = 1});
    documento(2, "N", -7.9, "2026-03-09 09:00", "C1", 7, {{22, "IVA 22%", -7.9, -1.42}});
    rigaDoc(2, 1, "A", -7.9, 1);
    // The kind N keeps the sign of its amount, so -7.9 lowers takings and drawer, whereas a B row
    // is shown with its sign turned.
    cassa({.data = "2026-03-09 09:00", .tipo = "N", .importo = -7.9, .docum = "Nota di credito 7", .cliente = "C1",
           .idVen = 2});

    const AggiornaChiusure a = calcola();
    EXPECT_EQ(a.LVIncassi, (Righe{{"Vendita", "CONTANTI", "Scontrino 1", "20,00", "20,00", "20,00"},
                                  {"Nota di credito", "CONTANTI", "Nota di credito 7", "-7,90", "-7,90", "-7,90"}}));
    // Each net figure below is 20 - 7,90 = 12,10, and the VAT is 3,61 - 1,42 = 2,19.
    EXPECT_EQ(a.LVTotali, (Righe{{"", "CONTANTI", "", "12,10", "12,10", "0"}}));
    EXPECT_EQ(a.LVTipiDoc, (Righe{{"SCO", "Scontrini", "", "20,00", "20,00", ""},
                                  {"NOT", "Note di credito", "", "-7,90", "-7,90", ""}}));
    EXPECT_EQ(a.LVCli, (Righe{{"Vendite senza indicazione cliente", "20,00"},
                              {"Vendite con indicazione cliente", "-7,90"}}));
    EXPECT_EQ(a.LVRep, (Righe{{"BEVANDE", "12,10"}}));
    EXPECT_EQ(a.LVAli, (Righe{{"22", "IVA 22%", "", "12,10", "2,19", ""}}));
    EXPECT_EQ(a.IncassoPeriodo, Currency::fromDouble(12.1));
    EXPECT_EQ(a.SaldoCassa, Currency::fromDouble(12.1));

    // A second run over the following day, which has no rows of its own: its balance comes only
    // from the payments before it, so kind N must count there too.
    AggiornaChiusure domani;
    ASSERT_TRUE(domani.esegui(conn(), quando(QStringLiteral("2026-03-10 07:00")),
                              quando(QStringLiteral("2026-03-11 07:00")), AggiornaChiusure::Tutti));
    EXPECT_EQ(domani.SaldoCassa, Currency::fromDouble(12.1));
}

// Each sum of the summaries is the sum of the stored figures, rounded once:
// three receipts whose 10 % slot holds 5,3367 of which 0,5333 VAT (the last
// 5,3366 and 0,5334) come to 16,01 and 1,60, as their headers do, never to
// what their rounded cells would add up to.
TEST_P(AggiornaChiusureTest, SummariesAddTheStoredFiguresRoundedOnce) {
    documento(1, "S", 5.3367, "2026-03-09 08:00", {}, 1, {{10, "IVA 10%", 5.3367, 0.5333}});
    documento(2, "S", 5.3367, "2026-03-09 09:00", {}, 2, {{10, "IVA 10%", 5.3367, 0.5333}});
    documento(3, "S", 5.3366, "2026-03-09 10:00", {}, 3, {{10, "IVA 10%", 5.3366, 0.5334}});
    // The argument makes the hours 10, 11 and 12. Three times 0,3333 is 0,9999, shown as 1,00;
    // adding the rounded 0,33 would give 0,99.
    for (int i = 0; i < 3; ++i)
        cassa({.data = QStringLiteral("2026-03-09 1%1:00").arg(i), .totale = 1, .importo = 0.3333});
    const AggiornaChiusure a = calcola();
    // Rounding each receipt first would give 5,34 three times, or 16,02, and 0,53 three times, or
    // 1,59.
    EXPECT_EQ(a.LVAli, (Righe{{"10", "IVA 10%", "", "16,01", "1,60", ""}}));
    EXPECT_EQ(a.LVTotali, (Righe{{"", "CARTA", "", "1,00", "", "1"}}));
    EXPECT_EQ(a.LVTipiDoc[0][3], QStringLiteral("1,00"));
    EXPECT_EQ(a.LVCli[0][1], QStringLiteral("1,00"));
}

// Two registers number their receipts each from 1: the takings name the
// register of each document once the period holds more than one.
TEST_P(AggiornaChiusureTest, ReceiptsOfTwoRegistersNameTheirRegister) {
    documento(1, "S", 10, "2026-03-09 08:00");
    documento(2, "S", 5, "2026-03-09 09:00");
    // Gives document 1 to register 1 and document 2 to register 2, though both payments say
    // Scontrino 1.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMRDC=TV_ID"));
    cassa({.data = "2026-03-09 08:00", .importo = 10, .docum = "Scontrino 1", .idVen = 1});
    cassa({.data = "2026-03-09 09:00", .importo = 5, .docum = "Scontrino 1", .idVen = 2});
    cassa({.data = "2026-03-09 10:00", .tipo = "P", .importo = 3, .docum = "banca"});
    QStringList descrizioni;
    // The loop reads a data member of the temporary result, which keeps the whole object alive
    // until the loop ends. The withdrawal has no document, so its text stays bare.
    for (const QStringList& r : calcola().LVIncassi) descrizioni << r[2];
    EXPECT_EQ(descrizioni, (QStringList{"Scontrino 1 (cassa n. 1)", "Scontrino 1 (cassa n. 2)", "banca"}));
    descrizioni.clear();
    for (const QStringList& r : calcola(AggiornaChiusure::EscludiMonopoli).LVIncassi) descrizioni << r[2];
    EXPECT_TRUE(descrizioni.isEmpty()); // no article rows: nothing to list there
    // Once the documents have article rows, the filtered list shows them and must name the
    // registers in the same way.
    rigaDoc(1, 1, "A", 10);
    rigaDoc(2, 1, "A", 5);
    descrizioni.clear();
    for (const QStringList& r : calcola(AggiornaChiusure::EscludiMonopoli).LVIncassi) descrizioni << r[2];
    EXPECT_EQ(descrizioni, (QStringList{"Scontrino 1 (cassa n. 1)", "Scontrino 1 (cassa n. 2)"}));
    // One register alone: the description as it was written.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMRDC=1"));
    // The list is emptied before each reading, or the descriptions of the previous run would still
    // be in it.
    descrizioni.clear();
    for (const QStringList& r : calcola().LVIncassi) descrizioni << r[2];
    EXPECT_EQ(descrizioni, (QStringList{"Scontrino 1", "Scontrino 1", "banca"}));
}

TEST_P(AggiornaChiusureTest, DepartmentSummaryByMonopolyOption) {
    exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE) VALUES (1, 'PANE'), (2, 'TABACCHI')"));
    documento(1, "S", 0, "2026-03-09 08:00", {}, 1);
    // Row kinds and departments are mixed so that each option gives a different sum. The row
    // without a department is kept apart and not added to a named one.
    rigaDoc(1, 1, "A", 3.5, 1);
    rigaDoc(1, 2, "M", 5, 2);
    rigaDoc(1, 3, "A", 1, QVariant());
    rigaDoc(1, 4, "D", 100, 1); // a description row
    documento(2, "S", 0, "2026-03-09 09:00", {}, 0); // saved without a fiscal number
    rigaDoc(2, 1, "A", 2, 1);
    rigaDoc(2, 2, "M", 1, 2);
    documento(3, "N", 0, "2026-03-09 10:00", {}, 3); // a credit note gives its goods back
    rigaDoc(3, 1, "A", -1.5, 1);
    documento(4, "S", 0, "2026-03-09 11:00", {}, 4);
    rigaDoc(4, 1, "A", -9, QVariant()); // the department without a row sums to less than 0
    documento(5, "S", 0, "2026-03-09 12:00", {}, 5, {}, QStringLiteral("NEG2"));
    rigaDoc(5, 1, "A", 70, 1, QStringLiteral("NEG2"));

    // PANE is 3,50 + 2 - 1,50 = 4 and TABACCHI 5 + 1 = 6. The rows without a department make 1 - 9
    // = -8 and get no line.
    EXPECT_EQ(calcola(AggiornaChiusure::Tutti).LVRep, (Righe{{"PANE", "4,00"}, {"TABACCHI", "6,00"}}));
    // Leaving monopoly goods out also leaves out document 2, which has no fiscal number: 3,50 -
    // 1,50 = 2. The option below still counts its 1 of tobacco.
    EXPECT_EQ(calcola(AggiornaChiusure::EscludiMonopoli).LVRep, (Righe{{"PANE", "2,00"}}));
    EXPECT_EQ(calcola(AggiornaChiusure::SoloMonopoli).LVRep, (Righe{{"TABACCHI", "6,00"}}));
    // Lifts the sum without a department from -8 to 2, and now it is listed, under an empty name.
    rigaDoc(4, 2, "A", 10, QVariant());
    EXPECT_EQ(calcola(AggiornaChiusure::Tutti).LVRep, (Righe{{"", "2,00"}, {"PANE", "4,00"}, {"TABACCHI", "6,00"}}));
}

// TEST_P only registers a pattern; the tests run once this line instantiates the suite, so it has
// to stay with the fixture.
BN_ON_BOTH_ENGINES(AggiornaChiusureTest);

} // namespace
} // namespace bn::test
