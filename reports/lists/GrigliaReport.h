#pragma once

// The grid of the report windows (stock reports, customer sales, the
// selection dialogs): columns addressed by key, a display format per cell, an
// optional tick-box column, and filling straight from a recordset. Rows and
// columns are numbered from 1 in every call that takes a row.

#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include <vector>

namespace bn {

namespace db {
class Recordset;
}

// What an export reads of a grid: its row count and a cell's value by row
// (from 1) and column key. An unknown key throws RuntimeError.
class FonteRighe {
public:
    virtual ~FonteRighe() = default;
    virtual int righe() const = 0;
    virtual QVariant valore(int riga, const QString& chiave) const = 0;
};

// Whether a value is a number (rather than text, a date or Null).
bool valoreNumerico(const QVariant& v);

class GrigliaReport : public QTableWidget, public FonteRighe {
    Q_OBJECT
public:
    explicit GrigliaReport(QWidget* parent = nullptr);

    // Removes every row and every column.
    void Clear();
    // Removes the rows, keeping the columns.
    void ClearRows();

    // Appends a column; its number (from 1).
    int AddCol(const QString& key, const QString& header, Qt::Alignment align = Qt::AlignLeft,
               bool visible = true);
    // The column shows a tick box in every cell, which the user can click.
    void SetColCheck(const QString& key);
    void SetColVisible(const QString& key, bool visible);
    bool ColVisible(const QString& key) const;
    Qt::Alignment ColAlign(const QString& key) const;
    QString ColHeader(const QString& key) const;
    // The format given to the cells the column receives from now on.
    void SetColFormat(const QString& key, const QString& format);
    // Widens or narrows the column to its header and its cells' texts.
    void AutoWidthCol(const QString& key);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount(); }
    QStringList ColKeys() const;
    // The column's number from 1, 0 when no column has that key (keys are
    // compared without regard to case).
    int ColIndex(const QString& key) const;

    // Appends an empty row; its number.
    int AddRow();
    QVariant CellValue(int row, const QString& key) const;
    void SetCellValue(int row, const QString& key, const QVariant& value);
    // A Format pattern for the cell's value; the empty text shows it as it is.
    QString CellFormat(int row, const QString& key) const;
    void SetCellFormat(int row, const QString& key, const QString& format);
    // The text the cell shows.
    QString CellText(int row, const QString& key) const;
    bool CellChecked(int row, const QString& key) const;
    void SetCellChecked(int row, const QString& key, bool checked);

    // Clears the grid and fills it from the recordset's present row to its
    // end: one column per field, keyed and headed by the field's name, numbers
    // aligned right.
    void FillFromRecordset(db::Recordset& rs);

    int righe() const override { return RowCount(); }
    QVariant valore(int riga, const QString& chiave) const override { return CellValue(riga, chiave); }

private:
    struct Colonna {
        QString key;
        Qt::Alignment align;
        bool check = false;
        QString format;
    };
    int colonna(const QString& key) const; // from 0; throws when unknown
    QTableWidgetItem* cella(int row, const QString& key, bool create);
    const QTableWidgetItem* cella(int row, const QString& key) const;
    void mostra(QTableWidgetItem& item, int col);

    std::vector<Colonna> m_cols;
};

} // namespace bn
