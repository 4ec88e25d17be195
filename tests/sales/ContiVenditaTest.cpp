// The books' rules of the sequence test, on stored documents written here,
// on both engines: a rule that lets a fault through would let every
// sequence showing it pass.
#include "tests/sales/ContiVendita.h"

#include "core/StoreRecord.h"
#include "register/drivers/demo/TotaliDemo.h"
#include "sales/RigaVendita.h"
#include "tests/support/ServicesFixture.h"

#include <QRegularExpression>
#include <functional>

namespace bn::test {
namespace {

class ContiVenditaTest : public ServicesTest {
public:
    const QDateTime giorno{QDate(2024, 5, 15), QTime(10, 0)};

    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        totali_demo::azzeraGiornata();
        // Two departments of the register, cash and a card.
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM RDC_TOTALI");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 10, 10, 1), (1, 'CASALINGHI', 22, 22, 2)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_GIORNI, TOT_PAGATO) "
             "VALUES (0, 'CONTANTI', 'CONTANTE', 1, 0, 1), (1, 'BANCOMAT', 'BANCOMAT', 0, 0, 1)");
    }
    void TearDown() override {
        totali_demo::azzeraGiornata();
        ServicesTest::TearDown();
    }

    // A document: "S" or "B", its number, total, and the receipt a return
    // refers to.
    int32_t documento(const char* tipo, int numero, const char* totale, int32_t rif = 0,
                      const char* causale = "VE") {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATORA, "
             "TV_DATDOC, TV_CAUSALE, TV_RIFID, TV_CHIUSURA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
             {gCodPV, tipo, numero, totale, giorno, giorno, causale, rif > 0 ? QVariant(rif) : QVariant()});
        return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toInt();
    }
    // A receipt billed by a deferred invoice.
    void fatturato(int32_t scontrino, int32_t fattura) {
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='F', TV_SC_ASS=? WHERE TV_ID=?", {fattura, scontrino});
    }
    // A row as the keys made it: goods (code, or none on a department's
    // key) with pieces, price and percentage; "S" rows a subtotal's or an
    // offer's amount off; what the sale stored as paid (RV_NETTO), its row
    // total when not said.
    struct Riga {
        const char* codice = "";
        double pezzi = 1;
        const char* prezzo = "0";
        int reparto = 0;
        double percento = 0;
        const char* segno = nullptr; // RV_TIPORIGA
        int promo = 0;
        const char* netto = nullptr;
        const char* tipo = "A";
        const char* sconto = nullptr; // on an "S" row
        const char* descrizione = "";
    };
    void riga(int32_t id, int n, const Riga& r) {
        const bool s = QLatin1String(r.tipo) == QLatin1String("S");
        const Currency totale =
            s ? Currency() : alCentesimo(Currency::fromDecimalText(QString::fromLatin1(r.prezzo)) *
                                         (r.pezzi * (100.0 + r.percento) / 100.0));
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_PREZZO, "
             "RV_SCONTO, RV_TOTSCO, RV_NETTO, RV_REPARTO, RV_TIPORIGA, RV_CODPROMO, RV_DESCRIZIONE) VALUES "
             "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {gCodPV, id, n * 100, r.tipo, r.codice, s ? 0.0 : r.pezzi, r.prezzo,
              s ? QVariant(r.sconto) : QVariant(r.percento), QVariant::fromValue(totale),
              s ? QVariant() : r.netto ? QVariant(r.netto) : QVariant::fromValue(totale),
              s ? QVariant() : QVariant(r.reparto), r.segno ? QVariant(r.segno) : QVariant(), r.promo,
              r.descrizione});
    }
    void cassa(int32_t id, int tipo, const char* importo) {
        exec("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO) VALUES "
             "(?, ?, ?, 'V', ?, ?, 1)",
             {gCodPV, id, giorno, tipo, importo});
    }
    void movimento(int32_t id, const char* carta, const char* valore) {
        exec("INSERT INTO SCALARE_MOVIMENTI (SM_CODPV, SM_DATORA, SM_SC_CODICE, SM_TIPOMOV, SM_VENDITA, SM_VALORE, "
             "SM_SALDO) "
             "VALUES (?, ?, ?, ?, ?, ?, 0)",
             {gCodPV, giorno, carta, QString::fromLatin1(valore).startsWith('-') ? "S" : "C", id, valore});
    }
    QStringList conti(bool rt = true, const Osservato& o = {}) {
        return controllaConti(conn(), leggiInizio(conn(), giorno.addSecs(-3600), giorno.addSecs(3600), rt), o);
    }
    void svuota() {
        for (const char* t : {"MOVIMENTI_RIGHE", "MOVIMENTI_TESTATE", "CASSA", "SCALARE_MOVIMENTI", "SCALARE_CARTE"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        totali_demo::azzeraGiornata();
    }
    // The register's day: what each of its departments 1 and 2 and its cash
    // total hold.
    void giornata(const char* uno, const char* due, const char* contante) {
        totali_demo::Giornata g;
        g.reparti[1] = Currency::fromDecimalText(QString::fromLatin1(uno));
        g.reparti[2] = Currency::fromDecimalText(QString::fromLatin1(due));
        g.contante = Currency::fromDecimalText(QString::fromLatin1(contante));
        ASSERT_TRUE(totali_demo::scriviGiornata(g));
    }
};

// What a return may pay back of a receipt is what the customer paid for
// the goods, as their prices, pieces and the discounts pressed make it, by
// article and by department; a card's top-up is no goods. Each case breaks
// the rule it names, or (expected empty) keeps every rule about returns.
TEST_P(ContiVenditaTest, AReturnTakesBackAtMostWhatTheCustomerPaidForTheGoods) {
    struct Caso {
        const char* nome;
        std::function<void(ContiVenditaTest&)> libri;
        const char* rotto; // the start of the rule broken; empty: none about returns
    };
    const Caso casi[] = {
        {"three pieces paid 2,58 with three for two, paid back at their price",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, {.codice = "PASTA", .pezzi = 3, .prezzo = "1.29", .promo = 1});
             t.riga(s, 2, {.promo = 1, .tipo = "S", .sconto = "-1.29"});
             t.riga(t.documento("B", 2, "-3.87", s), 1, {.codice = "PASTA", .pezzi = -3, .prezzo = "1.29"});
         },
         "returns pay back 3,87 for PASTA from S 1"},
        {"one of the three, at what it was paid",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, {.codice = "PASTA", .pezzi = 3, .prezzo = "1.29", .promo = 1});
             t.riga(s, 2, {.promo = 1, .tipo = "S", .sconto = "-1.29"});
             t.riga(t.documento("B", 2, "-0.86", s), 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "0.86"});
         },
         ""},
        // The sale's own figure (RV_NETTO) is not what the customer paid:
        // the books' share can be wrong as well.
        {"a subtotal discount shared as if it fell on the other article",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "6.40");
             t.riga(s, 1, {.codice = "PASTA", .prezzo = "1.00", .netto = "1.00"});
             t.riga(s, 2, {.codice = "VINO", .prezzo = "7.00", .reparto = 1, .netto = "5.40"});
             t.riga(s, 3, {.tipo = "S", .sconto = "-1.60"});
             t.riga(t.documento("B", 2, "-1.00", s), 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "1.00"});
         },
         "returns pay back 1,00 for PASTA from S 1"},
        {"a discount rung up after the goods takes nothing off them",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "6.40");
             t.riga(s, 1, {.codice = "VINO", .prezzo = "7.00", .reparto = 1});
             t.riga(s, 2, {.tipo = "S", .sconto = "-1.60"});
             t.riga(s, 3, {.codice = "PASTA", .prezzo = "1.00"});
             t.riga(t.documento("B", 2, "-1.00", s), 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "1.00"});
         },
         ""},
        {"a void after the discount leaves the discount on the goods kept",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "0.29");
             t.riga(s, 1, {.codice = "PASTA", .prezzo = "1.29"});
             t.riga(s, 2, {.codice = "VINO", .prezzo = "7.90", .reparto = 1});
             t.riga(s, 3, {.tipo = "S", .sconto = "-1.00"});
             t.riga(s, 4, {.codice = "VINO", .pezzi = -1, .prezzo = "7.90", .reparto = 1, .segno = "ST"});
             t.riga(t.documento("B", 2, "-1.15", s), 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "1.15"});
         },
         "returns pay back 1,15 for PASTA from S 1"},
        {"a piece more than sold",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "1.29");
             t.riga(s, 1, {.codice = "PASTA", .prezzo = "1.29"});
             t.riga(t.documento("B", 2, "-1.29", s), 1, {.codice = "PASTA", .pezzi = -2, .prezzo = "0.645"});
         },
         "returns take back 2 of PASTA from S 1"},
        {"ten off the row's price, paid back whole",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "1.80");
             t.riga(s, 1, {.codice = "PANE", .prezzo = "2.00", .percento = -10});
             t.riga(t.documento("B", 2, "-2.00", s), 1, {.codice = "PANE", .pezzi = -1, .prezzo = "2.00"});
         },
         "returns pay back 2,00 for PANE from S 1"},
        {"a department key beyond what the department's goods were paid after a subtotal discount",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "1.00");
             t.riga(s, 1, {.codice = "PASTA", .prezzo = "1.29"});
             t.riga(s, 2, {.tipo = "S", .sconto = "-0.29"});
             t.riga(t.documento("B", 2, "-1.29", s), 1, {.pezzi = -1, .prezzo = "1.29"});
         },
         "returns take back 1,29 on department 0 from S 1"},
        {"an article and a department key together beyond the department",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, {.codice = "PASTA", .pezzi = 2, .prezzo = "1.29"});
             const int32_t b = t.documento("B", 2, "-2.60", s);
             t.riga(b, 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "1.29"});
             t.riga(b, 2, {.pezzi = -1, .prezzo = "1.31"});
         },
         "returns take back 2,60 on department 0 from S 1"},
        {"a gifted piece, paid nothing, paid back",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "0");
             t.riga(s, 1, {.codice = "PASTA", .prezzo = "1.29"});
             t.riga(s, 2, {.prezzo = "-1.29", .segno = "OM"});
             t.riga(t.documento("B", 2, "-1.29", s), 1, {.codice = "PASTA", .pezzi = -1, .prezzo = "1.29"});
         },
         "returns pay back 1,29 for PASTA from S 1"},
        {"a card's top-up taken back on its department's key",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "50");
             t.riga(s, 1, {.codice = "CARDSCALARE", .prezzo = "50", .segno = "RC"});
             t.riga(t.documento("B", 2, "-50", s), 1, {.pezzi = -1, .prezzo = "50"});
         },
         "returns take back 50,00 on department 0 from S 1"},
    };
    for (const Caso& c : casi) {
        svuota();
        c.libri(*this);
        const QStringList resi = conti().filter(QStringLiteral("returns "));
        if (*c.rotto)
            EXPECT_FALSE(resi.filter(QString::fromUtf8(c.rotto)).isEmpty()) << c.nome << "\n"
                                                                            << resi.join('\n').toStdString();
        else
            EXPECT_TRUE(resi.isEmpty()) << c.nome << "\n" << resi.join('\n').toStdString();
    }
}

// On an RT register a sale takes nothing off a department: what its goods
// there were paid, a card's top-up aside, stays at zero or above.
TEST_P(ContiVenditaTest, AnRtSaleTakesNothingOffADepartmentItsTopUpsAside) {
    const int32_t s = documento("S", 1, "45");
    riga(s, 1, {.codice = "CARDSCALARE", .prezzo = "50", .segno = "RC"});
    riga(s, 2, {.pezzi = -1, .prezzo = "5"});
    EXPECT_FALSE(conti().filter(QStringLiteral("S 1 (id %1) takes 5,00 off department 0").arg(s)).isEmpty())
        << conti().join('\n').toStdString();
}

// What the rows were paid once the discounts were shared adds up to the
// document's total, a card's payment aside: a share that loses a cent
// leaves it a cent short.
TEST_P(ContiVenditaTest, WhatTheRowsWerePaidAddsUpToTheTotal) {
    const struct {
        const char* nome;
        const char* nettoPasta;
        bool rotto;
    } casi[] = {{"the discount shared whole", "1.00", false}, {"a cent of the discount lost", "1.01", true}};
    for (const auto& c : casi) {
        svuota();
        const int32_t s = documento("S", 1, "5.40");
        riga(s, 1, {.codice = "PASTA", .prezzo = "1.29", .netto = c.nettoPasta});
        riga(s, 2, {.codice = "VINO", .prezzo = "7.90", .reparto = 1, .netto = "6.40"});
        riga(s, 3, {.tipo = "S", .sconto = "-1.79"});
        riga(s, 4, {.codice = "CARDSCALARE", .tipo = "S", .sconto = "-2.00",
                    .descrizione = "Pagamento con CARD SCALARE n. 9970000000001"});
        movimento(s, "9970000000001", "-2.00");
        EXPECT_EQ(conti().filter(QStringLiteral("once its discounts were shared")).isEmpty(), !c.rotto)
            << c.nome << "\n"
            << conti().join('\n').toStdString();
    }
}

// Every card row of a stored document has its card's movement of the same
// amount, and every movement its row.
TEST_P(ContiVenditaTest, EachCardRowHasItsMovementAndEachMovementItsRow) {
    const struct {
        const char* nome;
        const char* movimento; // of the top-up, none when null
        const char* altro;     // a movement of another card by the same sale
        const char* rotto;
    } casi[] = {
        {"a top-up and its movement", "20.00", nullptr, nullptr},
        {"a top-up that moved nothing", nullptr, nullptr, "has a card row of card 9970000000001 20,00"},
        {"a top-up that loaded less", "10.00", nullptr, "has a card row of card 9970000000001 20,00"},
        {"a movement with no row", "20.00", "-5.00", "moved card 9970000000002 -5,00"},
    };
    for (const auto& c : casi) {
        svuota();
        const int32_t s = documento("S", 1, "20");
        riga(s, 1, {.codice = "CARDSCALARE", .prezzo = "20", .segno = "RC",
                    .descrizione = "CARICO CARD SCALARE n. 9970000000001"});
        if (c.movimento) movimento(s, "9970000000001", c.movimento);
        if (c.altro) movimento(s, "9970000000002", c.altro);
        const QStringList carte = conti().filter(QStringLiteral("card row"));
        if (c.rotto)
            EXPECT_FALSE(carte.filter(QString::fromLatin1(c.rotto)).isEmpty()) << c.nome << "\n"
                                                                               << carte.join('\n').toStdString();
        else
            EXPECT_TRUE(carte.isEmpty()) << c.nome << "\n" << carte.join('\n').toStdString();
    }
}

// The register shares a subtotal discount among its departments by its
// own rounding: each department may be a cent from the books for each
// discount shared there, their sum none; a receipt the archive cancelled
// on MF stays in its day.
TEST_P(ContiVenditaTest, TheRegistersDayIsTheBooksWithinACentADepartmentForEachDiscountShared) {
    const struct {
        const char* nome;
        const char* uno;
        const char* due;
        const char* rotto;
    } casi[] = {
        {"the books' shares", "1.00", "4.40", nullptr},
        {"the cent on the other department", "0.99", "4.41", nullptr},
        {"two cents apart", "0.98", "4.42", "register department 1 (ALIMENTARI) holds 0,98, the books 1,00"},
        {"a cent lost", "0.99", "4.40", "the register's departments come to 5,39, the books' to 5,40"},
    };
    for (const auto& c : casi) {
        svuota();
        const int32_t s = documento("S", 1, "5.40");
        riga(s, 1, {.codice = "PASTA", .prezzo = "1.29", .netto = "1.00"});
        riga(s, 2, {.codice = "VINO", .prezzo = "5.69", .reparto = 1, .netto = "4.40"});
        riga(s, 3, {.tipo = "S", .sconto = "-1.58"});
        cassa(s, 0, "5.40");
        giornata(c.uno, c.due, "5.40");
        const QStringList registro = conti().filter(QStringLiteral("register"));
        if (c.rotto)
            EXPECT_FALSE(registro.filter(QString::fromLatin1(c.rotto)).isEmpty())
                << c.nome << "\n"
                << registro.join('\n').toStdString();
        else
            EXPECT_TRUE(registro.isEmpty()) << c.nome << "\n" << registro.join('\n').toStdString();
    }

    // Cancelled in the archive on MF: gone from the books, still in the day.
    svuota();
    const int32_t s = documento("S", 1, "5.40");
    riga(s, 1, {.codice = "PASTA", .prezzo = "1.29", .netto = "1.00"});
    riga(s, 2, {.codice = "VINO", .prezzo = "5.69", .reparto = 1, .netto = "4.40"});
    riga(s, 3, {.tipo = "S", .sconto = "-1.58"});
    cassa(s, 0, "5.40");
    giornata("0.99", "4.41", "5.40");
    Osservato restato;
    const std::optional<ApportoRegistratore> a = apportoRegistratore(conn(), s, false);
    ASSERT_TRUE(a.has_value());
    restato.restatiSulRegistratore.push_back(*a);
    exec("DELETE FROM CASSA");
    exec("DELETE FROM MOVIMENTI_RIGHE");
    exec("DELETE FROM MOVIMENTI_TESTATE");
    EXPECT_TRUE(conti(false, restato).filter(QStringLiteral("register")).isEmpty())
        << conti(false, restato).join('\n').toStdString();
    EXPECT_FALSE(conti(false).filter(QStringLiteral("register department 2 (CASALINGHI) holds 4,41, the books 0,00"))
                     .isEmpty())
        << conti(false).join('\n').toStdString();
}

// A deferred invoice bills what its receipts sold less what returns made
// before it took back; after it, their goods come back by a credit note.
TEST_P(ContiVenditaTest, ADeferredInvoiceBillsTheGoodsTheCustomerKept) {
    const struct {
        const char* nome;
        bool vinoFatturato;
        const char* reso; // "prima" before the invoice, or "B"/"N" after it; none when null
        const char* rotto;
    } casi[] = {
        {"both goods, nothing given back", true, nullptr, nullptr},
        {"the wine refunded, then billed", true, "prima", "bills 1 of VINO, its receipts sold 0 the customer kept"},
        {"the wine refunded and left off", false, "prima", nullptr},
        {"the wine given back after the invoice as a refund", true, "B", "and is no credit note"},
        {"the wine given back after the invoice by a credit note", true, "N", nullptr},
    };
    for (const auto& c : casi) {
        svuota();
        const int32_t s = documento("S", 1, "9.19");
        riga(s, 1, {.codice = "VINO", .prezzo = "7.90", .reparto = 1});
        riga(s, 2, {.codice = "PASTA", .prezzo = "1.29"});
        const auto reso = [&](const char* tipo) {
            riga(documento(tipo, 2, "-7.90", s), 1, {.codice = "VINO", .pezzi = -1, .prezzo = "7.90", .reparto = 1});
        };
        if (c.reso && QLatin1String(c.reso) == QLatin1String("prima")) reso("B");
        const int32_t f = documento("F", 1, c.vinoFatturato ? "9.19" : "1.29", 0, "FD");
        if (c.vinoFatturato) riga(f, 1, {.codice = "VINO", .prezzo = "7.90", .reparto = 1});
        riga(f, 2, {.codice = "PASTA", .prezzo = "1.29"});
        fatturato(s, f);
        if (c.reso && QLatin1String(c.reso) != QLatin1String("prima")) reso(c.reso);
        const QStringList fattura = conti().filter(QRegularExpression(QStringLiteral("invoice|credit note")));
        if (c.rotto)
            EXPECT_FALSE(fattura.filter(QString::fromLatin1(c.rotto)).isEmpty()) << c.nome << "\n"
                                                                                 << fattura.join('\n').toStdString();
        else
            EXPECT_TRUE(fattura.isEmpty()) << c.nome << "\n" << fattura.join('\n').toStdString();
    }
}

// A day the register closed is still the books' of that day as its Z
// printed it: a later change to that day's money breaks it.
TEST_P(ContiVenditaTest, ADayTheRegisterClosedKeepsWhatItsZPrinted) {
    const int32_t s = documento("S", 1, "1.29");
    riga(s, 1, {.codice = "PASTA", .prezzo = "1.29"});
    exec("INSERT INTO CASSA (CA_CODPV, CA_ID_VEN, CA_DATA, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_PAGATO) VALUES "
         "(?, ?, ?, 'V', 5, 1.29, 0)",
         {gCodPV, s, giorno});
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_IN_CASSA, TOT_GIORNI, TOT_PAGATO) VALUES "
         "(5, 'CREDITO', 'CREDITO', 0, 30, 0)");
    Osservato o;
    GiornoRegistratore z;
    z.dal = giorno.addSecs(-3600);
    z.al = giorno.addSecs(3600);
    z.reparti[1] = Currency::fromDecimalText(QStringLiteral("1.29"));
    z.pagamenti.insert(QStringLiteral("CREDITO"), Currency::fromDecimalText(QStringLiteral("1.29")));
    o.giorniChiusi.push_back(z);
    // The next day, the register's day empty.
    const auto domani = [&] {
        return controllaConti(conn(), leggiInizio(conn(), giorno.addDays(1), giorno.addDays(2), true), o)
            .filter(QStringLiteral("the Z of"));
    };
    EXPECT_TRUE(domani().isEmpty()) << domani().join('\n').toStdString();
    // The credit collected by rewriting the sale's own row.
    exec("UPDATE CASSA SET CA_TOTALE=0, CA_PAGATO=1");
    EXPECT_FALSE(domani().filter(QStringLiteral("the Z of 15/05/2024 total CREDITO (CREDITO) holds 1,29, the books 0,00"))
                     .isEmpty())
        << domani().join('\n').toStdString();
}

BN_ON_BOTH_ENGINES(ContiVenditaTest);

} // namespace
} // namespace bn::test
