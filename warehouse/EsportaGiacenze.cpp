/*
 * Turns a displayed list into tab-separated text and writes it to a file; headers and lines pass
 * through one lambda, so both skip the same narrow columns and stay aligned.
 */
#include "warehouse/EsportaGiacenze.h"

#include "base/FileWriter.h"
#include "base/Cp1252.h"
#include "shell/PrintSources.h"

namespace bn {

QByteArray testoEsportazione(const PrintableList& l) {
    const int colonne = l.columnCount();
    QString testo;
    auto riga = [&](auto cella) {
        for (int c = 1; c <= colonne; ++c) {
            if (l.columnWidthTwips(c) <= 10) continue;
            testo += cella(c);
            if (c < colonne) testo += QLatin1Char('\t');
        }
        testo += QStringLiteral("\r\n");
    };
    riga([&](int c) { return l.columnHeader(c); });
    // Lines and columns count from 1: column 1 is the item's own text, column 3 its sub-item 2.
    for (int i = 1; i <= l.itemCount(); ++i)
        riga([&](int c) { return c == 1 ? l.itemText(i) : l.subItemText(i, c - 1); });
    return toCp1252(testo);
}

bool scriviEsportazione(const QByteArray& testo, const QString& percorso, QString& errore) {
    return writeWholeFile(percorso, testo, FileAccess::Default, &errore);
}

} // namespace bn
