// The deferred invoice bills what its receipts sold, as the till stored
// them: a split-payment customer's receipts keep their VAT chargeability, a
// void nets the row it voids, a receipt stored before its rows kept what
// they were paid has its discount shared as the till shares it now, and a
// customer whose data its file could not carry stops it before its number.
// On both engines, through the issuing and the check the program installs.
#include "cash/FatturaDifferita.h"

#include "core/DocumentoFE.h"
#include "core/RighePagate.h"
#include "core/StampeDocumenti.h"
#include "documents/CampiDocumento.h"
#include "einvoice/CorpoFE.h"
#include "sales/RighePagateVendita.h"
#include "shell/AreaRights.h"
#include "tests/einvoice/emissione/SupportoEmissione.h"
#include "tests/support/TestClock.h"

#include <cmath>
#include <map>

namespace bn::fe::test {
namespace {

using bn::test::kNegozio;

Currency eur(const char* s) { return Currency::fromDecimalText(QString::fromLatin1(s)); }

struct Slot {
    int codice;
    const char* totale;
    const char* iva;
};

// A stored row: the columns the till writes.
struct Riga {
    const char* tipo;
    const char* codice;
    double quantita;
    const char* prezzo;
    const char* sconto; // the amount on a subtotal
    const char* totale;
    const char* netto;  // null: stored before rows kept it
    int codIva;
    const char* tipoRiga = "";
};

class FatturaDifferitaVendutoTest : public EmissioneTest {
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
        gNumeratoreFattDiff = 0;
        // As start-up installs them.
        serviziFatturaElettronica().checkDatiFE = [](db::Connection& c, const QString& codPV,
                                                     const QString& codice, const QString& titolo, bool& emetti) {
            return CheckDatiFE(c, codPV, codice, titolo, emetti, 0, false);
        };
        serviziFatturaElettronica().emettiFatturaElettronica = [this](db::Connection& c, int64_t id,
                                                                      const QList<RiferimentoDDT>& ddt, QString&) {
            for (const RiferimentoDDT& d : ddt) generali().DatiDDT->Add(d.numero, d.data);
            EmettiFatturaElettronica(c, static_cast<int32_t>(id), false);
            return true;
        };
        impostaControlloDocumentoFE(&ControllaFatturaEmessaFE);
        installaRighePagate();
        cliente(Cliente{});
        if (!isSqlite()) exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('movimenti_testate', 'tv_id'), 1000)"));
    }
    void TearDown() override {
        impostaRighePagate({});
        impostaControlloDocumentoFE({});
        serviziFatturaElettronica() = m_servizi;
        stampeDocumenti() = m_stampe;
        gOpAdmin = m_admin;
        Clock::reset();
        EmissioneTest::TearDown();
    }

    // A receipt (or, with tipo "D", a delivery note) of C1 of 9 March, its
    // total the sum of its slots, with its chargeability as the till stored it.
    void documento(int id, int numero, const std::vector<Slot>& slot, const QVariant& esigibilita = QVariant(),
                   const char* tipo = "S") {
        QStringList colonne{"TV_CODPV",    "TV_ID",      "TV_TIPODOC",  "TV_NUMDOC",          "TV_DATDOC",
                            "TV_CAUSALE",  "TV_CF_CODPV", "TV_CLIENTE", "TV_TOTALEDOCUMENTO", "TV_ESIGIVA"};
        Currency totale;
        for (const Slot& s : slot) totale += eur(s.totale);
        QVariantList valori{kNegozio, id, tipo, numero, QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "VE",
                            kNegozio, "C1", totale.toDouble(), esigibilita};
        for (size_t n = 0; n < slot.size(); ++n) {
            const QString i = QString::number(n);
            colonne << "TV_CODIVA" + i << "TV_ALIVA" + i << "TV_DESIVA" + i << "TV_TOTAL" + i << "TV_TOTIVA" + i;
            valori << slot[n].codice << static_cast<double>(slot[n].codice) << QStringLiteral("Iva")
                   << eur(slot[n].totale).toDouble() << eur(slot[n].iva).toDouble();
        }
        exec(QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (%1) VALUES (%2)")
                 .arg(colonne.join(','), QStringList(colonne.size(), QStringLiteral("?")).join(',')),
             valori);
    }
    void righe(int id, const std::vector<Riga>& righe) {
        int n = 0;
        for (const Riga& r : righe)
            exec(QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, RV_TIPO, RV_CODART, "
                                "RV_DESCBREVE, RV_DESCRIZIONE, RV_QUANTITA, RV_PREZZO, RV_SCONTO, RV_TOTSCO, RV_NETTO, "
                                "RV_REPARTO, RV_CODIVA, RV_UDM, RV_TIPORIGA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'PZ',?)"),
                 {kNegozio, id, ++n, r.tipo, r.codice, r.codice, r.codice, r.quantita, eur(r.prezzo).toDouble(),
                  eur(r.sconto).toDouble(), eur(r.totale).toDouble(),
                  r.netto ? QVariant(eur(r.netto).toDouble()) : QVariant(), r.codIva < 0 ? -1 : 0,
                  r.codIva < 0 ? QVariant() : QVariant(r.codIva), *r.tipoRiga ? QVariant(r.tipoRiga) : QVariant()});
    }
    void cassa(int id, int tipo, const char* importo) {
        exec(QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_TIPO, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, CA_DOCUM, "
                            "CA_DATA, CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_ID_VEN) VALUES (?,'V',?,?,'C1',?,?,?,?,1,?)"),
             {kNegozio, tipo, kNegozio, QStringLiteral("Scontrino %1").arg(id),
              QDateTime(QDate(2024, 3, 9), QTime(11, 0)), eur(importo).toDouble(),
              QDateTime(QDate(2024, 3, 9), QTime(0, 0)), id});
    }

    // The lines of the e-invoice the issue made: description, quantity,
    // total net of VAT.
    QStringList linee() {
        QStringList out;
        for (const auto& l : *fin->FE().FatturaElettronicaBody->DatiBeniServizi->DettaglioLinee)
            if (l->Quantita != 0)
                out << QStringLiteral("%1|%2|%3").arg(l->Descrizione).arg(static_cast<double>(l->Quantita))
                           .arg(l->PrezzoTotale.toDouble(), 0, 'f', 2);
        return out;
    }
    // Each rate's lines against its summary, in cents as the file writes them.
    void lineeComeRiepilogo() {
        const FatturaElettronicaBody& body = *fin->FE().FatturaElettronicaBody;
        std::map<int, int64_t> righe, riepilogo;
        for (const auto& l : *body.DatiBeniServizi->DettaglioLinee)
            righe[static_cast<int>(l->AliquotaIva)] += std::llround(l->PrezzoTotale.toDouble() * 100);
        for (const auto& s : *body.DatiBeniServizi->DatiRiepilogo)
            riepilogo[static_cast<int>(s->AliquotaIva)] += std::llround(s->ImponibileImporto.toDouble() * 100);
        for (auto& [aliquota, centesimi] : righe)
            EXPECT_LE(std::llabs(centesimi - riepilogo[aliquota]), 1) << "rate " << aliquota;
    }
    bool fileScritto(int64_t id) {
        return !scalar(QStringLiteral("SELECT TV_NOMEFATELE FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                       {static_cast<qlonglong>(id)})
                    .isNull();
    }
    int fatture() { return count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_TIPODOC='F'")); }
    int numero() { return scalar(QStringLiteral("SELECT COALESCE(MAX(NUMFAT), 0) FROM NUMERATORI")).toInt(); }
    void ripulisci() {
        exec(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE"));
        exec(QStringLiteral("DELETE FROM MOVIMENTI_TESTATE"));
        exec(QStringLiteral("DELETE FROM CASSA"));
    }

    ServiziFatturaElettronica m_servizi;
    StampeDocumenti m_stampe;
    bool m_admin = false;
};

// The receipts of a split-payment customer said "NON PAGATO FATTURA" for
// their VAT: so does their invoice, stored, in its file and on its print.
TEST_P(FatturaDifferitaVendutoTest, ASplitPaymentCustomersReceiptsMakeASplitPaymentInvoice) {
    exec(QStringLiteral("UPDATE CLIFOR SET CF_ESIGIVA='S'"));
    // A pot of 10,00 at 22 % (1,80 of VAT) and pasta of 1,29 at 10 %, paid
    // without their VAT; a delivery note of 12,20 at 22 %.
    documento(1, 7, {{22, "10.00", "1.80"}, {10, "1.29", "0.12"}}, "S");
    righe(1, {{"A", "PENTOLA", 1, "10.00", "0", "10.00", "10.00", 22}, {"A", "PASTA", 1, "1.29", "0", "1.29", "1.29", 10}});
    cassa(1, 0, "9.37");
    documento(2, 3, {{22, "12.20", "2.20"}}, QVariant(), "D");
    righe(2, {{"A", "PENTOLA", 1, "12.20", "0", "12.20", "12.20", 22}});
    msgs.expect(QStringLiteral("Creato documento elettronico in "), mb::OK);
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    EXPECT_TRUE(fileScritto(r.id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TV_ESIGIVA FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                     {static_cast<qlonglong>(r.id)})
                  .toString(),
              QStringLiteral("S"));
    QStringList esigibilita;
    for (const auto& s : *fin->FE().FatturaElettronicaBody->DatiBeniServizi->DatiRiepilogo)
        esigibilita << s->EsigibilitaIva;
    EXPECT_EQ(esigibilita, (QStringList{"S", "S"}));
    // The delivery note is owed without its VAT.
    EXPECT_EQ(rows(QStringLiteral("SELECT CA_IMPORTO FROM CASSA WHERE CA_ID_VEN=?"), {static_cast<qlonglong>(r.id)}),
              QStringList{"10"});

    // The print says so beside the documents' note.
    CampiFattura campi;
    campi.conn = &conn();
    QString nota;
    campi.imposta = [&](const QString& v, const QString& c, vistora::Section*) {
        if (c == QLatin1String("NUMSCO")) nota = v;
    };
    ASSERT_TRUE(LeggiRecordDocumento(conn(), QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_ID=?"),
                                     {static_cast<qlonglong>(r.id)}, campi.record));
    vistora::Head testa;
    campi.inizio(testa);
    EXPECT_TRUE(nota.startsWith(QStringLiteral("riepilogativa dei documenti indicati"))) << nota.toStdString();
    EXPECT_TRUE(nota.contains(QStringLiteral("Scissione dei pagamenti (art. 17-ter DPR 633/72)"))) << nota.toStdString();
}

// A customer's receipts of both kinds (the customer became split payment
// between them) are refused before the number, each document named.
TEST_P(FatturaDifferitaVendutoTest, ReceiptsOfBothChargeabilitiesAreRefusedBeforeTheNumber) {
    documento(1, 7, {{22, "10.00", "1.80"}}, "S");
    righe(1, {{"A", "PENTOLA", 1, "10.00", "0", "10.00", "10.00", 22}});
    documento(2, 8, {{22, "12.20", "2.20"}}, "I");
    righe(2, {{"A", "PENTOLA", 1, "12.20", "0", "12.20", "12.20", 22}});
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    EXPECT_EQ(r.esito, EsitoFattura::EsigibilitaDiverse);
    EXPECT_TRUE(r.messaggio.contains(QStringLiteral("Scontrino n. 7 del 09/03/2024: scissione dei pagamenti")))
        << r.messaggio.toStdString();
    EXPECT_TRUE(r.messaggio.contains(QStringLiteral("Scontrino n. 8 del 09/03/2024: esigibilità immediata")))
        << r.messaggio.toStdString();
    EXPECT_EQ(fatture(), 0);
    EXPECT_EQ(numero(), 0);
}

// A void nets the row it voids: the invoice bills what stayed sold, and its
// file is made. A piece taken back with no row of its own left to net stays,
// and the file refuses it before the number.
TEST_P(FatturaDifferitaVendutoTest, AVoidNetsTheRowItVoids) {
    struct Caso {
        const char* nome;
        std::vector<Slot> slot;
        std::vector<Riga> righe;
        QStringList righeFattura; // RV_TIPO|RV_CODART|RV_QUANTITA|RV_TOTSCO after the reference row
        QStringList linee;
        bool emessa = true;
    };
    const std::vector<Caso> casi = {
        {"the wine voided whole",
         {{10, "1.29", "0.12"}},
         {{"A", "PASTA", 1, "1.29", "0", "1.29", "1.29", 10},
          {"A", "VINO", 1, "7.90", "0", "7.90", "7.90", 22},
          {"A", "VINO", -1, "7.90", "0", "-7.90", "-7.90", 22, "ST"}},
         {"A|PASTA|1|1.29"},
         {"PASTA|1|1.17"}},
        {"one bottle of three voided, after a subtotal discount",
         {{22, "15.00", "2.70"}},
         {{"A", "VINO", 3, "7.90", "0", "23.70", "22.50", 22},
          {"A", "VINO", -1, "7.90", "0", "-7.90", "-7.50", 22, "ST"},
          {"S", "SUBTOTALE", 0, "15.80", "-0.80", "0", nullptr, -1}},
         {"A|VINO|2|15.8", "S|SUBTOTALE|0|0"},
         {"VINO|2|12.30"}},
        {"a return of goods the receipt did not sell is still refused",
         {{22, "2.10", "0.38"}},
         {{"A", "VINO", 1, "7.90", "0", "7.90", "7.90", 22}, {"A", "PENTOLA", -1, "5.80", "0", "-5.80", "-5.80", 22}},
         {},
         {},
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ripulisci();
        documento(1, 11, c.slot, "I");
        righe(1, c.righe);
        cassa(1, 0, c.slot[0].totale);
        const int prima = numero();
        if (c.emessa) msgs.expect(QStringLiteral("Creato documento elettronico in "), mb::OK);
        const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1});
        if (!c.emessa) {
            EXPECT_EQ(r.esito, EsitoFattura::FatturaElettronicaNonValida);
            EXPECT_TRUE(r.messaggio.contains(QStringLiteral("righe a quantità negativa"))) << r.messaggio.toStdString();
            EXPECT_EQ(numero(), prima);
            continue;
        }
        ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
        EXPECT_TRUE(fileScritto(r.id));
        QStringList scritte;
        for (const QString& x : rows(QStringLiteral("SELECT RV_TIPO, RV_CODART, RV_QUANTITA, RV_TOTSCO FROM "
                                                    "MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_RIGA>100 ORDER BY RV_RIGA"),
                                     {static_cast<qlonglong>(r.id)}))
            scritte << x;
        EXPECT_EQ(scritte, c.righeFattura);
        EXPECT_EQ(linee(), c.linee);
        lineeComeRiepilogo();
    }
}

// A receipt stored before each row kept what it was paid: its subtotal
// discount, kept on the subtotal row alone, is shared over its goods as
// the till shares it now, beside a receipt that kept its shares.
TEST_P(FatturaDifferitaVendutoTest, AnOldReceiptsDiscountIsSharedAsTheTillSharesItNow) {
    // 8,00 at 22 % and 1,50 at 10 %, 1,00 off: 7,16 and 1,34 as the till
    // shares it, to the cent.
    documento(1, 21, {{22, "7.16", "1.29"}, {10, "1.34", "0.12"}}, "I");
    righe(1, {{"A", "PENTOLA", 1, "8.00", "0", "8.00", nullptr, 22},
              {"A", "PASTA", 1, "1.50", "0", "1.50", nullptr, 10},
              {"S", "SUBTOTALE", 0, "9.50", "-1.00", "0", nullptr, -1}});
    cassa(1, 0, "8.50");
    documento(2, 22, {{22, "5.39", "0.97"}}, "I");
    righe(2, {{"A", "MESTOLO", 1, "5.39", "0", "5.39", "5.39", 22}});
    cassa(2, 0, "5.39");
    msgs.expect(QStringLiteral("Creato documento elettronico in "), mb::OK);
    const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1, 2});
    ASSERT_EQ(r.esito, EsitoFattura::Emessa) << r.messaggio.toStdString();
    EXPECT_TRUE(fileScritto(r.id));
    EXPECT_EQ(linee(), (QStringList{"PENTOLA|1|5.87", "PASTA|1|1.22", "MESTOLO|1|4.42"}));
    lineeComeRiepilogo();
    // The invoice's rows keep the shares for its file made again later.
    EXPECT_EQ(rows(QStringLiteral("SELECT RV_CODART, RV_NETTO FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND RV_TIPO='A' "
                                  "ORDER BY RV_RIGA"),
                   {static_cast<qlonglong>(r.id)}),
              (QStringList{"PENTOLA|7.16", "PASTA|1.34", "MESTOLO|5.39"}));
}

// A customer whose data the file cannot carry stops the invoice before its
// number, the field named; nothing is written.
TEST_P(FatturaDifferitaVendutoTest, ACustomerTheFileCannotCarryStopsTheInvoiceBeforeItsNumber) {
    documento(1, 7, {{22, "12.20", "2.20"}}, "I");
    righe(1, {{"A", "PENTOLA", 1, "12.20", "0", "12.20", "12.20", 22}});
    cassa(1, 0, "12.20");
    const struct {
        const char* nome;
        const char* modifica;
        const char* campo;
    } casi[] = {
        {"a British postcode", "UPDATE CLIFOR SET CF_CAP='SW1A2AA', CF_NAZIONE='GB'", "Cap"},
        {"a foreign private person with no identifier",
         "UPDATE CLIFOR SET CF_SESSO='M', CF_CF_PIVA='', CF_CODFISC='', CF_NAZIONE='GB', CF_IDUNI='XXXXXXX'",
         "CodiceFiscale"},
        {"a VAT number with no country", "UPDATE CLIFOR SET CF_RESFISC=''", "IdPaese"},
        {"a name the file's letters do not hold", "UPDATE CLIFOR SET CF_COGNOME='Dvořák'", "Denominazione"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        exec(QStringLiteral("DELETE FROM CLIFOR"));
        cliente(Cliente{});
        exec(QString::fromUtf8(c.modifica));
        const RisultatoFattura r = EmettiFatturaDifferita(conn(), kNegozio, {1});
        EXPECT_EQ(r.esito, EsitoFattura::FatturaElettronicaNonValida);
        EXPECT_TRUE(r.messaggio.contains(QString::fromLatin1(c.campo))) << r.messaggio.toStdString();
        EXPECT_EQ(fatture(), 0);
        EXPECT_EQ(numero(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_STATO='F'")), 0);
    }
}

BN_ON_BOTH_ENGINES(FatturaDifferitaVendutoTest);

} // namespace
} // namespace bn::fe::test
