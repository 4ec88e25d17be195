/*
 * Checks the plain rules behind the Olivetti register protocol, with no register or link involved.
 * Tables of cases follow one path: a command and its fields become a payload, the payload becomes
 * a frame closed by its check, and an answer frame is cut back into an echo and four fields. The
 * first and fourth of those fields then decide the boxes shown to the operator, the log text and
 * the number returned. The amount, number and date texts that fill the fields are checked last.
 * The tests share no state, so their order does not matter.
 */
#include "register/drivers/olivetti/OlivettiGes.h"

#include "base/VbFormat.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

using olivetti::Box;

// Builds the expected frame by hand: STX, payload, four hex digits of check, ETX. The check adds
// up the payload bytes only, so "$1033" gives 36+49+48+51+51 = 235, written 00EB.
QByteArray framed(const QByteArray& payload, const char* somma) {
    return QByteArray("\x02") + payload + somma + "\x03";
}

// A text goes out behind one character whose code is 32 plus its length: "1033" has four
// characters, hence "$" (36), "12.50" has five, hence "%", and an empty field is a bare space. The
// count says how many fields go out even when empty; beyond it a field goes out only if it has
// text.
TEST(OlivettiGesProtocol, FramesAndTheFieldRule) {
    const QStringList riga = {"1", "", "3", "", "1", "PANE", "1.50", "2", "", "", "", "", ""};
    // The form of a row with quantity zero: field 8 is emptied and field 13 becomes "1". Trading
    // "!2" and five spaces for five spaces and "!1" lowers the sum by one, from 0543 to 0542.
    QStringList rigaZero = riga;
    rigaZero[7] = QString();
    rigaZero[12] = QStringLiteral("1");
    const struct {
        const char* comando;
        int numeroCampi;
        QStringList campi;
        QByteArray payload;
        const char* somma;
    } casi[] = {
        {"1033", 0, {}, "$1033", "00EB"},
        {"1029", 1, {"1"}, "$1029!1", "0142"},
        {"1030", 4, {"1", "1", "", "12.50"}, "$1030!1!1 %12.50", "02C7"},
        {"1020", 3, {"1", "", ""}, "$1020!1  ", "0179"},
        {"1302", 1, {"1"}, "$1302!1", "013C"},
        {"1302", 2, {"10", "1"}, "$1302\"10!1", "01BF"},
        {"1021", 13, riga, "$1021!1 !3 !1$PANE$1.50!2     ", "0543"},
        {"1021", 13, rigaZero, "$1021!1 !3 !1$PANE$1.50     !1", "0542"},
        {"1025", 4, {"1", "0", "SCONTO 10%", "10"}, "$1025!1!0*SCONTO 10%\"10", "04B8"},
        // The first empty field beyond the count ends the list.
        {"1033", 0, {"", "", "X"}, "$1033", "00EB"},
        {"1033", 2, {"", "", "X"}, "$1033  !X", nullptr},
        {"1033", 0, {"A", "", "X"}, "$1033!A", nullptr},
        // Control characters never reach a field.
        {"112", 1, {"A\tB\r\n"}, "#112\"AB", nullptr},
    };
    for (const auto& c : casi) {
        const auto p = olivetti::payload(QString::fromLatin1(c.comando), c.numeroCampi, c.campi);
        // Stops here when the payload was refused, because the next lines dereference the
        // optional.
        ASSERT_TRUE(p) << c.payload.toStdString();
        EXPECT_EQ(*p, c.payload);
        // Rows without a check text compare the payload only.
        if (c.somma) {
            EXPECT_EQ(olivetti::componiFrame(*p), framed(c.payload, c.somma)) << c.payload.toStdString();
        }
    }
}

TEST(OlivettiGesProtocol, RefusesWhatItCannotFrame) {
    const QString lungo(olivetti::kLunghezzaCampo, u'A');
    const auto massimo = olivetti::elemento(lungo);
    ASSERT_TRUE(massimo);
    // The longest field has 223 characters, since 32 + 223 = 255 is the last code one byte can
    // hold. The cast matters where char is signed, as 255 would otherwise read as -1.
    EXPECT_EQ(static_cast<unsigned char>(massimo->at(0)), 255);
    EXPECT_FALSE(olivetti::elemento(lungo + u'A'));
    EXPECT_FALSE(olivetti::frameComando(QStringLiteral("112"), 1, {lungo + u'A'}));
    // 223 "z" are 27206: two such fields overflow the sum.
    const QString zeta(olivetti::kLunghezzaCampo, u'z');
    EXPECT_TRUE(olivetti::frameComando(QStringLiteral("112"), 1, {zeta}));
    // The two fields alone come to 54412, which would still fit four hex digits as D48C, so the
    // limit on the sum lies lower than the width of the check.
    EXPECT_FALSE(olivetti::frameComando(QStringLiteral("112"), 2, {zeta, zeta}));
    // Brackets the limit: 257 bytes of 127 add up to 32639 and pass, while 259 make 32893 and are
    // refused.
    EXPECT_EQ(olivetti::somma(QByteArray(257, '\x7f')), QByteArray("7F7F"));
    EXPECT_FALSE(olivetti::somma(QByteArray(259, '\x7f')));
}

TEST(OlivettiGesProtocol, ReplyDecoding) {
    // The same length characters are read backwards: "(" is 40, so eight characters follow, and
    // "&" is 38, so six do. In "$1033%0" the "%" promises five characters where one is left, and
    // the whole answer becomes invalid, not just that field.
    const struct {
        QByteArray payload;
        bool valida;
        const char* eco;
        std::array<QString, 4> campi;
    } casi[] = {
        {"$1033!0", true, "1033", {"0", "", "", ""}},
        {"$1033", true, "1033", {"", "", "", ""}},
        {"$1302!0 (12345678", true, "1302", {"0", "", "12345678", ""}},
        {"$1302!0  %12.50", true, "1302", {"0", "", "", "12.50"}},
        {"$1030!8  &000100", true, "1030", {"8", "", "", "000100"}},
        {"$1030!8    !X", true, "1030", {"8", "", "", ""}}, // a fifth field is not read
        {"$1033\x1f", false, "", {}},                       // length character below 32
        {"$1033%0", false, "", {}},                         // field past the end
        {"$10", false, "", {}},                             // echo past the end
        {"", false, "", {}},
    };
    for (const auto& c : casi) {
        // The check is written as 0000 whatever the payload, so the valid rows also show that
        // decoding does not compare the sum.
        const auto r = olivetti::decodificaRisposta(framed(c.payload, "0000"));
        EXPECT_EQ(r.valida, c.valida) << c.payload.toStdString();
        if (!c.valida) continue;
        EXPECT_EQ(r.eco, QString::fromLatin1(c.eco)) << c.payload.toStdString();
        EXPECT_EQ(r.campi, c.campi) << c.payload.toStdString();
    }
    EXPECT_FALSE(olivetti::decodificaRisposta("\x02\x03").valida);
    // The result is the index just past ETX: ACK at 0, STX at 1, payload from 2 to 8, check from 9
    // to 12, ETX at 13, so 14. Bytes before STX and after ETX are tolerated, and -1 means that no
    // whole frame has arrived yet.
    EXPECT_EQ(olivetti::fineFrame("\x06\x02$1033!00000\x03\x02"), 14);
    EXPECT_EQ(olivetti::fineFrame("\x02$1033!0000"), -1);
}

TEST(OlivettiGesProtocol, ResultOfFieldOne) {
    const QString carta = olivetti::testoBox(Box::Carta);
    // Field 1 is compared as text, so "00" is an error although "0" is a success. With "8" the
    // digits of field 4 decide: "1" in fourth place is the cover, "2" in fifth or sixth place is
    // paper. The first log texts show the order, last digit first: "000022" starts with "Fine
    // carta 1", "000120" with "Fine carta 2" and ends with the cover. If no digit matches, "8" is
    // a generic error.
    const struct {
        const char* campo1;
        const char* campo4;
        int risultato;           // the operator confirmed the boxes: paper out or cover open is still 30
        std::optional<int> muto; // silent: the first step's silent result
        std::vector<Box> box;
        bool invia1099;
        const char* primoLog;
        bool reinvia = false; // the cover closed, the command goes again
    } casi[] = {
        {"", "", 0, std::nullopt, {}, false, "Ok"},
        {"0", "", 0, std::nullopt, {}, false, "Ok"},
        {"999", "", 2, std::nullopt, {}, false, "Chiave in assetto locale"},
        {"6", "", 30, 1, {Box::Coperchio}, false, "Coperchio aperto", true},
        {"7", "", 30, 30, {Box::Carta}, false, "Fine carta 1"},
        {"10", "", 0, std::nullopt, {}, false, "Preavviso fine carta"},
        {"12", "", 0, std::nullopt, {}, false, "Preavviso fine carta"},
        {"14", "", 0, std::nullopt, {}, false, "Preavviso fine carta"},
        {"11", "", 30, 30, {Box::Carta}, false, "Fine carta 2"},
        {"13", "", 30, 30, {Box::Carta}, false, "Fine carta 2"},
        {"15", "", 30, 30, {Box::Carta}, false, "Fine carta 2"},
        {"16", "", 30, 30, {Box::Carta}, false, "Fine carta 2"},
        {"17", "", 30, 30, {Box::Carta}, false, "Fine carta 2"},
        {"998", "", 30, 30, {Box::Carta}, true, "Fine carta su stampe gestionali"},
        {"8", "0001", 30, 1, {Box::CoperchioCarta}, false, "Cover open", true},
        {"8", "000022", 30, 30, {Box::Carta, Box::Carta}, false, "Fine carta 1"},
        // Paper out as well: no sending again.
        {"8", "000120", 30, 30, {Box::Carta, Box::CoperchioCarta}, false, "Fine carta 2"},
        {"8", "000", 1, std::nullopt, {}, false, "Errore generico: codice 8"},
        {"8", "000000", 1, std::nullopt, {}, false, "Errore generico: codice 8"},
        {"5", "", 1, std::nullopt, {}, false, "Errore generico: codice 5"},
        {"00", "", 1, std::nullopt, {}, false, "Errore generico: codice 00"},
    };
    for (const auto& c : casi) {
        const auto e = olivetti::mappaEsito(QString::fromLatin1(c.campo1), QString::fromLatin1(c.campo4));
        const std::string nome = std::string(c.campo1) + "/" + c.campo4;
        EXPECT_EQ(e.risultato, c.risultato) << nome;
        EXPECT_EQ(e.invia1099, c.invia1099) << nome;
        EXPECT_EQ(e.reinvia, c.reinvia) << nome;
        // front() below needs at least one step; even a plain "Ok" has one, to carry its log text.
        ASSERT_FALSE(e.passi.empty()) << nome;
        EXPECT_EQ(e.passi.front().log, QString::fromLatin1(c.primoLog)) << nome;
        EXPECT_EQ(e.passi.front().esitoSilenzioso, c.muto) << nome;
        // Collects the boxes in step order. Warnings and plain errors have steps that only log,
        // and those are skipped.
        std::vector<Box> box;
        for (const auto& p : e.passi)
            if (p.box != Box::Nessuno) box.push_back(p.box);
        EXPECT_EQ(box, c.box) << nome;
    }
    const auto chiave = olivetti::mappaEsito(QStringLiteral("999"), {});
    EXPECT_EQ(chiave.passi[0].livelloEvento, 1);
    EXPECT_EQ(chiave.passi[0].testoEvento,
              QStringLiteral("Chiave in assetto locale: commutare la chiave su ECR"));
    // A step without an event level still has its log text; only the event is absent.
    EXPECT_FALSE(olivetti::mappaEsito(QStringLiteral("11"), {}).passi[0].livelloEvento);
    EXPECT_EQ(olivetti::mappaEsito(QStringLiteral("7"), {}).passi[0].testoEvento,
              QStringLiteral("Fine carta"));
    EXPECT_TRUE(carta.startsWith(QStringLiteral("Controllare la carta")));
}

TEST(OlivettiGesProtocol, TextForms) {
    EXPECT_EQ(olivetti::importo(Currency::fromDecimalText(QStringLiteral("12.5"))), QStringLiteral("12.50"));
    EXPECT_EQ(olivetti::importo(Currency::fromDecimalText(QStringLiteral("0.5"))), QStringLiteral("0.50"));
    EXPECT_EQ(olivetti::importo(Currency::fromDecimalText(QStringLiteral("-2.5"))), QStringLiteral("-2.50"));
    EXPECT_EQ(olivetti::importo(Currency::fromInt(1234)), QStringLiteral("1234.00"));
    EXPECT_EQ(olivetti::numero(2.0f), QStringLiteral("2"));
    EXPECT_EQ(olivetti::numero(1.5f), QStringLiteral("1.5"));
    // Quantities and percentages drop the zero before the point, while amounts keep it and have
    // two decimals.
    EXPECT_EQ(olivetti::numero(0.5f), QStringLiteral(".5"));
    EXPECT_EQ(olivetti::numero(-0.25f), QStringLiteral("-.25"));
    // 0.1f is really 0.100000001..., so the text has to be rounded to what a float can hold.
    EXPECT_EQ(olivetti::numero(0.1f), QStringLiteral(".1"));
    EXPECT_EQ(olivetti::numero(Currency::fromDecimalText(QStringLiteral("2.5"))), QStringLiteral("2.5"));
    EXPECT_EQ(olivetti::data(QDateTime(QDate(2021, 3, 5), QTime(10, 0))), QStringLiteral("05032021"));
    // A null date becomes 30 December 1899, day zero of OLE Automation dates, instead of an empty
    // field.
    EXPECT_EQ(olivetti::data(QDateTime()), QStringLiteral("30121899"));
}

} // namespace
} // namespace bn::test
