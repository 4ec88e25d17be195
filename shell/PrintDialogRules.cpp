/*
 * Turns the text of margin boxes into numbers and picks export file names, nomeEsportazione taking
 * its extension from estensioneEsportazione.
 */
#include "shell/PrintDialogRules.h"

#include "base/VbFormat.h"

namespace bn {

QString normalizzaMargine(const QString& text) {
    return Str(Val(text)).trimmed();
}

float margineCm(const QString& text) {
    // Ten millimetres make a centimetre: "15" gives 1.5.
    return static_cast<float>(Val(text)) / 10;
}

QString estensioneEsportazione(int32_t format) {
    switch (format) {
    case 3:
        return QStringLiteral(".csv");
    case 4:
        return QStringLiteral(".htm");
    default:
        return QStringLiteral(".txt");
    }
}

QString nomeEsportazione(const QString& name, int32_t format) {
    const QString ext = estensioneEsportazione(format);
    // With format 3, "dati.CSV" stays and "dati.txt" becomes "dati.txt.csv".
    if (name.right(4).compare(ext, Qt::CaseInsensitive) != 0) return name + ext;
    return name;
}

} // namespace bn
