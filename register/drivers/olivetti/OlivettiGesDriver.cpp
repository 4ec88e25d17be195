/*
 * Carries out the commands common to this driver family by way of the subclass's `InviaComando`.
 * `comando` counts the listed fields so that empty ones go out too, and the public operations are
 * built on it. Anything needed from `m_campi` must be read before the next exchange. The tax code
 * is stored by one call and printed by another, so it has to be set before `stampaCodiceFiscale`
 * runs.
 */
#include "register/drivers/olivetti/OlivettiGesDriver.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "register/drivers/olivetti/OlivettiGes.h"

#include <cmath>

namespace bn {

using namespace olivetti;

OlivettiGesDriver::OlivettiGesDriver(int16_t modello) : DriverComune(modello, FormaQuery::ConMatricola) {}

OlivettiGesDriver::~OlivettiGesDriver() = default;

float OlivettiGesDriver::adesso() {
    const double s = Clock::secondsSinceMidnight();
    float f = static_cast<float>(s);
    // Rounds down, never up: 86399.999 would become 86400 as a float, a time later than the
    // clock's and past the end of the day.
    if (static_cast<double>(f) > s) f = std::nextafter(f, 0.0f);
    return f;
}

int32_t OlivettiGesDriver::conReinvio(const std::function<int32_t()>& invia) {
    const int32_t r = invia();
    if (r != kDaReinviare) return r;
    const int32_t ancora = invia();
    // A second request to resend becomes kNonEseguito, so kDaReinviare does not leave this method
    // and there are at most two sends.
    return ancora == kDaReinviare ? kNonEseguito : ancora;
}

int32_t OlivettiGesDriver::comando(const QString& codice, const QStringList& campi) {
    return InviaComando(codice, static_cast<int>(campi.size()), campi);
}

int32_t OlivettiGesDriver::Display(QString& M1, QString& M2, int16_t& D) {
    int32_t r = rdc::Fatto;
    // Stops at the first line that fails. That failure reaches the caller only when
    // `m_erroreSuDisplay` is set.
    for (const Comando& c : righeDisplay(D, M1, M2))
        if ((r = comando(c.codice, c.campi)) != rdc::Fatto) break;
    return m_erroreSuDisplay ? r : rdc::Fatto;
}

int32_t OlivettiGesDriver::InviaAperturaScontrinoNF(int32_t&) {
    return comando(QStringLiteral("1320"), {QStringLiteral("2")});
}

int32_t OlivettiGesDriver::InviaChiusuraScontrinoNF(int32_t&) {
    return comando(QStringLiteral("1321"));
}

int32_t OlivettiGesDriver::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_codiceFiscale = CodiceFiscale;
    return rdc::Fatto;
}

int32_t OlivettiGesDriver::stampaCodiceFiscale() {
    // The label depends on length alone: 16 characters or more are a "Codice fiscale", fewer a
    // "Part. IVA".
    QStringList righe = {QString(16, u'*'),
                         m_codiceFiscale.size() > 15 ? QStringLiteral("Codice fiscale")
                                                     : QStringLiteral("Part. IVA"),
                         m_codiceFiscale, QString(16, u'*')};
    for (QString& riga : righe)
        if (const int32_t r = InviaTesto(riga); r != rdc::Fatto) return r;
    return rdc::Fatto;
}

QString OlivettiGesDriver::GetSerialNo() {
    // An empty text means that the exchange failed; on success the number is in reply field 3.
    if (comando(QStringLiteral("1302"), {QStringLiteral("1")}) != rdc::Fatto) return QString();
    return m_campi[2];
}

int32_t OlivettiGesDriver::StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData,
                                      int32_t& StartNum, int32_t& EndNum) {
    const StampaGiornale g = stampaGiornale(Tipo, StartData, EndData, StartNum, EndNum);
    if (!g.comando) return g.risultato;
    const int32_t r = comando(g.comando->codice, g.comando->campi);
    // Shown only when the command was accepted; a refused kind has already returned without
    // sending.
    if (r == rdc::Fatto) MsgBoxSistema(attesaStampaGiornale());
    return r;
}

} // namespace bn
