#pragma once

#include "shell/FinestreClienti.h"

namespace bn::clienti {

// The customer windows as the sales screen uses them (installed by the
// program's start-up into finestreClienti()).
QString nuovoClienteDaVendita();
void usaPuntiDaVendita(const QString& testoCliente);
QString cercaClienteDaVendita(bool soloClienti);
int checkCardDaVendita(db::Connection& conn, const QString& codice, VenditaRicarica& vendita);

// Puts the three above into finestreClienti().
void installaFinestreVendita();

} // namespace bn::clienti
