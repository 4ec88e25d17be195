/*
 * Turns a command line into options and runs two passes on a SQLite file: a backup with optional
 * numbered rotation, and a compaction through VACUUM INTO. Both passes reach the user only through
 * the Interazione callbacks and answer an Esito that tells the caller whether to go on. The
 * compaction first locks the file for itself, then fills a sibling file and renames it over the
 * database while the locking connection is still open, so the order of its steps matters. Steps
 * that fail with a RuntimeError are mostly run through conRiprova, which turns the error into an
 * Abort, Retry or Ignore question.
 */
#include "tools/compattore/Compattazione.h"

#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "core/DatabaseBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>

#include <sqlite3.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <limits>
#include <map>

namespace bn::compattore {
namespace {

const QString kAzioneBackup = QStringLiteral("Esecuzione backup");

// The engine's own connection on the database, held for the whole pass.
class Presa {
public:
    ~Presa() { chiudi(); }
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not created. SQLite normally
    // hands back a handle even when the open fails, so m_db must still be closed then. Call it
    // once per object: a second call would overwrite the handle.
    bool apri(const QString& file) {
        return sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) ==
               SQLITE_OK;
    }
    // The text of the first column of the first row, or nothing on failure.
    bool valore(const char* sql, QString& out, const QVariantList& testi = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        for (int i = 0; i < testi.size(); ++i) {
            const QByteArray t = testi[i].toString().toUtf8();
            // SQL parameters count from 1, the list from 0. SQLITE_TRANSIENT makes SQLite copy the
            // bytes, because `t` is gone at the end of each turn.
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const int fine = sqlite3_finalize(st);
        return (rc == SQLITE_ROW || rc == SQLITE_DONE) && fine == SQLITE_OK;
    }
    QString errore() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }
    // Without a handle there is no code to ask for, so a general error stands in.
    int codice() const { return m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR; }
    void chiudi() {
        if (m_db) sqlite3_close_v2(m_db);
        // Clearing the handle lets the destructor run after an explicit chiudi() without closing
        // twice.
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

// The database is taken for this program alone. Leaving the write-ahead log
// needs every other connection closed, of this or any other process; then,
// in exclusive locking mode, the first write keeps the file locked against
// everybody until the connection closes. The journal mode found is
// answered so that it can be put back.
enum class Presa_ { Presa, InUso, NonDatabase };
Presa_ prendi(Presa& p, const QString& file, QString& modo) {
    // SQLite opens lazily, so success here says little about the content; the schema_version query
    // is the first real read and tells a locked file from one that is no database.
    if (!p.apri(file)) return Presa_::NonDatabase;
    QString v;
    if (!p.valore("PRAGMA schema_version", v)) return p.codice() == SQLITE_BUSY || p.codice() == SQLITE_LOCKED
                                                          ? Presa_::InUso
                                                          : Presa_::NonDatabase;
    if (!p.valore("PRAGMA journal_mode", modo)) return Presa_::InUso;
    QString nuovo;
    if (!p.valore("PRAGMA journal_mode=DELETE", nuovo) || nuovo.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        return Presa_::InUso;
    if (!p.valore("PRAGMA locking_mode=EXCLUSIVE", nuovo)) return Presa_::InUso;
    // The empty transaction makes the lock real. In exclusive locking mode COMMIT does not give it
    // back, so the file stays taken between the later steps.
    if (!p.valore("BEGIN EXCLUSIVE", nuovo)) return Presa_::InUso;
    if (!p.valore("COMMIT", nuovo)) return Presa_::InUso;
    return Presa_::Presa;
}

void lasciaModo(Presa& p, const QString& modo) {
    QString v;
    if (!modo.isEmpty() && modo.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        p.valore(QStringLiteral("PRAGMA journal_mode=%1").arg(modo).toLatin1().constData(), v);
}

// A missing file counts as removed, so leftovers can be cleared without a test beforehand.
bool rimuovi(const QString& file) {
    if (!QFileInfo::exists(file)) return true;
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(file);
}

QString testoErrore(const RuntimeError& e) {
    return QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
}

// Retries a step while the user answers Retry; false when the answer ends
// the program (Abort), true otherwise (done or Ignore); `fatto` tells which.
template <typename F> bool conRiprova(F&& passo, const std::function<QString(const RuntimeError&)>& testo,
                                      const Interazione& io, bool& fatto) {
    // Only RuntimeError is caught; other exceptions leave the loop and the pass. The step may run
    // several times, so it must be able to start over after a partial failure.
    while (true) {
        try {
            passo();
            fatto = true;
            return true;
        } catch (const RuntimeError& e) {
            const int r = io.chiedi(testo(e), mb::AbortRetryIgnore);
            if (r == mb::Retry) continue;
            fatto = false;
            // Any answer other than Retry and Abort counts as Ignore: the result is true with
            // `fatto` false, and the caller decides whether the rest makes sense without the step.
            return r != mb::Abort;
        }
    }
}

// Only the program's own switches begin a piece, so a folder written after
// "/BF " with the system's "/" stays whole.
bool eSwitch(const QString& lettere) {
    // The caller passes two trimmed characters, so "A" matches "/A" followed by a blank or the end
    // of the line, but not "/AB". The comparison heeds letter case.
    static const QStringList switches = {QStringLiteral("A"), QStringLiteral("BS"), QStringLiteral("BM"),
                                         QStringLiteral("BF"), QStringLiteral("CV")};
    return switches.contains(lettere);
}

} // namespace

double valoreNumerico(const QString& testo) {
    // Reads as far as the number goes: "7 copie" gives 7, "-.5" gives -0.5, and "1e5" gives 1
    // because exponents are not matched.
    static const QRegularExpression numero(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = numero.match(testo);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

std::vector<PezzoComando> SplitCommandString(const QString& riga) {
    std::vector<QString> pezzi;
    QString corrente;
    for (qsizetype i = 0; i < riga.size(); ++i) {
        const QChar c = riga[i];
        // In "/BM 5 /BF /srv/copie" the slash before "srv" follows a blank too, but "sr" is no
        // switch, so it stays in the folder. The pieces are "", "BM 5 " and "BF /srv/copie".
        if (c == QLatin1Char('/') && (i == 0 || riga[i - 1].isSpace()) && eSwitch(riga.mid(i + 1, 2).trimmed())) {
            pezzi.push_back(corrente);
            corrente.clear();
        } else {
            corrente += c;
        }
    }
    // The last piece has no slash after it to close it. Pushing it here also means the result
    // holds at least one piece, even for an empty line.
    pezzi.push_back(corrente);
    std::vector<PezzoComando> out;
    for (const QString& p : pezzi) {
        PezzoComando pc{(QStringLiteral("/") + p.left(2)).trimmed(), p.mid(2).trimmed()};
        // The test is on the unrounded number, so "/BM 0" becomes "7" while "/BM 0.3" passes
        // unchanged and is settled by opzioniDaComando after rounding.
        if (pc.sw == QLatin1String("/BM") && valoreNumerico(pc.valore) == 0) pc.valore = QStringLiteral("7");
        out.push_back(pc);
    }
    return out;
}

Opzioni opzioniDaComando(const QString& riga, const QString& cartellaProgramma) {
    Opzioni o;
    o.destBackup = QDir(cartellaProgramma).filePath(QStringLiteral("COMPACTBACKUP")) + QLatin1Char('/');
    const std::vector<PezzoComando> pezzi = SplitCommandString(riga);
    // Piece 0 is the text before the first switch. It was given a "/" like the others, so it could
    // look like a switch and must be skipped.
    for (size_t k = 1; k < pezzi.size(); ++k) {
        const PezzoComando& p = pezzi[k];
        if (p.sw == QLatin1String("/A")) {
            o.automatico = true;
        } else if (p.sw == QLatin1String("/BS")) {
            // Switches apply in the order written and the later one wins: "/BM 5 /BS" ends with
            // one copy.
            o.copia = true;
            o.numCopie = 1;
        } else if (p.sw == QLatin1String("/BM")) {
            o.copia = true;
            const double n = std::nearbyint(valoreNumerico(p.valore)); // halves to even
            // The range is tested before the cast, because converting a double that does not fit
            // an int16_t is undefined. "/BM 40000" sets `errore`, and the remaining switches are
            // still read.
            if (n > std::numeric_limits<int16_t>::max() || n < std::numeric_limits<int16_t>::min()) {
                o.errore = QStringLiteral("Errore 6: Overflow (/BM ") + p.valore + QLatin1Char(')');
                continue;
            }
            // Catches values that only rounding makes zero, such as 0.3. Negative numbers pass and
            // lead passoBackup to the single unnumbered copy.
            o.numCopie = n == 0 ? 7 : int16_t(n);
        } else if (p.sw == QLatin1String("/BF")) {
            // The root, or no folder at all, would scatter copies where
            // nobody looks for them.
            const QString cartella = QDir::cleanPath(p.valore);
            // The cleaned path serves only this test, so that spellings such as "//" or "/srv/.."
            // are recognised as the root. A refused value leaves the folder set so far.
            if (p.valore.isEmpty() || cartella == QLatin1String("/") || cartella == QLatin1String(".")) continue;
            o.destBackup = p.valore.endsWith(QLatin1Char('/')) ? p.valore : p.valore + QLatin1Char('/');
        } else if (p.sw == QLatin1String("/CV")) {
            o.converti = true;
        }
    }
    return o;
}

int16_t numeroCopie(const QString& testo, bool* ok) {
    // Rounds as "/BM" does, halves to the even number: 2.5 gives 2 and 3.5 gives 4. An
    // out-of-range number gives 0 with `ok` false, which tells it apart from a real 0.
    const double n = std::nearbyint(valoreNumerico(testo));
    const bool dentro = n <= std::numeric_limits<int16_t>::max() && n >= std::numeric_limits<int16_t>::min();
    if (ok) *ok = dentro;
    return dentro ? int16_t(n) : 0;
}

int numeroCopia(const QString& nomeFile, const QString& base) {
    const QString prefisso = base + QStringLiteral("_bck");
    if (!nomeFile.startsWith(prefisso) || !nomeFile.endsWith(QLatin1String(".db"))) return 0;
    // The 3 is the length of ".db". For base "negozio", "negozio_bck12.db" has 16 characters and
    // the prefix 11, so 16 - 11 - 3 = 2 characters remain: "12".
    const QString cifre = nomeFile.mid(prefisso.size(), nomeFile.size() - prefisso.size() - 3);
    // Refusing leading zeros gives each number a single file name, the one nomeCopia builds. Nine
    // digits at most keep the value within an int.
    static const QRegularExpression soloCifre(QStringLiteral("^[1-9][0-9]{0,8}$"));
    return soloCifre.match(cifre).hasMatch() ? cifre.toInt() : 0;
}

QString nomeCopia(const QString& base, int n) {
    return base + QStringLiteral("_bck") + QString::number(n) + QStringLiteral(".db");
}

Esito passoBackup(const QString& database, const QString& destBackup, int numCopie, const Interazione& io) {
    io.mostra(kAzioneBackup, QString());
    const QFileInfo info(database);
    // A missing database is passed over without a message, and the run continues.
    if (!info.isFile()) return Esito::Fatto;
    const QString nome = info.fileName();
    io.mostra(kAzioneBackup, nome);
    const QDir cartella(destBackup);
    // mkdir creates only the last folder of the path; its parent must exist. Fermato then leaves
    // the window open.
    if (!cartella.exists() && !QDir().mkdir(cartella.path())) {
        io.chiedi(QStringLiteral("Non è stato possibile creare il folder di backup. Selezionare un nuovo percorso e "
                                 "riavviare"),
                  mb::OKOnly);
        return Esito::Fermato;
    }
    bool fatto = false;
    const auto generico = [](const RuntimeError& e) {
        return QStringLiteral("Errore: ") + QString::number(e.number()) + QStringLiteral(": ") + e.description();
    };
    // Zero and negative counts land here as well. The copy has the database's own name, so each
    // run works on the same target.
    if (numCopie < 2) {
        const auto copia = [&] { copiaDatabase(database, cartella.filePath(nome)); };
        const auto testo = [&](const RuntimeError& e) {
            return testoErrore(e) + QStringLiteral(" - eseguendo backup di ") + nome;
        };
        if (!conRiprova(copia, testo, io, fatto)) return Esito::Interrotto;
        // An ignored failure still ends as Fatto. The yield lets a stop asked for during the copy
        // take effect before the next pass.
        return io.cedi() ? Esito::Fatto : Esito::Interrotto;
    }
    // Only the last extension is dropped: "negozio.v2.db" gives "negozio.v2".
    const QString base = info.completeBaseName();
    std::map<int, QString> copie; // by number, whatever the listing's order
    for (const QString& f : cartella.entryList(QDir::Files | QDir::Hidden)) {
        if (const int n = numeroCopia(f, base)) copie[n] = f;
    }
    std::vector<QString> lista;
    for (const auto& [n, f] : copie) lista.push_back(f);
    const auto rinomina = [&](const QString& da, int n) {
        const QString a = nomeCopia(base, n);
        // QFile::rename does not replace an existing file, so the target must be free. Renaming in
        // ascending order sees to that: distinct positive numbers put the copy at position n at
        // number n or higher, and lower targets have already been vacated.
        if (da == a) return;
        if (!QFile::rename(cartella.filePath(da), cartella.filePath(a)))
            throw RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file '%1'").arg(da));
    };
    // With copies 2, 5 and 9 and `numCopie` 5, the renames give 1, 2 and 3, and the new copy
    // becomes 4.
    if (int(lista.size()) < numCopie) {
        for (size_t k = 0; k < lista.size(); ++k) {
            if (!conRiprova([&] { rinomina(lista[k], int(k) + 1); }, generico, io, fatto)) return Esito::Interrotto;
        }
        const auto copia = [&] { copiaDatabase(database, cartella.filePath(nomeCopia(base, int(lista.size()) + 1))); };
        if (!conRiprova(copia, generico, io, fatto)) return Esito::Interrotto;
    } else {
        // With copies 1 to 5 and `numCopie` 3, copy 1 is deleted, 2 becomes 1, 3 becomes 2 and the
        // new copy is 3; copies 4 and 5 stay. The deletion comes first because it frees the number
        // the first rename needs.
        const auto cancella = [&] {
            if (!rimuovi(cartella.filePath(lista[0])))
                throw RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file '%1'").arg(lista[0]));
        };
        if (!conRiprova(cancella, generico, io, fatto)) return Esito::Interrotto;
        for (int k = 2; k <= numCopie; ++k) {
            // `k` is a position counted from 1, not the number in the file name. The branch
            // condition guarantees at least `numCopie` entries, so the index is valid.
            if (!conRiprova([&] { rinomina(lista[size_t(k) - 1], k - 1); }, generico, io, fatto))
                return Esito::Interrotto;
        }
        const auto copia = [&] { copiaDatabase(database, cartella.filePath(nomeCopia(base, numCopie))); };
        const auto testo = [&](const RuntimeError& e) {
            return testoErrore(e) + QStringLiteral(" - rinominando backup di ") + nome;
        };
        if (!conRiprova(copia, testo, io, fatto)) return Esito::Interrotto;
    }
    return io.cedi() ? Esito::Fatto : Esito::Interrotto;
}

namespace {

// The compacted file is made empty before the engine fills it, with the
// database's own mode and group: it takes the database's place, and the shop
// that kept the file to its user, or opened it to a group, keeps it so. Made
// for the user alone first, so it is never more open than the database.
bool preparaNuovo(const QString& database, const QString& nuovo) {
    struct stat db {};
    if (::stat(QFile::encodeName(database).constData(), &db) != 0) return false;
    // O_EXCL refuses an existing file, so any earlier one must be removed before each call. VACUUM
    // INTO accepts an existing target only while it is empty.
    const int fd = ::open(QFile::encodeName(nuovo).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) return false;
    if (::fchown(fd, static_cast<uid_t>(-1), db.st_gid) != 0) {
        // A group the user is not in cannot be given: the folder's stands.
    }
    // The mask drops the file-type bits: 0100640 becomes 0640. The mode comes after the group
    // because changing the group can clear special mode bits.
    const bool modo = ::fchmod(fd, db.st_mode & 07777) == 0;
    // The close stands first in the condition so that the descriptor is released even when the
    // mode could not be set. On failure the empty file remains for the caller to remove.
    return (::close(fd) == 0) && modo;
}

} // namespace

Esito passoCompattazione(const QString& database, bool automatico, const Interazione& io) {
    const QFileInfo info(database);
    if (!info.isFile()) return Esito::Fatto;
    const QString nome = info.fileName();
    // Both names lie beside the database, so the final rename stays within one folder.
    const QString cpy = database + QStringLiteral(".cpy");
    const QString nuovo = database + QStringLiteral(".new");
    const auto generico = [](const RuntimeError& e) { return testoErrore(e); };
    // The common way out for a file that cannot be compacted: it clears both side files, tells the
    // user unless the run is automatic, and still lets the run finish.
    const auto nonCompattato = [&] {
        rimuovi(cpy);
        rimuovi(nuovo);
        if (!automatico) io.chiedi(QStringLiteral("File ") + nome + QStringLiteral(" non compattato"), mb::OKOnly);
        return io.cedi() ? Esito::Fatto : Esito::Interrotto;
    };

    Presa presa;
    QString modo;
    switch (prendi(presa, database, modo)) {
    case Presa_::Presa: break;
    case Presa_::InUso:
        presa.chiudi();
        io.chiedi(QStringLiteral("Il file ") + nome +
                      QStringLiteral(" risulta attualmente in uso. Chiudere il programma che lo utilizza e ripetere "
                                     "la pulizia."),
                  mb::OKOnly);
        return io.cedi() ? Esito::Fatto : Esito::Interrotto;
    case Presa_::NonDatabase: presa.chiudi(); return nonCompattato();
    }
    // Every way out before the rename gives the file its journal back.
    struct Rilascio {
        // Declared after `presa`, so it is destroyed first and finds the connection still open.
        // The journal is restored before the close because that close gives up the lock.
        Presa& p;
        const QString& modo;
        bool sostituito = false;
        ~Rilascio() {
            if (!sostituito) lasciaModo(p, modo);
            p.chiudi();
        }
    } rilascio{presa, modo};

    // A failed step asks (not in automatic mode, where the file is passed
    // over); Abort ends the program.
    const auto passo = [&](auto&& f, bool& fatto) {
        // Automatic mode treats a failure like an unasked Ignore: true with `fatto` false.
        if (automatico) {
            try {
                f();
                fatto = true;
            } catch (const RuntimeError&) {
                fatto = false;
            }
            return true;
        }
        return conRiprova(f, generico, io, fatto);
    };
    bool fatto = false;

    io.mostra(QStringLiteral("Copia di sicurezza"), nome);
    const auto copiaSicurezza = [&] {
        // The file is ours alone and has no write-ahead log now: a plain
        // copy of it is whole.
        if (!rimuovi(cpy) || !copyWholeFile(database, cpy, FileAccess::Private))
            throw RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file '%1'").arg(cpy));
    };
    if (!passo(copiaSicurezza, fatto)) return Esito::Interrotto;
    // Without a safety copy the compaction is not attempted.
    if (!fatto) return io.cedi() ? Esito::Fatto : Esito::Interrotto;

    io.mostra(QStringLiteral("Eliminazione '.new'"), nome);
    if (!io.cedi()) return Esito::Interrotto;
    // The leftover must be gone, or preparaNuovo would fail on it. This question does not go
    // through passo and is put in automatic mode too.
    while (!rimuovi(nuovo) || QFileInfo::exists(nuovo)) {
        const int r = io.chiedi(QStringLiteral("Errore: non è stato possibile eliminare il file ") + nome +
                                    QStringLiteral(".new - Impossibile procedere alla compattazione di questo file"),
                                mb::AbortRetryIgnore);
        if (r == mb::Abort) return Esito::Interrotto;
        if (r != mb::Retry) return io.cedi() ? Esito::Fatto : Esito::Interrotto;
    }

    io.mostra(QStringLiteral("Pulizia database"), nome);
    if (!io.cedi()) return Esito::Interrotto;
    QString v;
    // The path is bound as a parameter, so quotes or blanks in it need no escaping.
    if (!preparaNuovo(database, nuovo) || !presa.valore("VACUUM INTO ?", v, {nuovo})) {
        const int codice = presa.codice();
        rimuovi(nuovo);
        // Trying again cannot cure a damaged or foreign file, so no Retry is offered.
        if (codice == SQLITE_NOTADB || codice == SQLITE_CORRUPT) return nonCompattato();
        const auto compatta = [&] {
            if (!preparaNuovo(database, nuovo) || !presa.valore("VACUUM INTO ?", v, {nuovo})) {
                // Removing the partial file before throwing is what lets the next attempt create
                // it again.
                rimuovi(nuovo);
                throw RuntimeError(presa.codice(), presa.errore());
            }
        };
        if (!automatico) {
            // The first failure is asked about here; only Retry leads to `compatta`, whose later
            // failures are asked about by passo.
            const int r = io.chiedi(generico(RuntimeError(codice, presa.errore())), mb::AbortRetryIgnore);
            if (r == mb::Abort) return Esito::Interrotto;
            if (r != mb::Retry) {
                rimuovi(cpy);
                return io.cedi() ? Esito::Fatto : Esito::Interrotto;
            }
            if (!passo(compatta, fatto)) return Esito::Interrotto;
        } else {
            fatto = false;
        }
        if (!fatto) {
            rimuovi(nuovo);
            rimuovi(cpy);
            return io.cedi() ? Esito::Fatto : Esito::Interrotto;
        }
    }
    {
        // The compacted file takes the journal the database had.
        Presa n;
        if (!n.apri(nuovo)) return nonCompattato();
        // VACUUM INTO does not carry write-ahead logging over, so it is set again here. The
        // connection closes with this block, before the file changes its name.
        lasciaModo(n, modo);
    }

    io.mostra(QStringLiteral("Eliminazione copia"), nome);
    // The last yield: from here to the rename the user can no longer stop the run.
    if (!io.cedi()) return Esito::Interrotto;
    rimuovi(cpy);

    io.mostra(QStringLiteral("Rinomina '.new'"), nome);
    // One rename while the old file is still held: the path names the old
    // database or the new one, never neither.
    if (std::rename(QFile::encodeName(nuovo).constData(), QFile::encodeName(database).constData()) != 0) {
        // The database is still in place and whole, so only the new file is thrown away.
        rimuovi(nuovo);
        if (!automatico)
            io.chiedi(generico(RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file '%1'").arg(nuovo))),
                      mb::OKOnly);
        return io.cedi() ? Esito::Fatto : Esito::Interrotto;
    }
    // Set only after the rename worked. From then on the held connection belongs to the replaced
    // file, whose journal mode no longer matters.
    rilascio.sostituito = true;
    return Esito::Fatto;
}

} // namespace bn::compattore
