#pragma once

#include "register/drivers/common/SegnalazioniDriver.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn {

// Register commands outside a sale. Each reads the register mode at the
// call (ModoRegistratore) and either calls the front the register host
// holds or writes a short exchange file of its own. Each gives true only
// when the command reached the register: in mode 1 the register answered
// 0; in mode 2 the exchange file was handed over. A driver failure is shown
// through the common error box and gives false.

// Opens the cash drawer.
bool ApriCassetto(int16_t& NumeroRDC);
// Asks for confirmation, then the VAT journal (with ReportIVA/CONFIG not 0)
// and the fiscal (Z) closure. With no register the operator is told to
// close by hand and the result is true. A closure the register refused is
// "errore nella chiusura di cassa" and false.
bool ChiusuraFiscale(int16_t& NumeroRDC);
// Reprints the last receipt.
bool RistampaUltimoScontrino();
// A fiscal-memory report: kind 0 stop, 2 closures by dates or numbers, 5
// totals by closure numbers, 6 totals by dates. A date counts when it is
// after the zero date-time, a number when it is above 0.
bool RichiediMemoriaFiscale(int32_t Tipo, QDateTime& DataInizio, QDateTime& DataFine, int32_t& NumeroInizio,
                            int32_t& NumeroFine);
// Shows the text and "TOTALE" with the amount text (already formatted) on
// the customer display of the register.
bool DisplayTotale(QString Testo, QString Importo);
// True unless the register mode is 0.
bool RegistratoreAbilitato(int16_t NumeroRDC);

// The display text without lower-case accented vowels, and the second line
// "TOTALE " with the amount right-aligned in 13 characters.
QString testoDisplay(const QString& testo);
QString rigaTotaleDisplay(const QString& importo);

} // namespace bn
