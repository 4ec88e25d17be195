/*
 * Supplies the RT driver with its network transport: connecting to the register, framing commands,
 * and reading and writing the socket. The constructor connects first and reads the remaining
 * settings afterwards; if the operator gives up, the program goes on and apri tries again.
 * m_connesso carries that outcome from one to the other.
 */
#include "register/drivers/olivetti/OLIVETTIELAGESRT_IP.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace bn {

namespace {
// The hourglass while the start-up reads and connects, where there is a screen.
void clessidra(bool mostra) {
    // Qt stacks override cursors, so each call with true needs one with false. Without a GUI
    // application there is no cursor to change.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (mostra)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
} // namespace

// Leaves out the program name; without an application object the result is empty.
QString OLIVETTIELAGESRT_IP::rigaComandoProgramma() {
    if (!QCoreApplication::instance()) return QString();
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

OLIVETTIELAGESRT_IP::OLIVETTIELAGESRT_IP(const QString& rigaComando) : OlivettiRtDriver(36, true) {
    const bool avvisi = olivetti::rt::messaggiAvvio(rigaComando);
    if (avvisi) MsgBoxSistema(QStringLiteral("Inizio lettura INI"), mb::OKOnly);
    clessidra(true);
    m_socket.setMaxReadIdleMs(iniNumero("MAXREADIDLEMS", "5000"));
    // Repeats until the register answers or the operator declines. The hourglass comes off before
    // each question and goes back on afterwards, on both paths, so that the single restore at the
    // end balances it.
    for (;;) {
        m_connesso = m_socket.connetti(gIPRDC, gPortIPRDC, kAttesaConnessione);
        if (m_connesso) break;
        clessidra(false);
        if (MsgBoxSistema(QStringLiteral("Non riesco a collegarmi al registratore di cassa. Riprovo?"),
                          mb::YesNo, QStringLiteral("Tillbox2")) != mb::Yes) {
            MsgBoxSistema(
                QStringLiteral(
                    "Tillbox2 prosegue ugualmente, ma potrebbe non essere in grado di emettere scontrini"),
                mb::OKOnly);
            clessidra(true);
            break;
        }
        clessidra(true);
        AttesaRegCassa(20);
    }
    leggiImpostazioni();
    clessidra(false);
    if (avvisi) MsgBoxSistema(QStringLiteral("Termine lettura INI"), mb::OKOnly);
}

OLIVETTIELAGESRT_IP::~OLIVETTIELAGESRT_IP() {
    m_socket.chiudi(kAttesaChiusura);
}

// Costs nothing once connected. Otherwise the old socket is closed and one attempt is made, with
// no question to the operator; failure returns 2.
int32_t OLIVETTIELAGESRT_IP::apri() {
    if (m_connesso) return rdc::Fatto;
    m_socket.chiudi(kAttesaChiusura);
    if (!m_socket.connetti(gIPRDC, gPortIPRDC, kAttesaConnessione)) return 2;
    m_connesso = true;
    return rdc::Fatto;
}

std::optional<QByteArray> OLIVETTIELAGESRT_IP::frame(const QString& comando, int numeroCampi,
                                                     const QStringList& campi) const {
    return olivetti::rt::frameRete(comando, numeroCampi, campi);
}

// Old bytes would be read as the start of the next answer, so they are taken out and go only to
// the log.
void OLIVETTIELAGESRT_IP::svuota() {
    if (!m_socket.datiDisponibili()) return;
    const QByteArray vecchi = m_socket.ricevi();
    log(QStringLiteral("Clean buffer: dati presenti"));
    dump(vecchi, true);
}

void OLIVETTIELAGESRT_IP::scrivi(const QByteArray& byte) {
    m_socket.invia(byte);
}

QByteArray OLIVETTIELAGESRT_IP::ricevi() {
    // Up to the read idle time, the window events running meanwhile. The
    // silence is measured by the clock the attempt's time-out reads: a
    // system timer that ends the wait a little early would leave the attempt
    // just short of its time-out and cost it a second whole wait.
    const int idleMs = m_socket.maxReadIdleMs();
    const float inizio = driver::inizioAttesa();
    const float idle = static_cast<float>(idleMs) / 1000.0f;
    do {
        const double restanti =
            (static_cast<double>(inizio) + static_cast<double>(idle) - Clock::secondsSinceMidnight()) *
            1000.0;
        // The lower bound gives the socket at least 1 ms. The upper one matters when the clock
        // passes midnight: from 86399 to 0 with an idle time of 5000, the remainder would come to
        // over 86 million ms and is cut to 5000.
        const int ms = std::clamp(static_cast<int>(std::ceil(restanti)), 1, std::max(idleMs, 1));
        if (m_socket.attendiDati(driver::quantoAttesa(ms), true)) return m_socket.ricevi();
        // A dropped connection brings nothing more: the attempt's own checks go on.
        if (!m_socket.connesso()) break;
    } while (idleMs > 0 && !TimeoutScaduto(inizio, idle));
    return QByteArray();
}

void OLIVETTIELAGESRT_IP::pausa() {
    AttesaRegCassa(10);
}

QString OLIVETTIELAGESRT_IP::testoFuoriSequenza() const {
    return QStringLiteral("Errore di protocollo [2] (Ricevuta risposta fuori sequenza)");
}

// True only when LocMatricola is given and differs from this register's own m_matricola; an empty
// one counts as no difference.
bool OLIVETTIELAGESRT_IP::matricolaNelReso(const QString& LocMatricola) const {
    return !LocMatricola.isEmpty() && LocMatricola != m_matricola;
}

void OLIVETTIELAGESRT_IP::pausaPrimaDellaChiusura() {
    AttesaRegCassa(500);
}

} // namespace bn
