/*
 * Supplies the file stamps, the small-file read and the per-thread spans that FileCache::load
 * relies on. While a FileFermi is open, documents already taken are served from a thread-local
 * table; closing the outermost one empties it.
 */
#include "core/FileCache.h"

#include <QFile>

#include <sys/stat.h>

namespace bn {

namespace {

struct Fermi {
    int aperti = 0;
    // The cache's address is part of the key because two caches may parse the same path into
    // different types, and load casts the pointer back to its own.
    QHash<QPair<const void*, QString>, std::shared_ptr<const void>> presi;
};

Fermi& fermi() {
    thread_local Fermi f;
    return f;
}

} // namespace

FileFermi::FileFermi() {
    ++fermi().aperti;
}

FileFermi::~FileFermi() {
    // Spans nest: an inner one ending leaves the table alone.
    if (--fermi().aperti == 0) fermi().presi.clear();
}

std::shared_ptr<const void> FileFermi::preso(const void* cache, const QString& path) {
    const Fermi& f = fermi();
    if (f.aperti == 0) return nullptr;
    return f.presi.value({cache, path});
}

void FileFermi::prendi(const void* cache, const QString& path, std::shared_ptr<const void> doc) {
    Fermi& f = fermi();
    if (f.aperti > 0 && doc) f.presi.insert({cache, path}, std::move(doc));
}

void FileFermi::dimentica() {
    fermi().presi.clear();
}

bool FileStamp::operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

bool stampOf(const QString& path, FileStamp& stamp) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return true;
}

bool stampSettled(const FileStamp& stamp) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Whole seconds are compared: a file changed at second 100 is settled from second 102.
    return now.tv_sec - stamp.modified.tv_sec >= 2 && now.tv_sec - stamp.changed.tv_sec >= 2;
}

bool readSmallFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes) return false;
    bytes = f.readAll();
    return true;
}

} // namespace bn
