/*
 * Builds a table's pre-bill as a list of register records and hands them to the cash register.
 * StampaPreconto first tries to reach the register, with the operator choosing whether to retry,
 * then writes the records in the order RecordPreconto made them. The first failure decides the
 * result: once it is Manuale or Rifiutato, a later refusal no longer changes it.
 */
#include "sales/restaurant/Preconto.h"

#include "base/Clock.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/ServiziFinestre.h"
#include "register/ReceiptDispatcher.h"

namespace bn::ristorante {

namespace {

constexpr int64_t kAttesaRegistratoreMs = 5000;

// With no gMsg the answer is 0. raggiungi retries on 6 (yes) alone, so without a message box it
// gives up instead of looping for ever.
int chiedi(const QString& testo, int pulsanti) {
    return gMsg ? gMsg->MsgBox(testo, pulsanti) : 0;
}

// False when the operator gave up on a register that does not answer.
bool raggiungi(int16_t modo) {
    for (;;) {
        const QDateTime inizio = Clock::now();
        int16_t n = gNumeroRDC;
        while (!ApriScontrino(n) && inizio.msecsTo(Clock::now()) < kAttesaRegistratoreMs) {
            Attesa(modo == 1 ? 5 : 20);
            n = gNumeroRDC;
        }
        n = gNumeroRDC;
        // The wait ends on success as well as on timeout, so the result of this further call is
        // what tells the two apart.
        if (ApriScontrino(n)) return true;
        // The busy sign would stand over the question. Both answers show it again, so the caller
        // finds it as it was.
        NascondiOccupato();
        const QString domanda =
            modo == 1
                ? QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. "
                                 "Controllare il cavo e il registratore. Ritento?")
                : QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                 "programma Tillbox2 e il registratore. Ritento?");
        if (chiedi(domanda, 4) == 6) {
            MostraOccupato();
            continue;
        }
        chiedi(QStringLiteral("Lo scontrino fiscale per questa vendita dovrà essere emesso manualmente"), 8);
        MostraOccupato();
        return false;
    }
}

} // namespace

std::vector<RecordRegistratore> RecordPreconto(int32_t tavolo, const std::vector<RigaOrdine>& righe) {
    std::vector<RecordRegistratore> r;
    r.push_back({1, -1, {}, 0, {}, {}});
    r.push_back(
        {7, 0, {}, 0, {}, QStringLiteral("---- TAVOLO ") + QString::number(tavolo) + QStringLiteral("----")});
    r.push_back({7, 0, {}, 0, {}, QString(30, QLatin1Char('-'))});
    for (const RigaOrdine& riga : righe) {
        if (riga.portata()) continue;
        // Columns 2, 4, 5 and 3 of the order row are quantity, price, discount and description.
        // The department gets an R in front: 3 is sent as "R3".
        r.push_back({4, static_cast<float>(LeggiNumero(riga.col[2])),
                     Currency::fromDouble(LeggiNumero(riga.col[4])),
                     static_cast<float>(LeggiNumero(riga.col[5])),
                     QStringLiteral("R") + QString::number(riga.reparto()), riga.col[3]});
    }
    r.push_back({5, 0, {}, 0, {}, {}});
    r.push_back({0, 0, {}, 0, {}, {}});
    return r;
}

EsitoPreconto StampaPreconto(int32_t tavolo, const std::vector<RigaOrdine>& righe) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return EsitoPreconto::Inviato; // no register: nothing to print
    EsitoPreconto esito = raggiungi(modo) ? EsitoPreconto::Inviato : EsitoPreconto::Manuale;
    // A refused record does not end the loop; the ones after it, closing included, are still sent.
    for (RecordRegistratore rec : RecordPreconto(tavolo, righe)) {
        int16_t n = gNumeroRDC;
        if (!ScriviRigaScontrino(n, rec.quantita, rec.importo, rec.sconto, rec.reparto, rec.codice,
                                 rec.testo) &&
            esito == EsitoPreconto::Inviato)
            esito = EsitoPreconto::Rifiutato;
    }
    if (modo == 2) {
        int16_t n = gNumeroRDC;
        if (!ChiudiScontrino(n) && esito == EsitoPreconto::Inviato) esito = EsitoPreconto::Rifiutato;
    }
    return esito;
}

} // namespace bn::ristorante
