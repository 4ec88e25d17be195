#include "shell/TableLockWait.h"

#include "db/Connection.h"
#include "db/TableLocks.h"

#include <exception>

namespace bn {

TableLockWait::TableLockWait(db::Connection& conn, const QString& elenco) : m_conn(conn) {
    for (const QString& nome : elenco.split(QLatin1Char('|'))) {
        if (nome.isEmpty() || m_tabelle.contains(nome, Qt::CaseInsensitive)) continue;
        m_tabelle << nome;
        try {
            const bool tenuta =
                conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"),
                            {db::NomeComputer(), nome})
                    .toLongLong() > 0;
            if (tenuta) m_giaTenute << nome;
        } catch (const std::exception&) {
            // Counted as not held: the attempt will try to take it.
        }
    }
}

bool TableLockWait::tentativo() {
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
