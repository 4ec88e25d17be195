#pragma once

#include "warehouse/RigheEsterne.h"

#include <functional>
#include <optional>
#include <vector>

namespace bn {

class frmImportaArrivi;

// The goods arrival's import through the arrivals import window, on the
// warehouse window's connection: the grid's rows when the import completed
// (its Tag "OK"), nothing otherwise. `mostra` runs the window (exec by
// default; tests drive it).
std::optional<std::vector<RigaImportata>>
ArriviDaFile(db::Connection& conn, const std::function<void(frmImportaArrivi&)>& mostra = {});

} // namespace bn
