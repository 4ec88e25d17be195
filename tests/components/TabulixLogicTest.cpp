// The table-editor library's logic without a database: reading typed
// amounts, field descriptions from column types, the collection of fields,
// the colour of a button by its name and the messages of failed writes.
#include "components/tabulix/EditorSettings.h"
#include "components/tabulix/ScreenField.h"
#include "components/tabulix/bnvListSelect.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/tabulix/TabulixHelpers.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "db/Connection.h"

#include <QDate>
#include <gtest/gtest.h>

namespace bn::tabulix {
namespace {

// Feeds tables of fixed inputs to the library's helpers and compares exact results, so that each
// row of a table pins one rule. Amounts are compared as integer ticks, errors by their number,
// messages by their full text. Two pieces of process-wide state are touched: the clock, which is
// pinned and then reset, and editorSettings(), which the last test clears at both ends because
// creating and destroying editor objects changes it.
TEST(TabulixCurVal, ReadsTypedAmountsByTheDecimalsOfTheFormat) {
    struct Case {
        const char* testo;
        const char* formato;
        // A tick is a ten-thousandth, so 12,5 is 125000; comparing integers avoids any rounding in
        // the comparison itself.
        int64_t ticks;
    };
    // With two decimals in the format, the comma of "1.234,56" is near enough to the end to be
    // decimal and the point before it only groups: 1234.56, or 12345600 ticks. In "1.234" three
    // digits follow the point, so it groups too and the result is 1234. "0,00005" is half a tick,
    // and half to even makes it 0 where rounding up would make it 1.
    const Case cases[] = {
        {"12,5", "#,###.00", 125000},
        {"1.234,56", "#,###.00", 12345600},
        {"1.234", "#,###.00", 12340000},   // the point is too far from the end to be decimal
        {"-3,5", "#,###.00", -35000},
        {"7 EUR", "#,###.00", 70000},
        {"", "#,###.00", 0},
        {"1,2345", "#,###.0000", 12345},   // four decimals when the format shows them
        {"12,5", "#,###", 125000},         // no "." in the format: any separator counts
        {"3-5", "#,###.00", 30000},        // the reading stops at what cannot continue a number
        {"0,00005", "#.00000", 0},         // rounded to four decimals (half to even)
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurVal(QString::fromUtf8(c.testo), QLatin1String(c.formato)).ticks(), c.ticks) << c.testo;
}

TEST(TabulixCurVal, AnAmountBeyondTheCurrencyRangeIsAnOverflow) {
    try {
        // Ticks are held in 64 bits, which ends near 922 trillion units; twenty nines are about a
        // hundred thousand times more.
        CurVal(QStringLiteral("99999999999999999999"), QStringLiteral("#,###.00"));
        // Reached only when nothing was thrown. The try block is written out, in place of a plain
        // check for an exception, so that the error number can be compared.
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), err::Overflow);
    }
}

TEST(TabulixFields, ColumnTypesGiveKindSizeLimitsAndDefault) {
    struct Case {
        int ado;
        int32_t tipo, size;
        const char* min;
        const char* max;
        bool numerico;
    };
    // The size of 40 passed in below comes back only for the rows of type 2; the others have a
    // fixed size, such as 10 for code 3 and 16 for code 7. Codes 14 and 135 are described just
    // like text.
    const Case cases[] = {
        {2, 1, 5, "0", "32767", true},      {16, 1, 3, "0", "127", true},
        {17, 1, 3, "0", "255", true},       {18, 1, 5, "0", "65535", true},
        {3, 1, 10, "0", "9999999999", true}, {5, 1, 10, "0", "9999999999", true},
        {131, 1, 10, "0", "9999999999", true}, {6, 6, 12, "0", "999999999", true},
        {7, 7, 16, "1/1/2000", "31/12/2999", false}, {134, 7, 16, "1/1/2000", "31/12/2999", false},
        {11, 3, 1, "", "", false},          {202, 2, 40, "", "", false},
        {133, 2, 40, "", "", false},        {135, 2, 40, "", "", false},
        {14, 2, 40, "", "", false},
    };
    for (const Case& c : cases) {
        // The date format shapes the default date only: the date limits come back as 1/1/2000 and
        // 31/12/2999, without padding.
        const DescrizioneCampo d = descriviTipoAdo(c.ado, 40, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(d.fieldType, c.tipo) << c.ado;
        EXPECT_EQ(d.fieldSize, c.size) << c.ado;
        EXPECT_EQ(EvitaNull(d.minVal).toString(), QLatin1String(c.min)) << c.ado;
        EXPECT_EQ(EvitaNull(d.maxVal).toString(), QLatin1String(c.max)) << c.ado;
        EXPECT_EQ(d.numerico, c.numerico) << c.ado;
    }
    // The default date is the settable clock's, not the machine's.
    Clock::setFixed(QDateTime(QDate(2031, 2, 3), QTime(10, 0)));
    // Day 3 and month 2 differ, so an exchange of the two would show in the result.
    EXPECT_EQ(descriviTipoAdo(7, 8, QStringLiteral("dd/mm/yyyy")).defaultVal.toString(), QStringLiteral("03/02/2031"));
    // The pinned time is seen by the whole process, so it is released before anything else reads
    // the clock.
    Clock::reset();
    EXPECT_EQ(descriviTipoAdo(3, 4, QStringLiteral("dd/mm/yyyy")).defaultVal.toString(), QString());
}

TEST(TabulixFields, ATextBoxIsNeverWiderThanTheList) {
    // Widths in twips as a font might measure them: 15 twips a pixel.
    struct Case {
        int32_t size;
        int pxW, pxMW;
        int attesa;
    };
    const int lista = 7695;
    // Up to 20 characters the text itself is measured: 20 * 14 * 15 + 100 = 4300. From 21 on, half
    // the width of "MW" stands for a character: 390 * 21 / 2 + 50 = 4145. At 40 that gives 7850,
    // more than the list's 7695, so the list wins. For the first memo row the product is 240 *
    // 536870910 = 128849018400; wrapped to 32 bits it would be -480, which a simple minimum
    // against the list would let through.
    const Case cases[] = {
        {20, 14, 26, 20 * 14 * 15 + 100},
        {21, 14, 26, 26 * 15 * 21 / 2 + 50},
        {0, 14, 26, 100},
        {40, 14, 26, 7695},
        // A memo's size times the width of "MW" goes far beyond an int,
        // whatever the font: the box takes the list's width.
        {536870910, 14, 16, lista}, {536870910, 14, 17, lista}, {536870910, 14, 24, lista},
        {536870910, 14, 26, lista}, {536870910, 14, 21, lista}, {2147483647, 14, 16, lista},
    };
    for (const Case& c : cases) {
        // Stands in for the font: "MW" has the width given by the case, other text is priced by
        // its length, at 15 twips a pixel.
        const auto larghezza = [&](const QString& t) {
            return t == QLatin1String("MW") ? c.pxMW * 15 : static_cast<int>(t.size()) * c.pxW * 15;
        };
        EXPECT_EQ(larghezzaCasellaTesto(c.size, lista, larghezza), c.attesa) << c.size << " " << c.pxMW;
    }
}

TEST(TabulixFields, KeysIgnoreCaseAndPositionsFollowInsertion) {
    ScreenFields f;
    ScreenField& a = f.Add("iv_codice", "iv_codice", true, false, 0, 10, "", 1, 10);
    f.Add("iv_descrizione", "iv_descrizione", true, false, "", "", "", 2, 40);
    f.Add("iv_aliquota", "iv_aliquota", true, false, 0, 10, "", 1, 10);
    // The address is compared after two more fields were added, so a reference returned by Add
    // must stay good while the collection grows.
    EXPECT_EQ(&f.Item("IV_CODICE"), &a);
    EXPECT_TRUE(a.CannotBeEmpty);
    EXPECT_FALSE(a.Nullable);
    EXPECT_TRUE(a.Enabled);
    EXPECT_EQ(a.ConnectType, ctNone);
    EXPECT_FALSE(a.Value.isValid());
    // Positions count from 1, and those behind a removed field move down: iv_descrizione goes from
    // 2 to 1. The reference a is not used from here on.
    f.Remove(1);
    EXPECT_EQ(f.Item(1).Key, "iv_descrizione");
    EXPECT_EQ(f.Count(), 2);
    // Gives the number of the error raised by the call, or 0 when there was none, so a missing
    // error fails the comparison.
    auto numeroErrore = [](auto&& call) {
        try {
            call();
        } catch (const RuntimeError& e) {
            return e.number();
        }
        return 0;
    };
    // Two fields are left, so 3 is the first position past the end. A position and a key that are
    // not found give different errors.
    EXPECT_EQ(numeroErrore([&] { f.Item(3); }), err::SubscriptOutOfRange);
    EXPECT_EQ(numeroErrore([&] { f.Item("IV_CODICE"); }), err::InvalidCall);
    // The key was added in lower case and is still there; the check for duplicates ignores case as
    // the lookup does.
    EXPECT_EQ(numeroErrore([&] { f.Add("IV_ALIQUOTA", "", true, false, 0, 0, 0, 1, 1); }), err::DuplicateKey);
}

TEST(TabulixColours, AButtonFaceFollowsItsName) {
    struct Case {
        const char* nome;
        ColoreBottone colore;
    };
    // The rules are tried in order: cmdOkNuovo fits both OK and New, and OK wins. btnNEW shows
    // that case does not matter. Cancella counts as a cancel, whereas Elimina fits no rule and
    // gets the colour of ordinary buttons.
    const Case cases[] = {
        {"cmdOK", ColoreBottone::OK},         {"cmdSalva", ColoreBottone::OK},
        {"cmdConferma", ColoreBottone::OK},   {"cmdOkNuovo", ColoreBottone::OK},   // rule 1 first
        {"cmdFine", ColoreBottone::Cancel},   {"cmdAnnulla", ColoreBottone::Cancel},
        {"cmdCancella", ColoreBottone::Cancel}, {"cmdEsci", ColoreBottone::Cancel},
        {"cmdNuovo", ColoreBottone::New},     {"btnNEW", ColoreBottone::New},
        {"cmdCerca", ColoreBottone::Search},  {"cmdSearch", ColoreBottone::Search},
        {"cmdElimina", ColoreBottone::Buttons}, {"Command1", ColoreBottone::Buttons},
    };
    for (const Case& c : cases)
        EXPECT_EQ(coloreBottone(QLatin1String(c.nome)), c.colore) << c.nome;
}

TEST(TabulixMessages, FailedWritesAreReportedByNumberAndSqlState) {
    struct Case {
        Operazione op;
        int32_t numero;
        const char* stato; // nullptr: no provider error
        const char* testo;
        bool riprova;
    };
    // The text depends on operation, number and state together. State 3197 ends in "i dati" under
    // ProviderFailure but in "i dati del record" under MultipleStep. A state without a text of its
    // own falls back to the provider's number and description, and MultipleStep then adds the
    // state and the source.
    const Case cases[] = {
        {Operazione::Salvataggio, 3021, nullptr, "Nessun record corrente.", false},
        {Operazione::Salvataggio, 3719, nullptr, "Impossibile salvare:\r\nViolazione dell'integrità referrenziale.", false},
        {Operazione::Eliminazione, 3719, nullptr,
         "Impossibile eliminare il record.\r\nViolazione dell'integrità referrenziale.", false},
        {Operazione::Salvataggio, 3730, nullptr,
         "Un'altro utente ha bloccato il record. Attendere e ritentare oppure annullare.", true},
        {Operazione::Salvataggio, db::adoerr::MultipleStep, "3022",
         "Impossibile salvare: il codice inserito è già esistente", false},
        {Operazione::Eliminazione, db::adoerr::ProviderFailure, "3022", "Tentativo di duplicare la chiave", false},
        {Operazione::Eliminazione, db::adoerr::ProviderFailure, "3200",
         "Impossibile cancellare il record.\r\nViolazione dell'integrità referrenziale. Vi sono dei record correlati.",
         false},
        {Operazione::Salvataggio, db::adoerr::ProviderFailure, "3201",
         "Impossibile salvare:\r\nViolazione dell'integrità referrenziale. E' necessario un record correlato.", false},
        {Operazione::Salvataggio, db::adoerr::ProviderFailure, "3197",
         "Un'altro utente ha già modificato i dati. Annullare l'operazione e rileggere il record.", false},
        {Operazione::Salvataggio, db::adoerr::MultipleStep, "3197",
         "Un'altro utente ha già modificato i dati del record. Annullare l'operazione e rileggere il record.", false},
        {Operazione::Salvataggio, db::adoerr::RecordChanged, nullptr,
         "Un'altro utente ha già modificato i dati del record. Annullare l'operazione e rileggere il record.", false},
        {Operazione::Eliminazione, db::adoerr::MultipleStep, "3260",
         "Record bloccato da un'altro utente. Attendere e ritentare oppure annullare le modifiche ed uscire.", true},
        {Operazione::Salvataggio, db::adoerr::ProviderFailure, "23503", "Errore: 77 - rotto", false},
        {Operazione::Salvataggio, db::adoerr::MultipleStep, "23503",
         "Errore: 77 - rotto\r\nSQLState: 23503\r\nSource: QPSQL", false},
        {Operazione::Salvataggio, 10100, nullptr, "Errore: 10100 - Salvataggio impossibile", false},
    };
    for (const Case& c : cases) {
        // The number 77 and the word "rotto" are markers: where they turn up in a message, it was
        // built from the provider's error and not from the one raised.
        db::ProviderError p;
        p.number = 77;
        p.description = QStringLiteral("rotto");
        p.sqlState = QLatin1String(c.stato);
        // Error 10100 brings its own description into the message; the others carry "x", which
        // would be seen if it leaked into a fixed text.
        const MessaggioErrore m =
            messaggioErrore(c.op, c.numero, c.numero == 10100 ? QStringLiteral("Salvataggio impossibile") : "x",
                            c.stato ? &p : nullptr, QStringLiteral("QPSQL"));
        EXPECT_EQ(m.testo, QString::fromUtf8(c.testo)) << c.numero << " " << (c.stato ? c.stato : "");
        EXPECT_EQ(m.riprova, c.riprova) << c.testo;
        if (c.riprova) {
            // The low three bits hold the set of buttons; the mask leaves out icon and
            // default-button flags, which sit higher.
            EXPECT_EQ(m.pulsanti & 7, mb::RetryCancel);
        }
    }
}

TEST(TabulixSettings, EveryObjectSharesTheLibrarysSettings) {
    editorSettings() = EditorSettings{};
    // Held by a pointer so that it can be destroyed at a chosen point, ahead of the final reset.
    auto primo = std::make_unique<bnvTblMngNL>();
    primo->setTableName("IVA");
    primo->setWindowColor(123);
    primo->setCurrencyFormat("#.0000");
    primo->getScreenFields().Add("IV_CODICE", "iv_codice", true, false, 0, 0, "", 1, 10);
    {
        bnvTblMngNL secondo;
        // A new object empties the table names and resets the formats for all.
        EXPECT_EQ(primo->TableName(), "");
        EXPECT_EQ(primo->CurrencyFormat(), "#,###.00");
        EXPECT_EQ(primo->DateFormat(), "dd/mm/yyyy");
        // The colour set through the first object survives the making of a second, unlike the
        // table name and the formats.
        EXPECT_EQ(secondo.WindowColor(), 123);
        secondo.setTableName("NATURA");
        EXPECT_EQ(primo->TableName(), "NATURA");
        bnvListSelect lista;
        lista.setWindowColor(456);
        EXPECT_EQ(primo->WindowColor(), 456);
        // Making a second object keeps the fields already there: the one counted here was added
        // through the first.
        EXPECT_EQ(secondo.getScreenFields().Count(), 1);
    }
    // Destroying any object drops the fields of every one.
    EXPECT_EQ(primo->getScreenFields().Count(), 0);
    // Destroyed before the reset because the destructor itself changes the shared settings.
    primo.reset();
    editorSettings() = EditorSettings{};
}

} // namespace
} // namespace bn::tabulix
