// The books' rules of the sequence test, on stored documents written here,
// on both engines: a rule that lets a fault through would let every
// sequence showing it pass.
#include "tests/sales/ContiVendita.h"

#include "core/StoreRecord.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

class ContiVenditaTest : public ServicesTest {};

// A receipt that loaded 50,00 on a card on department 0 sold no goods
// there: a return taking 50,00 back on that department's key is a return
// beyond what the receipt sold.
TEST_P(ContiVenditaTest, AReturnOfACardsTopUpIsAReturnOfGoodsNeverSold) {
    const QDateTime giorno(QDate(2024, 5, 15), QTime(10, 0));
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATORA, "
         "TV_CAUSALE) VALUES (?, 'S', 1, 50, ?, 'VE')",
         {gCodPV, giorno});
    const int32_t scontrino = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt();
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO, TV_DATORA, "
         "TV_CAUSALE, TV_RIFID) VALUES (?, 'B', 1, -50, ?, 'VE', ?)",
         {gCodPV, giorno, scontrino});
    const int32_t reso = scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE").toInt();
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO, "
         "RV_REPARTO, RV_TIPORIGA) VALUES (?, ?, 100, 'A', 'CARDSCALARE', 1, 50, 0, 'RC'), "
         "(?, ?, 100, 'A', '', -1, -50, 0, NULL)",
         {gCodPV, scontrino, gCodPV, reso});
    const InizioConti inizio = leggiInizio(conn(), giorno.addSecs(-3600), giorno.addSecs(3600), true);
    const QStringList errori = controllaConti(conn(), inizio);
    EXPECT_FALSE(errori.filter(QStringLiteral("returns take back 50,00 on department 0")).isEmpty())
        << errori.join('\n').toStdString();
}

BN_ON_BOTH_ENGINES(ContiVenditaTest);

} // namespace
} // namespace bn::test
