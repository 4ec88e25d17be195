#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace bn {

// The table's bill a till holds: the document, the sum of what it held when
// taken, the sum of each of its rows (what the bill charges of it) and each
// row's dish as "quantity description" (empty for a course header).
struct ContoPreso {
    int32_t id = 0;
    int32_t tavolo = -1; // its table's number
    QByteArray impronta;
    std::vector<QByteArray> righe;
    std::vector<QString> piatti;
};

// What the sales screen and the save read of the restaurant's tables window
// (sales/restaurant/frmKeys, whose CurTable is this one), also while that
// window has never been opened. The sale pays the table whose bill it holds
// (`Conto`), whatever table the window shows since.
struct TavoliRistorante {
    // The table the window shows (-1 none).
    int32_t CurTable = -1;
    // TV_ID of the table's open document (kind 'V' of this store), kept when
    // the table is loaded for payment; 0 none.
    int32_t IdDocumento = 0;
    // The bill as taken: the save of the sale releases exactly that.
    ContoPreso Conto;
    // The dishes added to the table after its bill was taken, which stayed
    // on it unpaid: told to the operator after the save.
    QStringList Aggiunte;
};
extern TavoliRistorante frmKeys;

} // namespace bn
