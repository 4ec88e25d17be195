// The gift receipt: a non-fiscal document for a stored receipt, listing its
// articles without prices and ending with the barcode that identifies it for
// an exchange.
#include "sales/ScontrinoCortesia.h"

#include "sales/salva/Stadi.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/ServiceSupport.h"
#include "core/services/ServiziFinestre.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "register/ReceiptDispatcher.h"

#include <QElapsedTimer>

namespace bn {

namespace {

// Sized to 36 characters, the rule that sets each block of the document apart.
const QString kSeparatore(36, QLatin1Char('-'));

// Waits up to one cycle for the register, then asks the operator whether to
// try again. False: the operator gave up.
bool attendiRegistratore() {
    // Nothing limits the rounds: only an opened receipt or the operator's refusal ends them.
    for (;;) {
        QElapsedTimer t;
        t.start();
        // The calls work on a copy, so gNumeroRDC itself is never handed over, and the copy is
        // taken anew before the deciding try.
        int16_t n = gNumeroRDC;
        while (!ApriScontrino(n) && t.elapsed() < tempiSalvataggio().cicloApertura) Attesa(20);
        n = gNumeroRDC;
        // The wait ends on success and on timeout alike, so this call decides which it was.
        if (ApriScontrino(n)) return true;
        NascondiOccupato();
        const QString testo =
            Val(read(cfg::RDC::Stato)) == 1
                ? Traduci(QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. "
                                         "Controllare il cavo e il registratore. Ritento?"))
                : Traduci(QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                         "programma Tillbox2 e il registratore. Ritento?"));
        // Any answer but 6 gives up, leaving the busy sign hidden; a retry shows it again.
        if (services::messaggio(testo, 4) != 6) return false;
        MostraOccupato();
    }
}

// Every line of the document passes through here with price, discount and code left at zero or
// empty, which is what keeps amounts off it.
void record(int32_t operazione, const QString& testo = QString(), float quantita = 0) {
    int16_t n = gNumeroRDC;
    Currency prezzo;
    float sconto = 0;
    QString codice;
    QString t = testo;
    ScriviRigaScontrino(n, quantita, prezzo, sconto, codice, operazione, t);
}

void testo(const QString& t) { record(7, t); }

} // namespace

// Pads the sale number to nine digits behind 999: sale 1234 gives 999000001234, twelve digits,
// before AggiungiCheckEan. Padding never cuts, so a ten-digit number would make the code longer.
QString codiceScontrinoRegalo(int32_t NumVen) {
    return AggiungiCheckEan(QStringLiteral("999") + QStringLiteral("%1").arg(NumVen, 9, 10, QLatin1Char('0')));
}

// A RuntimeError is shown here and goes no further, and giving up the wait returns quietly, so the
// caller cannot tell whether anything was printed.
void StampaScontrinoRegalo(db::Connection& conn, int32_t NumVen) {
    try {
        if (!attendiRegistratore()) return;
        record(1, QString(), -1);
        testo(kSeparatore);
        // Unlike texts 2 to 5, this one is not tested for blanks, so its line is always sent.
        testo(LeggiIni(QStringLiteral("SCONTRINOREGALOTX1"),
                       Traduci(cfg::CONFIG::SCONTRINOREGALOTX(1).def), QStringLiteral("CONFIG")));
        testo(kSeparatore);
        db::Recordset rs;
        // Only type A rows are listed, by department and then row: 2 of PANE prints as "2  X
        // PANE". If the recordset does not open, the document goes on without articles.
        if (db::ApriRecordset(rs,
                              QStringLiteral("SELECT RV_QUANTITA, RV_DESCRIZIONE FROM MOVIMENTI_RIGHE WHERE "
                                             "RV_TIPO='A' AND RV_ID=? ORDER BY RV_REPARTO, RV_RIGA"),
                              conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {NumVen})) {
            // A quantity longer than its three places pushes the text on.
            for (; !rs.eof(); rs.moveNext())
                testo(CStr(rs.number("RV_QUANTITA")).leftJustified(3) + QStringLiteral("X ") +
                      rs.text("RV_DESCRIZIONE"));
            rs.close();
        }
        testo(kSeparatore);
        for (int i = 2; i <= 5; ++i) {
            // A key present but blank leaves its line out.
            if (services::trimBlanks(read(cfg::CONFIG::SCONTRINOREGALOTX_Probe(i))).isEmpty()) continue;
            // The probe only decides whether the line appears; the words come from this second
            // setting.
            testo(read(cfg::CONFIG::SCONTRINOREGALOTX(i)));
        }
        testo(kSeparatore);
        record(12, codiceScontrinoRegalo(NumVen));
        testo(kSeparatore);
        testo(Traduci(QStringLiteral("rif.:")) + QLatin1Char(' ') + QString::number(NumVen));
        testo(kSeparatore);
        record(0);
        // Closing comes after the last record, on a fresh copy of the register number.
        int16_t n = gNumeroRDC;
        ChiudiScontrino(n);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in Banconova2.frmVendita.StampaScontrinoRegalo"));
    }
}

} // namespace bn
