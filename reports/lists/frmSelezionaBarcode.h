#pragma once

// The choice of the articles to label: filters, the article list with its
// SEL column, and the two stock choices the caller applies.

#include "db/Connection.h"
#include "reports/lists/ListaEtichette.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace bn {

class GrigliaReport;
class stMultiButton;

class frmSelezionaBarcode : public QDialog {
    Q_OBJECT
public:
    explicit frmSelezionaBarcode(QWidget* parent = nullptr);
    ~frmSelezionaBarcode() override;

    const QString& Tag() const { return m_tag; }
    // The filters as the controls hold them; an empty supplier box is no filter.
    etichette::FiltroSelezione filtro() const;
    // The codes of the ticked rows, in grid order.
    QStringList spuntati() const;

    void cmdAggiorna_Click();
    void cmdCheck_Click(bool spunta);
    void cmdConferma_Click();
    void cmdAnnulla_Click();
    void ckGiacenti_Click();

    QComboBox* cbFornitori = nullptr;
    QComboBox* cbCodFor = nullptr;
    QComboBox* cbCatMer1 = nullptr;
    QComboBox* cbCatMer2 = nullptr;
    QLineEdit* txCodice = nullptr;
    QLineEdit* txDescrizione = nullptr;
    QCheckBox* ckGiacenti = nullptr;
    QCheckBox* ckQuantitaComeGiacenza = nullptr;
    stMultiButton* cmdAggiorna = nullptr;
    GrigliaReport* iGrid = nullptr;
    stMultiButton* cmdCheck = nullptr;
    stMultiButton* cmdUncheck = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    // How the lists window asks: the ticked codes and the two stock choices,
    // or no value when cancelled. Tests install their own answer.
    struct Scelta {
        QStringList codici;
        bool soloGiacenti = true;
        bool quantitaDaGiacenza = true;
    };
    static std::function<std::optional<Scelta>(QWidget*)>& mostra();

private:
    db::Connection m_conn;
    QString m_tag;
    bool m_riempimento = false;
};

} // namespace bn
