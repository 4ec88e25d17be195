// The faces the windows ask for come out as the faces the program ties them
// to, whatever the machine's own configuration prefers: ctest runs these
// once more under one that hands them all to another face.
#include "widgets/ScreenFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace bn {
namespace {

// The face a font is drawn with.
QString disegnata(const QFont& font) {
    return QFontInfo(font).family();
}

TEST(ScreenFontsTest, WindowsFacesAreDrawnWithTheInstalledFaces) {
    struct Caso {
        const char* faccia;
        const char* compatibile; // the metric-compatible face, when installed
        const char* dejavu;
    };
    const Caso casi[] = {
        {"Arial", "Liberation Sans", "DejaVu Sans"},
        {"arial", "Liberation Sans", "DejaVu Sans"},
        {"Times New Roman", "Liberation Serif", "DejaVu Serif"},
        {"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
        {"MS Sans Serif", nullptr, "DejaVu Sans"},
        {"Tahoma", nullptr, "DejaVu Sans"},
        {"Sans Serif", nullptr, "DejaVu Sans"},
    };
    for (const Caso& c : casi) {
        const QString attesa = c.compatibile && QFontDatabase::hasFamily(QString::fromLatin1(c.compatibile))
                                   ? QString::fromLatin1(c.compatibile)
                                   : QString::fromLatin1(c.dejavu);
        QFont f(QString::fromLatin1(c.faccia));
        f.setPointSize(12);
        EXPECT_EQ(disegnata(f), attesa) << c.faccia;
        f.setBold(true);
        EXPECT_EQ(disegnata(f), attesa) << c.faccia << " bold";
    }
    // Windows that set no face get the platform's default one.
    EXPECT_EQ(disegnata(QApplication::font()), "DejaVu Sans");
}

} // namespace
} // namespace bn
