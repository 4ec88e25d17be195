#include "app/StartupServices.h"

#include "app/frmConfigDatabase.h"
#include "components/tabulix/bnvTblMngNL.h"
#include "einvoice/TabelleFE.h"
#include "core/ProgramState.h"
#include "cash/frmIncassi.h"
#include "cash/PagineCassa.h"
#include "masterdata/customers/frmCercaCli.h"
#include "masterdata/articles/frmArticoli.h"
#include "masterdata/customers/ElenchiAnagrafiche.h"
#include "masterdata/customers/FinestreVendita.h"
#include "masterdata/customers/frmClienti.h"
#include "masterdata/customers/frmFidelity.h"
#include "sales/frmVendita.h"
#include "warehouse/frmMagazzino.h"
#include "shell/AreaRegistry.h"
#include "core/SettingsCatalogue.h"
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
    s.initDisplay = &InitDisplaySeriale;
    // No update service is configured for this installation.
    s.aggiornamentoDisponibile = [](const RichiestaAggiornamento&) { return false; };
    s.mostraAggiornamento = [] {};
    s.configuraDatabase = &ConfiguraDatabase;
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

void registraAreeDelProgramma() {
    // The other areas (customers, loyalty, orders, lists, statistics,
    // configuration) add their line here when they land.
    registraArea(QStringLiteral("vendite"), [] { return std::make_unique<frmVendita>(); });
    registraArea(QStringLiteral("articoli"), [] { return std::make_unique<frmArticoli>(); });
    registraArea(QStringLiteral("incassi"), [] { return std::make_unique<frmIncassi>(); });
    registraArea(QStringLiteral("magazzino"), [] { return std::make_unique<frmMagazzino>(); });
    registraArea(QStringLiteral("clienti"), [] { return std::make_unique<frmClienti>(); });
    registraArea(QStringLiteral("fidelity"), [] { return std::make_unique<frmFidelity>(); });
    clienti::installaFinestreVendita();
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

bool InitDisplaySeriale() {
    try {
        auto chiave = [](const char* key, const char* def) {
            return read(cfg::user("SERDISPLAY", key, def));
        };
        QtSerialControl porta;
        porta.setCommPort(static_cast<int16_t>(ruleWhole(chiave("port", "1"))));
        porta.setSettings(chiave("Speed", "9600") + QLatin1Char(',') + chiave("Parity", "n") +
                          QLatin1Char(',') + chiave("Bit", "8") + QLatin1Char(',') + chiave("Stop", "1"));
        porta.setHandshaking(SerialControl::NoHandshaking);
        porta.setPortOpen(true);
        porta.Output(QByteArray("\x1b\x40", 2));
        porta.setPortOpen(false);
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

} // namespace bn
