// The restaurant's tables with order terminals and tills as processes of
// their own on one database, on both engines: a dish a terminal saved is
// owed once, on its table, in a held sale or on a receipt, a bill is paid
// by one till, the payment and the table's release stand or fall together,
// and a workstation that dies holds nothing up.
#include "tests/sales/SalvaVenditaFixture.h"
#include "tests/sales/ProcessoPostazione.h"
#include "tests/support/TestProcesses.h"

#include "db/TableLocks.h"
#include "db/schema/AggiornaDatabase.h"
#include "sales/VenditeSospese.h"
#include "sales/restaurant/DocumentoTavolo.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace bn::test {
namespace {

// One workstation (bn_restaurant_sim).
using Postazione = ProcessoPostazione;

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

// What the checks of the busy evening found, by kind, with a few examples.
struct Guasti {
    int persi = 0;            // a dish told saved and owed nowhere (settled up: on no receipt)
    int dueVolte = 0;         // owed, or stored, more than once
    int rifiutatiScritti = 0; // a dish of a refused save stored
    int orfane = 0;           // rows without their header
    int totali = 0;           // documents whose total is not their rows'
    int tavoliDoppi = 0;      // tables with two open documents
    int blocchi = 0;          // LOCKS rows besides the bills the tills hold, or a bill held without its row
    QStringList esempi;

    Guasti& somma(const Guasti& g) {
        persi += g.persi;
        dueVolte += g.dueVolte;
        rifiutatiScritti += g.rifiutatiScritti;
        orfane += g.orfane;
        totali += g.totali;
        tavoliDoppi += g.tavoliDoppi;
        blocchi += g.blocchi;
        for (const QString& e : g.esempi)
            if (esempi.size() < 12) esempi << e;
        return *this;
    }
    QString testo() const {
        return QStringLiteral(
                   "dishes lost %1, owed twice %2, refused but stored %3, rows without header %4, wrong "
                   "totals %5, tables with two open documents %6, LOCKS rows amiss %7")
                   .arg(persi)
                   .arg(dueVolte)
                   .arg(rifiutatiScritti)
                   .arg(orfane)
                   .arg(totali)
                   .arg(tavoliDoppi)
                   .arg(blocchi) +
               (esempi.isEmpty() ? QString()
                                 : QLatin1String(" (") + esempi.join(QLatin1String("; ")) + QLatin1Char(')'));
    }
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
    std::unique_ptr<Postazione> postazione(const QString& computer) {
        return std::make_unique<Postazione>(QStringLiteral(BN_RESTAURANT_SIM), tdb().connectionString(), computer);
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
    // Where a dish's rows are: "id kind letter state table" each.
    QString dove(const QString& codice) {
        return rows("SELECT RV_ID, TV_TIPODOC, TV_LETDOC, TV_STATO, TV_TAVOLO FROM MOVIMENTI_RIGHE LEFT JOIN "
                    "MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE RV_CODART=? ORDER BY RV_ID",
                    {codice})
            .join(QLatin1String(", "));
    }
    // The restaurant's books at a moment when no command is in flight. Every
    // dish a terminal was told saved is owed once: on an open table whose
    // bill was not issued, in a held sale, or on a receipt; a table whose
    // bill was issued (state C) holds settled dishes, owed by the receipt or
    // held sale that issued it. Settled up (`saldato`), it is on one receipt
    // and nowhere else. No dish of a refused save is stored anywhere. LOCKS
    // holds the bill of each till of `conConto`, the claim on the held sale
    // each till of `conSospesa` took back, and nothing else.
    Guasti debiti(const QSet<QString>& confermati, const QSet<QString>& rifiutati, bool saldato,
                  const QStringList& conConto, const QStringList& conSospesa = {}) {
        Guasti g;
        const auto perCodice = [this](const QString& sql) {
            QHash<QString, int> n;
            for (const QString& r : rows(sql))
                n.insert(r.section(QLatin1Char('|'), 0, 0), r.section(QLatin1Char('|'), 1).toInt());
            return n;
        };
        const QHash<QString, int> dovuti = perCodice(
            QStringLiteral("SELECT RV_CODART, COUNT(*) FROM MOVIMENTI_RIGHE JOIN MOVIMENTI_TESTATE ON "
                           "TV_CODPV=RV_CODPV AND TV_ID=RV_ID WHERE ") +
            (saldato ? QStringLiteral("TV_TIPODOC='S'")
                     : QStringLiteral("TV_TIPODOC='S' OR (TV_TIPODOC='V' AND (COALESCE(TV_LETDOC,'')<>'T' OR "
                                      "COALESCE(TV_STATO,'')<>'C'))")) +
            QStringLiteral(" GROUP BY RV_CODART"));
        const QHash<QString, int> ovunque =
            perCodice(QStringLiteral("SELECT RV_CODART, COUNT(*) FROM MOVIMENTI_RIGHE GROUP BY RV_CODART"));
        const auto esempio = [&](const QString& cosa, const QString& codice) {
            if (g.esempi.size() < 6)
                g.esempi << cosa + QLatin1Char(' ') + codice + QLatin1String(" [") + dove(codice) +
                                QLatin1Char(']');
        };
        for (const QString& d : confermati) {
            const int n = dovuti.value(d);
            if (n == 0) {
                ++g.persi;
                esempio(QStringLiteral("lost"), d);
            } else if (n > 1 || (saldato && ovunque.value(d) > 1)) {
                ++g.dueVolte;
                esempio(QStringLiteral("twice"), d);
            }
        }
        for (const QString& d : rifiutati) {
            if (ovunque.value(d) == 0) continue;
            ++g.rifiutatiScritti;
            esempio(QStringLiteral("refused but stored"), d);
        }
        g.orfane = orfane();
        g.totali = totaliSbagliati();
        g.tavoliDoppi =
            count("SELECT COUNT(*) FROM (SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                  "TV_LETDOC='T' GROUP BY TV_TAVOLO HAVING COUNT(*) > 1) D");
        QStringList senzaRiga = conConto;
        QStringList senzaPresa = conSospesa;
        for (const QString& r : rows("SELECT COMPUTER, TABELLA FROM LOCKS ORDER BY COMPUTER, TABELLA")) {
            const QString computer = r.section(QLatin1Char('|'), 0, 0);
            const QString tabella = r.section(QLatin1Char('|'), 1);
            QStringList& attese =
                tabella.startsWith(db::kPrefissoRiserva + QLatin1String("CONTO ")) ? senzaRiga : senzaPresa;
            const qsizetype i = tabella.startsWith(db::kPrefissoRiserva) ? attese.indexOf(computer, 0) : -1;
            if (i >= 0) {
                attese.removeAt(i);
                continue;
            }
            ++g.blocchi;
            if (g.esempi.size() < 6) g.esempi << QStringLiteral("LOCKS row ") + r;
        }
        for (const QString& c : senzaRiga) {
            ++g.blocchi;
            if (g.esempi.size() < 6) g.esempi << QStringLiteral("no LOCKS row for the bill held by ") + c;
        }
        for (const QString& c : senzaPresa) {
            ++g.blocchi;
            if (g.esempi.size() < 6) g.esempi << QStringLiteral("no LOCKS row for the held sale taken back by ") + c;
        }
        return g;
    }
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

// A bill issued at one till while another till's map still shows the table
// open: the other till is told so from that key, and takes the bill again
// only once a waiter has ordered on the table, the new order alone. The
// held sale that issued the first bill is taken back by one till of two and
// paid; the table is freed by hand once its bill was issued. Each dish is
// sold once.
TEST_P(TavoliConcorrenza, ABillIssuedAtATillIsOwedOnceWhateverAnotherTillSaw) {
    auto terminale = postazione("T1");
    auto cassa = postazione("CASSA1");
    auto altra = postazione("CASSA2");
    ASSERT_TRUE(salvato(terminale->comando("aggiungi 71 A1")));
    const QString visto = altra->comando("vedi 71");
    ASSERT_TRUE(visto.startsWith(QLatin1String("visto "))) << visto.toStdString();
    ASSERT_EQ(cassa->comando("carica 71"), "preso 1");
    const QString sospeso = cassa->comando("sospendi tenuto");
    ASSERT_TRUE(sospeso.startsWith(QLatin1String("sospeso "))) << sospeso.toStdString();
    EXPECT_EQ(altra->comando("conto"), "emesso");
    // The waiter's new order goes on the same document, as its only dish.
    EXPECT_EQ(terminale->comando("aggiungi 71 N1"),
              QStringLiteral("salvato %1 chiuso").arg(visto.section(QLatin1Char(' '), 1)));
    EXPECT_EQ(terminale->comando("libera 71 chiuso"), "non chiuso");
    EXPECT_EQ(altra->comando("conto"), "preso 1");
    EXPECT_EQ(altra->comando("paga tenuto"), "pagato");
    const QString riprendi = QStringLiteral("riprendi ") + sospeso.section(QLatin1Char(' '), 1);
    EXPECT_EQ(altra->comando(riprendi), "ripreso 1");
    EXPECT_EQ(cassa->comando(riprendi), "in uso");
    EXPECT_EQ(altra->comando("paga libero"), "pagato");
    EXPECT_EQ(cassa->comando(riprendi), "assente");
    EXPECT_EQ(cassa->comando("carica 71"), "emesso");
    EXPECT_EQ(terminale->comando("libera 71 chiuso"), "liberato");
    EXPECT_EQ(cassa->comando("carica 71"), "assente");
    EXPECT_EQ(venduto("A1"), 1);
    EXPECT_EQ(venduto("N1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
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
// tables, each workstation a process. The terminals add dishes, now and then
// to an order they read a while before, and free the tables whose bill was
// issued; the tills take bills, at once or from a map drawn a while before,
// add to a table whose bill they hold (told back, unpaid, at the payment),
// pay or suspend the bills, the table freed or kept, and take held sales
// back and pay or suspend them again. At random one is killed (anywhere, or
// a till as soon as its sale is stored, or a terminal holding the locks) and
// started again. Runs when BN_TAVOLI_STRESS gives its seconds; prints its
// figures. A few times during the run and at its end every workstation
// finishes what it does and then every dish a terminal was told saved is
// owed once (see debiti()), no dish of a refused save is stored, no row is
// without its header, every total is its rows', a table has one open
// document at most and LOCKS holds the bills the tills hold and nothing
// else. Then the tills settle up: what they hold, every held sale and every
// open table is paid, and the closed tables are freed; every dish a terminal
// was told saved is on one receipt and nowhere else, and LOCKS is empty.
TEST_P(TavoliConcorrenza, BusyEvening) {
    const int secondi = qEnvironmentVariableIntValue("BN_TAVOLI_STRESS");
    if (secondi <= 0) GTEST_SKIP() << "BN_TAVOLI_STRESS not set";
    const bool uccisioni = qEnvironmentVariableIntValue("BN_TAVOLI_STRESS_KILL") != 0;
    const bool server = conn().engine() == db::Engine::PostgreSQL;
    // What a workstation holds between two commands.
    enum class Mano {
        Niente,
        Letto,   // a terminal's order read, to be saved with a dish more
        Visto,   // a till's map drawn, a table's key kept
        Conto,   // a till's table bill
        Sospesa, // a till's held sale taken back
    };
    struct Stazione {
        QString nome;
        bool cassa = false;
        std::unique_ptr<Postazione> p;
        QString inCorso; // the command awaiting its answer
        QString piatto;  // the dish of a terminal's save in flight
        Mano mano = Mano::Niente;
        int dopoRisposte = 0; // what it holds is used once the others gave so many answers
        int32_t sospesa = 0;  // the held sale it took back
        int tavolo = 0;       // the table of the bill a till asks for or holds
        QStringList aggiunte; // the dishes its own tables window added to the bill's table since
        bool riavviata = false; // started again, not yet heard from
        QElapsedTimer da;
        bool dopoUccisione = false; // a workstation was killed since this command went
        qint64 motorePrima = 0;     // the server's lock waits sampled before it
    };
    std::vector<Stazione> stazioni;
    for (const char* n : {"T1", "T2", "T3", "CASSA1", "CASSA2"}) {
        Stazione s;
        s.nome = QString::fromLatin1(n);
        s.cassa = s.nome.startsWith(QLatin1String("CASSA"));
        stazioni.push_back(std::move(s));
    }
    std::unique_ptr<AtteseServer> atteseServer;
    if (server) atteseServer = std::make_unique<AtteseServer>([this] { return tdb().connect(); });
    const auto motore = [&](Stazione& s) { return atteseServer ? atteseServer->totale(s.nome) : 0; };
    for (Stazione& s : stazioni) s.p = postazione(s.nome);
    QSet<QString> confermati, rifiutati;
    QList<int32_t> tenute; // the held sales the tills know of
    int salvati = 0, occupati = 0, cambiati = 0, vendite = 0, prese = 0, morti = 0, attese = 0;
    // The answers by command, without ids, counts and dish codes.
    QMap<QString, QMap<QString, int>> esiti;
    QStringList errori;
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
    // The next command of an idle workstation; none while what it holds waits.
    const auto prossimo = [&](Stazione& s) -> QString {
        const QString tavolo = QString::number(1 + caso.bounded(6));
        const bool aspetta = risposte < s.dopoRisposte;
        if (s.cassa) {
            switch (s.mano) {
            case Mano::Conto: {
                // The till's own tables window adds a dish to the table now
                // and then, which stays on it unpaid.
                if (caso.bounded(6) == 0) {
                    s.piatto = QStringLiteral("D%1").arg(++numero);
                    return QStringLiteral("aggiungi %1 %2").arg(s.tavolo).arg(s.piatto);
                }
                const QString come =
                    caso.bounded(2) == 0 ? QStringLiteral(" libero") : QStringLiteral(" tenuto");
                const QString fine = uccisioni && caso.bounded(8) == 0 ? QStringLiteral("-muori") : QString();
                return (caso.bounded(3) == 0 ? QStringLiteral("sospendi") : QStringLiteral("paga")) + fine +
                       come;
            }
            case Mano::Sospesa:
                if (caso.bounded(5) == 0) return QStringLiteral("sospendi libero");
                return uccisioni && caso.bounded(8) == 0 ? QStringLiteral("paga-muori libero")
                                                         : QStringLiteral("paga libero");
            case Mano::Visto:
                return aspetta ? QString() : QStringLiteral("conto");
            default:
                break;
            }
            const int scelta = static_cast<int>(caso.bounded(6));
            if (scelta == 0 && !tenute.isEmpty())
                return QStringLiteral("riprendi %1")
                    .arg(tenute[static_cast<qsizetype>(caso.bounded(tenute.size()))]);
            s.tavolo = tavolo.toInt();
            return (scelta % 2 ? QStringLiteral("vedi ") : QStringLiteral("carica ")) + tavolo;
        }
        if (uccisioni && caso.bounded(40) == 0) return QStringLiteral("blocca");
        if (s.mano == Mano::Letto) {
            if (aspetta) return QString();
            s.piatto = QStringLiteral("D%1").arg(++numero);
            return QStringLiteral("salva ") + s.piatto;
        }
        const int scelta = static_cast<int>(caso.bounded(20));
        if (scelta == 0) return QStringLiteral("leggi ") + tavolo;
        if (scelta <= 2) return QStringLiteral("libera %1 chiuso").arg(tavolo);
        s.piatto = QStringLiteral("D%1").arg(++numero);
        return QStringLiteral("aggiungi %1 %2").arg(tavolo, s.piatto);
    };
    // A text without its numbers and dish codes.
    const auto forma = [](const QString& t) {
        if (t.startsWith(QLatin1String("errore"))) return QStringLiteral("errore");
        QStringList parole;
        for (const QString& w : t.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!w[0].isDigit() && !(w.size() > 1 && w[0].isUpper() && w[1].isDigit())) parole << w;
        return parole.join(QLatin1Char(' '));
    };
    Guasti inQuiete;
    int verifiche = 0;
    // Every few seconds, a quiet moment.
    const qint64 intervallo = std::max<qint64>(3000, secondi * 1000LL / 12);
    qint64 prossimaQuiete = intervallo;
    QElapsedTimer tempo;
    tempo.start();
    for (;;) {
        const bool fine = tempo.elapsed() >= secondi * 1000LL;
        const bool quiete = fine || tempo.elapsed() >= prossimaQuiete;
        for (Stazione& s : stazioni) {
            if (quiete || !s.inCorso.isEmpty()) continue;
            s.inCorso = prossimo(s);
            if (s.inCorso.isEmpty()) continue;
            s.da.start();
            s.motorePrima = motore(s);
            s.p->invia(s.inCorso);
        }
        for (Stazione& s : stazioni) {
            if (s.inCorso.isEmpty()) continue;
            const bool muore = s.inCorso.contains(QLatin1String("-muori"));
            QString r;
            if (muore) {
                // Looked at again at the next round: the others' answers
                // are read meanwhile.
                if (!s.p->finito(1)) continue;
                ++morti;
            } else {
                r = s.p->rispostaSePronta();
                if (r.isNull()) continue;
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
            s.riavviata = false;
            const QString comando = s.inCorso;
            s.inCorso.clear();
            const Mano prima = s.mano;
            const QString verbo = comando.section(QLatin1Char(' '), 0, 0);
            QString chiave = forma(comando);
            if (prima == Mano::Sospesa) chiave += QStringLiteral(" (held sale)");
            if (prima == Mano::Conto && verbo == QLatin1String("aggiungi"))
                chiave += QStringLiteral(" (the till's own window, its bill held)");
            QString esito = muore ? QStringLiteral("morto") : forma(r);
            if (r.startsWith(QLatin1String("pagato "))) esito += QStringLiteral(", dishes left on the table");
            ++esiti[chiave][esito];
            if (r.startsWith(QLatin1String("errore")))
                errori << s.nome + QLatin1Char(' ') + comando + QLatin1String(": ") + r;
            s.mano = Mano::Niente;
            // What it holds is used after a few more answers of the others.
            const auto tieni = [&](Mano m) {
                s.mano = m;
                s.dopoRisposte = risposte + 1 + static_cast<int>(caso.bounded(8));
            };
            if (verbo == QLatin1String("aggiungi") || verbo == QLatin1String("salva")) {
                if (prima == Mano::Conto) s.mano = Mano::Conto;
                if (salvato(r)) {
                    ++salvati;
                    confermati << s.piatto;
                    if (prima == Mano::Conto) s.aggiunte << s.piatto;
                } else {
                    r == QLatin1String("occupato") ? ++occupati : ++cambiati;
                    rifiutati << s.piatto;
                }
            } else if (verbo == QLatin1String("leggi")) {
                if (r.startsWith(QLatin1String("letto"))) tieni(Mano::Letto);
            } else if (verbo == QLatin1String("vedi")) {
                if (r.startsWith(QLatin1String("visto"))) tieni(Mano::Visto);
            } else if (verbo == QLatin1String("carica") || verbo == QLatin1String("conto")) {
                if (r.startsWith(QLatin1String("preso"))) {
                    s.mano = Mano::Conto;
                    s.aggiunte.clear();
                    ++prese;
                }
            } else if (verbo == QLatin1String("riprendi")) {
                const int32_t id = comando.section(QLatin1Char(' '), 1, 1).toInt();
                if (r.startsWith(QLatin1String("ripreso"))) {
                    s.mano = Mano::Sospesa;
                    s.sospesa = id;
                } else if (r == QLatin1String("assente")) {
                    tenute.removeAll(id);
                }
            } else if (verbo.startsWith(QLatin1String("paga"))) {
                const bool pagato = muore || r.startsWith(QLatin1String("pagato"));
                if (pagato) ++vendite;
                if (pagato && prima == Mano::Sospesa) tenute.removeAll(s.sospesa);
                // The payment tells the dishes that stay on the table unpaid:
                // those the till's own window added.
                if (!muore && r.startsWith(QLatin1String("pagato")) && prima == Mano::Conto) {
                    QStringList detti;
                    for (const QString& d : r.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts))
                        detti << d.section(QLatin1Char(' '), 1);
                    detti.sort();
                    s.aggiunte.sort();
                    if (detti != s.aggiunte)
                        errori << s.nome + QLatin1Char(' ') + comando + QLatin1String(": ") + r +
                                      QLatin1String(", added ") + s.aggiunte.join(QLatin1Char(','));
                }
            } else if (verbo.startsWith(QLatin1String("sospendi"))) {
                if (r.startsWith(QLatin1String("sospeso "))) {
                    tenute << r.section(QLatin1Char(' '), 1, 1).toInt();
                    if (prima == Mano::Sospesa) tenute.removeAll(s.sospesa);
                }
            }
            // Now and then a workstation dies at once, whatever it does; one
            // that holds the locks always. It starts again.
            if (comando == QLatin1String("blocca") || muore || (uccisioni && caso.bounded(60) == 0)) {
                if (!muore) {
                    s.p->invia(QStringLiteral("aggiungi 1 X%1").arg(++numero)); // killed in flight: unknown
                    s.p->uccidi();
                    ++morti;
                }
                for (Stazione& altra : stazioni) altra.dopoUccisione = true;
                s.p = postazione(s.nome);
                s.riavviata = true;
                s.piatto.clear();
                s.mano = Mano::Niente;
            }
        }
        ++attese;
        if (!quiete || std::any_of(stazioni.begin(), stazioni.end(),
                                   [](const Stazione& s) { return !s.inCorso.isEmpty(); }))
            continue;
        // A workstation started again has cleared what its killed copy held
        // once it answers.
        for (Stazione& s : stazioni) {
            if (!s.riavviata) continue;
            s.riavviata = false;
            EXPECT_EQ(s.p->comando(QStringLiteral("presente")), "presente");
            avvioPiuLungo = std::max(avvioPiuLungo, s.p->tempi.value(QStringLiteral("avvio")));
        }
        if (fine) break;
        // A quiet moment: nothing in flight.
        QStringList conConto, conSospesa;
        for (const Stazione& s : stazioni) {
            if (s.mano == Mano::Conto) conConto << s.nome;
            if (s.mano == Mano::Sospesa) conSospesa << s.nome;
        }
        inQuiete.somma(debiti(confermati, rifiutati, false, conConto, conSospesa));
        ++verifiche;
        // The list of held sales, read again as the sales screen shows it.
        tenute.clear();
        for (const QString& id : rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                      "COALESCE(TV_LETDOC,'')<>'T'"))
            tenute << id.toInt();
        prossimaQuiete = tempo.elapsed() + intervallo;
    }
    atteseServer.reset();
    QStringList conConto, conSospesa;
    for (const Stazione& s : stazioni) {
        if (s.mano == Mano::Conto) conConto << s.nome;
        if (s.mano == Mano::Sospesa) conSospesa << s.nome;
    }
    inQuiete.somma(debiti(confermati, rifiutati, false, conConto, conSospesa));

    // Settling up. A held sale claimed by a till that was killed is taken
    // back once its claim has run out, by a till whose clock is that late.
    QStringList saldo; // what went otherwise than settling up should
    const auto atteso = [&saldo](Postazione& p, const QString& comando, const char* risposta) {
        const QString r = p.comando(comando);
        if (!r.startsWith(QLatin1String(risposta))) saldo << comando + QLatin1String(": ") + r;
        return r;
    };
    for (Stazione& s : stazioni)
        if (s.mano == Mano::Conto || s.mano == Mano::Sospesa)
            atteso(*s.p, QStringLiteral("paga libero"), "pagato");
    Postazione& cassa = *stazioni[3].p;
    Postazione& terminale = *stazioni[0].p;
    bool inRitardo = false;
    for (const QString& id : rows("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V' AND "
                                  "COALESCE(TV_LETDOC,'')<>'T' ORDER BY TV_ID")) {
        QString r = cassa.comando(QStringLiteral("riprendi ") + id);
        if (r == QLatin1String("in uso") && !inRitardo) {
            cassa.comando(QStringLiteral("orologio %1").arg(sospese::kScadenzaPresaSecondi + 60));
            inRitardo = true;
            r = cassa.comando(QStringLiteral("riprendi ") + id);
        }
        if (r.startsWith(QLatin1String("ripreso")))
            atteso(cassa, QStringLiteral("paga libero"), "pagato");
        else
            saldo << QStringLiteral("riprendi ") + id + QLatin1String(": ") + r;
    }
    for (int tavolo = 1; tavolo <= 6; ++tavolo) {
        for (int giro = 0; giro < 3; ++giro) {
            const QString r = cassa.comando(QStringLiteral("carica %1").arg(tavolo));
            if (r.startsWith(QLatin1String("preso"))) {
                atteso(cassa, QStringLiteral("paga libero"), "pagato");
            } else if (r == QLatin1String("emesso")) {
                atteso(terminale, QStringLiteral("libera %1 chiuso").arg(tavolo), "liberato");
            } else {
                if (r != QLatin1String("assente")) saldo << QStringLiteral("carica %1: ").arg(tavolo) + r;
                break;
            }
        }
    }
    for (Stazione& s : stazioni) s.p.reset();
    const Guasti saldati = debiti(confermati, rifiutati, true, {});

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
    QStringList perComando;
    for (auto c = esiti.cbegin(); c != esiti.cend(); ++c) {
        QStringList a;
        for (auto e = c->cbegin(); e != c->cend(); ++e)
            a << QStringLiteral("%1 %2").arg(e.key()).arg(e.value());
        perComando << c.key() + QLatin1String(": ") + a.join(QLatin1String(", "));
    }
    std::printf(
        "%s, %d s%s: %d saves acknowledged, %d refused (%d busy, %d changed), %d bills taken, %d sales, "
        "%d workstations killed; dishes lost %d, sold twice %d, refused but stored %d, rows without header "
        "%d, wrong totals %d; engine lock waits run out %d, questions about a locked record %d\n"
        "  longest answer %s\n  longest answer after a kill %s\n  longest wait on the rows of a computer "
        "gone, until they were removed, %.1f ms\n  longest start of a workstation %.1f ms; longest wait of "
        "the test for an answer %.1f ms\n  %d answers in %.1f s: LOCKS rows %.1f s, of which finding and "
        "clearing computers gone %.1f s; engine's lock wait %.1f s\n",
        server ? "PostgreSQL" : "SQLite", secondi, uccisioni ? " with kills" : "", salvati,
        occupati + cambiati, occupati, cambiati, prese, vendite, morti, saldati.persi, saldati.dueVolte,
        saldati.rifiutatiScritti, saldati.orfane, saldati.totali, scaduti, avvisi, descrivi(piuLunga).c_str(),
        piuLungaDopo.tempo < 0 ? "none" : descrivi(piuLungaDopo).c_str(), ms(mortiPiuLungo),
        ms(avvioPiuLungo), static_cast<double>(vistoPiuLungo), risposte, ms(tutte.tempo) / 1000,
        ms(tutte.righe) / 1000, ms(tutte.sgombero) / 1000, ms(tutte.motore) / 1000);
    std::printf("  answers by command:\n    %s\n", qPrintable(perComando.join(QLatin1String("\n    "))));
    std::printf("  at %d quiet moments and at the end, before settling up: %s\n  settled up: %s; "
                "what went otherwise while settling up: %s\n",
                verifiche, qPrintable(inQuiete.testo()), qPrintable(saldati.testo()),
                saldo.isEmpty() ? "nothing" : qPrintable(saldo.join(QLatin1String("; "))));
    if (!errori.isEmpty()) std::printf("  errors: %s\n", qPrintable(errori.join(QLatin1String("; "))));
    std::fflush(stdout);
    EXPECT_EQ(inQuiete.testo(), Guasti().testo());
    EXPECT_EQ(saldati.testo(), Guasti().testo());
    EXPECT_EQ(saldo, QStringList());
    EXPECT_EQ(errori, QStringList());
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"), 0);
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
