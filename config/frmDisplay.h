#pragma once

#include "config/DisplaySeriale.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;

namespace bn {

class stMultiButton;

// The boxes of a serial line kept in the settings store: port (the ports
// present), speed, parity, data bits and stop bits; the four last take a
// typed value too. Loading selects what the store holds; a value that
// matches no entry leaves its box without a selection.
class PannelloSeriale : public QWidget {
    Q_OBJECT
public:
    PannelloSeriale(const QString& nomePorta, QWidget* parent = nullptr);

    void carica(const QString& sezione);
    ImpostazioniSeriali valori() const;

    QComboBox* cbPorta = nullptr;
    QComboBox* cbVelocita = nullptr;
    QComboBox* cbParita = nullptr;
    QComboBox* cbBit = nullptr;
    QComboBox* cbStop = nullptr;
};

// bnvSerDisplay: the settings panel of the customer pole display.
class bnvSerDisplay : public PannelloSeriale {
    Q_OBJECT
public:
    explicit bnvSerDisplay(QWidget* parent = nullptr);
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    bool InitDisplay() { return bn::InitDisplay(); }
    bool DisplayEscPos(const QString& l1, const QString& l2) { return bn::DisplayEscPos(l1, l2); }

signals:
    void Saved();
    void Cancelled();
};

// "Impostazione display seriale": the panel and a key that tests the
// stored settings.
class frmDisplay : public QDialog {
    Q_OBJECT
public:
    explicit frmDisplay(QWidget* parent = nullptr);
    bnvSerDisplay* Display = nullptr;
    stMultiButton* cmdTest = nullptr;
};

// "Impostazione stampante ESC / POS": the serial line and delay of an ESC/POS
// printer, section "ESP-" + PrinterName. It never opens the port.
class frmConfiguraESCPOS : public QDialog {
    Q_OBJECT
public:
    explicit frmConfiguraESCPOS(const QString& PrinterName, QWidget* parent = nullptr);
    PannelloSeriale* pannello = nullptr;
    QLineEdit* txDelay = nullptr;
    stMultiButton* cmdSalva = nullptr;
    stMultiButton* cmdAnnulla = nullptr;
    QString PrinterName;

    void cmdSalva_Click();
};

} // namespace bn
