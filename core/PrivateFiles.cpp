/*
 * Creates folders and files that only their user can open, setting the mode at creation so there
 * is no moment with wider access.
 */
#include "core/PrivateFiles.h"

#include "base/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bn {

bool creaCartellaPrivata(const QString& path) {
    if (path.isEmpty()) return false;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir()) return true;
    const QString parent = QFileInfo(absolute).path();
    // Missing parents are made first, from the top down; the root is its own parent, which ends
    // the recursion.
    if (parent != absolute && !creaCartellaPrivata(parent)) return false;
    // mkdir's mode passes through the umask, which never widens 0700.
    if (::mkdir(QFile::encodeName(absolute).constData(), S_IRWXU) == 0) return true;
    // Another program may have made it meanwhile.
    return errno == EEXIST && QFileInfo(absolute).isDir();
}

bool creaFilePrivato(const QString& path) {
    // O_EXCL makes the existence check and the creation one operation, so an existing file is
    // never opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes) {
    return writeWholeFile(path, bytes, FileAccess::OwnerOnly);
}

} // namespace bn
