/*
 * Builds the SQL for a category list and an article search, and feeds the articles to a table
 * model page by page. Each statement travels with its values, which must stand in the order of its
 * question marks. For a code or barcode search, a probe of the database first decides whether a
 * short list of candidate codes can narrow the statement. The model keeps the finished statement
 * and runs it again with a growing offset whenever more rows are asked for.
 */
#include "masterdata/articles/RicercaArticoli.h"

#include "base/VbFormat.h"
#include "core/ProgramState.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace bn::articoli {

namespace {

// LIKE patterns take the text as it is; its own % and _ stay wildcards, as
// the search always allowed.
QString modello(const QString& testo, ModoRicerca modo) {
    // The text "lat" becomes "%lat%" when searched anywhere in the description, otherwise "lat%".
    return (modo == ModoRicerca::ContenutoDescrizione ? QStringLiteral("%") : QString()) + testo +
           QStringLiteral("%");
}

} // namespace

QString confrontoDescrizione(const db::Connection& conn) {
    // LIKE on the case-blind column is LIKE on both sides in lower case.
    return conn.engine() == db::Engine::PostgreSQL
               ? QStringLiteral("lower(AR_DESCRIZIONE::text) LIKE lower(CAST(? AS text))")
               : QStringLiteral("AR_DESCRIZIONE LIKE ?");
}

Interrogazione interrogazioneCategorie(TipoCategoria tipo, const QString& testoGrezzo, ModoRicerca modo,
                                       const QString& confronto) {
    const QString testo = testoGrezzo.trimmed();
    const int n = static_cast<int>(tipo);
    // Text made only of blanks counts as empty and lists everything, whatever the mode.
    if (testo.isEmpty()) {
        if (tipo == TipoCategoria::Reparto) return {QStringLiteral("SELECT RP_ID,RP_DESCRIZIONE FROM RDC_REPARTI"), {}};
        return {QStringLiteral("SELECT CM%1_CODICE,CM%1_DESCRIZIONE FROM CATMER%1 ORDER BY CM%1_DESCRIZIONE").arg(n),
                {}};
    }
    QString testa;
    QString coda;
    if (tipo == TipoCategoria::Reparto) {
        testa = QStringLiteral("SELECT DISTINCT RP_ID,RP_DESCRIZIONE FROM RDC_REPARTI INNER JOIN %1 "
                               "ON ARTICOLI.AR_REPARTO=RDC_REPARTI.RP_ID WHERE ");
    } else {
        // The first arg puts the category number in every %1; the second turns %2 into a new %1,
        // which is left open for the joined tables filled in further down.
        testa = QStringLiteral("SELECT DISTINCT CM%1_CODICE,CM%1_DESCRIZIONE FROM CATMER%1 INNER JOIN %2 "
                               "ON ARTICOLI.AR_CATMER%1=CATMER%1.CM%1_CODICE WHERE ")
                    .arg(n)
                    .arg(QStringLiteral("%1"));
        coda = QStringLiteral(" ORDER BY CM%1_DESCRIZIONE").arg(n);
    }
    // The joins give one row per matching article and barcode, which is why the statement needs
    // DISTINCT.
    if (modo == ModoRicerca::CodiceBarcode) {
        return {testa.arg(QStringLiteral("(ARTICOLI INNER JOIN BARCODE ON BARCODE.BC_ARTICOLO=ARTICOLI.AR_CODICE)")) +
                    QStringLiteral("(AR_CODICE=? OR AR_BARCODE=? OR BC_BARCODE=?)") + coda,
                {testo, testo, testoGrezzo}};
    }
    // A category is listed when one of its articles matches: asked per
    // category, a fragment most descriptions hold stops at the first article
    // of each through the category's index, instead of matching the whole
    // catalogue and then dropping the repeats; a rare one still goes through
    // the matching articles alone.
    const QString esiste = QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ARTICOLI WHERE %1 AND %2)").arg(confronto);
    // The description match has already taken %1, so this arg fills %2 with the link between
    // article and category. The match text must therefore hold no numbered place marker of its
    // own.
    if (tipo == TipoCategoria::Reparto)
        return {QStringLiteral("SELECT RP_ID,RP_DESCRIZIONE FROM RDC_REPARTI") +
                    esiste.arg(QStringLiteral("ARTICOLI.AR_REPARTO=RDC_REPARTI.RP_ID")),
                {modello(testo, modo)}};
    return {QStringLiteral("SELECT CM%1_CODICE,CM%1_DESCRIZIONE FROM CATMER%1").arg(n) +
                esiste.arg(QStringLiteral("ARTICOLI.AR_CATMER%1=CATMER%1.CM%1_CODICE").arg(n)) + coda,
            {modello(testo, modo)}};
}

Interrogazione interrogazioneArticoli(TipoCategoria tipo, const QString& chiave, const QString& testoGrezzo,
                                      ModoRicerca modo, bool nascondi, const Interrogazione& candidati,
                                      const QString& confronto) {
    const QString testo = testoGrezzo.trimmed();
    Interrogazione q;
    q.sql = QStringLiteral("SELECT AR_CODICE,AR_DESCRIZIONE,AR_PREZZO FROM ARTICOLI ");
    QStringList condizioni;
    // Each condition is added together with its values. Keep the two in step, since the conditions
    // are later joined in this order and the marks are bound by position.
    if (chiave != QLatin1String("*")) {
        if (tipo == TipoCategoria::Reparto) {
            condizioni << QStringLiteral("AR_REPARTO=?");
            // The key arrives as text, but a department is compared by its numeric id; category
            // codes stay text.
            q.valori << chiave.toLongLong();
        } else {
            condizioni << QStringLiteral("AR_CATMER%1=?").arg(static_cast<int>(tipo));
            q.valori << chiave;
        }
    }
    if (!testo.isEmpty()) {
        switch (modo) {
        case ModoRicerca::InizioDescrizione:
        case ModoRicerca::ContenutoDescrizione:
            condizioni << confronto;
            q.valori << modello(testo, modo);
            break;
        case ModoRicerca::CodiceBarcode:
            // An empty statement means no usable candidates, and the search falls through to the
            // form that scans the codes itself.
            if (!candidati.sql.isEmpty()) {
                // The same condition, read only for the codes that can meet it.
                condizioni << QStringLiteral("AR_CODICE IN (%1 UNION ALL SELECT A.AR_CODICE FROM ARTICOLI A WHERE "
                                             "A.AR_BARCODE=? UNION ALL SELECT B.BC_ARTICOLO FROM BARCODE B WHERE "
                                             "B.BC_BARCODE=?)")
                                  .arg(candidati.sql);
                // The candidates' own values come first because their statement opens the IN list,
                // followed by one value for each barcode branch. An article found by several
                // branches does no harm inside IN.
                q.valori << candidati.valori << testo << testo;
                // The full condition is still needed, as the candidates are only a superset: an
                // article reached by its main barcode, for instance, must also pass the rule on
                // further barcodes.
                condizioni << QStringLiteral(
                    "((AR_CODICE LIKE ? OR AR_BARCODE=?) AND (NOT EXISTS (SELECT 1 FROM BARCODE B WHERE "
                    "B.BC_ARTICOLO=AR_CODICE) OR EXISTS (SELECT 1 FROM BARCODE B WHERE B.BC_ARTICOLO=AR_CODICE AND "
                    "B.BC_BARCODE>'')) OR AR_CODICE IN (SELECT B.BC_ARTICOLO FROM BARCODE B WHERE B.BC_BARCODE=?))");
                q.valori << QStringLiteral("%") + testo + QStringLiteral("%") << testo << testo;
                break;
            }
            // A part of the code or the whole main barcode finds an article
            // that has no further barcode or a non-empty one; a further
            // barcode finds its article. Written without joining the
            // further barcodes, so each article comes once and the
            // barcode is looked up once, not for every article.
            condizioni << QStringLiteral(
                "((AR_CODICE IN (SELECT A.AR_CODICE FROM ARTICOLI A WHERE A.AR_CODICE LIKE ?) OR AR_BARCODE=?) "
                "AND (NOT EXISTS (SELECT 1 FROM BARCODE B WHERE B.BC_ARTICOLO=AR_CODICE) OR EXISTS (SELECT 1 "
                "FROM BARCODE B WHERE B.BC_ARTICOLO=AR_CODICE AND B.BC_BARCODE>'')) "
                "OR AR_CODICE IN (SELECT B.BC_ARTICOLO FROM BARCODE B WHERE B.BC_BARCODE=?))");
            q.valori << QStringLiteral("%") + testo + QStringLiteral("%") << testo << testo;
            break;
        }
    }
    if (nascondi) condizioni << QStringLiteral("AR_NASCOSTO = 0");
    // With key "*", no text and hidden articles allowed there is no condition, and so no WHERE.
    if (!condizioni.isEmpty()) q.sql += QStringLiteral("WHERE ") + condizioni.join(QStringLiteral(" AND "));
    // The code settles the order of equal descriptions, so that pages read
    // one after the other neither repeat nor miss a row.
    q.sql += QStringLiteral(" ORDER BY AR_DESCRIZIONE, AR_CODICE");
    return q;
}

Interrogazione candidatiCodice(db::Connection& conn, const QString& testoGrezzo) {
    const QString testo = testoGrezzo.trimmed();
    // A trigram index serves a pattern only through three characters in a
    // row that are no wildcard.
    int seguiti = 0;
    // "AB_123" qualifies: the count falls back to 0 at the underscore and reaches 3 at the last
    // digit. "AB%12" does not, as neither piece is long enough.
    for (const QChar c : testo) {
        seguiti = c == QLatin1Char('%') || c == QLatin1Char('_') ? 0 : seguiti + 1;
        if (seguiti == 3) break;
    }
    if (seguiti < 3) return {};
    Interrogazione c;
    // Each engine is first asked whether its index exists; without it the candidate statement
    // would be slow or, where it reads a separate table, fail.
    if (conn.engine() == db::Engine::PostgreSQL) {
        // LIKE on the case-blind column is LIKE on both sides in lower case.
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = 'articoli_ar_codice_trgm'"))
                 .isValid())
            return {};
        c.sql = QStringLiteral("SELECT T.AR_CODICE FROM ARTICOLI T WHERE lower(T.AR_CODICE::text) LIKE "
                               "lower(CAST(? AS text))");
    } else {
        if (!conn.tableExists(QStringLiteral("ARTICOLI_TRGM"))) return {};
        c.sql = QStringLiteral("SELECT T.CODICE FROM ARTICOLI_TRGM T WHERE T.CODICE LIKE ?");
    }
    c.valori << QStringLiteral("%") + testo + QStringLiteral("%");
    // The inner LIMIT stops the count at 2000, so a very common fragment costs no full count. A
    // result of 1999 is therefore exact and accepted, while 2000 means "that many or more" and is
    // refused.
    const int quanti =
        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT %2) N").arg(c.sql).arg(kMassimoCandidati),
                    c.valori)
            .toInt();
    return quanti < kMassimoCandidati ? c : Interrogazione{};
}

Interrogazione ricercaArticoli(db::Connection& conn, TipoCategoria tipo, const QString& chiave,
                               const QString& testo, ModoRicerca modo, bool nascondi) {
    // Without text there is no code to look for, so the probing queries are skipped.
    const bool codice = modo == ModoRicerca::CodiceBarcode && !testo.trimmed().isEmpty();
    return interrogazioneArticoli(tipo, chiave, testo, modo, nascondi,
                                  codice ? candidatiCodice(conn, testo) : Interrogazione{},
                                  confrontoDescrizione(conn));
}

QList<VoceCategoria> leggiCategorie(db::Connection& conn, TipoCategoria tipo, const QString& testo,
                                    ModoRicerca modo) {
    const Interrogazione q = interrogazioneCategorie(tipo, testo, modo, confrontoDescrizione(conn));
    db::Recordset rs;
    rs.open(q.sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, q.valori);
    // The entry for everything carries the key "*", which the article search reads as no category
    // condition.
    QList<VoceCategoria> voci{{QStringLiteral("----- tutto -----"), QStringLiteral("*")}};
    for (; !rs.eof(); rs.moveNext()) {
        // Category column names change with the category number, so those fields are taken by
        // position: code first, description second, as the statements select them.
        if (tipo == TipoCategoria::Reparto)
            voci << VoceCategoria{rs.text(QStringLiteral("RP_DESCRIZIONE")),
                                  QString::number(rs.integer(QStringLiteral("RP_ID")))};
        else
            voci << VoceCategoria{rs.text(rs.fieldName(1)), rs.text(rs.fieldName(0))};
    }
    return voci;
}

ModelloRisultati::ModelloRisultati(QObject* parent) : QAbstractTableModel(parent) {}
ModelloRisultati::~ModelloRisultati() = default;

// Dropping the connection and the flag also stops further fetching, so the old statement may stay
// in place unused.
void ModelloRisultati::svuota() {
    beginResetModel();
    m_righe.clear();
    m_conn = nullptr;
    m_altre = false;
    endResetModel();
}

// The statement is copied but the connection is kept as a pointer, so it must stay alive until the
// list is cleared or another search replaces it.
void ModelloRisultati::cerca(db::Connection& conn, const Interrogazione& q) {
    svuota();
    m_conn = &conn;
    m_q = q;
    // Assumes there are rows until the first page has been read; otherwise the fetch below would
    // return at once.
    m_altre = true;
    try {
        fetchMore({});
    } catch (...) {
        // Without this the flag would still promise rows, and the view would run the failed
        // statement again.
        svuota();
        throw;
    }
}

// A row outside the list, such as -1 for no selection, gives an empty code.
QString ModelloRisultati::codice(int riga) const {
    return riga >= 0 && riga < static_cast<int>(m_righe.size()) ? m_righe[riga].codice : QString();
}

void ModelloRisultati::setIntestazioni(const QStringList& intestazioni) {
    m_intestazioni = intestazioni;
    emit headerDataChanged(Qt::Horizontal, 0, 2);
}

int ModelloRisultati::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloRisultati::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ModelloRisultati::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_righe.size())) return {};
    const Riga& r = m_righe[index.row()];
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case 0: return r.codice;
    case 1: return r.descrizione;
    default: return r.prezzo;
    }
}

QVariant ModelloRisultati::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections without a caption of their own fall back to the default header of the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_intestazioni.size())
        return m_intestazioni.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ModelloRisultati::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_conn && m_altre;
}

void ModelloRisultati::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // One row more than a page tells whether another page follows.
    db::Recordset rs;
    // The two page marks come last, so their values follow those of the search. With 250 matches
    // the offsets are 0, 100 and 200, and the last page brings 50 rows.
    rs.open(m_q.sql + QStringLiteral(" LIMIT ? OFFSET ?"), *m_conn, db::cursortype::ForwardOnly,
            db::locktype::ReadOnly, QVariantList(m_q.valori) << kBlocco + 1 << static_cast<qint64>(m_righe.size()));
    std::vector<Riga> nuove;
    nuove.reserve(kBlocco);
    // Stops after 100 rows without reading the extra one, so the recordset is not at its end
    // exactly when another page follows.
    for (; !rs.eof() && static_cast<int>(nuove.size()) < kBlocco; rs.moveNext())
        nuove.push_back({rs.text(QStringLiteral("AR_CODICE")), rs.text(QStringLiteral("AR_DESCRIZIONE")),
                         Format(rs.currency(QStringLiteral("AR_PREZZO")), gFormatoValuta)});
    // Must be read before the recordset closes, and set before the empty return and the insertion,
    // since a view may ask for more as soon as rows appear.
    m_altre = !rs.eof();
    rs.close();
    // An insertion needs at least one row: with none, the last index would lie before the first.
    if (nuove.empty()) return;
    const int primo = static_cast<int>(m_righe.size());
    beginInsertRows({}, primo, primo + static_cast<int>(nuove.size()) - 1);
    for (Riga& r : nuove) m_righe.push_back(std::move(r));
    endInsertRows();
}

} // namespace bn::articoli
