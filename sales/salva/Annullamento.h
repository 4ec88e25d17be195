#pragma once

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// The undo of a stored sale, stage by stage: each stage of the save that
// writes an effect has its undo beside it, in the same file, so that an
// effect added to a stage is undone by the same hands. All of it runs in
// the caller's transaction, under the sales tables' locks; the checks come
// first and write nothing, so a sale that cannot be undone whole is left as
// it stands.

// What the undo reads of the sale's header (this store's, gCodPV).
struct VenditaRegistrata {
    int32_t id = 0;
    QString tipoDoc;
    int64_t numDoc = 0;
    QString stato;
    QString operatore;
};

// Header (Testata.cpp): a return voucher the document issued and a later
// sale used cannot be taken back. The undo deletes the header.
QString VerificaAnnulloTestata(db::Connection& conn, const VenditaRegistrata& v);
void AnnullaTestata(db::Connection& conn, const VenditaRegistrata& v);

// Loyalty points (PuntiFedelta.cpp): the sale's row goes while unused;
// points already spent are taken back by a row of the opposite sign.
void AnnullaPuntiFedelta(db::Connection& conn, const VenditaRegistrata& v);

// Payments (Pagamenti.cpp): every return voucher taken as a payment line is
// free again; the cash rows go.
void AnnullaPagamenti(db::Connection& conn, const VenditaRegistrata& v);
// The voucher of that number, marked used by the sale of v, free again.
void LiberaBuonoUsato(db::Connection& conn, int64_t numero, const VenditaRegistrata& v);

// Rows (RigheVendita.cpp): a prepaid card must still hold what the sale
// loaded on it, a customer's package what the sale added to it. The undo
// gives the stock back as the save took it, frees the vouchers taken as
// rows, takes the card movements and the package entries back and deletes
// the rows.
QString VerificaAnnulloRighe(db::Connection& conn, const VenditaRegistrata& v);
void AnnullaRigheVendita(db::Connection& conn, const VenditaRegistrata& v);

// Customer order (OrdineEvaso.cpp): the rows the sale took of the order it
// was loaded from are owed and committed again as the sale found them; a row
// the order no longer holds as the sale left it (the order edited or
// deleted since) stays as it is.
void AnnullaEvasioneOrdine(db::Connection& conn, const VenditaRegistrata& v);

// The restaurant table a sale paid (TavoloPagato.cpp) has nothing to undo:
// its dishes were served, and the table's bill stays closed.

// The whole sale of that id, in the reverse order of the save; the header
// is read in the caller's transaction. VerificaAnnulloVendita gives why the
// sale cannot be undone whole, empty when it can; AnnullaEffettiVendita
// undoes it (false: the header is gone). Failures throw.
QString VerificaAnnulloVendita(db::Connection& conn, int32_t idVendita);
bool AnnullaEffettiVendita(db::Connection& conn, int32_t idVendita);

} // namespace bn
