#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;

namespace bn {

class stMultiButton;

// The layout the three association dialogs share: the article and the
// source value in white boxes, the list of the system's codes, "associa"
// and "annulla". "annulla" and the close box give up the run, never the
// program.
class DialogoAssociazione : public QDialog {
    Q_OBJECT
public:
    DialogoAssociazione(QWidget* parent, const QString& nome, const QString& nomeLista, const QString& titolo,
                        const char* etichettaValore, const char* etichettaLista);

    // "OK" after cmdAssocia, "" otherwise.
    const QString& Tag() const { return m_tag; }
    // Whether the last question ended with "annulla" (not the close box).
    bool annullato() const { return m_annullato; }
    void prepara(const QString& articolo, const QString& valore);

    QLabel* lbArticolo = nullptr;
    QLabel* lbClasse = nullptr;
    stMultiButton* cmdAssocia = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The message refusing an empty choice; empty when it is allowed.
    virtual QString sceltaMancante() const { return {}; }

    QComboBox* m_lista = nullptr;

private:
    void cmdAssocia_Click();
    void cmdAnnulla_Click();

    QString m_tag;
    bool m_annullato = false;
};

} // namespace bn
