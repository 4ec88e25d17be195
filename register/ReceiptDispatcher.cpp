/*
 * Turns the numbered records of a document into calls on the in-process register front or into
 * records of an exchange file, depending on the mode read at each call. ScriviRigaScontrino is the
 * centre: it opens the hand-over through ApriScontrino when needed, sends the record and, on code
 * 0 in file mode, closes through ChiudiScontrino. One StatoScambio remembers the open file, the
 * last answer and whether a document is unfinished. A caller whose document fails must call
 * AbbandonaScontrino, which drops the file and, for a receipt the driver cannot cancel, leaves a
 * note that ConfermaScontrinoChiuso has to clear.
 */
#include "register/ReceiptDispatcher.h"

#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/Translation.h"
#include "base/Clock.h"
#include "base/FileWriter.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/Base.h"
#include "register/ExchangeRecords.h"
#include "register/RegCassa.h"
#include "register/RegisterConfig.h"
#include "register/RegisterHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <memory>

namespace bn {

// Kept apart from stato().file: in mode 1 it is set without any file, so after a change of mode
// the two can disagree and ScriviRigaScontrino puts them right.
int16_t gFileScontrino = 0;

namespace {

struct StatoScambio {
    std::unique_ptr<FileWriter> file;
    // Set by an opening with a negative quantity and read by code 0, which must close with the
    // call that matches the opening.
    bool nonFiscale = false;
    // Answer codes belong to mode 1; a record written to the exchange file leaves 0 here.
    int32_t ultimoEsito = 0;
    // Mode 1: the register took a record of a document not yet closed.
    bool documentoAperto = false;
    QString notaInMemoria; // the receipt left open, when its note could not be written
};

StatoScambio& stato() {
    static StatoScambio s;
    return s;
}

QString nomeScambio(int16_t n) {
    return QStringLiteral("SCONTR") + QString::number(n) + QStringLiteral(".TXT");
}

// Throws instead of giving nullptr. ApriScontrino turns that into rdc::Fallito, while during a
// record it reaches the caller.
RegCassa& front() {
    RegisterHost* host = registerHost();
    RegCassa* reg = host ? host->reg() : nullptr;
    if (!reg) throw RuntimeError::standard(err::ObjectNotSet);
    return *reg;
}

// Permission is tested first, then a missing folder; what remains becomes error 75 with the
// writer's own text.
RuntimeError erroreFile(const FileWriter& file) {
    if (file.errorNumber() == EACCES || file.errorNumber() == EPERM)
        return RuntimeError::standard(err::PermissionDenied);
    if (!QFileInfo(QFileInfo(file.path()).absolutePath()).isDir()) return RuntimeError::standard(err::PathNotFound);
    return RuntimeError(75, file.errorString());
}

// Needs an open file: the pointer is used unchecked, so callers test stato().file beforehand.
void scrivi(const QByteArray& bytes) {
    FileWriter& file = *stato().file;
    if (!file.write(bytes)) throw erroreFile(file);
}

// The payment kind of a payment name, compared exactly.
void tipoPagamento(const QString& nome, QString& TotType, int16_t& TotNum) {
    static const std::pair<const char*, const char*> tipi[] = {
        {"CONTANTE", "C"}, {"CARTACREDITO", "R"}, {"BANCOMAT", "B"},  {"CREDITO", "N"},
        {"ASSEGNI", "A"},  {"BUONOPASTO", "P"},   {"PREPAGATO", "S"}, {"CM", "CM"},
        {"CS", "CS"},      {"CF", "CF"},          {"SN", "SN"},       {"TR", "TR"}};
    for (const auto& [name, type] : tipi) {
        if (nome == QLatin1String(name)) {
            TotType = QString::fromLatin1(type);
            TotNum = 0;
            return;
        }
    }
    // An unlisted name gives an empty type and the number after its first character: "T3" gives 3.
    // The comparison heeds case, so "contante" also lands here, with number 0.
    TotType.clear();
    TotNum = CInt(Val(nome.mid(1)));
}

// The records that stand alone, outside any document.
bool fuoriDocumento(int32_t op) {
    return op == 2 || op == 3 || op == 6 || op == 9 || op == 10;
}
// The records that start a document. When the register refuses one of these, nothing was begun, so
// the document is not marked open.
bool apertura(int32_t op) {
    return op == 1 || op == 13 || op == 14;
}

// Whether the register's answer to a record means it was carried out.
bool eseguito(int32_t op, int32_t esito) {
    return esito == rdc::Fatto || (op == 13 && esito == rdc::AnnulloFatto);
}

const QString kRigaImpronta = QStringLiteral("#vendita ");

QString fileScontrinoAperto() {
    return gDataPath + QStringLiteral("scontrinoaperto%1.txt").arg(gNumeroRDC);
}

// The driver cancels the receipt left open; false when it cannot.
bool annullaSulRegistratore() {
    // A missing host or front gives false rather than an exception, so AbbandonaScontrino can go
    // on to write its note.
    RegisterHost* host = registerHost();
    RegCassa* reg = host ? host->reg() : nullptr;
    return reg && reg->AnnullaScontrinoAperto() == rdc::Fatto;
}

int32_t inviaAlRegistratore(int32_t op, float& qta, Currency& prezzo, float& sconto, QString& codice,
                            QString& testo) {
    RegCassa& reg = front();
    switch (op) {
    case 0: {
        int32_t numero = 0;
        if (stato().nonFiscale) {
            const int32_t r = reg.InviaChiusuraScontrinoNF(numero);
            stato().nonFiscale = false;
            return r;
        }
        return reg.InviaChiusuraScontrino(numero);
    }
    case 1: {
        // The sign of the quantity picks the kind of document: 12 opens a fiscal receipt with
        // number 12, -1 a non-fiscal one. Rounding is downwards, so -0.5 also becomes -1 and is
        // non-fiscal.
        const double intero = std::floor(static_cast<double>(qta));
        if (intero >= 0) {
            int32_t numero = CLng(intero);
            return reg.InviaAperturaScontrino(numero, testo);
        }
        stato().nonFiscale = true;
        int32_t numero = 0;
        return reg.InviaAperturaScontrinoNF(numero);
    }
    case 2:
        return reg.InviaChiusuraFiscale();
    case 3:
        return reg.InviaGiornaleIVA();
    case 4: {
        // The department follows a one-character prefix: "R12" gives 12.
        int16_t reparto = CInt(Val(codice.mid(1)));
        Currency scontoValore;
        // Records carry a discount as a positive figure and the driver gets it negative: 10
        // becomes -10 percent. Zero is passed as it is, since negating it would give a negative
        // zero.
        float percentuale = sconto == 0 ? 0.0f : -sconto;
        return reg.InviaRiga(qta, prezzo, reparto, testo, scontoValore, percentuale);
    }
    case 5: {
        QString totType;
        int16_t totNum = 0;
        tipoPagamento(codice, totType, totNum);
        return reg.InviaTotale(prezzo, totType, totNum);
    }
    case 6:
        return reg.InviaAperturaCassetto();
    case 7:
        return reg.InviaTesto(testo);
    case 8: {
        // Here sconto is an amount, not a percentage as in code 4: 5 is sent as -5 with percentage
        // 0.
        Currency scontoValore = Currency::fromDouble(-static_cast<double>(sconto));
        float percentuale = 0;
        return reg.InviaSubtotale(scontoValore, percentuale);
    }
    case 9:
        return rdc::Fatto;
    case 10: {
        // One text carries the whole header, its lines parted by a bar: "A|B" programs two lines.
        QStringList righe = testo.split(QLatin1Char('|'));
        return reg.InviaIntestazione(righe);
    }
    case 11:
        return reg.InviaCodiceFiscale(testo);
    case 12:
        return reg.InviaBarcode(testo);
    case 13:
    case 14: {
        // A void or a return reuses the sale fields to name the original receipt: the text is its
        // date, the price its number and the quantity its closure. Price 12 and quantity 340 mean
        // receipt 12 of closure 340.
        QDateTime dataSco = CDate(testo);
        int16_t numSco = CInt(prezzo.toDouble());
        int16_t numChiusura = CInt(static_cast<double>(qta));
        QString matricola;
        QString lotteria;
        if (op == 13) {
            Currency importo;
            return reg.AnnullaDocumento(dataSco, numSco, numChiusura, importo, matricola, lotteria);
        }
        return reg.InviaAperturaPraticaReso(dataSco, numSco, numChiusura, matricola, lotteria);
    }
    case kRigaConSconto: {
        int16_t reparto = CInt(Val(codice.mid(1)));
        // The same row call as code 4, but the discount goes in the amount argument, rounded to
        // two decimals: 1.5 is sent as -1.50 and the percentage stays 0.
        Currency scontoValore = -ArrotondaDecimali(Currency::fromDouble(static_cast<double>(sconto)), 2);
        float percentuale = 0;
        return reg.InviaRiga(qta, prezzo, reparto, testo, scontoValore, percentuale);
    }
    case 15:
        return reg.InviaRigaOmaggio();
    case 16:
        return reg.BuonoMonouso(prezzo);
    case 17:
        return reg.StornoAcconto(prezzo);
    case 18:
        return reg.ScontoPagare(prezzo);
    default:
        return rdc::Fatto;
    }
}

} // namespace

TempiScambio& tempiScambio() {
    static TempiScambio t;
    return t;
}

int chiediRegistratore(const QString& testo, int stile, const QString& titolo) {
    if (gMsg) return gMsg->MsgBox(testo, stile, titolo);
    return MsgBoxSistema(testo, stile, titolo);
}

// Val reads text without a leading number as 0, so such a setting means no register. Other values,
// 1.5 or -1 included, fall to mode 2.
int16_t ModoRegistratore() {
    const double value = Val(read(cfg::RDC::Stato));
    if (value == 0) return 0;
    if (value == 1) return 1;
    return 2;
}

QString fileScambio(int16_t NumeroRDC) {
    return trovaFile(gDataPath, nomeScambio(NumeroRDC));
}

bool ApriScontrino(int16_t& NumeroRDC) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return true;
    if (modo == 1) {
        try {
            RegisterHost* host = registerHost();
            // A front waiting on its printer is never replaced under it.
            if (host && host->reg() && host->reg()->ModelloRegistratore() == 30 &&
                !host->reg()->operazioneInCorso())
                host->nuovoReg().setModelloRegistratore(30);
            const int32_t risposta = front().VerificaRegistratoreConnesso();
            // Set whatever the answer, so later records skip this check until AbbandonaScontrino
            // clears the mark. The caller has to go by the return value.
            gFileScontrino = 1;
            // Why it is not ready, for the question the caller asks.
            stato().ultimoEsito = risposta;
            return risposta == rdc::Fatto;
        } catch (const std::exception&) {
            gFileScontrino = 1;
            stato().ultimoEsito = rdc::Fallito;
            return false;
        }
    }

    if (NumeroRDC == -1) {
        chiediRegistratore(QStringLiteral("non è stato scelto nessun numero di registratore di cassa"), 48,
                           QStringLiteral("Registratori di cassa"));
        return false;
    }
    // A file already being written is kept, and the next records are added to it.
    if (gFileScontrino != 0 && stato().file) {
        NascondiOccupato();
        return true;
    }
    gFileScontrino = 0;
    stato().file.reset();

    RegisterHost* host = registerHost();
    // The busy notice is hidden at the end only if this call showed it; one already up belongs to
    // the caller. Returns below this point go through fine() for that reason.
    const bool mostrato = !(host && host->occupatoVisibile());
    if (mostrato) MostraOccupato();
    auto fine = [mostrato](bool esito) {
        if (mostrato) NascondiOccupato();
        return esito;
    };

    // Five checks with four pauses between them: at the default 200 ms that is about 0.8 seconds
    // before giving up. The pause is passed on divided by ten, as 20.
    for (int controllo = 0; controllo < 5; ++controllo) {
        // A file still under its name is a document the register program has not taken, and
        // writing now would replace it.
        if (!QFileInfo::exists(fileScambio(NumeroRDC))) {
            const QString path = gDataPath + nomeScambio(NumeroRDC);
            // Repeats the creation alone, so a Retry by the operator does not use up one of the
            // five checks.
            for (;;) {
                auto file = std::make_unique<FileWriter>(path);
                if (file->open()) {
                    stato().file = std::move(file);
                    stato().nonFiscale = false;
                    gFileScontrino = 1;
                    return fine(true);
                }
                const RuntimeError e = erroreFile(*file);
                // Style 18 is 16, the stop icon, plus 2, the Abort, Retry and Ignore buttons.
                // Ignore counts as giving up, like a closed hand-over.
                const int risposta = chiediRegistratore(QStringLiteral("errore ") + e.description() +
                                                            QStringLiteral(", modulo apertura scontrino"),
                                                        18, QString());
                if (risposta == mb::Abort) {
                    TerminaProgramma();
                    return fine(false);
                }
                if (risposta != mb::Retry)
                    return fine(false); // a file that was not created hands nothing over
            }
        }
        if (controllo < 4) AttesaRegCassa(tempiScambio().pausaApertura / 10.0, 0);
    }
    return fine(false);
}

bool ScriviRigaScontrino(int16_t& NumeroRDC, float& Quantita, Currency& Prezzo, float& Sconto,
                         QString& Codice, int32_t& CodiceOperazione, QString& Testo) {
    const int16_t modo = ModoRegistratore();
    if (modo == 0) return false;
    if (modo == 2 && gFileScontrino != 0 && !stato().file)
        gFileScontrino = 0; // a mark left by the in-process mode
    // A failed opening returns before ultimoEsito is cleared below, so the caller can still read
    // why the register was not ready.
    if (gFileScontrino == 0 && !ApriScontrino(NumeroRDC)) return false;

    // Done before the modes part, so driver and exchange file get the same text and the caller
    // sees the prepared one.
    Testo = preparaTesto(Testo, CodiceOperazione);
    stato().ultimoEsito = 0;
    if (modo == 1) AttesaRegCassa(gRitardoRigaRDC, 0);
    // Codes such as 19 or -1 are passed over as a success; kRigaConSconto is exempted because it
    // lies outside 0 to 18.
    if ((CodiceOperazione > 18 && CodiceOperazione != kRigaConSconto) || CodiceOperazione < 0) return true;

    if (modo == 1) {
        const int32_t op = CodiceOperazione;
        // A new document never prints into a receipt left open.
        if (!fuoriDocumento(op) && !stato().documentoAperto && !ConfermaScontrinoChiuso()) {
            stato().ultimoEsito = rdc::NonPronto;
            return false;
        }
        // A driver that opens a void as a document of its own says so.
        if (op == 13) gAnnulloInCorso = false;
        stato().ultimoEsito = inviaAlRegistratore(op, Quantita, Prezzo, Sconto, Codice, Testo);
        const bool fatto = eseguito(op, stato().ultimoEsito);
        // An opening the register refused started nothing; any other record
        // of a document may have printed. A void is a whole document of its
        // own, unless the driver left it open to be closed (code 0).
        if (op == 13 && fatto && gAnnulloInCorso)
            stato().documentoAperto = true;
        else if ((op == 0 || op == 13) && fatto)
            stato().documentoAperto = false;
        else if (op != 0 && !fuoriDocumento(op) && (fatto || !apertura(op)))
            stato().documentoAperto = true;
        return fatto;
    }
    if (!stato().file) // an open that was cut short: nothing to write into
        throw RuntimeError(52, QStringLiteral("Nome o numero di file non valido"));
    // Must happen before the new file is handed over; otherwise the wait after this sale could
    // find the old answer and take its receipt number.
    if (CodiceOperazione == 1) {
        // An answer still lying there belongs to an earlier document, not to the one starting.
        for (const QString& answer : {QStringLiteral("lastsco%1.txt"), QStringLiteral("RESULT%1.res")})
            QFile::remove(trovaFile(gDataPath, answer.arg(gNumeroRDC)));
    }
    scrivi(recordScontrino(CodiceOperazione, Quantita, Prezzo, Sconto, Codice, Testo));
    // The closing record is written first and then the file is handed over, so the result for code
    // 0 is that of the hand-over.
    if (CodiceOperazione == 0) return ChiudiScontrino(NumeroRDC);
    return true;
}

bool ChiudiScontrino(int16_t&) {
    if (ModoRegistratore() != 2) return false;
    bool consegnato = true;
    // The file is moved out of the shared state before the commit, so even a failed hand-over
    // leaves no file open and the next document starts a new one. With no file open the result is
    // true.
    if (std::unique_ptr<FileWriter> file = std::move(stato().file)) consegnato = file->commit();
    gFileScontrino = 0;
    stato().nonFiscale = false;
    return consegnato;
}

bool DocumentoAperto() {
    // The mode is tested too, because the flag can outlast a change of mode.
    return ModoRegistratore() == 1 && stato().documentoAperto;
}

bool ScambioAperto() {
    return ModoRegistratore() == 2 ? stato().file != nullptr : gFileScontrino != 0;
}

// Does not open the hand-over itself, unlike ScriviRigaScontrino: ApriScontrino has to come first.
bool ScriviRecordScambio(const QByteArray& record) {
    if (!stato().file) return false;
    scrivi(record);
    return true;
}

bool AbbandonaScontrino(const QString& descrizione, const QString& impronta) {
    if (stato().file) stato().file->abandon();
    stato().file.reset();
    stato().nonFiscale = false;
    gFileScontrino = 0;
    if (!stato().documentoAperto) return false;
    // Cleared even when the cancelling fails. From here the note does the blocking, and
    // ScriviRigaScontrino looks at the note only while this flag is false.
    stato().documentoAperto = false;
    if (annullaSulRegistratore()) return false;
    QString nota = QStringLiteral("Registratore %1, %2")
                       .arg(gNumeroRDC)
                       .arg(Format(Clock::now(), QStringLiteral("dd/mm/yyyy hh.nn.ss")));
    if (!descrizione.isEmpty()) nota += QStringLiteral(": ") + descrizione;
    // The line the till knows the sale by again, not shown to the operator.
    if (!impronta.isEmpty()) nota += QStringLiteral("\r\n") + kRigaImpronta + impronta;
    const bool scritta =
        writeWholeFile(fileScontrinoAperto(), (nota + QStringLiteral("\r\n")).toUtf8(), FileAccess::AsFolder);
    // Without the note on the disk this process still refuses the next
    // document until the operator confirms.
    if (!scritta) stato().notaInMemoria = nota;
    return true;
}

namespace {

// The note whole, from its file or, when it could not be written, as kept.
QString notaCompleta() {
    QFile file(fileScontrinoAperto());
    if (file.open(QIODevice::ReadOnly)) {
        // Reads at most 65536 bytes. A file that is blank counts as none, and the copy in memory
        // is used instead.
        const QString nota = QString::fromUtf8(file.read(64 * 1024)).trimmed();
        if (!nota.isEmpty()) return nota;
    }
    return stato().notaInMemoria;
}

} // namespace

QString ScontrinoRimastoAperto() {
    QStringList righe;
    for (const QString& riga : notaCompleta().split(QLatin1Char('\n'))) {
        // Splitting at the line feed leaves the carriage return on each line, which trimming takes
        // off.
        if (!riga.trimmed().startsWith(kRigaImpronta)) righe << riga.trimmed();
    }
    return righe.join(QLatin1Char('\n')).trimmed();
}

QString ImprontaScontrinoAperto() {
    for (const QString& riga : notaCompleta().split(QLatin1Char('\n'))) {
        // Gives what follows the nine characters of the prefix: "#vendita 77" gives "77".
        if (riga.trimmed().startsWith(kRigaImpronta)) return riga.trimmed().mid(kRigaImpronta.size());
    }
    return {};
}

bool ConfermaScontrinoChiuso(bool* annullato) {
    if (annullato) *annullato = false;
    const QString nota = ScontrinoRimastoAperto();
    if (nota.isEmpty()) return true;
    // The driver is tried only in mode 1; in the other modes the operator is asked at once.
    bool libero = ModoRegistratore() == 1 && annullaSulRegistratore();
    if (libero && annullato) *annullato = true;
    if (!libero) {
        // Takes the busy notice away before the question is shown.
        NascondiOccupato();
        libero =
            chiediRegistratore(
                QStringLiteral("Attenzione: sul registratore di cassa è rimasto aperto lo scontrino di un "
                               "documento non registrato:") +
                    QStringLiteral("\n\n") + nota + QStringLiteral("\n\n") +
                    QStringLiteral("Nessun nuovo scontrino può essere emesso finché non è chiuso o annullato "
                                   "sul registratore. Lo scontrino è stato chiuso sul registratore?"),
                mb::YesNo + mb::Exclamation, QStringLiteral("Registratori di cassa")) == mb::Yes;
    }
    // The note stays in place, so the next document meets the same question.
    if (!libero) return false;
    // Both copies go, since either one left behind would bring the question back.
    QFile::remove(fileScontrinoAperto());
    stato().notaInMemoria.clear();
    return true;
}

int32_t UltimoEsitoRegistratore() {
    return stato().ultimoEsito;
}

// Answers without an explanation give an empty text, so the caller needs wording of its own for
// them.
QString SpiegaEsitoRegistratore(int32_t esito) {
    if (esito == rdc::CartaNonPronta)
        return Traduci(QStringLiteral("il registratore segnala la carta esaurita o non è pronto (coperchio aperto): "
                                      "inserire la carta o chiudere il coperchio sul registratore"));
    if (esito == rdc::NonPronto)
        return Traduci(QStringLiteral("il registratore non è pronto per un nuovo documento, uno scontrino è aperto: "
                                      "chiuderlo o annullarlo sul registratore"));
    return {};
}

int32_t LeggiUltimoDocumentoRegistratore(UltimoDocumento& documento) {
    if (ModoRegistratore() != 1) return rdc::NonSupportato;
    RegisterHost* host = registerHost();
    RegCassa* reg = host ? host->reg() : nullptr;
    // A front without a driver is reported as not supported, and the read is not attempted.
    if (!reg || !reg->driver()) return rdc::NonSupportato;
    return reg->LeggiUltimoDocumento(documento);
}

} // namespace bn
