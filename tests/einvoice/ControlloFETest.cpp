/*
 * Exercises the electronic invoice checker at three levels: single values through CheckValue,
 * whole invoices through CheckErrors, and a sweep that compares its verdict with the schema
 * validation. The fixture installs the code tables before a check runs. The section tests start
 * from an invoice known to pass, apply one lambda to it, and compare the complete list of
 * messages, in order, with the expected one. The two entry points answer in opposite senses:
 * CheckValue returns true for a good value, CheckErrors returns true when it found faults. The
 * last tests cover a repeated run, the error page, and a model with a block missing.
 */
#include "einvoice/ControlloFE.h"

#include "einvoice/DocumentoXml.h"
#include "einvoice/TabelleFE.h"
#include "einvoice/ValidazioneSchema.h"
#include "tests/einvoice/FattureDiProva.h"
#include "tests/einvoice/SupportoFE.h"

#include "core/IniFile.h"
#include "base/RuntimeError.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"

#include <QDir>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace bn::fe {
namespace {

// Amounts are given as decimal text so that long ones, such as 1234567890123.45 or
// 12345678901.2345, reach Currency without first being rounded as a binary double. The checks
// count characters, so a stray digit would change the outcome of a case.
Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

// Stands in for the error page and records what the checker sends to it. Rows are stored in the
// same "Field | Description" form that elenco gives, so one expected list can be compared with
// both the page and the error collection. Clearing really empties the list, which lets a test see
// whether a new run wiped the rows of the one before.
class PaginaFinta : public PaginaErroriFE {
public:
    void aggiungiRigaErrore(const QString& campo, const QString& descrizione) override {
        righe << campo + QStringLiteral(" | ") + descrizione;
    }
    void mostraPaginaErrori() override {}
    void svuotaRigheErrori() override { righe.clear(); }
    QStringList righe;
};

// Flattens the collected errors into text, in the order they were added. It also asserts, as a
// side effect, that the entries carry line number 0; since that is an EXPECT, a wrong number is
// reported under the field's name and the list is still returned in full.
QStringList elenco(const DataErrors& errori) {
    QStringList r;
    for (const auto& e : errori) {
        r << e->Field + QStringLiteral(" | ") + e->Description;
        EXPECT_EQ(e->LineNumber, 0) << e->Field.toStdString();
    }
    return r;
}

// Base fixture for the tests here. The order in SetUp matters: the base class goes first because
// dataFolder() belongs to it, the tables are then installed for that folder, and only after that
// is a model built.
class Controllo : public bn::test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        InstallaTabelleFE(dataFolder());
        m_fe = std::make_unique<FatturaElettronicaXml>();
    }
    FatturaElettronicaXml& fe() { return *m_fe; }

    // Held by pointer so that it can be built at the end of SetUp. A plain member would be
    // constructed together with the fixture, before the tables are installed. It is null until
    // SetUp has run.
    std::unique_ptr<FatturaElettronicaXml> m_fe;
};

// ---- the field check ----

struct CasoValore {
    const char* nome;
    ValoreFE valore;
    bool richiesto;
    // Limits on the length of the text, not on the value: with 1 and 4 the line number 12345 is
    // refused for its five characters. For dates the minimum also picks the form. The case with
    // min 19 and max 10 shows it: 2024-01-31 has ten characters and is still judged as a
    // date-time.
    int min, max;
    const char* tipo; // "N", "A", "D", a fixed value, or "@lista" for colTipoDocumento
    const char* atteso; // the message, or "" for a pass
};

// Fixes how the kinds differ on empty and blank input. A required value that is empty or blank is
// refused whatever the kind, and an empty optional one passes. An optional blank is skipped for
// "N" and for code lists, but for "A" it is measured as it stands (three blanks against a maximum
// of 2 fail), and for "D" and fixed values it is refused as malformed.
TEST_F(Controllo, CheckValueByKind) {
    // Numbers are measured as written first and rewritten only when that length is out of range.
    // "00012" against 1 to 4 has five characters, is rewritten as 12 and passes; "1,5" against 1
    // to 2 becomes 1.5, still three characters, and fails. "abcd" against 4 to 15 is in range, so
    // it is not parsed at all and passes, while "ab" is too short, has to be rewritten, and fails
    // on its format.
    const CasoValore casi[] = {
        // empty and blank, required and optional, for every kind
        {"A empty optional", QString(), false, 1, 5, "A", ""},
        {"A empty required", QString(), true, 1, 5, "A", "Il campo non può essere vuoto"},
        {"A blank required", QStringLiteral("   "), true, 1, 5, "A", "Il campo non può essere vuoto"},
        {"A blank optional, too long", QStringLiteral("   "), false, 1, 2, "A", "lunghezza campo errata"},
        {"A blank optional, in range", QStringLiteral("   "), false, 1, 5, "A", ""},
        {"A too short", QStringLiteral("abc"), false, 5, 5, "A", "lunghezza campo errata"},
        {"A untrimmed length", QStringLiteral(" abcd"), false, 5, 5, "A", ""},
        {"N empty optional", QString(), false, 4, 15, "N", ""},
        {"N blank optional is skipped", QStringLiteral("  "), false, 4, 15, "N", ""},
        {"N blank required", QStringLiteral("  "), true, 4, 15, "N", "Il campo non può essere vuoto"},
        {"N zero is not empty", int32_t(0), true, 1, 4, "N", ""},
        {"D empty optional", QString(), false, 10, 10, "D", ""},
        {"D blank optional", QStringLiteral("  "), false, 10, 10, "D", "formato data non corretto"},
        {"D blank required", QStringLiteral("  "), true, 10, 10, "D", "Il campo non può essere vuoto"},
        {"fixed empty", QString(), false, 2, 2, "SI", ""},
        {"fixed blank optional", QStringLiteral(" "), false, 2, 2, "SI", "valore campo non ammesso"},
        {"fixed blank required", QStringLiteral(" "), true, 2, 2, "SI", "Il campo non può essere vuoto"},
        {"list empty optional", QString(), false, 4, 4, "@", ""},
        {"list blank optional is skipped", QStringLiteral(" "), false, 4, 4, "@", ""},
        {"list empty required", QString(), true, 4, 4, "@", "Il campo non può essere vuoto"},
        // "N": measured as written, rewritten only when out of range
        {"N twelve and a half", 12.5f, true, 4, 15, "N", ""},
        {"N seven, two decimals", Currency::fromInt(7), true, 4, 15, "N", ""},
        {"N four letters", QStringLiteral("abcd"), true, 4, 15, "N", ""},
        {"N two letters", QStringLiteral("ab"), true, 4, 15, "N", "formato non corretto"},
        {"N sixteen digits as text", QStringLiteral("1234567890123456"), true, 4, 15, "N", "lunghezza campo errata"},
        {"N sixteen digits as double", 1234567890123456.0, true, 4, 15, "N", "lunghezza campo errata"},
        {"N line 12", int32_t(12), true, 1, 4, "N", ""},
        {"N line 12345", int32_t(12345), true, 1, 4, "N", "lunghezza campo errata"},
        {"N phase 999", int32_t(999), true, 1, 3, "N", ""},
        {"N phase 1000", int32_t(1000), true, 1, 3, "N", "lunghezza campo errata"},
        {"N leading zeros rewritten plainly", QStringLiteral("00012"), true, 1, 4, "N", ""},
        {"N plain rewrite keeps the point", QStringLiteral("1,5"), true, 1, 2, "N", "lunghezza campo errata"},
        {"N a single keeps 7 digits", 0.1f, true, 1, 4, "N", ""},
        {"N the same widened to a double", double(0.1f), true, 1, 4, "N", "lunghezza campo errata"},
        {"N rate 100", 100.0f, true, 4, 6, "N", ""},
        {"N rate 1234.567", 1234.567f, true, 4, 6, "N", "lunghezza campo errata"},
        {"N capital 0", Currency(), false, 4, 15, "N", ""},
        {"N 13 integer digits and cents", eur("1234567890123.45"), false, 4, 15, "N", "lunghezza campo errata"},
        {"N 11 integer digits, 4 decimals", eur("12345678901.2345"), false, 4, 15, "N", ""},
        {"N negative amount", eur("-0.01"), false, 4, 15, "N", ""},
        // "D": the fixed form, then the calendar
        {"D date", QStringLiteral("2024-01-31"), true, 10, 10, "D", ""},
        {"D 30 February", QStringLiteral("2024-02-30"), true, 10, 10, "D", "campo data non valido"},
        {"D 29 February of a leap year", QStringLiteral("2024-02-29"), true, 10, 10, "D", ""},
        {"D slashes", QStringLiteral("31/01/2024"), true, 10, 10, "D", "formato data non corretto"},
        {"D letters in place", QStringLiteral("2024-0a-31"), true, 10, 10, "D", "campo data non valido"},
        {"D date-time", QStringLiteral("2024-01-31T12:30:00"), true, 19, 19, "D", ""},
        {"D date-time with a blank", QStringLiteral("2024-01-31 12:30:00"), true, 19, 19, "D",
         "formato data/ora non corretto"},
        {"D date-time, hour 25", QStringLiteral("2024-01-31T25:00:00"), true, 19, 19, "D", "campo data non valido"},
        {"D short form chosen by MinLength", QStringLiteral("2024-01-31"), true, 19, 10, "D",
         "formato data/ora non corretto"},
        // fixed values
        {"fixed SI", QStringLiteral("SI"), false, 2, 2, "SI", ""},
        {"fixed si", QStringLiteral("si"), false, 2, 2, "SI", "valore campo non ammesso"},
        {"fixed NO", QStringLiteral("NO"), false, 2, 2, "SI", "valore campo non ammesso"},
        // code lists: case does not count, a leading blank does
        {"list code", QStringLiteral("TD01"), true, 4, 4, "@", ""},
        {"list lower case", QStringLiteral("td01"), true, 4, 4, "@", ""},
        {"list leading blank", QStringLiteral(" TD01"), true, 4, 4, "@", "Valore non valido"},
        {"list unknown", QStringLiteral("TD99"), true, 4, 4, "@", "Valore non valido"},
    };
    for (const CasoValore& c : casi) {
        // A new checker for each row, so that errorlists do not run over from one row to the next.
        // It is built without a page; the messages are read from its own collection.
        ControlloFE controllo;
        // Only the exact text "@" selects the document type list. Anything else goes to TipoFE as
        // text, which makes "N", "A" and "D" kinds and a text such as "SI" a fixed value to be
        // matched.
        const TipoFE tipo = QLatin1String(c.tipo) == QLatin1String("@") ? TipoFE(colTipoDocumento)
                                                                         : TipoFE(QString::fromLatin1(c.tipo));
        const bool esito = controllo.CheckValue(QStringLiteral("X.Campo"), c.valore, c.richiesto, c.min, c.max, tipo);
        // The messages hold accented letters, as in "può", so they must be decoded as UTF-8. The
        // kind above is plain ASCII, for which Latin-1 is enough.
        const QString atteso = QString::fromUtf8(c.atteso);
        const QStringList errori = elenco(*controllo.errori());
        if (atteso.isEmpty()) {
            EXPECT_TRUE(esito) << c.nome;
            EXPECT_TRUE(errori.isEmpty()) << c.nome << ": " << errori.join(QLatin1Char('/')).toStdString();
        } else {
            EXPECT_FALSE(esito) << c.nome;
            // Comparing the joined list also fixes the count: a second message would add a slash
            // and more text, and the comparison would fail.
            EXPECT_EQ(errori.join(QLatin1Char('/')), QStringLiteral("X.Campo | ") + atteso) << c.nome;
        }
    }
}

// A null code list makes the check itself fail, not the value. The failure must not leave
// CheckValue: it is shown in a message box and turned into a refusal, with an entry under the
// field being checked, so that a broken set-up cannot pass for a good value.
TEST_F(Controllo, CheckValueFailureIsARefusalWithItsBox) {
    bn::test::ScriptedMessages box;
    // Registered before the call that raises the box. The fragment is the tail of the text, naming
    // the procedure; the beginning, with the error number, is checked separately at the end of the
    // test.
    box.expect(QStringLiteral(") nella procedura CheckValue"), mb::OK);
    ControlloFE controllo;
    EXPECT_FALSE(controllo.CheckValue(QStringLiteral("X.Nazione"), QStringLiteral("IT"), true, 2, 2,
                                      TipoFE(std::shared_ptr<StringEnumCollection>())));
    // An ASSERT, because the next line reads the first entry, which must exist. Items of these
    // collections are numbered from 1.
    ASSERT_EQ(controllo.errori()->Count(), 1);
    EXPECT_EQ(controllo.errori()->Item(1)->Field, QStringLiteral("X.Nazione"));
    EXPECT_TRUE(box.texts().value(0).startsWith(QStringLiteral("Errore 91: ")));
}


// ---- the sections, on a valid invoice changed one way ----

// The smallest invoice the shop issues, with the company register entry the
// seller's checks ask for.
void fatturaValida(FatturaElettronicaXml& fe) {
    test::fatturaPrivato(fe);
    // Both entries must be filled, or the untouched invoice would already give two messages, one
    // for Ufficio and one for NumeroREA. The office must also be in the list of provinces: BO is,
    // while XX is refused in a case below.
    fe.FatturaElettronicaHeader->CedentePrestatore->IscrizioneRea->Ufficio = "BO";
    fe.FatturaElettronicaHeader->CedentePrestatore->IscrizioneRea->NumeroREA = "123456";
}

using Modifica = std::function<void(FatturaElettronicaXml&)>;

// One change to a valid invoice and its full consequences. The change is made before the check.
// The optional last function runs after it and looks at the model itself, for fields that the
// checker rewrites while it works, such as dates typed with dots.
struct CasoSezione {
    const char* nome;
    Modifica modifica;
    // The complete list, not a selection: an additional message or a different order fails the
    // case. An empty list means that the invoice must pass.
    QStringList attesi; // "Field | Description", in order
    Modifica verifica = {};
};

// Builds values of an exact length, to stand on either side of a limit: ten characters pass as a
// progressive number, eleven do not.
QString rip(char c, int n) { return QString(n, QLatin1Char(c)); }

// Shorthands for the model's blocks.
DatiTrasmissioneType& dt(FatturaElettronicaXml& f) { return *f.FatturaElettronicaHeader->DatiTrasmissione; }
// These helpers return references into the live model, so an assignment through them changes the
// invoice under test. They follow the shared pointers without testing them; a block that a case
// has set to null can no longer be reached this way.
CedentePrestatoreType& cp(FatturaElettronicaXml& f) { return *f.FatturaElettronicaHeader->CedentePrestatore; }
CessionarioCommittenteType& cc(FatturaElettronicaXml& f) { return *f.FatturaElettronicaHeader->CessionarioCommittente; }
DatiGeneraliType& dgen(FatturaElettronicaXml& f) { return *f.FatturaElettronicaBody->DatiGenerali; }
DatiGeneraliDocumentoType& doc(FatturaElettronicaXml& f) { return *dgen(f).DatiGeneraliDocumento; }
DatiTrasportoType& tr(FatturaElettronicaXml& f) { return *dgen(f).DatiTrasporto; }
DatiBeniServiziType& bs(FatturaElettronicaXml& f) { return *f.FatturaElettronicaBody->DatiBeniServizi; }
// The first line, since Item counts from 1. It depends on the valid invoice having a line, so it
// cannot be used after a case has put an empty collection in its place.
DettaglioLineeType& linea1(FatturaElettronicaXml& f) { return *bs(f).DettaglioLinee->Item(1); }
DettaglioPagamentoType& pag1(FatturaElettronicaXml& f) {
    return *f.FatturaElettronicaBody->DatiPagamento->Item(1)->DettaglioPagamento->Item(1);
}

// The tails carry the separator themselves, so prefix, field name and tail add up to one entry in
// the form that elenco produces.
const QString kVuoto = QStringLiteral(" | Il campo non può essere vuoto");
const QString kLung = QStringLiteral(" | lunghezza campo errata");
const QString kNonValido = QStringLiteral(" | Valore non valido");
// The three name messages have no section prefix. Seller, buyer and carrier give the same text, so
// only the position in the list, or the change made by the case, tells whose name is meant.
const QString kMancaNome = QStringLiteral("Cognome | Se manca Denominazione devono essere presenti Cognome e Nome");
const QString kDenEnome = QStringLiteral(
    "Denominazione | Se presente Denominazione non devono essere presenti Cognome e Nome");
const QString kSoloUno = QStringLiteral("Cognome | Se presente Cognome vìdeve essere presente Nome e viceversa");

// The prefixes are compared character for character with what the checker writes, including case
// and dots. Some end in a dot and some do not: with TP the name follows directly, giving
// "DatiTrasportoMezzoTrasporto". Some start at FatturaElettronicaBody and others lower down.
// Making them uniform here would break the comparison unless the checker's texts changed too.
const QString T = QStringLiteral("FatturaElettronicaHeader.DatiTrasmissione.");
const QString CA = QStringLiteral("FatturaElettronicaHeader.CedentePrestatore.Datianagrafici.");
const QString CS = QStringLiteral("FatturaElettronicaHeader.CedentePrestatore.Sede.");
const QString CR = QStringLiteral("FatturaElettronicaHeader.CedentePrestatore.IscrizioneREA.");
const QString P1 = QStringLiteral("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.IdFiscaleIva");
const QString P2 = QStringLiteral("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.");
const QString P3 = QStringLiteral("FatturaElettronicaHeader.CessionarioCommittente.Datianagrafici.Anagrafica.");
const QString P4 = QStringLiteral("FatturaElettronicaHeader.CessionarioCommittente.Sede.");
const QString G = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiGeneraliDocumento.");
const QString C = QStringLiteral("DatiGeneraliDocumento.DatiCassaPrevidenziale");
const QString S = QStringLiteral("DatiGeneraliDocumento.ScontoMaggiorazione");
const QString TP = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto");
const QString VI = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.IdFiscaleIva");
const QString VA = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.Anagrafica.");
const QString VL = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.DatiAnagraficiVettore.");
const QString RESA = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiTrasporto.IndirizzoResa");
// Lines are reported under two prefixes. The line number and the article code use this one, with
// DatiBeniServizi in it; description, rate, nature, total and period use the shorter one below.
const QString L1 = QStringLiteral("FatturaElettronicaBody.DatiBeniServizi.DettaglioLinee.");
const QString L2 = QStringLiteral("FatturaElettronicaBody.DettaglioLinee.");
const QString LS = QStringLiteral("FatturaElettronicaBody.DettaglioLinee.ScontoMaggiorazioneDettaglio.");
const QString LA = QStringLiteral("FatturaElettronicaBody.DettaglioLinee.AltriDatiGestionali");
const QString RP = QStringLiteral("FatturaElettronicaBody.DatiRiepilogo.");
const QString PG = QStringLiteral("FatturaElettronicaBody.DatiPagamento.");

// A carrier with both parts set, named by its company name.
void vettore(FatturaElettronicaXml& f, const char* idPaese = "IT", const char* idCodice = "24681012141") {
    auto v = std::make_shared<AnagraficaVettoreType>();
    v->IdFiscaleIVA = std::make_shared<IdFiscaleType>(IdFiscaleType{idPaese, idCodice});
    v->Anagrafica = std::make_shared<AnagraficaType>();
    v->Anagrafica->Denominazione = "Trasporti S.p.A.";
    // The transport reason opens the transport checks. While it is empty only the delivery time is
    // looked at, so without this assignment a fault in the carrier would go unnoticed and the
    // carrier cases would prove nothing.
    tr(f).CausaleTrasporto = "VENDITA";
    tr(f).DatiAnagraficiVettore = v;
}

// Sets the three names together because the rule looks at their combination. None at all gives
// kMancaNome; a company name with a surname or first name gives kDenEnome; a surname without a
// first name, or the reverse, gives kSoloUno. "Rossi S.r.l." with "Rossi" and no first name
// therefore gives two messages, while "Rossi" and "Mario" without a company name give none.
void nomi(AnagraficaType& a, const char* den, const char* cognome, const char* nome) {
    a.Denominazione = den;
    a.Cognome = cognome;
    a.Nome = nome;
}

class Sezioni : public Controllo {
protected:
    // Runs a table of cases. Invoice and checker are both new for each case, so the changes do not
    // add up and the order of the table does not matter. The errors are read from the model, where
    // CheckErrors leaves its collection.
    void esegui(const std::vector<CasoSezione>& casi) {
        for (const CasoSezione& c : casi) {
            FatturaElettronicaXml f;
            fatturaValida(f);
            c.modifica(f);
            ControlloFE controllo;
            const bool esito = controllo.CheckErrors(f);
            const QStringList errori = elenco(*f.Errors);
            // Joined with line breaks and converted to std::string so that a mismatch prints as
            // readable text, one message to a line, next to the name of the case.
            EXPECT_EQ(errori.join(QLatin1Char('\n')).toStdString(), c.attesi.join(QLatin1Char('\n')).toStdString())
                << c.nome;
            // CheckErrors returns true when there are errors, the reverse of CheckValue, hence the
            // negation.
            EXPECT_EQ(esito, !c.attesi.isEmpty()) << c.nome;
            // Most cases leave this function empty, and calling an empty std::function throws.
            if (c.verifica)
                c.verifica(f);
        }
    }
};

// The baseline for the section tests. If the untouched invoice gives a message, the other tables
// will show it too, so look at this failure first.
TEST_F(Sezioni, TheValidInvoicePasses) {
    esegui({{"untouched", [](FatturaElettronicaXml&) {}, {}}});
}

// Shows where the checks are strict and where they only measure. The format code must match
// exactly, so "FPR12" with a trailing blank is refused. The seller's own province is not looked up
// and XX passes, whereas the province of the professional register and the register office must be
// in the list. The seller's code is measured too, with no check digit: sixteen nines pass and ten
// do not.
TEST_F(Sezioni, TransmissionAndSeller) {
    // A registration date typed with dots is changed in the model even though it is refused:
    // "03.02.2001" becomes "03:02:2001", which is still not a date. The same replacement repairs
    // times, as the transport cases show.
    esegui({
        {"transmitter country in lower case", [](auto& f) { dt(f).IdTrasmittente->IdPaese = "it"; },
         {T + "IdTrasmittente.IdPaese | Il valore del paese del trasmittente deve essere IT"}},
        {"foreign seller", [](auto& f) { cp(f).DatiAnagrafici->IdFiscaleIVA->IdPaese = "FR"; },
         {CA + "IdFiscaleIvaIdPaese | Il valore del paese del cedente/prestatore deve essere IT"}},
        {"format with a trailing blank", [](auto& f) { dt(f).FormatoTrasmissione = "FPR12 "; },
         {T + "FormatoTrasmissione | valore non valido"}},
        {"FPA12 passes", [](auto& f) { dt(f).FormatoTrasmissione = "FPA12"; }, {}},
        {"empty progressive", [](auto& f) { dt(f).ProgressivoInvio = ""; }, {"ProgressivoInvio | valore non valido"}},
        {"progressive of 11", [](auto& f) { dt(f).ProgressivoInvio = rip('1', 11); },
         {"ProgressivoInvio | valore non valido"}},
        {"progressive of 10", [](auto& f) { dt(f).ProgressivoInvio = rip('1', 10); }, {}},
        {"destination code of 6", [](auto& f) { dt(f).CodiceDestinatario = "ABC123"; }, {}},
        {"destination code of 5", [](auto& f) { dt(f).CodiceDestinatario = "ABC12"; },
         {T + "CodiceDestinatario" + kLung}},
        {"destination code of 8", [](auto& f) { dt(f).CodiceDestinatario = "ABC12345"; },
         {T + "CodiceDestinatario" + kLung}},
        {"empty destination code", [](auto& f) { dt(f).CodiceDestinatario = ""; }, {T + "CodiceDestinatario" + kVuoto}},
        {"certified mail with a destination code",
         [](auto& f) {
             // Seven characters, so the code is good by itself and the only fault left is its
             // conflict with the certified mail address, which demands 0000000.
             dt(f).CodiceDestinatario = "ABC1234";
             dt(f).PECDestinatario = "a@pec.it";
         },
         {"CodiceDestinatario | Se è indicata la PEC del destinatario il CodiceDestinatario deve essere 0000000"}},
        {"certified mail of 6", [](auto& f) { dt(f).PECDestinatario = "a@b.it"; },
         {T + "PecDestinatario" + kLung}},
        {"transmitter contacts", [](auto& f) { dt(f).ContattiTrasmittente->Telefono = "1234"; },
         {T + "ContattiTrasmittenteTelefono" + kLung}},
        {"seller code without check digit", [](auto& f) { cp(f).DatiAnagrafici->IdFiscaleIVA->IdCodice = rip('9', 16); },
         {}},
        {"seller code of 10", [](auto& f) { cp(f).DatiAnagrafici->IdFiscaleIVA->IdCodice = rip('9', 10); },
         {CA + "IdFiscaleIvaIdCodice" + kLung}},
        {"company name of 100", [](auto& f) { cp(f).DatiAnagrafici->Anagrafica->Denominazione = rip('A', 100); }, {}},
        {"no name at all", [](auto& f) { nomi(*cp(f).DatiAnagrafici->Anagrafica, "", "", ""); }, {kMancaNome}},
        {"company name and surname",
         [](auto& f) { nomi(*cp(f).DatiAnagrafici->Anagrafica, "Rossi S.r.l.", "Rossi", ""); },
         {kDenEnome, kSoloUno}},
        {"surname and first name", [](auto& f) { nomi(*cp(f).DatiAnagrafici->Anagrafica, "", "Rossi", "Mario"); }, {}},
        {"registration date with dots", [](auto& f) { cp(f).DatiAnagrafici->DataIscrizioneAlbo = "03.02.2001"; },
         {CA + "DataIscrizioneAlbo | formato data non corretto"},
         [](auto& f) { EXPECT_EQ(cp(f).DatiAnagrafici->DataIscrizioneAlbo, QStringLiteral("03:02:2001")); }},
        {"register province not in the list", [](auto& f) { cp(f).DatiAnagrafici->ProvinciaAlbo = "XX"; },
         {CA + "ProvinciaAlbo" + kNonValido}},
        {"office province is only measured", [](auto& f) { cp(f).Sede->Provincia = "XX"; }, {}},
        {"empty register entry",
         [](auto& f) {
             cp(f).IscrizioneRea->Ufficio = "";
             cp(f).IscrizioneRea->NumeroREA = "";
         },
         {CR + "Ufficio" + kVuoto, CR + "NumeroREA" + kVuoto}},
        {"register office not in the list", [](auto& f) { cp(f).IscrizioneRea->Ufficio = "XX"; },
         {CR + "Ufficio" + kNonValido}},
        {"capital 0", [](auto& f) { cp(f).IscrizioneRea->CapitaleSociale = Currency(); }, {}},
        {"capital of 13 digits and cents", [](auto& f) { cp(f).IscrizioneRea->CapitaleSociale = eur("1234567890123.45"); },
         {CR + "CapitaleSociale" + kLung}},
        {"capital of 11 digits, 4 decimals",
         [](auto& f) { cp(f).IscrizioneRea->CapitaleSociale = eur("12345678901.2345"); }, {}},
        {"seller country missing", [](auto& f) { cp(f).Sede->Nazione = ""; }, {CS + "Nazione" + kVuoto}},
        {"seller country unknown", [](auto& f) { cp(f).Sede->Nazione = "ZZ"; }, {CS + "Nazione" + kNonValido}},
    });
}

// The buyer is held to looser rules than the seller in places: a VAT country of any two characters
// passes, and so does an unknown province, but the country of the address must be in the list. The
// first case also fixes the order of the messages, which is not that of the address fields: the
// missing tax code comes between Nazione and Cap.
TEST_F(Sezioni, Buyer) {
    esegui({
        {"every field empty",
         [](auto& f) {
             *cc(f).DatiAnagrafici->IdFiscaleIVA = IdFiscaleType{};
             // The VAT block is already blank at this point, so clearing the tax code leaves the
             // buyer with neither identifier, which is a fault of its own. With one of the two
             // present no such message appears.
             cc(f).DatiAnagrafici->CodiceFiscale = "";
             nomi(*cc(f).DatiAnagrafici->Anagrafica, "", "", "");
             *cc(f).Sede = IndirizzoType{};
         },
         {kMancaNome, P4 + "Indirizzo" + kVuoto, P4 + "Comune" + kVuoto, P4 + "Nazione" + kVuoto,
          P2 + "CodiceFiscale | indicare IdFiscaleIVA o CodiceFiscale", P4 + "Cap" + kVuoto}},
        {"company name and first name",
         [](auto& f) { nomi(*cc(f).DatiAnagrafici->Anagrafica, "Beta S.n.c.", "", "Mario"); },
         {kDenEnome, kSoloUno}},
        {"company name only", [](auto& f) { nomi(*cc(f).DatiAnagrafici->Anagrafica, "Beta S.n.c.", "", ""); }, {}},
        {"EORI of 12", [](auto& f) { cc(f).DatiAnagrafici->Anagrafica->CodEORI = rip('E', 12); },
         {P3 + "CodEORI" + kLung}},
        {"registration date with dots", [](auto& f) { cc(f).DatiAnagrafici->DataIscrizioneAlbo = "2001.02.03"; },
         {P2 + "DataIscrizioneAlbo | formato data non corretto"},
         [](auto& f) { EXPECT_EQ(cc(f).DatiAnagrafici->DataIscrizioneAlbo, QStringLiteral("2001:02:03")); }},
        {"any two characters as VAT country",
         [](auto& f) { *cc(f).DatiAnagrafici->IdFiscaleIVA = IdFiscaleType{"ZZ", "12345"}; }, {}},
        {"country not in the list", [](auto& f) { cc(f).Sede->Nazione = "ZZ"; }, {P4 + "Nazione" + kNonValido}},
        {"unknown province passes", [](auto& f) { cc(f).Sede->Provincia = "ZZ"; }, {}},
        {"postcode of 4", [](auto& f) { cc(f).Sede->CAP = "1234"; },
         {P4 + "Cap" + kLung}},
        {"empty postcode", [](auto& f) { cc(f).Sede->CAP = ""; }, {P4 + "Cap" + kVuoto}},
    });
}

// Covers the header of the document and the blocks that are checked only under a condition. An
// unknown withholding type passes while there is no amount and is refused once the amount is -5,
// so a negative amount counts as present. A discount needs a percentage or an amount; with both at
// 0 it is refused.
TEST_F(Sezioni, GeneralDocumentData) {
    esegui({
        {"all general fields empty",
         [](auto& f) {
             doc(f).TipoDocumento = "";
             doc(f).Divisa = "";
             doc(f).Data = "";
             doc(f).Numero = "";
             // A total of zero adds no message: five fields are cleared here and four are
             // reported.
             doc(f).ImportoTotaleDocumento = Currency();
         },
         {G + "TipoDocumento" + kVuoto, G + "Divisa | La divisa deve esser EUR", G + "Data" + kVuoto,
          G + "Numero" + kVuoto}},
        {"currency in lower case", [](auto& f) { doc(f).Divisa = "eur"; }, {G + "Divisa | La divisa deve esser EUR"}},
        {"currency with a blank", [](auto& f) { doc(f).Divisa = "EUR "; }, {G + "Divisa | La divisa deve esser EUR"}},
        {"date with dots", [](auto& f) { doc(f).Data = "2026.12.13"; }, {G + "Data | formato data non corretto"},
         [](auto& f) { EXPECT_EQ(doc(f).Data, QStringLiteral("2026:12:13")); }},
        {"no withholding amount", [](auto& f) { doc(f).DatiRitenuta->TipoRitenuta = "XX"; }, {}},
        {"negative withholding",
         [](auto& f) {
             *doc(f).DatiRitenuta = DatiRitenutaType{"XX", eur("-5"), 20, "A"};
         },
         {G + "DatiRitenuta.TipoRitenuta" + kNonValido}},
        {"stamp duty of 2", [](auto& f) { doc(f).DatiBollo->ImportoBollo = eur("2"); }, {}},
        // A fund's contribution is taxed with its rate: the summary of that
        // rate holds it, or the document does not add up.
        {"fund with a rate and no nature",
         [](auto& f) {
             // The fund's contribution of 4 is taxed at 22, so the summary of that rate must grow
             // by the same 4. At rate 0, in the next case, two things are missing: the nature, and
             // any summary for rate 0.00.
             doc(f).DatiCassaPrevidenziale->Add("TC22", 4, eur("4"), eur("100"), 22, {}, {}, {});
             bs(f).DatiRiepilogo->Item(1)->ImponibileImporto += eur("4");
         },
         {}},
        {"fund at rate 0 without nature",
         [](auto& f) { doc(f).DatiCassaPrevidenziale->Add("TC22", 4, eur("4"), eur("100"), 0, {}, {}, {}); },
         {C + "Natura" + kVuoto,
          RP + "AliquotaIva | manca il riepilogo dell'aliquota 0.00 delle righe di dettaglio"}},
        {"two funds of an unknown kind",
         [](auto& f) {
             // Two entries with the same fault must give the same message twice, which shows that
             // repeated texts are not merged. The summary grows by 4 + 4 = 8, so that the unknown
             // kind remains the only fault.
             doc(f).DatiCassaPrevidenziale->Add("TC99", 4, eur("4"), {}, 22, {}, {}, {});
             doc(f).DatiCassaPrevidenziale->Add("TC99", 4, eur("4"), {}, 22, {}, {}, {});
             bs(f).DatiRiepilogo->Item(1)->ImponibileImporto += eur("8");
         },
         {C + "TipoCassa" + kNonValido, C + "TipoCassa" + kNonValido}},
        {"discount of nothing", [](auto& f) { doc(f).ScontoMaggiorazione->Add("SC", 0, Currency()); },
         {S + "Importo | I campi percentuale ed importo non possono essere entrambi a 0"}},
        {"discount of 10 and 100 per cent",
         [](auto& f) {
             doc(f).ScontoMaggiorazione->Add("SC", 10, Currency());
             doc(f).ScontoMaggiorazione->Add("MG", 100, Currency());
         },
         {}},
        {"number with letters", [](auto& f) { doc(f).Numero = "FT-ABC"; }, {}},
        {"Art73 other than SI", [](auto& f) { doc(f).Art73 = "NO"; }, {G + "Art73 | valore campo non ammesso"}},
    });
}

// Collections are checked entry by entry, with a message for each faulty one. Linked documents
// need their number and may lack the rest. Line references are judged by length and by range:
// 12345 is too long, while 0 on a delivery note has a good length and is refused as out of range.
TEST_F(Sezioni, RelatedDocumentsProgressAndDeliveryNotes) {
    const QString OA = QStringLiteral("DatiGenerali.DatiOrdineAcquisto.");
    const QString DDT = QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiDDT");
    esegui({
        {"order with its number only", [](auto& f) { dgen(f).DatiOrdineAcquisto->Add("4501", {}, {}, {}, {}, {}); }, {}},
        {"contract without number", [](auto& f) { dgen(f).DatiContratto->Add({}, {}, {}, {}, {}, {}); },
         {QStringLiteral("DatiGenerali.DatiContratto.IdDocumento") + kVuoto}},
        {"linked invoice", [](auto& f) { dgen(f).DatiFattureCollegate->Add(0, "FT2019/15", {}, {}, {}, {}, {}); }, {}},
        {"linked invoice number of 21",
         [](auto& f) { dgen(f).DatiFattureCollegate->Add(0, rip('1', 21), {}, {}, {}, {}, {}); },
         {QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiFattureCollegate.IdDocumento") + kLung}},
        {"reception dated with dots",
         [](auto& f) { dgen(f).DatiRicezione->Add(0, "R1", "31.01.2019", {}, {}, {}, {}); },
         {QStringLiteral("DatiGenerali.DatiRicezione.Data | formato data non corretto")},
         [](auto& f) { EXPECT_EQ(dgen(f).DatiRicezione->Item(1)->Data, QStringLiteral("31:01:2019")); }},
        {"two orders without number",
         [](auto& f) {
             dgen(f).DatiOrdineAcquisto->Add({}, {}, {}, {}, {}, {});
             dgen(f).DatiOrdineAcquisto->Add({}, {}, {}, {}, {}, {});
         },
         {OA + "IdDocumento" + kVuoto, OA + "IdDocumento" + kVuoto}},
        {"order lines 1, 2 and 12345",
         [](auto& f) {
             // Add returns the new entry, so its line numbers can be filled in afterwards. Of 1, 2
             // and 12345 only the last breaks the limit, and one message is expected.
             auto o = dgen(f).DatiOrdineAcquisto->Add("4501", {}, {}, {}, {}, {});
             o->RiferimentoNumeroLinea->Add(1);
             o->RiferimentoNumeroLinea->Add(2);
             o->RiferimentoNumeroLinea->Add(12345);
         },
         {OA + "RiferimentoNumeroLinea" + kLung}},
        {"delivery note", [](auto& f) { dgen(f).DatiDDT->Add("15", "2026-12-10"); }, {}},
        {"delivery note without number", [](auto& f) { dgen(f).DatiDDT->Add({}, "2026-12-10"); },
         {DDT + "NumeroDDT" + kVuoto}},
        {"delivery note line 0", [](auto& f) { dgen(f).DatiDDT->Add("15", "2026-12-10")->RiferimentoNumeroLinea->Add(0); },
         {DDT + "RiferimentoNumeroLinea | valore fuori intervallo"}},
        {"progress phase 1000", [](auto& f) { dgen(f).DatiSAL->Add(1000); },
         {QStringLiteral("FatturaElettronicaBody.DatiGenerali.DatiSAL.RiferimentoFase") + kLung}},
        {"progress phase 999", [](auto& f) { dgen(f).DatiSAL->Add(999); }, {}},
    });
}

// Most of the transport block is looked at only when it has a reason, which is why many cases set
// VENDITA first. The delivery time is the exception and is checked without one. Dots in a time are
// turned into colons before the check, so "2026-12-11T16.46.12" passes and stays corrected in the
// model.
TEST_F(Sezioni, Transport) {
    esegui({
        {"no reason: only the delivery time counts",
         [](auto& f) {
             // Both values are faulty, 120 characters and an unknown code, and would be reported
             // if there were a reason. The cases further down with 81 characters and XYZ show
             // that.
             tr(f).MezzoTrasporto = rip('M', 120);
             tr(f).TipoResa = "XXX";
         },
         {}},
        {"a reason of one blank", [](auto& f) { tr(f).CausaleTrasporto = " "; }, {}},
        {"carrier without any name", [](auto& f) {
             vettore(f);
             nomi(*tr(f).DatiAnagraficiVettore->Anagrafica, "", "", "");
         },
         {kMancaNome}},
        {"carrier with surname only", [](auto& f) {
             vettore(f);
             nomi(*tr(f).DatiAnagraficiVettore->Anagrafica, "", "Rossi", "");
         },
         {kSoloUno}},
        {"carrier with company and first name", [](auto& f) {
             vettore(f);
             nomi(*tr(f).DatiAnagraficiVettore->Anagrafica, "Trasporti", "", "Mario");
         },
         {kDenEnome, kSoloUno}},
        {"carrier code of 10", [](auto& f) { vettore(f, "IT", "1234567890"); }, {VI + "IdCodice" + kLung}},
        {"carrier without country", [](auto& f) { vettore(f, "", "12345678901"); }, {VI + "IdPaese" + kVuoto}},
        {"licence of 20", [](auto& f) {
             vettore(f);
             tr(f).DatiAnagraficiVettore->NumeroLicenzaGuida = rip('L', 20);
         },
         {}},
        {"licence of 21", [](auto& f) {
             vettore(f);
             tr(f).DatiAnagraficiVettore->NumeroLicenzaGuida = rip('L', 21);
         },
         {VL + "NumeroLicenzaGuida" + kLung}},
        {"means of 81", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).MezzoTrasporto = rip('M', 81);
         },
         {TP + "MezzoTrasporto" + kLung}},
        {"10000 parcels", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).NumeroColli = 10000;
         },
         {TP + "NumeroColli" + kLung}},
        {"pick-up time with dots", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).DataOraRitiro = "2026-12-10T09.00.00";
         },
         {}, [](auto& f) { EXPECT_EQ(tr(f).DataOraRitiro, QStringLiteral("2026-12-10T09:00:00")); }},
        {"start date with slashes", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).DataInizioTrasporto = "10/12/2026";
         },
         {TP + "DataInizioTrasporto | formato data non corretto"}},
        {"unknown terms", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).TipoResa = "XYZ";
         },
         {TP + "TipoResa" + kNonValido}},
        {"empty delivery address", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             // An address object that exists but is blank counts as given and must be complete, so
             // its four required fields are reported. Here they come in address order, with Cap
             // second, unlike the buyer's.
             tr(f).IndirizzoResa = std::make_shared<IndirizzoType>();
         },
         {RESA + "Indirizzo" + kVuoto, RESA + "Cap" + kVuoto, RESA + "Comune" + kVuoto, RESA + "Nazione" + kVuoto}},
        {"delivery time of 16 without reason", [](auto& f) { tr(f).DataOraConsegna = "2026-12-11T16:46"; },
         {TP + "DataOraConsegna | formato data/ora non corretto"}},
        {"delivery time with dots without reason", [](auto& f) { tr(f).DataOraConsegna = "2026-12-11T16.46.12"; }, {},
         [](auto& f) { EXPECT_EQ(tr(f).DataOraConsegna, QStringLiteral("2026-12-11T16:46:12")); }},
    });
}

// At least one line and one summary are required, while payments may be absent. Other data on a
// line are checked only when their kind is filled in: a reference date of "xx" passes without it,
// and "2026.01.31" is refused with it.
TEST_F(Sezioni, LinesSummariesAndPayments) {
    esegui({
        {"no lines",
         [](auto& f) { bs(f).DettaglioLinee = std::make_shared<DettaglioLinee>(); },
         {QStringLiteral("FatturaElettronicaBody.DatiBeniServizi.DettaglioLinee | Deve esserci almeno una riga di "
                         "dettaglio")}},
        {"no summaries and an unknown payment term",
         [](auto& f) {
             // An empty collection, not a null pointer: a missing block is a failure of the run,
             // not a fault of the invoice. The wrong payment term in the same case shows that the
             // checks go on after missing summaries are reported.
             bs(f).DatiRiepilogo = std::make_shared<DatiRiepilogo>();
             f.FatturaElettronicaBody->DatiPagamento->Item(1)->CondizioniPagamento = "TP09";
         },
         {RP + " | Deve esserci almeno una riga di dati riepilogo", PG + "CondizioniPagamento" + kNonValido}},
        {"no payments", [](auto& f) { f.FatturaElettronicaBody->DatiPagamento = std::make_shared<DatiPagamento>(); }, {}},
        {"two discounts on a line, one of nothing",
         [](auto& f) {
             auto s = std::make_shared<ScontoMaggiorazioneDettaglio>();
             s->Add("XX", 5, Currency());
             s->Add("SC", 0, Currency());
             linea1(f).ScontoMaggiorazioneDettaglio = s;
         },
         {LS + "Tipo" + kNonValido,
          LS + "Importo | I campi percentuale ed importo non possono essere entrambi a 0"}},
        {"other data without kind", [](auto& f) {
             linea1(f).AltriDatiGestionali->RiferimentoTesto = rip('T', 70);
             linea1(f).AltriDatiGestionali->RiferimentoData = "xx";
         },
         {}},
        {"other data checked", [](auto& f) {
             linea1(f).AltriDatiGestionali->TipoDato = "LOTTO";
             linea1(f).AltriDatiGestionali->RiferimentoData = "2026.01.31";
         },
         {LA + "RiferimentoData | formato data non corretto"}},
        {"second line's number", [](auto& f) {
             bs(f).DettaglioLinee->Add(10000, {}, nullptr, "Due", 1, {}, {}, {}, 1, nullptr, eur("1"), 22, {}, {}, {},
                                       nullptr);
         },
         {L1 + "NumeroLinea" + kLung}},
        {"period start with dots", [](auto& f) { linea1(f).DataInizioPeriodo = "2024.01.31"; },
         {L2 + "DataInizioPeriodo | formato data non corretto"},
         [](auto& f) { EXPECT_EQ(linea1(f).DataInizioPeriodo, QStringLiteral("2024:01:31")); }},
        {"three lines without description", [](auto& f) {
             linea1(f).Descrizione = "";
             for (int n = 2; n <= 3; ++n)
                 bs(f).DettaglioLinee->Add(n, {}, nullptr, {}, 1, {}, {}, {}, 1, nullptr, eur("1"), 22, {}, {}, {},
                                           nullptr);
         },
         {L2 + "Descrizione" + kVuoto, L2 + "Descrizione" + kVuoto, L2 + "Descrizione" + kVuoto}},
        {"article code and payment details", [](auto& f) {
             auto codici = std::make_shared<CodiceArticolo>();
             codici->Add("", "123");
             linea1(f).CodiceArticolo = codici;
             auto d = f.FatturaElettronicaBody->DatiPagamento->Item(1)->DettaglioPagamento->Item(1);
             // Five characters, so the length is right and the letter is what gets it refused. Its
             // message comes after the one for the payment date, although it is set first here.
             d->ABI = "1234a";
             d->DataScadenzaPagamento = "2027.01.31";
         },
         {L1 + "CodiceArticolo.CodiceTipo" + kVuoto, PG + "DettaglioPagamento.DataScadenzaPagamento | formato data "
                                                          "non corretto",
          PG + "DettaglioPagamento.ABI | formato non ammesso"}},
    });
}

// ---- what the exchange system refuses ----

TEST_F(Sezioni, ExchangeSystemRefusals) {
    // These values have an acceptable length but break a pattern, a range or a combination of
    // fields. Case is treated in two ways: destination code and province pass in lower case, while
    // tax regime, payment terms and the like must be in capitals, even though the plain list
    // lookup of CheckValue accepts "td01". Rate and nature are checked together: rate 0 needs a
    // nature, and a higher rate must not have one.
    const QString FUORI = QStringLiteral(" | valore fuori intervallo");
    const QString FORMATO = QStringLiteral(" | formato non ammesso");
    esegui({
        {"no tax regime", [](auto& f) { cp(f).DatiAnagrafici->RegimeFiscale = ""; }, {CA + "RegimeFiscale" + kVuoto}},
        {"tax regime not in the list", [](auto& f) { cp(f).DatiAnagrafici->RegimeFiscale = "RF03"; },
         {CA + "RegimeFiscale" + kNonValido}},
        {"tax regime in lower case", [](auto& f) { cp(f).DatiAnagrafici->RegimeFiscale = "rf01"; },
         {CA + "RegimeFiscale" + kNonValido}},
        {"buyer VAT code without country",
         [](auto& f) { cc(f).DatiAnagrafici->IdFiscaleIVA->IdCodice = "09876543210"; }, {P1 + "IdPaese" + kVuoto}},
        {"buyer with neither VAT code nor tax code", [](auto& f) { cc(f).DatiAnagrafici->CodiceFiscale = ""; },
         {P2 + "CodiceFiscale | indicare IdFiscaleIVA o CodiceFiscale"}},
        {"destination code in lower case is written in capitals",
         [](auto& f) { dt(f).CodiceDestinatario = "abc1234"; }, {}},
        {"destination code with a dash", [](auto& f) { dt(f).CodiceDestinatario = "ABC-123"; },
         {T + "CodiceDestinatario" + FORMATO}},
        {"certified mail with a blank", [](auto& f) { dt(f).PECDestinatario = "fatture @pec.it"; },
         {T + "PecDestinatario" + FORMATO}},
        {"seller postcode with a letter", [](auto& f) { cp(f).Sede->CAP = "4012A"; }, {CS + "Cap" + FORMATO}},
        {"province with a digit", [](auto& f) { cp(f).Sede->Provincia = "B0"; }, {CS + "Provincia" + FORMATO}},
        {"province in lower case", [](auto& f) { cp(f).Sede->Provincia = "bo"; }, {}},
        {"buyer tax code with a dash", [](auto& f) { cc(f).DatiAnagrafici->CodiceFiscale = "RSS-MRA80A01"; },
         {P2 + "CodiceFiscale" + FORMATO}},
        {"IBAN with a letter for its check digits",
         [](auto& f) {
             // The third character is the letter O where a digit belongs. The length is that of a
             // proper IBAN, so only the pattern can refuse it.
             f.FatturaElettronicaBody->DatiPagamento->Item(1)->DettaglioPagamento->Item(1)->IBAN =
                 "IT6OX0542811101000000123456";
         },
         {PG + "DettaglioPagamento.IBAN" + FORMATO}},
        {"register date not in the calendar",
         [](auto& f) { cp(f).DatiAnagrafici->DataIscrizioneAlbo = "2001-02-30"; },
         {CA + "DataIscrizioneAlbo | campo data non valido"}},
        {"number with an accented letter", [](auto& f) { doc(f).Numero = QStringLiteral("FT-è1"); },
         {G + "Numero | caratteri non ammessi: \"è\" (U+00E8) in posizione 4"}},
        {"number with a euro sign, written EUR", [](auto& f) { doc(f).Numero = QStringLiteral("€12"); }, {}},
        {"line rate above 100", [](auto& f) { linea1(f).AliquotaIva = 101; }, {L2 + "AliquotaIva" + FUORI}},
        {"line number 0", [](auto& f) { linea1(f).NumeroLinea = 0; }, {L1 + "NumeroLinea" + FUORI}},
        {"gross weight of 10000", [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).PesoLordo = 10000;
         },
         {TP + "PesoLordo" + FUORI}},
        {"amount of 12 integer digits", [](auto& f) { linea1(f).PrezzoTotale = eur("123456789012"); },
         {L2 + "PrezzoTotale" + FUORI}},
        {"simplified invoice kind", [](auto& f) { doc(f).TipoDocumento = "TD07"; },
         {G + "TipoDocumento | tipo documento non ammesso nel formato ordinario"}},
        {"line rate 0 without nature", [](auto& f) { linea1(f).AliquotaIva = 0; },
         {L2 + "Natura | natura obbligatoria con aliquota 0"}},
        {"line nature with a rate", [](auto& f) { linea1(f).Natura = "N1"; },
         {L2 + "Natura | natura non ammessa con aliquota maggiore di 0"}},
        {"generic nature on a summary", [](auto& f) {
             // A summary with rate 0 needs a nature, so N2 has the right place and is refused only
             // for being a generic code. In lower case the same code is reported as not valid
             // instead, as the next test shows.
             bs(f).DatiRiepilogo->Add(0, "N2", Currency(), Currency(), eur("1"), Currency(), {}, "Art. 15");
         },
         {RP + "Natura | natura generica non più ammessa"}},
        {"payment terms in lower case",
         [](auto& f) { f.FatturaElettronicaBody->DatiPagamento->Item(1)->CondizioniPagamento = "tp02"; },
         {PG + "CondizioniPagamento" + kNonValido}},
        // The character refused and where it stands among the characters
        // as typed, so that the shop finds it in the card it came from.
        {"an emoji in the buyer's name",
         [](auto& f) { nomi(*cc(f).DatiAnagrafici->Anagrafica, "Bar \U0001F600 Sport", "", ""); },
         {P3 + QStringLiteral("Denominazione | caratteri non ammessi: \"\U0001F600\" (U+1F600) in posizione 5")}},
        {"a snowman after a euro sign and an emoji",
         [](auto& f) { linea1(f).Descrizione = QStringLiteral("\u20AC \u2603 \U0001F600"); },
         {L2 + QStringLiteral("Descrizione | caratteri non ammessi: \"\u2603\" (U+2603) in posizione 3")}},
    });
}

// A value the field checks refuse is not refused again by the exchange
// system's checks, nor twice by those: one fault, one message. Two faults of
// the same field in two lines are two messages.
TEST_F(Sezioni, EachFaultGivesOneMessage) {
    // The values here are chosen to break more than one rule, for instance a length and also a
    // pattern or a range. The message expected is mostly that of the field check. Gross weight
    // shows the boundary: 10000 is refused for its range, 100000.5 already for its length, and in
    // that case the range is not mentioned.
    const QString FUORI = QStringLiteral(" | valore fuori intervallo");
    const QString FORMATO = QStringLiteral(" | formato non ammesso");
    esegui({
        {"destination code of 5", [](auto& f) { dt(f).CodiceDestinatario = "ABC12"; },
         {T + "CodiceDestinatario" + kLung}},
        {"transmitter mail of 3", [](auto& f) { dt(f).ContattiTrasmittente->Email = "a@b"; },
         {T + "ContattiTrasmittenteEmail" + kLung}},
        {"seller tax code of 10", [](auto& f) { cp(f).DatiAnagrafici->CodiceFiscale = "1234567890"; },
         {CA + "CodiceFiscale" + kLung}},
        {"seller title of 11", [](auto& f) { cp(f).DatiAnagrafici->Anagrafica->Titolo = "Dott. Prof."; },
         {CA + "Anagrafica.Titolo" + kLung}},
        {"register date of 61", [](auto& f) { cp(f).DatiAnagrafici->DataIscrizioneAlbo = rip('2', 61); },
         {CA + "DataIscrizioneAlbo" + kLung}},
        {"seller province of 3", [](auto& f) { cp(f).Sede->Provincia = "MIL"; }, {CS + "Provincia" + kLung}},
        {"seller country of 3", [](auto& f) { cp(f).Sede->Nazione = "ITA"; }, {CS + "Nazione" + kNonValido}},
        {"register office of 3", [](auto& f) { cp(f).IscrizioneRea->Ufficio = "MIL"; }, {CR + "Ufficio" + kNonValido}},
        {"capital of 13 digits and cents",
         [](auto& f) { cp(f).IscrizioneRea->CapitaleSociale = eur("1234567890123.45"); },
         {CR + "CapitaleSociale" + kLung}},
        {"buyer VAT country of 1", [](auto& f) { *cc(f).DatiAnagrafici->IdFiscaleIVA = IdFiscaleType{"I", "12345"}; },
         {P1 + "IdPaese" + kLung}},
        {"buyer postcode with 4 letters", [](auto& f) { cc(f).Sede->CAP = "ABCD"; }, {P4 + "Cap" + kLung}},
        {"simplified invoice kind in lower case", [](auto& f) { doc(f).TipoDocumento = "td07"; },
         {G + "TipoDocumento | tipo documento non ammesso nel formato ordinario"}},
        {"gross weight of 100000.5",
         [](auto& f) {
             tr(f).CausaleTrasporto = "VENDITA";
             tr(f).PesoLordo = 100000.5f;
         },
         {TP + "PesoLordo" + kLung}},
        {"line number 10000", [](auto& f) { linea1(f).NumeroLinea = 10000; }, {L1 + "NumeroLinea" + kLung}},
        {"line rate 1234.56", [](auto& f) { linea1(f).AliquotaIva = 1234.56f; }, {L2 + "AliquotaIva" + kLung}},
        {"generic nature in lower case on a summary",
         [](auto& f) { bs(f).DatiRiepilogo->Add(0, "n2", Currency(), Currency(), eur("1"), Currency(), {}, "Art. 15"); },
         {RP + "Natura" + kNonValido}},
        {"IBAN of 8", [](auto& f) { pag1(f).IBAN = "IT60X054"; }, {PG + "DettaglioPagamento.IBAN" + kLung}},
        {"ABI of 4", [](auto& f) { pag1(f).ABI = "1234"; }, {PG + "DettaglioPagamento.ABI" + kLung}},
        {"two lines at rate 0 without nature, one message each",
         [](auto& f) {
             // The same fault in the same field of two lines. Removing repeated messages by field
             // and text alone would lose one of them.
             linea1(f).AliquotaIva = 0;
             bs(f).DettaglioLinee->Add(2, {}, nullptr, "Due", 1, {}, {}, {}, 1, nullptr, eur("1"), 0, {}, {}, {},
                                       nullptr);
         },
         {L2 + "Natura | natura obbligatoria con aliquota 0", L2 + "Natura | natura obbligatoria con aliquota 0"}},
        {"two lines, each description at fault its own way",
         [](auto& f) {
             // The first description is too long and the second holds a refused character, so the
             // field appears twice with different messages. In "Caffè ☕" the accented letter is
             // accepted, unlike in the document number, and the symbol stands seventh: five
             // letters, a blank, then the symbol.
             linea1(f).Descrizione = rip('D', 1001);
             bs(f).DettaglioLinee->Add(2, {}, nullptr, QStringLiteral("Caff\u00E8 \u2615"), 1, {}, {}, {}, 1,
                                       nullptr, eur("1"), 22, {}, {}, {}, nullptr);
         },
         {L2 + "Descrizione" + kLung,
          L2 + QStringLiteral("Descrizione | caratteri non ammessi: \"\u2615\" (U+2615) in posizione 7")}},
    });
}

// ---- what passes is what the exchange system takes ----

using Testo = std::function<void(FatturaElettronicaXml&, const QString&)>;
using Numero = std::function<void(FatturaElettronicaXml&, double)>;

// Adds an order the first time it is needed and returns that same one afterwards. Only the cases
// that touch an order therefore carry one, and the rest of the invoice stays as it was.
DatiOrdineAcquistoType& ordine1(FatturaElettronicaXml& f) {
    if (dgen(f).DatiOrdineAcquisto->Count() == 0)
        dgen(f).DatiOrdineAcquisto->Add("4501", {}, {}, {}, {}, {});
    return *dgen(f).DatiOrdineAcquisto->Item(1);
}
DatiDDTType& ddt1(FatturaElettronicaXml& f) {
    if (dgen(f).DatiDDT->Count() == 0)
        dgen(f).DatiDDT->Add("15", "2026-12-10");
    return *dgen(f).DatiDDT->Item(1);
}
// An empty reason is taken to mean that no transport has been set up. Calling vettore also fills
// the reason, so a second call finds it and does not replace the carrier. The case that tests the
// reason itself goes through tr instead, so that the value under test is written to an otherwise
// untouched block.
DatiTrasportoType& trasporto(FatturaElettronicaXml& f) {
    if (tr(f).CausaleTrasporto.isEmpty())
        vettore(f);
    return tr(f);
}

const std::vector<std::pair<const char*, Testo>>& campiTesto() {
// Pairs a name for the failure text with a setter. The expression is evaluated when the setter
// runs, on the invoice passed to it, and must refer to that invoice as f. Helpers such as ordine1
// can therefore add the block they need at that moment.
#define T_(nome, espr) {nome, [](FatturaElettronicaXml& f, const QString& v) { espr = v; }}
    static const std::vector<std::pair<const char*, Testo>> c{
        T_("IdTrasmittente.IdCodice", dt(f).IdTrasmittente->IdCodice),
        T_("ProgressivoInvio", dt(f).ProgressivoInvio),
        T_("CodiceDestinatario", dt(f).CodiceDestinatario),
        T_("PECDestinatario", dt(f).PECDestinatario),
        T_("ContattiTrasmittente.Telefono", dt(f).ContattiTrasmittente->Telefono),
        T_("ContattiTrasmittente.Email", dt(f).ContattiTrasmittente->Email),
        T_("Cedente.IdCodice", cp(f).DatiAnagrafici->IdFiscaleIVA->IdCodice),
        T_("Cedente.CodiceFiscale", cp(f).DatiAnagrafici->CodiceFiscale),
        T_("Cedente.Denominazione", cp(f).DatiAnagrafici->Anagrafica->Denominazione),
        T_("Cedente.Titolo", cp(f).DatiAnagrafici->Anagrafica->Titolo),
        T_("Cedente.CodEORI", cp(f).DatiAnagrafici->Anagrafica->CodEORI),
        T_("Cedente.AlboProfessionale", cp(f).DatiAnagrafici->AlboProfessionale),
        T_("Cedente.ProvinciaAlbo", cp(f).DatiAnagrafici->ProvinciaAlbo),
        T_("Cedente.NumeroIscrizioneAlbo", cp(f).DatiAnagrafici->NumeroIscrizioneAlbo),
        T_("Cedente.DataIscrizioneAlbo", cp(f).DatiAnagrafici->DataIscrizioneAlbo),
        T_("Cedente.RegimeFiscale", cp(f).DatiAnagrafici->RegimeFiscale),
        T_("Cedente.Indirizzo", cp(f).Sede->Indirizzo),
        T_("Cedente.NumeroCivico", cp(f).Sede->NumeroCivico),
        T_("Cedente.CAP", cp(f).Sede->CAP),
        T_("Cedente.Comune", cp(f).Sede->Comune),
        T_("Cedente.Provincia", cp(f).Sede->Provincia),
        T_("Cedente.Nazione", cp(f).Sede->Nazione),
        T_("REA.Ufficio", cp(f).IscrizioneRea->Ufficio),
        T_("REA.NumeroREA", cp(f).IscrizioneRea->NumeroREA),
        T_("REA.SocioUnico", cp(f).IscrizioneRea->SocioUnico),
        T_("REA.StatoLiquidazione", cp(f).IscrizioneRea->StatoLiquidazione),
        T_("Cedente.Telefono", cp(f).Contatti->Telefono),
        T_("Cedente.Email", cp(f).Contatti->Email),
        T_("Cedente.RiferimentoAmministrazione", cp(f).RiferimentoAmministrazione),
        T_("Cessionario.IdPaese", cc(f).DatiAnagrafici->IdFiscaleIVA->IdPaese),
        T_("Cessionario.IdCodice", cc(f).DatiAnagrafici->IdFiscaleIVA->IdCodice),
        T_("Cessionario.CodiceFiscale", cc(f).DatiAnagrafici->CodiceFiscale),
        T_("Cessionario.Nome", cc(f).DatiAnagrafici->Anagrafica->Nome),
        T_("Cessionario.Titolo", cc(f).DatiAnagrafici->Anagrafica->Titolo),
        T_("Cessionario.Indirizzo", cc(f).Sede->Indirizzo),
        T_("Cessionario.NumeroCivico", cc(f).Sede->NumeroCivico),
        T_("Cessionario.CAP", cc(f).Sede->CAP),
        T_("Cessionario.Provincia", cc(f).Sede->Provincia),
        T_("Cessionario.Nazione", cc(f).Sede->Nazione),
        T_("TipoDocumento", doc(f).TipoDocumento),
        T_("Divisa", doc(f).Divisa),
        T_("Data", doc(f).Data),
        T_("Numero", doc(f).Numero),
        T_("Causale", doc(f).Causale),
        T_("Art73", doc(f).Art73),
        T_("Ordine.IdDocumento", ordine1(f).IdDocumento),
        T_("Ordine.Data", ordine1(f).Data),
        T_("Ordine.NumItem", ordine1(f).NumItem),
        T_("Ordine.CodiceCUP", ordine1(f).CodiceCUP),
        T_("Ordine.CodiceCIG", ordine1(f).CodiceCIG),
        T_("DDT.NumeroDDT", ddt1(f).NumeroDDT),
        T_("DDT.DataDDT", ddt1(f).DataDDT),
        T_("Trasporto.CausaleTrasporto", tr(f).CausaleTrasporto),
        T_("Trasporto.MezzoTrasporto", trasporto(f).MezzoTrasporto),
        T_("Trasporto.UnitaMisuraPeso", trasporto(f).UnitaMisuraPeso),
        T_("Trasporto.DataOraRitiro", trasporto(f).DataOraRitiro),
        T_("Trasporto.TipoResa", trasporto(f).TipoResa),
        T_("Vettore.CodiceFiscale", trasporto(f).DatiAnagraficiVettore->CodiceFiscale),
        T_("Vettore.IdPaese", trasporto(f).DatiAnagraficiVettore->IdFiscaleIVA->IdPaese),
        T_("Vettore.NumeroLicenzaGuida", trasporto(f).DatiAnagraficiVettore->NumeroLicenzaGuida),
        T_("Linea.TipoCessionePrestazione", linea1(f).TipoCessionePrestazione),
        T_("Linea.Descrizione", linea1(f).Descrizione),
        T_("Linea.UnitaMisura", linea1(f).UnitaMisura),
        T_("Linea.DataInizioPeriodo", linea1(f).DataInizioPeriodo),
        T_("Linea.Ritenuta", linea1(f).Ritenuta),
        T_("Linea.Natura", linea1(f).Natura),
        T_("Linea.RiferimentoAmministrazione", linea1(f).RiferimentoAmministrazione),
        T_("Linea.TipoDato", linea1(f).AltriDatiGestionali->TipoDato),
        T_("Riepilogo.Natura", bs(f).DatiRiepilogo->Item(1)->Natura),
        T_("Riepilogo.EsigibilitaIva", bs(f).DatiRiepilogo->Item(1)->EsigibilitaIva),
        T_("Riepilogo.RiferimentoNormativo", bs(f).DatiRiepilogo->Item(1)->RiferimentoNormativo),
        T_("Pagamento.CondizioniPagamento", f.FatturaElettronicaBody->DatiPagamento->Item(1)->CondizioniPagamento),
        T_("Pagamento.ModalitaPagamento", pag1(f).ModalitaPagamento),
        T_("Pagamento.DataScadenzaPagamento", pag1(f).DataScadenzaPagamento),
        T_("Pagamento.IBAN", pag1(f).IBAN),
        T_("Pagamento.ABI", pag1(f).ABI),
        T_("Pagamento.CAB", pag1(f).CAB),
        T_("Pagamento.CodicePagamento", pag1(f).CodicePagamento),
    };
#undef T_
    return c;
}

// Put into every text field, whatever its kind, so a value that is right for one field is wrong
// for many others. The list mixes blanks, markup and non-Latin characters, lengths one above a
// round number (11, 21, 61, 81, 101, 201, 1001), codes in the wrong case, dates in several forms,
// and well-formed values, which are needed for some invoices to pass.
const QStringList& valoriOstili() {
    static const QStringList v{
        QString(), QStringLiteral(" "), QStringLiteral("  x  "), QStringLiteral("x"), QStringLiteral("è"),
        QStringLiteral("€"), QStringLiteral("中文"), QStringLiteral("a\tb"), QStringLiteral("<&>"),
        QStringLiteral("'\""), rip('A', 11), rip('A', 16), rip('A', 21), rip('A', 61), rip('A', 81), rip('A', 101),
        rip('A', 201), rip('A', 1001), QStringLiteral("it"), QStringLiteral("zz"), QStringLiteral("12"),
        QStringLiteral("1234"), QStringLiteral("12345"), QStringLiteral("abc1234"), QStringLiteral("0000000"),
        QStringLiteral("a@b.it"), QStringLiteral("abc1234@"), QStringLiteral("fatture@pec.example.it"),
        QStringLiteral("2024-02-30"), QStringLiteral("1969-12-31"), QStringLiteral("2024-01-31"),
        QStringLiteral("31.01.2024"), QStringLiteral("2024-01-31T10:00:00"), QStringLiteral("2024-01-31T10.00.00"),
        QStringLiteral("SI"), QStringLiteral("si"), QStringLiteral("TD07"), QStringLiteral("td01"),
        QStringLiteral("tp02"), QStringLiteral("N2"), QStringLiteral("n2.1"), QStringLiteral("N3.1"),
        QStringLiteral("MP01"), QStringLiteral("rf01"), QStringLiteral("RF19"), QStringLiteral("SU"),
        QStringLiteral("exw"), QStringLiteral("EXW"), QStringLiteral("AC"), QStringLiteral("-5"),
        QStringLiteral("1,5"), QStringLiteral("99999999999999999"), QStringLiteral("IT60X0542811101000000123456"),
        QStringLiteral("RSSMRA80A01H501U"), QStringLiteral("rssmra80a01h501u"),
    };
    return v;
}

const std::vector<std::pair<const char*, Numero>>& campiNumero() {
// Takes a whole statement, because some cases assign a field and others add an entry. Commas
// inside braces would split the macro argument, which is why the withholding value is wrapped in
// parentheses; the commas inside a call are already protected by its own.
#define N_(nome, corpo) {nome, [](FatturaElettronicaXml& f, double v) { corpo; }}
    static const std::vector<std::pair<const char*, Numero>> c{
        N_("CapitaleSociale", cp(f).IscrizioneRea->CapitaleSociale = Currency::fromDouble(v)),
        N_("ImportoTotaleDocumento", doc(f).ImportoTotaleDocumento = Currency::fromDouble(v)),
        N_("Arrotondamento", doc(f).Arrotondamento = Currency::fromDouble(v)),
        N_("ImportoBollo", doc(f).DatiBollo->ImportoBollo = Currency::fromDouble(v)),
        N_("AliquotaRitenuta", *doc(f).DatiRitenuta = (DatiRitenutaType{"RT01", eur("1"), float(v), "A"})),
        N_("Cassa.AlCassa",
           doc(f).DatiCassaPrevidenziale->Add("TC22", float(v), eur("4"), Currency(), 22, {}, {}, {})),
        N_("Cassa.AliquotaIva",
           doc(f).DatiCassaPrevidenziale->Add("TC22", 4, eur("4"), Currency(), float(v), {}, "N1", {})),
        N_("Sconto.Percentuale", doc(f).ScontoMaggiorazione->Add("SC", float(v), Currency())),
        N_("Sconto.Importo", doc(f).ScontoMaggiorazione->Add("SC", 0, Currency::fromDouble(v))),
        N_("Ordine.RiferimentoNumeroLinea", ordine1(f).RiferimentoNumeroLinea->Add(int32_t(v))),
        N_("SAL.RiferimentoFase", dgen(f).DatiSAL->Add(int32_t(v))),
        N_("Trasporto.NumeroColli", trasporto(f).NumeroColli = int32_t(v)),
        N_("Trasporto.PesoLordo", trasporto(f).PesoLordo = float(v)),
        N_("Linea.NumeroLinea", linea1(f).NumeroLinea = int32_t(v)),
        N_("Linea.Quantita", linea1(f).Quantita = float(v)),
        N_("Linea.PrezzoUnitario", linea1(f).PrezzoUnitario = v),
        N_("Linea.PrezzoTotale", linea1(f).PrezzoTotale = Currency::fromDouble(v)),
        N_("Linea.AliquotaIva", linea1(f).AliquotaIva = float(v)),
        N_("Riepilogo.AliquotaIva", bs(f).DatiRiepilogo->Item(1)->AliquotaIva = float(v)),
        N_("Riepilogo.Imposta", bs(f).DatiRiepilogo->Item(1)->Imposta = Currency::fromDouble(v)),
        N_("Pagamento.ImportoPagamento", pag1(f).ImportoPagamento = Currency::fromDouble(v)),
    };
#undef N_
    return c;
}

// Every model that passes the validation gives a file that the official
// schema takes.
TEST_F(Sezioni, WhatPassesTheChecksIsAcceptedByTheSchema) {
    // Values lie close to limits and to the rounding at two decimals: 100.004 gives 100.00 and
    // 100.006 gives 100.01, while 9999.996 becomes 10000.00 and 99999999999.996 gains a twelfth
    // integer digit. A check made on the unrounded number could pass a value whose written form is
    // too large.
    const double numeri[] = {-1, 0, 0.001, 0.5, 22, 100, 100.004, 100.006, 101, 999, 1000, 9999, 9999.996, 10000,
                             99999999999.99, 99999999999.996, 123456789012.5, -123456789012.5};
    ControlloFE controllo;
    FatturaElettronicaXml f;
    // Counts the invoices that were really compared. If the checker refused everything, the
    // comparison would not run once, and without the count the test would pass.
    int scritte = 0;
    auto prova = [&](const QString& descrizione, const std::function<void(FatturaElettronicaXml&)>& modifica) {
        // The model object is reused, so header and body are replaced before the valid invoice is
        // filled in. Otherwise an order or a carrier added by one trial would still be there in
        // the next.
        f.FatturaElettronicaHeader = std::make_shared<FatturaElettronicaHeader>();
        f.FatturaElettronicaBody = std::make_shared<FatturaElettronicaBody>();
        fatturaValida(f);
        modifica(f);
        // True means refused, and such an invoice is dropped. The comparison runs in one direction
        // only: a value that the checker refuses and the schema would take does not fail here.
        if (controllo.CheckErrors(f))
            return;
        ++scritte;
        TestoXml testo;
        // The XML is built in memory from the two blocks, without CreateXML, so no file is
        // involved and the checker does not run a second time.
        costruisciDocumento(testo, *f.FatturaElettronicaHeader, *f.FatturaElettronicaBody);
        QStringList rifiuti;
        for (const ErroreSchema& e : validaSchemaFE(testo.testo().toUtf8()))
            rifiuti << e.elemento + QStringLiteral(": ") + e.messaggio;
        // An EXPECT, so one bad pair does not stop the sweep. The description gives the field and
        // the value, which is what is needed to repeat the trial by hand.
        EXPECT_TRUE(rifiuti.isEmpty()) << descrizione.toStdString() << "\n"
                                       << rifiuti.join(QLatin1Char('\n')).toStdString();
    };
    for (const auto& [nome, imposta] : campiTesto()) {
        // The setter and the value are captured by reference, which holds because prova calls the
        // lambda before it returns.
        for (const QString& v : valoriOstili())
            prova(QString::fromLatin1(nome) + QStringLiteral(" = [") + v + QLatin1Char(']'),
                  [&](FatturaElettronicaXml& f) { imposta(f, v); });
    }
    for (const auto& [nome, imposta] : campiNumero()) {
        // Four decimals in the description keep neighbouring values such as 100.004 and 100.006
        // apart.
        for (const double v : numeri)
            prova(QString::fromLatin1(nome) + QStringLiteral(" = ") + QString::number(v, 'f', 4),
                  [&](FatturaElettronicaXml& f) { imposta(f, v); });
    }
    // Enough of them pass for the comparison to mean something.
    EXPECT_GT(scritte, 100);
}

// ---- the frame ----

TEST_F(Sezioni, ASecondRunStartsFromAnEmptyListAndGrid) {
    // Uses one checker twice on the same invoice, first with an empty number and then with the
    // fault corrected. The second run must clear both the collection and the rows on the page, or
    // the old message would still be shown for an invoice that is now good.
    PaginaFinta pagina;
    ControlloFE controllo(&pagina);
    FatturaElettronicaXml f;
    fatturaValida(f);
    doc(f).Numero = "";
    EXPECT_TRUE(controllo.CheckErrors(f));
    EXPECT_EQ(pagina.righe, QStringList{G + "Numero" + kVuoto});
    // Compares the pointers, not the contents: the model and the checker must share one
    // collection.
    EXPECT_EQ(f.Errors, controllo.errori());
    doc(f).Numero = "1";
    EXPECT_FALSE(controllo.CheckErrors(f));
    EXPECT_EQ(f.Errors->Count(), 0);
    EXPECT_TRUE(pagina.righe.isEmpty());
}

// The only faults here are the two name rules, so their messages alone must make the run fail. The
// buyer is changed first, yet the seller's message is expected first: the order follows the
// checker, not the changes. The seller has both surname and first name, so the rule about having
// only one of them stays quiet.
TEST_F(Sezioni, RulesThatLeaveTheFlagStillFailTheRun) {
    FatturaElettronicaXml f;
    fatturaValida(f);
    nomi(*cc(f).DatiAnagrafici->Anagrafica, "", "", "");
    nomi(*cp(f).DatiAnagrafici->Anagrafica, "Rossi S.r.l.", "Rossi", "Mario");
    ControlloFE controllo;
    EXPECT_TRUE(controllo.CheckErrors(f));
    EXPECT_EQ(elenco(*f.Errors), (QStringList{kDenEnome, kMancaNome}));
}

// A part of the model that cannot be read stops the run with the box naming
// the prefix in force; what was found stays, and the run is a refusal with
// a row of its own, so no file is written.
TEST_F(Sezioni, AnUnreadableModelIsRefusedWithItsBox) {
    struct Caso {
        const char* nome;
        Modifica modifica;
        // The prefix expected both at the end of the box and as the field of the error row. It is
        // empty when the body is missing, as the failure then carries no prefix.
        QString prefisso;
    };
    const Caso casi[] = {
        {"carrier without its name", [](auto& f) {
             vettore(f);
             tr(f).DatiAnagraficiVettore->Anagrafica = nullptr;
         },
         VA},
        {"line without other data", [](auto& f) { linea1(f).AltriDatiGestionali = nullptr; }, LA},
        {"no body", [](auto& f) { f.FatturaElettronicaBody = nullptr; }, QString()},
    };
    ImpostaIniApp();
    for (const Caso& c : casi) {
        bn::test::ScriptedMessages box;
        // The box must be expected before CreateXML runs. This fragment is only looked for within
        // the text; the later check with endsWith proves that nothing follows the prefix.
        box.expect(QStringLiteral(") nella procedura CheckErrors - ") + c.prefisso, mb::OK);
        PaginaFinta pagina;
        ControlloFE controllo(&pagina);
        FatturaElettronicaXml f;
        fatturaValida(f);
        f.setXMLPath(dataFolder());
        // Attaches the checker to the model, so that CreateXML is refused through it. The path set
        // just before is the folder searched for XML files at the end.
        f.setValidazione(&controllo);
        // Plants an ordinary fault to show that what was found before the failure is kept. It has
        // to come before the change of the case, because one case removes the body and doc could
        // then no longer reach the number.
        doc(f).Numero = "";
        c.modifica(f);
        EXPECT_FALSE(f.CreateXML()) << c.nome;
        EXPECT_TRUE(f.LastXMLFileName().isEmpty());
        const QString errore = c.prefisso + QStringLiteral(" | Errore 91: ") +
                               RuntimeError::standardDescription(err::ObjectNotSet);
        // With a body, the message for the empty number comes first and the failure row follows.
        // Without one the number is gone too, and only the failure row remains.
        const QStringList attesi = f.FatturaElettronicaBody ? QStringList{G + "Numero" + kVuoto, errore}
                                                            : QStringList{errore};
        EXPECT_EQ(elenco(*f.Errors).join(QLatin1Char('\n')), attesi.join(QLatin1Char('\n'))) << c.nome;
        // The page must receive the same rows as the collection, including the failure row, so
        // that the user still sees the reason after closing the box.
        EXPECT_EQ(pagina.righe, attesi) << c.nome;
        EXPECT_TRUE(box.texts().value(0).endsWith(QStringLiteral("CheckErrors - ") + c.prefisso)) << c.nome;
        // The folder is shared by the three cases of this test, so a file left by one of them
        // would also make the following ones fail.
        EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("*.xml")}).isEmpty()) << c.nome;
    }
}

} // namespace
} // namespace bn::fe
