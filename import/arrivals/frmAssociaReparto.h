#pragma once

#include "import/arrivals/DialogoAssociazione.h"

namespace bn::db {
class Connection;
}

namespace bn {

// Asks for the department of a source value; the list is read once and
// keeps its last choice.
class frmAssociaReparto : public DialogoAssociazione {
    Q_OBJECT
public:
    // The list is read from `conn` here, once.
    explicit frmAssociaReparto(db::Connection& conn, QWidget* parent = nullptr);

    QComboBox* cbReparti = nullptr;

protected:
    QString sceltaMancante() const override { return QStringLiteral("Selezionare un Reparto"); }
};

} // namespace bn
