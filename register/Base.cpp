/*
 * Gives the answers a register driver inherits for the operations it leaves alone. Some defaults
 * answer rdc::Fatto, so a caller goes on as if the step had been carried out; others answer
 * rdc::NonSupportato; the optional ones throw NonOfferta through nonOfferta(), so no code comes
 * back from them. The reference arguments are left unchanged, and the one piece of state used here
 * is the port pointer behind CommObj and setCommObj.
 */
#include "register/Base.h"

namespace bn {

// The base class gets the general text of error 438, so the name of the operation is found only
// through operazione(), not in the description.
NonOfferta::NonOfferta(const QString& operazione)
    : RuntimeError(438, QStringLiteral("Proprietà o metodo non supportati dall'oggetto")),
      m_operazione(operazione) {}

Base::~Base() = default;

// It never returns, which is why the functions below can have this call as their whole body
// without a return statement.
void Base::nonOfferta(const char* operazione) {
    throw NonOfferta(QString::fromLatin1(operazione));
}

int32_t Base::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    return rdc::NonSupportato;
}
int32_t Base::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    return rdc::NonSupportato;
}
int32_t Base::Display(QString&, QString&, int16_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaVarCourtesy(QString&) {
    return rdc::Fatto;
}
int32_t Base::InviaCourtesy(QStringList&) {
    return rdc::Fatto;
}
int32_t Base::InviaIntestazione(QStringList&) {
    return rdc::Fatto;
}
int32_t Base::InviaConferma() {
    return rdc::Fatto;
}
int32_t Base::PaperEndResume() {
    return rdc::Fatto;
}
QVariant Base::GetOrdineTotali() {
    return {};
}
int32_t Base::InviaChiusuraFiscale() {
    return rdc::Fatto;
}
int32_t Base::InviaGiornaleIVA() {
    return rdc::Fatto;
}
int32_t Base::InviaTotale(Currency&, QString&, int16_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaSubtotale(Currency&, float&) {
    return rdc::Fatto;
}
int32_t Base::InviaRiga(float&, Currency&, int16_t&, QString&, Currency&, float&) {
    return rdc::Fatto;
}
int32_t Base::InviaAperturaScontrino(int32_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaChiusuraScontrino(int32_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaAperturaScontrinoNF(int32_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaChiusuraScontrinoNF(int32_t&) {
    return rdc::Fatto;
}
int32_t Base::InviaAperturaCassetto() {
    return rdc::Fatto;
}
int32_t Base::InviaCodiceFiscale(QString&) {
    return rdc::Fatto;
}
int32_t Base::InviaTesto(QString&) {
    return rdc::Fatto;
}
int32_t Base::InviaRapportoTotali() {
    return rdc::Fatto;
}
int32_t Base::VerificaRegistratoreConnesso() {
    return rdc::Fatto;
}
SerialControl* Base::CommObj() {
    return m_commObj;
}
// The pointer is stored as given and not deleted here, so its owner must keep the control alive
// for as long as the driver may use it.
void Base::setCommObj(SerialControl* port) {
    m_commObj = port;
}
QString Base::GetSerialNo() {
    return {};
}
int32_t Base::ClearDisplay() {
    return rdc::Fatto;
}
int32_t Base::ImpostaReparti(QStringList&) {
    return rdc::NonSupportato;
}
int32_t Base::StampaDGFE(int32_t&, QDateTime&, QDateTime&, int32_t&, int32_t&) {
    return rdc::NonSupportato;
}
int32_t Base::RistampaScontrino(QDateTime&, int16_t&) {
    return rdc::NonSupportato;
}

// The two known words have answers of their own shape, LASTSCO with two lines. The comparison is
// exact, so "mat" takes the last return and gives "mat: ERR NOT_SUPPORTED".
QString Base::Query(QString& Comando) {
    if (Comando == QLatin1String("MAT")) return QStringLiteral("MAT: ERR ERR NOT_SUPPORTED");
    if (Comando == QLatin1String("LASTSCO"))
        return QStringLiteral("NUM: ERR NOT_SUPPORTED\r\nTOT: ERR NOT_SUPPORTED");
    return Comando + QStringLiteral(": ERR NOT_SUPPORTED");
}

int32_t Base::InviaBarcodeEx(QString&, int16_t&, bool&, QString&) {
    return rdc::NonSupportato;
}

// The short form of this operation answers code 300, while this one throws. A caller that may use
// either has to be ready for both kinds of failure.
int32_t Base::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&, QString&) {
    nonOfferta("AnnullaDocumento");
}
int32_t Base::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&, QString&) {
    nonOfferta("InviaAperturaPraticaReso");
}
int32_t Base::InviaAperturaScontrino(int32_t&, QString&) {
    nonOfferta("InviaAperturaScontrino");
}
QVariant Base::AnnullaDocumentoSpeciale(QDateTime&, QString&, QString&) {
    nonOfferta("AnnullaDocumentoSpeciale");
}
QVariant Base::InviaAperturaPraticaResoSpeciale(QDateTime&, QString&, QString&) {
    nonOfferta("InviaAperturaPraticaResoSpeciale");
}
int32_t Base::InviaRigaOmaggio() {
    nonOfferta("InviaRigaOmaggio");
}
int32_t Base::ScontoPagare(Currency&) {
    nonOfferta("ScontoPagare");
}
int32_t Base::StornoAcconto(Currency&) {
    nonOfferta("StornoAcconto");
}
int32_t Base::BuonoMonouso(Currency&) {
    nonOfferta("BuonoMonouso");
}
int32_t Base::InviaBarcode(QString&) {
    nonOfferta("InviaBarcode");
}

int32_t Base::AnnullaScontrinoAperto() {
    nonOfferta("AnnullaScontrinoAperto");
}

int32_t Base::LeggiUltimoDocumento(UltimoDocumento&) {
    nonOfferta("LeggiUltimoDocumento");
}

int32_t Base::RispostaRT(bool&) {
    nonOfferta("RispostaRT");
}

} // namespace bn
