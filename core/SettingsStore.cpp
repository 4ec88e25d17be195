/*
 * Keeps per-user settings as text, one INI-like file per application name, with the database
 * password in a file of its own. GetSetting goes through a cache of parsed documents and decodes
 * the value found. SaveSettings reads the file again under a lock, changes the given keys and
 * writes the whole text back. Names and values are escaped on the way out and restored on the way
 * in, so a change to an encode function needs the matching change in its decode partner.
 */
#include "core/SettingsStore.h"

#include "core/FileCache.h"

#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "core/IniDocument.h"
#include "core/PrivateFiles.h"

#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bn {
namespace {

// Bounded wait for another program of the user that is writing the store.
constexpr int kLockWaitMs = 3000;
// Larger files are refused; a save then fails rather than writing back a store it has not read.
constexpr qint64 kMaxStoreBytes = 16 * 1024 * 1024;

bool same(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Blanks at the ends and case do not matter. The application name is not looked at, as each
// application has its own password file.
bool isPasswordKey(const QString& section, const QString& key) {
    return same(section.trimmed(), QStringLiteral("DBConfig")) &&
           same(key.trimmed(), QStringLiteral("DBPassword"));
}

// Lower case makes "Banconova" and "BANCONOVA" share one file. Bytes outside the plain set are
// written in hex, slashes included, so an application named by a folder's path still gives a
// single file name. A leading dot is escaped too, which keeps the file from being hidden.
QString fileStem(const QString& app) {
    const QByteArray utf8 = app.toLower().toUtf8();
    if (utf8.isEmpty()) return QStringLiteral("%00");
    QString out;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                           c == ' ' || (c == '.' && i > 0);
        if (plain)
            out += QLatin1Char(static_cast<char>(c));
        else
            out += QStringLiteral("%%%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString hexEscape(QChar c) {
    return QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
}

// Escapes what INI syntax would read as structure: "a=b" becomes "a\x3db". The backslash is
// escaped as well, otherwise a name that holds \x3d literally would come back with an equals sign.
QString encodeName(const QString& name) {
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool edge = (i == 0 || i == name.size() - 1) && isBlank(c);
        const bool remark = i == 0 && (c == QLatin1Char(';') || c == QLatin1Char('#'));
        if (edge || remark || isControl(c) || c == QLatin1Char('\\') || c == QLatin1Char('=') ||
            c == QLatin1Char('[') || c == QLatin1Char(']'))
            out += hexEscape(c);
        else
            out += c;
    }
    return out;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// An escape needs both hex digits; an incomplete one stays as written, so a hand-made name with a
// lone backslash survives.
QString decodeName(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 3 < text.size() && text[i + 1] == QLatin1Char('x') &&
            hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
            out += QChar(char16_t(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3])));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Quotes are added only where plain text would not survive decodeValue: blanks at an end, a
// control character, or a value itself wrapped in quotes. A path such as C:\dati is stored as it
// is, since backslashes mean something only inside quotes.
QString encodeValue(const QString& v) {
    bool quote = !v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()));
    quote = quote || (v.size() >= 2 && v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"'));
    for (const QChar c : v)
        quote = quote || isControl(c);
    if (!quote) return v;
    QString out = QStringLiteral("\"");
    for (const QChar c : v) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (isControl(c))
            out += hexEscape(c);
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString decodeValue(const QString& raw) {
    qsizetype b = 0, e = raw.size();
    while (b < e && isBlank(raw[b]))
        ++b;
    while (e > b && isBlank(raw[e - 1]))
        --e;
    const QString t = raw.mid(b, e - b);
    if (t.size() < 2 || t.front() != QLatin1Char('"') || t.back() != QLatin1Char('"')) return t;
    QString out;
    for (qsizetype i = 1; i < t.size() - 1; ++i) {
        const QChar c = t[i];
        // A backslash right before the closing quote has nothing to escape and is kept: "a\" reads
        // as a\.
        if (c != QLatin1Char('\\') || i + 1 >= t.size() - 1) {
            out += c;
            continue;
        }
        const QChar n = t[++i];
        switch (n.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'x':
            if (i + 2 < t.size() - 1 && hexDigit(t[i + 1]) >= 0 && hexDigit(t[i + 2]) >= 0) {
                out += QChar(char16_t(hexDigit(t[i + 1]) * 16 + hexDigit(t[i + 2])));
                i += 2;
            } else {
                out += QStringLiteral("\\x");
            }
            break;
        default:
            out += n;
            break; // \\ and \" and anything else: the character itself
        }
    }
    return out;
}

// A store edited by hand in an 8-bit editor, or damaged, must not lose what
// it holds to U+FFFD when it is next written: a line that is not valid UTF-8
// is read as Windows-1252, the code page of such editors here, and goes back
// in UTF-8 with the rest. Line by line, since a hand-added line may sit among
// the program's own UTF-8 ones.
QString decodeStore(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype nl = bytes.indexOf('\n', from);
        const qsizetype end = nl < 0 ? bytes.size() : nl + 1;
        const QByteArrayView line(bytes.constData() + from, end - from);
        // A new decoder per line keeps one bad line from marking the next, and Stateless makes a
        // sequence cut off at the end of the file count as an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding runs only when the result becomes a QString, so hasError() must be asked
        // after this line.
        QString text = utf8.decode(line);
        if (utf8.hasError()) text = fromCp1252(line.toByteArray());
        out += text;
        from = end;
    }
    return out;
}

bool readFile(const QString& path, QByteArray& bytes) {
    QFile f(path);
    // A missing file is an empty store, not a failure; otherwise the first save could not succeed.
    if (!f.exists()) {
        bytes.clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStoreBytes) return false;
    bytes = f.readAll();
    return true;
}

QString readPassword(const QString& path, const QString& def) {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return def;
    QByteArray bytes = f.read(64 * 1024);
    // Only one line end is removed, such as an editor adds; other blanks may belong to the
    // password.
    if (bytes.endsWith('\n')) bytes.chop(1);
    if (bytes.endsWith('\r')) bytes.chop(1);
    return decodeStore(bytes);
}

bool writePassword(const QString& path, const QString& value) {
    return writePrivateFile(path, value.toUtf8());
}

} // namespace

// Ends with a slash; the file functions below append the name directly.
QString settingsFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("banconova/");
}

QString settingsFile(const QString& app) {
    return settingsFolder() + fileStem(app) + QStringLiteral(".conf");
}

QString passwordFile(const QString& app) {
    return settingsFolder() + fileStem(app) + QStringLiteral(".dbpassword");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& def) {
    if (isPasswordKey(section, key)) return readPassword(passwordFile(app), def);
    // Read at every key press of the till: parsed again only when changed.
    static FileCache<IniDocument> cache(kMaxStoreBytes, [](const QByteArray& bytes) {
        return IniDocument(decodeStore(bytes), decodeName, true);
    });
    const auto doc = cache.load(settingsFile(app));
    if (!doc) return def;
    const auto raw = doc->rawValue(section.trimmed(), key.trimmed());
    // A key saved with an empty value gives the empty text, not the default.
    return raw ? decodeValue(*raw) : def;
}

bool SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    if (isPasswordKey(section, key))
        return creaCartellaPrivata(settingsFolder()) && writePassword(passwordFile(app), value);
    return SaveSettings(app, section, {{key, value}});
}

bool SaveSettings(const QString& app, const QString& section, const QList<QPair<QString, QString>>& valori) {
    // Comes first because the lock file lies in this folder as well.
    if (!creaCartellaPrivata(settingsFolder())) return false;

    const QString path = settingsFile(app);
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(kLockWaitMs); // past the wait the write goes ahead: a lost update beats a hang

    // Read from disk after the wait for the lock, not taken from the cache, so that keys another
    // program has just saved are kept.
    QByteArray bytes;
    if (!readFile(path, bytes)) return false;
    QString text = decodeStore(bytes);
    if (text.isEmpty()) text = QStringLiteral("; Banconova: per-user settings of \"%1\" (UTF-8).\n").arg(app);
    IniDocument doc(text, decodeName, true);
    const QString sectionName = section.trimmed();
    for (const auto& [key, value] : valori) {
        const QString keyName = key.trimmed();
        doc.setValue(sectionName, keyName, encodeName(sectionName), encodeName(keyName), encodeValue(value));
    }

    const QByteArray data = doc.text(QStringLiteral("\n")).toUtf8();
    // A value written again unchanged leaves the file as it is: windows that
    // store their layout at every opening write many such keys.
    if (data == bytes) return true;
    // The lock, when obtained, is held until the function returns; giving it up before this write
    // would let another writer start from the old text.
    const bool scritto = writeWholeFile(path, data);
    FileFermi::dimentica();
    return scritto;
}

} // namespace bn
