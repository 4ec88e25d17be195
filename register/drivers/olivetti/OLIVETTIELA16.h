#pragma once

#include "register/drivers/common/DriverComune.h"

#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace bn {

// The Olivetti ELA 1.6 printer on a serial line (model 9): one command at a
// time, the reply recognised by the port's receive event, the printer's
// status raised on the front's error event. The driver keeps the running
// total of the receipt and the amounts of departments 1-8, added up in the
// per-user settings store (section OLIVETTIELA16) for its department and
// VAT report. Settings: section [9] of TILLBOX2.INI.
class OLIVETTIELA16 : public DriverComune {
public:
    OLIVETTIELA16();
    ~OLIVETTIELA16() override;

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
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;

    // Results of a command: 0, 1 (the printer's error status, or a field
    // that cannot be framed), 30 (paper), 10 (malformed reply), 60 (no
    // reply within the time-out).
    int32_t comando(const QString& codice, const QStringList& campi = {});

    Currency totale() const { return m_totale; }
    Currency totaleReparto(int reparto) const { return m_reparti.at(static_cast<size_t>(reparto - 1)); }

    // A reply must come within this many whole seconds of the send (or of
    // the printer's last XOFF); however many XOFFs come, a command ends
    // after kAttesaMassima.
    static constexpr float kTimeout = 10.0f;
    static constexpr float kAttesaMassima = 60.0f;
    // The department slots and the settings-store section of their totals.
    static constexpr int kReparti = 8;
    static const QString kSezione;

private:
    // Frame out, without waiting; false (error 2 raised) when it could not go.
    bool invia(const QString& codice, const QStringList& campi, bool& componibile);
    int32_t attesaRisposta();
    void OnComm();
    void errore(int32_t numero, const QString& testo) const;
    // A text line: control characters out, an empty line as one blank.
    int32_t testo(const QString& t);
    // Discount (1327) or surcharge (1328) by amount, with a percentage or not.
    int32_t variazione(bool maggiorazione, double importo, const QString& percentuale);
    void caricaAliquote();

    QMetaObject::Connection m_evento;
    QByteArray m_buffer;
    std::optional<QByteArray> m_prefisso; // none: no reply awaited
    bool m_rispostaRicevuta = false;
    int32_t m_esitoRisposta = 0;
    float m_inizioAttesa = 0;

    bool m_apriCassetto = false;
    bool m_aperturaEstesa = false;
    int16_t m_righePiede = 0;
    bool m_taglioCarta = false;
    int16_t m_modoReso = 0;

    Currency m_totale;
    std::array<Currency, kReparti> m_reparti{};
    std::array<float, kReparti> m_aliquote{};
};

} // namespace bn
