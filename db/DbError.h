#pragma once

#include "base/RuntimeError.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace bn::db {

// Run-time error numbers of the data provider, as the operations of this
// layer classify them.
namespace adoerr {
inline constexpr int32_t ProviderFailure = -2147467259;  // 80004005: look at the last provider error
inline constexpr int32_t MultipleStep = -2147217887;     // 80040E21: look at the last provider error
inline constexpr int32_t ServerNotFound = -2147221504;   // 80040000: server missing or access denied
inline constexpr int32_t LoginFailed = -2147203052;      // 80044814: wrong user id or password
inline constexpr int32_t LoginFailedServer = 18452;      // the server's own login refusal
inline constexpr int32_t CommandTextNotSet = -2147217908; // 80040E0C: empty statement
inline constexpr int32_t ObjectClosed = 3704;
inline constexpr int32_t NoCurrentRecord = 3021;
inline constexpr int32_t RecordChanged = 3197;
inline constexpr int32_t ReferentialIntegrity = 3719;
inline constexpr int32_t RecordLocked = 3730;
inline constexpr int32_t ItemNotFound = 3265;
inline constexpr int32_t NotUpdatable = 3251;
inline constexpr int32_t OperationNotAllowed = 3219;
} // namespace adoerr

// The engine's error number as the provider's SQLState names it.
namespace sqlstate {
inline const QString ExclusiveOpen = QStringLiteral("3045");
inline const QString Locked = QStringLiteral("3260");
inline const QString UpdateLocked = QStringLiteral("3218");
inline const QString RelatedRequired = QStringLiteral("3201");
inline const QString RelatedExist = QStringLiteral("3200");
inline const QString DuplicateKey = QStringLiteral("3022");
inline const QString ChangedByOther = QStringLiteral("3197");
inline const QString FileNotFound = QStringLiteral("3024");
inline const QString FolderNotFound = QStringLiteral("3044");
inline const QString CannotOpen = QStringLiteral("3051");
inline const QString ReadOnly = QStringLiteral("3027");
inline const QString NotADatabase = QStringLiteral("3343");
inline const QString DiskFull = QStringLiteral("3026");
inline const QString DiskError = QStringLiteral("3043");
inline const QString Damaged = QStringLiteral("3049");
inline const QString ServerLost = QStringLiteral("3151");
} // namespace sqlstate

// One error of a connection's provider error list.
struct ProviderError {
    int32_t number = adoerr::ProviderFailure;
    QString description;
    // The engine's error as the Jet codes name it ("3022" duplicate key ...),
    // or the engine's own code when none of them fits.
    QString sqlState;
    // The engine's own code, kept for diagnostics.
    QString nativeCode;
};

// A failed database call: the run-time error number and description, plus the
// SQLState of the provider error it left on the connection.
class DbError : public RuntimeError {
public:
    DbError(int32_t number, QString description, QString sqlState = QString())
        : RuntimeError(number, std::move(description)), m_sqlState(std::move(sqlState)) {}
    const QString& sqlState() const noexcept { return m_sqlState; }
    bool isLockConflict() const {
        return number() == adoerr::RecordLocked || m_sqlState == sqlstate::Locked ||
               m_sqlState == sqlstate::UpdateLocked;
    }
    // The failure is that of a write that waited to go with the statement
    // called (see Connection::executeLater), not of that statement.
    bool ofEarlierWrite() const noexcept { return m_earlier; }
    void setOfEarlierWrite() noexcept { m_earlier = true; }

private:
    QString m_sqlState;
    bool m_earlier = false;
};

} // namespace bn::db
