#pragma once

#include "einvoice/EmissioneFE.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace bn {

class CampoDataFacoltativa;
class stMultiButton;

// The dialog that asks for a customer's destination code and PEC, or for a
// public administration's order, contract or convention reference. It only
// collects and checks what is typed; the issuing reads it back.
class frmDatoFe : public QDialog, public fe::DialogoDatoFE {
    Q_OBJECT
public:
    // The model whose references the order panel offers.
    explicit frmDatoFe(std::function<fe::FatturaElettronicaXml&()> modello, QWidget* parent = nullptr);

    void ShowPecDest(const QString& destinazione, const QString& pec, const QString& cliente,
                     const QString& messaggio) override;
    void ShowOrdine(const QString& cliente, const QString& messaggio) override;
    QString Tag() const override { return m_tag; }
    QString txDestinazione() const override;
    QString txPEC() const override;
    int opTipoOrdine() const override;
    QString txNumeroDoc() const override;
    QDate dpDataDocumento() const override;
    QString txCodiceCommessaConvenzione() const override;
    QString txCodiceCUP() const override;
    QString txCodiceCIG() const override;

    // Whether the title bar closed it (which unloads it).
    bool chiusa() const { return m_chiusa; }

    void cmdConfermaDestinazione_Click();
    void cmdAnnulla_Click();
    void cmdConfermaOrdine_Click();
    void CmdAnnullaOrdine_Click();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void nascondi(QWidget* pannello, const QString& tag);

    std::function<fe::FatturaElettronicaXml&()> m_modello;
    QString m_tag;
    bool m_chiusa = false;
    QLabel* lbCliente;
    QLabel* lbMessaggio;
    QWidget* picDestinazione;
    QLineEdit* m_txDestinazione;
    QLineEdit* m_txPEC;
    stMultiButton* cmdConfermaDestinazione;
    stMultiButton* cmdAnnulla;
    QWidget* picOrdine;
    std::array<QRadioButton*, 3> m_opTipoOrdine{};
    QLineEdit* m_txNumeroDoc;
    CampoDataFacoltativa* m_dpDataDocumento;
    QLineEdit* m_txCodiceCommessaConvenzione;
    QLineEdit* m_txCodiceCUP;
    QLineEdit* m_txCodiceCIG;
    stMultiButton* cmdConfermaOrdine;
    stMultiButton* CmdAnnullaOrdine;
};

class bnvFatturaElettronica;

// The window that hosts the invoice control FE. Hidden while the issuing
// fills the model; shown only to present an invoice the checks refused.
class frmFatturaElettronica : public QDialog {
    Q_OBJECT
public:
    explicit frmFatturaElettronica(QWidget* parent = nullptr);
    bnvFatturaElettronica* FE;
    stMultiButton* cmdFine;
    // Called when the button or the title bar closes the window.
    std::function<void()> scarica;

protected:
    void closeEvent(QCloseEvent* e) override;
};

namespace fe {
// Makes the issuing use these windows.
void installaFinestreFE();
} // namespace fe

} // namespace bn
