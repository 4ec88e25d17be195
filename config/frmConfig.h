#pragma once

#include "config/NegozioConfig.h"
#include "config/RepartiTotali.h"
#include "config/SalvataggioConfig.h"
#include "config/TastiPagine.h"
#include "core/ImpostazioniDatabase.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QEventLoop;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// The database settings the dialog's frame describes.
using DatiDatabase = ImpostazioniDatabase;

// What the dialog needs of the start-up and of the e-invoice area, installed
// by the program: the connection string of a database frame, the storing of
// the database settings, the making of a new database file, and the
// province and tax-regime code lists (code, description).
struct ServiziConfig {
    std::function<std::optional<QString>(const DatiDatabase&)> stringaConnessione;
    std::function<bool(const DatiDatabase&)> salvaDatabase;
    std::function<DatiDatabase()> databaseCorrente;
    // Makes a new database file; false, with the reason and what to do in
    // the text, when it cannot.
    std::function<bool(const QString& file, QString* errore)> creaDatabase;
    std::function<QList<QPair<QString, QString>>()> province;
    std::function<QList<QPair<QString, QString>>()> regimiFiscali;
};
void impostaServiziConfig(ServiziConfig servizi);
const ServiziConfig& serviziConfig();

class frmConfig;
// The configuration tools behind the window's tool buttons (by the button's
// objectName); until they are installed a click says they are not available.
using StrumentoConfig = std::function<void(frmConfig&, const QString& pulsante)>;
void impostaStrumentoConfig(StrumentoConfig strumento);
// The model list's click: shows the port list or the address boxes.
using LayoutModello = std::function<void(frmConfig&, int modello)>;
void impostaLayoutModello(LayoutModello layout);
void layoutModelloPredefinito(frmConfig& f, int modello);

// "Configurazione": the configuration area of an administrator. Five pages
// (general, departments, totals, fast keys, key pages) and four option
// panels on the general page; each group of settings is loaded when the
// window opens and written by the save only when its mark is set.
class frmConfig : public QWidget {
    Q_OBJECT
public:
    explicit frmConfig(QWidget* parent = nullptr);
    ~frmConfig() override;

    // The database-only view that start-up shows when the database settings
    // are missing or do not open: the database frame alone, with "annulla".
    // Its save tests the connection and writes the database settings only,
    // as no operator has logged in and the other settings are not read yet.
    void vistaSoloDatabase();
    // Shows that view as a window of its own and waits until it closes: true
    // when settings that open were saved, false when the user gave up.
    bool eseguiSoloDatabase();

    // Runs the save; whether it reached its end.
    bool salva();

    SegniModifica segni;
    bool pagineCaricate() const { return m_pagineCaricate; }

    // Page switch and panel switch.
    void mostraPagina(const QString& chiave);
    void mostraPannello(int indice);

    QTabWidget* TabStrip = nullptr;
    QWidget* picGenerali = nullptr;
    QWidget* picReparti = nullptr;
    QWidget* picTotali = nullptr;
    QWidget* picTastiRapidi = nullptr;
    QWidget* picPagine = nullptr;

    // database frame
    QGroupBox* frDB = nullptr;
    std::array<QRadioButton*, 3> opDB{};
    QLabel* lbDataPath = nullptr;
    stMultiButton* cmdBrowseDataPath = nullptr;
    QWidget* picDBSQL = nullptr;
    QLineEdit* txServer = nullptr;
    QLineEdit* txUser = nullptr;
    QLineEdit* txPassword = nullptr;
    QCheckBox* ckTrusted = nullptr;
    QLineEdit* txDBName = nullptr;
    QCheckBox* ckCrea = nullptr;

    // register frame
    QGroupBox* frRegCassa = nullptr;
    std::array<QRadioButton*, 3> opRegistratore{};
    QLabel* lbNumReg = nullptr;
    QComboBox* cbNumReg = nullptr;
    QWidget* picRegistratore = nullptr;
    QComboBox* lstModelli = nullptr;
    QCheckBox* ckRT = nullptr; // the register works as RT: [PARAMETRI] RT of banconova.ini
    QComboBox* lstCom = nullptr;
    QLabel* lblPorta = nullptr; // "Label 1"
    QLineEdit* txIP = nullptr;
    QLineEdit* txPort = nullptr;
    QWidget* picRiceFis = nullptr;
    QWidget* PicDatiRicFis = nullptr;
    QComboBox* cbStampanteRicevute = nullptr;
    QComboBox* cbStampanteNonFiscale = nullptr;
    QLineEdit* txAltezzaRicFisc = nullptr;

    // option panels
    std::array<QRadioButton*, 4> opDati{};
    QStackedWidget* pannelli = nullptr;
    QGroupBox* frGenerali = nullptr;
    QGroupBox* frDatiPV = nullptr;
    QGroupBox* frPeriodiche = nullptr;
    QGroupBox* frAggiuntivi = nullptr;
    QGroupBox* frNomi = nullptr;
    QLineEdit* txCarMer1 = nullptr;
    QLineEdit* txCatMer2 = nullptr;
    QLineEdit* txSpec1 = nullptr;
    QLineEdit* txSpec2 = nullptr;
    std::array<QRadioButton*, 3> opSchermo{};
    QCheckBox* ckMonopoli = nullptr;
    QCheckBox* ckBackup = nullptr;
    QCheckBox* ckPulizia = nullptr;
    QLabel* lbBackupPath = nullptr;
    QComboBox* cbTipoNumerazione = nullptr;

    // store record and e-invoice boxes, by column
    QLineEdit *txCodPV = nullptr, *txRagSoc = nullptr, *txRigaMarchio = nullptr, *txIndirizzo = nullptr,
              *txCAP = nullptr, *txCitta = nullptr, *txPIVA = nullptr, *txTel = nullptr, *txFax = nullptr,
              *txMail = nullptr, *txWWW = nullptr, *txUltimaRiga = nullptr;
    QLineEdit *txCodiceFiscale = nullptr, *txPEC = nullptr, *txCodDest = nullptr,
              *txCapitaleSociale = nullptr, *txNumeroREA = nullptr, *txComune = nullptr, *txCAPSede = nullptr,
              *txIndirizzoSede = nullptr;
    QComboBox *cbProvincia = nullptr, *cbProvinciaRea = nullptr, *cbRegimeFiscale = nullptr;
    QCheckBox *ckSocioUnico = nullptr, *ckLiquidazione = nullptr, *ckAbilitaFatturaElettronica = nullptr;

    // departments
    QGroupBox* frMonopoli = nullptr;
    std::array<QLineEdit*, 8> txDesRep{}, txRepRDC{}, txIva{};
    std::array<QComboBox*, 8> cbIva{};
    std::array<QCheckBox*, 8> ckMonopolio{};
    std::array<stMultiButton*, 8> stRep{};

    // totals
    std::array<QLineEdit*, 6> txDesTOT{}, txGiorni{};
    std::array<QComboBox*, 7> cbTotali{};
    std::array<QCheckBox*, 6> ckInCassa{}, ckPagato{};
    std::array<QComboBox*, 6> cbMezzoPagFE{};
    std::array<stMultiButton*, 7> stTot{};
    QLineEdit* txMaxTotale = nullptr;

    // fast keys
    QTreeWidget* LVTasti = nullptr;
    QWidget* picDatiArt = nullptr;
    QLineEdit *txCodArt = nullptr, *txDesArt = nullptr, *txPrezzo = nullptr, *txDesTasArt = nullptr,
              *txImgPath = nullptr;
    QComboBox* cbRepTasto = nullptr;
    QComboBox* cbPagina = nullptr;
    QCheckBox* ckPesata = nullptr;
    stMultiButton* cmdKey = nullptr;
    stMultiButton *cmdAddTasto = nullptr, *cmdDelTasto = nullptr, *cmdOKTasto = nullptr;

    // pages
    std::array<QLineEdit*, 8> txDesPag{}, txImgPag{};
    std::array<stMultiButton*, 8> cmdPag{};

    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdOperatori = nullptr;
    stMultiButton* cmdAnnulla = nullptr; // the database-only view's way out
    QWidget* tastiFinestra = nullptr;    // the window's keys beside the tabs

    // The rows of the pages, as the save writes them.
    DatiNegozio datiNegozio() const;
    PaginaRepartiTotali datiRepartiTotali() const;
    std::vector<RigaTasto> datiTasti() const;
    std::array<PaginaTasti, 8> datiPagine() const;
    // Refills the VAT lists (after the VAT table was edited).
    void ricaricaIva();
    // The dialog's connection, lent to its tools.
    db::Connection* connessione() const { return m_conn.get(); }
    DatiDatabase datiDatabase() const;

    // The key editor.
    void aggiungiTasto();
    void eliminaTasto();
    bool confermaTasto();
    void selezionaTasto(int riga);

private:
    class Passi;

    QWidget* creaGenerali();
    QWidget* creaDatabase();
    QWidget* creaRegistro();
    QWidget* creaPannelloGenerale();
    QWidget* creaPannelloNegozio();
    QWidget* creaPannelloPeriodiche();
    QWidget* creaPannelloFE();
    QWidget* creaReparti();
    QWidget* creaTotali();
    QWidget* creaTasti();
    QWidget* creaPagine();
    stMultiButton* pulsante(const QString& nome, const QString& didascalia);
    QCheckBox* casella(const QString& nome, const QString& didascalia, bool traduci = true);
    QLineEdit* casellaTesto(const QString& nome, int larghezza = 0);

    void carica();
    void caricaRegistro();
    void modoRegistro(int modo);
    void caricaDatabase();
    void sceltaDatabase(int indice);
    void mostraImmagine(stMultiButton* b, const QString& nome);

    void segnaDB();
    void segnaNomi();
    void segnaGenerali();
    void segnaNegozio();
    void segnaRepartiTotali();
    void segnaTasti();
    void segnaPagine();

    void focus(const QString& nomeControllo);

    void closeEvent(QCloseEvent* e) override;

    bool m_pagineCaricate = false;
    bool m_caricamento = false;
    bool m_soloDatabase = false;
    bool m_databaseSalvato = false;
    QEventLoop* m_attesa = nullptr;
    std::unique_ptr<db::Connection> m_conn;
};

} // namespace bn
