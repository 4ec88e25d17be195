#pragma once

#include "register/drivers/common/DriverComune.h"
#include "register/drivers/ditron/DitronWinEcrScript.h"

#include <QString>
#include <functional>

namespace bn {

// Ditron RT registers (model 31) through Ditron's WinECR register service:
// each operation writes a command script into a file the service watches,
// the service executes it, removes the file and answers through an error
// file and the answer files the script names. The service runs on a Windows
// machine and shares a folder: SHARED_FOLDER is that folder as this computer
// sees it (default: the program folder), SERVICE_FOLDER as the service sees
// it (default: the same path); every path written into a script is the
// service's.
class DITRON_WinECR : public DriverComune {
public:
    DITRON_WinECR();
    ~DITRON_WinECR() override;

    using Base::AnnullaDocumento;
    using Base::InviaAperturaPraticaReso;
    using Base::InviaAperturaScontrino;

    int32_t AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency& Importo,
                             QString& LocMatricola) override;
    int32_t InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                     QString& LocMatricola) override;
    int32_t Display(QString& M1, QString& M2, int16_t& D) override;
    int32_t InviaVarCourtesy(QString& Riga) override;
    int32_t InviaCourtesy(QStringList& Righe) override;
    int32_t InviaIntestazione(QStringList& Righe) override;
    int32_t InviaConferma() override;
    int32_t PaperEndResume() override;
    int32_t InviaChiusuraFiscale() override;
    int32_t InviaGiornaleIVA() override;
    int32_t InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) override;
    int32_t InviaSubtotale(Currency& ScontoValore, float& Sconto) override;
    int32_t InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                      Currency& ScontoValore, float& Sconto) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) override;
    int32_t InviaChiusuraScontrino(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaChiusuraScontrinoNF(int32_t& NumeroScontrino) override;
    int32_t InviaAperturaCassetto() override;
    int32_t InviaCodiceFiscale(QString& CodiceFiscale) override;
    int32_t InviaTesto(QString& Testo) override;
    int32_t InviaRapportoTotali() override;
    int32_t VerificaRegistratoreConnesso() override;
    SerialControl* CommObj() override;
    void setCommObj(SerialControl* port) override;
    QString GetSerialNo() override;
    int32_t ClearDisplay() override;
    int32_t ImpostaReparti(QStringList& Righe) override;
    int32_t StampaDGFE(int32_t& Tipo, QDateTime& StartData, QDateTime& EndData, int32_t& StartNum,
                       int32_t& EndNum) override;
    int32_t RistampaScontrino(QDateTime& DataSco, int16_t& NumSco) override;
    QString Query(QString& Comando) override;
    int32_t InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                           QString& Barcode) override;

    void CleanFileComandi();
    static QString QtaToStr(float Qta) { return winecr::QtaToStr(Qta); }
    static QString PriceToStr(Currency Prezzo) { return winecr::PriceToStr(Prezzo); }
    bool IsRT();

    struct Impostazioni {
        QString fileComandi;      // FILEDITRON
        QString fileErrore;       // the command file with ".txt" turned into ".err"
        QString cartella;         // SHARED_FOLDER, ending with its separator
        QString cartellaServizio; // SERVICE_FOLDER, as written into scripts
        int16_t timeoutDitron = 30;
        int16_t livelloPulizia = 0;
        bool maiuscolo = false;
        QString tipoRapportoTotali = QStringLiteral("3");
        QString tipoChiusuraG = QStringLiteral("1");
        bool taglioCarta = false;
        int16_t timeoutDownload = 5;
        int16_t timeoutChiusure = 120;
        bool inviaChiusure = true;
        int modoChiusuraFiscale = 2;
        bool creditoFull = true;
    };
    const Impostazioni& impostazioni() const { return m_imp; }
    int32_t statoComandi() const { return m_buf.stato; }
    const QString& matricola() const { return m_matricola; }
    // The name a withdrawn command file gets: it can no longer be executed.
    QString fileRitirato() const { return m_imp.fileComandi + QStringLiteral(".ritirato"); }

    static constexpr int32_t kDocumentoAperto = 20;
    static inline const QString kSenzaMatricola = QStringLiteral("-----------");

    // How the program ends when the operator chooses so at a waiting
    // command file: the shell installs its orderly end; by default the
    // process ends.
    static void impostaFineProgramma(std::function<void()> fine);

private:
    // Sends the prepared script; with an answer name, reads that file.
    int32_t InviaFileComandi(const QString& NomeRisposta, QString& Risposta);
    // False when the program is to end.
    bool ControllaFilePendente();
    void LeggiUltimoScontrino();
    int32_t singolo(const QString& corpo);
    QChar separatoreServizio() const;
    QString percorsoServizio(const QString& nome) const;
    QString percorsoLocale(const QString& nome) const;
    QString testoStampa(const QString& testo) const;
    QString cartellaAnnullo() const;
    QString cartellaAnnulloLocale() const;
    void fine();

    Impostazioni m_imp;
    winecr::Buffer m_buf;
    QString m_matricola = kSenzaMatricola;
};

// Binds model 31 to its driver.
void RegistraDriverDitronWinEcr();

} // namespace bn
