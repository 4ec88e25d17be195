#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabBar;
class QTableWidget;
class QTreeWidget;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;
namespace vistora {
class VantuPreview;
}


// "Incassi": the takings window of the back office, six tabs over seven
// panels that lie on one spot. This window holds the controls, the load,
// the tab switch, the takings panel (period, monopoly filter, summaries)
// and its buttons; the other pages are reached through PagineIncassi.
class frmIncassi : public QWidget {
    Q_OBJECT
public:
    explicit frmIncassi(QWidget* parent = nullptr);
    ~frmIncassi() override;

    // The window's connection; closed while the closure copies the database.
    db::Connection* mConn() const { return m_conn.get(); }
    // Whether the load opened the connection (otherwise the window is inert).
    bool connessa() const { return m_connessa; }

    // The tab switch (also run by the load).
    void TabStrip_Click();
    void AggiornaChiusure();
    void dpData_Change();
    void dpADataCh_Change();
    void opMonopoli_Click(int Index);
    void opShow_Click(int Index);
    void cmdChiusura_Click();
    void cmdVerifica_Click();
    void cmdStampaListaIncassi_Click();
    // Column rescaling and tab width after a resize.
    void RidimensionamentoFinito();

    // The chosen monopoly option (0 all, 1 without, 2 only monopoly goods).
    int opzioneMonopoli() const;
    // Selects a tab by its key and runs the switch.
    void selezionaScheda(const QString& chiave);

    QTabBar* TabStrip = nullptr;
    // Panels.
    QFrame* picClienti = nullptr;
    QFrame* picRiepilogo = nullptr;
    QFrame* PicFatDif = nullptr;
    QFrame* picBuoniReso = nullptr;
    QFrame* picChiusure = nullptr;
    QFrame* picScadenze = nullptr;
    QFrame* picFatBuo = nullptr;

    // Takings panel.
    std::array<QLabel*, 3> Label1{};
    std::array<QLabel*, 4> Label{};
    QDateTimeEdit* dpData = nullptr;
    QDateTimeEdit* dpADataCh = nullptr;
    QFrame* PicMonopoli = nullptr;
    std::array<QRadioButton*, 3> opMonopoli{};
    stMultiButton* cmdVerifica = nullptr;
    QTreeWidget* LVSaldiIniziali = nullptr;
    QTreeWidget* LVIncassi = nullptr;
    QTreeWidget* LVSaldiFinali = nullptr;
    QTreeWidget* LVTotali = nullptr;
    QTreeWidget* LVTipiDoc = nullptr;
    QTreeWidget* LVAli = nullptr;
    QTreeWidget* LVRep = nullptr;
    QTreeWidget* LVCli = nullptr;
    std::array<QRadioButton*, 4> opShow{};
    stMultiButton* cmdChiusura = nullptr;
    stMultiButton* cmdStampaListaIncassi = nullptr;
    // The report control of the takings list; the receipt printer's port is
    // opened by each text print.
    vistora::VantuPreview* Preview = nullptr;

    // Receivables.
    std::array<QRadioButton*, 2> opCliente{};
    QFrame* Picture1 = nullptr;
    QComboBox* cbClienti = nullptr;
    QComboBox* cbCodCli = nullptr;
    QTreeWidget* LV = nullptr;
    QFrame* picDati = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txCodCli = nullptr;
    stMultiButton* cmdCercaCli = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lbDesCli = nullptr;
    QLabel* lbCFCodPV = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txDesDoc = nullptr;
    std::array<QLabel*, 3> Label8{};
    QComboBox* cbTotale = nullptr;
    QLineEdit* txImporto = nullptr;
    QDateTimeEdit* dpScadenza = nullptr;
    QCheckBox* ckPagato = nullptr;
    stMultiButton* cmdSalvaDati = nullptr;

    // Customer summary.
    QLabel* Label12 = nullptr;
    QLabel* Label14 = nullptr;
    QDateTimeEdit* dpDaDataC = nullptr;
    QLabel* Label15 = nullptr;
    QDateTimeEdit* dpADataC = nullptr;
    QLabel* Label13 = nullptr;
    std::array<QFrame*, 2> Picture4{};
    QComboBox* cbCliente = nullptr;
    QComboBox* cbCodCliente = nullptr;
    QTreeWidget* lvRieCli = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label10 = nullptr;
    stMultiButton* cmdEsporta = nullptr;

    // Deferred invoicing.
    QLabel* Label7 = nullptr;
    QLabel* Label6 = nullptr;
    QFrame* Picture3 = nullptr;
    QComboBox* cbClienti1 = nullptr;
    QComboBox* cbCodCli1 = nullptr;
    QTreeWidget* LVSco = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lbTotFat = nullptr;
    stMultiButton* cmdEmettiFattura = nullptr;
    QTreeWidget* lvRighe = nullptr;

    // Return vouchers.
    QComboBox* cbClienteBR = nullptr;
    QComboBox* cbCodCliBR = nullptr;
    QLineEdit* txNBuono = nullptr;
    QDateTimeEdit* dpDataBuono = nullptr;
    QCheckBox* ckAncheUsati = nullptr;
    stMultiButton* cmdAggiornaListaBuoniReso = nullptr;
    QTableWidget* iGridBuoniReso = nullptr;
    stMultiButton* cmdImpostaUsato = nullptr;
    stMultiButton* cmdRistampaBuono = nullptr;

    // Cash book.
    std::array<QFrame*, 3> Frame{}; // Frame1, Frame2, Frame3 (index 0 unused)
    std::array<QLabel*, 8> Label2{};
    QDateTimeEdit* dpDaData = nullptr;
    QDateTimeEdit* dpAData = nullptr;
    std::array<QRadioButton*, 5> opTipo{};
    std::array<QRadioButton*, 3> opPagati{};
    std::array<QRadioButton*, 2> opTipoSel{};
    QComboBox* cbCliFor = nullptr;
    QComboBox* cbCodCliFor = nullptr;
    QComboBox* cbTotali = nullptr;
    QTreeWidget* LVScadenze = nullptr;
    QFrame* picDatiRiga = nullptr;
    QComboBox* cbTipoMov = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QComboBox* cbCliForRiga = nullptr;
    QComboBox* cbCodCliForRiga = nullptr;
    QComboBox* cbTotaleRiga = nullptr;
    QDateTimeEdit* dpScadenzaRiga = nullptr;
    QLineEdit* txImportoRiga = nullptr;
    QCheckBox* ckPagatoRiga = nullptr;
    stMultiButton* cmdNuovoMovimento = nullptr;
    std::array<stMultiButton*, 1> cmdEliminaMovimento{};
    stMultiButton* cmdSalvaMovimento = nullptr;
    stMultiButton* cmdStampaLista = nullptr;
    QFrame* Line1 = nullptr;

    // Meal-voucher invoicing.
    QLabel* Label18 = nullptr;
    QDateTimeEdit* dpDaDataCassa = nullptr;
    QDateTimeEdit* dpADataCassa = nullptr;
    QLabel* Label16 = nullptr;
    QComboBox* cbClienti2 = nullptr;
    QComboBox* cbCodCli2 = nullptr;
    QTreeWidget* LVFattBuo = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* lbTotFatBuo = nullptr;
    stMultiButton* cmdEmettiFattureBuoni = nullptr;


protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void creaControlli();
    void Form_Load();
    void colora(const std::array<QRadioButton*, 3>& gruppo, int scelto);
    QList<QTreeWidget*> listeSalvate() const;

    std::unique_ptr<db::Connection> m_conn;
    bool m_connessa = false;
    bool m_inAggiornamento = false;
};

} // namespace bn
