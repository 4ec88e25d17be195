/*
 * Searches CLIFOR by the user's filters and feeds the result to a Qt view block by block. cerca
 * turns the filters into a condition, keeps it with the connection, and loads the first block
 * through fetchMore, the method the view calls later for the following ones. m_conn and m_altre
 * together decide whether another block may be asked for. The connection is kept as a plain
 * pointer, so it has to outlive the search or be dropped with svuota.
 */
#include "masterdata/customers/RicercaClienti.h"

#include "base/RuntimeError.h"
#include "core/CommonHelpers.h"
#include "core/Translation.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"

namespace bn::clienti {
namespace {

// The order here is the order of the model's columns: the headings in the constructor follow it,
// and chiave relies on store and code being the first two. kNumeroColonne has to match the length.
const char* const kColonne[] = {"CF_CODPV", "CF_CODICE", "CF_COGNOME", "CF_NOME", "CF_INDIRIZZO", "CF_CITTA"};
constexpr int kNumeroColonne = 6;

} // namespace

// Text and values grow together, one value per mark. Surname "Rossi" with tax filter "123" gives
// WHERE CF_COGNOME LIKE ? AND (CF_CF_PIVA LIKE ? OR CF_CODFISC LIKE ?), bound to %Rossi%, %123%,
// %123%. The brackets are needed because AND binds tighter than OR.
Condizione condizioneRicerca(const FiltriRicerca& filtri) {
    Condizione c;
    QStringList termini;
    auto aggiungi = [&](const QString& filtro, const QStringList& colonne) {
        const QString v = services::trimBlanks(filtro);
        if (v.isEmpty()) return;
        QStringList alternative;
        for (const QString& col : colonne) {
            alternative << col + QStringLiteral(" LIKE ?");
            c.valori << QStringLiteral("%") + v + QStringLiteral("%");
        }
        termini << (alternative.size() == 1 ? alternative.front()
                                            : QStringLiteral("(") + alternative.join(QStringLiteral(" OR ")) +
                                                  QStringLiteral(")"));
    };
    aggiungi(filtri.cognome, {QStringLiteral("CF_COGNOME")});
    aggiungi(filtri.nome, {QStringLiteral("CF_NOME")});
    aggiungi(filtri.codiceFiscalePartitaIva, {QStringLiteral("CF_CF_PIVA"), QStringLiteral("CF_CODFISC")});
    aggiungi(filtri.email, {QStringLiteral("CF_EMAIL")});
    if (filtri.soloClienti) termini << QStringLiteral("CF_ISCLI <> 0");
    if (!termini.isEmpty()) c.testo = QStringLiteral("WHERE ") + termini.join(QStringLiteral(" AND "));
    return c;
}

QString sqlRicerca(const Condizione& condizione) {
    QStringList colonne;
    for (const char* col : kColonne)
        colonne << QString::fromLatin1(col);
    QString sql = QStringLiteral("SELECT ") + colonne.join(QStringLiteral(", ")) + QStringLiteral(" FROM CLIFOR ");
    if (!condizione.testo.isEmpty()) sql += condizione.testo + QLatin1Char(' ');
    return sql + QStringLiteral("ORDER BY CF_COGNOME, CF_CODPV, CF_CODICE LIMIT ? OFFSET ?");
}

ModelloRicercaClienti::ModelloRicercaClienti(QObject* parent) : QAbstractTableModel(parent) {
    for (const char* h : {"PdV", "codice", "cognome", "nome", "indirizzo", "città"})
        m_intestazioni << Traduci(QString::fromUtf8(h));
}

ModelloRicercaClienti::~ModelloRicercaClienti() = default;

void ModelloRicercaClienti::svuota() {
    beginResetModel();
    m_conn = nullptr;
    m_altre = false;
    m_righe.clear();
    endResetModel();
}

bool ModelloRicercaClienti::cerca(db::Connection& conn, const FiltriRicerca& filtri) {
    svuota();
    m_conn = &conn;
    m_condizione = condizioneRicerca(filtri);
    // Must be set before the call, or canFetchMore would refuse the first block. fetchMore clears
    // m_conn when the query fails, which is what the return value tests; a search without matches
    // still returns true.
    m_altre = true;
    fetchMore(QModelIndex());
    return m_conn != nullptr;
}

QString ModelloRicercaClienti::chiave(int riga) const {
    if (riga < 0 || riga >= m_righe.size()) return QString();
    return m_righe.at(riga).at(0) + QLatin1Char('|') + m_righe.at(riga).at(1);
}

int ModelloRicercaClienti::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloRicercaClienti::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kNumeroColonne;
}

QVariant ModelloRicercaClienti::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_righe.size()) return {};
    return m_righe.at(index.row()).at(index.column());
}

QVariant ModelloRicercaClienti::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kNumeroColonne)
        return {};
    return m_intestazioni.at(section);
}

bool ModelloRicercaClienti::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_conn && m_altre;
}

void ModelloRicercaClienti::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    QVariantList valori = m_condizione.valori;
    // The rows already held are the offset: with 100 loaded, the next block is LIMIT 100 OFFSET
    // 100.
    valori << kRigheBlocco << static_cast<int>(m_righe.size());
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sqlRicerca(m_condizione), *m_conn, db::cursortype::ForwardOnly,
                           db::locktype::ReadOnly, false, valori)) {
        // The query failed (reported): the list keeps what it shows.
        m_conn = nullptr;
        m_altre = false;
        return;
    }
    QList<QStringList> nuove;
    // Rows are gathered first because beginInsertRows needs their number in advance. If reading
    // breaks off, those read so far are still added.
    try {
        for (; !rs.eof(); rs.moveNext()) {
            QStringList riga;
            for (int k = 0; k < kNumeroColonne; ++k)
                riga << NzStr(rs.value(k), QString());
            nuove << riga;
        }
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("ricerca clienti"));
    }
    // A full block means there may be more. 250 matches come as 100, 100 and 50, and the short
    // block ends the search; with 200, a third, empty block ends it.
    m_altre = nuove.size() == kRigheBlocco;
    if (nuove.isEmpty()) return;
    beginInsertRows(QModelIndex(), static_cast<int>(m_righe.size()),
                    static_cast<int>(m_righe.size() + nuove.size() - 1));
    m_righe += nuove;
    endInsertRows();
}

} // namespace bn::clienti
