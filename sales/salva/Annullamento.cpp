// The undo of a stored sale: the header read in the caller's transaction,
// then each stage's check and undo, in the reverse order of the save.
#include "sales/salva/Annullamento.h"

#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <optional>

namespace bn {

namespace {

std::optional<VenditaRegistrata> leggiTestata(db::Connection& conn, int32_t id) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_TIPODOC, TV_NUMDOC, TV_STATO, TV_OPERATORE FROM MOVIMENTI_TESTATE "
                           "WHERE TV_CODPV=? AND TV_ID=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    if (rs.eof()) return std::nullopt;
    VenditaRegistrata v;
    v.id = id;
    v.tipoDoc = rs.text(QStringLiteral("TV_TIPODOC"));
    v.numDoc = rs.integer(QStringLiteral("TV_NUMDOC"));
    v.stato = rs.text(QStringLiteral("TV_STATO"));
    v.operatore = rs.text(QStringLiteral("TV_OPERATORE"));
    return v;
}

} // namespace

QString VerificaAnnulloVendita(db::Connection& conn, int32_t idVendita) {
    const std::optional<VenditaRegistrata> v = leggiTestata(conn, idVendita);
    if (!v) return QString();
    QString motivo = VerificaAnnulloTestata(conn, *v);
    if (motivo.isEmpty()) motivo = VerificaAnnulloRighe(conn, *v);
    return motivo;
}

bool AnnullaEffettiVendita(db::Connection& conn, int32_t idVendita) {
    const std::optional<VenditaRegistrata> v = leggiTestata(conn, idVendita);
    if (!v) return false;
    // The save's stages ran: header, points, payments, rows and the order
    // they took, table (which has nothing to undo). The undo runs them
    // backwards.
    AnnullaEvasioneOrdine(conn, *v);
    AnnullaRigheVendita(conn, *v);
    AnnullaPagamenti(conn, *v);
    AnnullaPuntiFedelta(conn, *v);
    AnnullaTestata(conn, *v);
    return true;
}

} // namespace bn
