// What the sale's rules keep out when keys are pressed one after another, on
// the sales screen offscreen and on both engines: a subtotal discount never
// outlives the goods it was taken on; a sale held and taken back keeps what
// its rows are; credit, the clearing key, a refused code, the packages frame
// and the quantity key give nothing away nor stick the sale; an invoice holds
// no return whichever key came first; and the save refuses the same, whatever
// path made the sale.
#include "sales/CaricaDocumenti.h"
#include "sales/ModiVendita.h"
#include "sales/VenditeSospese.h"
#include "sales/frmVendita.h"
#include "sales/salva/SalvaVendita.h"

#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "core/services/CarteScalari.h"
#include "base/DateSerial.h"
#include "shell/FinestreClienti.h"
#include "widgets/stMultiButton.h"
#include "tests/support/ServicesFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace bn::test {
namespace {

Currency euro(const char* testo) { return Currency::fromDecimalText(QString::fromLatin1(testo)); }

const QString kScontoRidotto = QStringLiteral("Sconto sul subtotale ridotto di € %1: lo sconto non può superare la "
                                              "merce della vendita");
const QString kStornoScoperto =
    QStringLiteral("Storno non possibile: lo sconto sul subtotale supererebbe la merce della vendita");
const QString kStornoNegativo = QStringLiteral("Storno non possibile: il totale della vendita diventerebbe negativo");
const QString kAssente = QStringLiteral("Articolo non presente nella vendita");
const QString kQuantitaPrima = QStringLiteral("Inserire prima l'articolo, poi la quantità e premere X");
const QString kFatturaResi = QStringLiteral("Non è possibile emettere una fattura contenente resi");
const QString kNoPacchetto = QStringLiteral("Articolo non presente nei pacchetti del cliente");
const QString kCredito = QStringLiteral("Per un pagamento a credito occorre indicare il cliente");
const QString kRicaricaResi = QStringLiteral(
    "Riga non ammessa: con la ricarica di una carta il totale della vendita non può scendere sotto la ricarica");

class RegoleVenditaTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_connessione = gConnectionString;
        gConnectionString = tdb().connectionString();
        m_clienti = finestreClienti();
        m_documenti = finestreDocumentiVendita();
        m_dialoghi = dialoghiVendita();
        m_prima = {gModoRT, gPrefissoCardScalare, gPrefissoBuoniReso, gPrefissoFidelity};
        gFormatoValuta = QStringLiteral("#,##0.00");
        gMessaggioInCorso.clear();
        gModoRT = false;
        gNumeroRDC = 1;
        gPrefissoCardScalare = QStringLiteral("997");
        gPrefissoBuoniReso = QStringLiteral("998");
        gPrefissoFidelity = QStringLiteral("040");
        // No register: a paid sale is stored at once.
        SaveSetting(QStringLiteral("Banconova"), QStringLiteral("RDC"), QStringLiteral("Stato"), QStringLiteral("0"));
        exec("DELETE FROM RDC_REPARTI");
        exec("DELETE FROM RDC_TOTALI");
        exec("DELETE FROM IVA");
        exec("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA) VALUES (1, 'Iva 22', 22), (2, 'Iva 10', 10)");
        exec("INSERT INTO RDC_REPARTI (RP_ID, RP_DESCRIZIONE, RP_CODIVA, RP_ALIVA, RP_REPRDC) VALUES "
             "(0, 'ALIMENTARI', 2, 10, 1), (1, 'BEVANDE', 1, 22, 2), (2, 'CASALINGHI', 1, 22, 3)");
        exec("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_TOTALE, TOT_GIORNI, TOT_PAGATO) VALUES "
             "(0, 'CONTANTI', 'CONTANTE', 0, 1), (3, 'BUONO DI RESO', 'T3', 0, 1), (5, 'CREDITO', 'CREDITO', 30, 0)");
        const char* articolo = "INSERT INTO ARTICOLI (AR_CODICE, AR_DESCRIZIONE, AR_DESBREVE, AR_PREZZO, AR_REPARTO, "
                               "AR_CODIVA, AR_UDM_VEN) VALUES (?, ?, ?, ?, ?, ?, 'pz')";
        for (const auto& [codice, descrizione, prezzo, reparto, iva] :
             {std::tuple{"PASTA", "Pasta", "1.29", 0, 2}, {"OLIO", "Olio", "3.5", 0, 2}, {"CAFFE", "Caffe", "10", 0, 2},
              {"VINO", "Chianti", "7.9", 1, 1}, {"PENTOLA", "Pentola", "19.9", 2, 1}})
            exec(articolo, {codice, descrizione, descrizione, QVariant::fromValue(euro(prezzo)), reparto, iva});
        // A card holder's price of CAFFE is 9,00.
        exec("INSERT INTO FIDVALORI (FI_ARTICOLO, FI_SCONTO, FI_PUNTI) VALUES ('CAFFE', 10, 4)");
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_NOME, CF_ISCLI, CF_SCONTO, CF_CARD) VALUES "
             "('NEG1', 'C0001', 'Rossi', 'Anna', 1, 0, '040000000001'), "
             "('NEG1', 'C0002', 'Bianchi', 'Laura', 1, 50, NULL)");
        // Rossi has bought a package of ten PASTA; Bianchi none.
        exec("INSERT INTO PACCHETTI (PAC_CODPV, PAC_CODCLI, PAC_ARTICOLO, PAC_QUANTITA, PAC_TIPODOC, PAC_NUMDOC, "
             "PAC_DATDOC, PAC_DATORA, PAC_OPERATORE) VALUES ('NEG1', 'C0001', 'PASTA', 10, 'S', 1, ?, ?, 'MARIO')",
             {QDateTime(QDate(2024, 5, 1), QTime()), QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
        // A card's top-up dialog loading what the test says.
        finestreClienti().checkCard = [this](db::Connection&, const QString& codice, VenditaRicarica& vendita) {
            vendita.compilaRigaRicarica({codice, QStringLiteral("Gift Card"), m_ricarica, 2, 1});
            return 1;
        };
        // The held-sales dialog choosing the latest held sale.
        finestreDocumentiVendita().cercaVenditeSospese = [this](db::Connection&) {
            return scalar("SELECT MAX(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").toString();
        };
    }
    void TearDown() override {
        finestra.reset();
        finestreClienti() = m_clienti;
        finestreDocumentiVendita() = m_documenti;
        dialoghiVendita() = m_dialoghi;
        std::tie(gModoRT, gPrefissoCardScalare, gPrefissoBuoniReso, gPrefissoFidelity) = m_prima;
        gConnectionString = m_connessione;
        gMessaggioInCorso.clear();
        ServicesTest::TearDown();
    }

    frmVendita& apri() {
        finestra.reset();
        finestra = std::make_unique<frmVendita>();
        finestra->resize(800, 544);
        finestra->show();
        return *finestra;
    }

    // The keys as the cashier presses them.
    static void digita(frmVendita& w, const QString& testo) {
        QTest::keyClicks(w.txInput, testo);
        QTest::keyClick(w.txInput, Qt::Key_Return);
    }
    static void tasto(frmVendita& w, int indice, const char* digitato) {
        QTest::keyClicks(w.txInput, QString::fromUtf8(digitato));
        w.cmdKeyNum[static_cast<size_t>(indice)]->click();
    }
    static void subtotale(frmVendita& w, const char* sconto) {
        w.stSubt->click();
        tasto(w, 14, sconto);
    }
    static void storno(frmVendita& w, const QString& codice) {
        w.cmdStorno->click();
        digita(w, codice);
    }
    void ricarica(frmVendita& w, const char* importo) {
        m_ricarica = QString::fromLatin1(importo);
        digita(w, QStringLiteral("9970000000012"));
    }
    // A name typed in the customer box, over what it showed.
    static void cliente(frmVendita& w, const char* nome) {
        w.cbCliente->setEditText(QString());
        QTest::keyClicks(w.cbCliente, QString::fromUtf8(nome));
    }

    // What each row is: its kind and marks and its figures.
    static QStringList generi(frmVendita& w) {
        QStringList out;
        for (const RigaVendita& r : w.vendita().righe())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(static_cast<int>(r.tipo))
                       .arg(r.storno ? "storno" : "")
                       .arg(r.pacchetto ? "pacchetto" : "")
                       .arg(r.quantita)
                       .arg(r.articolo() ? r.totale.toDecimalText() : r.importoSconto.toDecimalText());
        return out;
    }
    QStringList righeSospese() {
        QStringList out;
        for (const QString& r :
             rows("SELECT RV_CODART, RV_TIPORIGA FROM MOVIMENTI_RIGHE WHERE RV_ID=(SELECT MAX(TV_ID) FROM "
                  "MOVIMENTI_TESTATE WHERE TV_TIPODOC='V') ORDER BY RV_RIGA"))
            out << QString(r).replace(QStringLiteral("<null>"), QStringLiteral("-"));
        return out;
    }
    int documenti(const char* tipo) {
        return count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC=?", {QString::fromLatin1(tipo)});
    }

    std::unique_ptr<frmVendita> finestra;
    QString m_ricarica = QStringLiteral("20,00");

private:
    QString m_connessione;
    FinestreClienti m_clienti;
    FinestreDocumentiVendita m_documenti;
    DialoghiVendita m_dialoghi;
    std::tuple<bool, QString, QString, QString> m_prima;
};

// A subtotal discount is capped when it is entered; whatever lowers the goods
// afterwards leaves it capped again. A void is refused, as a void that would
// take the total below zero already is; a customer's prices, chosen or read
// from a card, lower the discount with them, and the cashier is told. The
// total never falls below what the card is loaded with, nor below zero.
TEST_P(RegoleVenditaTest, ADiscountNeverOutlivesTheGoodsItWasTakenOn) {
    const struct {
        const char* nome;
        std::function<void(frmVendita&)> passi;
        QStringList avvisi;
        const char* totale;
        const char* sconto;
        int righe;
    } casi[] = {
        {"a card loaded, the discounted goods voided",
         [&](frmVendita& w) {
             ricarica(w, "20,00");
             digita(w, "PASTA");
             subtotale(w, "1,29");
             storno(w, "PASTA");
         },
         {kStornoScoperto}, "20,00", "-1,29", 3},
        {"a card loaded, then a customer's 50 %",
         [&](frmVendita& w) {
             ricarica(w, "20,00");
             digita(w, "PASTA");
             subtotale(w, "1,29");
             cliente(w, "bian");
         },
         {kScontoRidotto.arg("0,64")}, "20,00", "-0,65", 3},
        {"the whole subtotal taken, then a customer's 50 %",
         [&](frmVendita& w) {
             digita(w, "OLIO");
             subtotale(w, "3,50");
             cliente(w, "bian");
         },
         {kScontoRidotto.arg("1,75")}, "0,00", "-1,75", 2},
        {"the whole subtotal taken, then a card holder's prices",
         [&](frmVendita& w) {
             digita(w, "CAFFE");
             subtotale(w, "10");
             cliente(w, "ross");
         },
         {kScontoRidotto.arg("1,00")}, "0,00", "-9,00", 2},
        // Returned goods may lower what the sale's goods bring in, never pay
        // for a top-up: the card would hold money the till never took.
        {"a card loaded, then goods returned",
         [&](frmVendita& w) {
             ricarica(w, "5,00");
             w.cmdMerceResa->click();
             digita(w, "PASTA");
         },
         {kRicaricaResi}, "5,00", "0", 1},
        {"a card loaded beside goods sold and fewer returned",
         [&](frmVendita& w) {
             ricarica(w, "5,00");
             digita(w, "OLIO");
             w.cmdMerceResa->click();
             digita(w, "PASTA");
         },
         {}, "7,21", "0", 3},
        {"a void of goods the discount was not taken on",
         [&](frmVendita& w) {
             digita(w, "PASTA");
             subtotale(w, "1,29");
             digita(w, "VINO");
             storno(w, "VINO");
         },
         {}, "0,00", "-1,29", 4},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        frmVendita& w = apri();
        for (const QString& a : c.avvisi) msgs.expect(a, mb::OK);
        c.passi(w);
        EXPECT_EQ(w.lbTotale->text(), c.totale);
        EXPECT_EQ(w.lbSconto->text(), c.sconto);
        EXPECT_EQ(w.LV->topLevelItemCount(), c.righe);
        EXPECT_FALSE(w.cmdEmettiBuono->isVisible());
        EXPECT_TRUE(w.vendita().scontoScoperto().isZero());
        EXPECT_TRUE(w.vendita().ricaricaScoperta().isZero());
    }
}

// A prepaid card pays the goods, never money back: when the sale comes to
// less after the card paid (a customer's prices, goods returned), the card's
// payment comes down to what the sale owes, the cashier is told, the rest
// stays on the card, and nothing is paid out.
TEST_P(RegoleVenditaTest, ACardPaysNoMoreThanTheSaleOwes) {
    const QString carta = QStringLiteral("9970000000029");
    const QString ridotta =
        QStringLiteral("Pagamento con carta ridotto di € %1: la carta non paga più di quanto dovuto");
    const struct {
        const char* nome;
        const char* saldo; // on the card before the sale
        std::function<void(frmVendita&)> passi;
        QString avviso;
        const char* totale;
        const char* pagatoConCarta; // what the card's row takes; none when it went
        int righe;
    } casi[] = {
        {"the card paid the goods, then a customer's 50 %", "20",
         [&](frmVendita& w) {
             digita(w, "PENTOLA");
             digita(w, "PASTA");
             digita(w, carta);
             cliente(w, "bian");
         },
         ridotta.arg("9,40"), "0,00", "10.6", 4},
        {"the card paid part of the goods, then a customer's 50 %", "5",
         [&](frmVendita& w) {
             digita(w, "PENTOLA");
             digita(w, "PASTA");
             digita(w, carta);
             cliente(w, "bian");
         },
         QString(), "5,60", "5", 4},
        {"the card paid part of the goods, then those goods returned", "5",
         [&](frmVendita& w) {
             digita(w, "PENTOLA");
             digita(w, carta);
             w.cmdMerceResa->click();
             digita(w, "PENTOLA");
         },
         ridotta.arg("5,00"), "0,00", nullptr, 2},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM SCALARE_MOVIMENTI");
        exec("DELETE FROM SCALARE_CARTE");
        ASSERT_TRUE(MovimentaCard(conn(), carta, euro(c.saldo), QString(), QStringLiteral("C"), 0, QString()));
        frmVendita& w = apri();
        if (!c.avviso.isEmpty()) msgs.expect(c.avviso, mb::OK);
        c.passi(w);
        EXPECT_EQ(w.lbTotale->text(), c.totale);
        EXPECT_EQ(w.LV->topLevelItemCount(), c.righe);
        Currency conCarta;
        for (const RigaVendita& r : w.vendita().righe())
            if (r.tipo == TipoRiga::PagamentoCarta) conCarta -= r.importoSconto;
        EXPECT_EQ(conCarta, c.pagatoConCarta ? euro(c.pagatoConCarta) : Currency());
        EXPECT_FALSE(w.cmdEmettiBuono->isVisible());
        EXPECT_FALSE(w.cmdNotaCred->isVisible());
        EXPECT_TRUE(w.vendita().cartaScoperta().isZero());
    }
    // The first sale, paid: the card is charged what the goods came to and
    // keeps the rest; no money goes out of the drawer.
    exec("DELETE FROM SCALARE_MOVIMENTI");
    exec("DELETE FROM SCALARE_CARTE");
    ASSERT_TRUE(MovimentaCard(conn(), carta, euro("20"), QString(), QStringLiteral("C"), 0, QString()));
    frmVendita& w = apri();
    msgs.expect(ridotta.arg("9,40"), mb::OK);
    digita(w, "PENTOLA");
    digita(w, "PASTA");
    digita(w, carta);
    cliente(w, "bian");
    w.stTot[0]->click();
    EXPECT_EQ(documenti("S"), 1);
    EXPECT_EQ(LeggiResiduoCard(conn(), carta), euro("9.4"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CASSA WHERE CA_IMPORTO<0 OR CA_TIPO<>'V'"), 0);
}

// The save checks what the keys check, so that no path escapes: a sale made
// some other way (here its rows put on the screen as a loaded document would
// put them) is refused whole, nothing stored and the sale left on the screen.
TEST_P(RegoleVenditaTest, TheSaveRefusesWhatTheKeysRefuseWhateverMadeTheSale) {
    const auto articolo = [](const char* codice, double quantita, const char* prezzo, int reparto) {
        RigaVendita r;
        r.codice = QString::fromLatin1(codice);
        r.descrizione = r.desBreve = r.codice;
        r.quantita = quantita;
        r.prezzo = r.prezzoListino = euro(prezzo);
        r.totale = totaleRiga(quantita, r.prezzo, 0);
        r.reparto = reparto;
        r.codIva = reparto == 0 ? 2 : 1;
        return r;
    };
    const auto sconto = [](const char* importo) {
        RigaVendita r;
        r.tipo = TipoRiga::Subtotale;
        r.descrizione = r.desBreve = QStringLiteral("SUBTOTALE");
        r.importoSconto = -euro(importo);
        return r;
    };
    const auto uso = [&](const char* codice) {
        RigaVendita r = articolo(codice, 1, "7.9", 1);
        r.pacchetto = true;
        RigaVendita c = r;
        c.tipo = TipoRiga::Compensazione;
        c.quantita = -1;
        c.totale = -r.totale;
        return std::vector<RigaVendita>{r, c};
    };
    const auto pagatoConCarta = [](const char* codice, const char* importo) {
        RigaVendita r;
        r.tipo = TipoRiga::PagamentoCarta;
        r.codice = QString::fromLatin1(codice);
        r.descrizione = r.desBreve = QStringLiteral("SUBTOTALE");
        r.importoSconto = -euro(importo);
        return r;
    };
    const QString kCartaScoperta =
        QStringLiteral("Vendita non ammessa: il pagamento con carta supera di € 3,71 quanto la vendita deve");
    const struct {
        const char* nome;
        std::vector<RigaVendita> righe;
        const char* cliente; // chosen by its key, or none
        const char* tipo;
        int32_t pagamento;
        QString avviso; // none: stored
        bool rt = false;
        bool clientePrima = false; // chosen on the empty sale, the rows then put as stored
    } casi[] = {
        {"a discount above the goods, beside a card's top-up",
         {articolo("PASTA", 1, "1.29", 0), sconto("3"), articolo("9970000000012", 1, "20", 2)}, nullptr, "S", 0,
         QStringLiteral("Sconto non ammesso: lo sconto supera la merce della vendita di € 1,71")},
        {"a card's top-up paid with returned goods",
         {articolo("9970000000012", 1, "5", 2), articolo("PASTA", -1, "1.29", 0)}, nullptr, "S", 0,
         QStringLiteral("Vendita non ammessa: la ricarica della carta supera di € 1,29 quanto la vendita incassa")},
        {"an invoice holding a returned row",
         {articolo("VINO", 1, "7.9", 1), articolo("PASTA", -1, "1.29", 0)}, "NEG1|C0001", "F", 0, kFatturaResi},
        {"a credit nobody owes", {articolo("PASTA", 1, "1.29", 0)}, nullptr, "S", 5, kCredito},
        {"a package she never bought", uso("VINO"), "NEG1|C0002", "S", 0, kNoPacchetto + QStringLiteral(": VINO")},
        {"a package she bought", uso("PASTA"), "NEG1|C0001", "S", 0, QString()},
        {"a card paying more than the goods, paid out as change",
         {articolo("PASTA", 1, "1.29", 0), pagatoConCarta("9970000000029", "5")}, nullptr, "S", 0, kCartaScoperta},
        {"a card paying more than the goods, paid out by a credit note",
         {articolo("PASTA", 1, "1.29", 0), pagatoConCarta("9970000000029", "5")}, "NEG1|C0002", "N", 0,
         kCartaScoperta, false, true},
        {"a card paying more than the goods, given back as a voucher",
         {articolo("PASTA", 1, "1.29", 0), pagatoConCarta("9970000000029", "5")}, nullptr, "B", 0, kCartaScoperta},
        {"a refund on an RT register holding goods sold",
         {articolo("PASTA", 1, "1.29", 0), articolo("PENTOLA", -1, "19.9", 2)}, nullptr, "B", 0,
         QStringLiteral("Non è possibile avere righe di reso e righe di acquisto nello stesso documento."), true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        exec("DELETE FROM CASSA");
        gModoRT = c.rt;
        frmVendita& w = apri();
        Vendita& v = w.vendita();
        const auto scegli = [&] {
            if (c.cliente)
                v.impostaCliente(ClienteVendita{.scelto = true, .chiave = QString::fromLatin1(c.cliente)});
        };
        if (c.clientePrima) scegli();
        v.caricaRighe(c.righe);
        if (!c.clientePrima) scegli();
        v.aggiungiPagamento(v.totale(), c.pagamento, 0, QString());
        const double pacchettiPrima = scalar("SELECT SUM(PAC_QUANTITA) FROM PACCHETTI").toDouble();
        if (!c.avviso.isEmpty()) msgs.expect(c.avviso, mb::OK);
        const EsitoSalvataggio esito = SalvaVendita(v, QString::fromLatin1(c.tipo));
        if (c.avviso.isEmpty()) {
            EXPECT_EQ(esito, EsitoSalvataggio::Salvata);
            EXPECT_EQ(scalar("SELECT SUM(PAC_QUANTITA) FROM PACCHETTI").toDouble(), pacchettiPrima - 1);
            continue;
        }
        EXPECT_NE(esito, EsitoSalvataggio::Salvata);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE") + count("SELECT COUNT(*) FROM MOVIMENTI_RIGHE") +
                      count("SELECT COUNT(*) FROM CASSA"),
                  0);
        EXPECT_EQ(scalar("SELECT SUM(PAC_QUANTITA) FROM PACCHETTI").toDouble(), pacchettiPrima);
        EXPECT_EQ(count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA='CASSA'"), 0);
        EXPECT_EQ(v.numeroRighe(), static_cast<int>(c.righe.size())) << "the sale stays on the screen";
    }
}

// A held sale taken back keeps what each row is (stored with the held sale
// and on every saved row), and every guard that held before the suspend holds
// after it: a gift, a void, a package use and a card's top-up stay what they
// were, the keys that would change them are refused, and the package use is
// booked when the sale is paid.
TEST_P(RegoleVenditaTest, ASaleTakenBackKeepsWhatItsRowsAre) {
    const struct {
        const char* nome;
        std::function<void(frmVendita&)> costruisci;
        QStringList marche; // the held rows' codes and marks
        std::function<void(frmVendita&)> dopo; // the keys pressed after taking it back
        QStringList avvisi;
        const char* totale;
    } casi[] = {
        {"a gift: the quantity key, and the pot voided to be paid out",
         [&](frmVendita& w) {
             digita(w, "PENTOLA");
             w.cmdOmaggio->click();
         },
         {"PENTOLA|-", "|OM"},
         [&](frmVendita& w) {
             tasto(w, 15, "2");
             storno(w, "PENTOLA");
         },
         {kQuantitaPrima, kAssente}, "0,00"},
        {"a void: the quantity key",
         [&](frmVendita& w) {
             digita(w, "VINO");
             storno(w, "VINO");
         },
         {"VINO|-", "VINO|ST"}, [&](frmVendita& w) { tasto(w, 15, "2"); },
         {QStringLiteral("La riga di storno non si può modificare: per stornare altri pezzi ripetere lo storno")},
         "0,00"},
        {"a void under a discount: the void that would pay the discount out",
         [&](frmVendita& w) {
             digita(w, "PASTA");
             digita(w, "VINO");
             storno(w, "VINO");
             subtotale(w, "1,29");
         },
         {"PASTA|-", "VINO|-", "VINO|ST", "|-"}, [&](frmVendita& w) { storno(w, "PASTA"); }, {kStornoNegativo},
         "0,00"},
        {"a package use: the quantity key on its compensating row",
         [&](frmVendita& w) {
             cliente(w, "ross");
             w.cmdVediPacchetti->click();
             w.iGridPacchetti->item(0, 0)->setCheckState(Qt::Checked);
             w.cmdScarica->click();
         },
         {"PASTA|PC", "PASTA|CP"}, [&](frmVendita& w) { tasto(w, 15, "2"); }, {kQuantitaPrima}, "0,00"},
        {"a card's top-up: the quantity key",
         [&](frmVendita& w) { ricarica(w, "20,00"); }, {"GIFTCARD|RC"},
         [&](frmVendita& w) { tasto(w, 15, "3"); },
         {QStringLiteral("Una ricarica si vende in quantità 1 e senza sconto")}, "20,00"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        frmVendita& w = apri();
        c.costruisci(w);
        const QStringList prima = generi(w);
        ASSERT_FALSE(prima.isEmpty()) << msgs.texts().join("; ");
        w.cmdSospendi->click();
        ASSERT_EQ(documenti("V"), 1) << msgs.texts().join("; ");
        EXPECT_EQ(righeSospese(), c.marche);
        ASSERT_EQ(w.LV->topLevelItemCount(), 0);

        w.cmdCaricaSospese->click();
        EXPECT_EQ(generi(w), prima);
        for (const QString& a : c.avvisi) msgs.expect(a, mb::OK);
        c.dopo(w);
        EXPECT_EQ(generi(w), prima);
        EXPECT_EQ(w.lbTotale->text(), c.totale);

        // Paid, the saved rows say what they are too.
        const double pacchettiPrima = scalar("SELECT SUM(PAC_QUANTITA) FROM PACCHETTI").toDouble();
        w.stTot[0]->click();
        if (documenti("S") != 1) {
            ADD_FAILURE() << "not stored: " << msgs.texts().join("; ");
            continue;
        }
        EXPECT_EQ(rows("SELECT RV_CODART, COALESCE(RV_TIPORIGA, '-') FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"),
                  c.marche);
        const bool pacchetto = c.marche.contains(QStringLiteral("PASTA|CP"));
        EXPECT_EQ(scalar("SELECT SUM(PAC_QUANTITA) FROM PACCHETTI").toDouble(), pacchettiPrima - (pacchetto ? 1 : 0))
            << "a package used is booked by the final save";
    }
}

// A return on an RT register held with the receipt it takes back comes back as
// a return against that receipt: it can take more of that receipt's articles
// and be saved, instead of being stuck without its reference.
TEST_P(RegoleVenditaTest, AReturnHeldOnAnRtRegisterComesBackAgainstItsReceipt) {
    gModoRT = true;
    exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_CHIUSURA, TV_DATDOC) VALUES "
         "('NEG1', 'S', 12, 7, ?)",
         {QDateTime(QDate(2024, 5, 10), QTime())});
    const int32_t scontrino = scalar("SELECT TV_ID FROM MOVIMENTI_TESTATE").toInt();
    exec("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_PREZZO, "
         "RV_TOTSCO, RV_REPARTO) VALUES ('NEG1', ?, 100, 'A', 'VINO', 2, 7.9, 15.8, 1)",
         {scontrino});
    dialoghiVendita().datiScontrino = [] { return RiferimentoScontrino{QDate(2024, 5, 10), 12, 7}; };

    frmVendita& w = apri();
    w.cmdReso->click();
    digita(w, "VINO");
    ASSERT_EQ(w.LV->topLevelItemCount(), 1) << msgs.texts().join("; ");
    w.cmdSospendi->click();
    ASSERT_EQ(documenti("V"), 1) << msgs.texts().join("; ");
    EXPECT_EQ(rows("SELECT TV_RIFID, TV_RIFNUMDOC, TV_RIFCHIUSURA FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'"),
              QStringList{QStringLiteral("%1|12|7").arg(scontrino)});
    EXPECT_EQ(dateTime("SELECT TV_RIFDATA FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='V'").date(), QDate(2024, 5, 10));
    EXPECT_EQ(w.vendita().rScontrino, 0);

    w.cmdCaricaSospese->click();
    const Vendita& v = w.vendita();
    EXPECT_EQ(v.rScontrino, 12);
    EXPECT_EQ(v.rChiusura, 7);
    EXPECT_EQ(v.rData, dateToSerialDay(QDate(2024, 5, 10)));
    EXPECT_EQ(v.mIDScontrinoReso, scontrino);
    EXPECT_EQ(w.cmdReso->BackColor(), 255);
    EXPECT_EQ(w.cmdMerceResa->BackColor(), 255);
    // The receipt's articles are taken, others refused, as before the suspend.
    digita(w, "VINO");
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    msgs.expect("Articolo non utilizzabile in quanto non presente nello scontrino indicato come riferimento", mb::OK);
    digita(w, "PASTA");
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.lbTotale->text(), "-15,80");
}

// A payment that leaves the sale owed needs a customer to owe it: the credit
// key refuses it without one and takes it with one, and the row says whose.
TEST_P(RegoleVenditaTest, CreditIsTakenOnlyFromACustomer) {
    frmVendita& w = apri();
    digita(w, "PENTOLA");
    msgs.expect(kCredito, mb::OK);
    w.stTot[5]->click();
    EXPECT_EQ(documenti("S"), 0);
    EXPECT_EQ(w.lbPagato->text(), "0,00");
    cliente(w, "ross");
    w.stTot[5]->click();
    ASSERT_EQ(documenti("S"), 1) << msgs.texts().join("; ");
    EXPECT_EQ(rows("SELECT CA_TOTALE, CA_CLIENTE, CA_IMPORTO FROM CASSA"), QStringList{"5|C0001|19.9"});
}

// The clearing key takes the customer off with the rows, as the reset after a
// stored sale does: the next sale is nobody's, at list prices.
TEST_P(RegoleVenditaTest, ClearingTheSaleTakesTheCustomerOff) {
    frmVendita& w = apri();
    cliente(w, "bian");
    w.cmdVediPacchetti->click();
    ASSERT_TRUE(w.frPacchetti->isVisible());
    w.cmdPacchettiAnnulla->click();
    digita(w, "PASTA");
    ASSERT_EQ(w.lbTotale->text(), "0,65");
    msgs.expect("Azzerare la vendita?", mb::Yes);
    w.cmdAzzera->click();
    EXPECT_FALSE(w.vendita().cliente().scelto);
    EXPECT_EQ(w.cbCodCli->currentIndex(), -1);
    EXPECT_EQ(w.cbCliente->currentText(), "Selezionare cliente o digitare parte iniziale");

    digita(w, "PASTA");
    EXPECT_EQ(w.lbTotale->text(), "1,29");
    w.stTot[0]->click();
    ASSERT_EQ(documenti("S"), 1) << msgs.texts().join("; ");
    EXPECT_EQ(rows("SELECT COALESCE(TV_CLIENTE, '-'), COALESCE(TV_COGNOME, '-') FROM MOVIMENTI_TESTATE"),
              QStringList{"-|-"});

    // A customer chosen on an empty sale is cleared too.
    cliente(w, "bian");
    ASSERT_TRUE(w.vendita().cliente().scelto);
    msgs.expect("Azzerare la vendita?", mb::Yes);
    w.cmdAzzera->click();
    EXPECT_FALSE(w.vendita().cliente().scelto);
}

// A code refused leaves nothing behind: the next subtotal row does not carry
// it, and a code too long for any article does not stick the sale.
TEST_P(RegoleVenditaTest, ARefusedCodeLeavesNothingBehind) {
    for (const QString& codice : {QStringLiteral("NONCE"), QString(120, QLatin1Char('7'))}) {
        SCOPED_TRACE(codice.size());
        exec("DELETE FROM MOVIMENTI_TESTATE");
        exec("DELETE FROM MOVIMENTI_RIGHE");
        frmVendita& w = apri();
        msgs.expect("Codice o barcode inesistenti", mb::OK);
        digita(w, codice);
        EXPECT_EQ(w.txCodice->text(), "");
        digita(w, "PASTA");
        w.stSubt->click();
        ASSERT_EQ(w.LV->topLevelItemCount(), 2);
        EXPECT_EQ(w.LV->topLevelItem(1)->text(0), "");
        w.cmdSospendi->click();
        ASSERT_EQ(documenti("V"), 1) << msgs.texts().join("; ");
        w.cmdCaricaSospese->click();
        w.stTot[0]->click();
        EXPECT_EQ(documenti("S"), 1) << msgs.texts().join("; ");
        EXPECT_EQ(rows("SELECT RV_CODART FROM MOVIMENTI_RIGHE ORDER BY RV_RIGA"), (QStringList{"PASTA", ""}));
    }
}

// In the packages frame a row is the use of one of the customer's packages:
// an article she never bought as a package is refused there, and one she
// bought is used.
TEST_P(RegoleVenditaTest, ThePackagesFrameUsesOnlyPackagesTheCustomerBought) {
    frmVendita& w = apri();
    cliente(w, "bian");
    w.cmdVediPacchetti->click();
    ASSERT_TRUE(w.frPacchetti->isVisible());
    EXPECT_EQ(w.iGridPacchetti->rowCount(), 0);
    msgs.expect(kNoPacchetto, mb::OK);
    digita(w, "VINO");
    EXPECT_EQ(w.LV->topLevelItemCount(), 0);

    msgs.expect("Azzerare la vendita?", mb::Yes);
    w.cmdAzzera->click();
    cliente(w, "ross");
    w.cmdVediPacchetti->click();
    msgs.expect(kNoPacchetto, mb::OK);
    digita(w, "VINO");
    digita(w, "PASTA");
    EXPECT_EQ(w.LV->topLevelItemCount(), 2);
    EXPECT_EQ(w.lbTotale->text(), "0,00");
}

// The quantity key changes the row before it: typed before any article, it
// says so instead of losing the quantity without a word.
TEST_P(RegoleVenditaTest, TheQuantityKeyBeforeAnyArticleSaysSo) {
    frmVendita& w = apri();
    msgs.expect(kQuantitaPrima, mb::OK);
    tasto(w, 15, "2");
    EXPECT_EQ(w.txInput->text(), "");
    digita(w, "CAFFE");
    tasto(w, 15, "2");
    EXPECT_EQ(w.LV->topLevelItem(0)->text(4), "2");
    // After a subtotal too: the subtotal takes no quantity.
    w.stSubt->click();
    msgs.expect(kQuantitaPrima, mb::OK);
    tasto(w, 15, "3");
    EXPECT_EQ(w.lbTotale->text(), "20,00");
}

// An invoice holds no returned row, whichever key comes first: the invoice
// key refuses a sale that holds one, and with the invoice key on a returned
// row is refused by the returned-goods key and the return key alike. An
// invoice of returns alone (a credit note in the making) takes them.
TEST_P(RegoleVenditaTest, AnInvoiceHoldsNoReturnWhicheverKeyComesFirst) {
    const struct {
        const char* nome;
        std::function<void(frmVendita&)> passi;
        QStringList avvisi;
        int righe;
        bool fattura;
    } casi[] = {
        {"returned goods, then the invoice key",
         [](frmVendita& w) {
             digita(w, "PASTA");
             w.cmdMerceResa->click();
             digita(w, "PASTA");
             w.cmdFattura->click();
         },
         {kFatturaResi}, 2, false},
        {"the invoice key, then returned goods",
         [](frmVendita& w) {
             digita(w, "PASTA");
             w.cmdFattura->click();
             w.cmdMerceResa->click();
             digita(w, "PASTA");
         },
         {kFatturaResi}, 1, true},
        {"the invoice key, then the return key",
         [](frmVendita& w) {
             digita(w, "PASTA");
             w.cmdFattura->click();
             w.cmdReso->click();
             digita(w, "PASTA");
         },
         {kFatturaResi}, 1, true},
        {"the invoice key on an empty sale, then returns alone",
         [](frmVendita& w) {
             w.cmdFattura->click();
             w.cmdReso->click();
             digita(w, "PASTA");
         },
         {}, 1, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        frmVendita& w = apri();
        for (const QString& a : c.avvisi) msgs.expect(a, mb::OK);
        c.passi(w);
        EXPECT_EQ(w.LV->topLevelItemCount(), c.righe);
        EXPECT_EQ(w.cmdFattura->BackColor() == 255, c.fattura);
    }
}

} // namespace

BN_ON_BOTH_ENGINES(RegoleVenditaTest);

} // namespace bn::test
