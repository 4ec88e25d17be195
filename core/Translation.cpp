#include "core/Translation.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace bn {

CiMap<QString> gLingua;
QString gLinguaCorrente;

namespace {

// Bounded waits on another workstation's append.
constexpr int kLockWaitMs = 2000;
constexpr qint64 kMaxLanguageFileBytes = 64 * 1024 * 1024;

// True while a language file is being read or its failure shown: a text
// translated meanwhile (the error box's own "Errore") is returned as it is,
// since learning it would reload the same failing file again and again.
bool& loading() {
    static bool flag = false;
    return flag;
}

struct LoadingScope {
    bool previous = loading();
    LoadingScope() { loading() = true; }
    ~LoadingScope() { loading() = previous; }
};

QString lockName(const QString& file) {
    return file + QStringLiteral(".lock");
}

// Blanks around a key or a translation are not part of it.
QString trimSpaces(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b).toString();
}

// Whether "text=text" reads back as an entry whose key is the text itself
// and is not a key the table already has.
bool appendable(const QString& text) {
    if (text.isEmpty() || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('=')))
        return false;
    return fitsCp1252(text) && trimSpaces(text) == text && !gLingua.contains(text);
}

// Appends the line in one write on a file opened for appending, under the
// lock; a missing final line end is supplied first.
void appendLine(const QString& path, const QString& text) {
    QLockFile lock(lockName(path));
    lock.setStaleLockTime(10000);
    lock.tryLock(kLockWaitMs);
    QByteArray line = toCp1252(text + QLatin1Char('=') + text) + "\r\n";
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.size() > 0) {
            f.seek(f.size() - 1);
            char last = 0;
            if (f.getChar(&last) && last != '\n' && last != '\r') line.prepend("\r\n");
        }
    }
    // Added whole or not at all: half a line would spoil the file's last entry.
    if (QFile::exists(path)) appendWhole(path, line);
}

} // namespace

QString languageFile(const QString& language) {
    return trovaFile(gDataPath, QStringLiteral("lng-") + language + QStringLiteral(".bnx"));
}

bool LoadLanguage(const QString& language) {
    if (language == gLinguaCorrente) return true;
    if (language.toUpper() == QStringLiteral("ITALIANO")) return true;
    const QString path = languageFile(language);
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        if (gMsg)
            gMsg->MsgBox(QStringLiteral("Language '") + language + QStringLiteral("' not available"), 8,
                         QString(), 0, false);
        return false;
    }
    gLinguaCorrente = language;
    gLingua.clear();
    const LoadingScope scope;
    try {
        QLockFile lock(lockName(path));
        lock.setStaleLockTime(10000);
        lock.tryLock(kLockWaitMs);
        if (!f.open(QIODevice::ReadOnly)) throw RuntimeError::standard(err::FileNotFound);
        if (f.size() > kMaxLanguageFileBytes) throw RuntimeError(7, QStringLiteral("Memoria esaurita"));
        const QString content = fromCp1252(f.readAll());
        qsizetype start = 0;
        while (start < content.size()) {
            qsizetype end = start;
            while (end < content.size() && content[end] != QLatin1Char('\r') &&
                   content[end] != QLatin1Char('\n'))
                ++end;
            const QStringView line = QStringView(content).mid(start, end - start);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0) gLingua.add(trimSpaces(line.left(eq)), trimSpaces(line.mid(eq + 1)));
            if (end < content.size() && content[end] == QLatin1Char('\r') && end + 1 < content.size() &&
                content[end + 1] == QLatin1Char('\n'))
                ++end;
            start = end + 1;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in LoadLanguage - modLanguage"));
        return false;
    }
    return true;
}

QString Traduci(const QString& text) {
    if (gLinguaCorrente.isEmpty() || loading()) return text;
    if (const auto found = gLingua.value(text)) return *found;
    try {
        const QString language = gLinguaCorrente;
        if (!appendable(text)) {
            // Kept for this process only: on file it would not read back.
            gLingua.set(text, text);
            return text;
        }
        appendLine(languageFile(language), text);
        gLinguaCorrente.clear();
        LoadLanguage(language);
    } catch (...) {
    }
    return text;
}

} // namespace bn
