/*
 * Shows one article's rows of the BARCODE table in a three-column list and deletes the selected
 * one. CaricaAssociazioni goes through riempi, which stores the code, opens the window's own
 * connection and fills the list; the modal loop starts only if that connection opened. The delete
 * handler relies on the same state: it takes the barcode from the list and the article from
 * m_codice, and runs over m_conn, so riempi has to come first.
 */
#include "masterdata/articles/frmAssociazioniBarcode.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace bn {

namespace {
// Designed column widths in pixels (twips / 15).
constexpr int kLarghezze[3] = {300, 100, 100};
} // namespace

frmAssociazioniBarcode::frmAssociazioniBarcode(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAssociazioniBarcode"));
    setWindowTitle(Traduci(QStringLiteral("associazioni barcode")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setRootIsDecorated(false);
    LV->setColumnCount(3);
    LV->setHeaderLabels({Traduci(QStringLiteral("barcode")), Traduci(gNomeSpec1), Traduci(gNomeSpec2)});
    LV->setMinimumSize(520, 320);
    layout->addWidget(LV, 1);
    auto* bottoni = new QHBoxLayout;
    stMultiButton1 = new stMultiButton(this);
    stMultiButton1->setObjectName(QStringLiteral("stMultiButton1"));
    stMultiButton1->setCaption(Traduci(QStringLiteral("elimina associazione selezionata")));
    stMultiButton1->setMinimumSize(220, 36);
    cmdEsci = new stMultiButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    cmdEsci->setCaption(Traduci(QStringLiteral("esci")));
    cmdEsci->setMinimumSize(120, 36);
    bottoni->addWidget(stMultiButton1);
    bottoni->addWidget(cmdEsci);
    layout->addLayout(bottoni);
    connect(stMultiButton1, &stMultiButton::Click, this, &frmAssociazioniBarcode::stMultiButton1_Click);
    connect(cmdEsci, &stMultiButton::Click, this, &frmAssociazioniBarcode::cmdEsci_Click);
    ImpostaStileForm(*this);
}

frmAssociazioniBarcode::~frmAssociazioniBarcode() { m_conn.close(); }

bool frmAssociazioniBarcode::riempi(const QString& codice) {
    m_codice = codice;
    setWindowTitle(Traduci(QStringLiteral("Elenco barcode per articolo")) + QLatin1Char(' ') + codice.toUpper());
    int larghezze[3] = {kLarghezze[0], kLarghezze[1], kLarghezze[2]};
    // Widening a column is paid for by the barcode column, so the total stays at 500 pixels. With
    // either variant name set, the second column grows from 100 to 133 and the first shrinks from
    // 300 to 267; the third is already 100, so its own step changes nothing.
    if (!gNomeSpec2.isEmpty()) {
        larghezze[0] -= 100 - larghezze[2];
        larghezze[2] = 100;
    }
    if (!gNomeSpec1.isEmpty() || !gNomeSpec2.isEmpty()) {
        larghezze[0] -= 133 - larghezze[1];
        larghezze[1] = 133;
    }
    for (int i = 0; i < 3; ++i) LV->setColumnWidth(i, larghezze[i]);
    LV->clear();
    // Closed first so that riempi can be called again on the same window for another article.
    m_conn.close();
    if (!db::ApriConnessione(m_conn, gConnectionString)) return false;
    db::Recordset rs;
    // If the query can't be opened, the list stays empty and the result is still true; false is
    // kept for the connection.
    if (db::ApriRecordset(rs, QStringLiteral("SELECT BC_BARCODE, BC_SPEC1, BC_SPEC2 FROM BARCODE WHERE BC_ARTICOLO=?"),
                          m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice})) {
        for (; !rs.eof(); rs.moveNext())
            new QTreeWidgetItem(LV, {rs.text(QStringLiteral("BC_BARCODE")), rs.text(QStringLiteral("BC_SPEC1")),
                                     rs.text(QStringLiteral("BC_SPEC2"))});
    }
    return true;
}

void frmAssociazioniBarcode::CaricaAssociazioni(const QString& codice) {
    if (riempi(codice)) exec();
}

void frmAssociazioniBarcode::stMultiButton1_Click() {
    QTreeWidgetItem* voce = LV->currentItem();
    // A current item can exist without being selected, so both are checked before anything is
    // deleted.
    if (!voce || !voce->isSelected()) return;
    // Only this article's row goes: the same code may point elsewhere too.
    if (!db::EseguiSQL(m_conn, QStringLiteral("DELETE FROM BARCODE WHERE BC_BARCODE=? AND BC_ARTICOLO=?"), false,
                       {voce->text(0), m_codice}))
        return;
    // Deleting the item takes it out of the tree. This comes last so that a failed DELETE leaves
    // the row visible.
    delete voce;
}

void frmAssociazioniBarcode::cmdEsci_Click() { close(); }

} // namespace bn
