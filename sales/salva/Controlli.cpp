// The checks of a save before anything is written.
#include "sales/salva/Stadi.h"

#include "sales/ResiScontrino.h"
#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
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

// A row the electronic invoice refuses, read as the save stores it: an
// article row (not a return voucher used, a comment, a subtotal or a
// state-monopoly row) outside the gift department whose quantity has the
// wrong sign for the kind: a returned or voided piece in an invoice, a sold
// one in a credit note.
bool rifiutataDallaFE(const RigaVendita& riga, int segno, int omaggio) {
    const LetturaCelle lv = letturaCelle(riga);
    const int reparto = static_cast<int>(lv.reparto);
    if (reparto < 0 || reparto > 7 || reparto == omaggio || lv.codice.toUpper() == kCommento) return false;
    if (rigaBuonoUsato(lv.desBreve, lv.quantita)) return false;
    if (gMonopoli && gMonopoliRep.at(static_cast<size_t>(reparto))) return false;
    return lv.quantita * segno < 0;
}

} // namespace

void ControllaResiRiferiti(Vendita& vendita, const StatoSalvataggio& stato) {
    const bool restituzione = rimborsoRT(vendita, stato.tipoDoc) || buonoResoRT(vendita, stato.tipoDoc);
    const bool nota = notaDiResoRT(vendita, stato.tipoDoc);
    if (!restituzione && !nota) return;
    // A receipt written by hand: only amounts on department keys go back.
    if (vendita.mIDScontrinoReso <= 0) {
        if (const QString avviso = articoloResoSenzaScontrino(vendita.righe()); !avviso.isEmpty())
            throw ErroreAvviso(0, avviso);
        return;
    }
    db::Connection& conn = vendita.connessione();
    // Goods an invoice billed go back by a credit note to its customer,
    // read here, where the save decides: invoiced since the return began,
    // a receipt goes the same way.
    if (restituzione && documentoFatturato(conn, gCodPV, vendita.mIDScontrinoReso))
        throw ErroreAvviso(0, avvisoResoDiFattura());
    if (nota) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME FROM MOVIMENTI_TESTATE WHERE "
                               "TV_CODPV=? AND TV_ID=?"),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, vendita.mIDScontrinoReso});
        const QString cliente = rs.eof() ? QString() : rs.text(QStringLiteral("TV_CLIENTE")).trimmed();
        if (!cliente.isEmpty() && (cliente.compare(stato.codCliente.trimmed(), Qt::CaseInsensitive) != 0 ||
                                   rs.text(QStringLiteral("TV_CF_CODPV")).trimmed().compare(
                                       stato.codPVCliente.trimmed(), Qt::CaseInsensitive) != 0))
            throw ErroreAvviso(0, Traduci(QStringLiteral("La nota di credito va intestata al cliente del documento "
                                                         "reso:")) +
                                      QLatin1Char(' ') +
                                      (rs.text(QStringLiteral("TV_COGNOME")) + QLatin1Char(' ') +
                                       rs.text(QStringLiteral("TV_NOME")))
                                          .trimmed());
    }
    const ResiduoScontrino residuo = LeggiResiduoScontrino(conn, gCodPV, vendita.mIDScontrinoReso);
    const QString avviso = controllaResiScontrino(residuo, vendita.righe(), nomiReparti(vendita.reparti()));
    if (!avviso.isEmpty()) throw ErroreAvviso(0, avviso);
}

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
    // A refund on an RT register gives back every row it holds: goods sold
    // in it would be paid out as if returned.
    if (rimborsoRT(vendita, tipo) && venditaConAcquisti(vendita.righe())) {
        chiedi(avvisoResiEAcquisti(), 8);
        return false;
    }
    // On an RT register goods go back only by a return against its receipt:
    // a negative row beyond what the sale's own rows sold is refused,
    // however it was entered.
    if (gModoRT && tipo != QLatin1String("V") && tipo != QLatin1String("N") && !rimborsoRT(vendita, tipo) &&
        !buonoResoRT(vendita, tipo)) {
        if (const QString avviso = resoFuoriScontrino(vendita.righe()); !avviso.isEmpty()) {
            chiedi(avviso, 8);
            return false;
        }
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
        // What would stop the electronic invoice stops the document now,
        // before it takes its number: a numbered invoice must get its file.
        if (stato.fatturaElettronica) {
            const int segno = tipo == QLatin1String("N") ? -1 : 1;
            const int omaggio = static_cast<int>(Val(read(cfg::CONFIG::REPARTOOMAGGIO))) - 1;
            for (const RigaVendita& r : vendita.righe()) {
                if (!rifiutataDallaFE(r, segno, omaggio)) continue;
                chiedi(QStringLiteral("Impossibile emettere fatture elettroniche con righe a quantità negativa o "
                                      "note di credito con righe a quantità positiva"),
                       8);
                return false;
            }
            if (!ControlloFatturaElettronica(vendita, stato)) return false;
        }
    }
    return ControlliRigheVendita(vendita, stato);
}

} // namespace bn
