/*
 * Shows the cards connected to one customer and connects further ones, singly or as a range.
 * Carica fills the list and the count through the connection the opener supplied; the two insert
 * handlers pass the typed codes to the clienti functions and append to the list what those report
 * as connected. The range fields are guarded twice: the event filter judges each key press, and
 * the exit handlers check the whole code once the field is left. Range insertion also hands over
 * two callbacks, one for the confirmation and one for progress and cancellation.
 */
#include "masterdata/customers/frmCardList.h"

#include "core/Ean13.h"
#include "core/FormStyle.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "masterdata/customers/CarteConnesse.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"
#include "widgets/FieldExit.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>

namespace bn {
namespace {

// The caption is decoded as UTF-8 before it is translated, so accented letters can be written
// directly in the literal.
stMultiButton* tasto(QWidget* genitore, const QString& nome, const char* didascalia) {
    auto* b = new stMultiButton(genitore);
    b->setObjectName(nome);
    b->setCaption(Traduci(QString::fromUtf8(didascalia)));
    b->setMinimumSize(110, 36);
    return b;
}

QLineEdit* campo(QWidget* genitore, const QString& nome) {
    auto* t = new QLineEdit(genitore);
    t->setObjectName(nome);
    return t;
}

// Hands the table locking of frmLocked to the clienti functions as a callback, so both insert
// handlers lock through the same call.
clienti::BloccaTabelle blocca() {
    return [](db::Connection& c, const QString& t) { return frmLocked::LockTables(c, t); };
}

void avviso(const QString& testo) {
    services::messaggio(testo, 0);
}

} // namespace

frmCardList::frmCardList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCardList"));
    setWindowTitle(Traduci(QStringLiteral("elenco card connesse al cliente")));
    setModal(true);
    auto* g = new QGridLayout(this);
    auto* l0 = new QLabel(Traduci(QStringLiteral("card")), this);
    l0->setObjectName(QStringLiteral("Label_0"));
    g->addWidget(l0, 0, 0);
    lbNum = new QLabel(this);
    lbNum->setObjectName(QStringLiteral("lbNum"));
    g->addWidget(lbNum, 0, 1);
    const QFont arial12(QStringLiteral("Arial"), 12);
    lstCards = new QListWidget(this);
    lstCards->setObjectName(QStringLiteral("lstCards"));
    lstCards->setFont(arial12);
    g->addWidget(lstCards, 1, 0, 1, 4);
    txCard = campo(this, QStringLiteral("txCard"));
    txCard->setFont(arial12);
    g->addWidget(txCard, 2, 0, 1, 3);
    cmdAggiungi = tasto(this, QStringLiteral("cmdAggiungi"), "aggiungi");
    g->addWidget(cmdAggiungi, 2, 3);
    auto* l1 = new QLabel(Traduci(QStringLiteral("da card:")), this);
    l1->setObjectName(QStringLiteral("Label_1"));
    auto* l2 = new QLabel(Traduci(QStringLiteral("a:")), this);
    l2->setObjectName(QStringLiteral("Label_2"));
    txDaCard = campo(this, QStringLiteral("txDaCard"));
    txACard = campo(this, QStringLiteral("txACard"));
    g->addWidget(l1, 3, 0);
    g->addWidget(txDaCard, 3, 1);
    g->addWidget(l2, 3, 2);
    g->addWidget(txACard, 3, 3);
    cmdInserisciMultiple = tasto(this, QStringLiteral("cmdInserisciMultiple"), "inserisci");
    cmdElimina = tasto(this, QStringLiteral("cmdElimina"), "elimina selezionata");
    cmdAnnulla = tasto(this, QStringLiteral("cmdAnnulla"), "annulla");
    cmdElimina->setEnabled(false);
    g->addWidget(cmdInserisciMultiple, 4, 3);
    g->addWidget(cmdElimina, 5, 0);
    g->addWidget(cmdAnnulla, 5, 3);
    connect(cmdAggiungi, &stMultiButton::Click, this, &frmCardList::cmdAggiungi_Click);
    connect(cmdInserisciMultiple, &stMultiButton::Click, this, &frmCardList::cmdInserisciMultiple_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &QDialog::reject);
    // The filter sees focus and key events before the field does. It watches all three fields for
    // focus, but the key rules in eventFilter concern the two range fields alone.
    for (QLineEdit* t : {txCard, txDaCard, txACard})
        t->installEventFilter(this);
    onFieldExit(txDaCard, [this] { txDaCard_LostFocus(); });
    onFieldExit(txACard, [this] { txACard_LostFocus(); });
}

frmCardList::~frmCardList() = default;

// Conn, CodPVCli and CodCli must be set before this call. Without a connection, or when the cards
// cannot be read, the list stays empty and the label shows a count of 0.
void frmCardList::Carica() {
    lstCards->clear();
    qsizetype n = 0;
    if (Conn) {
        if (const auto carte = clienti::carteConnesse(*Conn, CodPVCli, CodCli)) {
            lstCards->addItems(*carte);
            n = carte->size();
        }
    }
    lbNum->setText(Traduci(QStringLiteral("n.")) + QLatin1Char(' ') + QString::number(n) + QLatin1Char(' ') +
                   Traduci(QStringLiteral("card")));
    // The form style is applied here and not in the constructor, so a dialog shown without calling
    // Carica goes without it.
    ImpostaStileForm(*this);
}

// Returning true swallows the key; handing the event to QDialog::eventFilter lets the field
// process it normally. Keys typed in txCard are not restricted here.
bool frmCardList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) cmdElimina->setEnabled(false);
    if (event->type() == QEvent::KeyPress && (watched == txDaCard || watched == txACard)) {
        const auto* k = static_cast<QKeyEvent*>(event);
        const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const QString t = k->text();
        // Return and the keypad's Enter are consumed in both range fields, so neither reaches the
        // dialog as a default-button key. In the first field they move on to the second.
        if (invio) {
            if (watched == txDaCard) txACard->setFocus();
            else cmdAggiungi_Click();
            return true;
        }
        // isDigit also accepts digits of other scripts, so the limit of 128 narrows it to 0-9: an
        // Arabic-Indic three is a digit to Qt, but its code 1635 is refused.
        const bool cifra = t.size() == 1 && t.at(0).isDigit() && t.at(0).unicode() < 128;
        const bool controllo = t.size() == 1 && t.at(0).unicode() < 30;
        if (cifra || (watched == txDaCard && (controllo || t.isEmpty()))) return QDialog::eventFilter(watched, event);
        if (t.isEmpty() && watched == txACard && k->key() != Qt::Key_Backspace) return QDialog::eventFilter(watched, event);
        avviso(QStringLiteral("Sono accettati solo campi numerici"));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Trims the field in place, then accepts an empty text or a valid EAN-13. A refused code is erased
// and the focus returns to the field; since an empty field passes, the user can then leave it
// without a second warning.
void frmCardList::controllaEan(QLineEdit* c) {
    QString testo = services::trimBlanks(c->text());
    c->setText(testo);
    if (testo.isEmpty() || VerificaEan13(testo)) return;
    avviso(QStringLiteral("In questo campo sono accettati solo codici EAN13 validi"));
    c->clear();
    c->setFocus();
}

void frmCardList::txDaCard_LostFocus() {
    controllaEan(txDaCard);
}

void frmCardList::txACard_LostFocus() {
    controllaEan(txACard);
}

// A blank field or a missing connection ends the call with the field untouched. Otherwise the text
// goes to connettiCard exactly as typed: trimming serves the blank test only.
void frmCardList::cmdAggiungi_Click() {
    cmdElimina->setEnabled(false);
    if (!Conn || services::trimBlanks(txCard->text()).isEmpty()) return;
    // A card is listed once it is connected, never before.
    if (clienti::connettiCard(*Conn, CodPVCli, CodCli, txCard->text(), blocca()) ==
        clienti::EsitoConnessione::Connessa)
        lstCards->addItem(txCard->text());
    // Runs whatever the outcome was, so a card that was not connected must be typed again. Focus
    // stays on the field, ready for the next card.
    txCard->clear();
    lstCards->scrollToBottom();
    txCard->setFocus();
}

void frmCardList::cmdInserisciMultiple_Click() {
    cmdElimina->setEnabled(false);
    // Repeats the exit check before the texts are read: an upper code that is not valid has been
    // emptied by the time connettiIntervallo receives it.
    txACard_LostFocus();
    if (!Conn) return;
    QProgressDialog progresso(Traduci(QStringLiteral("inserimento card")), Traduci(QStringLiteral("annulla")), 0, 100,
                              this);
    progresso.setObjectName(QStringLiteral("frmProgresso"));
    progresso.setWindowModality(Qt::WindowModal);
    // In milliseconds: a range that is finished quickly does not flash a progress window.
    progresso.setMinimumDuration(500);
    clienti::DialogoIntervallo dialogo;
    // Receives the number of cards about to be inserted. An answer of 6 is consent, and anything
    // else makes the callback return false.
    dialogo.conferma = [](int64_t n) {
        return services::messaggio(QStringLiteral("Saranno inserite ") + QString::number(n) +
                                       QStringLiteral(" card. Confermi?"),
                                   4) == 6;
    };
    dialogo.avanzamento = [&progresso](int64_t fatte, int64_t totale) {
        // The progress bar counts in int while the totals are 64-bit, so both are capped at
        // 1000000. With 2000000 cards the bar reaches its maximum after the first million, though
        // the work goes on.
        progresso.setMaximum(static_cast<int>(std::min<int64_t>(totale, 1000000)));
        progresso.setValue(static_cast<int>(std::min<int64_t>(fatte, 1000000)));
        // The insertion runs on the interface thread, so pending events are processed here;
        // otherwise a click on the cancel button would not be noticed before wasCanceled is asked.
        QCoreApplication::processEvents();
        return !progresso.wasCanceled();
    };
    // Filled by connettiIntervallo and shown only when the whole call reports Connessa, so the
    // list does not change on any other outcome.
    QStringList connesse;
    if (clienti::connettiIntervallo(*Conn, CodPVCli, CodCli, txDaCard->text(), txACard->text(), blocca(), dialogo,
                                    &connesse) == clienti::EsitoConnessione::Connessa)
        lstCards->addItems(connesse);
}

} // namespace bn
