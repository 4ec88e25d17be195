#pragma once

#include "base/Clock.h"
#include <QString>
#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}
class frmVendita;
class Vendita;

// The search dialogs of the sales archive as the sales screen opens them.
// The archive's windows are not part of the sales area: until they are
// installed each says it is not available and returns an empty choice.
struct FinestreDocumentiVendita {
    // The store's suspended sales and open tables: the TV_ID chosen, empty
    // when cancelled.
    std::function<QString(db::Connection& conn)> cercaVenditeSospese;
    // The store's customer orders: the TV_ID chosen, empty when cancelled.
    std::function<QString(db::Connection& conn)> cercaOrdiniClienti;
    // The restaurant's tables window, shown without modality over the sales
    // screen it hands its bills to.
    std::function<void(frmVendita& vendita)> mostraTavoli;
    // The gift receipt of a saved sale (its TV_ID); unset, the sales side
    // prints it itself.
    std::function<void(int32_t idVendita)> stampaScontrinoRegalo;
    // The receipt-printing window as a progress window while the kitchen
    // tickets of a course print: shown (not modal) with the caption given,
    // then closed with `mostra` false.
    std::function<void(const QString& titolo, bool mostra)> stampaInCorso;
};
FinestreDocumentiVendita& finestreDocumentiVendita();

// A suspended sale taken back is claimed on its own header (TV_STATO 'R',
// TV_UMOD the time of the claim) until the sale on the screen ends: saved,
// suspended again or cleared. The claim is held by a reservation row of
// LOCKS in the till's computer name (see db::kPrefissoRiserva), which goes
// with the claim, at the till's next start, or when the till is found gone:
// a claim without it is taken at once. The till holding it renews the claim
// while the sale is on its screen; a claim not renewed for kScadenzaPresa
// has been left by a till that stopped and may be taken as well.
namespace sospese {

constexpr int kScadenzaPresaSecondi = 300;
constexpr int kRinnovoPresaSecondi = 60;

enum class Presa { Presa, InUso, Assente };

// The reservation holding the claim on the suspended sale `id`.
QString riserva(int32_t id);

// Claims the suspended sale `id` of this store at `adesso`; `presaAl`
// receives the claim as written, the till's proof that it holds it, and
// `detentore`, when it is in use, the computer holding it (empty when not
// known).
Presa prendi(db::Connection& conn, int32_t id, const QDateTime& adesso = Clock::now(),
             QDateTime* presaAl = nullptr, QString* detentore = nullptr);
// Renews a claim this till holds; false when it is no longer held. With
// `presaAl`, only the claim written then is renewed, and it moves on.
bool rinnova(db::Connection& conn, int32_t id, const QDateTime& adesso = Clock::now(),
             QDateTime* presaAl = nullptr);

// Gives the claim back, the sale stays stored (it could not be loaded).
void lascia(db::Connection& conn, int32_t id);
// Gives this till's reservation of the claim back.
void lasciaRiserva(db::Connection& conn, int32_t id);
// The sale on the screen was cleared: the stored one it came from goes,
// unless another till has taken it over since `presaAl` (when given).
void elimina(db::Connection& conn, int32_t id, const QDateTime& presaAl = QDateTime());

// Why the sale cannot be suspended, empty when it can: a suspended sale
// stores no payments, so one with payments taken would come back with
// nothing paid. The cashier completes the payment, or clears the sale.
QString rifiutoSospensione(const Vendita& vendita);

} // namespace sospese

} // namespace bn
