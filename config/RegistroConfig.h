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

// What "test connessione" says when the register does not answer: what
// was tried (the address and TCP port, or the serial port and its device)
// and what to check; the model or the port to choose when missing.
QString testoErroreConnessione(const SceltaRegistro& s);

// Whether saving the choice sets the register up anew (a new driver, which
// checks the register and may ask or tell the user something): the
// register front has no driver, or another model, or the model's serial
// port, or its network address and TCP port, differ from those in use.
// Read before the save changes the register globals.
bool registroDaRiapplicare(const SceltaRegistro& s, const RegCassa* reg);

// The RT switch ([PARAMETRI] RT of banconova.ini): the register works as
// a telematic register (RT), numbering its receipts by closure and serial
// number, voiding and refunding them by that reference.
bool modoRTImpostato();
// Writes the switch and applies it at once: gModoRT, gRTAbilitato and the
// parameter list follow it.
void impostaModoRT(bool rt);

// Applies an applicable choice to the register globals, the register front
// when given (port before model) and section ECR. The register log is always switched
// on. False when ECR could not be written.
bool applicaRegistro(const SceltaRegistro& s, RegCassa* reg);

} // namespace bn
