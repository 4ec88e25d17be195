/*
 * Edits a table whose rows are found by one key field. Form_Load opens the connection, fills the
 * list and generates the controls; after that, making a list row current reads its record back by
 * the key stored in the list item. m_currentRow ties the parts together: it counts from 1, while
 * the grid counts from 0, and its value 0 makes a save insert a new row instead of updating one.
 * Saving and deleting run through the inherited salva and elimina, which receive the steps
 * particular to this window as lambdas.
 */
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

// Converts twips to pixels at 15 twips each: the list width of 7695 becomes 513.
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
    // The grid's row is 0-based and the handler's is 1-based, so the grid's "no current cell", -1,
    // arrives as 0. A click on another row reaches the handler twice, here and through
    // cellClicked; the second call stops at the handler's comparison with m_currentRow.
    connect(iGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { iGrid_CurCellChange(row + 1); });
    // A click on the row made current by the window itself loads it too.
    iGrid->verticalHeader()->setDefaultSectionSize(iGrid->fontMetrics().height() + 4);
    connect(iGrid, &QTableWidget::cellClicked, this, [this](int row, int) { iGrid_CurCellChange(row + 1); });
}

frmTable::~frmTable() = default;

void frmTable::riempiLista() {
    const EditorSettings& s = editorSettings();
    QSqlQuery q(connessione().database());
    // The query runs before the grid is touched, so if it throws, the old rows are still listed.
    connessione().run(q, selezioneLista(s.KeyFieldName, s.ListField, s.TableName, s.TableFilter), {});
    const QSqlRecord rec = q.record();
    // Emptying and refilling the grid moves its current cell; with its signals blocked, none of
    // these moves reaches iGrid_CurCellChange and loads a record halfway through.
    const QSignalBlocker blocco(iGrid);
    iGrid->clear();
    iGrid->setRowCount(0);
    iGrid->setColumnCount(2);
    // The columns under the captions their fields show, where they have one.
    const auto titolo = [this](const QString& nome) {
        const ScreenField* f = campoDi(nome);
        return f && !f->Description.trimmed().isEmpty() ? f->Description : nome;
    };
    iGrid->setHorizontalHeaderLabels({titolo(rec.fieldName(0)), titolo(rec.fieldName(1))});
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
    // No row stays current after a refill, and since the blocked signals cannot report that,
    // m_currentRow is set to 0 by hand.
    iGrid->setCurrentCell(-1, -1);
    iGrid->clearSelection();
    m_currentRow = 0;
}

bool frmTable::Form_Load() {
    // The order matters: the list needs the open connection, the key check and the height depend
    // on the controls creaCampi has made, and the colours come last so that the generated controls
    // already exist. The change flag is reset once everything is built, so the window starts with
    // nothing to save.
    return caricaFinestra([this] {
        apriConnessioneLibreria();
        riempiLista();
        const int y = creaCampi(kListLeft, kListTop, kListWidth, kListHeight, false);
        verificaControlloChiave();
        adattaAltezza(y);
        setRecordChanged(false);
        ApplicaColori(this);
    });
}

// Moves the grid's current cell and leaves the loading to the currentCellChanged signal, so asking
// for the row that is already current loads nothing.
void frmTable::selezionaRiga(int row) {
    if (row < 1)
        iGrid->setCurrentCell(-1, -1);
    else
        iGrid->setCurrentCell(row - 1, 0);
}

void frmTable::iGrid_CurCellChange(int row) {
    // Moving between the two columns of one row, or the click signal that follows a row change,
    // arrives with the same number and must not read the record again over the user's edits.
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
        if (!leggiRiga(s.KeyFieldName + QStringLiteral("=?"), {item->data(Qt::UserRole)})) {
            // Deleted by another workstation since the list was read.
            messaggio(QStringLiteral("Nessun record corrente."));
            return;
        }
    } catch (const RuntimeError& e) {
        segnalaErrore(e);
    }
    prontoPerModifica(true);
}

void frmTable::cmdNuovo_Click() {
    // A default a control cannot take is reported; the window stays usable.
    riportaErrori([this] { nuovo(); });
}

void frmTable::nuovo() {
    const EditorSettings& s = editorSettings();
    if (!confermaPerdita())
        return;
    // This comes after the confirmation, so a refusal leaves the row and the controls as they
    // were. m_currentRow is also set directly, because the grid emits no signal when it had no
    // current cell to begin with.
    selezionaRiga(0);
    m_currentRow = 0;
    mostraEtichette();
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
            // A nullable number starts empty whatever its default is; going through Val would turn
            // an empty default into a visible 0.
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
            // A default held as a date-time is formatted directly, an empty one leaves the box
            // blank, and other text must first be parsed by CDate.
            DateText.at(c.indice)->setText(
                f->DefaultVal.metaType().id() == QMetaType::QDateTime ? Format(f->DefaultVal.toDateTime(), s.DateFormat)
                : def.isEmpty()                                       ? QString()
                                                                      : Format(CDate(def), s.DateFormat));
            break;
        case Tipo::Combo:
            Combo.at(c.indice)->setCurrentIndex(-1);
            break;
        case Tipo::Check:
            // Val reads the default as a number and any non-zero result ticks the box, so 1 and -1
            // both do.
            Check.at(c.indice)->setChecked(Val(def) != 0);
            break;
        }
        apriPerNuovo(c, *f);
    }
    // Fields that are not visible have no control to carry their default, so it goes straight into
    // Value. For a number without a default that means null when the field is nullable and 0 when
    // it is not.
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
    // Proposes the next free number for a numeric key, after the loop so that it replaces the
    // key's own default. With keys 3, 7 and 9000 and a ProposedKeyLimit of 1000, MAX sees only 3
    // and 7 and the box gets 8; without a limit it gets 9001. MAX over no rows is null, which
    // counts as 0 and proposes 1.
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
            segnalaErrore(e);
        }
    }
    if (box && box->isVisible())
        box->setFocus();
    prontoPerModifica(false);
}

void frmTable::scrivi(bool nuovo) {
    // The lambda must return as many values as the condition has question marks, in the same
    // order.
    scriviRiga(nuovo, editorSettings().KeyFieldName + QStringLiteral("=?"),
               [this] { return QVariantList{valoreControlloChiave()}; });
}

void frmTable::cmdOK_Click() {
    salva(Operazione::Salvataggio, QStringLiteral("Salvataggio impossibile: blocco tabella non riuscito"),
          {[this] { scrivi(m_currentRow < 1); }, [this] { riempiLista(); }}, [this] {
              NascondiCampi();
              cmdOK->setEnabled(false);
              selezionaRiga(0);
              m_currentRow = 0;
              setRecordChanged(false);
          });
}

void frmTable::cmdElimina_Click() {
    elimina(editorSettings().KeyFieldName + QStringLiteral("=?"),
            [this] { return QVariantList{valoreControlloChiave()}; },
            [this] {
                const int notata = m_currentRow;
                {
                    // The neighbouring row becomes current without loading:
                    // choosing it afterwards loads it.
                    const QSignalBlocker blocco(iGrid);
                    // The current row is chosen after the removal. Deleting row 3 of 5 leaves 4
                    // rows, and min(3, 4) - 1 = 2 is the index of the former row 4; deleting row 5
                    // gives min(5, 4) - 1 = 3, the new last row. Deleting the only row leaves none
                    // current.
                    if (notata >= 1)
                        iGrid->removeRow(notata - 1);
                    const int righe = iGrid->rowCount();
                    if (righe > 0 && notata >= 1)
                        iGrid->setCurrentCell(qMin(notata, righe) - 1, 0);
                    else
                        iGrid->setCurrentCell(-1, -1);
                }
                // The highlighted neighbour has not been loaded. With 0 here, a click on it passes
                // the comparison in iGrid_CurCellChange and reads its record.
                m_currentRow = 0;
                NascondiCampi();
                cmdElimina->setEnabled(false);
                cmdOK->setEnabled(false);
                setRecordChanged(false);
            });
}

} // namespace bn::tabulix
