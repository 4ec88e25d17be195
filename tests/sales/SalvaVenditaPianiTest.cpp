// The save of a sale on a database the server keeps no statistics of yet (a
// new shop's first day, a backup just restored, the hours after a bulk load):
// every statement finds its rows through the keys, none reads a table whole.
// The same sales on the embedded engine store the same costs and stock.
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/support/PlanGuard.h"

namespace bn::test {
namespace {

// The tables the shop fills; the server may not gather statistics of them
// while a test runs.
const char* const kTabelleRiempite[] = {"ARTICOLI", "MAGAZZINO",     "BARCODE",           "DB",
                                        "CLIFOR",   "FIDPUNTICLI",   "MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE",
                                        "CASSA",    "SCALARE_CARTE", "SCALARE_MOVIMENTI"};

// 1,500 articles of their own, each with stock in three stores and two
// warehouses: a store's warehouse holds a sixth of the stock rows. Two
// thousand customers of the store, with addresses (of fewer, a server without
// statistics rates the customer's key and the card index, which starts with
// the store as well, alike, and may read the store's few pages of customers
// through the latter), their cards and points, and three thousand documents
// of an earlier day with their rows and cash rows.
class SalvaVenditaPiani : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!isSqlite())
            for (const char* t : kTabelleRiempite)
                exec(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(QLatin1String(t)));
        const QString da1a = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                            "WHERE i < %1) ");
        const QString negozio =
            QStringLiteral("CASE i % 3 WHEN 0 THEN 'NEG1' WHEN 1 THEN 'NEG2' ELSE 'NEG3' END");
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
             "AR_CODIVA, AR_COSTO, AR_UDM_VEN) " +
             da1a.arg(1500) + "SELECT 'P' || i, 'Articolo ' || i, 'Art ' || i, 3, 0, 2, 1, 'pz' FROM n");
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
             "MG_C_MED) " +
             da1a.arg(9000) + "SELECT " + negozio +
             ", (i / 3) % 2, 'P' || ((i / 6) % 1500 + 1), '', '', 10, 0.5 + (i % 7) FROM n");
        exec("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2) " + da1a.arg(1500) +
             "SELECT '80' || i, 'P' || i, '', '' FROM n");
        exec("INSERT INTO DB (DB_CODICE, DB_COMPONENTE, DB_QUANTITA, DB_PREZZO) " + da1a.arg(1500) +
             "SELECT 'P' || i, 'P' || (i % 1500 + 1), 1, 1 FROM n");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, "
             "CF_PROVINCIA, CF_TELEFONO, CF_EMAIL, CF_CF_PIVA, CF_ISCLI) " +
             da1a.arg(2000) +
             "SELECT 'NEG1', 'C' || i, 'Cognome ' || i, 'Nome ' || i, 'Via Roma ' || i, '20100', "
             "'Milano', 'MI', '02 1234 ' || i, 'cliente' || i || '@example.com', '0123456789' || (i % 10), 1 "
             "FROM n");
        exec("INSERT INTO SCALARE_CARTE (SC_CODICE, SC_CF_CODPV, SC_CLIFOR, SC_SALDO) " + da1a.arg(2000) +
             "SELECT CAST(9970000100000 + i AS TEXT), 'NEG1', 'C' || i, 20 FROM n");
        exec("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, "
             "SM_SALDO) SELECT 'NEG1', '2024-04-01 09:00:00', SC_CODICE, 'C', 20, 0 FROM SCALARE_CARTE");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_DATDOC, TV_TIPODOC, TV_NUMDOC, "
             "TV_CAUSALE, TV_TOTALEDOCUMENTO) " +
             da1a.arg(3000) + "SELECT " + negozio +
             ", '2024-04-01 09:00:00', '2024-04-01 00:00:00', CASE i % 10 WHEN 0 THEN 'B' ELSE 'S' END, i, "
             "'VE', 6 FROM n");
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, "
             "RV_PREZZO, RV_TOTSCO) SELECT TV_CODPV, TV_ID, r.riga, 'A', 'P' || (TV_ID % 1500 + 1), 1, 3, 3 "
             "FROM MOVIMENTI_TESTATE, (SELECT 100 AS riga UNION ALL SELECT 200) r");
        exec(
            "INSERT INTO CASSA (CA_CODPV, CA_TOTALE, CA_TIPO, CA_DOCUM, CA_DATA, CA_IMPORTO, CA_ID_VEN, "
            "CA_PAGATO) SELECT TV_CODPV, 0, 'V', 'Scontrino', TV_DATORA, 6, TV_ID, 1 FROM MOVIMENTI_TESTATE");
        exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, "
             "FP_USED) SELECT TV_CODPV, 'NEG1', 'C' || (TV_ID % 2000 + 1), TV_ID, TV_DATORA, 3, 0 FROM "
             "MOVIMENTI_TESTATE");

        // What the sales below sell: an article by a variant's barcode, one
        // sold by the piece and stocked by the dozen, one without a stock row
        // in this store's warehouse, a kit, and the store's return voucher 7.
        art("VAR", "Maglia", "20", 0, 1);
        barcode("8001", "VAR", "BLU", "S", 1);
        art("DOZ", "Uova", "0.5", 0, 2);
        exec("UPDATE ARTICOLI SET AR_UDM_REL=12 WHERE AR_CODICE='DOZ'");
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, "
             "MG_C_MED) VALUES ('NEG1', 0, 'VAR', 'ROSSO', 'S', 4, 9), ('NEG1', 0, 'VAR', 'BLU', 'S', 4, 7), "
             "('NEG1', 0, 'VAR', 'BLU', 'M', 4, 8), ('NEG1', 1, 'VAR', 'BLU', 'S', 4, 5), "
             "('NEG1', 0, 'DOZ', '', '', 2, 3), ('NEG2', 0, 'A1', '', '', 5, 4), "
             "('NEG1', 1, 'A1', '', '', 5, 4), ('NEG1', 0, 'C1', '', '', 9, 0.25)");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_CAUSALE, "
             "TV_TOTALEDOCUMENTO) VALUES ('NEG1', '2024-05-02 09:00:00', 'B', 7, 'VE', -2)");
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('VAR', 0, 5)");
        modo(0);
    }

    // A row the editor writes, as the card top-up dialog does.
    void ricarica(const char* carta, const char* importo) {
        vendita->editor = EditorRiga{};
        vendita->editor.codice = QString::fromLatin1(carta);
        vendita->editor.descrizione = vendita->editor.desBreve = QStringLiteral("Ricarica");
        vendita->editor.prezzo = QString::fromLatin1(importo);
        vendita->editor.reparto = 2;
        ASSERT_TRUE(vendita->UpdateRow(-1));
    }

    // Saves the sale on the screen; on the server, fails for each statement
    // of the save that read a table whole.
    void salva(const char* tipo) {
        PlanGuard piani(conn());
        ASSERT_EQ(piani.problem(), QString());
        ASSERT_EQ(SalvaVendita(*vendita, QString::fromLatin1(tipo)), EsitoSalvataggio::Salvata);
        EXPECT_EQ(piani.wholeReads(), QStringList());
        if (!isSqlite()) {
            EXPECT_GT(piani.scans().size(), 0u) << "the plans were recorded";
        }
    }
};

TEST_P(SalvaVenditaPiani, EveryStatementOfTheSaveFindsItsRowsThroughTheKeys) {
    struct Vendita_ {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        QStringList righe;     // RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO
        QStringList magazzino; // the stock rows of this store the sale moved
    };
    const std::vector<Vendita_> vendite = {
        {"a card customer's receipt paid partly with a return voucher",
         "S",
         [&] {
             cliente(true);
             digita("8001");
             vendita->editor = EditorRiga{};
             vendita->editor.codice = QStringLiteral("DOZ");
             ASSERT_TRUE(vendita->txCodice_LostFocus());
             vendita->editor.quantita = QStringLiteral("6");
             ASSERT_TRUE(vendita->UpdateRow(-1));
             digita("A1");
             digita("KIT");
             digita("P17");
             ricarica("9970000000012", "50");
             vendita->aggiungiPagamento(euro("2"), 3, 7, QString());
             vendita->aggiungiPagamento(vendita->totale() - euro("2"), 0, 0, QString());
         },
         {"100|VAR|BLU|S|1|7", "200|DOZ|||6|0.25", "300|A1|||1|1", "400|KIT|||1|1", "401|C1|||3|0.25",
          "500|P17|||1|5.5", "600|CARDSCALARE|||1|0"},
         {"0|A1|||-1", "0|C1|||6", "0|DOZ|||1.5", "0|P17|||9", "0|VAR|BLU|S|3"}},
        {"a sale suspended",
         "V",
         [&] {
             digita("P17");
             digita("8001");
         },
         {"100|P17|||1|5.5", "200|VAR|BLU|S|1|7"},
         {}},
        {"the suspended sale taken back",
         "S",
         [&] {
             vendita->mIDSospesa = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toInt();
             vendita->mTavolo =
                 scalar("SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toString();
             digita("P17");
             digita("8001");
             paga("30");
         },
         {"100|P17|||1|5.5", "200|VAR|BLU|S|1|7"},
         {"0|A1|||-1", "0|C1|||6", "0|DOZ|||1.5", "0|P17|||8", "0|VAR|BLU|S|2"}},
    };
    for (const Vendita_& v : vendite) {
        SCOPED_TRACE(v.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        v.prepara();
        const QString ultimo = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toString();
        salva(v.tipo);
        const QString id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toString();
        ASSERT_NE(id, ultimo);
        EXPECT_EQ(testi("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_COSTO FROM "
                        "MOVIMENTI_RIGHE WHERE RV_ID=" +
                        id + " ORDER BY RV_RIGA"),
                  v.righe);
        if (!v.magazzino.isEmpty()) {
            EXPECT_EQ(
                testi("SELECT MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE "
                      "MG_CODPV='NEG1' AND MG_UMOD IS NOT NULL ORDER BY MG_CODART, MG_SPECIF1, MG_SPECIF2"),
                v.magazzino);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 0);
    // The first sale's voucher, card and points were booked.
    EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_TIPODOC='B' AND "
                    "TV_NUMDOC=7"),
              QStringList{"U"});
    EXPECT_EQ(testi("SELECT SC_SALDO FROM SCALARE_CARTE WHERE SC_CODICE='9970000000012'"), QStringList{"50"});
    EXPECT_EQ(testi("SELECT FP_PUNTI FROM FIDPUNTICLI WHERE FP_CLIENTE='C0001'"), QStringList{"5"});
    if (isSqlite()) return;
    // The plans were made without statistics: the server has none of the
    // tables the shop filled.
    for (const char* t : kTabelleRiempite) {
        SCOPED_TRACE(t);
        EXPECT_LT(
            scalar("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)", {QString::fromLatin1(t)})
                .toDouble(),
            0);
    }
}

BN_ON_BOTH_ENGINES(SalvaVenditaPiani);

} // namespace
} // namespace bn::test
