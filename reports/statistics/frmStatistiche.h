#pragma once

#include "reports/statistics/VenditeGruppo.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QChartView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPagedPaintDevice;
class QRadioButton;
class QTabBar;
class QTreeView;
class QTreeWidget;

namespace bn {

namespace db {
class Connection;
}
class GrigliaReport;
class ModelloTesti;
class stMultiButton;

namespace statistiche {

// A date picker with a tick box: no date while the box is cleared.
class DataSpuntabile : public QWidget {
    Q_OBJECT
public:
    explicit DataSpuntabile(QWidget* parent = nullptr);
    std::optional<QDate> valore() const;
    void impostaData(const QDate& data);
    QCheckBox* spunta = nullptr;
    QDateEdit* data = nullptr;
};

// The rules of the window, kept apart so tests call them.

// An operator's entry: the user name padded or cut to 10 characters, " - "
// and the description.
QString voceOperatore(const QString& utente, const QString& descrizione);
// The ticks of the database list after the tick of `indice` changed: exactly
// one entry stays ticked.
QList<bool> unaSolaSpunta(QList<bool> spunte, int indice);
// The columns of the sales list that go to a text export: all nine for the
// article grouping; without the percentage for the others.
QList<int> colonneEsportateVendite(Gruppo gruppo);
// Draws a chart on a page turned to landscape, 1000 twips from the left and
// the top, as wide and tall as the page less 1000 twips.
void stampaGrafico(QChartView& grafico, QPagedPaintDevice& pagina);

// What the window asks of other areas, set at start-up: the article picker
// (its answer, empty when cancelled).
struct ServiziStatistiche {
    std::function<QString(QWidget*)> cercaArticolo;
};
ServiziStatistiche& serviziStatistiche();

// "Statistiche": takings by period, sales by group with their chart, the
// customer sales and the sales on connected cards, on the window's own
// connection.
class frmStatistiche : public QWidget {
    Q_OBJECT
public:
    explicit frmStatistiche(QWidget* parent = nullptr);
    ~frmStatistiche() override;

    db::Connection* connessione() const { return m_conn.get(); }
    // How many sales computations ran since the window opened.
    int calcoliVendite() const { return m_calcoliVendite; }

    void TabStrip1_Click();
    void selezionaScheda(const QString& chiave);
    void lsDB_ItemCheck(int indice);
    void RidimensionamentoFinito();

    // Takings.
    void CaricaIncassiPeriodo();
    void opPeriodoIncassi_Click(int Index);
    void cmdStampaIncassi_Click();
    void cmdEsportaIncassi_Click();
    void cmdStampaGraficoIncassi_Click();

    // Sales by group and their chart.
    void StatisticaVendita();
    void AggiornaGraficoVenduto();
    void opGruppoVendite_Click(int Index);
    void opOrdina_Click(int Index);
    void opQuanteVendite_Click(int Index);
    void opRicMar_Click(int Index);
    void opTipoGrafico_Click(int Index);
    void cmdFiltra_Click();
    void cmdTerminaFiltro_Click();
    void cmdStampaVendite_Click();
    void cmdEsportaVendite_Click();
    void cmdStampaGraficoVendite_Click();
    // The request the tab's controls make now.
    RichiestaVendite richiestaVendite() const;

    // Customer sales.
    void ckArticolo_Click();
    void ckGift_Click();
    void ckScalare_Click();
    void txArticolo_LostFocus();
    void txArticolo_DblClick();
    void cmdAggiornaLista_Click();
    void cmdStampa_Click();
    void cmdEsporta_Click();
    QString titoloStampaVenditeClienti() const;

    // Connected cards.
    void cmdAggiornaListaCC_Click();
    void cmdStampaCC_Click();
    QString titoloStampaCardConnesse() const;

    QTabBar* TabStrip1 = nullptr;
    QFrame* picIncassi = nullptr;
    QFrame* picVendite = nullptr;
    QFrame* picVenditeCli = nullptr;
    QFrame* picCardConn = nullptr;

    // Takings.
    std::array<QLabel*, 3> label1{};
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QDateEdit* dpDaDataInc = nullptr;
    QDateEdit* dpADataInc = nullptr;
    std::array<QRadioButton*, 5> opPeriodoIncassi{};
    QCheckBox* ckAnnoPrecedente = nullptr;
    stMultiButton* cmdStampaIncassi = nullptr;
    stMultiButton* cmdEsportaIncassi = nullptr;
    stMultiButton* cmdStampaGraficoIncassi = nullptr;
    QTreeWidget* LVInc = nullptr;
    QChartView* ChartInc = nullptr;

    // Sales by group.
    QLabel* Label6 = nullptr;
    std::array<QLabel*, 1> Label5{};
    QDateEdit* dpDaDataVendita = nullptr;
    QDateEdit* dpADataVendita = nullptr;
    stMultiButton* cmdFiltra = nullptr;
    QLabel* Label4 = nullptr;
    std::array<QRadioButton*, 7> opGruppoVendite{};
    std::array<QLabel*, 3> Label8{};
    QFrame* picRicMar = nullptr;
    std::array<QRadioButton*, 2> opRicMar{};
    QFrame* Picture2 = nullptr;
    std::array<QRadioButton*, 3> opQuanteVendite{};
    QFrame* Picture3 = nullptr;
    std::array<QRadioButton*, 4> opOrdina{};
    stMultiButton* cmdStampaVendite = nullptr;
    stMultiButton* cmdEsportaVendite = nullptr;
    stMultiButton* cmdStampaGraficoVendite = nullptr;
    QLabel* Label7 = nullptr;
    QFrame* Picture1 = nullptr;
    std::array<QRadioButton*, 4> opTipoGrafico{};
    // The sales list: its rows are the groups read, formatted as they show.
    QTreeView* LVVen = nullptr;
    ModelloTesti* modelloVendite() const;
    QChartView* ChartVen = nullptr;
    QGroupBox* frFiltro = nullptr;
    QLabel* lbCat1 = nullptr;
    QComboBox* cbCat1 = nullptr;
    QLabel* lbCat2 = nullptr;
    QComboBox* cbCat2 = nullptr;
    QLabel* Label11 = nullptr;
    QComboBox* cbReparto = nullptr;
    QComboBox* cbOperatore = nullptr;
    std::array<QLabel*, 3> Label12{};
    QComboBox* cbCliente = nullptr;
    QComboBox* cbCodCli = nullptr;
    QComboBox* cbFornitore = nullptr;
    QComboBox* cbCodFor = nullptr;
    QListWidget* lsDB = nullptr;
    stMultiButton* cmdTerminaFiltro = nullptr;

    // Customer sales.
    std::array<QLabel*, 8> Label{};
    DataSpuntabile* dpDaData_cli = nullptr;
    DataSpuntabile* dpAData_cli = nullptr;
    QComboBox* cbCli = nullptr;
    QComboBox* cbCliCod = nullptr;
    stMultiButton* cmdAggiornaLista = nullptr;
    QCheckBox* ckArticolo = nullptr;
    QLineEdit* txArticolo = nullptr;
    QLabel* lbDesArt = nullptr;
    QCheckBox* ckScalare = nullptr;
    QCheckBox* ckGift = nullptr;
    QCheckBox* ckDettaglioArticoli = nullptr;
    GrigliaReport* iGridVenCli = nullptr;
    stMultiButton* cmdStampa = nullptr;
    stMultiButton* cmdEsporta = nullptr;

    // Connected cards.
    DataSpuntabile* dpDaDataCC = nullptr;
    DataSpuntabile* dpADataCC = nullptr;
    QComboBox* cbCliCC = nullptr;
    QComboBox* cbCliCodCC = nullptr;
    stMultiButton* cmdAggiornaListaCC = nullptr;
    stMultiButton* cmdStampaCC = nullptr;
    GrigliaReport* iGridCardConn = nullptr;
    QLabel* lbTot = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void creaControlli();
    void creaIncassi();
    void creaVendite();
    void creaVenditeClienti();
    void creaCardConnesse();
    void Form_Load();
    void colonneGriglie();
    void stampaGraficoDi(QChartView& grafico, const QString& luogo);
    // The gift-card and prepaid top-up filters: ticking one clears the
    // article filter and the other.
    void soloRicariche(QCheckBox* spuntata, QCheckBox* altra);

    // What the sales list shows.
    void mostraVendite();

    std::unique_ptr<db::Connection> m_conn;
    bool m_caricando = true;
    int m_calcoliVendite = 0;
    QList<RigaVendita> m_vendite;
    QStringList m_totaleVendite;
    bool m_ricarico = false;
};

} // namespace statistiche
} // namespace bn
