#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The cancellation of a stored sales document of this store (gCodPV). A sale
// (causal VE) is undone by the undo of each effect its save wrote, which
// the sales area keeps beside its save and start-up installs here: the
// stock given back as the save took it, the vouchers it used free again,
// the card movements, package entries and points taken back, its cash rows,
// rows and header deleted. A deferred or meal-voucher invoice moved nothing
// but its own rows and cash row, and the documents it billed, which are
// open again. The invoice counter steps back when the invoice is the last
// of its series.
//
// Everything is checked before anything is written, in one transaction
// inside the locks of the save's tables, released on every path; what the
// transaction reads decides, not what the archive showed. A document that
// cannot be undone whole is refused with the reason, and nothing changes:
// a receipt billed by an invoice, a document returns refer to, a voucher
// used since, a card or package that no longer holds what the sale loaded.
// On an RT register a document the register printed (a receipt, a return)
// goes only when the register voids it too: the void is the commit point.
// The e-invoice file goes after the commit.
//
// Kits: each component row stored with the sale is given back as stored
// (its quantity, which the save took as kit quantity times the component's
// quantity), under the variant codes of its kit row, under which the save
// took it; the kit row itself moves nothing.

inline const QString kTabelleAnnullo =
    QStringLiteral("CASSA|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|FIDPUNTICLI|NUMERATORI");

// A document to cancel: the archive hands over its listed columns; the
// cancellation goes by the id and reads the rest again in its transaction,
// and the register's void gets them as stored.
struct VenditaDaAnnullare {
    int32_t id = 0;
    QString tipoDoc;
    int64_t numDoc = 0;
    QString letDoc;
    QString dataDoc; // dd/mm/yyyy, the date of the void
    double chiusura = 0;
};

// The register's answer to the void: confirmed, or refused with what the
// register said.
struct EsitoStorno {
    bool confermato = false;
    QString messaggio;
    // Not confirmed, and the void went out (its answer lost, a time-out, the
    // connection cut): the register may have voided the receipt.
    bool incerto = false;
};

enum class EsitoAnnullo {
    Annullata,
    NonAutorizzato, // neither administrator nor supervisor
    Rinunciata,     // the lock wait was given up
    Scomparsa,      // another workstation cancelled it meanwhile
    StornoRifiutato,
    Rifiutata,           // it cannot be undone whole: nothing changed, `messaggio` says why
    Errore,              // nothing changed; `messaggio` says why
    StornataNonAnnullata // voided on the register, the commit failed
};

struct RisultatoAnnullo {
    EsitoAnnullo esito = EsitoAnnullo::Errore;
    QString messaggio;
    // The document cancelled was a return voucher (not a refund paid back):
    // its paper is to be withdrawn.
    bool buono = false;
};

// The undo of what a sale's save wrote, kept by the sales area beside its
// save (both run in the cancellation's transaction, failures throw).
struct EffettiVendita {
    // Why the sale cannot be undone whole; empty when it can.
    std::function<QString(db::Connection&, int32_t idVendita)> verifica;
    // Undoes every effect, rows, cash rows and header included; false when
    // the header is gone.
    std::function<bool(db::Connection&, int32_t idVendita)> annulla;
};
// Start-up installs the sales area's undo. Until then a sale is not
// cancelled: nothing of it may be half undone.
void impostaEffettiVendita(EffettiVendita effetti);
const EffettiVendita& effettiVendita();

struct ServiziAnnullo {
    // Takes the tables' locks (waiting while another workstation holds them);
    // false when the operator gives up.
    std::function<bool(db::Connection&, const QString& elenco)> blocca;
    // Voids a document the RT register printed (a receipt or a return, by
    // its number, closure and date as stored); called with everything else
    // already written and not yet committed.
    std::function<EsitoStorno(const VenditaDaAnnullare&)> storno;
    // The undo of a sale's effects: the one start-up installed.
    EffettiVendita effetti = effettiVendita();
};

// The void through the receipt dispatcher (operation 13), waiting for the
// register's answer as a sale does.
EsitoStorno stornoSuRegistratore(const VenditaDaAnnullare& v);

// The lock wait window of the shell and the register's void.
ServiziAnnullo serviziAnnulloPredefiniti();

RisultatoAnnullo annullaVendita(db::Connection& conn, const VenditaDaAnnullare& v, bool autorizzato,
                                const ServiziAnnullo& servizi);

// The note of the voids this till's register was sent and the archive has
// not recorded yet, in the data folder: a void found there is completed when
// the cancellation is tried again. A void the register refused goes from it;
// one whose answer was lost stays.
QString fileAnnulliDaRegistrare();
// The note whole, one void a line ("<id>|<receipt>|<closure>|<date>"),
// written whole or not at all and as open as the data folder; no void, no
// file. False, with the reason in *errore, when it could not be written.
bool ScriviAnnulliDaRegistrare(const QStringList& voci, QString* errore = nullptr);
// When the till starts: the voids of the note whose documents the archive
// still holds are told, with what to do to complete each cancellation, once
// for each in a run of the program; a void whose document is gone (the
// cancellation was recorded) leaves the note.
void AvvisaAnnulliDaRegistrare(db::Connection& conn);

// The e-invoice file of a header's TV_NOMEFATELE in the data folder, empty
// when the name is not a plain file name.
QString fileFatturaElettronica(const QString& nome);

} // namespace bn
