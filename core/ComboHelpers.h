#pragma once

#include <QString>
#include <QVariant>

class QAbstractItemView;
class QComboBox;

namespace bn {

namespace db {
class Connection;
}

// Drop-down lists filled from a code table keep each item's code in the
// item's text: the description, 100 blanks, then the code; the code is read
// back from the last 10 characters, trimmed.

// Fills the combo from the columns <prefix>CODICE and <prefix>DESCRIZIONE
// of the table, in description order. A query that fails leaves the combo
// empty (the database layer has told the user); any other error ends the
// filling in the error box, with the rows read so far.
void RiempiCombo(db::Connection& conn, QComboBox& combo, const QString& table, const QString& prefix);
// The code of the selected item; with nothing selected -1 (16-bit) when
// `numeric`, "" otherwise.
QVariant CodiceCombo(const QComboBox& combo, bool numeric);
// Selects every item whose code matches (trimmed, without regard to case),
// so the last match stays selected; each selection raises the combo's
// activated signal as a user's choice does. False, with the selection left
// alone, when none matches.
bool SelezionaCombo(QComboBox& combo, const QString& code);

// Column widths of a list view (a QTreeView or QTableView) kept in the
// settings store, application = the program's executable name, section
// "ListViews": <window>_<list> holds the list's width and
// <window>_<list>_<n> the width of column n, in twips, written as the
// Italian run-time writes a single-precision number. Members of a control
// array (object names ending in _0, _1, ...) share one set of entries.
// An unreadable stored number raises run-time error 13 to the caller.
void SalvaColonneListView(const QString& windowName, const QAbstractItemView& listView);
// Sets each column to the list's current width times its saved share. A
// list whose widths were never saved gets columns of width 0; a saved list
// width of 0 leaves the columns as they are.
void CaricaColonneListView(const QString& windowName, QAbstractItemView& listView);

} // namespace bn
