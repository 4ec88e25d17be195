#include "reports/lists/ReportListe.h"

#include "base/Clock.h"
#include "base/Currency.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "base/SystemMessageBox.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/RawRows.h"
#include "db/Recordset.h"
#include "db/ServerCancel.h"
#include "db/SqlDialect.h"
#include "db/StatementCache.h"
#include "base/PagineGrandi.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bn::liste {

namespace {

QString testo(const db::Recordset& rs, const char* campo) { return NzStr(rs.value(QString::fromLatin1(campo)), QString()); }

double numero(const db::Recordset& rs, const char* campo) {
    const QVariant v = rs.value(QString::fromLatin1(campo));
    return v.isNull() ? 0.0 : v.toDouble();
}

QString valuta(double v) { return Format(v, gFormatoValuta); }

// Quantities in millionths, so that totals add exactly.
int64_t milionesimi(double q) { return std::llround(q * 1e6); }

QString testoMilionesimi(int64_t m) {
    const bool negativo = m < 0;
    const uint64_t a = negativo ? static_cast<uint64_t>(-m) : static_cast<uint64_t>(m);
    QString out = QString::number(a / 1000000);
    QString dec = QStringLiteral("%1").arg(a % 1000000, 6, 10, QLatin1Char('0'));
    while (dec.endsWith(QLatin1Char('0')))
        dec.chop(1);
    if (!dec.isEmpty())
        out += QLatin1Char(',') + dec;
    return negativo && a ? QLatin1Char('-') + out : out;
}

QDateTime anno(int a) { return QDateTime(QDate(a, 1, 1), QTime(0, 0)); }

// One row of a read, however it was reached: texts as UTF-8, numbers as
// doubles, 0 for null.
class Riga {
public:
    virtual bool nullo(int c) const = 0;
    virtual std::string_view utf8(int c) const = 0;
    virtual double numero(int c) const = 0;
    // Whether the column is of the server's single-precision type.
    virtual bool singola(int c) const = 0;
    // A quantity: of the single-precision type, exactly the value the server
    // holds (its text read as a double would not be).
    virtual double quantita(int c) const = 0;
    // The rows of the read, where they are known before they are read; else -1.
    virtual int conteggio() const = 0;
    QString testo(int c) const {
        if (nullo(c))
            return QString();
        const std::string_view t = utf8(c);
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    }

protected:
    ~Riga() = default;
};

class RigaGrezza final : public Riga {
public:
    explicit RigaGrezza(const db::RawRows& righe) : m_righe(righe) {}
    bool nullo(int c) const override { return m_righe.isNull(c); }
    std::string_view utf8(int c) const override { return m_righe.text(c); }
    double numero(int c) const override { return m_righe.number(c); }
    bool singola(int c) const override { return m_righe.single(c); }
    double quantita(int c) const override {
        return m_righe.single(c) ? static_cast<double>(m_righe.singleNumber(c)) : m_righe.number(c);
    }
    int conteggio() const override { return m_righe.count(); }

private:
    const db::RawRows& m_righe;
};

// Through the driver's values, where the rows cannot be reached otherwise.
class RigaDiValori final : public Riga {
public:
    explicit RigaDiValori(std::function<QVariant(int)> valore) : m_valore(std::move(valore)) {}
    bool nullo(int c) const override { return m_valore(c).isNull(); }
    std::string_view utf8(int c) const override {
        if (static_cast<size_t>(c) >= m_testi.size())
            m_testi.resize(static_cast<size_t>(c) + 1);
        QByteArray& t = m_testi[static_cast<size_t>(c)];
        t = NzStr(m_valore(c), QString()).toUtf8();
        return {t.constData(), static_cast<size_t>(t.size())};
    }
    double numero(int c) const override {
        const QVariant v = m_valore(c);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    bool singola(int) const override { return false; }
    double quantita(int c) const override { return numero(c); }
    int conteggio() const override { return -1; }

private:
    std::function<QVariant(int)> m_valore;
    mutable std::vector<QByteArray> m_testi;
};

enum class Esito { Letta, Fermata, Fallita };

// The engine's own rows of a read, handed to `riga` without a fallback nor a
// message: a read on a thread of its own tells the failure to its owner,
// who reads again where it can be reported.
template <typename F>
Esito leggiRigheDirette(db::Connection& conn, const QString& sql, const QVariantList& valori, F& riga,
                        PassiAvanzamento* passi) {
    const auto avanti = [passi] { return !passi || passi->passo(); };
    try {
        db::CachedStatement st = conn.runRead(db::ParseSQL(sql, conn.tipoSql()), valori);
        db::RawRows righe(st);
        if (righe.valid()) {
            const RigaGrezza r(righe);
            if (passi && r.conteggio() > 0)
                passi->setTotale(passi->fatti() + r.conteggio());
            while (righe.next()) {
                if (!avanti())
                    return Esito::Fermata;
                riga(static_cast<const Riga&>(r));
            }
            if (!righe.failed())
                return Esito::Letta;
        } else if (st->isSelect()) {
            QSqlQuery& q = st.query();
            const RigaDiValori r([&q](int i) { return q.value(i); });
            while (q.next()) {
                if (!avanti())
                    return Esito::Fermata;
                riga(static_cast<const Riga&>(r));
            }
            if (!q.lastError().isValid())
                return Esito::Letta;
        }
    } catch (const RuntimeError&) {
    }
    return passi && passi->fermato() ? Esito::Fermata : Esito::Fallita;
}

// Hands each row of a read to `riga`, straight from the engine's rows where
// it can: a QVariant for each value costs more than the statement for a
// million rows. A read that cannot run so goes through a recordset, which
// reports a failure; `daCapo` first forgets the rows handed over already.
// With `passi`, each row is a step, and the owner's stop ends the read
// (false, passi->fermato()). A failure while the rows come is reported too:
// a read that fails never returns false in silence.
template <typename F, typename DaCapo>
bool leggiRighe(db::Connection& conn, const QString& sql, const QVariantList& valori, F riga, DaCapo daCapo,
                PassiAvanzamento* passi = nullptr) {
    const Esito e = leggiRigheDirette(conn, sql, valori, riga, passi);
    if (e != Esito::Fallita)
        return e == Esito::Letta;
    const auto avanti = [passi] { return !passi || passi->passo(); };
    conn.clearErrors();
    daCapo();
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    try {
        const RigaDiValori r([&rs](int i) { return rs.value(i); });
        for (; !rs.eof(); rs.moveNext()) {
            if (!avanti())
                return false;
            riga(static_cast<const Riga&>(r));
        }
    } catch (const RuntimeError& e) {
        db::MsgBoxAdo(QStringLiteral("Errore: %1 - %2").arg(e.number()).arg(e.description()), mb::Exclamation);
        return false;
    }
    return true;
}

// The server adds and subtracts quantities of its single-precision type in
// single precision: each result is rounded to it, so that the sums are the
// ones its statements made. (A double result of two such values rounds to the
// single-precision result.)
double passo(double x, bool singola) { return singola ? static_cast<double>(static_cast<float>(x)) : x; }

// A single-precision quantity as the driver read it: the server's shortest
// text of the value, read as a double.
double comeLetta(double x, bool singola) {
    // A whole number below 2^24 is its own shortest text.
    if (!singola || (x == std::trunc(x) && std::abs(x) < 16777216.0))
        return x;
    char testo[32];
    const auto fine = std::to_chars(testo, testo + sizeof testo, static_cast<float>(x)).ptr;
    double d = 0;
    std::from_chars(testo, fine, d);
    return d;
}

// Entries by folded article code, in an open-address table that keeps each
// code's hash: a lookup compares texts only where the hashes agree, and no
// code is a string of its own on the heap (short codes live in the entry).
template <typename Voce>
class PerCodice {
public:
    bool vuota() const { return m_voci.empty(); }
    size_t quante() const { return m_voci.size(); }
    // Room for `n` codes, so that the table is not built again as it grows.
    void riserva(int n) {
        if (n <= 0)
            return;
        m_voci.reserve(static_cast<size_t>(n));
        size_t posti = 1024;
        while (posti < static_cast<size_t>(n) * 2)
            posti *= 2;
        if (posti > m_posti.size())
            rifai(posti);
    }
    Voce* trova(std::string_view codice) { return trova(codice, hashDi(codice)); }
    static size_t hashDi(std::string_view codice) { return std::hash<std::string_view>{}(codice); }
    // Brings a code's first slot, then its entry, near ahead of the lookup:
    // a walk over a million codes in another order waits on memory at each.
    void anticipaPosto(size_t h) const {
        if (!m_posti.empty())
            __builtin_prefetch(&m_posti[h & m_maschera]);
    }
    void anticipaVoce(size_t h) const {
        if (m_posti.empty())
            return;
        const uint64_t p = m_posti[h & m_maschera];
        if (p != 0)
            __builtin_prefetch(&m_voci[(p & kIndice) - 1]);
    }
    Voce* trova(std::string_view codice, size_t h) {
        if (m_voci.empty())
            return nullptr;
        const uint64_t segno = segnoDi(h);
        for (size_t i = h & m_maschera;; i = (i + 1) & m_maschera) {
            const uint64_t p = m_posti[i];
            if (p == 0)
                return nullptr;
            if ((p & ~kIndice) != segno)
                continue;
            Elemento& e = m_voci[(p & kIndice) - 1];
            if (e.hash == h && e.codice == codice)
                return &e.voce;
        }
    }
    Voce& voce(std::string_view codice) { return voce(codice, hashDi(codice)); }
    Voce& voce(std::string_view codice, size_t h) {
        if ((m_voci.size() + 1) * 2 > m_posti.size())
            rifai(std::max<size_t>(1024, m_posti.size() * 2));
        const uint64_t segno = segnoDi(h);
        for (size_t i = h & m_maschera;; i = (i + 1) & m_maschera) {
            uint64_t& p = m_posti[i];
            if (p == 0) {
                m_voci.push_back({std::string(codice), h, Voce{}});
                p = segno | m_voci.size();
                return m_voci.back().voce;
            }
            if ((p & ~kIndice) != segno)
                continue;
            Elemento& e = m_voci[(p & kIndice) - 1];
            if (e.hash == h && e.codice == codice)
                return e.voce;
        }
    }

private:
    void rifai(size_t posti) {
        m_posti.assign(posti, 0);
        m_maschera = m_posti.size() - 1;
        for (size_t k = 0; k < m_voci.size(); ++k) {
            size_t i = m_voci[k].hash & m_maschera;
            while (m_posti[i] != 0)
                i = (i + 1) & m_maschera;
            m_posti[i] = segnoDi(m_voci[k].hash) | (k + 1);
        }
    }
    // A slot holds its entry's index + 1 in the low half and the high half
    // of the entry's hash in the other: a probe passes other codes' slots
    // without a visit to their entries, scattered over a table of a million.
    static constexpr uint64_t kIndice = 0xffffffffULL;
    static uint64_t segnoDi(size_t h) { return (static_cast<uint64_t>(h) >> 32) << 32; }
    struct Elemento {
        std::string codice;
        size_t hash;
        Voce voce;
    };
    std::vector<Elemento, PagineGrandi<Elemento>> m_voci;
    std::vector<uint64_t, PagineGrandi<uint64_t>> m_posti; // 0 free, else a hash's high half and an entry's index + 1
    size_t m_maschera = 0;
};

// Folds an embedded database's code as its LOWER does (ASCII letters only),
// into `piegato`: the engine folding a million codes costs more than this.
std::string_view piegaAscii(std::string_view codice, std::string& piegato) {
    piegato.assign(codice.data(), codice.size());
    for (char& ch : piegato)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return piegato;
}

// Every article in description order (the description index's own order,
// read from it alone), handed with its folded code (none for a null code);
// with `costo`, its own cost is the row's fourth column; with `servizio`,
// its cost and whether it is a service are the fourth and fifth.
template <typename F>
bool leggiArticoli(db::Connection& conn, bool costo, F articolo, std::function<void()> daCapo,
                   PassiAvanzamento* passi, bool servizio = false) {
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    std::string piegato;
    return leggiRighe(conn,
                      QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, %1%2 FROM ARTICOLI ORDER BY "
                                     "AR_DESCRIZIONE, AR_CODICE")
                          .arg(server ? QStringLiteral("LOWER(AR_CODICE)") : QStringLiteral("NULL"),
                               servizio ? QStringLiteral(", AR_COSTO, AR_ISSERVICE")
                               : costo  ? QStringLiteral(", AR_COSTO")
                                        : QString()),
                      {},
                      [&](const Riga& r) {
                          if (r.nullo(0))
                              articolo(r, std::optional<std::string_view>());
                          else
                              articolo(r, server ? r.utf8(2) : piegaAscii(r.utf8(0), piegato));
                      },
                      daCapo, passi);
}

// Valued at the articles' own costs, the server reads them apart, in one
// pass over the table, into the entries of their codes: read in description
// order, each would take a visit from the index to the article's row.
template <typename Voce> bool leggiCosti(db::Connection& conn, PerCodice<Voce>& voci, PassiAvanzamento* passi) {
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    std::string piegato;
    return leggiRighe(
        conn,
        QStringLiteral("SELECT %1, AR_COSTO FROM ARTICOLI WHERE AR_COSTO IS NOT NULL")
            .arg(server ? QStringLiteral("LOWER(AR_CODICE)") : QStringLiteral("AR_CODICE")),
        {},
        [&](const Riga& r) {
            if (r.nullo(0))
                return;
            if (Voce* v = voci.trova(server ? r.utf8(0) : piegaAscii(r.utf8(0), piegato)))
                v->costo = r.numero(1);
        },
        [] {}, passi);
}

// A failure nobody reported yet, reported: no read ends empty in silence.
bool riportaGuasto(const RuntimeError& e) {
    db::MsgBoxAdo(QStringLiteral("Errore: %1 - %2").arg(e.number()).arg(e.description()), mb::Exclamation);
    return false;
}

// Runs a read on the server without compiling the statement: on these
// one-pass reads compiling costs more than it saves. The setting lasts for a
// transaction of its own; inside the caller's it is left alone. With
// `memoria`, the read's sorts and groupings may take that much of the
// server's memory (e.g. "256MB") before they spill to disk.
template <typename Lettura>
bool senzaCompilare(db::Connection& conn, Lettura leggi, const QString& memoria = {}) {
    if (conn.engine() != db::Engine::PostgreSQL || conn.transactionDepth() > 0)
        return leggi();
    db::Transaction t(conn);
    try {
        conn.execute(QStringLiteral("SET LOCAL jit = off"));
        if (!memoria.isEmpty())
            conn.execute(QStringLiteral("SET LOCAL work_mem = '%1'").arg(memoria));
    } catch (const RuntimeError&) {
        // A server that refuses the setting runs the read as it is.
        conn.clearErrors();
    }
    const bool ok = leggi();
    t.commit();
    return ok;
}

} // namespace

QString TestoQuantita(double q) { return testoMilionesimi(milionesimi(q)); }

// --- Price list ---------------------------------------------------------------

QString TestoImporto(double valore) { return valuta(valore); }

namespace {

// The article's stock rows of the main warehouse (0) of every store and
// variant: the other warehouses hold their own costs. The average cost
// weighs each row's cost (its average, or the article's cost where the row
// has none) by the stock it holds: a row at zero or below holds none, and
// counted with its sign it turned the average upside down. Without stock on
// hand it is the rows' own costs, and without rows the article's cost, as the
// rest of the program takes it. The rows are summed by folded code, those
// that take the article's cost apart from those with their own.
struct Scorte {
    double q = 0;         // on hand, over the rows with stock
    double qcPropri = 0;  // on hand times the rows' own costs
    double qArticolo = 0; // on hand in rows costed at the article's cost
    double cPropri = 0;   // the rows' own costs
    double nArticolo = 0; // rows costed at the article's cost
    double n = 0;         // rows
};

// The sums by folded code of the main warehouse's rows that `filtro` (an
// SQL condition on MG_CODART, empty for every row) keeps.
QString scorteSql(const QString& filtro) {
    return QStringLiteral(
               "SELECT LOWER(MG_CODART), SUM(CASE WHEN MG_Q_ESI>0 THEN MG_Q_ESI ELSE 0 END), SUM(CASE WHEN "
               "MG_Q_ESI>0 AND MG_C_MED>0 THEN MG_Q_ESI*MG_C_MED ELSE 0 END), SUM(CASE WHEN MG_Q_ESI>0 AND "
               "MG_C_MED>0 THEN 0 WHEN MG_Q_ESI>0 THEN MG_Q_ESI ELSE 0 END), SUM(CASE WHEN MG_C_MED>0 THEN MG_C_MED "
               "ELSE 0 END), SUM(CASE WHEN MG_C_MED>0 THEN 0 ELSE 1 END), COUNT(*) FROM MAGAZZINO WHERE "
               "MG_NUMMAG=0%1 GROUP BY LOWER(MG_CODART)")
        .arg(filtro.isEmpty() ? QString() : QStringLiteral(" AND ") + filtro);
}

bool leggiScorte(db::Connection& conn, const QString& sql, const QVariantList& valori, PerCodice<Scorte>& scorte,
                 PassiAvanzamento* passi) {
    return leggiRighe(
        conn, sql, valori,
        [&](const Riga& r) {
            if (scorte.vuota())
                scorte.riserva(r.conteggio());
            if (r.nullo(0))
                return;
            Scorte& s = scorte.voce(r.utf8(0));
            s = {r.numero(1), r.numero(2), r.numero(3), r.numero(4), r.numero(5), r.numero(6)};
        },
        [&] { scorte = {}; }, passi);
}

double costoMedio(const Scorte* s, double costo) {
    if (s && s->q > 0)
        return (s->qcPropri + costo * s->qArticolo) / s->q;
    if (s && s->n > 0)
        return (s->cPropri + costo * s->nArticolo) / s->n;
    return costo;
}

// The price list's filter on the categories and its order.
struct SceltaListino {
    QString filtro; // " AND ..." on ARTICOLI, empty for every article
    QVariantList valori;
    QString ordine;
};

SceltaListino sceltaListino(db::Connection& conn, const QString& cat1, const QString& cat2) {
    SceltaListino s;
    if (!cat1.isEmpty()) {
        s.filtro += QStringLiteral(" AND AR_CATMER1=?");
        s.valori << cat1;
    }
    if (!cat2.isEmpty()) {
        s.filtro += QStringLiteral(" AND AR_CATMER2=?");
        s.valori << cat2;
    }
    s.ordine = s.filtro.isEmpty() ? QStringLiteral("AR_DESCRIZIONE, AR_CODICE")
                                  : conn.caseBlindOrder(QStringLiteral("AR_DESCRIZIONE")) + QStringLiteral(", ") +
                                        conn.caseBlindOrder(QStringLiteral("AR_CODICE"));
    return s;
}

} // namespace

bool CaricaListino(db::Connection& conn, const QString& cat1, const QString& cat2,
                   const std::function<void(RigaListino&&)>& riga, const Avanzamento& avanzamento) {
    try {
        const SceltaListino scelta = sceltaListino(conn, cat1, cat2);
        // The stock table is read once, summed by folded code; the articles
        // are then read in description order and matched here. Looked up
        // article by article, a million articles took three reads each.
        PerCodice<Scorte> scorte;
        PassiAvanzamento passi(avanzamento);
        if (!passi.chiedi())
            return false;
        const QString delleScelte =
            scelta.filtro.isEmpty()
                ? QString()
                : QStringLiteral("MG_CODART IN (SELECT AR_CODICE FROM ARTICOLI WHERE 1=1%1)").arg(scelta.filtro);
        if (conn.engine() == db::Engine::PostgreSQL) {
            if (!leggiScorte(conn, scorteSql(delleScelte), scelta.valori, scorte, &passi))
                return false;
        } else {
            // The embedded engine sorted every stock row to group them by
            // folded code: the rows are summed here as the table gives them,
            // each sum as the grouped read makes it.
            std::string piegato;
            if (!leggiRighe(
                    conn,
                    QStringLiteral("SELECT MG_CODART, MG_Q_ESI, MG_C_MED FROM MAGAZZINO WHERE MG_NUMMAG=0%1")
                        .arg(delleScelte.isEmpty() ? QString() : QStringLiteral(" AND ") + delleScelte),
                    scelta.valori,
                    [&](const Riga& r) {
                        Scorte& s = scorte.voce(piegaAscii(r.utf8(0), piegato));
                        // Null is no stock and no cost of its own.
                        const double q = r.numero(1);
                        const double c = r.numero(2);
                        if (q > 0) {
                            s.q += q;
                            if (c > 0)
                                s.qcPropri += q * c;
                            else
                                s.qArticolo += q;
                        }
                        if (c > 0)
                            s.cPropri += c;
                        else
                            s.nArticolo += 1;
                        s.n += 1;
                    },
                    [&] { scorte = {}; }, &passi))
                return false;
        }
        return leggiRighe(
            conn,
            QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, LOWER(AR_CODICE), AR_COSTO, AR_PREZZO FROM ARTICOLI "
                           "WHERE 1=1%1 ORDER BY %2")
                .arg(scelta.filtro, scelta.ordine),
            scelta.valori,
            [&](const Riga& r) {
                RigaListino l;
                l.codice = r.testo(0);
                l.descrizione = r.testo(1);
                l.costo = r.numero(3);
                l.prezzo = r.numero(4);
                l.costoMedio = costoMedio(r.nullo(2) ? nullptr : scorte.trova(r.utf8(2)), l.costo);
                riga(std::move(l));
            },
            // The rows handed over cannot be taken back: the read ends as failed.
            [] { throw RuntimeError(3021, QStringLiteral("Lettura degli articoli interrotta")); }, &passi);
    } catch (const RuntimeError& e) {
        return riportaGuasto(e);
    }
}

bool CodiciListino(db::Connection& conn, const QString& cat1, const QString& cat2,
                   const std::function<void(QStringView codice)>& codice, const Avanzamento& avanzamento) {
    try {
        const SceltaListino scelta = sceltaListino(conn, cat1, cat2);
        PassiAvanzamento passi(avanzamento);
        if (!passi.chiedi())
            return false;
        // The codes alone: unfiltered, the description index holds them in
        // the list's order, and no article's row is visited.
        return leggiRighe(
            conn, QStringLiteral("SELECT AR_CODICE FROM ARTICOLI WHERE 1=1%1 ORDER BY %2").arg(scelta.filtro, scelta.ordine),
            scelta.valori, [&](const Riga& r) { codice(r.testo(0)); },
            [] { throw RuntimeError(3021, QStringLiteral("Lettura degli articoli interrotta")); }, &passi);
    } catch (const RuntimeError& e) {
        return riportaGuasto(e);
    }
}

bool RigheListino(db::Connection& conn, const QStringList& codici, std::vector<RigaListino>& righe) {
    std::vector<RigaListino> nuove(static_cast<size_t>(codici.size()));
    QHash<QString, qsizetype> posto;
    for (qsizetype i = 0; i < codici.size(); ++i) {
        nuove[static_cast<size_t>(i)].codice = codici[i];
        nuove[static_cast<size_t>(i)].trovato = false;
        posto.insert(codici[i], i);
    }
    if (codici.isEmpty()) {
        righe = std::move(nuove);
        return true;
    }
    try {
        QStringList segni;
        QVariantList valori;
        for (const QString& c : codici) {
            segni << QStringLiteral("?");
            valori << c;
        }
        const QString lista = segni.join(QLatin1Char(','));
        PerCodice<Scorte> scorte;
        if (!leggiScorte(conn, scorteSql(QStringLiteral("MG_CODART IN (%1)").arg(lista)), valori, scorte, nullptr))
            return false;
        bool letto = leggiRighe(
            conn,
            QStringLiteral("SELECT AR_CODICE, AR_DESCRIZIONE, LOWER(AR_CODICE), AR_COSTO, AR_PREZZO FROM ARTICOLI "
                           "WHERE AR_CODICE IN (%1)")
                .arg(lista),
            valori,
            [&](const Riga& r) {
                const auto p = posto.constFind(r.testo(0));
                if (p == posto.constEnd())
                    return;
                RigaListino& l = nuove[static_cast<size_t>(p.value())];
                l.trovato = true;
                l.descrizione = r.testo(1);
                l.costo = r.numero(3);
                l.prezzo = r.numero(4);
                l.costoMedio = costoMedio(r.nullo(2) ? nullptr : scorte.trova(r.utf8(2)), l.costo);
            },
            [&] {
                for (RigaListino& l : nuove)
                    l = RigaListino{l.codice, {}, 0, 0, 0, false};
            });
        if (!letto)
            return false;
    } catch (const RuntimeError& e) {
        return riportaGuasto(e);
    }
    righe = std::move(nuove);
    return true;
}

QString TitoloListino(const QString& caption1, const std::optional<QString>& voce1, const QString& caption2,
                      const std::optional<QString>& voce2) {
    QString t = QStringLiteral("Stampa Listino ");
    if (voce1)
        t += QLatin1Char('(') + caption1 + QStringLiteral(": ") + *voce1 + QStringLiteral(") ");
    if (voce2)
        t += QLatin1Char('(') + caption2 + QStringLiteral(": ") + *voce2 + QLatin1Char(')');
    return t;
}

// --- Customer and supplier lists ----------------------------------------------

bool SceltaDocumenti(int scelta) { return scelta == SpesometroAnno || scelta == SpesometroAnnoScorso; }

bool CaricaListaClienti(db::Connection& conn, int scelta, std::vector<RigaAnagrafica>& righe) {
    const QString campi = QStringLiteral(
        "CF_CODICE, CF_COGNOME, CF_NOME, CF_INDIRIZZO, CF_CAP, CF_CITTA, CF_PROVINCIA, CF_NAZIONE, CF_TELEFONO, "
        "CF_FAX, CF_CELLULARE, CF_EMAIL, CF_CF_PIVA, CF_CODFISC");
    const int oggi = Clock::today().year();
    QString sql;
    QVariantList valori;
    auto attivi = [&](const char* flag, const char* causale, int a) {
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE %2<>0 AND EXISTS (SELECT 1 FROM MOVIMENTI_TESTATE T WHERE "
                             "T.TV_CF_CODPV=CLIFOR.CF_CODPV AND T.TV_CLIENTE=CLIFOR.CF_CODICE AND T.TV_CAUSALE=? "
                             "AND T.TV_DATDOC>=? AND T.TV_DATDOC<?)")
                  .arg(campi, QString::fromLatin1(flag));
        valori << QString::fromLatin1(causale) << anno(a) << anno(a + 1);
    };
    switch (scelta) {
    case SoloClienti:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE CF_ISCLI<>0").arg(campi);
        break;
    case SoloFornitori:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR WHERE CF_ISFOR<>0").arg(campi);
        break;
    case ClientiAttiviAnno:
        attivi("CF_ISCLI", "VE", oggi);
        break;
    case FornitoriAttiviAnno:
        attivi("CF_ISFOR", "AQ", oggi);
        break;
    case ClientiAttiviAnnoScorso:
        attivi("CF_ISCLI", "VE", oggi - 1);
        break;
    case FornitoriAttiviAnnoScorso:
        attivi("CF_ISFOR", "AQ", oggi - 1);
        break;
    case SpesometroAnno:
    case SpesometroAnnoScorso: {
        const int a = scelta == SpesometroAnno ? oggi : oggi - 1;
        sql = QStringLiteral("SELECT %1, T.TV_NUMDOC, T.TV_TIPODOC, T.TV_DATDOC, T.TV_TOTALEDOCUMENTO FROM CLIFOR "
                             "INNER JOIN MOVIMENTI_TESTATE T ON T.TV_CF_CODPV=CLIFOR.CF_CODPV AND "
                             "T.TV_CLIENTE=CLIFOR.CF_CODICE WHERE CF_ISCLI<>0 AND T.TV_CAUSALE='VE' AND "
                             "T.TV_DATDOC>=? AND T.TV_DATDOC<? AND (T.TV_TIPODOC='F' OR (T.TV_TIPODOC='S' AND "
                             "T.TV_NUMDOC<>0)) AND T.TV_TOTALEDOCUMENTO>=3600")
                  .arg(campi);
        valori << anno(a) << anno(a + 1);
        break;
    }
    default:
        sql = QStringLiteral("SELECT %1 FROM CLIFOR").arg(campi);
    }
    sql += SceltaDocumenti(scelta) ? QStringLiteral(" ORDER BY CF_COGNOME, CF_NOME, CF_CODPV, CF_CODICE, T.TV_DATDOC, T.TV_ID")
                                   : QStringLiteral(" ORDER BY CF_COGNOME, CF_NOME, CF_CODPV, CF_CODICE");
    db::Recordset rs;
    if (!db::ApriRecordset(rs, sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, valori))
        return false;
    std::vector<RigaAnagrafica> nuove;
    for (; !rs.eof(); rs.moveNext()) {
        RigaAnagrafica r;
        for (int i = 0; i < 14; ++i)
            r.campi << NzStr(rs.value(i), QString());
        if (SceltaDocumenti(scelta)) {
            const QVariant data = rs.value(QStringLiteral("TV_DATDOC"));
            r.documento = testo(rs, "TV_TIPODOC") + QLatin1Char(' ') + testo(rs, "TV_NUMDOC") + QLatin1Char(' ') +
                          (data.isNull() ? QString() : Format(rs.dateTime(QStringLiteral("TV_DATDOC")), QStringLiteral("dd/mm/yyyy")));
            r.importo = valuta(numero(rs, "TV_TOTALEDOCUMENTO"));
        }
        nuove.push_back(std::move(r));
    }
    righe = std::move(nuove);
    return true;
}

QString TitoloListaClienti(int scelta) {
    return QStringLiteral("Stampa lista ") + (scelta == SoloClienti     ? QStringLiteral("clienti")
                                              : scelta == SoloFornitori ? QStringLiteral("fornitori")
                                                                        : QStringLiteral("clienti e fornitori"));
}

// --- Stock reports ------------------------------------------------------------

bool InventariRegistrati(db::Connection& conn, QList<QDateTime>& inventari) {
    db::Recordset rs;
    if (!db::ApriRecordset(rs,
                           QStringLiteral("SELECT DISTINCT TV_DATORA FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                          "TV_CAUSALE='AI' AND TV_DATORA IS NOT NULL ORDER BY TV_DATORA"),
                           conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV}))
        return false;
    QList<QDateTime> out;
    for (; !rs.eof(); rs.moveNext())
        out << rs.dateTime(rs.fieldName(0));
    inventari = out;
    return true;
}

FormaGiacenze SceltaFormaGiacenze(db::Connection& conn, QDate giorno) {
    // The day ends at the next midnight: an inventory of the day itself
    // comes before its end.
    const QDateTime d(giorno.addDays(1), QTime(0, 0));
    auto estremo = [&](const char* funzione, const char* confronto) {
        db::Recordset rs;
        if (!db::ApriRecordset(rs,
                               QStringLiteral("SELECT %1(TV_DATORA) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND "
                                              "TV_CAUSALE='CI' AND TV_DATORA%2?")
                                   .arg(QString::fromLatin1(funzione), QString::fromLatin1(confronto)),
                               conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, false, {gCodPV, d}) ||
            rs.eof() || rs.value(0).isNull())
            return QDateTime();
        return rs.dateTime(rs.fieldName(0));
    };
    const QDateTime prima = estremo("MAX", "<");
    const QDateTime dopo = estremo("MIN", ">=");
    if (!dopo.isValid())
        return {true, prima};
    if (!prima.isValid())
        return {false, dopo};
    // Equal distances keep the forward form.
    return d.secsTo(dopo) >= prima.secsTo(d) ? FormaGiacenze{true, prima} : FormaGiacenze{false, dopo};
}

static bool giacenzeInData(db::Connection& conn, QDate giorno, Costo c, ReportMagazzino& report,
                           const Avanzamento& avanzamento, bool compatto);
static bool differenzeInventariali(db::Connection& conn, const QDateTime& inventario, Costo c,
                                   ReportMagazzino& report, const Avanzamento& avanzamento);

bool GiacenzeInData(db::Connection& conn, QDate giorno, Costo c, ReportMagazzino& report,
                    const Avanzamento& avanzamento) {
    try {
        return giacenzeInData(conn, giorno, c, report, avanzamento, false);
    } catch (const RuntimeError& e) {
        report = ReportMagazzino{};
        return riportaGuasto(e);
    }
}

bool GiacenzeInDataCompatte(db::Connection& conn, QDate giorno, Costo c, ReportMagazzino& report,
                            const Avanzamento& avanzamento) {
    try {
        return giacenzeInData(conn, giorno, c, report, avanzamento, true);
    } catch (const RuntimeError& e) {
        report = ReportMagazzino{};
        return riportaGuasto(e);
    }
}

namespace {

struct SommeGiacenza {
    double giacenza = 0;
    double valore = 0;
    bool servizio = false;
};

// One range of folded codes [da, a) (open where absent), summed on its own:
// on the server the ranges are summed at once, each on a connection of its
// own, and each code's rows are summed by one of them alone.
struct ParteGiacenze {
    std::optional<std::string> da, a;
    PerCodice<SommeGiacenza> somme;
    bool singola = false;
};

// What every range reads: the statements and their values.
struct LettureGiacenze {
    bool server = false;
    bool medio = false;
    QString movimentiServer; // %1: the condition on the folded code
    QVariantList valoriServer;
    QString documenti;
    QVariantList valoriDocumenti;
    QString righe;
    QVariantList valoriRighe;
};

// The condition that keeps the range's folded codes of `colonna`, in the
// server's byte order (the one of std::string_view here).
QString filtroParte(const ParteGiacenze& p, const QString& colonna, QVariantList& valori) {
    QString f;
    if (p.da) {
        f += QStringLiteral(" AND lower(%1::text) COLLATE \"C\">=?").arg(colonna);
        valori << QString::fromStdString(*p.da);
    }
    if (p.a) {
        f += QStringLiteral(" AND lower(%1::text) COLLATE \"C\"<?").arg(colonna);
        valori << QString::fromStdString(*p.a);
    }
    return f;
}

// The range's sums, with the embedded engine's services marked. `leggi(sql,
// valori, riga, daCapo)` runs each read.
template <typename Leggi> bool sommaParte(const LettureGiacenze& l, ParteGiacenze& p, Leggi leggi) {
    p.somme = {};
    p.singola = false;
    auto& somme = p.somme;
    if (l.server) {
        QVariantList valori = l.valoriServer;
        const QString filtro = filtroParte(p, QStringLiteral("R.RV_CODART"), valori);
        if (!leggi(
                l.movimentiServer.arg(filtro), valori,
                [&](const Riga& r) {
                    if (somme.vuota())
                        somme.riserva(r.conteggio());
                    if (r.nullo(0))
                        return;
                    SommeGiacenza& s = somme.voce(r.utf8(0));
                    if (!r.nullo(1)) {
                        p.singola = r.singola(1);
                        s.giacenza = passo(s.giacenza + r.quantita(1), p.singola);
                    }
                    if (l.medio && !r.nullo(2))
                        s.valore += r.numero(2);
                },
                [&] { somme = {}; }))
            return false;
    } else {
        // The embedded engine reads the documents of the period first, then
        // the store's rows in one pass over the table, matched here: found
        // document by document through the key, each row took a visit to
        // the table. Each document's factor on its rows' quantities; none
        // where the reason has no multiplier, whose rows move nothing.
        std::unordered_map<int64_t, std::optional<double>> documenti;
        if (!leggi(
                l.documenti, l.valoriDocumenti,
                [&](const Riga& r) {
                    if (!r.nullo(0))
                        documenti[static_cast<int64_t>(r.numero(0))] =
                            r.nullo(1) ? std::nullopt : std::optional<double>(r.numero(1));
                },
                [&] { documenti.clear(); }))
            return false;
        if (documenti.empty())
            return true;
        // Room for every article's sums at once: grown a step at a time, the
        // table of a million codes was built again twenty times.
        if (!leggi(
                QStringLiteral("SELECT COUNT(*) FROM ARTICOLI"), {},
                [&](const Riga& r) { somme.riserva(static_cast<int>(r.numero(0))); }, [] {}))
            return false;
        // The rows go into the sums a few at a time, in their order, each
        // code's place in the table asked for ahead: a row at a time, each
        // waited on memory twice.
        struct InAttesa {
            std::string chiave;
            size_t hash = 0;
            bool somma = false;
            double q = 0;
            double costo = 0;
        };
        constexpr size_t kGruppo = 16;
        std::array<InAttesa, kGruppo> gruppo;
        size_t inAttesa = 0;
        const auto versa = [&] {
            for (size_t i = 0; i < inAttesa; ++i)
                somme.anticipaVoce(gruppo[i].hash);
            for (size_t i = 0; i < inAttesa; ++i) {
                const InAttesa& a = gruppo[i];
                SommeGiacenza& s = somme.voce(a.chiave, a.hash);
                if (!a.somma)
                    continue;
                s.giacenza += a.q;
                if (l.medio)
                    s.valore += a.q * a.costo;
            }
            inAttesa = 0;
        };
        int64_t ultimo = -1;
        const std::optional<double>* f = nullptr;
        if (!leggi(
                l.righe, l.valoriRighe,
                [&](const Riga& r) {
                    if (r.nullo(0) || r.nullo(1))
                        return;
                    const auto id = static_cast<int64_t>(r.numero(0));
                    if (id != ultimo) {
                        const auto d = documenti.find(id);
                        f = d == documenti.end() ? nullptr : &d->second;
                        ultimo = id;
                    }
                    if (!f)
                        return;
                    InAttesa& a = gruppo[inAttesa];
                    piegaAscii(r.utf8(1), a.chiave);
                    a.hash = decltype(p.somme)::hashDi(a.chiave);
                    a.somma = *f && !r.nullo(2);
                    if (a.somma) {
                        a.q = r.numero(2) * **f;
                        a.costo = l.medio ? r.numero(3) : 0.0;
                    }
                    somme.anticipaPosto(a.hash);
                    if (++inAttesa == kGruppo)
                        versa();
                },
                [&] {
                    somme = {};
                    inAttesa = 0;
                }))
            return false;
        versa();
    }
    // The server hands each article's cost and service mark with the
    // articles themselves.
    if (somme.vuota() || l.server)
        return true;
    // Services leave the sums, so that the articles are read in order from
    // the description index alone.
    if (!leggi(
            QStringLiteral("SELECT LOWER(AR_CODICE) FROM ARTICOLI WHERE AR_ISSERVICE<>0"), {},
            [&](const Riga& r) {
                if (SommeGiacenza* s = r.nullo(0) ? nullptr : somme.trova(r.utf8(0)))
                    s->servizio = true;
            },
            [] {}))
        return false;
    return true;
}

// A range summed in a thread of its own, on its own connection to the same
// database, while the caller reads the articles. Where that connection
// cannot be had or its read fails, the caller sums the range itself, where
// a failure is reported.
class SommaInParallelo {
public:
    SommaInParallelo(const QString& connessione, const LettureGiacenze& l, ParteGiacenze& p) : m_parte(p) {
        m_thread = std::thread([this, connessione, l] {
            try {
                db::Connection propria;
                propria.open(connessione);
                // The owner's stop cancels the server's statement: its sums
                // of a range may take seconds before the first row comes.
                struct Annullabile {
                    SommaInParallelo& s;
                    Annullabile(SommaInParallelo& somma, const db::Connection& c) : s(somma) {
                        if (c.engine() != db::Engine::PostgreSQL)
                            return;
                        const std::lock_guard<std::mutex> lock(s.m_mutex);
                        s.m_annulla = std::make_unique<db::ServerCancel>(c);
                    }
                    ~Annullabile() {
                        const std::lock_guard<std::mutex> lock(s.m_mutex);
                        s.m_annulla.reset();
                    }
                } annullabile(*this, propria);
                PassiAvanzamento passi([this](qint64, qint64) { return !m_ferma.load(); });
                bool fallita = false;
                const bool letta = passi.chiedi() &&
                                   senzaCompilare(
                                       propria,
                                       [&] {
                                           return sommaParte(l, m_parte, [&](const QString& sql,
                                                                             const QVariantList& valori, auto riga,
                                                                             auto) {
                                               const Esito e = leggiRigheDirette(propria, sql, valori, riga, &passi);
                                               fallita = fallita || e == Esito::Fallita;
                                               return e == Esito::Letta;
                                           });
                                       },
                                       QStringLiteral("256MB"));
                if (letta)
                    m_stato = Stato::Letta;
                else
                    m_stato = m_ferma.load() || (passi.fermato() && !fallita) ? Stato::Fermata : Stato::Ripiego;
            } catch (...) {
                m_stato = m_ferma.load() ? Stato::Fermata : Stato::Ripiego;
            }
        });
    }
    ~SommaInParallelo() {
        if (m_thread.joinable()) {
            ferma();
            m_thread.join();
        }
    }
    SommaInParallelo(const SommaInParallelo&) = delete;
    SommaInParallelo& operator=(const SommaInParallelo&) = delete;

    enum class Stato { InCorso, Letta, Fermata, Ripiego };
    // Waits for the range, asking the owner meanwhile; Fermata when stopped.
    Stato attendi(PassiAvanzamento& passi) {
        while (m_stato.load() == Stato::InCorso) {
            if (!passi.chiedi()) {
                ferma();
                m_thread.join();
                return Stato::Fermata;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_thread.join();
        return m_stato.load();
    }

private:
    void ferma() {
        m_ferma = true;
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_annulla)
            m_annulla->cancel();
    }

    ParteGiacenze& m_parte;
    std::thread m_thread;
    std::atomic<Stato> m_stato{Stato::InCorso};
    std::atomic<bool> m_ferma{false};
    std::mutex m_mutex;
    std::unique_ptr<db::ServerCancel> m_annulla; // while the statements run
};

// Whether a second connection to the caller's database can be had and see
// what it sees: not inside a transaction of the caller's, whose writes it
// must see, nor on a database that lives in memory.
bool secondaConnessione(db::Connection& conn) {
    if (conn.transactionDepth() > 0 || conn.unguarded())
        return false;
    if (conn.engine() == db::Engine::SQLite) {
        const QString file = db::ConnectionString(conn.connectionString()).value({"Data Source", "Database"});
        if (file.isEmpty() || file.startsWith(QLatin1Char(':')) || !QFileInfo(file).isFile())
            return false;
    }
    return true;
}

// The articles in description order, held until the sums are ready: their
// code, description, folded code where the server gave it, and own cost.
struct ArticoliInOrdine {
    struct Voce {
        size_t inizio;
        uint32_t codice;
        uint32_t descrizione; // kNullo for a null description
        uint32_t chiave;
        bool servizio;
        double costo;
    };
    static constexpr uint32_t kNullo = 0xffffffffU;
    std::vector<Voce, PagineGrandi<Voce>> voci;
    std::basic_string<char, std::char_traits<char>, PagineGrandi<char>> testi;

    void clear() {
        voci = {};
        testi = {};
    }
    std::string_view testo(size_t inizio, uint32_t n) const { return {testi.data() + inizio, n}; }
};

} // namespace

static bool giacenzeInData(db::Connection& conn, QDate giorno, Costo c, ReportMagazzino& report,
                           const Avanzamento& avanzamento, bool compatto) {
    report = ReportMagazzino{};
    PassiAvanzamento passi(avanzamento);
    if (!passi.chiedi())
        return false;
    report.chiavi = {QStringLiteral("codice"), QStringLiteral("descrizione"), QStringLiteral("giacenza"),
                     QStringLiteral("valore")};
    report.compatte = RigheCompatte("ttnn");
    const FormaGiacenze forma = SceltaFormaGiacenze(conn, giorno);
    // The end of the day: its own movements count.
    const QDateTime fine(giorno.addDays(1), QTime(0, 0));
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const bool medio = c == Costo::Medio;
    // Sorting the grouped articles by description cost more than the sums,
    // most of all on the server, where each step compares case-blind texts;
    // the description index gives that order as the articles are read. So
    // the movements are summed by code and matched here to the articles read
    // in order. LOWER folds case as the code columns compare on each engine,
    // so a sum holds one article's rows whatever letters they were typed in.
    // Back from a later inventory, the stock at the end of the day is the
    // stock its reset took away (the reset's rows hold it with their sign,
    // whatever its reason's multiplier) less what moved between the day's
    // end and the inventory. The sign goes on the quantity itself: a
    // whole-number factor would make the server's product double precision,
    // and a count of 12345,67 would show as its single-precision value,
    // 12345,669922.
    const QString quantita =
        (forma.avanti ? QStringLiteral("R.RV_QUANTITA*C.CA_M_Q_ESI")
                      : QStringLiteral("CASE WHEN T.TV_CAUSALE='AI' THEN -R.RV_QUANTITA ELSE -R.RV_QUANTITA*"
                                       "C.CA_M_Q_ESI END"));
    // The embedded engine sends the rows, summed here: grouping a million
    // codes by their folded text had it sort every row.
    // The store's documents that move the stock between the two ends.
    QString documentiDelPeriodo = QStringLiteral(" WHERE T.TV_CODPV=?");
    QVariantList valori{gCodPV};
    if (forma.avanti) {
        // From the earlier inventory's count on: its time bounds the movements.
        if (forma.inventario.isValid()) {
            documentiDelPeriodo += QStringLiteral(" AND T.TV_CAUSALE<>'AI' AND T.TV_DATORA>=?");
            valori << forma.inventario;
        }
        documentiDelPeriodo += QStringLiteral(" AND T.TV_DATORA<?");
        valori << fine;
    } else {
        // Back from the later inventory's reset to the end of the day.
        documentiDelPeriodo += QStringLiteral(" AND T.TV_DATORA>=? AND T.TV_CAUSALE<>'CI' AND ((T.TV_CAUSALE='AI' AND "
                                              "T.TV_DATORA=?) OR (T.TV_CAUSALE<>'AI' AND T.TV_DATORA<?))");
        valori << fine << forma.inventario << forma.inventario;
    }
    LettureGiacenze l;
    l.server = server;
    l.medio = medio;
    // The server sums each code's rows itself: sent one by one, the rows of
    // a large shop took more time on the way and more memory in the client
    // than the sums. The period's documents are picked first, with their
    // reasons (a hundred thousand), and the store's rows joined to them by
    // number: joined row by row, each row compared reasons case-blind. The
    // rows are grouped by the code as typed, which the server hashes as
    // bytes; the few spellings of one article meet here by the folded code.
    const QString quantitaServer = QString(quantita)
                                       .replace(QStringLiteral("T.TV_CAUSALE"), QStringLiteral("D.TV_CAUSALE"))
                                       .replace(QStringLiteral("C.CA_M_Q_ESI"), QStringLiteral("D.CA_M_Q_ESI"));
    l.movimentiServer =
        QStringLiteral("WITH D AS MATERIALIZED (SELECT T.TV_ID, T.TV_CAUSALE, C.CA_M_Q_ESI FROM MOVIMENTI_TESTATE T "
                       "INNER JOIN CAUSALIMAGAZZINO C ON C.CA_CODICE=T.TV_CAUSALE") +
        documentiDelPeriodo +
        QStringLiteral(") SELECT LOWER(R.RV_CODART::text) AS chiave, SUM(%1) AS giacenza%2 FROM MOVIMENTI_RIGHE R "
                       "INNER JOIN D ON R.RV_ID=D.TV_ID WHERE lower(R.RV_CODPV::text)=lower(?::text)%3 GROUP BY "
                       "R.RV_CODART::text")
            .arg(quantitaServer,
                 medio ? QStringLiteral(", SUM(%1) AS valore")
                             .arg(quantitaServer + QStringLiteral("*COALESCE(R.RV_COSTO,0)"))
                       : QString(),
                 QStringLiteral("%1"));
    l.valoriServer = valori;
    l.valoriServer << gCodPV;
    l.documenti = QStringLiteral("SELECT T.TV_ID, %1 FROM MOVIMENTI_TESTATE T INNER JOIN "
                                 "CAUSALIMAGAZZINO C ON C.CA_CODICE=T.TV_CAUSALE")
                      .arg(forma.avanti ? QStringLiteral("C.CA_M_Q_ESI")
                                        : QStringLiteral("CASE WHEN T.TV_CAUSALE='AI' THEN -1 ELSE -C.CA_M_Q_ESI END")) +
                  documentiDelPeriodo;
    l.valoriDocumenti = valori;
    l.righe = QStringLiteral("SELECT RV_ID, RV_CODART, RV_QUANTITA%1 FROM MOVIMENTI_RIGHE WHERE RV_CODPV=?")
                  .arg(medio ? QStringLiteral(", RV_COSTO") : QString());
    l.valoriRighe = {gCodPV};
    // An article whose stock at the end of the day is nothing is left out.
    const bool soloNonNulle = true;
    const bool costoLetto = !medio && !server;
    const bool parallelo = secondaConnessione(conn);
    std::vector<ParteGiacenze> parti;
    int64_t totaleQuantita = 0;
    Currency totaleValore;
    const auto sommaQui = [&](ParteGiacenze& p) {
        return sommaParte(l, p, [&](const QString& sql, const QVariantList& v, auto riga, auto daCapo) {
            return leggiRighe(conn, sql, v, riga, daCapo, &passi);
        });
    };
    const auto leggi = [&] {
        parti.assign(1, ParteGiacenze{});
        // The server sums three ranges of codes at once, cut at the thirds
        // of a sample of the articles' codes (a page in a hundred): sorting
        // them all for the cuts took longer than a range's sums. The cuts
        // need not be even; each code falls in one range whatever they are.
        if (server && parallelo) {
            constexpr size_t kParti = 3;
            std::vector<std::string> campione;
            const auto campiona = [&](const QString& da) {
                campione.clear();
                return leggiRighe(
                    conn, QStringLiteral("SELECT lower(AR_CODICE::text) FROM ARTICOLI%1 WHERE AR_CODICE IS NOT NULL").arg(da),
                    {}, [&](const Riga& r) { campione.emplace_back(r.utf8(0)); }, [&] { campione.clear(); }, &passi);
            };
            // A small catalogue, whose pages a sample may miss, gives all its codes.
            if (!campiona(QStringLiteral(" TABLESAMPLE SYSTEM (1)")) || (campione.size() < 30 && !campiona({})))
                return false;
            std::sort(campione.begin(), campione.end());
            std::vector<std::string> tagli;
            if (campione.size() >= 30)
                for (size_t k = 1; k < kParti; ++k)
                    tagli.push_back(campione[campione.size() * k / kParti]);
            std::sort(tagli.begin(), tagli.end());
            tagli.erase(std::unique(tagli.begin(), tagli.end()), tagli.end());
            parti.assign(tagli.size() + 1, ParteGiacenze{});
            for (size_t k = 0; k < tagli.size(); ++k) {
                parti[k].a = tagli[k];
                parti[k + 1].da = tagli[k];
            }
        }
        std::vector<std::unique_ptr<SommaInParallelo>> lavori;
        if (parallelo)
            for (ParteGiacenze& p : parti)
                lavori.push_back(std::make_unique<SommaInParallelo>(conn.connectionString(), l, p));
        else if (!sommaQui(parti[0]))
            return false;
        const auto nessunaSomma = [&] {
            return std::all_of(parti.begin(), parti.end(), [](const ParteGiacenze& p) { return p.somme.vuota(); });
        };
        if (!parallelo && nessunaSomma())
            return true;
        // On the server each article's cost and service mark come with it,
        // through the description index and a visit to its row: read apart
        // and matched by code, they took longer. Left to itself the server
        // would sort the whole table by description instead.
        // The settings last for this read alone, inside a caller's
        // transaction too.
        const bool ordineDaIndice = server;
        const auto pianifica = [&](bool indice) {
            try {
                conn.execute(QStringLiteral("SET LOCAL enable_seqscan TO %1").arg(indice ? "off" : "DEFAULT"));
                conn.execute(QStringLiteral("SET LOCAL enable_sort TO %1").arg(indice ? "off" : "DEFAULT"));
            } catch (const RuntimeError&) {
                // Without the setting the read takes longer, with the same rows.
                conn.clearErrors();
            }
        };
        if (ordineDaIndice)
            pianifica(true);
        struct Ripristina {
            std::function<void()> f;
            ~Ripristina() {
                if (f)
                    f();
            }
        } ripristina{ordineDaIndice ? std::function<void()>([&] { pianifica(false); }) : std::function<void()>()};
        // Unknown codes have no row in this read, so their sums stay unmatched.
        ArticoliInOrdine articoli;
        if (!leggiArticoli(
                conn, costoLetto || server,
                [&](const Riga& r, std::optional<std::string_view> chiave) {
                    // An empty code names no article.
                    if (!chiave || r.utf8(0).empty())
                        return;
                    const std::string_view codice = r.utf8(0);
                    ArticoliInOrdine::Voce v{articoli.testi.size(), static_cast<uint32_t>(codice.size()),
                                             ArticoliInOrdine::kNullo, 0, server && r.numero(4) != 0,
                                             costoLetto || server ? r.numero(3) : 0.0};
                    articoli.testi.append(codice);
                    if (!r.nullo(1)) {
                        const std::string_view d = r.utf8(1);
                        v.descrizione = static_cast<uint32_t>(d.size());
                        articoli.testi.append(d);
                    }
                    if (server) {
                        v.chiave = static_cast<uint32_t>(chiave->size());
                        articoli.testi.append(*chiave);
                    }
                    articoli.voci.push_back(v);
                },
                [&] { articoli.clear(); }, &passi, server))
            return false;
        // Back to the server's own plans for the reads that follow.
        if (ripristina.f)
            std::exchange(ripristina.f, nullptr)();
        for (size_t k = 0; k < lavori.size(); ++k) {
            const SommaInParallelo::Stato s = lavori[k]->attendi(passi);
            if (s == SommaInParallelo::Stato::Fermata)
                return false;
            if (s == SommaInParallelo::Stato::Ripiego && !sommaQui(parti[k]))
                return false;
        }
        lavori.clear();
        if (nessunaSomma())
            return true;
        size_t righe = 0;
        for (const ParteGiacenze& p : parti)
            righe += p.somme.quante();
        // At most a row for each code summed; the texts' room is a guess
        // beyond most codes and descriptions, taken from memory only as used.
        if (compatto)
            report.compatte.riserva(righe, righe * 64);
        // Each article's folded code, its range and hash, a few articles
        // ahead of the lookup, so that the table's memory is on its way.
        struct Cerca {
            std::string chiave;
            size_t parte = 0;
            size_t hash = 0;
        };
        constexpr size_t kAvanti = 16;
        std::array<Cerca, kAvanti> anello;
        const size_t n = articoli.voci.size();
        const auto prepara = [&](size_t i) {
            const ArticoliInOrdine::Voce& v = articoli.voci[i];
            Cerca& c = anello[i % kAvanti];
            const std::string_view codice = articoli.testo(v.inizio, v.codice);
            if (server)
                c.chiave.assign(articoli.testo(
                    v.inizio + v.codice + (v.descrizione == ArticoliInOrdine::kNullo ? 0 : v.descrizione), v.chiave));
            else
                piegaAscii(codice, c.chiave);
            c.parte = 0;
            while (c.parte + 1 < parti.size() && std::string_view(c.chiave) >= *parti[c.parte].a)
                ++c.parte;
            c.hash = decltype(ParteGiacenze::somme)::hashDi(c.chiave);
            parti[c.parte].somme.anticipaPosto(c.hash);
        };
        for (size_t i = 0; i < std::min(n, kAvanti); ++i)
            prepara(i);
        for (size_t i = 0; i < n; ++i) {
            if (!passi.passo())
                return false;
            if (i + kAvanti / 2 < n) {
                const Cerca& c = anello[(i + kAvanti / 2) % kAvanti];
                parti[c.parte].somme.anticipaVoce(c.hash);
            }
            const ArticoliInOrdine::Voce& v = articoli.voci[i];
            const std::string_view codice = articoli.testo(v.inizio, v.codice);
            std::optional<std::string_view> descrizione;
            if (v.descrizione != ArticoliInOrdine::kNullo)
                descrizione = articoli.testo(v.inizio + v.codice, v.descrizione);
            const Cerca& c = anello[i % kAvanti];
            ParteGiacenze& p = parti[c.parte];
            const SommeGiacenza* s = p.somme.trova(c.chiave, c.hash);
            if (i + kAvanti < n)
                prepara(i + kAvanti);
            if (!s || s->servizio || v.servizio || (soloNonNulle && s->giacenza == 0))
                continue;
            const double q = comeLetta(s->giacenza, p.singola);
            const int64_t m = milionesimi(q);
            const Currency x = Currency::fromDouble(medio ? s->valore : q * v.costo);
            totaleQuantita += m;
            totaleValore += x;
            if (compatto) {
                report.compatte.testo(codice);
                report.compatte.testo(descrizione.value_or(std::string_view()));
                report.compatte.numero(static_cast<double>(m) / 1e6);
                report.compatte.numero(x.toDouble());
            } else {
                const QString d = descrizione ? QString::fromUtf8(descrizione->data(),
                                                                  static_cast<qsizetype>(descrizione->size()))
                                              : QString();
                report.righe.push_back({QString::fromUtf8(codice.data(), static_cast<qsizetype>(codice.size())), d,
                                        static_cast<double>(m) / 1e6, x.toDouble()});
            }
        }
        return true;
    };
    // The server's estimate of the rows is far too high, and would have it
    // compile the statement first; its sums of a million codes take some
    // 150 MB, which its default memory for a grouping would spill to disk.
    if (!senzaCompilare(conn, leggi, QStringLiteral("256MB"))) {
        report = ReportMagazzino{};
        return false;
    }
    // The quantity total is a whole number: the exact sum, rounded once,
    // halves to even (rounded at every addition, 0,5 and 0,5 would make 0).
    report.totali = {QString(), QStringLiteral("----- TOTALI -----"),
                     std::nearbyint(static_cast<double>(totaleQuantita) / 1e6),
                     totaleValore.toDouble()};
    report.colonneValore = {3};
    return true;
}

bool DifferenzeInventariali(db::Connection& conn, const QDateTime& inventario, Costo c, ReportMagazzino& report,
                            const Avanzamento& avanzamento) {
    try {
        return differenzeInventariali(conn, inventario, c, report, avanzamento);
    } catch (const RuntimeError& e) {
        report = ReportMagazzino{};
        return riportaGuasto(e);
    }
}

static bool differenzeInventariali(db::Connection& conn, const QDateTime& inventario, Costo c,
                                   ReportMagazzino& report, const Avanzamento& avanzamento) {
    report = ReportMagazzino{};
    PassiAvanzamento passi(avanzamento);
    if (!passi.chiedi())
        return false;
    report.chiavi = {QStringLiteral("codice"),   QStringLiteral("descrizione"), QStringLiteral("q_inv_"),
                     QStringLiteral("val_inv_"), QStringLiteral("q_prec_"),     QStringLiteral("val_prec_"),
                     QStringLiteral("diff_"),    QStringLiteral("val_diff_")};
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const bool listino = c == Costo::Listino;
    // Both documents of the inventory are read once, their rows kept by
    // folded code, and matched here to the articles read in description
    // order: every count row of an article against every stock row it
    // replaced, a missing side standing as one row of nothing; an article
    // with neither side has no difference. Joined on the server, each
    // parallel worker hashed both sides again and the rows were sorted on
    // folded texts, on disk. On the server a document's rows are found
    // through the index of folded stores: the primary key would fold the
    // store of every row it passes.
    const QString sql =
        QStringLiteral("SELECT CASE WHEN T.TV_CAUSALE='CI' THEN 1 ELSE 0 END AS contato, LOWER(R.RV_CODART) AS "
                       "codice, R.RV_QUANTITA, R.RV_COSTO FROM MOVIMENTI_RIGHE R INNER JOIN MOVIMENTI_TESTATE T ON %1 "
                       "AND R.RV_ID=T.TV_ID WHERE T.TV_CODPV=? AND (T.TV_CAUSALE='CI' OR T.TV_CAUSALE='AI') AND "
                       "T.TV_DATORA=?")
            .arg(server ? QStringLiteral("lower(R.RV_CODPV::text)=lower(T.TV_CODPV::text)")
                        : QStringLiteral("R.RV_CODPV=T.TV_CODPV"));
    struct Lato {
        int primo = -1;
        int ultimo = -1;
    };
    struct Voce {
        Lato contati;
        Lato sostituiti;
        double costo = 0;
    };
    const bool costoLetto = listino && !server;
    struct RigaLato {
        double quantita;
        double costo;
        int prossima;
    };
    PerCodice<Voce> voci;
    std::vector<RigaLato> righe;
    bool singola = false;
    // Quantities in millionths and amounts in currency, summed exactly.
    std::array<int64_t, 3> quantita{};
    std::array<Currency, 3> importi{};
    const auto leggi = [&] {
        if (!leggiRighe(
                conn, sql, {gCodPV, inventario},
                [&](const Riga& r) {
                    if (righe.empty() && r.conteggio() > 0) {
                        righe.reserve(static_cast<size_t>(r.conteggio()));
                        voci.riserva(r.conteggio());
                    }
                    if (r.nullo(1))
                        return;
                    Voce& v = voci.voce(r.utf8(1));
                    Lato& l = r.numero(0) != 0 ? v.contati : v.sostituiti;
                    singola = r.singola(2);
                    const int n = static_cast<int>(righe.size());
                    righe.push_back({r.quantita(2), r.numero(3), -1});
                    if (l.ultimo < 0)
                        l.primo = n;
                    else
                        righe[static_cast<size_t>(l.ultimo)].prossima = n;
                    l.ultimo = n;
                },
                [&] {
                    voci = {};
                    righe.clear();
                },
                &passi))
            return false;
        if (voci.vuota())
            return true;
        if (listino && server && !leggiCosti(conn, voci, &passi))
            return false;
        return leggiArticoli(
            conn, costoLetto,
            [&](const Riga& r, std::optional<std::string_view> chiave) {
                const Voce* v = chiave ? voci.trova(*chiave) : nullptr;
                if (!v)
                    return;
                const double costoArticolo = costoLetto ? r.numero(3) : v->costo;
                const RigaLato nessuna{0.0, 0.0, -1};
                for (int i = v->contati.primo;; i = righe[static_cast<size_t>(i)].prossima) {
                    const RigaLato& dopo = i < 0 ? nessuna : righe[static_cast<size_t>(i)];
                    for (int j = v->sostituiti.primo;; j = righe[static_cast<size_t>(j)].prossima) {
                        const RigaLato& prima = j < 0 ? nessuna : righe[static_cast<size_t>(j)];
                        const double qInv = dopo.quantita;
                        const double qPrec = -prima.quantita;
                        const double diff = passo(qInv - qPrec, singola);
                        if (diff != 0) {
                            const double valInv = qInv * (listino ? costoArticolo : dopo.costo);
                            const double valPrec = qPrec * (listino ? costoArticolo : prima.costo);
                            QVariantList riga{r.testo(0), r.testo(1)};
                            int k = 0;
                            for (const auto& [q, v] : {std::pair{qInv, valInv}, std::pair{qPrec, valPrec},
                                                       std::pair{diff, valInv - valPrec}}) {
                                const int64_t m = milionesimi(comeLetta(q, singola));
                                const Currency x = Currency::fromDouble(v);
                                quantita[static_cast<size_t>(k)] += m;
                                importi[static_cast<size_t>(k)] += x;
                                riga << static_cast<double>(m) / 1e6 << x.toDouble();
                                ++k;
                            }
                            report.righe.push_back(std::move(riga));
                        }
                        if (j < 0 || righe[static_cast<size_t>(j)].prossima < 0)
                            break;
                    }
                    if (i < 0 || righe[static_cast<size_t>(i)].prossima < 0)
                        break;
                }
            },
            [&] {
                report.righe.clear();
                quantita = {};
                importi = {};
            },
            &passi);
    };
    if (!senzaCompilare(conn, leggi)) {
        report = ReportMagazzino{};
        return false;
    }
    report.totali = {QString(), QStringLiteral("----- TOTALI -----")};
    for (size_t k = 0; k < 3; ++k)
        report.totali << static_cast<double>(quantita[k]) / 1e6 << importi[k].toDouble();
    report.colonneValore = {3, 5, 7};
    return true;
}

} // namespace bn::liste
