#pragma once

#include "base/SystemMessageBox.h"
#include "db/TableLocks.h"
#include "masterdata/articles/SchedaArticolo.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {

// A database with one department (VAT code 1, 22 %), a second VAT code and
// a supplier, and a card ready to be saved.
class ArticoliTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec(QStringLiteral("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (1,'IVA 22',22)"));
        exec(QStringLiteral("INSERT INTO IVA (IV_CODICE,IV_DESCRIZIONE,IV_ALIQUOTA) VALUES (2,'IVA 10',10)"));
        exec(QStringLiteral("INSERT INTO RDC_REPARTI (RP_ID,RP_DESCRIZIONE,RP_CODIVA) VALUES (1,'Alimentari',1)"));
    }

    static articoli::DatiArticolo scheda(const QString& codice = QString()) {
        articoli::DatiArticolo d;
        d.codice = codice;
        d.descrizione = QStringLiteral("Pasta di semola di grano duro formato lungo");
        d.reparto = 1;
        d.codIva = 1;
        d.udmAcq = QStringLiteral("pz");
        d.udmVen = QStringLiteral("pz");
        d.costo = Currency::fromDecimalText(QStringLiteral("10"));
        d.prezzo = Currency::fromDecimalText(QStringLiteral("14.64"));
        return d;
    }

    // Lock rows other than the workstations' presence rows.
    int blocchi() {
        return count(QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE TABELLA<>?"), {db::NomeEseguibile()});
    }

    // Makes the engine refuse every write of one kind on a table.
    void rifiuta(const QString& tabella, const QString& evento) {
        const QString nome = QStringLiteral("RIFIUTA_") + tabella + QLatin1Char('_') + evento;
        if (isSqlite()) {
            exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT,'rifiutato'); END")
                     .arg(nome, evento, tabella));
        } else {
            exec(QStringLiteral("CREATE OR REPLACE FUNCTION rifiuta_scrittura() RETURNS trigger AS $$ BEGIN "
                                "RAISE EXCEPTION 'rifiutato'; END $$ LANGUAGE plpgsql"));
            exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION rifiuta_scrittura()")
                     .arg(nome, evento, tabella));
        }
    }
};

} // namespace bn::test
