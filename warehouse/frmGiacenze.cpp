/*
 * Shows the stock of one article in a dialog with a tab for each store listed, and lets an
 * administrator correct the quantities of the local store. Mostra has carica build the tabs and
 * read the article, then TSPV_Click lays out the variants and fills the cells for the chosen tab.
 * Two grids get the same contents: the visible one takes the edits, the hidden one keeps the
 * quantities as read, and the save compares them. The save button doubles as the mark of unsaved
 * edits, which confermaAbbandono tests before they are dropped.
 */
#include "warehouse/frmGiacenze.h"

#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CercaArticolo.h"
#include "core/services/Iva.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace bn {

namespace {

// Header items keep their column key in Qt::UserRole, so quantities use the role after it.
// Comparing this number instead of the text keeps formatting out of the save.
constexpr int kNumero = Qt::UserRole + 1; // the quantity behind a cell's text

const QString kDomandaAbbandono = QStringLiteral("Ci sono modifiche non salvate. Confermi annullamento modifiche?");

// The code is bound to the statement's one placeholder, and the order of the result is the
// statement's. A query that can't be opened gives an empty list.
std::vector<Variante> varianti(db::Connection& conn, const QString& sql, const QString& codice,
                               const QString& colCodice, const QString& colDescrizione) {
    std::vector<Variante> out;
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {codice}))
        return out;
    for (; !rs.eof(); rs.moveNext()) out.push_back({rs.text(colCodice), rs.text(colDescrizione)});
    return out;
}

} // namespace

frmGiacenze::frmGiacenze(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGiacenze"));
    resize(8745 / 15, 5490 / 15);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(12);
    setFont(f);
    lbDesArt = new QLabel(this);
    lbDesArt->setObjectName(QStringLiteral("lbDesArt"));
    lbDesArt->setAutoFillBackground(true);
    // Black on its white ground, whatever text colour the window's style gives labels.
    lbDesArt->setStyleSheet(QStringLiteral("background: white; color: black; border: 1px solid black"));
    TSPV = new QTabBar(this);
    TSPV->setObjectName(QStringLiteral("TSPV"));
    TSPV->setExpanding(false);
    QFont fg(QStringLiteral("Arial"));
    fg.setPointSizeF(9.75);
    iGrid = new QTableWidget(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGridBack = new QTableWidget(this);
    iGridBack->setObjectName(QStringLiteral("iGridBack"));
    iGridBack->hide();
    for (QTableWidget* g : {iGrid, iGridBack}) {
        g->setFont(fg);
        g->verticalHeader()->hide();
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    ckSoloGiacenti = new QCheckBox(QStringLiteral("mostra solo punti vendita condisponibilità"), this);
    ckSoloGiacenti->setObjectName(QStringLiteral("ckSoloGiacenti"));
    cmdSalva = new stMultiButton(this);
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    cmdSalva->setCaption(QStringLiteral("salva modifiche"));
    // Hidden means no unsaved edits, so the dialog must start this way.
    cmdSalva->hide();
    cmdEsci = new stMultiButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    cmdEsci->setCaption(QStringLiteral("esci"));
    for (stMultiButton* b : {cmdSalva, cmdEsci}) b->setMinimumSize(120, 36);

    auto* v = new QVBoxLayout(this);
    v->addWidget(lbDesArt);
    v->addWidget(TSPV);
    v->addWidget(iGrid, 1);
    auto* piede = new QHBoxLayout;
    piede->addWidget(ckSoloGiacenti);
    piede->addStretch();
    piede->addWidget(cmdSalva);
    piede->addWidget(cmdEsci);
    v->addLayout(piede);

    // Load.
    setWindowTitle(Traduci(QStringLiteral("Disponibilità articolo")));
    cmdEsci->setCaption(Traduci(QStringLiteral("esci")));
    // This opens editing on the visible grid as a whole; riempi then closes the single cells that
    // must not change.
    if (gOpAdmin) iGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed);
    ImpostaStileForm(*this);

    // The click signal also comes for the tab already selected, which reloads it. It arrives
    // before the bar has moved, so the index is set here first: chiaveScheda must already name the
    // new tab when TSPV_Click runs.
    connect(TSPV, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0 && i != TSPV->currentIndex()) {
            const QSignalBlocker b(TSPV);
            TSPV->setCurrentIndex(i);
        }
        TSPV_Click();
    });
    connect(ckSoloGiacenti, &QCheckBox::clicked, this, &frmGiacenze::ckSoloGiacenti_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmGiacenze::cmdEsci_Click);
    connect(cmdSalva, &stMultiButton::Click, this, &frmGiacenze::cmdSalva_Click);
    // This signal also fires for changes made by the program; m_riempiendo tells them from typing.
    connect(iGrid, &QTableWidget::cellChanged, this, &frmGiacenze::celle_Change);
}

frmGiacenze::~frmGiacenze() = default;

// The store code serves as both the key and the fallback value, and carica adds no tab when the
// result is empty.
QString frmGiacenze::Leggidescrizione(const QString& codPV) {
    return LeggiIni(codPV, codPV, QStringLiteral("PUNTIVENDITA"));
}

// The tab's data is a store code or "TOT". Captions are for display and can't be used to choose
// the stock to read.
QString frmGiacenze::chiaveScheda() const {
    return TSPV->tabData(TSPV->currentIndex()).toString();
}

void frmGiacenze::Mostra(db::Connection& conn, const QString& codice, int32_t numMag) {
    // Read before loading: a dialog already open is refreshed in place and the call returns at
    // once, while a closed one runs modally until it is dismissed. ckSoloGiacenti_Click relies on
    // this to avoid a second exec inside the first.
    const bool visibile = isVisible();
    carica(conn, codice, numMag);
    if (!visibile) exec();
}

void frmGiacenze::carica(db::Connection& conn, const QString& codice, int32_t numMag) {
    // Only the address is kept, so the connection must outlive the dialog's use of it.
    mConn = &conn;
    {
        const QSignalBlocker b(TSPV);
        while (TSPV->count() > 0) TSPV->removeTab(0);
        // The local store is added first, so index 0 stands for it wherever the code selects that
        // tab.
        TSPV->setTabData(TSPV->addTab(QStringLiteral("LOCALE")), gCodPV);
        if (LeggiIni(QStringLiteral("GIACENZECODPV"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
            QLatin1String("0")) {
            QString sql = QStringLiteral("SELECT * FROM NEGOZI ");
            QVariantList params;
            // Just the rows above zero are summed, so a store with one variant at 3 and another at
            // -5 still gets its tab.
            if (ckSoloGiacenti->isChecked()) {
                sql += QStringLiteral(
                    " INNER JOIN (SELECT MG_CODPV, SUM(MG_Q_ESI) AS Q FROM MAGAZZINO WHERE MG_Q_ESI>0 AND "
                    "MG_CODART=? GROUP BY MG_CODPV HAVING SUM(MG_Q_ESI)>0) M ON M.MG_CODPV=NEGOZI.CODPV");
                // The join's placeholder comes before the one in WHERE, so the article must be
                // bound ahead of the store.
                params << codice;
            }
            sql += QStringLiteral(" WHERE CODPV<>? ORDER BY CODPV");
            params << gCodPV;
            db::Recordset rs;
            if (db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, params))
                for (; !rs.eof(); rs.moveNext()) {
                    const QString cod = rs.text(QStringLiteral("CODPV"));
                    const QString voce = Leggidescrizione(cod);
                    if (!voce.isEmpty()) TSPV->setTabData(TSPV->addTab(voce), cod);
                }
        }
        if (LeggiIni(QStringLiteral("MOSTRAGIACENZETOTALI"), QStringLiteral("0"), QStringLiteral("CONFIG")) !=
            QLatin1String("0"))
            TSPV->setTabData(TSPV->addTab(Traduci(QStringLiteral("TOTALE"))), QStringLiteral("TOT"));
    }
    // The search works on a copy; the label, mCodArt and the stock queries use the code as it was
    // passed.
    QString cod = codice;
    QString s1, s2;
    db::Recordset art;
    try {
        if (services::cercaArticoloSilenzioso(conn, art, cod)) {
            mDesArt = art.text(QStringLiteral("AR_DESCRIZIONE"));
            lbDesArt->setText(codice + QStringLiteral(" :") + QStringLiteral("\r\n") + mDesArt);
            // The VAT data isn't shown here: it is kept for cmdSalva_Click, which hands it to the
            // correction.
            mCodIva = static_cast<int32_t>(art.integer(QStringLiteral("AR_CODIVA")));
            mDesIva = DescrizioneIva(conn, mCodIva);
            mAliquotaIva = AliquotaIva(conn, mCodIva);
        }
    } catch (const RuntimeError& e) {
        // An error is reported without stopping the load, since the grids need just the article
        // code.
        MostraErrore(e, QStringLiteral("in Mostra di frmGiacenze"));
    }
    // Both must be set before TSPV_Click below, whose queries bind them.
    mCodArt = codice;
    mNumMag = numMag;
    {
        const QSignalBlocker b(TSPV);
        TSPV->setCurrentIndex(0);
    }
    TSPV_Click();
}

bool frmGiacenze::confermaAbbandono() {
    // isHidden looks at the button's own state. isVisible would also be false while the dialog
    // itself is not yet shown, and edits could not be told from that.
    if (cmdSalva->isHidden()) return true;
    if (gMsg->MsgBox(kDomandaAbbandono, 260) != 6) return false;
    // Agreeing clears the mark, so a later check in the same action doesn't ask again. The caller
    // must then reload the cells or close.
    cmdSalva->hide();
    return true;
}

void frmGiacenze::TSPV_Click() {
    // Set by the refusal below just before it calls this method again: the inner call clears the
    // flag and returns, so the cells are not refilled over the edits.
    if (mIgnoraClick) {
        mIgnoraClick = false;
        return;
    }
    if (!confermaAbbandono()) {
        mIgnoraClick = true;
        {
            const QSignalBlocker b(TSPV);
            TSPV->setCurrentIndex(0);
        }
        TSPV_Click();
        return;
    }
    // The structure comes first because riempi takes its rows, columns and layout from it.
    costruisciGriglie();
    riempi();
}

void frmGiacenze::costruisciGriglie() {
    const LayoutGiacenze layout = layoutGiacenze(gNomeSpec1, gNomeSpec2);
    std::vector<Variante> l1, l2;
    // A layout without variants reads neither list, and the second is read only for two levels; a
    // list not read stays empty.
    if (mConn && layout != LayoutGiacenze::NessunaVariante)
        l1 = varianti(*mConn,
                      QStringLiteral("SELECT * FROM ARTSPEC1 INNER JOIN SPEC1 ON SPEC1.SP1_ID=ARTSPEC1.AS1_SPEC1 "
                                     "WHERE AS1_CODART=? ORDER BY AS1_SPEC1"),
                      mCodArt, QStringLiteral("AS1_SPEC1"), QStringLiteral("SP1_DESCRIZIONE"));
    if (mConn && layout == LayoutGiacenze::DueLivelli)
        l2 = varianti(*mConn,
                      QStringLiteral("SELECT * FROM ARTSPEC2 INNER JOIN SPEC2 ON SPEC2.SP2_ID=ARTSPEC2.AS2_SPEC2 "
                                     "WHERE AS2_CODART=? ORDER BY AS2_SPEC2"),
                      mCodArt, QStringLiteral("AS2_SPEC2"), QStringLiteral("SP2_DESCRIZIONE"));
    m_struttura = strutturaGriglia(layout, gNomeSpec1, gNomeSpec2, l1, l2);
}

double frmGiacenze::numeroCella(const QTableWidget& g, int riga, int colonna) const {
    const QTableWidgetItem* it = g.item(riga, colonna);
    // A position without an item counts as zero, as does an item with no number stored.
    return it ? it->data(kNumero).toDouble() : 0.0;
}

void frmGiacenze::riempi() {
    // Held up while the cells are written, or each of them would reach celle_Change and bring up
    // the save button.
    m_riempiendo = true;
    const bool locale = chiaveScheda() == gCodPV;
    const bool varianti = !gNomeSpec1.isEmpty() || !gNomeSpec2.isEmpty();
    std::vector<QuantitaGiacenza> righe;
    if (mConn) {
        QString sql = QStringLiteral(
            "SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, AR_UDM_ACQ, SUM(MG_Q_ESI) AS Q_ESI, SUM(MG_Q_ORD) "
            "AS Q_ORD FROM MAGAZZINO LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=MAGAZZINO.MG_CODART WHERE ");
        QVariantList params;
        // The total tab leaves out the store condition. The store isn't among the grouping
        // columns, so the sums run across stores: 3 in one and 4 in another show as 7 for the same
        // variant.
        if (chiaveScheda() != QLatin1String("TOT")) {
            sql += QStringLiteral("MG_CODPV=? AND ");
            params << chiaveScheda();
        }
        sql += QStringLiteral("MG_CODART=? AND MG_NUMMAG=? GROUP BY MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, "
                              "AR_UDM_ACQ ORDER BY MG_SPECIF1, MG_SPECIF2");
        params << mCodArt << mNumMag;
        db::Recordset rs;
        if (db::ApriRecordset(rs, sql, *mConn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, params))
            for (; !rs.eof(); rs.moveNext())
                righe.push_back({rs.text(QStringLiteral("MG_SPECIF1")), rs.text(QStringLiteral("MG_SPECIF2")),
                                 rs.number(QStringLiteral("Q_ESI")), rs.number(QStringLiteral("Q_ORD")),
                                 rs.text(QStringLiteral("AR_UDM_ACQ"))});
    }
    const bool avvisa =
        LeggiIni(QStringLiteral("NOMESSAGESPECGIACENZE"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
        QLatin1String("0");
    const Riempimento r = riempiGriglia(m_struttura, righe, avvisa, gNomeSpec1, gNomeSpec2);
    const StrutturaGriglia& s = m_struttura;
    // The hidden grid is filled by the same steps, so that a row and column mean the same cell in
    // both when the save compares them.
    for (QTableWidget* g : {iGrid, iGridBack}) {
        g->clear();
        g->setColumnCount(static_cast<int>(s.colonne.size()));
        g->setRowCount(static_cast<int>(s.righe.size()));
        for (int c = 0; c < g->columnCount(); ++c) {
            const ColonnaGriglia& col = s.colonne[static_cast<size_t>(c)];
            auto* h = new QTableWidgetItem(col.intestazione);
            h->setData(Qt::UserRole, col.chiave);
            if (col.quantita) h->setTextAlignment(Qt::AlignCenter);
            g->setHorizontalHeaderItem(c, h);
            if (col.quantita) g->setColumnWidth(c, 40);
            for (int rr = 0; rr < g->rowCount(); ++rr) {
                auto* it = new QTableWidgetItem;
                // With two levels the first column holds the row captions instead of a quantity.
                const bool didascalia = s.layout == LayoutGiacenze::DueLivelli && c == 0;
                if (didascalia) it->setText(s.righe[static_cast<size_t>(rr)].didascalia);
                // Zero is the starting value because a variant may have no stock row; the cells
                // found by the query overwrite it below.
                if (col.quantita) {
                    it->setText(QStringLiteral("0"));
                    it->setData(kNumero, 0.0);
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                // Only this store's cells change; without variants only the stock on hand.
                const bool modificabile = g == iGrid && gOpAdmin && locale &&
                                          (varianti || col.chiave.compare(QLatin1String("ESI"), Qt::CaseInsensitive) == 0);
                // Edit triggers apply to a whole grid, so cells are locked one by one through
                // their flags.
                if (!modificabile) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
                g->setItem(rr, c, it);
            }
        }
        for (const CellaPiena& cella : r.celle) {
            QTableWidgetItem* it = g->item(cella.riga, cella.colonna);
            if (!it) continue;
            it->setText(mConn ? FormatoQuantita(*mConn, static_cast<float>(cella.valore), cella.udm)
                              : CStr(cella.valore));
            // The text is formatted from a float for the unit of measure; the number stored keeps
            // the full value.
            it->setData(kNumero, cella.valore);
        }
    }
    m_riempiendo = false;
    // Warnings wait until both grids are complete and the guard is down.
    for (const QString& a : r.avvisi) gMsg->MsgBox(a, 8);
    // The cells already placed stay on screen; only the column sizing is skipped.
    if (r.errore) {
        MostraErrore(5, QStringLiteral("Chiave non valida: ") + r.codiceSenzaColonna,
                     QStringLiteral("in TSPV_Click di frmGiacenze"));
        return;
    }
    iGrid->resizeColumnsToContents();
}

void frmGiacenze::celle_Change(int riga, int colonna) {
    // Writing the number and the text below raises the same signal again, and without this test
    // the method would call itself.
    if (m_riempiendo) return;
    QTableWidgetItem* it = iGrid->item(riga, colonna);
    if (!it) return;
    // The typed text becomes the number the save compares.
    const double valore = LeggiNumero(it->text());
    m_riempiendo = true;
    it->setData(kNumero, valore);
    it->setText(CStr(valore));
    m_riempiendo = false;
    // Shown after an edit even if the old quantity was typed back; the hidden grid still has the
    // value to compare with.
    cmdSalva->show();
}

void frmGiacenze::ckSoloGiacenti_Click() {
    if (!mConn) return;
    // The box has already changed when the click arrives, so a refusal turns it back. After
    // consent Mostra rebuilds the tabs, and its own check finds the button hidden and asks
    // nothing.
    if (!confermaAbbandono()) {
        const QSignalBlocker b(ckSoloGiacenti);
        ckSoloGiacenti->setChecked(!ckSoloGiacenti->isChecked());
        return;
    }
    Mostra(*mConn, mCodArt, 0);
}

void frmGiacenze::cmdEsci_Click() {
    if (!confermaAbbandono()) return;
    reject();
}

void frmGiacenze::cmdSalva_Click() {
    // Corrections are accepted for the local store alone, not for another store or the total.
    if (!mConn || chiaveScheda() != gCodPV) return;
    // The quantities as read come first and the edited ones second; swapping the two functions
    // would reverse each difference.
    const std::vector<CellaRettifica> celle = celleRettifica(
        m_struttura, [this](int r, int c) { return numeroCella(*iGridBack, r, c); },
        [this](int r, int c) { return numeroCella(*iGrid, r, c); });
    ArticoloRettifica a{mCodArt, mDesArt, mCodIva, mDesIva, mAliquotaIva};
    // Table locking is handed in as a function, which goes through frmLocked.
    const RisultatoRettifica r = salvaRettifica(*mConn, a, celle, gOpAdmin, [](db::Connection& c, const QString& t) {
        return frmLocked::LockTables(c, t);
    });
    // Done before the outcome is examined, so it comes ahead of the message boxes below.
    NascondiOccupato();
    switch (r.esito) {
    case EsitoRettifica::Salvata:
        // Hidden before the reload, or TSPV_Click would ask about edits just saved. The reload
        // also renews the hidden grid: after 5 is saved as 8, a later change to 9 must be compared
        // with 8, not with 5.
        cmdSalva->hide();
        TSPV_Click();
        break;
    case EsitoRettifica::NonAutorizzato:
        gMsg->MsgBox(testoAreaNonAbilitata(), 8);
        break;
    // Nothing is reloaded, so what was typed stays in the cells and the button stays in view.
    case EsitoRettifica::NessunaModifica:
    case EsitoRettifica::Rinunciata:
        break;
    case EsitoRettifica::Errore:
        // The edits survive a failed save too, and it can be tried again from the same cells.
        MostraErrore(r.numeroErrore, r.errore, QStringLiteral("in cmdSalva_Click di frmGiacenze"));
        break;
    }
}

} // namespace bn
