#include "db/SqlDialect.h"

#include "base/DateSerial.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"

namespace bn::db {

int32_t gTipoSQL = tiposql::Nessuno;

namespace {

enum class Form { Bare, Comparison, Argument };

enum class Token { True, False, Date, DateInt, DateVal, IntDate, IsNull, Asc, Unknown };

struct TokenInfo {
    const char* name;
    Token token;
    Form form;
};

constexpr TokenInfo kTokens[] = {
    {"@TRUE", Token::True, Form::Bare},           {"@FALSE", Token::False, Form::Bare},
    {"@DATE", Token::Date, Form::Comparison},     {"@DATEINT", Token::DateInt, Form::Comparison},
    {"@DATEVAL", Token::DateVal, Form::Argument}, {"@INTDATE", Token::IntDate, Form::Argument},
    {"@ISNULL", Token::IsNull, Form::Argument},   {"@ASC", Token::Asc, Form::Argument},
};

bool endsName(QChar c) {
    return c == u' ' || c == u')' || c == u'(' || c == u'>' || c == u'<' || c == u'=' || c == u',';
}

bool isOperator(QChar c) { return c == u'=' || c == u'<' || c == u'>'; }

bool rewrites(int32_t tipo) {
    return tipo == tiposql::Jet || tipo == tiposql::SqlServer || tipo == tiposql::SQLite ||
           tipo == tiposql::PostgreSQL;
}

// Shows a placeholder error; the statement then becomes empty.
QString syntaxError(const QString& message) {
    MsgBoxSistema(message, mb::OKOnly);
    return QString();
}

QString sqlServerDateTime(const QDateTime& d) { return d.toString(QStringLiteral("yyyyMMdd HH:mm:ss")); }
QString isoDateTime(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString boolText(bool value, int32_t tipo) {
    if (!value)
        return QStringLiteral("0");
    return (tipo == tiposql::Jet || tipo == tiposql::SQLite) ? QStringLiteral("-1") : QStringLiteral("1");
}

QString comparison(Token token, const QString& col, const QString& op, const QDateTime& d, int32_t tipo) {
    const bool dayOnly = token == Token::DateInt;
    switch (tipo) {
    case tiposql::Jet:
        if (dayOnly)
            return QStringLiteral("int(") + col + QStringLiteral(")") + op + QString::number(dateToSerialDay(d.date()));
        return col + op + VirgolaInPunto(CStr(dateToSerial(d)));
    case tiposql::SqlServer:
        if (dayOnly)
            return QStringLiteral("CONVERT(VarChar,") + col + QStringLiteral(",11)") + op + QLatin1Char('\'') +
                   d.toString(QStringLiteral("yy/MM/dd")) + QLatin1Char('\'');
        return col + op + QLatin1Char('\'') + sqlServerDateTime(d) + QLatin1Char('\'');
    case tiposql::SQLite:
        if (dayOnly)
            return QStringLiteral("date(") + col + QStringLiteral(")") + op + QLatin1Char('\'') +
                   d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        return col + op + QLatin1Char('\'') + isoDateTime(d) + QLatin1Char('\'');
    case tiposql::PostgreSQL:
        if (dayOnly)
            return QStringLiteral("CAST(") + col + QStringLiteral(" AS DATE)") + op + QLatin1Char('\'') +
                   d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        return col + op + QLatin1Char('\'') + isoDateTime(d) + QLatin1Char('\'');
    default: return QString();
    }
}

QString argument(Token token, const QString& arg, int32_t tipo) {
    const bool jet = tipo == tiposql::Jet, mssql = tipo == tiposql::SqlServer, lite = tipo == tiposql::SQLite;
    switch (token) {
    case Token::DateVal: {
        const QDateTime d = CDate(arg);
        if (jet)
            return Str(dateToSerial(d));
        if (mssql)
            return QLatin1Char('\'') + sqlServerDateTime(d) + QLatin1Char('\'');
        return QLatin1Char('\'') + isoDateTime(d) + QLatin1Char('\'');
    }
    case Token::IntDate:
        if (jet)
            return QStringLiteral("INT(") + arg + QLatin1Char(')');
        if (mssql)
            return QStringLiteral("CONVERT(datetime,CONVERT(varchar,") + arg + QStringLiteral(",1))");
        if (lite)
            return QStringLiteral("datetime(date(") + arg + QStringLiteral("))");
        return QStringLiteral("date_trunc('day', ") + arg + QLatin1Char(')');
    case Token::IsNull:
        if (jet)
            return QStringLiteral("Isnull(") + arg + QLatin1Char(')');
        if (mssql)
            return arg + QStringLiteral(" IS NULL ");
        return QLatin1Char('(') + arg + QStringLiteral(" IS NULL)");
    case Token::Asc:
        if (jet)
            return QStringLiteral("ASC(") + arg + QLatin1Char(')');
        if (lite)
            return QStringLiteral("unicode(") + arg + QLatin1Char(')');
        return QStringLiteral("ASCII(") + arg + QLatin1Char(')');
    default: return QString();
    }
}

} // namespace

int32_t TipoSqlDelProvider(const QString& provider) {
    const QString p = provider.toUpper();
    if (p.contains(QLatin1String("SQLOLEDB")))
        return tiposql::SqlServer;
    if (p.contains(QLatin1String("ORACLE")))
        return tiposql::Oracle;
    if (p.contains(QLatin1String("JET")))
        return tiposql::Jet;
    if (p.contains(QLatin1String("MYSQL")))
        return tiposql::MySql;
    if (p.contains(QLatin1String("SQLITE")))
        return tiposql::SQLite;
    if (p.contains(QLatin1String("QPSQL")) || p.contains(QLatin1String("POSTGRES")))
        return tiposql::PostgreSQL;
    return tiposql::Nessuno;
}

int32_t ImpostaTipoDB(Connection& conn) {
    const int32_t tipo = TipoSqlDelProvider(conn.provider());
    conn.setTipoSql(tipo);
    gTipoSQL = tipo;
    return tipo;
}

QString ParseSQL(const QString& sql, int32_t tipo) {
    QString text = sql;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = text.indexOf(QLatin1Char('@'), pos);
        if (at < 0)
            return text;
        qsizetype end = at + 1;
        while (end < text.size() && !endsName(text.at(end)))
            ++end;
        const QString name = text.mid(at, end - at).toUpper();
        const TokenInfo* info = nullptr;
        for (const TokenInfo& t : kTokens)
            if (name == QLatin1String(t.name))
                info = &t;
        if (!info) {
            pos = at + 1;
            continue;
        }

        if (info->form == Form::Bare) {
            if (rewrites(tipo))
                text.replace(at, end - at, boolText(info->token == Token::True, tipo));
            pos = at + 1;
            continue;
        }

        qsizetype open = end;
        while (open < text.size() && text.at(open) == u' ')
            ++open;
        if (open >= text.size() || text.at(open) != u'(')
            return syntaxError(QStringLiteral("Errore di sintassi nella query. Il simbolo ") + name +
                               QStringLiteral(" non ha delimitatore di apertura '('"));

        QString replacement;
        qsizetype close = -1;
        if (info->form == Form::Comparison) {
            qsizetype i = open + 1;
            while (i < text.size() && !isOperator(text.at(i))) {
                if (text.at(i) == u')')
                    break;
                ++i;
            }
            qsizetype opStart = i;
            while (i < text.size() && isOperator(text.at(i)))
                ++i;
            // i is now the first character of the date, if any.
            if (i < text.size() && (text.at(i) == u')' || opStart == i))
                return syntaxError(
                    QStringLiteral("Errore: trovata la fine simbolo ')' prima dell'espressione di comparazione "
                                   "nella query: ") +
                    text);
            if (i >= text.size())
                return syntaxError(QStringLiteral("Errore: non trovata l'espressione di comparazione nel simbolo ") +
                                   name + QStringLiteral(" nella query: ") + text);
            close = text.indexOf(QLatin1Char(')'), i);
            if (close < 0)
                return syntaxError(QStringLiteral("Errore: non trovata la chiusura ')' del simbolo ") + name +
                                   QStringLiteral(" nella query: ") + text);
            if (rewrites(tipo)) {
                const QString col = text.mid(open + 1, opStart - open - 1).trimmed().toUpper();
                const QString op = text.mid(opStart, i - opStart);
                const QDateTime d = CDate(text.mid(i, close - i));
                replacement = comparison(info->token, col, op, d, tipo);
            }
        } else {
            close = text.indexOf(QLatin1Char(')'), open + 1);
            if (close < 0)
                return syntaxError(QStringLiteral("Errore: non trovata la chiusura ')' del simbolo ") + name +
                                   QStringLiteral(" nella query: ") + text);
            if (rewrites(tipo))
                replacement = argument(info->token, text.mid(open + 1, close - open - 1), tipo);
        }
        if (rewrites(tipo))
            text.replace(at, close - at + 1, replacement);
        pos = at + 1;
    }
}

} // namespace bn::db
