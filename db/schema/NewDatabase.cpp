#include "db/schema/NewDatabase.h"

#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/SqlDialect.h"
#include "db/schema/BaseSchema.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <utility>

namespace bn::db::schema {

QString connectionStringCreatingDatabase(const QString& connectionString) {
    ConnectionString cs(connectionString);
    const int32_t tipo = TipoSqlDelProvider(cs.value(QStringLiteral("Provider")));
    if (tipo != tiposql::SQLite && tipo != tiposql::Jet) return connectionString;
    const QString path = cs.value({"Data Source", "Database"});
    if (path.isEmpty() || QFileInfo::exists(path)) return connectionString;
    cs.set(QStringLiteral("Create"), QStringLiteral("yes"));
    return cs.toString();
}

UpgradeResult prepareDatabase(Connection& conn, const UpgradeContext& ctx) {
    try {
        if (isEmptyDatabase(conn)) createBaseDatabase(conn, ctx.lockWaitMs);
    } catch (const RuntimeError& e) {
        return {false, false,
                QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                    e.description(),
                0};
    }
    const UpgradeResult result = AggiornaDatabase(conn, ctx);
    if (result.ok)
        ensureLookupIndexes(conn);
    return result;
}

namespace {

// The article picker finds a fragment anywhere in a code through an index of
// the codes' three-character pieces: pg_trgm's on the server; on SQLite an
// FTS5 table of the codes that triggers keep equal to ARTICOLI, filled once
// when it is made. A code is taken out of it through the index of its own
// pieces; one of fewer than three characters has none and is looked for
// row by row.
bool ensureCodeTrigrams(Connection& conn, const QSet<QString>& presenti) {
    if (conn.engine() == Engine::PostgreSQL) {
        if (presenti.contains(QStringLiteral("articoli_ar_codice_trgm"))) return false;
        conn.execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        conn.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ARTICOLI_AR_CODICE_TRGM ON ARTICOLI USING gin "
                                    "(lower(AR_CODICE::text) gin_trgm_ops)"));
        return true;
    }
    if (conn.engine() != Engine::SQLite || presenti.contains(QStringLiteral("articoli_trgm"))) return false;
    const QString togli = QStringLiteral(
        "DELETE FROM ARTICOLI_TRGM WHERE ARTICOLI_TRGM MATCH '\"' || replace(OLD.AR_CODICE, '\"', '\"\"') || "
        "'\"' AND CODICE = OLD.AR_CODICE; "
        "DELETE FROM ARTICOLI_TRGM WHERE length(OLD.AR_CODICE) < 3 AND CODICE = OLD.AR_CODICE;");
    Transaction tx(conn);
    conn.execute(QStringLiteral("CREATE VIRTUAL TABLE ARTICOLI_TRGM USING fts5(CODICE, tokenize='trigram')"));
    conn.execute(QStringLiteral("CREATE TRIGGER ARTICOLI_TRGM_INSERT AFTER INSERT ON ARTICOLI BEGIN "
                                "INSERT INTO ARTICOLI_TRGM (CODICE) VALUES (NEW.AR_CODICE); END"));
    conn.execute(
        QStringLiteral("CREATE TRIGGER ARTICOLI_TRGM_DELETE AFTER DELETE ON ARTICOLI BEGIN %1 END").arg(togli));
    conn.execute(QStringLiteral("CREATE TRIGGER ARTICOLI_TRGM_UPDATE AFTER UPDATE OF AR_CODICE ON ARTICOLI "
                                "WHEN OLD.AR_CODICE IS NOT NEW.AR_CODICE BEGIN %1 "
                                "INSERT INTO ARTICOLI_TRGM (CODICE) VALUES (NEW.AR_CODICE); END")
                     .arg(togli));
    conn.execute(QStringLiteral("INSERT INTO ARTICOLI_TRGM (CODICE) SELECT AR_CODICE FROM ARTICOLI"));
    tx.commit();
    return true;
}

// On the server a row rewritten with no indexed column changed and room
// left on its own page touches no index (a "HOT" update) and is several
// times cheaper. Every points row is rewritten once in its life, when its
// points are used: half of each page is left for it. The articles' prices
// are saved a department at a time in one transaction, often every row of
// a page, and the old versions keep their room until it ends: half of each
// page is left, so that every new version fits beside its old one. Only
// pages written from then on keep the room; a row that finds none on an
// older page moves to a new one and has it at its next save.
bool ensureRoomForRewrites(Connection& conn, const QSet<QString>& presenti, const QString& table, int fillfactor) {
    if (conn.engine() != Engine::PostgreSQL) return false;
    if (presenti.contains(QStringLiteral("%1:fillfactor=%2").arg(table.toLower()).arg(fillfactor))) return false;
    conn.execute(QStringLiteral("ALTER TABLE %1 SET (fillfactor = %2)").arg(table).arg(fillfactor));
    return true;
}

// The names of the indexes and tables already in the database, folded to
// lower case, and on the server the storage settings of the tables whose
// room is set above ("table:setting"): one read of the catalogue, so that a
// start on a database that has them all sends nothing else. Read quietly:
// without it every statement is sent, as before.
QSet<QString> presentObjects(Connection& conn) {
    const QString sql =
        conn.engine() == Engine::PostgreSQL
            ? QStringLiteral("SELECT lower(c.relname) FROM pg_class c WHERE c.relkind IN ('i', 'I', 'r', 'p') AND "
                             "pg_table_is_visible(c.oid) UNION ALL SELECT lower(c.relname) || ':' || o FROM pg_class c "
                             "CROSS JOIN LATERAL unnest(c.reloptions) AS o WHERE c.oid IN (to_regclass('fidpunticli'), "
                             "to_regclass('articoli'))")
            : QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type IN ('index', 'table')");
    QSet<QString> presenti;
    Recordset rs;
    if (!ApriRecordset(rs, sql, conn, cursortype::ForwardOnly, locktype::ReadOnly, true)) return presenti;
    for (; !rs.eof(); rs.moveNext())
        presenti.insert(rs.value(0).toString());
    return presenti;
}

// The index a "CREATE INDEX IF NOT EXISTS name ON ..." or "DROP INDEX IF
// EXISTS name" names, folded to lower case.
QString indexNamed(const QString& sql) {
    static const QRegularExpression nome(QStringLiteral("EXISTS\\s+(\\S+)"));
    return nome.match(sql).captured(1).toLower();
}

} // namespace

QStringList ensureLookupIndexes(Connection& conn) {
    // A scan that is not an article code is looked up by AR_BARCODE, the
    // stock queries join on MG_CODART and an article's movement history
    // reads its document rows by RV_CODART: without these every such read
    // walks the whole table. Only speed depends on them, so a failure is no
    // error.
    const char* const statements[] = {
        // A customer's points balance and its use read the open ledger rows
        // of one customer, and a row made by hand takes an id below the
        // customer's lowest, read from the index alone; the card checks look
        // a card up by its code; the customer search lists by surname. The
        // customer's first index held no ids and is covered by this one.
        "CREATE INDEX IF NOT EXISTS FIDPUNTICLI_CLIENTE_ID ON FIDPUNTICLI (FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID)",
        "DROP INDEX IF EXISTS FIDPUNTICLI_CLIENTE",
        "CREATE INDEX IF NOT EXISTS CLIFOR_CF_CARD ON CLIFOR (CF_CODPV, CF_CARD)",
        "CREATE INDEX IF NOT EXISTS CLIFOR_CF_COGNOME ON CLIFOR (CF_COGNOME, CF_CODPV, CF_CODICE)",
        "CREATE INDEX IF NOT EXISTS CARDASSOC_CRA_CARD ON CARDASSOC (CRA_CARD)",
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_BARCODE ON ARTICOLI (AR_BARCODE)",
        "CREATE INDEX IF NOT EXISTS MAGAZZINO_MG_CODART ON MAGAZZINO (MG_CODART)",
        // The takings of a period read a store's cash rows and documents by
        // date, its latest balance row, and the cash rows of a document; the
        // opening balance sums every movement since that balance, from the
        // index alone.
        "CREATE INDEX IF NOT EXISTS CASSA_CA_CODPV_CA_TIPO_CA_DATA ON CASSA (CA_CODPV, CA_TIPO, CA_DATA, CA_PAGATO, "
        "CA_TOTALE, CA_IMPORTO)",
        "CREATE INDEX IF NOT EXISTS CASSA_CA_CODPV_CA_TIPO_CA_SCADENZA ON CASSA (CA_CODPV, CA_TIPO, CA_SCADENZA)",
        "CREATE INDEX IF NOT EXISTS CASSA_CA_CODPV_CA_ID_VEN ON CASSA (CA_CODPV, CA_ID_VEN)",
        "CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_TV_CODPV_TV_DATORA ON MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA)",
        // The sales statistics read the documents of a range of days of every
        // store, without scanning every document of the shop.
        "CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_TV_DATORA ON MOVIMENTI_TESTATE (TV_DATORA)",
        // The cash book lists a store's cash rows of a period in time order.
        "CREATE INDEX IF NOT EXISTS CASSA_CA_CODPV_CA_DATA ON CASSA (CA_CODPV, CA_DATA)",
        // The article picker lists by description and joins the further
        // barcodes by article; the article card reads and deletes an
        // article's barcodes, promotional prices and fast keys by its code.
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_DESCRIZIONE ON ARTICOLI (AR_DESCRIZIONE, AR_CODICE)",
        "CREATE INDEX IF NOT EXISTS BARCODE_BC_ARTICOLO ON BARCODE (BC_ARTICOLO)",
        "CREATE INDEX IF NOT EXISTS PREZZIPROMO_PP_ARTICOLO ON PREZZIPROMO (PP_ARTICOLO)",
        "CREATE INDEX IF NOT EXISTS TASTIRAPIDI_TR_CODICE ON TASTIRAPIDI (TR_CODICE)",
        // The bulk price window lists one department in description order;
        // the voucher check finds a store's return voucher by its number.
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_REPARTO ON ARTICOLI (AR_REPARTO, AR_DESCRIZIONE, AR_CODICE)",
        // The price list of a category reads that category's articles.
        "CREATE INDEX IF NOT EXISTS ARTICOLI_AR_CATMER1 ON ARTICOLI (AR_CATMER1)",
        "CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_TV_CODPV_TV_TIPODOC_TV_NUMDOC ON MOVIMENTI_TESTATE (TV_CODPV, "
        "TV_TIPODOC, TV_NUMDOC)",
        // The sales archive lists a store's documents of a range of days.
        "CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_TV_CODPV_TV_DATDOC ON MOVIMENTI_TESTATE (TV_CODPV, TV_DATDOC)",
        // The restaurant's table map reads a page of a store's open tables by
        // number, and a save looks for another document of its table.
        "CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_TV_CODPV_TV_TIPODOC_TV_TAVOLO ON MOVIMENTI_TESTATE (TV_CODPV, "
        "TV_TIPODOC, TV_TAVOLO)",
    };
    QSet<QString> presenti;
    try {
        presenti = presentObjects(conn);
    } catch (const RuntimeError&) {
    }
    // Only what is missing is sent: every statement is a round trip at every
    // start, and nearly always there is nothing to do.
    QStringList fatti;
    const auto esegui = [&](const QString& sql) {
        const QString indice = indexNamed(sql);
        const bool presente = presenti.contains(indice);
        if (sql.startsWith(QLatin1String("DROP")) ? !presente : presente) return;
        fatti << indice;
        try {
            conn.execute(sql);
        } catch (const RuntimeError&) {
        }
    };
    for (const char* sql : statements)
        esegui(QString::fromLatin1(sql));
    // The rows by article code. Every sale writes one entry for each of its
    // rows: on the server an index of the case-blind type folds both texts
    // at every step of its descent, a good part of the save; the code folded
    // once and compared byte by byte finds the same rows. The readers compare
    // it so. A database that has the case-blind index gets the folded one
    // first, and loses the old one only once the new one is there.
    if (conn.engine() == Engine::PostgreSQL) {
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS MOVIMENTI_RIGHE_RV_CODART_LOWER ON MOVIMENTI_RIGHE "
                              "((lower(RV_CODART::text) COLLATE \"C\"))"));
        if (presenti.contains(QStringLiteral("movimenti_righe_rv_codart"))) {
            bool pronto = false;
            try {
                pronto = conn.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_index WHERE indexrelid = "
                                                    "to_regclass('movimenti_righe_rv_codart_lower') AND indrelid = "
                                                    "to_regclass('movimenti_righe')"))
                             .toInt() > 0;
            } catch (const RuntimeError&) {
            }
            if (pronto) esegui(QStringLiteral("DROP INDEX IF EXISTS MOVIMENTI_RIGHE_RV_CODART"));
        }
    } else {
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS MOVIMENTI_RIGHE_RV_CODART ON MOVIMENTI_RIGHE (RV_CODART)"));
    }
    // The takings' opening balance sums a store's cash rows of some kinds
    // since its latest balance row, possibly a year of them: on the server
    // it compares the store and kind folded to lower case, so that the
    // index answers it alone without folding the case-blind texts of every
    // row it reads; by payment type, so only the types in the drawer are
    // read.
    if (conn.engine() == Engine::PostgreSQL) {
        esegui(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS CASSA_SALDO ON CASSA (lower(CA_CODPV::text), lower(CA_TIPO::text), "
            "CA_TOTALE, CA_DATA) INCLUDE (CA_CODPV, CA_TIPO, CA_PAGATO, CA_IMPORTO)"));
        // A category's price list looks up each article's stock rows: by the
        // folded code, each lookup compares plain texts instead of folding
        // both sides at every step of the case-blind index.
        esegui(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS MAGAZZINO_MG_CODART_LOWER ON MAGAZZINO (lower(MG_CODART::text))"));
        // The customer and supplier lists come in the search's own order,
        // surname and first name folded to lower case, then store and code:
        // read from this index alone, in its order, instead of folding and
        // sorting every row at each refill.
        esegui(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS CLIFOR_ELENCO ON CLIFOR (lower(CF_COGNOME::text) NULLS FIRST, "
            "lower(CF_NOME::text) NULLS FIRST, CF_CODPV, CF_CODICE) INCLUDE (CF_COGNOME, CF_NOME, CF_ISCLI, "
            "CF_ISFOR)"));
        // The bulk price save finds its rows by the folded code compared
        // byte by byte: the case-blind key folds both sides at every step of
        // its descent, and on thousands of rows that is most of the save.
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS ARTICOLI_AR_CODICE_LOWER ON ARTICOLI "
                              "((lower(AR_CODICE::text) COLLATE \"C\"))"));
        // The inventory differences read the rows of a store's document: by
        // the folded store they need not fold the store of every row.
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS MOVIMENTI_RIGHE_DOCUMENTO_LOWER ON MOVIMENTI_RIGHE "
                              "(lower(RV_CODPV::text), RV_ID)"));
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS MOVIMENTI_TESTATE_DOCUMENTO_LOWER ON MOVIMENTI_TESTATE "
                              "((lower(TV_CODPV::text) COLLATE \"C\"), TV_ID)"));
    }
    try {
        if (ensureCodeTrigrams(conn, presenti)) fatti << QStringLiteral("trigrams");
    } catch (const RuntimeError&) {
        fatti << QStringLiteral("trigrams");
    }
    // The picker finds a fragment of a description through its
    // three-character pieces on the server: walking the description index
    // with a case-blind filter took seconds on a million articles. The
    // embedded engine walks its narrow index fast enough.
    if (conn.engine() == Engine::PostgreSQL)
        esegui(QStringLiteral("CREATE INDEX IF NOT EXISTS ARTICOLI_AR_DESCRIZIONE_TRGM ON ARTICOLI USING gin "
                              "(lower(AR_DESCRIZIONE::text) gin_trgm_ops)"));
    for (const auto& [tabella, riempimento] : {std::pair{"FIDPUNTICLI", 50}, std::pair{"ARTICOLI", 50}}) {
        const QString nome = QString::fromLatin1(tabella);
        try {
            if (ensureRoomForRewrites(conn, presenti, nome, riempimento)) fatti << nome.toLower() + ":fillfactor";
        } catch (const RuntimeError&) {
            fatti << nome.toLower() + ":fillfactor";
        }
    }
    return fatti;
}

} // namespace bn::db::schema
