#include "app/StartupServices.h"

#include "app/ImportaArriviMagazzino.h"
#include "app/StartupSteps.h"
#include "config/DisplaySeriale.h"
#include "config/StrumentiConfig.h"
#include "config/frmConfig.h"
#include "config/frmUpdate.h"
#include "documents/frmStampaMemoriaFiscale.h"
#include "masterdata/articles/frmCercaArticoli.h"
#include "masterdata/customers/frmBuoniPasto.h"
#include <QEventLoop>
#include "core/StartupSettings.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "components/zurilink/PanelRules.h"
#include "core/SettingsStore.h"
#include "einvoice/ModelloFE.h"
#include "einvoice/TabelleFE.h"
#include "einvoice/EmissioneFE.h"
#include "einvoice/CorpoFE.h"
#include "core/DocumentoFE.h"
#include "einvoice/ui/frmDatoFe.h"
#include "sales/salva/Stadi.h"
#include "core/ProgramState.h"
#include "core/StampeDocumenti.h"
#include "cash/FatturaDifferita.h"
#include "app/AssortimentoMagazzino.h"
#include "app/FinestreArchivio.h"
#include "app/FinestreTerminali.h"
#include "app/SceltaArticolo.h"
#include "cash/frmIncassi.h"
#include "cash/PagineCassa.h"
#include "masterdata/customers/frmCercaCli.h"
#include "masterdata/articles/frmArticoli.h"
#include "masterdata/articles/FinestreArticoli.h"
#include "masterdata/articles/frmNewBarcode.h"
#include "import/articles/frmImportaArticoli.h"
#include "masterdata/articles/frmNumeroBuono.h"
#include "masterdata/customers/frmBuoniSconto.h"
#include "masterdata/customers/ElenchiAnagrafiche.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/frmClienti.h"
#include "masterdata/customers/frmFidelity.h"
#include "sales/DopoSalvataggio.h"
#include "sales/RighePagateVendita.h"
#include "sales/TastiPagamento.h"
#include "sales/frmVendita.h"
#include "reports/lists/frmStampe.h"
#include "warehouse/frmMagazzino.h"
#include "warehouse/orders/FinestreOrdini.h"
#include "warehouse/orders/frmOrdini.h"
#include "reports/statistics/frmStatistiche.h"
#include "shell/AreaRegistry.h"
#include "core/SettingsCatalogue.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "core/services/Numeratore.h"
#include "register/SerialControl.h"

namespace bn {

namespace {

// The table-editor library's object as start-up sees it: the colours and
// the connection string it writes are the library's shared settings, which
// every editor window reads.
class EditorTabelleTabulix : public EditorTabelle {
public:
    void impostaColori(const ColoriEditorTabelle& c) override {
        m_editor.setButtonsColor(c.buttons);
        m_editor.setCancelButtonColor(c.cancelButton);
        m_editor.setDelButtonColor(c.delButton);
        m_editor.setNewButtonColor(c.newButton);
        m_editor.setOKButtonColor(c.okButton);
        m_editor.setTextBackColor(c.textBack);
        m_editor.setTextForeColor(c.textFore);
        m_editor.setTextOnWindowColor(c.textOnWindow);
        m_editor.setWindowColor(c.window);
        m_editor.setWindowEvidColor(c.windowEvid);
    }
    ColoriEditorTabelle colori() const override {
        ColoriEditorTabelle c;
        c.buttons = m_editor.ButtonsColor();
        c.cancelButton = m_editor.CancelButtonColor();
        c.delButton = m_editor.DelButtonColor();
        c.newButton = m_editor.NewButtonColor();
        c.okButton = m_editor.OKButtonColor();
        c.textBack = m_editor.TextBackColor();
        c.textFore = m_editor.TextForeColor();
        c.textOnWindow = m_editor.TextOnWindowColor();
        c.window = m_editor.WindowColor();
        c.windowEvid = m_editor.WindowEvidColor();
        return c;
    }
    void setConnectionString(const QString& cs) override { m_editor.setConnectionString(cs); }
    QString connectionString() const override { return m_editor.ConnectionString(); }

private:
    tabulix::bnvTblMngNL m_editor;
};

ServiziAvvio serviziDelProgramma() {
    ServiziAvvio s;
    s.creaEditorTabelle = [] { return std::make_unique<EditorTabelleTabulix>(); };
    s.caricaTabelleFE = &fe::CaricaTabelleFE;
    // The country and province files come with the program; a shop's own
    // copies in the data folder are kept.
    s.installaTabelleFE = [] {
        if (fe::InstallaTabelleFE(gDataPath))
            fe::CaricaTabelleFE();
    };
    s.initDisplay = [] { return InitDisplay(); };
    // No update service is configured for this installation.
    s.aggiornamentoDisponibile = [](const RichiestaAggiornamento&) { return false; };
    s.mostraAggiornamento = [] {
        frmUpdate f;
        f.ShowUpdate();
    };
    // The configuration's database-only view, a window of its own.
    s.configuraDatabase = [](QWidget*) {
        frmConfig f;
        return f.eseguiSoloDatabase();
    };
    s.checkChiusureAnnuali = [](db::Connection& conn) { CheckChiusureAnnuali(conn); };
    return s;
}

} // namespace

EditorTabelle::~EditorTabelle() = default;

EditorTabelle* gTblManager = nullptr;

ServiziAvvio& serviziAvvio() {
    static ServiziAvvio s = serviziDelProgramma();
    return s;
}

void ripristinaServiziAvvio() {
    serviziAvvio() = serviziDelProgramma();
}

namespace {

QList<QPair<QString, QString>> codiciDi(const std::shared_ptr<fe::StringEnumCollection>& lista) {
    QList<QPair<QString, QString>> out;
    if (!lista) return out;
    for (int i = 1; i <= lista->Count(); ++i) out.append(qMakePair(lista->Item(i)->Key, lista->Item(i)->Description));
    return out;
}

// What the configuration dialog needs of the start-up and of the e-invoice.
void installaServiziConfig() {
    ServiziConfig s;
    s.stringaConnessione = [](const DatiDatabase& d) { return stringaConnessione(d); };
    s.salvaDatabase = [](const DatiDatabase& d) {
        if (!salvaImpostazioniDatabase(d)) return false;
        LeggiConfigDB();
        LeggiVariabiliDB();
        return true;
    };
    s.databaseCorrente = [] { return impostazioniDatabaseCorrenti(); };
    s.creaDatabase = [](const QString& file, QString* errore) { return creaDatabase(file, errore); };
    s.province = [] { return codiciDi(fe::colProvince); };
    s.regimiFiscali = [] { return codiciDi(fe::colRegimeFiscale); };
    impostaServiziConfig(std::move(s));
}

} // namespace

void registraAreeDelProgramma() {
    registraArea(QStringLiteral("vendite"), [] { return std::make_unique<frmVendita>(); });
    registraArea(QStringLiteral("articoli"), [] { return std::make_unique<frmArticoli>(); });
    registraArea(QStringLiteral("incassi"), [] { return std::make_unique<frmIncassi>(); });
    registraArea(QStringLiteral("magazzino"), [] { return std::make_unique<frmMagazzino>(); });
    registraArea(QStringLiteral("ordini"), [] { return std::make_unique<frmOrdini>(); });
    registraArea(QStringLiteral("statistiche"), [] { return std::make_unique<statistiche::frmStatistiche>(); });
    registraArea(QStringLiteral("clienti"), [] { return std::make_unique<frmClienti>(); });
    registraArea(QStringLiteral("fidelity"), [] { return std::make_unique<frmFidelity>(); });
    registraArea(QStringLiteral("config"), [] { return std::make_unique<frmConfig>(); });
    registraArea(QStringLiteral("stampe"), [] { return std::make_unique<frmStampe>(); });
    installaServiziConfig();
    clienti::installaFinestreVendita();
    installaFinestreArchivio();
    installaFinestreTerminali();
    installaSceltaArticolo();
    // The handheld link's panel remembers its last address in the program's settings store.
    zurilink::setSettingsStore({[](const QString& app, const QString& section, const QString& key,
                                   const QString& def) { return GetSetting(app, section, key, def); },
                                &SaveSetting});
    serviziDopoSalvataggio().displaySeriale = [](const QString& a, const QString& b) { DisplayEscPos(a, b); };
    installaStrumentiConfig();
    FinestreStrumenti strumenti;
    strumenti.buoniPasto = [](QWidget* owner) {
        frmBuoniPasto buoni(owner);
        buoni.exec();
    };
    strumenti.memoriaFiscale = [](QWidget* owner) {
        auto* stampe = new frmStampaMemoriaFiscale;
        stampe->setAttribute(Qt::WA_DeleteOnClose);
        stampe->setWindowFlags(Qt::Dialog);
        stampe->setWindowModality(Qt::ApplicationModal);
        if (owner) stampe->move(owner->geometry().center() - stampe->rect().center());
        QEventLoop attesa;
        QObject::connect(stampe, &QObject::destroyed, &attesa, &QEventLoop::quit);
        stampe->show();
        attesa.exec();
    };
    // The fast-key editor drops the picker once read.
    strumenti.scegliArticolo = [](QWidget*) { return scegliArticoloDalSelettore(true); };
    impostaFinestreStrumenti(std::move(strumenti));
    // The save of an invoice or credit note decides and fills the e-invoice
    // header, and takes the destination code back for its number series.
    fe::installaFinestreFE();
    setCheckDatiFE([](db::Connection& conn, const QString& codPV, const QString& codCliente, const QString& titolo,
                      bool& emettiFE, QString& codiceDestinatario) {
        const bool ok = fe::CheckDatiFE(conn, codPV, codCliente, titolo, emettiFE, 0, false);
        codiceDestinatario =
            ok && emettiFE ? fe::finestreFE().FE().FatturaElettronicaHeader->DatiTrasmissione->CodiceDestinatario
                           : QString();
        return ok;
    });
    // The file an invoice would get, its header as CheckDatiFE filled it and
    // its body, is checked before the invoice takes its number, at the till
    // and in the takings.
    impostaControlloDocumentoFE(&fe::ControllaFatturaEmessaFE);
    // After the save, the invoice whose header CheckDatiFE filled gets its
    // file; the issuing shows its own messages.
    serviziDopoSalvataggio().fatturaElettronica = [](db::Connection& conn, int32_t idVendita, bool conferma) {
        fe::EmettiFatturaElettronica(conn, idVendita, conferma);
        return true;
    };
    setFinestraNuovoBarcode(&FinestraAbbinamentoBarcode);
    setFinestraBuoniSconto([](QWidget* parent) {
        frmBuoniSconto buoni(parent);
        buoni.exec();
    });
    // The article window's import key opens the import without modality.
    setFinestraImportaArticoli(&frmImportaArticoli::mostra);
    // The sales screen's voucher key checks the typed number in the articles'
    // voucher window.
    setVerificaNumeroBuono(&VerificaBuono);
    // The takings' deferred invoice bills what each receipt sold and was
    // paid, by the till's own rule.
    installaRighePagate();
    // The takings' deferred invoice: the same decision and issuing, with the
    // delivery notes it groups added to the model between the two calls.
    serviziFatturaElettronica().checkDatiFE = [](db::Connection& conn, const QString& codPV, const QString& cliente,
                                                 const QString& titolo, bool& emetti) {
        return fe::CheckDatiFE(conn, codPV, cliente, titolo, emetti, 0, false);
    };
    serviziFatturaElettronica().emettiFatturaElettronica = [](db::Connection& conn, int64_t id,
                                                              const QList<RiferimentoDDT>& ddt, QString&) {
        auto& generali = *fe::finestreFE().FE().FatturaElettronicaBody->DatiGenerali;
        for (const RiferimentoDDT& d : ddt)
            generali.DatiDDT->Add(d.numero, d.data);
        fe::EmettiFatturaElettronica(conn, static_cast<int32_t>(id), false);
        return true;
    };
    // A registered delivery note prints through document printing.
    frmMagazzino::setStampaDDT([](db::Connection& conn, int64_t id) {
        if (const auto& ddt = stampeDocumenti().ddt) ddt(conn, static_cast<int32_t>(id));
    });
    // The goods arrival's import key opens the arrivals import on the
    // warehouse window's connection and takes its grid when it completed.
    frmMagazzino::setFinestraImporta([](db::Connection& conn) { return ArriviDaFile(conn); });
    // The warehouse pages' size-and-colour grid is the articles' window.
    frmMagazzino::setFinestraAssortimento(
        [](db::Connection& conn, const RichiestaAssortimento& r) { return AssortimentoDaGriglia(conn, r); });
    // The orders window's size-and-colour grid, beside the document
    // searches the archive installed.
    {
        ordini::FinestreOrdini o = ordini::finestreOrdini();
        o.assortimento = [](db::Connection& conn, const RichiestaAssortimento& r) {
            return AssortimentoDaGriglia(conn, r);
        };
        ordini::impostaFinestreOrdini(std::move(o));
    }
    // The receivables' customer search.
    impostaCercaClienteDialogo([](QWidget* parent) {
        frmCercaCli dialogo(parent);
        dialogo.exec();
        return dialogo.Tag();
    });
    // The customer card reads the e-invoice country and province lists as
    // they are at the time (start-up may build them again).
    clienti::elenchiAnagrafiche().paesi = [] {
        QList<clienti::Paese> out;
        if (const auto lista = fe::colPaesi)
            for (const auto& p : *lista)
                out.push_back({p->Key, p->Description});
        return out;
    };
    clienti::elenchiAnagrafiche().provinciaValida = [](const QString& sigla) {
        if (const auto lista = fe::colProvince)
            for (const auto& p : *lista)
                if (p->Key == sigla) return true;
        return false;
    };
}

} // namespace bn
