#pragma once

#include "base/Currency.h"

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// This installation's row of NEGOZI, loaded at start-up after the login and
// again after the configuration dialog saves it. Before the first load the
// values are empty, 0 or false.
extern QString gCodPV;
extern QString gRagioneSociale;
extern QString gIndirizzo;
extern QString gCitta;
extern QString gCAP;
extern QString gNomeCatMer1;
extern QString gNomeCatMer2;
extern bool gFidelityGenerale;
extern int32_t gPuntiEuro;
extern Currency gEuroPunti;
extern QString gAzCF;
extern QString gAzPartitaIva;
extern bool gAzFEAbil;
extern QString gAzCodiceDest;
extern QString gAzPEC;
extern QString gAzProvinciaREA;
extern QString gAzNumeroREA;
extern Currency gAzCapitaleSoc;
extern bool gAzSocioUnico;
extern bool gAzLiquidazione;
extern QString gAzRegimeFiscale;
extern QString gAzSedeIndirizzo;
extern QString gAzSedeCAP;
extern QString gAzSedeComune;
extern QString gAzSedeProvincia;
extern int32_t gNumeroChiusura;

enum class StoreRecordLoad {
    Loaded,
    NotOpened, // the table could not be read: the message is shown, the values keep their previous state
    NoRow,     // no row for this installation: the notice is shown and the program ends
};

// Reads the row of this installation (the store code Config/CodPV; when that
// is empty, the first row by store code, as a one-store installation has)
// into the values above, in column order. A Null column gives "", 0 or
// false. A value that cannot be converted (a flag holding "X", say) raises
// run-time error 13; the values read before it keep their new state.
StoreRecordLoad LeggiDatiPuntoVendita(db::Connection& conn);

// The code of the row LeggiDatiPuntoVendita reads, by the same rule, as the
// table holds it; a null text when there is no such row. Every writer of
// the local row finds it here.
QString CodiceNegozioLocale(db::Connection& conn);

// The number of the last fiscal closure recorded on the local row; 0 when
// none is, or there is no row.
int32_t NumeroChiusuraRegistrato(db::Connection& conn);
// Records the number of the fiscal closure the register made on the local
// row (in the caller's transaction, when one is open); other stores' rows
// keep theirs. gNumeroChiusura is the caller's to set once it is stored.
void ScriviNumeroChiusura(db::Connection& conn, int32_t numero);

} // namespace bn
