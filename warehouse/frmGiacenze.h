#pragma once

#include "warehouse/GrigliaGiacenze.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTabBar;
class QTableWidget;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// "Disponibilità articolo": the stock of one article in this store, in each
// other store and in all together, by variant; an administrator corrects
// this store's cells and saves them as stock adjustments.
class frmGiacenze : public QDialog {
    Q_OBJECT
public:
    explicit frmGiacenze(QWidget* parent = nullptr);
    ~frmGiacenze() override;

    // Fills the window and shows it modally unless it is already visible.
    void Mostra(db::Connection& conn, const QString& codice, int32_t numMag);
    // The same without showing it (the caller shows it).
    void carica(db::Connection& conn, const QString& codice, int32_t numMag);
    // The caption of a store's tab: its entry in [PUNTIVENDITA], else its code.
    static QString Leggidescrizione(const QString& codPV);

    const StrutturaGriglia& struttura() const { return m_struttura; }
    // The key of the selected tab.
    QString chiaveScheda() const;

    QLabel* lbDesArt = nullptr;
    QTabBar* TSPV = nullptr;
    QTableWidget* iGrid = nullptr;
    QTableWidget* iGridBack = nullptr;
    QCheckBox* ckSoloGiacenti = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdEsci = nullptr;

    void TSPV_Click();
    void ckSoloGiacenti_Click();
    void cmdEsci_Click();
    void cmdSalva_Click();

private:
    void costruisciGriglie();
    void riempi();
    void celle_Change(int riga, int colonna);
    bool confermaAbbandono();
    double numeroCella(const QTableWidget& g, int riga, int colonna) const;

    db::Connection* mConn = nullptr;
    QString mCodArt;
    QString mDesArt;
    int32_t mNumMag = 0;
    int32_t mCodIva = 0;
    QString mDesIva;
    double mAliquotaIva = 0;
    bool mIgnoraClick = false;
    bool m_riempiendo = false;
    StrutturaGriglia m_struttura;
};

} // namespace bn
