/*
 * Turns a path and a file kind into an open source, and holds the rules the readers share.
 * apriOrigine checks that the file exists and hands it to one of four openers, which return a
 * source or leave a message. The other functions keep the readers alike: how a value's kind is
 * told, how a sheet is named, matched and sorted, and how a serial number becomes a date. The
 * reading bounds are a single value for the whole process, so a change to them reaches sources
 * that are already open.
 */
#include "import/sources/Origine.h"

#include "import/sources/LettoriOrigine.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace bn::importa {

namespace {
// Built with the default bounds on first use; the getter and the setter both work on this one
// object.
LimitiOrigine& limiti() {
    static LimitiOrigine l;
    return l;
}
} // namespace

const LimitiOrigine& limitiOrigine() { return limiti(); }
void impostaLimitiOrigine(const LimitiOrigine& l) { limiti() = l; }

TipoValore tipoValore(const QVariant& valore) {
    if (!valore.isValid() || valore.isNull())
        return TipoValore::Null;
    switch (valore.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate: return TipoValore::Data;
    case QMetaType::QString: return TipoValore::Testo;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return TipoValore::Numero;
    default: return TipoValore::Testo;
    }
}

TipoFile tipoDaNome(const QString& percorso) {
    const QString est = QFileInfo(percorso).suffix().toLower();
    if (est == QLatin1String("mdb") || est == QLatin1String("accdb"))
        return TipoFile::Access;
    if (est == QLatin1String("xls") || est == QLatin1String("xlsx"))
        return TipoFile::Excel;
    return TipoFile::Testo;
}

std::unique_ptr<Origine> apriOrigine(const QString& percorso, TipoFile tipo, const FormatoTesto& formato,
                                     QString* errore) {
    QString err;
    std::unique_ptr<Origine> o;
    if (!QFileInfo(percorso).isFile()) {
        err = QStringLiteral("Il file ") + percorso + QStringLiteral(" non esiste o non è leggibile.");
    } else {
        switch (tipo) {
        case TipoFile::Access: o = apriAccess(percorso, err); break;
        case TipoFile::Excel:
            // The caller's kind decides that this is a workbook; the name only tells the two Excel
            // formats apart.
            o = percorso.right(4).compare(QLatin1String("XLSX"), Qt::CaseInsensitive) == 0 ? apriXlsx(percorso, err)
                                                                                           : apriXls(percorso, err);
            break;
        case TipoFile::Testo: o = apriTesto(percorso, formato, err); break;
        }
    }
    // A reader that fails without a message still leaves the caller something to show.
    if (!o && err.isEmpty())
        err = QStringLiteral("Impossibile leggere il file ") + percorso + QLatin1Char('.');
    if (errore)
        *errore = o ? QString() : err;
    return o;
}

QString nomeCatalogoFoglio(const QString& foglio) {
    const bool semplice = !foglio.isEmpty() && std::all_of(foglio.begin(), foglio.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_');
    });
    // An empty name is quoted too and gives "'$'".
    return semplice ? foglio + QLatin1Char('$') : QLatin1Char('\'') + foglio + QStringLiteral("$'");
}

bool nomeIndicaFoglio(const QString& richiesto, const QString& foglio) {
    const QString pieno = foglio + QLatin1Char('$');
    return richiesto.compare(pieno, Qt::CaseInsensitive) == 0 ||
           richiesto.compare(QLatin1Char('\'') + pieno + QLatin1Char('\''), Qt::CaseInsensitive) == 0;
}

void ordinaCatalogo(QStringList& nomi) {
    // A quoted name sorts by the name itself, not by its apostrophe.
    auto chiave = [](const QString& n) { return n.startsWith(QLatin1Char('\'')) ? n.mid(1) : n; };
    // Stable, so names that differ only in letter case keep the order they came in.
    std::stable_sort(nomi.begin(), nomi.end(), [&](const QString& a, const QString& b) {
        return chiave(a).compare(chiave(b), Qt::CaseInsensitive) < 0;
    });
}

QDateTime dataDaSeriale(double seriale, bool sistema1904) {
    const QDate base = sistema1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The floor keeps the time part positive before day zero: -0.25 is day -1 and 0.75, so 18:00
    // of 29 December 1899.
    double giorni = std::floor(seriale);
    // Milliseconds rounded so 0.5 is noon, not 11:59:59.999.
    qint64 ms = std::llround((seriale - giorni) * 86400000.0);
    ms = (ms + 500) / 1000 * 1000;
    // Rounding to the second can fill the day: 0.999999 gives 86399914 ms, then 86400000, which
    // QTime does not accept. It becomes midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        giorni += 1;
    }
    return QDateTime(base.addDays(static_cast<qint64>(giorni)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace bn::importa
