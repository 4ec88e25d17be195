#pragma once

// What the source-tree checks share: writing a small tree to show that a
// check bites, and telling a build folder from a source folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace bn::test
