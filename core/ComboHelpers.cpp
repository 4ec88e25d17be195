/*
 * Fills combo boxes from code tables, finds their items again by code, and saves and restores the
 * column widths of list views. RiempiCombo writes the item layout that codeOfItem cuts apart for
 * CodiceCombo and SelezionaCombo, so the two must change together. The column functions likewise
 * depend on building the same keys from the window name and controlName.
 */
#include "core/ComboHelpers.h"

#include "core/CommonHelpers.h"
#include "core/SettingsStore.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>
#include <cmath>

namespace bn {
namespace {

constexpr int kCodeWidth = 10;
constexpr int kTwipsPerPixel = 15;

// Works for codes of up to ten characters: with "12" the cut also takes eight filler blanks, which
// trimming removes.
QString codeOfItem(const QString& text) {
    return text.right(kCodeWidth).trimmed();
}

// A view of another kind gives nullptr: saving then stores only its width, and loading does
// nothing.
QHeaderView* headerOf(const QAbstractItemView& view) {
    if (auto* tree = qobject_cast<const QTreeView*>(&view)) return tree->header();
    if (auto* table = qobject_cast<const QTableView*>(&view)) return table->horizontalHeader();
    return nullptr;
}

// The control's name as its window knows it: members of a control array
// (objectName LVx_0, LVx_1, ...) share the name LVx.
QString controlName(const QAbstractItemView& view) {
    static const QRegularExpression arrayIndex(QStringLiteral("_\\d+$"));
    QString name = view.objectName();
    name.remove(arrayIndex);
    return name;
}

const QString kSection = QStringLiteral("ListViews");

} // namespace

void RiempiCombo(db::Connection& conn, QComboBox& combo, const QString& table, const QString& prefix) {
    try {
        combo.clear();
        const QString code = prefix + QStringLiteral("CODICE");
        const QString description = prefix + QStringLiteral("DESCRIZIONE");
        const QString sql = QStringLiteral("SELECT ") + code + QStringLiteral(" ,") + description +
                            QStringLiteral(" FROM ") + table + QStringLiteral(" ORDER BY ") + description +
                            QStringLiteral(";");
        db::Recordset rs;
        if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic)) return;
        // The filler keeps the description out of the last ten characters, however short the code
        // is.
        const QString blanks(100, QLatin1Char(' '));
        while (!rs.eof()) {
            combo.addItem(rs.text(description) + blanks + rs.text(code));
            rs.moveNext();
        }
        rs.close();
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("Compilazione combo ") + combo.objectName());
    }
}

// A selected code comes back as text even when `numeric` is set; the flag only chooses the value
// for no selection.
QVariant CodiceCombo(const QComboBox& combo, bool numeric) {
    if (combo.currentIndex() < 0)
        return numeric ? QVariant::fromValue(static_cast<int16_t>(-1)) : QVariant(QString());
    return codeOfItem(combo.currentText());
}

bool SelezionaCombo(QComboBox& combo, const QString& code) {
    const QString wanted = code.trimmed().toUpper();
    bool found = false;
    for (int i = 0; i < combo.count(); ++i) {
        if (codeOfItem(combo.itemText(i)).toUpper() != wanted) continue;
        combo.setCurrentIndex(i);
        // Qt raises activated only for a choice made by the user, so it is emitted by hand for the
        // slots that depend on it.
        emit combo.activated(i);
        found = true;
    }
    return found;
}

void SalvaColonneListView(const QString& windowName, const QAbstractItemView& listView) {
    const QString app = db::NomeEseguibile();
    const QString key = windowName + QLatin1Char('_') + controlName(listView);
    // The list's width and its columns in one write of the store: windows
    // save their lists at every opening.
    QList<QPair<QString, QString>> valori{{key, CStr(static_cast<float>(listView.width() * kTwipsPerPixel))}};
    if (QHeaderView* header = headerOf(listView)) {
        for (int n = 1; n <= header->count(); ++n)
            valori.append({key + QLatin1Char('_') + QString::number(n),
                           CStr(static_cast<float>(header->sectionSize(n - 1) * kTwipsPerPixel))});
    }
    SaveSettings(app, kSection, valori);
}

void CaricaColonneListView(const QString& windowName, QAbstractItemView& listView) {
    QHeaderView* header = headerOf(listView);
    if (!header) return;
    const QString app = db::NomeEseguibile();
    const QString key = windowName + QLatin1Char('_') + controlName(listView);
    for (int n = 1; n <= header->count(); ++n) {
        // The defaults 1 and 0 make an unsaved column come out as 0 / 1, a width of 0, without a
        // division by zero.
        const double saved = CDbl(GetSetting(app, kSection, key, QStringLiteral("1")));
        const double column =
            CDbl(GetSetting(app, kSection, key + QLatin1Char('_') + QString::number(n), QStringLiteral("0")));
        // A list saved with no width gives no proportions to keep.
        if (saved == 0) continue;
        // With a saved list width of 6000, a saved column of 1500 and a list now 800 pixels wide:
        // 800 * 15 * 1500 / 6000 = 3000 twips, or 200 pixels.
        const double twips = listView.width() * kTwipsPerPixel * column / saved;
        header->resizeSection(n - 1, static_cast<int>(std::lround(twips / kTwipsPerPixel)));
    }
}

} // namespace bn
