/*
 * Puts bytes on the disk through POSIX calls, so that a failed step reaches the caller as an errno
 * and an Italian text. A writer runs open, then write as often as needed, then commit or
 * commitNew; these steps share the descriptor, the temporary name and the failure flag. Once a
 * step has gone through fail, later writes and commits return false until open starts afresh. In
 * place there is no temporary file, and the saved old bytes are the way back instead. The free
 * functions at the end run this sequence whole, except the append, which works on the target
 * itself.
 */
#include "base/FileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bn {

namespace {

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    if (slash == 0) return QByteArrayLiteral("/");
    return path.left(slash);
}

// The mode a new file is created with; the kernel takes the umask off.
mode_t newFileMode(FileAccess access, const QByteArray& target) {
    switch (access) {
    case FileAccess::Private:
    case FileAccess::OwnerOnly:
        return S_IRUSR | S_IWUSR;
    case FileAccess::AsFolder: {
        struct stat folder{};
        if (::stat(folderOf(target).constData(), &folder) != 0) return S_IRUSR | S_IWUSR;
        // The execute bits, which on a folder mean entry, are dropped and the owner's read and
        // write added: a folder of 0775 gives 0664, and a umask of 022 then leaves 0644.
        return (folder.st_mode & 0666) | S_IRUSR | S_IWUSR;
    }
    case FileAccess::Default:
        break;
    }
    return 0666;
}

// Loops because the system may take fewer bytes than offered: with 60 of 100 taken, the next call
// starts at data + 60 for the other 40. A size of zero succeeds without a call.
bool writeAll(int fd, const char* data, qint64 size, int& error) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A return of 0 sets no errno, so a full disk is reported rather than a stale number.
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// A new name is recorded in the folder, which needs a flush of its own. A failure here is not
// reported: the target already has its new contents.
void syncFolder(const QByteArray& target) {
    const int dir = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir); // the name's durability; the contents are already on the disk
    ::close(dir);
}

} // namespace

QString fileErrorReason(int e) {
    switch (e) {
    case ENOSPC:
        return QStringLiteral("spazio esaurito sul disco");
    case EDQUOT:
        return QStringLiteral("quota del disco esaurita");
    case EFBIG:
        return QStringLiteral("superato il limite di dimensione dei file");
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case EROFS:
        return QStringLiteral("disco in sola lettura");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("cartella inesistente");
    case EIO:
        return QStringLiteral("errore del disco");
    default:
        return QString::fromLocal8Bit(std::strerror(e));
    }
}

QString fileErrorText(const QString& path, int e) {
    return QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, fileErrorReason(e));
}

FileWriter::FileWriter(QString path, FileAccess access)
    : m_path(std::move(path)), m_access(access),
      m_target(QFile::encodeName(QFileInfo(m_path).absoluteFilePath())) {}

FileWriter::~FileWriter() {
    abandon();
}

// The number comes as an argument because the calls below may change errno. The old contents go
// back before the close, while m_fd can still be used. Returns false so that callers can return
// its result directly.
bool FileWriter::fail(int number) {
    m_failed = true;
    m_errno = number;
    m_error = fileErrorText(m_path, number);
    if (m_inPlace) putBack();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
    m_temp.clear();
    return false;
}

// The file as it was before a write in place that did not end.
void FileWriter::putBack() {
    if (!m_inPlace || !m_touched) return;
    int fd = m_fd;
    // finish may have closed the descriptor before the failure, so the file is opened again for
    // the restore.
    if (fd < 0) fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    int error = 0;
    // Rewriting alone does not shorten the file: with 10 old bytes and 25 new ones written, the
    // cut to 10 removes the rest.
    if (::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, m_old.constData(), m_old.size(), error) &&
        ::ftruncate(fd, m_old.size()) == 0)
        ::fsync(fd);
    if (fd != m_fd) ::close(fd);
    m_touched = false;
}

// The folder would not take the temporary file: the file itself is written,
// when it exists and may be, its old contents kept to be put back.
bool FileWriter::openInPlace(int refused) {
    // Only a refused permission can be got round by writing the file itself; other reasons, such
    // as a full disk, are final.
    if (refused != EACCES && refused != EPERM) return fail(refused);
    const int fd = ::open(m_target.constData(), O_RDWR | O_CLOEXEC);
    // The reason given is the folder's refusal, not the error of this second attempt.
    if (fd < 0) return fail(refused);
    QByteArray old;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (n == 0) break;
        old.append(buffer, n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(e);
    }
    // Set only once the old contents are read whole: a failure above finds m_inPlace false, so a
    // partial copy is never put back.
    m_fd = fd;
    m_inPlace = true;
    m_old = std::move(old);
    m_touched = false;
    return true;
}

bool FileWriter::open() {
    // Comes before the resets, since undoing an uncommitted earlier round needs the old flags and
    // contents.
    abandon();
    m_failed = false;
    m_finished = false;
    m_exists = false;
    m_errno = 0;
    m_error.clear();
    m_inPlace = false;
    m_old.clear();
    m_touched = false;
    struct stat old{};
    // OwnerOnly counts as not replacing even over an existing file: it starts from 0600, takes
    // neither the old group nor the old mode, and never falls back to writing in place.
    const bool replacing = ::stat(m_target.constData(), &old) == 0 && m_access != FileAccess::OwnerOnly;
    // Created for the user alone when it will replace a file, whose mode it
    // then takes: the contents are never more open than either.
    const mode_t mode = replacing ? mode_t(S_IRUSR | S_IWUSR) : newFileMode(m_access, m_target);
    const QByteArray folder = folderOf(m_target);
    const QByteArray name = m_target.mid(folder.size() + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temp = folder + "/." + name + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // O_EXCL refuses a name already taken instead of opening that file; another random name is
        // then tried, 16 in all.
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            if (m_fallback && replacing) return openInPlace(errno);
            return fail(errno);
        }
        m_fd = fd;
        m_temp = temp;
        if (replacing) {
            // The file keeps its group and mode (a shop may have opened it to a group).
            if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
                // Not the owner's group to give: the folder's default stands.
            }
            // Follows the change of group, which can clear the set-user and set-group bits that
            // 07777 carries over.
            if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(errno);
        }
        return true;
    }
    return fail(EEXIST);
}

bool FileWriter::write(const QByteArray& bytes) {
    return write(bytes.constData(), bytes.size());
}

bool FileWriter::write(const char* data, qint64 size) {
    if (m_failed) return false;
    if (m_fd < 0) return fail(EBADF);
    int error = 0;
    // Set before the attempt, because a write that fails halfway has already changed the file.
    m_touched = true;
    if (!writeAll(m_fd, data, size, error)) return fail(error);
    return true;
}

QString FileWriter::temporaryPath() const {
    return QFile::decodeName(m_temp);
}

// The contents on the disk and the descriptor closed, every step checked.
bool FileWriter::finish() {
    if (m_failed) return false;
    if (m_finished) return true;
    if (m_fd < 0) return fail(EBADF);
    if (m_inPlace) {
        // The file ends where the new contents end.
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        // Needed even when nothing was written, since the cut alone changes the file.
        m_touched = true;
        if (end < 0) return fail(errno);
        if (::ftruncate(m_fd, end) != 0) return fail(errno);
    }
    if (::fsync(m_fd) != 0) return fail(errno);
    const int fd = m_fd;
    // Forgotten before the close, so that fail does not close the same number twice.
    m_fd = -1;
    if (::close(fd) != 0) return fail(errno);
    m_finished = true;
    return true;
}

bool FileWriter::commit() {
    if (!finish()) return false;
    if (m_inPlace) {
        // Ends the undo: otherwise the destructor would put the old contents back over the
        // committed ones.
        m_inPlace = false;
        m_old.clear();
        return true;
    }
    if (::rename(m_temp.constData(), m_target.constData()) != 0) return fail(errno);
    m_temp.clear();
    syncFolder(m_target);
    return true;
}

bool FileWriter::commitNew() {
    if (m_inPlace) {
        // The name is taken: the file it names is left as it was.
        putBack();
        m_exists = true;
        return fail(EEXIST);
    }
    // On a second try under another name this returns true at once, the contents being finished
    // already.
    if (!finish()) return false;
    m_exists = false;
    // Unlike a rename, a link refuses an existing name, so testing for the name and taking it are
    // one step.
    if (::link(m_temp.constData(), m_target.constData()) != 0) {
        const int e = errno;
        // EEXIST does not go through fail, which would delete the temporary file and block the
        // next try.
        if (e != EEXIST) return fail(e);
        // The contents stay ready for another name.
        m_exists = true;
        m_errno = e;
        m_error = fileErrorText(m_path, e);
        return false;
    }
    ::unlink(m_temp.constData());
    m_temp.clear();
    syncFolder(m_target);
    return true;
}

void FileWriter::setPath(const QString& path) {
    m_path = path;
    m_target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

void FileWriter::abandon() {
    putBack();
    m_inPlace = false;
    m_old.clear();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty()) ::unlink(m_temp.constData());
    m_temp.clear();
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access, QString* error,
                    bool inPlaceFallback) {
    FileWriter w(path, access);
    w.setDirectWriteFallback(inPlaceFallback);
    const bool ok = w.open() && w.write(bytes) && w.commit();
    if (error) *error = w.errorString();
    return ok;
}

bool appendWhole(const QString& path, const QByteArray& bytes, FileAccess access, QString* error) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    auto failed = [&](int e) {
        if (error) *error = fileErrorText(path, e);
        return false;
    };
    const int fd = ::open(target.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, newFileMode(access, target));
    if (fd < 0) return failed(errno);
    // The size before the append is where a failed write is cut back to.
    struct stat before{};
    if (::fstat(fd, &before) != 0) {
        const int e = errno;
        ::close(fd);
        return failed(e);
    }
    int e = 0;
    bool ok = writeAll(fd, bytes.constData(), bytes.size(), e);
    if (ok && ::fsync(fd) != 0) {
        e = errno;
        ok = false;
    }
    // A part written is taken off again: the file ends where it ended.
    if (!ok && ::ftruncate(fd, before.st_size) != 0) {
        // Nothing more can be done: the error already says why.
    }
    // An earlier error is kept, as it is the first cause.
    if (::close(fd) != 0 && ok) {
        e = errno;
        ok = false;
    }
    if (!ok) return failed(e);
    if (error) error->clear();
    return true;
}

bool copyWholeFile(const QString& from, const QString& to, FileAccess access, QString* error, bool replace) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Impossibile leggere il file %1: %2").arg(from, source.errorString());
        return false;
    }
    FileWriter w(to, access);
    bool ok = w.open();
    char buffer[64 * 1024];
    while (ok) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            if (error) *error = QStringLiteral("Impossibile leggere il file %1: %2").arg(from, source.errorString());
            // The destructor of w drops the partial copy.
            return false;
        }
        if (n == 0) break;
        ok = w.write(buffer, n);
    }
    ok = ok && (replace ? w.commit() : w.commitNew());
    if (error) *error = w.errorString();
    return ok;
}

} // namespace bn
