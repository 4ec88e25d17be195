/*
 * Follows a receipt after it was handed to the register program, by polling files on the calling
 * thread. CheckRDCSync is the main entry: depending on the RDCSYNC setting it waits for the result
 * file, which can report an error, or just for the lastsco file. raccogliLastSco then stores the
 * receipt number, closure and serial number in the program's globals and deletes the file, so that
 * the next document does not find old numbers. AttendiPresaScontrino watches the other direction,
 * until the exchange file has been taken.
 */
#include "register/ExchangeResults.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/StoreRecord.h"
#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/ReceiptDispatcher.h"
#include "register/RegisterConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace bn {

namespace {

// An answer file is a few short lines; anything beyond this is not read.
constexpr qint64 kMaxRisposta = 64 * 1024;

// The text names the buttons Riprova and Annulla, so it fits only a box with Retry and Cancel.
const QString& testoNonRisponde() {
    static const QString text =
        QStringLiteral("Tillbox2 non è attivo o non risponde.\r\n"
                       "Verificare che il registratore di cassa sia connesso, \r\n"
                       "che Tillbox2 sia aperto, avviato e non segnali errori\r\n"
                       "e premere 'Riprova' per ripetere l'emissione dello scontrino\r\n"
                       "oppure premere 'Annulla' per interrompere l'emissione dello "
                       "scontrino.");
    return text;
}
const QString kTitoloEmissione = QStringLiteral("Tavoro - Emissione scontrino");

QString impostazione(const QString& key, const QString& def) {
    return profileString(QStringLiteral("GENERALE"), key, def, trovaFile(gDataPath, cfg::kTavoroIni));
}

// The name is built again at each call and so follows gNumeroRDC: for register 2, "lastsco" and
// ".txt" give lastsco2.txt.
QString fileRisposta(const char* prefisso, const char* estensione) {
    return trovaFile(gDataPath, QString::fromLatin1(prefisso) + QString::number(gNumeroRDC) +
                                    QString::fromLatin1(estensione));
}
QString fileLastSco() {
    return fileRisposta("lastsco", ".txt");
}
QString fileResult() {
    return fileRisposta("RESULT", ".res");
}

// The lines of an answer file (CR, LF or CR LF end a line). Throws the
// run-time's file errors: 53 missing, 70 held by another program, 62 empty.
// `terminata` tells whether the last line has its line end.
QStringList leggiRighe(const QString& path, bool* terminata = nullptr) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Kept apart from the other failures because LeggiChiusura tries again on this error
        // alone.
        if (file.error() == QFileDevice::PermissionsError)
            throw RuntimeError::standard(err::PermissionDenied);
        if (!file.exists()) throw RuntimeError::standard(err::FileNotFound);
        throw RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file"));
    }
    const QString text = fromCp1252(file.read(kMaxRisposta));
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            // CR LF must count as one line end. Otherwise an empty line would follow the first
            // one, and lines.at(1) would no longer be the second line written.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            current += c;
        }
    }
    // Nothing left over means the text finished with a line end: "a\r\nb" gives false,
    // "a\r\nb\r\n" gives true, both with two lines.
    if (terminata) *terminata = current.isEmpty();
    if (!current.isEmpty()) lines << current;
    // A file that was created but not yet filled ends up here, so the callers that retry on an
    // error wait for its content.
    if (lines.isEmpty()) throw RuntimeError(62, QStringLiteral("Input oltre la fine del file"));
    return lines;
}

void pausa() {
    AttesaRegCassa(5, 0);
}

// Reads and deletes lastsco<n>.txt; the numbers are taken only for a
// document that was printed. True when they were taken.
bool raccogliLastSco(bool prendiNumeri) {
    bool presi = false;
    // The three readers below each open the file again, so it may be deleted only after the last
    // of them.
    if (AttendiLastSco() && prendiNumeri) {
        gNumeroUltimoScontrino = AttendiRisposta();
        gNumeroChiusura = LeggiChiusura();
        const QString matricola = LeggiLastSco();
        // A serial number that starts with "--" is stored as empty.
        gMatricolaRDC = matricola.startsWith(QLatin1String("--")) ? QString() : matricola;
        presi = true;
    }
    // Also done when the numbers were not wanted, so that those of a failed document are not taken
    // for the next one.
    QFile::remove(fileLastSco());
    return presi;
}

// The lines of RESULT<n>.res once it holds its result line, line end
// included; nothing while the register program is still writing it.
std::optional<QStringList> leggiRisultato(const QString& path, const QElapsedTimer& tempo) {
    for (;;) {
        try {
            bool terminata = false;
            QStringList lines = leggiRighe(path, &terminata);
            // A third line proves that the second is complete, so the line end is asked for only
            // when there are exactly two.
            if (lines.size() < 2 || (lines.size() == 2 && !terminata)) return std::nullopt;
            return lines;
        } catch (const RuntimeError&) {
            // The timer belongs to the caller, so the retries here use up the same waiting time
            // and do not extend it.
            if (!QFileInfo::exists(path) || tempo.elapsed() >= tempiScambio().attesaRisultato)
                return std::nullopt;
            pausa();
        }
    }
}

// Each round of the outer loop is one full waiting time. Retry in the box starts another with a
// fresh timer; any other answer returns false.
bool attesaSincronizzata() {
    bool risultato = false;
    for (;;) {
        MostraOccupato();
        QElapsedTimer tempo;
        tempo.start();
        while (tempo.elapsed() < tempiScambio().attesaRisultato) {
            // Keeps the windows painted, but also delivers user input, so other handlers can run
            // in the middle of this wait.
            QCoreApplication::processEvents();
            const QString res = fileResult();
            if (!QFileInfo::exists(res)) {
                pausa();
                continue;
            }
            const std::optional<QStringList> lines = leggiRisultato(res, tempo);
            if (!lines) {
                pausa();
                continue;
            }
            // The code is read from the eighth character of the second line: 0 there means done, 3
            // means failed.
            const bool errore = Val(lines->at(1).mid(7)) > 0;
            // The third line is the message for the operator. Without it the failure is only
            // returned, not shown.
            if (errore && lines->size() >= 3) {
                NascondiOccupato();
                MsgBoxSistema(lines->at(2), mb::OKOnly);
                MostraOccupato();
            }
            risultato = !errore;
            if (QFileInfo::exists(fileLastSco())) raccogliLastSco(!errore);
            // Removed once it has been used, since the next wait would otherwise take this old
            // result as its own.
            QFile::remove(fileResult());
            NascondiOccupato();
            return risultato;
        }
        NascondiOccupato();
        if (MsgBoxSistema(testoNonRisponde(), mb::RetryCancel, kTitoloEmissione) != mb::Retry) return false;
    }
}

// Here the arrival of the lastsco file counts as success. When the time runs out the answer is
// false, with no message to the operator.
bool attesaNonSincronizzata() {
    bool preso = false;
    QElapsedTimer tempo;
    tempo.start();
    while (tempo.elapsed() < tempiScambio().attesaRisultato) {
        if (QFileInfo::exists(fileLastSco())) {
            preso = raccogliLastSco(true);
            break;
        }
        pausa(); // the screen stays alive while the register program prints
    }
    NascondiOccupato();
    return preso;
}

} // namespace

bool CheckRDCSync() {
    try {
        // Only the exact text "1" selects the synchronised wait; a missing key or another value
        // takes the other one.
        if (impostazione(QStringLiteral("RDCSYNC"), QStringLiteral("0")) == QLatin1String("1"))
            return attesaSincronizzata();
        return attesaNonSincronizzata();
    } catch (const RuntimeError& e) {
        // The error may have come from the middle of a wait, with the busy sign still up, so it is
        // taken down before the box opens.
        NascondiOccupato();
        MsgBoxSistema(QStringLiteral("Errore ") + e.description() + QStringLiteral(" su CheckRDCSync"),
                      mb::OKOnly);
        return false;
    }
}

// The setting is in seconds, so "10" allows 10000 ms. The file is looked for before the time is
// checked, so even with "0" a file already there is found.
bool AttendiLastSco() {
    const double secondi =
        Val(impostazione(QStringLiteral("ATTESAFILENUMEROSCONTRINO"), QStringLiteral("10")));
    QElapsedTimer tempo;
    tempo.start();
    for (;;) {
        if (QFileInfo::exists(fileLastSco())) return true;
        AttesaRegCassa(10, 0);
        if (static_cast<double>(tempo.elapsed()) >= secondi * 1000.0) return false;
    }
}

int16_t AttendiRisposta() {
    const QString path = fileLastSco();
    if (!QFileInfo::exists(path)) return 0;
    QElapsedTimer tempo;
    tempo.start();
    QStringList lines;
    for (;;) {
        try {
            lines = leggiRighe(path);
            break;
        } catch (const RuntimeError&) {
            // Any read error is retried until the time is up; then the operator decides. Yes
            // starts the time again, anything else gives up with number 0.
            if (tempo.elapsed() < tempiScambio().attesaRilettura) {
                AttesaRegCassa(25, 0);
                continue;
            }
            if (MsgBoxSistema(QStringLiteral("Tillbox2 non risponde: attendo ancora?"), mb::YesNo) != mb::Yes)
                return 0;
            tempo.restart();
        }
    }
    const QString first = lines.at(0);
    // The first line holds two numbers of four digits, closure then receipt: "01230045" is receipt
    // 45 of closure 123. A line of another length gives 0, and 9999 still fits an int16_t.
    return first.size() == 8 ? CInt(Val(first.right(4))) : int16_t{0};
}

int32_t LeggiChiusura() {
    const QString path = fileLastSco();
    if (!QFileInfo::exists(path)) return 0;
    QElapsedTimer tempo;
    tempo.start();
    AttesaRegCassa(20, 0);
    for (;;) {
        try {
            const QString first = leggiRighe(path).at(0);
            return first.size() == 8 ? CLng(Val(first.left(4))) : 0;
        } catch (const RuntimeError& e) {
            // Only a file held by another program is worth waiting for. Other errors, and this one
            // once the time is up, are shown and give closure 0.
            if (e.number() == err::PermissionDenied && tempo.elapsed() < tempiScambio().attesaRilettura) {
                pausa();
                continue;
            }
            MsgBoxSistema(QStringLiteral("Errore ") + QString::number(e.number()) + QStringLiteral(" - ") +
                              e.description() + QStringLiteral(" in LeggiChiusura"),
                          mb::OKOnly);
            return 0;
        }
    }
}

// Read errors are not caught here; within the waits above they travel up to CheckRDCSync, which
// shows them. A file with a single line gives an empty text.
QString LeggiLastSco() {
    const QString path = fileLastSco();
    if (!QFileInfo::exists(path)) return {};
    const QStringList lines = leggiRighe(path);
    return lines.size() >= 2 ? lines.at(1) : QString();
}

bool AttendiPresaScontrino(int16_t NumeroRDC) {
    // The presence of this file switches the wait on; without it the receipt counts as taken at
    // once.
    if (!fileEsiste(gDataPath, QStringLiteral("attendiscontrino.txt"))) return true;
    for (;;) {
        QElapsedTimer tempo;
        tempo.start();
        while (tempo.elapsed() < tempiScambio().attesaRisultato) {
            // The register program has taken the receipt when the exchange file is gone. The file
            // is that of NumeroRDC, while the answer files above go by gNumeroRDC.
            if (!QFileInfo::exists(fileScambio(NumeroRDC))) return true;
            pausa();
        }
        // One more look after the time is up, so that a file taken during the last pause does not
        // bring up the box.
        if (!QFileInfo::exists(fileScambio(NumeroRDC))) return true;
        NascondiOccupato();
        if (MsgBoxSistema(testoNonRisponde(), mb::RetryCancel, kTitoloEmissione) != mb::Retry) return false;
    }
}

} // namespace bn
