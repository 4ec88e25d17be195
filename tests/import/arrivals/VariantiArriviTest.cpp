/*
 * Pins down how ids of variant values are numbered and how a text from an arrivals file is matched
 * to a stored value or becomes a new one. The successor rule is tested as a plain function; the
 * other tests fill SPEC1 or SPEC2 through the fixture's connection and ask for the next id, for
 * the id of a description, or for the found or created value. An expected message is scripted
 * before the call that raises it.
 */
#include "import/arrivals/VariantiArrivi.h"

#include "tests/support/ServicesFixture.h"

#include <gtest/gtest.h>

namespace bn::test {
namespace {

TEST(IncrementeNumeratoreSpec, NextIds) {
    ScriptedMessages msgs;
    struct Caso {
        const char* corrente;
        const char* successivo;
    };
    // Digits run before letters, and a full last place carries into the first: 0Z gives 10, 9Z
    // gives A0. Input is trimmed, a single character is padded (7 counts as 07), and of a longer
    // text the last two characters count, so 123 gives 24.
    for (const Caso& c :
         {Caso{"", "01"}, Caso{"08", "09"}, Caso{"09", "0A"}, Caso{"0Y", "0Z"}, Caso{"0Z", "10"},
          Caso{"19", "1A"}, Caso{"9Z", "A0"}, Caso{"AZ", "B0"}, Caso{"ZY", "ZZ"}, Caso{"7", "08"},
          Caso{"123", "24"}, Caso{"0a", "0b"}, Caso{"0z", "10"}, Caso{" 0Y ", "0Z"}})
        EXPECT_EQ(IncrementeNumeratoreSpec(QString::fromLatin1(c.corrente)),
                  QString::fromLatin1(c.successivo))
            << c.corrente;
    msgs.expect("Codici Spec1 esauriti", 1);
    EXPECT_EQ(IncrementeNumeratoreSpec(QStringLiteral("ZZ")), "");
}

class VariantiArriviTest : public ServicesTest {};

TEST_P(VariantiArriviTest, NextIdFollowsTheHighestInByteOrder) {
    EXPECT_EQ(CreaIdSpec1(conn(), "x"), "01");
    struct Caso {
        QStringList ids;
        const char* atteso;
    };
    for (const Caso& c : {Caso{{"01", "02"}, "03"}, Caso{{"09", "0A"}, "0B"}, Caso{{"0Z", "10", "0A"}, "11"},
                          Caso{{"ZY", "A0", "9Z"}, "ZZ"}}) {
        // The cases share ids such as 0A, so each needs the table empty before its own rows go in.
        exec("DELETE FROM SPEC2");
        int n = 0;
        for (const QString& id : c.ids)
            exec("INSERT INTO SPEC2 (SP2_ID,SP2_DESCRIZIONE) VALUES (?,?)", {id, QString::number(++n)});
        EXPECT_EQ(CreaIdSpec2(conn(), "x"), QString::fromLatin1(c.atteso)) << c.ids.join(',').toStdString();
    }
}

TEST_P(VariantiArriviTest, IdOfADescription) {
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('01','S'),('02','L''estate')");
    EXPECT_EQ(CodiceSp1(conn(), "S"), "01");
    EXPECT_EQ(CodiceSp1(conn(), "L'estate"), "02");
    EXPECT_EQ(CodiceSp1(conn(), ""), "");
    // A description that is not found gives an empty id and a message, while the empty description
    // above scripts none.
    msgs.expect(") in CodiceSp1", 1);
    EXPECT_EQ(CodiceSp1(conn(), "XL"), "");
    msgs.expect(") in CodiceSp2", 1);
    EXPECT_EQ(CodiceSp2(conn(), "S"), "");
}

TEST_P(VariantiArriviTest, FindOrCreateTakesTheNextIdTheKeyAccepts) {
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('01','S')");
    // Starts as the opposite of the expected result, so the check shows that the call itself sets
    // the flag.
    bool creato = true;
    EXPECT_EQ(trovaOCreaVariante(conn(), 1, "s", creato).id, "01");
    EXPECT_FALSE(creato);
    EXPECT_EQ(trovaOCreaVariante(conn(), 1, "M", creato).id, "02");
    EXPECT_TRUE(creato);
    // The key is case-blind while MAX reads bytes: after 0a comes 0b, which
    // the key refuses beside 0B; the next id is taken.
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('0a','X'),('0B','Y')");
    EXPECT_EQ(trovaOCreaVariante(conn(), 1, "L", creato).id, "0c");
    EXPECT_TRUE(creato);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SPEC1 WHERE SP1_DESCRIZIONE='L'"), 1);
    // No id left.
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('zz','fuori')");
    // By bytes zz is the highest id and counts as ZZ, so there is no successor. The message comes
    // first, then the exception, and no value is returned.
    msgs.expect("Codici Spec1 esauriti", 1);
    EXPECT_THROW(trovaOCreaVariante(conn(), 1, "XL", creato), RuntimeError);
}

// A file's text names the value with that description, else the one with
// that id: the shop's "Medium" of id M is the supplier's "M"; a text that
// names neither is a new value.
TEST_P(VariantiArriviTest, ATextNamesTheValueOfItsDescriptionOrItsId) {
    exec("INSERT INTO SPEC1 (SP1_ID,SP1_DESCRIZIONE) VALUES ('S','Small'),('M','Medium'),('L','S')");
    const struct {
        const char* testo;
        const char* id;
        const char* descrizione;
    } casi[] = {{"Medium", "M", "Medium"}, {"medium", "M", "Medium"}, {"M", "M", "Medium"}, {" m ", "M", "Medium"},
                // A description comes before an id.
                {"S", "L", "S"},
                {"XL", "", ""},
                {"", "", ""}};
    for (const auto& c : casi) {
        const ValoreVariante v = cercaVariante(conn(), 1, QString::fromLatin1(c.testo));
        EXPECT_EQ(v.id.trimmed(), QString::fromLatin1(c.id)) << c.testo;
        EXPECT_EQ(v.descrizione, QString::fromLatin1(c.descrizione)) << c.testo;
    }
    EXPECT_EQ(descrizioneVariante(conn(), 1, "M"), "Medium");
    bool creato = true;
    // M matches no description here but is the id of Medium, so no row is added and the count
    // stays at three.
    EXPECT_EQ(trovaOCreaVariante(conn(), 1, "M", creato).descrizione, "Medium");
    EXPECT_FALSE(creato);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SPEC1"), 3);
}

BN_ON_BOTH_ENGINES(VariantiArriviTest);

} // namespace
} // namespace bn::test
