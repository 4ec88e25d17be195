/*
 * Turns one weighing on a serial scale into kilograms or a message for the cashier.
 * LeggiPesoBilancia refuses a nested call, gets a scale from the maker in use and asks it for the
 * weight. The serial scale opens its port, sends the request and gathers bytes in a local event
 * loop until a frame is decoded or a timer expires; PesataDaTrama then converts the frame. The
 * maker and the reading flag are shared by all calls and have no lock, so calls belong on one
 * thread.
 */
#include "sales/Bilancia.h"

#include "base/RuntimeError.h"
#include "core/FileLookup.h"
#include "core/SettingsCatalogue.h"

#include <QEventLoop>
#include <QTimer>

namespace bn {

namespace {

constexpr int16_t kPortaPredefinita = 2;

Pesata fallita(ErroreBilancia errore) {
    return {errore, 0, TestoErroreBilancia(errore)};
}

// Closes the port on every way out of a weighing.
class PortaAperta {
public:
    // Built only once the port has opened; it borrows the control, which must outlive it.
    explicit PortaAperta(SerialControl& porta) : m_porta(porta) {}
    ~PortaAperta() {
        // An exception leaving a destructor would end the program, so a failed close is dropped
        // and the weighing keeps its result.
        try {
            m_porta.setPortOpen(false);
        } catch (const RuntimeError&) {
        }
    }
    PortaAperta(const PortaAperta&) = delete;
    PortaAperta& operator=(const PortaAperta&) = delete;

private:
    SerialControl& m_porta;
};

FabbricaBilancia& fabbricaInUso() {
    static FabbricaBilancia fabbrica;
    return fabbrica;
}

// The wait in LeggiPeso runs an event loop, so a timer's handler could ask for another weight
// before the first call has returned.
bool gLetturaInCorso = false;

} // namespace

QString TestoErroreBilancia(ErroreBilancia errore) {
    switch (errore) {
    case ErroreBilancia::Nessuno:
        return {};
    case ErroreBilancia::PortaNonDisponibile:
        return QStringLiteral("Impossibile aprire la porta della bilancia");
    case ErroreBilancia::NessunaRisposta:
        return QStringLiteral("La bilancia non risponde");
    case ErroreBilancia::RispostaNonValida:
        return QStringLiteral("Risposta della bilancia non valida");
    case ErroreBilancia::PesoInstabile:
        return QStringLiteral("Peso instabile: attendere che la bilancia sia ferma e riprovare");
    case ErroreBilancia::FuoriPortata:
        return QStringLiteral("Peso oltre la portata della bilancia");
    case ErroreBilancia::SottoZero:
        return QStringLiteral("Peso sotto lo zero: azzerare la bilancia");
    case ErroreBilancia::LetturaInCorso:
        return QStringLiteral("Lettura della bilancia già in corso");
    }
    return {};
}

Pesata PesataDaTrama(const TramaBilancia& trama) {
    switch (trama.stato) {
    case StatoTrama::Incompleta:
    case StatoTrama::Malformata:
        return fallita(ErroreBilancia::RispostaNonValida);
    case StatoTrama::Completa:
        break;
    }
    switch (trama.peso) {
    case StatoPeso::Stabile:
        // Dividing by 1000.0 keeps the fraction: 1250 grams give 1.25 kg.
        return {ErroreBilancia::Nessuno, trama.grammi / 1000.0, {}};
    case StatoPeso::InMovimento:
        return fallita(ErroreBilancia::PesoInstabile);
    case StatoPeso::FuoriPortata:
        return fallita(ErroreBilancia::FuoriPortata);
    case StatoPeso::SottoZero:
        return fallita(ErroreBilancia::SottoZero);
    }
    return fallita(ErroreBilancia::RispostaNonValida);
}

Bilancia::~Bilancia() = default;

BilanciaSeriale::BilanciaSeriale(int16_t porta, TempiBilancia tempi, std::unique_ptr<SerialControl> controllo)
    : m_porta(porta), m_tempi(tempi), m_controllo(std::move(controllo)) {
    if (!m_controllo) m_controllo = std::make_unique<QtSerialControl>();
}

BilanciaSeriale::~BilanciaSeriale() = default;

Pesata BilanciaSeriale::LeggiPeso() {
    SerialControl& porta = *m_controllo;
    const auto portaNonDisponibile = [this] {
        Pesata p = fallita(ErroreBilancia::PortaNonDisponibile);
        p.messaggio += QStringLiteral(" (COM%1)").arg(m_porta);
        return p;
    };
    try {
        // The control is closed first, so that port number and settings are applied to a closed
        // port.
        porta.setPortOpen(false);
        porta.setCommPort(m_porta);
        porta.setSettings(kImpostazioni);
        porta.setHandshaking(SerialControl::NoHandshaking);
        porta.setInputMode(1);
        porta.setRThreshold(0);
        porta.setPortOpen(true);
    } catch (const RuntimeError&) {
        return portaNonDisponibile();
    }
    // Declared before the loop and the timers, so it is destroyed after them: by the time the port
    // closes, the reading below is already disconnected.
    PortaAperta chiusura(porta);
    try {
        // What is still in the buffer answers an earlier request that ran out
        // of time: it must not pass for the answer to this one. Taken while no
        // receive event can hand it to the reading below.
        porta.Input();
        porta.setRThreshold(1);
    } catch (const RuntimeError&) {
        return portaNonDisponibile();
    }

    QByteArray ricevuti;
    TramaBilancia trama;
    bool guasto = false;
    QEventLoop attesa;
    QTimer risposta;
    QTimer traByte;
    risposta.setSingleShot(true);
    traByte.setSingleShot(true);
    // Runs for each receive event and once directly. Bytes pile up in `ricevuti` and the whole
    // buffer is decoded again each time, so a frame may arrive in pieces. The first bytes stop the
    // response timer; from then on each incomplete piece restarts the shorter one.
    const auto leggi = [&] {
        try {
            const QByteArray nuovi = porta.Input();
            if (nuovi.isEmpty()) return;
            ricevuti += nuovi;
        } catch (const RuntimeError&) {
            guasto = true;
            attesa.quit();
            return;
        }
        risposta.stop();
        trama = LeggiTramaBilancia(ricevuti);
        if (trama.stato == StatoTrama::Incompleta)
            traByte.start(m_tempi.traByteMs);
        else
            attesa.quit();
    };
    // `attesa` is the context object, so the connection ends with it and cannot outlive the locals
    // that the lambda captures by reference.
    QObject::connect(&porta, &SerialControl::Ricezione, &attesa, leggi);
    QObject::connect(&risposta, &QTimer::timeout, &attesa, &QEventLoop::quit);
    QObject::connect(&traByte, &QTimer::timeout, &attesa, &QEventLoop::quit);

    try {
        porta.Output(QByteArray(1, kRichiestaPeso));
    } catch (const RuntimeError&) {
        return portaNonDisponibile();
    }
    risposta.start(m_tempi.rispostaMs);
    leggi(); // the answer may be in already
    // Paint and timers go on while the scale answers; the cashier's keys
    // wait for the weight.
    if (!guasto && trama.stato == StatoTrama::Incompleta) attesa.exec(QEventLoop::ExcludeUserInputEvents);

    if (guasto) return portaNonDisponibile();
    // Silence is told apart from a broken answer: with some bytes in, a frame still incomplete
    // goes on to PesataDaTrama and becomes RispostaNonValida.
    if (trama.stato == StatoTrama::Incompleta && ricevuti.isEmpty())
        return fallita(ErroreBilancia::NessunaRisposta);
    return PesataDaTrama(trama);
}

int16_t PortaBilancia() {
    const QString cartella = cartellaProgramma();
    QString riga;
    if (!fileApribile(cartella, cfg::marker::PORTBILANCIA) ||
        !leggiPrimaRiga(trovaFile(cartella, cfg::marker::PORTBILANCIA), riga))
        return kPortaPredefinita;
    QString testo = riga.trimmed();
    if (testo.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) testo = testo.mid(3);
    bool numero = false;
    const int porta = testo.toInt(&numero);
    // "com12" gives 12, while "COM300", "0" and "abc" fall back to port 2.
    return numero && porta >= 1 && porta <= 255 ? static_cast<int16_t>(porta) : kPortaPredefinita;
}

void ImpostaFabbricaBilancia(FabbricaBilancia fabbrica) {
    fabbricaInUso() = std::move(fabbrica);
}

std::unique_ptr<Bilancia> CreaBilancia() {
    if (const FabbricaBilancia& fabbrica = fabbricaInUso()) return fabbrica();
    return std::make_unique<BilanciaSeriale>(PortaBilancia());
}

std::optional<double> LeggiPesoBilancia(QString* errore) {
    Pesata pesata;
    if (gLetturaInCorso) {
        pesata = fallita(ErroreBilancia::LetturaInCorso);
    } else {
        gLetturaInCorso = true;
        // Clears the flag even if the weighing throws. It exists only in this branch, so a refused
        // call leaves the flag of the running one alone.
        struct Fine {
            ~Fine() { gLetturaInCorso = false; }
        } fine;
        // The maker's result is used unchecked, so a maker must not return null. The scale lives
        // just for this statement.
        pesata = CreaBilancia()->LeggiPeso();
    }
    // Written on success too, which empties any earlier message.
    if (errore) *errore = pesata.messaggio;
    if (!pesata.riuscita()) return std::nullopt;
    return pesata.kg;
}

} // namespace bn
