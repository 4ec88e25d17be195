#include "einvoice/ControlloFE.h"

#include "einvoice/TabelleFE.h"
#include "tests/einvoice/FattureDiProva.h"
#include "tests/einvoice/SupportoFE.h"

#include "tests/support/ScriptedMessages.h"
#include "tests/support/SettingsFixture.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{\n";
    for (const QString& s : l)
        *os << "  " << s.toStdString() << "\n";
    *os << "}";
}

namespace bn::fe {
namespace {

Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

class PaginaFinta : public PaginaErroriFE {
public:
    void aggiungiRigaErrore(const QString& campo, const QString& descrizione) override {
        righe << campo + QStringLiteral(" | ") + descrizione;
    }
    void mostraPaginaErrori() override {}
    void svuotaRigheErrori() override { righe.clear(); }
    QStringList righe;
};

QStringList elenco(const DataErrors& errori) {
    QStringList r;
    for (const auto& e : errori) {
        r << e->Field + QStringLiteral(" | ") + e->Description;
        EXPECT_EQ(e->LineNumber, 0) << e->Field.toStdString();
    }
    return r;
}

class Controllo : public bn::test::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        InstallaTabelleFE(dataFolder());
        m_fe = std::make_unique<FatturaElettronicaXml>();
    }
    FatturaElettronicaXml& fe() { return *m_fe; }

    std::unique_ptr<FatturaElettronicaXml> m_fe;
};

// ---- the field check ----

struct CasoValore {
    const char* nome;
    ValoreFE valore;
    bool richiesto;
    int min, max;
    const char* tipo; // "N", "A", "D", a fixed value, or "@lista" for colTipoDocumento
    const char* atteso; // the message, or "" for a pass
};

TEST_F(Controllo, CheckValueByKind) {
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
        ControlloFE controllo;
        const TipoFE tipo = QLatin1String(c.tipo) == QLatin1String("@") ? TipoFE(colTipoDocumento)
                                                                         : TipoFE(QString::fromLatin1(c.tipo));
        const bool esito = controllo.CheckValue(QStringLiteral("X.Campo"), c.valore, c.richiesto, c.min, c.max, tipo);
        const QString atteso = QString::fromUtf8(c.atteso);
        const QStringList errori = elenco(*controllo.errori());
        if (atteso.isEmpty()) {
            EXPECT_TRUE(esito) << c.nome;
            EXPECT_TRUE(errori.isEmpty()) << c.nome << ": " << errori.join(QLatin1Char('/')).toStdString();
        } else {
            EXPECT_FALSE(esito) << c.nome;
            EXPECT_EQ(errori, QStringList{QStringLiteral("X.Campo | ") + atteso}) << c.nome;
        }
    }
}

TEST_F(Controllo, CheckValueFailureIsARefusalWithItsBox) {
    bn::test::ScriptedMessages box;
    box.expect(QStringLiteral(") nella procedura CheckValue"), mb::OK);
    ControlloFE controllo;
    EXPECT_FALSE(controllo.CheckValue(QStringLiteral("X.Nazione"), QStringLiteral("IT"), true, 2, 2,
                                      TipoFE(std::shared_ptr<StringEnumCollection>())));
    ASSERT_EQ(controllo.errori()->Count(), 1);
    EXPECT_EQ(controllo.errori()->Item(1)->Field, QStringLiteral("X.Nazione"));
    EXPECT_TRUE(box.texts().value(0).startsWith(QStringLiteral("Errore 91: ")));
}

} // namespace
} // namespace bn::fe
