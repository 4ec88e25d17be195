#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

namespace bn {

// The areas the main window's toolbar opens, by key. The main window knows
// only keys: each area's window comes from the factory registered for its
// key, so the area subsystems (sales, takings, articles ...) plug in from
// the program's start-up code without the shell depending on them. A key
// with no factory opens an empty child window with the area's caption.

using FabbricaArea = std::function<std::unique_ptr<QWidget>()>;

// What the toolbar shows for an area and which window it stands for.
struct DescrizioneArea {
    QString chiave;       // toolbar key: "vendite", "incassi" ...
    QString finestra;     // the area window's name: "frmVendita", "frmIncassi" ...
    QString didascalia;   // caption at load (translated when shown)
    QString suggerimento; // tool tip (shown as written)
};

// The ten areas in toolbar order.
const QList<DescrizioneArea>& descrizioniAree();
// The description of a key (compared without regard to case), or nullptr.
const DescrizioneArea* descrizioneArea(const QString& chiave);

// Registers the window of an area; an empty factory puts the empty window
// back. False for a key that is not an area.
bool registraArea(const QString& chiave, FabbricaArea fabbrica);

// Creates the window of an area for the operator logged in. The rights are
// checked here, where every area opens, not only at the toolbar: a refused
// operator gets the notice "Funzione non abilitata per l'operatore" and no
// window. nullptr also for a key that is not an area.
std::unique_ptr<QWidget> creaArea(const QString& chiave);

// The empty stand-in window of an area whose subsystem is not there yet.
std::unique_ptr<QWidget> creaAreaVuota(const DescrizioneArea& area);

} // namespace bn
