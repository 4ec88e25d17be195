/*
 * Lets the prints read three Qt item views through two interfaces that count columns, rows and
 * items from 1, where Qt counts from 0. Each call goes straight to the widget or its model, so
 * nothing is cached and a print sees the view as it is at that moment. The adapters hold only
 * references, so the view must outlive them. Grid widths come out in pixels, list widths in twips.
 * Key searches scan the columns from the left in logical order and answer 0 when no key matches.
 */
#include "shell/PrintSources.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace bn {

PrintableGrid::~PrintableGrid() = default;
PrintableList::~PrintableList() = default;

int TableWidgetGrid::columnCount() const {
    return m_table.columnCount();
}

bool TableWidgetGrid::columnVisible(int column) const {
    return !m_table.isColumnHidden(column - 1);
}

QString TableWidgetGrid::columnHeader(int column) const {
    // A QTableWidget column has no header item until one is set, so the pointer can be null and
    // the column then counts as untitled.
    const QTableWidgetItem* h = m_table.horizontalHeaderItem(column - 1);
    return h ? h->text() : QString();
}

QString TableWidgetGrid::columnKey(int column) const {
    const QTableWidgetItem* h = m_table.horizontalHeaderItem(column - 1);
    return h ? h->data(kKeyRole).toString() : QString();
}

void TableWidgetGrid::setColumnKey(int column, const QString& key) {
    QTableWidgetItem* h = m_table.horizontalHeaderItem(column - 1);
    // The key needs a header item to live in. The table takes ownership of the new one, and its
    // empty text replaces the default column number.
    if (!h) {
        h = new QTableWidgetItem();
        m_table.setHorizontalHeaderItem(column - 1, h);
    }
    h->setData(kKeyRole, key);
}

int TableWidgetGrid::columnByKey(const QString& key) const {
    // The match is exact and the first one wins. Columns without a key compare as empty, so an
    // empty key finds the first of those.
    for (int c = 1; c <= columnCount(); ++c)
        if (columnKey(c) == key) return c;
    return 0;
}

int TableWidgetGrid::columnWidthPixels(int column) const {
    return m_table.columnWidth(column - 1);
}

int TableWidgetGrid::columnAlignment(int column) const {
    const QTableWidgetItem* h = m_table.horizontalHeaderItem(column - 1);
    // The raw Qt flags fit the interface, because Qt::AlignRight is the bit of value 2.
    return h ? h->textAlignment() : 0;
}

int TableWidgetGrid::rowCount() const {
    return m_table.rowCount();
}

QString TableWidgetGrid::cellText(int row, int column) const {
    // Cells never filled have no item and print as empty text.
    const QTableWidgetItem* item = m_table.item(row - 1, column - 1);
    return item ? item->text() : QString();
}

int TreeWidgetList::columnCount() const {
    return m_tree.columnCount();
}

int TreeWidgetList::columnAtPosition(int position) const {
    // When the third column has been dragged to the front, position 1 gives 3. A position outside
    // the header gives 0, since logicalIndex answers -1.
    return m_tree.header()->logicalIndex(position - 1) + 1;
}

int TreeWidgetList::columnByKey(const QString& key) const {
    for (int c = 1; c <= columnCount(); ++c)
        if (columnHeader(c) == key) return c;
    return 0;
}

int TreeWidgetList::columnWidthTwips(int column) const {
    // A hidden column counts as no width at all.
    if (m_tree.isColumnHidden(column - 1)) return 0;
    // At 15 twips to the pixel, a section of 100 pixels gives 1500.
    return m_tree.header()->sectionSize(column - 1) * 15;
}

QString TreeWidgetList::columnHeader(int column) const {
    const QTreeWidgetItem* h = m_tree.headerItem();
    return h ? h->text(column - 1) : QString();
}

int TreeWidgetList::columnAlignment(int column) const {
    const QTreeWidgetItem* h = m_tree.headerItem();
    const int flags = h ? h->textAlignment(column - 1) : 0;
    if (flags & Qt::AlignRight) return 1;
    if (flags & Qt::AlignHCenter) return 2;
    return 0;
}

int TreeWidgetList::itemCount() const {
    return m_tree.topLevelItemCount();
}

QString TreeWidgetList::itemText(int item) const {
    return m_tree.topLevelItem(item - 1)->text(0);
}

QString TreeWidgetList::subItemText(int item, int subItem) const {
    // The sub-item number needs no shift: sub-item 1 is the interface's column 2, which is Qt's
    // column 1.
    return m_tree.topLevelItem(item - 1)->text(subItem);
}

int TreeViewList::columnCount() const {
    // Without a model the count is 0, so the loop in columnByKey ends before it asks for a header.
    return m_view.model() ? m_view.model()->columnCount() : 0;
}

int TreeViewList::columnAtPosition(int position) const {
    return m_view.header()->logicalIndex(position - 1) + 1;
}

int TreeViewList::columnByKey(const QString& key) const {
    for (int c = 1; c <= columnCount(); ++c)
        if (columnHeader(c) == key) return c;
    return 0;
}

int TreeViewList::columnWidthTwips(int column) const {
    if (m_view.isColumnHidden(column - 1)) return 0;
    return m_view.header()->sectionSize(column - 1) * 15;
}

QString TreeViewList::columnHeader(int column) const {
    return m_view.model()->headerData(column - 1, Qt::Horizontal).toString();
}

int TreeViewList::columnAlignment(int column) const {
    const int flags = m_view.model()->headerData(column - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    if (flags & Qt::AlignRight) return 1;
    if (flags & Qt::AlignHCenter) return 2;
    return 0;
}

int TreeViewList::itemCount() const {
    // Only top-level rows count; children of a tree model are not listed.
    return m_view.model() ? m_view.model()->rowCount() : 0;
}

QString TreeViewList::itemText(int item) const {
    return m_view.model()->index(item - 1, 0).data().toString();
}

QString TreeViewList::subItemText(int item, int subItem) const {
    return m_view.model()->index(item - 1, subItem).data().toString();
}

} // namespace bn
