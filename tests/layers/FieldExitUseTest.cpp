// Every window acts on a field being left through widgets/FieldExit, so that
// a message box, a popup or another window taking the focus never counts as
// leaving it. A window watching focus loss by hand would miss that rule (a
// control repainting itself on focus loss is not a window's check).

#include "tests/layers/AlberoSorgenti.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QRegularExpression &perditaFuoco()
{
    static const QRegularExpression re(R"(\bQEvent::FocusOut\b)");
    return re;
}

const std::map<std::string, std::string> &eccezioni()
{
    static const std::map<std::string, std::string> e = {
        {"widgets/FieldExit.cpp", "the mechanism itself"},
        {"sales/ClienteSullaVendita.cpp", "notes where the focus is; it checks nothing when the box is left"},
    };
    return e;
}

TEST(FieldExitUse, WindowsActOnLeavingAFieldOnlyThroughTheCommonMechanism)
{
    const auto v = bn::test::righeTrovate(QStringLiteral(BN_SOURCE_DIR), perditaFuoco(), eccezioni());
    EXPECT_TRUE(v.empty()) << "use onFieldExit or onFieldCheck (widgets/FieldExit.h):\n" << bn::test::elenco(v);
}

TEST(FieldExitUse, TheCheckFindsAHandWiredFocusLoss)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString r = dir.path();
    bn::test::scriviFile(r + "/a/Filtro.cpp", "if (e->type() == QEvent::FocusOut) esci();\n");
    bn::test::scriviFile(r + "/a/Evento.cpp", "case QEvent::FocusOut:\n");
    bn::test::scriviFile(r + "/a/Lecito.cpp", "onFieldExit(txCodice, [this] { esci(); });\n"
                                               "// not QEvent::FocusOut by hand\n"
                                               "void B::focusOutEvent(QFocusEvent* e) { update(); }\n");
    bn::test::scriviFile(r + "/widgets/FieldExit.cpp", "event->type() != QEvent::FocusOut\n");
    std::set<std::string> file;
    for (const auto &x : bn::test::righeTrovate(r, perditaFuoco(), eccezioni()))
        file.insert(x.substr(0, x.find(':')));
    EXPECT_EQ(file, (std::set<std::string>{"a/Evento.cpp", "a/Filtro.cpp"}));
}

} // namespace
