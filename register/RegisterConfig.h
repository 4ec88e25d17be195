#pragma once

#include "base/Currency.h"

#include <QString>
#include <array>
#include <cstdint>

namespace bn {

// The register choice of this workstation (settings store, application
// BANCONOVA, section ECR) and the register options of TILLBOX2.INI in the
// program folder, read once at start-up by LeggiConfigRegCassa.
extern int16_t gModelloRDC;           // MODEL, default 0
extern int16_t gPortaRDC;             // COMPORT, default 0
extern bool gLogRDC;                  // LOG "Y" (default)
extern bool gNoTestRDC;               // NOTEST "Y"
extern bool gConnessoRDC;             // CONNECTED "Y"
extern QString gIPRDC;                // IP of a network register
extern int32_t gPortIPRDC;            // PORT, default 9100: a TCP port, 1 to 65535
extern int16_t gTimeoutRDC;           // [CONFIG] TIMEOUT, default 5 (0 or less becomes 5)
extern bool gAllow0PriceRDC;          // [CONFIG] ALLOW_0_PRICE above 0
extern bool gDontCloseRDC;            // [CONFIG] DONT_CLOSE above 0
extern bool gAutoIgnoreRDC;           // [CONFIG] AUTOIGNORE exactly 1
extern bool gAutoIgnoreErrGenericRDC; // [CONFIG] AUTOIGNORE_ERR_GENERIC exactly 1
extern int32_t gRitardoRigaRDC; // [CONFIG] ROW_DELAY: hundredths waited before each record in driver mode

// Values the front and the drivers share.
extern int16_t gMAXTEXTLEN; // printable text width of the current register, 0 until a model sets it
extern int32_t gLeftMargin; // LEFTMARGIN of the current model's section
// Register payment total per payment kind (slots below), 0 = none given; an
// eleventh slot that MappaTotalizzatori neither clears nor fills.
extern std::array<int16_t, 11> gTotalizzatori;
namespace totalizzatore {
inline constexpr int Contante = 0, Assegni = 1, Bancomat = 2, NonPagato = 3, Carte = 4, CM = 5, CS = 6,
                     CF = 7, SN = 8, TK = 9;
}
extern bool gAnnulloInCorso;     // a void document is open on the register
extern bool gResoInCorso;        // a refund document is open on the register
extern QString gUltimoErroreRDC; // the last protocol error of a driver
extern QString gLastChiusura;    // closure bookkeeping of the RCH printf drivers
extern int16_t gChiusuraDaFare;

// The register configuration file, TILLBOX2.INI in the program folder.
QString fileTillbox2();

// Reads ECR and [CONFIG] of TILLBOX2.INI into the globals; a read that
// fails leaves its global as it was. A stored TCP port outside 1-65535 is
// also left out, and said. Always true.
bool LeggiConfigRegCassa();
// Writes ECR from the globals: numbers with a leading blank (" 25"),
// switches "Y"/"N". A failure shows the common error box and gives false;
// so does a TCP port outside 1-65535, before anything is written.
bool SalvaConfigRegCassa();
// A key of TILLBOX2.INI, at most 254 characters, or the default.
QString IniRegCassa(const QString& key, const QString& def, const QString& section);
// The number a TILLBOX2.INI value starts with (0 when none), rounded to a
// whole number with halves to even; error 6 when it does not fit.
int32_t numeroIni(const QString& text);
// One section of TILLBOX2.INI, as a driver reads its settings from it.
struct SezioneIni {
    QString sezione;
    QString testo(const char* key, const char* def) const;
    // The number of the key; one that is no number or does not fit a
    // 16-bit field leaves the field as it was.
    void numero(const char* key, const char* def, int16_t& campo) const;
};
// Fills gTotalizzatori from the map text, or from TOTALIZZATORI of the
// model's section when the text is empty.
void MappaTotalizzatori(int16_t modello, QString mappa);
// The text trimmed (also in the argument) and cleaned for a fiscal printer
// at the given level (0: only trimmed).
QString PulisciTestoStampante(QString& testo, int16_t modo, bool maiuscolo);
// The amount rounded to that many decimals, halves away from zero.
Currency ArrotondaDecimali(Currency importo, int16_t decimali);
// Waits that many hundredths of a second, processing window events unless
// senzaEventi is not 0. The wait is measured on a monotonic clock, so it
// ends on time across midnight or a change of the system clock.
void AttesaRegCassa(double centesimi, int16_t senzaEventi = 0);
// True when the time-out of `secondi` that began at `inizio` (seconds since
// midnight) has run out by the clock (Clock), midnight counted.
bool TimeoutScaduto(float inizio, float secondi);
// Closure number from the first four characters of the reference, receipt
// number from the last four, and the serial number.
void ImpostaUltimoScontrino(const QString& riferimento, const QString& matricola);
// "Effettuare manualmente la chiusura fiscale sul registratore".
void AvvisoChiusuraManuale();
// Kept for the drivers that report progress: they show nothing.
// SegnalaEvento reaches only a listener a test installs (AscoltoEventi.h).
void SegnalaEvento(int16_t livello, const QString& messaggio);
void SegnalaTesto(const QString& testo);

} // namespace bn
