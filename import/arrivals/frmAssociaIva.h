#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;

namespace bn {

namespace db {
class Connection;
}
class stMultiButton;

// Asks for the VAT code of a source value; the list is read once and keeps its last choice.
class frmAssociaIva : public QDialog {
    Q_OBJECT
public:
    explicit frmAssociaIva(db::Connection& conn, QWidget* parent = nullptr);

    // "OK" after cmdAssocia, "" otherwise.
    const QString& Tag() const { return m_tag; }
    void prepara(const QString& articolo, const QString& valore);

    QLabel* lbArticolo = nullptr;
    QLabel* lbClasse = nullptr;
    QComboBox* cbIva = nullptr;
    stMultiButton* cmdAssocia = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cmdAssocia_Click();
    void cmdAnnulla_Click();

    db::Connection& m_conn;
    QString m_tag;
};

} // namespace bn
