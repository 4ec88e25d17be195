/*
 * Lets tests issue electronic invoices against a real database without opening a window. The
 * fixture fills the shop's globals, VAT codes and payment types, then installs scripted windows
 * that hold a real invoice model. When the issuing code needs customer or order data, the scripted
 * dialog records the request and takes the next answer from a queue, so a test must queue its
 * answers before it starts the issuing. The globals are saved when the fixture is built and put
 * back when it is destroyed, after the windows have been released in TearDown.
 */
#pragma once

#include "einvoice/EmissioneFE.h"
#include "einvoice/TabelleFE.h"

#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "core/IniFile.h"
#include "tests/support/ServicesFixture.h"

#include <deque>

namespace bn::fe::test {

// The dialog as a test answers it: each show takes the next answer and
// records what it was shown; the order panel is preset from the model as
// the real one does.
class DialogoFinto : public DialogoDatoFE {
public:
    // One answer to one show of the dialog. Left at its defaults it confirms with every field
    // empty; Risposta{false} cancels.
    struct Risposta {
        bool ok = true;
        QString destinazione{}, pec{};
        // Order panel: keep the presets, or type these.
        bool tieniPreset = false;
        int tipo = 0;
        QString numero{};
        QDate data{};
        QString commessa{}, cup{}, cig{};
    };
    // Used from the front, one for each show, whichever of the two panels is shown.
    std::deque<Risposta> risposte;
    QStringList mostrati;
    // A function rather than a reference, so the model is looked up at the moment the order panel
    // is shown. It must be set before ShowOrdine, as calling an empty std::function throws.
    std::function<FatturaElettronicaXml&()> modello;

    // The request is recorded before an answer is taken, so an unexpected show still leaves its
    // trace in mostrati. Destination and PEC are copied out of the answer because a later
    // ShowOrdine replaces m_r as a whole; the issuing code can then still read what was given
    // here.
    void ShowPecDest(const QString& d, const QString& p, const QString& cliente, const QString& msg) override {
        mostrati << QStringLiteral("destinazione|%1|%2|%3|%4").arg(d, p, cliente, msg);
        prossima();
        m_dest = m_r.destinazione;
        m_pec = m_r.pec;
    }
    void ShowOrdine(const QString& cliente, const QString& msg) override {
        const PresetOrdine p = presetOrdine(*modello().FatturaElettronicaBody->DatiGenerali, 0);
        mostrati << QStringLiteral("ordine|%1|%2|offerto %3 %4 %5 %6 %7 %8")
                        .arg(cliente, msg, QString::number(p.tipo), p.numero,
                             p.data.toString(QStringLiteral("yyyy-MM-dd")), p.commessa, p.cup, p.cig);
        prossima();
        // The presets go into m_r because the getters below read the order fields from there.
        if (m_r.tieniPreset) {
            m_r.tipo = p.tipo;
            m_r.numero = p.numero;
            m_r.data = p.data;
            m_r.commessa = p.commessa;
            m_r.cup = p.cup;
            m_r.cig = p.cig;
        }
    }
    // The caller learns the outcome from this text alone: "OK" when confirmed, empty when
    // cancelled.
    QString Tag() const override { return m_r.ok ? QStringLiteral("OK") : QString(); }
    QString txDestinazione() const override { return m_dest; }
    QString txPEC() const override { return m_pec; }
    int opTipoOrdine() const override { return m_r.tipo; }
    QString txNumeroDoc() const override { return m_r.numero; }
    QDate dpDataDocumento() const override { return m_r.data; }
    QString txCodiceCommessaConvenzione() const override { return m_r.commessa; }
    QString txCodiceCUP() const override { return m_r.cup; }
    QString txCodiceCIG() const override { return m_r.cig; }

private:
    void prossima() {
        // front() on an empty deque is undefined, so an unscripted show is handled here.
        // ADD_FAILURE marks the test as failed without stopping it, and the cancelled answer lets
        // the issuing code run to its end.
        if (risposte.empty()) {
            ADD_FAILURE() << "a dialog nobody expected";
            m_r = Risposta{false};
            return;
        }
        m_r = risposte.front();
        risposte.pop_front();
    }
    Risposta m_r;
    QString m_dest, m_pec;
};

// The windows of the issuing without a screen: the model with its full
// validation, the scripted dialog, and a count of the refused invoices shown.
class FinestreFinte : public FinestreFE {
public:
    FinestreFinte() {
        // The lambda keeps the address of this object, which must therefore stay where it is; the
        // fixture holds it on the heap and moves only the owning pointer.
        dialogo.modello = [this]() -> FatturaElettronicaXml& { return FE(); };
    }
    DialogoDatoFE& frmDatoFe() override { return dialogo; }
    // Only counted: the dialog stays alive, so the answers still queued and the record of shows
    // survive an unload.
    void scaricaDatoFe() override { ++scaricato; }
    FatturaElettronicaXml& FE() override { return modello.fattura(); }
    void ClearFE() override { modello.Clear(); }
    void mostraFatturaConErrori() override {
        ++mostrata;
        // Keeps the errors of the latest refusal as "field: description" text, copied out before
        // the model that owns them is cleared.
        erroriMostrati.clear();
        for (const auto& e : *modello.fattura().Errors)
            erroriMostrati << e->Field + QStringLiteral(": ") + e->Description;
        // Closing the window discards the model.
        modello.Clear();
    }

    DialogoFinto dialogo;
    ModelloSenzaFinestra modello;
    int scaricato = 0;
    int mostrata = 0;
    QStringList erroriMostrati;
};

// The store record's globals, put back after each test.
class StoreGuard {
public:
    // Copies the values as they stand when the guard is built, so it must exist before anything
    // changes them. A further global that tests change needs a line here, one in the destructor
    // and a member.
    StoreGuard()
        : m_abil(gAzFEAbil), m_cf(gAzCF), m_piva(gAzPartitaIva), m_rs(gRagioneSociale), m_reg(gAzRegimeFiscale),
          m_prov(gAzProvinciaREA), m_rea(gAzNumeroREA), m_cap(gAzCapitaleSoc), m_su(gAzSocioUnico),
          m_liq(gAzLiquidazione), m_ind(gAzSedeIndirizzo), m_sedeCap(gAzSedeCAP), m_com(gAzSedeComune),
          m_sedeProv(gAzSedeProvincia) {}
    ~StoreGuard() {
        gAzFEAbil = m_abil;
        gAzCF = m_cf;
        gAzPartitaIva = m_piva;
        gRagioneSociale = m_rs;
        gAzRegimeFiscale = m_reg;
        gAzProvinciaREA = m_prov;
        gAzNumeroREA = m_rea;
        gAzCapitaleSoc = m_cap;
        gAzSocioUnico = m_su;
        gAzLiquidazione = m_liq;
        gAzSedeIndirizzo = m_ind;
        gAzSedeCAP = m_sedeCap;
        gAzSedeComune = m_com;
        gAzSedeProvincia = m_sedeProv;
    }

private:
    bool m_abil;
    QString m_cf, m_piva, m_rs, m_reg, m_prov, m_rea;
    // Share capital; the postal code of the registered office is m_sedeCap.
    Currency m_cap;
    bool m_su, m_liq;
    QString m_ind, m_sedeCap, m_com, m_sedeProv;
};

// A customer record ready to insert. The fields are QVariant so that a test can store NULL by
// leaving one empty, as pec is by default.
struct Cliente {
    QString codice = QStringLiteral("C1");
    QVariant fatele = 1;
    QVariant iduni = QStringLiteral("ABCDEFG");
    QVariant pec{};
    QVariant sesso = QStringLiteral("A");
    QVariant cognome = QStringLiteral("Rossi");
    QVariant nome = QStringLiteral("Mario");
    QVariant piva = QStringLiteral("01234567890");
    QVariant codfisc = QStringLiteral("RSSMRA80A01H501U");
    QVariant resfisc = QStringLiteral("IT");
};

// A database with the store of an e-invoicing shop, its VAT codes and
// payment types, and the scripted windows.
class EmissioneTest : public bn::test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ImpostaIniApp();
        InstallaTabelleFE(gDataPath);
        write(cfg::RDC::FatturaSenzaScontrino, QStringLiteral("0"));
        gAzFEAbil = true;
        gAzCF = QStringLiteral("01234567890");
        gAzPartitaIva = QStringLiteral("01234567890");
        gRagioneSociale = QStringLiteral("Bottega Verdi srl");
        gAzRegimeFiscale = QStringLiteral("RF01");
        gAzProvinciaREA = QStringLiteral("MI");
        gAzNumeroREA = QStringLiteral("123456");
        gAzCapitaleSoc = Currency::fromInt(10000);
        gAzSocioUnico = true;
        gAzLiquidazione = false;
        gAzSedeIndirizzo = QStringLiteral("Via Roma 1");
        gAzSedeCAP = QStringLiteral("20100");
        gAzSedeComune = QStringLiteral("Milano");
        gAzSedeProvincia = QStringLiteral("MI");
        auto f = std::make_unique<FinestreFinte>();
        // The plain pointer is taken before ownership moves away. It is good only as long as these
        // windows stay installed.
        fin = f.get();
        setFinestreFE(std::move(f));
        // The table is emptied first, so the tests know exactly which codes exist and the fixed
        // keys below cannot clash with rows already there.
        exec(QStringLiteral("DELETE FROM IVA"));
        const struct {
            int codice;
            const char* descrizione;
            double aliquota;
            // Codes with a rate have no nature, while the two at zero carry one (N4, N3.1), which
            // is how the invoice format tells why no VAT is charged.
            const char* natura;
        } iva[] = {{22, "Iva 22%", 22, ""}, {10, "Iva 10%", 10, ""}, {4, "Iva 4%", 4, ""},
                   {90, "Esente art. 10", 0, "N4"}, {91, "Non imponibile art. 8", 0, "N3.1"}};
        for (const auto& v : iva)
            exec(QStringLiteral("INSERT INTO IVA (IV_CODICE, IV_DESCRIZIONE, IV_ALIQUOTA, IV_NATURA) VALUES (?,?,?,?)"),
                 {v.codice, QString::fromUtf8(v.descrizione), v.aliquota, QString::fromUtf8(v.natura)});
        exec(QStringLiteral("DELETE FROM RDC_TOTALI"));
        // 0 is the till's first payment key, cash in every shop.
        const struct {
            int id;
            const char* descrizione;
            const char* mpfe;
            int giorni;
        } tot[] = {{0, "CONTANTI", "MP01", 0},
                   {1, "CONTANTI", "MP01", 0},
                   {2, "BANCOMAT", "MP08", 0},
                   {3, "BONIFICO", "MP05", 30}};
        for (const auto& t : tot)
            exec(QStringLiteral("INSERT INTO RDC_TOTALI (TOT_ID, TOT_DESCRIZIONE, TOT_MPFE, TOT_GIORNI) VALUES (?,?,?,?)"),
                 {t.id, QString::fromUtf8(t.descrizione), QString::fromUtf8(t.mpfe), t.giorni});
    }
    void TearDown() override {
        // Destroys the scripted windows while the base fixture is still up; fin must not be used
        // after this.
        setFinestreFE(nullptr);
        ServicesTest::TearDown();
    }

    // Values are bound by position, so a new column needs a name, a question mark and a value at
    // the same place. The address has a blank at both ends, which lets a test see whether it
    // reaches the file trimmed.
    void cliente(const Cliente& c) {
        exec(QStringLiteral("INSERT INTO CLIFOR (CF_CODPV, CF_CODICE, CF_FATELE, CF_IDUNI, CF_PEC, CF_SESSO, CF_COGNOME, "
                            "CF_NOME, CF_CF_PIVA, CF_CODFISC, CF_RESFISC, CF_INDIRIZZO, CF_CAP, CF_CITTA, CF_PROVINCIA, "
                            "CF_NAZIONE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {bn::test::kNegozio, c.codice, c.fatele, c.iduni, c.pec, c.sesso, c.cognome, c.nome, c.piva, c.codfisc,
              c.resfisc, QStringLiteral(" Via Verdi 2 "), QStringLiteral("00100"), QStringLiteral("Roma"),
              QStringLiteral("RM"), QStringLiteral("IT")});
    }

    // Looked up through the windows at each call; fetch it again after a ClearFE rather than keep
    // the reference.
    FatturaElettronicaHeader& header() { return *fin->FE().FatturaElettronicaHeader; }
    DatiGeneraliType& generali() { return *fin->FE().FatturaElettronicaBody->DatiGenerali; }

    // The return value and emetti are separate results, and a test normally looks at both. With
    // idVendita left at 0 no saved sale is named.
    bool check(const QString& codCliente, bool& emetti, int32_t idVendita = 0, bool ignora = false) {
        return CheckDatiFE(conn(), bn::test::kNegozio, codCliente, QStringLiteral("Emissione documento"), emetti,
                           idVendita, ignora);
    }

    StoreGuard m_store;
    FinestreFinte* fin = nullptr;
};

} // namespace bn::fe::test
