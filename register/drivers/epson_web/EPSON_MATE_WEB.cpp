/*
 * Drives an Epson fiscal printer by sending XML commands over HTTP. An opening method starts the
 * text in mDocumento, the row, payment and text methods add to it, and the closing method sends it
 * whole, so most printer errors show up only at the closing. Reports, drawer and status commands
 * are sent at once. Everything sent passes through InviaComando, which waits for the answer while
 * mStato tracks the exchange. mFiscale and mReso, set by the opening, decide which XML the later
 * calls produce.
 */
#include "register/drivers/epson_web/EPSON_MATE_WEB.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/LogFile.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/drivers/common/TestoDriver.h"
#include "register/drivers/demo/frmScontrinoDemo.h"
#include "register/drivers/epson_web/EpsonWebProtocol.h"

#include <QCoreApplication>
#include <cmath>

namespace bn {

using namespace epsonweb;

namespace {
// Stands for a serial number not yet known. matricolaPrima compares against it to decide whether
// to ask the printer again, so it must differ from any real serial number.
const QString kSenzaMatricola = QStringLiteral("-----------");
// The one value of mStato from which InviaComando will send a request.
constexpr int16_t kPronto = 4;

// The text goes into the attribute as it is, so callers escape it first.
QString stampaNormale(const QString& testo) {
    return QStringLiteral("<printNormal operator=\"1\" font=\"1\" data=\"") + testo + QStringLiteral("\" />");
}
QString comandoStampante(const QString& c) {
    return QStringLiteral("<printerCommand>") + c + QStringLiteral("</printerCommand>");
}
// Nothing is escaped here: callers pass literals and formatted numbers. The index stays a string
// because some payments need its leading zero, as in 04.
QString pagamento(const char* descrizione, const QString& importo, const QString& tipo, const QString& indice,
                  const QString& giustifica) {
    return QStringLiteral("<printRecTotal operator=\"01\" description=\"") + QLatin1String(descrizione) +
           QStringLiteral("\" amount=\"") + importo + QStringLiteral("\" Type=\"") + tipo +
           QStringLiteral("\" index=\"") + indice + QStringLiteral("\" justification=\"") + giustifica +
           QStringLiteral("\" />");
}
// An adjustment line: the label on the left, the amount on the right.
QString rigaAllineata(const QString& etichetta, const QString& importo, int larghezza) {
    // With a width of 31, "Sconto 10% " (11 characters) and "-1.50" (5) get 15 spaces. When the
    // two texts are too long together the gap is zero and the line exceeds the width instead of
    // losing digits.
    const int spazi =
        std::max(0, larghezza - static_cast<int>(etichetta.size()) - static_cast<int>(importo.size()));
    return etichetta + QString(spazi, QLatin1Char(' ')) + importo;
}
} // namespace

// Returns a reference to a static, so the port can be changed before a driver is built. Only the
// constructor's probe uses it; InviaComando connects to gPortIPRDC.
int32_t& EPSON_MATE_WEB::portaSonda() {
    static int32_t porta = 80;
    return porta;
}

// The first connection is a probe that decides whether the printer is questioned now. If it fails,
// gModoRT keeps its earlier value and the serial number stays unknown until a later call needs it.
EPSON_MATE_WEB::EPSON_MATE_WEB() : DriverComune(30, FormaQuery::Semplice) {
    mStato = 2;
    const bool collegata = mSocket.connetti(gIPRDC, portaSonda(), 5000);
    if (collegata) AttesaRegCassa(20);
    // Without the probe the settings are read all the same, so the first
    // request is not refused and waits its own time-out.
    mStato = kPronto;
    leggiImpostazioni();
    // Must come before IsRT, which fills in both the serial number and the type; resetting them
    // afterwards would discard what the printer answered.
    mMatricola = kSenzaMatricola;
    mTipoRT.clear();
    if (collegata) gModoRT = IsRT();
    m_imp.usaComandiCF = iniNumero("USE_1060_1061", "0") == 1;
}

EPSON_MATE_WEB::~EPSON_MATE_WEB() {
    mSocket.chiudi(1000);
}

void EPSON_MATE_WEB::leggiImpostazioni() {
    leggiDebug();
    m_imp.displayOn = ini("DISPLAYON", "1") == QLatin1String("1");
    m_imp.livelloPulizia = static_cast<int16_t>(iniNumero("CLEAN_CHARS_LEVEL", "3"));
    m_imp.lunghezzaTesto = static_cast<int16_t>(iniNumero("ECRTEXTLEN", "32"));
    // In seconds, as InviaComando compares it with secsTo. The test is strict, so with 10 the wait
    // ends when the difference reads 11.
    m_imp.timeout = static_cast<int16_t>(iniNumero("TIMEOUT", "10"));
}

// --- transport ---

int32_t EPSON_MATE_WEB::InviaComando(const QString& Comando) {
    // A failure (1) or a time-out (6) does not block the next command. Any other state except
    // ready means an exchange is still in hand, and the call returns NonPronto without touching
    // the socket.
    if (mStato == 1 || mStato == 6) mStato = kPronto;
    if (mStato != kPronto) return rdc::NonPronto;
    try {
        const QByteArray richiestaHttp = richiesta(Comando);
        log(QString::fromUtf8(richiestaHttp));
        mStato = 5;
        // LeggiRisposta appends to this buffer and ValoreTag reads mRisposta, so leftovers of the
        // previous exchange could pass for the new answer.
        mBufferRicezione.clear();
        mRisposta.clear();
        mSuccesso = false;
        if (!mSocket.connetti(gIPRDC, gPortIPRDC, 5000)) return rdc::Fallito;
        log(QString::fromUtf8(richiestaHttp));
        if (!mSocket.invia(richiestaHttp)) {
            mStato = 1;
            return rdc::Fallito;
        }
        const QDateTime inizio = Clock::now();
        for (;;) {
            // Each pass pauses, reads what has arrived and lets pending events run, so the windows
            // keep responding. Event handlers can therefore run before this call returns.
            AttesaRegCassa(10);
            LeggiRisposta();
            QCoreApplication::processEvents();
            // 5 is a request just sent and 7 an answer still incomplete; any other state ends the
            // wait.
            if (mStato == 5 || mStato == 7) {
                // The absolute value covers a clock set back during the wait: 60 seconds backwards
                // counts as 60 and ends it, where a negative difference would prolong it.
                if (std::abs(inizio.secsTo(Clock::now())) > m_imp.timeout) {
                    mStato = 6;
                    return rdc::TimeOut;
                }
                continue;
            }
            log(mRisposta);
            return mStato == 8 ? rdc::Fatto : rdc::Fallito;
        }
    } catch (const std::exception&) {
        mStato = 1;
        return rdc::Fallito;
    }
}

// Reads what the socket has and parses the whole buffer again, because an answer can arrive in
// pieces. The result is left in mStato for the loop in InviaComando.
void EPSON_MATE_WEB::LeggiRisposta() {
    // Set before parsing, so that an incomplete answer leaves 7 behind and the loop goes round
    // again.
    mStato = 7;
    const QByteArray arrivati = mSocket.ricevi();
    mBufferRicezione += arrivati;
    if (!arrivati.isEmpty() && gDebugRegCassa && gLog)
        gLog->WriteLine(QString::fromUtf8(arrivati) + QStringLiteral("\r\n"), false, false);
    // Bounds the memory a runaway answer can take. State 1 makes InviaComando stop waiting and
    // return Fallito.
    if (mBufferRicezione.size() > kRispostaMassima) {
        mStato = 1;
        return;
    }
    switch (leggiRisposta(QString::fromUtf8(mBufferRicezione), mRisposta)) {
    case Esito::Incompleta:
        break;
    case Esito::Successo:
        mSuccesso = true;
        mStato = 8;
        break;
    // mSuccesso is not touched here, as InviaComando cleared it before sending.
    case Esito::Fallita:
        mStato = 1;
        break;
    }
}

// Looks in the last answer only, so values must be taken out before the next InviaComando clears
// it.
QString EPSON_MATE_WEB::ValoreTag(const QString& tag, const QString& predefinito) const {
    return valoreTag(mRisposta, tag, predefinito);
}

// Asks the printer for its serial number and keeps it in mMatricola. On failure the caller gets an
// empty string while the member goes back to the placeholder, so matricolaPrima will try again.
QString EPSON_MATE_WEB::GetSerialNo() {
    const int32_t r = InviaComando(
        QStringLiteral("<printerCommand><directIO command=\"3217\" data=\"01\" /></printerCommand>"));
    log((mSuccesso ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("\r\n") + mRisposta);
    mStato = kPronto;
    if (r != rdc::Fatto || !mSuccesso) {
        mMatricola = kSenzaMatricola;
        return QString();
    }
    // mTipoRT takes part in this step, which is why IsRT settles it before calling GetSerialNo.
    mMatricola = epsonweb::matricola(ValoreTag(QStringLiteral("responseData"), kSenzaMatricola), mTipoRT);
    return mMatricola;
}

// Finds out whether the printer works in RT mode and refreshes the serial number on every path,
// even when the printer refuses this command.
bool EPSON_MATE_WEB::IsRT() {
    const int32_t r = InviaComando(
        QStringLiteral("<printerCommand><directIO command=\"1138\" data=\"01\" /></printerCommand>"));
    mStato = kPronto;
    if (r != rdc::Fatto || !mSuccesso) {
        mTipoRT.clear();
        GetSerialNo();
        mStato = kPronto;
        return false;
    }
    log(QStringLiteral("IsRT pkt: \r\n") + mRisposta);
    // The default of 23 blanks keeps the fixed positions read below inside the string when the tag
    // is missing.
    const QString dati = ValoreTag(QStringLiteral("responseData"), QString(23, QLatin1Char(' ')));
    bool rt = true;
    // Positions count from zero. "00201" has 01 at positions 3 and 4, so the result is false and
    // the type is cleared; "00208" gives true, with type "2" from position 2.
    if (Val(dati.mid(3, 2)) == 1) {
        mTipoRT.clear();
        rt = false;
    } else {
        mTipoRT = dati.mid(2, 1);
    }
    GetSerialNo();
    return rt;
}

// Costs an exchange only while the serial number is unknown. It runs before the steps that put
// mMatricola into a command or record it with a receipt.
void EPSON_MATE_WEB::matricolaPrima() {
    if (mMatricola == kSenzaMatricola) {
        GetSerialNo();
        AttesaRegCassa(10);
    }
}

// For commands complete in themselves, sent without going through mDocumento. The state returns to
// ready whatever the outcome, so one failed command does not hold up the next.
int32_t EPSON_MATE_WEB::inviaSubito(const QString& comando) {
    const int32_t r = InviaComando(comando);
    mStato = kPronto;
    return r;
}

// --- fiscal receipt ---

int32_t EPSON_MATE_WEB::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    // Without a lottery code the string stays empty, and InviaTotale then leaves out command 1135.
    QString nessuno;
    return InviaAperturaScontrino(NumeroScontrino, nessuno);
}

// Apart from a possible request for the serial number nothing is sent here. The new text replaces
// mDocumento, so a document opened earlier and not closed is dropped.
int32_t EPSON_MATE_WEB::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    mReso = false;
    matricolaPrima();
    mCodiceLotteria = CodiceLotteria;
    mDocumentoAperto = true;
    mFiscale = true;
    mTotale = Currency();
    mDocumento = QStringLiteral("<printerFiscalReceipt><beginFiscalReceipt operator=\"1\" />");
    return rdc::Fatto;
}

// Adds one row in one of three forms: non-fiscal, refund or sale. The cleaned description is also
// written back to the caller's Descrizione.
int32_t EPSON_MATE_WEB::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                  Currency& ScontoValore, float& Sconto) {
    // Kept for speciale and InviaRigaOmaggio, which refer to the last row without being given its
    // department or amount.
    mUltimoReparto = Reparto;
    mUltimoImporto = Prezzo * static_cast<double>(Qta);
    QString pulita = Descrizione;
    // Done before the general cleaning and with one character for one, so the text stays readable
    // and keeps its length.
    pulita.replace(QLatin1Char('&'), QLatin1Char('e'));
    pulita = driver::testoSicuro(pulita, m_imp.livelloPulizia, u"");
    pulita.replace(QLatin1Char('"'), QLatin1Char(' '));
    Descrizione = pulita;
    // Padded before escaping, so the width counts the characters printed and not the longer XML
    // entities.
    const QString D = driver::pad(pulita, m_imp.lunghezzaTesto);
    if (!mFiscale) return rigaNonFiscale(Qta, Prezzo, Reparto, pulita, ScontoValore, Sconto);
    // A refund row ends inside this branch; the adjustments, the display text and the running
    // total below belong to sale rows.
    if (mReso) {
        aggiungi(QStringLiteral("<printRecRefund operator=\"1\" justification=\"1\" department=\"") +
                 QString::number(Reparto) + QStringLiteral("\" unitPrice=\"") + importoAttributo(Prezzo) +
                 QStringLiteral("\" quantity=\"") + quantitaAttributo(static_cast<double>(Qta)) +
                 QStringLiteral("\" description=\"") + driver::attributoXml(pulita) + QStringLiteral("\"/>"));
        return rdc::Fatto;
    }
    // Taken from the absolute quantity: the direction is carried by the command code, and the sign
    // returns only when mTotale is updated.
    const Currency A = ArrotondaDecimali(Prezzo * std::fabs(static_cast<double>(Qta)), 2);
    QString riga1 =
        driver::pad(D.left(std::max(0, gMAXTEXTLEN - 10)), std::max(0, gMAXTEXTLEN - 10)) + CStr(A);
    // The command says whether the row adds or takes away. A quantity of -2 at 1.50 goes out as
    // 1081 with quantity 2 and makes A 3.00.
    aggiungi(directIO(Qta > 0 ? "1080" : "1081",
                      driver::attributoXml(D) + quantitaCampo(std::fabs(static_cast<double>(Qta))) +
                          importoCampo(Prezzo) + repartoCampo(Reparto) + QStringLiteral("1")));
    const Currency B = Prezzo * static_cast<double>(Qta);
    QString T;
    Currency S;
    int segno = 0; // -1 discount, +1 surcharge
    // At most one adjustment applies, and a percentage wins over a value. With quantity 1, price
    // 20.00 and Sconto 10, S is 2.00 and mUltimoImporto becomes 18.00. The amount is sent
    // unsigned; the closing digits separate a discount (0011) from a surcharge (5011).
    if (Sconto > 0) {
        T = driver::pad(QStringLiteral("Sconto ") + Str(Sconto) + QStringLiteral("%"), m_imp.lunghezzaTesto);
        S = ArrotondaDecimali(B * (static_cast<double>(Sconto) / 100.0), 2);
        aggiungi(directIO("1083", T + importoCampo(S) + QStringLiteral("0011")));
        mUltimoImporto -= S;
        segno = -1;
    } else if (Sconto < 0) {
        T = driver::pad(QStringLiteral("Magg. ") + Str(-Sconto) + QStringLiteral("%"), m_imp.lunghezzaTesto);
        S = ArrotondaDecimali(B * (static_cast<double>(-Sconto) / 100.0), 2);
        aggiungi(directIO("1083", T + importoCampo(S) + QStringLiteral("5011")));
        mUltimoImporto += S;
        segno = 1;
    } else if (ScontoValore > Currency()) {
        T = driver::pad(QStringLiteral("Sconto") + Str(ScontoValore.toDouble()), m_imp.lunghezzaTesto);
        S = ScontoValore;
        aggiungi(directIO("1083", T + importoCampo(S) + QStringLiteral("0011")));
        mUltimoImporto -= S;
        segno = -1;
    }
    // The second display line shows the adjustment when there is one, otherwise the description.
    QString riga2 = segno != 0 ? T : D;
    int16_t tre = 3;
    Display(riga1, riga2, tre);
    // A returned row (quantity 0 or less) lowers what is due.
    const Currency netto = segno < 0 ? A - S : (segno > 0 ? A + S : A);
    // Two pieces at 5.00 with 10% off add 9.00, while a returned piece at 5.00 without adjustment
    // takes 5.00 away. InviaTotale relies on this sum when it is given no amount.
    mTotale += Qta > 0 ? netto : -netto;
    return rdc::Fatto;
}

int32_t EPSON_MATE_WEB::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // On a non-fiscal document the subtotal is plain text between two blank lines, and mTotale is
    // unchanged. "12.50" gets 6 spaces, which makes a line of 20 characters.
    if (!mFiscale) {
        QString vuota = QStringLiteral(" ");
        InviaTesto(vuota);
        const QString t = Format(mTotale, QStringLiteral("#,##0.00"));
        QString riga = QStringLiteral("Subtotale") +
                       QString(std::max(0, 11 - static_cast<int>(t.size())), QLatin1Char(' ')) + t;
        InviaTesto(riga);
        InviaTesto(vuota);
        return rdc::Fatto;
    }
    if (ScontoValore.isZero()) aggiungi(QStringLiteral("<directIO command=\"1086\" data=\"01000\" />"));
    if (Sconto > 0) {
        // A discount has to stay below 100%, and the surcharge branch has the same limit; beyond
        // it the caller gets 310 and no percentage command is added.
        if (Sconto >= 100) return 310;
        aggiungi(directIO("1026", percentualeCampo(static_cast<double>(Sconto))));
        return rdc::Fatto;
    }
    if (Sconto < 0) {
        if (Sconto <= -100) return 310;
        aggiungi(directIO("1025", percentualeCampo(static_cast<double>(-Sconto))));
        return rdc::Fatto;
    }
    // Reached only when no percentage was given. A negative value is a surcharge and is negated,
    // so the printer receives a positive amount with the code 6011 in place of 1011.
    if (ScontoValore > Currency())
        aggiungi(directIO(
            "1083",
            driver::pad(QStringLiteral("Sconto ") + Format(ScontoValore, QStringLiteral("0.00")), 25) +
                importoCampo(ScontoValore) + QStringLiteral("1011")));
    else if (ScontoValore < Currency())
        aggiungi(directIO(
            "1083",
            driver::pad(QStringLiteral("Magg. ") + Format(-ScontoValore, QStringLiteral("0.00")), 25) +
                importoCampo(-ScontoValore) + QStringLiteral("6011")));
    return rdc::Fatto;
}

// Adds one payment and may be called several times for a split payment, with mTotale holding what
// is still due between calls.
int32_t EPSON_MATE_WEB::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (!mFiscale) {
        // The flag keeps the TOTALE line to one for each document, however many payments follow;
        // InviaAperturaScontrinoNF clears it.
        if (!mTotaleSimulato) {
            const QString t = Format(mTotale, QStringLiteral("#,##0.00"));
            frmScontrinoDemo::istanza().StampaRiga(
                QStringLiteral("TOTALE") +
                    QString(std::max(0, 26 - static_cast<int>(t.size())), QLatin1Char(' ')) + t,
                false);
            frmScontrinoDemo::istanza().StampaRiga(QString(), false);
            mTotaleSimulato = true;
        }
        // Zero or less means that everything is paid. From 10.00, a payment of 6.00 leaves 4.00;
        // paying more than is due leaves zero, not a negative remainder.
        if (Importo <= Currency()) {
            mTotale = Currency();
        } else {
            mTotale -= Importo;
            if (mTotale < Currency()) mTotale = Currency();
        }
        // The letters are tried first. A number counts only when none of them matches, and an
        // unknown type with number 0 is printed as CONTANTE.
        QString riga;
        if (TotType == QLatin1String("C"))
            riga = QStringLiteral("CONTANTE");
        else if (TotType == QLatin1String("A"))
            riga = QStringLiteral("ASSEGNI");
        else if (TotType == QLatin1String("R"))
            riga = QStringLiteral("CARTE.CRED.");
        else if (TotType == QLatin1String("B"))
            riga = QStringLiteral("BANCOMAT");
        else if (TotType == QLatin1String("N"))
            riga = QStringLiteral("CREDITO");
        else if (TotType == QLatin1String("TR") || TotNum != 0)
            riga = QStringLiteral("TOTALE ") + driver::attributoXml(driver::senzaDelimitatori(TotType, u"")) +
                   QLatin1Char(' ') + QString::number(TotNum);
        else
            riga = QStringLiteral("CONTANTE");
        aggiungi(stampaNormale(riga));
        return rdc::Fatto;
    }
    // Goes out ahead of the first payment and is then cleared, so a second payment does not repeat
    // it. It stands before the refund test because a refund can carry a code too.
    if (!mCodiceLotteria.isEmpty()) {
        aggiungi(directIO("1135", driver::attributoXml(driver::pad(
                                      driver::senzaDelimitatori(mCodiceLotteria, u"").trimmed(), 16)) +
                                      QStringLiteral("0000")));
        mCodiceLotteria.clear();
    }
    // Refunds get their single total line from InviaChiusuraScontrino.
    if (mReso) return rdc::Fatto;
    // Zero stands for the whole remainder, and the amount is handed back through Importo. With
    // 12.00 due, a payment of 5.00 leaves 7.00, and a following call with zero pays 7.00.
    if (Importo.isZero())
        Importo = mTotale;
    else
        mTotale -= Importo;
    // The order of the tests matters, as a payment number can win over a letter: "N" with number 2
    // goes out as Assegni. The types tested after the numbers, such as "CM" or "CF", therefore
    // need TotNum 0.
    const QString& c = TotType;
    const int N = TotNum;
    // With "TR", TotNum is the count of tickets and not a payment number, so the number tests must
    // skip it. Four tickets for 30.00 go out as 7.50 with index 04; a count of 0 is caught before
    // the division.
    const bool tr = c == QLatin1String("TR");
    const QString importo = importoAttributo(Importo);
    if (c == QLatin1String("C") || (!tr && (N == 1 || N > 5)))
        aggiungi(
            pagamento("Contante", importo, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2")));
    else if (c == QLatin1String("A") || (!tr && N == 2))
        aggiungi(
            pagamento("Assegni", importo, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")));
    else if (c == QLatin1String("R") || c == QLatin1String("B") || (!tr && (N == 3 || N == 5)))
        aggiungi(pagamento("Pagam.Elettron.", importo, QStringLiteral("2"), QStringLiteral("1"),
                           QStringLiteral("2")));
    else if (!tr && N == 4)
        aggiungi(pagamento("Ticket rest.", importo, QStringLiteral("3"), QStringLiteral("0"),
                           QStringLiteral("1")));
    else if (c == QLatin1String("N"))
        aggiungi(pagamento("Non riscosso", importo, QStringLiteral("2"), QStringLiteral("0"),
                           QStringLiteral("1")));
    else if (c == QLatin1String("CM"))
        aggiungi(directIO("1084", driver::pad(QStringLiteral("NON RISCOSSO MERCE"), 38) +
                                      importoCampo(Importo) + QStringLiteral("5011")));
    else if (c == QLatin1String("CS"))
        aggiungi(directIO("1084", driver::pad(QStringLiteral("NON RISCOSSO SERVIZI"), 38) +
                                      importoCampo(Importo) + QStringLiteral("5021")));
    else if (c == QLatin1String("CF"))
        aggiungi(pagamento("Non risc. segue fatt.", importo, QStringLiteral("5"), QStringLiteral("04"),
                           QStringLiteral("1")));
    else if (c == QLatin1String("SN"))
        aggiungi(pagamento("Non riscosso SSN", importo, QStringLiteral("5"), QStringLiteral("05"),
                           QStringLiteral("1")));
    else if (tr && N == 0)
        aggiungi(pagamento("Ticket restaurant", importo, QStringLiteral("3"), QStringLiteral("00"),
                           QStringLiteral("1")));
    else if (tr)
        aggiungi(pagamento("Ticket restaurant",
                           importoAttributo(Currency::fromDouble(Importo.toDouble() / N)),
                           QStringLiteral("4"), QString::number(N).rightJustified(2, QLatin1Char('0')),
                           QStringLiteral("1")));
    return rdc::Fatto;
}

// A fiscal receipt takes text through command 1066 at the fixed width, a non-fiscal one through
// printNormal without padding. Both escape last, so the width is not upset by XML entities.
int32_t EPSON_MATE_WEB::InviaTesto(QString& Testo) {
    const QString t = testoStampante(Testo, m_imp.livelloPulizia);
    if (mFiscale)
        aggiungi(directIO("1066", driver::attributoXml(driver::pad(t, m_imp.lunghezzaTesto))));
    else
        aggiungi(stampaNormale(driver::attributoXml(t)));
    return rdc::Fatto;
}

int32_t EPSON_MATE_WEB::InviaCodiceFiscale(QString& CodiceFiscale) {
    // Nothing is added to a document already sent.
    if (!mDocumentoAperto) return rdc::Fallito;
    if (m_imp.usaComandiCF) {
        // A personal tax code has 16 characters and goes with 1061; any other length, such as an
        // 11-digit VAT number, goes with 1060.
        aggiungi(directIO(CodiceFiscale.size() == 16 ? "1061" : "1060",
                          driver::attributoXml(driver::senzaDelimitatori(CodiceFiscale, u""))));
        return rdc::Fatto;
    }
    QString testo = QStringLiteral("C.F. / P. IVA: ") + CodiceFiscale;
    // InviaTesto cleans and escapes the text, so the code is passed on as received.
    return InviaTesto(testo);
}

// Completes the text and sends the whole receipt in one request; the result covers everything
// added since the opening.
int32_t EPSON_MATE_WEB::InviaChiusuraScontrino(int32_t&) {
    if (mReso) {
        // InviaTotale adds no payment to a refund, so the total line is supplied here with amount
        // 0.
        aggiungi(QStringLiteral(
            "<printRecTotal operator=\"01\" description=\"\" amount=\"0\" Type=\"0\" index=\"0\" "
            "justification=\"2\" />"));
        mReso = false;
    }
    aggiungi(QStringLiteral("<endFiscalReceipt operator=\"1\" /></printerFiscalReceipt>"));
    const int32_t r = InviaComando(mDocumento);
    // The numbers come from the answer just received and must be read before another command
    // clears it. They are recorded only on success, closure number first and receipt number
    // second.
    if (r == rdc::Fatto && gRTAbilitato != 0) {
        const int chiusura = CLng(Val(ValoreTag(QStringLiteral("zRepNumber"), QStringLiteral("0"))));
        const int scontrino =
            CLng(Val(ValoreTag(QStringLiteral("fiscalReceiptNumber"), QStringLiteral("0"))));
        ImpostaUltimoScontrino(numeroCampo(chiusura) + numeroCampo(scontrino), mMatricola);
    }
    mStato = kPronto;
    // Cleared after a failure as well, so InviaCodiceFiscale and InviaBarcodeEx refuse to add to
    // this text and Display goes back to sending at once.
    mDocumentoAperto = false;
    return r;
}

// Shared form of the special rows: 38 blanks for the description, the amount, two digits that tell
// the callers apart and the department of the last row. Outside RT mode it adds nothing and
// returns 80.
int32_t EPSON_MATE_WEB::speciale(const char* tipo, Currency importo) {
    if (!gModoRT) return 80;
    aggiungi(directIO("1090", QString(38, QLatin1Char(' ')) + importoCampo(importo) + QLatin1String(tipo) +
                                  repartoCampo(mUltimoReparto) + QStringLiteral("1")));
    return rdc::Fatto;
}

int32_t EPSON_MATE_WEB::StornoAcconto(Currency& Importo) {
    return speciale("00", Importo);
}
int32_t EPSON_MATE_WEB::InviaRigaOmaggio() {
    // Uses the last row's amount after its adjustment: a row of 20.00 with 10% off is offered as
    // 18.00.
    return speciale("01", mUltimoImporto);
}
int32_t EPSON_MATE_WEB::BuonoMonouso(Currency& Importo) {
    return speciale("02", Importo);
}

int32_t EPSON_MATE_WEB::ScontoPagare(Currency& Importo) {
    if (!gModoRT) return 80;
    // Unlike the special rows above, this one is added as a payment line.
    aggiungi(pagamento("Buono multiuso", importoAttributo(Importo), QStringLiteral("6"), QStringLiteral("01"),
                       QStringLiteral("2")));
    return rdc::Fatto;
}

int32_t EPSON_MATE_WEB::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                         Currency& Importo, QString& LocMatricola) {
    QString nessuno;
    return AnnullaDocumento(DataSco, NumSco, NumChiusura, Importo, LocMatricola, nessuno);
}

// The void is sent at once instead of being gathered in mDocumento. The caller's amount and serial
// number play no part: the text carries mMatricola, hence the call to matricolaPrima. Only on
// success does a fresh receipt opening replace mDocumento.
int32_t EPSON_MATE_WEB::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                         QString&, QString& CodiceLotteria) {
    if (!gModoRT) return rdc::NonSupportato;
    matricolaPrima();
    mCodiceLotteria = CodiceLotteria;
    const int32_t r =
        InviaComando(QStringLiteral("<printerCommand><directIO command=\"1078\" data=\"0140001VOID ") +
                     numeroCampo(NumChiusura) + QLatin1Char(' ') + numeroCampo(NumSco) + QLatin1Char(' ') +
                     dataCampo(DataSco) + QLatin1Char(' ') + driver::attributoXml(mMatricola) +
                     QStringLiteral("\" timeout=\"10000\" /></printerCommand>"));
    mStato = kPronto;
    if (r != rdc::Fatto) return r;
    mDocumento = QStringLiteral("<printerFiscalReceipt><beginFiscalReceipt operator=\"1\" />");
    return rdc::Fatto;
}

int32_t EPSON_MATE_WEB::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                 QString& LocMatricola) {
    mCodiceLotteria.clear();
    mReso = true;
    if (!gModoRT) return rdc::NonSupportato;
    QString nessuno;
    return InviaAperturaPraticaReso(DataSco, NumSco, NumChiusura, LocMatricola, nessuno);
}

// Opens a refund that names the original document by closure number, receipt number, date and
// serial number. mReso then turns the rows into printRecRefund and changes how payments and
// closing behave.
int32_t EPSON_MATE_WEB::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                 QString& LocMatricola, QString& CodiceLotteria) {
    mReso = true;
    mCodiceLotteria = CodiceLotteria;
    if (!gModoRT) return rdc::NonSupportato;
    matricolaPrima();
    mDocumentoAperto = true;
    mFiscale = true;
    mTotale = Currency();
    const QString loc = driver::senzaDelimitatori(LocMatricola, u"");
    // The caller's serial number comes first, since the goods may have been sold on another
    // printer. Failing that this printer's own is used, and the placeholder is replaced by an
    // empty string so that its dashes are not sent.
    const QString S = !loc.isEmpty() ? loc : (mMatricola == kSenzaMatricola ? QString() : mMatricola);
    mDocumento = QStringLiteral("<printerFiscalReceipt><printRecMessage  operator=\"1\" messageType=\"4\" "
                                "message=\"REFUND ") +
                 numeroCampo(NumChiusura) + QLatin1Char(' ') + numeroCampo(NumSco) + QLatin1Char(' ') +
                 dataCampo(DataSco) + QLatin1Char(' ') + driver::attributoXml(S) +
                 QStringLiteral("\" font=\"1\" index=\"1\" />");
    return rdc::Fatto;
}

QVariant EPSON_MATE_WEB::AnnullaDocumentoSpeciale(QDateTime& DataSco, QString& Valore,
                                                  QString& CodiceLotteria) {
    if (!gModoRT) return QVariant(80);
    matricolaPrima();
    mCodiceLotteria = CodiceLotteria;
    // With no closure or receipt number to quote, both are sent as 0000 and Valore, padded to 11,
    // follows the date. The command is only stored here and goes out with the closing, unlike
    // AnnullaDocumento.
    mDocumento =
        QStringLiteral("<printerFiscalReceipt><directIO command=\"1078\" data=\"0140001VOID 0000 0000 ") +
        dataCampo(DataSco) + QLatin1Char(' ') + driver::attributoXml(driver::pad(Valore, 11)) +
        QStringLiteral("\" timeout=\"10000\" />");
    return QVariant(0);
}

QVariant EPSON_MATE_WEB::InviaAperturaPraticaResoSpeciale(QDateTime& DataSco, QString& Valore,
                                                          QString& CodiceLotteria) {
    mCodiceLotteria = CodiceLotteria;
    // Makes the later closing add the zero total that a refund needs.
    mReso = true;
    if (!gModoRT) return QVariant(80);
    mDocumento =
        QStringLiteral("<printerFiscalReceipt><directIO command=\"1078\" data=\"0140001REFUND 0000 0000 ") +
        dataCampo(DataSco) + QLatin1Char(' ') + driver::attributoXml(driver::pad(Valore, 11)) +
        QStringLiteral("\" timeout=\"10000\" />");
    return QVariant(0);
}

// --- non-fiscal document and commands ---

int32_t EPSON_MATE_WEB::InviaAperturaScontrinoNF(int32_t&) {
    mReso = false;
    mDocumentoAperto = true;
    mFiscale = false;
    mTotale = Currency();
    mTotaleSimulato = false;
    mDocumento = QStringLiteral("<printerNonFiscal><beginNonFiscal operator=\"1\" />");
    return rdc::Fatto;
}

// Sends the document like the fiscal closing, but records no last receipt number.
int32_t EPSON_MATE_WEB::InviaChiusuraScontrinoNF(int32_t&) {
    aggiungi(QStringLiteral("<endNonFiscal operator=\"1\" /></printerNonFiscal>"));
    const int32_t r = InviaComando(mDocumento);
    mStato = kPronto;
    mDocumentoAperto = false;
    return r;
}

int32_t EPSON_MATE_WEB::rigaNonFiscale(float Qta, Currency Prezzo, int16_t Reparto, const QString& R0,
                                       Currency ScontoValore, float Sconto) {
    // A blank description becomes "Reparto" with the department number, so the row always has a
    // label; a longer one is cut to gMAXTEXTLEN.
    const QString R = R0.trimmed().isEmpty() ? QStringLiteral("Reparto ") + QString::number(Reparto)
                                             : R0.left(std::max(0, static_cast<int>(gMAXTEXTLEN)));
    // Keeps its sign, unlike the amount in InviaRiga, so a negative quantity prints a negative
    // amount and lowers mTotale by itself.
    const Currency A = ArrotondaDecimali(Prezzo * static_cast<double>(Qta), 2);
    const int L = m_imp.lunghezzaTesto;
    // A single piece needs no quantity line. Two at 3.50 print "n. 2 X 3.50", while a fraction
    // such as 1.5 shows three decimals, "n. 1.500".
    if (Qta != 1.0f) {
        const bool intera = std::floor(Qta) == Qta;
        aggiungi(stampaNormale(QStringLiteral("n. ") +
                               Format(Qta, intera ? QStringLiteral("#0") : QStringLiteral("#0.000")) +
                               QStringLiteral(" X ") + Format(Prezzo, QStringLiteral("#0.00"))));
    }
    mTotale += A;
    const QString t = Format(A, QStringLiteral("#0.00"));
    // At width 32 and amount "7.00" the description is padded to 27, and the space and the 4
    // digits and point fill the line.
    aggiungi(
        stampaNormale(driver::attributoXml(driver::pad(R, std::max(0, L - 1 - static_cast<int>(t.size())))) +
                      QLatin1Char(' ') + t));
    // Prints a signed adjustment and adds the same value to mTotale, so paper and total cannot
    // drift apart.
    auto aggiusta = [&](const QString& etichetta, Currency X) {
        aggiungi(stampaNormale(
            driver::attributoXml(rigaAllineata(etichetta, Format(X, QStringLiteral("#0.00")), L - 1))));
        mTotale += X;
    };
    // These tests are independent, so a percentage and a value can both apply. The percentage is
    // taken on the full amount: 20.00 with 10% and 1.00 off gives 17.00.
    if (Sconto > 0)
        aggiusta(QStringLiteral("Sconto ") + CStr(Sconto) + QStringLiteral("% "),
                 -ArrotondaDecimali(A * (static_cast<double>(Sconto) / 100.0), 2));
    if (ScontoValore > Currency()) aggiusta(QStringLiteral("Sconto "), -ScontoValore);
    if (Sconto < 0)
        aggiusta(QStringLiteral("Magg. ") + CStr(-Sconto) + QStringLiteral("% "),
                 ArrotondaDecimali(A * (static_cast<double>(-Sconto) / 100.0), 2));
    if (ScontoValore < Currency()) aggiusta(QStringLiteral("Magg. "), -ScontoValore);
    return rdc::Fatto;
}

// Reports success without sending anything when the display is switched off, so callers need not
// check the setting.
int32_t EPSON_MATE_WEB::Display(QString& M1, QString& M2, int16_t&) {
    if (!m_imp.displayOn) return rdc::Fatto;
    auto riga = [](QString t) {
        // Works on its own copy, so the caller's strings stay as they were. Each line is brought
        // to 20 before escaping, as the two are joined in one attribute and the second must start
        // at a fixed place.
        t.replace(QLatin1Char('&'), QLatin1Char('e'));
        return driver::attributoXml(driver::pad(driver::senzaDelimitatori(t, u""), 20));
    };
    const QString dati = riga(M1) + riga(M2);
    // While a document is open the text joins it and appears when the document is sent; otherwise
    // it is a command of its own.
    if (mDocumentoAperto) {
        aggiungi(QStringLiteral("<displayText operator=\"01\" data=\"") + dati + QStringLiteral("\" />"));
        return rdc::Fatto;
    }
    return inviaSubito(comandoStampante(QStringLiteral("<displayText operator=\"01\" data=\"") + dati +
                                        QStringLiteral("\" />")));
}

int32_t EPSON_MATE_WEB::ClearDisplay() {
    if (!m_imp.displayOn) return rdc::Fatto;
    const QString e = QStringLiteral("<clearText operator=\"01\" />");
    return inviaSubito(mDocumentoAperto ? e : comandoStampante(e));
}

// Goes out at once even with a document open and leaves mDocumento alone; the open flag only
// decides whether the element is wrapped in printerCommand.
int32_t EPSON_MATE_WEB::InviaAperturaCassetto() {
    const QString e = QStringLiteral("<openDrawer operator=\"01\" />");
    return inviaSubito(mDocumentoAperto ? e : comandoStampante(e));
}

// The Z report closes the fiscal day, so this is not a harmless query. InviaGiornaleIVA asks for
// the X report, which reads the totals without closing.
int32_t EPSON_MATE_WEB::InviaChiusuraFiscale() {
    return inviaSubito(QStringLiteral("<printerFiscalReport><displayText operator=\"1\" data=\"Chiusura "
                                      "fiscale\" /><printZReport operator=\"1\" /></printerFiscalReport>"));
}

int32_t EPSON_MATE_WEB::InviaGiornaleIVA() {
    return inviaSubito(
        QStringLiteral("<printerFiscalReport><displayText operator=\"1\" data=\"Chiusura "
                       "non fiscale\" /><printXReport operator=\"1\" /></printerFiscalReport>"));
}

int32_t EPSON_MATE_WEB::InviaRapportoTotali() {
    return inviaSubito(comandoStampante(QStringLiteral("<directIO command=\"2003\" data=\"01\" />")));
}

int32_t EPSON_MATE_WEB::VerificaRegistratoreConnesso() {
    // With fNoTest set the printer is not contacted and the check counts as passed.
    if (fNoTest) return rdc::Fatto;
    return inviaSubito(comandoStampante(QStringLiteral("<directIO command=\"1074\" data=\"01\" />")));
}

// The command has no place for a date or a number, so both arguments are ignored.
int32_t EPSON_MATE_WEB::RistampaScontrino(QDateTime&, int16_t&) {
    return inviaSubito(comandoStampante(QStringLiteral("<printDuplicateReceipt operator=\"01\" />")));
}

int32_t EPSON_MATE_WEB::InviaBarcodeEx(QString& BarcodeType, int16_t& BarcodeHeigth, bool& BarcodeInChiaro,
                                       QString& Barcode) {
    // A barcode outside a document would ride on a text already sent.
    if (!mDocumentoAperto) return rdc::Fallito;
    const QString codice = driver::attributoXml(Barcode);
    // A QR code has fixed size and alignment here; the height, position and readable-text options
    // below do not reach it.
    if (BarcodeType == QLatin1String("QR")) {
        aggiungi(QStringLiteral("<printBarCode operator=\"01\" qRCodeAlignment=\"1\" qRCodeSize =\"5\" "
                                "qRCodeErrorCorrection=\"2\" codeType=\"91\" code=\"") +
                 codice + QStringLiteral("\" />"));
        return rdc::Fatto;
    }
    QString T, P;
    if (BarcodeType == QLatin1String("EAN13"))
        T = QStringLiteral("EAN13");
    else if (BarcodeType == QLatin1String("EAN8"))
        T = QStringLiteral("EAN8");
    else if (BarcodeType == QLatin1String("UPCA"))
        T = QStringLiteral("UPC-A");
    else if (BarcodeType == QLatin1String("UPCE"))
        T = QStringLiteral("UPC-E");
    else if (BarcodeType == QLatin1String("CODE128") || BarcodeType == QLatin1String("CODE25")) {
        // CODE25 is printed as CODE128 too. The prefix {C picks code set C, which packs digits in
        // pairs.
        T = QStringLiteral("CODE128");
        P = QStringLiteral("{C");
    } else if (BarcodeType == QLatin1String("CODE39"))
        T = QStringLiteral("69");
    const int posizione = iniNumero("BARCODELEFT", "10");
    const int altezza = iniNumero("BARCODEHEIGHT", "0");
    // The setting can only raise the height: 80 in the settings turns a request for 50 into 80,
    // also in the caller's variable, while the default 0 leaves it alone.
    if (altezza > BarcodeHeigth) BarcodeHeigth = static_cast<int16_t>(altezza);
    aggiungi(QStringLiteral("<printBarCode operator=\"1\" position=\"") + QString::number(posizione) +
             QStringLiteral("\" width=\"2\" height=\"") + QString::number(BarcodeHeigth) +
             QStringLiteral("\" hRIPosition=\"") +
             (BarcodeInChiaro ? QStringLiteral("1") : QStringLiteral("0")) +
             QStringLiteral("\" hRIFont=\"A\" codeType=\"") + T + QStringLiteral("\" code=\"") + P + codice +
             QStringLiteral("\" />"));
    return rdc::Fatto;
}

} // namespace bn
