#pragma once

#include "documents/CampiDocumento.h"

#include "components/vistora/VantuPreview.h"
#include "register/SerialControl.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QFrame;
class QLabel;

namespace bn {

class stMultiButton;
class SerialControl;

namespace db {
class Connection;
}

// The controls every print window has: the progress frame with its text,
// and under it the question "Stampa nuova copia ?" with "si" and "no".
void ComponiFinestraStampa(QWidget& w, const QString& titolo, const QString& inCorso, QFrame*& frStampa,
                           QLabel*& Label2, QLabel*& Label1, stMultiButton*& cmdConferma, stMultiButton*& cmdAnnulla);

// The print window of a saved invoice or credit note: prints it as
// non-fiscal text on the register or through its report definition, then
// stays open, above other windows, asking "Stampa nuova copia ?".
class frmStampaDocumento : public QWidget {
    Q_OBJECT
public:
    // Set by the caller before every print.
    db::Connection* Conn = nullptr;
    // The serial receipt printer: its port number and settings.
    int16_t CommPort = 0;
    QString CommSettings;
    // The window's serial-port control (tests lend another).
    SerialControl& MSComm() { return *m_comm; }
    void setMSComm(std::unique_ptr<SerialControl> comm);

    vistora::VantuPreview Preview;
    QFrame* frStampa = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;

    CampiDocumento& campi() { return *m_campi; }
    // The definition's file name in the data folder.
    QString modulo() const { return m_modulo; }

protected:
    frmStampaDocumento(std::unique_ptr<CampiDocumento> campi, const QString& titolo, const QString& inCorso,
                       const QString& modulo, QWidget* parent);
    // Reads the header; false when the document is not there.
    virtual bool leggiTestata() = 0;
    virtual QStringList testoRegistratore() = 0;
    virtual QString impossibile() const = 0;
    virtual void caricaRighe();
    // The whole print after the header was found.
    void stampa();
    // Its question must take its keys: printed from a modal window (the
    // sales archive) it joins that window, which would otherwise block it,
    // the question on top and dead until the archive closed; and it goes
    // with that window. The preview, modal over both, comes first.
    void sopraLaFinestraModale();
    void stampaReport();
    void dopoLaCopia();
    virtual void nuovaCopia() = 0;

    int32_t m_numVen = 0;
    bool m_suRegistratore = false;

private:
    std::unique_ptr<CampiDocumento> m_campi;
    QString m_modulo;
    std::unique_ptr<SerialControl> m_comm;
};

class frmStampaFattura : public frmStampaDocumento {
    Q_OBJECT
public:
    explicit frmStampaFattura(QWidget* parent = nullptr);
    void StampaFattura(int32_t NumVen, bool SuRegistratore);
    // The invoice as text on the serial printer of fiscal receipts at
    // CommPort; the window closes afterwards.
    void StampaFatturaFiscale(int32_t NumVen, int32_t Copie, bool Taglia);
    CampiFattura& campiFattura() { return static_cast<CampiFattura&>(campi()); }

protected:
    bool leggiTestata() override;
    QStringList testoRegistratore() override;
    QString impossibile() const override { return QStringLiteral("Impossibile stampare la fattura"); }
    void nuovaCopia() override { StampaFattura(m_numVen, m_suRegistratore); }
};

class frmStampaNotaCredito : public frmStampaDocumento {
    Q_OBJECT
public:
    explicit frmStampaNotaCredito(QWidget* parent = nullptr);
    void StampaNotaCredito(int32_t NumVen, bool SuRegistratore);

protected:
    bool leggiTestata() override;
    QStringList testoRegistratore() override;
    QString impossibile() const override { return QStringLiteral("Impossibile stampare la nota di credito"); }
    void nuovaCopia() override { StampaNotaCredito(m_numVen, m_suRegistratore); }
};

// The delivery note of a warehouse movement, through "DDT.mod".
class frmStampaDDT : public frmStampaDocumento {
    Q_OBJECT
public:
    explicit frmStampaDDT(QWidget* parent = nullptr);
    void StampaDDT(int32_t NumVen);

protected:
    bool leggiTestata() override;
    void caricaRighe() override;
    QStringList testoRegistratore() override { return {}; }
    QString impossibile() const override { return QString(); }
    void nuovaCopia() override { stampaReport(); }
};

// The tax receipt of a sale as text on a serial receipt printer.
class frmStampaRicevutaFiscale : public QWidget {
    Q_OBJECT
public:
    explicit frmStampaRicevutaFiscale(QWidget* parent = nullptr);
    ~frmStampaRicevutaFiscale() override;

    db::Connection* Conn = nullptr;
    int16_t CommPort = 0;
    QString CommSettings;
    QFrame* frStampa = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    stMultiButton* cmdConferma = nullptr;
    stMultiButton* cmdAnnulla = nullptr;
    SerialControl& MSComm() { return *m_comm; }
    void setMSComm(std::unique_ptr<SerialControl> comm);

    void StampaRicevuta(int32_t NumVen, int32_t Copie, bool Taglia);

private:
    std::unique_ptr<SerialControl> m_comm;
};

} // namespace bn
