/*
 * Shows report rows in a table view and lets callers reach them by row number and column key.
 * GrigliaReport counts rows and columns from 1; its private model ModelloGriglia counts from 0,
 * and riga and colonna convert between the two and throw on a bad position. Rows sit in a leading
 * compact block followed by plain lists, with later changes to compact cells kept in a separate
 * hash. Cell texts are not stored but made on request from value and format. Changes to the number
 * of rows or columns run inside the model's begin and end calls, so that the view follows.
 */
#include "reports/lists/GrigliaReport.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Recordset.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

namespace bn {

// Goes by the stored type, not the content: a text "12" and a Null are not numeric.
// FillFromRecordset uses it for alignment and the spreadsheet export for converting numbers.
bool valoreNumerico(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

// The grid's rows as a table model: each row its values, a cell's text made
// from its value and format when it is asked for.
class ModelloGriglia : public QAbstractTableModel {
public:
    // What the model keeps for one column; the values themselves are in the rows.
    struct Colonna {
        QString key;
        QString header;
        // A second key, apart from `key`: setColumnKey writes it and columnByKey searches it,
        // while ColIndex looks at `key` only.
        QString chiaveStampa;
        Qt::Alignment align;
        bool check = false;
        // The formats by the first row (from 0) that took each.
        std::map<int, QString> formati;
        // Must have one entry per row once `check` is set, because data and setData index it
        // without a test. Empty for other columns.
        std::vector<char> spunte; // a check column's ticks, row by row
    };

    explicit ModelloGriglia(QObject* parent) : QAbstractTableModel(parent) {}

    std::vector<Colonna> cols;
    // The first rows, when a long report came compact; `rows` follow them.
    RigheCompatte compatte;
    QHash<qint64, QVariant> valoriCompatte; // values set since in compact rows, by chiave()
    // Each list holds one value per column; AddRow, AddRows and aggiungiColonna keep it so, and
    // imposta relies on it.
    std::vector<QVariantList> rows;
    QHash<qint64, QString> formatiCella; // a cell's own format, by row * 65536 + column

    int righe() const { return compatte.righe() + static_cast<int>(rows.size()); }

    // One number for a cell: row 2, column 3 gives 2 * 65536 + 3 = 131075. Unique as long as
    // columns stay below 65536.
    static qint64 chiave(int r, int c) { return static_cast<qint64>(r) * 65536 + c; }

    // The cell's own format wins; else the column format with the latest start at or before the
    // row.
    QString formato(int r, int c) const {
        const auto it = formatiCella.constFind(chiave(r, c));
        if (it != formatiCella.constEnd()) return it.value();
        const auto& f = cols[static_cast<size_t>(c)].formati;
        // Finds the first start after r, so the one before it applies. With starts 0 and 10, row 9
        // uses the format from 0 and row 10 the one from 10.
        auto dopo = f.upper_bound(r);
        // No format has started yet at this row; stepping back from begin() would be invalid.
        if (dopo == f.begin()) return {};
        return std::prev(dopo)->second;
    }
    // Rows past the compact block are looked up in `rows` after taking off its length: with 100
    // compact rows, row 103 is rows[3].
    QVariant valore(int r, int c) const {
        const int n = compatte.righe();
        if (r >= n) return rows[static_cast<size_t>(r - n)].value(c);
        if (!valoriCompatte.isEmpty()) {
            // A value set later hides the one in the compact block, so it is looked for first.
            const auto it = valoriCompatte.constFind(chiave(r, c));
            if (it != valoriCompatte.constEnd()) return it.value();
        }
        return compatte.valore(r, c);
    }
    // Stores without telling the view; SetCellValue calls cella() afterwards for that.
    void imposta(int r, int c, const QVariant& v) {
        const int n = compatte.righe();
        if (r >= n)
            rows[static_cast<size_t>(r - n)][c] = v;
        else
            valoriCompatte.insert(chiave(r, c), v);
    }
    // Without a format the value becomes plain text, and Null an empty one.
    QString testo(int r, int c) const {
        const QVariant v = valore(r, c);
        const QString fmt = formato(r, c);
        return fmt.isEmpty() ? NzStr(v, QString()) : Format(v, fmt);
    }

    // For changes too broad to report singly; attached views drop what they know and read the
    // model again.
    void reset(const std::function<void()>& cambia) {
        beginResetModel();
        cambia();
        endResetModel();
    }
    // `cambia` must add exactly `quante` rows at the end, since the view is told that range
    // beforehand. With zero or less, `cambia` is not called at all.
    void aggiungiRighe(int quante, const std::function<void()>& cambia) {
        if (quante <= 0) return;
        const int primo = righe();
        beginInsertRows({}, primo, primo + quante - 1);
        cambia();
        // Extended before endInsertRows, because the view may ask for the ticks of the new rows as
        // soon as that returns control to it.
        for (Colonna& c : cols)
            if (c.check) c.spunte.resize(static_cast<size_t>(righe()), 0);
        endInsertRows();
    }
    void aggiungiColonna(Colonna col) {
        const int c = static_cast<int>(cols.size());
        beginInsertColumns({}, c, c);
        cols.push_back(std::move(col));
        // Keeps the listed rows as long as the column list; the new cells are Null.
        for (QVariantList& r : rows) r.append(QVariant());
        endInsertColumns();
    }
    void cella(int r, int c) { emit dataChanged(index(r, c), index(r, c)); }
    void intestazioni(int primo, int ultimo) { emit headerDataChanged(Qt::Horizontal, primo, ultimo); }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A cell has no children: a valid parent gets 0, as Qt expects of a table.
        return parent.isValid() ? 0 : righe();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cols.size());
    }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid()) return {};
        const Colonna& col = cols[static_cast<size_t>(i.column())];
        switch (role) {
        case Qt::DisplayRole: return testo(i.row(), i.column());
        case Qt::TextAlignmentRole: return QVariant::fromValue(col.align | Qt::AlignVCenter);
        case Qt::CheckStateRole:
            if (!col.check) return {};
            return col.spunte[static_cast<size_t>(i.row())] ? Qt::Checked : Qt::Unchecked;
        default: return {};
        }
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        // Only ticks can be changed this way; values go through SetCellValue.
        if (!i.isValid() || role != Qt::CheckStateRole) return false;
        Colonna& col = cols[static_cast<size_t>(i.column())];
        if (!col.check) return false;
        // Anything other than fully checked, a partial check included, is stored as not ticked.
        col.spunte[static_cast<size_t>(i.row())] = v.toInt() == Qt::Checked ? 1 : 0;
        emit dataChanged(i, i, {Qt::CheckStateRole});
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        if (!i.isValid()) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (cols[static_cast<size_t>(i.column())].check) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || s < 0 || s >= static_cast<int>(cols.size())) return {};
        if (role == Qt::DisplayRole) return cols[static_cast<size_t>(s)].header;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(cols[static_cast<size_t>(s)].align | Qt::AlignVCenter);
        return {};
    }
};

// The model is a child of the view and is deleted with it.
GrigliaReport::GrigliaReport(QWidget* parent) : QTableView(parent), m_modello(new ModelloGriglia(this)) {
    setModel(m_modello);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    // Rows of one height: a long grid lays out only the rows in view.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setWordWrap(false);
}

// Empties rows and columns together. Ticks and column formats vanish with the columns; the two
// hashes must be emptied too, since their keys are bare positions that would match the cells of
// the next report.
void GrigliaReport::Clear() {
    m_modello->reset([this] {
        m_modello->rows.clear();
        // clear() alone would keep the memory reserved for a long report.
        m_modello->rows.shrink_to_fit();
        m_modello->compatte = RigheCompatte();
        m_modello->valoriCompatte.clear();
        m_modello->cols.clear();
        m_modello->formatiCella.clear();
    });
}

// Like Clear, but the columns stay, with their keys, captions, alignment and check setting.
void GrigliaReport::ClearRows() {
    m_modello->reset([this] {
        m_modello->rows.clear();
        m_modello->rows.shrink_to_fit();
        m_modello->compatte = RigheCompatte();
        m_modello->valoriCompatte.clear();
        m_modello->formatiCella.clear();
        for (ModelloGriglia::Colonna& c : m_modello->cols) {
            c.spunte.clear();
            // The rows to come take the column's latest format.
            if (!c.formati.empty()) {
                // Copied before the map is emptied. Formats starting at rows 0 and 120 shrink to
                // the second one alone, now starting at row 0.
                const QString ultimo = c.formati.rbegin()->second;
                c.formati.clear();
                c.formati[0] = ultimo;
            }
        }
    });
}

// Returns the new column's number, counted from 1.
int GrigliaReport::AddCol(const QString& key, const QString& header, Qt::Alignment align, bool visible) {
    const int c = ColCount();
    ModelloGriglia::Colonna col;
    col.key = key;
    col.header = header;
    // Only the horizontal part is kept, because the model adds the vertical centring itself.
    col.align = align & Qt::AlignHorizontal_Mask;
    m_modello->aggiungiColonna(std::move(col));
    // Must follow the insertion, as the view has no such column to hide before it.
    setColumnHidden(c, !visible);
    return c + 1;
}

// The ticks are sized for the rows already present before the reset makes the view ask for them;
// rows added later are covered by aggiungiRighe.
void GrigliaReport::SetColCheck(const QString& key) {
    ModelloGriglia::Colonna& col = m_modello->cols[static_cast<size_t>(colonna(key))];
    col.check = true;
    col.spunte.resize(static_cast<size_t>(m_modello->righe()), 0);
    m_modello->reset([] {});
}

void GrigliaReport::SetColVisible(const QString& key, bool visible) { setColumnHidden(colonna(key), !visible); }
bool GrigliaReport::ColVisible(const QString& key) const { return !isColumnHidden(colonna(key)); }
Qt::Alignment GrigliaReport::ColAlign(const QString& key) const {
    return m_modello->cols[static_cast<size_t>(colonna(key))].align;
}

QString GrigliaReport::ColHeader(const QString& key) const {
    return m_modello->cols[static_cast<size_t>(colonna(key))].header;
}

// Applies from the next row added onwards and leaves existing rows as they are: with 5 rows
// present, it starts at the sixth. A second call with no row added in between replaces the first.
void GrigliaReport::SetColFormat(const QString& key, const QString& format) {
    m_modello->cols[static_cast<size_t>(colonna(key))].formati[RowCount()] = format;
}

void GrigliaReport::AutoWidthCol(const QString& key) { resizeColumnToContents(colonna(key)); }

void GrigliaReport::resizeColumnsToContents() {
    for (int c = 0; c < ColCount(); ++c) resizeColumnToContents(c);
}

int GrigliaReport::ColCount() const { return static_cast<int>(m_modello->cols.size()); }
int GrigliaReport::RowCount() const { return m_modello->righe(); }

QStringList GrigliaReport::ColKeys() const {
    QStringList out;
    for (const auto& c : m_modello->cols) out << c.key;
    return out;
}

// Counts from 1 and ignores case; 0 means no such column. Of two equal keys the first is found.
int GrigliaReport::ColIndex(const QString& key) const {
    for (size_t i = 0; i < m_modello->cols.size(); ++i)
        if (m_modello->cols[i].key.compare(key, Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
    return 0;
}

// The throwing form of ColIndex, returning a position from 0 ready to index the model's columns.
int GrigliaReport::colonna(const QString& key) const {
    const int c = ColIndex(key);
    if (c == 0) throw RuntimeError(err::InvalidCall, QStringLiteral("Colonna inesistente: ") + key);
    return c - 1;
}

// Accepts 1 to RowCount() and returns the position from 0; on an empty grid every row throws.
int GrigliaReport::riga(int row) const {
    if (row < 1 || row > RowCount()) throw RuntimeError::standard(err::SubscriptOutOfRange);
    return row - 1;
}

// Adds a row of Null cells and returns its number, for use with SetCellValue.
int GrigliaReport::AddRow() {
    m_modello->aggiungiRighe(1, [this] { m_modello->rows.emplace_back(QVariantList(ColCount())); });
    return RowCount();
}

void GrigliaReport::AddRows(std::vector<QVariantList>&& righe) {
    const int quante = static_cast<int>(righe.size());
    m_modello->aggiungiRighe(quante, [&] {
        const qsizetype n = ColCount();
        // Short rows are filled up with Null and long ones cut, so that each has one value per
        // column.
        for (QVariantList& r : righe) r.resize(n);
        // Into an empty list the whole vector is taken over at once; otherwise the rows are moved
        // one by one behind the present ones. The argument ends up empty either way.
        if (m_modello->rows.empty())
            m_modello->rows = std::move(righe);
        else
            std::move(righe.begin(), righe.end(), std::back_inserter(m_modello->rows));
    });
    righe.clear();
}

void GrigliaReport::AddRows(RigheCompatte&& righe) {
    if (righe.vuota()) return;
    // The model looks for the compact block before the lists, so it can only be taken over by a
    // grid with no rows; otherwise its values are unpacked and go through the other AddRows.
    if (RowCount() > 0) {
        // Compact rows lead the grid; after others they are kept as lists.
        std::vector<QVariantList> liste(static_cast<size_t>(righe.righe()));
        for (int r = 0; r < righe.righe(); ++r)
            for (int c = 0; c < righe.colonne(); ++c) liste[static_cast<size_t>(r)] << righe.valore(r, c);
        righe.clear();
        AddRows(std::move(liste));
        return;
    }
    m_modello->aggiungiRighe(righe.righe(), [&] { m_modello->compatte = std::move(righe); });
    righe = RigheCompatte();
}

QVariant GrigliaReport::CellValue(int row, const QString& key) const {
    return m_modello->valore(riga(row), colonna(key));
}

void GrigliaReport::SetCellValue(int row, const QString& key, const QVariant& value) {
    // Column and row are both checked before anything is stored, so a bad position changes
    // nothing.
    const int c = colonna(key);
    const int r = riga(row);
    m_modello->imposta(r, c, value);
    m_modello->cella(r, c);
}

QString GrigliaReport::CellFormat(int row, const QString& key) const {
    return m_modello->formato(riga(row), colonna(key));
}

void GrigliaReport::SetCellFormat(int row, const QString& key, const QString& format) {
    const int c = colonna(key);
    const int r = riga(row);
    // An empty format is stored as well and hides the column's, so the cell then shows its plain
    // text.
    m_modello->formatiCella.insert(ModelloGriglia::chiave(r, c), format);
    m_modello->cella(r, c);
}

QString GrigliaReport::CellText(int row, const QString& key) const {
    return m_modello->testo(riga(row), colonna(key));
}

bool GrigliaReport::CellChecked(int row, const QString& key) const {
    const auto& col = m_modello->cols[static_cast<size_t>(colonna(key))];
    const int r = riga(row);
    // `check` is tested first because other columns have no ticks to index.
    return col.check && col.spunte[static_cast<size_t>(r)] != 0;
}

void GrigliaReport::SetCellChecked(int row, const QString& key, bool checked) {
    const int c = colonna(key);
    // Uses the model's setData, which also notifies the view. On a column without SetColCheck it
    // refuses, and nothing changes.
    m_modello->setData(m_modello->index(riga(row), c), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Replaces the whole grid: one column per field, its name serving as key and caption. Reads from
// the recordset's current position and leaves it at the end.
void GrigliaReport::FillFromRecordset(db::Recordset& rs) {
    Clear();
    const int n = rs.fieldCount();
    for (int f = 0; f < n; ++f) AddCol(rs.fieldName(f), rs.fieldName(f));
    std::vector<bool> destra(static_cast<size_t>(n), false);
    std::vector<QVariantList> righe;
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList r;
        r.reserve(n);
        for (int f = 0; f < n; ++f) {
            const QVariant v = rs.value(f);
            // One numeric value is enough to align the column to the right, even among Nulls or
            // texts.
            if (valoreNumerico(v)) destra[static_cast<size_t>(f)] = true;
            r << v;
        }
        righe.push_back(std::move(r));
    }
    for (int f = 0; f < n; ++f)
        if (destra[static_cast<size_t>(f)]) m_modello->cols[static_cast<size_t>(f)].align = Qt::AlignRight;
    AddRows(std::move(righe));
    // The alignment was set directly in the columns, so the header has to be told to read it
    // again.
    m_modello->intestazioni(0, n - 1);
}

bool GrigliaReport::columnVisible(int column) const { return !isColumnHidden(column - 1); }

QString GrigliaReport::columnHeader(int column) const {
    return column >= 1 && column <= ColCount() ? m_modello->cols[static_cast<size_t>(column - 1)].header : QString();
}

// Returns the key given with setColumnKey, not the one from AddCol; empty when none was set or the
// number is out of range.
QString GrigliaReport::columnKey(int column) const {
    return column >= 1 && column <= ColCount() ? m_modello->cols[static_cast<size_t>(column - 1)].chiaveStampa
                                               : QString();
}

void GrigliaReport::setColumnKey(int column, const QString& key) {
    if (column >= 1 && column <= ColCount()) m_modello->cols[static_cast<size_t>(column - 1)].chiaveStampa = key;
}

// Unlike ColIndex, this compares with regard to case; 0 when nothing matches.
int GrigliaReport::columnByKey(const QString& key) const {
    for (int c = 1; c <= ColCount(); ++c)
        if (columnKey(c) == key) return c;
    return 0;
}

int GrigliaReport::columnWidthPixels(int column) const { return columnWidth(column - 1); }

// Gives the same flags the cells are drawn with, as a number, and 0 for a column out of range.
int GrigliaReport::columnAlignment(int column) const {
    return column >= 1 && column <= ColCount()
               ? static_cast<int>(m_modello->cols[static_cast<size_t>(column - 1)].align | Qt::AlignVCenter)
               : 0;
}

// Makes the same text as CellText but takes a column number, and answers a position outside the
// grid with an empty text instead of an exception.
QString GrigliaReport::cellText(int row, int column) const {
    if (row < 1 || row > RowCount() || column < 1 || column > ColCount()) return {};
    return m_modello->testo(row - 1, column - 1);
}

} // namespace bn
