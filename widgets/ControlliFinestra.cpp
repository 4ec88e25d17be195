/*
 * Builds labels and report-style lists, and keeps chosen columns of a tree view fitted to the
 * width of its viewport. colonneElastiche hangs a ColonneElastiche helper under the list, which
 * recalculates when the viewport is resized; adattaColonneElastiche finds that helper again by its
 * object name and runs the same calculation at once. The widths the columns have when
 * colonneElastiche is called become their weights, so they must be set before that call.
 */
#include "widgets/ControlliFinestra.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QFontMetrics>
#include <QPointer>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace bn {

namespace {
// Twips in a pixel at 96 dots per inch (1440 / 96): 1500 twips give 100 pixels, and the division
// drops any remainder.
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
        // A hidden column still counts, so the cells of a row keep the same positions as the
        // columns.
        l->setColumnHidden(i, colonne[i].twips == 0);
        if (colonne[i].destra) l->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    l->header()->setStretchLastSection(false);
    return l;
}

void riempiListaReport(QTreeWidget* lista, const QList<QStringList>& righe) {
    lista->clear();
    for (const QStringList& r : righe) {
        // Passing the list as parent appends the row and makes the list its owner; clear() above
        // deletes the earlier ones.
        auto* item = new QTreeWidgetItem(lista, r);
        for (int i = 0; i < lista->columnCount(); ++i)
            item->setTextAlignment(i, Qt::Alignment(lista->headerItem()->textAlignment(i)));
    }
}

namespace {

const QString kNome = QStringLiteral("bn_colonneElastiche");

// Keeps the long-text columns of one list sharing the room of its view.
class ColonneElastiche final : public QObject {
public:
    ColonneElastiche(QTreeView& lista, const QList<int>& colonne) : QObject(&lista), m_lista(&lista) {
        setObjectName(kNome);
        // The weight is at least 1 because a hidden column reports size 0; it can then still get a
        // share if it is shown later.
        for (const int c : colonne)
            m_colonne.push_back({c, std::max(lista.header()->sectionSize(c), 1)});
        lista.viewport()->installEventFilter(this);
    }

    void adatta() {
        QTreeView* l = m_lista;
        if (!l) return;
        QHeaderView* h = l->header();
        const int vista = l->viewport()->width();
        // A view without a width yet is left alone; its next resize comes back here.
        if (vista <= 0) return;
        int altre = 0;
        for (int i = 0; i < h->count(); ++i)
            if (!h->isSectionHidden(i) && !elastica(i)) altre += h->sectionSize(i);
        struct Parte {
            int colonna, peso, minimo, larghezza = 0;
            bool ferma = false;
        };
        std::vector<Parte> parti;
        const QFontMetrics fm(h->font());
        // Room around the caption: the style's header margin on both sides and 4 pixels more.
        const int margine = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
        for (const auto& [c, peso] : m_colonne) {
            if (c >= h->count() || h->isSectionHidden(c)) continue;
            const QString titolo = l->model() ? l->model()->headerData(c, Qt::Horizontal).toString() : QString();
            parti.push_back({c, peso, fm.horizontalAdvance(titolo) + margine, 0, false});
        }
        if (parti.empty()) return;
        // Can be negative when the other columns overflow the view. Every share then falls below
        // its caption, and all the columns end at their minimum.
        int spazio = vista - altre;
        // In proportion to the weights; a column that would fall below its
        // caption keeps the caption, and the others share what is left.
        for (bool ancora = true; ancora;) {
            // Each further round fixes at least one more column, so the loop ends. With room 200,
            // weights 300 and 100 and captions of 60, the first round gives 150 and 50; the second
            // column is fixed at 60, and the next round gives the first one 140.
            ancora = false;
            int pesi = 0, libero = spazio;
            for (const Parte& p : parti) {
                if (p.ferma)
                    libero -= p.minimo;
                else
                    pesi += p.peso;
            }
            if (pesi == 0) break;
            for (Parte& p : parti) {
                if (p.ferma) continue;
                // The product is taken in 64 bits, since width times weight could overflow an int.
                p.larghezza = static_cast<int>(static_cast<qint64>(libero) * p.peso / pesi);
                if (p.larghezza < p.minimo) {
                    p.ferma = true;
                    ancora = true;
                }
            }
        }
        int usato = 0;
        for (Parte& p : parti) {
            if (p.ferma) p.larghezza = p.minimo;
            usato += p.larghezza;
        }
        // What rounding left goes to the last column that is not at its caption.
        for (auto it = parti.rbegin(); it != parti.rend(); ++it)
            if (!it->ferma) {
                // Three equal weights in a room of 100 get 33 each, and the last becomes 34. The
                // lower bound of 0 keeps an overfull view from shrinking the column.
                it->larghezza += std::max(spazio - usato, 0);
                break;
            }
        for (const Parte& p : parti)
            if (h->sectionSize(p.colonna) != p.larghezza) h->resizeSection(p.colonna, p.larghezza);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize && m_lista && o == m_lista->viewport()) adatta();
        // The resize is only observed; the viewport must still handle it.
        return false;
    }

private:
    bool elastica(int c) const {
        return std::any_of(m_colonne.begin(), m_colonne.end(), [c](const auto& p) { return p.first == c; });
    }

    QPointer<QTreeView> m_lista;
    std::vector<std::pair<int, int>> m_colonne; // column and weight
};

} // namespace

void colonneElastiche(QTreeView& lista, const QList<int>& colonne) {
    // An earlier helper goes first, so that one alone watches the list and the new weights replace
    // the old.
    delete lista.findChild<QObject*>(kNome, Qt::FindDirectChildrenOnly);
    (new ColonneElastiche(lista, colonne))->adatta();
}

void adattaColonneElastiche(QTreeView& lista) {
    // The helper class has no meta-object of its own to search by, so the cast relies on no other
    // direct child of the list bearing this name.
    if (QObject* c = lista.findChild<QObject*>(kNome, Qt::FindDirectChildrenOnly))
        static_cast<ColonneElastiche*>(c)->adatta();
}

} // namespace bn
