#pragma once

#include "core/services/AttributiArticolo.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/RegistraArrivo.h"

#include <functional>

namespace bn::test {

// The arrivals' and load/unload documents' fixture: VAT 22 and 10, a
// supplier and a customer, and another store's order, stock and a transfer
// of another sender that no registration of this store may touch.
class RegistraDocumentiTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (2, 'Iva 10', 10)");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, "
             "CF_PROVINCIA, CF_NAZIONE, CF_CF_PIVA, CF_ISFOR, CF_ISCLI) VALUES "
             "(?, 'F1', 'ROSSI SPA', '', 'Via Roma 1', '20100', 'Milano', 'MI', 'IT', '01234567890', 1, 0)",
             {kNegozio});
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
             "(?, 'C1', 'BIANCHI', 'ANNA', 0, 1)",
             {kNegozio});
        // Another store's order with its rows and stock, and another
        // sender's transfer with the same id as the one loaded here.
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC) VALUES "
             "('NEG2', 9001, 'O', 'OR', 7)");
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
             "RV_TIPO) VALUES ('NEG2', 9001, 1, 'A', '', '', 10, 'A')");
        stock("NEG2", "A", "", "", 5, 10, 1, 1);
        transfer("F2", 1, "VE");
        altriPrima = altri();
    }
    void TearDown() override {
        if (!IsSkipped() && !altriPrima.isEmpty()) {
            EXPECT_EQ(altri(), altriPrima) << "another store's data changed";
        }
        MagazzinoTest::TearDown();
    }

    void transfer(const QString& mittente, int id, const QString& tipo) {
        exec("INSERT INTO TRANSFER_TESTATE (TT_CODFOR, TT_ID, TT_TIPOMOV, TT_TIPODOC, TT_NUMDOC, TT_DATDOC, TT_U_MOD) "
             "VALUES (?,?,?,'D',1,?,?)",
             {mittente, id, tipo, QDateTime(QDate(2024, 5, 2), QTime()), QDateTime(QDate(2024, 5, 2), QTime())});
        exec("INSERT INTO TRANSFER_RIGHE (TR_CODFOR, TR_ID, TR_RIGA, TR_ARTICOLO, TR_QUANTITA, TR_U_MOD) VALUES "
             "(?,?,1,'A',1,?)",
             {mittente, id, QDateTime(QDate(2024, 5, 2), QTime())});
    }

    // What belongs to the other store and sender, to be found unchanged.
    QStringList altri() {
        return rows("SELECT TV_ID, TV_STATO, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG2'") +
               rows("SELECT RV_RIGA, RV_STATO, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV='NEG2'") +
               rows("SELECT MG_Q_ESI, MG_Q_ORD FROM MAGAZZINO WHERE MG_CODPV='NEG2'") +
               rows("SELECT TT_ID, TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F2'") +
               rows("SELECT TR_ID, TR_STATO FROM TRANSFER_RIGHE WHERE TR_CODFOR='F2'");
    }

    double mg(const QString& colonna, const QString& art, int numMag = 0) {
        return scalar(QStringLiteral("SELECT %1 FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART=? AND MG_NUMMAG=?")
                          .arg(colonna),
                      {kNegozio, art, numMag})
            .toDouble();
    }
    int documenti() {
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}) +
               count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?", {kNegozio});
    }
    int locks() { return count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('MAGAZZINO','MOVIMENTI_TESTATE','NUMERATORI')"); }

    CodiceIvaDi codiceIva() {
        return [this](const QString& codice, double& aliquota, QString& descrizione) {
            return CodIvaArticolo(conn(), codice, aliquota, descrizione);
        };
    }
    TotaliDocumento totali(const std::vector<RigaDocumento>& righe, Importi importi = Importi::Netti) {
        TotaliDocumento t;
        EXPECT_TRUE(calcolaTotali(righe, codiceIva(), importi, t));
        return t;
    }

    BloccaTabelle blocca() {
        return [this](db::Connection&, const QString& elenco) {
            ++blocchi;
            EXPECT_EQ(elenco, kTabelleRegistrazione);
            return concediBlocco;
        };
    }

    // Rows naming article V in every way a file, a terminal or the grid may
    // bring it, and a code of no article: the code and variants each row is
    // written with, and the stock they move (distinct quantities, so each
    // row's share shows in the sums).
    struct CodiceRiga {
        const char* caso;
        const char* codice;
        const char* spec1;
        const char* quantita;
        const char* scritta; // RV_CODART|RV_SPECIF1|RV_SPECIF2|RV_QUANTITA
    };
    static inline const std::vector<CodiceRiga> kCodiciRiga = {
        {"own code", "V", "", "1", "V|||1"},
        {"barcode of the article", "800100", "", "2", "V|||2"},
        {"barcode of a variant", "800200", "", "4", "V|ROSSO||4"},
        {"barcode of a variant on a row with its own", "800200", "BLU", "8", "V|BLU||8"},
        {"code of no article", "ZZ", "", "16", "ZZ|||16"},
    };
    // MG_NUMMAG|MG_CODART|MG_SPECIF1|MG_SPECIF2|MG_Q_ESI of this store.
    QStringList giacenzeCodiciRiga(int numMag) {
        return {QString::number(numMag) + "|V|||3", QString::number(numMag) + "|V|BLU||8",
                QString::number(numMag) + "|V|ROSSO||4"};
    }
    std::vector<RigaDocumento> righeCodiciRiga() {
        art({.codice = "V", .descrizione = "Giacca", .costo = 1, .codIva = 1});
        exec("UPDATE ARTICOLI SET AR_BARCODE='800100' WHERE AR_CODICE='V'");
        exec("INSERT INTO BARCODE (BC_BARCODE, BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA) "
             "VALUES ('800200', 'V', 'ROSSO', '', 1)");
        std::vector<RigaDocumento> righe;
        for (const CodiceRiga& c : kCodiciRiga)
            righe.push_back({c.codice, c.caso, {}, {}, c.quantita, "1,00", c.spec1, {}});
        return righe;
    }
    // Registers the rows of kCodiciRiga as a new document and then as the
    // change of it (registra takes the rows and the id changed, 0 for none,
    // and gives the id written): each time the rows are written and the stock
    // of warehouse numMag moved under article V.
    void registraCodiciRiga(int numMag, const std::function<int64_t(std::vector<RigaDocumento>, int64_t)>& registra) {
        QStringList scritte;
        for (const CodiceRiga& c : kCodiciRiga) scritte << c.scritta;
        const std::vector<RigaDocumento> righe = righeCodiciRiga();
        int64_t id = 0;
        for (const char* volta : {"new", "changed"}) {
            id = registra(righe, id);
            ASSERT_GT(id, 0) << volta;
            EXPECT_EQ(scritteCodiciRiga(id), scritte) << volta;
            EXPECT_EQ(giacenzeV(), giacenzeCodiciRiga(numMag)) << volta;
        }
    }
    QStringList scritteCodiciRiga(int64_t id) {
        return rows("SELECT RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND "
                    "RV_ID=? ORDER BY RV_RIGA",
                    {kNegozio, qlonglong(id)});
    }
    // The stock rows of V and of the other codes of its rows.
    QStringList giacenzeV() {
        return rows("SELECT MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? "
                    "AND MG_CODART IN ('V', '800100', '800200', 'ZZ') ORDER BY MG_NUMMAG, MG_CODART, MG_SPECIF1, "
                    "MG_SPECIF2",
                    {kNegozio});
    }

    QStringList altriPrima;
    int blocchi = 0;
    bool concediBlocco = true;
};

} // namespace bn::test
