#include "components/tabulix/frmTable.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/tabulix/ApplicaColori.h"
#include "components/tabulix/EditorSettings.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "widgets/stMultiButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>

namespace bn::tabulix {
namespace {

int px(int twips) { return qRound(twips / 15.0); }

// The list's design place (twips).
constexpr int kListLeft = 60, kListTop = 60, kListWidth = 7695, kListHeight = 1815;

} // namespace

frmTable::frmTable(QWidget* parent) : EditorCampi(parent) {
    setObjectName(QStringLiteral("frmTable"));
    setWindowTitle(QStringLiteral("frmTable"));
    setFont(QFont(QStringLiteral("Arial"), 10));
    setFixedSize(px(9675), px(4155));
    iGrid = new QTableWidget(this);
    iGrid->setObjectName(QStringLiteral("iGrid"));
    iGrid->setGeometry(px(kListLeft), px(kListTop), px(kListWidth), px(kListHeight));
    iGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    iGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    iGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    iGrid->verticalHeader()->hide();
    creaPulsanti(7860);
    connect(cmdNuovo, &bn::stMultiButton::Click, this, &frmTable::cmdNuovo_Click);
    connect(cmdOK, &bn::stMultiButton::Click, this, &frmTable::cmdOK_Click);
    connect(cmdElimina, &bn::stMultiButton::Click, this, &frmTable::cmdElimina_Click);
    connect(iGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { iGrid_CurCellChange(row + 1); });
    // A click on the row made current by the window itself loads it too.
    iGrid->verticalHeader()->setDefaultSectionSize(iGrid->fontMetrics().height() + 4);
    connect(iGrid, &QTableWidget::cellClicked, this, [this](int row, int) { iGrid_CurCellChange(row + 1); });
}

frmTable::~frmTable() = default;

void frmTable::riempiLista() {
    const EditorSettings& s = editorSettings();
    QString sql = QStringLiteral("Select ") + s.KeyFieldName + QLatin1Char(',') + s.ListField +
                  QStringLiteral(" from ") + s.TableName;
    if (!s.TableFilter.isEmpty())
        sql += QStringLiteral(" WHERE ") + s.TableFilter;
    sql += QStringLiteral(" order by ") + s.ListField;
    QSqlQuery q(connessione().database());
    connessione().run(q, sql, {});
    const QSqlRecord rec = q.record();
    const QSignalBlocker blocco(iGrid);
    iGrid->clear();
    iGrid->setRowCount(0);
    iGrid->setColumnCount(2);
    iGrid->setHorizontalHeaderLabels({rec.fieldName(0), rec.fieldName(1)});
    int r = 0;
    while (q.next()) {
        iGrid->insertRow(r);
        auto* chiave = new QTableWidgetItem(EvitaNull(q.value(0)).toString());
        // The key as the database holds it: a row is read back by it, never
        // by its shown text.
        chiave->setData(Qt::UserRole, q.value(0));
        iGrid->setItem(r, 0, chiave);
        iGrid->setItem(r, 1, new QTableWidgetItem(EvitaNull(q.value(1)).toString()));
        ++r;
    }
    iGrid->resizeColumnToContents(0);
    iGrid->resizeColumnToContents(1);
    iGrid->setCurrentCell(-1, -1);
    iGrid->clearSelection();
    m_currentRow = 0;
}

bool frmTable::Form_Load() {
    const EditorSettings& s = editorSettings();
    bool ok = true;
    {
        Clessidra clessidra;
        setWindowTitle(s.DialogTitle);
        try {
            apriConnessioneLibreria();
            riempiLista();
            const int y = creaCampi(kListLeft, kListTop, kListWidth, kListHeight, false);
            if (m_keyControlName.isEmpty() || m_keyControlIndex == 0)
                throw RuntimeError(10010, QStringLiteral("Non è stato trovato il campo chiave definito tra i campi "
                                                         "caricati"));
            adattaAltezza(y);
            setRecordChanged(false);
            ApplicaColori(this);
        } catch (const RuntimeError& e) {
            ok = false;
            messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") +
                      e.description());
        }
    }
    if (!ok) {
        m_caricamentoFallito = true;
        hide();
    }
    return ok;
}

void frmTable::selezionaRiga(int row) {
    if (row < 1)
        iGrid->setCurrentCell(-1, -1);
    else
        iGrid->setCurrentCell(row - 1, 0);
}

void frmTable::iGrid_CurCellChange(int row) {
    if (row == m_currentRow)
        return;
    if (row <= 0) {
        m_currentRow = 0;
        return;
    }
    m_currentRow = row;
    const EditorSettings& s = editorSettings();
    QTableWidgetItem* item = iGrid->item(row - 1, 0);
    if (!item)
        return;
    try {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM ") + s.TableName + QStringLiteral(" WHERE ") + s.KeyFieldName +
                    QStringLiteral("=?"),
                connessione(), db::cursortype::Static, db::locktype::ReadOnly, {item->data(Qt::UserRole)});
        if (rs.eof()) {
            // Deleted by another workstation since the list was read.
            messaggio(QStringLiteral("Nessun record corrente."));
            return;
        }
        mostraRecord([&rs](const QString& col) { return rs.fieldIndex(col) < 0 ? QVariant() : rs.value(col); });
        rs.close();
    } catch (const RuntimeError& e) {
        messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
    setRecordChanged(false);
    cmdOK->setEnabled(false);
    cmdElimina->setEnabled(true);
}

QVariant frmTable::valoreChiave() const {
    for (const Controllo& c : m_controlli)
        if (nomeTipo(c.tipo) == m_keyControlName && c.indice == m_keyControlIndex) {
            if (c.tipo == Tipo::Text)
                return casella(m_keyControlName, m_keyControlIndex)->text();
            return valoreColonna(c);
        }
    return QVariant();
}

void frmTable::cmdNuovo_Click() {
    // A default a control cannot take is reported; the window stays usable.
    try {
        nuovo();
    } catch (const RuntimeError& e) {
        messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
    }
}

void frmTable::nuovo() {
    const EditorSettings& s = editorSettings();
    if (RecordChanged() &&
        messaggio(QStringLiteral("Ci sono modifiche non salvate che andranno perse. Confermi?"), mb::YesNo,
                  s.DialogTitle) == mb::No)
        return;
    selezionaRiga(0);
    m_currentRow = 0;
    for (QLabel* l : Label.mid(1)) l->show();
    for (QLabel* l : lbDesc.mid(1))
        if (l)
            l->show();
    for (Controllo& c : m_controlli) {
        ScreenField* f = campoDi(c.key);
        if (!f)
            continue;
        const QString def = EvitaNull(f->DefaultVal).toString();
        switch (c.tipo) {
        case Tipo::Text:
            Text.at(c.indice)->setText(def);
            break;
        case Tipo::NumericText:
            if (f->Nullable) {
                NumericText.at(c.indice)->clear();
                f->Value = QString();
                c.caricato.clear();
                continue;
            }
            NumericText.at(c.indice)->setText(CStr(Val(def)));
            break;
        case Tipo::CurrencyText:
            CurrencyText.at(c.indice)->setText(Format(Currency::fromDouble(Val(def)), s.CurrencyFormat));
            break;
        case Tipo::DateText:
            DateText.at(c.indice)->setText(
                f->DefaultVal.metaType().id() == QMetaType::QDateTime ? Format(f->DefaultVal.toDateTime(), s.DateFormat)
                : def.isEmpty()                                       ? QString()
                                                                      : Format(CDate(def), s.DateFormat));
            break;
        case Tipo::Combo:
            Combo.at(c.indice)->setCurrentIndex(-1);
            break;
        case Tipo::Check:
            Check.at(c.indice)->setChecked(Val(def) != 0);
            break;
        }
        QWidget* w = widgetDi(c.tipo, c.indice);
        w->show();
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            box->setReadOnly(false);
            f->Value = box->text();
        } else if (c.tipo == Tipo::Check) {
            f->Value = Check.at(c.indice)->isChecked();
        } else {
            f->Value = QVariant();
        }
        c.caricato.clear();
    }
    for (ScreenField* f : screenFields().items()) {
        if (f->Visible)
            continue;
        const QString def = EvitaNull(f->DefaultVal).toString();
        if (f->FieldType == tipocampo::Numero)
            f->Value = def.isEmpty() && f->Nullable ? QVariant() : QVariant(Val(def));
        else if (f->FieldType == tipocampo::SiNo || f->FieldType == tipocampo::Valuta ||
                 f->FieldType == tipocampo::Data)
            f->Value = f->DefaultVal;
    }
    m_originali.clear();
    ScreenField* chiave = campoDi(s.KeyFieldName);
    QLineEdit* box = casella(m_keyControlName, m_keyControlIndex);
    if (s.FirstKeyFieldName.isEmpty() && chiave && chiave->FieldType == tipocampo::Numero && box) {
        try {
            QString sql = QStringLiteral("SELECT MAX(") + s.KeyFieldName + QStringLiteral(") FROM ") + s.TableName;
            QVariantList p;
            if (s.ProposedKeyLimit > 0) {
                sql += QStringLiteral(" WHERE ") + s.KeyFieldName + QStringLiteral("<?");
                p << s.ProposedKeyLimit;
            }
            const QVariant massimo = connessione().scalar(sql, p);
            box->setText(CStr(static_cast<int64_t>(massimo.isNull() ? 0 : massimo.toLongLong()) + 1));
        } catch (const RuntimeError& e) {
            messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") +
                      e.description());
        }
    }
    if (box && box->isVisible())
        box->setFocus();
    setRecordChanged(false);
    cmdOK->setEnabled(false);
    cmdElimina->setEnabled(false);
}

void frmTable::scrivi(bool nuovo) {
    const EditorSettings& s = editorSettings();
    db::Connection& conn = connessione();
    db::Transaction tx(conn);
    db::Recordset rs;
    if (nuovo) {
        // A new row goes in through a selection that reads none.
        rs.open(QStringLiteral("SELECT * FROM ") + s.TableName + QStringLiteral(" WHERE 1=0"), conn,
                db::cursortype::Keyset, db::locktype::Optimistic);
        rs.addNew();
    } else {
        rs.open(QStringLiteral("SELECT * FROM ") + s.TableName + QStringLiteral(" WHERE ") + s.KeyFieldName +
                    QStringLiteral("=?"),
                conn, db::cursortype::Keyset, db::locktype::Optimistic, {valoreChiave()});
        if (rs.eof())
            throw db::DbError(db::adoerr::NoCurrentRecord, QStringLiteral("Nessun record corrente."));
    }
    scriviCampi(rs, nuovo);
    rs.update();
    rs.close();
    tx.commit();
}

void frmTable::cmdOK_Click() {
    if (!controllaObbligatori())
        return;
    bool cancel = false;
    emit BeforeUpdate(cancel);
    if (cancel)
        return;
    Clessidra clessidra;
    const bool nuovo = m_currentRow < 1;
    bool ok = passo(Operazione::Salvataggio, [&] {
        for (const Controllo& c : m_controlli)
            mostraDaValore(c);
    });
    if (ok) {
        bool rifiuto = false;
        emit StartLock(editorSettings().TableName, rifiuto);
        if (rifiuto) {
            bool riprova = false;
            mostraErrore(Operazione::Salvataggio, 10100,
                         QStringLiteral("Salvataggio impossibile: blocco tabella non riuscito"), riprova);
            ok = false;
        }
    }
    ok = ok && passo(Operazione::Salvataggio, [&] { scrivi(nuovo); });
    ok = ok && passo(Operazione::Salvataggio, [&] { riempiLista(); });
    if (ok) {
        NascondiCampi();
        cmdOK->setEnabled(false);
        selezionaRiga(0);
        m_currentRow = 0;
        setRecordChanged(false);
    }
    emit EndLock(editorSettings().TableName);
}

void frmTable::cmdElimina_Click() {
    const EditorSettings& s = editorSettings();
    if (messaggio(QStringLiteral("Si è certi di voler eliminare il record selezionato?"), mb::YesNo, windowTitle()) ==
        mb::No)
        return;
    Clessidra clessidra;
    bool cancel = false;
    emit StartLock(editorSettings().TableName, cancel);
    if (cancel) {
        bool riprova = false;
        mostraErrore(Operazione::Eliminazione, 10100,
                     QStringLiteral("Eliminazione impossibile: non è stato possibile bloccare la tabella"), riprova);
    } else {
        emit BeforeDelete(cancel);
        if (!cancel) {
            const bool ok = passo(Operazione::Eliminazione, [&] {
                db::Connection& conn = connessione();
                db::Transaction tx(conn);
                conn.execute(QStringLiteral("DELETE FROM ") + s.TableName + QStringLiteral(" WHERE ") +
                                 s.KeyFieldName + QStringLiteral("=?"),
                             {valoreChiave()});
                tx.commit();
            });
            if (ok) {
                const int notata = m_currentRow;
                {
                    // The neighbouring row becomes current without loading:
                    // choosing it afterwards loads it.
                    const QSignalBlocker blocco(iGrid);
                    if (notata >= 1)
                        iGrid->removeRow(notata - 1);
                    const int righe = iGrid->rowCount();
                    if (righe > 0 && notata >= 1)
                        iGrid->setCurrentCell(qMin(notata, righe) - 1, 0);
                    else
                        iGrid->setCurrentCell(-1, -1);
                }
                m_currentRow = 0;
                NascondiCampi();
                cmdElimina->setEnabled(false);
                cmdOK->setEnabled(false);
                setRecordChanged(false);
            }
        }
    }
    emit EndLock(editorSettings().TableName);
}

} // namespace bn::tabulix
