#pragma once

#include "core/services/AttributiArticolo.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/RegistraArrivo.h"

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
    TotaliDocumento totali(const std::vector<RigaDocumento>& righe) {
        TotaliDocumento t;
        EXPECT_TRUE(calcolaTotali(righe, codiceIva(), t));
        return t;
    }

    BloccaTabelle blocca() {
        return [this](db::Connection&, const QString& elenco) {
            ++blocchi;
            EXPECT_EQ(elenco, kTabelleRegistrazione);
            return concediBlocco;
        };
    }

    QStringList altriPrima;
    int blocchi = 0;
    bool concediBlocco = true;
};

} // namespace bn::test
