#pragma once

#include "db/Connection.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace bn {

class stMultiButton;

// "Offerte speciali": lists, creates, changes and deletes the quantity
// offers an article can carry. Opened modally by the article window.
class frmOfferteSpeciali : public QDialog {
    Q_OBJECT
public:
    explicit frmOfferteSpeciali(QWidget* parent = nullptr);
    ~frmOfferteSpeciali() override;

    void List1_Click();
    void cbTipo_Click();
    void cmdNuovo_Click();
    void cmdSalva_Click();
    void cmdElimina_Click();
    void cmdFine_Click();

    QListWidget* List1 = nullptr;
    QWidget* picDati = nullptr;
    std::array<QLabel*, 5> Label1{};
    QLabel* lbCodice = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QComboBox* cbTipo = nullptr;
    QLineEdit* txQuantita = nullptr;
    QLineEdit* txQuantitaPagata = nullptr;
    QLineEdit* txSconto = nullptr;
    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdFine = nullptr;

private:
    void modificato();

    db::Connection m_conn;
    bool m_nuova = false;
};

} // namespace bn
