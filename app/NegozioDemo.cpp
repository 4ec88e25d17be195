#include "app/NegozioDemo.h"

#include "base/RuntimeError.h"
#include "db/Connection.h"
#include "db/SqlDialect.h"

#include <QFile>
#include <vector>

namespace bn {

namespace {

struct Istruzione {
    int riga = 0;
    QString sql;
};

std::vector<Istruzione> istruzioni(const QString& testo) {
    std::vector<Istruzione> out;
    Istruzione corrente;
    int n = 0;
    for (const QString& riga : testo.split(QLatin1Char('\n'))) {
        ++n;
        const QString pulita = riga.trimmed();
        if (pulita.isEmpty() || pulita.startsWith(QStringLiteral("--"))) continue;
        if (corrente.sql.isEmpty()) corrente.riga = n;
        corrente.sql += pulita + QLatin1Char('\n');
        if (pulita.endsWith(QLatin1Char(';'))) {
            corrente.sql.chop(2);
            out.push_back(std::move(corrente));
            corrente = Istruzione{};
        }
    }
    if (!corrente.sql.trimmed().isEmpty()) out.push_back(std::move(corrente));
    return out;
}

} // namespace

QString CaricaDatiDemo(db::Connection& conn, const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("dati dimostrativi non leggibili: ") + file;
    const std::vector<Istruzione> elenco = istruzioni(QString::fromUtf8(f.readAll()));
    int riga = 0;
    try {
        db::Transaction tx(conn);
        for (const Istruzione& i : elenco) {
            riga = i.riga;
            conn.execute(db::ParseSQL(i.sql, conn.tipoSql()));
        }
        tx.commit();
    } catch (const RuntimeError& e) {
        return QStringLiteral("dati dimostrativi non caricati (%1, riga %2): %3")
            .arg(file)
            .arg(riga)
            .arg(e.description());
    }
    return {};
}

} // namespace bn
