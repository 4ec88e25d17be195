#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// What is wrong with a serial settings string (speed, parity, data bits,
// stop bits joined by ","), or empty when it is accepted.
QString problemaParametriSeriali(const QString& parametri);

// One service printer of table PRINTERS.
struct StampanteServizio {
    int codice = 0; // PR_CODICE; 0 for a new one
    QString descrizione;
    bool windows = false; // "W": a printer queue by name; else serial
    QString driver;       // the queue's name
    int porta = 0;        // the serial port's number
    QString parametri;
};

// Stores the printer (its row, or a new one whose number the database
// gives) under the PRINTERS lock, which is released again on every path;
// false when the lock was not obtained. A database failure is raised.
bool salvaStampanteServizio(db::Connection& conn, StampanteServizio& s,
                            const std::function<bool(db::Connection&, const QString&)>& blocca);

// "Stampanti di servizio": the printers of the restaurant's service points.
class frmStampantiRistorazione : public QDialog {
    Q_OBJECT
public:
    explicit frmStampantiRistorazione(QWidget* parent = nullptr);
    ~frmStampantiRistorazione() override;

    QTreeWidget* LV = nullptr;
    QWidget* picDati = nullptr;
    QLabel* lbID = nullptr;
    QLineEdit* txDescrizione = nullptr;
    std::array<QAbstractButton*, 2> opTipo{};
    QComboBox* cbStampante = nullptr;
    QLabel* lbStampante = nullptr;
    QLineEdit* txComPars = nullptr;
    QLabel* lbComPars = nullptr;
    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdEsci = nullptr;

    bool cmdNuovo_Click();
    void LV_Click(QTreeWidgetItem* riga);
    bool cmdConferma_Click();
    void opTipo_Click(int tipo);

    // The serial ports and printer queues offered (tests replace them).
    static std::function<QStringList()>& portiDisponibili();
    static std::function<QStringList()>& stampantiInstallate();
    static std::function<bool(db::Connection&, const QString&)>& blocco();

private:
    bool proseguiSenzaSalvare();
    void segna();

    std::unique_ptr<db::Connection> m_conn;
    QButtonGroup* m_tipi = nullptr;
    bool m_caricamento = false;
};

} // namespace bn
