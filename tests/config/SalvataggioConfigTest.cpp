/*
 * Checks in which order a save runs its steps, where it stops and which change marks it clears,
 * with steps that write nothing. PassiFinti logs each step by name and can fail at a chosen one;
 * the tests compare that log, the completo result and the marks left. Two ways in are covered:
 * eseguiSalvataggio, which looks at the user's right and the marks, and eseguiSalvataggioDatabase,
 * which takes neither into account. With a new database the order changes, since its settings must
 * be written after its contents.
 */
#include "config/SalvataggioConfig.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace bn {
namespace {

// Steps that record what ran; `ferma` names the step that ends the save.
class PassiFinti : public PassiSalvataggio {
public:
    // Holds the steps in the order they ran. The questions amministratore() and databaseNuovo()
    // leave no entry.
    QStringList eseguiti;
    QString ferma;
    bool admin = true;
    // The answer of registro(): false means that the register was not applied, which is not a
    // failure.
    bool applica = true;
    bool nuovo = false; // the connection step made the database

    bool amministratore() override { return admin; }
    // This step answers yes or no, so naming "connessione" in ferma makes it return false.
    bool connessione() override { return passo("connessione") == EsitoPasso::Avanti; }
    bool databaseNuovo() const override { return nuovo; }
    void scartaDatabaseNuovo() override { eseguiti << QStringLiteral("scarta"); }
    EsitoPasso database() override { return passo("database"); }
    EsitoPasso nomi() override { return passo("nomi"); }
    EsitoPasso generali() override { return passo("generali"); }
    // Ignores ferma, so no case can end a save at the register.
    bool registro() override {
        eseguiti << QStringLiteral("registro");
        return applica;
    }
    EsitoPasso negozio() override { return passo("negozio"); }
    EsitoPasso repartiTotali() override { return passo("repartiTotali"); }
    EsitoPasso tasti() override { return passo("tasti"); }
    EsitoPasso pagine() override { return passo("pagine"); }

private:
    // The name is logged before it is compared, so the step that fails still appears in the log.
    // That is why the expected lists include it.
    EsitoPasso passo(const char* nome) {
        eseguiti << QString::fromLatin1(nome);
        return ferma == QLatin1String(nome) ? EsitoPasso::Fine : EsitoPasso::Avanti;
    }
};

// The values go by position: the first is db and the fourth negozio. Changing the order of the
// marks changes what the cases below mean without a compile error.
SegniModifica tutti() {
    return SegniModifica{true, true, true, true, true, true, true};
}

TEST(SalvataggioConfig, SequenceWritesMarkedGroupsAndStopsWhereAStepFails) {
    struct Caso {
        const char* nome;
        SegniModifica segni;
        QString ferma;
        bool applica;
        // When false, the steps from negozio to pagine are left out even if they are marked,
        // because there are no loaded pages to write from.
        bool pagineCaricate;
        QStringList attesi;
        bool completo;
    };
    // Nomi comes before generali, and the register follows generali directly. The cases that stop
    // early expect the beginning of this same list.
    const QStringList tuttiPassi{"connessione", "database",      "nomi",  "generali", "registro",
                                 "negozio",     "repartiTotali", "tasti", "pagine"};
    const Caso casi[] = {
        {"everything marked", tutti(), {}, true, true, tuttiPassi, true},
        {"unreachable database writes nothing", tutti(), "connessione", true, true, {"connessione"}, false},
        {"a department check ends after the earlier groups",
         tutti(),
         "repartiTotali",
         true,
         true,
         {"connessione", "database", "nomi", "generali", "registro", "negozio", "repartiTotali"},
         false},
        // A register that does not apply (modes 0 and 2, no model, a serial
        // model without a port) no longer stops the later groups.
        {"register not applied, later groups still written", tutti(), {}, false, true, tuttiPassi, true},
        {"only the store",
         SegniModifica{false, false, false, true, false, false, false},
         {},
         true,
         true,
         {"connessione", "negozio"},
         true},
        {"pages never loaded are never written",
         tutti(),
         {},
         true,
         false,
         {"connessione", "database", "nomi", "generali", "registro"},
         true},
        {"a failing general step ends before the register",
         tutti(),
         "generali",
         true,
         true,
         {"connessione", "database", "nomi", "generali"},
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PassiFinti passi;
        passi.ferma = c.ferma;
        passi.applica = c.applica;
        // A copy, because the save changes the marks it is given and the originals are needed for
        // the comparison below.
        SegniModifica segni = c.segni;
        const RisultatoSalvataggio r = eseguiSalvataggio(segni, passi, c.pagineCaricate);
        EXPECT_EQ(passi.eseguiti, c.attesi);
        EXPECT_EQ(r.completo, c.completo);
        if (c.completo) {
            // Every mark is cleared but the names-and-backup one.
            EXPECT_EQ(segni.nomi, c.segni.nomi);
            // This also holds for the case whose pages were never loaded: the marks of the groups
            // that were skipped end up cleared too.
            EXPECT_FALSE(segni.db || segni.generali || segni.negozio || segni.repartiTotali || segni.tasti ||
                         segni.pagine);
        } else {
            // A save that stops keeps every mark, even for groups already written. When the
            // department check fails, the store has been saved but stays marked, so the next save
            // writes it again.
            EXPECT_TRUE(segni.db && segni.generali && segni.negozio && segni.repartiTotali && segni.tasti &&
                        segni.pagine);
        }
    }
}

// A database the connection step made gets every group the window holds,
// marked or not, and the database settings last; a step that fails gives
// it up and keeps the marks.
TEST(SalvataggioConfig, ANewDatabaseIsFilledWholeBeforeTheSettingsNameIt) {
    struct Caso {
        const char* nome;
        QString ferma;
        QStringList attesi;
        bool completo;
    };
    // Only db is marked in these cases, yet nomi, negozio, repartiTotali, tasti and pagine all
    // run. Generali and registro do not, so being new does not force those two. After a failure
    // "scarta" has to be the last entry.
    const Caso casi[] = {
        {"made whole",
         {},
         {"connessione", "nomi", "negozio", "repartiTotali", "tasti", "pagine", "database"},
         true},
        {"a store check", "negozio", {"connessione", "nomi", "negozio", "scarta"}, false},
        {"settings that cannot be written",
         "database",
         {"connessione", "nomi", "negozio", "repartiTotali", "tasti", "pagine", "database", "scarta"},
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PassiFinti passi;
        passi.nuovo = true;
        passi.ferma = c.ferma;
        SegniModifica segni{true, false, false, false, false, false, false}; // only the frame changed
        const RisultatoSalvataggio r = eseguiSalvataggio(segni, passi, true);
        EXPECT_EQ(passi.eseguiti, c.attesi);
        EXPECT_EQ(r.completo, c.completo);
        // The mark goes only when the whole sequence succeeds, so a database that was given up is
        // still pending at the next save.
        EXPECT_EQ(segni.db, !c.completo);
        EXPECT_FALSE(segni.negozio);
    }
    // The database-only save does not fill a new database with the other groups, but it too must
    // give it up when its settings cannot be written.
    PassiFinti soloDatabase;
    soloDatabase.nuovo = true;
    soloDatabase.ferma = "database";
    EXPECT_FALSE(eseguiSalvataggioDatabase(soloDatabase).completo);
    EXPECT_EQ(soloDatabase.eseguiti, (QStringList{"connessione", "database", "scarta"}));
}

TEST(SalvataggioConfig, RightIsCheckedAgainAtEverySave) {
    PassiFinti passi;
    passi.admin = false;
    SegniModifica segni = tutti();
    const RisultatoSalvataggio r = eseguiSalvataggio(segni, passi, true);
    EXPECT_FALSE(r.completo);
    // Without the right not even the connection is tried, and the marks stay so that nothing the
    // user changed is forgotten.
    EXPECT_TRUE(passi.eseguiti.isEmpty());
    EXPECT_TRUE(segni.negozio);
}

// Start-up's database-only view: before any login and before the other
// settings are read, its save tests the connection and writes the database
// settings, marked or not, and nothing else.
TEST(SalvataggioConfig, TheDatabaseOnlyViewWritesTheDatabaseSettingsAlone) {
    struct Caso {
        const char* nome;
        QString ferma;
        QStringList attesi;
        bool completo;
    };
    const Caso casi[] = {
        {"settings that open", {}, {"connessione", "database"}, true},
        {"a connection that does not open writes nothing", "connessione", {"connessione"}, false},
        {"settings that cannot be written", "database", {"connessione", "database"}, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        PassiFinti passi;
        passi.admin = false; // nobody has logged in yet
        passi.ferma = c.ferma;
        // Takes no marks and does not ask for the right: with admin false the full save would stop
        // before its first step, while this one must still log "connessione".
        const RisultatoSalvataggio r = eseguiSalvataggioDatabase(passi);
        EXPECT_EQ(passi.eseguiti, c.attesi);
        EXPECT_EQ(r.completo, c.completo);
    }
}

} // namespace
} // namespace bn
