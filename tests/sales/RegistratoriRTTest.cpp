// The till's RT flows through each driver family against its simulated
// printer, on both engines: a receipt, a sale paid by a return voucher, an
// exchange (goods paid by a voucher worth more), a refund against the first
// receipt, the archive's voids of the voucher sale and of the exchange, and
// the fiscal closure. What the printer took (the receipts it numbered, the
// receipts its voids and its refund name, the voucher's payment) is what the
// books hold, and nothing is left open on it.
#include "tests/sales/SalvaVenditaFixture.h"

#include "base/DateSerial.h"
#include "register/RegisterCommands.h"
#include "sales/ModiVendita.h"
#include "sales/salva/Annullamento.h"
#include "register/drivers/custom/RegistraCustom.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/CustomPrinterSim.h"

#include <QRegularExpression>
#include <QTest>

namespace bn::test {
namespace {

// A reference to a receipt: "closure|number".
QString riferimento(qint64 chiusura, qint64 numero) { return QStringLiteral("%1|%2").arg(chiusura).arg(numero); }

// One family of drivers, against its simulated printer.
struct Famiglia {
    const char* nome;
    int32_t modello;
    // Starts the printer and points the driver's settings at it.
    std::function<void()> avvia;
    std::function<void()> ferma;
    // What the printer took, as it recorded it.
    std::function<QStringList()> annulli;  // the receipts its voids name
    std::function<QStringList()> resi;     // the receipts its refunds name
    std::function<qint64()> ultimo;        // the number of the last document it closed
    std::function<QString()> stampato;     // its paper, one line a line
    std::function<int()> chiusure;         // fiscal closures made
};

class RegistratoriRT : public SalvaVenditaTest {
protected:
    void SetUp() override {
        SalvaVenditaTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        impostaEffettiVendita({&VerificaAnnulloVendita, &AnnullaEffettiVendita});
        // Return vouchers 5 (2,00) and 6 (4,00).
        exec("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_TIPODOC, TV_NUMDOC, TV_TOTALEDOCUMENTO) VALUES "
             "('NEG1', 'B', 5, -2), ('NEG1', 'B', 6, -4)");
        gRTAbilitato = 1;
        gAnnulloInCorso = gResoInCorso = false;
        gIPRDC = QStringLiteral("127.0.0.1");
    }
    void TearDown() override {
        impostaEffettiVendita({});
        gRTAbilitato = 0;
        gAnnulloInCorso = gResoInCorso = false;
        gIPRDC.clear();
        gPortIPRDC = 9100;
        SalvaVenditaTest::TearDown();
    }

    void tillbox(const QString& sezione, const char* chiave, const QString& valore) {
        ASSERT_TRUE(writeProfileString(sezione, QString::fromLatin1(chiave), valore,
                                       QDir(cartellaProgramma()).filePath(QStringLiteral("TILLBOX2.INI"))));
    }

    // What the books hold of a document: its receipt's closure and number.
    QString nostro(int32_t id, const char* colonna = "TV_NUMDOC") {
        return testi(QStringLiteral("SELECT TV_CHIUSURA, %1 FROM MOVIMENTI_TESTATE WHERE TV_ID=?")
                         .arg(QLatin1String(colonna)),
                     {id})
            .value(0);
    }

    // The flows, with what the printer must have taken at each step.
    void flussi(const Famiglia& f) {
        const RitmoRapidoGuard ritmo; // the drivers' pauses pass in no time
        modo(1);
        gModoRT = true;
        host->reg()->setModelloRegistratore(f.modello);
        ASSERT_NE(host->reg()->driver(), nullptr);

        // A receipt: A1 and A2 in cash.
        nuova();
        digita("A1");
        digita("A2");
        paga("5.5");
        salva("S");
        const int32_t primo = ultima();
        ASSERT_EQ(testi("SELECT TV_NUMDOC FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {primo}),
                  QStringList{QString::number(f.ultimo())});
        const QString chiusura = nostro(primo).section(QLatin1Char('|'), 0, 0);

        // A1 paid by voucher 5, a payment line on the voucher's total.
        nuova();
        digita("A1");
        paga("2", 3, 5);
        salva("S");
        const int32_t conBuono = ultima();
        EXPECT_EQ(nostro(conBuono), riferimento(chiusura.toLongLong(), f.ultimo()));
        EXPECT_EQ(testi("SELECT CA_TOTALE, CA_IMPORTO, CA_CODBUONOPASTO FROM CASSA WHERE CA_ID_VEN=?", {conBuono}),
                  QStringList{"3|2|5"});

        // An exchange: A1 for voucher 6 (4,00), the rest a new voucher.
        nuova();
        digita("A1");
        usoBuono("4", "6");
        salva("B");
        const int32_t cambio = ultima();
        const QString scontrinoCambio = nostro(cambio, "TV_SC_ASS");
        EXPECT_EQ(scontrinoCambio, riferimento(chiusura.toLongLong(), f.ultimo()));

        // A2 of the first receipt given back.
        nuova();
        const QStringList primoRif = nostro(primo).split(QLatin1Char('|'));
        vendita->rChiusura = primoRif.value(0).toInt();
        vendita->rScontrino = primoRif.value(1).toInt();
        vendita->rData = dateToSerialDay(Clock::today());
        vendita->mIDScontrinoReso = primo;
        gModoRT = false; // the key's own dialog is not asked for
        vendita->setModo(ModoVendita::Reso, true);
        gModoRT = true;
        digita("A2");
        salva("B");
        const int32_t reso = ultima();
        EXPECT_EQ(f.resi(), QStringList{nostro(primo)});
        EXPECT_EQ(nostro(reso), riferimento(chiusura.toLongLong(), f.ultimo()));

        // The archive voids the voucher sale and the exchange.
        const QStringList annullati{nostro(conBuono), scontrinoCambio};
        for (int32_t id : {conBuono, cambio}) {
            const RisultatoAnnullo r = annullaDallArchivio(id);
            EXPECT_EQ(r.esito, EsitoAnnullo::Annullata) << r.messaggio.toStdString();
        }
        EXPECT_EQ(f.annulli(), annullati);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='B' AND TV_NUMDOC=5 AND "
                        "TV_STATO IS NULL"),
                  1);

        // Nothing is left open: the fiscal closure is made, and a new sale
        // is a receipt of its own.
        const int chiusure = f.chiusure();
        int16_t n = gNumeroRDC;
        msgs.expect(QStringLiteral("confermi chiusura fiscale"), mb::Yes);
        EXPECT_TRUE(ChiusuraFiscale(n)) << f.stampato().toStdString();
        EXPECT_EQ(f.chiusure(), chiusure + 1);
        nuova();
        digita("A2");
        paga("3.5");
        salva("S");
        gModoRT = false;
    }
};

// The Custom RT register opens a void as a document of its own: the till
// closes it, and reports the void done once the register has booked it.
TEST_P(RegistratoriRT, Custom) {
    std::unique_ptr<CustomPrinterSim> sim;
    const Famiglia f{
        "Custom RT (TCP)",
        27,
        [&] {
            RegistraDriverCustom();
            sim = std::make_unique<CustomPrinterSim>(QString());
            ASSERT_TRUE(sim->pronto());
            gPortIPRDC = sim->porta();
            tillbox(QStringLiteral("27"), "TIMOUT", QStringLiteral("1"));
            tillbox(QStringLiteral("27"), "DELAY_FISCLOSE", QStringLiteral("0.01"));
        },
        [&] { sim.reset(); },
        [&] {
            QStringList out;
            for (const QString& d : sim->dati(QStringLiteral("7101")))
                if (d.startsWith(QLatin1Char('A')) && d.mid(15, 1) == QLatin1String("1"))
                    out << riferimento(d.mid(1, 4).toLongLong(), d.mid(5, 4).toLongLong());
            return out;
        },
        [&] {
            QStringList out;
            for (const QString& d : sim->dati(QStringLiteral("7101")))
                if (d.startsWith(QLatin1Char('R')) && d.mid(15, 1) == QLatin1String("8"))
                    out << riferimento(d.mid(1, 4).toLongLong(), d.mid(5, 4).toLongLong());
            return out;
        },
        [&] { return static_cast<qint64>(sim->numeroScontrino()); },
        [&] { return sim->stampato().join(QLatin1Char('\n')); },
        [&] { return static_cast<int>(sim->stampato().filter(QStringLiteral("CHIUSURA FISCALE")).size()); },
    };
    f.avvia();
    flussi(f);
    // The void's own document, closed before anything else was printed.
    const QStringList carta = sim->stampato();
    const qsizetype annullo = carta.indexOf(QStringLiteral("ANNULLO"));
    ASSERT_GE(annullo, 0) << f.stampato().toStdString();
    EXPECT_TRUE(carta.value(annullo + 1).startsWith(QStringLiteral("SCONTRINO N."))) << f.stampato().toStdString();

    // A void whose document the register does not close is not done: the
    // sale stays in the books, and the document left open is noted.
    gModoRT = true;
    const int32_t ultimaVendita = ultima();
    sim->guasta(CustomPrinterSim::Cue(CustomPrinterSim::Guasto::ErroreStampante, QStringLiteral("3015"), 1,
                                      QStringLiteral("20")));
    msgs.expect(QStringLiteral("Registratore probabilmente in blocco"), mb::OK);
    const RisultatoAnnullo r = annullaDallArchivio(ultimaVendita);
    EXPECT_EQ(r.esito, EsitoAnnullo::StornoRifiutato) << r.messaggio.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=?", {ultimaVendita}), 1);
    EXPECT_FALSE(ScontrinoRimastoAperto().isEmpty());
    gModoRT = false;
    f.ferma();
}

BN_ON_BOTH_ENGINES(RegistratoriRT);

} // namespace
} // namespace bn::test
