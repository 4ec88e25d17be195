#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class QFile;

namespace bn {

// A diagnostic text file of time-stamped lines, kept below a maximum length
// by dropping its oldest lines. Each WriteLine opens, writes and closes the
// file, so other programs may read or delete it at any time. Lines are
// Windows-1252 and end with CR LF:
//   separator   79 "-"
//   time stamp  "dd/mm/yyyy hh:nn:ss - <seconds since midnight, 0.0#> - <text>"
//   plain       the text alone
// A file error raises TryResume; without a retry from there it is either
// given up silently (Silent) or put to the operator as "Errore: <n>-<text>.
// Riprovo?" in the plain system box. Nothing is ever thrown to the caller.
class clsLogFile : public QObject {
    Q_OBJECT
public:
    struct Error {
        int32_t number = 0;
        QString description;
    };

    explicit clsLogFile(QObject* parent = nullptr);
    ~clsLogFile() override;

    int32_t MaxLogLength() const { return m_maxLogLength; }
    void setMaxLogLength(int32_t bytes) { m_maxLogLength = bytes; }
    bool Silent() const { return m_silent; }
    void setSilent(bool value) { m_silent = value; }
    // Writes one line; true when it was written and the file closed.
    bool WriteLine(const QString& Riga, bool PrintSeparator, bool ClearFile);
    bool Active() const { return m_active; }
    void setActive(bool value) { m_active = value; }
    // Full path of the log file; empty means nothing is written.
    const QString& FileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    bool PrintTimeStamp() const { return m_printTimeStamp; }
    void setPrintTimeStamp(bool value) { m_printTimeStamp = value; }
    // The last file error of the latest WriteLine, or none.
    const std::optional<Error>& LastError() const { return m_lastError; }

signals:
    // A file step failed; setting retry to true runs it again at once.
    void TryResume(bool& retry);

private:
    enum class Outcome { Done, GaveUpSilently, Refused };
    Outcome guarded(QFile& file, const std::function<std::optional<Error>()>& step);
    // Returns false when the call must end (a silent failure).
    bool trim();

    int32_t m_maxLogLength = 0;
    bool m_silent = false;
    bool m_active = false;
    QString m_fileName;
    bool m_printTimeStamp = false;
    std::optional<Error> m_lastError;
};

} // namespace bn
