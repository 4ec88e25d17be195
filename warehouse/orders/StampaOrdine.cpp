/*
 * Puts an order on paper in one of two ways. The general way hands named texts to a report
 * control, whose signals ask for the head, each body line and the last tail while the report runs.
 * The other computes where single characters fall on a preprinted form and then paints them over
 * its picture, so the layout can be examined without a printer. Amounts arrive as the texts the
 * list shows and are read back into numbers before they are multiplied or formatted.
 */
#include "warehouse/orders/StampaOrdine.h"

#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/vistora/VantuPreview.h"
#include "core/CommonHelpers.h"
#include "core/IniFile.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "widgets/PrintFonts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace bn::ordini {

namespace {

// Trims only the ends: an empty part in the middle still leaves its blank, so "Via Roma", "" and
// "Torino" come out with two blanks between them.
QString unisci(const QStringList& parti) {
    return parti.join(QLatin1Char(' ')).trimmed();
}

} // namespace

// Collects the head in two independent reads, each with its own catch, so a failure in one doesn't
// cost the fields of the other. A field that is not added here is not set on the report at all,
// which differs from setting it to an empty text.
CampiStampa campiTestata(db::Connection& conn, TipoOrdine tipo, const QString& id) {
    CampiStampa c;
    try {
        db::Recordset n;
        n.open(QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV=?"), conn, db::cursortype::ForwardOnly,
               db::locktype::ReadOnly, {gCodPV});
        if (!n.eof()) {
            auto t = [&](const char* col) { return n.text(QString::fromLatin1(col)); };
            c.emplace_back(QStringLiteral("RAGIONESOCIALEAZIENDA"), t("RAGIONESOCIALE"));
            c.emplace_back(QStringLiteral("MARCHIOAZIENDA"), t("RIGAMARCHIO"));
            c.emplace_back(QStringLiteral("INDIRIZZOCAPCITTAAZIENDA"),
                           unisci({t("Indirizzo"), t("CAP"), t("CITTA")}));
            c.emplace_back(QStringLiteral("TELEFONOFAXAZIENDA"), unisci({t("Telefono"), t("FAX")}));
            c.emplace_back(QStringLiteral("PARTITAIVAAZIENDA"), t("PARTITAIVA"));
            c.emplace_back(QStringLiteral("MAILSITOAZIENDA"), unisci({t("Email"), t("SITOWEB")}));
            c.emplace_back(QStringLiteral("ULTIMARIGAAZIENDA"), t("RIGALIBERA"));
        }
    } catch (const RuntimeError&) {
        // The store's fields keep what the definition gives them.
    }
    // An order not yet stored has an empty id, which does not convert: the result then holds the
    // store's fields alone and no header is looked up.
    bool ok = false;
    const qlonglong numero = id.trimmed().toLongLong(&ok);
    if (!ok) return c;
    try {
        db::Recordset t;
        t.open(
            QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC=? AND TV_ID=?"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, tipoDocumento(tipo), numero});
        if (!t.eof()) {
            auto v = [&](const char* col) { return t.text(QString::fromLatin1(col)); };
            c.emplace_back(QStringLiteral("RAGSOC"), unisci({v("TV_COGNOME"), v("TV_NOME")}));
            c.emplace_back(QStringLiteral("INDIRIZZO"), v("TV_INDIRIZZO"));
            c.emplace_back(QStringLiteral("CAP"), v("TV_CAP"));
            c.emplace_back(QStringLiteral("CITTA"), v("TV_CITTA"));
            c.emplace_back(QStringLiteral("PROVINCIA"), v("TV_PROVINCIA"));
            c.emplace_back(QStringLiteral("NAZIONE"), v("TV_NAZIONE"));
            c.emplace_back(QStringLiteral("PARTIVA"), v("TV_CF_PIVA"));
            c.emplace_back(QStringLiteral("NUMORD"),
                           t.isNull(QStringLiteral("TV_NUMDOC"))
                               ? QString()
                               : QString::number(t.integer(QStringLiteral("TV_NUMDOC"))));
            const QDateTime d = t.dateTime(QStringLiteral("TV_DATDOC"));
            c.emplace_back(QStringLiteral("DATORD"), t.isNull(QStringLiteral("TV_DATDOC"))
                                                         ? QString()
                                                         : d.date().toString(QStringLiteral("dd/MM/yyyy")));
            c.emplace_back(QStringLiteral("PAGAMENTO"), v("TV_PAGAMENTO"));
        }
    } catch (const RuntimeError&) {
    }
    return c;
}

// The product is worked out from the shown texts and becomes Currency before formatting: an amount
// of 2.50 with a quantity of 3 gives 7.5, laid out by gFormatoValuta.
CampiStampa campiRiga(const RigaOrdine& r) {
    return {{QStringLiteral("CODART"), r.codice},
            {QStringLiteral("DESART"), unisci({r.descrizione, r.desSpec1, r.desSpec2})},
            {QStringLiteral("QUAART"), r.quantita},
            {QStringLiteral("IMPONUNI"), r.importo},
            {QStringLiteral("IMPONTOT"),
             Format(Currency::fromDouble(LeggiNumero(r.importo) * LeggiNumero(r.quantita)), gFormatoValuta)}};
}

CampiStampa campiPiede(const QString& totaleMostrato) {
    return {{QStringLiteral("TOTALE"),
             Format(Currency::fromDouble(LeggiNumero(totaleMostrato)), gFormatoValuta)}};
}

// The comparison is case-sensitive and comes first, so the ini file is read only for a key with
// that ending; without the setting the answer is no.
bool moduloLogista(const QString& chiaveFornitore) {
    return chiaveFornitore.right(7) == QLatin1String("LOGISTA") &&
           LeggiIni(QStringLiteral("MODULOLOGISTA"), QStringLiteral("0"), QStringLiteral("CONFIG")) ==
               QLatin1String("1");
}

// The three handlers below feed the report while PrintReport runs. They capture this call's locals
// by reference, so they must be gone before it returns.
bool stampaOrdine(db::Connection& conn, vistora::VantuPreview& preview, TipoOrdine tipo, const QString& id,
                  const std::vector<RigaOrdine>& righe, const QString& totaleMostrato) {
    if (righe.empty()) return false;
    const CampiStampa testa = campiTestata(conn, tipo, id);
    size_t riga = 0;
    auto imposta = [&](const CampiStampa& campi, vistora::Section* s) {
        for (const auto& [nome, valore] : campi)
            preview.SetModuloStampa(valore, nome, s);
    };
    // The head was read once, before printing; this handler only copies its values into the head
    // section it is given.
    const auto c1 = QObject::connect(
        &preview, &vistora::VantuPreview::BeforePrintStart,
        [&](std::shared_ptr<vistora::Head>& h, std::shared_ptr<vistora::Tail>&) { imposta(testa, h.get()); });
    const auto c2 = QObject::connect(&preview, &vistora::VantuPreview::BeforePrintBodyLine,
                                     [&](vistora::Body& b, bool& fine) {
                                         // With 3 rows the third call fills row index 2, moves the
                                         // counter to 3 and sets `fine`, so the last row is
                                         // printed and ends the body. The bounds test keeps a
                                         // further call from reading past the list.
                                         if (riga < righe.size()) imposta(campiRiga(righe[riga]), &b);
                                         ++riga;
                                         if (riga >= righe.size()) fine = true;
                                     });
    const auto c3 = QObject::connect(&preview, &vistora::VantuPreview::BeforePrintLastTail,
                                     [&](vistora::Tail& t) { imposta(campiPiede(totaleMostrato), &t); });
    preview.setDataPath(gDataPath);
    preview.setFile(gDataPath + (tipo == TipoOrdine::Fornitore ? QStringLiteral("ordine.mod")
                                                               : QStringLiteral("ordcli.mod")));
    preview.setShowPreview(false);
    const bool ok = preview.PrintReport();
    // The preview belongs to the caller and can print again; a handler left connected would then
    // use the dead locals of this call.
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QObject::disconnect(c3);
    return ok;
}

// Rows start at 60.5 mm and are 8.1 mm apart, counted in tenths to stay exact. Row 1 is 605, a
// half over an even 60, so 60; row 2 is 686, so 69; row 11 is 1415, a half over an odd 141, so
// 142.
int yRigaLogista(int r) {
    const int decimi = 605 + 81 * (r - 1);
    int mm = decimi / 10;
    const int resto = decimi % 10;
    if (resto > 5 || (resto == 5 && mm % 2 != 0)) ++mm;
    return mm;
}

ModuloLogista layoutLogista(const std::vector<RigaOrdine>& righe) {
    ModuloLogista m;
    const int n = static_cast<int>(righe.size());
    // Rounds up: 48 rows give 1 page, 49 give 2, none gives 0.
    m.pagine = (n + 47) / 48;
    // Blanks take no entry, so padding in the strings below costs nothing in the layout.
    auto posa = [&](int pagina, int x, int y, QChar c) {
        if (c != QLatin1Char(' ')) m.testi.push_back({pagina, x, y, QString(c)});
    };
    static const int codiceSx[] = {230, 295, 360, 425};
    static const int qtaSx[] = {530, 595, 660, 790, 855, 920};
    static const int codiceDx[] = {1170, 1235, 1300, 1365};
    static const int qtaDx[] = {1520, 1585, 1650, 1780, 1845, 1910};
    // Index 3 of the seven characters is the decimal separator and is skipped: 12.5 becomes "
    // 12.500", of which 1, 2, 5, 0 and 0 are placed.
    static const int qtaPos[] = {0, 1, 2, 4, 5, 6};
    float totale = 0;
    for (int i = 1; i <= n; ++i) {
        const int pagina = (i - 1) / 48;
        // The first row of each page also brings that page's number and the page count.
        if ((i - 1) % 48 == 0) {
            m.testi.push_back({pagina, 1870, 290, QStringLiteral(" ") + QString::number(pagina + 1)});
            m.testi.push_back({pagina, 1970, 290, QStringLiteral(" ") + QString::number(m.pagine)});
        }
        const RigaOrdine& r = righe[static_cast<size_t>(i - 1)];
        const double q = LeggiNumero(r.quantita);
        totale += static_cast<float>(q);
        // Row 25 of a page is the first of the right column: it takes the Y of row 1 and the
        // right-hand X tables.
        const int riga = (i - 1) % 48 + 1;
        const bool sinistra = riga <= 24;
        const int y = yRigaLogista(sinistra ? riga : riga - 24) * 10;
        // Exactly four characters are needed by the loop below: "12" gets two blanks in front,
        // "ABCDE" keeps "ABCD".
        const QString codice =
            r.codice.size() > 4 ? r.codice.left(4) : r.codice.rightJustified(4, QLatin1Char(' '));
        for (int k = 0; k < 4; ++k)
            posa(pagina, (sinistra ? codiceSx : codiceDx)[k], y, codice[k]);
        const QString qta = (QStringLiteral("       ") + Format(q, QStringLiteral("#0.000"))).right(7);
        for (int k = 0; k < 6; ++k)
            posa(pagina, (sinistra ? qtaSx : qtaDx)[k], y, qta[qtaPos[k]]);
    }
    // The total goes on the last page only. Indexes 3 and 7 of the eleven characters are
    // separators and are skipped: 1234.5 is "  1,234.500" and places 1, 234 and 500.
    if (n > 0) {
        static const int totX[] = {1250, 1315, 1380, 1510, 1575, 1640, 1770, 1835, 1900};
        static const int totPos[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
        const QString t =
            (QString(11, QLatin1Char(' ')) + Format(totale, QStringLiteral("###,##0.000"))).right(11);
        for (int k = 0; k < 9; ++k)
            posa(m.pagine - 1, totX[k], 2560, t[totPos[k]]);
    }
    return m;
}

void stampaLogista(QPrinter& printer, const ModuloLogista& modulo, const QString& immagine) {
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Full page puts the painter's origin at the paper's corner, from which the layout measures.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer)) return;
    // An inch is 254 tenths of a millimetre, so at 600 dots per inch one tenth is about 2.36 dots.
    const double perDecimo = printer.resolution() / 254.0;
    p.setFont(fontStampa(QStringLiteral("Arial"), 13));
    // drawText places the baseline while the layout gives the top of the text; the ascent makes up
    // the difference.
    const double ascesa = p.fontMetrics().ascent();
    const QImage figura(immagine);
    // A layout without pages still prints one sheet, with the picture alone.
    for (int pagina = 0; pagina < std::max(modulo.pagine, 1); ++pagina) {
        if (pagina > 0) printer.newPage();
        // The picture goes first on each page, or it would cover the texts.
        if (!figura.isNull()) p.drawImage(QRectF(0, 0, 2100 * perDecimo, 2970 * perDecimo), figura);
        for (const TestoModulo& t : modulo.testi)
            if (t.pagina == pagina) p.drawText(QPointF(t.x * perDecimo, t.y * perDecimo + ascesa), t.testo);
    }
    p.end();
}

} // namespace bn::ordini
