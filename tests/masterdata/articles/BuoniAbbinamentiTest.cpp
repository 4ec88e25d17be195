// The return-voucher check and the association of an unknown barcode, both
// used at the till.
#include "masterdata/articles/BuoniReso.h"
#include "masterdata/articles/frmNewBarcode.h"
#include "masterdata/articles/frmNumeroBuono.h"

#include "core/services/CercaArticolo.h"
#include "db/Recordset.h"
#include "tests/masterdata/articles/ArticoliFixture.h"
#include "widgets/stMultiButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace bn::test {
namespace {

// Fixture for the two halves of the till's work: it writes voucher rows and drives modal windows.
// A test that opens such a window blocks until the window closes, so its steps are queued with
// quandoAperta beforehand and run from inside the window's own event loop.
class BuoniAbbinamentiTest : public ArticoliTest {
protected:
    void SetUp() override {
        ArticoliTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so without
        // this check the override would carry on over a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) return;
        // Two decimals and a thousands separator: the refusal texts below quote the voucher's
        // value in this shape, as in 20,00.
        gFormatoValuta = QStringLiteral("#,##0.00");
    }
    void TearDown() override {
        // Takes out the window that one of the tests installs, so that a later search for an
        // unknown code cannot open it. TearDown runs also after a failed ASSERT, which a reset at
        // the end of the test body would not.
        setFinestraNuovoBarcode({});
        ArticoliTest::TearDown();
    }

    // A return voucher: its value is the document total with the sign changed.
    void buono(const QString& codPV, int numero, const char* valore, const QVariant& stato, const char* data) {
        // The type is fixed to 'B' and the rest is bound. An invalid QVariant as `stato` is stored
        // as NULL, which is a different case from an empty string, and the tests use both.
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV,TV_TIPODOC,TV_NUMDOC,TV_TOTALEDOCUMENTO,"
                            "TV_STATO,TV_DATDOC) VALUES (?,'B',?,?,?,?)"),
             {codPV, numero, QString::fromLatin1(valore), stato,
              QDateTime::fromString(QString::fromLatin1(data), QStringLiteral("yyyy-MM-dd"))});
    }

    // Runs `passi` once the modal window of type T is up.
    template <class T>
    static void quandoAperta(std::function<void(T&)> passi) {
        // The polling function and its counter live on the heap because the timers fire after
        // quandoAperta has returned. The function also holds a handle on itself, which it needs to
        // schedule its next try.
        auto prova = std::make_shared<std::function<void()>>();
        auto tentativi = std::make_shared<int>(0);
        *prova = [passi, prova, tentativi] {
            // A window that exists but is not shown yet does not count: the tests build theirs on
            // the stack before the modal call shows it, and steps run that early would meet an
            // unprepared window.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) {
                    passi(*f);
                    return;
                }
            // The counter goes up before the comparison, so 500 failed tries are each followed by
            // another one 10 ms later and the 501st reports the failure. That is a wait of about
            // five seconds.
            if (++*tentativi > 500) {
                ADD_FAILURE() << "the window did not open";
                return;
            }
            QTimer::singleShot(10, *prova);
        };
        // Nothing runs here yet, even with a zero delay: the timer needs an event loop. The call
        // therefore comes before the blocking one, whose nested loop then fires it.
        QTimer::singleShot(0, *prova);
    }
};

// Runs one table of inputs against a fixed set of vouchers. The rows differ from one another in a
// single respect where possible (state, store, reference to a receipt), so that a wrong result
// points at the rule that failed.
TEST_P(BuoniAbbinamentiTest, ControlloDelBuono) {
    buono(kNegozio, 5, "-20", QVariant(), "2026-01-10");
    buono(kNegozio, 6, "-20", QStringLiteral("U"), "2026-01-10");
    // Two vouchers numbered 7 and 8: a used one issued later, an unused one
    // with a NULL state (7) or an empty state (8).
    buono(kNegozio, 7, "-15", QStringLiteral("U"), "2026-03-01");
    // The amounts of the pair differ as well. A request for 20 that accepts number 7 must have
    // matched this older unused row, since the newer one is both used and worth 15.
    buono(kNegozio, 7, "-20", QVariant(), "2026-01-01");
    buono(kNegozio, 8, "-15", QStringLiteral("U"), "2026-03-01");
    buono(kNegozio, 8, "-20", QStringLiteral(""), "2026-01-01");
    // The same kind of row as number 5, but under another store code; the check is called for
    // kNegozio and must not see it.
    buono(QStringLiteral("NEG2"), 9, "-20", QVariant(), "2026-01-01");
    buono(kNegozio, 12, "-20", QVariant(), "2026-01-01");
    // A refund paid back in cash on an RT register refers to its receipt.
    buono(kNegozio, 13, "-20", QVariant(), "2026-01-01");
    // Number 13 now differs from number 12 only in its number and this reference, and that is
    // enough for it to be reported as not found.
    exec("UPDATE MOVIMENTI_TESTATE SET TV_RIFNUMDOC=4 WHERE TV_NUMDOC=13");
    // An accepted voucher gives its number and an empty message, a refused one gives 0 and the
    // reason. The text is read from its leading digits, so "12abc" means 12, yet "5.5" is not cut
    // down to voucher 5. The amount must match exactly: 20.0001 is refused against a voucher of
    // 20, although the message shows both at two decimals as 20,00.
    struct Caso {
        const char* testo;
        const char* importo;
        int numero;
        const char* messaggio;
    } casi[] = {
        {"abc12", "20", 0, "Inserire un numero di buono valido"},
        {"", "20", 0, "Inserire un numero di buono valido"},
        {"-5", "20", 0, "Inserire un numero di buono valido"},
        {"12abc", "20", 12, ""},
        {"5", "20", 5, ""},
        {"99", "20", 0, "Buono non trovato"},
        {"5.5", "20", 0, "Buono non trovato"},
        {"6", "20", 0, "Buono già utilizzato"},
        {"7", "20", 7, ""},
        {"8", "20", 8, ""},
        {"9", "20", 0, "Buono non trovato"}, // another store's
        {"13", "20", 0, "Buono non trovato"}, // a refund, no voucher
        {"5", "19.99", 0, "Il buono risulta di € 20,00 e quindi diverso dall'importo immesso"},
        {"5", "20.0001", 0, "Il buono risulta di € 20,00 e quindi diverso dall'importo immesso"},
    };
    for (const Caso& c : casi) {
        // The typed text and the messages go through fromUtf8 because the literals hold accented
        // letters and the euro sign, which fromLatin1 would turn into other characters.
        const articoli::EsitoBuono e = articoli::controllaBuono(conn(), QString::fromUtf8(c.testo),
                                                                Currency::fromDecimalText(QString::fromLatin1(c.importo)),
                                                                kNegozio);
        EXPECT_EQ(e.numero, c.numero) << c.testo << " " << c.importo;
        EXPECT_EQ(e.messaggio, QString::fromUtf8(c.messaggio)) << c.testo << " " << c.importo;
    }
    // A voucher was only checked: nothing changed.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_STATO='U'")), 3);
}

// Only voucher 5 exists, so typing 4 gives the refusal and typing 5 the acceptance within a single
// opening of the dialog.
TEST_P(BuoniAbbinamentiTest, FinestraDelBuono) {
    buono(kNegozio, 5, "-20", QVariant(), "2026-01-10");
    frmNumeroBuono f;
    // A refusal keeps the dialog open for another try, and what is typed
    // next replaces the number refused; a valid number ends it.
    msgs.expect(QStringLiteral("Buono non trovato"), 1);
    quandoAperta<frmNumeroBuono>([](frmNumeroBuono& d) {
        QTest::keyClicks(d.txNumBuono, QStringLiteral("4"));
        d.cmdConferma->Click();
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(d.txNumBuono, QStringLiteral("5"));
        EXPECT_EQ(d.txNumBuono->text(), QStringLiteral("5"));
        // If the refused number had stayed in the box the text would now be "45". Confirming that
        // would be refused again and leave Verifica waiting, so the other branch cancels and lets
        // the test end with a failure.
        if (d.txNumBuono->text() == QLatin1String("5"))
            d.cmdConferma->Click();
        else
            d.cmdAnnulla->Click();
    });
    // Blocks until the queued steps close the dialog. The stored total is -20 and the amount
    // passed is +20, as the sign is changed on a voucher.
    EXPECT_EQ(f.Verifica(conn(), Currency::fromInt(20)), 5);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Numero del buono"));

    // Cancel gives 0, whatever was accepted before.
    quandoAperta<frmNumeroBuono>([](frmNumeroBuono& d) { d.cmdAnnulla->Click(); });
    EXPECT_EQ(f.Verifica(conn(), Currency::fromInt(20)), 0);
}

// Follows an unknown barcode from the search, through the window that the search opens, to the
// stored row and back. Three codes are tried: one for an article with sizes only, one for an
// article with sizes and colours, and one that is cancelled.
TEST_P(BuoniAbbinamentiTest, AbbinamentoDiUnCodiceSconosciuto) {
    // These names label the two variant lists and also appear in the refusals, as in "Indicare
    // Taglia".
    gNomeSpec1 = QStringLiteral("Taglia");
    gNomeSpec2 = QStringLiteral("Colore");
    articolo({.codice = QStringLiteral("MAGLIA"), .descrizione = QStringLiteral("Maglia di lana")});
    articolo({.codice = QStringLiteral("L'ABITO"), .descrizione = QStringLiteral("Abito")});
    // Both articles get the two sizes, but only L'ABITO gets a colour further down. S is inserted
    // before M on purpose for the later checks: the list shows M first, so its order is not that
    // of insertion.
    for (const char* s : {"S", "M"}) {
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
             {QString::fromLatin1(s), QStringLiteral("taglia ") + QString::fromLatin1(s)});
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA',?)"), {QString::fromLatin1(s)});
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('L''ABITO',?)"), {QString::fromLatin1(s)});
    }
    exec(QStringLiteral("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES ('BLU','blu')"));
    exec(QStringLiteral("INSERT INTO ARTSPEC2 (AS2_CODART,AS2_SPEC2) VALUES ('L''ABITO','BLU')"));
    // From here on CercaArticolo has a window to turn to when a code is unknown. TearDown removes
    // it again.
    setFinestraNuovoBarcode(&FinestraAbbinamentoBarcode);

    struct Esito {
        bool trovato;
        QString articolo, spec1, spec2;
        double quantita;
        bool silenzioso;
    };
    // Gathers what CercaArticolo returns and what it writes into its arguments. The variables
    // start out empty or zero on each call, so a value found in the result comes from that call
    // and not from the one before.
    auto cerca = [&](const QString& testo) {
        db::Recordset rs;
        QString codice = testo, s1, s2;
        double q = 0;
        bool silenzioso = false;
        Esito e{};
        e.trovato = CercaArticolo(conn(), rs, codice, s1, s2, q, true, silenzioso);
        // The recordset is read only after a hit; otherwise `articolo` stays empty.
        if (e.trovato) e.articolo = rs.text(QStringLiteral("AR_CODICE"));
        e.spec1 = s1;
        e.spec2 = s2;
        e.quantita = q;
        e.silenzioso = silenzioso;
        return e;
    };

    // An article with first-level variants only: each refusal keeps the
    // window open, and a code that is no article is refused without a row.
    msgs.expect(QStringLiteral("Indicare l'articolo con cui abbinare il codice a barre"), 1)
        .expect(QStringLiteral("Indicare Taglia"), 1)
        .expect(QStringLiteral("La quantità articolo del barcode deve essere maggiore di zero"), 1)
        .expect(QStringLiteral("La quantità articolo del barcode deve essere maggiore di zero"), 1)
        .expect(QStringLiteral("La quantità articolo del barcode deve essere maggiore di zero"), 1);
    // Queued before the search that opens the window. The steps go through the refusals in order,
    // an absent article, a missing size and then the quantities, and only the last click confirms.
    quandoAperta<frmNewBarcode>([](frmNewBarcode& f) {
        EXPECT_EQ(f.lbBarcode->text(), QStringLiteral("NUOVO01"));
        EXPECT_EQ(f.txQuantita->text(), QStringLiteral("1"));
        EXPECT_FALSE(f.cbSpec1->isHidden());
        EXPECT_EQ(f.Label1_3->text(), QStringLiteral("Taglia"));
        f.cmdAbbina->Click();
        f.txCodice->setText(QStringLiteral("NESSUNO"));
        // setText moves no focus, so the handler is called directly. Its result tells whether the
        // text names an article.
        EXPECT_FALSE(f.txCodice_LostFocus());
        f.cmdAbbina->Click();
        EXPECT_TRUE(f.isVisible());
        // The spaces around the code are ignored, and the row stored later holds MAGLIA without
        // them.
        f.txCodice->setText(QStringLiteral(" MAGLIA "));
        EXPECT_TRUE(f.txCodice_LostFocus());
        EXPECT_EQ(f.lbDesArt->text(), QStringLiteral("Maglia di lana"));
        ASSERT_EQ(f.cbSpec1->count(), 2);
        // The second level has a name but this article has no colours, so the list is empty and
        // the last click succeeds without one being chosen.
        EXPECT_EQ(f.cbSpec2->count(), 0);
        f.cmdAbbina->Click();
        // Index 1 is S, as the list runs M, S.
        f.cbSpec1->setCurrentIndex(1);
        for (const char* q : {"0", "-1", ""}) {
            f.txQuantita->setText(QString::fromLatin1(q));
            f.cmdAbbina->Click();
            EXPECT_TRUE(f.isVisible()) << q;
        }
        // The decimal comma is accepted and the table receives 2.5. The second article repeats
        // this with a point.
        f.txQuantita->setText(QStringLiteral("2,5"));
        f.cmdAbbina->Click();
    });
    Esito e = cerca(QStringLiteral("NUOVO01"));
    EXPECT_TRUE(e.trovato);
    EXPECT_EQ(e.articolo, QStringLiteral("MAGLIA"));
    EXPECT_EQ(e.spec1, QStringLiteral("S"));
    EXPECT_EQ(e.spec2, QString());
    EXPECT_DOUBLE_EQ(e.quantita, 2.5);
    // Columns are joined with a bar, so the gap between the two bars is the empty second variant.
    EXPECT_EQ(rows(QStringLiteral("SELECT BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA FROM BARCODE")),
              QStringList{QStringLiteral("MAGLIA|S||2.5")});
    // From now on the code is found without the window.
    e = cerca(QStringLiteral("NUOVO01"));
    // No steps were queued for this second search: it has to be answered by the stored row alone.
    EXPECT_TRUE(e.trovato);
    EXPECT_EQ(e.spec1, QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(e.quantita, 2.5);

    // Both levels demanded; the quantity with a point; an apostrophe in the code.
    msgs.expect(QStringLiteral("Indicare Colore"), 1);
    quandoAperta<frmNewBarcode>([](frmNewBarcode& f) {
        f.txCodice->setText(QStringLiteral("L'ABITO"));
        EXPECT_TRUE(f.txCodice_LostFocus());
        // Index 0 is M. The click that follows is refused for the colour, which shows that one
        // level alone is not enough for this article.
        f.cbSpec1->setCurrentIndex(0);
        f.cmdAbbina->Click();
        f.cbSpec2->setCurrentIndex(0);
        f.txQuantita->setText(QStringLiteral("2.5"));
        f.cmdAbbina->Click();
    });
    e = cerca(QStringLiteral("ABITO-BLU"));
    EXPECT_EQ(e.articolo, QStringLiteral("L'ABITO"));
    EXPECT_EQ(e.spec1, QStringLiteral("M"));
    EXPECT_EQ(e.spec2, QStringLiteral("BLU"));
    EXPECT_EQ(rows(QStringLiteral("SELECT BC_ARTICOLO, BC_SPEC1, BC_SPEC2, BC_QUANTITA FROM BARCODE "
                                  "WHERE BC_BARCODE='ABITO-BLU'")),
              QStringList{QStringLiteral("L'ABITO|M|BLU|2.5")});

    // Cancel: no row, no article, no notice.
    quandoAperta<frmNewBarcode>([](frmNewBarcode& f) {
        // The article is filled in completely before the cancel, so a row written too early would
        // show up in the count below.
        f.txCodice->setText(QStringLiteral("MAGLIA"));
        f.txCodice_LostFocus();
        f.cmdAnnulla->Click();
    });
    e = cerca(QStringLiteral("ALTRO"));
    EXPECT_FALSE(e.trovato);
    // The flag tells the caller that the user has already decided, so no "not found" notice is
    // due.
    EXPECT_TRUE(e.silenzioso);
    // The two rows are those of NUOVO01 and ABITO-BLU.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BARCODE")), 2);
}

// Without names for the variant levels both lists and their labels are hidden, and confirming asks
// for neither. This test sets no names and calls the window directly instead of going through the
// search.
TEST_P(BuoniAbbinamentiTest, SenzaVariantiNessunaLista) {
    articolo({.codice = QStringLiteral("PANE")});
    frmNewBarcode f;
    EXPECT_TRUE(f.cbSpec1->isHidden());
    EXPECT_TRUE(f.cbSpec2->isHidden());
    EXPECT_TRUE(f.Label1_3->isHidden());
    EXPECT_TRUE(f.Label1_4->isHidden());
    RichiestaNuovoBarcode r;
    r.conn = &conn();
    // The spaces are there to be trimmed: the label checked at the end shows 123.
    r.codice = QStringLiteral(" 123 ");
    quandoAperta<frmNewBarcode>([](frmNewBarcode& d) {
        d.txCodice->setText(QStringLiteral("PANE"));
        // Confirm comes straight after the text is set, with no explicit call of the lost-focus
        // handler, so the click has to resolve the article by itself.
        d.cmdAbbina->Click();
    });
    const RispostaNuovoBarcode risposta = f.chiedi(r);
    EXPECT_TRUE(risposta.confermato);
    EXPECT_EQ(risposta.articolo, QStringLiteral("PANE"));
    EXPECT_EQ(risposta.voceSpec1, QString());
    EXPECT_EQ(risposta.voceSpec2, QString());
    // The quantity was never touched, so the answer carries the window's default of 1, as text.
    EXPECT_EQ(risposta.quantita, QStringLiteral("1"));
    EXPECT_EQ(f.lbBarcode->text(), QStringLiteral("123"));
}

// Reading the variants again clears the chosen one. That is right when the user leaves the code
// box, but a message window taking the focus for a moment must not lose the choice.
TEST_P(BuoniAbbinamentiTest, UnaNotiziaNonRileggeLeVarianti) {
    gNomeSpec1 = QStringLiteral("Taglia");
    articolo({.codice = QStringLiteral("MAGLIA")});
    for (const char* s : {"S", "M"}) {
        exec(QStringLiteral("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES (?,?)"),
             {QString::fromLatin1(s), QString::fromLatin1(s)});
        exec(QStringLiteral("INSERT INTO ARTSPEC1 (AS1_CODART,AS1_SPEC1) VALUES ('MAGLIA',?)"), {QString::fromLatin1(s)});
    }
    frmNewBarcode f;
    RichiestaNuovoBarcode r;
    r.conn = &conn();
    r.codice = QStringLiteral("X1");
    quandoAperta<frmNewBarcode>([](frmNewBarcode& d) {
        d.txCodice->setText(QStringLiteral("MAGLIA"));
        d.txCodice_LostFocus();
        d.cbSpec1->setCurrentIndex(1);
        // Another window coming up over this one is no leaving of the box.
        QFocusEvent finestra(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        // sendEvent delivers at once and does not take ownership, so the event may live on the
        // stack and its effect can be checked on the next line.
        QApplication::sendEvent(d.txCodice, &finestra);
        EXPECT_EQ(d.cbSpec1->currentIndex(), 1);
        // Leaving it reads the article's variants again.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(d.txCodice, &tab);
        // -1 means no choice: the list was filled afresh, whereas after the first event it still
        // stood on 1.
        EXPECT_EQ(d.cbSpec1->currentIndex(), -1);
        d.cmdAnnulla->Click();
    });
    EXPECT_FALSE(f.chiedi(r).confermato);
}

// The TEST_P cases run only through an instantiation, so a fixture without this line would have
// its tests silently left out or reported as uninstantiated.
BN_ON_BOTH_ENGINES(BuoniAbbinamentiTest);

} // namespace
} // namespace bn::test
