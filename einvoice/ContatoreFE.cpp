/*
 * Hands out the next progressive from a counter in the application INI file that several processes
 * share. prendi() opens the lock file, waits until NUMLOCKED is not "Y" and the file lock is free,
 * then reads LASTNUMERATORE, increments it, writes it back and reads it again. The mark is written
 * and cleared while the file lock is held, so it is set after the lock is taken and cleared before
 * the lock goes. When the wait runs out the lock decides: if it can be taken, a remaining mark
 * belongs to a dead holder and is logged; if not, no number is given.
 */
#include "einvoice/ContatoreFE.h"

#include "einvoice/FormatoXml.h"

#include "core/IniFile.h"
#include "core/LogFile.h"
#include "core/ProgramState.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bn::fe {

namespace {

const QString kSezione = QStringLiteral("FATTURAELETTRONICA");

// An open-file-description lock on the lock file: it conflicts with every
// other open of the file, in this process too, and the system drops it when
// its holder dies.
class BloccoFile {
public:
    explicit BloccoFile(const QString& path) {
        // Shared as the INI file is: a workstation of another user in the
        // shop's group must be able to take it too.
        struct stat ini = {};
        // Takes the owner and group read and write bits of the INI file and adds read and write
        // for the owner: 0644 gives 0640, 0664 gives 0660. Without an INI file it is 0600.
        const mode_t modo = ::stat(gIniApp.toLocal8Bit().constData(), &ini) == 0 ? (ini.st_mode & 0660) | 0600 : 0600;
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, modo);
        // The umask cuts the mode passed to open(), and an existing file ignores it, so the mode
        // is set again. The result is not checked, because fchmod() is refused to a user who does
        // not own the file.
        if (m_fd >= 0)
            ::fchmod(m_fd, modo);
        if (m_fd < 0)
            throw RuntimeError(err::PermissionDenied, QStringLiteral("Impossibile aprire ") + path);
    }
    ~BloccoFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BloccoFile(const BloccoFile&) = delete;
    BloccoFile& operator=(const BloccoFile&) = delete;

    // Does not wait: a lock held through another open makes it return false at once. Zero start
    // and length cover the whole file, whatever its size.
    bool prova() {
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        m_preso = ::fcntl(m_fd, F_OFD_SETLK, &fl) == 0;
        return m_preso;
    }
    void rilascia() {
        if (!m_preso)
            return;
        struct flock fl = {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        ::fcntl(m_fd, F_OFD_SETLK, &fl);
        m_preso = false;
    }
    // The text stays in the file after a release, so it names the last holder to register, living
    // or not.
    QString proprietario() const {
        char buf[256] = {};
        const ssize_t n = ::pread(m_fd, buf, sizeof buf - 1, 0);
        return n > 0 ? QString::fromUtf8(buf, static_cast<int>(n)).trimmed() : QString();
    }
    void registra() {
        const QByteArray chi = (QSysInfo::machineHostName() + QLatin1Char(' ') +
                                QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ') +
                                Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char('\n'))
                                   .toUtf8();
        // Emptied first, or a shorter line would leave the tail of the previous one behind it.
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, chi.constData(), static_cast<size_t>(chi.size()), 0) < 0)
            throw RuntimeError(err::PermissionDenied, QStringLiteral("Impossibile scrivere ") + ContatoreFE::fileBlocco());
    }

private:
    int m_fd = -1;
    bool m_preso = false;
};

// NUMLOCKED goes back to "N" on every path once "Y" was written.
class MarcaPresa {
public:
    MarcaPresa() { ScriviIniApp(QStringLiteral("NUMLOCKED"), QStringLiteral("Y"), kSezione); }
    ~MarcaPresa() {
        if (m_attiva)
            ScriviIniApp(QStringLiteral("NUMLOCKED"), QStringLiteral("N"), kSezione);
    }
    void rilascia() {
        // Cleared so that the destructor does not write "N" again: by then prendi() has let the
        // lock go, and the write could wipe the mark of the next holder.
        m_attiva = false;
        ScriviIniApp(QStringLiteral("NUMLOCKED"), QStringLiteral("N"), kSezione);
    }
    MarcaPresa(const MarcaPresa&) = delete;
    MarcaPresa& operator=(const MarcaPresa&) = delete;

private:
    bool m_attiva = true;
};

bool marcato() { return LeggiIniApp(QStringLiteral("NUMLOCKED"), QStringLiteral("N"), kSezione) == QLatin1String("Y"); }

void registraRecupero(const QString& proprietario) {
    clsLogFile log;
    log.setFileName(gDataPath + QStringLiteral("FatturaElettronica.log"));
    log.setActive(true);
    log.setSilent(true);
    log.setPrintTimeStamp(true);
    log.WriteLine(QStringLiteral("NUMLOCKED lasciato a Y da un processo terminato (") +
                      (proprietario.isEmpty() ? QStringLiteral("sconosciuto") : proprietario) +
                      QStringLiteral("): sbloccato"),
                  false, false);
}

} // namespace

ContatoreFE::ContatoreFE()
    : passoAttesa([] {
          if (QCoreApplication::instance())
              QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          QThread::msleep(20);
      }) {}

QString ContatoreFE::fileBlocco() { return gIniApp + QStringLiteral(".lck"); }

std::optional<QString> ContatoreFE::prendi() {
    ImpostaIniApp();
    BloccoFile blocco(fileBlocco());
    const QDateTime inizio = Clock::now();
    QElapsedTimer monotono;
    monotono.start();
    // The second limit, 11000 ms of monotonic time, ends the wait even if the program's clock
    // stands still or is set back.
    auto scaduto = [&] { return inizio.msecsTo(Clock::now()) >= kAttesaMs || monotono.elapsed() >= kAttesaMs + 1000; };

    bool preso = false;
    while (!scaduto()) {
        if (!marcato() && blocco.prova()) {
            // Marked meanwhile by a holder that is gone: the wait goes on.
            if (!marcato()) {
                preso = true;
                break;
            }
            blocco.rilascia();
        }
        passoAttesa();
    }
    if (!preso) {
        // A live holder keeps the lock file: the counter stays taken.
        if (!blocco.prova())
            return std::nullopt;
        // The holder is read here because registra() below overwrites its name.
        if (marcato())
            registraRecupero(blocco.proprietario());
    }
    blocco.registra();
    // Declared after the lock, so it is destroyed first: on an exception "N" is written while the
    // lock is still held.
    MarcaPresa marca;
    QString ultimo = LeggiIniApp(QStringLiteral("LASTNUMERATORE"), QStringLiteral("E0000"), kSezione);
    if (ultimo.isEmpty())
        ultimo = QStringLiteral("E0000");
    const QString successivo = IncrementaProgressivo(ultimo);
    ScriviIniApp(QStringLiteral("LASTNUMERATORE"), successivo, kSezione);
    // Read back so that a number that did not reach the file is not given out.
    if (LeggiIniApp(QStringLiteral("LASTNUMERATORE"), QString(), kSezione) != successivo)
        throw RuntimeError(err::PermissionDenied, QStringLiteral("Impossibile scrivere ") + gIniApp);
    marca.rilascia();
    blocco.rilascia();
    return successivo;
}

} // namespace bn::fe
