/*
 * Lets the user list, add and change the service printers of the PRINTERS table. The constructor
 * fills the list LV; a click on a row or cmdNuovo loads the boxes, and cmdConferma checks them,
 * stores them through salvaStampanteServizio and copies the result back into the list. The enabled
 * state of cmdConferma doubles as the mark of unsaved changes: segna sets it, proseguiSenzaSalvare
 * asks before such changes are dropped, and m_caricamento keeps the program's own filling of the
 * boxes from counting as a change.
 */
#include "config/frmStampantiRistorazione.h"

#include "base/Clock.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SerialPorts.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/ShellWidgets.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn {
namespace {

constexpr int kSi = 6;
// Windows printers get this text in their hidden parameters box, because cmdConferma_Click runs
// problemaParametriSeriali for both types and would refuse an empty text. It is also the starting
// value for a new serial printer.
const QString kParametriWindows = QStringLiteral("19200,n,8,1");

} // namespace

// Returns an empty string when the text is acceptable, otherwise the message for the first rule it
// breaks. The order is speed, parity, data bits, stop bits: "19200,n,8,1" passes, while
// "9600,8,n,1" stops at the parity check because its second field is "8".
QString problemaParametriSeriali(const QString& parametri) {
    if (parametri.trimmed().isEmpty())
        return QString::fromUtf8("Indicare parametri di collegamento seriale (velocità,n.bit,parità,stop)");
    // Empty fields are kept by split, so "9600,n,8," still has four fields and is refused for its
    // stop bits, not for the count.
    const QStringList p = parametri.split(QLatin1Char(','));
    if (p.size() != 4)
        return QString::fromUtf8(
            "Parametri di collegamento seriale errati (indicare velocità,parità,n.bit,stop)");
    static const QStringList velocita{
        QStringLiteral("300"),    QStringLiteral("600"),    QStringLiteral("1200"),  QStringLiteral("2400"),
        QStringLiteral("4800"),   QStringLiteral("9600"),   QStringLiteral("14400"), QStringLiteral("19200"),
        QStringLiteral("28800"),  QStringLiteral("38400"),  QStringLiteral("56000"), QStringLiteral("57600"),
        QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")};
    if (!velocita.contains(p.at(0).trimmed()))
        return QString::fromUtf8(
            "velocità collegamento seriale errata (velocità possibili: 300, 600, 1200, 2400, "
            "4800, 9600, 19200,28800, 38400, 56000, 57600, 115200, 128000,256000)");
    if (!QStringList{QStringLiteral("e"), QStringLiteral("m"), QStringLiteral("n"), QStringLiteral("o"),
                     QStringLiteral("s")}
             .contains(p.at(1).trimmed().toLower()))
        return QString::fromUtf8("parità errata (parità possibili: E,M,N,O,S)");
    if (!QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                     QStringLiteral("8")}
             .contains(p.at(2).trimmed()))
        return QStringLiteral("numero di bit errato (valori possibili: 4,5,6,7,8)");
    if (!QStringList{QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}.contains(
            p.at(3).trimmed()))
        return QStringLiteral("numero di bit di stop errato (stop bit possibili: 1, 1.5, 2)");
    // The column holds 15 characters: a longer text is refused, never cut.
    if (parametri.size() > 15)
        return QStringLiteral("Parametri di collegamento seriale troppo lunghi (al massimo 15 caratteri)");
    // The longest valid text without spaces, such as "128000,n,8,1.5", has 14 characters, so only
    // added spaces can exceed the limit of 15.
    return {};
}

// Saves one printer under the PRINTERS lock and returns false, with nothing written, when blocca
// does not obtain it. Errors during the save are passed on after the lock is released. On success
// s.codice holds the row's number, which differs from the one passed in when a row had to be
// inserted.
bool salvaStampanteServizio(db::Connection& conn, StampanteServizio& s,
                            const std::function<bool(db::Connection&, const QString&)>& blocca) {
    if (!blocca(conn, QStringLiteral("PRINTERS"))) return false;
    // A DbError while unlocking is swallowed: after a commit it must not make a finished save look
    // failed, and in the catch block it must not replace the error being passed on.
    const auto sblocca = [&conn] {
        try {
            db::SbloccaTabella(conn, QStringLiteral("PRINTERS"));
        } catch (const db::DbError&) {
        }
    };
    try {
        // tx lives inside the try block, so it is destroyed before sblocca runs on either path and
        // the lock covers the whole transaction.
        db::Transaction tx(conn);
        const QDateTime adesso = Clock::now();
        const QString tipo = s.windows ? QStringLiteral("W") : QStringLiteral("S");
        int64_t righe = 0;
        // Only the column of the chosen type is written, driver or port; the other keeps its old
        // value, and PR_TYPE decides which one is read back. If printer 7 was deleted meanwhile,
        // the update touches 0 rows and the insert below gives it a new number.
        if (s.codice > 0) {
            righe = s.windows
                        ? conn.execute(
                              QStringLiteral("UPDATE PRINTERS SET PR_DESCRIZIONE=?, PR_TYPE=?, "
                                             "PR_COM_DRIVER=?, PR_COM_PARMS=?, PR_U_MOD=? WHERE PR_CODICE=?"),
                              {s.descrizione, tipo, s.driver, s.parametri, adesso, s.codice})
                        : conn.execute(
                              QStringLiteral("UPDATE PRINTERS SET PR_DESCRIZIONE=?, PR_TYPE=?, "
                                             "PR_COMPORT=?, PR_COM_PARMS=?, PR_U_MOD=? WHERE PR_CODICE=?"),
                              {s.descrizione, tipo, s.porta, s.parametri, adesso, s.codice});
        }
        // A new printer, or one removed meanwhile: the database numbers it.
        if (righe == 0)
            s.codice = static_cast<int>(conn.insertReturningId(
                s.windows ? QStringLiteral(
                                "INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER, PR_COM_PARMS, "
                                "PR_U_MOD) VALUES (?, ?, ?, ?, ?)")
                          : QStringLiteral(
                                "INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COMPORT, PR_COM_PARMS, "
                                "PR_U_MOD) VALUES (?, ?, ?, ?, ?)"),
                QStringLiteral("PR_CODICE"),
                {s.descrizione, tipo, s.windows ? QVariant(s.driver) : QVariant(s.porta), s.parametri,
                 adesso}));
        tx.commit();
    } catch (...) {
        sblocca();
        throw;
    }
    sblocca();
    return true;
}

// Returns a reference to the stored function, hence the double parentheses where it is called.
// Assigning to it replaces the port source for every dialog from then on; an empty function would
// throw when called.
std::function<QStringList()>& frmStampantiRistorazione::portiDisponibili() {
    static std::function<QStringList()> f = [] { return EnumSerialPorts(); };
    return f;
}

std::function<QStringList()>& frmStampantiRistorazione::stampantiInstallate() {
    static std::function<QStringList()> f = [] { return QPrinterInfo::availablePrinterNames(); };
    return f;
}

// The lock step handed to salvaStampanteServizio at each confirmation. A replacement must return
// true only when it holds the table, since the save unlocks it afterwards.
std::function<bool(db::Connection&, const QString&)>& frmStampantiRistorazione::blocco() {
    static std::function<bool(db::Connection&, const QString&)> f = [](db::Connection& c, const QString& e) {
        return frmLocked::LockTables(c, e);
    };
    return f;
}

frmStampantiRistorazione::frmStampantiRistorazione(QWidget* parent)
    : QDialog(parent), m_conn(std::make_unique<db::Connection>()) {
    setObjectName(QStringLiteral("frmStampantiRistorazione"));
    setWindowTitle(QStringLiteral("Stampanti di servizio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(shellFont(QStringLiteral("Arial"), 9.75));

    LV = new QTreeWidget;
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("descrizione"), QStringLiteral("tipo"),
                         QStringLiteral("COM/Driver"), QStringLiteral("parametri seriale")});
    connect(LV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { LV_Click(it); });

    picDati = new QWidget;
    picDati->setObjectName(QStringLiteral("picDati"));
    lbID = new QLabel;
    lbID->setObjectName(QStringLiteral("lbID"));
    lbID->setFrameShape(QFrame::Box);
    lbID->setMinimumWidth(50);
    txDescrizione = new QLineEdit;
    txDescrizione->setObjectName(QStringLiteral("txDescrizione"));
    m_tipi = new QButtonGroup(this);
    const char* tipi[] = {"stampante windows", "stampante seriale"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(tipi[i]));
        b->setObjectName(QStringLiteral("opTipo_") + QString::number(i));
        b->setCheckable(true);
        m_tipi->addButton(b, i);
        opTipo[static_cast<size_t>(i)] = b;
    }
    // idClicked comes from the user's clicks only, so setChecked inside opTipo_Click does not call
    // it again.
    connect(m_tipi, &QButtonGroup::idClicked, this, [this](int i) { opTipo_Click(i); });
    cbStampante = new QComboBox;
    cbStampante->setObjectName(QStringLiteral("cbStampante"));
    // activated likewise ignores changes made by code, while textChanged below fires for those too
    // and needs m_caricamento to hold segna back.
    connect(cbStampante, &QComboBox::activated, this, [this] { segna(); });
    lbStampante = new QLabel(QStringLiteral("stampante"));
    lbStampante->setObjectName(QStringLiteral("lbStampante"));
    txComPars = new QLineEdit;
    txComPars->setObjectName(QStringLiteral("txComPars"));
    lbComPars = new QLabel(QStringLiteral("parametri seriale"));
    lbComPars->setObjectName(QStringLiteral("lbComPars"));
    for (QLineEdit* t : {txDescrizione, txComPars})
        connect(t, &QLineEdit::textChanged, this, [this] { segna(); });
    auto* g = new QGridLayout(picDati);
    g->addWidget(new QLabel(QStringLiteral("id")), 0, 0);
    g->addWidget(lbID, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("descrizione")), 1, 0);
    g->addWidget(txDescrizione, 1, 1, 1, 3);
    g->addWidget(opTipo[0], 2, 0, 1, 2);
    g->addWidget(opTipo[1], 2, 2, 1, 2);
    g->addWidget(lbStampante, 3, 0);
    g->addWidget(cbStampante, 3, 1, 1, 3);
    g->addWidget(lbComPars, 4, 0);
    g->addWidget(txComPars, 4, 1);
    g->setColumnStretch(3, 1);

    const auto tasto = [](const char* nome, const char* didascalia) {
        auto* b = new stMultiButton;
        b->setObjectName(QString::fromLatin1(nome));
        b->setCaption(QString::fromLatin1(didascalia));
        b->setMinimumHeight(28);
        return b;
    };
    cmdNuovo = tasto("cmdNuovo", "nuova stampante");
    cmdElimina = tasto("cmdElimina", "elimina stampante");
    cmdConferma = tasto("cmdConferma", "conferma dati stampante");
    cmdEsci = tasto("cmdEsci", "esci");
    cmdElimina->setEnabled(false);
    cmdConferma->setEnabled(false);
    connect(cmdNuovo, &stMultiButton::Click, this, [this] { cmdNuovo_Click(); });
    connect(cmdConferma, &stMultiButton::Click, this, [this] { cmdConferma_Click(); });
    connect(cmdEsci, &stMultiButton::Click, this, [this] {
        if (proseguiSenzaSalvare()) QDialog::reject();
    });
    auto* tasti = new QHBoxLayout;
    for (stMultiButton* b : {cmdNuovo, cmdElimina, cmdConferma, cmdEsci})
        tasti->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(LV, 1);
    l->addWidget(picDati);
    l->addLayout(tasti);
    // Each caption on one line, measured with the key's own font.
    for (stMultiButton* b : findChildren<stMultiButton*>())
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->Caption()) + 20);

    // Without a connection every child widget is disabled, esci included, and the constructor ends
    // before any row is read.
    if (!db::ApriConnessione(*m_conn, gConnectionString, false)) {
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
        return;
    }
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM PRINTERS ORDER BY PR_CODICE"), *m_conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        // The list texts are read back later: LV_Click compares column 2 with "Windows" and column
        // 3 with the entries of cbStampante. Hence the space in "COM 3", which must match the form
        // opTipo_Click builds.
        for (; !rs.eof(); rs.moveNext()) {
            auto* it = new QTreeWidgetItem(LV);
            it->setText(0, QString::number(rs.integer(QStringLiteral("PR_CODICE"))));
            it->setText(1, rs.text(QStringLiteral("PR_DESCRIZIONE")));
            if (rs.text(QStringLiteral("PR_TYPE")) == u"W") {
                it->setText(2, QStringLiteral("Windows"));
                it->setText(3, rs.text(QStringLiteral("PR_COM_DRIVER")));
            } else {
                it->setText(2, QStringLiteral("seriale"));
                it->setText(3, QStringLiteral("COM ") +
                                   QString::number(rs.integer(QStringLiteral("PR_COMPORT"))));
                it->setText(4, rs.text(QStringLiteral("PR_COM_PARMS")));
            }
        }
    } catch (const db::DbError& e) {
        avviso(e.description());
    }
    ImpostaStileForm(*this);
    // cmdConferma is still disabled here, so proseguiSenzaSalvare asks nothing.
    cmdNuovo_Click();
}

frmStampantiRistorazione::~frmStampantiRistorazione() = default;

void frmStampantiRistorazione::segna() {
    if (!m_caricamento) cmdConferma->setEnabled(true);
}

// With no unsaved changes it answers true without asking. When gMsg is null nobody can be asked,
// so it answers false and the edits stay.
bool frmStampantiRistorazione::proseguiSenzaSalvare() {
    if (!cmdConferma->isEnabled()) return true;
    return gMsg &&
           gMsg->MsgBox(QStringLiteral("Ci sono dati modificati e non salvati che proseguendo saranno persi. "
                                       "Confermi ugualmente?"),
                        260) == kSi;
}

// Switches the boxes to Windows (0) or serial (1) and refills cbStampante, losing the earlier
// choice. Outside loading this counts as a change, even when the type clicked was already set.
// LV_Click and cmdNuovo_Click must therefore call it before they select an entry.
void frmStampantiRistorazione::opTipo_Click(int tipo) {
    opTipo[static_cast<size_t>(tipo)]->setChecked(true);
    cbStampante->clear();
    const bool seriale = tipo == 1;
    if (seriale) {
        lbStampante->setText(QStringLiteral("porta comunicazione"));
        // The ports present, never opening another device's port to find out.
        for (const QString& p : portiDisponibili()()) {
            // Names without a number after the third character give 0 and are dropped, as are
            // ports above 16: "COM12" is listed as "COM 12", "COM17" is left out.
            const int n = p.mid(3).toInt();
            if (n >= 1 && n <= 16) cbStampante->addItem(QStringLiteral("COM ") + QString::number(n));
        }
    } else {
        lbStampante->setText(QStringLiteral("stampante"));
        cbStampante->addItems(stampantiInstallate()());
    }
    // Filling the empty box selects its first entry; clearing that makes the user choose, since
    // cmdConferma_Click refuses a missing selection.
    cbStampante->setCurrentIndex(-1);
    lbComPars->setVisible(seriale);
    txComPars->setVisible(seriale);
    cbStampante->setVisible(true);
    lbStampante->setVisible(true);
    segna();
}

// Prepares the boxes for a serial printer without a number, or returns false when the user keeps
// the unsaved edits. cmdConferma is disabled at the end, so the proposed values can be confirmed
// only after something is changed.
bool frmStampantiRistorazione::cmdNuovo_Click() {
    if (!proseguiSenzaSalvare()) return false;
    m_caricamento = true;
    lbID->clear();
    txDescrizione->clear();
    opTipo_Click(1);
    if (cbStampante->count() > 0) cbStampante->setCurrentIndex(0);
    txComPars->setText(kParametriWindows);
    m_caricamento = false;
    picDati->setVisible(true);
    cmdElimina->setEnabled(false);
    cmdConferma->setEnabled(false);
    return true;
}

void frmStampantiRistorazione::LV_Click(QTreeWidgetItem* it) {
    if (!it || !proseguiSenzaSalvare()) return;
    m_caricamento = true;
    lbID->setText(it->text(0));
    txDescrizione->setText(it->text(1));
    if (it->text(2) == u"Windows") {
        opTipo_Click(0);
        txComPars->setText(kParametriWindows);
    } else {
        opTipo_Click(1);
        txComPars->setText(it->text(4));
    }
    // A driver not installed here or a port not present finds no entry and leaves the box
    // unselected; confirming is then refused until another is chosen.
    cbStampante->setCurrentIndex(-1);
    for (int i = 0; i < cbStampante->count(); ++i)
        if (cbStampante->itemText(i).toUpper() == it->text(3).toUpper()) {
            cbStampante->setCurrentIndex(i);
            break;
        }
    m_caricamento = false;
    cmdConferma->setEnabled(false);
    cmdElimina->setEnabled(true);
    picDati->setVisible(true);
}

// Checks the boxes in order, stopping at the first problem, then saves and updates the list. A
// failed check, a lock not obtained or a database error returns false and leaves the boxes and
// cmdConferma as they were, so the user can try again.
bool frmStampantiRistorazione::cmdConferma_Click() {
    const auto rifiuta = [](const QString& testo, QWidget* w) {
        avviso(testo);
        if (w && w->isVisible()) w->setFocus();
        return false;
    };
    if (txDescrizione->text().trimmed().isEmpty())
        return rifiuta(QString::fromUtf8("La descrizione non può essere vuota"), txDescrizione);
    if (txDescrizione->text().trimmed().size() > 50)
        return rifiuta(QStringLiteral("La descrizione può contenere al massimo 50 caratteri"), txDescrizione);
    if (cbStampante->currentIndex() < 0)
        return rifiuta(QStringLiteral("Selezionare una stampante"), cbStampante);
    const QString problema = problemaParametriSeriali(txComPars->text());
    if (!problema.isEmpty()) return rifiuta(problema, txComPars);

    StampanteServizio s;
    s.codice = static_cast<int>(LeggiNumero(lbID->text()));
    s.descrizione = txDescrizione->text().trimmed();
    s.windows = opTipo[0]->isChecked();
    s.driver = cbStampante->currentText();
    // Skips "COM" and its space: "COM 3" gives 3. For a Windows printer this number is not stored,
    // as salvaStampanteServizio writes the driver instead.
    s.porta = cbStampante->currentText().mid(4).toInt();
    s.parametri = txComPars->text();
    // Kept from before the save, because salvaStampanteServizio may replace s.codice.
    const int prima = s.codice;
    try {
        if (!salvaStampanteServizio(*m_conn, s, blocco())) return false;
    } catch (const db::DbError& e) {
        avviso(e.description());
        return false;
    }
    QTreeWidgetItem* it = nullptr;
    for (int i = 0; i < LV->topLevelItemCount() && prima > 0; ++i)
        if (LV->topLevelItem(i)->text(0).toInt() == prima) it = LV->topLevelItem(i);
    // A new printer, or one that received another number, gets its own row; otherwise the row
    // found is rewritten.
    if (!it || prima != s.codice) it = new QTreeWidgetItem(LV);
    m_caricamento = true;
    lbID->setText(QString::number(s.codice));
    it->setText(0, QString::number(s.codice));
    it->setText(1, txDescrizione->text());
    it->setText(2, s.windows ? QStringLiteral("Windows") : QStringLiteral("seriale"));
    it->setText(3, cbStampante->currentText());
    it->setText(4, txComPars->text());
    m_caricamento = false;
    cmdConferma->setEnabled(false);
    // With no row current and the boxes hidden, the next edit has to start from a list click or
    // cmdNuovo, which both show picDati again.
    LV->clearSelection();
    LV->setCurrentItem(nullptr);
    picDati->setVisible(false);
    cmdElimina->setEnabled(false);
    return true;
}

} // namespace bn
