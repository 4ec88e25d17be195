#include "warehouse/orders/PropostaOrdine.h"

#include "base/Clock.h"
#include "base/PagineGrandi.h"
#include "base/RuntimeError.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "db/Connection.h"
#include "db/RawRows.h"
#include "db/ServerCancel.h"
#include "db/Recordset.h"
#include "db/StatementCache.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

namespace bn::ordini {

int giorniProposta(const QString& testo) {
    static const QRegularExpression numero(QStringLiteral("^\\s*[+-]?[0-9]+"));
    const QRegularExpressionMatch m = numero.match(testo);
    return m.hasMatch() ? m.captured().trimmed().toInt() : 0;
}

float quantitaProposta(RegolaProposta regola, double qua, double rapporto, const QString& aumento) {
    float q = static_cast<float>(qua);
    if (regola == RegolaProposta::Venduto && rapporto != 0) q = q / static_cast<float>(rapporto);
    const float p = static_cast<float>(LeggiNumero(aumento));
    return q + q * p / 100.0f;
}

namespace {

// The proposal's columns by position, as every statement above names them.
enum Colonna { cCodice, cSpec1, cSpec2, cDescrizione, cQua, cCosto, cUdm, cRel, cDes1, cDes2 };

// The values of the current row straight from the engine's rows, without a
// QVariant for each: a whole shop's proposal is a million rows. A text that
// repeats the one of the row before shares its string.
class RigaGrezza {
public:
    RigaGrezza(const db::RawRows& righe, const db::CachedStatement& st) : m_righe(righe), m_st(st) {}
    QString testo(int c) const {
        if (m_righe.isNull(c)) return QStringLiteral("");
        // The embedded engine's value of another kind reads as the driver's would.
        if (m_st.direct() && m_st.columnKind(c) != SQLITE_TEXT)
            return db::Recordset::textOf(m_st.column(c));
        const std::string_view t = m_righe.text(c);
        Ultimo& u = m_ultimi[static_cast<size_t>(c)];
        if (u.byte != t) {
            u.byte.assign(t);
            u.testo = t.empty() ? QStringLiteral("")
                                : QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        }
        return u.testo;
    }
    double numero(int c) const { return m_righe.number(c); }
    // The value's bytes as the server sent them (empty for null).
    std::string_view byte(int c) const { return m_righe.text(c); }
    bool nullo(int c) const { return m_righe.isNull(c); }
    Currency costo(int c) const {
        if (m_st.direct()) return Currency::fromVariant(m_st.column(c));
        if (m_righe.isNull(c)) return {};
        const std::string_view t = m_righe.text(c);
        // Rows in the order of their texts seldom repeat the cost of the row
        // before, but a shop has few costs: each text is read once, up to a
        // bound on what is kept.
        const auto noto = m_costi.find(t);
        if (noto != m_costi.end()) return noto->second;
        const Currency costo =
            Currency::fromDecimalText(QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())));
        if (m_costi.size() < kCostiTenuti) m_costi.emplace(std::string(t), costo);
        return costo;
    }

private:
    struct Ultimo {
        std::string byte;
        QString testo;
    };
    const db::RawRows& m_righe;
    const db::CachedStatement& m_st;
    struct HashCosto {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static constexpr size_t kCostiTenuti = 65536;
    mutable std::array<Ultimo, 10> m_ultimi;
    mutable std::unordered_map<std::string, Currency, HashCosto, std::equal_to<>> m_costi;
};

// The same through the driver's values, where the engine's rows cannot be
// reached.
class RigaDiValori {
public:
    explicit RigaDiValori(std::function<QVariant(int)> valore) : m_valore(std::move(valore)) {}
    QString testo(int c) const { return db::Recordset::textOf(m_valore(c)); }
    double numero(int c) const {
        const QVariant v = m_valore(c);
        return v.isNull() ? 0.0 : v.toDouble();
    }
    Currency costo(int c) const { return Currency::fromVariant(m_valore(c)); }

private:
    std::function<QVariant(int)> m_valore;
};

// Makes the proposal's rows. A proposed quantity's text is made once for
// each quantity and unit format, a cost's once for each cost: most groups
// share a few of them.
class Righe {
public:
    Righe(const ParametriProposta& p, std::function<QString(const QString&)> formato)
        : m_p(p), m_formato(std::move(formato)) {}

    template <typename Riga> void aggiungi(const Riga& r, std::vector<RigaOrdine>& out) {
        RigaOrdine riga;
        if (fai(r, riga)) out.push_back(std::move(riga));
    }

    // The row into `riga`; false, with `riga` untouched, for a group whose
    // quantity is not above 0.
    template <typename Riga> bool fai(const Riga& r, RigaOrdine& riga) {
        const double qua = r.numero(cQua);
        if (!(qua > 0)) return false;
        const float q = quantitaProposta(m_p.regola, qua, r.numero(cRel), m_p.aumento);
        riga.codice = r.testo(cCodice);
        riga.descrizione = r.testo(cDescrizione);
        riga.desSpec1 = r.testo(cDes1);
        riga.desSpec2 = r.testo(cDes2);
        riga.quantita = quantita(q, r.testo(cUdm));
        const Currency costo = r.costo(cCosto);
        auto testoCosto = m_costi.find(costo.ticks());
        if (testoCosto == m_costi.end())
            testoCosto = m_costi.emplace(costo.ticks(), Format(costo, gFormatoValuta)).first;
        riga.importo = testoCosto->second;
        riga.spec1 = r.testo(cSpec1);
        riga.spec2 = r.testo(cSpec2);
        return true;
    }

private:
    // The texts of one unit's format by the quantity's bits.
    struct Formato {
        QString schema;
        std::unordered_map<uint32_t, QString> testi;
    };

    QString quantita(float q, const QString& unita) {
        auto f = m_perUnita.find(unita);
        if (f == m_perUnita.end()) f = m_perUnita.insert(unita, Formato{m_formato(unita), {}});
        uint32_t bit = 0;
        std::memcpy(&bit, &q, sizeof bit);
        auto t = f->testi.find(bit);
        if (t == f->testi.end()) t = f->testi.emplace(bit, Format(static_cast<double>(q), f->schema)).first;
        return t->second;
    }

    const ParametriProposta& m_p;
    std::function<QString(const QString&)> m_formato;
    QHash<QString, Formato> m_perUnita;
    std::unordered_map<int64_t, QString> m_costi;
};

template <typename V> void riserva(V& v, size_t n);

// At most this many threads: the shop's computer serves its other windows too.
constexpr int kFiliProposta = 8;

// Makes `n` rows into `out` from `base` on `fili` threads, each a slice in
// its place: fai(f, da, a, dove) makes the rows of slice f, [da, a), from `dove`
// on and gives how many it made, the rows it leaves out leaving the slice's end
// empty; the slices then close up in order and `out` ends after the last.
// The first slice is the caller's; a thread the system refuses leaves its
// slices to the caller too. A slice's failure is raised once all have
// ended, with `out` as it was.
template <typename Fai>
void righeInFette(int fili, size_t n, std::vector<RigaOrdine>& out, size_t base, Fai fai) {
    auto inizio = [&](int f) {
        return static_cast<size_t>(uint64_t(n) * static_cast<uint64_t>(f) / static_cast<uint64_t>(fili));
    };
    std::vector<size_t> fatte(static_cast<size_t>(fili));
    std::vector<std::exception_ptr> errori(static_cast<size_t>(fili));
    auto fetta = [&](int f) {
        try {
            fatte[static_cast<size_t>(f)] = fai(f, inizio(f), inizio(f + 1), out.data() + base + inizio(f));
        } catch (...) {
            errori[static_cast<size_t>(f)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> altri;
        int f = 1;
        try {
            for (; f < fili; ++f)
                altri.emplace_back(fetta, f);
        } catch (const std::system_error&) {
            for (; f < fili; ++f)
                fetta(f);
        }
        fetta(0);
    }
    for (const std::exception_ptr& e : errori)
        if (e) {
            out.resize(base);
            std::rethrow_exception(e);
        }
    size_t fine = base + fatte[0];
    for (int f = 1; f < fili; ++f) {
        const auto da = out.begin() + static_cast<std::ptrdiff_t>(base + inizio(f));
        if (fine != base + inizio(f))
            std::move(da, da + static_cast<std::ptrdiff_t>(fatte[static_cast<size_t>(f)]),
                      out.begin() + static_cast<std::ptrdiff_t>(fine));
        fine += fatte[static_cast<size_t>(f)];
    }
    out.resize(fine);
}

// Makes the rows of the server's whole result on several threads, each from
// a slice of it, in order: a whole shop's rows are a million, and the driver
// holds them all once the read ends. `vista` gives the row the proposal
// reads from the result's row (the row itself, or the row beside its
// article). The units' formats are read first, here: the connection is this
// thread's only; those of `unita` when given, else those the rows name.
// False when the rows are too few to be worth the threads.
template <typename Vista>
bool righeInParallelo(db::CachedStatement& st, const ParametriProposta& p,
                      const std::function<QString(const QString&)>& formato, std::vector<RigaOrdine>& out,
                      const Vista& vista, const std::vector<QString>* unita = nullptr) {
    db::RawRows tutte(st);
    const int n = tutte.count();
    const int fili = std::min({n / std::max(gRighePerFiloProposta, 1), kFiliProposta,
                               std::max(static_cast<int>(std::thread::hardware_concurrency()), 2)});
    if (st.direct() || fili < 2) return false;
    QHash<QString, QString> formati;
    if (unita) {
        for (const QString& u : *unita)
            if (!formati.contains(u)) formati.insert(u, formato(u));
    } else {
        const RigaGrezza r(tutte, st);
        while (tutte.next()) {
            const QString u = vista(r).testo(cUdm);
            if (!formati.contains(u)) formati.insert(u, formato(u));
        }
    }
    const QHash<QString, QString>& noti = formati;
    auto cerca = [&noti](const QString& unita) { return noti.value(unita); };
    std::vector<std::unique_ptr<db::RawRows>> fette;
    for (int f = 0; f < fili; ++f)
        fette.push_back(std::make_unique<db::RawRows>(st));
    // Each thread makes its slice's rows in their places in `out`, the rows
    // left out leaving the slice's end empty: moving a million rows into
    // place afterwards would be one thread's work again.
    const size_t base = out.size();
    riserva(out, base + static_cast<size_t>(n));
    out.resize(base + static_cast<size_t>(n));
    righeInFette(fili, static_cast<size_t>(n), out, base, [&](int f, size_t da, size_t a, RigaOrdine* dove) {
        db::RawRows& grezze = *fette[static_cast<size_t>(f)];
        for (size_t k = 0; k < da; ++k)
            grezze.next();
        Righe righe(p, cerca);
        const RigaGrezza r(grezze, st);
        size_t fatto = 0;
        for (size_t k = da; k < a && grezze.next(); ++k)
            if (righe.fai(vista(r), dove[fatto])) ++fatto;
        return fatto;
    });
    return true;
}

const RigaGrezza& stessaRiga(const RigaGrezza& r) { return r; }

// Reads the statement's rows into `out`, from the engine's own rows where it
// can, else from the driver's values; a read that fails on the way runs again
// through a recordset, which raises the failure.
void leggiProposta(db::Connection& conn, const QString& sql, const QVariantList& valori,
                   const ParametriProposta& p, std::function<QString(const QString&)> formato,
                   std::vector<RigaOrdine>& out) {
    Righe righe(p, formato);
    {
        db::CachedStatement st = conn.runRead(sql, valori);
        if (righeInParallelo(st, p, formato, out, stessaRiga)) return;
        db::RawRows grezze(st);
        if (grezze.valid()) {
            if (grezze.count() > 0) riserva(out, out.size() + static_cast<size_t>(grezze.count()));
            const RigaGrezza r(grezze, st);
            while (grezze.next())
                righe.aggiungi(r, out);
            if (!grezze.failed()) return;
        } else if (st->isSelect()) {
            QSqlQuery& q = st.query();
            const RigaDiValori r([&q](int c) { return q.value(c); });
            while (q.next())
                righe.aggiungi(r, out);
            if (!q.lastError().isValid()) return;
        }
        out.clear();
        conn.clearErrors();
    }
    db::Recordset rs;
    rs.open(sql, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, valori);
    const RigaDiValori r([&rs](int c) { return rs.value(c); });
    for (; !rs.eof(); rs.moveNext())
        righe.aggiungi(r, out);
    rs.close();
}

// The file engine's case-blind texts fold the ASCII letters only.
void piegaAscii(std::string_view t, std::string& out) {
    out.assign(t);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Appends a text of the file engine to a key in a form whose bytes compare as
// the engine orders its case-blind texts: a null before every text, a text
// folded, a shorter one before those it begins.
void aggiungiChiave(std::string& chiave, bool nullo, std::string_view t) {
    if (nullo) {
        chiave += '\0';
        return;
    }
    chiave += '\1';
    const size_t da = chiave.size();
    if (std::memchr(t.data(), '\0', t.size()) == nullptr) {
        chiave.append(t);
    } else {
        for (const char c : t)
            if (c == '\0')
                chiave.append("\0\xff", 2);
            else
                chiave += c;
    }
    for (size_t i = da; i < chiave.size(); ++i)
        if (chiave[i] >= 'A' && chiave[i] <= 'Z') chiave[i] = static_cast<char>(chiave[i] - 'A' + 'a');
    chiave.append("\0\0", 2);
}

// The part of a key that aggiungiChiave added for the column.
std::string_view parteChiave(std::string_view chiave, int colonna) {
    size_t da = 0;
    for (int c = 0;; ++c) {
        size_t a = da + 1;
        if (chiave[da] != '\0')
            for (;; a += 2) {
                a = chiave.find('\0', a);
                if (chiave[a + 1] == '\0') break;
            }
        if (c == colonna) return chiave.substr(da, chiave[da] == '\0' ? 1 : a + 2 - da);
        da = chiave[da] == '\0' ? da + 1 : a + 2;
    }
}

// The whole shop's buffers are each a great many pages written once, and a
// page the process touches for the first time costs the kernel a fault:
// where the system allows, a large buffer takes pages of 2 MB, a fault for
// 512 of the ordinary ones.
// Room for n elements, in pages as above: the new room is advised before
// the elements move in.
template <typename V> void riserva(V& v, size_t n) {
    if (n <= v.capacity()) return;
    V nuovo;
    nuovo.reserve(n);
    pagine_grandi::consiglia(nuovo.data(), nuovo.capacity() * sizeof(*nuovo.data()));
    if constexpr (std::is_same_v<V, std::string>)
        nuovo.append(v);
    else
        nuovo.insert(nuovo.end(), std::make_move_iterator(v.begin()), std::make_move_iterator(v.end()));
    v.swap(nuovo);
}

// Room for `altri` more, doubling as the container would.
template <typename V> void cresci(V& v, size_t altri) {
    if (v.size() + altri > v.capacity())
        riserva(v, std::max({v.capacity() * 2, v.size() + altri, size_t(1024)}));
}

struct HashTesto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// An index of entries by keys kept elsewhere, in one flat table: a million
// entries of nodes of their own would cost more in memory than the work.
class IndiceChiavi {
public:
    // The entry with the key (`uguale` tells whether an entry has it), or
    // -1.
    template <typename Uguale> int64_t trova(size_t hash, Uguale uguale) const {
        if (m_slot.empty()) return -1;
        for (size_t i = hash & m_maschera;; i = (i + 1) & m_maschera) {
            const Slot& s = m_slot[i];
            if (s.voce == 0) return -1;
            if (s.hash == static_cast<uint32_t>(hash) && uguale(s.voce - 1)) return s.voce - 1;
        }
    }
    // Asks the memory for the slot where a search for the hash begins.
    void anticipa(size_t hash) const {
        if (!m_slot.empty()) __builtin_prefetch(&m_slot[hash & m_maschera]);
    }
    void aggiungi(size_t hash, uint32_t voce) {
        if ((m_voci + 1) * 2 > m_slot.size()) cresci();
        for (size_t i = hash & m_maschera;; i = (i + 1) & m_maschera)
            if (m_slot[i].voce == 0) {
                m_slot[i] = Slot{static_cast<uint32_t>(hash), voce + 1};
                ++m_voci;
                return;
            }
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t voce = 0; // the entry + 1; 0: free
    };
    void cresci() {
        const size_t posti = std::max<size_t>(m_slot.size() * 2, 1024);
        std::vector<Slot> vecchi;
        riserva(vecchi, posti);
        vecchi.resize(posti);
        vecchi.swap(m_slot);
        m_maschera = m_slot.size() - 1;
        for (const Slot& s : vecchi)
            if (s.voce != 0)
                for (size_t i = s.hash & m_maschera;; i = (i + 1) & m_maschera)
                    if (m_slot[i].voce == 0) {
                        m_slot[i] = s;
                        break;
                    }
    }
    std::vector<Slot> m_slot;
    size_t m_maschera = 0;
    size_t m_voci = 0;
};

size_t hashTesto(std::string_view t) {
    return std::hash<std::string_view>{}(t);
}

// Takes a batch's rows in order, asking the memory for the index slots of
// the rows a little ahead while each is looked up: most rows find a slot far
// from the last.
template <typename Riga, typename Fai>
void conAnticipo(const std::vector<Riga>& righe, const IndiceChiavi& indice, Fai fai) {
    constexpr size_t kAvanti = 8;
    for (size_t r = 0; r < righe.size() && r < kAvanti; ++r)
        indice.anticipa(righe[r].hash);
    for (size_t r = 0; r < righe.size(); ++r) {
        if (r + kAvanti < righe.size()) indice.anticipa(righe[r + kAvanti].hash);
        fai(righe[r]);
    }
}

// The rows of a batch handed from a read to the thread that takes them:
// fewer where the rows to a thread are set fewer (the tests' small batches).
size_t righePerLotto() {
    return std::clamp<size_t>(static_cast<size_t>(std::max(gRighePerFiloProposta, 1)), 1, 4096);
}

// A batch of the whole shop's sold rows between their read and their
// grouping: each row's key, then its four texts, in `byte`.
struct LottoVenduti {
    struct Riga {
        size_t inizio = 0;   // where its key begins in `byte`
        size_t hash = 0;     // the key's
        uint32_t chiave = 0; // the key's length
        uint32_t codice = 0; // the length of the key's part of the code
        std::array<uint32_t, 4> testi{};
        double quantita = 0;
        bool sommata = false; // the quantity is not null
    };
    std::string byte;
    std::vector<Riga> righe;
    void clear() {
        byte.clear();
        righe.clear();
    }
};

// Two stages on two threads: fai(lotto) fills a batch on the caller's
// thread (false once nothing follows it), usa(lotto) takes the batches on
// a thread of its own in the same order. A few batches go round, so that
// each stage waits for the other only when it is that far ahead. Where the
// system refuses the thread both run here, one batch after the other. A
// failure of either stops both and is raised here.
template <typename Lotto, typename Fai, typename Usa> void inCatena(Fai fai, Usa usa) {
    std::array<Lotto, 3> lotti;
    std::mutex guardia;
    std::condition_variable cambiato;
    std::deque<Lotto*> pieni, vuoti;
    for (Lotto& l : lotti)
        vuoti.push_back(&l);
    bool finito = false, fermo = false;
    std::exception_ptr errore;
    auto lavora = [&] {
        for (;;) {
            Lotto* l = nullptr;
            {
                std::unique_lock blocco(guardia);
                cambiato.wait(blocco, [&] { return !pieni.empty() || finito; });
                if (pieni.empty()) return;
                l = pieni.front();
                pieni.pop_front();
            }
            try {
                usa(*l);
            } catch (...) {
                const std::lock_guard blocco(guardia);
                errore = std::current_exception();
                fermo = true;
                cambiato.notify_all();
                return;
            }
            l->clear();
            const std::lock_guard blocco(guardia);
            vuoti.push_back(l);
            cambiato.notify_all();
        }
    };
    std::jthread filo;
    try {
        filo = std::jthread(lavora);
    } catch (const std::system_error&) {
        Lotto& l = lotti[0];
        for (bool segue = true; segue; l.clear()) {
            segue = fai(l);
            usa(l);
        }
        return;
    }
    // Whatever ends the reading, the thread ends with it.
    struct Fine {
        std::mutex& guardia;
        std::condition_variable& cambiato;
        bool& finito;
        std::jthread& filo;
        ~Fine() {
            {
                const std::lock_guard blocco(guardia);
                finito = true;
            }
            cambiato.notify_all();
            if (filo.joinable()) filo.join();
        }
    };
    {
        const Fine fine{guardia, cambiato, finito, filo};
        for (bool segue = true; segue;) {
            Lotto* l = nullptr;
            {
                std::unique_lock blocco(guardia);
                cambiato.wait(blocco, [&] { return !vuoti.empty() || fermo; });
                if (fermo) break;
                l = vuoti.front();
                vuoti.pop_front();
            }
            segue = fai(*l);
            {
                const std::lock_guard blocco(guardia);
                pieni.push_back(l);
            }
            cambiato.notify_all();
        }
    }
    if (errore) std::rethrow_exception(errore);
}

// A sold group of the whole shop on the file engine.
struct GruppoVenduto {
    size_t inizio = 0;      // where its key begins in the keys' text
    uint32_t lunghezza = 0; // the key's length
    uint32_t codice = 0;    // the length of the key's part of the code
    // The lengths of its code, variants and description, kept as UTF-8
    // after the key: as the group's first row in the table's order spells
    // them, as the engine's own grouping shows them. They become strings
    // only for the groups shown.
    std::array<uint32_t, 4> testi{};
    double somma = 0;
    int articolo = -1;
    bool sommato = false;
};

// The figures of an article the groups name.
struct ArticoloGruppo {
    Currency costo;
    uint32_t udm = 0; // its place among the units
    double rapporto = 0;
};

// A batch of the catalogue's rows between their read and their lookup among
// the groups' codes: each code's key in `byte`. The cost stays the engine's
// value: only an article that some group names needs it as an amount.
struct LottoArticoli {
    struct Riga {
        size_t inizio = 0;
        size_t hash = 0;
        uint32_t chiave = 0;
        QVariant costo;
        QString udm;
        double rapporto = 0;
    };
    std::string byte;
    std::vector<Riga> righe;
    void clear() {
        byte.clear();
        righe.clear();
    }
};

// A group's row as Righe reads it, by the proposal's columns.
class RigaGruppo {
public:
    RigaGruppo(const GruppoVenduto& g, const std::array<QString, 4>& t, const ArticoloGruppo* a,
               const QString& udm, const QString& des1, const QString& des2)
        : m_g(g), m_t(t), m_a(a), m_udm(udm), m_des1(des1), m_des2(des2) {}
    QString testo(int c) const {
        switch (c) {
        case cCodice: return m_t[0];
        case cSpec1: return m_t[1];
        case cSpec2: return m_t[2];
        case cDescrizione: return m_t[3];
        case cUdm: return m_a ? m_udm : QStringLiteral("");
        case cDes1: return m_des1;
        case cDes2: return m_des2;
        default: return QStringLiteral("");
        }
    }
    double numero(int c) const {
        if (c == cQua) return m_g.somma;
        return c == cRel && m_a ? m_a->rapporto : 0.0;
    }
    Currency costo(int) const { return m_a ? m_a->costo : Currency(); }

private:
    const GruppoVenduto& m_g;
    const std::array<QString, 4>& m_t;
    const ArticoloGruppo* m_a;
    const QString& m_udm;
    const QString& m_des1;
    const QString& m_des2;
};

// A text column of the file engine's current row as the driver would give
// it; a value that repeats the one before shares its string.
class TestoColonna {
public:
    QString operator()(const db::CachedStatement& st, int c) {
        const int tipo = st.columnKind(c);
        return (*this)(st, c, tipo, tipo == SQLITE_TEXT ? st.columnText(c) : std::string_view());
    }
    // The same for a column whose kind and text were read already.
    QString operator()(const db::CachedStatement& st, int c, int tipo, std::string_view t) {
        if (tipo == SQLITE_NULL) return QStringLiteral("");
        if (tipo != SQLITE_TEXT) return db::Recordset::textOf(st.column(c));
        return (*this)(t);
    }
    // The same for a text's UTF-8 bytes.
    QString operator()(std::string_view t) {
        if (!m_valido || m_byte != t) {
            m_byte.assign(t);
            m_testo = t.empty() ? QStringLiteral("")
                                : QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
            m_valido = true;
        }
        return m_testo;
    }

private:
    std::string m_byte;
    QString m_testo;
    bool m_valido = false;
};

// The whole shop's sales on the file engine. Its grouping sorts every sold
// row on four case-blind texts and looks up each row's document apart; here
// the qualifying documents are read once into a hash, the rows once in the
// table's order and summed in a hash by their folded texts, and each group's
// article found from one read of the catalogue. The groups, their spelling,
// sums and order are those of the statement it replaces: the order by code,
// variants, cost and description is the one by the four texts, as the cost
// follows from the code. False when a read cannot run on the engine's own
// statements or fails: the statement then runs instead.
bool propostaNegozioFile(db::Connection& conn, const QDateTime& inizio, const ParametriProposta& p,
                         std::function<QString(const QString&)> formato, std::vector<RigaOrdine>& out) {
    // The catalogue's read begins first and stays open to the end, so that
    // every read here sees the same state of the database.
    db::CachedStatement articoli =
        conn.runRead(QStringLiteral("SELECT AR_CODICE, AR_COSTO, AR_UDM_ACQ, AR_UDM_REL FROM ARTICOLI"), {});
    if (!articoli.direct()) return false;
    db::CachedStatement righe = conn.runRead(
        QStringLiteral(
            "SELECT R.RV_CODPV, R.RV_ID, R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE, "
            "R.RV_QUANTITA FROM MOVIMENTI_RIGHE R WHERE R.RV_TIPO IN ('A','M') AND +R.RV_CODART>''"),
        {});
    if (!righe.direct()) return false;
    // The sales documents of the days, by number and store. The stores are
    // few: each is folded once and named by its place in the list. The
    // documents are read in the table's order ("+" keeps the read off the
    // index of store and date, which would fetch each document apart).
    std::vector<std::string> negozi;
    std::string piegato, ultimo;
    int64_t negozioUltimo = -1;
    auto negozioDi = [&](const db::CachedStatement& st, int c, bool aggiungi) -> int64_t {
        const std::string_view t = st.columnText(c);
        if (negozioUltimo >= 0 && t == ultimo) return negozioUltimo;
        piegaAscii(t, piegato);
        auto it = std::find(negozi.begin(), negozi.end(), piegato);
        if (it == negozi.end()) {
            if (!aggiungi) return -1;
            it = negozi.insert(negozi.end(), piegato);
        }
        ultimo.assign(t);
        negozioUltimo = it - negozi.begin();
        return negozioUltimo;
    };
    struct Documento {
        int64_t id;
        int64_t negozio;
    };
    std::vector<Documento> documenti;
    IndiceChiavi perDocumento;
    auto hashDocumento = [](int64_t id) {
        uint64_t h = static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h ^ (h >> 29));
    };
    {
        db::CachedStatement t = conn.runRead(
            QStringLiteral("SELECT T.TV_CODPV, T.TV_ID FROM MOVIMENTI_TESTATE T WHERE T.TV_CAUSALE='VE' AND "
                           "+T.TV_DATDOC>?"),
            {inizio});
        if (!t.direct()) return false;
        while (t.nextRow()) {
            if (t.columnKind(0) == SQLITE_NULL || t.columnKind(1) == SQLITE_NULL) continue;
            cresci(documenti, 1);
            documenti.push_back(Documento{t.columnInteger(1), negozioDi(t, 0, true)});
            perDocumento.aggiungi(hashDocumento(documenti.back().id),
                                  static_cast<uint32_t>(documenti.size() - 1));
        }
        if (t.failed()) return false;
    }
    std::vector<GruppoVenduto> gruppi;
    std::string chiavi; // every group's key and texts, one group after the other
    IndiceChiavi indice;
    auto chiaveDi = [&chiavi, &gruppi](size_t g) {
        return std::string_view(chiavi).substr(gruppi[g].inizio, gruppi[g].lunghezza);
    };
    // The engine's read and the grouping take turns on two threads: this
    // one reads the rows and makes their keys, the other sums them into
    // their groups in the same order, so that each group is spelled and
    // summed as one thread would.
    // A document's rows come one after the other: one lookup serves them.
    int64_t idLetto = 0, negozioLetto = -1;
    bool vendutoLetto = false;
    const size_t righeLotto = righePerLotto();
    auto leggi = [&](LottoVenduti& lotto) {
        while (lotto.righe.size() < righeLotto) {
            if (!righe.nextRow()) return false;
            if (righe.columnKind(0) == SQLITE_NULL || righe.columnKind(1) == SQLITE_NULL) continue;
            const int64_t negozio = negozioDi(righe, 0, false);
            if (negozio < 0) continue;
            const int64_t id = righe.columnInteger(1);
            if (id != idLetto || negozio != negozioLetto) {
                idLetto = id;
                negozioLetto = negozio;
                vendutoLetto = perDocumento.trova(hashDocumento(id), [&](size_t d) {
                    return documenti[d].id == id && documenti[d].negozio == negozio;
                }) >= 0;
            }
            if (!vendutoLetto) continue;
            // Each value is asked of the engine once: a million rows ask often.
            std::array<int, 4> tipo;
            std::array<std::string_view, 4> testo;
            LottoVenduti::Riga riga;
            riga.inizio = lotto.byte.size();
            for (int c = 0; c < 4; ++c) {
                tipo[c] = righe.columnKind(2 + c);
                if (tipo[c] != SQLITE_NULL) testo[c] = righe.columnText(2 + c);
                aggiungiChiave(lotto.byte, tipo[c] == SQLITE_NULL, testo[c]);
                if (c == 0) riga.codice = static_cast<uint32_t>(lotto.byte.size() - riga.inizio);
            }
            riga.chiave = static_cast<uint32_t>(lotto.byte.size() - riga.inizio);
            riga.hash = hashTesto(std::string_view(lotto.byte).substr(riga.inizio, riga.chiave));
            for (int c = 0; c < 4; ++c) {
                const size_t da = lotto.byte.size();
                if (tipo[c] == SQLITE_TEXT) {
                    lotto.byte += testo[c];
                } else if (tipo[c] != SQLITE_NULL) {
                    // A value of another kind as the driver spells it.
                    const QByteArray t = db::Recordset::textOf(righe.column(2 + c)).toUtf8();
                    lotto.byte.append(t.constData(), static_cast<size_t>(t.size()));
                }
                riga.testi[c] = static_cast<uint32_t>(lotto.byte.size() - da);
            }
            riga.sommata = righe.columnKind(6) != SQLITE_NULL;
            if (riga.sommata) riga.quantita = righe.columnDouble(6);
            lotto.righe.push_back(riga);
        }
        return true;
    };
    auto raggruppa = [&](const LottoVenduti& lotto) {
        const std::string_view byte(lotto.byte);
        conAnticipo(lotto.righe, indice, [&](const LottoVenduti::Riga& riga) {
            const std::string_view chiaveRiga = byte.substr(riga.inizio, riga.chiave);
            int64_t g = indice.trova(riga.hash, [&](size_t i) { return chiaveDi(i) == chiaveRiga; });
            if (g < 0) {
                GruppoVenduto nuovo;
                nuovo.inizio = chiavi.size();
                nuovo.lunghezza = riga.chiave;
                nuovo.codice = riga.codice;
                nuovo.testi = riga.testi;
                const size_t tutto =
                    riga.chiave + riga.testi[0] + riga.testi[1] + riga.testi[2] + riga.testi[3];
                cresci(chiavi, tutto);
                chiavi += byte.substr(riga.inizio, tutto);
                g = static_cast<int64_t>(gruppi.size());
                cresci(gruppi, 1);
                gruppi.push_back(nuovo);
                indice.aggiungi(riga.hash, static_cast<uint32_t>(g));
            }
            if (riga.sommata) {
                GruppoVenduto& gruppo = gruppi[static_cast<size_t>(g)];
                gruppo.somma += riga.quantita;
                gruppo.sommato = true;
            }
        });
    };
    inCatena<LottoVenduti>(leggi, raggruppa);
    if (righe.failed()) return false;
    righe.reset();
    indice = IndiceChiavi();
    perDocumento = IndiceChiavi();
    documenti = {};

    // Sorted by the keys' first bytes, kept beside each group as numbers
    // that compare as the bytes do; the whole keys only where those tie.
    struct Posto {
        uint64_t testa[2];
        uint32_t gruppo;
    };
    std::vector<Posto> posti;
    riserva(posti, gruppi.size());
    for (size_t i = 0; i < gruppi.size(); ++i) {
        if (!gruppi[i].sommato || !(gruppi[i].somma > 0)) continue;
        Posto posto{{0, 0}, static_cast<uint32_t>(i)};
        const std::string_view k = chiaveDi(i);
        for (size_t b = 0; b < 16 && b < k.size(); ++b)
            posto.testa[b / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(k[b]))
                                  << (56 - 8 * (b % 8));
        posti.push_back(posto);
    }
    std::sort(posti.begin(), posti.end(), [&](const Posto& x, const Posto& y) {
        if (x.testa[0] != y.testa[0]) return x.testa[0] < y.testa[0];
        if (x.testa[1] != y.testa[1]) return x.testa[1] < y.testa[1];
        return chiaveDi(x.gruppo) < chiaveDi(y.gruppo);
    });
    std::vector<uint32_t> ordine;
    riserva(ordine, posti.size());
    for (const Posto& posto : posti)
        ordine.push_back(posto.gruppo);
    posti = {};

    // The result's rows are made ready on another thread while the reads
    // below run: the kernel makes the pages of a million rows as they are
    // first touched, which kept this thread waiting as long as those reads.
    const size_t base = out.size();
    std::exception_ptr erroreRighe;
    auto preparaRighe = [&out, &erroreRighe, base, n = ordine.size()] {
        try {
            riserva(out, base + n);
            out.resize(base + n);
        } catch (...) {
            erroreRighe = std::current_exception();
        }
    };
    std::jthread righePronte;
    try {
        righePronte = std::jthread(preparaRighe);
    } catch (const std::system_error&) {
        preparaRighe();
    }

    // Each code's first group in the order; the groups of a code follow it.
    auto codiceDi = [&](size_t k) { return chiaveDi(ordine[k]).substr(0, gruppi[ordine[k]].codice); };
    IndiceChiavi perCodice;
    size_t codici = 0;
    for (size_t k = 0; k < ordine.size(); ++k)
        if (k == 0 || codiceDi(k) != codiceDi(k - 1)) {
            perCodice.aggiungi(hashTesto(codiceDi(k)), static_cast<uint32_t>(k));
            ++codici;
        }
    // The variants' captions by their code, in the keys' form, read while
    // the catalogue's read is still open.
    using Didascalie = std::unordered_map<std::string, QString, HashTesto, std::equal_to<>>;
    auto didascalie = [&](const QString& sql, Didascalie& mappa) {
        db::CachedStatement st = conn.runRead(sql, {});
        if (!st.direct()) return false;
        std::string codice;
        TestoColonna testo;
        while (st.nextRow())
            if (st.columnKind(0) == SQLITE_TEXT) {
                codice.clear();
                aggiungiChiave(codice, false, st.columnText(0));
                mappa.emplace(codice, testo(st, 1));
            }
        return !st.failed();
    };
    Didascalie spec1, spec2;
    if (!didascalie(QStringLiteral("SELECT SP1_ID, SP1_DESCRIZIONE FROM SPEC1"), spec1) ||
        !didascalie(QStringLiteral("SELECT SP2_ID, SP2_DESCRIZIONE FROM SPEC2"), spec2))
        return false;
    std::vector<ArticoloGruppo> trovati;
    // The articles' units, each once: the rows made on several threads each
    // take their own copies, rather than all counting the users of one.
    std::vector<QString> unita;
    QHash<QString, uint32_t> postoUnita;
    uint32_t ultimaUnita = 0;
    riserva(trovati, codici);
    {
        // As the sold rows: the catalogue read here, its codes found among
        // the groups' on the other thread, in the catalogue's order.
        TestoColonna udm;
        auto leggiArticoli = [&](LottoArticoli& lotto) {
            while (lotto.righe.size() < righeLotto) {
                if (!articoli.nextRow()) return false;
                if (articoli.columnKind(0) != SQLITE_TEXT) continue;
                LottoArticoli::Riga riga;
                riga.inizio = lotto.byte.size();
                aggiungiChiave(lotto.byte, false, articoli.columnText(0));
                riga.chiave = static_cast<uint32_t>(lotto.byte.size() - riga.inizio);
                riga.hash = hashTesto(std::string_view(lotto.byte).substr(riga.inizio, riga.chiave));
                riga.costo = articoli.column(1);
                riga.udm = udm(articoli, 2);
                riga.rapporto = articoli.columnDouble(3);
                lotto.righe.push_back(std::move(riga));
            }
            return true;
        };
        auto trova = [&](const LottoArticoli& lotto) {
            const std::string_view byte(lotto.byte);
            conAnticipo(lotto.righe, perCodice, [&](const LottoArticoli::Riga& riga) {
                const std::string_view codice = byte.substr(riga.inizio, riga.chiave);
                const int64_t k = perCodice.trova(riga.hash, [&](size_t i) { return codiceDi(i) == codice; });
                if (k < 0) return;
                if (unita.empty() || riga.udm != unita[ultimaUnita]) {
                    auto u = postoUnita.find(riga.udm);
                    if (u == postoUnita.end()) {
                        u = postoUnita.insert(riga.udm, static_cast<uint32_t>(unita.size()));
                        unita.push_back(riga.udm);
                    }
                    ultimaUnita = *u;
                }
                trovati.push_back(
                    ArticoloGruppo{Currency::fromVariant(riga.costo), ultimaUnita, riga.rapporto});
                for (auto i = static_cast<size_t>(k); i < ordine.size() && codiceDi(i) == codice; ++i)
                    gruppi[ordine[i]].articolo = static_cast<int>(trovati.size() - 1);
            });
        };
        inCatena<LottoArticoli>(leggiArticoli, trova);
        if (articoli.failed()) return false;
        articoli.reset();
    }
    const QString vuoto = QStringLiteral("");
    auto didascalia = [&](const Didascalie& mappa, uint32_t g, int c) -> const QString& {
        if (mappa.empty()) return vuoto;
        const auto it = mappa.find(parteChiave(chiaveDi(g), c));
        return it == mappa.end() ? vuoto : it->second;
    };
    // The units' formats read here, once: the connection is this thread's
    // only, and the rows are made on several.
    QHash<QString, QString> formati;
    auto leggiFormato = [&](const QString& unita) {
        if (!formati.contains(unita)) formati.insert(unita, formato(unita));
    };
    for (const QString& u : unita)
        leggiFormato(u);
    for (const uint32_t i : ordine)
        if (gruppi[i].articolo < 0) {
            leggiFormato(vuoto);
            break;
        }
    const QHash<QString, QString>& noti = formati;
    const std::function<QString(const QString&)> cerca = [&noti](const QString& unita) {
        return noti.value(unita);
    };
    const int fili =
        std::min({static_cast<int>(ordine.size() / static_cast<size_t>(std::max(gRighePerFiloProposta, 1))),
                  kFiliProposta, std::max(static_cast<int>(std::thread::hardware_concurrency()), 2)});
    if (righePronte.joinable()) righePronte.join();
    if (erroreRighe) std::rethrow_exception(erroreRighe);
    righeInFette(std::max(fili, 1), ordine.size(), out, base, [&](int, size_t da, size_t a, RigaOrdine* dove) {
        Righe fatte(p, cerca);
        std::vector<QString> unitaFilo;
        for (const QString& u : unita)
            unitaFilo.push_back(QString(u.constData(), u.size()));
        std::array<TestoColonna, 4> testi;
        std::array<QString, 4> testiRiga;
        size_t fatto = 0;
        for (size_t k = da; k < a; ++k) {
            const uint32_t i = ordine[k];
            const GruppoVenduto& g = gruppi[i];
            size_t inizioTesti = g.inizio + g.lunghezza;
            for (int c = 0; c < 4; ++c) {
                testiRiga[c] = testi[c](std::string_view(chiavi).substr(inizioTesti, g.testi[c]));
                inizioTesti += g.testi[c];
            }
            const ArticoloGruppo* articolo =
                g.articolo < 0 ? nullptr : &trovati[static_cast<size_t>(g.articolo)];
            const RigaGruppo r(g, testiRiga, articolo, articolo ? unitaFilo[articolo->udm] : vuoto,
                               didascalia(spec1, i, 1), didascalia(spec2, i, 2));
            if (fatte.fai(r, dove[fatto])) ++fatto;
        }
        return fatto;
    });
    return true;
}

// The articles' cost and units by their folded code, as the server folds it:
// the catalogue's key is case-blind, so each folded code names one article
// at most. A million of them: the codes are kept in one block, the units
// once each.
class Articoli {
public:
    struct Articolo {
        Currency costo;
        double rapporto = 0;
        uint32_t inizio = 0;
        uint32_t lunghezza = 0;
        uint32_t unita = 0;
    };

    void prevedi(size_t n) {
        riserva(m_articoli, n);
        riserva(m_codici, n * 12);
    }
    void aggiungi(std::string_view codice, Currency costo, std::string_view unita, double rapporto) {
        if (m_codici.size() + codice.size() > std::numeric_limits<uint32_t>::max() ||
            m_articoli.size() >= std::numeric_limits<uint32_t>::max() - 1)
            throw std::length_error("articoli");
        m_indice.aggiungi(hashTesto(codice), static_cast<uint32_t>(m_articoli.size()));
        m_articoli.push_back(Articolo{costo, rapporto, static_cast<uint32_t>(m_codici.size()),
                                      static_cast<uint32_t>(codice.size()), indiceUnita(unita)});
        m_codici.append(codice);
    }
    const Articolo* cerca(std::string_view codice) const {
        const int64_t i = m_indice.trova(hashTesto(codice), [&](uint32_t voce) {
            const Articolo& a = m_articoli[voce];
            return std::string_view(m_codici.data() + a.inizio, a.lunghezza) == codice;
        });
        return i < 0 ? nullptr : &m_articoli[static_cast<size_t>(i)];
    }
    const QString& unita(const Articolo& a) const { return m_unita[a.unita]; }
    // Every unit an article names.
    const std::vector<QString>& unita() const { return m_unita; }

private:
    uint32_t indiceUnita(std::string_view unita) {
        if (m_unita.empty() || unita != m_ultimaUnita) {
            auto it = m_indiceUnita.find(unita);
            if (it == m_indiceUnita.end()) {
                it = m_indiceUnita.emplace(std::string(unita), static_cast<uint32_t>(m_unita.size())).first;
                m_unita.push_back(unita.empty()
                                      ? QStringLiteral("")
                                      : QString::fromUtf8(unita.data(), static_cast<qsizetype>(unita.size())));
            }
            m_ultimaUnita.assign(unita);
            m_ultimoIndice = it->second;
        }
        return m_ultimoIndice;
    }

    std::string m_codici;
    std::vector<Articolo> m_articoli;
    IndiceChiavi m_indice;
    std::vector<QString> m_unita;
    std::unordered_map<std::string, uint32_t, HashTesto, std::equal_to<>> m_indiceUnita;
    std::string m_ultimaUnita;
    uint32_t m_ultimoIndice = 0;
};

// The columns of the grouping read without the articles: the folded code
// after the quantity, then the variants' captions.
enum ColonnaSenzaArticolo { sPiegato = 5, sDes1, sDes2 };

// A group of that read beside its article: the article's columns as the
// catalogue's join gave them, a group with no article as its nulls.
class RigaConArticolo {
public:
    RigaConArticolo(const RigaGrezza& r, const Articoli& articoli)
        : m_r(r), m_articoli(articoli), m_a(articoli.cerca(r.byte(sPiegato))) {}
    QString testo(int c) const {
        switch (c) {
        case cUdm: return m_a ? m_articoli.unita(*m_a) : QStringLiteral("");
        case cDes1: return m_r.testo(sDes1);
        case cDes2: return m_r.testo(sDes2);
        default: return m_r.testo(c);
        }
    }
    double numero(int c) const {
        if (c == cRel) return m_a ? m_a->rapporto : 0.0;
        return m_r.numero(c);
    }
    Currency costo(int) const { return m_a ? m_a->costo : Currency(); }

private:
    const RigaGrezza& m_r;
    const Articoli& m_articoli;
    const Articoli::Articolo* m_a;
};

// Opens a read-only transaction on `conn` that sees the exported snapshot
// `foto` and nothing else.
void apriFotografia(db::Connection& conn, const QString& foto) {
    conn.execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    conn.execute(QStringLiteral("SET TRANSACTION SNAPSHOT '%1'").arg(foto));
}

// Reads every article seen by the exported snapshot `foto`, on a connection
// of its own to the database `stringa` names: a read-only transaction that
// takes the snapshot before anything else. Stops early, with what it read
// incomplete, once `ferma` is set. Raises any failure.
void leggiArticoli(const QString& stringa, const QString& foto, const std::atomic<bool>& ferma,
                   Articoli& articoli) {
    db::Connection seconda;
    seconda.open(stringa);
    if (seconda.engine() != db::Engine::PostgreSQL) throw std::runtime_error("engine");
    apriFotografia(seconda, foto);
    if (ferma) return;
    {
        db::CachedStatement st = seconda.runRead(
            QStringLiteral("SELECT lower(AR_CODICE::text), AR_COSTO, AR_UDM_ACQ::text, AR_UDM_REL FROM ARTICOLI"),
            {});
        db::RawRows righe(st);
        if (!righe.valid() || righe.count() < 0) throw std::runtime_error("rows");
        articoli.prevedi(static_cast<size_t>(righe.count()));
        const RigaGrezza r(righe, st);
        for (int n = 0; righe.next(); ++n) {
            if ((n & 0xFFFF) == 0 && ferma) return;
            articoli.aggiungi(r.byte(0), r.costo(1), r.byte(2), r.numero(3));
        }
    }
    seconda.execute(QStringLiteral("COMMIT"));
}

// The server's SET LOCAL settings of a whole shop's read.
void impostaLettura(db::Connection& conn) {
    // Compiling the statement to machine code costs more than it saves
    // on a read that runs once; a year of rows is worth the server's
    // parallel workers, as many as it allows, whatever they cost to start.
    // Four rather than the usual two take a fifth or more off the read
    // for a few per cent more of the server's time; the server never
    // starts more than its own limit leaves free.
    for (const char* impostazione :
         {"SET LOCAL work_mem = '256MB'", "SET LOCAL jit = off", "SET LOCAL parallel_setup_cost = 0",
          "SET LOCAL parallel_tuple_cost = 0", "SET LOCAL enable_hashagg = off",
          "SET LOCAL max_parallel_workers_per_gather = 4"}) {
        try {
            conn.execute(QString::fromLatin1(impostazione));
        } catch (const RuntimeError&) {
            // A server that refuses the setting runs the read as it is.
            conn.clearErrors();
        }
    }
}

// A whole shop's grouping without the articles in two halves: the statements
// of the groups before a folded code and of those from it on (the code bound
// after the grouping's own values), and the order the codes compare in.
struct Meta {
    std::vector<QString> istruzioni;
    QString ordine;
};

// The sold rows of a sample taken, in per cent of the table's pages, to
// find where a whole shop's grouping splits in two; a sample with fewer
// rows leaves it whole: a second connection is not worth it to so few.
constexpr const char* kCampioneMeta = "0.5";
constexpr int kRigheCampioneMeta = 1000;

// The folded code a whole shop's grouping splits at: the middle one of a
// sample of the sold rows, in the order of the result. None where the
// sample is too small.
std::optional<QString> puntoMeta(db::Connection& conn, const QString& ordine) {
    if (!gPuntoMetaProposta.isEmpty()) return gPuntoMetaProposta;
    const QVariant punto = conn.scalar(
        QStringLiteral("SELECT CASE WHEN count(*)>=%1 THEN percentile_disc(0.5) WITHIN GROUP (ORDER BY "
                       "lower(RV_CODART::text)%2) END FROM MOVIMENTI_RIGHE TABLESAMPLE SYSTEM (%3) WHERE "
                       "RV_CODART::text>''")
            .arg(kRigheCampioneMeta)
            .arg(ordine, QLatin1String(kCampioneMeta)));
    if (punto.isNull()) return std::nullopt;
    return punto.toString();
}

// The second half of a whole shop's groups, read on a connection of its own
// on a thread of its own, from the snapshot of the first. A connection
// belongs to the thread that opens it, so the thread keeps it, and the rows
// it holds, until the caller has made its rows from them.
class SecondaMeta {
public:
    SecondaMeta() = default;
    SecondaMeta(const SecondaMeta&) = delete;
    SecondaMeta& operator=(const SecondaMeta&) = delete;
    ~SecondaMeta() { chiudi(); }

    // Starts the read; its failure cancels the first half's read through
    // `annullaPrima`. Raises std::system_error when there is no thread.
    void avvia(const QString& stringa, const QString& foto, const QString& sql, const QVariantList& valori,
               std::shared_ptr<db::ServerCancel> annullaPrima) {
        m_filo = std::jthread([this, stringa, foto, sql, valori, annullaPrima] {
            try {
                db::Connection seconda;
                seconda.open(stringa);
                if (seconda.engine() != db::Engine::PostgreSQL) throw std::runtime_error("engine");
                {
                    std::lock_guard<std::mutex> l(m_mutex);
                    m_annulla = std::make_unique<db::ServerCancel>(seconda);
                    if (m_ferma) throw std::runtime_error("stopped");
                }
                apriFotografia(seconda, foto);
                impostaLettura(seconda);
                db::CachedStatement st = seconda.runRead(sql, valori);
                seconda.execute(QStringLiteral("COMMIT"));
                std::unique_lock<std::mutex> l(m_mutex);
                m_righe = &st;
                m_pronta = true;
                m_cambio.notify_all();
                m_cambio.wait(l, [this] { return m_ferma; });
                m_righe = nullptr;
                m_annulla.reset();
                return;
            } catch (...) {
                annullaPrima->cancel();
            }
            std::lock_guard<std::mutex> l(m_mutex);
            m_annulla.reset();
            m_pronta = true;
            m_cambio.notify_all();
        });
    }
    // The rows of the half once read; null when the read failed.
    db::CachedStatement* righe() {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cambio.wait(l, [this] { return m_pronta; });
        return m_righe;
    }
    // The rows are no longer needed: a read still running is cancelled, and
    // the thread closes its connection and ends.
    void chiudi() {
        if (!m_filo.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_ferma = true;
            if (m_annulla && !m_pronta) m_annulla->cancel();
            m_cambio.notify_all();
        }
        m_filo.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cambio;
    bool m_pronta = false;
    bool m_ferma = false;
    db::CachedStatement* m_righe = nullptr;
    std::unique_ptr<db::ServerCancel> m_annulla;
    std::jthread m_filo;
};

// The whole shop on the server with the articles read apart: the grouping
// statement `sql` returns each group's folded code instead of its article's
// columns, and a second connection reads the whole catalogue meanwhile, from
// the same snapshot; each group then finds its article as its row is made.
// Joining a million groups to their articles in the server's parallel
// workers cost it a third of the read (a probe of a large hash for every
// sold row). Where the sold rows are many, the grouping runs in its two
// halves, `meta`, the second on a third connection from the same snapshot:
// one process merges and sums all the groups of a statement, and that is
// the longest part of the read. False, with `out` and the connection as
// they were, when any of it fails: the caller then reads the one statement
// with the join.
bool propostaNegozioServer(db::Connection& conn, const QString& sql, const Meta& meta, const QVariantList& valori,
                           const ParametriProposta& p, const std::function<QString(const QString&)>& formato,
                           std::vector<RigaOrdine>& out) {
    const size_t base = out.size();
    Articoli articoli;
    std::atomic<bool> ferma{false};
    std::atomic<bool> fallita{false};
    std::jthread filo;
    SecondaMeta seconda;
    // The transaction is the server's own, opened as the snapshot needs it:
    // the connection's transactions open with the server's default level,
    // and keep every statement apart by a savepoint, where the level can no
    // longer be set. Nothing but the reads below runs in it.
    bool aperta = false;
    try {
        conn.execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        aperta = true;
        impostaLettura(conn);
        const QString foto = conn.scalar(QStringLiteral("SELECT pg_export_snapshot()")).toString();
        static const QRegularExpression nome(QStringLiteral("^[0-9A-Fa-f-]+$"));
        if (!nome.match(foto).hasMatch()) throw db::DbError(db::adoerr::ProviderFailure, foto);
        if (gDopoFotografiaProposta) gDopoFotografiaProposta();
        const QString stringa =
            gConnessioneArticoliProposta.isEmpty() ? conn.connectionString() : gConnessioneArticoliProposta;
        // A failed read of the articles or of the second half stops the
        // first at once: its rows would not be used.
        auto annulla = std::make_shared<db::ServerCancel>(conn);
        filo = std::jthread([&, stringa, foto, annulla] {
            try {
                leggiArticoli(stringa, foto, ferma, articoli);
            } catch (...) {
                fallita = true;
                annulla->cancel();
            }
        });
        const std::optional<QString> punto =
            meta.istruzioni.size() == 2 ? puntoMeta(conn, meta.ordine) : std::nullopt;
        QVariantList valoriMeta = valori;
        if (punto) {
            valoriMeta << *punto;
            seconda.avvia(stringa, foto, meta.istruzioni[1], valoriMeta, annulla);
        }
        if (fallita) throw db::DbError(db::adoerr::ProviderFailure, QStringLiteral("ARTICOLI"));
        db::CachedStatement st = punto ? conn.runRead(meta.istruzioni[0], valoriMeta) : conn.runRead(sql, valori);
        filo.join();
        if (fallita) throw db::DbError(db::adoerr::ProviderFailure, QStringLiteral("ARTICOLI"));
        std::vector<db::CachedStatement*> parti{&st};
        if (punto) {
            db::CachedStatement* altra = seconda.righe();
            if (!altra) throw db::DbError(db::adoerr::ProviderFailure, QStringLiteral("MOVIMENTI_RIGHE"));
            parti.push_back(altra);
        }
        // The rows are all here: the snapshot is no longer needed.
        conn.execute(QStringLiteral("COMMIT"));
        aperta = false;
        auto vista = [&articoli](const RigaGrezza& r) { return RigaConArticolo(r, articoli); };
        std::vector<QString> unita = articoli.unita();
        unita.push_back(QStringLiteral("")); // of the groups without an article
        for (db::CachedStatement* parte : parti) {
            if (righeInParallelo(*parte, p, formato, out, vista, &unita)) continue;
            db::RawRows grezze(*parte);
            if (!grezze.valid() || parte->direct()) {
                out.resize(base);
                return false;
            }
            if (grezze.count() > 0) riserva(out, out.size() + static_cast<size_t>(grezze.count()));
            Righe righe(p, formato);
            const RigaGrezza r(grezze, *parte);
            while (grezze.next())
                righe.aggiungi(vista(r), out);
        }
        return true;
    } catch (const std::system_error&) {
        // No thread to read the articles or the second half.
    } catch (const RuntimeError&) {
    }
    ferma = true;
    if (filo.joinable()) filo.join();
    seconda.chiudi();
    // The second try is for a cancel that reached the first instead of the
    // grouping.
    for (int volta = 0; aperta && volta < 2; ++volta) {
        try {
            conn.execute(QStringLiteral("ROLLBACK"));
            aperta = false;
        } catch (const RuntimeError&) {
        }
    }
    out.resize(base);
    conn.clearErrors();
    return false;
}

// Whether the server's database orders texts by their bytes, as its "C"
// collation does: the C and POSIX orders, and the code-point order of the
// system's C.UTF-8. A database of another order, or of another provider,
// keeps its own.
bool ordinePerByte(db::Connection& conn) {
    try {
        const QString ordine =
            conn.scalar(QStringLiteral(
                            "SELECT datcollate::text FROM pg_database D WHERE datname=current_database() AND "
                            "COALESCE(to_jsonb(D)->>'datlocprovider', 'c')='c'"))
                .toString();
        return ordine == QLatin1String("C") || ordine == QLatin1String("POSIX") ||
               ordine.compare(QLatin1String("C.UTF-8"), Qt::CaseInsensitive) == 0 ||
               ordine.compare(QLatin1String("C.utf8"), Qt::CaseInsensitive) == 0;
    } catch (const RuntimeError&) {
        conn.clearErrors();
        return false;
    }
}

} // namespace

std::vector<RigaOrdine> proponiOrdine(db::Connection& conn, const ParametriProposta& p) {
    QString filtro;
    QVariantList valoriFiltro;
    if (!p.cat1.trimmed().isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER1=?");
        valoriFiltro << p.cat1.trimmed();
    }
    if (!p.cat2.trimmed().isEmpty()) {
        filtro += QStringLiteral(" AND A.AR_CATMER2=?");
        valoriFiltro << p.cat2.trimmed();
    }
    const QStringList fornitore = p.chiaveFornitore.split(QLatin1Char('|'));
    if (fornitore.size() >= 2) {
        filtro += QStringLiteral(" AND A.AR_CF_CODPV=? AND A.AR_FORNITORE=?");
        valoriFiltro << fornitore[0] << fornitore[1];
    }
    QString sql;
    QString senzaArticoli;
    Meta meta;
    QVariantList valori;
    if (p.regola == RegolaProposta::ScorteMinime) {
        sql =
            QStringLiteral(
                "SELECT M.MG_CODART AS RV_CODART, M.MG_SPECIF1 AS RV_SPECIF1, M.MG_SPECIF2 AS RV_SPECIF2, "
                "A.AR_DESCRIZIONE AS RV_DESCRIZIONE, COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+"
                "COALESCE(M.MG_Q_IMP,0) AS QUA, A.AR_COSTO, A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, "
                "S2.SP2_DESCRIZIONE FROM MAGAZZINO M INNER JOIN ARTICOLI A ON A.AR_CODICE=M.MG_CODART "
                "LEFT JOIN SPEC1 S1 ON S1.SP1_ID=M.MG_SPECIF1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=M.MG_SPECIF2 "
                "WHERE M.MG_CODPV=? AND "
                "COALESCE(M.MG_SC_MIN,0)-COALESCE(M.MG_Q_ESI,0)+COALESCE(M.MG_Q_IMP,0)>0") +
            filtro + QStringLiteral(" ORDER BY M.MG_CODART, M.MG_SPECIF1, M.MG_SPECIF2, M.MG_NUMMAG");
        valori << gCodPV << valoriFiltro;
    } else {
        const QDate inizio = Clock::today().addDays(-giorniProposta(p.giorni));
        // The whole shop's rows are read in the table's order: through the
        // article index the file engine would fetch each row apart ("+"
        // keeps it off that index and keeps the column's comparison).
        const QString codice = filtro.isEmpty() && conn.engine() == db::Engine::SQLite
                                   ? QStringLiteral("+R.RV_CODART")
                                   : QStringLiteral("R.RV_CODART");
        const QString venduto =
            QStringLiteral(
                " AND R.RV_TIPO IN ('A','M') AND %1>'' AND EXISTS (SELECT 1 FROM MOVIMENTI_TESTATE T WHERE "
                "T.TV_CODPV=R.RV_CODPV AND T.TV_ID=R.RV_ID AND T.TV_CAUSALE='VE' AND T.TV_DATDOC>?)")
                .arg(codice);
        if (filtro.isEmpty() && conn.engine() == db::Engine::PostgreSQL) {
            // The whole shop on the server: its case-blind type folds both
            // texts at every comparison, and a year of rows filtered, joined,
            // grouped and sorted on it spends most of the time folding. Here
            // each text is folded once and compared plainly: the kinds in
            // both cases, the store and code folded, the groups on folded
            // texts, which also give the order. A group spelled in more than
            // one way shows, text by text, the spelling that comes first byte
            // by byte. A row finds its document by number, and folds the two
            // stores only when they are not spelled alike.
            // The server's parallel workers do all that can be done row by
            // row: each row finds its variants (and, in the statement that
            // joins them, its article by the folded code: the catalogue's key
            // is case-blind, so a group's rows all find the same one), and
            // the workers sort their rows on the folded texts. One process
            // then only merges them and sums each group, in the order of the
            // result: nothing is sorted after the groups, and the rows reach
            // the program as they are summed. A database whose texts sort by their bytes has them
            // sorted so, which is the same order without the cost of its
            // comparison.
            // The quantities are summed in double precision, as the file
            // engine sums them: the order the rows come in, which the
            // server's parallel workers change, then stays far below the
            // single-precision quantity shown.
            // The server's folding costs as much on an empty text (most
            // variants) as on a code: an empty one is taken as it is.
            auto piegato = [](const char* colonna) {
                return QStringLiteral("CASE WHEN R.%1::text='' THEN '' ELSE lower(R.%1::text) END")
                    .arg(QLatin1String(colonna));
            };
            const QString ordine = ordinePerByte(conn) ? QStringLiteral(" COLLATE \"C\"") : QString();
            const QString chiavi =
                QStringLiteral("lower(R.RV_CODART::text)%1, %2%1, %3%1, %4%1")
                    .arg(ordine, piegato("RV_SPECIF1"), piegato("RV_SPECIF2"), piegato("RV_DESCRIZIONE"));
            // The same grouping without the articles gives each group's
            // folded code in their place (see propostaNegozioServer).
            auto raggruppa = [&](const QString& articolo, const QString& join, const QString& gruppi,
                                 const QString& parte = QString()) {
                return QStringLiteral(
                           "SELECT MIN(R.RV_CODART::text COLLATE \"C\"), MIN(R.RV_SPECIF1::text COLLATE \"C\"), "
                           "MIN(R.RV_SPECIF2::text COLLATE \"C\"), MIN(R.RV_DESCRIZIONE::text COLLATE \"C\"), "
                           "SUM(R.RV_QUANTITA::float8), %4, "
                           "S1.SP1_DESCRIZIONE::text COLLATE \"C\", S2.SP2_DESCRIZIONE::text COLLATE \"C\" FROM "
                           "MOVIMENTI_RIGHE R %5LEFT JOIN SPEC1 S1 ON "
                           "lower(S1.SP1_ID::text)=%2 LEFT JOIN SPEC2 S2 ON lower(S2.SP2_ID::text)=%3 "
                           "WHERE R.RV_TIPO::text IN ('A','M','a','m') AND R.RV_CODART::text>'' AND EXISTS "
                           "(SELECT 1 FROM MOVIMENTI_TESTATE T WHERE T.TV_ID=R.RV_ID AND (T.TV_CODPV::text="
                           "R.RV_CODPV::text OR lower(T.TV_CODPV::text)=lower(R.RV_CODPV::text)) AND "
                           "T.TV_CAUSALE='VE' AND T.TV_DATDOC>?)%7 GROUP BY %1, %6 HAVING "
                           "SUM(R.RV_QUANTITA::float8)>0 ORDER BY %1")
                    .arg(chiavi, piegato("RV_SPECIF1"), piegato("RV_SPECIF2"), articolo, join, gruppi, parte);
            };
            sql = raggruppa(QStringLiteral("A.AR_COSTO, A.AR_UDM_ACQ::text COLLATE \"C\", A.AR_UDM_REL"),
                            QStringLiteral("LEFT JOIN ARTICOLI A ON lower(A.AR_CODICE::text)=lower(R.RV_CODART::text) "),
                            QStringLiteral("6, 7, 8, 9, 10"));
            senzaArticoli = raggruppa(QStringLiteral("lower(R.RV_CODART::text)") + ordine, QString(),
                                      QStringLiteral("7, 8"));
            // Its two halves, the groups before a folded code and those from
            // it on, in the order of the result: a group's rows share its
            // folded code, so each falls whole in one half.
            for (const char* confronto : {"<", ">="})
                meta.istruzioni.push_back(raggruppa(
                    QStringLiteral("lower(R.RV_CODART::text)") + ordine, QString(), QStringLiteral("7, 8"),
                    QStringLiteral(" AND lower(R.RV_CODART::text)%1%2CAST(? AS text)")
                        .arg(ordine, QLatin1String(confronto))));
            meta.ordine = ordine;
        } else if (filtro.isEmpty()) {
            // The whole shop: the sold rows are summed by article, variants
            // and description first, and each group then finds its article
            // and variants once, instead of every sold row. The article's
            // figures follow from its code, so the groups are the same.
            sql = QStringLiteral(
                      "SELECT G.RV_CODART, G.RV_SPECIF1, G.RV_SPECIF2, G.RV_DESCRIZIONE, G.QUA, A.AR_COSTO, "
                      "A.AR_UDM_ACQ, A.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE FROM (SELECT "
                      "R.RV_CODART, "
                      "R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE, SUM(R.RV_QUANTITA) AS QUA FROM "
                      "MOVIMENTI_RIGHE R "
                      "WHERE 1=1") +
                  venduto +
                  QStringLiteral(" GROUP BY %1, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE HAVING "
                                 "SUM(R.RV_QUANTITA)>0) G LEFT JOIN ARTICOLI A ON A.AR_CODICE=G.RV_CODART "
                                 "LEFT JOIN SPEC1 S1 ON "
                                 "S1.SP1_ID=G.RV_SPECIF1 LEFT JOIN SPEC2 S2 ON S2.SP2_ID=G.RV_SPECIF2 ORDER "
                                 "BY G.RV_CODART, "
                                 "G.RV_SPECIF1, G.RV_SPECIF2, A.AR_COSTO, G.RV_DESCRIZIONE")
                      .arg(codice);
        } else {
            // With an article filter the sales are reached from the articles
            // it keeps, through the rows' article index, on the server that
            // of the folded codes (the file engine keeps the order of a
            // CROSS JOIN).
            sql = QStringLiteral(
                      "SELECT X.RV_CODART, X.RV_SPECIF1, X.RV_SPECIF2, X.RV_DESCRIZIONE, SUM(X.RV_QUANTITA) "
                      "AS QUA, "
                      "X.AR_COSTO, X.AR_UDM_ACQ, X.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE FROM "
                      "(SELECT "
                      "R.RV_CODART, R.RV_SPECIF1, R.RV_SPECIF2, R.RV_DESCRIZIONE, R.RV_QUANTITA, A.AR_COSTO, "
                      "A.AR_UDM_ACQ, A.AR_UDM_REL FROM ARTICOLI A CROSS JOIN MOVIMENTI_RIGHE R WHERE ") +
                  (conn.engine() == db::Engine::PostgreSQL
                       ? QStringLiteral("R.RV_CODART=A.AR_CODICE AND lower(R.RV_CODART::text) COLLATE \"C\"="
                                        "lower(A.AR_CODICE::text) COLLATE \"C\"")
                       : QStringLiteral("R.RV_CODART=A.AR_CODICE")) +
                  filtro + venduto +
                  QStringLiteral(") X LEFT JOIN SPEC1 S1 ON S1.SP1_ID=X.RV_SPECIF1 LEFT JOIN SPEC2 S2 ON "
                                 "S2.SP2_ID=X.RV_SPECIF2 "
                                 "GROUP BY X.RV_CODART, X.RV_SPECIF1, X.RV_SPECIF2, X.AR_COSTO, "
                                 "X.RV_DESCRIZIONE, X.AR_UDM_ACQ, "
                                 "X.AR_UDM_REL, S1.SP1_DESCRIZIONE, S2.SP2_DESCRIZIONE ORDER BY X.RV_CODART, "
                                 "X.RV_SPECIF1, "
                                 "X.RV_SPECIF2, X.AR_COSTO, X.RV_DESCRIZIONE");
            valori << valoriFiltro;
        }
        valori << QDateTime(inizio, QTime(0, 0));
    }
    // The quantity format of each purchase unit, read once: the unit's
    // format of a thousand tells its grouping and decimals.
    QHash<QString, QString> formati;
    auto formato = [&](const QString& unita) {
        auto it = formati.find(unita);
        if (it == formati.end()) {
            const QString mille = FormatoQuantita(conn, 1000, unita);
            const qsizetype virgola = mille.indexOf(QLatin1Char(','));
            const int decimali = virgola < 0 ? 0 : static_cast<int>(mille.size() - virgola - 1);
            QString f = mille.contains(QLatin1Char('.')) ? QStringLiteral("#,##0") : QStringLiteral("0");
            if (decimali > 0) f += QLatin1Char('.') + QString(decimali, QLatin1Char('0'));
            it = formati.insert(unita, f);
        }
        return *it;
    };
    // The server sorts the whole shop's rows in memory rather than in files,
    // and groups them by that sort, which gives the result's order, not in
    // a hash that would have to be sorted again: the settings last for a
    // transaction of their own.
    std::optional<db::Transaction> memoria;
    if (p.regola == RegolaProposta::Venduto && filtro.isEmpty() && conn.engine() == db::Engine::PostgreSQL &&
        conn.transactionDepth() == 0) {
        if (!senzaArticoli.isEmpty() && gArticoliAParteProposta) {
            std::vector<RigaOrdine> out;
            if (propostaNegozioServer(conn, senzaArticoli, meta, valori, p, formato, out)) return out;
        }
        memoria.emplace(conn);
        impostaLettura(conn);
    }
    std::vector<RigaOrdine> out;
    if (p.regola == RegolaProposta::Venduto && filtro.isEmpty() && conn.engine() == db::Engine::SQLite) {
        const QDateTime inizio(Clock::today().addDays(-giorniProposta(p.giorni)), QTime(0, 0));
        if (propostaNegozioFile(conn, inizio, p, formato, out)) return out;
        out.clear();
        conn.clearErrors();
    }
    leggiProposta(conn, sql, valori, p, formato, out);
    if (memoria) memoria->commit();
    return out;
}

} // namespace bn::ordini
