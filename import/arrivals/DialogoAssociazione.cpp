/*
 * Asks, in a modal window, which entry of a list goes with a source value of an article. A caller
 * runs prepara() before each question, shows the dialog, then reads Tag() and annullato().
 * Together these tell three endings apart: "associa" gives "OK", "annulla" gives an empty tag with
 * the flag set, and the close box gives an empty tag with the flag clear. The list starts out with
 * no entries, and as it is protected, a derived class has to fill it.
 */
#include "import/arrivals/DialogoAssociazione.h"

#include "components/avvisora/clsMSGs.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace bn {

DialogoAssociazione::DialogoAssociazione(QWidget* parent, const QString& nome, const QString& nomeLista,
                                         const QString& titolo, const char* etichettaValore,
                                         const char* etichettaLista)
    : QDialog(parent) {
    setObjectName(nome);
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Works out to 433 by 138; the minimum size set at the end can still enlarge it.
    resize(6495 / 15, 2070 / 15);
    auto* griglia = new QGridLayout(this);
    const auto etichetta = [this](const char* testo) {
        return new QLabel(Traduci(QString::fromUtf8(testo)), this);
    };
    lbArticolo = new QLabel(this);
    lbClasse = new QLabel(this);
    for (QLabel* l : {lbArticolo, lbClasse}) {
        l->setFrameShape(QFrame::Box);
        // A label does not paint its own background by default, so without this the white set
        // below would not show.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        // The form's white text would vanish on the white box.
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(p);
        l->setMinimumHeight(l->fontMetrics().height() + 6);
    }
    lbArticolo->setObjectName(QStringLiteral("lbArticolo"));
    lbClasse->setObjectName(QStringLiteral("lbClasse"));
    m_lista = new QComboBox(this);
    m_lista->setObjectName(nomeLista);
    cmdAssocia = new stMultiButton(this);
    cmdAssocia->setObjectName(QStringLiteral("cmdAssocia"));
    cmdAssocia->setCaption(Traduci(QStringLiteral("associa")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    // The drawn keys have no size of their own: without one the layout
    // gives them no height at all.
    for (stMultiButton* b : {cmdAssocia, cmdAnnulla})
        b->setMinimumSize(110, 30);
    griglia->addWidget(etichetta("articolo"), 0, 0, 1, 2);
    griglia->addWidget(lbArticolo, 1, 0, 1, 2);
    griglia->addWidget(etichetta(etichettaValore), 2, 0);
    griglia->addWidget(etichetta(etichettaLista), 2, 1);
    griglia->addWidget(lbClasse, 3, 0);
    griglia->addWidget(m_lista, 3, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdAnnulla);
    tasti->addWidget(cmdAssocia);
    griglia->addLayout(tasti, 4, 0, 1, 2);
    griglia->setColumnStretch(1, 1);
    connect(cmdAssocia, &stMultiButton::Click, this, &DialogoAssociazione::cmdAssocia_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &DialogoAssociazione::cmdAnnulla_Click);
    setWindowTitle(Traduci(titolo));
    ImpostaStileForm(*this);
    // Never shorter than its rows and keys: a window kept at the design
    // height hid the keys and squeezed the boxes to blank strips.
    setMinimumSize(griglia->totalMinimumSize());
}

// Clears both results, or a question closed by the close box would still report the "annulla" of
// the one before. The list and its selection are not touched.
void DialogoAssociazione::prepara(const QString& articolo, const QString& valore) {
    lbArticolo->setText(articolo);
    lbClasse->setText(valore);
    m_tag.clear();
    m_annullato = false;
}

void DialogoAssociazione::cmdAssocia_Click() {
    // Without a message from sceltaMancante() an empty choice is accepted: Tag() is then "OK"
    // while the list's index is still -1.
    if (m_lista->currentIndex() < 0 && !sceltaMancante().isEmpty()) {
        gMsg->MsgBox(sceltaMancante(), 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

// Gives up the run, never the program.
void DialogoAssociazione::cmdAnnulla_Click() {
    m_tag.clear();
    m_annullato = true;
    reject();
}

void DialogoAssociazione::closeEvent(QCloseEvent* event) {
    // m_annullato stays as prepara() left it, which is how the close box differs from "annulla".
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
