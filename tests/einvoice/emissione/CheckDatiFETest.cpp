// The issuing decision and the header: settings, customer, clock,
// destination, public-administration reference and buyer, on both engines.
#include "tests/einvoice/emissione/SupportoEmissione.h"

#include "tests/support/TestClock.h"

#include <optional>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

// Names the suite for BN_ON_BOTH_ENGINES. The tests share one pattern: put customer and settings
// in place, queue the answers of the fake dialogs in fin->dialogo.risposte, announce expected
// message boxes through msgs, call check, then read the model, the database and the dialogs shown.
// check returns whether the operation may go on and sets emetti to whether an electronic invoice
// is to be made.
class CheckDatiFETest : public EmissioneTest {};

TEST_P(CheckDatiFETest, DecidesFromStoreSettingsAndCustomer) {
    // risultato true with emetti false means that no electronic invoice is due and nothing failed,
    // as for a store without it or a customer whose CF_FATELE is 0 or null. In this table only the
    // absent customer gives false. Settings come first: with both at 0 the customer is not even
    // looked up, unless ignora is set. letto tells whether the lookup happens.
    const struct {
        const char* nome;
        bool abilitato;
        const char* senzaScontrino;
        std::optional<const char*> conScontrino; // nullopt: key missing
        bool ignora;
        // An invalid QVariant leaves the customer out, whereas a null of type int inserts the row
        // with CF_FATELE NULL; isValid tells them apart.
        QVariant fatele;                           // invalid: no customer row
        bool risultato, emetti, letto;
    } casi[] = {
        {"store without e-invoicing", false, "0", "1", false, QVariant(), true, false, false},
        {"key missing defaults to 1", true, "0", std::nullopt, false, 1, true, true, true},
        {"key 0", true, "0", "0", false, QVariant(), true, false, false},
        {"key empty", true, "0", "", false, QVariant(), true, false, false},
        {"key yes", true, "0", "yes", false, QVariant(), true, false, false},
        {"invoices without receipt make the key moot", true, "1", "0", false, 1, true, true, true},
        {"a setting that is no number counts as 0", true, "yes", "0", false, QVariant(), true, false, false},
        {"ignoring the settings", true, "0", "0", true, 1, true, true, true},
        {"no customer", true, "0", "1", false, QVariant(), false, false, true},
        {"CF_FATELE null", true, "0", "1", false, QVariant(QMetaType(QMetaType::Int)), true, false, true},
        {"CF_FATELE false", true, "0", "1", false, 0, true, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM CLIFOR"));
        // The settings file goes away for each row, or the key written by an earlier row would
        // still be there when a row tests its absence.
        QFile::remove(gIniFile);
        gAzFEAbil = c.abilitato;
        write(cfg::RDC::FatturaSenzaScontrino, QString::fromUtf8(c.senzaScontrino));
        if (c.conScontrino)
            ini(QStringLiteral("FATTURAELETTRONICA"), QStringLiteral("SUFATTURACONSCONTRINO"),
                QString::fromUtf8(*c.conScontrino));
        if (c.fatele.isValid()) {
            Cliente cl;
            cl.fatele = c.fatele;
            cliente(cl);
        }
        // A marker in the model shows whether it was cleared.
        header().DatiTrasmissione->ProgressivoInvio = QStringLiteral("segno");
        // The box is expected only where the lookup is reached. In the rows with letto false and
        // no customer, a box would show that the customer was read too early.
        if (!c.fatele.isValid() && c.letto)
            msgs.expect(QStringLiteral("Cliente inesistente"), 1);
        bool emetti = true;
        EXPECT_EQ(check(QStringLiteral("C1"), emetti, 0, c.ignora), c.risultato);
        EXPECT_EQ(emetti, c.emetti);
        // The model is cleared just when an invoice will be made, so a run that issues nothing
        // leaves the previous content alone.
        EXPECT_EQ(header().DatiTrasmissione->ProgressivoInvio != QLatin1String("segno"), c.emetti);
        EXPECT_TRUE(fin->dialogo.mostrati.isEmpty());
    }
}

TEST_P(CheckDatiFETest, ProgressivoInvioFollowsTheProgramClock) {
    cliente(Cliente{});
    auto progressivo = [&](const QDateTime& quando) {
        bn::test::ClockGuard orologio(quando);
        bool emetti = false;
        EXPECT_TRUE(check(QStringLiteral("C1"), emetti));
        EXPECT_TRUE(emetti);
        return header().DatiTrasmissione->ProgressivoInvio;
    };
    const QDateTime capodanno(QDate(2024, 1, 1), QTime(0, 0, 0));
    EXPECT_EQ(progressivo(QDateTime(QDate(2018, 10, 17), QTime(0, 0, 0))), QStringLiteral("0"));
    EXPECT_EQ(progressivo(capodanno), QStringLiteral("438349850"));
    // From 17 October 2018 to 1 January 2024 there are 1902 days, or 164332800 seconds, which
    // makes about 2.67 counts a second; one second more therefore adds 2 or 3, depending on
    // rounding.
    const qint64 dopo = progressivo(capodanno.addSecs(1)).toLongLong() - 438349850;
    EXPECT_TRUE(dopo == 2 || dopo == 3) << dopo;
    // Milliseconds do not count: two runs within one second get the same number.
    EXPECT_EQ(progressivo(capodanno.addMSecs(999)), QStringLiteral("438349850"));
    // Still ten characters in December 2030, the most the schema allows for this field.
    EXPECT_EQ(ProgressivoInvio(QDateTime(QDate(2030, 12, 1), QTime(12, 0))).size(), 10);
}

TEST_P(CheckDatiFETest, FillsTransmissionAndSeller) {
    // The two flags pick codes compared below: no sole shareholder gives SM, and being in
    // liquidation gives LS.
    gAzSocioUnico = false;
    gAzLiquidazione = true;
    cliente(Cliente{});
    bool emetti = false;
    ASSERT_TRUE(check(QStringLiteral("C1"), emetti));
    const DatiTrasmissioneType& dt = *header().DatiTrasmissione;
    EXPECT_EQ(dt.IdTrasmittente->IdPaese + dt.IdTrasmittente->IdCodice, QStringLiteral("IT01234567890"));
    const CedentePrestatoreType& c = *header().CedentePrestatore;
    EXPECT_EQ(QStringList({c.DatiAnagrafici->IdFiscaleIVA->IdPaese, c.DatiAnagrafici->IdFiscaleIVA->IdCodice,
                           c.DatiAnagrafici->CodiceFiscale, c.DatiAnagrafici->RegimeFiscale,
                           c.DatiAnagrafici->Anagrafica->Denominazione.testo(), c.IscrizioneRea->Ufficio,
                           c.IscrizioneRea->NumeroREA, c.IscrizioneRea->SocioUnico, c.IscrizioneRea->StatoLiquidazione,
                           c.Sede->Indirizzo, c.Sede->CAP, c.Sede->Comune, c.Sede->Provincia, c.Sede->Nazione}),
              QStringList({"IT", "01234567890", "01234567890", "RF01", "Bottega Verdi srl", "MI", "123456", "SM", "LS",
                           "Via Roma 1", "20100", "Milano", "MI", "IT"}));
    EXPECT_EQ(c.IscrizioneRea->CapitaleSociale, Currency::fromInt(10000));
    // A completed run unloads the dialog once; a cancelled one leaves this count at 0.
    EXPECT_EQ(fin->scaricato, 1);
}

TEST_P(CheckDatiFETest, DestinationCases) {
    using R = DialogoFinto::Risposta;
    const QString pec = QStringLiteral("rossi@pec.it");
    // The length of the code decides the path. Seven characters give a private invoice, FPR12; six
    // give FPA12 and open the dialog for the order reference. A person with no code gets 0000000
    // without a question, and the stored PEC stays out of the file. For a company without a usable
    // code, or a person with five characters, a valid PEC settles it with 0000000 plus that PEC;
    // otherwise the destination dialog asks.
    const struct {
        const char* nome;
        QVariant sesso, iduni, pec;
        // Answers are taken in order, so the row that types six characters queues two: one for the
        // destination dialog and one for the reference dialog.
        std::vector<R> risposte;
        bool risultato;
        const char* formato;
        // A stored code counts with its blanks, so "ABCDEF " has seven characters and is written
        // as it stands, while a typed "  ABCDEFG " is trimmed first.
        const char* codice;
        // The PEC in the file can differ from the stored one: a typed address that is refused is
        // saved as typed, but the file gets none.
        const char* pecFile;
        // "<null>" stands for NULL. Confirming unchanged values writes nothing, and NULL and empty
        // count as equal there: a stored NULL answered with an empty PEC stays NULL.
        const char* riga; // CF_IDUNI|CF_PEC afterwards
        bool aggiornato;
    } casi[] = {
        {"person, no code: the zero code without a PEC", "M", "", pec, {}, true, "FPR12", "0000000", "",
         "|rossi@pec.it", false},
        {"company, zero code, valid PEC", "A", "0000000", pec, {}, true, "FPR12", "0000000", "rossi@pec.it",
         "0000000|rossi@pec.it", false},
        {"B: seven characters ending in a blank", "A", "ABCDEF ", QVariant(), {}, true, "FPR12", "ABCDEF ", "",
         "ABCDEF |<null>", false},
        {"C: dialog, seven characters typed", "A", "", "", {R{true, "ABCDEFG", ""}}, true, "FPR12", "ABCDEFG", "",
         "ABCDEFG|", true},
        {"C: blanks around the code go", "A", QVariant(), QVariant(), {R{true, "  ABCDEFG ", " "}}, true, "FPR12",
         "ABCDEFG", "", "ABCDEFG|", true},
        {"C: six characters typed start the PA step", "A", "", "", {R{true, "UFABC1", ""}, R{true, "", "", false, 0, "7"}},
         true, "FPA12", "UFABC1", "", "UFABC1|", true},
        {"person with five characters asks, cancelled", "F", "ABCDE", "", {R{false}}, false, "", "", "",
         "ABCDE|", false},
        {"person with five characters and a valid PEC", "F", "ABCDE", pec, {}, true, "FPR12", "0000000",
         "rossi@pec.it", "ABCDE|rossi@pec.it", false},
        {"a stored PEC the exchange system refuses asks", "A", "", "mario rossi@pec.it",
         {R{true, "", "rossi@pec.it"}}, true, "FPR12", "0000000", "rossi@pec.it", "|rossi@pec.it", true},
        {"both left empty writes nothing", "A", "", "", {R{true, "", ""}}, true, "FPR12", "0000000", "", "|", false},
        {"the zero code confirmed as stored is not written again", "A", "0000000", QVariant(),
         {R{true, "0000000", ""}}, true, "FPR12", "0000000", "", "0000000|<null>", false},
        {"a refused PEC confirmed as stored is not written again", "A", "", "mario rossi@pec.it",
         {R{true, "", "mario rossi@pec.it"}}, true, "FPR12", "0000000", "", "|mario rossi@pec.it", false},
        {"a quote in the PEC is stored as typed", "A", "", "", {R{true, "", "o'neil@pec.it"}}, true, "FPR12",
         "0000000", "o'neil@pec.it", "|o'neil@pec.it", true},
        {"SQL in the PEC changes nothing else", "A", "", "", {R{true, "", "x'; DELETE FROM CLIFOR; --@pec.it"}},
         true, "FPR12", "0000000", "", "|x'; DELETE FROM CLIFOR; --@pec.it", true},
        {"A: six characters stored", "A", "UFABC1", "", {R{true, "", "", false, 2, "12"}}, true, "FPA12", "UFABC1",
         "", "UFABC1|", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM CLIFOR"));
        Cliente cl;
        cl.sesso = c.sesso;
        cl.iduni = c.iduni;
        cl.pec = c.pec;
        cliente(cl);
        // A second customer whose row must come through unchanged; an update that reached beyond
        // C1 would show here.
        Cliente altro;
        altro.codice = QStringLiteral("C2");
        cliente(altro);
        fin->dialogo.mostrati.clear();
        fin->dialogo.risposte.assign(c.risposte.begin(), c.risposte.end());
        if (c.aggiornato)
            msgs.expect(QStringLiteral("Cliente aggiornato"), 1);
        bool emetti = false;
        EXPECT_EQ(check(QStringLiteral("C1"), emetti), c.risultato);
        EXPECT_EQ(emetti, c.risultato);
        // An answer left in the queue means that an expected dialog was not shown.
        EXPECT_TRUE(fin->dialogo.risposte.empty());
        if (c.risultato) {
            const DatiTrasmissioneType& dt = *header().DatiTrasmissione;
            EXPECT_EQ(dt.FormatoTrasmissione, QString::fromUtf8(c.formato));
            EXPECT_EQ(dt.CodiceDestinatario, QString::fromUtf8(c.codice));
            EXPECT_EQ(dt.PECDestinatario, QString::fromUtf8(c.pecFile));
        }
        EXPECT_EQ(rows(QStringLiteral("SELECT CF_IDUNI, CF_PEC FROM CLIFOR WHERE CF_CODICE='C1'")),
                  QStringList{QString::fromUtf8(c.riga)});
        EXPECT_EQ(rows(QStringLiteral("SELECT CF_IDUNI, CF_PEC FROM CLIFOR WHERE CF_CODICE='C2'")),
                  QStringList{QStringLiteral("ABCDEFG|<null>")});
    }
}

TEST_P(CheckDatiFETest, DialogsShowTheCustomerAndTheMessage) {
    Cliente cl;
    cl.iduni = QString();
    cl.pec = QString();
    cl.nome = QVariant();
    cliente(cl);
    // The first answer is accepted and saved before the second dialog is cancelled, so the
    // customer update is announced although the run returns false.
    fin->dialogo.risposte = {DialogoFinto::Risposta{true, "UFABC1", ""},
                             DialogoFinto::Risposta{false}};
    msgs.expect(QStringLiteral("Cliente aggiornato"), 1);
    bool emetti = true;
    EXPECT_FALSE(check(QStringLiteral("C1"), emetti));
    EXPECT_FALSE(emetti);
    // The offered text is list, number, date, commessa, CUP and CIG joined by blanks; with nothing
    // stored, five blanks remain after the 0.
    EXPECT_EQ(fin->dialogo.mostrati,
              QStringList({"destinazione|||Rossi|Emissione documento",
                           "ordine|Rossi|Emissione documento|offerto 0  "
                           "   "}));
    // A cancelled dialog stays loaded for the next run.
    EXPECT_EQ(fin->scaricato, 0);
}

TEST_P(CheckDatiFETest, PublicAdministrationReference) {
    using R = DialogoFinto::Risposta;
    // The stored kind picks the list that is offered: ordine di acquisto is 0, contratto 1,
    // commessa/convenzione 2. A kind that matches none of them exactly, as Contratto with a
    // capital, offers nothing of the stored reference, not even its number.
    const struct {
        const char* nome;
        QVariant tipoRif;
        // The id alone does not find the document: with the same id 41 under NEG2, nothing stored
        // is offered.
        const char* negozio; // the store of the document with that id
        // The fourth value true keeps the offered reference; false takes the values after it,
        // which are list, number, date, commessa, CUP and CIG.
        R risposta;
        const char* offerto;
        bool risultato;
        int lista; // which list holds the one element: 0 order, 1 contract, 2 convention
        const char* elemento;
    } casi[] = {
        {"a stored order is offered and kept", "ordine di acquisto", "NEG1", R{true, "", "", true},
         "offerto 0 OA-1 2024-03-05 COM CUP1 CIG1", true, 0, "OA-1|2024-03-05||COM|CUP1|CIG1"},
        {"a stored contract is offered and kept", "contratto", "NEG1", R{true, "", "", true},
         "offerto 1 OA-1 2024-03-05 COM CUP1 CIG1", true, 1, "OA-1|2024-03-05||COM|CUP1|CIG1"},
        {"a stored convention is offered and kept", "commessa/convenzione", "NEG1", R{true, "", "", true},
         "offerto 2 OA-1 2024-03-05 COM CUP1 CIG1", true, 2, "OA-1|2024-03-05||COM|CUP1|CIG1"},
        {"the kind compares with its case", "Contratto", "NEG1", R{true, "", "", false, 0, "N9"},
         "offerto 0     ", true, 0, "N9|||||"},
        {"no kind stored", QVariant(), "NEG1", R{true, "", "", false, 1, "N9", QDate(2024, 2, 1), "a'b", "c", "d"},
         "offerto 0     ", true, 1, "N9|2024-02-01||a'b|c|d"},
        {"another store's document is not read", "contratto", "NEG2", R{true, "", "", false, 2, "N9"},
         "offerto 0     ", true, 2, "N9|||||"},
        {"the typed reference replaces the stored one", "contratto", "NEG1", R{true, "", "", false, 0, "N9"},
         "offerto 1 OA-1 2024-03-05 COM CUP1 CIG1", true, 0, "N9|||||"},
        {"cancelled", "ordine di acquisto", "NEG1", R{false}, "offerto 0 OA-1 2024-03-05 COM CUP1 CIG1", false, 0,
         ""},
    };
    Cliente cl;
    // Six characters already stored skip the destination dialog, which is why each row expects
    // exactly one dialog.
    cl.iduni = QStringLiteral("UFABC1");
    cliente(cl);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_TIPORIF, TV_ORDNUMPA, TV_DATORDPA, "
                            "TV_COMMESSA, TV_CUP, TV_CIG) VALUES (?, 41, ?, 'OA-1', ?, 'COM', 'CUP1', 'CIG1')"),
             {QString::fromUtf8(c.negozio), c.tipoRif, QDateTime(QDate(2024, 3, 5), QTime(0, 0))});
        fin->dialogo.mostrati.clear();
        fin->dialogo.risposte = {c.risposta};
        bool emetti = false;
        EXPECT_EQ(check(QStringLiteral("C1"), emetti, 41), c.risultato);
        EXPECT_EQ(emetti, c.risultato);
        ASSERT_EQ(fin->dialogo.mostrati.size(), 1);
        EXPECT_EQ(fin->dialogo.mostrati[0], QStringLiteral("ordine|Rossi Mario|Emissione documento|") +
                                                QString::fromUtf8(c.offerto));
        if (!c.risultato)
            continue;
        const ListaRiferimenti* liste[] = {generali().DatiOrdineAcquisto.get().get(),
                                          generali().DatiContratto.get().get(), generali().DatiConvenzione.get().get()};
        for (int i = 0; i < 3; ++i) {
            // One element in the chosen list and none in the others also proves that the reference
            // of the preceding row is gone.
            ASSERT_EQ(liste[i]->Count(), i == c.lista ? 1 : 0) << i;
            if (i != c.lista)
                continue;
            const DatiOrdineAcquistoType& e = *liste[i]->Item(1);
            EXPECT_EQ(QStringList({e.IdDocumento, e.Data, e.NumItem, e.CodiceCommessaConvenzione, e.CodiceCUP,
                                   e.CodiceCIG})
                          .join(QLatin1Char('|')),
                      QString::fromUtf8(c.elemento));
        }
    }
}

TEST_P(CheckDatiFETest, BuyerFromTheCustomer) {
    // M and F make a person with Cognome and Nome; the other values, null included, make one
    // Denominazione from both names. A VAT number wins over the tax code: " 0123 " becomes IT and
    // 0123 and RSS is dropped, while one made of blanks counts as missing and BNCNNA is used.
    const struct {
        QVariant sesso, cognome, nome, piva, codfisc;
        const char* atteso; // Denominazione|Cognome|Nome|IdPaese|IdCodice|CodiceFiscale
    } casi[] = {
        {"M", "Rossi", "Mario", " 0123 ", "RSS", "|Rossi|Mario|IT|0123|"},
        {"F", "Bianchi", "Anna", "   ", " BNCNNA ", "|Bianchi|Anna|||BNCNNA"},
        {"A", "Rossi", "Mario", QVariant(), "RSS", "Rossi Mario|||||RSS"},
        {"", "Rossi", "", "0123", "RSS", "Rossi|||IT|0123|"},
        {QVariant(), " Rossi ", QVariant(), QVariant(), QVariant(), "Rossi|||||"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.atteso);
        exec(QStringLiteral("DELETE FROM CLIFOR"));
        Cliente cl;
        cl.iduni = QStringLiteral("ABCDEFG");
        cl.sesso = c.sesso;
        cl.cognome = c.cognome;
        cl.nome = c.nome;
        cl.piva = c.piva;
        cl.codfisc = c.codfisc;
        cliente(cl);
        bool emetti = false;
        ASSERT_TRUE(check(QStringLiteral("C1"), emetti));
        const CessionarioCommittenteType& b = *header().CessionarioCommittente;
        EXPECT_EQ(QStringList({b.DatiAnagrafici->Anagrafica->Denominazione.testo(),
                               b.DatiAnagrafici->Anagrafica->Cognome.testo(), b.DatiAnagrafici->Anagrafica->Nome.testo(),
                               b.DatiAnagrafici->IdFiscaleIVA->IdPaese, b.DatiAnagrafici->IdFiscaleIVA->IdCodice,
                               b.DatiAnagrafici->CodiceFiscale})
                      .join(QLatin1Char('|')),
                  QString::fromUtf8(c.atteso));
        EXPECT_EQ(QStringList({b.Sede->Indirizzo, b.Sede->CAP, b.Sede->Comune, b.Sede->Provincia, b.Sede->Nazione}),
                  QStringList({"Via Verdi 2", "00100", "Roma", "RM", "IT"}));
    }
}

TEST_P(CheckDatiFETest, AFailedCustomerUpdateShowsTheErrorBox) {
    Cliente cl;
    cl.iduni = QString();
    cl.pec = QString();
    cliente(cl);
    // A code longer than the column holds is refused by the server; SQLite
    // is made to refuse the update.
    exec(isSqlite() ? QStringLiteral("CREATE TRIGGER no_upd BEFORE UPDATE ON CLIFOR BEGIN "
                                     "SELECT RAISE(ABORT, 'rifiutato'); END")
                    : QStringLiteral("ALTER TABLE CLIFOR ADD CONSTRAINT no_upd CHECK (CF_PEC IS NULL OR CF_PEC <> 'x@yy.zz')"));
    // This is the one address the CHECK constraint refuses, so both must stay the same text; the
    // SQLite trigger refuses updates of CLIFOR whatever they set.
    fin->dialogo.risposte = {DialogoFinto::Risposta{true, "", "x@yy.zz"}};
    msgs.expect(QStringLiteral(") nella procedura CheckDatiFE"), 1);
    // Starts true, so the false below shows that the failed run reset it.
    bool emetti = true;
    EXPECT_FALSE(check(QStringLiteral("C1"), emetti));
    EXPECT_FALSE(emetti);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIFOR WHERE CF_PEC='x@yy.zz'")), 0);
}

// Needs no engine, as it only tests strings. The refused rows have a blank inside, a doubled @, a
// dot at the end, only six characters with a one-letter domain name, or no text at all. An
// apostrophe is allowed.
TEST(PecAccettabile, CheckEmailAndTheSchemaForm) {
    const struct {
        const char* pec;
        bool ok;
    } casi[] = {{"rossi@pec.it", true},       {"mario.rossi@pec.azienda.it", true}, {"o'neil@pec.it", true},
                {"mario rossi@pec.it", false}, {"a@@bc.de", false},                  {"a@bc.de.", false},
                {"a@b.cd", false},             {"", false}};
    for (const auto& c : casi)
        EXPECT_EQ(PecAccettabile(QString::fromUtf8(c.pec)), c.ok) << c.pec;
}

// Makes the TEST_P bodies above run once per engine; without an instantiation gtest has no
// parameter to run them with.
BN_ON_BOTH_ENGINES(CheckDatiFETest);

} // namespace
} // namespace bn::fe::test
