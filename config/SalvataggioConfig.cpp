#include "config/SalvataggioConfig.h"

namespace bn {

RisultatoSalvataggio eseguiSalvataggio(SegniModifica& segni, PassiSalvataggio& passi, bool pagineCaricate) {
    RisultatoSalvataggio r;
    const auto fine = [&r](const char* passo) {
        r.fermatoA = QString::fromLatin1(passo);
        return r;
    };
    if (!passi.amministratore()) return fine("diritti");
    if (!passi.connessione()) return fine("connessione");
    if (segni.db && passi.database() == EsitoPasso::Fine) return fine("database");
    // The captions live in the store row: only the backup keys are written
    // when the store page never loaded.
    if (segni.nomi && passi.nomi() == EsitoPasso::Fine) return fine("nomi");
    if (segni.generali) {
        if (passi.generali() == EsitoPasso::Fine) return fine("generali");
        r.registroApplicato = passi.registro();
    }
    if (pagineCaricate) {
        if (segni.negozio && passi.negozio() == EsitoPasso::Fine) return fine("negozio");
        if (segni.repartiTotali && passi.repartiTotali() == EsitoPasso::Fine) return fine("repartiTotali");
        if (segni.tasti && passi.tasti() == EsitoPasso::Fine) return fine("tasti");
        if (segni.pagine && passi.pagine() == EsitoPasso::Fine) return fine("pagine");
    }
    const bool nomi = segni.nomi;
    segni = SegniModifica{};
    segni.nomi = nomi;
    r.completo = true;
    return r;
}

RisultatoSalvataggio eseguiSalvataggioDatabase(PassiSalvataggio& passi) {
    RisultatoSalvataggio r;
    if (!passi.connessione()) {
        r.fermatoA = QStringLiteral("connessione");
        return r;
    }
    if (passi.database() == EsitoPasso::Fine) {
        r.fermatoA = QStringLiteral("database");
        return r;
    }
    r.completo = true;
    return r;
}

} // namespace bn
