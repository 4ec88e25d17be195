#pragma once

#include "components/tabulix/EditorCampi.h"

class QTableWidget;

namespace bn::tabulix {

// The single-key table editor: the table's rows in a list (key and one
// descriptive column), below it one control per visible field, generated
// from the field descriptions, and the buttons new, confirm, delete, exit.
// It reads the library-wide settings directly while it works.
class frmTable : public EditorCampi {
    Q_OBJECT
public:
    explicit frmTable(QWidget* parent = nullptr);
    ~frmTable() override;

    QTableWidget* iGrid = nullptr;

    // Builds the window from the settings and the fields; a failure is
    // reported and leaves the window hidden (false).
    bool Form_Load();

    QString KeyControlName() const { return m_keyControlName; }
    int KeyControlIndex() const { return m_keyControlIndex; }
    // The list row whose record the controls show (from 1); 0 none.
    int CurrentRow() const { return m_currentRow; }

    // The list's row-change (row from 1; 0 or less: none).
    void iGrid_CurCellChange(int row);
    void cmdNuovo_Click();
    void cmdOK_Click();
    void cmdElimina_Click();
    // Makes a list row current (from 1; 0 none), as a click on it does.
    void selezionaRiga(int row);

private:
    void nuovo();
    void riempiLista();
    void scrivi(bool nuovo);
    int m_currentRow = 0;
};

} // namespace bn::tabulix
