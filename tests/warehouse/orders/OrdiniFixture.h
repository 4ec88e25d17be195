/*
 * Seeds a small shop before each order test and gives the tests helpers to build orders and read
 * back what a save leaves behind. SetUp fills the tables, then stores the rows of store NEG2 in
 * altriPrima; TearDown reads them again and fails the test if they differ. A test or derived SetUp
 * that adds NEG2 rows itself must therefore assign altri() to altriPrima again. The order builders
 * work in memory only, while the reading helpers query the database.
 */
#pragma once

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/orders/DocumentoOrdine.h"

namespace bn::test {

// The orders' fixture on both engines: articles A1 and B2 (B2 sold by the
// dozen), two suppliers of the same name, a customer, and another store's
// orders and stock that nothing done here may touch.
class OrdiniTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so this one
        // has to stop by itself. Derived fixtures need the same check after calling it.
        if (IsSkipped() || HasFatalFailure()) return;
        gFormatoValuta = QStringLiteral("#,##0.00");
        art({.codice = "A1", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        art({.codice = "B2", .descrizione = "Calze", .rel = 12, .costo = 1.5, .codIva = 1});
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CITTA, "
             "CF_ISFOR, CF_ISCLI) "
             "VALUES (?, 'F1', 'ROSSI', 'SPA', 'Via Roma 1', 'Milano', 1, 0)",
             {kNegozio});
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
             "(?, 'F2', 'ROSSI', 'SPA', 1, 0)",
             {kNegozio});
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
             "(?, 'C1', 'BIANCHI', 'ANNA', 0, 1)",
             {kNegozio});
        // The two counters start at different values, so a mix-up between them shows in the
        // number.
        numeratore("NUMORDFOR", 41);
        numeratore("NUMORDCLI", 7);
        // Another store's supplier and customer orders with their stock.
        for (auto [id, tipo] : {std::pair{9001, "O"}, std::pair{9002, "C"}}) {
            exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC) VALUES "
                 "('NEG2', ?, ?, 'OR', 5)",
                 {id, QString::fromLatin1(tipo)});
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
                 "RV_QUANTITA, RV_TIPO) VALUES ('NEG2', ?, 1, 'A1', '', '', 10, 'A')",
                 {id});
        }
        stock("NEG2", "A1", "", "", 5, 10);
        // The 10 committed pieces match customer order 9002. With 5 in stock and a minimum of 50,
        // a proposal that ignored the store would ask for 50 - 5 + 10 = 55 more.
        exec("UPDATE MAGAZZINO SET MG_Q_IMP=10, MG_SC_MIN=50 WHERE MG_CODPV='NEG2'");
        // Has to follow the last NEG2 write above, or TearDown would report the seeding itself as
        // a change.
        altriPrima = altri();
    }
    void TearDown() override {
        // An empty list means SetUp stopped before the snapshot, so there is nothing to compare.
        if (!IsSkipped() && !altriPrima.isEmpty()) {
            EXPECT_EQ(altri(), altriPrima) << "another store's data changed";
        }
        MagazzinoTest::TearDown();
    }

    void numeratore(const char* colonna, int valore) {
        // The table holds one row shared by all counters: the first call inserts it, later calls
        // only update their own column, hence no WHERE.
        if (count("SELECT COUNT(*) FROM NUMERATORI") == 0) exec("INSERT INTO NUMERATORI (NUMFAT) VALUES (0)");
        // A column name cannot be a bound parameter, so it is spliced into the text; only the
        // value is bound.
        exec(QStringLiteral("UPDATE NUMERATORI SET %1=?").arg(QString::fromLatin1(colonna)), {valore});
    }
    int contatore(const char* colonna) {
        return scalar(QStringLiteral("SELECT %1 FROM NUMERATORI").arg(QString::fromLatin1(colonna))).toInt();
    }
    QStringList altri() {
        return rows("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_STATO FROM MOVIMENTI_TESTATE WHERE "
                    "TV_CODPV='NEG2' "
                    "ORDER BY TV_ID") +
               rows("SELECT RV_ID, RV_RIGA, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV='NEG2' ORDER BY "
                    "RV_ID") +
               rows("SELECT MG_CODART, MG_Q_ORD, MG_Q_IMP, MG_SC_MIN FROM MAGAZZINO WHERE MG_CODPV='NEG2'");
    }
    // Everything of this store the orders write.
    QStringList questi() {
        return rows("SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_STATO, TV_TOTMERCE FROM MOVIMENTI_TESTATE WHERE "
                    "TV_CODPV=? ORDER BY TV_ID",
                    {kNegozio}) +
               rows("SELECT RV_ID, RV_RIGA, RV_CODART, RV_QUANTITA, RV_STATO FROM MOVIMENTI_RIGHE WHERE "
                    "RV_CODPV=? "
                    "ORDER BY RV_ID, RV_RIGA",
                    {kNegozio}) +
               rows("SELECT MG_CODART, MG_SPECIF1, MG_Q_ORD, MG_Q_IMP FROM MAGAZZINO WHERE MG_CODPV=? ORDER "
                    "BY "
                    "MG_CODART, MG_SPECIF1",
                    {kNegozio}) +
               rows("SELECT NUMORDFOR, NUMORDCLI FROM NUMERATORI");
    }
    // Does not filter on MG_SPECIF2 or MG_NUMMAG, so use it where article and first variant
    // identify a single stock row.
    double mg(const char* colonna, const QString& art, const QString& s1 = {}) {
        return scalar(QStringLiteral(
                          "SELECT %1 FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART=? AND MG_SPECIF1=?")
                          .arg(QString::fromLatin1(colonna)),
                      {kNegozio, art, s1})
            .toDouble();
    }

    static ordini::RigaOrdine riga(const QString& codice, const QString& q, const QString& importo,
                                   bool evasa = false) {
        ordini::RigaOrdine r;
        r.codice = codice;
        // Differs from the catalogue's text ("A1 desc", not "Maglia"), so a test can tell which of
        // the two was saved.
        r.descrizione = codice + QStringLiteral(" desc");
        r.quantita = q;
        r.importo = importo;
        r.evasa = evasa;
        return r;
    }
    static ordini::Ordine ordine(ordini::TipoOrdine tipo, std::vector<ordini::RigaOrdine> righe,
                                 const QString& parte = {}) {
        ordini::Ordine o;
        o.tipo = tipo;
        o.data = QDate(2024, 5, 2);
        // The key is store and code joined by '|'. Pass only the code in parte, such as "F2" for
        // the second supplier of the same name.
        o.chiaveParte = kNegozio + QLatin1Char('|') +
                        (parte.isEmpty() ? (tipo == ordini::TipoOrdine::Fornitore ? QStringLiteral("F1")
                                                                                  : QStringLiteral("C1"))
                                         : parte);
        o.righe = std::move(righe);
        // Reads o.righe because righe has just been moved from. A test that changes the rows
        // afterwards has to recompute this total if the two must agree.
        o.totaleMostrato = ordini::totaleRighe(o.righe);
        return o;
    }

    QStringList altriPrima;
};

} // namespace bn::test
