// Replacing the stock by the count on both engines: the documents and the
// stock of the worked example, in one slice and in one slice per article,
// what stays untouched, a count taken over from the stock that changes no
// warehouse, a second run, a fault at every step that leaves everything as
// it was, a failure in a later slice that keeps the slices done, and tills
// moving stock while the replacement runs.
#include "warehouse/SostituisciInventario.h"

#include "core/services/AggiornaMagazzino.h"
#include "db/TableLocks.h"
#include "tests/support/ScritturaConcorrente.h"
#include "tests/support/TestProcesses.h"
#include "tests/warehouse/InventarioFixture.h"
#include "warehouse/Inventario.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace bn::test {
namespace {

QString numero(const QString& s) {
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? QString::number(d) : s;
}
QStringList numeri(const QStringList& in) {
    QStringList out;
    for (const QString& r : in) {
        QStringList campi = r.split('|');
        for (QString& c : campi)
            c = numero(c);
        out << campi.join('|');
    }
    return out;
}

class SostituisciInventarioTest : public InventarioBaseTest {
protected:
    void SetUp() override {
        InventarioBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        art({.codice = "A1", .descrizione = "Primo", .costo = 3});
        art({.codice = "A2", .descrizione = "Secondo", .costo = 4});
        art({.codice = "A3", .descrizione = "Terzo"});
        art({.codice = "A4", .descrizione = "Quarto", .costo = 6});
        exec("UPDATE ARTICOLI SET AR_PREZZO=9.5, AR_REPARTO=2, AR_UDM_VEN='kg' WHERE AR_CODICE='A1'");
        giacenzeIniziali();
        conta("A1", "", "", 7);
        conta("A4", QVariant(), QVariant(), 5); // stored without variants, as the serial terminal does
    }

    // The stock before the replacement, and no documents.
    void giacenzeIniziali() {
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MAGAZZINO");
        stock(kNegozio, "A1", "", "", 10, 0, 2.5, 2.75);
        stock(kNegozio, "A2", "", "", 0);
        stock(kNegozio, "A3", "", "", -2);
        // Another warehouse and another store keep theirs.
        stock(kNegozio, "A1", "", "", 4, 0, 0, 0, 1);
        stock("NEG2", "A1", "", "", 8);
    }

    void conta(const QString& codice, const QVariant& s1, const QVariant& s2, double q) {
        exec("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT) VALUES (?,?,?,?)",
             {codice, s1, s2, q});
    }
    RisultatoSostituzione sostituisci(const GuastoSostituzione& guasto = {},
                                      const RipresaSostituzione* ripresa = nullptr) {
        return sostituisciInventario(
            conn(),
            [this](db::Connection&, const QString& elenco) {
                EXPECT_EQ(elenco, kTabelleInventario);
                if (blocchiConcessi-- <= 0) return false;
                exec("INSERT INTO LOCKS (COMPUTER, TABELLA) VALUES (?, 'MAGAZZINO')", {db::NomeComputer()});
                return true;
            },
            [this](const QString& codice) { caricati << codice; }, guasto,
            [this](const RisultatoSostituzione&, bool altri) {
                if (altri) ++confini;
            },
            righePerPasso, ripresa);
    }
    QStringList giacenze() {
        return rows(
            "SELECT MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI, MG_C_MED, MG_C_ULTIMO "
            "FROM MAGAZZINO ORDER BY MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, MG_SPECIF2");
    }
    QStringList stato() {
        return giacenze() + rows("SELECT TV_ID, TV_CAUSALE FROM MOVIMENTI_TESTATE") +
               rows("SELECT RV_ID, RV_RIGA FROM MOVIMENTI_RIGHE") +
               rows("SELECT IN_CODICE, IN_Q_CONT FROM INVENTARIO ORDER BY IN_CODICE") +
               rows("SELECT COMPUTER, TABELLA FROM LOCKS");
    }
    double esistenza(const QString& codice) {
        return scalar("SELECT MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? AND MG_NUMMAG=0 AND MG_CODART=?",
                      {kNegozio, codice})
            .toDouble();
    }

    // The documents' rows as "reason|row|code|quantity".
    QStringList righeDocumenti() {
        return numeri(rows("SELECT T.TV_CAUSALE, R.RV_RIGA, R.RV_CODART, R.RV_QUANTITA FROM MOVIMENTI_RIGHE R "
                           "JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID "
                           "WHERE T.TV_CAUSALE IN ('AI','CI') ORDER BY R.RV_ID, R.RV_RIGA"));
    }

    // Warehouse 0 of the store as "code|quantity".
    QStringList giacenzeNegozio() {
        return numeri(rows("SELECT MG_CODART, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? AND MG_NUMMAG=0 "
                           "ORDER BY MG_CODART",
                           {kNegozio}));
    }

    int blocchiConcessi = 1000; // lock waits that end with the tables, then they are given up
    int righePerPasso = kRighePerPasso;
    int confini = 0; // slice boundaries passed
    QStringList caricati;
};

// In one slice, or in one slice for each article: the same documents and stock.
TEST_P(SostituisciInventarioTest, TheStockBecomesTheCountAndTwoDocumentsRecordIt) {
  for (const int passo : {kRighePerPasso, 1}) {
    SCOPED_TRACE(passo);
    giacenzeIniziali();
    caricati.clear();
    confini = 0;
    righePerPasso = passo;
    const RisultatoSostituzione r = sostituisci();
    ASSERT_EQ(r.esito, EsitoSostituzione::Sostituita) << r.errore;
    EXPECT_EQ(r.righeAzzerate, 3);
    EXPECT_EQ(r.righeCaricate, 2);
    EXPECT_EQ(numeri(giacenze()),
              (QStringList{"NEG1|0|A1|||7|2.5|2.75", "NEG1|0|A2|||0|0|0", "NEG1|0|A3|||0|0|0",
                           "NEG1|0|A4|||5|0|0", "NEG1|1|A1|||4|0|0", "NEG2|0|A1|||8|0|0"}));
    EXPECT_EQ(
        numeri(rows("SELECT TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_SC_ASS, TV_CAUSALE, TV_DESCAU, TV_CLIENTE, "
                    "TV_OPERATORE, TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE ORDER BY TV_ID")),
        (QStringList{"NEG1|I|0|-1|AI|Azzeramento per inventario|<null>|MARIO|0",
                     "NEG1|I|0|-1|CI|Carico da inventario|<null>|MARIO|0"}));
    EXPECT_EQ(count("SELECT COUNT(DISTINCT TV_DATORA) FROM MOVIMENTI_TESTATE"), 1);
    // Costs: the average where above zero, else the list cost.
    EXPECT_EQ(
        numeri(rows("SELECT T.TV_CAUSALE, R.RV_RIGA, R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_QUANTITA, "
                    "R.RV_COSTO, R.RV_PREZZO, R.RV_REPARTO, R.RV_UDM, R.RV_TIPO FROM MOVIMENTI_RIGHE R "
                    "JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID "
                    "ORDER BY R.RV_ID, R.RV_RIGA")),
        (QStringList{"AI|100|A1|||-10|2.5|9.5|2|kg|A", "AI|200|A2|||0|4|0|0|pz|A", "AI|300|A3|||2|0|0|0|pz|A",
                     "CI|100|A1|||7|2.5|9.5|2|kg|A", "CI|200|A4|||5|6|0|0|pz|A"}));
    EXPECT_EQ(caricati, (QStringList{"A1", "A4"}));
    // The count stays; the locks are gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM INVENTARIO"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
    // A1, A2, A3, A4: an article's rows are never split.
    EXPECT_EQ(confini, passo == 1 ? 3 : 0);
  }

    const RisultatoSostituzione secondo = sostituisci();
    ASSERT_EQ(secondo.esito, EsitoSostituzione::Sostituita) << secondo.errore;
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 4);
    EXPECT_EQ(esistenza("A1"), 7);
    EXPECT_EQ(esistenza("A4"), 5);
    EXPECT_EQ(esistenza("A3"), 0);
}

TEST_P(SostituisciInventarioTest, VariantsServicesAndUnknownCodes) {
    // Slices of two rows at most: the four rows of V go together all the same.
    righePerPasso = 2;
    exec("DELETE FROM INVENTARIO");
    art({.codice = "V", .descrizione = "Maglia", .rel = 2, .costo = 1});
    art({.codice = "S", .descrizione = "Servizio", .servizio = 1});
    stock(kNegozio, "V", "S", "R", 3);
    stock(kNegozio, "V", "M", "B", 1);
    stock(kNegozio, "S", "", "", 4);
    conta("V", "S", "R", 2.5); // counted in the purchase unit: no ratio applied
    conta("V", "L", "", 1);    // a variant without a stock row gets one
    conta("S", "", "", 9);     // a service's row is written, its stock does not move
    conta("ZZ", "", "", 3);    // an unknown code: empty article columns, no stock
    const RisultatoSostituzione r = sostituisci();
    ASSERT_EQ(r.esito, EsitoSostituzione::Sostituita) << r.errore;
    EXPECT_EQ(
        numeri(rows("SELECT MG_CODART, MG_SPECIF1, MG_SPECIF2, MG_Q_ESI FROM MAGAZZINO WHERE MG_CODPV=? "
                    "AND MG_NUMMAG=0 AND MG_CODART IN ('V','S','ZZ') ORDER BY MG_CODART, MG_SPECIF1",
                    {kNegozio})),
        (QStringList{"S|||4", "V|L||1", "V|M|B|0", "V|S|R|2.5"}));
    EXPECT_EQ(numeri(rows(
                  "SELECT R.RV_CODART, R.RV_SPECIF1, R.RV_QUANTITA, R.RV_DESCRIZIONE FROM MOVIMENTI_RIGHE R "
                  "WHERE R.RV_ID=? ORDER BY R.RV_RIGA",
                  {static_cast<qlonglong>(r.idCarico)})),
              (QStringList{"S||9|Servizio", "V|L|1|Maglia", "V|S|2.5|Maglia", "ZZ||3|"}));
}

// A count taken over from the stock and applied as it stands changes no
// stock row anywhere: the count holds warehouse 0, which is what the
// replacement zeroes and loads, and the other warehouses stay out of both.
TEST_P(SostituisciInventarioTest, ACountTakenOverFromTheStockAndAppliedUnchangedLeavesEveryWarehouseAsItWas) {
    art({.codice = "V", .descrizione = "Maglia"});
    exec("DELETE FROM MAGAZZINO");
    stock(kNegozio, "A1", "", "", 10, 0, 2.5, 2.75);
    stock(kNegozio, "A1", "", "", 4, 0, 1, 1.5, 1); // in both warehouses
    stock(kNegozio, "A2", "", "", 0);
    stock(kNegozio, "A3", "", "", 6, 0, 0, 0, 1); // in warehouse 1 only
    stock(kNegozio, "A4", "", "", -1, 0, 0, 0, 1);
    stock(kNegozio, "V", "S", "R", 3);
    stock(kNegozio, "V", "M", "B", 1.5);
    stock(kNegozio, "V", "S", "R", 2, 0, 0, 0, 1);
    stock(kNegozio, "V", "L", "", 5, 0, 0, 0, 1);
    stock("NEG2", "A1", "", "", 8);
    const QStringList prima = giacenze();

    nuovoInventario(conn(), true);
    EXPECT_EQ(contati(), (QStringList{"A1|||10", "V|M|B|1.5", "V|S|R|3"}));
    // Each stock row of warehouse 0 next to a count equal to it.
    QStringList lista;
    for (const RigaListaInventario& x : leggiListaInventario(conn(), FiltroInventario::Tutti, {}))
        lista << QStringList{x.codice, x.spec1, x.spec2, QString::number(x.risultante),
                             QString::number(x.contata)}
                     .join('|');
    EXPECT_EQ(lista, (QStringList{"V|M|B|1.5|1.5", "V|S|R|3|3", "A1|||10|10", "A2|||0|0"}));

    const RisultatoSostituzione r = sostituisci();
    ASSERT_EQ(r.esito, EsitoSostituzione::Sostituita) << r.errore;
    EXPECT_EQ(giacenze(), prima);
}

TEST_P(SostituisciInventarioTest, AFaultAtAnyStepLeavesEverythingAsItWas) {
    const QStringList prima = stato();
    const std::vector<const char*> passi = {"testata AI", "riga AI", "testata CI", "riga CI", "commit"};
    for (const char* passo : passi) {
        int volte = 0;
        const RisultatoSostituzione r = sostituisci([&](const char* p) {
            // The second row of a document fails, so that one row is written first.
            if (QString::fromLatin1(p) == QString::fromLatin1(passo) &&
                ++volte == (QString(passo).startsWith("riga") ? 2 : 1))
                throw RuntimeError(5, QStringLiteral("guasto"));
        });
        EXPECT_EQ(r.esito, EsitoSostituzione::Errore) << passo;
        EXPECT_EQ(r.errore, "guasto") << passo;
        EXPECT_EQ(stato(), prima) << passo;
    }
    // A refusal by the database midway is a failure like any other.
    guastoSu("MOVIMENTI_RIGHE", "NEW.RV_CODART='A4'");
    const RisultatoSostituzione r = sostituisci();
    EXPECT_EQ(r.esito, EsitoSostituzione::Errore);
    EXPECT_TRUE(r.errore.contains("guasto")) << r.errore;
    EXPECT_EQ(stato(), prima);
}

TEST_P(SostituisciInventarioTest, AGivenUpLockWaitWritesNothing) {
    const QStringList prima = stato();
    blocchiConcessi = 0;
    EXPECT_EQ(sostituisci().esito, EsitoSostituzione::Rinunciata);
    exec("DELETE FROM LOCKS");
    EXPECT_EQ(stato(), prima);
}

// One slice for each article (A1 with its count, A2, A3, A4): a failure or a
// given-up wait in a later slice undoes that slice only; the slices done are
// whole, in both documents and in the stock, and the result says where it
// stopped. Going on from there (as noted on the computer) ends with the
// documents and stock of one whole run.
TEST_P(SostituisciInventarioTest, AStopInALaterSliceKeepsTheSlicesDoneWholeAndTheJobGoesOnFromThere) {
    struct Caso {
        const char* passo; // the failing step, at its n-th call; none: the lock wait of slice n is given up
        int volta;
        const char* ultimo;
        QStringList righe;
        QStringList giacenze; // warehouse 0 of the store
    };
    const std::vector<Caso> casi = {
        {"commit", 2, "A1", {"AI|100|A1|-10", "CI|100|A1|7"}, {"A1|7", "A2|0", "A3|-2"}},
        {"riga AI", 3, "A2", {"AI|100|A1|-10", "AI|200|A2|0", "CI|100|A1|7"}, {"A1|7", "A2|0", "A3|-2"}},
        {"riga CI", 2, "A3",
         {"AI|100|A1|-10", "AI|200|A2|0", "AI|300|A3|2", "CI|100|A1|7"}, {"A1|7", "A2|0", "A3|0"}},
        {nullptr, 3, "A2", {"AI|100|A1|-10", "AI|200|A2|0", "CI|100|A1|7"}, {"A1|7", "A2|0", "A3|-2"}},
    };
    righePerPasso = 1;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.passo ? c.passo : "lock");
        giacenzeIniziali();
        blocchiConcessi = c.passo ? 1000 : c.volta - 1;
        int volte = 0;
        const RisultatoSostituzione r = sostituisci([&](const char* p) {
            if (c.passo && QString::fromLatin1(p) == QString::fromLatin1(c.passo) && ++volte == c.volta)
                throw RuntimeError(5, QStringLiteral("guasto"));
        });
        exec("DELETE FROM LOCKS");
        EXPECT_EQ(r.esito, EsitoSostituzione::Interrotta);
        EXPECT_EQ(r.errore, c.passo ? "guasto" : "");
        EXPECT_EQ(r.ultimoCodice, c.ultimo);
        EXPECT_EQ(righeDocumenti(), c.righe);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 2);
        EXPECT_EQ(giacenzeNegozio(), c.giacenze);

        annotaRipresa(conn(), r);
        const std::optional<RipresaSostituzione> ripresa = ripresaAnnotata(conn());
        ASSERT_TRUE(ripresa);
        EXPECT_EQ(ripresa->ultimoCodice, c.ultimo);
        blocchiConcessi = 1000;
        const RisultatoSostituzione resto = sostituisci({}, &*ripresa);
        ASSERT_EQ(resto.esito, EsitoSostituzione::Sostituita) << resto.errore;
        cancellaRipresa(conn());
        EXPECT_FALSE(ripresaAnnotata(conn()));
        EXPECT_EQ(righeDocumenti(),
                  (QStringList{"AI|100|A1|-10", "AI|200|A2|0", "AI|300|A3|2", "CI|100|A1|7", "CI|200|A4|5"}));
        EXPECT_EQ(count("SELECT COUNT(DISTINCT TV_DATORA) FROM MOVIMENTI_TESTATE"), 1);
        EXPECT_EQ(count("SELECT COUNT(DISTINCT RV_UMOD) FROM MOVIMENTI_RIGHE"), 1);
        EXPECT_EQ(giacenzeNegozio(), (QStringList{"A1|7", "A2|0", "A3|0", "A4|5"}));
    }
    // A note of another store or database is not this one's; a code may hold the separator.
    RisultatoSostituzione altra;
    altra.idAzzeramento = 4;
    altra.idCarico = 5;
    altra.ultimoCodice = "X|Y";
    annotaRipresa(conn(), altra);
    EXPECT_EQ(ripresaAnnotata(conn())->ultimoCodice, "X|Y");
    gCodPV = "NEG2";
    EXPECT_FALSE(ripresaAnnotata(conn()));
    gCodPV = kNegozio;
    // Documents gone: the resumption says so and writes nothing.
    exec("DELETE FROM MOVIMENTI_RIGHE");
    exec("DELETE FROM MOVIMENTI_TESTATE");
    const RipresaSostituzione persa{.idAzzeramento = 4, .idCarico = 5, .ultimoCodice = "A1"};
    const RisultatoSostituzione r = sostituisci({}, &persa);
    EXPECT_EQ(r.esito, EsitoSostituzione::Errore);
    EXPECT_EQ(r.numeroErrore, kDocumentiRipresaMancanti);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE"), 0);
}

TEST_P(SostituisciInventarioTest, ATillMovingStockMeanwhileWaitsAndItsSaleIsKept) {
    db::Connection::setLockWaitMs(10000);
    std::atomic<bool> via{false}, fatto{false}, errore{false}, finito{false};
    const int attesePrima = test::attesaSegnalate();
    // Its own connection: the job's transaction would see the server's
    // activity as it was at its first look.
    const auto osservatore = tdb().connect();
    std::thread cassa([&] {
        try {
            auto c = tdb().connect();
            test::segnalaAttesa(*c);
            while (!via)
                std::this_thread::yield();
            AggiornaMagazzino(*c, tipomagazzino::Esistenza, "A1", "", "", -1);
            fatto = true;
        } catch (...) {
            errore = true;
        }
        finito = true;
    });
    bool finitaPrima = false;
    const RisultatoSostituzione r = sostituisciInventario(
        conn(), [](db::Connection&, const QString&) { return true; },
        [&](const QString& codice) {
            if (codice != "A1") return;
            via = true;
            // The till reaches the store while A1 is already loaded: it
            // waits on the job's transaction (or, wrongly, ends first).
            test::attendeUnAltro(*osservatore, finito, attesePrima);
            finitaPrima = finito;
        });
    cassa.join();
    db::Connection::setLockWaitMs(200);
    ASSERT_EQ(r.esito, EsitoSostituzione::Sostituita) << r.errore;
    EXPECT_FALSE(errore);
    EXPECT_FALSE(finitaPrima);
    EXPECT_EQ(esistenza("A1"), 6);
}

// Another workstation (a process with its own computer name) sells A1 while
// the replacement runs, one slice for each article: the till, started while
// the first slice holds the tables, ends its sale at the first boundary,
// before the job goes on. The documents are those of the job alone; A1 is
// sold before its slice and the sale stays on top of the count, as when the
// till waited for the whole job.
TEST_P(SostituisciInventarioTest, ATillSellingMeanwhileGetsInAtASliceBoundary) {
    exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22)");
    exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
         "(0, 'ALIMENTARI', 1, 22, 1), (2, 'VARIE', 1, 22, 3)");
    exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO) VALUES "
         "(0, 'CONTANTI', 'CONTANTE', 0, 1)");
    art({.codice = "A0", .descrizione = "Zero"});
    stock(kNegozio, "A0", "", "", 3);

    QTemporaryDir cartella;
    std::unique_ptr<QProcess> cassa;
    bool vendutaAlConfine = false;
    int passi = 0;
    const RisultatoSostituzione r = sostituisciInventario(
        conn(),
        [&](db::Connection& c, const QString& elenco) {
            const bool preso = db::BloccaTabelle(c, elenco.split(QLatin1Char('|')));
            if (preso && ++passi == 1) {
                cassa = std::make_unique<QProcess>();
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("XDG_CONFIG_HOME"), cartella.path() + QStringLiteral("/config"));
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                cassa->setProcessEnvironment(env);
                cassa->start(QStringLiteral(BN_TILL_SIM),
                             {"--conn", tdb().connectionString(), "--computer", "CASSA1", "--data", cartella.path(),
                              "--sales", "1", "--rows", "1"});
            }
            return preso;
        },
        {}, {},
        [&](const RisultatoSostituzione&, bool) {
            if (passi == 1) vendutaAlConfine = waitForEnd(*cassa, 120000);
        },
        1);
    ASSERT_EQ(r.esito, EsitoSostituzione::Sostituita) << r.errore;
    ASSERT_TRUE(cassa);
    EXPECT_TRUE(vendutaAlConfine);
    if (!vendutaAlConfine) waitForEnd(*cassa, 120000);
    EXPECT_EQ(QString::fromUtf8(cassa->readAllStandardOutput()).trimmed().section('\n', -1),
              "saved 1 refused 0 cancelled 0");
    EXPECT_EQ(righeDocumenti(), (QStringList{"AI|100|A0|-3", "AI|200|A1|-10", "AI|300|A2|0", "AI|400|A3|2",
                                             "CI|100|A1|7", "CI|200|A4|5"}));
    EXPECT_EQ(giacenzeNegozio(), (QStringList{"A0|0", "A1|6", "A2|0", "A3|0", "A4|5"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE R JOIN MOVIMENTI_TESTATE T ON T.TV_CODPV=R.RV_CODPV "
                    "AND T.TV_ID=R.RV_ID WHERE T.TV_TIPODOC='S' AND R.RV_CODART='A1'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA IN ('MAGAZZINO', 'MOVIMENTI_TESTATE', "
                    "'MOVIMENTI_RIGHE', 'INVENTARIO', 'NUMERATORI')"),
              0);
}

} // namespace

BN_ON_BOTH_ENGINES(SostituisciInventarioTest);

} // namespace bn::test
