#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace bn {

// The tidying up when the main window closes: this computer's LOCKS rows
// are removed, the LCD library is closed, every window is unloaded and,
// when the database is the file database kept in the program folder
// itself, an emergency copy of it goes into CopieEmergenza (the 20 newest
// copies are kept) and the compaction program is started with "/A".
//
// The copy is made from the configured database (the connection string's
// file) with the engine's online backup, so a copy is never torn by a
// workstation writing meanwhile; pruning deletes only the copies this
// housekeeping makes ("Banconova yyyymmdd hhnnss"), never other files put
// into the folder.

struct ContestoChiusura {
    QString cartellaProgramma; // without a final "/"
    QString dataPath;          // gDataPath, with its final "/"
    int32_t dbType = 0;        // gDBType
    QString connectionString;  // gConnectionString
    bool lcd = false;          // gLCD
    // Closes every window of the program but the main one, which is closing.
    std::function<void()> scaricaFinestre;
    // Starts a program without waiting for it; false when it did not start.
    std::function<bool(const QString& programma, const QStringList& argomenti)> avviaProgramma;
};

// The context of this process, from the program-wide values.
ContestoChiusura contestoChiusuraProgramma();

// The emergency copies' folder, its copies' names and how many are kept.
inline constexpr int kCopieEmergenzaTenute = 20;
QString cartellaCopieEmergenza(const QString& cartellaProgramma);
QString nomeCopiaEmergenza(const QDateTime& momento);
bool eCopiaEmergenza(const QString& nomeFile);

// Whether this shutdown copies the database: the data folder is the program
// folder followed by "/" (letter case counting) and the database is the
// file database.
bool copiaEmergenzaPrevista(const ContestoChiusura& ctx);

enum class EsitoCopiaEmergenza {
    Copiata,
    InUso,  // the file stayed locked: "Non è stato possibile fare le copie di emergenza" was shown
    Fallita // shown in the error box: the shutdown ends without pruning or compaction
};
// Makes the copy at that moment; creates the folder when missing.
EsitoCopiaEmergenza copiaEmergenza(const ContestoChiusura& ctx, const QDateTime& momento);

// Deletes the oldest copies until `tenute` remain; returns how many went.
int potaCopieEmergenza(const QString& cartella, int tenute = kCopieEmergenzaTenute);

// The compaction program of the program folder, or empty when it is not there.
QString programmaCompattatore(const QString& cartellaProgramma);

// Runs the whole housekeeping with the busy window up. It does not end the
// process: the caller does.
void EseguiChiusura(const ContestoChiusura& ctx);

} // namespace bn
