/*
 * Splits SQL text files into statements and runs them in one transaction. Every file is read and
 * split before the transaction opens, so an unreadable one is reported with the database
 * untouched. Each statement carries its starting line, which the error text uses.
 */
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

// Works line by line: a semicolon ends a statement only as the last character of a trimmed line,
// so one in mid-line stays inside the text.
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
            // Drops the semicolon and the newline just added: "VALUES (1);\n" becomes "VALUES
            // (1)".
            corrente.sql.chop(2);
            out.push_back(std::move(corrente));
            corrente = Istruzione{};
        }
    }
    // A last statement without its semicolon still counts.
    if (!corrente.sql.trimmed().isEmpty()) out.push_back(std::move(corrente));
    return out;
}

} // namespace

QString CaricaDatiDemo(db::Connection& conn, const QString& file) {
    return CaricaDatiDemo(conn, QStringList{file});
}

QString CaricaDatiDemo(db::Connection& conn, const QStringList& files) {
    struct Letto {
        QString file;
        std::vector<Istruzione> elenco;
    };
    std::vector<Letto> letti;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("dati dimostrativi non leggibili: ") + file;
        letti.push_back({file, istruzioni(QString::fromUtf8(f.readAll()))});
    }
    // Declared outside the try so that the catch can still name the statement that was running.
    QString file;
    int riga = 0;
    try {
        db::Transaction tx(conn);
        for (const Letto& l : letti) {
            file = l.file;
            for (const Istruzione& i : l.elenco) {
                riga = i.riga;
                conn.execute(db::ParseSQL(i.sql, conn.tipoSql()));
            }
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

QStringList FileDatiDemo(const QString& impostazione) {
    QStringList out;
    for (const QString& f : impostazione.split(QLatin1Char(';')))
        if (!f.trimmed().isEmpty()) out << f.trimmed();
    return out;
}

} // namespace bn
