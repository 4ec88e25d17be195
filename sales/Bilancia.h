#pragma once

#include "register/SerialControl.h"
#include "sales/TramaBilancia.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace bn {

// The scale of the sales screen: a weighed fast key asks it for the weight
// on the plate. The scale is a device outside the system; this layer speaks
// to it (BilanciaSeriale on a serial port by default) and turns every
// failure into a message for the cashier.

enum class ErroreBilancia {
    Nessuno,
    PortaNonDisponibile, // the port does not exist or does not open
    NessunaRisposta,     // not a byte within the response time
    RispostaNonValida,   // bytes came, but no well-formed frame
    PesoInstabile,       // the weight is still moving
    FuoriPortata,        // over the scale's capacity
    SottoZero,           // below zero: the scale needs zeroing
    LetturaInCorso,      // a reading is already waiting for the scale
};

// The cashier's text for each failure (empty for Nessuno).
QString TestoErroreBilancia(ErroreBilancia errore);

struct Pesata {
    ErroreBilancia errore = ErroreBilancia::Nessuno;
    double kg = 0;
    QString messaggio; // empty when the weight was read

    bool riuscita() const { return errore == ErroreBilancia::Nessuno; }
};

// What a frame means for the sale: a stable weight in kilograms, or the
// failure that stops the reading.
Pesata PesataDaTrama(const TramaBilancia& trama);

class Bilancia {
public:
    virtual ~Bilancia();
    // One weighing. Returns within a bounded time whatever the scale does,
    // and keeps the screen painted while it waits.
    virtual Pesata LeggiPeso() = 0;
};

struct TempiBilancia {
    int rispostaMs = 1500; // from the request to the first byte of the answer
    int traByteMs = 200;   // between two bytes of the answer
};

// The scale on a serial port of this computer (9600 baud, no parity, 8 data
// bits, 1 stop bit). The port opens for each weighing and closes after it,
// so it is held only while a weighed key is reading it.
class BilanciaSeriale : public Bilancia {
public:
    static inline const QString kImpostazioni = QStringLiteral("9600,N,8,1");

    // `controllo` is the port control to use (a QtSerialControl when null).
    explicit BilanciaSeriale(int16_t porta, TempiBilancia tempi = {},
                             std::unique_ptr<SerialControl> controllo = nullptr);
    ~BilanciaSeriale() override;

    Pesata LeggiPeso() override;
    int16_t porta() const { return m_porta; }

private:
    int16_t m_porta;
    TempiBilancia m_tempi;
    std::unique_ptr<SerialControl> m_controllo;
};

// The serial port of the scale: the number in the marker file
// PORTBILANCIA.TXT of the program folder ("3", or "COM3"), port 2 when the
// file is missing or holds no port number.
int16_t PortaBilancia();

// Which scale the sales screen reads. By default a BilanciaSeriale on
// PortaBilancia(), made for each weighing so that a changed marker file
// counts at once; another maker (another kind of scale, a test's) can take
// its place, and an empty one restores the default.
using FabbricaBilancia = std::function<std::unique_ptr<Bilancia>()>;
void ImpostaFabbricaBilancia(FabbricaBilancia fabbrica);
std::unique_ptr<Bilancia> CreaBilancia();

// The weighed key's one call: the weight in kilograms, or nothing with the
// message for the cashier in `errore` (when given). A call made while
// another is still waiting for the scale is refused.
std::optional<double> LeggiPesoBilancia(QString* errore);

} // namespace bn
