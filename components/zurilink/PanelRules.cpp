/*
 * Holds the connection panel's rules apart from its widgets: the main frame's place, the check of
 * the typed address and port, the messages shown, and the last address and port used. Those two
 * values pass through a replaceable settings store. While the store has no get function reads give
 * an empty text, and without a save function saving does nothing.
 */
#include "components/zurilink/PanelRules.h"

#include "base/VbFormat.h"

namespace bn::zurilink {

// Subtracts in twips and divides last, each division dropping the fraction. If a pixel were 15
// twips, a 200-pixel panel with a 100-twip border would give left 6 and width (3000 - 200) / 15 =
// 186. Nothing is clamped, so a panel smaller than its borders yields a negative size.
QRect mainFrameRect(int panelWidth, int panelHeight, int borderTwips) {
    const int w = panelWidth * kTwipsPerPixel;
    const int h = panelHeight * kTwipsPerPixel;
    return {borderTwips / kTwipsPerPixel, kMainFrameTop / kTwipsPerPixel, (w - 2 * borderTwips) / kTwipsPerPixel,
            (h - kMainFrameTop - borderTwips) / kTwipsPerPixel};
}

// Returns the first problem only, the address before the port; nullopt means both passed.
std::optional<QString> connectInputProblem(const QString& address, const QString& port) {
    if (address.trimmed().isEmpty()) return QStringLiteral("Inserire l'indirizzo del server");
    // The negated comparison turns away zero and negative numbers alike.
    if (!(Val(port) > 0)) return QStringLiteral("Numero di porta non valido");
    return std::nullopt;
}

QString connectFailureText(const QString& error) {
    // A blank error drops the colon too, so the sentence ends cleanly with its full stop.
    return QStringLiteral("Connessione con il terminale non riuscita") +
           (error.trimmed().isEmpty() ? QString() : QStringLiteral(": ") + error.trimmed()) +
           QStringLiteral(".\nControllare che sul terminale l'applicazione sia aperta e in attesa di connessione, "
                          "che indirizzo IP e porta siano quelli indicati dal terminale e che terminale e computer "
                          "siano collegati alla stessa rete; poi premere di nuovo \"connetti\".");
}

std::optional<QString> statusLine(tStatoSistema status) {
    switch (status) {
    case tStatoSistema::Idle: return QStringLiteral("Disconnesso");
    case tStatoSistema::Connected: return QStringLiteral("Connesso");
    case tStatoSistema::ReceivingSEL: return QStringLiteral("In ricezione...");
    // The other states have no line of their own; nullopt keeps that distinct from an empty text.
    default: return std::nullopt;
    }
}

namespace {
// A local static is built on first use, so the store exists however early setSettingsStore is
// called.
SettingsStoreAccess& store() {
    static SettingsStoreAccess s;
    return s;
}
// These names locate the stored values; changing one leaves earlier saved entries unread.
const QString kApp = QStringLiteral("MARVIO");
const QString kSection = QStringLiteral("GENERALE");
const QString kKey = QStringLiteral("ACLASTIP");
const QString kPortKey = QStringLiteral("ACLASTPORT");
} // namespace

void setSettingsStore(SettingsStoreAccess access) { store() = std::move(access); }

QString lastAddress() { return store().get ? store().get(kApp, kSection, kKey, QString()) : QString(); }

void saveLastAddress(const QString& address) {
    if (store().save) store().save(kApp, kSection, kKey, address);
}

QString lastPort() { return store().get ? store().get(kApp, kSection, kPortKey, QString()) : QString(); }

void saveLastPort(const QString& port) {
    if (store().save) store().save(kApp, kSection, kPortKey, port);
}

} // namespace bn::zurilink
