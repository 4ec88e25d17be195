#pragma once

#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include <vector>

namespace bn {

// A read-only grid whose columns are addressed by key: each column has a
// header text, a width, header text flags (0 left, 1 centred, 2 right,
// 32800 single line with an ellipsis), and optionally right-aligned cells
// and a display format applied to the numbers and dates put in them. Rows
// are appended at the end and numbered from 1.
class KeyedGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit KeyedGrid(QWidget* parent = nullptr);

    // Removes every row, and the columns too when asked.
    void clearGrid(bool columnsToo);
    void addColumn(const QString& key, const QString& header, int width, int headerFlags);
    void setColumnCellsRight(const QString& key);
    void setColumnFormat(const QString& key, const QString& format);

    // The number of the new last row.
    int appendRow();
    // A number (double, float, int) or a date is shown through the column's
    // format; a text as it is.
    void setCell(int row, const QString& key, const QVariant& value);

    QStringList columnKeys() const;
    int columnOf(const QString& key) const; // -1 when unknown
    QString cellText(int row, const QString& key) const;
    QString headerText(const QString& key) const;
    int headerFlags(const QString& key) const;
    QString columnFormat(const QString& key) const;
    bool columnCellsRight(const QString& key) const;

private:
    struct Column {
        QString key;
        int headerFlags = 0;
        bool right = false;
        QString format;
    };
    const Column& column(const QString& key) const;
    Column& column(const QString& key);

    std::vector<Column> m_columns;
};

} // namespace bn
