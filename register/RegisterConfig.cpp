/*
 * Holds the register options as globals and fills them from two sources, the settings store and
 * TILLBOX2.INI. LeggiConfigRegCassa is meant to run before other code relies on them, and
 * SalvaConfigRegCassa writes back only the store's part. The rest are helpers on top of that
 * state: reading INI sections, mapping payment kinds to register totals, cleaning text, rounding
 * amounts, and waits and time-outs that follow the fast pace of the drivers when one is set. Event
 * reports go to one replaceable listener.
 */
#include "register/RegisterConfig.h"

#include "register/AscoltoEventi.h"

#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/SettingsCatalogue.h"
#include "core/SettingsStore.h"
#include "core/StoreRecord.h"
#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/SystemMessageBox.h"
#include "base/VbFormat.h"
#include "register/drivers/common/Attese.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>
#include <limits>

namespace bn {

// These starting values stay in force wherever a read fails: with an unusable PORT in the store, a
// first load leaves gPortIPRDC at 9100.
int16_t gModelloRDC = 0;
int16_t gPortaRDC = 0;
bool gLogRDC = true;
bool gNoTestRDC = false;
bool gConnessoRDC = false;
QString gIPRDC;
int32_t gPortIPRDC = 9100;
int16_t gTimeoutRDC = 5;
bool gAllow0PriceRDC = false;
bool gDontCloseRDC = false;
bool gAutoIgnoreRDC = false;
bool gAutoIgnoreErrGenericRDC = false;
int32_t gRitardoRigaRDC = 0;

int16_t gMAXTEXTLEN = 0;
int32_t gLeftMargin = 0;
std::array<int16_t, 11> gTotalizzatori{};
bool gAnnulloInCorso = false;
bool gResoInCorso = false;
QString gUltimoErroreRDC;
QString gLastChiusura;
int16_t gChiusuraDaFare = 0;

namespace {

const QString kConfig = QStringLiteral("CONFIG");

// One read that may fail on its own without stopping the others.
void leggi(const std::function<void()>& step) {
    try {
        step();
    } catch (const RuntimeError&) {
    }
}

int16_t numero16(const QString& text) {
    return CInt(Val(text));
}

// The register's TCP port: any port a network register may listen on.
bool portaValida(double porta) {
    return porta >= 1 && porta <= 65535;
}

QString testoPortaNonValida(const QString& valore) {
    return QStringLiteral("porta TCP del registratore non valida: ") + valore +
           QStringLiteral(" (ammessi i numeri da 1 a 65535)");
}

} // namespace

QString fileTillbox2() {
    return trovaFile(cartellaProgramma(), cfg::kTillbox2Ini);
}

// The store is read first, then the INI file. The switches compare with a capital "Y" exactly, so
// "y" or "1" in the store reads as false.
bool LeggiConfigRegCassa() {
    using namespace cfg;
    leggi([] { gModelloRDC = numero16(read(ECR::MODEL)); });
    leggi([] { gPortaRDC = numero16(read(ECR::COMPORT)); });
    leggi([] { gLogRDC = read(ECR::LOG) == QLatin1String("Y"); });
    leggi([] { gNoTestRDC = read(ECR::NOTEST) == QLatin1String("Y"); });
    leggi([] { gConnessoRDC = read(ECR::CONNECTED) == QLatin1String("Y"); });
    leggi([] { gIPRDC = read(ECR::IP); });
    leggi([] {
        const QString stored = read(ECR::PORT);
        const double porta = Val(stored);
        // CLng runs only on a number already known to be in range. Otherwise the operator sees the
        // stored text and the global keeps its earlier value.
        if (portaValida(porta))
            gPortIPRDC = CLng(porta);
        else
            MsgBoxSistema(testoPortaNonValida(stored.trimmed()), mb::OKOnly);
    });
    leggi([] {
        // Zero or a negative number would leave no time to answer, so "0" and "-3" both become 5.
        const int16_t t = numero16(IniRegCassa(QStringLiteral("TIMEOUT"), QStringLiteral("5"), kConfig));
        gTimeoutRDC = t <= 0 ? int16_t{5} : t;
    });
    leggi([] {
        gAllow0PriceRDC = Val(IniRegCassa(QStringLiteral("ALLOW_0_PRICE"), QStringLiteral("0"), kConfig)) > 0;
    });
    leggi([] {
        gDontCloseRDC = Val(IniRegCassa(QStringLiteral("DONT_CLOSE"), QStringLiteral("0"), kConfig)) > 0;
    });
    leggi([] {
        // Unlike the two options above, which accept any number over 0, this one and the next need
        // exactly 1: a value of 2 leaves them off.
        gAutoIgnoreRDC = Val(IniRegCassa(QStringLiteral("AUTOIGNORE"), QStringLiteral("0"), kConfig)) == 1;
    });
    leggi([] {
        gAutoIgnoreErrGenericRDC =
            Val(IniRegCassa(QStringLiteral("AUTOIGNORE_ERR_GENERIC"), QStringLiteral("0"), kConfig)) == 1;
    });
    leggi([] {
        // Read as 32 bits and not corrected when negative; AttesaRegCassa treats zero and negative
        // times as no wait.
        gRitardoRigaRDC = numeroIni(IniRegCassa(QStringLiteral("ROW_DELAY"), QStringLiteral("0"), kConfig));
    });
    return true;
}

// Saves the seven store values only; options from TILLBOX2.INI, such as the time-out, are not
// written anywhere.
bool SalvaConfigRegCassa() {
    using namespace cfg;
    const auto yn = [](bool v) { return v ? QStringLiteral("Y") : QStringLiteral("N"); };
    const auto num = [](int32_t v) { return Str(static_cast<double>(v)); };
    try {
        if (!portaValida(gPortIPRDC))
            throw RuntimeError(380, testoPortaNonValida(QString::number(gPortIPRDC)));
        const std::pair<const UserKey*, QString> values[] = {
            {&ECR::MODEL, num(gModelloRDC)}, {&ECR::COMPORT, num(gPortaRDC)},     {&ECR::LOG, yn(gLogRDC)},
            {&ECR::NOTEST, yn(gNoTestRDC)},  {&ECR::CONNECTED, yn(gConnessoRDC)}, {&ECR::IP, gIPRDC},
            {&ECR::PORT, num(gPortIPRDC)}};
        // Written one by one with no rollback: if CONNECTED fails, MODEL, COMPORT, LOG and NOTEST
        // already hold their new values while IP and PORT keep the old ones.
        for (const auto& [key, value] : values) {
            if (!write(*key, value))
                throw RuntimeError(75, QStringLiteral("Errore di accesso al percorso/file"));
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("error saving ecr config"));
        return false;
    }
    return true;
}

// The file is located again at each call, so nothing here caches the path or the values.
QString IniRegCassa(const QString& key, const QString& def, const QString& section) {
    return profileString(section, key, def, fileTillbox2(), kIniBufferLength);
}

int32_t numeroIni(const QString& text) {
    return CLng(Val(text));
}

QString SezioneIni::testo(const char* key, const char* def) const {
    return IniRegCassa(QString::fromLatin1(key), QString::fromLatin1(def), sezione);
}

void SezioneIni::numero(const char* key, const char* def, int16_t& campo) const {
    try {
        const int32_t n = numeroIni(testo(key, def));
        // The conversion is done in 32 bits first: 40000 converts and is then dropped by this
        // test, while a number too big even for 32 bits ends in the catch. Both leave campo
        // untouched.
        if (n >= std::numeric_limits<int16_t>::min() && n <= std::numeric_limits<int16_t>::max())
            campo = static_cast<int16_t>(n);
    } catch (const RuntimeError&) {
    }
}

// Reads entries of the form NAME:number separated by "|". Names are compared whole, after trimming
// and upper-casing, and unknown ones are ignored. Two kinds may share one register total: the
// default map gives 5 to both NONPAGATO and CM.
void MappaTotalizzatori(int16_t modello, QString mappa) {
    if (mappa.isEmpty())
        mappa = IniRegCassa(
            QStringLiteral("TOTALIZZATORI"),
            QStringLiteral("CONTANTE:1|ASSEGNI:2|BANCOMAT:3|CARTE:4|NONPAGATO:5|CM:5|CS:6|CF:7|SN:8|TK:9"),
            QString::number(modello));
    // SP and TK fill the same slot, so when a map names both, the later entry wins.
    static const std::pair<const char*, int> posti[] = {{"CONTANTE", totalizzatore::Contante},
                                                        {"ASSEGNI", totalizzatore::Assegni},
                                                        {"BANCOMAT", totalizzatore::Bancomat},
                                                        {"NONPAGATO", totalizzatore::NonPagato},
                                                        {"CARTE", totalizzatore::Carte},
                                                        {"CM", totalizzatore::CM},
                                                        {"CS", totalizzatore::CS},
                                                        {"CF", totalizzatore::CF},
                                                        {"SN", totalizzatore::SN},
                                                        {"TK", totalizzatore::TK},
                                                        {"SP", totalizzatore::TK}};
    // Clearing first means a kind the new map leaves out ends at 0 and does not keep the total of
    // the previous model.
    for (int i = 0; i < 10; ++i)
        gTotalizzatori[static_cast<size_t>(i)] = 0;
    for (const QString& part : mappa.split(QLatin1Char('|'))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        // Skips an entry without a colon, including the empty piece that "||" produces. Pieces
        // after a second colon are ignored.
        if (pieces.size() < 2) continue;
        const QString name = pieces[0].trimmed().toUpper();
        for (const auto& [slotName, slot] : posti) {
            if (name != QLatin1String(slotName)) continue;
            try {
                gTotalizzatori[static_cast<size_t>(slot)] = numero16(pieces[1]);
            } catch (const RuntimeError&) {
            }
        }
    }
}

// Level 1 keeps accents, signs and punctuation, 2 accents and signs, 3 signs and punctuation, 4 to
// 8 signs only, and above 8 none of them. Each character gives exactly one character, so inner
// blanks are not merged: "Caffè & tè" at level 4 becomes "Caffe   te" with three blanks. The
// cleaned text is only returned; the argument receives just the trimming.
QString PulisciTestoStampante(QString& testo, int16_t modo, bool maiuscolo) {
    testo = testo.trimmed();
    if (testo.isEmpty() || modo == 0) return testo;
    const bool keepAccents = modo == 1 || modo == 2;
    const bool keepSigns = modo <= 8;
    const bool keepPunctuation = modo == 1 || modo == 3;
    static const QString signs = QStringLiteral(";:-_+*)(=/");
    static const QString punctuation = QStringLiteral("!,'?^&%$£\"|\\><");
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.') {
            out += c;
        } else if (u == u'é' || u == u'è') {
            out += keepAccents ? c : QChar(u'e');
        } else if (u == u'ò') {
            out += keepAccents ? c : QChar(u'o');
        } else if (u == u'ù') {
            out += keepAccents ? c : QChar(u'u');
        } else if (u == u'ì') {
            out += keepAccents ? c : QChar(u'i');
        } else if (signs.contains(c)) {
            out += keepSigns ? c : QChar(u' ');
        } else if (punctuation.contains(c)) {
            out += keepPunctuation ? c : QChar(u' ');
        } else {
            // Whatever no branch above knows, such as a tab or "€", turns into a blank and is not
            // dropped, so the words around it stay apart.
            out += QChar(u' ');
        }
    }
    out = out.trimmed();
    // Upper-casing has to come after the filter: done earlier it would turn "é" into "É", which no
    // branch keeps, and the letter would be lost.
    return maiuscolo ? out.toUpper() : out;
}

// Works on whole ticks of 1/10000, so no floating-point error enters. For 2.345 at 2 decimals:
// 23450 ticks, factor 100, quotient 234, remainder 50; twice 50 reaches 100, so the result is 235
// * 100 ticks, 2.35. With -2.345 quotient and remainder are negative and the step goes to -2.35.
// Negative decimals count as 0, and 4 or more return the amount unchanged.
Currency ArrotondaDecimali(Currency importo, int16_t decimali) {
    const int d = decimali < 0 ? 0 : decimali;
    if (d >= 4) return importo;
    int64_t factor = 1;
    for (int i = d; i < 4; ++i)
        factor *= 10;
    const int64_t ticks = importo.ticks();
    int64_t q = ticks / factor;
    const int64_t r = ticks % factor;
    if (2 * (r < 0 ? -r : r) >= factor) q += ticks < 0 ? -1 : 1;
    return Currency::fromTicks(q * factor);
}

void AttesaRegCassa(double centesimi, int16_t senzaEventi) {
    auto ms = static_cast<qint64>(std::llround(centesimi * 10.0));
    const bool events = senzaEventi == 0 && QCoreApplication::instance() != nullptr;
    // At the fast pace the clock moves by the full wait while the real wait is cut to realeMs at
    // most, so code that measures time by Clock still sees the whole wait pass.
    if (const auto& rapido = driver::ritmoRapido(); rapido && ms > 0) {
        driver::attendiQuiete();
        Clock::advance(ms);
        ms = std::min<qint64>(ms, rapido->realeMs);
    }
    // A zero wait still lets pending events run once, which makes it usable as a plain yield.
    if (ms <= 0) {
        if (events) QCoreApplication::processEvents();
        return;
    }
    if (!events) {
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // Other slots run inside this loop, so a caller must expect shared state to have changed when
    // the wait returns. Pass senzaEventi to rule that out.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Example over midnight: start 86390 and 20 seconds give an end of 86410, that is 10 seconds into
// the new day. At 86395 and at 5 it is still running, at 11 it has run out. At the exact end it
// has not run out yet.
bool TimeoutScaduto(float inizio, float secondi) {
    // Each call moves the clock on by passoMs, so a loop that only polls this function still gets
    // nearer to its time-out.
    if (const auto& rapido = driver::ritmoRapido()) {
        driver::attendiQuiete();
        Clock::advance(rapido->passoMs);
    }
    const double adesso = Clock::secondsSinceMidnight();
    const double fine = static_cast<double>(inizio) + static_cast<double>(secondi);
    if (fine >= 86400.0) {
        // Still before midnight; the moment it starts counts too.
        if (adesso >= inizio) return false;
        return !(fine - 86400.0 >= adesso);
    }
    if (adesso < inizio) return true; // midnight has passed
    return adesso > fine;
}

// "0012-0345" gives closure 12 and receipt 345. Below eight characters the two parts overlap: "57"
// sets both numbers to 57.
void ImpostaUltimoScontrino(const QString& riferimento, const QString& matricola) {
    gNumeroChiusura = CLng(Val(riferimento.left(4)));
    gNumeroUltimoScontrino = CLng(Val(riferimento.right(4)));
    gMatricolaRDC = matricola;
}

void AvvisoChiusuraManuale() {
    MsgBoxSistema(QStringLiteral("Effettuare manualmente la chiusura fiscale sul registratore"), mb::OKOnly);
}

namespace {
AscoltoEventi& ascoltoEventi() {
    static AscoltoEventi ascolto;
    return ascolto;
}
} // namespace

// Hands back the listener that was installed, so the caller can put it back afterwards.
AscoltoEventi impostaAscoltoEventi(AscoltoEventi ascolto) {
    return std::exchange(ascoltoEventi(), std::move(ascolto));
}

void SegnalaEvento(int16_t livello, const QString& messaggio) {
    if (const AscoltoEventi& a = ascoltoEventi()) a(livello, messaggio);
}
void SegnalaTesto(const QString&) {}

} // namespace bn
