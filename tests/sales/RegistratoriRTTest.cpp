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
#include "register/drivers/ditron/DitronWinEcr.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/epson_web/RegistraEpsonWeb.h"
#include "register/drivers/olivetti/RegistraOlivetti.h"
#include "register/drivers/micrelec/RegistraMicrelec.h"
#include "register/drivers/rch/RegistraRch.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/support/printers/DitronWinEcrServiceSim.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"
#include "tests/support/printers/OlivettiRtPrinterSim.h"
#include "tests/support/printers/MicrelecPrinterSim.h"
#include "tests/support/printers/RchPrinterSim.h"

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
    const char* pagamentoBuono;            // what it prints for 2,00 on total 3 (the voucher sale)
    // Before the voids: what the register must know of its day to void.
    std::function<void()> primaDegliAnnulli = {};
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
        ritmo.emplace(); // the drivers' pauses pass in no time
    }
    void TearDown() override {
        ritmo.reset();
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

    std::optional<RitmoRapidoGuard> ritmo;

    // What the books hold of a document: its receipt's closure and number.
    QString nostro(int32_t id, const char* colonna = "TV_NUMDOC") {
        return testi(QStringLiteral("SELECT TV_CHIUSURA, %1 FROM MOVIMENTI_TESTATE WHERE TV_ID=?")
                         .arg(QLatin1String(colonna)),
                     {id})
            .value(0);
    }

    // The flows, with what the printer must have taken at each step.
    void flussi(const Famiglia& f) {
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
        // The voucher's 2,00 paid on the register's total of vouchers (3).
        EXPECT_TRUE(f.stampato().contains(QString::fromUtf8(f.pagamentoBuono))) << f.stampato().toStdString();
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
        if (f.primaDegliAnnulli) f.primaDegliAnnulli();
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
        "PAGAMENTO 03 2.00\nTOTALE                      2,00\nSCONTRINO N. 2",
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

// The references a printer's commands carry after a word: "VOID 0001 0002".
QStringList riferimenti(const QStringList& comandi, const QString& schema) {
    const QRegularExpression re(schema);
    QStringList out;
    for (const QString& c : comandi)
        for (auto m = re.globalMatch(c); m.hasNext();) {
            const auto r = m.next();
            out << riferimento(r.captured(1).toLongLong(), r.captured(2).toLongLong());
        }
    return out;
}

TEST_P(RegistratoriRT, EpsonWeb) {
    std::unique_ptr<EpsonWebPrinterSim> sim;
    const Famiglia f{
        "Epson web service",
        30,
        [&] {
            RegistraDriverEpsonWeb();
            sim = std::make_unique<EpsonWebPrinterSim>();
            ASSERT_TRUE(sim->pronto());
            gPortIPRDC = sim->porta();
            EPSON_MATE_WEB::portaSonda() = sim->porta();
            gMAXTEXTLEN = 25;
        },
        [&] {
            EPSON_MATE_WEB::portaSonda() = 80;
            sim.reset();
        },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("data=\"0140001VOID (\\d{4}) (\\d{4}) ")); },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("message=\"REFUND (\\d{4}) (\\d{4}) ")); },
        // Its day holds six receipts before the first of the test.
        [&] { return static_cast<qint64>(6 + sim->ricevute()); },
        [&] { return sim->stampato().join(QLatin1Char('\n')); },
        [&] { return static_cast<int>(sim->stampato().filter(QStringLiteral("CHIUSURA ")).size()); },
        "Pasta di sem 0001000 000000200\nTOTALE Pagam.Elettron. 2,00",
    };
    f.avvia();
    flussi(f);
    f.ferma();
}

TEST_P(RegistratoriRT, OlivettiRT) {
    std::unique_ptr<OlivettiRtPrinterSim> sim;
    // Each step's reference: "code|kind|..." with the step carried out ("1").
    const auto passi = [&](const char* codice, int campo) {
        QStringList out;
        for (const QString& c : sim->comandi()) {
            const QStringList campi = c.split(QLatin1Char('|'));
            if (campi.value(0) != QLatin1String(codice) || campi.value(1) != QLatin1String("1")) continue;
            const QString rif = campi.value(campo);
            out << riferimento(rif.left(4).toLongLong(), rif.mid(4, 4).toLongLong());
        }
        return out;
    };
    const Famiglia f{
        "Olivetti RT (TCP)",
        36,
        [&] {
            RegistraDriverOlivetti();
            sim = std::make_unique<OlivettiRtPrinterSim>(QString());
            ASSERT_TRUE(sim->pronto());
            sim->setOggi(Clock::today());
            gPortIPRDC = sim->porta();
            gMAXTEXTLEN = 40;
        },
        [&] { sim.reset(); },
        [&] { return passi("1062", 4); },
        [&] { return passi("1069", 2); },
        [&] { return static_cast<qint64>(sim->documento()); },
        [&] { return sim->stampato().join(QLatin1Char('\n')); },
        [&] { return static_cast<int>(sim->stampato().filter(QStringLiteral("CHIUSURA ")).size()); },
        "PAGAMENTO 3 2.00\nSCONTRINO N. 0042-0018",
    };
    f.avvia();
    flussi(f);
    f.ferma();
}

TEST_P(RegistratoriRT, Rch) {
    std::unique_ptr<RchPrinterSim> sim;
    const Famiglia f{
        "RCH printf (TCP)",
        41,
        [&] {
            RegistraDriverRch();
            sim = std::make_unique<RchPrinterSim>(QString());
            ASSERT_TRUE(sim->pronto());
            gPortIPRDC = sim->porta();
        },
        [&] { sim.reset(); },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("^=k/&\\d{6}/\\[(\\d+)/\\](\\d+)")); },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("^=r/&\\d{6}/\\[(\\d+)/\\](\\d+)")); },
        [&] { return static_cast<qint64>(sim->ultimoScontrino()); },
        [&] { return sim->stampato().join(QLatin1Char('\n')); },
        [&] { return sim->chiusura(); },
        "PAGAMENTO 3 2.00\nTOTALE 2.00",
    };
    f.avvia();
    flussi(f);
    f.ferma();
}

TEST_P(RegistratoriRT, Micrelec) {
    std::unique_ptr<MicrelecPrinterSim> sim;
    const Famiglia f{
        "Micrelec (LAN)",
        42,
        [&] {
            RegistraDriverMicrelec();
            sim = std::make_unique<MicrelecPrinterSim>(QString());
            ASSERT_TRUE(sim->pronto());
            gPortIPRDC = sim->porta();
        },
        [&] { sim.reset(); },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("^\\+/1/\\d{8}/(\\d+)/(\\d+)/")); },
        [&] { return riferimenti(sim->comandi(), QStringLiteral("^-/\\d{8}/(\\d+)/(\\d+)/")); },
        [&] {
            const QStringList chiusi = sim->stampato().filter(QRegularExpression(QStringLiteral("^CHIUSO ")));
            return chiusi.isEmpty() ? qint64{0} : chiusi.last().mid(7).toLongLong();
        },
        [&] { return sim->stampato().join(QLatin1Char('\n')); },
        [&] { return static_cast<int>(sim->stampato().filter(QStringLiteral("CHIUSURA ")).size()); },
        "PAGAMENTO 3 2\nCHIUSO 38\nTESTO \nTESTO TOTALE          2,00",
    };
    f.avvia();
    flussi(f);
    f.ferma();
}

// Ditron's register service takes command files in a shared folder; to void
// a receipt the driver reads the day's journal back from it.
TEST_P(RegistratoriRT, DitronWinEcr) {
    const QString servizio = QStringLiteral("C:\\Tillbox2");
    const QString cartella = QDir(cartellaProgramma()).filePath(QString()) + QLatin1Char('/');
    std::unique_ptr<DitronWinEcrServiceSim> sim;
    const auto script = [&] {
        QStringList righe;
        for (const QByteArray& s : sim->script()) righe << QString::fromLatin1(s).split(QStringLiteral("\r\n"));
        return righe;
    };
    const Famiglia f{
        "Ditron WinECR",
        31,
        [&] {
            RegistraDriverDitronWinEcr();
            tillbox(QStringLiteral("31"), "SERVICE_FOLDER", servizio);
            sim = std::make_unique<DitronWinEcrServiceSim>(cartella + QStringLiteral("disco.txt"), cartella, servizio);
            sim->impostaUltimo(3, 0);
        },
        [&] { sim.reset(); },
        [&] { return riferimenti(script(), QStringLiteral("^INP ALFA=(\\d{4})(\\d{4}), TERM=145$")); },
        [&] { return riferimenti(script(), QStringLiteral("^INP ALFA = (\\d{4})(\\d{4}), TERM = 145$")); },
        [&] { return sim->ricevute().isEmpty() ? qint64{0} : sim->ricevute().last().right(4).toLongLong(); },
        [&] { return script().join(QLatin1Char('\n')); },
        [&] { return static_cast<int>(script().filter(QStringLiteral("CHIAVE Z")).size()); },
        "vend rep= 1, pre=2.00, des='Pasta di sem'\nchius t=3,imp=2.00\ninp term = TSCHIUTRA",
        // The journal of the day as the service gives it back: each receipt
        // it closed, one row of 2,00 at 10 %.
        [&] {
            const QString e = QStringLiteral("\x1b|");
            QStringList giornale;
            for (const QString& r : sim->ricevute())
                giornale << e + QStringLiteral("1C") + e + QStringLiteral("2CDOCUMENTO COMMERCIALE")
                         << e + QStringLiteral("1A") + e + QStringLiteral("2B") + e + QStringLiteral("3DPASTA") + e +
                                QStringLiteral("4D") + e + QStringLiteral("x10%       2,00")
                         << e + QStringLiteral("1C") + e + QStringLiteral("2CDOCUMENTO N. ") + r.left(4) +
                                QLatin1Char('-') + r.right(4);
            sim->impostaTabelle({QStringLiteral("CODICE: 1,ALIQ: 10.00"), QStringLiteral("CODICE: 2,ALIQ: 22.00")},
                                {QStringLiteral("REPARTO 1,a,b,c,IVA: 1"), QStringLiteral("REPARTO 2,a,b,c,IVA: 2"),
                                 QStringLiteral("REPARTO 3,a,b,c,IVA: 1")},
                                giornale);
        },
    };
    f.avvia();
    flussi(f);
    f.ferma();
}

BN_ON_BOTH_ENGINES(RegistratoriRT);

} // namespace
} // namespace bn::test
