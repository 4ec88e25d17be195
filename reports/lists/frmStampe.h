#pragma once

#include "base/TestiCompatti.h"

// The lists area: price lists, labels and barcodes, customer and supplier
// lists and stock reports, each on its tab. The rules live in ReportListe,
// ListaEtichette and Etichette; the window reads its controls, calls them
// and shows the answer.

#include "db/Connection.h"
#include "reports/lists/Etichette.h"
#include "reports/lists/ReportListe.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace bn {

class GrigliaReport;
class ModelloTesti;
class PrintableGrid;
class PrintableList;
class stMultiButton;

// What the lists window reaches of other areas, installed by app/: the
// article picker, the arrival and transfer searches and the label printer's
// serial set-up. The article and arrival searches answer the chosen code or
// id, the transfer search the chosen row (id first, the sending supplier
// fifth); nothing chosen gives the empty answer.
struct FinestreListe {
    std::function<QString(db::Connection&, QWidget*)> cercaArticolo;
    std::function<QString(QWidget*)> cercaArrivo;
    std::function<QStringList(QWidget*)> cercaTrasferimento;
    std::function<void(QWidget*, const QString& stampante)> configuraESCPOS;
    // The prints of a list and of a grid (the shell's print dialogs by default).
    std::function<void(PrintableList&, const QString& titolo)> stampaLista;
    std::function<void(PrintableGrid&, const QString& titolo)> stampaGriglia;
};
FinestreListe& finestreListe();

class frmStampe : public QWidget {
    Q_OBJECT
public:
    explicit frmStampe(QWidget* parent = nullptr);
    ~frmStampe() override;

    db::Connection& connessione() { return m_conn; }

    QTabBar* TabStrip1 = nullptr;
    QWidget* picListini = nullptr;
    QWidget* picBarcode = nullptr;
    QWidget* picCLi = nullptr;
    QWidget* picMagazzino = nullptr;

    // Price lists.
    // The price list: the rows read, compact, formatted as they show.
    QTreeView* LVLis = nullptr;
    ModelloTesti* modelloListino() const;
    QGroupBox* Frame1 = nullptr;
    QLabel* lbCategoria1 = nullptr;
    QLabel* lbCategoria2 = nullptr;
    QComboBox* cbCat1 = nullptr;
    QComboBox* cbCat2 = nullptr;
    stMultiButton* cmdAggiornaListino = nullptr;
    stMultiButton* cmdAvviaStampaListini = nullptr;

    // Labels.
    QTreeWidget* LV = nullptr;
    QWidget* picDati = nullptr;
    QLineEdit* txCodArt = nullptr;
    QLabel* lbDesArt = nullptr;
    QComboBox* cbSpec1 = nullptr;
    QComboBox* cbSpec2 = nullptr;
    QLineEdit* txQuantita = nullptr;
    QLineEdit* txPrezzo = nullptr;
    QLabel* lbBarcode = nullptr;
    std::array<QLabel*, 5> Label1{}; // 0, 1, 3, 4 used
    QLabel* lbSpec1 = nullptr;
    QLabel* lbSpec2 = nullptr;
    stMultiButton* cmdAggiungiRiga = nullptr;
    stMultiButton* cmdEliminaRiga = nullptr;
    stMultiButton* cmdConfermaRiga = nullptr;
    stMultiButton* cmdDaArrivo = nullptr;
    stMultiButton* cmdListaDaTrasferimento = nullptr;
    stMultiButton* cmdCategoria = nullptr;
    stMultiButton* cmdStampaEtichette = nullptr;
    QCheckBox* ckNoPrezzo = nullptr;
    stMultiButton* cmdImpostaESCPOS = nullptr;
    stMultiButton* cmdStampaESCPOS = nullptr;

    // Customers and suppliers.
    QTreeWidget* LVCli = nullptr;
    std::array<stMultiButton*, 9> opTipoCli{};
    stMultiButton* cmdStampaClienti = nullptr;

    // Stock reports.
    std::array<QLabel*, 4> Label{};
    QComboBox* cbTipoStampa = nullptr;
    QWidget* picData = nullptr;
    QDateEdit* dpData = nullptr;
    QWidget* picInventari = nullptr;
    QComboBox* cbInventari = nullptr;
    QWidget* Picture = nullptr;
    std::array<stMultiButton*, 2> opCosto{};
    stMultiButton* cmdAggiornaMag = nullptr;
    GrigliaReport* iGridStaMag = nullptr;
    stMultiButton* cmdStampaMagazzino = nullptr;
    stMultiButton* cmdExportGiacenze = nullptr;

    // Handlers, public so that tests drive them as a click would.
    void TabStrip1_Click();
    void ListaArticoli();
    void cmdAvviaStampaListini_Click();
    void opTipoCli_Click(int index);
    void ListaClienti();
    void cmdStampaClienti_Click();
    void cbTipoStampa_Click();
    void opCosto_Click(int index);
    void cmdAggiornaMag_Click();
    void cmdStampaMagazzino_Click();
    void cmdExportGiacenze_Click();

    void cmdAggiungiRiga_Click();
    void txCodArt_LostFocus();
    void cmdConfermaRiga_Click();
    void cmdEliminaRiga_Click();
    void LV_ItemClick();
    void cbSpec_Click();
    void txCodArt_DblClick();
    void cmdStampaESCPOS_Click();
    void cmdDaArrivo_Click();
    void cmdCategoria_Click();
    void cmdListaDaTrasferimento_Click();
    void cmdImpostaESCPOS_Click();

    // The label list's rows as the prints read them.
    std::vector<etichette::RigaEtichetta> righeEtichette() const;
    // Appends a row to the label list.
    void aggiungiRigaEtichetta(const etichette::RigaEtichetta& r);
    void sostituisciRigheEtichette(const std::vector<etichette::RigaEtichetta>& righe);

    int sceltaClienti() const { return m_sceltaCli; }
    int sceltaCosto() const { return m_sceltaCosto; }
    bool caricata() const { return m_caricata; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void creaListini();
    void creaBarcode();
    void creaClienti();
    void creaMagazzino();
    void Form_Load();
    void svuotaRiga();
    void scriviRiga(QTreeWidgetItem* item);
    void aggiungiBarcodeScelti(const QString& risultato);
    QString codiceSpec(const QComboBox& c) const;
    QString descrizioneSpec(const QComboBox& c) const;
    void colora(std::initializer_list<stMultiButton*> gruppo, stMultiButton* scelto);

    // The price list: its articles' codes in order, compact; their rows
    // read a page at a time as the list shows them or a print reads them,
    // the last few pages kept.
    std::vector<TestiCompatti::Rif> m_codiciListino;
    TestiCompatti m_testiListino;
    struct PaginaListino {
        int numero = -1;
        std::vector<liste::RigaListino> righe;
    };
    std::vector<PaginaListino> m_pagineListino; // the latest used last
    bool m_listinoGuasto = false;               // a page failed: no other is tried
    QString m_catListino1, m_catListino2;       // the categories the list was read for
    // The whole list, read once pages are asked one after the other (a
    // print of the whole list): one pass over the tables gives every row
    // faster than pages. A row whose code is not the list's at its place
    // (the articles changed since) is still read with its page.
    struct VoceListino {
        TestiCompatti::Rif codice, descrizione;
        double costo, costoMedio, prezzo;
    };
    std::vector<VoceListino> m_listinoIntero;
    TestiCompatti m_testiIntero;
    bool m_inStampa = false;    // a print is reading the list
    bool m_interoLetto = false; // read, or tried, for this print
    int m_ultimaPagina = -1;
    int m_pagineDiSeguito = 0;
    liste::RigaListino m_rigaIntera;
    const liste::RigaListino* rigaListino(int riga);
    void lasciaListinoIntero();
    void svuotaListino();

    db::Connection m_conn;
    bool m_aperta = false;
    bool m_caricata = false;
    bool m_caricamento = false; // several chosen barcodes being added
    bool m_inBlocco = false;    // the list being filled from a search
    int m_sceltaCli = 0;
    int m_sceltaCosto = 1;
};

} // namespace bn
