/*
 * Drives the register through script files left in a folder for the Ditron service, with no serial
 * port. An opening call sets the state of m_buf, the row, text and payment calls add script lines
 * to it, and the closing call hands it to InviaFileComandi. That method writes the command file,
 * takes its disappearance as the sign that the service has it, then looks for an error file and,
 * if asked, an answer file. The exchange empties m_buf, so a query must come before a document is
 * opened or after it is sent. Settings are read once, in the constructor.
 */
#include "register/drivers/ditron/DitronWinEcr.h"

#include "base/Clock.h"
#include "base/Cp1252.h"
#include "base/FileWriter.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "register/ModelTable.h"
#include "register/RegisterConfig.h"
#include "register/drivers/ditron/DitronComandi.h"
#include "register/drivers/ditron/frmWaitChiusuraFiscale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace bn {

using namespace winecr;

namespace {

// One handler shared by all driver instances, built on first use and empty until
// impostaFineProgramma fills it.
std::function<void()>& fineProgramma() {
    static std::function<void()> f;
    return f;
}

// The clock in whole seconds, as the service's deadlines count.
QDateTime adessoIntero() {
    // Dropping the milliseconds moves a deadline to a whole second: a 30 second wait begun at
    // 12:00:00.900 is due at 12:00:30.000, after 29.1 seconds.
    QDateTime t = Clock::now();
    return t.addMSecs(-(t.time().msec()));
}

// The lines of a text file, as a line-by-line read gives them.
QStringList righeFile(const QByteArray& dati) {
    if (dati.isEmpty()) return {};
    // The two-character break stands first in the pattern, otherwise each CR LF would count as two
    // breaks and add an empty line.
    QStringList righe = fromCp1252(dati).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A closing line break makes split() return one empty piece too many: "A\r\n" gives "A" and
    // "", and only "A" is a line.
    if (dati.endsWith('\n') || dati.endsWith('\r')) righe.removeLast();
    return righe;
}

// No value means the file could not be opened; an empty array is a file that exists with nothing
// in it. The callers treat the two differently.
std::optional<QByteArray> leggi(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

const QString kTitoloPendente = QStringLiteral("Scontrino DITRON pendente");

} // namespace

void DITRON_WinECR::impostaFineProgramma(std::function<void()> fine) {
    fineProgramma() = std::move(fine);
}

// An installed handler may return, so code that calls this must still leave its own method with a
// failure.
void DITRON_WinECR::fine() {
    if (fineProgramma())
        fineProgramma()();
    else
        TerminaProgramma(0);
}

// The order of the settings matters: the shared folder comes first because the service folder and
// the command file fall back to it. With nothing configured and the program in /opt/till, the
// files are /opt/till/disco.txt and /opt/till/disco.err.
DITRON_WinECR::DITRON_WinECR() : DriverComune(31, FormaQuery::ConMatricola, OrdineTotali::ContantiPrima) {
    QString programma = cartellaProgramma();
    if (!programma.endsWith(QLatin1Char('/')) && !programma.endsWith(QLatin1Char('\\')))
        programma += QLatin1Char('/');
    m_imp.cartella = ini("SHARED_FOLDER", "").trimmed();
    if (m_imp.cartella.isEmpty()) m_imp.cartella = programma;
    if (!m_imp.cartella.endsWith(QLatin1Char('/')) && !m_imp.cartella.endsWith(QLatin1Char('\\')))
        m_imp.cartella += QLatin1Char('/');
    // The shared folder under the name the service knows it by, which may differ from the local
    // one. It is kept without a final separator because percorsoServizio adds one.
    m_imp.cartellaServizio = ini("SERVICE_FOLDER", "").trimmed();
    if (m_imp.cartellaServizio.isEmpty()) m_imp.cartellaServizio = QDir::toNativeSeparators(m_imp.cartella);
    while (m_imp.cartellaServizio.endsWith(QLatin1Char('\\')) ||
           m_imp.cartellaServizio.endsWith(QLatin1Char('/')))
        m_imp.cartellaServizio.chop(1);

    m_imp.fileComandi = ini("FILEDITRON", "").trimmed();
    if (m_imp.fileComandi.isEmpty()) m_imp.fileComandi = m_imp.cartella + QStringLiteral("disco.txt");
    m_imp.fileErrore = QString(m_imp.fileComandi).replace(QStringLiteral(".txt"), QStringLiteral(".err"));
    m_imp.timeoutDitron = iniIntero("DITRONTIMEOUT", "30");
    m_imp.livelloPulizia = iniIntero("CLEAN_CHARS_LEVEL", "0");
    m_imp.maiuscolo = iniValore("TO_UPPER", "0") != 0;
    // Checks the number but returns the text, since the setting is pasted into a script as it
    // stands. For RAPP_TOTALI "4" is kept, while "7" gives the default "3".
    const auto tra = [this](const char* key, const char* def, double da, double a) {
        const QString t = ini(key, def).trimmed();
        const double v = Val(t);
        return v >= da && v <= a ? t : QString::fromLatin1(def);
    };
    m_imp.tipoRapportoTotali = tra("RAPP_TOTALI", "3", 2, 4);
    m_imp.tipoChiusuraG = tra("CHIUSURA_G", "1", 1, 3);
    m_imp.taglioCarta = ini("TAGLIO_CARTA", "0") == QLatin1String("1");
    // Marks the serial number as not yet read; the methods that need it compare with this value
    // and call GetSerialNo on first use.
    m_matricola = kSenzaMatricola;
    MappaTotalizzatori(31, QStringLiteral("CONTANTE:1|ASSEGNI:3|BANCOMAT:5|CARTE:5|NONPAGATO:2"));
    // At least one second, so that a setting of 0 or less still leaves the service time to write
    // its answer.
    m_imp.timeoutDownload = std::max<int16_t>(1, iniIntero("DOWNLOAD_TIMEOUT", "5"));
    m_imp.timeoutChiusure = std::max<int16_t>(10, iniIntero("TIMEOUT_CHIUSURE", "120"));
    m_imp.inviaChiusure = iniValore("INVIA_CHIUSURE", "1") == 1;
    m_imp.modoChiusuraFiscale = modoChiusura(ini("FISCCLOSEMODE", "CLOSEANDSEND"));
    m_imp.creditoFull = iniValore("CREDITOFULL", "1") == 1;
    // Comes last because it needs the command file path set above. It may question the cashier, or
    // end the program, while the driver is still being built.
    ControllaFilePendente();
}

DITRON_WinECR::~DITRON_WinECR() = default;

void RegistraDriverDitronWinEcr() {
    RegistraDriver(31, [] { return std::unique_ptr<Base>(std::make_unique<DITRON_WinECR>()); });
}

// For example "D:\cassa" takes a backslash and "/srv/cassa" a slash.
QChar DITRON_WinECR::separatoreServizio() const {
    // A service folder written the Windows way (a drive letter, or any
    // backslash) takes backslashes; any other is a path of this system.
    static const QRegularExpression windows(QStringLiteral("^[A-Za-z]:|\\\\"));
    return windows.match(m_imp.cartellaServizio).hasMatch() ? QLatin1Char('\\') : QLatin1Char('/');
}

// For paths written inside a script, which the service opens. Files opened by this program go
// through percorsoLocale instead, though both name the same folder.
QString DITRON_WinECR::percorsoServizio(const QString& nome) const {
    return m_imp.cartellaServizio + separatoreServizio() + nome;
}

// No separator is added: the constructor makes sure the folder ends with one.
QString DITRON_WinECR::percorsoLocale(const QString& nome) const {
    return m_imp.cartella + nome;
}

// A subfolder named after the executable without its last suffix. It has no final separator, which
// is why domandeAnnullo is given the separator as well.
QString DITRON_WinECR::cartellaAnnullo() const {
    return percorsoServizio(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
}

QString DITRON_WinECR::cartellaAnnulloLocale() const {
    return percorsoLocale(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()) +
           QLatin1Char('/');
}

// The trim comes last because the cut can leave a space at the end: with a limit of 5, "Pane
// bianco" is cut to "Pane " and becomes "Pane". A limit of zero or less means no cut.
QString DITRON_WinECR::testoStampa(const QString& testo) const {
    QString t = ditron::senzaControlli(testo);
    PulisciTestoStampante(t, m_imp.livelloPulizia, m_imp.maiuscolo);
    return (gMAXTEXTLEN > 0 ? t.left(gMAXTEXTLEN) : t).trimmed();
}

// Resets the state along with the text, so it has to run before stato and corpo are set for a new
// document, not after.
void DITRON_WinECR::CleanFileComandi() {
    m_buf = Buffer{};
}

// --- the exchange ---

bool DITRON_WinECR::ControllaFilePendente() {
    // Gives the service two seconds to pick up a file left from before. The last condition ends
    // the wait if the clock is set back, which would otherwise stretch it.
    const QDateTime inizio = Clock::now();
    while (QFile::exists(m_imp.fileComandi) && inizio.msecsTo(Clock::now()) < 2000 && Clock::now() >= inizio)
        AttesaRegCassa(10);
    if (!QFile::exists(m_imp.fileComandi)) return true;
    // The answer when nobody is asked: in silent mode and during a connection check the leftover
    // file is deleted without a question.
    int risposta = mb::No;
    if (m_buf.stato != Verifica && !f_silent)
        risposta = MsgBoxSistema(
            QStringList{QStringLiteral("Esiste un precedente file scontrino da mandare a Ditron."),
                        QStringLiteral("Potrebbe non essere avviato il servizio Ditron WinECRDrv."),
                        QStringLiteral("Avviare il servizio e poi effettuare la scelta:"), QString(),
                        QStringLiteral("SI: invia lo scontrino al registratore di cassa"),
                        QStringLiteral("NO: cancella il file scontrino"),
                        QStringLiteral("ANNULLA: chiude Tillbox2 e lascia lo scontrino in coda")}
                .join(kCrLf),
            mb::YesNoCancel + mb::Exclamation + 256, kTitoloPendente);
    if (risposta == mb::Yes) return true;
    if (risposta == mb::Cancel) {
        fine();
        return false;
    }
    for (;;) {
        // A file that has vanished in the meantime needs no removal and passes on to the check
        // below.
        QFile f(m_imp.fileComandi);
        if (f.exists() && !f.remove()) {
            MsgBoxSistema(QStringList{QStringLiteral("Errore cercando di eliminare il file: "),
                                      f.errorString(),
                                      QStringLiteral("Eliminare il file 'disco.txt' e riavviare Tillbox2."),
                                      QStringLiteral("Il programma terminerà")}
                              .join(kCrLf),
                          mb::OKOnly);
            fine();
            return false;
        }
        // The file is looked for again after a pause, because a remove() that reports success is
        // not taken as proof that it is gone.
        AttesaRegCassa(200);
        if (!QFile::exists(m_imp.fileComandi)) return true;
        if (MsgBoxSistema(QStringList{QStringLiteral("Impossibile eliminare il file: riprovo?"),
                                      QStringLiteral("Riprova: Riprova la cancellazione"),
                                      QStringLiteral("Annulla: Chiude Tillbox2")}
                              .join(kCrLf),
                          mb::RetryCancel + mb::Question,
                          QStringLiteral("Eliminazione file Ditron")) != mb::Retry) {
            fine();
            return false;
        }
    }
}

// Sends what m_buf holds and returns Fatto, TimeOut or Fallito. With an empty NomeRisposta no
// answer is awaited; otherwise the lines of that file are appended to Risposta, each ending in
// kCrLf, so the caller passes an empty string. It throws RuntimeError when an old error file
// cannot be copied or removed.
int32_t DITRON_WinECR::InviaFileComandi(const QString& NomeRisposta, QString& Risposta) {
    if (!ControllaFilePendente()) {
        CleanFileComandi();
        return rdc::Fallito;
    }
    // Composed once, before the loop: a retry writes the same text even if m_buf has been emptied
    // by then.
    const QString script = componiScript(m_buf);
    log(script);

    // An old error file is archived with the script that caused it.
    if (QFileInfo errore(m_imp.fileErrore); errore.exists()) {
        // One time stamp serves both copies, so an archived error and its script can be matched by
        // name.
        const QString quando = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        // A file of one byte or none has nothing worth keeping and is only deleted.
        if (errore.size() > 1) {
            const QString copia = m_imp.fileErrore + QLatin1Char('_') + quando + QStringLiteral(".txt");
            QFile::remove(copia);
            if (!copyWholeFile(m_imp.fileErrore, copia)) throw RuntimeError(75, copia);
            // This backup still holds the previous script, the one the error belongs to; the write
            // further down replaces it.
            const QString bck = m_imp.fileComandi + QStringLiteral(".bck");
            if (QFile::exists(bck)) {
                const QString copiaScript =
                    m_imp.fileComandi + QLatin1Char('_') + quando + QStringLiteral(".txt");
                QFile::remove(copiaScript);
                if (!copyWholeFile(bck, copiaScript)) throw RuntimeError(75, copiaScript);
            }
        }
        // It has to be gone before the new script is written, because after the exchange any error
        // file found is read as the reply to that script.
        if (!QFile::remove(m_imp.fileErrore)) throw RuntimeError(75, m_imp.fileErrore);
    }

    // Each pass is one attempt. A return inside the lambda ends the attempt: with problema set the
    // cashier is offered a retry, with problema empty esito is the final result.
    for (;;) {
        QString problema;
        int32_t esito = rdc::Fallito;
        [&] {
            // A stale answer must never be read as the new one.
            if (!NomeRisposta.isEmpty()) {
                QFile vecchia(percorsoLocale(NomeRisposta));
                if (vecchia.exists() && !vecchia.remove()) {
                    problema = vecchia.errorString();
                    return;
                }
            }
            log(QStringLiteral("Scrive file..."));
            const QByteArray comandi = toCp1252(script);
            // Written before the command file, so the script is still on disk for the archive step
            // after the service has consumed the other copy.
            if (!writeWholeFile(m_imp.fileComandi + QStringLiteral(".bck"), comandi, FileAccess::Default,
                                &problema))
                return;
            // The service sees the file whole: written beside it, renamed in one step.
            if (!writeWholeFile(m_imp.fileComandi, comandi, FileAccess::Default, &problema)) return;
            std::error_code ec;
            log(QStringLiteral("...fatto"));

            const QDateTime scadenza = adessoIntero().addSecs(m_imp.timeoutDitron);
            for (;;) {
                if (adessoIntero() >= scadenza) {
                    CleanFileComandi();
                    log(QStringLiteral("Timeout"));
                    // Withdrawn in one step: a failed receipt never prints later.
                    std::filesystem::rename(m_imp.fileComandi.toStdString(), fileRitirato().toStdString(),
                                            ec);
                    // If the rename fails and the file is gone, the service took it at the last
                    // moment. The result is still TimeOut, but the document may have been printed,
                    // so the cashier is told to look.
                    if (ec && !QFile::exists(m_imp.fileComandi) && !f_silent)
                        MsgBoxSistema(
                            QStringLiteral("Il servizio Ditron ha preso il file comandi allo scadere "
                                           "del tempo: esito sconosciuto, verificare sul registratore "
                                           "di cassa."),
                            mb::OKOnly + mb::Exclamation);
                    esito = rdc::TimeOut;
                    return;
                }
                AttesaRegCassa(10);
                // The only sign that the service has accepted the script is that the file is no
                // longer there.
                if (!QFile::exists(m_imp.fileComandi)) break;
            }
            CleanFileComandi();
            // A short pause in which an error file can appear before it is looked for.
            AttesaRegCassa(100);

            if (QFile::exists(m_imp.fileErrore)) {
                const auto dati = leggi(m_imp.fileErrore);
                if (!dati) {
                    problema = m_imp.fileErrore;
                    return;
                }
                QString e;
                for (const QString& r : righeFile(*dati))
                    e += r + kCrLf;
                // An error file without any lines counts as success.
                if (!e.isEmpty()) {
                    // During a return the error is only logged and shown as a warning, and the
                    // exchange goes on to report success. Outside a return the same text makes it
                    // fail.
                    if (!gResoInCorso) {
                        if (!f_silent) MsgBoxSistema(QStringLiteral("Errore ") + kCrLf + e, mb::OKOnly);
                        log(e);
                        esito = rdc::Fallito;
                        return;
                    }
                    if (!f_silent)
                        MsgBoxSistema(
                            QStringLiteral("Verificare che il reso sia stato correttamente prodotto sul "
                                           "registratore di cassa ed eventualmente effettuarlo "
                                           "manualmente"),
                            mb::OKOnly);
                    log(QStringLiteral("[RESO] ") + e);
                }
            }
            esito = rdc::Fatto;
            if (NomeRisposta.isEmpty()) return;
            log(QStringLiteral("...attesa risposta ") + NomeRisposta);
            // A separate wait with its own setting, begun only once the script has been taken. As
            // the test below uses > on whole seconds, 5 seconds become between 5 and 6.
            const QDateTime limite = adessoIntero().addSecs(m_imp.timeoutDownload);
            for (;;) {
                // Reading comes before the deadline test, so the file is tried at least once even
                // after a long delay.
                if (const auto dati = leggi(percorsoLocale(NomeRisposta))) {
                    for (const QString& r : righeFile(*dati))
                        Risposta += r + kCrLf;
                    return;
                }
                if (adessoIntero() > limite) {
                    esito = rdc::TimeOut;
                    return;
                }
                AttesaRegCassa(200);
            }
        }();
        if (problema.isEmpty()) return esito;
        // In silent mode there is no one to ask, so a file problem ends in Fallito at once.
        const int r = f_silent
                          ? mb::No
                          : MsgBoxSistema(QStringLiteral("Errore creando il file per Ditron Win ECR") +
                                              kCrLf + problema + kCrLf + QStringLiteral("Riprovo?"),
                                          mb::YesNo + mb::Question, QStringLiteral("Errore file Ditron"));
        if (r != mb::Yes) {
            CleanFileComandi();
            return rdc::Fallito;
        }
    }
}

// Sends one command as a script of its own. It throws away whatever m_buf has gathered, which is
// why Display and StampaDGFE look at the state before calling it.
int32_t DITRON_WinECR::singolo(const QString& corpo) {
    CleanFileComandi();
    m_buf.stato = Singolo;
    m_buf.corpo = corpo;
    QString r;
    return InviaFileComandi(QString(), r);
}

// --- identity and status ---

QString DITRON_WinECR::GetSerialNo() {
    // Stores the number without line breaks in m_matricola but returns the answer as it was read.
    // On failure m_matricola comes from the settings and the result is empty, which Query turns
    // into an error reply.
    const QString nome = QStringLiteral("MATRICOLA.TXT");
    m_buf.stato = Matricola;
    m_buf.corpo =
        QStringLiteral("INFO CODICE=1, FILE='") + valoreQuotato(percorsoServizio(nome)) + QLatin1Char('\'');
    QString risposta;
    if (InviaFileComandi(nome, risposta) != rdc::Fatto) {
        m_matricola = ini("MATRICOLART", "-----------");
        return {};
    }
    m_matricola = QString(risposta).remove(kCrLf).trimmed();
    return risposta;
}

bool DITRON_WinECR::IsRT() {
    const QString nome = QStringLiteral("STATORT%1.TXT").arg(gChiusuraDaFare);
    m_buf.stato = Singolo;
    m_buf.corpo = QStringLiteral("INFO CODICE=19, FILE='") + valoreQuotato(percorsoServizio(nome)) +
                  QLatin1Char('\'') + kCrLf;
    QString risposta;
    const int32_t esito = InviaFileComandi(nome, risposta);
    const double stato = Val(risposta.trimmed());
    // Status 1 to 6 counts as a yes. A failed exchange, 0, 7 or a text that does not start with a
    // number all give false.
    const bool rt = esito == rdc::Fatto && stato > 0 && stato < 7;
    if (m_matricola == kSenzaMatricola) GetSerialNo();
    return rt;
}

// Asks for the number of the receipt just sent. The file name carries the closure number: 42 gives
// LASTSCO42.TXT. A failure records eight zeros instead of leaving the previous receipt's number,
// and does not undo the success of the receipt itself.
void DITRON_WinECR::LeggiUltimoScontrino() {
    if (gRTAbilitato <= 0) return;
    CleanFileComandi();
    m_buf.stato = Singolo;
    const QString nome = QStringLiteral("LASTSCO%1.TXT").arg(gChiusuraDaFare);
    m_buf.corpo = QStringLiteral("INFO CODICE=10, FILE='") + valoreQuotato(percorsoServizio(nome)) +
                  QLatin1Char('\'') + kCrLf;
    QString risposta;
    if (InviaFileComandi(nome, risposta) != rdc::Fatto)
        ImpostaUltimoScontrino(QStringLiteral("00000000"), m_matricola);
    else
        ImpostaUltimoScontrino(QString(risposta).remove(kCrLf).trimmed(), m_matricola);
}

QString DITRON_WinECR::Query(QString& Comando) {
    if (Comando == QLatin1String("MAT")) {
        const QString s = GetSerialNo();
        return s.isEmpty() ? QStringLiteral("MAT: ERR ERR NOT_SUPPORTED") : QStringLiteral("MAT: ") + s;
    }
    return DriverComune::Query(Comando);
}

// Skipped while a document is being gathered, because the check would wipe it. The Verifica state
// also makes ControllaFilePendente delete a leftover file without asking.
int32_t DITRON_WinECR::VerificaRegistratoreConnesso() {
    if (fNoTest || m_buf.stato != Niente) return rdc::Fatto;
    CleanFileComandi();
    m_buf.stato = Verifica;
    QString r;
    return InviaFileComandi(QString(), r);
}

// There is no port to hand out, and setCommObj ignores the one it is given.
SerialControl* DITRON_WinECR::CommObj() {
    return nullptr;
}

void DITRON_WinECR::setCommObj(SerialControl*) {}

// --- the receipt ---

int32_t DITRON_WinECR::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    QString lotteria;
    return InviaAperturaScontrino(NumeroScontrino, lotteria);
}

int32_t DITRON_WinECR::InviaAperturaScontrino(int32_t&, QString& CodiceLotteria) {
    // Must come before the reset and the first lines: reading the serial number is an exchange of
    // its own and leaves m_buf empty.
    if (m_matricola == kSenzaMatricola) GetSerialNo();
    CleanFileComandi();
    if (gModoRT) m_buf.corpo += righeLotteria(CodiceLotteria);
    m_buf.stato = Scontrino;
    return rdc::Fatto;
}

// Only adds to the script; nothing reaches the register until the closing call. A row is refused
// unless a receipt or a return has been opened, and its discount lines follow it directly.
int32_t DITRON_WinECR::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                                 Currency& ScontoValore, float& Sconto) {
    const QString descrizione = testoStampa(Descrizione);
    if (m_buf.stato != Scontrino && m_buf.stato != ResoProprio && m_buf.stato != ResoAltro)
        return rdc::Fallito;
    m_buf.corpo += rigaVendita(Qta, Prezzo, Reparto, descrizione) + righeScontoRiga(ScontoValore, Sconto);
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    m_buf.corpo += righeSubtotale(ScontoValore, Sconto);
    return rdc::Fatto;
}

// Payments are collected apart from the rows, in chiusura. A void or a return takes none, since
// InviaChiusuraScontrino puts a plain closing line there.
int32_t DITRON_WinECR::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    if (gResoInCorso || gAnnulloInCorso) return rdc::Fatto;
    m_buf.chiusura += rigaPagamento(Importo, TotType, TotNum, m_imp.creditoFull);
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaChiusuraScontrino(int32_t&) {
    if (gAnnulloInCorso || gResoInCorso) m_buf.chiusura = QStringLiteral("CHIUS") + kCrLf;
    // The flags go whatever the outcome, but after the exchange: an error
    // reported for a return's own script is the return warning.
    QString r;
    int32_t esito = rdc::Fallito;
    // InviaFileComandi can throw. If gResoInCorso then stayed set, errors of the next receipt
    // would pass as mere return warnings.
    try {
        esito = InviaFileComandi(QString(), r);
    } catch (...) {
        gAnnulloInCorso = gResoInCorso = false;
        throw;
    }
    gAnnulloInCorso = false;
    gResoInCorso = false;
    // Runs with the flags already cleared, so an error in this query is treated as a failure and
    // not as a return warning.
    if (esito == rdc::Fatto) LeggiUltimoScontrino();
    return esito;
}

int32_t DITRON_WinECR::InviaAperturaScontrinoNF(int32_t&) {
    CleanFileComandi();
    m_buf.stato = NonFiscale;
    m_buf.corpo = QStringLiteral("nofis apri, solosco") + kCrLf;
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaChiusuraScontrinoNF(int32_t&) {
    // The cut command has to precede the line that closes the document.
    if (m_imp.taglioCarta) m_buf.corpo += QStringLiteral("nofis opz=17") + kCrLf;
    m_buf.corpo += QStringLiteral("nofis chiudi") + kCrLf;
    QString r;
    return InviaFileComandi(QString(), r);
}

// Text that is empty after cleaning adds no line and still counts as done. Receipts use a
// different command from non-fiscal documents.
int32_t DITRON_WinECR::InviaTesto(QString& Testo) {
    const QString t = testoStampa(Testo);
    if (t.isEmpty()) return rdc::Fatto;
    m_buf.corpo +=
        (m_buf.stato == Scontrino ? QStringLiteral("prmsg riga='") : QStringLiteral("nofis riga='")) +
        valoreQuotato(t) + QLatin1Char('\'') + kCrLf;
    return rdc::Fatto;
}

// Unlike testoStampa this keeps the case and does not cut to length. On a receipt the line goes to
// the attachment, on a non-fiscal document into the body.
int32_t DITRON_WinECR::InviaVarCourtesy(QString& Riga) {
    QString t = Riga;
    PulisciTestoStampante(t, m_imp.livelloPulizia, false);
    if (m_buf.stato == Scontrino)
        m_buf.allegato += QStringLiteral("alleg riga='") + valoreQuotato(t) + QLatin1Char('\'') + kCrLf;
    else if (m_buf.stato == NonFiscale)
        m_buf.corpo += QStringLiteral("nofis riga='") + valoreQuotato(t) + QLatin1Char('\'') + kCrLf;
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaCourtesy(QStringList&) {
    return rdc::NonSupportato;
}

int32_t DITRON_WinECR::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_buf.codiceFiscale = CodiceFiscale;
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaBarcodeEx(QString& BarcodeType, int16_t&, bool& BarcodeInChiaro,
                                      QString& Barcode) {
    const QString r = rigaBarcode(BarcodeType, BarcodeInChiaro, Barcode, m_buf.stato);
    // An empty row means the barcode cannot be expressed in the current state; m_buf is left as it
    // was.
    if (r.isEmpty()) return rdc::NonSupportato;
    if (m_buf.stato == Scontrino)
        m_buf.allegato += r;
    else if (m_buf.stato == NonFiscale)
        m_buf.corpo += r;
    return rdc::Fatto;
}

// With a document open the message joins its script and appears when that is sent; otherwise it
// goes out at once. It works on copies, so the caller's strings keep their text.
int32_t DITRON_WinECR::Display(QString& M1, QString& M2, int16_t& D) {
    QString a = M1, b = M2;
    PulisciTestoStampante(a, m_imp.livelloPulizia, m_imp.maiuscolo);
    PulisciTestoStampante(b, m_imp.livelloPulizia, m_imp.maiuscolo);
    const QString riga = rigaDisplay(a, b, D);
    if (documentoAperto(m_buf.stato)) {
        m_buf.corpo += riga + kCrLf;
        return rdc::Fatto;
    }
    return singolo(riga);
}

int32_t DITRON_WinECR::ClearDisplay() {
    QString a, b;
    int16_t d = 3;
    return Display(a, b, d);
}

// Sent at once when no document is open. Otherwise the command joins the script, because a
// separate exchange would empty the buffer and lose the document.
int32_t DITRON_WinECR::InviaAperturaCassetto() {
    if (m_buf.stato == Niente || m_buf.stato == Singolo) {
        m_buf.stato = Singolo;
        m_buf.corpo = QStringLiteral("inp term=TSAPCA");
        QString r;
        return InviaFileComandi(QString(), r);
    }
    m_buf.corpo += QStringLiteral("inp term=TSAPCA") + kCrLf;
    return rdc::Fatto;
}

int32_t DITRON_WinECR::InviaIntestazione(QStringList& Righe) {
    QStringList righe;
    for (QString r : Righe) {
        PulisciTestoStampante(r, m_imp.livelloPulizia, false);
        righe << r;
    }
    return singolo(righeIntestazione(righe));
}

int32_t DITRON_WinECR::InviaConferma() {
    return singolo(QStringLiteral("inp TERM=TSCONF"));
}

int32_t DITRON_WinECR::PaperEndResume() {
    return rdc::Fatto;
}

// --- reports and closure ---

int32_t DITRON_WinECR::InviaChiusuraFiscale() {
    CleanFileComandi();
    m_buf.stato = Singolo;
    const QStringList corpi =
        corpiChiusura(m_imp.modoChiusuraFiscale, m_imp.inviaChiusure, m_imp.tipoChiusuraG);
    // An empty list means that this mode leaves the closure to the cashier, who only gets a
    // notice; the result is still Fatto.
    if (corpi.isEmpty()) {
        AvvisoChiusuraManuale();
        return rdc::Fatto;
    }
    // The closure may keep the register busy for minutes: the cashier is told why.
    const AttesaRegistratore attesa;
    int32_t esito = rdc::Fatto;
    for (const QString& corpo : corpi) {
        // Each part is a script of its own and the next is sent only if this one succeeded.
        esito = singolo(corpo);
        if (esito != rdc::Fatto) break;
    }
    return esito;
}

int32_t DITRON_WinECR::InviaGiornaleIVA() {
    return singolo(QStringLiteral("report num=2") + kCrLf);
}

int32_t DITRON_WinECR::InviaRapportoTotali() {
    return singolo(QStringLiteral("report num=") + m_imp.tipoRapportoTotali + kCrLf);
}

// Refused while a document is open, since singolo would discard it. The old DGFE.txt is removed
// under its local path, while the script names the same file by the service's path. Success means
// the script was accepted without an error; the file itself is not awaited.
int32_t DITRON_WinECR::StampaDGFE(int32_t&, QDateTime& StartData, QDateTime& EndData, int32_t&, int32_t&) {
    if (m_buf.stato != Niente && m_buf.stato != Singolo) return kDocumentoAperto;
    QFile::remove(percorsoLocale(QStringLiteral("DGFE.txt")));
    return singolo(rigaDgfe(StartData.date(), EndData.date(), percorsoServizio(QStringLiteral("DGFE.txt"))));
}

int32_t DITRON_WinECR::ImpostaReparti(QStringList&) {
    return rdc::NonSupportato;
}

int32_t DITRON_WinECR::RistampaScontrino(QDateTime&, int16_t&) {
    return rdc::NonSupportato;
}

// --- voids and returns ---

int32_t DITRON_WinECR::AnnullaDocumento(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura, Currency&,
                                        QString&) {
    // Works in two halves: first queries that make the service write three text files, then the
    // voiding steps worked out from them.
    if (!gModoRT) return rdc::NonSupportato;
    const AttesaRegistratore attesa(
        QStringLiteral("Attesa annullamento documento"),
        QStringLiteral("Con questo Registratore Telematico l'operazione potrebbe richiedere molti secondi"));
    if (m_matricola == kSenzaMatricola) GetSerialNo();
    CleanFileComandi();
    // Created before the queries, as the service is told to write its answers there.
    QDir().mkpath(cartellaAnnulloLocale());
    // State and body are set anew for each step because every exchange ends with an empty m_buf.
    const auto passo = [this](const QString& corpo) {
        m_buf.stato = Annullo;
        m_buf.corpo = corpo;
        QString r;
        return InviaFileComandi(QString(), r);
    };
    const QStringList nomi = {QStringLiteral("iva.txt"), QStringLiteral("REPARTI.txt"),
                              QStringLiteral("scontrini.txt")};
    // Answers of an earlier void must not stand in for this one's.
    for (const QString& n : nomi)
        QFile::remove(cartellaAnnulloLocale() + n);
    for (const QString& domanda : domandeAnnullo(DataSco.date(), cartellaAnnullo(), separatoreServizio()))
        if (const int32_t e = passo(domanda); e != rdc::Fatto) return e;

    // No value means the file is missing or unreadable, which stops the void; an existing empty
    // file gives an empty list.
    const auto righe = [&](const QString& nome) -> std::optional<QStringList> {
        // The service may write the name in another case.
        const QDir dir(cartellaAnnulloLocale());
        for (const QString& f : dir.entryList(QDir::Files))
            if (f.compare(nome, Qt::CaseInsensitive) == 0)
                if (const auto dati = leggi(dir.filePath(f))) return righeFile(*dati);
        return std::nullopt;
    };
    const auto iva = righe(nomi[0]);
    const auto reparti = righe(nomi[1]);
    const auto giornale = righe(nomi[2]);
    // Up to the document lookup only queries have been sent, so each of these exits leaves before
    // any voiding step.
    if (!iva || !reparti || !giornale) return rdc::Fallito;
    auto tabella = leggiIva(*iva);
    if (!tabella || !assegnaReparti(*tabella, *reparti)) return rdc::Fallito;
    const auto documento = cercaDocumento(*giornale, *tabella, NumChiusura, NumSco);
    if (!documento) return rdc::Fallito;
    int32_t esito = rdc::Fatto;
    // The steps go out in order and the first failure stops the rest, returning its code.
    for (const QString& p : passiAnnullo(m_matricola, NumChiusura, NumSco, DataSco.date(), *documento))
        if ((esito = passo(p)) != rdc::Fatto) return esito;
    return esito;
}

// Opens a return: rows follow through InviaRiga, and InviaChiusuraScontrino sends everything and
// clears the flag set here.
int32_t DITRON_WinECR::InviaAperturaPraticaReso(QDateTime& DataSco, int16_t& NumSco, int16_t& NumChiusura,
                                                QString& LocMatricola) {
    if (!gModoRT) return rdc::NonSupportato;
    if (m_matricola == kSenzaMatricola) GetSerialNo();
    CleanFileComandi();
    // Set only after GetSerialNo, whose own errors would otherwise be passed over as return
    // warnings.
    gResoInCorso = true;
    // An empty serial number means the receipt came from this register, the same as passing its
    // own number; only a different one opens a return for another register.
    const bool altro = !LocMatricola.isEmpty() && LocMatricola != m_matricola;
    m_buf.corpo = aperturaReso(altro ? LocMatricola : m_matricola, NumChiusura, NumSco, DataSco.date());
    m_buf.stato = altro ? ResoAltro : ResoProprio;
    return rdc::Fatto;
}

} // namespace bn
