#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

class stMultiButton;
struct ServiziAnnullo;

// "Visualizzazione vendite": the store's past sales documents by day range,
// kind, customer and invoice number, or by sale id or gift barcode; the rows
// and total of the selected one, and its operations (cancel, reprint, gift
// receipt, customer and row state). The window forwards to the archive's
// plain functions (ArchivioVendite, AnnullaVendita, OperazioniArchivio).
class frmVediVendite : public QDialog {
    Q_OBJECT
public:
    explicit frmVediVendite(QWidget* parent = nullptr);
    ~frmVediVendite() override;

    const QString& Tag() const { return m_tag; }
    db::Connection& Conn() { return m_conn; }

    void AggiornaLista();
    void LVVendite_ItemClick();
    void txNumVen_Invio();
    void txNumFat_Change();
    void cmdAnnullaDocumento_Click();
    void cmdRistampa_Click();
    void cmdScontrinoRegalo_Click();
    void cmdCliente_Click();
    void cmdSalva_Click();
    void cmdAnnulla_Click();
    void cmdCambiaStato_Click();
    void cmdEsci_Click();

    // The lock wait and the register's void of the cancellation (tests
    // replace them).
    std::function<ServiziAnnullo()> serviziAnnullo;

    QLabel* Label2_0 = nullptr;
    QDateEdit* dpDaData = nullptr;
    QLabel* Label2_1 = nullptr;
    QDateEdit* dpAData = nullptr;
    QLabel* Label = nullptr;
    QLineEdit* txNumVen = nullptr;
    QLabel* Label2_3 = nullptr;
    QLineEdit* txCliente = nullptr;
    stMultiButton* cmdAggiorna = nullptr;
    QRadioButton* opTIpo_0 = nullptr;
    QRadioButton* opTIpo_1 = nullptr;
    QRadioButton* opTIpo_2 = nullptr;
    QLabel* Label2_2 = nullptr;
    QLineEdit* txNumFat = nullptr;
    QTreeWidget* LVVendite = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* LVRighe = nullptr;
    QGroupBox* frCliente = nullptr;
    QComboBox* cbClienti = nullptr;
    QComboBox* cbCodCli = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdAnnulla = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lbTotDoc = nullptr;
    stMultiButton* cmdAnnullaDocumento = nullptr;
    stMultiButton* cmdCliente = nullptr;
    stMultiButton* cmdCambiaStato = nullptr;
    stMultiButton* cmdScontrinoRegalo = nullptr;
    stMultiButton* cmdRistampa = nullptr;
    stMultiButton* cmdEsci = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void riempiVendite(const std::vector<QStringList>& righe);
    void allargaArticolo();
    void nessunaVendita();
    void seguiSelezione();
    void mostraVendita(QTreeWidgetItem* vendita);
    QStringList venditaSelezionata() const;

    db::Connection m_conn;
    QString m_tag;
    int m_articolo = 0; // the designed width of the description column, pixels
    bool m_riempiendoClienti = false;
    QString m_mostrata; // the id of the sale on show; null while none is
};

} // namespace bn
