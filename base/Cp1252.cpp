#include "base/Cp1252.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace bn {
namespace {

// The code page's 0x80-0x9F block, for a Qt built without a converter that
// knows it; the five bytes Windows leaves undefined pass as C1 controls.
constexpr std::array<char16_t, 32> upperControlBlock = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

struct CodePage {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;
};

CodePage buildCodePage() {
    CodePage cp;
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    QStringDecoder decoder("windows-1252");
    const QString decoded = decoder.isValid() ? decoder.decode(all) : QString();
    const bool useQt = decoded.size() == 256;
    for (int b = 0; b < 256; ++b) {
        char16_t u = static_cast<char16_t>(b);
        if (useQt)
            u = decoded.at(b).unicode();
        else if (b >= 0x80 && b < 0xA0)
            u = upperControlBlock[static_cast<size_t>(b - 0x80)];
        cp.toUnicode[static_cast<size_t>(b)] = u;
        cp.fromUnicode.insert(u, static_cast<char>(b));
    }
    return cp;
}

const CodePage& codePage() {
    static const CodePage cp = buildCodePage();
    return cp;
}

} // namespace

QByteArray toCp1252(const QString& text) {
    // Mapped by table rather than by the converter, which writes 0x1A (SUB)
    // where Windows writes "?". A surrogate pair is one character: one "?".
    const CodePage& cp = codePage();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(cp.fromUnicode.value(c.unicode(), '?'));
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    const CodePage& cp = codePage();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(cp.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

bool fitsCp1252(const QString& text) {
    const CodePage& cp = codePage();
    for (const QChar c : text) {
        if (!cp.fromUnicode.contains(c.unicode()))
            return false;
    }
    return true;
}

} // namespace bn
