/*
 * Keeps the fixed list of register models apart from the driver classes bound to them at run time.
 * TabellaModelli says how a model's port and text width are set up, while a map from model number
 * to factory decides whether CreaDriver can build anything. RegistraDriver checks a number against
 * the table before it touches the map, so no factory exists for a number without a row. Both
 * containers are built on first use, and nothing here locks the map.
 */
#include "register/ModelTable.h"

#include "register/Base.h"
#include "register/drivers/demo/DEMO.h"
#include "register/drivers/lineprinter/LINEPRINTER.h"

#include <map>

namespace bn {

// The exact opposite of senzaComPort: a new PreparazionePorta value counts as serial unless both
// tests are changed together.
bool VoceModello::seriale() const {
    return porta != PreparazionePorta::Nessuna && porta != PreparazionePorta::SoloPrestito;
}

const std::vector<VoceModello>& TabellaModelli() {
    using P = PreparazionePorta;
    // Rows never change after the first call, so the pointers TrovaModello hands out stay valid
    // until the program ends. Each numero must appear once, because the search stops at the first
    // match.
    static const std::vector<VoceModello> table = {
        {0, "DEMO", "Video (test)", P::SoloPrestito, 0, -1},
        {1, "DITRON", "DITRON", P::Standard, 1, 30},
        {2, "SWEDA", "SWEDA", P::Standard, 1, 20},
        {3, "SAREMA", "SAREMA", P::Standard, 1, 50},
        {4, "RCHG2000", nullptr, P::Standard, 1, -1},
        {5, "DATAPROCESS", "DATAPROCESS", P::DataProcess, 0, 40},
        {7, "ER400SMART", "WINCOR-NIXDORF (SID)", P::Standard, 1, 15},
        {8, "SFERA", "SFERA", P::Sfera, 1, 30},
        {9, "OLIVETTIELA16", "OLIVETTI ELA 1.6", P::Standard, 1, 50},
        {10, "DITRON_ECO", "DITRON_ECO", P::Standard, 1, 30},
        {11, "SWEDA5000", "SWEDA 5000", P::Standard, 1, 20},
        {12, "FASY", "FASY", P::Standard, 1, 30},
        {13, "COMPASS", "COMPASS", P::Standard, 1, 30},
        {14, "FASY_EKO", "FASY_EKO", P::FasyEko, 1, 15},
        {15, "OLIVETTIELA20", "OLIVETTI ELA 2.0", P::Standard, 1, 20},
        {16, "OLIVETTIELAGES10", "OLIVETTI ELA GEST 1.0", P::Standard, 0, 20},
        {17, "DITRON_CASIO", "DITRON_CASIO", P::Standard, 1, 30},
        {18, "RCH_MIZAR", nullptr, P::Standard, 1, -1},
        {19, "clsKube", "CUSTOM_KUBE (Em. Sarema)", P::Standard, 1, 50},
        {21, "Sweda204", "SWEDA SW204", P::Sweda204, 1, 20},
        {22, "RCH_ONDA", "RCH mod. Onda", P::Standard, 0, -1},
        {23, "MACCHI_S750", "Italiana Macchi S750 / A2500", P::Standard, 0, 30},
        {24, "SWEDA_MASTER", "SWEDA Master", P::Standard, 1, 20},
        {25, "clsEpsonFP", "Epson FP 90 / 260", P::EpsonRts, 0, 25},
        {26, "clsMicrelec_Edipos_2_0", "Micrelec (SF20 RT)", P::Micrelec, 0, 25},
        {27, "CUSTOM_IP", "CUSTOM Ethernet", P::Nessuna, 0, -1},
        {29, "DITRON_2014", "DITRON vers.2014", P::Standard, 1, 30},
        {30, "EPSON_MATE_WEB", "Epson Intelligent IP (FP 81 II)", P::Nessuna, 0, 25},
        {31, "DITRON_WinECR", "DITRON WinECR", P::Nessuna, 0, 30},
        {33, "XON_XOFF_RT", "Xon / Xoff RT", P::Standard, 1, 50},
        {34, "RCH_PRINTF", "RCH PRINTF", P::Standard, 1, 40},
        {35, "OLIVETTIELAGESRT", "OLIVETTI ELA GEST 1.6 ELA 2.5 (RT) RS232", P::Standard, 0, 40},
        {36, "OLIVETTIELAGESRT_IP", "OLIVETTI ELA GEST 1.6 ELA 2.5 (RT) TCP", P::Nessuna, 0, 40},
        {40, "CUSTOM_RT_RS232", "CUSTOM RT Seriale", P::CustomRt, 1, -1},
        {41, "RCH_PRINTF_ETH", "RCH PRINTF ETHERNET", P::Nessuna, 0, 40},
        {42, "clsMicrelec_Edipos_LAN", "Micrelec RT LAN", P::Nessuna, 0, 25},
        {998, "ESCPOS", "ESC/POS", P::Standard, 1, 32},
        {999, "LINEPRINTER", "Stampante", P::SoloPrestito, 0, -1},
    };
    return table;
}

const VoceModello* TrovaModello(int32_t numero) {
    for (const VoceModello& m : TabellaModelli()) {
        if (m.numero == numero) return &m;
    }
    return nullptr;
}

namespace {

FabbricaDriver fabbricaIniziale(int32_t numero) {
    if (numero == 0) return [] { return std::unique_ptr<Base>(std::make_unique<DEMO>()); };
    if (numero == 999) return [] { return std::unique_ptr<Base>(std::make_unique<LINEPRINTER>()); };
    return {};
}

std::map<int32_t, FabbricaDriver>& registro() {
    static std::map<int32_t, FabbricaDriver> bound = [] {
        std::map<int32_t, FabbricaDriver> m;
        for (const VoceModello& row : TabellaModelli()) {
            // An empty factory tests as false, so just 0 and 999 enter the map here; model 1, for
            // one, has no entry until RegistraDriver adds it.
            if (auto f = fabbricaIniziale(row.numero)) m[row.numero] = std::move(f);
        }
        return m;
    }();
    return bound;
}

} // namespace

bool RegistraDriver(int32_t numero, FabbricaDriver fabbrica) {
    if (!TrovaModello(numero)) return false;
    // An empty factory for 999 becomes the LINEPRINTER one again, while for 1 it stays empty and
    // the entry is erased, after which CreaDriver(1) gives nullptr.
    if (!fabbrica) fabbrica = fabbricaIniziale(numero);
    if (fabbrica)
        registro()[numero] = std::move(fabbrica);
    else
        registro().erase(numero);
    return true;
}

// Runs the factory anew at each call and leaves the driver to the caller. Binding the model again
// later affects the next call, not drivers already built.
std::unique_ptr<Base> CreaDriver(int32_t numero) {
    const auto it = registro().find(numero);
    if (it == registro().end() || !it->second) return nullptr;
    return it->second();
}

} // namespace bn
