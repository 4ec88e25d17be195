/*
 * Reads and writes the fast keys and their eight pages, and resolves the picture names that both
 * carry. leggiTasti() and leggiPagine() turn table rows into display strings; salvaTasti() and
 * salvaPagine() take such strings, parse the numbers back and replace the whole contents of a
 * table inside one transaction. differenzePrezzo() compares the key prices with the article list,
 * and testoDifferenzePrezzo() wraps its lines into one message. Prices travel between reading and
 * saving as text formatted with gFormatoValuta, so that format must stay readable by
 * LeggiNumero().
 */
#include "config/TastiPagine.h"

#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/AttributiArticolo.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

#include <cmath>

namespace bn {

std::optional<QString> fileImmagine(const QString& dataPath, const QString& nome) {
    QString n = nome;
    if (n.isEmpty()) return std::nullopt;
    // The drive is cut only in its full form of letter, colon and backslash: "C:\foto\pane.png" is
    // left as "foto\pane.png" and ends as "immagini/foto/pane.png" under the data folder.
    // "C:pane.png" keeps its colon and is refused below.
    if (n.size() >= 3 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter() && n.at(2) == QLatin1Char('\\'))
        n = n.mid(3);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tested after the separators are turned, so a name that began with a backslash counts as an
    // absolute path as well.
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QLatin1Char(':'))) return std::nullopt;
    // Whole parts are compared, so "pane..png" is accepted while "foto/../pane.png" is refused.
    for (const QString& parte : n.split(QLatin1Char('/')))
        if (parte == QStringLiteral("..")) return std::nullopt;
    QString base = dataPath;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("immagini/") + n;
}

bool leggiTasti(db::Connection& conn, std::vector<RigaTasto>& tasti) {
    tasti.clear();
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs,
            QStringLiteral("SELECT TASTIRAPIDI.*, RDC_REPARTI.RP_DESCRIZIONE FROM TASTIRAPIDI LEFT JOIN "
                           "RDC_REPARTI ON RDC_REPARTI.RP_ID = TASTIRAPIDI.TR_REPARTO ORDER BY TR_ID"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return false;
    for (; !rs.eof(); rs.moveNext()) {
        const auto t = [&rs](const char* c) { return NzStr(rs.value(QString::fromLatin1(c)), QString()); };
        RigaTasto r;
        r.codice = t("TR_CODICE");
        r.descrizione = t("TR_DESCRIZIONE");
        r.prezzo = Format(Currency::fromVariant(Nz(rs.value(QStringLiteral("TR_PREZZO")))), gFormatoValuta);
        r.reparto = t("RP_DESCRIZIONE");
        r.descTasto = t("TR_DESCBREVE");
        r.codReparto = QString::number(Nz(rs.value(QStringLiteral("TR_REPARTO"))).toInt());
        r.immagine = t("TR_IMGPATH");
        // The sign is dropped: both -1 and 1 become "1", the text that the editor's tick and
        // salvaTasti() read as true.
        r.pesata = QString::number(std::abs(Nz(rs.value(QStringLiteral("TR_PESATA"))).toInt()));
        r.pagina = QString::number(Nz(rs.value(QStringLiteral("TR_PAGINA"))).toInt());
        tasti.push_back(r);
    }
    rs.close();
    return true;
}

bool leggiPagine(db::Connection& conn, std::array<PaginaTasti, 8>& pagine) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT * FROM PAGINETASTIRAPIDI ORDER BY PTR_ID"), conn,
                           db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return false;
    // A page without a row keeps what the caller passed in, with its caricata flag untouched.
    for (; !rs.eof(); rs.moveNext()) {
        const int i = Nz(rs.value(QStringLiteral("PTR_ID"))).toInt();
        if (i < 0 || i > 7) continue;
        PaginaTasti& p = pagine[static_cast<size_t>(i)];
        p.descrizione = NzStr(rs.value(QStringLiteral("PTR_DESCRIZIONE")), QString());
        p.immagine = NzStr(rs.value(QStringLiteral("PTR_IMGPATH")), QString());
        p.caricata = true;
    }
    rs.close();
    return true;
}

QStringList differenzePrezzo(db::Connection& conn, const std::vector<RigaTasto>& tasti) {
    QStringList righe;
    for (const RigaTasto& r : tasti) {
        if (r.codice.isEmpty()) continue;
        QString codice = r.codice;
        const Currency listino = PrezzoArticolo(conn, codice);
        // The displayed price is read back into Currency, so the two sides are compared as amounts
        // and not as formatted strings.
        const Currency tasto = Currency::fromDouble(LeggiNumero(r.prezzo));
        if (listino != tasto)
            righe << QStringLiteral("articolo: ") + r.codice + QStringLiteral(", prezzo listino: ") +
                         Format(listino, gFormatoValuta) + QStringLiteral(" prezzo pulsante: ") +
                         Format(tasto, gFormatoValuta) + QStringLiteral("\r\n");
    }
    return righe;
}

QString testoDifferenzePrezzo(const QStringList& righe) {
    return QStringLiteral(
               "Ci sono queste differenze di prezzo tra quanto impostato nei pulsanti e l'anagrafica "
               "articoli:\r\n") +
           righe.join(QString()) +
           QStringLiteral("Adeguare le anagrafiche o i pulsanti per evitare anomalie nelle scontistiche");
}

void salvaTasti(db::Connection& conn, const std::vector<RigaTasto>& tasti) {
    db::Transaction tr(conn);
    conn.execute(QStringLiteral("DELETE FROM TASTIRAPIDI"));
    int id = 0;
    for (const RigaTasto& r : tasti) {
        ++id;
        conn.execute(
            QStringLiteral("INSERT INTO TASTIRAPIDI (TR_ID, TR_CODICE, TR_DESCBREVE, TR_DESCRIZIONE, "
                           "TR_REPARTO, TR_PREZZO, TR_IMGPATH, TR_PESATA, TR_PAGINA) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, r.codice, r.descTasto, r.descrizione, static_cast<int>(LeggiNumero(r.codReparto)),
             QVariant::fromValue(Currency::fromDouble(LeggiNumero(r.prezzo))), r.immagine,
             LeggiNumero(r.pesata) != 0, static_cast<int>(LeggiNumero(r.pagina))});
    }
    tr.commit();
}

void salvaPagine(db::Connection& conn, const std::array<PaginaTasti, 8>& pagine) {
    db::Transaction tr(conn);
    conn.execute(QStringLiteral("DELETE FROM PAGINETASTIRAPIDI"));
    // Blank pages are written too, so the table holds a row for each of the eight identifiers
    // after a save.
    for (int i = 0; i < 8; ++i) {
        const PaginaTasti& p = pagine[static_cast<size_t>(i)];
        conn.execute(
            QStringLiteral(
                "INSERT INTO PAGINETASTIRAPIDI (PTR_ID, PTR_DESCRIZIONE, PTR_IMGPATH) VALUES (?, ?, ?)"),
            {i, p.descrizione, p.immagine});
    }
    // The server's identity would otherwise hand out 1 next, a key taken.
    if (conn.engine() == db::Engine::PostgreSQL)
        conn.scalar(QStringLiteral("SELECT setval(pg_get_serial_sequence('paginetastirapidi', 'ptr_id'), "
                                   "(SELECT MAX(PTR_ID) FROM PAGINETASTIRAPIDI))"));
    tr.commit();
}

} // namespace bn
