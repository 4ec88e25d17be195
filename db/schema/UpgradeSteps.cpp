/*
 * Builds the ordered list of ninety steps that bring an older database to the present schema. A
 * step holds a number, a probe that answers true when there is work to do, changes made of actions
 * with an error text, and further statements in followUps or always. The factories return lambdas,
 * so building the list touches no database; work starts when an UpgradeRun is passed in. Actions
 * that alter tables go to SchemaChanges, the longer data repairs to UpgradeRepairs. Later steps
 * rely on tables, columns and indexes of earlier ones, so their order matters.
 */
#include "db/schema/UpgradeSteps.h"

#include "base/Clock.h"
#include "db/SqlDialect.h"
#include "db/schema/SchemaCatalog.h"
#include "db/schema/SchemaChanges.h"
#include "db/schema/UpgradeRepairs.h"

namespace bn::db::schema {

// Builds the message from the stored text and, for two of the shapes, from the error. Those texts
// are endings and start with a blank: Number with error 5 and the ending of step 42 gives "Errore
// 5 creando la tabella indice PrimaryKey su BUONIPASTO".
QString ErrorText::render(const RuntimeError& error) const {
    switch (shape) {
    case Shape::Fixed:
        return text;
    case Shape::Description:
        return QStringLiteral("Errore ") + error.description() + text;
    case Shape::Number:
        return QStringLiteral("Errore ") + QString::number(error.number()) + text;
    }
    // Reached only if shape holds a value outside the three cases.
    return text;
}

namespace {

// ---- Probes -----------------------------------------------------------------

// The step's SELECT, read without fetching a row: a failure means missing.
Probe select(const QStringList& statements) {
    // The joined statements are the probe's readable text; the lambda keeps its own copy of the
    // list because it outlives this call.
    return {statements.join(QStringLiteral("; ")), [statements](UpgradeRun& run) {
                for (const QString& sql : statements) {
                    try {
                        // LIMIT 0 returns no rows but still makes the engine resolve the table and
                        // every column named. SELECT * therefore tests only that the table exists,
                        // while a column list tests each column.
                        run.conn.execute(sql + QStringLiteral(" LIMIT 0"));
                    } catch (const RuntimeError&) {
                        // One failing statement is enough to make the step needed, and the rest
                        // are not tried. Any RuntimeError counts, whatever its cause.
                        return true;
                    }
                }
                return false;
            }};
}
Probe select(const QString& statement) {
    return select(QStringList{statement});
}

// Needed when the column still holds whole numbers (or cannot be read).
Probe wholeNumberColumn(const QString& table, const QString& column) {
    // The text only describes the probe; the answer comes from the catalog, because a SELECT would
    // succeed with the old type as well as with the new one.
    return {QStringLiteral("SELECT %1 FROM %2").arg(column, table), [table, column](UpgradeRun& run) {
                try {
                    const TableShape shape = describeTable(run.conn, table);
                    const ColumnDef* c = shape.column(column);
                    // A missing table gives a shape without columns, so c is null and the step
                    // counts as needed; alterColumn then reports the missing column.
                    return !c || c->kind == Kind::Integer;
                } catch (const RuntimeError&) {
                    return true;
                }
            }};
}

// Needed when the query gives no row.
Probe noRow(const QString& statement) {
    return {statement, [statement](UpgradeRun& run) {
                try {
                    // An invalid value means no row at all. A row whose first column is null still
                    // counts as a row, so the step is not needed then.
                    return !run.conn.scalar(statement).isValid();
                } catch (const RuntimeError&) {
                    return true;
                }
            }};
}

// ---- Actions ----------------------------------------------------------------

Action add(const QString& table, const QList<ColumnDef>& columns) {
    // Captured by value, here and in the actions below, because the list outlives the arguments of
    // the functions that build it.
    return [=](UpgradeRun& run) { addColumns(run.conn, table, columns); };
}
Action create(const TableDef& table) {
    return [=](UpgradeRun& run) { createTable(run.conn, table); };
}
Action index(const QString& table, const QString& name, const QStringList& columns, bool unique) {
    return [=](UpgradeRun& run) { createIndex(run.conn, table, IndexDef{name, columns, unique}); };
}
Action drop(const QString& table, const QString& name) {
    return [=](UpgradeRun& run) { dropIndex(run.conn, table, name); };
}
// Without a keyName, setPrimaryKey uses the table's default key name. It returns early when the
// key is already in place, which lets steps without a probe repeat this action.
Action key(const QString& table, const QStringList& columns, const QString& keyName = QString()) {
    return [=](UpgradeRun& run) { setPrimaryKey(run.conn, table, columns, keyName); };
}
Action alter(const QString& table, const ColumnDef& column) {
    return [=](UpgradeRun& run) { alterColumn(run.conn, table, column); };
}
// A statement that holds no placeholder, sent as written.
Action exec(const QString& sql, const QVariantList& params = {}) {
    return [=](UpgradeRun& run) { run.conn.execute(sql, params); };
}
// A statement with dialect placeholders, rewritten for the engine.
Action parsed(const QString& sql) {
    // The rewriting waits until the action runs, since only the connection tells which engine it
    // is for.
    return [=](UpgradeRun& run) { run.conn.execute(ParseSQL(sql, run.conn.tipoSql())); };
}
// Every row of the table gets this installation's store code.
Action fillStoreCode(const QString& table, const QStringList& columns) {
    // There is no WHERE: each listed column is overwritten in every row, so this belongs behind a
    // probe that finds the column missing. The code is bound once per column; for step 29 that
    // makes "FP_CODPV=?, FP_CF_CODPV=?" with the same value twice.
    return [=](UpgradeRun& run) {
        QStringList sets;
        QVariantList params;
        for (const QString& c : columns) {
            sets << c + QStringLiteral("=?");
            params << run.ctx.codPV;
        }
        run.conn.execute(QStringLiteral("UPDATE %1 SET %2").arg(table, sets.join(QStringLiteral(", "))),
                         params);
    };
}
Action insertRow(const QString& table, const QString& codeColumn, const QString& descColumn,
                 const CodeRow& row) {
    // The row is turned into strings while the list is built, so the action does not depend on the
    // CodeRow later. Names go into the SQL text, code and description are bound.
    const QString code = QString::fromUtf8(row.code), description = QString::fromUtf8(row.description);
    return exec(QStringLiteral("INSERT INTO %1 (%2,%3) VALUES (?, ?)").arg(table, codeColumn, descColumn),
                {code, description});
}

// ---- Changes ----------------------------------------------------------------

Change fixed(const QString& text, QList<Action> actions) {
    // The true marks the change as tested, as in the next two functions; they differ only in how
    // ErrorText::render will build the message.
    return {std::move(actions), true, {ErrorText::Shape::Fixed, text}};
}
Change described(const QString& ending, QList<Action> actions) {
    return {std::move(actions), true, {ErrorText::Shape::Description, ending}};
}
Change numbered(const QString& ending, QList<Action> actions) {
    return {std::move(actions), true, {ErrorText::Shape::Number, ending}};
}
Change untested(QList<Action> actions) {
    // The false marks a change whose failure is not reported with a text of its own, so its
    // ErrorText stays empty.
    return {std::move(actions), false, {}};
}

// One column added with a fixed error text.
Change addFixed(const QString& text, const QString& table, const QList<ColumnDef>& columns) {
    return fixed(text, {add(table, columns)});
}
// One column added; the text is "Errore ", the description and
// " aggiungendo campo <column> su <table>" (or the ending given).
Change addDescribed(const QString& table, const ColumnDef& column, const QString& ending = QString()) {
    // An empty ending selects the usual one. For CF_PEC on CLIFOR the message becomes "Errore ",
    // the error's description and " aggiungendo campo CF_PEC su CLIFOR".
    return described(ending.isEmpty() ? QStringLiteral(" aggiungendo campo %1 su %2").arg(column.name, table)
                                      : ending,
                     {add(table, {column})});
}

// A table given no key here is created without a declared one; the key steps from 42 on give
// several of these tables theirs later.
TableDef tableDef(const QString& name, QList<ColumnDef> columns, QStringList key = {}) {
    TableDef t;
    t.name = name;
    t.columns = std::move(columns);
    t.key = std::move(key);
    return t;
}

QStringList names(const QList<ColumnDef>& columns) {
    QStringList out;
    for (const ColumnDef& c : columns)
        out << c.name;
    return out;
}

// A probe on all the columns a step adds to a table, so that a step whose
// columns came in only in part is completed.
Probe columnsOf(const QString& table, const QList<ColumnDef>& columns) {
    // Step 1 gives "SELECT CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS FROM CAUSALIMAGAZZINO", which fails
    // if just one of the three is missing. The step can then run again in full, because addColumns
    // leaves the columns already there alone.
    return select(QStringLiteral("SELECT %1 FROM %2").arg(names(columns).join(QStringLiteral(", ")), table));
}

// A probed step that adds columns with one fixed text.
UpgradeStep addStep(int number, const QString& table, const QList<ColumnDef>& columns, const QString& text) {
    // All the columns go into a single change, so a failure gives one text for the whole table and
    // does not tell which column was refused.
    UpgradeStep s;
    s.number = number;
    s.probe = columnsOf(table, columns);
    s.changes = {addFixed(text, table, columns)};
    return s;
}
// A probed step that adds columns one by one, each with its own described text.
UpgradeStep describedAddStep(int number, const QString& table, const QList<ColumnDef>& columns,
                             const QStringList& endings = {}) {
    UpgradeStep s;
    s.number = number;
    s.probe = columnsOf(table, columns);
    // Endings pair with columns by position. A list that is too short, or an empty entry in it,
    // falls back to the usual ending. With a change for each column, the message names the one
    // that failed.
    for (int i = 0; i < columns.size(); ++i)
        s.changes << addDescribed(table, columns[i], i < endings.size() ? endings[i] : QString());
    return s;
}
// A step that runs at every upgrade.
UpgradeStep everyTime(int number, QList<Change> changes) {
    // The probe is left unset. What is passed in must therefore bear repetition, by looking for
    // itself first or by changing nothing the second time.
    UpgradeStep s;
    s.number = number;
    s.changes = std::move(changes);
    return s;
}

ColumnDef text(const QString& name, int width) {
    return varchar(name, width);
}
ColumnDef chr(const QString& name, int width) {
    return fixedChar(name, width);
}

// ---- The first 27 steps: counters, reasons, links, first tables ------------

void firstSteps(std::vector<UpgradeStep>& steps) {
    // Steps 1, 6 and 20 all extend this table.
    const QString causali = QStringLiteral("CAUSALIMAGAZZINO");
    steps.push_back(addStep(1, causali, {real("CA_M_Q_EST"), real("CA_M_Q_SCA"), real("CA_M_Q_VIS")},
                            QStringLiteral("Errore aggiornando la tabella causali")));
    {
        UpgradeStep s =
            addStep(2, "UDM", {integer("UDM_DECIMALI")}, QStringLiteral("Errore aggiornando la tabella UDM"));
        const QList<std::pair<const char*, int>> decimals{{"pz", 0}, {"conf", 0}, {"G", 0}, {"h", 2},
                                                          {"hg", 2}, {"kg", 3},   {"l", 2}, {"m", 2},
                                                          {"mc", 2}, {"mq", 2},   {"Q", 2}};
        // Existing units get their number of decimals by code: kg gets 3, pz gets 0. A code the
        // table does not have updates no row, and a unit not listed here keeps the null of the new
        // column.
        for (const auto& [unit, places] : decimals)
            s.followUps << exec(QStringLiteral("UPDATE UDM SET UDM_DECIMALI=? WHERE UDM_CODICE=?"),
                                {places, QString::fromUtf8(unit)});
        steps.push_back(s);
    }
    steps.push_back(addStep(3, "MOVIMENTI_RIGHE", {money("RV_PREZZOLIS")},
                            QStringLiteral("Errore aggiornando la tabella MOVIMENTI_RIGHE")));
    steps.push_back(addStep(4, "NUMERATORI", {integer("NUMRICFIS")},
                            QStringLiteral("Errore aggiornando la tabella NUMERATORI")));
    {
        UpgradeStep s;
        s.number = 5;
        // The column exists before and after this step and only its type changes, so the probe
        // looks at the type. As a real, RV_QUANTITA can hold a part of a unit, such as 0.25.
        s.probe = wholeNumberColumn("MOVIMENTI_RIGHE", "RV_QUANTITA");
        s.changes = {fixed(QStringLiteral("Errore aggiornando la tabella MOVIMENTI_RIGHE"),
                           {alter("MOVIMENTI_RIGHE", real("RV_QUANTITA"))})};
        steps.push_back(s);
    }
    {
        UpgradeStep s = addStep(6, causali, {chr("CA_CLIFOR", 1), bit("CA_DOCUMENTO")},
                                QStringLiteral("Errore aggiornando la tabella CAUSALIMAGAZZINO"));
        // These fill the two new columns for the reasons already stored and add two for the
        // inventory: AI, which takes -1 in CA_M_Q_ESI, and CI, which takes 1. The columns must
        // exist first, so the statements are follow-ups. Those with @TRUE go through parsed, the
        // first one needs no rewriting.
        s.followUps = {
            exec("UPDATE CAUSALIMAGAZZINO SET CA_CLIFOR='N',CA_DOCUMENTO=0 WHERE CA_CODICE IN ('RA','RD')"),
            parsed("UPDATE CAUSALIMAGAZZINO SET CA_CLIFOR='C',CA_DOCUMENTO=@TRUE WHERE CA_CODICE IN "
                   "('VI','VE')"),
            parsed("UPDATE CAUSALIMAGAZZINO SET CA_CLIFOR='F',CA_DOCUMENTO=@TRUE WHERE CA_CODICE IN "
                   "('RF','AQ','OR')"),
            parsed("INSERT INTO CAUSALIMAGAZZINO "
                   "(CA_CODICE,CA_DESCRIZIONE,CA_M_Q_ESI,CA_M_Q_EST,CA_M_Q_SCA,CA_M_Q_VIS,"
                   "CA_SISTEMA,CA_CLIFOR) VALUES ('AI','Azzeramento per inventario',-1,0,0,0,@TRUE,'N')"),
            parsed("INSERT INTO CAUSALIMAGAZZINO "
                   "(CA_CODICE,CA_DESCRIZIONE,CA_M_Q_ESI,CA_M_Q_EST,CA_M_Q_SCA,CA_M_Q_VIS,"
                   "CA_SISTEMA,CA_CLIFOR) VALUES ('CI','Carico da inventario',1,0,0,0,@TRUE,'N')"),
        };
        steps.push_back(s);
    }
    {
        UpgradeStep s;
        s.number = 7;
        s.probe = select("SELECT * FROM INVENTARIO");
        // Table and index are separate changes so that each has its own error text. The probe
        // looks only at the table: where INVENTARIO exists, the index is not checked.
        s.changes = {
            fixed(QStringLiteral("Errore creando la tabella INVENTARIO"),
                  {create(tableDef("INVENTARIO",
                                   {text("IN_CODICE", 20).required(), text("IN_SPEC1", 5),
                                    text("IN_SPEC2", 5), real("IN_Q_CONT"), dateTime("IN_U_MOD")}))}),
            fixed(QStringLiteral("Errore creando l'indice sulla tabella INVENTARIO"),
                  {index("INVENTARIO", "CODICE", {"IN_CODICE", "IN_SPEC1", "IN_SPEC2"}, true)}),
        };
        steps.push_back(s);
    }
    {
        UpgradeStep s = addStep(8, "VERSIONE", {dateTime("U_MOD")},
                                QStringLiteral("Errore aggiornando la tabella VERSIONE"));
        // A lambda of its own instead of exec, because exec would fix the time at which the list
        // was built; here the clock is read when the step runs.
        s.followUps = {[](UpgradeRun& run) {
            run.conn.execute(QStringLiteral("UPDATE VERSIONE SET U_MOD=?"), {Clock::now()});
        }};
        steps.push_back(s);
    }
    {
        UpgradeStep s = addStep(9, "CASSA", {integer("CA_ID_VEN")},
                                QStringLiteral("Errore aggiornando la tabella CASSA"));
        // Runs after the column is added, since the repair writes CA_ID_VEN. Rows it cannot match
        // keep a null there.
        s.followUps = {linkCashRowsToSales};
        steps.push_back(s);
    }
    steps.push_back(addStep(10, "CLIFOR", {text("CF_CODFISC", 20)},
                            QStringLiteral("Errore aggiornando la tabella CLIENTI")));
    steps.push_back(addStep(11, "MOVIMENTI_TESTATE", {text("TV_TAVOLO", 5)},
                            QStringLiteral("Errore aggiornando la tabella MOVIMENTI_TESTATE")));
    steps.push_back(addStep(12, "MOVIMENTI_TESTATE", {integer("TV_CODPAG"), bit("TV_ISDIFF")},
                            QStringLiteral("Errore aggiornando la tabella MOVIMENTI_TESTATE")));
    {
        QList<ColumnDef> c{integer("PG_CODICE"), text("PG_DESCRIZIONE", 100), bit("PG_RIBA"),
                           bit("PG_BONIFICO"), text("PG_BANCABONIFICO", 100)};
        // Adds three columns for each of five instalments, PG_PERC1, PG_GIORNI1 and PG_FM1 up to
        // PG_PERC5, PG_GIORNI5 and PG_FM5, fifteen in all.
        for (int i = 1; i <= 5; ++i)
            c << integer(QStringLiteral("PG_PERC%1").arg(i)) << integer(QStringLiteral("PG_GIORNI%1").arg(i))
              << bit(QStringLiteral("PG_FM%1").arg(i));
        c << dateTime("PG_U_MOD");
        UpgradeStep s;
        s.number = 13;
        s.probe = select("SELECT * FROM PAGAMENTI");
        s.changes = {
            fixed(QStringLiteral("Errore creando la tabella PAGAMENTI"), {create(tableDef("PAGAMENTI", c))}),
            fixed(QStringLiteral("Errore creando indice sulla tabella PAGAMENTI"),
                  {index("PAGAMENTI", "CODICE", {"PG_CODICE"}, true)})};
        steps.push_back(s);
    }
    {
        UpgradeStep s;
        s.number = 14;
        s.probe = select("SELECT * FROM RELAZIONIDOCUMENTI");
        // The unique index on RD_ID is not final: step 27 replaces it with one on store code and
        // id, and step 49 drops that one in favour of a key on the same two columns.
        s.changes = {
            fixed(QStringLiteral("Errore creando la tabella RELAZIONIDOCUMENTI"),
                  {create(tableDef("RELAZIONIDOCUMENTI",
                                   {identity("RD_ID"), integer("RD_DOC_ID"), chr("RD_TIPODOC", 1),
                                    integer("RD_NUMDOC"), dateTime("RD_DATDOC"), integer("RD_DOCASS_ID"),
                                    chr("RD_TIPODOCASS", 1), integer("RD_NUMDOCASS"),
                                    dateTime("RD_DATDOCASS"), dateTime("RD_U_MOD")}))}),
            fixed(QStringLiteral("Errore creando indice sulla tabella RELAZIONIDICUMENTI"),
                  {index("RELAZIONIDOCUMENTI", "CODICE", {"RD_ID"}, true)}),
        };
        steps.push_back(s);
    }
    {
        UpgradeStep s;
        s.number = 15;
        s.probe = select("SELECT * FROM PRINTERS");
        // The printer number is the table's key on both engines.
        s.changes = {
            fixed(QStringLiteral("Errore creando la tabella PRINTERS"),
                  {create(tableDef("PRINTERS",
                                   {identity("PR_CODICE"), text("PR_DESCRIZIONE", 50), chr("PR_TYPE", 1),
                                    integer("PR_COMPORT"), text("PR_COM_DRIVER", 50),
                                    text("PR_COM_PARMS", 15), dateTime("PR_U_MOD")},
                                   {"PR_CODICE"}))})};
        steps.push_back(s);
    }
    steps.push_back(addStep(16, "CATMER1", {integer("CM1_PR_NUM")},
                            QStringLiteral("Errore modificando la tabella Categorie Mercologiche 1")));
    steps.push_back(addStep(17, "BARCODE", {real("BC_QUANTITA")},
                            QStringLiteral("Errore modificando la tabella BARCODE")));
    steps.push_back(addStep(18, "NUMERATORI", {integer("NUMFATDIF")},
                            QStringLiteral("Errore modificando la tabella NUMERATORI")));
    {
        UpgradeStep s;
        s.number = 19;
        s.probe = select("SELECT MG_NUMMAG FROM MAGAZZINO");
        // Every stock row is in warehouse 0; the warehouse joins the key.
        s.changes = {
            fixed(QStringLiteral("Errore modificando la tabella MAGAZZINO"),
                  {add("MAGAZZINO", {integer("MG_NUMMAG").required().defaulting("0")}),
                   key("MAGAZZINO", {"MG_CODPV", "MG_NUMMAG", "MG_CODART", "MG_SPECIF1", "MG_SPECIF2"},
                       "PK_MAGAZZINO")})};
        steps.push_back(s);
    }
    steps.push_back(addStep(20, causali,
                            {chr("CA_TIPODOC", 1), integer("CA_MAGCARICO"), integer("CA_MAGSCARICO")},
                            QStringLiteral("Errore modificando la tabella CAUSALIMAGAZZINO")));
    {
        UpgradeStep s;
        s.number = 21;
        s.probe = select("SELECT * FROM BUONIPASTO");
        // A table created here has BP_ORDINE from the start, so the probe of step 22 finds it and
        // adds nothing. Step 22 serves tables that were created without the column.
        s.changes = {fixed(QStringLiteral("Errore creando la tabella BUONIPASTO"),
                           {create(tableDef("BUONIPASTO", {identity("BP_ID"), integer("BP_CODICE"),
                                                           text("BP_DESCRIZIONE", 30), money("BP_IMPORTO"),
                                                           text("BP_AZIENDA", 8), real("BP_SCONTO"),
                                                           integer("BP_ORDINE")}))})};
        steps.push_back(s);
    }
    steps.push_back(addStep(22, "BUONIPASTO", {integer("BP_ORDINE")},
                            QStringLiteral("Errore aggiornando la tabella BUONIPASTO")));
    steps.push_back(addStep(23, "CASSA", {integer("CA_CODBUONOPASTO")},
                            QStringLiteral("Errore modificando la tabella CASSA")));
    // No probe is needed for this step or the next: the function counts the reason's rows itself
    // and returns when there is one.
    steps.push_back(everyTime(24, {untested({[](UpgradeRun& r) { addInvoiceReasonWhenMissing(r, "FD"); }})}));
    steps.push_back(everyTime(25, {untested({[](UpgradeRun& r) { addInvoiceReasonWhenMissing(r, "FB"); }})}));
    steps.push_back(addStep(26, "CLIFOR", {chr("CF_SESSO", 1), dateTime("CF_DATNAS")},
                            QStringLiteral("Errore modificando la tabella CLIENTI")));
    {
        UpgradeStep s;
        s.number = 27;
        s.probe = select("SELECT RD_CODPV FROM RELAZIONIDOCUMENTI");
        // Existing links take this installation's store code through the
        // column's default.
        s.changes = {
            fixed(QStringLiteral("Errore aggiornando la tabella RELAZIONIDOCUMENTI"), {[](UpgradeRun& run) {
                      // Written as a lambda because the store code is known only from the run. The
                      // default is a piece of SQL, so the code is quoted as a literal; being
                      // required, the column takes that default in every existing row.
                      addColumns(run.conn, "RELAZIONIDOCUMENTI",
                                 {text("RD_CODPV", 8).required().defaulting(quoteLiteral(run.ctx.codPV))});
                  }}),
            untested({drop("RELAZIONIDOCUMENTI", "CODICE")}),
            fixed(QStringLiteral("Errore creando l'indice sulla tabella RELAZIONIDICUMENTI"),
                  {index("RELAZIONIDOCUMENTI", "CODICE", {"RD_CODPV", "RD_ID"}, true)}),
        };
        steps.push_back(s);
    }
}

// ---- The middle 32 steps: store codes, cards, vouchers, transfers, keys ----

UpgradeStep storeCodeStep(int number, const QString& table, const QStringList& columns,
                          const QString& changeText, const QString& fillText) {
    // Adds store code columns, ten characters wide, and then fills them. The fill overwrites all
    // the listed columns in every row, so if one of two was missing, the other is written again as
    // well.
    QList<ColumnDef> defs;
    for (const QString& c : columns)
        defs << text(c, 10);
    UpgradeStep s;
    s.number = number;
    // Once the columns exist the step is not needed, which protects codes stored later from the
    // fill.
    s.probe = columnsOf(table, defs);
    s.changes = {addFixed(changeText, table, defs), fixed(fillText, {fillStoreCode(table, columns)})};
    return s;
}

UpgradeStep createStep(int number, const TableDef& table, const QString& tableText,
                       const QList<std::pair<IndexDef, QString>>& indexes) {
    // The indexes follow the table as changes of their own, each with its own text. As the probe
    // tests only the table, an index that could not be made is not tried again once the table
    // exists.
    UpgradeStep s;
    s.number = number;
    s.probe = select(QStringLiteral("SELECT * FROM ") + table.name);
    s.changes << fixed(tableText, {create(table)});
    for (const auto& [def, text] : indexes)
        s.changes << fixed(text, {index(table.name, def.name, def.columns, def.unique)});
    return s;
}

// A key step: the old index goes (untested), then the key, tested.
UpgradeStep keyStep(int number, const QString& table, const QString& oldIndex, const QStringList& columns,
                    Change keyChange) {
    // There is no probe, so this runs at every upgrade. dropIndex passes over an index that is
    // gone and setPrimaryKey returns when the key is right, so a repeat changes nothing.
    UpgradeStep s;
    s.number = number;
    if (!oldIndex.isEmpty()) s.changes << untested({drop(table, oldIndex)});
    // The caller passes a change with no actions, made by fixed, described or numbered, only for
    // its error text and flag. The key action is put in here, and anything the caller had listed
    // would be lost.
    keyChange.actions = {key(table, columns)};
    s.changes << keyChange;
    return s;
}

void middleSteps(std::vector<UpgradeStep>& steps) {
    steps.push_back(storeCodeStep(28, "MOVIMENTI_TESTATE", {"TV_CF_CODPV"},
                                  QStringLiteral("Errore modificando la tabella MOVIMENTI_TESTATE"),
                                  QStringLiteral("Errore aggiornando dati sulla tabella MOVIMENTI_TESTATE")));
    // Both columns get the same store code, this installation's, in every existing row.
    steps.push_back(storeCodeStep(29, "FIDPUNTICLI", {"FP_CODPV", "FP_CF_CODPV"},
                                  QStringLiteral("Errore modificando la tabella FIDPUNTICLI"),
                                  QStringLiteral("Errore aggiornando dati sulla tabella FIDPUNTICLI")));
    steps.push_back(storeCodeStep(30, "CASSA", {"CA_CF_CODPV"},
                                  QStringLiteral("Errore modificando la tabella CASSA"),
                                  QStringLiteral("Errore aggiornando dati sulla tabella CASSA")));
    steps.push_back(storeCodeStep(31, "ARTICOLI", {"AR_CF_CODPV"},
                                  QStringLiteral("Errore modificando la tabella ARTICOLI"),
                                  QStringLiteral("Errore aggiornando dati sulla tabella ARTICOLI")));
    steps.push_back(
        addStep(32, "CLIFOR", {real("CF_SCONTO")}, QStringLiteral("Errore modificando la tabella CLIFOR")));
    steps.push_back(addStep(33, "NUMERATORI", {integer("NUMORDCLI")},
                            QStringLiteral("Errore modificando la tabella NUMERATORI")));
    // Needs no probe, as alterColumn compares the column with the wanted definition and returns
    // when they agree. A table made by step 7 already has both columns five wide. Each column is a
    // change of its own.
    steps.push_back(everyTime(34, {untested({alter("INVENTARIO", text("IN_SPEC1", 5))}),
                                   untested({alter("INVENTARIO", text("IN_SPEC2", 5))})}));
    // The unique index SC_CODICE lasts until step 50, which drops it and makes the same column the
    // key. The index SC_ID is not touched by that step.
    steps.push_back(createStep(
        35,
        tableDef("SCALARE_CARTE", {identity("SC_ID"), text("SC_CODICE", 20).required(),
                                   text("SC_CF_CODPV", 10), text("SC_CLIFOR", 8), money("SC_SALDO"),
                                   chr("SC_STATO", 1), text("SC_UT_MOD", 10), dateTime("SC_U_MOD")}),
        QStringLiteral("Errore creando la tabella SCALARE_CARTE"),
        {{{"SC_ID", {"SC_ID"}, true},
          QStringLiteral("Errore creando la tabella indice SC_ID su SCALARE_CARTE")},
         {{"SC_CODICE", {"SC_CODICE"}, true},
          QStringLiteral("Errore creando la tabella indice SC_CODICE su SCALARE_CARTE")}}));
    // Step 51 later drops the index SM_ID, when the key on store code and id takes over. The other
    // two serve lookups by card and by card and time, and are not unique because a card has many
    // movements.
    steps.push_back(
        createStep(36,
                   tableDef("SCALARE_MOVIMENTI",
                            {identity("SM_ID"), dateTime("SM_DATORA").required(),
                             text("SM_SC_CODICE", 20).required(), chr("SM_TIPOMOV", 1).required(),
                             integer("SM_VENDITA"), text("SM_DESCRIZIONE", 50), money("SM_VALORE").required(),
                             money("SM_SALDO").required(), text("SM_UT_MOD", 10), dateTime("SM_U_MOD")}),
                   QStringLiteral("Errore creando la tabella SCALARE_MOVIMENTI"),
                   {{{"SM_ID", {"SM_ID"}, true},
                     QStringLiteral("Errore creando la tabella indice SM_ID su SCALARE_MOVIMENTI")},
                    {{"SM_CODICE", {"SM_SC_CODICE"}, false},
                     QStringLiteral("Errore creando la tabella indice SM_CODICE su SCALARE_MOVIMENTI")},
                    {{"SM_CODATA", {"SM_SC_CODICE", "SM_DATORA"}, false},
                     QStringLiteral("Errore creando la tabella indice SM_CODATA su SCALARE_MOVIMENTI")}}));
    // The function looks for row 9990 before it inserts, so no probe is needed. Step 74 later
    // gives this row its payment method through its description.
    steps.push_back(everyTime(37, {untested({addPrepaidCardPayment})}));
    // BS_CODICE is indexed but not unique, so several vouchers may carry one code. The unique
    // index on BS_ID goes in step 43, where BS_ID becomes the key.
    steps.push_back(createStep(
        38,
        tableDef("BUONISCONTO",
                 {identity("BS_ID"), text("BS_CODICE", 20).required(), text("BS_AR_CODICE", 20),
                  text("BS_CATMER1", 5), text("BS_CATMER2", 5), dateTime("BS_DA_DATA"), dateTime("BS_A_DATA"),
                  text("BS_DESCRIZIONE", 50), money("BS_VALORE"), real("BS_SCONTO"), text("BS_UT_MOD", 10),
                  bit("BS_CUMULABILE").defaulting("0"), dateTime("BS_U_MOD")}),
        QStringLiteral("Errore creando la tabella BUONISCONTO"),
        {{{"BS_IX_ID", {"BS_ID"}, true},
          QStringLiteral("Errore creando la tabella indice BS_IX_ID su BUONISCONTO")},
         {{"BS_IX_CODICE", {"BS_CODICE"}, false},
          QStringLiteral("Errore creando la tabella indice BS_IX_CODICE su BUONISCONTO")},
         {{"BS_IX_ARTICOLO", {"BS_AR_CODICE"}, false},
          QStringLiteral("Errore creando la tabella indice BS_IX_ARTICOLO su BUONISCONTO")}}));
    // The index is not unique, so it does not stop two headers with the same supplier and id. Step
    // 53 replaces it with a key on the same two columns; rows that repeat them would make that key
    // fail.
    steps.push_back(createStep(
        39,
        tableDef("TRANSFER_TESTATE", {text("TT_CODFOR", 8).required(), integer("TT_ID").required(),
                                      chr("TT_TIPOMOV", 2).required(), chr("TT_TIPODOC", 1).required(),
                                      integer("TT_NUMDOC").required(), dateTime("TT_DATDOC").required(),
                                      chr("TT_STATO", 1), dateTime("TT_U_MOD").required()}),
        QStringLiteral("Errore creando la tabella TRANSFER_TESTATE"),
        {{{"TT_IX", {"TT_CODFOR", "TT_ID"}, false},
          QStringLiteral("Errore creando la tabella indice TT_IX su TRANSFER_TESTATE")}}));
    // The index TR_IX gives way in step 52 to a key on the same three columns, which are all
    // required here, so no null can stand in the way.
    steps.push_back(createStep(
        40,
        tableDef("TRANSFER_RIGHE",
                 {text("TR_CODFOR", 8).required(), integer("TR_ID").required(), integer("TR_RIGA").required(),
                  chr("TR_TIPO", 1), text("TR_ARTICOLO", 20).required(), text("TR_SPEC1", 5),
                  text("TR_SPEC2", 5), real("TR_QUANTITA").required(), money("TR_PREZZO"),
                  money("TR_PREZZOLIS"), integer("TR_REPARTO"), integer("TR_CODIVA"), text("TR_UDM", 5),
                  integer("TR_NUMORD"), chr("TR_STATO", 1), dateTime("TR_U_MOD").required()}),
        QStringLiteral("Errore creando la tabella TRANSFER_RIGHE"),
        {{{"TR_IX", {"TR_CODFOR", "TR_ID", "TR_RIGA"}, false},
          QStringLiteral("Errore creando la tabella indice TR_IX su TRANSFER_RIGHE")}}));
    // Holds nothing but the link of a card to a customer, so its index, and from step 44 its key,
    // covers all three columns.
    steps.push_back(
        createStep(41,
                   tableDef("CARDASSOC", {text("CRA_CODPV", 8).required(), text("CRA_CODCLI", 8).required(),
                                          text("CRA_CARD", 15).required()}),
                   QStringLiteral("Errore creando la tabella CARDASSOC"),
                   {{{"CRA_IX", {"CRA_CODPV", "CRA_CODCLI", "CRA_CARD"}, false},
                     QStringLiteral("Errore creando la tabella indice CRA_IX su CARDASSOC")}}));
    // On SQLite BP_ID is the identity and so already the table's own key, and setPrimaryKey
    // returns at once. The same holds for BS_ID in the next step.
    steps.push_back(
        keyStep(42, "BUONIPASTO", QString(), {"BP_ID"},
                numbered(QStringLiteral(" creando la tabella indice PrimaryKey su BUONIPASTO"), {})));
    steps.push_back(
        keyStep(43, "BUONISCONTO", "BS_IX_ID", {"BS_ID"},
                fixed(QStringLiteral("Errore creando la tabella indice Primarykey su BUONISCONTO"), {})));
    steps.push_back(
        keyStep(44, "CARDASSOC", "CRA_IX", {"CRA_CODPV", "CRA_CODCLI", "CRA_CARD"},
                fixed(QStringLiteral("Errore creando la tabella indice PrimaryKey su CARDASSOC"), {})));
    {
        UpgradeStep s;
        s.number = 45;
        s.probe = select("SELECT CA_CODPV FROM CASSA");
        // The fill stands between column and key for a reason: the new column is null in existing
        // rows, and a key does not accept nulls. On SQLite, where a table's identity stays its own
        // key, the pair becomes a unique index instead.
        s.changes = {addFixed(QStringLiteral("Errore creando il campo CA_CODPV su CASSA"), "CASSA",
                              {text("CA_CODPV", 10)}),
                     fixed(QStringLiteral("Errore creando l'indice PrimaryKey su CASSA"),
                           {fillStoreCode("CASSA", {"CA_CODPV"}), key("CASSA", {"CA_CODPV", "CA_ID"})})};
        steps.push_back(s);
    }
    // The key is replaced only when it is not already the right one.
    steps.push_back(keyStep(46, "FIDPUNTICLI", QString(), {"FP_CODPV", "FP_CLIENTE", "FP_DOC_ID"},
                            described(QStringLiteral(" creando l'indice PrimaryKey su FIDPUNTICLI"), {})));
    {
        UpgradeStep s;
        s.number = 47;
        s.probe = select("SELECT FP_USED, FP_UMOD FROM FIDPUNTICLI");
        // The columns are added by separate changes, each with its text. The default leaves
        // FP_USED at 0 in existing rows.
        s.changes = {addFixed(QStringLiteral("Errore creando il campo FP_USED su FIDPUNTICLI"), "FIDPUNTICLI",
                              {bit("FP_USED").defaulting("0")}),
                     addFixed(QStringLiteral("Errore creando il campo FP_UMOD su FIDPUNTICLI"), "FIDPUNTICLI",
                              {dateTime("FP_UMOD")})};
        // Gives rows stored before FP_UMOD existed the date of the row itself. It has no WHERE, so
        // it must not run again once the column is in real use.
        s.followUps = {exec("UPDATE FIDPUNTICLI SET FP_UMOD=FP_DATA")};
        steps.push_back(s);
    }
    steps.push_back(keyStep(48, "PAGAMENTI", QString(), {"PG_CODICE"},
                            fixed(QStringLiteral("Errore creando l'indice PrimaryKey su PAGAMENTI"), {})));
    steps.push_back(
        keyStep(49, "RELAZIONIDOCUMENTI", "CODICE", {"RD_CODPV", "RD_ID"},
                fixed(QStringLiteral("Errore creando l'indice PrimaryKey su RELAZIONIDOCUMENTI"), {})));
    // The old index covers the same column as the new key and would only repeat it. On SQLite
    // SC_ID remains the table's own key and SC_CODICE gets a unique index under the default key
    // name.
    steps.push_back(
        keyStep(50, "SCALARE_CARTE", "SC_CODICE", {"SC_CODICE"},
                fixed(QStringLiteral("Errore creando l'indice PrimaryKey su SCALARE_CARTE"), {})));
    {
        UpgradeStep s;
        s.number = 51;
        s.probe = select("SELECT SM_CODPV FROM SCALARE_MOVIMENTI");
        // The second change drops the index on the id alone, fills the store code and only then
        // sets the key, which could not take the nulls of the new column. All three actions share
        // one error text.
        s.changes = {
            addFixed(QStringLiteral("Errore creando il campo SM_CODPV su SCALARE_MOVIMENTI"),
                     "SCALARE_MOVIMENTI", {text("SM_CODPV", 10)}),
            fixed(QStringLiteral("Errore creando l'indice PrimaryKey su SCALARE_MOVIMENTI"),
                  {drop("SCALARE_MOVIMENTI", "SM_ID"), fillStoreCode("SCALARE_MOVIMENTI", {"SM_CODPV"}),
                   key("SCALARE_MOVIMENTI", {"SM_CODPV", "SM_ID"})})};
        steps.push_back(s);
    }
    steps.push_back(
        keyStep(52, "TRANSFER_RIGHE", "TR_IX", {"TR_CODFOR", "TR_ID", "TR_RIGA"},
                fixed(QStringLiteral("Errore creando l'indice PrimaryKey su TRANSFER_RIGHE"), {})));
    steps.push_back(
        keyStep(53, "TRANSFER_TESTATE", "TT_IX", {"TT_CODFOR", "TT_ID"},
                fixed(QStringLiteral("Errore creando l'indice PrimaryKey su TRANSFER_TESTATEBL"), {})));
    steps.push_back(addStep(54, "ARTICOLI", {bit("AR_BLOCCATO").defaulting("0")},
                            QStringLiteral("Errore modificando la tabella ARTICOLI")));
    steps.push_back(addStep(55, "ARTICOLI", {bit("AR_NASCOSTO").defaulting("0")},
                            QStringLiteral("Errore modificando la tabella ARTICOLI")));
    steps.push_back(addStep(56, "TRANSFER_RIGHE", {money("TR_COSTO")},
                            QStringLiteral("Errore modificando la tabella TRANSFER_RIGHE")));
    // No key is declared and the index is not unique, so the same customer may have several rows
    // for one article, for instance from different documents.
    steps.push_back(createStep(
        57,
        tableDef("PACCHETTI", {text("PAC_CODPV", 8).required(), text("PAC_CODCLI", 8).required(),
                               text("PAC_ARTICOLO", 20).required(), real("PAC_QUANTITA").required(),
                               chr("PAC_TIPODOC", 1).required(), integer("PAC_NUMDOC").required(),
                               dateTime("PAC_DATDOC").required(), dateTime("PAC_DATORA").required(),
                               text("PAC_OPERATORE", 10).required()}),
        QStringLiteral("Errore creando la tabella PACCHETTI"),
        {{{"PAC_IX", {"PAC_CODPV", "PAC_CODCLI", "PAC_ARTICOLO"}, false},
          QStringLiteral("Errore creando la tabella indice PAC_IX su PACCHETTI")}}));
    // Repeated at every upgrade; notes whose first slot is already filled are left out by the
    // repair's own query.
    steps.push_back(everyTime(58, {untested({repairDeliveryNoteVat})}));
    steps.push_back(addStep(59, "CLIFOR", {bit("CF_TAXFREE").defaulting("0")},
                            QStringLiteral("Errore modificando la tabella CLIFOR")));
}

// ---- The last steps: loyalty per category, e-invoice data, code lists -------

void lastSteps(std::vector<UpgradeStep>& steps) {
    {
        UpgradeStep s;
        s.number = 60;
        // Two statements, as the columns are in two tables. If a column is missing from either,
        // all four changes below run, and addColumns skips those already present.
        s.probe = select(QStringList{"SELECT CM1_FIDSCONTO, CM1_FIDPUNTI FROM CATMER1",
                                     "SELECT CM2_FIDSCONTO, CM2_FIDPUNTI FROM CATMER2"});
        const QString cm1 = QStringLiteral("Errore modificando la tabella CATMER1");
        const QString cm2 = QStringLiteral("Errore modificando la tabella CATMER2");
        s.changes = {addFixed(cm1, "CATMER1", {real("CM1_FIDSCONTO")}),
                     addFixed(cm1, "CATMER1", {integer("CM1_FIDPUNTI")}),
                     addFixed(cm2, "CATMER2", {real("CM2_FIDSCONTO")}),
                     addFixed(cm2, "CATMER2", {integer("CM2_FIDPUNTI")})};
        steps.push_back(s);
    }
    // As in step 34, alterColumn does nothing when the description is already 30 wide.
    steps.push_back(everyTime(61, {untested({alter("CATMER2", text("CM2_DESCRIZIONE", 30))})}));
    steps.push_back(addStep(62, "MOVIMENTI_RIGHE", {chr("RV_STATO", 1)},
                            QStringLiteral("Errore modificando la tabella MOVIMENTI_RIGHE")));
    steps.push_back(addStep(63, "NUMERATORI", {integer("NUMFATTF")},
                            QStringLiteral("Errore modificando la tabella NUMERATORI")));
    steps.push_back(addStep(64, "CLIFOR", {integer("CF_IVAFISSA")},
                            QStringLiteral("Errore modificando la tabella CLIFOR")));
    steps.push_back(addStep(
        65, "ARTICOLI", {bit("AR_ARTABIIVAFISSA")},
        QStringLiteral("Errore modificando la tabella ARTICOLI, aggiungendo campo AR_ARTABIIVAFISSA")));
    steps.push_back(
        addStep(66, "CLIFOR", {bit("CF_SOLOARTABI")},
                QStringLiteral("Errore modificando la tabella CLIFOR, aggiungendo campo CF_SOLOARTABI")));
    {
        UpgradeStep s = describedAddStep(67, "CLIFOR",
                                         {text("CF_IDUNI", 7), bit("CF_FATELE").defaulting("0"),
                                          text("CF_RESFISC", 2), text("CF_PEC", 255), chr("CF_ESIGIVA", 1)});
        // These are set on always and not on followUps. Repeating them does no harm: each picks
        // only rows that are null or still say ITALIA, and after the update such a row no longer
        // matches.
        s.always = {exec("UPDATE CLIFOR SET CF_NAZIONE='IT' WHERE CF_NAZIONE='ITALIA' OR CF_NAZIONE IS NULL"),
                    exec("UPDATE CLIFOR SET CF_RESFISC='IT' WHERE CF_RESFISC IS NULL")};
        steps.push_back(s);
    }
    // The endings go by position: four empty entries hold the places of the first four columns,
    // the next two have texts of their own with a double blank before "su", and the last four
    // columns lie beyond the list and get the usual ending.
    steps.push_back(describedAddStep(
        68, "MOVIMENTI_TESTATE",
        {text("TV_IDUNI", 7), chr("TV_ESIGIVA", 1), dateTime("TV_DATAFATELE"), text("TV_NOMEFATELE", 255),
         text("TV_ORDNUMPA", 20), dateTime("TV_DATORDPA"), text("TV_NUMITEMPA", 20), text("TV_COMMESSA", 100),
         text("TV_CUP", 15), text("TV_CIG", 15)},
        {QString(), QString(), QString(), QString(),
         QStringLiteral(" aggiungendo campo TV_ORDNUMPA  su MOVIMENTI_TESTATE"),
         QStringLiteral(" aggiungendo campo TV_DATORDPA  su MOVIMENTI_TESTATE")}));
    steps.push_back(describedAddStep(69, "MOVIMENTI_TESTATE", {text("TV_TIPORIF", 30)}));
    // Each of the thirteen columns is added by a statement of its own, so one that is refused is
    // named in its message. AZ_FEABIL starts at 0 for existing stores.
    steps.push_back(describedAddStep(
        70, "NEGOZI",
        {bit("AZ_FEABIL").defaulting("0"), text("AZ_SEDEINDIRIZZO", 60), text("AZ_SEDECAP", 5),
         text("AZ_SEDECOMUNE", 60), chr("AZ_SEDEPROVINCIA", 2), chr("AZ_PROVINCIAREA", 2),
         text("AZ_NUMEROREA", 20), chr("AZ_CODICEDEST", 7), money("AZ_CAPITALESOC"), chr("AZ_SOCIOUNICO", 1),
         chr("AZ_LIQUIDAZIONE", 1), chr("AZ_REGIMEFISCALE", 4), text("AZ_PEC", 255)}));
    steps.push_back(describedAddStep(71, "NEGOZI", {text("AZ_CF", 16)}));
    steps.push_back(describedAddStep(72, "NUMERATORI", {integer("NUMFATTPA")}));
    {
        UpgradeStep s;
        s.number = 73;
        s.probe = select("SELECT MP_CODICE FROM MODALITAPAGAMENTOFE");
        s.changes = {
            fixed(QStringLiteral("Errore nella creazione della tabella MODALITAPAGAMENTOFE"),
                  {create(tableDef("MODALITAPAGAMENTOFE",
                                   {chr("MP_CODICE", 4).required(), text("MP_DESCRIZIONE", 50)}))}),
            described(QStringLiteral(" creando IX_MODALITAPAGAMENTOFE"),
                      {index("MODALITAPAGAMENTOFE", "IX_MODALITAPAGAMENTOFE", {"MP_CODICE"}, true)})};
        // One insert for each of the 22 codes, to run after table and index exist. The unique
        // index on MP_CODICE refuses a code that is already there.
        for (const CodeRow& r : paymentMethods())
            s.followUps << insertRow("MODALITAPAGAMENTOFE", "MP_CODICE", "MP_DESCRIZIONE", r);
        steps.push_back(s);
    }
    {
        UpgradeStep s = describedAddStep(74, "RDC_TOTALI", {text("TOT_MPFE", 4)});
        // In this order: a description that fits several patterns keeps the
        // method of the last one.
        const QList<std::pair<const char*, const char*>> mapping{
            {"MP01", "TOT_DESCRIZIONE LIKE '%CONTANT%'"},
            {"MP02", "TOT_DESCRIZIONE LIKE '%ASSEGN%'"},
            {"MP05", "TOT_DESCRIZIONE LIKE '%BONIFICO%'"},
            {"MP05", "TOT_DESCRIZIONE ='CREDITO'"},
            {"MP05", "TOT_DESCRIZIONE LIKE '%FINANZ%'"},
            {"MP08", "TOT_DESCRIZIONE LIKE '%BANCOMAT%'"},
            {"MP08", "TOT_DESCRIZIONE LIKE '%CART%'"},
            {"MP08", "TOT_DESCRIZIONE LIKE '%PAY%'"},
            {"MP12", "TOT_DESCRIZIONE LIKE '%RICEVUTA BANCARIA%'"},
            {"MP12", "TOT_DESCRIZIONE LIKE '%RI.BA%'"}};
        // The row 'CARTA PREPAGATA' of step 37 fits '%CART%' and gets MP08. 'CARTA DI CREDITO'
        // gets it too, as the pattern 'CREDITO' must equal the whole description. A description
        // that fits nothing keeps its null. Method and condition are constants from the list
        // above, so they can be placed in the text.
        for (const auto& [method, condition] : mapping)
            s.followUps << exec(QStringLiteral("UPDATE RDC_TOTALI SET TOT_MPFE='%1' WHERE %2")
                                    .arg(QString::fromUtf8(method), QString::fromUtf8(condition)));
        steps.push_back(s);
    }
    // Two characters are enough for N1 to N7; step 82 widens the column for the longer codes.
    steps.push_back(describedAddStep(75, "IVA", {text("IV_NATURA", 2)}));
    {
        UpgradeStep s;
        s.number = 76;
        s.probe = select("SELECT * from NATURA");
        // The table starts empty and with a code of two characters. Step 78 inserts the
        // first-level codes and step 82 widens the code and adds the rest.
        s.changes = {described(
            QStringLiteral(" creando tabella NATURA"),
            {create(tableDef("NATURA", {text("NA_CODICE", 2).required(), text("NA_DESCRIZIONE", 250)}))})};
        steps.push_back(s);
    }
    // Must stay before steps 78 and 82. When it empties the table, step 78 no longer finds N1 and
    // puts the first level back, and the probe of step 82 no longer finds N2.1 and adds the second
    // level again.
    steps.push_back(everyTime(77, {untested({clearRepeatedNatures})}));
    steps.push_back(everyTime(78, {untested({addFirstLevelNatures})}));
    steps.push_back(describedAddStep(79, "NEGOZI", {integer("N_CHIUSURA")}));
    steps.push_back(describedAddStep(80, "MOVIMENTI_TESTATE", {integer("TV_CHIUSURA")}));
    steps.push_back(describedAddStep(81, "MOVIMENTI_TESTATE", {text("TV_MATRICOLA", 11)}));
    {
        UpgradeStep s;
        s.number = 82;
        // Looks for data and not for a column, since the columns exist either way. The row N2.1
        // stands for the whole second level and for the wider columns that its insertion needs.
        s.probe = noRow("SELECT * FROM NATURA WHERE NA_CODICE='N2.1'");
        // Both columns are widened before the follow-ups insert anything, because a code such as
        // N6.1 has four characters and the old width was two. NA_CODICE is declared required
        // again: alterColumn takes the new definition whole, and without it the column would
        // become nullable.
        s.changes = {fixed(QStringLiteral("Errore modificando lunghezza di campo NATURA su tabella IVA"),
                           {alter("IVA", text("IV_NATURA", 5))}),
                     fixed(QStringLiteral("Errore modificando lunghezza di campo CODICE su tabella NATURA"),
                           {alter("NATURA", text("NA_CODICE", 5).required())})};
        for (const CodeRow& r : secondLevelNatures())
            s.followUps << insertRow("NATURA", "NA_CODICE", "NA_DESCRIZIONE", r);
        steps.push_back(s);
    }
    // Can be repeated, as documents that already have the letter T are left out by the statement
    // itself.
    steps.push_back(everyTime(83, {untested({markOpenTableDocuments})}));
    // A return's reference to the receipt it takes back (the receipt's id when
    // it was found, else what the cashier typed), and the register number of
    // the till that printed a document, so that receipts of different
    // registers with the same number are told apart.
    // The returns stored before then lack the reference: the refunds among
    // them are marked in the same change, so that none reads as a voucher.
    {
        UpgradeStep s = describedAddStep(84, "MOVIMENTI_TESTATE",
                                         {integer("TV_RIFID"), integer("TV_RIFNUMDOC"), integer("TV_RIFCHIUSURA"),
                                          dateTime("TV_RIFDATA"), integer("TV_NUMRDC")});
        // Added last on purpose: the marking reads TV_RIFNUMDOC, TV_RIFID and TV_NUMRDC, which the
        // five changes before it create.
        s.changes << described(QStringLiteral(" segnando i rimborsi su MOVIMENTI_TESTATE"), {markPastRefunds});
        steps.push_back(s);
    }
    // What a row is beyond its figures (a void, a gift, a voucher, a top-up,
    // a package use), kept so that a sale taken back knows its rows again.
    steps.push_back(describedAddStep(85, "MOVIMENTI_RIGHE", {text("RV_TIPORIGA", 2)}));
    // A sale row's share of the goods once the sale's subtotal discounts and
    // offers are shared out, as the register books it in its department.
    steps.push_back(describedAddStep(86, "MOVIMENTI_RIGHE", {money("RV_NETTO")}));
    // A held sale made of a restaurant table's bill keeps the table's
    // number, for the receipt that pays it later.
    steps.push_back(describedAddStep(87, "MOVIMENTI_TESTATE", {integer("TV_NUMTAVOLO")}));
    // What a sale took of each row of the customer order it was loaded from,
    // so that cancelling the sale owes and commits those rows again as the
    // sale found them.
    steps.push_back(createStep(
        88,
        tableDef("EVASIONI_ORDINI",
                 {identity("EO_ID"), text("EO_CODPV", 10).required(), integer("EO_VENDITA").required(),
                  integer("EO_ORDINE").required(), integer("EO_RIGA").required(), text("EO_CODART", 20),
                  text("EO_SPECIF1", 5), text("EO_SPECIF2", 5), real("EO_QUANTITA").required(),
                  integer("EO_RIGAEVASA"), chr("EO_STATORIGA", 1), chr("EO_STATOORDINE", 1)},
                 {"EO_ID"}),
        QStringLiteral("Errore creando la tabella EVASIONI_ORDINI"),
        {{{"EO_VENDITA_IX", {"EO_CODPV", "EO_VENDITA"}, false},
          QStringLiteral("Errore creando l'indice EO_VENDITA_IX su EVASIONI_ORDINI")}}));
    // How many steps the upgrade that wrote a version row ran: a step added
    // later runs on a database whose version is already recorded.
    steps.push_back(describedAddStep(89, "VERSIONE", {integer("PASSI")}));
    // The refunds of step 84 on a database an earlier build brought past it,
    // when step 84 added the columns and marked nothing: the marking is a
    // step of its own, at every upgrade, and finds nothing where it ran.
    steps.push_back(everyTime(
        90, {described(QStringLiteral(" segnando i rimborsi su MOVIMENTI_TESTATE"), {markPastRefunds})}));
}

// The three parts are called in the order of their numbers, 1 to 27, 28 to 59 and 60 to 90, so the
// step at position i has number i + 1. A new step belongs at the end of the last part.
std::vector<UpgradeStep> makeSteps() {
    std::vector<UpgradeStep> steps;
    firstSteps(steps);
    middleSteps(steps);
    lastSteps(steps);
    return steps;
}

} // namespace

// The list is built at the first call and then shared; callers get a constant reference that stays
// valid for the life of the program.
const std::vector<UpgradeStep>& upgradeSteps() {
    static const std::vector<UpgradeStep> steps = makeSteps();
    return steps;
}

} // namespace bn::db::schema
