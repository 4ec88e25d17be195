#pragma once

#include "core/services/CercaArticolo.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace bn {

class stMultiButton;

// Ties a code the article lookup does not know to an existing article, its
// variant and the quantity one scan stands for. The lookup writes the
// BARCODE row from the answer.
class frmNewBarcode : public QDialog {
    Q_OBJECT
public:
    explicit frmNewBarcode(QWidget* parent = nullptr);

    // Prepares the window for the request, shows it modally and gives the
    // answer (not confirmed after cancel or the window's frame).
    RispostaNuovoBarcode chiedi(const RichiestaNuovoBarcode& richiesta);

    // Reads the article in the code box; false when there is none (error
    // sound, focus back to the box) or the read failed.
    bool txCodice_LostFocus();
    void cmdCercaArticolo_Click();
    void cmdAbbina_Click();
    void cmdAnnulla_Click();

    QLabel* lbBarcode = nullptr;
    QLineEdit* txCodice = nullptr;
    QLabel* lbDesArt = nullptr;
    QLabel* Label1_3 = nullptr;
    QComboBox* cbSpec1 = nullptr;
    QLabel* Label1_4 = nullptr;
    QComboBox* cbSpec2 = nullptr;
    QLineEdit* txQuantita = nullptr;
    stMultiButton* cmdCercaArticolo = nullptr;
    stMultiButton* cmdAbbina = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:

private:
    bool articoloEsiste();
    void riempiVarianti(QComboBox* lista, const QString& sql, const QString& descrizione, const QString& id);

    db::Connection* m_conn = nullptr;
    bool m_usaSpec1 = false;
    bool m_usaSpec2 = false;
    bool m_leggiSpec2 = true;
    QString m_tag;
};

// The window as the lookup calls it; installed at start-up.
RispostaNuovoBarcode FinestraAbbinamentoBarcode(const RichiestaNuovoBarcode& richiesta);

} // namespace bn
