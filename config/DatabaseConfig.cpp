/*
 * Sets up a new database or gives it up, and carries settings over when the data folder changes.
 * NuovoDatabase links the first two jobs: preparaNuovoDatabase notes in it what the database held,
 * and scartaNuovoDatabase compares against that note to drop just what came later. copiaCodiciIva
 * writes into the new IVA table, so it has to run after a successful preparation. The folder
 * functions stand apart: riportaCartellaDati copies settings files and sorts other entries into a
 * result, which testoRiportoCartellaDati turns into the notice.
 */
#include "config/DatabaseConfig.h"

#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/schema/NewDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace bn {

namespace {

// The extensions installed in a server database; none on the file engine.
QStringList estensioni(db::Connection& conn) {
    QStringList out;
    if (conn.engine() != db::Engine::PostgreSQL) return out;
    db::Recordset rs;
    // PostgreSQL puts plpgsql into a new database by itself, so it is no sign of what the schema
    // asked for.
    rs.open(QStringLiteral("SELECT extname FROM pg_extension WHERE extname <> 'plpgsql'"), conn,
            db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    for (; !rs.eof(); rs.moveNext()) out << rs.value(0).toString();
    return out;
}

} // namespace

bool cartellaDatiAccettabile(const QString& cartella, const QString& fileDatabase, bool nuovoDatabase) {
    // fileDatabase is looked up as given, not joined to the folder, so it has to be a path here,
    // while riportaCartellaDati takes the bare file name.
    return nuovoDatabase || QFileInfo::exists(cartella + QStringLiteral("banconova.ini")) ||
           QFileInfo::exists(fileDatabase);
}

std::optional<QString> preparaNuovoDatabase(db::Connection& conn, const QString& codPV, NuovoDatabase& nuovo) {
    // Both lists must be taken before prepareDatabase runs; taken later they would count the
    // program's own tables as old ones, and giving up would leave them in place.
    nuovo.tabellePrima = conn.database().tables(QSql::Tables);
    nuovo.estensioniPrima = estensioni(conn);
    // Set before the work starts, not after it, so that a preparation that fails halfway still has
    // its tables dropped.
    nuovo.tabelleFatte = true;
    db::UpgradeContext ctx;
    ctx.codPV = codPV;
    const db::UpgradeResult r = db::schema::prepareDatabase(conn, ctx);
    if (r.ok) return std::nullopt;
    scartaNuovoDatabase(conn, nuovo);
    return r.errorText;
}

void copiaCodiciIva(db::Connection& da, db::Connection& nuovo) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT * FROM IVA ORDER BY IV_CODICE"), da, db::cursortype::ForwardOnly,
            db::locktype::ReadOnly);
    // The columns both have, under the new table's spelling.
    QStringList nomi, segni;
    // Source positions, in step with nomi and segni. If the shared columns are A and C, at
    // positions 0 and 2 of the old table, the statement names A and C with two marks and each row
    // binds values 0 and 2.
    QList<int> indici;
    for (const QString& c : nuovo.columns(QStringLiteral("IVA"))) {
        const int i = rs.fieldIndex(c);
        // A column the old table lacks is left out of the INSERT, so the new table's own default
        // applies to it.
        if (i < 0) continue;
        nomi << nuovo.quoteName(c);
        segni << QStringLiteral("?");
        indici << i;
    }
    const QString inserisci = QStringLiteral("INSERT INTO IVA (%1) VALUES (%2)")
                                  .arg(nomi.join(QStringLiteral(", ")), segni.join(QStringLiteral(", ")));
    // One transaction for the whole copy: the codes become permanent together at the commit, or
    // not at all.
    db::Transaction tr(nuovo);
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant codice = rs.value(QStringLiteral("IV_CODICE"));
        // Asked for each row inside the transaction, so it also sees the rows just inserted: a
        // code that occurs twice in the old table is copied once, from the first row read.
        if (nuovo.scalar(QStringLiteral("SELECT COUNT(*) FROM IVA WHERE IV_CODICE = ?"), {codice}).toInt() > 0)
            continue;
        QVariantList valori;
        for (const int i : indici) valori << rs.value(i);
        nuovo.execute(inserisci, valori);
    }
    tr.commit();
}

RiportoCartellaDati riportaCartellaDati(const QString& prima, const QString& dopo, const QString& fileDatabase) {
    RiportoCartellaDati r;
    const QDir vecchia(prima);
    const QFileInfo nuova(dopo);
    // The empty path is tested first because QDir takes an empty path for the current directory.
    // Canonical paths resolve links and relative parts, so two spellings of one folder count as
    // the same and nothing is copied.
    if (prima.isEmpty() || !vecchia.exists() || !nuova.isDir() ||
        vecchia.canonicalPath() == QDir(dopo).canonicalPath())
        return r;
    // What the program makes by itself, and the old database, stay unsaid.
    static const QStringList propri{QStringLiteral("*.csv"), QStringLiteral("*.log"), QStringLiteral("*.txt"),
                                    QStringLiteral("*.pdf"), QStringLiteral("*.xml"), QStringLiteral("*-wal"),
                                    QStringLiteral("*-shm"), QStringLiteral("*-journal")};
    // One level only: a subfolder is never entered, it can just be listed by name among what stays
    // behind.
    for (const QFileInfo& f : vecchia.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString nome = f.fileName();
        // A prefix test, so the side files go with the database: for "dati.db" it also passes over
        // "DATI.DB-wal" and "dati.db.bak".
        if (nome.startsWith(fileDatabase, Qt::CaseInsensitive)) continue;
        if (f.isFile() && nome.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)) {
            // Never over the new folder's own settings.
            const QString destinazione = QDir(dopo).filePath(nome);
            // Skipped without a word: the file enters neither copiati nor rimasti.
            if (QFileInfo::exists(destinazione)) continue;
            QFile sorgente(f.absoluteFilePath());
            QString errore;
            if (!sorgente.open(QIODevice::ReadOnly) ||
                !writeWholeFile(destinazione, sorgente.readAll(), FileAccess::Private, &errore)) {
                // The first error text is kept and later ones are dropped, but every file that
                // failed is still named in rimasti. An empty errore means the source did not open,
                // so the text comes from the source file itself.
                if (r.errore.isEmpty())
                    r.errore = errore.isEmpty() ? sorgente.fileName() + QStringLiteral(": ") + sorgente.errorString()
                                                : errore;
                r.rimasti << nome;
                continue;
            }
            r.copiati << nome;
            continue;
        }
        // The patterns apply to files alone; a folder called "x.txt" is still reported.
        if (f.isFile() && QDir::match(propri, nome)) continue;
        r.rimasti << nome;
    }
    return r;
}

QString testoRiportoCartellaDati(const RiportoCartellaDati& r, const QString& prima) {
    QStringList righe;
    if (!r.copiati.isEmpty())
        righe << Traduci(QStringLiteral("Le impostazioni della cartella dati di prima sono state copiate nella nuova:")) +
                     QLatin1Char(' ') + r.copiati.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!r.errore.isEmpty()) righe << r.errore;
    if (!r.rimasti.isEmpty()) {
        // Keeps the notice short: with 15 entries left, 12 are named and the rest becomes "e altri
        // 3"; with exactly 12 no tail is added.
        constexpr qsizetype kMostrati = 12;
        QString elenco = r.rimasti.mid(0, kMostrati).join(QStringLiteral(", "));
        if (r.rimasti.size() > kMostrati)
            elenco += QStringLiteral(" ") + Traduci(QStringLiteral("e altri")) + QStringLiteral(" %1").arg(r.rimasti.size() - kMostrati);
        righe << Traduci(QStringLiteral("Restano nella cartella di prima")) + QStringLiteral(" (") + prima +
                     QStringLiteral("): ") + elenco + QLatin1Char('.');
    }
    return righe.join(QLatin1Char('\n'));
}

void scartaNuovoDatabase(db::Connection& conn, const NuovoDatabase& nuovo) {
    // Without tabelleFatte the list of earlier tables may never have been filled, and an empty
    // list would make every table look new and be dropped. When the save created the file itself,
    // dropping is pointless, since the file is removed below.
    if (conn.isOpen() && nuovo.tabelleFatte && nuovo.fileCreato.isEmpty()) {
        // Only what the save made: a table that was there before stays.
        const QStringList prima = nuovo.tabellePrima;
        QStringList fatte;
        for (const QString& t : conn.database().tables(QSql::Tables))
            if (!prima.contains(t, Qt::CaseInsensitive)) fatte << t;
        // The names are gathered before the first drop, so the listing is not disturbed by it.
        // Each drop has its own try, so one refusal does not keep the others from going; CASCADE
        // lets PostgreSQL drop a table that foreign keys or views still refer to.
        for (const QString& t : fatte) {
            try {
                conn.execute(QStringLiteral("DROP TABLE IF EXISTS %1%2")
                                 .arg(conn.quoteName(t), conn.engine() == db::Engine::PostgreSQL
                                                             ? QStringLiteral(" CASCADE")
                                                             : QString()));
            } catch (const RuntimeError&) {
                // The tables of a text index go with it.
                conn.clearErrors();
            }
        }
        // The extensions the schema asked for, when the database lacked them,
        // with the column types the save made of them.
        for (const QString& e : estensioni(conn)) {
            // Extensions are handled after the tables, whose columns may use their types.
            if (nuovo.estensioniPrima.contains(e)) continue;
            try {
                conn.execute(QStringLiteral("DROP EXTENSION IF EXISTS %1 CASCADE").arg(conn.quoteName(e)));
            } catch (const RuntimeError&) {
                // Refused (rights): it stays, harmless to a later new database.
                conn.clearErrors();
            }
        }
    }
    // Closed before the removal below, because Windows does not delete a file that is still open.
    conn.close();
    if (nuovo.fileCreato.isEmpty()) return;
    // The empty suffix stands for the database file itself; a side file that does not exist just
    // makes remove return false, which is ignored.
    for (const QString& s : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(nuovo.fileCreato + s);
}

} // namespace bn
