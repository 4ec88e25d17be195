/*
 * Prints labels two ways: over a serial port, as bytes made from a module, or as pages built by a
 * report preview. The serial job reads its module once, fills it for each row and hands the bytes
 * to a send that opens and closes the port for each copy. Both sides of that job take the port
 * object and the pause from one replaceable pair of functions. A row that can't be filled is
 * reported and passed over, while a failed send ends the job. The page print answers the preview's
 * signal label by label.
 */
#include "reports/lists/StampaEtichette.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "components/vistora/VantuPreview.h"
#include "core/CommonHelpers.h"
#include "core/FormStyle.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "core/services/ServiziFinestre.h"
#include "register/SerialControl.h"
#include "reports/lists/frmStampe.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace bn {

namespace {

constexpr int kBuffer = 512;
constexpr qint64 kTimeoutMs = 10000;
const QString kStampante = QStringLiteral("LABELS");

QString leggi(const UserKey& k) { return GetSetting(k.app, k.section, k.key, k.def); }

float ritardo() {
    const QString t = leggi(cfg::ESP::Delay_Printing(kStampante));
    return static_cast<float>(Val(t));
}

} // namespace

// The pair is built at the first call and handed out by reference, so a function assigned to
// either member serves every later send, the waits inside InviaEtichetta included.
PortaEtichette& portaEtichette() {
    static PortaEtichette p{[] { return std::unique_ptr<SerialControl>(new QtSerialControl); },
                            [](float c) { Attesa(c); }};
    return p;
}

EsitoInvio InviaEtichetta(SerialControl& porta, int commPort, const QString& impostazioni, const QByteArray& dati,
                          float pausa, QString& errore) {
    // Closes the port on the returns that leave it open, the timeout and the error. After a normal
    // send PortOpen() is already false and nothing happens. The error is swallowed because an
    // exception leaving a destructor ends the program.
    struct Chiusura {
        SerialControl& p;
        ~Chiusura() {
            try {
                if (p.PortOpen())
                    p.setPortOpen(false);
            } catch (const RuntimeError&) {
            }
        }
    } chiusura{porta};
    try {
        porta.setCommPort(static_cast<int16_t>(commPort));
        porta.setHandshaking(SerialControl::NoHandshaking);
        porta.setSettings(impostazioni);
        porta.setPortOpen(true);
        // Start of the next block. A label of 1200 bytes goes out from 0, 512 and 1024, the last
        // block being the 176 bytes left, as mid() stops at the end. With no bytes the loop is
        // skipped and the port is just opened and closed.
        qsizetype da = 0;
        while (da < dati.size()) {
            // Taken anew for each block, so the limit holds for one wait on the transmit buffer
            // and not for the whole label: three blocks can each wait almost 10 seconds.
            const QDateTime inizio = Clock::now();
            while (porta.OutBufferCount() > 0) {
                if (inizio.msecsTo(Clock::now()) >= kTimeoutMs) {
                    errore = Traduci(QStringLiteral("Timeout della porta seriale"));
                    return EsitoInvio::Timeout;
                }
                portaEtichette().pausa(1);
            }
            porta.Output(dati.mid(da, kBuffer));
            da += kBuffer;
        }
        // The loop ends with the last block just handed over, so this pause stands between it and
        // the close; the second one passes with the port closed, before the next copy opens it.
        portaEtichette().pausa(pausa);
        // Closed here and not left to the guard, so that a close that fails reaches the catch
        // below and counts as Errore.
        porta.setPortOpen(false);
        portaEtichette().pausa(pausa);
        return EsitoInvio::Inviata;
    } catch (const RuntimeError& e) {
        errore = e.description();
        return EsitoInvio::Errore;
    }
}

void StampaESCPOS(QWidget* proprietario, const std::vector<etichette::RigaEtichetta>& righe, bool noPrezzo) {
    MostraOccupato();
    frmStampaESCPOS finestra(proprietario);
    // Shown without a loop of its own: the job goes on in this function, and the window goes away
    // with the local object on return.
    finestra.show();
    const QString percorso = gDataPath + QStringLiteral("label.esp");
    // One read serves the whole job; a missing or refused module is still
    // reported for each row, as nothing of that row is printed.
    const etichette::ModuloLetto m = etichette::LeggiModuloESCPOS(percorso);
    for (size_t i = 0; i < righe.size(); ++i) {
        const etichette::RigaEtichetta& r = righe[i];
        if (m.esito == etichette::EsitoModulo::Mancante) {
            gMsg->MsgBox(Traduci(QStringLiteral("Errore: modulo di stampa")) + QStringLiteral(" '") + percorso +
                             QStringLiteral("' ") + Traduci(QStringLiteral("non esistente")),
                         8);
            continue;
        }
        if (m.esito == etichette::EsitoModulo::CaratteriNonAmmessi) {
            gMsg->MsgBox(Traduci(QStringLiteral("Il file")) + QLatin1Char(' ') + percorso + QLatin1Char(' ') +
                             Traduci(QStringLiteral("contiene caratteri non ammessi. Stampa impossibile.")),
                         8);
            continue;
        }
        // A row with no copies is left before its barcode is checked, so it gives no notice even
        // when the barcode is too long.
        const int copie = etichette::CopieESCPOS(r.quantita);
        if (copie == 0)
            continue;
        QByteArray dati;
        // A barcode of 255 characters passes and one of 256 throws, sharing the notice of a row
        // that can't be filled. The job then goes on with the next row.
        try {
            if (r.barcode.size() > 255)
                throw RuntimeError(6, QStringLiteral("Barcode troppo lungo: %1 caratteri").arg(r.barcode.size()));
            dati = etichette::ByteModulo(etichette::RiempiModulo(m.modulo, r, noPrezzo));
        } catch (const RuntimeError& e) {
            gMsg->MsgBox(QStringLiteral("%1 (riga %2, %3)").arg(e.description()).arg(i + 1).arg(r.codice), 8);
            continue;
        }
        for (int c = 1; c <= copie; ++c) {
            bool numero = false;
            // The settings are read for each copy, so a change made during the job counts from the
            // next copy. An empty text or one like "COM3" is no number and leaves `numero` false.
            const int porta = leggi(cfg::ESP::port(kStampante)).trimmed().toInt(&numero);
            // Speed, parity, bits and stop in this order, joined by commas: 9600, N, 8 and 1 give
            // "9600,N,8,1".
            const QString impostazioni = leggi(cfg::ESP::Speed(kStampante)) + QLatin1Char(',') +
                                         leggi(cfg::ESP::Parity(kStampante)) + QLatin1Char(',') +
                                         leggi(cfg::ESP::Bit(kStampante)) + QLatin1Char(',') +
                                         leggi(cfg::ESP::Stop(kStampante));
            QString errore;
            std::unique_ptr<SerialControl> p = portaEtichette().crea();
            // Without a port number nothing is opened; the result is an error whose text is set
            // just below.
            const EsitoInvio esito = !numero ? EsitoInvio::Errore
                                             : InviaEtichetta(*p, porta, impostazioni, dati, ritardo(), errore);
            if (!numero)
                errore = Traduci(QStringLiteral("porta seriale non impostata"));
            // Ends the whole job, not just the row. A failure with i = 1, c = 2 and copie = 3 is
            // shown as row 2, copy 2 / 3.
            if (esito != EsitoInvio::Inviata) {
                // The labels still due are named, so none goes missing unnoticed.
                gMsg->MsgBox(QStringLiteral("%1\n%2 %3 (%4), %5 %6 / %7")
                                 .arg(errore, Traduci(QStringLiteral("Stampa interrotta all'etichetta della riga")))
                                 .arg(i + 1)
                                 .arg(r.codice, Traduci(QStringLiteral("copia")))
                                 .arg(c)
                                 .arg(copie),
                             8);
                NascondiOccupato();
                return;
            }
        }
    }
    NascondiOccupato();
}

frmStampaESCPOS::frmStampaESCPOS(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmStampaESCPOS"));
    setWindowTitle(Traduci(QStringLiteral("Stampa ESC/POS")));
    // With CustomizeWindowHint only the hints named here apply, so the window has a title but no
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l = new QVBoxLayout(this);
    Label1 = new QLabel(Traduci(QStringLiteral("STAMPA IN CORSO")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    l->addWidget(Label1);
    resize(300, 80);
    try {
        ImpostaStileForm(*this);
    } catch (const RuntimeError&) {
    }
}

void StampaEtichettePagina(frmStampe& finestra) {
    const std::vector<etichette::RigaEtichetta> righe = finestra.righeEtichette();
    if (righe.empty())
        return;
    // Checked over the whole list before the preview exists: one bad barcode stops every label.
    if (const auto avviso = etichette::BarcodeNonStampabile(righe)) {
        gMsg->MsgBox(*avviso, 8);
        return;
    }
    vistora::VantuPreview preview;
    preview.setDataPath(gDataPath);
    preview.setFile(gDataPath + QStringLiteral("barcode.mod"));
    preview.setShowPreview(true);
    // Keeps the place in the list between one signal and the next. The lambda holds it and `righe`
    // by reference, so both must live until PrintReport returns.
    etichette::ContatorePagina contatore;
    const bool noPrezzo = finestra.ckNoPrezzo->isChecked();
    // The slot answers through its two references, filling the body and setting `fine` on the last
    // label. The direct connection makes it run before the emit returns, when the preview can read
    // them.
    QObject::connect(&preview, &vistora::VantuPreview::BeforePrintBodyLine, &preview,
                     [&](vistora::Body& corpo, bool& fine) {
                         const etichette::EtichettaPagina e = contatore.prossima(righe);
                         fine = e.ultima;
                         for (const auto& [campo, valore] :
                              etichette::CampiPagina(righe[static_cast<size_t>(e.riga)], noPrezzo))
                             preview.SetModuloStampa(valore, campo, &corpo);
                     },
                     Qt::DirectConnection);
    preview.PrintReport();
}

} // namespace bn
