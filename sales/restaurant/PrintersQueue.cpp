/*
 * Turns the dishes of a course into kitchen tickets and prints them. CodePortata looks up the
 * printer number of each dish's category and puts the dish in that printer's queue, which is made
 * when first needed. PrintAll then has each queue read its own PRINTERS row and go out either as
 * plain text on a serial port or as a drawn page. Problems travel back as texts for the caller to
 * show: notices for dishes without a route, and one text for each ticket reported as failed.
 */
#include "sales/restaurant/PrintersQueue.h"

#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "register/SerialControl.h"
#include "sales/VenditeSospese.h"
#include "shell/PrintDocument.h"
#include "widgets/Stampanti.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>

namespace bn::ristorante {

namespace {

const QString kArial = QStringLiteral("Arial");
// Arial's line spacing is 1.15 of its size.
constexpr double kInterlinea = 1.15;

// Points to millimetres, at 72 points to the inch: a 12 point line takes 12 * 1.15 * 25.4 / 72,
// about 4.87 mm, and a 14 point one about 5.68 mm.
double altezzaRiga(double punti) {
    return punti * kInterlinea * 25.4 / 72.0;
}

// A quantity of 2 with no variants gives "2 - " and the description, followed by a single space.
QString rigaDish(const Row& r) {
    return CStr(static_cast<double>(r.Quantità)) + QStringLiteral(" - ") + r.Descrizione + QLatin1Char(' ') +
           r.Varianti;
}

bool disegna(QPrinter& p, const std::vector<RigaComanda>& righe) {
    QPainter painter;
    if (!painter.begin(&p)) return false;
    // Positions in the layout are in mm and the painter works in dots: at 600 dpi this is about
    // 23.6, so the 5 mm margin falls at dot 118. Font sizes stay in points, which Qt scales to the
    // device itself.
    const double perMm = p.resolution() / 25.4;
    for (const RigaComanda& r : righe) {
        QFont f(r.font);
        f.setPointSizeF(r.punti);
        f.setBold(r.grassetto);
        painter.setFont(f);
        // TextDontClip lets a text larger than its rectangle run on instead of being cut at the
        // edge.
        painter.drawText(QRectF(r.xMm * perMm, r.yMm * perMm, p.width(), altezzaRiga(r.punti) * perMm),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, r.testo);
    }
    return painter.end();
}

} // namespace

// Unlike Queues::Add it does not look for the key first, so a repeated key makes a second row and
// Item(key) finds the earlier one. The reference returned stays good while the list grows, because
// the list holds pointers to the rows.
Row& Rows::Add(const QString& Key, float Quantità, const QString& Descrizione, const QString& Varianti) {
    auto r = std::make_unique<Row>();
    r->Key = Key;
    r->Quantità = Quantità;
    r->Descrizione = Descrizione;
    r->Varianti = Varianti;
    return aggiungi(std::move(r));
}

// When the key is already there the other arguments are ignored: the queue keeps the table, course
// and printer it was made with.
Queue& Queues::Add(const QString& Key, const QString& Tavolo, const QString& Portata, long PrinterID) {
    if (Queue* c = Item(Key)) return *c;
    auto q = std::make_unique<Queue>();
    q->Key = Key;
    q->Tavolo = Tavolo;
    q->Portata = Portata;
    q->PrinterID = PrinterID;
    return aggiungi(std::move(q));
}

std::vector<RigaComanda> Queue::Layout() const {
    std::vector<RigaComanda> out;
    double y = 5;
    // Each line starts where the one before ended: the table at 5 mm, the first rule at about
    // 10.68, the course at about 15.55. A change of font size therefore moves all that follows.
    auto riga = [&](const QString& testo, double punti, bool grassetto) {
        out.push_back({testo, kArial, punti, grassetto, 5, y});
        y += altezzaRiga(punti);
    };
    const QString trattini(72, QLatin1Char('-'));
    riga(Tavolo, 14, true);
    riga(trattini, 12, true);
    riga(Portata, 12, true);
    riga(trattini, 12, false);
    for (const auto& r : righe()) riga(rigaDish(*r), 12, false);
    riga(trattini, 12, false);
    return out;
}

// Keeps the same order of lines as Layout, so a change to one ticket usually belongs in the other
// too. Dish lines are neither cut nor wrapped to the width of the rules.
QStringList Queue::RigheTesto() const {
    const QString trattini(kLarghezzaSeriale, QLatin1Char('-'));
    QStringList out{Tavolo, trattini, Portata, trattini};
    for (const auto& r : righe()) out << rigaDish(*r);
    out << trattini;
    return out;
}

// Returns the name as the installed list spells it, not as PRINTERS does. The result is empty when
// nothing matches and there is no default printer; PrintQueue checks for that.
QString StampanteComanda(const QString& driver, const QStringList& installate, const QString& predefinita) {
    for (const QString& n : installate)
        if (n.compare(driver, Qt::CaseInsensitive) == 0) return n;
    return predefinita;
}

QString Queue::PrintQueue(db::Connection& Conn) const {
    QString tipo, driver, parametri;
    int porta = 0;
    {
        // The recordset lives only in this block, so it is gone before the slower work of printing
        // starts.
        db::Recordset rs;
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT PR_TYPE, PR_COM_DRIVER, PR_COMPORT, PR_COM_PARMS FROM PRINTERS "
                                              "WHERE PR_CODICE=?"),
                               Conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                               {static_cast<qlonglong>(PrinterID)}))
            return QStringLiteral("Stampante non letta");
        if (rs.eof()) return QStringLiteral("Stampante non trovata");
        tipo = rs.text(QStringLiteral("PR_TYPE"));
        driver = rs.text(QStringLiteral("PR_COM_DRIVER"));
        parametri = rs.text(QStringLiteral("PR_COM_PARMS"));
        porta = rs.value(QStringLiteral("PR_COMPORT")).toInt();
    }
    if (tipo == QLatin1String("S")) {
        // A serial service printer takes the ticket as plain lines.
        QByteArray dati;
        // The whole ticket is encoded before the port is opened, so the port is held only while
        // sending.
        for (const QString& r : RigheTesto()) dati += toCp1252(r) + QByteArrayLiteral("\r\n");
        // A RuntimeError from any of these steps, the settings and the sending included, is
        // reported with the same text about the port.
        try {
            QtSerialControl seriale;
            seriale.setCommPort(static_cast<int16_t>(porta));
            seriale.setSettings(parametri);
            seriale.setPortOpen(true);
            seriale.Output(dati);
            seriale.setPortOpen(false);
        } catch (const RuntimeError&) {
            return QStringLiteral("Porta COM%1 non disponibile").arg(porta);
        }
        return {};
    }
    if (tipo != QLatin1String("W")) return {};
    const std::vector<RigaComanda> righeStampa = Layout();
    // The lambda refers to righeStampa without copying it, so it must not be kept beyond this
    // call.
    const auto pittura = [&righeStampa](QPrinter& p) { disegna(p, righeStampa); };
    // With no printer available the ticket is shown as a preview, and the empty result means
    // PrintAll does not list it as failed.
    if (!stampanteDisponibile()) {
        QPrinter anteprima(QPrinter::HighResolution);
        AnteprimaStampa(anteprima, QStringLiteral("Comanda ") + driver, pittura);
        return {};
    }
    const QString nome = StampanteComanda(driver, nomiStampanti(), stampantePredefinita());
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Comanda"));
    printer.setPrinterName(nome);
    // This text names the driver from PRINTERS because nome may be empty here; the next one can
    // name the printer chosen.
    if (nome.isEmpty() || !printer.isValid()) return QStringLiteral("Stampa non riuscita su ") + driver;
    if (!disegna(printer, righeStampa)) return QStringLiteral("Stampa non riuscita su ") + nome;
    return {};
}

// The queues are left as they are after printing, and a ticket that returns an error text does not
// keep the following ones from being tried.
QStringList PrintersQueue::PrintAll(db::Connection& Conn, bool Cancellazione) {
    (void)Cancellazione;
    QStringList falliti;
    // The progress callback is optional, so it is tested before both the opening and the closing
    // call.
    const auto& progresso = finestreDocumentiVendita().stampaInCorso;
    if (progresso) progresso(QStringLiteral("Stampa portata"), true);
    // The window goes also when a ticket throws.
    const auto chiudi = qScopeGuard([&] {
        if (progresso) progresso(QString(), false);
    });
    for (const auto& q : m_queues) {
        const QString esito = q->PrintQueue(Conn);
        if (!esito.isEmpty()) falliti << esito;
    }
    return falliti;
}

// Notices are appended to avvisi, which is not cleared first. A position outside righe, or an
// article query that fails to open, skips the dish without a notice.
PrintersQueue CodePortata(db::Connection& conn, const QString& tavolo, const std::vector<RigaOrdine>& righe,
                          const ListaOrdine::Invio& invio, QStringList& avvisi) {
    PrintersQueue code;
    for (const int pos : invio.piatti) {
        if (pos < 1 || pos > static_cast<int>(righe.size())) continue;
        // Positions count from 1: position 3 reads righe[2].
        const RigaOrdine& r = righe[static_cast<size_t>(pos - 1)];
        const QString codice = r.col[1];
        const QString descr = r.col[3];
        db::Recordset rs;
        // The article code is bound: a code with an apostrophe routes too.
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT AR_CODICE, CM1_CODICE, CM1_DESCRIZIONE, CM1_PR_NUM FROM ARTICOLI "
                                              "LEFT JOIN CATMER1 ON CATMER1.CM1_CODICE=ARTICOLI.AR_CATMER1 WHERE "
                                              "AR_CODICE=?"),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {codice}))
            continue;
        if (rs.eof()) {
            avvisi << QStringLiteral("Articolo ") + codice + QStringLiteral(" - ") + descr +
                          QStringLiteral(" non trovato e non stampato");
            continue;
        }
        // The LEFT JOIN keeps an article whose category is missing, so no row at all means an
        // unknown article, while a null CM1_CODICE means no matching category. An inner join would
        // merge the two notices.
        if (rs.value(QStringLiteral("CM1_CODICE")).isNull()) {
            avvisi << QStringLiteral("Non indicata categoria merceologica per piatto ") + codice +
                          QStringLiteral(" - ") + descr + QStringLiteral(" che non viene quindi stampato");
            continue;
        }
        const long stampante = rs.value(QStringLiteral("CM1_PR_NUM")).toInt();
        // A null printer number also reads as 0, so both cases end here.
        if (stampante == 0) {
            avvisi << QStringLiteral("Non indicata stampante per '") + rs.text(QStringLiteral("CM1_DESCRIZIONE")) +
                          QStringLiteral("'; piatto ") + codice + QStringLiteral(" - ") + descr +
                          QStringLiteral(" non stampato");
            continue;
        }
        // All dishes for printer 3 meet under the key "P3", which gives one ticket for each
        // printer.
        Queue& q = code.queues().Add(QStringLiteral("P") + QString::number(stampante), tavolo, invio.portata,
                                     stampante);
        // Keys run K1, K2 and so on within a queue. The same dish ordered on two rows stays two
        // ticket lines, as nothing is summed.
        q.righe().Add(QStringLiteral("K") + QString::number(q.righe().Count() + 1),
                      static_cast<float>(LeggiNumero(r.col[2])), descr, QString());
    }
    return code;
}

} // namespace bn::ristorante
