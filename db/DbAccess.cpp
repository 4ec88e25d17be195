#include "db/DbAccess.h"

#include "base/Clock.h"
#include "base/FileWriter.h"
#include "base/SystemMessageBox.h"
#include "db/ConnectionString.h"
#include "db/SqlDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace bn::db {

bool gAdoSilenzioso = false;

namespace {

double g_retryPause = 5.0;

const QString CRLF = QStringLiteral("\r\n");

const QString kLockedExit =
    QStringLiteral("Record bloccato da un'altro utente. Attendere e ritentare oppure annullare ed uscire.");
const QString kLockedDiscard = QStringLiteral(
    "Record bloccato da un'altro utente. Attendere e ritentare oppure annullare le modifiche ed uscire.");

bool isProviderNumber(int32_t n) { return n == adoerr::ProviderFailure || n == adoerr::MultipleStep; }

bool isLockState(const QString& s) { return s == sqlstate::Locked || s == sqlstate::UpdateLocked; }

QString lastSqlState(const Connection& conn, const DbError& e) {
    return conn.errors().isEmpty() ? e.sqlState() : conn.errors().last().sqlState;
}

QString errorText(int32_t number, const QString& description) {
    return QStringLiteral("Errore: ") + QString::number(number) + QStringLiteral(" - ") + description;
}

// Counts the lock conflicts of one call: the first two wait and retry in
// silence, the third asks; true means "run the statement again".
class LockRetry {
public:
    explicit LockRetry(const QString& question) : m_question(question) {}
    bool again() {
        if (++m_conflicts < 3) {
            Attendi(static_cast<float>(g_retryPause));
            return true;
        }
        m_conflicts = 0;
        return MsgBoxAdo(m_question, mb::RetryCancel | mb::Question) == mb::Retry;
    }

private:
    QString m_question;
    int m_conflicts = 0;
};

void processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
}

// Kind 4: the folder of the file, with its final separator.
QString folderOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : path.left(cut + 1);
}

} // namespace

void setLockRetryPause(double seconds) { g_retryPause = seconds; }
double lockRetryPause() { return g_retryPause; }

bool attesaFinita(double start, double seconds, double now, bool& wrapped) {
    const double end = start + seconds;
    // The time of day never reaches 86400, so an end at exactly midnight
    // counts as one after it.
    if (end < 86400.0)
        return now > end;
    if (!wrapped) {
        if (now < start)
            wrapped = true;
        else
            return false;
    }
    return now > end - 86400.0;
}

void Attendi(float seconds) {
    const double start = Clock::secondsSinceMidnight();
    QElapsedTimer monotonic;
    monotonic.start();
    const qint64 limitMs = static_cast<qint64>(seconds * 1000.0) + 1000;
    bool wrapped = false;
    while (!attesaFinita(start, seconds, Clock::secondsSinceMidnight(), wrapped)) {
        if (monotonic.elapsed() >= limitMs)
            break;
        processEvents();
    }
}

int MsgBoxAdo(const QString& prompt, int buttons) {
    if (gAdoSilenzioso)
        return mb::OK;
    return MsgBoxSistema(prompt, buttons);
}

int MostraErroriAdo(const Connection& conn, const QString& trailing, int buttons) {
    QString text = QStringLiteral("Si sono verificati i seguenti errori ADO:") + CRLF;
    for (const ProviderError& e : conn.errors())
        text += e.sqlState + QStringLiteral(" - ") + e.description + CRLF;
    text += trailing;
    return MsgBoxAdo(text, buttons);
}

namespace {

// The common part of the two openings; `exclusiveText` is the question asked
// when the database is held exclusively by another user.
bool openWith(Connection& conn, const QString& connectionString, const QString& exclusiveText) {
    LockRetry retry(kLockedExit);
    while (true) {
        try {
            conn.open(connectionString);
            return true;
        } catch (const DbError& e) {
            const int32_t n = e.number();
            if (n == adoerr::ServerNotFound) {
                // What stands in the way, naming the server, when it is known.
                MsgBoxAdo(QStringLiteral("Server inesistente od accesso negato") +
                              (e.sqlState() == sqlstate::ServerLost ? CRLF + e.description() : QString()),
                          mb::Exclamation);
                return false;
            }
            if (n == adoerr::LoginFailed || n == adoerr::LoginFailedServer) {
                MsgBoxAdo(QStringLiteral("Accesso negato: UID o PWD errati."), mb::Exclamation);
                return false;
            }
            if (isProviderNumber(n)) {
                const QString state = lastSqlState(conn, e);
                if (state == sqlstate::ExclusiveOpen) {
                    if (!gAdoSilenzioso && MsgBoxAdo(exclusiveText, mb::RetryCancel) == mb::Retry)
                        continue;
                    conn.clearErrors();
                    return false;
                }
                if (isLockState(state)) {
                    if (retry.again())
                        continue;
                    conn.clearErrors();
                    return false;
                }
                MostraErroriAdo(conn, QString(), mb::OKOnly);
                return false;
            }
            MsgBoxAdo(errorText(n, e.description()), mb::Exclamation);
            return false;
        } catch (const RuntimeError& e) {
            MsgBoxAdo(errorText(e.number(), e.description()), mb::Exclamation);
            return false;
        }
    }
}

} // namespace

bool ApriConnessione(Connection& conn, const QString& connectionString, bool silenzioso) {
    gAdoSilenzioso = silenzioso;
    return openWith(conn, connectionString,
                    QStringLiteral("Il database è già aperto in modo esclusivo da un'altro utente.") + CRLF +
                        QStringLiteral("Attendere e riprovare oppure annullare l'operazione."));
}

QString StringaConnessioneOrigine(const QString& origine, int tipo, const QString& password, bool trusted,
                                  const QString& server, bool primaRigaNomi) {
    const QChar Q = QLatin1Char('"');
    switch (tipo) {
    case 0:
        if (!password.isEmpty())
            return QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0;data source=") + origine +
                   QStringLiteral(";Jet OLEDB:Database Password=") + password;
        return QStringLiteral("Provider = Microsoft.Jet.OLEDB.4.0;data source=") + origine;
    case 1:
        return QStringLiteral("provider=SQLOLEDB;Network=dbmssocn;data source=") + server +
               QStringLiteral(";initial catalog=") + origine +
               (trusted ? QStringLiteral(";trusted_connection=yes") : QString());
    case 2:
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=false;Mode=3;Data Source=") +
               origine + QStringLiteral("; Extended Properties=") + Q + QStringLiteral("Excel 8.0;HDR=") +
               (primaRigaNomi ? QStringLiteral("Yes") : QStringLiteral("No")) + QStringLiteral(";IMEX=1") + Q;
    case 3:
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + origine +
               QStringLiteral("; Extended Properties=") + Q + QStringLiteral("Excel 12.0 Xml;HDR=") +
               (primaRigaNomi ? QStringLiteral("YES") : QStringLiteral("NO")) + QStringLiteral(";IMEX=1") + Q;
    case 4:
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=") + folderOf(origine) +
               QStringLiteral(";Extended Properties=") + Q + QStringLiteral("Text;HDR=") +
               (primaRigaNomi ? QStringLiteral("YES") : QStringLiteral("NO")) + Q;
    default: return QString();
    }
}

bool ApriConnessioneOrigine(Connection& conn, const QString& origine, int tipo, const QString& uid,
                            const QString& password, bool trusted, const QString& server, bool silenzioso, int mode,
                            bool primaRigaNomi) {
    gAdoSilenzioso = silenzioso;
    conn.setMode(mode);
    if (tipo < 0 || tipo > 4)
        return false;
    if (tipo == 4) {
        // The text provider reads the column layout from schema.ini in the
        // file's folder; an empty one leaves it to the defaults.
        writeWholeFile(folderOf(origine) + QStringLiteral("schema.ini"), QByteArrayLiteral("\r\n"));
    }
    ConnectionString cs(StringaConnessioneOrigine(origine, tipo, password, trusted, server, primaRigaNomi));
    if (tipo == 1) {
        // The user and password travel beside the string, never inside the
        // text the caller may show.
        if (!trusted || !uid.isEmpty())
            cs.set(QStringLiteral("User ID"), uid);
        if (!password.isEmpty())
            cs.set(QStringLiteral("Password"), password);
    }
    return openWith(conn, cs.toString(),
                    QStringLiteral("Il file ") + origine +
                        QStringLiteral(" è già aperto in modo esclusivo da un'altro utente.") + CRLF +
                        QStringLiteral("Attendere e riprovare oppure annullare l'operazione."));
}

bool ApriRecordset(Recordset& rs, const QString& sql, Connection& conn, int cursorType, int lockType, bool silenzioso,
                   const QVariantList& params) {
    gAdoSilenzioso = silenzioso;
    LockRetry retry(kLockedExit);
    QString parsed;
    try {
        parsed = ParseSQL(sql, conn.tipoSql());
    } catch (const RuntimeError& e) {
        MsgBoxAdo(errorText(e.number(), e.description()) + CRLF + QStringLiteral("Recordset: ") + sql,
                  mb::Exclamation);
        return false;
    }
    while (true) {
        try {
            if (parsed.trimmed().isEmpty())
                throw DbError(adoerr::CommandTextNotSet,
                              QStringLiteral("Testo del comando non impostato per l'oggetto comando."));
            rs.open(parsed, conn, cursorType, lockType, params);
            return true;
        } catch (const DbError& e) {
            if (isProviderNumber(e.number())) {
                const QString state = lastSqlState(conn, e);
                if (isLockState(state)) {
                    if (retry.again())
                        continue;
                } else {
                    MostraErroriAdo(conn, QString(), mb::AbortRetryIgnore);
                }
                conn.clearErrors();
                return false;
            }
            MsgBoxAdo(errorText(e.number(), e.description()) + CRLF + QStringLiteral("Recordset: ") + sql,
                      mb::Exclamation);
            return false;
        }
    }
}

bool EseguiSQL(Connection& conn, const QString& sql, int32_t& errNo, bool silenzioso, const QVariantList& params,
               int64_t* rowsAffected) {
    gAdoSilenzioso = silenzioso;
    LockRetry retry(kLockedExit);
    QString parsed;
    try {
        parsed = ParseSQL(sql, conn.tipoSql());
    } catch (const RuntimeError& e) {
        errNo = e.number();
        MsgBoxAdo(errorText(e.number(), e.description()), mb::Exclamation);
        return false;
    }
    while (true) {
        try {
            if (parsed.trimmed().isEmpty())
                throw DbError(adoerr::CommandTextNotSet,
                              QStringLiteral("Testo del comando non impostato per l'oggetto comando."));
            const int64_t n = conn.execute(parsed, params);
            if (rowsAffected)
                *rowsAffected = n;
            return true;
        } catch (const DbError& e) {
            const int32_t n = e.number();
            errNo = n;
            switch (n) {
            case adoerr::ReferentialIntegrity:
                MsgBoxAdo(QStringLiteral("Impossibile agire sul/sui record.") + CRLF +
                              QStringLiteral("Violazione dell'integrità referrenziale."),
                          mb::Exclamation);
                return false;
            case adoerr::RecordLocked:
                if (retry.again())
                    continue;
                return false;
            case adoerr::ObjectClosed:
                MsgBoxAdo(QStringLiteral("Oggetto chiuso. Nessuna operazione possibile."), mb::Exclamation);
                return false;
            case adoerr::NoCurrentRecord:
                MsgBoxAdo(QStringLiteral("Nessun record corrente."), mb::Exclamation);
                return false;
            default: break;
            }
            if (!isProviderNumber(n)) {
                MsgBoxAdo(errorText(n, e.description()), mb::Exclamation);
                return false;
            }
            const QString state = lastSqlState(conn, e);
            const bool multiStep = n == adoerr::MultipleStep;
            if (isLockState(state)) {
                if (retry.again())
                    continue;
            } else if (state == sqlstate::RelatedRequired) {
                MsgBoxAdo(QStringLiteral("Impossibile cancellare il/i record.") + CRLF +
                              QStringLiteral("Violazione dell'integrità referrenziale. E' necessario un record "
                                             "correlato."),
                          mb::Exclamation);
            } else if (state == sqlstate::RelatedExist) {
                MsgBoxAdo(QStringLiteral("Impossibile cancellare il/i record.") + CRLF +
                              QStringLiteral("Violazione dell'integrità referrenziale. Vi sono dei record "
                                             "correlati."),
                          mb::Exclamation);
            } else if (state == sqlstate::DuplicateKey) {
                MsgBoxAdo(multiStep ? QStringLiteral("Tentativo di duplicare la chiave.")
                                    : QStringLiteral("Tentativo di duplicare la chiave"),
                          mb::Exclamation);
            } else if (state == sqlstate::ChangedByOther) {
                MsgBoxAdo(QStringLiteral("Un'altro utente ha già modificato i dati del record. Annullare "
                                         "l'operazione e rileggere il record."),
                          mb::Exclamation);
            } else if (multiStep) {
                MostraErroriAdo(conn, QString(), mb::AbortRetryIgnore);
            } else {
                const ProviderError last = conn.errors().isEmpty() ? ProviderError{n, e.description(), state, {}}
                                                                   : conn.errors().last();
                MsgBoxAdo(errorText(last.number, last.description), mb::Exclamation);
            }
            conn.clearErrors();
            return false;
        }
    }
}

bool EseguiSQL(Connection& conn, const QString& sql, bool silenzioso, const QVariantList& params) {
    int32_t errNo = 0;
    return EseguiSQL(conn, sql, errNo, silenzioso, params);
}

bool AggiornaRecordset(Recordset& rs, int32_t& errNo, const std::function<void()>& rileggi, bool silenzioso) {
    gAdoSilenzioso = silenzioso;
    LockRetry retry(kLockedDiscard);
    const QString integrity = QStringLiteral("Impossibile aggiungere o modificare il record.") + CRLF +
                              QStringLiteral("Violazione dell'integrità referrenziale. E' necessario un record "
                                             "correlato.");
    auto changedByOther = [&] {
        if (rileggi) {
            if (MsgBoxAdo(QStringLiteral("Un'altro utente ha già modificato i dati del record. Rileggere i nuovi "
                                         "dati?") +
                              CRLF + QStringLiteral("(SI: rileggo la tabella, NO:abbandono)"),
                          mb::YesNo | mb::Question) == mb::Yes) {
                rs.cancelUpdate();
                rileggi();
            }
        } else {
            MsgBoxAdo(QStringLiteral("Un'altro utente ha già modificato i dati del record. Annullare l'operazione e "
                                     "rileggere il record"),
                      mb::Exclamation);
        }
    };
    while (true) {
        try {
            rs.update();
            return true;
        } catch (const DbError& e) {
            const int32_t n = e.number();
            errNo = n;
            switch (n) {
            case adoerr::ReferentialIntegrity: MsgBoxAdo(integrity, mb::Exclamation); return false;
            case adoerr::RecordLocked:
                if (retry.again())
                    continue;
                return false;
            case adoerr::ObjectClosed:
                MsgBoxAdo(QStringLiteral("Oggetto chiuso. Nessuna operazione possibile."), mb::Exclamation);
                return false;
            case adoerr::NoCurrentRecord:
                MsgBoxAdo(QStringLiteral("Nessun record corrente (cancellato da qualche altro utente?)"),
                          mb::Exclamation);
                return false;
            case adoerr::RecordChanged: changedByOther(); return false;
            default: break;
            }
            if (n != adoerr::MultipleStep) {
                MsgBoxAdo(errorText(n, e.description()), mb::Exclamation);
                return false;
            }
            Connection* conn = rs.activeConnection();
            const QString state = conn ? lastSqlState(*conn, e) : e.sqlState();
            if (isLockState(state)) {
                if (retry.again())
                    continue;
            } else if (state == sqlstate::RelatedRequired) {
                MsgBoxAdo(integrity, mb::Exclamation);
            } else if (state == sqlstate::DuplicateKey) {
                MsgBoxAdo(QStringLiteral("Tentativo di duplicare la chiave"), mb::Exclamation);
            } else if (state == sqlstate::ChangedByOther) {
                changedByOther();
            } else {
                MsgBoxAdo(errorText(n, e.description()), mb::Exclamation);
            }
            if (conn)
                conn->clearErrors();
            return false;
        } catch (const RuntimeError& e) {
            errNo = e.number();
            MsgBoxAdo(errorText(e.number(), e.description()), mb::Exclamation);
            return false;
        }
    }
}

} // namespace bn::db
