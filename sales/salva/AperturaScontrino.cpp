// The register receipt of a sale: reaching the register, the opening, the
// heading lines, the sale rows, the return vouchers and the multi-use card.
#include "sales/salva/Stadi.h"

#include "sales/RipartoSconti.h"
#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "core/services/ServiziFinestre.h"
#include "base/DateSerial.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "register/ExchangeRecords.h"
#include "register/ReceiptDispatcher.h"

#include <QElapsedTimer>
#include <algorithm>

namespace bn {

namespace {

int chiedi(const QString& testo, int pulsanti) { return gMsg ? gMsg->MsgBox(testo, pulsanti) : 0; }

float singolo(double v) { return static_cast<float>(v); }

} // namespace

void RaggiungiRegistratore(StatoSalvataggio& stato) {
    if (!stato.registratore) return;
    gNumeroUltimoScontrino = 0;
    const int16_t modo = stato.modoRegistratore;
    if (modo == 0) return; // no register: nothing to reach
    for (;;) {
        QElapsedTimer ciclo;
        ciclo.start();
        do {
            int16_t n = gNumeroRDC;
            if (ApriScontrino(n)) return;
            Attesa(modo == 1 ? 5 : 20);
        } while (ciclo.elapsed() < tempiSalvataggio().cicloApertura);
        NascondiOccupato();
        // A register that answers says why it is not ready: no cable to check then.
        const QString motivo = modo == 1 ? SpiegaEsitoRegistratore(UltimoEsitoRegistratore()) : QString();
        const QString domanda =
            !motivo.isEmpty()
                ? Traduci(QStringLiteral("Attenzione:")) + QLatin1Char(' ') + motivo + QStringLiteral(". ") +
                      Traduci(QStringLiteral("Ritento?"))
            : modo == 1 ? Traduci(QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. "
                                                 "Verificare che non sia stato premuto qualche tasto sul registratore. "
                                                 "Controllare il cavo e il registratore. Ritento?"))
                        : Traduci(QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                                 "programma Tillbox2 e il registratore. Ritento?"));
        if (chiedi(domanda, 4) == 6) {
            MostraOccupato();
            continue;
        }
        chiedi(Traduci(QStringLiteral("Lo scontrino fiscale per questa vendita dovrà essere emesso manualmente")), 8);
        MostraOccupato();
        stato.manuale = true;
        return;
    }
}

void ApriScontrinoVendita(Vendita& vendita, StatoSalvataggio& stato) {
    // Without a register no record goes out: nothing to read or make for it.
    if (!stato.registratore || stato.modoRegistratore == 0) return;
    const QString& tipo = stato.tipoDoc;
    const bool S = tipo == QLatin1String("S");
    const bool F = tipo == QLatin1String("F");
    const bool fiscale = !vendita.modo(ModoVendita::NonFiscale);
    // On an RT register an exchange is a sale of the goods, paid by the
    // voucher: nothing of it is a refund.
    const bool cambio = gModoRT && cambioConBuono(vendita, tipo);
    if (!stato.manuale) {
        if ((S || F || cambio) && fiscale) inviaRecord(stato, 1, 0, {}, 0, {}, vendita.mCodiceLotteria);
        if (aperturaReso(vendita, tipo))
            inviaRecord(stato, 14, static_cast<float>(vendita.rChiusura), Currency::fromInt(vendita.rScontrino), 0,
                        {}, serialToDate(vendita.rData).date().toString(QStringLiteral("yyyy-MM-dd")));
        if (S && !fiscale && gStampaSNF) inviaRecord(stato, 1, -1);
        if (S) {
            if (!stato.cfScontrino.isEmpty())
                inviaRecord(stato, 11, 0, {}, 0, {}, stato.cfScontrino);
            else if (!stato.cfCliente.isEmpty())
                inviaRecord(stato, 11, 0, {}, 0, {}, stato.cfCliente);
            if (Val(read(cfg::Global::ScontriniComanda)) > 0)
                inviaRecord(stato, 7, 0, {}, 0, {},
                            QStringLiteral("---- N.Rif. ") + QString::number(stato.idVendita) + QStringLiteral("----"));
            const int64_t punti = vendita.cliente().punti + vendita.puntiVendita();
            if (Val(read(cfg::RDC::StampaPunti)) != 0 && punti > 0) {
                inviaRecord(stato, 7, 0, {}, 0, {},
                            QStringLiteral("-- ") + Traduci(QStringLiteral("T.Punti:")) + QLatin1Char(' ') +
                                QString::number(punti) + QStringLiteral(" --"));
                inviaRecord(stato, 7, 0, {}, 0, {}, QString(30, QLatin1Char('-')));
            }
        }
    }

    const bool invio = stato.invioRecord();
    // A refund takes the returned articles with their quantity positive. In
    // any other document a negative row (a void, a package's compensating
    // row, a voucher entered as a row) goes as it stands, so that the
    // receipt's total is the sale's.
    const bool rimborso = !stato.manuale && aperturaReso(vendita, tipo);
    bool carta = false;
    Currency cartaMultiuso;
    // The return vouchers taken as rows: on an RT register a payment on the
    // voucher's own total, not a negative row of a department.
    const bool buoniComePagamento = gModoRT && !rimborsoRT(vendita, tipo);
    Currency buoniRiga;
    // The rows in the order, and with the offers, of the one sharing of the
    // discounts the books keep: each subtotal discount falls on the register
    // as it falls in the books.
    const RipartoSconti& riparto = vendita.riparto();
    for (const VoceRegistratore& v : riparto.ordine) {
        const RigaVendita& r = vendita.righe().at(v.riga);
        if (r.tipo == TipoRiga::Commento) {
            if (r.desBreve == kUsoCarta) carta = true;
            if (invio) inviaRecord(stato, 7, 0, {}, 0, {}, r.desBreve);
        } else if (r.tipo == TipoRiga::Offerta) {
            // An offer comes off its group's rows, each its share.
            continue;
        } else if (r.reparto >= 0) {
            if (buoniComePagamento && r.tipo == TipoRiga::Articolo && !r.numeroBuono.isEmpty()) {
                buoniRiga -= r.totale;
                continue;
            }
            if (gMonopoli && gMonopoliRep.at(r.reparto)) continue;
            const QString codice = QStringLiteral("R") + QString::number(vendita.reparti().at(r.reparto).repartoRdc);
            if (!invio) continue;
            // An article without a short description (an imported one, say)
            // is named on the receipt by its description, not by a blank line.
            const QString& testo = r.desBreve.trimmed().isEmpty() ? r.descrizione : r.desBreve;
            // A void split over the rows it takes back goes in parts.
            const double quantita = v.quantita;
            const Currency offerta = v.parte ? Currency() : riparto.offerte.at(v.riga);
            if (quantita < 0 && rimborso) {
                inviaRecord(stato, 4, singolo(-quantita), r.prezzo, singolo(r.sconto), codice, testo);
            } else if (gXML7 && r.spec1Testo.isEmpty() && r.descrizione == kOmaggio) {
                inviaRecord(stato, 15, singolo(quantita), r.prezzo, singolo(r.sconto), codice, testo);
            } else if (!offerta.isZero()) {
                // The row's own discount and its share of the offer, as one
                // amount off the row.
                const Currency fuori = r.totale + offerta - totaleRiga(quantita, r.prezzo, 0);
                inviaRecord(stato, kRigaConSconto, singolo(quantita), r.prezzo, singolo(fuori.toDouble()), codice,
                            testo);
            } else {
                inviaRecord(stato, 4, singolo(quantita), r.prezzo, singolo(r.sconto), codice, testo);
            }
        } else if (carta) {
            if (gCarteMultiuso)
                cartaMultiuso = -r.importoSconto;
            else if (invio)
                inviaRecord(stato, 16, 1, -r.importoSconto);
            carta = false;
        } else if (invio) {
            inviaRecord(stato, 8, 0, {}, singolo(r.importoSconto.toDouble()));
        }
    }

    // Outside RT a return voucher paying part of the sale is a discount on
    // the subtotal; an RT register takes it with the payments.
    if (!gModoRT && invio) {
        const int32_t tipoBuono = stato.tipoBuonoReso;
        for (size_t i = 1; i < stato.pagamenti.size(); ++i) {
            const PagamentoSalvato& p = stato.pagamenti[i];
            if (p.tipo != tipoBuono || p.importo <= Currency()) continue;
            inviaRecord(stato, 8, 0, {}, singolo(-p.importo.toDouble()));
            inviaRecord(stato, 7, 0, {}, 0, {},
                        Traduci(QStringLiteral("Utilizzato Buono €")) + QLatin1Char(' ') +
                            Format(p.importo, gFormatoValuta));
        }
    }
    if (!cartaMultiuso.isZero() && invio) inviaRecord(stato, 18, 0, cartaMultiuso);

    if (buoniRiga > Currency() && invio) {
        // The voucher pays the goods up to its value: in an exchange all of
        // them, the rest of the voucher being the new one.
        const Currency paga = cambio ? std::min(buoniRiga, vendita.totale() + buoniRiga) : buoniRiga;
        const QVariant totale = vendita.connessione().scalar(
            QStringLiteral("SELECT TOT_TOTALE FROM RDC_TOTALI WHERE TOT_ID=?"), {stato.tipoBuonoReso});
        if (totale.isNull()) {
            // A voucher type the register has no total for: a discount on
            // the subtotal, as outside RT.
            inviaRecord(stato, 8, 0, {}, singolo(-paga.toDouble()));
        } else if ((paga > Currency() && !stato.manuale) || gStampaSNF) {
            stato.recordPagamenti.insert(stato.recordPagamenti.begin(), {paga, totale.toString()});
        }
    }
}

} // namespace bn
