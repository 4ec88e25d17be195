#pragma once

#include "base/Currency.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;

namespace bn {

namespace db {
class Connection;
}

class stMultiButton;

// Asks for the number of the return voucher a customer pays with and checks
// it against the amount; changes nothing (the sale marks the voucher used).
class frmNumeroBuono : public QDialog {
    Q_OBJECT
public:
    explicit frmNumeroBuono(QWidget* parent = nullptr);

    // Shows the dialog modally on the caller's connection; the accepted
    // voucher's number, or 0 when the user cancelled.
    int32_t Verifica(db::Connection& conn, Currency importo);

    void cmdConferma_Click();
    void cmdAnnulla_Click();

    QLabel* Label1 = nullptr;
    QLineEdit* txNumBuono = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

private:
    db::Connection* m_conn = nullptr;
    Currency m_importo;
    int32_t m_risultato = 0;
};

// The voucher check as the sales screen's voucher key calls it: a fresh
// dialog over the caller's connection, discarded afterwards.
int32_t VerificaBuono(db::Connection& conn, Currency importo);

} // namespace bn
