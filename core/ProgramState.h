#pragma once

#include "base/Currency.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace bn {

class clsMSGs;
class clsLogFile;
class ConfigParams;

// Program-wide values filled at start-up from the settings store, the main
// INI file, the marker files and the command line (see StartupSettings.h for
// who reads what); they live for the whole process. Each starts at the value
// it takes when its setting or file does not exist.

// --- program-wide objects, created by CreaOggettiGlobali ---
extern clsMSGs* gMsg;
extern ConfigParams* gConfigParams;
extern clsLogFile* gLog;

// --- database and files ---
extern QString gDataPath; // the data folder, ending with "/" (program folder + "/" by default)
extern int32_t gDBType;   // 1 database file, 2 database server, -1 configuration needed
extern QString gDBName;
extern QString gDBServer;
extern QString gDBUser;
extern QString gDBPassword; // never logged, dumped or shown
extern bool gDBTrusted;
extern QString gConnectionString;
extern QString gIniFile; // gDataPath + "banconova.ini"

// --- currency and switches of the program ---
extern QString gSimboloValuta;
extern QString gFormatoValuta;
extern bool gLCD;
extern bool gOnPCSpeaker;
extern bool gDebug;

// --- the colour palette (run-time Long colours: red + 256 green + 65536 blue) ---
extern int32_t gColWindow;
extern int32_t gColWindowEvid;
extern int32_t gColTextOnWindow;
extern int32_t gColButtons;
extern int32_t gColOK;
extern int32_t gColCancel;
extern int32_t gColDel;
extern int32_t gColNew;
extern int32_t gColSearch;
extern int32_t gColTextBack;
extern int32_t gColTextFore;

// --- shop-chosen mode switches and prefixes (from gConfigParams) ---
extern bool gRistorazione;
extern bool gSNFConCliente;
extern bool gInterMag;
extern bool gInterOrd;
extern bool gHideCosti;
extern bool gModoRT;
extern int32_t gRTAbilitato;
extern QString gPrefissoCardScalare;
extern QString gPrefissoBuoniReso;
extern QString gPrefissoFidelity;
extern QString gNomeSpec1;
extern QString gNomeSpec2;

// --- options of banconova.ini and marker files ---
extern bool gDisplayRefresh;
extern bool gFastButtons;
extern int32_t gReparto10;
extern bool gMultiMagazzino;
extern bool gDisplayImporti;
extern bool gDisplaySeriale;
extern QDateTime gOraChiusura; // its time of day is when the business day changes
extern int32_t gTipoNumeratoreFatture;
extern bool gClientCatena;
extern Currency gImportoTaxFree;
extern int32_t gNumeratoreFattDiff;    // 8 or 0
extern int32_t gNumeratoreFattTaxFree; // 9 or 0
extern QString gLetteraleDDT;
extern QString gLetteraleFatture;
extern QString gLetteraleFattDiff;
extern QString gLetteraleFattTaxFree;

// One character substitution applied to scanned or typed codes, in list
// order; an empty Cerca changes nothing.
struct SostituzioneBarcode {
    QString Cerca;
    QString Sostituisci;
    bool operator==(const SostituzioneBarcode&) const = default;
};
extern std::vector<SostituzioneBarcode> gSostituzioniBarcode;

extern bool gMonopoli;
extern std::array<bool, 8> gMonopoliRep;

// --- per-user options ---
extern bool gLotteriaScontrini;
extern bool gXML7;
extern bool gCarteMultiuso;
extern bool gAssociaBarcode;
extern bool gPrezziSenzaVirgole;
extern bool gAvvisaNonDisponibili;
extern bool gStampaSNF;
extern bool gStampaBuonoSuSF;
extern bool gCheckMaxTotale;
extern bool gRicevutaFiscale;
extern bool gCopiaNonFiscale;
extern Currency gMaxTotale;
extern bool gScontrinoParlante;
extern int32_t gPortaRicevutaFiscale;
extern int32_t gPortaRicevutaNonFiscale;
extern bool gBarcodeBilance;
extern bool gUtenteFaMagazzino;
extern bool gUtenteFaOrdine;
extern bool gAutoResize;
extern bool gIS4_3;
extern bool gFaiCompensazioneBuono;
extern QString gUpdaterExe;
extern int16_t gNumeroRDC;

// --- values other subsystems fill and share through here ---
extern int32_t gNumeroUltimoScontrino; // last receipt number the register reported
extern QString gMatricolaRDC;          // register serial number of the last receipt
extern QString gMessaggioInCorso;      // work-in-progress text of the open area

// Fills the colour palette.
void ImpostaPalette();
// Fills the palette, then creates gMsg (with the palette's colours and its
// sound file), gConfigParams and gLog once; later calls keep the objects.
// gLog keeps its class defaults: inactive, no file name.
void CreaOggettiGlobali();
// Creates gMsg afresh (closing a notice of the old one) with the palette's
// colours and the program folder's message.wav; the schema upgrade uses it.
void CreaMessaggi();

} // namespace bn
