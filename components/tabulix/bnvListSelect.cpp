/*
 * Reads one table's keys and descriptions into a dialog, waits for the user and turns the chosen
 * row back into its key. ShowList does the reading on a connection of its own, apart from the one
 * the editor windows share, and closes it before the dialog appears. The colours are the exception
 * to this independence: their accessors read and write the process-wide settings.
 */
#include "components/tabulix/bnvListSelect.h"

#include "base/RuntimeError.h"
#include "components/tabulix/ApplicaColori.h"
#include "components/tabulix/EditorCampi.h"
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/frmListVals.h"
#include "db/Connection.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

namespace bn::tabulix {

#define BN_COLORE(Nome)                                                                 \
    int32_t bnvListSelect::Nome() const { return editorSettings().Nome; }              \
    void bnvListSelect::set##Nome(int32_t c) { editorSettings().Nome = c; }
BN_COLORE(ButtonsColor)
BN_COLORE(CancelButtonColor)
BN_COLORE(DelButtonColor)
BN_COLORE(NewButtonColor)
BN_COLORE(OKButtonColor)
BN_COLORE(SearchButtonColor)
BN_COLORE(TextBackColor)
BN_COLORE(TextForeColor)
BN_COLORE(TextOnWindowColor)
BN_COLORE(WindowColor)
BN_COLORE(WindowEvidColor)
#undef BN_COLORE

QString bnvListSelect::istruzione() const {
    // ShowList reads by position, so the key must stay the first column and the description the
    // second.
    QString sql = QStringLiteral("SELECT ") + KeyFieldName + QLatin1Char(',') + DescriptionFieldName +
                  QStringLiteral(" FROM ") + TableName;
    if (!TableFilter.isEmpty())
        sql += QStringLiteral(" WHERE ") + TableFilter;
    return sql + QStringLiteral(" ORDER BY ") + DescriptionFieldName + QLatin1Char(';');
}

QVariant bnvListSelect::ShowList(float Left, float Top, bool Modale) {
    std::unique_ptr<frmListVals> dlg;
    try {
        QList<QVariant> chiavi;
        {
            // Lives only to the end of this inner block, so it is gone before the dialog waits for
            // the user.
            Clessidra clessidra;
            dlg = std::make_unique<frmListVals>();
            const QRect schermo = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                   : QRect(0, 0, 1024, 768);
            // Fifteen twips make one pixel at 96 dots per inch, so a Left of 1500 puts the dialog
            // at x = 100.
            const int x = Left >= 0 ? qRound(Left / 15.0) : (schermo.width() - dlg->width()) / 2;
            const int y = Top >= 0 ? qRound(Top / 15.0) : (schermo.height() - dlg->height()) / 2;
            dlg->move(x, y);
            if (!DialogTitle.isEmpty())
                dlg->setWindowTitle(DialogTitle);
            db::Connection conn;
            conn.open(stringaConConnessione(ConnectionString, DBUser, DBPassword));
            QSqlQuery q(conn.database());
            conn.run(q, istruzione(), {});
            dlg->setWindowIcon(FormIcon);
            dlg->Lista->clear();
            while (q.next()) {
                // One null description abandons the whole list: the catch below reports error 94
                // and the method returns a null.
                if (q.value(1).isNull())
                    throw RuntimeError(94, QStringLiteral("Utilizzo non valido di Null"));
                // Keys and list rows are added in step, so a row number in the list is also the
                // index of its key.
                chiavi << q.value(0);
                dlg->Lista->addItem(q.value(1).toString());
            }
            q.finish();
            conn.close();
            ApplicaColori(dlg.get());
        }
        if (Modale) {
            dlg->exec();
        } else {
            dlg->show();
            QEventLoop attesa;
            QTimer controllo;
            QObject::connect(dlg.get(), &QDialog::finished, &attesa, &QEventLoop::quit);
            // Covers a dialog that is hidden without sending finished, which would otherwise leave
            // the loop waiting for good.
            QObject::connect(&controllo, &QTimer::timeout, &attesa, [&] {
                if (!dlg->isVisible())
                    attesa.quit();
            });
            controllo.start(100);
            if (dlg->isVisible())
                attesa.exec();
        }
        const int riga = dlg->Lista->currentRow();
        // A highlighted row is not enough: the dialog's Tag must say "SEL" too. The range test
        // covers currentRow being -1 when no row is current.
        if (dlg->Tag == QLatin1String("SEL") && riga >= 0 && riga < chiavi.size())
            SelectedValue = chiavi.at(riga);
        else
            SelectedValue = QVariant();
    } catch (const RuntimeError& e) {
        messaggio(QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(" - ") + e.description());
        SelectedValue = QVariant();
    }
    return SelectedValue;
}

} // namespace bn::tabulix
