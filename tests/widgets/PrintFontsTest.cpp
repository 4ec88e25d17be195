// The fonts printed pages draw the layouts' face names with: the same face on
// every machine, narrowed to the Windows face's width, without ligatures.
#include "widgets/PrintFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace bn {
namespace {

TEST(PrintFontsTest, EachFaceIsDrawnWithThePlainStyleOfItsKind) {
    struct Caso {
        const char* face;
        bool bold, italic;
        const char* famiglia;
        const char* stile;
    };
    const std::vector<Caso> casi = {
        {"Arial", false, false, "DejaVu Sans", "Book"},
        {"arial", true, false, "DejaVu Sans", "Bold"},
        // Another installed style (a condensed or an oblique one) is never taken.
        {"Arial", false, true, "DejaVu Sans", "Book"},
        {"Arial", true, true, "DejaVu Sans", "Bold"},
        {"MS Sans Serif", false, false, "DejaVu Sans", "Book"},
        {"Times New Roman", false, false, "DejaVu Serif", "Book"},
        {"Courier New", true, false, "DejaVu Sans Mono", "Bold"},
        {"", false, false, "DejaVu Sans", "Book"},
        {"Un font che non esiste", false, false, "DejaVu Sans", "Book"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.face);
        const QFont f = fontStampa(QString::fromUtf8(c.face), 10, c.bold, c.italic);
        const QFontInfo info(f);
        EXPECT_EQ(info.family(), QString::fromLatin1(c.famiglia));
        EXPECT_EQ(info.styleName(), QString::fromLatin1(c.stile));
        EXPECT_EQ(info.italic(), c.italic);
    }
}

TEST(PrintFontsTest, ArialIsNarrowedAndLettersAreNeverJoined) {
    const QFontMetricsF arial(fontStampa(QStringLiteral("Arial"), 12));
    QFont piena(QStringLiteral("DejaVu Sans"));
    piena.setStyleName(QStringLiteral("Book"));
    piena.setPointSizeF(12);
    const QFontMetricsF dejavu(piena);
    const QString titolo = QStringLiteral("BUONO DI RESO/SOSTITUZIONE N.");
    EXPECT_LT(arial.horizontalAdvance(titolo), dejavu.horizontalAdvance(titolo) * 0.9);
    // "ffi" as three letters: a ligature would be one narrower glyph, and
    // the PDF's text would no longer read "Caffè" or "bonifico".
    EXPECT_DOUBLE_EQ(arial.horizontalAdvance(QStringLiteral("ffi")),
                     2 * arial.horizontalAdvance(QStringLiteral("f")) + arial.horizontalAdvance(QStringLiteral("i")));
}

} // namespace
} // namespace bn
