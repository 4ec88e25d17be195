/*
 * Carries the article list to a handheld terminal and brings its counted rows back. Going out,
 * catalogue rows become INSERT statements for the terminal's own table; coming back, each received
 * row is laid out in fixed columns, gathered by the reception object and written to a text file in
 * one go. The readers turn that file into code and quantity pairs, which feed either the inventory
 * count or the rows of a goods arrival. A reception must be opened before rows are added, and the
 * column widths used for writing and reading must stay equal.
 */
#include "warehouse/terminals/ListaTerminale.h"

#include "base/Clock.h"
#include "base/FileWriter.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "warehouse/Inventario.h"
#include "warehouse/ScritturaDocumenti.h"

#include <QFile>
#include <QHash>
#include <QMap>

namespace bn {

QString testoSqlTerminale(const QString& testo) {
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        // Line breaks are control characters too, so this test has to come before the category
        // test, which would drop them and join two words. CR LF gives two blanks, and a tab
        // vanishes.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            out += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control)
            continue;
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("''");
        else
            out += c;
    }
    return out;
}

namespace {

struct Valori {
    QString codice, barcode, descrizione, prezzo;
};

// A null barcode or short description is replaced by the code, while one that is empty but not
// null stays empty.
Valori valori(const ArticoloTerminale& a) {
    const QString codice = a.codice.toString();
    Valori v;
    v.codice = testoSqlTerminale(codice);
    v.barcode = testoSqlTerminale(a.barcode.isNull() ? codice : a.barcode.toString());
    // The cut comes before the escaping, so it can't split a doubled apostrophe; the escaped text
    // may therefore be longer than 40 characters.
    v.descrizione = testoSqlTerminale((a.desBreve.isNull() ? codice : a.desBreve.toString()).left(40));
    // The price goes into the statement unquoted, so it needs a decimal point: QString::number
    // ignores the locale and always writes one.
    v.prezzo = QString::number(a.prezzo.isNull() ? 0.0 : a.prezzo.toDouble(), 'g', 15);
    return v;
}

} // namespace

// With 120 coded articles and blocks of 50 this gives three statements, of 50, 50 and 20 articles.
// An empty list gives no statement.
QStringList statementiListaTerminale(const std::vector<ArticoloTerminale>& articoli, int righeBlocco) {
    QStringList statementi;
    size_t i = 0;
    while (i < articoli.size()) {
        // Codeless articles ahead of a block are passed over without using a place, because the
        // opening SELECT names the columns and needs a real article.
        while (i < articoli.size() && articoli[i].codice.isNull())
            ++i;
        if (i >= articoli.size()) break;
        const Valori p = valori(articoli[i++]);
        QString s = QStringLiteral("INSERT INTO 'lista' SELECT '") + p.codice +
                    QStringLiteral("' AS 'codice', '' as "
                                   "'subcode1', '' AS "
                                   "'subcode2', '") +
                    p.barcode + QStringLiteral("' AS 'barcode', '") + p.descrizione +
                    QStringLiteral("' AS 'descrizione', 0 as 'qta', ") + p.prezzo +
                    QStringLiteral(" AS 'price', ") + p.prezzo + QStringLiteral(" AS 'real_price' ");
        // n starts at 1 for the article already in the opening SELECT, and a codeless one still
        // advances it. With blocks of 3, the list A, null, B, C gives one statement with A and B
        // and a second with C.
        for (int n = 1; n < righeBlocco && i < articoli.size(); ++n, ++i) {
            if (articoli[i].codice.isNull()) continue;
            const Valori v = valori(articoli[i]);
            // The columns follow the order of the opening SELECT, which gives them their names.
            // UNION also merges rows that are equal in every column.
            s += QStringLiteral("UNION SELECT '") + v.codice + QStringLiteral("', '','','") + v.barcode +
                 QStringLiteral("', '") + v.descrizione + QStringLiteral("',0,") + v.prezzo +
                 QLatin1Char(',') + v.prezzo + QLatin1Char(' ');
        }
        statementi << s;
    }
    return statementi;
}

std::vector<ArticoloTerminale> articoliTerminale(db::Connection& conn) {
    std::vector<ArticoloTerminale> out;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT AR_CODICE, AR_BARCODE, AR_DESBREVE, AR_PREZZO FROM ARTICOLI ORDER BY AR_CODICE"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly);
    // Values are taken by position, so the SELECT list and the fields of ArticoloTerminale must
    // keep the same order.
    for (; !rs.eof(); rs.moveNext())
        out.push_back({rs.value(0), rs.value(1), rs.value(2), rs.value(3)});
    return out;
}

bool rigaListaTxt(const QString& ricevuta, QString& riga) {
    const QStringList parti = ricevuta.split(QLatin1Char(';'));
    if (parti.size() < 2) return false;
    QString codice = parti[0];
    codice.remove(QLatin1Char('"'));
    QString quantita = parti[1];
    quantita.remove(QLatin1Char('"'));
    // Padding before the cut makes the code exactly 20 characters wide, which the readers rely on.
    // "ABC";5;1.20 becomes ABC, 17 blanks and 5; a longer code loses its tail, and fields after
    // the second are ignored.
    riga = (codice + QString(20, QLatin1Char(' '))).left(20) + quantita;
    return true;
}

bool leggiListaTxt(const QString& percorso, std::vector<RigaContata>& righe) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's rows untouched.
    righe.clear();
    for (QString riga : QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"))) {
        riga.remove(QLatin1Char('\r'));
        riga.remove(QLatin1Char('\n'));
        // The CR LF that ends the last line makes split return one more, empty piece, which is
        // dropped here.
        if (riga.trimmed().isEmpty()) continue;
        righe.push_back({riga.left(20).trimmed(), riga.mid(20)});
    }
    return true;
}

bool leggiListaPalmo(const QString& percorso, const QString& versione, bool perArrivo,
                     std::vector<RigaContata>& righe) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return false;
    righe.clear();
    const QString v = versione.left(4);
    // The file could be opened, so this counts as success with no rows, not as a read failure.
    if (perArrivo && v != QLatin1String("1.09") && v != QLatin1String("1.10")) return true;
    for (QString riga : QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"))) {
        riga.remove(QLatin1Char('\r'));
        riga.remove(QLatin1Char('\n'));
        if (riga.trimmed().isEmpty()) continue;
        // The comparison is textual: "1.08" takes this branch, "1.0A" the next one, since A sorts
        // after 9, and "2.00" the last.
        if (v <= QLatin1String("1.09"))
            righe.push_back({riga.left(15).trimmed(), riga.mid(15)});
        else if (v < QLatin1String("1.10"))
            righe.push_back({riga.left(20).trimmed(), riga.right(6)});
        else
            righe.push_back({riga.left(20).trimmed(), riga.mid(20)});
    }
    return true;
}

RicezioneLista::RicezioneLista(QString percorso) : m_percorso(std::move(percorso)) {}

RicezioneLista::~RicezioneLista() = default;

// Touches memory only. Calling it again throws away rows gathered so far.
bool RicezioneLista::inizia() {
    m_righe.clear();
    m_errore.clear();
    m_aperto = true;
    return true;
}

bool RicezioneLista::aggiungi(const QString& riga) {
    if (!m_aperto) return false;
    // The local 8-bit encoding and CR LF match what the readers decode and split on.
    m_righe += riga.toLocal8Bit() + QByteArrayLiteral("\r\n");
    return true;
}

bool RicezioneLista::concludi() {
    if (!m_aperto) return false;
    // Closed before the write, so the rows are given up even if writing fails; another try needs a
    // new inizia and all rows again.
    m_aperto = false;
    const bool scritto = writeWholeFile(m_percorso, m_righe, FileAccess::Default, &m_errore);
    m_righe.clear();
    return scritto;
}

void RicezioneLista::annulla() {
    m_aperto = false;
    m_righe.clear();
}

std::vector<RigaContata> caricaListaInInventario(db::Connection& conn, const std::vector<RigaContata>& righe,
                                                 bool sostituisci) {
    // A code read as a barcode is counted under its article, and on the row
    // of the variants it names, as the typed entry counts it; article codes
    // and codes of no article are counted as read.
    std::vector<RigaDocumento> articoli(righe.size());
    // articoli[i] belongs to righe[i] throughout, so both vectors must keep the same length and
    // order.
    for (size_t i = 0; i < righe.size(); ++i) articoli[i].codice = righe[i].codice;
    codiciArticolo(conn, articoli);
    // An article with variants is counted variant by variant, as the typed
    // entry counts it: a line that does not say which one would land on a
    // variant picked at random, or on a stock row the till cannot sell.
    std::vector<RigaContata> nonPrese;
    std::vector<bool> presa(righe.size(), true);
    QHash<QString, int> mancante;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaDocumento& a = articoli[i];
        // The line breaks keep the parts apart: code AB with variant C must not share a key with
        // code A and variant BC.
        const QString chiave = services::chiaveConfronto(conn, a.codice) + QLatin1Char('\n') + a.spec1 +
                               QLatin1Char('\n') + a.spec2;
        auto it = mancante.find(chiave);
        // The variant check is asked once for each distinct key, however many lines repeat it; 0
        // means that nothing is missing.
        if (it == mancante.end()) it = mancante.insert(chiave, varianteMancante(conn, a.codice, a.spec1, a.spec2));
        if (*it == 0) continue;
        presa[i] = false;
        nonPrese.push_back(righe[i]);
    }
    // Replacing: a code read on several lines keeps the quantity of its last
    // one, while different codes that reach one row (an article read by
    // code and by barcode) add up there.
    QHash<QString, QMap<QString, double>> lettiPerRiga;
    db::Transaction t(conn);
    // The deletion belongs to the same transaction as the new rows, so a failure before the commit
    // brings the old count back.
    if (sostituisci) conn.execute(QStringLiteral("DELETE FROM INVENTARIO"));
    for (size_t i = 0; i < righe.size(); ++i) {
        if (!presa[i]) continue;
        const RigaDocumento& a = articoli[i];
        double quantita = LeggiNumero(righe[i].quantita);
        // Without variants: the first stored row of the code, whatever its
        // variants; with them: the row of those variants.
        const bool varianti = !a.spec1.isEmpty() || !a.spec2.isEmpty();
        db::Recordset rs;
        if (varianti)
            rs.open(QStringLiteral("SELECT IN_SPEC1, IN_SPEC2 FROM INVENTARIO WHERE IN_CODICE=? AND "
                                   "COALESCE(IN_SPEC1,'')=? AND COALESCE(IN_SPEC2,'')=?"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {a.codice, a.spec1, a.spec2});
        else
            rs.open(QStringLiteral("SELECT IN_SPEC1, IN_SPEC2 FROM INVENTARIO WHERE IN_CODICE=? "
                                   "ORDER BY COALESCE(IN_SPEC1,''), COALESCE(IN_SPEC2,'')"),
                    conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {a.codice});
        // An existing row keeps its own variants, which the UPDATE below needs to hit that very
        // row.
        const bool nuova = rs.eof();
        const QString s1 = nuova ? a.spec1 : rs.text(QStringLiteral("IN_SPEC1"));
        const QString s2 = nuova ? a.spec2 : rs.text(QStringLiteral("IN_SPEC2"));
        rs.close();
        if (sostituisci) {
            const QString riga = a.codice + QLatin1Char('\n') + s1 + QLatin1Char('\n') + s2;
            // When replacing, each stored row remembers the last quantity of every code that
            // reached it. Article A read as A with 3, by barcode with 2, then as A with 5 is
            // written as 3, then 5, then 7.
            QMap<QString, double>& letti = lettiPerRiga[services::chiaveConfronto(conn, riga)];
            letti.insert(services::chiaveConfronto(conn, righe[i].codice), quantita);
            quantita = 0;
            for (const double q : letti) quantita += q;
        }
        if (nuova) {
            conn.execute(
                QStringLiteral("INSERT INTO INVENTARIO (IN_CODICE, IN_SPEC1, IN_SPEC2, IN_Q_CONT, IN_U_MOD) "
                               "VALUES (?,?,?,?,?)"),
                {a.codice, s1, s2, quantita, Clock::now()});
            continue;
        }
        // When replacing, quantita is already the row's total and overwrites it. When adding, a
        // stored 4 followed by lines of 3 and 5 ends at 12, and a null count starts from 0.
        conn.execute(QStringLiteral("UPDATE INVENTARIO SET IN_Q_CONT=") +
                         (sostituisci ? QStringLiteral("?") : QStringLiteral("COALESCE(IN_Q_CONT,0)+?")) +
                         QStringLiteral(", IN_U_MOD=? WHERE IN_CODICE=? AND COALESCE(IN_SPEC1,'')=? AND "
                                        "COALESCE(IN_SPEC2,'')=?"),
                     {quantita, Clock::now(), a.codice, s1, s2});
    }
    t.commit();
    return nonPrese;
}

QString messaggioRigheNonPrese(const std::vector<RigaContata>& nonPrese) {
    if (nonPrese.empty()) return {};
    QString testo = QStringLiteral("Righe non caricate in inventario: articoli con varianti letti senza la "
                                   "variante (leggere il codice a barre di ogni variante o contarle nella "
                                   "pagina inventario):");
    // A box stays on the screen: the first lines, then how many more.
    constexpr size_t kMostrate = 30;
    // With 35 refused lines, 30 are listed and the closing line says that 5 more follow.
    for (size_t i = 0; i < nonPrese.size() && i < kMostrate; ++i)
        testo += QLatin1Char('\n') + nonPrese[i].codice + QLatin1Char(' ') + nonPrese[i].quantita.trimmed();
    if (nonPrese.size() > kMostrate)
        testo += QStringLiteral("\n... e altre %1 righe").arg(nonPrese.size() - kMostrate);
    return testo;
}

std::vector<RigaDocumento> righeArrivoDaLista(db::Connection& conn, const std::vector<RigaContata>& righe,
                                              int sceltaPrezzo) {
    std::vector<RigaDocumento> out;
    QStringList articoli;
    for (const RigaContata& r : righe) {
        QString codice = r.codice;
        db::Recordset rs;
        if (!services::cercaArticoloSilenzioso(conn, rs, codice)) continue;
        RigaDocumento d;
        // The code stays as read for now, because codiciArticolo needs a variant's barcode to find
        // its variants; the article's code replaces it at the end.
        d.codice = r.codice;
        // Added once for each row kept, so articoli and out share their indexes for the final
        // loop.
        articoli << rs.value(QStringLiteral("AR_CODICE")).toString();
        d.descrizione = rs.value(QStringLiteral("AR_DESCRIZIONE")).toString();
        d.quantita = CStr(LeggiNumero(r.quantita));
        const QVariant importo =
            rs.value(sceltaPrezzo == 0 ? QStringLiteral("AR_COSTO") : QStringLiteral("AR_PREZZO"));
        d.importo = Format(importo.isNull() ? 0.0 : importo.toDouble(), gFormatoValuta);
        out.push_back(std::move(d));
    }
    // A variant's barcode brings its variants, as it does on a registered
    // row; every row shows its article's code.
    codiciArticolo(conn, out);
    for (size_t i = 0; i < out.size(); ++i) out[i].codice = articoli[static_cast<qsizetype>(i)];
    return out;
}

} // namespace bn
