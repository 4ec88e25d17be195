/*
 * Finds, numbers and adds the variant values of the two levels, kept in SPEC1 and SPEC2 under the
 * column prefixes SP1_ and SP2_. trovaOCreaVariante looks the text up first; if nothing matches,
 * it takes the id after the highest stored one and inserts, moving on while the key refuses an id.
 * CodiceSp1, CodiceSp2 and the id creation show a RuntimeError raised while reading and return an
 * empty id, whereas cercaVariante lets errors reach its caller.
 */
#include "import/arrivals/VariantiArrivi.h"

#include "base/Clock.h"
#include "base/SystemMessageBox.h"
#include "core/Translation.h"
#include "db/Connection.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"

namespace bn {

namespace {

// How many ids are tried when the key refuses one another workstation took.
constexpr int kTentativiId = 8;

// Any level other than 1 counts as level 2, here and in prefisso, so table and prefix agree.
QString tabella(int livello) {
    return livello == 1 ? QStringLiteral("SPEC1") : QStringLiteral("SPEC2");
}
QString prefisso(int livello) {
    return livello == 1 ? QStringLiteral("SP1_") : QStringLiteral("SP2_");
}

QChar successivo(QChar c) {
    return QChar(static_cast<char16_t>(c.unicode() + 1));
}

void mostraErrore(const RuntimeError& e, const QString& dove) {
    MsgBoxSistema(Traduci(QStringLiteral("Errore")) + QLatin1Char(' ') + QString::number(e.number()) +
                      QStringLiteral(": ") + e.description() + QStringLiteral(") in ") + dove,
                  0);
}

QString codiceSp(db::Connection& conn, int livello, const QString& descrizione) {
    // Returns before the query, so a value stored with an empty description is not found here,
    // unlike in cercaVariante.
    if (descrizione.isEmpty()) return {};
    const QString p = prefisso(livello);
    db::Recordset rs;
    if (!db::ApriRecordset(
            rs, QStringLiteral("SELECT %1ID FROM %2 WHERE %1DESCRIZIONE=?").arg(p, tabella(livello)), conn,
            db::cursortype::ForwardOnly, db::locktype::Optimistic, false, {descrizione}))
        return {};
    try {
        return rs.text(p + QStringLiteral("ID"));
    } catch (const RuntimeError& e) {
        mostraErrore(e, QStringLiteral("CodiceSp%1").arg(livello));
        return {};
    }
}

} // namespace

// Works on the last two characters after padding: an empty text becomes 00 and gives 01, "7" gives
// 08, "123" counts as 23 and gives 24. Capitals serve the comparisons only, so a small letter
// keeps its case: 0a gives 0b.
QString IncrementeNumeratoreSpec(const QString& corrente) {
    const QString coppia = (QStringLiteral("00") + corrente.trimmed()).right(2);
    const QChar sinistra = coppia[0];
    const QChar destra = coppia[1];
    const QChar d = destra.toUpper();
    if (d >= QLatin1Char('0') && d <= QLatin1Char('8')) return QString(sinistra) + successivo(destra);
    // The character code after 9 is not A, so this step is written out: 09 gives 0A.
    if (d == QLatin1Char('9')) return QString(sinistra) + QLatin1Char('A');
    if (d != QLatin1Char('Z')) return QString(sinistra) + successivo(destra);
    // The right place is at Z and starts again at 0 while the left one advances: 0Z gives 10, 9Z
    // gives A0, AZ gives B0.
    const QChar s = sinistra.toUpper();
    if (s >= QLatin1Char('0') && s <= QLatin1Char('8'))
        return QString(successivo(sinistra)) + QLatin1Char('0');
    if (s == QLatin1Char('9')) return QStringLiteral("A0");
    if (s == QLatin1Char('Z')) {
        MsgBoxSistema(Traduci(QStringLiteral("Codici Spec1 esauriti")), 0);
        return {};
    }
    return QString(successivo(sinistra)) + QLatin1Char('0');
}

QString CreaIdSpec(db::Connection& conn, int livello) {
    // Byte order, whatever the column's case-blind comparison: the scheme's
    // own order, digits before capitals.
    const QString colonna = prefisso(livello) + QStringLiteral("ID");
    const QString massimo = conn.engine() == db::Engine::PostgreSQL
                                ? QStringLiteral("MAX(CAST(%1 AS TEXT) COLLATE \"C\")").arg(colonna)
                                : QStringLiteral("MAX(%1 COLLATE BINARY)").arg(colonna);
    db::Recordset rs;
    if (!db::ApriRecordset(rs, QStringLiteral("SELECT %1 FROM %2").arg(massimo, tabella(livello)), conn))
        return {};
    try {
        // MAX over an empty table returns one row holding null, which reads as an empty text, so
        // the first id is 01.
        const QString ultimo = rs.eof() ? QString() : rs.value(0).toString();
        rs.close();
        return IncrementeNumeratoreSpec(ultimo);
    } catch (const RuntimeError& e) {
        mostraErrore(e, QStringLiteral("CreaIdSpec%1").arg(livello));
        return {};
    }
}

QString CreaIdSpec1(db::Connection& conn, const QString&) {
    return CreaIdSpec(conn, 1);
}
QString CreaIdSpec2(db::Connection& conn, const QString&) {
    return CreaIdSpec(conn, 2);
}

QString CodiceSp1(db::Connection& conn, const QString& descrizione) {
    return codiceSp(conn, 1, descrizione);
}
QString CodiceSp2(db::Connection& conn, const QString& descrizione) {
    return codiceSp(conn, 2, descrizione);
}

ValoreVariante cercaVariante(db::Connection& conn, int livello, const QString& testo) {
    const QString p = prefisso(livello);
    // A match by description wins over one by id, and the lowest id wins among equal descriptions.
    // Only the id comparison trims: " M " is sought as a description with its blanks, then as id
    // M.
    for (const char* colonna : {"DESCRIZIONE", "ID"}) {
        // An empty text names no id.
        if (QLatin1String(colonna) == QLatin1String("ID") && testo.trimmed().isEmpty()) break;
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT %1ID, %1DESCRIZIONE FROM %2 WHERE %1%3=? ORDER BY %1ID")
                    .arg(p, tabella(livello), QLatin1String(colonna)),
                conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                {QLatin1String(colonna) == QLatin1String("ID") ? testo.trimmed() : testo});
        if (!rs.eof())
            return {rs.text(p + QStringLiteral("ID")), rs.text(p + QStringLiteral("DESCRIZIONE"))};
    }
    return {};
}

QString descrizioneVariante(db::Connection& conn, int livello, const QString& id) {
    const QString p = prefisso(livello);
    return conn.scalar(QStringLiteral("SELECT %1DESCRIZIONE FROM %2 WHERE %1ID=?").arg(p, tabella(livello)), {id})
        .toString();
}

ValoreVariante trovaOCreaVariante(db::Connection& conn, int livello, const QString& testo, bool& creato) {
    creato = false;
    if (ValoreVariante trovato = cercaVariante(conn, livello, testo); !trovato.id.isEmpty()) return trovato;
    const QString p = prefisso(livello);
    const QString& descrizione = testo;
    QString id = CreaIdSpec(conn, livello);
    const QString sql =
        QStringLiteral("INSERT INTO %2 (%1ID,%1DESCRIZIONE,%1U_MOD) VALUES (?,?,?)").arg(p, tabella(livello));
    // An empty id, from a failed read or exhausted numbering, ends the loop and leads to the error
    // below. Otherwise a refused 0B is followed by 0C, for at most kTentativiId inserts.
    for (int tentativo = 1; !id.isEmpty() && tentativo <= kTentativiId; ++tentativo) {
        try {
            // Apart, so that a refused id leaves the rest standing.
            db::Transaction prova(conn);
            conn.execute(sql, {id, descrizione, Clock::now()});
            prova.commit();
            creato = true;
            return {id, descrizione};
        } catch (const db::DbError& e) {
            // Only a duplicate key moves on to another id; any other database error goes to the
            // caller at once.
            if (e.sqlState() != db::sqlstate::DuplicateKey) throw;
            id = IncrementeNumeratoreSpec(id);
        }
    }
    throw RuntimeError(err::InvalidCall,
                       Traduci(QStringLiteral("Nessun codice disponibile per ")) + tabella(livello));
}

} // namespace bn
