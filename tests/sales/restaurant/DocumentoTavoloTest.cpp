#include "sales/restaurant/DocumentoTavolo.h"

#include "db/TableLocks.h"
#include "db/schema/UpgradeRepairs.h"
#include "sales/VenditeSospese.h"
#include "sales/restaurant/MappaTavoli.h"
#include "tests/support/ServicesFixture.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestProcesses.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace bn::test {
namespace {

using namespace bn::ristorante;

RigaOrdine piatto(const char* reparto, const char* codice, const char* q, const char* descr,
                  const char* prezzo, const char* totale, const char* lunga = "", bool inviata = false) {
    RigaOrdine r;
    r.col = {QString::fromUtf8(reparto),
             QString::fromUtf8(codice),
             QString::fromUtf8(q),
             QString::fromUtf8(descr),
             QString::fromUtf8(prezzo),
             QStringLiteral("0"),
             QString::fromUtf8(totale),
             QStringLiteral("0"),
             QString::fromUtf8(prezzo),
             QString::fromUtf8(lunga),
             inviata ? QStringLiteral("*") : QString()};
    return r;
}

RigaOrdine portata(int n, bool inviata = false) {
    RigaOrdine r;
    r.col[0] = QStringLiteral("-1");
    r.col[3] = QStringLiteral("PORTATA %1").arg(n);
    if (inviata) r.col[10] = QStringLiteral("*");
    return r;
}

// Waits, as the lock window does, while another terminal holds the tables.
bool blocchi(db::Connection& c) {
    QElapsedTimer t;
    t.start();
    while (!db::BloccaTabelle(c, TabelleTavolo().split(QLatin1Char('|')))) {
        if (t.elapsed() > 30000) return false;
        QThread::msleep(5);
    }
    return true;
}

// One terminal with its own connection: what it read and what it saves.
struct Terminale {
    explicit Terminale(db::Connection& c) : conn(c) {}
    db::Connection& conn;
    int32_t tavolo = 0;
    int32_t id = 0;
    QByteArray letto;
    std::vector<RigaOrdine> righe;

    void apri(int32_t t) {
        tavolo = t;
        const PaginaTavoli pagina = LeggiPagina(conn, (t - 1) / kTavoliPerPagina);
        id = pagina[(t - 1) % kTavoliPerPagina].tag.toInt();
        righe.clear();
        letto.clear();
        if (const std::optional<DocumentoTavolo> d = LeggiDocumentoTavolo(conn, id)) {
            righe = d->righe;
            letto = d->impronta;
        }
    }
    Esito salva(const QString& stato = QString()) {
        Reparti reparti;
        const Conto conto = Totalizza(righe, QString(), false, reparti);
        const EsitoSalvataggio e = SalvaDocumentoTavolo(
            conn, {tavolo, id, letto, stato, righe, conto.totale, conto.sconto}, reparti, blocchi);
        if (e.esito == Esito::Salvato || e.esito == Esito::Liberato) apri(tavolo);
        return e.esito;
    }
};

class DocumentoTavoloTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (22, 'IVA 22%', 22), "
             "(10, 'IVA 10%', 10), (0, 'Esente', 0)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA) VALUES (0, 'CUCINA', 22), (1, "
             "'BAR', 10), "
             "(2, 'ESENTE', 0), (3, 'VINI', 10)");
        ensure();
    }
    void ensure() { db::schema::ensureLookupIndexes(conn()); }

    // A kind "V" header as another part of the program leaves it.
    int32_t testata(const char* pv, const char* tavolo, const QVariant& lettera,
                    const QVariant& stato = QVariant()) {
        return static_cast<int32_t>(conn().insertReturningId(
            QStringLiteral(
                "INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_TAVOLO, TV_LETDOC, TV_STATO) "
                "VALUES (?, 'V', ?, ?, ?)"),
            QStringLiteral("TV_ID"), {pv, tavolo, lettera, stato}));
    }
    QStringList documento(int32_t id) {
        return rows(
            "SELECT TV_TAVOLO, TV_LETDOC, TV_STATO, TV_TOTALEDOCUMENTO, TV_CODIVA0, TV_TOTAL0, TV_TOTIVA0, "
            "TV_CODIVA1, TV_TOTAL1, TV_TOTIVA1, TV_CODIVA2 FROM MOVIMENTI_TESTATE WHERE TV_ID=?",
            {id});
    }
    QStringList righe(int32_t id) {
        return rows(
            "SELECT RV_RIGA, RV_TIPO, RV_CODART, RV_DESCBREVE, RV_DESCRIZIONE, RV_REPARTO, RV_CODIVA, "
            "RV_CODPROMO FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA",
            {id});
    }
    int documenti() { return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"); }
};

// The dishes of a refused save go back over the order stored now, each in
// its own course: a dessert ordered in a new course is never sent with the
// mains, a dish waiting for a course another terminal sent meanwhile waits
// in a course of its own, a dish added to a course already sent stays there.
TEST(DishesGivenBack, KeepTheirOwnCourse) {
    const RigaOrdine carb = piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00");
    const RigaOrdine cot = piatto("0", "COT", "1", "Cotoletta", "12,00", "12,00");
    const RigaOrdine acqua = piatto("1", "ACQUA", "1", "Acqua", "1,50", "1,50");
    const RigaOrdine tir = piatto("0", "TIR", "1", "Tiramisu", "5,00", "5,00");
    const auto inviato = [](RigaOrdine r) {
        r.col[10] = QStringLiteral("*");
        return r;
    };
    // "text*" a sent row, "text" one waiting.
    const auto testi = [](const std::vector<RigaOrdine>& righe) {
        QStringList out;
        for (const RigaOrdine& r : righe) out << r.col[3] + r.col[10];
        return out.join(", ").toStdString();
    };
    const std::vector<RigaOrdine> due = {portata(1, true), inviato(carb), portata(2), cot};
    const struct {
        const char* nome;
        std::vector<RigaOrdine> letto, chiesto, ora;
        const char* atteso;
    } casi[] = {
        {"a new course: its header comes back with it", due,
         {portata(1, true), inviato(carb), portata(2), cot, portata(3), tir},
         {portata(1, true), inviato(carb), portata(2), cot, acqua},
         "PORTATA 1*, Carbonara*, PORTATA 2, Cotoletta, Acqua, PORTATA 3, Tiramisu"},
        {"a waiting course: at its end, not after a course added since", due,
         {portata(1, true), inviato(carb), portata(2), cot, tir},
         {portata(1, true), inviato(carb), portata(2), cot, portata(3), acqua},
         "PORTATA 1*, Carbonara*, PORTATA 2, Cotoletta, Tiramisu, PORTATA 3, Acqua"},
        {"its course sent meanwhile: a course of its own", due,
         {portata(1, true), inviato(carb), portata(2), cot, tir},
         {portata(1, true), inviato(carb), portata(2, true), inviato(cot)},
         "PORTATA 1*, Carbonara*, PORTATA 2*, Cotoletta*, PORTATA 3, Tiramisu"},
        {"added to a course already sent: it stays there", due,
         {portata(1, true), inviato(carb), tir, portata(2), cot},
         {portata(1, true), inviato(carb), portata(2), cot, acqua},
         "PORTATA 1*, Carbonara*, Tiramisu, PORTATA 2, Cotoletta, Acqua"},
        {"a free table opened elsewhere: the course follows the other order", {},
         {portata(1), carb, tir},
         {acqua},
         "Acqua, PORTATA 1, Carbonara, Tiramisu"},
        {"before any course: before the first one", {portata(1), carb},
         {tir, portata(1), carb},
         {portata(1), carb, acqua},
         "Tiramisu, PORTATA 1, Carbonara, Acqua"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        RichiestaSalvataggio r;
        r.tavolo = 7;
        r.id = c.letto.empty() ? 0 : 70;
        r.righe = c.chiesto;
        r.lette = c.letto;
        EXPECT_EQ(testi(RimettiPiatti(c.ora, r)), c.atteso);
    }
}

TEST_P(DocumentoTavoloTest, StoredRowsAndHeader) {
    Terminale t{conn()};
    t.apri(7);
    EXPECT_EQ(t.id, 0);
    t.righe = {portata(1, true), piatto("0", "CARB", "2", "Carbonara", "7,32", "14,64", "", true),
               piatto("1", "ACQUA", "1", "Acqua", "11,00", "11,00", "Acqua naturale")};
    ASSERT_EQ(t.salva(), Esito::Salvato);
    const int32_t id = t.id;
    ASSERT_GT(id, 0);
    auto numero = [&](const QString& v) { return QString::number(v.toDouble()); };
    QStringList h = documento(id).value(0).split('|');
    ASSERT_EQ(h.size(), 11);
    EXPECT_EQ(h.mid(0, 3), (QStringList{"007", "T", "<null>"}));
    EXPECT_EQ(numero(h[3]), "25.64");
    EXPECT_EQ((QStringList{h[4], numero(h[5]), numero(h[6]), h[7], numero(h[8]), numero(h[9]), h[10]}),
              (QStringList{"22", "14.64", "2.64", "10", "11", "1", "<null>"}));
    EXPECT_EQ(righe(id),
              (QStringList{"100|P||PORTATA 1|PORTATA 1|-1|-1|-1", "200|A|CARB|Carbonara|Carbonara|0|22|-1",
                           "300|A|ACQUA|Acqua|Acqua naturale|1|10|0"}));
    // Read back, the order is the list it was saved from.
    EXPECT_EQ(t.righe.size(), 3u);
    EXPECT_EQ(t.righe[0].col[3], "PORTATA 1");
    EXPECT_EQ(t.righe[0].col[10], "*");
    EXPECT_EQ(t.righe[1].col[6], "14,64");
    EXPECT_EQ(t.righe[2].col[10], "");

    // Saving again keeps the id and writes the same; the pre-bill state
    // goes in as "P", an empty state back to NULL.
    const QStringList prima = documento(id);
    ASSERT_EQ(t.salva(), Esito::Salvato);
    EXPECT_EQ(t.id, id);
    EXPECT_EQ(documento(id), prima);
    ASSERT_EQ(t.salva(QStringLiteral("P")), Esito::Salvato);
    EXPECT_EQ(documento(id).value(0).split('|').value(2), "P");
    ASSERT_EQ(t.salva(), Esito::Salvato);
    EXPECT_EQ(documento(id).value(0).split('|').value(2), "<null>");

    // A department with VAT code 0 keeps a slot of its own, and a row
    // inserted before the header renumbers the rest.
    t.righe.insert(t.righe.begin(), piatto("2", "CORSO", "1", "Corso", "5,00", "5,00"));
    ASSERT_EQ(t.salva(), Esito::Salvato);
    h = documento(id).value(0).split('|');
    EXPECT_EQ((QStringList{h[4], h[7], h[10]}), (QStringList{"22", "10", "0"}));
    EXPECT_EQ(righe(id).value(1).left(6), "200|P|");
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);

    // An empty order frees the table.
    t.righe.clear();
    EXPECT_EQ(t.salva(), Esito::Liberato);
    EXPECT_EQ(documenti(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// Two terminals on one table: nothing one stored is overwritten by the other.
TEST_P(DocumentoTavoloTest, TwoTerminalsOnOneTable) {
    std::unique_ptr<db::Connection> altra = tdb().connect();
    Terminale a{conn()}, b{*altra};

    // Both see table 5 free and take an order.
    a.apri(5);
    b.apri(5);
    a.righe = {piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
    b.righe = {piatto("1", "VINO", "1", "Vino", "12,00", "12,00")};
    EXPECT_EQ(a.salva(), Esito::Salvato);
    EXPECT_EQ(b.salva(), Esito::Occupato);
    EXPECT_EQ(documenti(), 1);
    b.apri(5);
    EXPECT_EQ(b.id, a.id);
    ASSERT_EQ(b.righe.size(), 1u);
    EXPECT_EQ(b.righe[0].col[1], "CARB");

    // Both add a dish to what they read: the later one is told and reopens.
    a.righe.push_back(piatto("0", "TIRAMISU", "1", "Tiramisu", "5,00", "5,00"));
    b.righe.push_back(piatto("1", "CAFFE", "1", "Caffe", "1,00", "1,00"));
    EXPECT_EQ(a.salva(), Esito::Salvato);
    EXPECT_EQ(b.salva(), Esito::Cambiato);
    b.apri(5);
    b.righe.push_back(piatto("1", "CAFFE", "1", "Caffe", "1,00", "1,00"));
    EXPECT_EQ(b.salva(), Esito::Salvato);
    EXPECT_EQ(righe(a.id),
              (QStringList{"100|A|CARB|Carbonara|Carbonara|0|22|0", "200|A|TIRAMISU|Tiramisu|Tiramisu|0|22|0",
                           "300|A|CAFFE|Caffe|Caffe|1|10|0"}));

    // A kitchen mark or a state set elsewhere is a change too.
    a.apri(5);
    b.apri(5);
    b.righe[0].col[10] = QStringLiteral("*");
    EXPECT_EQ(b.salva(), Esito::Salvato);
    a.righe.pop_back();
    EXPECT_EQ(a.salva(), Esito::Cambiato);

    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// The table's document went while a terminal still showed it (freed or paid
// elsewhere): what the terminal added since is saved on a new document, and
// the dishes that went with the old one do not come back.
TEST_P(DocumentoTavoloTest, OrderOfADocumentGoneMeanwhile) {
    std::unique_ptr<db::Connection> altra = tdb().connect();
    const struct {
        const char* nome;
        bool aggiunge;       // the terminal adds a dish before it saves
        bool altroAperto;    // another terminal opened the table again meanwhile
        Esito esito;
        QStringList codici;  // the table's dishes afterwards
    } casi[] = {
        {"a dish added", true, false, Esito::Salvato, {"AMARO"}},
        {"nothing of its own", false, false, Esito::Cambiato, {}},
        {"opened again elsewhere", true, true, Esito::Occupato, {"VINO"}},
    };
    int32_t tavolo = 40;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ++tavolo;
        Terminale a{conn()}, b{*altra};
        a.apri(tavolo);
        a.righe = {portata(1), piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
        ASSERT_EQ(a.salva(), Esito::Salvato);
        b.apri(tavolo);
        b.righe.clear();
        ASSERT_EQ(b.salva(), Esito::Liberato);
        if (c.altroAperto) {
            b.righe = {piatto("1", "VINO", "1", "Vino", "12,00", "12,00")};
            ASSERT_EQ(b.salva(), Esito::Salvato);
        }
        if (c.aggiunge) a.righe.push_back(piatto("1", "AMARO", "1", "Amaro", "3,00", "3,00"));
        else a.righe[1].col[10] = QStringLiteral("*");
        EXPECT_EQ(a.salva(), c.esito);
        EXPECT_EQ(rows("SELECT RV_CODART FROM MOVIMENTI_RIGHE JOIN MOVIMENTI_TESTATE ON TV_CODPV=RV_CODPV AND "
                       "TV_ID=RV_ID WHERE TV_TAVOLO=? AND RV_TIPO='A' ORDER BY RV_RIGA",
                       {NumeroTavolo(tavolo)}),
                  c.codici);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TAVOLO=?", {NumeroTavolo(tavolo)}),
                  c.codici.isEmpty() ? 0 : 1);
        // The header counts what the document holds.
        if (c.esito == Esito::Salvato) {
            EXPECT_EQ(rows("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {a.id}),
                      rows("SELECT SUM(RV_TOTSCO) FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {a.id}));
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// A table whose bill was issued at the till (state "C") owes nothing: an
// order saved over it keeps what was added since as the table's new open
// order, counted alone in the header; with nothing added it stays as it
// was, and emptied it is freed.
TEST_P(DocumentoTavoloTest, AnOrderOverAnIssuedBillKeepsWhatWasAddedSince) {
    const RigaOrdine vino = piatto("1", "VINO", "1", "Vino", "12,00", "12,00");
    const struct {
        const char* nome;
        std::function<void(std::vector<RigaOrdine>&)> cambia;
        Esito esito;
        QStringList righe; // "code|short text|kitchen mark" of the table's rows afterwards
        const char* stato;
    } casi[] = {
        {"a dish added",
         [&](auto& r) { r.push_back(vino); },
         Esito::Salvato,
         {"|PORTATA 1|-1", "VINO|Vino|0"},
         "<null>"},
        {"a new course",
         [&](auto& r) {
             r.push_back(portata(2));
             r.push_back(vino);
         },
         Esito::Salvato,
         {"|PORTATA 2|0", "VINO|Vino|0"},
         "<null>"},
        {"a dish added, a paid one taken back",
         [&](auto& r) {
             r.erase(r.begin() + 1);
             r.push_back(vino);
         },
         Esito::Salvato,
         {"|PORTATA 1|-1", "VINO|Vino|0"},
         "<null>"},
        {"sent to the kitchen, nothing added",
         [](auto& r) {
             for (RigaOrdine& x : r)
                 x.col[10] = QStringLiteral("*");
         },
         Esito::Salvato,
         {"|PORTATA 1|-1", "CARB|Carbonara|-1", "ACQUA|Acqua|-1"},
         "C"},
        {"a send taken back, nothing added",
         [](auto& r) {
             for (RigaOrdine& x : r)
                 x.col[10].clear();
         },
         Esito::Salvato,
         {"|PORTATA 1|0", "CARB|Carbonara|0", "ACQUA|Acqua|0"},
         "C"},
        {"freed", [](auto& r) { r.clear(); }, Esito::Liberato, {}, nullptr},
    };
    int32_t tavolo = 50;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Terminale t{conn()};
        t.apri(++tavolo);
        t.righe = {portata(1, true), piatto("0", "CARB", "2", "Carbonara", "8,00", "16,00", "", true),
                   piatto("1", "ACQUA", "1", "Acqua", "2,00", "2,00")};
        ASSERT_EQ(t.salva(), Esito::Salvato);
        const int32_t id = t.id;
        exec("UPDATE MOVIMENTI_TESTATE SET TV_STATO='C' WHERE TV_ID=?", {id});
        t.apri(tavolo);
        c.cambia(t.righe);
        EXPECT_EQ(t.salva(), c.esito);
        EXPECT_EQ(rows("SELECT RV_CODART, RV_DESCBREVE, RV_CODPROMO FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY "
                       "RV_RIGA",
                       {id})
                      .join(", ")
                      .toStdString(),
                  c.righe.join(", ").toStdString());
        if (!c.stato) {
            EXPECT_EQ(documenti(), 0);
            continue;
        }
        EXPECT_EQ(rows("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {id}), QStringList{c.stato});
        EXPECT_EQ(rows("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {id}),
                  rows("SELECT SUM(RV_TOTSCO) FROM MOVIMENTI_RIGHE WHERE RV_ID=?", {id}));
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

// Any value of the order changed behind the window's back is seen by the
// save; the same values written again are not a change.
TEST_P(DocumentoTavoloTest, EveryChangedValueOfTheOrderIsSeen) {
    Terminale t{conn()};
    t.apri(8);
    t.righe = {portata(1), piatto("0", "CARB", "1,5", "Carbonara", "8,00", "12,00", "Carbonara lunga"),
               piatto("1", "VINO", "1", "Vino", "12,00", "12,00")};
    ASSERT_EQ(t.salva(), Esito::Salvato);
    const char* const cambi[] = {
        "RV_TIPO='X'",          "RV_CODART='carb'",        "RV_QUANTITA=1.25",   "RV_DESCBREVE='Carbonara '",
        "RV_DESCRIZIONE=NULL",  "RV_PREZZO=8.0001",        "RV_SCONTO=1",        "RV_TOTSCO=11.99",
        "RV_PUNTIRIGA=2",       "RV_PREZZOLIS=7",          "RV_REPARTO=2",       "RV_CODPROMO=-1",
        "RV_RIGA=RV_RIGA+50",
    };
    for (const char* cambio : cambi) {
        SCOPED_TRACE(cambio);
        t.apri(8);
        exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET %1 WHERE RV_ID=? AND RV_RIGA=200").arg(QLatin1String(cambio)),
             {t.id});
        EXPECT_EQ(t.salva(), Esito::Cambiato);
    }
    // Written again as they are.
    for (const char* uguale : {"RV_QUANTITA=RV_QUANTITA, RV_DESCBREVE=RV_DESCBREVE, RV_PREZZO=RV_PREZZO"}) {
        SCOPED_TRACE(uguale);
        t.apri(8);
        exec(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET %1 WHERE RV_ID=?").arg(QLatin1String(uguale)), {t.id});
        EXPECT_EQ(t.salva(), Esito::Salvato);
    }
}

// A failure anywhere in the save leaves the stored order as it was.
TEST_P(DocumentoTavoloTest, FailedSaveChangesNothing) {
    Terminale t{conn()};
    t.apri(9);
    t.righe = {portata(1), piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
    ASSERT_EQ(t.salva(), Esito::Salvato);
    const QStringList testata = documento(t.id), stored = righe(t.id);
    for (const char* dove : {"testata", "riga", "commit"}) {
        SCOPED_TRACE(dove);
        setGuastoSalvataggio([&](const char* punto) {
            if (QLatin1String(punto) == QLatin1String(dove)) throw RuntimeError(5, QStringLiteral("guasto"));
        });
        Terminale u{conn()};
        u.apri(9);
        u.righe.push_back(piatto("1", "VINO", "1", "Vino", "12,00", "12,00"));
        EXPECT_THROW(u.salva(QStringLiteral("P")), RuntimeError);
        setGuastoSalvataggio({});
        EXPECT_EQ(documento(t.id), testata);
        EXPECT_EQ(righe(t.id), stored);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        EXPECT_EQ(u.righe.size(), 3u) << "the list stays on screen";
    }
    // A free table's first save that fails leaves no document behind.
    setGuastoSalvataggio([](const char* punto) {
        if (QLatin1String(punto) == QLatin1String("riga")) throw RuntimeError(5, QStringLiteral("guasto"));
    });
    Terminale n{conn()};
    n.apri(10);
    n.righe = {piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
    EXPECT_THROW(n.salva(), RuntimeError);
    setGuastoSalvataggio({});
    EXPECT_EQ(documenti(), 1);
}

// The locks are taken without waiting for the disk, and the save's own
// commit waits again, however the save ends: saved, refused locks, a
// failure.
TEST_P(DocumentoTavoloTest, OnlyTheLockCommitSkipsTheDiskWait) {
    const bool server = conn().engine() == db::Engine::PostgreSQL;
    const auto attesa = [&] {
        return scalar(server ? "SHOW synchronous_commit" : "PRAGMA synchronous").toString();
    };
    // The tests' server does not wait by default: this connection does.
    exec(server ? "SET synchronous_commit TO on" : "PRAGMA synchronous=FULL");
    const QString durevole = attesa();
    const struct {
        const char* nome;
        bool blocchi;
        bool guasto;
        Esito esito;
    } casi[] = {{"saved", true, false, Esito::Salvato},
                {"locks refused", false, false, Esito::Annullato},
                {"failed", true, true, Esito::Salvato}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QString durantePresa;
        setGuastoSalvataggio([&](const char* punto) {
            if (c.guasto && QLatin1String(punto) == QLatin1String("riga"))
                throw RuntimeError(5, QStringLiteral("guasto"));
        });
        Reparti reparti{};
        const std::vector<RigaOrdine> righe = {piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
        const Conto conto = Totalizza(righe, QString(), false, reparti);
        const auto salva = [&] {
            return SalvaDocumentoTavolo(conn(), {3, 0, {}, QString(), righe, conto.totale, conto.sconto},
                                        reparti,
                                        [&](db::Connection& k) {
                                            durantePresa = attesa();
                                            return c.blocchi && blocchi(k);
                                        })
                .esito;
        };
        if (c.guasto)
            EXPECT_THROW(salva(), RuntimeError);
        else
            EXPECT_EQ(salva(), c.esito);
        setGuastoSalvataggio({});
        EXPECT_NE(durantePresa, durevole);
        EXPECT_EQ(attesa(), durevole);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM MOVIMENTI_TESTATE");
    }
}

TEST_P(DocumentoTavoloTest, TableMap) {
    const int32_t c33 = testata("NEG1", "033", "T", "C");
    const int32_t p288 = testata("NEG1", "288", "T", "P");
    const int32_t aperto = testata("NEG1", "0123", "T");
    const int32_t o40 = testata("NEG1", "040", "T", "O");
    testata("NEG1", "012", "");   // a suspended sale "12"
    testata("ALTRO", "002", "T"); // another store's table
    const int32_t vuoto = testata("NEG1", "003", "T", "");
    // Between two pages' text ranges, and past the last: on no page.
    testata("NEG1", "0325", "T");
    testata("NEG1", "500", "T");

    struct Tasto {
        int pagina, tasto;
        const char* caption;
        uint32_t colore;
        int32_t id;
    } casi[] = {
        {1, 0, "33 €", 2146287, c33},   {8, 31, "288", 2146287, p288}, {0, 26, "27", 255, aperto},
        {1, 7, "40 >>>", 2146287, o40}, {0, 11, "12", 32512, 0},       {0, 1, "2", 32512, 0},
        {0, 2, "3", 255, vuoto},        {4, 5, "134", 32512, 0},
    };
    for (const Tasto& c : casi) {
        SCOPED_TRACE(c.caption);
        const PaginaTavoli p = LeggiPagina(conn(), c.pagina);
        EXPECT_EQ(p[c.tasto].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(p[c.tasto].foreColor, c.colore);
        EXPECT_EQ(p[c.tasto].tag, c.id ? QString::number(c.id) : QString());
    }
    for (const TastoTavolo& t : LeggiPagina(conn(), 4))
        EXPECT_EQ(t.foreColor, kColoreLibero);
    EXPECT_EQ(SegniPagine(conn()),
              (std::array<bool, 9>{true, true, false, false, false, false, false, false, true}));
    EXPECT_EQ(CaptionPagina(8), "257-288");
}

// An open table and a suspended sale never meet: the till's suspended-sales
// claim does not take a table, and the upgrade tells the stored ones apart.
TEST_P(DocumentoTavoloTest, TablesAndSuspendedSalesApart) {
    const int32_t tavolo = testata("NEG1", "012", "T");
    const int32_t sospesa = testata("NEG1", "12", "");
    const QDateTime adesso(QDate(2024, 5, 15), QTime(10, 0));
    EXPECT_EQ(sospese::prendi(conn(), tavolo, adesso, nullptr), sospese::Presa::Assente);
    EXPECT_EQ(sospese::prendi(conn(), sospesa, adesso, nullptr), sospese::Presa::Presa);
    sospese::elimina(conn(), tavolo, QDateTime());
    EXPECT_EQ(documenti(), 2);

    exec("DELETE FROM MOVIMENTI_TESTATE");
    exec("DELETE FROM MOVIMENTI_RIGHE");
    // Open tables as the table's save writes them, before the upgrade marked
    // them, beside held sales as the sale's save writes them.
    const auto tavoloSalvato = [&](int32_t numero, const std::vector<RigaOrdine>& ordine, const QString& stato) {
        Terminale t{conn()};
        t.apri(numero);
        t.righe = ordine;
        EXPECT_EQ(t.salva(stato), Esito::Salvato);
        exec("UPDATE MOVIMENTI_TESTATE SET TV_LETDOC='' WHERE TV_ID=?", {t.id});
        return t.id;
    };
    const auto tenuta = [&](const char* numero, const QVariant& stato, const QVariant& cliente) {
        const int32_t id = static_cast<int32_t>(conn().insertReturningId(
            QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_LETDOC, TV_NUMDOC, TV_SC_ASS, "
                           "TV_TAVOLO, TV_STATO, TV_CLIENTE, TV_ESIGIVA, TV_CAUSALE) VALUES ('NEG1', 'V', '', -1, -1, "
                           "?, ?, ?, 'I', 'VE')"),
            QStringLiteral("TV_ID"), {numero, stato, cliente}));
        exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART) VALUES ('NEG1', ?, 100, "
             "'A', 'CARB')",
             {id});
        return id;
    };
    const RigaOrdine carbonara = piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00");
    const struct {
        const char* nome;
        int32_t id;
        bool tavolo;
    } casi[] = {
        {"open table, plain dishes, no state", tavoloSalvato(7, {carbonara}, QString()), true},
        {"open table 123", tavoloSalvato(123, {carbonara}, QString()), true},
        {"open table with a course", tavoloSalvato(8, {portata(1), carbonara}, QString()), true},
        {"pre-bill printed", tavoloSalvato(9, {carbonara}, QStringLiteral("P")), true},
        {"bill issued, table kept", tavoloSalvato(10, {carbonara}, QStringLiteral("C")), true},
        {"held sale", tenuta("12", QVariant(), QVariant()), false},
        {"held sale numbered like a table", tenuta("123", QVariant(), QVariant()), false},
        {"held bill of table 7", tenuta("007", QVariant(), QVariant()), false},
        {"held sale of a customer", tenuta("0008", QVariant(), QStringLiteral("C0001")), false},
        {"held sale taken by a till", tenuta("0009", QStringLiteral("R"), QVariant()), false},
    };
    db::UpgradeContext ctx;
    db::schema::UpgradeRun run{conn(), ctx};
    db::schema::markOpenTableDocuments(run);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rows("SELECT TV_LETDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {c.id}),
                  QStringList{c.tavolo ? "T" : ""});
    }
}

// A document saved again holds the rows a first save of the same order
// writes, whatever it held: rows kept, moved down, dropped or added, a code
// retyped in other letters, a course in a dish's place, a kept dish with
// another quantity, price, department, description or kitchen mark, a cost
// changed between the saves, and what other code left in the rows.
// The header saved again holds what a first save at that time writes, the
// columns its indexes hold too, whether they changed or not.
TEST_P(DocumentoTavoloTest, HeaderSavedAgainHoldsWhatAFirstSaveWrites) {
    const QDateTime inizio(QDate(2025, 12, 20), QTime(20, 30));
    ClockGuard orologio(inizio);
    QStringList colonne = conn().columns(QStringLiteral("MOVIMENTI_TESTATE"));
    colonne.removeIf([](const QString& c) {
        return c.compare("TV_ID", Qt::CaseInsensitive) == 0 || c.compare("TV_TAVOLO", Qt::CaseInsensitive) == 0;
    });
    const QString lettura = "SELECT " + colonne.join(',') + " FROM MOVIMENTI_TESTATE WHERE TV_ID=?";
    const std::vector<RigaOrdine> prima = {portata(1), piatto("0", "CARB", "1", "Carbonara", "8,00", "8,00")};
    const std::vector<RigaOrdine> dopo = {portata(1), piatto("0", "CARB", "2", "Carbonara", "8,00", "16,00"),
                                          piatto("1", "VINO", "1", "Vino", "12,00", "12,00")};
    const struct {
        const char* nome;
        QDateTime quando;
        const char* stato;
    } casi[] = {{"same moment", inizio, ""},
                {"a minute later", inizio.addSecs(60), ""},
                {"the next day", inizio.addDays(1), ""},
                {"pre-bill printed", inizio.addSecs(5), "P"}};
    int32_t tavolo = 20;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Clock::setFixed(inizio);
        Terminale ancora{conn()}, nuovo{conn()};
        ancora.apri(++tavolo);
        ancora.righe = prima;
        ASSERT_EQ(ancora.salva(), Esito::Salvato);
        Clock::setFixed(c.quando);
        ancora.apri(tavolo);
        ancora.righe = dopo;
        ASSERT_EQ(ancora.salva(QString::fromLatin1(c.stato)), Esito::Salvato);
        nuovo.apri(++tavolo);
        nuovo.righe = dopo;
        ASSERT_EQ(nuovo.salva(QString::fromLatin1(c.stato)), Esito::Salvato);
        EXPECT_EQ(rows(lettura, {ancora.id}), rows(lettura, {nuovo.id}));
        // Found through the indexes by what they hold now.
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_DATDOC=? AND TV_ID=?",
                        {QDateTime(c.quando.date(), QTime(0, 0)), ancora.id}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV='NEG1' AND TV_TIPODOC='V' AND "
                        "TV_TAVOLO=?",
                        {NumeroTavolo(tavolo - 1)}),
                  1);
    }
}

TEST_P(DocumentoTavoloTest, SavedAgainHoldsWhatAFirstSaveWrites) {
    ClockGuard orologio(QDateTime(QDate(2025, 12, 20), QTime(20, 30)));
    articolo({.codice = "CARB", .costo = 2.5});
    articolo({.codice = "ACQUA", .costo = 0.2, .udmVen = "bt"});
    const RigaOrdine carb = piatto("0", "CARB", "2", "Carbonara", "7,32", "14,64", "", true);
    const RigaOrdine acqua = piatto("1", "ACQUA", "1", "Acqua", "11,00", "11,00", "Acqua naturale");
    const RigaOrdine vino = piatto("3", "VINO", "1", "Vino", "9,00", "9,00");
    struct Caso {
        const char* nome;
        std::vector<RigaOrdine> prima, dopo;
        bool avanzi;         // a row number and a row state the save never writes
        double costo = -1;   // the dish's new cost before the second save
    } casi[] = {
        {"kept", {portata(1), carb, acqua}, {portata(1), carb, acqua}, false},
        {"a dish before the others", {carb, acqua}, {vino, carb, acqua}, false},
        {"rows dropped", {portata(1), carb, acqua, vino}, {portata(1), carb}, false},
        {"rows added", {carb}, {carb, portata(2), acqua, vino}, false},
        {"code in other letters", {carb}, {piatto("0", "carb", "2", "Carbonara", "7,32", "14,64")}, false},
        {"course and dish swapped", {carb, portata(1)}, {portata(1), carb}, false},
        {"leftovers", {portata(1), carb, acqua}, {portata(1), acqua}, true},
        {"quantity", {carb, acqua}, {piatto("0", "CARB", "3", "Carbonara", "7,32", "21,96", "", true), acqua},
         false},
        {"price", {carb, acqua}, {piatto("0", "CARB", "2", "Carbonara", "7,50", "15,00", "", true), acqua}, false},
        {"department", {carb, acqua}, {piatto("1", "CARB", "2", "Carbonara", "7,32", "14,64", "", true), acqua},
         false},
        {"description", {carb}, {piatto("0", "CARB", "2", "Carbonara", "7,32", "14,64", "Alla romana", true)},
         false},
        {"sent to the kitchen", {piatto("0", "CARB", "2", "Carbonara", "7,32", "14,64")}, {carb}, false},
        {"cost", {carb, acqua}, {carb, acqua}, false, 3.1},
    };
    QStringList colonne = conn().columns(QStringLiteral("MOVIMENTI_RIGHE"));
    colonne.removeIf([](const QString& c) { return c.compare("RV_ID", Qt::CaseInsensitive) == 0; });
    const QString lettura = "SELECT " + colonne.join(',') + " FROM MOVIMENTI_RIGHE WHERE RV_ID=? ORDER BY RV_RIGA";
    int32_t tavolo = 0;
    std::vector<int32_t> letti;
    // The second time round the terminal has read many other tables before
    // it saves: what it read of this one is no longer at hand.
    for (const bool altriLetti : {false, true}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(c.nome);
            SCOPED_TRACE(altriLetti);
            Terminale nuovo{conn()}, ancora{conn()};
            exec("UPDATE ARTICOLI SET AR_COSTO=2.5 WHERE AR_CODICE='CARB'");
            ancora.apri(++tavolo);
            ancora.righe = c.prima;
            ASSERT_EQ(ancora.salva(), Esito::Salvato);
            if (c.avanzi) {
                exec("UPDATE MOVIMENTI_RIGHE SET RV_STATO='X' WHERE RV_ID=?", {ancora.id});
                exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO) VALUES ('NEG1', ?, 150, 'A')",
                     {ancora.id});
                ancora.apri(tavolo);
            }
            if (c.costo >= 0) exec("UPDATE ARTICOLI SET AR_COSTO=? WHERE AR_CODICE='CARB'", {c.costo});
            nuovo.apri(++tavolo);
            nuovo.righe = c.dopo;
            ASSERT_EQ(nuovo.salva(), Esito::Salvato);
            ancora.righe = c.dopo;
            letti.push_back(nuovo.id);
            if (altriLetti) {
                for (size_t i = letti.size() - 10; i < letti.size(); ++i)
                    ASSERT_TRUE(LeggiDocumentoTavolo(conn(), letti[i]));
            }
            ASSERT_EQ(ancora.salva(), Esito::Salvato);
            EXPECT_EQ(rows(lettura, {ancora.id}), rows(lettura, {nuovo.id}));
            // The code's index finds each row by its stored code.
            for (const char* codice : {"CARB", "carb", "ACQUA", "VINO"})
                EXPECT_EQ(rows("SELECT RV_RIGA FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_CODART=? ORDER BY RV_RIGA",
                               {ancora.id, codice}),
                          rows("SELECT RV_RIGA FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_CODART=? ORDER BY RV_RIGA",
                               {nuovo.id, codice}))
                    << codice;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

BN_ON_BOTH_ENGINES(DocumentoTavoloTest);

// Terminals as separate programs, each its own computer, at the same moment.
class TerminaliTest : public DocumentoTavoloTest {
protected:
    // Starts the terminals, lets them go together and returns their answers.
    QStringList insieme(int32_t tavolo, const QString& modo, int piatti, int quanti) {
        std::vector<std::unique_ptr<QProcess>> terminali;
        for (int i = 0; i < quanti; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(BN_TABLE_TERMINAL_SIM),
                     {tdb().connectionString(), gCodPV, QStringLiteral("T%1").arg(i), QString::number(tavolo),
                      modo, QString::number(piatti)});
            EXPECT_TRUE(p->waitForStarted(10000));
            terminali.push_back(std::move(p));
        }
        for (auto& p : terminali) {
            EXPECT_TRUE(p->waitForReadyRead(20000));
            EXPECT_EQ(p->readLine().trimmed(), "pronta");
        }
        for (auto& p : terminali) {
            p->write("via\n");
            p->waitForBytesWritten(10000);
        }
        QStringList esiti;
        for (auto& p : terminali) {
            EXPECT_TRUE(waitForEnd(*p, 60000));
            esiti << QString::fromLatin1(p->readAll().trimmed());
        }
        esiti.sort();
        return esiti;
    }
};

TEST_P(TerminaliTest, TwoTerminalsSavingOneFreeTable) {
    for (int32_t tavolo : {1, 2, 3}) {
        SCOPED_TRACE(tavolo);
        EXPECT_EQ(insieme(tavolo, QStringLiteral("apri"), 1, 2), (QStringList{"occupato", "salvato"}));
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TAVOLO=?", {NumeroTavolo(tavolo)}),
                  1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS"), 0);
}

TEST_P(TerminaliTest, TwoTerminalsAddingDishesLoseNone) {
    Terminale t{conn()};
    t.apri(20);
    t.righe = {portata(1)};
    ASSERT_EQ(t.salva(), Esito::Salvato);
    EXPECT_EQ(insieme(20, QStringLiteral("aggiungi"), 8, 2), (QStringList{"fatto", "fatto"}));
    QStringList codici = rows("SELECT RV_CODART FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_TIPO='A'", {t.id});
    codici.sort();
    QStringList attesi;
    for (const char* c : {"T0", "T1"})
        for (int i = 0; i < 8; ++i)
            attesi << QString::fromLatin1(c) + QString::number(i);
    EXPECT_EQ(codici, attesi);
    EXPECT_EQ(documenti(), 1);
}

// The till frees the table while a terminal keeps adding: the paid dish
// never comes back.
TEST_P(TerminaliTest, TillFreeingATableWhileATerminalSaves) {
    Terminale t{conn()};
    t.apri(21);
    t.righe = {piatto("0", "PAGATO", "1", "Pagato", "1,00", "1,00")};
    ASSERT_EQ(t.salva(), Esito::Salvato);
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(BN_TABLE_TERMINAL_SIM),
             {tdb().connectionString(), gCodPV, QStringLiteral("T0"), QStringLiteral("21"),
              QStringLiteral("aggiungi"), QStringLiteral("20")});
    ASSERT_TRUE(p->waitForReadyRead(20000));
    p->readLine();
    p->write("via\n");
    ASSERT_TRUE(p->waitForBytesWritten(10000));
    // The till: the table's bill paid and the table freed. It waits for the
    // terminal's saves as a till does, not the tests' short lock wait: on a
    // loaded machine that ran out and the till reported the database busy.
    db::Connection::setLockWaitMs(5000);
    auto linea = tdb().connect();
    db::Connection::setLockWaitMs(200);
    Terminale cassa{*linea};
    db::setComputerNameOverride(QStringLiteral("CASSA"));
    Esito e;
    do {
        cassa.apri(21);
        cassa.righe.clear();
    } while ((e = cassa.salva()) == Esito::Cambiato);
    db::setComputerNameOverride(QString());
    EXPECT_EQ(e, Esito::Liberato);
    ASSERT_TRUE(waitForEnd(*p, 60000));
    EXPECT_EQ(p->readAll().trimmed(), "fatto");
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODART='PAGATO'"), 0);
    EXPECT_LE(documenti(), 1);
}

BN_ON_BOTH_ENGINES(TerminaliTest);

} // namespace
} // namespace bn::test
