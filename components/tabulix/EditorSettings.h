#pragma once

#include "components/tabulix/ScreenField.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace bn::db {
class Connection;
}

namespace bn::tabulix {

// The library-wide settings: one record per process, written by every
// bnvTblMngNL (and the colours by bnvListSelect too) and read directly by
// the editor windows while they work, so the last writer wins.
struct EditorSettings {
    // The connection the library and its windows use: the library's own, or
    // the host's when lent (then it is never opened, replaced or closed here).
    db::Connection* EditorConnection = nullptr;
    bool ConnLent = false;
    bool EditorOpen = false;
    QString ConnectionString;
    std::shared_ptr<ScreenFields> Fields;
    QString DialogTitle;
    QString ListField;
    QString FirstListField;
    QString TableName;
    QString DBUser;
    QString DBPassword;
    QString KeyFieldName;
    QString FirstKeyFieldName;
    QString CurrencyFormat = QStringLiteral("#,###.00");
    QString DateFormat = QStringLiteral("dd/mm/yyyy");
    QString TableFilter;
    QString FirstTableName;
    QString FirstTableFilter;
    QString FirstKeyDescription;
    QString SecondKeyDescription;
    QString KeyForFirstListRecord;
    int32_t ProposedKeyLimit = 0;
    int32_t ButtonsColor = 0;
    int32_t CancelButtonColor = 0;
    int32_t DelButtonColor = 0;
    int32_t OKButtonColor = 0;
    int32_t SearchButtonColor = 0;
    int32_t NewButtonColor = 0;
    int32_t TextBackColor = 0;
    int32_t TextForeColor = 0;
    int32_t TextOnWindowColor = 0;
    int32_t WindowColor = 0;
    int32_t WindowEvidColor = 0;
    bool FirstKeyNumeric = false;

    // The library's own connection, when it has one open.
    std::unique_ptr<db::Connection> ownConnection;
};

// The record of this process.
EditorSettings& editorSettings();

// The field descriptions, created empty on first use.
ScreenFields& screenFields();

// Opens a new own connection from ConnectionString, DBUser and DBPassword and
// makes it EditorConnection, closing the previous own one; does nothing
// while a connection is lent. Throws DbError.
void apriConnessioneLibreria();
// Closes and drops the library's own connection (never a lent one).
void chiudiConnessioneLibreria();
// The connection string with the user and password given apart, when set.
QString stringaConConnessione(const QString& connectionString, const QString& user, const QString& password);

// The library's name, the title of the message boxes that name none.
QString titoloLibreria();

} // namespace bn::tabulix
