#pragma once

// Keys drawn one at a time from a seed, as a cashier would press them next
// given what the sales screen shows and what the books hold.

#include "tests/sales/SequenzaTasti.h"

#include <QStringList>
#include <cstdint>
#include <random>

namespace bn {
class frmVendita;
namespace ristorante {
class frmKeys;
}
namespace db {
class Connection;
}
} // namespace bn

namespace bn::test {

class Estrazione {
public:
    // `fuori`: keys never drawn, by the start of their word ("SUBTOTALE",
    // "ARCHIVIO", "CARD"), while looking for faults behind known ones.
    Estrazione(uint32_t seme, QStringList fuori = {});

    // How many keys a sequence of this seed has.
    int lunghezza();
    // The shop is a restaurant too: the tables' keys are drawn.
    bool ristorante() const { return m_ristorante; }
    // The next key. Its values (a receipt to return against, a voucher, a
    // suspended sale) are the ones the books hold now, so that the same seed
    // on the same shop draws the same keys.
    Passo prossimo(frmVendita& finestra, db::Connection& conn);

private:
    // The engine's numbers taken by hand: no library's distribution plays a
    // part, so a seed draws the same everywhere.
    int tra(int n);
    bool su(int percento);
    template <typename V> const typename V::value_type& uno(const V& v) {
        return v[static_cast<size_t>(tra(static_cast<int>(v.size())))];
    }
    Passo disegna(frmVendita& finestra, db::Connection& conn);
    Passo disegnaTavoli(ristorante::frmKeys& tavoli);

    std::mt19937 m_caso;
    QStringList m_fuori;
    Sequenza m_seguito; // keys drawn to follow the last one
    bool m_ristorante = false;
};

} // namespace bn::test
