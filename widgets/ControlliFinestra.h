#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QTreeView;
class QTreeWidget;
class QWidget;

namespace bn {

// The windows build their controls in code, each named as the design names
// it so that tests and the settings store find it.

template <typename T> T* creaControllo(QWidget* parent, const QString& nome) {
    auto* w = new T(parent);
    w->setObjectName(nome);
    return w;
}

QLabel* creaEtichetta(QWidget* parent, const QString& nome, const QString& testo);

// A column of a report-style list: its header, its width in twips (0 hides
// it) and whether its texts sit on the right.
struct ColonnaLista {
    const char* titolo;
    int twips;
    bool destra = false;
};
QTreeWidget* creaListaReport(QWidget* parent, const QString& nome, const QList<ColonnaLista>& colonne);
// Replaces the rows; each cell takes its column's alignment.
void riempiListaReport(QTreeWidget* lista, const QList<QStringList>& righe);

// The named columns of a list (its long texts: descriptions, names) take
// the room its other columns leave in its view, shared in proportion to
// their widths at this call and each at least as wide as its caption; the
// list keeps them so whenever its view changes width (a resize, a scroll bar
// coming or going). So the other columns (amounts, dates) stay whole on a
// small screen without scrolling sideways, and a larger one widens the long
// texts. Where even the captions do not fit, the list scrolls as before.
void colonneElastiche(QTreeView& lista, const QList<int>& colonne);
// Shares the room again now (after the other columns changed width).
void adattaColonneElastiche(QTreeView& lista);

} // namespace bn
