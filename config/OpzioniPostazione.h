#pragma once

#include "core/SettingsCatalogue.h"

#include <QString>
#include <vector>

namespace bn {

// A check box of the workstation options: its key, control and caption,
// where its value is loaded from, and the running value a save sets.
struct OpzioneCasella {
    UserKey chiave;
    QString controllo;
    QString didascalia;    // the caption (translated when shown, unless noted)
    bool daValoreCorrente; // loaded from the running value rather than the store
    bool* valoreCorrente;  // set by the save; nullptr when the key has none
    bool riquadroRegistro; // shown in the register frame, else in the general panel
};

// The check boxes of the general mark, in save order.
const std::vector<OpzioneCasella>& catalogoOpzioni();

// Whether a check box is ticked when the dialog opens.
bool opzioneSpuntata(const OpzioneCasella& o);
// Writes "1" or "0" and sets the running value.
void salvaOpzione(const OpzioneCasella& o, bool spuntata);

// The screen options: 0 fixed 800x600, 1 resize 4/3, 2 resize.
int sceltaSchermo(bool autoResize, bool is4_3);
void salvaSceltaSchermo(int scelta);

// MaxTotale is written with "." as the decimal point and no grouping, and
// read with either separator.
QString testoMaxTotale(double valore);
void salvaMaxTotale(const QString& testoBox);

// The number after "COM" of a serial port's name; 0 when there is none.
int numeroPorta(const QString& nome);
// The port a receipt-printer list shows: the stored number when present
// among the ports, else 0 ("nessuna").
int portaSelezionata(const QStringList& porte, const QString& memorizzata);

} // namespace bn
