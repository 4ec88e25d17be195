#pragma once

#include "db/Connection.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QTableWidget;

namespace bn {

class stMultiButton;

// "Trascodifica tabelle": the source values of a column beside the shop's
// codes, each chosen from a drop-down list of the destination table.
class frmTrascodifica : public QDialog {
    Q_OBJECT
public:
    explicit frmTrascodifica(QWidget* parent = nullptr);
    ~frmTrascodifica() override;

    // Fills the grid and shows the dialog modally; on return `destinazioni`
    // holds the codes of the grid (changed only when confirmed by the caller).
    void SetTable(const QString& tabella, const QString& campoCodice, const QString& campoDescrizione,
                  const QStringList& valori, QStringList& destinazioni, const QVariantList& parametri = {});
    // The rows (description, code) the drop-down list offers.
    const QList<QPair<QString, QString>>& voci() const { return m_voci; }

    QString Tag;
    QLabel* lbTableName = nullptr;
    QTableWidget* iGrid = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdEsci = nullptr;

private:
    db::Connection m_conn;
    QList<QPair<QString, QString>> m_voci;
};

} // namespace bn
