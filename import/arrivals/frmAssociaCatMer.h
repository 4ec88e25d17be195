#pragma once

#include "import/arrivals/DialogoAssociazione.h"

namespace bn::db {
class Connection;
}

namespace bn {

// Asks for the product category of a source value; Display chooses the
// level. An empty choice means no category.
class frmAssociaCatMer : public DialogoAssociazione {
    Q_OBJECT
public:
    explicit frmAssociaCatMer(QWidget* parent = nullptr);
    // Prepares the dialog for category level 1 or 2: caption and list,
    // read again at every question.
    void Display(int tipoCatMer, db::Connection& conn);

    QComboBox* cbCatMer1 = nullptr;
};

} // namespace bn
