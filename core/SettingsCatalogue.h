#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace bn {

// The catalogue of the settings that start-up reads or that several windows
// of the program share: for each its store, section, key and default. Keys
// that one window alone uses are read there with its own default. Where two
// readers pass different defaults for one key, both readings are listed,
// each under the name of its reader.

// Keys that one other window or driver alone uses, read there with its own default:
// settings store (application Banconova unless named) RDC/IP and RDC/PORTA
// (configuration dialog); SERDISPLAY/port, Speed, Parity, Bit, Stop (serial
// customer display); Intestazione/Riga1-6 (simulated register);
// STAMPEBARCODE/ORDINATAGLIECODICE, ORDINATAGLIEDESCRIZIONE (warehouse);
// OLIVETTIELA16/* (Olivetti driver); ListViews/<form>_<list>[_<n>] (list-view
// helpers); application = the program folder's path, PalmoScan/PalmoScanPort
// (inventory terminals); application Marvio, GENERALE/ACLASTIP (handheld
// link); application Compattore, Config/Copies. banconova.ini: the keys of
// BARCODE, DATICARD, PRINTCARD, FATTURAELETTRONICA, GENERALE, PUNTIVENDITA,
// REPARTOIVAFISSA, RISTORAZIONE and the CONFIG keys of single parts.
// Banconova3.ini (gIniApp): FATTURAELETTRONICA/LASTNUMERATORE, NUMLOCKED,
// CONFIG/IVACODEFORCOMMENTS. tavoro.ini: GENERALE/ATTESAFILENUMEROSCONTRINO;
// GENERALE/RDCSYNC in the file the register front names.

// A key of the per-user settings store (SettingsStore.h).
struct UserKey {
    QString app;
    QString section;
    QString key;
    QString def;
    bool defaultIsProgramFolder = false; // the default is the program folder + "/"
};

// A key of the main INI file banconova.ini (gIniFile), read through LeggiIni.
struct IniKey {
    QString section;
    QString key;
    QString def;
};

// The application name of the program's own keys, and the one of the
// register choice (section ECR). Names differing in case are one store.
inline const QString kAppBanconova = QStringLiteral("Banconova");
inline const QString kAppBanconovaEcr = QStringLiteral("BANCONOVA");

QString defaultOf(const UserKey& k);
QString read(const UserKey& k);
bool write(const UserKey& k, const QString& value);
QString read(const IniKey& k);
void write(const IniKey& k, const QString& value);

// How a setting's text becomes a value. The numeric value of a text is its
// leading decimal number with "." as decimal point, blanks ignored, 0 when
// it does not begin with a number ("1abc" is 1, "1500,50" is 1500).
double numericValue(const QString& text);
bool ruleNonzero(const QString& text);  // the numeric value is not 0
bool ruleText1(const QString& text);    // the text is exactly "1"
bool ruleValue1(const QString& text);   // the numeric value is exactly 1
int32_t ruleWhole(const QString& text); // rounded, halves to even; run-time error 6 out of range
Currency ruleAmount(const QString& text);
QDateTime ruleDateTime(const QString& text); // Italian date and time; run-time error 13 when unreadable

namespace cfg {

inline UserKey user(const char* section, const char* key, const char* def) {
    return {kAppBanconova, QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(def)};
}
inline IniKey ini(const char* section, const char* key, const char* def) {
    return {QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(def)};
}

// ---- settings store, application Banconova ----
namespace DBConfig {
inline const UserKey DataPath{kAppBanconova, QStringLiteral("DBConfig"), QStringLiteral("DataPath"),
                              QString(), true};
inline const UserKey DBType = user("DBConfig", "DBType", "1");
inline const UserKey DBName = user("DBConfig", "DBName", "Banconova");
inline const UserKey DBServer = user("DBConfig", "DBServer", "");
inline const UserKey DBUser = user("DBConfig", "DBUser", "");
// Kept in a file of its own that only the user can read (SettingsStore.h).
inline const UserKey DBPassword = user("DBConfig", "DBPassword", "");
inline const UserKey Trusted = user("DBConfig", "Trusted", "0");
// "1": the next start creates the database file when it is missing (a new
// installation's first start asks for its database so); start-up writes it
// back to "0" once the database has opened. Read by the rule nonzero.
inline const UserKey CreaDatabase = user("DBConfig", "CreaDatabase", "0");
// The demo installation's data set (scripts/run): a file of statements, or
// several separated by ";" (the demo restaurant), that the start creating
// the database loads into it before the first login.
// Start-up empties it once read, whatever the database.
inline const UserKey DatiDemo = user("DBConfig", "DatiDemo", "");
} // namespace DBConfig

namespace RDC {
inline const UserKey Stato = user("RDC", "Stato", "0"); // read at each use
inline const UserKey NumeroRDC = user("RDC", "NumeroRDC", "0");
inline const UserKey RicevutaFiscale = user("RDC", "RicevutaFiscale", "0");
inline const UserKey PortaStampanteRicevutaFiscale = user("RDC", "PortaStampanteRicevutaFiscale", "0");
inline const UserKey PortaStampanteRicevutaNonFiscale = user("RDC", "PortaStampanteRicevutaNonFiscale", "0");
inline const UserKey CopiaNonFiscale = user("RDC", "CopiaNonFiscale", "0");
inline const UserKey AltezzaRicevutaFiscale = user("RDC", "AltezzaRicevutaFiscale", "16");
inline const UserKey OrdinaRicevuta = user("RDC", "OrdinaRicevuta", "0");
inline const UserKey ScontrinoParlante = user("RDC", "ScontrinoParlante", "1");
inline const UserKey StampaBuonoSuSF = user("RDC", "StampaBuonoSuSF", "0");
inline const UserKey StampaSNF = user("RDC", "StampaSNF", "0");
inline const UserKey CheckMaxTotale = user("RDC", "CheckMaxTotale", "0");
inline const UserKey MaxTotale = user("RDC", "MaxTotale", "0");
inline const UserKey ApriCassettoPrima = user("RDC", "ApriCassettoPrima", "0");
inline const UserKey StampaPunti = user("RDC", "StampaPunti", "0");
inline const UserKey FatturaSenzaScontrino = user("RDC", "FatturaSenzaScontrino", "0");
inline const UserKey FatturaSuRegistratore = user("RDC", "FatturaSuRegistratore", "0");
} // namespace RDC

namespace Global {
inline const UserKey AssociaBarcode = user("Global", "AssociaBarcode", "0");
inline const UserKey PrezziSenzaVirgole = user("Global", "PrezziSenzaVirgole", "0");
inline const UserKey AvvisaNonDisponibili = user("Global", "AvvisaNonDisponibili", "0");
inline const UserKey BarcodeBilanceAttivati = user("Global", "BarcodeBilanceAttivati", "0");
inline const UserKey UtenteFaMagazzino = user("Global", "UtenteFaMagazzino", "0");
inline const UserKey UtenteFaOrdine = user("Global", "UtenteFaOrdine", "0");
inline const UserKey AutoResize = user("Global", "AutoResize", "0");
inline const UserKey IS4_3 = user("Global", "IS4_3", "0");
inline const UserKey FaiCompensazioneBuono = user("Global", "FaiCompensazioneBuono", "1");
inline const UserKey LotteriaScontrini = user("Global", "LotteriaScontrini", "0");
inline const UserKey XML7 = user("Global", "XML7", "0");
inline const UserKey Multiuso = user("Global", "Multiuso", "0");
inline const UserKey IgnoraSNF = user("Global", "IgnoraSNF", "0");
inline const UserKey ScontriniComanda = user("Global", "ScontriniComanda", "0");
} // namespace Global

// Config and CONFIG are one section of the store.
namespace Config {
inline const UserKey Autoupdate = user("Config", "Autoupdate", "1");
inline const UserKey BackupSuChiusure = user("Config", "BackupSuChiusure", "0");
inline const UserKey PercorsoBackup{kAppBanconova, QStringLiteral("Config"), QStringLiteral("PercorsoBackup"),
                                    QString(), true};
inline const UserKey PuliziaSuChiusure = user("Config", "PuliziaSuChiusure", "0");
// Register total of meal vouchers: "3" for the takings, cancellations and
// the sales input; the saving of a sale passes "8".
inline const UserKey TOTALEBUONI = user("CONFIG", "TOTALEBUONI", "3");
inline const UserKey TOTALEBUONI_SavingSale = user("CONFIG", "TOTALEBUONI", "8");
inline const UserKey RITARDOSCONTRINIREPARTO = user("CONFIG", "RITARDOSCONTRINIREPARTO", "200");
// The store code of this installation: the row of NEGOZI it loads.
inline const UserKey CodPV = user("Config", "CodPV", "");
} // namespace Config

namespace ReportIVA {
inline const UserKey CONFIG = user("ReportIVA", "CONFIG", "0");
}

namespace BUONIPASTO {
// Register payment total of meal vouchers: "BUONOPASTO" in the
// configuration dialog, "T4" when a sale is saved.
inline const UserKey TOTALE_Dialog = user("BUONIPASTO", "TOTALE", "BUONOPASTO");
inline const UserKey TOTALE_SavingSale = user("BUONIPASTO", "TOTALE", "T4");
} // namespace BUONIPASTO

namespace Audio {
inline const UserKey OnPCSpeaker = user("Audio", "OnPCSpeaker", "0");
}

// ESC/POS printers by name (the label printer is LABELS): section ESP-<name>.
namespace ESP {
UserKey port(const QString& printer);
UserKey Speed(const QString& printer);
UserKey Parity(const QString& printer);
UserKey Bit(const QString& printer);
UserKey Stop(const QString& printer);
// Pause of the chunked sending: "40" when printing, "0" in the set-up window.
UserKey Delay_Printing(const QString& printer);
UserKey Delay_Setup(const QString& printer);
} // namespace ESP

// Running totals of the simulated register, all "0" but NUMEROCHIUSURA "1".
namespace DEMO {
UserKey
key(const QString& name); // CONTANTE, ASSEGNI, BANCOMAT, CARTECREDITO, CREDITO, NUMEROSCONTRINO, NONPAGATO...
UserKey TOTALE(int n);
UserKey REPARTO(int n);
inline const UserKey NUMEROCHIUSURA = user("DEMO", "NUMEROCHIUSURA", "1");
} // namespace DEMO

// ---- settings store, application BANCONOVA, section ECR (register choice) ----
namespace ECR {
inline const UserKey MODEL{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("MODEL"),
                           QStringLiteral("0")};
inline const UserKey COMPORT{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("COMPORT"),
                             QStringLiteral("0")};
inline const UserKey LOG{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("LOG"), QStringLiteral("Y")};
inline const UserKey NOTEST{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("NOTEST"),
                            QStringLiteral("N")};
inline const UserKey CONNECTED{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("CONNECTED"),
                               QStringLiteral("N")};
inline const UserKey IP{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("IP"), QString()};
inline const UserKey PORT{kAppBanconovaEcr, QStringLiteral("ECR"), QStringLiteral("PORT"),
                          QStringLiteral("9100")};
} // namespace ECR

// ---- banconova.ini in the data folder ----
namespace CONFIG {
inline const IniKey LANGUAGE = ini("CONFIG", "LANGUAGE", "ITALIANO");
inline const IniKey SIMBOLOVALUTA = ini("CONFIG", "SIMBOLOVALUTA", "€");
inline const IniKey FORMATOVALUTA = ini("CONFIG", "FORMATOVALUTA", "#,##0.00");
inline const IniKey DISPLAYREFRESH = ini("CONFIG", "DISPLAYREFRESH", "0");
inline const IniKey FASTBUTTONS = ini("CONFIG", "FASTBUTTONS", "0");
// The customer list of the sales statistics: only customers with a fixed
// VAT code; only this store's customers, and with the last key "1" also
// other stores' customers that bought.
inline const IniKey ESCLUDIIVASTANDARDSTACLI = ini("CONFIG", "ESCLUDIIVASTANDARDSTACLI", "0");
inline const IniKey ESCLUDIALTRIPVSTACLI = ini("CONFIG", "ESCLUDIALTRIPVSTACLI", "0");
inline const IniKey ESCLUDIALTRIPVSTACLIANCHEVENDUTO = ini("CONFIG", "ESCLUDIALTRIPVSTACLIANCHEVENDUTO", "0");
inline const IniKey REPARTO10 = ini("CONFIG", "REPARTO10", "1");
inline const IniKey MULTIMAGAZZINO = ini("CONFIG", "MULTIMAGAZZINO", "0");
inline const IniKey DISPLAYIMPORTI = ini("CONFIG", "DISPLAYIMPORTI", "0");
inline const IniKey DISPLAYSERIALE = ini("CONFIG", "DISPLAYSERIALE", "0");
inline const IniKey ORACHIUSURA = ini("CONFIG", "ORACHIUSURA", "31/12/1899 07:00");
inline const IniKey TIPONUMERATOREFATTURE = ini("CONFIG", "TIPONUMERATOREFATTURE", "1");
inline const IniKey CLIENTCATENA = ini("CONFIG", "CLIENTCATENA", "0");
inline const IniKey IMPORTOTAXFREE = ini("CONFIG", "IMPORTOTAXFREE", "154,94");
inline const IniKey NUMERATOREFATTUREDIFFERITE = ini("CONFIG", "NUMERATOREFATTUREDIFFERITE", "0");
inline const IniKey NUMERATOREFATTURETAXFREE = ini("CONFIG", "NUMERATOREFATTURETAXFREE", "0");
inline const IniKey LETTERALEDDT = ini("CONFIG", "LETTERALEDDT", "");
inline const IniKey LETTERALEFATTURE = ini("CONFIG", "LETTERALEFATTURE", "");
inline const IniKey LETTERALEFATTUREDIFFERITE = ini("CONFIG", "LETTERALEFATTUREDIFFERITE", "D");
inline const IniKey LETTERALEFATTURETAXFREE = ini("CONFIG", "LETTERALEFATTURETAXFREE", "T");
// Start-up reads "219§-,?§_"; the article lookup passes an empty default.
inline const IniKey SOSTITUZIONIBARCODE = ini("CONFIG", "SOSTITUZIONIBARCODE", "219§-,?§_");
inline const IniKey SOSTITUZIONIBARCODE_ArticleLookup = ini("CONFIG", "SOSTITUZIONIBARCODE", "");
// Department of gift rows: "0" when closing the sale and for the electronic
// invoice, "9" for the sales input.
inline const IniKey REPARTOOMAGGIO = ini("CONFIG", "REPARTOOMAGGIO", "0");
inline const IniKey REPARTOOMAGGIO_SalesInput = ini("CONFIG", "REPARTOOMAGGIO", "9");
// Reprint-receipt key: "0" when the sales screen loads, "1" at the payment keys.
inline const IniKey RISTAMPASCONTRINO_Loading = ini("CONFIG", "RISTAMPASCONTRINO", "0");
inline const IniKey RISTAMPASCONTRINO_PaymentKeys = ini("CONFIG", "RISTAMPASCONTRINO", "1");
inline const IniKey SCONTRINOREGALO = ini("CONFIG", "SCONTRINOREGALO", "0");
// The five lines of the gift receipt; a first read with the default "A"
// (SCONTRINOREGALOTX_Probe) tells whether a line is present.
IniKey SCONTRINOREGALOTX(int n); // 1 to 5, each with its default line
IniKey SCONTRINOREGALOTX_Probe(int n);
// Register total of meal vouchers for the payment keys.
inline const IniKey TOTALEBUONI = ini("CONFIG", "TOTALEBUONI", "8");
} // namespace CONFIG

namespace MONOPOLI {
inline const IniKey ATTIVATO = ini("MONOPOLI", "ATTIVATO", "0");
IniKey REP(int n); // REP0 to REP7, default "0"
} // namespace MONOPOLI

namespace TERMINALE {
inline const IniKey TERMINALE = ini("TERMINALE", "TERMINALE", "PN");
}

// The section of banconova.ini whose keys fill gConfigParams: the
// shop-chosen mode switches (ristorazione, SNFCONCLIENTE, INTERMAG,
// INTERORD, HIDECOSTI, RT), the code prefixes (PREFISSOCARDSCALARE,
// PREFISSOBUONIRESO, PREFISSOFIDELITY) and the variant captions
// (specifica1, specifica2).
inline const QString kSectionParametri = QStringLiteral("PARAMETRI");

// ---- other INI files ----
inline const QString kMainIni = QStringLiteral("banconova.ini");    // data folder
inline const QString kTavoroIni = QStringLiteral("tavoro.ini");     // data folder
inline const QString kTillbox2Ini = QStringLiteral("TILLBOX2.INI"); // program folder
inline const QString kKeyboardIni = QStringLiteral("keyboard.ini"); // data folder
inline const QString kImporterIni = QStringLiteral("importer.ini"); // data folder
// (Banconova3.ini, the application INI file, is gIniApp: IniFile.h.)

// ---- marker files: presence switches an option on ----
namespace marker {
// program folder
inline const QString lcd = QStringLiteral("lcd.txt");
inline const QString displayrefresh = QStringLiteral("displayrefresh");
inline const QString fastbuttons = QStringLiteral("fastbuttons");
inline const QString Reparto10 = QStringLiteral("Reparto10");
inline const QString multimagazzino = QStringLiteral("multimagazzino");
inline const QString DisplayImportiTxt = QStringLiteral("DisplayImporti.txt");
inline const QString DisplayImporti = QStringLiteral("DisplayImporti");
inline const QString orachiusura = QStringLiteral("orachiusura.txt");
inline const QString keyboard = QStringLiteral("keyboard.txt");
inline const QString abilitarighedescrittive = QStringLiteral("abilitarighedescrittive");
inline const QString abilitarighedescrittiveTxt = QStringLiteral("abilitarighedescrittive.txt");
inline const QString consentipunto = QStringLiteral("consentipunto.txt");
inline const QString PORTBILANCIA = QStringLiteral("PORTBILANCIA.TXT");
// data folder
inline const QString comandaistantanea = QStringLiteral("comandaistantanea");
inline const QString comandaistantaneaTxt = QStringLiteral("comandaistantanea.txt");
inline const QString NOREDDITOMETRO = QStringLiteral("NOREDDITOMETRO.txt");
} // namespace marker

} // namespace cfg
} // namespace bn
