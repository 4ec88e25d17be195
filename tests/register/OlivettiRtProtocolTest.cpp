// The plain rules of the Olivetti RT registers: frames, answers read within
// their frame, number texts, payment and barcode codes, references.
#include "register/drivers/olivetti/OlivettiRt.h"

#include <gtest/gtest.h>

namespace bn::olivetti::rt {
namespace {

// Gives the table rows a QByteArray to add to. The text ends at the first zero byte, so a frame
// containing one could not be written this way.
QByteArray bytes(const char* s) {
    return QByteArray(s);
}

// Both links share the payload; only the serial frame has the four check digits before ETX. For
// "1302" with 10 and 40 the bytes add up to 499, written 01F3, and with 30 to 498, written 01F2.
TEST(OlivettiRtProtocol, FramesOnBothLinks) {
    const struct {
        const char* comando;
        int numeroCampi;
        QStringList campi;
        QByteArray seriale, rete;
    } casi[] = {
        {"1033", 0, {}, bytes("\x02$103300EB\x03"), bytes("\x02$1033\x03")},
        {"1302", 2, {"10", "40"}, bytes("\x02$1302\"10\"4001F3\x03"), bytes("\x02$1302\"10\"40\x03")},
        {"1302", 2, {"10", "30"}, bytes("\x02$1302\"10\"3001F2\x03"), bytes("\x02$1302\"10\"30\x03")},
        // An empty field within the count goes out as its length character.
        {"1033", 1, {""}, bytes("\x02$1033 010B\x03"), bytes("\x02$1033 \x03")},
        // The first field neither sent nor counted ends the list.
        {"1033", 0, {"", "X"}, bytes("\x02$103300EB\x03"), bytes("\x02$1033\x03")},
        {"312", 2, {"1", "ABC"}, bytes("\x02#312!1#ABC01F4\x03"), bytes("\x02#312!1#ABC\x03")},
    };
    for (const auto& c : casi) {
        const QString comando = QString::fromLatin1(c.comando);
        // A refused frame turns into an empty array here, so it shows up as a mismatch and not as
        // access to an empty optional.
        EXPECT_EQ(frameSeriale(comando, c.numeroCampi, c.campi).value_or(QByteArray()), c.seriale)
            << c.comando;
        EXPECT_EQ(frameRete(comando, c.numeroCampi, c.campi).value_or(QByteArray()), c.rete) << c.comando;
    }
    // A field past 223 characters has no length character; a sum past the
    // check fits only the network frame.
    EXPECT_FALSE(frameSeriale(QStringLiteral("112"), 1, {QString(224, u'A')}));
    EXPECT_FALSE(frameRete(QStringLiteral("112"), 1, {QString(224, u'A')}));
    // 200 characters of code 255 add up to 51000, too much for the check, although the field
    // length itself is allowed. The network frame carries no sum, so the same field passes there.
    EXPECT_FALSE(frameSeriale(QStringLiteral("112"), 1, {QString(200, QChar(0xff))}));
    EXPECT_TRUE(frameRete(QStringLiteral("112"), 1, {QString(200, QChar(0xff))}));
}

TEST(OlivettiRtProtocol, AnswersAreReadWithinTheirFrame) {
    // The tail is the number of bytes after the payload: 5 on the serial link (check and ETX), 1
    // on the network (ETX alone). With the wrong tail a good frame fails: "$1033" read with 5
    // loses four characters to the check, and the "$" left over promises an echo that is not
    // there. One row splits its literal after \x10 because a hex escape would also swallow the "0"
    // that follows.
    const struct {
        QByteArray buffer;
        int coda;
        bool valida;
        QString eco;
        std::array<QString, 4> campi;
        bool sommaErrata = false;
    } casi[] = {
        {bytes("\x02$1302!0 \"AB$0041") + "0000\x03", 5, true, "1302", {"0", "", "AB", "0041"}, true},
        {bytes("\x02$1033!0\x03"), 1, true, "1033", {"0", "", "", ""}},
        // Fields past the fourth are left alone.
        {bytes("\x02$1033!0!1!2!3!4!5\x03"), 1, true, "1033", {"0", "1", "2", "3"}},
        // Only the first frame counts.
        {bytes("\x02$1033!0\x03\x02$9999!7\x03"), 1, true, "1033", {"0", "", "", ""}},
        // A field running past the frame, a length character below 32, no payload.
        {bytes("\x02$1033%0\x03"), 1, false, "", {}},
        {bytes("\x02$1033\x10") + "0\x03", 1, false, "", {}},
        {bytes("\x02\x03"), 1, false, "", {}},
        {bytes("\x02$1033\x03"), 5, false, "", {}},
        {bytes("\x02$1033!0"), 1, false, "", {}},
    };
    for (const auto& c : casi) {
        const Answer a = leggiRisposta(c.buffer, c.coda);
        SCOPED_TRACE(c.buffer.toStdString());
        EXPECT_EQ(a.risposta.valida, c.valida);
        if (!c.valida) continue;
        EXPECT_EQ(a.risposta.eco, c.eco);
        EXPECT_EQ(a.risposta.campi, c.campi);
        // A wrong check is reported beside the answer and does not make it invalid, so the caller
        // decides what to do about it.
        EXPECT_EQ(a.sommaErrata, c.sommaErrata);
    }
    // Reads back a frame made by the driver's own serial code, which proves that writer and reader
    // agree on the sum.
    const Answer giusta = leggiRisposta(*frameSeriale(QStringLiteral("1033"), 1, {QStringLiteral("0")}), 5);
    EXPECT_TRUE(giusta.risposta.valida);
    EXPECT_FALSE(giusta.sommaErrata);
}

TEST(OlivettiRtProtocol, NumberTexts) {
    // A document reference is the closure and the number, each padded to four digits but never
    // cut, so 12345 and 7 give nine characters. A lottery code is trimmed first, then padded or
    // cut to eight: "  ABCD " becomes "ABCD" and four blanks. A blank code stays empty instead of
    // becoming eight blanks.
    const struct {
        QString testo, atteso;
    } casi[] = {
        {numero(0.5f), ".5"},
        {numero(-0.25f), "-.25"},
        {numero(2.0f), "2"},
        {numero(1.5f), "1.5"},
        {numero(Currency::fromDouble(5.5)), "5.5"},
        {importo(Currency::fromDouble(12.5)), "12.50"},
        {importo(Currency::fromInt(1234)), "1234.00"},
        {importo(Currency::fromInt(-3)), "-3.00"},
        {importoLocale(Currency::fromDouble(12.5)), "12,50"},
        {data(QDateTime(QDate(2024, 11, 25), QTime())), "25112024"},
        {data(QDateTime()), "30121899"},
        {riferimentoDocumento(12, 34), "00120034"},
        {riferimentoDocumento(12345, 7), "123450007"},
        {riferimentoDocumento(-5, 3), "-00050003"},
        {codiceLotteria("  ABCD "), "ABCD    "},
        {codiceLotteria("ABCDEFGHIJ"), "ABCDEFGH"},
        {codiceLotteria("   "), ""},
    };
    for (const auto& c : casi)
        EXPECT_EQ(c.testo, c.atteso);
}

TEST(OlivettiRtProtocol, ReferenceOfTheLastDocument) {
    using O = std::optional<QString>;
    // The register counts the closures already made, so the open one is one higher: 41 and 17 give
    // 0042 and 0017. Blanks around a counter are ignored. If either counter is absent, empty, not
    // a number or negative, the whole reference becomes zeros, never half a reference.
    const struct {
        O chiusure, documenti;
        const char* atteso;
    } casi[] = {
        {QStringLiteral("0041"), QStringLiteral("17"), "00420017"},
        {QStringLiteral(" 41 "), QStringLiteral("0017"), "00420017"},
        {QStringLiteral("12344"), QStringLiteral("6"), "123450006"},
        {std::nullopt, QStringLiteral("17"), "00000000"},
        {QStringLiteral("0041"), std::nullopt, "00000000"},
        {QStringLiteral(""), QStringLiteral("17"), "00000000"},
        {QStringLiteral("0041"), QStringLiteral(""), "00000000"},
        {QStringLiteral("4x"), QStringLiteral("17"), "00000000"},
        {QStringLiteral("0041"), QStringLiteral("-1"), "00000000"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(riferimentoUltimo(c.chiusure, c.documenti), QLatin1String(c.atteso))
            << c.chiusure.value_or("-").toStdString() << " " << c.documenti.value_or("-").toStdString();
}

TEST(OlivettiRtProtocol, CodesAndSettings) {
    // A known letter gives its own code, and "N" depends on RT mode: 5 with it, 3 without. An
    // unknown type falls back on the number passed with it, so "SN" with 3 gives "3" and "CM" with
    // 0 gives "0". Case counts: "c" is not "C" and takes the fallback.
    const struct {
        const char* tipo;
        int16_t numero;
        bool modoRT;
        const char* codice;
    } pagamenti[] = {
        {"C", 0, true, "1"},  {"A", 0, true, "2"},  {"R", 0, true, "4"},  {"B", 0, true, "4"},
        {"N", 0, true, "5"},  {"N", 0, false, "3"}, {"", 7, true, "7"},   {"c", 2, true, "2"},
        {"CM", 0, true, "0"}, {"TR", 0, true, "0"}, {"SN", 3, true, "3"},
    };
    for (const auto& p : pagamenti)
        EXPECT_EQ(codicePagamento(QString::fromLatin1(p.tipo), p.numero, p.modoRT), QLatin1String(p.codice))
            << p.tipo;

    // Barcode names must match exactly, case included; an unknown one yields no code, shown here
    // as "-".
    const struct {
        const char* tipo;
        const char* codice; // "-": not printed
    } barcode[] = {{"EAN13", "1"},  {"EAN8", "2"},  {"UPCA", "3"},   {"UPCE", "4"},
                   {"CODE39", "6"}, {"ean13", "-"}, {"CODE25", "-"}, {"", "-"}};
    for (const auto& b : barcode)
        EXPECT_EQ(codiceBarcode(QString::fromLatin1(b.tipo)).value_or(QStringLiteral("-")),
                  QLatin1String(b.codice))
            << b.tipo;

    // Closure modes, unlike barcode names, ignore case. CMD1080 is known to the network driver
    // only; on the serial link it counts as any other value.
    const struct {
        const char* valore;
        bool rete;
        ModoChiusura modo;
    } modi[] = {{"NONE", false, Nessuna},
                {"READTHENCLOSE", false, LeggiEChiudi},
                {"readthenclose", true, LeggiEChiudi},
                {"CMD1080", false, Altra},
                {"cmd1080", true, Solo1080},
                {"ALTRO", true, Altra}};
    for (const auto& m : modi)
        EXPECT_EQ(modoChiusura(QString::fromLatin1(m.valore), m.rete), m.modo) << m.valore;

    // The switch is found anywhere in the command line, but only in capitals. The first pair names
    // the type for the whole list, which is why the others can do without.
    for (const auto& [riga, avvisi] :
         {std::pair{"/DBG", true}, {"-x /DBG y", true}, {"/dbg", false}, {"", false}})
        EXPECT_EQ(messaggiAvvio(QString::fromLatin1(riga)), avvisi) << riga;
}

TEST(OlivettiRtProtocol, AdjustmentsOfRowsAndSubtotal) {
    const Currency dieci = Currency::fromInt(10);
    // The first field tells the kind: 1 percentage discount, 2 fixed discount, 3 percentage
    // surcharge, 4 fixed surcharge. Discounts are positive on input and lower the total, so delta
    // has the opposite sign. The amount is rounded to cents: 5% of 3.33 is 0.1665, so 0.17. When
    // the last argument of the subtotal form is true, the second field becomes 1, the description
    // goes and the value gets two decimals.
    const struct {
        std::optional<Variazione> v;
        const char* delta;
        QStringList campi;
        const char* riga;
    } casi[] = {
        {variazioneRiga(dieci, {}, 10), "-1", {"1", "0", "SCONTO 10%", "10"}, "     - SCONTO 1.00"},
        {variazioneRiga(dieci, {}, 100), "-10", {"1", "0", "SCONTO 100%", "100"}, "     - SCONTO 10.00"},
        {variazioneRiga(Currency::fromDouble(3.33), {}, -5),
         "0.17",
         {"3", "0", "MAGG. 5%", "5"},
         "     + MAGG. 0.17"},
        {variazioneRiga(dieci, Currency::fromDouble(1.25), 0),
         "-1.25",
         {"2", "0", "SCONTO ASS.", "1.25"},
         "     - SCONTO 1.25"},
        {variazioneRiga(dieci, Currency::fromDouble(-0.5), 0),
         "0.5",
         {"4", "0", "MAGG. ASS.", ".5"},
         "     + MAGG. 0.50"},
        // Beyond a whole discount, or -100, the value decides; a percentage wins.
        {variazioneRiga(dieci, Currency::fromInt(2), 150),
         "-2",
         {"2", "0", "SCONTO ASS.", "2"},
         "     - SCONTO 2.00"},
        {variazioneRiga(dieci, Currency::fromInt(5), 10),
         "-1",
         {"1", "0", "SCONTO 10%", "10"},
         "     - SCONTO 1.00"},
        {variazioneSubtotale(dieci, Currency::fromDouble(5.5), 0, false),
         "-5.5",
         {"2", "0", "SCONTO 5.5", "5.5"},
         ""},
        {variazioneSubtotale(dieci, Currency::fromDouble(-2.5), 0, false),
         "2.5",
         {"4", "0", "MAGG. 2.5", "2.5"},
         ""},
        {variazioneSubtotale(dieci, {}, 10, true), "-1", {"1", "1", "", "10.00"}, ""},
        {variazioneSubtotale(dieci, Currency::fromDouble(-2.5), 0, true), "2.5", {"4", "1", "", "2.50"}, ""},
    };
    for (const auto& c : casi) {
        // The optional is dereferenced below, so an absent adjustment must end the test here.
        ASSERT_TRUE(c.v) << c.riga;
        EXPECT_EQ(c.v->delta, Currency::fromDecimalText(QString::fromLatin1(c.delta))) << c.riga;
        EXPECT_EQ(c.v->campi, c.campi);
        EXPECT_EQ(c.v->riga, QLatin1String(c.riga));
    }
    // The bounds are not symmetrical: a discount of 100% is valid, a surcharge of 100% is not.
    // With no value to fall back on, the row then has no adjustment at all.
    EXPECT_FALSE(variazioneRiga(dieci, {}, -100));
    EXPECT_FALSE(variazioneRiga(dieci, {}, 0));
}

TEST(OlivettiRtProtocol, TextLinesOfANonFiscalDocument) {
    // The line is made of fixed columns: quantity right-aligned in 4, " x " in 3, the price
    // right-aligned in 9, and the description gets what is left. At width 30 that is 14
    // characters, so "LATTE INTERO FRESCO" is cut to "LATTE INTERO F".
    const struct {
        float qta;
        double prezzo;
        const char* descrizione;
        int larghezza;
        QString riga;
    } casi[] = {
        {2, 1.5, "PANE", 30, QStringLiteral("   2 x PANE               1,50")},
        {-1, 12.5, "VUOTO", 30, QStringLiteral("  -1 x VUOTO             12,50")},
        {0.5f, 3, "LATTE INTERO FRESCO", 30, QStringLiteral("  .5 x LATTE INTERO F     3,00")},
    };
    for (const auto& c : casi) {
        const QString r =
            rigaTesto(c.qta, Currency::fromDouble(c.prezzo), QString::fromLatin1(c.descrizione), c.larghezza);
        EXPECT_EQ(r, c.riga) << c.descrizione;
        // The width must hold exactly, also for a negative quantity or a long description, or the
        // prices would not line up.
        EXPECT_EQ(r.size(), c.larghezza);
    }
    // The day appears twice, as start and end of the range, and the receipt number is followed by
    // the next one: 34 and 35.
    EXPECT_EQ(campiRistampa(QDateTime(QDate(2024, 3, 5), QTime()), 34),
              (QStringList{"05032024", "1", "05032024", "9", "1", "34", "35", "1"}));
}

} // namespace
} // namespace bn::olivetti::rt
