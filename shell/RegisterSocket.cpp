/*
 * Ties the socket's signals to the reply readers and keeps the program-wide reply state up to
 * date. On each arrival the globals are copied into a local reply struct, the reader works on
 * that, and the result is written back. Reading the socket takes its pending bytes away, so the
 * buffers in the globals are the only place where an unfinished reply survives until the next
 * arrival.
 */
#include "shell/RegisterSocket.h"

#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "shell/RegisterReplies.h"

#include <QCoreApplication>
#include <QTcpSocket>

namespace bn {
namespace {

void mostraErrore(const RuntimeError& e, const char* procedura) {
    MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") +
                      e.description() + QStringLiteral(") in ") + QString::fromLatin1(procedura),
                  mb::OKOnly);
}

} // namespace

RegisterSocket::RegisterSocket(QTcpSocket& socket, std::function<int32_t()> modello, QObject* parent)
    : QObject(parent), m_socket(socket), m_modello(std::move(modello)) {
    connect(&socket, &QTcpSocket::connected, this, &RegisterSocket::Winsock_Connect);
    connect(&socket, &QTcpSocket::readyRead, this, &RegisterSocket::Winsock_DataArrival);
    connect(&socket, &QTcpSocket::errorOccurred, this, &RegisterSocket::Winsock_Error);
    connect(&socket, &QTcpSocket::bytesWritten, this, &RegisterSocket::Winsock_SendComplete);
}

void RegisterSocket::Winsock_Connect() {
    gSocketConnesso = true;
}

void RegisterSocket::Winsock_DataArrival() {
    // The model is asked for at every arrival, so a change takes effect without reconnecting. An
    // empty function counts as model 0.
    const int32_t modello = m_modello ? m_modello() : 0;
    if (modello == 27)
        rispostaTcp("Winsock_DataArrival");
    else if (modello == 30)
        rispostaSoap();
}

void RegisterSocket::Winsock_Error() {
    rispostaTcp("Winsock_Error");
}

void RegisterSocket::Winsock_SendComplete() {
    // Pending events run inside this call, so other handlers, these included, can run before it
    // returns.
    QCoreApplication::processEvents();
}

void RegisterSocket::rispostaTcp(const char* procedura) {
    // Qt does not support exceptions leaving a slot, so a RuntimeError has to end here.
    try {
        RispostaTcp r{gBufferRispostaTCP, gStatoRispostaTCP};
        // The bytes are appended here, and the reader below gets an empty string, so that the log
        // shows the buffer before a leading ACK or NAK is removed.
        r.buffer += fromCp1252(m_socket.readAll());
        if (gLog) {
            ScriviLog(QStringLiteral("ricevuto..."), *gLog);
            DumpCaratteri(r.buffer, *gLog, false);
        }
        const bool ack = elaboraRispostaTcp(r, QString());
        gBufferRispostaTCP = r.buffer;
        gStatoRispostaTCP = r.stato;
        if (ack) m_socket.write(QByteArray(1, '\x06'));
    } catch (const RuntimeError& e) {
        mostraErrore(e, procedura);
    }
}

void RegisterSocket::rispostaSoap() {
    try {
        // The values follow the field order of RispostaSoap; swapping its two neighbouring QString
        // fields would still compile but mix up status and body.
        RispostaSoap r{gBufferSOAP, gStatoRispostaSOAP, gStatoHTTP, gCorpoSOAP, gEsitoSOAP};
        const QString arrivati = fromCp1252(m_socket.readAll());
        if (gDebugRegCassa && gLog) gLog->WriteLine(arrivati + QStringLiteral("\r\n"), false, false);
        // The globals take what was read so far even when reading it fails.
        struct Salva {
            RispostaSoap& r;
            ~Salva() {
                gBufferSOAP = r.buffer;
                gStatoRispostaSOAP = r.stato;
                gStatoHTTP = r.statoHttp;
                gCorpoSOAP = r.corpo;
                gEsitoSOAP = r.esito;
            }
        } salva{r};
        // When this throws, salva is destroyed before the catch block runs, so the globals are
        // already updated while the error box is up.
        elaboraRispostaSoap(r, arrivati);
    } catch (const RuntimeError& e) {
        mostraErrore(e, "Winsock_DataArrival");
    }
}

} // namespace bn
