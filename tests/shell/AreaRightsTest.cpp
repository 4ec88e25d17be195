/*
 * Checks which toolbar areas an operator may open, through both forms of areaConsentita. The first
 * two tests pass a context of their own and touch no program state. The last passes only a key, so
 * the answer follows the program-wide flags, which it sets first and leaves false.
 */
#include "shell/AreaRights.h"

#include "core/ProgramState.h"

#include <gtest/gtest.h>

namespace bn {
namespace {

// Which toolbar keys each kind of operator may use, by the shop and per-user
// settings; one row per operator kind and setting combination.
TEST(AreaRights, TheTableOfTheToolbarKeys) {
    // A key's position here ties it to its digit in the rows below: config is tenth, so the 0 in
    // tenth place of 11111111101 refuses it to a supervisor. A new key needs a digit at the same
    // place in every row.
    const QStringList keys = {"vendite", "incassi", "articoli",    "clienti", "fidelity", "magazzino",
                              "ordini",  "stampe",  "statistiche", "config",  "fine"};
    struct Case {
        const char* who;
        AreaRightsContext ctx;
        const char* allowed; // one letter per key above: 1 allowed, 0 refused
    };
    // user is never written to, so its row also checks that a context starts with no right
    // granted.
    AreaRightsContext admin, sup, inter, interMag, interOrd, user, userMag, userOrd, userBoth, adminSup;
    admin.admin = true;
    sup.supervisor = true;
    inter.intermediate = true;
    interMag.intermediate = interMag.interMag = true;
    interOrd.intermediate = interOrd.interOrd = true;
    userMag.utenteFaMagazzino = true;
    userOrd.utenteFaOrdine = true;
    userBoth.interMag = userBoth.interOrd = true; // shop settings alone do not help a plain user
    adminSup.admin = adminSup.supervisor = true;
    const Case cases[] = {
        {"administrator", admin, "11111111111"},
        {"supervisor", sup, "11111111101"},
        {"administrator and supervisor", adminSup, "11111111111"},
        {"intermediate", inter, "11010000001"},
        {"intermediate, INTERMAG", interMag, "11010100001"},
        {"intermediate, INTERORD", interOrd, "11010010001"},
        {"plain user", user, "10010000001"},
        {"plain user, UtenteFaMagazzino", userMag, "10010100001"},
        {"plain user, UtenteFaOrdine", userOrd, "10010010001"},
        {"plain user, shop settings on", userBoth, "10010000001"},
    };
    for (const Case& c : cases) {
        QString got;
        for (const QString& k : keys)
            got += areaConsentita(k, c.ctx) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got.toStdString(), c.allowed) << c.who;
    }
}

TEST(AreaRights, KeysCompareWithoutCaseAndUnknownKeysAreRefused) {
    // An administrator is allowed every key of the table, so a refusal here can come only from the
    // key itself.
    AreaRightsContext admin;
    admin.admin = true;
    EXPECT_TRUE(areaConsentita("CONFIG", admin));
    EXPECT_FALSE(areaConsentita("", admin));
    EXPECT_FALSE(areaConsentita("tastiera", admin));
}

TEST(AreaRights, TheLoggedInOperatorIsReadFromTheProgramWideValues) {
    gOpAdmin = false;
    gOpSupervisor = false;
    gOpIntermediate = true;
    gInterMag = true;
    gInterOrd = false;
    gUtenteFaOrdine = false;
    EXPECT_TRUE(areaConsentita("magazzino"));
    EXPECT_FALSE(areaConsentita("ordini"));
    // The per-user flag opens ordini to an intermediate even while gInterOrd is false, a mix the
    // table does not cover.
    gUtenteFaOrdine = true;
    EXPECT_TRUE(areaConsentita("ordini"));
    gOpIntermediate = gInterMag = gUtenteFaOrdine = false;
    EXPECT_FALSE(areaConsentita("magazzino"));
    EXPECT_EQ(testoAreaNonAbilitata(), "Funzione non abilitata per l'operatore");
}

} // namespace
} // namespace bn
