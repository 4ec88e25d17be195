#pragma once

#include "db/Connection.h"
#include "masterdata/articles/SchedaArticolo.h"
#include "masterdata/common/CampiColonna.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;
class QRadioButton;
class QTreeWidget;

namespace bn {

class stMultiButton;
class frmCercaArticoli;

// The article card: one article at a time with its variants, kit components
// and promotional prices. The controls hold the card; the storage is
// SchedaArticolo's. A value set from code runs the same reaction as a user's
// change when it actually changes (Qt's change signals), and clearing and
// loading end with the card unchanged.
class frmArticoli : public QWidget {
    Q_OBJECT
public:
    explicit frmArticoli(QWidget* parent = nullptr);
    ~frmArticoli() override;

    void LeggiArticoloSuForm(const QString& codice);
    void FormClear();
    // "nuovo": asks about unsaved changes, clears the card, new-article mode.
    void cmdNuovo_Click();
    void cmdSalva_Click();
    void cmdClona_Click();
    void cmdElimina_Click();
    void cmdEsci_Click();
    void cmdCerca_Click();
    void cmdPrezziPromo_Click();
    void cmdNuovaPromo_Click();
    void cmdSalvaPromo_Click();
    void cmdEliminaPromo_Click();
    // The tools around the card: the category editors (livello 1 or 2),
    // the special offers, the barcode list and the bulk price changes.
    void cmdBrowse_Click(int livello);
    void cmdOfferteSpeciali_Click();
    void cmdAssociazioniBarcode_Click();
    void cmdModificaPrezzi_Click();

    // The picker that opened the window and waits for its exit button.
    // Its exit button shows, in the place of "buoni sconto".
    void setRicercaChiamante(frmCercaArticoli* ricerca);
    // Stops a bulk barcode generation before its next article ("k").
    void richiediStop() { m_stopRichiesto = true; }
    void generaBarcodeMancanti();

    // The kit panel's row editor.
    void txCodArtDB_LostFocus();
    void LVDB_Click();
    void cmdNuovaRiga_Click();
    void cmdConfermaRiga_Click();
    void cmdEliminaRiga_Click();

    // The card's boxes and the columns they are bound to.
    const campi::CampiColonna& campiColonna() const { return m_campi; }

    db::Connection& connessione() { return m_conn; }
    bool modoNuovo() const;

    // Article data.
    QLineEdit* txCodice = nullptr;
    QLabel* lbCodVuoto = nullptr;
    QLineEdit* txBarcode = nullptr;
    QLabel* lbBarcode2 = nullptr;
    QCheckBox* ckIsService = nullptr;
    QCheckBox* ckBloccato = nullptr;
    QCheckBox* ckNascosto = nullptr;
    QComboBox* cbFornitore = nullptr;
    QComboBox* cbCodFor = nullptr;
    QComboBox* cbReparti = nullptr;
    QComboBox* cbIVA = nullptr;
    QCheckBox* ckAbiIvaRid = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QLineEdit* txDescBreve = nullptr;
    QLabel* lbCat1 = nullptr;
    QComboBox* cbCat1 = nullptr;
    stMultiButton* cmdBrowse1 = nullptr;
    QLabel* lbCosto = nullptr;
    QLineEdit* txCosto = nullptr;
    QComboBox* cbUdmAcq = nullptr;
    std::array<QRadioButton*, 2> opRicMar{};
    QLineEdit* txRicMar = nullptr;
    QLabel* lbCat2 = nullptr;
    QComboBox* cbCat2 = nullptr;
    stMultiButton* cmdBrowse2 = nullptr;
    QLineEdit* txPrezzo = nullptr;
    QComboBox* cbUDMVen = nullptr;
    QLineEdit* txUDM_REL = nullptr;
    QCheckBox* ckHaDB = nullptr;
    stMultiButton* cmdDB = nullptr;
    QComboBox* cbOfferteSpeciali = nullptr;
    stMultiButton* cmdOfferteSpeciali = nullptr;
    stMultiButton* cmdPrezziPromo = nullptr;

    // Variants.
    QWidget* frSpecifiche = nullptr;
    std::array<QTreeWidget*, 2> LVSpec{};
    QLabel* lbDesSpec1 = nullptr;
    QCheckBox* ckSel0 = nullptr;
    stMultiButton* cmdTabSpec1 = nullptr;
    QWidget* picSpec2 = nullptr;
    QLabel* lbDesSpec2 = nullptr;
    QCheckBox* ckSel1 = nullptr;
    stMultiButton* cmdTabSpec2 = nullptr;

    // Kit components.
    QGroupBox* FrDB = nullptr;
    QTreeWidget* LVDB = nullptr;
    stMultiButton* cmdNuovaRiga = nullptr;
    stMultiButton* cmdEliminaRiga = nullptr;
    stMultiButton* cmdConfermaRiga = nullptr;
    stMultiButton* cmdNascondiDB = nullptr;
    QWidget* picDatiDB = nullptr;
    QLineEdit* txCodArtDB = nullptr;
    QLabel* lbDesArtDB = nullptr;
    QLineEdit* txQuaDB = nullptr;
    QLineEdit* txPreComp = nullptr;

    // Promotional prices.
    QGroupBox* frPrezziPromo = nullptr;
    QTreeWidget* LVPrezzi = nullptr;
    stMultiButton* cmdNuovaPromo = nullptr;
    stMultiButton* cmdEliminaPromo = nullptr;
    stMultiButton* cmdSalvaPromo = nullptr;
    stMultiButton* cmdNascondi = nullptr;
    QWidget* picDati = nullptr;
    QDateEdit* dpDaData = nullptr;
    QDateEdit* dpAData = nullptr;
    QLineEdit* txPrezzoPromo = nullptr;

    // The right-hand column.
    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdClona = nullptr;
    QCheckBox* ckBloccaRicMar = nullptr;
    stMultiButton* cmdCerca = nullptr;
    QCheckBox* ckBarcode = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdAssociazioniBarcode = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdImportaArticoli = nullptr;
    stMultiButton* cmdModificaPrezzi = nullptr;
    stMultiButton* cmdBuoniSconto = nullptr;
    stMultiButton* cmdEsci = nullptr;
    QWidget* picBlocca = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void costruisci();
    void collegaStrumenti();
    void apri();
    void segnaModificato();
    // True when nothing is unsaved or the operator lets the changes go.
    bool perditaModificheConfermata();
    // Loaded-article mode: the code fixed, the tools of a stored article on.
    void modoCaricato();
    // Brings a variant list in line with its value table: new values come
    // unticked, values gone from the table go, the others keep their mark
    // (all unticked with azzera).
    void RefreshSpec(int livello, bool azzera);
    void filtraVarianti(int livello);
    void cmdTabSpec_Click(int livello);
    void mostraPercentuale();
    void prezzoDaPercentuale();
    void costoDaPrezzo();
    double aliquotaScelta() const;
    void txCosto_Change();
    void txPrezzo_Change();
    void txUDM_REL_Change();
    void ImpostaRapporto();
    void cbReparti_Click();
    void ckBloccato_Click();
    articoli::DatiArticolo datiScheda() const;
    void impostaBloccato(bool valore);
    void mostraPromo(QTreeWidgetItem* voce);
    void riempiPromo(const QList<articoli::PrezzoPromo>& promo);
    bool catenaBloccata() const;

    db::Connection m_conn;
    frmCercaArticoli* m_ricerca = nullptr;
    bool m_percentualeInCorso = false;
    bool m_guardiaImporti = false;
    bool m_caricamento = false;
    bool m_letturaFallita = false;
    bool m_generazioneInCorso = false;
    bool m_stopRichiesto = false;
    int m_rigaDB = -1;
    campi::CampiColonna m_campi;
};

} // namespace bn
