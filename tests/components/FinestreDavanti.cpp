// A program for FinestreDavantiTest, run on an X server without a window
// manager: it opens windows as the program does and then says which of its
// windows is on top of the others ("sopra: <objectName>").
//   editor     the table editor, which keeps itself in front, and its own
//              plain box and a box of the message-box library shown while it
//              is open, a few times over (a line for each box);
//   anteprima  a question window, then a report preview over it, then the
//              question shown again as a modal window, as the voucher's print
//              asks "Stampa nuova copia ?" after its preview.
#include "components/avvisora/clsMSGs.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/frmTable.h"
#include "components/vistora/VantuPreview.h"
#include "components/vistora/frmReport.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "shell/MessageBoxHandler.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <X11/Xlib.h>

#include <cstdio>
#include <memory>

namespace {

// How long the windows are left to settle, several times the editor's
// interval for keeping itself in front.
constexpr int kAssestamentoMs = 800;
// How many times each box looks at the stack, and how many boxes of each
// kind the editor shows.
constexpr int kSguardi = 3;
constexpr int kGiri = 5;

// The topmost of this program's visible windows in the X server's stack.
QString sopra() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return QStringLiteral("(nessun display)");
    Window radice = 0, padre = 0;
    Window* figli = nullptr;
    unsigned n = 0;
    QString nome = QStringLiteral("(nessuna)");
    if (XQueryTree(d, DefaultRootWindow(d), &radice, &padre, &figli, &n)) {
        for (unsigned i = 0; i < n; ++i)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->internalWinId() == figli[i]) nome = w->objectName();
        if (figli) XFree(figli);
    }
    XCloseDisplay(d);
    return nome;
}

void dice(const QString& riga) {
    std::printf("%s\n", qPrintable(riga));
    std::fflush(stdout);
}

// Answers the modal box that is open, by its visible button.
void rispondi() {
    QWidget* m = QApplication::activeModalWidget();
    if (!m) return;
    if (auto* box = qobject_cast<QMessageBox*>(m)) {
        box->buttons().value(0)->click();
        return;
    }
    for (auto* b : m->findChildren<bn::stMultiButton*>())
        if (b->isVisible()) {
            b->click();
            return;
        }
}

int editor() {
    QTemporaryDir cartella;
    bn::db::Connection conn;
    conn.open(bn::db::schema::connectionStringCreatingDatabase(
        bn::db::sqliteConnectionString(cartella.filePath(QStringLiteral("prova.db")))));
    conn.execute(QStringLiteral("CREATE TABLE PROVA (P_ID INTEGER PRIMARY KEY, P_TESTO VARCHAR(20) NOT NULL)"));
    conn.execute(QStringLiteral("INSERT INTO PROVA (P_ID, P_TESTO) VALUES (1, 'uno')"));
    bn::tabulix::bnvTblMngNL tabella;
    tabella.SetConn(&conn);
    tabella.setTableName(QStringLiteral("PROVA"));
    tabella.setKeyFieldName(QStringLiteral("P_ID"));
    tabella.setListField(QStringLiteral("P_TESTO"));
    if (!tabella.ReadTableFields()) return 2;
    bn::InstallaMessageBoxDiSistema();
    bn::clsMSGs avvisi;
    // Looks at the stack a few times while the box is open: what is on top
    // each time, the box's name when it always was.
    const auto guardaERispondi = [] {
        auto visti = std::make_shared<QStringList>();
        for (int volta = 1; volta <= kSguardi; ++volta)
            QTimer::singleShot(kAssestamentoMs * volta / 2, [visti, volta] {
                *visti << sopra();
                if (volta < kSguardi) return;
                visti->removeDuplicates();
                dice(QStringLiteral("sopra: ") + visti->join(QLatin1Char('+')));
                rispondi();
            });
    };
    QObject::connect(&tabella, &bn::tabulix::bnvTblMngNL::finestraAperta, [&](QWidget* finestra) {
        QTimer::singleShot(kAssestamentoMs, finestra, [&, finestra] {
            // The editor's own notice (a plain box) for a new row without
            // its text, then one of the message-box library, as a check of
            // the host gives it.
            // A few rounds: what puts a box behind is a race with the
            // editor's own raising.
            auto* f = qobject_cast<bn::tabulix::frmTable*>(finestra);
            if (!f) return;
            for (int giro = 0; giro < kGiri; ++giro) {
                f->cmdNuovo_Click();
                guardaERispondi();
                f->cmdOK_Click();
                guardaERispondi();
                avvisi.MsgBox(QStringLiteral("Il codice magazzino di scarico deve essere vuoto o maggiore di 0"), 8);
            }
            finestra->close();
        });
    });
    tabella.ShowTable(0);
    return 0;
}

int anteprima(const QString& definizione) {
    QDialog domanda;
    domanda.setObjectName(QStringLiteral("domanda"));
    domanda.resize(300, 120);
    domanda.show();
    bn::vistora::VantuPreview anteprima;
    anteprima.setFile(definizione);
    anteprima.setShowPreview(true);
    anteprima.PrintReport();
    // The question again, modal, waiting for its answer.
    domanda.hide();
    domanda.setWindowModality(Qt::ApplicationModal);
    domanda.show();
    QTimer::singleShot(kAssestamentoMs, [&] {
        dice(QStringLiteral("sopra: ") + sopra());
        domanda.close();
        delete bn::vistora::frmReport::current();
        QApplication::quit();
    });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList argomenti = QApplication::arguments();
    if (argomenti.value(1) == QLatin1String("editor")) return editor();
    if (argomenti.value(1) == QLatin1String("anteprima")) return anteprima(argomenti.value(2));
    return 2;
}
