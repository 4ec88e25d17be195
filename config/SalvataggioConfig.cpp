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
    const bool nuovo = passi.databaseNuovo();
    // A new database gets the whole window; the marks stay as they are
    // until the save has reached its end.
    SegniModifica s = segni;
    if (nuovo) s.nomi = s.negozio = s.repartiTotali = s.tasti = s.pagine = true;
    const auto fallito = [&](const char* passo) {
        if (nuovo) passi.scartaDatabaseNuovo();
        return fine(passo);
    };
    if (s.db && !nuovo && passi.database() == EsitoPasso::Fine) return fine("database");
    // The captions live in the store row: only the backup keys are written
    // when the store page never loaded.
    if (s.nomi && passi.nomi() == EsitoPasso::Fine) return fallito("nomi");
    if (s.generali) {
        if (passi.generali() == EsitoPasso::Fine) return fallito("generali");
        r.registroApplicato = passi.registro();
    }
    if (pagineCaricate) {
        if (s.negozio && passi.negozio() == EsitoPasso::Fine) return fallito("negozio");
        if (s.repartiTotali && passi.repartiTotali() == EsitoPasso::Fine) return fallito("repartiTotali");
        if (s.tasti && passi.tasti() == EsitoPasso::Fine) return fallito("tasti");
        if (s.pagine && passi.pagine() == EsitoPasso::Fine) return fallito("pagine");
    }
    // Only a database made whole is named by the settings.
    if (nuovo && passi.database() == EsitoPasso::Fine) return fallito("database");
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
        if (passi.databaseNuovo()) passi.scartaDatabaseNuovo();
        r.fermatoA = QStringLiteral("database");
        return r;
    }
    r.completo = true;
    return r;
}

} // namespace bn
