/*
 * Puts one object in front of the driver of the chosen fiscal register model. Setting the model
 * reads that model's INI section, creates the driver, lends it the serial-port control and
 * prepares the port in the order its table row asks for. Operations then reach the driver through
 * d(), which throws when there is none, and nearly all first take a Turno on the shared flag
 * m_inCorso, so a call made during another is answered as busy. Guarded operations run inside
 * chiama or chiamaSpeciale, which turn exceptions into codes, while plain ones let them through.
 */
#include "register/RegCassa.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/Base.h"
#include "register/ModelTable.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"

namespace bn {

namespace {

// One register operation at a time: an operation started from a window
// event while another waits on the printer is refused as busy (200), and
// nothing reaches the driver.
class Turno {
public:
    // The state found is stored before the flag is raised: with the flag false, m_libero becomes
    // true and the flag goes up; a second Turno made meanwhile finds it true and gets m_libero
    // false. The flag is a plain bool, so this covers re-entry on one thread, not calls from
    // several threads.
    explicit Turno(bool& inCorso) : m_inCorso(inCorso), m_libero(!inCorso) { m_inCorso = true; }
    ~Turno() {
        // Only the Turno that raised the flag lowers it. If a refused one did so too, a third call
        // could get through while the first still waits on the driver.
        if (m_libero) m_inCorso = false;
    }
    // A copy with m_libero true would lower the flag at its own end, while the original operation
    // is still running.
    Turno(const Turno&) = delete;
    Turno& operator=(const Turno&) = delete;
    bool libero() const { return m_libero; }

private:
    bool& m_inCorso;
    bool m_libero;
};

// The outcome of a guarded call: whether the driver answered, and the code.
struct Esito {
    // False after any exception, so callers can tell a code the driver returned from one that
    // chiama put in its place.
    bool risposto;
    int32_t codice;
};

// The NonOfferta handler must stay ahead of the general one, or an operation the driver lacks
// would be reported as 1, a failure, instead of 300. The lambdas call d() inside the guarded part,
// so a missing driver also ends here, as 1.
template <class F> Esito chiama(F&& call) {
    try {
        return {true, call()};
    } catch (const NonOfferta&) {
        return {false, rdc::NonSupportato};
    } catch (const std::exception&) {
        return {false, rdc::Fallito};
    }
}

// For calls that answer a QVariant there is one code for every failure: a missing driver or an
// error inside the driver also comes out as 300, not as 1.
template <class F> QVariant chiamaSpeciale(F&& call) {
    try {
        return call();
    } catch (const std::exception&) {
        return QVariant(rdc::NonSupportato);
    }
}

// The driver's port control; nullptr when it has none or does not offer one.
SerialControl* portaDi(Base& driver) {
    try {
        return driver.CommObj();
    } catch (const NonOfferta&) {
        return nullptr;
    }
}

void logRegistratore(const QString& line) {
    if (gLog) ScriviLog(line, *gLog);
}

// The register log: a file in the program folder, written while the driver's
// DEBUG key is on.
void aggiornaLogRegistratore() {
    if (!gLog) return;
    // Name, time stamps and length limit are set only while the log has no file name, so a log
    // already named keeps its settings. The active flag below follows gDebugRegCassa on every
    // call, which is how a new set-up with the key off stops the log.
    if (gDebugRegCassa && gLog->FileName().isEmpty()) {
        gLog->setFileName(cartellaProgramma() + QStringLiteral("/REGCASSA.LOG"));
        gLog->setPrintTimeStamp(true);
        gLog->setMaxLogLength(1000000);
    }
    gLog->setActive(gDebugRegCassa);
}

} // namespace

// 30/12/1899 is day 0 of the date type used by COM and Visual Basic. The result is a valid
// QDateTime, unlike a default-constructed one.
QDateTime dataZero() {
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// The port control is only borrowed: this class never deletes it, so it has to outlive the drivers
// it is lent to.
RegCassa::RegCassa(SerialControl* comm1, QObject* parent) : QObject(parent), m_comm1(comm1) {}

// Defined here because unique_ptr needs the full Base type to delete the driver, and the header
// only declares that type.
RegCassa::~RegCassa() = default;

// Operations reach the driver through here, so a missing driver becomes error 91 instead of a null
// dereference.
Base& RegCassa::d() const {
    if (!m_driver) throw RuntimeError::standard(err::ObjectNotSet);
    return *m_driver;
}

// The event takes non-const references, so it gets local copies that a slot may change without
// effect here. Directly connected slots run before this returns, still inside the Turno of
// setModelloRegistratore, and an operation they start is answered as busy.
void RegCassa::raise(int32_t numero, const QString& descrizione) {
    int32_t n = numero;
    QString text = descrizione;
    emit Errore(n, text);
}

// When refused, it returns without a message, and the old model number and driver stay. An
// exception can end the set-up with m_modello, and perhaps m_driver, already changed; it is shown
// here and not rethrown.
void RegCassa::setModelloRegistratore(int32_t N) {
    // The driver cannot be replaced under an operation that waits on it.
    const Turno turno(m_inCorso);
    if (!turno.libero()) return;
    try {
        preparaModello(N);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral(" in Banconova2.RegCassa.ModelloRegistratore"));
    } catch (const std::exception& e) {
        // Other exceptions carry no error number of their own, so they are shown under InvalidCall
        // with their text.
        MostraErrore(err::InvalidCall, QString::fromLocal8Bit(e.what()),
                     QStringLiteral(" in Banconova2.RegCassa.ModelloRegistratore"));
    }
}

// The order is fixed: read the INI section named after the model number, create the driver, lend
// and open the port, set the text width, and only then test the register, so that the test finds
// the port ready.
void RegCassa::preparaModello(int32_t N) {
    using P = PreparazionePorta;
    const QString section = QString::number(N);
    // The default means 9600 baud, no parity, 8 data bits and 1 stop bit.
    const QString setting = IniRegCassa(QStringLiteral("SETTING"), QStringLiteral("9600,N,8,1"), section);
    const QString hsText = IniRegCassa(QStringLiteral("HANDSHACKING"), QString(), section);
    int16_t handshaking = -1; // leave the port's handshaking as it is
    // The comparison is exact, so a text such as "rts" leaves -1. The value is applied only to
    // Sweda204 rows; the other port kinds set a fixed mode or leave it alone.
    if (hsText == QLatin1String("NONE"))
        handshaking = SerialControl::NoHandshaking;
    else if (hsText == QLatin1String("XONXOFF"))
        handshaking = SerialControl::XonXoff;
    else if (hsText == QLatin1String("RTS"))
        handshaking = SerialControl::RtsCts;
    // Applied only to FasyEko and CustomRt rows.
    const bool dtr = numeroIni(IniRegCassa(QStringLiteral("DTR"), QStringLiteral("0"), section)) != 0;
    gLeftMargin = numeroIni(IniRegCassa(QStringLiteral("LEFTMARGIN"), QStringLiteral("0"), section));

    // Stored before the model is known to be supported: after a failed choice
    // ModelloRegistratore() returns N although driver() is nullptr.
    m_modello = N;
    const VoceModello* row = TrovaModello(N);
    // Model 32 counts as needing no port even without a table row, which spares it the first
    // error. Another number without a row, chosen while the port is still 0, raises two events:
    // wrong sequence, then not supported. The first one does not end the set-up.
    const bool senzaComPort = row ? row->senzaComPort() : N == 32;
    if (!senzaComPort && m_comPort == 0)
        raise(
            errore_rdc::SequenzaErrata,
            QStringLiteral("Sequenza errata: Prima di impostare il modello deve essere impostata la porta."));

    std::unique_ptr<Base> nuovo = row ? CreaDriver(N) : nullptr;
    // Null both for a number without a row and when CreaDriver gives nothing, so past this block
    // row is never null.
    if (!nuovo) {
        if (m_driver) {
            // A driver without a port (a network model) has nothing to reset.
            if (SerialControl* port = portaDi(*m_driver)) {
                // The control can be the shared m_comm1, which outlives the driver, so it is
                // closed and put back to port 1 while the driver can still hand it out.
                if (port->PortOpen()) port->setPortOpen(false);
                port->setCommPort(1);
                port->setSettings(QString());
            }
            m_driver.reset();
        }
        // With no driver left, plain operations throw error 91 and guarded ones answer a code
        // until a supported model is set.
        raise(errore_rdc::NonSupportato, QStringLiteral("Registratore non supportato"));
        return;
    }
    m_driver = std::move(nuovo); // the new driver exists before the old one goes
    aggiornaLogRegistratore();
    Base& driver = *m_driver;

    if (row->porta != P::Nessuna) {
        if (N == 21) {
            logRegistratore(QStringLiteral("        mvarCOMPort:") + QString::number(m_comPort));
            logRegistratore(QStringLiteral("            setting:") + setting);
            logRegistratore(QStringLiteral("        handshaking:") + QString::number(handshaking));
        }
        // A driver that already has a control keeps it; the others borrow the main window's.
        if (!driver.CommObj()) driver.setCommObj(m_comm1);
    }
    if (row->seriale()) {
        SerialControl* port = driver.CommObj();
        // The control is null here when this object was built without one and the driver has none
        // of its own. The exception ends in setModelloRegistratore, before the register is tested.
        if (!port) throw RuntimeError::standard(err::ObjectNotSet);
        // Each branch that opens the port closes it first, since an earlier model may have left it
        // open with another number and other settings.
        auto chiudi = [port] {
            if (port->PortOpen()) port->setPortOpen(false);
        };
        switch (row->porta) {
        case P::DataProcess:
            // The threshold goes to 0 before the port is closed and reopened; the shared steps
            // that follow set the row's value once it is open.
            port->setRThreshold(0);
            [[fallthrough]];
        case P::Standard:
        case P::Sfera:
            chiudi();
            port->setCommPort(m_comPort);
            port->setSettings(setting);
            port->setPortOpen(true);
            port->setRThreshold(row->soglia);
            // This kind gets its handshaking and input mode after opening, unlike the next group,
            // which sets its lines first.
            if (row->porta == P::Sfera) {
                port->setHandshaking(SerialControl::NoHandshaking);
                port->setInputMode(0);
            }
            break;
        case P::FasyEko:
        case P::Sweda204:
        case P::EpsonRts:
        case P::Micrelec:
            chiudi();
            port->setCommPort(m_comPort);
            port->setSettings(setting);
            // The line setting goes in before the port opens. FasyEko takes DTR from the INI,
            // EpsonRts and Micrelec have a fixed handshaking, and the last branch, reached only by
            // Sweda204, applies the INI handshaking unless it is still -1.
            if (row->porta == P::FasyEko)
                port->setDTREnable(dtr);
            else if (row->porta == P::EpsonRts)
                port->setHandshaking(SerialControl::RtsCts);
            else if (row->porta == P::Micrelec)
                port->setHandshaking(SerialControl::NoHandshaking);
            else if (handshaking >= 0)
                port->setHandshaking(handshaking);
            port->setPortOpen(true);
            port->setRThreshold(row->soglia);
            break;
        case P::CustomRt:
            chiudi();
            port->setCommPort(m_comPort);
            port->setSettings(setting);
            // Here threshold and DTR are set while the port is closed, and RTS is raised only
            // after it opens.
            port->setRThreshold(row->soglia);
            port->setDTREnable(dtr);
            port->setPortOpen(true);
            port->setRTSEnable(true);
            break;
        case P::Nessuna:
        // A SoloPrestito row may have been lent the control above, but its port is neither
        // configured nor opened here.
        case P::SoloPrestito:
            break;
        }
        // These values are read back from the control, so the log shows what was asked for above
        // next to what the port now holds.
        if (N == 21)
            logRegistratore(QStringLiteral("(com:%1:%2; th:%3; hs:%4)")
                                .arg(port->CommPort())
                                .arg(port->Settings())
                                .arg(port->RThreshold())
                                .arg(port->Handshaking()));
    }
    // A negative width in the row leaves gMAXTEXTLEN as it was. Otherwise the row gives the
    // fallback: with 24 in the row, MAXTEXTLEN=32 gives 32 and MAXTEXTLEN=-1 gives 24.
    if (row->larghezza >= 0) {
        int32_t ecr = N;
        int16_t width = row->larghezza;
        GetMAXTEXTLEN(ecr, width);
    }
    if (N == 21) logRegistratore(QString(36, QLatin1Char('-')));

    // The driver is asked directly: this class's own VerificaRegistratoreConnesso would find the
    // turn taken by setModelloRegistratore and answer busy.
    driver.VerificaRegistratoreConnesso(); // always runs at set-up; the driver reports what it finds
    // Copied once, so a later change of RegCassa::fNoTest is not passed on until the model is set
    // again.
    driver.fNoTest = fNoTest;
}

void RegCassa::GetMAXTEXTLEN(int32_t& ecr, int16_t& DefaultMaxLen) {
    try {
        // The default goes into the INI read as text, so a missing key comes back as that same
        // width. A width of 0 is not negative and is kept.
        const int16_t width = CInt(Val(
            IniRegCassa(QStringLiteral("MAXTEXTLEN"), QString::number(DefaultMaxLen), QString::number(ecr))));
        gMAXTEXTLEN = width < 0 ? DefaultMaxLen : width;
    } catch (const std::exception&) {
        gMAXTEXTLEN = DefaultMaxLen;
    }
}

// --- guarded operations ---

int32_t RegCassa::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                   Currency& Importo, QString& LocMatricola, QString& CodiceLotteria) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    if (!gModoRT) return rdc::NonSupportato;
    auto corta = [&] { return d().AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola); };
    if (CodiceLotteria.isEmpty()) return chiama(corta).codice;
    const Esito lunga = chiama([&] {
        return d().AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola, CodiceLotteria);
    });
    // The short form is tried whenever the long one threw, and then the lottery code is not sent.
    // A code the driver returned, even an error, is final. If the long form is not offered and the
    // short one returns 0, the answer is 0; without a driver both throw and the answer is 1. Both
    // forms work on the caller's own variables.
    return lunga.risposto ? lunga.codice : chiama(corta).codice;
}

// Passes an empty lottery code, which leads to the driver's short form. It must not take a Turno
// itself: the flag would already be up when the other overload asks for its own, and every call
// would be answered as busy.
int32_t RegCassa::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           QString& LocMatricola) {
    QString nessuno;
    return InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola, nessuno);
}

int32_t RegCassa::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           QString& LocMatricola, QString& CodiceLotteria) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    if (!gModoRT) return rdc::NonSupportato;
    auto corta = [&] { return d().InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola); };
    if (CodiceLotteria.isEmpty()) return chiama(corta).codice;
    const Esito lunga = chiama([&] {
        return d().InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola, CodiceLotteria);
    });
    // As in AnnullaDocumento, an exception leads to the short form and a returned code does not.
    return lunga.risposto ? lunga.codice : chiama(corta).codice;
}

// Unlike the voids and refunds, this does not depend on gModoRT, and it tries the long form first
// even when the lottery code is empty.
int32_t RegCassa::InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    const Esito lunga = chiama([&] { return d().InviaAperturaScontrino(NumeroScontrino, CodiceLotteria); });
    if (lunga.risposto) return lunga.codice;
    return chiama([&] { return d().InviaAperturaScontrino(NumeroScontrino); }).codice;
}

// There is no short form to fall back on. The QVariant holds either the driver's answer or a
// result code, so the caller has to tell the two apart.
QVariant RegCassa::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return QVariant(rdc::NonPronto);
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    return chiamaSpeciale([&] { return d().AnnullaDocumentoSpeciale(DataSco, Valore, CodiceLotteria); });
}

QVariant RegCassa::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                    QString& CodiceLotteria) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return QVariant(rdc::NonPronto);
    if (!gModoRT) return QVariant(rdc::NonSupportato);
    return chiamaSpeciale(
        [&] { return d().InviaAperturaPraticaResoSpeciale(DataSco, Valore, CodiceLotteria); });
}

namespace {

// An optional operation: when the driver does not take it, the operator is
// told, and the caller gets a code that is not "done".
template <class F> int32_t opzionale(F&& call, const char* messaggio) {
    const Esito e = chiama(call);
    // The box appears whenever the driver threw; the returned code tells the cases apart, 300 for
    // an operation not offered and 1 for a failure or a missing driver. The caller's Turno is
    // still held here, so an operation started from an event meanwhile is answered as busy.
    if (!e.risposto) MsgBoxSistema(QString::fromUtf8(messaggio), mb::OKOnly);
    return e.codice;
}

} // namespace

int32_t RegCassa::InviaRigaOmaggio() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return opzionale([&] { return d().InviaRigaOmaggio(); }, "Riga omaggio: funzione non supportata");
}
int32_t RegCassa::ScontoPagare(Currency& Importo) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return opzionale([&] { return d().ScontoPagare(Importo); }, "Sconto a pagare: funzione non supportata!");
}
int32_t RegCassa::StornoAcconto(Currency& Importo) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return opzionale([&] { return d().StornoAcconto(Importo); }, "Storno acconto: funzione non supportata!");
}
int32_t RegCassa::BuonoMonouso(Currency& Importo) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return opzionale([&] { return d().BuonoMonouso(Importo); }, "Buono Monouso: funzione non supportata!");
}

int32_t RegCassa::AnnullaScontrinoAperto() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return chiama([&] { return d().AnnullaScontrinoAperto(); }).codice;
}

int32_t RegCassa::LeggiUltimoDocumento(UltimoDocumento& Documento) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return chiama([&] { return d().LeggiUltimoDocumento(Documento); }).codice;
}

// Does not look at gModoRT, so the printer can be asked in either mode.
int32_t RegCassa::RispostaRT(bool& Rt) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return chiama([&] { return d().RispostaRT(Rt); }).codice;
}

int32_t RegCassa::InviaBarcode(QString& Barcode) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    // These two models take the extended call, and its exceptions go on to the caller, NonOfferta
    // included.
    if (m_modello == 30 || m_modello == 32) {
        QString tipo = QStringLiteral("EAN13");
        int16_t altezza = 60;
        bool inChiaro = true;
        return d().InviaBarcodeEx(tipo, altezza, inChiaro, Barcode);
    }
    // Every driver that prints barcodes its own way gets them; the others
    // answer that they cannot.
    try {
        // Only NonOfferta becomes 300; a failure inside the driver or a missing driver still
        // throws.
        return d().InviaBarcode(Barcode);
    } catch (const NonOfferta&) {
        return rdc::NonSupportato;
    }
}

// Unlike raise, this passes the caller's own variables, so a directly connected slot can change
// them. It takes no Turno and needs no driver.
void RegCassa::GeneraErrore(int32_t& Numero, QString& Descrizione) {
    emit Errore(Numero, Descrizione);
}

// --- plain forwarders ---

int32_t RegCassa::Display(QString& M1, QString& M2, int16_t& D) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().Display(M1, M2, D);
}
int32_t RegCassa::InviaVarCourtesy(QString& Riga) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaVarCourtesy(Riga);
}
int32_t RegCassa::InviaCourtesy(QStringList& Righe) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaCourtesy(Righe);
}
int32_t RegCassa::InviaIntestazione(QStringList& Righe) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaIntestazione(Righe);
}
int32_t RegCassa::InviaConferma() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaConferma();
}
int32_t RegCassa::PaperEndResume() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().PaperEndResume();
}
// Takes no Turno, so it reaches the driver even while another operation is running.
QVariant RegCassa::GetOrdineTotali() {
    return d().GetOrdineTotali();
}
int32_t RegCassa::InviaChiusuraFiscale() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaChiusuraFiscale();
}
int32_t RegCassa::InviaGiornaleIVA() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaGiornaleIVA();
}
int32_t RegCassa::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaTotale(Importo, TotType, TotNum);
}
int32_t RegCassa::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaSubtotale(ScontoValore, Sconto);
}
int32_t RegCassa::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                            Currency& ScontoValore, float& Sconto) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaRiga(Qta, Prezzo, Reparto, Descrizione, ScontoValore, Sconto);
}
int32_t RegCassa::InviaChiusuraScontrino(int32_t& NumeroScontrino) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaChiusuraScontrino(NumeroScontrino);
}
int32_t RegCassa::InviaAperturaScontrinoNF(int32_t& NumeroScontrino) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaAperturaScontrinoNF(NumeroScontrino);
}
int32_t RegCassa::InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaChiusuraScontrinoNF(NumeroScontrino);
}
int32_t RegCassa::InviaAperturaCassetto() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaAperturaCassetto();
}
int32_t RegCassa::InviaCodiceFiscale(QString& CodiceFiscale) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaCodiceFiscale(CodiceFiscale);
}
int32_t RegCassa::InviaTesto(QString& Testo) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaTesto(Testo);
}
int32_t RegCassa::InviaRapportoTotali() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().InviaRapportoTotali();
}
int32_t RegCassa::VerificaRegistratoreConnesso() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().VerificaRegistratoreConnesso();
}
QString RegCassa::GetSerialNo() {
    const Turno turno(m_inCorso);
    // Busy comes back as an empty string because the return type has no room for a code;
    // operazioneInCorso() shows whether that was the reason.
    if (!turno.libero()) return QString();
    return d().GetSerialNo();
}
int32_t RegCassa::ClearDisplay() {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().ClearDisplay();
}
int32_t RegCassa::ImpostaReparti(QStringList& Righe) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().ImpostaReparti(Righe);
}
int32_t RegCassa::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                             int32_t& EndNum) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().StampaDGFE(Tipo, StartData, EndData, StartNum, EndNum);
}
// RistampaUltimoScontrino calls this with dataZero() and number 0, so a driver has to expect a
// request that names no particular receipt.
int32_t RegCassa::RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) {
    const Turno turno(m_inCorso);
    if (!turno.libero()) return rdc::NonPronto;
    return d().RistampaScontrino(DataSco, NumSco);
}

} // namespace bn
