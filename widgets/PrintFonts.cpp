#include "widgets/PrintFonts.h"

#include <array>

namespace bn {
namespace {

struct Sostituto {
    const char* famiglia;
    int larghezza; // per cent of the face's own width
};

// Widths measured on the common letters: DejaVu Sans runs about an eighth
// wider than Arial, DejaVu Serif a fifth wider than Times New Roman; DejaVu
// Sans Mono has Courier New's pitch.
constexpr Sostituto kSans{"DejaVu Sans", 88};
constexpr Sostituto kSerif{"DejaVu Serif", 80};
constexpr Sostituto kMono{"DejaVu Sans Mono", 100};

Sostituto sostitutoDi(const QString& face) {
    const QString f = face.trimmed().toUpper();
    static const std::array<const char*, 6> mono = {"COURIER", "COURIER NEW", "FIXEDSYS", "TERMINAL", "LUCIDA CONSOLE",
                                                    "CONSOLAS"};
    for (const char* m : mono) {
        if (f == QLatin1String(m)) return kMono;
    }
    if (f == QLatin1String("TIMES NEW ROMAN") || f == QLatin1String("MS SERIF") || f == QLatin1String("TIMES") ||
        f == QLatin1String("GEORGIA"))
        return kSerif;
    return kSans;
}

} // namespace

QFont fontStampa(const QString& face, double points, bool bold, bool italic, bool underline) {
    const Sostituto s = sostitutoDi(face);
    QFont font(QString::fromLatin1(s.famiglia));
    // The plain style by name: a condensed or oblique style that happens to
    // be installed is never taken in its place.
    font.setStyleName(bold ? QStringLiteral("Bold") : QStringLiteral("Book"));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStretch(s.larghezza);
    font.setPointSizeF(points);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace bn
