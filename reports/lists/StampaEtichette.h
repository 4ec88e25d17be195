#pragma once

// The two label prints of the lists window: page labels through the report
// definition barcode.mod, and the label printer on a serial port through the
// label module label.esp.

#include "reports/lists/Etichette.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;

namespace bn {

class SerialControl;
class frmStampe;

// Prints the window's label list on a page printer (the preview first).
// Refuses, naming the row, a list holding a barcode no reader could scan.
void StampaEtichettePagina(frmStampe& finestra);

// The serial side of the label printer: the port object and the pause,
// replaceable by tests.
struct PortaEtichette {
    std::function<std::unique_ptr<SerialControl>()> crea;
    std::function<void(float centesimi)> pausa;
};
PortaEtichette& portaEtichette();

enum class EsitoInvio { Inviata, Timeout, Errore };
// Sends one label: opens the port, writes at most 512 bytes at a time once
// the transmit buffer is empty (10 seconds at most, on the program's clock),
// pauses `ritardo` hundredths, closes the port and pauses again. The port is
// closed on every path. `errore` tells why a send failed.
EsitoInvio InviaEtichetta(SerialControl& porta, int commPort, const QString& impostazioni, const QByteArray& dati,
                          float ritardo, QString& errore);

// Prints the label list on the label printer LABELS: the module read once for
// the job, filled for each row, and sent once a copy. A missing or refused
// module sends nothing, with a notice for each row; a label that times out
// stops the job and the notice names it.
void StampaESCPOS(QWidget* proprietario, const std::vector<etichette::RigaEtichetta>& righe, bool noPrezzo);

// The small window shown while labels go to the label printer.
class frmStampaESCPOS : public QDialog {
    Q_OBJECT
public:
    explicit frmStampaESCPOS(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
};

} // namespace bn
