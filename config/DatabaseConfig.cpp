#include "config/DatabaseConfig.h"

#include <QFileInfo>

namespace bn {

bool cartellaDatiAccettabile(const QString& cartella, const QString& fileDatabase, bool nuovoDatabase) {
    return nuovoDatabase || QFileInfo::exists(cartella + QStringLiteral("banconova.ini")) ||
           QFileInfo::exists(fileDatabase);
}

} // namespace bn
