// The restaurant's tables with order terminals and tills as processes of
// their own on one database, on both engines: a dish a terminal saved is
// either on its table or sold once, a bill is paid by one till, the payment
// and the table's release stand or fall together, and a workstation that
// dies holds nothing up.
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/support/TestProcesses.h"

#include "db/TableLocks.h"
#include "db/schema/AggiornaDatabase.h"
#include "sales/restaurant/DocumentoTavolo.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace bn::test {
namespace {

// One workstation (bn_restaurant_sim): a command a line, an answer a line.
class Postazione {
public:
    Postazione(const QString& connessione, const QString& computer) : m_righe(m_processo) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_cartella.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_processo.setProcessEnvironment(env);
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(QStringLiteral(BN_RESTAURANT_SIM),
                         {"--conn", connessione, "--computer", computer, "--data", m_cartella.path()});
        EXPECT_TRUE(m_processo.waitForStarted(10000));
    }
    ~Postazione() {
        if (m_processo.state() != QProcess::NotRunning) {
            invia(QStringLiteral("esci"));
            if (!waitForEnd(m_processo, 10000)) uccidi();
        }
    }
    void invia(const QString& comando) {
        m_processo.write((comando + QLatin1Char('\n')).toUtf8());
        m_processo.waitForBytesWritten(10000);
    }
    // The next answer; empty when none came (the process died or hung).
    QString risposta() {
        const qsizetype prima = m_righe.seen.size();
        if (!m_righe.waitFor([](const QString&) { return true; }, 180000)) return QString();
        return m_righe.seen.size() > prima ? separa(m_righe.last()) : QString();
    }
    // The next answer if one is there now; a null text otherwise.
    QString rispostaSePronta() {
        const qsizetype prima = m_righe.seen.size();
        m_righe.waitFor([](const QString&) { return true; }, 1);
        return m_righe.seen.size() > prima ? separa(m_righe.last()) : QString();
    }
    // Where the last answer's time went, as the workstation measured it
    // (microseconds by name: "tempo", "righe", "sgombero", "motore", ...).
    QHash<QString, qint64> tempi;
    QString comando(const QString& c) {
        invia(c);
        return risposta();
    }
    // As a power cut or kill -9 ends it.
    void uccidi() {
        m_processo.kill();
        waitForEnd(m_processo, 10000);
    }
    bool finito(int ms = 30000) { return waitForEnd(m_processo, ms); }

private:
    QString separa(const QString& riga) {
        tempi.clear();
        const qsizetype tab = riga.indexOf(QLatin1Char('\t'));
        if (tab < 0) return riga;
        for (const QString& t : riga.mid(tab + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            tempi.insert(t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1).toLongLong());
        return riga.left(tab);
    }

    QTemporaryDir m_cartella;
    QProcess m_processo;
    LineReader m_righe;
};

// On the server, the time each workstation's connection waits for a lock of
// the engine's own, sampled every few milliseconds on a connection of its
// own (microseconds by computer).
class AtteseServer {
public:
    explicit AtteseServer(std::function<std::unique_ptr<db::Connection>()> connetti)
        : m_filo([this, connetti] { giro(connetti); }) {}
    ~AtteseServer() {
        m_fine = true;
        m_filo.join();
    }
    qint64 totale(const QString& computer) {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_us.value(db::NomeApplicazione(computer.toUpper()));
    }

private:
    void giro(const std::function<std::unique_ptr<db::Connection>()>& connetti) {
        std::unique_ptr<db::Connection> conn = connetti();
        QElapsedTimer t;
        t.start();
        qint64 prima = 0;
        while (!m_fine) {
            QSqlQuery q(conn->database());
            conn->run(q,
                      QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE datname=current_database() "
                                     "AND wait_event_type='Lock'"),
                      {});
            const qint64 ora = t.nsecsElapsed() / 1000;
            {
                std::lock_guard<std::mutex> l(m_mutex);
                while (q.next()) m_us[q.value(0).toString()] += ora - prima;
            }
            prima = ora;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::mutex m_mutex;
    QHash<QString, qint64> m_us;
    std::atomic<bool> m_fine{false};
    std::thread m_filo;
};

class TavoliConcorrenza : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        gRistorazione = true;
    }
    void TearDown() override {
        frmKeys = {};
        SalvaVenditaTest::TearDown();
    }
    std::unique_ptr<Postazione> postazione(const char* computer) {
        return std::make_unique<Postazione>(tdb().connectionString(), QString::fromLatin1(computer));
    }
    // A dish's rows: on an open table, and sold on a receipt.
    int sulTavolo(const QString& codice) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE JOIN MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID "
                     "WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND RV_CODART=?",
                     {codice});
    }
    int venduto(const QString& codice) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE JOIN MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID "
                     "WHERE TV_TIPODOC='S' AND RV_CODART=?",
                     {codice});
    }
    int orfane() {
        return count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE NOT EXISTS (SELECT 1 FROM MOVIMENTI_TESTATE WHERE "
                     "TV_CODPV=RV_CODPV AND TV_ID=RV_ID)");
    }
    int tavoliAperti(int tavolo) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND TV_LETDOC='T' AND TV_TAVOLO=?",
                     {ristorante::NumeroTavolo(tavolo)});
    }
    // Every document's total is its rows' total.
    int totaliSbagliati() {
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC IN ('V','S') AND ABS(COALESCE("
                     "TV_TOTALEDOCUMENTO,0) - COALESCE((SELECT SUM(RV_TOTSCO) FROM MOVIMENTI_RIGHE WHERE "
                     "RV_CODPV=TV_CODPV AND RV_ID=TV_ID),0)) > 0.001");
    }
    // Kills a workstation; on the server, until its connection is gone too.
    void uccidi(Postazione& p, const char* computer) {
        p.uccidi();
        if (conn().engine() != db::Engine::PostgreSQL) return;
        // Only this database's: another test's workstation of the same name
        // may be connected to its own.
        while (count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND "
                     "application_name=?",
                     {db::NomeApplicazione(QString::fromLatin1(computer))}) > 0)
            std::this_thread::yield();
    }
    static bool salvato(const QString& risposta) { return risposta.startsWith(QLatin1String("salvato ")); }
};

// A dish saved on a table while a till has the table's bill on screen is
// never lost unpaid: another terminal is told the table is busy, and a dish
// the till's own tables window added stays on the table, unpaid, and is
// told to the till when it pays.
TEST_P(TavoliConcorrenza, DishesAddedWhileATillHoldsTheBill) {
    const struct {
        const char* nome;
        const char* terminale;
        const char* aggiunta;   // how the later save ends
        const char* pagamento;  // the till's answer
        int restaSulTavolo;     // the later dish
    } casi[] = {
        {"another terminal", "T1", "occupato", "pagato", 0},
        {"the till's own tables window", "CASSA1", "salvato", "pagato 1 N2", 1},
    };
    int tavolo = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ++tavolo;
        const QString n = QStringLiteral("N%1").arg(tavolo);
        auto terminale = postazione(c.terminale);
        auto cassa = postazione("CASSA1");
        for (const char* p : {"A1", "A2", "A1"})
            ASSERT_TRUE(salvato(terminale->comando(QStringLiteral("aggiungi %1 %2").arg(tavolo).arg(p))));
        ASSERT_EQ(cassa->comando(QStringLiteral("carica %1").arg(tavolo)), "preso 3");
        const QString aggiunta = terminale->comando(QStringLiteral("aggiungi %1 %2").arg(tavolo).arg(n));
        EXPECT_EQ(aggiunta.section(QLatin1Char(' '), 0, 0), c.aggiunta);
        EXPECT_EQ(cassa->comando(QStringLiteral("paga libero")), c.pagamento);
        // A dish acknowledged is on its table or sold, once.
        if (salvato(aggiunta)) {
            EXPECT_EQ(sulTavolo(n) + venduto(n), 1);
        }
        EXPECT_EQ(sulTavolo(n), c.restaSulTavolo);
        EXPECT_EQ(venduto(n), 0);
        EXPECT_EQ(tavoliAperti(tavolo), c.restaSulTavolo);
        EXPECT_EQ(orfane(), 0);
        EXPECT_EQ(totaliSbagliati(), 0);
    }
    EXPECT_EQ(venduto("A1"), 4);
    EXPECT_EQ(venduto("A2"), 2);
}

// A till that asks for a table while a terminal's save of it is under way
// gets the table as that save leaves it: the dish it added is paid with the
// rest, never deleted unpaid.
TEST_P(TavoliConcorrenza, BillTakenWhileATableSaveIsUnderWay) {
    auto terminale = postazione("T1");
    auto cassa = postazione("CASSA1");
    ASSERT_TRUE(salvato(terminale->comando("aggiungi 3 A1")));
    ASSERT_EQ(terminale->comando("sosta"), "pronta");
    terminale->invia("aggiungi 3 N1");
    ASSERT_EQ(terminale->risposta(), "sosta");
    cassa->invia("carica 3");
    cassa->invia("paga libero");
    terminale->invia("via");
    const QString aggiunta = terminale->risposta();
    ASSERT_TRUE(salvato(aggiunta)) << aggiunta.toStdString();
    EXPECT_TRUE(cassa->risposta().startsWith(QLatin1String("preso")));
    EXPECT_EQ(cassa->risposta(), "pagato");
    EXPECT_EQ(sulTavolo("N1") + venduto("N1"), 1);
    EXPECT_EQ(venduto("A1"), 1);
    EXPECT_EQ(orfane(), 0);
}

// The removal of a table's document while a save of it holds its header on
// the server: the removal waits for it and takes every row that save wrote.
// A removal that took the rows first left the new ones without a header.
TEST_P(TavoliConcorrenza, RemovedDocumentLeavesNoRowBehind) {
    auto terminale = postazione("T1");
    ASSERT_TRUE(salvato(terminale->comando("aggiungi 4 A1")));
    const int32_t id = count("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE");
    auto linea = tdb().connect();
    db::setComputerNameOverride(QStringLiteral("CASSA9"));
    ContoPreso conto;
    ASSERT_EQ(ristorante::PrendiConto(*linea, id, [](db::Connection&) { return true; }, conto),
              ristorante::EsitoPresaConto::Preso);
    // The hold is given back, so the terminal's save goes ahead.
    ristorante::LasciaConto(*linea, id);
    ASSERT_EQ(terminale->comando("sosta"), "pronta");
    terminale->invia("aggiungi 4 N1");
    ASSERT_EQ(terminale->risposta(), "sosta");
    // On a connection of its own, made where it runs.
    std::atomic<bool> finito{false};
    const auto rilascia = [&] {
        try {
            std::unique_ptr<db::Connection> propria = tdb().connect();
            db::Transaction t(*propria);
            ristorante::RilasciaConto(*propria, conto, true);
            t.commit();
        } catch (const RuntimeError& e) {
            ADD_FAILURE() << e.description().toStdString();
        }
        finito = true;
    };
    if (conn().engine() == db::Engine::PostgreSQL) {
        // The removal runs beside the save, as a release without locks
        // would, and waits for the save's header.
        // It waits for the save as long as it takes, not the tests' short lock wait.
        db::Connection::setLockWaitMs(60000);
        std::thread rilascio(rilascia);
        while (!finito && count("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND "
                                "wait_event_type='Lock'") == 0)
            std::this_thread::yield();
        terminale->invia("via");
        EXPECT_TRUE(salvato(terminale->risposta()));
        rilascio.join();
        db::Connection::setLockWaitMs(200);
    } else {
        // The embedded engine's write lock puts the removal after the save.
        terminale->invia("via");
        EXPECT_TRUE(salvato(terminale->risposta()));
        rilascia();
    }
    db::setComputerNameOverride(QString());
    EXPECT_EQ(orfane(), 0);
}

// Two tills asking for one table's bill: the second is told it is taken
// while the first holds it; once the first leaves it, or dies, the bill is
// the second's. The dishes are sold once.
TEST_P(TavoliConcorrenza, OneTableIsPaidByOneTill) {
    const struct {
        const char* nome;
        const char* primaFa; // what the first till does after taking the bill
        const char* seconda; // the second till's answer
    } casi[] = {
        {"held", "", "occupato"},
        {"left", "lascia", "preso 2"},
        {"its till gone", "muore", "preso 2"},
    };
    int tavolo = 10;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ++tavolo;
        auto terminale = postazione("T1");
        auto prima = postazione("CASSA1");
        auto seconda = postazione("CASSA2");
        ASSERT_TRUE(salvato(terminale->comando(QStringLiteral("aggiungi %1 A1").arg(tavolo))));
        ASSERT_TRUE(salvato(terminale->comando(QStringLiteral("aggiungi %1 A2").arg(tavolo))));
        ASSERT_EQ(prima->comando(QStringLiteral("carica %1").arg(tavolo)), "preso 2");
        if (QLatin1String(c.primaFa) == QLatin1String("lascia"))
            EXPECT_EQ(prima->comando("lascia"), "lasciato");
        else if (QLatin1String(c.primaFa) == QLatin1String("muore"))
            uccidi(*prima, "CASSA1");
        EXPECT_EQ(seconda->comando(QStringLiteral("carica %1").arg(tavolo)), c.seconda);
        seconda->comando("paga libero");
        if (QLatin1String(c.primaFa).isEmpty()) {
            EXPECT_EQ(prima->comando("paga libero"), "pagato");
        }
        EXPECT_EQ(tavoliAperti(tavolo), 0);
    }
    EXPECT_EQ(venduto("A1"), 3);
    EXPECT_EQ(venduto("A2"), 3);
    EXPECT_EQ(orfane(), 0);
}

// A till that dies as soon as the sale is stored has released the table
// with it: the table is free, or closed with its bill issued, and its dishes
// cannot be sold again.
TEST_P(TavoliConcorrenza, TillDyingAfterTheSaleLeavesTheTableSettled) {
    const struct {
        const char* risposta;
        int aperti;
        const char* stato;
    } casi[] = {{"libero", 0, ""}, {"tenuto", 1, "C"}};
    int tavolo = 20;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.risposta);
        ++tavolo;
        auto terminale = postazione("T1");
        auto cassa = postazione("CASSA1");
        ASSERT_TRUE(salvato(terminale->comando(QStringLiteral("aggiungi %1 A1").arg(tavolo))));
        ASSERT_EQ(cassa->comando(QStringLiteral("carica %1").arg(tavolo)), "preso 1");
        cassa->invia(QStringLiteral("paga-muori %1").arg(QLatin1String(c.risposta)));
        EXPECT_TRUE(cassa->finito());
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S' AND TV_TAVOLO=?",
                        {QString::number(tavolo)}),
                  1);
        EXPECT_EQ(tavoliAperti(tavolo), c.aperti);
        if (c.aperti) {
            EXPECT_EQ(testi(QStringLiteral("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                           "TV_TAVOLO='%1'")
                                .arg(ristorante::NumeroTavolo(tavolo))),
                      QStringList{QString::fromLatin1(c.stato)});
        }
        // A freed table's dishes are not there to be paid again.
        if (c.aperti == 0) {
            auto altra = postazione("CASSA2");
            const QString presa = altra->comando(QStringLiteral("carica %1").arg(tavolo));
            if (presa.startsWith(QLatin1String("preso"))) altra->comando("paga libero");
        }
        EXPECT_EQ(venduto("A1"), tavolo - 20);
    }
    EXPECT_EQ(orfane(), 0);
}

// A database upgraded with open tables stored before tables were marked, one
// of each kind, beside held sales: a till takes each table's bill and pays
// it, the table is freed and no other till finds it to pay again; a table
// whose bill was issued before is not billed again; the held sales stay
// held sales.
TEST_P(TavoliConcorrenza, UpgradedOpenTablesArePaidOnce) {
    auto terminale = postazione("T1");
    const struct {
        const char* nome;
        int tavolo;
        const char* cambio; // what makes it that kind of table
        bool emesso = false; // its bill was issued already
    } casi[] = {
        {"plain dishes, no state", 41, ""},
        {"pre-bill printed", 42, "UPDATE MOVIMENTI_TESTATE SET TV_STATO='P' WHERE TV_ID=?"},
        {"bill issued, table kept", 43, "UPDATE MOVIMENTI_TESTATE SET TV_STATO='C' WHERE TV_ID=?", true},
        {"with a course", 44, "INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_DESCBREVE) "
                              "VALUES ('NEG1', ?, 99, 'P', 'Portata 1')"},
    };
    for (const auto& c : casi) {
        const QString risposta = terminale->comando(QStringLiteral("aggiungi %1 U%1").arg(c.tavolo));
        ASSERT_TRUE(salvato(risposta)) << c.nome;
        if (*c.cambio) conn().execute(QString::fromLatin1(c.cambio), {risposta.section(QLatin1Char(' '), 1).toInt()});
    }
    terminale.reset();
    // Held sales as the sale's save writes them, one numbered like a table.
    QList<int32_t> tenute;
    for (const char* numero : {"12", "045"}) {
        tenute << static_cast<int32_t>(conn().insertReturningId(
            QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, "
                           "TV_TAVOLO, TV_ESIGIVA, TV_CAUSALE) VALUES ('NEG1', 'V', '', -1, -1, ?, 'I', 'VE')"),
            QStringLiteral("TV_ID"), {QString::fromLatin1(numero)}));
    }
    // As the program before the marks stored them.
    conn().execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_LETDOC='' WHERE TV_TIPODOC='V'"));
    db::UpgradeContext ctx;
    ctx.codPV = QStringLiteral("NEG1");
    ++ctx.version.revision;
    const db::UpgradeResult aggiornato = db::AggiornaDatabase(conn(), ctx);
    ASSERT_TRUE(aggiornato.ok) << aggiornato.errorText.toStdString();
    ASSERT_TRUE(aggiornato.ran);

    auto cassa = postazione("CASSA1");
    auto altra = postazione("CASSA2");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.emesso) {
            EXPECT_EQ(cassa->comando(QStringLiteral("carica %1").arg(c.tavolo)), "emesso");
            EXPECT_EQ(tavoliAperti(c.tavolo), 1);
            EXPECT_EQ(venduto(QStringLiteral("U%1").arg(c.tavolo)), 0);
            continue;
        }
        EXPECT_TRUE(cassa->comando(QStringLiteral("carica %1").arg(c.tavolo)).startsWith(QLatin1String("preso")));
        EXPECT_EQ(cassa->comando("paga libero"), "pagato");
        EXPECT_EQ(tavoliAperti(c.tavolo), 0);
        EXPECT_EQ(altra->comando(QStringLiteral("carica %1").arg(c.tavolo)), "assente");
        EXPECT_EQ(venduto(QStringLiteral("U%1").arg(c.tavolo)), 1);
    }
    for (const int32_t id : tenute)
        EXPECT_EQ(testi(QStringLiteral("SELECT TV_LETDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=%1").arg(id)),
                  QStringList{QString()});
    EXPECT_EQ(orfane(), 0);
}

// A terminal killed while it holds the table locks stops nobody: the next
// save takes the locks within its wait, on either engine.
TEST_P(TavoliConcorrenza, TerminalKilledHoldingTheLocks) {
    auto morto = postazione("T1");
    auto vivo = postazione("T2");
    ASSERT_EQ(morto->comando("blocca"), "bloccato");
    uccidi(*morto, "T1");
    EXPECT_TRUE(salvato(vivo->comando("aggiungi 30 A1")));
    EXPECT_TRUE(salvato(vivo->comando("aggiungi 30 A2")));
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE COMPUTER='T1'"), 0);
}

// Of two workstations, the one that waits for the tables gets them when
// their holder next gives them back, however quickly the holder saves
// again: the holder's next save waits for it. Each round the waiter comes
// while the holder sits inside a save; the holder then ends it and starts
// the next at once, stopping inside it again once it has the tables. The
// waiter tries as often as the lock window does; with each attempt on its
// own, the holder's next save went first. Which one went first is read in
// the database while the holder stops with the tables: the waiter's dish is
// stored by then, or the waiter is still waiting behind it. The order of
// the two answers tells nothing: the waiter's may come later, however its
// process is scheduled.
TEST_P(TavoliConcorrenza, AWaiterGetsTheTablesAtTheHoldersNextRelease) {
    auto svelto = postazione("T1");
    auto paziente = postazione("T2");
    ASSERT_EQ(paziente->comando("avvisa 800"), "pronta");
    ASSERT_EQ(svelto->comando("sosta"), "pronta");
    svelto->invia("aggiungi 51 A0");
    ASSERT_EQ(svelto->risposta(), "sosta");
    for (int giro = 1; giro <= 3; ++giro) {
        SCOPED_TRACE(giro);
        const QString piatto = QStringLiteral("B%1").arg(giro);
        paziente->invia(QStringLiteral("aggiungi 52 %1").arg(piatto));
        ASSERT_EQ(paziente->risposta(), "attende");
        svelto->invia("via");
        svelto->invia("sosta");
        svelto->invia(QStringLiteral("aggiungi 51 A%1").arg(giro));
        ASSERT_TRUE(salvato(svelto->risposta()));
        ASSERT_EQ(svelto->risposta(), "pronta");
        ASSERT_EQ(svelto->risposta(), "sosta");
        if (sulTavolo(piatto) != 1) {
            ADD_FAILURE() << "the holder took the tables again before the waiting workstation";
            svelto->invia("via");
            EXPECT_TRUE(salvato(paziente->risposta()));
            return;
        }
        ASSERT_TRUE(salvato(paziente->risposta()));
    }
    svelto->invia("via");
    EXPECT_TRUE(salvato(svelto->risposta()));
    EXPECT_EQ(sulTavolo("A3") + sulTavolo("B3"), 2);
}

// A workstation killed while it waits in the queue holds nobody up: the
// one queued behind it gets the tables at their release, and the holder's
// next save goes through.
TEST_P(TavoliConcorrenza, AKilledWaiterHoldsNobodyUp) {
    auto detentore = postazione("T1");
    auto morto = postazione("T2");
    auto terzo = postazione("T3");
    ASSERT_EQ(morto->comando("avvisa"), "pronta");
    ASSERT_EQ(terzo->comando("avvisa"), "pronta");
    ASSERT_EQ(detentore->comando("sosta"), "pronta");
    detentore->invia("aggiungi 61 A1");
    ASSERT_EQ(detentore->risposta(), "sosta");
    morto->invia("aggiungi 62 B1");
    ASSERT_EQ(morto->risposta(), "attende");
    terzo->invia("aggiungi 63 C1");
    ASSERT_EQ(terzo->risposta(), "attende");
    uccidi(*morto, "T2");
    detentore->invia("via");
    EXPECT_TRUE(salvato(detentore->risposta()));
    EXPECT_TRUE(salvato(terzo->risposta()));
    EXPECT_TRUE(salvato(detentore->comando("aggiungi 61 A2")));
    EXPECT_EQ(sulTavolo("B1"), 0);
    EXPECT_EQ(sulTavolo("C1"), 1);
}

// A busy evening, only denser: three order terminals and two tills on six
// tables, each workstation a process; at random one is killed (anywhere, or
// a till as soon as its sale is stored, or a terminal holding the locks) and
// started again. Runs when BN_TAVOLI_STRESS gives its seconds; prints its
// figures. Whatever happened: no dish a terminal was told saved is lost or
// sold twice, no dish of a refused save is stored, no row without its
// header, one open document a table at most, every total its rows'.
TEST_P(TavoliConcorrenza, BusyEvening) {
    const int secondi = qEnvironmentVariableIntValue("BN_TAVOLI_STRESS");
    if (secondi <= 0) GTEST_SKIP() << "BN_TAVOLI_STRESS not set";
    const bool uccisioni = qEnvironmentVariableIntValue("BN_TAVOLI_STRESS_KILL") != 0;
    const bool server = conn().engine() == db::Engine::PostgreSQL;
    struct Stazione {
        QString nome;
        bool cassa = false;
        std::unique_ptr<Postazione> p;
        QString inCorso; // the command awaiting its answer
        QString piatto;  // the dish of a terminal's save in flight
        QElapsedTimer da;
        bool dopoUccisione = false; // a workstation was killed since this command went
        qint64 motorePrima = 0;     // the server's lock waits sampled before it
    };
    std::vector<Stazione> stazioni;
    for (const char* n : {"T1", "T2", "T3", "CASSA1", "CASSA2"})
        stazioni.push_back({QString::fromLatin1(n), QLatin1String(n).startsWith(QLatin1String("CASSA")), nullptr, {}, {}, {}});
    std::unique_ptr<AtteseServer> atteseServer;
    if (server) atteseServer = std::make_unique<AtteseServer>([this] { return tdb().connect(); });
    const auto motore = [&](Stazione& s) { return atteseServer ? atteseServer->totale(s.nome) : 0; };
    for (Stazione& s : stazioni) s.p = std::make_unique<Postazione>(tdb().connectionString(), s.nome);
    QSet<QString> confermati, rifiutati;
    int salvati = 0, occupati = 0, cambiati = 0, vendite = 0, prese = 0, morti = 0, attese = 0;
    // An answer's time as its workstation measured it, and where it went.
    struct Tempi {
        QString chi;
        qint64 tempo = -1, righe = 0, sgombero = 0, motore = 0, visto = 0;
    };
    Tempi piuLunga, piuLungaDopo, tutte{{}, 0};
    int risposte = 0;
    qint64 avvioPiuLungo = 0, vistoPiuLungo = 0, mortiPiuLungo = 0;
    int scaduti = 0, avvisi = 0;
    int numero = 0;
    QRandomGenerator caso(20251215);
    QElapsedTimer tempo;
    tempo.start();
    while (tempo.elapsed() < secondi * 1000LL) {
        for (Stazione& s : stazioni) {
            if (!s.inCorso.isEmpty()) continue;
            const int tavolo = 1 + static_cast<int>(caso.bounded(6));
            if (s.cassa) {
                const bool presa = s.piatto == QLatin1String("preso");
                s.inCorso = presa ? (uccisioni && caso.bounded(8) == 0 ? QStringLiteral("paga-muori libero")
                                                                        : QStringLiteral("paga libero"))
                                  : QStringLiteral("carica %1").arg(tavolo);
            } else if (uccisioni && caso.bounded(40) == 0) {
                s.inCorso = QStringLiteral("blocca");
            } else {
                s.piatto = QStringLiteral("D%1").arg(++numero);
                s.inCorso = QStringLiteral("aggiungi %1 %2").arg(tavolo).arg(s.piatto);
            }
            s.da.start();
            s.motorePrima = motore(s);
            s.p->invia(s.inCorso);
        }
        for (Stazione& s : stazioni) {
            QString r;
            if (s.inCorso.startsWith(QLatin1String("paga-muori"))) {
                // Looked at again at the next round: the others' answers
                // are read meanwhile.
                if (!s.p->finito(1)) continue;
                ++morti;
            } else {
                r = s.p->rispostaSePronta();
                if (r.isNull()) continue;
            }
            if (!s.inCorso.startsWith(QLatin1String("paga-muori"))) {
                const QHash<QString, qint64>& t = s.p->tempi;
                const Tempi questa{s.nome + QLatin1Char(' ') + s.inCorso,
                                   t.value(QStringLiteral("tempo")),
                                   t.value(QStringLiteral("righe")),
                                   t.value(QStringLiteral("sgombero")),
                                   server ? motore(s) - s.motorePrima : t.value(QStringLiteral("motore")),
                                   s.da.elapsed()};
                ++risposte;
                tutte.tempo += questa.tempo;
                tutte.righe += questa.righe;
                tutte.sgombero += questa.sgombero;
                tutte.motore += questa.motore;
                if (questa.tempo > piuLunga.tempo) piuLunga = questa;
                if (s.dopoUccisione && questa.tempo > piuLungaDopo.tempo) piuLungaDopo = questa;
                avvioPiuLungo = std::max(avvioPiuLungo, t.value(QStringLiteral("avvio")));
                mortiPiuLungo = std::max(mortiPiuLungo, t.value(QStringLiteral("morti")));
                vistoPiuLungo = std::max(vistoPiuLungo, questa.visto);
                scaduti += static_cast<int>(t.value(QStringLiteral("scaduti")));
                avvisi += static_cast<int>(t.value(QStringLiteral("avvisi")));
            }
            s.dopoUccisione = false;
            const QString comando = s.inCorso;
            s.inCorso.clear();
            if (comando.startsWith(QLatin1String("aggiungi"))) {
                if (salvato(r)) {
                    ++salvati;
                    confermati << s.piatto;
                } else {
                    r == QLatin1String("occupato") ? ++occupati : ++cambiati;
                    rifiutati << s.piatto;
                }
            } else if (comando.startsWith(QLatin1String("carica"))) {
                s.piatto = r.startsWith(QLatin1String("preso")) ? QStringLiteral("preso") : QString();
                if (!s.piatto.isEmpty()) ++prese;
            } else if (comando.startsWith(QLatin1String("paga"))) {
                s.piatto.clear();
                if (r.startsWith(QLatin1String("pagato")) || comando.startsWith(QLatin1String("paga-muori"))) ++vendite;
            }
            // Now and then a workstation dies at once, whatever it does; one
            // that holds the locks always. It starts again.
            if (comando == QLatin1String("blocca") || comando.startsWith(QLatin1String("paga-muori")) ||
                (uccisioni && caso.bounded(60) == 0)) {
                if (comando != QLatin1String("paga-muori libero")) {
                    s.p->invia(QStringLiteral("aggiungi 1 X%1").arg(++numero)); // killed in flight: unknown
                    s.p->uccidi();
                    ++morti;
                }
                for (Stazione& altra : stazioni) altra.dopoUccisione = true;
                s.p = std::make_unique<Postazione>(tdb().connectionString(), s.nome);
                s.piatto.clear();
            }
        }
        ++attese;
    }
    for (Stazione& s : stazioni) {
        if (!s.inCorso.isEmpty()) {
            const QString r = s.p->risposta();
            if (s.inCorso.startsWith(QLatin1String("aggiungi")) && salvato(r)) confermati << s.piatto;
        }
        s.p.reset();
    }
    atteseServer.reset();
    int persi = 0, dueVolte = 0, rifiutatiScritti = 0;
    for (const QString& d : confermati) {
        const int n = sulTavolo(d) + venduto(d);
        persi += n == 0;
        dueVolte += n > 1;
    }
    for (const QString& d : rifiutati) rifiutatiScritti += sulTavolo(d) + venduto(d) > 0;
    const auto ms = [](qint64 us) { return static_cast<double>(us) / 1000.0; };
    const auto descrivi = [&](const Tempi& t) {
        return QStringLiteral("%1 ms (%2: LOCKS rows %3 ms, of which finding and clearing computers gone %4 ms; "
                              "engine's lock wait %5 ms; the rest %6 ms; seen by the test after %7 ms)")
            .arg(ms(t.tempo), 0, 'f', 1)
            .arg(t.chi)
            .arg(ms(t.righe), 0, 'f', 1)
            .arg(ms(t.sgombero), 0, 'f', 1)
            .arg(ms(t.motore), 0, 'f', 1)
            .arg(ms(std::max<qint64>(0, t.tempo - t.righe - t.motore)), 0, 'f', 1)
            .arg(t.visto)
            .toStdString();
    };
    std::printf("%s, %d s%s: %d saves acknowledged, %d refused (%d busy, %d changed), %d bills taken, %d sales, "
                "%d workstations killed; dishes lost %d, sold twice %d, refused but stored %d, rows without header "
                "%d, wrong totals %d; engine lock waits run out %d, questions about a locked record %d\n"
                "  longest answer %s\n  longest answer after a kill %s\n  longest wait on the rows of a computer gone, "
                "until they were removed, %.1f ms\n  longest start of a workstation %.1f ms; "
                "longest wait of the test for an answer %.1f ms\n  %d answers in %.1f s: LOCKS rows %.1f s, of which finding "
                "and clearing computers gone %.1f s; engine's lock wait %.1f s\n",
                server ? "PostgreSQL" : "SQLite", secondi, uccisioni ? " with kills" : "", salvati,
                occupati + cambiati, occupati, cambiati, prese, vendite, morti, persi, dueVolte, rifiutatiScritti,
                orfane(), totaliSbagliati(), scaduti, avvisi, descrivi(piuLunga).c_str(),
                piuLungaDopo.tempo < 0 ? "none" : descrivi(piuLungaDopo).c_str(), ms(mortiPiuLungo), ms(avvioPiuLungo),
                static_cast<double>(vistoPiuLungo), risposte, ms(tutte.tempo) / 1000, ms(tutte.righe) / 1000,
                ms(tutte.sgombero) / 1000, ms(tutte.motore) / 1000);
    EXPECT_EQ(persi, 0);
    EXPECT_EQ(dueVolte, 0);
    EXPECT_EQ(rifiutatiScritti, 0);
    EXPECT_EQ(orfane(), 0);
    EXPECT_EQ(totaliSbagliati(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                    "TV_LETDOC='T' GROUP BY TV_TAVOLO HAVING COUNT(*) > 1) D"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM (SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='S' GROUP BY "
                    "TV_NUMDOC HAVING COUNT(*) > 1) D"),
              0);
    // No wait outlasts the lock wait, kills or not: no engine wait runs out
    // and nobody is asked about a locked record.
    EXPECT_EQ(scaduti, 0);
    EXPECT_EQ(avvisi, 0);
}

} // namespace

BN_ON_BOTH_ENGINES(TavoliConcorrenza);

} // namespace bn::test
