// Each top-level folder is one layer and includes only the layers below it;
// inside register/ the drivers stand below the front. The tables below are
// the whole rule; a new folder or a new allowed pair is added here on
// purpose, never by accident.

#include "tests/layers/AlberoSorgenti.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kComponents = {"components/avvisora", "components/stilora",
                                              "components/tabulix", "components/vistora",
                                              "components/zurilink"};
const std::vector<std::string> kAreas = {"sales",    "documents", "masterdata", "cash",
                                         "warehouse", "einvoice", "config",     "reports",
                                         "lists",    "statistics", "import"};
const std::vector<std::string> kTools = {"tools/tastivo", "tools/archivora", "tools/compattore",
                                         "tools/lockclear", "tools/common"};

// folder -> the folders it may include (besides itself).
std::map<std::string, std::set<std::string>> allowedPairs()
{
    std::map<std::string, std::set<std::string>> t;
    t["base"] = {};
    t["db"] = {"base"};
    t["widgets"] = {"base"};
    for (const auto &c : kComponents)
        t[c] = {"base", "widgets"};
    // The table editor talks to the database.
    t["components/tabulix"].insert("db");

    std::set<std::string> below = {"base", "db", "widgets"};
    below.insert(kComponents.begin(), kComponents.end());
    t["core"] = below;
    below.insert("core");
    t["core/services"] = below;
    below.insert("core/services");
    t["register"] = below;
    below.insert("register");
    t["shell"] = below;
    below.insert("shell");
    // Areas reach one another only through what app/ installs.
    for (const auto &a : kAreas)
        t[a] = below;
    for (const auto &tool : kTools)
        t[tool] = below;
    // The window colouring and start-up of the maintenance programs.
    t["tools/archivora"].insert("tools/common");
    t["tools/lockclear"].insert("tools/common");
    t["tools/compattore"].insert("tools/common");
    auto app = below;
    app.insert(kAreas.begin(), kAreas.end());
    t["app"] = app;
    return t;
}

// The layer a path relative to the root belongs to: the longest folder of the
// table that is a prefix of it, or "" when it is outside every layer.
std::string layerOf(const std::string &relPath, const std::map<std::string, std::set<std::string>> &table)
{
    std::string best;
    for (const auto &[folder, unused] : table) {
        (void)unused;
        if (relPath.size() > folder.size() && relPath.compare(0, folder.size(), folder) == 0
            && relPath[folder.size()] == '/' && folder.size() > best.size())
            best = folder;
    }
    return best;
}

// Inside register/ the drivers stand below the front: a driver family
// includes the register's base (Base and what it stands on: the port
// control, the register settings and waits, the event listener, the model
// table's binding), the driver kit in drivers/common and its own folder;
// the base and the kit include neither a driver nor the front. The front
// (the register object, the receipt dispatcher, the commands, the host, the
// exchange files, the model table's wiring) may include them all.
const std::set<std::string> kRegisterBase = {
    "register/Base.h",          "register/Base.cpp",          "register/SerialControl.h",
    "register/SerialControl.cpp", "register/RegisterConfig.h", "register/RegisterConfig.cpp",
    "register/AscoltoEventi.h", "register/ModelTable.h"};
const std::string kDriverKit = "register/drivers/common";
// Families that share another family's protocol or demo pieces, on purpose.
const std::set<std::pair<std::string, std::string>> kFamigliePrestito = {
    {"epson", "custom"}, {"epson_web", "demo"}, {"escpos", "demo"}, {"lineprinter", "demo"}};

// The part of register/ a path belongs to: "base", "kit", "driver:<family>" or "front".
std::string registerPart(const std::string &path)
{
    const std::string drivers = "register/drivers/";
    if (path.rfind(kDriverKit + "/", 0) == 0)
        return "kit";
    if (path.rfind(drivers, 0) == 0) {
        const std::string rest = path.substr(drivers.size());
        const auto slash = rest.find('/');
        return "driver:" + (slash == std::string::npos ? std::string() : rest.substr(0, slash));
    }
    return kRegisterBase.count(path) ? "base" : "front";
}

// Why an include inside register/ breaks its order; empty when it does not.
std::string registerViolation(const std::string &file, const std::string &include)
{
    const std::string from = registerPart(file), to = registerPart(include);
    if (from == "front" || to == "base" || to == "kit" || from == to)
        return {};
    if (from.rfind("driver:", 0) == 0 && to.rfind("driver:", 0) == 0
        && kFamigliePrestito.count({from.substr(7), to.substr(7)}))
        return {};
    return "the register's " + from + " may not include its " + to;
}

struct Violation
{
    std::string file;
    std::string include;
    std::string why;
};

bool isBuildFolder(const QString &dir)
{
    return bn::test::cartellaDiBuild(dir);
}

// Every include of every source file under the layer folders of root.
std::vector<Violation> checkTree(const QString &root)
{
    const auto table = allowedPairs();
    const QRegularExpression includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Violation> out;
    const QDir rootDir(root);

    // Top-level folders holding sources must be layers (or tests, bench, builds).
    for (const QString &top : rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (top.startsWith('.') || top == "tests" || top == "bench" || top == "scripts"
            || top == "cmake" || isBuildFolder(rootDir.filePath(top)))
            continue;
        QDirIterator it(rootDir.filePath(top), {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const std::string rel = rootDir.relativeFilePath(it.next()).toStdString();
            const std::string layer = layerOf(rel, table);
            if (layer.empty()) {
                out.push_back({rel, "", "the file is in no layer"});
                continue;
            }
            QFile f(rootDir.filePath(QString::fromStdString(rel)));
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
                out.push_back({rel, "", "unreadable"});
                continue;
            }
            QTextStream in(&f);
            while (!in.atEnd()) {
                const auto m = includeLine.match(in.readLine());
                if (!m.hasMatch())
                    continue;
                const std::string inc = m.captured(1).toStdString();
                if (inc.find('/') == std::string::npos)
                    continue; // beside the file
                if (inc.rfind("tests/", 0) == 0) {
                    out.push_back({rel, inc, "program code includes tests/"});
                    continue;
                }
                const std::string target = layerOf(inc, table);
                if (layer == "register" && target == "register") {
                    if (const std::string why = registerViolation(rel, inc); !why.empty())
                        out.push_back({rel, inc, why});
                    continue;
                }
                if (target.empty() || target == layer)
                    continue; // a system or Qt header, or the same folder
                if (!table.at(layer).count(target))
                    out.push_back({rel, inc, layer + " may not include " + target});
            }
        }
    }
    return out;
}

std::string describe(const std::vector<Violation> &v)
{
    std::string s;
    for (const auto &x : v)
        s += x.file + ": " + x.include + " (" + x.why + ")\n";
    return s;
}

TEST(Layers, SourceTreeIncludesOnlyLowerLayers)
{
    const auto v = checkTree(QStringLiteral(BN_SOURCE_DIR));
    EXPECT_TRUE(v.empty()) << describe(v);
}

void write(const QString &path, const QByteArray &text)
{
    bn::test::scriviFile(path, text);
}

// A small tree with one include of each kind shows that the check bites.
TEST(Layers, CatchesUpwardSidewaysAndTestIncludes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString r = dir.path();
    write(r + "/base/Fine.h", "#include <QString>\n#include \"base/Other.h\"\n");
    write(r + "/db/Fine.cpp", "#include \"Fine.h\"\n#include \"base/Fine.h\"\n");
    write(r + "/db/schema/Fine.cpp", "#include \"db/Fine.h\"\n");
    write(r + "/shell/Fine.cpp", "#include \"widgets/stMultiButton.h\"\n#include \"components/avvisora/clsMSGs.h\"\n");
    write(r + "/base/Up.cpp", "#include \"db/Connection.h\"\n");
    write(r + "/widgets/Up.cpp", "  #  include \"core/Settings.h\"\n");
    write(r + "/sales/Side.cpp", "#include \"cash/frmIncassi.h\"\n");
    write(r + "/core/Test.cpp", "#include \"tests/support/TestDatabase.h\"\n");
    write(r + "/stray/Lost.cpp", "\n");
    write(r + "/build/CMakeCache.txt", "");
    write(r + "/build/gen/Any.cpp", "#include \"app/Main.h\"\n");
    // Inside register/: drivers below the front, the kit and the base below the drivers.
    write(r + "/register/ReceiptDispatcher.cpp",
          "#include \"register/RegCassa.h\"\n#include \"register/drivers/rch/RCH_PRINTF.h\"\n");
    write(r + "/register/drivers/rch/Fine.cpp",
          "#include \"register/Base.h\"\n#include \"register/RegisterConfig.h\"\n"
          "#include \"register/drivers/common/Attese.h\"\n#include \"register/drivers/rch/RchProtocol.h\"\n"
          "#include \"core/ProgramState.h\"\n");
    write(r + "/register/drivers/epson/Fine.cpp", "#include \"register/drivers/custom/CustomLink.h\"\n");
    write(r + "/register/drivers/rch/Up.cpp", "#include \"register/RegisterCommands.h\"\n");
    write(r + "/register/drivers/sweda/Up.h", "#include \"register/RegisterHost.h\"\n");
    write(r + "/register/drivers/sweda/Side.cpp", "#include \"register/drivers/rch/RchProtocol.h\"\n");
    write(r + "/register/drivers/common/Up.cpp", "#include \"register/drivers/rch/RchProtocol.h\"\n");
    write(r + "/register/Base.cpp", "#include \"register/RegCassa.h\"\n");

    std::set<std::string> bad;
    for (const auto &x : checkTree(r))
        bad.insert(x.file);
    EXPECT_EQ(bad, (std::set<std::string>{"base/Up.cpp", "widgets/Up.cpp", "sales/Side.cpp",
                                          "core/Test.cpp", "stray/Lost.cpp",
                                          "register/drivers/rch/Up.cpp", "register/drivers/sweda/Up.h",
                                          "register/drivers/sweda/Side.cpp", "register/drivers/common/Up.cpp",
                                          "register/Base.cpp"}));
}

} // namespace
