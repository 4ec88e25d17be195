// The tables window offscreen through its named controls, on both engines:
// the map, a table's order taken by courses and sent, the pre-bill, the
// hand-over to the sales screen, freeing a table, and saves that are
// refused or fail.
#include "sales/restaurant/frmKeys.h"

#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "sales/TavoloCorrente.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"
#include "register/ReceiptDispatcher.h"
#include "sales/restaurant/DocumentoTavolo.h"
#include "shell/FinestreClienti.h"
#include "shell/PrintDocument.h"
#include "widgets/Stampanti.h"
#include "tests/support/ServicesFixture.h"
#include "tests/sales/ProcessoPostazione.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

using Finestra = ristorante::frmKeys;

QStringList celle(const QTreeWidget* l, int riga, std::initializer_list<int> colonne) {
    QStringList out;
    const QTreeWidgetItem* it = l->topLevelItem(riga);
    for (int c : colonne) out << (it ? it->text(c) : QStringLiteral("<none>"));
    return out;
}

// The order list as "department|code|q.ty|text|total|mark" lines.
QStringList lista(const Finestra& w) {
    QStringList out;
    for (int i = 0; i < w.lvSco->topLevelItemCount(); ++i)
        out << celle(w.lvSco, i, {0, 1, 2, 3, 6, 10}).join('|');
    return out;
}

// The lines of a ticket drawn for the preview, read back from a PDF made in
// `cartella` (no printer is installed in the tests).
QStringList righeStampate(const QTemporaryDir& cartella, const std::function<void(QPrinter&)>& disegna) {
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    const QString file = cartella.filePath(QStringLiteral("comanda.pdf"));
    pdf.setOutputFileName(file);
    disegna(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n');
}

class frmKeysTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        gFormatoValuta = QStringLiteral("#,##0.00");
        gRistorazione = true;
        gAvvisaNonDisponibili = false;
        m_documenti = finestreDocumentiVendita();
        m_clienti = finestreClienti();
        bn::frmKeys = {};
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("0"));
        ini("RISTORAZIONE", "STAMPACOMANDE", "0");
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (10, 'IVA 10%', 10), "
             "(22, 'IVA 22%', 22)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (0, 'CUCINA', 10), (1, 'BAR', 22)");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) VALUES ('PRI', 'Primi', 1), "
             "('BEV', 'Bevande', 2)");
        piatto("CARB", "Spaghetti alla carbonara", "Carbonara", "9", 0, "PRI");
        piatto("AMAT", "Bucatini all'amatriciana", "Amatriciana", "8.5", 0, "PRI");
        piatto("ACQUA", "Acqua naturale", "Acqua", "1.5", 1, "BEV");
        // Costs and sale units the stored rows carry: an average cost in
        // stock, a list cost, another unit.
        exec("UPDATE ARTICOLI SET AR_COSTO=0.2, AR_UDM_VEN='bt' WHERE AR_CODICE='ACQUA'");
        exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_C_MED) VALUES "
             "('NEG1', 'CARB', '', '', 0, 2.5)");
    }
    void TearDown() override {
        w.reset();
        vendita.reset();
        ristorante::setGuastoSalvataggio({});
        setAnteprimaHook({});
        impostaElencoStampanti({});
        finestreDocumentiVendita() = m_documenti;
        finestreClienti() = m_clienti;
        gConnectionString = m_connessione;
        gRistorazione = false;
        bn::frmKeys = {};
        ServicesTest::TearDown();
    }

    void piatto(const char* codice, const char* descrizione, const char* breve, const char* prezzo, int reparto,
                const char* categoria) {
        exec("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, AR_CATMER1, "
             "AR_UDM_VEN) VALUES (?,?,?,?,?,?,'pz')",
             {codice, descrizione, breve, QVariant::fromValue(Currency::fromDecimalText(prezzo)), reparto,
              categoria});
    }

    // An open table as another terminal left it: a header and its rows
    // ("department|code|q.ty|text|total|mark").
    int32_t tavolo(const char* numero, const QVariant& stato, const QStringList& righe) {
        const int32_t id = static_cast<int32_t>(conn().insertReturningId(
            QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_TAVOLO, TV_LETDOC, TV_STATO) "
                           "VALUES ('NEG1', 'V', ?, 'T', ?)"),
            QStringLiteral("TV_ID"), {numero, stato}));
        int n = 0;
        for (const QString& r : righe) {
            const QStringList c = r.split('|');
            const bool portata = c[0] == "-1";
            exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_REPARTO, RV_CODART, RV_QUANTITA, "
                 "RV_DESCBREVE, RV_DESCRIZIONE, RV_PREZZO, RV_TOTSCO, RV_CODPROMO) VALUES ('NEG1',?,?,?,?,?,?,?,?,?,?,?)",
                 {id, ++n * 100, portata ? "P" : "A", c[0].toInt(), c[1], c[2].toDouble(), c[3], c[3],
                  c[4].toDouble(), c[4].toDouble() * c[2].toDouble(), c[5] == "*" ? -1 : 0});
        }
        return id;
    }
    QStringList righe(int tavolo) {
        return rows("SELECT RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_DESCBREVE, RV_CODPROMO FROM MOVIMENTI_RIGHE "
                    "INNER JOIN MOVIMENTI_TESTATE ON TV_ID=RV_ID WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND "
                    "TV_TAVOLO=? ORDER BY RV_RIGA",
                    {ristorante::NumeroTavolo(tavolo)});
    }
    QStringList stati(int tavolo) {
        return rows("SELECT TV_LETDOC, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_TAVOLO=?",
                    {ristorante::NumeroTavolo(tavolo)});
    }

    Finestra& apri(bool conVendita = false) {
        if (conVendita) {
            vendita = std::make_unique<frmVendita>();
            vendita->resize(800, 544);
            vendita->show();
        }
        w = std::make_unique<Finestra>(vendita.get());
        w->resize(800, 544);
        w->show();
        QApplication::processEvents();
        return *w;
    }
    // A dish of the menu tree clicked, as the waiter touches it.
    void scegli(Finestra& f, const QString& descrizione) {
        const QList<QTreeWidgetItem*> trovati = f.TV->findItems(descrizione, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(trovati.size(), 1) << descrizione;
        f.TV->scrollToItem(trovati[0]);
        QApplication::processEvents();
        QTest::mouseClick(f.TV->viewport(), Qt::LeftButton, {}, f.TV->visualItemRect(trovati[0]).center());
    }
    void digita(Finestra& f, const QString& tasti) {
        for (QChar c : tasti) f.cmdKeyNum[c == ',' ? 10 : c.digitValue()]->click();
    }

    // A waiter's save of one dish on the table from another workstation,
    // its own process: "salvato", "occupato" or "cambiato".
    QString salvaDaAltraPostazione(int tavolo) {
        QProcess p;
        p.start(QStringLiteral(BN_TABLE_TERMINAL_SIM),
                {tdb().connectionString(), gCodPV, QStringLiteral("CAMERIERE"), QString::number(tavolo),
                 QStringLiteral("apri"), QStringLiteral("1")});
        if (!p.waitForStarted(10000) || !p.waitForReadyRead(30000)) return QStringLiteral("non avviato");
        p.readLine();
        p.write("via\n");
        p.waitForBytesWritten(10000);
        p.waitForFinished(60000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // Another till, a process of its own under another computer name: one
    // command a line ("carica 2", "paga tenuto", "sospendi tenuto" ...), one
    // answer a line.
    struct AltraCassa : ProcessoPostazione {
        explicit AltraCassa(const QString& connessione)
            : ProcessoPostazione(QStringLiteral(BN_RESTAURANT_SIM), connessione, QStringLiteral("CASSA-A")) {}
    };

    // Where a dish is owed or paid: "S:" a receipt, "V:" a held sale, "V:T"
    // an open table's order whose bill was not issued.
    std::string dove(const char* codice) {
        return rows("SELECT TV_TIPODOC || ':' || COALESCE(TV_LETDOC, '') FROM MOVIMENTI_RIGHE INNER JOIN "
                    "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE RV_CODART=? AND "
                    "(TV_LETDOC<>'T' OR TV_STATO IS NULL OR TV_STATO<>'C') ORDER BY 1",
                    {codice})
            .join(',')
            .toStdString();
    }

    // The sales screen, and the tables window as its tables key opens it.
    QPointer<Finestra> tavoliDallaVendita() {
        finestreDocumentiVendita().mostraTavoli = [](frmVendita& v) { Finestra::mostra(v); };
        vendita = std::make_unique<frmVendita>();
        vendita->resize(800, 544);
        vendita->show();
        vendita->cmdTavoli->click();
        return Finestra::istanza();
    }

    // Every kitchen ticket printed from now on, as its lines but the rules
    // joined by " / " (no printer is installed: the preview gets them).
    void leggiComande() {
        impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
        setAnteprimaHook([this](const QString&, const std::function<void(QPrinter&)>& disegna) {
            QStringList righe;
            for (const QString& r : righeStampate(m_cartellaComande, disegna))
                if (!r.trimmed().isEmpty() && !r.contains(QStringLiteral("----"))) righe << r.simplified();
            comande << righe.join(QStringLiteral(" / "));
        });
    }

    std::unique_ptr<frmVendita> vendita;
    std::unique_ptr<Finestra> w;
    QStringList comande;

private:
    QTemporaryDir m_cartellaComande;
    QString m_connessione;
    FinestreDocumentiVendita m_documenti;
    FinestreClienti m_clienti;
};

// The map as the pages show it, a table opened from its key, and the ways
// back to the sales screen: the bill key hands the stored order over and
// keeps the table, "torna a vendita immediata" gives no table.
TEST_P(frmKeysTest, MapOpensTablesAndHandsTheBillOver) {
    const int32_t t7 = tavolo("007", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|2|Carbonara|9|*", "1|ACQUA|1|Acqua|1.5|"});
    tavolo("033", "C", {"0|AMAT|1|Amatriciana|8.5|"});
    tavolo("064", "P", {"0|AMAT|1|Amatriciana|8.5|"});
    Finestra& f = apri(true);
    EXPECT_EQ(f.CurTable, -1);
    EXPECT_EQ(bn::frmKeys.CurTable, -1);
    const int32_t segni[] = {255, 255, 0, 0, 0, 0, 0, 0, 0};
    for (int p = 0; p < 9; ++p) EXPECT_EQ(f.cmdPag[p]->ForeColor(), segni[p]) << p;
    EXPECT_EQ(f.cmdPag[8]->Caption(), "257-288");
    EXPECT_EQ(f.cmdKey[6]->ForeColor(), 255);
    EXPECT_EQ(f.cmdKey[5]->ForeColor(), 0x7F00);

    QTest::mouseClick(f.cmdKey[6], Qt::LeftButton);
    EXPECT_EQ(f.CurTable, 7);
    EXPECT_EQ(f.lbTavolo->text(), "Tavolo 7");
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||*", "0|CARB|2|Carbonara|18,00|*", "1|ACQUA|1|Acqua|1,50|"}));
    EXPECT_EQ(f.lbTotale->text(), "19,50");
    EXPECT_EQ(f.lbDesBreve->text(), "Acqua") << "the last row in the editor";
    struct {
        stMultiButton* tasto;
        bool acceso;
    } tasti7[] = {{f.cmdPreconto, true},     {f.cmdConto, true},    {f.cmdPagamento, false},
                  {f.cmdAvviaPortata, true}, {f.cmdRistampa, true}, {f.cmdAnnullaInvio, true}};
    for (const auto& t : tasti7) EXPECT_EQ(t.tasto->isEnabled(), t.acceso) << t.tasto->objectName();

    f.cmdPag[1]->click();
    EXPECT_EQ(f.CurTable, 33) << "a page opens its first table";
    EXPECT_EQ(f.cmdKey[0]->Caption(), "33 €");
    EXPECT_EQ(f.cmdKey[31]->Caption(), "64");
    EXPECT_EQ(f.cmdKey[31]->ForeColor(), 0x20BFEF);
    EXPECT_FALSE(f.cmdConto->isEnabled());
    EXPECT_TRUE(f.cmdPagamento->isEnabled());
    f.cmdPag[2]->click();
    EXPECT_EQ(f.CurTable, 65);
    EXPECT_EQ(f.lvSco->topLevelItemCount(), 0);
    EXPECT_EQ(f.lbTotale->text(), "0,00");
    EXPECT_EQ(f.lbDesBreve->text(), "") << "no row of another table in the editor";
    for (stMultiButton* b : {f.cmdPreconto, f.cmdConto, f.cmdPagamento, f.cmdAvviaPortata}) EXPECT_FALSE(b->isEnabled());

    // The bill key: the sales screen gets the stored order of table 7.
    f.cmdPag[0]->click();
    f.cmdKey[6]->click();
    f.cmdConto->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(bn::frmKeys.CurTable, 7);
    EXPECT_EQ(bn::frmKeys.IdDocumento, t7);
    EXPECT_EQ(vendita->vendita().mIDTavolo, t7);
    ASSERT_EQ(vendita->LV->topLevelItemCount(), 3);
    EXPECT_EQ(vendita->LV->topLevelItem(1)->text(0), "CARB");

    f.show();
    f.cmdBackToVendite->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(bn::frmKeys.CurTable, -1);
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
}

// The bill brings every course header into the sale as a row of no
// department, whether its course went to the kitchen or not.
TEST_P(frmKeysTest, TheBillKeepsEveryCourseHeader) {
    tavolo(
        "003", QVariant(),
        {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*", "-1||0|PORTATA 2|0|", "0|AMAT|1|Amatriciana|8.5|"});
    Finestra& f = apri(true);
    f.cmdKey[2]->click();
    f.cmdConto->click();
    QStringList vendute;
    for (int i = 0; i < vendita->lvSco->topLevelItemCount(); ++i)
        vendute << celle(vendita->lvSco, i, {0, 3}).join('|');
    EXPECT_EQ(vendute, (QStringList{"-1|PORTATA 1", "0|Carbonara", "-1|PORTATA 2", "0|Amatriciana"}));
    EXPECT_EQ(vendita->lbTotale->text(), "17,50");
}

// A free table's order taken from the menu tree and the keypad, course by
// course, stored when order entry ends; courses sent and a send taken back.
// The menu tree: the categories by code and their dishes by description,
// both blind to case, each category in bold; a dish of no known category
// is left out.
TEST_P(frmKeysTest, TheMenuListsEachCategorysDishesInOrder) {
    exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) VALUES ('dol', 'Dolci', 3)");
    piatto("CARC", "carciofi alla giudia", "Carciofi", "7", 0, "PRI");
    piatto("TIRA", "Tiramisù", "Tiramisù", "5", 0, "dol");
    piatto("PANN", "panna cotta", "Panna cotta", "5", 0, "dol");
    piatto("ORFANO", "Piatto senza categoria", "Orfano", "5", 0, "ZZZ");
    Finestra& f = apri();
    QStringList albero;
    for (int i = 0; i < f.TV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* c = f.TV->topLevelItem(i);
        albero << QStringLiteral("%1=%2%3").arg(c->text(0), c->data(0, Qt::UserRole).toString(),
                                                c->font(0).bold() ? "" : " (not bold)");
        for (int j = 0; j < c->childCount(); ++j) {
            const QTreeWidgetItem* p = c->child(j);
            albero << QStringLiteral("  %1=%2%3").arg(p->text(0), p->data(0, Qt::UserRole).toString(),
                                                      p->font(0).bold() ? " (bold)" : "");
        }
    }
    EXPECT_EQ(albero, QStringList({"Bevande=KCBEV", "  Acqua naturale=KACQUA", "Dolci=KCdol", "  panna cotta=KPANN",
                                   "  Tiramisù=KTIRA", "Primi=KCPRI", "  Bucatini all'amatriciana=KAMAT",
                                   "  carciofi alla giudia=KCARC", "  Spaghetti alla carbonara=KCARB"}));
}

TEST_P(frmKeysTest, OrderTakenByCoursesIsStoredAndSent) {
    Finestra& f = apri();
    f.cmdKey[4]->click();
    f.cmdModificaComanda->click();
    EXPECT_TRUE(f.picModificaComanda->isVisible());
    EXPECT_FALSE(f.fraTavoli->isVisible());
    EXPECT_EQ(f.cmdModificaComanda->Caption(), "ritorna a tavoli");
    scegli(f, "Primi");
    EXPECT_EQ(f.lvSco->topLevelItemCount(), 0) << "a category is no dish";
    EXPECT_TRUE(f.TV->findItems("Primi", Qt::MatchExactly)[0]->isExpanded()) << "one touch opens it";
    scegli(f, "Spaghetti alla carbonara");
    scegli(f, "Acqua naturale");
    digita(f, "3");
    f.cmdKeyNum[15]->click();
    EXPECT_TRUE(f.txInput->text().isEmpty());
    f.cmdNuovaPortata->click();
    f.cmdNuovaPortata->click();
    scegli(f, "Bucatini all'amatriciana");
    // A price typed for the selected dish.
    QTest::mouseClick(f.lvSco->viewport(), Qt::LeftButton, {}, f.lvSco->visualItemRect(f.lvSco->topLevelItem(1)).center());
    digita(f, "10");
    f.cmdKeyNum[14]->click();
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||", "0|CARB|1|Carbonara|10,00|", "1|ACQUA|3|Acqua|4,50|",
                                     "-1|||PORTATA 2||", "0|AMAT|1|Amatriciana|8,50|"}));
    EXPECT_EQ(f.lbTotale->text(), "23,00");
    EXPECT_TRUE(righe(5).isEmpty()) << "nothing stored before order entry ends";

    f.cmdModificaComanda->click();
    EXPECT_FALSE(f.picModificaComanda->isVisible());
    EXPECT_EQ(f.CurTable, 5) << "the saved table stays the current one";
    EXPECT_EQ(f.lbTavolo->text(), "Tavolo 5");
    EXPECT_EQ(f.cmdKey[4]->ForeColor(), 255);
    EXPECT_EQ(stati(5), (QStringList{"T|<null>"}));
    EXPECT_EQ(righe(5), (QStringList{"100|P||0|PORTATA 1|0", "200|A|CARB|1|Carbonara|0", "300|A|ACQUA|3|Acqua|0",
                                     "400|P||0|PORTATA 2|0", "500|A|AMAT|1|Amatriciana|0"}));
    QStringList costi;
    for (const QString& r : rows("SELECT RV_CODART, RV_UDM, RV_COSTO FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"))
        costi << r.section('|', 0, 1) + '|' + QString::number(r.section('|', 2).toDouble());
    EXPECT_EQ(costi, (QStringList{"|pz|0", "CARB|pz|2.5", "ACQUA|bt|0.2", "|pz|0", "AMAT|pz|0"}));
    EXPECT_EQ(lista(f).size(), 5);
    EXPECT_TRUE(f.cmdAvviaPortata->isEnabled());

    // Sending course 1, then course 2; taking the sends back one at a time.
    struct Passo {
        const char* nome;
        stMultiButton* tasto;
        QStringList segni;
        bool annullaAcceso;
    } passi[] = {
        {"course 1 sent", f.cmdAvviaPortata, {"-1", "-1", "-1", "0", "0"}, true},
        {"course 2 sent", f.cmdAvviaPortata, {"-1", "-1", "-1", "-1", "-1"}, true},
        {"course 2 taken back", f.cmdAnnullaInvio, {"-1", "-1", "-1", "0", "0"}, true},
        {"course 1 taken back", f.cmdAnnullaInvio, {"0", "0", "0", "0", "0"}, false},
    };
    for (const Passo& p : passi) {
        p.tasto->click();
        QStringList segni;
        for (const QString& r : righe(5)) segni << r.section('|', 5);
        EXPECT_EQ(segni, p.segni) << p.nome;
        EXPECT_EQ(f.cmdAnnullaInvio->isEnabled(), p.annullaAcceso) << p.nome;
        EXPECT_EQ(f.cmdRistampa->isEnabled(), p.annullaAcceso) << p.nome;
        EXPECT_EQ(f.CurTable, 5) << p.nome;
    }
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ");
}

// Storno takes the chosen dish back once; "annulla modifiche" reloads the
// stored order; "C" clears the input, then deletes the last row once asked.
TEST_P(frmKeysTest, StornoRestoreAndDelete) {
    tavolo("003", QVariant(), {"-1||0|PORTATA 1|0|", "0|CARB|3|Carbonara|9|"});
    Finestra& f = apri();
    f.cmdKey[2]->click();
    f.cmdModificaComanda->click();
    f.cmdStorno->click();
    EXPECT_EQ(f.cmdStorno->BackColor(), 255);
    scegli(f, "Spaghetti alla carbonara");
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||", "0|CARB|2|Carbonara|18,00|"}));
    EXPECT_EQ(f.lbTotale->text(), "18,00");
    EXPECT_EQ(f.cmdStorno->BackColor(), gColButtons) << "storno lasts one dish";

    f.cmdRipristina->click();
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||", "0|CARB|3|Carbonara|27,00|"}));
    EXPECT_TRUE(f.picModificaComanda->isVisible());

    digita(f, "5");
    f.cmdKeyNum[12]->click();
    EXPECT_TRUE(f.txInput->text().isEmpty());
    EXPECT_EQ(lista(f).size(), 2) << "a typed input is cleared first";
    msgs.expect("Confermi eliminazione dell'ultima riga?", 7);
    f.cmdKeyNum[12]->click();
    EXPECT_EQ(lista(f).size(), 2);
    msgs.expect("Confermi eliminazione dell'ultima riga?", 6);
    f.cmdKeyNum[12]->click();
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||"}));
    EXPECT_EQ(f.lbTotale->text(), "0,00");
}

// The pre-bill stores the state "P" (no register: nothing printed), then
// "libera tavolo" frees the table; a double click on the list frees another
// once confirmed.
TEST_P(frmKeysTest, PreBillThenFreeTable) {
    tavolo("012", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*"});
    tavolo("013", QVariant(), {"0|ACQUA|1|Acqua|1.5|"});
    Finestra& f = apri();
    f.cmdKey[11]->click();
    f.cmdPreconto->click();
    EXPECT_EQ(stati(12), (QStringList{"T|P"}));
    EXPECT_EQ(f.CurTable, 12);
    EXPECT_EQ(f.cmdKey[11]->ForeColor(), 0x20BFEF);
    EXPECT_TRUE(f.cmdPagamento->isEnabled());
    EXPECT_EQ(righe(12).size(), 2);

    f.cmdPagamento->click();
    EXPECT_TRUE(stati(12).isEmpty());
    EXPECT_EQ(f.cmdKey[11]->ForeColor(), 0x7F00);
    EXPECT_EQ(f.cmdKey[11]->property("Tag").toString(), "");
    EXPECT_EQ(f.CurTable, 12);

    f.cmdKey[12]->click();
    ASSERT_EQ(f.lvSco->topLevelItemCount(), 1);
    for (int risposta : {7, 6}) {
        msgs.expect("Confermi eliminazione totale della comanda?", risposta);
        emit f.lvSco->itemDoubleClicked(f.lvSco->topLevelItem(0), 0);
        EXPECT_EQ(stati(13).isEmpty(), risposta == 6) << risposta;
    }
    EXPECT_EQ(msgs.texts().size(), 2) << msgs.texts().join("; ");
    EXPECT_EQ(f.CurTable, 13);
    EXPECT_EQ(f.lvSco->topLevelItemCount(), 0);
}

// A save that another terminal overtook, or that fails halfway, writes
// nothing of this window's: the waiter is told, and the order on screen is
// the stored one (reopened) with the waiter's new dish back on it, still in
// order entry, or stays as it was (a failure).
TEST_P(frmKeysTest, RefusedOrFailedSaveTellsTheWaiter) {
    struct Caso {
        const char* nome;
        std::function<void()> prima;
        const char* messaggio;
        QStringList schermo;
        QStringList stored;
        QStringList confermato; // stored once the entry is confirmed again
    } casi[] = {
        {"another terminal opened the free table",
         [this] { tavolo("009", QVariant(), {"1|ACQUA|2|Acqua|1.5|"}); },
         "aperto da un'altra postazione",
         {"1|ACQUA|2|Acqua|3,00|", "-1|||PORTATA 1||", "0|CARB|1|Carbonara|9,00|"},
         {"100|A|ACQUA|2|Acqua|0"},
         {"100|A|ACQUA|2|Acqua|0", "200|P||0|PORTATA 1|0", "300|A|CARB|1|Carbonara|0"}},
        {"the save fails at a row",
         [] {
             ristorante::setGuastoSalvataggio([](const char* punto) {
                 if (QLatin1String(punto) == QLatin1String("riga")) throw RuntimeError(5, QStringLiteral("guasto"));
             });
         },
         "salvataggio tavolo",
         {"-1|||PORTATA 1||", "0|CARB|1|Carbonara|9,00|"},
         {},
         {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        Finestra& f = apri();
        f.cmdKey[8]->click();
        f.cmdModificaComanda->click();
        scegli(f, "Spaghetti alla carbonara");
        c.prima();
        msgs.expect(c.messaggio, 1);
        f.cmdModificaComanda->click();
        ristorante::setGuastoSalvataggio({});
        EXPECT_EQ(lista(f), c.schermo);
        EXPECT_EQ(righe(9), c.stored);
        EXPECT_TRUE(f.isEnabled());
        EXPECT_EQ(f.CurTable, 9);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        if (c.confermato.isEmpty()) continue;
        EXPECT_TRUE(f.picModificaComanda->isVisible()) << "the entry closed over dishes not stored";
        f.cmdModificaComanda->click();
        EXPECT_EQ(righe(9), c.confermato);
    }
}

// The customer list is read when the waiter first uses it: a customer added
// while the window is open is found by the start of the name, and lands on
// the bill with the card's points.
TEST_P(frmKeysTest, ACustomerSearchedByNameIsFoundAfterTheWindowOpened) {
    Finestra& f = apri();
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CARD) VALUES "
         "('NEG1','C1','Rossi','Anna',1,'040000000001'), ('NEG1','C2','Bianchi','Nicola',1,'')");
    exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
         "VALUES ('NEG1','NEG1','C1',1,?,30,0)",
         {QDateTime(QDate(2024, 5, 1), QTime())});
    f.cbClienti->setFocus();
    f.cbClienti->setEditText("ross");
    EXPECT_EQ(f.cbClienti->currentText(), "Rossi Anna");
    EXPECT_EQ(f.cbCodCli->currentText(), "NEG1|C1");
    EXPECT_EQ(f.lbPuntiCli->text(), "30");
}

// Typed key by key, each letter goes after what was typed, not after the
// completed name.
TEST_P(frmKeysTest, ACustomerTypedKeyByKeyIsFound) {
    Finestra& f = apri();
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CARD) VALUES "
         "('NEG1','C1','Rossi','Anna',1,''), ('NEG1','C2','Rossetti','Bruno',1,'')");
    f.cbClienti->setFocus();
    QTest::keyClicks(f.cbClienti, "rosse");
    EXPECT_EQ(f.cbClienti->currentText(), "Rossetti Bruno");
    EXPECT_EQ(f.cbCodCli->currentText(), "NEG1|C2");
}

// The customer of the bill: a card holder's points are shown and the meal
// earns points; the discount box takes typing over its decimals.
TEST_P(frmKeysTest, CardCustomerAndDiscount) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CARD) VALUES "
         "('NEG1','C1','Rossi','Anna',1,'040000000001'), ('NEG1','C2','Bianchi','Nicola',1,'')");
    exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
         "VALUES ('NEG1','NEG1','C1',1,?,30,0), ('NEG1','NEG1','C1',2,?,100,1)",
         {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 2), QTime())});
    tavolo("002", QVariant(), {"0|CARB|3|Carbonara|9|"});
    exec("UPDATE MOVIMENTI_RIGHE SET RV_PUNTIRIGA=2");
    Finestra& f = apri();
    struct {
        const char* cliente;
        const char* punti;
        const char* pasto;
    } casi[] = {{"Rossi Anna", "30", "6"}, {"Bianchi Nicola", "0", "0"}};
    // The waiter opens the customer list and picks from it.
    QTest::mouseClick(f.cbClienti, Qt::LeftButton);
    f.cbClienti->hidePopup();
    for (const auto& c : casi) {
        f.cbClienti->setCurrentIndex(f.cbClienti->findText(c.cliente));
        f.cbClienti_Click();
        f.cmdKey[1]->click();
        EXPECT_EQ(f.lbPuntiCli->text(), c.punti) << c.cliente;
        EXPECT_EQ(f.lbPuntiVen->text(), c.pasto) << c.cliente;
    }
    f.txSconto->setFocus();
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "5");
    EXPECT_EQ(f.txSconto->text(), "5,00");
    EXPECT_EQ(f.txSconto->selectedText(), ",00");
    EXPECT_EQ(f.lbTotale->text(), "22,00");
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "28");
    EXPECT_EQ(f.txSconto->text(), "0,00") << "a discount above the bill is refused";
    EXPECT_EQ(f.lbTotale->text(), "27,00");
}

// "avvia portata" prints the course's tickets when STAMPACOMANDE is "1"
// (here into the preview: no printer is installed), and only marks it
// otherwise; a ticket for a printer PRINTERS does not hold is reported, and
// "ristampa ultima portata" sends the last course again.
TEST_P(frmKeysTest, KitchenTicketsFollowTheSetting) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS) WHERE CM1_CODICE='PRI'");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=999 WHERE CM1_CODICE='BEV'");
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    QStringList titoli;
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>&) { titoli << titolo; });
    struct Caso {
        const char* stampa;
        QStringList titoli;
        QStringList messaggi;
    } casi[] = {
        {"1", {"Comanda CUCINA"}, {"Comanda non stampata: Stampante non trovata"}},
        {"0", {}, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.stampa);
        ini("RISTORAZIONE", "STAMPACOMANDE", c.stampa);
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        tavolo("004", QVariant(), {"-1||0|PORTATA 1|0|", "0|CARB|1|Carbonara|9|", "1|ACQUA|1|Acqua|1.5|"});
        titoli.clear();
        Finestra& f = apri();
        f.cmdKey[3]->click();
        for (const QString& m : c.messaggi) msgs.expect(m, 1);
        f.cmdAvviaPortata->click();
        EXPECT_EQ(titoli, c.titoli);
        QStringList segni;
        for (const QString& r : righe(4)) segni << r.section('|', 5);
        EXPECT_EQ(segni, (QStringList{"-1", "-1", "-1"})) << "marked and stored either way";
        titoli.clear();
        for (const QString& m : c.messaggi) msgs.expect(m, 1);
        f.cmdRistampa->click();
        EXPECT_EQ(titoli, c.titoli);
    }
}

// "avvia portata" with every dish already sent says so and prints nothing;
// the last course's tickets are still there for "ristampa ultima portata".
TEST_P(frmKeysTest, ASendWithNothingWaitingKeepsTheLastTickets) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS)");
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    QStringList titoli;
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>&) { titoli << titolo; });
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    tavolo("004", QVariant(), {"-1||0|PORTATA 1|0|", "0|CARB|1|Carbonara|9|"});
    Finestra& f = apri();
    f.cmdKey[3]->click();
    f.cmdAvviaPortata->click();
    EXPECT_EQ(titoli, QStringList{"Comanda CUCINA"});
    titoli.clear();
    msgs.expect("Nessuna portata da inviare: i piatti del tavolo 4 sono già stati inviati.", 1);
    f.cmdAvviaPortata->click();
    EXPECT_TRUE(titoli.isEmpty());
    f.cmdRistampa->click();
    EXPECT_EQ(titoli, QStringList{"Comanda CUCINA"});
}

// A send refused because another workstation changed the table, or because
// a till held its bill and then paid it and freed the table, stores nothing
// and prints nothing: the waiter's dish comes back unsent. The next send
// stores it as sent, and its tickets hold exactly the dishes that save
// stored as sent by it, not the list the window showed before.
TEST_P(frmKeysTest, ARefusedSendGivesTheDishBackUnsentAndTicketsHoldWhatIsStored) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA'), "
         "('Bar', 'W', 'BAR')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT PR_CODICE FROM PRINTERS WHERE PR_COM_DRIVER='CUCINA') WHERE "
         "CM1_CODICE='PRI'");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT PR_CODICE FROM PRINTERS WHERE PR_COM_DRIVER='BAR') WHERE "
         "CM1_CODICE='BEV'");
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    // No printer here: each ticket goes to the preview, read back as text.
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    QTemporaryDir cartella;
    QStringList piattiStampati;
    setAnteprimaHook([&](const QString&, const std::function<void(QPrinter&)>& disegna) {
        for (const QString& riga : righeStampate(cartella, disegna))
            if (riga.contains(" - ")) piattiStampati << riga.simplified();
    });
    enum Altro { Cameriere, CassaPagaELibera };
    const struct {
        const char* nome;
        const char* segno; // the mark of course 1 as the window read it
        Altro altro;
        const char* rifiuto;
        QStringList schermo;  // after the refused send
        QStringList avvisi;   // at the next send
        QStringList stampati; // the dishes of its tickets
        QStringList stored;
    } casi[] = {
        {"another waiter saved a dish meanwhile", "*", Cameriere,
         "La comanda del tavolo 4 è stata modificata da un'altra postazione: le modifiche non sono state salvate. "
         "Il tavolo viene ricaricato con i piatti nuovi di questa postazione, da confermare di nuovo.",
         {"-1|||PORTATA 1||*", "0|CARB|2|Carbonara|18,00|*", "0|CAMERIERE|1|CAMERIERE|1,00|",
          "1|ACQUA|1|Acqua|1,50|"},
         {"Articolo CAMERIERE - CAMERIERE non trovato e non stampato"},
         {"1 - Acqua"},
         // Both added to course 1 after it was sent: they go as a course of their own.
         {"100|P||0|PORTATA 1|-1", "200|A|CARB|2|Carbonara|-1", "300|P||0|PORTATA 2|-1",
          "400|A|CAMERIERE|1|CAMERIERE|-1", "500|A|ACQUA|1|Acqua|-1"}},
        {"a till held the bill, then paid it and freed the table", "", CassaPagaELibera,
         "Il tavolo 4 è stato aperto da un'altra postazione: la comanda non è stata salvata. Il tavolo viene "
         "ricaricato con i piatti nuovi di questa postazione, da confermare di nuovo.",
         {"-1|||PORTATA 1||", "0|CARB|2|Carbonara|18,00|", "1|ACQUA|1|Acqua|1,50|"},
         {},
         {"1 - Acqua"},
         {"100|P||0|PORTATA 1|-1", "200|A|ACQUA|1|Acqua|-1"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        const QString segno = QString::fromLatin1(c.segno);
        tavolo("004", QVariant(), {"-1||0|PORTATA 1|0|" + segno, "0|CARB|2|Carbonara|9|" + segno});
        Finestra& f = apri();
        f.cmdKey[3]->click();
        f.cmdModificaComanda->click();
        scegli(f, "Acqua naturale");
        // The other workstation acts on the table this window has read.
        std::unique_ptr<AltraCassa> cassa;
        if (c.altro == Cameriere) {
            ASSERT_EQ(salvaDaAltraPostazione(4), "salvato");
        } else {
            cassa = std::make_unique<AltraCassa>(tdb().connectionString());
            ASSERT_TRUE(cassa->comando("carica 4").startsWith(QLatin1String("preso")));
        }
        const QStringList primaDelRifiuto = righe(4);
        piattiStampati.clear();
        msgs.expect(QString::fromUtf8(c.rifiuto), 1);
        f.cmdAvviaPortata->click();
        EXPECT_EQ(piattiStampati.join(", ").toStdString(), "");
        EXPECT_EQ(righe(4).join(", ").toStdString(), primaDelRifiuto.join(", ").toStdString())
            << "nothing of the refused send is stored";
        EXPECT_EQ(lista(f).join(", ").toStdString(), c.schermo.join(", ").toStdString())
            << "the waiter's dish is back, unsent";

        if (cassa) {
            ASSERT_TRUE(cassa->comando("paga libero").startsWith(QLatin1String("pagato")));
            cassa.reset();
        }
        const qsizetype prima = msgs.texts().size();
        for (const QString& a : c.avvisi) msgs.expect(a, 1);
        f.cmdAvviaPortata->click();
        EXPECT_EQ(msgs.texts().mid(prima).join("; ").toStdString(), c.avvisi.join("; ").toStdString());
        EXPECT_EQ(piattiStampati.join(", ").toStdString(), c.stampati.join(", ").toStdString());
        EXPECT_EQ(righe(4).join(", ").toStdString(), c.stored.join(", ").toStdString());
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        w.reset();
        msgs.answerAll(0);
    }
}

// A pre-bill asked with a dish not yet stored, on a table another till paid
// and freed meanwhile: the save keeps only the waiter's new dish, as the
// table's new order, and the pre-bill the register gets lists that dish
// alone, not the dishes already paid.
TEST_P(frmKeysTest, APreBillListsWhatItsSaveStored) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    tavolo("004", QVariant(), {"-1||0|PORTATA 1|0|", "0|CARB|2|Carbonara|9|"});
    Finestra& f = apri();
    f.cmdKey[3]->click();
    f.cmdModificaComanda->click();
    scegli(f, "Acqua naturale");
    {
        AltraCassa a(tdb().connectionString());
        ASSERT_TRUE(a.comando("carica 4").startsWith(QLatin1String("preso")));
        ASSERT_TRUE(a.comando("paga libero").startsWith(QLatin1String("pagato")));
    }
    // The register program takes the pre-bill through its exchange file.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("2"));
    f.cmdPreconto->click();
    EXPECT_EQ(righe(4).join(", ").toStdString(), "100|P||0|PORTATA 1|0, 200|A|ACQUA|1|Acqua|0");
    EXPECT_EQ(stati(4), QStringList{"T|P"});
    QFile scambio(fileScambio(1));
    ASSERT_TRUE(scambio.open(QIODevice::ReadOnly)) << scambio.fileName().toStdString();
    QStringList piatti;
    for (const QByteArray& riga : scambio.readAll().split('\n'))
        if (riga.startsWith("R,")) piatti << QString::fromLatin1(riga.trimmed());
    EXPECT_EQ(piatti.join(" / ").toStdString(), "R,1,1.5,Acqua,R1");
    scambio.close();
    scambio.remove();
}

// The customer window through the sales side: its code is chosen on
// return. When the connection does not open again the window says so and
// keeps only the way back to the sales screen.
TEST_P(frmKeysTest, CustomerSearchAndALostConnection) {
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_CARD) VALUES "
         "('NEG1','C1','Rossi','Anna',1,'040000000001')");
    exec("INSERT INTO FIDPUNTICLI (FP_CODPV, FP_CF_CODPV, FP_CLIENTE, FP_DOC_ID, FP_DATA, FP_PUNTI, FP_USED) "
         "VALUES ('NEG1','NEG1','C1',1,?,30,0)",
         {QDateTime(QDate(2024, 5, 1), QTime())});
    Finestra& f = apri();
    finestreClienti().nuovoCliente = [] { return QStringLiteral("C1"); };
    f.cmdBrowseCli->click();
    EXPECT_EQ(f.cbCodCli->currentText(), "NEG1|C1");
    EXPECT_EQ(f.lbPuntiCli->text(), "30");
    EXPECT_TRUE(f.clienteConCarta());

    finestreClienti().nuovoCliente = [] {
        gConnectionString = QStringLiteral("Provider=QSQLITE;Data Source=/nessuna/cartella/nessun.db");
        return QString();
    };
    msgs.answerAll(1);
    f.cmdBrowseCli->click();
    EXPECT_TRUE(msgs.texts().join('\n').contains("Connessione al database non riuscita")) << msgs.texts().join("; ");
    for (QWidget* w : std::initializer_list<QWidget*>{f.cmdKey[0], f.cmdPag[1], f.cmdModificaComanda, f.lvSco, f.cbClienti})
        EXPECT_FALSE(w->isEnabled()) << w->objectName();
    EXPECT_TRUE(f.cmdBackToVendite->isEnabled());
}

// A bill taken to the till and dropped there, each way a sale can end
// without paying it: the bill goes back, the table keeps its dishes and its
// state, a waiter on another workstation saves on it again, and the till's
// next sale is a counter sale that asks nothing about a table.
TEST_P(frmKeysTest, ABillDroppedAtTheTillGivesTheTableBack) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    // A held sale and a customer order, to take onto the screen instead.
    const auto documento = [this](const char* tipo, const char* tavolo) {
        const int32_t id = static_cast<int32_t>(conn().insertReturningId(
            QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, "
                           "TV_TAVOLO, TV_ESIGIVA) VALUES ('NEG1', ?, '', -1, -1, ?, 'I')"),
            QStringLiteral("TV_ID"), {tipo, tavolo}));
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_REPARTO, RV_CODART, RV_QUANTITA, "
             "RV_DESCBREVE, RV_DESCRIZIONE, RV_PREZZO, RV_TOTSCO) VALUES ('NEG1', ?, 100, 'A', 1, 'ACQUA', 2, "
             "'Acqua', 'Acqua naturale', 1.5, 3)",
             {id});
        return QString::number(id);
    };
    struct Caso {
        const char* nome;
        bool piatti; // the table has dishes (the till cannot take another document over them)
        std::function<void()> lascia;
        const char* venditaDopo; // the sale on the screen afterwards: its rows' codes
    };
    const Caso casi[] = {
        {"cleared", true,
         [&] {
             msgs.expect("Azzerare la vendita?", mb::Yes);
             vendita->cmdAzzera->click();
         },
         ""},
        {"its window closed", true,
         [&] {
             vendita.reset();
             vendita = std::make_unique<frmVendita>();
             vendita->show();
         },
         ""},
        {"an empty bill cleared", false,
         [&] {
             msgs.expect("Azzerare la vendita?", mb::Yes);
             vendita->cmdAzzera->click();
         },
         ""},
        {"an empty bill replaced by a held sale", false,
         [&] {
             const QString id = documento("V", "9");
             finestreDocumentiVendita().cercaVenditeSospese = [id](db::Connection&) { return id; };
             vendita->cmdCaricaSospese->click();
         },
         "ACQUA"},
        {"an empty bill replaced by a customer order", false,
         [&] {
             const QString id = documento("C", "");
             finestreDocumentiVendita().cercaOrdiniClienti = [id](db::Connection&) { return id; };
             vendita->cmdCaricaOrdine->click();
         },
         "ACQUA"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        const QStringList piatti{"-1||0|PORTATA 1|0|*", "0|CARB|2|Carbonara|9|*"};
        tavolo("007", QVariant(), c.piatti ? piatti : QStringList{});
        const QStringList prima = righe(7);
        Finestra& f = apri(true);
        f.cmdKey[6]->click();
        f.cmdConto->click();
        ASSERT_EQ(bn::frmKeys.CurTable, 7);
        ASSERT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 1) << "the till holds the bill";
        EXPECT_EQ(salvaDaAltraPostazione(7), "occupato");

        c.lascia();
        EXPECT_EQ(bn::frmKeys.CurTable, -1);
        EXPECT_EQ(vendita->vendita().mIDTavolo, 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA LIKE 'RISERVA CONTO%'"), 0)
            << "the bill is given back";
        const auto statoTavolo = [this] {
            return rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND "
                        "TV_TAVOLO=?",
                        {ristorante::NumeroTavolo(7)});
        };
        EXPECT_EQ(righe(7), prima);
        EXPECT_EQ(statoTavolo(), QStringList{"<null>"});
        QStringList codici;
        for (int i = 0; i < vendita->LV->topLevelItemCount(); ++i) codici << vendita->LV->topLevelItem(i)->text(0);
        EXPECT_EQ(codici.join(','), c.venditaDopo);

        EXPECT_EQ(salvaDaAltraPostazione(7), "salvato");
        EXPECT_TRUE(righe(7).join('\n').contains("|CAMERIERE|")) << "the waiter's dish is on the table";

        // The next sale at the till: a counter sale.
        msgs.answerAll(0);
        QTest::keyClicks(vendita->txInput, "CARB");
        QTest::keyClick(vendita->txInput, Qt::Key_Return);
        QTest::keyClicks(vendita->txInput, "50");
        vendita->stTot[0]->click();
        EXPECT_FALSE(msgs.texts().join('\n').contains("tavolo")) << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(rows("SELECT TV_TAVOLO, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"),
                  QStringList{"-1|<null>"});
        const QStringList aperto = statoTavolo();
        EXPECT_TRUE(aperto.size() == 1 && aperto[0] != "C") << "the table is still open, unpaid";
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 0) << "the counter sale was stored";
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC<>'T'"), 0)
            << "no held sale beside the table";
        w.reset();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// The tables key after a bill paid at the till opens on the map of page 1,
// also when the bill key was pressed from order entry: nothing of table 1
// is open to the next touch.
TEST_P(frmKeysTest, TheTablesKeyAfterAPaidBillShowsTheMap) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    tavolo("005", QVariant(), {"0|CARB|1|Carbonara|9|"});
    QPointer<Finestra> f = tavoliDallaVendita();
    ASSERT_TRUE(f);
    f->cmdKey[4]->click();
    f->cmdModificaComanda->click();
    ASSERT_TRUE(f->TV->isVisible());
    f->cmdConto->click();
    ASSERT_EQ(vendita->LV->topLevelItemCount(), 1);

    msgs.expect("Il tavolo è libero?", mb::Yes);
    QTest::keyClicks(vendita->txInput, "10");
    vendita->stTot[0]->click();
    EXPECT_TRUE(stati(5).isEmpty()) << "the table was paid and freed";

    vendita->cmdTavoli->click();
    ASSERT_EQ(Finestra::istanza(), f.data());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->fraTavoli->isVisible());
    EXPECT_FALSE(f->picModificaComanda->isVisible());
    EXPECT_FALSE(f->TV->isVisible()) << "no menu to touch a dish onto table 1";
    EXPECT_EQ(f->cmdModificaComanda->Caption(), "modifica comanda");
    EXPECT_EQ(f->CurPage, 0);
    EXPECT_EQ(f->CurTable, 1);
    EXPECT_EQ(f->lbTavolo->text(), "Tavolo 1");
    for (stMultiButton* b : {f->cmdPreconto, f->cmdConto, f->cmdPagamento, f->cmdAvviaPortata})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString() << ": table 1 is free";
    delete f.data();
    EXPECT_TRUE(msgs.texts() == QStringList{"Il tavolo è libero?"}) << msgs.texts().join("; ").toStdString();
}

// A table's bill suspended at the till: the held sale takes the dishes off
// the table in its own save, asked as a payment is whether the table is
// free; a waiter's dish saved afterwards is the table's new order. After
// each step every dish is owed once (the tables' open orders, the held
// sales and the screen), the held sale comes back as it was suspended, and
// once everything is paid each dish stands in one receipt.
TEST_P(frmKeysTest, ASuspendedBillIsOwedOnlyByItsHeldSale) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    // Dishes owed now, "code|quantity" sorted: the tables' orders not closed
    // with their bill, and the held sales no till has on its screen.
    const auto dovuti = [this] {
        QStringList out = rows("SELECT RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN "
                               "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE "
                               "TV_TIPODOC='V' AND RV_TIPO='A' AND (TV_STATO IS NULL OR "
                               "TV_STATO NOT IN ('C', 'R'))");
        for (int i = 0; i < vendita->LV->topLevelItemCount(); ++i)
            out << "screen:" + vendita->LV->topLevelItem(i)->text(0);
        out.sort();
        return out;
    };
    const auto pagati = [this] {
        QStringList out =
            rows("SELECT RV_CODART, RV_QUANTITA FROM MOVIMENTI_RIGHE INNER JOIN MOVIMENTI_TESTATE ON "
                 "TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE TV_TIPODOC='S' AND RV_TIPO='A'");
        out.sort();
        return out;
    };
    const auto paga = [this] {
        QTest::keyClicks(vendita->txInput, "100");
        vendita->stTot[0]->click();
    };
    // The sale as the screen shows it: "department|code|text" a row.
    const auto schermo = [this] {
        QStringList out;
        for (int i = 0; i < vendita->lvSco->topLevelItemCount(); ++i)
            out << celle(vendita->lvSco, i, {0, 1, 3}).join('|');
        return out;
    };
    const struct {
        const char* nome;
        bool aggiunta;  // a drink added at the till before the suspend
        bool cameriere; // a waiter saves a dish on the table after it
        int risposta;   // to "Il tavolo è libero?"
    } casi[] = {
        {"as taken, table freed", false, false, mb::Yes},
        {"as taken, table kept", false, false, mb::No},
        {"a drink added at the till, table freed", true, false, mb::Yes},
        {"a drink added at the till, table kept", true, false, mb::No},
        {"a waiter's dish after it, table freed", false, true, mb::Yes},
        {"a waiter's dish after it, table kept", true, true, mb::No},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        tavolo("007", QVariant(),
               {"-1||0|PORTATA 1|0|*", "0|CARB|2|Carbonara|9|*", "-1||0|PORTATA 2|0|",
                "0|AMAT|1|Amatriciana|8.5|"});
        QStringList attesi{"AMAT|1", "CARB|2"};
        if (c.aggiunta) attesi << "ACQUA|1";
        Finestra& f = apri(true);
        f.cmdKey[6]->click();
        f.cmdConto->click();
        ASSERT_EQ(bn::frmKeys.CurTable, 7);
        if (c.aggiunta) {
            QTest::keyClicks(vendita->txInput, "ACQUA");
            QTest::keyClick(vendita->txInput, Qt::Key_Return);
        }
        const QStringList sospesa = schermo();

        const qsizetype prima = msgs.texts().size();
        const auto chiesto = [&] { return msgs.texts().mid(prima).join("; ").toStdString(); };
        msgs.expect("Il tavolo è libero?", c.risposta);
        vendita->cmdSospendi->click();
        EXPECT_EQ(chiesto(), "Il tavolo è libero?");
        EXPECT_EQ(bn::frmKeys.CurTable, -1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC='T'")
                      .join(',')
                      .toStdString(),
                  c.risposta == mb::Yes ? "" : "C");
        // The held-sales list shows the held sale under the table's number.
        const QStringList tenute =
            rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_TIPODOC='V' "
                 "AND COALESCE(TV_LETDOC,'')<>'T' AND TV_TAVOLO='007'");
        ASSERT_EQ(tenute.size(), 1);
        attesi.sort();
        EXPECT_EQ(dovuti().join(", ").toStdString(), attesi.join(", ").toStdString())
            << "the held sale alone owes the bill";

        if (c.cameriere) {
            EXPECT_EQ(salvaDaAltraPostazione(7), "salvato");
            EXPECT_EQ(rows("SELECT RV_CODART FROM MOVIMENTI_RIGHE INNER JOIN MOVIMENTI_TESTATE ON "
                           "TV_ID=RV_ID WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_STATO IS NULL AND "
                           "RV_TIPO='A'"),
                      QStringList{"CAMERIERE"})
                << "the table's new order is the waiter's dish alone";
            attesi << "CAMERIERE|1";
            attesi.sort();
            EXPECT_EQ(dovuti().join(", ").toStdString(), attesi.join(", ").toStdString());
        }

        // "cerca vend. sospese": the held sale comes back as it was suspended.
        finestreDocumentiVendita().cercaVenditeSospese = [&tenute](db::Connection&) { return tenute[0]; };
        vendita->cmdCaricaSospese->click();
        EXPECT_EQ(schermo().join(", ").toStdString(), sospesa.join(", ").toStdString());
        paga();
        EXPECT_EQ(chiesto(), "Il tavolo è libero?") << "the held sale pays no table";
        EXPECT_EQ(rows("SELECT TV_TAVOLO, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"),
                  QStringList{"7|C"})
            << "its receipt names the table whose bill it was";
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 0) << "the held sale was paid";

        // What stays on the table is paid through its own bill.
        f.show();
        f.cmdPag[0]->click();
        f.cmdKey[6]->click();
        EXPECT_EQ(f.cmdConto->isEnabled(), c.cameriere);
        EXPECT_EQ(f.cmdPagamento->isEnabled(), !c.cameriere && c.risposta == mb::No)
            << "a kept table is freed by hand";
        if (f.cmdConto->isEnabled()) {
            f.cmdConto->click();
            msgs.expect("Il tavolo è libero?", mb::Yes);
            paga();
        }
        EXPECT_EQ(dovuti().join(", ").toStdString(), "");
        EXPECT_EQ(pagati().join(", ").toStdString(), attesi.join(", ").toStdString())
            << "each dish in one receipt";
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        w.reset();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// Order entry on a table whose bill was issued at the till starts a new
// order: the settled dishes are neither sent to the kitchen again nor owed
// again; leaving with nothing ordered keeps the table as it was.
TEST_P(frmKeysTest, AnOrderOverAnIssuedBillStartsAfresh) {
    tavolo(
        "007", "C",
        {"-1||0|PORTATA 1|0|*", "0|CARB|2|Carbonara|9|*", "-1||0|PORTATA 2|0|", "0|AMAT|1|Amatriciana|8.5|"});
    const QStringList saldato = righe(7);
    Finestra& f = apri();
    f.cmdKey[6]->click();
    EXPECT_EQ(f.lbTotale->text(), "26,50");
    f.cmdModificaComanda->click();
    EXPECT_EQ(f.lvSco->topLevelItemCount(), 0) << "a new order";
    EXPECT_EQ(f.lbTotale->text(), "0,00");
    f.cmdModificaComanda->click();
    EXPECT_EQ(righe(7).join(", ").toStdString(), saldato.join(", ").toStdString())
        << "nothing ordered, nothing saved";
    EXPECT_EQ(stati(7).join(", ").toStdString(), "T|C");
    EXPECT_EQ(f.lvSco->topLevelItemCount(), 4) << "the table shows its bill again";

    f.cmdModificaComanda->click();
    scegli(f, "Acqua naturale");
    EXPECT_EQ(f.lbTotale->text(), "1,50");
    f.cmdModificaComanda->click();
    EXPECT_EQ(righe(7).join(", ").toStdString(), "100|P||0|PORTATA 1|0, 200|A|ACQUA|1|Acqua|0");
    EXPECT_EQ(stati(7).join(", ").toStdString(), "T|<null>");
    EXPECT_EQ(f.lbTotale->text(), "1,50");
    EXPECT_TRUE(f.cmdConto->isEnabled()) << "the new order is paid on its own";
    f.cmdAvviaPortata->click();
    EXPECT_EQ(righe(7).join(", ").toStdString(), "100|P||0|PORTATA 1|-1, 200|A|ACQUA|1|Acqua|-1")
        << "only the new course went to the kitchen";
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// A table paid and freed after the map was drawn opens as a free table when
// its key is touched, so the waiter's order goes on a new document; when
// another terminal opened the table meanwhile, the refused save gives the
// waiter's dishes back over the order stored there.
TEST_P(frmKeysTest, ATableFreedSinceTheMapWasDrawnOpensFree) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const struct {
        const char* nome;
        bool altraPostazione; // another terminal opens the table before the save
        const char* messaggio;
        QStringList schermo;
        QStringList stored;
    } casi[] = {
        {"the table stays free", false, nullptr, {}, {"100|P||0|PORTATA 1|0", "200|A|CARB|1|Carbonara|0"}},
        {"another terminal opened it",
         true,
         "aperto da un'altra postazione",
         {"0|CAMERIERE|1|CAMERIERE|1,00|", "-1|||PORTATA 1||", "0|CARB|1|Carbonara|9,00|"},
         {"100|A|CAMERIERE|1|CAMERIERE|0"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        const int32_t vecchio = tavolo("009", QVariant(), {"1|ACQUA|2|Acqua|1.5|"});
        Finestra& f = apri(true);
        f.cmdKey[8]->click();
        ASSERT_EQ(f.cmdKey[8]->property("Tag").toString(), QString::number(vecchio));
        // The till pays the table and frees it; the map stays as drawn.
        f.cmdConto->click();
        msgs.expect("Il tavolo è libero?", mb::Yes);
        QTest::keyClicks(vendita->txInput, "10");
        vendita->stTot[0]->click();
        ASSERT_TRUE(stati(9).isEmpty());
        f.show();
        ASSERT_EQ(f.cmdKey[8]->property("Tag").toString(), QString::number(vecchio));

        f.cmdKey[8]->click();
        EXPECT_EQ(f.cmdKey[8]->property("Tag").toString(), "") << "the key tells the table is free";
        EXPECT_EQ(f.cmdKey[8]->ForeColor(), 0x7F00);
        EXPECT_EQ(f.cmdKey[8]->Caption(), "9");
        EXPECT_EQ(f.lvSco->topLevelItemCount(), 0);
        f.cmdModificaComanda->click();
        scegli(f, "Spaghetti alla carbonara");
        if (c.altraPostazione) {
            EXPECT_EQ(salvaDaAltraPostazione(9), "salvato");
            msgs.expect(c.messaggio, 1);
        }
        f.cmdModificaComanda->click();
        EXPECT_EQ(righe(9), c.stored);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        if (c.altraPostazione) {
            EXPECT_EQ(lista(f), c.schermo) << "the waiter's dish is back, to be confirmed";
            EXPECT_TRUE(f.picModificaComanda->isVisible());
            f.cmdModificaComanda->click();
            EXPECT_EQ(righe(9), (QStringList{"100|A|CAMERIERE|1|CAMERIERE|0", "200|P||0|PORTATA 1|0",
                                             "300|A|CARB|1|Carbonara|0"}));
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC='T'"), 1);
        w.reset();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// A tables window that read a table before another till issued its bill
// never bills it again: "conto" is refused with a message, the sale screen
// stays empty and the window shows the table as it is now. A waiter's order
// over the issued bill is billed alone. Each dish ends in one receipt or
// held sale.
TEST_P(frmKeysTest, ABillIssuedAtAnotherTillIsNotTakenAgain) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const struct {
        const char* nome;
        const char* primaCassa;   // what till A does with the bill it took
        const char* risposta;     // till A's answer
        bool cameriere;           // a waiter orders again on the kept table afterwards
        const char* messaggio;    // what till B is told at "conto" (none: it takes the bill)
        const char* carbonara;    // where the first dish ends
        const char* statoDopo;    // table 2's document as till B's window shows it after
    } casi[] = {
        {"paid, table kept", "paga tenuto", "pagato", false,
         "Il conto del tavolo 2 è già stato emesso da un'altra cassa.", "S:", "C"},
        {"suspended, table kept", "sospendi tenuto", "sospeso", false,
         "Il conto del tavolo 2 è già stato emesso da un'altra cassa.", "V:", "C"},
        {"paid, table freed", "paga libero", "pagato", false,
         "Il tavolo 2 non ha più una comanda aperta: è stato pagato o liberato da un'altra postazione.", "S:",
         nullptr},
        {"paid, table kept, a waiter's new order", "paga tenuto", "pagato", true, nullptr, "S:", nullptr},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        tavolo("002", QVariant(), {"0|CARB|1|Carbonara|11|"});
        // Till B shows the table with its bill key on.
        Finestra& f = apri(true);
        f.cmdKey[1]->click();
        ASSERT_TRUE(f.cmdConto->isEnabled());

        {
            AltraCassa a(tdb().connectionString());
            ASSERT_EQ(a.comando("carica 2"), "preso 1");
            ASSERT_TRUE(a.comando(QString::fromLatin1(c.primaCassa)).startsWith(QLatin1String(c.risposta)));
        }
        if (c.cameriere) {
            ASSERT_EQ(salvaDaAltraPostazione(2), "salvato");
        }

        const qsizetype prima = msgs.texts().size();
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), 1);
        f.cmdConto->click();
        if (c.messaggio) {
            EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0) << "no hold on the bill";
            EXPECT_EQ(msgs.texts().mid(prima).join("; ").toStdString(), c.messaggio);
            EXPECT_EQ(vendita->LV->topLevelItemCount(), 0) << "the sale screen stays empty";
            EXPECT_EQ(vendita->vendita().mIDTavolo, 0);
            EXPECT_TRUE(f.isVisible()) << "back to the tables";
            EXPECT_EQ(f.CurTable, 2);
            EXPECT_FALSE(f.cmdConto->isEnabled());
            EXPECT_EQ(f.cmdPagamento->isEnabled(), c.statoDopo != nullptr);
            EXPECT_EQ(f.lvSco->topLevelItemCount(), c.statoDopo ? 1 : 0);
            EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_LETDOC='T'").join(',').toStdString(),
                      c.statoDopo ? c.statoDopo : "");
        } else {
            // Only what the waiter ordered since is billed.
            ASSERT_EQ(vendita->LV->topLevelItemCount(), 1);
            EXPECT_EQ(vendita->LV->topLevelItem(0)->text(0), "CAMERIERE");
            msgs.expect("Il tavolo è libero?", mb::Yes);
            QTest::keyClicks(vendita->txInput, "5");
            vendita->stTot[0]->click();
            EXPECT_EQ(dove("CAMERIERE"), "S:");
            EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_LETDOC='T'"), 0);
        }
        EXPECT_EQ(dove("CARB"), c.carbonara) << "one receipt or held sale";
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        w.reset();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// Every other key of a tables window that read a table before another till
// paid it or held its bill acts on the table as it is now: nothing goes to
// the kitchen, nothing is stored over the issued bill, and no dish is owed
// twice or lost. A dish the waiter ordered meanwhile is kept once.
TEST_P(frmKeysTest, AStaleWindowActsOnTheTableAsItIsNow) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS)");
    // No printer here: a ticket shows in the preview.
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    QStringList comande;
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>&) { comande << titolo; });
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    gNumeroRDC = 1;
    const char* const modificata = "è stata modificata da un'altra postazione";
    enum Tasto { Preconto, Libera, Avvia, Annulla, Ordina };
    const struct {
        const char* nome;
        const char* primaCassa; // what another till did with the table's bill
        Tasto tasto;
        const char* messaggio;  // what the waiter is told (none: nothing to tell)
        const char* stato;      // the table's order afterwards: its state, "" none
        const char* conto;      // where the billed dishes are
    } casi[] = {
        {"pre-bill over a bill paid, table kept", "paga tenuto", Preconto, modificata, "C", "S:"},
        {"pre-bill over a bill held, table kept", "sospendi tenuto", Preconto, modificata, "C", "V:"},
        {"pre-bill over a table paid and freed", "paga libero", Preconto, modificata, "", "S:"},
        {"free over a bill paid, table kept", "paga tenuto", Libera, modificata, "C", "S:"},
        {"free over a table paid and freed", "paga libero", Libera, nullptr, "", "S:"},
        {"course sent over a bill paid, table kept", "paga tenuto", Avvia, modificata, "C", "S:"},
        {"course sent over a bill held, table kept", "sospendi tenuto", Avvia, modificata, "C", "V:"},
        {"course sent over a table paid and freed", "paga libero", Avvia, modificata, "", "S:"},
        {"send taken back over a bill paid, table kept", "paga tenuto", Annulla, modificata, "C", "S:"},
        {"send taken back over a table paid and freed", "paga libero", Annulla, modificata, "", "S:"},
        {"a dish ordered over a bill held, table kept", "sospendi tenuto", Ordina,
         "con i piatti nuovi di questa postazione", "<null>", "V:"},
        {"a dish ordered over a table paid and freed", "paga libero", Ordina, nullptr, "<null>", "S:"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        tavolo("004", "P",
               {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*", "-1||0|PORTATA 2|0|", "0|AMAT|1|Amatriciana|8.5|"});
        Finestra& f = apri();
        f.cmdKey[3]->click();
        for (stMultiButton* b : {f.cmdPreconto, f.cmdPagamento, f.cmdAvviaPortata, f.cmdAnnullaInvio})
            ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        {
            AltraCassa a(tdb().connectionString());
            ASSERT_TRUE(a.comando("carica 4").startsWith(QLatin1String("preso")));
            ASSERT_FALSE(a.comando(QString::fromLatin1(c.primaCassa)).startsWith(QLatin1String("non")));
        }
        comande.clear();
        const qsizetype prima = msgs.texts().size();
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), 1);
        switch (c.tasto) {
        case Preconto: f.cmdPreconto->click(); break;
        case Libera: f.cmdPagamento->click(); break;
        case Avvia: f.cmdAvviaPortata->click(); break;
        case Annulla: f.cmdAnnullaInvio->click(); break;
        case Ordina:
            f.cmdModificaComanda->click();
            scegli(f, "Acqua naturale");
            f.cmdModificaComanda->click();
            // A dish given back over the order stored now is confirmed again.
            if (f.picModificaComanda->isVisible()) f.cmdModificaComanda->click();
            break;
        }
        EXPECT_EQ(msgs.texts().mid(prima).size(), c.messaggio ? 1 : 0) << msgs.texts().mid(prima).join("; ").toStdString();
        EXPECT_TRUE(comande.isEmpty()) << "nothing goes to the kitchen";
        EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_LETDOC='T'").join(',').toStdString(),
                  c.stato);
        EXPECT_EQ(dove("CARB"), c.conto);
        EXPECT_EQ(dove("AMAT"), c.conto);
        EXPECT_EQ(dove("ACQUA"), c.tasto == Ordina ? "V:T" : "") << "the waiter's dish, owed once";
        EXPECT_EQ(f.CurTable, 4);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        w.reset();
        msgs.answerAll(0);
    }
}

// With prices typed without decimals, the keypad's price key takes the
// typed price in hundredths, as the till does; the quantity key does not.
TEST_P(frmKeysTest, AKeypadPriceIsInHundredthsWhenPricesAreTypedWithoutDecimals) {
    const bool prima = gPrezziSenzaVirgole;
    gPrezziSenzaVirgole = true;
    Finestra& f = apri();
    f.cmdKey[4]->click();
    f.cmdModificaComanda->click();
    scegli(f, "Spaghetti alla carbonara");
    digita(f, "1050");
    f.cmdKeyNum[14]->click();
    digita(f, "3");
    f.cmdKeyNum[15]->click();
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||", "0|CARB|3|Carbonara|31,50|"}));
    digita(f, "9,5");
    f.cmdKeyNum[14]->click();
    EXPECT_EQ(f.lbTotale->text(), "28,50") << "a price with its comma is as typed";
    gPrezziSenzaVirgole = prima;
}

// A bill taken to the till stays the table's when the till goes back to the
// counter through the tables window: no other till takes it meanwhile, and
// paying it asks whether the table is free and settles it as the bill key
// does, the receipt naming the table. No dish is paid twice.
TEST_P(frmKeysTest, ABillBroughtBackToTheCounterSettlesItsTable) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const struct {
        const char* nome;
        int risposta;
        QStringList tavolo;     // table 2's document afterwards
        const char* altraCassa; // another till asking for its bill afterwards
    } casi[] = {
        {"table freed", mb::Yes, {}, "assente"},
        {"table kept", mb::No, {"T|C"}, "emesso"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        tavolo("002", QVariant(), {"0|CARB|2|Carbonara|9|", "1|ACQUA|1|Acqua|1.5|"});
        QPointer<Finestra> f = tavoliDallaVendita();
        ASSERT_TRUE(f);
        f->cmdKey[1]->click();
        f->cmdConto->click();
        ASSERT_EQ(vendita->LV->topLevelItemCount(), 2);
        EXPECT_EQ(vendita->lbTotale->text(), "19,50");

        vendita->cmdTavoli->click();
        f->cmdBackToVendite->click();
        EXPECT_FALSE(f->isVisible());
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 2) << "the bill stays on the sale";
        AltraCassa altra(tdb().connectionString());
        EXPECT_EQ(altra.comando("carica 2"), "occupato") << "no other till takes the bill meanwhile";

        msgs.expect("Il tavolo è libero?", c.risposta);
        QTest::keyClicks(vendita->txInput, "50");
        vendita->stTot[0]->click();
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 0) << "paid";
        EXPECT_EQ(rows("SELECT TV_TAVOLO, TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"),
                  QStringList{"2|C"});
        EXPECT_EQ(stati(2), c.tavolo);
        EXPECT_EQ(altra.comando("carica 2"), c.altraCassa);
        EXPECT_EQ(dove("CARB"), "S:") << "paid once, owed nowhere";
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        delete f.data();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// Dishes given back after a refused save keep their own course: a dessert
// ordered in a new course while another terminal added a dish to the course
// still waiting goes to the kitchen on its own, after that course, never
// with it.
TEST_P(frmKeysTest, ADishGivenBackKeepsItsOwnCourse) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS)");
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    leggiComande();
    tavolo("007", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*", "-1||0|PORTATA 2|0|",
                               "0|AMAT|1|Amatriciana|8.5|"});
    Finestra& f = apri();
    f.cmdKey[6]->click();
    f.cmdModificaComanda->click();
    f.cmdNuovaPortata->click();
    scegli(f, "Acqua naturale");
    ASSERT_EQ(salvaDaAltraPostazione(7), "salvato");
    msgs.expect("modificata da un'altra postazione", 1);
    f.cmdModificaComanda->click();
    EXPECT_EQ(lista(f), (QStringList{"-1|||PORTATA 1||*", "0|CARB|1|Carbonara|9,00|*", "-1|||PORTATA 2||",
                                     "0|AMAT|1|Amatriciana|8,50|", "0|CAMERIERE|1|CAMERIERE|1,00|",
                                     "-1|||PORTATA 3||", "1|ACQUA|1|Acqua|1,50|"}));
    f.cmdModificaComanda->click();
    ASSERT_FALSE(f.picModificaComanda->isVisible());

    msgs.expect("CAMERIERE - CAMERIERE non trovato", 1);
    f.cmdAvviaPortata->click();
    f.cmdAvviaPortata->click();
    EXPECT_EQ(comande,
              (QStringList{"Tavolo 7 / PORTATA 2 / 1 - Amatriciana", "Tavolo 7 / PORTATA 3 / 1 - Acqua"}));
}

// The last course sent is printed again from the table's order, as it is
// stored: after a restart (a till killed while its ticket printed left the
// course stored as sent and nothing in memory), and on the table on show
// when this window last sent another table's course.
TEST_P(frmKeysTest, TheLastCourseIsPrintedAgainFromTheOrder) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS)");
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    leggiComande();
    tavolo("004", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|2|Carbonara|9|*", "-1||0|PORTATA 2|0|*",
                               "0|AMAT|1|Amatriciana|8.5|*", "-1||0|PORTATA 3|0|", "0|CARB|1|Carbonara|9|"});
    tavolo("005", QVariant(), {"-1||0|PORTATA 1|0|", "0|AMAT|1|Amatriciana|8.5|"});
    tavolo("006", QVariant(), {"-1||0|PORTATA 1|0|", "0|AMAT|1|Amatriciana|8.5|"});
    Finestra& f = apri();
    f.cmdKey[3]->click();
    ASSERT_TRUE(f.cmdRistampa->isEnabled());
    f.cmdRistampa->click();
    EXPECT_EQ(comande, QStringList{"Tavolo 4 / PORTATA 2 / 1 - Amatriciana"}) << "after a restart";

    comande.clear();
    f.cmdKey[4]->click();
    f.cmdAvviaPortata->click();
    f.cmdKey[3]->click();
    f.cmdRistampa->click();
    EXPECT_EQ(comande, (QStringList{"Tavolo 5 / PORTATA 1 / 1 - Amatriciana",
                                    "Tavolo 4 / PORTATA 2 / 1 - Amatriciana"}))
        << "the table on show, not the last one sent";

    comande.clear();
    f.cmdKey[5]->click();
    EXPECT_FALSE(f.cmdRistampa->isEnabled());
    msgs.expect("Nessuna portata inviata da ristampare per il tavolo 6.", 1);
    f.cmdRistampa_Click();
    EXPECT_TRUE(comande.isEmpty());
}

// A dish of a table's bill changes only at the table: a void, fewer or more
// pieces of it at the till are refused, saying where to change it, and the
// refused void leaves nothing armed; a dish added at the till is voided as
// usual. Taken off at the table and billed again, the table is paid
// without it and it is owed nowhere.
TEST_P(frmKeysTest, ADishOfTheBillLeavesItOnlyAtTheTable) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    tavolo("002", QVariant(), {"0|CARB|1|Carbonara|9|", "0|AMAT|2|Amatriciana|8.5|"});
    Finestra& f = apri(true);
    f.cmdKey[1]->click();
    f.cmdConto->click();
    ASSERT_EQ(vendita->LV->topLevelItemCount(), 2);
    const auto invio = [this](const char* testo) {
        QTest::keyClicks(vendita->txInput, testo);
        QTest::keyClick(vendita->txInput, Qt::Key_Return);
    };

    msgs.expect("Carbonara è nel conto del tavolo 2: per toglierlo dal conto toglierlo dalla comanda", 1);
    vendita->cmdStorno->click();
    invio("CARB");
    EXPECT_EQ(vendita->LV->topLevelItemCount(), 2) << "no void of a table's dish";
    EXPECT_FALSE(vendita->vendita().modo(ModoVendita::Storno)) << "the refused void leaves STORNO off";
    EXPECT_EQ(vendita->cmdStorno->BackColor(), gColButtons);
    EXPECT_EQ(vendita->txCodice->text(), "") << "and nothing waiting to be sold";
    msgs.expect("Amatriciana è nel conto del tavolo 2", 1);
    QTest::keyClicks(vendita->txInput, "1");
    vendita->cmdKeyNum[15]->click();
    EXPECT_EQ(vendita->LV->topLevelItem(1)->text(4), "2") << "nor fewer pieces";
    msgs.expect("Amatriciana è nel conto del tavolo 2", 1);
    QTest::keyClicks(vendita->txInput, "3");
    vendita->cmdKeyNum[15]->click();
    EXPECT_EQ(vendita->LV->topLevelItem(1)->text(4), "2") << "nor more: the kitchen would not hear of them";
    EXPECT_EQ(vendita->lbTotale->text(), "26,00");
    // A drink added at the till is voided as at the counter.
    invio("ACQUA");
    vendita->cmdStorno->click();
    invio("ACQUA");
    EXPECT_EQ(vendita->LV->topLevelItemCount(), 4);
    EXPECT_EQ(vendita->lbTotale->text(), "26,00");
    // So is another piece of a dish of the bill, sold at the till.
    invio("AMAT");
    QTest::keyClicks(vendita->txInput, "2");
    vendita->cmdKeyNum[15]->click();
    EXPECT_EQ(vendita->LV->topLevelItem(4)->text(4), "2");
    vendita->cmdStorno->click();
    invio("AMAT");
    EXPECT_EQ(vendita->LV->topLevelItemCount(), 6);
    EXPECT_EQ(vendita->lbTotale->text(), "34,50");

    // Taken off at the table, the bill comes again without it.
    f.show();
    f.cmdKey[1]->click();
    f.cmdModificaComanda->click();
    f.cmdStorno->click();
    scegli(f, "Spaghetti alla carbonara");
    msgs.expect("Il conto del tavolo 2, aperto in cassa, comprende ancora 1 Carbonara", 1);
    f.cmdModificaComanda->click();
    f.cmdConto->click();
    ASSERT_EQ(vendita->LV->topLevelItemCount(), 1);
    EXPECT_EQ(vendita->lbTotale->text(), "17,00");
    msgs.expect("Il tavolo è libero?", mb::No);
    QTest::keyClicks(vendita->txInput, "20");
    vendita->stTot[0]->click();
    EXPECT_EQ(dove("CARB"), "") << "neither paid nor owed";
    EXPECT_EQ(dove("AMAT"), "S:");
    EXPECT_EQ(stati(2), QStringList{"T|C"});
}

// A dish added to a course already sent, without "nuova portata", goes to
// the kitchen as a course of its own, named on the ticket, and "ristampa
// ultima portata" prints that course again, not the one before it.
TEST_P(frmKeysTest, ADishAddedToASentCourseGoesOutAsACourseOfItsOwn) {
    exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COM_DRIVER) VALUES ('Cucina', 'W', 'CUCINA')");
    exec("UPDATE CATMER1 SET CM1_PR_NUM=(SELECT MIN(PR_CODICE) FROM PRINTERS)");
    ini("RISTORAZIONE", "STAMPACOMANDE", "1");
    leggiComande();
    tavolo("010", QVariant(), {"-1||0|PORTATA 1|0|*", "1|ACQUA|1|Acqua|1.5|*"});
    Finestra& f = apri();
    f.cmdKey[9]->click();
    f.cmdModificaComanda->click();
    scegli(f, "Spaghetti alla carbonara");
    f.cmdModificaComanda->click();
    f.cmdAvviaPortata->click();
    EXPECT_EQ(comande, QStringList{"Tavolo 10 / PORTATA 2 / 1 - Carbonara"});
    EXPECT_EQ(righe(10), (QStringList{"100|P||0|PORTATA 1|-1", "200|A|ACQUA|1|Acqua|-1", "300|P||0|PORTATA 2|-1",
                                      "400|A|CARB|1|Carbonara|-1"}));
    comande.clear();
    f.cmdKey[9]->click();
    f.cmdRistampa->click();
    EXPECT_EQ(comande, QStringList{"Tavolo 10 / PORTATA 2 / 1 - Carbonara"}) << "the last course sent";
}

// A table paid and opened again elsewhere since the map was drawn opens
// with the order it holds now when its key is touched: the waiter's dish
// goes onto that order.
TEST_P(frmKeysTest, ATableReopenedSinceTheMapWasDrawnOpensWithItsNewOrder) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const int32_t vecchio = tavolo("012", QVariant(), {"1|ACQUA|2|Acqua|1.5|"});
    Finestra& f = apri();
    ASSERT_EQ(f.cmdKey[11]->property("Tag").toString(), QString::number(vecchio));
    {
        AltraCassa a(tdb().connectionString());
        ASSERT_TRUE(a.comando("carica 12").startsWith(QLatin1String("preso")));
        ASSERT_EQ(a.comando("paga libero"), "pagato");
    }
    ASSERT_EQ(salvaDaAltraPostazione(12), "salvato");
    const QString nuovo =
        rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO='012'").value(0);
    ASSERT_FALSE(nuovo.isEmpty());
    ASSERT_EQ(f.cmdKey[11]->property("Tag").toString(), QString::number(vecchio)) << "the map as drawn";

    f.cmdKey[11]->click();
    EXPECT_EQ(f.cmdKey[11]->property("Tag").toString(), nuovo);
    EXPECT_EQ(f.cmdKey[11]->ForeColor(), 255);
    EXPECT_EQ(lista(f), QStringList{"0|CAMERIERE|1|CAMERIERE|1,00|"});
    EXPECT_TRUE(f.cmdConto->isEnabled());
    f.cmdModificaComanda->click();
    scegli(f, "Spaghetti alla carbonara");
    f.cmdModificaComanda->click();
    EXPECT_EQ(righe(12), (QStringList{"100|A|CAMERIERE|1|CAMERIERE|0", "200|A|CARB|1|Carbonara|0"}))
        << "saved onto the order the table holds";
    EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join("; ").toStdString();
}

// With prices typed without decimals the discount box takes what is typed
// in hundredths, as every amount at the till: 150 is 1,50 off the bill; the
// digits stay as typed until the box is left, then show as an amount, and
// the order stores that discount.
TEST_P(frmKeysTest, TheDiscountIsTypedInHundredthsWhenPricesAreTypedWithoutDecimals) {
    const bool prima = gPrezziSenzaVirgole;
    gPrezziSenzaVirgole = true;
    const auto ripristina = qScopeGuard([prima] { gPrezziSenzaVirgole = prima; });
    tavolo("002", QVariant(), {"0|CARB|2|Carbonara|9|"});
    Finestra& f = apri();
    f.cmdKey[1]->click();
    f.txSconto->setFocus();
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "5");
    EXPECT_EQ(f.lbTotale->text(), "17,95");
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "150");
    EXPECT_EQ(f.txSconto->text(), "150") << "typed on, not rewritten under the caret";
    EXPECT_EQ(f.lbTotale->text(), "16,50");
    QTest::keyClick(f.txSconto, Qt::Key_Return);
    EXPECT_EQ(f.txSconto->text(), "1,50");
    EXPECT_EQ(f.lbTotale->text(), "16,50");
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "1850");
    EXPECT_EQ(f.lbTotale->text(), "18,00") << "above the bill: refused";
    EXPECT_EQ(f.txSconto->text(), "0,00");
    f.txSconto->selectAll();
    QTest::keyClicks(f.txSconto, "150");
    f.cmdPreconto->click();
    QStringList importi;
    for (const QString& v : rows("SELECT TV_TOTMERCE, TV_SCONTOCASSA, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE")
                                .value(0)
                                .split('|'))
        importi << QString::number(v.toDouble());
    EXPECT_EQ(importi, (QStringList{"18", "-1.5", "16.5"}));
}

// A bill this till holds whose dishes are then taken off or changed at the
// table, from this till's own tables window, is not paid as it was taken:
// the cashier is told at once, the payment is refused, and the bill taken
// again is paid without the dish, which is owed nowhere. A course sent to
// the kitchen meanwhile changes nothing of the bill: it is paid and the
// table settled as if nothing happened.
TEST_P(frmKeysTest, ABillChangedAtItsTableIsTakenAgainBeforeItIsPaid) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const auto paga = [this](const char* importo) {
        QTest::keyClicks(vendita->txInput, importo);
        vendita->stTot[0]->click();
    };
    // The dish taken off at the table holding the bill.
    tavolo("015", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*", "1|ACQUA|1|Acqua|1.5|*"});
    Finestra& f = apri(true);
    f.cmdKey[14]->click();
    f.cmdConto->click();
    ASSERT_EQ(vendita->lbTotale->text(), "10,50");
    f.show();
    f.cmdKey[14]->click();
    f.cmdModificaComanda->click();
    f.cmdStorno->click();
    scegli(f, "Acqua naturale");
    msgs.expect("Il conto del tavolo 15, aperto in cassa, comprende ancora 1 Acqua: chiedere di nuovo il \"conto\"", 1);
    f.cmdModificaComanda->click();
    f.cmdBackToVendite->click();
    EXPECT_EQ(vendita->lbTotale->text(), "10,50");
    msgs.expect("Il tavolo è libero?", mb::Yes);
    msgs.expect("Il conto del tavolo 15 non corrisponde più alla comanda, cambiata dopo il conto (1 Acqua)", 1);
    paga("20");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), 0) << "not paid";
    EXPECT_EQ(vendita->LV->topLevelItemCount(), 3) << "the bill stays on the screen";
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 1) << "still held";
    f.show();
    f.cmdKey[14]->click();
    f.cmdConto->click();
    EXPECT_EQ(vendita->lbTotale->text(), "9,00");
    msgs.expect("Il tavolo è libero?", mb::Yes);
    paga("20");
    EXPECT_EQ(dove("CARB"), "S:");
    EXPECT_EQ(dove("ACQUA"), "") << "neither paid nor owed";
    EXPECT_TRUE(stati(15).isEmpty());

    // A course sent from the window of the till holding the bill.
    tavolo("016", QVariant(), {"-1||0|PORTATA 1|0|*", "0|CARB|1|Carbonara|9|*", "-1||0|PORTATA 2|0|",
                               "0|AMAT|1|Amatriciana|8.5|"});
    f.show();
    f.cmdKey[15]->click();
    f.cmdConto->click();
    f.show();
    f.cmdKey[15]->click();
    f.cmdAvviaPortata->click();
    EXPECT_EQ(righe(16).join(',').count("|-1"), 4) << "the course went to the kitchen";
    f.cmdBackToVendite->click();
    msgs.expect("Il tavolo è libero?", mb::No);
    paga("20");
    EXPECT_EQ(rows("SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S' ORDER BY TV_ID DESC").value(0), "16");
    EXPECT_EQ(stati(16), QStringList{"T|C"}) << "settled, nothing left owed on the table";
    EXPECT_EQ(dove("AMAT"), "S:");
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// A table's bill held with "sospendi vendita" and taken back, at this till
// or another, keeps its dishes the table's: a void or other pieces of them
// are refused (the bill was issued: the table owes them no more), while a
// drink added at the till is voided as at the counter. Each dish is paid
// once.
TEST_P(frmKeysTest, AHeldBillKeepsItsTablesDishes) {
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE) VALUES (0, 'CONTANTI')");
    gNumeroRDC = 1;
    const auto invio = [this](const char* testo) {
        QTest::keyClicks(vendita->txInput, testo);
        QTest::keyClick(vendita->txInput, Qt::Key_Return);
    };
    for (const int risposta : {mb::No, mb::Yes}) {
        SCOPED_TRACE(risposta == mb::No ? "table kept" : "table freed");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        tavolo("012", QVariant(), {"0|CARB|1|Carbonara|9|", "1|ACQUA|1|Acqua|1.5|"});
        Finestra& f = apri(true);
        f.cmdKey[11]->click();
        f.cmdConto->click();
        invio("AMAT");
        msgs.expect("Il tavolo è libero?", risposta);
        vendita->cmdSospendi->click();
        ASSERT_EQ(vendita->LV->topLevelItemCount(), 0);
        const QString tenuta = rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                    "COALESCE(TV_LETDOC,'')<>'T'")
                                   .value(0);
        ASSERT_FALSE(tenuta.isEmpty());
        EXPECT_EQ(rows("SELECT RV_CODART, RV_TIPORIGA FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA", {tenuta}),
                  (QStringList{"CARB|TV", "ACQUA|TV", "AMAT|<null>"}))
            << "the held sale tells the table's dishes";

        finestreDocumentiVendita().cercaVenditeSospese = [tenuta](db::Connection&) { return tenuta; };
        vendita->cmdCaricaSospese->click();
        ASSERT_EQ(vendita->LV->topLevelItemCount(), 3);
        msgs.expect("Acqua è nel conto già emesso del tavolo 12", 1);
        vendita->cmdStorno->click();
        invio("ACQUA");
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 3) << "no void of the table's dish";
        EXPECT_FALSE(vendita->vendita().modo(ModoVendita::Storno));
        vendita->cmdStorno->click();
        invio("AMAT");
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 4) << "the drink added at the till is voided";
        EXPECT_EQ(vendita->lbTotale->text(), "10,50");

        QTest::keyClicks(vendita->txInput, "20");
        vendita->stTot[0]->click();
        EXPECT_EQ(vendita->LV->topLevelItemCount(), 0) << "paid";
        EXPECT_EQ(dove("ACQUA"), "S:") << "paid once, owed nowhere";
        EXPECT_EQ(dove("CARB"), "S:");
        EXPECT_EQ(stati(12), risposta == mb::No ? QStringList{"T|C"} : QStringList{});
        w.reset();
        vendita.reset();
        msgs.answerAll(0);
    }
}

// A waiter's dish ordered over a bill issued at the till is never lost,
// even when it is like one of the bill's: stored as the table's new order,
// or, when the table changed or went meanwhile, given back and stored once
// confirmed.
TEST_P(frmKeysTest, ADishOrderedOverAnIssuedBillIsNeverLost) {
    enum Nel { Niente, Cameriere, Liberato };
    const struct {
        const char* nome;
        Nel meanwhile;
        const char* messaggio;
        QStringList dopo; // the table's order afterwards: code a dish
    } casi[] = {
        {"nothing else happened", Niente, nullptr, {"ACQUA"}},
        {"a waiter ordered meanwhile", Cameriere, "modificata da un'altra postazione", {"CAMERIERE", "ACQUA"}},
        {"the table was freed meanwhile", Liberato, nullptr, {"ACQUA"}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        // The bill issued at the till (state C) of an order taken here, so
        // its dish is stored as the menu makes it.
        Finestra& f = apri();
        f.cmdKey[6]->click();
        f.cmdModificaComanda->click();
        scegli(f, "Acqua naturale");
        f.cmdModificaComanda->click();
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='C' WHERE TV_TIPODOC='V' AND TV_LETDOC='T'");
        f.cmdKey[6]->click();
        f.cmdModificaComanda->click();
        ASSERT_EQ(f.lvSco->topLevelItemCount(), 0);
        scegli(f, "Acqua naturale");
        if (c.meanwhile == Cameriere) {
            ASSERT_EQ(salvaDaAltraPostazione(7), "salvato");
        } else if (c.meanwhile == Liberato) {
            AltraCassa a(tdb().connectionString());
            ASSERT_EQ(a.comando("libera 7 chiuso"), "liberato");
        }
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), 1);
        f.cmdModificaComanda->click();
        if (f.picModificaComanda->isVisible()) f.cmdModificaComanda->click();
        EXPECT_FALSE(f.picModificaComanda->isVisible());
        const QStringList aperte = rows("SELECT RV_CODART FROM MOVIMENTI_RIGHE INNER JOIN MOVIMENTI_TESTATE ON "
                                        "TV_ID=RV_ID WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_STATO IS NULL "
                                        "AND RV_TIPO='A' ORDER BY RV_RIGA");
        EXPECT_EQ(aperte, c.dopo);
        w.reset();
        msgs.answerAll(0);
    }
}

BN_ON_BOTH_ENGINES(frmKeysTest);

} // namespace
} // namespace bn::test
