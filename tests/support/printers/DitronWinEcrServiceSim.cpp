/*
 * Polls for a command file, runs its text as a script and leaves the answers as files in the same
 * shared folder tree. One thread, started by the constructor and joined by the destructor, does
 * the work: gira() reads the file and picks a cue, esegui() records the script and writes the
 * answers, and only then is the command file deleted. The calls a test makes share the cues, the
 * record and the answer values with that thread, under m_mutex.
 */
#include "tests/support/printers/DitronWinEcrServiceSim.h"

#include "base/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <thread>

namespace bn::test {

class DitronWinEcrServiceSim::Stato {
public:
    Stato(QString fileComandi, QString locale, QString servizio)
        : m_file(std::move(fileComandi)), m_locale(std::move(locale)), m_servizio(std::move(servizio)) {
        // The error file sits beside the command file: "/a/cmd.txt" gives "/a/cmd.err". A copy is
        // edited because replace() changes the string in place.
        m_errore = QString(m_file).replace(QStringLiteral(".txt"), QStringLiteral(".err"));
        // The two roots are kept in fixed forms, m_locale with a closing "/" and m_servizio with
        // no closing separator; locale() cuts and joins paths on that basis.
        if (!m_locale.endsWith(QLatin1Char('/'))) m_locale += QLatin1Char('/');
        while (m_servizio.endsWith(QLatin1Char('\\')) || m_servizio.endsWith(QLatin1Char('/')))
            m_servizio.chop(1);
    }

    // The thread's loop. Only the first cue in the list is looked at: if its `contiene` is not a
    // whole line of the script, the script runs normally and the cues behind it wait.
    void gira() {
        while (!m_fine) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!QFile::exists(m_file)) continue;
            QFile f(m_file);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray dati = f.readAll();
            f.close();
            Cue cue;
            {
                QMutexLocker l(&m_mutex);
                if (!m_cue.empty() &&
                    (m_cue.front().contiene.isEmpty() ||
                     fromCp1252(dati).split(QStringLiteral("\r\n")).contains(m_cue.front().contiene)))
                    cue = m_cue.front();
            }
            // The file stays and the cue is not used up, so this repeats on each pass, whatever
            // `volte` says, until azzera() drops the cue.
            if (cue.guasto == Guasto::Assente) continue;
            if (cue.guasto == Guasto::Lento) {
                // The wait is outside the lock, so a test can still use the setters and getters.
                // What runs afterwards is the text read before the wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(cue.ritardoMs));
                if (!QFile::exists(m_file)) { // withdrawn meanwhile
                    // A withdrawn script uses up the cue but is neither recorded nor executed.
                    consuma();
                    continue;
                }
            }
            // Its answers are in place before the file goes: the driver looks
            // for them once it sees the file gone.
            esegui(dati, cue);
            if (cue.guasto != Guasto::Nessuno) consuma();
            QFile::remove(m_file);
        }
    }

    // Counts one use of the first cue: with `volte` 2 the first call leaves 1 and the second
    // removes it, while -1 is never counted down. The list can be empty here because azzera() may
    // run during a script.
    void consuma() {
        QMutexLocker l(&m_mutex);
        if (m_cue.empty()) return;
        if (m_cue.front().volte > 0 && --m_cue.front().volte == 0) m_cue.removeFirst();
    }

    // A path of a script, as this computer reaches it. A service on a
    // system of "/" paths takes a backslash as part of a file's name.
    QString locale(const QString& servizio) const {
        if (m_servizio.startsWith(QLatin1Char('/'))) {
            // With "/srv/x" as the root, "/srv/x/out/a.txt" becomes m_locale + "out/a.txt"; a path
            // outside the root is returned unchanged.
            const QString radice = m_servizio + QLatin1Char('/');
            return servizio.startsWith(radice) ? m_locale + servizio.mid(radice.size()) : servizio;
        }
        // With "C:\x" as the root, "C:\x\out\a.txt" loses the root, turns its backslashes and
        // drops the leading "/", giving m_locale + "out/a.txt".
        QString p = servizio;
        if (p.startsWith(m_servizio)) p = p.mid(m_servizio.size());
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (p.startsWith(QLatin1Char('/')))
            p.remove(0, 1);
        return m_locale + p;
    }

    // Replaces the file's whole content, one CRLF after each row, and creates missing folders
    // first. An empty list leaves an empty file; a file that cannot be opened is skipped silently.
    static void scrivi(const QString& percorso, const QStringList& righe) {
        QDir().mkpath(QFileInfo(percorso).absolutePath());
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        for (const QString& r : righe)
            f.write(toCp1252(r) + "\r\n");
    }

    void esegui(const QByteArray& dati, const Cue& cue) {
        const QStringList righe = fromCp1252(dati).split(QStringLiteral("\r\n"));
        bool chiusa = false;
        QString riferimento;
        {
            QMutexLocker l(&m_mutex);
            m_script << dati;
            // A script that ends in the error file closes no receipt. Otherwise the closing line
            // must match in full, and several of them still count as one receipt.
            if (cue.guasto != Guasto::FileErrore)
                for (const QString& r : righe)
                    if (r == QLatin1String("inp term = TSCHIUTRA")) chiusa = true;
            if (chiusa) {
                ++m_documento;
                // Closure 12 and document 1 give "00120001".
                riferimento = QStringLiteral("%1%2")
                                  .arg(m_chiusura, 4, 10, QLatin1Char('0'))
                                  .arg(m_documento, 4, 10, QLatin1Char('0'));
                m_ricevute << riferimento;
            }
        }
        if (cue.guasto == Guasto::FileErrore) {
            scrivi(m_errore, cue.testo.split(QStringLiteral("\r\n")));
            return;
        }
        // The receipt above is already counted, so the driver sees silence for a sale that went
        // through.
        if (cue.guasto == Guasto::SenzaRisposta) return;
        // A quote inside a file name is doubled: FILE='a''b.txt' names a'b.txt.
        static const QRegularExpression file(QStringLiteral("(?:FILE|file)='((?:[^']|'')*)'"));
        for (const QString& r : righe) {
            const auto m = file.match(r);
            if (!m.hasMatch()) continue;
            const QString percorso = locale(m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
            // Taken again for each row; the earlier lock has ended with its block, which matters
            // because QMutex is not recursive.
            QMutexLocker l(&m_mutex);
            // The comma keeps CODICE=1 from also matching 10 and 19.
            if (r.startsWith(QLatin1String("INFO CODICE=1,")))
                scrivi(percorso, {m_matricola});
            else if (r.startsWith(QLatin1String("INFO CODICE=19,")))
                scrivi(percorso, {QString::number(m_statoRT)});
            else if (r.startsWith(QLatin1String("INFO CODICE=10,")))
                scrivi(percorso, {QStringLiteral("%1%2")
                                      .arg(m_chiusura, 4, 10, QLatin1Char('0'))
                                      .arg(m_documento, 4, 10, QLatin1Char('0'))});
            else if (r.startsWith(QLatin1String("LEGGI NF=3")))
                scrivi(percorso, m_iva);
            else if (r.startsWith(QLatin1String("LEGGI NF=1")))
                scrivi(percorso, m_reparti);
            else if (r.startsWith(QLatin1String("DGFE DATAI")))
                scrivi(percorso, m_giornale);
        }
    }

    QMutex m_mutex;
    QList<Cue> m_cue;
    QList<QByteArray> m_script;
    QStringList m_ricevute;
    QString m_matricola = QStringLiteral("96DTR012345");
    int m_statoRT = 1;
    int m_chiusura = 12, m_documento = 0;
    QStringList m_iva, m_reparti, m_giornale;
    // Atomic because the destructor sets it without taking m_mutex.
    std::atomic<bool> m_fine{false};
    QString m_file, m_errore, m_locale, m_servizio;
    std::thread m_thread;
};

DitronWinEcrServiceSim::DitronWinEcrServiceSim(const QString& fileComandi, const QString& locale,
                                               const QString& servizio)
    : m_stato(std::make_shared<Stato>(fileComandi, locale, servizio)) {
    // A raw pointer is enough for the thread, since the destructor joins it before m_stato is
    // released.
    m_stato->m_thread = std::thread([s = m_stato.get()] { s->gira(); });
}

DitronWinEcrServiceSim::~DitronWinEcrServiceSim() {
    m_stato->m_fine = true;
    // Waits for the pass in progress, a Lento delay included. Destroying a thread still joinable
    // would end the program.
    m_stato->m_thread.join();
}

void DitronWinEcrServiceSim::guasta(const Cue& cue) {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_cue << cue;
}

// Numbering, serial number, status and tables keep their values.
void DitronWinEcrServiceSim::azzera() {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_cue.clear();
    m_stato->m_script.clear();
    m_stato->m_ricevute.clear();
}

void DitronWinEcrServiceSim::impostaMatricola(const QString& m) {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_matricola = m;
}

void DitronWinEcrServiceSim::impostaStatoRT(int stato) {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_statoRT = stato;
}

void DitronWinEcrServiceSim::impostaTabelle(const QStringList& iva, const QStringList& reparti,
                                            const QStringList& giornale) {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_iva = iva;
    m_stato->m_reparti = reparti;
    m_stato->m_giornale = giornale;
}

// The next receipt closed takes the number after this one: 12 and 41 lead to "00120042".
void DitronWinEcrServiceSim::impostaUltimo(int chiusura, int documento) {
    QMutexLocker l(&m_stato->m_mutex);
    m_stato->m_chiusura = chiusura;
    m_stato->m_documento = documento;
}

QList<QByteArray> DitronWinEcrServiceSim::script() const {
    QMutexLocker l(&m_stato->m_mutex);
    return m_stato->m_script;
}

QStringList DitronWinEcrServiceSim::ricevute() const {
    QMutexLocker l(&m_stato->m_mutex);
    return m_stato->m_ricevute;
}

} // namespace bn::test
