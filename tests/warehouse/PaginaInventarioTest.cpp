// The inventory page of the warehouse window offscreen on both engines,
// through its named controls: the list, typing and scanning rows, the
// filters, a new count, the replacement and the captions at 800x600.
#include "app/StartupServices.h"
#include "core/ProgramState.h"
#include "shell/AreaRegistry.h"
#include "shell/AreaRights.h"
#include "tests/warehouse/MagazzinoFixture.h"
#include "warehouse/Inventario.h"
#include "warehouse/frmMagazzino.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

namespace bn::test {
namespace {

// Opens the window on the fixture's database as an administrator. Three articles are in stock, A1
// with 10, A2 with 3 and ABC123 with 1, and A1 alone has a count, 7; the expected rows below start
// from these numbers.
class PaginaInventarioTest : public MagazzinoTest {
protected:
    void SetUp() override {
        MagazzinoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        m_admin = gOpAdmin;
        gConnectionString = tdb().connectionString();
        gOpAdmin = true;
        registraAreeDelProgramma();
        art({.codice = "A1", .descrizione = "Acqua"});
        art({.codice = "A2", .descrizione = "Birra"});
        art({.codice = "ABC123", .descrizione = "Caffè"});
        stock(kNegozio, "A1", "", "", 10);
        stock(kNegozio, "A2", "", "", 3);
        stock(kNegozio, "ABC123", "", "", 1);
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES ('A1','','',7)");
    }
    void TearDown() override {
        // The window goes before the globals it was opened with are restored and before the base
        // fixture is torn down.
        finestra.reset();
        gConnectionString = m_connessione;
        gOpAdmin = m_admin;
        MagazzinoTest::TearDown();
    }
    // Shows a new window and clicks the fifth tab, the inventory. A second call destroys the
    // earlier window, so pointers got from figlio before it must be looked up again.
    frmMagazzino& apri(QSize misura = {1000, 700}) {
        finestra = std::make_unique<frmMagazzino>();
        finestra->resize(misura);
        finestra->show();
        QTest::mouseClick(finestra->TabStrip, Qt::LeftButton, {}, finestra->TabStrip->tabRect(4).center());
        return *finestra;
    }
    template <typename T> T* figlio(const char* nome) {
        T* w = finestra->findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // One text for each row the model holds so far, from columns 0, 4 and 5: code, stock and
    // count, as in A1|10|7. Rows not fetched yet are missing from it.
    QStringList righe() {
        auto* l = figlio<QTreeView>("LVInventario");
        const QAbstractItemModel* m = l->model();
        QStringList out;
        for (int i = 0; i < m->rowCount(); ++i)
            out << QStringList{m->index(i, 0).data().toString(), m->index(i, 4).data().toString(),
                               m->index(i, 5).data().toString()}
                       .join('|');
        return out;
    }
    // A row clicked in the list.
    void clicca(int riga) {
        auto* l = figlio<QTreeView>("LVInventario");
        const QModelIndex i = l->model()->index(riga, 0);
        // Setting the current row does not send clicked, so the signal is sent by hand.
        l->setCurrentIndex(i);
        emit l->clicked(i);
    }
    QStringList contati() {
        QStringList out;
        // The count goes through a double so that both engines give the same text: 7 and 7.0 both
        // become 7.
        for (const QString& r : rows("SELECT IN_CODICE, IN_Q_CONT FROM INVENTARIO ORDER BY IN_CODICE"))
            out << r.section('|', 0, 0) + "|" + QString::number(r.section('|', 1).toDouble());
        return out;
    }

    std::unique_ptr<frmMagazzino> finestra;
    QString m_connessione;
    bool m_admin = false;
};

// A list longer than a page: it opens on its first page; scrolled to its end it holds every row in the order of the list read
// whole; a column's order sorts every row, those not read yet too.
TEST_P(PaginaInventarioTest, AListLongerThanAPageComesAsItScrolls) {
    const int n = kRighePaginaInventario + 500;
    // Codes rise while descriptions fall: with I = 1 the code is P0001 and the description ends in
    // n - 1. Four digits keep text order equal to number order, which holds up to 9999. The two
    // branches build the same rows in each engine's own SQL, and arg(n) fills every %1.
    exec(isSqlite() ? QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1) "
                                     "INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_HASDB) "
                                     "SELECT 'P'||substr('0000'||I,-4), 'Prova '||substr('0000'||(%1-I),-4), 0 FROM N")
                          .arg(n)
                    : QStringLiteral("INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_HASDB) "
                                     "SELECT 'P'||lpad(I::text,4,'0'), 'Prova '||lpad((%1-I)::text,4,'0'), 0 "
                                     "FROM generate_series(1,%1) I")
                          .arg(n));
    exec(QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_NUMMAG, MG_Q_ESI) "
                        "SELECT ?, AR_CODICE, '', '', 0, 2 FROM ARTICOLI WHERE AR_CODICE LIKE 'P%'"),
         {kNegozio});
    const auto testi = [](const ListaInventario& l) {
        QStringList out;
        for (size_t i = 0; i < l.size(); ++i)
            out << QStringList{l.testo(i, 0), l.testo(i, 4), l.testo(i, 5)}.join('|');
        return out;
    };
    ListaInventario intera = leggiListaInventario(conn(), FiltroInventario::Tutti, QString());
    ASSERT_EQ(intera.size(), static_cast<size_t>(n + 3));

    apri();
    auto* l = figlio<QTreeView>("LVInventario");
    QAbstractItemModel* m = l->model();
    EXPECT_LT(m->rowCount(), n + 3);
    // Reaching the end makes the view ask for more rows, and processEvents lets that happen. The
    // limit of ten rounds keeps the test from hanging if the rows stop coming.
    for (int giri = 0; giri < 10 && m->rowCount() < n + 3; ++giri) {
        l->scrollToBottom();
        QApplication::processEvents();
    }
    EXPECT_EQ(righe(), testi(intera));

    // A new window starts again from its first page, so the sort below meets rows that have not
    // been read. Without any scrolling, righe must then hold all n + 3 rows.
    apri();
    l = figlio<QTreeView>("LVInventario");
    emit l->header()->sectionClicked(0);
    intera.ordina(0, true);
    EXPECT_EQ(righe(), testi(intera));
}

TEST_P(PaginaInventarioTest, TypingAndScanningRowsAddsToTheCount) {
    apri();
    EXPECT_EQ(righe(), (QStringList{"A1|10|7", "A2|3|0", "ABC123|1|0"}));
    figlio<QPushButton>("cmdNuovaRigaInv")->click();
    auto* codice = figlio<QLineEdit>("txCodArt_2");
    auto* quantita = figlio<QLineEdit>("txQuantità_2");
    codice->setText("A2");
    QTest::keyClick(codice, Qt::Key_Return);
    EXPECT_EQ(quantita->text(), "1");
    // The comma is the decimal mark: 2,5 is stored as 2.5. A2 had no count yet, so it gets a new
    // row.
    quantita->setText("2,5");
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(contati(), (QStringList{"A1|7", "A2|2.5"}));
    // A code scanned into the quantity box counts one of the row typed and
    // starts the next row with it.
    codice->setText("A1");
    QTest::keyClick(codice, Qt::Key_Return);
    quantita->setText("ABC123");
    // Only this Return tells a scan from a quantity: ABC123 is the code of an article, so the row
    // of A1 is stored with 1 and goes from 7 to 8.
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(codice->text(), "ABC123");
    EXPECT_EQ(quantita->text(), "1");
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(contati(), (QStringList{"A1|8", "A2|2.5", "ABC123|1"}));
    EXPECT_EQ(righe(), (QStringList{"A1|10|8", "A2|3|2,5", "ABC123|1|1"}));

    // A selected row takes the typed quantity as its count.
    clicca(1);
    EXPECT_EQ(codice->text(), "A2");
    quantita->setText("4");
    QTest::keyClick(quantita, Qt::Key_Return);
    // 4 replaces the 2.5 counted before; adding it as for a new row would give 6.5.
    EXPECT_EQ(contati(), (QStringList{"A1|8", "A2|4", "ABC123|1"}));
    // A quantity that is no number is refused, not counted as 0.
    clicca(1);
    // Typed where the quantity goes: the focus is in its box.
    quantita->setFocus();
    quantita->setText("a3");
    msgs.expect("Quantità non valida", 1);
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(quantita->text(), "a3");
    EXPECT_EQ(contati(), (QStringList{"A1|8", "A2|4", "ABC123|1"}));

    // Dropping a row touches only the list.
    clicca(0);
    figlio<QPushButton>("cmdEliminaRigaInv")->click();
    EXPECT_EQ(righe(), (QStringList{"A2|3|4", "ABC123|1|1"}));
    EXPECT_EQ(contati(), (QStringList{"A1|8", "A2|4", "ABC123|1"}));
}

// An article with sizes and colours is counted size by size and colour by
// colour: typed by its code alone it is refused, naming what is missing,
// and nothing is stored; with both chosen it is counted.
TEST_P(PaginaInventarioTest, AnArticleWithVariantsIsCountedByItsVariants) {
    // The two names are globals and appear in the notices expected below; the end of the test puts
    // them back.
    const QString nomi[] = {gNomeSpec1, gNomeSpec2};
    gNomeSpec1 = "Taglia";
    gNomeSpec2 = "Colore";
    art({.codice = "TS", .descrizione = "Maglietta"});
    exec("INSERT INTO SPEC1 (SP1_ID, SP1_DESCRIZIONE) VALUES ('S', 'Small'), ('M', 'Medium')");
    exec("INSERT INTO SPEC2 (SP2_ID, SP2_DESCRIZIONE) VALUES ('BI', 'Bianco')");
    exec("INSERT INTO ARTSPEC1 (AS1_CODART, AS1_SPEC1) VALUES ('TS', 'S'), ('TS', 'M')");
    exec("INSERT INTO ARTSPEC2 (AS2_CODART, AS2_SPEC2) VALUES ('TS', 'BI')");
    stock(kNegozio, "TS", "S", "BI", 5);
    stock(kNegozio, "TS", "M", "BI", 8);
    apri();
    figlio<QPushButton>("cmdNuovaRigaInv")->click();
    auto* codice = figlio<QLineEdit>("txCodArt_2");
    auto* quantita = figlio<QLineEdit>("txQuantità_2");
    auto* taglia = figlio<QComboBox>("cbSpec1_2");
    auto* colore = figlio<QComboBox>("cbSpec2_2");
    codice->setText("TS");
    QTest::keyClick(codice, Qt::Key_Return);
    // The sizes offered are those linked to the article in ARTSPEC1, S and M. None is chosen by
    // itself, so the quantity is refused.
    ASSERT_EQ(taglia->count(), 2);
    quantita->setText("3");
    msgs.expect("Indicare Taglia", 1);
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(contati(), QStringList{"A1|7"});
    taglia->setCurrentIndex(taglia->findText("Medium", Qt::MatchStartsWith));
    // With the size set the colour is asked for next, even though Bianco is the only one there is.
    msgs.expect("Indicare Colore", 1);
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(contati(), QStringList{"A1|7"});
    colore->setCurrentIndex(0);
    QTest::keyClick(quantita, Qt::Key_Return);
    EXPECT_EQ(rows("SELECT IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT FROM INVENTARIO WHERE IN_CODICE='TS'"),
              QStringList{"TS|M|BI|3"});
    gNomeSpec1 = nomi[0];
    gNomeSpec2 = nomi[1];
}

TEST_P(PaginaInventarioTest, FiltersNewCountAndReplacement) {
    apri();
    figlio<QRadioButton>("opFiltro_2")->click();
    EXPECT_TRUE(figlio<QLineEdit>("txFiltro")->isVisible());
    EXPECT_FALSE(figlio<QPushButton>("cmdNuovaRigaInv")->isVisible());
    // The text is found inside the description whatever the case: IR matches Birra and neither
    // Acqua nor Caffè.
    figlio<QLineEdit>("txFiltro")->setText("IR");
    EXPECT_EQ(righe(), QStringList{"A2|3|0"});
    // A quote is a character to look for like any other: no article contains it, so the list is
    // empty and no error comes up.
    figlio<QLineEdit>("txFiltro")->setText("'");
    EXPECT_EQ(righe(), QStringList{});
    figlio<QRadioButton>("opFiltro_0")->click();
    EXPECT_EQ(righe().size(), 3);

    figlio<QCheckBox>("ckEsistenze")->setChecked(true);
    // The answer 7 leaves the count as it was; the answer 6, given next, starts the new one.
    msgs.expect("Confermi eliminazione definitiva dei dati immessi nell'inventario?", 7);
    figlio<QPushButton>("cmdNuovoInventario")->click();
    EXPECT_EQ(contati(), QStringList{"A1|7"});
    msgs.expect("Confermi eliminazione definitiva", 6);
    figlio<QPushButton>("cmdNuovoInventario")->click();
    // With ckEsistenze on, the new count starts from the stock, so each row shows the same number
    // twice and A1 loses its 7.
    EXPECT_EQ(righe(), (QStringList{"A1|10|10", "A2|3|3", "ABC123|1|1"}));

    // Makes the count of A2 differ from its stock of 3, so that the replacement has a visible
    // effect: the stock becomes 5.
    exec("UPDATE INVENTARIO SET IN_Q_CONT=5 WHERE IN_CODICE='A2'");
    msgs.expect("Attenzione, questa operazione azzera il magazzino attuale", 7);
    figlio<QPushButton>("cmdSostituisciInventario")->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
    msgs.expect("Attenzione, questa operazione azzera il magazzino attuale", 6);
    figlio<QPushButton>("cmdSostituisciInventario")->click();
    EXPECT_EQ(righe(), (QStringList{"A1|10|10", "A2|5|5", "ABC123|1|1"}));
    EXPECT_TRUE(finestra->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 2);
}

TEST_P(PaginaInventarioTest, CaptionsAreWholeAt800x600) {
    apri({800, 600});
    // Opens the entry row before measuring, since the loop below passes over hidden controls.
    figlio<QPushButton>("cmdNuovaRigaInv")->click();
    EXPECT_TRUE(figlio<QPushButton>("cmdNuovoInventario")->text().endsWith(QString(20, ' ') + "."));
    for (QWidget* w : figlio<QWidget>("picInventario")->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        QString testo;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) testo = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) testo = l->text();
        if (testo.isEmpty()) continue;
        // Buttons draw their caption inside a margin; allow for the check mark of check boxes.
        const int spazio = qobject_cast<QPushButton*>(w)       ? w->width() - 6
                           : qobject_cast<QAbstractButton*>(w) ? w->width() - 20
                                                               : w->width() + 1;
        EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(testo), spazio)
            << w->objectName() << " " << testo;
    }
    // The page itself needs no more than the screen (the window frame is another matter).
    const QSize minimo = figlio<QWidget>("picInventario")->minimumSizeHint();
    EXPECT_LE(minimo.width(), 780);
    EXPECT_LE(minimo.height(), 480);
}

TEST_P(PaginaInventarioTest, TheTerminalKeyOpensTheTerminalTheSettingNames) {
    struct Caso {
        const char* terminale;
        QString aperto;
    };
    // The setting is compared with its case: ANDROID opens the terminal and android opens nothing,
    // like the unknown XYZ.
    const std::vector<Caso> casi = {
        {"PN", "PN INVENTARIO"}, {"ANDROID", "ANDROID INVENTARIO"}, {"XYZ", ""}, {"android", ""}};
    QString aperto;
    // Stands in for the real terminal window. It adds 1 to the counts so that a reload shows:
    // A1|10|7 becomes A1|10|8. It holds aperto by reference and is set on the class, so it is
    // taken off at the end, before aperto goes.
    frmMagazzino::setApriTerminaleHook([&](frmMagazzino&, const QString& tipo, const QString& destinazione) {
        aperto = tipo + " " + destinazione;
        // What the terminal stored shows when its window closes.
        exec("UPDATE INVENTARIO SET IN_Q_CONT=IN_Q_CONT+1");
    });
    apri();
    for (const Caso& c : casi) {
        aperto.clear();
        ini("TERMINALE", "TERMINALE", c.terminale);
        const QString prima = righe().value(0);
        figlio<QPushButton>("cmdPalmoScan")->click();
        EXPECT_EQ(aperto, c.aperto) << c.terminale;
        // Nothing opened: the list is not rebuilt either.
        EXPECT_EQ(righe().value(0) != prima, !c.aperto.isEmpty()) << c.terminale;
    }
    frmMagazzino::setApriTerminaleHook({});
}

} // namespace

BN_ON_BOTH_ENGINES(PaginaInventarioTest);

} // namespace bn::test
