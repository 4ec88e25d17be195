/*
 * Builds the pieces services put into their SQL and messages: cleaned values to bind, folded
 * comparison keys, marks, and conditions or whole reads for one or many codes. What comes out
 * depends on the engine: for PostgreSQL the codes are cast and folded inside the statement, while
 * the other engine compares the column with the plain mark. The builders for many keys take only
 * their number, so the caller must bind that many values, in the order of its list. The condition
 * builders append their own values instead, so their text must enter the statement in the same
 * order as the calls. No state is kept between calls.
 */
#include "core/services/ServiceSupport.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "db/Connection.h"

#include <QSet>

#include <algorithm>

namespace bn::services {

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    // A null text can leave mid still null; testo makes it empty, so the result never binds as
    // NULL.
    return testo(text.mid(start, end - start));
}

bool prendiTestata(db::Connection& conn, int64_t id) {
    // The column is set to itself, so the data stays as it was while the row still counts as
    // written; a count above 0 means the header exists.
    return conn.execute(
               QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_SC_ASS=TV_SC_ASS WHERE TV_CODPV=? AND TV_ID=?"),
               {gCodPV, static_cast<qlonglong>(id)}) > 0;
}

QString testo(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

QVariantList valori(QVariantList params) {
    // The list is a copy, so the caller's own stays unchanged. Only null texts are replaced: an
    // untyped null or a null number stays NULL.
    for (QVariant& v : params)
        if (v.metaType().id() == QMetaType::QString && v.toString().isNull()) v = QStringLiteral("");
    return params;
}

QString chiaveConfronto(const db::Connection& conn, const QString& text) {
    // ASCII letters fold the same way on both engines, and cheaply; the
    // server folds the others too.
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    // Most codes have nothing to fold: the text itself, not a copy.
    const auto piegata = [server](QChar c) { return (c.unicode() >= 0x80 && server) || (c >= u'A' && c <= u'Z'); };
    if (std::none_of(text.cbegin(), text.cend(), piegata)) return text;
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // One letter beyond ASCII hands the whole text to toLower and drops the partly folded
        // copy. "CAFÈ" gives "cafè" on the server and "cafÈ" on the embedded engine.
        if (u >= 0x80 && server) return text.toLower();
        if (u >= 'A' && u <= 'Z') c = QChar(u + ('a' - 'A'));
    }
    return out;
}

QStringList codiciDistinti(const db::Connection& conn, const QStringList& codici) {
    QStringList out;
    QSet<QString> visti;
    for (const QString& c : codici) {
        const QString codice = trimBlanks(c);
        if (codice.isEmpty()) continue;
        const QString chiave = chiaveConfronto(conn, codice);
        // The first spelling wins: " ab1", "AB1" and a blank entry give just "ab1".
        if (visti.contains(chiave)) continue;
        visti.insert(chiave);
        out << codice;
    }
    return out;
}

QString segnaposti(qsizetype n) {
    QString out;
    out.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",?") : QStringLiteral("?");
    return out;
}

QString perOgniChiave(const QString& lettura, qsizetype n) {
    QString out;
    // 11 is the length of " UNION ALL ". With n of 0 the result is an empty text, not a statement.
    out.reserve((lettura.size() + 11) * n);
    for (qsizetype i = 0; i < n; ++i) {
        if (i) out += QStringLiteral(" UNION ALL ");
        out += lettura;
    }
    return out;
}

QString chiaviServer(qsizetype n) {
    // n must be at least 1, since VALUES needs a row.
    QString out = QStringLiteral("(VALUES ");
    out.reserve(out.size() + n * 22 + 1);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",(CAST(? AS citext))") : QStringLiteral("(CAST(? AS citext))");
    out += QLatin1Char(')');
    return out;
}

QString letturaArticoli(const db::Connection& conn, const QString& colonne, qsizetype n) {
    // A code without an article gives no row on either engine, so the rows read can be fewer than
    // n and must be matched by code, not by position.
    if (conn.engine() != db::Engine::PostgreSQL)
        return perOgniChiave(
            QStringLiteral("SELECT ") + colonne + QStringLiteral(" FROM ARTICOLI WHERE AR_CODICE=?"), n);
    QString codici = QStringLiteral("(VALUES ");
    codici.reserve(codici.size() + n * 20 + 1);
    for (qsizetype i = 0; i < n; ++i)
        codici += i ? QStringLiteral(",(CAST(? AS text))") : QStringLiteral("(CAST(? AS text))");
    codici += QLatin1Char(')');
    // The key is unique: the limit drops nothing, and keeps the planner from
    // joining the codes with the whole catalogue at once.
    return QStringLiteral("SELECT ") + colonne + QStringLiteral(" FROM ") + codici +
           QStringLiteral(" AS CHIESTI (CODICE) JOIN LATERAL (SELECT ") + colonne +
           QStringLiteral(
               " FROM ARTICOLI WHERE AR_CODICE=CAST(CHIESTI.CODICE AS citext) AND "
               "lower(AR_CODICE::text) COLLATE \"C\" = lower(CHIESTI.CODICE) COLLATE \"C\" LIMIT 1) "
               "ARTICOLI ON TRUE");
}

QString codiceUguale(db::Engine engine, const QString& colonna, const QVariant& valore, QVariantList& valori) {
    valori << valore;
    if (engine != db::Engine::PostgreSQL) return colonna + QStringLiteral("=?");
    // The server's condition holds two marks, so the value goes in twice; the other engine has
    // returned with one.
    valori << valore;
    return QStringLiteral("%1=? AND lower(%1::text) COLLATE \"C\"=lower(CAST(? AS text)) COLLATE \"C\"").arg(colonna);
}

QString codiceRipiegato(db::Engine engine, const QString& colonna, const QVariant& valore,
                        QVariantList& valori) {
    valori << valore;
    if (engine != db::Engine::PostgreSQL) return colonna + QStringLiteral("=?");
    return QStringLiteral("lower(%1::text) COLLATE \"C\"=lower(CAST(? AS text)) COLLATE \"C\"").arg(colonna);
}

int messaggio(const QString& text, int style) {
    if (gMsg) return gMsg->MsgBox(text, style);
    return MsgBoxSistema(text, style);
}

QString testoErroreProcedura(const RuntimeError& error, const QString& procedure) {
    return QStringLiteral("Errore ") + QString::number(error.number()) + QStringLiteral(": ") +
           error.description() + QStringLiteral(") nella procedura ") + procedure;
}

} // namespace bn::services
