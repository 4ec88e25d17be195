// The checks of a save before anything is written.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/Translation.h"
#include "core/services/RicercaAnagrafiche.h"
#include "base/VbFormat.h"
#include "db/Recordset.h"

namespace bn {

namespace {

bool checkDatiFEPredefinito(db::Connection&, const QString&, const QString&, const QString&,
                            bool& fatturaElettronica, QString& codiceDestinatario) {
    fatturaElettronica = false;
    codiceDestinatario.clear();
    return true;
}

FunzioneCheckDatiFE& funzioneCheckDatiFE() {
    static FunzioneCheckDatiFE f = &checkDatiFEPredefinito;
    return f;
}

int chiedi(const QString& testo, int pulsanti) { return gMsg ? gMsg->MsgBox(testo, pulsanti) : 0; }

} // namespace

void setCheckDatiFE(FunzioneCheckDatiFE funzione) {
    funzioneCheckDatiFE() = funzione ? funzione : &checkDatiFEPredefinito;
}

bool CheckDatiFE(db::Connection& conn, const QString& codPV, const QString& codCliente, const QString& titolo,
                 bool& fatturaElettronica, QString& codiceDestinatario) {
    return funzioneCheckDatiFE()(conn, codPV, codCliente, titolo, fatturaElettronica, codiceDestinatario);
}

bool ControlliSalvataggio(Vendita& vendita, StatoSalvataggio& stato) {
    const QString& tipo = stato.tipoDoc;
    const ClienteVendita& cliente = vendita.cliente();
    stato.clienteScelto = cliente.scelto;
    if (cliente.scelto) dividiChiaveCliente(cliente.chiave, stato.codPVCliente, stato.codCliente);

    if (vendita.modo(ModoVendita::Pacchetti) && !cliente.scelto) {
        chiedi(Traduci(QStringLiteral("Per registrare un pacchetto occorre selezionare un cliente")), 8);
        return false;
    }
    // A refund reaches an RT register only with the receipt it takes back;
    // that reference is given by the return key on an empty sale.
    if (stato.modoRegistratore != 0 && cancelloRegistratore(vendita, tipo) && aperturaReso(vendita, tipo) &&
        vendita.rScontrino <= 0) {
        chiedi(Traduci(QStringLiteral("Per lo scontrino di reso occorrono i dati dello scontrino di vendita. "
                                      "Annullare la vendita, premere RESO, indicare data, numero e chiusura "
                                      "dello scontrino e inserire di nuovo gli articoli resi.")),
               8);
        return false;
    }
    vendita.Totalizza(true);

    if (gCheckMaxTotale && vendita.totale() > gMaxTotale) {
        const QString domanda = Traduci(QStringLiteral("Attenzione! L'importo totale è superiore a")) +
                                QLatin1Char(' ') + Format(gMaxTotale, gFormatoValuta) + QLatin1Char(' ') +
                                Traduci(QStringLiteral("€. Proseguo?"));
        if (chiedi(domanda, 260) == 7) return false;
    }

    if (tipo == QLatin1String("F")) {
        for (const RigaVendita& r : vendita.righe()) {
            if (r.tipo == TipoRiga::Commento) continue;
            if (r.tipoSubtotale()) {
                chiedi(QStringLiteral("Non è possibile emettere fatture che contengano subtotali"), 8);
                return false;
            }
        }
        if (!cliente.scelto) {
            chiedi(Traduci(QStringLiteral("Per una fattura è obbligatorio selezionare un cliente")), 8);
            return false;
        }
        db::Recordset rs;
        if (LeggiCliente(vendita.connessione(), rs, stato.codCliente, stato.codPVCliente, false) &&
            rs.flag(QStringLiteral("CF_TAXFREE"))) {
            if (vendita.totale() < gImportoTaxFree) {
                chiedi(Traduci(QStringLiteral("L'importo del documento non è sufficiente per una fattura "
                                              "TAX FREE. L'importo minimo è:")) +
                           QLatin1Char(' ') + Format(gImportoTaxFree, gFormatoValuta),
                       8);
                return false;
            }
            stato.taxFree = true;
        }
    }

    if (tipo == QLatin1String("N") && !cliente.scelto) {
        chiedi(Traduci(QStringLiteral("Occorre indicare il cliente")), 8);
        return false;
    }
    if (tipo == QLatin1String("F") || tipo == QLatin1String("N")) {
        if (!CheckDatiFE(vendita.connessione(), stato.codPVCliente, stato.codCliente,
                         QStringLiteral("Emissione documento"), stato.fatturaElettronica,
                         stato.codiceDestinatario))
            return false;
    }
    return true;
}

} // namespace bn
