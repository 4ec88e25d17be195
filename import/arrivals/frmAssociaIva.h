#pragma once

#include "import/arrivals/DialogoAssociazione.h"

namespace bn::db {
class Connection;
}

namespace bn {

// Asks for the VAT code of a source value; the list is read once and keeps
// its last choice.
class frmAssociaIva : public DialogoAssociazione {
    Q_OBJECT
public:
    // The list is read from `conn` here, once.
    explicit frmAssociaIva(db::Connection& conn, QWidget* parent = nullptr);

    QComboBox* cbIva = nullptr;

protected:
    QString sceltaMancante() const override { return QStringLiteral("Selezionare un codice IVA"); }
};

} // namespace bn
