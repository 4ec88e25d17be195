#pragma once

// The grid of the report windows (stock reports, customer sales, the
// selection dialogs): columns addressed by key, a display format per cell, an
// optional tick-box column, and filling straight from a recordset. Rows and
// columns are numbered from 1 in every call that takes a row.
//
// The grid keeps each row as its list of values and makes a cell's text when
// the cell is shown or read: a report of a million rows holds its values
// once, and filling it formats nothing.

#include "reports/lists/RigheCompatte.h"
#include "shell/PrintSources.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTableView>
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

class ModelloGriglia;

class GrigliaReport : public QTableView, public FonteRighe, public PrintableGrid {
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
    // The format of the column's cells in the rows the grid receives from
    // now on.
    void SetColFormat(const QString& key, const QString& format);
    // Widens or narrows the column to its header and its cells' texts (the
    // first rows of a long grid).
    void AutoWidthCol(const QString& key);
    void resizeColumnsToContents();

    int ColCount() const;
    int RowCount() const;
    QStringList ColKeys() const;
    // The column's number from 1, 0 when no column has that key (keys are
    // compared without regard to case).
    int ColIndex(const QString& key) const;

    // Appends an empty row; its number.
    int AddRow();
    // Appends rows of values, one a column in column order, at once: a long
    // report's rows are moved in, not copied. Formats are the columns'.
    void AddRows(std::vector<QVariantList>&& righe);
    // The same for rows held compact (kept so while they lead the grid).
    void AddRows(RigheCompatte&& righe);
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

    // The grid as the grid print reads it: a column's print key is its
    // header text unless the print gives it another.
    int columnCount() const override { return ColCount(); }
    bool columnVisible(int column) const override;
    QString columnHeader(int column) const override;
    QString columnKey(int column) const override;
    void setColumnKey(int column, const QString& key) override;
    int columnByKey(const QString& key) const override;
    int columnWidthPixels(int column) const override;
    int columnAlignment(int column) const override;
    int rowCount() const override { return RowCount(); }
    QString cellText(int row, int column) const override;

private:
    int colonna(const QString& key) const; // from 0; throws when unknown
    int riga(int row) const;               // from 0; throws when out of range

    ModelloGriglia* m_modello;
};

} // namespace bn
