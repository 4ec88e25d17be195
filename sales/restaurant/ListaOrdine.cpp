/*
 * Holds a table's order as one flat list, where a negative department in column 0 marks a course
 * header and the rows below it are its dishes. Additions and changes are prepared in the text
 * editor, and UpdateRow writes them into the list, recomputing the amount, and then empties the
 * editor. Column 10 carries the kitchen mark: sending sets it, cancelling clears it, and a reprint
 * finds its course from it. No course keeps a list of its dishes, so row order alone decides which
 * course a dish belongs to.
 */
#include "sales/restaurant/ListaOrdine.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"

namespace bn::ristorante {

namespace {

QString importo(double valore) {
    return Format(Currency::fromDouble(valore), gFormatoValuta);
}

// `sm` is a percentage on the unit price, negative for a discount: 2 at 10.00 with -10 gives
// 18.00.
double totaleRiga(double quantita, double prezzo, double sm) {
    return quantita * (prezzo + prezzo * sm / 100.0);
}

bool uguale(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Column 10 is not copied, since the editor has no place for it. On an empty list -1 becomes 0 and
// is refused.
bool ListaOrdine::ReadRow(int riga) {
    if (riga == -1) riga = static_cast<int>(righe.size());
    if (riga < 1 || riga > static_cast<int>(righe.size())) return false;
    for (size_t c = 0; c < editor.size(); ++c)
        editor[c] = righe[riga - 1].col[c];
    return true;
}

// The selection is dropped because the rows below the removed one move up by one.
void ListaOrdine::DeleteRow(int riga) {
    if (riga >= 1 && riga <= static_cast<int>(righe.size())) righe.erase(righe.begin() + (riga - 1));
    selezionata = 0;
    modificata = true;
}

// The -1 department lets CambiaRiga refuse an editor that holds no dish.
void ListaOrdine::svuotaEditor() {
    editor.fill(QString());
    editor[0] = QStringLiteral("-1");
}

int ListaOrdine::portate() const {
    int n = 0;
    for (const RigaOrdine& r : righe)
        if (r.portata()) ++n;
    return n;
}

// Two headers present give "PORTATA 3". The header passes through UpdateRow like a dish, so its
// place follows the selection too.
void ListaOrdine::NuovaPortata() {
    if (!righe.empty() && righe.back().portata()) return;
    editor.fill(QString());
    editor[0] = QStringLiteral("-1");
    editor[3] = editor[9] = QStringLiteral("PORTATA ") + QString::number(portate() + 1);
    int riga = -1;
    UpdateRow(riga);
}

bool ListaOrdine::UpdateRow(int& riga) {
    bool scritta = false;
    if (storno) {
        // The first dish from the top with the editor's code and text, and
        // something left to take back.
        auto it = std::find_if(righe.begin(), righe.end(), [&](const RigaOrdine& r) {
            return uguale(r.col[1], editor[1]) && uguale(r.col[3], editor[3]) && LeggiNumero(r.col[2]) > 0;
        });
        if (it == righe.end()) {
            if (avvisa) avvisa(QStringLiteral("Impossibile storno: piatto non trovato nella lista"));
        } else {
            // A storno takes back one unit: 3 becomes 2 with its amount recomputed, while a
            // quantity of 1 or less removes the row.
            const double q = LeggiNumero(it->col[2]);
            if (q > 1) {
                it->col[2] = CStr(q - 1);
                it->col[6] = importo(totaleRiga(q - 1, LeggiNumero(it->col[4]), LeggiNumero(it->col[5])));
            } else {
                righe.erase(it);
            }
            modificata = true;
            scritta = true;
        }
    } else {
        const double quantita = LeggiNumero(editor[2]);
        // The same article on the other rows counts against the stock, but the row being
        // overwritten does not, as its quantity is about to be replaced. With stock 10, minimum 2,
        // 5 on other rows and 4 typed, 11 exceeds 10 and the question is asked. Without a `chiedi`
        // handler the answer is No.
        if (giacenza && quantita > 0) {
            double altre = 0;
            for (size_t i = 0; i < righe.size(); ++i)
                if (static_cast<int>(i) + 1 != riga && uguale(righe[i].col[1], editor[1]))
                    altre += LeggiNumero(righe[i].col[2]);
            const auto [scorta, minima] = giacenza(editor[1]);
            if (scorta < quantita + altre + minima) {
                const bool avanti =
                    chiedi && chiedi(QStringLiteral("Articolo sottoscorta (giac.: ") + CStr(scorta) +
                                     QStringLiteral("). Proseguo ugualmente?"));
                // Leaving here keeps the editor and the selection, so the entry can still be
                // corrected.
                if (!avanti) return false;
            }
        }
        if (editor[9].trimmed().isEmpty()) editor[9] = editor[3];
        if (editor[3].trimmed().isEmpty()) editor[3] = editor[9];
        const double sm = LeggiNumero(editor[5]);
        editor[6] = importo(totaleRiga(quantita, LeggiNumero(editor[4]), sm));
        // A header gets only its department, code, quantity and texts; the price columns are for
        // dishes. Column 10 is never written here, so correcting a dish already sent keeps its
        // kitchen mark.
        const bool piatto = RigaOrdine{{editor[0]}}.reparto() >= 0;
        auto scrivi = [&](RigaOrdine& r) {
            for (int c : {0, 1, 2, 3, 9})
                r.col[c] = editor[c];
            if (piatto) {
                for (int c : {4, 6, 7, 8})
                    r.col[c] = editor[c];
                r.col[5] = CStr(sm);
            }
        };
        if (riga == -1) {
            // The default is the end of the list. With rows header, dish, header and row 1
            // selected, the new row takes position 3 and pushes the second header to 4.
            int posizione = static_cast<int>(righe.size()) + 1;
            if (selezionata >= 1 && selezionata <= static_cast<int>(righe.size()) &&
                righe[selezionata - 1].portata()) {
                // A dish chosen with a course selected ends that course.
                for (int i = selezionata + 1; i <= static_cast<int>(righe.size()); ++i)
                    if (righe[i - 1].portata()) {
                        posizione = i;
                        break;
                    }
            }
            RigaOrdine nuova;
            scrivi(nuova);
            righe.insert(righe.begin() + (posizione - 1), nuova);
            riga = posizione;
        } else if (riga >= 1 && riga <= static_cast<int>(righe.size())) {
            scrivi(righe[riga - 1]);
        }
        modificata = true;
        selezionata = 0;
        scritta = true;
    }
    // Storno mode lasts for one call, whether or not a dish was found.
    storno = false;
    svuotaEditor();
    return scritta;
}

// One pass from the top marks unsent rows and ends at the first header met after a newly marked
// dish, so one call sends one course. If a waiting header was passed, that course is sent;
// otherwise the marked dishes are late additions and are moved into a new course.
ListaOrdine::Invio ListaOrdine::AvviaPortata() {
    Invio invio;
    std::vector<int> marcati;
    const QString segno = QStringLiteral("*");
    for (int i = 1; i <= static_cast<int>(righe.size()); ++i) {
        RigaOrdine& r = righe[i - 1];
        if (!r.portata()) {
            if (r.col[10].isEmpty()) {
                r.col[10] = segno;
                marcati.push_back(i);
            }
            continue;
        }
        if (!marcati.empty()) break;
        // A waiting header with no dishes does not stop the scan: it is marked too, and the next
        // waiting header replaces it as the course sent.
        if (r.col[10].isEmpty()) {
            invio.intestazione = i;
            invio.portata = r.col[3];
            r.col[10] = segno;
        }
    }
    if (invio.intestazione == 0) {
        if (marcati.empty()) return invio;
        // Dishes added to a course already sent (or ordered before any
        // course) go to the kitchen as a course of their own, named, after
        // the courses sent and before the first one waiting: the ticket
        // names it, and the reprint and the cancel find it as the last
        // course sent.
        std::vector<RigaOrdine> piatti;
        // Going backwards keeps the positions still to visit valid after each erase, and inserting
        // at the front restores the order of the dishes.
        for (auto it = marcati.rbegin(); it != marcati.rend(); ++it) {
            piatti.insert(piatti.begin(), righe[*it - 1]);
            righe.erase(righe.begin() + (*it - 1));
        }
        // Stops at the first waiting header, or one past the end. With a sent course in rows 1-3,
        // a late dish in 4 and a waiting "PORTATA 2" in 5, the new "PORTATA 3" goes to row 4, its
        // dish to 5 and the waiting header to 6.
        int fine = 1;
        while (fine <= static_cast<int>(righe.size()) && !(righe[fine - 1].portata() && !righe[fine - 1].inviata()))
            ++fine;
        RigaOrdine testa;
        testa.col[0] = QStringLiteral("-1");
        testa.col[3] = testa.col[9] = QStringLiteral("PORTATA ") + QString::number(portate() + 1);
        testa.col[10] = segno;
        piatti.insert(piatti.begin(), testa);
        righe.insert(righe.begin() + (fine - 1), piatti.begin(), piatti.end());
        invio.intestazione = fine;
        invio.portata = testa.col[3];
        for (int i = 1; i < static_cast<int>(piatti.size()); ++i) invio.piatti.push_back(fine + i);
        return invio;
    }
    for (int i = invio.intestazione + 1; i <= static_cast<int>(righe.size()) && righe[i - 1].inviata(); ++i)
        if (!righe[i - 1].portata()) invio.piatti.push_back(i);
    return invio;
}

// Clears from the last sent header down to the first unmarked row, so courses above it keep their
// marks and a further call can cancel the one before.
bool ListaOrdine::AnnullaInvio() {
    int a = 0;
    for (int i = static_cast<int>(righe.size()); i >= 1; --i)
        if (righe[i - 1].portata() && righe[i - 1].inviata()) {
            a = i;
            break;
        }
    if (a > 0)
        for (int i = a; i <= static_cast<int>(righe.size()) && righe[i - 1].inviata(); ++i)
            righe[i - 1].col[10].clear();
    return std::any_of(righe.begin(), righe.end(),
                       [](const RigaOrdine& r) { return r.portata() && r.inviata(); });
}

ListaOrdine::Invio ListaOrdine::UltimaPortata() const {
    Invio invio;
    for (int i = static_cast<int>(righe.size()); i >= 1 && invio.intestazione == 0; --i)
        if (righe[i - 1].portata() && righe[i - 1].inviata()) invio.intestazione = i;
    if (invio.intestazione > 0) invio.portata = righe[invio.intestazione - 1].col[3];
    // With no sent header `intestazione` is 0 and the walk starts at row 1. Unmarked dishes are
    // skipped and do not end it.
    for (int i = invio.intestazione + 1; i <= static_cast<int>(righe.size()) && !righe[i - 1].portata(); ++i)
        if (righe[i - 1].inviata()) invio.piatti.push_back(i);
    return invio;
}

std::optional<QString> ListaOrdine::TastoNumerico(int tasto, const QString& input) {
    if (tasto >= 0 && tasto <= 9) return input + QString::number(tasto);
    if (tasto == 10) {
        if (input.contains(QLatin1Char(','))) return std::nullopt;
        return input + QLatin1Char(',');
    }
    if (tasto == 11) return input + QStringLiteral("00");
    return input;
}

// Gives 0 for an empty list without a selection, a position DeleteRow removes nothing for.
int ListaOrdine::rigaDaEliminare() const {
    return selezionata > 0 ? selezionata : static_cast<int>(righe.size());
}

// The test is written as a negation so that a NaN is refused as well.
bool ListaOrdine::CambiaRiga(bool prezzo, double valore) {
    if (!(valore > 0)) return false;
    int riga = 0;
    if (selezionata >= 1 && selezionata <= static_cast<int>(righe.size())) {
        riga = selezionata;
        // The price key reads its dish; the quantity key works on the
        // editor as the selection loaded it.
        if (prezzo) {
            if (righe[riga - 1].portata()) return false;
            ReadRow(riga);
        }
    } else {
        if (righe.empty()) return false;
        riga = static_cast<int>(righe.size());
        ReadRow(riga);
    }
    // Catches a header loaded as the last row, and an editor that was emptied.
    if (RigaOrdine{{editor[0]}}.reparto() < 0) return false;
    if (prezzo)
        editor[4] = importo(valore);
    else
        editor[2] = CStr(valore);
    // Passing the position overwrites the row in place and recomputes its amount: quantity 3 on a
    // dish at 4.00 with no percentage gives 12.00.
    UpdateRow(riga);
    return true;
}

} // namespace bn::ristorante
