/*
 * Turns the texts of a table's order list into its bill and VAT summary, without touching the
 * database. The department totals are the shared state: Totalizza refills them from the rows, the
 * caller then sets each one's VAT code, and RiepilogoIva groups them by that code. The order
 * matters, since the summary reads both the totals and the codes.
 */
#include "sales/restaurant/ContoTavolo.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ImportiDigitati.h"
#include "core/ProgramState.h"
#include "core/services/Iva.h"

#include <cmath>

namespace bn::ristorante {

int32_t RigaOrdine::reparto() const {
    bool ok = false;
    const int32_t r = col[0].trimmed().toInt(&ok);
    // A blank or unreadable text thus makes the row count as a course header.
    return ok ? r : -1;
}

double PuntiRiga(const QString& testo) {
    const QString t = testo.trimmed();
    int fine = 0;
    if (fine < t.size() && (t[fine] == QLatin1Char('-') || t[fine] == QLatin1Char('+'))) ++fine;
    bool punto = false;
    // Stops at the second point or any other character: "2.5.1" gives 2.5 and "3,5" gives 3.
    while (fine < t.size() && (t[fine].isDigit() || (!punto && t[fine] == QLatin1Char('.')))) {
        if (t[fine] == QLatin1Char('.')) punto = true;
        ++fine;
    }
    bool ok = false;
    const double v = t.left(fine).toDouble(&ok);
    return ok ? v : 0.0;
}

Conto Totalizza(const std::vector<RigaOrdine>& righe, const QString& testoSconto, bool clienteConCarta,
                Reparti& reparti) {
    // CodIva is left as it was; only the number and total restart.
    for (TotaleReparto& r : reparti) {
        r.IDReparto = 0;
        r.Totale = Currency();
    }
    Conto c;
    for (const RigaOrdine& riga : righe) {
        const Currency importo = Currency::fromDouble(LeggiNumero(riga.col[6]));
        c.righe += importo;
        const int32_t d = riga.reparto();
        if (d >= 0 && d < static_cast<int32_t>(reparti.size())) {
            reparti[d].Totale += importo;
            reparti[d].IDReparto = d;
        }
        // Rounded down row by row: 1.5 units at 3 points give 4, so two such rows give 8, not 9.
        if (clienteConCarta)
            c.punti += static_cast<int64_t>(std::floor(LeggiNumero(riga.col[2]) * PuntiRiga(riga.col[7])));
    }
    // Typed as every amount at the till: in hundredths when so set.
    const Currency scritto = Currency::fromDouble(ImportoDigitato(testoSconto));
    c.testoSconto = Format(scritto, gFormatoValuta);
    // A discount equal to the rows' total is accepted and leaves 0 to pay; a negative one stays in
    // the text but is not applied.
    if (scritto > Currency()) {
        if (scritto > c.righe) {
            c.testoSconto = Format(Currency(), gFormatoValuta);
            c.scontoRifiutato = true;
        } else {
            c.sconto = scritto;
        }
    }
    c.totale = c.righe - c.sconto;
    return c;
}

std::array<bool, 8> RepartiPresenti(const std::vector<RigaOrdine>& righe) {
    std::array<bool, 8> presenti{};
    for (const RigaOrdine& riga : righe) {
        const int32_t d = riga.reparto();
        // Course headers answer -1, which must not become an index.
        if (d >= 0 && d < 8) presenti[d] = true;
    }
    return presenti;
}

SlotsIva RiepilogoIva(const Reparti& reparti, const std::array<bool, 8>& trovato,
                      const std::function<double(int32_t)>& aliquota,
                      const std::function<QString(int32_t)>& descrizione) {
    SlotsIva caselle;
    for (size_t d = 0; d < reparti.size(); ++d) {
        const TotaleReparto& r = reparti[d];
        if (r.Totale == Currency() || !trovato[d]) continue;
        const double a = aliquota(r.CodIva);
        const Currency imposta = r.Totale - ScorporaIva(r.Totale, a, false);
        // Slots fill from the front, so the first free one proves the code is new. Eight
        // departments can't need more than eight slots.
        for (SlotIva& s : caselle) {
            if (s.codice && *s.codice == r.CodIva) {
                s.totale += r.Totale;
                s.imposta += imposta;
                break;
            }
            if (!s.codice) {
                s.codice = r.CodIva;
                s.descrizione = descrizione(r.CodIva);
                s.aliquota = a;
                s.totale = r.Totale;
                s.imposta = imposta;
                break;
            }
        }
    }
    return caselle;
}

} // namespace bn::ristorante
