#pragma once

#include "base/Currency.h"

#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// One attribute of an article. The "direct" helpers find only an exact
// article code (blanks at both ends removed); the others go through the
// article lookup, silently, so a barcode or a code with variant suffixes is
// found too, and the lookup's character substitutions reach the caller's
// code. Values are bound; a failed query has been reported by ApriRecordset.

bool ArticoloHasDB(db::Connection& conn, const QString& codice);
QString DescrizioneArticolo(db::Connection& conn, const QString& codice);
QString DesBreveArticolo(db::Connection& conn, const QString& codice);
// The sales unit; "pz" when nothing is found.
QString UdmVendita(db::Connection& conn, QString& codice);
QString UnitaVendita(db::Connection& conn, QString& codice);
int16_t IvaArticolo(db::Connection& conn, QString& codice);
Currency PrezzoArticolo(db::Connection& conn, QString& codice);

// CodIvaArticolo: the article's VAT code with its rate and description;
// 0, rate 0 and "Codice IVA non trovato" when the article or its VAT code is
// missing; 0 and rate 0, description untouched, when the query fails.
int32_t CodIvaArticolo(db::Connection& conn, const QString& codice, double& aliquota, QString& descrizione);

// FormatoQuantita: the quantity with the decimals of its unit of measure
// ("#,##0" or "#,##0.000..."), or "0.00" for a unit UDM does not hold.
QString FormatoQuantita(db::Connection& conn, double quantita, const QString& unita);

// AggiungiCheckEan: the trimmed code followed by its EAN-13 check digit (a
// 12-digit code becomes a 13-digit EAN); unchanged but trimmed when the
// digit cannot be computed.
QString AggiungiCheckEan(const QString& codice);

} // namespace bn
