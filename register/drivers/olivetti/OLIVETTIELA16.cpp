#include "register/drivers/olivetti/OLIVETTIELA16.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/SegnalazioniDriver.h"
#include "register/SerialControl.h"
#include "register/drivers/common/Attese.h"
#include "register/drivers/olivetti/OlivettiEla16.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <QCoreApplication>
#include <QThread>
#include <cmath>

namespace bn {

using namespace olivetti;

const QString OLIVETTIELA16::kSezione = QStringLiteral("OLIVETTIELA16");

namespace {

constexpr int32_t kRepartoFuori = 310;
constexpr int32_t kProtocollo = 10;

// The clock in whole seconds since midnight, as the wait counts.
float adesso() {
    return static_cast<float>(std::floor(Clock::secondsSinceMidnight()));
}

QString chiave(const char* nome, int slot) {
    return QString::fromLatin1(nome) + QString::number(slot);
}

double letto(const char* nome, int slot) {
    return Val(GetSetting(kAppBanconova, OLIVETTIELA16::kSezione, chiave(nome, slot), QStringLiteral("0")));
}

void scritto(int slot, Currency valore) {
    SaveSetting(kAppBanconova, OLIVETTIELA16::kSezione, chiave("IvaCount", slot),
                ela16::totaleMemorizzato(valore));
}

// A run-time failure inside an operation is a failed operation, never a
// crash of the till.
template <class F> int32_t protetto(F&& f) {
    try {
        return f();
    } catch (const std::exception&) {
        return rdc::Fallito;
    }
}

} // namespace

OLIVETTIELA16::OLIVETTIELA16() : DriverComune(9, FormaQuery::Semplice) {
    m_apriCassetto = iniNumero("OPENDRAWER", "0") == 1;
    m_aperturaEstesa = iniNumero("OPENEXTENDED", "0") == 1;
    m_righePiede = static_cast<int16_t>(iniNumero("FOOTERROW", "0"));
    m_taglioCarta = iniNumero("CUTTERON", "0") == 1;
    const int32_t reso = iniNumero("MODORESO", "0");
    m_modoReso = static_cast<int16_t>(reso == 1 ? 1 : 0);
}

OLIVETTIELA16::~OLIVETTIELA16() {
    QObject::disconnect(m_evento);
}

void OLIVETTIELA16::setCommObj(SerialControl* port) {
    QObject::disconnect(m_evento);
    Base::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void OLIVETTIELA16::errore(int32_t numero, const QString& testo) const {
    QString t = testo;
    GeneraErroreRegCassa(numero, t);
}

// --- the link ---

void OLIVETTIELA16::OnComm() {
    SerialControl* porta = CommObj();
    if (!porta) return;
    try {
        for (QByteArray in = porta->Input(); !in.isEmpty(); in = porta->Input())
            m_buffer += in;
        while (!m_buffer.isEmpty()) {
            const char c = m_buffer.at(0);
            if (c == XOFF) {
                m_buffer.remove(0, 1);
                m_inizioAttesa = adesso();
            } else if (c == XON || c == ACK) {
                m_buffer.remove(0, 1);
            } else if (c == STX) {
                const qsizetype etx = m_buffer.indexOf(ETX);
                if (etx < 0) break; // the rest comes with a later event
                const QByteArray f = m_buffer.left(etx + 1);
                m_buffer.remove(0, etx + 1);
                std::optional<ela16::ErroreStato> e;
                if (m_prefisso && f.startsWith(*m_prefisso)) {
                    const auto s = ela16::stato(f, m_prefisso->size());
                    m_prefisso.reset(); // a second frame of the same code is not the reply
                    m_rispostaRicevuta = true;
                    if (!s)
                        m_esitoRisposta = kProtocollo;
                    else if ((e = ela16::erroreStato(*s)))
                        m_esitoRisposta = e->risultato;
                    else
                        m_esitoRisposta = rdc::Fatto;
                }
                // The printer hears the ACK only once the operator was told.
                if (e) errore(e->numero, e->testo);
                porta->Output(QByteArray(1, ACK));
            } else {
                const qsizetype stx = m_buffer.indexOf(STX);
                if (stx < 0)
                    m_buffer.clear();
                else
                    m_buffer.remove(0, stx);
            }
        }
    } catch (const std::exception&) {
        // A port failing here leaves the wait to end with its time-out.
    }
}

bool OLIVETTIELA16::invia(const QString& codice, const QStringList& campi, bool& componibile) {
    const auto f = ela16::frame(codice, campi);
    componibile = f.has_value();
    bool inviato = false;
    if (f) {
        m_prefisso = ela16::prefisso(codice);
        m_rispostaRicevuta = false;
        m_esitoRisposta = rdc::Fatto;
        try {
            SerialControl* porta = CommObj();
            if (!porta) throw RuntimeError::standard(err::ObjectNotSet);
            porta->Output(*f);
            inviato = true;
        } catch (const std::exception&) {
        }
    }
    if (!inviato) errore(2, QStringLiteral("Errore nella trasmissione del comando"));
    return inviato;
}

int32_t OLIVETTIELA16::attesaRisposta() {
    m_inizioAttesa = adesso();
    const float inizioComando = m_inizioAttesa;
    while (!m_rispostaRicevuta) {
        QCoreApplication::processEvents();
        OnComm();
        if (m_rispostaRicevuta) break;
        // "More than 10 whole seconds" is 11 on a clock read in whole seconds.
        if (TimeoutScaduto(m_inizioAttesa, kTimeout + 1.0f) ||
            TimeoutScaduto(inizioComando, kAttesaMassima)) {
            errore(rdc::TimeOut, QStringLiteral("Timeout attendendo risposta"));
            return rdc::TimeOut;
        }
        if (SerialControl* porta = CommObj())
            porta->AttendiDati(driver::quantoAttesa(20));
        else
            QThread::msleep(static_cast<unsigned long>(driver::quantoAttesa(20)));
    }
    return m_esitoRisposta;
}

int32_t OLIVETTIELA16::comando(const QString& codice, const QStringList& campi) {
    bool componibile = true;
    // A field the frame cannot hold is refused before anything goes out.
    if (!invia(codice, campi, componibile) && !componibile) return rdc::Fallito;
    return attesaRisposta();
}

int32_t OLIVETTIELA16::testo(const QString& t) {
    const QString riga = testoCampo(t);
    // An empty field would be left out and "0" printed in its place.
    return comando(QStringLiteral("112"), {riga.isEmpty() ? QStringLiteral(" ") : riga, QStringLiteral("0"),
                                           QStringLiteral("1"), QStringLiteral("3")});
}

void OLIVETTIELA16::caricaAliquote() {
    for (int d = 0; d < kReparti; ++d)
        m_aliquote[static_cast<size_t>(d)] = static_cast<float>(letto("IvaAli", d));
}

// --- the operations ---

int32_t OLIVETTIELA16::InviaAperturaScontrino(int32_t&) {
    return protetto([&] {
        m_totale = Currency();
        m_reparti.fill(Currency());
        caricaAliquote();
        return m_aperturaEstesa ? comando(QStringLiteral("1322"), {QStringLiteral("1"), QStringLiteral("2")})
                                : comando(QStringLiteral("1322"));
    });
}

int32_t OLIVETTIELA16::variazione(bool maggiorazione, double valore, const QString& percentuale) {
    QStringList campi{ela16::importo(valore)};
    if (!percentuale.isEmpty()) campi << percentuale;
    return comando(maggiorazione ? QStringLiteral("1328") : QStringLiteral("1327"), campi);
}

int32_t OLIVETTIELA16::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                 Currency& ScontoValore, float& Sconto) {
    // Only departments 1-8 have a slot: anything else would be booked nowhere.
    if (Reparto < 1 || Reparto > kReparti) return kRepartoFuori;
    return protetto([&] {
        Currency& reparto = m_reparti[static_cast<size_t>(Reparto - 1)];
        const double r = Prezzo.toDouble() * static_cast<double>(Qta);
        m_totale += ArrotondaDecimali(Currency::fromDouble(r), 2);
        reparto += Currency::fromDouble(r);
        QString descrizione = testoCampo(Descrizione).left(15);
        if (descrizione.isEmpty()) descrizione = QStringLiteral(" ");
        const QString aliquota =
            ela16::importo(static_cast<double>(m_aliquote[static_cast<size_t>(Reparto - 1)]));
        const QString qp = ela16::quantitaPrezzo(Qta, Prezzo);
        const bool reso = Qta < 0 && m_modoReso == 1;
        const QString importoRiga =
            reso ? ela16::importo(Prezzo.toDouble() * std::fabs(static_cast<double>(Qta)))
                 : ela16::importo(r);
        int32_t esito = comando(reso ? QStringLiteral("1326") : QStringLiteral("1325"),
                                {importoRiga, descrizione, aliquota, qp, QStringLiteral("0")});
        if (esito != rdc::Fatto) return esito;
        if (Sconto > 0 && Sconto <= 100) {
            const double d = r * static_cast<double>(Sconto) / 100.0;
            m_totale -= ArrotondaDecimali(Currency::fromDouble(d), 2);
            reparto -= Currency::fromDouble(d);
            esito = variazione(false, d, ela16::percentuale(Sconto));
        } else if (Sconto > -100 && Sconto < 0) {
            const double d = r * static_cast<double>(Sconto) / 100.0; // negative: both totals grow
            m_totale -= ArrotondaDecimali(Currency::fromDouble(d), 2);
            reparto -= Currency::fromDouble(d);
            esito = variazione(true, -d, ela16::percentuale(Sconto));
        } else if (ScontoValore != Currency()) {
            const Currency v = ArrotondaDecimali(ScontoValore, 2);
            m_totale -= v;
            reparto -= v;
            esito =
                v > Currency() ? variazione(false, v.toDouble(), {}) : variazione(true, -v.toDouble(), {});
        }
        return esito;
    });
}

int32_t OLIVETTIELA16::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    return protetto([&] {
        if (const int32_t r = comando(QStringLiteral("1332")); r != rdc::Fatto) return r;
        // Each department's share of the adjustment; with nothing on the
        // receipt there are no shares to take.
        std::array<float, kReparti> quote{};
        const bool conQuote = m_totale != Currency();
        if (conQuote)
            for (size_t d = 0; d < quote.size(); ++d)
                quote[d] = static_cast<float>(m_reparti[d] / m_totale);
        const auto ripartisci = [&](Currency v) {
            if (!conQuote) return;
            for (size_t d = 0; d < quote.size(); ++d)
                m_reparti[d] += ArrotondaDecimali(v * static_cast<double>(quote[d]), 2);
        };
        Currency v;
        QString percentuale;
        if (Sconto > 0 && Sconto <= 100) {
            v = -ArrotondaDecimali(m_totale * (static_cast<double>(Sconto) / 100.0), 2);
            percentuale = ela16::percentuale(Sconto);
        } else if (Sconto > -100 && Sconto < 0) {
            v = ArrotondaDecimali(-m_totale * (static_cast<double>(Sconto) / 100.0), 2);
            percentuale = ela16::percentuale(Sconto);
        } else {
            v = -ScontoValore;
        }
        if (v == Currency()) return rdc::Fatto;
        ripartisci(v);
        m_totale += v;
        return variazione(v > Currency(), std::fabs(v.toDouble()), percentuale);
    });
}

int32_t OLIVETTIELA16::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    return protetto([&] {
        if (Importo == Currency())
            m_totale = Currency(); // the payment settles the whole rest
        else
            m_totale -= Importo;
        return comando(QStringLiteral("1329"),
                       {ela16::importo(Importo.toDouble()), nomePagamento(TotType, TotNum)});
    });
}

int32_t OLIVETTIELA16::InviaChiusuraScontrino(int32_t&) {
    return protetto([&] {
        if (m_totale > Currency())
            if (const int32_t r = comando(QStringLiteral("1329")); r != rdc::Fatto) return r;
        if (const int32_t r = comando(QStringLiteral("1323")); r != rdc::Fatto) return r;
        // The receipt is closed: its departments join the day's totals.
        for (int d = 0; d < kReparti; ++d)
            scritto(d, Currency::fromDouble(letto("IvaCount", d)) + m_reparti[static_cast<size_t>(d)]);
        for (int i = 0; i < m_righePiede; ++i)
            testo(QString());
        if (m_taglioCarta) {
            bool componibile = true;
            invia(QStringLiteral("115"), {}, componibile);
        }
        if (m_apriCassetto) comando(QStringLiteral("912"), {QStringLiteral("1"), QStringLiteral("1")});
        return rdc::Fatto;
    });
}

int32_t OLIVETTIELA16::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t OLIVETTIELA16::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}

int32_t OLIVETTIELA16::InviaTesto(QString& Testo) {
    return protetto([&] { return testo(Testo); });
}

int32_t OLIVETTIELA16::InviaCodiceFiscale(QString& CodiceFiscale) {
    return protetto([&] {
        const QString etichetta =
            CodiceFiscale.size() < 15 ? QStringLiteral("P.IVA Cliente") : QStringLiteral("C.F. Cliente");
        if (const int32_t r = testo(etichetta); r != rdc::Fatto) return r;
        // The code's own reply is awaited, so that it answers no later command.
        const QString codice = testoCampo(CodiceFiscale);
        if (const int32_t r =
                comando(QStringLiteral("112"), {codice.isEmpty() ? QStringLiteral(" ") : codice});
            r != rdc::Fatto)
            return r;
        return testo(QStringLiteral(" "));
    });
}

int32_t OLIVETTIELA16::InviaAperturaCassetto() {
    if (!m_apriCassetto) return rdc::Fatto;
    protetto([&] { return comando(QStringLiteral("912"), {QStringLiteral("1"), QStringLiteral("1")}); });
    return rdc::Fatto;
}

int32_t OLIVETTIELA16::InviaRapportoTotali() {
    return protetto([&] { return comando(QStringLiteral("1333")); });
}

int32_t OLIVETTIELA16::InviaChiusuraFiscale() {
    return protetto([&] {
        if (const int32_t r = comando(QStringLiteral("1333")); r != rdc::Fatto) return r;
        if (const int32_t r = comando(QStringLiteral("1334")); r != rdc::Fatto) return r;
        for (int d = 0; d < kReparti; ++d)
            SaveSetting(kAppBanconova, kSezione, chiave("IvaCount", d), QStringLiteral("0"));
        return rdc::Fatto;
    });
}

int32_t OLIVETTIELA16::InviaGiornaleIVA() {
    return protetto([&] {
        for (int d = 0; d < kReparti; ++d)
            m_reparti[static_cast<size_t>(d)] = Currency::fromDouble(letto("IvaCount", d));
        caricaAliquote();
        QStringList righe = {QStringLiteral(" Giornale Reparti"), QStringLiteral("  ed aliquote IVA"),
                             QStringLiteral(" "), QStringLiteral("  (NON FISCALE)"), QStringLiteral(" ")};
        for (size_t d = 0; d < m_reparti.size(); ++d)
            righe << QStringLiteral("Reparto %1").arg(d + 1)
                  << ela16::rigaRapporto(m_aliquote[d], m_reparti[d]) << QStringLiteral(" ");
        righe << QStringLiteral(" ---------------- ");
        for (int i = 0; i < 9; ++i)
            righe << QStringLiteral(" ");
        for (const QString& r : righe)
            if (const int32_t esito = testo(r); esito != rdc::Fatto) return esito;
        return rdc::Fatto;
    });
}

int32_t OLIVETTIELA16::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    return protetto([&] { return comando(QStringLiteral("1300")); });
}

} // namespace bn
