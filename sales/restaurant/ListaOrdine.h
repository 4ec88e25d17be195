#pragma once

#include "sales/restaurant/ContoTavolo.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace bn::ristorante {

// The order list of a table with its row editor, the selection and the
// storno mode, as order entry changes them. Positions are 1-based.
class ListaOrdine {
public:
    std::vector<RigaOrdine> righe;
    // The row editor, one text for each of the columns 0 to 9.
    std::array<QString, 10> editor;
    int selezionata = 0; // 0: no row selected
    bool storno = false;
    bool modificata = false;

    // Stock and minimum of an article in its sales unit, for the
    // under-stock warning; unset, no stock is read.
    std::function<std::pair<double, double>(const QString& codice)> giacenza;
    // Asks a Yes/No question; true for Yes.
    std::function<bool(const QString& testo)> chiedi;
    // Shows a notice.
    std::function<void(const QString& testo)> avvisa;

    // Copies a row into the editor; -1 the last row. False (nothing copied)
    // for 0 or a position outside the list.
    bool ReadRow(int riga);
    // Removes a row when the position is in the list; the order is changed
    // either way.
    void DeleteRow(int riga);

    // Writes the editor into the list: -1 adds a row and returns its
    // position in `riga`, a position overwrites that row. In storno mode
    // the editor's dish is taken back instead. False when nothing was
    // written (the under-stock question answered No, or no dish to take back).
    bool UpdateRow(int& riga);

    // Starts the next course, counted from the headers present; nothing
    // when the last row already is a header.
    void NuovaPortata();
    int portate() const;

    // A course sent to the kitchen: its header's position (0 when no header
    // was waiting), its name and the positions of the dishes to print.
    struct Invio {
        int intestazione = 0;
        QString portata;
        std::vector<int> piatti;
    };
    // Marks the next course not yet sent, with its dishes. Dishes added to a
    // course already sent, met before any course waiting, go instead: they
    // become a new course, its header inserted and marked after the course
    // they sit in, and that course is the one sent.
    Invio AvviaPortata();
    // Takes the mark off the last course sent and its dishes. True while
    // some course is still marked as sent.
    bool AnnullaInvio();
    // The last course sent, as the marks tell it: its header and name and
    // its dishes marked sent (an order without courses: the dishes marked
    // before any header). No dishes when nothing was sent.
    Invio UltimaPortata() const;

    // The editor emptied: department -1, the rest blank.
    void svuotaEditor();

    // The keypad's digits (0-9), "," (10) and "00" (11) on the typed input;
    // nullopt when a second comma is refused.
    static std::optional<QString> TastoNumerico(int tasto, const QString& input);
    // The price key (`prezzo`) or the quantity key with the typed value, on
    // the selected dish (the price key reads it into the editor, the
    // quantity key takes the editor as the selection loaded it) or else on
    // the last row. False when no row was written: a value of 0 or less, a
    // course header, an empty list.
    bool CambiaRiga(bool prezzo, double valore);
    // The row the delete key removes: the selected one, else the last.
    int rigaDaEliminare() const;
};

} // namespace bn::ristorante
