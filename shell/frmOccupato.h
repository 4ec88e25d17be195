#pragma once

#include "base/Avanzamento.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QProgressBar;

namespace bn {

class stMultiButton;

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
    // Shown while a long work tells its progress (LavoroLungo): the bar and
    // the key that asks the work to stop.
    QProgressBar* PB = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    // The window grows to show the bar, with the key when the work can be
    // stopped.
    void mostraAvanzamento(bool annullabile);
    // `fatti` of `totale` (0: not known, the bar only moves).
    void avanza(qint64 fatti, qint64 totale);
    bool annullato() const { return m_annullato; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_annullato = false;
};

// A work that may take seconds: the busy window is up and painted before
// the work goes on, shows how far it has gone, and offers "annulla" when the
// work can stop. While it lasts the owner's keys and clicks reach only the
// busy window; the rest of the program is repainted as the work reports.
// Ends the busy state when it goes.
class LavoroLungo {
public:
    explicit LavoroLungo(bool annullabile = true);
    ~LavoroLungo();
    LavoroLungo(const LavoroLungo&) = delete;
    LavoroLungo& operator=(const LavoroLungo&) = delete;

    // What the work is handed: progress at most ten times a second, and
    // false once the owner pressed "annulla".
    Avanzamento avanzamento();
    bool passo(qint64 fatti, qint64 totale);
    bool annullato() const { return m_annullato; }

private:
    void aggiorna(qint64 fatti, qint64 totale);

    bool m_annullabile;
    bool m_annullato = false;
    QElapsedTimer m_ultimo;
    std::unique_ptr<QObject> m_filtro;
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
