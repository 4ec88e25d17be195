#pragma once

#include "warehouse/RigheEsterne.h"

#include <functional>

namespace bn {

class frmAssortimento;

// The warehouse pages' size-and-colour grid through the articles' window:
// the request's article and cells shown, the confirmed grid given back as
// cells. `mostra` runs the window (exec by default; tests drive it).
RispostaAssortimento AssortimentoDaGriglia(db::Connection& conn, const RichiestaAssortimento& richiesta,
                                           const std::function<void(frmAssortimento&)>& mostra = {});

} // namespace bn
