#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace bn {

class Vendita;
class frmVendita;
namespace db {
class Connection;
}

// The receipt a return refers to, as the cashier types it.
struct RiferimentoScontrino {
    QDate data;
    int32_t numero = 0;
    int32_t chiusura = 0;
};

// The windows of other areas that the keys of the sales screen open. Each
// area installs its own at start-up; until then each key tells the cashier
// the window is not available (a dialog answers as a cancel).
struct DialoghiVendita {
    // The receipt of a return on an RT register; nullopt when cancelled.
    std::function<std::optional<RiferimentoScontrino>()> datiScontrino;
    // The document a credit note refers to; nullopt when cancelled.
    std::function<std::optional<QString>()> documentoNotaCredito;
    // The archive of past sales (reprint, cancellation, changes), modal.
    std::function<void(db::Connection& conn)> vediVendite;
    // The handheld terminal's transfer window with the sales screen as its
    // destination, modal; it types what it receives into the screen.
    std::function<void(frmVendita&)> terminalePortatile;
    // Tells, when the sales screen opens, the cancellations whose void went
    // to the register and that the archive did not complete.
    std::function<void(db::Connection& conn)> annulliDaCompletare;
};
DialoghiVendita& dialoghiVendita();

// The invoice key. Refused ("Non è possibile emettere una fattura contenente
// resi") while the sale holds a returned row outside the gift department.
void cmdFattura_Click(Vendita& vendita);
// The non-fiscal key.
void cmdVNF_Click(Vendita& vendita);
// The return key; on an RT register an empty sale first asks for the receipt
// the return refers to.
void cmdReso_Click(Vendita& vendita);
// The credit-note key: asks for the document it refers to, then puts the
// amount paid back on one payment line and saves the sale as kind "N" with
// `salva` (given the reference text; true when the note was stored). A save
// that did not store the note takes the line back, so that the key pressed
// again pays back once. False when cancelled.
bool cmdNotaCred_Click(Vendita& vendita, const std::function<bool(const QString& riferimento)>& salva);

// The window not yet installed: "<cosa> non ancora disponibile".
void finestraNonDisponibile(const QString& cosa);

} // namespace bn
