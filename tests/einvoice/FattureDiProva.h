#pragma once

#include "einvoice/FatturaElettronicaXml.h"

namespace bn::fe::test {

// Filled invoices shared by the writer's tests and the benchmark.

// A private buyer, one line: the smallest invoice the shop issues.
void fatturaPrivato(FatturaElettronicaXml& fe);
// Every block the writer knows, each with what it can hold.
void fatturaCompleta(FatturaElettronicaXml& fe);
// A shop's invoice with the given number of lines.
void fatturaConRighe(FatturaElettronicaXml& fe, int righe);

} // namespace bn::fe::test
