/*
 * Declares a dialog whose controls are public pointers, null until the constructor creates them
 * and then owned by the dialog through Qt's parent rule. The click methods pass data between those
 * controls, the rows in m_modello and the database behind m_conn.
 */
#pragma once

#include "db/Connection.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace bn {

class stMultiButton;

namespace articoli {
class ModelloPrezzi;
}

// "modifica prezzi": changes cost, price and special offer of many articles
// at once; nothing is stored until the save key.
class frmModificaPrezzi : public QDialog {
    Q_OBJECT
public:
    explicit frmModificaPrezzi(QWidget* parent = nullptr);
    ~frmModificaPrezzi() override;

    void opTipoSel_Click(int tipo);
    void cmdAggiornaLista_Click();
    void selezionaTutto(bool sel);
    void cmdApplica_Click();
    void cmdCalcola_Click();
    void cmdSalva_Click();
    void cmdEsci_Click();

    std::array<QPushButton*, 4> opTipoSel{};
    QComboBox* cbCat = nullptr;
    QLabel* lbDesCat = nullptr;
    stMultiButton* cmdAggiornaLista = nullptr;
    stMultiButton* stMultiButton1 = nullptr;
    stMultiButton* cmdDeselezionaTutto = nullptr;
    std::array<QLabel*, 2> Label1{};
    QLineEdit* txMagSco = nullptr;
    QCheckBox* ckCosto = nullptr;
    QCheckBox* ckPrezzo = nullptr;
    stMultiButton* cmdApplica = nullptr;
    std::array<QCheckBox*, 2> ckRicSco{};
    QLineEdit* txRicSco = nullptr;
    stMultiButton* cmdCalcola = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdEsci = nullptr;
    QTableView* iGrid = nullptr;

    // Dereferences m_modello without a check, which holds because the constructor always creates
    // it. The reference is valid only as long as the dialog.
    articoli::ModelloPrezzi& modello() { return *m_modello; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Must run after each change of the four check boxes that govern cmdApplica and cmdCalcola.
    void aggiornaPulsanti();

    db::Connection m_conn;
    articoli::ModelloPrezzi* m_modello = nullptr;
    // Index of the chosen filter button, 0 to 3.
    int m_tipo = 0;
};

} // namespace bn
