#pragma once

#include "components/tabulix/ScreenField.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <cstdint>
#include <memory>

namespace bn::db {
class Connection;
}

namespace bn::tabulix {

class frmTable;
class frmTable2;
class EditorCampi;

// The error of the last failed ReadTableFields or ShowTable.
struct ErroreTabulix {
    int32_t Number = 0;
    QString Source;
    QString Description;
};

// The table editor a host drives without a window of its own: it names the
// table and key, reads the columns into ScreenFields, adjusts them and calls
// ShowTable, which opens the generated editor and returns when it closes.
// Every setting but the icon, the help topic and LastErr is library-wide
// (EditorSettings): all objects of a process share it. The window's writes
// reach the host through the four signals, whose arguments are references:
// what the host assigns reaches the window.
class bnvTblMngNL : public QObject {
    Q_OBJECT
public:
    explicit bnvTblMngNL(QObject* parent = nullptr);
    ~bnvTblMngNL() override;

    ErroreTabulix LastErr;
    QIcon FormIcon;
    QString HelpFile;
    int32_t HelpContextID = 0;

    bool ReadTableFields();
    // Mode 0 shows the window without modality and waits until it is closed;
    // any other value shows it modally.
    bool ShowTable(int32_t Mode = 0);
    // Lends the host's open connection: the library then never opens,
    // replaces or closes one of its own. False for nothing.
    bool SetConn(db::Connection* xConn);
    void Message(const QString& MessageText);

    ScreenFields& getScreenFields();
    void setScreenFields(std::shared_ptr<ScreenFields> fields);

    // The editor window being shown (nullptr when none); tests drive it.
    frmTable* frm() const;
    // A new single-key editor window with its events bound to this object
    // and its icon set, not yet built.
    std::unique_ptr<frmTable> nuovaFinestra();
    // The same for the two-key editor.
    std::unique_ptr<frmTable2> nuovaFinestra2();
    frmTable2* Frm2() const;

#define BN_TABULIX_TESTO(Nome) \
    QString Nome() const;      \
    void set##Nome(const QString& v);
    BN_TABULIX_TESTO(ConnectionString)
    BN_TABULIX_TESTO(DialogTitle)
    BN_TABULIX_TESTO(ListField)
    BN_TABULIX_TESTO(FirstListField)
    BN_TABULIX_TESTO(TableName)
    BN_TABULIX_TESTO(DBUser)
    BN_TABULIX_TESTO(DBPassword)
    BN_TABULIX_TESTO(KeyFieldName)
    BN_TABULIX_TESTO(FirstKeyFieldName)
    BN_TABULIX_TESTO(CurrencyFormat)
    BN_TABULIX_TESTO(DateFormat)
    BN_TABULIX_TESTO(TableFilter)
    BN_TABULIX_TESTO(FirstTableName)
    BN_TABULIX_TESTO(FirstTableFilter)
    BN_TABULIX_TESTO(FirstKeyDescription)
    BN_TABULIX_TESTO(SecondKeyDescription)
    BN_TABULIX_TESTO(KeyForFirstListRecord)
#undef BN_TABULIX_TESTO
#define BN_TABULIX_NUMERO(Nome) \
    int32_t Nome() const;       \
    void set##Nome(int32_t v);
    BN_TABULIX_NUMERO(ProposedKeyLimit)
    BN_TABULIX_NUMERO(ButtonsColor)
    BN_TABULIX_NUMERO(CancelButtonColor)
    BN_TABULIX_NUMERO(DelButtonColor)
    BN_TABULIX_NUMERO(NewButtonColor)
    BN_TABULIX_NUMERO(OKButtonColor)
    BN_TABULIX_NUMERO(SearchButtonColor)
    BN_TABULIX_NUMERO(TextBackColor)
    BN_TABULIX_NUMERO(TextForeColor)
    BN_TABULIX_NUMERO(TextOnWindowColor)
    BN_TABULIX_NUMERO(WindowColor)
    BN_TABULIX_NUMERO(WindowEvidColor)
#undef BN_TABULIX_NUMERO

signals:
    void BeforeDelete(bool& Cancel);
    void BeforeUpdate(bool& Cancel);
    void QueryLockTable(QString& TableName, bool& Cancel);
    void QueryUnLockTable(QString& TableName);
    // The editor window was built and is about to show (tests drive it).
    void finestraAperta(QWidget* window);

private:
    void fallito(const class RuntimeError& e);
    void collega(EditorCampi* finestra);
    QPointer<QWidget> m_frm;
    QPointer<QWidget> m_frm2;
};

} // namespace bn::tabulix
