// The deferred invoice of receipts as the till stored them: one with a
// discount on the subtotal, paid in cash, one sold on credit. The invoice is
// issued; its electronic lines add up, rate by rate, to its summary, its
// payment says what was paid and what is owed and when; the printed
// invoice's lines add up to its total and its payments are those of the
// receipts. On both engines, through the issuing the program installs.
#include "cash/FatturaDifferita.h"

#include "core/CommonHelpers.h"
#include "core/StampeDocumenti.h"
#include "documents/CampiDocumento.h"
#include "shell/AreaRights.h"
#include "einvoice/CorpoFE.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestClock.h"

#include <cmath>
#include <map>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

class FatturaDifferitaScontiTest : public EmissioneTest {
protected:
    void SetUp() override {
        // Kept before a skip, so that the skipped test puts back what was there.
        m_servizi = serviziFatturaElettronica();
        m_stampe = stampeDocumenti();
        m_admin = gOpAdmin;
        EmissioneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Clock::setFixed(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
        stampeDocumenti().fattura = [](db::Connection&, int32_t, bool) {};
        gOpAdmin = true;
        gFormatoValuta = QStringLiteral("#,##0.00");
        // As start-up installs them.
        serviziFatturaElettronica().checkDatiFE = [](db::Connection& c, const QString& codPV,
                                                     const QString& codice, const QString& titolo, bool& emetti) {
            return CheckDatiFE(c, codPV, codice, titolo, emetti, 0, false);
        };
        serviziFatturaElettronica().emettiFatturaElettronica = [](db::Connection& c, int64_t id,
                                                                  const QList<RiferimentoDDT>&, QString&) {
            EmettiFatturaElettronica(c, static_cast<int32_t>(id), false);
            return true;
        };
        Cliente c;
        cliente(c);

        // Receipt 3: pasta 1,29 at 10 %, wine 7,90 at 22 %, 0,50 off the
        // subtotal shared 0,07 and 0,43; 8,69 paid in cash.
        scontrino(1, 3, "8.69", {{10, 10, "1.22", "0.11"}, {22, 22, "7.47", "1.35"}});
        riga(1, 1, "A", "PASTA", 1, "1.29", "0", "1.29", "1.22", 10);
        riga(1, 2, "A", "VINO", 1, "7.90", "0", "7.90", "7.47", 22);
        riga(1, 3, "S", "SUBTOTALE", 0, "9.19", "-0.50", "0", nullptr, -1);
        cassa(1, 0, "8.69", true, QDate(2024, 3, 9));
        // Receipt 4: a pot of 5,39 at 22 % on credit, due in thirty days.
        scontrino(2, 4, "5.39", {{22, 22, "5.39", "0.97"}});
        riga(2, 1, "A", "PENTOLA", 1, "5.39", "0", "5.39", "5.39", 22);
        cassa(2, 3, "5.39", false, QDate(2024, 4, 8));
        // The server's identity does not see the ids written above.
        if (!isSqlite()) exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 1000)"));
    }
    void TearDown() override {
        serviziFatturaElettronica() = m_servizi;
        stampeDocumenti() = m_stampe;
        gOpAdmin = m_admin;
        Clock::reset();
        EmissioneTest::TearDown();
    }
    struct Slot {
        int codice;
        double aliquota;
        const char* totale;
        const char* iva;
    };
    void scontrino(int id, int numero, const char* totale, const std::vector<Slot>& slot) {
        QStringList colonne{"TV_CODPV", "TV_ID", "TV_TIPODOC", "TV_NUMDOC", "TV_DATDOC", "TV_CAUSALE",
                            "TV_CF_CODPV", "TV_CLIENTE", "TV_TOTMERCE", "TV_TOTALEDOCUMENTO"};
        QVariantList valori{kNegozio, id, "S", numero, QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "VE", kNegozio,
                            "C1", eur(totale).toDouble(), eur(totale).toDouble()};
        for (size_t n = 0; n < slot.size(); ++n) {
            const QString i = QString::number(n);
            colonne << "TV_CODIVA" + i << "TV_ALIVA" + i << "TV_DESIVA" + i << "TV_TOTAL" + i << "TV_TOTIVA" + i;
            valori << slot[n].codice << slot[n].aliquota << QStringLiteral("Iva") << eur(slot[n].totale).toDouble()
                   << eur(slot[n].iva).toDouble();
        }
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                 .arg(colonne.join(','), QStringList(colonne.size(), QStringLiteral("?")).join(',')),
             valori);
    }
    void riga(int id, int n, const char* tipo, const char* codice, double q, const char* prezzo, const char* sconto,
              const char* totale, const char* netto, int codIva) {
        exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, RV_DESCBREVE, "
                            "RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_NETTO, RV_REPARTO, "
                            "RV_CODIVA, RV_UDM) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'PZ')"),
             {kNegozio, id, n, tipo, codice, codice, codice, q, eur(prezzo).toDouble(), eur(sconto).toDouble(),
              eur(totale).toDouble(), netto ? QVariant(eur(netto).toDouble()) : QVariant(),
              codIva < 0 ? -1 : (codIva == 10 ? 0 : 3), codIva < 0 ? QVariant() : QVariant(codIva)});
    }
    void cassa(int id, int tipo, const char* importo, bool pagato, const QDate& scadenza) {
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, CA_DOCUM, "
                            "CA_DATA, CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_ID_VEN) VALUES (?,'V',?,?,'C1',?,?,?,?,?,?)"),
             {kNegozio, tipo, kNegozio, QStringLiteral("Scontrino %1").arg(id + 2),
              QDateTime(QDate(2024, 3, 9), QTime(11, 0)), eur(importo).toDouble(), QDateTime(scadenza, QTime(0, 0)),
              pagato, id});
    }

    ServiziFatturaElettronica m_servizi;
    StampeDocumenti m_stampe;
    bool m_admin = false;
};

TEST_P(FatturaDifferitaScontiTest, TheInvoiceOfDiscountedReceiptsAddsUpAndSaysWhatIsOwed) {
    msgs.expect(QStringLiteral("Creato documento elettronico in "), mb::OK);
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    EXPECT_TRUE(r.messaggio.isEmpty()) << r.messaggio.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_ID=? AND TV_NOMEFATELE IS NOT "
                                    "NULL"),
                     {static_cast<qlonglong>(r.id)})
                  .toInt(),
              1);

    // The electronic invoice: each rate's lines, in cents as the file
    // writes them, add up to its summary.
    const FatturaElettronicaBody& body = *fin->FE().FatturaElettronicaBody;
    std::map<int, int64_t> righe, riepilogo;
    for (const auto& l : *body.DatiBeniServizi->DettaglioLinee)
        righe[static_cast<int>(l->AliquotaIva)] += std::llround(l->PrezzoTotale.toDouble() * 100);
    for (const auto& s : *body.DatiBeniServizi->DatiRiepilogo)
        riepilogo[static_cast<int>(s->AliquotaIva)] += std::llround(s->ImponibileImporto.toDouble() * 100);
    EXPECT_EQ(riepilogo[22], 1054);
    EXPECT_EQ(riepilogo[10], 111);
    EXPECT_EQ(righe, riepilogo);
    EXPECT_EQ(body.DatiGenerali->DatiGeneraliDocumento->ImportoTotaleDocumento, eur("14.08"));
    // Its payment: the cash paid, and the credit with its own mode and date.
    QStringList pagamenti;
    for (const auto& p : *body.DatiPagamento)
        for (const auto& d : *p->DettaglioPagamento)
            pagamenti << QStringLiteral("%1|%2|%3").arg(d->ModalitaPagamento, d->DataScadenzaPagamento,
                                                        QString::number(d->ImportoPagamento.toDouble(), 'f', 2));
    EXPECT_EQ(pagamenti, (QStringList{"MP01|2024-03-09|8.69", "MP05|2024-04-08|5.39"}));

    // The printed invoice: its lines add up to its total, the discount among
    // them; its payments are the receipts'.
    CampiFattura campi;
    campi.conn = &conn();
    std::map<QString, QString> campiInviati;
    QStringList totaliRighe;
    campi.imposta = [&](const QString& v, const QString& c, vistora::Section*) {
        campiInviati[c] = v;
        if (c == QLatin1String("TOTRIGIVATO") && !v.isEmpty()) totaliRighe << v;
    };
    ASSERT_TRUE(LeggiRecordDocumento(conn(), QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                                     {static_cast<qlonglong>(r.id)}, campi.record));
    ASSERT_TRUE(CaricaRigheDocumento(conn(), kNegozio, static_cast<int32_t>(r.id), campi.righe));
    vistora::Head testa;
    campi.inizio(testa);
    vistora::Body corpo;
    for (bool fine = false; !fine;) campi.rigaCorpo(corpo, fine);
    EXPECT_EQ(totaliRighe, (QStringList{"1,29", "7,90", "-0,50", "5,39"}));
    Currency somma;
    for (const QString& t : totaliRighe) somma += Currency::fromDouble(LeggiNumero(t));
    vistora::Tail coda;
    campi.piedeUltimaPagina(coda);
    EXPECT_EQ(campiInviati["TOTFAT"], QStringLiteral("14,08"));
    EXPECT_EQ(somma, eur("14.08"));
    EXPECT_EQ(campiInviati["IMPORTO0"], QStringLiteral("€ 8,69"));
    EXPECT_EQ(campiInviati["MEZZO0"], QStringLiteral("contanti"));
    EXPECT_EQ(campiInviati["PAGATO0"], QStringLiteral("pagato"));
    EXPECT_EQ(campiInviati["IMPORTO1"], QStringLiteral("€ 5,39"));
    EXPECT_EQ(campiInviati["MEZZO1"], QStringLiteral("bonifico"));
    EXPECT_EQ(campiInviati["SCADENZA1"], QStringLiteral("08/04/2024"));
    EXPECT_EQ(campiInviati["PAGATO1"], QString());
}

// A discount larger than the goods of one rate no longer puts lines and
// summary a rate apart: the invoice of such a receipt is issued.
TEST_P(FatturaDifferitaScontiTest, ALargeSubtotalDiscountIsInvoicedToo) {
    exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
    exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
    exec(QStringLiteral("DELETE FROM CASSA"));
    // 17,48 at 22 % less 5,00: 13,39 (net 10,98).
    scontrino(1, 7, "13.39", {{22, 22, "13.39", "2.41"}});
    riga(1, 1, "A", "PENTOLA", 2, "8.74", "0", "17.48", "13.39", 22);
    riga(1, 2, "S", "SUBTOTALE", 0, "17.48", "-5.00", "0", nullptr, -1);
    cassa(1, 0, "13.39", true, QDate(2024, 3, 9));
    msgs.expect(QStringLiteral("Creato documento elettronico in "), mb::OK);
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    const FatturaElettronicaBody& body = *fin->FE().FatturaElettronicaBody;
    ASSERT_EQ(body.DatiBeniServizi->DettaglioLinee->Count(), 2); // the reference line and the pot
    EXPECT_EQ(std::llround(body.DatiBeniServizi->DettaglioLinee->Item(2)->PrezzoTotale.toDouble() * 100), 1098);
    EXPECT_EQ(body.DatiBeniServizi->DatiRiepilogo->Item(1)->ImponibileImporto, eur("10.98"));
}

// A customer who receives no electronic invoice is told so by the shop
// that issues them.
TEST_P(FatturaDifferitaScontiTest, WithoutAnElectronicInvoiceTheShopIsTold) {
    exec(QStringLiteral("UPDATE CLIFOR SET CF_FATELE=0"));
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    EXPECT_EQ(r.messaggio,
              QStringLiteral("Documento elettronico non emesso: il cliente non riceve fatture elettroniche"));
    gAzFEAbil = false; // a shop without electronic invoices hears nothing of them
    exec(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO=NULL WHERE TV_TIPODOC='S'"));
    EXPECT_TRUE(EmettiFatturaDifferita(conn(), kNegozio, {1, 2}).messaggio.isEmpty());
}

BN_ON_BOTH_ENGINES(FatturaDifferitaScontiTest);

} // namespace
} // namespace bn::fe::test
