// The books' rules of the sequence test, on stored documents written here,
// on both engines: a rule that lets a fault through would let every
// sequence showing it pass.
#include "tests/sales/ContiVendita.h"

#include "core/StoreRecord.h"
#include "tests/support/ServicesFixture.h"

#include <functional>

namespace bn::test {
namespace {

class ContiVenditaTest : public ServicesTest {
public:
    const QDateTime giorno{QDate(2024, 5, 15), QTime(10, 0)};

    // A document: "S" or "B", its total, and the receipt a return refers to.
    int32_t documento(const char* tipo, int numero, const char* totale, int32_t rif = 0) {
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATORA, "
             "TV_CAUSALE, TV_RIFID) VALUES (?, ?, ?, ?, ?, 'VE', ?)",
             {gCodPV, tipo, numero, totale, giorno, rif > 0 ? QVariant(rif) : QVariant()});
        return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toInt();
    }
    // A goods row: its code (empty on a department key), pieces, total,
    // what it was paid (RV_NETTO), department and row mark.
    void riga(int32_t id, int n, const char* codice, double pezzi, const char* totale, const char* netto,
              int reparto, const char* segno = nullptr) {
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO, "
             "RV_NETTO, RV_REPARTO, RV_TIPORIGA) VALUES (?, ?, ?, 'A', ?, ?, ?, ?, ?, ?)",
             {gCodPV, id, n * 100, codice, pezzi, totale, netto, reparto, segno ? QVariant(segno) : QVariant()});
    }
    QStringList conti() {
        return controllaConti(conn(), leggiInizio(conn(), giorno.addSecs(-3600), giorno.addSecs(3600), true));
    }
};

// What a return may take back of a receipt is what its goods were paid
// (RV_NETTO, after the sale's offers and subtotal discounts), by article
// and by department; a card's top-up is no goods. Each case breaks the
// rule it names, or (expected empty) keeps every rule about returns.
TEST_P(ContiVenditaTest, AReturnTakesBackAtMostWhatTheReceiptsGoodsWerePaid) {
    struct Caso {
        const char* nome;
        std::function<void(ContiVenditaTest&)> libri;
        const char* rotto; // the start of the rule broken; empty: none about returns
    };
    const Caso casi[] = {
        {"three pieces paid 2,58 after an offer, paid back at their price",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, "PASTA", 3, "3.87", "2.58", 0);
             t.riga(t.documento("B", 2, "-3.87", s), 1, "PASTA", -3, "-3.87", "-3.87", 0);
         },
         "returns pay back 3,87 for PASTA from S 1"},
        {"one of the three, at what it was paid",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, "PASTA", 3, "3.87", "2.58", 0);
             t.riga(t.documento("B", 2, "-0.86", s), 1, "PASTA", -1, "-0.86", "-0.86", 0);
         },
         ""},
        {"a piece more than sold",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "1.29");
             t.riga(s, 1, "PASTA", 1, "1.29", "1.29", 0);
             t.riga(t.documento("B", 2, "-1.29", s), 1, "PASTA", -2, "-1.29", "-1.29", 0);
         },
         "returns take back 2 of PASTA from S 1"},
        {"a department key beyond what the department's goods were paid after a subtotal discount",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "1.00");
             t.riga(s, 1, "PASTA", 1, "1.29", "1.00", 0);
             t.riga(t.documento("B", 2, "-1.29", s), 1, "", -1, "-1.29", "-1.29", 0);
         },
         "returns take back 1,29 on department 0 from S 1"},
        {"an article and a department key together beyond the department",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "2.58");
             t.riga(s, 1, "PASTA", 2, "2.58", "2.58", 0);
             const int32_t b = t.documento("B", 2, "-2.58", s);
             t.riga(b, 1, "PASTA", -1, "-1.29", "-1.29", 0);
             t.riga(b, 2, "", -1, "-1.30", "-1.30", 0);
         },
         "returns take back 2,59 on department 0 from S 1"},
        {"a gifted piece, paid nothing, paid back",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "0");
             t.riga(s, 1, "PASTA", 1, "1.29", "1.29", 0);
             t.riga(s, 2, "", 1, "-1.29", "-1.29", 0, "OM");
             t.riga(t.documento("B", 2, "-1.29", s), 1, "PASTA", -1, "-1.29", "-1.29", 0);
         },
         "returns pay back 1,29 for PASTA from S 1"},
        {"a card's top-up taken back on its department's key",
         [](ContiVenditaTest& t) {
             const int32_t s = t.documento("S", 1, "50");
             t.riga(s, 1, "CARDSCALARE", 1, "50", "50", 0, "RC");
             t.riga(t.documento("B", 2, "-50", s), 1, "", -1, "-50", "-50", 0);
         },
         "returns take back 50,00 on department 0 from S 1"},
    };
    for (const Caso& c : casi) {
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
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
    riga(s, 1, "CARDSCALARE", 1, "50", "50", 0, "RC");
    riga(s, 2, "", -1, "-5", "-5", 0);
    EXPECT_FALSE(conti().filter(QStringLiteral("S 1 (id %1) takes 5,00 off department 0").arg(s)).isEmpty())
        << conti().join('\n').toStdString();
}

BN_ON_BOTH_ENGINES(ContiVenditaTest);

} // namespace
} // namespace bn::test
