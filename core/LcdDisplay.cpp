/*
 * Sends text to the customer display through one replaceable object and supplies a display that
 * logs to a file when none has been set. ScriviLCD turns the text into bytes and passes them to
 * whatever lcdDisplay returns, reporting a result other than 0. The object lives in a single slot
 * shared by these functions, which do no locking.
 */
#include "core/LcdDisplay.h"

#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/SystemMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace bn {
namespace {

constexpr int kLineLength = 20;
constexpr qint64 kMaxLogBytes = 1024 * 1024;

std::unique_ptr<LcdDisplay>& displaySlot() {
    static std::unique_ptr<LcdDisplay> display;
    return display;
}

} // namespace

QString LcdLogFile::logPath() {
    return QDir(cartellaProgramma()).filePath(QStringLiteral("lcd.log"));
}

int32_t LcdLogFile::VbWriteBufByteToLCD(const uint8_t* buffer, int32_t count, int32_t column, int32_t line) {
    const QString path = logPath();
    if (QFileInfo(path).size() > kMaxLogBytes) {
        // QFile::rename does not overwrite, so the older copy has to go first.
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    const QString text = fromCp1252(
        QByteArray(reinterpret_cast<const char*>(buffer), count > 0 ? static_cast<qsizetype>(count) : 0));
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text)) {
        // The text is joined on after the arg calls, so a "%1" in it is logged as it is.
        const QString entry = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
                              QStringLiteral(" line %1 col %2 |").arg(line).arg(column) + text +
                              QStringLiteral("|\n");
        log.write(entry.toUtf8());
    }
    return 0;
}

void LcdLogFile::VbCloseLibrary() {}

LcdDisplay& lcdDisplay() {
    std::unique_ptr<LcdDisplay>& slot = displaySlot();
    if (!slot) slot = std::make_unique<LcdLogFile>();
    return *slot;
}

std::unique_ptr<LcdDisplay> setLcdDisplay(std::unique_ptr<LcdDisplay> display) {
    // The old display is taken out first, because assigning over the slot would destroy it.
    std::unique_ptr<LcdDisplay> previous = std::move(displaySlot());
    displaySlot() = std::move(display);
    return previous;
}

void ScriviLCD(const QString& text, int32_t column, int32_t line) {
    std::array<uint8_t, 22> buffer{};
    const QByteArray bytes = toCp1252(text.left(kLineLength));
    // Shorter text is not padded: "Ciao" sends 4 bytes and leaves the rest of the line
    // unaddressed.
    const auto n = static_cast<int32_t>(std::min<qsizetype>(bytes.size(), kLineLength));
    for (int32_t i = 0; i < n; ++i)
        buffer[static_cast<size_t>(i)] = static_cast<uint8_t>(bytes[i]);
    const int32_t r = lcdDisplay().VbWriteBufByteToLCD(buffer.data(), n, column, line);
    if (r != 0)
        MsgBoxSistema(QStringLiteral("VbWriteBufferToLCD error") + QString::number(r),
                      mb::Critical | mb::OKOnly, QStringLiteral("Debugging"));
}

void ChiudiLCD() {
    // Without the test, closing would create a display just to close it.
    if (gLCD) lcdDisplay().VbCloseLibrary();
}

} // namespace bn
