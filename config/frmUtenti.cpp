/*
 * Lets an administrator list, add, change and remove operators in one dialog. The list and the
 * fields below it share two pieces of state: m_selezionata, the row being edited or null for a new
 * operator, and the enabled state of cmdAggiorna, which doubles as the mark for unsaved changes.
 * Edits reach that mark through segna(); a row click, a new operator and closing first pass
 * proseguiSenzaSalvare(). After a successful save or delete the list is patched in place rather
 * than read again, so the row texts must keep matching what LV_Click reads back.
 */
#include "config/frmUtenti.h"

#include "base/Globals.h"
#include "base/VbColor.h"
#include "components/avvisora/clsMSGs.h"
#include "config/Operatori.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "shell/AreaRights.h"
#include "shell/ShellWidgets.h"
#include "widgets/stMultiButton.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace bn {
namespace {

constexpr int kSi = 6;

// The position is the role number used throughout: button id, index in opTipo and value cast to
// and from RuoloOperatore. Changing the order here alone would put captions on the wrong roles.
const char* const kRuoli[] = {"utente", "superutente", "supervisore", "amministratore"};

// Without a message box object the answer is no, so the guarded action does not go ahead.
bool chiedi(const QString& testo) {
    return gMsg && gMsg->MsgBox(Traduci(testo), 260) == kSi;
}

QString si(bool on) {
    return on ? QStringLiteral("si") : QString();
}

} // namespace

frmUtenti::frmUtenti(QWidget* parent) : QDialog(parent), m_conn(std::make_unique<db::Connection>()) {
    setObjectName(QStringLiteral("frmUtenti"));
    setWindowTitle(Traduci(QStringLiteral("Gestione utenti")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(shellFont(QStringLiteral("Arial"), 12));

    LV = new QTreeWidget;
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderLabels({QStringLiteral("nome utente"), QStringLiteral("password"),
                         QStringLiteral("descrizione"), QStringLiteral("ammin."), QStringLiteral("superv."),
                         QStringLiteral("superut.")});
    // The password is kept hashed and never shown: its column stays narrow,
    // the description takes the room. No heading is cut.
    const int larghezze[] = {900, 900, 2400, 900, 900, 900};
    const QFontMetrics fm(LV->header()->font());
    for (int c = 0; c < 6; ++c)
        LV->setColumnWidth(c, std::max(twipsToPixels(larghezze[c]),
                                       fm.horizontalAdvance(LV->headerItem()->text(c)) + 16));
    connect(LV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { LV_Click(it); });

    const auto casella = [](const char* nome, int massimo) {
        auto* t = new QLineEdit;
        t->setObjectName(QString::fromLatin1(nome));
        t->setMaxLength(massimo);
        return t;
    };
    txUtente = casella("txUtente", 10);
    txPassword = casella("txPassword", 30);
    txPassword->setEchoMode(QLineEdit::Password);
    txDescrizione = casella("txDescrizione", 30);
    for (QLineEdit* t : {txUtente, txPassword, txDescrizione})
        connect(t, &QLineEdit::textChanged, this, [this] { segna(); });

    Frame1 = new QGroupBox(Traduci(QStringLiteral("tipo di utente")));
    Frame1->setObjectName(QStringLiteral("Frame1"));
    m_ruoli = new QButtonGroup(this);
    m_ruoli->setExclusive(true);
    auto* lr = new QHBoxLayout(Frame1);
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(Traduci(QString::fromLatin1(kRuoli[i])));
        b->setObjectName(QStringLiteral("opTipo_") + QString::number(i));
        b->setCheckable(true);
        b->setAutoFillBackground(true);
        m_ruoli->addButton(b, i);
        lr->addWidget(b);
        opTipo[static_cast<size_t>(i)] = b;
    }
    // idClicked comes from a user's click, not from setChecked. Code that sets a role itself
    // therefore has to call coloraRuoli() afterwards, and does not mark the data as changed.
    connect(m_ruoli, &QButtonGroup::idClicked, this, [this] {
        coloraRuoli();
        segna();
    });

    const auto tasto = [](const char* nome, const char* didascalia) {
        auto* b = new stMultiButton;
        b->setObjectName(QString::fromLatin1(nome));
        b->setCaption(Traduci(QString::fromLatin1(didascalia)));
        b->setMinimumHeight(30);
        return b;
    };
    cmdNuovo = tasto("cmdNuovo", "crea nuovo utente");
    cmdAggiorna = tasto("cmdAggiorna", "conferma dati utente");
    cmdElimina = tasto("cmdElimina", "elimina utente");
    cmdEsci = tasto("cmdEsci", "esci");
    cmdAggiorna->setEnabled(false);
    connect(cmdNuovo, &stMultiButton::Click, this, [this] { cmdNuovo_Click(); });
    connect(cmdAggiorna, &stMultiButton::Click, this, [this] { cmdAggiorna_Click(); });
    connect(cmdElimina, &stMultiButton::Click, this, [this] { cmdElimina_Click(); });
    connect(cmdEsci, &stMultiButton::Click, this, [this] { close(); });

    auto* campi = new QGridLayout;
    const char* const etichette[] = {"nome utente", "password", "descrizione"};
    QLineEdit* const caselle[] = {txUtente, txPassword, txDescrizione};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(Traduci(QString::fromLatin1(etichette[i])));
        l->setObjectName(QStringLiteral("Label1_") + QString::number(i));
        campi->addWidget(l, i, 0);
        campi->addWidget(caselle[i], i, 1);
    }
    auto* tasti = new QHBoxLayout;
    for (stMultiButton* b : {cmdNuovo, cmdAggiorna, cmdElimina, cmdEsci})
        tasti->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(LV, 1);
    l->addLayout(campi);
    l->addWidget(Frame1);
    l->addLayout(tasti);

    ImpostaStileForm(*this);
    opTipo[0]->setChecked(true);
    // Each caption on one line, measured with the key's own font.
    for (stMultiButton* b : findChildren<stMultiButton*>())
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->Caption()) + 20);
    coloraRuoli();

    // The rights are tested after a successful opening, so a failed connection does not bring up
    // the notice about rights as well.
    bool aperta = db::ApriConnessione(*m_conn, gConnectionString, false);
    if (aperta && !gOpAdmin) {
        avviso(testoAreaNonAbilitata());
        aperta = false;
    }
    if (!aperta) {
        // Every child is disabled, cmdEsci included, and the dialog is left through its title bar.
        // As cmdAggiorna is disabled too, closing asks no question.
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        return;
    }
    // Puts the form in its empty state before the read, so it is ready for a new operator even if
    // reading the list fails.
    cmdNuovo_Click();
    try {
        m_caricamento = true;
        for (const Operatore& op : leggiOperatori(*m_conn)) {
            auto* it = new QTreeWidgetItem(LV);
            it->setText(0, op.userName);
            scriviRiga(it, op.descrizione, static_cast<int>(op.ruolo));
        }
        m_caricamento = false;
    } catch (const db::DbError& e) {
        // The flag has to be lowered on this path too; left raised, segna() would ignore what the
        // user types from then on.
        m_caricamento = false;
        avviso(e.description());
    }
    cmdNuovo_Click();
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

// Defined here, where db/Connection.h is included, because destroying the unique_ptr needs the
// complete db::Connection type.
frmUtenti::~frmUtenti() = default;

// checkedId() is -1 when no button is checked; that counts as role 0, so the result can always
// index the roles.
int frmUtenti::ruolo() const {
    return m_ruoli->checkedId() < 0 ? 0 : m_ruoli->checkedId();
}

// Setting a field from code emits textChanged just as typing does. m_caricamento is raised around
// such fills so that they are not taken for edits.
void frmUtenti::segna() {
    if (!m_caricamento) cmdAggiorna->setEnabled(true);
}

// The colours are set by hand from the checked state and do not follow it, so this must run after
// each change of role.
void frmUtenti::coloraRuoli() {
    for (QAbstractButton* b : opTipo) {
        QPalette p = b->palette();
        const bool scelto = b->isChecked();
        p.setColor(QPalette::Button, scelto ? Qt::white : vbColor(gColButtons));
        p.setColor(QPalette::ButtonText, scelto ? Qt::black : vbColor(gColTextOnWindow));
        b->setPalette(p);
    }
}

// Leaves at most one of the three role columns filled: role 3 fills column 3, role 2 column 4,
// role 1 column 5, and role 0 none. The password column is written empty each time.
void frmUtenti::scriviRiga(QTreeWidgetItem* it, const QString& descrizione, int r) {
    it->setText(1, QString());
    it->setText(2, descrizione);
    it->setText(3, si(r == 3));
    it->setText(4, si(r == 2));
    it->setText(5, si(r == 1));
}

// True means the caller may discard the fields, either because nothing is pending or because the
// user agreed. On false the caller must leave the form as it is.
bool frmUtenti::proseguiSenzaSalvare() {
    if (!cmdAggiorna->isEnabled()) return true;
    return chiedi(QStringLiteral("Ci sono modifiche non salvate che proseguendo saranno perse. Proseguire?"));
}

// Returns false with the fields untouched when the user wants to keep pending changes. Otherwise
// it empties the form and sets m_selezionata to null, which makes the next confirm create an
// operator.
bool frmUtenti::cmdNuovo_Click() {
    if (!proseguiSenzaSalvare()) return false;
    m_caricamento = true;
    txUtente->clear();
    txUtente->setEnabled(true);
    txDescrizione->clear();
    txPassword->clear();
    opTipo[0]->setChecked(true);
    coloraRuoli();
    m_caricamento = false;
    // The constructor also calls this, before the dialog is shown, when there is no point in
    // moving the focus.
    if (isVisible()) txUtente->setFocus();
    LV->clearSelection();
    LV->setCurrentItem(nullptr);
    m_selezionata = nullptr;
    cmdElimina->setEnabled(false);
    cmdAggiorna->setEnabled(false);
    return true;
}

void frmUtenti::LV_Click(QTreeWidgetItem* it) {
    if (!it) return;
    if (!proseguiSenzaSalvare()) {
        // The selection keeps telling a new operator from an existing one.
        LV->setCurrentItem(m_selezionata);
        if (!m_selezionata) LV->clearSelection();
        return;
    }
    m_selezionata = it;
    LV->setCurrentItem(it);
    m_caricamento = true;
    txUtente->setText(it->text(0));
    // The name is locked for an existing operator; it can be typed only while m_selezionata is
    // null.
    txUtente->setEnabled(false);
    txDescrizione->setText(it->text(2));
    txPassword->clear();
    // Rebuilds the role from the texts written by scriviRiga: "si" in column 4 gives 2, and three
    // empty columns give 0. Were several filled, the later test would win, hence the highest role.
    int r = 0;
    if (!it->text(5).isEmpty()) r = 1;
    if (!it->text(4).isEmpty()) r = 2;
    if (!it->text(3).isEmpty()) r = 3;
    opTipo[static_cast<size_t>(r)]->setChecked(true);
    coloraRuoli();
    m_caricamento = false;
    cmdAggiorna->setEnabled(false);
    cmdElimina->setEnabled(!operatoreProtetto(it->text(0)));
}

// Saves first and touches the list afterwards, so a refused save leaves the row, the fields and
// the pending mark as they were. The result tells the caller whether the data were stored.
bool frmUtenti::cmdAggiorna_Click() {
    const bool nuovo = m_selezionata == nullptr;
    const Operatore op{txUtente->text(), txDescrizione->text(), static_cast<RuoloOperatore>(ruolo())};
    const RisultatoOperatore r = salvaOperatore(*m_conn, op, txPassword->text(), nuovo, gOpAdmin);
    if (!r.ok()) {
        // An empty message means there is nothing to show, though the save has still failed.
        if (!r.messaggio.isEmpty()) avviso(r.messaggio);
        if (r.esito == EsitoOperatore::NomeMancante || r.esito == EsitoOperatore::NomeNonValido)
            txUtente->setFocus();
        else if (r.esito == EsitoOperatore::PasswordMancante)
            txPassword->setFocus();
        return false;
    }
    const QString nome = txUtente->text().trimmed();
    m_caricamento = true;
    // The new row becomes the selected one and its name is locked, so confirming again updates
    // this operator instead of creating a second one.
    if (nuovo) {
        m_selezionata = new QTreeWidgetItem(LV);
        m_selezionata->setText(0, nome);
        LV->setCurrentItem(m_selezionata);
        txUtente->setEnabled(false);
        cmdElimina->setEnabled(!operatoreProtetto(nome));
    }
    // Field and row take the name without outer spaces: " anna " is shown as "anna".
    txUtente->setText(nome);
    scriviRiga(m_selezionata, txDescrizione->text().trimmed(), ruolo());
    txPassword->clear();
    m_caricamento = false;
    cmdAggiorna->setEnabled(false);
    return true;
}

void frmUtenti::cmdElimina_Click() {
    // Repeats the test that sets the button's state, so a protected operator is refused even when
    // this method is called directly.
    if (operatoreProtetto(txUtente->text())) return;
    if (!chiedi(QStringLiteral("Si conferma l'eliminazione definitiva dell'utente selezionato?"))) return;
    const RisultatoOperatore r = eliminaOperatore(*m_conn, txUtente->text(), gOpAdmin, gOperatore);
    if (!r.ok()) {
        if (!r.messaggio.isEmpty()) avviso(r.messaggio);
        return;
    }
    if (m_selezionata) {
        // Deleting the item also takes it out of the tree. The pointer is cleared at once because
        // LV_Click and cmdAggiorna_Click would otherwise use a row that no longer exists.
        delete m_selezionata;
        m_selezionata = nullptr;
        LV->setCurrentItem(nullptr);
    }
}

// Escape arrives here in a QDialog. Passing it to close() makes it go through closeEvent and its
// question about unsaved changes, like cmdEsci and the title bar.
void frmUtenti::reject() {
    close();
}

void frmUtenti::closeEvent(QCloseEvent* e) {
    if (!proseguiSenzaSalvare()) {
        e->ignore();
        return;
    }
    e->accept();
    // The base version is named explicitly because the override above would call close() again. It
    // ends a modal exec() with the rejected result.
    QDialog::reject();
}

} // namespace bn
