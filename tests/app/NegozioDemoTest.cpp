// The demo shop of scripts/run, loaded into a fresh database, carries a
// whole day at the till through the windows: a receipt sold by code and by
// barcode and paid in cash with change, an invoice to the company customer
// with its e-invoice (checked against the schema), and the day's closure on
// the simulated register. The same day fails when the data set lacks a
// piece the till needs. The demo restaurant serves a table from the order
// to the bill in the same way.
#include "app/NegozioDemo.h"

#include "app/StartupServices.h"
#include "base/Clock.h"
#include "cash/frmIncassi.h"
#include "components/vistora/frmReport.h"
#include "core/CodiceFiscale.h"
#include "core/CommonHelpers.h"
#include "core/ConfigParams.h"
#include "core/Ean13.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ModelliStampa.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StartupSettings.h"
#include "core/StampeDocumenti.h"
#include "core/StoreRecord.h"
#include "db/Recordset.h"
#include "db/schema/NewDatabase.h"
#include "documents/InstallaStampe.h"
#include "einvoice/TabelleFE.h"
#include "register/ModelTable.h"
#include "reports/lists/ReportListe.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "sales/DopoSalvataggio.h"
#include "sales/TavoloCorrente.h"
#include "sales/frmVendita.h"
#include "sales/restaurant/frmKeys.h"
#include "sales/salva/Stadi.h"
#include "shell/PrintDocument.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestProcesses.h"
#include "widgets/Stampanti.h"
#include "widgets/stMultiButton.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

namespace bn::fe::test {
namespace {

const QString kDatiDemo = QStringLiteral(BN_SOURCE_DIR "/app/demo/negozio.sql");
const QString kDatiRistorante = QStringLiteral(BN_SOURCE_DIR "/app/demo/ristorante.sql");

// The data set as a file, with the statements that fill some tables left out.
QString copiaSenza(const QString& cartella, const QStringList& tabelle, const QString& dati = kDatiDemo) {
    QFile f(dati);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList tenute;
    bool salta = false;
    for (const QString& riga : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        for (const QString& t : tabelle)
            if (riga.startsWith(QStringLiteral("INSERT INTO ") + t + QLatin1Char(' '))) salta = true;
        if (!salta) tenute << riga;
        if (riga.trimmed().endsWith(QLatin1Char(';'))) salta = false;
    }
    const QString copia = cartella + QStringLiteral("senza.sql");
    QFile out(copia);
    if (!out.open(QIODevice::WriteOnly)) return {};
    out.write(tenute.join(QLatin1Char('\n')).toUtf8());
    return copia;
}

QStringList colonna(const QTreeWidget* l, int c) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        out << l->topLevelItem(i)->text(c);
    return out;
}

// Answers every box as a cashier following the day would, and writes down
// what was shown: the closure is confirmed, every other question given up.
class Risposte {
public:
    Risposte() {
        m_sistema = setSystemMessageHandler([this](const SystemMessage& m) { return rispondi(m); });
        m_libreria = setLibraryBoxTestHook([this](const SystemMessage& m) { return rispondi(m); });
    }
    ~Risposte() {
        setSystemMessageHandler(std::move(m_sistema));
        setLibraryBoxTestHook(std::move(m_libreria));
    }
    QStringList mostrati;

private:
    int rispondi(const SystemMessage& m) {
        mostrati << m.text;
        if (m.text.contains(QStringLiteral("confermi chiusura fiscale"))) return mb::Yes;
        if (m.text.contains(QStringLiteral("Il tavolo è libero?"))) return mb::Yes;
        return giveUpAnswer(m.buttons);
    }
    SystemMessageHandler m_sistema, m_libreria;
};

// A fresh database of the test's engine with the demo shop loaded, as the
// first start of the demo installation leaves it, on store 001, register 1,
// the simulated register driven in-process.
class NegozioDemoTest : public bn::test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_programma.isValid());
        impostaCartellaProgramma(m_programma.path());
        CreaOggettiGlobali();
        gLog->setActive(false);
        gLog->setFileName(QString());
        m_stato = {gConnectionString, gMonopoli, gRistorazione, gModoRT, gOraChiusura, gNumeroChiusura};
        gMonopoli = false;
        gRistorazione = false;
        gModoRT = false;
        gOraChiusura = QDateTime(QDate(1899, 12, 31), QTime(7, 0));
        gFormatoValuta = QStringLiteral("#,##0.00");
        gNumeroRDC = 1;
        AbbandonaScontrino();
        tempiScambio() = TempiScambio{10, 3000, 500};
        tempiSalvataggio() = TempiSalvataggio{50, 50, 0};
        // No register configuration file: the simulated register works as
        // the demo installation's does, in RT mode.
        // Running, not frozen: the register waits count on it.
        Clock::setRunningFrom(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        // Start-up's services: the save's e-invoice check, the issuing after
        // the save and the document prints; the e-invoice dialogs are the
        // test's, and the invoice print goes to a PDF.
        registraAreeDelProgramma();
        InstallaStampeDocumenti();
        vistora::setPrinterHooks({[] { return QStringList{QStringLiteral("Ufficio")}; },
                                  [] { return QStringLiteral("Ufficio"); },
                                  [](QPrinter& p, const QString&) {
                                      p.setOutputFormat(QPrinter::PdfFormat);
                                      p.setOutputFileName(gDataPath + QStringLiteral("fattura.pdf"));
                                  }});
    }
    void TearDown() override {
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        m_host.reset();
        for (const VoceModello& m : TabellaModelli())
            RegistraDriver(m.numero, {});
        tempiScambio() = TempiScambio{};
        tempiSalvataggio() = TempiSalvataggio{};
        vistora::setPrinterHooks({});
        delete vistora::frmReport::current();
        setFinestreFE(nullptr);
        setCheckDatiFE(nullptr);
        serviziDopoSalvataggio() = {};
        stampeDocumenti() = {};
        std::tie(gConnectionString, gMonopoli, gRistorazione, gModoRT, gOraChiusura, gNumeroChiusura) =
            m_stato;
        Clock::reset();
        impostaCartellaProgramma(QString());
        QDir(settingsFolder()).removeRecursively();
        ServicesTest::TearDown();
    }

    // A demo database made as its first start makes it: the schema, the
    // data files, and the settings start-up reads for store 001 and the
    // simulated register. Null, with the reason in `problemi`, on a failure.
    std::unique_ptr<db::Connection> apriDemo(bn::test::TestDatabase& db, const QStringList& dati,
                                             QStringList& problemi) {
        std::unique_ptr<db::Connection> conn = db.connect();
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("001");
        if (!db::schema::prepareDatabase(*conn, ctx).ok) {
            problemi << QStringLiteral("schema");
            return nullptr;
        }
        const QString caricato = CaricaDatiDemo(*conn, dati);
        if (!caricato.isEmpty()) {
            problemi << caricato;
            return nullptr;
        }
        gConnectionString = db.connectionString();
        gDataPath = db.folder();
        gIniFile = gDataPath + QStringLiteral("banconova.ini");
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("Config"), QStringLiteral("CodPV"),
                    QStringLiteral("001"));
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"),
                    QStringLiteral("1"));
        return conn;
    }

    // The day on the demo shop loaded from `datiDemo` into `db`: what went
    // otherwise than a day at the till should go, empty when all went well.
    QStringList giornata(bn::test::TestDatabase& db, const QString& datiDemo) {
        QStringList problemi;
        const auto atteso = [&problemi](bool vero, const QString& cosa) {
            if (!vero) problemi << cosa;
            return vero;
        };
        std::unique_ptr<db::Connection> conn = apriDemo(db, {datiDemo}, problemi);
        if (!conn) return problemi;
        ImpostaIniApp();
        InstallaTabelleFE(gDataPath);
        InstallaModelliStampa(gDataPath);
        auto finestre = std::make_unique<FinestreFinte>();
        FinestreFinte* fin = finestre.get();
        setFinestreFE(std::move(finestre));
        Risposte risposte;
        if (!atteso(LeggiDatiPuntoVendita(*conn) == StoreRecordLoad::Loaded,
                    QStringLiteral("dati del negozio")))
            return problemi;
        m_host = std::make_unique<RegisterHostSemplice>(nullptr);
        impostaRegisterHost(m_host.get());
        m_host->reg()->setModelloRegistratore(0);
        auto* demo = dynamic_cast<DEMO*>(m_host->reg()->driver());
        if (!atteso(demo != nullptr, QStringLiteral("registratore simulato"))) return problemi;
        demo->AzzeraRicevute();

        {
            frmVendita w;
            w.resize(800, 544);
            w.show();
            const auto digita = [&w](const QString& testo) {
                QTest::keyClicks(w.txInput, testo);
                QTest::keyClick(w.txInput, Qt::Key_Return);
            };
            // Keys the codes in ("x" and a quantity: the quantity of the
            // last row, typed and given with the quantity key), pays in
            // cash and looks at the screen.
            const auto vendi = [&](const QStringList& codici, const QString& totale, const QString& contanti,
                                   const QString& resto) {
                for (const QString& codice : codici) {
                    if (!codice.startsWith(QLatin1Char('x'))) {
                        digita(codice);
                        continue;
                    }
                    QTest::keyClicks(w.txInput, codice.mid(1));
                    w.findChild<stMultiButton*>(QStringLiteral("cmdKeyNum_15"))->click();
                }
                atteso(w.lbTotale->text() == totale, QStringLiteral("totale ") + w.lbTotale->text());
                QTest::keyClicks(w.txInput, contanti);
                w.findChild<stMultiButton*>(QStringLiteral("stTot_0"))->click();
                atteso(w.lbResto->text() == resto, QStringLiteral("resto ") + w.lbResto->text());
                atteso(w.LV->topLevelItemCount() == 0, QStringLiteral("vendita rimasta sullo schermo"));
            };
            // A receipt: spaghetti and wine by code, water by its barcode,
            // a quarter of a kilo of ham, a white T-shirt in M by the
            // variant's barcode.
            vendi({QStringLiteral("PASTA"), QStringLiteral("8001234000127"), QStringLiteral("VINO"),
                   QStringLiteral("CRUDO"), QStringLiteral("x0,250"), QStringLiteral("8001234000226")},
                  QStringLiteral("28,71"), QStringLiteral("50"), QStringLiteral("21,29"));
            // An invoice to the company: a pot by code, spaghetti by barcode.
            w.findChild<stMultiButton*>(QStringLiteral("cmdFattura"))->click();
            w.vendita().impostaCliente({.scelto = true, .chiave = QStringLiteral("001|C0001")});
            vendi({QStringLiteral("PENTOLA"), QStringLiteral("8001234000011")}, QStringLiteral("21,19"),
                  QStringLiteral("50"), QStringLiteral("28,81"));
            atteso(fin->dialogo.mostrati.isEmpty(),
                   QStringLiteral("dati chiesti: ") + fin->dialogo.mostrati.join(';'));
        }

        // Stored: after the opening stock's documents, the receipt and the
        // invoice, the change given back in cash. Decimals written alike on
        // both engines (9.58, not 9.5800).
        const auto righe = [&conn](const QString& sql) {
            static const QRegularExpression numero(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
            QStringList out;
            try {
                db::Recordset rs;
                rs.open(sql, *conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
                for (; !rs.eof(); rs.moveNext()) {
                    QStringList valori;
                    for (int i = 0; i < rs.fieldCount(); ++i) {
                        QString v = rs.value(rs.fieldName(i)).toString();
                        if (numero.match(v).hasMatch()) v = QString::number(v.toDouble(), 'g', 12);
                        valori << v;
                    }
                    out << valori.join(QLatin1Char('|'));
                }
            } catch (const RuntimeError& e) {
                out << e.description();
            }
            return out;
        };
        atteso(
            righe(QStringLiteral("SELECT TV_TIPODOC, TV_CLIENTE, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                                 "WHERE TV_CODPV='001' ORDER BY TV_ID")) ==
                QStringList({QStringLiteral("I||0"), QStringLiteral("I||0"), QStringLiteral("S||28.71"),
                             QStringLiteral("F|C0001|21.19")}),
            QStringLiteral("documenti ") +
                righe(QStringLiteral(
                          "SELECT TV_TIPODOC, TV_CLIENTE, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"))
                    .join(';'));
        const QStringList cassa = righe(QStringLiteral("SELECT CA_TOTALE, CA_IMPORTO, CASE WHEN CA_PAGATO <> "
                                                       "0 THEN 'pagato' ELSE 'aperto' END FROM CASSA "
                                                       "WHERE CA_CODPV='001' ORDER BY CA_ID"));
        atteso(cassa == QStringList({QStringLiteral("0|50|pagato"), QStringLiteral("9999|-21.29|pagato"),
                                     QStringLiteral("0|50|pagato"), QStringLiteral("9999|-28.81|pagato")}),
               QStringLiteral("cassa ") + cassa.join(';'));

        // The stock: the ham by its weight, the T-shirt in the variant sold
        // and not in the other colour.
        const QStringList magazzino = righe(QStringLiteral(
            "SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV='001' AND "
            "(MG_CODART='CRUDO' OR (MG_CODART='TSHIRT' AND MG_SPECIF1='M')) ORDER BY MG_CODART, MG_SPECIF2"));
        atteso(magazzino == QStringList({QStringLiteral("CRUDO|||8.25"), QStringLiteral("TSHIRT|M|BI|7"),
                                         QStringLiteral("TSHIRT|M|NE|8")}),
               QStringLiteral("magazzino ") + magazzino.join(';'));

        // The e-invoice: the file the invoice records, valid for the schema.
        const QString cartella = gDataPath + QStringLiteral("DOCUMENTIELETTRONICI/");
        const QStringList file = QDir(cartella).entryList({QStringLiteral("*.xml")});
        if (atteso(file.size() == 1, QStringLiteral("fatture elettroniche ") + file.join(';'))) {
            int esito = -1;
            const QString validazione = bn::test::runProgram(
                QStringLiteral("xmllint"),
                {QStringLiteral("--nonet"), QStringLiteral("--noout"), QStringLiteral("--schema"),
                 QStringLiteral(BN_EINVOICE_SCHEMA), cartella + file[0]},
                &esito);
            atteso(esito == 0, QStringLiteral("schema: ") + validazione);
        }
        atteso(QFile::exists(gDataPath + QStringLiteral("fattura.pdf")),
               QStringLiteral("fattura non stampata"));

        // The day's takings, cash net of the change, and the closure.
        {
            frmIncassi w;
            w.selezionaScheda(QStringLiteral("chiusure"));
            const QStringList tipi = colonna(w.LVTotali, 5);
            const qsizetype contanti = tipi.indexOf(QStringLiteral("0"));
            atteso(contanti >= 0 && colonna(w.LVTotali, 3).value(contanti) == QStringLiteral("49,90"),
                   QStringLiteral("incassi ") + colonna(w.LVTotali, 1).join(';') + QStringLiteral(" / ") +
                       colonna(w.LVTotali, 3).join(';') + QStringLiteral(" / ") +
                       colonna(w.LVTotali, 4).join(';') + QStringLiteral(" / ") +
                       colonna(w.LVTotali, 5).join(';') + QStringLiteral(" / ") +
                       colonna(w.LVTotali, 2).join(';') + QStringLiteral(" / ") +
                       colonna(w.LVTotali, 0).join(';'));
            w.cmdChiusura->Click();
        }
        atteso(demo->RicevuteTesto().contains(QStringLiteral("InviaChiusuraFiscale()")),
               QStringLiteral("chiusura non inviata al registratore"));
        atteso(righe(QStringLiteral("SELECT N_CHIUSURA FROM NEGOZI WHERE CODPV='001'")) != QStringList{"0"},
               QStringLiteral("chiusura non registrata"));

        // What the cashier was told along the way.
        QStringList attesi{
            QStringLiteral("Registratore simulato"), QStringLiteral("Creato documento elettronico in "),
            QStringLiteral("confermi chiusura fiscale"), QStringLiteral("Chiusura fiscale effettuata")};
        bool come = risposte.mostrati.size() == attesi.size();
        for (qsizetype i = 0; come && i < attesi.size(); ++i)
            come = risposte.mostrati[i].contains(attesi[i]);
        atteso(come, QStringLiteral("messaggi: ") + risposte.mostrati.join(QStringLiteral(" / ")));
        return problemi;
    }

    QTemporaryDir m_programma;
    std::unique_ptr<RegisterHostSemplice> m_host;
    std::tuple<QString, bool, bool, bool, QDateTime, int32_t> m_stato;
    StoreGuard m_store;
};

TEST_P(NegozioDemoTest, ADayAtTheTillOnTheDemoShop) {
    const QStringList problemi = giornata(tdb(), kDatiDemo);
    EXPECT_TRUE(problemi.isEmpty()) << problemi.join(QLatin1Char('\n')).toStdString();
}

TEST_P(NegozioDemoTest, TheDayFailsWithoutAPieceOfTheShop) {
    const struct {
        const char* manca;
        QStringList tabelle;
    } casi[] = {
        {"tipi di pagamento", {QStringLiteral("RDC_TOTALI")}},
        {"reparti del registratore", {QStringLiteral("RDC_REPARTI")}},
        {"codici IVA", {QStringLiteral("IVA")}},
        {"articoli", {QStringLiteral("ARTICOLI")}},
        {"barcode delle varianti", {QStringLiteral("BARCODE")}},
        {"clienti", {QStringLiteral("CLIFOR")}},
    };
    for (const auto& c : casi) {
        bn::test::TestDatabase db(GetParam());
        ASSERT_TRUE(db.problem().isEmpty()) << db.problem().toStdString();
        const QString copia = copiaSenza(db.folder(), c.tabelle);
        ASSERT_FALSE(copia.isEmpty());
        EXPECT_FALSE(giornata(db, copia).isEmpty()) << "without " << c.manca;
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        m_host.reset();
    }
}

// The codes a cashier types and scans are whole: every barcode's check
// digit, the company's VAT number and the private customer's tax code.
TEST_P(NegozioDemoTest, TheDemoCodesCheckOut) {
    ASSERT_EQ(CaricaDatiDemo(conn(), kDatiDemo), QString());
    const QStringList barcode =
        rows(QStringLiteral("SELECT AR_BARCODE FROM ARTICOLI UNION ALL SELECT BC_BARCODE FROM BARCODE"));
    EXPECT_GE(barcode.size(), 20);
    for (QString b : barcode)
        EXPECT_TRUE(b.size() == 13 && VerificaEan13(b)) << b.toStdString();
    for (const QString& r : rows(QStringLiteral("SELECT CF_CODICE, CF_CF_PIVA, CF_CODFISC FROM CLIFOR"))) {
        const QStringList v = r.split(QLatin1Char('|'));
        if (!v[1].isEmpty()) {
            EXPECT_EQ(ControllaPartitaIva(v[1]), QString()) << r.toStdString();
        }
        QString cf = v[2];
        if (cf.size() == 16) {
            EXPECT_EQ(ControllaCodiceFiscale(cf), QString()) << r.toStdString();
        }
    }
    EXPECT_EQ(ControllaPartitaIva(scalar(QStringLiteral("SELECT PARTITAIVA FROM NEGOZI")).toString()),
              QString());
}

// The opening stock comes with its documents: the stock rebuilt from the
// movements is the stock on hand, variant by variant, and the stock at a
// date shows CAFFE's 36, not the sales alone.
TEST_P(NegozioDemoTest, TheOpeningStockHasItsDocuments) {
    ASSERT_EQ(CaricaDatiDemo(conn(), kDatiDemo), QString());
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT M.MG_CODART, M.MG_SPECIF1, M.MG_SPECIF2 FROM MAGAZZINO M WHERE M.MG_Q_ESI <> COALESCE(("
                  "SELECT SUM(R.RV_QUANTITA * C.CA_M_Q_ESI) FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T "
                  "ON T.TV_CODPV = R.RV_CODPV AND T.TV_ID = R.RV_ID INNER JOIN CAUSALIMAGAZZINO C ON "
                  "C.CA_CODICE = T.TV_CAUSALE WHERE R.RV_CODART = M.MG_CODART AND R.RV_SPECIF1 = M.MG_SPECIF1 "
                  "AND R.RV_SPECIF2 = M.MG_SPECIF2), 0)")),
              QStringList());
    const QString negozio = gCodPV;
    gCodPV = QStringLiteral("001");
    liste::ReportMagazzino r;
    const bool letto = liste::GiacenzeInData(conn(), QDate(2100, 1, 1), liste::Costo::Medio, r);
    gCodPV = negozio;
    ASSERT_TRUE(letto);
    QStringList giacenze;
    for (const QVariantList& v : r.righe)
        if (v[0].toString() == QLatin1String("CAFFE") || v[0].toString() == QLatin1String("TSHIRT"))
            giacenze << v[0].toString() + QLatin1Char('|') + v[2].toString();
    EXPECT_EQ(giacenze.join(';'), QStringLiteral("CAFFE|36;TSHIRT|36"));
}

// A payment the takings keep out of the drawer (a card, a credit, a return
// voucher) is not booked on the register as cash: the register's day totals
// would count money the drawer never took.
TEST_P(NegozioDemoTest, WhatIsNotInTheDrawerIsNotCashOnTheRegister) {
    ASSERT_EQ(CaricaDatiDemo(conn(), kDatiDemo), QString());
    const QStringList fuori =
        rows(QStringLiteral("SELECT TOT_ID, TOT_TOTALE FROM RDC_TOTALI WHERE TOT_IN_CASSA=0"));
    EXPECT_GE(fuori.size(), 3);
    for (const QString& r : fuori)
        EXPECT_NE(r.section(QLatin1Char('|'), 1), QStringLiteral("CONTANTE")) << r.toStdString();
}

// Several data sets load in one transaction: one that cannot be read or
// that breaks leaves nothing of the others, and the message names it.
TEST_P(NegozioDemoTest, TheDataSetsLoadWholeOrNotAtAll) {
    const QString rotto = tdb().folder() + QStringLiteral("rotto.sql");
    {
        QFile f(rotto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-- a data set with a fault on its third line\n"
                "INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE) VALUES ('ANT', 'Antipasti');\n"
                "INSERT INTO NESSUNA_TABELLA (X) VALUES (1);\n");
    }
    const struct {
        const char* caso;
        QStringList file;
        QString messaggio;
        int articoli;
    } casi[] = {
        {"shop and restaurant", {kDatiDemo, kDatiRistorante}, QString(), 42},
        {"a missing file", {kDatiDemo, tdb().folder() + QStringLiteral("manca.sql")},
         QStringLiteral("dati dimostrativi non leggibili: ") + tdb().folder() + QStringLiteral("manca.sql"), 0},
        {"a broken statement", {kDatiDemo, rotto}, QStringLiteral("(") + rotto + QStringLiteral(", riga 3)"), 0},
    };
    for (const auto& c : casi) {
        bn::test::TestDatabase db(GetParam());
        ASSERT_TRUE(db.problem().isEmpty()) << db.problem().toStdString();
        std::unique_ptr<db::Connection> nuovo = db.connect();
        db::UpgradeContext ctx;
        ctx.codPV = QStringLiteral("001");
        ASSERT_TRUE(db::schema::prepareDatabase(*nuovo, ctx).ok);
        const QString esito = CaricaDatiDemo(*nuovo, c.file);
        EXPECT_EQ(esito.isEmpty(), c.messaggio.isEmpty()) << c.caso << ": " << esito;
        EXPECT_TRUE(esito.contains(c.messaggio)) << c.caso << ": " << esito;
        EXPECT_EQ(nuovo->scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICOLI")).toInt(), c.articoli) << c.caso;
        EXPECT_EQ(nuovo->scalar(QStringLiteral("SELECT COUNT(*) FROM CATMER1")).toInt(), c.articoli ? 5 : 0)
            << c.caso;
    }
    EXPECT_EQ(FileDatiDemo(QStringLiteral("/a/negozio.sql; /a/ristorante.sql;")),
              (QStringList{"/a/negozio.sql", "/a/ristorante.sql"}));
}

BN_ON_BOTH_ENGINES(NegozioDemoTest);

// The demo restaurant of scripts/run (BN_DEMO=ristorante): the demo shop and
// the restaurant's own data set in a fresh database, restaurant mode on as
// its banconova.ini sets it. A table is served through the windows as a
// waiter and a cashier would: ordered from the menu by touch, its first
// course sent to the kitchen and the bar, a dessert added, the pre-bill,
// the bill paid in cash with change at the till, the table free again.
class RistoranteDemoTest : public NegozioDemoTest {
protected:
    void SetUp() override {
        NegozioDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        bn::frmKeys = {};
        // No printer on this machine: the tickets go to the preview, where
        // the test reads their text.
        impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
        setAnteprimaHook([this](const QString& titolo, const std::function<void(QPrinter&)>& disegna) {
            const QString pdf = gDataPath + QStringLiteral("anteprima.pdf");
            {
                QPrinter p(QPrinter::HighResolution);
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(pdf);
                disegna(p);
            }
            int esito = -1;
            const QString testo =
                bn::test::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                                    pdf, QStringLiteral("-")},
                                     &esito);
            // The rules between the parts are no text of the ticket.
            static const QRegularExpression riga(QStringLiteral("-{5,}"));
            QStringList righe;
            for (const QString& r : testo.split(QLatin1Char('\n'))) {
                const QString t = QString(r).replace(riga, QStringLiteral(" ")).simplified();
                if (!t.isEmpty()) righe << t;
            }
            m_anteprime << titolo + QStringLiteral(": ") + righe.join(QStringLiteral(" / "));
        });
    }
    void TearDown() override {
        delete ristorante::frmKeys::istanza();
        bn::frmKeys = {};
        setAnteprimaHook({});
        impostaElencoStampanti({});
        if (gConfigParams)
            if (ConfigParam* p = gConfigParams->Item(QStringLiteral("ristorazione"))) p->setValue(QString());
        NegozioDemoTest::TearDown();
    }

    // The evening on the demo restaurant loaded from `dati` into `db`: what
    // went otherwise than serving a table should go, empty when all went
    // well.
    QStringList serata(bn::test::TestDatabase& db, const QStringList& dati) {
        QStringList problemi;
        const auto atteso = [&problemi](bool vero, const QString& cosa) {
            if (!vero) problemi << cosa;
            return vero;
        };
        std::unique_ptr<db::Connection> conn = apriDemo(db, dati, problemi);
        if (!conn) return problemi;
        // The demo restaurant's own setting.
        writeProfileString(QStringLiteral("PARAMETRI"), QStringLiteral("ristorazione"), QStringLiteral("1"), gIniFile);
        ImpostaIniApp();
        CaricaParametri();
        AssegnaParametri();
        InstallaModelliStampa(gDataPath);
        Risposte risposte;
        if (!atteso(LeggiDatiPuntoVendita(*conn) == StoreRecordLoad::Loaded, QStringLiteral("dati del negozio")))
            return problemi;
        m_host = std::make_unique<RegisterHostSemplice>(nullptr);
        impostaRegisterHost(m_host.get());
        m_host->reg()->setModelloRegistratore(0);
        auto* demo = dynamic_cast<DEMO*>(m_host->reg()->driver());
        if (!atteso(demo != nullptr, QStringLiteral("registratore simulato"))) return problemi;
        demo->AzzeraRicevute();

        const auto righe = [&conn](const QString& sql) {
            QStringList out;
            try {
                db::Recordset rs;
                rs.open(sql, *conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
                for (; !rs.eof(); rs.moveNext()) {
                    QStringList valori;
                    for (int i = 0; i < rs.fieldCount(); ++i) {
                        const QVariant v = rs.value(rs.fieldName(i));
                        valori << (v.typeId() == QMetaType::QString || v.isNull()
                                       ? v.toString()
                                       : QString::number(v.toDouble(), 'g', 12));
                    }
                    out << valori.join(QLatin1Char('|'));
                }
            } catch (const RuntimeError& e) {
                out << e.description();
            }
            return out;
        };
        const QString ordineTavolo5 = QStringLiteral(
            "SELECT RV_RIGA, RV_CODART, RV_QUANTITA, RV_DESCBREVE, RV_CODPROMO FROM MOVIMENTI_RIGHE "
            "INNER JOIN MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID "
            "WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO='005' ORDER BY RV_RIGA");

        frmVendita w;
        w.resize(800, 544);
        w.show();
        if (!atteso(w.cmdTavoli->isVisibleTo(&w), QStringLiteral("tasto TAVOLI nascosto"))) return problemi;
        w.cmdTavoli->click();
        ristorante::frmKeys* k = ristorante::frmKeys::istanza();
        if (!atteso(k && k->isVisible(), QStringLiteral("mappa dei tavoli non aperta"))) return problemi;
        const auto colori = [k](std::initializer_list<int> tavoli) {
            QStringList out;
            for (int t : tavoli) out << QStringLiteral("%1:%2").arg(t).arg(k->cmdKey[t - 1]->ForeColor());
            return out;
        };
        atteso(colori({2, 5, 7, 12}) == QStringList({QStringLiteral("2:255"), QStringLiteral("5:32512"),
                                                       QStringLiteral("7:255"), QStringLiteral("12:2146287")}),
               QStringLiteral("mappa ") + colori({2, 5, 7, 12}).join(' '));

        // Table 5: two first courses and a wine from the menu, by touch.
        const auto tocca = [k, &atteso](const QString& voce) {
            const QList<QTreeWidgetItem*> trovati = k->TV->findItems(voce, Qt::MatchExactly | Qt::MatchRecursive);
            if (!atteso(trovati.size() == 1, QStringLiteral("nel menu: ") + voce)) return;
            k->TV->scrollToItem(trovati[0]);
            QApplication::processEvents();
            QTest::mouseClick(k->TV->viewport(), Qt::LeftButton, {}, k->TV->visualItemRect(trovati[0]).center());
        };
        QTest::mouseClick(k->cmdKey[4], Qt::LeftButton);
        atteso(k->CurTable == 5, QStringLiteral("tavolo aperto ") + QString::number(k->CurTable));
        k->cmdModificaComanda->click();
        for (const QString& voce : {QStringLiteral("Primi"), QStringLiteral("Spaghetti alla carbonara"),
                                    QStringLiteral("Risotto alla milanese"), QStringLiteral("Bevande"),
                                    QStringLiteral("Vino rosso della casa 0,5 l")})
            tocca(voce);
        k->cmdModificaComanda->click();
        const QStringList ordinato = righe(ordineTavolo5);
        atteso(ordinato == QStringList({QStringLiteral("100||0|PORTATA 1|0"), QStringLiteral("200|CARBONARA|1|CARBONARA|0"),
                                        QStringLiteral("300|RISOTTO|1|RISOTTO MILANESE|0"),
                                        QStringLiteral("400|VINOCASA|1|VINO CASA 0,5|0")}),
               QStringLiteral("comanda salvata ") + ordinato.join(';'));

        // The first course to the kitchen and the bar, each its own dishes.
        m_anteprime.clear();
        k->cmdAvviaPortata->click();
        atteso(m_anteprime == QStringList({QStringLiteral("Comanda CUCINA: Tavolo 5 / PORTATA 1 / 1 - CARBONARA / "
                                                          "1 - RISOTTO MILANESE"),
                                           QStringLiteral("Comanda BAR: Tavolo 5 / PORTATA 1 / 1 - VINO CASA 0,5")}),
               QStringLiteral("comande ") + m_anteprime.join(';'));
        QStringList segni;
        for (const QString& r : righe(ordineTavolo5)) segni << r.section(QLatin1Char('|'), 4);
        atteso(segni == QStringList(4, QStringLiteral("-1")), QStringLiteral("portata inviata ") + segni.join(' '));

        // A dessert in a second course, then the pre-bill on the register.
        k->cmdModificaComanda->click();
        k->cmdNuovaPortata->click();
        tocca(QStringLiteral("Tiramisù"));
        k->cmdModificaComanda->click();
        atteso(righe(ordineTavolo5).size() == 6, QStringLiteral("dolce ") + righe(ordineTavolo5).join(';'));
        atteso(k->lbTotale->text() == QStringLiteral("39,00"), QStringLiteral("conto ") + k->lbTotale->text());
        k->cmdPreconto->click();
        atteso(righe(QStringLiteral("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                    "TV_TAVOLO='005'")) == QStringList{QStringLiteral("P")},
               QStringLiteral("preconto non registrato"));
        const QString ricevute = demo->RicevuteTesto().join(QLatin1Char('\n'));
        atteso(ricevute.contains(QStringLiteral("TAVOLO 5")), QStringLiteral("preconto non stampato: ") + ricevute);

        // The bill to the till, paid in cash with change; the table is free
        // and the sale carries its number.
        k->cmdConto->click();
        atteso(!k->isVisible() && w.lbTotale->text() == QStringLiteral("39,00"),
               QStringLiteral("alla cassa ") + w.lbTotale->text());
        QTest::keyClicks(w.txInput, QStringLiteral("50"));
        w.findChild<stMultiButton*>(QStringLiteral("stTot_0"))->click();
        atteso(w.lbResto->text() == QStringLiteral("11,00"), QStringLiteral("resto ") + w.lbResto->text());
        // Beside the opening stock's inventory documents.
        atteso(righe(QStringLiteral("SELECT TV_TIPODOC, TV_TAVOLO, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE "
                                    "WHERE TV_TIPODOC<>'I' AND (TV_TIPODOC<>'V' OR TV_TAVOLO='005')")) ==
                   QStringList{QStringLiteral("S|5|39")},
               QStringLiteral("documenti ") +
                   righe(QStringLiteral("SELECT TV_TIPODOC, TV_TAVOLO, TV_TOTALEDOCUMENTO, TV_STATO FROM "
                                        "MOVIMENTI_TESTATE")).join(';'));
        w.cmdTavoli->click();
        atteso(k->isVisible() && colori({5}) == QStringList{QStringLiteral("5:32512")} &&
                   k->cmdKey[4]->property("Tag").toString().isEmpty(),
               QStringLiteral("tavolo 5 non libero ") + colori({5}).join(' '));
        atteso(colori({2, 7, 12}) == QStringList({QStringLiteral("2:255"), QStringLiteral("7:255"),
                                                    QStringLiteral("12:2146287")}),
               QStringLiteral("gli altri tavoli ") + colori({2, 7, 12}).join(' '));

        // What the waiter and the cashier were told along the way.
        const QStringList attesi{QStringLiteral("Registratore simulato"), QStringLiteral("Il tavolo è libero?")};
        bool come = risposte.mostrati.size() == attesi.size();
        for (qsizetype i = 0; come && i < attesi.size(); ++i)
            come = risposte.mostrati[i].contains(attesi[i]);
        atteso(come, QStringLiteral("messaggi: ") + risposte.mostrati.join(QStringLiteral(" / ")));
        return problemi;
    }

    QStringList m_anteprime;
};

TEST_P(RistoranteDemoTest, ATableServedFromOrderToBill) {
    const QStringList problemi = serata(tdb(), {kDatiDemo, kDatiRistorante});
    EXPECT_TRUE(problemi.isEmpty()) << problemi.join(QLatin1Char('\n')).toStdString();
}

TEST_P(RistoranteDemoTest, TheEveningFailsWithoutAPieceOfTheRestaurant) {
    // What the walk meets first without each piece.
    const struct {
        const char* manca;
        QStringList tabelle;
        const char* sintomo;
    } casi[] = {
        {"menu (categorie)", {QStringLiteral("CATMER1")}, "nel menu: Primi"},
        {"piatti", {QStringLiteral("ARTICOLI")}, "nel menu: Spaghetti alla carbonara"},
        {"stampanti di servizio", {QStringLiteral("PRINTERS")}, "comande"},
    };
    for (const auto& c : casi) {
        bn::test::TestDatabase db(GetParam());
        ASSERT_TRUE(db.problem().isEmpty()) << db.problem().toStdString();
        const QString copia = copiaSenza(db.folder(), c.tabelle, kDatiRistorante);
        ASSERT_FALSE(copia.isEmpty());
        const QString problemi = serata(db, {kDatiDemo, copia}).join(QLatin1Char('\n'));
        EXPECT_TRUE(problemi.contains(QLatin1String(c.sintomo))) << "without " << c.manca << ": " << problemi;
        delete ristorante::frmKeys::istanza();
        bn::frmKeys = {};
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        m_host.reset();
    }
}

BN_ON_BOTH_ENGINES(RistoranteDemoTest);

} // namespace
} // namespace bn::fe::test
