// The closing of the register document, the register's reply written back,
// the change coupon and the total on the register's display.
#include "sales/salva/Stadi.h"

#include "sales/Vendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/Numeratore.h"
#include "core/services/ServiziFinestre.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "register/ExchangeResults.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegisterCommands.h"

#include <QElapsedTimer>

namespace bn {

void ChiudiScontrinoVendita(StatoSalvataggio& stato) {
    if (!stato.invioRecord() || stato.modoRegistratore == 0) return;
    inviaRecord(stato, 0);
    int16_t n = gNumeroRDC;
    ChiudiScontrino(n);
    if (stato.manuale || stato.modoRegistratore < 2) return;
    // The separate register program confirms the document by its answer.
    if (!AttendiPresaScontrino(n))
        throw ErroreRegistratore(0, Traduci(QStringLiteral("Tillbox2 non ha preso lo scontrino")));
    if (!CheckRDCSync())
        throw ErroreRegistratore(0, Traduci(QStringLiteral("Tillbox2 non ha confermato lo scontrino")));
}

void ScriviRispostaRegistratore(Vendita& vendita, const StatoSalvataggio& stato) {
    if (!stato.invioRecord() || gNumeroUltimoScontrino <= 0) return;
    db::Connection& conn = vendita.connessione();
    // A return printed on an RT register keeps what the register numbered
    // it too: voiding it later names it so.
    conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=?, TV_CHIUSURA=?, TV_MATRICOLA=? "
                                "WHERE TV_CODPV=? AND TV_TIPODOC IN ('S','B') AND TV_ID=?"),
                 {gNumeroUltimoScontrino, gNumeroChiusura,
                  gMatricolaRDC.isEmpty() ? QString(QLatin1String("")) : gMatricolaRDC, gCodPV, stato.idVendita});
    // A return document printed by the register keeps which register and
    // closure it is in; a refund is a receipt and takes its number too, a
    // voucher keeps its own.
    const bool rimborso = rimborsoRT(vendita, stato.tipoDoc);
    if (stato.tipoDoc == QLatin1String("B")) {
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=?, TV_CHIUSURA=?, TV_MATRICOLA=? "
                                    "WHERE TV_CODPV=? AND TV_TIPODOC='B' AND TV_ID=?"),
                     {rimborso ? gNumeroUltimoScontrino : stato.numeroDoc, gNumeroChiusura,
                      gMatricolaRDC.isEmpty() ? QString(QLatin1String("")) : gMatricolaRDC, gCodPV, stato.idVendita});
    }
    // A document numbered otherwise (an invoice; an exchange, whose voucher
    // keeps its number) keeps the receipt the register printed for it as its
    // associated receipt, with its closure: a void names that receipt.
    if (stato.tipoDoc == QLatin1String("F") || (stato.tipoDoc == QLatin1String("B") && !rimborso))
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_SC_ASS=?, TV_CHIUSURA=?, TV_MATRICOLA=? "
                                    "WHERE TV_CODPV=? AND TV_ID=?"),
                     {gNumeroUltimoScontrino, gNumeroChiusura,
                      gMatricolaRDC.isEmpty() ? QString(QLatin1String("")) : gMatricolaRDC, gCodPV, stato.idVendita});
    conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=?").arg(colonnaNumeratore(tiponumeratore::Scontrini)),
                 {gNumeroUltimoScontrino});
}

void CouponResto(Vendita& vendita, StatoSalvataggio& stato) {
    if (vendita.mImportoCouponResto <= Currency()) return;
    const int16_t modo = ModoRegistratore();
    for (;;) {
        QElapsedTimer attesa;
        attesa.start();
        bool pronto = false;
        do {
            int16_t n = gNumeroRDC;
            if (ApriScontrino(n)) {
                pronto = true;
                break;
            }
            Attesa(20);
        } while (attesa.elapsed() < tempiSalvataggio().cicloCoupon);
        if (!pronto) {
            int16_t n = gNumeroRDC;
            pronto = ApriScontrino(n);
        }
        if (pronto) break;
        NascondiOccupato();
        const QString domanda =
            modo == 1 ? QStringLiteral("Attenzione: il registratore di cassa non risponde. Se è stato premuto "
                                       "erroneamente qualche tasto sul registratore premere C sul registratore e "
                                       "ritentare, altrimenti controllare il cavo e il registratore. Ritento?")
                      : QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                       "programma Tillbox2 e il registratore. Ritento?");
        if (gMsg && gMsg->MsgBox(Traduci(domanda), 4) == 6) {
            MostraOccupato();
            continue;
        }
        if (gMsg) gMsg->MsgBox(Traduci(QStringLiteral("Il coupon dovrà essere emesso manualmente")), 8);
        MostraOccupato();
        stato.manuale = true;
        break;
    }
    // The coupon is a document of its own after the sale: what the register
    // answers to it changes nothing of the sale.
    StatoSalvataggio coupon = stato;
    coupon.manuale = true;
    if (!stato.manuale) {
        const int ritardo = tempiSalvataggio().ritardoCoupon >= 0
                                ? tempiSalvataggio().ritardoCoupon
                                : static_cast<int>(Val(read(cfg::Config::RITARDOSCONTRINIREPARTO)));
        Attesa(tempiSalvataggio().ritardoCoupon >= 0 ? ritardo / 10.0f : static_cast<float>(ritardo));
        const QString riga(20, QLatin1Char('-'));
        inviaRecord(coupon, 1, -1);
        inviaRecord(coupon, 7, 0, {}, 0, {}, riga);
        inviaRecord(coupon, 7, 0, {}, 0, {}, Traduci(QStringLiteral("Coupon Resto")));
        inviaRecord(coupon, 7, 0, {}, 0, {},
                    Traduci(QStringLiteral("€")) + QLatin1Char(' ') +
                        Format(vendita.mImportoCouponResto, gFormatoValuta));
        inviaRecord(coupon, 7, 0, {}, 0, {}, riga);
    }
    inviaRecord(coupon, 0);
    int16_t n = gNumeroRDC;
    ChiudiScontrino(n);
}

void MostraTotaleDisplay(Vendita& vendita) {
    if (read(cfg::ini("CONFIG", "DISPLAYTOTALEFATTURE", "1")) != QLatin1String("1")) return;
    DisplayTotale(QString(), Format(vendita.totale(), gFormatoValuta));
}

} // namespace bn
