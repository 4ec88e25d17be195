#include "core/services/CostiGiacenze.h"

#include "core/StoreRecord.h"
#include "core/services/CercaArticolo.h"
#include "core/services/ServiceSupport.h"
#include "db/DbAccess.h"
#include "db/Recordset.h"
#include "db/StatementCache.h"

#include <QHash>
#include <QSet>

namespace bn {
namespace {

bool apri(db::Recordset& rs, db::Connection& conn, const QString& sql, const QVariantList& params) {
    return db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::Optimistic, false,
                             services::valori(params));
}

// The article joined with its stock row of this store and variant, or the
// article alone when it has no stock row at all.
QString statementGiacenza(const QString& colonneArticolo, const QString& filtroExtra, const QString& ordine) {
    return QStringLiteral("SELECT ") + colonneArticolo +
           QStringLiteral(
               ", MAGAZZINO.* FROM ARTICOLI LEFT JOIN MAGAZZINO ON ARTICOLI.AR_CODICE=MAGAZZINO.MG_CODART "
               "WHERE AR_CODICE=? AND ((MG_CODPV=? AND MG_CODART=? AND MG_SPECIF1=? AND MG_SPECIF2=?) OR "
               "MG_CODART IS NULL)") +
           filtroExtra + ordine;
}

enum class Valore { Giacenza, Scorta };

double giacenzaOScorta(db::Connection& conn, const QString& codice, const QString& spec1,
                       const QString& spec2, bool inUnitaVendita, Valore valore) {
    if (services::trimBlanks(codice).isEmpty()) return valore == Valore::Giacenza ? kGiacenzaIllimitata : 0.0;
    db::Recordset rs;
    if (!apri(rs, conn,
              statementGiacenza(
                  QStringLiteral("ARTICOLI.AR_ISSERVICE, ARTICOLI.AR_UDM_REL, ARTICOLI.AR_CODICE"), QString(),
                  QStringLiteral(" ORDER BY MAGAZZINO.MG_NUMMAG")),
              {codice, gCodPV, codice, spec1, spec2}))
        return 0;
    if (rs.eof()) return 0;
    if (rs.flag(QStringLiteral("AR_ISSERVICE")))
        return valore == Valore::Giacenza ? kGiacenzaIllimitata : 0.0;
    double q =
        rs.number(valore == Valore::Giacenza ? QStringLiteral("MG_Q_ESI") : QStringLiteral("MG_SC_MIN"));
    if (inUnitaVendita) {
        const QVariant rel = rs.value(QStringLiteral("AR_UDM_REL"));
        q *= rel.isNull() ? 1.0 : rel.toDouble();
    }
    return q;
}

// The article's ratio of sale units to stock units, 0 when empty.
bool leggiArticolo(db::Connection& conn, const QString& codice, Currency& costo, double& rapporto) {
    db::Recordset rs;
    QString c = codice;
    if (!services::cercaArticoloSilenzioso(conn, rs, c)) return false;
    costo = rs.currency(QStringLiteral("AR_COSTO"));
    rapporto = rs.number(QStringLiteral("AR_UDM_REL"));
    return true;
}

} // namespace

Currency CostoMedio(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                    bool perUnitaVendita, int32_t magazzino) {
    if (services::trimBlanks(codice).isEmpty()) return Currency();
    Currency medio;
    {
        db::Recordset rs;
        if (!apri(rs, conn,
                  QStringLiteral(
                      "SELECT MG_C_MED FROM MAGAZZINO WHERE MG_CODPV=? AND MG_CODART=? AND MG_SPECIF1=? "
                      "AND MG_SPECIF2=? AND MG_NUMMAG=?"),
                  {gCodPV, codice, spec1, spec2, magazzino}))
            return Currency();
        if (!rs.eof()) medio = rs.currency(QStringLiteral("MG_C_MED"));
    }
    Currency costoListino;
    double rapporto = 0;
    if (medio > Currency()) {
        if (!perUnitaVendita) return medio;
        if (!leggiArticolo(conn, codice, costoListino, rapporto)) return Currency();
        return rapporto == 0 ? medio : Currency::fromDouble(medio.toDouble() / rapporto);
    }
    if (!leggiArticolo(conn, codice, costoListino, rapporto)) return Currency();
    if (!perUnitaVendita || rapporto == 0) return costoListino;
    return Currency::fromDouble(costoListino.toDouble() / rapporto);
}

namespace {

// The codes CostiMedi reads together, each once: a code with blanks around
// it is looked up differently from its stock rows, and CostoMedio reads it.
QStringList codiciInsieme(db::Connection& conn, const std::vector<VarianteArticolo>& varianti) {
    QStringList codici;
    QSet<QString> chiesti;
    chiesti.reserve(static_cast<qsizetype>(varianti.size()));
    for (const VarianteArticolo& v : varianti) {
        if (v.codice.isEmpty() || services::trimBlanks(v.codice) != v.codice) continue;
        const QString chiave = services::chiaveConfronto(conn, v.codice);
        if (chiesti.contains(chiave)) continue;
        chiesti.insert(chiave);
        codici << v.codice;
    }
    return codici;
}

constexpr qsizetype kCodiciPerLettura = 200;

// The read of one part of those codes.
QString testoLetturaCosti(db::Connection& conn, qsizetype codici, bool conArticoli);

QString letturaCosti(db::Connection& conn, const QStringList& parte, int32_t magazzino, bool conArticoli,
                     QVariantList& valori) {
    valori.clear();
    // The server's text names the codes first, the stock's store after them.
    const bool server = conn.engine() != db::Engine::SQLite;
    if (!server) valori << gCodPV << magazzino;
    for (const QString& c : parte) valori << c;
    if (server) valori << gCodPV << magazzino;
    valori = services::valori(valori);
    // The text depends only on how many codes: made once for each count.
    struct Chiave {
        bool server;
        bool conArticoli;
        qsizetype codici;
        bool operator==(const Chiave&) const = default;
    };
    thread_local std::vector<std::pair<Chiave, QString>> fatti;
    const Chiave chiave{server, conArticoli, parte.size()};
    for (const auto& f : fatti)
        if (f.first == chiave) return f.second;
    if (fatti.size() >= 16) fatti.erase(fatti.begin());
    fatti.emplace_back(chiave, testoLetturaCosti(conn, parte.size(), conArticoli));
    return fatti.back().second;
}

QString testoLetturaCosti(db::Connection& conn, qsizetype codici, bool conArticoli) {
    const QString altreColonne =
        conArticoli ? QStringLiteral("ARTICOLI.AR_UDM_VEN, ARTICOLI.AR_HASDB, ARTICOLI.AR_ISSERVICE, ") : QString();
    const QString colonne = QStringLiteral("SELECT ARTICOLI.AR_CODICE, ARTICOLI.AR_COSTO, ARTICOLI.AR_UDM_REL, ") +
                            altreColonne +
                            QStringLiteral("MAGAZZINO.MG_SPECIF1, MAGAZZINO.MG_SPECIF2, MAGAZZINO.MG_C_MED FROM ");
    if (conn.engine() == db::Engine::SQLite) {
        // The embedded engine finds a list of codes through the index in
        // one pass.
        return colonne +
               QStringLiteral("ARTICOLI LEFT JOIN MAGAZZINO ON MAGAZZINO.MG_CODPV=? AND MAGAZZINO.MG_NUMMAG=? AND "
                              "MAGAZZINO.MG_CODART=ARTICOLI.AR_CODICE WHERE ARTICOLI.AR_CODICE IN (") +
               services::segnaposti(codici) + QLatin1Char(')');
    }
    // On the server each article's stock rows are read through their index:
    // a join the planner might turn into a scan of the store's every stock
    // row, and a part a code costs a plan each (the reads of a whole store's
    // count took most of its replacement). The empty offset keeps the stock's
    // subquery a step of its own, run for each article with the article's
    // code in its key: without it the planner merges the subquery into the
    // join, and on a server that has no statistics of the stock yet (a new
    // shop, a backup just restored) it read the store's whole stock once and
    // matched every article against all of it. Each code finds its article
    // through the key as well: the limit keeps the planner from hashing the
    // whole catalogue instead, which it prefers on a few thousand articles.
    // The key is unique, so the limit drops nothing. The codes are looked up
    // folded to lower case in the indexes of the folded codes, as the
    // case-blind type compares them (equal when folded alike): the case-blind
    // keys fold both sides at every step of their descent, most of the
    // read's time. The case-blind comparison stays as a condition too, the
    // same match: it finds the rows through the keys where the indexes of the
    // folded codes are missing (they are made at start, a failure ignored).
    QString chiesti = QStringLiteral("(VALUES ");
    for (qsizetype i = 0; i < codici; ++i)
        chiesti += i ? QStringLiteral(",(CAST(? AS text))") : QStringLiteral("(CAST(? AS text))");
    chiesti += QLatin1Char(')');
    return colonne + chiesti + QStringLiteral(" AS CHIESTI (CODICE) JOIN LATERAL (SELECT ") +
           QString(altreColonne).remove(QStringLiteral("ARTICOLI.")) +
           QStringLiteral(
               "AR_CODICE, AR_COSTO, AR_UDM_REL FROM ARTICOLI WHERE AR_CODICE=CAST(CHIESTI.CODICE AS citext) AND "
               "(lower(AR_CODICE::text) COLLATE \"C\")=(lower(CHIESTI.CODICE) COLLATE \"C\") LIMIT 1) ARTICOLI "
               "ON TRUE LEFT JOIN LATERAL (SELECT MG_SPECIF1, MG_SPECIF2, MG_C_MED FROM MAGAZZINO WHERE MG_CODPV=? "
               "AND MG_NUMMAG=? AND MG_CODART=ARTICOLI.AR_CODICE AND "
               "lower(MG_CODART::text)=lower(ARTICOLI.AR_CODICE::text) OFFSET 0) MAGAZZINO ON TRUE");
}

} // namespace

void PreparaCostiMedi(db::Connection& conn, const std::vector<VarianteArticolo>& varianti, int32_t magazzino,
                      bool conArticoli) {
    const QStringList codici = codiciInsieme(conn, varianti);
    for (qsizetype da = 0; da < codici.size(); da += kCodiciPerLettura) {
        QVariantList valori;
        const QString sql = letturaCosti(conn, codici.mid(da, kCodiciPerLettura), magazzino, conArticoli, valori);
        conn.prefetch(sql, valori);
    }
}

std::vector<Currency> CostiMedi(db::Connection& conn, const std::vector<VarianteArticolo>& varianti,
                                bool perUnitaVendita, int32_t magazzino, ArticoliLetti* articoli) {
    struct Letto {
        Currency costoListino;
        double rapporto = 0;
        // By the variant codes as the engine compares them; an article has
        // few, and a later row of the same variant counts.
        std::vector<std::pair<QString, Currency>> medi;
        Currency medio(const QString& variante) const {
            for (auto m = medi.crbegin(); m != medi.crend(); ++m)
                if (m->first == variante) return m->second;
            return Currency();
        }
    };
    const auto chiaveVariante = [&conn](const QString& spec1, const QString& spec2) {
        return services::chiaveConfronto(conn, services::testo(spec1)) + QChar(0) +
               services::chiaveConfronto(conn, services::testo(spec2));
    };
    QHash<QString, Letto> letti; // by the code as the engine compares it
    letti.reserve(static_cast<qsizetype>(varianti.size()));
    const QStringList codici = codiciInsieme(conn, varianti);
    if (articoli)
        for (const QString& c : codici) articoli->insert(services::chiaveConfronto(conn, c), ArticoloLetto{});
    // One row of the read, its columns in the order the read names them.
    const int specif = articoli ? 6 : 3; // MG_SPECIF1, MG_SPECIF2, MG_C_MED from here
    const auto riga = [&](const auto& valore) {
        const auto numero = [&](int c) {
            const QVariant v = valore(c);
            return v.isNull() ? 0.0 : v.toDouble();
        };
        const QString chiave = services::chiaveConfronto(conn, db::Recordset::textOf(valore(0)));
        Letto& l = letti[chiave];
        l.costoListino = Currency::fromVariant(valore(1));
        l.rapporto = numero(2);
        if (articoli)
            articoli->insert(chiave, {true, db::Recordset::textOf(valore(3)), numero(4) != 0.0, numero(5) != 0.0,
                                      l.rapporto});
        if (!valore(specif).isNull())
            l.medi.emplace_back(
                chiaveVariante(db::Recordset::textOf(valore(specif)), db::Recordset::textOf(valore(specif + 1))),
                Currency::fromVariant(valore(specif + 2)));
    };
    for (qsizetype da = 0; da < codici.size(); da += kCodiciPerLettura) {
        QVariantList valori;
        const QString sql =
            letturaCosti(conn, codici.mid(da, kCodiciPerLettura), magazzino, articoli != nullptr, valori);
        // On the embedded engine the rows are read off its own statement,
        // without a recordset. Should that fail, the part is read again the
        // usual way: its rows read twice give the same costs.
        if (conn.engine() == db::Engine::SQLite) {
            try {
                db::CachedStatement st = conn.runRead(sql, valori);
                if (st.direct()) {
                    while (st.nextRow()) riga([&st](int c) { return st.column(c); });
                    if (!st.failed()) continue;
                }
            } catch (const RuntimeError&) {
            }
            conn.clearErrors();
        }
        // Read only: a read asked for ahead (PreparaCostiMedi) is taken so.
        db::Recordset rs;
        if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori)) {
            if (articoli) articoli->clear(); // nothing known: the callers read what they need
            return std::vector<Currency>(varianti.size());
        }
        for (; !rs.eof(); rs.moveNext()) riga([&rs](int c) { return rs.value(c); });
    }

    std::vector<Currency> costi;
    costi.reserve(varianti.size());
    for (const VarianteArticolo& v : varianti) {
        const auto l = v.codice.isEmpty() || services::trimBlanks(v.codice) != v.codice
                           ? letti.constEnd()
                           : letti.constFind(services::chiaveConfronto(conn, v.codice));
        if (l == letti.constEnd()) {
            costi.push_back(CostoMedio(conn, v.codice, v.spec1, v.spec2, perUnitaVendita, magazzino));
            continue;
        }
        const Currency medio = l->medio(chiaveVariante(v.spec1, v.spec2));
        const Currency costo = medio > Currency() ? medio : l->costoListino;
        if (!perUnitaVendita || l->rapporto == 0)
            costi.push_back(costo);
        else
            costi.push_back(Currency::fromDouble(costo.toDouble() / l->rapporto));
    }
    return costi;
}

double GiacenzaArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                        const QString& spec2, bool inUnitaVendita) {
    return giacenzaOScorta(conn, codice, spec1, spec2, inUnitaVendita, Valore::Giacenza);
}

double ScortaMinima(db::Connection& conn, const QString& codice, const QString& spec1, const QString& spec2,
                    bool inUnitaVendita) {
    return giacenzaOScorta(conn, codice, spec1, spec2, inUnitaVendita, Valore::Scorta);
}

double OrdinatoArticolo(db::Connection& conn, const QString& codice, const QString& spec1,
                        const QString& spec2, int32_t magazzino) {
    if (services::trimBlanks(codice).isEmpty()) return 0;
    db::Recordset rs;
    if (!apri(rs, conn,
              statementGiacenza(QStringLiteral("ARTICOLI.AR_ISSERVICE, ARTICOLI.AR_CODICE"),
                                QStringLiteral(" AND MG_NUMMAG=?"), QString()),
              {codice, gCodPV, codice, spec1, spec2, magazzino}))
        return 0;
    if (rs.eof() || rs.flag(QStringLiteral("AR_ISSERVICE"))) return 0;
    return rs.number(QStringLiteral("MG_Q_ORD"));
}

} // namespace bn
