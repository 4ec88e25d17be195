#include "import/arrivals/frmAssociaCatMer.h"

#include "base/RuntimeError.h"
#include "components/avvisora/clsMSGs.h"
#include "core/ComboHelpers.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace bn {

frmAssociaCatMer::frmAssociaCatMer(db::Connection& conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAssociaCatMer"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(6495 / 15, 2070 / 15);
    auto* griglia = new QGridLayout(this);
    const auto etichetta = [this](const char* testo) { return new QLabel(Traduci(QString::fromUtf8(testo)), this); };
    lbArticolo = new QLabel(this);
    lbClasse = new QLabel(this);
    for (QLabel* l : {lbArticolo, lbClasse}) {
        l->setFrameShape(QFrame::Box);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, Qt::white);
        l->setPalette(p);
    }
    lbArticolo->setObjectName(QStringLiteral("lbArticolo"));
    lbClasse->setObjectName(QStringLiteral("lbClasse"));
    cbCatMer1 = new QComboBox(this);
    cbCatMer1->setObjectName(QStringLiteral("cbCatMer1"));
    cmdAssocia = new stMultiButton(this);
    cmdAssocia->setObjectName(QStringLiteral("cmdAssocia"));
    cmdAssocia->setCaption(Traduci(QStringLiteral("associa")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    griglia->addWidget(etichetta("articolo"), 0, 0, 1, 2);
    griglia->addWidget(lbArticolo, 1, 0, 1, 2);
    griglia->addWidget(etichetta("reparto"), 2, 0);
    griglia->addWidget(etichetta("categoria merceologica"), 2, 1);
    griglia->addWidget(lbClasse, 3, 0);
    griglia->addWidget(cbCatMer1, 3, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdAnnulla);
    tasti->addWidget(cmdAssocia);
    griglia->addLayout(tasti, 4, 0, 1, 2);
    griglia->setColumnStretch(1, 1);
    connect(cmdAssocia, &stMultiButton::Click, this, &frmAssociaCatMer::cmdAssocia_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmAssociaCatMer::cmdAnnulla_Click);
    setWindowTitle(Traduci(QStringLiteral("associazione categoria merceologica")));

    ImpostaStileForm(*this);
}

void frmAssociaCatMer::prepara(const QString& articolo, const QString& valore) {
    lbArticolo->setText(articolo);
    lbClasse->setText(valore);
    m_tag.clear();
}

void frmAssociaCatMer::Display(int tipoCatMer) {
    setWindowTitle(QStringLiteral("Categoria merceologica ") + QString::number(tipoCatMer));
    if (tipoCatMer == 1) RiempiCombo(m_conn, *cbCatMer1, QStringLiteral("CATMER1"), QStringLiteral("CM1_"));
    else RiempiCombo(m_conn, *cbCatMer1, QStringLiteral("CATMER2"), QStringLiteral("CM2_"));
    cbCatMer1->setCurrentIndex(-1);
}

void frmAssociaCatMer::cmdAssocia_Click() {
    m_tag = QStringLiteral("OK");
    accept();
}

// Gives up the run, never the program.
void frmAssociaCatMer::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

void frmAssociaCatMer::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
