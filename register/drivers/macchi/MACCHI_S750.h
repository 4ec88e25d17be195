#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>

namespace bn {

// The Italiana Macchi S750 / A2500 on a serial line (model 23): sequenced
// frames with an XOR check, answered by ACK, NAK, CR, LF or a data frame,
// the answers polled. A start command "F" goes before the first command of
// the object until the printer accepts it. Rows, returns, discounts,
// payments, the tax code, non-fiscal texts, the Z closure and the serial
// number; no voids, reports, drawer or RT mode. It writes no log.
// Results: 0 done; 1 a fault on the line, a short data frame or the tax
// code refused; 10 held up (LF) and then going on; 40 NAK; 60 no answer
// (the Z closure's too); 200 CR; 300 not supported; 310 a percentage
// outside -99 to 99, a value surcharge or a payment number beyond 2.
class MACCHI_S750 : public DriverComune {
public:
    MACCHI_S750();
    ~MACCHI_S750() override;

    using Base::InviaAperturaScontrino;

    int32_t InviaVarCourtesy(QString& Riga) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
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
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    QString GetSerialNo() override;

    // Frames one command, writes it and reads the answer.
    int32_t InviaComando(const QByteArray& testo, bool attendiDati = false);

    int eotDelay() const { return m_eotDelay; }
    int sbloccoDelay() const { return m_sbloccoDelay; }
    int tipoChiusura() const { return m_tipoChiusura; }

private:
    int32_t InviaComandoIniziale();
    int32_t LeggiMatricola();
    int32_t attendiSblocco();

    QString m_matricola;
    int m_sequenza = 0;
    QByteArray m_dati;
    int m_eotDelay = 10;
    int m_sbloccoDelay = 60;
    int m_tipoChiusura = 0;
    bool m_dettaglio = false;
    bool m_inizioDovuto = true;
    bool m_nonFiscaleAperto = false;
};

} // namespace bn
