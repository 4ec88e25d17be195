// Kitchen tickets: a course's dishes routed by category to the service
// printers, the ticket's layout, the tickets printed (to PDF here, where no
// printer is installed) and sent to a serial printer, on both engines.
#include "sales/restaurant/PrintersQueue.h"

#include "base/VbFormat.h"
#include "core/SettingsStore.h"
#include "sales/VenditeSospese.h"
#include "shell/PrintDocument.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ServicesFixture.h"
#include "widgets/Stampanti.h"
#include "tests/support/TestProcesses.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>

namespace bn::test {
namespace {

using namespace bn::ristorante;

// Checks the path from order rows to kitchen tickets. riga builds the rows, CodePortata sorts the
// chosen ones into a queue for each printer, and PrintAll draws each queue or writes it to a port,
// returning its errors as text. The KitchenTicket tests need no database and build queues by hand,
// while PrintersQueueTest fills the printer, category and article tables first. Printing is
// observed through process-wide hooks, so a test sets them before PrintAll and they are cleared
// afterwards.
RigaOrdine riga(const char* reparto, const char* codice, const char* q, const char* descr, bool inviata = true) {
    RigaOrdine r;
    r.col[0] = QString::fromUtf8(reparto);
    r.col[1] = QString::fromUtf8(codice);
    r.col[2] = QString::fromUtf8(q);
    r.col[3] = QString::fromUtf8(descr);
    if (inviata) r.col[10] = QStringLiteral("*");
    return r;
}

// Runs pdftotext with "-" as its output, so the text arrives on standard output and no second file
// is needed. The wait is checked with EXPECT because ASSERT macros cannot be used in a function
// that returns a value.
QString testoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(waitForEnd(p, 30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The ticket's lines: the table in bold 14, the course between rules, one
// line a dish, each below the last at the font's line height.
TEST(KitchenTicket, Layout) {
    Queue q;
    q.Tavolo = QStringLiteral("Tavolo 7");
    q.Portata = QStringLiteral("PORTATA 1");
    // The empty note still leaves its separator, which is why the expected line is "1,5 -
    // Carbonara " with a blank at the end.
    q.righe().Add(QStringLiteral("K1"), 1.5f, QStringLiteral("Carbonara"), QString());
    q.righe().Add(QStringLiteral("K2"), 2, QStringLiteral("Carbonara"), QStringLiteral("senza uovo"));
    const QString rule(72, '-');
    struct Attesa {
        QString testo;
        double punti;
        bool grassetto;
    } attese[] = {{"Tavolo 7", 14, true},
                  {rule, 12, true},
                  {"PORTATA 1", 12, true},
                  {rule, 12, false},
                  {"1,5 - Carbonara ", 12, false},
                  {"2 - Carbonara senza uovo", 12, false},
                  {rule, 12, false}};
    const std::vector<RigaComanda> l = q.Layout();
    // Must stop the test on a mismatch: the loop below indexes attese by the size of l and would
    // read past its end.
    ASSERT_EQ(l.size(), std::size(attese));
    double y = 5;
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(l[i].testo, attese[i].testo) << i;
        EXPECT_EQ(l[i].font, "Arial") << i;
        EXPECT_EQ(l[i].punti, attese[i].punti) << i;
        EXPECT_EQ(l[i].grassetto, attese[i].grassetto) << i;
        EXPECT_EQ(l[i].xMm, 5) << i;
        EXPECT_NEAR(l[i].yMm, y, 1e-9) << i;
        // Points to millimetres at a line height of 1.15: the 14 point table line takes 14 * 1.15
        // * 25.4 / 72 = 5.68 mm, so the first rule is expected at 10.68, and a 12 point line adds
        // 4.87.
        y += attese[i].punti * 1.15 * 25.4 / 72;
    }
    // The serial form has the same seven lines without fonts; only the rules change, from 72
    // dashes to kLarghezzaSeriale.
    EXPECT_EQ(q.RigheTesto(), (QStringList{"Tavolo 7", QString(kLarghezzaSeriale, '-'), "PORTATA 1",
                                           QString(kLarghezzaSeriale, '-'), "1,5 - Carbonara ",
                                           "2 - Carbonara senza uovo", QString(kLarghezzaSeriale, '-')}));
}

TEST(KitchenTicket, PrinterChosenByName) {
    const QStringList installate{"Cucina-Laser", "BAR"};
    // The match ignores case, and the result is the installed spelling, not the one asked for.
    EXPECT_EQ(StampanteComanda("cucina-laser", installate, "BAR"), "Cucina-Laser");
    EXPECT_EQ(StampanteComanda("PIZZERIA", installate, "BAR"), "BAR") << "the default one";
}

TEST(KitchenTicket, QueuesKeepTheFirstOfAKey) {
    Queues q;
    Queue& a = q.Add("P1", "Tavolo 1", "PORTATA 1", 1);
    Queue& b = q.Add("P1", "Tavolo 2", "PORTATA 2", 9);
    // Adding a key already present returns the existing queue and drops the new table, course and
    // number.
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.Tavolo, "Tavolo 1");
    q.Add("P2", "Tavolo 1", "PORTATA 1", 2);
    EXPECT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Item(2L)->Key, "P2");
    q.Remove(QStringLiteral("P1"));
    // Positions count from 1 and close up after a removal, so P2 moves from 2 to 1.
    EXPECT_EQ(q.Item(1L)->Key, "P2");
}

// Fixture with three printers and with categories that cover each routing outcome: a valid
// printer, none at all, and a number that PRINTERS lacks.
class PrintersQueueTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        exec("INSERT INTO PRINTERS (PR_DESCRIZIONE, PR_TYPE, PR_COMPORT, PR_COM_DRIVER, PR_COM_PARMS) VALUES "
             "('Cucina', 'W', 0, 'CUCINA', ''), ('Bar', 'W', 0, 'BAR', ''), ('Pizzeria', 'S', 7, '', '9600,n,8,1')");
        // The database assigns the codes, so they are read back; the tests rely on indexes 0, 1
        // and 2 being Cucina, Bar and Pizzeria.
        m_stampanti = rows("SELECT PR_CODICE FROM PRINTERS ORDER BY PR_CODICE");
        exec("INSERT INTO CATMER1 (CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM) VALUES ('PRI', 'Primi', ?), "
             "('BEV', 'Bevande', ?), ('PIZ', 'Pizze', ?), ('DOL', 'Dolci', NULL), ('SEC', 'Secondi', 99)",
             {m_stampanti[0], m_stampanti[1], m_stampanti[2]});
        // O'SOLE has an apostrophe so that a lookup pasting the code into its SQL would break.
        // PANE has no category, and GONE, used in Routing, is deliberately not inserted.
        for (auto [codice, categoria] : {std::pair{"CARB", "PRI"}, {"AMAT", "PRI"}, {"O'SOLE", "PRI"},
                                         {"ACQUA", "BEV"}, {"TIRA", "DOL"}, {"PANE", ""}, {"MARG", "PIZ"},
                                         {"BIST", "SEC"}})
            articolo({.codice = codice, .descrizione = codice, .catmer1 = categoria});
    }
    // The hooks outlive the test and capture its local variables by reference, so a later test
    // calling them would touch destroyed objects.
    void TearDown() override {
        setAnteprimaHook({});
        finestreDocumentiVendita().stampaInCorso = {};
        ServicesTest::TearDown();
    }
    // The dish numbers are positions in the row list counted from 1. With the course header in row
    // 1, the first dish is 2.
    ListaOrdine::Invio invio(std::vector<int> piatti) {
        return {1, QStringLiteral("PORTATA 1"), std::move(piatti)};
    }
    QStringList m_stampanti;
};

// Each dish goes to its category's printer, queues in the order their
// printers first occur; a dish that cannot be routed gets its notice.
TEST_P(PrintersQueueTest, Routing) {
    const std::vector<RigaOrdine> righe = {
        riga("-1", "", "", "PORTATA 1"),    riga("0", "CARB", "1,5", "Carbonara"), riga("1", "ACQUA", "2", "Acqua"),
        riga("0", "O'SOLE", "1", "O sole mio"), riga("0", "CARB", "1", "Carbonara"), riga("0", "TIRA", "1", "Tiramisu"),
        riga("0", "PANE", "1", "Pane"),       riga("0", "GONE", "1", "Sparito"),     riga("0", "BIST", "1", "Bistecca")};
    QStringList avvisi;
    const PrintersQueue p = CodePortata(conn(), "Tavolo 7", righe, invio({2, 3, 4, 5, 6, 7, 8, 9}), avvisi);
    QStringList code;
    for (const auto& q : p.queues()) {
        QStringList piatti;
        for (const auto& r : q->righe()) piatti << r->Key + ":" + CStr(static_cast<double>(r->Quantità)) + " " + r->Descrizione;
        code << q->Key + " " + q->Tavolo + " " + q->Portata + " [" + piatti.join(", ") + "]";
    }
    // The two CARB rows stay separate as K1 and K3, and line keys restart in each queue. Printer
    // 99 gets a queue although PRINTERS lacks it: routing uses the category's number as it stands,
    // and the error appears only in PrintAll.
    EXPECT_EQ(code, (QStringList{"P" + m_stampanti[0] + " Tavolo 7 PORTATA 1 [K1:1,5 Carbonara, K2:1 O sole mio, K3:1 Carbonara]",
                                 "P" + m_stampanti[1] + " Tavolo 7 PORTATA 1 [K1:2 Acqua]",
                                 "P99 Tavolo 7 PORTATA 1 [K1:1 Bistecca]"}));
    // Notices follow the order of the dishes, here rows 6, 7 and 8, and do not stop the dishes
    // after them from being routed.
    EXPECT_EQ(avvisi, (QStringList{"Non indicata stampante per 'Dolci'; piatto TIRA - Tiramisu non stampato",
                                   "Non indicata categoria merceologica per piatto PANE - Pane che non viene quindi "
                                   "stampato",
                                   "Articolo GONE - Sparito non trovato e non stampato"}));
}

// No printer installed: each ticket opens in the preview, one for each
// printer, each with only its own dishes; a printer number PRINTERS does
// not hold is reported. The progress window shows while they print.
TEST_P(PrintersQueueTest, TicketsToTwoPrintersAsPdf) {
    // An empty list and an empty default name leave no printer to fall back on, which sends the
    // tickets to the preview.
    impostaElencoStampanti({[] { return QStringList{}; }, [] { return QString(); }});
    QTemporaryDir cartella;
    QStringList titoli, testi, passi;
    finestreDocumentiVendita().stampaInCorso = [&](const QString& titolo, bool mostra) {
        passi << (mostra ? "shown " + titolo : QStringLiteral("closed"));
    };
    setAnteprimaHook([&](const QString& titolo, const std::function<void(QPrinter&)>& disegna) {
        passi << titolo;
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        // The name uses the count of titles so far, giving 0.pdf then 1.pdf; titoli must therefore
        // grow only after the file is named, or the numbers shift.
        const QString file = cartella.filePath(QString::number(titoli.size()) + ".pdf");
        pdf.setOutputFileName(file);
        disegna(pdf);
        titoli << titolo;
        testi << testoPdf(file);
    });
    const std::vector<RigaOrdine> righe = {riga("-1", "", "", "PORTATA 1"), riga("0", "CARB", "1,5", "Carbonara"),
                                           riga("1", "ACQUA", "2", "Acqua"), riga("0", "BIST", "1", "Bistecca")};
    QStringList avvisi;
    PrintersQueue p = CodePortata(conn(), "Tavolo 7", righe, invio({2, 3, 4}), avvisi);
    // Only the queue for printer 99 fails; the other two still print, and the one error is
    // returned.
    EXPECT_EQ(p.PrintAll(conn(), false), QStringList{"Stampante non trovata"});
    impostaElencoStampanti({});
    EXPECT_EQ(titoli, (QStringList{"Comanda CUCINA", "Comanda BAR"}));
    // The window opens once before the first ticket and closes once after the last; the failed
    // queue adds no step.
    EXPECT_EQ(passi, (QStringList{"shown Stampa portata", "Comanda CUCINA", "Comanda BAR", "closed"}));
    ASSERT_EQ(testi.size(), 2);
    for (const char* t : {"Tavolo 7", "PORTATA 1", "1,5 - Carbonara"}) EXPECT_TRUE(testi[0].contains(t)) << t << testi[0];
    EXPECT_FALSE(testi[0].contains("Acqua"));
    EXPECT_TRUE(testi[1].contains("2 - Acqua")) << testi[1];
    EXPECT_FALSE(testi[1].contains("Carbonara"));
}

// A serial service printer gets the ticket as Windows-1252 lines with CR
// LF; a port that does not open is reported.
TEST_P(PrintersQueueTest, SerialTicket) {
    PtyPair pty;
    if (!pty.ready()) GTEST_SKIP() << "socat is not available";
    // The Pizzeria printer has port number 7, looked up as COM7 in the settings, which here leads
    // to one end of the pseudo-terminal pair.
    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"), pty.end(0));
    // The far end is opened before printing so that it is ready to receive the ticket's bytes.
    QSerialPort stampante(pty.end(1));
    ASSERT_TRUE(stampante.open(QIODevice::ReadOnly));
    // The "ù" tests the encoding: it is one byte in Windows-1252 but two in UTF-8.
    const std::vector<RigaOrdine> righe = {riga("-1", "", "", "PORTATA 2"), riga("0", "MARG", "2", "Margherita più")};
    QStringList avvisi;
    PrintersQueue p = CodePortata(conn(), "Tavolo 12", righe, {1, "PORTATA 2", {2}}, avvisi);
    EXPECT_TRUE(p.PrintAll(conn(), false).isEmpty());
    QFile atteso(QStringLiteral(BN_TEST_SOURCE_DIR "/restaurant/comanda_seriale.txt"));
    ASSERT_TRUE(atteso.open(QIODevice::ReadOnly));
    const QByteArray golden = atteso.readAll();
    // Serial data arrives in pieces, so it is gathered until the expected length is reached or
    // nothing comes for three seconds.
    QByteArray ricevuti;
    while (ricevuti.size() < golden.size() && stampante.waitForReadyRead(3000)) ricevuti += stampante.readAll();
    EXPECT_EQ(ricevuti, golden);

    SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"),
                QStringLiteral("/dev/nessuna-porta"));
    // The same queues print a second time, so printing does not empty them, and the changed port
    // setting takes effect without building them again.
    EXPECT_EQ(p.PrintAll(conn(), false), QStringList{"Porta COM7 non disponibile"});
}

// TEST_P cases run only once instantiated; without this line the fixture's tests would not be run
// on either engine.
BN_ON_BOTH_ENGINES(PrintersQueueTest);

} // namespace
} // namespace bn::test
