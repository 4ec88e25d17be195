/*
 * Holds the discount vouchers of BUONISCONTO as an editable table model, one row for each voucher.
 * carica fills the category lists and the rows; each edit then goes through setData and
 * controllaCella, which may normalise the value before it is stored in memory and the row is
 * marked as modified. Nothing reaches the database until salvaRiga runs, and that does not
 * validate the row itself, so validaRiga has to be called first. Dates are kept as text and
 * categories as "K" plus their code, and both are converted back when the row is saved.
 */
#include "masterdata/customers/BuoniSconto.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/Globals.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/Translation.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/TableLocks.h"

namespace bn::clienti {
namespace {

const QString kMinimo = QStringLiteral("9900000000000");
const QString kMassimo = QStringLiteral("9979999999999");
const QString kFuoriLimiti = QStringLiteral("Il barcode immesso per il buono non è valido. Il barcode deve essere "
                                            "compreso tra 9900000000000 e 9979999999999");
const QString kDoppio = QStringLiteral("Questo codice buono è già presente nella lista");
const QString kArticoloInesistente = QStringLiteral("Il codice articolo immesso non esiste");
const QString kData = QStringLiteral("Il valore immesso deve essere vuoto o una data valida");
const QString kValoreESconto = QStringLiteral("Non è possibile indicare sconto a valore e sconto percentuale");

QString testo(const QVariant& v) {
    return NzStr(v, QString());
}

// Put together at each call because the category captions are globals filled at run time; a
// constant like those above would fix them during static initialisation.
QString messaggioArticolo() {
    return QStringLiteral("Non è possibile selezionare un articolo e ") + gNomeCatMer1 + QStringLiteral(" o ") +
           gNomeCatMer2 + QStringLiteral(" contemporaneamente.");
}

QString messaggioCategoria(int livello) {
    const QString questa = livello == 1 ? gNomeCatMer1 : gNomeCatMer2;
    const QString altra = livello == 1 ? gNomeCatMer2 : gNomeCatMer1;
    return QStringLiteral("Non è possibile selezionare ") + questa + QStringLiteral(" e un articolo o ") + altra +
           QStringLiteral(" contemporaneamente.");
}

// The prefix gives both the column names and the table: "CM1" reads CM1_CODICE and CM1_DESCRIZIONE
// from CATMER1, its last character being the table's number. The list is emptied first, so after a
// failed read it lacks even the "- no -" entry.
bool leggiCategorie(db::Connection& conn, const QString& p, QList<VoceCategoria>& out) {
    out.clear();
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT %1_CODICE, %1_DESCRIZIONE FROM CATMER%2 ORDER BY %1_DESCRIZIONE")
                               .arg(p, p.right(1)),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly))
        return false;
    // The entry for no category carries a null value, which controllaCella accepts whatever else
    // the row holds.
    out << VoceCategoria{QStringLiteral("- no -"), QVariant()};
    for (; !rs.eof(); rs.moveNext())
        out << VoceCategoria{testo(rs.value(p + QStringLiteral("_DESCRIZIONE"))),
                             QStringLiteral("K") + testo(rs.value(p + QStringLiteral("_CODICE")))};
    return true;
}

// An empty cell becomes NULL in the table; any other text is turned into a date with its time set
// to midnight.
QVariant dataONull(const QVariant& cella) {
    const QString t = testo(cella).trimmed();
    if (t.isEmpty()) return QVariant();
    return QDateTime(CDate(t).date(), QTime(0, 0));
}

} // namespace

ModelloBuoniSconto::ModelloBuoniSconto(db::Connection& conn, QObject* parent) : QAbstractTableModel(parent), m_conn(conn) {}

bool ModelloBuoniSconto::carica() {
    beginResetModel();
    m_righe.clear();
    bool ok = leggiCategorie(m_conn, QStringLiteral("CM1"), m_cat1);
    // The call stands before "&& ok" so that the second list is read even when the first failed;
    // the other way round, short-circuiting would skip it.
    ok = leggiCategorie(m_conn, QStringLiteral("CM2"), m_cat2) && ok;
    db::Recordset rs;
    // The "K" in front of the codes matches the keys built by leggiCategorie, so data can find the
    // description by comparing values. In standard SQL joining "K" to NULL gives NULL, so a
    // voucher without a category keeps a null cell. The LEFT JOIN keeps vouchers that have no
    // article.
    if (db::ApriRecordset(rs,
                          QStringLiteral("SELECT BS_ID, BS_CODICE, BS_AR_CODICE, AR_DESBREVE, 'K' || BS_CATMER1 AS "
                                         "BS_CATMER1, 'K' || BS_CATMER2 AS BS_CATMER2, BS_DA_DATA, BS_A_DATA, "
                                         "BS_DESCRIZIONE, BS_SCONTO, BS_VALORE, BS_CUMULABILE FROM BUONISCONTO LEFT "
                                         "JOIN ARTICOLI ON BUONISCONTO.BS_AR_CODICE = ARTICOLI.AR_CODICE ORDER BY "
                                         "BS_AR_CODICE, BS_CATMER1, BS_CATMER2, BS_DA_DATA, BS_A_DATA"),
                          m_conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly)) {
        for (; !rs.eof(); rs.moveNext()) {
            Riga r;
            r.celle[Id] = rs.value(QStringLiteral("BS_ID"));
            r.celle[Codice] = rs.value(QStringLiteral("BS_CODICE"));
            r.celle[Articolo] = rs.value(QStringLiteral("BS_AR_CODICE"));
            r.celle[DesArticolo] = rs.value(QStringLiteral("AR_DESBREVE"));
            r.celle[Categoria1] = rs.value(QStringLiteral("BS_CATMER1"));
            r.celle[Categoria2] = rs.value(QStringLiteral("BS_CATMER2"));
            // Dates are kept as day/month/year text, the form in which controllaCella and
            // dataONull read them back. A NULL date leaves the cell unset.
            for (const auto& [col, nome] : {std::pair{DaData, "BS_DA_DATA"}, std::pair{AData, "BS_A_DATA"}})
                if (!rs.isNull(QString::fromLatin1(nome)))
                    r.celle[col] = rs.dateTime(QString::fromLatin1(nome)).date().toString(QStringLiteral("dd/MM/yyyy"));
            r.celle[Descrizione] = rs.value(QStringLiteral("BS_DESCRIZIONE"));
            // Stored as a double, the type controllaCella also leaves in this cell after an edit;
            // salvaRiga turns it back into Currency.
            if (!rs.isNull(QStringLiteral("BS_VALORE"))) r.celle[Valore] = rs.currency(QStringLiteral("BS_VALORE")).toDouble();
            if (!rs.isNull(QStringLiteral("BS_SCONTO"))) r.celle[Sconto] = rs.number(QStringLiteral("BS_SCONTO"));
            r.celle[Cumulabile] = rs.flag(QStringLiteral("BS_CUMULABILE")) ? 1 : 0;
            m_righe << r;
        }
    } else {
        ok = false;
    }
    // Reached after a failed read too, since a reset once begun must be ended or the attached
    // views stay out of step with the model.
    endResetModel();
    return ok;
}

// Like numero below, it takes the row and column as valid; the callers check the range first.
bool ModelloBuoniSconto::nonVuota(int riga, int colonna) const {
    const QVariant& v = m_righe.at(riga).celle[colonna];
    return !v.isNull() && !testo(v).isEmpty();
}

double ModelloBuoniSconto::numero(int riga, int colonna) const {
    return LeggiNumero(testo(m_righe.at(riga).celle[colonna]));
}

// Meant for callers outside the model, so positions out of range give an empty value instead of
// reaching into the list.
QVariant ModelloBuoniSconto::cella(int riga, int colonna) const {
    if (riga < 0 || riga >= m_righe.size() || colonna < 0 || colonna >= NumeroColonne) return {};
    return m_righe.at(riga).celle[colonna];
}

bool ModelloBuoniSconto::modificata(int riga) const {
    return riga >= 0 && riga < m_righe.size() && m_righe.at(riga).modificata;
}

// Returns the notice, or an empty text when the article is acceptable. The category conflict is
// tested first, which spares the lookup. Both output pointers may be null, as when validaRiga only
// wants the verdict.
QString ModelloBuoniSconto::controllaArticolo(int riga, const QString& codice, QString* trovato, QString* descrizione) {
    if (nonVuota(riga, Categoria1) || nonVuota(riga, Categoria2)) return messaggioArticolo();
    db::Recordset rs;
    QString c = codice;
    if (!services::cercaArticoloSilenzioso(m_conn, rs, c)) return kArticoloInesistente;
    if (trovato) *trovato = rs.text(QStringLiteral("AR_CODICE"));
    if (descrizione) *descrizione = testo(rs.value(QStringLiteral("AR_DESBREVE")));
    return QString();
}

// Judges a new value before it is stored; an empty text means accepted. v goes in and out: it may
// come back trimmed, converted to a number or replaced by the article's code, and setData stores
// what comes back. The article case also writes the description cell of the row directly, so a
// call is not free of side effects.
QString ModelloBuoniSconto::controllaCella(int riga, int colonna, QVariant& v) {
    switch (colonna) {
    case Codice: {
        const QString t = testo(v);
        // The limits are compared as text, character by character. An empty code sorts below the
        // lower one and is refused here.
        if (t < kMinimo || t > kMassimo) return kFuoriLimiti;
        // Skips the row being edited, so entering its own code again is no duplicate. This covers
        // the rows in memory; salvaRiga asks the table as well.
        for (int i = 0; i < m_righe.size(); ++i)
            if (i != riga && testo(m_righe.at(i).celle[Codice]) == t) return kDoppio;
        return QString();
    }
    case Articolo: {
        const QString t = testo(v).trimmed();
        v = t;
        if (t.isEmpty()) {
            // Clearing the article also clears its description, a cell the user cannot edit.
            m_righe[riga].celle[DesArticolo] = QString();
            return QString();
        }
        QString codice, descrizione;
        const QString errore = controllaArticolo(riga, t, &codice, &descrizione);
        // Leaves before anything is written, so a refused code keeps the previous article and its
        // description together.
        if (!errore.isEmpty()) return errore;
        // A barcode typed stands for its article: the article's code is kept.
        v = codice;
        m_righe[riga].celle[DesArticolo] = descrizione;
        return QString();
    }
    case Categoria1:
    case Categoria2: {
        const int altra = colonna == Categoria1 ? Categoria2 : Categoria1;
        // Article, first category and second category exclude one another. Only filling a category
        // can conflict; clearing it is accepted at once.
        if (!v.isNull() && !testo(v).isEmpty() && (nonVuota(riga, Articolo) || nonVuota(riga, altra)))
            return messaggioCategoria(colonna == Categoria1 ? 1 : 2);
        return QString();
    }
    case DaData:
    case AData: {
        const QString t = testo(v).trimmed();
        v = t;
        if (t.isEmpty()) return QString();
        if (!IsDate(t)) return kData;
        const int altra = colonna == DaData ? AData : DaData;
        // The two dates are compared only when both are present. The tests are strict, so a
        // voucher may start and end on the same day.
        if (nonVuota(riga, altra)) {
            const QDate questa = CDate(t).date();
            const QDate quella = CDate(testo(m_righe.at(riga).celle[altra])).date();
            if (colonna == DaData && quella < questa)
                return QStringLiteral("La data iniziale deve essere vuota o <= della data finale");
            if (colonna == AData && quella > questa)
                return QStringLiteral("La data finale deve essere vuota o >= della data iniziale");
        }
        return QString();
    }
    case Descrizione: {
        const QString t = testo(v).trimmed();
        v = t;
        if (t.isEmpty()) return QStringLiteral("La descrizione non può essere vuota");
        return QString();
    }
    case Valore:
    case Sconto: {
        const double n = LeggiNumero(testo(v));
        // Zero, negative or unreadable entries empty the cell and are accepted, which is how the
        // user removes one kind of discount before entering the other.
        if (!(n > 0)) {
            v = QString();
            return QString();
        }
        v = n;
        // With a percentage of 10 already in the row, a value of 5 is refused until the percentage
        // is cleared.
        if (numero(riga, colonna == Valore ? Sconto : Valore) > 0) return kValoreESconto;
        return QString();
    }
    default: return QString();
    }
}

// Checks a whole row before it is saved and shows only the first problem found. A row out of range
// counts as valid, having nothing to check. Cells are tested on a copy, so the trimming done by
// controllaCella is not stored.
bool ModelloBuoniSconto::validaRiga(int riga) {
    if (riga < 0 || riga >= m_righe.size()) return true;
    QString errore;
    for (int c = Codice; c < NumeroColonne && errore.isEmpty(); ++c) {
        QVariant v = m_righe.at(riga).celle[c];
        switch (c) {
        case Codice:
        case Descrizione:
            errore = controllaCella(riga, c, v);
            break;
        case Articolo:
            // Goes straight to controllaArticolo without output pointers, because the article case
            // of controllaCella would rewrite the description cell.
            if (nonVuota(riga, c)) errore = controllaArticolo(riga, testo(v).trimmed(), nullptr, nullptr);
            break;
        case Categoria1:
        case Categoria2:
        case DaData:
        case AData:
            if (nonVuota(riga, c)) errore = controllaCella(riga, c, v);
            break;
        case Valore:
        case Sconto:
            // A value that is not positive is blanked in the row itself, and the views are told,
            // so the grid shows what will be stored.
            if (!(numero(riga, c) > 0)) {
                m_righe[riga].celle[c] = QString();
                emit dataChanged(index(riga, c), index(riga, c));
            } else if (numero(riga, c == Valore ? Sconto : Valore) > 0) {
                errore = kValoreESconto;
            }
            break;
        default: break;
        }
    }
    // The loop has ruled out both discounts together and this rules out neither, so a valid row
    // has exactly one.
    if (errore.isEmpty() && !(numero(riga, Valore) > 0) && !(numero(riga, Sconto) > 0))
        errore = QStringLiteral("E' necessario indicare uno sconto a valore o percentuale");
    if (errore.isEmpty()) return true;
    services::messaggio(errore, 8);
    return false;
}

// Writes one row under the table lock and in one transaction. An unmodified row returns true
// without touching lock or table. A false result leaves the row marked as modified, so the save
// can be tried again.
bool ModelloBuoniSconto::salvaRiga(int riga, const std::function<bool(db::Connection&, const QString&)>& blocca) {
    if (riga < 0 || riga >= m_righe.size()) return false;
    if (!m_righe.at(riga).modificata) return true;
    if (!blocca || !blocca(m_conn, QStringLiteral("BUONISCONTO"))) return false;
    Riga& r = m_righe[riga];
    // A row never saved has an empty id cell, which reads as 0 and leads to the INSERT below.
    const qlonglong id = static_cast<qlonglong>(LeggiNumero(testo(r.celle[Id])));
    const QString codice = testo(r.celle[Codice]).trimmed();
    bool doppio = false;
    qlonglong nuovoId = id;
    try {
        db::Transaction tx(m_conn);
        // Looks for the code on any other record, under the lock, since another till may have
        // added it after carica. The row's own id is left out, so saving it with its code
        // unchanged is no duplicate.
        doppio = !m_conn.scalar(QStringLiteral("SELECT 1 FROM BUONISCONTO WHERE BS_CODICE = ? AND BS_ID <> ? LIMIT 1"),
                                {codice, id})
                      .isNull();
        if (!doppio) {
            // Takes off the leading "K": "K12" is stored as "12", and an empty cell as NULL.
            auto categoria = [&](int c) {
                const QString t = testo(r.celle[c]).trimmed();
                return t.isEmpty() ? QVariant() : QVariant(t.mid(1));
            };
            // A discount that is not above zero is stored as NULL, which carica reads back as an
            // unset cell. The flag selects Currency for the amount, while the percentage stays a
            // double.
            auto positivo = [&](int c, bool valuta) {
                const double n = numero(riga, c);
                if (!(n > 0)) return QVariant();
                return valuta ? QVariant::fromValue(Currency::fromDouble(n)) : QVariant(n);
            };
            const QString articolo = testo(r.celle[Articolo]).trimmed();
            // The order must match both the column list below and the SET clause of the UPDATE,
            // because the parameters are bound by position. The last two record the operator and
            // the time of the change.
            const QVariantList valori{codice,
                                      articolo.isEmpty() ? QVariant() : QVariant(articolo),
                                      categoria(Categoria1),
                                      categoria(Categoria2),
                                      testo(r.celle[Descrizione]).trimmed(),
                                      dataONull(r.celle[DaData]),
                                      dataONull(r.celle[AData]),
                                      positivo(Valore, true),
                                      positivo(Sconto, false),
                                      r.celle[Cumulabile].toInt() == 1,
                                      gOperatore,
                                      Clock::now()};
            const QString colonne = QStringLiteral("BS_CODICE, BS_AR_CODICE, BS_CATMER1, BS_CATMER2, BS_DESCRIZIONE, "
                                                   "BS_DA_DATA, BS_A_DATA, BS_VALORE, BS_SCONTO, BS_CUMULABILE, "
                                                   "BS_UT_MOD, BS_U_MOD");
            int64_t aggiornate = 0;
            if (id > 0) {
                QVariantList conId = valori;
                conId << id;
                aggiornate = m_conn.execute(QStringLiteral("UPDATE BUONISCONTO SET BS_CODICE = ?, BS_AR_CODICE = ?, "
                                                           "BS_CATMER1 = ?, BS_CATMER2 = ?, BS_DESCRIZIONE = ?, "
                                                           "BS_DA_DATA = ?, BS_A_DATA = ?, BS_VALORE = ?, BS_SCONTO = "
                                                           "?, BS_CUMULABILE = ?, BS_UT_MOD = ?, BS_U_MOD = ? WHERE "
                                                           "BS_ID = ?"),
                                            conId);
            }
            // No row updated means either a new voucher or one deleted by someone else in the
            // meantime; both are inserted, and the second comes back under a new id.
            if (aggiornate == 0)
                nuovoId = m_conn.insertReturningId(QStringLiteral("INSERT INTO BUONISCONTO (") + colonne +
                                                       QStringLiteral(") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                                                   QStringLiteral("BS_ID"), valori);
            tx.commit();
        }
    } catch (const RuntimeError& e) {
        m_conn.clearErrors();
        try {
            // A failure to unlock is dropped here so that the error shown is the one that stopped
            // the save.
            db::SbloccaTabelle(m_conn);
        } catch (const RuntimeError&) {
        }
        MostraErrore(e, QStringLiteral(" in Banconova2.frmBuoniSconto.SalvaRiga"));
        return false;
    }
    try {
        // The transaction is already over, so a failure to unlock is reported without turning a
        // completed save into a failed one.
        db::SbloccaTabelle(m_conn);
    } catch (const RuntimeError& e) {
        MostraErrore(e, QStringLiteral("SbloccaTabelle"));
    }
    if (doppio) {
        services::messaggio(QStringLiteral("Questo codice buono è già presente in archivio"), 8);
        return false;
    }
    // The id and the flag change only after the commit. Without the new id, the next save of this
    // row would insert it again instead of updating it.
    r.celle[Id] = nuovoId;
    r.modificata = false;
    emit dataChanged(index(riga, 0), index(riga, NumeroColonne - 1));
    return true;
}

// Appends an empty row and returns its index. It is marked as modified from the start, so
// salvaRiga does not skip it as unchanged.
int ModelloBuoniSconto::aggiungiRiga() {
    const int n = static_cast<int>(m_righe.size());
    beginInsertRows(QModelIndex(), n, n);
    Riga r;
    r.celle[Cumulabile] = 0;
    r.modificata = true;
    m_righe << r;
    endInsertRows();
    return n;
}

// A row without an id exists only in memory and is removed without SQL. For a saved one the DELETE
// comes first, and if it fails the row stays in the grid, so the view still matches the table.
bool ModelloBuoniSconto::eliminaRiga(int riga) {
    if (riga < 0 || riga >= m_righe.size()) return false;
    const qlonglong id = static_cast<qlonglong>(LeggiNumero(testo(m_righe.at(riga).celle[Id])));
    if (id > 0) {
        int32_t errore = 0;
        if (!db::EseguiSQL(m_conn, QStringLiteral("DELETE FROM BUONISCONTO WHERE BS_ID = ?"), errore, false, {id}))
            return false;
    }
    beginRemoveRows(QModelIndex(), riga, riga);
    m_righe.removeAt(riga);
    endRemoveRows();
    return true;
}

int ModelloBuoniSconto::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so Qt expects 0 for any valid parent; the column count follows
    // the same rule.
    return parent.isValid() ? 0 : static_cast<int>(m_righe.size());
}

int ModelloBuoniSconto::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : NumeroColonne;
}

QVariant ModelloBuoniSconto::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_righe.size()) return {};
    const int c = index.column();
    const QVariant& v = m_righe.at(index.row()).celle[c];
    // This column shows only a check box. The empty result for the other roles keeps the stored 0
    // or 1 from appearing as text beside it.
    if (c == Cumulabile) {
        if (role == Qt::CheckStateRole) return v.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
        return {};
    }
    if (role == Qt::TextAlignmentRole && (c == Valore || c == Sconto))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Editors get the raw cell, such as the "K" key of a category or the unformatted number, while
    // the display role below turns it into readable text.
    if (role == Qt::EditRole) return v;
    if (role != Qt::DisplayRole) return {};
    if (c == Categoria1 || c == Categoria2) {
        // Shows the description of the matching entry; a null cell or a key not in the list shows
        // as blank.
        for (const VoceCategoria& voce : categorie(c == Categoria1 ? 1 : 2))
            if (!v.isNull() && voce.valore == v) return voce.testo;
        return QString();
    }
    if ((c == Valore || c == Sconto) && !testo(v).isEmpty()) return Format(LeggiNumero(testo(v)), gFormatoValuta);
    return testo(v);
}

// A refused value shows its notice and returns false, leaving the old cell and the modified flag
// as they were.
bool ModelloBuoniSconto::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= m_righe.size()) return false;
    const int riga = index.row();
    const int c = index.column();
    QVariant v = value;
    if (c == Cumulabile) {
        if (role != Qt::CheckStateRole) return false;
        // Qt sends the check state as a number, 2 for checked; the cell holds 1 or 0, the form
        // that data and salvaRiga compare with.
        v = value.toInt() == Qt::Checked ? 1 : 0;
    } else if (role != Qt::EditRole) {
        return false;
    }
    const QString errore = controllaCella(riga, c, v);
    if (!errore.isEmpty()) {
        services::messaggio(errore, 8);
        return false;
    }
    // Stores v and not value: the check may have replaced a typed barcode with the article's code,
    // or blanked a discount of zero.
    m_righe[riga].celle[c] = v;
    m_righe[riga].modificata = true;
    // The whole row is announced because changing the article also changes the description in
    // another column.
    emit dataChanged(this->index(riga, 0), this->index(riga, NumeroColonne - 1));
    return true;
}

// The id and the article description cannot be edited: the first is set by a save, the second
// follows from the article. The check box column is toggled rather than edited.
Qt::ItemFlags ModelloBuoniSconto::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) return f;
    if (index.column() == Cumulabile) return f | Qt::ItemIsUserCheckable;
    if (index.column() != Id && index.column() != DesArticolo) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ModelloBuoniSconto::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
    case Id: return QString();
    case Codice: return Traduci(QStringLiteral("barcode buono"));
    case Articolo: return Traduci(QStringLiteral("cod.art."));
    case DesArticolo: return Traduci(QStringLiteral("descrizione articolo"));
    // The two category headings come from the configurable captions, the same ones the refusal
    // notices name.
    case Categoria1: return Traduci(gNomeCatMer1);
    case Categoria2: return Traduci(gNomeCatMer2);
    case DaData: return Traduci(QStringLiteral("da data"));
    case AData: return Traduci(QStringLiteral("a data"));
    case Descrizione: return Traduci(QStringLiteral("descrizione"));
    case Valore: return Traduci(QStringLiteral("valore"));
    case Sconto: return Traduci(QStringLiteral("sconto%"));
    case Cumulabile: return Traduci(QStringLiteral("cumulabile"));
    default: return {};
    }
}

} // namespace bn::clienti
