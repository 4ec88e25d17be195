#include "shell/TableLockWait.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"

#include <exception>

namespace bn {

TableLockWait::TableLockWait(db::Connection& conn, const QString& elenco) : m_conn(conn) {
    QStringList marche;
    QVariantList valori{db::NomeComputer()};
    for (const QString& nome : elenco.split(QLatin1Char('|'))) {
        if (nome.isEmpty() || m_tabelle.contains(nome, Qt::CaseInsensitive)) continue;
        m_tabelle << nome;
        marche << QStringLiteral("?");
        valori << nome;
    }
    if (m_tabelle.isEmpty()) return;
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT TABELLA FROM LOCKS WHERE COMPUTER=? AND TABELLA IN (%1)")
                    .arg(marche.join(QLatin1Char(','))),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
        for (; !rs.eof(); rs.moveNext())
            for (const QString& nome : m_tabelle)
                if (nome.compare(rs.text(QStringLiteral("TABELLA")), Qt::CaseInsensitive) == 0) m_giaTenute << nome;
    } catch (const std::exception&) {
        // Counted as not held: the attempt will try to take them.
    }
}

bool TableLockWait::tentativo() {
    QStringList mancanti;
    for (const QString& nome : m_tabelle)
        if (!m_giaTenute.contains(nome) && !m_prese.contains(nome)) mancanti << nome;
    // All together with one commit; a database failure goes the slow way,
    // table by table, where the user is asked what to do about it.
    try {
        if (!db::BloccaTabelle(m_conn, mancanti)) return false;
        m_prese << mancanti;
        return true;
    } catch (const std::exception&) {
    }
    for (const QString& nome : m_tabelle) {
        if (m_giaTenute.contains(nome) || m_prese.contains(nome)) continue;
        bool preso = false;
        try {
            preso = db::BloccaTabella(m_conn, nome);
        } catch (const std::exception&) {
        }
        if (!preso) {
            rilascia();
            return false;
        }
        m_prese << nome;
    }
    return true;
}

void TableLockWait::rilascia() {
    for (const QString& nome : m_prese) {
        try {
            db::SbloccaTabella(m_conn, nome);
        } catch (const std::exception&) {
        }
    }
    m_prese.clear();
}

} // namespace bn
