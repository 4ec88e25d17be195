/*
 * Feeds raw reply text to the two reply readers, elaboraRispostaTcp and elaboraRispostaSoap, and
 * checks the state, buffer and extracted parts they leave in the reply struct. The SOAP tests pass
 * the text whole or in pieces, because a reader must carry its progress from one arrival to the
 * next. The last tests put a RegisterSocket between a loopback peer and the global reply
 * variables, where the model number decides which reader gets the bytes. Those globals outlive a
 * test, so the fixture resets them before it connects.
 */
#include "shell/RegisterReplies.h"

#include "base/RuntimeError.h"
#include "shell/RegisterSocket.h"
#include "tests/support/ScriptedMessages.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace bn {
namespace {

const QString ACK(QChar(6)), NAK(QChar(21)), ETX(QChar(3));

TEST(RegisterRepliesTcp, AckNakAndEtxAsTheyArrive) {
    struct Case {
        QString before, arrived;
        int32_t state;
        QString buffer;
        // Expected return value: true asks the caller to send an ACK back, which among these cases
        // happens for NAK alone.
        bool ackBack;
    } cases[] = {
        {"", ACK, kTcpAck, "", false},
        {"", NAK, kTcpNak, "", true},
        {"", ACK + "12" + ETX, kTcpAck, "12" + ETX, false}, // ACK is looked at first
        {"12", "34" + ETX + "5", kTcpEtx, "1234" + ETX + "5", false},
        {"", "abc", 0, "abc", false},
    };
    for (const Case& c : cases) {
        // The state starts at 0 and plain text such as "abc" leaves it there while still being
        // buffered. With "12" already held, the arrival "34", ETX, "5" gives "1234", ETX, "5":
        // nothing is cut at the ETX.
        RispostaTcp r{c.before, 0};
        EXPECT_EQ(elaboraRispostaTcp(r, c.arrived), c.ackBack);
        EXPECT_EQ(r.stato, c.state);
        EXPECT_EQ(r.buffer, c.buffer);
    }
}

QString reply200(const QString& body, const QString& ns = "soapenv:") {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<?xml version=\"1.0\"?><" + ns +
           "Envelope xmlns:soapenv=\"x\"><" + ns + "Body>" + body + "</" + ns + "Body></" + ns + "Envelope>";
}

TEST(RegisterRepliesSoap, ASuccessSplitOverArrivalsWaitsForTheClosingEnvelope) {
    const QString whole = reply200("<response success=\"true\" code=\"\" status=\"2\"/>");
    RispostaSoap r;
    // Five characters into the closing tag, so the second piece ends in "</soa". The end can be
    // found only by searching the accumulated buffer, not the latest piece.
    const qsizetype cut = whole.indexOf("</soapenv:Envelope>") + 5;
    elaboraRispostaSoap(r, whole.left(20));
    EXPECT_EQ(r.stato, kSoapRicezione);
    elaboraRispostaSoap(r, whole.mid(20, cut - 20));
    EXPECT_EQ(r.stato, kSoapRicezione);
    EXPECT_TRUE(r.corpo.isEmpty());
    elaboraRispostaSoap(r, whole.mid(cut));
    EXPECT_EQ(r.stato, kSoapRiuscita);
    EXPECT_TRUE(r.esito);
    EXPECT_EQ(r.buffer, whole);
    // The body's text starts at the second character after the body tag.
    EXPECT_EQ(r.corpo, "response success=\"true\" code=\"\" status=\"2\"/>");
}

TEST(RegisterRepliesSoap, ReadsSuccessAfterALineEndAndFailureOtherwise) {
    struct Case {
        QString reply;
        int32_t state;
        bool esito;
    } cases[] = {
        {reply200("\r\n<response success=\"true\"/>"), kSoapRiuscita, true},
        {reply200("\r\n<RESPONSE SUCCESS=\"true\"/>"), kSoapRiuscita, true},
        {reply200("<response success=\"false\"/>"), kSoapFallita, false},
        {reply200("\r\n<response success=\"TRUE\"/>"), kSoapFallita, false}, // the value compares exactly
        {reply200("<response success=\"true\"/>", "s:"), kSoapRiuscita, true},
        {reply200("<other/>"), kSoapFallita, false},
    };
    for (const Case& c : cases) {
        RispostaSoap r;
        elaboraRispostaSoap(r, c.reply);
        EXPECT_EQ(r.stato, c.state) << c.reply.toStdString();
        EXPECT_EQ(r.esito, c.esito) << c.reply.toStdString();
    }
}

TEST(RegisterRepliesSoap, AnErrorStatusEndsOnceItsHeaderBlockHasEnded) {
    RispostaSoap r;
    // One line end closes the last header but not the block. The status is published only when the
    // next arrival adds the empty line, and no closing envelope is needed.
    elaboraRispostaSoap(r, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n");
    EXPECT_EQ(r.stato, kSoapRicezione);
    EXPECT_TRUE(r.statoHttp.isEmpty());
    elaboraRispostaSoap(r, "\r\n");
    EXPECT_EQ(r.stato, kSoapFallita);
    EXPECT_EQ(r.statoHttp, "500");
    EXPECT_FALSE(r.esito);
}

TEST(RegisterRepliesSoap, AReplyBeyondSixteenBitPositionsFailsAsAnOverflow) {
    RispostaSoap r;
    // The filler puts every tag beyond 32767, the largest signed 16-bit value.
    const QString big = QString(40000, QLatin1Char('x')) + reply200("<response success=\"true\"/>");
    try {
        elaboraRispostaSoap(r, big);
        FAIL() << "no overflow";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

// The main window's socket against a peer on the loopback.
class RegisterSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        gSocketConnesso = false;
        gBufferRispostaTCP.clear();
        gStatoRispostaTCP = 0;
        gBufferSOAP.clear();
        gStatoRispostaSOAP = 0;
        gEsitoSOAP = false;
        gCorpoSOAP.clear();
        gStatoHTTP.clear();
        // The handler exists before the connection starts, so it can report it through
        // gSocketConnesso. The lambda reads modello at each call, which lets a test switch models
        // later.
        handler = std::make_unique<RegisterSocket>(socket, [this] { return modello; });
        socket.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(server.waitForNewConnection(5000));
        peer = server.nextPendingConnection();
        ASSERT_TRUE(QTest::qWaitFor([] { return gSocketConnesso; }, 30000));
    }
    void send(const QByteArray& bytes) {
        peer->write(bytes);
        peer->flush();
    }

    QTcpServer server;
    QTcpSocket socket;
    QTcpSocket* peer = nullptr;
    int32_t modello = 27;
    // Declared after the socket, so it is destroyed before the socket it works on.
    std::unique_ptr<RegisterSocket> handler;
};

TEST_F(RegisterSocketTest, ANakIsAnsweredWithAnAck) {
    send(QByteArray(1, 21));
    ASSERT_TRUE(QTest::qWaitFor([] { return gStatoRispostaTCP == kTcpNak; }, 30000));
    EXPECT_TRUE(gBufferRispostaTCP.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return peer->bytesAvailable() > 0; }, 30000));
    EXPECT_EQ(peer->readAll(), QByteArray(1, 6));
}

TEST_F(RegisterSocketTest, TheModelDecidesWhoReadsTheData) {
    modello = 30;
    send("HTTP/1.1 200 OK\r\n\r\n<s:Envelope><s:Body>\r\n<response success=\"true\"/></s:Body></s:Envelope>");
    ASSERT_TRUE(QTest::qWaitFor([] { return gStatoRispostaSOAP == kSoapRiuscita; }, 30000));
    EXPECT_TRUE(gEsitoSOAP);

    modello = 0; // another model: the data stay in the socket
    send("abc");
    ASSERT_TRUE(QTest::qWaitFor([this] { return socket.bytesAvailable() == 3; }, 30000));
    // Arrival alone proves little; these 50 ms of event processing give the handler the chance to
    // read the bytes, and all three must remain.
    QTest::qWait(50);
    EXPECT_EQ(socket.bytesAvailable(), 3);
    EXPECT_TRUE(gBufferRispostaTCP.isEmpty());
}

} // namespace
} // namespace bn
