/*
 * Plays a script of user actions against the program's own windows. A timer calls passo, which
 * splits the current line into words and gives them to esegui; true moves on to the next line,
 * false leaves the same line to be tried again at the next tick. There is no time limit, so a step
 * whose window does not come up keeps waiting. Most presses go through premi, which queues them in
 * the event loop and holds the script until their turn has come. All of it needs a running event
 * loop, either the program's or that of a modal dialog.
 */
#include "shell/Automation.h"

#include "components/avvisora/frmMsg.h"
#include "widgets/stMultiButton.h"
#include "shell/frmLogin.h"
#include "shell/frmPrimoAmministratore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cstdio>

namespace bn {
namespace {

// Each tick tries one step, so this is both the pace of the retries and the shortest usual gap
// between two steps.
constexpr int kIntervalloMs = 20;

// The caption of the library box's button that gives an answer.
QStringList didascalieDi(int risposta) {
    // The captions are in lower case and without "&", the form to which "messaggio" brings a
    // button's caption before comparing. A number outside 1 to 7 gives an empty list, which
    // matches no button.
    switch (risposta) {
    case 1:
        return {QStringLiteral("ok"), QStringLiteral("conferma")};
    case 2:
        return {QStringLiteral("annulla")};
    case 3:
        return {QStringLiteral("termina")};
    case 4:
        return {QStringLiteral("riprova")};
    case 5:
        return {QStringLiteral("ignora")};
    case 6:
        return {QStringLiteral("si")};
    case 7:
        return {QStringLiteral("no")};
    default:
        return {};
    }
}

QWidget* finestraPrincipale() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) return w;
    }
    return nullptr;
}

// The visible control of that name and type: in the modal window when one
// is up, else in the program's windows (the first that shows one).
template <typename T> T* controlloVisibile(QWidget* modale, const QString& nome) {
    // With a modal window up the search stays inside it, since the windows behind it take no input
    // from a person either. Controls on a hidden page are passed over, so a name used on several
    // pages finds the one on show.
    const QList<QWidget*> finestre = modale ? QList<QWidget*>{modale} : QApplication::topLevelWidgets();
    for (QWidget* f : finestre) {
        if (!f->isVisible()) continue;
        for (T* c : f->findChildren<T*>(nome))
            if (c->isVisible()) return c;
    }
    return nullptr;
}

// Selecting everything first makes the insertion replace the old content; an empty text therefore
// clears the box. The focus stays in the box written last.
void scrivi(QLineEdit* box, const QString& testo) {
    box->setFocus();
    box->selectAll();
    box->insert(testo);
}

} // namespace

// Lines are trimmed before the test, so an indented "#" also marks a comment. When no step remains
// the timer is never started and finita() is true from the beginning.
Automazione::Automazione(QStringList righe, QObject* parent) : QObject(parent) {
    for (const QString& r : righe) {
        const QString t = r.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1Char('#'))) m_righe << t;
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(kIntervalloMs);
    connect(m_timer, &QTimer::timeout, this, &Automazione::passo);
    if (!finita()) m_timer->start();
}

Automazione::~Automazione() = default;

// An unset variable gives nullptr silently; a file that cannot be read is reported first, and the
// caller gets nullptr as well.
std::unique_ptr<Automazione> Automazione::daAmbiente() {
    const QString file = qEnvironmentVariable("BN_AUTOMATION");
    if (file.isEmpty()) return nullptr;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "automazione: impossibile leggere %s\n", qPrintable(file));
        return nullptr;
    }
    QStringList righe;
    QTextStream in(&f);
    while (!in.atEnd())
        righe << in.readLine();
    return std::make_unique<Automazione>(righe);
}

void Automazione::segnala(const QString& testo) {
    std::fprintf(stdout, "automazione: %s\n", qPrintable(testo));
    // Output to a pipe is normally buffered in blocks; without the flush a process following the
    // steps would see them late.
    std::fflush(stdout);
}

void Automazione::segnalaAttesa(const QString& cosa) {
    QString sullo;
    // The name and text of the modal window go into the message, so the output shows which
    // unexpected box is holding up the script.
    if (QWidget* modale = QApplication::activeModalWidget()) {
        sullo = modale->objectName();
        if (auto* box = qobject_cast<QMessageBox*>(modale))
            sullo += QStringLiteral(" \"") + box->text() + u'"';
        if (auto* msg = qobject_cast<frmMsg*>(modale))
            sullo += QStringLiteral(" \"") + msg->shownText() + u'"';
    }
    const QString testo = QStringLiteral("in attesa di %1 (finestra modale: %2)")
                              .arg(cosa, sullo.isEmpty() ? QStringLiteral("nessuna") : sullo);
    // A waiting step comes here at every tick, some fifty times a second, so a text is written
    // only when it differs from the last one. passo clears the stored text after each step, so the
    // next one reports its wait even in the same words.
    if (testo == m_ultimaAttesa) return;
    m_ultimaAttesa = testo;
    std::fprintf(stderr, "automazione: %s\n", qPrintable(testo));
}

void Automazione::premi(std::function<void()> azione) {
    // The key is pressed from the event loop, as a person's press would be:
    // what it opens (a modal box, say) runs while the next steps go on.
    m_premuto = true;
    // Having this object as context drops the queued press if the automation is destroyed before
    // it runs.
    QTimer::singleShot(0, this, [this, azione = std::move(azione)] {
        // The flag must fall before the action runs. A click that opens a modal box does not
        // return until the box closes, and the ticks inside that box's event loop have to go on to
        // the "messaggio" step that answers it.
        m_premuto = false;
        azione();
    });
}

void Automazione::passo() {
    if (finita()) {
        m_timer->stop();
        return;
    }
    // Until the queued press has started, the windows are still those from before it, and the next
    // step could act on the wrong one.
    if (m_premuto) return;
    // Runs of spaces count as one separator, so a user name, password or path in the script cannot
    // contain a space, and texts joined again from several words have single spaces.
    const QStringList parole = m_righe[m_prossima].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (esegui(parole)) {
        // For a step that presses something, "fatto" means that the press is queued, not that its
        // effects are over.
        segnala(parole.value(0) + QStringLiteral(" fatto"));
        m_ultimaAttesa.clear();
        ++m_prossima;
        if (finita()) m_timer->stop();
    }
}

bool Automazione::esegui(const QStringList& parole) {
    const QString comando = parole.value(0).toLower();
    // Read anew at each try, so a dialog opened or closed since the last tick is taken into
    // account.
    QWidget* modale = QApplication::activeModalWidget();

    if (comando == u"amministratore") {
        // The cast gives null both with no modal window and with one of another kind; either way
        // the step waits.
        auto* dlg = qobject_cast<frmPrimoAmministratore*>(modale);
        if (!dlg || !dlg->isVisible()) {
            segnalaAttesa(QStringLiteral("Primo amministratore"));
            return false;
        }
        scrivi(dlg->txtUserName, parole.value(1));
        // The same word fills both the password and its repetition. A word missing from the line
        // is typed as an empty text.
        scrivi(dlg->txtPassword[0], parole.value(2));
        scrivi(dlg->txtPassword[1], parole.value(2));
        // The dialog may be gone when the queued press runs; the QPointer is then null and nothing
        // is clicked.
        premi([b = QPointer<stMultiButton>(dlg->cmdOK)] {
            if (b) b->click();
        });
        return true;
    }
    if (comando == u"login") {
        auto* dlg = qobject_cast<frmLogin*>(modale);
        if (!dlg || !dlg->isVisible()) {
            segnalaAttesa(QStringLiteral("Verifica operatore"));
            return false;
        }
        scrivi(dlg->txtUserName, parole.value(1));
        scrivi(dlg->txtPassword, parole.value(2));
        premi([b = QPointer<stMultiButton>(dlg->cmdOK)] {
            if (b) b->click();
        });
        return true;
    }
    if (comando == u"compila") {
        auto* dlg = qobject_cast<frmLogin*>(modale);
        // Being visible is not enough here, because the keys that follow come from a keyboard and
        // go to the active window. The remainder by 10 asks for the focus at the first try and
        // then at every tenth, about 200 ms apart.
        if (!dlg || !dlg->isVisible() || !dlg->isActiveWindow()) {
            // Without a window manager a request for the focus can be lost
            // on a loaded machine: it is made again now and then.
            if (dlg && dlg->isVisible() && m_richiesteFuoco++ % 10 == 0) dlg->activateWindow();
            segnalaAttesa(QStringLiteral("Verifica operatore con il fuoco della tastiera"));
            return false;
        }
        // Starting again from zero lets a later "compila" ask for the focus at its first try.
        m_richiesteFuoco = 0;
        scrivi(dlg->txtUserName, parole.value(1));
        // Written last, so the focus is left in the password box for the key that follows.
        scrivi(dlg->txtPassword, parole.value(2));
        return true;
    }
    if (comando == u"cambia") {
        auto* dlg = qobject_cast<frmLogin*>(modale);
        // The same dialog serves for login and for changing the password; once it is in the change
        // layout this step no longer applies and waits.
        if (!dlg || !dlg->isVisible() || dlg->layoutCambioPassword()) {
            segnalaAttesa(QStringLiteral("Verifica operatore"));
            return false;
        }
        scrivi(dlg->txtUserName, parole.value(1));
        scrivi(dlg->txtPassword, parole.value(2));
        premi([b = QPointer<stMultiButton>(dlg->cmdCambiaPassword)] {
            if (b) b->click();
        });
        return true;
    }
    if (comando == u"nuova-password") {
        auto* dlg = qobject_cast<frmLogin*>(modale);
        // The dialog turns to the change layout some time after "cambia" has pressed its key, so
        // the layout is awaited, not just the window.
        if (!dlg || !dlg->isVisible() || !dlg->layoutCambioPassword()) {
            segnalaAttesa(QStringLiteral("il cambio della password"));
            return false;
        }
        scrivi(dlg->txNuovaPassword[0], parole.value(1));
        // "nuova-password a b" has three words and repeats b, which allows a mismatch to be tried;
        // "nuova-password a" has two and repeats a.
        scrivi(dlg->txNuovaPassword[1], parole.size() > 2 ? parole.value(2) : parole.value(1));
        premi([b = QPointer<stMultiButton>(dlg->cmdOK)] {
            if (b) b->click();
        });
        return true;
    }
    if (comando == u"messaggio") {
        const int risposta = parole.value(1).toInt();
        if (auto* box = qobject_cast<QMessageBox*>(modale); box && box->isVisible()) {
            for (QAbstractButton* b : box->buttons()) {
                // Boxes built by creaMessageBox carry the answer number on each button, so the
                // match does not depend on the caption. If no button has the number, the step goes
                // on waiting.
                if (b->property("risposta").toInt() == risposta) {
                    // The text is reported before the press, while the box is still there to be
                    // read.
                    segnala(QStringLiteral("messaggio \"%1\"").arg(box->text()));
                    premi([p = QPointer<QAbstractButton>(b)] {
                        if (p) p->click();
                    });
                    return true;
                }
            }
        }
        if (auto* msg = qobject_cast<frmMsg*>(modale); msg && msg->isVisible()) {
            const QStringList didascalie = didascalieDi(risposta);
            for (stMultiButton* b : msg->cmdMsg) {
                // This kind of box is matched by caption: "&Annulla" becomes "annulla", which is
                // the caption for answer 2.
                const QString d = b->Caption().remove(QLatin1Char('&')).toLower();
                if (b->isVisible() && didascalie.contains(d)) {
                    segnala(QStringLiteral("messaggio \"%1\"").arg(msg->shownText()));
                    premi([p = QPointer<stMultiButton>(b)] {
                        if (p) p->click();
                    });
                    return true;
                }
            }
        }
        segnalaAttesa(QStringLiteral("un messaggio"));
        return false;
    }
    if (comando == u"finestra") {
        // The object name must match exactly, capitals included; only the command word is compared
        // in lower case.
        if (!modale || !modale->isVisible() || modale->objectName() != parole.value(1)) {
            segnalaAttesa(parole.value(1));
            return false;
        }
        return true;
    }
    if (comando == u"spunta") {
        auto* box = controlloVisibile<QAbstractButton>(modale, parole.value(1));
        if (!box || !box->isEnabled()) {
            segnalaAttesa(parole.value(1));
            return false;
        }
        // Clicked, not just set, so that whatever follows the box's click runs too. A box already
        // ticked is left alone, as a click would clear it.
        if (!box->isChecked()) box->click();
        return true;
    }
    if (comando == u"premi") {
        // The name is looked up as both kinds of button; when neither is found enabled the step
        // waits.
        auto* tasto = controlloVisibile<stMultiButton>(modale, parole.value(1));
        auto* bottone = controlloVisibile<QAbstractButton>(modale, parole.value(1));
        if ((!tasto || !tasto->isEnabled()) && (!bottone || !bottone->isEnabled())) {
            segnalaAttesa(parole.value(1));
            return false;
        }
        premi([t = QPointer<stMultiButton>(tasto), b = QPointer<QAbstractButton>(bottone)] {
            if (t)
                t->click();
            else if (b)
                b->click();
        });
        return true;
    }
    if (comando == u"voce") {
        // A touch on the item of that text in a tree on show (the menu of
        // the tables window): the tree's own click, as a finger gives it.
        const QString testo = parole.mid(1).join(QLatin1Char(' '));
        QTreeWidget* albero = nullptr;
        QTreeWidgetItem* voce = nullptr;
        const QList<QWidget*> finestre = modale ? QList<QWidget*>{modale} : QApplication::topLevelWidgets();
        for (QWidget* f : finestre) {
            if (!f->isVisible()) continue;
            for (QTreeWidget* t : f->findChildren<QTreeWidget*>()) {
                if (!t->isVisible() || !t->isEnabled()) continue;
                // The whole text must match, at any depth of the tree.
                const QList<QTreeWidgetItem*> trovate = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
                // A tree where the text occurs twice is passed over, since the line does not say
                // which item is meant.
                if (trovate.size() == 1) {
                    albero = t;
                    voce = trovate[0];
                }
            }
        }
        if (!voce) {
            segnalaAttesa(QStringLiteral("la voce ") + testo);
            return false;
        }
        premi([t = QPointer<QTreeWidget>(albero), testo] {
            if (!t) return;
            // Found again: the tree may have been filled anew meanwhile.
            const QList<QTreeWidgetItem*> trovate = t->findItems(testo, Qt::MatchExactly | Qt::MatchRecursive);
            if (trovate.size() != 1) return;
            QTreeWidgetItem* voce = trovate[0];
            t->scrollToItem(voce);
            // Making the item current does not send itemClicked, so the signal is sent separately,
            // and after this, so that its receivers already find the item current.
            t->setCurrentItem(voce);
            emit t->itemClicked(voce, 0);
        });
        return true;
    }
    if (comando == u"scrivi") {
        auto* box = controlloVisibile<QLineEdit>(modale, parole.value(1));
        if (!box || !box->isEnabled()) {
            segnalaAttesa(parole.value(1));
            return false;
        }
        // "scrivi txtNote due parole" types "due parole"; with no text after the name the box is
        // emptied.
        scrivi(box, parole.mid(2).join(QLatin1Char(' ')));
        return true;
    }
    if (comando == u"scheda") {
        // "scheda TabStrip 1": the tab of that place on a tab strip on show,
        // as a click on it gives it.
        auto* barra = controlloVisibile<QTabBar>(modale, parole.value(1));
        // toInt gives 0 for a word that is not a number, and 0 is a valid place, so ok is needed
        // to tell them apart.
        bool ok = false;
        const int indice = parole.value(2).toInt(&ok);
        // A place beyond the last tab waits as well: 2 on a strip of two tabs is accepted once a
        // third is added.
        if (!barra || !barra->isEnabled() || !ok || indice < 0 || indice >= barra->count()) {
            segnalaAttesa(parole.value(1));
            return false;
        }
        premi([b = QPointer<QTabBar>(barra), indice] {
            if (!b) return;
            // A press and a release on the tab: a window that follows the
            // click, not the change of tab, sees it as well.
            const QPointF punto = QRectF(b->tabRect(indice)).center();
            const QPointF schermo = b->mapToGlobal(punto);
            QMouseEvent giu(QEvent::MouseButtonPress, punto, schermo, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(b, &giu);
            // sendEvent runs the handlers at once, and they may destroy the strip, so the pointer
            // is tested again after each event.
            if (!b) return;
            QMouseEvent su(QEvent::MouseButtonRelease, punto, schermo, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(b, &su);
            // If the two events did not choose the tab, it is chosen directly.
            if (b && b->currentIndex() != indice) b->setCurrentIndex(indice);
        });
        return true;
    }
    if (comando == u"principale") {
        // A modal window in front keeps this step waiting even when the main window is visible.
        if (modale || !finestraPrincipale()) {
            segnalaAttesa(QStringLiteral("la finestra principale"));
            return false;
        }
        return true;
    }
    if (comando == u"attendi") {
        // The first try starts the clock and later ones only read it. It is invalidated at the end
        // so that the next "attendi" measures from its own start. A word that is not a number
        // counts as 0 and passes at once.
        if (!m_attesa.isValid()) m_attesa.start();
        if (m_attesa.elapsed() < parole.value(1).toLongLong()) return false;
        m_attesa.invalidate();
        return true;
    }
    if (comando == u"attendi-file") {
        // This wait is not reported, and the file counts as soon as it exists, even if empty.
        return QFileInfo::exists(parole.value(1));
    }
    if (comando == u"foto") {
        QScreen* screen = QGuiApplication::primaryScreen();
        // A picture is never worth holding up the script: with no screen, or when saving fails,
        // the step still counts as done.
        if (!screen) return true;
        const QString file = parole.value(1);
        if (!screen->grabWindow(0).save(file, "PNG"))
            std::fprintf(stderr, "automazione: impossibile salvare %s\n", qPrintable(file));
        return true;
    }
    if (comando == u"chiudi") {
        QWidget* principale = finestraPrincipale();
        if (modale || !principale) {
            segnalaAttesa(QStringLiteral("la finestra principale"));
            return false;
        }
        // Queued like a press, so that a box brought up by the closing can be answered by the next
        // steps.
        premi([p = QPointer<QWidget>(principale)] {
            if (p) p->close();
        });
        return true;
    }
    // Counted as done, because a line that is not understood would otherwise be tried again for
    // ever.
    std::fprintf(stderr, "automazione: riga non capita: %s\n", qPrintable(parole.join(QLatin1Char(' '))));
    return true;
}

} // namespace bn
