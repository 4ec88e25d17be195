#pragma once

#include "einvoice/ControlloFE.h"
#include "einvoice/FatturaElettronicaXml.h"

#include <QDate>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace bn {

class KeyedGrid;
class stMultiButton;

// A date field that can hold no date: a tick box beside the date, the date
// greyed while the box is clear.
class CampoDataFacoltativa : public QWidget {
    Q_OBJECT
public:
    explicit CampoDataFacoltativa(QWidget* parent = nullptr);
    void setDate(const QDate& data);
    QDate date() const;
    void setChecked(bool conData);
    bool isChecked() const;

private:
    QCheckBox* m_spunta;
    QDateEdit* m_data;
};

// The invoice control: one invoice in the model, its validation, its file,
// and five pages that show it (seller, buyer, document, payments, errors).
// Nothing typed or chosen on the pages goes back into the model.
class bnvFatturaElettronica : public QWidget, public fe::PaginaErroriFE {
    Q_OBJECT
public:
    explicit bnvFatturaElettronica(QWidget* parent = nullptr);
    ~bnvFatturaElettronica() override;

    // The model, XMLPath and LastXMLFileName live in the writer.
    fe::FatturaElettronicaXml& fattura() { return m_fattura; }
    std::shared_ptr<fe::FatturaElettronicaHeader>& FatturaElettronicaHeader() {
        return m_fattura.FatturaElettronicaHeader;
    }
    std::shared_ptr<fe::FatturaElettronicaBody>& FatturaElettronicaBody() { return m_fattura.FatturaElettronicaBody; }
    std::shared_ptr<fe::DataErrors>& Errors() { return m_fattura.Errors; }

    // The set-up again: new model, code lists and folder, grids with their
    // columns and no rows, the two lists refilled without a selection.
    void Clear();
    bool CheckErrors() { return m_controllo.CheckErrors(m_fattura); }
    bool CreateXML() { return m_fattura.CreateXML(); }
    // Fills the pages from the model.
    void UpdateInterface();

    // The error page.
    void aggiungiRigaErrore(const QString& campo, const QString& descrizione) override;
    void mostraPaginaErrori() override;
    void svuotaRigheErrori() override;

    // Controls, named as the pages name them.
    QTabWidget* tabPagine;
    // Page 1
    QWidget* pic1;
    std::array<QRadioButton*, 2> opPersona{};
    QGroupBox* frGiuruduca;
    QLineEdit* txDenominazioneAzienda;
    QGroupBox* frFisica;
    QLineEdit *txCognome, *txNome, *txTitolo, *txCodEORI;
    QGroupBox* frSede;
    QLineEdit *txIIndirizzo, *txCAP, *txCitta, *txProvincia, *txNazione;
    QGroupBox* frRea;
    QLineEdit *txUfficioREA, *txNumeroREA, *txCapitaleSociale;
    QCheckBox *ckSocioUnico, *ckLiquidazione;
    QLabel* lbNazioneCommittente;
    QLineEdit *txPartitaIVA, *txCodiceFiscale;
    QCheckBox* ckAlboProfessionale;
    QLabel* lbAlbo;
    QGroupBox* frAlbo;
    QLineEdit *txAlboProfessionale, *txProvinciaAlbo, *txNumeroIscrizione;
    CampoDataFacoltativa* dpDataIscrizioneAlbo;
    QComboBox* cbRegimeFiscale;
    // Page 2
    std::array<QRadioButton*, 2> opPersonaCli{};
    QGroupBox* frPersonaGiuridicaCli;
    QLineEdit* txDenominazioneCli;
    QGroupBox* frPersonaFisicaCli;
    QLineEdit *txCognomeCli, *txNomeCli, *txTitoloCli, *txCodEoriCli;
    QGroupBox* Frame3;
    QLineEdit *txIndirizzoCli, *txCAPCli, *txCittaCli, *txProvCli, *txNazioneCli;
    QLabel* lbNazionePIVACli;
    QLineEdit *txPartIVACli, *txCodiceFiscaleCli, *txCodiceDestinatario, *txPEC;
    // Page 3
    QComboBox* cbTipoDocumento;
    QLineEdit *txDataDocumento, *txNumDoc;
    KeyedGrid* iGridTotali;
    QLabel *lbCausale, *lbTotaleDocumento, *lbArrotondamento;
    QGroupBox* frDatiOrdine;
    KeyedGrid* iGridOrdini;
    stMultiButton *cmdAggiungiOrdine, *cmdEliminaOrdine;
    QGroupBox* Frame1;
    KeyedGrid* iGridDDT;
    stMultiButton *cmdAggiungiDDT, *CmdEliminaDDT;
    // Page 4
    KeyedGrid* iGridPagamenti;
    stMultiButton *cmdAggiungiPagamento, *cmdEliminaPagamento;
    QLabel *lbTotalePagamento, *lbDifferenzaPagamento;
    // Page 5
    KeyedGrid* iGridErrs;

    void opPersona_Click();
    void opPersonaCli_Click();
    void ckAlboProfessionale_Click();

private:
    void creaPagine();
    void impostaElenchi();
    void impostaGriglie();
    void aggiornaPagine(QString& segnaposto);

    fe::FatturaElettronicaXml m_fattura;
    fe::ControlloFE m_controllo;
};

} // namespace bn
