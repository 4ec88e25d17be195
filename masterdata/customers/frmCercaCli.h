#pragma once

#include "db/Connection.h"

#include <QDialog>

class QLineEdit;
class QTableView;

namespace bn {

class stMultiButton;
namespace clienti {
class ModelloRicercaClienti;
}

// "Ricerca clienti/fornitori": filters, the matching records of every
// store (read as the list scrolls) and the choice, returned in Tag as
// "store|code" (empty when nothing was chosen).
class frmCercaCli : public QDialog {
    Q_OBJECT
public:
    explicit frmCercaCli(QWidget* parent = nullptr);
    ~frmCercaCli() override;

    bool SoloCli = false;
    const QString& Tag() const { return m_tag; }

    void cmdAggiornaLista_Click();
    void cmdSeleziona_Click();
    void cmdAnnulla_Click();

    clienti::ModelloRicercaClienti& modello() { return *m_modello; }

    QLineEdit* txCognome = nullptr;
    QLineEdit* txNome = nullptr;
    QLineEdit* txPartIva = nullptr;
    QLineEdit* txEmail = nullptr;
    stMultiButton* cmdAggiornaLista = nullptr;
    QTableView* LV = nullptr;
    stMultiButton* cmdSeleziona = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    db::Connection m_conn;
    clienti::ModelloRicercaClienti* m_modello = nullptr;
    QString m_tag;
    // The list the dialog opened with was read for this SoloCli; -1 once
    // it has been shown.
    int m_soloCliIniziale = -1;
};

} // namespace bn
