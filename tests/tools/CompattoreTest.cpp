/*
 * Tests the compacting program from its command line up to its window. The first group checks pure
 * text handling: splitting switches, turning them into options and reading the number in a copy's
 * name. The CompattoreFiles fixture then builds a real SQLite database in a temporary folder, and
 * the backup and compaction passes run on it through an Interazione that records what they show
 * and ask. Rows are compared as one text before and after, a mark in table MARCA tells one copy
 * from another, and the last tests run the real executable and frmCompact.
 */
#include "tools/compattore/Compattazione.h"
#include "tools/compattore/frmCompact.h"

#include "base/SystemMessageBox.h"
#include "core/SettingsStore.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestProcesses.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace bn::compattore {
namespace {

using test::ScriptedMessages;

// ---- the command line ------------------------------------------------------

TEST(CompattoreCommandLine, SplitCommandString) {
    struct Caso {
        QString riga;
        std::vector<std::pair<QString, QString>> pezzi;
    };
    // The first piece is the text ahead of the first switch, cut after two characters and given a
    // leading slash, so it is there even for an empty line: prima becomes /pr with the value ima.
    // A lower-case /bs is not a switch and goes the same way, as //b with s. /BM falls back to 7
    // when its number is missing, zero or not a number. In the /BF /Archivio/A row neither /A
    // inside the path counts: the first runs on into more letters, the second follows no blank.
    const Caso casi[] = {
        {"", {{"/", ""}}},
        {"/A", {{"/", ""}, {"/A", ""}}},
        {"prima /BS", {{"/pr", "ima"}, {"/BS", ""}}},
        {"prima/BS", {{"/pr", "ima/BS"}}},
        {"/BM", {{"/", ""}, {"/BM", "7"}}},
        {"/BM 0", {{"/", ""}, {"/BM", "7"}}},
        {"/BM tre", {{"/", ""}, {"/BM", "7"}}},
        {"/BM3", {{"/", ""}, {"/BM", "3"}}},
        {"/BM 2.5", {{"/", ""}, {"/BM", "2.5"}}},
        {"/BFc:\\copie", {{"/", ""}, {"/BF", "c:\\copie"}}},
        // On this system a folder is written with "/": only a "/" at the
        // start or after a blank begins a switch.
        {"/BF /srv/copie /A", {{"/", ""}, {"/BF", "/srv/copie"}, {"/A", ""}}},
        {"/A /BF /home/cassa/copie di oggi", {{"/", ""}, {"/A", ""}, {"/BF", "/home/cassa/copie di oggi"}}},
        {"/bs /CV", {{"//b", "s"}, {"/CV", ""}}},
        {"/BF /Archivio/A /A", {{"/", ""}, {"/BF", "/Archivio/A"}, {"/A", ""}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga.toStdString());
        const auto pezzi = SplitCommandString(c.riga);
        ASSERT_EQ(pezzi.size(), c.pezzi.size());
        for (size_t k = 0; k < pezzi.size(); ++k) {
            EXPECT_EQ(pezzi[k].sw, c.pezzi[k].first);
            EXPECT_EQ(pezzi[k].valore, c.pezzi[k].second);
        }
    }
}

TEST(CompattoreCommandLine, Options) {
    const QString program = "/opt/banconova";
    const QString defaultFolder = "/opt/banconova/COMPACTBACKUP/";
    struct Caso {
        QString riga;
        bool automatico, copia;
        int copie;
        QString cartella;
        bool errore;
    };
    // Halves round to the even neighbour, so 2.5 copies give 2 and 3.5 give 4. A count that is too
    // large, 99999, sets the error text and leaves one copy, though copying stays switched on. A
    // folder gets its closing slash if it lacks one, and a folder made of slashes alone counts as
    // none given and yields the default.
    const Caso casi[] = {
        {"", false, false, 1, defaultFolder, false},
        {"qualcosa senza switch", false, false, 1, defaultFolder, false},
        {"/A", true, false, 1, defaultFolder, false},
        {"/a /bs", false, false, 1, defaultFolder, false}, // lower case is not a switch
        {"/BS", false, true, 1, defaultFolder, false},
        {"/BM", false, true, 7, defaultFolder, false},
        {"/BM 0", false, true, 7, defaultFolder, false},
        {"/BM 3", false, true, 3, defaultFolder, false},
        {"/BM3", false, true, 3, defaultFolder, false},
        {"/BM 2.5", false, true, 2, defaultFolder, false},
        {"/BM 3.5", false, true, 4, defaultFolder, false},
        {"/BM 3 /BS", false, true, 1, defaultFolder, false}, // the later one wins
        {"/BM 99999", false, true, 1, defaultFolder, true},
        {"/A /BF /srv/copie", true, false, 1, "/srv/copie/", false},
        {"/BF /srv/copie/", false, false, 1, "/srv/copie/", false},
        {"/BF", false, false, 1, defaultFolder, false},
        {"/BF /", false, false, 1, defaultFolder, false},
        {"/BF //", false, false, 1, defaultFolder, false},
        {"/CV", false, false, 1, defaultFolder, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riga.toStdString());
        const Opzioni o = opzioniDaComando(c.riga, program);
        EXPECT_EQ(o.automatico, c.automatico);
        EXPECT_EQ(o.copia, c.copia);
        EXPECT_EQ(o.numCopie, c.copie);
        EXPECT_EQ(o.destBackup, c.cartella);
        EXPECT_EQ(!o.errore.isEmpty(), c.errore);
    }
    // No column of the table holds converti, so it is checked apart.
    EXPECT_TRUE(opzioniDaComando("/CV", program).converti);
}

TEST(CompattoreCommandLine, CopyNames) {
    struct Caso {
        const char* nome;
        int n;
    };
    // 0 means the file is not a numbered copy: the number is zero or has a leading zero, or the
    // extension or the database's name is wrong. copie() below relies on this to skip other files.
    for (const Caso& c : {Caso{"Banconova_bck1.db", 1}, Caso{"Banconova_bck12.db", 12}, Caso{"Banconova_bck0.db", 0},
                          Caso{"Banconova_bck01.db", 0}, Caso{"Banconova_bckx.db", 0}, Caso{"Banconova_bck3.mdb", 0},
                          Caso{"Altro_bck3.db", 0}, Caso{"Banconova.db", 0}}) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(numeroCopia(c.nome, "Banconova"), c.n);
    }
}

// ---- a database file -------------------------------------------------------

struct Db {
    sqlite3* h = nullptr;
    explicit Db(const QString& file) { sqlite3_open(QFile::encodeName(file).constData(), &h); }
    // Closing the last connection also folds the write-ahead log into the file and removes it,
    // which is why the helpers below use short-lived objects.
    ~Db() { sqlite3_close(h); }
    void exec(const QString& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    QString text(const char* sql) {
        sqlite3_stmt* st = nullptr;
        QString out;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // Finalized on every path, as sqlite3_close refuses to close a connection with a statement
        // still open; a null statement is accepted here.
        sqlite3_finalize(st);
        return out;
    }
};

// The rows of the document table, as one text: what must survive whole.
QString contenuto(const QString& file) {
    Db d(file);
    // After SetUp the text starts 1000:408000:3=00000003, since 1000 rows are left with 8 digits
    // and 400 hex characters in each. COALESCE is needed because SUM and group_concat give NULL on
    // an empty table, and one NULL would make the whole concatenation NULL.
    return d.text("SELECT COUNT(*) || ':' || COALESCE(SUM(LENGTH(TESTO)), 0) || ':' || "
                  "COALESCE(group_concat(ID || '=' || substr(TESTO, 1, 8), ','), '') FROM (SELECT * FROM RIGHE "
                  "ORDER BY ID)");
}
QString integrita(const QString& file) {
    return Db(file).text("PRAGMA integrity_check");
}
int marca(const QString& file) {
    return Db(file).text("SELECT N FROM MARCA").toInt();
}

class CompattoreFiles : public ::testing::Test {
protected:
    // The folder is left with the database file alone: d closes at the end and takes its log with
    // it. The backup folder is not made here, so the first backup has to make it.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        database = m_dir.filePath("Banconova.db");
        backup = m_dir.filePath("COMPACTBACKUP/");
        Db d(database);
        d.exec("PRAGMA journal_mode=WAL");
        d.exec("CREATE TABLE RIGHE (ID INTEGER PRIMARY KEY, TESTO TEXT); CREATE TABLE MARCA (N INTEGER);"
               "INSERT INTO MARCA VALUES (0)");
        d.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO RIGHE SELECT i, printf('%08d', i) || hex(randomblob(200)) FROM n");
        // Two rows in three go, leaving free pages inside the file; that is the space the
        // compaction has to give back.
        d.exec("DELETE FROM RIGHE WHERE ID % 3 <> 0");
    }
    void setMarca(int n) { Db(database).exec(QString("UPDATE MARCA SET N = %1").arg(n)); }

    // Nothing is asked: a box here fails the test.
    Interazione io() {
        // The lambdas hold this, so the returned object must not outlive the fixture. Questions
        // are noted in chieste, and a test that expects silence checks that it stayed empty.
        Interazione i;
        i.mostra = [this](const QString& a, const QString&) { azioni << a; };
        i.cedi = [this] {
            ++cessioni;
            return true;
        };
        i.chiedi = [this](const QString& t, int b) {
            chieste << t;
            return giveUpAnswer(b);
        };
        return i;
    }
    // Maps each copy's number to the mark inside it, so one comparison shows both which names
    // exist and which run made them.
    std::map<int, int> copie() {
        std::map<int, int> out;
        for (const QString& f : QDir(backup).entryList(QDir::Files))
            if (const int n = numeroCopia(f, "Banconova")) out[n] = marca(backup + f);
        return out;
    }
    QStringList fileAccanto() { return QDir(m_dir.path()).entryList(QDir::Files); }

    QTemporaryDir m_dir;
    QString database;
    QString backup;
    QStringList azioni;
    QStringList chieste;
    int cessioni = 0;
};

// ---- the backup pass ---------------------------------------------------------

TEST_F(CompattoreFiles, ThreeCopiesOverFourRuns) {
    // The fourth run finds three copies: the oldest goes, 2 and 3 move down to 1 and 2, and the
    // new one takes 3.
    const std::vector<std::map<int, int>> attese = {
        {{1, 1}}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}, {3, 3}}, {{1, 2}, {2, 3}, {3, 4}}};
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        setMarca(run);
        EXPECT_EQ(passoBackup(database, backup, 3, io()), Esito::Fatto);
        EXPECT_EQ(copie(), attese[size_t(run) - 1]);
    }
    EXPECT_TRUE(chieste.isEmpty()) << chieste.join("|").toStdString();
}

TEST_F(CompattoreFiles, RotationByNumberNotByListing) {
    struct Caso {
        const char* nome;
        std::map<int, int> prima; // copy number -> its mark
        int numCopie;
        std::map<int, int> dopo; // the new copy carries mark 99
    };
    // Lowered to three, copies 1 to 3 rotate and 4 and 5 stay as they are. With gaps, 2 and 5 move
    // down to 1 and 2 and the new copy becomes 3, with nothing lost. Ten of twelve still has room,
    // so nothing moves. Twelve of twelve needs numeric order: a listing by name puts 10, 11 and 12
    // ahead of 2, and marks would land under the wrong numbers.
    const Caso casi[] = {
        {"five lowered to three", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 3, {{1, 2}, {2, 3}, {3, 99}, {4, 4}, {5, 5}}},
        {"gaps closed", {{2, 2}, {5, 5}}, 3, {{1, 2}, {2, 5}, {3, 99}}},
        {"ten of twelve", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}},
         12, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 99}}},
        {"twelve of twelve",
         {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}},
         12,
         {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}, {10, 11}, {11, 12}, {12, 99}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(backup).removeRecursively();
        QDir().mkpath(backup);
        for (const auto& [n, m] : c.prima) {
            setMarca(m);
            // setMarca has closed its connection by now, so the mark is in the file itself and a
            // plain copy carries it.
            ASSERT_TRUE(QFile::copy(database, backup + nomeCopia("Banconova", n)));
        }
        setMarca(99);
        EXPECT_EQ(passoBackup(database, backup, c.numCopie, io()), Esito::Fatto);
        EXPECT_EQ(copie(), c.dopo);
    }
}

TEST_F(CompattoreFiles, OneCopyOrNoneKeepsTheDatabasesName) {
    for (int numCopie : {0, 1}) {
        for (int run : {1, 2}) {
            setMarca(run);
            EXPECT_EQ(passoBackup(database, backup, numCopie, io()), Esito::Fatto);
            EXPECT_EQ(marca(backup + "Banconova.db"), run);
            EXPECT_EQ(QDir(backup).entryList(QDir::Files), QStringList{"Banconova.db"});
        }
    }
}

TEST_F(CompattoreFiles, ABackupFolderThatCannotBeMadeStopsTheRun) {
    // Two levels are missing, and the pass does not make the parent; with one level missing it
    // succeeds, as in the first backup test.
    const QString deep = m_dir.filePath("manca/ancora/");
    EXPECT_EQ(passoBackup(database, deep, 3, io()), Esito::Fermato);
    ASSERT_EQ(chieste.size(), 1);
    EXPECT_TRUE(chieste[0].startsWith("Non è stato possibile creare il folder di backup"));
}

// ---- the compaction pass -----------------------------------------------------

TEST_F(CompattoreFiles, CompactionKeepsEveryRowAndLeavesOnlyTheDatabase) {
    const QString prima = contenuto(database);
    const qint64 size = QFileInfo(database).size();
    EXPECT_EQ(passoCompattazione(database, false, io()), Esito::Fatto);
    EXPECT_EQ(contenuto(database), prima);
    EXPECT_EQ(integrita(database), "ok");
    EXPECT_LT(QFileInfo(database).size(), size);
    EXPECT_EQ(fileAccanto(), QStringList{"Banconova.db"});
    EXPECT_EQ(Db(database).text("PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(chieste.isEmpty());
    EXPECT_EQ(azioni, (QStringList{"Copia di sicurezza", "Eliminazione '.new'", "Pulizia database",
                                   "Eliminazione copia", "Rinomina '.new'"}));
}

// The compacted file takes the database's place with the database's mode
// and group: kept to its user, or opened to the shop's group.
TEST_F(CompattoreFiles, CompactionKeepsTheDatabasesModeAndGroup) {
    // A group of the user's other than the file's, where the user has one.
    const gid_t primo = QFileInfo(database).groupId();
    gid_t gruppo = primo;
    gid_t gruppi[64];
    // getgroups returns -1 if the user is in more than 64 groups; the loop below then does nothing
    // and the file's own group is used.
    const int n = ::getgroups(64, gruppi);
    for (int i = 0; i < n; ++i)
        if (gruppi[i] != primo) gruppo = gruppi[i];
    for (mode_t modo : {mode_t(0600), mode_t(0640), mode_t(0660)}) {
        SCOPED_TRACE(modo);
        const QByteArray nome = QFile::encodeName(database);
        ASSERT_EQ(::chmod(nome.constData(), modo), 0);
        // An owner of -1 leaves the owner alone. A user may hand a file of his own to a group he
        // belongs to, which is why the group comes from getgroups.
        ASSERT_EQ(::chown(nome.constData(), static_cast<uid_t>(-1), gruppo), 0);
        EXPECT_EQ(passoCompattazione(database, true, io()), Esito::Fatto);
        struct stat dopo {};
        ASSERT_EQ(::stat(nome.constData(), &dopo), 0);
        EXPECT_EQ(dopo.st_mode & 07777, modo);
        EXPECT_EQ(dopo.st_gid, gruppo);
        EXPECT_EQ(integrita(database), "ok");
    }
}

TEST_F(CompattoreFiles, AStaleNewFileIsRemovedFirst) {
    QFile stale(database + ".new");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("avanzo di una corsa interrotta");
    stale.close();
    // Read-only, so an ordinary user could not write over it; deleting it needs rights on the
    // folder, not on the file.
    stale.setPermissions(QFile::ReadOwner);
    const QString prima = contenuto(database);
    EXPECT_EQ(passoCompattazione(database, false, io()), Esito::Fatto);
    EXPECT_EQ(contenuto(database), prima);
    EXPECT_EQ(fileAccanto(), QStringList{"Banconova.db"});
}

TEST_F(CompattoreFiles, ADatabaseAnotherProgramHoldsIsLeftAlone) {
    QProcess holder;
    holder.start(BN_SQLITE_HOLDER_EXE, {database});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "pronto");
    const QString prima = contenuto(database);
    const qint64 size = QFileInfo(database).size();
    // Even in automatic mode a database in use is reported, and the pass still returns Fatto; the
    // message and the unchanged size are what show that nothing was done.
    EXPECT_EQ(passoCompattazione(database, true, io()), Esito::Fatto);
    ASSERT_EQ(chieste.size(), 1);
    EXPECT_EQ(chieste[0], "Il file Banconova.db risulta attualmente in uso. Chiudere il programma che lo utilizza e "
                          "ripetere la pulizia.");
    EXPECT_EQ(QFileInfo(database).size(), size);
    EXPECT_FALSE(QFile::exists(database + ".cpy"));
    EXPECT_FALSE(QFile::exists(database + ".new"));
    holder.closeWriteChannel();
    ASSERT_TRUE(bn::test::waitForEnd(holder, 10000));
    EXPECT_EQ(contenuto(database), prima);
    EXPECT_EQ(Db(database).text("PRAGMA journal_mode"), "wal");
}

TEST_F(CompattoreFiles, AFileThatIsNoDatabaseIsNotCompacted) {
    const QString other = m_dir.filePath("Banconova2.db");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_EQ(passoCompattazione(other, true, io()), Esito::Fatto);
    EXPECT_TRUE(chieste.isEmpty()); // automatic: no word
    EXPECT_EQ(passoCompattazione(other, false, io()), Esito::Fatto);
    EXPECT_EQ(chieste, QStringList{"File Banconova2.db non compattato"});
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
    EXPECT_FALSE(QFile::exists(other + ".cpy"));
    EXPECT_FALSE(QFile::exists(other + ".new"));
}

TEST_F(CompattoreFiles, KilledAtEveryYieldTheDatabaseStaysWhole) {
    const QString prima = contenuto(database);
    {
        // How many yields a run has.
        QTemporaryDir scratch;
        // The count is taken on a copy, as the run compacts its file and the loop needs the
        // uncompacted one.
        const QString copy = scratch.filePath("Banconova.db");
        ASSERT_TRUE(QFile::copy(database, copy));
        passoCompattazione(copy, true, io());
    }
    const int yields = cessioni;
    ASSERT_GE(yields, 3);
    // Read as raw bytes while no connection is open, so the one file is the whole database.
    const QByteArray originale = [&] {
        QFile f(database);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // For stop = 2 the child passes its first yield and ends at the second, as if the program had
    // been killed there. The parent then checks the file as it was left, and runs the pass again
    // over whatever remains beside it.
    for (int stop = 1; stop <= yields; ++stop) {
        SCOPED_TRACE(stop);
        // A fresh database for each stop.
        for (const QString& f : fileAccanto()) QFile::remove(m_dir.filePath(f));
        {
            QFile f(database);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(originale);
        }
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            Interazione i;
            int n = 0;
            i.mostra = [](const QString&, const QString&) {};
            i.cedi = [&] {
                if (++n == stop) _exit(0); // the program stops here, cleaning nothing
                return true;
            };
            i.chiedi = [](const QString&, int) { return 1; };
            passoCompattazione(database, true, i);
            // Reached only if the pass ends before yield number stop; status 1 then fails the
            // check below. _exit rather than a return also keeps the child from running the
            // fixture's clean-up, which would delete the folder the parent is using.
            _exit(1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(integrita(database), "ok");
        EXPECT_EQ(contenuto(database), prima);
        // The next run finds what was left and compacts.
        chieste.clear();
        EXPECT_EQ(passoCompattazione(database, true, io()), Esito::Fatto);
        EXPECT_TRUE(chieste.isEmpty());
        EXPECT_EQ(contenuto(database), prima);
        EXPECT_EQ(fileAccanto(), QStringList{"Banconova.db"});
    }
}

// ---- the program and its window ------------------------------------------------

TEST_F(CompattoreFiles, AutomaticModeRunsAndEndsByItself) {
    QTemporaryDir config;
    QDir().mkpath(config.filePath("banconova"));
    QFile conf(config.filePath("banconova/banconova.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QString("[DBConfig]\nDBType=1\nDataPath=%1\nDBName=Banconova\n").arg(m_dir.path()).toUtf8());
    conf.close();
    const QString prima = contenuto(database);
    const qint64 size = QFileInfo(database).size();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(BN_COMPATTORE_EXE, {"/A"});
    // A box waiting for an answer would keep the process alive, so ending in time shows that none
    // was left open.
    ASSERT_TRUE(bn::test::waitForEnd(p, 60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(contenuto(database), prima);
    EXPECT_LT(QFileInfo(database).size(), size);
    EXPECT_EQ(fileAccanto(), QStringList{"Banconova.db"});
}

TEST_F(CompattoreFiles, TheWindowDrivenByItsControls) {
    // The box shows 3 although /BS alone means one copy, so its text comes from this setting.
    SaveSetting(kAppCompattore, "Config", "Copies", "3");
    Opzioni o = opzioniDaComando("/BS", m_dir.path());
    ScriptedMessages none;
    frmCompact w(o, database, m_dir.path());
    QSignalSpy fine(&w, &frmCompact::Fine);
    w.start();
    EXPECT_TRUE(w.ckCopy->isChecked());
    EXPECT_EQ(w.txCopie->text(), "3");
    EXPECT_EQ(w.lbDestBackup->text(), backup);

    // The copies box keeps a number: a letter gives 0, and leaving it stores it.
    struct Battuta {
        const char* tasto;
        const char* testo;
    };
    // Focus moves, and the select and store that hang on them, need an active window.
    QApplication::setActiveWindow(&w);
    for (const Battuta& b : {Battuta{"a", "0"}, Battuta{"2", "2"}}) {
        w.ckCopy->setFocus();
        w.txCopie->setFocus(); // entering the box selects its text
        QCoreApplication::processEvents();
        // The key replaces the whole selected text: a gives 0, and 2 after it gives 2, not 02.
        QTest::keyClicks(w.txCopie, b.tasto);
        EXPECT_EQ(w.txCopie->text(), b.testo);
    }
    w.ckCopy->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(GetSetting(kAppCompattore, "Config", "Copies"), "2");

    const QString prima = contenuto(database);
    // With two copies kept, the third run drops mark 1 and moves mark 2 down, so the folder ends
    // with mark 2 in copy 1 and mark 3 in copy 2.
    for (int run = 1; run <= 3; ++run) {
        setMarca(run);
        w.cmdStart->click();
        EXPECT_EQ(w.lbAction->text(), "Pulizia terminata");
        EXPECT_EQ(w.cmdAnnulla->text(), "esci");
        EXPECT_TRUE(w.cmdStart->isEnabled());
    }
    EXPECT_EQ(copie(), (std::map<int, int>{{1, 2}, {2, 3}}));
    // contenuto reads table RIGHE alone, so the marks written between runs do not show here.
    EXPECT_EQ(contenuto(database), prima);
    EXPECT_EQ(fine.count(), 0);
    w.cmdAnnulla->click();
    EXPECT_EQ(fine.count(), 1);
}

TEST_F(CompattoreFiles, InterruptEndsAtTheNextYieldWithTheDatabaseWhole) {
    const QString prima = contenuto(database);
    frmCompact w(opzioniDaComando("", m_dir.path()), database, m_dir.path());
    QSignalSpy fine(&w, &frmCompact::Fine);
    w.start();
    // "interrompi" pressed while the run shows its first step.
    bool pressed = false;
    // The timer is due at once but fires when the event loop runs, and that first happens inside
    // the click on cmdStart, when the run yields. The press thus lands in the middle of a run
    // without a second thread.
    QTimer::singleShot(0, &w, [&] {
        pressed = true;
        w.cmdAnnulla->click();
    });
    w.cmdStart->click();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(fine.count(), 1);
    EXPECT_EQ(integrita(database), "ok");
    EXPECT_EQ(contenuto(database), prima);
}

} // namespace
} // namespace bn::compattore
