#pragma once

#include <QDialog>
#include <array>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "Gestione utenti": the operators who may log in and their roles, over the
// rules of config/Operatori. The unsaved state is the Enabled state of
// cmdAggiorna; no selected row means a new operator.
class frmUtenti : public QDialog {
    Q_OBJECT
public:
    explicit frmUtenti(QWidget* parent = nullptr);
    ~frmUtenti() override;

    QTreeWidget* LV = nullptr;
    QLineEdit* txUtente = nullptr;
    QLineEdit* txPassword = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QAbstractButton*, 4> opTipo{};
    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdAggiorna = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdEsci = nullptr;

    bool cmdNuovo_Click();
    void LV_Click(QTreeWidgetItem* riga);
    bool cmdAggiorna_Click();
    void cmdElimina_Click();
    int ruolo() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool proseguiSenzaSalvare();
    void coloraRuoli();
    void segna();
    void scriviRiga(QTreeWidgetItem* it, const QString& descrizione, int ruolo);

    std::unique_ptr<db::Connection> m_conn;
    QButtonGroup* m_ruoli = nullptr;
    QTreeWidgetItem* m_selezionata = nullptr;
    bool m_caricamento = false;
};

} // namespace bn
