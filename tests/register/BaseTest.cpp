/*
 * Pins down what a register driver answers when it overrides nothing, the ground a concrete driver
 * starts from. An empty subclass of Base is called through a table that pairs each operation with
 * its result code or with a refusal by the NonOfferta exception. Separate tests cover barcodes,
 * text queries and the initial state, including the port control, which the driver borrows from
 * its caller. No device is needed: the only port used is a fake whose address is stored and read
 * back.
 */
#include "register/Base.h"

#include "tests/register/RegisterFakes.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace bn::test {
namespace {

// A driver that overrides nothing: the template's own answers.
class Template : public Base {};

// What one call of the template gives: a result code, or "not offered".
struct Answer {
    // Names the failing row in the test output through SCOPED_TRACE; overloads of one operation
    // are told apart by "(long)".
    const char* operation;
    // Takes a Base reference, so the operation is reached through the interface that callers of a
    // driver use.
    std::function<int32_t(Base&)> call;
    std::optional<int32_t> code; // nullopt: NonOfferta
};

TEST(BaseTest, TemplateAnswersEveryOperationOrRefusesItAsNotOffered) {
    // One set of neutral arguments serves the whole table. They are named variables captured by
    // reference because the operations are handed variables, as the front does, and not literals.
    QDateTime d;
    int16_t i16 = 0;
    int32_t i32 = 0;
    Currency c;
    float f = 0;
    QString s;
    QStringList l;
    // Three outcomes are possible: 0 for an operation accepted without doing anything, 300 for one
    // answered as unsupported, and nullopt for one that throws. The two Speciale calls return a
    // variant, turned into a number only to fit the common signature.
    const std::vector<Answer> table = {
        {"AnnullaDocumento", [&](Base& x) { return x.AnnullaDocumento(d, i16, i16, c, s); }, 300},
        {"InviaAperturaPraticaReso", [&](Base& x) { return x.InviaAperturaPraticaReso(d, i16, i16, s); },
         300},
        {"Display", [&](Base& x) { return x.Display(s, s, i16); }, 0},
        {"InviaVarCourtesy", [&](Base& x) { return x.InviaVarCourtesy(s); }, 0},
        {"InviaCourtesy", [&](Base& x) { return x.InviaCourtesy(l); }, 0},
        {"InviaIntestazione", [&](Base& x) { return x.InviaIntestazione(l); }, 0},
        {"InviaConferma", [&](Base& x) { return x.InviaConferma(); }, 0},
        {"PaperEndResume", [&](Base& x) { return x.PaperEndResume(); }, 0},
        {"InviaChiusuraFiscale", [&](Base& x) { return x.InviaChiusuraFiscale(); }, 0},
        {"InviaGiornaleIVA", [&](Base& x) { return x.InviaGiornaleIVA(); }, 0},
        {"InviaTotale", [&](Base& x) { return x.InviaTotale(c, s, i16); }, 0},
        {"InviaSubtotale", [&](Base& x) { return x.InviaSubtotale(c, f); }, 0},
        {"InviaRiga", [&](Base& x) { return x.InviaRiga(f, c, i16, s, c, f); }, 0},
        {"InviaAperturaScontrino", [&](Base& x) { return x.InviaAperturaScontrino(i32); }, 0},
        {"InviaChiusuraScontrino", [&](Base& x) { return x.InviaChiusuraScontrino(i32); }, 0},
        {"InviaAperturaScontrinoNF", [&](Base& x) { return x.InviaAperturaScontrinoNF(i32); }, 0},
        {"InviaChiusuraScontrinoNF", [&](Base& x) { return x.InviaChiusuraScontrinoNF(i32); }, 0},
        {"InviaAperturaCassetto", [&](Base& x) { return x.InviaAperturaCassetto(); }, 0},
        {"InviaCodiceFiscale", [&](Base& x) { return x.InviaCodiceFiscale(s); }, 0},
        {"InviaTesto", [&](Base& x) { return x.InviaTesto(s); }, 0},
        {"InviaRapportoTotali", [&](Base& x) { return x.InviaRapportoTotali(); }, 0},
        {"VerificaRegistratoreConnesso", [&](Base& x) { return x.VerificaRegistratoreConnesso(); }, 0},
        {"ClearDisplay", [&](Base& x) { return x.ClearDisplay(); }, 0},
        {"ImpostaReparti", [&](Base& x) { return x.ImpostaReparti(l); }, 300},
        {"StampaDGFE", [&](Base& x) { return x.StampaDGFE(i32, d, d, i32, i32); }, 300},
        {"RistampaScontrino", [&](Base& x) { return x.RistampaScontrino(d, i16); }, 300},
        // the optional operations and the long forms are not offered
        {"AnnullaDocumento (long)", [&](Base& x) { return x.AnnullaDocumento(d, i16, i16, c, s, s); },
         std::nullopt},
        {"InviaAperturaPraticaReso (long)",
         [&](Base& x) { return x.InviaAperturaPraticaReso(d, i16, i16, s, s); }, std::nullopt},
        {"InviaAperturaScontrino (long)", [&](Base& x) { return x.InviaAperturaScontrino(i32, s); },
         std::nullopt},
        {"AnnullaDocumentoSpeciale", [&](Base& x) { return x.AnnullaDocumentoSpeciale(d, s, s).toInt(); },
         std::nullopt},
        {"InviaAperturaPraticaResoSpeciale",
         [&](Base& x) { return x.InviaAperturaPraticaResoSpeciale(d, s, s).toInt(); }, std::nullopt},
        {"InviaRigaOmaggio", [&](Base& x) { return x.InviaRigaOmaggio(); }, std::nullopt},
        {"ScontoPagare", [&](Base& x) { return x.ScontoPagare(c); }, std::nullopt},
        {"StornoAcconto", [&](Base& x) { return x.StornoAcconto(c); }, std::nullopt},
        {"BuonoMonouso", [&](Base& x) { return x.BuonoMonouso(c); }, std::nullopt},
        {"InviaBarcode", [&](Base& x) { return x.InviaBarcode(s); }, std::nullopt},
    };
    Template driver;
    // A single driver goes through all the rows, so an answer must not depend on the calls made
    // before it.
    for (const Answer& a : table) {
        SCOPED_TRACE(a.operation);
        if (a.code) {
            EXPECT_EQ(a.call(driver), *a.code);
        } else {
            try {
                a.call(driver);
                // Reached only if the call returned; ADD_FAILURE records it and lets the remaining
                // rows run.
                ADD_FAILURE() << "answered instead of refusing";
            } catch (const NonOfferta& e) {
                EXPECT_EQ(e.number(), 438);
                // The refusal must name the operation; the text itself is left open.
                EXPECT_FALSE(e.operazione().isEmpty());
            }
        }
    }
    // The template has no order of totals to give, which it says with an invalid variant, and no
    // serial number, which is an empty string.
    EXPECT_FALSE(driver.GetOrdineTotali().isValid());
    EXPECT_EQ(driver.GetSerialNo(), QString());
}

TEST(BaseTest, BarcodeOfAnyTypeIsNotSupportedByTheTemplate) {
    Template driver;
    int16_t height = 60;
    bool clear = true;
    QString code = QStringLiteral("8001234567890");
    // The last entry is not a linear barcode; the answer is 300 all the same, so the type has no
    // influence on it.
    for (const char* type : {"EAN13", "EAN8", "CODE25", "CODE39", "UPCA", "UPCE", "QR"}) {
        QString t = QString::fromLatin1(type);
        EXPECT_EQ(driver.InviaBarcodeEx(t, height, clear, code), 300) << type;
    }
}

// A query has no result code, so the refusal is carried in the text. Two commands have answers of
// their own, and LASTSCO gives two lines; anything else is echoed before ": ERR NOT_SUPPORTED".
// Case counts: "MAT" gets its special answer with ERR twice, "mat" only the general one, and an
// empty command leaves nothing before the colon.
TEST(BaseTest, QueryAnswersInTheKeyColonValueShapeAndComparesExactly) {
    Template driver;
    const struct {
        const char* command;
        const char* answer;
    } cases[] = {{"MAT", "MAT: ERR ERR NOT_SUPPORTED"},
                 {"LASTSCO", "NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED"},
                 {"mat", "mat: ERR NOT_SUPPORTED"},
                 {"STATO", "STATO: ERR NOT_SUPPORTED"},
                 {"", ": ERR NOT_SUPPORTED"}};
    for (const auto& c : cases) {
        QString command = QString::fromLatin1(c.command);
        EXPECT_EQ(driver.Query(command), QString::fromLatin1(c.answer)) << c.command;
    }
}

// Callers test the port pointer and the two flags before any set-up, so a fresh driver must start
// with null and false, not with undefined values.
TEST(BaseTest, KeepsThePortControlItIsLentAndStartsWithTheFlagsOff) {
    Template driver;
    EXPECT_EQ(driver.CommObj(), nullptr);
    EXPECT_FALSE(driver.fNoTest);
    EXPECT_FALSE(driver.f_silent);
    // The port lives on the test's stack: the driver keeps its address and must not delete it.
    FakeSerialControl port;
    driver.setCommObj(&port);
    EXPECT_EQ(driver.CommObj(), &port);
}

} // namespace
} // namespace bn::test
