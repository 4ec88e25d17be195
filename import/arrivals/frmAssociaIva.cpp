#include "import/arrivals/frmAssociaIva.h"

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

frmAssociaIva::frmAssociaIva(db::Connection& conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAssociaIva"));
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
    cbIva = new QComboBox(this);
    cbIva->setObjectName(QStringLiteral("cbIva"));
    cmdAssocia = new stMultiButton(this);
    cmdAssocia->setObjectName(QStringLiteral("cmdAssocia"));
    cmdAssocia->setCaption(Traduci(QStringLiteral("associa")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    griglia->addWidget(etichetta("articolo"), 0, 0, 1, 2);
    griglia->addWidget(lbArticolo, 1, 0, 1, 2);
    griglia->addWidget(etichetta("codice IVA originale"), 2, 0);
    griglia->addWidget(etichetta("codice IVA"), 2, 1);
    griglia->addWidget(lbClasse, 3, 0);
    griglia->addWidget(cbIva, 3, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdAnnulla);
    tasti->addWidget(cmdAssocia);
    griglia->addLayout(tasti, 4, 0, 1, 2);
    griglia->setColumnStretch(1, 1);
    connect(cmdAssocia, &stMultiButton::Click, this, &frmAssociaIva::cmdAssocia_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmAssociaIva::cmdAnnulla_Click);
    setWindowTitle(Traduci(QStringLiteral("associazione IVA")));
    RiempiCombo(m_conn, *cbIva, QStringLiteral("IVA"), QStringLiteral("IV_"));
    cbIva->setCurrentIndex(-1);
    ImpostaStileForm(*this);
}

void frmAssociaIva::prepara(const QString& articolo, const QString& valore) {
    lbArticolo->setText(articolo);
    lbClasse->setText(valore);
    m_tag.clear();
}


void frmAssociaIva::cmdAssocia_Click() {
    if (cbIva->currentIndex() < 0) {
        gMsg->MsgBox(QStringLiteral("Selezionare un codice IVA"), 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

// Gives up the run, never the program.
void frmAssociaIva::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

void frmAssociaIva::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
