#pragma once

#include "shell/FinestreClienti.h"

#include <QDialog>
#include <QMap>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "card di pagamento": checks a prepaid or gift card typed at the till and,
// when it may be topped up, asks the amount and the department.
class frmCaricaCard : public QDialog {
    Q_OBJECT
public:
    explicit frmCaricaCard(VenditaRicarica& vendita, QWidget* parent = nullptr);

    db::Connection* Conn = nullptr;

    // 1 when the operator confirmed a top-up (the sale's fields hold it), 0
    // when the card was refused or the dialog cancelled.
    int CheckCard(const QString& codice);
    // Tests answer the modal show.
    static std::function<void(frmCaricaCard&)> mostra;

    void cmdConferma_Click();

    QLabel* lbSaldo = nullptr;
    QLineEdit* txCarica = nullptr;
    QComboBox* cbReparti = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

private:
    VenditaRicarica& m_vendita;
    QString m_codice;
    QMap<int, int> m_ivaReparti; // RP_ID -> RP_CODIVA
    int m_conferma = 0;
};

} // namespace bn
