/*
 * Loads articles with their costs and prices, changes them in bulk or cell by cell, and writes the
 * changed ones back. Rows carry two separate marks: selezionata picks the rows that the bulk
 * calculations touch, and modificata, set by those calculations and by cell edits, picks the rows
 * that salvaPrezzi stores. Saving clears modificata only on rows that were really stored, so a
 * later save tries the rest again. The table model shows the rows and can take a first part at
 * once and the remainder through a function called on demand.
 */
#include "masterdata/articles/ModificaPrezzi.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>

namespace bn::articoli {

// Reads one page of articles, optionally limited to a department or category. The code in the
// ORDER BY settles equal descriptions; without it, rows could be repeated or lost between one page
// and the next.
std::vector<RigaPrezzo> elencoPrezzi(db::Connection& conn, FiltroPrezzi filtro, const QVariant& valore, int quante,
                                     int salta) {
    QString sql = QStringLiteral(
        "SELECT AR_CODICE, AR_DESCRIZIONE, AR_COSTO, AR_PREZZO, AR_UDM_ACQ, AR_UDM_VEN, IVA.IV_ALIQUOTA, "
        "CASE WHEN ARTICOLI.AR_CODPROMO IS NULL THEN '0' ELSE CAST(ARTICOLI.AR_CODPROMO AS VARCHAR(11)) END "
        "AS AR_CODPROMO FROM ARTICOLI LEFT JOIN IVA ON ARTICOLI.AR_CODIVA=IVA.IV_CODICE");
    QVariantList params;
    switch (filtro) {
    case FiltroPrezzi::Tutti: break;
    case FiltroPrezzi::Reparto: sql += QStringLiteral(" WHERE AR_REPARTO=?"); break;
    case FiltroPrezzi::CatMer1: sql += QStringLiteral(" WHERE AR_CATMER1=?"); break;
    case FiltroPrezzi::CatMer2: sql += QStringLiteral(" WHERE AR_CATMER2=?"); break;
    }
    // Must be bound before the limits below, since the parameters follow the order of the
    // placeholders.
    if (filtro != FiltroPrezzi::Tutti) params << valore;
    sql += QStringLiteral(" ORDER BY AR_DESCRIZIONE, AR_CODICE");
    // OFFSET is written together with a LIMIT, so "no limit" becomes the largest number: quante 0
    // and salta 100 return everything from the 101st row on.
    if (quante > 0 || salta > 0) {
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
        params << (quante > 0 ? qlonglong(quante) : std::numeric_limits<qlonglong>::max()) << qlonglong(salta);
    }
    QSqlQuery q(conn.database());
    q.setForwardOnly(true);
    conn.run(q, sql, params);
    std::vector<RigaPrezzo> out;
    while (q.next()) {
        RigaPrezzo r;
        r.codice = q.value(0).toString();
        r.descrizione = q.value(1).toString();
        r.costo = Currency::fromVariant(q.value(2)).toDouble();
        r.prezzo = Currency::fromVariant(q.value(3)).toDouble();
        r.udmAcq = q.value(4).toString();
        r.udmVen = q.value(5).toString();
        // A missing rate stays absent instead of becoming 0, so the grid shows an empty cell;
        // applicaCalcolo then counts it as 0.
        if (!q.value(6).isNull()) r.aliquota = q.value(6).toDouble();
        r.codPromo = q.value(7).toString();
        out.push_back(std::move(r));
    }
    return out;
}

// Rounds by formatting to two decimals and reading the text back, so the number kept is exactly
// the one a two-decimal format shows: 10.989 becomes 10.99.
double prezzoAlCentesimo(double prezzo) {
    return LeggiNumero(Format(prezzo, QStringLiteral("0.00")));
}

// Only the price is rounded to the cent. At 10 percent a price of 9.99 becomes 10.99, while a cost
// of 1.23 becomes 1.353 and keeps its further decimals. A negative percentage lowers the values.
void applicaPercentuale(std::vector<RigaPrezzo>& righe, double percentuale, bool costo, bool prezzo) {
    for (RigaPrezzo& r : righe) {
        if (!r.selezionata) continue;
        if (costo) r.costo = r.costo * (1 + percentuale / 100);
        if (prezzo) r.prezzo = prezzoAlCentesimo(r.prezzo * (1 + percentuale / 100));
        r.modificata = true;
    }
}

// Derives one value from the other, with ricarico winning if both flags are set. A markup of 50 on
// a cost of 10 with 22 percent VAT gives a price of 10 * 1.5 * 1.22 = 18.30. A discount of 50 on
// that price first removes the VAT, giving 15, and then sets the cost to 7.50. The two are
// therefore not inverses of each other.
void applicaCalcolo(std::vector<RigaPrezzo>& righe, double percentuale, bool ricarico, bool sconto) {
    if (!ricarico && !sconto) return;
    for (RigaPrezzo& r : righe) {
        if (!r.selezionata) continue;
        const double iva = r.aliquota.value_or(0);
        if (ricarico)
            r.prezzo = prezzoAlCentesimo(r.costo * (1 + percentuale / 100) * (1 + iva / 100));
        else
            r.costo = r.prezzo / (1 + iva / 100) * (1 - percentuale / 100);
        r.modificata = true;
    }
}

namespace {

// A text array as the server reads it from one bound value: each element
// quoted, its quotes and backslashes escaped.
QString elencoTesti(const QStringList& testi) {
    // Quoting lets a code contain commas or braces without splitting the array, and keeps an empty
    // text an element of its own. The codes A,1 and B"2 become {"A,1","B\"2"}.
    QString out = QStringLiteral("{");
    for (const QString& t : testi) {
        if (out.size() > 1) out += QLatin1Char(',');
        out += QLatin1Char('"');
        for (const QChar c : t) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

// The elements go in unquoted, so each text must use a point for its decimals; a comma would split
// one number into two elements.
QString elencoNumeri(const QStringList& numeri) {
    return QLatin1Char('{') + numeri.join(QLatin1Char(',')) + QLatin1Char('}');
}

// The marked rows on the server in one statement: their values go as four
// arrays, so the text and its plan stay the same whatever the number of
// rows, and the rows are met in the order of their codes. A code listed
// twice keeps its last values, as the row-by-row writes leave it. Codes
// match as the case-blind key does (both folded to lower case), through
// the index of the folded codes.
void salvaInsieme(db::Connection& conn, const std::vector<RigaPrezzo>& righe, const QDateTime& adesso) {
    // Keyed by the folded code, so "ab1" and "AB1" share one entry and the later row replaces the
    // earlier. This matters because an UPDATE joined to two matching rows applies only one of
    // them, and which one is not predictable. The pointers refer into righe, which must not change
    // while they are in use.
    std::map<QString, const RigaPrezzo*> marcate;
    for (const RigaPrezzo& r : righe)
        if (r.modificata) marcate[r.codice.toCaseFolded()] = &r;
    if (marcate.empty()) return;
    QStringList codici, costi, prezzi, offerte;
    // The four lists are filled in step because unnest pairs their elements by position.
    for (const auto& [chiave, r] : marcate) {
        codici << r->codice;
        costi << Currency::fromDouble(r->costo).toDecimalText();
        prezzi << Currency::fromDouble(r->prezzo).toDecimalText();
        offerte << QString::number(static_cast<qlonglong>(LeggiNumero(r->codPromo)));
    }
    conn.execute(QStringLiteral("UPDATE ARTICOLI SET AR_COSTO=N.COSTO, AR_PREZZO=N.PREZZO, AR_CODPROMO=N.PROMO, "
                                "AR_UMOD=? FROM unnest(CAST(? AS text[]), CAST(? AS NUMERIC(19,4)[]), "
                                "CAST(? AS NUMERIC(19,4)[]), CAST(? AS INTEGER[])) AS N(CODICE,COSTO,PREZZO,PROMO) "
                                "WHERE lower(ARTICOLI.AR_CODICE::text) COLLATE \"C\" = lower(N.CODICE) COLLATE \"C\""),
                 {adesso, elencoTesti(codici), elencoNumeri(costi), elencoNumeri(prezzi), elencoNumeri(offerte)});
}

} // namespace

// Stores the marked rows in up to two attempts and returns how many are still marked, 0 meaning
// that all were stored. The quick attempt is all or nothing; if it fails, the slower one isolates
// each row so that one bad value does not hold back the others.
int salvaPrezzi(db::Connection& conn, std::vector<RigaPrezzo>& righe) {
    // Taken once, so the rows of one save carry the same modification time, in the second attempt
    // too.
    const QDateTime adesso = Clock::now();
    const QString sql = QStringLiteral(
        "UPDATE ARTICOLI SET AR_COSTO=?, AR_PREZZO=?, AR_CODPROMO=?, AR_UMOD=? WHERE AR_CODICE=?");
    auto valori = [&](const RigaPrezzo& r) {
        return QVariantList{QVariant::fromValue(Currency::fromDouble(r.costo)),
                            QVariant::fromValue(Currency::fromDouble(r.prezzo)),
                            static_cast<qlonglong>(LeggiNumero(r.codPromo)), adesso, r.codice};
    };
    auto marcate = [&] {
        int n = 0;
        for (const RigaPrezzo& r : righe) n += r.modificata ? 1 : 0;
        return n;
    };
    // Every row in one transaction without a savepoint each, the usual case.
    try {
        db::AtomicTransaction tx(conn);
        if (conn.engine() == db::Engine::PostgreSQL)
            salvaInsieme(conn, righe, adesso);
        else
            for (const RigaPrezzo& r : righe)
                if (r.modificata) conn.execute(sql, valori(r));
        tx.commit();
        // Reached only after the commit: had it thrown, the marks would still be there for the
        // second attempt to find its rows.
        for (RigaPrezzo& r : righe) r.modificata = false;
        return 0;
    } catch (const RuntimeError&) {
        conn.clearErrors();
    }
    // A row was refused: again, each row in its own savepoint, so that the
    // others are stored and the refused one keeps its mark.
    db::Transaction tx(conn);
    // Collects positions instead of clearing marks at once, because the outer commit can still
    // fail and would take these rows with it.
    std::vector<size_t> scritte;
    for (size_t i = 0; i < righe.size(); ++i) {
        if (!righe[i].modificata) continue;
        try {
            db::Transaction riga(conn);
            conn.execute(sql, valori(righe[i]));
            riga.commit();
            scritte.push_back(i);
        } catch (const RuntimeError&) {
            conn.clearErrors();
        }
    }
    tx.commit();
    // The marks go only once the rows are stored.
    for (size_t i : scritte) righe[i].modificata = false;
    return marcate();
}

// An empty resto means that the list is already complete. The function is kept and called later,
// so whatever it captures must live as long as the model may fetch.
void ModelloPrezzi::imposta(std::vector<RigaPrezzo> righe, std::function<std::vector<RigaPrezzo>()> resto) {
    beginResetModel();
    m_righe = std::move(righe);
    m_resto = std::move(resto);
    endResetModel();
}

bool ModelloPrezzi::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && bool(m_resto); }

void ModelloPrezzi::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The function is dropped only after it has returned: if it throws, it stays in place and the
    // fetch can be repeated. Once dropped, canFetchMore() is false and the remainder cannot be
    // added twice.
    std::vector<RigaPrezzo> altre = m_resto();
    m_resto = {};
    if (altre.empty()) return;
    // Qt expects the first and last new row, both included: 20 rows added to 50 are announced as
    // 50 to 69. An empty remainder has no such range, hence the return above.
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(altre.size()) - 1);
    m_righe.insert(m_righe.end(), std::make_move_iterator(altre.begin()), std::make_move_iterator(altre.end()));
    endInsertRows();
}

void ModelloPrezzi::caricaTutto() { fetchMore({}); }

// Announces the whole grid as changed, for changes made to the rows without setData(), which sends
// its own signal. An empty list has no last cell to name.
void ModelloPrezzi::aggiornaTutto() {
    if (m_righe.empty()) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, NumColonne - 1));
}

int ModelloPrezzi::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloPrezzi::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : NumColonne; }

QVariant ModelloPrezzi::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const RigaPrezzo& r = m_righe[static_cast<size_t>(index.row())];
    if (index.column() == Sel) {
        if (role == Qt::CheckStateRole) return r.selezionata ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Costo || index.column() == Prezzo))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // An editor gets the plain number, not the formatted one, so that opening and closing a cell
    // does not cut decimals that m_formato hides. The other columns fall through to their display
    // text.
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case Costo: return CStr(r.costo);
        case Prezzo: return CStr(r.prezzo);
        case Promo: return r.codPromo;
        default: break;
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case Codice: return r.codice;
    case Descrizione: return r.descrizione;
    case Costo: return Format(r.costo, m_formato);
    case UdmAcq: return r.udmAcq;
    case Prezzo: return Format(r.prezzo, m_formato);
    case UdmVen: return r.udmVen;
    // Shows the offer's description in place of its code, comparing both as text; a code missing
    // from the list is shown as it is.
    case Promo:
        for (const auto& o : m_offerte)
            if (o.second == r.codPromo) return o.first;
        return r.codPromo;
    case Aliquota: return r.aliquota ? QVariant(*r.aliquota) : QVariant();
    default: return {};
    }
}

bool ModelloPrezzi::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount()) return false;
    RigaPrezzo& r = m_righe[static_cast<size_t>(index.row())];
    // Ticking a row only selects it for the calculations. It returns before modificata is set, so
    // a tick alone does not cause the row to be saved.
    if (index.column() == Sel && role == Qt::CheckStateRole) {
        r.selezionata = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {role});
        return true;
    }
    if (role != Qt::EditRole) return false;
    switch (index.column()) {
    case Costo: r.costo = LeggiNumero(value.toString()); break;
    // A typed price is kept as entered, without the rounding to the cent that the bulk
    // calculations apply.
    case Prezzo: r.prezzo = LeggiNumero(value.toString()); break;
    case Promo: r.codPromo = value.toString(); break;
    default: return false;
    }
    r.modificata = true;
    emit dataChanged(index, index);
    emit rigaModificata(index.row());
    return true;
}

// The editable columns must stay the same as those setData() accepts, or an editor would open
// whose value is then refused.
Qt::ItemFlags ModelloPrezzi::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    switch (index.column()) {
    case Sel: return f | Qt::ItemIsUserCheckable;
    case Costo:
    case Prezzo:
    case Promo: return f | Qt::ItemIsEditable;
    default: return f;
    }
}

QVariant ModelloPrezzi::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections beyond the given captions fall back to Qt's own header, which is the section
    // number.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_intestazioni.size())
        return m_intestazioni[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace bn::articoli
