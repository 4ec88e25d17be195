// The serial terminal's article list: the number encoders, the capacity,
// and Listino.pn built on both engines (the barcode index against the code
// order, the record layouts, the selections, the side database).
#include "warehouse/terminals/ListinoPalmo.h"

#include "base/Clock.h"
#include "tests/warehouse/MagazzinoFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace bn::test {
namespace {

// Gives the lowest n bytes of v, least significant first, as the expected side of the comparisons
// below. For instance 1234 is 0x04D2, so le(1234, 2) yields D2 04. n may not exceed 4, because
// shifting a 32-bit value by 32 or more is undefined.
QByteArray le(uint32_t v, int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}

TEST(ListinoPalmo, NumbersAreLowByteFirstMagnitudesRoundedHalfToEven) {
    // The sign is dropped and a half goes to the even neighbour: -3.5 gives 4, 2.5 gives 2, 3.5
    // gives 4, and 12.345 * 100, about 1234.5, gives 1234. A null value counts as 0.
    const std::vector<std::pair<QVariant, uint32_t>> lunghi = {
        {-3.5, 4}, {2.5, 2}, {3.5, 4}, {12.345 * 100, 1234}, {-250.0, 250}, {QVariant(), 0},
        {70000.4, 70000}, {2147483647.0, 2147483647u},
    };
    for (const auto& [numero, atteso] : lunghi)
        EXPECT_EQ(BinarioLong(numero), le(atteso, 4)) << numero.toString().toStdString();
    for (const int n : {0, 1, 300, 32767})
        EXPECT_EQ(BinarioInt(n), le(static_cast<uint32_t>(n), 2)) << n;
}

TEST(ListinoPalmo, CapacityFromTheGreeting) {
    struct Caso {
        QString versione;
        int kb, lunghezza, massimo;
    };
    // The expected counts follow (kb - 7) * 1024 / record length, rounded to the nearest: 57 *
    // 1024 = 58368, over 64 gives 912, over 86 gives 678.7 and so 679. With 0 kb the result goes
    // below zero, -7168 / 86 = -83, and is not clamped.
    const std::vector<Caso> casi = {
        {"1.09", 64, 64, 912}, {"1.10", 64, 86, 679}, {"2.00", 64, 86, 679}, {"1.09a", 64, 64, 912},
        {"", 0, 86, -83},      {"1.09", 7, 64, 0},
    };
    for (const Caso& c : casi) {
        const CapacitaPalmo p = capacitaPalmo(c.versione, c.kb);
        EXPECT_EQ(p.lunghezzaRecord, c.lunghezza) << c.versione.toStdString();
        EXPECT_EQ(p.maxArticoli, c.massimo) << c.versione.toStdString() << " " << c.kb;
    }
}

class ListinoPalmoTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        richiesta.percorsoListino = cartella.filePath("Listino.pn");
        richiesta.percorsoAppoggio = cartella.filePath("PALMO.db");
        richiesta.versione = "1.10";
        richiesta.maxArticoli = 1000;
    }
    void articolo(const QString& codice, const QVariant& barcode, const QString& desBreve, double costo,
                  double prezzo) {
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_COSTO, AR_PREZZO) "
             "VALUES (?,?,?,?,?,?)",
             {codice, barcode, desBreve, desBreve, costo, prezzo});
    }
    // A list that cannot be opened reads as a marker text, which keeps a file never written apart
    // from one written with no records.
    QByteArray listino() {
        QFile f(richiesta.percorsoListino);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessun file>");
    }
    static QByteArray testo(const QByteArray& t, int n) { return t.left(n) + QByteArray(n - std::min<int>(n, t.size()), ' '); }
    // A record of version 1.10.
    static QByteArray record(const QByteArray& barcode, int indice, const QByteArray& codice,
                             const QByteArray& descrizione, uint32_t giacenza, uint32_t prezzo) {
        // 20 + 2 + 20 + 20 + 4 + 4 + 4 = 74 bytes; the four before the price are expected to be
        // zero.
        return testo(barcode, 20) + le(static_cast<uint32_t>(indice), 2) + testo(codice, 20) + testo(descrizione, 20) +
               le(giacenza, 4) + QByteArray(4, '\0') + le(prezzo, 4);
    }
    QStringList codici() {
        const QByteArray l = listino();
        QStringList out;
        // The code starts after the barcode and the index, 20 + 2 = 22 bytes in. The step of 74
        // holds for version 1.10 alone, so a test that changes the version cannot use this.
        for (qsizetype i = 0; i + 74 <= l.size(); i += 74)
            out << QString::fromLatin1(l.mid(i + 22, 20)).trimmed();
        return out;
    }

    QTemporaryDir cartella;
    RichiestaListino richiesta;
};

TEST_P(ListinoPalmoTest, TheBarcodeIndexPointsIntoTheCodeOrder) {
    articolo("B1", "0002", "Birra", 1, 2);
    articolo("A1", "0009", "Acqua naturale frizzante", 12.345, 3);
    articolo("c2", QVariant(), "caffè", 0, 4.5);
    stock(kNegozio, "A1", "", "", -3.5);
    stock(kNegozio, "A1", "X", "", 50); // a further variant: the first row counts
    stock(kNegozio, "B1", "", "", QVariant());
    stock(kNegozio, "c2", "", "", 9, 0, 0, 0, 1); // warehouse 1 is not the shop's
    struct Caso {
        bool costo;
        uint32_t prezzi[3];
    };
    for (const Caso& c : {Caso{true, {1234, 100, 0}}, Caso{false, {300, 200, 450}}}) {
        richiesta.costo = c.costo;
        const RisultatoListino r = PreparaListino(conn(), richiesta);
        EXPECT_EQ(r.esito, EsitoListino::Scritto);
        EXPECT_EQ(r.articoli, 3);
        // Each record joins two orders. Its barcode and index follow the barcodes, while its code,
        // description, stock and price follow the codes. So the first record carries 0002 with
        // index 2, as B1 is second by code, next to the data of A1.
        EXPECT_EQ(listino(),
                  record("0002", 2, "A1", "Acqua naturale frizz", 4, c.prezzi[0]) +
                      record("0009", 1, "B1", "Birra", 0, c.prezzi[1]) +
                      record("C2", 3, "C2", QByteArray("caff\xe8"), 0, c.prezzi[2]))
            << c.costo;
    }
    // The side database keeps the list, an article without barcode under its code.
    db::Connection appoggio;
    appoggio.open("Provider=QSQLITE;Data Source=" + richiesta.percorsoAppoggio);
    db::Recordset rs;
    // Two runs have passed and three rows are expected, so the second run must replace the list of
    // the first instead of adding to it.
    rs.open("SELECT Codice, Barcode, Indice FROM OutList ORDER BY Indice", appoggio);
    QStringList righe;
    for (; !rs.eof(); rs.moveNext())
        righe << rs.value(0).toString() + "|" + rs.value(1).toString() + "|" + rs.value(2).toString();
    EXPECT_EQ(righe, (QStringList{"A1|0009|1", "B1|0002|2", "c2|c2|3"}));
}

TEST_P(ListinoPalmoTest, RecordLengthFollowsTheVersion) {
    articolo("A1", "8001", "Acqua", 1, 2);
    articolo("A2", "8002", "Birra", 1, 2);
    for (const auto& [versione, lunghezza] :
         std::vector<std::pair<QString, int>>{{"1.09", 64}, {"1.10", 74}, {"2.00", 84}, {"", 84}}) {
        richiesta.versione = versione;
        PreparaListino(conn(), richiesta);
        EXPECT_EQ(listino().size(), 2 * lunghezza) << versione.toStdString();
        EXPECT_EQ(listino().mid(lunghezza, 4), "8002") << versione.toStdString();
    }
}

TEST_P(ListinoPalmoTest, SelectionsEmptyListsAndLimits) {
    const QDateTime adesso = Clock::now();
    articolo("VECCHIO", QVariant(), "", 0, 0);
    articolo("SCORTA", QVariant(), "", 0, 0);
    articolo("NUOVO", QVariant(), "", 0, 0);
    articolo("VARIANTI", QVariant(), "", 0, 0);
    articolo("ALTROVE", QVariant(), "", 0, 0);
    articolo("NIENTE", QVariant(), "", 0, 0);
    articolo("Misto", QVariant(), "", 0, 0);
    stock(kNegozio, "VECCHIO", "", "", 0);
    stock(kNegozio, "SCORTA", "", "", 2);
    stock(kNegozio, "NUOVO", "", "", -1);
    stock(kNegozio, "VARIANTI", "S", "", 1);
    stock(kNegozio, "VARIANTI", "M", "", 1);
    stock(kNegozio, "ALTROVE", "", "", 5, 0, 0, 0, 1);
    stock("NEG2", "ALTROVE", "", "", 5);
    stock(kNegozio, "MISTO", "", "", 4); // stock rows find their article whatever the case
    // Ages every stock row at once, so it has to follow the inserts above and precede the one
    // exception, NUOVO.
    exec("UPDATE MAGAZZINO SET MG_UMOD=?", {adesso.addDays(-800)});
    exec("UPDATE MAGAZZINO SET MG_UMOD=? WHERE MG_CODART='NUOVO'", {adesso.addDays(-10)});

    richiesta.scelta = SceltaListino::Movimentati;
    EXPECT_EQ(PreparaListino(conn(), richiesta).articoli, 4);
    // VARIANTI has two stock rows but appears once. VECCHIO has an old row with no quantity,
    // ALTROVE has stock only in warehouse 1 or in another shop, and NIENTE has no stock row, so
    // they stay out.
    EXPECT_EQ(codici(), (QStringList{"MISTO", "NUOVO", "SCORTA", "VARIANTI"}));

    richiesta.scelta = SceltaListino::Tutti;
    richiesta.maxArticoli = 5;
    const RisultatoListino troppi = PreparaListino(conn(), richiesta);
    EXPECT_EQ(troppi.esito, EsitoListino::Troppi);
    EXPECT_EQ(troppi.articoli, 7);
    EXPECT_EQ(codici(), (QStringList{"MISTO", "NUOVO", "SCORTA", "VARIANTI"})); // the last list stays

    exec("DELETE FROM MAGAZZINO");
    richiesta.scelta = SceltaListino::Movimentati;
    const RisultatoListino vuoto = PreparaListino(conn(), richiesta);
    EXPECT_EQ(vuoto.esito, EsitoListino::Scritto);
    EXPECT_EQ(vuoto.articoli, 0);
    // No stock rows, no articles: still a success, and the earlier list is replaced by a file of
    // zero bytes.
    EXPECT_EQ(listino(), QByteArray());
}

TEST_P(ListinoPalmoTest, ASideDatabaseThatCannotBeMadeWritesNothing) {
    articolo("A1", QVariant(), "", 0, 0);
    // The folder manca does not exist, and SQLite creates a database file but not its folder.
    richiesta.percorsoAppoggio = cartella.filePath("manca/PALMO.db");
    EXPECT_EQ(PreparaListino(conn(), richiesta).esito, EsitoListino::SenzaAppoggio);
    EXPECT_EQ(listino(), "<nessun file>");
}

} // namespace

BN_ON_BOTH_ENGINES(ListinoPalmoTest);

} // namespace bn::test
