/*
 * Keeps one rule for the whole program and passes saved sale rows to it, answering nothing while
 * it is empty.
 */
#include "core/RighePagate.h"

namespace bn {

namespace {

FunzioneRighePagate& regola() {
    static FunzioneRighePagate f;
    return f;
}

} // namespace

void impostaRighePagate(FunzioneRighePagate funzione) { regola() = std::move(funzione); }

std::optional<RighePagate> CalcolaRighePagate(const std::vector<RigaSalvata>& righe) {
    if (!regola()) return std::nullopt;
    return regola()(righe);
}

} // namespace bn
