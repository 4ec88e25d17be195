#pragma once

#include "db/Connection.h"
#include "masterdata/common/CampiColonna.h"
#include "masterdata/customers/SchedaCliente.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QPrinter;

namespace bn {

class stMultiButton;
class frmCardList;

// "Anagrafiche clienti": the card of one customer or supplier, created,
// looked up, changed and deleted here. The toolbar opens it as an area; the
// sales screen shows it with `cmdEsci` visible, waits while it is visible
// and reads `txCodice` back.
class frmClienti : public QWidget {
    Q_OBJECT
public:
    explicit frmClienti(QWidget* parent = nullptr);
    ~frmClienti() override;

    // "store|code": loads the record into the card.
    void ReadCliFor(const QString& chiave);
    // Empties the card for a new record.
    void CleanForm();

    // The search dialog cmdCerca opens: the chosen "store|code", or empty.
    // Tests replace it.
    static std::function<QString()> cercaAnagrafica;
    // The printer a card goes to; tests print to a file.
    static std::function<std::unique_ptr<QPrinter>()> stampante;
    // Shows the connected-cards dialog, loaded for the card on screen.
    static std::function<void(frmCardList&)> mostraCarteConnesse;

    db::Connection& connessione() { return m_conn; }
    // The card's boxes and the CLIFOR columns they are bound to.
    const campi::CampiColonna& campiColonna() const { return m_campi; }

    // Handlers, named after their controls.
    void cmdNuovo_Click();
    void cmdCerca_Click();
    void cmdSalva_Click();
    void cmdElimina_Click();
    void cmdEsci_Click();
    void cmdCreaCardId_Click();
    void cmdPrintCard_Click();
    void cmdEsporta_Click();
    void cmdCardList_Click();
    void cmdCheckCodFisc_Click();
    void cmdCheckPIVA_Click();
    void ckTaxFree_Click();
    void ckSesso_Click(int indice);
    void txCodDest_LostFocus();
    void txPec_LostFocus();
    void txSconto_LostFocus();

    stMultiButton* cmdNuovo = nullptr;
    stMultiButton* cmdCerca = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdElimina = nullptr;
    stMultiButton* cmdEsporta = nullptr;
    stMultiButton* cmdPrintCard = nullptr;
    stMultiButton* cmdEsci = nullptr;
    stMultiButton* cmdCreaCardId = nullptr;
    stMultiButton* cmdCheckCodFisc = nullptr;
    stMultiButton* cmdCheckPIVA = nullptr;
    stMultiButton* cmdCardList = nullptr;
    QWidget* Picture1 = nullptr;
    QLineEdit* txCodice = nullptr;
    QLabel* lbCodVuoto = nullptr;
    QLineEdit* txCodPV = nullptr;
    QLineEdit* txCard = nullptr;
    QCheckBox* ckCli = nullptr;
    QCheckBox* ckFornitore = nullptr;
    QLineEdit* txCognome = nullptr;
    QLineEdit* txNome = nullptr;
    QLineEdit* txIndirizzo = nullptr;
    QLineEdit* txCAP = nullptr;
    QLineEdit* txCitta = nullptr; // objectName "txCittà"
    QLineEdit* txProvincia = nullptr;
    QComboBox* cbNazione = nullptr;
    QLineEdit* txTelefono = nullptr;
    QLineEdit* txFax = nullptr;
    QLineEdit* txCell = nullptr;
    QLineEdit* txMail = nullptr;
    QLineEdit* txCodFisc = nullptr;
    QLineEdit* txCFPIVA = nullptr;
    QCheckBox* ckTaxFree = nullptr;
    std::array<QCheckBox*, 3> ckSesso{};
    QDateEdit* dpDatNas = nullptr;
    QCheckBox* ckPrivacy = nullptr;
    QTabWidget* SSTab = nullptr;
    QCheckBox* ckAbilitaFE = nullptr;
    QLineEdit* txCodDest = nullptr;
    QLineEdit* txPec = nullptr;
    QComboBox* cbResFisc = nullptr;
    QCheckBox* ckSplit = nullptr;
    QLineEdit* txSconto = nullptr;
    QComboBox* cbIvaFissa = nullptr;
    QCheckBox* ckSoloSuArtAbi = nullptr;
    QTextEdit* txNote = nullptr;
    QList<QLabel*> label1;

protected:

private:
    void creaControlli();
    void collega();
    void Form_Load();
    void modificato(bool conMessaggio, bool tradotto = false);
    void coloraInteruttore(QCheckBox* ck, bool verdeChiaro);
    QString codiceNazione(const QComboBox& combo) const;
    void selezionaNazione(QComboBox& combo, const QString& codice);
    std::optional<QDate> dataNascita() const;
    void impostaDataNascita(const std::optional<QDate>& data);
    clienti::DatiCliente datiScheda() const;

    db::Connection m_conn;
    bool m_connessa = false;
    QString m_messaggioAllApertura;
    bool m_guardiaSesso = false;
    bool m_caricamento = false;
    campi::CampiColonna m_campi;
};

} // namespace bn
