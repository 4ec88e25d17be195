#include "register/drivers/olivetti/OLIVETTIELA20.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/olivetti/OlivettiEla16.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <QCoreApplication>

namespace bn {

using namespace olivetti;

namespace {
constexpr int32_t kProtocollo = 10;
const QString kPrt100 = QStringLiteral("PRT100");

// The value an amount has once written with two decimals.
Currency comeScritto(Currency c) {
    return Currency::fromDecimalText(importo(c));
}
} // namespace

OLIVETTIELA20::OLIVETTIELA20() : OlivettiGesDriver(15) {
    m_forzaCassetto = iniNumero("FORCE_DRAWER", "0") == 1;
    m_erroreSuDisplay = iniNumero("ERROR_ON_DISPLAY", "0") == 1;
    m_modello = ini("MODELLO", "").trimmed().toUpper();
}

OLIVETTIELA20::~OLIVETTIELA20() {
    QObject::disconnect(m_evento);
}

void OLIVETTIELA20::setCommObj(SerialControl* port) {
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void OLIVETTIELA20::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta) return;
    for (QByteArray in = porta->Input(); !in.isEmpty(); in = porta->Input())
        m_buffer += in;
}

int32_t OLIVETTIELA20::InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) {
    m_campi.fill(QString());
    try {
        const auto f = frameComando(comando, numeroCampi, campi);
        if (!f) return rdc::Fallito; // nothing goes out that the printer would read wrongly
        return scambio(*f, comando);
    } catch (const std::exception& e) {
        // A port failing under the driver is a failed command, not a crash of the till.
        log(QStringLiteral("Errore:") + QString::fromLocal8Bit(e.what()));
        return rdc::Fallito;
    }
}

int32_t OLIVETTIELA20::scambio(const QByteArray& f, const QString& comando) {
    SerialControl* porta = CommObj();
    if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
    m_buffer.clear();
    while (!porta->Input().isEmpty()) {
    }
    porta->Output(f);
    const float inizioComando = adesso();
    for (int finestra = 0; finestra < kFinestre; ++finestra) {
        float inizio = adesso();
        while (!TimeoutScaduto(inizio, kFinestra)) {
            if (TimeoutScaduto(inizioComando, kAttesaMassima)) return rdc::TimeOut;
            QCoreApplication::processEvents();
            OnComm();
            if (m_buffer.isEmpty()) {
                porta->AttendiDati(driver::quantoAttesa(20));
                continue;
            }
            const char c = m_buffer.at(0);
            if (c == ACK) {
                m_buffer.remove(0, 1);
                if (m_buffer.contains(ETX)) return esito(comando);
            } else if (c == NAK) {
                m_buffer.clear();
                porta->Output(f);
            } else if (c == STX) {
                if (m_buffer.contains(ETX)) return esito(comando);
                porta->AttendiDati(driver::quantoAttesa(20));
            } else if (c == XOFF) {
                m_buffer.remove(0, 1);
                inizio = adesso();
            } else if (c == XON) {
                m_buffer.remove(0, 1);
            } else {
                return kProtocollo;
            }
        }
    }
    return rdc::TimeOut;
}

int32_t OLIVETTIELA20::esito(const QString& comando) {
    CommObj()->Output(QByteArray(1, ACK));
    const qsizetype inizio = m_buffer.indexOf(STX);
    const qsizetype fine = fineFrame(m_buffer, std::max<qsizetype>(inizio, 0));
    const Risposta r =
        inizio < 0 || fine < 0 ? Risposta{} : decodificaRisposta(m_buffer.mid(inizio, fine - inizio));
    m_buffer.clear();
    if (!r.valida || r.eco != comando) return kProtocollo;
    m_campi = r.campi;
    if (m_campi[0].isEmpty() || m_campi[0] == QLatin1String("0")) return rdc::Fatto;
    if (m_campi[0] == QLatin1String("999")) return 2;
    return rdc::Fallito;
}

int32_t OLIVETTIELA20::InviaChiusuraFiscale() {
    if (const int32_t r = comando(QStringLiteral("1333")); r != rdc::Fatto) return r;
    return comando(QStringLiteral("1334"));
}

int32_t OLIVETTIELA20::InviaGiornaleIVA() {
    if (const int32_t r = comando(QStringLiteral("1343")); r != rdc::Fatto) return r;
    return comando(QStringLiteral("1344"));
}

int32_t OLIVETTIELA20::InviaRapportoTotali() {
    return comando(QStringLiteral("1333"));
}

int32_t OLIVETTIELA20::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    const QString nome = nomePagamento(TotType, TotNum);
    if (Importo != Currency()) {
        m_totale -= Importo;
    } else {
        Importo = m_totale;
        m_totale = Currency();
    }
    return comando(nome == QLatin1String("CREDITO") ? QStringLiteral("1330") : QStringLiteral("1329"),
                   {importo(Importo), nome});
}

int32_t OLIVETTIELA20::variazione(Currency v, const QString& secondo, bool maggiorazione) {
    return comando(maggiorazione ? QStringLiteral("1328") : QStringLiteral("1327"), {importo(v), secondo});
}

int32_t OLIVETTIELA20::perImporto(Currency ScontoValore) {
    if (ScontoValore > Currency()) {
        m_totale -= comeScritto(ScontoValore);
        return variazione(ScontoValore, QString(), false);
    }
    if (ScontoValore < Currency()) {
        m_totale += comeScritto(-ScontoValore);
        return variazione(-ScontoValore, QString(), true);
    }
    return rdc::Fatto;
}

int32_t OLIVETTIELA20::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                 Currency& ScontoValore, float& Sconto) {
    const Currency a = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    m_totale += a;
    const QString prezzo = Format(Prezzo, QStringLiteral("0.00"));
    const QString qta =
        Qta == 0 ? QStringLiteral("1 x ") + prezzo : numero(Qta) + QStringLiteral(" x ") + prezzo;
    const int32_t r = comando(Qta < 0 ? QStringLiteral("1342") : QStringLiteral("1341"),
                              {importo(Qta < 0 ? -a : a), Descrizione, QString(), QString::number(Reparto),
                               qta, QStringLiteral("0")});
    if (r != rdc::Fatto) return r;
    if (Sconto > 0 && Sconto <= 100) {
        const Currency d = ArrotondaDecimali(a * (static_cast<double>(Sconto) / 100.0), 2);
        m_totale -= d;
        return variazione(d, numero(Sconto) + u'%', false);
    }
    if (Sconto < 0) {
        const Currency s = a * (static_cast<double>(-Sconto) / 100.0);
        m_totale += comeScritto(s);
        return variazione(s, Str(-Sconto) + u'%', true);
    }
    return perImporto(ScontoValore);
}

int32_t OLIVETTIELA20::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    if (const int32_t r = comando(QStringLiteral("1332")); r != rdc::Fatto) return r;
    if (Sconto > 0 && Sconto <= 100) {
        const Currency d = ArrotondaDecimali(m_totale * (static_cast<double>(Sconto) / 100.0), 2);
        m_totale -= d;
        return variazione(d, numero(Sconto) + u'%', false);
    }
    if (Sconto < 0 && Sconto > -100) {
        const Currency s = ArrotondaDecimali(m_totale * (static_cast<double>(-Sconto) / 100.0), 2);
        m_totale += s;
        return variazione(s, Str(-Sconto) + u'%', true);
    }
    return perImporto(ScontoValore);
}

int32_t OLIVETTIELA20::InviaAperturaScontrino(int32_t&) {
    m_codiceFiscale.clear();
    m_totale = Currency();
    return comando(QStringLiteral("1322"), {QStringLiteral("2")});
}

int32_t OLIVETTIELA20::InviaChiusuraScontrino(int32_t&) {
    int32_t r = rdc::Fatto;
    if (m_totale > Currency()) {
        // The rest is paid in cash with its amount: a payment of 0.00 would
        // leave the printer's receipt unpaid.
        Currency resto = m_totale;
        QString contanti = QStringLiteral("C");
        int16_t numero = 0;
        r = InviaTotale(resto, contanti, numero);
    }
    if (r == rdc::Fatto && !m_codiceFiscale.isEmpty()) {
        r = stampaCodiceFiscale();
    }
    if (m_forzaCassetto) InviaAperturaCassetto();
    QString totale;
    if (r == rdc::Fatto && m_modello == kPrt100) {
        if ((r = comando(QStringLiteral("1302"), {QStringLiteral("10"), QStringLiteral("1")})) != rdc::Fatto)
            return r;
        totale = m_campi[3];
    }
    if (r == rdc::Fatto) r = comando(QStringLiteral("1323"));
    if (m_modello == kPrt100 && r == rdc::Fatto) {
        QString m1 = QStringLiteral("Totale ") + totale, m2(12, u' ');
        int16_t d = 3;
        return Display(m1, m2, d);
    }
    return r;
}

int32_t OLIVETTIELA20::InviaAperturaCassetto() {
    comando(QStringLiteral("912"), {QStringLiteral("1")});
    return rdc::Fatto;
}

int32_t OLIVETTIELA20::InviaTesto(QString& Testo) {
    if (gMAXTEXTLEN <= 0) return rdc::Fatto;
    return comando(QStringLiteral("112"),
                   {Testo, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")});
}

int32_t OLIVETTIELA20::VerificaRegistratoreConnesso() {
    return comando(QStringLiteral("1300"));
}

} // namespace bn
