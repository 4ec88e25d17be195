/*
 * Builds the delivered database: its tables, in their state before the upgrade, and its starting
 * rows. Small helpers turn column lists into table definitions, and two lists built once hold the
 * definitions and the rows. The table list serves twice, to create the tables and to decide
 * whether a database is still empty. Creation takes the schema transaction first, tests for
 * emptiness under it, creates the tables, inserts the rows and commits; a failure on the way
 * undoes everything. A database that already holds one of these tables is not touched, so a change
 * to the lists reaches new databases only, and existing ones need an upgrade step.
 */
#include "db/schema/BaseSchema.h"

#include "db/schema/SchemaCatalog.h"
#include "db/schema/SchemaChanges.h"
#include "db/schema/SchemaLock.h"

namespace bn::db::schema {
namespace {

// For columns with no width of their own. Code columns are declared with varchar and an explicit
// width instead, because the same code recurs in several tables: an article code is 20 wide in
// ARTICOLI, BARCODE and MAGAZZINO alike.
ColumnDef text(const QString& name) {
    return varchar(name, kOpenTextWidth);
}

// Boolean columns of the delivered tables start false, as Jet's yes/no
// fields do.
ColumnDef flag(const QString& name) {
    // The default is the text of an SQL value, not a C++ bool. An insert that leaves the column
    // out stores 0, so a CASSA row written without CA_PAGATO counts as false rather than having no
    // value.
    return bit(name).defaulting(QStringLiteral("0"));
}

// The key lists column names in key order and may be empty: NUMERATORI and LOCKS are declared
// without one. Only MAGAZZINO passes a key name; for the other tables keyName stays an empty
// string.
TableDef table(const QString& name, QList<ColumnDef> columns, QStringList key,
               const QString& keyName = QString()) {
    TableDef t;
    t.name = name;
    t.columns = std::move(columns);
    t.key = std::move(key);
    t.keyName = keyName;
    return t;
}

// Gives 70 columns: 28 written out, five groups of eight numbered ones, and the two closing ones.
QList<ColumnDef> documentHeaderColumns() {
    QList<ColumnDef> c{
        varchar("TV_CODPV", 10),  identity("TV_ID"),
        dateTime("TV_DATORA"),    varchar("TV_TIPODOC", 1),
        text("TV_LETDOC"),        integer("TV_NUMDOC"),
        integer("TV_SC_ASS"),     dateTime("TV_DATDOC"),
        varchar("TV_CAUSALE", 2), text("TV_DESCAU"),
        varchar("TV_CLIENTE", 8), text("TV_COGNOME"),
        text("TV_NOME"),          text("TV_INDIRIZZO"),
        text("TV_CAP"),           text("TV_CITTA"),
        text("TV_PROVINCIA"),     text("TV_NAZIONE"),
        text("TV_CF_PIVA"),       text("TV_PAGAMENTO"),
        text("TV_SPEDIZIONE"),    text("TV_ASPETTO"),
        integer("TV_COLLI"),      varchar("TV_OPERATORE", 10),
        money("TV_TOTMERCE"),     money("TV_SPESETRASPORTO"),
        money("TV_SCONTOCASSA"),  money("TV_TOTALEDOCUMENTO"),
    };
    // The suffix runs from 0 to 7, and columns with the same suffix belong together: TV_CODIVA3,
    // TV_DESIVA3, TV_ALIVA3, TV_TOTAL3 and TV_TOTIVA3 form one set. The five loops must keep the
    // same bound, or some sets would lack a column. They are separate so that the columns lie
    // grouped by kind in the table, not set by set.
    for (int i = 0; i < 8; ++i)
        c << integer(QStringLiteral("TV_CODIVA%1").arg(i));
    for (int i = 0; i < 8; ++i)
        c << text(QStringLiteral("TV_DESIVA%1").arg(i));
    for (int i = 0; i < 8; ++i)
        c << real(QStringLiteral("TV_ALIVA%1").arg(i));
    for (int i = 0; i < 8; ++i)
        c << money(QStringLiteral("TV_TOTAL%1").arg(i));
    for (int i = 0; i < 8; ++i)
        c << money(QStringLiteral("TV_TOTIVA%1").arg(i));
    c << varchar("TV_STATO", 1) << dateTime("TV_UMOD");
    return c;
}

// Used both for the NUMERATORI table and for its delivered row, so a counter added here gets its
// column and its starting zero together. With 20 registers it gives 25 columns.
QList<ColumnDef> counterColumns() {
    QList<ColumnDef> c{integer("NUMFAT"), integer("NUMNOTCRE"), integer("NUMBUONORESO"),
                       integer("NUMORDFOR")};
    // These suffixes start at 1, unlike the document header's, so the bound is inclusive: NUMSCO1
    // to NUMSCO20.
    for (int i = 1; i <= kDeliveredRegisters; ++i)
        c << integer(QStringLiteral("NUMSCO%1").arg(i));
    c << integer("NUMDDT");
    return c;
}

// The order of the list is the order of creation. Each name also takes part in the emptiness test,
// so adding a table that some other database may already hold makes that database count as not
// empty.
QList<TableDef> makeBaseTables() {
    return {
        // Documents and cash.
        table("MOVIMENTI_TESTATE", documentHeaderColumns(), {"TV_CODPV", "TV_ID"}),
        table("MOVIMENTI_RIGHE",
              {varchar("RV_CODPV", 10), integer("RV_ID"), integer("RV_RIGA"), varchar("RV_TIPO", 1),
               varchar("RV_DB", 1), varchar("RV_CODART", 20), varchar("RV_SPECIF1", 5),
               varchar("RV_SPECIF2", 5), text("RV_DESCBREVE"), text("RV_DESCRIZIONE"),
               // Whole quantities as delivered; the upgrade makes them REAL.
               integer("RV_QUANTITA"), varchar("RV_UDM", 5), money("RV_COSTO"), money("RV_PREZZO"),
               money("RV_SCONTO"), flag("RV_SCPERC"), money("RV_TOTSCO"), integer("RV_REPARTO"),
               integer("RV_CODIVA"), integer("RV_CODPROMO"), real("RV_PUNTIRIGA"), dateTime("RV_UMOD")},
              {"RV_CODPV", "RV_ID", "RV_RIGA"}),
        table("CASSA",
              {identity("CA_ID"), dateTime("CA_DATA"), varchar("CA_TIPO", 1), integer("CA_TOTALE"),
               money("CA_IMPORTO"), text("CA_DOCUM"), dateTime("CA_SCADENZA"), flag("CA_PAGATO"),
               varchar("CA_CLIENTE", 8), dateTime("CA_U_MOD")},
              {"CA_ID"}),
        table("NUMERATORI", counterColumns(), {}),
        // Articles and stock.
        table("ARTICOLI",
              {varchar("AR_CODICE", 20), varchar("AR_BARCODE", 20), varchar("AR_DESCRIZIONE", 100),
               varchar("AR_DESBREVE", 30), varchar("AR_CATMER1", 5), varchar("AR_CATMER2", 5),
               integer("AR_REPARTO"), integer("AR_CODIVA"), money("AR_COSTO"), money("AR_PREZZO"),
               varchar("AR_FORNITORE", 8), flag("AR_ISSERVICE"), flag("AR_HASDB"), integer("AR_CODPROMO"),
               varchar("AR_UDM_ACQ", 5), varchar("AR_UDM_VEN", 5), real("AR_UDM_REL"), dateTime("AR_UMOD")},
              {"AR_CODICE"}),
        table("BARCODE",
              {varchar("BC_BARCODE", 20), varchar("BC_ARTICOLO", 20), varchar("BC_SPEC1", 5),
               varchar("BC_SPEC2", 5), dateTime("BC_UMOD")},
              {"BC_BARCODE"}),
        table("SPEC1", {varchar("SP1_ID", 5), text("SP1_DESCRIZIONE"), dateTime("SP1_U_MOD")}, {"SP1_ID"}),
        table("SPEC2", {varchar("SP2_ID", 5), text("SP2_DESCRIZIONE"), dateTime("SP2_U_MOD")}, {"SP2_ID"}),
        table("ARTSPEC1", {varchar("AS1_CODART", 20), varchar("AS1_SPEC1", 5), dateTime("AS1_UMOD")},
              {"AS1_CODART", "AS1_SPEC1"}),
        table("ARTSPEC2", {varchar("AS2_CODART", 20), varchar("AS2_SPEC2", 5), dateTime("AS2_UMOD")},
              {"AS2_CODART", "AS2_SPEC2"}),
        // The upgrade widens the level-2 description to the width of level 1.
        table("CATMER1", {varchar("CM1_CODICE", 5), varchar("CM1_DESCRIZIONE", 30), dateTime("CM1_UMOD")},
              {"CM1_CODICE"}),
        table("CATMER2", {varchar("CM2_CODICE", 5), varchar("CM2_DESCRIZIONE", 20), dateTime("CM2_UMOD")},
              {"CM2_CODICE"}),
        table("UDM", {varchar("UDM_CODICE", 5), text("UDM_DESCRIZIONE")}, {"UDM_CODICE"}),
        table("DB",
              {varchar("DB_CODICE", 20), varchar("DB_COMPONENTE", 20), real("DB_QUANTITA"),
               money("DB_PREZZO"), dateTime("DB_U_MOD")},
              {"DB_CODICE", "DB_COMPONENTE"}),
        table("PREZZIPROMO",
              {identity("PP_ID"), varchar("PP_ARTICOLO", 20), dateTime("PP_DATAINIZIO"),
               dateTime("PP_DATAFINE"), money("PP_PREZZO")},
              {"PP_ID"}),
        table("OFFERTESPECIALI",
              {integer("OS_CODICE"), varchar("OS_DESCRIZIONE", 25), varchar("OS_TIPO", 1),
               integer("OS_QUANTITA"), integer("OS_QUANTITA_PAGATA"), real("OS_SCONTO"),
               dateTime("OS_U_MOD")},
              {"OS_CODICE"}),
        table("FORNITORI", {varchar("FO_CODICE", 8), text("FO_RAGIONESOCIALE")}, {"FO_CODICE"}),
        table("MAGAZZINO",
              {varchar("MG_CODPV", 10), varchar("MG_CODART", 20), varchar("MG_SPECIF1", 5),
               varchar("MG_SPECIF2", 5), real("MG_Q_ESI"), real("MG_Q_IMP"), real("MG_Q_ORD"),
               real("MG_T_APP"), real("MG_Q_EST"), real("MG_Q_VIS"), real("MG_Q_SCA"), money("MG_C_MED"),
               money("MG_C_ULTIMO"), real("MG_SC_MIN"), dateTime("MG_UMOD")},
              {"MG_CODPV", "MG_CODART", "MG_SPECIF1", "MG_SPECIF2"}, "PK_MAGAZZINO"),
        table("CAUSALIMAGAZZINO",
              {varchar("CA_CODICE", 2), text("CA_DESCRIZIONE"), real("CA_M_Q_ESI"), flag("CA_SISTEMA")},
              {"CA_CODICE"}),
        // Customers and loyalty.
        table("CLIFOR",
              {varchar("CF_CODPV", 10),
               varchar("CF_CODICE", 8),
               varchar("CF_CARD", 15),
               varchar("CF_COGNOME", 50),
               varchar("CF_NOME", 50),
               varchar("CF_INDIRIZZO", 50),
               varchar("CF_CAP", 7),
               text("CF_CITTA"),
               varchar("CF_PROVINCIA", 2),
               text("CF_NAZIONE"),
               varchar("CF_TELEFONO", 25),
               varchar("CF_FAX", 25),
               varchar("CF_CELLULARE", 25),
               varchar("CF_EMAIL", 100),
               varchar("CF_CF_PIVA", 20),
               flag("CF_ISCLI"),
               flag("CF_ISFOR"),
               memo("CF_NOTE"),
               flag("CF_CONSENSOPRIVACY"),
               dateTime("CF_UMOD")},
              {"CF_CODPV", "CF_CODICE"}),
        table("FIDPUNTICLI",
              {varchar("FP_CLIENTE", 8), integer("FP_DOC_ID"), dateTime("FP_DATA"), real("FP_PUNTI")},
              {"FP_CLIENTE", "FP_DOC_ID"}),
        table("FIDVALORI",
              {varchar("FI_ARTICOLO", 20), real("FI_SCONTO"), integer("FI_PUNTI"), dateTime("FI_UMOD")},
              {"FI_ARTICOLO"}),
        // Configuration and system tables.
        table("NEGOZI",
              {varchar("CODPV", 10), text("RAGIONESOCIALE"), text("RIGAMARCHIO"), text("Indirizzo"),
               text("CAP"), text("CITTA"), text("PARTITAIVA"), text("Telefono"), text("FAX"), text("Email"),
               text("SITOWEB"), text("RIGALIBERA"), text("NomeCatMer1"), text("NomeCatMer2"),
               flag("FIDELITYGENERALE"), integer("PuntiEuro"), money("EuroPunti")},
              {"CODPV"}),
        table("RDC_TOTALI",
              {integer("TOT_ID"), text("TOT_DESCRIZIONE"), text("TOT_TOTALE"), flag("TOT_IN_CASSA"),
               integer("TOT_GIORNI"), flag("TOT_PAGATO"), dateTime("TOT_UMOD")},
              {"TOT_ID"}),
        table("RDC_REPARTI",
              {integer("RP_ID"), text("RP_DESCRIZIONE"), integer("RP_CODIVA"), real("RP_ALIVA"),
               integer("RP_REPRDC")},
              {"RP_ID"}),
        table("TASTIRAPIDI",
              {integer("TR_ID"), varchar("TR_CODICE", 20), text("TR_DESCBREVE"), text("TR_DESCRIZIONE"),
               integer("TR_REPARTO"), money("TR_PREZZO"), text("TR_IMGPATH"), flag("TR_PESATA"),
               integer("TR_PAGINA")},
              {"TR_ID"}),
        table("PAGINETASTIRAPIDI", {identity("PTR_ID"), text("PTR_DESCRIZIONE"), text("PTR_IMGPATH")},
              {"PTR_ID"}),
        table("OPERATORI",
              {varchar("OP_USERNAME", 10), varchar("OP_PASSWORD", 30), varchar("OP_DESCRIZIONE", 30),
               flag("OP_ADMIN"), flag("OP_SUPERVISOR"), flag("OP_INTERMEDIATE")},
              {"OP_USERNAME"}),
        // The VAT editor hides the fourth column and shows the nature, which
        // the upgrade adds, as the fifth.
        table("IVA", {integer("IV_CODICE"), text("IV_DESCRIZIONE"), real("IV_ALIQUOTA"), dateTime("IV_UMOD")},
              {"IV_CODICE"}),
        table("LOCKS", {text("COMPUTER"), text("USER"), text("TABELLA")}, {}),
    };
}

QList<DeliveredRows> makeDeliveredRows() {
    DeliveredRows counters;
    counters.table = QStringLiteral("NUMERATORI");
    QVariantList zeros;
    // Names and zeros grow in the same pass, so the row has exactly one value for each column, in
    // the same order.
    for (const ColumnDef& c : counterColumns()) {
        counters.columns << c.name;
        zeros << 0;
    }
    // The whole list goes in as a single row, so the table starts with one row of 25 zeros.
    counters.rows << zeros;

    DeliveredRows units{QStringLiteral("UDM"), {"UDM_CODICE", "UDM_DESCRIZIONE"}, {}};
    // UDM_CODICE is the table's key and 5 characters wide, so a further code must be distinct and
    // fit that width. Upper and lower case are stored as written here.
    const QList<std::pair<const char*, const char*>> unitList{
        {"pz", "pezzi"},      {"conf", "confezioni"},   {"G", "grammi"},  {"h", "ore"},
        {"hg", "etti"},       {"kg", "chilogrammi"},    {"l", "litri"},   {"m", "metri"},
        {"mc", "metri cubi"}, {"mq", "metri quadrati"}, {"Q", "quintali"}};
    for (const auto& [code, description] : unitList)
        units.rows << QVariantList{QString::fromUtf8(code), QString::fromUtf8(description)};

    DeliveredRows reasons{
        QStringLiteral("CAUSALIMAGAZZINO"), {"CA_CODICE", "CA_DESCRIZIONE", "CA_M_Q_ESI", "CA_SISTEMA"}, {}};
    // The values follow the order of the column list above. The third is a signed factor: -1 for a
    // sale, 1 for arriving goods, 0 for an order. The last must stay a bool and not become 0 or 1,
    // since the engines may write true differently.
    reasons.rows << QVariantList{"VE", "Vendita", -1, true}
                 << QVariantList{"VI", "Vendita ingrosso", -1, false}
                 << QVariantList{"AQ", "Arrivo merce", 1, true} << QVariantList{"OR", "Ordine", 0, true}
                 << QVariantList{"RF", "Reso a fornitore", -1, false}
                 << QVariantList{"RA", "Rettifica in aumento", 1, true}
                 << QVariantList{"RD", "Rettifica in diminuzione", -1, true};
    return {counters, units, reasons};
}

} // namespace

// Built at the first call and kept until the program ends, so the reference stays valid and later
// calls cost nothing.
const QList<TableDef>& baseTables() {
    static const QList<TableDef> tables = makeBaseTables();
    return tables;
}

const QList<DeliveredRows>& deliveredRows() {
    static const QList<DeliveredRows> rows = makeDeliveredRows();
    return rows;
}

// Stops at the first delivered table it finds. One leftover table, say LOCKS alone, is enough for
// false, while a database holding only tables outside the list, such as VERSIONE, still counts as
// empty.
bool isEmptyDatabase(Connection& conn) {
    for (const TableDef& t : baseTables())
        if (conn.tableExists(t.name)) return false;
    return true;
}

bool createBaseDatabase(Connection& conn, int lockWaitMs) {
    // Stands outside the try: if the transaction cannot be had, the error goes straight to the
    // caller and there is nothing to roll back.
    beginSchemaTransaction(conn, lockWaitMs);
    try {
        // Tested only once the transaction holds, since another workstation may have created the
        // tables during the wait. A test made earlier could find the database empty on both.
        if (!isEmptyDatabase(conn)) {
            conn.rollback();
            return false;
        }
        // All tables come before the first row, so the order of the delivered rows need not follow
        // that of the tables.
        for (const TableDef& t : baseTables())
            createTable(conn, t);
        for (const DeliveredRows& d : deliveredRows()) {
            // One placeholder for each column. For UDM the statement becomes INSERT INTO UDM
            // (UDM_CODICE, UDM_DESCRIZIONE) VALUES (?, ?).
            QStringList marks;
            for (int i = 0; i < d.columns.size(); ++i)
                marks << QStringLiteral("?");
            const QString sql =
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(d.table, d.columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            // The statement is built once for each table and run for each row. Values are bound by
            // position, so a row must have as many values as the table entry has columns, in the
            // same order.
            for (const QVariantList& row : d.rows)
                conn.execute(sql, row);
        }
        // Inside the try, so a commit that fails is rolled back and reported like a failed insert.
        conn.commit();
        return true;
    } catch (...) {
        // Catches exceptions of every type, so that no half-made database stays behind: its first
        // table would make the next attempt find it not empty and return false. The original
        // exception then goes on to the caller.
        conn.rollback();
        throw;
    }
}

} // namespace bn::db::schema
