#pragma once

#include "base/Currency.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "sostituzione card": asks for the card that takes over a balance. The
// code must be a prepaid-card code and not a blocked card; the movements
// themselves are written by the caller, both in one transaction.
class frmSpostaCard : public QDialog {
    Q_OBJECT
public:
    explicit frmSpostaCard(QWidget* parent = nullptr);

    // Shows the dialog for the amount; true when a new code was confirmed
    // (then in txCard).
    bool SetForm(db::Connection& conn, Currency importo);
    // Tests answer the modal show.
    static std::function<void(frmSpostaCard&)> mostra;

    // The new code's check; false (with its notice) when it is refused.
    bool txCard_LostFocus();
    void cmdConferma_Click();

    QLineEdit* txCard = nullptr;
    QLabel* lbImporto = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:

private:
    db::Connection* m_conn = nullptr;
    bool m_confermato = false;
};

} // namespace bn
