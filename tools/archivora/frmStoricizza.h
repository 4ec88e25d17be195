#pragma once

#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QStatusBar;

namespace bn {
class stMultiButton;

namespace archivora {

// The only window of the archiving program.
class frmStoricizza : public QWidget {
    Q_OBJECT
public:
    // `cartellaProgramma` holds STORICI and the compaction program.
    explicit frmStoricizza(QString cartellaProgramma, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* dpAData = nullptr;
    QLabel* Label = nullptr;
    QLineEdit* txFileName = nullptr;
    stMultiButton* cmdStoricizza = nullptr;
    stMultiButton* cmdEsci = nullptr;
    QStatusBar* SB = nullptr;

    // Starts a program without waiting for it (tests record the start).
    using Avvio = std::function<bool(const QString& programma, const QStringList& argomenti)>;
    void setAvvio(Avvio avvio) { m_avvio = std::move(avvio); }

signals:
    void Fine();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void dpAData_Change();
    void txFileName_LostFocus();
    void cmdStoricizza_Click();
    void termina();

    QString m_cartellaProgramma;
    Avvio m_avvio;
    bool m_finito = false;
};

} // namespace archivora
} // namespace bn
