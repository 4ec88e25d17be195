#pragma once

#include "components/tabulix/EditorCampi.h"

class QListWidget;

namespace bn::tabulix {

// The two-key table editor: the first keys in List1, the rows of the edited
// table under the chosen first key in List2, and below them one control per
// visible field. Each list entry shows its description and keeps its key as
// the database holds it, whatever its length.
class frmTable2 : public EditorCampi {
    Q_OBJECT
public:
    explicit frmTable2(QWidget* parent = nullptr);
    ~frmTable2() override;

    QLabel* Label1 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Label2 = nullptr;
    QListWidget* List2 = nullptr;

    // Builds the window; a failure is reported and leaves it hidden (false).
    bool Form_Load();

    QString KeyControlKind() const { return m_keyControlName; }
    int KeyControlIndex() const { return m_keyControlIndex; }
    QString FirstKeyControlKind() const { return m_firstKeyControlName; }
    QString FirstKeyBoxKind() const { return m_firstKeyBoxKind; }
    const QVariant& CurrentFirstKey() const { return m_currentFirstKey; }
    bool NewRecord() const { return m_newRecord; }

    void List1_Click();
    void List2_Click();
    void cmdNuovo_Click();
    void cmdOK_Click();
    void cmdElimina_Click();
    // Chooses an entry of a list by its row (-1: none), as a click does.
    void scegli(QListWidget* lista, int riga);

private:
    void nuovo();
    // Where a new record starts: Text(1), or the first box the user can edit.
    QWidget* primaModificabile() const;
    QVariant chiaveScelta(QListWidget* lista) const;
    void scrivi();
    QString m_firstKeyBoxKind;
    int m_firstKeyBoxIndex = 0;
    QVariant m_currentFirstKey;
    bool m_newRecord = false;
};

} // namespace bn::tabulix
