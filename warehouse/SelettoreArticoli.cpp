/*
 * Keeps the installed picker in one function-local static, built on first use; while that
 * std::function is empty it tests false, so scegliArticolo shows a message and returns a null
 * string.
 */
#include "warehouse/SelettoreArticoli.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"

namespace bn {

namespace {

SelettoreArticoli& selettore() {
    static SelettoreArticoli s;
    return s;
}

} // namespace

void impostaSelettoreArticoli(SelettoreArticoli s) {
    selettore() = std::move(s);
}

QString scegliArticolo(db::Connection& conn, QWidget* parent, bool scartaDopo) {
    if (selettore()) return selettore()(conn, parent, scartaDopo);
    gMsg->MsgBox(Traduci(QStringLiteral("Ricerca articoli non ancora disponibile")), 8);
    return {};
}

} // namespace bn
