// Special offers: the save's checks, the codes chosen under the table lock,
// the delete, the window through its controls and two workstations at once.
#include "masterdata/articles/GruppiOfferta.h"
#include "masterdata/articles/frmGruppiOfferta.h"

#include "db/TableLocks.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"
#include "tests/support/TestProcesses.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace bn::test {
namespace {

using articoli::ArchivioOfferte;
using articoli::CampoOfferta;
using articoli::OffertaSpeciale;

// Needs no database: the rules look only at the values of the offer. They are tried in order and
// the first broken one is reported, so a quantity of 1 with nothing paid complains about the
// minimum quantity and not about the paid one.
TEST(ControlloOfferta, RegoleDelSalvataggio) {
    struct Caso {
        const char* descrizione;
        const char* tipo;
        double quantita, pagata, sconto;
        const char* messaggio; // "" accepted
        CampoOfferta campo;
    } casi[] = {
        {"  ", "Q", 3, 2, 0, "Inserire una descrizione per l'offerta", CampoOfferta::Descrizione},
        {"3x2", "Q", 1, 0, 0, "La quantità minima è 2 pezzi", CampoOfferta::Quantita},
        {"sconto", "S", 1, 0, 10, "La quantità minima è 2 pezzi", CampoOfferta::Quantita},
        {"3x0", "Q", 3, 0, 0, "Inserire una quantità pagata", CampoOfferta::QuantitaPagata},
        {"3x3", "Q", 3, 3, 0, "Inserire una quantità pagata inferiore a quella venduta", CampoOfferta::QuantitaPagata},
        {"3x2", "Q", 3, 2, 0, "", CampoOfferta::Descrizione},
        {"sconto", "S", 2, 0, 99.5, "", CampoOfferta::Descrizione},
        {"sconto", "S", 2, 0, 0, "Inserire uno sconto valido", CampoOfferta::Descrizione},
        {"sconto", "S", 2, 5, 100, "Inserire uno sconto valido", CampoOfferta::Descrizione},
    };
    // In the table a discount of 99.5 passes, while 0 and 100 are refused. In the last row the
    // paid quantity of 5 exceeds the 2 sold, but for a discount offer it is the discount that is
    // reported.
    for (const Caso& c : casi) {
        OffertaSpeciale o;
        o.descrizione = QString::fromLatin1(c.descrizione);
        o.tipo = QString::fromLatin1(c.tipo);
        o.quantita = c.quantita;
        o.quantitaPagata = c.pagata;
        o.sconto = c.sconto;
        const auto r = articoli::controllaOfferta(o);
        const QString atteso = QString::fromUtf8(c.messaggio);
        // An accepted offer gives an empty result, so there is no field to compare; the one in the
        // table is just a filler.
        if (atteso.isEmpty()) {
            EXPECT_FALSE(r) << c.descrizione << " " << c.quantita;
        } else {
            ASSERT_TRUE(r) << c.descrizione << " " << c.quantita;
            EXPECT_EQ(r->messaggio, atteso);
            EXPECT_EQ(r->campo, c.campo) << c.messaggio;
        }
    }
}

// Adds to the base fixture the global connection string that points at the test database.
// ArchivioOfferte receives its connection as an argument, but the window test builds its window
// without passing one.
class OfferteSpecialiTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gConnectionString = tdb().connectionString();
    }
    void TearDown() override {
        // Correct also when SetUp returned early, as the value was taken when the fixture was
        // constructed.
        gConnectionString = m_conn;
        ArticoliTest::TearDown();
    }
    // A valid offer of three pieces for the price of two. Code 0 stands for a new offer, any other
    // value for a change to that one.
    static OffertaSpeciale offerta(const QString& descrizione, int32_t codice = 0) {
        OffertaSpeciale o;
        o.codice = codice;
        o.descrizione = descrizione;
        o.tipo = QStringLiteral("Q");
        o.quantita = 3;
        o.quantitaPagata = 2;
        return o;
    }
    // Creates an article and marks it with the offer, the link that a delete has to clear.
    void promo(const QString& codice, int offerta) {
        articolo({.codice = codice});
        exec(QStringLiteral("UPDATE ARTICOLI SET AR_CODPROMO=? WHERE AR_CODICE=?"), {offerta, codice});
    }

private:
    // The initializer runs with the fixture's constructor, before SetUp replaces the global, so
    // this is the value to restore.
    QString m_conn = gConnectionString;
};

TEST_P(OfferteSpecialiTest, CodiciBloccoEdEliminazione) {
    // The steps build on one another: the codes expected further down depend on the rows saved and
    // deleted before them.
    ArchivioOfferte a(conn());
    // On an empty table the first code is 2, not 1.
    EXPECT_EQ(a.salva(offerta(QStringLiteral(" 3 per 2 "))), 2);
    EXPECT_EQ(a.salva(offerta(QStringLiteral("5 per 4"))), 3);
    EXPECT_EQ(blocchi(), 0);
    // A change keeps its code; a change of an offer gone meanwhile is a new one.
    OffertaSpeciale o = offerta(QStringLiteral("3 per 2 bis"), 2);
    // A type other than Q is stored as S, as the rows below show for this X.
    o.tipo = QStringLiteral("X");
    o.sconto = 10;
    o.quantita = 2.5; // whole numbers in the table
    // The code is still in the table, so the row is updated in place. The quantity of 2.5 ends up
    // as 2.
    EXPECT_EQ(a.salva(o), 2);
    // There is no offer 40, so the save falls back to a new row. It takes 4, the next after 3, and
    // does not keep 40.
    EXPECT_EQ(a.salva(offerta(QStringLiteral("sparita"), 40)), 4);
    EXPECT_EQ(rows(QStringLiteral("SELECT OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_QUANTITA_PAGATA "
                                  "FROM OFFERTESPECIALI ORDER BY OS_CODICE")),
              (QStringList{QStringLiteral("2|3 per 2 bis|S|2|2"), QStringLiteral("3|5 per 4|Q|3|2"),
                           QStringLiteral("4|sparita|Q|3|2")}));
    // An unknown type letter is read as a discount offer.
    exec(QStringLiteral("UPDATE OFFERTESPECIALI SET OS_TIPO='Z' WHERE OS_CODICE=3"));
    EXPECT_EQ(a.leggi(3)->tipo, QStringLiteral("S"));
    // An unknown code gives an empty result and no exception.
    EXPECT_FALSE(a.leggi(99));

    promo(QStringLiteral("A1"), 2);
    promo(QStringLiteral("A2"), 2);
    promo(QStringLiteral("A3"), 3);
    // Clears the mark on A1 and A2 and removes the offer; A3 belongs to offer 3 and must keep its
    // own.
    EXPECT_TRUE(a.elimina(2));
    EXPECT_EQ(rows(QStringLiteral("SELECT AR_CODICE, AR_CODPROMO FROM ARTICOLI ORDER BY AR_CODICE")),
              (QStringList{QStringLiteral("A1|0"), QStringLiteral("A2|0"), QStringLiteral("A3|3")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI")), 2);
    // The next code follows the table's highest.
    EXPECT_EQ(a.salva(offerta(QStringLiteral("nuova"))), 5);

    // A delete that fails half-way leaves both tables as they were.
    rifiuta(QStringLiteral("ARTICOLI"), QStringLiteral("UPDATE"));
    EXPECT_THROW(a.elimina(3), RuntimeError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI WHERE OS_CODICE=3")), 1);
    // The lock must be released on the way out of the exception too, or the other workstations
    // would stay shut out.
    EXPECT_EQ(blocchi(), 0);
}

// Drives the window through its controls in one long session, since several checks concern what an
// earlier step leaves behind: the type of the last chosen offer, the open panel, the contents of
// the list.
TEST_P(OfferteSpecialiTest, FinestraDelleOfferte) {
    // Written straight into the table because a save through ArchivioOfferte would turn the odd
    // type into S.
    exec(QStringLiteral("INSERT INTO OFFERTESPECIALI (OS_CODICE,OS_DESCRIZIONE,OS_TIPO,OS_QUANTITA,"
                        "OS_QUANTITA_PAGATA,OS_SCONTO) VALUES (7,'Vecchia','Z',4,0,15)"));
    promo(QStringLiteral("A1"), 7);
    frmOfferteSpeciali f;
    ASSERT_EQ(f.List1->count(), 1);
    EXPECT_TRUE(f.picDati->isHidden());
    EXPECT_FALSE(f.cmdSalva->isEnabled());

    // The odd type opens as a discount offer and is saved back as "S".
    f.List1->setCurrentRow(0);
    // Selecting a row from code is not a click, so the handler is called as well.
    f.List1_Click();
    EXPECT_EQ(f.lbCodice->text(), QStringLiteral("7"));
    EXPECT_EQ(f.cbTipo->currentIndex(), 1);
    EXPECT_FALSE(f.txSconto->isHidden());
    EXPECT_TRUE(f.txQuantitaPagata->isHidden());
    // One label serves both kinds of offer: it reads "sconto" here and "quantità pagata" once a
    // new offer is begun.
    EXPECT_EQ(f.Label1[4]->text(), QStringLiteral("sconto"));
    EXPECT_EQ(f.txSconto->text(), QStringLiteral("15"));
    EXPECT_FALSE(f.cmdSalva->isEnabled());
    EXPECT_TRUE(f.cmdElimina->isEnabled());
    // Save was still disabled a moment ago, as opening an offer is not a change. This edit comes
    // first for that reason; the comma is stored as 12.5.
    f.txSconto->setText(QStringLiteral("12,5"));
    f.cmdSalva->Click();
    EXPECT_EQ(rows(QStringLiteral("SELECT OS_TIPO, OS_SCONTO FROM OFFERTESPECIALI WHERE OS_CODICE=7")),
              QStringList{QStringLiteral("S|12.5")});
    EXPECT_TRUE(f.picDati->isHidden());

    // New after a chosen one leaves the chosen one as it was; a refusal
    // keeps the panel, then two new offers get consecutive codes.
    f.cmdNuovo->Click();
    // The offer shown before was a discount, so the type must go back to the first entry and the
    // label with it.
    EXPECT_EQ(f.cbTipo->currentIndex(), 0);
    EXPECT_EQ(f.Label1[4]->text(), QStringLiteral("quantità pagata"));
    f.txDescrizione->setText(QStringLiteral("3 per 2"));
    f.txQuantita->setText(QStringLiteral("3"));
    f.txQuantitaPagata->setText(QStringLiteral("3"));
    msgs.expect(QStringLiteral("Inserire una quantità pagata inferiore a quella venduta"), 1);
    // Three paid out of three sold is refused. The panel stays open with the other boxes filled,
    // so correcting the paid quantity is enough for the next click.
    f.cmdSalva->Click();
    EXPECT_FALSE(f.picDati->isHidden());
    f.txQuantitaPagata->setText(QStringLiteral("2"));
    f.cmdSalva->Click();
    f.cmdNuovo->Click();
    f.txDescrizione->setText(QStringLiteral("4 per 3"));
    f.txQuantita->setText(QStringLiteral("4"));
    f.txQuantitaPagata->setText(QStringLiteral("3"));
    f.cmdSalva->Click();
    ASSERT_EQ(f.List1->count(), 3);
    // The highest code was 7, so the two new offers get 8 and 9. The code travels as the item's
    // user data, while its text is the description.
    EXPECT_EQ(f.List1->item(1)->data(Qt::UserRole).toInt(), 8);
    EXPECT_EQ(f.List1->item(2)->text(), QStringLiteral("4 per 3"));
    EXPECT_EQ(f.List1->item(2)->data(Qt::UserRole).toInt(), 9);
    // Had the new offers still been tied to the chosen one, saving them would have overwritten row
    // 7 and its type.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI WHERE OS_CODICE=7 AND OS_TIPO='S'")), 1);

    // A save the database refuses is reported; the list stays as it was.
    rifiuta(QStringLiteral("OFFERTESPECIALI"), QStringLiteral("INSERT"));
    f.cmdNuovo->Click();
    f.txDescrizione->setText(QStringLiteral("rifiutata"));
    f.txQuantita->setText(QStringLiteral("2"));
    f.txQuantitaPagata->setText(QStringLiteral("1"));
    // The error is caught by the window and shown under the name of its handler, so it does not
    // reach the test as an exception.
    msgs.expect(QStringLiteral("frmOfferteSpeciali.cmdSalva_Click"), 1);
    f.cmdSalva->Click();
    EXPECT_EQ(f.List1->count(), 3);
    // The panel stays open, so what was typed is still there for another try.
    EXPECT_FALSE(f.picDati->isHidden());

    // Delete asks first; No keeps the offer, Yes removes it and its articles' mark.
    f.List1->setCurrentRow(0);
    f.List1_Click();
    // The answers are used in the order given: 7, which is No, for the first click and 6, which is
    // Yes, for the second.
    msgs.expect(QStringLiteral("Confermi eliminazione offerta speciale?"), 7)
        .expect(QStringLiteral("Confermi eliminazione offerta speciale?"), 6);
    f.cmdElimina->Click();
    EXPECT_EQ(f.List1->count(), 3);
    f.cmdElimina->Click();
    EXPECT_EQ(f.List1->count(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI WHERE OS_CODICE=7")), 0);
    // The helper returns the single number of the query, so here it reads the mark itself and not
    // a count of rows. 0 means no offer.
    EXPECT_EQ(count(QStringLiteral("SELECT AR_CODPROMO FROM ARTICOLI WHERE AR_CODICE='A1'")), 0);
    EXPECT_EQ(blocchi(), 0);
}

// Two workstations are two processes: table locks belong to the computer.
const char* const kPostazione = "BN_OFFERTE_POSTAZIONE";

TEST(OffertePostazione, DISABLED_Salva) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Skips unless the parent test has named a workstation, since the database to write to comes
    // from the same environment.
    if (!env.contains(QString::fromLatin1(kPostazione))) GTEST_SKIP();
    const QString nome = env.value(QString::fromLatin1(kPostazione));
    // Gives this process its own identity as owner of table locks; both children would otherwise
    // go by the name of the one computer.
    db::setComputerNameOverride(nome);
    if (!gMsg) gMsg = new clsMSGs();
    ScriptedMessages msgs;
    db::Connection conn;
    conn.open(env.value(QStringLiteral("BN_OFFERTE_DATABASE")));
    ArchivioOfferte a(conn);
    for (int i = 0; i < 15; ++i) {
        OffertaSpeciale o;
        o.descrizione = nome + QString::number(i);
        // The type is left at its default, and the descriptions differ by workstation and number,
        // from CASSA10 to CASSA114 for the first one.
        o.quantita = 3;
        o.quantitaPagata = 2;
        // Codes start at 2, so anything up to 1 means that the save gave no usable code. The
        // failed check ends the child with a nonzero exit code, which the parent sees.
        ASSERT_GT(a.salva(o), 1);
    }
    db::setComputerNameOverride(QString());
}

// The codes come from the highest one in the table, so two saves that read it at once would choose
// the same. Thirty saves from two processes put the table lock to the test.
TEST_P(OfferteSpecialiTest, DuePostazioniInsieme) {
    std::unique_ptr<QProcess> postazioni[2];
    for (int i = 0; i < 2; ++i) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kPostazione), QStringLiteral("CASSA%1").arg(i + 1));
        env.insert(QStringLiteral("BN_OFFERTE_DATABASE"), tdb().connectionString());
        postazioni[i] = std::make_unique<QProcess>();
        postazioni[i]->setProcessEnvironment(env);
        // Error output is merged in, so the message of a failed child appears whole in the
        // parent's report.
        postazioni[i]->setProcessChannelMode(QProcess::MergedChannels);
        postazioni[i]->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=OffertePostazione.DISABLED_Salva")});
    }
    // The wait has a loop of its own so that the second process starts while the first is still
    // running.
    for (auto& p : postazioni) {
        ASSERT_TRUE(waitForEnd(*p, 240000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OFFERTESPECIALI")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OS_CODICE) FROM OFFERTESPECIALI")), 30);
    EXPECT_EQ(count(QStringLiteral("SELECT MIN(OS_CODICE) FROM OFFERTESPECIALI")), 2);
    // Thirty different codes between 2 and 31 leave no room for a gap: no code was lost between
    // the two workstations, and none was given twice.
    EXPECT_EQ(count(QStringLiteral("SELECT MAX(OS_CODICE) FROM OFFERTESPECIALI")), 31);
    EXPECT_EQ(blocchi(), 0);
}

// Repeats the archive, window and two-process tests on both engines; the check of the rules and
// the child's test are plain TESTs and stay outside.
BN_ON_BOTH_ENGINES(OfferteSpecialiTest);

} // namespace
} // namespace bn::test
