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
#include <QSet>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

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

// What a document's rows say of it, in row order: each row's number,
// article and variants, quantity and amount.
QStringList firmaRighe(db::Connection& c, const QVariant& pv, int64_t id) {
    QStringList firma;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT RV_RIGA, RV_CODART, RV_SPECIF1, RV_SPECIF2, RV_QUANTITA, RV_TOTSCO FROM "
                           "MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=? ORDER BY RV_RIGA"),
            c, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {pv, QVariant::fromValue<qlonglong>(id)});
    for (; !rs.eof(); rs.moveNext()) {
        QStringList campi;
        for (int k = 0; k < 4; ++k) campi << rs.value(k).toString().trimmed();
        for (int k = 4; k < 6; ++k) campi << QString::number(rs.value(k).toDouble(), 'f', 4);
        firma << campi.join(QLatin1Char('|'));
    }
    return firma;
}

} // namespace

namespace {

// A document of either database by store and id.
QString chiaveDocumento(const QVariant& pv, int64_t id) {
    return pv.toString() + QLatin1Char('|') + QString::number(id);
}

std::pair<QString, int64_t> documentoDaChiave(const QString& chiave) {
    const qsizetype barra = chiave.lastIndexOf(QLatin1Char('|'));
    return {chiave.left(barra), chiave.mid(barra + 1).toLongLong()};
}

// Where a backup document is in the live database: as added or as found.
std::optional<int64_t> doveDocumento(const QHash<QString, int64_t>& aggiunti, const QHash<QString, int64_t>& trovati,
                                     const QVariant& pv, int64_t id) {
    const QString chiave = chiaveDocumento(pv, id);
    if (const auto a = aggiunti.constFind(chiave); a != aggiunti.constEnd()) return *a;
    if (const auto t = trovati.constFind(chiave); t != trovati.constEnd()) return *t;
    return std::nullopt;
}

// The live tables whose rows name a sale document: the column that names
// it, the row's store and the row's key.
struct Collegamento {
    QString tabella, colonna, negozio;
    QStringList chiave;
    bool colonnaInChiave = false;
};

const std::vector<Collegamento> kCollegamenti = {
    {QStringLiteral("CASSA"), QStringLiteral("CA_ID_VEN"), QStringLiteral("CA_CODPV"),
     {QStringLiteral("CA_CODPV"), QStringLiteral("CA_ID")}},
    {QStringLiteral("FIDPUNTICLI"), QStringLiteral("FP_DOC_ID"), QStringLiteral("FP_CODPV"),
     {QStringLiteral("FP_CODPV"), QStringLiteral("FP_CLIENTE"), QStringLiteral("FP_DOC_ID")}, true},
    {QStringLiteral("SCALARE_MOVIMENTI"), QStringLiteral("SM_VENDITA"), QStringLiteral("SM_CODPV"),
     {QStringLiteral("SM_CODPV"), QStringLiteral("SM_ID")}},
    {QStringLiteral("MOVIMENTI_TESTATE"), QStringLiteral("TV_RIFID"), QStringLiteral("TV_CODPV"),
     {QStringLiteral("TV_CODPV"), QStringLiteral("TV_ID")}},
};

struct Seguito {
    const Collegamento* tabella;
    QVariantList chiave;
    int64_t nuovo;
};

QString condizioneChiave(const Collegamento& l) {
    QStringList parti;
    for (const QString& k : l.chiave) parti << k + QStringLiteral("=?");
    return parti.join(QStringLiteral(" AND "));
}

// Gives the rows their document's live id. Where the id is part of the
// row's key (points), the rows first step aside to ids no document has, so
// that two of them trading places never meet.
void segui(db::Connection& conn, const std::vector<Seguito>& seguiti) {
    int64_t aParte = -1000000000;
    std::vector<std::pair<const Seguito*, QVariantList>> spostati;
    for (const Seguito& s : seguiti) {
        const Collegamento& l = *s.tabella;
        QVariantList valori{l.colonnaInChiave ? QVariant::fromValue<qlonglong>(--aParte)
                                              : QVariant::fromValue<qlonglong>(s.nuovo)};
        valori += s.chiave;
        conn.execute(QStringLiteral("UPDATE %1 SET %2=? WHERE %3").arg(l.tabella, l.colonna, condizioneChiave(l)),
                     valori);
        if (!l.colonnaInChiave) continue;
        QVariantList chiave = s.chiave;
        chiave[l.chiave.indexOf(l.colonna)] = valori.first();
        spostati.emplace_back(&s, chiave);
    }
    for (const auto& [s, chiave] : spostati) {
        const Collegamento& l = *s->tabella;
        QVariantList valori{QVariant::fromValue<qlonglong>(s->nuovo)};
        valori += chiave;
        conn.execute(QStringLiteral("UPDATE %1 SET %2=? WHERE %3").arg(l.tabella, l.colonna, condizioneChiave(l)),
                     valori);
    }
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

        // Backup document (store|id) -> live id, for those added and those
        // found; and the backup ids the live database held no document of
        // before the reload (the rows that still name them are the backup
        // document's).
        QHash<QString, int64_t> aggiunti, trovati;
        QSet<QString> assenti;
        // The live documents this reload has found or added.
        QSet<QString> presi;
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT TV_CODPV, TV_ID FROM MOVIMENTI_TESTATE"), backup,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            for (; !rs.eof(); rs.moveNext()) {
                const QVariant pv = testo(rs.value(0));
                const int64_t id = intero(rs.value(1));
                if (intero(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                                      "TV_ID=?"),
                                       {pv, QVariant::fromValue<qlonglong>(id)})) == 0)
                    assenti.insert(chiaveDocumento(pv, id));
            }
        }
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM MOVIMENTI_TESTATE ORDER BY TV_ID"), backup,
                    db::cursortype::ForwardOnly, db::locktype::ReadOnly);
            const Colonne c = colonneComuni(conn, QStringLiteral("MOVIMENTI_TESTATE"), rs);
            const int registro = rs.fieldIndex(QStringLiteral("TV_NUMRDC"));
            const int rif = rs.fieldIndex(QStringLiteral("TV_RIFID"));
            for (; !rs.eof(); rs.moveNext()) {
                const QVariant pv = testo(rs.value(QStringLiteral("TV_CODPV")));
                const int64_t id = intero(rs.value(QStringLiteral("TV_ID")));
                // Each register numbers its own receipts: its number is part
                // of the document's name.
                QVariantList valori{pv, testo(rs.value(QStringLiteral("TV_TIPODOC"))),
                                    numero(rs.value(QStringLiteral("TV_NUMDOC"))),
                                    registro < 0 || rs.value(registro).isNull() ? QVariant(-1)
                                                                                : rs.value(registro)};
                const QString giorno = condizioneGiorno(QStringLiteral("TV_DATDOC"),
                                                        rs.value(QStringLiteral("TV_DATDOC")), valori);
                // A document without a number of its own (a non-fiscal
                // receipt, a held sale) is told from its like by its time,
                // its total and its rows.
                const bool senzaNumero = intero(rs.value(QStringLiteral("TV_NUMDOC"))) <= 0;
                QString quale;
                if (senzaNumero) {
                    const QVariant ora = rs.value(QStringLiteral("TV_DATORA"));
                    if (ora.isNull()) {
                        quale = QStringLiteral(" AND TV_DATORA IS NULL");
                    } else {
                        quale = QStringLiteral(" AND TV_DATORA=?");
                        valori << ora.toDateTime();
                    }
                    quale += QStringLiteral(" AND COALESCE(TV_TOTALEDOCUMENTO,0)=?");
                    valori << numero(rs.value(QStringLiteral("TV_TOTALEDOCUMENTO")));
                }
                std::optional<int64_t> presente;
                {
                    db::Recordset candidati;
                    candidati.open(
                        QStringLiteral("SELECT TV_ID FROM MOVIMENTI_TESTATE WHERE COALESCE(TV_CODPV,'')=? AND "
                                       "COALESCE(TV_TIPODOC,'')=? AND COALESCE(TV_NUMDOC,0)=? AND "
                                       "COALESCE(TV_NUMRDC,-1)=? AND ") +
                            giorno + quale + QStringLiteral(" ORDER BY TV_ID"),
                        conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
                    std::vector<int64_t> ids;
                    for (; !candidati.eof(); candidati.moveNext()) ids.push_back(intero(candidati.value(0)));
                    candidati.close();
                    // Each live document stands for one backup document at
                    // most: two alike are two documents, never one.
                    for (const int64_t candidato : ids) {
                        if (presi.contains(chiaveDocumento(pv, candidato))) continue;
                        if (senzaNumero && firmaRighe(conn, pv, candidato) != firmaRighe(backup, pv, id)) continue;
                        presente = candidato;
                        break;
                    }
                }
                if (presente) {
                    trovati.insert(chiaveDocumento(pv, id), *presente);
                    presi.insert(chiaveDocumento(pv, *presente));
                    ++r.documentiPresenti;
                } else {
                    QHash<QString, QVariant> sostituiti{
                        {QStringLiteral("TV_ID"), QVariant::fromValue<qlonglong>(id + sposta)}};
                    // The receipt a voucher was made against, where it is now.
                    if (rif >= 0 && intero(rs.value(rif)) > 0)
                        if (const auto d = doveDocumento(aggiunti, trovati, pv, intero(rs.value(rif))))
                            sostituiti.insert(QStringLiteral("TV_RIFID"), QVariant::fromValue<qlonglong>(*d));
                    inserisci(conn, QStringLiteral("MOVIMENTI_TESTATE"), c, rs, sostituiti);
                    aggiunti.insert(chiaveDocumento(pv, id), id + sposta);
                    presi.insert(chiaveDocumento(pv, id + sposta));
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
                const QString chiave =
                    chiaveDocumento(testo(rs.value(QStringLiteral("RV_CODPV"))), intero(rs.value(QStringLiteral("RV_ID"))));
                const auto doc = aggiunti.constFind(chiave);
                if (doc == aggiunti.constEnd()) {
                    if (trovati.contains(chiave))
                        ++r.righePresenti;
                    else
                        ++r.righeSenzaDocumento;
                    continue;
                }
                const QVariant riga = numero(rs.value(QStringLiteral("RV_RIGA")));
                if (intero(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND "
                                                      "RV_ID=? AND COALESCE(RV_RIGA,0)=?"),
                                       {testo(rs.value(QStringLiteral("RV_CODPV"))),
                                        QVariant::fromValue<qlonglong>(*doc), riga})) > 0) {
                    ++r.righePresenti;
                    continue;
                }
                inserisci(conn, QStringLiteral("MOVIMENTI_RIGHE"), c, rs,
                          {{QStringLiteral("RV_ID"), QVariant::fromValue<qlonglong>(*doc)}});
                ++r.righe;
            }
        }
        // The live rows that name a moved document by its backup id, read
        // before any cash row goes in and changed afterwards, each by its
        // own key: an id given now never sends a row on a second time.
        std::vector<Seguito> seguiti;
        QSet<QString> nuovi;
        for (auto it = aggiunti.constBegin(); it != aggiunti.constEnd(); ++it)
            nuovi.insert(chiaveDocumento(documentoDaChiave(it.key()).first, *it));
        for (const Collegamento& l : kCollegamenti)
            for (const auto& mappa : {&aggiunti, &trovati})
                for (auto it = mappa->constBegin(); it != mappa->constEnd(); ++it) {
                    const auto [pv, id] = documentoDaChiave(it.key());
                    if (id == *it || !assenti.contains(it.key())) continue;
                    db::Recordset rs;
                    rs.open(QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND %4=?")
                                .arg(l.chiave.join(QLatin1Char(',')), l.tabella, l.negozio, l.colonna),
                            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly,
                            {pv, QVariant::fromValue<qlonglong>(id)});
                    for (; !rs.eof(); rs.moveNext()) {
                        QVariantList chiave;
                        for (int k = 0; k < l.chiave.size(); ++k) chiave << rs.value(k);
                        // A document added now names its voucher's receipt already.
                        if (l.tabella == QLatin1String("MOVIMENTI_TESTATE") &&
                            nuovi.contains(chiaveDocumento(chiave.at(0), intero(chiave.at(1)))))
                            continue;
                        seguiti.push_back({&l, chiave, *it});
                    }
                }
        {
            db::Recordset rs;
            rs.open(QStringLiteral("SELECT * FROM CASSA ORDER BY CA_ID"), backup, db::cursortype::ForwardOnly,
                    db::locktype::ReadOnly);
            QSet<int64_t> cassaPresa;
            const Colonne c = colonneComuni(conn, QStringLiteral("CASSA"), rs);
            for (; !rs.eof(); rs.moveNext()) {
                // Amounts compare as stored, bound as numbers.
                QVariantList valori{testo(rs.value(QStringLiteral("CA_TIPO"))),
                                    numero(rs.value(QStringLiteral("CA_TOTALE"))),
                                    testo(rs.value(QStringLiteral("CA_DOCUM"))),
                                    numero(rs.value(QStringLiteral("CA_IMPORTO")))};
                const QString giorno =
                    condizioneGiorno(QStringLiteral("CA_DATA"), rs.value(QStringLiteral("CA_DATA")), valori);
                // The sale the row pays, as the backup names it and where it
                // is now (found or added).
                const int64_t ven = intero(rs.value(QStringLiteral("CA_ID_VEN")));
                // 0 when it is nowhere: ids start at 1.
                const int64_t doc =
                    ven > 0 ? doveDocumento(aggiunti, trovati, testo(rs.value(QStringLiteral("CA_CODPV"))), ven).value_or(0)
                            : 0;
                const bool aggiunto =
                    ven > 0 && aggiunti.contains(chiaveDocumento(testo(rs.value(QStringLiteral("CA_CODPV"))), ven));
                // As with documents, a live row stands for one backup row:
                // two alike payments of a day are both kept. A sale's
                // payment is there only as a payment of that same sale,
                // never of another one of its amount.
                std::optional<int64_t> presente;
                {
                    db::Recordset candidati;
                    candidati.open(QStringLiteral("SELECT CA_ID, CA_ID_VEN FROM CASSA WHERE COALESCE(CA_TIPO,'')=? AND "
                                                  "COALESCE(CA_TOTALE,0)=? AND COALESCE(CA_DOCUM,'')=? AND "
                                                  "COALESCE(CA_IMPORTO,0)=? AND ") +
                                       giorno + QStringLiteral(" ORDER BY CA_ID"),
                                   conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
                    // A live row that still names the id of a sale added now
                    // (moved to a new id) follows it there.
                    std::optional<int64_t> exId;
                    for (; !candidati.eof() && !presente; candidati.moveNext()) {
                        const int64_t id = intero(candidati.value(0));
                        if (cassaPresa.contains(id)) continue;
                        const int64_t suo = intero(candidati.value(1));
                        if (ven <= 0 || (doc > 0 && suo == doc)) presente = id;
                        else if (aggiunto && suo == ven && !exId) exId = id;
                    }
                    if (!presente) presente = exId;
                }
                if (presente) {
                    cassaPresa.insert(*presente);
                    ++r.cassaPresente;
                    continue;
                }
                const int64_t nuovoId = intero(rs.value(QStringLiteral("CA_ID"))) + spostaCassa;
                QHash<QString, QVariant> sostituiti{{QStringLiteral("CA_ID"), QVariant::fromValue<qlonglong>(nuovoId)}};
                if (ven > 0) {
                    // The document as added or found; a payment of a sale
                    // that is in neither database is not taken, rather than
                    // left naming another one or none.
                    if (doc <= 0) {
                        ++r.cassaSenzaDocumento;
                        continue;
                    }
                    sostituiti.insert(QStringLiteral("CA_ID_VEN"), QVariant::fromValue<qlonglong>(doc));
                }
                inserisci(conn, QStringLiteral("CASSA"), c, rs, sostituiti);
                cassaPresa.insert(nuovoId);
                ++r.cassa;
            }
        }
        segui(conn, seguiti);
        r.collegamenti = static_cast<int>(seguiti.size());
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

namespace bn {

QString testoRicarica(const RisultatoPeriodica& r) {
    QString t = Traduci(QStringLiteral("Importazione conclusa"));
    t += QStringLiteral("\n") + Traduci(QStringLiteral("documenti: %1 caricati, %2 già presenti"))
                                    .arg(r.documenti)
                                    .arg(r.documentiPresenti);
    t += QStringLiteral("\n") + Traduci(QStringLiteral("righe dei documenti: %1 caricate, %2 già presenti"))
                                    .arg(r.righe)
                                    .arg(r.righePresenti);
    if (r.righeSenzaDocumento > 0)
        t += QStringLiteral(", ") +
             Traduci(QStringLiteral("%1 non caricate perché il loro documento manca")).arg(r.righeSenzaDocumento);
    t += QStringLiteral("\n") + Traduci(QStringLiteral("movimenti di cassa: %1 caricati, %2 già presenti"))
                                    .arg(r.cassa)
                                    .arg(r.cassaPresente);
    if (r.cassaSenzaDocumento > 0)
        t += QStringLiteral(", ") +
             Traduci(QStringLiteral("%1 non caricati perché il loro documento manca")).arg(r.cassaSenzaDocumento);
    if (r.collegamenti > 0)
        t += QStringLiteral("\n") +
             Traduci(QStringLiteral("%1 movimenti già presenti (cassa, punti, carte, buoni) ricollegati ai loro "
                                    "documenti"))
                 .arg(r.collegamenti);
    return t;
}

} // namespace bn
