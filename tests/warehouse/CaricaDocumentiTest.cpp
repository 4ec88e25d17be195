// What the arrival and load/unload pages load on both engines: transfers sent
// by other stores, supplier orders of this store here and in another archive,
// and registered documents reopened for change, through the pages' keys with
// the search dialogs answered by the test.
#include "warehouse/CaricaDocumenti.h"

#include "core/ComboHelpers.h"
#include "core/ProgramState.h"
#include "core/services/RicercaAnagrafiche.h"
#include "db/ConnectionString.h"
#include "db/schema/NewDatabase.h"
#include "tests/warehouse/RegistraArrivoFixture.h"
#include "warehouse/RegistraMovimento.h"
#include "warehouse/frmMagazzino.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

// Joins each row's fields in the order of the page's eight list columns, so loaded rows and
// displayed rows compare against the same kind of text. In "A|Maglia|Medium||2|3,00|M|" the double
// bar is an empty desSpec2 and the closing bar an empty spec2.
QStringList testi_(const std::vector<RigaDocumento>& righe) {
    QStringList out;
    for (const RigaDocumento& r : righe)
        out << QStringList{r.codice, r.descrizione, r.desSpec1, r.desSpec2, r.quantita, r.importo, r.spec1, r.spec2}
                   .join('|');
    return out;
}

// Points the global connection string at the test database for the length of one test and owns the
// window, so that both can be undone in a fixed order. Tests answer the search dialogs through
// setRicerche, click the page's buttons, then check widgets, window state and tables.
class CaricaDocumentiTest : public RegistraDocumentiTest {
protected:
    void SetUp() override {
        RegistraDocumentiTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Kept before it is overwritten, because the global outlives this test and TearDown has to
        // put it back.
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        // In this pattern the comma groups and the point marks decimals, yet the texts expected
        // below are in Italian form: 1234.5 appears as "1.234,50".
        gFormatoValuta = "#,##0.00";
        art({.codice = "A", .descrizione = "Maglia", .costo = 2, .codIva = 1});
        art({.codice = "B", .descrizione = "Gonna", .costo = 8, .codIva = 2});
        spec1("M", "Medium");
        // A transfer of kind VE from F1, with a row of an unknown article,
        // one without a price and one of cost only.
        exec("INSERT INTO TRANSFER_TESTATE (TT_CODFOR, TT_ID, TT_TIPOMOV, TT_TIPODOC, TT_NUMDOC, TT_DATDOC, TT_U_MOD) "
             "VALUES ('F1', 7, 'VE', 'D', 123, ?, ?)",
             {QDateTime(QDate(2024, 5, 2), QTime()), QDateTime(QDate(2024, 5, 2), QTime())});
        const QDateTime ora(QDate(2024, 5, 2), QTime());
        // Inserted as rows 3, 1, 2 so that a load which forgets to sort by TR_RIGA shows B before
        // A. Row 3 has a NULL price, row 2 names article ZZ, which was never created, and only row
        // 1 carries a specification.
        for (auto [riga, art, q, prezzo, costo] :
             {std::tuple{3, "B", 1.0, QVariant(), QVariant(4.5)}, std::tuple{1, "A", 2.0, QVariant(3.0), QVariant(1.0)},
              std::tuple{2, "ZZ", 1.0, QVariant(1.0), QVariant()}})
            exec("INSERT INTO TRANSFER_RIGHE (TR_CODFOR, TR_ID, TR_RIGA, TR_ARTICOLO, TR_SPEC1, TR_QUANTITA, TR_PREZZO, "
                 "TR_COSTO, TR_U_MOD) VALUES ('F1', 7, ?, ?, ?, ?, ?, ?, ?)",
                 {riga, art, riga == 1 ? "M" : "", q, prezzo, costo, ora});
    }
    // The window goes first, while the test database is still the current one. The search answers
    // are dropped next, since they are lambdas that refer to locals of a test body that has
    // already ended. The base fixture is torn down last.
    void TearDown() override {
        f.reset();
        frmMagazzino::setRicerche({});
        gConnectionString = m_connessione;
        RegistraDocumentiTest::TearDown();
    }
    // Builds a fresh window and keeps ownership in the fixture. The reference stays valid until
    // the next call or TearDown, so tests should take it once.
    frmMagazzino& finestra() {
        f = std::make_unique<frmMagazzino>();
        f->show();
        return *f;
    }
    // A supplier order of this store: A 10 open, B 5 already fulfilled.
    int64_t ordine(db::Connection& c, const QString& stato = {}) {
        c.execute("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_CAUSALE, TV_NUMDOC, TV_DATDOC, TV_STATO, "
                  "TV_CF_CODPV, TV_CLIENTE, TV_COGNOME, TV_NOME) VALUES (?, 'O', 'OR', 9, ?, ?, ?, 'F1', 'ROSSI SPA', '')",
                  {kNegozio, QDateTime(QDate(2024, 4, 1), QTime()), stato.isEmpty() ? QVariant() : QVariant(stato),
                   kNegozio});
        // The insert names no TV_ID, so the new id is read back as the highest of this store. This
        // holds because nothing else writes between the two statements, and a test that wants two
        // orders makes them one after the other.
        const int64_t id = c.scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}).toLongLong();
        // Only the second row has RV_STATO 'E', which is what marks it as fulfilled; the NULL of
        // the first leaves it open. The header's state is set separately, so a test can pair these
        // same rows with a partly or fully delivered order.
        c.execute("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, "
                  "RV_COSTO, RV_TIPO, RV_STATO) VALUES (?,?,1,'A','','',10,2,'A',NULL), (?,?,2,'B','','',5,8,'A','E')",
                  {kNegozio, qlonglong(id), kNegozio, qlonglong(id)});
        return id;
    }
    // The same order in a new archive file of this store; 0 when the file
    // could not be made.
    int64_t ordineInArchivio(const QString& file, const QString& stato = {}) {
        db::Connection c;
        db::ConnectionString cs(db::sqliteConnectionString(file));
        // The file does not exist yet, so the connection has to be allowed to create it.
        cs.set("Create", "yes");
        c.open(cs.toString());
        db::UpgradeContext ctx;
        ctx.codPV = kNegozio;
        // A new file has no tables, so the schema is built before the order is inserted. A failure
        // comes back as 0, which callers must rule out with ASSERT_GT before they use the id.
        if (!db::schema::prepareDatabase(c, ctx).ok) return 0;
        return ordine(c, stato);
    }
    // Reads the first eight columns of each top-level item in the same layout as testi_, so hidden
    // codes such as the specification are compared along with the visible text.
    static QStringList testi(const QTreeWidget* l) {
        QStringList out;
        for (int r = 0; r < l->topLevelItemCount(); ++r) {
            QStringList c;
            for (int i = 0; i < 8; ++i) c << l->topLevelItem(r)->text(i);
            out << c.join('|');
        }
        return out;
    }

    // Held here and not in the test body, so that TearDown decides when it is destroyed relative
    // to the globals it was built with.
    std::unique_ptr<frmMagazzino> f;
    QString m_connessione;
};

TEST_P(CaricaDocumentiTest, TheTransferTablesHoldTheirColumns) {
    // Names are compared without regard to case, so an engine that reports its columns in another
    // case still passes.
    for (const char* c : {"TT_CODFOR", "TT_ID", "TT_TIPOMOV", "TT_TIPODOC", "TT_NUMDOC", "TT_DATDOC", "TT_STATO",
                          "TT_U_MOD"})
        EXPECT_TRUE(conn().columns("TRANSFER_TESTATE").contains(c, Qt::CaseInsensitive)) << c;
    for (const char* c : {"TR_CODFOR", "TR_ID", "TR_RIGA", "TR_TIPO", "TR_ARTICOLO", "TR_SPEC1", "TR_SPEC2",
                          "TR_QUANTITA", "TR_PREZZO", "TR_PREZZOLIS", "TR_REPARTO", "TR_CODIVA", "TR_UDM", "TR_NUMORD",
                          "TR_STATO", "TR_U_MOD", "TR_COSTO"})
        EXPECT_TRUE(conn().columns("TRANSFER_RIGHE").contains(c, Qt::CaseInsensitive)) << c;
}

// The flag lets the cost stand in for a missing price. B has no price and a cost of 4.5, so it
// gives 0,00 without the flag and 4,50 with it. A has price 3 and cost 1 and gives 3,00 both
// times, so the cost never replaces a price that is there. ZZ is dropped in both cases.
TEST_P(CaricaDocumentiTest, TransferRowsOfKnownArticlesInOrderWithPriceOrCost) {
    EXPECT_EQ(testi_(righeTrasferimento(conn(), "F1", 7, false, "#,##0.00")),
              (QStringList{"A|Maglia|Medium||2|3,00|M|", "B|Gonna|||1|0,00||"}));
    EXPECT_EQ(testi_(righeTrasferimento(conn(), "F1", 7, true, "#,##0.00")),
              (QStringList{"A|Maglia|Medium||2|3,00|M|", "B|Gonna|||1|4,50||"}));
    // Transfer ids are numbered per sender, so 7 alone does not identify a transfer; the sender's
    // code must take part in the lookup.
    EXPECT_TRUE(righeTrasferimento(conn(), "F2", 7, false, "#,##0.00").empty()) << "another sender's id";
}

TEST_P(CaricaDocumentiTest, ATransferLoadsIntoTheArrivalBySenderNameAndIsClosedByTheRegistration) {
    frmMagazzino& w = finestra();
    frmMagazzino::SceltaTrasferimento s{"7", "F1", "ROSSI SPA", "D", "123", QDate(2024, 5, 2)};
    // The lambda holds s by reference, so changing s.nome later changes the answer to the next
    // click. The arrival page must ask with tp false, the kind of transfer stored as VE.
    frmMagazzino::setRicerche({.trasferimento = [&](bool tp) {
        EXPECT_FALSE(tp);
        return s;
    }});
    // A sender whose name no supplier has is refused, and no header field
    // changes.
    s.nome = "VERDI";
    // The operator opens the supplier list and picks the first.
    QTest::mouseClick(w.cbFornitore[0], Qt::LeftButton);
    w.cbFornitore[0]->hidePopup();
    scegliAnagrafica(*w.cbFornitore[0], *w.cbCodFor[0], 0);
    // A value typed by hand, different from the transfer's 123, so that a refused load which had
    // already touched the header would be noticed.
    w.txNumDoc->setText("5");
    msgs.expect("Il fornitore del trasferimento selezionato (F1) non esiste in anagrafica. Impossibile caricare.", 0);
    w.cmdCaricaDocumento->click();
    EXPECT_EQ(w.LVArrivi->topLevelItemCount(), 0);
    EXPECT_EQ(w.stato().mIdTrasfArrivo, "");
    EXPECT_EQ(w.cbFornitore[0]->currentText(), "ROSSI SPA");
    EXPECT_EQ(w.cbCodFor[0]->currentText(), kNegozio + "|F1");
    EXPECT_EQ(w.txNumDoc->text(), "5");

    s.nome = "ROSSI SPA";
    // Stands for an order loaded earlier. Loading a transfer must clear it, or the registration
    // would still be tied to that order.
    w.stato().mIdOrdine = 4;
    w.cmdCaricaDocumento->click();
    EXPECT_EQ(w.LVArrivi->topLevelItemCount(), 2);
    EXPECT_EQ(w.cbFornitore[0]->currentText(), "ROSSI SPA");
    EXPECT_EQ(w.cbTipoDoc->currentText(), "DDT");
    EXPECT_EQ(w.txNumDoc->text(), "123");
    EXPECT_EQ(w.stato().mIdTrasfArrivo, "7");
    EXPECT_EQ(w.stato().mIdOrdine, 0);
    // 2 x 3,00 for A plus 1 x 0,00 for B. Had the cost stood in for B's missing price, the total
    // would be 10,50.
    EXPECT_EQ(w.lbTotArr->text(), "6,00");
    EXPECT_TRUE(w.cmdRegistraArrivo->isEnabled());
    w.cmdRegistraArrivo->click();
    // Registering the arrival is what closes the transfer; loading it only remembers its id in
    // mIdTrasfArrivo.
    EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1'"), QStringList{"C"});
    // A row without a price still brings its quantity into stock.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "B"), 1);
}

TEST_P(CaricaDocumentiTest, OrdersFullyAndPartlyDeliveredAndACancelledSearchLeavesTheChange) {
    frmMagazzino& w = finestra();
    const int64_t evaso = ordine(conn(), "E");
    const int64_t parziale = ordine(conn(), "P");
    QString tag;
    // The answer is read from tag at each click. While tag is still unset it stands for a dialog
    // closed without a choice.
    frmMagazzino::setRicerche({.ordine = [&] { return tag; }});
    // Puts the page in the state of a reopened arrival by hand, without a stored document, since
    // only the number and the label are watched here.
    w.lbNArrivo->setText("55");
    w.lbModifica->show();
    w.cmdCercaOrdine->click();
    EXPECT_EQ(w.lbNArrivo->text(), "55") << "a cancelled search leaves a change a change";
    EXPECT_FALSE(w.lbModifica->isHidden());

    tag = QString::number(evaso);
    msgs.expect("L'ordine risulta totalmente evaso", 0);
    w.cmdCercaOrdine->click();
    EXPECT_EQ(w.LVArrivi->topLevelItemCount(), 0);
    EXPECT_EQ(w.stato().mIdOrdine, 0);

    tag = QString::number(parziale);
    msgs.expect("Saranno caricate solo le righe non totalmente evase.", 0);
    w.cmdCercaOrdine->click();
    // B is left out because its row is already fulfilled. The description is empty because the
    // order row was stored without one, and it is not filled in from the article, which is called
    // Maglia.
    EXPECT_EQ(testi(w.LVArrivi), QStringList{"A||||10|2,00||"});
    EXPECT_EQ(w.stato().mIdOrdine, parziale);
    EXPECT_EQ(w.cbCodFor[0]->currentText(), kNegozio + "|F1");
    // Unlike the cancelled search, a loaded order ends the change: the number returns to 0, so the
    // next registration makes a new arrival instead of rewriting number 55.
    EXPECT_EQ(w.lbNArrivo->text(), "0");
    EXPECT_TRUE(w.lbModifica->isHidden());
    EXPECT_TRUE(w.cmdRegistraArrivo->isEnabled());
}

TEST_P(CaricaDocumentiTest, AnExternalOrderComesFromAnArchiveOpenedForReading) {
    QTemporaryDir dir;
    const QString file = dir.filePath("altro.db");
    const int64_t id = ordineInArchivio(file, "P");
    ASSERT_GT(id, 0);
    QString errore;
    {
        // The inner block releases this connection before the window opens the same file through
        // its own button.
        auto archivio = apriArchivioEsterno(file, errore);
        ASSERT_NE(archivio, nullptr) << errore;
        // The archive belongs to someone else, so a write through this connection has to fail with
        // an error rather than be ignored.
        EXPECT_THROW(archivio->execute("DELETE FROM MOVIMENTI_RIGHE"), db::DbError);
        EXPECT_EQ(leggiOrdine(*archivio, id, true, "#,##0.00").righe.size(), 2u) << "every row of the other archive";
    }
    // A missing file must give a null pointer and not a new empty archive.
    EXPECT_EQ(apriArchivioEsterno(dir.filePath("nessuno.db"), errore), nullptr);

    frmMagazzino& w = finestra();
    frmMagazzino::setRicerche({.ordineEsterno = [&] { return std::pair{QString::number(id), file}; }});
    // Here the fulfilled row B is loaded too, unlike an order of this archive, and the message
    // leaves its removal to the operator. Hence two rows below.
    msgs.expect("L'ordine risulta parzialmente evaso. Eliminare le righe già consegnate.", 0);
    w.cmdCercaOrdineEsterno->click();
    EXPECT_EQ(w.LVArrivi->topLevelItemCount(), 2);
    EXPECT_EQ(w.cbFornitore[0]->currentText(), "ROSSI SPA");
    EXPECT_EQ(w.stato().mIdOrdine, id);
}

TEST_P(CaricaDocumentiTest, AReopenedArrivalRegisteredUnchangedKeepsItsIdAndStock) {
    frmMagazzino& w = finestra();
    Arrivo a;
    a.chiaveFornitore = kNegozio + "|F1";
    a.tipoDoc = "Fattura";
    a.numDoc = "77";
    a.dataDoc = QDate(2024, 5, 2);
    // Quantity and amount are texts in the page's own format, with a decimal comma and a grouping
    // point, so the reopened list can be compared with them exactly.
    a.righe = {{"A", "Maglia", "Medium", "", "1,5", "1.234,50", "M", ""}};
    a.totali = totali(a.righe);
    const RisultatoRegistrazione r = registraArrivo(conn(), a, {}, blocca());
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    frmMagazzino::setRicerche({.arrivo = [&] { return QString::number(r.id); }});
    w.cmdCercaArrivi->click();
    EXPECT_EQ(testi(w.LVArrivi), QStringList{"A|Maglia|Medium||1,5|1.234,50|M|"});
    EXPECT_EQ(w.lbNArrivo->text(), QString::number(r.id));
    EXPECT_FALSE(w.lbModifica->isHidden());
    EXPECT_EQ(w.cbCodFor[0]->currentText(), kNegozio + "|F1");
    EXPECT_EQ(w.cbTipoDoc->currentText(), "Fattura");
    EXPECT_EQ(w.txNumDoc->text(), "77");
    EXPECT_TRUE(w.cmdRegistraArrivo->isEnabled());
    w.cmdRegistraArrivo->click();
    // One header with the old id shows that the arrival was rewritten and not added again. The
    // total is 1,5 x 1.234,50 = 1851.75.
    EXPECT_EQ(rows("SELECT TV_ID, TV_TOTMERCE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=?", {kNegozio}),
              QStringList{QString::number(r.id) + "|1851.75"});
    // The first registration's stock must be taken back before the new one is added; otherwise
    // this would be 3.
    EXPECT_DOUBLE_EQ(mg("MG_Q_ESI", "A"), 1.5);
}

TEST_P(CaricaDocumentiTest, AReopenedDocumentRestoresItsReasonAndCounterpartAndLeavesTheArrivalAlone) {
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, "
         "CA_TIPODOC) VALUES ('DC', 'Vendita con DDT', -1, 0, 'C', 1, 'D')");
    frmMagazzino& w = finestra();
    Movimento m;
    m.causale = "DC";
    m.desCausale = "Vendita con DDT";
    m.conControparte = true;
    m.chiaveCliFor = kNegozio + "|C1";
    m.conDocumento = true;
    m.tipoDoc = "DDT";
    m.numDoc = "42";
    m.dataDoc = QDate(2024, 5, 2);
    m.righe = {{"A", "Maglia", "", "", "2", "12,20", "", ""}};
    // The amounts of this sale include VAT, and the totals have to be computed on that basis.
    m.totali = totali(m.righe, Importi::IvaInclusa);
    const RisultatoMovimento r = registraMovimento(conn(), m, blocca());
    ASSERT_EQ(r.esito, EsitoRegistrazione::Registrata) << r.messaggio;
    // No such order exists; the number only has to survive. It belongs to the arrival page, so
    // reopening a document on the other page must not reset it as loading a transfer does.
    w.stato().mIdOrdine = 12;
    frmMagazzino::setRicerche({.documento = [&] { return QString::number(r.id); }});
    w.cmdRistampa->click();
    EXPECT_EQ(CodiceCombo(*w.cbTipoMovimento, false).toString(), "DC");
    EXPECT_EQ(w.cbCodCliFor->currentText(), kNegozio + "|C1");
    EXPECT_EQ(w.cbCliFor->currentText(), "BIANCHI ANNA");
    EXPECT_EQ(w.txNumDocMov->text(), "42");
    EXPECT_EQ(testi(w.LVDocumenti), QStringList{"A|Maglia|||2|12,20||"});
    EXPECT_EQ(w.lbNMov->text(), QString::number(r.id));
    EXPECT_FALSE(w.lbModificaDocumento->isHidden());
    EXPECT_TRUE(w.cmdRegistraMovimento->isEnabled());
    EXPECT_EQ(w.stato().mIdOrdine, 12) << "the arrival's order stays";
}

// Every source a page loads is registered with the party it brought, among
// suppliers and customers whose names come before it in the lists: the
// window's own choices are never searched again as if typed.
TEST_P(CaricaDocumentiTest, EverySourceLoadedRegistersWithItsParty) {
    // ALFA SRL is both supplier and customer and sorts before ROSSI SPA and BIANCHI ANNA, so it
    // catches a fallback to the first entry. ROSSI is the beginning of ROSSI SPA and catches a
    // search by partial name.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISFOR, CF_ISCLI) VALUES "
         "(?, 'F0', 'ALFA SRL', '', 1, 1), (?, 'F9', 'ROSSI', '', 1, 0)",
         {kNegozio, kNegozio});
    exec("INSERT INTO CAUSALIMAGAZZINO (CA_CODICE, CA_DESCRIZIONE, CA_M_Q_ESI, CA_SISTEMA, CA_CLIFOR, CA_DOCUMENTO, "
         "CA_TIPODOC) VALUES ('DC', 'Vendita con DDT', -1, 0, 'C', 1, 'D'), ('TD', 'Trasferimento', 1, 0, 'F', 0, 'D')");
    transfer("F1", 8, "TP");
    // A registered arrival and document of the parties, and an order in
    // another archive.
    Arrivo a;
    a.chiaveFornitore = kNegozio + "|F1";
    a.tipoDoc = "DDT";
    a.numDoc = "70";
    a.dataDoc = QDate(2024, 5, 2);
    a.righe = {{"A", "Maglia", "", "", "1", "2,00", "", ""}};
    a.totali = totali(a.righe);
    const RisultatoRegistrazione arrivo = registraArrivo(conn(), a, {}, blocca());
    ASSERT_EQ(arrivo.esito, EsitoRegistrazione::Registrata) << arrivo.messaggio;
    Movimento m;
    m.causale = "DC";
    m.desCausale = "Vendita con DDT";
    m.conControparte = m.conDocumento = true;
    m.chiaveCliFor = kNegozio + "|C1";
    m.tipoDoc = "DDT";
    m.numDoc = "42";
    m.dataDoc = QDate(2024, 5, 2);
    m.righe = {{"A", "Maglia", "", "", "1", "12,20", "", ""}};
    m.totali = totali(m.righe, Importi::IvaInclusa);
    const RisultatoMovimento documento = registraMovimento(conn(), m, blocca());
    ASSERT_EQ(documento.esito, EsitoRegistrazione::Registrata) << documento.messaggio;
    QTemporaryDir dir;
    const QString archivio = dir.filePath("altro.db");
    const int64_t esterno = ordineInArchivio(archivio);
    ASSERT_GT(esterno, 0);
    // Both orders are made without a state, so they load without any message about earlier
    // deliveries.
    const int64_t interno = ordine(conn());
    // Replaces the printing of the delivery note with a step that does nothing, so registering a
    // document here prints nothing.
    frmMagazzino::setStampaDDT([](db::Connection&, int64_t) {});
    frmMagazzino::setRicerche({
        .arrivo = [&] { return QString::number(arrivo.id); },
        .trasferimento =
            [](bool tp) {
                // The flag tells the two pages apart: the movement page asks with true and gets
                // the TP transfer 8, the arrival page with false and gets transfer 7.
                return tp ? frmMagazzino::SceltaTrasferimento{"8", "F1", "ROSSI SPA", "D", "1", QDate(2024, 5, 2)}
                          : frmMagazzino::SceltaTrasferimento{"7", "F1", "ROSSI SPA", "D", "123", QDate(2024, 5, 2)};
            },
        .ordine = [&] { return QString::number(interno); },
        .ordineEsterno = [&] { return std::pair{QString::number(esterno), archivio}; },
        .documento = [&] { return QString::number(documento.id); },
    });
    frmMagazzino& w = finestra();
    // Collects the distinct parties of all movements under one reason. A single source registered
    // with the wrong party adds a second value, and the check keeps failing for the sources after
    // it.
    const auto parte = [&](const QString& causale) {
        return rows("SELECT DISTINCT TV_CLIENTE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_CAUSALE=?",
                    {kNegozio, causale});
    };

    struct Arrivi {
        const char* fonte;
        QPushButton* tasto;
    };
    // All four sources go through the same window one after another, so anything left over from
    // one load would show up in the next.
    for (const Arrivi& c : {Arrivi{"transfer", w.cmdCaricaDocumento}, Arrivi{"order", w.cmdCercaOrdine},
                            Arrivi{"external order", w.cmdCercaOrdineEsterno},
                            Arrivi{"registered arrival", w.cmdCercaArrivi}}) {
        c.tasto->click();
        EXPECT_EQ(w.cbFornitore[0]->currentText(), "ROSSI SPA") << c.fonte;
        EXPECT_EQ(w.cbCodFor[0]->currentText(), kNegozio + "|F1") << c.fonte;
        // Filled in only where the source brought nothing, so a number or type that came with the
        // document is registered as loaded.
        if (w.txNumDoc->text().isEmpty()) w.txNumDoc->setText("9");
        if (w.cbTipoDoc->currentIndex() < 0) w.cbTipoDoc->setCurrentIndex(0);
        w.cmdRegistraArrivo->click();
        EXPECT_FALSE(w.cmdRegistraArrivo->isEnabled()) << c.fonte << ": not registered";
        EXPECT_EQ(parte("AQ"), QStringList{"F1"}) << c.fonte;
        EXPECT_EQ(w.cbFornitore[0]->currentText(), "") << c.fonte << ": the next arrival starts empty";
    }
    EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1' AND TT_ID=7"), QStringList{"C"});
    // The arrival delivers the 10 of A, and B was already fulfilled, so no row stays open and the
    // order's state goes from NULL to E.
    EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {qlonglong(interno)}), QStringList{"E"});

    // The transfer between stores under its reason, then the registered
    // document.
    ASSERT_TRUE(SelezionaCombo(*w.cbTipoMovimento, "TD"));
    // The reason is chosen and its handler run before the transfer is loaded, because the movement
    // is registered under the reason set on the page.
    w.cbTipoMovimento_Click();
    w.cmdCaricaTrasferimento->click();
    EXPECT_EQ(w.cbCodCliFor->currentText(), kNegozio + "|F1");
    EXPECT_EQ(w.cbCliFor->currentText(), "ROSSI SPA");
    w.cmdRegistraMovimento->click();
    EXPECT_FALSE(w.cmdRegistraMovimento->isEnabled()) << "transfer not registered";
    EXPECT_EQ(parte("TD"), QStringList{"F1"});
    EXPECT_EQ(rows("SELECT TT_STATO FROM TRANSFER_TESTATE WHERE TT_CODFOR='F1' AND TT_ID=8"), QStringList{"C"});

    // The page has just registered a movement with a supplier. The reopened sale needs a customer,
    // so the counterpart has to change kind as well as name.
    w.cmdRistampa->click();
    EXPECT_EQ(w.cbCliFor->currentText(), "BIANCHI ANNA");
    EXPECT_EQ(w.cbCodCliFor->currentText(), kNegozio + "|C1");
    w.cmdRegistraMovimento->click();
    EXPECT_FALSE(w.cmdRegistraMovimento->isEnabled()) << "document not registered";
    EXPECT_EQ(parte("DC"), QStringList{"C1"});
    // Registering the reopened document again must replace it, so there is still one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_CAUSALE='DC'", {kNegozio}), 1);
    // This class's TearDown resets only the search answers, so the printing step is cleared here.
    frmMagazzino::setStampaDDT({});
}

// A TEST_P body runs only for the parameters it is instantiated with; this line supplies the
// engines.
BN_ON_BOTH_ENGINES(CaricaDocumentiTest);

} // namespace
} // namespace bn::test
