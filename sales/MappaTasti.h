#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QString>

namespace bn {

// The key map of the sales screen, from keyboard.ini in the data folder:
// section [TASTI], one line per function, the function's name as the key and
// the keyboard key as the value, written as Qt names keys ("F5",
// "Ctrl+F2", "Shift+F10"):
//
//   [TASTI]
//   TOT0=F1
//   FAT=F5
//
// The functions: TOT0 to TOT6 (payment keys), FAT, RES, SNF (invoice,
// return, non-fiscal), SOS, RIS (suspend, recall suspended), NUC, SAL (new
// customer, use points). Unknown functions and unreadable keys are skipped;
// a keyboard key named twice keeps its first function.
class MappaTasti {
public:
    // The function of a key, in upper case; empty when the key has none.
    QString funzione(QKeyCombination tasto) const { return m_funzioni.value(tasto); }
    bool vuota() const { return m_funzioni.isEmpty(); }
    void aggiungi(QKeyCombination tasto, const QString& funzione);

private:
    QHash<QKeyCombination, QString> m_funzioni;
};

// Whether a name is one of the functions above (without regard to case).
bool funzioneMappaValida(const QString& funzione);

// Reads the map from a keyboard.ini file; an empty map when it is missing.
MappaTasti leggiMappaTasti(const QString& file);

// The keyboard.ini of the data folder.
QString fileMappaTasti();

} // namespace bn
