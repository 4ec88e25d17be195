// The serial data terminal's line protocol against a scripted terminal: the
// greeting and speed answers, request keys, one line per receive event, the
// upload with its sums and its silence, and files and the program sent in
// blocks, every pause on the test's clock.
#include "warehouse/terminals/LinkPalmo.h"

#include "base/Clock.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace bn::test {
namespace {

// A port whose terminal answers what was written once the link pauses, as a
// real one answers while the window waits.
class PortaFinta : public PortaLinkPalmo {
public:
    // The answer is only queued here, never handed to the link from inside its own write: the link
    // gets it at its next pausa(). An empty answer queues nothing, and without a risposta the
    // terminal stays mute.
    void scrivi(const QByteArray& b) override {
        scritto << b;
        if (risposta) {
            const QByteArray r = risposta(b);
            if (!r.isEmpty()) inArrivo.push_back(r);
        }
    }
    // Speed changes go into the same list as the writes, marked with "@", so a test can check at
    // which point between two writes the speed changed.
    void impostaVelocita(int32_t baud) override { scritto << "@" + QByteArray::number(baud); }
    void svuota() override {}
    int32_t inUscita() const override { return 0; }
    // Moves the test's clock instead of sleeping, then delivers what is queued. Each answer is
    // copied and removed before ricevi(), because the link may write in reply and so add to the
    // queue while the loop runs.
    void pausa(int ms) override {
        Clock::advance(ms);
        while (link && !inArrivo.empty()) {
            const QByteArray b = inArrivo.front();
            inArrivo.pop_front();
            link->ricevi(b);
        }
    }

    // Not owned. The fixture sets it once both objects exist; while it is null, pausa() only moves
    // the clock.
    LinkPalmo* link = nullptr;
    QList<QByteArray> scritto;
    std::function<QByteArray(const QByteArray&)> risposta;
    std::deque<QByteArray> inArrivo;
};

class LinkPalmoTest : public ::testing::Test {
protected:
    // The link takes the port and a path in the folder, so cartella and porta must stay declared
    // before link. Of the six callbacks, the second and third are left empty.
    LinkPalmoTest()
        : orologio(QDateTime(QDate(2026, 3, 2), QTime(9, 0))),
          link(porta,
               {[this](const QString& s) { stati << s; }, {}, {}, [this] { ++richiestePgm; },
                [this] { ++richiesteArticoli; }, [this](bool ok) { ricevuti << ok; }},
               cartella.filePath("lista.txt")) {
        porta.link = &link;
    }
    // A missing file gives a marker text, so it can't be mistaken for an empty list.
    QByteArray lista() {
        QFile f(cartella.filePath("lista.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nessun file>");
    }
    // Brings the link to the state after a greeting at this speed and drops the answer, so that a
    // test sees only what it causes itself.
    void saluta(int velocita) {
        link.ricevi("PALMOSCAN,PS,1.10,64," + QByteArray::number(velocita) + "\r\n");
        porta.scritto.clear();
    }

    // Declared first, so the test's clock is set before the link is built and lasts until after it
    // is destroyed.
    ClockGuard orologio;
    QTemporaryDir cartella;
    PortaFinta porta;
    LinkPalmo link;
    QStringList stati;
    QList<bool> ricevuti;
    int richiestePgm = 0, richiesteArticoli = 0;
};

TEST_F(LinkPalmoTest, GreetingsAndRequestsAreAnswered) {
    struct Caso {
        QByteArray linea;
        QList<QByteArray> risposta;
    };
    // The rows share one link and their order matters: CONFERMA answers 0 before a greeting and NO
    // after the refused 115200. The greeting with two leading NULs gives its length, 31, because a
    // plain literal would end at the first NUL.
    const std::vector<Caso> casi = {
        {"CONFERMA\r\n", {"OK,0\r\n"}}, // before any greeting
        {"PALMOSCAN,PS,1.10,64,38400\r\n", {"OK,38400\r\n"}},
        {QByteArray("\0\0palmoscan,PS,1.09,32,115200\r\n", 31), {"NO\r\n"}},
        {"CONFERMA\r\n", {"NO\r\n"}},
        {"  FATTURA?\r\n", {"ATTESA\r\n"}},
        {"controllo\r\n", {}},
        {"RIGA QUALUNQUE\r\n", {}},
        {"ARTICOLI? ABCDEF\r\n", {"ATTESA\r\n"}}, // the key is the first ten characters
        {"ARTICOLI?X\r\n", {}},
        {"programma?xyz\r\n", {}},
    };
    for (const Caso& c : casi) {
        porta.scritto.clear();
        link.ricevi(c.linea);
        EXPECT_EQ(porta.scritto, c.risposta) << c.linea.toStdString();
    }
    EXPECT_EQ(link.Programma(), "PS");
    EXPECT_EQ(link.Versione(), "1.09");
    EXPECT_EQ(link.MemoriaKB(), 32);
    EXPECT_EQ(link.Velocita(), 115200); // kept, though refused
    // value() gives an empty text when there are too few states, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(stati.value(1), "Velocità 38400...");
    EXPECT_EQ(stati.value(2), "Velocità non supportata: max 57600");
    // "ARTICOLI? " with its blank is the ten-character key, so "ARTICOLI?X" is not a request and
    // the count stays at 1.
    EXPECT_EQ(richiesteArticoli, 1);
    // "programma?" is ten characters whatever follows, and matches in lower case. The request is
    // counted though nothing is written back.
    EXPECT_EQ(richiestePgm, 1);
    EXPECT_FALSE(link.Occupato());
}

TEST_F(LinkPalmoTest, OneLinePerReceiveEvent) {
    saluta(38400);
    // Two lines arrive together but only the first is answered; the second waits in the link until
    // another event, even an empty one, takes it out.
    link.ricevi("CONFERMA\r\nFATTURA?\r\n");
    EXPECT_EQ(porta.scritto, QList<QByteArray>{"OK,38400\r\n"});
    link.ricevi("");
    EXPECT_EQ(porta.scritto, (QList<QByteArray>{"OK,38400\r\n", "ATTESA\r\n"}));
}

TEST_F(LinkPalmoTest, AnUploadIsKeptOnlyWhenTheSumsAgree) {
    // The lines are 25 and 24 bytes long. Their bytes add up to 1811, and the end byte 0x1a adds
    // 26, which gives the 1837 expected below.
    const QByteArray dati = "ABC123" + QByteArray(14, ' ') + "2.5\r\n" + "X9" + QByteArray(18, ' ') + "12\r\n";
    ASSERT_EQ(dati.size(), 49);
    struct Caso {
        QByteArray sommaTerminale;
        bool tenuto;
    };
    for (const Caso& c : {Caso{"1837", true}, Caso{"1836", false}, Caso{"0", false}}) {
        {
            // An earlier list is put in place for each case, so a refused upload can be told from
            // one that wrote nothing. The block closes the file before the link works on it.
            QFile vecchio(cartella.filePath("lista.txt"));
            ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
            vecchio.write("VECCHIA\r\n");
        }
        saluta(38400);
        ricevuti.clear();
        link.ricevi("INVENTARIO\r\n");
        // OK still goes out at the old speed; only then does the port move to the speed of the
        // greeting.
        EXPECT_EQ(porta.scritto, (QList<QByteArray>{"OK\r\n", "@38400"}));
        EXPECT_TRUE(link.InRicezione());
        // The data in two reads, the end byte and the terminal's sum in the second.
        link.ricevi(dati.left(30));
        EXPECT_EQ(porta.scritto.size(), 2);
        link.ricevi(dati.mid(30) + "\x1a" + c.sommaTerminale + "\r\n");
        // The speed goes back to 19200 before the sum is written, and the link sends its own 1837
        // even when the terminal's differs.
        EXPECT_EQ(porta.scritto.mid(2), (QList<QByteArray>{"@19200", "1837\r\n"})) << c.sommaTerminale.toStdString();
        EXPECT_EQ(ricevuti, QList<bool>{c.tenuto});
        // A list whose sums disagree leaves the one received before.
        EXPECT_EQ(lista(), c.tenuto ? dati : QByteArray("VECCHIA\r\n")) << c.sommaTerminale.toStdString();
        // Hidden files are listed too, so a working file left beside the list would show.
        EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"lista.txt"});
        EXPECT_FALSE(link.InRicezione());
        EXPECT_EQ(stati.back(), "Attesa comando...");
    }
}

TEST_F(LinkPalmoTest, AnUploadSilentBeforeItsEndIsGivenUp) {
    saluta(38400);
    link.ricevi("INVENTARIO\r\n");
    link.ricevi("ABC123   ");
    // The limit itself counts as silence: one millisecond less keeps the reception open, and the
    // next one ends it at the following controllaSilenzio().
    Clock::advance(LinkPalmo::kSilenzioRicezioneMs - 1);
    link.controllaSilenzio();
    EXPECT_TRUE(link.InRicezione());
    Clock::advance(1);
    link.controllaSilenzio();
    EXPECT_FALSE(link.InRicezione());
    EXPECT_EQ(ricevuti, QList<bool>{false});
    EXPECT_EQ(stati.back(), "Errore di trasmissione");
    EXPECT_EQ(porta.scritto.back(), "@19200");
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // Lines are read again.
    porta.scritto.clear();
    link.ricevi("FATTURA?\r\n");
    EXPECT_EQ(porta.scritto, QList<QByteArray>{"ATTESA\r\n"});
}

TEST_F(LinkPalmoTest, FilesAndTheProgramGoInBlocksWithTheirSums) {
    saluta(57600);
    // The terminal answers the sum line with the sum it reckoned.
    QByteArray sommaTerminale;
    // scrivi() records before it asks, so the length line is entry 1 and gets no answer, while the
    // sum line comes later and does. This holds only when scritto starts empty. No data block here
    // ends with CR LF.
    porta.risposta = [&](const QByteArray& b) {
        return b.endsWith("\r\n") && porta.scritto.size() > 3 ? sommaTerminale + "\r\n" : QByteArray();
    };
    sommaTerminale = "6";
    // The first 20 bytes are a header that is not sent: the length is 3 and the sum 1 + 2 + 3 = 6.
    EXPECT_TRUE(link.inviaProgramma(QByteArray(20, 'H') + QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(porta.scritto,
              (QList<QByteArray>{"3\r\n", "@57600", "\x01", "\x02", "\x03", "@19200", "6\r\n"}));
    EXPECT_EQ(stati.value(stati.size() - 2), "Invio programma in corso...");

    QByteArray file;
    for (int i = 0; i < 700; ++i)
        file += static_cast<char>(i % 256);
    // Added as unsigned, since a signed char would make the bytes above 127 negative. Here the sum
    // is 82858.
    int64_t s = 0;
    for (const char b : file)
        s += static_cast<unsigned char>(b);
    porta.scritto.clear();
    sommaTerminale = QByteArray::number(s);
    EXPECT_TRUE(link.inviaFile(file));
    QList<int> blocchi;
    // Leaves out the length and the speed change at the head, and the speed change and the sum at
    // the tail.
    for (const QByteArray& b : porta.scritto.mid(2, porta.scritto.size() - 4))
        blocchi << static_cast<int>(b.size());
    // 700 = 512 + 128 + 60, and the last 60 bytes go one by one, hence 62 blocks.
    EXPECT_EQ(blocchi.mid(0, 3), (QList<int>{512, 128, 1}));
    EXPECT_EQ(blocchi.size(), 2 + 60);
    EXPECT_EQ(porta.scritto.front(), "700\r\n");
    EXPECT_EQ(porta.scritto.back(), QByteArray::number(s) + "\r\n");

    // A wrong sum, and a sum of 0 (no sum) after 5 s of the test's clock.
    for (const QByteArray& risposta : {QByteArray("5"), QByteArray("0")}) {
        sommaTerminale = risposta;
        const QDateTime prima = Clock::now();
        EXPECT_FALSE(link.inviaProgramma(QByteArray(20, 'H') + QByteArray("\x01\x02\x03", 3)))
            << risposta.toStdString();
        EXPECT_TRUE(stati.contains("Errore di trasmissione"));
        // Only pausa() moves the clock during the call, so this measures the waiting the link
        // asked for, without real time passing.
        EXPECT_GE(prima.msecsTo(Clock::now()), risposta == "0" ? 10000 : 5000);
        EXPECT_FALSE(link.InInvio());
        EXPECT_FALSE(link.Occupato());
    }
}

} // namespace
} // namespace bn::test
