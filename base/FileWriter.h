#pragma once

#include <QByteArray>
#include <QString>

namespace bn {

// The one way the program writes a file: the new contents go to a file of
// another name beside it, every write, the flush to the disk and the close
// are checked, and only then does the file take its name. A write that fails
// (a full disk, a size limit, a folder that cannot be written) leaves the old
// file as it was and no temporary file behind, and says why.

// Who may read a file the program creates. A file that exists keeps its own
// mode and group, but for OwnerOnly.
enum class FileAccess {
    Default,  // as the user's umask leaves it
    Private,  // the user alone (0600)
    AsFolder, // as open as its folder: read and write for whom the folder lets in
    OwnerOnly // the user alone, also when the file was open to others (a secret)
};

class FileWriter {
public:
    explicit FileWriter(QString path, FileAccess access = FileAccess::Default);
    ~FileWriter(); // abandons what was not committed
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Where the folder refuses a new file (a program folder the user may not
    // write into) while the file itself may be written, the contents go over
    // the file in place: every step checked, and on a failure the old
    // contents put back. Off by default; not for temporaryPath().
    void setDirectWriteFallback(bool on) { m_fallback = on; }
    // Whether the contents go over the file in place (see above).
    bool writingInPlace() const { return m_inPlace; }

    // Creates the temporary file beside the target.
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    bool write(const QByteArray& bytes);
    bool write(const char* data, qint64 size);
    // The contents take the target's name, replacing what was there.
    bool commit();
    // The contents take the target's name only when no file has it; false,
    // with exists() true, when one does: the contents then stay ready for
    // another name (setPath, then commitNew again).
    bool commitNew();
    bool exists() const { return m_exists; }
    // Another name for the contents, in the same folder.
    void setPath(const QString& path);
    // Drops the temporary file; the target stays as it was.
    void abandon();

    const QString& path() const { return m_path; }
    // The temporary file, for a library that writes a file by its name; the
    // writer's own writes are then not used, and commit checks the file.
    QString temporaryPath() const;
    // "Impossibile scrivere il file <path>: <reason>", empty after success.
    QString errorString() const { return m_error; }
    int errorNumber() const { return m_errno; }

private:
    bool fail(int number);
    bool finish();
    bool openInPlace(int refused);
    void putBack();

    QString m_path;
    FileAccess m_access;
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_failed = false;
    bool m_finished = false;
    bool m_exists = false;
    int m_errno = 0;
    QString m_error;
    bool m_fallback = false;
    bool m_inPlace = false;
    QByteArray m_old; // the contents a write in place replaces
    bool m_touched = false;
};

// Writes the whole file at once; false, with the reason in *error when given,
// when it could not (the old file is then kept). `inPlaceFallback`: see
// FileWriter::setDirectWriteFallback.
bool writeWholeFile(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Default,
                    QString* error = nullptr, bool inPlaceFallback = false);

// Adds bytes at the end of a file (made when missing), all of them or none:
// a write cut short is taken off again.
bool appendWhole(const QString& path, const QByteArray& bytes, FileAccess access = FileAccess::Default,
                 QString* error = nullptr);

// Copies a file, whole or not at all, to a name no file has yet (or over
// the file of that name, when `replace`).
bool copyWholeFile(const QString& from, const QString& to, FileAccess access = FileAccess::Default,
                   QString* error = nullptr, bool replace = false);

// Why a file could not be written, in the words the operator acts on.
QString fileErrorReason(int errnoValue);
// "Impossibile scrivere il file <path>: <reason>".
QString fileErrorText(const QString& path, int errnoValue);

} // namespace bn
