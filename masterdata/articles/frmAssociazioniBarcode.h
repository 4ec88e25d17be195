#pragma once

#include "db/Connection.h"

#include <QDialog>

class QTreeWidget;

namespace bn {

class stMultiButton;

// The further barcodes of one article (table BARCODE), each with its
// variant pair; the selected one can be deleted.
class frmAssociazioniBarcode : public QDialog {
    Q_OBJECT
public:
    explicit frmAssociazioniBarcode(QWidget* parent = nullptr);
    ~frmAssociazioniBarcode() override;

    // Fills the list for the article and shows the window modally.
    void CaricaAssociazioni(const QString& codice);
    // The filling alone; false when the connection could not be opened.
    bool riempi(const QString& codice);

    void stMultiButton1_Click();
    void cmdEsci_Click();

    QTreeWidget* LV = nullptr;
    stMultiButton* stMultiButton1 = nullptr;
    stMultiButton* cmdEsci = nullptr;

private:
    db::Connection m_conn;
    QString m_codice;
};

} // namespace bn
