#pragma once

#include "sales/ModiVendita.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;

namespace bn {

class stMultiButton;

// Why a receipt reference cannot be taken (the message the dialog shows), or
// an empty text when it can: a receipt of an RT register, from 1 July 2019,
// numbered 1 to 9999 in a closure numbered 1 to 9999, and no later than the
// register's current closure when it is known (above 0).
QString controllaRiferimentoScontrino(const QDate& data, const QString& numero, const QString& chiusura,
                                      int32_t chiusuraCorrente = 0);

// The latest closure the register can be in: the one its documents are in,
// as the register tells it where it can; else, as far as the till knows, the
// one after the closure its last receipt reported or the last fiscal
// closure stored; 0 when neither is known.
int32_t chiusuraCorrenteRegistratore();

// "dati per scontrino di reso": the receipt a return on an RT register
// refers to. Tag "OK" after a confirmed reference, empty after a cancel.
// It is hidden, not destroyed, so the values typed stay for the next return.
class frmDatiScontrino : public QDialog {
    Q_OBJECT
public:
    explicit frmDatiScontrino(QWidget* parent = nullptr);
    const QString& Tag() const { return m_tag; }
    // The reference typed, once confirmed.
    std::optional<RiferimentoScontrino> riferimento() const;

    void cmdConferma_Click();
    void cmdAnnulla_Click();

    QDateEdit* dpDataSco = nullptr;
    QLineEdit* txNumSco = nullptr;
    QLineEdit* txNumChiusura = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_tag;
};

} // namespace bn
