/*
 * Appends text lines to a log file and cuts its oldest lines once it passes a size limit.
 * WriteLine calls trim first, then opens the file, builds the bytes and writes them. The open,
 * rewrite and write steps are lambdas that return an Error or nothing; guarded runs them and
 * decides whether to try again. m_lastError, cleared at the start of WriteLine, carries the latest
 * failure out to the caller.
 */
#include "core/LogFile.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace bn {
namespace {

constexpr int32_t kPathFileAccess = 75;
constexpr int32_t kDeviceIo = 57;

// Only a failed open is told apart by cause: missing folder first, then denied permission, then
// the general path error. Read, write and resize failures keep number 57.
clsLogFile::Error fault(const QFile& file) {
    const QFileInfo info(file.fileName());
    int32_t number = kDeviceIo;
    QString text = QStringLiteral("Errore di I/O della periferica");
    if (file.error() == QFileDevice::OpenError || file.error() == QFileDevice::PermissionsError) {
        if (!info.absoluteDir().exists())
            number = err::PathNotFound;
        else if (file.error() == QFileDevice::PermissionsError)
            number = err::PermissionDenied;
        else
            number = kPathFileAccess;
        text = number == kPathFileAccess ? QStringLiteral("Errore di accesso al percorso/file")
                                         : RuntimeError::standardDescription(number);
    }
    return {number, text};
}

} // namespace

clsLogFile::clsLogFile(QObject* parent) : QObject(parent) {}
clsLogFile::~clsLogFile() = default;

// Repeats the step until it succeeds or nobody wants a retry. Handlers of TryResume are asked
// first, and only if they leave retry false does m_silent choose between a quiet end and the
// operator's box. Both ways of giving up close the file, so callers can return at once.
// m_lastError stays set even when a later try succeeds.
clsLogFile::Outcome clsLogFile::guarded(QFile& file, const std::function<std::optional<Error>()>& step) {
    for (;;) {
        const std::optional<Error> e = step();
        if (!e) return Outcome::Done;
        m_lastError = e;
        bool retry = false;
        // The flag is read as soon as emit returns, so a handler must be directly connected to
        // have a say.
        emit TryResume(retry);
        if (retry) continue;
        if (m_silent) {
            file.close();
            return Outcome::GaveUpSilently;
        }
        const QString question = QStringLiteral("Errore: ") + QString::number(e->number) + QLatin1Char('-') +
                                 e->description + QStringLiteral(". Riprovo?");
        if (MsgBoxSistema(question, mb::YesNo) == mb::Yes) continue;
        file.close();
        return Outcome::Refused;
    }
}

bool clsLogFile::trim() {
    // A limit of 0 means the file may grow without end.
    if (m_maxLogLength == 0) return true;
    QFile file(m_fileName);
    if (!file.exists()) return true;
    const qint64 length = QFileInfo(m_fileName).size();
    if (length <= m_maxLogLength) return true;

    QByteArray bytes;
    const auto opened = guarded(file, [&]() -> std::optional<Error> {
        if (file.isOpen() || file.open(QIODevice::ReadWrite)) return std::nullopt;
        return fault(file);
    });
    if (opened == Outcome::GaveUpSilently) return false;
    // When the operator declines, only the trimming is abandoned: the error is forgotten and
    // WriteLine still appends its line to the untrimmed file.
    if (opened == Outcome::Refused) {
        m_lastError.reset();
        return true;
    }
    const auto steps = guarded(file, [&]() -> std::optional<Error> {
        file.seek(0);
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) return fault(file);
        // Drop the oldest bytes, then the rest of the line the cut fell in.
        qsizetype pos = static_cast<qsizetype>(length - m_maxLogLength + 1);
        while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r')
            ++pos;
        // Step onto the LF of a CR LF pair, or the kept text would begin with a stray LF.
        if (pos < bytes.size() && bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n')
            ++pos;
        const QByteArray rest = pos + 1 < bytes.size() ? bytes.mid(pos + 1) : QByteArray();
        if (!file.resize(0) || !file.seek(0)) return fault(file);
        if (!rest.isEmpty() && (file.write(rest) != rest.size() || !file.flush())) return fault(file);
        return std::nullopt;
    });
    if (steps == Outcome::GaveUpSilently) return false;
    if (steps == Outcome::Refused) m_lastError.reset();
    file.close();
    return true;
}

bool clsLogFile::WriteLine(const QString& Riga, bool PrintSeparator, bool ClearFile) {
    m_lastError.reset();
    if (!m_active || m_fileName.isEmpty()) return false;
    // Clearing makes trimming pointless. The limit is checked before the new line is added, so the
    // file can exceed it by that line until the next call.
    if (!ClearFile && !trim()) return false;

    QFile file(m_fileName);
    const QIODevice::OpenMode mode =
        ClearFile ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    if (guarded(file, [&]() -> std::optional<Error> {
            if (file.open(mode)) return std::nullopt;
            return fault(file);
        }) != Outcome::Done)
        return false;

    QByteArray bytes;
    if (PrintSeparator) bytes += QByteArray(79, '-') + "\r\n";
    if (m_printTimeStamp) {
        // The clock's whole second and hundredth, cut rather than rounded:
        // 23:59:59.999 is still that day, and its counter never reads 86400.
        const QDateTime now = Clock::now();
        const QString stamp = Format(now.addMSecs(-now.time().msec()), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
        // Rounding to milliseconds first removes binary error before the cut: 0.29 s gives 290,
        // then 29 hundredths, whereas cutting 0.29 * 100 directly would give 28.
        const qint64 hundredths = std::llround(Clock::secondsSinceMidnight() * 1000) / 10;
        const QString seconds = Format(static_cast<double>(hundredths) / 100, QStringLiteral("0.0#"));
        bytes += toCp1252(stamp + QStringLiteral(" - ") + seconds + QStringLiteral(" - ") + Riga);
    } else {
        bytes += toCp1252(Riga);
    }
    bytes += "\r\n";
    if (guarded(file, [&]() -> std::optional<Error> {
            // Flushing inside the step brings a disk error out here, where it can still be
            // reported, instead of at close.
            if (file.write(bytes) == bytes.size() && file.flush()) return std::nullopt;
            return fault(file);
        }) != Outcome::Done)
        return false;
    file.close();
    return true;
}

} // namespace bn
