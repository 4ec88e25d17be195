#include "warehouse/StoricoMovimenti.h"

#include "base/VbFormat.h"
#include "core/services/ServiceSupport.h"
#include "db/Connection.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace bn {
namespace {

// The movement's time as the list shows it, day first. QDateTime's own
// formatting goes through the locale's calendar: a large share of a long
// history's time.
QString testoDataOra(const QDateTime& d) {
    const QDate g = d.date();
    const QTime t = d.time();
    char testo[48];
    std::snprintf(testo, sizeof testo, "%02d/%02d/%04d %02d:%02d:%02d", g.day(), g.month(), g.year(), t.hour(),
                  t.minute(), t.second());
    return QString::fromLatin1(testo);
}

} // namespace

QueryMovimenti queryMovimenti(const FiltriMovimenti& f, db::Engine motore, bool documentiPiegati) {
    QueryMovimenti q;
    QString w = QStringLiteral(" WHERE RV_CODART>'' AND CA_M_Q_ESI<>0 ");
    auto e = [&](const QString& condizione) { w += QStringLiteral(" AND ") + condizione; };
    if (f.daData.isValid()) {
        e(QStringLiteral("TV_DATORA>=?"));
        q.params << QDateTime(f.daData, QTime(0, 0));
    }
    if (f.aData.isValid()) {
        // The whole last day is included.
        e(QStringLiteral("TV_DATORA<?"));
        q.params << QDateTime(f.aData.addDays(1), QTime(0, 0));
    }
    // On the server one article's rows are found by the index of the folded
    // codes alone: the case-blind comparison beside it, the same match, made
    // the planner count the article twice and expect a dozen rows, and an
    // article of thousands then went row by row through each small table
    // joined. Its article is found by its key in the join below.
    const bool articoloServer = f.perArticolo && motore == db::Engine::PostgreSQL;
    if (f.perArticolo)
        e(services::codiceRipiegato(motore, QStringLiteral("RV_CODART"), f.articolo, q.params));
    if (f.perCausale) {
        e(QStringLiteral("TV_CAUSALE=?"));
        q.params << f.causale;
    }
    if (f.nascondiComposti) e(QStringLiteral("(AR_HASDB=0 OR AR_HASDB IS NULL)"));
    if (!f.spec1.isEmpty()) {
        e(QStringLiteral("RV_SPECIF1=? "));
        q.params << f.spec1;
    }
    if (!f.spec2.isEmpty()) {
        e(QStringLiteral("RV_SPECIF2=? "));
        q.params << f.spec2;
    }
    if (!f.cliFor.isEmpty()) {
        const qsizetype bar = f.cliFor.indexOf(QLatin1Char('|'));
        e(QStringLiteral("TV_CF_CODPV=? AND TV_CLIENTE=? "));
        q.params << (bar < 0 ? f.cliFor : f.cliFor.left(bar)) << (bar < 0 ? QString() : f.cliFor.mid(bar + 1));
    }
    if (f.perDocumento) {
        if (f.tipoDoc != QLatin1String(" ")) {
            e(QStringLiteral("TV_TIPODOC=? "));
            q.params << f.tipoDoc;
        }
        if (!f.numDoc.trimmed().isEmpty()) {
            e(QStringLiteral("TV_NUMDOC=? "));
            q.params << static_cast<qlonglong>(Val(f.numDoc));
        }
        if (f.dataDoc.isValid()) {
            e(QStringLiteral("TV_DATDOC=? "));
            q.params << QDateTime(f.dataDoc, QTime(0, 0));
        }
    }
    // Only what the lines and totals show. One article's history is read
    // from its rows by the article index, each with its document by key, so
    // that it costs its own lines; the period's documents in time order
    // serve every other search. The file engine keeps the order of a CROSS
    // JOIN; the server is held to it by a lateral read of the document.
    const QString colonne = QStringLiteral(
        "SELECT RV_CODART, RV_DESCRIZIONE, SP1_DESCRIZIONE, SP2_DESCRIZIONE, TV_DATORA, CA_DESCRIZIONE, TV_TIPODOC, "
        "TV_NUMDOC, TV_DATDOC, TV_COGNOME, TV_NOME, CA_M_Q_ESI, CA_CLIFOR, RV_QUANTITA, AR_UDM_REL, RV_COSTO, "
        "RV_PREZZO, TV_CAUSALE FROM ");
    // The article asked for is read by its key, not the whole catalogue
    // joined to the rows; a row whose article is gone still shows.
    const QString articolo = articoloServer ? QStringLiteral(" AND ARTICOLI.AR_CODICE=?") : QString();
    const QString resto = QStringLiteral(
        " LEFT JOIN CAUSALIMAGAZZINO ON CAUSALIMAGAZZINO.CA_CODICE=MOVIMENTI_TESTATE.TV_CAUSALE LEFT JOIN ARTICOLI "
        "ON ARTICOLI.AR_CODICE=MOVIMENTI_RIGHE.RV_CODART") + articolo + QStringLiteral(
        " LEFT JOIN SPEC1 ON MOVIMENTI_RIGHE.RV_SPECIF1=SPEC1.SP1_ID "
        "LEFT JOIN SPEC2 ON MOVIMENTI_RIGHE.RV_SPECIF2=SPEC2.SP2_ID ");
    QString origine;
    if (!f.perArticolo)
        origine = QStringLiteral("MOVIMENTI_TESTATE INNER JOIN MOVIMENTI_RIGHE ON "
                                 "MOVIMENTI_TESTATE.TV_CODPV=MOVIMENTI_RIGHE.RV_CODPV AND "
                                 "MOVIMENTI_TESTATE.TV_ID=MOVIMENTI_RIGHE.RV_ID");
    else if (motore == db::Engine::PostgreSQL)
        // Each row's document is found by its folded store code where that
        // index is there: the key of the case-blind type folds both texts at
        // every step of the descent, most of a long history's time on the
        // server. Folded alike is the case-blind type's own equality.
        origine = QStringLiteral("MOVIMENTI_RIGHE CROSS JOIN LATERAL (SELECT * FROM MOVIMENTI_TESTATE T WHERE ") +
                  (documentiPiegati ? QStringLiteral("lower(T.TV_CODPV::text) COLLATE \"C\"=lower(MOVIMENTI_RIGHE."
                                                     "RV_CODPV::text) COLLATE \"C\"")
                                    : QStringLiteral("T.TV_CODPV=MOVIMENTI_RIGHE.RV_CODPV")) +
                  QStringLiteral(" AND T.TV_ID=MOVIMENTI_RIGHE.RV_ID OFFSET 0) MOVIMENTI_TESTATE");
    else
        origine = QStringLiteral("MOVIMENTI_RIGHE CROSS JOIN MOVIMENTI_TESTATE ON "
                                 "MOVIMENTI_TESTATE.TV_CODPV=MOVIMENTI_RIGHE.RV_CODPV AND "
                                 "MOVIMENTI_TESTATE.TV_ID=MOVIMENTI_RIGHE.RV_ID");
    // Lines of the same moment come by document and row, whichever way
    // they were read.
    q.sql = colonne + origine + resto + w +
            QStringLiteral(" ORDER BY TV_DATORA, TV_ID, TV_CODPV, RV_RIGA");
    if (articoloServer) q.params.prepend(f.articolo); // the join's, ahead of the conditions'
    return q;
}

ValoriMovimento valoriMovimento(const QString& tipoCliFor, bool udmVendita, double q, double r, Currency c,
                                Currency p) {
    ValoriMovimento v;
    const bool converti = r > 0;
    if (tipoCliFor == QLatin1String("C")) {
        v.quantita = static_cast<float>(udmVendita || !converti ? q : q / r);
        v.costo = converti ? Currency::fromDouble(c.toDouble() / r * q) : c * q;
        v.prezzo = p * q;
    } else {
        v.quantita = static_cast<float>(udmVendita && converti ? q * r : q);
        v.costo = c * q;
        v.prezzo = converti ? Currency::fromDouble(r * p.toDouble() * q) : p * q;
    }
    return v;
}

QString allineaDestra(const QString& testo, int larghezza) {
    return testo.size() >= larghezza ? testo : QString(larghezza - testo.size(), QLatin1Char(' ')) + testo;
}

ElencoMovimenti leggiMovimenti(db::Connection& conn, const FiltriMovimenti& f, const QString& formatoValuta) {
    // The index is made at start, and a start may have failed to make it:
    // without it the documents are found by their key.
    bool documentiPiegati = false;
    if (f.perArticolo && conn.engine() == db::Engine::PostgreSQL)
        documentiPiegati =
            conn.scalar(QStringLiteral("SELECT to_regclass('movimenti_testate_documento_lower') IS NOT NULL"))
                .toBool();
    const QueryMovimenti q = queryMovimenti(f, conn.engine(), documentiPiegati);
    // An article's history may be a few lines or thousands: each read is
    // planned for its own values.
    const db::PianoPerValori piano(conn);
    db::Recordset rs;
    rs.open(q.sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, q.params);
    ElencoMovimenti out;
    auto testo = [&](const char* n) { return rs.text(QString::fromLatin1(n)); };
    auto numero = [&](const char* n) { return rs.number(QString::fromLatin1(n)); };
    for (; !rs.eof(); rs.moveNext()) {
        // The effect on the stock. An inventory's reset holds in its rows,
        // with their sign, the stock it took away, whatever its reason's
        // multiplier says.
        const double moltiplicatore =
            testo("TV_CAUSALE") == QLatin1String("AI") ? 1.0 : numero("CA_M_Q_ESI");
        const ValoriMovimento v = valoriMovimento(testo("CA_CLIFOR"), f.udmVendita, numero("RV_QUANTITA"),
                                                  numero("AR_UDM_REL"), rs.currency(QStringLiteral("RV_COSTO")),
                                                  rs.currency(QStringLiteral("RV_PREZZO")));
        LineaMovimento l;
        const QDateTime datOra = rs.dateTime(QStringLiteral("TV_DATORA"));
        const QDateTime datDoc = rs.dateTime(QStringLiteral("TV_DATDOC"));
        l.colonne = {testo("RV_CODART"),
                     testo("RV_DESCRIZIONE"),
                     testo("SP1_DESCRIZIONE"),
                     testo("SP2_DESCRIZIONE"),
                     datOra.isValid() ? testoDataOra(datOra) : QString(),
                     testo("CA_DESCRIZIONE"),
                     testo("TV_TIPODOC"),
                     rs.isNull(QStringLiteral("TV_NUMDOC")) ? QStringLiteral("0") : CStr(numero("TV_NUMDOC")),
                     datDoc.isValid() ? CStr(datDoc) : QString(),
                     allineaDestra(CStr(static_cast<float>(v.quantita * static_cast<float>(moltiplicatore))), 6),
                     allineaDestra(Format(v.costo, formatoValuta), 10),
                     allineaDestra(Format(v.prezzo, formatoValuta), 10),
                     testo("TV_COGNOME") + QLatin1Char(' ') + testo("TV_NOME")};
        out.righe.push_back(std::move(l));
        // A row that raised the stock is loaded, one that lowered it
        // unloaded, each unsigned, so that loaded less unloaded is the
        // change of the stock (a return in a sale is loaded).
        TotaliMovimenti& t = out.totali;
        const double segno = moltiplicatore * v.quantita < 0 ? -1.0 : 1.0;
        const float quantita = static_cast<float>(std::fabs(v.quantita * moltiplicatore));
        const Currency costo = v.costo * (moltiplicatore * segno);
        const Currency prezzo = v.prezzo * (moltiplicatore * segno);
        if (segno > 0) {
            t.qCaricata += quantita;
            t.costoCaricato += costo;
            t.prezzoCaricato += prezzo;
        } else {
            t.qScaricata += quantita;
            t.costoScaricato += costo;
            t.prezzoScaricato += prezzo;
        }
    }
    return out;
}

} // namespace bn
