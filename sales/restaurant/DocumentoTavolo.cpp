#include "sales/restaurant/DocumentoTavolo.h"

#include "base/Clock.h"
#include "base/Globals.h"
#include "base/VbFormat.h"
#include "core/CommonHelpers.h"
#include "core/ProgramState.h"
#include "core/StoreRecord.h"
#include "core/services/AttributiArticolo.h"
#include "core/services/CostiGiacenze.h"
#include "core/services/Iva.h"
#include "core/services/ServiceSupport.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "db/StatementCache.h"
#include "db/TableLocks.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>
#include <string>

#include <sqlite3.h>

namespace bn::ristorante {

namespace {

std::function<void(const char*)>& guasto() {
    static std::function<void(const char*)> g;
    return g;
}

void punto(const char* nome) {
    if (guasto()) guasto()(nome);
}

const QString kRighe = QStringLiteral(
    "SELECT RV_RIGA, RV_TIPO, RV_CODART, RV_QUANTITA, RV_DESCBREVE, RV_DESCRIZIONE, RV_PREZZO, RV_SCONTO, "
    "RV_TOTSCO, RV_PUNTIRIGA, RV_PREZZOLIS, RV_REPARTO, RV_CODPROMO, RV_SCPERC, RV_SPECIF1, RV_SPECIF2, "
    "RV_CODIVA, RV_COSTO, RV_UDM, RV_DB, RV_STATO FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? "
    "AND "
    "RV_ID=? ORDER BY RV_RIGA");

// The header's state, or nullopt when the store has no such open-table
// document.
std::optional<QString> statoTestata(db::Connection& conn, int32_t id) {
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_STATO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                           "TV_TIPODOC='V' AND TV_LETDOC='T'"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, id});
    if (rs.eof()) return std::nullopt;
    return rs.text(QStringLiteral("TV_STATO"));
}

// The row columns a save writes besides the key, in the order of their values.
const char* const kColonneRiga[] = {
    "RV_TIPO",   "RV_CODART",   "RV_QUANTITA",  "RV_DESCBREVE", "RV_DESCRIZIONE", "RV_PREZZO",  "RV_SCONTO",
    "RV_SCPERC", "RV_TOTSCO",   "RV_PUNTIRIGA", "RV_PREZZOLIS", "RV_SPECIF1",     "RV_SPECIF2", "RV_REPARTO",
    "RV_CODIVA", "RV_CODPROMO", "RV_COSTO",     "RV_UDM",       "RV_UMOD",        "RV_DB"};
constexpr int kCodice = 1;  // RV_CODART among them
constexpr int kMomento = 18; // RV_UMOD among them
constexpr int kNumeroColonne = static_cast<int>(std::size(kColonneRiga));
// Where the row read finds each of them (-1: not read), and RV_STATO.
constexpr int kLetturaColonne[kNumeroColonne] = {1,  2,  3,  4,  5,  6,  7,  13, 8, 9,
                                                  10, 14, 15, 11, 16, 12, 17, 18, -1, 19};
constexpr int kLetturaStato = 20;

// A stored row as a save that writes the document again needs it: its
// number, and its values in the order a save writes them.
struct RigaPresente {
    int32_t riga = 0;
    QVariantList valori;
    bool statoVuoto = true;
};

// A value as the fingerprint takes it: its kind and its bytes, so that no
// two different rows give the same sequence.
void impronta(std::string& out, char tipo, const void* dati, qint64 n, bool conLunghezza) {
    out += tipo;
    if (conLunghezza) out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(static_cast<const char*>(dati), static_cast<size_t>(n));
}

void impronta(std::string& out, const QVariant& v) {
    if (v.isNull()) {
        out += 'N';
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        const QString& t = *static_cast<const QString*>(v.constData());
        impronta(out, 'S', t.utf16(), t.size() * 2, true);
        return;
    }
    case QMetaType::Double: impronta(out, 'D', v.constData(), sizeof(double), false); return;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Bool: {
        const qlonglong n = v.toLongLong();
        impronta(out, 'I', &n, sizeof n, false);
        return;
    }
    default: {
        const QString t = v.toString();
        impronta(out, 'T', t.utf16(), t.size() * 2, true);
    }
    }
}

// The same from the embedded engine's own row, without a QVariant.
void impronta(std::string& out, const db::CachedStatement& st, int c) {
    switch (st.columnKind(c)) {
    case SQLITE_NULL: out += 'N'; return;
    case SQLITE_INTEGER: {
        const qlonglong n = st.columnInteger(c);
        impronta(out, 'I', &n, sizeof n, false);
        return;
    }
    case SQLITE_FLOAT: {
        const double d = st.columnDouble(c);
        impronta(out, 'D', &d, sizeof d, false);
        return;
    }
    default: {
        const std::string_view t = st.columnText(c);
        impronta(out, 'U', t.data(), static_cast<qint64>(t.size()), true);
    }
    }
}

// A row's own sum: the dish as the order list shows it and a bill charges
// it, so a row that moved up or down the list, went to the kitchen since, or
// was written again by a later save (its cost, unit and VAT code looked up
// anew, its empty columns filled) is the same row.
QByteArray improntaRiga(const RigaOrdine& r) {
    QByteArray testo;
    for (size_t c = 0; c < 10; ++c) {
        testo += r.col[c].toUtf8();
        testo += '\x1f';
    }
    return QCryptographicHash::hash(testo, QCryptographicHash::Sha1);
}

constexpr int kColonneLette = 21;
using ValoriLetti = std::array<QVariant, kColonneLette>;

// One stored row, read in the order of kRighe: into the list and what a save
// needs of it.
void rigaLetta(DocumentoTavolo& doc, const ValoriLetti& v, bool conRighe, std::vector<RigaPresente>* presenti) {
    if (presenti) {
        RigaPresente p{v[0].toInt(), {}, v[kLetturaStato].isNull()};
        p.valori.reserve(kNumeroColonne);
        for (const int c : kLetturaColonne) p.valori.push_back(c < 0 ? QVariant() : v[static_cast<size_t>(c)]);
        presenti->push_back(std::move(p));
    }
    if (!conRighe) return;
    const auto testo = [&v](int c) { return db::Recordset::textOf(v[static_cast<size_t>(c)]); };
    const auto numero = [&v](int c) {
        const QVariant& x = v[static_cast<size_t>(c)];
        return x.isNull() ? 0.0 : x.toDouble();
    };
    const auto valuta = [&v](int c) {
        return Format(Currency::fromVariant(v[static_cast<size_t>(c)]), gFormatoValuta);
    };
    RigaOrdine r;
    const int32_t d = v[11].isNull() ? -1 : v[11].toInt(); // RV_REPARTO
    r.col[0] = CStr(static_cast<int64_t>(d));
    if (d >= 0) {
        r.col[1] = testo(2);            // RV_CODART
        r.col[2] = CStr(numero(3));     // RV_QUANTITA
        r.col[3] = testo(4);            // RV_DESCBREVE
        r.col[4] = valuta(6);           // RV_PREZZO
        r.col[5] = CStr(numero(7));     // RV_SCONTO
        r.col[6] = valuta(8);           // RV_TOTSCO
        r.col[7] = CStr(numero(9));     // RV_PUNTIRIGA
        r.col[8] = valuta(10);          // RV_PREZZOLIS
        r.col[9] = testo(5);            // RV_DESCRIZIONE
    } else {
        r.col[3] = testo(4);
    }
    if (v[12].toInt() != 0) r.col[10] = QStringLiteral("*"); // RV_CODPROMO
    doc.righe.push_back(std::move(r));
}

// Sums up the stored rows into `doc`; with `conRighe` reads them into its
// list as well, with `presenti` keeps what a save needs of each, and with
// `impronteRighe` (and `conRighe`) each row's own sum.
void leggiRighe(db::Connection& conn, DocumentoTavolo& doc, bool conRighe,
                std::vector<RigaPresente>* presenti, std::vector<QByteArray>* impronteRighe = nullptr) {
    // Every row's values in one buffer, hashed once at the end.
    std::string letti;
    letti.reserve(16384);
    impronta(letti, doc.id);
    impronta(letti, doc.stato);
    ValoriLetti v;
    // The embedded engine's rows are read as they are, without a recordset:
    // a save sums them up again under its locks.
    db::CachedStatement st;
    if (conn.engine() == db::Engine::SQLite) st = conn.runRead(kRighe, {gCodPV, doc.id});
    if (st && st.direct()) {
        while (st.nextRow()) {
            for (int i = 0; i < kColonneLette; ++i) impronta(letti, st, i);
            letti += 'R';
            if (!presenti && !conRighe) continue;
            for (int i = 0; i < kColonneLette; ++i) v[static_cast<size_t>(i)] = st.column(i);
            rigaLetta(doc, v, conRighe, presenti);
            if (impronteRighe && conRighe) impronteRighe->push_back(improntaRiga(doc.righe.back()));
        }
        if (st.failed())
            throw db::DbError(db::adoerr::ProviderFailure, QStringLiteral("Lettura delle righe del tavolo non riuscita"));
    } else {
        st = {};
        db::Recordset rs;
        rs.open(kRighe, conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, doc.id});
        for (; !rs.eof(); rs.moveNext()) {
            for (int i = 0; i < kColonneLette; ++i) v[static_cast<size_t>(i)] = rs.value(i);
            for (int i = 0; i < kColonneLette; ++i) impronta(letti, v[static_cast<size_t>(i)]);
            letti += 'R';
            rigaLetta(doc, v, conRighe, presenti);
            if (impronteRighe && conRighe) impronteRighe->push_back(improntaRiga(doc.righe.back()));
        }
    }
    // Only tells whether anything changed since the window read the table.
    doc.impronta = QCryptographicHash::hash(QByteArrayView(letti.data(), static_cast<qsizetype>(letti.size())),
                                            QCryptographicHash::Blake2b_256);
}

// The stored rows of the last documents this program read, by their
// fingerprint. The fingerprint takes every column the save compares, so a
// save that finds the one its window read finds these very rows, and does
// not read them again under its locks.
class LettureRecenti {
public:
    void ricorda(const QByteArray& impronta, std::vector<RigaPresente> righe, std::vector<RigaOrdine> ordine) {
        QMutexLocker l(&m_mutex);
        std::erase_if(m_voci, [&](const Voce& v) { return v.impronta == impronta; });
        m_voci.insert(m_voci.begin(), Voce{impronta, std::move(righe), std::move(ordine)});
        if (m_voci.size() > 8) m_voci.pop_back();
    }
    std::optional<std::vector<RigaPresente>> ritrova(const QByteArray& impronta) {
        QMutexLocker l(&m_mutex);
        for (const Voce& v : m_voci)
            if (v.impronta == impronta) return v.righe;
        return std::nullopt;
    }
    // The order list as it was read.
    std::optional<std::vector<RigaOrdine>> ordine(const QByteArray& impronta) {
        QMutexLocker l(&m_mutex);
        for (const Voce& v : m_voci)
            if (v.impronta == impronta) return v.ordine;
        return std::nullopt;
    }

private:
    struct Voce {
        QByteArray impronta;
        std::vector<RigaPresente> righe;
        std::vector<RigaOrdine> ordine;
    };
    QMutex m_mutex;
    std::vector<Voce> m_voci;
};

LettureRecenti& lettureRecenti() {
    static LettureRecenti l;
    return l;
}

std::optional<DocumentoTavolo> leggiDocumento(db::Connection& conn, int32_t id, bool conRighe,
                                              std::vector<RigaPresente>* presenti) {
    if (id <= 0) return std::nullopt;
    const std::optional<QString> stato = statoTestata(conn, id);
    if (!stato) return std::nullopt;
    DocumentoTavolo doc;
    doc.id = id;
    doc.stato = *stato;
    leggiRighe(conn, doc, conRighe, presenti);
    return doc;
}

// The id of another open-table document of the table, 0 when none.
int32_t altroDocumento(db::Connection& conn, int32_t tavolo) {
    return conn
        .scalar(
            QStringLiteral("SELECT MIN(TV_ID) FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_TIPODOC='V' AND "
                           "TV_LETDOC='T' AND TV_TAVOLO=?"),
            {gCodPV, NumeroTavolo(tavolo)})
        .toInt();
}

// The header goes first: on the server its delete waits for a save that
// holds it, and the rows' delete that follows then sees every row that save
// wrote. Rows whose header is gone would never be found again.
void elimina(db::Connection& conn, int32_t id) {
    conn.execute(
        QStringLiteral("DELETE FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='V' AND "
                       "TV_LETDOC='T'"),
        {gCodPV, id});
    conn.execute(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"), {gCodPV, id});
}

// Whether another computer holds the bill of the document; a computer found
// gone loses its hold.
bool contoDiAltri(db::Connection& conn, int32_t id) {
    const QString riserva = RiservaConto(id);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM LOCKS WHERE TABELLA=? AND COMPUTER<>?");
    if (conn.scalar(sql, {riserva, db::NomeComputer()}).toLongLong() == 0) return false;
    db::RimuoviBlocchiAbbandonati(conn, {riserva});
    return conn.scalar(sql, {riserva, db::NomeComputer()}).toLongLong() > 0;
}

// The positions in the order of the rows not among the list read before the
// document went: what this terminal added or changed since. The kitchen mark
// does not count.
std::vector<int> senzaRigheLette(const std::vector<RigaOrdine>& righe, std::vector<RigaOrdine> lette) {
    const auto stessa = [](const RigaOrdine& a, const RigaOrdine& b) {
        return std::equal(a.col.begin(), a.col.begin() + 10, b.col.begin());
    };
    std::vector<int> restano;
    bool piatti = false;
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaOrdine& r = righe[i];
        const auto letta = std::find_if(lette.begin(), lette.end(), [&](const RigaOrdine& l) { return stessa(l, r); });
        if (letta != lette.end() && !r.portata()) {
            lette.erase(letta);
            continue;
        }
        restano.push_back(static_cast<int>(i));
        piatti = piatti || !r.portata();
    }
    if (!piatti) return {};
    return restano;
}

std::vector<RigaOrdine> righeAlle(const std::vector<RigaOrdine>& righe, const std::vector<int>& posizioni) {
    std::vector<RigaOrdine> out;
    out.reserve(posizioni.size());
    for (const int i : posizioni) out.push_back(righe[static_cast<size_t>(i)]);
    return out;
}

// The order as the requesting window read it: given, remembered, or
// nothing for a free table; nullopt when it is not known.
std::optional<std::vector<RigaOrdine>> ordineLetto(const RichiestaSalvataggio& richiesta) {
    if (richiesta.id <= 0) return std::vector<RigaOrdine>{};
    if (richiesta.lette) return richiesta.lette;
    return lettureRecenti().ordine(richiesta.letto);
}

// The positions of the rows of an order over a settled bill that are not
// among the settled dishes, with the course headers that head any of them.
// Empty when no dish is left.
std::vector<int> righeDopoIlConto(const std::vector<RigaOrdine>& righe, std::vector<RigaOrdine> saldate) {
    const std::vector<int> nuove = senzaRigheLette(righe, std::move(saldate));
    const auto portata = [&](size_t k) { return righe[static_cast<size_t>(nuove[k])].portata(); };
    std::vector<int> tenute;
    for (size_t k = 0; k < nuove.size(); ++k)
        if (!portata(k) || (k + 1 < nuove.size() && !portata(k + 1))) tenute.push_back(nuove[k]);
    return tenute;
}

// The kitchen marks of a settled bill's dishes, when the order asked is
// that bill with nothing but its marks changed (a course paid before it
// was sent): the bill stays as issued, and a course sent is not sent again.
// True when the marks stored are the order's.
bool segnaInvii(db::Connection& conn, int32_t id, const std::vector<RigaOrdine>& righe,
                const std::vector<RigaOrdine>& saldate, const std::vector<RigaPresente>& presenti) {
    if (righe.size() != saldate.size() || presenti.size() != saldate.size()) return false;
    for (size_t i = 0; i < righe.size(); ++i)
        if (!std::equal(righe[i].col.begin(), righe[i].col.begin() + 10, saldate[i].col.begin())) return false;
    for (size_t i = 0; i < righe.size(); ++i) {
        const bool inviata = righe[i].col[10] == QLatin1String("*");
        if (inviata == (saldate[i].col[10] == QLatin1String("*"))) continue;
        conn.execute(QStringLiteral("UPDATE MOVIMENTI_RIGHE SET RV_CODPROMO=? WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?"),
                     {inviata ? -1 : 0, gCodPV, id, presenti[i].riga});
    }
    return true;
}

} // namespace

std::vector<RigaOrdine> PiattiNonSalvati(const RichiestaSalvataggio& richiesta) {
    std::optional<std::vector<RigaOrdine>> ordine = ordineLetto(richiesta);
    if (!ordine) return {};
    std::vector<RigaOrdine> lette = std::move(*ordine);
    // Course headers stay out: the order stored now has its own.
    std::vector<RigaOrdine> piatti;
    for (const int i : senzaRigheLette(richiesta.righe, std::move(lette)))
        if (!richiesta.righe[static_cast<size_t>(i)].portata()) piatti.push_back(richiesta.righe[static_cast<size_t>(i)]);
    return piatti;
}

std::vector<RigaOrdine> RimettiPiatti(std::vector<RigaOrdine> ora, const RichiestaSalvataggio& richiesta) {
    std::optional<std::vector<RigaOrdine>> lette = ordineLetto(richiesta);
    if (!lette) return ora;
    const std::vector<RigaOrdine>& chieste = richiesta.righe;
    // The dishes to give back, by the course header above them in the order
    // asked (-1: before any course), courses in the order asked.
    std::vector<std::pair<int, std::vector<int>>> portate;
    for (const int i : senzaRigheLette(chieste, std::move(*lette))) {
        if (chieste[static_cast<size_t>(i)].portata()) continue;
        int testa = i - 1;
        while (testa >= 0 && !chieste[static_cast<size_t>(testa)].portata()) --testa;
        if (portate.empty() || portate.back().first != testa) portate.push_back({testa, {}});
        portate.back().second.push_back(i);
    }
    const auto intestazione = [&ora](const QString& nome) -> std::optional<size_t> {
        for (size_t k = ora.size(); k-- > 0;)
            if (ora[k].portata() && ora[k].col[3] == nome) return k;
        return std::nullopt;
    };
    const auto primaIntestazione = [&ora](size_t da) {
        while (da < ora.size() && !ora[da].portata()) ++da;
        return da;
    };
    for (const auto& [testa, piatti] : portate) {
        size_t dove = 0;
        if (testa < 0) {
            dove = primaIntestazione(0);
        } else {
            const RigaOrdine& suaTesta = chieste[static_cast<size_t>(testa)];
            const std::optional<size_t> h = intestazione(suaTesta.col[3]);
            // A dish waiting for its course never goes after that course
            // was sent without it: it waits in a course of its own.
            if (h && (!ora[*h].inviata() || suaTesta.inviata())) {
                dove = primaIntestazione(*h + 1);
            } else {
                RigaOrdine nuova = suaTesta;
                nuova.col[10].clear();
                if (h) {
                    int n = 1;
                    for (const RigaOrdine& r : ora) n += r.portata() ? 1 : 0;
                    nuova.col[3] = nuova.col[9] = QStringLiteral("PORTATA ") + QString::number(n);
                }
                ora.push_back(nuova);
                dove = ora.size();
            }
        }
        for (const int i : piatti)
            ora.insert(ora.begin() + static_cast<std::ptrdiff_t>(dove++), chieste[static_cast<size_t>(i)]);
    }
    return ora;
}

namespace {

// Each department of the list gets its VAT code looked up, so the rows
// never carry one from an earlier save.
std::array<bool, 8> codiciIva(db::Connection& conn, const std::array<bool, 8>& presenti, Reparti& reparti) {
    std::array<bool, 8> trovato{};
    for (int32_t d = 0; d < 8; ++d) {
        reparti[d].CodIva = 0;
        if (!presenti[d]) continue;
        db::Recordset rs;
        rs.open(QStringLiteral("SELECT RP_CODIVA FROM RDC_REPARTI WHERE RP_ID=?"), conn,
                db::cursortype::ForwardOnly, db::locktype::ReadOnly, {d});
        if (rs.eof()) continue;
        reparti[d].CodIva = rs.value(0).toInt();
        trovato[d] = true;
    }
    return trovato;
}

// The header's columns that its indexes hold besides the key.
const char* const kColonneIndicizzate[] = {"TV_DATORA", "TV_DATDOC", "TV_NUMDOC", "TV_TAVOLO"};

// Which of them already hold the values given, compared by the engine as it
// compares what it stores. The embedded engine rewrites the index entries of
// every column an update names, same value or not, and the commit writes
// their pages; the server leaves an index alone when its values stay.
std::array<bool, std::size(kColonneIndicizzate)> giaNellIndice(db::Connection& conn, int32_t id,
                                                                const QVariantList& valori) {
    std::array<bool, std::size(kColonneIndicizzate)> uguali{};
    if (conn.engine() != db::Engine::SQLite) return uguali;
    const QString uguale = QStringLiteral(" IS ?");
    QStringList confronti;
    QVariantList parametri;
    for (size_t i = 0; i < uguali.size(); ++i) {
        confronti << QStringLiteral("CASE WHEN %1%2 THEN 1 ELSE 0 END").arg(QLatin1String(kColonneIndicizzate[i]), uguale);
        parametri << conn.toEngineValue(valori[static_cast<qsizetype>(i)]);
    }
    parametri << gCodPV << id;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT ") + confronti.join(QLatin1Char(',')) +
                QStringLiteral(" FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='V' AND "
                               "TV_LETDOC='T'"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, parametri);
    if (rs.eof()) return uguali;
    for (size_t i = 0; i < uguali.size(); ++i) uguali[i] = rs.value(static_cast<int>(i)).toInt() == 1;
    return uguali;
}

int32_t scriviTestata(db::Connection& conn, const RichiestaSalvataggio& r, const SlotsIva& caselle) {
    const QDateTime adesso = Clock::now();
    QStringList colonne;
    QVariantList valori;
    auto set = [&](const QString& c, const QVariant& v) {
        colonne << c;
        valori << v;
    };
    const QString vuoto = QString(QLatin1String(""));
    set(QStringLiteral("TV_DATORA"), adesso);
    set(QStringLiteral("TV_DATDOC"), QDateTime(adesso.date(), QTime(0, 0)));
    set(QStringLiteral("TV_NUMDOC"), -1);
    set(QStringLiteral("TV_SC_ASS"), -1);
    set(QStringLiteral("TV_CAUSALE"), QStringLiteral("VE"));
    set(QStringLiteral("TV_DESCAU"), QStringLiteral("Vendita"));
    set(QStringLiteral("TV_PAGAMENTO"), vuoto);
    set(QStringLiteral("TV_SPEDIZIONE"), vuoto);
    set(QStringLiteral("TV_ASPETTO"), vuoto);
    set(QStringLiteral("TV_COLLI"), 0);
    set(QStringLiteral("TV_OPERATORE"), gOperatore);
    set(QStringLiteral("TV_TOTMERCE"), QVariant::fromValue(r.totale + r.sconto));
    set(QStringLiteral("TV_SPESETRASPORTO"), 0);
    set(QStringLiteral("TV_SCONTOCASSA"), QVariant::fromValue(-r.sconto));
    set(QStringLiteral("TV_TOTALEDOCUMENTO"), QVariant::fromValue(r.totale));
    for (int n = 0; n < 8; ++n) {
        const SlotIva& s = caselle[n];
        const QString i = QString::number(n);
        set(QStringLiteral("TV_CODIVA") + i, s.codice ? QVariant(*s.codice) : QVariant());
        set(QStringLiteral("TV_DESIVA") + i, s.codice ? QVariant(s.descrizione) : QVariant());
        set(QStringLiteral("TV_ALIVA") + i, s.codice ? QVariant(s.aliquota) : QVariant());
        set(QStringLiteral("TV_TOTAL") + i, s.codice ? QVariant::fromValue(s.totale) : QVariant());
        set(QStringLiteral("TV_TOTIVA") + i, s.codice ? QVariant::fromValue(s.imposta) : QVariant());
    }
    set(QStringLiteral("TV_UMOD"), adesso);
    set(QStringLiteral("TV_TAVOLO"), NumeroTavolo(r.tavolo));
    set(QStringLiteral("TV_STATO"), r.stato.isEmpty() ? QVariant() : QVariant(r.stato));

    if (r.id > 0) {
        QVariantList indicizzati;
        for (const char* c : kColonneIndicizzate) indicizzati << valori[colonne.indexOf(QLatin1String(c))];
        const auto uguali = giaNellIndice(conn, r.id, indicizzati);
        for (size_t i = 0; i < uguali.size(); ++i) {
            if (!uguali[i]) continue;
            const qsizetype at = colonne.indexOf(QLatin1String(kColonneIndicizzate[i]));
            colonne.removeAt(at);
            valori.removeAt(at);
        }
        QStringList assegna;
        for (const QString& c : colonne)
            assegna << c + QStringLiteral("=?");
        valori << gCodPV << r.id;
        conn.executeLater(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET ") + assegna.join(QLatin1Char(',')) +
                         QStringLiteral(" WHERE TV_CODPV=? AND TV_ID=? AND TV_TIPODOC='V' AND TV_LETDOC='T'"),
                     valori);
        return r.id;
    }
    set(QStringLiteral("TV_CODPV"), gCodPV);
    set(QStringLiteral("TV_TIPODOC"), QStringLiteral("V"));
    set(QStringLiteral("TV_LETDOC"), QStringLiteral("T"));
    const QString segni = QStringList(colonne.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return static_cast<int32_t>(conn.insertReturningId(
        QStringLiteral("INSERT INTO MOVIMENTI_TESTATE (") + colonne.join(QLatin1Char(',')) +
            QStringLiteral(") VALUES (") + segni + QLatin1Char(')'),
        QStringLiteral("TV_ID"), valori));
}

struct TestiRighe {
    QString inserisci;
    QString aggiorna;            // every column, the code too
    QString aggiornaSenzaCodice; // the code left as stored
    QString elimina;
};

// A row that is stored again is updated in place rather than deleted and
// inserted: its article code's index entry stays where it is unless the
// code changed, so the commit writes a few pages instead of one a dish.
// The update sets every column of the row, RV_STATO (which the insert
// leaves out) back to its default as well, so the row is what an insert
// would have made.
const TestiRighe& testiRighe() {
    static const TestiRighe t = [] {
        TestiRighe out;
        QStringList colonne;
        QStringList assegna;
        QStringList assegnaSenzaCodice;
        for (int i = 0; i < static_cast<int>(std::size(kColonneRiga)); ++i) {
            const QString c = QLatin1String(kColonneRiga[i]);
            colonne << c;
            assegna << c + QStringLiteral("=?");
            if (i != kCodice) assegnaSenzaCodice << c + QStringLiteral("=?");
        }
        const QString chiave = QStringLiteral(" WHERE RV_CODPV=? AND RV_ID=? AND RV_RIGA=?");
        out.inserisci = QStringLiteral("INSERT INTO MOVIMENTI_RIGHE (RV_CODPV, RV_ID, RV_RIGA, ") +
                        colonne.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (?,?,?") +
                        QStringLiteral(",?").repeated(colonne.size()) + QLatin1Char(')');
        out.aggiorna = QStringLiteral("UPDATE MOVIMENTI_RIGHE SET ") + assegna.join(QLatin1Char(',')) +
                       QStringLiteral(",RV_STATO=NULL") + chiave;
        out.aggiornaSenzaCodice = QStringLiteral("UPDATE MOVIMENTI_RIGHE SET ") +
                                  assegnaSenzaCodice.join(QLatin1Char(',')) + QStringLiteral(",RV_STATO=NULL") +
                                  chiave;
        out.elimina = QStringLiteral("DELETE FROM MOVIMENTI_RIGHE") + chiave;
        return out;
    }();
    return t;
}

// A stored number as a double; the kinds the engines give are read without
// the general conversion.
std::optional<double> numeroLetto(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::Double: return *static_cast<const double*>(v.constData());
    case QMetaType::LongLong: return static_cast<double>(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Int: return static_cast<double>(*static_cast<const int*>(v.constData()));
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}

// Whether a value the save would write is the one stored. Only an exact
// match counts: any doubt writes the row again.
bool stessoValore(const QVariant& nuovo, const QVariant& letto) {
    if (!nuovo.isValid() || letto.isNull()) return !nuovo.isValid() && letto.isNull();
    const int tipo = nuovo.metaType().id();
    if (tipo == QMetaType::QString)
        return letto.metaType().id() == QMetaType::QString &&
               *static_cast<const QString*>(letto.constData()) == *static_cast<const QString*>(nuovo.constData());
    const std::optional<double> d = numeroLetto(letto);
    if (!d) return false;
    if (tipo == qMetaTypeId<Currency>()) return Currency::fromDouble(*d) == *static_cast<const Currency*>(nuovo.constData());
    switch (tipo) {
    case QMetaType::Bool: return (*d != 0) == *static_cast<const bool*>(nuovo.constData());
    case QMetaType::Double: return *d == *static_cast<const double*>(nuovo.constData());
    case QMetaType::Int: return *d == *static_cast<const int*>(nuovo.constData());
    case QMetaType::LongLong: return *d == static_cast<double>(*static_cast<const qlonglong*>(nuovo.constData()));
    case QMetaType::Short: return *d == *static_cast<const short*>(nuovo.constData());
    default: return false;
    }
}

// A stored row that already holds what the order would write, but for its
// time, is left as it is: most saves add a dish or two to a long order.
bool giaScritta(const RigaPresente& p, const QVariantList& valori) {
    if (!p.statoVuoto || p.valori.size() != valori.size()) return false;
    for (int i = 0; i < kNumeroColonne; ++i)
        if (i != kMomento && !stessoValore(valori[i], p.valori[i])) return false;
    return true;
}

// Writes the order as the document's rows. `presenti` are the rows stored
// now: those the order still has are updated, the others deleted.
void scriviRighe(db::Connection& conn, int32_t id, const std::vector<RigaOrdine>& righe, const Reparti& reparti,
                 const std::vector<RigaPresente>& presenti) {
    const TestiRighe& testi = testiRighe();
    const QString vuoto = QString(QLatin1String(""));
    // The time goes into every row: converted once.
    const QVariant adesso = conn.toEngineValue(Clock::now());
    const int32_t ultima = static_cast<int32_t>(righe.size()) * 100;
    // The stored row of each row number the order writes again.
    QHash<int32_t, const RigaPresente*> righePresenti;
    for (const RigaPresente& p : presenti) {
        if (p.riga >= 100 && p.riga <= ultima && p.riga % 100 == 0)
            righePresenti.insert(p.riga, &p);
        else
            conn.executeLater(testi.elimina, {gCodPV, id, p.riga});
    }
    // The costs and sale units of every dish in one read; a code that is no
    // article code as it stands is looked up on its own.
    std::vector<VarianteArticolo> varianti;
    varianti.reserve(righe.size());
    for (const RigaOrdine& r : righe) varianti.push_back({r.col[1], vuoto, vuoto});
    ArticoliLetti articoli;
    const std::vector<Currency> costi = CostiMedi(conn, varianti, true, 0, &articoli);
    // The sale units of the codes the read above did not find, by the code as typed.
    QHash<QString, QString> altreUnita;
    int32_t posizione = 0;
    QVariantList valori;
    for (const RigaOrdine& r : righe) {
        punto("riga");
        ++posizione;
        const int32_t d = r.reparto();
        const bool portata = d < 0;
        if (!portata && d >= static_cast<int32_t>(reparti.size()))
            throw RuntimeError(9, QStringLiteral("Indice non compreso nell'intervallo"));
        QString codice = r.col[1];
        const Currency costo = costi[static_cast<size_t>(posizione - 1)];
        const auto letto = codice.trimmed().isEmpty()
                               ? articoli.constEnd()
                               : articoli.constFind(services::chiaveConfronto(conn, codice.trimmed()));
        QString udm;
        if (letto != articoli.constEnd() && letto->trovato) {
            udm = letto->udmVendita;
        } else {
            // Every course row has the same blank code: one lookup serves them all.
            const auto giaCercato = altreUnita.constFind(r.col[1]);
            udm = giaCercato != altreUnita.constEnd() ? *giaCercato
                                                       : *altreUnita.insert(r.col[1], UnitaVendita(conn, codice));
        }
        valori = {portata ? QStringLiteral("P") : QStringLiteral("A"),
                  r.col[1],
                  LeggiNumero(r.col[2]),
                  r.col[3],
                  r.col[9].isEmpty() ? r.col[3] : r.col[9],
                  QVariant::fromValue(Currency::fromDouble(LeggiNumero(r.col[4]))),
                  LeggiNumero(r.col[5]),
                  true,
                  QVariant::fromValue(Currency::fromDouble(LeggiNumero(r.col[6]))),
                  PuntiRiga(r.col[7]),
                  QVariant::fromValue(Currency::fromDouble(LeggiNumero(r.col[8]))),
                  vuoto,
                  vuoto,
                  portata ? -1 : d,
                  portata ? -1 : reparti[d].CodIva,
                  r.inviata() ? -1 : 0,
                  QVariant::fromValue(costo),
                  udm,
                  adesso,
                  false};
        const int32_t riga = posizione * 100;
        const auto presente = righePresenti.constFind(riga);
        // On the server the rows wait and go together with the commit.
        if (presente == righePresenti.constEnd()) {
            valori.prepend(riga);
            valori.prepend(id);
            valori.prepend(gCodPV);
            conn.executeLater(testi.inserisci, valori);
            continue;
        }
        if (giaScritta(**presente, valori)) continue;
        // The same code, to the letter, is left as it is stored.
        const QVariant& codiceLetto = (*presente)->valori[kCodice];
        const bool stessoCodice = !codiceLetto.isNull() && codiceLetto.toString() == r.col[1];
        if (stessoCodice) valori.removeAt(kCodice);
        valori << gCodPV << id << riga;
        conn.executeLater(stessoCodice ? testi.aggiornaSenzaCodice : testi.aggiorna, valori);
    }
}

// Takes the locks with their commit not waited onto the disk. A crash that
// loses it ends this save as well, and the save's own commit, which waits,
// carries it along on both engines; so the locks guard as before, and a
// save waits for the disk once.
bool presaSenzaAttesaDelDisco(db::Connection& conn, const PresaBlocchi& blocchi) {
    const bool server = conn.engine() == db::Engine::PostgreSQL;
    const QString prima =
        conn.scalar(server ? QStringLiteral("SHOW synchronous_commit") : QStringLiteral("PRAGMA synchronous"))
            .toString();
    const QString leggera = server ? QStringLiteral("off") : QStringLiteral("1");
    // Without its write-ahead log the file engine is only safe waiting.
    if (prima == leggera || prima == QLatin1String("0") ||
        (!server && conn.scalar(QStringLiteral("PRAGMA journal_mode"))
                            .toString()
                            .compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0))
        return blocchi(conn);
    conn.execute(server ? QStringLiteral("SET synchronous_commit TO off")
                        : QStringLiteral("PRAGMA synchronous=NORMAL"));
    const auto ripristina = qScopeGuard([&] {
        try {
            conn.execute(server ? QStringLiteral("SET synchronous_commit TO ") + prima
                                : QStringLiteral("PRAGMA synchronous=") + prima);
        } catch (const RuntimeError&) {
            // The connection is gone: the next one starts waiting again.
        }
    });
    return blocchi(conn);
}

} // namespace

QString TabelleTavolo() {
    return QStringLiteral("MOVIMENTI_TESTATE|MOVIMENTI_RIGHE");
}

QString NumeroTavolo(int32_t tavolo) {
    return Format(static_cast<int64_t>(tavolo), QStringLiteral("000"));
}

int32_t DocumentoDelTavolo(db::Connection& conn, int32_t tavolo) {
    return altroDocumento(conn, tavolo);
}

std::optional<DocumentoTavolo> LeggiDocumentoTavolo(db::Connection& conn, int32_t id) {
    std::vector<RigaPresente> presenti;
    std::optional<DocumentoTavolo> d = leggiDocumento(conn, id, true, &presenti);
    if (d) lettureRecenti().ricorda(d->impronta, std::move(presenti), d->righe);
    return d;
}

void setGuastoSalvataggio(std::function<void(const char*)> g) {
    guasto() = std::move(g);
}

EsitoSalvataggio SalvaDocumentoTavolo(db::Connection& conn, const RichiestaSalvataggio& richiesta,
                                      Reparti& reparti, const PresaBlocchi& blocchi) {
    if (!presaSenzaAttesaDelDisco(conn, blocchi)) return {Esito::Annullato, richiesta.id};
    EsitoSalvataggio esito{Esito::Salvato, richiesta.id};
    bool resi = false;
    try {
        // Rolled back whole on any failure: no savepoint a statement.
        db::AtomicTransaction tx(conn);
        std::vector<RigaPresente> presenti;
        // What is written: the order as asked, or the part of it that is this
        // terminal's own when its document went meanwhile.
        RichiestaSalvataggio altra;
        const RichiestaSalvataggio* r = &richiesta;
        // Where each row of `altra` stands in the order asked.
        std::vector<int> posizioni;
        // A settled table's order with nothing added: it stays as it is.
        bool nienteDaScrivere = false;
        // Nothing is overwritten that this window has not seen.
        if (richiesta.id <= 0) {
            if (altroDocumento(conn, richiesta.tavolo) > 0) esito.esito = Esito::Occupato;
        } else if (contoDiAltri(conn, richiesta.id)) {
            // A till has the table's bill on screen.
            esito.esito = Esito::Occupato;
        } else {
            // The header's row is held from here to the commit, so the till
            // cannot free or close the table in between without locks.
            const int64_t presa = conn.execute(
                QStringLiteral(
                    "UPDATE MOVIMENTI_TESTATE SET TV_UMOD=TV_UMOD WHERE TV_CODPV=? AND TV_ID=? AND "
                    "TV_TIPODOC='V' AND TV_LETDOC='T'"),
                {gCodPV, richiesta.id});
            if (presa == 0) {
                // Freed or paid elsewhere since this window read it: the rows
                // it read went with it on purpose, and what this terminal
                // added since is kept on a new document.
                const std::optional<std::vector<RigaOrdine>> lette = ordineLetto(richiesta);
                altra = richiesta;
                altra.id = 0;
                altra.letto.clear();
                altra.sconto = Currency();
                if (lette) posizioni = senzaRigheLette(richiesta.righe, *lette);
                altra.righe = righeAlle(richiesta.righe, posizioni);
                if (richiesta.righe.empty()) {
                    esito = {Esito::Liberato, 0};
                } else if (altroDocumento(conn, richiesta.tavolo) > 0) {
                    esito.esito = Esito::Occupato;
                } else if (!lette || altra.righe.empty()) {
                    esito.esito = Esito::Cambiato;
                } else {
                    altra.totale = Totalizza(altra.righe, QString(), false, reparti).totale;
                    r = &altra;
                }
            } else {
                const std::optional<DocumentoTavolo> ora = leggiDocumento(conn, richiesta.id, false, nullptr);
                if (!ora || ora->impronta != richiesta.letto) {
                    esito.esito = Esito::Cambiato;
                } else if (ora->stato == QLatin1String("C") && !richiesta.righe.empty()) {
                    // The bill of these rows was issued at the till: they
                    // are owed there, and what was ordered since is the
                    // table's new order.
                    std::vector<RigaPresente> saldate;
                    const std::optional<DocumentoTavolo> conto =
                        leggiDocumento(conn, richiesta.id, true, &saldate);
                    altra = richiesta;
                    altra.sconto = Currency();
                    // The window tells which of its rows it read (the
                    // document as it is: the sums matched); a new order over
                    // the bill read none, and a dish like one of the bill's
                    // is new all the same.
                    const std::optional<std::vector<RigaOrdine>> lette = ordineLetto(richiesta);
                    if (lette || conto) {
                        posizioni = righeDopoIlConto(richiesta.righe, lette ? *lette : conto->righe);
                    } else {
                        posizioni.resize(richiesta.righe.size());
                        std::iota(posizioni.begin(), posizioni.end(), 0);
                    }
                    altra.righe = righeAlle(richiesta.righe, posizioni);
                    if (altra.righe.empty()) {
                        nienteDaScrivere = true;
                        // Only the marks go, and only onto the very rows of the bill.
                        if (conto && segnaInvii(conn, richiesta.id, richiesta.righe, conto->righe, saldate)) {
                            esito.scritte.resize(richiesta.righe.size());
                            std::iota(esito.scritte.begin(), esito.scritte.end(), 0);
                        }
                    } else {
                        presenti = std::move(saldate);
                        altra.totale = Totalizza(altra.righe, QString(), false, reparti).totale;
                        r = &altra;
                    }
                } else if (std::optional<std::vector<RigaPresente>> lette =
                               lettureRecenti().ritrova(ora->impronta)) {
                    presenti = std::move(*lette);
                } else {
                    (void)leggiDocumento(conn, richiesta.id, false, &presenti);
                }
            }
        }
        const bool accettato = esito.esito == Esito::Salvato;
        if (accettato && !nienteDaScrivere) {
            if (r->righe.empty()) {
                if (r->id > 0) elimina(conn, r->id);
                esito = {Esito::Liberato, 0};
            } else {
                const std::array<bool, 8> trovato =
                    codiciIva(conn, RepartiPresenti(r->righe), reparti);
                const SlotsIva caselle = RiepilogoIva(
                    reparti, trovato, [&](int32_t c) { return AliquotaIva(conn, c); },
                    [&](int32_t c) { return DescrizioneIva(conn, c); });
                punto("testata");
                esito.id = scriviTestata(conn, *r, caselle);
                // A new header's id may still have rows left behind by a
                // header removed without them: they go.
                if (r->id <= 0)
                    conn.executeLater(QStringLiteral("DELETE FROM MOVIMENTI_RIGHE WHERE RV_CODPV=? AND RV_ID=?"),
                                      {gCodPV, esito.id});
                scriviRighe(conn, esito.id, r->righe, reparti, presenti);
                if (r == &richiesta) {
                    esito.scritte.resize(richiesta.righe.size());
                    std::iota(esito.scritte.begin(), esito.scritte.end(), 0);
                } else {
                    esito.scritte = posizioni;
                }
                punto("commit");
            }
        }
        if (accettato) {
            // The locks go with the order, in one commit: nobody sees them
            // free before the order is stored.
            db::SbloccaTabelle(conn);
            tx.commit();
            resi = true;
        }
    } catch (...) {
        try {
            db::SbloccaTabelle(conn);
        } catch (...) {
        }
        throw;
    }
    if (!resi) db::SbloccaTabelle(conn);
    return esito;
}

QString RiservaConto(int32_t id) {
    return db::kPrefissoRiserva + QStringLiteral("CONTO ") + gCodPV + QLatin1Char(' ') + QString::number(id);
}

EsitoPresaConto PrendiConto(db::Connection& conn, int32_t id, const PresaBlocchi& blocchi, ContoPreso& conto) {
    if (id <= 0) return EsitoPresaConto::Assente;
    if (!blocchi(conn)) return EsitoPresaConto::Annullato;
    EsitoPresaConto esito = EsitoPresaConto::Preso;
    try {
        db::AtomicTransaction tx(conn);
        std::optional<QString> stato;
        if (contoDiAltri(conn, id)) {
            esito = EsitoPresaConto::Occupato;
        } else if (!(stato = statoTestata(conn, id))) {
            esito = EsitoPresaConto::Assente;
        } else if (stato->trimmed() == QLatin1String("C")) {
            // Its dishes are owed by the receipt or held sale that issued
            // the bill; a waiter's later order reopens the document.
            esito = EsitoPresaConto::Emesso;
        } else {
            DocumentoTavolo d;
            d.id = id;
            d.stato = *stato;
            std::vector<QByteArray> righe;
            leggiRighe(conn, d, true, nullptr, &righe);
            // The table whose bill it is, for the receipt that pays it.
            bool numero = false;
            const QString sql =
                QStringLiteral("SELECT TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=?");
            const int32_t tavolo = conn.scalar(sql, {gCodPV, id}).toString().trimmed().toInt(&numero);
            conto = {id, numero && tavolo >= 0 ? tavolo : 0, d.impronta, std::move(righe), {}};
            for (const RigaOrdine& r : d.righe)
                conto.piatti.push_back(r.portata() ? QString() : (r.col[2] + QLatin1Char(' ') + r.col[3]).trimmed());
            // The hold lives until the bill is paid or left, or its computer is gone.
            db::SegnaPresenza(conn);
            const QString riserva = RiservaConto(id);
            conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"),
                         {db::NomeComputer(), riserva});
            conn.execute(QStringLiteral("INSERT INTO LOCKS (COMPUTER,%1,TABELLA) VALUES (?,?,?)")
                             .arg(conn.quoteName(QStringLiteral("USER"))),
                         {db::NomeComputer(), gOperatore, riserva});
        }
        db::SbloccaTabelle(conn);
        tx.commit();
    } catch (...) {
        try {
            db::SbloccaTabelle(conn);
        } catch (...) {
        }
        throw;
    }
    return esito;
}

void LasciaConto(db::Connection& conn, int32_t id) {
    if (id <= 0) return;
    conn.execute(QStringLiteral("DELETE FROM LOCKS WHERE COMPUTER=? AND TABELLA=?"),
                 {db::NomeComputer(), RiservaConto(id)});
}

QStringList PiattiTolti(db::Connection& conn, const ContoPreso& conto) {
    QStringList tolti;
    if (conto.id <= 0) return tolti;
    const std::optional<QString> stato = statoTestata(conn, conto.id);
    // Gone: freed at this till's own window, the bill is all that is left.
    if (!stato) return tolti;
    DocumentoTavolo ora;
    ora.id = conto.id;
    ora.stato = *stato;
    std::vector<QByteArray> impronte;
    leggiRighe(conn, ora, true, nullptr, &impronte);
    if (ora.impronta == conto.impronta) return tolti;
    QHash<QByteArray, int> presenti;
    for (const QByteArray& r : impronte) ++presenti[r];
    for (size_t i = 0; i < conto.righe.size(); ++i) {
        auto p = presenti.find(conto.righe[i]);
        if (p != presenti.end() && *p > 0) {
            --*p;
            continue;
        }
        const QString piatto = i < conto.piatti.size() ? conto.piatti[i] : QString();
        if (!piatto.isEmpty()) tolti << piatto;
    }
    return tolti;
}

std::vector<RigaOrdine> RilasciaConto(db::Connection& conn, const ContoPreso& conto, bool libero) {
    std::vector<RigaOrdine> rimaste;
    if (conto.id <= 0) return rimaste;
    db::Recordset rs;
    rs.open(QStringLiteral("SELECT TV_STATO, TV_TAVOLO FROM MOVIMENTI_TESTATE WHERE TV_CODPV=? AND TV_ID=? AND "
                           "TV_TIPODOC='V' AND TV_LETDOC='T'"),
            conn, db::cursortype::ForwardOnly, db::locktype::ReadOnly, {gCodPV, conto.id});
    if (!rs.eof()) {
        DocumentoTavolo ora;
        ora.id = conto.id;
        ora.stato = rs.text(QStringLiteral("TV_STATO"));
        const int32_t tavolo = rs.text(QStringLiteral("TV_TAVOLO")).trimmed().toInt();
        rs.close();
        std::vector<RigaPresente> presenti;
        std::vector<QByteArray> impronte;
        leggiRighe(conn, ora, true, &presenti, &impronte);
        if (ora.impronta != conto.impronta) {
            // Changed since the bill was taken: the rows the bill took go,
            // whatever their place now; the others stay on the table.
            QHash<QByteArray, int> pagate;
            for (const QByteArray& r : conto.righe) ++pagate[r];
            for (size_t i = 0; i < impronte.size(); ++i) {
                auto p = pagate.find(impronte[i]);
                if (p != pagate.end() && *p > 0) {
                    --*p;
                    conn.execute(testiRighe().elimina, {gCodPV, conto.id, presenti[i].riga});
                } else {
                    rimaste.push_back(ora.righe[i]);
                }
            }
            if (std::none_of(rimaste.begin(), rimaste.end(), [](const RigaOrdine& r) { return !r.portata(); }))
                rimaste.clear();
        }
        if (!rimaste.empty()) {
            // The dishes left are unpaid: the table stays open with them, its
            // header counting them alone.
            Reparti reparti;
            const Conto c = Totalizza(rimaste, QString(), false, reparti);
            const std::array<bool, 8> trovato = codiciIva(conn, RepartiPresenti(rimaste), reparti);
            const SlotsIva caselle = RiepilogoIva(
                reparti, trovato, [&](int32_t codice) { return AliquotaIva(conn, codice); },
                [&](int32_t codice) { return DescrizioneIva(conn, codice); });
            RichiestaSalvataggio r;
            r.tavolo = tavolo;
            r.id = conto.id;
            r.righe = rimaste;
            r.totale = c.totale;
            (void)scriviTestata(conn, r, caselle);
        } else if (libero) {
            elimina(conn, conto.id);
        } else {
            conn.execute(QStringLiteral("UPDATE MOVIMENTI_TESTATE SET TV_STATO='C' WHERE TV_CODPV=? AND TV_ID=? AND "
                                        "TV_TIPODOC='V' AND TV_LETDOC='T'"),
                         {gCodPV, conto.id});
        }
    }
    LasciaConto(conn, conto.id);
    return rimaste;
}

} // namespace bn::ristorante
