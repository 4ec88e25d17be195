// The customer card: the save's checks and messages, the automatic code,
// the row written and read back, the delete, and two workstations at once.
#include "masterdata/customers/SchedaCliente.h"

#include "base/SystemMessageBox.h"
#include "db/TableLocks.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using clienti::Campo;
using clienti::DatiCliente;

// Tests fill a DatiCliente with nuovo, save it through ctx and compare the table. riga puts rows
// in directly, past every check, for the records a save has to collide with.
class SchedaClienteTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only these two provinces exist for the tests, in upper case, so a lower case one passes
        // only if the save converts it first.
        ctx.provinciaValida = [](const QString& p) { return p == u"MI" || p == u"RM"; };
        // The lambda reads the member when it is called, so a test can change the answer after
        // SetUp, and copies of ctx follow it too.
        ctx.confermaSenzaTipo = [this] { return rispostaSenzaTipo; };
        ctx.bloccaTabelle = [](db::Connection& c, const QString& t) { return db::BloccaTabella(c, t); };
    }

    // The smallest card that passes every check: a surname, a valid province and the customer
    // flag. An empty code asks the save to assign one.
    static DatiCliente nuovo(const QString& cognome, const QString& codice = QString()) {
        DatiCliente d;
        d.codPV = kNegozio;
        d.codice = codice;
        d.cognome = cognome;
        d.cliente = true;
        d.provincia = QStringLiteral("MI");
        return d;
    }
    // The province is left out, so a test that reads such a row and saves it again must set one
    // first.
    void riga(const QString& codPV, const QString& codice, const QString& card = QString()) {
        exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_CARD, CF_COGNOME) VALUES (?,?,?,'X')",
             {codPV, codice, card});
    }
    int righeClifor() { return count("SELECT COUNT(*) FROM CLIFOR"); }
    int blocchi() { return count("SELECT COUNT(*) FROM LOCKS WHERE TABELLA = 'CLIFOR'"); }

    clienti::ContestoSalvataggio ctx;
    bool rispostaSenzaTipo = true;
};

TEST_P(SchedaClienteTest, RefusalsShowTheirMessageAndWriteNothing) {
    // The one stored row that the card and code cases run into; the row count must stay 1
    // throughout.
    riga(kNegozio, "OLD1", "0400000000015");
    // Each case spoils one thing in a valid card, so the check that answers is known. The card
    // with blanks around it and "old1 " in lower case must still be recognised as taken: both are
    // trimmed, and the code also ignores case.
    const struct {
        const char* caso;
        std::function<void(DatiCliente&)> cambia;
        const char* messaggio; // nullptr: no notice
        Campo campo;
    } casi[] = {
        {"blank surname", [](DatiCliente& d) { d.cognome = "   "; }, "E' necessario inserire almeno un cognome",
         Campo::Cognome},
        {"discount above 100", [](DatiCliente& d) { d.sconto = 100.01; }, "Lo sconto deve essere compreso tra 0 e 100",
         Campo::Sconto},
        {"negative discount", [](DatiCliente& d) { d.sconto = -0.5; }, "Lo sconto deve essere compreso tra 0 e 100",
         Campo::Sconto},
        {"no province in Italy", [](DatiCliente& d) { d.provincia = " "; },
         "La provincia è obbligatoria se nazione Italia", Campo::Provincia},
        {"unknown province", [](DatiCliente& d) { d.provincia = "XX"; }, "Inserire una provincia corretta",
         Campo::Provincia},
        {"card of another customer", [](DatiCliente& d) { d.card = " 0400000000015 "; },
         "Il codice card inserito è già stato utilizzato", Campo::Card},
        {"typed code taken", [](DatiCliente& d) { d.codice = "old1 "; }, "Il codice inserito è già utilizzato",
         Campo::Codice},
        {"neither customer nor supplier, not confirmed", [](DatiCliente& d) { d.cliente = false; }, nullptr,
         Campo::Nessuno},
    };
    // This makes the last case a refusal by the user: no notice appears and no field is named for
    // the cursor to go to.
    rispostaSenzaTipo = false;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        DatiCliente d = nuovo(QStringLiteral("Rossi"));
        c.cambia(d);
        if (c.messaggio) msgs.expect(QString::fromUtf8(c.messaggio), mb::OK);
        // The flag tells a new record from an existing one; d is passed changeable because the
        // save writes the code back into it.
        const auto esito = clienti::salvaCliente(conn(), d, true, ctx);
        EXPECT_FALSE(esito.salvato);
        EXPECT_EQ(esito.campo, c.campo);
        EXPECT_EQ(righeClifor(), 1);
        EXPECT_EQ(blocchi(), 0) << "the lock is released on every way out";
    }
}

TEST_P(SchedaClienteTest, AcceptedEdgesAreStoredAsTheCardRules) {
    // The province is trimmed and put in upper case before it is looked up and stored, so " rm"
    // becomes "RM". With nation FR it is neither checked nor changed, and "zz" stays.
    const struct {
        const char* caso;
        std::function<void(DatiCliente&)> cambia;
        const char* provincia;
    } casi[] = {
        {"discount of exactly 100", [](DatiCliente& d) { d.sconto = 100; }, "MI"},
        {"province typed lower case with a blank", [](DatiCliente& d) { d.provincia = " rm"; }, "RM"},
        {"foreign nation skips the province", [](DatiCliente& d) {
             d.nazione = "FR";
             d.provincia = "zz";
         }, "zz"},
    };
    // Each case gets its own code, C1 to C3, so none is refused as already taken.
    int n = 0;
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        DatiCliente d = nuovo(QStringLiteral("Rossi"), QStringLiteral("C%1").arg(++n));
        c.cambia(d);
        ASSERT_TRUE(clienti::salvaCliente(conn(), d, true, ctx).salvato);
        EXPECT_EQ(scalar("SELECT CF_PROVINCIA FROM CLIFOR WHERE CF_CODICE = ?", {d.codice}).toString(),
                  QString::fromUtf8(c.provincia));
    }
    rispostaSenzaTipo = true;
    DatiCliente d = nuovo(QStringLiteral("Neutro"), QStringLiteral("N1"));
    d.cliente = false;
    EXPECT_TRUE(clienti::salvaCliente(conn(), d, true, ctx).salvato) << "confirmed without a kind";
    // The destination code is stored as cleaned, whatever was typed.
    DatiCliente fe = nuovo(QStringLiteral("Bianchi"), QStringLiteral("FE1"));
    // The hyphen becomes a blank and the outer blanks go, which leaves "ABC 123".
    fe.codDestinatario = QStringLiteral("  ABC-123 ");
    ASSERT_TRUE(clienti::salvaCliente(conn(), fe, true, ctx).salvato);
    EXPECT_EQ(scalar("SELECT CF_IDUNI FROM CLIFOR WHERE CF_CODICE = 'FE1'").toString(), QStringLiteral("ABC 123"));
}

TEST_P(SchedaClienteTest, AutomaticCodesCountWithinTheStore) {
    riga(QStringLiteral("NEG2"), QStringLiteral("DAng0001")); // another store's code does not count
    // The order matters, as each code follows those saved before it. "DAng", "Dang" and the "DAng"
    // of DAngeli share one count from 0000 to 0003, though each keeps its own case. Surnames
    // shorter than four characters are used whole, and "L'" loses its apostrophe and becomes "L".
    const struct {
        const char* cognome;
        const char* atteso;
    } casi[] = {
        // Apostrophes go before the four characters are taken; codes fold case.
        {"DAngelo", "DAng0000"}, {"D'Angelo", "DAng0001"}, {"Dangelo", "Dang0002"},
        {"DAngeli", "DAng0003"}, {"Li", "Li0000"},        {"Li", "Li0001"}, {"L'", "L0000"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.cognome);
        DatiCliente d = nuovo(QString::fromUtf8(c.cognome));
        // The save puts the code it chose into d, which is how the card learns it.
        ASSERT_TRUE(clienti::salvaCliente(conn(), d, true, ctx).salvato);
        EXPECT_EQ(d.codice, QString::fromUtf8(c.atteso));
        EXPECT_EQ(count("SELECT COUNT(*) FROM CLIFOR WHERE CF_CODPV = 'NEG1' AND CF_CODICE = ?", {d.codice}), 1);
    }
}

TEST_P(SchedaClienteTest, AutomaticCodesRunOutAfter9999) {
    // The two engines pad a number with zeros through different functions; both turn 7 into 0007.
    const QString numero = isSqlite() ? QStringLiteral("printf('%04d', i)") : QStringLiteral("lpad(i::text, 4, '0')");
    // Fills Bo0000 to Bo9999, all 10000 codes of this prefix, in a single statement.
    exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME) "
                        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                        "SELECT 'NEG1', 'Bo' || %1, 'Bo' FROM n")
             .arg(numero));
    DatiCliente d = nuovo(QStringLiteral("Bo"));
    msgs.expect(QStringLiteral("Non è possibile attribuire automaticamente il codice al cliente"), mb::OK);
    EXPECT_FALSE(clienti::salvaCliente(conn(), d, true, ctx).salvato);
    // The code stays empty after the refusal, so the card still counts as one without a code.
    EXPECT_EQ(d.codice, QString());
    EXPECT_EQ(blocchi(), 0);
}

TEST_P(SchedaClienteTest, EveryColumnIsWrittenAndReadBack) {
    // Blanks and apostrophes in the surname and in the key check both the trimming and that such
    // text reaches the table unharmed.
    DatiCliente d = nuovo(QStringLiteral(" D'Amico "), QStringLiteral(" C'1 "));
    d.card = QStringLiteral(" 0400000000022 ");
    d.nome = QStringLiteral("Lia");
    d.indirizzo = QStringLiteral("Via Roma 1");
    d.cap = QStringLiteral("20100");
    d.citta = QStringLiteral("Milano");
    d.telefono = QStringLiteral("02 1");
    d.fax = QStringLiteral("02 2");
    d.cellulare = QStringLiteral("333");
    d.email = QStringLiteral("lia@example.it");
    d.partitaIva = QStringLiteral("01234567890");
    d.note = QStringLiteral("riga 1\r\nriga 2");
    d.fornitore = true;
    d.privacy = true;
    // A leap day, which a date converted wrongly on the way would not survive.
    d.dataNascita = QDate(1980, 2, 29);
    d.sesso = QStringLiteral("F");
    d.sconto = 12.5;
    d.ivaFissa = 4;
    d.soloArtAbi = true;
    d.codDestinatario = QStringLiteral("ABC1234");
    d.abilitaFE = true;
    d.residenzaFiscale = QStringLiteral("SM");
    d.pec = QStringLiteral("lia@pec.it");
    d.split = true;
    ASSERT_TRUE(clienti::salvaCliente(conn(), d, true, ctx).salvato);
    EXPECT_EQ(d.codice, QStringLiteral("C'1"));
    // The tax code is the one text left unset above. The queries need no condition because the
    // table holds a single row.
    EXPECT_TRUE(scalar("SELECT CF_CODFISC FROM CLIFOR").isNull()) << "an empty tax code is stored as null";
    // The split flag is not stored as a boolean but as the letter S in this column.
    EXPECT_EQ(scalar("SELECT CF_ESIGIVA FROM CLIFOR").toString(), QStringLiteral("S"));
    EXPECT_FALSE(scalar("SELECT CF_UMOD FROM CLIFOR").isNull());

    // An empty result alone could mean no such row or a failed read; letto tells the two apart.
    bool letto = false;
    const auto r = clienti::leggiCliente(conn(), kNegozio, QStringLiteral("C'1"), &letto);
    ASSERT_TRUE(letto);
    ASSERT_TRUE(r);
    // The stored text is trimmed, while in d the test counts only on the code being updated, so
    // the trimmed surname and card are filled in here.
    DatiCliente atteso = d;
    atteso.cognome = QStringLiteral("D'Amico");
    atteso.card = QStringLiteral("0400000000022");
    EXPECT_EQ(r->cognome, atteso.cognome);
    EXPECT_EQ(r->card, atteso.card);
    EXPECT_EQ(r->note, d.note);
    EXPECT_EQ(r->dataNascita, d.dataNascita);
    EXPECT_EQ(r->sesso, QStringLiteral("F"));
    EXPECT_DOUBLE_EQ(r->sconto, 12.5);
    EXPECT_EQ(r->ivaFissa, 4);
    EXPECT_TRUE(r->cliente && r->fornitore && r->privacy && r->soloArtAbi && r->abilitaFE && r->split);
    EXPECT_FALSE(r->taxFree);
    EXPECT_EQ(r->residenzaFiscale, QStringLiteral("SM"));
    EXPECT_EQ(r->codDestinatario + r->pec, QStringLiteral("ABC1234lia@pec.it"));

    // None of the sex keys ticked: the stored value stays.
    DatiCliente senza = *r;
    senza.sesso.clear();
    // Unlike the sex, an empty birth date does overwrite: the two fields are cleared together and
    // only the date becomes null.
    senza.dataNascita.reset();
    ASSERT_TRUE(clienti::salvaCliente(conn(), senza, false, ctx).salvato);
    EXPECT_EQ(scalar("SELECT CF_SESSO FROM CLIFOR").toString(), QStringLiteral("F"));
    EXPECT_TRUE(scalar("SELECT CF_DATNAS FROM CLIFOR").isNull());

    // The store is part of the key, so the same code under NEG2 is another customer.
    EXPECT_FALSE(clienti::leggiCliente(conn(), QStringLiteral("NEG2"), QStringLiteral("C'1"), &letto));
    EXPECT_TRUE(letto) << "a missing row is no failed read";
}

TEST_P(SchedaClienteTest, NullsReadAsTheCardDefaults) {
    // Besides the nulls, the row has a sex that is neither of the known letters, and leaves the
    // discount and the birth date unset.
    exec("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_COGNOME, CF_RESFISC, CF_ESIGIVA, CF_SESSO) "
         "VALUES ('NEG1', 'N', 'Nulli', NULL, NULL, 'X')");
    const auto r = clienti::leggiCliente(conn(), kNegozio, QStringLiteral("N"));
    ASSERT_TRUE(r);
    // A missing tax residence reads as Italy, a missing VAT mark as no split, and the unknown sex
    // as none chosen.
    EXPECT_EQ(r->residenzaFiscale, QStringLiteral("IT"));
    EXPECT_FALSE(r->split);
    EXPECT_EQ(r->sesso, QString());
    EXPECT_EQ(r->sconto, 0);
    EXPECT_FALSE(r->dataNascita);
}

TEST_P(SchedaClienteTest, ExistingRecordsKeepTheirStoreAndComeBackWhenDeleted) {
    riga(QStringLiteral("NEG2"), QStringLiteral("C1"), QStringLiteral("0400000000015"));
    riga(kNegozio, QStringLiteral("C1"));
    auto altro = clienti::leggiCliente(conn(), QStringLiteral("NEG2"), QStringLiteral("C1"));
    ASSERT_TRUE(altro);
    altro->cognome = QStringLiteral("Bianchi");
    // Rows made by riga have no province, and without one the save would be refused.
    altro->provincia = QStringLiteral("MI");
    // The record is written back under its own store, not under the one at work here, so the C1 of
    // NEG1 keeps its surname X.
    ASSERT_TRUE(clienti::salvaCliente(conn(), *altro, false, ctx).salvato);
    EXPECT_EQ(rows("SELECT CF_CODPV, CF_COGNOME FROM CLIFOR ORDER BY CF_CODPV"),
              (QStringList{"NEG1|X", "NEG2|Bianchi"}));

    exec("DELETE FROM CLIFOR WHERE CF_CODPV = 'NEG2'");
    msgs.expect(QStringLiteral("non esiste più sull'archivio. Verrà creato come nuovo."), mb::OK);
    // The row vanished after it was read. The save announces this and inserts it again, still
    // under NEG2 and with the same code.
    ASSERT_TRUE(clienti::salvaCliente(conn(), *altro, false, ctx).salvato);
    EXPECT_EQ(rows("SELECT CF_CODPV, CF_COGNOME FROM CLIFOR ORDER BY CF_CODPV"),
              (QStringList{"NEG1|X", "NEG2|Bianchi"}));
}

TEST_P(SchedaClienteTest, ChangedCardOfAnExistingRecordIsCheckedToo) {
    riga(kNegozio, QStringLiteral("A"), QStringLiteral("0400000000015"));
    riga(kNegozio, QStringLiteral("B"), QStringLiteral("0400000000022"));
    riga(QStringLiteral("NEG2"), QStringLiteral("Z"), QStringLiteral("0400000000039"));
    auto b = clienti::leggiCliente(conn(), kNegozio, QStringLiteral("B"));
    ASSERT_TRUE(b);
    b->provincia = QStringLiteral("MI");
    b->card = QStringLiteral("0400000000015");
    msgs.expect(QStringLiteral("Il codice card inserito è già stato utilizzato"), mb::OK);
    // The check leaves out the record being saved but not the others, so taking the card of A is
    // refused.
    EXPECT_EQ(clienti::salvaCliente(conn(), *b, false, ctx).campo, Campo::Card);
    // A card has to be unique only within a store: 0400000000039 belongs to a customer of NEG2 and
    // is free here.
    for (const char* libera : {"0400000000022", "0400000000039"}) { // its own, another store's
        b->card = QString::fromLatin1(libera);
        EXPECT_TRUE(clienti::salvaCliente(conn(), *b, false, ctx).salvato) << libera;
    }
}

TEST_P(SchedaClienteTest, DeleteIsRefusedOnlyByThisStoresCashRows) {
    riga(kNegozio, QStringLiteral("C1"));
    riga(QStringLiteral("NEG2"), QStringLiteral("C1"));
    // The cash row names both the customer's store and the code, so it protects the C1 of NEG2 and
    // not the C1 of NEG1.
    exec("INSERT INTO CASSA (CA_CODPV, CA_CF_CODPV, CA_CLIENTE, CA_TIPO) VALUES ('NEG2', 'NEG2', 'C1', 'V')");
    auto blocca = ctx.bloccaTabelle;
    msgs.expect(QStringLiteral("Il cliente non è eliminabile perchè esistono movimenti di cassa a suo nome"), mb::OK);
    EXPECT_FALSE(clienti::eliminaCliente(conn(), QStringLiteral("NEG2"), QStringLiteral("C1"), blocca));
    // The blank after the code is trimmed, or no row would match.
    EXPECT_TRUE(clienti::eliminaCliente(conn(), kNegozio, QStringLiteral("C1 "), blocca));
    EXPECT_EQ(rows("SELECT CF_CODPV FROM CLIFOR"), QStringList{"NEG2"});
    // Both the refused and the completed delete must have released the lock.
    EXPECT_EQ(blocchi(), 0);
    EXPECT_FALSE(clienti::eliminaCliente(conn(), kNegozio, QStringLiteral("C1"),
                                         [](db::Connection&, const QString&) { return false; }))
        << "a lock wait given up deletes nothing";
}

// Another workstation saves between this one's checks and its lock: the
// checks made again under the lock see its row.
TEST_P(SchedaClienteTest, TwoWorkstationsSavingAtOnce) {
    auto altra = tdb().connect();
    // Builds a lock callback that first runs the other workstation's save and only then takes the
    // lock. This places that save exactly between the first checks and those made under the lock,
    // with no threads or timing involved.
    auto primaDelBlocco = [&](std::function<void()> intanto) {
        // intanto is captured by value, because the parameter is gone by the time the returned
        // lambda runs.
        return [intanto, this](db::Connection& c, const QString& t) {
            intanto();
            return ctx.bloccaTabelle(c, t);
        };
    };
    // A copy, since the inner save uses ctx with its plain lock. Had ctx itself been changed, the
    // inner save would run the callback again without end.
    clienti::ContestoSalvataggio mio = ctx;
    mio.bloccaTabelle = primaDelBlocco([&] {
        DatiCliente d = nuovo(QStringLiteral("Verdi"));
        ASSERT_TRUE(clienti::salvaCliente(*altra, d, true, ctx).salvato);
        EXPECT_EQ(d.codice, QStringLiteral("Verd0000"));
        db::SbloccaTabelle(*altra);
    });
    DatiCliente d = nuovo(QStringLiteral("Verdi"));
    ASSERT_TRUE(clienti::salvaCliente(conn(), d, true, mio).salvato);
    // Before the lock Verd0000 was still free. Chosen again under the lock, the code moves on to
    // 0001 instead of colliding.
    EXPECT_EQ(d.codice, QStringLiteral("Verd0001"));
    EXPECT_EQ(rows("SELECT CF_CODICE FROM CLIFOR ORDER BY CF_CODICE"), (QStringList{"Verd0000", "Verd0001"}));

    mio.bloccaTabelle = primaDelBlocco([&] {
        // The two records have different codes, N1 and G1, so the card is the only thing they can
        // collide on.
        DatiCliente d = nuovo(QStringLiteral("Neri"), QStringLiteral("N1"));
        d.card = QStringLiteral("0400000000107");
        ASSERT_TRUE(clienti::salvaCliente(*altra, d, true, ctx).salvato);
    });
    DatiCliente e = nuovo(QStringLiteral("Gialli"), QStringLiteral("G1"));
    e.card = QStringLiteral("0400000000107");
    msgs.expect(QStringLiteral("Il codice card inserito è già stato utilizzato"), mb::OK);
    // The card was free at the first check. Only the check repeated under the lock can refuse it,
    // which leaves the other workstation's row as the one with this card.
    EXPECT_EQ(clienti::salvaCliente(conn(), e, true, mio).campo, Campo::Card);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIFOR WHERE CF_CARD = '0400000000107'"), 1);
    EXPECT_EQ(blocchi(), 0);
}

BN_ON_BOTH_ENGINES(SchedaClienteTest);

} // namespace
} // namespace bn::test
