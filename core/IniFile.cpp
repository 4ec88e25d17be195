#include "core/IniFile.h"

#include "core/FileLookup.h"
#include "core/IniDocument.h"
#include "core/ProgramState.h"
#include "base/Cp1252.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <mutex>

namespace bn {

QString gIniApp;

namespace {

// Larger files are no INI files of ours; reading them would only cost time.
constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

// What tells one version of a file from the next: a save replaces the file
// (a new inode) or changes its times or size.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

using Document = std::shared_ptr<const IniDocument>;

struct ParsedFile {
    FileStamp stamp;
    QByteArray bytes;
    Document doc;
};

// The till reads some keys at every scan: a file is parsed again only when
// it changed, so a change made meanwhile is still seen at once. File times
// are coarse, so a file changed in the last moments could change again under
// the same stamp: until it is older, its bytes are read and compared.
std::mutex g_parsedMutex;
QHash<QString, ParsedFile> g_parsed;

bool settled(const FileStamp& stamp) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - stamp.modified.tv_sec >= 2 && now.tv_sec - stamp.changed.tv_sec >= 2;
}

Document load(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return nullptr;
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    const bool trusted = settled(stamp);
    if (trusted) {
        const std::lock_guard<std::mutex> lock(g_parsedMutex);
        const auto found = g_parsed.constFind(path);
        if (found != g_parsed.constEnd() && found->stamp == stamp) return found->doc;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxIniBytes) return nullptr;
    const QByteArray bytes = f.readAll();
    const std::lock_guard<std::mutex> lock(g_parsedMutex);
    auto found = g_parsed.find(path);
    if (found != g_parsed.end() && found->bytes == bytes) {
        if (trusted) found->stamp = stamp;
        return found->doc;
    }
    ParsedFile parsed{trusted ? stamp : FileStamp(), bytes, std::make_shared<const IniDocument>(fromCp1252(bytes))};
    // A handful of files at most (the main, the application and the device
    // INI files); the table is emptied rather than grown without end.
    if (g_parsed.size() >= 32) g_parsed.clear();
    g_parsed.insert(path, parsed);
    return parsed.doc;
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == QLatin1Char(' ') || s[b] == QLatin1Char('\t')))
        ++b;
    while (e > b && (s[e - 1] == QLatin1Char(' ') || s[e - 1] == QLatin1Char('\t')))
        --e;
    return s.mid(b, e - b);
}

QString cleanValue(const QString& raw) {
    QString v = trimBlanks(raw);
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

QString cut(const QString& s, int bufferLength) {
    const int room = bufferLength > 0 ? bufferLength - 1 : 0;
    return s.size() > room ? s.left(room) : s;
}

QString orTitle(const QString& section) {
    return section.isEmpty() ? titoloIni() : section;
}

} // namespace

QString profileString(const QString& section, const QString& key, const QString& def, const QString& file,
                      int bufferLength) {
    if (const auto doc = load(trovaPercorso(file))) {
        if (const auto raw = doc->rawValue(section, key)) return cut(cleanValue(*raw), bufferLength);
    }
    QString d = def;
    while (!d.isEmpty() && (d.back() == QLatin1Char(' ') || d.back() == QLatin1Char('\t')))
        d.chop(1);
    return cut(d, bufferLength);
}

bool writeProfileString(const QString& section, const QString& key, const QString& value,
                        const QString& file) {
    const QString path = trovaPercorso(file);
    IniDocument doc;
    if (QFile::exists(path)) {
        const Document existing = load(path);
        if (!existing) return false;
        doc = *existing;
    }
    // A line break inside a value would split it into lines of their own in
    // a file that other programs read.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    doc.setValue(section, key, section, key, v);

    QSaveFile out(path);
    out.setDirectWriteFallback(true);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = toCp1252(doc.text(QStringLiteral("\r\n")));
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QList<QPair<QString, QString>> profileSection(const QString& section, const QString& file) {
    QList<QPair<QString, QString>> out;
    if (const auto doc = load(trovaPercorso(file))) {
        for (const auto& [k, raw] : doc->entries(section))
            out.append({k, cleanValue(raw)});
    }
    return out;
}

QString titoloIni() {
    return QStringLiteral("Banconova3");
}

void ImpostaIniApp() {
    QString folder = gDataPath;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    gIniApp = folder + titoloIni() + QStringLiteral(".ini");
}

void IniNoOp() {}

QString LeggiIniFile(const QString& Key, const QString& Default, const QString& File,
                     const QString& Section) {
    return profileString(orTitle(Section), Key, Default, File);
}

QString LeggiIniApp(const QString& Key, const QString& Default, const QString& Section) {
    return profileString(orTitle(Section), Key, Default, gIniApp);
}

QString LeggiIni(const QString& Key, const QString& Default, const QString& Section) {
    return profileString(orTitle(Section), Key, Default, gIniFile);
}

void ScriviIniApp(const QString& Key, const QString& Value, const QString& Section) {
    writeProfileString(orTitle(Section), Key, Value, gIniApp);
}

void ScriviIni(const QString& Key, const QString& Value, const QString& Section) {
    writeProfileString(orTitle(Section), Key, Value, gIniFile);
}

} // namespace bn
