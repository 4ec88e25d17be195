#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

namespace bn {

// "elaborazione in corso": the busy window shown around long operations. It
// exists only while it is up: showing creates it (with the texts and colours
// of its design again) and hiding destroys it. Callers may write their own
// progress text into Label1 while it is up.
class frmOccupato : public QWidget {
    Q_OBJECT
public:
    explicit frmOccupato(QWidget* owner = nullptr);
    ~frmOccupato() override;

    QLabel* Label1 = nullptr;
    QFrame* Shape1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes MostraOccupato and NascondiOccupato (core/CommonHelpers.h) show and
// remove this window; start-up calls it once.
void InstallaFinestraOccupato();

// The busy window while it is up, else nullptr.
frmOccupato* finestraOccupato();
// Whether the busy window is up and visible (the register layer asks).
bool OccupatoVisibile();

// The window the busy window centres on (normally the main window); without
// one it centres on the active window, or on the screen.
void impostaProprietarioOccupato(QWidget* owner);

// "progresso importazione": a progress bar for an import.
class frmProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmProgress(QWidget* parent = nullptr);

    QProgressBar* PB = nullptr;
};

} // namespace bn
