#pragma once

#include <QString>
#include <cstdint>

namespace bn {

// The answer of the separate register program after a document, read from
// the data folder (names found without regard to case; n is gNumeroRDC):
//   lastsco<n>.txt  line 1: closure and receipt number, 4 digits each
//                   (any other length: 0 and 0); line 2 (optional): the
//                   register's serial number, "--" for none
//   RESULT<n>.res   line 2 from its 8th character: the result code, above 0
//                   the document failed; line 3 (optional): the error text
// The register program writes each answer file complete under another name
// and renames it (as the main program writes SCONTR<n>.TXT), and writes
// lastsco<n>.txt before RESULT<n>.res; the main program deletes both once
// read. Settings, in tavoro.ini of the data folder, section GENERALE:
//   ATTESAFILENUMEROSCONTRINO  seconds to wait for lastsco<n>.txt (10)
//   RDCSYNC                    "1": wait for RESULT<n>.res (synchronised)
// Every wait processes window events and ends: on time-out with the
// question that lets the operator try again or give up.

// Collects the answer after a sale and fills gNumeroUltimoScontrino,
// gNumeroChiusura and gMatricolaRDC. True only when the register program
// answered that the document was printed: synchronised, a result file
// without error; otherwise, a last-receipt file. A document that failed
// leaves the three values as they were.
bool CheckRDCSync();
// True as soon as lastsco<n>.txt exists; false after ATTESAFILENUMEROSCONTRINO seconds.
bool AttendiLastSco();
// The receipt number of lastsco<n>.txt; 0 when missing, not 8 characters,
// or the operator stops waiting for a file the program holds.
int16_t AttendiRisposta();
// The closure number of lastsco<n>.txt; 0 when missing, not 8 characters,
// or unreadable.
int32_t LeggiChiusura();
// Line 2 of lastsco<n>.txt, empty when missing; a failure is thrown.
QString LeggiLastSco();

// With the marker file attendiscontrino.txt in the data folder: waits until
// the register program has taken SCONTR<n>.TXT; when it does not within the
// answer time the operator may wait again (Retry) or give up (false).
// Without the marker: true at once.
bool AttendiPresaScontrino(int16_t NumeroRDC);

} // namespace bn
