#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <sys/types.h>
#include <time.h>

#include <functional>
#include <memory>
#include <mutex>

namespace bn {

// What tells one version of a file from the next: a save replaces the file
// (a new inode) or changes its times or size.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    struct timespec modified {};
    struct timespec changed {};
    bool operator==(const FileStamp& o) const;
};

// The stamp of the file now; false when there is no such file.
bool stampOf(const QString& path, FileStamp& stamp);
// File times are coarse: a file changed in the last moments could change
// again under the same stamp, so only an older stamp is trusted.
bool stampSettled(const FileStamp& stamp);

// While one lives on a thread, a file a cache has read once is taken as it
// was for the rest of its life, without asking the file system again: one
// piece of work (a sale's save) reads its settings as they stood when it
// began. A file this program writes meanwhile is read again.
class FileFermi {
public:
    FileFermi();
    ~FileFermi();
    FileFermi(const FileFermi&) = delete;
    FileFermi& operator=(const FileFermi&) = delete;

    // What the cache took from the file in this thread's open span; null
    // outside one or before the first read.
    static std::shared_ptr<const void> preso(const void* cache, const QString& path);
    static void prendi(const void* cache, const QString& path, std::shared_ptr<const void> doc);
    // Everything taken is read again (a file was written).
    static void dimentica();
};

// Small text files read at every key press (settings, INI files), parsed
// again only when they changed, so a change made meanwhile by another window
// or program is still seen at once. While a file's stamp is not settled its
// bytes are read and compared instead.
template <class Doc>
class FileCache {
public:
    using Parse = std::function<Doc(const QByteArray&)>;
    FileCache(qint64 maxBytes, Parse parse) : m_maxBytes(maxBytes), m_parse(std::move(parse)) {}

    // The parsed file; null when it is missing, unreadable or too large.
    std::shared_ptr<const Doc> load(const QString& path);

private:
    struct Entry {
        FileStamp stamp;
        QByteArray bytes;
        std::shared_ptr<const Doc> doc;
    };
    qint64 m_maxBytes;
    Parse m_parse;
    std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
};

// Reads a whole file of at most maxBytes; false when it cannot.
bool readSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

template <class Doc>
std::shared_ptr<const Doc> FileCache<Doc>::load(const QString& path) {
    if (auto preso = FileFermi::preso(this, path)) return std::static_pointer_cast<const Doc>(preso);
    FileStamp stamp;
    if (!stampOf(path, stamp)) return nullptr;
    const bool trusted = stampSettled(stamp);
    std::shared_ptr<const Doc> doc;
    if (trusted) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.constFind(path);
        if (found != m_entries.constEnd() && found->stamp == stamp) doc = found->doc;
    }
    if (!doc) {
        QByteArray bytes;
        if (!readSmallFile(path, m_maxBytes, bytes)) return nullptr;
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_entries.find(path);
        if (found != m_entries.end() && found->bytes == bytes) {
            if (trusted) found->stamp = stamp;
            doc = found->doc;
        } else {
            Entry entry{trusted ? stamp : FileStamp(), bytes, std::make_shared<const Doc>(m_parse(bytes))};
            // A handful of files at most; the table is emptied rather than
            // grown without end.
            if (m_entries.size() >= 32) m_entries.clear();
            m_entries.insert(path, entry);
            doc = entry.doc;
        }
    }
    FileFermi::prendi(this, path, doc);
    return doc;
}

} // namespace bn
