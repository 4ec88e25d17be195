/*
 * Keeps one program-wide check for electronic invoices, installed from outside and run on request,
 * and supplies the SQL condition for a document's cash rows.
 */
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

QString CondizioneCassaDocumento() {
    return QStringLiteral("CA_CODPV=? AND (CA_ID_VEN=? OR CA_ID_VEN IN (SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE "
                          "TV_CODPV=? AND TV_SC_ASS=? AND TV_STATO='F'))");
}

QStringList ControllaDocumentoFE(db::Connection& conn, const DocumentoFE& documento) {
    // Calling an empty std::function would throw, hence the test.
    return controllo() ? controllo()(conn, documento) : QStringList();
}

} // namespace bn
