/*
 * Maps a register choice from the settings window onto the running program. The model number
 * decides how a register is reached, and that link type drives the other decisions: whether a
 * choice can be applied, whether the register must be set up again, and what a failed connection
 * test tells the operator. Applying a choice fills the shared register globals first, then the
 * register front, and last saves the configuration. The RT switch is kept separately, in the ini
 * file, the parameter list and two globals that must agree.
 */
#include "config/RegistroConfig.h"

#include "config/RepartiTotali.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "core/ConfigParams.h"
#include "core/ProgramState.h"
#include "core/SerialPorts.h"
#include "core/SettingsCatalogue.h"

namespace bn {

// Built once, on the first call, and handed out by reference. List order is not number order, so a
// position must be turned into a model number through the entry's `numero`, and back through
// posizioneModello: number 13 sits at position 2.
const std::vector<ModelloElenco>& elencoModelli() {
    static const std::vector<ModelloElenco> m{
        {QStringLiteral("Video (test)"), 0},
        {QStringLiteral("Stampante"), 999},
        {QStringLiteral("COMPASS"), 13},
        {QStringLiteral("CUSTOM Ethernet"), 27},
        {QStringLiteral("CUSTOM_KUBE (Em. Sarema)"), 19},
        {QStringLiteral("CUSTOM RT Seriale"), 40},
        {QStringLiteral("DATAPROCESS"), 5},
        {QStringLiteral("DITRON"), 1},
        {QStringLiteral("DITRON vers.2014"), 29},
        {QStringLiteral("DITRON REST"), 32},
        {QStringLiteral("DITRON WinECR"), 31},
        {QStringLiteral("DITRON_ECO"), 10},
        {QStringLiteral("DITRON_CASIO"), 17},
        {QStringLiteral("Epson FP 90 / 260"), 25},
        {QStringLiteral("Epson Intelligent IP (FP 81 II)"), 30},
        {QStringLiteral("ESC/POS"), 998},
        {QStringLiteral("FASY"), 12},
        {QStringLiteral("FASY_EKO"), 14},
        {QStringLiteral("Italiana Macchi S750 / A2500"), 23},
        {QStringLiteral("Micrelec (SF20 RT)"), 26},
        {QStringLiteral("Micrelec RT LAN"), 42},
        {QStringLiteral("OLIVETTI ELA 1.6"), 9},
        {QStringLiteral("OLIVETTI ELA 2.0"), 15},
        {QStringLiteral("OLIVETTI ELA GEST 1.0"), 16},
        {QStringLiteral("OLIVETTI ELA GEST 1.6 ELA 2.5 (RT) RS232"), 35},
        {QStringLiteral("OLIVETTI ELA GEST 1.6 ELA 2.5 (RT) TCP"), 36},
        {QStringLiteral("RCH mod. Onda"), 22},
        {QStringLiteral("RCH PRINTF"), 34},
        {QStringLiteral("RCH PRINTF ETHERNET"), 41},
        {QStringLiteral("SAREMA"), 3},
        {QStringLiteral("SFERA"), 8},
        {QStringLiteral("SWEDA"), 2},
        {QStringLiteral("SWEDA 5000"), 11},
        {QStringLiteral("SWEDA Master"), 24},
        {QStringLiteral("SWEDA SW204"), 21},
        {QStringLiteral("Xon / Xoff RT"), 33},
        {QStringLiteral("WINCOR-NIXDORF (SID)"), 7},
    };
    return m;
}

int posizioneModello(int numero) {
    const auto& m = elencoModelli();
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].numero == numero) return static_cast<int>(i);
    return -1;
}

// Any number not named here counts as serial, even one the list lacks, so a new network model must
// be added to the cases or it will be asked for a serial port.
Collegamento collegamentoModello(int numero) {
    switch (numero) {
    case 0:
    case 31:
    case 999:
        return Collegamento::Nessuno;
    case 27:
    case 30:
    case 32:
    case 36:
    case 41:
    case 42:
        return Collegamento::Rete;
    default:
        return Collegamento::Seriale;
    }
}

// The range is checked on the double before the cast, so a very long number cannot overflow the
// int. "9100 tcp" gives 9100 and "80.7" gives 80, while "0", "70000" and text without a leading
// number give nothing.
std::optional<int> portaTcp(const QString& testo) {
    const double n = numeroAllInizio(testo);
    if (n < 1 || n > 65535) return std::nullopt;
    return static_cast<int>(n);
}

bool registroApplicabile(const SceltaRegistro& s) {
    if (s.modo != 1 || s.modello < 0) return false;
    // Network models pass without an address or TCP port being looked at here; only a serial model
    // is held back, by a port of 0 or less.
    return collegamentoModello(s.modello) != Collegamento::Seriale || s.porta > 0;
}

QString testoErroreConnessione(const SceltaRegistro& s) {
    const QString errore = QStringLiteral("Errore di connessione");
    const int posizione = posizioneModello(s.modello);
    // Leaving here on an unlisted model is also what makes the list lookup by `posizione` in the
    // last return valid.
    if (s.modello < 0 || posizione < 0) return errore + QStringLiteral(": scegliere il tipo di registratore.");
    switch (collegamentoModello(s.modello)) {
    case Collegamento::Rete: {
        const QString ip = s.ip.trimmed();
        if (ip.isEmpty()) return errore + QStringLiteral(": indicare l'indirizzo di rete del registratore.");
        // A port that portaTcp refuses is shown as it was typed, so the operator sees the wrong
        // entry in the message.
        const std::optional<int> porta = portaTcp(s.portaIp);
        return errore + QStringLiteral(" all'indirizzo %1, porta %2: controllare che il registratore sia acceso e in "
                                       "rete e che indirizzo e porta siano i suoi.")
                            .arg(ip, porta ? QString::number(*porta) : s.portaIp.trimmed());
    }
    case Collegamento::Seriale: {
        if (s.porta <= 0)
            return errore + QStringLiteral(": scegliere la porta seriale a cui è collegato il registratore.");
        const QString dispositivo = PortSerialeDevice(s.porta);
        return errore + QStringLiteral(" sulla porta COM%1%2: controllare che il registratore sia acceso e che il cavo "
                                       "sia su quella porta.")
                            .arg(s.porta)
                            .arg(dispositivo.isEmpty() ? QString() : QStringLiteral(" (") + dispositivo +
                                                                           QLatin1Char(')'));
    }
    case Collegamento::Nessuno:
        break;
    }
    if (s.modello == 31)
        return errore + QStringLiteral(": controllare che il programma del registratore sia avviato.");
    return errore + QStringLiteral(" con %1: controllare che sia acceso e collegato.")
                        .arg(elencoModelli()[static_cast<size_t>(posizione)].didascalia);
}

bool registroDaRiapplicare(const SceltaRegistro& s, const RegCassa* reg) {
    // The null tests come first because the later ones call into `reg`. The model must match both
    // the register front and the global; if either differs, a new setup is needed.
    if (!reg || !reg->driver() || reg->ModelloRegistratore() != s.modello || gModelloRDC != s.modello) return true;
    // Only what the model is reached through counts.
    switch (collegamentoModello(s.modello)) {
    case Collegamento::Rete:
        // An unusable port text becomes -1, which differs from any valid TCP port in use and so
        // asks for a new setup.
        return gIPRDC.trimmed() != s.ip.trimmed() || gPortIPRDC != portaTcp(s.portaIp).value_or(-1);
    case Collegamento::Seriale:
        return gPortaRDC != s.porta || reg->ComPort() != s.porta;
    case Collegamento::Nessuno:
        break;
    }
    return false;
}

namespace {
IniKey chiaveRT() {
    return IniKey{cfg::kSectionParametri, QStringLiteral("RT"), QStringLiteral("0")};
}
} // namespace

bool modoRTImpostato() {
    return ruleValue1(read(chiaveRT()));
}

void impostaModoRT(bool rt) {
    const QString valore = rt ? QStringLiteral("1") : QStringLiteral("0");
    // The ini value, the parameter list entry and the two globals change together, so code reading
    // any of them sees the same mode. The list entry is added when it does not exist yet.
    write(chiaveRT(), valore);
    if (gConfigParams) {
        if (ConfigParam* p = gConfigParams->Item(QStringLiteral("RT")))
            p->setValue(valore);
        else
            gConfigParams->Add(QStringLiteral("RT"), valore, QStringLiteral("RT"));
    }
    gModoRT = rt;
    gRTAbilitato = rt ? 1 : 0;
}

// Does not check the choice itself: registroApplicabile has to be asked first. The globals are set
// before `reg` because its port and model are copied from them, and before the final save, whose
// result is returned.
bool applicaRegistro(const SceltaRegistro& s, RegCassa* reg) {
    gConnessoRDC = s.modo == 1;
    gPortaRDC = static_cast<int16_t>(s.porta);
    gChiusuraDaFare = -1;
    gModelloRDC = static_cast<int16_t>(s.modello);
    gLastChiusura.clear();
    gLogRDC = true;
    gIPRDC = s.ip;
    // When the typed port is refused, the TCP port already in use stays.
    gPortIPRDC = portaTcp(s.portaIp).value_or(gPortIPRDC);
    if (reg) {
        reg->fNoTest = gNoTestRDC;
        reg->setComPort(gPortaRDC);
        reg->setModelloRegistratore(gModelloRDC);
    }
    return SalvaConfigRegCassa();
}

} // namespace bn
