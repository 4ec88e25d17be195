// A waiter at a workstation of its own: the restaurant's tables window,
// offscreen, on the database of the connection string, driven by lines on
// its standard input and answering each on its standard output, so that a
// test moves two workstations step by step or lets their saves meet.
//   apri <table>          presses the page key and the table's key;
//                         answers "aperto <table>"
//   piatto <description>  enters order entry when not in it and touches the
//                         dish in the menu tree; answers "ok" or "manca"
//   conferma              leaves order entry, which stores the order;
//                         answers "esito <the messages shown, or salvato>"
//   schermo               answers "schermo <the codes of the order list>"
//   fine                  ends the program
// Arguments: <connection string> <store> <computer name> <data folder>.
#include "base/SystemMessageBox.h"
#include "components/avvisora/clsMSGs.h"
#include "core/IniFile.h"
#include "base/Globals.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "sales/restaurant/frmKeys.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <iostream>
#include <string>

using namespace bn;

namespace {

QStringList g_mostrati;

int rispondi(const SystemMessage& m) {
    g_mostrati << m.text;
    return mb::OK;
}

void rispondiRiga(const QString& testo) {
    std::cout << testo.toStdString() << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 5) return 2;
    CreaOggettiGlobali();
    if (!gMsg) gMsg = new clsMSGs();
    setSystemMessageHandler(rispondi);
    setLibraryBoxTestHook(rispondi);
    gConnectionString = QString::fromLocal8Bit(argv[1]);
    gCodPV = QString::fromLocal8Bit(argv[2]);
    db::setComputerNameOverride(QString::fromLocal8Bit(argv[3]));
    gDataPath = QString::fromLocal8Bit(argv[4]);
    if (!gDataPath.endsWith(QLatin1Char('/'))) gDataPath += QLatin1Char('/');
    gIniFile = gDataPath + QStringLiteral("banconova.ini");
    gOperatore = QStringLiteral("MARIO");
    gFormatoValuta = QStringLiteral("#,##0.00");
    gRistorazione = true;
    // No register and no tickets: the order is what this waiter tests.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("0"));
    writeProfileString(QStringLiteral("RISTORAZIONE"), QStringLiteral("STAMPACOMANDE"), QStringLiteral("0"), gIniFile);

    ristorante::frmKeys w;
    w.resize(800, 544);
    w.show();
    QApplication::processEvents();

    std::string riga;
    while (std::getline(std::cin, riga)) {
        const QString comando = QString::fromStdString(riga).trimmed();
        const QString verbo = comando.section(QLatin1Char(' '), 0, 0);
        const QString resto = comando.section(QLatin1Char(' '), 1);
        if (verbo == QLatin1String("apri")) {
            const int tavolo = resto.toInt();
            w.cmdPag[(tavolo - 1) / 32]->click();
            QTest::mouseClick(w.cmdKey[(tavolo - 1) % 32], Qt::LeftButton);
            rispondiRiga(QStringLiteral("aperto ") + QString::number(w.CurTable));
        } else if (verbo == QLatin1String("piatto")) {
            if (!w.picModificaComanda->isVisible()) w.cmdModificaComanda->click();
            const QList<QTreeWidgetItem*> trovati = w.TV->findItems(resto, Qt::MatchExactly | Qt::MatchRecursive);
            if (trovati.size() != 1) {
                rispondiRiga(QStringLiteral("manca"));
                continue;
            }
            w.TV->scrollToItem(trovati[0]);
            QApplication::processEvents();
            QTest::mouseClick(w.TV->viewport(), Qt::LeftButton, {}, w.TV->visualItemRect(trovati[0]).center());
            rispondiRiga(QStringLiteral("ok"));
        } else if (verbo == QLatin1String("conferma")) {
            g_mostrati.clear();
            w.cmdModificaComanda->click();
            rispondiRiga(QStringLiteral("esito ") +
                         (g_mostrati.isEmpty() ? QStringLiteral("salvato") : g_mostrati.join(QStringLiteral(" / "))));
        } else if (verbo == QLatin1String("schermo")) {
            QStringList codici;
            for (int i = 0; i < w.lvSco->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* it = w.lvSco->topLevelItem(i);
                if (it->text(0) != QLatin1String("-1")) codici << it->text(1);
            }
            rispondiRiga(QStringLiteral("schermo ") + codici.join(QLatin1Char(' ')));
        } else if (verbo == QLatin1String("fine")) {
            break;
        } else {
            rispondiRiga(QStringLiteral("non capito ") + comando);
        }
    }
    return 0;
}
