// A 20-row receipt with two payments through each fiscal printer driver,
// against its simulated printer answering at once (on a pseudo-terminal
// pair, or a loopback port for the network driver). Wall time includes the
// line and the waits the protocols prescribe (a pause after each frame on
// the serial Custom, 0.2 s after each frame on the network and event-driven
// Custom drivers; a status request before most Micrelec commands; 0.1 s before
// the ACK of each Ditron model 17 reply; 0.1 s after each XON/XOFF line, whose
// "frames" are the bytes it paces one by one; a poll every
// 0.1 s of the Epson web service, whose driver is created again for each
// receipt as the dispatcher does); the driver's own time is the CPU time of
// the thread the driver runs on, reported per frame or request. Needs socat.
#include "base/Clock.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsStore.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/custom/CUSTOM_FISCAL_PRINT_INT.h"
#include "register/drivers/custom/CUSTOM_IP.h"
#include "register/drivers/custom/CUSTOM_RT_RS232.h"
#include "register/drivers/ditron/DitronDriver.h"
#include "register/drivers/compass/COMPASS.h"
#include "register/drivers/fasy/FASY.h"
#include "register/drivers/sweda/SwedaDriver.h"
#include "register/drivers/macchi/MACCHI_S750.h"
#include "register/drivers/xonxoff/XonXoffDriver.h"
#include "register/drivers/dataprocess/DATAPROCESS.h"
#include "register/drivers/ditron/DitronWinEcr.h"
#include "register/drivers/fasyeko/ER400SMART.h"
#include "register/drivers/epson/DATAPROCESS_100.h"
#include "register/drivers/escpos/ESCPOS.h"
#include "register/drivers/sfera/SFERA.h"
#include "register/drivers/epson/clsEpsonFP.h"
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_2_0.h"
#include "register/drivers/micrelec/clsMicrelec_Edipos_LAN.h"
#include "register/drivers/rch/RCH_PRINTF.h"
#include "register/drivers/rch/RCH_PRINTF_ETH.h"
#include "register/drivers/rch/RCHG2000.h"
#include "register/drivers/rch/RCH_MIZAR.h"
#include "register/drivers/rch/RCH_ONDA.h"
#include "register/drivers/olivetti/OLIVETTIELA16.h"
#include "register/drivers/olivetti/OLIVETTIELA20.h"
#include "register/drivers/olivetti/OLIVETTIELAGES10.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT.h"
#include "register/drivers/olivetti/OLIVETTIELAGESRT_IP.h"
#include "tests/support/PtyPair.h"
#include "tests/support/printers/CustomPrinterSim.h"
#include "tests/support/printers/DataProcessPrinterSim.h"
#include "tests/support/printers/DataProcessVPrinterSim.h"
#include "tests/support/printers/SferaRegisterSim.h"
#include "tests/support/printers/DitronRegisterSim.h"
#include "tests/support/printers/CompassPrinterSim.h"
#include "tests/support/printers/FasyPrinterSim.h"
#include "tests/support/printers/SwedaRegisterSim.h"
#include "tests/support/printers/MacchiPrinterSim.h"
#include "tests/support/printers/XonXoffPrinterSim.h"
#include "tests/support/printers/DitronWinEcrServiceSim.h"
#include "tests/support/printers/FasyEkoRegisterSim.h"
#include "tests/support/printers/EpsonPrinterSim.h"
#include "tests/support/printers/EpsonWebPrinterSim.h"
#include "tests/support/printers/MicrelecPrinterSim.h"
#include "tests/support/printers/RchPrinterSim.h"
#include "tests/support/printers/RchTastieraSim.h"
#include "tests/support/printers/OlivettiEla16PrinterSim.h"
#include "tests/support/printers/OlivettiGesPrinterSim.h"
#include "tests/support/printers/OlivettiRtPrinterSim.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>
#include <memory>

using namespace bn;

namespace {

// The number is the benchmark's argument: Arg(RchSer) passes 8, and Scontrino20Righe casts
// state.range(0) back to this type. It also shows in the benchmark's name, as in driver:8. The
// Banco constructor tests the interval from MicrelecSer to RchLan, so values 5 to 9 must stay with
// these five drivers; the declaration order plays no part.
enum Driver {
    Rs232 = 0,
    Ip = 1,
    Epson = 2,
    SenzaRt = 3,
    DataProcess = 4,
    MicrelecSer = 5,
    MicrelecLan = 6,
    EpsonWeb = 7,
    RchSer = 8,
    RchLan = 9,
    Ditron = 10,
    DitronCasio = 11,
    OlivettiGes = 12,
    OlivettiEla20 = 13,
    OlivettiRt = 18,
    OlivettiRtIp = 19,
    Sweda = 21,
    XonXoffRt = 22,
    RchMizar = 14,
    RchOnda = 15,
    RchG2000 = 16,
    DataProcessV = 28,
    Sfera = 29,
    EscPos = 30,
    DitronWinEcr = 20,
    OlivettiEla16 = 17,
    Macchi = 27,
    Fasy = 23,
    Compass = 24,
    FasyEko = 25,
    Er400 = 26
};

// Counts just the CPU time of the calling thread, so a blocking wait adds next to nothing, nor
// does work done on another thread. Only differences between two calls on one thread mean
// something. Seconds and nanoseconds are both brought to milliseconds: 1 s and 2,500,000 ns give
// 1002.5.
double cpuThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// The arguments go through fromLatin1, so keep them to Latin-1 text; UTF-8 accents would come out
// as two characters.
void ini(const char* sezione, const char* chiave, const char* valore) {
    writeProfileString(QString::fromLatin1(sezione), QString::fromLatin1(chiave), QString::fromLatin1(valore),
                       fileTillbox2());
}

// One printer on its line and its driver.
struct Banco {
    // Members are destroyed in reverse order of declaration: the driver goes first, then the
    // simulators, then the port, and the pty last. Keep this order, since the driver is handed a
    // raw pointer to the port and the port sits on the pty. It stays null for the drivers that use
    // no serial line.
    std::unique_ptr<test::PtyPair> pty;
    std::unique_ptr<QtSerialControl> porta;
    // Of the simulators from here on, the constructor creates just the one its driver talks to.
    // The others stay null, and the constructor later tests these pointers to choose how frames
    // are counted.
    std::unique_ptr<test::CustomPrinterSim> custom;
    std::unique_ptr<test::EpsonPrinterSim> epson;
    std::unique_ptr<test::DataProcessPrinterSim> dataProcess;
    std::unique_ptr<test::MicrelecPrinterSim> micrelec;
    std::unique_ptr<test::DitronRegisterSim> ditron;
    std::unique_ptr<test::DitronWinEcrServiceSim> winEcr;
    std::unique_ptr<test::EpsonWebPrinterSim> web;
    std::unique_ptr<test::RchPrinterSim> rch;
    std::unique_ptr<test::OlivettiGesPrinterSim> olivetti;
    std::unique_ptr<test::OlivettiRtPrinterSim> olivettiRt;
    std::unique_ptr<test::SwedaRegisterSim> sweda;
    std::unique_ptr<test::MacchiPrinterSim> macchi;
    std::unique_ptr<test::XonXoffPrinterSim> xonxoff;
    std::unique_ptr<test::FasyEkoRegisterSim> polled;
    std::unique_ptr<test::RchTastieraSim> tasti;
    std::unique_ptr<test::DataProcessVPrinterSim> dataProcessV;
    std::unique_ptr<test::SferaRegisterSim> sfera;
    std::unique_ptr<QSerialPort> carta; // the ESC/POS printer only reads
    // Running total of newlines read from carta. Reading consumes the bytes, so the count has to
    // be kept here between calls.
    int righeStampate = 0;
    std::unique_ptr<test::OlivettiEla16PrinterSim> ela16;
    std::unique_ptr<test::FasyPrinterSim> fasy;
    std::unique_ptr<test::CompassPrinterSim> compass;
    // Stays null after construction for EpsonWeb, whose driver is made in scontrino().
    std::unique_ptr<Base> driver;
    bool nuovoDriverAScontrino = false;
    // A running total, not the count of one receipt, so callers subtract the value taken before.
    // The lambdas stored here capture this, so a Banco must stay where it was built and not be
    // moved. It is unset when problema is filled, and calling it then would throw.
    std::function<int()> frame; // frames the printer took so far
    // Empty when the setup went through. Otherwise it holds the reason, and neither driver nor
    // frame may be used.
    QString problema;

    // Sets the globals first, then opens the port, creates the simulator and its driver, joins
    // driver and port, and last picks the frame counter. The drivers read their settings from
    // globals, so two Banco objects must not be in use at once.
    explicit Banco(Driver tipo) {
        // Assigned for every driver, so the mode of the bench before does not carry over. The last
        // test is a numeric interval: RchSer (8) falls inside it, Ditron (10) does not.
        gModoRT = tipo == Rs232 || tipo == Ip || (tipo >= MicrelecSer && tipo <= RchLan); // the others are no RT printers
        // These three have the values 18, 19 and 20, outside the interval above, and so are added
        // after the assignment.
        if (tipo == OlivettiRt || tipo == OlivettiRtIp || tipo == DitronWinEcr) gModoRT = true;
        // Five of the six excluded drivers talk over the network and the sixth through command
        // files. For them pty and porta stay null, which the later steps test before using the
        // port.
        if (tipo != Ip && tipo != MicrelecLan && tipo != EpsonWeb && tipo != RchLan && tipo != OlivettiRtIp &&
            tipo != DitronWinEcr) {
            pty = std::make_unique<test::PtyPair>();
            // Returning here leaves the driver and the counter unset; the benchmark sees problema
            // and skips the run instead of failing on a null pointer.
            if (!pty->ready()) {
                problema = QStringLiteral("socat is not available");
                return;
            }
            // The serial control takes a port number, while the pty end has a path of its own.
            // This setting ties COM7 to end 0, and setCommPort(7) below picks it, so it is written
            // before the port is opened. The simulator holds end 1.
            SaveSetting(QStringLiteral("Banconova"), QStringLiteral("PorteSeriali"), QStringLiteral("COM7"),
                        pty->end(0));
            porta = std::make_unique<QtSerialControl>();
            porta->setCommPort(7);
            // As in the MSComm control, a threshold of 0 raises no receive event and 1 raises one
            // from the first byte. It must suit the way the driver reads its replies. The next
            // line brings three more drivers from 1 to 0, and both come before the port is opened.
            porta->setRThreshold(tipo == Epson || tipo == MicrelecSer || tipo == RchSer || tipo == DitronCasio || tipo == OlivettiGes ? 0 : 1);
            if (tipo == OlivettiRt || tipo == DataProcessV || tipo == Macchi) porta->setRThreshold(0); // they poll
            porta->setPortOpen(true);
        }
        // In each case the simulator comes before the driver, so the far end is there when the
        // driver starts. In the network cases the order is also needed because the simulator
        // supplies the port number.
        switch (tipo) {
        case Rs232:
            custom = std::make_unique<test::CustomPrinterSim>(pty->end(1));
            driver = std::make_unique<CUSTOM_RT_RS232>();
            break;
        case Ip:
            custom = std::make_unique<test::CustomPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            // The port is asked of the simulator rather than fixed here, and must be in the global
            // before a receipt is sent. The other network cases do the same.
            gPortIPRDC = custom->porta();
            driver = std::make_unique<CUSTOM_IP>();
            break;
        case SenzaRt:
            custom = std::make_unique<test::CustomPrinterSim>(pty->end(1));
            driver = std::make_unique<CUSTOM_FISCAL_PRINT_INT>();
            break;
        case Epson:
            epson = std::make_unique<test::EpsonPrinterSim>(pty->end(1));
            driver = std::make_unique<clsEpsonFP>();
            break;
        case DataProcess:
            dataProcess = std::make_unique<test::DataProcessPrinterSim>(pty->end(1));
            driver = std::make_unique<DATAPROCESS_100>();
            break;
        case MicrelecSer:
            micrelec = std::make_unique<test::MicrelecPrinterSim>(pty->end(1));
            driver = std::make_unique<clsMicrelec_Edipos_2_0>();
            break;
        case MicrelecLan:
            micrelec = std::make_unique<test::MicrelecPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = micrelec->porta();
            driver = std::make_unique<clsMicrelec_Edipos_LAN>();
            break;
        case RchSer:
            rch = std::make_unique<test::RchPrinterSim>(pty->end(1));
            driver = std::make_unique<RCH_PRINTF>();
            break;
        case RchLan:
            rch = std::make_unique<test::RchPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = rch->porta();
            driver = std::make_unique<RCH_PRINTF_ETH>();
            break;
        case Ditron:
        // Both drivers talk to the same simulator, so the two results differ by the driver and its
        // receive threshold, not by the far end.
        case DitronCasio:
            ditron = std::make_unique<test::DitronRegisterSim>(pty->end(1));
            if (tipo == Ditron)
                driver = std::make_unique<DITRON>();
            else
                driver = std::make_unique<DITRON_CASIO>();
            gMAXTEXTLEN = 30;
            break;
        case OlivettiGes:
            olivetti = std::make_unique<test::OlivettiGesPrinterSim>(pty->end(1));
            driver = std::make_unique<OLIVETTIELAGES10>();
            break;
        case OlivettiEla20:
            olivetti = std::make_unique<test::OlivettiGesPrinterSim>(pty->end(1));
            driver = std::make_unique<OLIVETTIELA20>();
            break;
        case OlivettiRt:
            olivettiRt = std::make_unique<test::OlivettiRtPrinterSim>(pty->end(1));
            driver = std::make_unique<OLIVETTIELAGESRT>();
            break;
        case OlivettiRtIp:
            olivettiRt = std::make_unique<test::OlivettiRtPrinterSim>(QString());
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = olivettiRt->porta();
            driver = std::make_unique<OLIVETTIELAGESRT_IP>(QString());
            break;
        case Sweda:
            sweda = std::make_unique<test::SwedaRegisterSim>(pty->end(1));
            driver = std::make_unique<SWEDA_MASTER>();
            gMAXTEXTLEN = 20;
            break;
        case Macchi:
            macchi = std::make_unique<test::MacchiPrinterSim>(pty->end(1));
            driver = std::make_unique<MACCHI_S750>();
            break;
        case XonXoffRt:
            xonxoff = std::make_unique<test::XonXoffPrinterSim>(pty->end(1));
            driver = std::make_unique<XON_XOFF_RT>();
            gMAXTEXTLEN = 50;
            break;
        case FasyEko:
        case Er400:
            polled = std::make_unique<test::FasyEkoRegisterSim>(pty->end(1));
            if (tipo == FasyEko) driver = std::make_unique<FASY_EKO>();
            else driver = std::make_unique<ER400SMART>();
            gMAXTEXTLEN = 15;
            break;
        case RchMizar:
            // each key sequence ends with the register's EOT and a pause of 0.5 s
            tasti = std::make_unique<test::RchTastieraSim>(pty->end(1), 18);
            driver = std::make_unique<RCH_MIZAR>();
            break;
        case RchG2000:
            tasti = std::make_unique<test::RchTastieraSim>(pty->end(1), 4);
            driver = std::make_unique<RCHG2000>();
            break;
        case RchOnda:
            rch = std::make_unique<test::RchPrinterSim>(pty->end(1), true);
            driver = std::make_unique<RCH_ONDA>();
            break;
        case DataProcessV:
            dataProcessV = std::make_unique<test::DataProcessVPrinterSim>(pty->end(1));
            driver = std::make_unique<DATAPROCESS>();
            gMAXTEXTLEN = 40;
            break;
        case Sfera:
            sfera = std::make_unique<test::SferaRegisterSim>(pty->end(1));
            driver = std::make_unique<SFERA>();
            gMAXTEXTLEN = 30;
            break;
        case EscPos:
            carta = std::make_unique<QSerialPort>(pty->end(1));
            // Opened before the driver is created, so the bytes of the first receipt find a
            // reader. Nothing is ever written back on this end.
            carta->open(QIODevice::ReadOnly);
            driver = std::make_unique<ESCPOS>();
            gMAXTEXTLEN = 32;
            break;
        // The braces are required: without them the later case labels would jump past the
        // initialisation of cartella, which C++ does not allow.
        case DitronWinEcr: {
            // The service takes each command file at once; the driver's own
            // one-second wait after it is real.
            const QString cartella = cartellaProgramma() + QLatin1Char('/');
            winEcr = std::make_unique<test::DitronWinEcrServiceSim>(cartella + QStringLiteral("disco.txt"), cartella,
                                                                    cartella);
            driver = std::make_unique<DITRON_WinECR>();
            gMAXTEXTLEN = 30;
            // Set here because winEcr has no line in the list of counters after the switch.
            frame = [this] { return static_cast<int>(winEcr->script().size()); };
            break;
        }
        case OlivettiEla16:
            ela16 = std::make_unique<test::OlivettiEla16PrinterSim>(pty->end(1));
            driver = std::make_unique<OLIVETTIELA16>();
            break;
        case Fasy:
            fasy = std::make_unique<test::FasyPrinterSim>(pty->end(1));
            driver = std::make_unique<FASY>();
            gMAXTEXTLEN = 30;
            break;
        case Compass:
            compass = std::make_unique<test::CompassPrinterSim>(pty->end(1));
            driver = std::make_unique<COMPASS>();
            break;
        case EpsonWeb:
            web = std::make_unique<test::EpsonWebPrinterSim>();
            gIPRDC = QStringLiteral("127.0.0.1");
            gPortIPRDC = web->porta();
            // The driver class keeps this port apart from gPortIPRDC, so both have to point at the
            // simulator.
            EPSON_MATE_WEB::portaSonda() = web->porta();
            // No driver is created in this case; scontrino() makes one before its first use.
            nuovoDriverAScontrino = true;
            break;
        }
        // The port stays owned by porta; the driver just borrows it. The test skips the drivers
        // without a serial line, and EpsonWeb, which has no driver yet.
        if (porta && driver) driver->setCommObj(porta.get());
        // Both Micrelec cases have created their driver by now. Done here, the exchange falls
        // before the first reading of the counter and outside the timed loop, so its frames and
        // time are not charged to a receipt.
        if (micrelec) {
            driver->VerificaRegistratoreConnesso(); // loads the department VAT table
            frame = [this] { return static_cast<int>(micrelec->comandi().size()); };
        }
        // At most one of the pointers tested from here on is set, so the order of these lines does
        // not matter. A new simulator needs its own line, or frame stays empty and the first call
        // throws.
        if (web) frame = [this] { return static_cast<int>(web->comandi().size()); };
        if (ditron) frame = [this] { return static_cast<int>(ditron->comandi().size()); };
        if (custom) frame = [this] { return static_cast<int>(custom->comandi().size()); };
        if (epson) frame = [this] { return static_cast<int>(epson->comandi().size()); };
        if (dataProcess) frame = [this] { return static_cast<int>(dataProcess->comandi().size()); };
        if (rch) frame = [this] { return rch->frame(); };
        if (olivetti) frame = [this] { return static_cast<int>(olivetti->comandi().size()); };
        if (olivettiRt) frame = [this] { return static_cast<int>(olivettiRt->comandi().size()); };
        if (sweda) frame = [this] { return static_cast<int>(sweda->comandi().size()); };
        if (macchi) frame = [this] { return static_cast<int>(macchi->comandi().size()); };
        if (xonxoff) frame = [this] { return static_cast<int>(xonxoff->ricevuti().size()); };
        if (tasti) frame = [this] { return tasti->frameComando(); };
        if (dataProcessV) frame = [this] { return static_cast<int>(dataProcessV->comandi().size()); };
        if (sfera) frame = [this] { return static_cast<int>(sfera->comandi().size()); };
        // Reads until 50 ms pass without new bytes, so lines still on their way are counted too.
        // Each call therefore takes at least that long. The benchmark calls it twice per receipt,
        // which adds about 100 ms to the wall time but nothing to the CPU time, as both calls lie
        // outside the measured stretch.
        if (carta) {
            // The printed lines that reached the far end so far.
            frame = [this] {
                while (carta->waitForReadyRead(50)) righeStampate += static_cast<int>(carta->readAll().count('\n'));
                return righeStampate;
            };
        }
        if (ela16) frame = [this] { return static_cast<int>(ela16->comandi().size()); };
        if (fasy) frame = [this] { return static_cast<int>(fasy->comandi().size()); };
        if (compass) frame = [this] { return static_cast<int>(compass->comandi().size()); };
        if (polled) frame = [this] { return static_cast<int>(polled->comandi().size()); };
    }

    // Opening, 20 rows, subtotal, two payments, closing; 0 when all went through.
    int scontrino() {
        // Creation and the connection check are part of the receipt here, so their time and
        // requests are counted, unlike the Micrelec check in the constructor. The assignment
        // destroys the driver of the receipt before.
        if (nuovoDriverAScontrino) {
            driver = std::make_unique<EPSON_MATE_WEB>();
            driver->VerificaRegistratoreConnesso();
        }
        // Bound after the replacement above; taken earlier, it would refer to a destroyed driver.
        Base& d = *driver;
        int32_t n = 0;
        int32_t r = d.InviaAperturaScontrino(n);
        // The first non-zero result stops the receipt. If row 5 fails, rows 6 to 19 are not sent,
        // the later steps are skipped by their own tests, and that result is returned.
        for (int i = 0; i < 20 && r == 0; ++i) {
            // Declared inside the loop, so a value that a driver might change in its arguments
            // does not reach the next row.
            float q = 1, sconto = 0;
            // Prices run from 1.00 to 2.90, and 20 rows of quantity 1 add up to 39.00. The
            // division must be by 10.0: with integer division the first ten rows would all cost 1
            // and the others 2.
            Currency prezzo = Currency::fromDouble(1.0 + i / 10.0);
            Currency valore;
            int16_t reparto = 1;
            // The longest text, ARTICOLO 19, has 11 characters, below the smallest gMAXTEXTLEN set
            // above, which is 15.
            QString descrizione = QStringLiteral("ARTICOLO %1").arg(i);
            r = d.InviaRiga(q, prezzo, reparto, descrizione, valore, sconto);
        }
        Currency zero;
        float nessuno = 0;
        if (r == 0) r = d.InviaSubtotale(zero, nessuno);
        // Ten out of 39.00 leaves 29.00 to pay, so the receipt is not settled by the first payment
        // and a second one makes sense.
        Currency dieci = Currency::fromInt(10);
        QString contanti = QStringLiteral("C");
        int16_t numero = 0;
        if (r == 0) r = d.InviaTotale(dieci, contanti, numero);
        // The second payment passes a default amount, not the 29.00 still due.
        Currency resto;
        QString carta = QStringLiteral("B");
        // Cleared again, so that nothing from the first payment is passed on to the second.
        numero = 0;
        if (r == 0) r = d.InviaTotale(resto, carta, numero);
        // Reached only when both payments went through. After a failure the receipt is not closed
        // here, and the benchmark stops using this bench.
        if (r == 0) r = d.InviaChiusuraScontrino(n);
        return r;
    }
};

// Builds one bench per run, outside the timed loop, so opening the line and starting the simulator
// are not measured. The loop then prints one whole receipt per iteration on that same bench.
void Scontrino20Righe(benchmark::State& state) {
    Banco banco(static_cast<Driver>(state.range(0)));
    // Must come before the loop, whose first step calls frame().
    if (!banco.problema.isEmpty()) {
        state.SkipWithError(banco.problema.toUtf8().constData());
        return;
    }
    double cpu = 0;
    int frame = 0;
    for (auto _ : state) {
        // The counter is read before the CPU clock starts and again after it has stopped, so the
        // cost of counting stays out of the driver's CPU time. The wall time reported by the
        // library covers the whole loop body.
        const int prima = banco.frame();
        const double inizio = cpuThreadMs();
        // A failed receipt adds neither time nor frames, because the loop is left before both
        // sums.
        if (banco.scontrino() != 0) {
            state.SkipWithError("the receipt was not printed");
            break;
        }
        cpu += cpuThreadMs() - inizio;
        frame += banco.frame() - prima;
    }
    // Avoids a division by zero when no receipt went through; the counters are then left out.
    if (frame > 0) {
        // The total is divided by the iterations, while the time per frame is taken over the whole
        // run. With 5 receipts of 30 frames and 15 ms of CPU in all, the report shows 30 frames
        // and 0.1 ms per frame.
        state.counters["frames"] = benchmark::Counter(frame, benchmark::Counter::kAvgIterations);
        state.counters["driver_ms_per_frame"] = cpu / frame;
    }
}
// The iterations are fixed because a receipt contains real waits. Left to itself, the library
// would repeat the whole function to find a count, building the bench again each time.
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(Rs232)
    ->Arg(Epson)
    ->Arg(DataProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// Just two iterations: a receipt makes 25 driver calls (opening, 20 rows, subtotal, two payments,
// closing), so with one frame a call the 0.2 s pauses alone come to 5 s.
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(Ip)
    ->Arg(SenzaRt)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(MicrelecSer)
    ->Arg(MicrelecLan)
    ->Arg(EpsonWeb)
    ->Arg(RchSer)
    ->Arg(RchLan)
    ->Arg(OlivettiGes)
    ->Arg(OlivettiEla20)
    ->Arg(OlivettiEla16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(OlivettiRt)
    ->Arg(OlivettiRtIp)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(Ditron)
    ->Arg(DitronCasio)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(Sweda)
    ->Arg(XonXoffRt)
    ->Arg(RchOnda)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(DataProcessV)
    ->Arg(Sfera)
    ->Arg(EscPos)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(Scontrino20Righe)->ArgName("driver")->Arg(Macchi)->Unit(benchmark::kMillisecond)->Iterations(5);
// the FASY register's receipt ends with a pause of 1 s; COMPASS sends its payments with the closing
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(Fasy)
    ->Arg(Compass)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// one ENQ, one poll and one frame a command
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(FasyEko)
    ->Arg(Er400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
// the key-code registers pause 0.5 s after each key sequence
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(RchMizar)
    ->Arg(RchG2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The driver waits a full second after its command file, so the wall time here is mostly that
// wait; the CPU time per frame is the figure to compare.
BENCHMARK(Scontrino20Righe)
    ->ArgName("driver")
    ->Arg(DitronWinEcr)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    Clock::cacheLocalTimeZone();
    // Removed with its contents when main returns, so the run leaves the user's own configuration
    // alone. It has to outlive the benchmarks.
    QTemporaryDir home;
    // Set before the application object and the first setting, so that Qt resolves its
    // configuration folder to the temporary one.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);
    QTemporaryDir programma;
    // Comes before the ini writes and the benchmarks, as the DitronWinEcr bench builds its file
    // paths from this folder.
    impostaCartellaProgramma(programma.path());
    for (const char* s : {"40", "27", "20"}) {
        ini(s, "TIMOUT", "2");
        ini(s, "INTERMSGDELAY", "1");
        ini(s, "DELAY_TEST", "0");
    }
    ini("25", "INTERMSGDELAY", "0");
    // Must follow the loop, which has just written 1 for this section. Section 20 ends with TIMOUT
    // 2, INTERMSGDELAY 0 and DELAY_TEST 0, while 40 and 27 keep a delay of 1.
    ini("20", "INTERMSGDELAY", "0");
    // Set once for the whole run, unlike gModoRT, which each bench sets for its own driver.
    gRTAbilitato = 1;
    // Takes the library's own options out of argc and argv, such as a filter that picks a single
    // driver.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
