#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "elenco card connesse al cliente": the cards connected to one customer,
// and the connection of one more card or of a range of EAN-13 codes. The
// opener sets CodPVCli, CodCli and Conn (its own open connection), then
// calls Carica and shows the dialog.
class frmCardList : public QDialog {
    Q_OBJECT
public:
    explicit frmCardList(QWidget* parent = nullptr);
    ~frmCardList() override;

    QString CodPVCli;
    QString CodCli;
    db::Connection* Conn = nullptr;

    void Carica();
    void cmdAggiungi_Click();
    void cmdInserisciMultiple_Click();
    // The EAN-13 rule of the range fields on leaving them.
    void txDaCard_LostFocus();
    void txACard_LostFocus();

    QLabel* lbNum = nullptr;
    QListWidget* lstCards = nullptr;
    QLineEdit* txCard = nullptr;
    stMultiButton* cmdAggiungi = nullptr;
    QLineEdit* txDaCard = nullptr;
    QLineEdit* txACard = nullptr;
    stMultiButton* cmdInserisciMultiple = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void controllaEan(QLineEdit* campo);
};

} // namespace bn
