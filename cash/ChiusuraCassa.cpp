/*
 * Runs the end-of-day closure of the cash register, from locking the tables to recording the
 * number of the Z. The steps go in a fixed order: check for an empty day, optional backup, printed
 * monopoly document, fiscal closure, then the write to NUMERATORI. The steps that can be refused
 * come before the Z, because once the register has made it the only thing left is to record it.
 * Two members carry state between the steps: the connection string, needed to reopen after the
 * backup, and the empty-day flag, which later decides how the Z is numbered. The closure number
 * itself travels in the global gNumeroChiusura.
 */
#include "cash/ChiusuraCassa.h"

#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/DatabaseBackup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"
#include "register/Base.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegisterCommands.h"
#include "shell/frmLocked.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace bn {

namespace {

// Width in characters of a printed line: rigaReparto fills it with 19 for the description and 9
// for the amount, so the three numbers must change together.
constexpr int kLarghezza = 28;
constexpr int kStileDomanda = mb::YesNo + mb::Question + 256; // No is the default
constexpr int kStileAvviso = 8;

// One flag for the whole process, not one per object: a second ChiusuraCassa is turned away too.
// It is a plain bool that stops re-entry through the event loop, not a lock between threads.
bool g_inCorso = false;

// Falls back to the system box while gMsg is not set, so a question can be asked in either case;
// callers compare the answer with the mb constants.
int chiedi(const QString& testo, int stile) {
    if (gMsg) return gMsg->MsgBox(testo, stile);
    return MsgBoxSistema(testo, stile);
}

QString regola() { return QString(kLarghezza, QLatin1Char('-')); }

// The register mode as a number (RDC/Stato).
bool registratoreInProcesso() { return numericValue(read(cfg::RDC::Stato)) == 1; }

// Sends one record of the monopoly document.
bool invia(int32_t operazione, float quantita, QString testo = QString()) {
    int16_t numero = gNumeroRDC;
    Currency zero;
    float sconto = 0;
    QString codice;
    return ScriviRigaScontrino(numero, quantita, zero, sconto, codice, operazione, testo);
}

void scriviLog(const QString& riga) {
    clsLogFile log;
    log.setSilent(true);
    log.setActive(true);
    log.setPrintTimeStamp(true);
    log.setMaxLogLength(1 << 20);
    log.setFileName(gDataPath + QStringLiteral("ChiusureFiscali.log"));
    log.WriteLine(riga, false, false);
}

// Keeps the window disabled and the closure marked as running for its whole
// length, whatever way it ends.
class InCorso {
public:
    // Build it only after g_inCorso has been tested: a refused second call that owned one of these
    // would clear the flag of the closure still running when it returned.
    explicit InCorso(QWidget* finestra) : m_finestra(finestra) {
        g_inCorso = true;
        if (m_finestra) {
            m_eraAbilitata = m_finestra->isEnabled();
            m_finestra->setEnabled(false);
        }
    }
    ~InCorso() {
        g_inCorso = false;
        // A window that was already disabled before the closure stays disabled.
        if (m_finestra && m_eraAbilitata) m_finestra->setEnabled(true);
    }
    // A copy would clear the flag and enable the window at its own destruction, while the closure
    // is still running.
    InCorso(const InCorso&) = delete;
    InCorso& operator=(const InCorso&) = delete;

private:
    // The waits run events, so the window may be destroyed meanwhile; the pointer then becomes
    // null and the destructor skips it.
    QPointer<QWidget> m_finestra;
    bool m_eraAbilitata = false;
};

} // namespace

ChiusuraCassa::ChiusuraCassa(db::Connection& conn, QWidget* finestra) : m_conn(conn), m_finestra(finestra) {}

const QString& ChiusuraCassa::elencoTabelle() {
    static const QString elenco =
        QStringLiteral("CASSA|NUMERATORI|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|ARTICOLI|CLIFOR|MAGAZZINO");
    return elenco;
}

// Longer descriptions are cut at 19 characters so that the amounts stay aligned on the right. With
// "TABACCHI" and "12,50" the line is the name, 11 spaces of padding, 4 more spaces and the amount:
// 28 characters.
QString ChiusuraCassa::rigaReparto(const QString& descrizione, const QString& totale) {
    const QString colonna = totale.size() > 9 ? totale.right(9) : totale.rightJustified(9, QLatin1Char(' '));
    return descrizione.leftJustified(19, QLatin1Char(' '), true) + colonna;
}

// Two departments give six lines: rule, title, rule, the two rows, rule. With no departments the
// heading and the closing rule remain.
QStringList ChiusuraCassa::righeMonopoli(const QList<std::pair<QString, QString>>& reparti) {
    QStringList righe{regola(), Traduci(QStringLiteral("---- GESTIONE MONOPOLIO ----")), regola()};
    for (const auto& [descrizione, totale] : reparti)
        righe << rigaReparto(descrizione, totale);
    righe << regola();
    return righe;
}

ChiusuraCassa::Esito ChiusuraCassa::esegui(const QDateTime& dal, const QDateTime& al) {
    // A second click reaches the window while the waits below run events.
    if (g_inCorso) return Esito::GiaInCorso;
    InCorso inCorso(m_finestra);
    // Saved while the connection is still open, since backupEPulizia closes it and needs this text
    // to open it again.
    m_connectionString = m_conn.connectionString();

    QString modulo;
    // Returns without sblocca because the lock was not obtained; each exit after this point calls
    // it.
    if (!frmLocked::LockTables(m_conn, elencoTabelle(), modulo)) return Esito::LockAnnullato;

    try {
        MostraOccupato();
        // A missing setting counts as "0", so the register is closed unless the configuration says
        // otherwise. Any other value skips both the empty-day question and the Z, while backup and
        // monopoly document still take place.
        const bool chiudeRegistratore =
            LeggiIni(QStringLiteral("NONCHIUDERERDC"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
            QStringLiteral("0");
        // Asked before anything is backed up or printed.
        if (chiudeRegistratore && !giornataConDocumenti()) {
            NascondiOccupato();
            sblocca();
            return Esito::ChiusuraNonEseguita;
        }
        if (numericValue(read(cfg::Config::BackupSuChiusure)) == 1 && !backupEPulizia()) {
            NascondiOccupato();
            sblocca();
            return Esito::BackupRifiutato;
        }

        if (gMonopoli) {
            if (!registratoreDisponibile()) {
                NascondiOccupato();
                sblocca();
                return Esito::RegistratoreAssente;
            }
            stampaMonopoli(dal, al);
        }

        Esito esito;
        if (!chiudeRegistratore) {
            esito = Esito::Saltata;
        } else {
            int16_t numero = gNumeroRDC;
            if (!ChiusuraFiscale(numero)) {
                esito = Esito::ChiusuraNonEseguita;
            } else {
                // The register has done its Z: from here on it must be recorded,
                // under the number it gave the Z.
                numeroChiusuraFatta();
                QString errore;
                esito = registraChiusura(errore) ? Esito::Registrata : Esito::NonRegistrata;
                if (esito == Esito::NonRegistrata) {
                    const QString testo =
                        QStringLiteral("Il registratore ha effettuato la chiusura fiscale, ma il numero di "
                                       "chiusura %1 e l'azzeramento del contatore scontrini della cassa n. %2 "
                                       "non sono stati registrati: %3")
                            .arg(gNumeroChiusura)
                            .arg(gNumeroRDC)
                            .arg(errore);
                    // Logged before the box is shown, so the number to be recorded is on disk
                    // whatever happens to the message.
                    scriviLog(testo);
                    NascondiOccupato();
                    chiedi(testo, kStileAvviso);
                }
            }
        }
        NascondiOccupato();
        if (esito == Esito::Registrata || esito == Esito::Saltata)
            chiedi(Traduci(QStringLiteral("Chiusura fiscale effettuata")), kStileAvviso);
        sblocca();
        NascondiOccupato();
        return esito;
    } catch (const RuntimeError& e) {
        // The error may have come halfway through the monopoly document, so the receipt in
        // progress is abandoned before the message is shown.
        AbbandonaScontrino();
        NascondiOccupato();
        MostraErrore(e, QStringLiteral("cmdChiusura_Click"));
        sblocca();
        return Esito::Errore;
    }
}

// Returns true when the closure may go on, including when the operator confirms it on an empty
// day. In that case m_giornataVuota stays true, and numeroChiusuraFatta relies on it. The register
// is asked first and the database counter serves only when it does not answer; if that read fails
// too, the flag stays false and the closure goes on without a question.
bool ChiusuraCassa::giornataConDocumenti() {
    m_giornataVuota = false;
    // Without a register there is no Z to make twice.
    if (numericValue(read(cfg::RDC::Stato)) == 0) return true;
    UltimoDocumento ultimo;
    if (LeggiUltimoDocumentoRegistratore(ultimo) == rdc::Fatto) {
        m_giornataVuota = ultimo.numero == 0;
    } else {
        // The till's receipt counter starts again from 0 at each closure.
        try {
            const QString colonna = QStringLiteral("NUMSCO") + QString::number(gNumeroRDC);
            m_giornataVuota =
                Nz(m_conn.scalar(QStringLiteral("SELECT %1 FROM NUMERATORI").arg(m_conn.quoteName(colonna))))
                    .toLongLong() == 0;
        } catch (const db::DbError&) {
            m_conn.clearErrors(); // not known: no question
        }
    }
    if (!m_giornataVuota) return true;
    NascondiOccupato();
    const bool ancora =
        chiedi(Traduci(QStringLiteral("Nessuno scontrino è stato emesso dall'ultima chiusura fiscale: la chiusura "
                                      "di oggi potrebbe essere già stata fatta.")) +
                   QStringLiteral("\n") +
                   Traduci(QStringLiteral("Effettuare comunque una nuova chiusura fiscale?")),
               kStileDomanda) == mb::Yes;
    MostraOccupato();
    return ancora;
}

// Call after a successful ChiusuraFiscale and before registraChiusura, which writes the number
// left here. If the register reports closure 121 for its next documents, the Z just made is 120.
// If it reports none and the day had receipts, gNumeroChiusura is kept as it is.
void ChiusuraCassa::numeroChiusuraFatta() {
    // The register tells the closure its next documents are in: the Z just
    // made is the one before.
    UltimoDocumento ultimo;
    if (LeggiUltimoDocumentoRegistratore(ultimo) == rdc::Fatto && ultimo.chiusura > 0) {
        gNumeroChiusura = ultimo.chiusura - 1;
        return;
    }
    // A Z on a day without receipts brings no number with them: it is the
    // one after the last recorded.
    if (m_giornataVuota) {
        try {
            // The larger of the two is taken because either may lag behind: with 119 in memory and
            // 120 recorded, the new Z is 121. If the recorded number can't be read, the one in
            // memory is advanced alone.
            gNumeroChiusura = std::max(gNumeroChiusura, NumeroChiusuraRegistrato(m_conn)) + 1;
        } catch (const RuntimeError&) {
            m_conn.clearErrors();
            ++gNumeroChiusura;
        }
    }
}

// The copy is started with this connection closed, and both ways out reopen it, since the later
// steps and the unlocking use it. False means that the copy failed and the operator chose not to
// go on; nothing has been sent to the register yet.
bool ChiusuraCassa::backupEPulizia() {
    m_conn.close();
    QString cartella = read(cfg::Config::PercorsoBackup);
    const bool copiato = BackupDatabase(cartella);
    if (copiato) {
        // The progressive cleanup is tried only after a successful copy, never when the operator
        // goes on without one.
        if (numericValue(read(cfg::Config::PuliziaSuChiusure)) == 1 &&
            PuliziaProgressiva(read(cfg::Config::PercorsoBackup), m_conn))
            chiedi(Traduci(QStringLiteral("Eseguito trasferimento e pulizia progressiva")), kStileAvviso);
    } else {
        NascondiOccupato();
        if (chiedi(Traduci(QStringLiteral("Backup non effettuato. Proseguo ugualmente?")), kStileDomanda) !=
            mb::Yes) {
            m_conn.open(m_connectionString);
            return false;
        }
        MostraOccupato();
    }
    m_conn.open(m_connectionString);
    return true;
}

// Each round retries for up to attesaRegistratoreMs, pausing between attempts, then asks the
// operator. There is no limit on the rounds: the loop ends when the receipt opens or the operator
// declines.
bool ChiusuraCassa::registratoreDisponibile() {
    int16_t numero = gNumeroRDC;
    while (true) {
        QElapsedTimer trascorso;
        trascorso.start();
        while (!ApriScontrino(numero) && trascorso.elapsed() < attesaRegistratoreMs)
            db::Attendi(pausaTentativo);
        if (ApriScontrino(numero)) return true;
        NascondiOccupato();
        const QString domanda =
            registratoreInProcesso()
                ? QStringLiteral("Attenzione: la connessione con il registratore di cassa non funziona. "
                                 "Controllare il cavo e il registratore. Ritento?")
                : QStringLiteral("Attenzione: presente uno scontrino ancora non emesso. Controllare il "
                                 "programma Tillbox2 e il registratore. Ritento?");
        if (chiedi(Traduci(domanda), mb::YesNo + mb::Question) != mb::Yes) return false;
        MostraOccupato();
    }
}

// The period is half open: a document dated exactly al belongs to the next one, so consecutive
// closures don't count it twice. Rows are grouped by description, so departments sharing the same
// text come out as one line. An empty period still returns true, with an empty list.
bool ChiusuraCassa::totaliMonopoli(const QDateTime& dal, const QDateTime& al,
                                   QList<std::pair<QString, QString>>& reparti) {
    // This store's documents only; each amount is rounded to four decimals
    // before the sum, as the embedded engine keeps binary fractions.
    const QString sql = QStringLiteral(
        "SELECT RP_DESCRIZIONE, SUM(ROUND(RV_TOTSCO, 4)) AS TOT FROM (MOVIMENTI_RIGHE RV INNER JOIN "
        "MOVIMENTI_TESTATE TV ON RV.RV_CODPV=TV.TV_CODPV AND RV.RV_ID=TV.TV_ID) LEFT JOIN RDC_REPARTI ON "
        "RV.RV_REPARTO=RDC_REPARTI.RP_ID WHERE RV_TIPO='M' AND TV.TV_CODPV=? AND TV_DATORA>=? AND "
        "TV_DATORA<? GROUP BY RP_DESCRIZIONE ORDER BY (RP_DESCRIZIONE IS NULL), RP_DESCRIZIONE");
    reparti.clear();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                           {gCodPV, dal, al}))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        // The left join keeps lines whose department has no match; they arrive with a null
        // description, and the ORDER BY puts them last.
        const QString descrizione =
            NzDefault(rs.value(QStringLiteral("RP_DESCRIZIONE")), QStringLiteral("SENZA REPARTO")).toString();
        reparti.append({descrizione, Format(rs.currency(QStringLiteral("TOT")), gFormatoValuta)});
    }
    return true;
}

// Expects the receipt already opened by registratoreDisponibile. The text lines go out one record
// each, between the first and last records, and the receipt is then closed so that the fiscal
// closure follows a finished document.
void ChiusuraCassa::stampaMonopoli(const QDateTime& dal, const QDateTime& al) {
    QList<std::pair<QString, QString>> reparti;
    if (!totaliMonopoli(dal, al, reparti)) return;
    invia(1, -1);
    for (const QString& riga : righeMonopoli(reparti))
        invia(7, 0, riga);
    invia(0, 0);
    int16_t numero = gNumeroRDC;
    ChiudiScontrino(numero);
}

// The closure number and the zeroed receipt counter share one transaction, so one isn't stored
// without the other. A retry is harmless, as it writes the same number and the same zero. After
// tentativiRegistrazione failures it returns false, with the last database error in errore for the
// message to the operator.
bool ChiusuraCassa::registraChiusura(QString& errore) {
    // The counter has one column per register: register 2 uses NUMSCO2. It is the same column
    // giornataConDocumenti reads, so the zero set here is what marks the next day as still empty.
    const QString colonna = QStringLiteral("NUMSCO") + QString::number(gNumeroRDC);
    for (int tentativo = 1;; ++tentativo) {
        try {
            db::Transaction tx(m_conn);
            ScriviNumeroChiusura(m_conn, gNumeroChiusura);
            m_conn.execute(QStringLiteral("UPDATE NUMERATORI SET %1=0").arg(m_conn.quoteName(colonna)));
            tx.commit();
            return true;
        } catch (const db::DbError& e) {
            m_conn.clearErrors();
            errore = e.description();
            if (tentativo >= tentativiRegistrazione) return false;
            db::Attendi(pausaTentativo);
        }
    }
}

// Database errors are shown and go no further, because this also runs inside the catch block of
// esegui, where a new exception would leave the function in place of its result.
void ChiusuraCassa::sblocca() {
    try {
        db::SbloccaTabelle(m_conn);
    } catch (const db::DbError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
}

} // namespace bn
