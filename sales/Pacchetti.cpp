// The customer's packages on the sales screen: the package-sale mode, the
// frame of packages left and of their history, and the use of ticked ones.
#include "sales/Pacchetti.h"
#include "sales/frmVendita.h"

#include "core/FileLookup.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "core/services/ServiceSupport.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <cmath>

namespace bn {

namespace {

// Quantities are kept to the thousandth (the quantity field's decimals).
bool nulla(double quantita) { return std::llround(quantita * 1000.0) == 0; }

// Cuts at the first bar only: "A|B|C" gives "A" and "B|C". A key without a bar gives two empty
// strings, never half a key.
std::pair<QString, QString> dividi(const QString& chiave) {
    const qsizetype barra = chiave.indexOf(QLatin1Char('|'));
    if (barra < 0) return {};
    return {chiave.left(barra), chiave.mid(barra + 1)};
}

} // namespace

// The balance of each article is the sum of the customer's signed movements: 10 bought and 3 used,
// stored as 10 and -3, leave 7. Only a zero balance is left out, so a negative one is listed too.
// A failed read returns nullopt, which a caller can tell from the empty list of a customer with
// nothing left.
std::optional<std::vector<PacchettoUtilizzabile>> pacchettiUtilizzabili(db::Connection& conn, const QString& codPV,
                                                                        const QString& cliente) {
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT PAC_ARTICOLO, AR_DESCRIZIONE, SUM(PAC_QUANTITA) AS QUA, MAX(CASE WHEN "
                           "PAC_QUANTITA>0 THEN PAC_DATDOC END) AS ACQIL FROM PACCHETTI LEFT JOIN ARTICOLI ON "
                           "ARTICOLI.AR_CODICE=PACCHETTI.PAC_ARTICOLO WHERE PAC_CODPV=? AND PAC_CODCLI=? "
                           "GROUP BY PAC_ARTICOLO, AR_DESCRIZIONE ORDER BY PAC_ARTICOLO"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, services::valori({codPV, cliente})))
        return std::nullopt;
    std::vector<PacchettoUtilizzabile> out;
    for (; !rs.eof(); rs.moveNext()) {
        PacchettoUtilizzabile p;
        p.quantita = rs.number("QUA");
        // The sum is compared in thousandths: 0.0004 rounds to 0 and is skipped, 0.0006 rounds to
        // 1 and stays. An exact test against zero would list packages used up but for a
        // floating-point remainder.
        if (nulla(p.quantita)) continue;
        // Takes the remainder off the sum, so that 0.30000000000000004 is shown as 0.3.
        p.quantita = std::round(p.quantita * 1000.0) / 1000.0;
        p.articolo = rs.text("PAC_ARTICOLO");
        p.descrizione = rs.text("AR_DESCRIZIONE");
        // ACQIL is the latest date among the positive movements. With none of them it is null and
        // the date stays invalid, which the grid shows as a blank cell.
        p.acquistatoIl = rs.value("ACQIL").toDateTime().date();
        out.push_back(std::move(p));
    }
    return out;
}

// The movements one by one, newest first, with no netting: an article whose balance is zero still
// appears here. The left join keeps a movement whose article is no longer in ARTICOLI, with no
// description.
std::optional<std::vector<MovimentoPacchetto>> movimentiPacchetti(db::Connection& conn, const QString& codPV,
                                                                 const QString& cliente) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT PACCHETTI.*, AR_DESCRIZIONE FROM PACCHETTI LEFT JOIN ARTICOLI ON "
                                          "ARTICOLI.AR_CODICE=PACCHETTI.PAC_ARTICOLO WHERE PAC_CODPV=? AND "
                                          "PAC_CODCLI=? ORDER BY PAC_DATORA DESC"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           services::valori({codPV, cliente})))
        return std::nullopt;
    std::vector<MovimentoPacchetto> out;
    for (; !rs.eof(); rs.moveNext()) {
        MovimentoPacchetto m;
        m.dataOra = rs.value("PAC_DATORA").toDateTime();
        m.tipoDoc = rs.text("PAC_TIPODOC");
        m.numDoc = static_cast<int32_t>(rs.integer("PAC_NUMDOC"));
        m.dataDoc = rs.value("PAC_DATDOC").toDateTime().date();
        m.articolo = rs.text("PAC_ARTICOLO");
        m.descrizione = rs.text("AR_DESCRIZIONE");
        m.quantita = rs.number("PAC_QUANTITA");
        m.operatore = rs.text("PAC_OPERATORE");
        out.push_back(std::move(m));
    }
    return out;
}

// Asks whether the article was ever bought as a package, not whether any is left: after 5 bought
// and 5 used this is still true, while pacchettiUtilizzabili no longer lists it. A caller that
// needs the balance must read it there.
bool pacchettoAcquistato(db::Connection& conn, const QString& codPV, const QString& cliente,
                         const QString& articolo) {
    if (cliente.isEmpty() || articolo.trimmed().isEmpty()) return false;
    db::Recordset rs;
    // A read that fails (and says so) finds nothing: nothing is given away.
    return db::ApriRecordset(rs,
                             QStringLiteral("SELECT PAC_ARTICOLO FROM PACCHETTI WHERE PAC_CODPV=? AND PAC_CODCLI=? "
                                            "AND PAC_ARTICOLO=? AND PAC_QUANTITA>0"),
                             conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                             services::valori({codPV, cliente, articolo.trimmed()})) &&
           !rs.eof();
}

// ---------------------------------------------------------------- the frame

void frmVendita::collegaPacchetti() {
    for (int i = 0; i < 2; ++i)
        connect(opPacchetti[i], &QRadioButton::clicked, this, [this] { ShowPacchetti(); });
    connect(cmdScarica, &stMultiButton::Click, this, &frmVendita::cmdScarica_Click);
    connect(cmdPacchettiAnnulla, &stMultiButton::Click, this, &frmVendita::cmdPacchettiAnnulla_Click);
    // setChecked does not emit clicked, so choosing the starting view here neither queries the
    // database nor opens the frame.
    opPacchetti[0]->setChecked(true);
    iGridPacchetti->verticalHeader()->hide();
    iGridPacchetti->setSelectionBehavior(QAbstractItemView::SelectRows);
    iGridPacchetti->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Switches only the package-sale mode; the frame has its own state in pacchettiVisibili.
void frmVendita::cmdPacchetti_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    m_vendita->setModo(ModoVendita::Pacchetti, !m_vendita->modo(ModoVendita::Pacchetti));
    aggiorna();
}

void frmVendita::cmdVediPacchetti_Click() {
    if (cbCodCli->currentIndex() >= 0) ShowPacchetti();
}

// Rebuilds the grid from the database on each call, for the customer now chosen in the box: the
// first option lists balances to tick, the other the history. Ticks do not survive a change of
// option. The grid owns the items given to setItem, so none is deleted here.
void frmVendita::ShowPacchetti() {
    const auto [codPV, cliente] = dividi(chiaveScelta(*cbCodCli));
    QTableWidget* g = iGridPacchetti;
    // clear() empties cells and headings but keeps the row count, hence the separate reset to 0;
    // the loops below append from there.
    g->clear();
    g->setRowCount(0);
    auto cella = [](const QString& testo, bool numero = false) {
        auto* it = new QTableWidgetItem(testo);
        if (numero) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return it;
    };
    auto t = [](const char* s) { return Traduci(QString::fromUtf8(s)); };
    if (opPacchetti[0]->isChecked()) {
        g->setColumnCount(5);
        g->setHorizontalHeaderLabels({t("sel"), t("articolo"), t("descrizione"), t("quantita"), t("acquistato il")});
        const auto righe = pacchettiUtilizzabili(m_conn, codPV, cliente);
        // A failed read shows the headings with no rows, the same as a customer without packages.
        for (const PacchettoUtilizzabile& p : righe.value_or(std::vector<PacchettoUtilizzabile>{})) {
            const int r = g->rowCount();
            g->insertRow(r);
            auto* sel = new QTableWidgetItem;
            // The box can be ticked although the grid has no edit triggers: the check state needs
            // only the enabled and user-checkable flags.
            sel->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // An item without a check state draws no box at all, so the unticked state has to be
            // set.
            sel->setCheckState(Qt::Unchecked);
            g->setItem(r, 0, sel);
            g->setItem(r, 1, cella(p.articolo));
            g->setItem(r, 2, cella(p.descrizione));
            g->setItem(r, 3, cella(CStr(p.quantita), true));
            g->setItem(r, 4, cella(p.acquistatoIl.isValid() ? p.acquistatoIl.toString(QStringLiteral("dd/MM/yyyy"))
                                                            : QString()));
        }
    } else {
        g->setColumnCount(8);
        g->setHorizontalHeaderLabels({t("data/ora"), t("tipo doc."), t("num. doc."), t("data doc."), t("articolo"),
                                      t("descrizione"), t("quantita"), t("operatore")});
        const auto righe = movimentiPacchetti(m_conn, codPV, cliente);
        for (const MovimentoPacchetto& m : righe.value_or(std::vector<MovimentoPacchetto>{})) {
            const int r = g->rowCount();
            g->insertRow(r);
            g->setItem(r, 0, cella(m.dataOra.toString(QStringLiteral("dd/MM/yyyy hh.mm"))));
            g->setItem(r, 1, cella(m.tipoDoc));
            g->setItem(r, 2, cella(QString::number(m.numDoc), true));
            g->setItem(r, 3, cella(m.dataDoc.toString(QStringLiteral("dd/MM/yyyy"))));
            g->setItem(r, 4, cella(m.articolo));
            g->setItem(r, 5, cella(m.descrizione));
            g->setItem(r, 6, cella(CStr(m.quantita), true));
            g->setItem(r, 7, cella(m.operatore));
        }
    }
    g->resizeColumnsToContents();
    frPacchetti->show();
    frPacchetti->raise();
    m_vendita->pacchettiVisibili = true;
}

// Puts each ticked article into the sale through the row editor, as a code in txCodice. Only the
// code is taken from the grid; the quantity shown there is not passed on.
void frmVendita::cmdScarica_Click() {
    // The history has no tick column and holds the document kind in column 1, where the loop
    // expects the article code.
    if (!opPacchetti[0]->isChecked()) return;
    for (int r = 0; r < iGridPacchetti->rowCount(); ++r) {
        const QTableWidgetItem* sel = iGridPacchetti->item(r, 0);
        if (!sel || sel->checkState() != Qt::Checked) continue;
        txCodice->setText(iGridPacchetti->item(r, 1)->text());
        // A fresh editor for each ticked row, so that nothing set for the previous article reaches
        // this one.
        m_vendita->editor = EditorRiga{};
        m_vendita->editor.codice = txCodice->text();
        // A code that is refused does not stop the loop: the remaining ticked rows are still
        // tried.
        if (!m_vendita->txCodice_LostFocus()) continue;
        if (m_vendita->UpdateRow(-1)) m_vendita->editor = EditorRiga{};
    }
    // The frame closes even when some rows were refused; opening it again reads the balances anew.
    cmdPacchettiAnnulla_Click();
    aggiorna();
}

// Also the last step of cmdScarica_Click, so both ways out of the frame hide it and clear
// pacchettiVisibili together. The package-sale mode stays as it was.
void frmVendita::cmdPacchettiAnnulla_Click() {
    // The key pressed goes with the frame: the next code goes to the input,
    // not on to the customer box.
    if (txInput->isVisible()) txInput->setFocus();
    frPacchetti->hide();
    m_vendita->pacchettiVisibili = false;
}

} // namespace bn
