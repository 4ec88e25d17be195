#pragma once

#include "components/vistora/PageSurface.h"
#include "components/vistora/ReportEngine.h"

#include "base/Cp1252.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace bn::vistora::test {

// A definition written into a temporary data folder, and an engine that
// reads it and lays it out on the recording surface.
class VistoraFixture : public ::testing::Test {
protected:
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Lines joined with CR LF, in Windows-1252.
    QString writeDefinition(const QStringList& lines, const QString& name = QStringLiteral("test.mod")) {
        return writeFile(name, toCp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    void read(const QStringList& lines) {
        engine.File = writeDefinition(lines);
        engine.ReadDefinitionFile();
    }
    QString dataPath() const { return dir.path() + QLatin1Char('/'); }

    QTemporaryDir dir;
    ReportEngine engine;
    RecordingSurface surface;
};

// Events answered by lambdas and written down in order.
class ScriptedEvents : public ReportEvents {
public:
    std::function<void(std::shared_ptr<Head>&, std::shared_ptr<Tail>&)> onStart;
    std::function<void(Head&)> onHeader;
    std::function<void(Tail&)> onTail;
    std::function<void(Tail&)> onLastTail;
    std::function<void(Body&, bool&)> onBodyLine;
    QStringList log;

    void BeforePrintStart(std::shared_ptr<Head>& h, std::shared_ptr<Tail>& t) override {
        log << QStringLiteral("start");
        if (onStart) onStart(h, t);
    }
    void BeforePrintHeader(Head& h) override {
        log << QStringLiteral("header");
        if (onHeader) onHeader(h);
    }
    void BeforePrintTail(Tail& t) override {
        log << QStringLiteral("tail");
        if (onTail) onTail(t);
    }
    void BeforePrintLastTail(Tail& t) override {
        log << QStringLiteral("lasttail");
        if (onLastTail) onLastTail(t);
    }
    void BeforePrintBodyLine(Body& b, bool& noMore) override {
        log << QStringLiteral("line");
        if (onBodyLine) onBodyLine(b, noMore);
    }
};

// The text lines drawn on a sheet, in order.
inline QStringList textsOn(const Sheet& sheet) {
    QStringList texts;
    for (const DrawItem& item : sheet.items) {
        if (item.kind == DrawItem::TextLine || item.kind == DrawItem::Paragraph) texts << item.text;
    }
    return texts;
}

} // namespace bn::vistora::test
