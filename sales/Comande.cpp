/*
 * Prints kitchen order tickets on the register and handles the key that asks for them. A ticket
 * goes through fixed steps: the register is reached, an opening record is written, then the text
 * lines, then a closing record, and only then is the document closed. A refused record drops the
 * ticket and reports it at once, and the false result travels up to end the printing. The instant
 * ticket takes its rows from the screen, while the department tickets read the stored rows, so the
 * sale must be saved first.
 */
#include "sales/Comande.h"
#include "sales/ScontrinoCortesia.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Suona.h"
#include "core/Translation.h"
#include "core/services/ServiziFinestre.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "register/ReceiptDispatcher.h"
#include "widgets/stMultiButton.h"

#include <QElapsedTimer>
#include <QFile>

namespace bn::comande {

namespace {

const QString kTrattini = QString(36, QLatin1Char('-'));

// Without a message box object the answer is 0, which the retry question in raggiungiRegistratore
// takes as a no.
int chiedi(const QString& testo, int pulsanti) { return gMsg ? gMsg->MsgBox(testo, pulsanti) : 0; }

// One record of a ticket; false, with the ticket dropped and the refusal
// told, when the register did not take it.
bool record(int32_t tipo, const QString& testo, float numero = 0) {
    int16_t rdc = gNumeroRDC;
    float quantita = numero;
    Currency prezzo;
    float sconto = 0;
    QString codice;
    QString t = testo;
    // A failed write is a refusal only when ModoRegistratore() is not 0; in mode 0 the record
    // counts as taken.
    if (ScriviRigaScontrino(rdc, quantita, prezzo, sconto, codice, tipo, t) || ModoRegistratore() == 0) return true;
    // The result code is read before the ticket is dropped, so the message shows the refusal and
    // not the outcome of a later operation.
    const int32_t esito = UltimoEsitoRegistratore();
    AbbandonaScontrino();
    NascondiOccupato();
    chiedi(Traduci(QStringLiteral("Il registratore di cassa ha rifiutato l'operazione")) +
               QStringLiteral(" (%1)").arg(esito),
           8);
    return false;
}

// When the closing record is refused, `record` has already dropped the ticket, so there is nothing
// left to close.
bool chiudi() {
    if (!record(0, QString())) return false;
    int16_t rdc = gNumeroRDC;
    ChiudiScontrino(rdc);
    return true;
}

QString riferimento(const QString& r) { return QStringLiteral("---- N.Rif. ") + r + QStringLiteral("----"); }

} // namespace

TempiComande& tempiComande() {
    static TempiComande t;
    return t;
}

// The inner loop polls until the register opens or the time is up; the outer one runs once more
// for each yes of the operator. Even a limit of 0 makes an attempt, and one last attempt follows
// the timeout before the question is asked.
bool raggiungiRegistratore(int limiteMs) {
    for (;;) {
        QElapsedTimer tempo;
        tempo.start();
        bool pronto = false;
        for (;;) {
            int16_t n = gNumeroRDC;
            pronto = ApriScontrino(n);
            if (pronto || tempo.elapsed() >= limiteMs) break;
            Attesa(20);
        }
        int16_t n = gNumeroRDC;
        if (pronto || ApriScontrino(n)) return true;
        NascondiOccupato();
        const QString domanda =
            ModoRegistratore() == 1
                ? QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. Controllare "
                                 "il cavo e il registratore. Ritento?")
                : QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il programma "
                                 "Tillbox2 e il registratore. Ritento?");
        // 6 is the yes answer. The busy sign was hidden for the question and comes back only for a
        // retry, so it stays hidden when the operator gives up.
        if (chiedi(Traduci(domanda), 4) != 6) return false;
        MostraOccupato();
    }
}

bool stampaComandaIstantanea(const std::vector<RigaVendita>& righe, const QString& tavolo) {
    if (!raggiungiRegistratore(tempiComande().limiteTasto)) return false;
    if (!record(1, QString(), -1) || !record(7, kTrattini) || !record(7, riferimento(tavolo))) return false;
    for (const RigaVendita& r : righe)
        if (!record(7, QStringLiteral("n. ") + celleLV(r)[4] + QLatin1Char(' ') + celleSco(r)[3])) return false;
    return record(7, kTrattini) && chiudi();
}

// Rows come sorted by department, so a change of department ends one ticket and starts the next:
// rows of departments 1, 1, 3 give two tickets. No rows, or a failed query, give 0.
int stampaScontriniComanda(db::Connection& conn, int32_t idVendita) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT RV_REPARTO, RV_QUANTITA, RV_DESCBREVE FROM MOVIMENTI_RIGHE WHERE "
                                          "RV_TIPO='A' AND RV_CODPV=? AND RV_ID=? ORDER BY RV_REPARTO, RV_RIGA"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {gCodPV, idVendita}))
        return 0;
    const QString rif = riferimento(QString::number(idVendita));
    const int ritardo = static_cast<int>(Val(read(cfg::Config::RITARDOSCONTRINIREPARTO)));
    int64_t reparto = -1;
    int stampate = 0;
    bool aperta = false;
    for (; !rs.eof(); rs.moveNext()) {
        const int64_t r = rs.integer("RV_REPARTO");
        // `aperta` makes the first row open a ticket whatever its department number is.
        if (!aperta || r != reparto) {
            if (aperta) {
                // A ticket is counted only once its closing went through, so a refusal here
                // returns the number of those before it.
                if (!chiudi()) return stampate;
                ++stampate;
                aperta = false;
            }
            if (!raggiungiRegistratore(tempiComande().limiteReparti)) {
                chiedi(Traduci(QStringLiteral("Lo scontrino fiscale per questa vendita dovrà essere emesso "
                                              "manualmente")),
                       8);
                // The busy sign was hidden when the operator gave up, and is shown again before
                // going back to the caller.
                MostraOccupato();
                return stampate;
            }
            Attesa(static_cast<float>(ritardo));
            if (!record(1, QString(), -1) || !record(7, rif)) return stampate;
            aperta = true;
            reparto = r;
        }
        if (!record(7, QStringLiteral("n. ") + CStr(rs.number("RV_QUANTITA")) + QLatin1Char(' ') +
                           rs.text("RV_DESCBREVE")))
            return stampate;
    }
    // The last ticket has no following row to close it.
    if (aperta && chiudi()) ++stampate;
    return stampate;
}

} // namespace bn::comande

namespace bn {

void frmVendita::cmdComanda_Click() {
    Suona(cartellaProgramma() + QStringLiteral("/Key.wav"), true);
    const bool istantanea = QFile::exists(gDataPath + QStringLiteral("comandaistantanea.txt")) ||
                            QFile::exists(gDataPath + QStringLiteral("comandaistantanea")) ||
                            LeggiIni(QStringLiteral("COMANDAISTANTANEA"), QStringLiteral("0"),
                                     QStringLiteral("CONFIG")) == QLatin1String("1");
    // The gift receipt setting comes first: when it is on, the key never prints an instant ticket
    // or switches the mode, and does nothing until a sale's id is remembered.
    const bool regalo =
        LeggiIni(QStringLiteral("SCONTRINOREGALO"), QStringLiteral("0"), QStringLiteral("CONFIG")) == QLatin1String("1");
    Vendita& v = *m_vendita;
    if (regalo) {
        if (v.mIDScontrinoRegalo <= 0) return;
        if (finestreDocumentiVendita().stampaScontrinoRegalo)
            finestreDocumentiVendita().stampaScontrinoRegalo(v.mIDScontrinoRegalo);
        else
            StampaScontrinoRegalo(m_conn, v.mIDScontrinoRegalo);
        return;
    }
    if (istantanea) {
        comande::stampaComandaIstantanea(v.righe(), v.mTavolo);
        return;
    }
    // Here nothing is printed yet: the key only toggles the mode, and the tickets come out after
    // the sale is saved.
    v.setModo(ModoVendita::Comanda, !v.modo(ModoVendita::Comanda));
    aggiorna();
}

void frmVendita::StampaScontriniComanda(int32_t NumVen) { comande::stampaScontriniComanda(m_conn, NumVen); }

} // namespace bn
