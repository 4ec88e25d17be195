/*
 * Converts between document rows and what the grid and the import exchange with them.
 * celleAssortimento gives the grid its opening quantities and applicaAssortimento puts its answer
 * back into the list, while righeImportate builds rows from imported descriptions, with
 * codiceVariante finding the ids. Results are new containers; the lists passed in stay untouched.
 */
#include "warehouse/RigheEsterne.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"

namespace bn {

std::map<std::pair<QString, QString>, QString> celleAssortimento(const std::vector<RigaDocumento>& righe,
                                                                 const QString& articolo) {
    std::map<std::pair<QString, QString>, QString> out;
    const QString a = articolo.trimmed().toUpper();
    for (const RigaDocumento& r : righe)
        if (r.codice.trimmed().toUpper() == a && !r.spec1.isEmpty() && !r.spec2.isEmpty())
            out[{r.spec1, r.spec2}] = CStr(LeggiNumero(r.quantita));
    return out;
}

std::vector<RigaDocumento> applicaAssortimento(const std::vector<RigaDocumento>& righe, const RispostaAssortimento& g) {
    if (!g.confermato || g.articolo.trimmed().isEmpty() || g.chiaviRighe.isEmpty()) return righe;
    const QString a = g.articolo.trimmed().toUpper();
    auto contiene = [](const QStringList& chiavi, const QString& k) {
        for (const QString& c : chiavi)
            if (c.toUpper() == k.toUpper()) return true;
        return false;
    };
    std::vector<RigaDocumento> out;
    for (const RigaDocumento& r : righe) {
        const bool sostituita = r.codice.toUpper() == a && !r.spec1.isEmpty() && !r.spec2.isEmpty() &&
                                contiene(g.chiaviRighe, r.spec1) && contiene(g.chiaviColonne, r.spec2);
        if (!sostituita) out.push_back(r);
    }
    // The old rows are already gone, so a cell changed from 3 to 5 comes back as one new row at
    // the end of the list, and a cell set to 0 just disappears.
    for (const RispostaAssortimento::Cella& c : g.celle)
        if (c.quantita > 0)
            out.push_back({a, g.descrizione, c.desSpec1, c.desSpec2, CStr(c.quantita), g.costo, c.spec1, c.spec2});
    return out;
}

// The ORDER BY makes the lowest id win when descriptions repeat; a level other than 1 reads SPEC2.
QString codiceVariante(db::Connection& conn, int livello, const QString& descrizione) {
    if (descrizione.isEmpty()) return QString();
    return conn
        .scalar(livello == 1 ? QStringLiteral("SELECT SP1_ID FROM SPEC1 WHERE SP1_DESCRIZIONE=? ORDER BY SP1_ID")
                             : QStringLiteral("SELECT SP2_ID FROM SPEC2 WHERE SP2_DESCRIZIONE=? ORDER BY SP2_ID"),
                {descrizione})
        .toString();
}

std::vector<RigaDocumento> righeImportate(db::Connection& conn, const std::vector<RigaImportata>& righe) {
    std::vector<RigaDocumento> out;
    out.reserve(righe.size());
    // A row without variants costs no query, as codiceVariante returns early on an empty
    // description.
    for (const RigaImportata& r : righe)
        out.push_back({r.codice, r.descrizione, r.sp1, r.sp2, r.quantita.toString(), r.costo.toString(),
                       codiceVariante(conn, 1, r.sp1), codiceVariante(conn, 2, r.sp2)});
    return out;
}

} // namespace bn
