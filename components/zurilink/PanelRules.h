#pragma once

#include "components/zurilink/LinkTypes.h"

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace bn::zurilink {

// The panel's design measures, in twips (pixels = twips / 15).
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kPanelMinWidth = 5670;
inline constexpr int kPanelMinHeight = 5250;
inline constexpr int kMainFrameTop = 1020;
inline constexpr int kDefaultBorderSize = 60;
// Blue, as the run-time's Long colour.
inline constexpr int32_t kDefaultBackColor = 16711680;

// Where the frame holding the three groups goes in a panel of the given size
// (pixels), with a margin of `borderTwips`.
QRect mainFrameRect(int panelWidth, int panelHeight, int borderTwips);

// Why the operator's address and port cannot be used for a connect, or
// nothing when they can: an address of blanks only, a port whose leading
// number is not above 0. A port such as "12a" passes here and fails at its
// conversion.
std::optional<QString> connectInputProblem(const QString& address, const QString& port);

// The message of a connect that failed with `error`: why, and what to check.
QString connectFailureText(const QString& error);

// What the first status line shows for a status, or nothing when the status
// leaves it as it is.
std::optional<QString> statusLine(tStatoSistema status);

// The per-user settings store belongs to a higher layer: the program installs
// its reader and writer here. Until then the panel neither remembers nor
// offers an address.
struct SettingsStoreAccess {
    std::function<QString(const QString& app, const QString& section, const QString& key, const QString& def)> get;
    std::function<bool(const QString& app, const QString& section, const QString& key, const QString& value)> save;
};
void setSettingsStore(SettingsStoreAccess access);
// The last address typed at a connect (application "MARVIO", section
// "GENERALE", key "ACLASTIP"), and its port beside it ("ACLASTPORT"; empty
// when none was kept).
QString lastAddress();
void saveLastAddress(const QString& address);
QString lastPort();
void saveLastPort(const QString& port);

} // namespace bn::zurilink
