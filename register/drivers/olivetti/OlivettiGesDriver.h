#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

namespace bn {

// What the Olivetti drivers on the GES frame share: the reply fields of the
// last command, the display, information, non-fiscal and journal commands,
// the stored tax code and its four printed lines, the running total. A
// subclass brings its exchange (InviaComando) and its receipt commands.
class OlivettiGesDriver : public DriverComune {
public:
    ~OlivettiGesDriver() override;

    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    QString GetSerialNo() override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;

    // One complete exchange: `numeroCampi` fields go out even when empty;
    // the reply fields stay readable until the next exchange.
    virtual int32_t InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) = 0;
    // The same with every listed field sent.
    int32_t comando(const QString& codice, const QStringList& campi = {});

    const QString& campoRisposta(int n) const { return m_campi.at(static_cast<size_t>(n - 1)); }
    Currency totale() const { return m_totale; }
    const QString& codiceFiscale() const { return m_codiceFiscale; }

protected:
    explicit OlivettiGesDriver(int16_t modello);

    // The stored code between two lines of asterisks, with its label;
    // the first line that fails ends the block with its result.
    int32_t stampaCodiceFiscale();
    // Seconds since midnight, for the time-outs.
    static float adesso();

    // What an exchange answers when the operator has closed the printer's
    // cover: the same command is to go again. Never a caller's result.
    static constexpr int32_t kDaReinviare = -1;
    // One command sent by `invia`, and sent once more when its answer asks
    // for it: that second answer is the result, and a cover open again
    // leaves the command not carried out.
    static int32_t conReinvio(const std::function<int32_t()>& invia);

    std::array<QString, 4> m_campi;
    bool m_erroreSuDisplay = false;
    QString m_modello;
    Currency m_totale;
    QString m_codiceFiscale;
};

} // namespace bn
