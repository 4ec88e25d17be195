// The scale layer: the answer frames byte for byte, the serial scale over a
// pseudo-terminal against a simulated scale that misbehaves on cue, and the
// choice of its port.
#include "sales/Bilancia.h"

#include "core/SettingsStore.h"
#include "tests/sales/BilanciaSimulata.h"
#include "tests/support/PtyPair.h"
#include "tests/support/SettingsFixture.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Texts show as text when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace bn::test {
namespace {

// stato is what the frame reader must report; errore and kg are what PesataDaTrama must then make
// of that frame.
struct CasoTrama {
    const char* nome;
    QByteArray byte;
    StatoTrama stato;
    ErroreBilancia errore;
    double kg;
};

// Runs each byte string through both steps, LeggiTramaBilancia and then PesataDaTrama. An
// incomplete frame is no weight either: it ends in RispostaNonValida just like a malformed one,
// and only stato tells the two apart.
TEST(TramaBilanciaTest, AnswerFramesAreReadByteForByte) {
    using E = ErroreBilancia;
    // One byte past the limit, so that noise without an STX turns from Incompleta into Malformata;
    // the shorter text without STX below stays Incompleta.
    const QByteArray rumore(kMaxRispostaBilancia + 1, 'x');
    // The unknown status, the letter, the blank and the dashes carry a correct checksum, so only
    // the fault they are named after can get them refused: 'S' with "-----" gives 0x53 ^ 0x2D =
    // 0x7E. Keep that true when adding cases. The noise case states its length of 12 because its
    // zero byte would otherwise end the string.
    const CasoTrama casi[] = {
        {"stable weight", "\x02S0123467\x03", StatoTrama::Completa, E::Nessuno, 1.234},
        {"zero", "\x02S0000063\x03", StatoTrama::Completa, E::Nessuno, 0.0},
        {"full scale", "\x02S999996A\x03", StatoTrama::Completa, E::Nessuno, 99.999},
        {"lower-case checksum", "\x02S999996a\x03", StatoTrama::Completa, E::Nessuno, 99.999},
        {"noise before STX", QByteArray("\xff\x00\x02S0025064\x03", 12), StatoTrama::Completa, E::Nessuno,
         0.25},
        {"bytes after ETX", "\x02S0123467\x03\r\n", StatoTrama::Completa, E::Nessuno, 1.234},
        {"in motion", "\x02M0050078\x03", StatoTrama::Completa, E::PesoInstabile, 0},
        {"over capacity", "\x02O-----62\x03", StatoTrama::Completa, E::FuoriPortata, 0},
        {"under zero", "\x02U-----78\x03", StatoTrama::Completa, E::SottoZero, 0},
        {"wrong checksum", "\x02S0123468\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"checksum not hex", "\x02S01234G7\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"unknown status", "\x02X012346C\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"letter in the weight", "\x02S01A3414\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"blank in the weight", "\x02S 123477\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"dashes on a stable weight", "\x02S-----7E\x03", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"no ETX", "\x02S0123467\x04", StatoTrama::Malformata, E::RispostaNonValida, 0},
        {"nothing yet", "", StatoTrama::Incompleta, E::RispostaNonValida, 0},
        {"partial", "\x02S0123", StatoTrama::Incompleta, E::RispostaNonValida, 0},
        {"all but ETX", "\x02S0123467", StatoTrama::Incompleta, E::RispostaNonValida, 0},
        {"text without STX", "OK 1,234 kg\r\n", StatoTrama::Incompleta, E::RispostaNonValida, 0},
        {"endless noise", rumore, StatoTrama::Malformata, E::RispostaNonValida, 0},
    };
    for (const CasoTrama& c : casi) {
        SCOPED_TRACE(c.nome);
        const TramaBilancia trama = LeggiTramaBilancia(c.byte);
        EXPECT_EQ(trama.stato, c.stato);
        const Pesata pesata = PesataDaTrama(trama);
        EXPECT_EQ(pesata.errore, c.errore);
        // A refused frame must yield 0 even when it holds digits: the one in motion reads "00500",
        // yet no 0.5 may come out.
        EXPECT_DOUBLE_EQ(pesata.kg, c.kg);
        EXPECT_EQ(pesata.messaggio, TestoErroreBilancia(c.errore));
    }
}

class BilanciaTest : public SettingsFixture {
protected:
    static constexpr int16_t kPorta = 7;
    // The delays used below lie well to one side of these times: answers after 100 and 300 ms must
    // still count, those after 1500 and 2500 ms must not. Changing the times means checking those
    // delays again.
    static constexpr TempiBilancia kTempi{1000, 500};

    void TearDown() override {
        // Drops the factory a test may have set, so that the next test starts without it.
        ImpostaFabbricaBilancia({});
        SettingsFixture::TearDown();
    }

    // Port kPorta leads to end 0; the simulated scale sits on end 1.
    static std::unique_ptr<BilanciaSimulata> collega(const PtyPair& pty) {
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"),
                    QStringLiteral("COM%1").arg(kPorta), pty.end(0));
        auto scala = std::make_unique<BilanciaSimulata>(pty.end(1));
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(scala->aperta());
        return scala;
    }
};

// No factory is set here, so the whole chain is exercised: the marker file gives 7, the setting
// for COM7 gives end 0 of the pair, and the scale answers from end 1.
TEST_F(BilanciaTest, WeighedKeyReadsTheScaleOnThePortOfTheMarkerFile) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    const auto scala = collega(pty);
    scala->setRisposta(BilanciaSimulata::trama('S', "01234"));
    writeBytes(programFolder() + "PORTBILANCIA.TXT", "7\r\n");

    // Starts non-empty so that the check below proves a successful reading clears the text.
    QString errore = QStringLiteral("prima");
    const std::optional<double> kg = LeggiPesoBilancia(&errore);
    ASSERT_TRUE(kg.has_value()) << errore.toStdString();
    EXPECT_DOUBLE_EQ(*kg, 1.234);
    EXPECT_TRUE(errore.isEmpty());
    // Exactly one request: a reading that asked twice would leave "WW" here.
    EXPECT_EQ(scala->ricevuti(), QByteArray("W"));
}

struct CasoScala {
    const char* nome;
    QByteArray risposta;
    int ritardoMs;
    int primi;   // bytes sent before the pause (-1: all at once)
    int pausaMs; // -1: the rest never comes
    ErroreBilancia errore;
    double kg;
};

TEST_F(BilanciaTest, EveryAnswerOfTheScaleEndsInAWeightOrAMessage) {
    using E = ErroreBilancia;
    const QByteArray buona = BilanciaSimulata::trama('S', "01234");
    // The silent scale and the one cut off differ in their error: with no byte at all it is
    // NessunaRisposta, while the four bytes STX, 'S', '0', '1' followed by nothing make it
    // RispostaNonValida.
    const CasoScala casi[] = {
        {"prompt answer", buona, 0, -1, 0, E::Nessuno, 1.234},
        {"late within the response time", buona, 100, -1, 0, E::Nessuno, 1.234},
        {"two bursts with a short pause", buona, 0, 4, 50, E::Nessuno, 1.234},
        {"silent", {}, 0, -1, 0, E::NessunaRisposta, 0},
        {"later than the response time", buona, 2500, -1, 0, E::NessunaRisposta, 0},
        {"cut off half way", buona, 0, 4, -1, E::RispostaNonValida, 0},
        {"text instead of a frame", "ERR\r\n", 0, -1, 0, E::RispostaNonValida, 0},
        {"wrong checksum", "\x02S0123468\x03", 0, -1, 0, E::RispostaNonValida, 0},
        {"endless noise", QByteArray(200, 'x'), 0, -1, 0, E::RispostaNonValida, 0},
        {"in motion", BilanciaSimulata::trama('M', "01234"), 0, -1, 0, E::PesoInstabile, 0},
        {"over capacity", BilanciaSimulata::trama('O', "-----"), 0, -1, 0, E::FuoriPortata, 0},
        {"under zero", BilanciaSimulata::trama('U', "-----"), 0, -1, 0, E::SottoZero, 0},
    };
    for (const CasoScala& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new pair and a new scale for each case, so that bytes left over from one cannot be
        // read in the next. The scale is declared after the pair and therefore goes first, taking
        // its pending timers with it, such as the answer due after 2500 ms.
        PtyPair pty;
        if (!pty.ready()) GTEST_SKIP() << "socat is not available";
        const auto scala = collega(pty);
        scala->setRisposta(c.risposta);
        scala->setRitardo(c.ritardoMs);
        scala->setPezzi(c.primi, c.pausaMs);

        // Built directly with the test's own times, so neither the marker file nor the factory
        // plays a part.
        BilanciaSeriale bilancia(kPorta, kTempi);
        const Pesata pesata = bilancia.LeggiPeso();
        EXPECT_EQ(pesata.errore, c.errore);
        EXPECT_DOUBLE_EQ(pesata.kg, c.kg);
        EXPECT_EQ(pesata.messaggio, TestoErroreBilancia(c.errore));
        EXPECT_EQ(scala->ricevuti(), QByteArray("W"));
    }
}

// The first answer, 1.234, arrives after its reading has given up and lies waiting on the line
// when the second begins. The same BilanciaSeriale does both readings, and the second must return
// 2.000 and not the stale weight.
TEST_F(BilanciaTest, LateAnswerDoesNotPassForTheNextWeight) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    const auto scala = collega(pty);
    scala->setRisposta(BilanciaSimulata::trama('S', "01234"));
    scala->setRitardo(1500);
    BilanciaSeriale bilancia(kPorta, kTempi);
    EXPECT_EQ(bilancia.LeggiPeso().errore, ErroreBilancia::NessunaRisposta);
    // qWait runs the event loop, which the scale's timer needs in order to fire; a plain sleep
    // would hold the answer back. The loop gives up after about 100 x 50 ms = 5 seconds, and the
    // assertion below then stops the test.
    for (int i = 0; i < 100 && scala->inviate() == 0; ++i)
        QTest::qWait(50);
    ASSERT_EQ(scala->inviate(), 1);
    QTest::qWait(100); // through socat to the other end

    scala->setRisposta(BilanciaSimulata::trama('S', "02000"));
    scala->setRitardo(0);
    const Pesata pesata = bilancia.LeggiPeso();
    EXPECT_EQ(pesata.errore, ErroreBilancia::Nessuno);
    EXPECT_DOUBLE_EQ(pesata.kg, 2.0);
}

TEST_F(BilanciaTest, SecondReadingWhileTheFirstWaitsIsRefused) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    const auto scala = collega(pty);
    scala->setRisposta(BilanciaSimulata::trama('S', "00500"));
    scala->setRitardo(300);
    // LeggiPesoBilancia takes no scale as argument, so the factory is what gives the readings the
    // test's port and times.
    ImpostaFabbricaBilancia([] { return std::make_unique<BilanciaSeriale>(kPorta, kTempi); });

    // Starts with a value, so that finding nullopt later proves the inner call really ran and was
    // refused.
    std::optional<double> interna = 1.0;
    QString erroreInterno;
    // Fires at 50 ms, inside the wait of the outer reading below, whose answer comes only after
    // 300 ms. The locals it captures by reference are still alive then, as this function has not
    // returned.
    QTimer::singleShot(50, [&] { interna = LeggiPesoBilancia(&erroreInterno); });
    QString errore;
    const std::optional<double> kg = LeggiPesoBilancia(&errore);
    EXPECT_EQ(kg, std::optional<double>(0.5)) << errore.toStdString();
    EXPECT_EQ(interna, std::nullopt);
    EXPECT_EQ(erroreInterno, TestoErroreBilancia(ErroreBilancia::LetturaInCorso));
    // A single 'W' shows that the refused reading sent nothing to the scale and did not disturb
    // the one under way.
    EXPECT_EQ(scala->ricevuti(), QByteArray("W"));
}

TEST_F(BilanciaTest, PortThatDoesNotOpenIsNamedInTheMessage) {
    // COM9 leads to a device path that does not exist, so opening fails without a pseudo-terminal
    // and the test needs no socat.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM9"),
                QStringLiteral("/dev/non-esiste"));
    writeBytes(programFolder() + "PORTBILANCIA.TXT", "9");
    QString errore;
    EXPECT_EQ(LeggiPesoBilancia(&errore), std::nullopt);
    EXPECT_EQ(errore, TestoErroreBilancia(ErroreBilancia::PortaNonDisponibile) + " (COM9)");
}

TEST_F(BilanciaTest, PortComesFromTheMarkerFileOrIsTwo) {
    struct Caso {
        const char* nome;
        const char* file; // nullptr: no file
        QByteArray contenuto;
        int16_t porta;
    };
    // Whatever is not a whole port number from 1 to 255 falls back to 2: "3,5" is not cut down to
    // 3, and 0 and 256 sit just outside the two ends. Only the first line counts, so "5" wins over
    // the "8" below it.
    const Caso casi[] = {
        {"no file", nullptr, {}, 2},
        {"a number", "PORTBILANCIA.TXT", "3", 3},
        {"a port name and CRLF", "PORTBILANCIA.TXT", "COM4\r\n", 4},
        {"blanks and a second line", "PORTBILANCIA.TXT", " 5 \r\n8\r\n", 5},
        {"name in other case", "portbilancia.txt", "com6", 6},
        {"highest port", "PORTBILANCIA.TXT", "255", 255},
        {"empty file", "PORTBILANCIA.TXT", "", 2},
        {"words", "PORTBILANCIA.TXT", "bilancia", 2},
        {"a decimal", "PORTBILANCIA.TXT", "3,5", 2},
        {"port 0", "PORTBILANCIA.TXT", "0", 2},
        {"past the last port", "PORTBILANCIA.TXT", "256", 2},
        {"negative", "PORTBILANCIA.TXT", "-3", 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir cartella(programFolder());
        // Empties the folder first, or the marker of the previous case would remain; where file
        // names are case-sensitive, the upper-case and lower-case markers would even lie side by
        // side.
        for (const QString& f : cartella.entryList(QDir::Files))
            cartella.remove(f);
        if (c.file) writeBytes(programFolder() + c.file, c.contenuto);
        EXPECT_EQ(PortaBilancia(), c.porta);
    }
}

} // namespace
} // namespace bn::test
