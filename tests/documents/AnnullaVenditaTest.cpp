// Cancelling a sales document on both engines: each kind as a scenario
// (counters, billed delivery notes, vouchers, stock with returns and kits,
// the e-invoice file, the register's void of what an RT register printed),
// another store's document of the same id always left alone; a deferred
// invoice before the receipts it billed; faults forced at the register, the
// stock and the deletes leave everything as it was; two workstations at once
// give the stock back once.
#include "documents/AnnullaVendita.h"

#include "core/ProgramState.h"
#include "db/TableLocks.h"
#include "tests/documents/ArchivioFixture.h"
#include "tests/support/ScritturaConcorrente.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace bn::test {
namespace {

class AnnullaVenditaTest : public ArchivioTest {
protected:
    void SetUp() override {
        ArchivioTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_rt = gModoRT;
        m_let = {gLetteraleFatture, gLetteraleFattDiff, gLetteraleFattTaxFree};
        gLetteraleFatture = QStringLiteral("");
        gLetteraleFattDiff = QStringLiteral("D");
        gLetteraleFattTaxFree = QStringLiteral("T");
        for (const char* c : {"X", "Y", "KIT", "M"})
            articolo({.codice = c, .descrizione = c});
        // Register 1, whose receipt counter is past the fixture's receipts
        // (no closure made since them).
        gNumeroRDC = 1;
        exec("UPDATE NUMERATORI SET NUMFAT=57, NUMFATDIF=57, NUMFATTF=57, NUMNOTCRE=9, NUMDDT=4, NUMSCO1=99");
        QDir(gDataPath).mkpath(QStringLiteral("DOCUMENTIELETTRONICI"));
    }
    void TearDown() override {
        if (m_let.size() == 3) { // not set when the engine was skipped
            gModoRT = m_rt;
            gLetteraleFatture = m_let[0];
            gLetteraleFattDiff = m_let[1];
            gLetteraleFattTaxFree = m_let[2];
        }
        ArchivioTest::TearDown();
    }

    // A sale of each store under the same id: 2 pieces of X, a return of one
    // M, a comment, a kit of 3 x (X 2, Y 1) under the variants R/L, the
    // return voucher 12 taken as a row, voucher 13 as a payment; three
    // delivery notes it billed and one billed by another invoice.
    void vendita(int32_t id, const QString& tipo, int numero, const QString& lettera = QString()) {
        for (const QString& pv : {kAltroNegozio, kNegozio}) {
            // SQLite keeps document ids unique across stores: there the other
            // store shares the id in its rows and cash rows only.
            if (pv == kNegozio || !isSqlite())
                testata({.codPV = pv,
                         .id = id,
                         .tipo = tipo,
                         .numero = numero,
                         .lettera = lettera,
                         .nomeFile = QStringLiteral("IT01234567890_%1").arg(id)});
            riga({.codPV = pv, .id = id, .riga = 1, .codice = "X", .quantita = 2});
            riga({.codPV = pv, .id = id, .riga = 2, .codice = "M", .quantita = -1});
            riga({.codPV = pv, .id = id, .riga = 3, .tipo = "C", .codice = "*COMMENTO*", .quantita = 0});
            riga({.codPV = pv,
                  .id = id,
                  .riga = 4,
                  .codice = "KIT",
                  .s1 = "R",
                  .s2 = "L",
                  .quantita = 3,
                  .db = "P"});
            riga({.codPV = pv, .id = id, .riga = 401, .codice = "X", .quantita = 6, .db = "F"});
            riga({.codPV = pv, .id = id, .riga = 402, .codice = "Y", .quantita = 3, .db = "F"});
            riga({.codPV = pv, .id = id, .riga = 5, .tipo = "B", .codice = "BUONO", .codPromo = 12});
            cassa(pv, id, 1);
            cassa(pv, id, 3, 13);
            for (int i = 0; i < 3; ++i)
                testata({.codPV = pv,
                         .id = id * 10 + i + (pv == kNegozio ? 0 : 5000),
                         .tipo = "D",
                         .numero = i + 1,
                         .causale = "VD",
                         .stato = "F",
                         .scAss = id});
        }
        testata(
            {.id = id * 10 + 5, .tipo = "D", .numero = 9, .causale = "VD", .stato = "F", .scAss = id + 1});
        for (int n : {12, 13})
            for (const QString& pv : {kAltroNegozio, kNegozio})
                if (count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='B' AND "
                          "TV_NUMDOC=?",
                          {pv, n}) == 0)
                    testata({.codPV = pv,
                             .id = 900 + n + (pv == kNegozio ? 0 : 50),
                             .tipo = "B",
                             .numero = n,
                             .stato = "U"});
        QFile f(fileFatturaElettronica(QStringLiteral("IT01234567890_%1").arg(id)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    VenditaDaAnnullare da(int32_t id, const QString& tipo, int numero, const QString& lettera = QString()) {
        return {id, tipo, numero, lettera, QStringLiteral("14/12/2026"), 7};
    }
    RisultatoAnnullo annulla(const VenditaDaAnnullare& v, bool autorizzato = true) {
        ServiziAnnullo s;
        s.blocca = [this](db::Connection& c, const QString& elenco) {
            EXPECT_EQ(elenco, kTabelleAnnullo);
            return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
        };
        s.storno = [this](const VenditaDaAnnullare& x) {
            storni << QStringLiteral("%1|%2|%3").arg(x.chiusura).arg(x.numDoc).arg(x.dataDoc);
            return esitoStorno;
        };
        return annullaVendita(conn(), v, autorizzato, s);
    }
    // Everything the cancellation may touch, to compare before and after.
    QStringList tutto() {
        QStringList t;
        t << rows("SELECT TV_CODPV, TV_ID, TV_TIPODOC, TV_STATO, TV_SC_ASS FROM MOVIMENTI_TESTATE ORDER BY "
                  "TV_CODPV, TV_ID")
          << rows("SELECT RV_CODPV, RV_ID, RV_RIGA FROM MOVIMENTI_RIGHE ORDER BY RV_CODPV, RV_ID, RV_RIGA")
          << rows("SELECT CA_CODPV, CA_ID_VEN, CA_TOTALE FROM CASSA ORDER BY CA_ID")
          << rows("SELECT MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO ORDER BY "
                  "MG_CODART, "
                  "MG_SPECIF1")
          << rows("SELECT NUMFAT, NUMFATDIF, NUMFATTF, NUMNOTCRE FROM NUMERATORI")
          << rows("SELECT COUNT(*) FROM LOCKS WHERE TABELLA<>?", {db::NomeEseguibile()});
        return t;
    }
    int restanti(const QString& pv, int32_t id) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?", {pv, id}) +
               count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?", {pv, id}) +
               count("SELECT COUNT(*) FROM CASSA WHERE CA_CODPV=? AND CA_ID_VEN=?", {pv, id});
    }
    QStringList statoDdt(int32_t id) {
        return rows(
            "SELECT TV_CODPV, TV_ID, COALESCE(TV_STATO,'-'), TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE "
            "TV_TIPODOC='D' AND (TV_ID BETWEEN ? AND ? OR TV_ID BETWEEN ? AND ?) ORDER BY TV_CODPV, TV_ID",
            {id * 10, id * 10 + 9, id * 10 + 5000, id * 10 + 5009});
    }

    bool m_rt = false;
    QStringList m_let;
    QStringList storni;
    EsitoStorno esitoStorno{true, QString()};
};

TEST_P(AnnullaVenditaTest, EachKindAsAScenario) {
    struct Caso {
        const char* nome;
        int32_t id;
        const char* tipo;
        int numero;
        const char* lettera;
        bool rt;
        const char* numeratori; // NUMFAT|NUMFATDIF|NUMFATTF|NUMNOTCRE after
        int storni;
        // Issued in non-fiscal mode against a receipt: it names the
        // receipt's id, and the register never printed it.
        bool buonoDaScontrino = false;
    } casi[] = {
        {"receipt", 51, "S", 4, "", false, "57|57|57|9", 0},
        {"receipt on an RT register", 52, "S", 6, "", true, "57|57|57|9", 1},
        // Nothing fiscal was printed: nothing to void.
        {"non-fiscal receipt on an RT register", 59, "S", 0, "", true, "57|57|57|9", 0},
        {"return printed by an RT register", 50, "B", 8, "", true, "57|57|57|9", 1},
        {"last invoice of its series", 53, "F", 57, "", false, "56|57|57|9", 0},
        {"invoice not the last", 54, "F", 55, "", false, "57|57|57|9", 0},
        {"deferred invoice", 55, "F", 57, "D", false, "57|56|57|9", 0},
        {"credit note", 56, "N", 9, "", false, "57|57|57|9", 0},
        {"tax receipt", 57, "R", 3, "", false, "57|57|57|9", 0},
        {"return voucher", 58, "B", 40, "", false, "57|57|57|9", 0},
        {"return voucher against a receipt on an RT register", 60, "B", 41, "", true, "57|57|57|9", 0, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("UPDATE NUMERATORI SET NUMFAT=57, NUMFATDIF=57, NUMFATTF=57, NUMNOTCRE=9");
        exec("DELETE FROM MAGAZZINO");
        storni.clear();
        gModoRT = c.rt;
        vendita(c.id, c.tipo, c.numero, c.lettera);
        if (c.buonoDaScontrino)
            exec("UPDATE MOVIMENTI_TESTATE SET TV_RIFID=999 WHERE TV_CODPV=? AND TV_ID=?", {kNegozio, c.id});
        const QStringList altro =
            rows("SELECT RV_RIGA FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?", {kAltroNegozio, c.id});
        const RisultatoAnnullo r = annulla(da(c.id, c.tipo, c.numero, c.lettera));
        ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
        EXPECT_EQ(rows("SELECT NUMFAT, NUMFATDIF, NUMFATTF, NUMNOTCRE FROM NUMERATORI"),
                  QStringList{c.numeratori});
        EXPECT_EQ(storni.size(), c.storni);
        if (c.storni) {
            EXPECT_EQ(storni.front(), QStringLiteral("7|%1|14/12/2026").arg(c.numero));
        }
        // Stock: X +2 and -0 for the return of M, the kit's components once
        // under the kit's variants; nothing for the comment or the kit row.
        EXPECT_EQ(esistenza("X"), 2);
        EXPECT_EQ(esistenza("M"), -1);
        EXPECT_EQ(esistenza("X", "R", "L"), 6);
        EXPECT_EQ(esistenza("Y", "R", "L"), 3);
        EXPECT_EQ(esistenza("KIT", "R", "L"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MAGAZZINO WHERE MG_CODPV<>?", {kNegozio}), 0);
        // Vouchers of the row and of the payment released, this store's only.
        EXPECT_EQ(rows("SELECT TV_CODPV, TV_NUMDOC, COALESCE(TV_STATO,'-') FROM MOVIMENTI_TESTATE WHERE "
                       "TV_TIPODOC='B' AND TV_NUMDOC IN (12,13) ORDER BY TV_CODPV, TV_NUMDOC"),
                  (QStringList{"ALTRO|12|U", "ALTRO|13|U", "NEG1|12|-", "NEG1|13|-"}));
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='U' WHERE TV_TIPODOC='B' AND TV_NUMDOC IN (12,13)");
        // The three billed notes reopened, another invoice's and the other store's kept.
        QStringList ddt;
        for (int i = 0; i < 3; ++i)
            ddt << QStringLiteral("ALTRO|%1|F|%2").arg(c.id * 10 + i + 5000).arg(c.id);
        for (int i = 0; i < 3; ++i)
            ddt << QStringLiteral("NEG1|%1|-|0").arg(c.id * 10 + i);
        ddt << QStringLiteral("NEG1|%1|F|%2").arg(c.id * 10 + 5).arg(c.id + 1);
        EXPECT_EQ(statoDdt(c.id), ddt);
        EXPECT_EQ(restanti(kNegozio, c.id), 0);
        EXPECT_EQ(restanti(kAltroNegozio, c.id), (isSqlite() ? 0 : 1) + altro.size() + 2);
        EXPECT_FALSE(QFile::exists(fileFatturaElettronica(QStringLiteral("IT01234567890_%1").arg(c.id))));
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA<>?", {db::NomeEseguibile()}), 0);
    }
}

// A deferred invoice bills receipts and delivery notes: a receipt it bills
// is refused while the invoice stands; the invoice cancelled reopens them as
// their own saves left them, and gives back no stock and frees no voucher,
// which its rows only copy from theirs.
TEST_P(AnnullaVenditaTest, ADeferredInvoiceGoesBeforeTheReceiptsItBilled) {
    testata({.id = 70, .tipo = "S", .numero = 4, .stato = "F", .scAss = 72});
    riga({.id = 70, .riga = 100, .codice = "X", .quantita = 2});
    testata({.id = 71, .tipo = "D", .numero = 2, .causale = "VD", .stato = "F", .scAss = 72});
    testata({.id = 72, .tipo = "F", .numero = 57, .causale = "FD", .lettera = "D"});
    riga({.id = 72, .riga = 100, .codice = "X", .quantita = 2});
    riga({.id = 72, .riga = 200, .tipo = "B", .codice = "BUONO", .codPromo = 12});
    cassa(kNegozio, 72, 0);
    testata({.id = 912, .tipo = "B", .numero = 12, .stato = "U"});

    const QStringList prima = tutto();
    RisultatoAnnullo r = annulla(da(70, "S", 4));
    EXPECT_EQ(r.esito, EsitoAnnullo::Rifiutata);
    EXPECT_EQ(r.messaggio, "Il documento è stato fatturato con la fattura n. 57D del 14/12/2026: annullare prima "
                           "la fattura.");
    EXPECT_EQ(tutto(), prima);

    r = annulla(da(72, "F", 57, "D"));
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(rows("SELECT TV_ID, COALESCE(TV_STATO,'-'), TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE TV_ID IN (70,71) "
                   "ORDER BY TV_ID"),
              (QStringList{"70|-|-1", "71|-|0"}));
    EXPECT_EQ(esistenza("X"), 0);
    EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=912"), QStringList{"U"});
    EXPECT_EQ(rows("SELECT NUMFATDIF FROM NUMERATORI"), QStringList{"56"});
    EXPECT_EQ(restanti(kNegozio, 72), 0);

    r = annulla(da(70, "S", 4));
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(esistenza("X"), 2);
}

// On an RT register the void names the receipt the register printed for
// the document: a receipt's own number, an invoice's associated receipt, an
// exchange's receipt (the voucher keeps its own number), a refund's number;
// a voucher the register never printed is voided nowhere. A receipt that
// cannot be voided on this register, in its day, is refused with the reason
// and changes nothing.
TEST_P(AnnullaVenditaTest, WhatTheRegisterPrintedIsVoidedOrRefused) {
    gModoRT = true;
    struct Caso {
        const char* nome;
        const char* tipo;
        int numero;
        int scAss;
        QVariant chiusura;
        QVariant registratore; // TV_NUMRDC
        int contatore;         // NUMSCO1: the register's last receipt number
        const char* storno;    // closure|number|date voided; empty: none
        const char* motivo;    // empty: cancelled
        bool buono = false;
        std::function<void(int32_t)> righe = {};
    } casi[] = {
        {"receipt", "S", 6, -1, 7, 1, 9, "7|6|14/12/2026", ""},
        {"invoice with its receipt", "F", 57, 3, 7, 1, 9, "7|3|14/12/2026", ""},
        {"invoice without a receipt", "F", 57, 0, QVariant(), 1, 9, "", ""},
        {"invoice whose receipt's closure was never stored", "F", 57, 3, QVariant(), 1, 9, "",
         "Della fattura non è registrata la chiusura dello scontrino n. 3"},
        {"exchange: voucher 1, receipt 2", "B", 1, 2, 7, 1, 9, "7|2|14/12/2026", "", true,
         [&](int32_t id) {
             riga({.id = id, .riga = 1, .codice = "X"});
             riga({.id = id, .riga = 2, .tipo = "B", .codice = "BUONO", .quantita = -1, .codPromo = 5});
         }},
        {"exchange stored without its receipt's number", "B", 1, -1, 7, 1, 9, "",
         "Del cambio con buono non è registrato il numero dello scontrino", false,
         [&](int32_t id) {
             riga({.id = id, .riga = 1, .codice = "X"});
             riga({.id = id, .riga = 2, .tipo = "B", .codice = "BUONO", .quantita = -1, .codPromo = 5});
         }},
        {"refund", "B", 4, -1, 7, 1, 9, "7|4|14/12/2026", "", false,
         [&](int32_t id) {
             riga({.id = id, .riga = 1, .codice = "X", .quantita = -1});
             exec("UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=2 WHERE TV_ID=?", {id});
         }},
        {"voucher made without the register", "B", 12, -1, QVariant(), QVariant(), 9, "", "", true},
        {"receipt of another register", "S", 6, -1, 7, 2, 9, "",
         "Il documento è stato emesso dal registratore di cassa n. 2: annullarlo dalla cassa di quel "
         "registratore."},
        {"receipt before the closure that started the counter again", "S", 6, -1, 7, 1, 0, "",
         "Lo scontrino n. 6 è della chiusura fiscale n. 7, già eseguita"},
        {"receipt of a closure followed by another", "S", 6, -1, 7, 1, 9, "",
         "Lo scontrino n. 6 è della chiusura fiscale n. 7, già eseguita",
         false, [&](int32_t) { exec("UPDATE MOVIMENTI_TESTATE SET TV_CHIUSURA=8 WHERE TV_ID=99"); }},
    };
    testata({.id = 99, .tipo = "S", .numero = 1});
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        storni.clear();
        exec("UPDATE NUMERATORI SET NUMSCO1=?", {c.contatore});
        testata({.id = 80, .tipo = c.tipo, .numero = c.numero, .scAss = c.scAss});
        exec("UPDATE MOVIMENTI_TESTATE SET TV_CHIUSURA=?, TV_NUMRDC=? WHERE TV_ID=80", {c.chiusura, c.registratore});
        if (c.righe) c.righe(80);
        const QStringList prima = tutto();
        const RisultatoAnnullo r = annulla(da(80, c.tipo, c.numero));
        const QString motivo = QString::fromUtf8(c.motivo);
        if (motivo.isEmpty()) {
            ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
            EXPECT_EQ(storni, QString::fromLatin1(c.storno).isEmpty() ? QStringList()
                                                                       : QStringList{QString::fromLatin1(c.storno)});
            EXPECT_EQ(r.buono, c.buono);
        } else {
            EXPECT_EQ(r.esito, EsitoAnnullo::Rifiutata);
            EXPECT_TRUE(r.messaggio.startsWith(motivo)) << r.messaggio;
            EXPECT_TRUE(storni.isEmpty());
            EXPECT_EQ(tutto(), prima);
            exec("DELETE FROM MOVIMENTI_RIGHE WHERE RV_ID=80");
            exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_ID=80");
        }
        exec("UPDATE MOVIMENTI_TESTATE SET TV_CHIUSURA=7 WHERE TV_ID=99");
    }
}

TEST_P(AnnullaVenditaTest, RefusalsAndFaultsLeaveEverythingAsItWas) {
    gModoRT = true;
    vendita(60, "S", 5);
    const QStringList prima = tutto();
    // The register refuses the void.
    esitoStorno = {false, QStringLiteral("carta esaurita")};
    RisultatoAnnullo r = annulla(da(60, "S", 5));
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato);
    EXPECT_EQ(r.messaggio, "carta esaurita");
    EXPECT_EQ(tutto(), prima);
    esitoStorno = {true, QString()};
    // Not an administrator or supervisor: nothing asked of the register.
    storni.clear();
    EXPECT_EQ(annulla(da(60, "S", 5), false).esito, EsitoAnnullo::NonAutorizzato);
    EXPECT_TRUE(storni.isEmpty());
    EXPECT_EQ(tutto(), prima);

    const bool sqlite = GetParam() == Engine::SQLite;
    struct Guasto {
        const char* nome;
        const char* tabella;
        const char* evento;
    } guasti[] = {{"stock update refused", "MAGAZZINO", "INSERT"},
                  {"delete refused", "MOVIMENTI_RIGHE", "DELETE"}};
    for (const Guasto& g : guasti) {
        SCOPED_TRACE(g.nome);
        if (sqlite) {
            exec(QStringLiteral(
                     "CREATE TRIGGER GUASTO BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'guasto'); END")
                     .arg(g.evento, g.tabella));
        } else {
            exec("CREATE OR REPLACE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; "
                 "END $$ "
                 "LANGUAGE plpgsql");
            exec(
                QStringLiteral("CREATE TRIGGER GUASTO BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION GUASTO()")
                    .arg(g.evento, g.tabella));
        }
        storni.clear();
        r = annulla(da(60, "S", 5));
        EXPECT_EQ(r.esito, EsitoAnnullo::Errore);
        EXPECT_TRUE(r.messaggio.contains("guasto")) << r.messaggio;
        EXPECT_TRUE(storni.isEmpty()); // the register is asked last
        EXPECT_EQ(tutto(), prima);
        EXPECT_TRUE(QFile::exists(fileFatturaElettronica("IT01234567890_60")));
        exec(QStringLiteral("DROP TRIGGER GUASTO") +
             (sqlite ? QString() : QStringLiteral(" ON ") + g.tabella));
    }
}

TEST_P(AnnullaVenditaTest, AFailedCommitAfterTheVoidSaysSo) {
    gModoRT = true;
    vendita(61, "S", 5);
    // A row the commit refuses, written once the register confirmed.
    if (isSqlite()) {
        exec("PRAGMA foreign_keys=ON");
        exec("CREATE TABLE GUASTOPADRE (Y INTEGER PRIMARY KEY)");
        exec("CREATE TABLE GUASTOFK (X INTEGER REFERENCES GUASTOPADRE(Y) DEFERRABLE INITIALLY DEFERRED)");
    } else {
        exec("CREATE TABLE GUASTOFK (X INTEGER)");
        exec("CREATE FUNCTION GUASTO() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'guasto'; END $$ LANGUAGE "
             "plpgsql");
        exec("CREATE CONSTRAINT TRIGGER GUASTO AFTER INSERT ON GUASTOFK DEFERRABLE INITIALLY DEFERRED FOR "
             "EACH ROW "
             "EXECUTE FUNCTION GUASTO()");
    }
    const QStringList prima = tutto();
    ServiziAnnullo s;
    s.blocca = [](db::Connection&, const QString&) { return true; };
    s.storno = [this](const VenditaDaAnnullare&) {
        conn().execute("INSERT INTO GUASTOFK (X) VALUES (-5)");
        return EsitoStorno{true, QString()};
    };
    const RisultatoAnnullo r = annullaVendita(conn(), da(61, "S", 5), true, s);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornataNonAnnullata);
    EXPECT_TRUE(r.messaggio.contains("annullato sul registratore")) << r.messaggio;
    EXPECT_EQ(tutto(), prima);
}

// The program stops after the register voided the receipt and before the
// commit (the transaction never ends): the sale is still in the books and
// the register refuses a second void. Tried again, the note left before the
// void lets the operator say the register voided it, and the cancellation
// completes; a void that never reached the register is simply sent again.
TEST_P(AnnullaVenditaTest, AVoidMadeBeforeTheProgramStoppedIsCompletedWhenTriedAgain) {
    gModoRT = true;
    struct Interrotto {};
    QSet<int> annullati; // the register's voids
    bool interrompi = true;
    ServiziAnnullo s;
    s.blocca = [](db::Connection&, const QString&) { return true; };
    s.storno = [&](const VenditaDaAnnullare& x) {
        if (annullati.contains(static_cast<int>(x.numDoc)))
            return EsitoStorno{false, QStringLiteral("SCONTRINO %1 GIA' ANNULLATO").arg(x.numDoc)};
        annullati.insert(static_cast<int>(x.numDoc));
        if (interrompi) throw Interrotto{};
        return EsitoStorno{true, QString()};
    };
    vendita(64, "S", 5);
    const QStringList prima = tutto();
    EXPECT_THROW(annullaVendita(conn(), da(64, "S", 5), true, s), Interrotto);
    EXPECT_EQ(tutto(), prima);
    EXPECT_TRUE(QFile::exists(fileAnnulliDaRegistrare()));

    interrompi = false;
    // The operator does not find the void on the register's paper: nothing changes.
    msgs.expect("SCONTRINO 5 GIA' ANNULLATO.\n\nIl registratore ha stampato l'annullo di questo scontrino?", 7);
    RisultatoAnnullo r = annullaVendita(conn(), da(64, "S", 5), true, s);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato);
    EXPECT_EQ(tutto(), prima);
    msgs.expect("Un annullo dello scontrino n. 5 (chiusura 7) era già stato inviato", 6);
    r = annullaVendita(conn(), da(64, "S", 5), true, s);
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(restanti(kNegozio, 64), 0);
    EXPECT_EQ(esistenza("X"), 2);
    EXPECT_FALSE(QFile::exists(fileAnnulliDaRegistrare()));

    // Stopped after the note and before the void reached the register.
    vendita(65, "S", 6);
    s.storno = [&](const VenditaDaAnnullare& x) {
        if (interrompi) throw Interrotto{};
        return EsitoStorno{!annullati.contains(static_cast<int>(x.numDoc)), QString()};
    };
    interrompi = true;
    EXPECT_THROW(annullaVendita(conn(), da(65, "S", 6), true, s), Interrotto);
    interrompi = false;
    r = annullaVendita(conn(), da(65, "S", 6), true, s);
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(restanti(kNegozio, 65), 0);
    EXPECT_FALSE(QFile::exists(fileAnnulliDaRegistrare()));
}

// The register's answer to a void is lost (a time-out after the void went):
// the register may have voided the receipt, so the void stays in the note,
// and the next try, which the register refuses as voided already, asks the
// operator and completes. A void the register refused leaves the note: the
// next try sends it again without a question.
TEST_P(AnnullaVenditaTest, AVoidWhoseAnswerWasLostStaysToBeCompleted) {
    gModoRT = true;
    QSet<int> annullati; // the register's voids
    bool risposta = false;
    ServiziAnnullo s;
    s.blocca = [](db::Connection&, const QString&) { return true; };
    s.storno = [&](const VenditaDaAnnullare& x) {
        if (annullati.contains(static_cast<int>(x.numDoc)))
            return EsitoStorno{false, QStringLiteral("SCONTRINO %1 GIA' ANNULLATO").arg(x.numDoc)};
        annullati.insert(static_cast<int>(x.numDoc));
        if (!risposta)
            return EsitoStorno{
                false, QStringLiteral("Il registratore di cassa non ha confermato l'annullo (60)"), true};
        return EsitoStorno{true, QString()};
    };
    vendita(66, "S", 5);
    const QStringList prima = tutto();
    RisultatoAnnullo r = annullaVendita(conn(), da(66, "S", 5), true, s);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato);
    EXPECT_TRUE(r.messaggio.contains("potrebbe aver annullato lo scontrino")) << r.messaggio;
    EXPECT_EQ(tutto(), prima);
    EXPECT_TRUE(QFile::exists(fileAnnulliDaRegistrare()));
    msgs.expect("Un annullo dello scontrino n. 5 (chiusura 7) era già stato inviato", 6);
    r = annullaVendita(conn(), da(66, "S", 5), true, s);
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(restanti(kNegozio, 66), 0);
    EXPECT_FALSE(QFile::exists(fileAnnulliDaRegistrare()));

    vendita(67, "S", 6);
    s.storno = [](const VenditaDaAnnullare&) {
        return EsitoStorno{false, QStringLiteral("Il registratore di cassa ha rifiutato l'annullo (1)")};
    };
    r = annullaVendita(conn(), da(67, "S", 6), true, s);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato);
    EXPECT_FALSE(QFile::exists(fileAnnulliDaRegistrare()));
}

// Stopped between the register's void and the commit: the next start tells
// which cancellation to complete (once in a run of the program), while a
// void whose document is gone since leaves the note without a word. The
// note is as private as the data folder.
TEST_P(AnnullaVenditaTest, TheNextStartTellsWhichCancellationToComplete) {
    gModoRT = true;
    struct Interrotto {};
    ServiziAnnullo s;
    s.blocca = [](db::Connection&, const QString&) { return true; };
    s.storno = [](const VenditaDaAnnullare&) -> EsitoStorno { throw Interrotto{}; };
    vendita(68, "S", 5);
    // A data folder of its user alone.
    const QString cartella = QFileInfo(fileAnnulliDaRegistrare()).absolutePath();
    const QFileDevice::Permissions permessi = QFile::permissions(cartella);
    ASSERT_TRUE(QFile::setPermissions(cartella, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));
    {
        // The usual desktop's umask, so that a note more open than the folder would show.
        struct Umask {
            mode_t prima = ::umask(022);
            ~Umask() { ::umask(prima); }
        } umask;
        EXPECT_THROW(annullaVendita(conn(), da(68, "S", 5), true, s), Interrotto);
    }
    EXPECT_EQ(QFile::permissions(fileAnnulliDaRegistrare()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    QFile::setPermissions(cartella, permessi);
    // A void of a document cancelled since.
    QFile nota(fileAnnulliDaRegistrare());
    ASSERT_TRUE(nota.open(QIODevice::Append));
    nota.write("990|4|7|13/12/2026\r\n");
    nota.close();

    msgs.expect("scontrino n. 5 (chiusura 7, 14/12/2026)", mb::OK);
    AvvisaAnnulliDaRegistrare(conn());
    EXPECT_FALSE(msgs.texts().join('\n').contains("n. 4")) << msgs.texts().join('\n');
    ASSERT_TRUE(nota.open(QIODevice::ReadOnly));
    EXPECT_EQ(nota.readAll(), "68|5|7|14/12/2026\r\n");
    nota.close();
    const qsizetype detti = msgs.texts().size();
    AvvisaAnnulliDaRegistrare(conn());
    EXPECT_EQ(msgs.texts().size(), detti);
}

TEST_P(AnnullaVenditaTest, TwoWorkstationsCancellingTheSameSale) {
    vendita(62, "S", 5);
    db::Connection::setLockWaitMs(10000);
    std::atomic<int> pronte{0};
    std::vector<EsitoAnnullo> esiti(2, EsitoAnnullo::Errore);
    auto postazione = [&](int i) {
        auto c = tdb().connect();
        ++pronte;
        while (pronte < 2)
            std::this_thread::yield();
        ServiziAnnullo s;
        s.blocca = [](db::Connection&, const QString&) { return true; };
        esiti[static_cast<size_t>(i)] = annullaVendita(*c, da(62, "S", 5), true, s).esito;
    };
    std::thread a(postazione, 0), b(postazione, 1);
    a.join();
    b.join();
    db::Connection::setLockWaitMs(200);
    std::sort(esiti.begin(), esiti.end());
    EXPECT_EQ(esiti, (std::vector<EsitoAnnullo>{EsitoAnnullo::Annullata, EsitoAnnullo::Scomparsa}));
    EXPECT_EQ(esistenza("X"), 2);
    EXPECT_EQ(esistenza("Y", "R", "L"), 3);
    EXPECT_EQ(restanti(kNegozio, 62), 0);
}

// Another workstation adds a row to the sale while it is cancelled: that row
// goes with the sale, and no row is left without its header.
TEST_P(AnnullaVenditaTest, ARowAddedMeanwhileGoesWithTheSale) {
    vendita(63, "S", 5);
    // SQLite's fixture keeps the other store's rows under this store's id.
    const int64_t senzaTestata = righeSenzaTestata(conn());
    RisultatoAnnullo r;
    mentreUnAltraScrive(
        tdb(), conn(),
        [&](db::Connection& altra) { EXPECT_TRUE(aggiungeRigaSenzaConfermare(altra, kNegozio, 63, "X")); },
        [&](db::Connection& c) {
            ServiziAnnullo s;
            s.blocca = [](db::Connection&, const QString&) { return true; };
            r = annullaVendita(c, da(63, "S", 5), true, s);
        });
    EXPECT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(righeSenzaTestata(conn()), senzaTestata);
    EXPECT_EQ(restanti(kNegozio, 63), 0);
}

// A sale left on credit whose credit was collected since: the money came in
// on the collection's day and stays there, so the sale is not cancelled (its
// goods come back by a return); a credit still owed goes with the sale.
TEST_P(AnnullaVenditaTest, ASaleWhoseCreditWasCollectedStays) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_GIORNI, TOT_PAGATO) VALUES (?,?,?,?)",
         {97, "CREDITO", 30, false});
    vendita(66, "S", 7);
    exec("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN, CA_PAGATO) VALUES "
         "(?,?,'V',97,12.48,66,?)",
         {kNegozio, QDateTime(QDate(2026, 12, 14), QTime(9, 30)), true});
    const QStringList prima = tutto();
    RisultatoAnnullo r = annulla(da(66, "S", 7));
    EXPECT_EQ(r.esito, EsitoAnnullo::Rifiutata);
    EXPECT_EQ(r.messaggio, "Il credito del documento è già stato incassato: per restituire la merce emettere un "
                           "reso o una nota di credito.");
    EXPECT_EQ(tutto(), prima);

    exec("UPDATE CASSA SET CA_PAGATO=? WHERE CA_ID_VEN=66 AND CA_TOTALE=97", {false});
    r = annulla(da(66, "S", 7));
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio;
    EXPECT_EQ(restanti(kNegozio, 66), 0);
}

TEST(AnnullaVenditaFile, OnlyPlainNamesInsideTheFolder) {
    ProgramStateGuard guardia;
    gDataPath = QStringLiteral("/dati/");
    EXPECT_EQ(fileFatturaElettronica("IT0_1"), "/dati/DOCUMENTIELETTRONICI/IT0_1.xml");
    for (const char* n : {"", "..", "../banconova", "a/b", "a\\b"})
        EXPECT_EQ(fileFatturaElettronica(n), "") << n;
}

BN_ON_BOTH_ENGINES(AnnullaVenditaTest);

} // namespace
} // namespace bn::test
