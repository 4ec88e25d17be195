#pragma once

#include <QString>

class QTableWidget;
class QTreeView;
class QTreeWidget;

namespace bn {

// What the grid print reads of a grid. Columns and rows count from 1.
class PrintableGrid {
public:
    virtual ~PrintableGrid();
    virtual int columnCount() const = 0;
    virtual bool columnVisible(int column) const = 0;
    virtual QString columnHeader(int column) const = 0;
    virtual QString columnKey(int column) const = 0;
    virtual void setColumnKey(int column, const QString& key) = 0;
    // The column with that key; 0 when there is none.
    virtual int columnByKey(const QString& key) const = 0;
    virtual int columnWidthPixels(int column) const = 0;
    // Alignment flags; the bit of value 2 means right-aligned.
    virtual int columnAlignment(int column) const = 0;
    virtual int rowCount() const = 0;
    // The text the grid shows in the cell.
    virtual QString cellText(int row, int column) const = 0;
};

// A QTableWidget as a printable grid: the header items give the header
// texts, alignments and keys (kept in the header item under kKeyRole).
class TableWidgetGrid : public PrintableGrid {
public:
    static constexpr int kKeyRole = Qt::UserRole + 75;
    explicit TableWidgetGrid(QTableWidget& table) : m_table(table) {}
    int columnCount() const override;
    bool columnVisible(int column) const override;
    QString columnHeader(int column) const override;
    QString columnKey(int column) const override;
    void setColumnKey(int column, const QString& key) override;
    int columnByKey(const QString& key) const override;
    int columnWidthPixels(int column) const override;
    int columnAlignment(int column) const override;
    int rowCount() const override;
    QString cellText(int row, int column) const override;

private:
    QTableWidget& m_table;
};

// What the list print reads of a report-style list. Columns, display
// positions and items count from 1; sub-item n is the text of column n + 1.
class PrintableList {
public:
    virtual ~PrintableList();
    virtual int columnCount() const = 0;
    // The column shown at a display position.
    virtual int columnAtPosition(int position) const = 0;
    // The column whose key is `key`; 0 when there is none.
    virtual int columnByKey(const QString& key) const = 0;
    virtual int columnWidthTwips(int column) const = 0;
    virtual QString columnHeader(int column) const = 0;
    // 0 left, 1 right, 2 centred.
    virtual int columnAlignment(int column) const = 0;
    virtual int itemCount() const = 0;
    virtual QString itemText(int item) const = 0;
    virtual QString subItemText(int item, int subItem) const = 0;
};

// A QTreeWidget used as a report list: each column's key is its header text.
class TreeWidgetList : public PrintableList {
public:
    explicit TreeWidgetList(QTreeWidget& tree) : m_tree(tree) {}
    int columnCount() const override;
    int columnAtPosition(int position) const override;
    int columnByKey(const QString& key) const override;
    int columnWidthTwips(int column) const override;
    QString columnHeader(int column) const override;
    int columnAlignment(int column) const override;
    int itemCount() const override;
    QString itemText(int item) const override;
    QString subItemText(int item, int subItem) const override;

private:
    QTreeWidget& m_tree;
};

// A QTreeView over any table model as a printable list: headers from the
// model, widths and order from the view, a hidden column as no width.
class TreeViewList : public PrintableList {
public:
    explicit TreeViewList(QTreeView& view) : m_view(view) {}
    int columnCount() const override;
    int columnAtPosition(int position) const override;
    int columnByKey(const QString& key) const override;
    int columnWidthTwips(int column) const override;
    QString columnHeader(int column) const override;
    int columnAlignment(int column) const override;
    int itemCount() const override;
    QString itemText(int item) const override;
    QString subItemText(int item, int subItem) const override;

private:
    QTreeView& m_view;
};

} // namespace bn
