// The report fields of invoices and credit notes as the control receives
// them, on the shipped definitions.
#include "tests/documents/DocumentiFixture.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"

namespace bn::test {
namespace {

// Reads the fields an invoice or credit note hands to the report as text lines of the form "event
// FIELD=value" and compares them with golden files or expected values. A test first changes the
// database rows, then lets prepara load them into a field object, then prints that object with
// campiStampati. The order matters: a change to the tables after prepara does not reach what was
// already loaded, while the store code in gCodPV is looked at again on each run. The document ids,
// the connection and the page count pagine come from the fixture and are shared by the helpers.
// The payment rules are also tested without a database, straight on their functions.
class CampiReportTest : public DocumentiTest {};

TEST_P(CampiReportTest, AnInvoiceHandsOverTheFieldsOfItsGoldenTable) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    // Both values are copied from the customer columns of the record, so this has to follow
    // prepara, which fills that record.
    campi.taxFree = campi.record.flag(QStringLiteral("CF_TAXFREE"));
    campi.passaporto = campi.record.testo(QStringLiteral("CF_CODFISC"));
    const QStringList campiRun = campiStampati(campi, QStringLiteral("fattsco.mod"));
    // One field per line with a closing newline, compared as UTF-8 bytes, so accents and the euro
    // sign must match the golden file exactly.
    const QByteArray testo = campiRun.join(QLatin1Char('\n')).toUtf8() + '\n';
    // Comes before the comparison, so that a run asked to write the golden file then reads back
    // the new one.
    scriviGoldenSeRichiesto(QStringLiteral("fattura_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("fattura_campi.txt")));
    EXPECT_EQ(pagine, 1);

    // A reprint starts again from row 1 and page 1 with the same values.
    EXPECT_EQ(campiStampati(campi, QStringLiteral("fattsco.mod")), campiRun);
}

TEST_P(CampiReportTest, ACreditNoteHandsOverTheFieldsOfItsGoldenTable) {
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    const QByteArray testo =
        campiStampati(campi, QStringLiteral("notacredito.mod")).join(QLatin1Char('\n')).toUtf8() + '\n';
    // Same order as for the invoice: write if asked, then compare.
    scriviGoldenSeRichiesto(QStringLiteral("notacredito_campi.txt"), testo);
    EXPECT_EQ(testo, leggiGolden(QStringLiteral("notacredito_campi.txt")));
}

// The value of one field among those handed over.
QString valore(const QStringList& righe, const QString& evento, const QString& campo) {
    // The equals sign is part of the prefix, so asking for IMPORTO1 cannot pick up IMPORTO10.
    const QString prefisso = evento + QLatin1Char(' ') + campo + QLatin1Char('=');
    // The first match wins: for an event that repeats, such as line or header, this is the value
    // of its first occurrence.
    for (const QString& r : righe)
        if (r.startsWith(prefisso)) return r.mid(prefisso.size());
    // Tells a field that was never handed over from one handed over empty, which gives "". The
    // tests rely on that difference, and the payment loop further down stops on this text.
    return QStringLiteral("<non inviato>");
}

TEST_P(CampiReportTest, TheCustomerAndReceiptLinesFollowTheDocument) {
    // One row of the table: what is stored first, then the expected start fields PARTIVA, PIVA, CF
    // and NUMSCO. piva goes to the document header, codFisc to the customer record, and
    // senzaScontrino is the setting as text.
    struct Caso {
        const char* nome;
        QVariant piva, codFisc;
        bool taxFree;
        int scontrino;
        const char* senzaScontrino;
        QString partiva, piva_, cf, numsco;
    };
    // Equal numbers print once, different ones are joined by a slash, and with neither the label
    // stands alone. Receipt 0 gives the summary wording under setting "0" and an empty NUMSCO
    // under "1", while receipt 7 is named. For a tax-free customer the code is printed as a
    // passport, and PIVA and CF are not sent at all.
    const std::vector<Caso> casi = {
        {"uguali", "01234567890", "01234567890", false, 0, "0", "P.IVA / C.F.: 01234567890", "01234567890",
         "01234567890", "riepilogativa dei documenti indicati"},
        // A private person with a tax code alone, a company without one.
        {"solo codice fiscale", QVariant(), "RSSMRA80A01A944X", false, 0, "1", "P.IVA / C.F.: RSSMRA80A01A944X", "",
         "RSSMRA80A01A944X", ""},
        {"solo partita IVA", "03456789012", QVariant(), false, 0, "1", "P.IVA / C.F.: 03456789012", "03456789012", "",
         ""},
        {"diversi", "03456789012", "RSSMRA80A01A944X", false, 0, "1", "P.IVA / C.F.: 03456789012/RSSMRA80A01A944X",
         "03456789012", "RSSMRA80A01A944X", ""},
        {"nessuno", "", QVariant(), false, 7, "0", "P.IVA / C.F.: ", "", "", "Scontrino associato: 7"},
        {"tax free", "", "YA1234567", true, -1, "2abc", "PASSAPORTO: YA1234567", "<non inviato>", "<non inviato>",
         ""},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Document, customer and setting are all rewritten for each case, because they persist
        // from one turn of the loop to the next, and this is done before prepara reads them.
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CF_PIVA=?, TV_SC_ASS=? WHERE TV_ID=?"),
             {c.piva, c.scontrino, fattura});
        exec(QStringLiteral("UPDATE CLIFOR SET CF_CODFISC=?, CF_TAXFREE=? WHERE CF_CODICE='C0001'"),
             {c.codFisc, c.taxFree ? 1 : 0});
        SaveSetting(kAppBanconova, QStringLiteral("RDC"), QStringLiteral("FatturaSenzaScontrino"),
                    QString::fromUtf8(c.senzaScontrino));
        CampiFattura campi;
        prepara(campi, fattura, true);
        // Read again for each case, since only the last one sets the flag in the customer record.
        campi.taxFree = campi.record.flag(QStringLiteral("CF_TAXFREE"));
        campi.passaporto = campi.record.testo(QStringLiteral("CF_CODFISC"));
        const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
        EXPECT_EQ(valore(r, "start", "PARTIVA"), c.partiva);
        EXPECT_EQ(valore(r, "start", "PIVA"), c.piva_);
        EXPECT_EQ(valore(r, "start", "CF"), c.cf);
        EXPECT_EQ(valore(r, "start", "NUMSCO"), c.numsco);
    }
}

TEST_P(CampiReportTest, TheCompanyFieldsAreThisStoresRow) {
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    // Changed after prepara on purpose: the same loaded credit note must print another store's
    // name, which shows that the company row is read during the run and not kept in campi.
    gCodPV = QStringLiteral("ALTRO");
    QStringList r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "Altro negozio s.r.l.");
    gCodPV = kNegozio;
    r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "Bottega Rossi s.n.c.");
    // No store row: the company fields stay unsent, the rest goes on.
    gCodPV = QStringLiteral("NESSUNO");
    r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    EXPECT_EQ(valore(r, "start", "RAGIONESOCIALEAZIENDA"), "<non inviato>");
    // The customer's name comes from the loaded document, so it is still sent when the store has
    // no row.
    EXPECT_EQ(valore(r, "start", "RAGSOC"), "Verdi Costruzioni s.r.l.");
}

TEST_P(CampiReportTest, DocumentsWithoutRowsOrWithOneRowEndTheBodyAtOnce) {
    for (int righe : {0, 1}) {
        SCOPED_TRACE(righe);
        CampiFattura campi;
        prepara(campi, fattura, true);
        // Cuts the rows after loading, so the header still holds the full totals. That is why
        // TOTFAT stays 142,78 below even with no rows.
        campi.righe.resize(static_cast<size_t>(righe));
        const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
        // Each printed row hands over eight fields: 0 rows give 0 lines, 1 row gives 8. The anchor
        // keeps out other events that contain the same word.
        EXPECT_EQ(r.filter(QRegularExpression(QStringLiteral("^line "))).size(), righe * 8);
        EXPECT_EQ(valore(r, "lasttail", "TOTFAT"), "142,78");
        // The current row counts from 1 and stops one past the last: 1 for an empty document, 2
        // for a single row.
        EXPECT_EQ(campi.rigaCorrente, righe + 1);
    }
}

TEST_P(CampiReportTest, ALongInvoiceNumbersItsPagesAndTotalsOnce) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    // A copy is needed because a vector must not insert a range of its own elements: the insertion
    // can move them while they are being read.
    const RigheStampa sei = campi.righe;
    while (campi.righe.size() < 60)
        campi.righe.insert(campi.righe.end(), sei.begin(), sei.end());
    const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
    // With a single page the numbering check below would prove little, so the test stops here.
    ASSERT_GE(pagine, 2);
    QStringList numeri;
    for (int p = 1; p <= pagine; ++p)
        numeri << QStringLiteral("header PAGINA=%1").arg(p);
    // Comparing the whole list also proves that the header sends nothing but its page number, once
    // per page and in order from 1.
    EXPECT_EQ(r.filter(QStringLiteral("header ")), numeri);
    EXPECT_EQ(r.filter(QStringLiteral("line CODART=")).size(), 60);
    // The total belongs to the tail of the last page; one on every page would make this count
    // equal to pagine.
    EXPECT_EQ(r.filter(QStringLiteral("lasttail TOTFAT=")).size(), 1);
}

TEST_P(CampiReportTest, TheCreditNoteVatSlotZeroShowsEachFigureThatIsThere) {
    // A VAT-exempt slot: gross total, no VAT amount, rate 0; in slot 0 and
    // in slot 1.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TOTAL0=-50, TV_TOTIVA0=0, TV_ALIVA0=0, TV_TOTAL1=-50, "
                        "TV_TOTIVA1=0, TV_ALIVA1=0 WHERE TV_ID=?"),
         {notaCredito});
    CampiNotaCredito campi;
    prepara(campi, notaCredito, false);
    const QStringList r = campiStampati(campi, QStringLiteral("notacredito.mod"));
    // Stored as -50, printed as 50,00: the credit note shows its amounts without the sign. For the
    // same stored zeros, slot 0 leaves tax and rate blank while slot 1 prints 0,00 and 0. Slot 2
    // is handed over, but empty.
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE0"), "50,00");
    EXPECT_EQ(valore(r, "lasttail", "IMPOSTA0"), "");
    EXPECT_EQ(valore(r, "lasttail", "ALIVA0"), "");
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE1"), "50,00");
    EXPECT_EQ(valore(r, "lasttail", "IMPOSTA1"), "0,00");
    EXPECT_EQ(valore(r, "lasttail", "ALIVA1"), "0");
    EXPECT_EQ(valore(r, "lasttail", "IMPONIBILE2"), "");
}

TEST_P(CampiReportTest, ANullDocumentNumberEndsTheRun) {
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_NUMDOC=NULL WHERE TV_ID=?"), {fattura});
    CampiFattura campi;
    prepara(campi, fattura, true);
    // Loading accepts the null number; it is the run that must throw. prepara stays outside the
    // check, so an exception there would fail the test.
    EXPECT_THROW(campiStampati(campi, QStringLiteral("fattsco.mod")), RuntimeError);
}

TEST_P(CampiReportTest, AFailedRowsQueryLeavesNoOtherDocumentsRows) {
    CampiFattura campi;
    prepara(campi, fattura, true);
    // Without rows to begin with, the empty vector expected at the end would prove nothing.
    ASSERT_FALSE(campi.righe.empty());
    // Set before the failure, so that a message shown by the failing query already has its answer.
    msgs.answerAll(1);
    exec(QStringLiteral("DROP TABLE SPEC2"));
    // Loads the credit note into the vector that still holds the invoice's rows. A failed load
    // must return false and also empty it, or the rows of one document would print under another.
    EXPECT_FALSE(CaricaRigheDocumento(conn(), kNegozio, notaCredito, campi.righe));
    EXPECT_TRUE(campi.righe.empty());
}

// A deferred invoice paid by its receipts' cash rows: two on credit, one in
// cash with the change given back. The layout has three payment lines: the
// payments print whole, the change off the cash it came from, summed by
// means and due date when there are more than three, and add up to the
// invoice's total; no field is asked for that the layout lacks.
TEST_P(CampiReportTest, ThePaymentsPrintWholeAndAddUpToTheTotal) {
    // One cash row to insert. Rows with the same documento belong to one receipt, and type 9999
    // with a negative amount is the change given back.
    struct Cassa {
        int documento; // receipt 0, 1, 2 ...
        int tipo;
        double importo;
        QDate scadenza;
        bool pagato;
    };
    const QDate oggi(2026, 12, 13), mese(2027, 1, 12), due(2027, 2, 11);
    // In both cases the change lowers receipt 2's cash: 10.00 - 5.22 = 4.78. The first case then
    // has three payments, which fit as they are. The second has five, so they are summed: 8.98 +
    // 0.50 = 9.48 for the transfers due on 12 January and 4.78 + 0.20 = 4.98 for the cash.
    const struct {
        const char* nome;
        std::vector<Cassa> cassa;
        QStringList pagamenti; // MEZZO|SCADENZA|IMPORTO|PAGATO
    } casi[] = {
        {"three receipts, four cash rows",
         {{0, 92, 8.98, mese, false}, {1, 92, 13.19, due, false}, {2, 91, 10.00, oggi, true}, {2, 9999, -5.22, oggi, true}},
         {"bonifico|12/01/2027|€ 8,98|", "bonifico|11/02/2027|€ 13,19|", "contanti|13/12/2026|€ 4,78|pagato"}},
        {"four payments summed by means and due date",
         {{0, 92, 8.98, mese, false},
          {1, 92, 13.19, due, false},
          {2, 91, 10.00, oggi, true},
          {2, 9999, -5.22, oggi, true},
          {3, 92, 0.50, mese, false},
          {3, 91, 0.20, oggi, true}},
         {"bonifico|12/01/2027|€ 9,48|", "bonifico|11/02/2027|€ 13,19|", "contanti|13/12/2026|€ 4,98|pagato"}},
    };
    exec(QStringLiteral("UPDATE RDC_TOTALI SET TOT_MPFE='MP05' WHERE TOT_ID=92"));
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // Clears the cash rows and receipts of the previous case, which would otherwise still be
        // linked to the same invoice and add to its payments.
        exec(QStringLiteral("DELETE FROM CASSA"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S'"));
        Currency totale;
        for (const Cassa& k : c.cassa) {
            // Receipt n gets id and number 500 + n. Its header is inserted only at its first cash
            // row, since receipt 2 has two, and TV_SC_ASS ties it to the invoice.
            const int scontrino = 500 + k.documento;
            if (count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?"), {scontrino}) == 0)
                exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPODOC, TV_NUMDOC, TV_STATO, "
                                    "TV_SC_ASS) VALUES (?,?,'S',?,'F',?)"),
                     {kNegozio, scontrino, scontrino, fattura});
            exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_SCADENZA, "
                                "CA_PAGATO, CA_ID_VEN) VALUES (?,?,'V',?,?,?,?,?)"),
                 {kNegozio, QDateTime(oggi, QTime(9, 0)), k.tipo, k.importo, QDateTime(k.scadenza, QTime(0, 0)),
                  k.pagato ? 1 : 0, scontrino});
            // Summed as Currency, so no binary rounding creeps in: 8.98 + 13.19 + 10.00 - 5.22 =
            // 26.95 in the first case.
            totale += Currency::fromDouble(k.importo);
        }
        // The invoice's own total is set to the sum of its cash rows, before loading, so that
        // TOTFAT and the payments can be compared.
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_TOTALEDOCUMENTO=? WHERE TV_ID=?"),
             {totale.toDouble(), fattura});
        CampiFattura campi;
        prepara(campi, fattura, true);
        QStringList r;
        ASSERT_NO_THROW(r = campiStampati(campi, QStringLiteral("fattsco.mod")));
        QStringList pagamenti;
        Currency pagato;
        // Reads the payment lines from 0 up to the first amount that was not handed over, so a
        // line too many or too few shows up in the list comparison.
        for (int i = 0; valore(r, "lasttail", QStringLiteral("IMPORTO%1").arg(i)) != "<non inviato>"; ++i) {
            const QString importo = valore(r, "lasttail", QStringLiteral("IMPORTO%1").arg(i));
            pagamenti << QStringList{valore(r, "lasttail", QStringLiteral("MEZZO%1").arg(i)),
                                     valore(r, "lasttail", QStringLiteral("SCADENZA%1").arg(i)), importo,
                                     valore(r, "lasttail", QStringLiteral("PAGATO%1").arg(i))}
                             .join(QLatin1Char('|'));
            // Adds the amounts as printed, read back from their text, and not the stored ones: a
            // cent lost in printing would show against TOTFAT.
            pagato += Currency::fromDouble(LeggiNumero(importo));
        }
        EXPECT_EQ(pagamenti, c.pagamenti);
        EXPECT_EQ(Format(pagato, gFormatoValuta), valore(r, "lasttail", "TOTFAT"));
    }
}

// Five rates on an invoice whose layout has four VAT lines: the fifth prints
// after the rows, so every rate of the document is on paper.
TEST_P(CampiReportTest, EveryRatePrintsTheOnesTheTailHasNoRoomForAfterTheRows) {
    // The added rates need their rows here because the line printed after the rows takes its
    // description from this table.
    exec(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (4, 'Aliquota minima', 4), "
                        "(5, 'Aliquota 5', 5), (90, 'Esente art. 10', 0)"));
    // Fills slots 2 to 4; slots 0 and 1 keep the fixture's 22 and 10. The totals include the tax:
    // 5.2 with 0.2 of tax is 5 net at 4%, and the exempt 35 has none.
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_CODIVA2=4, TV_ALIVA2=4, TV_TOTAL2=5.2, TV_TOTIVA2=0.2, "
                        "TV_CODIVA3=5, TV_ALIVA3=5, TV_TOTAL3=2.1, TV_TOTIVA3=0.1, TV_CODIVA4=90, TV_ALIVA4=0, "
                        "TV_TOTAL4=35, TV_TOTIVA4=0 WHERE TV_ID=?"),
         {fattura});
    CampiFattura campi;
    prepara(campi, fattura, true);
    const QStringList r = campiStampati(campi, QStringLiteral("fattsco.mod"));
    QStringList aliquote;
    for (int i = 0; i < 4; ++i) aliquote << valore(r, "lasttail", QStringLiteral("ALIVA%1").arg(i));
    // The four tail lines follow the slot order, so it is the fifth slot, the exempt one, that
    // moves after the rows.
    EXPECT_EQ(aliquote, (QStringList{"22", "10", "4", "5"}));
    EXPECT_EQ(r.filter(QStringLiteral("line DESART=IVA ")),
              QStringList{"line DESART=IVA 0% Esente art. 10: imponibile 35,00, imposta 0,00"});
    // The fifth rate must not be sent to the tail as well, since the layout has no field for it
    // there.
    EXPECT_EQ(valore(r, "lasttail", "ALIVA4"), "<non inviato>");
}

// The change lowers the payment of its own receipt with the lowest type;
// more payments than lines are summed by means, due date and paid mark.
TEST(PagamentiStampa, TheChangeGoesToItsOwnPaymentAndLinesSumByMeansAndDate) {
    const QDate a(2026, 3, 1), b(2026, 4, 1);
    using P = CampiFattura::Pagamento;
    // Builds a cash row from means, due date, paid mark, amount, receipt and type. In the first
    // check receipt 2 has card 5 of type 2, cash 10 of type 0 and change -3.5: the lowest type
    // takes it, 10 - 3.5 = 6.5, and receipt 1's cash stays 2. The change row gives no line of its
    // own.
    const auto riga = [](const char* mezzo, QDate d, bool pagato, double importo, int documento, int tipo) {
        return RigaCassaStampa{P{QString::fromUtf8(mezzo), d, pagato, Currency::fromDouble(importo)}, documento, tipo};
    };
    const auto testo = [](const std::vector<P>& v) {
        QStringList out;
        for (const P& p : v)
            out << QStringLiteral("%1|%2|%3|%4").arg(p.mezzo, p.scadenza.toString(Qt::ISODate),
                                                    p.pagato ? "si" : "no", p.importo.toDecimalText());
        return out;
    };
    // Two receipts: the second's change goes to its own cash, not the first's.
    EXPECT_EQ(testo(PagamentiStampa({riga("contanti", a, true, 2, 1, 0), riga("carta", a, true, 5, 2, 2),
                                     riga("contanti", a, true, 10, 2, 0), riga("", a, true, -3.5, 2, 9999)})),
              (QStringList{"contanti|2026-03-01|si|2", "carta|2026-03-01|si|5", "contanti|2026-03-01|si|6.5"}));
    // A change with no payment of its own document lowers the first there is.
    EXPECT_EQ(testo(PagamentiStampa({riga("carta", a, true, 5, 1, 2), riga("", a, true, -1, 7, 9999)})),
              QStringList{"carta|2026-03-01|si|4"});
    // The two unpaid transfers become 3 + 4 = 7. The paid one stays apart although means and date
    // are the same. Groups keep the order in which they first appear, so April comes before March
    // here.
    EXPECT_EQ(testo(PagamentiRaggruppati({P{"bonifico", b, false, Currency::fromInt(3)},
                                          P{"contanti", a, true, Currency::fromInt(1)},
                                          P{"bonifico", b, false, Currency::fromInt(4)},
                                          P{"bonifico", b, true, Currency::fromInt(2)}})),
              (QStringList{"bonifico|2026-04-01|no|7", "contanti|2026-03-01|si|1", "bonifico|2026-04-01|si|2"}));
}

// Needed for the parameterised tests above to run at all; the PagamentiStampa test is a plain one
// and runs once, whatever the engine.
BN_ON_BOTH_ENGINES(CampiReportTest);

} // namespace
} // namespace bn::test
