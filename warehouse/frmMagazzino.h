#pragma once

#include "warehouse/CasellaData.h"
#include "warehouse/Inventario.h"
#include "warehouse/ListaGiacenze.h"
#include "warehouse/StatoMagazzino.h"
#include "warehouse/CaricaDocumenti.h"
#include "warehouse/RigheEsterne.h"
#include "warehouse/TotaliDocumento.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTreeView;
class QTreeWidget;

namespace bn {

class ModelloGiacenze;
class ModelloTesti;
namespace tabulix {
class bnvTblMngNL;
}

// The warehouse window: five pages under one tab strip (stock, goods
// arrival, movement history, load/unload documents, inventory). Every
// control carries its name as objectName ("txCodArt_0" for arrays). The
// pages share one StatoMagazzino; the window never sets a work-in-progress
// text, so leaving it never asks.
class frmMagazzino : public QWidget {
    Q_OBJECT
public:
    explicit frmMagazzino(QWidget* parent = nullptr);
    ~frmMagazzino() override;

    StatoMagazzino& stato() { return m_stato; }
    db::Connection& mConn() { return m_stato.mConn; }
    ModelloGiacenze& modelloGiacenze() { return *m_modelloGiacenze; }
    // Whether the cost captions, totals and columns are kept from the operator.
    bool costiNascosti() const;
    // The stock list's lines a page holds, and those a step of its total's
    // computation adds (the total is computed after the list shows).
    int righePaginaGiacenze = kRighePaginaGiacenze;
    int righePassoTotale = 20000;
    bool totaleGiacenzeInCorso() const { return m_totaleInCorso; }

    // Window-level controls.
    QTabBar* TabStrip = nullptr;
    QWidget* picGiacenze = nullptr;
    QWidget* picArrivi = nullptr;
    QWidget* picMovimenti = nullptr;
    QWidget* picDocumenti = nullptr;
    QWidget* picInventario = nullptr;
    QTimer Timer;

    // Shared by several pages.
    std::array<QLabel*, 3> Label1{};
    std::array<QLabel*, 6> Label2{};
    std::array<QLabel*, 9> Label3{};
    std::array<QLabel*, 12> Label4{};
    std::array<QLabel*, 2> Label6{};
    std::array<QLabel*, 3> Label7{};
    std::array<QComboBox*, 2> cbFornitore{};
    std::array<QComboBox*, 2> cbCodFor{};
    std::array<QLineEdit*, 3> txCodArt{};
    std::array<QLabel*, 3> lbDesArt{};
    std::array<QComboBox*, 3> cbSpec1{};
    std::array<QComboBox*, 3> cbSpec2{};
    std::array<QLabel*, 3> lbSpec1{};
    std::array<QLabel*, 3> lbSpec2{};
    std::array<QLineEdit*, 3> txQuantità{};
    std::array<QLineEdit*, 2> txPrezzo{};

    // Stock page.
    QLineEdit* txPartCodArt = nullptr;
    QLineEdit* txDesArt = nullptr;
    std::array<QComboBox*, 2> cbCategoria{};
    std::array<QLabel*, 2> lbCategoria{};
    QCheckBox* ckSoloGiacenzeNonZero = nullptr;
    QCheckBox* ckSoloMaggioriZero = nullptr;
    QCheckBox* ckSoloMnZero = nullptr;
    QCheckBox* ckNascondi = nullptr;
    QLabel* label = nullptr;
    QWidget* pic = nullptr;
    std::array<QRadioButton*, 3> opCosto{};
    std::array<QRadioButton*, 2> opTipoUDM{};
    QLabel* lbDesSpec2 = nullptr;
    QWidget* Picture = nullptr;
    std::array<QRadioButton*, 2> opOrdinaTaglie{};
    QTreeView* LVMag = nullptr;
    QLabel* lbValMag = nullptr;
    QPushButton* cmdAggiornaListaGiacenze = nullptr;
    QPushButton* cmdStampa = nullptr;
    QPushButton* cmdStampaGriglia = nullptr;
    QPushButton* cmdEsporta = nullptr;

    // Arrival page.
    QComboBox* cbTipoDoc = nullptr;
    QLineEdit* txNumDoc = nullptr;
    CasellaData* dpDataDoc = nullptr;
    QTreeWidget* LVArrivi = nullptr;
    QWidget* picDati = nullptr;
    QLineEdit* txSconti = nullptr;
    QPushButton* cmdNuovaRiga = nullptr;
    QPushButton* cmdConfermaRiga = nullptr;
    QPushButton* cmdEliminaRiga = nullptr;
    QPushButton* cmdAssortimento = nullptr;
    QPushButton* cmdNuovoArrivo = nullptr;
    QPushButton* cmdCercaArrivi = nullptr;
    QPushButton* cmdCercaOrdine = nullptr;
    QPushButton* cmdCercaOrdineEsterno = nullptr;
    QPushButton* cmdImportaArrivo = nullptr;
    QPushButton* cmdCaricaDocumento = nullptr;
    QPushButton* cmdListaDaPN = nullptr;
    QPushButton* cmdRegistraArrivo = nullptr;
    QPushButton* cmdSalvaRigheArrivo = nullptr;
    QPushButton* cmdCaricaRigheArrivo = nullptr;
    QCheckBox* ckStampaArrivo = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* lbTotArr = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* lbTotQua = nullptr;
    // The VAT the costs take on top, and the arrival's total with it.
    QLabel* LabelIvaArr = nullptr;
    QLabel* lbIvaArr = nullptr;
    QLabel* LabelTotaleArr = nullptr;
    QLabel* lbTotaleArr = nullptr;
    QLabel* lbNArrivo = nullptr;
    QLabel* lbModifica = nullptr;

    // Movement page.
    QCheckBox* ckSelArticolo = nullptr;
    QLineEdit* txArticolo = nullptr;
    QLabel* lbDescrizione = nullptr;
    QComboBox* cbSpecMov1 = nullptr;
    QComboBox* cbSpecMov2 = nullptr;
    QPushButton* cmdCercaArt = nullptr;
    QCheckBox* ckSelTipoMov = nullptr;
    QComboBox* cbTipoMov = nullptr;
    QCheckBox* ckSelCliFor = nullptr;
    QComboBox* cbLCliFor = nullptr;
    QComboBox* cbLCodCliFor = nullptr;
    QCheckBox* ckDocumento = nullptr;
    QComboBox* cbLTipoDoc = nullptr;
    QLineEdit* txLNumDoc = nullptr;
    CasellaData* dpLDataDoc = nullptr;
    CasellaData* dpDaData = nullptr;
    CasellaData* dpAData = nullptr;
    std::array<QRadioButton*, 2> opTipoQua{};
    QCheckBox* ckNascondiDB = nullptr;
    QTreeWidget* LVMov = nullptr;
    QLabel* lbQCar = nullptr;
    QLabel* lbQSca = nullptr;
    QLabel* lbDiffQua = nullptr;
    QLabel* lbDiffCos = nullptr;
    QLabel* lbDiffPre = nullptr;
    QPushButton* cmdAggiorna = nullptr;
    QPushButton* cmdStampaLista = nullptr;

    // Load/unload document page.
    QComboBox* cbTipoMovimento = nullptr;
    QWidget* picDocumento = nullptr;
    QComboBox* cbCliFor = nullptr;
    QComboBox* cbCodCliFor = nullptr;
    QComboBox* cbTipoDocMov = nullptr;
    QLineEdit* txNumDocMov = nullptr;
    CasellaData* dpDatDocMov = nullptr;
    QLabel* lbNMov = nullptr;
    QWidget* picDati1 = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QTreeWidget* LVDocumenti = nullptr;
    QPushButton* cmdNuovaRigaMov = nullptr;
    QPushButton* cmdConfermaRigaMov = nullptr;
    QPushButton* cmdEliminaRigaMov = nullptr;
    QPushButton* cmdAssortimentoDocumenti = nullptr;
    QPushButton* cmdTabellMovimenti = nullptr;
    QPushButton* cmdRegistraMovimento = nullptr;
    QPushButton* cmdRistampa = nullptr;
    QPushButton* cmdSalvaRighe = nullptr;
    QPushButton* cmdCaricaRighe = nullptr;
    QPushButton* cmdCaricaTrasferimento = nullptr;
    QLabel* lbModificaDocumento = nullptr;
    QLabel* lbDsQua = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lbTotDoc = nullptr;
    // The document's VAT and its total with it.
    QLabel* LabelIvaMov = nullptr;
    QLabel* lbIvaMov = nullptr;
    QLabel* LabelTotaleMov = nullptr;
    QLabel* lbTotaleMov = nullptr;

    // Inventory page.
    std::array<QRadioButton*, 3> opFiltro{};
    QLineEdit* txFiltro = nullptr;
    QCheckBox* ckEsistenze = nullptr;
    QWidget* picDatiInv = nullptr;
    QTreeView* LVInventario = nullptr; // over a ModelloTesti of m_inventario
    QLabel* Label10 = nullptr;
    QPushButton* cmdNuovaRigaInv = nullptr;
    QPushButton* cmdConfermaRigaInv = nullptr;
    QPushButton* cmdEliminaRigaInv = nullptr;
    QPushButton* cmdNuovoInventario = nullptr;
    QPushButton* cmdSostituisciInventario = nullptr;
    QPushButton* cmdPalmoScan = nullptr;

    // Handlers.
    void TabStrip_Click();
    void Timer_Timer();
    void AggiornaListaGiacenze();
    void cmdAggiornaListaGiacenze_Click() { AggiornaListaGiacenze(); }
    void ckSoloGiacenzeNonZero_Click();
    void ckSoloMaggioriZero_Click();
    void ckSoloMnZero_Click();
    void opCosto_Click(int index);
    void opTipoUDM_Click(int index);
    void cmdStampa_Click();
    void cmdEsporta_Click();
    void cmdStampaGriglia_Click();
    // Tests answer the file choice of the export: (title, proposed path) ->
    // the path, empty for cancel. Without a hook the system's dialog asks.
    using SceltaFile = std::function<QString(const QString& titolo, const QString& proposto)>;
    static void setSceltaFileHook(SceltaFile hook);
    void cmdAggiorna_Click();
    void opTipoQua_Click(int index);
    void txArticolo_LostFocus();
    // The article picker for the movement filter: "cerca" keeps the picker
    // with its search, a double click drops it once read.
    void cercaArticoloMovimenti(bool scartaDopo = false);
    void cmdStampaLista_Click();
    void LVMov_Click();
    void LVMov_ColumnClick(int colonna);
    void cmdNuovoArrivo_Click();
    void AggiornaInventario();
    // Inventory page (frmMagazzinoInventario.cpp).
    void opFiltro_Click(int index);
    void LVInventario_ItemClick();
    void cmdNuovaRigaInv_Click();
    void confermaRigaInv();
    void cmdEliminaRigaInv_Click();
    void cmdNuovoInventario_Click();
    void cmdSostituisciInventario_Click();
    void cmdPalmoScan_Click();
    // Opens the terminal window of a kind ("PN" or "ANDROID") for a
    // destination ("INVENTARIO"); the terminal windows install it.
    using ApriTerminale = std::function<void(frmMagazzino&, const QString& tipo, const QString& destinazione)>;
    static void setApriTerminaleHook(ApriTerminale hook);
    void CompilaComboTipiMov();

    // Row entry shared by the arrival (0), document (1) and inventory (2) strips.
    void txCodArt_LostFocus(int index);
    void txCodArt_Invio(int index);
    void txQuantita_Invio(int index);
    void txCodArt_DblClick(int index);
    void abilitaConferma(int index);
    // The tab's confirm key: stores the strip as a row of the tab's list and
    // opens an empty strip with the focus in the code box.
    void confermaRiga(int index);
    void cmdConfermaRiga_Click() { confermaRiga(0); }
    void cmdConfermaRigaMov_Click() { confermaRiga(1); }
    void cmdConfermaRigaInv_Click() { confermaRiga(2); }
    // Arrival and load/unload pages: row keys, picking, totals with the VAT
    // summary, the discount box and the registrations.
    void cmdNuovaRiga_Click() { nuovaRigaDocumento(0); }
    void cmdEliminaRiga_Click() { eliminaRigaDocumento(0); }
    void LVArrivi_ItemClick() { rigaDocumentoScelta(0); }
    bool CheckSconti();
    // False, with the totals left as they were, when the list brings more VAT
    // codes than the summary holds.
    bool AggiornaTotaliArrivo();
    bool AggiornaTotaliMovimento();
    void cmdRegistraArrivo_Click();
    void cmdNuovaRigaMov_Click() { nuovaRigaDocumento(1); }
    void cmdEliminaRigaMov_Click() { eliminaRigaDocumento(1); }
    void LVDocumenti_Click() { rigaDocumentoScelta(1); }
    void txNumDocMov_Change();
    void cmdRegistraMovimento_Click();
    // The reason choice of the load/unload page, and the reason editor.
    void cbTipoMovimento_Click();
    void cbCodCliFor_Click();
    void cmdTabellMovimenti_Click();
    // The search dialogs the two pages open; each answers its choice (the
    // document id as text, empty for none). Until the dialogs exist a notice
    // says they are not available yet; tests answer them.
    struct SceltaTrasferimento {
        QString tag; // TT_ID
        QString codFor;
        QString nome; // the sender's name
        QString tipoDoc;
        QString numDoc;
        QDate dataDoc;
    };
    struct Ricerche {
        std::function<QString()> arrivo = {};
        std::function<SceltaTrasferimento(bool traNegozi)> trasferimento = {};
        std::function<QString()> ordine = {};
        // The order's id and the archive file it was chosen from.
        std::function<std::pair<QString, QString>()> ordineEsterno = {};
        std::function<QString()> documento = {};
    };
    static void setRicerche(Ricerche ricerche);
    // The size and colour grid, the arrivals import and the handheld
    // terminals, reached through replaceable functions.
    static void setFinestraAssortimento(FinestraAssortimento f);
    static void setFinestraImporta(FinestraImporta f);
    static void setFinestraTerminale(FinestraTerminale f);
    void cmdAssortimento_Click() { assortimento(0); }
    void cmdAssortimentoDocumenti_Click() { assortimento(1); }
    void cmdImportaArrivo_Click();
    void cmdListaDaPN_Click();
    void cmdCercaArrivi_Click();
    void CaricaArrivo(int64_t id);
    void cmdCaricaDocumento_Click() { caricaTrasferimento(false); }
    void cmdCaricaTrasferimento_Click() { caricaTrasferimento(true); }
    void cmdCercaOrdine_Click() { cercaOrdine(false); }
    void cmdCercaOrdineEsterno_Click() { cercaOrdine(true); }
    void LoadOrdine(int64_t id);
    void LoadOrdineEsterno(db::Connection& archivio, int64_t id);
    void cmdRistampa_Click();
    void CaricaMovimento(int64_t id);
    // Row-list files of the two pages.
    void cmdSalvaRigheArrivo_Click() { salvaRighe(0); }
    void cmdSalvaRighe_Click() { salvaRighe(1); }
    void cmdCaricaRigheArrivo_Click() { caricaRighe(0); }
    void cmdCaricaRighe_Click() { caricaRighe(1); }
    // The delivery note's print: (connection, document id). Until document
    // printing has one, a notice says it is not available yet.
    using StampaDDT = std::function<void(db::Connection&, int64_t id)>;
    static void setStampaDDT(StampaDDT stampa);
    // What follows each rescale: column proportions, the unit note's font,
    // and the cost columns back at width 0 for those who may not see costs.
    void dopoRidimensionamento();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void creaPagine();
    void collegaDocumenti();
    void confermaRigaDocumento(int index);
    void nuovaRigaDocumento(int index);
    void eliminaRigaDocumento(int index);
    void rigaDocumentoScelta(int index);
    bool filtroSconti(QEvent* event);
    void salvaRighe(int index);
    void caricaTrasferimento(bool documento);
    void assortimento(int index);
    void cercaOrdine(bool esterno);
    void caricaOrdine(const OrdineCaricato& o, bool esterno);
    // The arrival's supplier chosen by the window: the entry whose key is
    // chiave; failing that, the search by nome as typing it would run.
    void scegliFornitoreArrivo(const QString& chiave, const QString& nome);
    void riempiLista(QTreeWidget& lista, const std::vector<RigaDocumento>& righe);
    void caricaRighe(int index);
    // The first- and second-level variants of an article in two lists (each
    // entry the description, 100 blanks and the code), the given ones chosen.
    void riempiVarianti(QComboBox& spec1, QComboBox& spec2, const QString& articolo, const QString& scelta1,
                        const QString& scelta2);
    // The file dialog, or the tests' hook: (title, proposed path) -> path.
    QString scegliFile(const QString& titolo, const QString& proposto, const QString& filtro, bool salva);
    void impostaTotali(const TotaliDocumento& t);
    void creaPaginaGiacenze();
    void creaPaginaArrivi();
    void creaPaginaMovimenti();
    void creaPaginaDocumenti();
    void creaPaginaInventario();
    void creaColonne();
    void collegaEventi();
    void Form_Load();
    void impostaDidascalie();
    void impostaCombo();
    void impostaOpzioniArrivo();
    void impostaVarianti();
    void salvaColonne();
    void impostaTerminale();
    void nascondiCosti();
    void dipingiInterruttore(QWidget& w, bool acceso);
    void mostraPagina(QWidget* pagina);

    StatoMagazzino m_stato;
    ListaInventario m_inventario; // the inventory list, in the order shown
    void collegaInventario();
    // The list shown afresh (scelta < 0), or its row `scelta` changed or
    // added at the end, brought into view.
    void mostraInventario(int scelta);
    int rigaInventarioScelta() const;
    ModelloTesti* modelloInventario() const;
    // The list's next page, as the view scrolls to its end.
    void paginaInventario();
    bool m_pagineGuaste = false; // a page failed: no more are asked for
    TotaliDocumento m_totaliArrivo;
    TotaliDocumento m_totaliMovimento;
    bool m_ordineEsterno = false;
    // The counterpart kind the chosen reason fills cbCliFor with; empty: none.
    QString m_ricercaCliFor;
    std::unique_ptr<tabulix::bnvTblMngNL> m_editorCausali;
    ModelloGiacenze* m_modelloGiacenze = nullptr;
    PagineGiacenze m_pagineGiacenze;      // where the list shown stands
    bool m_giacenzeGuaste = false;        // a page failed: no more are asked for
    PagineGiacenze m_passiTotale;         // where the total's computation stands
    Currency m_totaleParziale;
    unsigned m_giroTotale = 0;            // a new list drops the computation of the old one's total
    bool m_totaleInCorso = false;
    std::unique_ptr<TotaleGiacenzeInParallelo> m_totaleParallelo; // the server's total, read aside
    void paginaGiacenze();
    void passoTotale(unsigned giro);
    // Reads the pages left (print, export): false when stopped or failed.
    bool completaGiacenze();
    bool m_aperta = false;
    bool m_caricata = false;
    int m_ordinaMov = -1;
    Qt::SortOrder m_versoMov = Qt::AscendingOrder;
};

} // namespace bn
