// The save of a sale on both engines: what each document kind leaves in the
// database and sends to the register in each register mode, and what a
// failure of the register or of the database leaves behind.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/salva/ScontrinoDaRegistrare.h"
#include "sales/CaricaDocumenti.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"
#include "widgets/stMultiButton.h"
#include "core/Ean13.h"
#include "core/Translation.h"
#include "core/services/CarteScalari.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "base/DateSerial.h"
#include "base/FileWriter.h"
#include "shell/frmLocked.h"
#include "tests/support/ScritturaConcorrente.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <thread>

#include <sys/stat.h>

namespace bn::test {
namespace {

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_SALES_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}


// A sale of two articles of two departments, 5,50 paid with 10,00 cash.
class SalvaVendita_ : public SalvaVenditaTest {
public:
    void vendiDueArticoli() {
        digita("A1");
        digita("A2");
        paga("10");
    }
    // A2 given back against receipt 12 of closure 7 of 2 May, on an RT
    // register: a refund.
    void rimborsoA2() {
        resoDiScontrino("A2", "3.5", 1);
        vendita->setModo(ModoVendita::Reso, true);
        digita("A2");
        gModoRT = true;
    }
    // Every cash row adds a row that breaks a deferred rule: the engine
    // refuses only the commit.
    void commitRotto() {
        exec("CREATE TABLE PADRE (ID INTEGER PRIMARY KEY)");
        exec("CREATE TABLE FIGLIO (ID INTEGER REFERENCES PADRE (ID) DEFERRABLE INITIALLY DEFERRED)");
        exec(isSqlite()
                 ? "CREATE TRIGGER rotto AFTER INSERT ON CASSA BEGIN INSERT INTO FIGLIO VALUES (99); END"
                 : "CREATE FUNCTION rompi() RETURNS trigger AS $$ BEGIN INSERT INTO FIGLIO VALUES (99); "
                   "RETURN NEW; END $$ LANGUAGE plpgsql");
        if (!isSqlite())
            exec("CREATE TRIGGER rotto AFTER INSERT ON CASSA FOR EACH ROW EXECUTE FUNCTION rompi()");
    }
    // Every new row of the table needs room the disk does not have: the
    // embedded database may grow no more, the server has no space left.
    void discoPieno(const QString& tabella) {
        if (isSqlite()) {
            exec("CREATE TABLE PAD (B BLOB)");
            exec(QStringLiteral("CREATE TRIGGER pieno BEFORE INSERT ON %1 BEGIN INSERT INTO PAD VALUES "
                                "(zeroblob(400000)); END")
                     .arg(tabella));
            exec(QStringLiteral("PRAGMA max_page_count = %1").arg(scalar("PRAGMA page_count").toInt() + 5));
        } else {
            exec(
                "CREATE FUNCTION pieno() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'could not extend file' "
                "USING ERRCODE = 'disk_full'; END $$ LANGUAGE plpgsql");
            exec(QStringLiteral(
                     "CREATE TRIGGER pieno BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION pieno()")
                     .arg(tabella));
        }
    }
    void discoLiberato(const QString& tabella) {
        exec(isSqlite() ? QStringLiteral("DROP TRIGGER pieno")
                        : QStringLiteral("DROP TRIGGER pieno ON %1").arg(tabella));
    }
    // How the engine's full disk is told.
    QString discoPienoDetto() {
        return isSqlite() ? QStringLiteral("Disco pieno: impossibile scrivere nel database '%1'")
                                .arg(conn().luogoDati())
                          : QStringLiteral("ha esaurito lo spazio su disco: liberare spazio sul server");
    }
    using SalvaVenditaTest::cliente;
    using SalvaVenditaTest::digita;
    using SalvaVenditaTest::paga;
};

// ----------------------------------------------------------------- scenarios

TEST_P(SalvaVendita_, ReceiptWithoutRegisterStoresHeaderCashRowsAndStock) {
    modo(0);
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(testate(), QStringList{"S||1|-1|-|-|-|-|-|-|5.5|2|2|0.1818|1|3.5|0.6312"});
    EXPECT_EQ(cassa(), (QStringList{"0|V|Scontrino 1|10|1|-|-", "9999|V|Scontrino 1|-4.5|1|-|-"}));
    EXPECT_EQ(righe(), (QStringList{"100|A| |A1|1|2|0|2|0|2|Pasta di sem", "200|A| |A2|1|3.5|0|3.5|1|1|Vino rosso"}));
    EXPECT_EQ(magazzino(), (QStringList{"A1|-1", "A2|-1"}));
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
    EXPECT_EQ(blocchi(), 0);
}

// The change is cash given back at the till: paid, due on no day, however
// many lines paid the sale, whatever payment type stands at the number after
// the last line (a credit of 30 days, a voucher, none).
TEST_P(SalvaVendita_, TheChangeIsCashGivenBackHoweverManyLinesPaidTheSale) {
    modo(0);
    for (const int linee : {1, 2, 3, 4}) {
        SCOPED_TRACE(linee);
        exec("DELETE FROM CASSA");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        digita("A1");
        digita("A2");
        for (int i = 1; i < linee; ++i) paga("1", i % 2);
        paga("10");
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        const Currency resto = euro("10") + Currency::fromInt(linee - 1) - euro("5.5");
        EXPECT_EQ(rows("SELECT ABS(CA_PAGATO), CASE WHEN CA_SCADENZA IS NULL THEN 'nessuna' ELSE 'scade' END FROM "
                       "CASSA WHERE CA_TOTALE=9999"),
                  QStringList{"1|nessuna"});
        EXPECT_EQ(Currency::fromVariant(scalar("SELECT CA_IMPORTO FROM CASSA WHERE CA_TOTALE=9999")), -resto);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_PAGATO=0"), 0);
    }
}

// Another workstation's lock on one of the sale's tables holds the save
// until it goes, with or without a register (without one, and the tables
// free, the save writes no lock rows of its own); the locks this
// workstation held besides go with the save either way.
TEST_P(SalvaVendita_, AnotherWorkstationsLockHoldsTheSaveAndOwnLocksGoWithIt) {
    auto altro = tdb().connect();
    for (const bool registratore : {false, true}) {
        SCOPED_TRACE(registratore ? "simulated register" : "no register");
        if (registratore)
            demo();
        else
            modo(0);
        exec(QStringLiteral("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES (?, 'ARTICOLI')"), {db::NomeComputer()});
        altro->execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES ('PC2', 'MAGAZZINO')"));
        const int prima = count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"));
        const int numeroPrima = count(QStringLiteral("SELECT COALESCE(MAX(NUMSCO1), 0) FROM NUMERATORI"));
        bool attesa = false;
        int intanto = -1;
        QTimer::singleShot(300, [&] {
            attesa = frmLocked::attivo() != nullptr;
            intanto = altro->scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE")).toInt();
            altro->execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER='PC2'"));
        });
        vendiDueArticoli();
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        EXPECT_TRUE(attesa);
        EXPECT_EQ(intanto, prima);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE")), prima + 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LOCKS")), 0);
        // The attempt that met the lock numbered nothing (with a register
        // the receipt takes the register's number).
        if (!registratore) {
            EXPECT_EQ(count(QStringLiteral("SELECT NUMSCO1 FROM NUMERATORI")), numeroPrima + 1);
            EXPECT_EQ(count(QStringLiteral("SELECT MAX(TV_NUMDOC) FROM MOVIMENTI_TESTATE")), numeroPrima + 1);
        }

        // Tables free: the save goes at once and leaves no lock behind.
        exec(QStringLiteral("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES (?, 'ARTICOLI')"), {db::NomeComputer()});
        vendiDueArticoli();
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE")), prima + 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LOCKS")), 0);
    }
}

// While a till's register prints a sale, another workstation sees the
// sale's tables held by that till, named in its wait, and none of the sale
// yet. On the server the lock rows are taken in a commit of their own that
// does not wait for the disk (they guard one transaction, which a stopped
// server loses with them), and they go in the sale's own commit.
TEST_P(SalvaVendita_, TheLocksAreSeenWhileTheRegisterPrintsAndGoWithTheSalesCommit) {
    if (!isSqlite()) {
        // As a shop's server runs (the tests' server does not wait for the disk).
        exec("SET synchronous_commit TO on");
        exec("CREATE TABLE LOG_BLOCCHI (EVENTO TEXT, XID TEXT, SINCRONO TEXT)");
        exec("CREATE FUNCTION log_blocchi() RETURNS trigger AS $$ BEGIN INSERT INTO LOG_BLOCCHI VALUES "
             "(TG_ARGV[0], pg_current_xact_id()::text, current_setting('synchronous_commit')); RETURN NULL; END $$ "
             "LANGUAGE plpgsql");
        exec("CREATE TRIGGER LOG_PRESO AFTER INSERT ON LOCKS FOR EACH ROW EXECUTE FUNCTION log_blocchi('preso')");
        exec("CREATE TRIGGER LOG_RILASCIATO AFTER DELETE ON LOCKS FOR EACH ROW EXECUTE FUNCTION "
             "log_blocchi('rilasciato')");
        exec("CREATE TRIGGER LOG_VENDITA AFTER INSERT ON MOVIMENTI_TESTATE FOR EACH ROW EXECUTE FUNCTION "
             "log_blocchi('vendita')");
    }
    auto altro = tdb().connect();
    const QString questo = db::NomeComputer();
    for (const bool registratore : {false, true}) {
        SCOPED_TRACE(registratore ? "register printing" : "no register");
        if (!isSqlite()) exec("DELETE FROM LOG_BLOCCHI");
        QStringList detentori;
        bool bloccate = false;
        int intanto = -1;
        FakeDriver::Config config;
        config.allaChiamata = [&](const QString& operazione) {
            if (operazione != QLatin1String("InviaRiga") || intanto >= 0) return;
            intanto = altro->scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE")).toInt();
            db::setComputerNameOverride(QStringLiteral("PC2"));
            detentori = db::DetentoriTabelle(*altro, {"CASSA", "MAGAZZINO"});
            bloccate = db::BloccataDaAltri(*altro, {"MAGAZZINO"});
            db::setComputerNameOverride(questo);
        };
        if (registratore)
            finto(config);
        else
            modo(0);
        const int prima = count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"));
        vendiDueArticoli();
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        if (registratore) {
            EXPECT_EQ(intanto, prima);
            EXPECT_EQ(detentori, QStringList{questo});
            EXPECT_TRUE(bloccate);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE")), prima + 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM LOCKS")), 0);
        if (isSqlite()) continue;
        const QString xidVendita = testi("SELECT XID FROM LOG_BLOCCHI WHERE EVENTO='vendita'").value(0);
        EXPECT_EQ(testi("SELECT DISTINCT SINCRONO, XID<>'" + xidVendita + "' FROM LOG_BLOCCHI WHERE EVENTO='preso'"),
                  QStringList{"off|true"});
        EXPECT_EQ(testi("SELECT DISTINCT XID, SINCRONO FROM LOG_BLOCCHI WHERE EVENTO IN ('vendita', 'rilasciato')"),
                  QStringList{xidVendita + "|on"});
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOG_BLOCCHI WHERE EVENTO='rilasciato'"), 5);
    }
}

TEST_P(SalvaVendita_, ReceiptOnTheSimulatedRegisterTakesItsNumber) {
    DEMO& d = demo();
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrino(0, )",
                                     "InviaRiga(1, 2, 1, Pasta di sem, 0, 0)",
                                     "InviaRiga(1, 3.5, 2, Vino rosso, 0, 0)",
                                     "InviaTotale(10, C, 0)",
                                     "InviaChiusuraScontrino(0)",
                                     "Display(, TOTALE          5,50, 3)",
                                 }));
    // The simulated register numbers its first receipt 1 in closure 1, and
    // reports no serial number.
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_MATRICOLA FROM MOVIMENTI_TESTATE"), QStringList{"1|1|"});
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
    EXPECT_EQ(blocchi(), 0);
}

// A register that gives its own number, other than the till's counter (it
// restarted, or the counter ran ahead): the header takes it, and so do the
// cash rows of the sale, change included, for a receipt and for a refund.
TEST_P(SalvaVendita_, TheCashRowsNameTheNumberTheRegisterGave) {
    FakeDriver::Config config;
    config.allaChiamata = [](const QString& op) {
        if (op == QLatin1String("InviaChiusuraScontrino")) ImpostaUltimoScontrino(QStringLiteral("00070001"), {});
    };
    const struct {
        const char* nome;
        const char* tipo;
        std::function<void()> vendi;
        QStringList cassa;
    } casi[] = {
        {"a receipt with change", "S", [&] { vendiDueArticoli(); },
         {"0|V|Scontrino 1|10|1|-|-", "9999|V|Scontrino 1|-4.5|1|-|-"}},
        {"a refund on an RT register", "B", [&] { rimborsoA2(); }, {"0|B|Reso merce 1|3.5|1|-|-"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM CASSA");
        exec("UPDATE NUMERATORI SET NUMSCO1=5");
        finto(config);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        gModoRT = false;
        c.vendi();
        ASSERT_EQ(SalvaVendita(*vendita, QString::fromLatin1(c.tipo)), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        gModoRT = false;
        EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_NUMDOC<>12"),
                  QStringList{"1|7"});
        EXPECT_EQ(cassa(), c.cassa);
        EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
    }
}

// A receipt issued by hand while the register could not be reached was never
// printed: the register gives the number the till's counter offered to its
// next receipt. The receipt by hand takes a number beyond the register's
// reach instead, one past the last such receipt of its register, and keeps
// it however many receipts the register prints after it, on that day or the
// next with no closure between; its cash rows name it; the counter, which
// the sales screen shows, stays the register's.
TEST_P(SalvaVendita_, AReceiptIssuedByHandKeepsANumberNoPrintedReceiptTakes) {
    int32_t prossimo = 1; // the register's next receipt number
    FakeDriver::Config stampa;
    stampa.allaChiamata = [&](const QString& op) {
        if (op == QLatin1String("InviaChiusuraScontrino"))
            ImpostaUltimoScontrino(QStringLiteral("0001") + QString::number(prossimo++).rightJustified(4, u'0'), {});
    };
    FakeDriver::Config muto;
    muto.risposte[QStringLiteral("VerificaRegistratoreConnesso")] = 60;
    const auto vendi = [&](const FakeDriver::Config& config) {
        finto(config);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        vendiDueArticoli();
        if (config.risposte.contains(QStringLiteral("VerificaRegistratoreConnesso"))) {
            msgs.expect(QStringLiteral("la connessione con il registratore di cassa non funziona"), mb::No);
            msgs.expect(QStringLiteral("dovrà essere emesso manualmente"), mb::OK);
        }
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    };
    const auto libri = [&] {
        return testi("SELECT T.TV_NUMDOC, T.TV_CHIUSURA, C.CA_DOCUM FROM CASSA C INNER JOIN MOVIMENTI_TESTATE T "
                     "ON C.CA_CODPV=T.TV_CODPV AND C.CA_ID_VEN=T.TV_ID WHERE C.CA_TOTALE<>9999 ORDER BY T.TV_ID");
    };
    const auto contatore = [&] { return testi("SELECT NUMSCO1 FROM NUMERATORI"); };

    vendi(stampa); // the register's 1
    vendi(muto);   // by hand
    EXPECT_EQ(libri(), (QStringList{"1|1|Scontrino 1", "10001|-|Scontrino 10001"}));
    EXPECT_EQ(contatore(), QStringList{"1"}) << "the register's next receipt is still 2";
    for (int i = 0; i < 3; ++i)
        vendi(stampa); // the register prints 2, 3 and 4
    EXPECT_EQ(libri(), (QStringList{"1|1|Scontrino 1", "10001|-|Scontrino 10001", "2|1|Scontrino 2",
                                    "3|1|Scontrino 3", "4|1|Scontrino 4"}));
    EXPECT_EQ(contatore(), QStringList{"4"});

    // The next day, no closure between: a second receipt by hand, then the
    // register's 5; every cash row still names its own receipt.
    Clock::setRunningFrom(QDateTime(QDate(2024, 5, 16), QTime(9, 0)));
    vendi(muto);
    vendi(stampa);
    EXPECT_EQ(libri(),
              (QStringList{"1|1|Scontrino 1", "10001|-|Scontrino 10001", "2|1|Scontrino 2", "3|1|Scontrino 3",
                           "4|1|Scontrino 4", "10002|-|Scontrino 10002", "5|1|Scontrino 5"}));
    EXPECT_EQ(testi("SELECT CA_DOCUM FROM CASSA WHERE CA_TOTALE=9999 ORDER BY CA_ID"),
              (QStringList{"Scontrino 1", "Scontrino 10001", "Scontrino 2", "Scontrino 3", "Scontrino 4",
                           "Scontrino 10002", "Scontrino 5"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S' "
                    "GROUP BY TV_NUMDOC HAVING COUNT(*)>1) D"),
              0);
    EXPECT_EQ(contatore(), QStringList{"5"});
    EXPECT_EQ(blocchi(), 0);
}

// An invoice to a split-payment customer, paid by card, on an RT register:
// the customer pays the goods without their VAT, which the buyer pays to the
// State. The register's document totals the goods with their VAT and is
// paid by the card and, for the VAT, "not collected" on an invoice, so its
// day's departments and payments agree; the books hold the same total, the
// VAT in the header's summary (in cents) under chargeability "S", and the
// card's cash row.
TEST_P(SalvaVendita_, ASplitPaymentInvoiceBalancesOnTheRegisterAndInTheBooks) {
    DEMO& d = demo();
    gModoRT = true;
    vendita->impostaCliente({.scelto = true, .chiave = QStringLiteral("NEG1|C0001"), .esigibilitaIva = "S"});
    digita("A1"); // 2,00 at 10 %: 0,18 of VAT
    digita("A2"); // 3,50 at 22 %: 0,63 of VAT
    ASSERT_EQ(vendita->totale(), euro("4.69"));
    ASSERT_EQ(vendita->ivaSplit(), euro("0.81"));
    paga("4.69", 1);
    ASSERT_EQ(SalvaVendita(*vendita, "F"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    gModoRT = false;
    EXPECT_EQ(d.RicevuteTesto().filter(QStringLiteral("InviaTotale")),
              (QStringList{"InviaTotale(4.69, R, 0)", "InviaTotale(0.81, CF, 0)"}));
    const Currency reparti = totali_demo::reparto(1) + totali_demo::reparto(2);
    EXPECT_EQ(reparti, euro("5.5"));
    EXPECT_EQ(totali_demo::pagamento(QStringLiteral("CARTECREDITO")) +
                  totali_demo::pagamento(QStringLiteral("NONPAGATOFATTURE")),
              reparti);
    EXPECT_EQ(testi("SELECT TV_TOTALEDOCUMENTO, TV_TOTMERCE, TV_ESIGIVA, TV_TOTAL0, TV_TOTIVA0, TV_TOTAL1, "
                    "TV_TOTIVA1 FROM MOVIMENTI_TESTATE"),
              QStringList{"5.5|5.5|S|2|0.18|3.5|0.63"});
    EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO FROM CASSA"), QStringList{"1|4.69"});
}

// An article without a short description (none, or blanks) goes to the
// register with its description, never as a blank line.
TEST_P(SalvaVendita_, ARowWithoutAShortDescriptionGoesWithItsDescription) {
    DEMO& d = demo();
    exec("UPDATE ARTICOLI SET AR_DESBREVE=NULL WHERE AR_CODICE='A1'");
    exec("UPDATE ARTICOLI SET AR_DESBREVE='  ' WHERE AR_CODICE='A2'");
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(d.RicevuteTesto().filter("InviaRiga("),
              (QStringList{"InviaRiga(1, 2, 1, Pasta di semola, 0, 0)", "InviaRiga(1, 3.5, 2, Vino rosso, 0, 0)"}));
}

// An invoice on an RT register after a return: the fiscal opening, then the
// refund opening with that return's receipt; the change coupon of a meal
// voucher follows the receipt as a document of its own.
// The invoice comes after a return's reference was given (RESO, then
// FATT): it is goods sold, never opened as a refund of that receipt.
TEST_P(SalvaVendita_, InvoiceOnAnRtRegisterAndTheChangeCoupon) {
    DEMO& d = demo();
    gModoRT = true;
    cliente(false);
    vendita->rScontrino = 12;
    vendita->rChiusura = 7;
    vendita->rData = dateToSerialDay(QDate(2024, 5, 2));
    vendita->mImportoCouponResto = euro("3.5");
    digita("A1");
    paga("2");
    ASSERT_EQ(SalvaVendita(*vendita, "F"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrino(0, )",
                                     "InviaRiga(1, 2, 1, Pasta di sem, 0, 0)",
                                     "InviaTotale(2, C, 0)",
                                     "InviaChiusuraScontrino(0)",
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrinoNF(0)",
                                     "InviaTesto(--------------------)",
                                     "InviaTesto(Coupon Resto)",
                                     "InviaTesto(€ 3,50)",
                                     "InviaTesto(--------------------)",
                                     "InviaChiusuraScontrinoNF(0)",
                                     "Display(, TOTALE          2,00, 3)",
                                 }));
    // The invoice keeps its own number, and the register's receipt with its
    // closure; the receipt counter takes the register's.
    EXPECT_EQ(testi("SELECT TV_LETDOC, TV_NUMDOC, TV_SC_ASS, TV_CHIUSURA FROM MOVIMENTI_TESTATE"),
              QStringList{"A|1|1|" + QString::number(totali_demo::numeroChiusura())});
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
}

// The heading lines and the special rows of a receipt reach the register in
// the order of the rows: the buyer's tax code, the reference line of the
// kitchen tickets, the points lines, a gift, a subtotal discount, and a
// return voucher paid as a line, as a discount with its text.
TEST_P(SalvaVendita_, HeadingLinesAndSpecialRowsReachTheRegisterInOrder) {
    DEMO& d = demo();
    gXML7 = true;
    impostazione("Global", "ScontriniComanda", "1");
    impostazione("RDC", "StampaPunti", "1");
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2)");
    ClienteVendita c{.scelto = true, .chiave = QStringLiteral("NEG1|C0001"), .punti = 10};
    vendita->impostaCliente(c);
    digita("A1");
    ASSERT_TRUE(vendita->omaggio());
    digita("A2");
    vendita->stSubt_Click();
    vendita->input = QStringLiteral("0,50");
    vendita->cmdKeyNum_Click(14);
    paga("2", 3, 5);
    paga("1");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    const QString id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'").toString();
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrino(0, )",
                                     "InviaCodiceFiscale(01234567890)",
                                     "InviaTesto(---- N.Rif. " + id + "----)",
                                     "InviaTesto(-- T.Punti: 10 --)",
                                     "InviaTesto(------------------------------)",
                                     "InviaRiga(1, 3.5, 2, Vino rosso, 0, 0)",
                                     "InviaSubtotale(0.5, 0)",
                                     // A row given away takes no discount:
                                     // on the register it follows the last.
                                     "InviaRiga(1, 2, 1, Pasta di sem, 0, 0)",
                                     "InviaRigaOmaggio()",
                                     "InviaSubtotale(2, 0)",
                                     "InviaTesto(Utilizzato Buono € 2,00)",
                                     "InviaTotale(1, C, 0)",
                                     "InviaChiusuraScontrino(0)",
                                     "Display(, TOTALE          3,00, 3)",
                                 }));
    EXPECT_EQ(testi("SELECT RV_RIGA, RV_TIPO, RV_PREZZO, RV_SCONTO, RV_TOTSCO FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"),
              (QStringList{"100|A|2|0|2", "200|A|-2|0|-2", "300|A|3.5|0|3.5", "400|S|3.5|-0.5|0"}));
}

// A return voucher on an RT register: a refund document for the earlier
// receipt, the returned article with its quantity made positive, and the
// payment line of the total that the header adds; both counters advance.
TEST_P(SalvaVendita_, ReturnVoucherOnAnRtRegisterIsARefundDocument) {
    DEMO& d = demo();
    rimborsoA2();
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaPraticaReso(2024-05-02, 12, 7, )",
                                     "InviaRiga(1, 3.5, 2, Vino rosso, 0, 0)",
                                     "InviaTotale(3.5, C, 0)",
                                     "InviaChiusuraScontrino(0)",
                                     "Display(, TOTALE         -3,50, 3)",
                                 }));
    EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC<>'S'"),
              QStringList{"B|1"});
    EXPECT_EQ(testi("SELECT NUMBUONORESO, NUMSCO1 FROM NUMERATORI"), QStringList{"1|1"});
    EXPECT_EQ(cassa(), QStringList{"0|B|Reso merce 1|3.5|1|-|-"});
    EXPECT_EQ(magazzino(), QStringList{"A2|1"});
    EXPECT_EQ(vendita->mPagImporti.size(), 1u); // the screen's payment lines are left as they were
}

// A return reaches an RT register only with the receipt it refers to, given
// for this sale: without one the save says how to give it and nothing is
// written or sent; the clearing of the sale drops the reference, so the
// next return asks again and the next invoice opens no refund.
TEST_P(SalvaVendita_, AReturnReachesAnRtRegisterOnlyWithItsReceipt) {
    DEMO& d = demo();
    // The returned row goes in before the register turns RT, as in the other
    // return tests: the article's check against the receipt is another rule.
    const auto reso = [&] {
        gModoRT = false;
        vendita->setModo(ModoVendita::Reso, true);
        digita("A2");
        gModoRT = true;
    };
    reso();
    msgs.expect(QStringLiteral("premere RESO"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Annullata);
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(d.RicevuteTesto(), QStringList{});
    EXPECT_EQ(blocchi(), 0);

    resoDiScontrino("A2", "3.5", 1);
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
    EXPECT_TRUE(d.RicevuteTesto().contains("InviaAperturaPraticaReso(2024-05-02, 12, 7, )"))
        << d.RicevuteTesto().join('\n').toStdString();

    vendita->azzera();
    EXPECT_EQ(vendita->rScontrino, 0);
    reso();
    msgs.expect(QStringLiteral("premere RESO"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Annullata);

    vendita->azzera();
    d.AzzeraRicevute();
    cliente(false);
    digita("A1");
    paga("2");
    ASSERT_EQ(SalvaVendita(*vendita, "F"), EsitoSalvataggio::Salvata);
    EXPECT_TRUE(d.RicevuteTesto().filter("InviaAperturaPraticaReso").isEmpty())
        << d.RicevuteTesto().join('\n').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC IN ('B', 'F')"), 2);
    gModoRT = false;
}

// A plain invoice on an RT register refers to no earlier receipt: it opens
// the fiscal document only, never a refund against receipt 0.
TEST_P(SalvaVendita_, PlainInvoiceOnAnRtRegisterOpensNoRefund) {
    DEMO& d = demo();
    gModoRT = true;
    cliente(false);
    digita("A1");
    paga("2");
    ASSERT_EQ(SalvaVendita(*vendita, "F"), EsitoSalvataggio::Salvata);
    const QStringList ricevute = d.RicevuteTesto();
    EXPECT_TRUE(ricevute.contains("InviaAperturaScontrino(0, )"));
    EXPECT_FALSE(ricevute.join('\n').contains("InviaAperturaPraticaReso")) << ricevute.join('\n').toStdString();
}

TEST_P(SalvaVendita_, ReceiptThroughTheRegisterProgramTakesItsAnswer) {
    auto p = programma({"--closure", "45", "--receipt", "123", "--serial", "99MEX012345"});
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(preso(), golden("scontrino_due_articoli.txt"));
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_MATRICOLA FROM MOVIMENTI_TESTATE"),
              QStringList{"123|45|99MEX012345"});
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"123"});
    EXPECT_EQ(cassa().size(), 2);
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
}

// Each document kind, without a register: the header's number and series,
// the cash rows and the document rows it is booked with.
TEST_P(SalvaVendita_, EachDocumentKindIsNumberedAndBookedByItsRule) {
    struct Caso {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        QStringList testata; // TV_TIPODOC|TV_LETDOC|TV_NUMDOC|TV_SC_ASS|TV_TAVOLO|TV_CLIENTE|TV_COGNOME|TV_TOTALEDOCUMENTO
        QStringList cassa;
        QStringList righe; // RV_RIGA|RV_TIPO|RV_CODART|RV_QUANTITA|RV_TOTSCO
        QStringList magazzino;
    };
    const std::vector<Caso> casi = {
        {"invoice to a customer, with a receipt number beside it", "F",
         [&] {
             cliente(false);
             digita("A1");
             paga("2");
         },
         {"F|A|1|1|-|C0001|Rossi|2"},
         {"0|V|Fattura 1|2|1|-|C0001"},
         {"100|A|A1|1|2"},
         {"A1|-1"}},
        {"tax receipt", "R",
         [&] {
             digita("A1");
             paga("5");
         },
         {"R||1|-1|-|-|-|2"},
         {"0|V|Ricevuta fisc. 1|5|1|-|-", "9999|V|Ricevuta fisc. 1|-3|1|-|-"},
         {"100|A|A1|1|2"},
         {"A1|-1"}},
        {"credit note: a line of 40,00 becomes -40,00, with its reference row", "N",
         [&] {
             cliente(false);
             digita("A1");
             paga("40");
         },
         {"N|A|1|-|-|C0001|Rossi|2"},
         {"0|N|Nota di credito 1|-40|1|-|C0001"},
         {"0|C||0|0", "100|A|A1|1|2"},
         {"A1|-1"}},
        {"return voucher without an RT register", "B",
         [&] {
             vendita->setModo(ModoVendita::Reso, true);
             digita("A2");
             paga("-3.5");
         },
         {"B||1|-1|-|-|-|-3.5"},
         {"0|B|Reso merce 1|3.5|1|-|-"},
         {"100|A|A2|-1|-3.5"},
         {"A2|1"}},
        {"suspended sale: a new id, no cash, no stock", "V",
         [&] {
             digita("A1");
             digita("KIT");
         },
         {"V||-1|-1|1|-|-|12"},
         {},
         {"100|A|A1|1|2", "200|A|KIT|1|10"},
         {}},
        {"non-fiscal receipt: number 0, cash rows by sale id", "S",
         [&] {
             vendita->setModo(ModoVendita::NonFiscale, true);
             digita("A1");
             paga("2");
         },
         {"S||0|-1|-|-|-|2"},
         {"0|V|Scarico n.f. {id}|2|1|-|-"},
         {"100|A|A1|1|2"},
         {"A1|-1"}},
        {"receipt of monopoly goods only: saved as non-fiscal", "S",
         [&] {
             gMonopoli = true;
             gMonopoliRep = {false, true, false, false, false, false, false, false};
             digita("A2");
             paga("3.5");
         },
         {"S||0|-1|-|-|-|3.5"},
         {"0|V|Scarico n.f. {id}|3.5|1|-|-"},
         {"100|M|A2|1|3.5"},
         {"A2|-1"}},
        {"kit: its components leave the stock, the kit does not", "S",
         [&] {
             digita("KIT");
             paga("10");
         },
         {"S||1|-1|-|-|-|10"},
         {"0|V|Scontrino 1|10|1|-|-"},
         {"100|A|KIT|1|10", "101|A|C1|3|0"},
         {"C1|-3"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO", "NUMERATORI"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        gMonopoli = false;
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        c.prepara();
        ASSERT_EQ(SalvaVendita(*vendita, c.tipo, nullptr, QStringLiteral("Rif. scontrino 5")),
                  EsitoSalvataggio::Salvata);
        EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, TV_TAVOLO, TV_CLIENTE, TV_COGNOME, "
                        "TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"),
                  c.testata);
        QStringList attesa = c.cassa;
        attesa.replaceInStrings(QStringLiteral("{id}"), scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toString());
        EXPECT_EQ(cassa(), attesa);
        EXPECT_EQ(testi("SELECT RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO FROM MOVIMENTI_RIGHE "
                        "ORDER BY RV_RIGA"),
                  c.righe);
        EXPECT_EQ(magazzino(), c.magazzino);
        EXPECT_EQ(blocchi(), 0);
    }
}

// A row the editor writes, as the card top-up dialog and the voucher entry do.
void rigaEditor(Vendita& v, const char* codice, const char* desBreve, const char* quantita, const char* prezzo,
                const char* listino = "0") {
    v.editor = EditorRiga{};
    v.editor.codice = QString::fromUtf8(codice);
    v.editor.descrizione = QString::fromUtf8(desBreve);
    v.editor.desBreve = QString::fromUtf8(desBreve);
    v.editor.quantita = QString::fromLatin1(quantita);
    v.editor.prezzo = QString::fromLatin1(prezzo);
    v.editor.prezzoListino = QString::fromLatin1(listino);
    v.editor.reparto = 2;
    ASSERT_TRUE(v.UpdateRow(-1));
}

// Return vouchers are spent once, by a final save: as a payment line or as a
// row; a suspension books neither them nor the cards.
TEST_P(SalvaVendita_, VouchersAndCardsAreBookedOnceByAFinalSave) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2), ('NEG1', 'B', 6, -4), ('ALTRO', 'B', 7, -4)");
    const auto stato = [this](int numero) {
        return testi(QStringLiteral("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_TIPODOC='B' "
                                    "AND TV_NUMDOC=%1")
                         .arg(numero));
    };
    const QString uso = Traduci(QStringLiteral("Uso buono €")) + QStringLiteral(" 4,00");

    // A suspended sale holding a voucher row and a card top-up books nothing.
    cliente(false);
    rigaEditor(*vendita, "9970000000012", "Ricarica", "1", "50");
    rigaEditor(*vendita, "998000000006", uso.toUtf8().constData(), "-1", "4", "6");
    ASSERT_EQ(SalvaVendita(*vendita, "V"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(stato(6), QStringList{"-"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI"), 0);
    EXPECT_EQ(testi("SELECT RV_TIPO, RV_CODART, RV_DESCBREVE, RV_PREZZOLIS FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"),
              (QStringList{"A|CARDSCALARE|CARICOCARD SCALARE|0", "B|998000000006|" + uso + "|6"}));

    // The final save of the sale taken back books both, spends a voucher paid
    // as a line, and replaces the suspended sale.
    vendita->mIDSospesa = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toInt();
    vendita->mTavolo = scalar("SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toString();
    paga("44");
    paga("2", 3, 5);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(stato(5), QStringList{"U"});
    EXPECT_EQ(stato(6), QStringList{"U"});
    EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV='ALTRO'"), QStringList{"-"});
    EXPECT_EQ(testi("SELECT SC_CODICE, SC_CLIFOR, SC_SALDO FROM SCALARE_CARTE"),
              QStringList{"9970000000012|C0001|50"});
    EXPECT_EQ(testi("SELECT SM_TIPOMOV, SM_VALORE FROM SCALARE_MOVIMENTI"), QStringList{"C|50"});
    EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO FROM CASSA ORDER BY CA_ID"),
              (QStringList{"0|44|-", "3|2|5"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 2);

    // A voucher already spent fails the next save that offers it.
    const int prima = contaTutto();
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    digita("A1");
    paga("2", 3, 5);
    msgs.expect(QStringLiteral("Buono di reso già utilizzato n. 5"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), prima);
    EXPECT_EQ(blocchi(), 0);
}

// The rows of a sale on an RT register go as they stand: a void, a
// package's compensating row reach the register as negative rows (voids),
// so that the receipt's total is the sale's, on an invoice as on a receipt;
// only a refund takes its returned rows positive. A return voucher entered
// as a row is no negative row of a department: it pays the goods on its own
// register total. The simulated register's receipt and day totals agree
// with the stored document.
TEST_P(SalvaVendita_, NegativeRowsOfAnRtReceiptGoAsTheyStand) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2)");
    const QString uso = Traduci(QStringLiteral("Uso buono €")) + QStringLiteral(" 2,00");
    const auto reparti = [] {
        Currency tutti;
        for (int r = 0; r < 20; ++r) tutti += totali_demo::reparto(r);
        return tutti;
    };
    const struct {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        QStringList quantita; // of the rows sent, in order
        const char* totale;
        const char* giorno = nullptr; // the day's departments, when not the document's total
    } casi[] = {
        {"a void", "S",
         [&] {
             digita("A1");
             digita("A1");
             vendita->setModo(ModoVendita::Storno, true);
             digita("A1");
             paga("2");
         },
         {"1", "1", "-1"}, "2,00"},
        {"a package used", "S",
         [&] {
             cliente(false);
             exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, "
                  "PAC_NUMDOC, PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1','C0001','A2',5,'S',1,?,?,'MARIO')",
                  {Clock::now(), Clock::now()});
             vendita->pacchettiVisibili = true;
             digita("A2");
             paga("0");
         },
         {"1", "-1"}, "0,00"},
        {"a return voucher entered as a row", "S",
         [&] {
             digita("A2");
             rigaEditor(*vendita, "998000000005", uso.toUtf8().constData(), "-1", "2", "5");
             paga("1.5");
         },
         {"1"}, "3,50", "3.5"},
        {"an invoice with a void", "F",
         [&] {
             cliente(false);
             digita("A2");
             digita("A1");
             vendita->setModo(ModoVendita::Storno, true);
             digita("A1");
             paga("3.5");
         },
         {"1", "1", "-1"}, "3,50"},
        {"a refund takes its returned rows positive, and its money out of the day", "B",
         [&] {
             resoDiScontrino("A2", "3.5", 1);
             gModoRT = false;
             vendita->setModo(ModoVendita::Reso, true);
             digita("A2");
             gModoRT = true;
         },
         {"1"}, "-3,50"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MOVIMENTI_RIGHE", "CASSA"}) exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        exec("DELETE FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC<>'B'");
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL");
        DEMO& d = demo();
        gModoRT = true;
        frmScontrinoDemo::istanza().pulisci();
        const Currency repartiPrima = reparti(), contantePrima = totali_demo::pagamento(QStringLiteral("CONTANTE"));
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        c.prepara();
        ASSERT_EQ(SalvaVendita(*vendita, QString::fromLatin1(c.tipo)), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        QStringList quantita;
        for (const DEMO::Ricevuta& r : d.Ricevute())
            if (r.operazione == QLatin1String("InviaRiga")) quantita << r.argomenti.value(0);
        EXPECT_EQ(quantita, c.quantita) << d.RicevuteTesto().join('\n').toStdString();
        const QStringList carta = frmScontrinoDemo::istanza().righe();
        // The receipt's total line, not a payment on a total of the register.
        static const QRegularExpression totaleScontrino(QStringLiteral("^\\s*TOTALE\\s+-?[0-9.]+,[0-9]{2}\\s*$"));
        EXPECT_EQ(carta.filter(totaleScontrino).value(0).simplified(),
                  QStringLiteral("TOTALE ") + QString::fromLatin1(c.totale))
            << carta.join('\n').toStdString();
        // The day totals hold what the document holds.
        const QString totale =
            scalar("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE ORDER BY TV_ID DESC LIMIT 1").toString();
        const QString atteso = Currency::fromDecimalText(totale).toDecimalText();
        EXPECT_EQ((reparti() - repartiPrima).toDecimalText(), c.giorno ? QString::fromLatin1(c.giorno) : atteso);
        EXPECT_EQ((totali_demo::pagamento(QStringLiteral("CONTANTE")) - contantePrima).toDecimalText(), atteso);
    }
    gModoRT = false;
}

// A return voucher paying part of a sale on an RT register is one of the
// receipt's payments, on the register total of its payment type: the
// receipt balances, nothing of it is cash, and the simulated register's day
// totals hold what the cash rows hold. Outside RT it stays a discount on the
// subtotal with no payment of its own.
TEST_P(SalvaVendita_, AReturnVoucherPaidOnAnRtReceiptIsOneOfItsPayments) {
    for (const bool rt : {true, false}) {
        SCOPED_TRACE(rt ? "RT" : "not RT");
        exec("DELETE FROM CASSA");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
             "('NEG1', 'B', 5, -2)");
        totali_demo::chiusuraFiscale();
        DEMO& d = demo();
        gModoRT = rt;
        frmScontrinoDemo::istanza().pulisci();
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        digita("A1");
        digita("A2"); // 5,50
        paga("2", 3, 5);
        paga("3.5");
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO FROM CASSA ORDER BY CA_ID"),
                  (QStringList{"3|2|5", "0|3.5|-"}));
        const QStringList ricevute = d.RicevuteTesto();
        QStringList stampate;
        for (const QString& r : frmScontrinoDemo::istanza().righe())
            stampate << r.simplified();
        const QString carta = stampate.join('\n');
        if (rt) {
            EXPECT_EQ(ricevute.filter("InviaTotale"),
                      (QStringList{"InviaTotale(2, , 3)", "InviaTotale(3.5, C, 0)"}));
            EXPECT_TRUE(ricevute.filter("InviaSubtotale").isEmpty()) << ricevute.join('\n').toStdString();
            for (const char* riga : {"TOTALE 3 2,00", "CONTANTI 3,50", "TOTALE 5,50"})
                EXPECT_TRUE(stampate.contains(QString::fromLatin1(riga))) << riga << "\n"
                                                                          << carta.toStdString();
            EXPECT_EQ(totali_demo::pagamento(QStringLiteral("TOTALE3")).toDecimalText(), "2");
            EXPECT_EQ((totali_demo::reparto(1) + totali_demo::reparto(2)).toDecimalText(), "5.5");
        } else {
            EXPECT_EQ(ricevute.filter("InviaTotale"), QStringList{"InviaTotale(3.5, C, 0)"});
            EXPECT_TRUE(ricevute.contains("InviaSubtotale(2, 0)")) << ricevute.join('\n').toStdString();
            EXPECT_TRUE(stampate.contains("TOTALE 3,50")) << carta.toStdString();
            EXPECT_TRUE(totali_demo::pagamento(QStringLiteral("TOTALE3")).isZero());
        }
        EXPECT_TRUE(stampate.filter(QStringLiteral("RESTO")).isEmpty()) << carta.toStdString();
        // The cash of the day is the cash row's, the voucher none of it.
        EXPECT_EQ(totali_demo::pagamento(QStringLiteral("CONTANTE")).toDecimalText(), "3.5");
        EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), QStringList{"U"});
    }
    gModoRT = false;
}

// A second till on the same database: its own connection, sale and computer
// name.
class AltraCassa {
public:
    AltraCassa(const TestDatabase& db, const QString& nome) : m_conn(db.connect()), vendita(*m_conn), m_nome(nome) {
        vendita.caricaReparti();
    }
    void digita(const QString& testo) {
        vendita.input = testo;
        vendita.cmdEnter_Click();
    }
    EsitoSalvataggio salva(const char* tipo = "S") {
        const QString questa = db::NomeComputer();
        db::setComputerNameOverride(m_nome);
        const EsitoSalvataggio e = SalvaVendita(vendita, QString::fromLatin1(tipo));
        db::setComputerNameOverride(questa);
        return e;
    }

private:
    std::unique_ptr<db::Connection> m_conn;

public:
    Vendita vendita;

private:
    QString m_nome;
};

const QString kCarta = QStringLiteral("9970000000012");

// What a card refused by the save says: the card and what it holds now.
QString creditoInsufficiente(const char* disponibili) {
    return QStringLiteral("Credito insufficiente sulla carta n. 9970000000012: disponibili € %1.\nLa vendita non è "
                          "stata registrata e resta sullo schermo.")
        .arg(QLatin1String(disponibili));
}

// Two tills present one card for a sale of 50,00 each, both screens read
// its balance, then both save. The card pays no more than it holds when the
// sale is stored, whatever the kind of document: with 50,00 on it the second
// save is refused, stores nothing and keeps its sale on the screen; with
// enough, both are stored.
TEST_P(SalvaVendita_, TwoTillsSpendingOneCardSpendNoMoreThanItHolds) {
    modo(0);
    art("BORSA", "Borsa", "50", 1, 1);
    const struct {
        const char* caricato;
        const char* tipo;
        const char* avviso; // of the second save; null: stored
        const char* saldo;
    } casi[] = {{"50", "S", "0,00", "0"}, {"50", "R", "0,00", "0"}, {"120", "S", nullptr, "20"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.caricato), QLatin1String(c.tipo)));
        exec("DELETE FROM SCALARE_MOVIMENTI");
        exec("DELETE FROM SCALARE_CARTE");
        ASSERT_TRUE(MovimentaCard(conn(), kCarta, euro(c.caricato), "", "C", 0, ""));
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        AltraCassa b(tdb(), QStringLiteral("CASSA2"));
        digita("BORSA");
        digita(kCarta);
        b.digita("BORSA");
        b.digita(kCarta);
        ASSERT_TRUE(vendita->daPagare().isZero());
        ASSERT_TRUE(b.vendita.daPagare().isZero());
        paga("0");
        b.vendita.aggiungiPagamento(Currency(), 0, 0, {});

        const int documenti = count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE");
        ASSERT_EQ(SalvaVendita(*vendita, c.tipo), EsitoSalvataggio::Salvata);
        const int prima = contaTutto();
        if (c.avviso) msgs.expect(creditoInsufficiente(c.avviso), mb::OK);
        EXPECT_EQ(b.salva(c.tipo), c.avviso ? EsitoSalvataggio::NonSalvata : EsitoSalvataggio::Salvata);
        if (c.avviso) {
            EXPECT_EQ(contaTutto(), prima);
            EXPECT_EQ(b.vendita.numeroRighe(), 3) << "the sale stays on the screen";
            // Presented again, the card takes what it holds now, and the rest
            // is paid otherwise.
            msgs.expect("Credito della carta esaurito", mb::OK);
            b.digita(kCarta);
            EXPECT_EQ(b.vendita.daPagare(), euro("50"));
            b.vendita.aggiungiPagamento(euro("50"), 0, 0, {});
            EXPECT_EQ(b.salva(c.tipo), EsitoSalvataggio::Salvata);
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), documenti + 2);
        EXPECT_EQ(testi("SELECT SC_SALDO FROM SCALARE_CARTE"), QStringList{c.saldo});
        EXPECT_EQ(LeggiResiduoCard(conn(), kCarta), euro(c.saldo));
        EXPECT_EQ(blocchi(), 0);
    }
}

// A sale held with its card row books nothing on the card; taken back after
// another till spent the card, its save is refused the same way, and the held
// sale stays stored, to be taken back again.
TEST_P(SalvaVendita_, AHeldSaleTakenBackAfterItsCardWasSpentElsewhereIsRefused) {
    modo(0);
    art("BORSA", "Borsa", "50", 1, 1);
    ASSERT_TRUE(MovimentaCard(conn(), kCarta, euro("50"), "", "C", 0, ""));
    digita("BORSA");
    digita(kCarta);
    ASSERT_EQ(SalvaVendita(*vendita, "V"), EsitoSalvataggio::Salvata);
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toInt();

    AltraCassa b(tdb(), QStringLiteral("CASSA2"));
    b.digita("BORSA");
    b.digita(kCarta);
    ASSERT_TRUE(b.vendita.daPagare().isZero()) << "the held sale took nothing off the card";
    b.vendita.aggiungiPagamento(Currency(), 0, 0, {});
    ASSERT_EQ(b.salva(), EsitoSalvataggio::Salvata);

    // Taken back as the held-sales key does.
    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    ASSERT_EQ(sospese::prendi(conn(), id, Clock::now(), &vendita->mPresaSospesa), sospese::Presa::Presa);
    const std::optional<std::vector<RigaVendita>> righe = righeDocumento(conn(), id);
    ASSERT_TRUE(righe);
    vendita->caricaRighe(*righe);
    vendita->mIDSospesa = id;
    vendita->mTavolo = scalar("SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {id}).toString();
    ASSERT_TRUE(vendita->daPagare().isZero());
    paga("0");
    const int prima = contaTutto();
    msgs.expect(creditoInsufficiente("0,00"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), prima);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 1);
    EXPECT_EQ(vendita->numeroRighe(), 3);
    EXPECT_EQ(testi("SELECT SC_SALDO FROM SCALARE_CARTE"), QStringList{"0"});
    EXPECT_EQ(blocchi(), 0);
}

// The card window of another workstation unloads the card while the save
// runs, its transaction still open: the save waits for it and charges the
// card by what that left (on the server the card's row is held; the
// embedded engine's write lock puts one after the other), never below zero.
TEST_P(SalvaVendita_, ACardUnloadedMeanwhileIsReadAgainOnceItsWriterCommits) {
    modo(0);
    art("BORSA", "Borsa", "50", 1, 1);
    ASSERT_TRUE(MovimentaCard(conn(), kCarta, euro("50"), "", "C", 0, ""));
    const int attesa = db::Connection::lockWaitMs();
    db::Connection::setLockWaitMs(60000); // the till waits as long as it takes
    {
        AltraCassa a(tdb(), QStringLiteral("CASSA1"));
        segnalaAttesa(a.vendita.connessione());
        a.digita("BORSA");
        a.digita(kCarta);
        a.vendita.aggiungiPagamento(Currency(), 0, 0, {});

        std::atomic<bool> scritto{false};
        std::atomic<bool> finito{false};
        bool scaricata = false;
        const int prima = attesaSegnalate();
        std::thread finestra([&] {
            std::unique_ptr<db::Connection> c = tdb().connect();
            std::unique_ptr<db::Connection> osservatore = tdb().connect();
            db::Transaction t(*c);
            scaricata = MovimentaCard(*c, kCarta, euro("50"), "", "S", 0, "");
            scritto = true;
            attendeUnAltro(*osservatore, finito, prima);
            t.commit();
        });
        while (!scritto) std::this_thread::yield();
        msgs.expect(creditoInsufficiente("0,00"), mb::OK);
        EXPECT_EQ(a.salva(), EsitoSalvataggio::NonSalvata);
        finito = true;
        finestra.join();
        EXPECT_TRUE(scaricata);
    }
    db::Connection::setLockWaitMs(attesa);
    EXPECT_EQ(testi("SELECT SC_SALDO FROM SCALARE_CARTE"), QStringList{"0"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    EXPECT_EQ(blocchi(), 0);
}

// A return voucher pays one sale, whether or not its payment type is among
// the register totals: two tills present it, the first save spends it and
// keeps its number on the cash row, the second is refused; the voucher is
// then refused at the input.
TEST_P(SalvaVendita_, AReturnVoucherPaysOneSaleWhateverItsTypesConfiguration) {
    modo(0);
    QString codice = QStringLiteral("998000000005");
    codice = CompletaEan13(codice);
    for (const bool configurato : {true, false}) {
        SCOPED_TRACE(configurato ? "type configured" : "type missing");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM CASSA");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
             "('NEG1', 'B', 5, -2)");
        if (!configurato) exec("DELETE FROM RDC_TOTALI WHERE TOT_ID=3");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        AltraCassa b(tdb(), QStringLiteral("CASSA2"));
        digita("A1");
        digita("A2");
        digita(codice);
        b.digita("A1");
        b.digita("A2");
        b.digita(codice);
        ASSERT_EQ(vendita->pagato(), euro("2"));
        ASSERT_EQ(b.vendita.pagato(), euro("2"));
        paga("3.5");
        b.vendita.aggiungiPagamento(euro("3.5"), 0, 0, {});

        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
        const int prima = contaTutto();
        msgs.expect(QStringLiteral("Buono di reso già utilizzato n. 5\nIl buono è stato tolto dalla vendita: pagare "
                                   "in altro modo.\nLa vendita non è stata registrata e resta sullo schermo."),
                    mb::OK);
        EXPECT_EQ(b.salva(), EsitoSalvataggio::NonSalvata);
        EXPECT_EQ(contaTutto(), prima);
        EXPECT_EQ(b.vendita.pagato(), euro("3.5")) << "the voucher came off the sale";
        EXPECT_FALSE(b.vendita.buonoNellaVendita(5));
        EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), QStringList{"U"});
        EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO FROM CASSA ORDER BY CA_ID"),
                  (QStringList{"3|2|5", "0|3.5|-"}));

        AltraCassa c(tdb(), QStringLiteral("CASSA3"));
        c.digita("A1");
        msgs.expect(QStringLiteral("Buono già utilizzato"), mb::OK);
        c.digita(codice);
        EXPECT_TRUE(c.vendita.pagato().isZero());
        EXPECT_EQ(blocchi(), 0);
    }
}

// A return voucher's payment that names no voucher the store issued (no
// number at all, or a number no voucher bears) pays with nothing: the save
// refuses it, as the input does, and the voucher comes off the sale.
TEST_P(SalvaVendita_, AVoucherNamingNoIssuedVoucherIsRefused) {
    modo(0);
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -2)");
    const struct {
        const char* nome;
        std::function<void()> buono;
        const char* avviso;
        const char* pagato; // what stays paid once the voucher is off
    } casi[] = {
        {"a payment line without a number", [&] { paga("2", 3, 0); }, "Buono non trovato n. 0", "1.5"},
        {"a payment line naming no voucher", [&] { paga("2", 3, 77); }, "Buono non trovato n. 77", "1.5"},
        {"a voucher row naming no voucher",
         [&] {
             vendita->editor = EditorRiga{};
             vendita->editor.descrizione = Traduci(QStringLiteral("Uso buono €")) + QStringLiteral(" 2");
             vendita->editor.desBreve = vendita->editor.descrizione;
             vendita->editor.quantita = QStringLiteral("-1");
             vendita->editor.prezzo = QStringLiteral("2");
             vendita->editor.prezzoListino = QStringLiteral("78");
             ASSERT_TRUE(vendita->UpdateRow(-1));
         },
         "Buono non trovato n. 78", "0"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        digita("A2");
        c.buono();
        paga("1.5");
        const int prima = contaTutto();
        msgs.expect(QString::fromUtf8(c.avviso) +
                        QStringLiteral("\nIl buono è stato tolto dalla vendita: pagare in altro modo."),
                    mb::OK);
        EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
        EXPECT_EQ(contaTutto(), prima);
        EXPECT_EQ(blocchi(), 0);
        // The voucher came off the sale, the goods as they were (a row
        // taken off clears the payment lines, as every change of rows does).
        EXPECT_EQ(vendita->pagato(), euro(c.pagato));
        EXPECT_EQ(vendita->totale(), euro("3.5"));
        EXPECT_EQ(vendita->numeroRighe(), 1);
    }
    EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), QStringList{"-"});
}

// A till that stood still past its claim on a sale taken back, while another
// till took the sale over, neither saves it nor clears it away: the other
// till's copy stays. Holding its claim, the till replaces the stored sale.
TEST_P(SalvaVendita_, ASaleTakenBackIsReplacedOnlyWhileItsClaimHolds) {
    modo(0);
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "V"), EsitoSalvataggio::Salvata);
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toInt();
    const auto ripresa = [&](const QDateTime& quando) {
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        vendiDueArticoli();
        vendita->mIDSospesa = id;
        return sospese::prendi(conn(), id, quando, &vendita->mPresaSospesa);
    };
    const QDateTime t0 = QDateTime::currentDateTime();
    ASSERT_EQ(ripresa(t0), sospese::Presa::Presa);
    const QDateTime mia = vendita->mPresaSospesa;
    QDateTime altra;
    ASSERT_EQ(sospese::prendi(conn(), id, t0.addSecs(sospese::kScadenzaPresaSecondi + 5), &altra),
              sospese::Presa::Presa);
    EXPECT_FALSE(sospese::rinnova(conn(), id, t0.addSecs(60), &vendita->mPresaSospesa));
    EXPECT_EQ(vendita->mPresaSospesa, mia);

    const int prima = contaTutto();
    msgs.expect(QStringLiteral("Vendita sospesa in uso su un'altra cassa\nLa vendita non è stata registrata e resta "
                               "sullo schermo."),
                mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), prima);
    EXPECT_EQ(blocchi(), 0);
    sospese::elimina(conn(), id, vendita->mPresaSospesa);
    EXPECT_EQ(contaTutto(), prima);

    // The other till's claim renews and moves on; holding it, its save
    // replaces the stored sale.
    EXPECT_TRUE(sospese::rinnova(conn(), id, t0.addSecs(sospese::kScadenzaPresaSecondi + 65), &altra));
    ASSERT_EQ(ripresa(t0.addSecs(3 * sospese::kScadenzaPresaSecondi)), sospese::Presa::Presa);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID=" + QString::number(id)), 0);
}

// The loyalty points of a card customer's sale; a credit note or a return
// voucher only ever takes points back; none for a suspended sale or a
// customer without card.
TEST_P(SalvaVendita_, PointsRowFollowsTheKindAndTheCard) {
    exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('A1', 0, 3)");
    const struct {
        const char* tipo;
        bool conCard;
        bool reso; // the row is a returned one
        QStringList punti;
    } casi[] = {
        {"S", true, false, {"NEG1|C0001|3|0"}},
        {"N", true, false, {"NEG1|C0001|-3|0"}},
        // Returns and credit notes of returned goods take points back.
        {"N", true, true, {"NEG1|C0001|-3|0"}},
        {"B", true, true, {"NEG1|C0001|-3|0"}},
        {"V", true, false, {}},
        {"S", false, false, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.tipo)).arg(c.conCard).arg(c.reso));
        exec("DELETE FROM FIDPUNTICLI");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        cliente(c.conCard);
        if (c.reso) vendita->setModo(ModoVendita::Reso, true);
        digita("A1");
        paga(c.reso ? "-2" : "2");
        ASSERT_EQ(SalvaVendita(*vendita, c.tipo), EsitoSalvataggio::Salvata);
        EXPECT_EQ(testi("SELECT FP_CF_CODPV, FP_CLIENTE, FP_PUNTI, ABS(FP_USED) FROM FIDPUNTICLI"), c.punti);
        if (!c.punti.isEmpty()) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI f JOIN MOVIMENTI_TESTATE t ON t.TV_ID=f.FP_DOC_ID"), 1);
        }
    }
}

// The checks before anything is written: each stops the save with its
// message, writes nothing and takes no lock.
TEST_P(SalvaVendita_, ChecksStopTheSaveBeforeAnythingIsWritten) {
    const Currency maxPrima = gMaxTotale;
    const Currency taxFreePrima = gImportoTaxFree;
    gMaxTotale = euro("5");
    gImportoTaxFree = euro("154.94");
    exec("UPDATE CLIFOR SET CF_TAXFREE=1");
    const struct {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        const char* messaggio;
        int risposta;
    } casi[] = {
        {"package sale without a customer", "S", [&] { vendita->setModo(ModoVendita::Pacchetti, true); },
         "Per registrare un pacchetto occorre selezionare un cliente", mb::OK},
        {"total above the maximum, answer No", "S", [&] { gCheckMaxTotale = true; },
         "Attenzione! L'importo totale è superiore a 5,00 €. Proseguo?", mb::No},
        {"invoice holding a subtotal", "F", [&] { vendita->stSubt_Click(); },
         "Non è possibile emettere fatture che contengano subtotali", mb::OK},
        {"tax-free invoice below the minimum", "F", [&] { cliente(false); }, "L'importo minimo è: 154,94",
         mb::OK},
        {"invoice without a customer", "F", [] {}, "Per una fattura è obbligatorio selezionare un cliente",
         mb::OK},
        {"credit note without a customer", "N", [] {}, "Occorre indicare il cliente", mb::OK},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        gCheckMaxTotale = false;
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        digita("A1");
        digita("A2");
        c.prepara();
        paga("10");
        msgs.expect(QString::fromUtf8(c.messaggio), c.risposta);
        EXPECT_EQ(SalvaVendita(*vendita, c.tipo), EsitoSalvataggio::Annullata);
        EXPECT_EQ(contaTutto(), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        EXPECT_GE(vendita->numeroRighe(), 2);
    }
    gCheckMaxTotale = false;
    gMaxTotale = maxPrima;
    gImportoTaxFree = taxFreePrima;
}

// A tax code typed in the customer box, with no customer chosen, is stored
// in capitals in the header and printed on the receipt; any other text
// there changes nothing.
TEST_P(SalvaVendita_, ATaxCodeTypedInTheCustomerBoxGoesOnTheReceipt) {
    const struct {
        const char* testo;
        const char* cfPiva; // TV_CF_PIVA, "-" for none
    } casi[] = {
        {"rssmra80a41h501y", "RSSMRA80A41H501Y"},
        {"Rossi", "-"},
        {"RSSMRA80A41H501X", "-"}, // the check character does not match
        {"", "-"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        DEMO& d = demo();
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        vendita->mTestoCliente = QString::fromLatin1(c.testo);
        vendiDueArticoli();
        ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(testi("SELECT TV_CF_PIVA FROM MOVIMENTI_TESTATE"),
                  QStringList{QString::fromLatin1(c.cfPiva)});
        const QStringList stampato = d.RicevuteTesto().filter(QStringLiteral("InviaCodiceFiscale"));
        EXPECT_EQ(stampato,
                  QString::fromLatin1(c.cfPiva) == QLatin1String("-")
                      ? QStringList()
                      : QStringList{QStringLiteral("InviaCodiceFiscale(%1)").arg(QLatin1String(c.cfPiva))});
    }
}

// The invoice series: public administration when the e-invoice check filled
// a six-character destination code, the tax-free series for a tax-free
// customer when it has its own counter, else the ordinary one.
bool fatturaPA(db::Connection&, const QString&, const QString&, const QString&, bool& fe, QString& codice) {
    fe = true;
    codice = QStringLiteral("UFABC1");
    return true;
}

TEST_P(SalvaVendita_, InvoiceSeriesFollowTheEInvoiceAndTaxFreeRules) {
    const Currency taxFreePrima = gImportoTaxFree;
    const int32_t numeratorePrima = gNumeratoreFattTaxFree;
    const QString letteralePrima = gLetteraleFattTaxFree;
    gImportoTaxFree = euro("1");
    gNumeratoreFattTaxFree = 9;
    gLetteraleFattTaxFree = QStringLiteral("TF");
    const struct {
        const char* nome;
        bool pa;
        bool taxFree;
        QStringList testata; // TV_LETDOC|TV_NUMDOC and the counter columns NUMFAT|NUMFATTF|NUMFATTPA
    } casi[] = {
        {"public administration", true, false, {"PA|1", "-|-|1"}},
        {"tax-free customer", false, true, {"TF|1", "-|1|-"}},
        {"ordinary", false, false, {"A|1", "1|-|-"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        exec("UPDATE NUMERATORI SET NUMFAT=NULL, NUMFATTF=NULL, NUMFATTPA=NULL");
        exec("UPDATE CLIFOR SET CF_TAXFREE=?", {c.taxFree ? 1 : 0});
        setCheckDatiFE(c.pa ? &fatturaPA : nullptr);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        cliente(false);
        digita("A1");
        paga("2");
        const EsitoSalvataggio esito = SalvaVendita(*vendita, "F");
        setCheckDatiFE(nullptr);
        ASSERT_EQ(esito, EsitoSalvataggio::Salvata);
        EXPECT_EQ(testi("SELECT TV_LETDOC, TV_NUMDOC FROM MOVIMENTI_TESTATE") +
                      testi("SELECT NUMFAT, NUMFATTF, NUMFATTPA FROM NUMERATORI"),
                  c.testata);
    }
    gImportoTaxFree = taxFreePrima;
    gNumeratoreFattTaxFree = numeratorePrima;
    gLetteraleFattTaxFree = letteralePrima;
}

// What would stop the electronic invoice stops the document before it takes
// its number: a returned or voided row in an invoice, of any department but
// the gift one, and a sold row in a credit note. Without an electronic
// invoice due the paper document goes on as before, but for a returned row,
// which no invoice holds (the invoice key's own rule).
bool fatturaElettronica(db::Connection&, const QString&, const QString&, const QString&, bool& fe,
                        QString& codice) {
    fe = true;
    codice = QStringLiteral("ABC1234");
    return true;
}

TEST_P(SalvaVendita_, WhatTheEInvoiceWouldRefuseTakesNoNumber) {
    modo(0);
    const QString rifiuto = QStringLiteral("Impossibile emettere fatture elettroniche con righe a quantità negativa "
                                           "o note di credito con righe a quantità positiva");
    const struct {
        const char* nome;
        const char* tipo;
        bool fe;
        const char* omaggio; // REPARTOOMAGGIO
        std::function<void()> righe;
        bool salvata;
        const char* avviso = nullptr; // the refusal, when not the e-invoice's
    } casi[] = {
        {"an invoice with a voided row of the first department", "F", true, "0",
         [&] {
             digita("A1");
             digita("A1");
             vendita->setModo(ModoVendita::Storno, true);
             digita("A1");
             digita("A2");
         },
         false},
        {"an invoice with a returned row", "F", true, "0",
         [&] {
             digita("A2");
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         false},
        {"a credit note with a sold row", "N", true, "0",
         [&] {
             vendita->setModo(ModoVendita::Reso, true);
             digita("A2");
             digita("A1");
         },
         false},
        {"the same invoice without an electronic invoice", "F", false, "0",
         [&] {
             digita("A2");
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         false, "Non è possibile emettere una fattura contenente resi"},
        {"a returned row of the gift department", "F", true, "1",
         [&] {
             digita("A2");
             vendita->setModo(ModoVendita::Reso, true);
             digita("A1");
         },
         true},
        {"an invoice of sold rows", "F", true, "0",
         [&] {
             digita("A1");
             digita("A2");
         },
         true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        exec("UPDATE NUMERATORI SET NUMFAT=NULL, NUMNOTCRE=NULL");
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QStringLiteral("REPARTOOMAGGIO"),
                                       QString::fromLatin1(c.omaggio), gIniFile));
        setCheckDatiFE(c.fe ? &fatturaElettronica : nullptr);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        cliente(false);
        c.righe();
        vendita->aggiungiPagamento(vendita->totale(), 0, 0, QString());
        if (!c.salvata) msgs.expect(c.avviso ? QString::fromUtf8(c.avviso) : rifiuto, mb::OK);
        const EsitoSalvataggio esito = SalvaVendita(*vendita, QString::fromLatin1(c.tipo));
        setCheckDatiFE(nullptr);
        EXPECT_EQ(esito, c.salvata ? EsitoSalvataggio::Salvata : EsitoSalvataggio::Annullata);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), c.salvata ? 1 : 0);
        EXPECT_EQ(testi("SELECT COALESCE(NUMFAT, 0) + COALESCE(NUMNOTCRE, 0) FROM NUMERATORI"),
                  QStringList{c.salvata ? "1" : "0"});
        EXPECT_EQ(blocchi(), 0);
        if (!c.salvata) {
            EXPECT_GT(vendita->numeroRighe(), 0) << "a refused document stays on the screen";
        }
    }
    ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QStringLiteral("REPARTOOMAGGIO"), QStringLiteral("0"),
                                   gIniFile));
}

// ----------------------------------------------------------------- faults

// The register refuses at each point of the receipt: nothing is stored, the
// operator reads what the register answered, the sale stays, the locks go.
// A receipt the register had opened is cancelled on it, the driver being
// able to; one it refused to open is left alone.
TEST_P(SalvaVendita_, RegisterRefusingAnywhereLeavesNothingStored) {
    const struct {
        const char* operazione;
        const char* ultimaChiamata;
        bool annullato;
    } casi[] = {
        {"InviaAperturaScontrino", "InviaAperturaScontrino", false},
        {"InviaRiga", "InviaRiga", true},
        {"InviaTotale", "InviaTotale", true},
        {"InviaChiusuraScontrino", "InviaChiusuraScontrino", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.operazione);
        FakeDriver::Config config;
        config.risposte[QString::fromLatin1(c.operazione)] = 3;
        FakeDriver& d = finto(config);
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        vendiDueArticoli();
        msgs.expect(QStringLiteral("ha rifiutato l'operazione (3)"), mb::OK);
        EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
        ASSERT_FALSE(d.chiamate.isEmpty());
        QStringList chiamate = d.chiamate;
        EXPECT_EQ(chiamate.removeAll(QStringLiteral("AnnullaScontrinoAperto()")), c.annullato ? 1 : 0)
            << d.chiamate.join(u'\n').toStdString();
        if (c.annullato) {
            EXPECT_EQ(d.chiamate.last(), QStringLiteral("AnnullaScontrinoAperto()"));
        }
        EXPECT_TRUE(chiamate.last().startsWith(QLatin1String(c.ultimaChiamata))) << chiamate.last();
        EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
        EXPECT_EQ(contaTutto(), 0);
        EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"0"});
        EXPECT_EQ(blocchi(), 0);
        EXPECT_EQ(vendita->numeroRighe(), 2);
        EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
        EXPECT_FALSE(ScambioAperto());
    }
}

// A register that never answers: the operator may go on with a receipt
// issued by hand, and the sale is stored without register records.
TEST_P(SalvaVendita_, SilentRegisterLetsTheOperatorGoOnWithAManualReceipt) {
    FakeDriver::Config config;
    config.risposte[QStringLiteral("VerificaRegistratoreConnesso")] = 60;
    FakeDriver& d = finto(config);
    vendiDueArticoli();
    msgs.expect(QStringLiteral("la connessione con il registratore di cassa non funziona"), mb::No);
    msgs.expect(QStringLiteral("dovrà essere emesso manualmente"), mb::OK);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    for (const QString& chiamata : d.chiamate)
        EXPECT_TRUE(chiamata.startsWith(QLatin1String("VerificaRegistratoreConnesso")) ||
                    chiamata.startsWith(QLatin1String("Display")))
            << chiamata;
    // A receipt by hand: a number of its own, the register's counter as it was.
    EXPECT_EQ(testi("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE"), QStringList{"10001"});
    EXPECT_EQ(testi("SELECT COALESCE(NUMSCO1, 0) FROM NUMERATORI"), QStringList{"0"});
    EXPECT_EQ(cassa().size(), 2);
    EXPECT_EQ(blocchi(), 0);
}

// The register program takes the receipt and never answers: it may have
// printed it or not, with no number known, so the operator is told which
// sale to compare with the register's last receipt before recording it by
// hand, and the note stays for the next opening of the sales screen.
TEST_P(SalvaVendita_, RegisterProgramWithoutAnswerLeavesTheNoteOfTheReceipt) {
    auto p = programma({"--answer", "silent"});
    vendiDueArticoli();
    msgs.answerAll(mb::Cancel);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonRegistrata);
    EXPECT_FALSE(preso().isEmpty());
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    EXPECT_TRUE(msgs.texts().join(u'\n').contains(
        QStringLiteral("potrebbe non essere stato emesso. Controllare l'ultimo scontrino")));
    const QString nota = LeggiScontrinoDaRegistrare();
    EXPECT_TRUE(nota.contains(QStringLiteral("A1 Pasta di sem")) && nota.contains(QStringLiteral("5,50"))) << nota;
    // A receipt that may have printed is not paid again.
    EXPECT_EQ(vendita->numeroRighe(), 0);
}

// The same on the sales screen, paid at its cash key: the sale has left the
// screen, and the key puts none of it back to be paid a second time.
TEST_P(SalvaVendita_, ThePaymentKeyPutsBackNothingOfAReceiptThatMayHavePrinted) {
    auto p = programma({"--answer", "silent"});
    const QString connessione = gConnectionString;
    gConnectionString = tdb().connectionString();
    {
        frmVendita w;
        w.resize(800, 544);
        w.show();
        QTest::keyClicks(w.txInput, QStringLiteral("A1"));
        QTest::keyClick(w.txInput, Qt::Key_Return);
        ASSERT_EQ(w.vendita().numeroRighe(), 1);
        msgs.answerAll(mb::Cancel);
        w.stTot[0]->click();
        EXPECT_FALSE(preso().isEmpty());
        EXPECT_EQ(contaTutto(), 0);
        EXPECT_EQ(w.vendita().numeroRighe(), 0);
        EXPECT_LE(w.vendita().mPagImporti.size(), 1u) << "no payment line left";
        EXPECT_EQ(w.LV->topLevelItemCount(), 0);
    }
    gConnectionString = connessione;
}

// The database refuses a write of one stage: the save rolls back whole,
// nothing reaches the register, the locks go. A refused points row alone
// is reported and the sale is stored without it.
TEST_P(SalvaVendita_, DatabaseRefusingAStageRollsTheWholeSaleBack) {
    const struct {
        const char* tabella;
        const char* evento;
        bool salvata;
        bool giacenza = false; // A1 has a stock row before the sale
    } casi[] = {
        {"MOVIMENTI_TESTATE", "INSERT", false}, {"CASSA", "INSERT", false},    {"MOVIMENTI_RIGHE", "INSERT", false},
        {"MAGAZZINO", "INSERT", false},         {"MAGAZZINO", "UPDATE", false, true},
        {"NUMERATORI", "UPDATE", false},        {"FIDPUNTICLI", "INSERT", true},
    };
    if (!isSqlite())
        exec("CREATE FUNCTION rifiuta() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'rifiutato'; END $$ "
             "LANGUAGE plpgsql");
    exec("UPDATE NUMERATORI SET NUMSCO1=7");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tabella);
        DEMO& d = demo();
        const QString tabella = QString::fromLatin1(c.tabella);
        exec(isSqlite() ? QStringLiteral("CREATE TRIGGER rifiuto BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                                         "'rifiutato'); END")
                              .arg(QLatin1String(c.evento), tabella)
                        : QStringLiteral("CREATE TRIGGER rifiuto BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION "
                                         "rifiuta()")
                              .arg(QLatin1String(c.evento), tabella));
        if (c.giacenza)
            exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) VALUES "
                 "('NEG1', 0, 'A1', '', '', 5)");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        cliente(true);
        vendiDueArticoli();
        msgs.answerAll(mb::OK);
        const qsizetype avvisi = msgs.texts().size();
        const EsitoSalvataggio esito = SalvaVendita(*vendita, "S");
        exec(isSqlite() ? QStringLiteral("DROP TRIGGER rifiuto") : QStringLiteral("DROP TRIGGER rifiuto ON ") + tabella);
        EXPECT_EQ(blocchi(), 0);
        if (c.salvata) {
            EXPECT_EQ(esito, EsitoSalvataggio::Salvata);
            EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 1);
            EXPECT_EQ(count("SELECT COUNT(*) FROM FIDPUNTICLI"), 0);
            EXPECT_TRUE(d.RicevuteTesto().contains(QStringLiteral("InviaChiusuraScontrino(0)")));
        } else {
            EXPECT_EQ(esito, EsitoSalvataggio::NonSalvata);
            EXPECT_EQ(contaTutto(), c.giacenza ? 1 : 0);
            if (c.giacenza) {
                EXPECT_EQ(testi("SELECT MG_Q_ESI FROM MAGAZZINO"), QStringList{"5"});
            }
            EXPECT_TRUE(msgs.texts().mid(avvisi).join(u'\n').contains(QStringLiteral("rifiutato")))
                << msgs.texts().mid(avvisi).join(u'\n').toStdString();
            // Told once, by the save: a write that went along with a later
            // statement is not that statement's failure.
            EXPECT_EQ(msgs.texts().size() - avvisi, 1) << msgs.texts().mid(avvisi).join(u'\n').toStdString();
            EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"7"});
            // Nothing went out but the check that the register is there.
            for (const QString& r : d.RicevuteTesto()) EXPECT_EQ(r, "VerificaRegistratoreConnesso()");
            EXPECT_EQ(vendita->numeroRighe(), 2);
        }
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO", "FIDPUNTICLI"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        exec("UPDATE NUMERATORI SET NUMSCO1=7");
    }
}

// The commit fails after the register confirmed the close: the receipt is
// printed and not stored, the note holds it whole under the number the
// register gave it (not the till's counter), and the sale leaves the screen,
// so that no payment key prints it again.
TEST_P(SalvaVendita_, CommitFailingAfterTheCloseKeepsTheNoteOfThePrintedReceipt) {
    // The usual desktop's umask, so that a note made as it leaves files would show.
    struct Umask {
        mode_t prima = ::umask(022);
        ~Umask() { ::umask(prima); }
    } umask;
    DEMO& d = demo();
    exec("UPDATE NUMERATORI SET NUMSCO1=6");
    commitRotto();
    vendiDueArticoli();
    msgs.answerAll(mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonRegistrata);
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    const QString nota = LeggiScontrinoDaRegistrare();
    for (const char* parte : {"Registratore 1, documento S 1\r\n", "Scontrino 1, chiusura 1", "A1 Pasta di sem x 1 = 2,00",
                              "A2 Vino rosso x 1 = 3,50", "Totale 5,50", "CONTANTI 10,00", "Resto 4,50"})
        EXPECT_TRUE(nota.contains(QString::fromUtf8(parte))) << parte << "\n" << nota;
    EXPECT_TRUE(msgs.texts().join(u'\n').contains(QStringLiteral("Scontrino 1, chiusura 1")));
    // As open as the data folder, here its user's alone.
    EXPECT_EQ(QFile::permissions(fileScontrinoDaRegistrare()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(vendita->numeroRighe(), 0);
    EXPECT_TRUE(vendita->mPagImporti.size() <= 1u);
    EXPECT_EQ(d.RicevuteTesto().filter(QStringLiteral("InviaChiusuraScontrino")).size(), 1);

    // The next opening of the sales screen tells it once and keeps it in the log.
    msgs.expect(QStringLiteral("non risulta registrato"), mb::OK);
    AvvisaScontrinoDaRegistrare(conn());
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
    QFile log(gDataPath + QStringLiteral("scontrininonregistrati.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Scontrino 1, chiusura 1"));
}

// The note of a receipt printed and not stored is never written over by the
// next sale's: it goes to the log of receipts not recorded first, and while
// the log cannot take it the next sale prints nothing.
TEST_P(SalvaVendita_, TheNoteOfAReceiptNotStoredIsNotWrittenOverByTheNextSale) {
    DEMO& d = demo();
    commitRotto();
    vendiDueArticoli();
    msgs.answerAll(mb::OK);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonRegistrata);
    exec(isSqlite() ? "DROP TRIGGER rotto" : "DROP TRIGGER rotto ON CASSA");
    const QString log = gDataPath + QStringLiteral("scontrininonregistrati.txt");
    ASSERT_TRUE(QDir().mkpath(log)); // a log that cannot be written
    d.AzzeraRicevute();
    vendiDueArticoli();
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Annullata);
    EXPECT_TRUE(msgs.texts().last().contains(QStringLiteral("Impossibile scrivere il file ") + log))
        << msgs.texts().last().toStdString();
    EXPECT_TRUE(d.RicevuteTesto().filter(QStringLiteral("InviaAperturaScontrino")).isEmpty());
    EXPECT_TRUE(LeggiScontrinoDaRegistrare().contains(QStringLiteral("Scontrino 1, chiusura 1")));

    QDir(log).removeRecursively();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Scontrino 1, chiusura 1"));
    EXPECT_EQ(testi("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE"), QStringList{"2"});
}

// The note of a receipt cannot be written before it prints: nothing goes to
// the register, nothing is stored, and the cashier is told why and what to do.
TEST_P(SalvaVendita_, ANoteThatCannotBeWrittenPrintsNothing) {
    FakeDriver& d = finto({});
    // A folder where the note goes: its name cannot be taken by a file.
    ASSERT_TRUE(QDir().mkpath(fileScontrinoDaRegistrare()));
    vendiDueArticoli();
    msgs.expect(QStringLiteral("Lo scontrino non è stato stampato. Liberare spazio sul disco"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_TRUE(msgs.texts().join(u'\n').contains(
        QStringLiteral("Impossibile scrivere il file ") + fileScontrinoDaRegistrare()));
    EXPECT_EQ(d.chiamate.filter(QStringLiteral("InviaAperturaScontrino")).size(), 0) << d.chiamate.join(u'\n').toStdString();
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    EXPECT_EQ(vendita->numeroRighe(), 2);
    QDir(fileScontrinoDaRegistrare()).removeRecursively();
}

// The receipt printed, and then neither the database nor the note with the
// register's answer could be written (a full disk): the till keeps it. The
// cashier frees the disk and the sale is stored under the register's number
// without printing it again; or gives up and is told it whole.
TEST_P(SalvaVendita_, APrintedReceiptWithoutItsNoteIsStoredOnceTheDiskIsFreed) {
    for (const bool riprova : {true, false}) {
        SCOPED_TRACE(riprova);
        FakeDriver::Config config;
        const QString nota = fileScontrinoDaRegistrare();
        config.allaChiamata = [nota](const QString& op) {
            if (op != QLatin1String("InviaChiusuraScontrino")) return;
            // The register's answer, and a disk that takes no more notes.
            gNumeroUltimoScontrino = 12;
            gNumeroChiusura = 3;
            QFile::remove(nota);
            QDir().mkpath(nota);
        };
        FakeDriver& d = finto(config);
        commitRotto();
        vendiDueArticoli();
        // The database's own error box is answered too.
        msgs.answerAll(mb::OK);
        if (riprova) {
            msgs.expect(QStringLiteral("Attenzione: lo scontrino 12 è stato emesso dal registratore"), mb::Retry,
                        [this, nota] {
                            QDir(nota).removeRecursively();
                            exec(isSqlite() ? "DROP TRIGGER rotto" : "DROP TRIGGER rotto ON CASSA");
                        });
            EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join(u'\n').toStdString();
            EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA FROM MOVIMENTI_TESTATE"), QStringList{"12|3"});
            EXPECT_EQ(cassa().size(), 2);
            EXPECT_FALSE(QFileInfo::exists(nota));
        } else {
            msgs.expect(QStringLiteral("Attenzione: lo scontrino 12 è stato emesso dal registratore"), mb::Cancel);
            msgs.expect(QStringLiteral("Trascriverla ora e registrarla a mano"), mb::OK);
            EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonRegistrata);
            const QString detto = msgs.texts().last();
            for (const char* parte : {"Scontrino 12, chiusura 3", "A2 Vino rosso x 1 = 3,50", "Totale 5,50"})
                EXPECT_TRUE(detto.contains(QString::fromUtf8(parte))) << parte << "\n" << detto;
            EXPECT_EQ(contaTutto(), 0);
            EXPECT_EQ(vendita->numeroRighe(), 0);
            QDir(nota).removeRecursively();
            exec(isSqlite() ? "DROP TRIGGER rotto" : "DROP TRIGGER rotto ON CASSA");
        }
        EXPECT_EQ(d.chiamate.filter(QStringLiteral("InviaChiusuraScontrino")).size(), 1);
        EXPECT_EQ(blocchi(), 0);
        msgs.answerAll(0);
        for (const char* t : {"MOVIMENTI_TESTATE", "MOVIMENTI_RIGHE", "CASSA", "MAGAZZINO"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        exec("DROP TABLE FIGLIO");
        exec("DROP TABLE PADRE");
        if (!isSqlite()) exec("DROP FUNCTION rompi()");
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
    }
}

// Stopped between the commit and the removal of the note, the till finds
// the sale stored when the sales screen next opens: nothing is told.
TEST_P(SalvaVendita_, TheNoteOfAStoredSaleIsRemovedWithoutAWord) {
    FakeDriver::Config config;
    const QString nota = fileScontrinoDaRegistrare();
    auto rimasta = std::make_shared<QByteArray>();
    config.allaChiamata = [nota, rimasta](const QString& op) {
        QFile f(nota);
        if (op == QLatin1String("InviaChiusuraScontrino") && f.open(QIODevice::ReadOnly)) *rimasta = f.readAll();
    };
    finto(config);
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    ASSERT_FALSE(rimasta->isEmpty());
    ASSERT_FALSE(QFileInfo::exists(nota));
    {
        QFile f(nota);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*rimasta);
    }
    EXPECT_TRUE(ScontrinoRegistrato(conn(), LeggiScontrinoDaRegistrare()));
    AvvisaScontrinoDaRegistrare(conn());
    EXPECT_FALSE(QFileInfo::exists(nota));
    EXPECT_FALSE(QFileInfo::exists(gDataPath + QStringLiteral("scontrininonregistrati.txt")));
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join(u'\n').toStdString();

    // The same note once the sale is gone is told.
    exec("DELETE FROM MOVIMENTI_TESTATE");
    EXPECT_FALSE(ScontrinoRegistrato(conn(), QString::fromUtf8(*rimasta)));
}

// Two tills on one data folder: this till's receipt 2 of closure 7 printed
// and not stored, its note left. The id the rolled-back sale had goes to the
// next insert, another till's sale of the same second, number 2 on its own
// register. That sale answers no note of register 1: the note is told at
// the sales screen, and before the next sale it goes to the log of receipts
// not recorded, never dropped. Only a sale of the note's own register and
// closure answers it.
TEST_P(SalvaVendita_, ANoteIsAnsweredOnlyByASaleOfItsOwnRegisterAndClosure) {
    FakeDriver::Config config;
    config.allaChiamata = [](const QString& op) {
        if (op == QLatin1String("InviaChiusuraScontrino"))
            ImpostaUltimoScontrino(QStringLiteral("00070002"), {});
    };
    finto(config);
    commitRotto();
    vendiDueArticoli();
    msgs.answerAll(mb::OK);
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonRegistrata);
    exec(isSqlite() ? "DROP TRIGGER rotto" : "DROP TRIGGER rotto ON CASSA");
    const QString nota = LeggiScontrinoDaRegistrare();
    const QRegularExpressionMatch rif =
        QRegularExpression(QStringLiteral("Rif\\. archivio: (\\d+) (\\S+ \\S+) S 2")).match(nota);
    ASSERT_TRUE(rif.hasMatch()) << nota.toStdString();
    const auto venditaDi = [&](int registratore, int chiusura) {
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_DATORA, TV_TIPODOC, TV_NUMDOC, TV_NUMRDC, "
             "TV_CHIUSURA) VALUES (?, ?, ?, 'S', 2, ?, ?)",
             {gCodPV, rif.captured(1).toInt(), QDateTime::fromString(rif.captured(2), "yyyy-MM-dd hh:mm:ss"),
              registratore, chiusura});
    };
    const struct {
        const char* nome;
        int registratore;
        int chiusura;
        bool risponde;
    } casi[] = {
        {"another till's register", 2, 7, false},
        {"an earlier closure of its register", 1, 6, false},
        {"its own sale", 1, 7, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        venditaDi(c.registratore, c.chiusura);
        EXPECT_EQ(ScontrinoRegistrato(conn(), nota), c.risponde);
    }

    venditaDi(2, 7);
    const QString log = gDataPath + QStringLiteral("scontrininonregistrati.txt");
    const auto nelLog = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).count(rif.captured(0)) : 0;
    };
    msgs.answerAll(0);
    msgs.expect(QStringLiteral("non risulta registrato nell'archivio. Registrarlo a mano"), mb::OK);
    AvvisaScontrinoDaRegistrare(conn());
    EXPECT_FALSE(QFileInfo::exists(fileScontrinoDaRegistrare()));
    EXPECT_EQ(nelLog(), 1);
    // The same note met by the next sale.
    ASSERT_TRUE(writeWholeFile(fileScontrinoDaRegistrare(), nota.toUtf8()));
    ASSERT_TRUE(ConservaScontrinoDaRegistrare(conn()));
    EXPECT_FALSE(QFileInfo::exists(fileScontrinoDaRegistrare()));
    EXPECT_EQ(nelLog(), 2);
}

// The till stopped while the rows went to the register: its note has no
// number from the register, which may have printed nothing. The cashier is
// told the receipt may not have been issued and to look at the register's
// last receipt, not to record it by hand.
TEST_P(SalvaVendita_, ANoteWithoutTheRegistersNumberIsNoReceiptToRecordBlindly) {
    FakeDriver::Config config;
    const QString nota = fileScontrinoDaRegistrare();
    auto rimasta = std::make_shared<QByteArray>();
    config.allaChiamata = [nota, rimasta](const QString& op) {
        QFile f(nota);
        if (op == QLatin1String("InviaRiga") && rimasta->isEmpty() && f.open(QIODevice::ReadOnly))
            *rimasta = f.readAll();
    };
    finto(config);
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    ASSERT_FALSE(rimasta->isEmpty());
    // What the stopped till left: the note, and no sale.
    exec("DELETE FROM MOVIMENTI_TESTATE");
    ASSERT_TRUE(writeWholeFile(nota, *rimasta));
    msgs.expect(
        QStringLiteral("lo scontrino potrebbe non essere stato emesso. Controllare l'ultimo scontrino"),
        mb::OK);
    AvvisaScontrinoDaRegistrare(conn());
    const QString detto = msgs.texts().join(u'\n');
    EXPECT_FALSE(detto.contains(QStringLiteral("Registrarlo a mano"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("Totale 5,50"))) << detto.toStdString();
}

// Without a register nothing is printed: a commit that fails is told as the
// database's failure, with no receipt to record by hand.
TEST_P(SalvaVendita_, CommitFailingWithoutARegisterSpeaksOfNoReceipt) {
    modo(0);
    commitRotto();
    vendiDueArticoli();
    msgs.answerAll(mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    EXPECT_FALSE(msgs.texts().isEmpty()) << "the failure is told";
    EXPECT_FALSE(msgs.texts().join(u'\n').contains(QStringLiteral("scontrino"), Qt::CaseInsensitive))
        << msgs.texts().join(u'\n').toStdString();
    EXPECT_TRUE(LeggiScontrinoDaRegistrare().isEmpty());
    EXPECT_EQ(vendita->numeroRighe(), 2);
}

// A driver that cannot cancel the receipt a refused row left open at once,
// but can when the next sale starts: the next sale goes without a question.
TEST_P(SalvaVendita_, AReceiptTheDriverCancelsLaterAsksNothing) {
    FakeDriver::Config rifiuta;
    rifiuta.risposte[QStringLiteral("InviaRiga")] = 3;
    rifiuta.risposte[QStringLiteral("AnnullaScontrinoAperto")] = 1;
    finto(rifiuta);
    vendiDueArticoli();
    msgs.expect(QStringLiteral("rimasto aperto sul registratore"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_FALSE(ScontrinoRimastoAperto().isEmpty());

    FakeDriver& d = finto({});
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
        << msgs.texts().join("; ").toStdString();
    ASSERT_FALSE(d.chiamate.isEmpty());
    EXPECT_EQ(d.chiamate.filter(QStringLiteral("AnnullaScontrinoAperto")).size(), 1)
        << d.chiamate.join(u'\n').toStdString();
    EXPECT_TRUE(ScontrinoRimastoAperto().isEmpty());
}

// A comment row and a prepaid card's payment row carry no article, no
// variants and no unit: their texts are stored empty, never Null, so the same
// sale gives the same rows on both engines.
TEST_P(SalvaVendita_, CommentAndCardRowsStoreEmptyTextsNotNull) {
    ASSERT_TRUE(MovimentaCard(conn(), "9970000000012", euro("2"), "", "C", 0, ""));
    digita("A2");
    digita("9970000000012");
    paga("1.5");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(testi("SELECT RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_DESCBREVE, RV_DESCRIZIONE, RV_UDM, "
                    "RV_CODPROMO FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"),
              (QStringList{"A|A2|||Vino rosso|Vino rosso|pz|0",
                           "C|*COMMENTO*|||USO CARTA A SCALARE|USO CARTA A SCALARE|pz|0",
                           "S|GIFTCARD|||Pagamento con GIFTCARD|Pagamento con GIFTCARD n. 9970000000012|pz|0"}));
}

// A sale of a customer order's rows fulfils it and gives back, in its own
// transaction, what the order committed; another open order keeps its
// commitment, and a later sale linked to the fulfilled order gives nothing
// back twice.
TEST_P(SalvaVendita_, ASaleFulfillingACustomerOrderGivesItsCommitmentBack) {
    for (auto [id, art, q] : {std::tuple{501, "A1", 2}, std::tuple{501, "A2", 1}, std::tuple{502, "A1", 1}}) {
        if (count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {id}) == 0)
            exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_CLIENTE) "
                 "VALUES (?, ?, 'C', 'OR', ?, 'C0001')",
                 {gCodPV, id, id});
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
             "RV_QUANTITA, RV_PREZZO) VALUES (?, ?, (SELECT COUNT(*) + 1 FROM MOVIMENTI_RIGHE WHERE RV_ID=?), "
             "'A', ?, '', '', ?, 2)",
             {gCodPV, id, id, art, q});
    }
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_Q_ESI, MG_Q_IMP, "
         "MG_Q_ORD) VALUES (?, 'A1', '', '', 0, 10, 3, 0), (?, 'A2', '', '', 0, 10, 1, 0)",
         {gCodPV, gCodPV});
    const auto impegnato = [this] { return testi("SELECT MG_CODART, MG_Q_IMP FROM MAGAZZINO ORDER BY MG_CODART"); };
    vendita->mIDOrdine = 501;
    digita("A1");
    digita("A1");
    digita("A2");
    paga("20");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(testi("SELECT TV_ID, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='C' ORDER BY TV_ID"),
              (QStringList{"501|E", "502|-"}));
    EXPECT_EQ(impegnato(), (QStringList{"A1|1", "A2|0"}));
    EXPECT_EQ(magazzino(), (QStringList{"A1|8", "A2|9"}));

    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    vendita->mIDOrdine = 501;
    digita("A1");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(impegnato(), (QStringList{"A1|1", "A2|0"})) << "the order gave its commitment back once";
}

// A sale that takes part of a customer order takes that part off the
// order's rows and its commitment in its own transaction; a till that loaded
// the whole order before and sells it all takes only what is still owed.
TEST_P(SalvaVendita_, ASaleOfPartOfACustomerOrderLeavesTheRestOwed) {
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_CLIENTE) "
         "VALUES (?, 601, 'C', 'OR', 601, 'C0001')",
         {gCodPV});
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
         "RV_QUANTITA, RV_PREZZO, RV_TOTSCO) VALUES (?, 601, 1, 'A', 'A1', '', '', 3, 2, 6)",
         {gCodPV});
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_Q_ESI, MG_Q_IMP, "
         "MG_Q_ORD) VALUES (?, 'A1', '', '', 0, 10, 3, 0)",
         {gCodPV});
    const auto ordine = [this] {
        return testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=601") +
               testi("SELECT RV_RIGA, RV_QUANTITA, RV_TOTSCO, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_ID=601 "
                     "ORDER BY RV_RIGA") +
               testi("SELECT MG_Q_IMP FROM MAGAZZINO WHERE MG_CODART='A1'");
    };
    vendita->mIDOrdine = 601;
    digita("A1");
    paga("10");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(ordine(), (QStringList{"P", "1|2|4|P", "2|1|2|E", "2"}));

    vendita = std::make_unique<Vendita>(conn());
    vendita->caricaReparti();
    vendita->mIDOrdine = 601;
    for (int i = 0; i < 3; ++i) digita("A1");
    paga("20");
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(ordine(), (QStringList{"E", "1|2|4|E", "2|1|2|E", "0"}));
}

// The disk fills up in the middle of a save: the operator is told so in
// Italian, naming the database file, the sale stays on the screen, and once
// there is room again it is stored once. (A full disk is made here on the
// embedded engine; the server's refusals are told the same way.)
TEST_P(SalvaVendita_, AFullDiskIsToldAndTheSaleIsStoredOnceThereIsRoom) {
    // The cash row's write finds no room.
    discoPieno("CASSA");
    vendiDueArticoli();
    msgs.answerAll(mb::OK);
    const qsizetype avvisi = msgs.texts().size();
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    const QString detto = msgs.texts().mid(avvisi).join(u'\n');
    EXPECT_TRUE(detto.contains(discoPienoDetto())) << detto.toStdString();
    EXPECT_FALSE(detto.contains(QStringLiteral("full"))) << detto.toStdString();
    // Once, in its own words: no raw error box before them.
    EXPECT_EQ(msgs.texts().size(), avvisi + 1) << detto.toStdString();
    EXPECT_FALSE(detto.contains(QStringLiteral("Errore -2147467259"))) << detto.toStdString();
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    EXPECT_EQ(vendita->numeroRighe(), 2) << "the sale stays on the screen";

    discoLiberato("CASSA");
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 2);
    EXPECT_EQ(blocchi(), 0);
}

// With a register the save takes its tables as rows of LOCKS: a disk full
// there is no holder to wait for. The cashier is told at once, nothing is
// printed, the sale stays on the screen; once there is room "Riprova" takes
// the tables and the sale is stored.
TEST_P(SalvaVendita_, AFullDiskAtTheTableLocksIsToldNotWaitedFor) {
    DEMO& d = demo();
    discoPieno("LOCKS");
    // A wait that never ends gives up after a while, and fails the test.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, [] {
        if (frmLocked::attivo()) frmLocked::attivo()->Command1->click();
    });
    vendiDueArticoli();
    const qsizetype prima = msgs.texts().size();
    msgs.expect(discoPienoDetto(), mb::Cancel);
    limite.start(5000);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Annullata);
    limite.stop();
    EXPECT_EQ(msgs.texts().size(), prima + 1) << msgs.texts().join(u'\n').toStdString();
    EXPECT_TRUE(d.RicevuteTesto().filter(QStringLiteral("InviaAperturaScontrino")).isEmpty());
    EXPECT_EQ(contaTutto(), 0);
    EXPECT_EQ(blocchi(), 0);
    EXPECT_EQ(vendita->numeroRighe(), 2);

    msgs.expect(discoPienoDetto(), mb::Retry, [this] { discoLiberato("LOCKS"); });
    limite.start(5000);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata)
        << msgs.texts().join(u'\n').toStdString();
    limite.stop();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 1);
    EXPECT_EQ(blocchi(), 0);
}

} // namespace

BN_ON_BOTH_ENGINES(SalvaVendita_);

} // namespace bn::test
