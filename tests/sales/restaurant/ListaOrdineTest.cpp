#include "sales/restaurant/ListaOrdine.h"

#include "core/ProgramState.h"

#include <gtest/gtest.h>

namespace bn::ristorante {
namespace {

// The editor loaded with a dish, as the menu tree fills it.
void piatto(ListaOrdine& l, const char* codice, const char* prezzo, const char* q = "1",
            const char* reparto = "0") {
    l.editor = {QString::fromUtf8(reparto),
                QString::fromUtf8(codice),
                QString::fromUtf8(q),
                QString::fromUtf8(codice),
                QString::fromUtf8(prezzo),
                QStringLiteral("0"),
                QString(),
                QStringLiteral("0"),
                QString::fromUtf8(prezzo),
                QString()};
}

// Each row as its code or course text, quantity and total.
QStringList vista(const ListaOrdine& l) {
    QStringList out;
    for (const RigaOrdine& r : l.righe)
        out << (r.portata() ? r.col[3]
                            : r.col[1] + QLatin1Char(' ') + r.col[2] + QLatin1Char(' ') + r.col[6]);
    return out;
}

class ListaOrdineTest : public ::testing::Test {
protected:
    void SetUp() override { gFormatoValuta = QStringLiteral("#,##0.00"); }
    int aggiungi(const char* codice, const char* prezzo, const char* q = "1") {
        if (l.righe.empty()) l.NuovaPortata();
        piatto(l, codice, prezzo, q);
        int riga = -1;
        l.UpdateRow(riga);
        return riga;
    }
    ListaOrdine l;
};

TEST_F(ListaOrdineTest, CoursesAndPlacing) {
    EXPECT_EQ(aggiungi("A", "9,00"), 2);
    EXPECT_EQ(vista(l), (QStringList{"PORTATA 1", "A 1 9,00"}));
    l.NuovaPortata();
    l.NuovaPortata(); // the last row is a header: nothing
    aggiungi("C", "2,00");
    EXPECT_EQ(l.portate(), 2);
    // With PORTATA 1 selected the dish ends course 1; the next one, with
    // the selection gone, goes to the end.
    l.selezionata = 1;
    EXPECT_EQ(aggiungi("B", "3,00", "2"), 3);
    aggiungi("D", "1,00");
    EXPECT_EQ(vista(l),
              (QStringList{"PORTATA 1", "A 1 9,00", "B 2 6,00", "PORTATA 2", "C 1 2,00", "D 1 1,00"}));
    EXPECT_EQ(l.righe[0].col[9], "PORTATA 1");
    EXPECT_TRUE(l.righe[0].col[4].isEmpty());
    EXPECT_EQ(l.editor[0], "-1");
    // Course numbers count the headers present.
    l.DeleteRow(1);
    l.NuovaPortata();
    EXPECT_EQ(l.righe.back().col[3], "PORTATA 2");
    EXPECT_TRUE(l.modificata);
}

TEST_F(ListaOrdineTest, OverwriteKeepsTheKitchenMark) {
    aggiungi("A", "9,00");
    l.righe[1].col[10] = QStringLiteral("*");
    ASSERT_TRUE(l.ReadRow(-1));
    l.editor[2] = QStringLiteral("3");
    int riga = 2;
    EXPECT_TRUE(l.UpdateRow(riga));
    EXPECT_EQ(vista(l), (QStringList{"PORTATA 1", "A 3 27,00"}));
    EXPECT_EQ(l.righe[1].col[10], "*");
    EXPECT_FALSE(l.ReadRow(0));
    EXPECT_FALSE(l.ReadRow(3));
}

TEST_F(ListaOrdineTest, Storno) {
    QStringList avvisi;
    l.avvisa = [&](const QString& t) { avvisi << t; };
    aggiungi("A", "9,00", "3");
    aggiungi("B", "4,00", "0,5");
    struct Caso {
        const char* nome;
        const char* codice;
        QStringList dopo;
        bool scritta;
    } casi[] = {
        {"3 to 2", "a", {"PORTATA 1", "A 2 18,00", "B 0,5 2,00"}, true},
        {"half a unit goes", "B", {"PORTATA 1", "A 2 18,00"}, true},
        {"not in the list", "Z", {"PORTATA 1", "A 2 18,00"}, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        l.storno = true;
        piatto(l, c.codice, "1,00");
        l.editor[3] = QString::fromUtf8(c.codice).toUpper();
        int riga = -1;
        EXPECT_EQ(l.UpdateRow(riga), c.scritta);
        EXPECT_EQ(vista(l), c.dopo);
        EXPECT_FALSE(l.storno);
    }
    EXPECT_EQ(avvisi, QStringList{"Impossibile storno: piatto non trovato nella lista"});
    // The new-course key in storno mode takes back instead, and finds no
    // header to take.
    l.storno = true;
    l.NuovaPortata();
    EXPECT_EQ(l.portate(), 1);
    EXPECT_EQ(avvisi.size(), 2);
}

TEST_F(ListaOrdineTest, UnderStockWarning) {
    QStringList domande;
    bool risposta = false;
    double scorta = 10;
    l.giacenza = [&](const QString&) { return std::pair{scorta, 2.0}; };
    l.chiedi = [&](const QString& t) {
        domande << t;
        return risposta;
    };
    aggiungi("A", "1,00", "7");
    domande.clear();
    aggiungi("A", "1,00");
    EXPECT_TRUE(domande.isEmpty()) << "10 is not below 10";
    l.righe.pop_back();
    scorta = 9;
    EXPECT_EQ(aggiungi("A", "1,00"), -1);
    EXPECT_EQ(domande, QStringList{"Articolo sottoscorta (giac.: 9). Proseguo ugualmente?"});
    EXPECT_EQ(l.righe.size(), 2u);
    EXPECT_EQ(l.editor[1], "A") << "the editor keeps the article";
    // Changing an existing row counts the other rows only.
    domande.clear();
    ASSERT_TRUE(l.ReadRow(2));
    l.editor[2] = QStringLiteral("7");
    int riga = 2;
    EXPECT_TRUE(l.UpdateRow(riga));
    EXPECT_TRUE(domande.isEmpty());
}

// The keypad: digits, "00" and one comma at most on the input.
TEST(Keypad, Input) {
    struct Caso {
        int tasto;
        const char* prima;
        std::optional<QString> dopo;
    } casi[] = {
        {7, "1", QStringLiteral("17")},  {11, "5", QStringLiteral("500")}, {10, "5", QStringLiteral("5,")},
        {10, "5,2", std::nullopt},       {0, "", QStringLiteral("0")},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(ListaOrdine::TastoNumerico(c.tasto, QString::fromUtf8(c.prima)), c.dopo) << c.tasto << c.prima;
}

// The price and quantity keys: on the selected dish, else on the last row;
// nothing on a course header or for a value that is not above 0; in storno
// mode they take the dish back instead.
TEST_F(ListaOrdineTest, PriceAndQuantityKeys) {
    struct Caso {
        const char* nome;
        bool prezzo;
        double valore;
        int selezionata;
        bool storno;
        bool scritta;
        QStringList dopo;
    } casi[] = {
        {"price of the last row", true, 2.5, 0, false, true, {"PORTATA 1", "A 2 18,00", "B 1 2,50"}},
        {"quantity of the selected dish", false, 3, 2, false, true, {"PORTATA 1", "A 3 27,00", "B 1 4,00"}},
        {"price on a selected header", true, 2, 1, false, false, {"PORTATA 1", "A 2 18,00", "B 1 4,00"}},
        {"zero", false, 0, 0, false, false, {"PORTATA 1", "A 2 18,00", "B 1 4,00"}},
        {"storno takes the last dish back", true, 2, 0, true, true, {"PORTATA 1", "A 2 18,00"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        l = ListaOrdine();
        aggiungi("A", "9,00", "2");
        aggiungi("B", "4,00");
        l.selezionata = c.selezionata;
        // Selecting a row loads it into the editor, as the list's click does.
        if (c.selezionata > 0) l.ReadRow(c.selezionata);
        l.storno = c.storno;
        EXPECT_EQ(l.CambiaRiga(c.prezzo, c.valore), c.scritta);
        EXPECT_EQ(vista(l), c.dopo);
    }
    l.selezionata = 0;
    EXPECT_EQ(l.rigaDaEliminare(), 2);
    l.selezionata = 1;
    EXPECT_EQ(l.rigaDaEliminare(), 1);
}

} // namespace
} // namespace bn::ristorante

namespace bn::ristorante {
namespace {

// Each row's name and mark: "P1*", "A", ...
QStringList segni(const ListaOrdine& l) {
    QStringList out;
    for (const RigaOrdine& r : l.righe)
        out << (r.portata() ? QStringLiteral("P") + r.col[3].mid(8) : r.col[1]) + r.col[10];
    return out;
}

void riga(ListaOrdine& l, const char* nome) {
    RigaOrdine r;
    const QString n = QString::fromLatin1(nome);
    if (n.startsWith(QLatin1Char('P'))) {
        r.col[0] = QStringLiteral("-1");
        r.col[3] = QStringLiteral("PORTATA ") + n.mid(1);
    } else {
        r.col[0] = QStringLiteral("0");
        r.col[1] = n;
    }
    l.righe.push_back(r);
}

TEST(CourseMarks, SendAndCancel) {
    ListaOrdine l;
    for (const char* n : {"P1", "A", "B", "P2", "C"})
        riga(l, n);
    struct Passo {
        const char* azione;
        QStringList segni;
        int intestazione;
        std::vector<int> piatti;
        bool ancoraInviate;
    } passi[] = {
        {"avvia", {"P1*", "A*", "B*", "P2", "C"}, 1, {2, 3}, true},
        {"avvia", {"P1*", "A*", "B*", "P2*", "C*"}, 4, {5}, true},
        {"annulla", {"P1*", "A*", "B*", "P2", "C"}, 0, {}, true},
        {"annulla", {"P1", "A", "B", "P2", "C"}, 0, {}, false},
    };
    for (const Passo& p : passi) {
        SCOPED_TRACE(p.azione);
        if (QLatin1String(p.azione) == QLatin1String("avvia")) {
            const ListaOrdine::Invio invio = l.AvviaPortata();
            EXPECT_EQ(invio.intestazione, p.intestazione);
            EXPECT_EQ(invio.piatti, p.piatti);
        } else {
            EXPECT_EQ(l.AnnullaInvio(), p.ancoraInviate);
        }
        EXPECT_EQ(segni(l), p.segni);
    }
    // An empty course goes with the one after it.
    ListaOrdine m;
    for (const char* n : {"P1", "P2", "A"})
        riga(m, n);
    EXPECT_EQ(m.AvviaPortata().intestazione, 2);
    EXPECT_EQ(segni(m), (QStringList{"P1*", "P2*", "A*"}));
}

// Dishes added to a course already sent, before any course waiting, go to
// the kitchen as a new course of their own, named, placed after the courses
// sent; that course is the last sent, for the reprint and for taking the
// send back.
TEST(CourseMarks, DishesAddedToASentCourseGoAsANewCourse) {
    const struct {
        const char* nome;
        std::vector<const char*> prima;
        QStringList dopo;
        int intestazione;
        std::vector<int> piatti;
    } casi[] = {
        {"added to the last course", {"P1*", "A*", "B"}, {"P1*", "A*", "P2*", "B*"}, 3, {4}},
        {"added to a course with another one waiting",
         {"P1*", "A*", "B", "P2", "C"},
         {"P1*", "A*", "P3*", "B*", "P2", "C"},
         3,
         {4}},
        {"among the dishes sent", {"P1*", "A", "B*", "C"}, {"P1*", "B*", "P2*", "A*", "C*"}, 3, {4, 5}},
        {"to a course before another one sent",
         {"P1*", "A*", "X", "P2*", "B*", "P3", "C"},
         {"P1*", "A*", "P2*", "B*", "P4*", "X*", "P3", "C"},
         5,
         {6}},
        {"ordered before any course", {"A", "P1*", "B*"}, {"P1*", "B*", "P2*", "A*"}, 3, {4}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ListaOrdine l;
        for (const char* n : c.prima) {
            QString t = QString::fromLatin1(n);
            const bool inviata = t.endsWith(QLatin1Char('*'));
            t.remove(QLatin1Char('*'));
            riga(l, t.toLatin1().constData());
            if (inviata) l.righe.back().col[10] = QStringLiteral("*");
        }
        const ListaOrdine::Invio invio = l.AvviaPortata();
        EXPECT_EQ(segni(l), c.dopo);
        EXPECT_EQ(invio.intestazione, c.intestazione);
        EXPECT_EQ(invio.portata, l.righe[static_cast<size_t>(c.intestazione - 1)].col[3]);
        EXPECT_EQ(invio.piatti, c.piatti);
        const ListaOrdine::Invio ultima = l.UltimaPortata();
        EXPECT_EQ(ultima.intestazione, invio.intestazione) << "the reprint finds it";
        EXPECT_EQ(ultima.piatti, invio.piatti);
        l.AnnullaInvio();
        EXPECT_EQ(l.AvviaPortata().piatti, invio.piatti) << "taken back, it is sent again as it was";
    }
}

} // namespace
} // namespace bn::ristorante
