#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace bn {

class Base;

// How the front prepares the port of a model when it is set.
enum class PreparazionePorta {
    Nessuna,      // the driver has its own connection (network, service): no port at all
    SoloPrestito, // the port control is lent to the driver, not opened
    Standard,     // close, port number, settings, open, receive threshold
    DataProcess,  // threshold 0 also before the port number, then standard
    Sfera,        // standard, then no handshaking and text input mode
    FasyEko,      // DTR from the DTR key after the settings, before opening
    Sweda204,     // handshaking from the HANDSHACKING key after the settings, before opening; logged
    EpsonRts,     // RTS handshaking after the settings, before opening
    Micrelec,     // no handshaking after the settings, before opening
    CustomRt,     // close, port number, settings, threshold, DTR, open, RTS on
};

// One row of the model table: the model number selects the driver class.
struct VoceModello {
    int32_t numero;
    const char* classe; // the driver class of the model
    const char* nome;   // the name the configuration lists, nullptr when not listed
    PreparazionePorta porta;
    int16_t soglia;    // receive threshold of serial models
    int16_t larghezza; // default text width; -1 keeps gMAXTEXTLEN as it is
    bool seriale() const;
    // The models that need no port number: no port at all, or lent only.
    bool senzaComPort() const {
        return porta == PreparazionePorta::Nessuna || porta == PreparazionePorta::SoloPrestito;
    }
};

// Every model with a driver class, in model order. Every other number
// (6, 20, 28, 32, 37, 38, 39, above 42 but 998 and 999, negative) has none.
const std::vector<VoceModello>& TabellaModelli();
const VoceModello* TrovaModello(int32_t numero);

// Driver classes are bound to their model numbers at run time: the
// simulated register (0) and the line printer (999) are bound from the
// start; each driver family binds its models when it is added. A model of
// the table without a bound class is set up as unsupported.
using FabbricaDriver = std::function<std::unique_ptr<Base>()>;
// Binds a class to a model of the table (an empty factory puts back the
// binding of the start: DEMO, LINEPRINTER or none); false for a number
// outside the table.
bool RegistraDriver(int32_t numero, FabbricaDriver fabbrica);
// A new driver of the model's class, or nullptr when it has none.
std::unique_ptr<Base> CreaDriver(int32_t numero);

} // namespace bn
