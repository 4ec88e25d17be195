#include "config/Periodiche.h"

#include "core/Translation.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/TableLocks.h"
#include "shell/AreaRights.h"
#include "shell/frmLocked.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace bn {
namespace {

const QString kTabelleRicarica = QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE|CASSA");

RisultatoPeriodica errore(const QString& messaggio) {
    RisultatoPeriodica r;
    r.esito = EsitoPeriodica::Errore;
    r.messaggio = messaggio;
    return r;
}

RisultatoPeriodica nonAutorizzato() {
    RisultatoPeriodica r;
    r.esito = EsitoPeriodica::NonAutorizzato;
    r.messaggio = testoAreaNonAbilitata();
    return r;
}

void sblocca(db::Connection& conn) {
    try {
        db::SbloccaTabelle(conn);
    } catch (const db::DbError&) {
    }
}

// The columns a backup row carries into the live table: those both have,
// under the live table's own spelling. A column the backup lacks keeps its
// default.
struct Colonne {
    QStringList live;  // names in the live table
    QList<int> indice; // their index in the backup recordset
};

Colonne colonneComuni(db::Connection& conn, const QString& tabella, const db::Recordset& rs) {
    Colonne c;
    for (const QString& nome : conn.columns(tabella)) {
        const int i = rs.fieldIndex(nome);
        if (i < 0) continue;
        c.live << nome;
        c.indice << i;
    }
    return c;
}

void inserisci(db::Connection& conn, const QString& tabella, const Colonne& c, const db::Recordset& rs,
               const QHash<QString, QVariant>& sostituiti) {
    QStringList nomi, marche;
    QVariantList valori;
    for (int k = 0; k < c.live.size(); ++k) {
        nomi << conn.quoteName(c.live.at(k));
        marche << QStringLiteral("?");
        const auto s = sostituiti.constFind(c.live.at(k).toUpper());
        valori << (s != sostituiti.constEnd() ? *s : rs.value(c.indice.at(k)));
    }
    conn.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(tabella, nomi.join(QStringLiteral(", ")), marche.join(QStringLiteral(", "))),
                 valori);
}

int64_t intero(const QVariant& v) {
    return v.isNull() ? 0 : v.toLongLong();
}

// The largest id the live table holds or, on the server, its identity has
// handed out (a sale may hold a number it has not written yet).
int64_t massimoLive(db::Connection& conn, const QString& tabella, const QString& colonna) {
    int64_t m = intero(conn.scalar(QStringLiteral("SELECT MAX(%1) FROM %2").arg(colonna, tabella)));
    if (conn.engine() == db::Engine::PostgreSQL) {
        const QString seq =
            QStringLiteral("pg_get_serial_sequence('%1', '%2')").arg(tabella.toLower(), colonna.toLower());
        const QVariant dato =
            conn.scalar(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %1")
                            .arg(conn.scalar(QStringLiteral("SELECT ") + seq).toString()));
        m = std::max(m, intero(dato));
    }
    return m;
}

// Moves the server's identity past the ids written, so the next sale gets a
// fresh one.
void allineaIdentita(db::Connection& conn, const QString& tabella, const QString& colonna) {
    if (conn.engine() != db::Engine::PostgreSQL) return;
    conn.scalar(
        QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), GREATEST((SELECT MAX(%3) "
                       "FROM %4), (SELECT CASE WHEN is_called THEN last_value ELSE 1 END FROM %5), 1))")
            .arg(tabella.toLower(), colonna.toLower(), colonna, tabella,
                 conn.scalar(QStringLiteral("SELECT pg_get_serial_sequence('%1', '%2')")
                                 .arg(tabella.toLower(), colonna.toLower()))
                     .toString()));
}

int64_t spostamento(db::Connection& conn, db::Connection& backup, const QString& tabella,
                    const QString& colonna) {
    const int64_t massimo = massimoLive(conn, tabella, colonna);
    const QVariant minimo = backup.scalar(QStringLiteral("SELECT MIN(%1) FROM %2").arg(colonna, tabella));
    if (!minimo.isNull() && minimo.toLongLong() > massimo) return 0;
    return massimo;
}

// The day of a date column as a half-open range, so a time of day stored
// with it does not hide the row; a null date matches a null column.
QString condizioneGiorno(const QString& colonna, const QVariant& data, QVariantList& valori) {
    if (data.isNull()) return colonna + QStringLiteral(" IS NULL");
    const QDate giorno = data.toDateTime().date();
    valori << QDateTime(giorno, QTime(0, 0)) << QDateTime(giorno.addDays(1), QTime(0, 0));
    return QStringLiteral("%1>=? AND %1<?").arg(colonna);
}

QVariant testo(const QVariant& v) {
    return v.isNull() ? QVariant(QString()) : v;
}

QVariant numero(const QVariant& v) {
    return v.isNull() ? QVariant(0) : v;
}

} // namespace

BloccaTabelleFn bloccoConAttesa() {
    return [](db::Connection& c, const QString& elenco) { return frmLocked::LockTables(c, elenco); };
}

RisultatoPeriodica azzeraNumeratori(db::Connection& conn, bool amministratore,
                                    const BloccaTabelleFn& blocca) {
    if (!amministratore) return nonAutorizzato();
    if (!blocca(conn, QStringLiteral("NUMERATORI"))) return {EsitoPeriodica::Rinunciato, {}};
    RisultatoPeriodica r;
    try {
        db::Transaction tx(conn);
        conn.execute(QStringLiteral("UPDATE NUMERATORI SET NUMFAT=0, NUMNOTCRE=0, NUMDDT=0, NUMRICFIS=0, "
                                    "NUMFATDIF=0, NUMFATTF=0"));
        tx.commit();
    } catch (const db::DbError& e) {
        r = errore(e.description());
    }
    sblocca(conn);
    return r;
}

RisultatoPeriodica ricaricaBackup(db::Connection& conn, const QString& fileBackup, bool amministratore,
                                  const BloccaTabelleFn& blocca, const std::function<void()>& dopoDocumento) {
    if (!amministratore) return nonAutorizzato();
    const QString nonValido = Traduci(QStringLiteral("Il file scelto non è un backup progressivo valido"));
    if (!QFileInfo(fileBackup).isFile()) return errore(nonValido + QStringLiteral(": ") + fileBackup);
    // The merge reads a private copy: the chosen file is never written, not
    // even by the engine's journal.
    QTemporaryDir cartella;
    const QString copia = cartella.filePath(QStringLiteral("progressivo.db"));
    if (!cartella.isValid() || !QFile::copy(fileBackup, copia))
        return errore(nonValido + QStringLiteral(": ") + fileBackup);
    db::Connection backup;
    try {
        backup.open(db::sqliteConnectionString(copia));
        for (const QString& t : kTabelleRicarica.split(QLatin1Char('|')))
            if (!backup.tableExists(t)) return errore(nonValido + QStringLiteral(": ") + fileBackup);
    } catch (const db::DbError& e) {
        return errore(nonValido + QStringLiteral(" (") + e.description() + QStringLiteral(")"));
    }
    if (!blocca(conn, kTabelleRicarica)) return {EsitoPeriodica::Rinunciato, {}};

    RisultatoPeriodica r;
    try {
        db::Transaction tx(conn);
        // The write lock first: the shifts must not change before the
        // inserts (a sale that did not wait for the table locks waits here).
        if (conn.engine() == db::Engine::PostgreSQL)
            conn.execute(
                QStringLiteral("LOCK TABLE MOVIMENTI_TESTATE, MOVIMENTI_RIGHE, CASSA IN EXCLUSIVE MODE"));
        else
            conn.execute(QStringLiteral("UPDATE CASSA SET CA_ID=CA_ID WHERE 1=0"));
        const int64_t sposta =
            spostamento(conn, backup, QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("TV_ID"));
        const int64_t spostaCassa =
            spostamento(conn, backup, QStringLiteral("CASSA"), QStringLiteral("CA_ID"));

        // Backup document id -> live id, for those added and those found.
        QHash<int64_t, int64_t> aggiunti, trovati;
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), backup,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            const Colonne c = colonneComuni(conn, QStringLiteral("MOVIMENTI_TESTATE"), rs);
            for (; !rs.eof(); rs.moveNext()) {
                const int64_t id = intero(rs.value(QStringLiteral("TV_ID")));
                QVariantList valori{testo(rs.value(QStringLiteral("TV_TIPODOC"))),
                                    numero(rs.value(QStringLiteral("TV_NUMDOC")))};
                const QString giorno = condizioneGiorno(QStringLiteral("TV_DATDOC"),
                                                        rs.value(QStringLiteral("TV_DATDOC")), valori);
                const QVariant presente = conn.scalar(
                    QStringLiteral("SELECT MIN(TV_ID) FROM MOVIMENTI_TESTATE WHERE COALESCE(TV_TIPODOC,'')=? "
                                   "AND COALESCE(TV_NUMDOC,0)=? AND ") +
                        giorno,
                    valori);
                if (!presente.isNull()) {
                    trovati.insert(id, presente.toLongLong());
                } else {
                    inserisci(conn, QStringLiteral("MOVIMENTI_TESTATE"), c, rs,
                              {{QStringLiteral("TV_ID"), QVariant::fromValue<qlonglong>(id + sposta)}});
                    aggiunti.insert(id, id + sposta);
                    ++r.documenti;
                }
                if (dopoDocumento) dopoDocumento();
            }
        }
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM MOVIMENTI_RIGHE"), backup, db::cursortype::ForwardOnly,
                    db::locktype::ReadOnly);
            const Colonne c = colonneComuni(conn, QStringLiteral("MOVIMENTI_RIGHE"), rs);
            for (; !rs.eof(); rs.moveNext()) {
                // Only the rows of a document this reload added: a document
                // found present keeps the rows it has.
                const auto doc = aggiunti.constFind(intero(rs.value(QStringLiteral("RV_ID"))));
                if (doc == aggiunti.constEnd()) continue;
                const QVariant riga = numero(rs.value(QStringLiteral("RV_RIGA")));
                if (intero(
                        conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_ID=? AND "
                                                   "COALESCE(RV_RIGA,0)=?"),
                                    {QVariant::fromValue<qlonglong>(*doc), riga})) > 0)
                    continue;
                inserisci(conn, QStringLiteral("MOVIMENTI_RIGHE"), c, rs,
                          {{QStringLiteral("RV_ID"), QVariant::fromValue<qlonglong>(*doc)}});
                ++r.righe;
            }
        }
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM CASSA ORDER BY CA_ID"), backup, db::cursortype::ForwardOnly,
                    db::locktype::ReadOnly);
            const Colonne c = colonneComuni(conn, QStringLiteral("CASSA"), rs);
            for (; !rs.eof(); rs.moveNext()) {
                // Amounts compare as stored, bound as numbers.
                QVariantList valori{testo(rs.value(QStringLiteral("CA_TIPO"))),
                                    numero(rs.value(QStringLiteral("CA_TOTALE"))),
                                    testo(rs.value(QStringLiteral("CA_DOCUM"))),
                                    numero(rs.value(QStringLiteral("CA_IMPORTO")))};
                const QString giorno =
                    condizioneGiorno(QStringLiteral("CA_DATA"), rs.value(QStringLiteral("CA_DATA")), valori);
                if (intero(conn.scalar(
                        QStringLiteral("SELECT COUNT(*) FROM CASSA WHERE COALESCE(CA_TIPO,'')=? AND "
                                       "COALESCE(CA_TOTALE,0)=? AND COALESCE(CA_DOCUM,'')=? AND "
                                       "COALESCE(CA_IMPORTO,0)=? AND ") +
                            giorno,
                        valori)) > 0)
                    continue;
                QHash<QString, QVariant> sostituiti{
                    {QStringLiteral("CA_ID"), QVariant::fromValue<qlonglong>(
                                                  intero(rs.value(QStringLiteral("CA_ID"))) + spostaCassa)}};
                const QVariant ven = rs.value(QStringLiteral("CA_ID_VEN"));
                if (intero(ven) > 0) {
                    // The document as added or found; none when the backup
                    // does not hold it, rather than an id that names another.
                    const auto a = aggiunti.constFind(intero(ven));
                    const auto t = trovati.constFind(intero(ven));
                    sostituiti.insert(QStringLiteral("CA_ID_VEN"),
                                      a != aggiunti.constEnd()  ? QVariant::fromValue<qlonglong>(*a)
                                      : t != trovati.constEnd() ? QVariant::fromValue<qlonglong>(*t)
                                                                : QVariant(0));
                }
                inserisci(conn, QStringLiteral("CASSA"), c, rs, sostituiti);
                ++r.cassa;
            }
        }
        allineaIdentita(conn, QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("TV_ID"));
        allineaIdentita(conn, QStringLiteral("CASSA"), QStringLiteral("CA_ID"));
        tx.commit();
    } catch (const RuntimeError& e) {
        r = errore(Traduci(QStringLiteral("Importazione non riuscita, nessun dato caricato")) +
                   QStringLiteral(": ") + e.description());
    } catch (const std::exception& e) {
        r = errore(Traduci(QStringLiteral("Importazione non riuscita, nessun dato caricato")) +
                   QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
    sblocca(conn);
    return r;
}

} // namespace bn
