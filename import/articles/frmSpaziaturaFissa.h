#pragma once

#include "import/articles/RegoleImportazione.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace bn {

class stMultiButton;

// "imposta file a spaziatura fissa": the fields of a fixed-width text file,
// with the file's first lines cut by them. One dialog lives for the whole
// program, hidden between uses, so its fields stay from one use to the next.
class frmSpaziaturaFissa : public QDialog {
    Q_OBJECT
public:
    // The program's one dialog; a window of its own only for the checks of
    // its layout.
    static frmSpaziaturaFissa& istanza();
    explicit frmSpaziaturaFissa(QWidget* parent = nullptr);

    QString NomeFile;
    QString Tag;

    void SetGrCampi();
    void aggiungiRiga(int num, int da, int a, const QString& nome);
    void MostraDati();
    // The dialog's fields, as its grid holds them.
    std::vector<importa::RigaCampo> righe() const;
    // Shows the dialog modally; the first time, proposes one field over the
    // whole first line of the file.
    void esegui();

    void cmdAggiungiCampo_Click();
    void cmdEliminaCampo_Click();
    void cmdConfermaRiga_Click();
    void cmdConferma_Click();
    void cmdEsci_Click();
    void selezionaRiga(int riga);

    QTableWidget* IGcampi = nullptr;
    QTableWidget* iGrid = nullptr;
    QLineEdit* txDaCampo = nullptr;
    QLineEdit* txACampo = nullptr;
    QLineEdit* txNomeCampo = nullptr;
    QLabel* lbNum = nullptr;
    stMultiButton* cmdAggiungiCampo = nullptr;
    stMultiButton* cmdEliminaCampo = nullptr;
    stMultiButton* cmdConfermaRiga = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdEsci = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void mostraModifica(bool visibile);
    void scriviRighe(const std::vector<importa::RigaCampo>& righe);
    bool m_caricato = false;
};

} // namespace bn
