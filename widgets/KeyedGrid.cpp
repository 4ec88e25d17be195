/*
 * Puts a layer of keys over a table widget. m_columns runs parallel to the table's columns, so a
 * key's position there is its column index, and addColumn and clearGrid change both together.
 * Callers count rows from 1 and the table from 0; setCell and cellText convert. With an unknown
 * key, setCell and the column settings throw, while cellText and headerText answer with an empty
 * string.
 */
#include "widgets/KeyedGrid.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>

namespace bn {

namespace {

// Bit 1 is tested first, so 3 means centred. Other bits have no effect: 32800 has neither bit 1
// nor bit 2 and gives left.
Qt::Alignment headerAlignment(int flags) {
    if (flags & 1)
        return Qt::AlignHCenter | Qt::AlignVCenter;
    if (flags & 2)
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

KeyedGrid::KeyedGrid(QWidget* parent) : QTableWidget(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->setVisible(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
}

// When the columns stay, so do their keys, formats and alignments, ready for the next filling.
void KeyedGrid::clearGrid(bool columnsToo) {
    setRowCount(0);
    if (columnsToo) {
        setColumnCount(0);
        m_columns.clear();
    }
}

void KeyedGrid::addColumn(const QString& key, const QString& header, int width, int headerFlags) {
    const int c = columnCount();
    setColumnCount(c + 1);
    auto* item = new QTableWidgetItem(header);
    item->setTextAlignment(headerAlignment(headerFlags));
    setHorizontalHeaderItem(c, item);
    setColumnWidth(c, width);
    m_columns.push_back(Column{key, headerFlags, false, QString()});
}

// Counts for cells written from now on: setCell reads alignment and format as it writes, and
// existing cells are not redone.
void KeyedGrid::setColumnCellsRight(const QString& key) { column(key).right = true; }

void KeyedGrid::setColumnFormat(const QString& key, const QString& format) { column(key).format = format; }

int KeyedGrid::appendRow() {
    const int r = rowCount();
    setRowCount(r + 1);
    // With 3 rows present the new one has table index 3, and 4 is returned, which is the number
    // setCell expects.
    return r + 1;
}

void KeyedGrid::setCell(int row, const QString& key, const QVariant& value) {
    const int c = columnOf(key);
    if (c < 0 || row < 1 || row > rowCount())
        throw RuntimeError::standard(err::SubscriptOutOfRange);
    const Column& col = m_columns[static_cast<size_t>(c)];
    QString text;
    if (col.format.isEmpty()) {
        text = value.toString();
    } else {
        // Only the types listed go through Format, the numbers as doubles; any other value falls
        // back to its plain text even in a column with a format.
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            text = Format(value.toDouble(), col.format);
            break;
        case QMetaType::QDate:
            text = Format(value.toDate(), col.format);
            break;
        case QMetaType::QDateTime:
            text = Format(value.toDateTime(), col.format);
            break;
        default:
            text = value.toString();
        }
    }
    auto* item = new QTableWidgetItem(text);
    // The value itself stays with the cell, so it can be read back without parsing the formatted
    // text.
    item->setData(Qt::UserRole, value);
    item->setTextAlignment(col.right ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    // The table takes ownership of the item and deletes the one it replaces.
    setItem(row - 1, c, item);
}

QStringList KeyedGrid::columnKeys() const {
    QStringList keys;
    for (const Column& c : m_columns)
        keys << c.key;
    return keys;
}

int KeyedGrid::columnOf(const QString& key) const {
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // Keys match whatever their case, and if two columns share a key the first one is found.
        if (m_columns[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

QString KeyedGrid::cellText(int row, const QString& key) const {
    const int c = columnOf(key);
    // A row past the end needs no test of its own, as item() returns null there.
    const QTableWidgetItem* it = (c < 0 || row < 1) ? nullptr : item(row - 1, c);
    return it ? it->text() : QString();
}

QString KeyedGrid::headerText(const QString& key) const {
    const int c = columnOf(key);
    const QTableWidgetItem* it = c < 0 ? nullptr : horizontalHeaderItem(c);
    return it ? it->text() : QString();
}

int KeyedGrid::headerFlags(const QString& key) const { return column(key).headerFlags; }
QString KeyedGrid::columnFormat(const QString& key) const { return column(key).format; }
bool KeyedGrid::columnCellsRight(const QString& key) const { return column(key).right; }

const KeyedGrid::Column& KeyedGrid::column(const QString& key) const {
    const int c = columnOf(key);
    if (c < 0)
        throw RuntimeError::standard(err::InvalidCall);
    return m_columns[static_cast<size_t>(c)];
}

KeyedGrid::Column& KeyedGrid::column(const QString& key) {
    // Shares the const version's lookup and its error; dropping const is valid because this object
    // is not const.
    return const_cast<Column&>(static_cast<const KeyedGrid*>(this)->column(key));
}

} // namespace bn
