// Every area and dialog of the program on the screen the test runs on (the
// offscreen screen is set to 800x600 and to 1280x1024 by two runs of this
// program): opened as the program opens them, over the main window, each must
// lie on the screen whole with every caption whole in its control. A window
// joins by a line in the table of windows below.
#include "documents/frmCercaDocumenti.h"
#include "documents/frmVediVendite.h"
#include "app/StartupServices.h"
#include "config/frmDisplay.h"
#include "config/frmStampantiRistorazione.h"
#include "config/frmUpdate.h"
#include "config/frmUtenti.h"
#include "components/avvisora/frmMsg.h"
#include "components/tabulix/frmListVals.h"
#include "config/frmConfig.h"
#include "base/Clock.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "db/Connection.h"
#include "documents/frmStampaBuono.h"
#include "documents/frmStampaDocumento.h"
#include "documents/frmStampaMemoriaFiscale.h"
#include "einvoice/ui/frmDatoFe.h"
#include "import/arrivals/frmAssociaCatMer.h"
#include "import/arrivals/frmAssociaIva.h"
#include "import/arrivals/frmAssociaReparto.h"
#include "import/arrivals/frmImportaArrivi.h"
#include "masterdata/articles/frmAssociazioniBarcode.h"
#include "masterdata/articles/frmAssortimento.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "masterdata/articles/frmGruppiOfferta.h"
#include "masterdata/articles/frmModificaPrezzi.h"
#include "import/articles/frmImportaArticoli.h"
#include "import/articles/frmSpaziaturaFissa.h"
#include "import/articles/frmTrascodifica.h"
#include "cash/frmIncassi.h"
#include "masterdata/articles/frmArticoli.h"
#include "masterdata/articles/frmNewBarcode.h"
#include "masterdata/articles/frmNumeroBuono.h"
#include "masterdata/customers/frmBuoniPasto.h"
#include "masterdata/customers/frmBuoniSconto.h"
#include "masterdata/customers/frmCardList.h"
#include "masterdata/customers/frmCercaCli.h"
#include "masterdata/customers/frmSpostaCard.h"
#include "register/RegisterConfig.h"
#include "sales/frmDatiScontrino.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/frmKeys.h"
#include "reports/lists/EsportaTesto.h"
#include "reports/lists/EsportaXlsx.h"
#include "reports/lists/StampaEtichette.h"
#include "reports/lists/frmChooseBarcodeToPrint.h"
#include "reports/lists/frmSelezionaBarcode.h"
#include "reports/lists/frmStampe.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"
#include "shell/frmOccupato.h"
#include "shell/frmSplash.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"
#include "warehouse/frmGiacenze.h"
#include "warehouse/frmMagazzino.h"
#include "warehouse/orders/frmOrdini.h"
#include "warehouse/terminals/frmAndroidBridge.h"
#include "warehouse/terminals/frmPalmoScan.h"
#include "widgets/ScreenFit.h"
#include "widgets/stMultiButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace bn::test {
namespace {

// The faults of a window open on the screen, every page of its tab strips
// looked at in turn.
using Controlla = std::function<QStringList(QWidget&)>;

// A window of the program as the program shows it: an area in the main
// window, or a window opened over the main window. `apri` opens it, hands
// it to the check while it shows, and answers the faults.
struct Finestra {
    // Printed in a failure and looked up in nonAncoraAdatte(). The pointer is stored, not the
    // text, so it has to outlive the table, as string literals do.
    const char* nome;
    // An empty list means that no fault was found, so a window that cannot be opened must answer a
    // fault of its own. The check has to run before the window is destroyed.
    std::function<QStringList(frmMain&, const Controlla&)> apri;
};

// An area, through its toolbar key.
Finestra area(const char* chiave) {
    // The key doubles as the name in the failure messages.
    return {chiave, [chiave](frmMain& main, const Controlla& controlla) {
                main.tasto(QString::fromLatin1(chiave))->trigger();
                QApplication::processEvents();
                if (!main.areaAperta()) return QStringList{QStringLiteral("does not open")};
                // The whole main window is checked, since the area is laid out inside it and
                // shares the screen with the toolbar.
                return controlla(main);
            }};
}

// A window made by `crea` (over the main window, or on its own when the
// program opens it without an owner) and shown.
template <class W>
Finestra finestra(
    const char* nome, std::function<std::unique_ptr<W>(frmMain&)> crea,
    std::function<void(W&)> mostra = [](W& w) { w.show(); }) {
    // The window is owned here and destroyed when the function returns, before the main window
    // that may be its parent. Qt then takes it off the parent's list of children, so it is not
    // deleted twice. A row with its own `mostra` takes over the showing, which otherwise is a
    // plain show().
    return {nome, [crea, mostra](frmMain& main, const Controlla& controlla) {
                std::unique_ptr<W> w = crea(main);
                mostra(*w);
                QApplication::processEvents();
                return controlla(*w);
            }};
}

// For windows that the program opens with the main window as their parent.
template <class W> Finestra sopra(const char* nome) {
    return finestra<W>(nome, [](frmMain& main) { return std::make_unique<W>(&main); });
}

// The main window is ignored here: these windows are built without a parent, as the program builds
// them.
template <class W> Finestra sola(const char* nome) {
    return finestra<W>(nome, [](frmMain&) { return std::make_unique<W>(); });
}

// A window that works on a connection of its own caller, over the main
// window.
template <class W> Finestra conConnessione(const char* nome) {
    // The connection is declared before the window and so is destroyed after it, which keeps it
    // open for as long as the window can use it.
    return {nome, [](frmMain& main, const Controlla& controlla) {
                db::Connection conn;
                conn.open(gConnectionString);
                W w(conn, &main);
                w.show();
                QApplication::processEvents();
                return controlla(w);
            }};
}

// A modal window: `apri` runs its loop, and the check looks at it from
// inside the loop and then ends it.
Finestra modale(const char* nome, std::function<void(frmMain&)> apri) {
    // The list starts out with a fault, and the check replaces it only if a modal dialog is really
    // up. If none is active when the timer fires, "no modal window showed" is what gets reported.
    return {nome, [apri](frmMain& main, const Controlla& controlla) {
                QStringList difetti{QStringLiteral("no modal window showed")};
                // The timer is set before `apri` because `apri` does not return while its window
                // is open. With a delay of 0 it fires as soon as the window's own event loop runs,
                // and the captured locals are still alive then, since this function is waiting in
                // `apri`.
                QTimer::singleShot(0, [&] {
                    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (!d) return;
                    difetti = controlla(*d);
                    // Ends the dialog's loop. Without it `apri` would wait for an operator who is
                    // not there.
                    d->done(0);
                });
                apri(main);
                return difetti;
            }};
}

// The restaurant's tables window, opened from the sales screen's tables key
// in restaurant mode; `comanda` looks at it with the order-entry panel open.
Finestra tavoli(const char* nome, bool comanda) {
    // Restaurant mode is switched on before the sales area opens, and the tables key is then
    // clicked inside that area.
    return {nome, [comanda](frmMain& main, const Controlla& controlla) {
                gRistorazione = true;
                main.tasto(QStringLiteral("vendite"))->trigger();
                QApplication::processEvents();
                auto* vendita = main.findChild<frmVendita*>();
                // A missing sales area is not reported here: no tables window shows then, and the
                // "does not open" below covers both cases.
                if (vendita) vendita->cmdTavoli->click();
                QApplication::processEvents();
                // The tables window is reached through its own static accessor instead of being
                // searched for under the main window. The accessor may answer null, and a window
                // that exists may be hidden, so both are checked.
                ristorante::frmKeys* w = ristorante::frmKeys::istanza();
                QStringList out{QStringLiteral("does not open")};
                if (w && w->isVisible()) {
                    if (comanda) w->cmdModificaComanda->click();
                    QApplication::processEvents();
                    out = controlla(*w);
                }
                // Reached also when the window did not open, so that the rows after this one do
                // not run in restaurant mode.
                gRistorazione = false;
                return out;
            }};
}

// An area in a state the operator reaches in it: `prima` runs before the
// toolbar key (settings read as the area opens), `stato` on the area, `dopo`
// puts the settings back.
template <class W>
Finestra areaNelloStato(const char* nome, const char* chiave, std::function<void(W&)> stato,
                        std::function<void()> prima = [] {}, std::function<void()> dopo = [] {}) {
    // Everything is captured by value because the row lives in a static table, long after the
    // arguments of this call are gone.
    return {nome, [=](frmMain& main, const Controlla& controlla) {
                prima();
                main.tasto(QString::fromLatin1(chiave))->trigger();
                QApplication::processEvents();
                // The area is searched for by its type among the descendants of the main window,
                // and null means that the key did not bring it up.
                W* w = main.findChild<W*>();
                QStringList out{QStringLiteral("does not open")};
                if (w) {
                    stato(*w);
                    QApplication::processEvents();
                    out = controlla(main);
                }
                // Runs whether or not the area was found, otherwise a changed setting would carry
                // over into the following rows.
                dopo();
                return out;
            }};
}

// An area in a state the operator reaches, with checks of its own: `prima`
// puts what the state needs in the database before the toolbar key (and
// `dopo` takes it away again, for the windows after), `stato` brings the
// area there and says what kept it from getting there, `verifica` looks at
// it there besides the screen check.
template <class W>
Finestra areaVerificata(const char* nome, const char* chiave, std::function<void(db::Connection&)> prima,
                        std::function<void(db::Connection&)> dopo, std::function<QStringList(W&)> stato,
                        std::function<QStringList(W&)> verifica = {}) {
    // The order is fixed: data in, area opened, state reached, screen check, own check, data out.
    // The faults of all the steps are added up, so a state that was not reached does not hide what
    // the screen check finds.
    return {nome, [=](frmMain& main, const Controlla& controlla) {
                // Each step gets a connection of its own, which closes as soon as the step
                // returns, so none is held open by this function while the area is being looked
                // at.
                auto db = [](const std::function<void(db::Connection&)>& passo) {
                    db::Connection conn;
                    conn.open(gConnectionString);
                    passo(conn);
                };
                db(prima);
                main.tasto(QString::fromLatin1(chiave))->trigger();
                QApplication::processEvents();
                W* w = main.findChild<W*>();
                QStringList out{QStringLiteral("does not open")};
                if (w) {
                    out = stato(*w);
                    QApplication::processEvents();
                    out += controlla(main);
                    // `verifica` may be left out, and calling an empty std::function would throw.
                    if (verifica) out += verifica(*w);
                }
                // Also runs when the area did not open, so the prepared rows never stay behind for
                // the next window.
                db(dopo);
                return out;
            }};
}

// The columns of a list that lie past the right edge of its view, so that
// they are seen only by scrolling sideways.
QStringList colonneFuoriVista(const QWidget& finestra, const char* nome) {
    const auto* l = finestra.findChild<QTreeView*>(QString::fromLatin1(nome));
    // A list that is missing or hidden is answered as a fault, so a mistyped object name fails
    // instead of passing as a list without problems.
    if (!l || !l->isVisible()) return {QStringLiteral("%1 is not shown").arg(QString::fromLatin1(nome))};
    QStringList out;
    const QHeaderView* h = l->header();
    // The viewport's width leaves out the vertical scroll bar. That is why the rows using this
    // check fill their list first: with the bar showing, the columns have less room.
    const int vista = l->viewport()->width();
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
        // Positions count from the start of the header, whatever the sideways scrolling. A column
        // starting at 700 and 120 wide ends at 820, which is a fault in a view of 780, while one
        // ending exactly at the view's width still fits.
        const int fine = h->sectionPosition(i) + h->sectionSize(i);
        if (fine > vista)
            out << QStringLiteral("%1: column \"%2\" ends at %3, past the view's %4 px")
                       .arg(QString::fromLatin1(nome), l->model()->headerData(i, Qt::Horizontal).toString())
                       .arg(fine)
                       .arg(vista);
    }
    return out;
}

// Many rows, so that the list shows its scroll bar beside them.
constexpr int kRigheLunghe = 60;

// The warehouse's load/unload page as the operator reaches it: first opened
// (causale empty: no reason chosen, no caption without its box), or with a
// reason picked in its box, the first counterpart chosen and the row strip
// open. With cliFor, the reason is first added as a load towards that kind
// of counterpart.
Finestra caricoScarico(const char* nome, const char* causale, const char* cliFor = nullptr) {
    // The three uses are told apart by the arguments: an empty causale looks at the page
    // untouched, a causale alone must already be offered by the program, and a causale with cliFor
    // is written to the database before the area opens.
    return {nome, [nome, causale, cliFor](frmMain& main, const Controlla& controlla) {
                if (cliFor) {
                    db::Connection conn;
                    conn.open(gConnectionString);
                    // The reason is not removed afterwards, and the table of windows is run twice
                    // on the same database, so an earlier copy is deleted before the insert.
                    conn.execute(QStringLiteral("DELETE FROM CAUSALIMAGAZZINO WHERE CA_CODICE=?"),
                                 {QString::fromLatin1(causale)});
                    // The row's name serves as the description because it ends with the code:
                    // "magazzino carico/scarico CN" ends with "CN", which suits the search by
                    // ending further down. Of the four quantity columns only the first is set to
                    // 1.
                    conn.execute(QStringLiteral("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, "
                                                "CA_M_Q_EST, CA_M_Q_SCA, CA_M_Q_VIS, CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, "
                                                "CA_TIPODOC) VALUES (?, ?, 1, 0, 0, 0, 0, ?, 0, 'D')"),
                                 {QString::fromLatin1(causale), QString::fromLatin1(nome), QString::fromLatin1(cliFor)});
                }
                main.tasto(QStringLiteral("magazzino"))->trigger();
                QApplication::processEvents();
                auto* w = main.findChild<frmMagazzino*>();
                if (!w) return QStringList{QStringLiteral("does not open")};
                // Tabs count from zero, so this is the fourth page. It is picked by a mouse click,
                // as the operator does it.
                QTest::mouseClick(w->TabStrip, Qt::LeftButton, {}, w->TabStrip->tabRect(3).center());
                QApplication::processEvents();
                QStringList out;
                if (QString::fromLatin1(causale).isEmpty()) {
                    // A combo box with nothing chosen has the index -1, so 0 or more means that a
                    // reason was preselected.
                    if (w->cbTipoMovimento->currentIndex() >= 0)
                        out << QStringLiteral("opens with a reason shown that was not chosen");
                    // Each caption is paired with the box it belongs to. A caption that is hidden
                    // along with its box is fine; a caption showing alone is the fault looked for.
                    const std::pair<QLabel*, QWidget*> coppie[] = {{w->Label3[7], w->cbCliFor},
                                                                   {w->Label3[5], w->cbTipoDocMov},
                                                                   {w->Label3[6], w->txNumDocMov},
                                                                   {w->Label3[4], w->dpDatDocMov}};
                    for (auto [didascalia, casella] : coppie)
                        if (didascalia->isVisible() && !casella->isVisible())
                            out << QStringLiteral("caption \"%1\" without its box").arg(didascalia->text());
                } else {
                    // The entry is found by the end of its text. A reason that is not offered is
                    // reported straight away, since nothing after this step could be reached
                    // without it.
                    const int i = w->cbTipoMovimento->findText(QString::fromLatin1(causale), Qt::MatchEndsWith);
                    if (i < 0) return QStringList{QStringLiteral("reason %1 not offered").arg(causale)};
                    w->cbTipoMovimento->setCurrentIndex(i);
                    // Qt emits activated only when a user picks an entry, not on setCurrentIndex,
                    // so the signal is sent by hand to make the page react to the reason.
                    emit w->cbTipoMovimento->activated(i);
                    // The counterpart is chosen only where the reason leaves its box showing and
                    // there is something in it. The kind is set before the code, and the handler
                    // is then called directly, as no user clicked.
                    if (w->cbCliFor->isVisible() && w->cbCliFor->count() > 0) {
                        w->cbCliFor->setCurrentIndex(0);
                        w->cbCodCliFor->setCurrentIndex(0);
                        w->cbCodCliFor_Click();
                    }
                    // Opens the strip for a new row, the state in which the page has the most to
                    // fit in.
                    w->cmdNuovaRigaMov_Click();
                }
                QApplication::processEvents();
                return out + controlla(main);
            }};
}

// A chain's names: suppliers and categories as long as their columns hold,
// a stock row worth millions; taken away again afterwards.
void datiDiUnaCatena(db::Connection& c) {
    // Each of the three is marked both as supplier and as customer, so the same names reach the
    // lists of either kind. Their codes run from FLUN0 to FLUN2.
    for (int i = 0; i < 3; ++i)
        c.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) "
                                 "VALUES (?, ?, ?, ?, 1, 1)"),
                  {gCodPV, QStringLiteral("FLUN%1").arg(i),
                   QStringLiteral("Distribuzione Alimentare Italia Settentrionale %1").arg(i),
                   QStringLiteral("Società Cooperativa a r.l.")});
    c.execute(QStringLiteral("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('LUN1', ?)"),
              {QStringLiteral("Articoli per la casa e igiene")});
    c.execute(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_COSTO, AR_PREZZO, AR_HASDB, "
                             "AR_ISSERVICE, AR_NASCOSTO) VALUES ('LUNGO1', ?, 999999.99, 1999999.99, 0, 0, 0)"),
              {QStringLiteral("Articolo dalla descrizione lunga quanto la sua colonna permette di scrivere")});
    // The quantity and the average cost are picked to give a value of eleven digits before the
    // comma, which the warehouse row of the table checks to the cent.
    c.execute(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, "
                             "MG_Q_ESI, MG_C_MED) VALUES (?, 0, 'LUNGO1', '', '', 54183, 999999.99)"),
              {gCodPV});
}
// Must undo everything datiDiUnaCatena puts in, by the same codes. The inserts are not preceded by
// a delete and are repeated for several windows, so a row added there needs its delete here.
void viaIDatiDiUnaCatena(db::Connection& c) {
    c.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODICE LIKE 'FLUN%'"));
    c.execute(QStringLiteral("DELETE FROM CATMER1 WHERE CM1_CODICE='LUN1'"));
    c.execute(QStringLiteral("DELETE FROM MAGAZZINO WHERE MG_CODART='LUNGO1'"));
    c.execute(QStringLiteral("DELETE FROM ARTICOLI WHERE AR_CODICE='LUNGO1'"));
}

// A window made over the main window with a chain's names in the database.
template <class W> Finestra sopraUnaCatena(const char* nome) {
    // The names are in the database before the window is built, so that a window which fills its
    // lists in the constructor finds them too.
    return {nome, [](frmMain& main, const Controlla& controlla) {
                db::Connection conn;
                conn.open(gConnectionString);
                datiDiUnaCatena(conn);
                QStringList out;
                {
                    // The inner block destroys the window before the rows it may be showing are
                    // deleted.
                    W w(&main);
                    w.show();
                    QApplication::processEvents();
                    out = controlla(w);
                }
                viaIDatiDiUnaCatena(conn);
                return out;
            }};
}

// Long enough to need several lines. The modal box, the notice and the test of the drawn edge
// share it.
const QString kMessaggioLungo =
    QStringLiteral("Il documento non può essere salvato: il registratore di cassa non risponde. Controllare "
                   "che sia acceso e "
                   "collegato, poi riprovare; se il problema persiste chiamare l'assistenza tecnica.");

// The table is built on the first call and kept. Its rows run in this order, each with a new main
// window but all on the same database and globals, so a row that changes either has to put it back
// or cope with finding its own leftovers on the second pass.
const std::vector<Finestra>& finestre() {
    static const std::vector<Finestra> tutte = {
        area("vendite"),
        area("incassi"),
        area("articoli"),
        areaNelloStato<frmArticoli>(
            "articoli (taglia e colore)", "articoli", [](frmArticoli&) {},
            [] {
                // The two names are set before the toolbar key, because areaNelloStato runs this
                // step ahead of opening the area. They are emptied again afterwards.
                gNomeSpec1 = QStringLiteral("Taglia");
                gNomeSpec2 = QStringLiteral("Colore");
            },
            [] { gNomeSpec1 = gNomeSpec2 = QString(); }),
        areaNelloStato<frmArticoli>("articoli (componenti, nuova riga)", "articoli",
                                    [](frmArticoli& w) {
                                        // The box is ticked before the components key is sent, and
                                        // the new row is asked for last, once the components are
                                        // open to receive it.
                                        w.ckHaDB->setChecked(true);
                                        emit w.cmdDB->Click();
                                        w.cmdNuovaRiga_Click();
                                    }),
        areaNelloStato<frmArticoli>("articoli (prezzi promo, nuova promozione)", "articoli",
                                    [](frmArticoli& w) {
                                        // The panel is shown directly, without going through the
                                        // key that opens it, and the strip for a new promotion is
                                        // then opened in it.
                                        w.frPrezziPromo->show();
                                        w.cmdNuovaPromo_Click();
                                    }),
        areaNelloStato<frmIncassi>("incassi (gestione cassa, nuovo movimento)", "incassi",
                                   [](frmIncassi& w) {
                                       // The cash book's page is selected by the key "scadenze",
                                       // although the row and its movements speak of "gestione
                                       // cassa".
                                       w.selezionaScheda(QStringLiteral("scadenze"));
                                       emit w.cmdNuovoMovimento->Click();
                                   }),
        // A credit picked in "situazione clienti": its strip under the list.
        areaVerificata<frmIncassi>(
            "incassi (situazione clienti, credito scelto)", "incassi",
            [](db::Connection& c) {
                // The whole table is emptied, not just this customer's rows, so that the credit
                // inserted below is the first item of the list when the state is set.
                c.execute(QStringLiteral("DELETE FROM CASSA"));
                c.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODICE='C0001'"));
                c.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISCLI) VALUES "
                                         "(?, 'C0001', 'Trattoria Da Gino S.r.l.', 1)"),
                          {gCodPV});
                // 1234.56 with nothing paid and due in 30 days: an amount still open, which makes
                // it a credit to be listed.
                c.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, "
                                         "CA_PAGATO, CA_DOCUM, CA_CF_CODPV, CA_CLIENTE, CA_SCADENZA) VALUES "
                                         "(?, ?, 'V', 0, 1234.56, 0, 'Scontrino 1', ?, 'C0001', ?)"),
                          {gCodPV, Clock::now(), gCodPV, Clock::now().addDays(30)});
            },
            [](db::Connection& c) {
                c.execute(QStringLiteral("DELETE FROM CASSA"));
                c.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODICE='C0001'"));
            },
            [](frmIncassi& w) {
                w.selezionaScheda(QStringLiteral("clienti"));
                // Null when the list is empty, which is reported before the item is used.
                QTreeWidgetItem* riga = w.LV->topLevelItem(0);
                if (!riga) return QStringList{QStringLiteral("no credit listed")};
                w.LV->setCurrentItem(riga);
                // Making an item current does not emit itemClicked, so the signal is sent as well
                // to open the strip.
                emit w.LV->itemClicked(riga, 0);
                return w.picDati->isVisible() ? QStringList{} : QStringList{QStringLiteral("no strip shown")};
            }),
        // The cash book with more movements than its list shows at once.
        areaVerificata<frmIncassi>(
            "incassi (gestione cassa, movimenti)", "incassi",
            [](db::Connection& c) {
                // Emptied first, because the state below expects exactly as many items as are
                // inserted here.
                c.execute(QStringLiteral("DELETE FROM CASSA"));
                // Sixty movements one minute apart going back from now, for 1234.56 up to 1293.56,
                // alternately unpaid and paid.
                for (int i = 0; i < kRigheLunghe; ++i)
                    c.execute(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, "
                                             "CA_PAGATO, CA_DOCUM, CA_SCADENZA) VALUES (?, ?, 'V', 0, ?, ?, ?, ?)"),
                              {gCodPV, Clock::now().addSecs(-60 * i), 1234.56 + i, i % 2,
                               QStringLiteral("Scontrino %1").arg(i + 1), Clock::now().addDays(30)});
            },
            [](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM CASSA")); },
            [](frmIncassi& w) {
                w.selezionaScheda(QStringLiteral("scadenze"));
                // Compared for equality, as the table held nothing else. A shorter list would show
                // no scroll bar, and the column check would then prove little.
                return w.LVScadenze->topLevelItemCount() == kRigheLunghe
                           ? QStringList{}
                           : QStringList{QStringLiteral("the movements are not listed")};
            },
            [](frmIncassi& w) { return colonneFuoriVista(w, "LVScadenze"); }),
        area("clienti"),
        area("fidelity"),
        area("magazzino"),
        // A registered arrival taken up again ("modifica arrivo"): the red
        // note of a change beside the header.
        areaVerificata<frmMagazzino>(
            "magazzino (modifica arrivo)", "magazzino",
            [](db::Connection& c) {
                // The rows go before the headers they belong to. With both tables empty, the
                // arrival inserted here is the only header, so the queries for TV_ID below can do
                // without a condition.
                c.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
                c.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
                c.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODICE='F0001'"));
                c.execute(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_ISFOR) VALUES "
                                         "(?, 'F0001', 'Pastificio Molisano S.p.A.', 1)"),
                          {gCodPV});
                c.execute(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, "
                                         "TV_DATORA, TV_COGNOME, TV_CF_CODPV, TV_CLIENTE) VALUES "
                                         "(?, 'D', 123456, ?, ?, 'Pastificio Molisano S.p.A.', ?, 'F0001')"),
                          {gCodPV, Clock::now(), Clock::now(), gCodPV});
                // The id is assigned by the database on insert and read back, since the row has to
                // carry the same one.
                const QVariant id = c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE"));
                c.execute(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, "
                                         "RV_DESCRIZIONE, RV_QUANTITA, RV_COSTO, RV_SPECIF1, RV_SPECIF2) VALUES "
                                         "(?, ?, 1, 'PASTA', 'Spaghetti di semola 500 g', 1, 1234.55, '', '')"),
                          {gCodPV, id});
            },
            [](db::Connection& c) {
                c.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
                c.execute(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
                c.execute(QStringLiteral("DELETE FROM CLIFOR WHERE CF_CODICE='F0001'"));
            },
            [](frmMagazzino& w) {
                // The second page, counting from zero, is brought up before the arrival is loaded.
                QTest::mouseClick(w.TabStrip, Qt::LeftButton, {}, w.TabStrip->tabRect(1).center());
                QApplication::processEvents();
                db::Connection c;
                c.open(gConnectionString);
                // The id is read again on a new connection: the step that inserted the arrival had
                // its own and has already closed it.
                w.CaricaArrivo(c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE")).toLongLong());
                // The red note is both the state wanted here and the proof that the arrival was
                // loaded.
                return w.lbModifica->isVisible() ? QStringList{}
                                                 : QStringList{QStringLiteral("the arrival is not taken up")};
            }),
        caricoScarico("magazzino carico/scarico", ""),
        caricoScarico("magazzino carico/scarico RF", "RF"),
        caricoScarico("magazzino carico/scarico VI", "VI"),
        caricoScarico("magazzino carico/scarico CN", "CN", "N"),
        caricoScarico("magazzino carico/scarico CA", "CA", "A"),
        caricoScarico("magazzino carico/scarico TD", "TD", "F"),
        area("ordini"),
        areaVerificata<frmOrdini>(
            "ordini (i nomi di una catena)", "ordini", datiDiUnaCatena, viaIDatiDiUnaCatena,
            [](frmOrdini&) { return QStringList{}; }),
        areaVerificata<frmMagazzino>(
            "magazzino (i nomi e il valore di una catena)", "magazzino", datiDiUnaCatena, viaIDatiDiUnaCatena,
            [](frmMagazzino& w) {
                // The list is refreshed first, so that the value read next covers the chain's
                // stock.
                w.cmdAggiornaListaGiacenze_Click();
                // 54183 pieces at 999999.99 make 54183000000 less 541.83, that is 54182999458.17.
                // The comparison is exact, so any other stock with a value would make this row
                // fail.
                return w.lbValMag->text() == QStringLiteral("54.182.999.458,17")
                           ? QStringList{}
                           : QStringList{QStringLiteral("the stock's value is not the chain's: ") + w.lbValMag->text()};
            }),
        area("statistiche"),
        area("config"),
        tavoli("frmKeys", false),
        tavoli("frmKeys (modifica comanda)", true),
        area("stampe"),
        // The price list with more articles than it shows at once.
        areaVerificata<frmStampe>(
            "stampe (listino)", "stampe",
            [](db::Connection& c) {
                c.execute(QStringLiteral("DELETE FROM ARTICOLI WHERE AR_CODICE LIKE 'PROVA%'"));
                // The number is padded to three digits, giving the codes PROVA000 to PROVA059.
                for (int i = 0; i < kRigheLunghe; ++i)
                    c.execute(QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_COSTO, AR_PREZZO) "
                                             "VALUES (?, ?, 1234.5, 12345.67)"),
                              {QStringLiteral("PROVA%1").arg(i, 3, 10, QLatin1Char('0')),
                               QStringLiteral("Articolo di prova numero %1").arg(i)});
            },
            [](db::Connection& c) { c.execute(QStringLiteral("DELETE FROM ARTICOLI WHERE AR_CODICE LIKE 'PROVA%'")); },
            [](frmStampe& w) {
                emit w.cmdAggiornaListino->Click();
                // At least sixty, not exactly: only the PROVA articles are cleared beforehand, and
                // others may be in the list.
                return w.LVLis->model()->rowCount() >= kRigheLunghe
                           ? QStringList{}
                           : QStringList{QStringLiteral("the articles are not listed")};
            },
            [](frmStampe& w) { return colonneFuoriVista(w, "LVLis"); }),
        modale("frmMsg (box)",
               [](frmMain&) {
                   // Message waits for an answer, so this row goes through modale(), whose timer
                   // looks at the box and ends it.
                   frmMsg box;
                   float secondi = 0;
                   bool sopra = false;
                   box.Message(kMessaggioLungo, 4, secondi, sopra);
               }),
        finestra<frmMsg>(
            "frmMsg (notice)", [](frmMain&) { return std::make_unique<frmMsg>(); },
            [](frmMsg& w) {
                // ShowMessage returns while the notice stays up, unlike Message, so it can serve
                // as the step that shows the window.
                bool annulla = true, sopra = false;
                float secondi = 0;
                w.ShowMessage(kMessaggioLungo, annulla, secondi, sopra);
            }),
        finestra<frmOccupato>(
            "frmOccupato", [](frmMain& main) { return std::make_unique<frmOccupato>(&main); },
            [](frmOccupato&) {}),
        sola<frmStampaFattura>("frmStampaFattura"),
        sola<frmStampaRicevutaFiscale>("frmStampaRicevutaFiscale"),
        sola<frmStampaBuono>("frmStampaBuono"),
        sopra<frmStampaMemoriaFiscale>("frmStampaMemoriaFiscale"),
        sopra<frmFatturaElettronica>("frmFatturaElettronica"),
        sopra<frmLogin>("frmLogin"),
        sopra<frmLocked>("frmLocked"),
        // Start-up's database settings, before the main window exists.
        finestra<frmConfig>("frmConfig (solo database)",
                            [](frmMain&) {
                                // The view is switched before the window is handed back, so it is
                                // first shown with the database settings alone.
                                auto f = std::make_unique<frmConfig>();
                                f->vistaSoloDatabase();
                                return f;
                            }),
        sola<frmSplash>("frmSplash"),
        sopra<frmCercaArticoli>("frmCercaArticoli"),
        sopra<frmCercaCli>("frmCercaCli"),
        sopra<frmNewBarcode>("frmNewBarcode"),
        sopra<frmNumeroBuono>("frmNumeroBuono"),
        sopra<frmAssociazioniBarcode>("frmAssociazioniBarcode"),
        sopra<frmModificaPrezzi>("frmModificaPrezzi"),
        sopra<frmImportaArticoli>("frmImportaArticoli"),
        sopra<frmSpaziaturaFissa>("frmSpaziaturaFissa"),
        sopra<frmTrascodifica>("frmTrascodifica"),
        sopra<frmOfferteSpeciali>("frmOfferteSpeciali"),
        sopra<frmAssortimento>("frmAssortimento"),
        sopra<frmBuoniSconto>("frmBuoniSconto"),
        sopra<frmBuoniPasto>("frmBuoniPasto"),
        finestra<frmUtenti>("frmUtenti",
                            [](frmMain& main) {
                                // The admin flag is raised just while the window is built and then
                                // returned to what it was, so the row does not depend on the value
                                // it finds.
                                const bool admin = gOpAdmin;
                                gOpAdmin = true;
                                auto w = std::make_unique<frmUtenti>(&main);
                                gOpAdmin = admin;
                                return w;
                            }),
        sopra<frmStampantiRistorazione>("frmStampantiRistorazione"),
        sopra<frmDisplay>("frmDisplay"),
        finestra<frmConfiguraESCPOS>("frmConfiguraESCPOS",
                                     [](frmMain& main) { return std::make_unique<frmConfiguraESCPOS>("LABELS", &main); }),
        sopra<frmUpdate>("frmUpdate"),
        sopra<frmCardList>("frmCardList"),
        sopra<frmSpostaCard>("frmSpostaCard"),
        sopra<frmGiacenze>("frmGiacenze"),
        finestra<frmAndroidBridge>("frmAndroidBridge",
                                   [](frmMain& main) {
                                       // Init runs before the window is shown, so the check sees
                                       // it already set up for the inventory.
                                       auto w = std::make_unique<frmAndroidBridge>(&main);
                                       w->Init(QStringLiteral("INVENTARIO"));
                                       return w;
                                   }),
        sopra<frmChooseBarcodeToPrint>("frmChooseBarcodeToPrint"),
        sopra<frmSelezionaBarcode>("frmSelezionaBarcode"),
        sopraUnaCatena<frmSelezionaBarcode>("frmSelezionaBarcode (i nomi di una catena)"),
        sopraUnaCatena<frmCercaCli>("frmCercaCli (i nomi di una catena)"),
        sopra<frmExportDati>("frmExportDati"),
        sopra<frmExportExcel>("frmExportExcel"),
        sopra<frmStampaESCPOS>("frmStampaESCPOS"),
        finestra<frmPalmoScan>("frmPalmoScan",
                               [](frmMain& main) {
                                   auto w = std::make_unique<frmPalmoScan>(&main);
                                   // With its result keys: the window at its tallest.
                                   w->frInventario->show();
                                   return w;
                               }),
        sopra<tabulix::frmListVals>("frmListVals"),
        sopra<frmVediVendite>("frmVediVendite"),
        sopra<frmCercaVendite>("frmCercaVendite"),
        sopra<frmCercaDoc>("frmCercaDoc"),
        sopra<frmCercaOrdCli>("frmCercaOrdCli"),
        sopra<frmDocNotaCred>("frmDocNotaCred"),
        sopra<frmDatiScontrino>("frmDatiScontrino"),
        conConnessione<frmImportaArrivi>("frmImportaArrivi"),
        sopra<frmAssociaCatMer>("frmAssociaCatMer"),
        conConnessione<frmAssociaReparto>("frmAssociaReparto"),
        conConnessione<frmAssociaIva>("frmAssociaIva"),
        finestra<frmCercaDocumento>("frmCercaDocumento (arrivi)", [](frmMain& main) {
            return std::make_unique<frmCercaDocumento>(MembroRicerca::Arrivi, &main);
        }),
        finestra<frmCercaDocumento>("frmCercaDocumento (ordini esterni)", [](frmMain& main) {
            return std::make_unique<frmCercaDocumento>(MembroRicerca::OrdiniEsterni, &main);
        }),
    };
    return tutte;
}

// Windows known not to fit yet, by name: listed here, a window is left out
// of the check, and its line must go once it fits.
const QStringList& nonAncoraAdatte() {
    // Empty at present, so every window in the table is checked. An entry must repeat the name
    // from the table letter for letter, including a state in brackets such as "frmKeys (modifica
    // comanda)".
    static const QStringList nomi;
    return nomi;
}

// Sets up enough of the program for its real windows to open on the test database, and undoes it
// afterwards, since most of this lives in globals. The helpers then open one window at a time and
// collect its faults.
class FinestreSchermoTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The temporary folder stands in for the program's folder, so a failure to create it ends
        // the set-up here.
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        m_connessione = gConnectionString;
        // The windows and the helpers above open connections from this global string, so it has to
        // point to the test database before any of them is made. The former string is kept for the
        // end.
        gConnectionString = tdb().connectionString();
        CreaOggettiGlobali();
        InstallaFinestraOccupato();
        gOpAdmin = true;
        // A message text left from an earlier test would otherwise still count as being in
        // progress.
        gMessaggioInCorso.clear();
        gModelloRDC = 0;
        gPortaRDC = 0;
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                    QStringLiteral("0"));
        // The toolbar keys open areas through this registry, so it is filled before a main window
        // exists.
        registraAreeDelProgramma();
        setScreenFitForAllWindows(true);
        // Questions asked while windows open and close are answered with 1, so that none of them
        // holds up the run.
        msgs.answerAll(1);
    }
    void TearDown() override {
        // Registering an empty entry under each key takes the real areas out again, so later tests
        // do not find them.
        for (const DescrizioneArea& a : descrizioniAree())
            registraArea(a.chiave, {});
        setBusyWindowHook({});
        setScreenFitForAllWindows(false);
        // The tests below leave this switched on, so it is reset here and not in each of them.
        gAutoResize = false;
        gOpAdmin = false;
        gMessaggioInCorso.clear();
        gConnectionString = m_connessione;
        impostaCartellaProgramma(QString());
        ServicesTest::TearDown();
    }

    // The faults of one window on this screen.
    QStringList difetti(const Finestra& f) {
        // A new main window for each row: no open area, chosen page or typed value carries over
        // from the window before.
        auto main = std::make_unique<frmMain>(std::make_unique<FakeSerialControl>());
        // The closing action is replaced by an empty one, so that discarding the main window sets
        // off nothing else.
        main->setAzioneChiusura([] {});
        main->show();
        QApplication::processEvents();
        const QStringList out = f.apri(*main, [](QWidget& w) { return controlla(w); });
        // The main window is destroyed at this point, and the events this leaves are worked off
        // before the next row starts.
        main.reset();
        QApplication::processEvents();
        return out;
    }

    static QStringList controlla(QWidget& w) {
        // The window is first checked as it opened, which covers the current page of each tab
        // strip.
        QStringList out = screenFitProblems(w, schermo());

        // Every page of every tab strip, each looked at in turn.
        for (QTabBar* barra : w.findChildren<QTabBar*>()) {
            // Strips are found at any depth, so some may sit on a page that is not in front. Those
            // do not show at this moment and are passed over.
            if (!barra->isVisibleTo(&w)) continue;
            const int prima = barra->currentIndex();
            for (int i = 0; i < barra->count(); ++i) {
                // The page in front was covered by the first check, and a disabled or hidden tab
                // cannot be picked by the operator.
                if (i == prima || !barra->isTabEnabled(i) || !barra->isTabVisible(i)) continue;
                // Clicked, as the operator picks a page: some windows change
                // their page on the click only.
                QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(i).center());
                QApplication::processEvents();
                // The tab's text is put before each fault, so that a message tells on which page
                // it was seen.
                for (const QString& d : screenFitProblems(w, schermo()))
                    out << QStringLiteral("[%1] ").arg(barra->tabText(i)) + d;
            }
            // The first page is brought back, so that the next strip is looked at with the window
            // as it opened. A strip without tabs has the index -1 and no place to click.
            if (prima >= 0) QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(prima).center());
        }
        return out;
    }

    // The available area leaves out what the desktop reserves, such as a task bar, so a window
    // under such a bar does not count as fitting.
    static QRect schermo() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private:
    // The folder is deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_programma;
    QString m_connessione;
};

// Goes through the whole table twice, without and with AutoResize. Faults are expectations, not
// assertions, so a single run reports every window that does not fit.
TEST_P(FinestreSchermoTest, OgniFinestraStaNelloSchermo) {
    const QRect s = schermo();
    for (const bool autoResize : {false, true}) {
        // Set before the main window is built in difetti(), so that the main window and the one
        // under test both open with the same value.
        gAutoResize = autoResize;
        for (const Finestra& f : finestre()) {
            const QStringList d = difetti(f);
            const QString nome = QString::fromLatin1(f.nome);
            // Says where a fault was seen, as in "frmLogin on 800x600, AutoResize 1", because the
            // same row runs on more than one screen size.
            const std::string dove = QStringLiteral("%1 on %2x%3, AutoResize %4")
                                         .arg(nome)
                                         .arg(s.width())
                                         .arg(s.height())
                                         .arg(autoResize ? 1 : 0)
                                         .toStdString();
            if (nonAncoraAdatte().contains(nome)) {
                // The list is about the smallest screen.
                if (d.isEmpty() && s.width() <= 800)
                    ADD_FAILURE() << dove << " fits now: take it off the list of windows not fitting yet";
                continue;
            }
            EXPECT_TRUE(d.isEmpty()) << dove << ":\n  " << d.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

// The print windows ("Stampa nuova copia ?") and the busy window open
// centred over the main window, which the program gives them as no owner.
TEST_P(FinestreSchermoTest, LeFinestreDiStampaEDiAttesaSiApronoSopraLaFinestraPrincipale) {
    // The main window is passed to each maker, but only the busy window uses it. The three print
    // windows are built without a parent, so they have to find their place by other means.
    const struct {
        const char* nome;
        std::function<std::unique_ptr<QWidget>(QWidget&)> crea;
    } casi[] = {
        {"frmStampaFattura", [](QWidget&) { return std::make_unique<frmStampaFattura>(); }},
        {"frmStampaRicevutaFiscale", [](QWidget&) { return std::make_unique<frmStampaRicevutaFiscale>(); }},
        {"frmStampaBuono", [](QWidget&) { return std::make_unique<frmStampaBuono>(); }},
        {"frmOccupato", [](QWidget& main) { return std::make_unique<frmOccupato>(&main); }},
    };
    frmMain main(std::make_unique<FakeSerialControl>());
    main.setAzioneChiusura([] {});
    gAutoResize = true;
    main.show();
    // Three quarters of the screen with an eighth left free on each side: on 800x600 the main
    // window is 600x450 at 100,75.
    main.resize(schermo().width() * 3 / 4, schermo().height() * 3 / 4);
    main.move(schermo().width() / 8, schermo().height() / 8);
    // The print windows are given no parent, so the main window is made the active one before they
    // open.
    main.activateWindow();
    QApplication::processEvents();
    for (const auto& c : casi) {
        std::unique_ptr<QWidget> w = c.crea(main);
        w->show();
        QApplication::processEvents();
        // The frames are compared, not the contents, so a title bar counts on both sides. The
        // distance adds up both directions: 1 across and 1 down make 2, which still passes and
        // leaves room for the rounding of a centre in whole pixels.
        const QPoint scarto = w->frameGeometry().center() - main.frameGeometry().center();
        EXPECT_LE(scarto.manhattanLength(), 2) << c.nome << " opens at " << w->x() << "," << w->y();
    }
}

// A message box draws its own edge where the window system gives it no
// frame (an X server without a window manager), so that it stands out from
// the window under it.
TEST_P(FinestreSchermoTest, UnMessaggioSenzaCorniceDelSistemaDisegnaIlSuoBordo) {
    frmMsg box;
    bool annulla = false, sopra = false;
    float secondi = 0;
    box.ShowMessage(kMessaggioLungo, annulla, secondi, sopra);
    QApplication::processEvents();
    // The test makes sense only where the frame adds nothing to the window, so it stops here if
    // the screen does draw one.
    ASSERT_EQ(box.frameGeometry(), box.geometry()) << "this screen gives windows no frame";
    const QImage immagine = box.grab().toImage();
    // The background is sampled in the middle, 8 pixels above the bottom: inside the edge, and
    // below where the text is expected to end.
    const QColor fondo = immagine.pixelColor(immagine.width() / 2, immagine.height() - 8);
    // The middle of each of the four sides. Pixels count from 0, so the last column and row are
    // the width and the height less one. Any colour other than the background passes, as the test
    // does not fix the colour of the edge.
    for (const QPoint p :
         {QPoint(0, immagine.height() / 2), QPoint(immagine.width() - 1, immagine.height() / 2),
          QPoint(immagine.width() / 2, 0), QPoint(immagine.width() / 2, immagine.height() - 1)})
        EXPECT_NE(immagine.pixelColor(p), fondo) << p.x() << "," << p.y();
}

BN_ON_BOTH_ENGINES(FinestreSchermoTest);

} // namespace
} // namespace bn::test
