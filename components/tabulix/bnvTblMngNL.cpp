/*
 * Offers the table editor to a host through properties, ReadTableFields and ShowTable, all working
 * on the one settings record of the process. ReadTableFields needs the table name and a
 * connection, lent through SetConn or opened from the connection string, and fills the field list,
 * which the host can then adjust. ShowTable runs the one-table or two-table window and returns
 * only when it has closed. Failures raised as RuntimeError in these two methods end in LastErr and
 * a message box, with false as the result.
 */
#include "components/tabulix/bnvTblMngNL.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "components/tabulix/EditorCampi.h"
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/TabulixHelpers.h"
#include "components/tabulix/frmTable.h"
#include "components/tabulix/frmTable2.h"
#include "db/Connection.h"
#include "widgets/WindowHelpers.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace bn::tabulix {

// Creating an object resets part of the shared record, so table names and formats set through an
// earlier object are lost, while values such as ConnectionString and KeyFieldName stay. Set the
// properties after the last object is built.
bnvTblMngNL::bnvTblMngNL(QObject* parent) : QObject(parent) {
    EditorSettings& s = editorSettings();
    s.TableName.clear();
    s.FirstTableName.clear();
    s.FirstKeyFieldName.clear();
    s.CurrencyFormat = QStringLiteral("#,###.00");
    s.DateFormat = QStringLiteral("dd/mm/yyyy");
}

bnvTblMngNL::~bnvTblMngNL() {
    // The field descriptions go with any object, for every other one too.
    editorSettings().Fields.reset();
}

// Each use makes a getter and a setter that go straight to the settings record, so a value set on
// one object is read back from any other.
#define BN_TABULIX_TESTO(Nome)                                                      \
    QString bnvTblMngNL::Nome() const { return editorSettings().Nome; }            \
    void bnvTblMngNL::set##Nome(const QString& v) { editorSettings().Nome = v; }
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
#define BN_TABULIX_NUMERO(Nome)                                               \
    int32_t bnvTblMngNL::Nome() const { return editorSettings().Nome; }      \
    void bnvTblMngNL::set##Nome(int32_t v) { editorSettings().Nome = v; }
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

frmTable* bnvTblMngNL::frm() const { return qobject_cast<frmTable*>(m_frm.data()); }

ScreenFields& bnvTblMngNL::getScreenFields() { return screenFields(); }

// The list is shared, not copied: the host's pointer and the settings then refer to the same
// fields, and the previous list is let go.
void bnvTblMngNL::setScreenFields(std::shared_ptr<ScreenFields> fields) { editorSettings().Fields = std::move(fields); }

bool bnvTblMngNL::SetConn(db::Connection* xConn) {
    EditorSettings& s = editorSettings();
    if (!xConn) {
        if (!s.ConnLent)
            chiudiConnessioneLibreria();
        s.EditorConnection = nullptr;
        return false;
    }
    // The library's own connection must be closed before EditorConnection is overwritten. A
    // connection lent earlier is simply replaced, since it belongs to the host.
    if (!s.ConnLent)
        chiudiConnessioneLibreria();
    // Only the plain pointer is kept, so the host must keep the connection alive for as long as
    // the library may use it.
    s.EditorConnection = xConn;
    s.ConnLent = true;
    return true;
}

void bnvTblMngNL::Message(const QString& MessageText) {
    MsgBoxSistema(MessageText, mb::OKOnly, editorSettings().DialogTitle);
}

// The caller sets LastErr.Source beforehand, as only it knows which method failed. The box shows
// the description alone; the number is found only in LastErr.
void bnvTblMngNL::fallito(const RuntimeError& e) {
    LastErr.Number = e.number();
    LastErr.Description = e.description();
    messaggio(QStringLiteral("Errore: ") + e.description());
}

bool bnvTblMngNL::ReadTableFields() {
    EditorSettings& s = editorSettings();
    try {
        // With a lent connection the string may stay empty, as it serves only to open the
        // library's own.
        if (s.ConnectionString.isEmpty() && !s.ConnLent)
            throw RuntimeError(10001, QStringLiteral("Stringa di connessione non impostata"));
        if (s.TableName.isEmpty())
            throw RuntimeError(10001, QStringLiteral("Nome della tabella non impostato"));
        // A new list replaces the old one before anything is read, so changes the host made to the
        // fields are lost, and a failed read leaves the new list empty. Adjust the fields after
        // this call.
        s.Fields = std::make_shared<ScreenFields>();
        s.FirstKeyNumeric = false;
        apriConnessioneLibreria();
        // This can happen when a lent connection is taken back with SetConn(nullptr): ConnLent
        // stays true, so the library opens none of its own.
        if (!s.EditorConnection)
            throw RuntimeError(db::adoerr::ObjectClosed, QStringLiteral("Oggetto chiuso."));
        for (const ColonnaAdo& c : colonneAdo(*s.EditorConnection, s.TableName)) {
            const DescrizioneCampo d = descriviTipoAdo(c.adoType, c.definedSize, s.DateFormat);
            // FirstKeyFieldName must be set before this call for the flag to be found. Case is
            // ignored because the engine may report the name in a different case from the host's.
            if (d.numerico && c.name.compare(s.FirstKeyFieldName, Qt::CaseInsensitive) == 0)
                s.FirstKeyNumeric = true;
            s.Fields->Add(c.name, c.name.toLower(), true, false, d.minVal, d.maxVal, d.defaultVal, d.fieldType,
                          d.fieldSize);
        }
        return true;
    } catch (const RuntimeError& e) {
        LastErr.Source = QStringLiteral("ReadTableFields");
        fallito(e);
        return false;
    }
}

// Icon and help number are copied here, so later changes to them do not reach a window already
// made. Both window makers call this before Form_Load, so a signal sent during loading is already
// connected.
void bnvTblMngNL::collega(EditorCampi* finestra) {
    connect(finestra, &EditorCampi::StartLock, this, &bnvTblMngNL::QueryLockTable);
    connect(finestra, &EditorCampi::EndLock, this, &bnvTblMngNL::QueryUnLockTable);
    connect(finestra, &EditorCampi::BeforeDelete, this, &bnvTblMngNL::BeforeDelete);
    connect(finestra, &EditorCampi::BeforeUpdate, this, &bnvTblMngNL::BeforeUpdate);
    finestra->setWindowIcon(FormIcon);
    finestra->setProperty("HelpContextID", HelpContextID);
}

// The caller owns the window; m_frm merely points at it so that frm() can hand it out.
std::unique_ptr<frmTable> bnvTblMngNL::nuovaFinestra() {
    auto finestra = std::make_unique<frmTable>();
    m_frm = finestra.get();
    collega(finestra.get());
    return finestra;
}

std::unique_ptr<frmTable2> bnvTblMngNL::nuovaFinestra2() {
    auto finestra = std::make_unique<frmTable2>();
    m_frm2 = finestra.get();
    collega(finestra.get());
    return finestra;
}

frmTable2* bnvTblMngNL::Frm2() const { return qobject_cast<frmTable2*>(m_frm2.data()); }

bool bnvTblMngNL::ShowTable(int32_t Mode) {
    EditorSettings& s = editorSettings();
    // Must leave before the closing steps at the end, which would clear the flag and close the
    // connection under the window that is still open.
    if (s.EditorOpen)
        return false;
    bool risultato = true;
    try {
        if (s.KeyFieldName.isEmpty())
            throw RuntimeError(10001, QStringLiteral("Nome del campo chiave primario non impostato"));
        if (!s.FirstTableName.isEmpty() && s.FirstKeyFieldName.isEmpty())
            throw RuntimeError(10001, QStringLiteral("Nome del campo chiave secondario non impostato"));
        s.EditorOpen = true;
        std::unique_ptr<EditorCampi> finestra;
        bool costruita = false;
        // A first table name selects the two-table window; without one the plain window is used.
        if (s.FirstTableName.isEmpty()) {
            auto f = nuovaFinestra();
            costruita = f->Form_Load();
            finestra = std::move(f);
        } else {
            auto f = nuovaFinestra2();
            costruita = f->Form_Load();
            finestra = std::move(f);
        }
        if (costruita) {
            // Sent once the window is loaded but before it is shown, the moment for a listener to
            // adjust it.
            emit finestraAperta(finestra.get());
            if (Mode != 0) {
                finestra->exec();
            } else {
                // Even without a modal dialog the method does not return at once: a local event
                // loop keeps the application responsive until the window closes.
                finestra->show();
                QEventLoop attesa;
                QTimer davanti;
                connect(finestra.get(), &QDialog::finished, &attesa, &QEventLoop::quit);
                // It keeps in front, but never over a box or question it
                // opened, which would then be hidden behind it.
                connect(&davanti, &QTimer::timeout, &attesa, [&] {
                    if (!finestra->isVisible())
                        attesa.quit();
                    else if (PuoStareDavanti(finestra.get()))
                        finestra->raise();
                });
                davanti.start(100);
                // If the window has already gone, the loop is not entered at all.
                if (finestra->isVisible())
                    attesa.exec();
            }
        } else {
            risultato = false;
        }
    } catch (const RuntimeError& e) {
        LastErr.Source = QStringLiteral("ShowTable");
        fallito(e);
        risultato = false;
    }
    // The window was local to the try block and is destroyed by now, so the connection is closed
    // only after its last user has gone. A lent connection stays open.
    s.EditorOpen = false;
    chiudiConnessioneLibreria();
    return risultato;
}

} // namespace bn::tabulix
