#include "core/IniFile.h"

#include "core/FileCache.h"
#include "core/FileLookup.h"
#include "core/IniDocument.h"
#include "core/ProgramState.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"

#include <QFile>
#include <QHash>

#include <memory>

namespace bn {

QString gIniApp;

namespace {

// Larger files are no INI files of ours; reading them would only cost time.
constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

using Document = std::shared_ptr<const IniDocument>;

// The till reads some keys at every scan: a file is parsed again only when
// it changed.
FileCache<IniDocument>& cache() {
    static FileCache<IniDocument> c(kMaxIniBytes, [](const QByteArray& bytes) { return IniDocument(fromCp1252(bytes)); });
    return c;
}

Document load(const QString& path) { return cache().load(path); }

// The file as named, or the one whose name differs only in letter case. The
// cache looks at the file as named anyway: only when that finds nothing is
// the folder searched (the till reads some keys at every sale).
Document loadAnyCase(const QString& file) {
    if (Document doc = load(file)) return doc;
    const QString path = trovaPercorso(file);
    return path == file ? nullptr : load(path);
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
    if (const auto doc = loadAnyCase(file)) {
        if (const auto raw = doc->rawValue(section, key)) return cut(cleanValue(*raw), bufferLength);
    }
    QString d = def;
    while (!d.isEmpty() && (d.back() == QLatin1Char(' ') || d.back() == QLatin1Char('\t')))
        d.chop(1);
    return cut(d, bufferLength);
}

bool writeProfileString(const QString& section, const QString& key, const QString& value, const QString& file,
                        QString* errore) {
    const QString path = trovaPercorso(file);
    IniDocument doc;
    // What is written goes onto the file as it is now, not as a hold took it.
    FileFermi::dimentica();
    if (QFile::exists(path)) {
        const Document existing = load(path);
        if (!existing) {
            if (errore) *errore = QStringLiteral("Impossibile leggere il file %1").arg(path);
            return false;
        }
        doc = *existing;
    }
    // A line break inside a value would split it into lines of their own in
    // a file that other programs read.
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    doc.setValue(section, key, section, key, v);

    // A new file is the user's alone (an existing file keeps its
    // permissions, so a file the shop opened to its group stays open). A
    // file in a folder the user may not add files to (TILLBOX2.INI in a
    // program folder) is written in place.
    const bool scritto =
        writeWholeFile(path, toCp1252(doc.text(QStringLiteral("\r\n"))), FileAccess::Private, errore, true);
    FileFermi::dimentica();
    return scritto;
}

QList<QPair<QString, QString>> profileSection(const QString& section, const QString& file) {
    QList<QPair<QString, QString>> out;
    if (const auto doc = loadAnyCase(file)) {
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
