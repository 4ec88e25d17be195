#include "db/TableLocks.h"

#include "base/Globals.h"
#include "base/SystemMessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>

namespace bn::db {
namespace {

QString g_computerOverride;
QString g_executableOverride;

enum class Outcome { Done, Retry, GiveUp, Skip };

bool isLocked(const RuntimeError& e) {
    if (const auto* d = dynamic_cast<const DbError*>(&e))
        if (d->isLockConflict())
            return true;
    return e.number() == 3186 || e.number() == 3164 || e.number() == 3260;
}

// What to do after a statement of BloccaTabella failed.
Outcome onLockError(const RuntimeError& e) {
    if (isLocked(e))
        // The user can always stop waiting for a record that stays locked.
        return MsgBoxSistema(QStringLiteral("Record bloccato, premere ok per ritentare"), mb::OKCancel) == mb::OK
                   ? Outcome::Retry
                   : Outcome::GiveUp;
    if (e.number() == -2147467259)
        return Outcome::Skip;
    return GestisciErroreBlocco(e) == 4 ? Outcome::Retry : Outcome::GiveUp;
}

QString lockInsert(Connection& conn) {
    return QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) VALUES (?,?,?)").arg(conn.quoteName("USER"));
}

} // namespace

QString NomeComputer() {
    const QString name = g_computerOverride.isEmpty() ? QSysInfo::machineHostName() : g_computerOverride;
    return name.left(255).toUpper();
}

void setComputerNameOverride(const QString& name) { g_computerOverride = name; }

QString NomeEseguibile() {
    if (!g_executableOverride.isEmpty())
        return g_executableOverride;
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QStringLiteral("banconova");
}

void setExecutableNameOverride(const QString& name) { g_executableOverride = name; }

int GestisciErroreBlocco(const RuntimeError& error) {
    switch (error.number()) {
    case 70:
        MsgBoxSistema(QStringLiteral("l'utente non possiede i requisiti per l'accesso richiesto"), mb::OKOnly);
        return 2;
    case 3046:
        return MsgBoxSistema(QStringLiteral("il record è impegnato da un'altro utente. attendere e ritentare."),
                             mb::OKCancel) == mb::OK
                   ? 4
                   : 2;
    default:
        return MsgBoxSistema(QStringLiteral("Errore ") + QString::number(error.number()) + QStringLiteral(": ") +
                                 error.description(),
                             mb::RetryCancel) == mb::Retry
                   ? 4
                   : 2;
    }
}

bool TabellaBloccata(Connection& conn, const QString& tabella, bool contaPropri) {
    while (true) {
        try {
            if (contaPropri)
                return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE TABELLA=?"), {tabella}).toInt() > 0;
            return conn.scalar(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER<>? AND TABELLA=?"),
                               {NomeComputer(), tabella})
                       .toInt() > 0;
        } catch (const RuntimeError& e) {
            if (isLocked(e)) {
                if (MsgBoxSistema(QStringLiteral("record in uso... ritentare"), mb::OKCancel) == mb::OK)
                    continue;
                return false;
            }
            if (GestisciErroreBlocco(e) == 4)
                continue;
            return false;
        }
    }
}

bool BloccaTabella(Connection& conn, const QString& tabella) {
    const bool marker = tabella == NomeEseguibile();
    if (!marker && TabellaBloccata(conn, tabella, false))
        return false;

    while (true) {
        try {
            conn.execute(lockInsert(conn), {NomeComputer(), gOperatore, tabella});
            break;
        } catch (const RuntimeError& e) {
            const Outcome o = onLockError(e);
            if (o == Outcome::Retry)
                continue;
            // A refused insert is no lock, whatever the reason.
            return false;
        }
    }

    if (marker)
        return true;
    if (!TabellaBloccata(conn, tabella, false))
        return true;
    // Another computer inserted at the same moment: both back off.
    while (true) {
        try {
            conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"), {NomeComputer(), tabella});
            break;
        } catch (const RuntimeError& e) {
            const Outcome o = onLockError(e);
            if (o == Outcome::Retry)
                continue;
            break;
        }
    }
    return false;
}

void SbloccaTabella(Connection& conn, const QString& tabella) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"), {NomeComputer(), tabella});
}

void SbloccaTabelle(Connection& conn) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA<>?"), {NomeComputer(), NomeEseguibile()});
}

void SbloccaComputer(Connection& conn) {
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=?"), {NomeComputer()});
}

} // namespace bn::db
