#pragma once

#include "register/drivers/olivetti/OlivettiGesDriver.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace bn {

// The Olivetti ELA 2.0 printer on a serial line (model 15): the GES frame,
// the reply collected by the port's receive event and awaited in three
// windows of 3 seconds, the 13xx receipt commands. Settings: section [15]
// of TILLBOX2.INI.
class OLIVETTIELA20 : public OlivettiGesDriver {
public:
    OLIVETTIELA20();
    ~OLIVETTIELA20() override;

    using Base::InviaAperturaScontrino;

    void setCommObj(SerialControl* port) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;

    // One exchange: 0, 1 (printer's error, or a command that cannot be
    // framed, or a failing port), 2 (key), 10 (protocol), 60 (no reply).
    int32_t InviaComando(const QString& comando, int numeroCampi, const QStringList& campi) override;

    // Seconds of one waiting window, and the windows of a command.
    static constexpr float kFinestra = 3.0f;
    static constexpr int kFinestre = 3;
    // XOFF restarts a window, but no command waits longer than this.
    static constexpr float kAttesaMassima = 60.0f;

private:
    void OnComm();
    int32_t scambio(const QByteArray& frame, const QString& comando);
    int32_t esito(const QString& comando);
    int32_t variazione(Currency importoVariazione, const QString& secondo, bool maggiorazione);
    int32_t perImporto(Currency ScontoValore);

    QMetaObject::Connection m_evento;
    QByteArray m_buffer;
    bool m_forzaCassetto = false;
};

} // namespace bn
