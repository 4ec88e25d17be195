// Sales stored by the real save, then cancelled from the archive, on both
// engines: every effect the save wrote comes undone (stock as it was taken,
// cash, vouchers however taken, cards, points, packages); a cancellation
// that cannot be undone whole is refused and changes nothing; on an RT
// register the simulated register voids what it printed, and its day then
// agrees with the program's takings.
#include "tests/sales/SalvaVenditaFixture.h"

#include "documents/AnnullaVendita.h"
#include "sales/CaricaDocumenti.h"
#include "sales/salva/Annullamento.h"

#include "base/DateSerial.h"
#include "core/services/CarteScalari.h"
#include "core/Translation.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "register/drivers/demo/frmScontrinoDemo.h"

namespace bn::test {
namespace {

const QString kCarta = QStringLiteral("9970000000012");

class AnnulloVenditaTest : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        impostaEffettiVendita({&VerificaAnnulloVendita, &AnnullaEffettiVendita});
        // Return vouchers 5 (2,00), 6 (4,00) and 7 (1,00); a card holding
        // 30,00; three points for each A1 sold.
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
             "('NEG1', 'B', 5, -2), ('NEG1', 'B', 6, -4), ('NEG1', 'B', 7, -1)");
        ASSERT_TRUE(MovimentaCard(conn(), kCarta, euro("30"), QString(), QStringLiteral("C"), 0, QString()));
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('A1', 0, 3)");
    }
    void TearDown() override {
        impostaEffettiVendita({});
        SalvaVenditaTest::TearDown();
    }

    RisultatoAnnullo annulla(int32_t id) { return annullaDallArchivio(id); }
    // The simulated register in RT mode, a new day, and its receipt 1: A2 in cash.
    DEMO& scontrinoRT() {
        totali_demo::chiusuraFiscale();
        DEMO& d = demo();
        gModoRT = true;
        nuova();
        digita("A2");
        paga("3.5");
        salva("S");
        return d;
    }

    // What the books hold that a sale moves.
    QStringList libri() {
        QStringList t;
        for (const char* sql :
             {"SELECT TV_TIPODOC, TV_NUMDOC, TV_STATO FROM MOVIMENTI_TESTATE ORDER BY TV_ID",
              "SELECT COUNT(*) FROM MOVIMENTI_RIGHE", "SELECT CA_TOTALE, CA_IMPORTO FROM CASSA ORDER BY CA_ID",
              "SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_Q_ESI<>0 ORDER BY "
              "MG_CODART, MG_SPECIF1, MG_SPECIF2",
              "SELECT SC_CODICE, SC_SALDO FROM SCALARE_CARTE ORDER BY SC_CODICE",
              "SELECT SM_SC_CODICE, SM_VALORE FROM SCALARE_MOVIMENTI ORDER BY SM_ID",
              "SELECT FP_CLIENTE, FP_PUNTI, ABS(FP_USED) FROM FIDPUNTICLI ORDER BY FP_DOC_ID",
              "SELECT PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA FROM PACCHETTI ORDER BY PAC_ARTICOLO",
              "SELECT COUNT(*) FROM LOCKS"})
            t << QString::fromLatin1(sql).section(QLatin1Char(' '), 0, 1) + QStringLiteral(": ") +
                     testi(QString::fromLatin1(sql)).join(QStringLiteral("; "));
        return t;
    }
};

// Each effect the save writes is undone by the cancellation: the books are
// as they were before the sale.
TEST_P(AnnulloVenditaTest, EveryEffectOfTheSaveIsUndone) {
    const struct {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
    } casi[] = {
        {"a card top-up paid in cash", "S",
         [&] {
             riga(kCarta, QStringLiteral("Ricarica"), "1", "50");
             paga("50");
         }},
        {"a sale paid by the card", "S",
         [&] {
             digita("A2");
             digita("A2");
             digita(kCarta);
             paga("0");
         }},
        {"a voucher worth more than the goods, the difference a new voucher", "B",
         [&] {
             digita("A1");
             usoBuono("4", "6");
         }},
        {"vouchers taken as payment lines", "S",
         [&] {
             digita("A1");
             digita("A2");
             paga("2", 3, 5);
             paga("1", 3, 7);
             paga("2.5");
         }},
        {"a kit sold in its variants, and a card customer's points", "S",
         [&] {
             cliente(true);
             riga(QStringLiteral("KIT"), QStringLiteral("Cesto"), "2", "10", "0", QStringLiteral("R"),
                  QStringLiteral("L"));
             digita("A1");
             paga("22");
         }},
        {"a package bought", "S",
         [&] {
             cliente(false);
             vendita->setModo(ModoVendita::Pacchetti, true);
             digita("A1");
             paga("2");
         }},
        {"a monopoly article", "S",
         [&] {
             gMonopoli = true;
             gMonopoliRep[1] = true;
             digita("A1");
             digita("A2");
             paga("5.5");
         }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        nuova();
        const QStringList prima = libri();
        c.prepara();
        salva(c.tipo);
        ASSERT_NE(libri(), prima);
        const RisultatoAnnullo r = annulla(ultima());
        ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
        EXPECT_EQ(libri(), prima);
        gMonopoli = false;
        gMonopoliRep = {};
    }
}

// A sale whose effects can no longer be undone whole is refused with the
// reason, and the books stay as the sale left them.
TEST_P(AnnulloVenditaTest, ACancellationThatCannotBeUndoneWholeChangesNothing) {
    const struct {
        const char* nome;
        const char* tipo;
        std::function<void()> prepara;
        std::function<void(int32_t)> poi; // what happened since, elsewhere
        const char* motivo;
    } casi[] = {
        {"the card spent what the sale loaded", "S",
         [&] {
             riga(kCarta, QStringLiteral("Ricarica"), "1", "50");
             paga("50");
         },
         [&](int32_t) {
             ASSERT_TRUE(MovimentaCard(conn(), kCarta, euro("60"), QString(), QStringLiteral("S"), 0, QString()));
         },
         "La carta n. 9970000000012 non ha più l'importo caricato con la vendita (€ 50,00): disponibili € 20,00."},
        {"the package used since", "S",
         [&] {
             cliente(false);
             vendita->setModo(ModoVendita::Pacchetti, true);
             digita("A1");
             paga("2");
         },
         [&](int32_t) {
             exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, "
                  "PAC_NUMDOC, PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1', 'C0001', 'A1', -1, 'S', 9, "
                  "'2024-05-16 00:00:00', '2024-05-16 10:00:00', 'ALTRA')");
         },
         "Il pacchetto del cliente per l'articolo A1 non contiene più quanto caricato con la vendita"},
        {"the voucher it issued used since", "B",
         [&] {
             digita("A1");
             usoBuono("4", "6");
         },
         [&](int32_t id) { exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='U' WHERE TV_ID=?", {id}); },
         "è già stato utilizzato: annullare prima la vendita che lo ha usato"},
        {"a return against it", "S",
         [&] {
             digita("A2");
             paga("3.5");
         },
         [&](int32_t id) {
             exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_DATDOC, TV_RIFID) VALUES "
                  "('NEG1', 'B', 31, '2024-05-16 00:00:00', ?)",
                  {id});
         },
         "Al documento fanno riferimento dei resi (reso n. 31 del 16/05/2024): annullare prima i resi."},
        {"a receipt billed by a deferred invoice", "S",
         [&] {
             cliente(false);
             digita("A2");
             paga("3.5");
         },
         [&](int32_t id) {
             exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_LETDOC, TV_DATDOC, "
                  "TV_CAUSALE) VALUES ('NEG1', 'F', 8, 'D', '2024-05-31 00:00:00', 'FD')");
             exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='F', TV_SC_ASS=? WHERE TV_ID=?", {ultima(), id});
         },
         "Il documento è stato fatturato con la fattura n. 8D del 31/05/2024: annullare prima la fattura."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        nuova();
        c.prepara();
        salva(c.tipo);
        const int32_t id = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CAUSALE='VE'").toInt();
        c.poi(id);
        const QStringList dopo = libri();
        const RisultatoAnnullo r = annulla(id);
        EXPECT_EQ(r.esito, EsitoAnnullo::Rifiutata);
        EXPECT_TRUE(r.messaggio.contains(QString::fromUtf8(c.motivo))) << r.messaggio.toStdString();
        EXPECT_EQ(libri(), dopo);
    }
}

// On an RT register the receipts and the return it printed go only with the
// register's void, which takes them off its day: after the cancellations
// the simulated register's departments and payments hold what the
// program's takings hold. A void the register refuses changes nothing.
TEST_P(AnnulloVenditaTest, TheRegistersDayLosesWhatItVoids) {
    totali_demo::chiusuraFiscale();
    // The register numbers its documents its own way, from 41: what it
    // voids is the number it gave, which the till stores.
    totali_demo::Giornata g = totali_demo::leggiGiornata();
    g.numeroScontrino = 40;
    totali_demo::scriviGiornata(g);
    DEMO& d = demo();
    gModoRT = true;
    frmScontrinoDemo::istanza().pulisci();
    const auto vendi = [&](const std::function<void()>& prepara, const char* tipo) {
        nuova();
        prepara();
        salva(tipo);
        return ultima();
    };
    const int32_t primo = vendi(
        [&] {
            digita("A1");
            paga("2");
        },
        "S");
    const int32_t resto = vendi(
        [&] {
            digita("A2");
            paga("5");
        },
        "S");
    const int32_t credito = vendi(
        [&] {
            cliente(false);
            digita("A1");
            digita("A2");
            paga("5.5", 2);
        },
        "S");
    // Receipts issued at the register's own keys meanwhile.
    g = totali_demo::leggiGiornata();
    g.numeroScontrino += 5;
    totali_demo::scriviGiornata(g);
    const int32_t reso = vendi(
        [&] {
            vendita->mIDScontrinoReso = primo;
            vendita->rScontrino = scalar("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {primo}).toInt();
            vendita->rChiusura = scalar("SELECT TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {primo}).toInt();
            vendita->rData = dateToSerialDay(Clock::today());
            gModoRT = false;
            vendita->setModo(ModoVendita::Reso, true);
            gModoRT = true;
            digita("A1");
        },
        "B");
    const auto giornata = [] {
        Currency reparti;
        for (int r = 0; r < 20; ++r) reparti += totali_demo::reparto(r);
        return QStringList{reparti.toDecimalText(),
                           totali_demo::pagamento(QStringLiteral("CONTANTE")).toDecimalText(),
                           totali_demo::pagamento(QStringLiteral("CREDITO")).toDecimalText()};
    };
    // The takings as the program counts them: a return's rows go out.
    const auto incassi = [&] {
        const auto somma = [&](const char* dove) {
            return Currency::fromDecimalText(
                       scalar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN CA_TIPO='B' THEN -CA_IMPORTO ELSE "
                                             "CA_IMPORTO END),0) FROM CASSA WHERE %1")
                                  .arg(QLatin1String(dove)))
                           .toString())
                .toDecimalText();
        };
        return QStringList{somma("1=1"), somma("CA_TOTALE IN (0, 9999)"), somma("CA_TOTALE=2")};
    };
    ASSERT_EQ(giornata(), incassi());
    ASSERT_EQ(giornata(), (QStringList{"9", "3.5", "5.5"}));

    // The register refuses a void: nothing of the sale changes.
    const QStringList prima = libri();
    d.AzzeraRicevute();
    // (A number of its day that it never printed: it numbered from 41.)
    const QVariant numero = scalar("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {resto});
    exec("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=1 WHERE TV_ID=?", {resto});
    RisultatoAnnullo r = annulla(resto);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato);
    EXPECT_TRUE(r.messaggio.contains(QStringLiteral("rifiutato l'annullo"))) << r.messaggio.toStdString();
    exec("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=? WHERE TV_ID=?", {numero, resto});
    EXPECT_EQ(libri(), prima);
    EXPECT_EQ(giornata(), incassi());

    for (int32_t id : {resto, credito, reso}) {
        r = annulla(id);
        EXPECT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
    }
    EXPECT_EQ(d.RicevuteTesto().filter(QStringLiteral("AnnullaDocumento")).size(), 4);
    EXPECT_EQ(giornata(), incassi());
    EXPECT_EQ(giornata(), (QStringList{"2", "2", "0"}));
    EXPECT_TRUE(totali_demo::righeRapporto().contains(QStringLiteral("ANNULLI N. 3  7,00")))
        << totali_demo::righeRapporto().join('\n').toStdString();
    // The register's own receipt stays: voiding it twice is refused.
    VenditaDaAnnullare v;
    v.numDoc = scalar("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {primo}).toInt();
    v.chiusura = scalar("SELECT TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {primo}).toInt();
    v.dataDoc = Clock::today().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_TRUE(stornoSuRegistratore(v).confermato);
    EXPECT_FALSE(stornoSuRegistratore(v).confermato);
    EXPECT_EQ(giornata(), (QStringList{"0", "0", "0"}));
    gModoRT = false;
}

// A sale loaded from a customer order takes the rows it sold; cancelled, it
// puts them back as it found them: owed (a part taken goes back onto its
// row), committed, the order's state as before, and "carica ordine" brings
// them again. When a later sale closed the row a part came from, the part is
// owed on its own row. Whatever happens, each article's commitment is what
// open orders still owe.
TEST_P(AnnulloVenditaTest, ACancelledSaleOwesItsCustomerOrderAgain) {
    // Order 1 of Rossi: five A1 and one A2, committed as the order's save does.
    const auto ordine = static_cast<int32_t>(conn().insertReturningId(
        "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CAUSALE, TV_CF_CODPV, TV_CLIENTE) "
        "VALUES ('NEG1', 'C', 1, 'OR', 'NEG1', 'C0001')",
        "TV_ID"));
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_SPECIF1, RV_SPECIF2, "
         "RV_QUANTITA, RV_PREZZO, RV_TOTSCO) VALUES ('NEG1', ?, 1, 'A', 'A1', '', '', 5, 2, 10), "
         "('NEG1', ?, 2, 'A', 'A2', '', '', 1, 3.5, 3.5)",
         {ordine, ordine});
    exec("INSERT INTO MAGAZZINO (MG_CODPV, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_Q_IMP) VALUES "
         "('NEG1', 'A1', '', '', 0, 5), ('NEG1', 'A2', '', '', 0, 1)");
    const auto ordinato = [&] {
        return testi("SELECT RV_RIGA, RV_CODART, RV_QUANTITA, RV_TOTSCO, RV_STATO FROM MOVIMENTI_RIGHE WHERE "
                     "RV_ID=? ORDER BY RV_RIGA",
                     {ordine}) +
               testi("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {ordine}) +
               testi("SELECT MG_CODART, MG_Q_IMP FROM MAGAZZINO ORDER BY MG_CODART");
    };
    // The commitment of each article is what the open orders still owe.
    const auto impegniGiusti = [&] {
        for (const char* a : {"A1", "A2"}) {
            SCOPED_TRACE(a);
            const double dovuto =
                scalar("SELECT COALESCE(SUM(RV_QUANTITA),0) FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T "
                       "ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID WHERE T.TV_TIPODOC='C' AND (T.TV_STATO IS "
                       "NULL OR T.TV_STATO<>'E') AND (R.RV_STATO IS NULL OR R.RV_STATO<>'E') AND R.RV_CODART=?",
                       {a})
                    .toDouble();
            EXPECT_EQ(scalar("SELECT MG_Q_IMP FROM MAGAZZINO WHERE MG_CODART=?", {a}).toDouble(), dovuto);
        }
    };
    // A sale of the order, taking these quantities.
    const auto vendi = [&](std::vector<std::pair<const char*, const char*>> venduto) {
        nuova();
        cliente(false);
        vendita->mIDOrdine = ordine;
        for (const auto& [codice, quantita] : venduto)
            riga(QString::fromLatin1(codice), QString::fromLatin1(codice), quantita, "2");
        paga("100");
        salva("S");
        return ultima();
    };
    const QStringList prima = ordinato();
    ASSERT_EQ(prima, (QStringList{"1|A1|5|10|-", "2|A2|1|3.5|-", "-", "A1|5", "A2|1"}));

    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> venduto;
        QStringList evaso; // the order after the sale
    } casi[] = {
        {"the whole order", {{"A1", "5"}, {"A2", "1"}}, {"1|A1|5|10|E", "2|A2|1|3.5|E", "E", "A1|0", "A2|0"}},
        {"three of the five A1", {{"A1", "3"}}, {"1|A1|2|4|P", "2|A2|1|3.5|-", "3|A1|3|6|E", "P", "A1|2", "A2|1"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const int32_t id = vendi(c.venduto);
        EXPECT_EQ(ordinato(), c.evaso);
        impegniGiusti();
        const RisultatoAnnullo r = annulla(id);
        ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
        EXPECT_EQ(ordinato(), prima);
        impegniGiusti();
        EXPECT_EQ(count("SELECT COUNT(*) FROM EVASIONI_ORDINI"), 0);
        const std::optional<std::vector<RigaVendita>> dovute = righeDocumento(conn(), ordine, true);
        ASSERT_TRUE(dovute);
        EXPECT_EQ(dovute->size(), 2u);
    }

    // Three A1, then the other two by a second sale, then the first cancelled.
    const int32_t tre = vendi({{"A1", "3"}});
    const int32_t due = vendi({{"A1", "2"}});
    ASSERT_EQ(ordinato(), (QStringList{"1|A1|2|4|E", "2|A2|1|3.5|-", "3|A1|3|6|E", "P", "A1|0", "A2|1"}));
    ASSERT_EQ(annulla(tre).esito, EsitoAnnullo::Annullata);
    EXPECT_EQ(ordinato(), (QStringList{"1|A1|2|4|E", "2|A2|1|3.5|-", "3|A1|3|6|-", "P", "A1|3", "A2|1"}));
    impegniGiusti();
    ASSERT_EQ(annulla(due).esito, EsitoAnnullo::Annullata);
    EXPECT_EQ(ordinato(), (QStringList{"1|A1|2|4|P", "2|A2|1|3.5|-", "3|A1|3|6|-", "P", "A1|5", "A2|1"}));
    impegniGiusti();
}

// On an RT register an exchange (goods paid by a return voucher worth more)
// is printed as a sale of the goods: the books keep the voucher's number as
// the document's and the register's receipt beside it, and the archive's
// void names that receipt, not the receipt numbered as the voucher.
TEST_P(AnnulloVenditaTest, AnExchangesVoidNamesTheReceiptTheRegisterPrinted) {
    DEMO& d = scontrinoRT();
    nuova();
    digita("A1");
    usoBuono("4", "6");
    salva("B");
    const int32_t cambio = ultima();
    const QString chiusura = QString::number(totali_demo::numeroChiusura());
    // Voucher 1 of the voucher counter, printed as the register's receipt 2.
    EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
                    {cambio}),
              QStringList{"B|1|2|" + chiusura});
    d.AzzeraRicevute();
    const RisultatoAnnullo r = annulla(cambio);
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
    EXPECT_EQ(d.RicevuteTesto().filter(QStringLiteral("AnnullaDocumento")),
              QStringList{"AnnullaDocumento(2024-05-15, 2, " + chiusura + ", 0, )"});
    // The register's day keeps A2's receipt, as the books do.
    Currency reparti;
    for (int n = 0; n < 20; ++n) reparti += totali_demo::reparto(n);
    EXPECT_EQ(reparti.toDecimalText(), "3.5");
    EXPECT_EQ(testi("SELECT TV_TIPODOC, TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"),
              QStringList{"S|1"});
    gModoRT = false;
}

// On an RT register an invoice made at the till prints its receipt: the
// cancellation voids that receipt too, and the register's day agrees with
// the takings. A receipt of a day the fiscal closure has ended is refused
// with the reason, the register asked nothing.
TEST_P(AnnulloVenditaTest, AnInvoicesReceiptIsVoidedAndAClosedDaysReceiptIsRefused) {
    DEMO& d = scontrinoRT();
    const int32_t scontrino = ultima();
    nuova();
    cliente(false);
    digita("A1");
    paga("2");
    salva("F");
    const int32_t fattura = ultima();
    const QString chiusura = QString::number(totali_demo::numeroChiusura());
    EXPECT_EQ(testi("SELECT TV_SC_ASS, TV_CHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {fattura}),
              QStringList{"2|" + chiusura});
    d.AzzeraRicevute();
    RisultatoAnnullo r = annulla(fattura);
    ASSERT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
    EXPECT_EQ(d.RicevuteTesto().filter(QStringLiteral("AnnullaDocumento")),
              QStringList{"AnnullaDocumento(2024-05-15, 2, " + chiusura + ", 0, )"});
    EXPECT_EQ(totali_demo::pagamento(QStringLiteral("CONTANTE")).toDecimalText(), "3.5");
    EXPECT_EQ(testi("SELECT SUM(CA_IMPORTO) FROM CASSA"), QStringList{"3.5"});

    // The fiscal closure: the register's Z, and what the closure records.
    totali_demo::chiusuraFiscale();
    exec("UPDATE NUMERATORI SET NUMSCO1=0");
    const QStringList prima = libri();
    d.AzzeraRicevute();
    r = annulla(scontrino);
    EXPECT_EQ(r.esito, EsitoAnnullo::Rifiutata);
    EXPECT_EQ(r.messaggio.toStdString(),
              "Lo scontrino n. 1 è della chiusura fiscale n. " + chiusura.toStdString() +
                  ", già eseguita: il registratore non lo può più annullare. Per restituire la merce emettere un "
                  "reso.");
    EXPECT_TRUE(d.RicevuteTesto().filter(QStringLiteral("AnnullaDocumento")).isEmpty());
    EXPECT_EQ(libri(), prima);
    gModoRT = false;
}

BN_ON_BOTH_ENGINES(AnnulloVenditaTest);

} // namespace
} // namespace bn::test
