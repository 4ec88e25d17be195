/*
 * Converts document rows to comma-separated text and back. Saving builds the whole text in memory
 * first, so a row that cannot be carried stops it before the file is written. Loading takes two
 * steps: leggiFileRighe parses the lines without touching the database, then righeDaFile looks up
 * descriptions and works out amounts that are missing or to be recalculated.
 */
#include "warehouse/FileRighe.h"

#include "base/FileWriter.h"
#include "base/Cp1252.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CostiGiacenze.h"

#include <QFile>

#include <cmath>

namespace bn {

QString testoNumeroFile(double v) {
    if (v == 0) return QStringLiteral("0");
    // Ten fixed decimals, then the zeros go: 1.5 becomes "1.5000000000", then "1.5". For 100 the
    // point stops the loop, so its own zeros stay and only the point is cut.
    QString t = QString::number(v, 'f', 10);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    // A tiny negative such as -0.00000000001 rounds to zero but keeps its sign.
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

double numeroFile(const QString& testo) {
    QString n;
    bool punto = false, cifre = false;
    for (const QChar ch : testo) {
        if (ch == QLatin1Char(' ')) continue;
        // A sign counts only at the start: "12-3" stops at the minus and gives 12.
        if ((ch == QLatin1Char('-') || ch == QLatin1Char('+')) && n.isEmpty()) {
            n += ch;
        } else if (ch.isDigit()) {
            n += ch;
            cifre = true;
        } else if (ch == QLatin1Char('.') && !punto) {
            n += ch;
            punto = true;
        } else {
            break;
        }
    }
    return cifre ? n.toDouble() : 0.0;
}

bool testoFileRighe(const std::vector<RigaDocumento>& righe, QByteArray& out, QString& errore) {
    out.clear();
    for (const RigaDocumento& r : righe) {
        // Fields are written without quotes, so a line break inside one would start a new row just
        // as a comma would start a new field.
        for (const QString& campo : {r.codice, r.spec1, r.spec2})
            if (campo.contains(QLatin1Char(',')) || campo.contains(QLatin1Char('\n')) ||
                campo.contains(QLatin1Char('\r'))) {
                errore = QStringLiteral("Il codice '%1' contiene una virgola: la lista righe non può contenerlo")
                             .arg(campo);
                return false;
            }
        const QStringList campi = {r.codice, r.spec1, r.spec2, testoNumeroFile(LeggiNumero(r.quantita)),
                                   testoNumeroFile(LeggiNumero(r.importo))};
        out += toCp1252(campi.join(QLatin1Char(','))) + "\r\n";
    }
    return true;
}

bool salvaFileRighe(const QString& percorso, const std::vector<RigaDocumento>& righe, QString& errore) {
    QByteArray testo;
    if (!testoFileRighe(righe, testo, errore)) return false;
    return writeWholeFile(percorso, testo, FileAccess::Default, &errore);
}

bool leggiFileRighe(const QString& percorso, std::vector<RigaFile>& righe, QString& errore) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        errore = f.errorString();
        return false;
    }
    while (!f.atEnd()) {
        // The 2 leaves room for the CR LF after a line of full length.
        QByteArray grezza = f.readLine(kLunghezzaMassimaRiga + 2);
        // No line feed before the end of the file means the read was cut at the limit; the last
        // line may lack one.
        if (!grezza.endsWith('\n') && !f.atEnd()) {
            errore = QStringLiteral("Riga troppo lunga nella lista righe");
            return false;
        }
        while (grezza.endsWith('\n') || grezza.endsWith('\r')) grezza.chop(1);
        if (grezza.isEmpty()) {
            errore = QStringLiteral("Riga vuota nella lista righe");
            return false;
        }
        const QStringList campi = fromCp1252(grezza).split(QLatin1Char(','));
        RigaFile r;
        r.codice = campi[0];
        if (campi.size() >= 2) r.spec1 = campi[1];
        if (campi.size() >= 3) r.spec2 = campi[2];
        // A field that is present but empty counts as 0, not as absent: "A1,,,1.5," has an amount
        // of 0, "A1,,,1.5" has none.
        if (campi.size() >= 4) r.quantita = numeroFile(campi[3]);
        if (campi.size() >= 5) r.importo = numeroFile(campi[4]);
        // Rows are added after whatever the caller's vector already holds.
        righe.push_back(r);
    }
    return true;
}

std::vector<RigaDocumento> righeDaFile(db::Connection& conn, const std::vector<RigaFile>& righe, bool arrivo,
                                       bool ricalcola, bool prezziCliente, const QString& formatoValuta) {
    std::vector<RigaDocumento> out;
    out.reserve(righe.size());
    for (const RigaFile& f : righe) {
        RigaDocumento r;
        r.codice = f.codice;
        r.descrizione = DescrizioneArticolo(conn, f.codice);
        r.desSpec1 = r.spec1 = f.spec1;
        r.desSpec2 = r.spec2 = f.spec2;
        // Two decimals at least; a third one typed is kept, never rounded.
        if (f.quantita) r.quantita = Format(*f.quantita, QStringLiteral("0.00########"));
        // Outside an arrival, ricalcola replaces only amounts the file gave; a line without one
        // stays empty.
        if (f.importo && !ricalcola) {
            r.importo = Format(*f.importo, formatoValuta);
        } else if (f.importo || arrivo) {
            QString codice = f.codice;
            // An arrival takes the average cost even when prezziCliente is set.
            const Currency v = !arrivo && prezziCliente ? PrezzoArticolo(conn, codice)
                                                        : CostoMedio(conn, f.codice, f.spec1, f.spec2, false, 0);
            r.importo = Format(v, formatoValuta);
        }
        out.push_back(r);
    }
    return out;
}

} // namespace bn
