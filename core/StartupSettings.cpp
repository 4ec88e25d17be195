/*
 * Turns stored options, the PARAMETRI section, marker files in the program folder and the command
 * line into the program-wide values. Order matters: LeggiConfigDB sets gIniFile, CaricaParametri
 * reads that file into gConfigParams, and AssegnaParametri and LeggiSpecificheENumeroRDC take
 * their parameters from there. AssegnaParametri also gives several switches a first value, which
 * the marker-file functions after it may replace. Running it again later would therefore undo what
 * the marker files had set.
 */
#include "core/StartupSettings.h"

#include "core/CommonHelpers.h"
#include "core/ConfigParams.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"

namespace bn {
namespace {

// Gives an empty text both when gConfigParams does not exist yet and when the key is missing, so
// callers cannot tell these cases from a parameter stored empty. orDefault relies on that and
// treats all three alike.
QString paramValue(const char* key) {
    if (!gConfigParams) return {};
    ConfigParam* p = gConfigParams->Item(QString::fromUtf8(key));
    return p ? p->Value() : QString();
}

QString orDefault(const QString& value, const char* def) {
    return value.isEmpty() ? QString::fromUtf8(def) : value;
}

} // namespace

void LeggiMarcatoreLcd() {
    gLCD = fileEsiste(cartellaProgramma(), cfg::marker::lcd);
}

void LeggiAudio() {
    gOnPCSpeaker = ruleNonzero(read(cfg::Audio::OnPCSpeaker));
    write(cfg::Audio::OnPCSpeaker, gOnPCSpeaker ? QStringLiteral("1") : QStringLiteral("0"));
}

QString commandLineText(const QStringList& arguments) {
    return arguments.mid(1).join(QLatin1Char(' '));
}

// The whole text is compared, not each argument: "/debug" alone turns the mode on, while "/debug
// x" leaves it off.
void ImpostaDebug(const QString& commandLine) {
    gDebug = commandLine.toUpper() == QStringLiteral("/DEBUG");
}

void LeggiConfigDB() {
    // The folder is stored by hand as often as by the dialog: with or
    // without its final "/", the files land inside it.
    gDataPath = conSeparatoreFinale(read(cfg::DBConfig::DataPath));
    gDBType = ruleWhole(read(cfg::DBConfig::DBType));
    // Built from the folder just read, so it has to follow gDataPath; CaricaParametri opens this
    // path.
    gIniFile = unisciPercorso(gDataPath, cfg::kMainIni);
}

void CaricaParametri() {
    if (!gConfigParams) return;
    for (const auto& [key, value] : profileSection(cfg::kSectionParametri, gIniFile)) {
        // A parameter that is already there keeps its object and only receives the new value; Add
        // is for names not found.
        if (ConfigParam* p = gConfigParams->Item(key))
            p->setValue(value);
        else
            gConfigParams->Add(key, value, key); // a name that reads as a number
    }
}

void CaricaLinguaEValuta() {
    LoadLanguage(read(cfg::CONFIG::LANGUAGE));
    gSimboloValuta = read(cfg::CONFIG::SIMBOLOVALUTA);
    gFormatoValuta = read(cfg::CONFIG::FORMATOVALUTA);
}

// Needs gConfigParams filled by CaricaParametri: before that each paramValue is empty, and the
// three prefixes fall back to their defaults.
void AssegnaParametri() {
    gRistorazione = ruleValue1(paramValue("ristorazione"));
    gSNFConCliente = ruleValue1(paramValue("SNFCONCLIENTE"));
    gInterMag = ruleValue1(paramValue("INTERMAG"));
    gInterOrd = ruleValue1(paramValue("INTERORD"));
    gHideCosti = ruleValue1(paramValue("HIDECOSTI"));
    // These two values are only ever switched on here. When RT is off they keep what they held, so
    // a second call does not clear them.
    if (ruleValue1(paramValue("RT"))) {
        gModoRT = true;
        gRTAbilitato = 1;
    }
    gPrefissoCardScalare = orDefault(paramValue("PREFISSOCARDSCALARE"), "997");
    gPrefissoBuoniReso = orDefault(paramValue("PREFISSOBUONIRESO"), "998");
    gPrefissoFidelity = orDefault(paramValue("PREFISSOFIDELITY"), "040");

    using namespace cfg::CONFIG;
    // This value and those of FASTBUTTONS, REPARTO10, MULTIMAGAZZINO and DISPLAYIMPORTI are
    // provisional: the marker-file functions further down run later and have the last word.
    gDisplayRefresh = ruleText1(read(DISPLAYREFRESH));
    gFastButtons = ruleText1(read(FASTBUTTONS));
    gReparto10 = ruleWhole(read(REPARTO10));
    gMultiMagazzino = ruleText1(read(MULTIMAGAZZINO));
    gDisplayImporti = ruleText1(read(DISPLAYIMPORTI));
    gDisplaySeriale = ruleText1(read(DISPLAYSERIALE));
    gOraChiusura = ruleDateTime(read(ORACHIUSURA));
    // When the marker file exists, its first line takes the place of the closing time just read
    // from the options.
    if (fileEsiste(cartellaProgramma(), cfg::marker::orachiusura)) {
        QString line;
        leggiPrimaRiga(trovaFile(cartellaProgramma(), cfg::marker::orachiusura), line);
        gOraChiusura = ruleDateTime(line);
    }

    gTipoNumeratoreFatture = ruleWhole(read(TIPONUMERATOREFATTURE));
    // Here only the exact text "0" means off, so an empty value counts as on. The two numerators
    // below work the other way: only the exact text "1" selects 8 or 9, and anything else gives 0.
    gClientCatena = read(CLIENTCATENA) != QStringLiteral("0");
    gImportoTaxFree = Currency::fromDouble(LeggiNumero(read(IMPORTOTAXFREE)));
    gNumeratoreFattDiff = read(NUMERATOREFATTUREDIFFERITE) == QStringLiteral("1") ? 8 : 0;
    gNumeratoreFattTaxFree = read(NUMERATOREFATTURETAXFREE) == QStringLiteral("1") ? 9 : 0;
    gLetteraleDDT = read(LETTERALEDDT);
    gLetteraleFatture = read(LETTERALEFATTURE);
    gLetteraleFattDiff = read(LETTERALEFATTUREDIFFERITE);
    gLetteraleFattTaxFree = read(LETTERALEFATTURETAXFREE);

    gLotteriaScontrini = ruleNonzero(read(cfg::Global::LotteriaScontrini));
    gXML7 = ruleNonzero(read(cfg::Global::XML7));
    gCarteMultiuso = ruleNonzero(read(cfg::Global::Multiuso));
}

std::vector<SostituzioneBarcode> sostituzioniBarcode(const QString& setting) {
    std::vector<SostituzioneBarcode> list;
    if (setting.isEmpty()) return list;
    for (const QString& element : setting.split(QLatin1Char(','))) {
        const QStringList parts = element.split(QChar(0x00A7)); // "§"
        SostituzioneBarcode s;
        if (parts.size() == 2) {
            s.Cerca = parts[0];
            // Length decides how <from> is read. In "9§a,233§e" the first element looks for the
            // character "9" itself, while "233" has three characters and is taken as a code,
            // giving "é".
            if (s.Cerca.size() > 1) {
                const int32_t code = CLng(Val(parts[0]));
                if (code < 0 || code > 255) throw RuntimeError::standard(err::InvalidCall);
                // The cast keeps the bits of the byte, so 233 becomes 0xE9 even where char is
                // signed. The range check above makes sure that no code is cut to a different
                // byte.
                s.Cerca = fromCp1252(QByteArray(1, static_cast<char>(code)));
            }
            s.Sostituisci = parts[1];
        }
        list.push_back(s);
    }
    return list;
}

void AssegnaSostituzioniBarcode() {
    gSostituzioniBarcode = sostituzioniBarcode(read(cfg::CONFIG::SOSTITUZIONIBARCODE));
    gMonopoli = ruleText1(read(cfg::MONOPOLI::ATTIVATO));
    for (int n = 0; n < 8; ++n)
        gMonopoliRep[static_cast<size_t>(n)] = ruleText1(read(cfg::MONOPOLI::REP(n)));
}

// The marker file can only switch the option on; without it the value from AssegnaParametri
// stands. AssegnaFastButtons works the same way.
void AssegnaDisplayRefresh() {
    if (fileApribile(cartellaProgramma(), cfg::marker::displayrefresh)) gDisplayRefresh = true;
}

void AssegnaFastButtons() {
    if (fileApribile(cartellaProgramma(), cfg::marker::fastbuttons)) gFastButtons = true;
}

// The marker file outranks the stored option, even by its absence. With 4 stored, no file gives 1,
// a file holding "7" gives 7, and an empty file leaves 4.
void ConfiguraReparto10() {
    if (!fileApribile(cartellaProgramma(), cfg::marker::Reparto10)) {
        gReparto10 = 1;
        return;
    }
    QString line;
    if (!leggiPrimaRiga(trovaFile(cartellaProgramma(), cfg::marker::Reparto10), line))
        return; // an empty file: the failed read is ignored
    try {
        gReparto10 = ruleWhole(line);
    } catch (const RuntimeError&) {
    }
}

void ConfiguraMultiMagazzino() {
    if (fileApribile(cartellaProgramma(), cfg::marker::multimagazzino)) gMultiMagazzino = true;
    // Either of the two file names is enough, and as above the marker only switches on.
    if (fileEsiste(cartellaProgramma(), cfg::marker::DisplayImportiTxt) ||
        fileEsiste(cartellaProgramma(), cfg::marker::DisplayImporti))
        gDisplayImporti = true;
}

void LeggiVariabiliDB() {
    gDBName = read(cfg::DBConfig::DBName);
    gDBServer = read(cfg::DBConfig::DBServer);
    gDBUser = read(cfg::DBConfig::DBUser);
    gDBPassword = read(cfg::DBConfig::DBPassword);
    gDBTrusted = ruleNonzero(read(cfg::DBConfig::Trusted));
}

// The assignments run in order, so a reading that raises leaves the values below it as they were.
void LeggiImpostazioniGenerali() {
    using namespace cfg;
    gAssociaBarcode = ruleNonzero(read(Global::AssociaBarcode));
    gPrezziSenzaVirgole = ruleNonzero(read(Global::PrezziSenzaVirgole));
    gAvvisaNonDisponibili = ruleNonzero(read(Global::AvvisaNonDisponibili));
    gStampaSNF = ruleNonzero(read(RDC::StampaSNF));
    gStampaBuonoSuSF = ruleNonzero(read(RDC::StampaBuonoSuSF));
    gCheckMaxTotale = ruleNonzero(read(RDC::CheckMaxTotale));
    // Written with "." by the configuration dialog; older values hold a comma.
    gMaxTotale = Currency::fromDouble(LeggiNumero(read(RDC::MaxTotale)));
    gScontrinoParlante = ruleNonzero(read(RDC::ScontrinoParlante));
    gRicevutaFiscale = ruleNonzero(read(RDC::RicevutaFiscale));
    gCopiaNonFiscale = ruleNonzero(read(RDC::CopiaNonFiscale));
    gPortaRicevutaFiscale = ruleWhole(read(RDC::PortaStampanteRicevutaFiscale));
    gPortaRicevutaNonFiscale = ruleWhole(read(RDC::PortaStampanteRicevutaNonFiscale));
    gBarcodeBilance = ruleNonzero(read(Global::BarcodeBilanceAttivati));
    gUtenteFaMagazzino = ruleText1(read(Global::UtenteFaMagazzino));
    gUtenteFaOrdine = ruleText1(read(Global::UtenteFaOrdine));
    gAutoResize = ruleNonzero(read(Global::AutoResize));
    gIS4_3 = ruleNonzero(read(Global::IS4_3));
    gFaiCompensazioneBuono = ruleNonzero(read(Global::FaiCompensazioneBuono));
}

// The two names come from gConfigParams and are empty when the parameter is missing; the number
// comes from the stored settings instead.
void LeggiSpecificheENumeroRDC() {
    gNomeSpec1 = paramValue("specifica1");
    gNomeSpec2 = paramValue("specifica2");
    gNumeroRDC = CInt(numericValue(read(cfg::RDC::NumeroRDC)));
}

} // namespace bn
