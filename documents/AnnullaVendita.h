#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace bn {

namespace db {
class Connection;
}

// The cancellation of a stored sales document of this store (gCodPV): the
// invoice counter stepped back when the invoice is the last of its series,
// the delivery notes it billed reopened, the return vouchers it used
// released, the sold quantities given back to the stock, its cash rows,
// rows and header deleted. All of it is one transaction inside the locks of
// the five tables, released on every path; a failure leaves everything as
// it was. On an RT register the receipt's void is the commit point: the
// transaction commits only after the register confirmed the void. The
// e-invoice file goes after the commit.
//
// Kits: each component row stored with the sale is given back as stored
// (its quantity, which the save took as kit quantity times the component's
// quantity), under the variant codes of its kit row, under which the save
// took it; the kit row itself moves nothing.

inline const QString kTabelleAnnullo =
    QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|CASSA|NUMERATORI");

// What the cancellation reads of the listed sale.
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
};

enum class EsitoAnnullo {
    Annullata,
    NonAutorizzato, // neither administrator nor supervisor
    Rinunciata,     // the lock wait was given up
    Scomparsa,      // another workstation cancelled it meanwhile
    StornoRifiutato,
    Errore,              // nothing changed; `messaggio` says why
    StornataNonAnnullata // voided on the register, the commit failed
};

struct RisultatoAnnullo {
    EsitoAnnullo esito = EsitoAnnullo::Errore;
    QString messaggio;
};

struct ServiziAnnullo {
    // Takes the tables' locks (waiting while another workstation holds them);
    // false when the operator gives up.
    std::function<bool(db::Connection&, const QString& elenco)> blocca;
    // Voids the receipt on an RT register; called only for a receipt in RT
    // mode, with everything else already written and not yet committed.
    std::function<EsitoStorno(const VenditaDaAnnullare&)> storno;
};

// The void through the receipt dispatcher (operation 13), waiting for the
// register's answer as a sale does.
EsitoStorno stornoSuRegistratore(const VenditaDaAnnullare& v);

// The lock wait window of the shell and the register's void.
ServiziAnnullo serviziAnnulloPredefiniti();

RisultatoAnnullo annullaVendita(db::Connection& conn, const VenditaDaAnnullare& v, bool autorizzato,
                                const ServiziAnnullo& servizi);

// The e-invoice file of a header's TV_NOMEFATELE in the data folder, empty
// when the name is not a plain file name.
QString fileFatturaElettronica(const QString& nome);

} // namespace bn
