/*
 * Holds two tables that have to agree: the controls of the keyboard window with their places and
 * codes, and the character or special key each code stands for. The window draws from the first,
 * and the injector asks the second when a key is sent. They are linked only by the virtual-key
 * number, so a new sending key also needs its code in meaningOf(), or pressing it types nothing.
 * Places are in twips.
 */
#include "tools/tastivo/KeyTable.h"

#include "base/VbFormat.h"

namespace bn::tastivo {
namespace {

// Keys 675 wide at a pitch of 720 leave gaps of 45, and rows 660 apart with keys 615 high leave
// the same gap.
constexpr int KeyW = 675, KeyH = 615, Pitch = 720, Left0 = 120;
constexpr int Rows[5] = {120, 780, 1440, 2100, 2760};

// Left edge of a column counted from 0: col(3) is 120 + 3 * 720 = 2280.
int col(int i) {
    return Left0 + Pitch * i;
}

// The shifted symbol comes first, then three spaces and the plain one: "6" and "&" give "&&   6",
// which a button shows as "&   6". Only the shifted symbol is escaped, so a plain "&" would need
// the same care.
QString twoSymbols(const QString& plain, const QString& shifted) {
    // "&" would mark an access key on a push button.
    QString s = shifted;
    s.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return s + QStringLiteral("   ") + plain;
}

QList<KeyDef> buildLayout() {
    QList<KeyDef> keys;
    // Each call appends one key, so keys.last() right after it is the key just made; the lines
    // that adjust a font or a colour depend on that.
    auto send = [&keys](const QString& name, int x, int y, const QString& face, int vk, int w = KeyW,
                        int h = KeyH) {
        keys.append(KeyDef{name, x, y, w, h, face, vk, KeyRole::Send, -1, false});
    };
    auto letter = [&](char c, int x, int y) {
        // The number in the name is the letter's distance from A, so Q is cmdKeyAlfa_16. The
        // capital letter's character code is also its virtual-key code.
        send(QStringLiteral("cmdKeyAlfa_%1").arg(c - 'A'), x, y, QString(QLatin1Char(c)), c);
    };
    auto points = [&](int index, int x, int y, const QString& face, int vk, int w = KeyW) {
        send(QStringLiteral("cmdKeyPoints_%1").arg(index), x, y, face, vk, w);
        // The space bar, index 4, is the one key of this group that keeps the normal font.
        keys.last().smallBoldFont = index != 4;
    };

    // Row 1: \ 1..9 0 ' ì, canc, the handle, the end key.
    const int r1 = Rows[0];
    // The numbers in the names do not follow the position: 12 is the first key of the row. They
    // are the indexes frmKeyboard uses for its arrays, so they must not be renumbered by place.
    send(QStringLiteral("cmdKeyAlfaN_12"), col(0), r1, twoSymbols(QStringLiteral("\\"), QStringLiteral("|")),
         220);
    // Strings rather than single chars, because "£" takes two bytes in UTF-8. meaningOf() has the
    // same list, and the two must change together.
    const char* shiftedDigits[9] = {"!", "\"", "£", "$", "%", "&", "/", "(", ")"};
    // i = 0 is the key "1" in column 1 with code 49, and i = 8 is "9" with code 57. Zero has code
    // 48 but stands after the 9, so it is added separately.
    for (int i = 0; i < 9; ++i)
        send(QStringLiteral("cmdKeyAlfaN_%1").arg(i), col(i + 1), r1,
             twoSymbols(QString::number(i + 1), QString::fromUtf8(shiftedDigits[i])), 49 + i);
    send(QStringLiteral("cmdKeyAlfaN_9"), col(10), r1, twoSymbols(QStringLiteral("0"), QStringLiteral("=")),
         48);
    send(QStringLiteral("cmdKeyAlfaN_10"), col(11), r1, twoSymbols(QStringLiteral("'"), QStringLiteral("?")),
         219);
    send(QStringLiteral("cmdKeyAlfaN_11"), col(12), r1, twoSymbols(QStringLiteral("ì"), QStringLiteral("^")),
         221);
    points(5, 9540, r1, QStringLiteral("canc"), 46, 615);
    keys.append(KeyDef{QStringLiteral("Picture1"), 10200, r1, 675, 585, QStringLiteral("muovere\n    qui"), 0,
                       KeyRole::Handle, -1, false});
    // The caption wraps as it would on a narrow key.
    keys.append(KeyDef{QStringLiteral("cmdFine"), 10950, r1, 945, KeyH, QStringLiteral("nascondi\ntastiera"),
                       0, KeyRole::Fine, 0x000080FF, true});

    // Row 2: Q..P è +, back space, 7 8 9.
    const int r2 = Rows[1];
    const char row2[] = "QWERTYUIOP";
    for (int i = 0; i < 10; ++i)
        letter(row2[i], col(i), r2);
    send(QStringLiteral("cmdKeyAlfa_27"), col(10), r2, twoSymbols(QStringLiteral("è"), QStringLiteral("é")),
         186);
    send(QStringLiteral("cmdKeyAlfa_30"), col(11), r2, twoSymbols(QStringLiteral("+"), QStringLiteral("*")),
         187);
    send(QStringLiteral("cmdBack"), 8760, r2, QStringLiteral("<--"), 8);
    // Pad digits have codes of their own, 96 plus the digit: 7 is 103. The pad rows below count
    // from 100 and 97 in the same way.
    for (int i = 0; i < 3; ++i)
        send(QStringLiteral("cmdKeyNum_%1").arg(7 + i), 9780 + Pitch * i, r2, QString::number(7 + i),
             103 + i);

    // Row 3: A..L ò à ù, enter, 4 5 6.
    const int r3 = Rows[2];
    const char row3[] = "ASDFGHJKL";
    for (int i = 0; i < 9; ++i)
        letter(row3[i], col(i), r3);
    send(QStringLiteral("cmdKeyAlfa_26"), col(9), r3, QStringLiteral("ò"), 192);
    send(QStringLiteral("cmdKeyAlfa_28"), col(10), r3, QStringLiteral("à"), 222);
    send(QStringLiteral("cmdKeyAlfa_29"), col(11), r3, QStringLiteral("ù"), 191);
    // The key spans three rows: 3 * 615 plus two gaps of 45 is 1935.
    send(QStringLiteral("cmdEnter"), 8760, r3, QStringLiteral("invio"), 13, 795, 1935);
    keys.last().backColor = 0x0000C000;
    for (int i = 0; i < 3; ++i)
        send(QStringLiteral("cmdKeyNum_%1").arg(4 + i), 9780 + Pitch * i, r3, QString::number(4 + i),
             100 + i);

    // Row 4: Z..M , . -, shift, 1 2 3.
    const int r4 = Rows[3];
    const char row4[] = "ZXCVBNM";
    for (int i = 0; i < 7; ++i)
        letter(row4[i], col(i), r4);
    points(0, col(7), r4, twoSymbols(QStringLiteral(","), QStringLiteral(";")), 188);
    points(1, col(8), r4, twoSymbols(QStringLiteral("."), QStringLiteral(":")), 190);
    points(2, col(9), r4, twoSymbols(QStringLiteral("-"), QStringLiteral("_")), 189);
    keys.append(KeyDef{QStringLiteral("ckShift"), 7320, r4, 1395, KeyH, QStringLiteral("maiuscola"), 0,
                       KeyRole::Shift, -1, false});
    for (int i = 0; i < 3; ++i)
        send(QStringLiteral("cmdKeyNum_%1").arg(1 + i), 9780 + Pitch * i, r4, QString::number(1 + i), 97 + i);

    // Row 5: < >, space, shift lock, left, 0, right.
    const int r5 = Rows[4];
    points(3, col(0), r5, twoSymbols(QStringLiteral("<"), QStringLiteral(">")), 226);
    // Runs from the second column to 840 + 6435 = 7275, one gap before the shift lock at 7320.
    points(4, 840, r5, QStringLiteral("spazio"), 32, 6435);
    keys.append(KeyDef{QStringLiteral("ckShiftLock"), 7320, r5, 1395, KeyH, QStringLiteral("fissa maiuscole"),
                       0, KeyRole::ShiftLock, -1, false});
    points(6, 9780, r5, QStringLiteral("<-"), 37);
    send(QStringLiteral("cmdKeyNum_0"), 10500, r5, QStringLiteral("0"), 96);
    points(7, 11220, r5, QStringLiteral("->"), 39);
    return keys;
}

} // namespace

const QList<KeyDef>& keyboardLayout() {
    // Built at the first call and not changed afterwards, so pointers from findKey() and
    // references to single keys stay valid while the program runs.
    static const QList<KeyDef> keys = buildLayout();
    return keys;
}

const KeyDef* findKey(const QString& name) {
    for (const KeyDef& k : keyboardLayout())
        if (k.name == name) return &k;
    return nullptr;
}

KeyMeaning meaningOf(int vk, bool shift) {
    auto chars = [shift](const char* plain, const char* shifted) {
        // Only the first character of the string is used, so each entry must be a single UTF-16
        // unit.
        return KeyMeaning{QString::fromUtf8(shift ? shifted : plain).at(0), SpecialKey::None};
    };
    // Adding 32 turns a capital into its small letter: 65 (A) becomes 97 (a).
    if (vk >= 'A' && vk <= 'Z') return KeyMeaning{QChar(shift ? vk : vk + 32), SpecialKey::None};
    if (vk >= 49 && vk <= 57) {
        const char* shiftedDigits[9] = {"!", "\"", "£", "$", "%", "&", "/", "(", ")"};
        if (shift) return KeyMeaning{QString::fromUtf8(shiftedDigits[vk - 49]).at(0), SpecialKey::None};
        return KeyMeaning{QChar(vk), SpecialKey::None};
    }
    // Shift has no effect here: 103 gives "7" either way.
    if (vk >= 96 && vk <= 105) // the numeric pad types its digit
        return KeyMeaning{QChar('0' + (vk - 96)), SpecialKey::None};
    switch (vk) {
    case 48:
        return chars("0", "=");
    case 220:
        return chars("\\", "|");
    case 219:
        return chars("'", "?");
    case 221:
        return chars("ì", "^");
    case 186:
        return chars("è", "é");
    case 187:
        return chars("+", "*");
    case 192:
        // The shifted characters of ò, à and ù are typed although the key faces show only the
        // plain letter.
        return chars("ò", "ç");
    case 222:
        return chars("à", "°");
    case 191:
        return chars("ù", "§");
    case 188:
        return chars(",", ";");
    case 190:
        return chars(".", ":");
    case 189:
        return chars("-", "_");
    case 226:
        return chars("<", ">");
    case 32:
        return KeyMeaning{QChar(' '), SpecialKey::None};
    case 46:
        // A special key leaves the character null; isValid() accepts it because of the special
        // value.
        return KeyMeaning{{}, SpecialKey::Delete};
    case 8:
        return KeyMeaning{{}, SpecialKey::BackSpace};
    case 13:
        return KeyMeaning{{}, SpecialKey::Return};
    case 37:
        return KeyMeaning{{}, SpecialKey::Left};
    case 39:
        return KeyMeaning{{}, SpecialKey::Right};
    default:
        // An unknown code gives a meaning with neither character nor special key, for which
        // isValid() is false and the injector sends nothing.
        return {};
    }
}

bool topFromCommandLine(const QStringList& arguments, double& topPixels) {
    const QString line = arguments.join(QLatin1Char(' '));
    // Without arguments topPixels is left untouched, so the caller has to look at the result
    // first.
    if (line.isEmpty()) return false;
    // 15 twips make a pixel, so "300" gives 20.
    topPixels = Val(line) / 15.0;
    return true;
}

} // namespace bn::tastivo
