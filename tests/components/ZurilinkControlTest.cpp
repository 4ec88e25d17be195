// The link control against the simulated terminal over loopback: connecting,
// commands both ways, statements, selections, refusals, silences on the
// test's clock, lost connections and the property rules.
#include "components/zurilink/ZuriConnGui.h"

#include "base/Clock.h"
#include "tests/support/TestClock.h"
#include "tests/support/ZuriListSim.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

// Runs the real link control against a simulated terminal in the same process and checks both
// sides: the events the control raised, kept as text in Link::events, and the frames the terminal
// received. The usual path is ready(), which connects and forgets the traffic of the connect, then
// a cue that bends the terminal's next answer, then one call on the control. Time-outs run on a
// pinned clock that moves only when a test advances it, while loopback traffic is awaited in real
// time. PrintTo stands outside the namespaces, beside QString, because GoogleTest finds it by the
// argument's type.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace bn::zurilink {
namespace {

using test::ZuriListSim;
using S = tStatoSistema;

// A control, the terminal it talks to, and what the control raised.
struct Link {
    ZuriListSim sim;
    ZuriConnGui ctl;
    QStringList events;
    // How the host answers a terminal's command and each row.
    std::function<void(tEventArg&)> onCmd;
    std::function<void(tEventArg&)> onRow;

    // Each signal becomes one line of text, so a test compares kind, content and order in a single
    // list. For rows and commands the line is written before the test's own handler runs, so it is
    // there even when that handler refuses.
    Link() {
        QObject::connect(&ctl, &ZuriConnGui::Warning, [this](QString& m) { events << QStringLiteral("Warning ") + m; });
        QObject::connect(&ctl, &ZuriConnGui::Connected, [this] { events << QStringLiteral("Connected"); });
        QObject::connect(&ctl, &ZuriConnGui::Disconnected, [this] { events << QStringLiteral("Disconnected"); });
        QObject::connect(&ctl, &ZuriConnGui::EOTRcv, [this] { events << QStringLiteral("EOTRcv"); });
        QObject::connect(&ctl, &ZuriConnGui::CANRcv, [this] { events << QStringLiteral("CANRcv"); });
        QObject::connect(&ctl, &ZuriConnGui::ACKRcv, [this] { events << QStringLiteral("ACKRcv"); });
        QObject::connect(&ctl, &ZuriConnGui::RxRecord, [this](tEventArg& e) {
            events << QStringLiteral("RxRecord ") + e.InMsg;
            // An empty function leaves the event's answer as the control preset it; the counted
            // list shows that rows are then accepted.
            if (onRow) onRow(e);
        });
        QObject::connect(&ctl, &ZuriConnGui::Progress,
                         [this](tEventArg& e) { events << QStringLiteral("Progress %1").arg(e.Progress); });
        QObject::connect(&ctl, &ZuriConnGui::CmdRcv, [this](tEventArg& e) {
            events << QStringLiteral("CmdRcv ") + e.InMsg;
            if (onCmd) onCmd(e);
        });
    }

    // Address and port are set before connecting because the control refuses to change them on an
    // open link.
    bool open() {
        ctl.setRemoteHostIP(QStringLiteral("127.0.0.1"));
        ctl.setRemotePort(sim.port());
        return ctl.OpenConn();
    }
    // Connected, with the record of the connect forgotten.
    void ready() {
        ASSERT_TRUE(open()) << ctl.LastError().toStdString();
        ASSERT_EQ(ctl.Status(), S::Connected);
        // Connecting already asks for PGM and VER and raises Connected. With both records emptied,
        // the first frame and the first event found later belong to the test.
        events.clear();
        sim.clearReceived();
    }

    // The terminal says nothing to the next frame with this token and payload
    // (any payload when empty), and the clock jumps past the time-out as that
    // frame arrives: no real seconds go by.
    void silentAt(const char* tok, const QString& payload = QString()) {
        // Copied because the callback runs after this function has returned and must not rely on
        // the caller's pointer.
        const QByteArray wanted(tok);
        sim.setOnReceived([this, wanted, payload](const ZuriListSim::Received& r) {
            if (r.token == wanted && (payload.isEmpty() || r.payload == payload)) {
                // Silence is asked for while the frame is being reported, before the terminal
                // answers it. The callback then removes itself, so later frames get their normal
                // answers.
                sim.silenceNext();
                sim.setOnReceived({});
                // Eleven seconds in milliseconds, just past the control's default time-out of 10
                // seconds.
                Clock::advance(11'000);
            }
        });
    }

    // Three rows, of which ZERO has a quantity of 0: the selection used by the tests asks for
    // qta>0 and so returns two.
    void fillLista() {
        ASSERT_TRUE(sim.exec(QStringLiteral(
            "INSERT INTO lista (codice, qta, price) VALUES ('ABC123', 2.5, 1.2), ('ZERO', 0, 3), ('X9', 12, 0.5)")));
    }
};

const QString kTxSelect = QStringLiteral("SELECT codice,qta,price FROM lista WHERE qta>0;");

// The terminal answers the next frame with these bytes, written at once.
void instead(Link& l, const QByteArray& bytes) {
    // The terminal's own answer is held back first, or it would arrive along with the bytes sent
    // here.
    l.sim.setOnReceived([&l, bytes](const ZuriListSim::Received&) {
        l.sim.silenceNext();
        l.sim.setOnReceived({});
        l.sim.sendRaw(bytes);
    });
}

class ZurilinkControlTest : public ::testing::Test {
protected:
    // Restarted at the same moment for each test, so a time-out cannot come from a slow machine,
    // only from an explicit advance.
    test::ClockGuard clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0))};
};

TEST_F(ZurilinkControlTest, ConnectedIsRaisedOnlyAfterBothAnswers) {
    struct Case {
        const char* name;
        std::function<void(Link&)> cue;
        bool connectedRaised;
        QString pgm, ver, lastError;
    };
    // The two questions go out in order, PGM then VER. Silence at the first leaves both labels
    // empty; an error at the second keeps the program's name already received. In the third case
    // the error is queued as the VER frame is reported, in time to replace its answer.
    const QList<Case> cases = {
        {"both answered", [](Link&) {}, true, "ZuriList", "1.2", ""},
        {"no answer to PGM", [](Link& l) { l.silentAt("VaNtUGET", "PGM"); }, false, "", "", "Timeout "},
        {"ERR to VER",
         [](Link& l) {
             l.sim.setOnReceived([&l](const ZuriListSim::Received& r) {
                 if (r.payload == QLatin1String("VER")) l.sim.errNext(QStringLiteral("versione ignota"));
             });
         },
         false, "ZuriList", "", "Device error: versione ignota"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link l;
        // Looks at the state from inside the event: a check after open() could not tell whether
        // Connected came before or after the second answer.
        QObject::connect(&l.ctl, &ZuriConnGui::Connected, [&l] {
            // Both questions were asked and answered before this.
            EXPECT_EQ(l.sim.receivedText(), QStringList({"GET PGM", "GET VER"}));
            EXPECT_EQ(l.ctl.lbRemotePgmVer->text(), QStringLiteral("1.2"));
        });
        // Set up before connecting, because the questions are part of the connect itself.
        c.cue(l);
        // The socket connects either way; only the event depends on the answers.
        EXPECT_TRUE(l.open());
        EXPECT_EQ(l.events.contains(QStringLiteral("Connected")), c.connectedRaised);
        EXPECT_EQ(l.ctl.Status(), S::Connected);
        EXPECT_EQ(l.ctl.lbRemotePgm->text(), c.pgm);
        EXPECT_EQ(l.ctl.lbRemotePgmVer->text(), c.ver);
        EXPECT_EQ(l.ctl.LastError(), c.lastError);
        EXPECT_EQ(l.ctl.lbOp1->text(), QStringLiteral("Connesso"));
    }
}

TEST_F(ZurilinkControlTest, CommandPayloads) {
    struct Case {
        const char* name;
        QString cmd, data, sep;
        bool async;
        QString payload;
    };
    // A plain command adds the separator only when there is data, so "CMD" with nothing to say
    // stays "CMD". The asynchronous form adds it regardless and sends "CMD|".
    const QList<Case> cases = {
        {"command alone", "PROGRESS: 500", "", "", false, "PROGRESS: 500"},
        {"empty data sends no separator", "ENDSENDLISTA", "", "|", false, "ENDSENDLISTA"},
        {"command, separator, data", "CMD", "x", "|", false, "CMD|x"},
        {"accented command", QStringLiteral("pi\u00f9"), "", "", false, QStringLiteral("pi\u00f9")},
        {"async with empty data still has the separator", "CMD", "", "|", true, "CMD|"},
        {"async with data", "CMD", "x", "|", true, "CMD|x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link l;
        l.ready();
        l.ctl.setCmdSep(c.sep);
        if (c.async) {
            ASSERT_TRUE(l.ctl.SendCmdAsync(c.cmd, c.data));
            // The asynchronous call returns with the answer still to come, and the link counts as
            // busy until the ACK is handled.
            EXPECT_EQ(l.ctl.Status(), S::WaitingACKAsyncCmd);
            // Lets the event loop run, without which the ACK would not be read. The limit is in
            // real milliseconds and only bounds a failure.
            ASSERT_TRUE(QTest::qWaitFor([&] { return l.events.contains(QStringLiteral("ACKRcv")); }, 30000));
        } else {
            ASSERT_TRUE(l.ctl.SendCmd(c.cmd, c.data)) << l.ctl.LastError().toStdString();
        }
        EXPECT_EQ(l.ctl.Status(), S::Connected);
        ASSERT_EQ(l.sim.received().size(), 1);
        // Compares the whole frame, length and token included, so a wrong byte count would be
        // caught as well as a wrong payload.
        EXPECT_EQ(l.sim.received()[0].bytes, ZuriListSim::frame("VaNtUCMD", c.payload));
    }
}

TEST_F(ZurilinkControlTest, StatementAnswers) {
    struct Case {
        const char* name;
        std::function<void(Link&)> cue;
        bool result;
        QString lastError;
        QStringList events;
    };
    // An ACK frame has 12 bytes: four of length and eight of token. Twelve pieces of one byte cut
    // it everywhere; pieces of 2 and 7 cut it once inside the length and once inside the token,
    // after its fifth byte. Either way the control must wait for the rest and take the frame as
    // one.
    const QList<Case> cases = {
        {"ACK", [](Link&) {}, true, "", {}},
        {"ERR is a failure", [](Link& l) { l.sim.errNext(QStringLiteral("database is locked")); }, false,
         "Device error: database is locked", {"Warning Device error: database is locked"}},
        {"CAN ends the wait at once", [](Link& l) { l.sim.canNext(); }, false,
         "Device error: operazione annullata dal terminale",
         {"Warning Device error: operazione annullata dal terminale"}},
        {"silence", [](Link& l) { l.silentAt("VaNtUSQL"); }, false, "Timeout ", {"Warning Timeout "}},
        {"answer split at every byte", [](Link& l) { l.sim.splitNext(QList<int>(12, 1)); }, true, "", {}},
        {"answer in 2, 7 and the rest", [](Link& l) { l.sim.splitNext({2, 7}); }, true, "", {}},
        // The terminal's unexpected frames are taken out whole and the ACK
        // behind them is found.
        {"unknown token before the answer",
         [](Link& l) {
             instead(l, ZuriListSim::frame("VaNtUXYZ", QStringLiteral("??")) +
                            ZuriListSim::frame("VaNtUGET", QStringLiteral("PGM")) + ZuriListSim::frame("VaNtUACK"));
         },
         true, "", {}},
        {"a delay notice and the answer in one write",
         [](Link& l) { instead(l, ZuriListSim::frame("VaNtUDLY") + ZuriListSim::frame("VaNtUACK")); }, true, "", {}},
        // Its payload goes with it: the bytes behind are the next frame.
        {"a CAN carrying a payload",
         [](Link& l) {
             instead(l, ZuriListSim::frame("VaNtUCAN", QStringLiteral("xyz")) + ZuriListSim::frame("VaNtUACK"));
         },
         false, "Device error: operazione annullata dal terminale",
         {"Warning Device error: operazione annullata dal terminale"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link l;
        l.ready();
        c.cue(l);
        // A refusal, a cancel and a silence all return false and raise one Warning with the text
        // of LastError; the link stays connected in each case.
        EXPECT_EQ(l.ctl.SQLiteExecute(QStringLiteral("DELETE FROM lista")), c.result);
        EXPECT_EQ(l.ctl.Status(), S::Connected);
        EXPECT_EQ(l.ctl.LastError(), c.lastError);
        EXPECT_EQ(l.events, c.events);
        // The link goes on working: nothing is left to be misread.
        EXPECT_TRUE(l.ctl.SQLiteExecute(QStringLiteral("DELETE FROM lista")));
        EXPECT_TRUE(l.sim.connected());
    }
}

TEST_F(ZurilinkControlTest, ValuesAndParameters) {
    Link l;
    l.ready();
    EXPECT_EQ(l.ctl.DeviceGet(QStringLiteral("VER")), QStringLiteral("1.2"));
    EXPECT_EQ(l.ctl.LastGet(), QStringLiteral("1.2"));
    // A value the terminal does not know gives an empty text; LastError is what tells it from a
    // value that is really empty.
    EXPECT_EQ(l.ctl.DeviceGet(QStringLiteral("XYZ")), QString());
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Errore internoParam: XYZ"));
    EXPECT_TRUE(l.ctl.SetParam(QStringLiteral("A"), QStringLiteral("1")));
    // The length is big-endian and leaves out its own four bytes: eight for the token and three
    // for "A=1" make 11, or 0x0b, and the whole frame has 15. The size is passed explicitly
    // because a byte array built from the text alone would end at the first zero byte.
    EXPECT_EQ(l.sim.received().last().bytes, QByteArray("\x00\x00\x00\x0bVaNtUSETA=1", 15));
    EXPECT_TRUE(l.ctl.SendDelay());
}

// The article list goes out as statements in the terminal's own SQL; the
// simulated terminal runs them on its `lista`.
TEST_F(ZurilinkControlTest, ArticleListStatementsFillTheTerminalsList) {
    Link l;
    l.ready();
    EXPECT_TRUE(l.ctl.SQLiteExecute(QStringLiteral(
        "INSERT INTO 'lista' SELECT 'ABC123' AS 'codice', '' as 'subcode1', '' AS 'subcode2', 'ABC123' AS "
        "'barcode', 'L''ORIGINALE' AS 'descrizione', 0 as 'qta', 1.2 AS 'price', 1.2 AS 'real_price' UNION SELECT "
        "'X9', '','','X9', 'GOMMA',0,12,12 ")))
        << l.ctl.LastError().toStdString();
    // UNION joins two one-row selections into one insert, so a single statement adds both
    // articles.
    EXPECT_EQ(l.sim.countRows(), 2);
    // The doubled quote is how SQL writes one quote inside a text: the row stored is L'ORIGINALE.
    EXPECT_EQ(l.sim.countRows(QStringLiteral("WHERE descrizione = 'L''ORIGINALE' AND price = 1.2")), 1);
    // 0xf4 is 244: eight bytes of token and 236 of statement.
    EXPECT_EQ(l.sim.received()[0].bytes.left(12), QByteArray("\x00\x00\x00\xf4VaNtUSQL", 12));
    // A statement the terminal cannot run is refused, and said so.
    EXPECT_FALSE(l.ctl.SQLiteExecute(QStringLiteral("INSERT INTO nessuna VALUES (1)")));
    EXPECT_TRUE(l.ctl.LastError().startsWith(QLatin1String("Device error: no such table: nessuna")))
        << l.ctl.LastError().toStdString();
}

// The terminal asks for its counted list; the host starts the selection after
// its command handler has returned (as the bridge does, from a timer).
TEST_F(ZurilinkControlTest, CountedListArrivesByteForByte) {
    Link l;
    l.ready();
    l.fillLista();
    // Both rows travel in one frame, which separates what happens for each row from what happens
    // for each frame.
    l.sim.setRowsPerFrame(2);
    bool selected = false;
    l.onCmd = [&](tEventArg& e) {
        if (e.InMsg != QLatin1String("TXLISTA")) return;
        // Started from a timer so that the handler returns first: the ACK for TXLISTA must leave
        // before the selection's own frames, as the first entry of the wire list shows.
        QTimer::singleShot(10, &l.ctl, [&] {
            selected = l.ctl.SQLiteSelect(kTxSelect, QStringLiteral("SF"));
        });
    };
    int rows = 0;
    l.onRow = [&](tEventArg&) {
        // A DLY went out before each row was handed to the host.
        ++rows;
        // The DLY crosses the loopback, so the terminal may see it a little after the row is
        // raised here; the wait allows for that without losing the count.
        EXPECT_TRUE(QTest::qWaitFor([&] { return l.sim.receivedOf("VaNtUDLY").size() == rows; }, 30000));
    };
    l.sim.sendCommand(QStringLiteral("TXLISTA"));
    // EOTRcv is raised while the selection is still running inside this wait. The condition is
    // looked at again only once the selection has returned, so selected is set by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.events.contains(QStringLiteral("EOTRcv")); }, 30000));
    EXPECT_TRUE(selected) << l.ctl.LastError().toStdString();
    // Two rows came in one frame, and Progress follows once, after both. With one row to a frame
    // it follows each row.
    EXPECT_EQ(l.events, QStringList({"CmdRcv TXLISTA", "RxRecord \"ABC123\";2.5;1.2", "RxRecord \"X9\";12;0.5",
                                     "Progress 25", "EOTRcv"}));
    QList<QByteArray> wire;
    for (const auto& r : l.sim.received()) wire << r.bytes;
    // The statement has 47 characters, and with the token's eight that makes 55, or 0x37. The two
    // fields-format letters make 10, or 0x0a. Each row costs a DLY, but the frame holding both is
    // acknowledged once.
    EXPECT_EQ(wire, QList<QByteArray>({
                        QByteArray("\x00\x00\x00\x08VaNtUACK", 12),
                        QByteArray("\x00\x00\x00\x37VaNtUSELSELECT codice,qta,price FROM lista WHERE qta>0;", 59),
                        QByteArray("\x00\x00\x00\x0aVaNtUFLDSF", 14),
                        QByteArray("\x00\x00\x00\x08VaNtUDLY", 12),
                        QByteArray("\x00\x00\x00\x08VaNtUDLY", 12),
                        QByteArray("\x00\x00\x00\x08VaNtUACK", 12),
                    }));
    EXPECT_EQ(l.ctl.Status(), S::Connected);
    EXPECT_EQ(l.ctl.lbOp2->text(), QStringLiteral("25"));
}

TEST_F(ZurilinkControlTest, SelectionsThatEndBadly) {
    struct Case {
        const char* name;
        std::function<void(Link&)> cue;
        QStringList events;
        QStringList lastFrames; // the last frames the terminal received
    };
    // Rows come one to a frame here. When the host refuses a row, ERR or CAN takes the place of
    // the ACK and no Progress or Warning is raised, since the host knows already. When the
    // terminal breaks off, the first row has been acknowledged and counted, and the reason arrives
    // as a Warning.
    const QList<Case> cases = {
        {"host cannot store a row",
         [](Link& l) {
             l.onRow = [](tEventArg& e) {
                 e.ResultPkt = tResultPkt::rpErr;
                 e.OutMsg = QStringLiteral("riga non salvata");
             };
         },
         {"RxRecord \"ABC123\";2.5;1.2"},
         {"DLY", "ERR riga non salvata"}},
        {"host cancels at a row",
         [](Link& l) { l.onRow = [](tEventArg& e) { e.ResultPkt = tResultPkt::rpCan; }; },
         {"RxRecord \"ABC123\";2.5;1.2"},
         {"DLY", "CAN"}},
        {"terminal cancels after the first row", [](Link& l) { l.sim.cancelSelectionAfter(1); },
         {"RxRecord \"ABC123\";2.5;1.2", "Progress 12", "CANRcv",
          "Warning Device error: operazione annullata dal terminale"},
         {"DLY", "ACK"}},
        {"terminal fails after the first row",
         [](Link& l) { l.sim.errSelectionAfter(1, QStringLiteral("disco pieno")); },
         {"RxRecord \"ABC123\";2.5;1.2", "Progress 12", "Warning Device error: disco pieno"},
         {"DLY", "ACK"}},
        {"silence after the first row", [](Link& l) { l.silentAt("VaNtUACK"); },
         {"RxRecord \"ABC123\";2.5;1.2", "Progress 12", "Warning Timeout "},
         {"DLY", "ACK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link l;
        l.ready();
        l.fillLista();
        c.cue(l);
        EXPECT_FALSE(l.ctl.SQLiteSelect(kTxSelect, QStringLiteral("SF")));
        EXPECT_EQ(l.ctl.Status(), S::Connected);
        EXPECT_EQ(l.events, c.events);
        // The last frame can still be on its way when the selection returns. The 2 stands for the
        // SEL and FLD frames that open it, which the comparison below skips.
        ASSERT_TRUE(QTest::qWaitFor([&] { return l.sim.receivedText().size() >= 2 + c.lastFrames.size(); }, 30000));
        EXPECT_EQ(l.sim.receivedText().mid(2), c.lastFrames);
        // The next selection starts from a clean state.
        l.onRow = {};
        l.events.clear();
        EXPECT_TRUE(l.ctl.SQLiteSelect(kTxSelect, QStringLiteral("SF"))) << l.ctl.LastError().toStdString();
    }
}

TEST_F(ZurilinkControlTest, RowsToAFileInTheWorkstationsCodePage) {
    QTemporaryDir dir;
    Link l;
    l.ready();
    l.fillLista();
    // Adds a row with an accented letter, which shows the encoding, and makes three selected rows,
    // so that they need more than one frame.
    ASSERT_TRUE(l.sim.exec(QStringLiteral("INSERT INTO lista (codice, qta, price) VALUES ('pi\u00f9', 1, 2)")));
    l.sim.setRowsPerFrame(2);
    const QString file = dir.filePath(QStringLiteral("righe.csv"));
    ASSERT_TRUE(l.ctl.SQLiteSelectCSV(kTxSelect, QStringLiteral("SF"), file)) << l.ctl.LastError().toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The accented letter is the single byte F9, where UTF-8 would take two, and each row ends
    // with CR LF, the last one included. The file is compared as bytes so that no decoding hides a
    // difference.
    EXPECT_EQ(f.readAll(), QByteArray("\"ABC123\";2.5;1.2\r\n\"X9\";12;0.5\r\n\"pi\xf9\";1;2\r\n"));
    // Rows written to the file are not also raised to the host.
    EXPECT_FALSE(l.events.contains(QStringLiteral("RxRecord \"ABC123\";2.5;1.2")));
}

TEST_F(ZurilinkControlTest, TerminalCommandsAreAnsweredAfterTheHandler) {
    struct Case {
        const char* name;
        tResultPkt answer;
        QString outMsg;
        QString frame;
    };
    const QList<Case> cases = {
        {"accepted", tResultPkt::rpAck, "", "ACK"},
        {"refused", tResultPkt::rpCan, "", "CAN"},
        {"failed with a reason", tResultPkt::rpErr, "no", "ERR no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Link l;
        l.ready();
        l.onCmd = [&](tEventArg& e) {
            // Nothing has gone out while the handler runs.
            QTest::qWait(50);
            EXPECT_TRUE(l.sim.received().isEmpty());
            // The handler's choice is read after it returns: ResultPkt picks the kind of frame,
            // and in the rpErr case OutMsg becomes its text.
            e.ResultPkt = c.answer;
            e.OutMsg = c.outMsg;
        };
        l.sim.sendCommand(QStringLiteral("RXLISTA"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !l.sim.received().isEmpty(); }, 30000));
        EXPECT_EQ(l.sim.receivedText(), QStringList({c.frame}));
        EXPECT_EQ(l.events, QStringList({"CmdRcv RXLISTA"}));
        EXPECT_EQ(l.ctl.Status(), S::Connected);
    }
}

TEST_F(ZurilinkControlTest, ABadLengthDropsTheConnection) {
    // Three lengths that no frame can have here: 3 is less than the eight bytes of a token,
    // 0x80000000 would be negative in a signed 32-bit integer, and the last is 16 MiB plus one
    // byte.
    for (quint32 n : {3u, 0x80000000u, 16u * 1024u * 1024u + 1u}) {
        SCOPED_TRACE(n);
        Link l;
        l.ready();
        QByteArray raw(4, '\0');
        // Writes the length by hand, highest byte first, because the terminal's own framing would
        // produce only correct ones.
        raw[0] = char(n >> 24);
        raw[1] = char((n >> 16) & 0xFF);
        raw[2] = char((n >> 8) & 0xFF);
        raw[3] = char(n & 0xFF);
        l.sim.sendRaw(raw + "VaNtURIG");
        ASSERT_TRUE(QTest::qWaitFor([&] { return l.events.contains(QStringLiteral("Disconnected")); }, 30000));
        EXPECT_EQ(l.ctl.Status(), S::Idle);
        // The number is reported unsigned: 0x80000000 reads 2147483648.
        EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Device error: lunghezza del frame non valida (%1)").arg(n));
        EXPECT_EQ(l.ctl.socketState(), 0);
        // A new connection works.
        EXPECT_TRUE(l.ctl.OpenConn()) << l.ctl.LastError().toStdString();
        EXPECT_EQ(l.ctl.Status(), S::Connected);
    }
}

TEST_F(ZurilinkControlTest, ConnectionDroppedDuringAWait) {
    Link l;
    l.ready();
    // The terminal hangs up when the statement reaches it, so the loss falls inside the wait for
    // the answer.
    l.sim.dropOnNext();
    EXPECT_FALSE(l.ctl.SQLiteExecute(QStringLiteral("DELETE FROM lista")));
    // Two warnings come from one loss: first the socket's, then that of the send which finds the
    // link idle. LastError keeps the later one.
    EXPECT_EQ(l.events, QStringList({"Disconnected", "Warning Errore Winsock: Disconnessione dal server",
                                     "Warning Stato sistema non valido (SendString, stato:  1)"}));
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Stato sistema non valido (SendString, stato:  1)"));
    EXPECT_EQ(l.ctl.Status(), S::Idle);
    EXPECT_TRUE(l.ctl.lbRemotePgm->text().isEmpty());
    // The lost socket is not closed until the host closes it.
    EXPECT_FALSE(l.ctl.OpenConn());
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Socket per la connessione non disponibile socket in chiusura"));
    // Frees the lost socket; until then OpenConn refuses, and with this call the same control can
    // connect again.
    l.ctl.CloseConn();
    EXPECT_TRUE(l.ctl.OpenConn());
}

TEST_F(ZurilinkControlTest, ConnectionDroppedWhileIdleIsAWarningOnly) {
    Link l;
    l.ready();
    l.sim.disconnectClient();
    // Waits for both events, because the list is compared as a whole and the warning comes second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.events.size() >= 2; }, 30000));
    EXPECT_EQ(l.events, QStringList({"Disconnected", "Warning Disconnessione dal server"}));
    // No call was waiting for an answer, so no operation failed: the loss is told by the Warning
    // and the label, and LastError stays empty.
    EXPECT_EQ(l.ctl.LastError(), QString());
    EXPECT_EQ(l.ctl.lbOp1->text(), QStringLiteral("Disconnesso"));
}

TEST_F(ZurilinkControlTest, AFailedAnswerInsideTheDataHandlerIsReported) {
    Link l;
    l.ready();
    // The host closes the link from the command's handler: the ACK cannot go.
    l.onCmd = [&](tEventArg&) { l.ctl.CloseConn(); };
    l.sim.sendCommand(QStringLiteral("RXLISTA"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return l.ctl.LastError().startsWith(QLatin1String("Errore Winsock: ")); }, 30000));
    EXPECT_EQ(l.ctl.Status(), S::Idle);
}

TEST_F(ZurilinkControlTest, PropertyRules) {
    Link l;
    EXPECT_EQ(l.ctl.Status(), S::Idle);
    EXPECT_EQ(l.ctl.Timeout(), 10);
    // A value of zero or less is refused with a message and the old one stays in force.
    l.ctl.setTimeout(0);
    EXPECT_EQ(l.ctl.Timeout(), 10);
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Valore non valido: Timeout"));
    l.ctl.setTimeout(-3);
    EXPECT_EQ(l.ctl.Timeout(), 10);
    l.ctl.setTimeout(3);
    EXPECT_EQ(l.ctl.Timeout(), 3);

    // From here on the link is open, and the setters for port and address must leave their values
    // alone and say why.
    l.ready();
    const int32_t port = l.ctl.RemotePort();
    l.ctl.setRemotePort(1);
    EXPECT_EQ(l.ctl.RemotePort(), port);
    EXPECT_EQ(l.ctl.LastError(),
              QStringLiteral("Impossibile modificare la porta di comunicazione del server: socket non pronto"));
    l.ctl.setRemoteHostIP(QStringLiteral("10.0.0.1"));
    EXPECT_EQ(l.ctl.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(l.ctl.LastError(),
              QStringLiteral("Impossibile modificare l'indirizzo del server: socket non pronto"));
    EXPECT_FALSE(l.ctl.OpenConn());
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Socket per la connessione non disponibile"));
    // A selection needs a free link.
    l.ctl.SendCmdAsync(QStringLiteral("X"), QString());
    EXPECT_FALSE(l.ctl.SQLiteSelect(kTxSelect, QStringLiteral("SF")));
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Stato sistema non valido"));

    l.ctl.CloseConn();
    // With no connection the statement fails at once, before a wait could begin.
    EXPECT_FALSE(l.ctl.SQLiteExecute(QStringLiteral("DELETE FROM lista")));
    EXPECT_EQ(l.ctl.LastError(), QStringLiteral("Connessione non attiva"));
}

TEST_F(ZurilinkControlTest, SavedProperties) {
    ZuriConnGui ctl;
    // Only values that differ from the defaults are written, so an untouched control saves
    // nothing.
    EXPECT_TRUE(ctl.WriteProperties().isEmpty());
    ctl.ReadProperties({{"BackColor", 255}, {"BorderSize", 0}, {"RemoteHostIP", "10.1.1.5"}, {"RemotePort", 4000},
                        {"Timeout", 0}});
    EXPECT_EQ(ctl.ZuriConnBackColor(), 255);
    EXPECT_EQ(ctl.BorderSize(), 0);
    EXPECT_EQ(ctl.RemoteHostIP(), QStringLiteral("10.1.1.5"));
    EXPECT_EQ(ctl.RemotePort(), 4000);
    EXPECT_EQ(ctl.Timeout(), 0); // read without the property's rules
    const QVariantMap bag = ctl.WriteProperties();
    EXPECT_EQ(bag.value("RemotePort").toInt(), 4000);
    EXPECT_EQ(bag.value("BorderSize").toInt(), 0);
    // All five values read above differ from the defaults, so all five are saved, the time-out of
    // 0 among them.
    EXPECT_EQ(bag.size(), 5);
}

} // namespace
} // namespace bn::zurilink
