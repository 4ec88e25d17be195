#pragma once

#include "db/Connection.h"

#include <QDialog>

#include <functional>

class QTableView;

namespace bn {

class stMultiButton;
namespace clienti {
class ModelloBuoniSconto;
}

// "gestione buoni sconto": every discount voucher in one editable grid. A
// row is checked and written when the user leaves it, when the grid loses
// the focus and when the window closes.
class frmBuoniSconto : public QDialog {
    Q_OBJECT
public:
    explicit frmBuoniSconto(QWidget* parent = nullptr);
    ~frmBuoniSconto() override;

    // The article picker the article cell opens: a code, or empty.
    static std::function<QString()> scegliArticolo;

    clienti::ModelloBuoniSconto& modello() { return *m_modello; }
    int ultimaRiga() const { return mUltimaRiga; }

    void cmdAggiungi_Click();
    void cmdEliminaTIpoBuono_Click();
    void cmdStampa_Click();
    // The grid's current row moved to `riga` (-1 none).
    void iGrid_CurCellChange(int riga);
    void iGrid_LostFocus();
    void iGrid_ArticoloAttivato(int riga);

    QTableView* iGrid = nullptr;
    stMultiButton* cmdAggiungi = nullptr;
    stMultiButton* cmdEliminaTIpoBuono = nullptr;
    stMultiButton* cmdStampa = nullptr;
    stMultiButton* cmdEsci = nullptr;

protected:
    void reject() override;

private:
    bool lasciaRiga(int riga);
    void vaiARiga(int riga, int colonna);
    // Closes an editor open on the cell without taking its text.
    void chiudiEditor(const QModelIndex& cella);

    db::Connection m_conn;
    clienti::ModelloBuoniSconto* m_modello = nullptr;
    int mUltimaRiga = -1;
    bool m_spostando = false;
};

} // namespace bn
