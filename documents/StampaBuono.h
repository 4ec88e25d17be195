#pragma once

#include "documents/CampiDocumento.h"

#include "base/Currency.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace bn {

// The returned (negative quantity) or bought (positive) rows of a return
// voucher, subtotal rows excluded, with the VAT rate of their department;
// the list is emptied first and `totale` is the sum of their totals.
// False when the query did not open.
bool CaricaRigheBuono(db::Connection& conn, const QString& codPV, int32_t numVen, bool resi, RigheStampa& righe,
                      Currency& totale);

// The voucher code: the return-voucher prefix, the number in nine digits
// and the EAN-13 check digit.
QString CodiceBuono(const RecordDocumento& record);

// The report fields of "buonoreso.mod": the returned rows and their total,
// a blank line, the heading and captions of the bought goods, the bought
// rows and their total; the voucher value on the last tail.
class CampiBuono {
public:
    db::Connection* conn = nullptr;
    ImpostaCampo imposta;
    RecordDocumento record;
    RigheStampa resi;
    RigheStampa acquistati;
    int32_t rigaCorrente = 1;
    int32_t faseCorpo = 0;
    Currency totaleReso;
    Currency totaleAcquistato;

    // Before every run.
    void azzera();
    void inizio(vistora::Head& head);
    void rigaCorpo(vistora::Body& body, bool& nessunaAltraRiga);
    void piedeUltimaPagina(vistora::Tail& tail);

private:
    void riga(vistora::Body& body, const QStringList& valori);
};

// The voucher's register text, W columns wide by the register model (40 for
// model 27, 45 for 30, 30 for the others), without its opening, barcode and
// closing records: the lines before the barcode and those after it.
struct TestoBuono {
    QStringList primaDelCodice;
    QStringList dopoIlCodice;
};
TestoBuono TestoBuonoRegistratore(db::Connection& conn, const RecordDocumento& record, const RigheStampa& resi,
                                  const RigheStampa& acquistati, Currency totaleReso, Currency totaleAcquistato);

} // namespace bn
