#pragma once

#include "sales/MappaTasti.h"
#include "sales/TastiRapidi.h"
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"

#include "base/Currency.h"
#include "db/Connection.h"

#include <QHash>
#include <QKeyCombination>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTreeWidget;

namespace bn {

namespace ristorante {
enum class EsitoPresaConto;
}

class stMultiButton;

// A meal-voucher type (BUONIPASTO row).
struct TipoBuonoPasto {
    int32_t Codice = 0;
    QString Descrizione;
    Currency Importo;
};

// What the customer box says while no customer is chosen. It is the box's
// text, not a placeholder: entering the box selects it, so typing replaces it.
QString promptCliente();

// The sales screen: the controls of the till over the sale model. The window
// shows what the model holds (rows in both lists, the editor, the totals,
// the modes as key colours) and forwards every key to it; the rules live in
// the model.
class frmVendita : public QWidget, private AzioniVendita {
    Q_OBJECT
public:
    explicit frmVendita(QWidget* parent = nullptr);
    ~frmVendita() override;

    Vendita& vendita() { return *m_vendita; }
    db::Connection& connessione() { return m_conn; }

    // The layouts: 4:3 (800 x 600 main window) and wide (16:9). Chosen at
    // load from the main window's width / height.
    enum class Layout { Normale, Largo };
    static Layout layoutPerRapporto(double larghezzaSuAltezza);
    Layout layout() const { return m_layout; }
    void impostaLayout(Layout layout);

    // The weight for a weighed fast key, in kilograms; nullopt with the
    // reason in *errore when there is none. By default no scale is
    // configured.
    std::function<std::optional<double>(QString* errore)> letturaPeso;

    // --- what the keys do ---
    void cmdEnter_Click();
    void cmdKeyNum_Click(int Index);
    void cmdPag_Click(int Index);
    void tastoRapido_Click(int Index);
    void stSubt_Click();
    void cmdDes_Click();
    void cmdOmaggio_Click();
    void cmdStorno_Click();
    void cmdMerceResa_Click();
    void cmdAzzera_Click();
    void txCodice_LostFocus();
    // Writes the editor's fields into a new row.
    void confermaRiga();
    void stTot_Click(int Index);
    void stRep_Click(int Index);
    void cmdFattura_Click();
    void cmdReso_Click();
    void cmdVNF_Click();
    void cmdComanda_Click();
    void cmdPacchetti_Click();
    void cmdEmettiBuono_Click();
    void cmdNotaCred_Click();
    void cmdBuonoPasto_Click(int Index);
    void cmdAnnulla_Click();
    void cmdSospendi_Click();
    void cmdCaricaSospese_Click();
    void cmdCaricaOrdine_Click();
    void cmdTavoli_Click();
    void cmdReprint_Click();
    void cmdVisuVen_Click();
    void cmdPLister_Click();
    void cmdCercaCli_Click();
    void cmdNuovoCliente_Click();
    void cmdUsaPunti_Click();
    void cmdVediPacchetti_Click();
    // One kitchen ticket per department of the saved sale NumVen.
    void StampaScontriniComanda(int32_t NumVen);
    // The bill of a restaurant table (its document's TV_ID) loaded for
    // payment in place of the sale on the screen; a bill not taken leaves
    // the screen empty and is told, and the answer says why.
    ristorante::EsitoPresaConto CaricaTavolo(int32_t idTavolo);
    // The packages frame (Pacchetti.cpp).
    void ShowPacchetti();
    void cmdScarica_Click();
    void cmdPacchettiAnnulla_Click();
    // The customer strip (ClienteSullaVendita.cpp).
    void cbCliente_Click();
    void cbCliente_Change();
    // The key map: true when the key had a function (and was used).
    bool Form_KeyDown(QKeyCombination tasto);
    void setMappaTasti(MappaTasti mappa) { m_mappa = std::move(mappa); }

    // Shows the model's state on the controls.
    void aggiorna();
    // The amounts of the total boxes, and the quantity, price and amounts
    // of the row strip, shown whole: a box's font shrinks for an amount
    // wider than the box (9.999.999,99).
    void adattaImporti();
    // What follows a stored sale: its prints and the reset of the screen.
    void dopoSalvataggio(const QString& tipoDoc, const VenditaSalvata& salvata);
    int paginaCorrente() const { return m_pagina; }

    // --- form variables ---
    bool mFocusCliente = false;
    std::array<TipoBuonoPasto, 23> mTipiBuonoPasto{};
    bool mNessunTipoBuono = true;

    // --- controls ---
    QWidget* picReg = nullptr;
    QTreeWidget* LV = nullptr;
    QTreeWidget* lvSco = nullptr;
    QLineEdit* txInput = nullptr;
    std::array<stMultiButton*, 16> cmdKeyNum{};
    stMultiButton* cmdEnter = nullptr;
    QLineEdit* txCodice = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QLineEdit* txDesBreve = nullptr;
    QLineEdit* txQuantità = nullptr;
    QLineEdit* txPrezzo = nullptr;
    QLineEdit* txSconto = nullptr;
    std::array<QComboBox*, 2> cbSpec{};
    QComboBox* cbIVA = nullptr;
    QLabel* lbPreLis = nullptr;
    QLabel* lbTotRiga = nullptr;
    QLabel* lbCodPromo = nullptr;
    QLabel* lbPuntiRiga = nullptr;
    QLabel* lbServizio = nullptr;
    std::array<QRadioButton*, 8> opRep{};
    std::array<stMultiButton*, 8> stRep{};
    std::array<stMultiButton*, 7> stTot{};
    std::array<stMultiButton*, 8> cmdPag{};
    std::array<stMultiButton*, 24> cmdTasto{}; // the fast keys of the page shown
    stMultiButton* stSubt = nullptr;
    stMultiButton* cmdDes = nullptr;
    stMultiButton* cmdOmaggio = nullptr;
    stMultiButton* cmdAzzera = nullptr;
    stMultiButton* cmdFattura = nullptr;
    stMultiButton* cmdReso = nullptr;
    stMultiButton* cmdVNF = nullptr;
    stMultiButton* cmdStorno = nullptr;
    stMultiButton* cmdComanda = nullptr;
    stMultiButton* cmdPacchetti = nullptr;
    stMultiButton* cmdMerceResa = nullptr;
    stMultiButton* cmdEmettiBuono = nullptr;
    stMultiButton* cmdNotaCred = nullptr;
    stMultiButton* cmdSospendi = nullptr;
    stMultiButton* cmdCaricaSospese = nullptr;
    stMultiButton* cmdCaricaOrdine = nullptr;
    stMultiButton* cmdTavoli = nullptr;
    stMultiButton* cmdReprint = nullptr;
    stMultiButton* cmdVisuVen = nullptr;
    stMultiButton* cmdPLister = nullptr;
    QLabel* lbTotale = nullptr;
    QLabel* lbDaPagare = nullptr;
    QLabel* lbPagato = nullptr;
    QLabel* lbResto = nullptr;
    QLabel* lbSconto = nullptr;
    QLabel* lbPuntiCli = nullptr;
    QLabel* lbPuntiVen = nullptr;
    QLabel* lbNumSco = nullptr;
    QLabel* lbNumFatt = nullptr;
    QLabel* lbGuida = nullptr;
    QComboBox* cbCliente = nullptr;
    QComboBox* cbCodCli = nullptr;
    stMultiButton* cmdCercaCli = nullptr;
    stMultiButton* cmdNuovoCliente = nullptr;
    stMultiButton* cmdUsaPunti = nullptr;
    stMultiButton* cmdVediPacchetti = nullptr;
    QGroupBox* frPacchetti = nullptr;
    std::array<QRadioButton*, 2> opPacchetti{};
    QTableWidget* iGridPacchetti = nullptr;
    stMultiButton* cmdScarica = nullptr;
    stMultiButton* cmdPacchettiAnnulla = nullptr;
    QGroupBox* frTipoBuono = nullptr;
    std::array<stMultiButton*, 22> cmdBuonoPasto{};
    stMultiButton* cmdAnnulla = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // AzioniVendita: what the model asks of the screen.
    void cercaCliente(const QString& testo) override;
    void selezionaClienteCard(const QString& codice) override;
    void scegliCliente(const QString& chiave) override;
    void pagamento(int indice) override;
    void salvaVendita(const QString& tipoDoc) override;
    void emettiBuono() override;
    bool ricaricaCarta(const QString& codice) override;

    void creaControlli();
    bool clienteEvento(QEvent* event);
    void collegaPacchetti();
    void clienteDaDocumento(const QString& chiave);
    void rinnovaPresaSospesa();
    void eliminaSospesaAzzerata();
    void scegliChiaveCliente(const QString& chiave, Qt::CaseSensitivity maiuscole);
    void Form_Load();
    void caricaTotali();
    void caricaReparti();
    void caricaBuoniPasto();
    void caricaIva();
    void impostaDidascalie();
    void collega();
    void disponi();
    void posiziona(QWidget* w, int x, int y, int larghezza, int altezza);
    void applicaScala();
    void adattaDidascalie();
    QPixmap immagineTasto(const QString& nome);
    void controlliDaEditor();
    void editorDaControlli();
    // The quantity the cashier typed in the q.tà box since the editor last
    // showed one, none when not typed or not a quantity.
    std::optional<double> quantitaDigitata() const;
    void mostraTasti();
    void inputDaControllo();
    bool testoModificabile(QObject* o) const;
    bool ricevutoPerPrimo(QObject* watched) const;

    db::Connection m_conn;
    std::unique_ptr<Vendita> m_vendita;
    TastiRapidi m_tasti;
    QHash<QString, QPixmap> m_immagini; // pictures of the keys, by file name
    MappaTasti m_mappa;
    Layout m_layout = Layout::Normale;
    int m_pagina = 0; // index of the page shown (0 to 7)
    std::vector<const TastoRapido*> m_tastiMostrati;
    int m_tastiPerPagina = 15;
    QSize m_disegno{800, 544};
    int m_pxTotali = 26; // the font of the total and due boxes at this size
    QHash<QWidget*, QRect> m_posizioni;
    std::vector<QLabel*> m_didascalieTotali;
    std::vector<RigaVendita> m_righeMostrate; // the sale's rows as both lists show them
    bool m_quantitaDigitata = false;          // txQuantità edited by the cashier
};

} // namespace bn
