/*
 * Turns the register operations into lines of text, 40 columns wide for captions and amounts, and
 * prints them as one job. An opening calls apri, which empties the document and writes the header;
 * rows, subtotals and payments then append to m_righe while m_totale, m_righeAperte and
 * m_pagamenti keep the figures beside the text. The closing hands the lines to stampa, and a
 * fiscal receipt passes its amounts to the day totals after the job has succeeded. Reports and the
 * fiscal closure go through the same apri and m_righe, so they must not be called between the
 * opening and the closing of a receipt.
 */
#include "register/drivers/lineprinter/LINEPRINTER.h"

#include "core/FileLookup.h"
#include "core/LogHelpers.h"
#include "base/Clock.h"
#include "base/VbFormat.h"
#include "register/RegisterConfig.h"
#include "register/drivers/demo/TotaliDemo.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace bn {

namespace {

const QString kSezione = QStringLiteral("999");

QString euro(Currency v) {
    return Format(v, QStringLiteral("#,##0.00"));
}

// Pads on the left only, with half of the free columns rounded down: a title of 9 characters gets
// (40 - 9) / 2 = 15 spaces. Longer text is cut to 40 first, so the count of spaces cannot go below
// 0.
QString centrata(const QString& text) {
    const QString cut = text.left(LINEPRINTER::kLarghezza);
    return QString((LINEPRINTER::kLarghezza - cut.size()) / 2, u' ') + cut;
}

// A known code wins and the number is then ignored. With no type the number names the payment, so
// 3 gives "PAGAMENTO 3"; an unlisted code is printed after "NON PAGATO".
QString nomePagamento(const QString& tipo, int16_t numero) {
    static const std::pair<const char*, const char*> nomi[] = {
        {"C", "CONTANTI"}, {"R", "CARTA DI CREDITO"}, {"B", "BANCOMAT"},       {"N", "CREDITO"},
        {"A", "ASSEGNI"},  {"P", "BUONI PASTO"},      {"S", "CARTA PREPAGATA"}};
    for (const auto& [code, name] : nomi) {
        if (tipo == QLatin1String(code)) return QString::fromLatin1(name);
    }
    return tipo.isEmpty() ? QStringLiteral("PAGAMENTO %1").arg(numero) : QStringLiteral("NON PAGATO ") + tipo;
}

} // namespace

LINEPRINTER::LINEPRINTER() {
    gDebugRegCassa =
        IniRegCassa(QStringLiteral("DEBUG"), QStringLiteral("0"), kSezione) == QLatin1String("1");
}

LINEPRINTER::~LINEPRINTER() = default;

// The amount is kept whole and the caption gives way, cut so that at least one space stays between
// them. "TOTALE" with a five-character amount such as 12.50 gets 40 - 6 - 5 = 29 spaces.
QString LINEPRINTER::rigaImporto(const QString& didascalia, Currency importo) {
    const QString amount = euro(importo);
    const QString caption = didascalia.left(kLarghezza - amount.size() - 1);
    return caption + QString(kLarghezza - caption.size() - amount.size(), u' ') + amount;
}

// Nothing is returned here, so the method relies on nonOfferta to leave it; the same holds for
// InviaAperturaPraticaReso.
int32_t LINEPRINTER::AnnullaDocumento(QDateTime&, int16_t&, int16_t&, Currency&, QString&) {
    nonOfferta("AnnullaDocumento");
}

int32_t LINEPRINTER::InviaAperturaPraticaReso(QDateTime&, int16_t&, int16_t&, QString&) {
    nonOfferta("InviaAperturaPraticaReso");
}

// Clears what an earlier document left, printed or not, so text and figures start together. With
// fiscale false, its default, the closing adds no amounts to the day. The number set by the
// opening methods is not touched here.
void LINEPRINTER::apri(const QString& titolo, bool fiscale) {
    m_righe.clear();
    m_totale = Currency();
    m_totaleStampato = false;
    m_fiscale = fiscale;
    m_righeAperte.clear();
    m_pagamenti.clear();
    m_pagato = Currency();
    for (const QString& r : totali_demo::intestazione())
        m_righe << centrata(r);
    m_righe << QString() << centrata(titolo) << QString();
}

// The header is stored, not printed: apri reads it when a document opens, so one already open
// keeps the lines it began with.
int32_t LINEPRINTER::InviaIntestazione(QStringList& Righe) {
    totali_demo::salvaIntestazione(Righe);
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaAperturaScontrino(int32_t& NumeroScontrino) {
    m_numeroAperto = NumeroScontrino;
    apri(QStringLiteral("SCONTRINO"), true);
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaAperturaScontrinoNF(int32_t&) {
    m_numeroAperto = 0;
    apri(QStringLiteral("DOCUMENTO NON FISCALE"));
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaRiga(float& Qta, Currency& Prezzo, int16_t& Reparto, QString& Descrizione,
                               Currency& ScontoValore, float& Sconto) {
    // The percentage comes with the drivers' sign: above 0 a discount, below
    // 0 a surcharge; the row is taken to the cent as the till takes it.
    const Currency importo = totali_demo::importoRiga(Qta, Prezzo, ScontoValore, Sconto);
    m_totale += importo;
    // Kept beside the text because the day totals are by department, and a later subtotal discount
    // still has to change these amounts.
    m_righeAperte.push_back({Reparto, importo});
    // The prefix is added before the cut, so on a long description it is the end that is lost, not
    // the word STORNO.
    m_righe << (Qta < 0 ? QStringLiteral("STORNO ") + Descrizione : Descrizione).left(kLarghezza);
    m_righe << rigaImporto(QStringLiteral("  ") + CStr(Qta) + QStringLiteral(" x ") + euro(Prezzo), importo);
    // These lines only inform: Sconto has already gone into importo, and m_totale is not changed
    // again.
    if (Sconto > 0) m_righe << QStringLiteral("  SCONTO ") + CStr(Sconto) + u'%';
    if (Sconto < 0) m_righe << QStringLiteral("  MAGGIORAZIONE ") + CStr(-Sconto) + u'%';
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaSubtotale(Currency& ScontoValore, float& Sconto) {
    // Above 0 a discount, below 0 a surcharge; it lowers the departments of
    // the rows before it.
    const Currency variazione =
        -ScontoValore - ArrotondaDecimali(m_totale * (static_cast<double>(Sconto) / 100.0), 2);
    m_totale += variazione;
    totali_demo::ripartisci(m_righeAperte, variazione);
    if (!ScontoValore.isZero()) m_righe << rigaImporto(QStringLiteral("SCONTO"), -ScontoValore);
    m_righe << rigaImporto(QStringLiteral("SUBTOTALE"), m_totale);
    return rdc::Fatto;
}

// Both the first payment and the closing call this. The flag keeps the total to one line, and a
// receipt closed without payments still shows it.
void LINEPRINTER::totale() {
    if (m_totaleStampato) return;
    m_righe << QString(kLarghezza, u'-') << rigaImporto(QStringLiteral("TOTALE"), m_totale);
    m_totaleStampato = true;
}

int32_t LINEPRINTER::InviaTotale(Currency& Importo, QString& TotType, int16_t& TotNum) {
    totale();
    // An amount of 0 or less pays whatever is still due, as a register does.
    Currency pagato = Importo;
    // With 10.00 due and 4.00 already paid, an amount of 0 becomes 6.00. If the payments already
    // exceed the total the difference is negative, and 0.00 is recorded instead.
    if (!(Importo > Currency())) {
        pagato = m_totale - m_pagato;
        if (pagato < Currency()) pagato = Currency();
    }
    m_pagato += pagato;
    m_pagamenti.push_back({TotType, TotNum, pagato});
    m_righe << rigaImporto(nomePagamento(TotType, TotNum), pagato);
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaCodiceFiscale(QString& CodiceFiscale) {
    m_righe << QStringLiteral("C.F. ") + CodiceFiscale;
    return rdc::Fatto;
}

int32_t LINEPRINTER::InviaTesto(QString& Testo) {
    m_righe << Testo.left(kLarghezza);
    return rdc::Fatto;
}

// The number is the caller's if above 0, else the one given at the opening, else the last
// receipt's plus one. The open receipt is dropped whatever the outcome, so after a failed print it
// has to be sent again from its opening.
int32_t LINEPRINTER::InviaChiusuraScontrino(int32_t& NumeroScontrino) {
    int32_t numero = NumeroScontrino > 0 ? NumeroScontrino : m_numeroAperto;
    if (numero <= 0) numero = totali_demo::ultimoScontrino() + 1;
    const int32_t chiusura = totali_demo::numeroChiusura();
    totale();
    // The change leaves the drawer in cash.
    Currency resto;
    if (m_totale >= Currency() && m_pagato > m_totale) {
        resto = m_pagato - m_totale;
        m_righe << rigaImporto(QStringLiteral("RESTO"), resto);
    }
    m_righe << QString();
    m_righe << Format(Clock::now(), QStringLiteral("dd/mm/yyyy hh:nn")) +
                   QStringLiteral("   SCONTRINO N. %1").arg(numero);
    const int32_t esito = stampa(m_righe);
    // A receipt the printer did not print takes no number and is not in the
    // day totals; the day's cash is what stayed in the drawer.
    if (esito == rdc::Fatto) {
        // Its number and amounts reach the day in one write.
        totali_demo::Apporti apporti;
        if (m_fiscale) {
            for (const auto& [reparto, importo] : m_righeAperte)
                apporti[totali_demo::chiaveReparto(reparto)] += importo;
            for (const Pagamento& p : m_pagamenti)
                apporti[totali_demo::chiavePagamento(p.tipo, p.numero)] += p.importo;
            // Payments are recorded as handed over, so the change comes off cash even when another
            // means was used. For a total of 10.00 paid with 20.00 in cash, the day gets 20.00 -
            // 10.00 = 10.00.
            if (!resto.isZero()) apporti[totali_demo::chiavePagamento(QStringLiteral("C"), 0)] -= resto;
        }
        totali_demo::registraScontrino(numero, chiusura, apporti, false);
        // Closure and receipt number make one string of two four-digit halves: closure 12 and
        // receipt 7 give "00120007".
        ImpostaUltimoScontrino(
            Format(chiusura, QStringLiteral("0000")) + Format(numero, QStringLiteral("0000")), GetSerialNo());
    }
    m_numeroAperto = 0;
    m_righeAperte.clear();
    m_pagamenti.clear();
    m_pagato = Currency();
    return esito;
}

int32_t LINEPRINTER::InviaChiusuraScontrinoNF(int32_t&) {
    return stampa(m_righe);
}

int32_t LINEPRINTER::InviaRapportoTotali() {
    apri(QStringLiteral("RAPPORTO TOTALI"));
    m_righe << totali_demo::righeRapporto();
    return stampa(m_righe);
}

int32_t LINEPRINTER::InviaGiornaleIVA() {
    apri(QStringLiteral("GIORNALE IVA"));
    for (int r = 0; r < 20; ++r) {
        if (const Currency v = totali_demo::reparto(r); !v.isZero())
            m_righe << rigaImporto(QStringLiteral("REPARTO %1").arg(r), v);
    }
    return stampa(m_righe);
}

int32_t LINEPRINTER::InviaChiusuraFiscale() {
    apri(QStringLiteral("CHIUSURA FISCALE N. %1").arg(totali_demo::numeroChiusura()));
    m_righe << totali_demo::righeRapporto();
    const int32_t esito = stampa(m_righe);
    // The day is closed after its report has printed; on a failed print this step is skipped and
    // the closure can be asked for again.
    if (esito == rdc::Fatto) totali_demo::chiusuraFiscale();
    return esito;
}

int32_t LINEPRINTER::stampa(const QStringList& righe) {
    // Kept before the printer is tried, so UltimoDocumento also shows a document whose printing
    // failed.
    m_ultimo = righe;
    const QString destinazione = IniRegCassa(QStringLiteral("PRINTER"), QString(), kSezione).trimmed();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Banconova"));
    if (destinazione.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir::isAbsolutePath(destinazione)
                                      ? destinazione
                                      : cartellaProgramma() + QLatin1Char('/') + destinazione);
    } else {
        const QPrinterInfo info =
            destinazione.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(destinazione);
        // A configured name that matches no printer ends here with an error; the job does not fall
        // back to the default printer.
        if (info.isNull()) {
            gUltimoErroreRDC = QStringLiteral("Stampante non disponibile");
            return rdc::Fallito;
        }
        printer.setPrinterName(info.printerName());
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        gUltimoErroreRDC = QStringLiteral("Stampante non disponibile");
        return rdc::Fallito;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    // Taken from the painter once it is active on the printer, so the measures are in the same
    // device pixels as the page height. y is the baseline of the text, which is why a page starts
    // at the ascent and not at 0.
    const QFontMetrics metrics = painter.fontMetrics();
    int y = metrics.ascent();
    for (const QString& line : righe) {
        if (y > page.height()) {
            printer.newPage();
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    // Ending the painter finishes the job, and its result decides whether the callers may count
    // the document as printed.
    return painter.end() ? rdc::Fatto : rdc::Fallito;
}

} // namespace bn
