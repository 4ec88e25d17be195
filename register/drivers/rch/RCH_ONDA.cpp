/*
 * Translates receipt operations into the text commands of model 22 and sends them through
 * InviaComando, with "=" for actions and "<" for readings. Readings leave their answer in
 * m_ultimaRisposta, which the next exchange can replace, so it is used straight after each one.
 * GetSerialNo fills m_matricola, against which voids and refunds check the document's register.
 * Rows set m_subtotaleDaInviare, and the payment sends the subtotal if none was sent since.
 */
#include "register/drivers/rch/RCH_ONDA.h"

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/rch/RchProtocol.h"

namespace bn {

using namespace rch;

namespace {
const QString kComando = QStringLiteral("=");
const QString kLettura = QStringLiteral("<");
const QString kVirgolette = QStringLiteral("\"");

// Names a document by date, closing number and receipt number: type k, closing 12 and receipt 34
// give "k/&", the date, then "/[12/]34".
QString documento(const QString& tipo, const QDateTime& DataSco, int16_t NumSco, int16_t NumChiusura) {
    return tipo + QStringLiteral("/&") + data(DataSco.date()) + QStringLiteral("/[") +
           QString::number(NumChiusura) + QStringLiteral("/]") + QString::number(NumSco);
}

// Drops decimals and pads to at least four digits: 7 gives "0007", while a longer number is not
// cut.
QString quattroCifre(double n) {
    return QString::number(static_cast<qint64>(n)).rightJustified(4, QLatin1Char('0'));
}
} // namespace

RCH_ONDA::RCH_ONDA() : RCH_PRINTF(22) {
    // The last argument is the default payment table, name and number in pairs; CARTE and BANCOMAT
    // share number 4.
    leggiImpostazioni(sezione(), "20", "20",
                      QStringLiteral("CONTANTE:1|ASSEGNI:3|CARTE:4|BANCOMAT:4|NONPAGATO:2"));
    m_getDatiRt = iniNumero("GET_DATI_RT", "0") == 1;
}

RCH_ONDA::~RCH_ONDA() = default;

QByteArray RCH_ONDA::inquadra(const QString& dati, int sequenza) const {
    return frameOnda(dati, sequenza);
}

// --- voids and refunds of RT documents ---

int32_t RCH_ONDA::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                   QString& LocMatricola) {
    // Outside RT mode nothing is sent. An empty LocMatricola skips the check on the register and
    // the document is taken as one of this machine; a different serial number gives 80. Success is
    // returned as AnnulloFatto, so callers must not test for Fatto alone.
    if (!gModoRT) return rdc::NonSupportato;
    // a document of another register cannot be voided here
    if (!LocMatricola.isEmpty() && LocMatricola != m_matricola) return 80;
    const int32_t esito =
        InviaComando(kComando, documento(QStringLiteral("k"), DataSco, NumSco, NumChiusura));
    return esito == rdc::Fatto ? rdc::AnnulloFatto : esito;
}

int32_t RCH_ONDA::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           QString& LocMatricola) {
    if (!gModoRT) return rdc::NonSupportato;
    if (!LocMatricola.isEmpty() && LocMatricola != m_matricola) return 80;
    // The key position is requested before the refund command goes out.
    ImpostaChiave(QStringLiteral("R"));
    return InviaComando(kComando, documento(QStringLiteral("r"), DataSco, NumSco, NumChiusura));
}

// --- the receipt ---

int32_t RCH_ONDA::InviaAperturaScontrino(int32_t&) {
    // The result is not passed on: the opening reports done whatever the register answers.
    InviaComando(kComando, QStringLiteral("C1"));
    return rdc::Fatto;
}

// A negative quantity first sends a lone "r", and if that is refused the row is not sent. The
// discount follows as a step of its own after the row, so an error returned from it means that the
// row itself was already accepted.
int32_t RCH_ONDA::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                            Currency& ScontoValore, float& Sconto) {
    m_subtotaleDaInviare = true;
    if (Qta < 0) {
        if (const int32_t esito = InviaComando(kComando, QStringLiteral("r")); esito != rdc::Fatto)
            return esito;
    }
    // Optional parts are added only when needed: department 2 with quantity 1 and no text is just
    // "R2/$" and the price.
    QString riga = QLatin1Char('R') + QString::number(Reparto) + QStringLiteral("/$") + importo(Prezzo);
    if (Qta != 1.0f) riga += QStringLiteral("/*") + quantita(Qta);
    if (const QString testo = PreparaTesto(Descrizione); !testo.isEmpty())
        riga += QStringLiteral("/(") + testo + QLatin1Char(')');
    if (const int32_t esito = InviaComando(kComando, riga); esito != rdc::Fatto) return esito;
    return InviaSconto(ScontoValore, Sconto);
}

// The request is cleared before sending, so a refused subtotal is not repeated by the payment. A
// discount does not set it again.
int32_t RCH_ONDA::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    m_subtotaleDaInviare = false;
    if (const int32_t esito = InviaComando(kComando, QStringLiteral("S")); esito != rdc::Fatto) return esito;
    return InviaSconto(ScontoValore, Sconto);
}

int32_t RCH_ONDA::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (m_subtotaleDaInviare) {
        Currency nessuno;
        float zero = 0;
        InviaSubtotale(nessuno, zero);
        m_subtotaleDaInviare = false;
    }
    QString comando = QLatin1Char('T') +
                      QString::number(numeroTotaleOnda(TotType, TotNum, m_imp.extendTotal, gTotalizzatori));
    // Payment number 4 without an amount is sent as "T4"; a zero or negative amount is left out.
    if (Importo > Currency()) comando += QStringLiteral("/$") + importo(Importo);
    return InviaComando(kComando, comando);
}

// Returns done on each path, since a missing reference does not undo a paid receipt. The reference
// joins closing and receipt number: 12 and 34 give "00120034". If RT is not enabled or either
// reading fails, eight zeros are stored instead.
int32_t RCH_ONDA::InviaChiusuraScontrino(int32_t&) {
    // the payments closed the receipt: only its reference is read, when asked
    if (!m_getDatiRt) return rdc::Fatto;
    if (gRTAbilitato > 0 && InviaComando(kLettura, QStringLiteral("</?7")) == rdc::Fatto) {
        // Converted before the second reading, which replaces m_ultimaRisposta.
        const QString chiusura = quattroCifre(Val(m_ultimaRisposta));
        if (InviaComando(kLettura, QStringLiteral("</?s")) == rdc::Fatto) {
            ImpostaUltimoScontrino(chiusura + quattroCifre(Val(m_ultimaRisposta.right(4))), m_matricola);
            return rdc::Fatto;
        }
    }
    ImpostaUltimoScontrino(QStringLiteral("00000000"), m_matricola);
    return rdc::Fatto;
}

int32_t RCH_ONDA::InviaAperturaCassetto() {
    ImpostaChiave(QStringLiteral("R"));
    return InviaComando(kComando, QStringLiteral("C86"));
}

// Sent at once, with the delimiters taken out so that they cannot end the bracketed field early.
int32_t RCH_ONDA::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_codiceFiscale = CodiceFiscale;
    return InviaComando(kComando, kVirgolette + QStringLiteral("/?C/(") +
                                      driver::senzaDelimitatori(CodiceFiscale, kDelimitatori) +
                                      QLatin1Char(')'));
}

// Text that is empty after preparation counts as done and sends no command.
int32_t RCH_ONDA::InviaTesto(QString& Testo) {
    const QString testo = PreparaTesto(Testo);
    if (testo.isEmpty()) return rdc::Fatto;
    return InviaComando(kComando, kVirgolette + QStringLiteral("/(") + testo + QLatin1Char(')'));
}

// The closing command goes out only if the key change succeeded.
int32_t RCH_ONDA::InviaChiusuraFiscale() {
    // the key stays in the Z position
    if (const int32_t esito = ImpostaChiave(QStringLiteral("Z")); esito != rdc::Fatto) return esito;
    return InviaComando(kComando, QStringLiteral("C10"));
}

// A refused reading returns an empty string and leaves m_matricola as it was. An exception
// replaces it with dashes, after which voids and refunds naming a real serial number return 80.
QString RCH_ONDA::GetSerialNo() {
    try {
        if (InviaComando(kLettura, QStringLiteral("</?m")) != rdc::Fatto) return QString();
        m_matricola = m_ultimaRisposta;
        return m_matricola;
    } catch (const std::exception& e) {
        log(QStringLiteral("Errore matricola: ") + QString::fromLocal8Bit(e.what()));
        m_matricola = QStringLiteral("-----------");
        return QString();
    }
}

// --- what the model has not ---

int32_t RCH_ONDA::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}
int32_t RCH_ONDA::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::NonSupportato;
}
int32_t RCH_ONDA::StampaDGFE(int32_t&, QDateTime&, QDateTime&, int32_t&, int32_t&) {
    return rdc::NonSupportato;
}
int32_t RCH_ONDA::RistampaScontrino(QDateTime&, int16_t&) {
    return rdc::NonSupportato;
}
int32_t RCH_ONDA::InviaBarcodeEx(QString&, int16_t&, bool&, QString&) {
    return rdc::NonSupportato;
}

// This and the following overrides call Base by name, which bypasses any version that RCH_PRINTF
// may have in between.
int32_t RCH_ONDA::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                   Currency& Importo, QString& LocMatricola, QString& CodiceLotteria) {
    return Base::AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola, CodiceLotteria);
}
int32_t RCH_ONDA::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                           QString& LocMatricola, QString& CodiceLotteria) {
    return Base::InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola, CodiceLotteria);
}
int32_t RCH_ONDA::InviaAperturaScontrino(int32_t& NumeroScontrino, QString& CodiceLotteria) {
    return Base::InviaAperturaScontrino(NumeroScontrino, CodiceLotteria);
}
QVariant RCH_ONDA::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore, QString& CodiceLotteria) {
    return Base::AnnullaDocumentoSpeciale(DataSco, Valore, CodiceLotteria);
}
QVariant RCH_ONDA::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                    QString& CodiceLotteria) {
    return Base::InviaAperturaPraticaResoSpeciale(DataSco, Valore, CodiceLotteria);
}
int32_t RCH_ONDA::InviaRigaOmaggio() {
    return Base::InviaRigaOmaggio();
}
int32_t RCH_ONDA::ScontoPagare(Currency& Importo) {
    return Base::ScontoPagare(Importo);
}
int32_t RCH_ONDA::StornoAcconto(Currency& Importo) {
    return Base::StornoAcconto(Importo);
}
int32_t RCH_ONDA::BuonoMonouso(Currency& Importo) {
    return Base::BuonoMonouso(Importo);
}
int32_t RCH_ONDA::InviaBarcode(QString& Barcode) {
    return Base::InviaBarcode(Barcode);
}

} // namespace bn
