#pragma once

// What the source-tree checks share: writing a small tree to show that a
// check bites, telling a build folder from a source folder, and finding the
// lines of program code that match a pattern.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <map>
#include <set>
#include <string>

namespace bn::test {

inline void scriviFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

inline bool cartellaDiBuild(const QString &dir)
{
    return QFile::exists(dir + "/CMakeCache.txt");
}

// "file:line: text" of every line of program code under root that matches
// the pattern, outside comments; tests, benchmarks, scripts, build folders and
// the files named in `eccezioni` are left out.
inline std::set<std::string> righeTrovate(const QString &root, const QRegularExpression &re,
                                          const std::map<std::string, std::string> &eccezioni)
{
    std::set<std::string> out;
    const QDir rootDir(root);
    for (const QString &top : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top.startsWith('.') || top == "tests" || top == "bench" || top == "scripts" || top == "cmake"
            || cartellaDiBuild(rootDir.filePath(top)))
            continue;
        QDirIterator it(rootDir.filePath(top), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const std::string rel = rootDir.relativeFilePath(path).toStdString();
            if (eccezioni.count(rel))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                out.insert(rel + ": unreadable");
                continue;
            }
            QTextStream in(&f);
            for (int riga = 1; !in.atEnd(); ++riga) {
                QString testo = in.readLine();
                if (const qsizetype commento = testo.indexOf(QLatin1String("//")); commento >= 0)
                    testo.truncate(commento);
                if (re.match(testo).hasMatch())
                    out.insert(rel + ":" + std::to_string(riga) + ": " + testo.trimmed().toStdString());
            }
        }
    }
    return out;
}

inline std::string elenco(const std::set<std::string> &v)
{
    std::string s;
    for (const auto &x : v)
        s += x + "\n";
    return s;
}

} // namespace bn::test
