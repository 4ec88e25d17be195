#include "cash/VerificaIncassi.h"

#include "shell/AreaRights.h"
#include "tests/support/ServicesFixture.h"

namespace bn::test {
namespace {

using Esito = VerificaIncassi::Esito;

// Documents and cash rows of this store (NEG1) and of another store.
class VerificaIncassiTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_admin = gOpAdmin;
        gOpAdmin = true;
        exec(QStringLiteral("INSERT INTO OPERATORI (OP_USERNAME, OP_ADMIN) VALUES ('MARIO', ?)"), {true});
    }
    void TearDown() override {
        gOpAdmin = m_admin;
        ServicesTest::TearDown();
    }

    // A document: its total, its eight VAT slots (the rest 0), and cash rows.
    void documento(const QString& negozio, int id, const QVariant& numero, double totale,
                   const QList<double>& slot, const QList<double>& cassa) {
        QVariantList valori{negozio, id, numero, QDateTime(QDate(2026, 3, 9), QTime(15, 30)), totale};
        for (int i = 0; i < 8; ++i)
            valori << (i < slot.size() ? slot[i] : 0.0);
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (TV_CODPV, TV_ID, TV_NUMDOC, TV_DATDOC, TV_TOTALEDOCUMENTO, "
                            "TV_TOTAL0, TV_TOTAL1, TV_TOTAL2, TV_TOTAL3, TV_TOTAL4, TV_TOTAL5, TV_TOTAL6, TV_TOTAL7) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             valori);
        for (double importo : cassa)
            exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN, CA_DOCUM) "
                                "VALUES (?, 'V', 1, ?, ?, 'vendita')"),
                 {negozio, importo, id});
    }
    // The balancing rows the check wrote, in a form alike on both engines.
    QStringList aggiunte() {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT * FROM CASSA WHERE CA_DOCUM<>'vendita' ORDER BY CA_ID_VEN"), conn(),
                db::cursortype::ForwardOnly, db::locktype::ReadOnly);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            const auto data = [&](const char* c) {
                return rs.dateTime(QString::fromLatin1(c)).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            };
            out << QStringList{rs.text(QStringLiteral("CA_CODPV")), QString::number(rs.integer(QStringLiteral("CA_ID_VEN"))),
                               rs.text(QStringLiteral("CA_TIPO")), QString::number(rs.integer(QStringLiteral("CA_TOTALE"))),
                               rs.text(QStringLiteral("CA_DOCUM")), rs.currency(QStringLiteral("CA_IMPORTO")).toDecimalText(),
                               data("CA_DATA"), data("CA_SCADENZA"), data("CA_U_MOD"),
                               rs.flag(QStringLiteral("CA_PAGATO")) ? QStringLiteral("pagato") : QStringLiteral("-")}
                       .join(QLatin1Char('|'));
        }
        return out;
    }
    QString totale(const QString& negozio, int id) {
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT TV_TOTALEDOCUMENTO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?"),
                conn(), db::cursortype::ForwardOnly, db::locktype::ReadOnly, {negozio, id});
        return rs.currency(QStringLiteral("TV_TOTALEDOCUMENTO")).toDecimalText();
    }
    Esito verifica(int& righe) { return VerificaIncassi(conn()).esegui(righe); }

    bool m_admin = false;
};

TEST_P(VerificaIncassiTest, BalancingRowsForThisStoresDocuments) {
    const struct {
        int id;
        QVariant numero;
        double totale;
        QList<double> slot;
        QList<double> cassa;
        const char* totaleDopo;
        const char* aggiunta; // "" when no row is added
    } casi[] = {
        {1, 10, 100, {60, 40}, {30, 50}, "100", "NEG1|1|V|0|Scontrino 10|20|2026-03-09 00:00|2026-03-09 00:00|2026-03-09 00:00|pagato"},
        {2, 11, 50, {50}, {30, 30}, "50", "NEG1|2|V|0|Scontrino 11|-10|2026-03-09 00:00|2026-03-09 00:00|2026-03-09 00:00|pagato"},
        {3, 12, 70, {70}, {}, "70", ""},                      // no cash rows: none added
        {4, 13, 99, {50, 0, 0, 30}, {80}, "80", ""},           // total corrected first
        {5, 14, 25, {10, 0, 0, 0, 0, 15}, {25}, "25", ""},     // slots 4-7 count
        {6, QVariant(), 10, {10}, {4}, "10", "NEG1|6|V|0|Scontrino 0|6|2026-03-09 00:00|2026-03-09 00:00|2026-03-09 00:00|pagato"},
        {7, 16, 0.3, {0.1, 0.2}, {0.1, 0.2}, "0.3", ""},       // binary fractions are no difference
    };
    QStringList attese;
    for (const auto& c : casi) {
        documento(kNegozio, c.id, c.numero, c.totale, c.slot, c.cassa);
        if (*c.aggiunta) attese << QString::fromUtf8(c.aggiunta);
    }
    // Another store: differences of its own, left alone, and a cash row
    // that names document 1 of that store.
    documento(QStringLiteral("NEG2"), 101, 90, 100, {70}, {10});
    exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_IMPORTO, CA_ID_VEN, CA_DOCUM) "
                        "VALUES ('NEG2', 'V', 1, 10, 1, 'vendita')"));

    int righe = -1;
    EXPECT_EQ(verifica(righe), Esito::Fatta);
    EXPECT_EQ(righe, attese.size());
    EXPECT_EQ(aggiunte(), attese);
    for (const auto& c : casi)
        EXPECT_EQ(totale(kNegozio, c.id), QString::fromUtf8(c.totaleDopo)) << c.id;
    EXPECT_EQ(totale(QStringLiteral("NEG2"), 101), QStringLiteral("100"));

    // A second run finds nothing more to do.
    EXPECT_EQ(verifica(righe), Esito::Fatta);
    EXPECT_EQ(righe, 0);
    EXPECT_EQ(aggiunte(), attese);
}

// A split-payment document (chargeability "S") totals its goods with their
// VAT, which the customer does not pay: its cash rows make up the total less
// that VAT, and only what is missing of that is balanced.
TEST_P(VerificaIncassiTest, ASplitPaymentDocumentIsPaidWithoutItsVat) {
    const struct {
        int id;
        QList<double> cassa;
        const char* aggiunta;
    } casi[] = {
        {1, {4.69}, ""},
        {2, {4}, "NEG1|2|V|0|Scontrino 2|0.69|2026-03-09 00:00|2026-03-09 00:00|2026-03-09 00:00|pagato"},
    };
    QStringList attese;
    for (const auto& c : casi) {
        documento(kNegozio, c.id, c.id, 5.5, {2, 3.5}, c.cassa);
        exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_ESIGIVA='S', TV_TOTIVA0=0.18, TV_TOTIVA1=0.63 WHERE "
                            "TV_ID=?"),
             {c.id});
        if (*c.aggiunta) attese << QString::fromUtf8(c.aggiunta);
    }
    int righe = -1;
    EXPECT_EQ(verifica(righe), Esito::Fatta);
    EXPECT_EQ(aggiunte(), attese);
    for (const auto& c : casi) EXPECT_EQ(totale(kNegozio, c.id), QStringLiteral("5.5")) << c.id;
}

TEST_P(VerificaIncassiTest, OnlyAdministratorsAsTheTableSaysNow) {
    documento(kNegozio, 1, 10, 100, {100}, {30});
    int righe = -1;
    // The login said administrator, but the right was taken away since.
    exec(QStringLiteral("UPDATE OPERATORI SET OP_ADMIN=0"));
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    EXPECT_EQ(verifica(righe), Esito::NonAbilitato);
    gOpAdmin = false;
    exec(QStringLiteral("UPDATE OPERATORI SET OP_ADMIN=?"), {true});
    msgs.expect(QStringLiteral("Funzione non abilitata per l'operatore"), mb::OK);
    EXPECT_EQ(verifica(righe), Esito::NonAbilitato);
    EXPECT_EQ(righe, 0);
    EXPECT_TRUE(aggiunte().isEmpty());
}

TEST_P(VerificaIncassiTest, AFailureLeavesNothingHalfDone) {
    documento(kNegozio, 1, 10, 99, {100}, {30});
    // The cash table refuses every insert: the corrected total goes back too.
    exec(QStringLiteral("ALTER TABLE CASSA RENAME TO CASSA_VECCHIA"));
    exec(QStringLiteral("CREATE TABLE CASSA (CA_CODPV VARCHAR(10), CA_ID_VEN INTEGER, CA_IMPORTO NUMERIC(19,4))"));
    exec(QStringLiteral("INSERT INTO CASSA SELECT CA_CODPV, CA_ID_VEN, CA_IMPORTO FROM CASSA_VECCHIA"));
    msgs.expect(QStringLiteral("cmdVerifica_Click"), mb::OK);
    int righe = -1;
    EXPECT_EQ(verifica(righe), Esito::Errore);
    EXPECT_EQ(righe, 0);
    EXPECT_EQ(totale(kNegozio, 1), QStringLiteral("99"));
}

BN_ON_BOTH_ENGINES(VerificaIncassiTest);

} // namespace
} // namespace bn::test
