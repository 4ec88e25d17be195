#pragma once

#include "db/Connection.h"

#include <QDialog>

class QLineEdit;
class QTreeWidget;

namespace bn {

class stMultiButton;

// The meal-voucher types the shop accepts: listed, added, changed (all but
// the code) and deleted. The configuration dialog shows it modally.
class frmBuoniPasto : public QDialog {
    Q_OBJECT
public:
    explicit frmBuoniPasto(QWidget* parent = nullptr);
    ~frmBuoniPasto() override;

    void cmdNuovo_Click();
    void LV_Click();
    void cmdAggiorna_Click();
    void cmdElimina_Click();

    QTreeWidget* LV = nullptr;
    QLineEdit* txCodice = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QLineEdit* txValore = nullptr;
    QLineEdit* txSconto = nullptr;
    QLineEdit* txOrdine = nullptr;
    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdAggiorna = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdEsci = nullptr;

protected:
    void reject() override;

private:
    bool proseguire();
    void carica();

    db::Connection m_conn;
    bool m_impostando = false;
};

} // namespace bn
