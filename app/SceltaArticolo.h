#pragma once

#include <QString>

namespace bn {

// The article picker as the other areas reach it: shown modally with an
// empty result, the chosen code afterwards (empty when nothing was chosen).
// `scartaDopo` drops the picker once read, so that the next opening starts
// from an empty search.
QString scegliArticoloDalSelettore(bool scartaDopo = false);

// Installs the picker in the warehouse and orders windows and in the
// discount vouchers' article cell, and the stock window behind the picker's
// "mostra disponibilità".
void installaSceltaArticolo();

} // namespace bn
