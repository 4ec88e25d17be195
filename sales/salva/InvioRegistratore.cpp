// The records of a sale's register document, and the rule of which kinds
// reach the register.
#include "sales/salva/Stadi.h"

#include "sales/ResiScontrino.h"
#include "sales/Vendita.h"

#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/VbFormat.h"
#include "register/ReceiptDispatcher.h"

namespace bn {

TempiSalvataggio& tempiSalvataggio() {
    static TempiSalvataggio tempi;
    return tempi;
}

bool StatoSalvataggio::invioRecord() const { return registratore && (!manuale || gStampaSNF); }

bool cancelloRegistratore(const Vendita& vendita, const QString& tipoDoc) {
    if (tipoDoc == QLatin1String("F")) return Val(read(cfg::RDC::FatturaSenzaScontrino)) == 0;
    if (tipoDoc == QLatin1String("S")) return !vendita.modo(ModoVendita::NonFiscale) || gStampaSNF;
    // A return voucher made in non-fiscal mode is no fiscal document: rows
    // sent without an opening would be booked by the register as a receipt
    // of negative goods.
    if (tipoDoc == QLatin1String("B")) return gModoRT && !vendita.modo(ModoVendita::NonFiscale);
    return false;
}

bool cambioConBuono(const Vendita& vendita, const QString& tipoDoc) {
    if (tipoDoc != QLatin1String("B")) return false;
    bool buono = false;
    for (const RigaVendita& r : vendita.righe()) {
        if (rigaMerceResa(r)) return false;
        if (r.tipo == TipoRiga::Articolo && !r.numeroBuono.isEmpty()) buono = true;
    }
    return buono;
}

bool rimborsoRT(const Vendita& vendita, const QString& tipoDoc) {
    return gModoRT && tipoDoc == QLatin1String("B") && !vendita.modo(ModoVendita::NonFiscale) &&
           !cambioConBuono(vendita, tipoDoc);
}

bool buonoResoRT(const Vendita& vendita, const QString& tipoDoc) {
    return gModoRT && tipoDoc == QLatin1String("B") && vendita.modo(ModoVendita::NonFiscale) &&
           vendita.rScontrino > 0;
}

bool notaDiResoRT(const Vendita& vendita, const QString& tipoDoc) {
    return gModoRT && tipoDoc == QLatin1String("N") && vendita.modo(ModoVendita::Reso) &&
           vendita.mIDScontrinoReso > 0;
}

bool aperturaReso(const Vendita& vendita, const QString& tipoDoc) {
    // An invoice is never opened as a refund, whatever return came before it:
    // the register would book the goods sold as goods given back.
    return rimborsoRT(vendita, tipoDoc);
}

void dividiChiaveCliente(const QString& chiave, QString& codPV, QString& codice) {
    const qsizetype bar = chiave.indexOf(QLatin1Char('|'));
    codPV = bar < 0 ? chiave : chiave.left(bar);
    codice = bar < 0 ? QString() : chiave.mid(bar + 1);
}

void inviaRecord(const StatoSalvataggio& stato, int32_t tipo, float numero, Currency importo, float numero2,
                 const QString& codice, const QString& testo) {
    // Without a register nothing is sent.
    const int16_t modo = stato.modoRegistratore;
    if (modo == 0) return;
    int16_t rdc = gNumeroRDC;
    QString c = codice;
    QString t = testo;
    const bool ok = ScriviRigaScontrino(rdc, numero, importo, numero2, c, tipo, t);
    // In the manual-receipt state the operator has already chosen to go on
    // without the register.
    if (ok || stato.manuale) return;
    if (modo == 1)
        throw ErroreRegistratore(UltimoEsitoRegistratore(),
                                 Traduci(QStringLiteral("Il registratore di cassa ha rifiutato l'operazione")) +
                                     QStringLiteral(" (%1)").arg(UltimoEsitoRegistratore()));
    throw ErroreRegistratore(0, Traduci(QStringLiteral("Impossibile scrivere lo scontrino per Tillbox2")));
}

} // namespace bn
