#include "widgets/ControlliFinestra.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace bn {

namespace {
constexpr int kTwip = 15;
}

QLabel* creaEtichetta(QWidget* parent, const QString& nome, const QString& testo) {
    auto* l = creaControllo<QLabel>(parent, nome);
    l->setText(testo);
    return l;
}

QTreeWidget* creaListaReport(QWidget* parent, const QString& nome, const QList<ColonnaLista>& colonne) {
    auto* l = creaControllo<QTreeWidget>(parent, nome);
    l->setRootIsDecorated(false);
    l->setColumnCount(static_cast<int>(colonne.size()));
    QStringList titoli;
    for (const ColonnaLista& c : colonne)
        titoli << QString::fromUtf8(c.titolo);
    l->setHeaderLabels(titoli);
    for (int i = 0; i < colonne.size(); ++i) {
        l->header()->resizeSection(i, colonne[i].twips / kTwip);
        l->setColumnHidden(i, colonne[i].twips == 0);
        if (colonne[i].destra) l->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    l->header()->setStretchLastSection(false);
    return l;
}

void riempiListaReport(QTreeWidget* lista, const QList<QStringList>& righe) {
    lista->clear();
    for (const QStringList& r : righe) {
        auto* item = new QTreeWidgetItem(lista, r);
        for (int i = 0; i < lista->columnCount(); ++i)
            item->setTextAlignment(i, Qt::Alignment(lista->headerItem()->textAlignment(i)));
    }
}

} // namespace bn
