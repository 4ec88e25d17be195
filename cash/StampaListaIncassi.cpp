/*
 * Prints the takings lists either as plain bytes to a receipt printer on a serial port or as a
 * report through the preview component. stampa chooses the way from the program settings. The
 * serial way builds its whole text first and then sends it. The report way is driven by the
 * preview's signals: each body line asks Fasi for the next line, and Fasi steps through the
 * sections in order while adding up the totals that the tail prints. Both read amounts from the
 * lists' shown text and name the period with giorniPeriodoIncassi.
 */
#include "cash/StampaListaIncassi.h"

#include "cash/PeriodoIncassi.h"

#include "base/Cp1252.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "components/vistora/VantuPreview.h"
#include "core/CommonHelpers.h"
#include "core/FileLookup.h"
#include "core/ProgramState.h"
#include "core/SerialPorts.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/DbAccess.h"
#include "widgets/Stampanti.h"

#include <QSerialPort>

namespace bn {

namespace {

const QByteArray kFineRiga("\r\n");

// 42 characters are the full width of a line: 22 of text and two amount columns of 10.
QByteArray regola() { return QByteArray(42, '-') + kFineRiga; }

// An amount is aligned to the right, and one that is too long loses characters on its left, so the
// columns after it stay in place.
QString colonna(const QString& testo) { return testo.size() > 10 ? testo.right(10) : testo.rightJustified(10); }

// A row shorter than expected gives empty cells instead of an index out of range.
QString cella(const QStringList& riga, int colonna) { return colonna < riga.size() ? riga[colonna] : QString(); }

// One section of the text print: heading, rows with their totals.
QByteArray sezione(const QString& intestazione, const StampaListaIncassi::Righe& righe, int colonnaTesto) {
    // colonnaTesto says which cell names the row, as the lists differ in that; the two amounts are
    // in cells 3 and 4 for both lists printed this way.
    QByteArray out = regola() + toCp1252(intestazione) + kFineRiga + regola();
    Currency a, b;
    for (const QStringList& r : righe) {
        out += StampaListaIncassi::rigaTesto(cella(r, colonnaTesto), cella(r, 3), cella(r, 4));
        a += Currency::fromDouble(LeggiNumero(cella(r, 3)));
        b += Currency::fromDouble(LeggiNumero(cella(r, 4)));
    }
    out += regola();
    // The label is padded to the 22 characters of the text column, so the totals stand under their
    // amounts.
    out += toCp1252(QStringLiteral("              TOTALI  ") + colonna(Format(a, gFormatoValuta)) +
                    colonna(Format(b, gFormatoValuta))) +
           kFineRiga;
    out += regola();
    return out;
}

// Empty parts at the ends vanish with the trim, while an empty part in the middle leaves two
// spaces.
QString unisci(const QStringList& parti) { return parti.join(QLatin1Char(' ')).trimmed(); }

} // namespace

// Returns a reference to the one shared value, so a caller can change the limit for all later
// prints. It bounds a single wait, not the whole print.
int& StampaListaIncassi::attesaScritturaMs() {
    static int ms = 10000;
    return ms;
}

QByteArray StampaListaIncassi::ImpostaStileCarattere(bool b1, bool b2, bool b3, bool b4, bool /*b5*/) {
    // The second flag counts twice, the fifth not at all.
    const int n = (b1 ? 8 : 0) + (b2 ? 2 : 0) + (b3 ? 1 : 0) + (b4 ? 1 : 0);
    // The flags are added into one byte after the command. testoSeriale sends 2 for normal lines
    // and 2 + 1 = 3 for the title.
    return QByteArray("\x1b!") + static_cast<char>(n);
}

QByteArray StampaListaIncassi::TagliaCarta(bool completo) { return QByteArray("\x1dV") + (completo ? 'A' : 'B'); }

QByteArray StampaListaIncassi::rigaTesto(const QString& testo, const QString& a, const QString& b) {
    // The last argument of leftJustified cuts a text longer than 22 characters; without it a long
    // name would push both amounts to the right.
    return toCp1252(testo.leftJustified(22, QLatin1Char(' '), true) + colonna(a) + colonna(b)) + kFineRiga;
}

// Only builds the bytes and touches no port. The title is the one line in the other style, so the
// style is set back straight after it.
QByteArray StampaListaIncassi::testoSeriale(const Liste& liste, const QDateTime& dal, const QDateTime& al) {
    QByteArray out = ImpostaStileCarattere(false, true, false, false, false);
    out += regola();
    out += ImpostaStileCarattere(false, true, true, false, false);
    out += toCp1252(QStringLiteral("Riepilogo incassi del ") +
                    giorniPeriodoIncassi(dal, al, gOraChiusura, QStringLiteral("al"))) +
           kFineRiga;
    out += ImpostaStileCarattere(false, true, false, false, false);
    // The payment list has its name in cell 1, the document list below in cell 0.
    out += sezione(QStringLiteral("Tipo di pagamento        incasso  in cassa"), liste.totali, 1);
    out += kFineRiga;
    out += sezione(QStringLiteral("Tipo di documento        incasso  in cassa"), liste.tipiDoc, 0);
    // The blank lines feed the paper on before the cut command.
    out += kFineRiga + kFineRiga + kFineRiga + kFineRiga;
    out += TagliaCarta(true);
    out += kFineRiga;
    return out;
}

StampaListaIncassi::Esito StampaListaIncassi::stampa(const Liste& liste, const QDateTime& dal, const QDateTime& al) {
    // The movements list alone decides: when it is empty nothing is printed, even if the summaries
    // hold rows.
    if (liste.incassi.isEmpty()) return Esito::Niente;
    // The serial way needs both the setting and a port number above zero; otherwise the report is
    // used.
    if (gCopiaNonFiscale && gPortaRicevutaNonFiscale > 0) return stampaSeriale(liste, dal, al);
    return stampaReport(liste, dal, al);
}

StampaListaIncassi::Esito StampaListaIncassi::stampaSeriale(const Liste& liste, const QDateTime& dal,
                                                            const QDateTime& al) {
    QSerialPort porta;
    porta.setPortName(PortSerialeDevice(gPortaRicevutaNonFiscale));
    if (!porta.open(QIODevice::WriteOnly)) {
        MostraErrore(RuntimeError(8002, porta.errorString()), QStringLiteral("apertura porta seriale stampante"));
        return Esito::ErroreSeriale;
    }
    porta.setBaudRate(QSerialPort::Baud19200);
    porta.setDataBits(QSerialPort::Data8);
    porta.setParity(QSerialPort::NoParity);
    porta.setStopBits(QSerialPort::OneStop);
    porta.setFlowControl(QSerialPort::HardwareControl);
    const QByteArray testo = testoSeriale(liste, dal, al);
    // A printer that stops taking bytes must not hold the window: the write
    // is bounded, and a failure is told and the port closed.
    bool scritto = porta.write(testo) == testo.size();
    // write only queues the bytes, so the loop waits until the queue is empty. The time limit
    // starts again with each wait: a slow printer that keeps taking bytes may go on past it, while
    // one that takes none for that long ends the loop with false.
    while (scritto && porta.bytesToWrite() > 0)
        scritto = porta.waitForBytesWritten(attesaScritturaMs());
    if (!scritto) {
        // The reason is read before close, because closing a Qt device resets its error text.
        const QString motivo = porta.error() != QSerialPort::NoError ? porta.errorString()
                                                                     : QStringLiteral("stampante non pronta");
        porta.close();
        MostraErrore(RuntimeError(8020, motivo), QStringLiteral("stampa lista incassi"));
        return Esito::ErroreSeriale;
    }
    porta.close();
    return Esito::Seriale;
}

// Returns one line per call and keeps its place in m_fase and m_riga. The phases run upwards from
// the movements (0) to the customers (17), with headings, dashes and empty lines between. The
// caller must stop once fine is true, as later calls would go on giving empty lines. The totals
// grow while phase 0 runs, so each print needs a new object.
StampaListaIncassi::Fasi::Linea StampaListaIncassi::Fasi::prossima(bool& fine) {
    fine = false;
    const QString trattini(208, QLatin1Char('-'));
    Linea l;
    // A phase of list rows: fills the line from row r, moves on after the last.
    auto righe = [&](const Righe& lista, auto riempi, int dopo) {
        // m_riga counts from 1. An empty list skips the fill, so its phase still gives one empty
        // line before moving on.
        if (m_riga <= lista.size()) {
            riempi(lista[m_riga - 1]);
            ++m_riga;
        }
        // Tested in the same call that filled the last row: with three rows the third call already
        // sets the next phase, and no stray empty line follows.
        if (m_riga > lista.size()) {
            m_fase = dopo;
            m_riga = 1;
        }
    };
    switch (m_fase) {
    case 0:
        // The movement's amount and what of it went into the drawer, under
        // the report's "Importo" and "In cassa": a sale on credit is takings,
        // not cash.
        righe(m_liste.incassi, [&](const QStringList& r) {
            l = {cella(r, 0), cella(r, 1), cella(r, 2), cella(r, 4), cella(r, 5)};
            // Added as the rows go out, so the sums are complete by phase 1, which prints them,
            // and still there for the report's tail.
            m_totImporto += Currency::fromDouble(LeggiNumero(cella(r, 4)));
            m_totInCassa += Currency::fromDouble(LeggiNumero(cella(r, 5)));
        }, 1);
        break;
    case 1:
        l.descrizione = QStringLiteral("                               TOTALI ------> ");
        l.importo = Format(m_totImporto, gFormatoValuta);
        l.incassa = Format(m_totInCassa, gFormatoValuta);
        m_fase = 2;
        break;
    case 3:
        l.descrizione = QStringLiteral("RIEPILOGO PER TIPO INCASSO");
        m_fase = 4;
        break;
    case 4:
    case 8:
    case 16:
        // Each of these three phases is followed directly by its list's phase, which is why one
        // step up is enough.
        l.tipo = trattini;
        m_riga = 1;
        m_fase += 1;
        break;
    case 5:
        righe(m_liste.totali, [&](const QStringList& r) { l = {{}, cella(r, 1), {}, cella(r, 3), cella(r, 4)}; }, 6);
        break;
    case 7:
        l.descrizione = QStringLiteral("RIEPILOGO PER ALIQUOTE IVA");
        l.importo = QStringLiteral("IMPONIBILE");
        l.incassa = QStringLiteral("IVA");
        m_fase = 8;
        break;
    case 9:
        // The list holds each rate's total with its VAT: the taxable
        // amount is what is left without it.
        righe(m_liste.aliquote, [&](const QStringList& r) {
            // A rate shown with 122,00 in total and 22,00 of VAT prints 100,00 as taxable amount
            // beside the 22,00.
            const Currency imponibile =
                Currency::fromDouble(LeggiNumero(cella(r, 3))) - Currency::fromDouble(LeggiNumero(cella(r, 4)));
            l = {{}, cella(r, 1), {}, Format(imponibile, gFormatoValuta), cella(r, 4)};
        }, 10);
        break;
    case 11:
        l.tipo = trattini;
        m_fase = 12;
        break;
    case 12:
        l.descrizione = QStringLiteral("RIEPILOGO REPARTI");
        m_fase = 13;
        m_riga = 1;
        break;
    case 13:
        righe(m_liste.reparti, [&](const QStringList& r) { l = {{}, cella(r, 0), {}, cella(r, 1), {}}; }, 14);
        break;
    case 15:
        l.descrizione = QStringLiteral("RIEPILOGO CON E SENZA INDICAZIONE CLIENTE");
        m_fase = 16;
        break;
    case 17:
        righe(m_liste.clienti, [&](const QStringList& r) { l = {{}, {}, cella(r, 0), cella(r, 1), {}}; }, 18);
        // The phase reaches 18 in the call that gives the last customer row, so that row is still
        // printed and ends the body. With no customers, the single empty line ends it.
        fine = m_fase == 18;
        break;
    default: // the empty lines 2, 6, 10, 14
        m_fase += 1;
        break;
    }
    return l;
}

StampaListaIncassi::Esito StampaListaIncassi::stampaReport(const Liste& liste, const QDateTime& dal,
                                                           const QDateTime& al) {
    // Checked before anything is connected, so this return and the next leave no handler behind on
    // the preview.
    if (!fileEsiste(gDataPath, QStringLiteral("incassi.mod"))) {
        if (gMsg) gMsg->MsgBox(Traduci(QStringLiteral("Modulo di stampa incassi inesistente")), 8);
        return Esito::ModuloMancante;
    }
    if (!m_preview) return Esito::ErroreReport;
    // The handlers below hold references to this object and to the two dates, so they may run only
    // while this method does.
    Fasi fasi(liste);
    auto* p = m_preview;
    const auto inizio = QObject::connect(p, &vistora::VantuPreview::BeforePrintStart, p,
                                         [&](std::shared_ptr<vistora::Head>& mHead, std::shared_ptr<vistora::Tail>&) {
        // Without an open connection the store's fields are not set, but the period below still
        // is, and the print goes on.
        if (m_conn && m_conn->isOpen()) {
            db::Recordset rs;
            // With no current store code the first store by code lends its details to the heading.
            const QString sql = gCodPV.isEmpty()
                                    ? QStringLiteral("SELECT * FROM NEGOZI ORDER BY CODPV LIMIT 1")
                                    : QStringLiteral("SELECT * FROM NEGOZI WHERE CODPV=?");
            const QVariantList valori = gCodPV.isEmpty() ? QVariantList() : QVariantList{gCodPV};
            if (db::ApriRecordset(rs, sql, *m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false,
                                  valori) &&
                !rs.eof()) {
                // Reads a column by name and turns Null into an empty text, so the joined address,
                // telephone and mail lines can take it as it is.
                auto v = [&](const char* c) { return NzStr(rs.value(QString::fromLatin1(c)), QString()); };
                const QList<std::pair<const char*, QString>> campi{
                    {"RAGIONESOCIALEAZIENDA", v("RAGIONESOCIALE")},
                    {"MARCHIOAZIENDA", v("RIGAMARCHIO")},
                    {"INDIRIZZOCAPCITTAAZIENDA", unisci({v("Indirizzo"), v("CAP"), v("CITTA")})},
                    {"TELEFONOFAXAZIENDA", unisci({v("Telefono"), v("FAX")})},
                    {"PARTITAIVAAZIENDA", v("PARTITAIVA")},
                    {"MAILSITOAZIENDA", unisci({v("Email"), v("SITOWEB")})},
                    {"ULTIMARIGAAZIENDA", v("RIGALIBERA")}};
                for (const auto& [campo, valore] : campi)
                    p->SetModuloStampa(valore, QString::fromLatin1(campo), mHead.get());
            }
        }
        p->SetModuloStampa(giorniPeriodoIncassi(dal, al, gOraChiusura, QStringLiteral("AL")),
                           QStringLiteral("DATAINCASSI"), mHead.get());
    });
    const auto corpo =
        QObject::connect(p, &vistora::VantuPreview::BeforePrintBodyLine, p, [&](vistora::Body& mBody, bool& fine) {
            // fine belongs to the preview: prossima sets it through the reference, and that is how
            // the body ends.
            const Fasi::Linea l = fasi.prossima(fine);
            p->SetModuloStampa(l.tipo, QStringLiteral("INC_TIPO"), &mBody);
            p->SetModuloStampa(l.mezzo, QStringLiteral("INC_MEZZO"), &mBody);
            p->SetModuloStampa(l.descrizione, QStringLiteral("INC_DESCRIZIONE"), &mBody);
            p->SetModuloStampa(l.importo, QStringLiteral("INC_IMPORTO"), &mBody);
            p->SetModuloStampa(l.incassa, QStringLiteral("INC_INCASSA"), &mBody);
        });
    const auto coda = QObject::connect(p, &vistora::VantuPreview::BeforePrintLastTail, p, [&](vistora::Tail& mTail) {
        // The body has already passed through the movements when the last tail is printed, so the
        // sums are the same as on the TOTALI line.
        p->SetModuloStampa(Format(fasi.totImporto(), gFormatoValuta), QStringLiteral("INC_TOT_IMPORTO"), &mTail);
        p->SetModuloStampa(Format(fasi.totInCassa(), gFormatoValuta), QStringLiteral("INC_TOT_IN_CASSA"), &mTail);
    });
    p->setFile(gDataPath + QStringLiteral("incassi.mod"));
    p->setDataPath(gDataPath);
    p->setLogoFile(gDataPath + QStringLiteral("logo.gif"));
    p->setShowPreview(true);
    const bool fatto = p->PrintReport(stampantePredefinita());
    // The preview outlives this call. A handler left connected would run again at the next print,
    // with references to locals that no longer exist.
    QObject::disconnect(inizio);
    QObject::disconnect(corpo);
    QObject::disconnect(coda);
    return fatto ? Esito::Report : Esito::ErroreReport;
}

} // namespace bn
