#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace bn {

namespace db {
class Connection;
class Recordset;
} // namespace db

// What the article lookup asks the new-barcode window when a code matches
// nothing and the caller lets it offer an association.
struct RichiestaNuovoBarcode {
    db::Connection* conn = nullptr;
    // The code to associate (shown in lbBarcode), blanks removed.
    QString codice;
    // Whether the variant-2 list is reset and read (two-level and plain places).
    bool usaSpec2 = true;
    // Shown as a modal dialog (an exact barcode whose article is missing, in
    // the two-level mode); otherwise without modality.
    bool modale = false;
};

// The window's answer for this request only: a confirmation of an earlier
// association never counts for a new one.
struct RispostaNuovoBarcode {
    bool confermato = false; // the window's Tag was "OK"
    QString articolo;        // txCodice
    QString voceSpec1;       // the chosen cbSpec1 item ("" when none)
    QString voceSpec2;       // the chosen cbSpec2 item ("" when none)
    QString quantita;        // txQuantità as typed
};

using FinestraNuovoBarcode = std::function<RispostaNuovoBarcode(const RichiestaNuovoBarcode&)>;

// The articles area installs its new-barcode window here. Until one is
// installed the association is not offered, so an unknown code gets the
// not-found notice.
void setFinestraNuovoBarcode(FinestraNuovoBarcode finestra);

// CercaArticolo: finds the article a typed or scanned text stands for, by
// article code, main barcode, a further barcode of table BARCODE (exact, or
// without its check digit where CONFIG/NOCHECKCONTROL is "1"), or a code
// followed by "_" and the variant codes; the character substitutions of
// CONFIG/SOSTITUZIONIBARCODE and gSostituzioniBarcode are applied to Codice
// (and stay there) before the barcode searches. On true RsArticolo is open on
// the article's row, with every ARTICOLI column and FIDSCONTO, FIDPUNTI,
// CM1_SCONTO, CM2_SCONTO, CM1_PUNTI and CM2_PUNTI (found by a further
// barcode, the BARCODE row's BC_ARTICOLO, BC_SPEC1, BC_SPEC2 and BC_QUANTITA
// follow, read with the article in one go); Spec1, Spec2 and Quantita
// are set as the way it was found says. On false RsArticolo must not be
// read; "Codice o barcode inesistenti" has been shown unless Silenzioso,
// which becomes true when the operator cancels the new-barcode window.
// Every value is bound.
bool CercaArticolo(db::Connection& Connessione, db::Recordset& RsArticolo, QString& Codice, QString& Spec1,
                   QString& Spec2, double& Quantita, bool ProponiAbbinamento, bool& Silenzioso);
// The same, with the article's promotion price on PromozioniAl read in the
// same statement: column PROMO_PREZZO, the first promotion (by PP_ID) whose
// period holds the day, null without one.
bool CercaArticolo(db::Connection& Connessione, db::Recordset& RsArticolo, QString& Codice, QString& Spec1,
                   QString& Spec2, double& Quantita, bool ProponiAbbinamento, bool& Silenzioso,
                   const QDate& PromozioniAl);

namespace services {
// The lookup as the readers that must not stop for an operator call it:
// no new-barcode window, no notice.
// A valid promozioniAl adds PROMO_PREZZO as above.
bool cercaArticoloSilenzioso(db::Connection& conn, db::Recordset& rs, QString& codice,
                             const QDate& promozioniAl = QDate());
} // namespace services

} // namespace bn
