#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace bn {

// Answers the program's dialogs from a script, for the tests that run the
// program as a separate process (and for trying it by hand). Inert unless
// the environment variable BN_AUTOMATION names a script file. It only does
// what a person would: it types into the boxes and presses the keys, so
// every check (passwords included) runs as it does for a person.
//
// One step a line, run in order; each waits until its window is up. Blank
// lines and lines starting with "#" are skipped.
//   amministratore <user> <password>  the first-administrator dialog
//   login <user> <password>           the operator login
//   compila <user> <password>         types into the login's boxes once the
//                                     login holds the keyboard focus, and
//                                     presses nothing (Enter, say, is then
//                                     pressed by the keyboard, or the
//                                     on-screen keyboard)
//   cambia <user> <password>          the login's "cambia password"
//   nuova-password [<new> [<repeat>]] the login's change layout: the new
//                                     password and its repetition (the new
//                                     one when not given; both empty when
//                                     neither is), then "conferma"
//   messaggio <answer>                the next modal message box (plain or of
//                                     the message-box library), answered
//                                     with the run-time's number (1 OK,
//                                     2 Cancel, 6 Yes, 7 No ...)
//   finestra <name>                   waits until the modal window of that
//                                     object name is up
//   spunta <name>                     ticks the check box of that name in
//                                     the modal window, or with none up, in
//                                     the program's windows (left ticked if
//                                     it is)
//   premi <name>                      presses the key of that name in the
//                                     modal window, or with none up, in the
//                                     program's windows (the sales screen's
//                                     keys, the tables window's)
//   voce <text>                       touches the item of that text in the
//                                     tree on show (the restaurant's menu)
//   scrivi <name> <text>              types the text into the box of that
//                                     name (over what it holds)
//   scheda <name> <n>                 chooses the tab of place n (from 0) on
//                                     the tab strip of that name
//   principale                        waits until the main window is up
//   attendi <ms>                      waits that many milliseconds
//   attendi-file <path>               waits until that file exists
//   foto <path>                       saves a picture of the screen (PNG)
//   chiudi                            closes the main window
// Each step done is written to the standard output as "automazione: ...".
class Automazione : public QObject {
    Q_OBJECT
public:
    explicit Automazione(QStringList righe, QObject* parent = nullptr);
    ~Automazione() override;

    // The automation the environment asks for, or nullptr.
    static std::unique_ptr<Automazione> daAmbiente();

    bool finita() const { return m_prossima >= m_righe.size(); }

private:
    void passo();
    // True when the step is done; false to try again at the next tick.
    bool esegui(const QStringList& parole);
    void segnala(const QString& testo);
    void segnalaAttesa(const QString& cosa);
    void premi(std::function<void()> azione);

    QStringList m_righe;
    int m_prossima = 0;
    QTimer* m_timer = nullptr;
    QString m_ultimaAttesa;
    bool m_premuto = false;
    QElapsedTimer m_attesa;
    int m_richiesteFuoco = 0;
};

} // namespace bn
