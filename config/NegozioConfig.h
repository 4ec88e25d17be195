#pragma once

#include <QString>
#include <optional>

namespace bn {

namespace db {
class Connection;
}

// The store record as the configuration dialog shows it: the company data
// and captions of this installation's row of NEGOZI, the e-invoice seller
// data of the store values loaded at start-up or at the last save.
struct DatiNegozio {
    QString codPV, ragSoc, rigaMarchio, indirizzo, cap, citta, piva, tel, fax, mail, www, ultimaRiga;
    QString catMer1, catMer2;
    QString codiceFiscale, codDest, pec, provinciaRea, numeroRea, capitaleSociale;
    bool feAbilitata = false, socioUnico = false, liquidazione = false;
    QString regimeFiscale, sedeIndirizzo, sedeCap, sedeComune, sedeProvincia;
};

// Widths of the columns the boxes are limited to (0: unbounded).
int larghezzaColonnaNegozio(const QString& colonna);

// Fills the company boxes and the captions from the local row (empty when
// there is none) and the e-invoice boxes from the store values. False when
// the row could not be read.
bool leggiNegozio(db::Connection& conn, DatiNegozio& d);

// A required e-invoice field that is missing: the control to focus and the
// notice (shown as it stands).
struct CampoMancante {
    QString controllo;
    QString avviso;
};
// The seven checks, in order, made only when the e-invoice is enabled.
std::optional<CampoMancante> controllaDatiFE(const DatiNegozio& d);

// The checks made when the destination code and the PEC boxes are left.
bool codiceDestinazioneValido(const QString& testo);
bool pecValida(const QString& testo);

// The captions step: empty captions get their defaults (written back into
// `d`), both are written into the local row (added when missing) and into
// gNomeCatMer1/gNomeCatMer2. Throws on failure, with nothing written.
void salvaNomiCategorie(db::Connection& conn, DatiNegozio& d);

// The store step, one transaction: the local row (added when missing) gets
// every column. A new store code already held by another store's row is
// refused (the text is the notice; nothing written); a changed code moves
// the store-code setting, and no other table is touched. The store values
// are then loaded again. Throws on a database failure, with nothing written.
std::optional<QString> salvaNegozio(db::Connection& conn, const DatiNegozio& d);

} // namespace bn
