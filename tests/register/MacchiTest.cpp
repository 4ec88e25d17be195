// The Italiana Macchi S750: frames, answers and command texts as plain
// functions, and the whole driver against the simulated printer on a
// pseudo-terminal, misbehaving on cue, on the test clock.
#include "register/drivers/macchi/MACCHI_S750.h"
#include "register/drivers/macchi/MacchiProtocol.h"
#include "register/drivers/macchi/RegistraMacchi.h"
#include "tests/register/CustomDriverFixture.h"
#include "tests/register/DriverClock.h"
#include "tests/support/printers/MacchiPrinterSim.h"

#include <functional>

namespace bn::test {
namespace {

Currency euro(double v) {
    return Currency::fromDouble(v);
}

// A frame is STX, a three-digit sequence, the command text, two check digits and ETX. The start
// command "F" goes without a sequence even when one is given, as the case with 7 shows.
TEST(MacchiProtocol, FramesOfTheCommands) {
    using namespace macchi;
    const QByteArray dieci(10, ' ');
    // An empty atteso leaves out the byte comparison; such a frame gets only the structural checks
    // in the loop. For "G" with sequence 1 the check is 02^30^30^31^47 = 74 in hex, sent as the
    // characters "74".
    const struct {
        const char* caso;
        QByteArray testo;
        int sequenza;
        QByteArray atteso;
    } casi[] = {
        {"start, no sequence", "F", 0, QByteArray::fromHex("0246343403")},
        {"start later", "F", 7, QByteArray::fromHex("0246343403")},
        {"serial number", "G", 1, QByteArray::fromHex("0230303147373403")},
        {"cash 12.50", *pagamento("C", 0, euro(12.5)), 5, QByteArray(1, '\x02') + "005T000000125065\x03"},
        {"row", riga(4, "ACQUA", euro(3.6)), 12, {}},
        {"return row", reso(4, euro(2.4)), 999, {}},
        {"Z closure", chiusura(0), 40, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        const QByteArray f = frame(c.testo, c.sequenza);
        if (!c.atteso.isEmpty()) {
            EXPECT_EQ(f.toHex(' '), c.atteso.toHex(' '));
        }
        // Whatever the command, the check covers STX to the text's end.
        unsigned char x = 0;
        // The last three bytes are the two check digits and ETX, so they stay out of the sum.
        for (const char b : f.left(f.size() - 3))
            x ^= static_cast<unsigned char>(b);
        // The check is written as two uppercase hex digits, with a leading zero when the value is
        // below 10 hex.
        EXPECT_EQ(f.mid(f.size() - 3, 2), QByteArray::number(x, 16).rightJustified(2, '0').toUpper());
        EXPECT_TRUE(f.endsWith('\x03'));
    }
    EXPECT_EQ(frame(riga(4, "ACQUA", euro(3.6)), 12).mid(1, 3), "012");
    // The description field is 15 characters wide: "ACQUA" plus ten blanks. The price follows as
    // eight digits in cents, so 3.60 becomes 00000360.
    EXPECT_EQ(riga(4, "ACQUA", euro(3.6)), "R04ACQUA" + dieci + "00000360");
    // A longer description is cut to 12 characters and still padded to 15, which keeps the price
    // in its place.
    EXPECT_EQ(riga(12, "PANE INTEGRALE BIO", euro(1234.5)), "R12PANE INTEGRA   00123450");
    EXPECT_EQ(reso(4, euro(2.4)), "r0400000240");
    EXPECT_EQ(chiusura(0), "C000000");
    EXPECT_EQ(chiusura(2), "C200000");
    EXPECT_EQ(prossimaSequenza(0), 1);
    // The sequence field has three digits, so after 999 the count goes back to 0.
    EXPECT_EQ(prossimaSequenza(999), 0);
}

TEST(MacchiProtocol, CommandTexts) {
    using namespace macchi;
    // Fixed widths matter here: a tax code fills 16 characters, a non-fiscal text 24, an amount
    // eight digits in cents. Control characters are dropped before padding, so the fields after
    // them do not shift. With payment number 0 the kind decides, "C" giving 00 and "N" giving 01,
    // while number 2 gives 01 for "CM".
    const struct {
        const char* caso;
        QByteArray testo, atteso;
    } casi[] = {
        {"row discount", percentuale("00", 10), "I0010"},
        {"row surcharge keeps its sign", percentuale("10", -5), "I10-05"},
        {"subtotal discount", percentuale("01", 5), "I0105"},
        {"subtotal surcharge", percentuale("11", -20), "I11-20"},
        {"value discount", scontoValore(euro(1.25)), "S00000125"},
        {"cash", *pagamento("C", 0, euro(12.5)), "T0000001250"},
        {"cheque by kind", *pagamento("A", 1, euro(3)), "T0000000300"},
        {"on credit by kind", *pagamento("N", 0, euro(3)), "T0100000300"},
        {"number 2", *pagamento("CM", 2, euro(3)), "T0100000300"},
        {"tax code", codiceFiscale("RSSMRA80A01H501U"), "fRSSMRA80A01H501U"},
        {"VAT number padded", codiceFiscale("01234567890"), "f01234567890     "},
        {"non-fiscal opening", nonFiscale("01"), "p01" + QByteArray(24, ' ') + "0"},
        {"text inside", nonFiscale("02", "Grazie"), "p02Grazie" + QByteArray(18, ' ') + "0"},
        {"long text cut", nonFiscale("00", QString(30, u'x')), "p00" + QByteArray(24, 'x') + "0"},
        // STX or ETX inside a text would end the frame early.
        {"row description", riga(1, "AC\x02QUA\x03", euro(1)), "R01ACQUA          00000100"},
        {"text", nonFiscale("00", "PA\x03NE\r\n"), "p00PANE" + QByteArray(20, ' ') + "0"},
        {"tax code", codiceFiscale(QStringLiteral("RSSMRA80") + QChar(2) + "A01H501U"), "fRSSMRA80A01H501U"},
        {"accented text", nonFiscale("00", QStringLiteral("Caffè")),
         "p00Caff\xe8" + QByteArray(19, ' ') + "0"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(c.testo, c.atteso) << c.caso;
    // Payment numbers outside the accepted range give no command text at all, so the caller has to
    // test the result before using it.
    EXPECT_FALSE(pagamento("C", 3, euro(1)));
    EXPECT_FALSE(pagamento("C", -1, euro(1)));
}

// The data of an answer end with a three-character trailer that is cut off: "S750A IM0750000"
// yields "S750A IM0750", "abc" yields empty data that still count as done, and "ab" is too short
// and is a fault.
TEST(MacchiProtocol, Answers) {
    using namespace macchi;
    const QByteArray stx(1, '\x02');
    const QByteArray g = stx + "S750A IM0750000\x03";
    // When data are awaited an ACK alone is not enough, and the reader keeps waiting for the
    // frame. An unknown byte at the front also keeps it waiting, even with an ACK right behind it.
    const struct {
        const char* caso;
        QByteArray buffer;
        bool attendiDati;
        Esito esito;
        bool dopoLf = false;
        QByteArray dati = {};
    } casi[] = {
        {"ACK", "\x06", false, Esito::Fatto},
        {"ACK while data are awaited", "\x06", true, Esito::Attesa},
        {"ACK and data in one read", "\x06" + g, true, Esito::Fatto, false, "S750A IM0750"},
        {"data in pieces", "\x06\x02S750A IM", true, Esito::Attesa},
        {"data with nothing before the trailer", stx + "abc\x03", true, Esito::Fatto, false, ""},
        {"data too short", stx + "ab\x03", true, Esito::Guasto},
        {"NAK", "\x15", false, Esito::Nak},
        {"CR", "\r", false, Esito::Cr},
        {"LF alone", "\n", false, Esito::Lf, false},
        {"LF and a byte", "\n\x06", false, Esito::Lf, true},
        {"an unknown byte blocks", "\x7f\x06", false, Esito::Attesa},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // The reader gets its own copy of the buffer, as the table is const.
        QByteArray b = c.buffer, dati;
        const Lettura l = leggi(b, c.attendiDati, dati);
        EXPECT_EQ(l.esito, c.esito);
        // dopoLf tells whether a byte followed the LF, so it is compared only for that outcome.
        if (c.esito == Esito::Lf) {
            EXPECT_EQ(l.dopoLf, c.dopoLf);
        }
        EXPECT_EQ(dati, c.dati);
    }
    // The serial number is what follows the blank after the model name.
    EXPECT_EQ(matricola("S750A IM0750"), "IM0750");
}

class MacchiTest : public CustomDriverFixture {
protected:
    // The simulator works on the fixture's pseudo-terminal, so it goes before the base class takes
    // the line down.
    void TearDown() override {
        stampante.reset();
        CustomDriverFixture::TearDown();
    }
    // Returns null when the cable cannot be set up, and the tests then skip. The simulator is
    // ready on the far end before the driver gets the line, so the first command finds somebody to
    // answer. The driver receives a plain pointer to the line, which stays with the fixture and
    // must outlive it.
    std::unique_ptr<MACCHI_S750> driver() {
        if (!cavo(0)) return nullptr;
        stampante = std::make_unique<MacchiPrinterSim>(pty->end(1));
        EXPECT_TRUE(stampante->pronto());
        auto d = std::make_unique<MACCHI_S750>();
        d->setCommObj(linea.get());
        return d;
    }
    // The signs follow the drivers' convention: a quantity below 0 is a return, and a discount
    // above 0 lowers the price while one below 0 is a surcharge. valore is the same in money
    // instead of percent.
    static int32_t riga(MACCHI_S750& d, float q, double prezzo, int16_t rep, const char* descr,
                        double valore = 0, float sconto = 0) {
        Currency p = euro(prezzo), v = euro(valore);
        QString t = QString::fromLatin1(descr);
        return d.InviaRiga(q, p, rep, t, v, sconto);
    }
    static int32_t subtotale(MACCHI_S750& d, double valore = 0, float sconto = 0) {
        Currency v = euro(valore);
        return d.InviaSubtotale(v, sconto);
    }
    // With numero left at 0 the driver picks the payment from its kind.
    static int32_t paga(MACCHI_S750& d, double importo, const char* tipo, int16_t numero = 0) {
        Currency i = euro(importo);
        QString t = QString::fromLatin1(tipo);
        return d.InviaTotale(i, t, numero);
    }
    static int32_t testo(MACCHI_S750& d, const char* t) {
        QString s = QString::fromLatin1(t);
        return d.InviaTesto(s);
    }

    // Null until driver() has set up the cable.
    std::unique_ptr<MacchiPrinterSim> stampante;
};

TEST_F(MacchiTest, AWholeReceiptNonFiscalTextsAndClosure) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    // The connection check sends the start "F" and then asks for the serial number with "G", the
    // two commands expected first below.
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    int32_t n = 0;
    ASSERT_EQ(d->InviaAperturaScontrino(n), 0);
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 0);
    EXPECT_EQ(riga(*d, 3, 1.2, 4, "ACQUA"), 0);
    // A percentage with decimals goes out as a text and a value discount: 12.5% of 10.00 is 1.25.
    // The whole 10% on the next row uses the percentage command instead.
    EXPECT_EQ(riga(*d, 1, 10, 1, "VINO", 0, 12.5f), 0);
    EXPECT_EQ(riga(*d, 1, 3, 1, "LATTE", 0, 10), 0);
    EXPECT_EQ(riga(*d, 1, 2, 1, "PANE", 0.5), 0);
    EXPECT_EQ(riga(*d, 1, 2, 2, "OLIO", 0, -5), 0);
    // A return prints its amount without a sign: 2 x 1.20 = 2.40.
    EXPECT_EQ(riga(*d, -2, 1.2, 4, "ACQUA"), 0);
    EXPECT_EQ(subtotale(*d), 0);
    // A value discount asks for the subtotal first and then takes the money off; the percentage
    // after it goes out alone. That is why SUBTOTALE appears twice for three calls.
    EXPECT_EQ(subtotale(*d, 1), 0);
    EXPECT_EQ(subtotale(*d, 0, 5), 0);
    EXPECT_EQ(paga(*d, 12.5, "C"), 0);
    EXPECT_EQ(paga(*d, 1, "N"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaScontrinoNF(n), 0);
    EXPECT_EQ(testo(*d, "Grazie"), 0);
    EXPECT_EQ(d->InviaChiusuraScontrinoNF(n), 0);
    // Once the non-fiscal document is closed the same call sends an ordinary text line, so it
    // prints as TESTO and not TESTO NF.
    EXPECT_EQ(testo(*d, "Arrivederci"), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(stampante->stampato(), (QStringList{"CF RSSMRA80A01H501U",
                                                  "VENDITA 04 ACQUA 3.60",
                                                  "VENDITA 01 VINO 10.00",
                                                  "TESTO Sconto 12,5%",
                                                  "SCONTO 1.25",
                                                  "VENDITA 01 LATTE 3.00",
                                                  "PERC 00 10",
                                                  "VENDITA 01 PANE 2.00",
                                                  "SCONTO 0.50",
                                                  "VENDITA 02 OLIO 2.00",
                                                  "PERC 10 -05",
                                                  "RESO 04 2.40",
                                                  "SUBTOTALE",
                                                  "SUBTOTALE",
                                                  "SCONTO 1.00",
                                                  "PERC 01 05",
                                                  "PAGAMENTO 00 12.50",
                                                  "PAGAMENTO 01 1.00",
                                                  "APERTURA NF",
                                                  "TESTO NF Grazie",
                                                  "CHIUSURA NF",
                                                  "TESTO Arrivederci",
                                                  "CHIUSURA Z 0"}));
    EXPECT_EQ(stampante->comandi().mid(0, 2), (QStringList{"F", "G"}));
    EXPECT_EQ(stampante->comandi().count(QStringLiteral("F")), 1) << "the start goes once it was accepted";
    EXPECT_TRUE(stampante->rifiutati().isEmpty()) << stampante->rifiutati().join(u'\n').toStdString();
    // Every request of the serial number asks the printer again.
    EXPECT_EQ(d->GetSerialNo(), QString::fromLatin1(MacchiPrinterSim::kMatricola));
    QString mat = QStringLiteral("MAT");
    EXPECT_EQ(d->Query(mat), QString::fromLatin1(MacchiPrinterSim::kMatricola));
    // One request came from the connection check, one from GetSerialNo and one from Query: the
    // number is not kept between calls.
    EXPECT_EQ(stampante->comandi().count(QStringLiteral("G")), 3);
}

TEST_F(MacchiTest, SettingsDetailLinesAndClosureKind) {
    // The settings are written before the driver is built, so that it starts with them.
    impostazioni(
        "23", {{"PRINT_DETTAGLIO", "1"}, {"TIPO_CHIUSURA", "2"}, {"EOT_DELAY", "0"}, {"SBLOCCO_DELAY", "5"}});
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    // Delays below the minimum are raised to it: 0 becomes 1 and 5 becomes 30.
    EXPECT_EQ(d->eotDelay(), 1);
    EXPECT_EQ(d->sbloccoDelay(), 30);
    // The detail line comes before the row and only when the quantity is not 1: 3 x 1.20 prints
    // it, the single piece after it does not. On a return the description is shortened so that
    // quantity and price still fit.
    EXPECT_EQ(riga(*d, 3, 1.2, 4, "ACQUA"), 0);
    EXPECT_EQ(riga(*d, 1, 1.2, 4, "ACQUA"), 0);
    EXPECT_EQ(riga(*d, -2, 1.5, 4, "ACQUA MINERALE"), 0);
    EXPECT_EQ(d->InviaChiusuraFiscale(), 0);
    EXPECT_EQ(stampante->stampato(),
              (QStringList{"TESTO 3 x 1,2", "VENDITA 04 ACQUA 3.60", "VENDITA 04 ACQUA 1.20",
                           "TESTO Reso ACQUA MINE-2 x 1,5", "RESO 04 3.00", "CHIUSURA Z 2"}));
    impostazioni("23", {{"TIPO_CHIUSURA", "3"}});
    // A new object is built to pick up the changed setting; closure kind 3 is not accepted and
    // falls back to 0.
    EXPECT_EQ(MACCHI_S750().tipoChiusura(), 0);
}

TEST_F(MacchiTest, RefusedBeforeAnythingIsSent) {
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    // The start and the serial number request go out here and are then wiped from the simulator's
    // record, so any command found after the loop comes from a refused call.
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    stampante->azzera();
    // Refused values answer 310 and operations the printer lacks answer 300. The drawer and the
    // display answer 0 although nothing is sent, so a caller is not stopped by them.
    const struct {
        const char* caso;
        std::function<int32_t(MACCHI_S750&)> chiamata;
        int32_t risultato;
    } casi[] = {
        {"row discount of 100 %", [](MACCHI_S750& m) { return riga(m, 1, 1, 1, "A", 0, 100); }, 310},
        {"return with a surcharge of 100 %", [](MACCHI_S750& m) { return riga(m, -1, 1, 1, "A", 0, -100); },
         310},
        // A value surcharge has no command: the row must not print first.
        {"row value surcharge", [](MACCHI_S750& m) { return riga(m, 1, 3, 1, "MELE", -1); }, 310},
        {"subtotal discount of 100 %", [](MACCHI_S750& m) { return subtotale(m, 0, 100); }, 310},
        {"payment number 3", [](MACCHI_S750& m) { return paga(m, 1, "C", 3); }, 310},
        {"VAT journal", [](MACCHI_S750& m) { return m.InviaGiornaleIVA(); }, 300},
        {"X report", [](MACCHI_S750& m) { return m.InviaRapportoTotali(); }, 300},
        {"header",
         [](MACCHI_S750& m) {
             QStringList r{"A"};
             return m.InviaIntestazione(r);
         },
         300},
        {"courtesy",
         [](MACCHI_S750& m) {
             QStringList r{"A"};
             return m.InviaCourtesy(r);
         },
         300},
        {"courtesy line",
         [](MACCHI_S750& m) {
             QString r = "A";
             return m.InviaVarCourtesy(r);
         },
         300},
        {"departments",
         [](MACCHI_S750& m) {
             QStringList r{"A"};
             return m.ImpostaReparti(r);
         },
         300},
        {"drawer", [](MACCHI_S750& m) { return m.InviaAperturaCassetto(); }, 0},
        {"display",
         [](MACCHI_S750& m) {
             QString a, b;
             int16_t t = 0;
             return m.Display(a, b, t);
         },
         0},
    };
    for (const auto& c : casi)
        EXPECT_EQ(c.chiamata(*d), c.risultato) << c.caso;
    EXPECT_TRUE(stampante->comandi().isEmpty()) << stampante->comandi().join(u'\n').toStdString();
    // A subtotal value surcharge follows its subtotal, as the printer took it.
    EXPECT_EQ(subtotale(*d, -1), 310);
    EXPECT_EQ(stampante->stampato(), QStringList{"SUBTOTALE"});
    EXPECT_EQ(d->GetOrdineTotali().toStringList().mid(0, 5), (QStringList{"A", "B", "R", "C", "N"}));
}

TEST_F(MacchiTest, MisbehavingPrinter) {
    // Speeds up the drivers' clock, so the cases that run into a timeout do not take real waiting
    // time.
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    ASSERT_EQ(d->VerificaRegistratoreConnesso(), 0);
    using G = MacchiPrinterSim::Guasto;
    // The result and the paper are separate matters: after an LF the call reports an error
    // although the subtotal was printed, so an error code does not prove that nothing came out.
    const struct {
        const char* caso;
        G guasto;
        int32_t risultato;
        bool stampato;
    } casi[] = {
        {"silence", G::Silenzio, 60, false},
        {"NAK", G::Nak, 40, false},
        {"CR", G::Cr, 200, false},
        {"LF, then a byte", G::LfPoiByte, 10, true},
        {"LF and nothing more", G::LfSolo, 60, true},
        {"a byte it does not know", G::Sconosciuto, 60, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // The record is cleared for each case, so the command list below holds this call alone.
        stampante->azzera();
        stampante->guasta({c.guasto});
        EXPECT_EQ(subtotale(*d), c.risultato);
        EXPECT_EQ(stampante->stampato().contains("SUBTOTALE"), c.stampato);
        // Sending again could print the line twice, since in the LF cases the printer had already
        // printed it.
        EXPECT_EQ(stampante->comandi(), QStringList{"s01"}) << "no command is tried again";
    }
    // The serial number's data frame.
    const struct {
        const char* caso;
        G guasto;
        int32_t risultato;
    } dati[] = {
        {"ACK without data", G::SoloAck, 60},
        {"data too short", G::DatiCorti, 1},
        {"data after the ACK", G::DatiDopo, 0},
    };
    for (const auto& c : dati) {
        SCOPED_TRACE(c.caso);
        // The start was accepted at the top of the test, so it is not sent again and the fault
        // meets the serial number request.
        stampante->guasta({c.guasto});
        EXPECT_EQ(d->VerificaRegistratoreConnesso(), c.risultato);
    }
    stampante->guasta({G::Nak});
    QString cf = QStringLiteral("RSSMRA80A01H501U");
    // A refused tax code answers 1, whereas the same NAK on a subtotal gives 40.
    EXPECT_EQ(d->InviaCodiceFiscale(cf), 1) << "a refused tax code";
    // A closure the printer never answered is not taken as done.
    stampante->guasta({G::Silenzio});
    EXPECT_EQ(d->InviaChiusuraFiscale(), 60);
    // With the port closed a command fails with 1 and the serial number comes back empty, with no
    // exception reaching the caller.
    linea->setPortOpen(false);
    EXPECT_EQ(subtotale(*d), 1);
    EXPECT_EQ(d->GetSerialNo(), QString());
    EXPECT_TRUE(stampante->rifiutati().isEmpty()) << stampante->rifiutati().join(u'\n').toStdString();
}

TEST_F(MacchiTest, TheStartGoesAgainUntilAccepted) {
    RitmoRapidoGuard ritmo;
    auto d = driver();
    if (!d) GTEST_SKIP() << "socat is not available";
    stampante->guasta({MacchiPrinterSim::Guasto::Nak});
    // The NAK meets the start, so the check stops there and no "G" follows.
    EXPECT_EQ(d->VerificaRegistratoreConnesso(), 40);
    int32_t n = 0;
    // The opening repeats the start and has it accepted; the second opening then has nothing to
    // send, which leaves two "F" in all.
    EXPECT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_EQ(d->InviaAperturaScontrino(n), 0);
    EXPECT_EQ(stampante->comandi(), (QStringList{"F", "F"}));
    EXPECT_TRUE(stampante->rifiutati().isEmpty()) << stampante->rifiutati().join(u'\n').toStdString();
}

TEST_F(MacchiTest, ModelTwentyThreeThroughTheFront) {
    RitmoRapidoGuard ritmo;
    // Registration comes before the model is selected, because it is what binds model 23 to its
    // class.
    RegistraDriverMacchi();
    reg().setComPort(3);
    reg().setModelloRegistratore(23);
    ASSERT_NE(dynamic_cast<MACCHI_S750*>(reg().driver()), nullptr);
    // Selecting the model also configures and opens the port, in this order: number, line
    // settings, open, receive threshold.
    EXPECT_EQ(porta.passi, (QStringList{"CommPort=3", "Settings=9600,N,8,1", "open", "RThreshold=0"}));
    EXPECT_EQ(gMAXTEXTLEN, 30);
    QString c = QStringLiteral("LASTSCO");
    // Each unsupported value of the last receipt gets its own line, number first and total second.
    EXPECT_EQ(reg().driver()->Query(c), "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED");
    c = QStringLiteral("MAT");
    EXPECT_EQ(reg().driver()->Query(c), "MAT: ERR ERR NOT_SUPPORTED") << "no printer, no serial number";
}

} // namespace
} // namespace bn::test
