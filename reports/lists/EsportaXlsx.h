#pragma once

// Spreadsheet export of a report grid (stock reports, customer sales): a new
// .xlsx workbook with one sheet "RIGHE", a header row of the exported column
// keys and one row per grid row, each column typed by its letter.

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;

namespace bn {

class FonteRighe;
class GrigliaReport;

// One exported column: the grid column's key (the sheet column's name) and
// its type letter, compared without regard to case: "D" a date cell, "N" a
// number read with LeggiNumero (Null is 0), "A" text; any other letter gives
// a column that receives no values. An empty key is skipped.
struct ColonnaExport {
    QString chiave;
    QString tipo;
};
using ColonneExport = std::vector<ColonnaExport>;

// The list the report windows build from their grid: "N" for the
// right-aligned columns, "A" for the other visible ones, an empty entry for
// a hidden column.
ColonneExport ColonneExportDaGriglia(const GrigliaReport& griglia);

// The name as chosen, ending in ".xlsx": a final ".xls" (any case) becomes
// ".xlsx", ".xlsx" stays, any other name gets ".xlsx" (only "xlsx" after a
// final "."). The rest of the path is kept as it is.
QString NomeFileXlsx(const QString& scelto);

// Writes the workbook under a temporary name beside `percorso` and renames it
// over `percorso` only when it is whole, so a failure leaves any old file as
// it was and no new one. Throws RuntimeError on failure (a value a date
// column cannot hold, a text too long for a cell, a file that cannot be
// written, an unknown column key).
void ScriviXlsx(const QString& percorso, const FonteRighe& fonte, const ColonneExport& colonne);

// The progress window "Esportazione dati" and the export that uses it.
class frmExportExcel : public QDialog {
    Q_OBJECT
public:
    explicit frmExportExcel(QWidget* parent = nullptr);

    // Asks for the file (FileName proposes it, and returns the name used),
    // asks before replacing an existing file, writes. False when cancelled,
    // refused or failed (a failure is shown through MostraErrore).
    static bool Export(QString& FileName, const FonteRighe& mGrid, bool showform, const ColonneExport& colonne,
                       QWidget* parent = nullptr);

    // The save dialog: the chosen path, or the empty text when cancelled.
    // Tests install their own.
    using SceltaFile = std::function<QString(const QString& titolo, const QString& proposto)>;
    static void setSceltaFileHook(SceltaFile hook);

    QLabel* Label1 = nullptr;
};

} // namespace bn
