#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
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

} // namespace bn
