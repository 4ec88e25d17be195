/*
 * Fills a test database with a year's trade of one shop and keeps one such shop per engine while
 * the process runs. The first call of catena() for an engine either copies a database kept from an
 * earlier run, or has costruisciCatalogo make the schema and the articles and riempi add the rest;
 * later calls return the same shop. riempi works in order of dependence, since the barcodes are
 * read from the variants, the stock from the movements and the inventory count from the stock. Its
 * values are computed from row numbers and article codes with no random source, and Sql supplies
 * the expressions that differ between the engines.
 */
#include "bench/Catena.h"

#include "core/ProgramState.h"
#include "db/ConnectionString.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <map>

namespace bn::bench {

namespace {

// These counts stay fixed when the catalogue is made smaller, so fewer articles then share the
// same number of movements.
constexpr int kScontrini = 100000;
// Tied to kScontrini by the five rows a receipt that the SQL writes out as i / 5 and i % 5.
constexpr int kRigheVendita = 500000;
constexpr int kArrivi = 2000;
constexpr int kRigheArrivo = 25;
// The SQL below repeats this and kFornitori as the plain numbers 200000 and 2000. Change them
// together, or documents and articles will name codes that CLIFOR does not hold.
constexpr int kClienti = 200000;
constexpr int kFornitori = 2000;
// An upper limit: catena() takes a tenth of the articles when that is less.
constexpr int kBarcodeUlteriori = 100000;

// The article's number from its code (A0001234 is 1234).
const QString kNumero = QStringLiteral("CAST(SUBSTR(AR_CODICE, 2) AS INTEGER)");

// Builds the pieces of SQL that each engine writes differently, so that riempi can keep one text
// for both. The pieces are expressions put in with QString::arg, which is why the modulo sign in
// them is followed by a space: "%2" would be taken for a placeholder.
class Sql {
public:
    explicit Sql(test::Engine e) : m_e(e) {}
    bool server() const { return m_e == test::Engine::PostgreSQL; }
    // `x` left-padded with zeros to `n` digits.
    QString cifre(const QString& x, int n) const {
        // The embedded engine puts n zeros in front and keeps the last n characters: 7 in four
        // digits goes through '00007' to '0007'. The number must fit in n digits, because LPAD
        // would cut a longer one on the right and SUBSTR on the left.
        return server() ? QStringLiteral("LPAD(CAST(%1 AS TEXT), %2, '0')").arg(x).arg(n)
                        : QStringLiteral("SUBSTR('%1' || (%2), -%3, %3)").arg(QString(n, QLatin1Char('0')), x).arg(n);
    }
    QString articolo(const QString& numero) const { return QStringLiteral("'A' || ") + cifre(numero, 7); }
    // `ultimo` is included and the numbers start at 0, so a caller that wants n rows passes n - 1.
    QString serie(int ultimo) const { return serieNumeri(m_e, ultimo); }
    QString quando(const QString& secondi) const { return secondiDal2025(m_e, secondi); }

private:
    test::Engine m_e;
};

void esegui(db::Connection& conn, const QString& sql) {
    conn.execute(sql);
}

// Expects ARTICOLI already filled and the tables it inserts into without clashing rows, as it
// deletes nothing first. Document numbers are shared out in one sequence: 1 is the opening
// inventory, 2 to 100001 the receipts, and the deliveries follow from 100002.
void riempi(db::Connection& conn, test::Engine engine) {
    const Sql s(engine);
    const int articoli = articoliCatalogo();
    // One article in a hundred (number ending in 01) comes in sizes and colours.
    const QString varianti = QStringLiteral("(%1 % 100 = 1)").arg(kNumero);
    // Suppliers, customers, departments and sizes.
    esegui(conn, QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_CITTA, CF_ISCLI, "
                                "CF_ISFOR) SELECT 'NEG1', 'F' || %1, 'Fornitore ' || i, 'S.r.l.', 'Milano', 0, 1 FROM %2")
                     .arg(s.cifre(QStringLiteral("i"), 4), s.serie(kFornitori - 1)));
    // Surnames repeat every 20,000 customers, so with 200,000 of them each surname belongs to ten,
    // while the first names all differ.
    esegui(conn, QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CITTA, "
                                "CF_ISCLI, CF_ISFOR) SELECT 'NEG1', 'C' || %1, 'Cognome' || (i % 20000), 'Nome' || i, "
                                "'Via Roma ' || (i % 300), 'Milano', 1, 0 FROM %2")
                     .arg(s.cifre(QStringLiteral("i"), 6), s.serie(kClienti - 1)));
    // The identifiers 0 to 7 are the values that a number % 8 can give, which is how articles and
    // sales rows choose their department.
    for (int r = 0; r < 8; ++r)
        conn.execute(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) "
                                    "VALUES (?, ?, 22, 22, ?)"),
                     {r, QStringLiteral("REPARTO %1").arg(r), r + 1});
    conn.execute(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_ALIQUOTA) VALUES (22, 22)"));
    // Sizes become T1 to T4 and colours K1 to K3. Later statements read the digit back with
    // SUBSTR(..., 2) and compose the same codes for movements, so the form of one letter and a
    // number has to stay.
    const QStringList taglie{QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL")};
    const QStringList colori{QStringLiteral("BIANCO"), QStringLiteral("NERO"), QStringLiteral("ROSSO")};
    for (int t = 0; t < 4; ++t)
        conn.execute(QStringLiteral("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES (?, ?)"),
                     {QStringLiteral("T%1").arg(t + 1), taglie[t]});
    for (int c = 0; c < 3; ++c)
        conn.execute(QStringLiteral("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES (?, ?)"),
                     {QStringLiteral("K%1").arg(c + 1), colori[c]});
    // The catalogue's supplier, department and descriptions of its own.
    esegui(conn, QStringLiteral("UPDATE ARTICOLI SET AR_CF_CODPV = 'NEG1', AR_FORNITORE = 'F' || %1, AR_REPARTO = "
                                "%2 % 8, AR_NASCOSTO = 0")
                     .arg(s.cifre(kNumero + QStringLiteral(" % 2000"), 4), kNumero));
    // The cross join gives every article with variants all four sizes, and the next statement all
    // three colours. Joined on the article they make twelve combinations, 120,000 rows for the
    // 10,000 such articles in a million.
    esegui(conn, QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) SELECT AR_CODICE, SP1_ID FROM ARTICOLI "
                                "CROSS JOIN SPEC1 WHERE %1")
                     .arg(varianti));
    esegui(conn, QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) SELECT AR_CODICE, SP2_ID FROM ARTICOLI "
                                "CROSS JOIN SPEC2 WHERE %1")
                     .arg(varianti));
    // A barcode of each size and colour.
    esegui(conn, QStringLiteral("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
                                "SELECT '60' || %1, AS1_CODART, AS1_SPEC1, AS2_SPEC2, 1 FROM ARTSPEC1 INNER JOIN "
                                "ARTSPEC2 ON AS2_CODART = AS1_CODART")
                     .arg(s.cifre(QStringLiteral("CAST(SUBSTR(AS1_CODART, 2) AS INTEGER) * 12 + CAST(SUBSTR(AS1_SPEC1, "
                                                 "2) AS INTEGER) * 3 + CAST(SUBSTR(AS2_SPEC2, 2) AS INTEGER)"),
                                  11)));

    // The inventory that opened the year: a count of every stock row.
    const QString inizio = s.quando(QStringLiteral("28800 + 0 * i"));
    // serie(0) is the single row i = 0, hence one header. The moment is 28800 seconds into the
    // year, 08:00 on the first of January, an hour before the first receipt.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC) SELECT 'NEG1', 1, %1, %1, 'D', 'CI', 1 FROM %2")
                     .arg(inizio, s.serie(0)));
    // The quantity counted: nothing for numbers divisible by 17, otherwise 1 to 20. Article 34
    // gets 0 and article 35 gets 1 + 15 = 16.
    const QString conta = QStringLiteral("CASE WHEN %1 % 17 = 0 THEN 0 ELSE 1 + %1 % 20 END").arg(kNumero);
    // Articles with variants are left out here because their stock is counted by size and colour
    // in the next statement. Row numbers run from 1 up to the number of articles.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_QUANTITA, RV_COSTO) SELECT 'NEG1', 1, %1 + 1, 'A', AR_CODICE, '', '', "
                                "%2, AR_COSTO FROM ARTICOLI WHERE NOT %3")
                     .arg(kNumero, conta, varianti));
    // The row numbers start above those of the plain articles. Size and colour add 4 to 15, twelve
    // different values, and the article adds twelve times its number, so no two rows meet. In a
    // million articles, number 101 takes 1001217 (T1, K1) to 1001228 (T4, K3).
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_QUANTITA, RV_COSTO) SELECT 'NEG1', 1, %1 + 1 + %2 * 12 + "
                                "CAST(SUBSTR(AS1_SPEC1, 2) AS INTEGER) * 3 + CAST(SUBSTR(AS2_SPEC2, 2) AS INTEGER), 'A', "
                                "AR_CODICE, AS1_SPEC1, AS2_SPEC2, 1 + %2 % 5, AR_COSTO FROM ARTICOLI INNER JOIN ARTSPEC1 "
                                "ON AS1_CODART = AR_CODICE INNER JOIN ARTSPEC2 ON AS2_CODART = AR_CODICE")
                     .arg(articoli)
                     .arg(kNumero));

    // The year's receipts, one customer's in three, five rows each over the
    // whole catalogue.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC, TV_OPERATORE, TV_CF_CODPV, TV_CLIENTE, TV_TOTALEDOCUMENTO) "
                                "SELECT 'NEG1', i + 2, %1, %1, 'S', 'VE', i + 1, 'OP' || (i % 4), 'NEG1', CASE WHEN "
                                "i % 3 = 0 THEN 'C' || %2 ELSE '' END, 25 FROM %3")
                     .arg(s.quando(QStringLiteral("32400 + i * 310")), s.cifre(QStringLiteral("i % 200000"), 6),
                          s.serie(kScontrini - 1)));
    // Spreads the sales over the catalogue: row 0 sells article 13, row 1 article 7932. As 7919
    // shares no factor with a million, the 500,000 rows then name different articles. The cast is
    // needed because the product reaches almost four thousand million, beyond a 32-bit integer.
    const QString venduto = QStringLiteral("(CAST(i AS BIGINT) * 7919 + 13) % %1").arg(articoli);
    // Integer division places the rows: i = 52 is row 3 of document 12. In a million articles it
    // sells number 411801, which ends in 01 and so needs a size and a colour, here T1 and K2;
    // other articles leave both empty, matching their stock rows.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO, RV_TOTSCO, RV_REPARTO, "
                                "RV_CODIVA) SELECT 'NEG1', i / 5 + 2, i % 5 + 1, 'A', %1, CASE WHEN (%2) % 100 = 1 THEN "
                                "'T' || (1 + i % 4) ELSE '' END, CASE WHEN (%2) % 100 = 1 THEN 'K' || (1 + i % 3) ELSE "
                                "'' END, 'Articolo', 1 + i % 3, 2.5, 5, 5 * (1 + i % 3), (%2) % 8, 22 FROM %3")
                     .arg(s.articolo(venduto), venduto, s.serie(std::min(kRigheVendita, kScontrini * 5) - 1)));
    // One cash row a receipt, with the same moment and amount as its header; the two expressions
    // of time have to change together.
    esegui(conn, QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO) "
                                "SELECT 'NEG1', %1, 'V', 0, 25, 1 FROM %2")
                     .arg(s.quando(QStringLiteral("32400 + i * 310")), s.serie(kScontrini - 1)));
    // Deliveries from the suppliers.
    const int primoArrivo = kScontrini + 2;
    // One delivery every 15700 seconds from 10:00 on the first of January. With as many deliveries
    // as suppliers, each supplier makes exactly one.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_DATDOC, TV_TIPODOC, "
                                "TV_CAUSALE, TV_NUMDOC, TV_CF_CODPV, TV_CLIENTE) SELECT 'NEG1', i + %1, %2, %2, 'D', "
                                "'AQ', i + 1, 'NEG1', 'F' || %3 FROM %4")
                     .arg(primoArrivo)
                     .arg(s.quando(QStringLiteral("36000 + i * 15700")), s.cifre(QStringLiteral("i % 2000"), 4),
                          s.serie(kArrivi - 1)));
    // The same spreading with another step, again in 64 bits: row 10 gives 1047297, which is
    // article 47297 in a million.
    const QString arrivato = QStringLiteral("(CAST(i AS BIGINT) * 104729 + 7) % %1").arg(articoli);
    // Twenty-five rows a delivery: i = 26 is row 2 of document 100003.
    esegui(conn, QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, "
                                "RV_SPECIF2, RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_PREZZO) SELECT 'NEG1', i / %1 + "
                                "%2, i % %1 + 1, 'A', %3, CASE WHEN (%4) % 100 = 1 THEN 'T' || (1 + i % 4) ELSE '' END, "
                                "CASE WHEN (%4) % 100 = 1 THEN 'K' || (1 + i % 3) ELSE '' END, 'Articolo', 6, 2.4, 0 "
                                "FROM %5")
                     .arg(kRigheArrivo)
                     .arg(primoArrivo)
                     .arg(s.articolo(arrivato), arrivato, s.serie(kArrivi * kRigheArrivo - 1)));

    // Warehouse 0 as its movements leave it; warehouse 1 beside it.
    esegui(conn, QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                                "MG_Q_ESI, MG_Q_ORD, MG_C_MED, MG_C_ULTIMO) SELECT 'NEG1', 0, R.RV_CODART, R.RV_SPECIF1, "
                                "R.RV_SPECIF2, SUM(R.RV_QUANTITA * C.CA_M_Q_ESI), 0, MAX(R.RV_COSTO), MAX(R.RV_COSTO) "
                                "FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV = R.RV_CODPV AND "
                                "T.TV_ID = R.RV_ID INNER JOIN CAUSALIMAGAZZINO C ON C.CA_CODICE = T.TV_CAUSALE GROUP BY "
                                "R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2"));
    // Only plain articles whose number divides by three, two to six pieces each. These rows have
    // no movements behind them.
    esegui(conn, QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                                "MG_Q_ESI, MG_Q_ORD, MG_C_MED, MG_C_ULTIMO) SELECT 'NEG1', 1, AR_CODICE, '', '', 2 + %1 "
                                "% 5, 0, AR_COSTO, AR_COSTO FROM ARTICOLI WHERE %1 % 3 = 0 AND NOT %2")
                     .arg(kNumero, varianti));
    // The count of a new inventory: every stock row on hand.
    esegui(conn, QStringLiteral("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) SELECT MG_CODART, "
                                "MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV = 'NEG1' AND "
                                "MG_NUMMAG = 0 AND MG_Q_ESI > 0"));
    // Refreshes the planner's statistics after the bulk load, so that plans are chosen for the
    // tables as filled. PostgreSQL refuses VACUUM inside a transaction, so none may be open on the
    // connection here.
    esegui(conn, s.server() ? QStringLiteral("VACUUM ANALYZE") : QStringLiteral("ANALYZE"));
}

} // namespace

// Number 4201 ends in 01, the mark of an article with variants; this needs a catalogue of at least
// 4202 articles.
QString articoloConVarianti() {
    return codiceArticolo(std::min(articoliCatalogo() - 1, 4201));
}

// Number 4242 does not end in 01, so its stock is a single row without size or colour. A smaller
// catalogue gives its last article instead.
QString articoloSemplice() {
    return codiceArticolo(std::min(articoliCatalogo() - 1, 4242));
}

QDate ultimoGiornoCatena() {
    return QDate(2025, 12, 18);
}

namespace {

// A std::map leaves its elements where they are when another is added, so the reference held for
// one engine stays valid while the other's shop is built.
std::map<int, Catena>& catene() {
    static std::map<int, Catena> c;
    return c;
}

} // namespace

// Every reference from catena() and every pointer from conn() is dead after this. Left to itself
// the static map would be destroyed only after main() returns, when the QApplication is already
// gone.
void chiudiCatene() {
    catene().clear();
}

// When the engine is not available the entry is still kept, with a null connection, and is not
// tried again; callers test conn() and find the reason in tdb.problem(). A copy that fails throws
// instead.
Catena& catena(test::Engine engine) {
    Catena& c = catene()[static_cast<int>(engine)];
    if (c.catalogo) return c;
    // BN_BENCH_RIUSA=<file> opens a copy of a shop kept by BN_BENCH_COPIA
    // instead of building it again (embedded engine only): for quick runs
    // while working on one action.
    const QString riusa = qEnvironmentVariable("BN_BENCH_RIUSA");
    // A name that points to no file is passed over, and the shop is built as usual.
    if (!riusa.isEmpty() && engine == test::Engine::SQLite && QFile::exists(riusa)) {
        c.catalogo = std::make_unique<Catalogo>(engine);
        if (!c.catalogo->tdb.problem().isEmpty()) return c;
        const QString file = c.catalogo->tdb.folder() + QStringLiteral("banconova.db");
        // QFile::copy does not overwrite, so a database already there has to go first. The
        // connection is opened only once the copy is in place.
        QFile::remove(file);
        if (!QFile::copy(riusa, file)) throw std::runtime_error("cannot copy " + riusa.toStdString());
        c.catalogo->conn = c.catalogo->tdb.connect();
        std::fprintf(stderr, "SQLite: the chain's shop copied from %s\n", qPrintable(riusa));
        return c;
    }
    // BN_BENCH_PG_RIUSA=<database> does the same on the server: the run's
    // database is made again as a copy of one kept by BN_BENCH_PG_TIENI
    // (the kept one is never opened, so it stays as it was built).
    const QString pgRiusa = qEnvironmentVariable("BN_BENCH_PG_RIUSA");
    test::PgServer server;
    if (!pgRiusa.isEmpty() && engine == test::Engine::PostgreSQL && test::pgServerFromEnvironment(server)) {
        c.catalogo = std::make_unique<Catalogo>(engine);
        if (!c.catalogo->tdb.problem().isEmpty()) return c;
        const QString nome =
            db::ConnectionString(c.catalogo->tdb.connectionString()).value(QStringLiteral("Initial Catalog"));
        // FORCE ends sessions still on the database, which would make the drop fail. The names go
        // into the statement unquoted, so they must be plain identifiers. runOnPgServer returns
        // the error text, empty when all went well, and a failed drop skips the creation.
        QString errore = test::runOnPgServer(server, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(nome));
        if (errore.isEmpty())
            errore = test::runOnPgServer(
                server, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(nome, pgRiusa));
        if (!errore.isEmpty()) throw std::runtime_error("cannot copy " + pgRiusa.toStdString() + ": " + errore.toStdString());
        c.catalogo->conn = c.catalogo->tdb.connect();
        std::fprintf(stderr, "PostgreSQL: the chain's shop copied from %s\n", qPrintable(pgRiusa));
        return c;
    }
    // A million articles give 100,000 further barcodes, 50,000 articles give 5,000.
    c.catalogo = costruisciCatalogo(engine, std::min(kBarcodeUlteriori, articoliCatalogo() / 10));
    if (!c.catalogo->conn) return c;
    QElapsedTimer t;
    t.start();
    riempi(*c.catalogo->conn, engine);
    std::fprintf(stderr, "%s: the chain's shop built in %.1f s\n", test::engineName(engine).c_str(),
                 t.elapsed() / 1000.0);
    // BN_BENCH_COPIA=<file> keeps a copy of the embedded database, to read
    // the plans afterwards.
    const QString copia = qEnvironmentVariable("BN_BENCH_COPIA");
    if (!copia.isEmpty() && engine == test::Engine::SQLite) {
        // VACUUM INTO refuses a file that already has content, so an earlier copy is removed
        // first.
        QFile::remove(copia);
        c.catalogo->conn->execute(QStringLiteral("VACUUM INTO ?"), {copia});
    }
    // BN_BENCH_PG_TIENI=<database> keeps a copy of the server's database
    // under that name (replacing one kept before), for BN_BENCH_PG_RIUSA.
    const QString tieni = qEnvironmentVariable("BN_BENCH_PG_TIENI");
    if (!tieni.isEmpty() && engine == test::Engine::PostgreSQL && test::pgServerFromEnvironment(server)) {
        const QString nome =
            db::ConnectionString(c.catalogo->tdb.connectionString()).value(QStringLiteral("Initial Catalog"));
        // Replacing the connection disturbs no caller, since this is the first call for the engine
        // and no pointer to it has been handed out yet.
        c.catalogo->conn.reset(); // a database is copied with no one on it
        QString errore = test::runOnPgServer(server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(tieni));
        if (errore.isEmpty())
            errore = test::runOnPgServer(
                server, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(tieni, nome));
        // Only reported, unlike a failed copy above: the run's own database is whole and the
        // benchmarks can go on with it once reconnected.
        if (!errore.isEmpty()) std::fprintf(stderr, "PostgreSQL: not kept: %s\n", qPrintable(errore));
        c.catalogo->conn = c.catalogo->tdb.connect();
    }
    return c;
}

} // namespace bn::bench
