// Returns and return vouchers on an RT register, on both engines, with the
// simulated register: a return against a receipt takes no more than the
// receipt sold, at the price paid; a refund is no voucher; a voucher pays a
// sale as a payment; a negative row is a return only with its receipt; the
// receipt is looked for among this register's own.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/DopoSalvataggio.h"
#include "sales/ModiVendita.h"
#include "sales/ResiScontrino.h"
#include "core/Ean13.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "base/DateSerial.h"

namespace bn::test {
namespace {

class ResiRT_ : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        totali_demo::chiusuraFiscale();
        m_dialogo = dialoghiVendita().datiScontrino;
    }
    void TearDown() override {
        dialoghiVendita().datiScontrino = m_dialogo;
        SalvaVenditaTest::TearDown();
    }

    // A fresh sale on the screen.
    void nuova() {
        vendita = std::make_unique<Vendita>(conn());
        vendita->caricaReparti();
        vendita->caricaOfferte();
    }
    // A receipt of these codes paid in cash: its id.
    int32_t scontrino(const QStringList& codici, const std::function<void()>& poi = {}) {
        nuova();
        for (const QString& c : codici) digita(c);
        if (poi) poi();
        vendita->aggiungiPagamento(vendita->totale(), 0, 0, QString());
        EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
        return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'").toInt();
    }
    // The return key on an empty sale, the receipt given in the dialog.
    void reso(int32_t numero, int32_t chiusura = 0) {
        nuova();
        if (chiusura == 0) chiusura = totali_demo::numeroChiusura();
        dialoghiVendita().datiScontrino = [=] {
            return std::optional<RiferimentoScontrino>(RiferimentoScontrino{Clock::today(), numero, chiusura});
        };
        cmdReso_Click(*vendita);
    }
    // The rows on the screen: code, quantity, price.
    QStringList righeVendita() const {
        QStringList out;
        for (const RigaVendita& r : vendita->righe())
            out << r.codice + QLatin1Char('|') + QString::number(r.quantita) + QLatin1Char('|') +
                       r.prezzo.toDecimalText();
        return out;
    }
    // A key of a department, with the amount typed.
    bool reparto(int n, const char* importo) {
        vendita->input = QString::fromLatin1(importo);
        return vendita->venditaReparto(n);
    }
    static QString codiceBuono(int numero) {
        QString codice = QStringLiteral("998%1").arg(numero, 9, 10, QLatin1Char('0'));
        return CompletaEan13(codice);
    }

private:
    std::function<std::optional<RiferimentoScontrino>()> m_dialogo;
};

// Receipt 1 sold two A1 (2,00, department 0) and one A2 (3,50, department
// 1). A return takes back A2 and stores its reference; a second return
// against the same receipt takes no more A2, nor any amount on A2's
// department key, while A1 and A1's department give back what they sold,
// and no third return takes more of them.
TEST_P(ResiRT_, AReturnTakesNoMoreThanItsReceiptSoldLessEarlierReturns) {
    demo();
    gModoRT = true;
    const int32_t id = scontrino({"A1", "A1", "A2"});
    const QString chiusura = QString::number(totali_demo::numeroChiusura());
    ASSERT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_NUMRDC FROM MOVIMENTI_TESTATE"),
              QStringList{"1|" + chiusura + "|1"});

    reso(1);
    ASSERT_EQ(vendita->mIDScontrinoReso, id);
    digita("A2");
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(testi("SELECT TV_RIFID, TV_RIFNUMDOC, TV_RIFCHIUSURA, TV_NUMRDC FROM MOVIMENTI_TESTATE "
                    "WHERE TV_TIPODOC='B'"),
              QStringList{QString::number(id) + "|1|" + chiusura + "|1"});
    EXPECT_EQ(scalar("SELECT TV_RIFDATA FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'").toDateTime(),
              QDateTime(QDate(2024, 5, 15), QTime(0, 0)));

    reso(1);
    const struct {
        const char* nome;
        std::function<bool()> tasto;
        const char* avviso; // empty: taken
    } tasti[] = {
        {"A2 again", [&] { digita("A2"); return true; }, "A2 Vino rosso, restano da rendere 0 pezzi per € 0,00"},
        {"50,00 on A2's department", [&] { return reparto(1, "50"); }, "reparto BEVANDE, restano da rendere € 0,00"},
        {"an A1", [&] { digita("A1"); return true; }, ""},
        {"2,00 on A1's department, the other A1 still to return", [&] { return reparto(0, "2"); }, ""},
        {"the other A1, its department's amount taken", [&] { digita("A1"); return true; },
         "reparto ALIMENTARI, restano da rendere € 0,00"},
    };
    int attese = 0;
    for (const auto& t : tasti) {
        SCOPED_TRACE(t.nome);
        const QString avviso = QString::fromUtf8(t.avviso);
        if (!avviso.isEmpty()) msgs.expect(avviso, mb::OK);
        t.tasto();
        if (avviso.isEmpty()) ++attese;
        EXPECT_EQ(vendita->numeroRighe(), attese);
    }
    EXPECT_EQ(righeVendita(), (QStringList{"A1|-1|2", "|-1|2"}));
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    // 3,50 and 4,00 paid back for 7,50 taken.
    EXPECT_EQ(testi("SELECT CA_IMPORTO FROM CASSA WHERE CA_TIPO='B' ORDER BY CA_ID"), (QStringList{"3.5", "4"}));

    // One A1 is still on the receipt, but its department's amount went back.
    reso(1);
    msgs.expect(QStringLiteral("reparto ALIMENTARI, restano da rendere € 0,00"), mb::OK);
    digita("A1");
    EXPECT_EQ(vendita->numeroRighe(), 0);
}

// A return saved on an RT register ends the return mode, and the
// returned-goods key that shows it goes off with it: the next sale starts
// with both keys off.
TEST_P(ResiRT_, TheReturnedGoodsKeyGoesOffWithTheReturnSaved) {
    demo();
    gModoRT = true;
    scontrino({"A1", "A2"});
    reso(1);
    ASSERT_TRUE(vendita->modo(ModoVendita::MerceResa));
    digita("A2");
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
    AzzeraDopoSalvataggio(*vendita);
    EXPECT_FALSE(vendita->modo(ModoVendita::Reso));
    EXPECT_FALSE(vendita->modo(ModoVendita::MerceResa));
    EXPECT_EQ(vendita->coloreTasto(ModoVendita::MerceResa), 16384) << "the key shows the mode off";
}

// A receipt of two A1 with a subtotal discount of 1,00 was paid 3,00: each
// A1 goes back at 1,50; neither a price nor a quantity typed on the returned
// row takes more than the receipt has left. A gift goes back at 0,00.
TEST_P(ResiRT_, AReturnPaysBackThePricePaidWithTheReceiptsDiscountShared) {
    demo();
    gModoRT = true;
    scontrino({"A1", "A1"}, [&] {
        vendita->stSubt_Click();
        vendita->input = QStringLiteral("1");
        ASSERT_TRUE(vendita->cmdKeyNum_Click(14));
    });
    ASSERT_EQ(testi("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE"), QStringList{"3"});

    reso(1);
    digita("A1");
    EXPECT_EQ(righeVendita(), QStringList{"A1|-1|1.5"});
    const QString resta = QStringLiteral("A1 Pasta di semola, restano da rendere 2 pezzi per € 3,00");
    vendita->input = QStringLiteral("5");
    msgs.expect(resta, mb::OK);
    EXPECT_FALSE(vendita->cmdKeyNum_Click(14)) << "no price above the one paid";
    msgs.expect(resta, mb::OK);
    vendita->input = QStringLiteral("3");
    vendita->cmdKeyNum_Click(15); // 3 X on the returned row
    digita("A1");
    EXPECT_EQ(righeVendita(), (QStringList{"A1|-1|1.5", "A1|-1|1.5"}));
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(testi("SELECT CA_IMPORTO FROM CASSA WHERE CA_TIPO='B'"), QStringList{"3"});
    EXPECT_TRUE(totali_demo::pagamento(QStringLiteral("CONTANTE")).isZero());

    // A piece given as a gift was paid nothing.
    const int32_t omaggio = scontrino({"A2", "A1"}, [&] { ASSERT_TRUE(vendita->omaggio()); });
    reso(scalar(QStringLiteral("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=%1").arg(omaggio)).toInt());
    digita("A1");
    digita("A2");
    EXPECT_EQ(righeVendita(), (QStringList{"A1|-1|0", "A2|-1|3.5"}));
}

// One sharing of the discounts, for the register, the books and the
// returns. Each receipt is saved on a day of its own: the register's day
// holds in each department what the books keep of the receipt's rows
// (RV_NETTO) and what its VAT summary holds, no department below zero, and
// a return of A1 (2,00, department 0) gives back what it was paid.
TEST_P(ResiRT_, TheRegisterTheBooksAndAReturnShareEachDiscountAlike) {
    demo();
    gModoRT = true;
    exec("INSERT INTO OFFERTESPECIALI (OS_CODICE, OS_DESCRIZIONE, OS_TIPO, OS_QUANTITA, OS_QUANTITA_PAGATA, "
         "OS_SCONTO) VALUES (2, '3x2', 'Q', 3, 2, 0)");
    const auto sconto = [&](const char* importo) {
        vendita->stSubt_Click();
        vendita->input = QString::fromLatin1(importo);
        ASSERT_TRUE(vendita->cmdKeyNum_Click(14));
    };
    const auto storno = [&](const char* codice) {
        vendita->setModo(ModoVendita::Storno, true);
        digita(QString::fromLatin1(codice));
    };
    const struct {
        const char* nome;
        bool offerta; // A1 in a 3 for 2
        std::function<void()> tasti;
        QStringList reparti; // the day's departments 1 (A1) and 2 (A2)
        int resi;            // A1 given back
        const char* reso;    // what they give back
    } casi[] = {
        {"a 3 for 2 after other goods", true,
         [&] {
             digita("A2");
             for (int i = 0; i < 3; ++i) digita("A1");
         },
         {"4", "3.5"}, 3, "4"},
        {"a void after a subtotal discount", false,
         [&] {
             digita("A2");
             digita("A1");
             sconto("1");
             storno("A2");
         },
         {"1", "0"}, 1, "1"},
        {"a void before a subtotal discount", false,
         [&] {
             digita("A1");
             digita("A2");
             storno("A2");
             sconto("1");
         },
         {"1", "0"}, 1, "1"},
        {"a void beside a piece kept", false,
         [&] {
             digita("A1");
             digita("A2");
             digita("A2");
             storno("A2");
             sconto("1");
         },
         {"1.64", "2.86"}, 1, "1.64"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("UPDATE ARTICOLI SET AR_CODPROMO=? WHERE AR_CODICE='A1'", {c.offerta ? 2 : 0});
        totali_demo::chiusuraFiscale();
        const int32_t id = scontrino({}, c.tasti);
        const QStringList giorno{totali_demo::reparto(1).toDecimalText(), totali_demo::reparto(2).toDecimalText()};
        EXPECT_EQ(giorno, c.reparti);
        const QString dove = QStringLiteral(" FROM MOVIMENTI_RIGHE WHERE RV_ID=%1 AND RV_REPARTO=%2").arg(id);
        for (int d = 0; d < 2; ++d) {
            const Currency netto =
                Currency::fromVariant(scalar(QStringLiteral("SELECT COALESCE(SUM(RV_NETTO), 0)") + dove.arg(d)));
            EXPECT_EQ(netto.toDecimalText(), giorno[d]) << "department " << d;
            EXPECT_GE(netto, Currency()) << "department " << d;
        }
        // The VAT summary: A1 at 10 % (code 2), A2 at 22 % (code 1).
        for (int i = 0; i < 8; ++i) {
            const int iva = scalar(QStringLiteral("SELECT TV_CODIVA%1 FROM MOVIMENTI_TESTATE WHERE TV_ID=?").arg(i),
                                   {id})
                                .toInt();
            if (iva != 1 && iva != 2) continue;
            EXPECT_EQ(Currency::fromVariant(
                          scalar(QStringLiteral("SELECT TV_TOTAL%1 FROM MOVIMENTI_TESTATE WHERE TV_ID=?").arg(i), {id}))
                          .toDecimalText(),
                      giorno[iva == 2 ? 0 : 1])
                << "VAT code " << iva;
        }

        reso(1);
        for (int i = 0; i < c.resi; ++i) digita("A1");
        ASSERT_EQ(vendita->numeroRighe(), c.resi) << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(vendita->totale(), -euro(c.reso));
        ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
        reso(1);
        msgs.expect(QStringLiteral("restano da rendere 0 pezzi per € 0,00"), mb::OK);
        digita("A1");
        EXPECT_EQ(vendita->numeroRighe(), 0);
    }
}

// A card's top-up is no goods: a return against its receipt gives nothing of
// it back, on the top-up's department key or any other.
TEST_P(ResiRT_, ACardsTopUpIsNoGoodsAReturnGivesBack) {
    demo();
    gModoRT = true;
    scontrino({"A1"}, [&] {
        vendita->editor = EditorRiga{};
        vendita->editor.codice = QStringLiteral("9970000000012");
        vendita->editor.descrizione = QStringLiteral("Ricarica");
        vendita->editor.prezzo = QStringLiteral("50");
        vendita->editor.reparto = 2;
        ASSERT_TRUE(vendita->UpdateRow(-1));
    });
    ASSERT_EQ(testi("SELECT SC_SALDO FROM SCALARE_CARTE"), QStringList{"50"});

    reso(1);
    msgs.expect(QStringLiteral("reparto VARIE, restano da rendere € 0,00"), mb::OK);
    EXPECT_FALSE(reparto(2, "50"));
    msgs.expect(QStringLiteral("reparto ALIMENTARI, restano da rendere € 2,00"), mb::OK);
    EXPECT_FALSE(reparto(0, "50"));
    EXPECT_TRUE(reparto(0, "2"));
    EXPECT_EQ(vendita->numeroRighe(), 1);
}

// A receipt stored before each row kept what it was paid: its subtotal
// discounts are shared over the goods before them, never over a card's
// top-up beside them, and a gift takes back the row before it.
TEST_P(ResiRT_, AReceiptStoredBeforeItsRowsKeptWhatTheyWerePaidSharesItsDiscountsOverItsGoods) {
    gModoRT = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC) VALUES "
         "('NEG1', 'S', 4, 3, ?)",
         {QDateTime(Clock::today(), QTime(9, 0))});
    const int32_t id = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt();
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCRIZIONE, RV_QUANTITA, "
         "RV_TOTSCO, RV_SCONTO, RV_REPARTO) VALUES "
         "('NEG1', ?, 100, 'A', 'CARDSCALARE', 'CARICO', 1, 50, 0, 2), "
         "('NEG1', ?, 200, 'A', 'A1', 'Pasta di semola', 2, 4, 0, 0), "
         "('NEG1', ?, 300, 'A', 'A2', 'Vino rosso', 1, 3.5, 0, 1), "
         "('NEG1', ?, 400, 'A', '', 'OMAGGIO RIGA PRECEDENTE', 1, -3.5, 0, 1), "
         "('NEG1', ?, 500, 'S', '', 'SUBTOTALE', 0, 0, -1, -1)",
         {id, id, id, id, id});
    reso(4, 3);
    ASSERT_EQ(vendita->mIDScontrinoReso, id);
    digita("A1");
    digita("A2");
    EXPECT_EQ(righeVendita(), (QStringList{"A1|-1|1.5", "A2|-1|0"}));
}

// A return against a receipt written by hand takes amounts on department
// keys only: an article the archive cannot tell was sold is refused by the
// save too, however it reached the sale, and nothing is stored.
TEST_P(ResiRT_, AReturnAgainstAReceiptWrittenByHandTakesNoArticle) {
    demo();
    gModoRT = true;
    msgs.expect(QStringLiteral("Scontrino non trovato"), mb::Yes);
    reso(9, 1);
    ASSERT_EQ(vendita->mIDScontrinoReso, 0);
    ASSERT_TRUE(reparto(0, "3"));
    RigaVendita articolo = vendita->righe().front();
    articolo.codice = QStringLiteral("A1");
    articolo.quantita = -3;
    articolo.prezzo = euro("2");
    articolo.totale = euro("-6");
    vendita->caricaRighe({articolo});
    msgs.expect(QStringLiteral("non presente nello scontrino indicato come riferimento: A1"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), 0);

    nuova();
    msgs.expect(QStringLiteral("Scontrino non trovato"), mb::Yes);
    reso(9, 1);
    ASSERT_TRUE(reparto(0, "3"));
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(testi("SELECT CA_IMPORTO FROM CASSA"), QStringList{"3"});
}

// What a receipt gave back is read by the save, in its transaction: two
// returns of the one A2 entered side by side, the first saved, the second is
// refused with what is left, and nothing of it is stored or printed.
TEST_P(ResiRT_, TheSaveRefusesAReturnThatAnotherSavedMeanwhile) {
    DEMO& d = demo();
    gModoRT = true;
    scontrino({"A2"});
    reso(1);
    digita("A2");
    std::unique_ptr<Vendita> prima = std::move(vendita);
    reso(1);
    digita("A2");
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
    d.AzzeraRicevute();
    const int prima_ = contaTutto();
    msgs.expect(QStringLiteral("restano da rendere 0 pezzi"), mb::OK);
    EXPECT_EQ(SalvaVendita(*prima, "B"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(contaTutto(), prima_);
    EXPECT_TRUE(d.RicevuteTesto().filter("InviaAperturaPraticaReso").isEmpty())
        << d.RicevuteTesto().join('\n').toStdString();
    EXPECT_EQ(prima->numeroRighe(), 1) << "the return stays on the screen";
}

// A refund printed on an RT register is paid back in cash: its number pays
// nothing, by its code or as a payment line, while a voucher issued as one
// still pays.
TEST_P(ResiRT_, ARefundIsNoReturnVoucher) {
    demo();
    gModoRT = true;
    scontrino({"A2"});
    reso(1);
    digita("A2");
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
    const int numero = scalar("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'").toInt();

    nuova();
    digita("A2");
    msgs.expect(QStringLiteral("Buono non trovato"), mb::OK);
    digita(codiceBuono(numero));
    EXPECT_EQ(vendita->numeroRighe(), 1);
    EXPECT_EQ(vendita->mPagImporti.size(), 1u);

    // A payment line with its number, as a screen read before would hold it.
    paga("3.5", 3, numero);
    msgs.expect(QStringLiteral("Non è un buono di reso"), mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::NonSalvata);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"), 1);
    EXPECT_EQ(testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), QStringList{"-"});

    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 77, -1)");
    nuova();
    digita("A2");
    digita(codiceBuono(77));
    EXPECT_EQ(vendita->mPagImporti.size(), 2u) << "a voucher issued as one pays";
}

// A return in non-fiscal mode on an RT register is a voucher: nothing of it
// reaches the register, the voucher pays a later sale, and the goods it took count
// against their receipt, so no later return takes them again.
TEST_P(ResiRT_, ANonFiscalReturnIsAVoucherThatCountsAgainstItsReceipt) {
    DEMO& d = demo();
    gModoRT = true;
    const int32_t id = scontrino({"A2"});
    reso(1);
    vendita->setModo(ModoVendita::NonFiscale, true);
    digita("A2");
    d.AzzeraRicevute();
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_TRUE(d.RicevuteTesto().filter("Invia").isEmpty()) << d.RicevuteTesto().join("; ").toStdString();
    EXPECT_EQ(totali_demo::reparto(2).toDecimalText(), "3.5") << "the register's day holds the receipt only";
    EXPECT_EQ(testi("SELECT TV_RIFID, TV_RIFNUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"),
              QStringList{QString::number(id) + "|-"});
    const int numero = scalar("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'").toInt();

    reso(1);
    msgs.expect(QStringLiteral("A2 Vino rosso, restano da rendere 0 pezzi per € 0,00"), mb::OK);
    digita("A2");
    EXPECT_EQ(vendita->numeroRighe(), 0);

    nuova();
    digita("A1");
    digita(codiceBuono(numero));
    EXPECT_EQ(vendita->totale(), euro("-1.5")) << "the voucher is taken";
}

// A return voucher worth more than the sale, on an RT register: the goods
// are a sale paid by the voucher's own total, the difference a new voucher
// with no money paid out and nothing printed as a refund; a voucher worth
// the whole sale is a payment on the same total, not a negative row.
TEST_P(ResiRT_, AReturnVoucherPaysGoodsOnItsOwnTotal) {
    DEMO& d = demo();
    gModoRT = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
         "('NEG1', 'B', 5, -5), ('NEG1', 'B', 6, -2)");

    nuova();
    digita("A1");
    digita(codiceBuono(5));
    ASSERT_EQ(vendita->totale(), euro("-3"));
    // The voucher's row leaves no return mode behind for the next article.
    EXPECT_FALSE(vendita->modo(ModoVendita::Reso));
    ASSERT_EQ(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrino(0, )",
                                     "InviaRiga(1, 2, 1, Pasta di sem, 0, 0)",
                                     "InviaTotale(2, , 3)",
                                     "InviaChiusuraScontrino(0)",
                                     "Display(, TOTALE         -3,00, 3)",
                                 }));
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_STATO, TV_TOTALEDOCUMENTO, TV_RIFNUMDOC FROM MOVIMENTI_TESTATE WHERE "
                    "TV_TIPODOC='B' ORDER BY TV_ID"),
              (QStringList{"5|U|-5|-", "6|-|-2|-", "1|-|-3|-"}));
    EXPECT_EQ(cassa(), QStringList{});

    d.AzzeraRicevute();
    nuova();
    digita("A1");
    digita(codiceBuono(6));
    ASSERT_TRUE(vendita->totale().isZero());
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(d.RicevuteTesto().filter("InviaRiga"), QStringList{"InviaRiga(1, 2, 1, Pasta di sem, 0, 0)"});
    EXPECT_EQ(d.RicevuteTesto().filter("InviaTotale"), QStringList{"InviaTotale(2, , 3)"});
    // The day: 4,00 of goods, all of it paid by vouchers.
    EXPECT_EQ(totali_demo::reparto(1).toDecimalText(), "4");
    EXPECT_EQ(totali_demo::pagamento(QStringLiteral("TOTALE3")).toDecimalText(), "4");
    EXPECT_TRUE(totali_demo::pagamento(QStringLiteral("CONTANTE")).isZero());
}

// A negative row on an RT register gives back only what the same sale sold:
// beyond that it is a return, refused outside the return mode however it is
// typed and again at the save; on an MF register it stays as it is.
TEST_P(ResiRT_, ANegativeRowBeyondWhatTheSaleSoldIsAReturn) {
    demo();
    const auto riga = [&](const char* codice, const char* quantita, const char* prezzo) {
        vendita->editor = EditorRiga{};
        vendita->editor.codice = QString::fromLatin1(codice);
        vendita->editor.descrizione = QStringLiteral("Riga ") + QString::fromLatin1(codice);
        vendita->editor.quantita = QString::fromLatin1(quantita);
        vendita->editor.prezzo = QString::fromLatin1(prezzo);
        vendita->editor.reparto = 1;
        return vendita->UpdateRow(-1);
    };
    const QString rifiuto = QStringLiteral("Reso non possibile senza lo scontrino di vendita");
    const struct {
        const char* nome;
        bool rt;
        std::function<bool()> righe;
        bool presa;
    } casi[] = {
        {"two A2 given back beside A1", true, [&] { return riga("A2", "-2", "3.5"); }, false},
        {"the same on MF", false, [&] { return riga("A2", "-2", "3.5"); }, true},
        {"A1 at a negative price, A1 sold", true, [&] { return riga("A1", "1", "-2"); }, true},
        {"A1 at a negative price twice, one A1 sold", true,
         [&] { return riga("A1", "1", "-2") && riga("A1", "1", "-2"); }, false},
        {"a void of A1", true,
         [&] {
             vendita->setModo(ModoVendita::Storno, true);
             digita("A1");
             return vendita->numeroRighe() == 2;
         },
         true},
        {"6,00 back on a department key that sold 5,00", true, [&] { return reparto(1, "5") && riga("", "1", "-6"); },
         false},
        {"-2 X on the last row", true,
         [&] {
             vendita->input = QStringLiteral("-2");
             vendita->cmdKeyNum_Click(15);
             return vendita->righe().back().quantita < 0;
         },
         false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        gModoRT = c.rt;
        nuova();
        digita("A1");
        if (!c.presa) msgs.expect(rifiuto, mb::OK);
        EXPECT_EQ(c.righe(), c.presa);
    }

    // Rows that reached the sale without the keys (a sale taken back, say).
    gModoRT = true;
    nuova();
    digita("A1");
    RigaVendita resa = vendita->righe().front();
    resa.codice = QStringLiteral("A2");
    resa.quantita = -2;
    resa.totale = euro("-7");
    vendita->caricaRighe({resa});
    paga("0");
    msgs.expect(rifiuto, mb::OK);
    EXPECT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Annullata);
    EXPECT_EQ(contaTutto(), 0);
}

// Each register numbers its own receipts: the return's lookup takes the
// receipt of this till's register (by serial number where the register
// reported one), and a receipt only another register printed is not found;
// not found, the question's default is No.
// Goods an invoice billed go back by a credit note to the invoice's
// customer: an invoice issued at the till is found by the receipt the
// register printed for it, a receipt a deferred invoice covers by its own
// number; the return takes no more than the document sold; neither a refund
// nor a voucher pays it back, and the credit note counts against the
// document as a refund would.
TEST_P(ResiRT_, GoodsOfAnInvoiceComeBackByACreditNote) {
    struct Azioni : AzioniVendita {
        QStringList clienti;
        void scegliCliente(const QString& chiave) override { clienti << chiave; }
    } azioni;
    const struct {
        const char* nome;
        std::function<int32_t()> vendi; // the document's id
        const char* numeroStampato;     // the receipt number the customer holds
    } casi[] = {
        {"an invoice with its receipt",
         [&] {
             nuova();
             cliente(false);
             digita("A1");
             digita("A2");
             vendita->aggiungiPagamento(vendita->totale(), 0, 0, QString());
             EXPECT_EQ(SalvaVendita(*vendita, "F"), EsitoSalvataggio::Salvata) << msgs.texts().join("; ").toStdString();
             return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'").toInt();
         },
         "SELECT TV_SC_ASS FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'"},
        {"a receipt a deferred invoice covers",
         [&] {
             const int32_t id = scontrino({"A1", "A2"}, [&] { cliente(false); });
             exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='F', TV_SC_ASS=999 WHERE TV_ID=?", {id});
             return id;
         },
         "SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM CASSA");
        demo();
        gModoRT = true;
        const int32_t id = c.vendi();
        const int32_t numero = scalar(QString::fromLatin1(c.numeroStampato)).toInt();
        ASSERT_GT(numero, 0);
        nuova();
        vendita->setAzioni(&azioni);
        azioni.clienti.clear();
        dialoghiVendita().datiScontrino = [=] {
            return std::optional<RiferimentoScontrino>(
                RiferimentoScontrino{Clock::today(), numero, totali_demo::numeroChiusura()});
        };
        cmdReso_Click(*vendita);
        EXPECT_EQ(vendita->mIDScontrinoReso, id);
        if (vendita->mIDScontrinoReso != id) continue;
        EXPECT_TRUE(vendita->resoDiFattura());
        EXPECT_EQ(azioni.clienti, QStringList{"NEG1|C0001"});
        digita("A2");
        msgs.expect(QStringLiteral("A2 Vino rosso, restano da rendere 0 pezzi per € 0,00"), mb::OK);
        digita("A2");
        ASSERT_EQ(vendita->numeroRighe(), 1);
        EXPECT_FALSE(vendita->emettiBuonoVisibile());

        // A refund pays nothing back.
        msgs.expect(avvisoResoDiFattura(), mb::OK);
        EXPECT_NE(SalvaVendita(*vendita, "B"), EsitoSalvataggio::Salvata);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B'"), 0);

        // A credit note, to the invoice's customer, does.
        cliente(false);
        EXPECT_TRUE(vendita->notaCreditoVisibile());
        vendita->aggiungiPagamento(-vendita->totale(), 0, 0, QString());
        ASSERT_EQ(SalvaVendita(*vendita, "N", nullptr, QStringLiteral("Fattura")), EsitoSalvataggio::Salvata)
            << msgs.texts().join("; ").toStdString();
        EXPECT_EQ(testi("SELECT TV_RIFID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='N'"), QStringList{QString::number(id)});
        EXPECT_EQ(testi("SELECT CA_TIPO, CA_IMPORTO FROM CASSA WHERE CA_ID_VEN=(SELECT TV_ID FROM MOVIMENTI_TESTATE "
                        "WHERE TV_TIPODOC='N')"),
                  QStringList{"N|-3.5"});

        // What the credit note took, no later return takes again.
        reso(numero);
        msgs.expect(QStringLiteral("A2 Vino rosso, restano da rendere 0 pezzi per € 0,00"), mb::OK);
        digita("A2");
        EXPECT_EQ(vendita->numeroRighe(), 0);
    }
}

TEST_P(ResiRT_, TheReturnLooksForTheReceiptOfItsOwnRegister) {
    gModoRT = true;
    const QDateTime oggi(Clock::today(), QTime(9, 0));
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC, TV_NUMRDC, "
         "TV_MATRICOLA) VALUES ('NEG1', 'S', 1, 1, ?, 1, '99MEX000001'), ('NEG1', 'S', 1, 1, ?, 2, '99MEX000002'), "
         "('NEG1', 'S', 5, 1, ?, 1, '99MEX000001')",
         {oggi, oggi, oggi});
    const auto id = [&](int rdc) {
        return scalar(QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_NUMDOC=1 AND TV_NUMRDC=%1")
                          .arg(rdc))
            .toInt();
    };
    const struct {
        const char* nome;
        int16_t rdc;
        const char* matricola;
        int numero;
        int trovato; // the register of the receipt found, 0 none
    } casi[] = {
        {"till 2, its receipt 1", 2, "", 1, 2},
        {"till 1, its receipt 1", 1, "", 1, 1},
        {"till 2 by its serial number", 5, "99MEX000002", 1, 2},
        {"till 2, receipt 5 of till 1", 2, "", 5, 0},
    };
    const int16_t rdc = gNumeroRDC;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        gNumeroRDC = c.rdc;
        gMatricolaRDC = QString::fromLatin1(c.matricola);
        if (c.trovato == 0) msgs.expect(QStringLiteral("Scontrino non trovato"), mb::No);
        reso(c.numero, 1);
        EXPECT_EQ(vendita->modo(ModoVendita::Reso), c.trovato != 0);
        EXPECT_EQ(vendita->mIDScontrinoReso, c.trovato ? id(c.trovato) : 0);
    }
    gNumeroRDC = rdc;
    gMatricolaRDC.clear();
    EXPECT_EQ(msgs.shown().back().buttons, 260) << "Enter answers No";
}

} // namespace

BN_ON_BOTH_ENGINES(ResiRT_);

} // namespace bn::test
