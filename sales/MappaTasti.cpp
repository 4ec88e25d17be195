/*
 * Builds the lookup from keyboard key to function name out of the TASTI section of an ini file: a
 * name is trimmed, put in upper case and checked against the fixed list, then its value is parsed
 * as a Qt key.
 */
#include "sales/MappaTasti.h"

#include "core/IniFile.h"
#include "core/ProgramState.h"

#include <QKeySequence>
#include <QRegularExpression>

namespace bn {

void MappaTasti::aggiungi(QKeyCombination tasto, const QString& funzione) {
    // QHash::insert would replace the stored function, so this check keeps the first.
    if (!m_funzioni.contains(tasto)) m_funzioni.insert(tasto, funzione);
}

bool funzioneMappaValida(const QString& funzione) {
    static const QRegularExpression forma(QStringLiteral("^(TOT[0-6]|FAT|RES|SNF|SOS|RIS|NUC|SAL)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return forma.match(funzione).hasMatch();
}

MappaTasti leggiMappaTasti(const QString& file) {
    MappaTasti mappa;
    for (const auto& [nome, valore] : profileSection(QStringLiteral("TASTI"), file)) {
        const QString funzione = nome.trimmed().toUpper();
        if (!funzioneMappaValida(funzione)) continue;
        // An empty value gives count 0 and "F1, F2" gives 2.
        const QKeySequence sequenza = QKeySequence::fromString(valore.trimmed(), QKeySequence::PortableText);
        // One key, not a chord.
        if (sequenza.count() != 1 || sequenza[0].key() == Qt::Key_unknown) continue;
        mappa.aggiungi(sequenza[0], funzione);
    }
    return mappa;
}

QString fileMappaTasti() { return gDataPath + QStringLiteral("keyboard.ini"); }

} // namespace bn
