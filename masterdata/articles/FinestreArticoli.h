#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QWidget;

namespace bn {

namespace tabulix {
class bnvTblMngNL;
}

// Windows of other areas that the article window opens, installed at
// start-up. Until one is installed its button says it is not available.
using ApriFinestraArticoli = std::function<void(QWidget* parent)>;
// The discount vouchers (customers and loyalty), shown modally.
void setFinestraBuoniSconto(ApriFinestraArticoli apri);
// The article and price-list import, shown without modality.
void setFinestraImportaArticoli(ApriFinestraArticoli apri);
void ApriBuoniSconto(QWidget* parent);
void ApriImportaArticoli(QWidget* parent);

namespace articoli {
// Sets up the table editor for a category table (livello 1: CATMER1, with
// the kitchen printer shown only in restaurant mode; 2: CATMER2). False
// when the table's fields could not be read.
bool impostaEditorCategorie(tabulix::bnvTblMngNL& editor, int livello, const QIcon& icona);
} // namespace articoli

} // namespace bn
