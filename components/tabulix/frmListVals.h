#pragma once

#include <QDialog>
#include <QString>

class QListWidget;

namespace bn {
class stMultiButton;
}

namespace bn::tabulix {

// The pick-list dialog of bnvListSelect: a list of descriptions, "seleziona"
// and "annulla". Its tag tells the outcome: "SEL" for a pick, else empty.
class frmListVals : public QDialog {
    Q_OBJECT
public:
    explicit frmListVals(QWidget* parent = nullptr);
    ~frmListVals() override;

    QListWidget* Lista = nullptr;
    bn::stMultiButton* Command1 = nullptr;
    bn::stMultiButton* cmdAnnulla = nullptr;
    QString Tag;

    void Command1_Click();
    void cmdAnnulla_Click();

    // The dialog a ShowList is showing now, or nullptr (tests answer it).
    static frmListVals* corrente();

protected:
    void reject() override;
};

} // namespace bn::tabulix
