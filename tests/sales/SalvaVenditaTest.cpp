// The save of a sale on both engines: what each document kind leaves in the
// database and sends to the register in each register mode, and what a
// failure of the register or of the database leaves behind.
#include "tests/sales/SalvaVenditaFixture.h"

#include "sales/salva/ScontrinoDaRegistrare.h"

namespace bn::test {
namespace {

QByteArray golden(const QString& nome) {
    QFile f(QStringLiteral(BN_SALES_GOLDEN "/") + nome);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<golden file missing>");
}


// A sale of two articles of two departments, 5,50 paid with 10,00 cash.
class SalvaVendita_ : public SalvaVenditaTest {
public:
    void vendiDueArticoli() {
        digita("A1");
        digita("A2");
        paga("10");
    }
    using SalvaVenditaTest::cliente;
    using SalvaVenditaTest::digita;
    using SalvaVenditaTest::paga;
};

// ----------------------------------------------------------------- scenarios

TEST_P(SalvaVendita_, ReceiptWithoutRegisterStoresHeaderCashRowsAndStock) {
    modo(0);
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(testate(), QStringList{"S||1|-1|-|-|-|-|-|-|5.5|2|2|0.1818|1|3.5|0.6312"});
    EXPECT_EQ(cassa(), (QStringList{"0|V|Scontrino 1|10|1|-|-", "9999|V|Scontrino 1|-4.5|0|-|-"}));
    EXPECT_EQ(righe(), (QStringList{"100|A| |A1|1|2|0|2|0|2|Pasta di sem", "200|A| |A2|1|3.5|0|3.5|1|1|Vino rosso"}));
    EXPECT_EQ(magazzino(), (QStringList{"A1|-1", "A2|-1"}));
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(SalvaVendita_, ReceiptOnTheSimulatedRegisterTakesItsNumber) {
    DEMO& d = demo();
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(d.RicevuteTesto(), (QStringList{
                                     "VerificaRegistratoreConnesso()",
                                     "InviaAperturaScontrino(0, )",
                                     "InviaRiga(1, 2, 1, Pasta di sem, 0, 0)",
                                     "InviaRiga(1, 3.5, 2, Vino rosso, 0, 0)",
                                     "InviaTotale(10, C, 0)",
                                     "InviaChiusuraScontrino(0)",
                                     "Display(, TOTALE          5,50, 3)",
                                 }));
    // The simulated register numbers its first receipt 1 in closure 1, and
    // reports no serial number.
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_MATRICOLA FROM MOVIMENTI_TESTATE"), QStringList{"1|1|"});
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"1"});
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(SalvaVendita_, ReceiptThroughTheRegisterProgramTakesItsAnswer) {
    auto p = programma({"--closure", "45", "--receipt", "123", "--serial", "99MEX012345"});
    vendiDueArticoli();
    ASSERT_EQ(SalvaVendita(*vendita, "S"), EsitoSalvataggio::Salvata);
    EXPECT_EQ(preso(), golden("scontrino_due_articoli.txt"));
    EXPECT_EQ(testi("SELECT TV_NUMDOC, TV_CHIUSURA, TV_MATRICOLA FROM MOVIMENTI_TESTATE"),
              QStringList{"123|45|99MEX012345"});
    EXPECT_EQ(testi("SELECT NUMSCO1 FROM NUMERATORI"), QStringList{"123"});
    EXPECT_EQ(cassa().size(), 2);
    EXPECT_FALSE(QFile::exists(fileScontrinoDaRegistrare()));
}

} // namespace

BN_ON_BOTH_ENGINES(SalvaVendita_);

} // namespace bn::test
