#pragma once

#include "register/drivers/common/SocketLink.h"
#include "register/drivers/olivetti/OlivettiRtDriver.h"

namespace bn {

// The Olivetti RT register over TCP (model 36) at gIPRDC:gPortIPRDC: the
// commands of the serial model in frames without check, the connection made
// at start-up (the operator may retry or go on without) and again by the
// first command after a failure. Settings: section [36] of TILLBOX2.INI.
class OLIVETTIELAGESRT_IP : public OlivettiRtDriver {
public:
    // `rigaComando`: the program's command line, which may ask for the
    // start-up notices ("/DBG").
    explicit OLIVETTIELAGESRT_IP(const QString& rigaComando = rigaComandoProgramma());
    ~OLIVETTIELAGESRT_IP() override;

    bool connesso() const { return m_connesso; }
    const driver::SocketLink& socket() const { return m_socket; }

    static QString rigaComandoProgramma();

    // Connection waits, in milliseconds.
    static constexpr int kAttesaChiusura = 1000;
    static constexpr int kAttesaConnessione = 5000;

protected:
    int32_t apri() override;
    std::optional<QByteArray> frame(const QString& comando, int numeroCampi,
                                    const QStringList& campi) const override;
    void svuota() override;
    void scrivi(const QByteArray& byte) override;
    QByteArray ricevi() override;
    void pausa() override;
    int coda() const override { return 1; }
    void perdi() override { m_connesso = false; }
    QString testoFuoriSequenza() const override;
    bool matricolaNelReso(const QString& LocMatricola) const override;
    bool serialeSalvaMatricola() const override { return false; }
    void pausaPrimaDellaChiusura() override;

private:
    driver::SocketLink m_socket;
    bool m_connesso = false;
};

} // namespace bn
