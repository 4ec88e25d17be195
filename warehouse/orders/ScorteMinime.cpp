/*
 * Reads one store's minimum stock levels by article, spec pair and warehouse, shows them in an
 * editable table model and writes the changed ones back. primaPaginaScorte gathers a first page
 * and the code it stopped at, from which leggiScorte reads the remainder; both build their SQL
 * with filtroArticoli and leggiRighe. The model takes rows through imposta and asks a stored
 * function for more in fetchMore. An edit is checked by controllaScorta and marks its row
 * modificata, the flag salvaScorte uses to pick rows. Reading and saving both take the store from
 * the global gCodPV, so rows must be saved under the store they were read for.
 */
#include "warehouse/orders/ScorteMinime.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "components/avvisora/clsMSGs.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <algorithm>
#include <utility>

namespace bn::ordini {

namespace {

// The articles' filter (A names ARTICOLI), with its values; `dopo` keeps the
// codes after it.
QString filtroArticoli(const FiltroScorte& f, const QString& dopo, QVariantList& valori) {
    // The always-true condition lets each filter below append its own AND. Values are added in the
    // same order as their question marks, which is what binds them correctly.
    QString sql = QStringLiteral(" WHERE 1=1");
    if (!f.cat1.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.AR_CATMER1=?");
        valori << f.cat1.trimmed();
    }
    if (!f.cat2.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.AR_CATMER2=?");
        valori << f.cat2.trimmed();
    }
    // The text is matched anywhere in the description. It is bound, not pasted into the SQL, but %
    // and _ inside it still act as LIKE wildcards.
    if (!f.descrizione.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.AR_DESCRIZIONE LIKE ?");
        valori << QStringLiteral("%") + f.descrizione.trimmed() + QStringLiteral("%");
    }
    if (!dopo.isEmpty()) {
        sql += QStringLiteral(" AND A.AR_CODICE>?");
        valori << dopo;
    }
    return sql;
}

// The lines of the articles `articoli` gives as A; with `senzaScorta` an
// article's pairs without a stock row come too (no warehouse), so that a
// batch shows how far it read. `ultimo` gets the last code read.
std::vector<RigaScorta> leggiRighe(db::Connection& conn, const QString& articoli, QVariantList valori,
                                   bool senzaScorta, QString& ultimo, int& codici) {
    // Specs are crossed: an article with 3 first and 2 second specs gives 6 pairs. With LEFT, if
    // only 2 pairs have a stock row in one warehouse each, 6 lines come back, 4 of them with a
    // null MG_NUMMAG; with INNER only the 2. COALESCE turns a missing spec into the empty string,
    // so that articles without specs match stock rows stored with empty ones.
    const QString sql =
        QStringLiteral(
            "SELECT A.AR_CODICE, A.AR_DESCRIZIONE, COALESCE(X1.AS1_SPEC1,'') AS SP1_ID, S1.SP1_DESCRIZIONE, "
            "COALESCE(X2.AS2_SPEC2,'') AS SP2_ID, S2.SP2_DESCRIZIONE, M.MG_SC_MIN, M.MG_NUMMAG FROM %1 "
            "LEFT JOIN ARTSPEC1 X1 ON X1.AS1_CODART=A.AR_CODICE LEFT JOIN ARTSPEC2 X2 ON "
            "X2.AS2_CODART=A.AR_CODICE "
            "LEFT JOIN SPEC1 S1 ON S1.SP1_ID=X1.AS1_SPEC1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=X2.AS2_SPEC2 "
            "%2 JOIN MAGAZZINO M ON M.MG_CODPV=? AND M.MG_CODART=A.AR_CODICE AND "
            "M.MG_SPECIF1=COALESCE(X1.AS1_SPEC1,'') AND M.MG_SPECIF2=COALESCE(X2.AS2_SPEC2,'') "
            "ORDER BY A.AR_CODICE, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE, SP1_ID, SP2_ID, M.MG_NUMMAG")
            .arg(articoli, senzaScorta ? QStringLiteral("LEFT") : QStringLiteral("INNER"));
    // The store goes last because its placeholder follows those inside the article subquery, whose
    // filter values and limit the caller has already added.
    valori << gCodPV;
    std::vector<RigaScorta> out;
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
    for (; !rs.eof(); rs.moveNext()) {
        const QString codice = rs.text(QStringLiteral("AR_CODICE"));
        // Counts distinct articles, not lines. This relies on the ordering by AR_CODICE, which
        // keeps the lines of one article together.
        if (codici == 0 || codice != ultimo) ++codici;
        ultimo = codice;
        // Skipped only after the count and ultimo are updated, so an article without stock rows
        // still moves the batch forward.
        if (rs.isNull(QStringLiteral("MG_NUMMAG"))) continue;
        out.push_back({codice, rs.text(QStringLiteral("AR_DESCRIZIONE")), rs.text(QStringLiteral("SP1_ID")),
                       rs.text(QStringLiteral("SP1_DESCRIZIONE")), rs.text(QStringLiteral("SP2_ID")),
                       rs.text(QStringLiteral("SP2_DESCRIZIONE")),
                       static_cast<int32_t>(rs.integer(QStringLiteral("MG_NUMMAG"))),
                       Format(rs.number(QStringLiteral("MG_SC_MIN")), QStringLiteral("0.00")), false});
    }
    return out;
}

} // namespace

std::vector<RigaScorta> leggiScorte(db::Connection& conn, const FiltroScorte& f, const QString& dopo) {
    QVariantList valori;
    const QString filtro = filtroArticoli(f, dopo, valori);
    QString ultimo;
    int codici = 0;
    return leggiRighe(
        conn, QStringLiteral("(SELECT A.AR_CODICE, A.AR_DESCRIZIONE FROM ARTICOLI A%1) A").arg(filtro),
        valori, false, ultimo, codici);
}

PaginaScorte primaPaginaScorte(db::Connection& conn, const FiltroScorte& f, int almeno) {
    // Articles in code order, a batch at a time, so that the database walks
    // the codes' index and stops instead of filtering every article first.
    PaginaScorte p;
    QString dopo;
    // The batch doubles while too few rows turn up. With almeno 50, the first 50 articles may give
    // 12 rows; the next round then reads 100 articles after the last code. A zero or negative
    // almeno still starts with one article, as a limit of 0 would never advance.
    for (int lotto = std::max(almeno, 1);; lotto *= 2) {
        QVariantList valori;
        const QString filtro = filtroArticoli(f, dopo, valori);
        valori << lotto;
        QString ultimo;
        int codici = 0;
        // The limit sits inside the subquery, so it counts articles rather than joined lines, and
        // no article is split between two batches.
        std::vector<RigaScorta> righe = leggiRighe(
            conn,
            QStringLiteral(
                "(SELECT A.AR_CODICE, A.AR_DESCRIZIONE FROM ARTICOLI A%1 ORDER BY A.AR_CODICE LIMIT ?) A")
                .arg(filtro),
            valori, true, ultimo, codici);
        p.righe.insert(p.righe.end(), std::make_move_iterator(righe.begin()),
                       std::make_move_iterator(righe.end()));
        // A short batch means the codes ran out, and p.dopo is not set. If exactly lotto articles
        // were left, the batch looks full and the next read simply finds none.
        if (codici < lotto) return p; // every article read
        dopo = ultimo;
        if (static_cast<int>(p.righe.size()) >= almeno) {
            p.dopo = dopo;
            return p;
        }
    }
}

// Zero is accepted. On a negative number valore is left untouched; otherwise it gets the same
// two-decimal format leggiRighe uses, so edited and loaded cells look alike.
bool controllaScorta(const QString& testo, QString& valore) {
    const double v = LeggiNumero(testo);
    if (v < 0) return false;
    valore = Format(v, QStringLiteral("0.00"));
    return true;
}

// Returns an empty string on success, or the error text at the first RuntimeError. Each row has
// its own transaction: rows saved before the failure stay saved and unmarked, while the failing
// one and those after it keep their mark, so another call resumes there.
QString salvaScorte(db::Connection& conn, std::vector<RigaScorta>& righe) {
    for (RigaScorta& r : righe) {
        if (!r.modificata) continue;
        try {
            const QDateTime adesso = Clock::now();
            const double scorta = LeggiNumero(r.scorta);
            db::Transaction t(conn);
            const int64_t n = conn.execute(
                QStringLiteral(
                    "UPDATE MAGAZZINO SET MG_SC_MIN=?, MG_UMOD=? WHERE MG_CODPV=? AND MG_CODART=? AND "
                    "MG_SPECIF1=? AND MG_SPECIF2=? AND MG_NUMMAG=?"),
                {scorta, adesso, gCodPV, r.codice, r.sp1, r.sp2, r.magazzino});
            // No row updated means the stock row does not exist, so one is created with zero
            // quantity on hand.
            if (n == 0)
                conn.execute(
                    QStringLiteral("INSERT INTO MAGAZZINO (MG_CODPV, MG_NUMMAG, MG_CODART, MG_SPECIF1, "
                                   "MG_SPECIF2, MG_Q_ESI, MG_SC_MIN, MG_UMOD) VALUES (?,?,?,?,?,0,?,?)"),
                    {gCodPV, r.magazzino, r.codice, r.sp1, r.sp2, scorta, adesso});
            t.commit();
            // Cleared only after the commit, so that a failed write leaves the row marked.
            r.modificata = false;
        } catch (const RuntimeError& e) {
            return Traduci(QStringLiteral("Errore")) +
                   QStringLiteral(" %1: %2, in frmOrdini.cmdSalvaScorte_Click")
                       .arg(e.number())
                       .arg(e.description());
        }
    }
    return {};
}

ModelloScorte::ModelloScorte(QObject* parent) : QAbstractTableModel(parent) {}

// The order here must match the column numbers in data and headerData, and the 6 tested for the
// editable minimum in setData and flags.
const QStringList& ModelloScorte::chiavi() {
    static const QStringList c = {QStringLiteral("AR_CODICE"), QStringLiteral("AR_DESCRIZIONE"),
                                  QStringLiteral("SP1_ID"),    QStringLiteral("SP1_DESCRIZIONE"),
                                  QStringLiteral("SP2_ID"),    QStringLiteral("SP2_DESCRIZIONE"),
                                  QStringLiteral("MG_SC_MIN")};
    return c;
}

void ModelloScorte::imposta(std::vector<RigaScorta> righe, std::function<std::vector<RigaScorta>()> resto) {
    beginResetModel();
    m_righe = std::move(righe);
    m_resto = std::move(resto);
    endResetModel();
}

bool ModelloScorte::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && bool(m_resto);
}

void ModelloScorte::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // The function is taken out of m_resto before it runs, so canFetchMore is already false during
    // the call and the rest is requested once per imposta.
    std::vector<RigaScorta> altre = std::exchange(m_resto, {})();
    // An empty result must not reach beginInsertRows, whose last row would fall before the first.
    // With 40 rows shown and 25 more, the range is 40 to 64.
    if (altre.empty()) return;
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(altre.size()) - 1);
    m_righe.insert(m_righe.end(), std::make_move_iterator(altre.begin()),
                   std::make_move_iterator(altre.end()));
    endInsertRows();
}

void ModelloScorte::aggiornaMarche() {
    // salvaScorte clears the marks without any model signal, so views need this to read them
    // again. An empty table has no valid corner cells to announce.
    if (!m_righe.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int ModelloScorte::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloScorte::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(chiavi().size());
}

QVariant ModelloScorte::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const RigaScorta& r = m_righe[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole && index.column() == 6)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // The mark belongs to the row, so any column answers with it.
    if (role == Qt::UserRole) return r.modificata ? QStringLiteral("*") : QString();
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case 0:
        return r.codice;
    case 1:
        return r.descrizione;
    case 2:
        return r.sp1;
    case 3:
        return r.desSp1;
    case 4:
        return r.sp2;
    case 5:
        return r.desSp2;
    default:
        return r.scorta;
    }
}

bool ModelloScorte::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 6 || role != Qt::EditRole) return false;
    QString valore;
    // A refused value leaves the cell and the row's mark as they were.
    if (!controllaScorta(value.toString(), valore)) {
        gMsg->MsgBox(Traduci(QStringLiteral("Il valore immesso deve essere positivo o zero")), 8);
        return false;
    }
    RigaScorta& r = m_righe[static_cast<size_t>(index.row())];
    // Only the formatted text is kept, and salvaScorte parses it again, so the stored minimum is
    // the one rounded to two decimals.
    r.scorta = valore;
    r.modificata = true;
    emit dataChanged(index, index);
    emit scortaModificata();
    return true;
}

Qt::ItemFlags ModelloScorte::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == 6) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModelloScorte::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole && section == 6)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (section) {
    case 0:
        return Traduci(QStringLiteral("codice"));
    case 1:
        return Traduci(QStringLiteral("descrizione"));
    case 3:
        return Traduci(gNomeSpec1);
    case 5:
        return Traduci(gNomeSpec2);
    case 6:
        return Traduci(QStringLiteral("sc.min."));
    // Columns 2 and 4, the spec codes, have no title; the descriptions beside them carry the
    // configured spec names.
    default:
        return QString();
    }
}

} // namespace bn::ordini
