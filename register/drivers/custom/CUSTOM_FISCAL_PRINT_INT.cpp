/*
 * Drives a Custom fiscal printer over a serial port whose bytes arrive by event. Operations name a
 * command by group, code and data and hand it to InviaComando; scambio carries one frame over the
 * line and leaves the answer in m_bufferRx, from which fields are then read by position with
 * risposta. OnComm and WaitRegistratore meet in m_statoLink, which reception moves and the wait
 * watches. A field must be read before the next command, since every exchange empties the buffer.
 * Receipt state such as the courtesy line and the open non-fiscal document lives between calls and
 * is reset by the opening methods.
 */
#include "register/drivers/custom/CUSTOM_FISCAL_PRINT_INT.h"

#include "register/drivers/custom/CustomLink.h"
#include "register/drivers/custom/CustomProtocol.h"

#include "base/Clock.h"
#include "base/VbFormat.h"
#include "core/LogHelpers.h"
#include "core/ProgramState.h"
#include "register/RegisterConfig.h"
#include "register/SerialControl.h"

#include <cmath>
#include <limits>

namespace bn {

using namespace custom;

namespace {
// Bounds the reads that empty the port, so a line that keeps sending cannot hold the loop for
// ever.
constexpr int kLettureSvuotamento = 1000;
}

CUSTOM_FISCAL_PRINT_INT::CUSTOM_FISCAL_PRINT_INT() : CustomRt(20, OrdineTotali::ContantiPrima) {
    leggi();
}

CUSTOM_FISCAL_PRINT_INT::~CUSTOM_FISCAL_PRINT_INT() {
    // The connected lambda holds this object's pointer and the port can outlive the driver, so the
    // link must be cut before the object goes.
    QObject::disconnect(m_evento);
}

void CUSTOM_FISCAL_PRINT_INT::leggi() {
    const SezioneIni ini{sezione()};
    leggiDebug();
    m_imp.displayOn = ini.testo("DISPLAYON", "0") == QLatin1String("1");
    ini.numero("CLEAN_CHARS_LEVEL", "3", m_imp.cleanLevel);
    ini.numero("APRI_CASSETTO", "0", m_imp.apriCassetto);
    ini.numero("TIMOUT", "5", m_imp.timout);
    if (m_imp.timout < 1) m_imp.timout = 1;
    ini.numero("MAXRETRY", "3", m_imp.maxretry);
    // The sending loop counts from 0 up to and including this value: 1 allows two sends, the
    // default 3 allows four.
    if (m_imp.maxretry < 1) m_imp.maxretry = 1;
    ini.numero("INTERMSGDELAY", "10", m_imp.intermsgdelay);
    if (m_imp.intermsgdelay < 1) m_imp.intermsgdelay = 1;
    ini.numero("DELAY_TEST", "100", m_imp.delayTest);
    if (m_imp.delayTest < 0) m_imp.delayTest = 0;
    int16_t n = 0;
    ini.numero("FISCLOSE_EXTEND", "1", n);
    m_imp.fiscloseExtend = n == 1;
    // The setting is scaled by 100, so "5" becomes 500. The range is tested before the cast
    // because converting a double that does not fit int16_t is undefined; a setting such as 400
    // would give 40000 and leaves the earlier value in place.
    const double centesimi = std::round(Val(ini.testo("DELAY_FISCLOSE", "5")) * 100.0);
    if (centesimi >= std::numeric_limits<int16_t>::min() && centesimi <= std::numeric_limits<int16_t>::max())
        m_imp.delayFisclose = static_cast<int16_t>(centesimi);
    ini.numero("GENERAZIONE_FW", "2", m_imp.generazione);
    m_imp.prefixedPayments = ini.testo("PREFIXED_PAYMENTS", "0") == QLatin1String("1");
}

void CUSTOM_FISCAL_PRINT_INT::setCommObj(SerialControl* port) {
    // The old connection goes first, otherwise setting the same port twice would run OnComm twice
    // for one event. A null port leaves the driver with no event link.
    QObject::disconnect(m_evento);
    CustomRt::setCommObj(port);
    if (port) m_evento = QObject::connect(port, &SerialControl::Ricezione, [this] { OnComm(); });
}

void CUSTOM_FISCAL_PRINT_INT::OnComm() {
    // Runs from the port's signal while scambio is waiting, and works on the same buffer and state
    // that scambio reads afterwards.
    custom::riceviDati(CommObj(), m_bufferRx, m_statoLink);
}

bool CUSTOM_FISCAL_PRINT_INT::WaitRegistratore() {
    SerialControl* p = CommObj();
    // A missing port raises an error rather than returning false, which the callers take as a
    // refusal worth another try.
    if (!p) throw RuntimeError::standard(err::ObjectNotSet);
    return custom::attendiEsito(*p, m_statoLink, m_imp.timout);
}

int32_t CUSTOM_FISCAL_PRINT_INT::scambio(const QByteArray& frame, bool attendiRisposta) {
    SerialControl* p = CommObj();
    if (!p) throw RuntimeError::standard(err::ObjectNotSet);
    log(QStringLiteral("Clean rs232"));
    // Reads away what an earlier exchange left in the port. Those bytes are dropped by the clear
    // below; left there, an old ETX could pass for the end of the new answer.
    for (int i = 0; i < kLettureSvuotamento; ++i) {
        m_bufferRx += p->Input();
        if (p->InBufferCount() == 0) break;
    }
    m_bufferRx.clear();

    for (int n = 0; n <= m_imp.maxretry; ++n) {
        // The state goes back to 1 before the write, because the printer's reply can arrive as
        // soon as the frame is out. Only a NAK leads to another send; a time-out leaves the loop
        // and is reported by the switch.
        m_statoLink = 1;
        log(QStringLiteral("invio..."));
        dump(frame);
        p->Output(frame);
        AttesaRegCassa(20);
        if (WaitRegistratore()) break;
    }
    // States at this point: 2 is a time-out, 3 an ACK, 6 a whole answer, 4 a NAK that outlasted
    // the retries. A caller that wants no answer is finished at the ACK.
    switch (m_statoLink) {
    case 2: return rdc::TimeOut;
    case 3:
        if (!attendiRisposta) {
            log(QStringLiteral("Ok"));
            p->Output(QByteArray(1, ACK));
            return rdc::Fatto;
        }
        break;
    case 6: break;
    case 4:
        log(QStringLiteral("Superato Max num. tentativi"));
        gUltimoErroreRDC = QStringLiteral("Superato il massimo numero di tentativi");
        return rdc::Fallito;
    default:
        log(QStringLiteral("status scorretto"));
        gUltimoErroreRDC = QStringLiteral("status scorretto");
        return rdc::Fallito;
    }
    // The answer may have come in together with the ACK, in which case its ETX is already here and
    // no further wait is needed. Otherwise state 5 waits for the rest, up to maxretry + 1 times,
    // without sending the frame again.
    if (m_bufferRx.contains(ETX)) {
        m_statoLink = 6;
    } else {
        m_statoLink = 5;
        for (int m = 0; m <= m_imp.maxretry; ++m) {
            AttesaRegCassa(1);
            if (WaitRegistratore()) break;
        }
        if (m_statoLink == 2) return rdc::TimeOut;
        if (m_statoLink != 6) {
            gUltimoErroreRDC = QStringLiteral("Errore su stato interno [01]: contattare assistenza.");
            return rdc::Fallito;
        }
    }
    log(QStringLiteral("Ok"));
    dump(m_bufferRx);
    // The printer gets its ACK whether or not an answer could be extracted. When none could, the
    // buffer is emptied so that no caller reads fields from a broken frame, and 10 is returned.
    const std::optional<QByteArray> risposta = estraiRisposta(m_bufferRx);
    p->Output(QByteArray(1, ACK));
    if (!risposta) {
        m_bufferRx.clear();
        return 10;
    }
    m_bufferRx = *risposta;
    return rdc::Fatto;
}

bool CUSTOM_FISCAL_PRINT_INT::IsRT() {
    if (InviaComando(QStringLiteral("1"), QStringLiteral("510"), QString(), true) != rdc::Fatto) return false;
    // The flag is taken before GetSerialNo, so nothing that call does to the answer buffer can
    // change it. A serial number that cannot be read is stored as dashes, and the closing later
    // passes it on with the receipt reference.
    const bool rt = risposta(5, 1) == QLatin1String("1");
    const QString matricola = GetSerialNo();
    m_matricola = matricola.isEmpty() ? QStringLiteral("-----------") : matricola;
    return rt;
}

int32_t CUSTOM_FISCAL_PRINT_INT::VerificaRegistratoreConnesso() {
    if (fNoTest) return rdc::Fatto;
    const int32_t r = InviaComando(QStringLiteral("1"), QStringLiteral("009"), QString(), true);
    if (r != rdc::Fatto) return r;
    // A completed exchange is not enough: the two characters at position 9 must be "00", any other
    // value gives 30. With fNoTest set the printer is not asked at all.
    return risposta(9, 2) == QLatin1String("00") ? rdc::Fatto : 30;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaVarCourtesy(QString& Riga) {
    // Only stored here and sent by InviaChiusuraScontrino. It must be set after the receipt is
    // opened, because the opening clears it.
    m_rigaCortesia = testoPulito(Riga).left(32).trimmed();
    return rdc::Fatto;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaTesto(QString& Testo) {
    // The cleaned text is written back into the caller's string. A text that is blank after
    // cleaning counts as done without printing.
    Testo = testoPulito(Testo);
    if (Testo.trimmed().isEmpty()) return rdc::Fatto;
    ScriviDisplay(Testo, QString());
    if (m_nf.aperto)
        return InviaComando(QStringLiteral("4"), QStringLiteral("003"), campoTesto(Testo.left(42).trimmed()), true);
    return InviaComando(QStringLiteral("3"), QStringLiteral("002"), campoTesto(Testo.left(32).trimmed()), true);
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (m_nf.aperto) {
        static const std::pair<const char*, const char*> etichette[] = {
            {"C", "CONTANTE"}, {"A", "ASSEGNI"},     {"R", "CARTE.CRED."}, {"B", "BANCOMAT"},
            {"N", "CREDITO"},  {"P", "BUONO PASTO"}, {"S", "PREPAGATO"}};
        QString etichetta = TotNum != 0 ? QStringLiteral("TOTALE ") + QString::number(TotNum) : QStringLiteral("CONTANTE");
        // A known kind letter wins over the number: "A" with number 2 gives "ASSEGNI", while an
        // empty kind with number 2 gives "TOTALE 2".
        for (const auto& [codice, nome] : etichette) {
            if (TotType == QLatin1String(codice)) etichetta = QString::fromLatin1(nome);
        }
        pagamentoNonFiscale(Importo, etichetta);
        return rdc::Fatto;
    }
    QString comando;
    QString dati;
    QString nome;
    if (m_imp.prefixedPayments) {
        static const std::pair<const char*, int16_t> numeri[] = {{"C", 1}, {"A", 2}, {"R", 3}, {"B", 4}, {"N", 5}};
        // The letter overrides the number, also in the caller's variable. "P" and "S" are not in
        // this table and keep the number passed in. For "B" the data starts with "040100",
        // followed by the amount.
        for (const auto& [codice, numero] : numeri) {
            if (TotType == QLatin1String(codice)) TotNum = numero;
        }
        comando = QStringLiteral("007");
        dati = zeri(TotNum, 2) + QStringLiteral("0100") + importo9(Importo);
    } else {
        static const std::tuple<const char*, int16_t, const char*> nomi[] = {
            {"C", 1, "Contante"}, {"A", 2, "Assegno"},     {"R", 3, "Carte di credito"}, {"B", 4, "Bancomat"},
            {"N", 5, "Credito"},  {"P", 6, "Buono pasto"}, {"S", -1, "Prepagato"}};
        for (const auto& [codice, numero, testo] : nomi) {
            if (TotType == QLatin1String(codice)) nome = QString::fromLatin1(testo);
        }
        // The number is looked up only when the letter matched nothing, so a letter wins over a
        // number that disagrees with it.
        if (nome.isEmpty()) {
            for (const auto& [codice, numero, testo] : nomi) {
                if (numero == TotNum) nome = QString::fromLatin1(testo);
            }
        }
        // A number that is not negative gets an extra space, as a sign place: 7 gives "Mezzo
        // pagamento  7", 18 characters, so the data below starts with "18".
        if (nome.isEmpty()) nome = QStringLiteral("Mezzo pagamento ") + (TotNum >= 0 ? QStringLiteral(" ") : QString()) + QString::number(TotNum);
        // The name is tested first, so kind "N" with number 3 still goes out as 005 and not as the
        // card command 006.
        if (nome == QLatin1String("Credito") || nome == QLatin1String("Buono pasto") || nome == QLatin1String("Prepagato"))
            comando = QStringLiteral("005");
        else if (TotType == QLatin1String("B") || TotType == QLatin1String("R") || TotNum == 3 || TotNum == 4)
            comando = QStringLiteral("006");
        else
            comando = QStringLiteral("004");
        dati = zeri(nome.size(), 2) + nome + importo9(Importo);
    }
    const int32_t r = InviaComando(QStringLiteral("3"), comando, dati, true);
    if (r != rdc::Fatto) return r;
    const QString a = Format(Importo, QStringLiteral("#0.00"));
    // Fits the row to 20 columns: an amount of 5 characters leaves 14 for the name, plus one
    // space. Prefixed payments leave the name empty, so only the amount shows.
    const int spazio = std::max(0, 19 - static_cast<int>(a.size()));
    const QString riga1 = tagliaPad(nome, spazio) + QStringLiteral(" ") + a;
    // The answer gives the balance in hundredths: 250 becomes 2.50 still to pay. Zero or a
    // negative balance is shown as change, with the sign turned.
    const double x = Val(risposta(9, 10)) / 100.0;
    const QString etichetta = x > 0 ? QStringLiteral("da pagare: ") : QStringLiteral("RESTO: ");
    const QString importo = Format(x > 0 ? x : -x, QStringLiteral("#0.00"));
    ScriviDisplay(riga1, etichetta + QString(std::max(0, 20 - static_cast<int>(etichetta.size() + importo.size())), u' ') + importo);
    return rdc::Fatto;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaAperturaScontrino(int32_t&) {
    m_rigaCortesia.clear();
    m_codiceFiscaleCliente.clear();
    m_nf.aperto = false;
    gResoInCorso = false;
    ScriviDisplay(QString(), QString());
    const int32_t r = VerificaStato();
    // The drawer's result is ignored here, so a drawer that fails does not stop the sale. Value 2
    // opens it at the start of the receipt, 1 at the end.
    if (r == rdc::Fatto && m_imp.apriCassetto == 2) InviaAperturaCassetto();
    return r;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaAperturaScontrino(int32_t&, QString&) {
    nonOfferta("InviaAperturaScontrino");
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaChiusuraScontrino(int32_t&) {
    int32_t r = stampaCodiceCliente();
    // A time-out on the customer's code lets the closing go on; any other error stops it and keeps
    // the code for another attempt.
    if (r != rdc::Fatto && r != rdc::TimeOut) return r;
    m_codiceFiscaleCliente.clear();
    r = InviaComando(QStringLiteral("3"), QStringLiteral("011"), QString(), true);
    if (r == rdc::Fatto) {
        // The courtesy line goes between 011 and 015, and its result is ignored: the outcome of
        // the closing is that of 015.
        InviaComando(QStringLiteral("3"), QStringLiteral("012"), campoTesto(m_rigaCortesia), true);
        r = InviaComando(QStringLiteral("3"), QStringLiteral("015"), QString(), true);
    }
    AttesaRegCassa(m_imp.intermsgdelay);
    if (gModoRT && gRTAbilitato != 0) {
        // The printer tells the receipt number; the closure number is its
        // last closure plus one, asked as the fiscal closure asks it.
        QString riferimento = QStringLiteral("00000000");
        if (InviaComando(QStringLiteral("1"), QStringLiteral("003"), QString(), true) == rdc::Fatto) {
            // The receipt number is saved before the next command replaces the answer. With last
            // closure 0041 and receipt 0007 the reference is "00420007"; if only the closure query
            // fails, its half stays "0000".
            const QString scontrino = risposta(65, 4);
            QString chiusura = QStringLiteral("0000");
            if (InviaComando(QStringLiteral("1"), QStringLiteral("104"), QString(), true) == rdc::Fatto)
                chiusura = Format(static_cast<int64_t>(Val(risposta(9, 4))) + 1, QStringLiteral("0000"));
            riferimento = chiusura + scontrino;
        }
        ImpostaUltimoScontrino(riferimento, m_matricola);
    }
    AttesaRegCassa(m_imp.intermsgdelay);
    // Unlike at the opening, a drawer error here becomes the result of the whole closing, even
    // though the receipt itself is done.
    if (r == rdc::Fatto && m_imp.apriCassetto == 1) r = InviaAperturaCassetto();
    AttesaRegCassa(m_imp.delayTest);
    return r;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaAperturaScontrinoNF(int32_t&) {
    m_nf.totaleStampato = false;
    m_nf.totale = Currency();
    m_nf.resto = Currency();
    m_codiceFiscaleCliente.clear();
    int32_t r = InviaComando(QStringLiteral("4"), QStringLiteral("001"), QStringLiteral("1"), true);
    if (r == rdc::Fatto) {
        m_nf.aperto = true;
        r = InviaComando(QStringLiteral("4"), QStringLiteral("002"), QString(), true);
    }
    // Set after a failure too, so later texts and payments still take the non-fiscal branch.
    m_nf.aperto = true;
    return r;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaChiusuraScontrinoNF(int32_t& n) {
    const int32_t r = CustomRt::InviaChiusuraScontrinoNF(n);
    AttesaRegCassa(m_imp.delayTest);
    return r;
}

int32_t CUSTOM_FISCAL_PRINT_INT::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                  Currency&, QString&) {
    if (!gModoRT) return rdc::NonSupportato;
    m_nf.aperto = false;
    m_codiceFiscaleCliente.clear();
    ScriviDisplay(QString(), QString());
    int32_t r = VerificaStato();
    if (r != rdc::Fatto) return r;
    // Closure 42, receipt 7 of 5 March 24 gives "A00420007050324". The same text is sent twice:
    // ending in "0" the printer must answer "1" or the void stops with 80; ending in "1" it
    // carries the void out.
    const QString base = QStringLiteral("A") + zeri(NumChiusura, 4) + zeri(NumSco, 4) + DataSco.toString(QStringLiteral("ddMMyy"));
    r = InviaComando(QStringLiteral("7"), QStringLiteral("101"), base + QStringLiteral("0"), true);
    if (r != rdc::Fatto) return r;
    if (risposta(8, 1) != QLatin1String("1")) return 80;
    AttesaRegCassa(150);
    // A time-out while waiting does not stop the void; a printer that stays
    // busy, or a link that fails otherwise, ends the wait after a while.
    const float inizio = inizioAttesa();
    for (;;) {
        r = VerificaStato();
        if (r == rdc::Fatto || r == rdc::TimeOut) break;
        if (r != 200 || TimeoutScaduto(inizio, kAttesaStatoMassima)) return r;
    }
    return InviaComando(QStringLiteral("7"), QStringLiteral("101"), base + QStringLiteral("1"), true);
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco,
                                                          int16_t& NumChiusura, QString&) {
    m_rigaCortesia.clear();
    if (!gModoRT) return rdc::NonSupportato;
    m_nf.aperto = false;
    m_codiceFiscaleCliente.clear();
    ScriviDisplay(QString(), QString());
    int32_t r = VerificaStato();
    if (r != rdc::Fatto) return r;
    // Same layout as the void but with "R" and no final digit, so one exchange decides: "1" at
    // position 8 accepts the return, anything else gives 80.
    r = InviaComando(QStringLiteral("7"), QStringLiteral("101"),
                     QStringLiteral("R") + zeri(NumChiusura, 4) + zeri(NumSco, 4) + DataSco.toString(QStringLiteral("ddMMyy")),
                     true);
    if (r != rdc::Fatto) return r;
    return risposta(8, 1) == QLatin1String("1") ? rdc::Fatto : 80;
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaChiusuraFiscale() {
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("in corso..."));
    int32_t r = rdc::Fatto;
    if (m_imp.fiscloseExtend) {
        // When enabled, this command must succeed before the closure proper is sent; its failure
        // ends the method with the day not closed by it.
        r = InviaComando(QStringLiteral("2"), QStringLiteral("102"), QString(), true);
        if (r != rdc::Fatto) return r;
    }
    AttesaRegCassa(m_imp.delayFisclose);
    r = InviaComando(QStringLiteral("2"), QStringLiteral("002"), QString(), true);
    if (r != rdc::Fatto) return r;
    if (gRTAbilitato != 0) {
        // The closure is already done here, so an error from this query does not mean that the
        // closure failed.
        r = InviaComando(QStringLiteral("1"), QStringLiteral("104"), QString(), true);
        if (r != rdc::Fatto) return r;
        SegnalaTesto(risposta(9, 4));
    }
    ScriviDisplay(QStringLiteral("Chiusura fiscale"), QStringLiteral("terminata"));
    return rdc::Fatto;
}

QString CUSTOM_FISCAL_PRINT_INT::rigaGiornale() const {
    return risposta(9, 32);
}

QString CUSTOM_FISCAL_PRINT_INT::Query(QString& Comando) {
    if (Comando != QLatin1String("MAT")) return CustomRt::Query(Comando);
    // Failure is told inside the returned text, since a query has no result code; callers must
    // look for "ERR" after the prefix.
    if (InviaComando(QStringLiteral("1"), QStringLiteral("008"), QString(), true) != rdc::Fatto)
        return QStringLiteral("MAT: ERR NO_DATA");
    return QStringLiteral("MAT: ") + risposta(9, 10);
}

int32_t CUSTOM_FISCAL_PRINT_INT::InviaRigaOmaggio() {
    nonOfferta("InviaRigaOmaggio");
}

int32_t CUSTOM_FISCAL_PRINT_INT::ScontoPagare(Currency&) {
    nonOfferta("ScontoPagare");
}

int32_t CUSTOM_FISCAL_PRINT_INT::StornoAcconto(Currency&) {
    nonOfferta("StornoAcconto");
}

int32_t CUSTOM_FISCAL_PRINT_INT::BuonoMonouso(Currency&) {
    nonOfferta("BuonoMonouso");
}

} // namespace bn
