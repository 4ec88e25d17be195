#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace bn {
namespace db {
class Connection;
}

// The article picker of the articles area, reached through this function so
// the warehouse does not depend on that area: it shows the picker modally
// and gives the chosen article code, empty when nothing was chosen;
// `scartaDopo` drops it afterwards, so the next opening starts afresh. The
// program's start-up installs the real picker; until then the stand-in says
// the picker is not available yet.
using SelettoreArticoli = std::function<QString(db::Connection& conn, QWidget* parent, bool scartaDopo)>;

void impostaSelettoreArticoli(SelettoreArticoli selettore);
QString scegliArticolo(db::Connection& conn, QWidget* parent, bool scartaDopo = false);

} // namespace bn
