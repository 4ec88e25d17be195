#include "import/arrivals/frmAssociaReparto.h"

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

frmAssociaReparto::frmAssociaReparto(db::Connection& conn, QWidget* parent) : QDialog(parent), m_conn(conn) {
    setObjectName(QStringLiteral("frmAssociaReparto"));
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
    cbReparti = new QComboBox(this);
    cbReparti->setObjectName(QStringLiteral("cbReparti"));
    cmdAssocia = new stMultiButton(this);
    cmdAssocia->setObjectName(QStringLiteral("cmdAssocia"));
    cmdAssocia->setCaption(Traduci(QStringLiteral("associa")));
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    griglia->addWidget(etichetta("articolo"), 0, 0, 1, 2);
    griglia->addWidget(lbArticolo, 1, 0, 1, 2);
    griglia->addWidget(etichetta("codice reparto originale"), 2, 0);
    griglia->addWidget(etichetta("categoria reparto"), 2, 1);
    griglia->addWidget(lbClasse, 3, 0);
    griglia->addWidget(cbReparti, 3, 1);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(cmdAnnulla);
    tasti->addWidget(cmdAssocia);
    griglia->addLayout(tasti, 4, 0, 1, 2);
    griglia->setColumnStretch(1, 1);
    connect(cmdAssocia, &stMultiButton::Click, this, &frmAssociaReparto::cmdAssocia_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmAssociaReparto::cmdAnnulla_Click);
    setWindowTitle(Traduci(QStringLiteral("associazione reparti")));
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI ORDER BY RP_DESCRIZIONE"), m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        for (; !rs.eof(); rs.moveNext())
            cbReparti->addItem(rs.text(QStringLiteral("RP_DESCRIZIONE")),
                               static_cast<int>(rs.integer(QStringLiteral("RP_ID"))));
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmAssociaReparto"));
    }
    cbReparti->setCurrentIndex(-1);
    ImpostaStileForm(*this);
}

void frmAssociaReparto::prepara(const QString& articolo, const QString& valore) {
    lbArticolo->setText(articolo);
    lbClasse->setText(valore);
    m_tag.clear();
}


void frmAssociaReparto::cmdAssocia_Click() {
    if (cbReparti->currentIndex() < 0) {
        gMsg->MsgBox(QStringLiteral("Selezionare un Reparto"), 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    accept();
}

// Gives up the run, never the program.
void frmAssociaReparto::cmdAnnulla_Click() {
    m_tag.clear();
    reject();
}

void frmAssociaReparto::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
