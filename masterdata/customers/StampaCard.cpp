/*
 * Prepares and prints a loyalty card. righeAziendaCard takes the company lines from the store's
 * row and the INI file, stampanteCard picks the output device, and stampaCard draws the card on it
 * at positions given in millimetres. A DatiCard carries the texts into the drawing, and nothing is
 * kept between calls.
 */
#include "masterdata/customers/StampaCard.h"

#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "masterdata/customers/CodiceCard.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace bn::clienti {
namespace {

// The bars of the card: a module a quarter of a millimetre wide, as tall as
// the two rows of the barcode font the card was designed with.
constexpr double kModuloMm = 0.25;
constexpr double kAltezzaBarreMm = 12;

} // namespace

// The list starts with three empty entries, so the indexed writes below stay in range when the
// store has no row or the read fails.
QStringList righeAziendaCard(db::Connection& conn, const QString& codPV) {
    QStringList righe{QString(), QString(), QString()};
    db::Recordset rs;
    if (db::ApriRecordset(rs, QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV = ?"), conn,
                          db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codPV}) &&
        !rs.eof()) {
        auto c = [&](const char* col) { return NzStr(rs.value(QString::fromLatin1(col)), QString()); };
        righe[0] = c("RAGIONESOCIALE") + QStringLiteral(" - ") + c("Indirizzo") + QStringLiteral(" - ") + c("CAP") +
                   QLatin1Char(' ') + c("CITTA");
        righe[1] = QStringLiteral("Tel: ") + c("Telefono") + QStringLiteral(" - Fax ") + c("FAX");
        righe[2] = QStringLiteral("web: ") + c("SITOWEB") + QStringLiteral(" - e-mail: ") + c("Email");
    }
    // n counts from 0 and the keys from 1: RIGA1 replaces righe[0], RIGA3 replaces righe[2]. An
    // empty key keeps the line built above.
    for (int n = 0; n < 3; ++n) {
        const QString riga = LeggiIni(QStringLiteral("RIGA%1").arg(n + 1), QString(), QStringLiteral("DATICARD"));
        if (!riga.isEmpty()) righe[n] = riga;
    }
    return righe;
}

std::unique_ptr<QPrinter> stampanteCard() {
    const QString nome = LeggiIni(QStringLiteral("CARDPRINTER"), QStringLiteral("Evolis Zenius"), QStringLiteral("CONFIG"));
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
        if (info.printerName() == nome) return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
}

bool stampaCard(QPrinter& printer, const DatiCard& dati, QString* errore) {
    printer.setPageOrientation(QPageLayout::Landscape);
    // Full page puts the origin at the paper's corner instead of the printable margin, so the
    // millimetres below count from the card's edge.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer)) {
        if (errore) *errore = QStringLiteral("La stampante %1 non è disponibile").arg(printer.printerName());
        return false;
    }
    // Device pixels per millimetre: at 300 dots per inch, 300 / 25.4 gives about 11.8.
    const double pxMm = printer.resolution() / 25.4;
    auto testo = [&](const QString& t, const QFont& font, double xMm, double yMm) {
        p.setFont(font);
        const QFontMetricsF fm(font, &printer);
        // drawText wants the baseline; adding the ascent makes yMm the top of the line.
        p.drawText(QPointF(xMm * pxMm, yMm * pxMm + fm.ascent()), t);
        return fm.height() / pxMm; // the next line, in millimetres
    };
    auto larghezzaMm = [&](const QString& t, const QFont& font) {
        return QFontMetricsF(font, &printer).horizontalAdvance(t) / pxMm;
    };

    const QString moduli = moduliCode128(simboliCode128b(services::trimBlanks(dati.card)));
    // No pen while the bars are drawn, since an outline would widen them.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A 1 is a bar one module wide, a 0 leaves a gap: module 4 starts at 5 + 4 * 0.25 = 6 mm.
    for (qsizetype i = 0; i < moduli.size(); ++i)
        if (moduli.at(i) == u'1')
            p.drawRect(QRectF((5 + i * kModuloMm) * pxMm, 20 * pxMm, kModuloMm * pxMm, kAltezzaBarreMm * pxMm));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);

    const QFont arial12(QStringLiteral("Arial"), 12);
    const QFont arial8(QStringLiteral("Arial"), 8);
    testo(dati.nome + QLatin1Char(' ') + dati.cognome, arial12, 3, 12);
    const double riga = testo(QStringLiteral("Tessera n."), arial12, 52, 25);
    testo(dati.card, arial12, 52, 25 + riga);
    double y = 40;
    // Each line is centred on 42 mm: one 30 mm wide starts at 42 - 15 = 27. Its height then moves
    // y down.
    for (const QString& r : dati.righeAzienda)
        y += testo(r, arial8, 42 - larghezzaMm(r, arial8) / 2, y);
    if (!p.end()) {
        if (errore) *errore = QStringLiteral("La stampa della card non è riuscita");
        return false;
    }
    return true;
}

} // namespace bn::clienti
