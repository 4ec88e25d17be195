#include "components/zurilink/PanelRules.h"

#include "base/VbFormat.h"

namespace bn::zurilink {

QRect mainFrameRect(int panelWidth, int panelHeight, int borderTwips) {
    const int w = panelWidth * kTwipsPerPixel;
    const int h = panelHeight * kTwipsPerPixel;
    return {borderTwips / kTwipsPerPixel, kMainFrameTop / kTwipsPerPixel, (w - 2 * borderTwips) / kTwipsPerPixel,
            (h - kMainFrameTop - borderTwips) / kTwipsPerPixel};
}

std::optional<QString> connectInputProblem(const QString& address, const QString& port) {
    if (address.trimmed().isEmpty()) return QStringLiteral("Inserire l'indirizzo del server");
    if (!(Val(port) > 0)) return QStringLiteral("Numero di porta non valido");
    return std::nullopt;
}

std::optional<QString> statusLine(tStatoSistema status) {
    switch (status) {
    case tStatoSistema::Idle: return QStringLiteral("Disconnesso");
    case tStatoSistema::Connected: return QStringLiteral("Connesso");
    case tStatoSistema::ReceivingSEL: return QStringLiteral("In ricezione...");
    default: return std::nullopt;
    }
}

namespace {
SettingsStoreAccess& store() {
    static SettingsStoreAccess s;
    return s;
}
const QString kApp = QStringLiteral("MARVIO");
const QString kSection = QStringLiteral("GENERALE");
const QString kKey = QStringLiteral("ACLASTIP");
} // namespace

void setSettingsStore(SettingsStoreAccess access) { store() = std::move(access); }

QString lastAddress() { return store().get ? store().get(kApp, kSection, kKey, QString()) : QString(); }

void saveLastAddress(const QString& address) {
    if (store().save) store().save(kApp, kSection, kKey, address);
}

} // namespace bn::zurilink
