#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn {

namespace db {
class Connection;
}

// The counter kinds of table NUMERATORI.
namespace tiponumeratore {
inline constexpr int32_t Fatture = 0;          // NUMFAT
inline constexpr int32_t NoteCredito = 1;      // NUMNOTCRE
inline constexpr int32_t BuoniReso = 2;        // NUMBUONORESO
inline constexpr int32_t OrdiniFornitori = 3;  // NUMORDFOR
inline constexpr int32_t Scontrini = 4;        // NUMSCO<gNumeroRDC>
inline constexpr int32_t DDT = 5;              // NUMDDT
inline constexpr int32_t RicevuteFiscali = 6;  // NUMRICFIS
inline constexpr int32_t OrdiniClienti = 7;    // NUMORDCLI
inline constexpr int32_t FattureDifferite = 8; // NUMFATDIF
inline constexpr int32_t FattureTaxFree = 9;   // NUMFATTF
inline constexpr int32_t FatturePA = 10;       // NUMFATTPA
} // namespace tiponumeratore

// The column of a counter kind; empty for a kind outside 0 to 10.
QString colonnaNumeratore(int32_t tipo);

// Numeratore: the next number of a counter (its last number plus 1, an empty
// column counting as 0). With avanza the number is stored as the counter's
// last number before the call returns, in one statement inside a
// transaction, so two workstations never get the same number; without it
// nothing is stored. A kind outside 0 to 10 shows "Tipo numeratore non
// gestito" and gives 0; a database failure is shown and gives 0 (nothing is
// stored then).
int32_t Numeratore(db::Connection& conn, int32_t tipo, bool avanza);

// The advance of a counter asked for ahead (see db::Connection::prefetchWrite),
// where the connection reads ahead: it goes with the next statement, and the
// next Numeratore(conn, tipo, true) takes its number. The transaction then
// refuses to commit until that call is made.
void PreparaNumeratore(db::Connection& conn, int32_t tipo);

// FormattaNumeroDocumento: the printed number of an invoice or credit note in
// the numbering format gTipoNumeratoreFatture (0 "0123", 1 "123/2024",
// 2 "123/24", 3 "2024/123", 4 "24/123", 5 "24000123", any other "").
QString FormattaNumeroDocumento(int32_t numero, const QDateTime& data);

// CheckChiusureAnnuali: at start-up, warns when no invoice of the current year
// exists but the invoice counters were not reset. Changes nothing and never
// raises to its caller.
void CheckChiusureAnnuali(db::Connection& conn);

} // namespace bn
