#pragma once

#include "core/ProgramState.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace bn {

// The readings of start-up that fill the program-wide values, one function
// per step group, in the order start-up calls them (each may raise a
// RuntimeError, which start-up shows with its step text):
//   step 1   LeggiMarcatoreLcd, LeggiAudio, CreaOggettiGlobali (palette,
//            gMsg, gConfigParams, gLog), ImpostaDebug(commandLineText(arguments))
//   step 2   LeggiConfigDB (then gDBType -1 / other types are start-up's),
//            CaricaParametri
//   step 3   CaricaLinguaEValuta
//   step 6   AssegnaParametri
//   step 7   AssegnaSostituzioniBarcode
//   step 8   AssegnaDisplayRefresh (before the serial display is initialised)
//   step 9   AssegnaFastButtons
//   step 10  ConfiguraReparto10
//   step 11  ConfiguraMultiMagazzino
//   step 12  LeggiVariabiliDB (then start-up builds gConnectionString)
//   step 15  LeggiImpostazioniGenerali
//   step 21  LeggiSpecificheENumeroRDC

void LeggiMarcatoreLcd();
// Audio/OnPCSpeaker, written back normalised to "1" or "0".
void LeggiAudio();
// The command line after the program's name, as one text.
QString commandLineText(const QStringList& arguments);
// gDebug: the whole command line, upper-cased, is "/DEBUG".
void ImpostaDebug(const QString& commandLine);

// gDataPath (always with its final "/"), gDBType and gIniFile.
void LeggiConfigDB();
// Fills gConfigParams from section PARAMETRI of banconova.ini.
void CaricaParametri();
// Loads the configured language, then the currency symbol and format.
void CaricaLinguaEValuta();
// Mode switches, prefixes and the CONFIG options of banconova.ini,
// orachiusura.txt, and Global/LotteriaScontrini, XML7, Multiuso.
void AssegnaParametri();

// The substitution list of a SOSTITUZIONIBARCODE text: pairs "<from>§<to>"
// separated by ","; a <from> longer than one character is the code of the
// character (Windows-1252) it stands for; an element that is no pair leaves
// an empty record at its position. A code outside 0-255 raises error 5.
std::vector<SostituzioneBarcode> sostituzioniBarcode(const QString& setting);
// gSostituzioniBarcode, gMonopoli and gMonopoliRep.
void AssegnaSostituzioniBarcode();

void AssegnaDisplayRefresh();
void AssegnaFastButtons();
void ConfiguraReparto10();
void ConfiguraMultiMagazzino();

// gDBName, gDBServer, gDBUser, gDBPassword (from its own file), gDBTrusted.
void LeggiVariabiliDB();
void LeggiImpostazioniGenerali();
// gNomeSpec1, gNomeSpec2 (gConfigParams) and gNumeroRDC.
void LeggiSpecificheENumeroRDC();

} // namespace bn
