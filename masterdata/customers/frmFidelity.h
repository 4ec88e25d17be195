#pragma once

#include "db/Connection.h"
#include "masterdata/customers/CarteFidelity.h"
#include "masterdata/customers/RegoleFidelity.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTreeWidget;

namespace bn {

class stMultiButton;
namespace clienti {
class ModelloCategorie;
}

// The loyalty window: a customer's points, the loyalty rules, gift cards and
// prepaid cards, one tab each. The toolbar opens it for administrators and
// supervisors; the sales screen opens it on the points tab without the
// rules (apriDaVendita) and waits while it is visible.
class frmFidelity : public QWidget {
    Q_OBJECT
public:
    explicit frmFidelity(QWidget* parent = nullptr);
    ~frmFidelity() override;

    // The sales screen's points key: no rules tab, the way back shown, the
    // sale's customer typed into the customer box.
    void apriDaVendita(const QString& testoCliente);

    // Handlers, named after their controls.
    void TabStrip1_Click(int indice);
    void cbCliente_Change(int indice);
    void cbCliente_Click(int indice);
    void cmdSalvaUsoPunti_Click();
    void cmdAddPunti_Click();
    void cmdTorna_Click();
    void cmdNuovaRiga_Click();
    void LVImpostazioni_Click();
    void txCodArt_LostFocus();
    void cmdConferma_Click();
    void cmdEliminaRiga_Click();
    void ckAttivaGenerali_Click();
    void cmdSalvaImpostazioniFidelity_Click();
    void cmdAggiornaGift_Click();
    void cmdAggiornaScalare_Click();
    void txGiftCard_LostFocus();
    void txCodiceCard_LostFocus();
    void cmdMovimento_Click(int quale); // 0 load gift, 1 unload gift, 2 load prepaid, 3 unload prepaid
    void cmdSposta_Click();

    db::Connection& connessione() { return m_conn; }
    const clienti::RegoleFidelity& regole() const { return m_regole; }
    // The replacement dialog: given the amount, the new code or empty.
    static std::function<QString(db::Connection&, Currency)> chiediNuovaCard;

    QTabWidget* TabStrip1 = nullptr;
    QWidget* picPunti = nullptr;
    QWidget* picImpostazioni = nullptr;
    QWidget* picGift = nullptr;
    QWidget* picScalare = nullptr;
    std::array<QComboBox*, 2> cbCliente{};
    std::array<QComboBox*, 2> cbCodCli{};
    QTreeWidget* LVPunti = nullptr;
    QLabel* lbPuntiDisponibili = nullptr;
    QLineEdit* txPuntiUsati = nullptr;
    stMultiButton* cmdSalvaUsoPunti = nullptr;
    stMultiButton* cmdAddPunti = nullptr;
    stMultiButton* cmdTorna = nullptr;
    QTreeWidget* LVImpostazioni = nullptr;
    stMultiButton* cmdNuovaRiga = nullptr;
    stMultiButton* cmdEliminaRiga = nullptr;
    stMultiButton* cmdConferma = nullptr;
    QWidget* picDati = nullptr;
    QLineEdit* txCodArt = nullptr;
    QLabel* lbDesArt = nullptr;
    QLineEdit* txSconto = nullptr;
    QLineEdit* txPunti = nullptr;
    QLabel* lbCat1 = nullptr;
    QLabel* lbCat2 = nullptr;
    QTableView* iGridCat1 = nullptr;
    QTableView* iGridCat2 = nullptr;
    QCheckBox* ckAttivaGenerali = nullptr;
    QWidget* picGenerali = nullptr;
    QLineEdit* txPuntiEuro = nullptr;
    QLineEdit* txEuroPunti = nullptr;
    stMultiButton* cmdSalvaImpostazioniFidelity = nullptr;
    QLineEdit* txGiftCard = nullptr;
    QTableWidget* iGridGift = nullptr;
    stMultiButton* cmdAggiornaGift = nullptr;
    stMultiButton* cmdStampaListaGift = nullptr;
    stMultiButton* cmdStampaListaScalare = nullptr;
    stMultiButton* cmdAggiungiAGift = nullptr;
    stMultiButton* cmdTogliAGift = nullptr;
    QLineEdit* txImportoGift = nullptr;
    QLabel* lbSaldoGift = nullptr;
    QLineEdit* txCodiceCard = nullptr;
    QTableWidget* iGridScalare = nullptr;
    stMultiButton* cmdAggiornaScalare = nullptr;
    stMultiButton* cmdAggiungiAScalare = nullptr;
    stMultiButton* cmdTogliDaScalare = nullptr;
    stMultiButton* cmdSposta = nullptr;
    QLineEdit* txImportoCard = nullptr;
    QLabel* lbSaldoCard = nullptr;

protected:

private:
    void creaControlli();
    void collega();
    void Form_Load();
    void riempiRegole();
    void mostraRigaRegola(int riga);
    QString chiaveCliente(int indice) const;
    void riempiMovimenti(QTableWidget& griglia, QLabel& saldo, const clienti::ListaMovimenti& lista);
    // A code of no stored card that is no card code either: said, emptied,
    // and the focus back in its box.
    void rifiutaSeNonCodiceCard(QLineEdit& campo);

    db::Connection m_conn;
    bool m_connessa = false;
    clienti::RegoleFidelity m_regole;
    clienti::ModelloCategorie* m_cat1 = nullptr;
    clienti::ModelloCategorie* m_cat2 = nullptr;
    int m_rigaInModifica = -1;
    int m_tabCorrente = 0;
    bool m_cambioTab = false;
    bool m_caricamento = false;
    std::array<bool, 2> m_cercando{};
};

} // namespace bn
