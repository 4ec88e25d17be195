// Loyalty card codes: the proposal on both engines, and Code 128 set B
// checked against zint's encoder module by module.
#include "masterdata/customers/CodiceCard.h"

#include "base/SystemMessageBox.h"
#include "tests/support/ServicesFixture.h"

#include <zint.h>

namespace bn::test {
namespace {

// zint's bars for the text in code set B only ('1' bar, '0' space).
QString moduliZint(const QString& testo) {
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(ZBarcode_Create(), &ZBarcode_Delete);
    s->symbology = BARCODE_CODE128B;
    const QByteArray dati = testo.toLatin1();
    EXPECT_LT(ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(dati.constData()),
                              static_cast<int>(dati.size())),
              ZINT_ERROR)
        << testo;
    QString out;
    for (int x = 0; x < s->width; ++x)
        out += (s->encoded_data[0][x >> 3] >> (x & 7)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

TEST(Code128b, FontStringAndCheckCharacter) {
    const struct {
        const char* testo;
        const char* pulito;
        int controllo; // character code of the check character
    } casi[] = {
        {"0400000000015", "0400000000015", 200}, // checksum 1645, value 100
        {" ABC ", "ABC", 33},                     // checksum 310, value 1
        {"", "", 33},                             // Start B alone: value 1, "!"
        {"A B", "A B", 65},                        // checksum 239, value 33
    };
    for (const auto& c : casi) {
        QString testo = QString::fromLatin1(c.testo);
        const QString codice = clienti::Code128b(testo);
        EXPECT_EQ(testo, QString::fromLatin1(c.pulito)) << "the caller's text is trimmed";
        ASSERT_EQ(codice.size(), testo.size() + 4);
        EXPECT_EQ(codice.front().unicode(), 204);
        EXPECT_EQ(codice.at(codice.size() - 3).unicode(), c.controllo) << c.testo;
        EXPECT_EQ(codice.right(2), QString(QChar(206)) + QLatin1Char(' '));
    }
    QString conBlank = QStringLiteral("A B");
    EXPECT_EQ(clienti::Code128b(conBlank).at(2).unicode(), 194) << "a blank inside prints as 194";
    EXPECT_EQ(clienti::simboliCode128b("0400000000015").at(14), 100);
}

TEST(Code128b, BarsMatchAnIndependentEncoder) {
    for (const char* testo : {"0400000000015", "ABC", "A b~{|}", "9970000000011", "Tessera 1"}) {
        const QString t = QString::fromLatin1(testo);
        EXPECT_EQ(clienti::moduliCode128(clienti::simboliCode128b(t)), moduliZint(t)) << testo;
    }
    // zint refuses an empty text; the card of a customer without a code
    // still prints Start B, the check value 1 and Stop.
    EXPECT_EQ(clienti::moduliCode128(clienti::simboliCode128b(QString())),
              QStringLiteral("11010010000" "11001101100" "1100011101011"));
}

class CodiceCardTest : public ServicesTest {
protected:
    void card(const char* codPV, const char* codice, const char* card) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_CARD) VALUES (?,?,'X',?)", {codPV, codice, card});
    }
    QString proposta(const QString& prefisso = QStringLiteral("040")) {
        return clienti::proponiCodiceCard(conn(), prefisso).value_or(QStringLiteral("<none>"));
    }
};

TEST_P(CodiceCardTest, ProposalsFollowTheHighestCardOfThePrefix) {
    EXPECT_EQ(proposta(), QStringLiteral("0400000000015"));
    card("NEG2", "C1", "0400000000015"); // another store's card counts
    EXPECT_EQ(proposta(), QStringLiteral("0400000000022"));
    card("NEG1", "C2", "0409");
    EXPECT_EQ(proposta(), QStringLiteral("0400000000107")) << "a shorter card sorts higher as text";
    exec("INSERT INTO CARDASSOC (CRA_CODPV, CRA_CODCLI, CRA_CARD) VALUES ('NEG1', 'C2', '0400000000107')");
    EXPECT_EQ(proposta(), QStringLiteral("0400000000114")) << "a code held by a connected card is skipped";
    EXPECT_EQ(proposta(QStringLiteral("12345678901")), QStringLiteral("1234567890111"));

    // The common error box, naming where it arose.
    msgs.expect(QStringLiteral("Errore 5: Il prefisso delle card non lascia posto al numero progressivo, in  in "
                               "Banconova2.frmClienti.cmdCreaCardId_Click"),
                mb::OK);
    EXPECT_EQ(proposta(QStringLiteral("123456789012")), QStringLiteral("<none>"));
    card("NEG1", "C3", "1234567890190");
    msgs.expect(QStringLiteral("Non ci sono più codici card liberi"), mb::OK);
    EXPECT_EQ(proposta(QStringLiteral("12345678901")), QStringLiteral("<none>"));
}

BN_ON_BOTH_ENGINES(CodiceCardTest);

} // namespace
} // namespace bn::test
