/*
 * Carries out the closing steps in a fixed order: release this computer's locks, close the display
 * library and the windows, then copy the database, prune old copies and start the compaction
 * program. The steps take their settings and two of their actions from a context struct, which is
 * filled from the program-wide values. The copying steps run only when the database is kept in the
 * program folder, and a failed copy ends the sequence before anything is pruned or compacted.
 */
#include "shell/ShutdownHousekeeping.h"

#include "core/CommonHelpers.h"
#include "core/DatabaseBackup.h"
#include "core/FileLookup.h"
#include "core/LcdDisplay.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "shell/ShellWidgets.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>

namespace bn {
namespace {

const QString kLuogo = QStringLiteral("in MDIForm_Unload di Form frmMain");
// The pattern in eCopiaEmergenza repeats this prefix. Changing only one of them would make pruning
// pass over the new copies.
const QString kPrefisso = QStringLiteral("Banconova ");

// The engine reports a database held by another connection as locked.
bool fileInUso(const RuntimeError& e) {
    return e.description().contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
           e.description().contains(QLatin1String("busy"), Qt::CaseInsensitive);
}

} // namespace

ContestoChiusura contestoChiusuraProgramma() {
    ContestoChiusura ctx;
    ctx.cartellaProgramma = cartellaProgramma();
    ctx.dataPath = gDataPath;
    ctx.dbType = gDBType;
    ctx.connectionString = gConnectionString;
    ctx.lcd = gLCD;
    ctx.scaricaFinestre = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Hidden windows are passed over. A window can refuse close() in its closeEvent, and
            // the result is not looked at here.
            if (w->isVisible() && w->objectName() != QLatin1String("frmMain") &&
                w->objectName() != QLatin1String("frmOccupato"))
                w->close();
        }
    };
    ctx.avviaProgramma = [](const QString& programma, const QStringList& argomenti) {
        return QProcess::startDetached(programma, argomenti);
    };
    return ctx;
}

QString cartellaCopieEmergenza(const QString& cartellaProgramma) {
    return trovaFile(cartellaProgramma, QStringLiteral("CopieEmergenza"));
}

QString nomeCopiaEmergenza(const QDateTime& momento) {
    // Year first and fixed width make the names sort by time; two copies within the same second
    // would share a name.
    return kPrefisso + momento.toString(QStringLiteral("yyyyMMdd hhmmss"));
}

bool eCopiaEmergenza(const QString& nomeFile) {
    // Anchored at both ends, so the same name with an extension or a suffix does not count as a
    // copy. Only the digits are counted, not whether they form a real date.
    static const QRegularExpression forma(QStringLiteral("^Banconova \\d{8} \\d{6}$"));
    return forma.match(nomeFile).hasMatch();
}

bool copiaEmergenzaPrevista(const ContestoChiusura& ctx) {
    // The program folder has no final slash and the data path has one: "/opt/bn" matches
    // "/opt/bn/" but not "/opt/bn/data/".
    return ctx.dbType == 1 && ctx.cartellaProgramma + QLatin1Char('/') == ctx.dataPath;
}

EsitoCopiaEmergenza copiaEmergenza(const ContestoChiusura& ctx, const QDateTime& momento) {
    const QString cartella = cartellaCopieEmergenza(ctx.cartellaProgramma);
    // mkpath also succeeds when the folder already exists, so false means that it could not be
    // made.
    if (!QDir().mkpath(cartella)) {
        MostraErrore(RuntimeError::standard(err::PathNotFound), kLuogo);
        return EsitoCopiaEmergenza::Fallita;
    }
    try {
        copiaDatabase(fileDatabase(ctx.connectionString),
                      cartella + QLatin1Char('/') + nomeCopiaEmergenza(momento));
        return EsitoCopiaEmergenza::Copiata;
    } catch (const RuntimeError& e) {
        // A locked database is told apart because EseguiChiusura still prunes and compacts after
        // InUso, but not after Fallita.
        if (fileInUso(e)) {
            avviso(Traduci(QStringLiteral("Non è stato possibile fare le copie di emergenza")));
            return EsitoCopiaEmergenza::InUso;
        }
        MostraErrore(e, kLuogo);
        return EsitoCopiaEmergenza::Fallita;
    }
}

int potaCopieEmergenza(const QString& cartella, int tenute) {
    QStringList copie;
    for (const QFileInfo& f : QDir(cartella).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (eCopiaEmergenza(f.fileName())) copie << f.fileName();
    }
    // The names sort in the order of their moments.
    std::sort(copie.begin(), copie.end());
    int cancellate = 0;
    // With 23 copies and 20 to keep, indexes 0 to 2 go, the oldest three. With 20 or fewer the
    // limit is zero or negative and nothing is deleted.
    for (int i = 0; i < copie.size() - tenute; ++i) {
        // A file that cannot be removed is not counted and, staying among the oldest, is tried
        // again at the next pruning.
        if (QFile::remove(cartella + QLatin1Char('/') + copie[i])) ++cancellate;
    }
    return cancellate;
}

QString programmaCompattatore(const QString& cartellaProgramma) {
    if (!fileEsiste(cartellaProgramma, QStringLiteral("compattore"))) return {};
    return trovaFile(cartellaProgramma, QStringLiteral("compattore"));
}

void EseguiChiusura(const ContestoChiusura& ctx) {
    MostraOccupato();
    try {
        {
            // The inner block destroys this connection before the copy and the compaction start.
            // If it cannot be opened, the locks stay and the shutdown goes on.
            db::Connection conn;
            if (db::ApriConnessione(conn, ctx.connectionString)) {
                db::SbloccaComputer(conn);
                conn.close();
            }
        }
        if (ctx.lcd) lcdDisplay().VbCloseLibrary();
        // The windows close before the copy, so whatever they do while closing comes first.
        if (ctx.scaricaFinestre) ctx.scaricaFinestre();
        if (copiaEmergenzaPrevista(ctx)) {
            QCoreApplication::processEvents();
            const EsitoCopiaEmergenza esito = copiaEmergenza(ctx, Clock::now());
            if (esito != EsitoCopiaEmergenza::Fallita) {
                potaCopieEmergenza(cartellaCopieEmergenza(ctx.cartellaProgramma));
                QCoreApplication::processEvents();
                const QString compattatore = programmaCompattatore(ctx.cartellaProgramma);
                // The program is started detached and its result is not used, so a failed start
                // does not hold up the shutdown.
                if (!compattatore.isEmpty() && ctx.avviaProgramma)
                    ctx.avviaProgramma(compattatore, {QStringLiteral("/A")});
            }
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, kLuogo);
    }
    // Placed after the catch, so the busy window also goes away when a RuntimeError cut the steps
    // short.
    NascondiOccupato();
}

} // namespace bn
