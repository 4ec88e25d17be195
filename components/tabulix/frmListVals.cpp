/*
 * Shows a fixed-size list with a confirm and a cancel button and records the outcome in Tag before
 * the dialog closes. The confirm button and a double click share one path, which needs a selected
 * row. The constructor also stores the dialog in a file-level pointer, so corrente() returns the
 * one created last until that one is destroyed.
 */
#include "components/tabulix/frmListVals.h"

#include "widgets/stMultiButton.h"

#include <QListWidget>

namespace bn::tabulix {
namespace {

frmListVals* g_corrente = nullptr;

// Converts twips to pixels at 15 twips each: px(4095) gives 273.
int px(int twips) { return qRound(twips / 15.0); }

bn::stMultiButton* pulsante(QWidget* parent, const char* nome, const QString& caption, int l, int t, int w, int h) {
    auto* b = new bn::stMultiButton(parent);
    b->setObjectName(QLatin1String(nome));
    b->setButtonType(3);
    b->setColorScheme(2);
    b->setShowFocusRect(true);
    b->setBackColor(14215660);
    b->setForeColor(0);
    b->setCaption(caption);
    b->setGeometry(px(l), px(t), px(w), px(h));
    return b;
}

} // namespace

frmListVals::frmListVals(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmListVals"));
    setWindowTitle(QStringLiteral("Selezione da lista"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(px(4095), px(3540));
    Lista = new QListWidget(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->setGeometry(px(60), px(60), px(3945), px(2940));
    Command1 = pulsante(this, "Command1", QStringLiteral("seleziona"), 1740, 3030, 1125, 465);
    cmdAnnulla = pulsante(this, "cmdAnnulla", QStringLiteral("annulla"), 2910, 3030, 1095, 465);
    connect(Command1, &bn::stMultiButton::Click, this, &frmListVals::Command1_Click);
    connect(cmdAnnulla, &bn::stMultiButton::Click, this, &frmListVals::cmdAnnulla_Click);
    connect(Lista, &QListWidget::itemDoubleClicked, this, [this] { Command1_Click(); });
    g_corrente = this;
}

frmListVals::~frmListVals() {
    // A dialog created later may have taken over the pointer, so it is cleared only while it still
    // names this one.
    if (g_corrente == this)
        g_corrente = nullptr;
}

frmListVals* frmListVals::corrente() { return g_corrente; }

void frmListVals::Command1_Click() {
    // A row can be current without being selected, so both are tested; without a selected row the
    // dialog stays open.
    if (Lista->currentRow() < 0 || !Lista->currentItem() || !Lista->currentItem()->isSelected())
        return;
    Tag = QStringLiteral("SEL");
    hide();
    done(QDialog::Accepted);
}

void frmListVals::cmdAnnulla_Click() {
    // done() does not pass through reject(), so Tag has to be emptied here as well.
    Tag.clear();
    hide();
    done(QDialog::Rejected);
}

void frmListVals::reject() {
    // The close box: no pick.
    Tag.clear();
    QDialog::reject();
}

} // namespace bn::tabulix
