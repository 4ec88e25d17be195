/*
 * Lists a store's cash movements with a running balance and writes or deletes single rows of the
 * CASSA table. The listing turns each database row into a line of text cells and moves the balance
 * along in the same pass; CalcolaProgressivo can later redo that balance from the cells alone,
 * without the database. Both go through muoviSaldo, so they share one rule for what a movement
 * does to the balance. Saving and deleting follow one order: the right to the area, the table
 * lock, a transaction, then the release of the lock. Their outcome comes back as a RisultatoCassa
 * rather than as an exception.
 */
#include "cash/RegistroCassa.h"

#include "base/Clock.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/services/MovimentiCassa.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"

namespace bn {

namespace {

// The installed lock function, shared by the whole program. It is an empty std::function until
// impostaBloccoTabelle fills it, and bloccaTabelle tests for that.
BloccoTabelle& blocco() {
    static BloccoTabelle b;
    return b;
}

} // namespace

// Accepts a date-time, a date (taken at midnight) or ISO text. Text is cut at 19 characters, so
// "2024-03-05T14:07:09.250" loses its fraction; if that does not parse, the first 10 characters
// are read as a day at midnight. Text that fits neither form gives an invalid value, which callers
// must test.
QDateTime dataCassa(const QVariant& v) {
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().replace(QLatin1Char('T'), QLatin1Char(' '));
    QDateTime d = QDateTime::fromString(t.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid()) d = QDateTime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return d;
}

namespace {

// "dd/mm/yyyy" or "dd/mm/yyyy hh.nn.ss" of a moment read back. The embedded
// engine's text is cut up as it is, which a long list notices.
QString testoData(const QVariant& v, bool conOra) {
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        // The two dashes tell ISO text from other text: "2024-03-05 14:07:09" becomes "05/03/2024
        // 14.07.09". Text with a date but no full time shows 00.00.00, and text of another shape
        // falls through to dataCassa below.
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
            QString out = t.mid(8, 2) + QLatin1Char('/') + t.mid(5, 2) + QLatin1Char('/') + t.left(4);
            if (conOra) {
                const QString ora = t.size() >= 19 ? t.mid(11, 8) : QStringLiteral("00:00:00");
                out += QLatin1Char(' ') + ora.left(2) + QLatin1Char('.') + ora.mid(3, 2) + QLatin1Char('.') +
                       ora.mid(6, 2);
            }
            return out;
        }
    }
    const QDateTime d = dataCassa(v);
    if (!d.isValid()) return QString();
    return Format(d, conOra ? QStringLiteral("dd/mm/yyyy hh.nn.ss") : QStringLiteral("dd/mm/yyyy"));
}

// An empty text is stored as such, never as Null.
QString testo(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// Starts from a fresh result, so an id or date filled in before the failure does not reach the
// caller.
RisultatoCassa errore(const RuntimeError& e) {
    RisultatoCassa r;
    r.esito = EsitoCassa::Errore;
    r.numeroErrore = e.number();
    r.errore = e.description();
    return r;
}

} // namespace

void impostaBloccoTabelle(BloccoTabelle b) { blocco() = std::move(b); }

// An exception leaving a destructor would end the program, so a failed unlock is swallowed here
// and cleared from the connection. The busy window is hidden afterwards in either case.
SbloccoTabelle::~SbloccoTabelle() {
    try {
        db::SbloccaTabelle(m_conn);
    } catch (const RuntimeError&) {
        m_conn.clearErrors();
    }
    if (m_occupato) NascondiOccupato();
}

// True means that the lock is held and the caller must release it, which the operations here do by
// creating a SbloccoTabelle straight after.
bool bloccaTabelle(db::Connection& conn, const QString& tabelle) {
    if (blocco()) return blocco()(conn, tabelle);
    return frmLocked::LockTables(conn, tabelle);
}

// Only the exact capital letters match. The empty result also serves muoviSaldo as the sign of an
// unknown kind, so a kind added here starts to move the balance too.
QString parolaTipoCassa(const QString& tipo) {
    if (tipo == QLatin1String("S")) return QStringLiteral("Saldo");
    if (tipo == QLatin1String("V")) return QStringLiteral("Vendita");
    if (tipo == QLatin1String("A")) return QStringLiteral("Acquisto");
    if (tipo == QLatin1String("P")) return QStringLiteral("Prelievo");
    if (tipo == QLatin1String("B")) return QStringLiteral("Reso");
    if (tipo == QLatin1String("N")) return QStringLiteral("Nota di credito");
    return QString();
}

namespace {

// The running balance after one row: a counted balance sets it; any other
// row moves it by its amount, as the takings count it (money paid back on a
// refund or a credit note takes it down). A row of no known kind leaves it.
void muoviSaldo(Currency& saldo, const QString& tipo, Currency importo) {
    // With S 100,00, V 20,00 and P 50,00 the balance runs 100,00, 120,00, 70,00; a following S
    // 60,00 makes it 60,00 whatever came before.
    if (tipo == QLatin1String("S"))
        saldo = importo;
    else if (!parolaTipoCassa(tipo).isEmpty())
        saldo += segnoMovimentoCassa(tipo) < 0 ? -importo : importo;
}

} // namespace

bool CaricaRegistroCassa(db::Connection& conn, const QString& codPV, const FiltroRegistroCassa& f,
                         QList<QStringList>& righe) {
    // The left joins keep movements that have no counterpart or no known payment type. Totals from
    // 1001 to 1999 are named as meal vouchers instead of being looked up in RDC_TOTALI. The select
    // order is tied to the enum of positions further down: change both together.
    QString sql = QStringLiteral(
        "SELECT CA_ID,CAST(CA_DATA AS VARCHAR(19)) AS CA_DATA,CA_TIPO,CA_DOCUM,"
        "CAST(CA_SCADENZA AS VARCHAR(19)) AS CA_SCADENZA,CA_IMPORTO,CA_PAGATO,CA_CLIENTE,CA_TOTALE,CA_CF_CODPV,"
        "CLIFOR.CF_COGNOME,CLIFOR.CF_NOME,CASE WHEN CA_TOTALE>1000 AND CA_TOTALE<2000 THEN "
        "'BUONO PASTO' ELSE RDC_TOTALI.TOT_DESCRIZIONE END AS TOT_DESCRIZIONE FROM (CASSA LEFT JOIN CLIFOR ON "
        "CLIFOR.CF_CODPV=CASSA.CA_CF_CODPV AND CLIFOR.CF_CODICE=CASSA.CA_CLIENTE) LEFT JOIN RDC_TOTALI ON "
        "RDC_TOTALI.TOT_ID=CASSA.CA_TOTALE WHERE CA_CODPV=? AND CA_DATA>=? AND CA_DATA<? ");
    // The dates come back as the engines' text, cut up without parsing.
    QVariantList valori{codPV, QDateTime(f.dal, QTime(0, 0)), QDateTime(f.al.addDays(1), QTime(0, 0))};
    // Each optional condition appends its text and its values in the same step, because the
    // question marks are matched to valori by position.
    if (f.ignoraSNF) sql += QStringLiteral(" AND NOT CA_DOCUM LIKE 'Scarico n.f.%' ");
    static const char* const tipi[] = {"S", "V", "A", "P"};
    // An index outside 0 to 3 adds no condition, which is how 4 comes to mean every kind.
    if (f.tipo >= 0 && f.tipo < 4) {
        sql += QStringLiteral(" AND CA_TIPO=? ");
        valori << QString::fromLatin1(tipi[f.tipo]);
    }
    if (f.pagati == 1) sql += QStringLiteral(" AND CA_PAGATO<>0 ");
    if (f.pagati == 2) sql += QStringLiteral(" AND CA_PAGATO=0 ");
    if (!f.chiaveCliFor.isEmpty()) {
        // A key without the bar gives an empty customer code, since value(1) returns an empty text
        // when the part is missing.
        const QStringList parti = f.chiaveCliFor.split(QLatin1Char('|'));
        sql += QStringLiteral(" AND CA_CF_CODPV=? AND CA_CLIENTE=? ");
        valori << parti.value(0) << parti.value(1);
    }
    if (f.totale >= 0) {
        sql += QStringLiteral(" AND CA_TOTALE=? ");
        valori << f.totale;
    }
    // CA_ID settles the order of rows with the same moment; without it their running balances
    // could differ from one load to the next.
    sql += QStringLiteral(" ORDER BY CA_DATA, CA_ID");

    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false, valori))
        return false;
    // The lines are gathered apart and handed over only after the last row, so a failure halfway
    // leaves the caller's list as it was.
    QList<QStringList> nuove;
    // The balance starts from zero at the first row listed, not from what the drawer held before.
    // Under a filter or a later start date it is therefore the balance of the listed rows alone.
    Currency saldo;
    try {
        // Columns by position, in the order of the statement.
        enum { Id, Data, Tipo, Docum, Scadenza, Importo, Pagato, Cliente, Totale, CfCodPV, Cognome, Nome, Pagamento };
        const QString formato = gFormatoValuta;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList r;
            r.reserve(colcassa::Colonne);
            const QString tipo = NzStr(rs.value(Tipo), QString());
            const Currency importo = Currency::fromVariant(Nz(rs.value(Importo)));
            muoviSaldo(saldo, tipo, importo);
            // The cells must follow the order of the colcassa constants, 14 in all. The balance
            // already includes this row, and the bare kind goes last so that CalcolaProgressivo
            // need not rely on the shown word.
            r << QString::number(Nz(rs.value(Id)).toLongLong()) << testoData(rs.value(Data), true)
              << parolaTipoCassa(tipo) << NzStr(rs.value(Docum), QString())
              << (NzStr(rs.value(Cognome), QString()) + QLatin1Char(' ') + NzStr(rs.value(Nome), QString())).trimmed()
              << NzStr(rs.value(Pagamento), QString()) << testoData(rs.value(Scadenza), false)
              << Format(importo, formato)
              << (Nz(rs.value(Pagato)).toInt() != 0 ? QStringLiteral("si") : QStringLiteral("no"))
              << Format(saldo, formato) << NzStr(rs.value(Cliente), QString())
              << QString::number(Nz(rs.value(Totale)).toLongLong()) << NzStr(rs.value(CfCodPV), QString()) << tipo;
            nuove << r;
        }
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        MostraErrore(e, QStringLiteral("lista movimenti di cassa"));
        return false;
    }
    righe = nuove;
    return true;
}

void CalcolaProgressivo(QList<QStringList>& righe) {
    Currency saldo;
    for (QStringList& r : righe) {
        while (r.size() < colcassa::Colonne) r << QString();
        // The row's own kind where the line keeps it; else the shown word's
        // first letter, which is the kind for the words the panel writes.
        const QString tipo = (r[colcassa::Tipo].isEmpty() ? r[colcassa::Movimento].left(1) : r[colcassa::Tipo])
                                 .toUpper();
        // The amount is read back from its shown text, so an amount changed in the cell counts at
        // once.
        muoviSaldo(saldo, tipo, Currency::fromDouble(LeggiNumero(r[colcassa::Importo])));
        r[colcassa::Progressivo] = Format(saldo, gFormatoValuta);
    }
}

RisultatoCassa SalvaMovimentoCassa(db::Connection& conn, const QString& codPV, const MovimentoCassa& m) {
    RisultatoCassa r;
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoCassa::NonAbilitato;
        return r;
    }
    if (!bloccaTabelle(conn, QStringLiteral("CASSA"))) {
        r.esito = EsitoCassa::NonBloccato;
        return r;
    }
    // Created only once the lock is held, and outside the try block: the transaction inside it
    // ends first, whether committed or not, and the tables are unlocked after that.
    SbloccoTabelle sblocco(conn);
    try {
        const QDateTime adesso = Clock::now();
        const Currency importo = Currency::fromDouble(LeggiNumero(m.importo));
        // A movement without a due date stores Null, which testoData later shows as an empty text.
        const QVariant scadenza = m.scadenza.isValid() ? QVariant(QDateTime(m.scadenza, QTime(0, 0))) : QVariant();
        db::Transaction tx(conn);
        if (m.id != 0) {
            // CA_DATA is read only to be returned: the update below leaves it out, so an edited
            // movement keeps its place in the book.
            const QVariant data = conn.scalar(
                QStringLiteral("SELECT CA_DATA FROM CASSA WHERE CA_CODPV=? AND CA_ID=?"), {codPV, static_cast<qlonglong>(m.id)});
            const int64_t n = conn.execute(
                QStringLiteral("UPDATE CASSA SET CA_TIPO=?, CA_TOTALE=?, CA_CF_CODPV=?, CA_CLIENTE=?, CA_DOCUM=?, "
                               "CA_IMPORTO=?, CA_SCADENZA=?, CA_PAGATO=?, CA_U_MOD=? WHERE CA_CODPV=? AND CA_ID=?"),
                {m.tipo, m.totale, testo(m.cfCodPV), testo(m.cliente), testo(m.descrizione.trimmed()), importo.toDouble(), scadenza,
                 m.pagato, adesso, codPV, static_cast<qlonglong>(m.id)});
            // No row matched both store and id, so someone has removed the movement meanwhile. The
            // return leaves before the commit.
            if (n == 0) {
                r.esito = EsitoCassa::Scomparso;
                return r;
            }
            r.id = m.id;
            r.data = dataCassa(data);
        } else {
            r.id = conn.insertReturningId(
                QStringLiteral("INSERT INTO CASSA (CA_CODPV, CA_DATA, CA_TIPO, CA_TOTALE, CA_CF_CODPV, CA_CLIENTE, "
                               "CA_DOCUM, CA_IMPORTO, CA_SCADENZA, CA_PAGATO, CA_U_MOD) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                QStringLiteral("CA_ID"),
                {codPV, adesso, m.tipo, m.totale, testo(m.cfCodPV), testo(m.cliente), testo(m.descrizione.trimmed()), importo.toDouble(),
                 scadenza, m.pagato, adesso});
            // The milliseconds are dropped, so 14:07:09.250 is returned as 14:07:09, in whole
            // seconds like a date that dataCassa reads from text.
            r.data = QDateTime(adesso.date(), QTime(adesso.time().hour(), adesso.time().minute(), adesso.time().second()));
        }
        tx.commit();
        r.importo = importo;
        // Set only after the commit. Up to here esito still holds its default, Errore.
        r.esito = EsitoCassa::Fatto;
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        return errore(e);
    }
    return r;
}

RisultatoCassa EliminaMovimentoCassa(db::Connection& conn, const QString& codPV, int64_t id) {
    RisultatoCassa r;
    if (!areaConsentita(QStringLiteral("incassi"))) {
        r.esito = EsitoCassa::NonAbilitato;
        return r;
    }
    if (!bloccaTabelle(conn, QStringLiteral("CASSA"))) {
        r.esito = EsitoCassa::NonBloccato;
        return r;
    }
    SbloccoTabelle sblocco(conn);
    try {
        db::Transaction tx(conn);
        // The store code is part of the condition, so an id of another store deletes nothing. A
        // row already gone is no error: righe is 0 and the outcome is still Fatto.
        r.righe = conn.execute(QStringLiteral("DELETE FROM CASSA WHERE CA_CODPV=? AND CA_ID=?"), {codPV, static_cast<qlonglong>(id)});
        tx.commit();
        r.id = id;
        r.esito = EsitoCassa::Fatto;
    } catch (const RuntimeError& e) {
        conn.clearErrors();
        return errore(e);
    }
    return r;
}

} // namespace bn
