#pragma once

#include "warehouse/orders/PropostaOrdine.h"

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace bn {

namespace db {
class Connection;
}

// "Proposta d'ordine": the rule and the articles of an order proposal. It
// opens with its defaults every time; Tag is "OK" after "avvia".
class frmPropostaOrdine : public QDialog {
    Q_OBJECT
public:
    frmPropostaOrdine(db::Connection& conn, QWidget* parent = nullptr);

    // What the caller reads after the dialog is hidden.
    ordini::ParametriProposta parametri() const;

    QString Tag;
    QLabel* lbCat1 = nullptr;
    QLabel* lbCat2 = nullptr;
    QComboBox* cbCat1 = nullptr;
    QComboBox* cbCat2 = nullptr;
    std::array<QLabel*, 3> Label{};
    QComboBox* cbFornitore = nullptr;
    QComboBox* cbCodFor = nullptr;
    std::array<QRadioButton*, 2> opTipo{};
    QLineEdit* txGiorni = nullptr;
    QLineEdit* txAumento = nullptr;
    QPushButton* cmdConferma = nullptr;
    QPushButton* cmdAnnulla = nullptr;

private:
    db::Connection& Conn;
};

} // namespace bn
