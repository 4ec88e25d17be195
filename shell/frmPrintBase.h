#pragma once

#include "shell/PrintLayout.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace bn {

class PrintDocument;
class stMultiButton;

// The preview switch of the print dialog: a check box drawn as a toggle
// button, red while ticked.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Stampa lista": what the grid variant (frmPrintIGrid) and the list variant
// (frmPrintLV) share: the field list with its ticks and order, the margins,
// the preview switch, the printer set-up and the print command.
class frmPrintBase : public QDialog {
    Q_OBJECT
public:
    ~frmPrintBase() override;

    QLabel* Label1 = nullptr;
    QListWidget* lsFields = nullptr;
    stMultiButton* cmdUp = nullptr;
    stMultiButton* cmdDown = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txMargHor = nullptr;
    std::array<QLabel*, 2> Label4{};
    QLabel* Label3 = nullptr;
    QLineEdit* txMargVert = nullptr;
    stMultiButton* cmdImpostaStampante = nullptr;
    ToggleSwitch* ckAnteprima = nullptr;
    stMultiButton* cmdStampa = nullptr;
    stMultiButton* cmdAnnulla = nullptr;
    // The document of the print under way (nullptr between prints).
    PrintDocument* Prw = nullptr;

    const QString& titolo() const { return m_titolo; }

    // The print command (also run without the dialog by a direct print).
    void cmdStampa_Click();
    // Unloads the dialog: the next ShowPrint loads a new one.
    void cmdAnnulla_Click();

    // The save-file dialog the export asks for a name with (title, default
    // extension); tests answer it. Without a hook the system's dialog asks.
    static void setSaveFileNameHook(std::function<QString(const QString&, const QString&)> hook);

public slots:
    void reject() override;

protected:
    // `controlFont`: the font of everything but the field list.
    frmPrintBase(QWidget* parent, double controlFontSize, bool listLayout);

    void closeEvent(QCloseEvent* event) override;

    // Starts a ShowPrint: keeps the title, empties the field list and shows
    // the busy window.
    void iniziaElenco(const QString& title);
    // Adds a ticked field (with its grid key, when the variant has keys).
    void aggiungiCampo(const QString& text, const QString& key = QString());
    // Ends the list: no current entry, arrows updated, busy window hidden.
    void chiudiElenco();

    virtual QString luogoErrore() const = 0;
    // The portrait page, in centimetres.
    virtual void paginaVerticale(float& width, float& height) const = 0;
    // The column of a field-list entry (its text and, in the grid variant,
    // its key); throws RuntimeError when it cannot be found.
    virtual PrintField campo(int entry, int& colonna) const = 0;
    virtual int righe() const = 0;
    virtual QString cella(int riga, int colonna) const = 0;
    virtual void scarica() = 0;

private:
    void lsFields_Click();
    void sposta(int verso);
    void cmdImpostaStampante_Click();
    void ckAnteprima_Click();
    void Prw_Exporting(int32_t& format);

    QString m_titolo;
};

} // namespace bn
