#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

class PrintDocument;

// The page layout of the grid and list prints: the ticked fields become
// columns of a table on pages measured in centimetres, fitted to the page by
// a body font size, a column scale and, when needed, landscape paper, with a
// page head (title, date, page number, rules, column headers) on every page.

// One printed column: its header, its width in twips and its alignment code
// (2 right-aligned, 4 any other).
struct PrintField {
    QString header;
    float twips = 0;
    int32_t align = 4;
};

struct PrintJob {
    QString title;
    float margH = 0.7f; // centimetres
    float margV = 0.7f;
    QList<PrintField> fields; // the ticked fields, in list order
    int rows = 0;
    // The text of a row (from 1) in a field (from 0).
    std::function<QString(int row, int field)> cell;
    float pageWidth = 21.0f; // the portrait page
    float pageHeight = 29.7f;
    QDate today;
};

struct PrintLayoutChoice {
    bool landscape = false;
    int bodyFont = 10;
    float rowHeight = 0.5f;
    float scale = 1.25f;
    float offset = 0;
};

// The widths of the table at 8 and at 10 points (margins included).
void misuraTabella(const PrintJob& job, float& w8, float& w10);

// Sets up the document (name "Banconova", portrait, centimetres, the job's
// page size), measures the table and chooses the layout; switches the
// document to landscape A4 when even 8 points do not fit portrait, and
// narrows the columns to end at the right margin when they do not fit that.
PrintLayoutChoice preparaDocumento(PrintDocument& doc, const PrintJob& job);

// Adds the pages: a page head before the first row of every page, then the
// rows. No rows, no pages. More than 32767 pages fail (RuntimeError 6).
void componiPagine(PrintDocument& doc, const PrintJob& job, const PrintLayoutChoice& layout);

} // namespace bn
