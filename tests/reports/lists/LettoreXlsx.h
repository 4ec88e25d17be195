/*
 * Turns a workbook on disk into plain values a test can compare. The shared strings and date
 * styles are collected before the sheet is walked, since its cells refer to both by index and are
 * resolved as they are read. Only a package that will not open sets an error; an absent part reads
 * as empty bytes and leaves its list empty.
 */
#pragma once

// A small reader of .xlsx files for the tests, independent of the writer:
// libzip opens the package, QXmlStreamReader reads the workbook, the shared
// strings, the styles and the first sheet.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

namespace bn::test {

struct CellaXlsx {
    QString tipo;  // "n" number, "s"/"inlineStr"/"str" text
    QString testo; // the number as written, or the text
    bool data = false; // formatted as a date
};

struct LetturaXlsx {
    QString errore;
    QStringList fogli;
    // Keys sort as text, "A10" before "A2", so iteration does not follow the sheet's order.
    QMap<QString, CellaXlsx> celle; // "A1" -> cell
};

// An absent entry, a failed read and an entry of no bytes all come back empty, so callers cannot
// tell them apart.
inline QByteArray voceZip(zip_t* z, const char* nome) {
    zip_stat_t st;
    if (zip_stat(z, nome, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, nome, 0);
    if (!f)
        return {};
    QByteArray b(static_cast<qsizetype>(st.size), '\0');
    const auto letti = zip_fread(f, b.data(), st.size);
    zip_fclose(f);
    return letti < 0 ? QByteArray() : b;
}

inline LetturaXlsx leggiXlsx(const QString& percorso) {
    LetturaXlsx out;
    int err = 0;
    zip_t* z = zip_open(percorso.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z) {
        out.errore = QStringLiteral("not a zip package");
        return out;
    }
    QXmlStreamReader wb(voceZip(z, "xl/workbook.xml"));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet"))
            out.fogli << wb.attributes().value(QLatin1String("name")).toString();

    // The position here is the index a cell of type "s" holds; the runs of a rich text are joined
    // to keep one entry per string.
    QStringList condivise;
    QXmlStreamReader ss(voceZip(z, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("si"))
            condivise << ss.readElementText(QXmlStreamReader::IncludeChildElements);

    // Which style indexes carry a date format.
    QMap<QString, QString> formati; // numFmtId -> code
    QList<bool> stiliData;
    QXmlStreamReader st(voceZip(z, "xl/styles.xml"));
    // The styles part can hold xf elements outside cellXfs too; counting those would shift the
    // indexes that cells use.
    bool inXfs = false;
    while (!st.atEnd()) {
        const auto t = st.readNext();
        if (t == QXmlStreamReader::StartElement && st.name() == QLatin1String("numFmt"))
            formati[st.attributes().value(QLatin1String("numFmtId")).toString()] =
                st.attributes().value(QLatin1String("formatCode")).toString();
        if (t == QXmlStreamReader::StartElement && st.name() == QLatin1String("cellXfs"))
            inXfs = true;
        if (t == QXmlStreamReader::EndElement && st.name() == QLatin1String("cellXfs"))
            inXfs = false;
        if (inXfs && t == QXmlStreamReader::StartElement && st.name() == QLatin1String("xf")) {
            const QString id = st.attributes().value(QLatin1String("numFmtId")).toString();
            const int n = id.toInt();
            // Built-in ids 14 to 22 are dates and times; a custom id counts when its code has
            // "yy", so 164 with "dd/mm/yyyy" gives true.
            stiliData << ((n >= 14 && n <= 22) || formati.value(id).contains(QLatin1String("yy")));
        }
    }

    QXmlStreamReader sh(voceZip(z, "xl/worksheets/sheet1.xml"));
    CellaXlsx cella;
    QString ref;
    while (!sh.atEnd()) {
        const auto t = sh.readNext();
        if (t == QXmlStreamReader::StartElement && sh.name() == QLatin1String("c")) {
            ref = sh.attributes().value(QLatin1String("r")).toString();
            cella = CellaXlsx{};
            cella.tipo = sh.attributes().hasAttribute(QLatin1String("t"))
                             ? sh.attributes().value(QLatin1String("t")).toString() : QStringLiteral("n");
            // A cell without the attribute converts to 0 and takes the first style.
            const int s = sh.attributes().value(QLatin1String("s")).toInt();
            cella.data = s < stiliData.size() && stiliData.at(s);
        } else if (t == QXmlStreamReader::StartElement &&
                   (sh.name() == QLatin1String("v") || sh.name() == QLatin1String("t"))) {
            cella.testo = sh.readElementText();
            // A "2" here means the third shared string; an index past the list yields an empty
            // string.
            if (cella.tipo == QLatin1String("s"))
                cella.testo = condivise.value(cella.testo.toInt());
        } else if (t == QXmlStreamReader::EndElement && sh.name() == QLatin1String("c")) {
            // Stored at the closing tag, so a cell with a style but no value is kept with empty
            // text.
            out.celle[ref] = cella;
        }
    }
    zip_close(z);
    return out;
}

} // namespace bn::test
