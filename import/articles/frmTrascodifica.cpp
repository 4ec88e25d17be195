/*
 * Pairs source values with codes of a destination table, chosen by description. SetTable loads the
 * table's rows into m_voci, builds one grid row per value, runs the dialog modally and reads the
 * codes back out of the grid. A cell of column 1 keeps two things: the description as displayed
 * text and the code under Qt::UserRole, which the delegate's drop-down list reads and writes. Tag
 * says afterwards whether the choice was confirmed.
 */
#include "import/articles/frmTrascodifica.h"

#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace bn {

namespace {

// The "dest" list: shows the description, keeps the code.
class DelegatoDestinazione : public QStyledItemDelegate {
public:
    // Keeps a reference to the owner's list, not a copy: the delegate is made while that list is
    // still empty, and SetTable fills it later. The list has to outlive the editors.
    DelegatoDestinazione(const QList<QPair<QString, QString>>& voci, QObject* parent)
        : QStyledItemDelegate(parent), m_voci(voci) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* cb = new QComboBox(parent);
        cb->setObjectName(QStringLiteral("dest"));
        for (const auto& v : m_voci)
            cb->addItem(v.first, v.second);
        // A choice counts at once: "conferma" right after it must not lose it.
        connect(cb, &QComboBox::activated, this, [this, cb] { emit const_cast<DelegatoDestinazione*>(this)->commitData(cb); });
        connect(cb, &QComboBox::currentIndexChanged, this,
                [this, cb] { emit const_cast<DelegatoDestinazione*>(this)->commitData(cb); });
        return cb;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* cb = static_cast<QComboBox*>(editor);
        // A code the list does not hold gives -1, and the editor opens with nothing chosen.
        cb->setCurrentIndex(cb->findData(index.data(Qt::UserRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* cb = static_cast<QComboBox*>(editor);
        // Nothing is chosen, as when the cell's code is not in the list: the cell keeps the code
        // and text it had.
        if (cb->currentIndex() < 0)
            return;
        model->setData(index, cb->currentData().toString(), Qt::UserRole);
        model->setData(index, cb->currentText(), Qt::DisplayRole);
    }

private:
    const QList<QPair<QString, QString>>& m_voci;
};

} // namespace

frmTrascodifica::frmTrascodifica(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTrascodifica"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    resize(520, 340);
    auto* l = new QVBoxLayout(this);
    lbTableName = new QLabel(QStringLiteral("nome tabella"), this);
    lbTableName->setObjectName(QStringLiteral("lbTableName"));
    lbTableName->setAlignment(Qt::AlignCenter);
    l->addWidget(lbTableName);
    iGrid = new QTableWidget(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setColumnCount(2);
    iGrid->setHorizontalHeaderLabels({QStringLiteral("valore origine"), QStringLiteral("valore destinazione")});
    iGrid->verticalHeader()->hide();
    iGrid->setItemDelegateForColumn(1, new DelegatoDestinazione(m_voci, this));
    l->addWidget(iGrid, 1);
    auto* fondo = new QHBoxLayout;
    fondo->addStretch(1);
    cmdSalva = new stMultiButton(this);
    cmdSalva->setObjectName(QStringLiteral("cmdSalva"));
    cmdSalva->setCaption(Traduci(QStringLiteral("conferma")));
    cmdEsci = new stMultiButton(this);
    cmdEsci->setObjectName(QStringLiteral("cmdEsci"));
    cmdEsci->setCaption(Traduci(QStringLiteral("esci")));
    for (auto* b : {cmdSalva, cmdEsci}) {
        b->setMinimumSize(110, 34);
        fondo->addWidget(b);
    }
    l->addLayout(fondo);
    connect(cmdSalva, &stMultiButton::Click, this, [this] {
        // Hiding ends the exec in SetTable, whose result is not looked at, so Tag has to carry the
        // answer.
        Tag = QStringLiteral("OK");
        hide();
    });
    connect(cmdEsci, &stMultiButton::Click, this, [this] {
        Tag.clear();
        hide();
    });
    // Without a connection the child widgets are all disabled, so no code can be chosen.
    if (!db::ApriConnessione(m_conn, gConnectionString))
        for (QWidget* w : findChildren<QWidget*>())
            w->setEnabled(false);
    setWindowTitle(Traduci(QStringLiteral("Trascodifica tabelle")));
    ImpostaStileForm(*this);
}

frmTrascodifica::~frmTrascodifica() { m_conn.close(); }

// Values and destinations go together by position. Three values with one destination give three
// rows, the last two with an empty code, and three codes on return; surplus destinations are
// dropped.
void frmTrascodifica::SetTable(const QString& tabella, const QString& campoCodice, const QString& campoDescrizione,
                               const QStringList& valori, QStringList& destinazioni, const QVariantList& parametri) {
    iGrid->setRowCount(0);
    m_voci.clear();
    if (m_conn.isOpen()) {
        db::Recordset rs;
        // Table and field names are the caller's constants; values are bound.
        if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM ") + tabella + QStringLiteral(" ORDER BY ") +
                                      campoDescrizione,
                              m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, parametri)) {
            for (; !rs.eof(); rs.moveNext())
                m_voci.append({NzStr(rs.value(campoDescrizione), QString()), NzStr(rs.value(campoCodice), QString())});
            rs.close();
        }
    }
    for (qsizetype j = 0; j < valori.size(); ++j) {
        iGrid->insertRow(static_cast<int>(j));
        auto* origine = new QTableWidgetItem(valori[j]);
        origine->setFlags(origine->flags() & ~Qt::ItemIsEditable);
        iGrid->setItem(static_cast<int>(j), 0, origine);
        const QString codice = j < destinazioni.size() ? destinazioni[j] : QString();
        // A code without a match is shown as it is, so it stays visible. An empty code is not
        // matched, even if the table has a row with an empty one; of several rows with the same
        // code, the last gives the text.
        QString mostrato = codice;
        for (const auto& v : m_voci)
            if (v.second == codice && !codice.isEmpty())
                mostrato = v.first;
        auto* dest = new QTableWidgetItem(mostrato);
        dest->setData(Qt::UserRole, codice);
        iGrid->setItem(static_cast<int>(j), 1, dest);
    }
    iGrid->resizeColumnsToContents();
    iGrid->resizeRowsToContents();
    // Closing by the window frame sets nothing, and so reads as not confirmed.
    Tag.clear();
    exec();
    // The codes are copied back whichever way the dialog ended, so the caller has to look at Tag
    // before using them.
    destinazioni.clear();
    for (int j = 0; j < iGrid->rowCount(); ++j)
        destinazioni << iGrid->item(j, 1)->data(Qt::UserRole).toString();
}

} // namespace bn
