#pragma once

#include "tests/warehouse/MagazzinoFixture.h"

namespace bn::test {

// The count's tests: the stored count as text, and a database that refuses
// the inserts of a table where a condition holds.
class InventarioBaseTest : public MagazzinoTest {
protected:
    // Each counted row as "code|spec1|spec2|quantity".
    QStringList contati() {
        QStringList out;
        for (const QString& r : rows("SELECT IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT FROM INVENTARIO "
                                     "ORDER BY IN_CODICE, IN_SPEC1, IN_SPEC2")) {
            QStringList c = r.split('|');
            c[3] = QString::number(c[3].toDouble());
            out << c.join('|');
        }
        return out;
    }
    // Inserts into the table fail with "guasto" where the condition (on NEW) holds.
    void guastoSu(const QString& tabella, const QString& condizione) {
        if (isSqlite()) {
            exec("CREATE TRIGGER GUASTO BEFORE INSERT ON " + tabella + " WHEN " + condizione +
                 " BEGIN SELECT RAISE(ABORT, 'guasto'); END");
        } else {
            exec("CREATE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ "
                 "LANGUAGE plpgsql");
            exec("CREATE TRIGGER GUASTO BEFORE INSERT ON " + tabella + " FOR EACH ROW WHEN (" + condizione +
                 ") EXECUTE FUNCTION GUASTO()");
        }
    }
};

} // namespace bn::test
