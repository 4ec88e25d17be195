#pragma once

#include "db/Connection.h"
#include "import/articles/ImportazioneArticoli.h"
#include "import/articles/PresetArticoli.h"
#include "import/articles/Trascodifica.h"
#include "import/sources/Origine.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

namespace bn {

class frmSpaziaturaFissa;
class stMultiButton;

// "importazione articoli/listini": a supplier's list from an Access table,
// an Excel sheet or a text file into the articles, through fifteen origin
// lists, fixed values, code translations and presets.
class frmImportaArticoli : public QWidget {
    Q_OBJECT
public:
    explicit frmImportaArticoli(QWidget* parent = nullptr);
    ~frmImportaArticoli() override;

    // Shows the one window without modality, or brings it to the front;
    // refused with the notice when the operator may not use the articles.
    static void mostra(QWidget* parent);
    // The file the browse key takes (tests replace the file dialog).
    static std::function<QString(QWidget*, const QString& filtro)>& sceltaFile();

    void cbTipoFile_Click();
    void cmdBrowse_Click();
    void ApriFile();
    void cbTabella_Click();
    void cbFogli_Click();
    void cbOrigine_Click();
    void opTipo_DblClick(int indice);
    void cmdAvvia_Click();
    void cmdSalvaPreset_Click();
    void cmdCaricaPreset_Click();
    void cmdScegli_Click(int riga);
    void cmdTrascodifica_Click(int riga);

    // The entry of an origin list chosen now: -1 when its text is typed.
    static int indiceScelto(const QComboBox* cb);
    importa::OrigineCampo origine(int riga) const;
    importa::StatoPreset statoPreset() const;

    std::array<QLabel*, 15> lbDest{};
    std::array<QComboBox*, 15> cbOrigine{};
    QComboBox* cbTipoFile = nullptr;
    QLineEdit* txFilePath = nullptr;
    stMultiButton* cmdBrowse = nullptr;
    QGroupBox* picAccess = nullptr;
    QGroupBox* picExcel = nullptr;
    QGroupBox* picText = nullptr;
    QComboBox* cbTabella = nullptr;
    QComboBox* cbFogli = nullptr;
    std::array<QRadioButton*, 2> opTipo{};
    QComboBox* cbSeparatore = nullptr;
    QCheckBox* ckIntestazioni = nullptr;
    QTreeWidget* LV = nullptr;
    QComboBox* cbPreset = nullptr;
    stMultiButton* cmdCaricaPreset = nullptr;
    stMultiButton* cmdSalvaPreset = nullptr;
    stMultiButton* cmdScegliReparti = nullptr;
    stMultiButton* cmdScegliIva = nullptr;
    stMultiButton* cmdScegliFornitore = nullptr;
    stMultiButton* cmdScegliCat1 = nullptr;
    stMultiButton* cmdScegliCat2 = nullptr;
    stMultiButton* cmdScegliUDMAcq = nullptr;
    stMultiButton* cmdScegliUDMVen = nullptr;
    stMultiButton* cmdTrascodificaReparti = nullptr;
    stMultiButton* cmdTrascodificaIVA = nullptr;
    stMultiButton* cmdTrascodificaFornitori = nullptr;
    stMultiButton* cmdTrascodificaCat1 = nullptr;
    stMultiButton* cmdTrascodificaCat2 = nullptr;
    stMultiButton* cmdTrascodificaUDMaq = nullptr;
    stMultiButton* cmdTrascodificaUDMven = nullptr;
    QCheckBox* ckScorporaIva = nullptr;
    QCheckBox* ckAggiungiIVA = nullptr;
    QCheckBox* ckAggiornaCostiMedi = nullptr;
    stMultiButton* cmdAvvia = nullptr;
    stMultiButton* cmdEsci = nullptr;

    std::vector<importa::CampoFisso> mCampiFissi;
    importa::Trascodifiche trascodifiche;
    db::Connection& connessione() { return mConn; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    // Not while a run uses the window's connection.
    void closeEvent(QCloseEvent* evento) override;

private:
    class Lettore;
    void ImpostaTxtFile();
    void IndividuaTipoFile();
    // The layout the fixed-width dialog confirmed.
    void riprendiCampi(const frmSpaziaturaFissa& d);
    void leggiTabella(bool foglio);
    void svuotaOrigini(bool suggerimento);
    void aggiungiColonna(const QString& nome, const QString& didascalia);
    void proponiColonne();
    importa::FormatoTesto formatoTesto(QChar separatore) const;
    stMultiButton* pulsanteScegli(int riga) const;
    stMultiButton* pulsanteTrascodifica(int riga) const;

    db::Connection mConn;
    bool m_inCorso = false;
};

} // namespace bn
