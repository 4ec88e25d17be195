#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace bn {

class RegCassa;

// One entry of the register model list: caption (shown as it stands) and
// the model number the register front takes.
struct ModelloElenco {
    QString didascalia;
    int numero;
};
// The 36 models the dialog offers, in list order.
const std::vector<ModelloElenco>& elencoModelli();
int posizioneModello(int numero); // -1 when the list lacks it

// What a model needs to be reached.
enum class Collegamento { Nessuno, Seriale, Rete };
Collegamento collegamentoModello(int numero);

// The TCP port typed for a network register: 1 to 65535 after blanks are
// cut, its leading number taken; nothing when out of range.
std::optional<int> portaTcp(const QString& testo);

// The register choice of the frame.
struct SceltaRegistro {
    int modo = 0;     // 0 not connected, 1 connected here, 2 through another workstation
    int modello = -1; // model number, -1 when none is chosen
    int porta = 0;    // serial port number, 0 when none is chosen
    QString ip;
    QString portaIp;
};

// Whether the choice is applied: mode 1, a model, and a port for a serial model.
bool registroApplicabile(const SceltaRegistro& s);

// Applies an applicable choice to the register globals, the register front
// (port before model) and section ECR. The register log is always switched
// on. False when ECR could not be written.
bool applicaRegistro(const SceltaRegistro& s, RegCassa* reg);

} // namespace bn
