// The receipt a return on an RT register refers to.
#include "sales/frmDatiScontrino.h"

#include "components/avvisora/clsMSGs.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "register/Base.h"
#include "register/ReceiptDispatcher.h"
#include "base/Clock.h"
#include "widgets/stMultiButton.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace bn {

namespace {

// A whole number of 1 to 9999 as typed, digits only; 0 otherwise.
int32_t numeroValido(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.size() > 4) return 0;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 0x7f) return 0;
    return t.toInt();
}

} // namespace

QString controllaRiferimentoScontrino(const QDate& data, const QString& numero, const QString& chiusura,
                                      int32_t chiusuraCorrente) {
    if (!data.isValid() || data < QDate(2019, 7, 1))
        return QStringLiteral("Non è possibile effettuare dal programma documenti di reso relativi a scontrini "
                              "precedenti il 1/7/2019");
    if (numeroValido(numero) < 1) return QStringLiteral("Numero scontrino non valido");
    if (numeroValido(chiusura) < 1) return QStringLiteral("Numero chiusura non valida");
    if (chiusuraCorrente > 0 && numeroValido(chiusura) > chiusuraCorrente)
        return Traduci(QStringLiteral("Numero chiusura non valida: il registratore non ha ancora raggiunto la "
                                      "chiusura")) +
               QLatin1Char(' ') + QString::number(numeroValido(chiusura));
    return {};
}

int32_t chiusuraCorrenteRegistratore() {
    // The register itself, where it tells: the closure its documents are in.
    UltimoDocumento ultimo;
    if (LeggiUltimoDocumentoRegistratore(ultimo) == rdc::Fatto && ultimo.chiusura > 0) return ultimo.chiusura;
    // The store keeps the last closure made, a receipt reports the closure
    // it is in: the next one is the latest the register can be in. Nothing
    // known yet, nothing refused.
    return gNumeroChiusura > 0 ? gNumeroChiusura + 1 : 0;
}

frmDatiScontrino::frmDatiScontrino(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDatiScontrino"));
    setWindowTitle(Traduci(QStringLiteral("dati per scontrino di reso")));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    auto* g = new QGridLayout(this);
    const auto etichetta = [this, g](const char* testo, int riga) {
        auto* l = new QLabel(Traduci(QString::fromUtf8(testo)), this);
        g->addWidget(l, riga, 0);
    };
    dpDataSco = new QDateEdit(Clock::today(), this);
    dpDataSco->setObjectName(QStringLiteral("dpDataSco"));
    dpDataSco->setCalendarPopup(true);
    dpDataSco->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    txNumSco = new QLineEdit(this);
    txNumSco->setObjectName(QStringLiteral("txNumSco"));
    txNumChiusura = new QLineEdit(this);
    txNumChiusura->setObjectName(QStringLiteral("txNumChiusura"));
    for (QLineEdit* e : {txNumSco, txNumChiusura}) e->setMaxLength(10);
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdConferma->setMinimumHeight(40);
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumHeight(40);
    etichetta("data scontrino", 0);
    g->addWidget(dpDataSco, 0, 1);
    etichetta("numero scontrino", 1);
    g->addWidget(txNumSco, 1, 1);
    etichetta("numero chiusura", 2);
    g->addWidget(txNumChiusura, 2, 1);
    g->addWidget(cmdConferma, 3, 0);
    g->addWidget(cmdAnnulla, 3, 1);
    connect(cmdConferma, &stMultiButton::Click, this, &frmDatiScontrino::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmDatiScontrino::cmdAnnulla_Click);
    // Enter in a box confirms, as the keys of the till do.
    for (QLineEdit* e : {txNumSco, txNumChiusura})
        connect(e, &QLineEdit::returnPressed, this, &frmDatiScontrino::cmdConferma_Click);
    ImpostaStileForm(*this);
    // As tall as its rows need: the keys keep their height.
    resize(420, sizeHint().height());
}

std::optional<RiferimentoScontrino> frmDatiScontrino::riferimento() const {
    if (m_tag != QLatin1String("OK")) return std::nullopt;
    return RiferimentoScontrino{dpDataSco->date(), numeroValido(txNumSco->text()),
                                numeroValido(txNumChiusura->text())};
}

void frmDatiScontrino::cmdConferma_Click() {
    const QString rifiuto = controllaRiferimentoScontrino(dpDataSco->date(), txNumSco->text(), txNumChiusura->text(),
                                                          chiusuraCorrenteRegistratore());
    if (!rifiuto.isEmpty()) {
        if (gMsg) gMsg->MsgBox(rifiuto, 8);
        return;
    }
    m_tag = QStringLiteral("OK");
    hide();
}

void frmDatiScontrino::cmdAnnulla_Click() {
    m_tag.clear();
    hide();
}

void frmDatiScontrino::showEvent(QShowEvent* event) {
    // Each showing asks afresh: a cancel or a close answers no reference.
    m_tag.clear();
    // The last reference stays, selected: what is typed takes its place.
    for (QLineEdit* e : {txNumSco, txNumChiusura}) e->selectAll();
    txNumSco->setFocus();
    QDialog::showEvent(event);
}

void frmDatiScontrino::closeEvent(QCloseEvent* event) {
    m_tag.clear();
    QDialog::closeEvent(event);
}

} // namespace bn
