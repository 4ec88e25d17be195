#pragma once

// The rows of a long read handed one at a time, straight from the engine's
// own rows where it can: a QVariant for every value cost more than the
// statement on a list of a million rows. A read that cannot run so goes
// through a recordset, as before.

#include "db/Connection.h"
#include "db/RawRows.h"
#include "db/Recordset.h"
#include "db/SqlDialect.h"
#include "db/StatementCache.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string_view>

namespace bn::db {

class RigaLetta {
public:
    explicit RigaLetta(const RawRows* grezze) : m_grezze(grezze) {}
    explicit RigaLetta(std::function<QVariant(int)> valore) : m_valore(std::move(valore)) {}

    bool nullo(int c) const { return m_grezze ? m_grezze->isNull(c) : m_valore(c).isNull(); }
    QString testo(int c) const {
        if (!m_grezze) {
            const QVariant v = m_valore(c);
            return v.isNull() ? QString() : v.toString();
        }
        if (m_grezze->isNull(c)) return {};
        const std::string_view t = m_grezze->text(c);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }
    // The value as UTF-8 bytes, empty for null, without a QString: straight
    // from the engine's row where it can (valid until the next row), else
    // converted into `scorta`.
    std::string_view utf8(int c, QByteArray& scorta) const {
        if (m_grezze) return m_grezze->isNull(c) ? std::string_view() : m_grezze->text(c);
        scorta = testo(c).toUtf8();
        return {scorta.constData(), static_cast<size_t>(scorta.size())};
    }
    double numero(int c) const {
        if (m_grezze) return m_grezze->number(c);
        const QVariant v = m_valore(c);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    // The rows in all, where the engine knows them before they are read
    // (the server's); else -1.
    int conteggio() const { return m_grezze ? m_grezze->count() : -1; }

private:
    const RawRows* m_grezze = nullptr;
    std::function<QVariant(int)> m_valore;
};

// Runs `sql` and hands each row to `riga`, which answers false to stop the
// read there. `daCapo` is told when the read starts again through a
// recordset after the fast one failed. A database failure throws, as a
// recordset's does; false when `riga` stopped it.
template <typename F> bool leggiRigheLette(Connection& conn, const QString& sql, const QVariantList& valori,
                                           F riga, const std::function<void()>& daCapo = {}) {
    {
        CachedStatement st = conn.runRead(ParseSQL(sql, conn.tipoSql()), valori);
        RawRows grezze(st);
        if (grezze.valid()) {
            const RigaLetta r(&grezze);
            while (grezze.next())
                if (!riga(r)) return false;
            if (!grezze.failed()) return true;
        } else if (st->isSelect()) {
            QSqlQuery& q = st.query();
            const RigaLetta r([&q](int i) { return q.value(i); });
            while (q.next())
                if (!riga(r)) return false;
            return true;
        }
    }
    conn.clearErrors();
    if (daCapo) daCapo();
    Recordset rs;
    rs.open(sql, conn, cursortype::ForwardOnly, locktype::ReadOnly, valori);
    const RigaLetta r([&rs](int i) { return rs.value(i); });
    for (; !rs.eof(); rs.moveNext())
        if (!riga(r)) return false;
    return true;
}

} // namespace bn::db
