/*
 * Defines the program-wide values with their defaults, and creates and releases the shared
 * objects. CreaOggettiGlobali fills the palette before it calls CreaMessaggi, which passes those
 * colours to the message object. The message and log objects are owned by holders inside this
 * code, while gMsg and gLog are plain pointers to them. A routine registered with Qt releases both
 * when the application object is destroyed.
 */
#include "core/ProgramState.h"

#include "components/avvisora/clsMSGs.h"
#include "core/ConfigParams.h"
#include "core/FileLookup.h"
#include "core/LogFile.h"

#include <QCoreApplication>
#include <memory>

namespace bn {

clsMSGs* gMsg = nullptr;
ConfigParams* gConfigParams = nullptr;
clsLogFile* gLog = nullptr;

QString gDataPath;
int32_t gDBType = 1;
QString gDBName = QStringLiteral("Banconova");
QString gDBServer;
QString gDBUser;
QString gDBPassword;
bool gDBTrusted = false;
QString gConnectionString;
QString gIniFile;

QString gSimboloValuta = QStringLiteral("€");
QString gFormatoValuta = QStringLiteral("#,##0.00");
bool gLCD = false;
bool gOnPCSpeaker = false;
bool gDebug = false;

// The colours are all 0, which is black, until ImpostaPalette runs.
int32_t gColWindow = 0;
int32_t gColWindowEvid = 0;
int32_t gColTextOnWindow = 0;
int32_t gColButtons = 0;
int32_t gColOK = 0;
int32_t gColCancel = 0;
int32_t gColDel = 0;
int32_t gColNew = 0;
int32_t gColSearch = 0;
int32_t gColTextBack = 0;
int32_t gColTextFore = 0;

bool gRistorazione = false;
bool gSNFConCliente = false;
bool gInterMag = false;
bool gInterOrd = false;
bool gHideCosti = false;
bool gModoRT = false;
int32_t gRTAbilitato = 0;
// Prefixes are kept as text because a number would lose the leading zero of "040".
QString gPrefissoCardScalare = QStringLiteral("997");
QString gPrefissoBuoniReso = QStringLiteral("998");
QString gPrefissoFidelity = QStringLiteral("040");
QString gNomeSpec1;
QString gNomeSpec2;

bool gDisplayRefresh = false;
bool gFastButtons = false;
int32_t gReparto10 = 1;
bool gMultiMagazzino = false;
bool gDisplayImporti = false;
bool gDisplaySeriale = false;
// Only the time of day, 07:00, matters; the date is there because the type needs one.
QDateTime gOraChiusura(QDate(1899, 12, 31), QTime(7, 0));
int32_t gTipoNumeratoreFatture = 1;
bool gClientCatena = false;
Currency gImportoTaxFree = Currency::fromTicks(1549400);
int32_t gNumeratoreFattDiff = 0;
int32_t gNumeratoreFattTaxFree = 0;
QString gLetteraleDDT;
QString gLetteraleFatture;
QString gLetteraleFattDiff = QStringLiteral("D");
QString gLetteraleFattTaxFree = QStringLiteral("T");

std::vector<SostituzioneBarcode> gSostituzioniBarcode = {{QString(QChar(0x00DB)), QStringLiteral("-")},
                                                         {QStringLiteral("?"), QStringLiteral("_")}};

bool gMonopoli = false;
std::array<bool, 8> gMonopoliRep{};

bool gLotteriaScontrini = false;
bool gXML7 = false;
bool gCarteMultiuso = false;
bool gAssociaBarcode = false;
bool gPrezziSenzaVirgole = false;
bool gAvvisaNonDisponibili = false;
bool gStampaSNF = false;
bool gStampaBuonoSuSF = false;
bool gCheckMaxTotale = false;
bool gRicevutaFiscale = false;
bool gCopiaNonFiscale = false;
Currency gMaxTotale;
// Starts on, unlike most switches around it, so a missing setting leaves it enabled.
bool gScontrinoParlante = true;
int32_t gPortaRicevutaFiscale = 0;
int32_t gPortaRicevutaNonFiscale = 0;
bool gBarcodeBilance = false;
bool gUtenteFaMagazzino = false;
bool gUtenteFaOrdine = false;
bool gAutoResize = false;
bool gIS4_3 = false;
bool gFaiCompensazioneBuono = true;
QString gUpdaterExe;
int16_t gNumeroRDC = 0;

int32_t gNumeroUltimoScontrino = 0;
QString gMatricolaRDC;
QString gMessaggioInCorso;

namespace {

// The objects live until the process ends; these hold them. They are
// released while the application object still exists, since the message
// boxes own windows.
std::unique_ptr<clsMSGs>& msgHolder() {
    // A static inside a function is built on first use, so it does not depend on the order in
    // which globals are initialised.
    static std::unique_ptr<clsMSGs> p;
    return p;
}

std::unique_ptr<clsLogFile>& logHolder() {
    static std::unique_ptr<clsLogFile> p;
    return p;
}

void releaseObjects() {
    // The public pointers are cleared before the objects go, so code that runs during their
    // destruction finds null and not a dying object.
    gMsg = nullptr;
    gLog = nullptr;
    msgHolder().reset();
    logHolder().reset();
}

// Called after each creation, but registers the routine just once. Without an application object
// it does nothing, and a later creation tries again.
void releaseAtExit() {
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(releaseObjects);
        registered = true;
    }
}

} // namespace

void ImpostaPalette() {
    // Blue is the highest byte: 12490090 is 190 * 65536 + 149 * 256 + 106, so red 106, green 149,
    // blue 190.
    gColWindow = 12490090;
    gColWindowEvid = 10518611;
    gColTextOnWindow = 16777215;
    gColButtons = 11437402;
    gColOK = 32768;
    gColCancel = 37008;
    gColDel = 2105504;
    gColNew = 28864;
    gColSearch = 7844671;
    gColTextBack = 16777215;
    gColTextFore = 0;
}

// The palette must be filled beforehand, or the box gets black for every colour. The previous
// object is destroyed, so a pointer copied from gMsg earlier is no longer valid; read gMsg again
// after the call.
void CreaMessaggi() {
    auto& holder = msgHolder();
    holder.reset(); // releasing the old object closes its notice
    gMsg = nullptr;
    holder = std::make_unique<clsMSGs>();
    gMsg = holder.get();
    gMsg->setButtonsForeColor(gColTextOnWindow);
    gMsg->setTextColor(gColTextOnWindow);
    gMsg->setWindowColor(gColWindow);
    gMsg->setButtonAbortBackColor(gColDel);
    gMsg->setButtonCancelNoBackColor(gColCancel);
    gMsg->setButtonOKYesBackColor(gColOK);
    gMsg->setButtonRetryBackColor(gColOK);
    gMsg->setMessageSoundFile(cartellaProgramma() + QStringLiteral("/message.wav"));
    releaseAtExit();
}

void CreaOggettiGlobali() {
    // Runs on every call, so palette values changed since the last one are put back, even though
    // existing objects are kept.
    ImpostaPalette();
    if (!gMsg) CreaMessaggi();
    if (!gConfigParams) {
        // Built when first reached. It is not among the objects releaseObjects frees, so
        // gConfigParams stays set after the application object is gone.
        static ConfigParams params;
        gConfigParams = &params;
    }
    if (!gLog) {
        logHolder() = std::make_unique<clsLogFile>();
        gLog = logHolder().get();
        releaseAtExit();
    }
}

} // namespace bn
