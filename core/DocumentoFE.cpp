#include "core/DocumentoFE.h"

namespace bn {

namespace {

FunzioneControlloDocumentoFE& controllo() {
    static FunzioneControlloDocumentoFE f;
    return f;
}

} // namespace

void impostaControlloDocumentoFE(FunzioneControlloDocumentoFE funzione) {
    controllo() = std::move(funzione);
}

QStringList ControllaDocumentoFE(db::Connection& conn, const DocumentoFE& documento) {
    return controllo() ? controllo()(conn, documento) : QStringList();
}

} // namespace bn
