// The save of a sale: the stages in order, inside the table locks and one
// transaction whose commit waits for the register's confirmation.
#include "sales/salva/SalvaVendita.h"

#include "sales/DopoSalvataggio.h"
#include "sales/TavoloCorrente.h"
#include "sales/Vendita.h"
#include "sales/salva/ScontrinoDaRegistrare.h"
#include "sales/salva/Stadi.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileCache.h"
#include "core/LcdDisplay.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/TableLocks.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegisterCommands.h"
#include "shell/frmLocked.h"

#include <QFile>

#include <functional>
#include <optional>

namespace bn {

namespace {

// How long a till rests after a sale before the log is copied, in ms.
constexpr int kPausaPrimaDelLog = 2000;

const QString kTabelle = QStringLiteral("CASSA|MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|MAGAZZINO|FIDPUNTICLI");

void avvisa(const QString& testo) {
    if (gMsg) gMsg->MsgBox(testo, 8);
}

QString nonRegistrata() {
    return Traduci(QStringLiteral("La vendita non è stata registrata e resta sullo schermo."));
}

// The sale a receipt left open on the register belongs to, as the operator
// finds it on the printer (not its number: that went back with the
// transaction).
QString descrizioneScontrino(const Vendita& vendita, const StatoSalvataggio& stato) {
    QStringList righe;
    for (const RigaVendita& r : vendita.righe()) {
        if (r.tipo == TipoRiga::Commento) continue;
        if (righe.size() == 3) {
            righe << QStringLiteral("...");
            break;
        }
        righe << r.desBreve.trimmed();
    }
    return Traduci(QStringLiteral("vendita")) + QLatin1Char(' ') + stato.tipoDoc + QStringLiteral(", ") +
           Traduci(QStringLiteral("totale")) + QLatin1Char(' ') + Format(vendita.totale(), gFormatoValuta) +
           QStringLiteral(" (") + righe.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A note that cannot be written before the receipt: nothing was printed.
QString notaNonScritta() {
    return Traduci(QStringLiteral("Lo scontrino non è stato stampato. Liberare spazio sul disco della cartella dei "
                                  "dati (o renderla scrivibile) e ripetere il pagamento."));
}

// A receipt the register printed that neither the database nor its note on
// the disk holds: the cashier frees the disk and the till stores the sale
// with the register's answer, without printing it again (`archivia`); or
// gives up, and the sale is told whole to be recorded by hand. Salvata once
// stored; otherwise the note is whole on the disk or the cashier gave up.
EsitoSalvataggio trattieniScontrino(Vendita& vendita, StatoSalvataggio& stato, const StatoSalvataggio& iniziale,
                                    bool& letture, QString motivo, QString& erroreNota, bool& notaCompleta,
                                    const std::function<void()>& archivia) {
    db::Connection& conn = vendita.connessione();
    for (;;) {
        QString domanda = Traduci(QStringLiteral("Attenzione: lo scontrino")) +
                          (gNumeroUltimoScontrino > 0 ? QStringLiteral(" ") + QString::number(gNumeroUltimoScontrino)
                                                      : QString()) +
                          QLatin1Char(' ') +
                          Traduci(QStringLiteral("è stato emesso dal registratore, ma la vendita non è stata "
                                                 "registrata nell'archivio"));
        if (!motivo.trimmed().isEmpty()) domanda += QStringLiteral(" (") + motivo.trimmed() + QLatin1Char(')');
        domanda += QStringLiteral(".\n") + Traduci(QStringLiteral("Non è stato possibile scriverne la nota")) +
                   QStringLiteral(" (") + erroreNota + QStringLiteral(").\n\n") +
                   Traduci(QStringLiteral("Liberare spazio sul disco della cartella dei dati e premere Riprova: la "
                                          "vendita sarà registrata senza stampare di nuovo lo scontrino. Con Annulla "
                                          "lo scontrino andrà registrato a mano."));
        NascondiOccupato();
        if (!gMsg || gMsg->MsgBox(domanda, mb::RetryCancel + mb::Exclamation) != mb::Retry)
            return EsitoSalvataggio::NonSalvata;
        MostraOccupato();
        stato = iniziale;
        try {
            // Locks taken inside the failed transaction went with it.
            if (letture) {
                if (!frmLocked::LockTables(conn, kTabelle)) throw ErroreSegnalato(QString());
                letture = false;
            }
            archivia();
            return EsitoSalvataggio::Salvata;
        } catch (const ErroreSegnalato&) {
            motivo.clear();
        } catch (const RuntimeError& e) {
            motivo = e.description();
        }
        if (ScriviScontrinoDaRegistrare(vendita, stato, &erroreNota)) {
            notaCompleta = true;
            return EsitoSalvataggio::NonSalvata;
        }
    }
}

void sbloccaTabelle(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, Traduci(QStringLiteral("salvataggio vendita")));
    }
}

// On the embedded engine a write transaction keeps every other workstation
// from writing until it ends. When the register takes no part in the save
// (the transaction lasts milliseconds) and no other workstation holds one of
// the tables, the transaction is the lock: no LOCKS rows, two durable
// commits fewer. While a register prints the rows are taken as usual, so
// that the other workstations show their wait instead of meeting a locked
// database. Left empty: take the locks the usual way.
void transazioneComeBlocco(db::Connection& conn, const StatoSalvataggio& stato,
                           std::optional<db::AtomicTransaction>& tx) {
    if (conn.engine() != db::Engine::SQLite || (stato.registratore && stato.modoRegistratore != 0)) return;
    try {
        tx.emplace(conn);
        if (!db::BloccataDaAltri(conn, kTabelle.split(QLatin1Char('|')))) return;
    } catch (const RuntimeError&) {
        conn.clearErrors(); // the usual way reports what stands in the way
    }
    tx.reset();
}

// The reads of the stages; on the server they go with the first statement
// of the transaction.
void preparaLetture(Vendita& vendita, StatoSalvataggio& stato) {
    PreparaLettureRighe(vendita, stato);
    PreparaLettureTestata(vendita, stato);
    PreparaLetturePagamenti(vendita, stato);
}

// On the server the LOCKS rows are taken in the round trip that opens the
// transaction and makes the stages' reads and counters. When another
// computer holds a table, or anything in that round trip fails, the
// transaction is undone, the rows taken are given back and the locks are
// taken the usual way (with its wait, or its questions about an error).
// True when the locks are held and the transaction is open with the reads
// made.
bool bloccoInApertura(Vendita& vendita, StatoSalvataggio& stato, std::optional<db::AtomicTransaction>& tx) {
    db::Connection& conn = vendita.connessione();
    if (conn.engine() != db::Engine::PostgreSQL) return false;
    const QStringList tabelle = kTabelle.split(QLatin1Char('|'));
    try {
        tx.emplace(conn);
        if (db::BloccaTabelleInApertura(conn, tabelle)) {
            // The server takes the tables while the reads are made ready.
            conn.sendAhead();
            preparaLetture(vendita, stato);
            conn.flush();
            return true;
        }
        tx.reset();
        return false;
    } catch (const RuntimeError&) {
        tx.reset();
        conn.clearErrors();
    }
    try {
        db::RitiraBlocchi(conn, tabelle);
    } catch (const RuntimeError&) {
        conn.clearErrors(); // the usual way releases them at the end
    }
    return false;
}

} // namespace

EsitoSalvataggio SalvaVendita(Vendita& vendita, const QString& tipoDoc, SchermoSalvataggio* schermo,
                              const QString& riferimento, VenditaSalvata* salvata) {
    SchermoSalvataggio nessuno;
    SchermoSalvataggio& scr = schermo ? *schermo : nessuno;
    db::Connection& conn = vendita.connessione();

    StatoSalvataggio stato;
    stato.tipoDoc = tipoDoc;
    stato.riferimentoNotaCredito = riferimento;
    stato.modoRegistratore = ModoRegistratore();
    // Without a register (no other program taking part) the save reads the
    // settings files as they are now, once each, not at every look-up.
    std::optional<FileFermi> fermi;
    if (stato.modoRegistratore == 0) fermi.emplace();
    stato.tipoBuonoReso = tipoPagamentoBuonoReso();
    for (size_t i = 0; i < vendita.mPagImporti.size(); ++i)
        stato.pagamenti.push_back({vendita.mPagImporti[i], i < vendita.mPagTipi.size() ? vendita.mPagTipi[i] : 0,
                                   i < vendita.mPagRif.size() ? vendita.mPagRif[i] : 0});
    if (stato.pagamenti.empty()) stato.pagamenti.push_back({});

    if (!ControlliSalvataggio(vendita, stato)) {
        NascondiOccupato();
        return EsitoSalvataggio::Annullata;
    }
    // A receipt an earlier sale left open on the register must be closed
    // first: none of this sale's rows may print into it.
    if (stato.modoRegistratore == 1 && cancelloRegistratore(vendita, tipoDoc) && !ConfermaScontrinoChiuso()) {
        NascondiOccupato();
        return EsitoSalvataggio::Annullata;
    }
    // The note of an earlier receipt not stored is never written over by this
    // sale's: it goes to the log first, judged by the database as it is
    // before this sale is written.
    if (stato.modoRegistratore != 0 && cancelloRegistratore(vendita, tipoDoc)) {
        QString errore;
        if (!ConservaScontrinoDaRegistrare(conn, &errore)) {
            NascondiOccupato();
            avvisa(errore + QStringLiteral("\n") + notaNonScritta());
            return EsitoSalvataggio::Annullata;
        }
    }
    // A table's bill: whether the table is free is asked before the save,
    // whose transaction releases the table with the sale. A suspended bill
    // goes the same way: the held sale takes its dishes off the table, so
    // that each is owed in one place only.
    stato.tavolo = gRistorazione && frmKeys.Conto.id > 0;
    if (stato.tavolo)
        stato.tavoloLibero = services::messaggio(Traduci(QStringLiteral("Il tavolo è libero?")), 260) == 6;
    scr.blocca();
    if (tipoDoc != QLatin1String("B") && tipoDoc != QLatin1String("V") && tipoDoc != QLatin1String("N") &&
        Val(read(cfg::RDC::ApriCassettoPrima)) != 0) {
        int16_t n = gNumeroRDC;
        ApriCassetto(n);
    }
    stato.registratore = cancelloRegistratore(vendita, tipoDoc);
    // Any failure rolls the whole sale back: no savepoint a statement.
    std::optional<db::AtomicTransaction> tx;
    transazioneComeBlocco(conn, stato, tx);
    // Otherwise the locks are rows of LOCKS that other workstations must
    // see: they are taken before the transaction and go with its commit.
    const bool nonFiscalePrima = vendita.modo(ModoVendita::NonFiscale);
    const bool righeBlocco = !tx;
    bool letture = righeBlocco && bloccoInApertura(vendita, stato, tx);
    if (righeBlocco && !letture && !frmLocked::LockTables(conn, kTabelle)) {
        vendita.setModo(ModoVendita::NonFiscale, nonFiscalePrima);
        scr.sblocca(false);
        NascondiOccupato();
        return EsitoSalvataggio::Annullata;
    }
    MostraOccupato();
    if (gLCD) {
        ScriviLCD(QStringLiteral("TOTALE").leftJustified(20), 1, 1);
        ScriviLCD(Format(vendita.totale(), gFormatoValuta).rightJustified(20).right(20), 1, 2);
    }

    stato.adesso = Clock::now();
    // What the stages start from: a receipt the register printed is stored
    // again from here, without the register, when the first commit failed.
    const StatoSalvataggio statoIniziale = stato;
    bool daRegistrare = false; // the note of the receipt being closed is on the disk
    bool notaCompleta = false; // and holds the register's answer too
    QString erroreNota;        // why the note could not be written
    bool chiuso = false;       // the register confirmed the close
    bool daSbloccare = false;  // the release with the commit was refused
    QString problema;
    std::optional<int32_t> buonoUsato; // a return voucher of the sale that cannot pay
    EsitoSalvataggio esito = EsitoSalvataggio::Salvata;
    // The database's part of the save, with the register's part in its place
    // when `stampa`; without it the register's answer already given is
    // stored.
    const auto archivia = [&](bool stampa) {
        if (!tx) tx.emplace(conn);
        if (!letture) preparaLetture(vendita, stato);
        ControllaResiRiferiti(vendita, stato);
        ScriviTestata(vendita, stato);
        // The server stores the header while the payments are made.
        conn.sendAhead();
        // Reaching the register comes first; then everything that does not
        // depend on it is written, so that no record goes out for a sale
        // the database would refuse.
        if (stampa) RaggiungiRegistratore(stato);
        NumeraScontrinoAMano(vendita, stato);
        ScriviPuntiFedelta(vendita, stato);
        ScriviPagamenti(vendita, stato);
        // And the points and the cash rows while the rows are made.
        conn.sendAhead();
        ScriviRigheVendita(vendita, stato);
        RilasciaTavoloPagato(vendita, stato);
        // The database has taken every write before the register prints.
        if (stato.modoRegistratore != 0) conn.flush();

        if (stampa) {
            // The note goes to the disk before the first record: a note that
            // cannot be written prints nothing.
            if (stato.invioRecord() && !stato.manuale && stato.modoRegistratore != 0) {
                QString errore;
                if (!ScriviScontrinoDaRegistrare(vendita, stato, &errore))
                    throw ErroreAvviso(0, errore + QStringLiteral("\n") + notaNonScritta());
                daRegistrare = true;
            }
            ApriScontrinoVendita(vendita, stato);
            InviaPagamenti(stato);
            ChiudiScontrinoVendita(stato);
            chiuso = true;
            // Now with the register's number.
            if (daRegistrare) notaCompleta = ScriviScontrinoDaRegistrare(vendita, stato, &erroreNota);
        }
        ScriviRispostaRegistratore(vendita, stato);
        AllineaNumeriScontrino(vendita, stato);
        // Whatever else this workstation held goes with the save, as the
        // release after it does: the rows go with the sale's own commit.
        db::SbloccaTabelleConLaTransazione(conn, [&] { daSbloccare = true; });
        tx->commit();
    };
    try {
        archivia(true);
    } catch (const ErroreBuonoUsato& e) {
        esito = EsitoSalvataggio::NonSalvata;
        problema = e.description();
        buonoUsato = e.numeroBuono;
    } catch (const ErroreAvviso& e) {
        esito = EsitoSalvataggio::NonSalvata;
        problema = e.description();
    } catch (const ErroreSegnalato&) {
        esito = EsitoSalvataggio::NonSalvata;
    } catch (const RuntimeError& e) {
        esito = EsitoSalvataggio::NonSalvata;
        // A disk that takes nothing more is told once, in the words that say
        // what to do, with the rest of what the cashier is told.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        if (d && (d->sqlState() == db::sqlstate::DiskFull || d->sqlState() == db::sqlstate::DiskError))
            problema = e.description();
        else
            MostraErrore(e, Traduci(QStringLiteral("salvataggio vendita")));
    }

    tx.reset();
    // The register printed the receipt and the database did not take it: it
    // is never printed again. Without its whole note on the disk the till
    // keeps it and stores it once the database takes it.
    if (esito != EsitoSalvataggio::Salvata && chiuso && daRegistrare && !notaCompleta)
        esito = trattieniScontrino(vendita, stato, statoIniziale, letture, problema, erroreNota, notaCompleta,
                                   [&] {
                                       tx.reset();
                                       daSbloccare = false;
                                       archivia(false);
                                   });
    tx.reset();
    if (esito == EsitoSalvataggio::Salvata) frmKeys.Aggiunte = stato.aggiunteTavolo;
    bool rimastoAperto = false; // a receipt of this sale stays open on the register
    if (esito != EsitoSalvataggio::Salvata) {
        rimastoAperto = AbbandonaScontrino(descrizioneScontrino(vendita, stato));
        // Only a receipt the register closed, whose note is on the disk, may
        // have been issued; without a register nothing was printed.
        bool stampato = chiuso && daRegistrare;
        if (daRegistrare && !chiuso && stato.modoRegistratore >= 2) {
            // A document the register program has not taken is withdrawn;
            // one it took may have been printed.
            const QString scambio = fileScambio(gNumeroRDC);
            stampato = !QFile::exists(scambio) || !QFile::remove(scambio);
        }
        if (stampato) {
            esito = EsitoSalvataggio::NonRegistrata;
        } else if (daRegistrare) {
            RimuoviScontrinoDaRegistrare();
        }
        vendita.setModo(ModoVendita::NonFiscale, nonFiscalePrima);
        // The voucher pays nothing: it comes off the sale, which is paid
        // otherwise, instead of every payment key meeting it again.
        if (buonoUsato && esito == EsitoSalvataggio::NonSalvata && vendita.togliBuono(*buonoUsato))
            problema += QStringLiteral("\n") +
                        Traduci(QStringLiteral("Il buono è stato tolto dalla vendita: pagare in altro modo."));
    }
    if (daSbloccare || esito != EsitoSalvataggio::Salvata) sbloccaTabelle(conn);

    if (esito == EsitoSalvataggio::NonRegistrata) {
        if (chiuso && !notaCompleta)
            // Nowhere but here: the cashier writes it down now.
            avvisa(Traduci(QStringLiteral("Attenzione: lo scontrino è stato emesso dal registratore, ma la vendita "
                                          "non è stata registrata e la sua nota non è stata scritta")) +
                   QStringLiteral(" (") + erroreNota + QStringLiteral(").\n") +
                   Traduci(QStringLiteral("Trascriverla ora e registrarla a mano:")) + QStringLiteral("\n\n") +
                   testoScontrinoDaRegistrare(vendita, stato).trimmed());
        else if (const QString nota = LeggiScontrinoDaRegistrare(); !ScontrinoNumerato(nota))
            avvisa((problema.isEmpty() ? QString() : problema + QStringLiteral("\n")) +
                   AvvisoScontrinoSenzaNumero(nota));
        else
            avvisa((problema.isEmpty() ? QString() : problema + QStringLiteral("\n")) +
                   Traduci(QStringLiteral(
                       "Attenzione: lo scontrino potrebbe essere stato emesso dal registratore, ma "
                       "la vendita non è stata registrata. Registrarla a mano:")) +
                   QStringLiteral("\n\n") + nota);
        // Off the screen: a printed receipt is never paid and printed again.
        AzzeraDopoSalvataggio(vendita);
    } else if (esito == EsitoSalvataggio::NonSalvata && (!problema.isEmpty() || rimastoAperto)) {
        QString testo =
            problema.isEmpty() ? nonRegistrata() : problema + QStringLiteral("\n") + nonRegistrata();
        if (rimastoAperto)
            testo += QStringLiteral("\n") +
                     Traduci(QStringLiteral(
                         "Lo scontrino è rimasto aperto sul registratore: chiuderlo o annullarlo "
                         "sul registratore prima della prossima vendita."));
        avvisa(testo);
    }
    if (esito != EsitoSalvataggio::Salvata) {
        scr.sblocca(false);
        NascondiOccupato();
        return esito;
    }

    if (daRegistrare) RimuoviScontrinoDaRegistrare();
    // The embedded engine's log is copied into the database once the till
    // has rested a while, not inside a later sale's commit.
    conn.checkpointQuandoInattivo(kPausaPrimaDelLog);
    if (salvata) *salvata = {stato.idVendita, stato.fatturaElettronica};
    try {
        CouponResto(vendita, stato);
        MostraTotaleDisplay(vendita);
    } catch (const RuntimeError& e) {
        MostraErrore(e, Traduci(QStringLiteral("salvataggio vendita")));
    }
    return EsitoSalvataggio::Salvata;
}

} // namespace bn
