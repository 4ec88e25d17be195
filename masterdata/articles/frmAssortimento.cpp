/*
 * Builds a grid of quantities for one article, with first-level variants as rows and second-level
 * ones as columns, and merges it into the caller's list on confirm. txArticolo_LostFocus finds the
 * article and lays out the grid; scriviQuantita can then prefill cells, and edits arrive through
 * the delegate, which enables cmdConferma. That button's enabled state is also the mark of unsaved
 * edits that cmdAnnulla_Click checks. Callers must set LV before confirming and load the article
 * before prefilling, since cells are found by the keys the load stored.
 */
#include "masterdata/articles/frmAssortimento.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CercaArticolo.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "masterdata/articles/Assortimento.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "widgets/stMultiButton.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace bn {

namespace {

// Row and column keys ride on the label cells and the headings.
constexpr int kChiave = Qt::UserRole;

// A committed quantity is read as people type numbers (a comma or a
// point) and kept as a number, so "2,5" stays two and a half.
class DelegatoQuantita : public QStyledItemDelegate {
public:
    DelegatoQuantita(std::function<void(const QModelIndex&)> dopo, QObject* parent)
        : QStyledItemDelegate(parent), m_dopo(std::move(dopo)) {}
    // Runs only when an editor commits, so cells filled by code do not reach m_dopo. The model is
    // written before the callback, which can therefore read the new value.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* t = qobject_cast<QLineEdit*>(editor);
        if (!t) return;
        model->setData(index, CStr(LeggiNumero(t->text())), Qt::EditRole);
        m_dopo(index);
    }

private:
    std::function<void(const QModelIndex&)> m_dopo;
};

} // namespace

frmAssortimento::frmAssortimento(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAssortimento"));
    setWindowTitle(Traduci(QStringLiteral("assortimento")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* testa = new QGridLayout;
    testa->addWidget(new QLabel(Traduci(QStringLiteral("articolo")), this), 0, 0);
    txArticolo = new QLineEdit(this);
    txArticolo->setObjectName(QStringLiteral("txArticolo"));
    testa->addWidget(txArticolo, 0, 1);
    testa->addWidget(new QLabel(Traduci(QStringLiteral("descrizione")), this), 1, 0);
    lbDesArt = new QLabel(this);
    lbDesArt->setObjectName(QStringLiteral("lbDesArt"));
    testa->addWidget(lbDesArt, 1, 1);
    layout->addLayout(testa);
    iGrid = new QTableWidget(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setColumnCount(1);
    iGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(gNomeSpec1));
    iGrid->setColumnWidth(0, 100);
    iGrid->verticalHeader()->hide();
    iGrid->setItemDelegate(new DelegatoQuantita([this](const QModelIndex& i) { cellaModificata(i.row(), i.column()); },
                                                iGrid));
    layout->addWidget(iGrid, 1);
    auto* bottoni = new QHBoxLayout;
    cmdConferma = new stMultiButton(this);
    cmdConferma->setObjectName(QStringLiteral("cmdConferma"));
    cmdConferma->setCaption(Traduci(QStringLiteral("conferma")));
    cmdConferma->setMinimumSize(120, 36);
    cmdConferma->setEnabled(false);
    cmdAnnulla = new stMultiButton(this);
    cmdAnnulla->setObjectName(QStringLiteral("cmdAnnulla"));
    cmdAnnulla->setCaption(Traduci(QStringLiteral("annulla")));
    cmdAnnulla->setMinimumSize(120, 36);
    bottoni->addStretch(1);
    bottoni->addWidget(cmdConferma);
    bottoni->addWidget(cmdAnnulla);
    layout->addLayout(bottoni);
    connect(cmdConferma, &stMultiButton::Click, this, &frmAssortimento::cmdConferma_Click);
    connect(cmdAnnulla, &stMultiButton::Click, this, &frmAssortimento::cmdAnnulla_Click);
    connect(txArticolo, &QLineEdit::editingFinished, this, &frmAssortimento::txArticolo_LostFocus);
    txArticolo->installEventFilter(this);
    // Without a connection every child widget is disabled, cmdAnnulla included, and the window is
    // left with its title bar for closing. txArticolo_LostFocus also returns early then.
    if (!db::ApriConnessione(m_conn, gConnectionString))
        for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(false);
    ImpostaStileForm(*this);
}

frmAssortimento::~frmAssortimento() { m_conn.close(); }

bool frmAssortimento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txArticolo && event->type() == QEvent::MouseButtonDblClick) {
        frmCercaArticoli& picker = frmCercaArticoli::istanza();
        // istanza() hands out one shared window, so a choice from an earlier use is cleared before
        // it is shown again.
        picker.setResult(QString());
        picker.exec();
        if (!picker.result().isEmpty()) {
            txArticolo->setText(picker.result());
            txArticolo_LostFocus();
        }
        // Consumed, so the line edit does not also select the word under the pointer.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmAssortimento::svuotaGriglia() {
    iGrid->setRowCount(0);
    iGrid->setColumnCount(1);
}

void frmAssortimento::txArticolo_LostFocus() {
    QString codice = txArticolo->text().trimmed();
    if (codice.isEmpty() || !m_conn.isOpen()) return;
    try {
        db::Recordset rs;
        QString s1, s2;
        double q = 1;
        bool silenzioso = true;
        if (!CercaArticolo(m_conn, rs, codice, s1, s2, q, false, silenzioso)) {
            lbDesArt->clear();
            svuotaGriglia();
            return;
        }
        // From here on the code stored in the record is used, whatever was typed, as the variant
        // queries match on it.
        codice = rs.text(QStringLiteral("AR_CODICE"));
        txArticolo->setText(codice);
        svuotaGriglia();
        lbDesArt->setText(rs.text(QStringLiteral("AR_DESCRIZIONE")));
        m_costo = rs.currency(QStringLiteral("AR_COSTO"));
        rs.close();

        auto senza = [](const QString& livello) {
            return Traduci(QStringLiteral("senza")) + QLatin1Char(' ') + Traduci(livello);
        };
        db::Recordset col;
        if (db::ApriRecordset(col,
                              QStringLiteral("SELECT ARTSPEC2.AS2_SPEC2, SPEC2.SP2_DESCRIZIONE FROM ARTSPEC2 INNER JOIN "
                                             "SPEC2 ON SPEC2.SP2_ID=ARTSPEC2.AS2_SPEC2 WHERE AS2_CODART=? "
                                             "ORDER BY AS2_SPEC2"),
                              m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice})) {
            // Appends one column; its key sits in the heading's kChiave role, where scriviQuantita
            // and cmdConferma_Click read it. A new column has no heading item until one is set,
            // and both of those dereference it.
            auto colonna = [&](const QString& chiave, const QString& intestazione) {
                const int c = iGrid->columnCount();
                iGrid->setColumnCount(c + 1);
                auto* h = new QTableWidgetItem(intestazione);
                h->setData(kChiave, chiave);
                h->setTextAlignment(Qt::AlignCenter);
                iGrid->setHorizontalHeaderItem(c, h);
                iGrid->setColumnWidth(c, 40);
            };
            // An article with no second-level variants still gets one column, with an empty key.
            // With three first-level variants and no second-level ones the grid has three rows and
            // one quantity column, so three cells can be filled.
            if (col.eof()) colonna(QString(), senza(gNomeSpec2));
            for (; !col.eof(); col.moveNext())
                colonna(col.text(QStringLiteral("AS2_SPEC2")), Traduci(col.text(QStringLiteral("SP2_DESCRIZIONE"))));
        }
        db::Recordset righe;
        if (db::ApriRecordset(righe,
                              QStringLiteral("SELECT ARTSPEC1.AS1_SPEC1, SPEC1.SP1_DESCRIZIONE FROM ARTSPEC1 INNER JOIN "
                                             "SPEC1 ON SPEC1.SP1_ID=ARTSPEC1.AS1_SPEC1 WHERE AS1_CODART=? "
                                             "ORDER BY AS1_SPEC1"),
                              m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice})) {
            auto riga = [&](const QString& chiave, const QString& etichetta) {
                const int r = iGrid->rowCount();
                iGrid->setRowCount(r + 1);
                auto* e = new QTableWidgetItem(etichetta);
                e->setData(kChiave, chiave);
                e->setFlags(e->flags() & ~Qt::ItemIsEditable);
                iGrid->setItem(r, 0, e);
            };
            if (righe.eof()) riga(QString(), senza(gNomeSpec1));
            for (; !righe.eof(); righe.moveNext())
                riga(righe.text(QStringLiteral("AS1_SPEC1")), righe.text(QStringLiteral("SP1_DESCRIZIONE")));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("frmAssortimento.txArticolo_LostFocus"));
    }
}

// Finds the cell by comparing keys without regard to case; an empty key matches the row or column
// made for a missing level. The text is put in with setItem, past the delegate, so cmdConferma
// stays as it was. Returns false when the grid has no such pair.
bool frmAssortimento::scriviQuantita(const QString& chiaveRiga, const QString& chiaveColonna, const QString& testo) {
    for (int r = 0; r < iGrid->rowCount(); ++r) {
        if (iGrid->item(r, 0)->data(kChiave).toString().compare(chiaveRiga, Qt::CaseInsensitive) != 0) continue;
        for (int c = 1; c < iGrid->columnCount(); ++c) {
            // compare gives 0 for equal keys, so a nonzero result skips the column.
            if (iGrid->horizontalHeaderItem(c)->data(kChiave).toString().compare(chiaveColonna, Qt::CaseInsensitive))
                continue;
            iGrid->setItem(r, c, new QTableWidgetItem(testo));
            return true;
        }
    }
    return false;
}

void frmAssortimento::cellaModificata(int, int colonna) {
    if (colonna > 0) cmdConferma->setEnabled(true);
}

void frmAssortimento::cmdConferma_Click() {
    // With no caller list or no rows the click does nothing and the window stays open.
    if (txArticolo->text().trimmed().isEmpty() || iGrid->rowCount() == 0 || !LV) return;
    articoli::GrigliaAssortimento g;
    g.codice = txArticolo->text().trimmed();
    g.descrizione = lbDesArt->text();
    g.costo = Format(m_costo, gFormatoValuta);
    // Keys and labels are collected in parallel, so one index finds both; the cells below refer to
    // these positions.
    for (int r = 0; r < iGrid->rowCount(); ++r) {
        g.chiaviRighe << iGrid->item(r, 0)->data(kChiave).toString();
        g.etichetteRighe << iGrid->item(r, 0)->text();
    }
    for (int c = 1; c < iGrid->columnCount(); ++c) {
        g.chiaviColonne << iGrid->horizontalHeaderItem(c)->data(kChiave).toString();
        g.intestazioniColonne << iGrid->horizontalHeaderItem(c)->text();
    }
    for (int r = 0; r < iGrid->rowCount(); ++r)
        for (int c = 1; c < iGrid->columnCount(); ++c) {
            const QTableWidgetItem* cella = iGrid->item(r, c);
            // Every quantity cell goes in, also the empty ones: a cell never touched has no item
            // and counts as 0. The column index drops by one because chiaviColonne leaves out the
            // label column, so grid column 1 becomes 0.
            g.celle.push_back({r, c - 1, cella ? LeggiNumero(cella->text()) : 0});
        }
    QString codice = g.codice;
    const QString unita = UnitaVendita(m_conn, codice);
    // The function keeps this and uses m_conn when called, so a copy of the confirmed grid must
    // not call it after the window is gone.
    g.formatoQuantita = [this, unita](double q) { return FormatoQuantita(m_conn, q, unita); };
    // The merge has to precede the move into m_confermata, after which the contents of g can no
    // longer be relied on.
    articoli::unisciAssortimento(*LV, g);
    m_confermata = std::move(g);
    accept();
}

void frmAssortimento::cmdAnnulla_Click() {
    // With no edits the window closes at once. Otherwise only the answer 6 lets it close; if gMsg
    // is null the question can't be asked, and the window stays open.
    if (cmdConferma->isEnabled() &&
        (!gMsg || gMsg->MsgBox(Traduci(QStringLiteral("Ci sono dati non salvati. Confermi uscita?")), 4) != 6))
        return;
    reject();
}

} // namespace bn
