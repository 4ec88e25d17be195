/*
 * Lists the stock rows of one store's warehouse 0, values each at the chosen cost and keeps them
 * compactly with a running total. The list can be read whole, page by page in description order
 * with the remainder in a single read, or summed without being kept. These reads take the same
 * columns in the same places and value rows through figureLetta, so their totals agree. A
 * PagineGiacenze carries the filters and the place reached between calls: fase is -1 once
 * complete, dopo holds the last key read. Rows are gathered apart and joined to the caller's list
 * or total only after a read succeeds.
 */
#include "warehouse/ListaGiacenze.h"

#include "base/FormatoMostrato.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/LetturaRighe.h"
#include "warehouse/ChiaveArticoli.h"

#include <array>

namespace bn {

namespace {

// The columns both reads take, by their place.
const QLatin1String kColonneGiacenze(
    "ARTICOLI.AR_CODICE, ARTICOLI.AR_DESCRIZIONE, SPEC1.SP1_DESCRIZIONE, SPEC2.SP2_DESCRIZIONE, "
    "MAGAZZINO.MG_Q_ESI, MAGAZZINO.MG_Q_ORD, ARTICOLI.AR_UDM_REL, UDM_DECIMALI, ARTICOLI.AR_COSTO, "
    "MAGAZZINO.MG_C_MED, MAGAZZINO.MG_C_ULTIMO, ARTICOLI.AR_UDM_ACQ ");

// The filters after WHERE, each typed value bound.
QString condizioniGiacenze(const FiltriGiacenze& f, const QString& codPV, QVariantList& params) {
    // Placeholders and params are filled in the same order here, so a caller with conditions of
    // its own must put them after this text and append their values after these. The tests on
    // MAGAZZINO columns also drop articles that have no stock row, although queryGiacenzeDove
    // joins them with a LEFT JOIN.
    QString sql = QStringLiteral(" WHERE AR_HASDB=0 AND AR_ISSERVICE=0 AND MG_CODPV=? AND MG_NUMMAG=0 ");
    params << codPV;
    const QString des = f.descrizione.trimmed();
    if (!des.isEmpty()) {
        // The typed text may stand anywhere in the description: "vite" is bound as "%vite%". It is
        // not escaped, so a typed % or _ acts as a wildcard.
        sql += QStringLiteral(" AND AR_DESCRIZIONE LIKE ? ");
        params << QStringLiteral("%") + des + QStringLiteral("%");
    }
    const QString cod = f.parteCodice.trimmed();
    if (!cod.isEmpty()) {
        sql += QStringLiteral(" AND AR_CODICE LIKE ? ");
        params << QStringLiteral("%") + cod + QStringLiteral("%");
    }
    if (!f.catMer1.isEmpty()) {
        sql += QStringLiteral(" AND AR_CATMER1=? ");
        params << f.catMer1;
    }
    if (!f.catMer2.isEmpty()) {
        sql += QStringLiteral(" AND AR_CATMER2=? ");
        params << f.catMer2;
    }
    if (!f.fornitore.isEmpty()) {
        // The filter holds two values split at the first bar: "01|F7" binds "01" to AR_CF_CODPV
        // and "F7" to AR_FORNITORE. Later bars stay in the second value.
        const qsizetype bar = f.fornitore.indexOf(QLatin1Char('|'));
        sql += QStringLiteral(" AND AR_CF_CODPV=? AND AR_FORNITORE=? ");
        params << (bar < 0 ? f.fornitore : f.fornitore.left(bar)) << (bar < 0 ? QString() : f.fornitore.mid(bar + 1));
    }
    switch (f.segno) {
    case FiltriGiacenze::Segno::NonZero: sql += QStringLiteral(" AND MG_Q_ESI<>0 "); break;
    case FiltriGiacenze::Segno::Positive: sql += QStringLiteral(" AND MG_Q_ESI>0 "); break;
    case FiltriGiacenze::Segno::Negative: sql += QStringLiteral(" AND MG_Q_ESI<0 "); break;
    case FiltriGiacenze::Segno::Tutte: break;
    }
    // A null flag counts as hidden, as the comparison leaves it unknown.
    if (!f.nascosti) sql += QStringLiteral(" AND NOT AR_NASCOSTO<>0 ");
    return sql;
}

// The joined unit decides UDM_DECIMALI, so the decimals follow the unit the quantities are shown
// in. The flag must be the same one given to figureGiacenza, which does the conversion.
QString unitaGiacenze(const FiltriGiacenze& f) {
    return f.udmVendita ? QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_VEN")
                        : QStringLiteral("UDM.UDM_CODICE=ARTICOLI.AR_UDM_ACQ");
}

// The figures of one read row.
LineaGiacenza figureLetta(const db::RigaLetta& rs, bool udmVendita, CostoValore costo, const QString& formatoValuta,
                          int* decimali = nullptr) {
    // A null cost becomes zero, which valoreGiacenza takes as a missing average or last cost.
    const auto importo = [&](int i) { return rs.nullo(i) ? Currency() : Currency::fromDouble(rs.numero(i)); };
    RigaGiacenza r;
    // The numbers are places in kColonneGiacenze, which fills 0 to 11. A column added there shifts
    // these and the key columns that the paged queries append from 12 on.
    r.codice = rs.testo(0);
    r.descrizione = rs.testo(1);
    r.spec1 = rs.testo(2);
    r.spec2 = rs.testo(3);
    r.qEsi = rs.numero(4);
    r.qOrd = rs.numero(5);
    r.udmRel = rs.numero(6);
    r.decimali = static_cast<int>(rs.numero(7));
    r.costo = importo(8);
    r.costoMedio = importo(9);
    r.costoUltimo = importo(10);
    if (decimali) *decimali = r.decimali;
    return figureGiacenza(r, udmVendita, costo, formatoValuta);
}

// One read row into the list, its value added to the total.
void aggiungiLetta(const db::RigaLetta& rs, bool udmVendita, CostoValore costo, ElencoGiacenze& out) {
    // The line's texts are made when it is shown: only its figures here.
    int decimali = 0;
    // The value is rounded by out.formatoValuta, so the list must have its format before the first
    // row arrives. That is why each place that empties a list sets the format again.
    const LineaGiacenza l = figureLetta(rs, udmVendita, costo, out.formatoValuta, &decimali);
    out.push_back(l, decimali);
    out.totale += l.numValore;
}

} // namespace

namespace {

// The stock query, narrowed further by `resto` when given.
QueryGiacenze queryGiacenzeDove(const FiltriGiacenze& f, const QString& codPV, const QString& ordineDescrizione,
                                const QString& ordineCodice, const QString& resto) {
    QueryGiacenze q;
    q.sql = QStringLiteral("select ") + kColonneGiacenze +
            QStringLiteral("FROM (((ARTICOLI LEFT JOIN MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE) "
                           "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID) "
                           "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID) LEFT JOIN UDM ON ");
    q.sql += unitaGiacenze(f);
    q.sql += condizioniGiacenze(f, codPV, q.params);
    // The parentheses keep an OR inside resto from loosening the filters before it. Its values are
    // not in q.params yet: the caller appends them.
    if (!resto.isEmpty()) q.sql += QStringLiteral(" AND (") + resto + QLatin1Char(')');
    // The variant codes come last so that the rows of one article have a fixed order among
    // themselves.
    q.sql += QStringLiteral(" ORDER BY ") + ordineDescrizione + QStringLiteral(", ") + ordineCodice +
             QStringLiteral(", MG_SPECIF1, MG_SPECIF2");
    return q;
}

} // namespace

QueryGiacenze queryGiacenze(const FiltriGiacenze& f, const QString& codPV, const QString& ordineDescrizione,
                            const QString& ordineCodice) {
    return queryGiacenzeDove(f, codPV, ordineDescrizione, ordineCodice, QString());
}

// Gives "#,##0" for 0 decimals and "#,##0.00" for 2. A negative number counts as 0.
QString formatoQuantitaUdm(int decimali) {
    QString f = QStringLiteral("#,##0");
    if (decimali > 0) f += QLatin1Char('.') + QString(decimali, QLatin1Char('0'));
    return f;
}

// The average or last cost is used only when it is not zero, otherwise the article's own cost
// stands: cost 2, average 0 and quantity 3 give 6. The quantity is the stored one, not converted
// to the sales unit, so changing the shown unit leaves the value alone.
Currency valoreGiacenza(const RigaGiacenza& r, CostoValore costo) {
    Currency c = r.costo;
    if (costo == CostoValore::Medio && r.costoMedio != Currency()) c = r.costoMedio;
    if (costo == CostoValore::UltimoCarico && r.costoUltimo != Currency()) c = r.costoUltimo;
    return c * r.qEsi;
}

// Fills the numbers and leaves the quantity and value texts empty. With the sales unit a stock of
// 10 and a ratio of 0.5 gives 5; a ratio of 0 is taken as 1, so that a missing ratio does not show
// the stock as nothing.
LineaGiacenza figureGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta) {
    LineaGiacenza l;
    l.codice = r.codice;
    l.descrizione = r.descrizione;
    l.spec1 = r.spec1;
    l.spec2 = r.spec2;
    const double rel = udmVendita && r.udmRel != 0 ? r.udmRel : 1.0;
    l.numEsi = rel * r.qEsi;
    l.numOrd = rel * r.qOrd;
    // The total adds the values as shown.
    l.numValore = valoreMostrato(valoreGiacenza(r, costo), formatoValuta);
    return l;
}

// Adds the texts to the figures for a single line. The value text is made from the amount already
// rounded, so it matches what a total would add.
LineaGiacenza lineaGiacenza(const RigaGiacenza& r, bool udmVendita, CostoValore costo, const QString& formatoValuta) {
    LineaGiacenza l = figureGiacenza(r, udmVendita, costo, formatoValuta);
    const QString fq = formatoQuantitaUdm(r.decimali);
    l.qEsi = Format(l.numEsi, fq);
    l.qOrd = Format(l.numOrd, fq);
    l.valore = Format(l.numValore, formatoValuta);
    return l;
}

// Rounds an amount to what its text says, so that a column added by hand gives the shown total:
// with two decimals, three rows of 0.333 count 0.33 each and add up to 0.99, not 1.00.
Currency valoreMostrato(Currency valore, const QString& formatoValuta) {
    if (const std::optional<Currency> c = ComeMostrato(valore, formatoValuta)) return *c;
    // A format that writes more than the value: its text read back.
    return Currency::fromDouble(LeggiNumero(Format(valore, formatoValuta)));
}

// Only codes and descriptions go into m_testi, so the allowance per row covers those two. The
// variants' descriptions go to m_voci, which is not reserved.
void ElencoGiacenze::reserve(size_t n) {
    m_righe.reserve(n);
    m_testi.riserva(n * 40);
}

// Stores numbers and decimals and ignores the line's formatted texts, which testo makes again on
// demand. The total is not touched here: whoever adds the row must add its value too.
void ElencoGiacenze::push_back(const LineaGiacenza& l, int decimali) {
    Riga r;
    r.codice = m_testi.aggiungi(l.codice);
    r.descrizione = m_testi.aggiungi(l.descrizione);
    r.spec1 = m_voci.numero(l.spec1);
    r.spec2 = m_voci.numero(l.spec2);
    r.decimali = decimali;
    r.esi = l.numEsi;
    r.ord = l.numOrd;
    r.valore = l.numValore;
    m_righe.push_back(r);
}

// The formats for 0 to 4 decimals are built once, since testo asks for one at each quantity cell.
// Other values, negative ones included, are built at each call.
QString ElencoGiacenze::formatoQuantita(int decimali) const {
    static const std::array<QString, 5> formati = {formatoQuantitaUdm(0), formatoQuantitaUdm(1), formatoQuantitaUdm(2),
                                                   formatoQuantitaUdm(3), formatoQuantitaUdm(4)};
    return decimali >= 0 && decimali < 5 ? formati[static_cast<size_t>(decimali)] : formatoQuantitaUdm(decimali);
}

// The column numbers are shared with numero and operator[] and must change together with them. A
// row past the end gives an empty text.
QString ElencoGiacenze::testo(size_t i, int colonna) const {
    if (i >= m_righe.size()) return {};
    const Riga& r = m_righe[i];
    switch (colonna) {
    case 0: return m_testi.testo(r.codice);
    case 1: return m_testi.testo(r.descrizione);
    case 2: return m_voci.testo(r.spec1);
    case 3: return m_voci.testo(r.spec2);
    case 4: return Format(r.esi, formatoQuantita(r.decimali));
    case 5: return Format(r.valore, formatoValuta);
    case 6: return Format(r.ord, formatoQuantita(r.decimali));
    default: return {};
    }
}

// Gives the unformatted figure of the three numeric columns, and 0 for a text column or a row past
// the end.
double ElencoGiacenze::numero(size_t i, int colonna) const {
    if (i >= m_righe.size()) return 0;
    const Riga& r = m_righe[i];
    return colonna == 4 ? r.esi : colonna == 5 ? r.valore.toDouble() : colonna == 6 ? r.ord : 0.0;
}

// Unlike testo and numero, this throws std::out_of_range for a row past the end.
LineaGiacenza ElencoGiacenze::operator[](size_t i) const {
    const Riga& r = m_righe.at(i);
    LineaGiacenza l;
    l.codice = testo(i, 0);
    l.descrizione = testo(i, 1);
    l.spec1 = testo(i, 2);
    l.spec2 = testo(i, 3);
    l.qEsi = testo(i, 4);
    l.valore = testo(i, 5);
    l.qOrd = testo(i, 6);
    l.numEsi = r.esi;
    l.numOrd = r.ord;
    l.numValore = r.valore;
    return l;
}

// Reads the whole list in one query. A stopped read gives back an empty list with the currency
// format set and never a partial one; fermata is what tells it from a list without rows.
ElencoGiacenze leggiGiacenze(db::Connection& conn, const FiltriGiacenze& filtri, CostoValore costo,
                             const QString& codPV, const QString& formatoValuta, const Avanzamento& avanzamento,
                             bool* fermata) {
    // The server's case-blind type would fold both sides at every comparison
    // of the sort; folding each value once gives the same order, faster.
    const QueryGiacenze q = queryGiacenze(filtri, codPV, conn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE")),
                                          conn.caseBlindOrder(QStringLiteral("AR_CODICE")));
    ElencoGiacenze out;
    out.formatoValuta = formatoValuta;
    if (fermata) *fermata = false;
    PassiAvanzamento passi(avanzamento);
    // The owner is asked before the query runs, so a stop at this point costs no read.
    if (!passi.chiedi()) {
        if (fermata) *fermata = true;
        return out;
    }
    const bool letta = db::leggiRigheLette(
        conn, q.sql, q.params,
        [&](const db::RigaLetta& rs) {
            // The number of rows is known only once the read has begun, so the room and the
            // progress total are set at the first row, and only when a count is given.
            if (out.empty() && rs.conteggio() > 0) {
                out.reserve(static_cast<size_t>(rs.conteggio()));
                passi.setTotale(rs.conteggio());
            }
            if (!passi.passo()) return false;
            aggiungiLetta(rs, filtri.udmVendita, costo, out);
            return true;
        },
        [&] {
            // Drops the rows taken so far, so that a read beginning again does not list and add
            // them twice.
            out = ElencoGiacenze();
            out.formatoValuta = formatoValuta;
        });
    if (!letta) {
        out = ElencoGiacenze();
        out.formatoValuta = formatoValuta;
        if (fermata) *fermata = true;
    }
    return out;
}

// A row's text references hold only within the list that made them, so each text is looked up in
// the other list and stored again in this one. The totals are simply added, which is right only
// when both lists use the same currency format.
void ElencoGiacenze::aggiungi(const ElencoGiacenze& altre) {
    m_righe.reserve(m_righe.size() + altre.m_righe.size());
    for (const Riga& a : altre.m_righe) {
        Riga r = a;
        r.codice = m_testi.aggiungi(altre.m_testi.testo(a.codice));
        r.descrizione = m_testi.aggiungi(altre.m_testi.testo(a.descrizione));
        r.spec1 = m_voci.numero(altre.m_voci.testo(a.spec1));
        r.spec2 = m_voci.numero(altre.m_voci.testo(a.spec2));
        m_righe.push_back(r);
    }
    totale += altre.totale;
}

// On these engines the list is read in pages; on any other leggiPaginaGiacenze reads everything at
// its first call.
bool giacenzeAPagine(const db::Connection& conn) {
    return conn.engine() == db::Engine::SQLite || conn.engine() == db::Engine::PostgreSQL;
}

// Appends up to righe rows to out and returns how many. List and cursor move together after each
// part is read, so if a later part throws, the rows already added still match the cursor and
// reading can go on from there.
size_t leggiPaginaGiacenze(db::Connection& conn, PagineGiacenze& pagine, ElencoGiacenze& out, int righe) {
    if (!giacenzeAPagine(conn)) {
        // Read whole: the one page is the list.
        if (pagine.completa()) return 0;
        ElencoGiacenze tutte = leggiGiacenze(conn, pagine.filtri, pagine.costo, pagine.codPV, pagine.formatoValuta);
        out.aggiungi(tutte);
        pagine.fase = -1;
        return tutte.size();
    }
    // At least one row is asked for, since a request for none would return 0 as a finished list
    // does.
    const size_t chieste = static_cast<size_t>(std::max(1, righe));
    size_t lette = 0;
    // A page may end one part of the order and begin the next.
    while (!pagine.completa() && lette < chieste) {
        // With 100 rows asked and 30 left in the current part, the next turn asks for the missing
        // 70. The loop relies on dopoLaPaginaArticoli moving fase on when fewer rows than resto
        // came back.
        const size_t resto = chieste - lette;
        // SQLite does not reorder the tables of a CROSS JOIN, which keeps ARTICOLI as the outer
        // one. PostgreSQL gets a plain JOIN and its planner chooses.
        const bool server = conn.engine() == db::Engine::PostgreSQL;
        const CondizioneChiave dopo = dopoLaChiaveArticoli(pagine.fase, pagine.dopo, server);
        QVariantList params;
        // ARTICOLI first: the walk follows its description index.
        const QString sql =
            QStringLiteral("SELECT ") + kColonneGiacenze +
            QStringLiteral(", MAGAZZINO.MG_SPECIF1, MAGAZZINO.MG_SPECIF2 FROM ARTICOLI ") +
            (server ? QStringLiteral("JOIN") : QStringLiteral("CROSS JOIN")) +
            QStringLiteral(" MAGAZZINO ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                           "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                           "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID LEFT JOIN UDM ON ") +
            unitaGiacenze(pagine.filtri) + condizioniGiacenze(pagine.filtri, pagine.codPV, params) +
            QStringLiteral(" AND ") + dopo.sql + QStringLiteral(" ORDER BY ") +
            ordineChiaveArticoli(pagine.fase, server) + QStringLiteral(" LIMIT ") + QString::number(resto);
        // The page is gathered apart, so a read that fails or begins again leaves out untouched.
        ElencoGiacenze pagina;
        pagina.formatoValuta = pagine.formatoValuta;
        QVariantList ultima;
        db::leggiRigheLette(
            conn, sql, params + dopo.valori,
            [&](const db::RigaLetta& rs) {
                aggiungiLetta(rs, pagine.filtri.udmVendita, pagine.costo, pagina);
                // Overwritten at each row, so the last row's key remains. Places 12 and 13 are the
                // variant codes appended to the query; places 2 and 3 hold only their
                // descriptions, which are not part of the order.
                ultima = {testoChiaveArticoli(rs.testo(1)), testoChiaveArticoli(rs.testo(0)),
                          testoChiaveArticoli(rs.testo(12)), testoChiaveArticoli(rs.testo(13))};
                return true;
            },
            [&] {
                pagina = ElencoGiacenze();
                pagina.formatoValuta = pagine.formatoValuta;
            });
        out.aggiungi(pagina);
        lette += pagina.size();
        dopoLaPaginaArticoli(pagine.fase, pagine.dopo, pagina.size(), resto, ultima);
    }
    return lette;
}

bool restoGiacenzeInUnaLettura(const db::Connection& conn) {
    return conn.engine() == db::Engine::PostgreSQL;
}

// Reads what the pages have not reached yet and appends it in one go. It returns false when the
// owner stopped it, with out and the cursor as they were, so paging can continue from the same
// row.
bool leggiRestoGiacenze(db::Connection& conn, PagineGiacenze& pagine, ElencoGiacenze& out,
                        const Avanzamento& avanzamento) {
    if (pagine.completa()) return true;
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const CondizioneChiave resto = restoChiaveArticoli(pagine.fase, pagine.dopo, server);
    // The server's case-blind type would fold both sides at every comparison
    // of the sort; folding each value once gives the same order.
    QueryGiacenze q = queryGiacenzeDove(pagine.filtri, pagine.codPV,
                                        conn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE")),
                                        conn.caseBlindOrder(QStringLiteral("AR_CODICE")), resto.sql);
    // The condition on the key stands after the filters in the query, so its values follow theirs.
    q.params += resto.valori;
    // Complete meanwhile, so that the view, scrolled while the progress
    // window runs, reads no page of its own in the middle of this read.
    const PagineGiacenze prima = pagine;
    // The query above was built from the old position, so the cursor may be cleared only from here
    // on.
    pagine.fase = -1;
    pagine.dopo.clear();
    ElencoGiacenze lette;
    lette.formatoValuta = pagine.formatoValuta;
    const auto daCapo = [&] {
        lette = ElencoGiacenze();
        lette.formatoValuta = pagine.formatoValuta;
    };
    PassiAvanzamento passi(avanzamento);
    bool letta = false;
    try {
        // A refusal from chiedi skips the query and is treated like a read stopped halfway.
        letta = passi.chiedi() && db::leggiRigheLette(
                                      conn, q.sql, q.params,
                                      [&](const db::RigaLetta& rs) {
                                          if (lette.empty() && rs.conteggio() > 0) {
                                              lette.reserve(static_cast<size_t>(rs.conteggio()));
                                              passi.setTotale(rs.conteggio());
                                          }
                                          if (!passi.passo()) return false;
                                          aggiungiLetta(rs, pagine.filtri.udmVendita, pagine.costo, lette);
                                          return true;
                                      },
                                      daCapo);
    } catch (...) {
        // Without this a failed read would leave the list marked complete while rows are missing.
        pagine = prima;
        throw;
    }
    if (!letta) {
        pagine = prima;
        return false;
    }
    out.aggiungi(lette);
    return true;
}

// Starts the sum on a thread of its own, or does nothing when the engine is not PostgreSQL or the
// connection is unguarded or inside a transaction. A second connection would not see what an open
// transaction has written, so its total could differ from the list.
TotaleGiacenzeInParallelo::TotaleGiacenzeInParallelo(const db::Connection& conn, const PagineGiacenze& pagine)
    : m_pagine(pagine) {
    if (conn.engine() != db::Engine::PostgreSQL || conn.transactionDepth() > 0 || conn.unguarded()) return;
    const QString cs = conn.connectionString();
    m_avviata = true;
    m_thread = std::thread([this, cs] {
        try {
            // The thread opens its own connection from the copied string and leaves the caller's
            // connection alone.
            db::Connection propria;
            propria.open(cs);
            // A sum needs no order: the server joins and sends the rows as
            // they come, each valued as the list values it.
            QVariantList params;
            const QString sql = QStringLiteral("SELECT ") + kColonneGiacenze +
                                QStringLiteral("FROM MAGAZZINO JOIN ARTICOLI ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                                               "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                                               "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID LEFT JOIN UDM ON ") +
                                unitaGiacenze(m_pagine.filtri) + condizioniGiacenze(m_pagine.filtri, m_pagine.codPV, params);
            Currency totale;
            const bool letta = db::leggiRigheLette(
                propria, sql, params,
                [&](const db::RigaLetta& rs) {
                    // Looked at for each row, so the destructor does not have to wait for the
                    // whole table.
                    if (m_ferma.load()) return false;
                    totale += figureLetta(rs, m_pagine.filtri.udmVendita, m_pagine.costo, m_pagine.formatoValuta)
                                  .numValore;
                    return true;
                },
                [&] { totale = Currency(); });
            if (!letta) {
                m_stato = Stato::Ripiego;
                return;
            }
            // The total is written before the state that announces it, so that Fatto is never set
            // over an unfinished sum.
            m_totale = totale;
            m_stato = Stato::Fatto;
        } catch (...) {
            // An exception leaving a thread's function would end the program, so any failure
            // becomes Ripiego.
            m_stato = Stato::Ripiego;
        }
    });
}

// The stop is set before the join, otherwise the join would wait for the full sum. The join is
// needed because the thread uses this object's members, and destroying a joinable std::thread ends
// the program.
TotaleGiacenzeInParallelo::~TotaleGiacenzeInParallelo() {
    m_ferma = true;
    if (m_thread.joinable()) m_thread.join();
}

// Adds one step of rows to totale and returns true once nothing is left. Here dopo holds a stock
// key or a rowid, not the description key of leggiPaginaGiacenze, so the sum needs a cursor of its
// own, starting with an empty dopo.
bool passoTotaleGiacenze(db::Connection& conn, PagineGiacenze& pagine, Currency& totale, int righe) {
    ElencoGiacenze pagina;
    pagina.formatoValuta = pagine.formatoValuta;
    if (!giacenzeAPagine(conn)) {
        leggiPaginaGiacenze(conn, pagine, pagina, righe);
        totale += pagina.totale;
        return pagine.completa();
    }
    if (pagine.completa()) return true;
    if (conn.engine() == db::Engine::PostgreSQL) {
        // The server walks the store's stock rows by their primary key, from
        // the last one read on, merging them with the articles in code order
        // (the second bound on the code lets that walk start there too): a
        // step reads only its own rows, and no row is read twice however the
        // table's storage moves meanwhile.
        QVariantList params;
        QString sql = QStringLiteral("SELECT ") + kColonneGiacenze +
                      QStringLiteral(", MAGAZZINO.MG_CODART, MAGAZZINO.MG_SPECIF1, MAGAZZINO.MG_SPECIF2 "
                                     "FROM MAGAZZINO JOIN ARTICOLI ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                                     "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                                     "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID LEFT JOIN UDM ON ") +
                      unitaGiacenze(pagine.filtri) + condizioniGiacenze(pagine.filtri, pagine.codPV, params);
        // The three columns compare as one key: after (B, 2, 1) come (B, 2, 3) and (C, 1, 1), but
        // not (B, 1, 9). The first value is bound twice, the second time for the bound on
        // AR_CODICE.
        if (!pagine.dopo.isEmpty()) {
            sql += QStringLiteral(" AND (MG_CODART, MG_SPECIF1, MG_SPECIF2)>(CAST(? AS citext),CAST(? AS citext),"
                                  "CAST(? AS citext)) AND AR_CODICE>=CAST(? AS citext)");
            params << pagine.dopo << pagine.dopo.front();
        }
        const int passo = std::max(1, righe);
        sql += QStringLiteral(" ORDER BY MG_CODART, MG_SPECIF1, MG_SPECIF2 LIMIT ") + QString::number(passo);
        QVariantList ultima;
        int lette = 0;
        db::leggiRigheLette(
            conn, sql, params,
            [&](const db::RigaLetta& rs) {
                aggiungiLetta(rs, pagine.filtri.udmVendita, pagine.costo, pagina);
                ultima = {testoChiaveArticoli(rs.testo(12)), testoChiaveArticoli(rs.testo(13)),
                          testoChiaveArticoli(rs.testo(14))};
                ++lette;
                return true;
            },
            [&] {
                pagina = ElencoGiacenze();
                pagina.formatoValuta = pagine.formatoValuta;
                lette = 0;
            });
        // Added only after the read has succeeded, so a step that throws leaves total and cursor
        // unchanged and can be repeated.
        totale += pagina.totale;
        // Fewer rows than asked means the end. With 4000 rows and steps of 2000 the second step is
        // still full, so a third one reads nothing and completes the sum.
        if (lette < passo) {
            pagine.fase = -1;
            pagine.dopo.clear();
        } else {
            pagine.dopo = ultima;
        }
        return pagine.completa();
    }
    // A sum needs no order: the stock rows are walked in their storage
    // order, from the last one added on, which reads no index.
    const qint64 dopo = pagine.dopo.isEmpty() ? -1 : pagine.dopo.front().toLongLong();
    QVariantList params;
    const QString sql =
        QStringLiteral("SELECT ") + kColonneGiacenze +
        QStringLiteral(", MAGAZZINO.rowid FROM MAGAZZINO CROSS JOIN ARTICOLI ON MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE "
                       "LEFT JOIN SPEC1 ON MAGAZZINO.MG_SPECIF1=SPEC1.SP1_ID "
                       "LEFT JOIN SPEC2 ON MAGAZZINO.MG_SPECIF2=SPEC2.SP2_ID LEFT JOIN UDM ON ") +
        unitaGiacenze(pagine.filtri) + condizioniGiacenze(pagine.filtri, pagine.codPV, params) +
        QStringLiteral(" AND MAGAZZINO.rowid>? ORDER BY MAGAZZINO.rowid LIMIT ") +
        QString::number(std::max(1, righe));
    qint64 ultima = dopo;
    size_t lette = 0;
    db::leggiRigheLette(
        conn, sql, params << dopo,
        [&](const db::RigaLetta& rs) {
            aggiungiLetta(rs, pagine.filtri.udmVendita, pagine.costo, pagina);
            // Place 12 is the rowid appended after the shared columns. The rows come in rowid
            // order, so the last one seen is where the next step resumes.
            ultima = static_cast<qint64>(rs.numero(12));
            ++lette;
            return true;
        },
        [&] {
            pagina = ElencoGiacenze();
            pagina.formatoValuta = pagine.formatoValuta;
            // The count must restart with the rows, since it decides below whether the sum is
            // complete.
            lette = 0;
        });
    totale += pagina.totale;
    if (lette < static_cast<size_t>(std::max(1, righe))) {
        pagine.fase = -1;
        pagine.dopo.clear();
    } else {
        pagine.dopo = {ultima};
    }
    return pagine.completa();
}

} // namespace bn
