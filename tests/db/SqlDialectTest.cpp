#include "db/SqlDialect.h"

#include "db/DbAccess.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace bn::db {
namespace {

using test::ScriptedMessages;

struct RewriteCase {
    const char* sql;
    int32_t tipo;
    const char* expected;
};

// Placeholders rewritten for the file and server engines of the Windows
// installations, and left alone for the others.
TEST(ParseSQL, RewritesEveryPlaceholderForJetAndSqlServer) {
    const RewriteCase cases[] = {
        {"SELECT * FROM ARTICOLI", 0, "SELECT * FROM ARTICOLI"},
        {"SELECT * FROM ARTICOLI", 1, "SELECT * FROM ARTICOLI"},
        {"AR_ATTIVO=@TRUE AND X=@false", 1, "AR_ATTIVO=-1 AND X=0"},
        {"AR_ATTIVO=@TRUE AND X=@false", 2, "AR_ATTIVO=1 AND X=0"},
        {"X=@TRUE;", 1, "X=@TRUE;"},
        {"WHERE @DATE (tv_datdoc >= 31/01/2024)", 1, "WHERE TV_DATDOC>=45322"},
        {"WHERE @DATE(TV_DATORA<31/01/2024 12.00.00)", 2, "WHERE TV_DATORA<'20240131 12:00:00'"},
        {"WHERE @DATE(TV_DATORA<31/01/2024 12.00.00)", 1, "WHERE TV_DATORA<45322.5"},
        {"WHERE @DATEINT(TV_DATDOC = 31/01/2024)", 1, "WHERE int(TV_DATDOC)=45322"},
        {"WHERE @DATEINT(TV_DATDOC = 31/01/2024)", 2, "WHERE CONVERT(VarChar,TV_DATDOC,11)='24/01/31'"},
        {"VALUES (@DATEVAL(31/01/2024 12.00.00))", 1, "VALUES ( 45322.5)"},
        {"VALUES (@DATEVAL(31/01/2024 12.00.00))", 2, "VALUES ('20240131 12:00:00')"},
        {"@INTDATE(TV_DATORA)", 1, "INT(TV_DATORA)"},
        {"@INTDATE(TV_DATORA)", 2, "CONVERT(datetime,CONVERT(varchar,TV_DATORA,1))"},
        {"WHERE @ISNULL(CF_NOME)", 2, "WHERE CF_NOME IS NULL "},
        {"@ISNULL(@ASC(CF_NOME))", 1, "Isnull(ASC(CF_NOME))"},
        {"@ASC(CF_NOME)", 2, "ASCII(CF_NOME)"},
        {"'mail@example.com'", 1, "'mail@example.com'"},
        {"'@@TRUE x'", 1, "'@-1 x'"},
        {"'a @TRUE b'", 1, "'a -1 b'"},
        {"@DATE(TV_DATDOC>=31/01/2024)", 3, "@DATE(TV_DATDOC>=31/01/2024)"},
        {"X=@TRUE", 0, "X=@TRUE"},
        {"X=@TRUE", 4, "X=@TRUE"},
    };
    ScriptedMessages none;
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " / " + std::to_string(c.tipo));
        EXPECT_EQ(ParseSQL(QString::fromUtf8(c.sql), c.tipo).toStdString(), c.expected);
    }
}

struct ErrorCase {
    const char* sql;
    int32_t tipo;
    const char* message;
};

TEST(ParseSQL, MalformedPlaceholdersShowTheirMessageAndGiveEmptyText) {
    const ErrorCase cases[] = {
        {"WHERE @DATE TV_DATDOC>=31/01/2024", 1,
         "Errore di sintassi nella query. Il simbolo @DATE non ha delimitatore di apertura '('"},
        {"WHERE @DATE TV_DATDOC>=31/01/2024", 3,
         "Errore di sintassi nella query. Il simbolo @DATE non ha delimitatore di apertura '('"},
        {"WHERE @DATE(INT(X)>=31/01/2024)", 1,
         "Errore: trovata la fine simbolo ')' prima dell'espressione di comparazione nella query: "
         "WHERE @DATE(INT(X)>=31/01/2024)"},
        {"WHERE @DATE(X>=)", 2,
         "Errore: trovata la fine simbolo ')' prima dell'espressione di comparazione nella query: WHERE @DATE(X>=)"},
        {"WHERE @DATEINT(X>=", 1,
         "Errore: non trovata l'espressione di comparazione nel simbolo @DATEINT nella query: WHERE @DATEINT(X>="},
        {"WHERE @DATE(X>=31/01/2024", 1,
         "Errore: non trovata la chiusura ')' del simbolo @DATE nella query: WHERE @DATE(X>=31/01/2024"},
        {"WHERE @ISNULL(X", 2, "Errore: non trovata la chiusura ')' del simbolo @ISNULL nella query: WHERE @ISNULL(X"},
        // The text in the message is the statement as rewritten so far.
        {"X=@TRUE AND @ASC(Y", 1, "Errore: non trovata la chiusura ')' del simbolo @ASC nella query: X=-1 AND @ASC(Y"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.sql);
        ScriptedMessages boxes;
        boxes.expect(QString::fromUtf8(c.message), 1);
        EXPECT_EQ(ParseSQL(QString::fromUtf8(c.sql), c.tipo), QString());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().text.toStdString(), c.message);
        EXPECT_EQ(boxes.shown().first().buttons, 0);
    }
}

TEST(ParseSQL, UnreadableDateRaisesTypeMismatch) {
    try {
        ParseSQL(QStringLiteral("WHERE @DATE(X>=31/02/20xx)"), 1);
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST(ImpostaTipoDB, ProviderNamesDecideTheDialectInTheirOrder) {
    const std::pair<const char*, int32_t> cases[] = {
        {"Microsoft.ACE.OLEDB.12.0", 0}, {"SQLOLEDB.1", 2},     {"Microsoft.Jet.OLEDB.4.0", 1},
        {"OraOLEDB.Oracle", 3},          {"MySQLProv", 4},      {"QSQLITE", 5},
        {"QPSQL", 6},                    {"SQLOLEDB JET", 2},   {"sqloledb", 2},
    };
    for (const auto& [provider, tipo] : cases)
        EXPECT_EQ(TipoSqlDelProvider(QString::fromUtf8(provider)), tipo) << provider;
}

// The forms of the engines used here, run against real databases.
class DialectOnEngine : public test::DbTest {};

TEST_P(DialectOnEngine, PlaceholdersWorkOnTheEngine) {
    EXPECT_EQ(ImpostaTipoDB(conn()), isSqlite() ? tiposql::SQLite : tiposql::PostgreSQL);
    EXPECT_EQ(gTipoSQL, conn().tipoSql());
    const QString dt = isSqlite() ? "DATETIME" : "TIMESTAMP(0)";
    ASSERT_TRUE(EseguiSQL(conn(), "CREATE TABLE T (ID INTEGER, D " + dt + " NULL, NOME VARCHAR(20) NULL, FL SMALLINT)"));
    ASSERT_TRUE(EseguiSQL(conn(), "INSERT INTO T VALUES (1, @DATEVAL(31/01/2024 12.00.00), 'Anna', @TRUE)"));
    ASSERT_TRUE(EseguiSQL(conn(), "INSERT INTO T VALUES (2, @DATEVAL(31/01/2024 18.30.00), NULL, @FALSE)"));
    ASSERT_TRUE(EseguiSQL(conn(), "INSERT INTO T VALUES (3, @DATEVAL(01/02/2024), 'bruno', @TRUE)"));

    auto ids = [&](const QString& where) {
        Recordset rs;
        EXPECT_TRUE(ApriRecordset(rs, "SELECT ID FROM T WHERE " + where + " ORDER BY ID", conn()));
        QList<int> out;
        while (!rs.eof()) {
            out << int(rs.integer("ID"));
            rs.moveNext();
        }
        return out;
    };
    EXPECT_EQ(ids("@DATE(D > 31/01/2024 12.00.00)"), (QList<int>{2, 3}));
    EXPECT_EQ(ids("@DATE(D >= 31/01/2024 12.00.00)"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(ids("@DATEINT(D = 31/01/2024)"), (QList<int>{1, 2}));
    EXPECT_EQ(ids("@DATEINT(D < 01/02/2024)"), (QList<int>{1, 2}));
    EXPECT_EQ(ids("@ISNULL(NOME)"), (QList<int>{2}));
    EXPECT_EQ(ids("@ASC(NOME) = 66 OR @ASC(NOME) = 98"), (QList<int>{3}));
    EXPECT_EQ(ids("FL <> 0"), (QList<int>{1, 3}));
    EXPECT_EQ(ids("FL = @TRUE"), (QList<int>{1, 3}));
    EXPECT_EQ(ids("@INTDATE(D) = @DATEVAL(31/01/2024)"), (QList<int>{1, 2}));
}

BN_ON_BOTH_ENGINES(DialectOnEngine);

} // namespace
} // namespace bn::db
