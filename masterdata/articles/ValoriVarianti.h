#pragma once

#include <QString>
#include <optional>

namespace bn {

namespace db {
class Connection;
}
namespace tabulix {
class bnvTblMngNL;
}

// Why a value of a variant table (level 1 SPEC1, level 2 SPEC2: a size, a
// colour) cannot be deleted: variants of articles hold stock of it, or
// document rows name it; nothing when it can. Deleting it would leave that
// stock and those rows naming a value that is gone.
std::optional<QString> motivoValoreVarianteInUso(db::Connection& conn, int livello, const QString& id);

// The table editor of a variant table's values, on the connection `conn`
// (the table locks are taken there): its caption, the key and list columns,
// the captions of the boxes, and the refusal to delete a value in use.
// False when the table's columns could not be read.
bool preparaEditorValoriVariante(tabulix::bnvTblMngNL& editor, db::Connection& conn, int livello,
                                 const QString& nomeLivello);

} // namespace bn
