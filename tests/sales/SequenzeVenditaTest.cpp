// Keys of the sales screen pressed one after another, as a cashier presses
// them, on the real window offscreen with the simulated register in this
// process (RT and MF mode) on both engines; after every key that stored or
// cancelled something, or moved the register's day, the books are checked
// (ContiVendita.h). A rule that breaks is told with the key after which it
// broke, and the keys go on. Two kinds of case: the fixed sequences of the
// table below, each a fault once found, and sequences drawn from seeds.
//
// A failure prints the engine, the mode, the seed, the keys pressed as
// words (SequenzaTasti.h) and each break; the words replay as they stand:
//   BN_SEQ_KEYS="PASTA SUBTOTALE 1,29€ CONTANTI" BN_SEQ_MODE=MF  one sequence
//   BN_SEQ_SEED=1234                  one seed (in each mode the filter runs)
//   BN_SEQ_COUNT=500 BN_SEQ_FIRST=1   more sequences than CI draws
//   BN_SEQ_SHRINK=1                   each break's keys cut to their
//                                     shortest form that still breaks alike
//   BN_SEQ_SHOW=1                     each key, its boxes and the books after
//   While looking for faults behind the ones already known (never in CI):
//   BN_SEQ_LEAVE_OUT="SUBTOTALE STORNO"  keys left out of the draw
//   BN_SEQ_IGNORE="owed by no customer"  rules broken that do not count
#include "app/FinestreArchivio.h"
#include "base/VbFormat.h"
#include "cash/AggiornaChiusure.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "db/TableLocks.h"
#include "documents/AnnullaVendita.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "sales/TavoloCorrente.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/frmKeys.h"
#include "sales/salva/Stadi.h"
#include "shell/AreaRights.h"
#include "tests/register/RegisterFakes.h"
#include "tests/sales/ContiVendita.h"
#include "db/Connection.h"
#include "tests/sales/EstrazioneTasti.h"
#include "tests/sales/SequenzaTasti.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"
#include "warehouse/orders/DocumentoOrdine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <iostream>
#include <map>

namespace bn::test {
namespace {

using T = Passo::Tasto;

// The sequences drawn in CI for each engine and mode; BN_SEQ_COUNT draws more.
constexpr int kSequenzeCI = 40;

// The faults found by pressing keys in sequence, each as the shortest keys
// that showed it. They fail until the fault is mended.
struct CasoFisso {
    const char* nome;
    bool rt;
    const char* tasti;
};
const CasoFisso kCasiFissi[] = {
    // A subtotal discount outlived by its goods: a card loaded with more than
    // the sale took.
    {"a card top-up, its discount kept after the goods are voided", true,
     "CARD1:20,00 PASTA SUBTOTALE 1,29€ STORNO PASTA CONTANTI"},
    {"a card top-up, a customer's discount after the subtotal discount", true,
     "CARD1:20,00 PASTA SUBTOTALE 1,29€ CLI:C0002 CONTANTI"},
    {"a card top-up paid with returned goods", false, "CARD2:5,00 MERCE PANE CONTANTI"},
    {"a voucher for the discount a customer's price left over", false,
     "PANE SUBTOTALE 2,10€ CLI:C0002 EMETTI"},
    // A suspended sale taken back forgets what its rows are.
    {"a void taken back and made two", true, "VINO PENTOLA STORNO VINO SOSPENDI RICHIAMA:1 2X CONTANTI"},
    {"a gift taken back and made two", false, "PENTOLA OMAGGIO SOSPENDI RICHIAMA:1 2X EMETTI"},
    // Returns on an RT register beyond their receipt.
    {"an amount returned inside a sale, without the return key", true, "PENTOLA MERCE REP1:7,90 CONTANTI"},
    {"a refund receipt taken as a return voucher", true, "PASTA CONTANTI RESO:1/1 PASTA EMETTI PASTA BR2"},
    {"goods sold, then returned goods, in one refund", true, "RESO:6/1 RESO:2/1 PASTA MERCE PENTOLA EMETTI"},
    // Smaller keys that let value out or stick the sale.
    {"credit with no customer", true, "PASTA CREDITO"},
    {"a refused long code riding on the subtotal row", true,
     "PASTA CODICEINESISTENTEMOLTOLUNGO SUBTOTALE CONTANTI"},
    // What a cancellation leaves behind.
    {"a receipt cancelled in the archive, still in the register's day", true, "PASTA ASSEGNI ARCHIVIO:1"},
    {"a card top-up cancelled in the archive, still on the card", true, "CARD1:5,00 CONTANTI ARCHIVIO:1"},
    {"a sale of a customer order cancelled in the archive, the order left fulfilled", true,
     "ORDINE:1 CONTANTI ARCHIVIO:1"},
    // A table's dishes: owed on the table or paid, once.
    {"a table's dish voided on its bill at the till, the table then freed", true,
     "TAVOLI T1 COMANDA +CARB +BIRRA COMANDA CONTO STORNO CARB CONTANTI"},
    {"a dish given back at the till that no table's bill held", false,
     "STORNO TAVOLI COMANDA +CARB COMANDA CONTO ALTRA:T3:TIRAMISU MERCE STORNO TIRAMISU BANCOMAT:5,00"},
    {"an exchange cancelled in the archive, its voucher kept used", false,
     "MERCE PANE EMETTI BR1 ARCHIVIO:2"},
    {"an invoice after a return reference, booked by the register as a refund", true,
     "CLI:C0001 RESO:1/1 RESO PASTA FATT CONTANTI"},
    // The takings against the register's day.
    {"a subtotal discount, in the register's departments and the takings'", true,
     "PASTA SUBTOTALE 1,00€ CONTANTI"},
    // Three equal rows: a third of a euro each leaves a cent that must land somewhere.
    {"a subtotal discount that three rows cannot share evenly", true,
     "PASTA PASTA PASTA SUBTOTALE 1,00€ CONTANTI"},
    {"a subtotal discount's odd cent, given to the largest row as the register gives it", false,
     "MERCE REP0:1,00 VINO PASTA%10 5,00€ SUBTOTALE 7,90€ CONTANTI"},
    {"change given on a sale of total zero", true, "PASTA OMAGGIO CONTANTI:1,00"},
    {"a non-fiscal sale with change, which the register never sees", true, "SNF PASTA VINO CONTANTI:10,00"},
    {"a return voucher made in non-fiscal mode on RT, which the register never sees", true,
     "RESO:7/1 SNF REP1:1,29 EMETTI PANE BANCOMAT"},
    {"a non-fiscal sale below zero in a department the takings leave out", false,
     "SNF ORDINE:2 RESO:3/1 #PASTA CARTACREDITO"},
    // The return mode on what pays rather than what is sold.
    {"a meal voucher's excess with returned goods on", false, "PASTA MERCE BUONOPASTO PASTO2"},
    {"a package used in return mode", false, "RESO:6/1 CLI:C0002 PACCHETTI USA:1 CONTANTI:0,50"},
    {"a package used while a void waits", false, "PANE CLI:C0002 PACCHETTI STORNO USA:1 CONTANTI"},
    {"a package used in a refund, then a credit note", true,
     "PANE PASTA CONTANTI RESO:1/1 CLI:C0002 PACCHETTI USA:1 PASTA NOTACRED"},
    // Money decided by one document and changed by the next.
    {"a prepaid card's payment, then the customer's discount, closed by a credit note", true,
     "CARD1:20,00 BANCOMAT PENTOLA PASTA CARD1 CLI:C0002 NOTACRED"},
    {"a prepaid card's payment, then the customer's discount, closed by a return voucher", false,
     "CARD1:20,00 BANCOMAT PENTOLA PASTA CARD1 CLI:C0002 EMETTI"},
    {"the change of a sale paid in four lines", true, "PENTOLA CONTANTI:9,50 BANCOMAT:2,00 CONTANTI:2,00 CONTANTI:20,00"},
    {"a credit collected the day after the Z", true, "CLI:C0001 PASTA CREDITO CHIUSURA INCASSA:1"},
    {"a deferred invoice of a receipt whose wine was refunded", true,
     "CLI:C0001 VINO PASTA CONTANTI RESO:1/1 VINO EMETTI DIFFERITA:C0001"},
    {"the wine of an invoiced receipt given back", true,
     "CLI:C0001 VINO PASTA CONTANTI DIFFERITA:C0001 RESO:1/1 VINO EMETTI"},
    // What the books may hold that a rule once read as a fault.
    {"a dish typed at the till beside its table's bill, given away: a counter row", true,
     "TAVOLI T1 COMANDA +BIRRA COMANDA CONTO BIRRA OMAGGIO CONTANTI"},
    {"a department key given back against a receipt written by hand, then sold again on the same key", true,
     "RESO:1/1 REP3:5,00 MERCE REP3:5,00 CONTANTI"},
    {"a sale on credit, the credit collected, then the sale cancelled in the archive", true,
     "CLI:C0001 PASTA CREDITO INCASSA:1 ARCHIVIO:1"},
    // A refused save pays nothing.
    {"an invoice refused twice, its payment lines kept", true,
     "CARD2:5,00 FATT SUBTOTALE CLI:C0001 CONTANTI CONTANTI:1,29 FATT CARTACREDITO"},
};

// The day of the sequences: the simulated register's clock and the takings read.
const QDateTime kAdesso(QDate(2024, 5, 15), QTime(10, 30, 15));

int intero(const char* variabile, int predefinito) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(variabile, &ok);
    return ok ? v : predefinito;
}

// The refusals the books give for cancelling document `id` in the archive,
// each as a pattern of the box that says it: returns against it, a deferred
// invoice billing it, its return voucher spent, a card or a customer's
// package it loaded since used, a credit it left collected since, and on RT
// an invoice whose receipt has no closure recorded or a receipt of a day the
// register closed.
QStringList motiviAttesi(db::Connection& c, int id, bool rt) {
    QStringList motivi;
    const auto quanti = [&c](const char* sql, const QVariantList& v) { return c.scalar(QString::fromLatin1(sql), v).toInt(); };
    if (quanti("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_RIFID=? AND TV_ID<>?", {gCodPV, id, id}) > 0)
        motivi << QStringLiteral("fanno riferimento dei resi");
    if (quanti("SELECT COUNT(*) FROM MOVIMENTI_TESTATE T INNER JOIN MOVIMENTI_TESTATE F ON F.TV_CODPV=T.TV_CODPV AND "
               "F.TV_ID=T.TV_SC_ASS AND F.TV_TIPODOC='F' WHERE T.TV_CODPV=? AND T.TV_ID=? AND T.TV_TIPODOC<>'F' AND "
               "T.TV_STATO='F'",
               {gCodPV, id}) > 0)
        motivi << QStringLiteral("è stato fatturato con la fattura");
    if (quanti("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='B' AND "
               "TV_STATO='U'",
               {gCodPV, id}) > 0)
        motivi << QStringLiteral("Il buono di reso n\\. [0-9]+ è già stato utilizzato");
    if (quanti("SELECT COUNT(*) FROM (SELECT SM_SC_CODICE, SUM(SM_VALORE) AS CARICATO FROM SCALARE_MOVIMENTI WHERE "
               "SM_VENDITA=? GROUP BY SM_SC_CODICE) M WHERE M.CARICATO > 0 AND M.CARICATO > (SELECT "
               "SUM(SM_VALORE) FROM SCALARE_MOVIMENTI A WHERE A.SM_SC_CODICE=M.SM_SC_CODICE)",
               {id}) > 0)
        motivi << QStringLiteral("La carta n\\. [0-9]+ non ha più l'importo caricato con la vendita");
    if (quanti("SELECT COUNT(*) FROM (SELECT PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, SUM(PAC_QUANTITA) AS Q FROM "
               "PACCHETTI INNER JOIN MOVIMENTI_TESTATE ON TV_DATORA=PAC_DATORA AND TV_TIPODOC=PAC_TIPODOC WHERE "
               "TV_CODPV=? AND TV_ID=? GROUP BY PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO) V WHERE V.Q > 0 AND V.Q > "
               "(SELECT SUM(PAC_QUANTITA) FROM PACCHETTI A WHERE A.PAC_CODPV=V.PAC_CODPV AND "
               "A.PAC_CODCLI=V.PAC_CODCLI AND A.PAC_ARTICOLO=V.PAC_ARTICOLO)",
               {gCodPV, id}) > 0)
        motivi << QStringLiteral("non contiene più quanto caricato con la vendita");
    // Money it left owed, collected since: that money came in on its own day.
    if (quanti("SELECT COUNT(*) FROM CASSA INNER JOIN RDC_TOTALI ON TOT_ID=CA_TOTALE WHERE CA_CODPV=? AND "
               "CA_ID_VEN=? AND CA_TIPO='V' AND CA_PAGATO<>0 AND TOT_PAGATO=0",
               {gCodPV, id}) > 0)
        motivi << QStringLiteral("Il credito del documento è già stato incassato");
    if (rt && quanti("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='F' AND "
                     "TV_SC_ASS>0 AND TV_CHIUSURA IS NULL",
                     {gCodPV, id}) > 0)
        motivi << QStringLiteral("non è registrata la chiusura dello scontrino");
    // A receipt of a day the register closed: its Z holds it.
    if (rt && quanti("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_CHIUSURA>0 AND "
                     "TV_CHIUSURA<?",
                     {gCodPV, id, totali_demo::numeroChiusura()}) > 0)
        motivi << QStringLiteral("è della chiusura fiscale n\\. [0-9]+, già eseguita");
    return motivi;
}

class SequenzeVendita : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        CreaOggettiGlobali();
        gLog->setActive(false);
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gNumeroRDC = 1;
        gRistorazione = false;
        gOpAdmin = true;
        m_prefissi = {gPrefissoCardScalare, gPrefissoBuoniReso, gPrefissoFidelity};
        gPrefissoCardScalare = QStringLiteral("997");
        gPrefissoBuoniReso = QStringLiteral("998");
        gPrefissoFidelity.clear();
        gMessaggioInCorso.clear();
        tempiScambio() = TempiScambio{10, 3000, 500};
        tempiSalvataggio() = TempiSalvataggio{50, 50, 0};
        // The archive cancels a sale with the undo start-up installs.
        m_effetti = effettiVendita();
        installaAnnulloVendite();
        m_orologio = std::make_unique<ClockGuard>();
        Clock::setRunningFrom(kAdesso);
        ini("CONFIG", "TOTALEBUONI", "3");
        ini("CONFIG", "NOTACREDITO", "1");
        ini("RISTORAZIONE", "STAMPACOMANDE", "0");
        m_avvisaNonDisponibili = gAvvisaNonDisponibili;
        gAvvisaNonDisponibili = false;
        negozio();
        m_numeratori = istantanea(QStringLiteral("NUMERATORI"));
        m_negozi = istantanea(QStringLiteral("NEGOZI"));
        m_chiusura = gNumeroChiusura;
        m_magazzino = istantanea(QStringLiteral("MAGAZZINO"));
        m_ordini = istantanea(QStringLiteral("MOVIMENTI_TESTATE"));
        m_righeOrdini = istantanea(QStringLiteral("MOVIMENTI_RIGHE"));
    }

    void TearDown() override {
        chiudiTavoli();
        finestra.reset();
        gRistorazione = false;
        gAvvisaNonDisponibili = m_avvisaNonDisponibili;
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        m_host.reset();
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        gOpAdmin = false;
        gModoRT = false;
        gPrefissoCardScalare = m_prefissi.value(0);
        gPrefissoBuoniReso = m_prefissi.value(1);
        gPrefissoFidelity = m_prefissi.value(2);
        tempiScambio() = TempiScambio{};
        tempiSalvataggio() = TempiSalvataggio{};
        impostaEffettiVendita(m_effetti);
        m_orologio.reset();
        QDir(settingsFolder()).removeRecursively();
        impostaCartellaProgramma(QString());
        ServicesTest::TearDown();
    }

    // A small shop: four departments, the payment keys (return vouchers on
    // total 3, credit at 30 days), four articles in stock, a company and a
    // customer with half off.
    void negozio() {
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM RDC_TOTALI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (22, 'IVA 22%', 22), "
             "(10, 'IVA 10%', 10), (4, 'IVA 4%', 4)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 10, 10, 1), (1, 'PANE', 4, 4, 2), (2, 'CASALINGHI', 22, 22, 3), "
             "(3, 'BEVANDE', 22, 22, 4)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_GIORNI, "
             "TOT_PAGATO) VALUES (0, 'CONTANTI', 'CONTANTE', 1, 0, 1), (1, 'BANCOMAT', 'BANCOMAT', 0, 0, 1), "
             "(2, 'CARTA DI CREDITO', 'CARTACREDITO', 0, 0, 1), (3, 'BUONO DI RESO', 'T3', 0, 0, 1), "
             "(4, 'ASSEGNI', 'ASSEGNI', 1, 0, 1), (5, 'CREDITO', 'CREDITO', 0, 30, 0), "
             "(9999, 'RESTO', 'CONTANTE', 1, 0, 1)");
        // Two offers: three for the price of two, and 20 % off two pieces.
        exec("INSERT INTO OFFERTESPECIALI (OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_QUANTITA_PAGATA, "
             "OS_SCONTO) VALUES (1, '3x2', 'Q', 3, 2, 0), (2, '-20% su 2', 'P', 2, 0, 20)");
        // The restaurant's menu: dishes by category, ordered at the tables.
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) VALUES ('PRI', 'Primi', 1), "
             "('DOL', 'Dolci', 2), ('BEV', 'Bevande', 3)");
        const struct {
            const char *codice, *descrizione, *prezzo;
            int reparto, iva;
            double giacenza;
            int offerta;
            const char* categoria;
        } articoli[] = {
            {"PASTA", "Spaghetti 500 g", "1.29", 0, 10, 100, 0, nullptr},
            {"VINO", "Chianti 0,75 l", "7.90", 3, 22, 20, 0, nullptr},
            {"PENTOLA", "Pentola inox", "19.90", 2, 22, 6, 0, nullptr},
            {"PANE", "Pane casereccio", "2.10", 1, 4, 20, 0, nullptr},
            {"ACQUA", "Acqua minerale 1,5 l", "0.39", 3, 22, 60, 1, nullptr},
            {"BISCOTTI", "Biscotti 350 g", "2.55", 0, 10, 30, 2, nullptr},
            {"CARB", "Spaghetti alla carbonara", "9.00", 0, 10, 0, 0, "PRI"},
            {"TIRAMISU", "Tiramisu della casa", "5.00", 0, 10, 0, 0, "DOL"},
            {"BIRRA", "Birra media", "4.50", 3, 22, 0, 0, "BEV"},
        };
        for (const auto& a : articoli) {
            QString barcode;
            for (const ArticoloProva& p : articoliProva())
                if (QLatin1String(p.codice) == QLatin1String(a.codice))
                    barcode = QString::fromLatin1(p.barcode);
            exec("INSERT INTO ARTICOLI (AR_CODICE, AR_BARCODE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, "
                 "AR_REPARTO, AR_CODIVA, AR_COSTO, AR_UDM_VEN, AR_CODPROMO, AR_CATMER1) "
                 "VALUES (?,?,?,?,?,?,?,1,'pz',?,?)",
                 {a.codice, barcode, a.descrizione, QString(a.descrizione).toUpper(),
                  QVariant::fromValue(Currency::fromDecimalText(a.prezzo)), a.reparto, a.iva, a.offerta,
                  a.categoria ? QVariant(a.categoria) : QVariant()});
            if (!a.categoria)
                exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI) "
                     "VALUES (?, 0, ?, '', '', ?)",
                     {gCodPV, a.codice, a.giacenza});
        }
        // Two meal-voucher types.
        exec("INSERT INTO BUONIPASTO (BP_CODICE, BP_DESCRIZIONE, BP_IMPORTO, BP_ORDINE) VALUES "
             "(1, 'TICKET 5,29', 5.29, 1), (2, 'PASTO 7,00', 7, 2)");
        exec(
            "INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CF_PIVA, CF_CODFISC, "
            "CF_SCONTO) VALUES (?, 'C0001', 'Trattoria Da Gino', '', 1, '03123456786', '03123456786', 0), "
            "(?, 'C0002', 'Bianchi', 'Laura', 1, '', 'BNCLRA85M52F205I', 50)",
            {gCodPV, gCodPV});
        // Two customer orders still owed, their goods committed.
        ordine("C0001", {{"PASTA", "5"}, {"VINO", "1"}});
        ordine("C0002", {{"PENTOLA", "1"}, {"ACQUA", "3"}, {"PANE", "2"}});
    }

    void ordine(const char* cliente, std::initializer_list<std::pair<const char*, const char*>> righe) {
        ordini::Ordine o;
        o.tipo = ordini::TipoOrdine::Cliente;
        o.data = kAdesso.date().addDays(-3);
        o.chiaveParte = gCodPV + QLatin1Char('|') + QLatin1String(cliente);
        for (const auto& [codice, quantita] : righe) {
            ordini::RigaOrdine r;
            r.codice = QString::fromLatin1(codice);
            r.descrizione = r.codice;
            r.quantita = QString::fromLatin1(quantita);
            r.importo = scalar("SELECT AR_PREZZO FROM ARTICOLI WHERE AR_CODICE=?", {r.codice}).toString();
            o.righe.push_back(r);
        }
        o.totaleMostrato = ordini::totaleRighe(o.righe);
        ASSERT_EQ(ordini::salvaOrdine(conn(), o).esito, ordini::EsitoOrdine::Fatto);
    }

    // A package a customer bought before the day: five PANE for Laura Bianchi.
    void pacchettoComprato() {
        exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
             "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES (?, 'C0002', 'PANE', 5, 'S', 9, ?, ?, 'ADMIN')",
             {gCodPV, QDateTime(kAdesso.date().addDays(-10), QTime()), kAdesso.addDays(-10)});
    }

    // The tables window goes with the sales screen it covered, and the till
    // holds no table.
    void chiudiTavoli() {
        delete ristorante::frmKeys::istanza();
        bn::frmKeys = {};
    }

    // The simulated register in this process, in RT or MF mode.
    void registratore(bool rt) {
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QStringLiteral("IN_RT_MODE"),
                                       rt ? QStringLiteral("1") : QStringLiteral("0"),
                                       m_programma.path() + QStringLiteral("/TILLBOX2.INI")));
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                    QStringLiteral("1"));
        impostaRegisterHost(nullptr);
        m_host = std::make_unique<RegisterHostSemplice>(&m_porta);
        impostaRegisterHost(m_host.get());
        msgs.expect(QStringLiteral("modalit"), mb::OK);
        m_host->reg()->setModelloRegistratore(0);
        ASSERT_EQ(gModoRT, rt);
    }

    // Every sequence starts from the same shop: no documents, cash rows or
    // card movements, the stock and counters as they were, the register's
    // day at zero and a sales screen just opened.
    void giornataNuova(bool ristorazione) {
        chiudiTavoli();
        finestra.reset();
        for (const char* t : {"MOVIMENTI_RIGHE", "MOVIMENTI_TESTATE", "CASSA", "SCALARE_MOVIMENTI",
                              "SCALARE_CARTE", "PACCHETTI", "FIDPUNTICLI", "LOCKS"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        rimetti(QStringLiteral("NUMERATORI"), m_numeratori);
        rimetti(QStringLiteral("NEGOZI"), m_negozi);
        rimetti(QStringLiteral("MAGAZZINO"), m_magazzino);
        rimetti(QStringLiteral("MOVIMENTI_TESTATE"), m_ordini);
        rimetti(QStringLiteral("MOVIMENTI_RIGHE"), m_righeOrdini);
        pacchettoComprato();
        gRistorazione = ristorazione;
        totali_demo::azzeraGiornata();
        // The register's first closure, whatever closures earlier sequences made.
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("DEMO"), QStringLiteral("NUMEROCHIUSURA"),
                    QStringLiteral("1"));
        gNumeroChiusura = m_chiusura;
        AbbandonaScontrino();
        frmScontrinoDemo::istanza().pulisci();
        Clock::setRunningFrom(kAdesso);
        finestra = std::make_unique<frmVendita>();
        finestra->resize(800, 544);
        finestra->show();
        finestra->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    }

    // A table's rows as they are, to put back as they were.
    struct Istantanea {
        QStringList colonne;
        std::vector<QVariantList> righe;
    };
    Istantanea istantanea(const QString& tabella) {
        Istantanea i;
        QSqlQuery q(conn().database());
        conn().run(q, QStringLiteral("SELECT * FROM %1").arg(tabella), {});
        for (int c = 0; c < q.record().count(); ++c)
            i.colonne << q.record().fieldName(c);
        while (q.next()) {
            QVariantList r;
            for (int c = 0; c < q.record().count(); ++c)
                r << q.value(c);
            i.righe.push_back(r);
        }
        return i;
    }
    void rimetti(const QString& tabella, const Istantanea& i) {
        exec(QStringLiteral("DELETE FROM %1").arg(tabella));
        const QString sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(tabella, i.colonne.join(QLatin1Char(',')),
                     QStringList(i.colonne.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        for (const QVariantList& r : i.righe)
            exec(sql, r);
    }

    // The rules a key broke that were not broken before it.
    struct Rottura {
        size_t passo = 0;   // the key after which they broke, counted from 0
        QStringList rotti;  // the rules broken
        QStringList avvisi; // the boxes of that key
    };
    struct Esito {
        Sequenza premuti; // every key pressed
        std::vector<Rottura> rotture;
        bool fallita() const { return !rotture.empty(); }
        // Whether a rule of this kind (numbers aside) broke.
        bool rompe(const QString& cat) const {
            for (const Rottura& r : rotture)
                for (const QString& t : r.rotti)
                    if (categoria(t) == cat) return true;
            return false;
        }
    };

    // Presses the keys of `fissa`, or (when it is empty) keys drawn from
    // `seme` one at a time from what the screen and the books hold, checking
    // the books after each key that changed them. A broken rule is told once,
    // when it breaks, and the keys go on: one sequence shows every kind of
    // break behind the first.
    Esito esegui(bool rt, const Sequenza& fissa, uint32_t seme = 0) {
        Esito esito;
        static const QStringList fuori =
            qEnvironmentVariable("BN_SEQ_LEAVE_OUT").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Estrazione estrazione(seme, fuori);
        // A restaurant's day when the keys reach for its tables.
        bool ristorante = fissa.empty() && estrazione.ristorante();
        for (const Passo& p : fissa)
            if (p.delTavoli() || p.tasto == T::Tavoli || p.tasto == T::AltraPostazione) ristorante = true;
        giornataNuova(ristorante);
        frmVendita& w = *finestra;
        InizioConti inizio = leggiInizio(conn(), QDateTime(kAdesso.date(), QTime()),
                                         QDateTime(kAdesso.date().addDays(1), QTime()), rt);
        Cassiere cassiere(w);
        Osservato osservato;
        Comande comande(osservato.piatti);
        RigheConto conto(osservato.piatti.righeConto);
        Caricati caricati(osservato.ordini);
        Archivio archivio;
        QString impronta = improntaConti();
        QSet<QString> rottiPrima; // the rules broken after the last check
        const size_t passi = fissa.empty() ? static_cast<size_t>(estrazione.lunghezza()) : fissa.size();
        for (size_t i = 0; i < passi; ++i) {
            const Passo p = fissa.empty() ? estrazione.prossimo(w, conn()) : fissa[i];
            esito.premuti.push_back(p);
            comande.prima(p, conn());
            conto.prima(p, w, conn());
            caricati.prima(p, conn());
            archivio.prima(p, conn(), rt);
            // The day the register holds before the key, and the cash the
            // takings of the day show.
            GiornoRegistratore giorno = giornoRegistratore(inizio, osservato);
            const Currency contanti = p.tasto == T::Incassa ? contantiDelGiorno(inizio) : Currency();
            QElapsedTimer tempo;
            tempo.start();
            const bool premuto = cassiere.premi(p);
            const qint64 ms = tempo.elapsed();
            comande.dopo(p, premuto, cassiere, conn());
            conto.dopo(p, premuto, w, conn());
            caricati.dopo(p, premuto, conn());
            ++m_premuti[p.tasto];
            const QStringList avvisi = cassiere.avvisi();
            if (m_racconta) {
                std::cout << "== " << p.testo().toStdString() << (premuto ? "" : " (not pressable)")
                          << "  total " << w.lbTotale->text().toStdString() << ", rows "
                          << w.LV->topLevelItemCount() << " (" << ms << " ms)" << std::endl;
                for (const QString& a : avvisi)
                    std::cout << "   box: " << a.toStdString() << "\n";
            }
            QStringList rotti;
            for (const QString& s : cassiere.finestreSenzaRisposta())
                rotti << QStringLiteral("a window nobody answers: ") + s;
            // A key never ends in the box of an error it did not expect.
            static const QRegularExpression erroreInatteso(QStringLiteral("^Errore -?[0-9]+: "));
            for (const QString& a : avvisi)
                if (erroreInatteso.match(a).hasMatch()) rotti << QStringLiteral("an error box: ") + a;
            // A cancellation confirmed in the archive takes the document
            // away, or refuses it for a reason the books give.
            if (!cassiere.annulloChiesto().isEmpty() && !p.no) {
                const bool rimasto = count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                                           {cassiere.annulloChiesto()}) > 0;
                rotti << archivio.dopo(cassiere.annulloChiesto().toInt(), rimasto, avvisi, osservato);
                if (!rimasto) ++m_annullati;
            }
            // The Z closed the day as it stood: the next one starts.
            if (p.tasto == T::Chiusura && premuto) {
                osservato.giorniChiusi.push_back(std::move(giorno));
                osservato.restatiSulRegistratore.clear();
                const QDate domani = inizio.dal.date().addDays(1);
                Clock::setRunningFrom(QDateTime(domani, kAdesso.time()));
                inizio.dal = QDateTime(domani, QTime());
                inizio.al = QDateTime(domani.addDays(1), QTime());
            }
            // A credit collected is money in on the day it is collected.
            if (p.tasto == T::Incassa && premuto) {
                const Currency ora = contantiDelGiorno(inizio);
                if (ora - contanti != Currency::fromDouble(cassiere.incassato()))
                    rotti << QStringLiteral("a credit of %1 collected in cash: the day's takings show %2 more cash")
                                 .arg(Format(Currency::fromDouble(cassiere.incassato()), QStringLiteral("#,##0.00")),
                                      Format(ora - contanti, QStringLiteral("#,##0.00")));
            }
            // A till's hold on a table's bill and the workstations' presence
            // are no table locks.
            if (count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA NOT LIKE ? AND TABELLA<>?",
                      {db::kPrefissoRiserva + QLatin1Char('%'), db::NomeEseguibile()}) > 0)
                rotti << QStringLiteral("table locks still held after the key");
            const QString adesso = improntaConti() + comande.impronta();
            if (adesso != impronta) {
                impronta = adesso;
                const QStringList conti = controllaConti(conn(), inizio, osservato);
                rotti << conti;
                // A rule broken before and still broken is no new break.
                QSet<QString> ora(conti.cbegin(), conti.cend());
                rotti.removeIf([&rottiPrima](const QString& r) { return rottiPrima.contains(r); });
                rottiPrima = std::move(ora);
            }
            // While looking for faults behind known ones: rules whose break
            // is already known pass (BN_SEQ_IGNORE, a pattern).
            static const QRegularExpression ignora(qEnvironmentVariable("BN_SEQ_IGNORE"));
            if (!ignora.pattern().isEmpty())
                rotti.removeIf([](const QString& r) { return ignora.match(r).hasMatch(); });
            if (!rotti.isEmpty()) esito.rotture.push_back({i, rotti, avvisi});
        }
        return esito;
    }

    // The register's day as it stands, with the receipts the archive
    // cancelled that an MF register keeps in it.
    static GiornoRegistratore giornoRegistratore(const InizioConti& inizio, const Osservato& osservato) {
        GiornoRegistratore g = giornataRegistratore(inizio.dal, inizio.al);
        g.restati = osservato.restatiSulRegistratore;
        return g;
    }

    // The cash of the day as the takings window shows it (payment type 0).
    Currency contantiDelGiorno(const InizioConti& inizio) {
        AggiornaChiusure incassi;
        incassi.esegui(conn(), inizio.dal, inizio.al, AggiornaChiusure::Tutti);
        Currency c;
        for (const QStringList& r : incassi.LVTotali)
            if (!r.value(5).isEmpty() && Val(r.value(5)) == 0) c += Currency::fromDouble(LeggiNumero(r.value(3)));
        return c;
    }

    // What the books hold, in short: a key that changed none of it stored nothing.
    QString improntaConti() {
        return rows("SELECT (SELECT COUNT(*) FROM MOVIMENTI_TESTATE), "
                    "(SELECT COALESCE(MAX(TV_ID), 0) FROM MOVIMENTI_TESTATE), "
                    "(SELECT COUNT(*) FROM MOVIMENTI_RIGHE), (SELECT COALESCE(SUM(RV_QUANTITA), 0) FROM "
                    "MOVIMENTI_RIGHE), (SELECT COUNT(*) FROM CASSA), (SELECT COALESCE(SUM(CA_TOTALE), 0) FROM CASSA), "
                    "(SELECT COUNT(*) FROM CASSA WHERE CA_PAGATO<>0), "
                    "(SELECT COUNT(*) FROM SCALARE_MOVIMENTI), (SELECT COUNT(*) FROM PACCHETTI), "
                    "(SELECT COALESCE(SUM(MG_Q_ESI), 0) FROM MAGAZZINO), "
                    "(SELECT COALESCE(SUM(MG_Q_IMP), 0) FROM MAGAZZINO), "
                    "(SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_STATO='U'), "
                    "(SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_STATO IN ('C','P','E'))")
                   .join(QLatin1Char(';')) +
               QLatin1Char(';') + totali_demo::righeRapporto().join(QLatin1Char(';'));
    }

    // The dishes the waiters were told were saved, key by key, read from the
    // tables window as the waiter sees it: a dish touched in order entry
    // waits there until "ritorna a tavoli" closes order entry (a save
    // refused keeps it open, the dish on screen); leaving order entry
    // otherwise drops what waited. Another workstation's save counts when
    // it stored its dish; "libera tavolo" takes away what the table owed,
    // and the archive what the document it cancelled held.
    struct Comande {
        explicit Comande(PiattiOrdinati& p) : piatti(p) {}
        PiattiOrdinati& piatti;
        QHash<QString, double> inAttesa;
        bool comandaAperta = false;
        QHash<QString, double> lista;              // the dishes the window's order shows
        QHash<QString, double> tavolo;             // what the table shown owes, before "libera tavolo"
        QMap<int, QHash<QString, double>> documenti; // the dishes of each stored document

        static QHash<QString, double> piattiLista(const ristorante::frmKeys& w) {
            QHash<QString, double> out;
            for (const ristorante::RigaOrdine& r : w.lista().righe)
                if (!r.portata() && piattiProva().contains(r.col[1])) out[r.col[1]] += LeggiNumero(r.col[2]);
            return out;
        }
        static QHash<QString, double> somma(db::Connection& c, const QString& sql, const QVariantList& v) {
            QHash<QString, double> out;
            QSqlQuery q(c.database());
            c.run(q, sql, v);
            while (q.next())
                if (piattiProva().contains(q.value(0).toString().trimmed()))
                    out[q.value(0).toString().trimmed()] += q.value(1).toDouble();
            return out;
        }
        void prima(const Passo& p, db::Connection& c) {
            const ristorante::frmKeys* w = ristorante::frmKeys::istanza();
            const bool aperta = w && w->isVisible();
            comandaAperta = aperta && w->picModificaComanda->isVisible();
            lista = aperta ? piattiLista(*w) : QHash<QString, double>{};
            if (p.tasto == T::LiberaTavolo && aperta && w->CurTable > 0)
                tavolo = somma(c,
                               QStringLiteral("SELECT RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                                              "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE "
                                              "TV_CODPV=? AND TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO=? AND "
                                              "COALESCE(TV_STATO,'')<>'C'"),
                               {gCodPV, ristorante::NumeroTavolo(w->CurTable)});
            documenti.clear();
            if (p.tasto != T::Archivio) return;
            QSqlQuery q(c.database());
            c.run(q,
                  QStringLiteral("SELECT RV_ID, RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                                 "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_CODPV=? AND "
                                 "TV_TIPODOC IN ('S','F','R','B','N') AND COALESCE(RV_DB,'')<>'F'"),
                  {gCodPV});
            while (q.next())
                if (piattiProva().contains(q.value(1).toString().trimmed()))
                    documenti[q.value(0).toInt()][q.value(1).toString().trimmed()] += q.value(2).toDouble();
        }
        void dopo(const Passo& p, bool premuto, const Cassiere& cassiere, db::Connection& c) {
            const ristorante::frmKeys* w = ristorante::frmKeys::istanza();
            const bool aperta = w && w->isVisible();
            const bool comanda = aperta && w->picModificaComanda->isVisible();
            if (p.tasto == T::Piatto && premuto && comanda) {
                const QHash<QString, double> ora = piattiLista(*w);
                inAttesa[p.dettaglio] += ora.value(p.dettaglio) - lista.value(p.dettaglio);
            }
            if (comandaAperta && !comanda) {
                if (p.tasto == T::Comanda)
                    for (auto it = inAttesa.cbegin(); it != inAttesa.cend(); ++it)
                        piatti.ordinati[it.key()] += it.value();
                inAttesa.clear();
            }
            if (!cassiere.piattoSalvatoAltrove().isEmpty()) piatti.ordinati[cassiere.piattoSalvatoAltrove()] += 1;
            if (p.tasto == T::LiberaTavolo && premuto && !tavolo.isEmpty()) {
                const QHash<QString, double> resta = somma(
                    c,
                    QStringLiteral("SELECT RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                                   "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE "
                                   "TV_CODPV=? AND TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO=? AND "
                                   "COALESCE(TV_STATO,'')<>'C'"),
                    {gCodPV, ristorante::NumeroTavolo(w ? w->CurTable : 0)});
                if (resta.isEmpty())
                    for (auto it = tavolo.cbegin(); it != tavolo.cend(); ++it)
                        piatti.annullati[it.key()] += it.value();
            }
            tavolo.clear();
            const int annullato = cassiere.annulloChiesto().toInt();
            if (annullato > 0 && documenti.contains(annullato) &&
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {annullato})
                        .toInt() == 0)
                for (auto it = documenti[annullato].cbegin(); it != documenti[annullato].cend(); ++it)
                    piatti.annullati[it.key()] += std::max(0.0, it.value());
        }
        QString impronta() const {
            QStringList t;
            for (auto it = piatti.ordinati.cbegin(); it != piatti.ordinati.cend(); ++it)
                t << it.key() + QLatin1Char('=') + QString::number(it.value());
            for (auto it = piatti.annullati.cbegin(); it != piatti.annullati.cend(); ++it)
                t << it.key() + QLatin1Char('-') + QString::number(it.value());
            t.sort();
            return t.join(QLatin1Char(','));
        }
    };

    // The customer orders loaded into the sale, and every document stored
    // after each was loaded (a held sale may be paid later, after others).
    struct Caricati {
        explicit Caricati(OrdiniCaricati& o) : ordini(o) {}
        OrdiniCaricati& ordini;
        int ordine = 0; // the order the key asks for
        int ultimo = 0; // the last document stored before the key

        void prima(const Passo& p, db::Connection& c) {
            ultimo = c.scalar(QStringLiteral("SELECT COALESCE(MAX(TV_ID), 0) FROM MOVIMENTI_TESTATE")).toInt();
            ordine = p.tasto != T::Ordine
                         ? 0
                         : c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                   "TV_TIPODOC='C' ORDER BY TV_ID LIMIT 1 OFFSET ?"),
                                    {gCodPV, std::max(0, p.valore.toInt() - 1)})
                               .toInt();
        }
        void dopo(const Passo& p, bool premuto, db::Connection& c) {
            if (p.tasto == T::Ordine && premuto && ordine > 0 && !ordini.contains(ordine)) ordini[ordine] = {};
            QSqlQuery q(c.database());
            c.run(q,
                  QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID>? AND "
                                 "TV_TIPODOC IN ('S','F','R','N','B')"),
                  {gCodPV, ultimo});
            while (q.next())
                for (auto it = ordini.begin(); it != ordini.end(); ++it)
                    it.value().push_back(q.value(0).toInt());
        }
    };

    // Which rows of the sale on the screen came from a table's bill, as the
    // keys brought them: "conto" puts the bill's rows in place of the sale;
    // any other row comes from a key at the till. A row keeps where it came
    // from while keys change its pieces; a held sale keeps its rows' until it
    // is taken back; a stored document or held sale keeps them by RV_RIGA.
    struct RigheConto {
        explicit RigheConto(QHash<int, QSet<int>>& r) : righe(r) {}
        QHash<int, QSet<int>>& righe;
        std::vector<bool> conto;     // by row of the sale on the screen
        QStringList chiavi;          // each row's kind and article, pieces aside
        QHash<int, std::vector<bool>> sospese; // by held sale
        int richiamata = 0; // the held sale the key takes back
        int ultimo = 0;     // the last document stored before the key

        static QStringList chiaviDi(const frmVendita& w) {
            QStringList out;
            for (const RigaVendita& r : const_cast<frmVendita&>(w).vendita().righe())
                out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(static_cast<int>(r.tipo))
                           .arg(r.codice, r.spec1, r.spec2)
                           .arg(r.reparto)
                           .arg(r.storno ? 1 : 0);
            return out;
        }
        void prima(const Passo& p, const frmVendita& w, db::Connection& c) {
            ultimo = c.scalar(QStringLiteral("SELECT COALESCE(MAX(TV_ID), 0) FROM MOVIMENTI_TESTATE")).toInt();
            richiamata = p.tasto != T::Richiama
                             ? 0
                             : c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                       "TV_TIPODOC='V' AND COALESCE(TV_LETDOC,'')<>'T' ORDER BY TV_ID "
                                                       "LIMIT 1 OFFSET ?"),
                                        {gCodPV, std::max(0, p.valore.toInt() - 1)})
                                   .toInt();
            allinea(chiaviDi(w));
        }
        void dopo(const Passo& p, bool premuto, const frmVendita& w, db::Connection& c) {
            // What the key stored took the sale's rows as they stood before it.
            QSqlQuery q(c.database());
            c.run(q,
                  QStringLiteral("SELECT TV_ID, TV_TIPODOC FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID>? AND "
                                 "TV_TIPODOC IN ('V','S','F','R','B','N') AND COALESCE(TV_LETDOC,'')<>'T'"),
                  {gCodPV, ultimo});
            while (q.next()) {
                const int id = q.value(0).toInt();
                QSet<int>& r = righe[id];
                for (size_t k = 0; k < conto.size(); ++k)
                    if (conto[k]) r.insert(static_cast<int>(k + 1) * 100);
                if (q.value(1).toString() == QLatin1String("V")) sospese[id] = conto;
            }
            const QStringList nuove = chiaviDi(w);
            if (p.tasto == T::Richiama && premuto && sospese.contains(richiamata) &&
                sospese.value(richiamata).size() == static_cast<size_t>(nuove.size())) {
                conto = sospese.value(richiamata);
                chiavi = nuove;
            } else if (p.tasto == T::Conto && premuto) {
                // The bill replaces the sale.
                chiavi = nuove;
                conto.assign(static_cast<size_t>(nuove.size()), true);
            } else {
                allinea(nuove);
            }
        }
        // The rows now on the screen against those before: the longest run of
        // the same rows in the same order keeps where each came from; the
        // others are new.
        void allinea(const QStringList& nuove) {
            const size_t n = static_cast<size_t>(chiavi.size()), m = static_cast<size_t>(nuove.size());
            std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
            for (size_t i = n; i-- > 0;)
                for (size_t j = m; j-- > 0;)
                    l[i][j] = chiavi[static_cast<qsizetype>(i)] == nuove[static_cast<qsizetype>(j)]
                                  ? l[i + 1][j + 1] + 1
                                  : std::max(l[i + 1][j], l[i][j + 1]);
            std::vector<bool> ora(m, false);
            for (size_t i = 0, j = 0; i < n && j < m;) {
                if (chiavi[static_cast<qsizetype>(i)] == nuove[static_cast<qsizetype>(j)]) {
                    ora[j] = i < conto.size() && conto[i];
                    ++i;
                    ++j;
                } else if (l[i + 1][j] >= l[i][j + 1]) {
                    ++i;
                } else {
                    ++j;
                }
            }
            conto = std::move(ora);
            chiavi = nuove;
        }
    };

    // The archive's cancellations: before the key, the document it asks for
    // and the refusals the books give for it; on an MF register, what its
    // receipt brought to the register's day, which stays there.
    struct Archivio {
        int id = 0;
        QStringList motivi; // the refusals the books expect, as patterns of their box
        std::optional<ApportoRegistratore> apporto;

        void prima(const Passo& p, db::Connection& c, bool rt) {
            id = 0;
            motivi.clear();
            apporto.reset();
            if (p.tasto != T::Archivio) return;
            id = c.scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                         "TV_TIPODOC IN ('S','F','R','B','N') ORDER BY TV_ID LIMIT 1 OFFSET ?"),
                          {gCodPV, std::max(0, p.valore.toInt() - 1)})
                     .toInt();
            if (id <= 0) return;
            motivi = motiviAttesi(c, id, rt);
            if (!rt) apporto = apportoRegistratore(c, id, rt);
        }
        QStringList dopo(int chiesto, bool rimasto, const QStringList& avvisi, Osservato& osservato) {
            QStringList rotti;
            if (chiesto != id) {
                rotti << QStringLiteral("the archive was asked to cancel document id %1, the key named id %2")
                             .arg(chiesto)
                             .arg(id);
                return rotti;
            }
            if (!rimasto) {
                if (apporto) osservato.restatiSulRegistratore.push_back(*apporto);
                return rotti;
            }
            const QStringList detti = avvisi.filter(QRegularExpression(QStringLiteral("\\[ok\\]$")));
            bool atteso = false;
            for (const QString& d : detti)
                for (const QString& m : motivi)
                    if (d.contains(QRegularExpression(m))) atteso = true;
            if (!atteso)
                rotti << QStringLiteral("the archive kept document id %1 saying \"%2\"; the books give %3")
                             .arg(id)
                             .arg(detti.join(QStringLiteral(" / ")),
                                  motivi.isEmpty() ? QStringLiteral("no reason") : motivi.join(QStringLiteral(" or ")));
            return rotti;
        }
    };

    // ---------------------------------------------------------------- reporting

    static QString categoria(const QString& rotto) {
        static const QRegularExpression numeri(QStringLiteral("[0-9][0-9.,]*"));
        return QString(rotto).replace(numeri, QStringLiteral("#"));
    }

    // The shortest keys that still break the same rule: the keys up to the
    // break, then steps taken away one at a time, then each key made
    // plainer, while a rule of the same kind (numbers aside) still breaks.
    Sequenza accorcia(bool rt, const Sequenza& premuti, const Rottura& r) {
        const QString cat = categoria(r.rotti.value(0));
        const auto fallisceUguale = [&](const Sequenza& prova) { return esegui(rt, prova).rompe(cat); };
        Sequenza s(premuti.begin(), premuti.begin() + static_cast<std::ptrdiff_t>(r.passo + 1));
        for (bool tolto = true; tolto;) {
            tolto = false;
            for (size_t i = 0; i < s.size(); ++i) {
                Sequenza prova = s;
                prova.erase(prova.begin() + static_cast<std::ptrdiff_t>(i));
                if (prova.empty() || !fallisceUguale(prova)) continue;
                s = prova;
                tolto = true;
                --i;
            }
        }
        for (size_t i = 0; i < s.size(); ++i) {
            if (!s[i].no) continue;
            Sequenza prova = s;
            prova[i].no = false;
            if (fallisceUguale(prova)) s = prova;
        }
        return s;
    }

    // Every break of a sequence, after the key it followed, with the boxes
    // of that key; with `rt` given, each break's shortest keys too.
    QString racconto(const char* modo, const QString& origine, const Esito& e,
                     std::optional<bool> accorciaIn = std::nullopt) {
        QString t = QStringLiteral("%1, %2, %3\n  keys: %4\n")
                        .arg(QString::fromStdString(engineName(GetParam())), QLatin1String(modo), origine,
                             testo(e.premuti));
        for (const Rottura& r : e.rotture) {
            t += QStringLiteral("  broken after key %1 (%2):\n").arg(r.passo + 1).arg(e.premuti[r.passo].testo());
            for (const QString& x : r.rotti)
                t += QStringLiteral("    - ") + x + QLatin1Char('\n');
            if (!r.avvisi.isEmpty()) t += QStringLiteral("    boxes of that key:\n");
            for (const QString& a : r.avvisi)
                t += QStringLiteral("      ") + a + QLatin1Char('\n');
            if (accorciaIn)
                t += QStringLiteral("    shortest: BN_SEQ_MODE=%1 BN_SEQ_KEYS=\"%2\"\n")
                         .arg(QLatin1String(modo), testo(accorcia(*accorciaIn, e.premuti, r)));
        }
        return t;
    }

    // The seeded sequences of one register mode.
    void sequenzeEstratte(bool rt) {
        registratore(rt);
        if (HasFatalFailure()) return;
        const char* modo = rt ? "RT" : "MF";
        const QString tasti = qEnvironmentVariable("BN_SEQ_KEYS");
        if (!tasti.isEmpty()) {
            if (qEnvironmentVariable("BN_SEQ_MODE", QStringLiteral("RT")) != QLatin1String(modo))
                GTEST_SKIP();
            m_racconta = intero("BN_SEQ_SHOW", 0) != 0;
            const Esito e = esegui(rt, sequenza(tasti));
            EXPECT_FALSE(e.fallita())
                << racconto(modo, QStringLiteral("the keys of BN_SEQ_KEYS"), e).toStdString();
            std::cout << "keys pressed: " << testo(e.premuti).toStdString() << "\n";
            if (m_racconta) mostraConti();
            return;
        }
        const int uno = intero("BN_SEQ_SEED", 0);
        const int primo = uno > 0 ? uno : intero("BN_SEQ_FIRST", 1);
        const int quante = uno > 0 ? 1 : intero("BN_SEQ_COUNT", kSequenzeCI);
        const bool accorciare = intero("BN_SEQ_SHRINK", 0) != 0;
        m_racconta = intero("BN_SEQ_SHOW", 0) != 0;
        int fallite = 0;
        for (int i = 0; i < quante; ++i) {
            const uint32_t seme = static_cast<uint32_t>(primo + i);
            const Esito e = esegui(rt, {}, seme);
            if (m_racconta) mostraConti();
            if (!e.fallita()) continue;
            ++fallite;
            const QString t = racconto(modo, QStringLiteral("seed %1 (BN_SEQ_SEED=%1)").arg(seme), e,
                                       accorciare ? std::optional<bool>(rt) : std::nullopt);
            ADD_FAILURE() << t.toStdString();
        }
        std::cout << modo << ": " << quante << " sequences from seed " << primo << ", " << fallite
                  << " failed, " << m_annullati << " documents cancelled in the archive\n  keys pressed:";
        for (const auto& [tasto, volte] : m_premuti) {
            Passo p;
            p.tasto = tasto;
            const QString nome = !p.testo().isEmpty()     ? p.testo()
                                 : tasto == T::Codice ? QStringLiteral("CODE")
                                                      : QStringLiteral("PAYMENT");
            std::cout << " " << nome.toStdString() << " " << volte;
        }
        std::cout << "\n";
    }

    // What the books hold, to read while looking into a sequence (BN_SEQ_SHOW=1).
    void mostraConti() {
        const char* const query[] = {
            "SELECT TV_ID, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_STATO, TV_TOTALEDOCUMENTO, TV_CLIENTE FROM "
            "MOVIMENTI_TESTATE ORDER BY TV_ID",
            "SELECT RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, "
            "RV_REPARTO, RV_PREZZOLIS, RV_DESCBREVE, RV_NETTO FROM MOVIMENTI_RIGHE ORDER BY RV_ID, RV_RIGA",
            "SELECT CA_ID_VEN, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO, CA_CODBUONOPASTO, CA_DOCUM FROM "
            "CASSA ORDER BY CA_ID",
            "SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO ORDER BY MG_CODART",
            "SELECT SM_SC_CODICE, SM_TIPOMOV, SM_VALORE, SM_VENDITA FROM SCALARE_MOVIMENTI ORDER BY SM_ID",
        };
        for (const char* q : query) {
            std::cout << q << "\n";
            for (const QString& r : rows(QString::fromLatin1(q)))
                std::cout << "  " << r.toStdString() << "\n";
        }
        std::cout << "register:";
        for (int r = 0; r < 20; ++r)
            if (!totali_demo::reparto(r).isZero())
                std::cout << " R" << r << "=" << totali_demo::reparto(r).toDecimalText().toStdString();
        for (const char* k : {"CONTANTE", "ASSEGNI", "CARTECREDITO", "BANCOMAT", "CREDITO", "TOTALE3"})
            if (!totali_demo::pagamento(QString::fromLatin1(k)).isZero())
                std::cout << " " << k << "="
                          << totali_demo::pagamento(QString::fromLatin1(k)).toDecimalText().toStdString();
        std::cout << "\n";
    }

    std::unique_ptr<frmVendita> finestra;
    bool m_racconta = false;
    int m_annullati = 0; // documents the archive cancelled
    std::map<T, int> m_premuti; // the keys pressed, by kind

private:
    QString m_connessione;
    QStringList m_prefissi;
    EffettiVendita m_effetti;
    bool m_avvisaNonDisponibili = false;
    Istantanea m_ordini;      // the customer orders the day starts with
    Istantanea m_righeOrdini; // and their rows
    Istantanea m_numeratori;
    Istantanea m_negozi; // the store's closure number
    int32_t m_chiusura = 0;
    Istantanea m_magazzino;
    QTemporaryDir m_programma;
    FakeSerialControl m_porta;
    std::unique_ptr<RegisterHostSemplice> m_host;
    std::unique_ptr<ClockGuard> m_orologio;
};

// The fixed sequences: each holds the books once its fault is mended.
TEST_P(SequenzeVendita, FixedSequencesKeepTheBooks) {
    for (const bool rt : {true, false}) {
        bool primo = true;
        for (const CasoFisso& c : kCasiFissi) {
            if (c.rt != rt) continue;
            if (primo) registratore(rt);
            primo = false;
            const Esito e = esegui(rt, sequenza(QString::fromUtf8(c.tasti)));
            EXPECT_FALSE(e.fallita())
                << c.nome << "\n"
                << racconto(rt ? "RT" : "MF", QStringLiteral("fixed sequence"), e).toStdString();
        }
    }
}

TEST_P(SequenzeVendita, SequencesDrawnFromSeedsKeepTheBooksOnAnRtRegister) {
    sequenzeEstratte(true);
}

TEST_P(SequenzeVendita, SequencesDrawnFromSeedsKeepTheBooksOnAnMfRegister) {
    sequenzeEstratte(false);
}

BN_ON_BOTH_ENGINES(SequenzeVendita);

} // namespace
} // namespace bn::test
