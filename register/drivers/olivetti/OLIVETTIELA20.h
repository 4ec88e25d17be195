#pragma once

#include "register/drivers/common/DriverComune.h"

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
class OLIVETTIELA20 : public DriverComune {
public:
    OLIVETTIELA20();
    ~OLIVETTIELA20() override;

    using Base::InviaAperturaScontrino;

    void setCommObj(SerialControl* port) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;

    // One exchange: 0, 1 (printer's error, or a command that cannot be
    // framed, or a failing port), 2 (key), 10 (protocol), 60 (no reply).
    int32_t InviaComando(const QString& comando, int numeroCampi, const QStringList& campi);
    int32_t comando(const QString& codice, const QStringList& campi = {});

    const QString& campoRisposta(int n) const { return m_campi.at(static_cast<size_t>(n - 1)); }
    Currency totale() const { return m_totale; }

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
    std::array<QString, 4> m_campi;
    bool m_forzaCassetto = false;
    bool m_erroreSuDisplay = false;
    QString m_modello;
    Currency m_totale;
    QString m_codiceFiscale;
};

} // namespace bn
