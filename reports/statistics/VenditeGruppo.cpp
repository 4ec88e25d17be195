#include "reports/statistics/VenditeGruppo.h"

#include "base/PagineGrandi.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbAccess.h"
#include "db/PianoPerValori.h"
#include "db/Recordset.h"
#include "db/LetturaRighe.h"
#include "base/SystemMessageBox.h"

#include <QFileInfo>
#include <QHash>


#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <system_error>
#include <functional>
#include <vector>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

namespace bn::statistiche {

namespace {

const QString kTotale = QStringLiteral("             TOTALE");

// The group's name and the joins it needs beyond the rows, their document,
// their VAT code and their article; whether rows group by it with letters of
// either case alike (a name of one column, as the column compares) or as
// written (a name made of several).
struct Raggruppamento {
    QString nome;
    QString join;
    bool senzaMaiuscole = true;
};

Raggruppamento raggruppamento(Gruppo g) {
    const QString nomeCliFor = QStringLiteral("CF_COGNOME || ' ' || COALESCE(CF_NOME, '')");
    switch (g) {
    case Gruppo::Articolo: return {QStringLiteral("R.RV_DESCRIZIONE"), QString()};
    case Gruppo::Categoria1:
        return {QStringLiteral("CM1_DESCRIZIONE"), QStringLiteral(" LEFT JOIN CATMER1 ON CATMER1.CM1_CODICE=ARTICOLI.AR_CATMER1")};
    case Gruppo::Categoria2:
        return {QStringLiteral("CM2_DESCRIZIONE"), QStringLiteral(" LEFT JOIN CATMER2 ON CATMER2.CM2_CODICE=ARTICOLI.AR_CATMER2")};
    case Gruppo::Cliente:
        return {nomeCliFor,
                QStringLiteral(" LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=T.TV_CF_CODPV AND CLIFOR.CF_CODICE=T.TV_CLIENTE"),
                false};
    case Gruppo::Fornitore:
        return {nomeCliFor,
                QStringLiteral(
                    " LEFT JOIN CLIFOR ON CLIFOR.CF_CODPV=ARTICOLI.AR_CF_CODPV AND CLIFOR.CF_CODICE=ARTICOLI.AR_FORNITORE"),
                false};
    case Gruppo::Operatore: return {QStringLiteral("T.TV_OPERATORE"), QString()};
    case Gruppo::Reparto:
        return {QStringLiteral("RP_DESCRIZIONE"), QStringLiteral(" LEFT JOIN RDC_REPARTI ON RDC_REPARTI.RP_ID=R.RV_REPARTO")};
    }
    return {};
}

// A case-blind column as plain text folded to lower case on the server,
// where its type would fold both sides again at every comparison; as it is
// on the embedded engine, whose column compares so by itself. Literals
// compared with it are written in lower case.
QString piegata(bool server, const QString& colonna) {
    return server ? QStringLiteral("lower(%1::text)").arg(colonna) : colonna;
}

// The conditions on the documents shared by the sale rows and the purchase
// and movement figures, with their values in order.
void filtroComune(bool server, const RichiestaVendite& r, const QString& righe, QString& sql, QVariantList& valori) {
    sql += QStringLiteral(" AND T.TV_DATORA>=? AND T.TV_DATORA<?");
    valori << QDateTime(r.dal, QTime(0, 0)) << QDateTime(r.al.addDays(1), QTime(0, 0));
    if (r.escludiSNF)
        sql += QStringLiteral(" AND NOT (%1='s' AND T.TV_NUMDOC=0)").arg(piegata(server, QStringLiteral("T.TV_TIPODOC")));
    if (r.reparto) {
        sql += QStringLiteral(" AND %1.RV_REPARTO=?").arg(righe);
        valori << *r.reparto;
    }
    if (!r.operatore.isEmpty()) {
        sql += QStringLiteral(" AND T.TV_OPERATORE=?");
        valori << r.operatore;
    }
    if (!r.chiaveCliente.isEmpty()) {
        const QStringList parti = r.chiaveCliente.split(QLatin1Char('|'));
        sql += QStringLiteral(" AND T.TV_CF_CODPV=? AND T.TV_CLIENTE=?");
        valori << parti.value(0) << parti.value(1);
    }
}

// The rows of the range's documents: on the server, for a range of up to two
// months, each document's rows through the rows' key (the planner would
// rather scan every row of the shop and hash the case-blind store code).
QString righeDocumenti(const db::Connection& conn, const RichiestaVendite& r, const QString& alias) {
    if (conn.engine() == db::Engine::PostgreSQL && r.dal.daysTo(r.al) < 62)
        return QStringLiteral("MOVIMENTI_TESTATE T CROSS JOIN LATERAL (SELECT * FROM MOVIMENTI_RIGHE D WHERE "
                              "D.RV_CODPV=T.TV_CODPV AND D.RV_ID=T.TV_ID OFFSET 0) %1")
            .arg(alias);
    // The store codes folded on the server: its index of the rows by their
    // folded store code and document finds each document's rows.
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    return QStringLiteral("MOVIMENTI_TESTATE T INNER JOIN MOVIMENTI_RIGHE %1 ON %2=%3 AND %1.RV_ID=T.TV_ID")
        .arg(alias, piegata(server, alias + QStringLiteral(".RV_CODPV")), piegata(server, QStringLiteral("T.TV_CODPV")));
}

// Letters folded as the embedded engine's LOWER and case-blind columns fold
// them (ASCII only); on the server LOWER has folded them already in the
// statement, and folding its lower case again changes nothing.
void aggiungiPiegato(std::string& a, std::string_view t) {
    for (const char c : t) a += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A store's article, as the code columns compare, after what `a` holds.
void chiaveArticoloIn(std::string& a, std::string_view negozio, std::string_view codice) {
    aggiungiPiegato(a, negozio);
    a += '\x1F';
    aggiungiPiegato(a, codice);
}

void chiaveArticolo(std::string& a, std::string_view negozio, std::string_view codice) {
    a.clear();
    chiaveArticoloIn(a, negozio, codice);
}

bool uguali(std::string_view a, const char* b) {
    const std::string_view t(b);
    if (a.size() != t.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        if (c != t[i]) return false;
    }
    return true;
}

// Keys of bytes numbered in the order first seen, in one flat table: a short
// key (a store's article code) is kept in its own place, a longer one after
// it in one block. Half a million keys looked up three million times: a
// lookup that reaches more than one place of memory cost more than the read.
class Chiavi {
public:
    int size() const { return m_n; }
    // The key's number, or -1.
    int trova(std::string_view k) const { return trova(k, std::hash<std::string_view>{}(k)); }
    int trova(std::string_view k, uint64_t h) const {
        if (m_posti.empty()) return -1;
        for (size_t i = h & m_maschera;; i = (i + 1) & m_maschera) {
            const Posto& p = m_posti[i];
            if (p.numero < 0) return -1;
            if (p.hash == h && chiave(p) == k) return p.numero;
        }
    }
    // Asks for the place of a key of hash `h` ahead of its lookup.
    void prepara(uint64_t h) const {
        if (!m_posti.empty()) __builtin_prefetch(&m_posti[h & m_maschera]);
    }
    // The key's number, given it now when new.
    int inserisci(std::string_view k) {
        if (2 * static_cast<size_t>(m_n + 1) > m_posti.size()) cresci();
        const uint64_t h = std::hash<std::string_view>{}(k);
        size_t i = h & m_maschera;
        for (;; i = (i + 1) & m_maschera) {
            const Posto& p = m_posti[i];
            if (p.numero < 0) break;
            if (p.hash == h && chiave(p) == k) return p.numero;
        }
        Posto& p = m_posti[i];
        p.hash = h;
        p.numero = m_n;
        p.lunghezza = static_cast<uint32_t>(k.size());
        if (k.size() <= sizeof p.testo) {
            std::memcpy(p.testo, k.data(), k.size());
        } else {
            const auto inizio = static_cast<uint64_t>(m_lunghe.size());
            std::memcpy(p.testo, &inizio, sizeof inizio);
            m_lunghe.append(k);
        }
        return m_n++;
    }
    // Room for `n` keys in all, made at once.
    void riserva(size_t n) {
        if (2 * (n + 1) > m_posti.size()) cresci(2 * (n + 1));
    }

private:
    struct alignas(64) Posto {
        uint64_t hash = 0;
        int numero = -1;
        uint32_t lunghezza = 0;
        char testo[48] = {}; // the key, or where it starts in the block
    };
    std::string_view chiave(const Posto& p) const {
        if (p.lunghezza <= sizeof p.testo) return {p.testo, p.lunghezza};
        uint64_t inizio = 0;
        std::memcpy(&inizio, p.testo, sizeof inizio);
        return std::string_view(m_lunghe).substr(inizio, p.lunghezza);
    }
    void cresci(size_t posti = 0) {
        size_t nuovi = std::max<size_t>(64, 2 * m_posti.size());
        while (nuovi < posti) nuovi *= 2;
        std::vector<Posto, PagineGrandi<Posto>> vecchi(nuovi);
        vecchi.swap(m_posti);
        m_maschera = m_posti.size() - 1;
        for (const Posto& p : vecchi) {
            if (p.numero < 0) continue;
            size_t i = p.hash & m_maschera;
            while (m_posti[i].numero >= 0) i = (i + 1) & m_maschera;
            m_posti[i] = p;
        }
    }
    std::vector<Posto, PagineGrandi<Posto>> m_posti;
    size_t m_maschera = 0;
    std::string m_lunghe;
    int m_n = 0;
};

// Lookups of the rows' keys a batch at a time, in the rows' order: the
// places of a batch are asked of memory together, instead of one miss after
// another for each of a million rows.
template <typename Dato> class Ricerche {
public:
    explicit Ricerche(const Chiavi& chiavi) : m_chiavi(chiavi) {}
    // A row's key (a store's article) and what it brings; `trovata` hears
    // of each key found with its number, in the rows' order.
    template <typename F> void aggiungi(std::string_view negozio, std::string_view codice, const Dato& d, F trovata) {
        m_inizi.push_back(static_cast<uint32_t>(m_testi.size()));
        chiaveArticoloIn(m_testi, negozio, codice);
        m_dati.push_back(d);
        if (m_dati.size() == kLotto) svuota(trovata);
    }
    // A key made already.
    template <typename F> void aggiungiChiave(std::string_view chiave, const Dato& d, F trovata) {
        m_inizi.push_back(static_cast<uint32_t>(m_testi.size()));
        m_testi.append(chiave);
        m_dati.push_back(d);
        if (m_dati.size() == kLotto) svuota(trovata);
    }
    template <typename F> void svuota(F trovata) {
        const size_t n = m_dati.size();
        m_inizi.push_back(static_cast<uint32_t>(m_testi.size()));
        for (size_t i = 0; i < n; ++i) {
            m_hash[i] = std::hash<std::string_view>{}(chiave(i));
            m_chiavi.prepara(m_hash[i]);
        }
        for (size_t i = 0; i < n; ++i) {
            const int a = m_chiavi.trova(chiave(i), m_hash[i]);
            if (a >= 0) trovata(a, m_dati[i]);
        }
        scarta();
    }
    void scarta() {
        m_testi.clear();
        m_inizi.clear();
        m_dati.clear();
    }

private:
    static constexpr size_t kLotto = 64;
    std::string_view chiave(size_t i) const {
        return std::string_view(m_testi).substr(m_inizi[i], m_inizi[i + 1] - m_inizi[i]);
    }
    const Chiavi& m_chiavi;
    std::string m_testi;
    std::vector<uint32_t> m_inizi;
    std::vector<Dato> m_dati;
    uint64_t m_hash[kLotto] = {};
};

// The stock, purchase and movement figures of one store's article: null
// while no row gave one.
struct Figure {
    std::optional<double> giacenza, acquisti, movimenti;
};
using TutteFigure = std::vector<Figure, PagineGrandi<Figure>>;

void somma(std::optional<double>& a, double v) {
    a = a.value_or(0) + v;
}

void massimo(QVariant& a, const std::optional<double>& v) {
    if (v && (a.isNull() || *v > a.toDouble())) a = *v;
}

// The stock of the articles sold, every stock row read in the table's
// order: looking up only the articles sold, through the code's index, took
// longer than reading them all once half the catalogue sells.
// False when `avanti` answered false.
bool leggiGiacenze(db::Connection& conn, const Chiavi& articoli, TutteFigure& figure,
                   const std::function<bool()>& avanti) {
    const QString sql = conn.engine() == db::Engine::PostgreSQL
                            ? QStringLiteral("SELECT lower(MG_CODPV::text), lower(MG_CODART::text), MG_Q_ESI FROM "
                                             "MAGAZZINO WHERE MG_CODART::text > ''")
                            : QStringLiteral("SELECT MG_CODPV, MG_CODART, MG_Q_ESI FROM MAGAZZINO");
    Ricerche<double> esistenze(articoli);
    const auto esistenza = [&](int a, double q) { somma(figure[static_cast<size_t>(a)].giacenza, q); };
    QByteArray s0, s1;
    qint64 n = 0;
    if (!db::leggiRigheLette(
            conn, sql, {},
            [&](const db::RigaLetta& x) {
                if (++n % 1024 == 0 && !avanti()) return false;
                if (!x.nullo(2)) esistenze.aggiungi(x.utf8(0, s0), x.utf8(1, s1), x.numero(2), esistenza);
                return true;
            },
            [&] {
                esistenze.scarta();
                for (Figure& f : figure) f.giacenza.reset();
            }))
        return false;
    esistenze.svuota(esistenza);
    return true;
}

// Whether further connections to the caller's database see what it sees:
// not inside a transaction of its own, whose writes they would miss, nor for
// a database in memory.
bool altreConnessioni(const db::Connection& conn) {
    if (conn.transactionDepth() > 0 || conn.unguarded()) return false;
    if (conn.engine() == db::Engine::SQLite) {
        const QString file = db::ConnectionString(conn.connectionString()).value({"Data Source", "Database"});
        if (file.isEmpty() || file.startsWith(QLatin1Char(':')) || !QFileInfo(file).isFile()) return false;
    }
    return true;
}

// A read in a thread of its own, on its own connection to the caller's
// database, while the caller reads on. Dropped before it ends, it is
// stopped and waited for.
class LetturaAccanto {
public:
    enum class Esito { Letta, Fermata, Ripiego };
    using Lettura = std::function<bool(db::Connection&, const std::function<bool()>& avanti)>;

    LetturaAccanto() = default;
    ~LetturaAccanto() {
        if (m_thread.joinable()) {
            m_ferma = true;
            m_thread.join();
        }
    }
    LetturaAccanto(const LetturaAccanto&) = delete;
    LetturaAccanto& operator=(const LetturaAccanto&) = delete;

    // `leggi` answers false when stopped; a connection that cannot be
    // opened leaves the read to the caller (Ripiego).
    void avvia(const QString& cs, Lettura leggi) {
        m_avviata = true;
        m_thread = std::thread([this, cs, leggi = std::move(leggi)] {
            try {
                db::Connection propria;
                try {
                    propria.open(cs);
                } catch (...) {
                    m_stato = Esito::Ripiego;
                    m_finita = true;
                    return;
                }
                m_stato = leggi(propria, [this] { return !m_ferma.load(); }) ? Esito::Letta : Esito::Fermata;
            } catch (...) {
                m_errore = std::current_exception();
                m_stato = Esito::Fermata;
            }
            m_finita = true;
        });
    }
    bool avviata() const { return m_avviata; }

    // Waits for the read, asking the owner meanwhile (Fermata when the
    // owner stops). A failure of the read is thrown here, as the caller's
    // own would be.
    Esito attendi(PassiAvanzamento& passi, std::chrono::milliseconds ogni) {
        while (!m_finita.load()) {
            if (!passi.chiedi()) return Esito::Fermata;
            std::this_thread::sleep_for(ogni);
        }
        m_thread.join();
        if (m_errore) std::rethrow_exception(m_errore);
        return m_stato;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_finita{false};
    std::atomic<bool> m_ferma{false};
    Esito m_stato = Esito::Fermata;
    std::exception_ptr m_errore;
    bool m_avviata = false;
};

// The stock read beside the caller (above); on this thread, after the
// caller's read, where a second connection cannot be had (a database in
// memory, a transaction of the caller's whose writes it must see).
class Giacenze {
public:
    Giacenze(db::Connection& conn, const Chiavi& articoli, TutteFigure& figure)
        : m_conn(conn), m_articoli(articoli), m_figure(figure) {
        if (!altreConnessioni(conn)) return;
        m_lettura.avvia(conn.connectionString(), [this](db::Connection& propria, const std::function<bool()>& avanti) {
            return leggiGiacenze(propria, m_articoli, m_figure, avanti);
        });
    }

    // Waits for the stock, asking the owner meanwhile; false when stopped.
    // A failure of the read is thrown here, as the caller's own would be.
    bool attendi(PassiAvanzamento& passi) {
        if (m_lettura.avviata()) {
            const LetturaAccanto::Esito esito = m_lettura.attendi(passi, std::chrono::milliseconds(20));
            if (esito != LetturaAccanto::Esito::Ripiego) return esito == LetturaAccanto::Esito::Letta;
        }
        // Read here.
        return leggiGiacenze(m_conn, m_articoli, m_figure, [&] { return passi.passo(); });
    }

private:
    db::Connection& m_conn;
    const Chiavi& m_articoli;
    TutteFigure& m_figure;
    // Last: stopped and waited for before the rest goes.
    LetturaAccanto m_lettura;
};

// A purchase's quantity, or another movement's quantity times its
// multiplier.
struct Movimento {
    bool acquisto;
    double quantita;
};

// The movement rows of the range, each handed to `uno` with its store and
// article code; false when `avanti` answered false.
template <typename F>
bool leggiMovimenti(db::Connection& conn, const QString& sql, const QVariantList& valori,
                    const std::function<bool()>& avanti, F uno, const std::function<void()>& daCapo) {
    QByteArray s0, s1, s2;
    return db::leggiRigheLette(
        conn, sql, valori,
        [&](const db::RigaLetta& x) {
            if (!avanti()) return false;
            // A null quantity or multiplier adds nothing, as in a sum.
            if (x.nullo(3)) return true;
            const double q = x.numero(3);
            if (uguali(x.utf8(0, s0), "AQ"))
                uno(x.utf8(1, s1), x.utf8(2, s2), Movimento{true, q});
            else if (q != 0 && !x.nullo(4))
                uno(x.utf8(1, s1), x.utf8(2, s2), Movimento{false, q * x.numero(4)});
            return true;
        },
        daCapo);
}

// The movements read on the embedded engine in a thread of their own, on
// their own connection, while the caller reads the sold rows, and kept
// compact (their article's key and figure) until the articles sold are
// known; read by the caller afterwards on the server, and where a further
// connection cannot be had.
class Movimenti {
public:
    Movimenti(db::Connection& conn, QString sql, QVariantList valori)
        : m_conn(conn), m_sql(std::move(sql)), m_valori(std::move(valori)) {
        // On the server the movements' rows come whole, held until read:
        // beside the sold rows, held too, they would pass the memory bound.
        if (conn.engine() != db::Engine::SQLite || !altreConnessioni(conn)) return;
        m_lettura.avvia(conn.connectionString(), [this](db::Connection& propria,
                                                        const std::function<bool()>& avanti) {
            const db::PianoPerValori piano(propria);
            return leggiMovimenti(
                propria, m_sql, m_valori, avanti,
                [this](std::string_view negozio, std::string_view codice, const Movimento& m) {
                    if (m_blocchi.empty() || m_blocchi.back().letti.size() == kRighe) {
                        Blocco& b = m_blocchi.emplace_back();
                        b.chiavi.reserve(kRighe * 16);
                        b.fini.reserve(kRighe);
                        b.letti.reserve(kRighe);
                    }
                    Blocco& b = m_blocchi.back();
                    chiaveArticoloIn(b.chiavi, negozio, codice);
                    b.fini.push_back(static_cast<uint32_t>(b.chiavi.size()));
                    b.letti.push_back(m);
                },
                [this] { m_blocchi.clear(); });
        });
    }

    // Adds the movements of the articles sold to their figures, asking the
    // owner meanwhile; false when stopped. A failure of the read is thrown
    // here, as the caller's own would be.
    bool somma(PassiAvanzamento& passi, const Chiavi& articoli, TutteFigure& figure) {
        Ricerche<Movimento> ricerche(articoli);
        const auto movimento = [&](int a, const Movimento& m) {
            Figure& f = figure[static_cast<size_t>(a)];
            bn::statistiche::somma(m.acquisto ? f.acquisti : f.movimenti, m.quantita);
        };
        if (m_lettura.avviata()) {
            const LetturaAccanto::Esito esito = m_lettura.attendi(passi, std::chrono::milliseconds(10));
            if (esito == LetturaAccanto::Esito::Fermata) return false;
            if (esito == LetturaAccanto::Esito::Letta) {
                for (const Blocco& b : m_blocchi) {
                    if (!passi.chiedi()) return false;
                    uint32_t inizio = 0;
                    for (size_t i = 0; i < b.letti.size(); ++i) {
                        ricerche.aggiungiChiave(std::string_view(b.chiavi).substr(inizio, b.fini[i] - inizio),
                                                b.letti[i], movimento);
                        inizio = b.fini[i];
                    }
                }
                ricerche.svuota(movimento);
                // Not held while the list is made.
                m_blocchi = {};
                return true;
            }
        }
        // Read here.
        if (!leggiMovimenti(
                m_conn, m_sql, m_valori, [&] { return passi.passo(); },
                [&](std::string_view negozio, std::string_view codice, const Movimento& m) {
                    ricerche.aggiungi(negozio, codice, m, movimento);
                },
                [&] {
                    ricerche.scarta();
                    for (Figure& f : figure) f.acquisti.reset(), f.movimenti.reset();
                }))
            return false;
        ricerche.svuota(movimento);
        return true;
    }

private:
    db::Connection& m_conn;
    const QString m_sql;
    const QVariantList m_valori;
    // The rows read, in blocks of their own size: a block that grew by
    // doubling held its old copy and its new one at once.
    static constexpr size_t kRighe = 8192;
    struct Blocco {
        std::string chiavi;
        std::vector<uint32_t> fini;
        std::vector<Movimento> letti;
    };
    std::vector<Blocco> m_blocchi;
    // Last: stopped and waited for before the blocks go.
    LetturaAccanto m_lettura;
};

// Sorts as std::stable_sort does, a long list in four quarters side by side
// and then merged, each merge keeping the earlier quarter's first among
// equals: half a million groups by name took a third of a second alone.
template <typename V, typename Prima> void ordinaStabile(V& v, Prima prima) {
    constexpr size_t kMinimo = 32768;
    if (v.size() < kMinimo) {
        std::stable_sort(v.begin(), v.end(), prima);
        return;
    }
    const auto inizio = v.begin();
    const size_t n = v.size();
    const size_t q[5] = {0, n / 4, n / 2, 3 * n / 4, n};
    // Where no thread can be had, the quarters left are sorted here.
    const auto aParte = [](auto lavoro) {
        try {
            return std::thread(lavoro);
        } catch (const std::system_error&) {
            lavoro();
            return std::thread();
        }
    };
    std::vector<std::thread> fili;
    for (int i = 1; i < 4; ++i)
        fili.push_back(aParte([&, i] { std::stable_sort(inizio + q[i], inizio + q[i + 1], prima); }));
    std::stable_sort(inizio, inizio + q[1], prima);
    for (std::thread& t : fili)
        if (t.joinable()) t.join();
    std::thread seconda = aParte([&] { std::inplace_merge(inizio + q[2], inizio + q[3], inizio + q[4], prima); });
    std::inplace_merge(inizio, inizio + q[1], inizio + q[2], prima);
    if (seconda.joinable()) seconda.join();
    std::inplace_merge(inizio, inizio + q[2], inizio + q[4], prima);
}

struct Gruppi {
    struct Voce {
        QString nome;       // null when the group's name is null
        QString codice;
        double quantita = 0;
        double valore = 0;
        double costo = 0;
        // Into the figures; an article may come more than once, as the
        // largest of its figures is the same however often it is seen. The
        // first kept in place: most groups of a list by article have one,
        // and half a million small blocks cost more than the rows' read.
        int primo = -1;
        std::vector<int> altri;
        void aggiungi(int a) {
            if (primo < 0)
                primo = a;
            else if ((altri.empty() ? primo : altri.back()) != a)
                altri.push_back(a);
        }
        template <typename F> void perOgni(F f) const {
            if (primo < 0) return;
            f(primo);
            for (const int a : altri) f(a);
        }
    };
    std::vector<Voce, PagineGrandi<Voce>> voci;
    Chiavi indice;
};

} // namespace

bool CaricaVenditeGruppo(db::Connection& conn, const RichiestaVendite& r, QList<RigaVendita>& righe,
                         const Avanzamento& avanzamento) {
    const Raggruppamento g = raggruppamento(r.gruppo);
    const bool articolo = r.gruppo == Gruppo::Articolo;
    // Summed here, not by the engine: the sold rows of a year are read once
    // and added to their groups, and the figures are the stores' articles'
    // own, read once each and kept for the articles sold. Grouping and
    // joining half a million rows to the figures of a million articles took
    // the embedded engine tens of seconds. The texts are compared as bytes,
    // folded here on the embedded engine: its LOWER on every row of a year
    // cost more than reading the rows.
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const auto piega = [server](const QString& colonna) {
        return server ? QStringLiteral("lower(%1::text)").arg(colonna) : colonna;
    };
    QString condizioni =
        QStringLiteral(" WHERE (R.RV_DB IS NULL OR %1 IN (' ','p')) AND %2='ve' AND %3 IN ('a','m')")
            .arg(piegata(server, QStringLiteral("R.RV_DB")), piegata(server, QStringLiteral("T.TV_CAUSALE")),
                 piegata(server, QStringLiteral("R.RV_TIPO")));
    QVariantList valori;
    filtroComune(server, r, QStringLiteral("R"), condizioni, valori);
    if (!r.categoria1.isEmpty()) {
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CATMER1=?");
        valori << r.categoria1;
    }
    if (!r.categoria2.isEmpty()) {
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CATMER2=?");
        valori << r.categoria2;
    }
    if (!r.chiaveFornitore.isEmpty()) {
        const QStringList parti = r.chiaveFornitore.split(QLatin1Char('|'));
        condizioni += QStringLiteral(" AND ARTICOLI.AR_CF_CODPV=? AND ARTICOLI.AR_FORNITORE=?");
        valori << parti.value(0) << parti.value(1);
    }
    // The article is joined only for a filter on it or for the grouping; its
    // code is its key, so the join never adds rows.
    const bool servonoArticoli = !r.categoria1.isEmpty() || !r.categoria2.isEmpty() || !r.chiaveFornitore.isEmpty() ||
                                 g.join.contains(QLatin1String("ARTICOLI."));
    // On the embedded engine the VAT rates and the departments are looked up
    // here, from a few rows read first: a join for each of a year's sold rows
    // cost a third of their read. The server divides by the rates in its own
    // decimal arithmetic, so there they stay in the statement.
    const bool ivaQui = !server;
    const bool repartiQui = !server && r.gruppo == Gruppo::Reparto;
    const QString sql =
        QStringLiteral("SELECT %1 AS GRUPPO, %2 AS CHIAVE, %6, %7, R.RV_CODART, R.RV_QUANTITA, %8, "
                       "R.RV_QUANTITA * R.RV_COSTO, R.RV_CODIVA FROM %3%9%4%5")
            .arg(repartiQui ? QStringLiteral("R.RV_REPARTO") : g.nome,
                 repartiQui ? QStringLiteral("R.RV_REPARTO") : g.senzaMaiuscole ? piega(g.nome) : g.nome,
                 righeDocumenti(conn, r, QStringLiteral("R")),
                 servonoArticoli ? QStringLiteral(" LEFT JOIN ARTICOLI ON ARTICOLI.AR_CODICE=R.RV_CODART") : QString(),
                 repartiQui ? QString() : g.join, piega(QStringLiteral("R.RV_CODPV")), piega(QStringLiteral("R.RV_CODART")),
                 ivaQui ? QStringLiteral("R.RV_TOTSCO") : QStringLiteral("R.RV_TOTSCO / (1 + IV_ALIQUOTA / 100.0)"),
                 ivaQui ? QString() : QStringLiteral(" LEFT JOIN IVA ON IVA.IV_CODICE=R.RV_CODIVA")) +
        condizioni;
    // The rates and departments of whole codes; a code the rows hold that is
    // not whole, or not there, matches none, as in the join.
    QHash<qint64, double> aliquote;
    struct Reparto {
        QString nome;
        std::string chiave; // the name folded
    };
    QHash<qint64, Reparto> reparti;
    const auto codiceIntero = [](double c, qint64& n) {
        if (!(std::abs(c) < 1e15) || std::floor(c) != c) return false;
        n = static_cast<qint64>(c);
        return true;
    };
    PassiAvanzamento passi(avanzamento, 0, 1024);
    if (!passi.chiedi()) return false;
    const db::PianoPerValori piano(conn);
    // The movements of the range, read beside the sold rows: what they add
    // to is known once those are read.
    QVariantList valoriMovimenti;
    QString sqlMovimenti =
        QStringLiteral("SELECT T.TV_CAUSALE, %2, %3, X.RV_QUANTITA, C.CA_M_Q_ESI FROM %1 "
                       "INNER JOIN CAUSALIMAGAZZINO C ON %4=%5 WHERE %6 > '' AND %4<>'ve'")
            .arg(righeDocumenti(conn, r, QStringLiteral("X")), piega(QStringLiteral("X.RV_CODPV")),
                 piega(QStringLiteral("X.RV_CODART")), piegata(server, QStringLiteral("T.TV_CAUSALE")),
                 piegata(server, QStringLiteral("C.CA_CODICE")), piegata(server, QStringLiteral("X.RV_CODART")));
    filtroComune(server, r, QStringLiteral("X"), sqlMovimenti, valoriMovimenti);
    Movimenti movimenti(conn, sqlMovimenti, valoriMovimenti);
    Gruppi gruppi;
    Chiavi articoli; // a store's article sold: its place in `figure`
    TutteFigure figure;
    std::string chiave;
    QByteArray s0, s1, s2, s3;
    try {
        if (ivaQui &&
            !db::leggiRigheLette(conn, QStringLiteral("SELECT IV_CODICE, IV_ALIQUOTA FROM IVA"), {},
                                 [&](const db::RigaLetta& x) {
                                     qint64 n = 0;
                                     if (!x.nullo(0) && !x.nullo(1) && codiceIntero(x.numero(0), n))
                                         aliquote.insert(n, x.numero(1));
                                     return true;
                                 },
                                 [&] { aliquote.clear(); }))
            return false;
        if (repartiQui &&
            !db::leggiRigheLette(conn, QStringLiteral("SELECT RP_ID, RP_DESCRIZIONE FROM RDC_REPARTI"), {},
                                 [&](const db::RigaLetta& x) {
                                     qint64 n = 0;
                                     if (x.nullo(0) || x.nullo(1) || !codiceIntero(x.numero(0), n)) return true;
                                     Reparto rep{x.testo(1), {}};
                                     aggiungiPiegato(rep.chiave, x.utf8(1, s1));
                                     reparti.insert(n, std::move(rep));
                                     return true;
                                 },
                                 [&] { reparti.clear(); }))
            return false;
        const bool letta = db::leggiRigheLette(
            conn, sql, valori,
            [&](const db::RigaLetta& x) {
                if (!passi.passo()) return false;
                if (figure.empty() && articoli.size() == 0) {
                    // Where the rows are counted before they are read (the
                    // server's), the articles' table and figures are made
                    // once for as many as there are rows: grown on the way,
                    // the old and new tables together passed the bound on
                    // memory beside the rows held. An article's groups are
                    // as many.
                    const int n = x.conteggio();
                    if (n > 0) {
                        articoli.riserva(static_cast<size_t>(n));
                        figure.reserve(static_cast<size_t>(n));
                        if (articolo) gruppi.indice.riserva(static_cast<size_t>(n));
                    }
                }
                // The group: the name as it groups; an article's by its
                // description and code together, shown as "description (code)".
                const Reparto* reparto = nullptr;
                if (repartiQui && !x.nullo(0)) {
                    qint64 n = 0;
                    if (codiceIntero(x.numero(0), n)) {
                        const auto it = reparti.constFind(n);
                        if (it != reparti.constEnd()) reparto = &it.value();
                    }
                }
                const bool nullo = repartiQui ? reparto == nullptr : x.nullo(0);
                const std::string_view codiceArt = x.utf8(3, s3);
                chiave.assign(1, nullo ? '0' : '1');
                if (reparto)
                    chiave += reparto->chiave;
                else if (!nullo) {
                    if (g.senzaMaiuscole)
                        aggiungiPiegato(chiave, x.utf8(1, s1));
                    else
                        chiave += x.utf8(1, s1);
                }
                if (articolo) {
                    chiave += '\x1E';
                    aggiungiPiegato(chiave, codiceArt);
                }
                const int n = gruppi.indice.inserisci(chiave);
                if (n == static_cast<int>(gruppi.voci.size())) {
                    Gruppi::Voce nuova;
                    if (articolo) nuova.codice = x.testo(4);
                    if (!nullo) {
                        if (articolo && !nuova.codice.isEmpty()) {
                            // Made in one block of its own size.
                            const QString descrizione = x.testo(0);
                            nuova.nome.reserve(descrizione.size() + nuova.codice.size() + 3);
                            nuova.nome.append(descrizione).append(u" (").append(nuova.codice).append(u')');
                        } else {
                            nuova.nome = reparto ? reparto->nome : x.testo(0);
                        }
                    }
                    gruppi.voci.push_back(std::move(nuova));
                }
                Gruppi::Voce& v = gruppi.voci[static_cast<size_t>(n)];
                v.quantita += x.numero(5);
                if (!ivaQui) {
                    v.valore += x.numero(6);
                } else if (!x.nullo(6) && !x.nullo(8)) {
                    // A null rate, or a divisor of 0, gives null: nothing added.
                    qint64 n = 0;
                    if (codiceIntero(x.numero(8), n)) {
                        const auto it = aliquote.constFind(n);
                        const double divisore = it != aliquote.constEnd() ? 1 + it.value() / 100.0 : 0;
                        if (divisore != 0) v.valore += x.numero(6) / divisore;
                    }
                }
                v.costo += x.numero(7);
                // Figures only for a code: an empty one matches no stock row.
                if (!codiceArt.empty()) {
                    chiaveArticolo(chiave, x.utf8(2, s2), codiceArt);
                    const int a = articoli.inserisci(chiave);
                    if (a == static_cast<int>(figure.size())) figure.push_back({});
                    v.aggiungi(a);
                }
                return true;
            },
            [&] {
                gruppi = {};
                articoli = {};
                figure.clear();
            });
        if (!letta) return false;
        gruppi.indice = {};

        // The articles' stock, and the range's purchases and other movements.
        if (!figure.empty()) {
            // The stock is read on a connection of its own in a further
            // thread while the movements are added: the reads are
            // independent, and one waits while another runs.
            Giacenze giacenze(conn, articoli, figure);
            if (!movimenti.somma(passi, articoli, figure)) return false;
            if (!giacenze.attendi(passi)) return false;
        }
    } catch (const RuntimeError& e) {
        // Reported as every failed read of the window is.
        db::MsgBoxAdo(QStringLiteral("Errore: %1 - %2").arg(e.number()).arg(e.description()), mb::Exclamation);
        return false;
    }
    articoli = {};
    // The groups in the asked order: by name (groups without one first), or
    // by the largest quantity, value or cost, ties by name; an article's
    // ties by its code.
    // Sorted as small records side by side, each with what it is compared
    // by: half a million groups reached through their numbers cost a cache
    // miss at every comparison.
    struct Posto {
        double misura;
        QStringView nome, codice;
        bool nullo;
        int voce;
    };
    const auto misura = [&](const Gruppi::Voce& v) {
        switch (r.ordine) {
        case Ordine::Quantita: return v.quantita;
        case Ordine::Valore: return Currency::fromDouble(v.valore).toDouble();
        case Ordine::Costo: return Currency::fromDouble(v.costo).toDouble();
        case Ordine::Gruppo: break;
        }
        return 0.0;
    };
    std::vector<Posto, PagineGrandi<Posto>> posti;
    posti.reserve(gruppi.voci.size());
    for (size_t i = 0; i < gruppi.voci.size(); ++i) {
        const Gruppi::Voce& v = gruppi.voci[i];
        posti.push_back({misura(v), v.nome, v.codice, v.nome.isNull(), static_cast<int>(i)});
    }
    const bool senzaMaiuscole = g.senzaMaiuscole && !articolo;
    const auto perNome = [&](const Posto& a, const Posto& b) {
        if (a.nullo != b.nullo) return a.nullo;
        const int c = senzaMaiuscole ? a.nome.compare(b.nome, Qt::CaseInsensitive) : a.nome.compare(b.nome);
        if (c != 0) return c < 0;
        return articolo && a.codice.compare(b.codice, Qt::CaseInsensitive) < 0;
    };
    ordinaStabile(posti, [&](const Posto& a, const Posto& b) {
        if (r.ordine != Ordine::Gruppo && a.misura != b.misura) return a.misura > b.misura;
        return perNome(a, b);
    });
    std::vector<int> ordine;
    ordine.reserve(posti.size());
    for (const Posto& p : posti) ordine.push_back(p.voce);
    posti = {};
    if (r.limite > 0 && static_cast<int>(ordine.size()) > r.limite) ordine.resize(static_cast<size_t>(r.limite));

    QList<RigaVendita> nuove;
    nuove.reserve(static_cast<qsizetype>(ordine.size()));
    pagine_grandi::consiglia(nuove.data(), ordine.size() * sizeof(RigaVendita));
    for (const int i : ordine) {
        // Each group is taken once: its texts move to the row.
        Gruppi::Voce& v = gruppi.voci[static_cast<size_t>(i)];
        RigaVendita riga;
        riga.gruppo = std::move(v.nome);
        riga.quantita = v.quantita;
        riga.valore = Currency::fromDouble(v.valore);
        riga.costo = Currency::fromDouble(v.costo);
        if (articolo) riga.codice = std::move(v.codice);
        v.perOgni([&](int a) {
            const Figure& f = figure[static_cast<size_t>(a)];
            massimo(riga.giacenza, f.giacenza);
            massimo(riga.acquisti, f.acquisti);
            massimo(riga.movimenti, f.movimenti);
        });
        v.altri = {};
        nuove << std::move(riga);
    }
    righe = std::move(nuove);
    return true;
}

QString percentuale(double valore, double costo, bool ricarico) {
    if (ricarico) {
        if (costo == 0) return QStringLiteral("n.c.");
        return Format((valore / costo - 1) * 100, QStringLiteral("0.00"));
    }
    if (valore == 0) return QStringLiteral("n.c.");
    return Format(100 * (valore - costo) / valore, QStringLiteral("0.00"));
}

namespace {

// A stock figure as plain text, without a format; empty when null.
QString cifra(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    const double d = v.toDouble();
    return QLocale(QLocale::Italian).toString(d, 'g', 15).remove(QLocale(QLocale::Italian).groupSeparator());
}

} // namespace

QString testoRigaVendita(const RigaVendita& v, int colonna, bool ricarico, const QString& formatoValuta) {
    switch (colonna) {
    case 0: return v.gruppo;
    case 1: return Format(v.quantita, QStringLiteral("#,##0.000"));
    case 2: return Format(v.valore, formatoValuta);
    case 3: return Format(v.costo, formatoValuta);
    case 4: return percentuale(v.valore.toDouble(), v.costo.toDouble(), ricarico);
    case 5: return v.codice;
    case 6: return cifra(v.giacenza);
    case 7: return cifra(v.acquisti);
    case 8: return cifra(v.movimenti);
    default: return {};
    }
}

QStringList totaleListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta) {
    double quantita = 0;
    Currency valore, costo;
    for (const RigaVendita& v : righe) {
        quantita += v.quantita;
        valore += v.valore;
        costo += v.costo;
    }
    if (quantita == 0) return {};
    return QStringList{QStringLiteral(" ") + kTotale,
                       Format(quantita, QStringLiteral("#,##0.000")),
                       Format(valore, formatoValuta),
                       Format(costo, formatoValuta),
                       percentuale(valore.toDouble(), costo.toDouble(), ricarico),
                       QString(),
                       QString(),
                       QString(),
                       QString()};
}

QList<QStringList> righeListaVendite(const QList<RigaVendita>& righe, bool ricarico, const QString& formatoValuta) {
    QList<QStringList> out;
    for (const RigaVendita& v : righe) {
        QStringList testi;
        for (int c = 0; c < 9; ++c) testi << testoRigaVendita(v, c, ricarico, formatoValuta);
        out << testi;
    }
    const QStringList totale = totaleListaVendite(righe, ricarico, formatoValuta);
    if (!totale.isEmpty()) out << totale;
    return out;
}

bool rigaTotale(const QString& testo) {
    return testo.endsWith(kTotale);
}

QList<PuntoGrafico> puntiGraficoVendite(const QList<QStringList>& lista, TipoGrafico tipo) {
    int colonna = 2;
    switch (tipo) {
    case TipoGrafico::Valore: colonna = 2; break;
    case TipoGrafico::Costo: colonna = 3; break;
    case TipoGrafico::Margine: colonna = 4; break;
    case TipoGrafico::Quantita: colonna = 1; break;
    }
    QList<PuntoGrafico> punti;
    for (const QStringList& riga : lista) {
        if (punti.size() >= kPuntiGrafico) break;
        if (riga.isEmpty() || rigaTotale(riga.value(0))) continue;
        punti << PuntoGrafico{riga.value(0), LeggiNumero(riga.value(colonna))};
    }
    return punti;
}

} // namespace bn::statistiche
