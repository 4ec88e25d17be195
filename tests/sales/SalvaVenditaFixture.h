/*
 * Builds everything a saved sale touches and tears it down again, so each test starts from the
 * same shop, clock and switches. SetUp fills the database first and makes the sale model last; the
 * helpers then put rows, payments and a customer on that model, pick a register mode, and save.
 * Results are read back as plain rows of text, which lets one expected list serve both database
 * engines. Much of the state is program-wide (globals, register host, driver table, wait times,
 * clock), so whatever SetUp or a helper changes there has to be undone in TearDown. A register
 * mode must be chosen before the save that is to use it.
 */
#pragma once

// A till for the save of a sale: the schema-ready database on both engines,
// a sale model on it, clean settings, a program folder, the register host on
// a recording port, and the three register modes at hand (none, the
// simulated register in-process or a scripted driver, the register program
// played by bn_register_sim).
#include "sales/Vendita.h"
#include "sales/salva/SalvaVendita.h"

#include "core/Translation.h"
#include "documents/AnnullaVendita.h"
#include "sales/salva/Stadi.h"

#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "base/DateSerial.h"
#include "base/VbFormat.h"
#include "db/TableLocks.h"
#include "register/ModelTable.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"
#include "register/drivers/demo/DEMO.h"
#include "tests/register/RegisterFakes.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace bn::test {

// Amounts are given as decimal text with a point, so a price in a test never passes through a
// binary floating-point value.
inline Currency euro(const char* testo) { return Currency::fromDecimalText(QString::fromLatin1(testo)); }

// The separate register program, a process of its own.
class ProgrammaRegistratore {
public:
    // A failed start is only remembered, after a wait of up to ten seconds; the caller has to ask
    // avviato().
    explicit ProgrammaRegistratore(const QStringList& args) {
        m_process.start(QStringLiteral(BN_REGISTER_SIM), args);
        m_avviato = m_process.waitForStarted(10000);
    }
    // A program still waiting for its document would outlive the test, so it is killed and given
    // five seconds to go.
    ~ProgrammaRegistratore() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool avviato() const { return m_avviato; }

private:
    QProcess m_process;
    bool m_avviato = false;
};

class SalvaVenditaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it is
        // checked here. A derived SetUp has to repeat the check after calling this one.
        if (IsSkipped() || HasFatalFailure()) return;
        QDir(settingsFolder()).removeRecursively();
        ASSERT_TRUE(m_programma.isValid() && m_archivio.isValid());
        impostaCartellaProgramma(m_programma.path());
        CreaOggettiGlobali();
        gLog->setActive(false);
        gLog->setFileName(QString());
        // Taken before the assignments below, so that rimetti() brings back the values from before
        // the test. A switch added below is put back only if Globali has a member for it, in both
        // leggi() and rimetti().
        m_globali = Globali::leggi();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gNumeroRDC = 1;
        gModoRT = false;
        gStampaSNF = false;
        gXML7 = false;
        gMonopoli = false;
        gMonopoliRep = {};
        gCarteMultiuso = false;
        gCheckMaxTotale = false;
        gRistorazione = false;
        gLCD = false;
        gPrefissoCardScalare = QStringLiteral("997");
        gPrefissoBuoniReso = QStringLiteral("998");
        gPrefissoFidelity = QStringLiteral("040");
        gLetteraleFatture = QStringLiteral("A");
        gNumeroUltimoScontrino = 0;
        gNumeroChiusura = 0;
        gMatricolaRDC.clear();
        gRitardoRigaRDC = 0;
        AbbandonaScontrino();
        // Program-wide waits, changed through the references these functions return; TearDown
        // assigns default-made objects, not the values found here.
        tempiScambio() = TempiScambio{10, 3000, 500};
        tempiSalvataggio() = TempiSalvataggio{50, 50, 0};
        host = std::make_unique<RegisterHostSemplice>(&porta);
        impostaRegisterHost(host.get());
        ASSERT_TRUE(writeProfileString(QStringLiteral("CONFIG"), QStringLiteral("IN_RT_MODE"), QStringLiteral("0"),
                                       m_programma.path() + QStringLiteral("/TILLBOX2.INI")));
        ASSERT_TRUE(writeProfileString(QStringLiteral("GENERALE"), QStringLiteral("ATTESAFILENUMEROSCONTRINO"),
                                       QStringLiteral("1"), gDataPath + QStringLiteral("tavoro.ini")));
        // Running, not frozen: the register waits count on it.
        m_orologio = std::make_unique<ClockGuard>();
        // The date lies after 2 May 2024, the day of the receipt resoDiScontrino() writes, so a
        // return refers to an earlier day.
        Clock::setRunningFrom(QDateTime(QDate(2024, 5, 15), QTime(10, 30, 15)));

        // Emptied first, so that the ids, departments and rates are exactly those inserted below.
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        exec("DELETE FROM RDC_TOTALI");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22), (2, 'Iva 10', 10)");
        // RP_ALIVA repeats the rate of the IVA row RP_CODIVA points to (code 2 is 10, code 1 is
        // 22), so change both together. Departments count from 0 here, while RP_REPRDC counts from
        // 1.
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 2, 10, 1), (1, 'BEVANDE', 1, 22, 2), (2, 'VARIE', 2, 10, 3)");
        // TOT_ID is the payment type given to paga(): 0 is cash and 3 the return voucher. CREDITO
        // alone has days to pay and TOT_PAGATO 0.
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO) VALUES "
             "(0, 'CONTANTI', 'CONTANTE', 0, 1), (1, 'CARTA', 'CARTACREDITO', 0, 1), "
             "(2, 'CREDITO', 'CREDITO', 30, 0), (3, 'BUONO', 'T3', 0, 1)");
        // One A1 and one A2 make 2 + 3.5 = 5.50, a total other tests count on.
        art("A1", "Pasta di semola", "2", 0, 2);
        art("A2", "Vino rosso", "3.5", 1, 1);
        art("KIT", "Cesto", "10", 2, 2);
        art("C1", "Formaggio", "0", 2, 2);
        exec("UPDATE ARTICOLI SET AR_HASDB=1 WHERE AR_CODICE='KIT'");
        // Selling one KIT also writes a row for its component: three C1, with the row number just
        // after the kit's, such as 400 and 401.
        exec("INSERT INTO DB (DB_CODICE, DB_COMPONENTE, DB_QUANTITA, DB_PREZZO) VALUES ('KIT', 'C1', 3, 4)");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CF_PIVA, CF_CODFISC) "
             "VALUES ('NEG1', 'C0001', 'Rossi', 'Maria', 1, '01234567890', 'RSSMRA80A41H501U')");

        // Made after the inserts, so that the departments it loads are the three above.
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
    }

    void TearDown() override {
        // The sale works on conn(), so it goes before the base's TearDown. The host is likewise
        // withdrawn from the program before it is destroyed, or the program would keep a dangling
        // pointer.
        vendita.reset();
        AbbandonaScontrino();
        impostaRegisterHost(nullptr);
        host.reset();
        // An empty factory replaces whatever was registered for each model in the table, so a fake
        // set up by finto() does not reach the next test.
        for (const VoceModello& m : TabellaModelli()) RegistraDriver(m.numero, {});
        tempiScambio() = TempiScambio{};
        tempiSalvataggio() = TempiSalvataggio{};
        m_globali.rimetti();
        m_orologio.reset();
        QDir(settingsFolder()).removeRecursively();
        impostaCartellaProgramma(QString());
        ServicesTest::TearDown();
    }

    // The short description is the first 12 characters: "Pasta di semola" becomes "Pasta di sem".
    // The cost is 1 for every article. The VAT code is not taken from the department, so the
    // caller has to keep the two in agreement.
    void art(const char* codice, const char* descrizione, const char* prezzo, int reparto, int iva) {
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CODIVA, "
             "AR_COSTO, AR_UDM_VEN) VALUES (?,?,?,?,?,?,?,'pz')",
             {codice, descrizione, QString(descrizione).left(12), QVariant::fromValue(euro(prezzo)), reparto, iva,
              QVariant::fromValue(euro("1"))});
    }

    static void impostazione(const char* sezione, const char* chiave, const QString& valore) {
        SaveSetting(QStringLiteral("Banconova"), QString::fromLatin1(sezione), QString::fromLatin1(chiave), valore);
    }
    // 0 is no register, 1 a driver inside this process (demo() and finto()), 2 the separate
    // program (programma()).
    static void modo(int m) { impostazione("RDC", "Stato", QString::number(m)); }

    // The simulated register in-process.
    DEMO& demo() {
        modo(1);
        // Choosing the model brings up a message, so the answer has to be lined up before
        // setModelloRegistratore().
        msgs.expect(QStringLiteral("modalit"), mb::OK);
        host->reg()->setModelloRegistratore(0);
        auto* d = dynamic_cast<DEMO*>(host->reg()->driver());
        d->AzzeraRicevute();
        return *d;
    }
    // A driver that answers as told.
    FakeDriver& finto(FakeDriver::Config config) {
        modo(1);
        // Registered before model 1 is chosen, so that the choice finds this factory. It captures
        // the configuration by value because it outlives this call.
        RegistraDriver(1, [config] { return std::make_unique<FakeDriver>(config); });
        host->reg()->setComPort(3);
        host->reg()->setModelloRegistratore(1);
        return *dynamic_cast<FakeDriver*>(host->reg()->driver());
    }
    // The register program, taking one document and answering as told.
    std::unique_ptr<ProgrammaRegistratore> programma(const QStringList& altro) {
        modo(2);
        auto p = std::make_unique<ProgrammaRegistratore>(
            QStringList{QStringLiteral("--data"), gDataPath, QStringLiteral("--archive"), m_archivio.path()} + altro);
        // EXPECT, as the ASSERT macros cannot be used in a function that returns a value. The
        // caller must hold the returned pointer for as long as the program is needed, since
        // dropping it kills the program.
        EXPECT_TRUE(p->avviato());
        return p;
    }
    // The exchange file the register program took.
    QByteArray preso(int k = 1) const {
        // Documents count from 1. A file that is not there reads as empty, just like a file
        // without content.
        QFile f(m_archivio.path() + QStringLiteral("/SCONTR1-%1.TXT").arg(k));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A fresh sale on the screen.
    void nuova() {
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
    }
    // A row the editor writes, as the top-up dialog and the voucher key do.
    void riga(const QString& codice, const QString& descrizione, const char* quantita, const char* prezzo,
              const char* listino = "0", const QString& spec1 = {}, const QString& spec2 = {}) {
        // A fresh editor keeps fields of the previous row out of this one; -1 adds a row instead
        // of changing one. A failed ASSERT leaves only this helper, and the test goes on.
        vendita->editor = EditorRiga{};
        vendita->editor.codice = codice;
        vendita->editor.descrizione = descrizione;
        vendita->editor.desBreve = descrizione;
        vendita->editor.quantita = QString::fromLatin1(quantita);
        vendita->editor.prezzo = QString::fromLatin1(prezzo);
        vendita->editor.prezzoListino = QString::fromLatin1(listino);
        vendita->editor.voceSpec1 = spec1;
        vendita->editor.voceSpec2 = spec2;
        vendita->editor.reparto = 2;
        ASSERT_TRUE(vendita->UpdateRow(-1));
    }
    // Return voucher `numero`, worth `valore`, taken as a row.
    void usoBuono(const char* valore, const char* numero) {
        // The voucher's number travels in the list price field. Voucher 7 worth 2 becomes quantity
        // -1 at price 2, a row of -2, with 7 as its list price.
        riga(QString(), Traduci(QStringLiteral("Uso buono €")) + QLatin1Char(' ') + QLatin1String(valore), "-1",
             valore, numero);
    }
    // Gives 0 when the table is empty, as MAX is then null.
    int32_t ultima() { return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toInt(); }
    void salva(const char* tipo) {
        ASSERT_EQ(SalvaVendita(*vendita, QString::fromLatin1(tipo)), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
    }
    // The cancellation from the archive, the void through the register.
    RisultatoAnnullo annullaDallArchivio(int32_t id) {
        ServiziAnnullo s;
        // The tables arrive as one text parted by bars: "CASSA|MAGAZZINO" locks two tables.
        s.blocca = [](db::Connection& c, const QString& elenco) {
            return db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
        };
        s.storno = stornoSuRegistratore;
        VenditaDaAnnullare v;
        v.id = id;
        return annullaVendita(conn(), v, true, s);
    }

    // Keys a code in and presses Enter.
    void digita(const QString& testo) {
        vendita->input = testo;
        vendita->cmdEnter_Click();
    }
    // Without further arguments this is cash. A return voucher is type 3 with its number as `rif`.
    void paga(const char* importo, int32_t tipo = 0, int32_t rif = 0) {
        vendita->aggiungiPagamento(euro(importo), tipo, rif, QString());
    }
    // A receipt the archive holds, number 12 of closure 7 of 2 May 2024,
    // that sold one `codice` on department `reparto`: the sale's return
    // refers to it as the return key would.
    void resoDiScontrino(const char* codice, const char* prezzo, int reparto) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC, "
             "TV_TOTALEDOCUMENTO) VALUES ('NEG1', 'S', 12, 7, ?, ?)",
             {QDateTime(QDate(2024, 5, 2), QTime(9, 0)), QVariant::fromValue(euro(prezzo))});
        // Ids grow, so the highest one of type S is the receipt just inserted; its row below and
        // the sale's reference both need it.
        const int32_t id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'").toInt();
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO, "
             "RV_NETTO, RV_REPARTO) VALUES ('NEG1', ?, 100, 'A', ?, 1, ?, ?, ?)",
             {id, codice, QVariant::fromValue(euro(prezzo)), QVariant::fromValue(euro(prezzo)), reparto});
        // These four must agree with the receipt inserted above: its id, number 12, closure 7 and
        // the date as a serial day. Only the reference is set; the test adds the returned article
        // itself.
        vendita->mIDScontrinoReso = id;
        vendita->rScontrino = 12;
        vendita->rChiusura = 7;
        vendita->rData = dateToSerialDay(QDate(2024, 5, 2));
    }
    void cliente(bool conCard = true) {
        // The key is store and code joined by a bar, matching the CLIFOR row SetUp inserts.
        ClienteVendita c{.scelto = true, .chiave = QStringLiteral("NEG1|C0001")};
        c.conCard = conCard;
        vendita->impostaCliente(c);
    }

    // The rows of a query, decimals written the same on both engines (7.5,
    // not 7.5000), null as "-".
    QStringList testi(const QString& sql, const QVariantList& valori = {}) {
        static const QRegularExpression numero(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
        QStringList out;
        for (const QString& riga : rows(sql, valori)) {
            QStringList valori = riga.split(QLatin1Char('|'));
            for (QString& v : valori) {
                // Only digits with a decimal point are rewritten, so "A1|-2.0000" becomes "A1|-2"
                // while whole numbers and codes stay as they are. Twelve significant digits hide
                // the noise of the conversion to double. Empty columns survive the split and the
                // join.
                if (v == QLatin1String("<null>"))
                    v = QStringLiteral("-");
                else if (numero.match(v).hasMatch())
                    v = QString::number(v.toDouble(), 'g', 12);
            }
            out << valori.join(QLatin1Char('|'));
        }
        return out;
    }

    // What the database holds of the sales tables, as rows of text.
    QStringList testate() {
        return testi("SELECT TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, TV_TAVOLO, TV_STATO, TV_CHIUSURA, "
                    "TV_MATRICOLA, TV_CLIENTE, TV_COGNOME, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_TOTAL0, TV_TOTIVA0, "
                    "TV_CODIVA1, TV_TOTAL1, TV_TOTIVA1 FROM MOVIMENTI_TESTATE ORDER BY TV_ID");
    }
    QStringList cassa() {
        // ABS makes a paid flag stored as -1 or as 1 read the same.
        return testi("SELECT CA_TOTALE, CA_TIPO, CA_DOCUM, CA_IMPORTO, ABS(CA_PAGATO), CA_CODBUONOPASTO, CA_CLIENTE "
                    "FROM CASSA ORDER BY CA_ID");
    }
    QStringList righe() {
        return testi("SELECT RV_RIGA, RV_TIPO, RV_DB, RV_CODART, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, "
                    "RV_REPARTO, RV_CODIVA, RV_DESCBREVE FROM MOVIMENTI_RIGHE ORDER BY RV_ID, RV_RIGA");
    }
    QStringList magazzino() {
        // An article sold without a stock row shows up with a negative quantity, such as "A1|-1".
        // Store and warehouse are left out, so an article kept in two places gives two rows.
        return testi("SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO ORDER BY MG_CODART");
    }
    int contaTutto() {
        // One sum over six tables: it shows rows added or removed, but not rows merely updated,
        // such as a voucher marked as used.
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE") + count("SELECT COUNT(*) FROM CASSA") +
               count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE") + count("SELECT COUNT(*) FROM MAGAZZINO") +
               count("SELECT COUNT(*) FROM FIDPUNTICLI") + count("SELECT COUNT(*) FROM SCALARE_MOVIMENTI");
    }
    int blocchi() {
        // Expected to be 0 once a save has ended, whether it stored the sale or was refused.
        return count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('CASSA','MOVIMENTI_TESTATE','MOVIMENTI_RIGHE',"
                     "'MAGAZZINO','FIDPUNTICLI')");
    }

    std::unique_ptr<Vendita> vendita;
    // Declared before the host, which holds its address: members are destroyed in reverse order,
    // so the port outlives the host.
    FakeSerialControl porta;
    std::unique_ptr<RegisterHostSemplice> host;

private:
    // The program-wide switches a test changes, put back afterwards.
    struct Globali {
        bool modoRT, stampaSNF, xml7, monopoli, carteMultiuso, checkMax, ristorazione, lcd;
        std::array<bool, 8> monopoliRep;
        QString prefissoCard, prefissoBuoni, prefissoFid, letterale;
        static Globali leggi() {
            // Filled by position: the order must follow the members above. Two switches swapped
            // would still compile and be put back into each other.
            return {gModoRT,      gStampaSNF, gXML7,          gMonopoli,          gCarteMultiuso,
                    gCheckMaxTotale, gRistorazione, gLCD, gMonopoliRep, gPrefissoCardScalare,
                    gPrefissoBuoniReso, gPrefissoFidelity, gLetteraleFatture};
        }
        void rimetti() const {
            gModoRT = modoRT;
            gStampaSNF = stampaSNF;
            gXML7 = xml7;
            gMonopoli = monopoli;
            gCarteMultiuso = carteMultiuso;
            gCheckMaxTotale = checkMax;
            gRistorazione = ristorazione;
            gLCD = lcd;
            gMonopoliRep = monopoliRep;
            gPrefissoCardScalare = prefissoCard;
            gPrefissoBuoniReso = prefissoBuoni;
            gPrefissoFidelity = prefissoFid;
            gLetteraleFatture = letterale;
        }
    };
    Globali m_globali{};
    QTemporaryDir m_programma;
    QTemporaryDir m_archivio;
    std::unique_ptr<ClockGuard> m_orologio;
};

} // namespace bn::test
