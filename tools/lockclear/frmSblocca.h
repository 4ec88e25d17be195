#pragma once

#include <QWidget>

class QLabel;

namespace bn {
class stMultiButton;

namespace lockclear {

// The only window of the lock-clearing program: a warning and two buttons.
class frmSblocca : public QWidget {
    Q_OBJECT
public:
    explicit frmSblocca(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    stMultiButton* cmdAzzera = nullptr;
    stMultiButton* stMultiButton1 = nullptr;

signals:
    // The program ends: after a clearing, the exit button or the close box.
    void Fine();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdAzzera_Click();
    bool m_finito = false;
    void termina();
};

} // namespace lockclear
} // namespace bn
