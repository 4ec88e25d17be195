/*
 * Keeps settings tests apart by redirecting the paths and globals the settings code reads. The
 * data and program folders are QTemporaryDir members, removed with the fixture object, while the
 * per-user folder is deleted in both SetUp and TearDown. The byte helpers let a test prepare and
 * compare files without any text conversion.
 */
#pragma once

#include "core/ConfigParams.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "base/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace bn::test {

// A clean per-user store, a data folder and a program folder of the test's
// own, and the translation switched off.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A test that ended without its TearDown would otherwise leave its settings to this one.
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_data.isValid() && m_program.isValid());
        impostaCartellaProgramma(m_program.path());
        gDataPath = dataFolder();
        gIniFile = gDataPath + QStringLiteral("banconova.ini");
        gLingua.clear();
        gLinguaCorrente.clear();
    }
    void TearDown() override {
        QDir(settingsFolder()).removeRecursively();
        impostaCartellaProgramma(QString());
        gLingua.clear();
        gLinguaCorrente.clear();
    }

    // Both end with "/".
    QString dataFolder() const { return m_data.path() + QLatin1Char('/'); }
    QString programFolder() const { return m_program.path() + QLatin1Char('/'); }

    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_data;
    QTemporaryDir m_program;
};

} // namespace bn::test
