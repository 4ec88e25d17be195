/*
 * Runs the dialog that exchanges lists with an Android handheld. A command from the terminal is
 * noted and a short timer starts the transfer: either the catalogue goes out as SQL statements, or
 * the counted rows are selected from the terminal and gathered in FileLista. A complete reception
 * becomes the list file, and the buttons then pass that file to the inventory, the arrivals or the
 * sale. Init picks the destination and should run before a list is received, because the transfers
 * read it from a hidden label.
 */
#include "warehouse/terminals/frmAndroidBridge.h"

#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "components/zurilink/ZuriConnGui.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "warehouse/terminals/ListaTerminale.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace bn {

using zurilink::tEventArg;
using zurilink::tResultPkt;
using zurilink::ZuriConnGui;

namespace {

constexpr int kTwips = 15;

void messaggio(const QString& testo) {
    MsgBoxSistema(testo, mb::OKOnly);
}

// The parent widget owns the button and deletes it.
QPushButton* tasto(QWidget* padre, const char* nome, const QString& testo) {
    auto* b = new QPushButton(testo, padre);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumHeight(40);
    return b;
}

} // namespace

// The reason is trimmed because a full stop is attached to it. The path tells the user which
// earlier list is still in place.
QString ricezioneNonCompletata(const QString& motivo, const QString& lista) {
    return QStringLiteral("Ricezione non completata: ") + motivo.trimmed() +
           QStringLiteral(".\nLa lista ricevuta prima (%1) è rimasta com'era. Ricollegare il terminale con "
                          "\"connetti\" se serve e ripetere l'invio della lista dal terminale.")
               .arg(lista);
}

frmAndroidBridge::frmAndroidBridge(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAndroidBridge"));
    setWindowTitle(QStringLiteral("Banconova <--> ZuriList"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing must not destroy the dialog, since m_righeArrivo holds the rows of an arrival after
    // it has closed.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    ZuriConnGui1 = new ZuriConnGui(this);
    ZuriConnGui1->setObjectName(QStringLiteral("ZuriConnGui1"));
    layout->addWidget(ZuriConnGui1, 1);

    frDestinazione = new QGroupBox(QStringLiteral("inventario "), this);
    frDestinazione->setObjectName(QStringLiteral("frDestinazione"));
    auto* tasti = new QVBoxLayout(frDestinazione);
    cmdAdd = tasto(frDestinazione, "cmdAdd", QStringLiteral("add"));
    cmdReplace = tasto(frDestinazione, "cmdReplace", QStringLiteral("replace"));
    // Replacing is offered for the inventory alone; Init shows the button in that case.
    cmdReplace->hide();
    tasti->addWidget(cmdAdd);
    tasti->addWidget(cmdReplace);
    frDestinazione->hide();
    auto* basso = new QHBoxLayout;
    basso->setContentsMargins(6, 0, 6, 0);
    basso->addWidget(frDestinazione, 1);
    cmdAbort = tasto(this, "cmdAbort", QStringLiteral("a&nnulla"));
    cmdAbort->setToolTip(QStringLiteral("annulla le operazioni e trascura i dati appena ricevuti"));
    cmdAbort->setMinimumWidth(100);
    basso->addWidget(cmdAbort, 0, Qt::AlignBottom);
    layout->addLayout(basso);
    // This hidden label holds the destination: Init writes it and destinazione() reads it.
    lbCalledFrom = new QLabel(this);
    lbCalledFrom->setObjectName(QStringLiteral("lbCalledFrom"));
    lbCalledFrom->hide();

    tmrStartOp = new QTimer(this);
    tmrStartOp->setObjectName(QStringLiteral("tmrStartOp"));
    // One shot for each command: the handler that starts it can return and let the answer go out
    // before the transfer begins.
    tmrStartOp->setSingleShot(true);
    tmrStartOp->setInterval(10);

    // The sizes are in twips, 15 to a pixel, which gives 378 by 491 pixels.
    resize(5670 / kTwips, 7365 / kTwips);

    // Direct connections: the handlers answer in the event's argument.
    connect(ZuriConnGui1, &ZuriConnGui::CmdRcv, this, &frmAndroidBridge::ZuriConnGui1_CmdRcv, Qt::DirectConnection);
    connect(ZuriConnGui1, &ZuriConnGui::RxRecord, this, &frmAndroidBridge::ZuriConnGui1_RxRecord,
            Qt::DirectConnection);
    connect(ZuriConnGui1, &ZuriConnGui::EOTRcv, this, &frmAndroidBridge::ZuriConnGui1_EOTRcv, Qt::DirectConnection);
    connect(tmrStartOp, &QTimer::timeout, this, &frmAndroidBridge::tmrStartOp_Timer);
    connect(cmdAdd, &QPushButton::clicked, this, &frmAndroidBridge::cmdAdd_Click);
    connect(cmdReplace, &QPushButton::clicked, this, &frmAndroidBridge::cmdReplace_Click);
    connect(cmdAbort, &QPushButton::clicked, this, &frmAndroidBridge::cmdAbort_Click);

    ImpostaStileForm(*this);
}

frmAndroidBridge::~frmAndroidBridge() = default;

// A path set by the caller wins; otherwise the list lives in the program's folder. Writing and all
// transfers go through here, so they agree on the file.
QString frmAndroidBridge::percorsoLista() const {
    if (!m_percorsoLista.isEmpty()) return m_percorsoLista;
    return QDir(cartellaProgramma()).filePath(QStringLiteral("lista.txt"));
}

void frmAndroidBridge::setPercorsoLista(const QString& percorso) {
    m_percorsoLista = percorso;
}

void frmAndroidBridge::setVendita(InserimentoVendita vendita) {
    m_vendita = std::move(vendita);
}

// The case of the destination doesn't matter. For an unknown one the label is set, but the method
// returns before showing the buttons.
void frmAndroidBridge::Init(const QString& destinazione) {
    lbCalledFrom->setText(destinazione);
    const QString d = destinazione.toUpper();
    if (d == QLatin1String("INVENTARIO")) {
        frDestinazione->setTitle(QStringLiteral("inventario"));
        cmdAdd->setText(QStringLiteral("aggiungi quantità in inventario"));
        cmdAdd->setToolTip(
            QStringLiteral("Le quantità ricevute dal dispositivo verranno SOMMATE a quelle già presenti in inventario."));
        cmdReplace->setText(QStringLiteral("sostituisci quantità in inventario"));
        cmdReplace->setToolTip(QStringLiteral("Le quantità gia presenti in inventario verranno AZZERATE e sostituite "
                                              "qon quelle appena ricevute."));
        cmdReplace->show();
    } else if (d == QLatin1String("VENDITE")) {
        // riceviLista compares this title to decide whether to go straight on to the sale, so a
        // change of the text must be made there too.
        frDestinazione->setTitle(QStringLiteral("vendite"));
        cmdAdd->setText(QStringLiteral("trasferisci a vendite"));
    } else if (d == QLatin1String("ARRIVI")) {
        frDestinazione->setTitle(QStringLiteral("arrivi"));
        cmdAdd->setText(QStringLiteral("trasferisci ad arrivi"));
        cmdReplace->hide();
    } else {
        return;
    }
    frDestinazione->show();
}

QString frmAndroidBridge::destinazione() const {
    return lbCalledFrom->text().trimmed().toUpper();
}

void frmAndroidBridge::abilita(bool si) {
    frDestinazione->setEnabled(si);
    cmdAbort->setEnabled(si);
}

void frmAndroidBridge::ZuriConnGui1_CmdRcv(tEventArg& e) {
    // The answer goes out when this returns: the transfer starts later.
    MostraOccupato();
    abilita(false);
    // The names take the terminal's side: RXLISTA means that it receives, so the catalogue is
    // sent, and TXLISTA that it sends its counted list. Other commands start nothing.
    if (e.InMsg == QLatin1String("RXLISTA") || e.InMsg == QLatin1String("TXLISTA")) {
        ComandoTerminale = e.InMsg;
        tmrStartOp->start();
    }
    abilita(true);
    NascondiOccupato();
}

void frmAndroidBridge::tmrStartOp_Timer() {
    MostraOccupato();
    tmrStartOp->stop();
    // Both transfers take over the busy display and must hide it on each way out; only the
    // remaining case hides it here.
    if (ComandoTerminale == QLatin1String("RXLISTA"))
        inviaListino();
    else if (ComandoTerminale == QLatin1String("TXLISTA"))
        riceviLista();
    else
        NascondiOccupato();
}

void frmAndroidBridge::inviaListino() {
    QStringList statementi;
    try {
        // The connection lives inside this block, so it is gone before the slow sending starts: by
        // then the statements are plain text.
        db::Connection conn;
        if (!db::ApriConnessione(conn, gConnectionString)) {
            NascondiOccupato();
            abilita(true);
            return;
        }
        statementi = statementiListaTerminale(articoliTerminale(conn), RigheBlocco);
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        abilita(true);
        messaggio(e.description());
        return;
    }
    int inviati = 0;
    int blocchi = BlocchiProgress;
    for (const QString& s : statementi) {
        bool ok = false;
        // Each statement gets up to four tries. When all fail the sending stops there, without the
        // closing command, and the user sees the last error.
        for (int prova = 0; prova < 4 && !ok; ++prova)
            ok = ZuriConnGui1->SQLiteExecute(s);
        if (!ok) {
            NascondiOccupato();
            messaggio(QStringLiteral("Errore in Invio listino: ") + ZuriConnGui1->LastError());
            return;
        }
        // Counts whole blocks, not articles: with blocks of 50, a last statement of 20 articles
        // still adds 50 to the progress sent to the terminal.
        inviati += RigheBlocco;
        if (--blocchi == 0) {
            ZuriConnGui1->SendCmd(QStringLiteral("PROGRESS:") + Str(static_cast<double>(inviati)));
            blocchi = BlocchiProgress;
        }
    }
    NascondiOccupato();
    // Sent after the last statement, also when the catalogue gave none, to close the list.
    if (!ZuriConnGui1->SendCmd(QStringLiteral("ENDSENDLISTA")))
        messaggio(QStringLiteral("Errore in Chiusura listino: ") + ZuriConnGui1->LastError());
}

void frmAndroidBridge::riceviLista() {
    FileLista = std::make_unique<RicezioneLista>(percorsoLista());
    FileLista->inizia();
    // The reason of an earlier reception must not be shown for this one.
    m_rigaRifiutata.clear();
    // The rows reach ZuriConnGui1_RxRecord, which adds them to FileLista or, on a bad row, resets
    // it. That is why the result of this call alone doesn't prove the list complete.
    const bool ok =
        ZuriConnGui1->SQLiteSelect(QStringLiteral("SELECT codice,qta,price FROM lista WHERE qta>0;"), QStringLiteral("SF"));
    // Only a list that arrived whole becomes lista.txt; otherwise the one
    // received before stays.
    bool completa = ok && FileLista;
    QString motivo;
    if (!completa) {
        // The most precise reason wins: first the row that was refused, then a link that has gone
        // idle, and last the error the link reports.
        motivo = !m_rigaRifiutata.isEmpty() ? m_rigaRifiutata
                 : ZuriConnGui1->Status() == zurilink::tStatoSistema::Idle
                     ? QStringLiteral("la connessione con il terminale si è interrotta")
                     : ZuriConnGui1->LastError();
    } else if (!FileLista->concludi()) {
        completa = false;
        motivo = FileLista->errore();
    }
    // Ends the reception in every case; without the object the row handler ignores whatever still
    // arrives.
    FileLista.reset();
    if (!completa) {
        if (motivo.trimmed().isEmpty()) motivo = QStringLiteral("errore di comunicazione con il terminale");
        NascondiOccupato();
        messaggio(ricezioneNonCompletata(motivo, percorsoLista()));
        return;
    }
    // A sale takes the list at once, as if the add button had been pressed. For the other
    // destinations the user still has to choose a button.
    if (frDestinazione->title() == QLatin1String("vendite"))
        cmdAdd_Click();
    else
        messaggio(QStringLiteral("Ricezione terminata"));
}

void frmAndroidBridge::ZuriConnGui1_RxRecord(tEventArg& e) {
    // Rows count while riceviLista holds a reception open. After a refused row the object is gone,
    // so the rest of that list is skipped here.
    if (!FileLista) return;
    // A terminal may send an empty row; it holds nothing to count.
    if (e.InMsg.trimmed().isEmpty()) return;
    QString riga;
    const bool ok = rigaListaTxt(e.InMsg, riga);
    if (ok && FileLista->aggiungi(riga)) return;
    // The error travels back in the event's argument, so it must be set before this handler
    // returns.
    e.OutMsg = ok ? QStringLiteral("Impossibile scrivere la lista") : QStringLiteral("Riga non valida: ") + e.InMsg;
    e.ResultPkt = tResultPkt::rpErr;
    // Kept apart from the event, since riceviLista shows it after the select has ended.
    m_rigaRifiutata = e.OutMsg;
    // Dropping the object discards all rows gathered, so a list with one bad row is never written
    // in part.
    FileLista.reset();
}

void frmAndroidBridge::ZuriConnGui1_EOTRcv() {
    ZuriConnGui1->SetMsg2(QString());
    NascondiOccupato();
}

void frmAndroidBridge::cmdAdd_Click() {
    // Hidden before the transfer, so its questions and messages don't appear over this window.
    hide();
    NascondiOccupato();
    const QString d = destinazione();
    if (d == QLatin1String("INVENTARIO"))
        AggiornaInventario(false);
    else if (d == QLatin1String("ARRIVI"))
        AggiornaLista(0);
    else if (d == QLatin1String("VENDITE"))
        AddToVendite();
    // The dialog ends as accepted whatever the transfer did; the transfers report their own
    // failures in a message.
    accept();
}

void frmAndroidBridge::cmdReplace_Click() {
    // Unlike adding, replacing leaves the dialog open.
    if (destinazione() == QLatin1String("INVENTARIO"))
        AggiornaInventario(true);
    else
        messaggio(QStringLiteral("Errore interno (cmdReplace non da inventario)"));
}

void frmAndroidBridge::cmdAbort_Click() {
    // The list file isn't touched, so the last complete reception stays available.
    reject();
}

namespace {

// lista.txt as the transfers read it; a missing or unreadable file raises
// the run-time's own error.
std::vector<RigaContata> righeLista(const QString& percorso) {
    std::vector<RigaContata> righe;
    if (!leggiListaTxt(percorso, righe)) throw RuntimeError::standard(err::FileNotFound);
    return righe;
}

} // namespace

void frmAndroidBridge::AggiornaInventario(bool sostituisci) {
    try {
        db::Connection conn;
        if (!db::ApriConnessione(conn, gConnectionString)) return;
        // Asked before anything is read or deleted; any answer but yes leaves the count alone.
        if (sostituisci &&
            MsgBoxSistema(QStringLiteral("Questa scelta eliminerà i dati di inventario già presenti sostituendoli con "
                                         "quelli provenientei da Android. Proseguo?"),
                          mb::YesNo + 256) != mb::Yes)
            return;
        // The list is read in full before caricaListaInInventario is entered, so a missing file
        // raises its error before the old count can be deleted. Lines refused for a missing
        // variant come back as a text, which is empty when there are none.
        const QString nonPrese =
            messaggioRigheNonPrese(caricaListaInInventario(conn, righeLista(percorsoLista()), sostituisci));
        if (!nonPrese.isEmpty()) messaggio(nonPrese);
    } catch (const RuntimeError& e) {
        messaggio(e.description());
    }
}

void frmAndroidBridge::AggiornaLista(int sceltaPrezzo) {
    MostraOccupato();
    try {
        db::Connection conn;
        if (!db::ApriConnessione(conn, gConnectionString)) {
            NascondiOccupato();
            return;
        }
        // Emptied first, so a failure below can't leave the rows of an earlier list for the
        // caller.
        m_righeArrivo = std::vector<RigaDocumento>{};
        m_righeArrivo = righeArrivoDaLista(conn, righeLista(percorsoLista()), sceltaPrezzo);
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        messaggio(e.description());
        return;
    }
    NascondiOccupato();
}

// Plays the list into the sale as if it were typed, through the callbacks given to setVendita. The
// file is read before the first row is entered, so an unreadable list changes nothing in the sale.
void frmAndroidBridge::AddToVendite() {
    MostraOccupato();
    std::vector<RigaContata> righe;
    try {
        righe = righeLista(percorsoLista());
    } catch (const RuntimeError& e) {
        NascondiOccupato();
        messaggio(e.description());
        return;
    }
    QStringList nonInseriti;
    // All three callbacks are needed; if one is unset no row is entered.
    if (m_vendita.scrivi && m_vendita.invio && m_vendita.tasto) {
        for (const RigaContata& r : righe) {
            m_vendita.scrivi(r.codice);
            // A code the sale refused made no row: its quantity would go to
            // the row before it.
            if (!m_vendita.invio()) {
                // The refused code is noted with its quantity, so the user can enter it by hand;
                // the remaining rows go on.
                nonInseriti << r.codice + QLatin1Char(' ') + CStr(LeggiNumero(r.quantita));
                continue;
            }
            // The order matters: the code must have made its row before the key and the quantity
            // are sent, because they act on the latest row.
            m_vendita.tasto(15);
            m_vendita.scrivi(CStr(LeggiNumero(r.quantita)));
            m_vendita.invio();
        }
    }
    NascondiOccupato();
    if (!nonInseriti.isEmpty())
        messaggio(QStringLiteral("Righe della lista non inserite nella vendita:\n") +
                  nonInseriti.join(QLatin1Char('\n')));
}

} // namespace bn
