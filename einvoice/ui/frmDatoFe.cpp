/*
 * Builds the two modal windows used while an electronic invoice is issued and hands them to the
 * issuing code through a provider that creates them on demand. One dialog swaps two panels in one
 * place; its confirm buttons check the typed values and leave "OK" as the tag, its cancel buttons
 * leave it empty, and the caller reads tag and fields once the modal loop has returned. The other
 * window wraps the invoice control, whose model the dialog reaches through a callback. Closing a
 * window from its title bar only marks it as finished; the provider does the destroying later,
 * outside the close event.
 */
#include "einvoice/ui/frmDatoFe.h"

#include "einvoice/ui/bnvFatturaElettronica.h"

#include "widgets/stMultiButton.h"
#include "core/CommonHelpers.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace bn {

namespace {

// Returns its argument, so a widget can be created, named and stored in one expression.
template <typename T> T* nominato(T* w, const QString& nome) {
    w->setObjectName(nome);
    return w;
}

// Puts the caption in column 0 and the field across columns 1 to 3. Neither gets a parent here:
// the grid is already installed on its panel, so addWidget hands both to that panel, which then
// owns them.
QLineEdit* campo(QGridLayout* g, int riga, const char* nome, const char* etichetta, int lunghezza = 0) {
    auto* t = nominato(new QLineEdit, QString::fromLatin1(nome));
    // The limit holds for setText as well as for typing. A length of 0 leaves Qt's default.
    if (lunghezza > 0)
        t->setMaxLength(lunghezza);
    g->addWidget(new QLabel(QString::fromUtf8(etichetta)), riga, 0);
    g->addWidget(t, riga, 1, 1, 3);
    return t;
}

stMultiButton* pulsante(const char* nome, const char* testo) {
    auto* b = nominato(new stMultiButton, QString::fromLatin1(nome));
    b->setCaption(QString::fromUtf8(testo));
    b->setButtonType(3);
    b->setColorScheme(1);
    b->setShowFocusRect(true);
    b->setMinimumSize(170, 36);
    return b;
}

// The dialog's own messages: the plain box, not translated.
void messaggio(const char* testo) { MsgBoxSistema(QString::fromUtf8(testo), 0); }

} // namespace

// The model comes as a function, not as a reference, because the window that holds it can be
// replaced while this dialog lives. ShowOrdine calls it afresh each time.
frmDatoFe::frmDatoFe(std::function<fe::FatturaElettronicaXml&()> modello, QWidget* parent)
    : QDialog(parent), m_modello(std::move(modello)) {
    setObjectName(QStringLiteral("frmDatoFe"));
    setWindowTitle(QStringLiteral("Dati Fattura Elettronica"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* v = new QVBoxLayout(this);
    lbCliente = nominato(new QLabel(QStringLiteral("cliente: ")), QStringLiteral("lbCliente"));
    lbMessaggio = nominato(new QLabel, QStringLiteral("lbMessaggio"));
    v->addWidget(lbCliente);
    v->addWidget(lbMessaggio);

    // The two panels share one place.
    auto* posto = new QWidget;
    auto* g0 = new QGridLayout(posto);
    g0->setContentsMargins(0, 0, 0, 0);

    picDestinazione = nominato(new QWidget, QStringLiteral("picDestinazione"));
    auto* gd = new QGridLayout(picDestinazione);
    m_txDestinazione = campo(gd, 0, "txDestinazione", "codice destinazione cliente");
    m_txPEC = campo(gd, 1, "txPEC", "PEC cliente");
    cmdConfermaDestinazione = pulsante("cmdConfermaDestinazione", "conferma e salva");
    cmdAnnulla = pulsante("cmdAnnulla", "annulla");
    auto* bd = new QHBoxLayout;
    bd->addStretch();
    bd->addWidget(cmdConfermaDestinazione);
    bd->addWidget(cmdAnnulla);
    gd->addLayout(bd, 2, 0, 1, 4);
    gd->setRowStretch(3, 1);

    picOrdine = nominato(new QWidget, QStringLiteral("picOrdine"));
    auto* go = new QGridLayout(picOrdine);
    // The position in this array is the type number that opTipoOrdine() returns and that
    // presetOrdine takes and gives back, so reordering the captions would change what a choice
    // means.
    const char* tipi[] = {"ordine", "contratto", "convenzione"};
    auto* riga = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        m_opTipoOrdine[i] = nominato(new QRadioButton(QString::fromLatin1(tipi[i])),
                                     QStringLiteral("opTipoOrdine_") + QString::number(i));
        riga->addWidget(m_opTipoOrdine[i]);
    }
    // The three buttons share one parent and so exclude each other; with one checked from the
    // start there is a choice to read even if the user touches none.
    m_opTipoOrdine[0]->setChecked(true);
    go->addLayout(riga, 0, 0, 1, 4);
    m_txNumeroDoc = campo(go, 1, "txNumeroDoc", "numero documento", 20);
    m_dpDataDocumento = nominato(new CampoDataFacoltativa, QStringLiteral("dpDataDocumento"));
    go->addWidget(new QLabel(QStringLiteral("data documento")), 2, 0);
    go->addWidget(m_dpDataDocumento, 2, 1);
    m_txCodiceCommessaConvenzione = campo(go, 3, "txCodiceCommessaConvenzione", "codice commessa/convenzione", 100);
    m_txCodiceCUP = campo(go, 4, "txCodiceCUP", "codice CUP", 15);
    m_txCodiceCIG = campo(go, 5, "txCodiceCIG", "codice CIG", 15);
    cmdConfermaOrdine = pulsante("cmdConfermaOrdine", "conferma dati immessi");
    CmdAnnullaOrdine = pulsante("CmdAnnullaOrdine", "annulla");
    auto* bo = new QHBoxLayout;
    bo->addStretch();
    bo->addWidget(cmdConfermaOrdine);
    bo->addWidget(CmdAnnullaOrdine);
    go->addLayout(bo, 6, 0, 1, 4);

    g0->addWidget(picDestinazione, 0, 0);
    g0->addWidget(picOrdine, 0, 0);
    // A child that is not hidden explicitly appears with its parent, so without this line both
    // panels would be drawn over each other in cell 0,0.
    picOrdine->setVisible(false);
    v->addWidget(posto);
    setMinimumWidth(560);

    connect(cmdConfermaDestinazione, &stMultiButton::Click, this, &frmDatoFe::cmdConfermaDestinazione_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmDatoFe::cmdAnnulla_Click);
    connect(cmdConfermaOrdine, &stMultiButton::Click, this, &frmDatoFe::cmdConfermaOrdine_Click);
    connect(CmdAnnullaOrdine, &stMultiButton::Click, this, &frmDatoFe::CmdAnnullaOrdine_Click);
}

// Fills the fields and then blocks in exec() until the dialog ends. On an instance already closed
// from the title bar it returns without opening, so the tag stays empty and the caller sees a
// cancel.
void frmDatoFe::ShowPecDest(const QString& destinazione, const QString& pec, const QString& cliente,
                            const QString& messaggio) {
    m_txDestinazione->setText(destinazione);
    m_txPEC->setText(pec);
    picOrdine->setVisible(false);
    picDestinazione->setVisible(true);
    lbCliente->setText(cliente);
    lbMessaggio->setText(messaggio);
    if (!m_chiusa)
        exec();
}

void frmDatoFe::ShowOrdine(const QString& cliente, const QString& messaggio) {
    // Read before anything changes: the type left checked by the previous use, or 0 on a new
    // dialog, is where presetOrdine starts from.
    const int tipo = opTipoOrdine();
    // Today is set even though the box is then cleared: dpDataDocumento() reports no date, but a
    // user who ticks the box does not start from the date of an earlier order.
    m_dpDataDocumento->setDate(Clock::today());
    m_dpDataDocumento->setChecked(false);
    m_txNumeroDoc->clear();
    m_txCodiceCIG->clear();
    m_txCodiceCommessaConvenzione->clear();
    m_txCodiceCUP->clear();
    // The body and its DatiGenerali must exist by now, since both pointers are followed without a
    // test. The returned type may differ from the one passed, so the matching button is checked
    // next.
    const fe::PresetOrdine p = fe::presetOrdine(*m_modello().FatturaElettronicaBody->DatiGenerali, tipo);
    m_opTipoOrdine[static_cast<size_t>(p.tipo)]->setChecked(true);
    m_txNumeroDoc->setText(p.numero);
    if (p.data.isValid()) {
        m_dpDataDocumento->setDate(p.data);
        m_dpDataDocumento->setChecked(true);
    }
    m_txCodiceCIG->setText(p.cig);
    m_txCodiceCommessaConvenzione->setText(p.commessa);
    m_txCodiceCUP->setText(p.cup);
    lbCliente->setText(cliente);
    lbMessaggio->setText(messaggio);
    // One panel at a time, also on a freshly loaded dialog.
    picDestinazione->setVisible(false);
    picOrdine->setVisible(true);
    NascondiOccupato();
    if (!m_chiusa)
        exec();
}

QString frmDatoFe::txDestinazione() const { return m_txDestinazione->text(); }
QString frmDatoFe::txPEC() const { return m_txPEC->text(); }
int frmDatoFe::opTipoOrdine() const {
    for (int i = 0; i < 3; ++i)
        if (m_opTipoOrdine[static_cast<size_t>(i)]->isChecked())
            return i;
    return 0;
}
QString frmDatoFe::txNumeroDoc() const { return m_txNumeroDoc->text(); }
// An invalid QDate means that no date was given; the greyed date in the field is not returned.
QDate frmDatoFe::dpDataDocumento() const {
    return m_dpDataDocumento->isChecked() ? m_dpDataDocumento->date() : QDate();
}
QString frmDatoFe::txCodiceCommessaConvenzione() const { return m_txCodiceCommessaConvenzione->text(); }
QString frmDatoFe::txCodiceCUP() const { return m_txCodiceCUP->text(); }
QString frmDatoFe::txCodiceCIG() const { return m_txCodiceCIG->text(); }

// Common end of the four buttons. The tag is set before hide() and done() because these end the
// loop in exec(), after which the caller reads it. This path does not reach closeEvent, so
// m_chiusa stays false and the same dialog can be shown again.
void frmDatoFe::nascondi(QWidget* pannello, const QString& tag) {
    pannello->setVisible(false);
    m_tag = tag;
    hide();
    done(0);
}

void frmDatoFe::cmdConfermaDestinazione_Click() {
    const QString codice = m_txDestinazione->text().trimmed();
    // An empty code is accepted, as is one of 6 or 7 characters; "ABCD", with 4, is refused. A
    // refusal returns without calling nascondi, so the dialog stays open with the focus on the
    // field.
    if (!codice.isEmpty() && codice.size() != 6 && codice.size() != 7) {
        messaggio("La lunghezza del codice destinazione è 6 caratteri per la PA o 7 per le aziende");
        m_txDestinazione->setFocus();
        return;
    }
    // A PEC the exchange system would refuse is not taken.
    const QString pec = m_txPEC->text().trimmed();
    if (!pec.isEmpty() && !fe::PecAccettabile(pec)) {
        messaggio("La mail inserita non è valida");
        m_txPEC->setFocus();
        return;
    }
    nascondi(picDestinazione, QStringLiteral("OK"));
}

// The typed text stays in the fields after a cancel, so a caller must look at Tag() before it uses
// them.
void frmDatoFe::cmdAnnulla_Click() { nascondi(picDestinazione, QString()); }

// Only the number is required, and blanks alone do not count as one. Date, CUP, CIG and commessa
// may stay empty.
void frmDatoFe::cmdConfermaOrdine_Click() {
    if (m_txNumeroDoc->text().trimmed().isEmpty()) {
        messaggio("Il numero documento è un dato obbligatorio");
        return;
    }
    nascondi(picOrdine, QStringLiteral("OK"));
}

void frmDatoFe::CmdAnnullaOrdine_Click() { nascondi(picOrdine, QString()); }

void frmDatoFe::closeEvent(QCloseEvent* e) {
    // The title bar unloads the dialog: the caller finds no "OK".
    m_tag.clear();
    // Never goes back to false: from here on the Show methods no longer open this instance, and
    // the provider builds a new one when next asked.
    m_chiusa = true;
    QDialog::closeEvent(e);
}

frmFatturaElettronica::frmFatturaElettronica(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFatturaElettronica"));
    setWindowTitle(QStringLiteral("Dati Fattura Elettronica"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    auto* v = new QVBoxLayout(this);
    FE = new bnvFatturaElettronica;
    FE->setObjectName(QStringLiteral("FE"));
    v->addWidget(FE, 1);
    cmdFine = pulsante("cmdFine", "fine");
    auto* h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(cmdFine);
    v->addLayout(h);
    // The button goes through close(), so that it and the title bar meet in closeEvent, where
    // scarica is called.
    connect(cmdFine, &stMultiButton::Click, this, &QDialog::close);
}

// The base handler runs first because it can ignore the event and keep the window open; scarica
// must follow only a close that really happens.
void frmFatturaElettronica::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    if (e->isAccepted() && scarica)
        scarica();
}

namespace fe {

namespace {

// The program's windows of the issuing, loaded on first use.
class FinestreQt : public FinestreFE {
public:
    // A dialog ended by a button is kept, with its last chosen type; one closed from the title bar
    // is replaced here. The reference is good until that replacement or scaricaDatoFe(). Within
    // this class the plain name means this method, hence bn:: before the type.
    DialogoDatoFE& frmDatoFe() override {
        if (!m_dialogo || m_dialogo->chiusa())
            m_dialogo = std::make_unique<bn::frmDatoFe>([this]() -> FatturaElettronicaXml& { return FE(); });
        return *m_dialogo;
    }
    void scaricaDatoFe() override { m_dialogo.reset(); }
    // Asking for the model is enough to create the hidden window. The reference dies with that
    // window, so it must not be kept across mostraFatturaConErrori().
    FatturaElettronicaXml& FE() override { return finestra().FE->fattura(); }
    void ClearFE() override { finestra().FE->Clear(); }
    void mostraFatturaConErrori() override {
        frmFatturaElettronica& f = finestra();
        f.FE->UpdateInterface();
        f.exec();
        // Closing has set the flag through scarica. The window is destroyed right here, so the
        // flag is cleared too; otherwise finestra() would build a window only to throw it away.
        // The model goes with the window, and a later FE() returns a new one.
        m_daScaricare = false;
        m_finestra.reset();
    }

private:
    frmFatturaElettronica& finestra() {
        if (!m_finestra) {
            m_finestra = std::make_unique<frmFatturaElettronica>();
            // Unloading discards the control and the model; the next use
            // loads a fresh window.
            m_finestra->scarica = [this] { m_daScaricare = true; };
        }
        if (m_daScaricare) {
            // Cleared before the recursive call, which would otherwise find the flag still set and
            // recurse without end.
            m_daScaricare = false;
            m_finestra.reset();
            return finestra();
        }
        return *m_finestra;
    }

    std::unique_ptr<bn::frmDatoFe> m_dialogo;
    std::unique_ptr<frmFatturaElettronica> m_finestra;
    // Set by scarica, which runs inside the window's own closeEvent, where destroying the window
    // would pull it from under the running handler.
    bool m_daScaricare = false;
};

} // namespace

void installaFinestreFE() {
    // Installing builds no widget yet; each window is created at its first request.
    setFinestreFE(std::make_unique<FinestreQt>());
    // The windows go with the application, not after it.
    if (QCoreApplication::instance())
        qAddPostRoutine([] { setFinestreFE(nullptr); });
}

} // namespace fe

} // namespace bn
