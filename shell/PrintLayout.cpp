#include "shell/PrintLayout.h"

#include "base/RuntimeError.h"
#include "shell/PrintDocument.h"

#include <algorithm>
#include <cstdint>

namespace bn {
namespace {

constexpr float kGap = 0.2f;
constexpr float kTwipsPerCm8 = 535.0f;  // twips to printed cm at 8 points
constexpr float kTwipsPerCm10 = 428.0f; // the same at 10 points (535 / 1.25)

bool sceltaPerLarghezza(float pw, float w8, float w10, PrintLayoutChoice& c) {
    if (w10 <= pw) {
        c.bodyFont = 10;
        c.rowHeight = 0.5f;
        c.scale = 1.25f;
        c.offset = (pw - w10) / 2;
        return true;
    }
    if (w8 <= pw) {
        c.bodyFont = 8;
        c.rowHeight = 0.4f;
        c.scale = 1.0f;
        c.offset = (pw - w8) / 2;
        return true;
    }
    return false;
}

void testataPagina(PrintDocument& doc, const PrintJob& job, const PrintLayoutChoice& c, int16_t& numeroPagina,
                   float& y) {
    doc.NewPage();
    if (numeroPagina == 32767) throw RuntimeError(6, QStringLiteral("Overflow"));
    ++numeroPagina;
    const int page = doc.CurrentPage();
    const QString arial = QStringLiteral("Arial");
    doc.setDocumentFont(arial, 12, true);
    const float pw = doc.pageWidthOf(page);
    doc.TextBox(page, job.title, pw / 2 - 10, job.margV, 20, 0.5f, 0);
    doc.setPageFont(page, arial, 10, true);
    doc.TextBox(page, job.today.toString(QStringLiteral("dd/MM/yyyy")), pw - 2 - job.margH, job.margV, 2,
                0.5f, 0);
    doc.TextBox(page, QStringLiteral("pag. ") + QString::number(numeroPagina), pw - 2 - job.margH,
                job.margV + 0.5f, 2, 0.5f, 0);
    doc.Line(page, job.margH, job.margV + 1, pw - job.margH, job.margV + 1);
    doc.setPageFont(page, arial, 10, true);
    float x = job.margH + c.offset;
    const float yHead = job.margV + 1.1f;
    for (const PrintField& f : job.fields) {
        const float w = c.scale * f.twips / kTwipsPerCm8;
        doc.TextBox(page, f.header, x, yHead, w, 0.4f, f.align);
        x += w + kGap;
    }
    doc.Line(page, job.margH, job.margV + 1.6f, pw - job.margH, job.margV + 1.6f);
    doc.setPageFont(page, arial, static_cast<float>(c.bodyFont), false);
    y = job.margV + 1.7f;
}

} // namespace

void misuraTabella(const PrintJob& job, float& w8, float& w10) {
    w8 = job.margH;
    w10 = job.margH;
    for (const PrintField& f : job.fields) {
        w8 += f.twips / kTwipsPerCm8 + kGap;
        w10 += f.twips / kTwipsPerCm10 + kGap;
    }
    w8 += job.margH;
    w10 += job.margH;
}

PrintLayoutChoice preparaDocumento(PrintDocument& doc, const PrintJob& job) {
    doc.setDocName(QStringLiteral("Banconova"));
    doc.setOrientation(0);
    doc.setUnit(7);
    doc.setPageWidth(job.pageWidth);
    doc.setPageHeight(job.pageHeight);

    float w8 = 0, w10 = 0;
    misuraTabella(job, w8, w10);
    PrintLayoutChoice c;
    if (sceltaPerLarghezza(doc.PageWidth(), w8, w10, c)) return c;
    doc.setOrientation(-1);
    doc.setUnit(7);
    doc.setPageHeight(21.0f);
    doc.setPageWidth(29.7f);
    c.landscape = true;
    const float pw = doc.PageWidth();
    if (sceltaPerLarghezza(pw, w8, w10, c)) return c;
    // Even 8 points are too wide: the columns (not the gaps and margins) are
    // narrowed until the table ends at the right margin. Narrowed by the
    // page over the whole table, a table far too wide ran past the paper's
    // edge, its last column cut.
    c.bodyFont = 8;
    c.rowHeight = 0.4f;
    const float colonne = w8 - 2 * job.margH - kGap * static_cast<float>(job.fields.size());
    c.scale = colonne > 0 ? (pw - 2 * job.margH - kGap * static_cast<float>(job.fields.size())) / colonne : 1.0f;
    c.offset = 0;
    return c;
}

void componiPagine(PrintDocument& doc, const PrintJob& job, const PrintLayoutChoice& c) {
    // Every page holds as many rows as the first: the head starts each at
    // the same height and the rows add the same steps, so the rows of page
    // n are known without making the pages before it.
    const float ph = doc.PageHeight();
    int perPagina = 0;
    for (float y = job.margV + 1.7f; perPagina == 0 || !(static_cast<float>(ph - job.margV - 0.5f) <= y);) {
        y += c.rowHeight;
        ++perPagina;
    }
    // An empty list still prints its head: a blank sheet tells nothing.
    const int64_t pagine = job.rows <= 0 ? 1 : (static_cast<int64_t>(job.rows) + perPagina - 1) / perPagina;
    // The page number is counted in 16 bits.
    if (pagine > 32767) throw RuntimeError(6, QStringLiteral("Overflow"));
    // The pages are made when they are wanted: a price list of thirty
    // thousand pages is never held whole.
    doc.impostaPagine(static_cast<int>(pagine), [job, c, perPagina](int pagina, PrintDocument& su) {
        int16_t numeroPagina = static_cast<int16_t>(pagina);
        float y = 0;
        testataPagina(su, job, c, numeroPagina, y);
        const int page = su.CurrentPage();
        const int fine = std::min(job.rows, (pagina + 1) * perPagina);
        for (int r = pagina * perPagina + 1; r <= fine; ++r) {
            float x = job.margH + c.offset;
            for (int f = 0; f < job.fields.size(); ++f) {
                const float w = c.scale * job.fields[f].twips / kTwipsPerCm8;
                su.TextBox(page, job.cell(r, f), x, y, w, c.rowHeight, job.fields[f].align);
                x += w + kGap;
            }
            y += c.rowHeight;
        }
    });
}

} // namespace bn
