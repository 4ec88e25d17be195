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

// Asks for the product category of a source value; Display chooses the level.
class frmAssociaCatMer : public QDialog {
    Q_OBJECT
public:
    explicit frmAssociaCatMer(db::Connection& conn, QWidget* parent = nullptr);
    // Prepares the dialog for category level 1 or 2: caption and list,
    // read again at every question.
    void Display(int tipoCatMer);

    // "OK" after cmdAssocia, "" otherwise.
    const QString& Tag() const { return m_tag; }
    void prepara(const QString& articolo, const QString& valore);

    QLabel* lbArticolo = nullptr;
    QLabel* lbClasse = nullptr;
    QComboBox* cbCatMer1 = nullptr;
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
