#include "app/StartupServices.h"

#include "app/frmConfigDatabase.h"
#include "einvoice/TabelleFE.h"
#include "core/ProgramState.h"
#include "sales/frmVendita.h"
#include "shell/AreaRegistry.h"
#include "core/SettingsCatalogue.h"
#include "base/RuntimeError.h"
#include "core/services/Numeratore.h"
#include "register/SerialControl.h"

namespace bn {
namespace {

// Stand-in of the table-editor library (Tabulix): it keeps what start-up
// gives it, once for the whole library, until the library's own class
// takes its place.
class EditorTabelleProvvisorio : public EditorTabelle {
public:
    void impostaColori(const ColoriEditorTabelle& colori) override { condivisi().colori = colori; }
    ColoriEditorTabelle colori() const override { return condivisi().colori; }
    void setConnectionString(const QString& cs) override { condivisi().connectionString = cs; }
    QString connectionString() const override { return condivisi().connectionString; }

private:
    struct Condivisi {
        ColoriEditorTabelle colori;
        QString connectionString;
    };
    static Condivisi& condivisi() {
        static Condivisi c;
        return c;
    }
};

ServiziAvvio serviziDelProgramma() {
    ServiziAvvio s;
    s.creaEditorTabelle = [] { return std::make_unique<EditorTabelleProvvisorio>(); };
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
    // The other areas (takings, articles, customers, loyalty, warehouse,
    // orders, lists, statistics, configuration) add their line here when
    // they land.
    registraArea(QStringLiteral("vendite"), [] { return std::make_unique<frmVendita>(); });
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
